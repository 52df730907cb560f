// Changes that write only assets (the update servers, the version, the login
// video) take the road without apktool: pendrok-cli rebrand and each batch
// variant make the package from the original one. The package must hold what
// the full road (unpack, apply, build, sign) gives, entry by entry once both
// are unpacked with apktool; every entry the changes do not touch keeps its
// compressed bytes; the old signature goes; the result is aligned and signed.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <map>
#include <set>

#include "tests/app/ToolStandIns.h"
#include "tests/cli/ApktoolRoadClient.h"
#include "tests/cli/CliProgram.h"
#include "tests/support/TestSupport.h"
#include "package/ZipArchive.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

constexpr char kRoadLine[] = "仅资源文件有改动，直接重组安装包（未调用apktool）";

// The entries the asset changes below write.
const std::set<std::string> kChangedEntries{"assets/updatebase/ini/autoupdate.ini",
                                            "assets/updatebase/ini/myupdate.ini", "assets/version.dat",
                                            "assets/sound/video/login.mp4"};

std::string assetChanges(const fs::path& video) {
  return "[rebrand]\nhotUpdateIp=update.north.example.com\nport=9100\n"
         "patchAddress=http://patch.north.example.com/\nbackupIp=10.9.8.7\n"
         "backupAddress=http://backup.north.example.com/\nversion=3.1.0\nloginVideo=" +
         utf8Path(video) + "\n";
}

// Every file below the directory by its relative path, with its bytes; the
// apktool description and the original signature files left out. The full
// road's packer (aapt) gives density folders the qualifier "-v4" (the level
// from which Android knows densities, so they are chosen alike); it is
// dropped so that the folders of both roads compare.
std::map<std::string, std::string> unpackedContent(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), root).generic_string();
    if (relative == "apktool.yml" || relative.starts_with("original/")) continue;
    if (relative.starts_with("res/")) {
      const std::size_t folderEnd = relative.find('/', 4);
      if (folderEnd != std::string::npos && relative.compare(folderEnd - 3, 3, "-v4") == 0) {
        relative.erase(folderEnd - 3, 3);
      }
    }
    files[relative] = test::readRaw(entry.path());
  }
  return files;
}

// The same file: the same bytes, or for a picture the same pixels (the full
// road's packer re-encodes PNG files).
bool sameFile(const std::string& path, const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (!path.ends_with(".png")) return false;
  const QImage first = QImage::fromData(reinterpret_cast<const uchar*>(a.data()), static_cast<int>(a.size()));
  const QImage second = QImage::fromData(reinterpret_cast<const uchar*>(b.data()), static_cast<int>(b.size()));
  return !first.isNull() && first.convertToFormat(QImage::Format_ARGB32) == second.convertToFormat(QImage::Format_ARGB32);
}

std::string differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string lines;
  for (const auto& [path, bytes] : a) {
    const auto other = b.find(path);
    if (other == b.end()) lines += "only in the first: " + path + "\n";
    else if (!sameFile(path, bytes, other->second)) lines += "differs: " + path + "\n";
  }
  for (const auto& [path, bytes] : b) {
    if (!a.contains(path)) lines += "only in the second: " + path + "\n";
  }
  return lines;
}

std::optional<ZipArchive> openPackage(const fs::path& path) {
  ZipOutcome why;
  return ZipArchive::open(test::textPath(path), why);
}

std::optional<std::string> contentOf(const fs::path& package, const std::string& name) {
  const std::optional<ZipArchive> archive = openPackage(package);
  if (!archive) return std::nullopt;
  for (const ZipEntry& entry : archive->entries()) {
    if (entry.name == name) return archive->content(entry);
  }
  return std::nullopt;
}

// The clients: the sample, and the sample with stored asset bundles as a
// game's client carries them (made by the benchmarks' own maker, smaller).
struct ClientCase {
  const char* name;
  int bundleMegabytes;  // 0: the sample as it is
};

// The case by its name in the tests' names.
void PrintTo(const ClientCase& client, std::ostream* out) { *out << client.name; }

