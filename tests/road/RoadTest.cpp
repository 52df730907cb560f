// The whole road of an operator on the sample client, through the form and
// with the real tools: unpack, every change, repack, the first and the second
// signing, apksigner's own verification, and unpacking the signed package
// again. The package lies in folders whose names hold blanks and Chinese
// characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "tests/fixtures/SampleClient.h"
#include "tests/road/ProgramDirectory.h"
#include "tests/road/RoadForm.h"
#include "tests/road/TreeSnapshot.h"
#include "tests/support/TestSupport.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;
namespace sample = sample_client;

// What the operator types and picks on the road.
const std::string kNewName = "龙腾天下";
const std::string kNewPackage = "com.newgame.longteng";
const std::string kNewServer = "hot.new-game.cn";
const std::string kNewPort = "9099";
// Ends in a slash, as the backup address does: myupdate.ini is expected to hold it with
// "myupdate/" appended directly.
const std::string kNewPatch = "http://cdn.new-game.cn/patch/";
const std::string kNewBackupIp = "backup.new-game.cn";
const std::string kNewBackupAddress = "http://cdn2.new-game.cn/patch/";
const std::string kNewVersion = "2.1.0";
const std::string kNewSdkDomain = "sdk.new-game.cn";
const std::string kNewRegistration = "https://account.new-game.cn/reg";
// A login video: an MP4 that holds its file-type box alone.
const std::string kNewVideo("\0\0\0\x14" "ftypisom\0\0\x02\0isom", 20);

// Closes the log of an unpack and of a repack. The first signing logs it too, but with the result
// of a check after it.
const Text kCompleted = u"\r\n==========完成==========\r\n";
// This line and the start line stand directly together once a keystore exists. The first signing
// has the report of the missing keystore and keytool's output between them.
const Text kSigningCheck = u"\r\n检测本机签名文件是否存在……\r\n";
const Text kSigningStart = u"\r\n开始急速签名……\r\n";

// The sample has a launcher icon in each of these densities, and a single icon change must reach
// all six.
const char* const kDensities[] = {"hdpi", "ldpi", "mdpi", "xhdpi", "xxhdpi", "xxxhdpi"};

Text t(std::string_view utf8) { return test::u(std::string(utf8)); }

// Takes char8_t text, which std::filesystem reads as UTF-8 on every platform; a narrow literal
// would be read in the platform's own encoding.
fs::path pathOf(std::u8string_view name) { return fs::path(name); }

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again: "aa" with "a" to "ab" gives "abab". `from` must not be empty, since an empty
// pattern matches everywhere and the loop would not end.
std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Text without `from` comes back as it was. An anchor missing from the unpacked file thus makes
// the expected text equal the old one, and the comparison with a changed file fails.
std::string replacedFirst(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Lines, each followed by CR LF, as the client's INI files are written.
std::string crlfLines(std::initializer_list<std::string> lines) {
  // The last line gets its line end too: {"a", "b"} gives "a\r\nb\r\n".
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Width and height of a PNG picture, from its header chunk.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& png) {
  // Reads four bytes, the highest first: 00 00 01 20 gives 1 * 256 + 32 = 288. Bytes beyond the
  // end are skipped, so a text of 16 bytes or fewer yields {0, 0}.
  auto bigEndian = [&png](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4 && i < png.size(); ++i) {
      // Without the cast a byte from 0x80 up would be negative where char is signed, and the OR
      // would set all the higher bits.
      value = value << 8 | static_cast<unsigned char>(png[i]);
    }
    return value;
  };
  // The signature takes 8 bytes, the chunk's length 4 and its type 4, so the width starts at 16
  // and the height at 20.
  return {bigEndian(16), bigEndian(20)};
}

// The file of a density below res/, whether its directory carries a further
// qualifier (drawable-xhdpi-v4, as a package made with aapt unpacks) or not.
fs::path densityFile(const fs::path& res, const std::string& density, const std::string& name) {
  const std::string directory = "drawable-" + density;
  for (const auto& entry : fs::directory_iterator(res)) {
    const std::string found = entry.path().filename().string();
    // The dash keeps the match to whole qualifiers: for hdpi, "drawable-hdpi-v4" fits but
    // "drawable-hdpiv4" does not. The folder must also hold the file, because a density may be
    // split over several folders.
    if ((found == directory || found.starts_with(directory + "-")) && fs::exists(entry.path() / name)) {
      return entry.path() / name;
    }
  }
  // With no match the plain folder's path is returned, so the caller's read names the place where
  // the file was expected.
  return res / directory / name;
}

