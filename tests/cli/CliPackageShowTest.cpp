// `show` of a package that was never unpacked: the settings read from the
// package itself must be what `unpack` + `show` gives, on the sample client,
// the game-size client and real clients; without java the two settings kept
// in code are marked as needing it and the others stay right; a split set
// shows the settings Android would see installed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

#include "tests/cli/CliProgram.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr char kPackageLine[] = "已从安装包读取设置（未反编译）：";
const std::set<std::string> kFileSettings{"icon", "background", "loginVideo"};
const std::vector<std::string> kCodeSettings{"registrationAddress", "sdkDomain"};

json shownJson(const CliRun& run) {
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  try {
    return json::parse(run.out);
  } catch (const json::exception& error) {
    ADD_FAILURE() << error.what() << "\n" << run.out << run.err;
    return json::object();
  }
}

// The settings of a reading from the package equal those of the project: the
// same text, and for the files the same path below their directories (the
// scratch directory, the project) and the same bytes. `except` is left out.
void expectSameSettings(const json& fromPackage, const fs::path& packageFiles, const json& fromProject,
                        const fs::path& project, const std::set<std::string>& except = {}) {
  ASSERT_TRUE(fromProject.is_object());
  for (const auto& [key, value] : fromProject.items()) {
    SCOPED_TRACE(key);
    // The settings only: not what a reading of the package says of itself.
    if (except.count(key) || key == "readFrom" || !value.is_string()) continue;
    ASSERT_TRUE(fromPackage.contains(key)) << fromPackage.dump();
    const std::string expected = value.get<std::string>();
    const std::string read = fromPackage[key].get<std::string>();
    if (!kFileSettings.count(key) || expected.empty()) {
      EXPECT_EQ(read, expected);
      continue;
    }
    ASSERT_FALSE(read.empty()) << "the project has " << expected;
    EXPECT_EQ(fs::relative(pathOf(read), packageFiles), fs::relative(pathOf(expected), project));
    EXPECT_EQ(test::readRaw(pathOf(read)), test::readRaw(pathOf(expected)));
  }
}

// The real clients of a list the fixtures fetched ("label<TAB>path" lines).
std::vector<fs::path> listed(const fs::path& list) {
  std::vector<fs::path> out;
  std::ifstream file(list);
  std::string line;
  while (std::getline(file, line)) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) out.push_back(pathOf(line.substr(tab + 1)));
  }
  return out;
}

struct ClientsCase {
  const char* name;
  // The clients, made or found in `work`; empty with `why` when there are none.
  std::function<std::vector<fs::path>(const fs::path& work, std::string& why)> clients;
};

void PrintTo(const ClientsCase& clients, std::ostream* out) { *out << clients.name; }

class PackageShow : public testing::TestWithParam<ClientsCase> {
 protected:
  test::TempDir work;
  CliProgram program;
};