class AssetsOnlyRebrand : public testing::TestWithParam<ClientCase> {
 protected:
  void SetUp() override {
    fs::create_directories(work.path() / "assets-road");
    fs::create_directories(work.path() / "full-road");
    const fs::path client = work.path() / "client.apk";
    if (GetParam().bundleMegabytes == 0) {
      fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, client);
    } else {
      ASSERT_EQ(runTool("python3", {PENDROK_GAME_CLIENT_MAKER, PENDROK_SAMPLE_CLIENT_APK, utf8Path(client),
                                    std::to_string(GetParam().bundleMegabytes), "4"}),
                0);
    }
    // An old signature, which the new package must not keep.
    ASSERT_EQ(runTool("python3", {"-c",
                                  "import sys, zipfile\n"
                                  "with zipfile.ZipFile(sys.argv[1], 'a') as z:\n"
                                  "    z.writestr('META-INF/OLD.SF', 'old signature')\n"
                                  "    z.writestr('META-INF/OLD.RSA', 'old block')\n",
                                  utf8Path(client)}),
              0);
    fs::copy_file(client, assetsApk);
    fs::copy_file(client, fullApk);
    original = client;
    test::writeRaw(video, "a new login video, not a real one");
    test::writeRaw(changes, assetChanges(video));
  }

  test::TempDir work;
  CliProgram program;
  fs::path original;
  fs::path assetsApk = work.path() / "assets-road" / "client.apk";
  fs::path fullApk = work.path() / "full-road" / "client.apk";
  fs::path video = work.path() / "new-login.mp4";
  fs::path changes = work.path() / "north.ini";
};

TEST_P(AssetsOnlyRebrand, CopiesThePackageWithTheChangedAssetsAndGivesWhatTheFullRoadGives) {
  const CliRun rebrand = program.run({"rebrand", utf8Path(assetsApk), utf8Path(changes)});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find(kRoadLine), std::string::npos) << rebrand.out;
  EXPECT_EQ(rebrand.out.find("开始反编译"), std::string::npos) << rebrand.out;
  EXPECT_EQ(rebrand.out.find("开始编译"), std::string::npos) << rebrand.out;
  const fs::path signedApk = work.path() / "assets-road" / "client" / "dist" / "new_client.apk";
  EXPECT_EQ(rebrand.lastLine(), utf8Path(signedApk));
  EXPECT_EQ(runTool("java", {"-jar", utf8Path(program.apksigner()), "verify", utf8Path(signedApk)}), 0);
  EXPECT_EQ(runTool("zipalign", {"-c", "-p", "4", utf8Path(signedApk)}), 0);

  // Entry by entry against the original: the untouched ones keep their bytes,
  // the changed ones are stored with the new content, the old signature is gone.
  const std::optional<ZipArchive> before = openPackage(original);
  const std::optional<ZipArchive> after = openPackage(signedApk);
  ASSERT_TRUE(before && after);
  std::map<std::string, const ZipEntry*> made;
  for (const ZipEntry& entry : after->entries()) made[entry.name] = &entry;
  for (const ZipEntry& entry : before->entries()) {
    const auto found = made.find(entry.name);
    if (entry.name.starts_with("META-INF/OLD.")) {
      EXPECT_EQ(found, made.end()) << entry.name;
      continue;
    }
    ASSERT_NE(found, made.end()) << entry.name;
    const ZipEntry& copy = *found->second;
    if (kChangedEntries.contains(entry.name)) {
      EXPECT_TRUE(copy.stored()) << entry.name;
      continue;
    }
    EXPECT_EQ(copy.method, entry.method) << entry.name;
    EXPECT_EQ(copy.crc32, entry.crc32) << entry.name;
    EXPECT_TRUE(after->rawData(copy) == before->rawData(entry)) << entry.name;
  }
  EXPECT_EQ(contentOf(signedApk, "assets/version.dat"), "3.1.0");
  EXPECT_EQ(contentOf(signedApk, "assets/sound/video/login.mp4"), test::readRaw(video));

  // The full road on the same package and changes: without its unpack
  // record the project is built by apktool.
  for (const char* step : {"unpack", "apply", "build", "sign"}) {
    std::vector<std::string> arguments{step, utf8Path(fullApk)};
    if (std::string_view(step) == "apply") arguments.push_back(utf8Path(changes));
    if (std::string_view(step) == "build") {
      ASSERT_TRUE(fs::remove(work.path() / "full-road" / "client" / ".pendrok-unpack"));
    }
    const CliRun run = program.run(arguments);
    ASSERT_EQ(run.exitStatus, 0) << step << "\n" << run.out << run.err;
    if (std::string_view(step) == "build") {
      EXPECT_EQ(run.out.find(kRoadLine), std::string::npos) << run.out;
    }
  }
  const fs::path fullSigned = work.path() / "full-road" / "client" / "dist" / "new_client.apk";
  ASSERT_TRUE(fs::exists(fullSigned));

  const fs::path apktool = program.directory() / "apktool.jar";
  const fs::path ours = work.path() / "unpacked-assets-road";
  const fs::path theirs = work.path() / "unpacked-full-road";
  ASSERT_EQ(runTool("java", {"-jar", utf8Path(apktool), "d", "-f", "-o", utf8Path(ours), utf8Path(signedApk)}), 0);
  ASSERT_EQ(runTool("java", {"-jar", utf8Path(apktool), "d", "-f", "-o", utf8Path(theirs), utf8Path(fullSigned)}),
            0);
  const auto content = unpackedContent(ours);
  EXPECT_EQ(differences(content, unpackedContent(theirs)), "");
  EXPECT_EQ(test::readRaw(ours / "assets/version.dat"), "3.1.0");
  EXPECT_NE(test::readRaw(ours / "assets/updatebase/ini/autoupdate.ini").find("server1=update.north.example.com"),
            std::string::npos);
}

