// What pendrok-cli tells an operator who gives it bad input or meets a fault:
// the directory a rebrand leaves is no project any command takes for one; a
// picture that is none is refused before any work, by name; a failed change
// names its cause, and a success line names only what changed; a folder that
// cannot be written fails the work where it stands, without apktool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/CliProgram.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

// Every file below a directory with its content, by relative path.
std::map<std::string, std::string> filesBelow(const fs::path& directory) {
  std::map<std::string, std::string> files;
  if (!fs::exists(directory)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file()) files[utf8Path(fs::relative(entry.path(), directory))] = test::readRaw(entry.path());
  }
  return files;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A real picture, as the build lays it out for the sample's changes.
std::string samplePicture() { return std::string(PENDROK_SAMPLE_CHANGES_DIR) + "/sample-icon.png"; }

// The sample client in a work directory of its own, and change files beside it.
class CliMessages : public testing::Test {
 protected:
  void SetUp() override { fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk); }

  // Writes a change file beside the package; its path as UTF-8.
  std::string changeFile(const std::string& name, const std::string& text) const {
    test::writeRaw(work.path() / name, text);
    return utf8Path(work.path() / name);
  }
  CliRun unpack() const { return program.run({"unpack", utf8Path(apk)}); }

  test::TempDir work;
  fs::path apk = work.path() / "client.apk";
  fs::path project = work.path() / "client";
  CliProgram program;
};

// ---- the directory a rebrand leaves -------------------------------------------------

struct RebrandRoad {
  const char* name;
  const char* changes;  // the [rebrand] section's lines
};

void PrintTo(const RebrandRoad& road, std::ostream* out) { *out << road.name; }

class CliRebrandWork : public CliMessages, public testing::WithParamInterface<RebrandRoad> {};

TEST_P(CliRebrandWork, IsRefusedByApplyAndBuildUntilAnUnpackReplacesIt) {
  const std::string changes = changeFile("changes.ini", "[rebrand]\n" + std::string(GetParam().changes));
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), changes});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_FALSE(holds(rebrand.out, "开始反编译")) << "the road without an unpack: " << rebrand.out;
  ASSERT_TRUE(fs::is_regular_file(project / "dist" / "new_client.apk"));
  // The directory says what it is to an operator who opens it.
  EXPECT_TRUE(holds(test::readRaw(project / ".pendrok-rebrand"), "dist/new_client.apk"));
  const auto before = filesBelow(project);

  const std::string server = changeFile("server.ini", "[rebrand]\nhotUpdateIp = 10.0.0.9\n");
  // show reads the package itself, as for one never unpacked, and leaves the directory alone.
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"show", utf8Path(apk)}, {"show", utf8Path(apk), "--json"}}) {
    const CliRun run = program.run(command);
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_TRUE(holds(run.out, command.size() > 2 ? "\"readFrom\": \"package\"" : "已从安装包读取设置（未反编译）"))
        << run.out;
    EXPECT_TRUE(holds(run.out, "com.sample.longcheng")) << run.out;
  }
  const std::vector<std::vector<std::string>> commands = {{"apply", utf8Path(apk), server},
                                                          {"build", utf8Path(apk)}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + (command.size() > 2 ? " " + command[2] : ""));
    const CliRun run = program.run(command);
    EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pendrok-cli: " + utf8Path(project) +
                           " holds what a rebrand left (the files it edited and dist/), not an unpacked project"
                           " (run unpack first)\n");
  }
  EXPECT_EQ(filesBelow(project), before) << "no command changed what the rebrand left";

  // An unpack replaces it with a project, mark and all.
  ASSERT_EQ(unpack().exitStatus, 0);
  EXPECT_FALSE(fs::exists(project / ".pendrok-rebrand"));
  const CliRun show = program.run({"show", utf8Path(apk)});
  ASSERT_EQ(show.exitStatus, 0) << show.out << show.err;
  EXPECT_TRUE(holds(show.out, "icon: " + utf8Path(project / "res" / "drawable-xhdpi" / "ic_launcher.png") + "\n"))
      << show.out;
}

INSTANTIATE_TEST_SUITE_P(Roads, CliRebrandWork,
                         testing::Values(RebrandRoad{"InPlace", "appName = 新名字\n"},
                                         RebrandRoad{"AssetsOnly", "version = 3.0.0\n"}),
                         [](const testing::TestParamInfo<RebrandRoad>& info) { return std::string(info.param.name); });

// ---- a picture that is none -----------------------------------------------------------