std::vector<std::string> fileNamesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::u8string name = entry.path().filename().u8string();
    // Copies the UTF-8 bytes one by one, so the names compare equal to the narrow literals of this
    // test.
    names.emplace_back(name.begin(), name.end());
  }
  // A directory is listed in no fixed order; sorting makes the result comparable with a literal
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// Each step works on what the steps before it left in the folders, the log and the form, so they
// run in the order of their declaration. Expected contents are mostly worked out from the snapshot
// taken right after the unpack, which pins every byte that a change should not touch.
class WholeRoadTest : public ::testing::Test {
 protected:
  void unpackTheSample();
  void changeEverySetting();
  void expectEveryChangeInTheFiles();
  void repack();
  void signTheFirstTime();
  void verifyWithApksigner();
  void signASecondTime();
  void unpackTheSignedPackage();

  Text projectText() const { return test::textPath(project); }

  // The order of these members matters. `road` is built from the program directory and the paths
  // below from `work`; on the way out `road` goes first and waits for its jobs while both
  // directories still exist.
  ProgramDirectory programDirectory;
  test::TempDir work;
  RoadForm road{programDirectory};

  const fs::path folder = work.path() / pathOf(u8"客户 端") / pathOf(u8"龙城 霸业");
  // The same name as in `apk`, but as narrow text, for comparing with what fileNamesIn returns.
  const std::string apkName = "龙城 霸业 client.apk";
  const fs::path apk = folder / pathOf(u8"龙城 霸业 client.apk");
  // The form unpacks beside the package, into a folder named like it without ".apk". The path is
  // spelled out here so that the log and the opened folders are checked against an independent
  // value.
  const fs::path project = folder / pathOf(u8"龙城 霸业 client");
  const fs::path dist = project / "dist";
  const fs::path signedApk = dist / pathOf(u8"new_龙城 霸业 client.apk");
  const fs::path pickedIcon = work.path() / pathOf(u8"素材 库") / pathOf(u8"新 图标.png");
  const fs::path pickedBackground = work.path() / pathOf(u8"素材 库") / pathOf(u8"新 背景.png");
  const fs::path pickedVideo = work.path() / pathOf(u8"素材 库") / pathOf(u8"登录 视频.mp4");

  TreeSnapshot unpacked;  // the project right after the unpack
};