TEST_P(AssetsOnlyRebrand, WithItsKeystoreInPlaceNoJavaRuns) {
  // The first re-brand makes Pendrok's keystore.
  const fs::path firstApk = work.path() / "first" / "client.apk";
  fs::create_directories(firstApk.parent_path());
  fs::copy_file(original, firstApk);
  const CliRun first = program.run({"rebrand", utf8Path(firstApk), utf8Path(changes)});
  ASSERT_EQ(first.exitStatus, 0) << first.out << first.err;
  ASSERT_TRUE(fs::is_regular_file(program.keystore()));

  // Then java and keytool are stand-ins that say they ran and fail.
  const fs::path standIns = work.path() / "stand-ins";
  const fs::path ran = work.path() / "java-ran";
  fs::create_directories(standIns);
  for (const char* tool : {"java", "keytool"}) {
    test::writeScript(standIns / tool, std::string("echo ") + tool + " >> '" + ran.string() + "'\nexit 1\n");
  }
  const CliRun rebrand = program.run({"rebrand", utf8Path(assetsApk), utf8Path(changes)},
                                     {{"PATH", standIns.string() + ":/usr/bin:/bin"}});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find("签名校验通过：v1, v2, v3"), std::string::npos) << rebrand.out;
  EXPECT_FALSE(fs::exists(ran)) << test::readRaw(ran);
  const fs::path signedApk = work.path() / "assets-road" / "client" / "dist" / "new_client.apk";
  EXPECT_EQ(runTool("java", {"-jar", utf8Path(program.apksigner()), "verify", utf8Path(signedApk)}), 0);
}

INSTANTIATE_TEST_SUITE_P(Clients, AssetsOnlyRebrand,
                         testing::Values(ClientCase{"sample", 0}, ClientCase{"withBundles", 24}),
                         [](const testing::TestParamInfo<ClientCase>& info) { return std::string(info.param.name); });