TEST_F(CliMessages, APictureThatIsNoneIsRefusedBeforeAnyWorkAndNamed) {
  test::writeRaw(work.path() / "notes.png", "this text is no picture\n");
  const std::string notes = utf8Path(work.path() / "notes.png");
  for (const char* key : {"icon", "background"}) {
    SCOPED_TRACE(key);
    const std::string changes = changeFile("changes.ini", "[rebrand]\nappName = 新名字\n" + std::string(key) + " = notes.png\n");
    const CliRun rebrand = program.run({"rebrand", utf8Path(apk), changes});
    EXPECT_EQ(rebrand.exitStatus, 1) << rebrand.out << rebrand.err;
    EXPECT_EQ(rebrand.out, "");
    EXPECT_EQ(rebrand.err, "pendrok-cli: " + std::string(key) + " in [rebrand]: " + notes +
                               " is not a picture (PNG, JPEG or WebP)\n");
    EXPECT_FALSE(fs::exists(project)) << "no work began";
  }

  ASSERT_EQ(unpack().exitStatus, 0);
  const auto unpacked = filesBelow(project);
  const CliRun apply = program.run({"apply", utf8Path(apk), changeFile("apply.ini", "[rebrand]\nicon = notes.png\n")});
  EXPECT_EQ(apply.exitStatus, 1) << apply.out << apply.err;
  EXPECT_TRUE(holds(apply.err, notes + " is not a picture")) << apply.err;
  EXPECT_EQ(filesBelow(project), unpacked);
}

// ---- the lines of the changes ---------------------------------------------------------

struct LinesCase {
  const char* name;
  const char* command;  // "apply" on the unpacked sample, or "rebrand"
  std::string changes;  // the [rebrand] section's lines
  std::function<void(const fs::path& project)> arrange;     // after the unpack, for apply
  int exitStatus;
  // Parts of standard output it holds, with "<project>" for the project's path.
  std::vector<std::string> present;
  std::vector<std::string> absent;
  const char* client = PENDROK_SAMPLE_CLIENT_APK;
};

void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.name; }

std::string lines(std::string text) { return text; }

const std::string kNotAPackage = "不是有效的包名（至少两段，以点分隔，每段以字母开头，只含字母、数字和下划线）";

const LinesCase kLinesCases[] = {
    {"ServerAloneWithoutItsFile", "apply", lines("hotUpdateIp = 10.0.0.9\n"),
     [](const fs::path& project) { fs::remove_all(project / "assets" / "updatebase" / "ini"); }, 1,
     {"\r\n热更ip修改失败：找不到文件 <project>/assets/updatebase/ini/autoupdate.ini\r\n"}, {"热更端口"}},
    {"ServerAlone", "apply", lines("hotUpdateIp = 10.0.0.9\n"), nullptr, 0, {"\r\n热更ip修改成功\r\n"}, {"热更端口"}},
    {"PortAlone", "apply", lines("port = 9100\n"), nullptr, 0, {"\r\n热更端口修改成功\r\n"}, {"热更ip"}},
    {"NameAlone", "apply", lines("appName = 新名字\n"), nullptr, 0, {"\r\n应用名字修改成功\r\n"}, {"应用包"}},
    {"NameAloneInPlace", "rebrand", lines("appName = 新名字\n"), nullptr, 0, {"\r\n应用名字修改成功\r\n"},
     {"应用包", "开始反编译"}},
    {"InvalidPackage", "apply", lines("appName = 新名字\npackageName = com.1sample\n"), nullptr, 1,
     {"\r\n应用名字修改失败：“com.1sample”" + kNotAPackage + "，名字与包名都未修改\r\n",
      "\r\n应用包修改失败：“com.1sample”" + kNotAPackage + "\r\n"},
     {"修改成功"}},
    {"InvalidPackageInPlace", "rebrand", lines("appName = 新名字\npackageName = com.1sample\n"), nullptr, 1,
     {"\r\n应用包修改失败：“com.1sample”" + kNotAPackage + "\r\n"}, {"修改成功", "改用apktool", "开始反编译"}},
    // The given picture is there; the client has no icon to replace.
    {"IconOfAClientWithoutOneInPlace", "rebrand",
     lines("appName = 新名字\nicon = " + samplePicture() + "\n"), nullptr, 1,
     {"\r\n修改图标失败：安装包中找不到图标的图片（AndroidManifest.xml <application android:icon>）\r\n"},
     {"请检查文件是否存在", "改用apktool", "开始反编译"}, PENDROK_IDENTITY_CLIENT_APK},
    {"IconThatIsNotThere", "apply", lines("icon = not there.png\n"), nullptr, 1,
     {"\r\n修改图标失败，请检查文件是否存在：<work>/not there.png\r\n"}, {}},
};

class CliChangeLines : public CliMessages, public testing::WithParamInterface<LinesCase> {};

