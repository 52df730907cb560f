// pendrok-cli re-brands the sample client from end to end: the signed package
// it makes verifies, and unpacked again it shows every change.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "road/batch/ChangeFile.h"
#include "tests/cli/CliProgram.h"
#include "tests/cli/ProjectPictures.h"
#include "tests/fixtures/SampleClient.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;
namespace sample = pendrok::sample_client;

// One text setting of the full re-brand: line goes into the change file, and expected is looked up
// by key when the results are checked. The lines of the table differ in form: PORT in capitals,
// quotes of both kinds, spaces around a value, and an address whose second equals sign belongs to
// the value.
struct TextChange {
  const char* key;
  const char* line;      // as the change file writes it
  const char* expected;  // the value shown after the re-brand
};

// In the file in this shuffled order; applied in the fixed order all the same.
const TextChange kTextChanges[] = {
    {"registrationAddress", "registrationAddress = http://reg.xingchen.example.com/register?from=test",
     "http://reg.xingchen.example.com/register?from=test"},
    {"port", "PORT=9527", "9527"},
    {"appName", "appName = \"星辰 霸业\"", "星辰 霸业"},
    {"sdkDomain", "sdkDomain=sdk.xingchen.example.com", "sdk.xingchen.example.com"},
    {"version", "version = '2.0.1'", "2.0.1"},
    {"hotUpdateIp", "  hotUpdateIp = update.xingchen.example.com  ", "update.xingchen.example.com"},
    {"backupAddress", "backupAddress = http://patch-backup.xingchen.example.com/android/",
     "http://patch-backup.xingchen.example.com/android/"},
    {"packageName", "packageName = com.example.xingchen", "com.example.xingchen"},
    {"patchAddress", "patchAddress = http://patch.xingchen.example.com/android/",
     "http://patch.xingchen.example.com/android/"},
    {"backupIp", "backupIp = backup.xingchen.example.com", "backup.xingchen.example.com"},
};

// The log lines of the changes, in the order in which they are applied.
const char* const kChangeLines[] = {
    "应用名字修改成功", "应用包修改成功",   "热更ip修改成功",   "热更端口修改成功", "补丁地址修改成功",
    "备用热更IP修改成功", "备用补丁地址修改成功", "版本号修改成功", "SDK域名修改成功", "注册地址修改成功",
    "修改图标成功",     "修改背景成功",     "修改背景视频成功"};




// Nothing is escaped, so a key or value with a quote or a backslash would not give valid JSON.
std::string jsonPair(const std::string& key, const std::string& value) {
  return "\"" + key + "\": \"" + value + "\"";
}

// gtest makes a new fixture for each test, so tests share neither the client copy nor the program
// directory. The project path is the package's path without .apk, which is where the program
// unpacks it.
class CliRebrand : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(clientDirectory);
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
    const fs::path samples = PENDROK_SAMPLE_CHANGES_DIR;
    fs::create_directories(assets);
    fs::copy_file(samples / "sample-icon.png", assets / "图标 新.png");
    fs::copy_file(samples / "sample-background.png", assets / "背景 新.png");
    fs::copy_file(samples / "sample-login.mp4", assets / "登录 视频.mp4");
  }

  // work comes first because members are initialised in this order and the paths below are built
  // from it.
  test::TempDir work;
  fs::path clientDirectory = work.path() / pathOf("客户 端");
  fs::path apk = clientDirectory / pathOf("龙城 霸业.apk");
  fs::path project = clientDirectory / pathOf("龙城 霸业");
  fs::path assets = work.path() / pathOf("素材 目录");
  CliProgram program;
};