// A new name and package on a client with stored bundles: the re-brand's
// unpack sets the bundles aside, so apktool never copies them, and its build
// takes them from the package again, raw. The package holds what the full
// road (a whole unpack, the changes, apktool's build) gives; once the
// package has changed, a build of that project fails instead of leaving the
// bundles out.
TEST(SetAsideAssets, ARebrandOfNameAndPackageKeepsTheBundlesOutOfApktoolButInThePackage) {
  test::TempDir work;
  CliProgram program;
  const fs::path apk = work.path() / "client.apk";
  // A new package takes apktool's road on a client whose code names its own
  // permission in an instruction the in-place road cannot read.
  const fs::path client = work.path() / "naming.apk";
  ASSERT_TRUE(makeClientForApktoolsRoad(program, client, work.path() / "scratch"));
  ASSERT_EQ(runTool("python3", {PENDROK_GAME_CLIENT_MAKER, utf8Path(client), utf8Path(apk), "24", "4"}), 0);
  fs::create_directories(work.path() / "full-road");
  const fs::path fullApk = work.path() / "full-road" / "client.apk";
  fs::copy_file(apk, fullApk);
  const fs::path changes = work.path() / "north.ini";
  // apktool's road, whose unpack sets the bundles aside.
  test::writeRaw(changes, "[rebrand]\nappName=北方\npackageName=com.north.client\nversion=3.1.0\nsdkDomain=sdk.north.cn\n");

  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(changes)});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find("资源文件 4 个（共 24 MB）不解包，编译时从原安装包直接复制"), std::string::npos) << rebrand.out;
  EXPECT_NE(rebrand.out.find("已从原安装包复制未解包的资源文件"), std::string::npos) << rebrand.out;
  const fs::path project = work.path() / "client";
  EXPECT_FALSE(fs::exists(project / "assets" / "bundles"));
  EXPECT_TRUE(fs::exists(project / "assets" / "version.dat"));
  EXPECT_FALSE(fs::exists(work.path() / "client.aside"));
  const fs::path signedApk = project / "dist" / "new_client.apk";
  EXPECT_EQ(runTool("java", {"-jar", utf8Path(program.apksigner()), "verify", utf8Path(signedApk)}), 0);

  // Every bundle with its bytes as the package held them.
  const std::optional<ZipArchive> before = openPackage(apk);
  const std::optional<ZipArchive> after = openPackage(signedApk);
  ASSERT_TRUE(before && after);
  std::map<std::string, const ZipEntry*> made;
  for (const ZipEntry& entry : after->entries()) made[entry.name] = &entry;
  int bundles = 0;
  for (const ZipEntry& entry : before->entries()) {
    if (!entry.name.starts_with("assets/bundles/")) continue;
    ++bundles;
    ASSERT_TRUE(made.contains(entry.name)) << entry.name;
    EXPECT_EQ(made[entry.name]->crc32, entry.crc32) << entry.name;
    EXPECT_TRUE(after->rawData(*made[entry.name]) == before->rawData(entry)) << entry.name;
  }
  EXPECT_EQ(bundles, 4);

  // The full road on the same package and changes.
  for (const char* step : {"unpack", "apply", "build", "sign"}) {
    std::vector<std::string> arguments{step, utf8Path(fullApk)};
    if (std::string_view(step) == "apply") arguments.push_back(utf8Path(changes));
    const CliRun run = program.run(arguments);
    ASSERT_EQ(run.exitStatus, 0) << step << "\n" << run.out << run.err;
    EXPECT_EQ(run.out.find("不解包"), std::string::npos) << step << "\n" << run.out;
  }
  const fs::path apktool = program.directory() / "apktool.jar";
  const fs::path ours = work.path() / "unpacked-set-aside";
  const fs::path theirs = work.path() / "unpacked-full-road";
  ASSERT_EQ(runTool("java", {"-jar", utf8Path(apktool), "d", "-f", "-o", utf8Path(ours), utf8Path(signedApk)}), 0);
  const fs::path fullSigned = work.path() / "full-road" / "client" / "dist" / "new_client.apk";
  ASSERT_EQ(runTool("java", {"-jar", utf8Path(apktool), "d", "-f", "-o", utf8Path(theirs), utf8Path(fullSigned)}),
            0);
  EXPECT_EQ(differences(unpackedContent(ours), unpackedContent(theirs)), "");

  // The package changed: the build refuses before apktool runs, and what
  // the re-brand made stays as it was.
  const std::string signedBytes = test::readRaw(signedApk);
  fs::last_write_time(apk, fs::last_write_time(apk) + std::chrono::seconds(5));
  const CliRun build = program.run({"build", utf8Path(apk)});
  EXPECT_NE(build.exitStatus, 0) << build.out;
  EXPECT_NE(build.out.find("原安装包已改变，无法复制未解包的资源文件"), std::string::npos) << build.out;
  EXPECT_EQ(build.out.find("Building"), std::string::npos) << build.out;
  EXPECT_FALSE(fs::exists(project / "dist" / "client.apk"));
  EXPECT_EQ(test::readRaw(signedApk), signedBytes);
}