void WholeRoadTest::unpackTheSample() {
  fs::create_directories(folder);
  fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
  road.pickApk(test::textPath(apk));
  const std::size_t mark = road.logMark();  // after the lines of the package's settings
  ASSERT_TRUE(road.press(u"按钮EX_反编译"));
  road.waitForJobs();
  ASSERT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(road.log());

  const Text log = road.logSince(mark);
  const Text start = u"\r\n开始反编译……\r\n";
  const Text end = u"\r\n存放路径：" + projectText() + kCompleted;
  ASSERT_TRUE(log.starts_with(start) && log.ends_with(end)) << test::utf8(log);
  const Text apktoolOutput = log.substr(start.size(), log.size() - start.size() - end.size());
  EXPECT_NE(apktoolOutput.find(u"Apktool"), Text::npos) << test::utf8(apktoolOutput);
  EXPECT_EQ(road.shellOpened(), std::vector<Text>{projectText()});

  const std::pair<const char16_t*, std::string_view> boxes[] = {
      {u"编辑框EX_app名称", sample::kAppName},         {u"编辑框EX_版本号", sample::kVersionDat},
      {u"编辑框EX_包名", sample::kPackageName},        {u"编辑框EX_热更ip", sample::kServer1},
      {u"编辑框EX_端口", sample::kPort1},              {u"编辑框EX_备用IP", sample::kDefaultServerIp},
      {u"编辑框EX_补丁地址", sample::kResAddress},     {u"编辑框EX_备用地址", sample::kResDefaultAddress},
      {u"编辑框EX_注册地址", sample::kRegistrationAddress}, {u"编辑框EX_SDK域名", sample::kSdkDomain},
  };
  for (const auto& [box, value] : boxes) {
    EXPECT_EQ(road.box(box), t(value)) << test::utf8(box);
  }
  EXPECT_EQ(road.box(u"编辑框EX_背景视频"), test::textPath(project / "assets/sound/video/login.mp4"));

  unpacked = TreeSnapshot::of(project);
  const std::string& icon = unpacked.file("res/drawable-xhdpi/ic_launcher.png");
  EXPECT_TRUE(icon.starts_with("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(road.picture(u"图片框EX_图标"), icon);
  EXPECT_EQ(road.picture(u"图片框EX_背景"), unpacked.file("res/drawable-mdpi/myloadingbg.png"));

  const MainForm& form = road.form();
  EXPECT_EQ(form.currentAppName(), t(sample::kAppName));
  EXPECT_EQ(form.currentRegistrationAddress(), t(sample::kRegistrationAddress));
  EXPECT_EQ(form.iconSourcePath(), test::textPath(project / "res/drawable-xhdpi/ic_launcher.png"));
  EXPECT_EQ(form.backgroundSourcePath(), test::textPath(project / "res/drawable-mdpi/myloadingbg.png"));
}

// Presses every change button once and compares the exact text each one logs. There is no wait for
// jobs: a change has to be finished and reported by the time the click returns.
void WholeRoadTest::changeEverySetting() {
  // The sample's own loading background becomes the icon and its largest
  // icon the background, so every picture target gets different bytes.
  test::writeRaw(pickedIcon, unpacked.file("res/drawable-mdpi/myloadingbg.png"));
  test::writeRaw(pickedBackground, unpacked.file("res/drawable-xxxhdpi/ic_launcher.png"));
  test::writeRaw(pickedVideo, kNewVideo);
  road.pick(u"按钮EX_图标选择", test::textPath(pickedIcon));
  road.pick(u"按钮EX_背景选择", test::textPath(pickedBackground));
  road.pick(u"按钮EX_背景视频选择", test::textPath(pickedVideo));
  // The box shows the picked picture already, before the change button is pressed.
  EXPECT_EQ(road.picture(u"图片框EX_图标"), test::readRaw(pickedIcon));

  // One click: the boxes filled before it and everything it may log. `typed` is empty for the
  // pictures and the video, whose sources were picked above.
  struct Change {
    const char16_t* button;
    std::vector<std::pair<const char16_t*, std::string>> typed;
    Text reported;
  };
  // Name and package share a button, so one click reports both. The total of 2 in the last line is
  // 0 providers + 2 permissions + 0 code strings; the package attribute itself is not among these
  // kinds.
  const Change changes[] = {
      {u"按钮EX_名称包名修改", {{u"编辑框EX_app名称", kNewName}, {u"编辑框EX_包名", kNewPackage}},
       u"\r\n应用名字修改成功\r\n\r\n应用包修改成功\r\n"
       u"\r\n已同步修改包名相关标识 2 处：provider 0、permission 2、代码字符串 0\r\n"},
      {u"按钮EX_热更修改", {{u"编辑框EX_热更ip", kNewServer}, {u"编辑框EX_端口", kNewPort}},
       u"\r\n热更ip修改成功\r\n\r\n热更端口修改成功\r\n"},
      {u"按钮EX_补丁地址修改", {{u"编辑框EX_补丁地址", kNewPatch}}, u"\r\n补丁地址修改成功\r\n"},
      {u"按钮EX_备用IP", {{u"编辑框EX_备用IP", kNewBackupIp}}, u"\r\n备用热更IP修改成功\r\n"},
      {u"按钮EX_备用地址", {{u"编辑框EX_备用地址", kNewBackupAddress}}, u"\r\n备用补丁地址修改成功\r\n"},
      {u"按钮EX_版本号", {{u"编辑框EX_版本号", kNewVersion}}, u"\r\n版本号修改成功\r\n"},
      {u"按钮EX_SDK域名修改", {{u"编辑框EX_SDK域名", kNewSdkDomain}}, u"\r\nSDK域名修改成功\r\n"},
      {u"按钮EX_注册地址修改", {{u"编辑框EX_注册地址", kNewRegistration}}, u"\r\n注册地址修改成功\r\n"},
      {u"按钮EX_图标修改", {}, u"\r\n修改图标成功\r\n"},
      {u"按钮EX_背景修改", {}, u"\r\n修改背景成功\r\n"},
      {u"按钮EX_背景视频修改", {}, u"\r\n修改背景视频成功\r\n"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(test::utf8(change.button));
    for (const auto& [box, value] : change.typed) road.type(box, test::u(value));
    // Marked after the typing and right before the click, so that only this button's lines are
    // compared.
    const std::size_t mark = road.logMark();
    ASSERT_TRUE(road.press(change.button));
    EXPECT_EQ(road.logSince(mark), change.reported);
  }
  // A failure could also show as an error box or in the log's own count, so both must be clear as
  // well.
  EXPECT_TRUE(road.messageBoxes().empty());
  EXPECT_EQ(road.form().log().failures(), 0);
}

// Compares the project with the snapshot from the unpack, first by the list of files that differ,
// then by content.
void WholeRoadTest::expectEveryChangeInTheFiles() {
  const TreeSnapshot changed = TreeSnapshot::of(project);
  // The list is complete and its order counts. A file that changes without being named here fails
  // the test, as does one that is added or removed.
  EXPECT_EQ(differences(unpacked, changed),
            (std::vector<std::string>{
                "changed: AndroidManifest.xml",
                "changed: apktool.yml",
                "changed: assets/sound/video/login.mp4",
                "changed: assets/updatebase/ini/autoupdate.ini",
                "changed: assets/updatebase/ini/myupdate.ini",
                "changed: assets/version.dat",
                "changed: res/drawable-hdpi/ic_launcher.png",
                "changed: res/drawable-ldpi/ic_launcher.png",
                "changed: res/drawable-mdpi/ic_launcher.png",
                "changed: res/drawable-mdpi/myloadingbg.png",
                "changed: res/drawable-xhdpi/ic_launcher.png",
                "changed: res/drawable-xxhdpi/ic_launcher.png",
                "changed: res/drawable-xxxhdpi/ic_launcher.png",
                "changed: res/values/strings.xml",
                "changed: smali/com/lh/cn/NdlhAPICreator.smali",
                "changed: smali/com/nd/commplatform/constant/Constant.smali",
            }));

  // The name wherever it stood, also inside the welcome text.
  const std::string strings = changed.file("res/values/strings.xml");
  EXPECT_EQ(strings, replacedAll(unpacked.file("res/values/strings.xml"), sample::kAppName, kNewName));
  // Looks for the welcome text on its own: the comparison above would also hold if the sample had
  // no such text.
  EXPECT_NE(strings.find(replacedAll(std::string(sample::kWelcomeText), sample::kAppName, kNewName)),
            std::string::npos);

  // The package attribute changes, and the client's own permission moves
  // with it; the meta-data that repeats the name is no label and stays, and
  // so does the launcher activity's class.
  const std::string quotedPackage = "package=\"" + std::string(sample::kPackageName) + "\"";
  const std::string manifest = changed.file("AndroidManifest.xml");
  // Cuts the old package off the front of the permission and puts the new one there. With a
  // package "com.a" and a permission "com.a.permission.PUSH", substr(5) leaves ".permission.PUSH".
  // This needs a permission that starts with the package name.
  const std::string movedPermission =
      kNewPackage + std::string(sample::kPushPermission).substr(sample::kPackageName.size());
  // The attribute is matched with its key and quotes, so other places that merely contain the
  // package name stay as they were.
  EXPECT_EQ(manifest, replacedAll(replacedFirst(unpacked.file("AndroidManifest.xml"), quotedPackage,
                                                "package=\"" + kNewPackage + "\""),
                                  sample::kPushPermission, movedPermission));
  EXPECT_NE(manifest.find("android:value=\"" + std::string(sample::kAppName) + "\""), std::string::npos);
  EXPECT_NE(manifest.find("android:name=\"" + std::string(sample::kLauncherActivity) + "\""), std::string::npos);

  // One line of apktool.yml, with its own line end; every other line as apktool wrote it.
  EXPECT_EQ(changed.file("apktool.yml"),
            replacedFirst(unpacked.file("apktool.yml"), std::string(sample::kRenameManifestPackageLine) + "\n",
                          "  renameManifestPackage: " + kNewPackage + "\n"));

  // One typed address goes into two keys: the patch address into ResAddress and BinAddress, the
  // backup address into ResDefaultAddress and BinDefaultAddress. The comment, the section and
  // Channel must survive in place.
  EXPECT_EQ(changed.file("assets/updatebase/ini/autoupdate.ini"),
            crlfLines({std::string(sample::kIniComment), "[Android]", "server1=" + kNewServer,
                       "port1=" + kNewPort, "ResAddress=" + kNewPatch, "BinAddress=" + kNewPatch,
                       "DefaultServerIp=" + kNewBackupIp, "ResDefaultAddress=" + kNewBackupAddress,
                       "BinDefaultAddress=" + kNewBackupAddress, "Channel=official"}));
  // The same two addresses again, each with the path its key needs: a patch address ending in
  // "/patch/" gives "/patch/myupdate/md5.txt" for ResAddressMd5. No button of its own belongs to
  // this file.
  EXPECT_EQ(changed.file("assets/updatebase/ini/myupdate.ini"),
            crlfLines({std::string(sample::kIniComment), "[Android]",
                       "ResAddressMd5=" + kNewPatch + "myupdate/md5.txt", "ResAddress=" + kNewPatch + "myupdate/",
                       "ResLibAddressMd5=" + kNewPatch + "myupdate/libsmd5.txt",
                       "ResLibAddress=" + kNewPatch + "myupdate/",
                       "ResDefaultAddressMd5=" + kNewBackupAddress + "myupdate/md5.txt",
                       "ResDefaultAddress=" + kNewBackupAddress + "myupdate/",
                       "ResDefaultLibAddressMd5=" + kNewBackupAddress + "myupdate/libsmd5.txt",
                       "ResDefaultLibAddress=" + kNewBackupAddress + "myupdate/", "Channel=official"}));

  // The file is the bare version, with no line end behind it.
  EXPECT_EQ(changed.file("assets/version.dat"), kNewVersion);

  const std::string newSdkLine = "    const-string v0, \"" + kNewSdkDomain + "\"";
  const std::string creator = changed.file("smali/com/lh/cn/NdlhAPICreator.smali");
  // The line ends on both sides make the match a whole line, so a longer line that contains the
  // same text is left out.
  EXPECT_EQ(creator, replacedFirst(unpacked.file("smali/com/lh/cn/NdlhAPICreator.smali"),
                                   "\n" + std::string(sample::kSdkDomainLineText) + "\n", "\n" + newSdkLine + "\n"));
  std::size_t lineStart = 0;
  for (int line = 1; line < sample::kSdkDomainLine; ++line) lineStart = creator.find('\n', lineStart) + 1;
  EXPECT_EQ(creator.substr(lineStart, creator.find('\n', lineStart) - lineStart), newSdkLine);

  const std::string constant = changed.file("smali/com/nd/commplatform/constant/Constant.smali");
  EXPECT_EQ(constant, replacedAll(unpacked.file("smali/com/nd/commplatform/constant/Constant.smali"),
                                  sample::kRegistrationAddress, kNewRegistration));
  // The address is also replaced where it is only the front of a longer string, with the query
  // behind it kept.
  EXPECT_NE(constant.find("\"" + kNewRegistration + "?from=client\""), std::string::npos);

  // Every density gets the picked file byte for byte; nothing is scaled to the density.
  for (const char* density : kDensities) {
    EXPECT_EQ(changed.file("res/drawable-" + std::string(density) + "/ic_launcher.png"), test::readRaw(pickedIcon))
        << density;
  }
  EXPECT_EQ(changed.file("res/drawable-mdpi/myloadingbg.png"), test::readRaw(pickedBackground));
  EXPECT_EQ(changed.file("assets/sound/video/login.mp4"), kNewVideo);
}

void WholeRoadTest::repack() {
  const std::size_t mark = road.logMark();
  ASSERT_TRUE(road.press(u"按钮EX_编译"));
  road.waitForJobs();
  const Text log = road.logSince(mark);
  EXPECT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(log);
  const Text start = u"\r\n开始编译……\r\n";
  // The window names the package the build wrote.
  const Text built = u"\r\n已生成未签名的安装包：" + test::textPath(dist / pathOf(u8"龙城 霸业 client.apk")) + u"\r\n";
  EXPECT_TRUE(log.starts_with(start) && log.ends_with(kCompleted + built) &&
              log.size() > start.size() + kCompleted.size() + built.size())
      << test::utf8(log);
  ASSERT_TRUE(fs::is_regular_file(dist / pathOf(u8"龙城 霸业 client.apk")));
}

void WholeRoadTest::signTheFirstTime() {
  ASSERT_FALSE(fs::exists(programDirectory.keystore()));
  // A leftover of an earlier signing beside the build output.
  test::writeRaw(dist / pathOf(u8"龙城 霸业 client.apk.sig"), "left over");
  const std::size_t mark = road.logMark();
  ASSERT_TRUE(road.press(u"按钮EX_签名"));
  road.waitForJobs();

  const Text log = road.logSince(mark);
  EXPECT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(log);
  EXPECT_TRUE(fs::is_regular_file(programDirectory.keystore()));
  const Text missing = u"\r\n本机签名文件不存在，重新生成中……\r\n";
  ASSERT_TRUE(log.starts_with(kSigningCheck + missing)) << test::utf8(log);
  // The keystore is made in the process: no tool's output follows its two lines.
  const std::size_t keystoreLines = kSigningCheck.size() + missing.size();
  const std::size_t started = log.find(kSigningStart);
  ASSERT_NE(started, Text::npos) << test::utf8(log);
  EXPECT_EQ(started, keystoreLines) << "the start line follows the keystore step's lines";
  // The signed package, checked against the package the project was unpacked from.
  EXPECT_TRUE(log.ends_with(kCompleted + u"\r\n检查通过\r\n\r\n已生成安装包：" + test::textPath(signedApk) + u"\r\n"))
      << test::utf8(log);

  EXPECT_EQ(fileNamesIn(dist), std::vector<std::string>{"new_" + apkName});
  EXPECT_EQ(road.shellOpened(), (std::vector<Text>{projectText(), projectText() + u"/dist/"}));
}

// Runs apksigner directly instead of through the form, so the signature is judged apart from the
// check that the form logs.
void WholeRoadTest::verifyWithApksigner() {
  platform::ProcessSpec verify;
  verify.program = u"java";
  verify.arguments = {u"-jar", test::textPath(programDirectory.apksigner()), u"verify", test::textPath(signedApk)};
  // java reads a path with Chinese characters whole only in a UTF-8 locale.
  verify.extraEnvironment = {{u"LC_ALL", u"C.UTF-8"}};
  // Collected only for the failure message; the verdict is the exit code.
  std::string output;
  const platform::ProcessOutcome outcome =
      platform::runProcess(verify, [&output](BytesView chunk) { output.append(chunk); });
  // An exit code means something only if the process was started at all.
  ASSERT_TRUE(outcome.ran);
  EXPECT_EQ(outcome.exitCode, 0) << output;
}

// Signs again although the unsigned package is gone. The form must refuse with an error box and
// leave everything else alone.
void WholeRoadTest::signASecondTime() {
  const TreeSnapshot before = TreeSnapshot::of(dist);
  // The boxes pile up over the whole road, so the new one is counted from here.
  const std::size_t boxes = road.messageBoxes().size();
  const std::size_t mark = road.logMark();
  ASSERT_TRUE(road.press(u"按钮EX_签名"));
  road.waitForJobs();

  // The keystore now exists, so the two lines follow each other directly; no further line follows,
  // the completed line included.
  EXPECT_EQ(road.logSince(mark), kSigningCheck + kSigningStart);
  const auto shown = road.messageBoxes();
  ASSERT_EQ(shown.size(), boxes + 1);
  EXPECT_EQ(shown.back().caption, u"错误");
  EXPECT_EQ(shown.back().message, u"apk不存在，无法签名");
  EXPECT_EQ(shown.back().buttons, u"确认");
  // The refused signing must not damage the signed package of the first one.
  EXPECT_EQ(differences(before, TreeSnapshot::of(dist)), std::vector<std::string>{});
  EXPECT_EQ(road.kit().lastActivitySucceeded(), false);
  // Still the two folders from before: a failed signing opens none.
  EXPECT_EQ(road.shellOpened().size(), 2u);
  // The button must take clicks again after a failure, or the operator could not retry.
  EXPECT_TRUE(road.kit().isEnabled(u"按钮EX_签名"));
}

// Closes the circle: what the form reads from the signed package must be what was typed before the
// repack.
void WholeRoadTest::unpackTheSignedPackage() {
  // The same naming rule as for the first project, applied to the signed package, so this project
  // lies inside the first one's dist folder.
  const fs::path again = dist / pathOf(u8"new_龙城 霸业 client");
  road.pickApk(test::textPath(signedApk));
  const std::size_t mark = road.logMark();
  ASSERT_TRUE(road.press(u"按钮EX_反编译"));
  road.waitForJobs();
  const Text log = road.logSince(mark);
  ASSERT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(log);
  // Only the end of the log is compared here; the first unpack has checked its start.
  EXPECT_TRUE(log.ends_with(u"\r\n存放路径：" + test::textPath(again) + kCompleted)) << test::utf8(log);

  // The same ten boxes as after the first unpack, now with the typed values.
  const std::pair<const char16_t*, std::string> boxes[] = {
      {u"编辑框EX_app名称", kNewName},         {u"编辑框EX_版本号", kNewVersion},
      {u"编辑框EX_包名", kNewPackage},          {u"编辑框EX_热更ip", kNewServer},
      {u"编辑框EX_端口", kNewPort},             {u"编辑框EX_备用IP", kNewBackupIp},
      {u"编辑框EX_补丁地址", kNewPatch},        {u"编辑框EX_备用地址", kNewBackupAddress},
      {u"编辑框EX_注册地址", kNewRegistration}, {u"编辑框EX_SDK域名", kNewSdkDomain},
  };
  for (const auto& [box, value] : boxes) {
    EXPECT_EQ(road.box(box), test::u(value)) << test::utf8(box);
  }
  const fs::path video = again / "assets/sound/video/login.mp4";
  EXPECT_EQ(road.box(u"编辑框EX_背景视频"), test::textPath(video));
  // The video, unlike the pictures below, has to come through the repack byte for byte.
  EXPECT_EQ(test::readRaw(video), kNewVideo);

  // The packer may encode the pictures anew; their sizes tell them apart.
  for (const char* density : kDensities) {
    // Looked up through densityFile, because the folders may have gained a qualifier in the
    // repack.
    EXPECT_EQ(pngSize(test::readRaw(densityFile(again / "res", density, "ic_launcher.png"))),
              pngSize(test::readRaw(pickedIcon)))
        << density;
  }
  EXPECT_EQ(pngSize(test::readRaw(densityFile(again / "res", "mdpi", "myloadingbg.png"))),
            pngSize(test::readRaw(pickedBackground)));
}

// An ASSERT inside a step leaves only that step. The wrapper stops the whole test then, so no step
// runs on a state that an earlier one failed to reach; a failed EXPECT lets the road go on.
TEST_F(WholeRoadTest, UnpackChangeRepackSignVerifyAndUnpackTheSignedPackageAgain) {
  ASSERT_NO_FATAL_FAILURE(unpackTheSample());
  ASSERT_NO_FATAL_FAILURE(changeEverySetting());
  ASSERT_NO_FATAL_FAILURE(expectEveryChangeInTheFiles());
  ASSERT_NO_FATAL_FAILURE(repack());
  ASSERT_NO_FATAL_FAILURE(signTheFirstTime());
  ASSERT_NO_FATAL_FAILURE(verifyWithApksigner());
  ASSERT_NO_FATAL_FAILURE(signASecondTime());
  ASSERT_NO_FATAL_FAILURE(unpackTheSignedPackage());
}

}  // namespace
}  // namespace pendrok::road