TEST_P(PackageShow, GivesWhatUnpackAndShowGive) {
  std::string why;
  const std::vector<fs::path> clients = GetParam().clients(work.path(), why);
  if (clients.empty()) GTEST_SKIP() << why;
  int compared = 0;
  for (std::size_t index = 0; index < clients.size(); ++index) {
    SCOPED_TRACE(clients[index].filename().string());
    const fs::path folder = work.path() / ("client-" + std::to_string(index));
    fs::create_directories(folder);
    const fs::path apk = folder / "客户 端.apk";
    const fs::path project = folder / "客户 端";
    fs::copy_file(clients[index], apk);

    const CliRun text = program.run({"show", utf8Path(apk)});
    ASSERT_EQ(text.exitStatus, 0) << text.out << text.err;
    EXPECT_TRUE(text.out.starts_with(kPackageLine + utf8Path(apk) + "\n")) << text.out;
    const json fromPackage = shownJson(program.run({"show", utf8Path(apk), "--json"}));
    EXPECT_EQ(fromPackage["readFrom"], "package");
    EXPECT_EQ(fromPackage["needsJava"], json::array()) << "java is on the search path";
    EXPECT_FALSE(fs::exists(project)) << "show unpacks nothing";

    // apktool cannot unpack every real client (one without resources); the
    // package is read all the same.
    const CliRun unpack = program.run({"unpack", utf8Path(apk)});
    if (unpack.exitStatus != 0 && index > 0) {
      EXPECT_FALSE(fromPackage["packageName"].get<std::string>().empty());
      continue;
    }
    ASSERT_EQ(unpack.exitStatus, 0) << unpack.out << unpack.err;
    const json fromProject = shownJson(program.run({"show", utf8Path(apk), "--json"}));
    EXPECT_FALSE(fromProject.contains("readFrom")) << "the project's settings: " << fromProject.dump();
    expectSameSettings(fromPackage, pathOf(utf8Path(apk) + ".settings"), fromProject, project);
    // What the package lacks is said, for every setting the project shows empty.
    for (const auto& [key, value] : fromProject.items()) {
      EXPECT_EQ(fromPackage["missing"].contains(key), value.get<std::string>().empty()) << key;
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

std::vector<fs::path> sample(const fs::path&, std::string&) { return {PENDROK_SAMPLE_CLIENT_APK}; }

// The sample with asset bundles added, as a released game carries them
// (the benchmarks' maker, smaller).
std::vector<fs::path> gameSize(const fs::path& work, std::string& why) {
  const fs::path game = work / "game.apk";
  if (runTool("python3", {PENDROK_GAME_CLIENT_MAKER, PENDROK_SAMPLE_CLIENT_APK, utf8Path(game), "40", "8"}) != 0) {
    why = "make_game_client.py failed";
    return {};
  }
  return {game};
}

std::vector<fs::path> npmClients(const fs::path&, std::string& why) {
  why = "no real packages: the npm registry could not be reached (fetch_real_packages.py)";
  return listed(fs::path(PENDROK_REAL_PACKAGES_DIR) / "packages.txt");
}

std::vector<fs::path> debianClients(const fs::path&, std::string& why) {
  why = "no clients from Debian's archive (fetch_debian_clients.py)";
  return listed(fs::path(PENDROK_DEBIAN_CLIENTS_DIR) / "clients.txt");
}

INSTANTIATE_TEST_SUITE_P(Clients, PackageShow,
                         testing::Values(ClientsCase{"Sample", sample}, ClientsCase{"GameSize", gameSize},
                                         ClientsCase{"RealFromNpm", npmClients},
                                         ClientsCase{"RealFromDebian", debianClients}),
                         [](const testing::TestParamInfo<ClientsCase>& info) { return info.param.name; });

class PackageShowAlone : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work.path() / "client");
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
    // A search path without java: an empty folder (pendrok-cli adds its own
    // directory, which holds apktool.jar but no java).
    fs::create_directories(noJava);
  }

  test::TempDir work;
  CliProgram program;
  fs::path apk = work.path() / "client" / "client.apk";
  fs::path project = work.path() / "client" / "client";
  fs::path noJava = work.path() / "no-java";
};

TEST_F(PackageShowAlone, WithoutJavaMarksTheCodeSettingsAndReadsTheOthers) {
  const json withJava = shownJson(program.run({"show", utf8Path(apk), "--json"}));
  const Environment path{{"PATH", utf8Path(noJava)}};
  const CliRun text = program.run({"show", utf8Path(apk)}, path);
  ASSERT_EQ(text.exitStatus, 0) << text.out << text.err;
  EXPECT_EQ(text.err, "");
  EXPECT_NE(text.out.find("\n注册地址、SDK域名需要Java才能读取（未找到 java）\n"), std::string::npos) << text.out;
  for (const std::string& key : kCodeSettings) {
    EXPECT_NE(text.out.find("\n" + key + ": (needs Java)\n"), std::string::npos) << text.out;
  }
  EXPECT_NE(text.out.find("\nhotUpdateIp: update.sample-game.cn\n"), std::string::npos) << text.out;

  const json withoutJava = shownJson(program.run({"show", utf8Path(apk), "--json"}, path));
  EXPECT_EQ(withoutJava["needsJava"], json(kCodeSettings));
  for (const std::string& key : kCodeSettings) {
    EXPECT_EQ(withoutJava[key], "") << key;
    EXPECT_FALSE(withoutJava["missing"].contains(key)) << "needing Java is not missing";
    EXPECT_FALSE(withJava[key].get<std::string>().empty()) << key << " is read with java";
  }
  const fs::path files = pathOf(utf8Path(apk) + ".settings");
  expectSameSettings(withoutJava, files, withJava, files, {kCodeSettings.begin(), kCodeSettings.end()});
  EXPECT_FALSE(fs::exists(project));

  // The project's settings, once unpacked with java, are those read with it.
  ASSERT_EQ(program.run({"unpack", utf8Path(apk)}).exitStatus, 0);
  json fromProject = shownJson(program.run({"show", utf8Path(apk), "--json"}));
  expectSameSettings(withJava, files, fromProject, project);
}