// A batch on a client with stored bundles: the client's unpack sets them
// aside, and the variant that needs apktool gets them back into its package.
TEST(SetAsideAssets, ABatchVariantBuiltByApktoolCarriesTheBundles) {
  test::TempDir work;
  CliProgram program;
  const fs::path apk = work.path() / "client.apk";
  // A batch unpacks the client only for a variant of apktool's road: a new
  // package on a client whose code names its own permission.
  const fs::path client = work.path() / "naming.apk";
  ASSERT_TRUE(makeClientForApktoolsRoad(program, client, work.path() / "scratch"));
  ASSERT_EQ(runTool("python3", {PENDROK_GAME_CLIENT_MAKER, utf8Path(client), utf8Path(apk), "24", "4"}), 0);
  test::writeRaw(work.path() / "named.ini",
                 "[rebrand]\nappName=北方 一服\npackageName=com.north.named\nversion=4.0.0\n");
  test::writeRaw(work.path() / "north.ini", "[rebrand]\nhotUpdateIp=north.example.com\n");
  const fs::path out = work.path() / "out";
  const CliRun batch = program.run({"batch", utf8Path(apk), utf8Path(out), utf8Path(work.path() / "named.ini"),
                                    utf8Path(work.path() / "north.ini")});
  ASSERT_EQ(batch.exitStatus, 0) << batch.out << batch.err;
  EXPECT_NE(test::readRaw(out / "batch.log").find("不解包"), std::string::npos) << test::readRaw(out / "batch.log");
  const std::optional<ZipArchive> before = openPackage(apk);
  ASSERT_TRUE(before);
  for (const char* variant : {"named", "north"}) {
    const fs::path made = out / (std::string(variant) + ".apk");
    EXPECT_EQ(runTool("java", {"-jar", utf8Path(program.apksigner()), "verify", utf8Path(made)}), 0) << variant;
    for (const ZipEntry& entry : before->entries()) {
      if (entry.name.starts_with("assets/bundles/")) {
        EXPECT_EQ(contentOf(made, entry.name), before->content(entry)) << variant << " " << entry.name;
      }
    }
  }
  EXPECT_EQ(contentOf(out / "named.apk", "assets/version.dat"), "4.0.0");
}

// A package the copier does not read (here: zip64 end records, which apktool
// reads) takes the full road, and the log says why.
TEST(AssetsOnlyFallback, APackageTheCopierRefusesTakesTheFullRoad) {
  test::TempDir work;
  CliProgram program;
  const fs::path apk = work.path() / "client.apk";
  ASSERT_EQ(runTool("python3", {"-c",
                                "import sys, zipfile\n"
                                "source = zipfile.ZipFile(sys.argv[1])\n"
                                "zipfile.ZIP_FILECOUNT_LIMIT = 0  # zip64 end records however few the entries\n"
                                "with zipfile.ZipFile(sys.argv[2], 'w') as copy:\n"
                                "    for info in source.infolist():\n"
                                "        copy.writestr(info, source.read(info), compress_type=info.compress_type)\n",
                                PENDROK_SAMPLE_CLIENT_APK, utf8Path(apk)}),
            0);
  test::writeRaw(work.path() / "north.ini", "[rebrand]\nhotUpdateIp=north.example.com\nversion=3.1.0\n");

  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "north.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find("无法直接重组安装包：安装包使用了 zip64 格式"), std::string::npos) << rebrand.out;
  EXPECT_NE(rebrand.out.find("开始编译"), std::string::npos) << rebrand.out;
  EXPECT_EQ(rebrand.out.find(kRoadLine), std::string::npos) << rebrand.out;
  const fs::path signedApk = work.path() / "client" / "dist" / "new_client.apk";
  EXPECT_EQ(runTool("java", {"-jar", utf8Path(program.apksigner()), "verify", utf8Path(signedApk)}), 0);
  EXPECT_EQ(contentOf(signedApk, "assets/version.dat"), "3.1.0");
}