// Runs rebrand with every setting, then checks the result from several sides: the program's log,
// apksigner, a second unpack shown as JSON, aapt, and the pictures and video themselves. Steps
// that later checks depend on use ASSERT, so a failure there ends the test.
TEST_F(CliRebrand, SignsAPackageThatVerifiesAndUnpacksWithEveryChange) {
  // The file begins with a UTF-8 byte order mark, a comment and a section line, and its lines end
  // in CR LF. The reader has to accept all of these before it reaches the first setting.
  std::string changeFile = "\xEF\xBB\xBF; every setting, for the test server\r\n[rebrand]\r\n";
  for (const TextChange& change : kTextChanges) changeFile += std::string(change.line) + "\r\n";
  // File names relative to the change file, which lies beside the assets' directory.
  changeFile += "loginVideo = 素材 目录/登录 视频.mp4\r\nbackground=素材 目录/背景 新.png\r\n";
  // The icon is given by its whole path, the video and the background by relative ones, so both
  // forms are covered.
  changeFile += "icon = " + utf8Path(assets / pathOf("图标 新.png")) + "\r\n";
  test::writeRaw(work.path() / pathOf("换 皮.ini"), changeFile);

  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / pathOf("换 皮.ini"))});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_EQ(rebrand.err, "");
  const fs::path signedApk = project / "dist" / pathOf("new_龙城 霸业.apk");
  EXPECT_EQ(rebrand.lastLine(), utf8Path(signedApk));
  ASSERT_TRUE(fs::exists(signedApk));
  // No package may be left in dist under the plain name beside the signed one.
  EXPECT_FALSE(fs::exists(project / "dist" / pathOf("龙城 霸业.apk")));
  std::size_t previous = 0;
  for (const char* line : kChangeLines) {
    // Each search starts where the line before was found. A port line logged above the hot-update
    // address line would lie before that point, so find would give npos and the test would fail.
    const std::size_t at = rebrand.out.find(line, previous);
    ASSERT_NE(at, std::string::npos) << line << " missing or out of order in\n" << rebrand.out;
    previous = at;
  }
  EXPECT_EQ(runTool("java", {"-jar", utf8Path(program.apksigner()), "verify", utf8Path(signedApk)}), 0);
  // Every setting, the code's too, in the package itself.
  EXPECT_NE(rebrand.out.find("直接修改安装包的清单、资源表和文件，代码由apktool单独重建（未解码资源）"), std::string::npos)
      << rebrand.out;

  // Unpacked again, the signed package shows the changes.
  const fs::path again = work.path() / pathOf("再次 解包");
  fs::create_directories(again);
  // The copy has a directory of its own, so unpacking it makes a new project, again/signed, and
  // the first project cannot stand in for it.
  fs::copy_file(signedApk, again / "signed.apk");
  const CliRun unpack = program.run({"unpack", utf8Path(again / "signed.apk")});
  ASSERT_EQ(unpack.exitStatus, 0) << unpack.out << unpack.err;
  const CliRun show = program.run({"show", utf8Path(again / "signed.apk"), "--json"});
  ASSERT_EQ(show.exitStatus, 0) << show.out << show.err;

  // A key missing from the table gives a text that names it, so the comparison fails with the key
  // in its message. The string_view makes this a comparison of text, not of pointers.
  auto expected = [](const char* key) {
    for (const TextChange& change : kTextChanges) {
      if (std::string_view(change.key) == key) return std::string(change.expected);
    }
    return std::string("no change for ") + key;
  };
  const fs::path reunpacked = again / "signed";
  // The output is compared as one string, so the order of the keys, the separators and the final
  // line break count too.
  const std::string json =
      "{" + jsonPair("appName", expected("appName")) + ", " + jsonPair("version", expected("version")) + ", " +
      jsonPair("packageName", expected("packageName")) + ", " +
      jsonPair("hotUpdateIp", expected("hotUpdateIp")) + ", " + jsonPair("port", expected("port")) + ", " +
      jsonPair("backupIp", expected("backupIp")) + ", " + jsonPair("patchAddress", expected("patchAddress")) +
      ", " + jsonPair("backupAddress", expected("backupAddress")) + ", " +
      jsonPair("registrationAddress", expected("registrationAddress")) + ", " +
      jsonPair("sdkDomain", expected("sdkDomain")) + ", " +
      // The files that hold the pictures: the road that edits the package in
      // place keeps the client's density folders as they are.
      jsonPair("icon", utf8Path(reunpacked / "res/drawable-xhdpi/ic_launcher.png")) + ", " +
      jsonPair("background", utf8Path(reunpacked / "res/drawable-mdpi/myloadingbg.png")) + ", " +
      jsonPair("loginVideo", utf8Path(reunpacked / "assets/sound/video/login.mp4")) + "}\n";
  EXPECT_EQ(show.out, json);
  EXPECT_EQ(show.err, "");

  // The new label and package as Android reads them; the client's own
  // permission moved with the package, its classes did not.
  const CliRun badging = runToolCapturing("aapt", {"dump", "badging", utf8Path(signedApk)});
  EXPECT_NE(badging.out.find("package: name='" + expected("packageName") + "'"), std::string::npos) << badging.out;
  EXPECT_NE(badging.out.find("application-label:'" + expected("appName") + "'"), std::string::npos) << badging.out;
  // The permission must begin with the old package name. With a.b and a.b.push, substr leaves
  // .push, which is then joined to the new name.
  const std::string permission = std::string(sample::kPushPermission);
  EXPECT_NE(badging.out.find("uses-permission: name='" + expected("packageName") +
                             permission.substr(sample::kPackageName.size()) + "'"),
            std::string::npos)
      << badging.out;
  EXPECT_NE(badging.out.find("launchable-activity: name='" + std::string(sample::kLauncherActivity) + "'"),
            std::string::npos)
      << badging.out;

  // The pictures: their pixels are the new ones.
  const QImage newIcon = imageAt(assets / pathOf("图标 新.png"));
  // Two null images compare equal, so without this check pictures unreadable on both sides would
  // pass.
  ASSERT_FALSE(newIcon.isNull());
  // The JSON names a single icon file; here the icon of each density in kDensities is compared.
  for (const char* density : kDensities) {
    EXPECT_EQ(imageAt(pictureIn(reunpacked, density, "ic_launcher.png")), newIcon) << density;
  }
  const QImage newBackground = imageAt(assets / pathOf("背景 新.png"));
  ASSERT_FALSE(newBackground.isNull());
  EXPECT_EQ(imageAt(pictureIn(reunpacked, "mdpi", "myloadingbg.png")), newBackground);
  // Equal bytes mean that the video went in unaltered, without being encoded again.
  EXPECT_EQ(test::readRaw(reunpacked / "assets/sound/video/login.mp4"),
            test::readRaw(assets / pathOf("登录 视频.mp4")));
}

