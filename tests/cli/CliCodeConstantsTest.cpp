// The settings kept in code (the SDK domain, the registration address) on
// the road that edits the package in place: only the dex files that define
// their classes are decoded, their code alone, and rebuilt by apktool. A
// re-brand of every setting this way must give what apktool's road gives
// (unpack, apply, build, sign, step by step): both packages, unpacked with
// apktool, hold the same manifest (attribute order aside), the same values
// in every configuration, the same pictures, assets and smali.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>

#include "platform/Process.h"
#include "tests/app/ToolStandIns.h"
#include "tests/cli/CliProgram.h"
#include "tests/cli/PackageEntries.h"
#include "tests/fixtures/SampleClient.h"
#include "tests/support/TestSupport.h"
#include "package/DexFile.h"
#include "package/ZipArchive.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;
namespace sample = pendrok::sample_client;

// The entries the in-place road writes for the sample change file, besides
// the table and the pictures (which apktool lists by their names' endings).
const std::set<std::string> kStoredByTheRoad{"AndroidManifest.xml", "classes.dex", "assets/version.dat",
                                             "assets/updatebase/ini/autoupdate.ini",
                                             "assets/updatebase/ini/myupdate.ini", "assets/sound/video/login.mp4"};

const std::string kInPlaceWithCodeLine = "直接修改安装包的清单、资源表和文件，代码由apktool单独重建（未解码资源）";


// Every file below `root` by its relative path ('/'), with its bytes. The
// packer of apktool's road gives density folders the qualifier "-v4" (the
// level from which Android knows densities, so they are chosen alike); it
// is dropped so that the folders of both roads compare.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), root).generic_string();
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

// The manifest as apktool writes it, each element's attributes sorted: the
// order of attributes is the binary manifest's, which each road writes its own way.
std::string normalisedManifest(const std::string& text) {
  static const std::regex kTag(R"(<([A-Za-z][^\s/>]*)((?:\s+[^\s=]+="[^"]*")*)\s*(/?)>)");
  static const std::regex kAttribute(R"([^\s=]+="[^"]*")");
  std::string out;
  std::size_t copied = 0;
  for (auto tag = std::sregex_iterator(text.begin(), text.end(), kTag); tag != std::sregex_iterator(); ++tag) {
    out += text.substr(copied, static_cast<std::size_t>(tag->position()) - copied);
    const std::string attributes = (*tag)[2].str();
    std::vector<std::string> sorted;
    for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), kAttribute); a != std::sregex_iterator(); ++a) {
      sorted.push_back(a->str());
    }
    std::sort(sorted.begin(), sorted.end());
    out += "<" + (*tag)[1].str();
    for (const std::string& attribute : sorted) out += " " + attribute;
    out += (*tag)[3].str() + ">";
    copied = static_cast<std::size_t>(tag->position() + tag->length());
  }
  return out + text.substr(copied);
}

// A PNG's pixels, read by Qt.
QImage pixels(const std::string& bytes) {
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG");
  return image.convertToFormat(QImage::Format_ARGB32);
}

// apktool.yml read as its description of the package and the list of what
// it keeps uncompressed (doNotCompress), apart; the line that names the
// package's own file left out.
struct Description {
  std::string rest;
  std::set<std::string> uncompressed;
};
Description description(const std::string& yml) {
  Description out;
  bool inList = false;
  std::size_t start = 0;
  while (start < yml.size()) {
    const std::size_t end = std::min(yml.find('\n', start), yml.size());
    const std::string line = yml.substr(start, end - start);
    start = end + 1;
    if (line.starts_with("doNotCompress:")) {
      inList = true;
      continue;
    }
    if (inList && line.starts_with("- ")) {
      out.uncompressed.insert(line.substr(2));
      continue;
    }
    inList = false;
    if (!line.starts_with("apkFileName:")) out.rest += line + "\n";
  }
  return out;
}

// The strings of the dex file, as text.
std::set<std::string> dexStrings(const Bytes& bytes) {
  Text why;
  const std::optional<DexFile> dex = DexFile::parse(bytes, why);
  EXPECT_TRUE(dex) << test::utf8(why);
  std::set<std::string> out;
  for (std::size_t i = 0; dex && i < dex->stringCount(); ++i) out.insert(dex->utf8String(i));
  return out;
}

std::vector<std::string> dexClasses(const Bytes& bytes) {
  Text why;
  const std::optional<DexFile> dex = DexFile::parse(bytes, why);
  EXPECT_TRUE(dex) << test::utf8(why);
  return dex ? dex->definedClasses() : std::vector<std::string>{};
}