// A batch: the assets-only variants take the road without apktool beside a
// variant that needs it; when every variant is assets-only, the client is not
// unpacked at all. Each package carries its own changes.
class AssetsOnlyBatch : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(changeDirectory);
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
    test::writeRaw(video, "the south's login video");
    test::writeRaw(changeDirectory / "north.ini", "[rebrand]\nhotUpdateIp=north.example.com\nversion=3.1.0\n");
    test::writeRaw(changeDirectory / "south.ini",
                   "[rebrand]\npatchAddress=http://patch.south.example.com/\nloginVideo=" + utf8Path(video) + "\n");
    test::writeRaw(changeDirectory / "named.ini", "[rebrand]\nappName=北方 一服\nversion=4.0.0\n");
  }

  std::string changeFile(const char* variant) const { return utf8Path(changeDirectory / (std::string(variant) + ".ini")); }

  test::TempDir work;
  CliProgram program;
  fs::path apk = work.path() / "client.apk";
  fs::path video = work.path() / "south.mp4";
  fs::path changeDirectory = work.path() / "variants";
};

TEST_F(AssetsOnlyBatch, AssetsOnlyVariantsNeedNoApktoolAndCarryTheirOwnChanges) {
  const fs::path mixed = work.path() / "mixed";
  const CliRun batch = program.run({"batch", "--jobs", "2", utf8Path(apk), utf8Path(mixed), changeFile("north"),
                                    changeFile("south"), changeFile("named")});
  ASSERT_EQ(batch.exitStatus, 0) << batch.out << batch.err;
  for (const char* variant : {"north", "south"}) {
    const std::string log = test::readRaw(mixed / "logs" / (std::string(variant) + ".log"));
    EXPECT_NE(log.find(kRoadLine), std::string::npos) << variant << "\n" << log;
    EXPECT_EQ(log.find("开始编译"), std::string::npos) << variant << "\n" << log;
  }
  const std::string namedLog = test::readRaw(mixed / "logs" / "named.log");
  // A new name is made in the package in place (road/BinaryRoad.h), without apktool either.
  EXPECT_EQ(namedLog.find("开始编译"), std::string::npos) << namedLog;
  EXPECT_NE(namedLog.find("直接修改安装包的清单、资源表和文件（未调用apktool）"), std::string::npos) << namedLog;
  EXPECT_EQ(namedLog.find(kRoadLine), std::string::npos) << namedLog;
  EXPECT_FALSE(fs::exists(mixed / "work"));

  EXPECT_EQ(contentOf(mixed / "north.apk", "assets/version.dat"), "3.1.0");
  EXPECT_NE(contentOf(mixed / "north.apk", "assets/updatebase/ini/autoupdate.ini")->find("server1=north.example.com"),
            std::string::npos);
  EXPECT_EQ(contentOf(mixed / "south.apk", "assets/sound/video/login.mp4"), test::readRaw(video));
  EXPECT_EQ(contentOf(mixed / "south.apk", "assets/version.dat"), contentOf(apk, "assets/version.dat"));
  EXPECT_NE(contentOf(mixed / "south.apk", "assets/updatebase/ini/myupdate.ini")->find("patch.south.example.com"),
            std::string::npos);
  EXPECT_EQ(contentOf(mixed / "named.apk", "assets/version.dat"), "4.0.0");

  // Only assets-only variants: the client is not unpacked, and the packages
  // are the ones the mixed batch made, apart from the signature.
  const fs::path assetsOnly = work.path() / "assets-only";
  const CliRun second =
      program.run({"batch", utf8Path(apk), utf8Path(assetsOnly), changeFile("north"), changeFile("south")});
  ASSERT_EQ(second.exitStatus, 0) << second.out << second.err;
  const std::string batchLog = test::readRaw(assetsOnly / "batch.log");
  EXPECT_EQ(batchLog.find("开始反编译"), std::string::npos) << batchLog;
  for (const char* variant : {"north", "south"}) {
    const fs::path made = assetsOnly / (std::string(variant) + ".apk");
    EXPECT_EQ(runTool("java", {"-jar", utf8Path(program.apksigner()), "verify", utf8Path(made)}), 0) << variant;
    const std::optional<ZipArchive> archive = openPackage(made);
    ASSERT_TRUE(archive) << variant;
    for (const ZipEntry& entry : archive->entries()) {
      if (entry.name.starts_with("META-INF/")) continue;
      EXPECT_EQ(archive->content(entry), contentOf(mixed / (std::string(variant) + ".apk"), entry.name))
          << variant << " " << entry.name;
    }
  }
}

}  // namespace
}  // namespace pendrok::cli_test