// Each key in the file lacks its partner: appName for packageName, hotUpdateIp for port. The
// package is unpacked first because apply changes the unpacked project. The settings left out,
// backupIp and version among them, must still show the sample's own values.
TEST_F(CliRebrand, ApplyKeepsTheCurrentValueOfTheHalfOfAPairThatIsMissing) {
  ASSERT_EQ(program.run({"unpack", utf8Path(apk)}).exitStatus, 0);
  test::writeRaw(work.path() / "halves.ini", "[rebrand]\npackageName=com.example.half\nport=7001\n");

  const CliRun apply = program.run({"apply", utf8Path(apk), utf8Path(work.path() / "halves.ini")});
  ASSERT_EQ(apply.exitStatus, 0) << apply.out << apply.err;
  const CliRun show = program.run({"show", utf8Path(apk)});
  ASSERT_EQ(show.exitStatus, 0) << show.out << show.err;

  // The version ends in the four visible characters \r\n as show prints them, not in a real line
  // break.
  const std::string lines[] = {"appName: " + std::string(sample::kAppName), "packageName: com.example.half",
                               "hotUpdateIp: " + std::string(sample::kServer1), "port: 7001",
                               "backupIp: " + std::string(sample::kDefaultServerIp), "version: 1.0.5\\r\\n"};
  for (const std::string& line : lines) {
    // The added line break fixes the end of the value, so "port: 70010" would not pass for "port:
    // 7001".
    EXPECT_NE(show.out.find(line + "\n"), std::string::npos) << line << " not in\n" << show.out;
  }
}

// Reads the sample change file directly with readChangeFile, without starting the program. A
// setting that repeated the client's own value would make a re-brand look the same whether or not
// it was applied, so each text value must differ from the original.
TEST(SampleChangeFile, ChangesEverySettingOfTheSampleClientWithFilesThatExist) {
  const fs::path directory = PENDROK_SAMPLE_CHANGES_DIR;
  std::string error;
  const auto changes = pendrok::readChangeFile(test::textPath(directory / "changes.ini"), &error);
  ASSERT_TRUE(changes) << error;
  const std::pair<const char*, std::string_view> originals[] = {
      {"appName", sample::kAppName},          {"packageName", sample::kPackageName},
      {"hotUpdateIp", sample::kServer1},      {"port", sample::kPort1},
      {"patchAddress", sample::kResAddress},  {"backupIp", sample::kDefaultServerIp},
      {"backupAddress", sample::kResDefaultAddress}, {"version", "1.0.5"},
      {"sdkDomain", sample::kSdkDomain},      {"registrationAddress", sample::kRegistrationAddress}};
  for (const auto& [key, original] : originals) {
    const auto value = pendrok::valueOf(*changes, key);
    // An absent key ends the test here, before the value is dereferenced.
    ASSERT_TRUE(value) << key;
    EXPECT_NE(test::utf8(*value), original) << key;
  }
  for (const char* key : {"icon", "background", "loginVideo"}) {
    const auto value = pendrok::valueOf(*changes, key);
    ASSERT_TRUE(value) << key;
    // is_regular_file is false for a missing path and for a directory alike.
    EXPECT_TRUE(fs::is_regular_file(test::fsPath(*value))) << test::utf8(*value);
  }
}

}  // namespace
}  // namespace pendrok::cli_test