class CliCodeConstants : public testing::Test {
 protected:
  // The package unpacked with apktool into a directory of its own.
  fs::path unpacked(const fs::path& package, const std::string& name) const {
    const fs::path directory = work.path() / "unpacked" / name;
    const CliRun run = runToolCapturing("java", {"-jar", utf8Path(program.directory() / "apktool.jar"), "d",
                                                 utf8Path(package), "-o", utf8Path(directory), "-f"});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    return directory;
  }

  // apktool's road step by step; the output of every step. A client packed
  // with aapt2 is built by apktool with aapt2 (Debian's aapt, which
  // pendrok-cli build runs, refuses its resources), by hand.
  CliRun apktoolRoad(const fs::path& apk, const fs::path& changes, bool aapt2) const {
    CliRun all;
    for (const std::vector<std::string>& step :
         std::vector<std::vector<std::string>>{{"unpack", utf8Path(apk)},
                                               {"apply", utf8Path(apk), utf8Path(changes)},
                                               {"build", utf8Path(apk)},
                                               {"sign", utf8Path(apk)}}) {
      CliRun run;
      if (aapt2 && step.front() == "build") {
        const fs::path project = fs::path(apk).replace_extension();
        run = runToolCapturing("java", {"-jar", utf8Path(program.directory() / "apktool.jar"), "b", utf8Path(project),
                                        "-o", utf8Path(project / "dist" / apk.filename()), "--use-aapt2"});
      } else {
        run = program.run(step);
      }
      all.out += run.out;
      all.err += run.err;
      all.exitStatus = run.exitStatus;
      if (run.exitStatus != 0) break;
    }
    return all;
  }

  test::TempDir work;
  CliProgram program;
};

struct Client {
  const char* name;
  const char* apk;
  bool aapt2;  // packed with aapt2
  // Its icon is an alias (@drawable/app_icon for @drawable/ic_launcher) and
  // a string array holds its name: the two roads' name and icon edits differ there.
  bool aliasAndArray;
};
void PrintTo(const Client& client, std::ostream* out) { *out << client.name; }

class CliCodeConstantsEquivalence : public CliCodeConstants, public testing::WithParamInterface<Client> {};