TEST_P(CliChangeLines, NameTheCauseOfAFailureAndOnlyWhatChanged) {
  const LinesCase& c = GetParam();
  fs::remove(apk);
  fs::copy_file(c.client, apk);
  if (std::string(c.command) == "apply") {
    ASSERT_EQ(unpack().exitStatus, 0);
    if (c.arrange) c.arrange(project);
  }
  const CliRun run = program.run({c.command, utf8Path(apk), changeFile("changes.ini", "[rebrand]\n" + c.changes)});
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out << run.err;
  auto expanded = [&](std::string text) {
    for (const auto& [mark, path] : {std::pair{std::string("<project>"), project}, std::pair{std::string("<work>"), work.path()}}) {
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, mark.size(), utf8Path(path));
      }
    }
    return text;
  };
  for (const std::string& part : c.present) EXPECT_TRUE(holds(run.out, expanded(part))) << expanded(part) << "\n" << run.out;
  for (const std::string& part : c.absent) EXPECT_FALSE(holds(run.out, part)) << part << "\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(Changes, CliChangeLines, testing::ValuesIn(kLinesCases),
                         [](const testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

TEST_F(CliMessages, ShowPrintsNoPictureThatIsNotThere) {
  ASSERT_EQ(unpack().exitStatus, 0);
  fs::remove(project / "res" / "drawable-mdpi" / "myloadingbg.png");
  const CliRun text = program.run({"show", utf8Path(apk)});
  ASSERT_EQ(text.exitStatus, 0) << text.out << text.err;
  EXPECT_TRUE(holds(text.out, "\nbackground: \n")) << text.out;
  EXPECT_TRUE(holds(text.out, "\nicon: " + utf8Path(project / "res" / "drawable-xhdpi" / "ic_launcher.png") + "\n"))
      << text.out;
  const CliRun json = program.run({"show", utf8Path(apk), "--json"});
  ASSERT_EQ(json.exitStatus, 0) << json.out << json.err;
  EXPECT_TRUE(holds(json.out, "\"background\": \"\"")) << json.out;
}

// ---- a folder that cannot be written ------------------------------------------------------

// Makes a directory unwritable while it lives. Root ignores permission bits,
// so as root the immutable attribute stands in for them.
class WriteProtection {
 public:
  static bool available() { return ::geteuid() != 0 || std::system("command -v chattr >/dev/null 2>&1") == 0; }
  bool protect(const fs::path& directory) {
    directory_ = directory;
    if (::geteuid() != 0) {
      fs::permissions(directory, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      return true;
    }
    return std::system(("chattr +i '" + directory.string() + "' 2>/dev/null").c_str()) == 0;
  }
  ~WriteProtection() {
    if (directory_.empty()) return;
    if (::geteuid() != 0) {
      fs::permissions(directory_, fs::perms::owner_write, fs::perm_options::add);
    } else {
      std::system(("chattr -i '" + directory_.string() + "' 2>/dev/null").c_str());
    }
  }

 private:
  fs::path directory_;
};

class CliWriteFailure : public CliMessages, public testing::WithParamInterface<RebrandRoad> {};

TEST_P(CliWriteFailure, OfTheProjectsFolderFailsTheRebrandWithoutApktool) {
  if (!WriteProtection::available()) GTEST_SKIP() << "as root without chattr, nothing can be made unwritable";
  const fs::path folder = work.path() / "locked";
  fs::create_directories(folder);
  fs::rename(apk, folder / "client.apk");
  const std::string changes = changeFile("changes.ini", "[rebrand]\n" + std::string(GetParam().changes));
  WriteProtection protection;
  if (!protection.protect(folder)) GTEST_SKIP() << "this file system does not take the immutable attribute";

  const CliRun rebrand = program.run({"rebrand", utf8Path(folder / "client.apk"), changes});
  EXPECT_EQ(rebrand.exitStatus, 1) << rebrand.out << rebrand.err;
  EXPECT_TRUE(holds(rebrand.out, "\r\n无法写入项目目录：" + utf8Path(folder / "client") + "\r\n")) << rebrand.out;
  for (const char* other : {"改用apktool", "开始反编译", "Apktool"}) EXPECT_FALSE(holds(rebrand.out, other)) << rebrand.out;
}

INSTANTIATE_TEST_SUITE_P(Roads, CliWriteFailure,
                         testing::Values(RebrandRoad{"InPlace", "appName = 新名字\n"},
                                         RebrandRoad{"AssetsOnly", "version = 3.0.0\n"}),
                         [](const testing::TestParamInfo<RebrandRoad>& info) { return std::string(info.param.name); });

TEST_F(CliMessages, ADistFolderThatCannotBeWrittenFailsTheBuildInPlaceWithoutApktool) {
  if (!WriteProtection::available()) GTEST_SKIP() << "as root without chattr, nothing can be made unwritable";
  ASSERT_EQ(unpack().exitStatus, 0);
  ASSERT_EQ(program.run({"apply", utf8Path(apk), changeFile("name.ini", "[rebrand]\nappName = 新名字\n")}).exitStatus, 0);
  fs::create_directories(project / "dist");
  WriteProtection protection;
  if (!protection.protect(project / "dist")) GTEST_SKIP() << "this file system does not take the immutable attribute";

  const CliRun build = program.run({"build", utf8Path(apk)});
  EXPECT_EQ(build.exitStatus, 1) << build.out << build.err;
  EXPECT_TRUE(holds(build.out, "\r\n无法写入 " + utf8Path(project / "dist" / "client.apk") + "\r\n")) << build.out;
  EXPECT_TRUE(holds(build.out, "\r\n编译失败\r\n")) << build.out;
  for (const char* other : {"改用apktool", "Apktool", "由apktool编译"}) EXPECT_FALSE(holds(build.out, other)) << build.out;
}

}  // namespace
}  // namespace pendrok::cli_test