TEST_F(PackageShowAlone, OfAnUnpackedProjectShowsItsHandEdits) {
  ASSERT_EQ(program.run({"unpack", utf8Path(apk)}).exitStatus, 0);
  const fs::path ini = project / "assets" / "updatebase" / "ini" / "autoupdate.ini";
  std::string edited = test::readRaw(ini);
  const std::size_t at = edited.find("update.sample-game.cn");
  ASSERT_NE(at, std::string::npos);
  edited.replace(at, 21, "edited.by.hand");
  test::writeRaw(ini, edited);
  const CliRun text = program.run({"show", utf8Path(apk)});
  ASSERT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_EQ(text.out.find(kPackageLine), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nhotUpdateIp: edited.by.hand\n"), std::string::npos) << text.out;
  const json shown = shownJson(program.run({"show", utf8Path(apk), "--json"}));
  EXPECT_EQ(shown["hotUpdateIp"], "edited.by.hand");
  EXPECT_FALSE(shown.contains("readFrom"));
}

TEST_F(PackageShowAlone, OfAPackageThatIsNoneFailsWithTheReason) {
  test::writeRaw(apk, "no zip archive");
  const CliRun run = program.run({"show", utf8Path(apk), "--json"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("pendrok-cli: cannot read " + utf8Path(apk) + ": ")) << run.err;
}

// ---- split sets ------------------------------------------------------------

class SplitSetShow : public testing::Test {
 protected:
  // The sample client's settings, unpacked and shown.
  json sampleSettings() {
    fs::create_directories(work.path() / "sample");
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, sampleApk);
    EXPECT_EQ(program.run({"unpack", utf8Path(sampleApk)}).exitStatus, 0);
    return shownJson(program.run({"show", utf8Path(sampleApk), "--json"}));
  }

  // The set copied into the work directory (its reading lands beside it).
  fs::path copied(const fs::path& set) {
    const fs::path copy = work.path() / set.filename();
    fs::copy(set, copy, fs::copy_options::recursive);
    return copy;
  }

  test::TempDir work;
  CliProgram program;
  fs::path sampleApk = work.path() / "sample" / "sample.apk";
  fs::path sampleProject = work.path() / "sample" / "sample";
};

TEST_F(SplitSetShow, OfEachKindGivesTheBasesSettingsAndTheNameAndroidShows) {
  const json sample = sampleSettings();
  const fs::path sets = PENDROK_SPLIT_SET_DIR;
  for (const char* kind : {"client.xapk", "client.apks", "client.apkm", "folder"}) {
    SCOPED_TRACE(kind);
    const fs::path set = copied(sets / kind);
    const CliRun text = program.run({"show", utf8Path(set)});
    ASSERT_EQ(text.exitStatus, 0) << text.out << text.err;
    EXPECT_TRUE(text.out.starts_with(kPackageLine + utf8Path(set) + "\n")) << text.out;
    // The base's default name: a phone in English takes it over the
    // language splits' French and Chinese (Taiwan) ones.
    const json shown = shownJson(program.run({"show", utf8Path(set), "--json"}));
    EXPECT_EQ(shown["appName"], "龙城霸业");
    expectSameSettings(shown, pathOf(utf8Path(set) + ".settings"), sample, sampleProject);
  }
}

TEST_F(SplitSetShow, TakesTheLabelPicturesAndAssetsFromTheSplitsThatHoldThem) {
  const json sample = sampleSettings();
  for (const char* kind : {"client.apks", "folder"}) {
    SCOPED_TRACE(kind);
    const fs::path set = copied(fs::path(PENDROK_SPREAD_SPLIT_SET_DIR) / kind);
    const json shown = shownJson(program.run({"show", utf8Path(set), "--json"}));
    // The English split's name, which a phone in English shows.
    EXPECT_EQ(shown["appName"], "Dragon City");
    EXPECT_EQ(shown["missing"], json::object());
    // The xhdpi icon of the density split (the base has none); the asset
    // files of the asset pack (the base has none): as the sample holds them.
    expectSameSettings(shown, pathOf(utf8Path(set) + ".settings"), sample, sampleProject, {"appName"});
  }
  // The base alone has no English name, no xhdpi icon and no asset files.
  const fs::path base = work.path() / "base" / "base.apk";
  fs::create_directories(base.parent_path());
  fs::copy_file(fs::path(PENDROK_SPREAD_SPLIT_SET_DIR) / "folder" / "base.apk", base);
  const json alone = shownJson(program.run({"show", utf8Path(base), "--json"}));
  EXPECT_EQ(alone["appName"], "龙城霸业");
  const std::string icon = alone["icon"].get<std::string>();
  EXPECT_NE(icon, "");
  EXPECT_EQ(icon.find("drawable-xhdpi"), std::string::npos) << "the base holds no xhdpi icon: " << icon;
  EXPECT_TRUE(alone["missing"].contains("hotUpdateIp")) << "the base holds no asset files";
}

}  // namespace
}  // namespace pendrok::cli_test