TEST_P(CliCodeConstantsEquivalence, EverySettingInPlaceGivesWhatApktoolsRoadGives) {
  const fs::path changes = fs::path(PENDROK_SAMPLE_CHANGES_DIR) / "changes.ini";
  for (const char* road : {"in-place", "apktool"}) {
    fs::create_directories(work.path() / road);
    fs::copy_file(GetParam().apk, work.path() / road / "client.apk");
  }
  const CliRun inPlace = program.run({"rebrand", utf8Path(work.path() / "in-place" / "client.apk"), utf8Path(changes)});
  ASSERT_EQ(inPlace.exitStatus, 0) << inPlace.out << inPlace.err;
  EXPECT_NE(inPlace.out.find(kInPlaceWithCodeLine), std::string::npos) << inPlace.out;
  EXPECT_NE(inPlace.out.find("仅反编译代码（classes.dex），不解码资源"), std::string::npos) << inPlace.out;
  EXPECT_NE(inPlace.out.find("SDK域名修改成功"), std::string::npos) << inPlace.out;
  EXPECT_NE(inPlace.out.find("注册地址修改成功"), std::string::npos) << inPlace.out;
  EXPECT_NE(inPlace.out.find("检查通过"), std::string::npos) << inPlace.out;
  // The work folder of the code is gone; the rebuilt dex stays beside the edited manifest and table.
  EXPECT_FALSE(fs::exists(work.path() / "in-place" / "client" / "code-constants"));
  EXPECT_TRUE(fs::exists(work.path() / "in-place" / "client" / "classes.dex"));

  const CliRun byApktool = apktoolRoad(work.path() / "apktool" / "client.apk", changes, GetParam().aapt2);
  ASSERT_EQ(byApktool.exitStatus, 0) << byApktool.out << byApktool.err;
  EXPECT_NE(byApktool.out.find("检查通过"), std::string::npos) << byApktool.out;

  const std::map<std::string, std::string> ours =
      filesBelow(unpacked(work.path() / "in-place" / "client" / "dist" / "new_client.apk", "in-place"));
  std::map<std::string, std::string> theirs =
      filesBelow(unpacked(work.path() / "apktool" / "client" / "dist" / "new_client.apk", "apktool"));
  if (GetParam().aliasAndArray) {
    // Where the roads' own edits of the name and the icon differ, apart from
    // the code: apktool's road gives the icon's alias pictures of its own
    // (app_icon.png in every density, the alias's target left as it was),
    // the in-place road replaces the pictures the alias leads to; and the
    // in-place road replaces the old name inside every text of the table
    // (the string array too), apktool's road inside strings.xml. So the
    // launcher shows the same picture and the same name on both.
    for (const char* density : {"ldpi", "mdpi", "hdpi", "xhdpi", "xxhdpi", "xxxhdpi"}) {
      const std::string folder = "res/drawable-" + std::string(density) + "/";
      ASSERT_TRUE(theirs.contains(folder + "app_icon.png")) << folder;
      theirs[folder + "ic_launcher.png"] = theirs.at(folder + "app_icon.png");
      theirs.erase(folder + "app_icon.png");
    }
    std::string& arrays = theirs.at("res/values/arrays.xml");
    const std::string oldItem = "<item>" + std::string(sample::kAppName) + "</item>";
    ASSERT_NE(arrays.find(oldItem), std::string::npos) << arrays;
    arrays.replace(arrays.find(oldItem), oldItem.size(), "<item>星辰霸业</item>");
  }
  // The packages' own binary manifests and signatures, which apktool keeps
  // as they are under original/: each road writes its own.
  std::set<std::string> ourNames, theirNames;
  for (const auto& [name, content] : ours) {
    if (!name.starts_with("original/")) ourNames.insert(name);
  }
  for (const auto& [name, content] : theirs) {
    if (!name.starts_with("original/")) theirNames.insert(name);
  }
  EXPECT_EQ(ourNames, theirNames);
  int smali = 0;
  int pictures = 0;
  for (const std::string& name : ourNames) {
    SCOPED_TRACE(name);
    if (!theirNames.contains(name)) continue;
    const std::string& mine = ours.at(name);
    const std::string& other = theirs.at(name);
    if (name == "AndroidManifest.xml") {
      EXPECT_EQ(normalisedManifest(mine), normalisedManifest(other));
    } else if (name == "apktool.yml") {
      // The same description. The in-place road writes the entries it
      // changes stored (so that they are aligned without a second copy),
      // which apktool then lists as kept uncompressed: those, and no other,
      // are more in its list.
      const Description mineDescribed = description(mine);
      const Description otherDescribed = description(other);
      EXPECT_EQ(mineDescribed.rest, otherDescribed.rest);
      std::set<std::string> more;
      for (const std::string& entry : mineDescribed.uncompressed) {
        if (!otherDescribed.uncompressed.contains(entry)) more.insert(entry);
      }
      for (const std::string& entry : otherDescribed.uncompressed) {
        EXPECT_TRUE(mineDescribed.uncompressed.contains(entry)) << entry;
      }
      for (const std::string& entry : more) {
        EXPECT_TRUE(kStoredByTheRoad.contains(entry)) << entry;
      }
    } else if (name.ends_with(".png")) {
      // apktool's packer re-encodes the pictures; their pixels are the same.
      ++pictures;
      const QImage image = pixels(mine);
      ASSERT_FALSE(image.isNull());
      EXPECT_TRUE(image == pixels(other));
    } else {
      if (name.starts_with("smali")) ++smali;
      EXPECT_TRUE(mine == other) << "ours:\n" << mine.substr(0, 2000) << "\ntheirs:\n" << other.substr(0, 2000);
    }
  }
  EXPECT_GT(smali, 0);
  EXPECT_GT(pictures, 0);
  // The code holds the new constants.
  EXPECT_NE(ours.at("smali/com/lh/cn/NdlhAPICreator.smali").find("sdk.xingchen.example.com"), std::string::npos);
  EXPECT_NE(ours.at("smali/com/nd/commplatform/constant/Constant.smali").find("http://reg.xingchen.example.com/register"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Clients, CliCodeConstantsEquivalence,
                         testing::Values(Client{"SampleClient", PENDROK_SAMPLE_CLIENT_APK, false, false},
                                         Client{"BinaryClient", PENDROK_BINARY_CLIENT_APK, true, true}),
                         [](const testing::TestParamInfo<Client>& info) { return std::string(info.param.name); });

// A client whose SDK-domain class lies in its third dex file: only that file
// is decoded and rebuilt, and it stays the third; the others keep their bytes.
TEST_F(CliCodeConstants, AClassOfTheThirdDexFileStaysThereAndTheOthersKeepTheirBytes) {
  // The sample's code split by apktool: the SDK-domain class into classes3.dex.
  const fs::path tree = unpacked(PENDROK_SAMPLE_CLIENT_APK, "split");
  fs::create_directories(tree / "smali_classes3" / "com");
  fs::rename(tree / "smali" / "com" / "lh", tree / "smali_classes3" / "com" / "lh");
  fs::create_directories(work.path() / "client");
  const fs::path apk = work.path() / "client" / "multi.apk";
  const CliRun build = runToolCapturing(
      "java", {"-jar", utf8Path(program.directory() / "apktool.jar"), "b", utf8Path(tree), "-o", utf8Path(apk)});
  ASSERT_EQ(build.exitStatus, 0) << build.out << build.err;
  const std::map<std::string, Bytes> before = packageEntries(apk);
  ASSERT_TRUE(before.contains("classes3.dex"));
  ASSERT_EQ(dexClasses(before.at("classes3.dex")), std::vector<std::string>{"com.lh.cn.NdlhAPICreator"});

  test::writeRaw(work.path() / "domain.ini", "[rebrand]\nsdkDomain = sdk.multi.example.com\nport = 9001\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "domain.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find("仅反编译代码（classes3.dex），不解码资源"), std::string::npos) << rebrand.out;
  EXPECT_NE(rebrand.out.find(kInPlaceWithCodeLine), std::string::npos) << rebrand.out;
  EXPECT_NE(rebrand.out.find("检查通过"), std::string::npos) << rebrand.out;

  const std::map<std::string, Bytes> after = packageEntries(work.path() / "client" / "multi" / "dist" / "new_multi.apk");
  for (const auto& [name, content] : before) {
    if (name.starts_with("META-INF/") || name == "classes3.dex" || name == "assets/updatebase/ini/autoupdate.ini") continue;
    EXPECT_TRUE(after.contains(name) && after.at(name) == content) << name;
  }
  ASSERT_TRUE(after.contains("classes3.dex"));
  EXPECT_EQ(dexClasses(after.at("classes3.dex")), std::vector<std::string>{"com.lh.cn.NdlhAPICreator"});
  const std::set<std::string> strings = dexStrings(after.at("classes3.dex"));
  EXPECT_TRUE(strings.contains("sdk.multi.example.com"));
  EXPECT_FALSE(strings.contains(std::string(sample::kSdkDomain)));
  EXPECT_FALSE(after.contains("classes2.dex"));
}

// Each failure of the code's part fails the re-brand at its step, with no
// package made and no work folder left: a class no dex file defines (the
// change's own failure, as apktool's road reports it) and an apktool whose
// build fails.
TEST_F(CliCodeConstants, AFailureOfTheCodeFailsTheRebrandAndLeavesNoPackage) {
  struct Case {
    const char* name;
    const char* apk;
    const char* javaStandIn;  // a java that fails apktool's build, when given
    const char* expected;
  };
  const Case cases[] = {
      {"no such class", PENDROK_IDENTITY_CLIENT_APK, nullptr, "SDK域名修改失败"},
      {"apktool's build fails", PENDROK_SAMPLE_CLIENT_APK, "b", "编译失败"},
  };
  const std::optional<Text> java = platform::findProgramInSearchPath(u"java");
  ASSERT_TRUE(java);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path directory = work.path() / c.name;
    fs::create_directories(directory / "bin");
    fs::copy_file(c.apk, directory / "client.apk");
    test::writeRaw(directory / "domain.ini", "[rebrand]\nsdkDomain = sdk.fail.example.com\n");
    Environment environment;
    if (c.javaStandIn) {
      test::writeScript(directory / "bin" / "java",
                        "for argument in \"$@\"; do [ \"$argument\" = " + std::string(c.javaStandIn) +
                            " ] && { echo 'stand-in: refused'; exit 1; }; done\nexec '" + test::utf8(*java) +
                            "' \"$@\"\n");
      environment.emplace_back("PATH", utf8Path(directory / "bin") + ":" + std::getenv("PATH"));
    }
    const CliRun rebrand = program.run({"rebrand", utf8Path(directory / "client.apk"), utf8Path(directory / "domain.ini")},
                                       environment);
    EXPECT_EQ(rebrand.exitStatus, 1) << rebrand.out << rebrand.err;
    EXPECT_NE(rebrand.out.find(c.expected), std::string::npos) << rebrand.out;
    EXPECT_EQ(rebrand.out.find("开始急速签名"), std::string::npos) << rebrand.out;
    EXPECT_FALSE(fs::exists(directory / "client" / "dist" / "new_client.apk"));
    EXPECT_FALSE(fs::exists(directory / "client" / "code-constants"));
  }
}

}  // namespace
}  // namespace pendrok::cli_test
