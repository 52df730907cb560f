#include "app/MainForm.h"

#include <gtest/gtest.h>

#include "platform/Environment.h"
#include "platform/Files.h"
#include "workspace/ProjectState.h"

#include <filesystem>

#include "tests/app/QuietServices.h"
#include "tests/app/RecordingFileDialog.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MainWindowControls.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/memory/MemoryUiKit.h"

namespace pendrok {
namespace {

class MainFormTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test goes on with a form that
  // did not open.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) << error;
  }

  Text box(TextView name) { return kit.text(name); }

  // The form is built from the kit and the dialog, so both are declared before it and are
  // destroyed after it.
  ui::MemoryUiKit kit;
  test::RecordingFileDialog dialog;
  MainForm form{kit, dialog, test::quietServices()};
};

TEST_F(MainFormTest, BindsEveryControlOfTheDesignToTheMemberOfItsName) {
  // The loop only walks the expected table. The equal count is what shows that the form has no
  // further control that the table leaves out.
  ASSERT_EQ(MainForm::kControlCount, test::kExpectedControls.size());
  for (const test::ExpectedControl& expected : test::kExpectedControls) {
    SCOPED_TRACE(test::utf8(Text(expected.name)));
    ui::Handle handle = kit.handleOf(expected.name);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(form.controlByName(expected.name), handle);
  }
  // Reads a member directly, because the loop above goes through controlByName alone.
  EXPECT_EQ(form.编辑框EX_信息显示, kit.handleOf(u"编辑框EX_信息显示"));
  // A name that is not in the design gives 0, the handle that stands for no control.
  EXPECT_EQ(form.controlByName(u"按钮EX_不存在"), 0u);
}

TEST_F(MainFormTest, OpensWithEmptyStateAndOnlyThePathBoxAndTheUnpackButtonDisabled) {
  for (const test::ExpectedControl& expected : test::kExpectedControls) {
    SCOPED_TRACE(test::utf8(Text(expected.name)));
    EXPECT_EQ(kit.isEnabled(expected.name), !expected.disabled);
    if (expected.kind == ui::ControlKind::EditBox) {
      // The batch's number of variants at once starts at one per processor.
      EXPECT_EQ(box(expected.name), expected.name == u"编辑框EX_批量同时" ? decimalText(defaultBatchJobs()) : u"");
    }
  }
  EXPECT_FALSE(kit.isEnabled(u"编辑框EX_APK路径"));
  EXPECT_FALSE(kit.isEnabled(u"按钮EX_反编译"));
  for (const Text& field : {form.projectDirectory(), form.apkFileName(), form.currentAppName(),
                            form.currentRegistrationAddress(), form.iconSourcePath(),
                            form.backgroundSourcePath(), form.videoSourcePath()}) {
    EXPECT_EQ(field, u"");
  }
}

// A button runs an operation of the event map, or its binding's setting change.
struct EventMapRow {
  // Each row sets either the operation or the change and leaves the other null or empty. Both are
  // compared, so a button wired to an operation and a change at once would fail.
  const char16_t* button;
  MainForm::Operation operation;
  std::optional<SettingChange> change;
};

TEST_F(MainFormTest, TheEventMapSendsEachButtonToItsOperationAndNothingElseAnywhere) {
  using enum SettingChange;
  const EventMapRow rows[] = {
      {u"按钮EX_背景视频修改", nullptr, LoginVideo},
      {u"按钮EX_背景视频选择", &MainForm::pickVideo, {}},
      {u"按钮EX_背景修改", nullptr, Background},
      {u"按钮EX_图标修改", nullptr, Icon},
      {u"按钮EX_背景选择", &MainForm::pickBackground, {}},
      {u"按钮EX_图标选择", &MainForm::pickIcon, {}},
      {u"按钮EX_注册地址修改", nullptr, RegistrationAddress},
      {u"按钮EX_SDK域名修改", nullptr, SdkDomain},
      {u"按钮EX_备用地址", nullptr, BackupAddress},
      {u"按钮EX_备用IP", nullptr, BackupIp},
      {u"按钮EX_补丁地址修改", nullptr, PatchAddress},
      {u"按钮EX_热更修改", nullptr, HotUpdateServer},
      {u"按钮EX_版本号", nullptr, Version},
      {u"按钮EX_名称包名修改", nullptr, Identity},
      {u"按钮EX_签名", &MainForm::startSigning, {}},
      {u"按钮EX_直接生成", &MainForm::startDirectBuild, {}},
      {u"按钮EX_编译", &MainForm::startBuild, {}},
      {u"按钮EX_反编译", &MainForm::startDecompile, {}},
      {u"按钮EX_apk选择", &MainForm::pickApk, {}},
      {u"按钮EX_批量变体文件", &MainForm::pickBatchChangeFiles, {}},
      {u"按钮EX_批量变体目录", &MainForm::pickBatchChangeFolder, {}},
      {u"按钮EX_批量输出选择", &MainForm::pickBatchOutput, {}},
      {u"按钮EX_批量开始", &MainForm::startBatch, {}},
  };
  std::size_t buttons = 0;
  for (const test::ExpectedControl& control : test::kExpectedControls) {
    SCOPED_TRACE(test::utf8(Text(control.name)));
    const ui::Handle handle = form.controlByName(control.name);
    if (control.kind != ui::ControlKind::Button) {
      EXPECT_EQ(form.operationFor(handle), nullptr);
      EXPECT_EQ(form.changeFor(handle), std::nullopt);
      continue;
    }
    ++buttons;
    auto row = std::find_if(std::begin(rows), std::end(rows),
                            [&](const EventMapRow& r) { return control.name == r.button; });
    ASSERT_NE(row, std::end(rows));
    EXPECT_EQ(form.operationFor(handle), row->operation);
    EXPECT_EQ(form.changeFor(handle), row->change);
  }
  EXPECT_EQ(buttons, std::size(rows));
  EXPECT_EQ(form.operationFor(0), nullptr);
  EXPECT_EQ(form.operationFor(9999), nullptr);
  EXPECT_EQ(form.changeFor(9999), std::nullopt);
}

struct PickerRow {
  const char16_t* button;
  const char16_t* title;
  const char16_t* filterName;
  const char16_t* pattern;
  const char16_t* defaultExtension;
};

TEST_F(MainFormTest, EachPickerAsksTheDialogWithItsTitleFilterAndExtension) {
  const PickerRow rows[] = {
      {u"按钮EX_apk选择", u"选择apk", u"apk文件(*.apk;*.xapk;*.apks;*.apkm)", u"*.apk;*.xapk;*.apks;*.apkm", u"apk"},
      {u"按钮EX_图标选择", u"选择图片", u"png(*.png)", u"*.png", u""},
      {u"按钮EX_背景选择", u"选择图片", u"png(*.png)", u"*.png", u""},
      {u"按钮EX_背景视频选择", u"选择视频", u"mp4(*.mp4)", u"*.mp4", u""},
  };
  for (const PickerRow& row : rows) {
    SCOPED_TRACE(test::utf8(row.button));
    dialog.questions.clear();
    ASSERT_TRUE(kit.click(row.button));
    ASSERT_EQ(dialog.questions.size(), 1u);
    const test::RecordingFileDialog::Question& question = dialog.questions[0];
    EXPECT_EQ(question.title, row.title);
    EXPECT_EQ(question.initialFile, u"");
    ASSERT_EQ(question.filters.size(), 1u);
    EXPECT_EQ(question.filters[0].displayName, row.filterName);
    EXPECT_EQ(question.filters[0].pattern, row.pattern);
    EXPECT_EQ(question.initialDirectory, u"");
    EXPECT_EQ(question.defaultExtension, row.defaultExtension);
  }
}

TEST_F(MainFormTest, TheBatchTakesSeveralChangeFilesOrAFoldersIniFilesAndAnOutputFolder) {
  test::TempDir folder;
  for (const char* name : {"b.ini", "a.INI", "notes.txt"}) test::writeRaw(folder.path() / name, "[rebrand]\nport = 1\n");
  // A directory whose name ends like a change file; it must not be listed among the files.
  std::filesystem::create_directories(folder.path() / "sub.ini");

  dialog.answerFiles({u"/x/north.ini", u"/y/south.ini"});
  ASSERT_TRUE(kit.click(u"按钮EX_批量变体文件"));
  EXPECT_EQ(form.batchChangeFiles(), (std::vector<Text>{u"/x/north.ini", u"/y/south.ini"}));
  // The box shows the count and the bare file names, while the form keeps the full paths.
  EXPECT_EQ(box(u"编辑框EX_批量变体"), u"2 个：north.ini、south.ini");
  ASSERT_EQ(dialog.questions.size(), 1u);
  EXPECT_EQ(dialog.questions[0].filters.at(0).pattern, u"*.ini");

  ASSERT_TRUE(kit.click(u"按钮EX_批量变体文件"));  // cancelled: the choice stays
  EXPECT_EQ(form.batchChangeFiles().size(), 2u);

  dialog.answerFolder(folder.text());
  ASSERT_TRUE(kit.click(u"按钮EX_批量变体目录"));
  // The files come in name order although b.ini was written first, and the extension matches in
  // capitals too. The text file and the directory sub.ini are left out.
  EXPECT_EQ(form.batchChangeFiles(), (std::vector<Text>{folder.file("a.INI"), folder.file("b.ini")}));

  // The folder chosen here holds nothing usable: the earlier two files stay chosen and the log
  // names the folder.
  test::TempDir empty;
  dialog.answerFolder(empty.text());
  ASSERT_TRUE(kit.click(u"按钮EX_批量变体目录"));
  EXPECT_EQ(form.batchChangeFiles().size(), 2u) << "a folder without change files changes nothing";
  EXPECT_NE(box(u"编辑框EX_信息显示").find(u"目录中没有变体文件（.ini）：" + empty.text()), Text::npos);

  dialog.answerFolder(u"/out/dir");
  ASSERT_TRUE(kit.click(u"按钮EX_批量输出选择"));
  EXPECT_EQ(box(u"编辑框EX_批量输出"), u"/out/dir");
}

// What the batch needs before it starts, and the line that says what is missing.
struct BatchRefusal {
  // Each row takes away or spoils one thing and leaves the rest in order, so the expected line can
  // only come from that one check.
  bool apk;
  bool changeFiles;
  const char16_t* output;
  // Text, because it is typed into an edit box. The rows try 0 and 65, the nearest values outside
  // 1 to 64, and a letter that is no number; all three give the same line.
  const char16_t* atOnce;
  const char16_t* line;
};

TEST_F(MainFormTest, TheBatchRefusesToStartWithoutWhatItNeedsAndSaysWhat) {
  test::TempDir work;
  test::writeRaw(work.path() / "client.apk", "apk");
  test::writeRaw(work.path() / "north.ini", "[rebrand]\nport = 1\n");
  const BatchRefusal refusals[] = {
      {false, true, u"/out", u"2", u"批量未开始：请先选择apk文件"},
      {true, false, u"/out", u"2", u"批量未开始：请先选择变体文件"},
      {true, true, u"", u"2", u"批量未开始：请先选择输出目录"},
      {true, true, u"/out", u"0", u"批量未开始：同时运行的变体数应为 1 到 64"},
      {true, true, u"/out", u"65", u"批量未开始：同时运行的变体数应为 1 到 64"},
      {true, true, u"/out", u"x", u"批量未开始：同时运行的变体数应为 1 到 64"},
  };
  for (const BatchRefusal& refusal : refusals) {
    SCOPED_TRACE(test::utf8(refusal.line));
    ui::MemoryUiKit freshKit;
    test::RecordingFileDialog freshDialog;
    MainForm batchForm{freshKit, freshDialog, test::quietServices()};
    ASSERT_TRUE(batchForm.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData())));
    batchForm.setActivityIndicator(&freshKit);
    if (refusal.apk) batchForm.takeApk(work.file("client.apk"));
    batchForm.jobs().waitUntilIdle();  // the choice reads the package's settings
    const std::size_t mark = freshKit.text(u"编辑框EX_信息显示").size();
    if (refusal.changeFiles) batchForm.setBatchChangeFiles({work.file("north.ini")});
    freshKit.setText(u"编辑框EX_批量输出", refusal.output);
    freshKit.setText(u"编辑框EX_批量同时", refusal.atOnce);
    ASSERT_TRUE(freshKit.click(u"按钮EX_批量开始"));
    batchForm.jobs().waitUntilIdle();
    EXPECT_EQ(freshKit.text(u"编辑框EX_信息显示").substr(mark), u"\r\n" + Text(refusal.line) + u"\r\n");
    EXPECT_EQ(freshKit.lastActivitySucceeded(), false);
    EXPECT_TRUE(freshKit.isEnabled(u"按钮EX_批量开始"));
    EXPECT_TRUE(freshKit.rows(u"列表EX_批量").empty());
  }
}

TEST_F(MainFormTest, AClickOnTheDisabledUnpackButtonNeverReachesTheForm) {
  // No package has been chosen yet, so the button is still disabled and the kit reports that the
  // click was not delivered.
  EXPECT_FALSE(kit.click(u"按钮EX_反编译"));
}

TEST_F(MainFormTest, ChoosingAnApkFillsThePathBoxEnablesUnpackAndFixesTheProject) {
  const Text folder = Text(1, platform::kPathSeparator) + u"games" + platform::kPathSeparator + u"客户端";
  const Text chosen = folder + platform::kPathSeparator + u"client.apk";
  dialog.answer(chosen);
  ASSERT_TRUE(kit.click(u"按钮EX_apk选择"));
  form.jobs().waitUntilIdle();  // the choice reads the package's settings
  EXPECT_EQ(box(u"编辑框EX_APK路径"), chosen);
  EXPECT_TRUE(kit.isEnabled(u"按钮EX_反编译"));
  EXPECT_EQ(form.projectDirectory(), folder + platform::kPathSeparator + u"client");
  EXPECT_EQ(form.apkFileName(), u"client.apk");
}

TEST_F(MainFormTest, ACancelledApkDialogEmptiesThePathBoxAndKeepsTheEarlierChoice) {
  const Text folder = Text(1, platform::kPathSeparator) + u"a" + platform::kPathSeparator;
  dialog.answer(folder + u"X.APK");
  kit.click(u"按钮EX_apk选择");
  form.jobs().waitUntilIdle();
  kit.click(u"按钮EX_apk选择");  // cancelled
  EXPECT_EQ(box(u"编辑框EX_APK路径"), u"");
  EXPECT_TRUE(kit.isEnabled(u"按钮EX_反编译"));
  EXPECT_EQ(form.projectDirectory(), folder + u"X");
  EXPECT_EQ(form.apkFileName(), u"X.APK");
}

TEST_F(MainFormTest, AFileThatIsNotAPackageIsRefusedAndTheEarlierChoiceStays) {
  const Text folder = Text(1, platform::kPathSeparator) + u"games" + platform::kPathSeparator;
  dialog.answer(folder + u"client.apk");
  ASSERT_TRUE(kit.click(u"按钮EX_apk选择"));
  form.jobs().waitUntilIdle();
  const int failures = form.log().failures();  // the package's settings could not be read
  // Each would make an existing folder (here "games" itself) the project directory.
  for (const Text name : {u".apk", u"game", u"a.ap", u"client.apk.bak"}) {
    SCOPED_TRACE(test::utf8(name));
    kit.setText(u"编辑框EX_信息显示", Text());
    dialog.answer(folder + name);
    ASSERT_TRUE(kit.click(u"按钮EX_apk选择"));
    EXPECT_EQ(box(u"编辑框EX_APK路径"), u"");
    EXPECT_EQ(box(u"编辑框EX_信息显示"), u"\r\n所选文件不是apk文件：" + folder + name + u"\r\n");
    EXPECT_EQ(form.projectDirectory(), folder + u"client");
    EXPECT_EQ(form.apkFileName(), u"client.apk");
  }
  EXPECT_EQ(form.log().failures(), failures + 4);
}

TEST_F(MainFormTest, ACancelledFirstApkDialogLeavesTheUnpackButtonDisabled) {
  // Filled beforehand, so that an empty box afterwards proves that the cancelled dialog cleared
  // it.
  kit.setText(u"编辑框EX_APK路径", u"left over");
  kit.click(u"按钮EX_apk选择");
  EXPECT_EQ(box(u"编辑框EX_APK路径"), u"");
  EXPECT_FALSE(kit.isEnabled(u"按钮EX_反编译"));
  EXPECT_EQ(form.projectDirectory(), u"");
  EXPECT_EQ(form.apkFileName(), u"");
}

// A 1 x 1 PNG picture.
constexpr char kPngBytes[] =
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x04\0\0\0\xb5\x1c\x0c\x02\0\0\0\x0b"
    "IDATx\xda\x63\x64`\0\0\0\x06\0\x02\x30\x81\xd0/\0\0\0\0IEND\xae\x42\x60\x82";
// The picture holds zero bytes, so its length has to be given; taken as a plain C string it would
// end at the first of them. The 1 subtracted is the null that closes the literal.
const Bytes kPng(kPngBytes, sizeof kPngBytes - 1);

struct PicturePickerRow {
  const char16_t* button;
  const char16_t* pictureBox;
  // A pointer to the getter lets one test body serve both picture pickers.
  Text (MainForm::*sourcePath)() const;
};

// MainFormTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class PicturePickerTest : public MainFormTest, public ::testing::WithParamInterface<PicturePickerRow> {};

TEST_P(PicturePickerTest, ShowsThePickedPictureAndKeepsItWhenTheNextDialogIsCancelled) {
  test::TempDir directory;
  test::writeRaw(directory.path() / "icon.png", kPng);
  dialog.answer(directory.file("icon.png"));
  ASSERT_TRUE(kit.click(GetParam().button));
  // The outer parentheses are needed because a call binds more tightly than the .* operator.
  EXPECT_EQ((form.*GetParam().sourcePath)(), directory.file("icon.png"));
  EXPECT_EQ(kit.picture(GetParam().pictureBox), kPng);

  ASSERT_TRUE(kit.click(GetParam().button));  // cancelled
  EXPECT_EQ((form.*GetParam().sourcePath)(), directory.file("icon.png"));
  EXPECT_EQ(kit.picture(GetParam().pictureBox), kPng);
}

TEST_P(PicturePickerTest, APictureThatCannotBeReadClearsTheBoxButIsRememberedForTheCopy) {
  test::TempDir directory;
  test::writeRaw(directory.path() / "icon.png", kPng);
  dialog.answer(directory.file("icon.png"));
  // The answers are used in the order they were queued: the first click shows a real picture and
  // the second names a file that was never written. This proves that the box is cleared, not
  // merely empty from the start.
  dialog.answer(directory.file("gone.png"));
  kit.click(GetParam().button);
  kit.click(GetParam().button);
  EXPECT_EQ((form.*GetParam().sourcePath)(), directory.file("gone.png"));
  EXPECT_EQ(kit.picture(GetParam().pictureBox), Bytes());
}

INSTANTIATE_TEST_SUITE_P(
    Pickers, PicturePickerTest,
    ::testing::Values(PicturePickerRow{u"按钮EX_图标选择", u"图片框EX_图标", &MainForm::iconSourcePath},
                      PicturePickerRow{u"按钮EX_背景选择", u"图片框EX_背景", &MainForm::backgroundSourcePath}),
    [](const ::testing::TestParamInfo<PicturePickerRow>& info) {
      // The name depends on the order of the values above. A third row would need a name of its
      // own, because test names within a suite must be unique.
      return info.index == 0 ? std::string("Icon") : std::string("Background");
    });

TEST_F(MainFormTest, PickingAVideoShowsItsPathWhichTheBoxCannotChangeAfterwards) {
  // Nothing exists at this path, so the picker has to take the video without reading it.
  dialog.answer(u"/media/login.mp4");
  ASSERT_TRUE(kit.click(u"按钮EX_背景视频选择"));
  EXPECT_EQ(form.videoSourcePath(), u"/media/login.mp4");
  EXPECT_EQ(box(u"编辑框EX_背景视频"), u"/media/login.mp4");

  kit.click(u"按钮EX_背景视频选择");  // cancelled
  // Stands for typing into the box. The form keeps the path it was given by the picker and does
  // not read it back from there.
  kit.setText(u"编辑框EX_背景视频", u"/typed/by/hand.mp4");
  EXPECT_EQ(form.videoSourcePath(), u"/media/login.mp4");
}

TEST_F(MainFormTest, EachPickerOpensWhereItLastTookAFileDuringThisRun) {
  test::TempDir videos;
  test::writeRaw(videos.path() / "login.mp4", "video");
  dialog.answer(test::u("/games/客户端/client.apk"));
  kit.click(u"按钮EX_apk选择");
  form.jobs().waitUntilIdle();  // the choice reads the package's settings
  kit.click(u"按钮EX_apk选择");  // cancelled: the directory stays
  kit.click(u"按钮EX_apk选择");
  kit.click(u"按钮EX_图标选择");  // another picker keeps its own
  ASSERT_TRUE(kit.dropFile(u"编辑框EX_背景视频", videos.file("login.mp4")));  // a drop is taken as a choice
  kit.click(u"按钮EX_背景视频选择");

  const Text video = videos.file("login.mp4");
  const Text videoDirectory = video.substr(0, video.size() - std::char_traits<char>::length("login.mp4"));
  std::vector<Text> directories;
  for (const auto& question : dialog.questions) directories.push_back(question.initialDirectory);
  EXPECT_EQ(directories, (std::vector<Text>{u"", test::u("/games/客户端/"), test::u("/games/客户端/"), u"",
                                            videoDirectory}));
}

// The package picker's choice says in the log what it read (here: nothing,
// as there is no such package); the other pickers write nothing there.
TEST_F(MainFormTest, NoPickerButThePackagesWritesToTheLog) {
  dialog.answer(u"/a/client.apk");
  dialog.answer(u"/media/login.mp4");
  kit.click(u"按钮EX_apk选择");
  form.jobs().waitUntilIdle();
  const Text afterChoice = box(u"编辑框EX_信息显示");
  EXPECT_EQ(afterChoice, u"\r\n未能读取安装包的设置：/a/client.apk（client.apk 无法读取：安装包不存在）\r\n");
  kit.click(u"按钮EX_背景视频选择");
  EXPECT_EQ(box(u"编辑框EX_信息显示"), afterChoice);
}

// ---- files dropped onto the window --------------------------------------------

enum class DropEffect { Package, Icon, Background, Video, Nothing };
// What is put on disk under the row's name before the drop.
enum class Made { File, Directory, Nothing };

struct DropRow {
  const char* what;
  const char* file;
  Made made;
  const char16_t* onto;  // empty: the window
  DropEffect effect;
};

class FileDropTest : public MainFormTest, public ::testing::WithParamInterface<DropRow> {};

TEST_P(FileDropTest, TakesTheRoadOfThePickerThatWouldHaveChosenTheFile) {
  const DropRow& row = GetParam();
  test::TempDir directory;
  const Text path = directory.file(row.file);
  if (row.made == Made::File) test::writeRaw(test::fsPath(path), kPng);
  if (row.made == Made::Directory) std::filesystem::create_directory(test::fsPath(path));
  ASSERT_TRUE(kit.dropFile(row.onto, path));
  form.jobs().waitUntilIdle();  // a package's settings are read

  auto whenTaken = [&](DropEffect effect, const Text& value) { return row.effect == effect ? value : Text(); };
  EXPECT_EQ(box(u"编辑框EX_APK路径"), whenTaken(DropEffect::Package, path));
  EXPECT_EQ(kit.isEnabled(u"按钮EX_反编译"), row.effect == DropEffect::Package);
  EXPECT_EQ(form.projectDirectory(), whenTaken(DropEffect::Package, path.substr(0, path.size() - 4)));
  EXPECT_EQ(form.iconSourcePath(), whenTaken(DropEffect::Icon, path));
  EXPECT_EQ(kit.picture(u"图片框EX_图标"), row.effect == DropEffect::Icon ? kPng : Bytes());
  EXPECT_EQ(form.backgroundSourcePath(), whenTaken(DropEffect::Background, path));
  EXPECT_EQ(kit.picture(u"图片框EX_背景"), row.effect == DropEffect::Background ? kPng : Bytes());
  EXPECT_EQ(form.videoSourcePath(), whenTaken(DropEffect::Video, path));
  EXPECT_EQ(box(u"编辑框EX_背景视频"), whenTaken(DropEffect::Video, path));
  // Only a package's reading writes to the log (this one is no package).
  EXPECT_EQ(box(u"编辑框EX_信息显示").empty(), row.effect != DropEffect::Package);
}

// A package is taken wherever it lands, even on a picture box or the log. Pictures and videos
// count only on the box that shows them, not on the window or on the choose button. The last three
// rows have the right extension but no base name, a directory, or no file at all.
INSTANTIATE_TEST_SUITE_P(
    Drops, FileDropTest,
    ::testing::Values(
        DropRow{"PackageOntoTheWindow", "client.apk", Made::File, u"", DropEffect::Package},
        DropRow{"PackageInCapitalsOntoAnEditBox", "CLIENT.APK", Made::File, u"编辑框EX_热更ip", DropEffect::Package},
        DropRow{"PackageOntoAPictureBox", "client.apk", Made::File, u"图片框EX_图标", DropEffect::Package},
        DropRow{"PackageOntoTheLog", "client.Apk", Made::File, u"编辑框EX_信息显示", DropEffect::Package},
        DropRow{"PictureOntoTheIconBox", "icon.png", Made::File, u"图片框EX_图标", DropEffect::Icon},
        DropRow{"PictureOntoTheBackgroundBox", "BG.PNG", Made::File, u"图片框EX_背景", DropEffect::Background},
        DropRow{"VideoOntoTheVideoBox", "login.mp4", Made::File, u"编辑框EX_背景视频", DropEffect::Video},
        DropRow{"PictureOntoTheWindow", "icon.png", Made::File, u"", DropEffect::Nothing},
        DropRow{"PictureOntoTheVideoBox", "icon.png", Made::File, u"编辑框EX_背景视频", DropEffect::Nothing},
        DropRow{"PictureOntoItsChooseButton", "icon.png", Made::File, u"按钮EX_图标选择", DropEffect::Nothing},
        DropRow{"VideoOntoAPictureBox", "login.mp4", Made::File, u"图片框EX_背景", DropEffect::Nothing},
        DropRow{"VideoOntoTheWindow", "login.mp4", Made::File, u"", DropEffect::Nothing},
        DropRow{"OtherFileOntoTheIconBox", "icon.jpg", Made::File, u"图片框EX_图标", DropEffect::Nothing},
        DropRow{"FileNamedOnlyByTheExtension", ".apk", Made::File, u"", DropEffect::Nothing},
        DropRow{"DirectoryNamedLikeAPackage", "folder.apk", Made::Directory, u"", DropEffect::Nothing},
        DropRow{"PackageThatIsGone", "gone.apk", Made::Nothing, u"", DropEffect::Nothing}),
    [](const ::testing::TestParamInfo<DropRow>& info) { return std::string(info.param.what); });

// A split set dropped anywhere is taken as a package: a set's file, or a
// folder that holds packages (a folder of splits), whose project lies beside
// it; a folder without any package is no set and is ignored.
TEST_F(MainFormTest, ASplitSetFileOrAFolderOfPackagesDroppedIsTakenAsThePackage) {
  test::TempDir directory;
  test::writeRaw(directory.path() / "client.xapk", "set");
  std::filesystem::create_directories(directory.path() / "game");
  test::writeRaw(directory.path() / "game" / "base.apk", "apk");
  std::filesystem::create_directories(directory.path() / "empty");

  ASSERT_TRUE(kit.dropFile(u"图片框EX_图标", directory.file("client.xapk")));
  form.jobs().waitUntilIdle();
  EXPECT_EQ(box(u"编辑框EX_APK路径"), directory.file("client.xapk"));
  EXPECT_EQ(form.projectDirectory(), directory.file("client"));
  EXPECT_EQ(form.apkFileName(), u"client.xapk");
  EXPECT_TRUE(kit.isEnabled(u"选择框EX_合并"));

  ASSERT_TRUE(kit.dropFile(u"", directory.file("game")));
  form.jobs().waitUntilIdle();
  EXPECT_EQ(box(u"编辑框EX_APK路径"), directory.file("game"));
  EXPECT_EQ(form.projectDirectory(), directory.file("game.pendrok"));
  EXPECT_TRUE(kit.isEnabled(u"选择框EX_合并"));

  kit.dropFile(u"", directory.file("empty"));
  form.jobs().waitUntilIdle();
  EXPECT_EQ(box(u"编辑框EX_APK路径"), directory.file("game"));
}

TEST_F(MainFormTest, WhileAJobHoldsTheProjectADropIsRefusedWithTheBusyLine) {
  test::TempDir directory;
  test::writeRaw(directory.path() / "client.apk", "apk");
  test::writeRaw(directory.path() / "icon.png", kPng);
  test::writeRaw(directory.path() / "notes.txt", "notes");
  // Called directly, so the project is held without a job thread and the test itself decides when
  // the job ends.
  ASSERT_TRUE(form.beginJob(MainForm::JobKind::Build));
  kit.dropFile(u"编辑框EX_信息显示", directory.file("client.apk"));
  kit.dropFile(u"图片框EX_图标", directory.file("icon.png"));
  kit.dropFile(u"图片框EX_图标", directory.file("notes.txt"));  // ignored without a word
  const Text busyLine = u"\r\n有任务正在运行，请等待其结束后再操作\r\n";
  // Three drops give two lines: the package and the picture would have been taken, while the text
  // file suits no picker and is passed over before the busy check can speak.
  EXPECT_EQ(box(u"编辑框EX_信息显示"), busyLine + busyLine);
  EXPECT_EQ(box(u"编辑框EX_APK路径"), u"");
  EXPECT_EQ(form.iconSourcePath(), u"");

  // The same drop that was refused above goes through once the job has ended, so the refusal left
  // nothing behind.
  form.endJob(MainForm::JobKind::Build, true);
  kit.dropFile(u"编辑框EX_信息显示", directory.file("client.apk"));
  EXPECT_EQ(box(u"编辑框EX_APK路径"), directory.file("client.apk"));
}

// ---- the activity indicator ----------------------------------------------------

TEST_F(MainFormTest, TheIndicatorShowsEachJobByItsNameFromItsStartToItsEnd) {
  // Set before the first job begins, so that each start is recorded.
  form.setActivityIndicator(&kit);
  const std::pair<MainForm::JobKind, const char16_t*> jobs[] = {
      {MainForm::JobKind::Decompile, u"反编译"}, {MainForm::JobKind::Build, u"编译"}, {MainForm::JobKind::Sign, u"签名"}};
  for (const auto& [kind, name] : jobs) {
    SCOPED_TRACE(test::utf8(name));
    ASSERT_TRUE(form.beginJob(kind));
    EXPECT_EQ(kit.currentActivity(), Text(name));
    // Build is refused whichever job is running, Build itself included: one job at a time holds
    // the form.
    EXPECT_FALSE(form.beginJob(MainForm::JobKind::Build));  // refused: the indicator keeps the running job
    EXPECT_EQ(kit.currentActivity(), Text(name));
    form.endJob(kind, false);
    EXPECT_EQ(kit.currentActivity(), std::nullopt);
    EXPECT_EQ(kit.lastActivitySucceeded(), false);  // the indicator learns how the job ended
  }
  // Each round also tried a second job, yet only three names are listed, so a refused start never
  // reaches the indicator.
  EXPECT_EQ(kit.startedActivities(), (std::vector<Text>{u"反编译", u"编译", u"签名"}));
  // The loop ended each job as failed; this one ends well, to show that the result is passed on
  // and not fixed.
  ASSERT_TRUE(form.beginJob(MainForm::JobKind::Build));
  form.endJob(MainForm::JobKind::Build, true);
  EXPECT_EQ(kit.lastActivitySucceeded(), true);
}

TEST_F(MainFormTest, AJobThreadEndsTheActivityThatItsButtonStarted) {
  form.setActivityIndicator(&kit);
  ASSERT_TRUE(kit.click(u"按钮EX_编译"));
  // The activity is started by the click but ended by the job's own thread, so the checks have to
  // wait for it.
  form.jobs().waitUntilIdle();
  EXPECT_EQ(kit.startedActivities(), std::vector<Text>{u"编译"});
  EXPECT_EQ(kit.currentActivity(), std::nullopt);
  EXPECT_EQ(kit.lastActivitySucceeded(), false);  // nothing to build: the job failed
}

// ---- work before there is a project -------------------------------------------

// The change buttons, each with the word of its work.
const char16_t* const kChangeButtons[] = {u"按钮EX_名称包名修改", u"按钮EX_热更修改", u"按钮EX_补丁地址修改",
                                          u"按钮EX_备用IP",       u"按钮EX_备用地址", u"按钮EX_版本号",
                                          u"按钮EX_SDK域名修改", u"按钮EX_注册地址修改", u"按钮EX_图标修改",
                                          u"按钮EX_背景修改",     u"按钮EX_背景视频修改"};

// What the project holds when a button is pressed: nothing chosen, a package
// chosen but never unpacked, or the directory a rebrand left.
enum class NoProject { NotChosen, NotUnpacked, RebrandWork };

struct NoProjectCase {
  const char* name;
  NoProject state;
  Text buildLine;   // after 编译, with "<dir>" for the project directory
  Text changeLine;  // after any 改
  Text directLine;  // after 直接生成
};

void PrintTo(const NoProjectCase& c, std::ostream* out) { *out << c.name; }

class NoProjectTest : public MainFormTest, public ::testing::WithParamInterface<NoProjectCase> {};

// Each says there is no project and runs nothing: no tool, no file written,
// the indicator shows the job that failed at once.
TEST_P(NoProjectTest, TheJobAndChangeButtonsSaySoAndRunNothing) {
  const NoProjectCase& c = GetParam();
  form.setActivityIndicator(&kit);
  test::TempDir directory;
  const Text projectDirectory = directory.file("client");
  if (c.state != NoProject::NotChosen) {
    dialog.answer(directory.file("client.apk"));
    ASSERT_TRUE(kit.click(u"按钮EX_apk选择"));
    form.jobs().waitUntilIdle();  // the choice reads the package's settings: there is none
  }
  if (c.state == NoProject::RebrandWork) {
    std::filesystem::create_directories(directory.path() / "client" / "dist");
    ASSERT_TRUE(markRebrandWork(ProjectLayout::forPackage(directory.file("client.apk"))));
  }
  auto expanded = [&](Text line) {
    const std::size_t at = line.find(u"<dir>");
    return at == Text::npos ? line : line.replace(at, 5, projectDirectory);
  };
  auto filesNow = [&] {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory.path())) {
      files.push_back(entry.path().string());
    }
    return files;
  };
  const std::vector<std::string> before = filesNow();

  std::size_t mark = box(u"编辑框EX_信息显示").size();
  ASSERT_TRUE(kit.click(u"按钮EX_编译"));
  form.jobs().waitUntilIdle();
  EXPECT_EQ(box(u"编辑框EX_信息显示").substr(mark), expanded(c.buildLine));
  // A choice first reads the package's settings.
  const std::vector<Text> started =
      c.state == NoProject::NotChosen ? std::vector<Text>{u"编译"} : std::vector<Text>{u"读取设置", u"编译"};
  EXPECT_EQ(kit.startedActivities(), started);
  EXPECT_EQ(kit.lastActivitySucceeded(), false);
  EXPECT_TRUE(kit.isEnabled(u"按钮EX_编译"));
  mark = box(u"编辑框EX_信息显示").size();
  ASSERT_TRUE(kit.click(u"按钮EX_直接生成"));
  form.jobs().waitUntilIdle();
  EXPECT_EQ(box(u"编辑框EX_信息显示").substr(mark), c.directLine);
  EXPECT_EQ(kit.lastActivitySucceeded(), false);
  if (c.state == NoProject::NotChosen) {
    mark = box(u"编辑框EX_信息显示").size();
    ASSERT_TRUE(kit.click(u"按钮EX_签名"));
    form.jobs().waitUntilIdle();
    EXPECT_EQ(box(u"编辑框EX_信息显示").substr(mark), u"\r\n签名失败，还没有项目：请先选择apk文件\r\n");
    EXPECT_TRUE(kit.messageBoxes().empty()) << "nothing blames the build output";
  }
  for (const char16_t* button : kChangeButtons) {
    SCOPED_TRACE(test::utf8(Text(button)));
    mark = box(u"编辑框EX_信息显示").size();
    ASSERT_TRUE(kit.click(button));
    EXPECT_EQ(box(u"编辑框EX_信息显示").substr(mark), expanded(c.changeLine));
  }
  EXPECT_TRUE(kit.messageBoxes().empty());
  // Each change, 编译 and 直接生成; 签名 without a package, or the package's settings that could not be read.
  EXPECT_EQ(form.log().failures(), static_cast<int>(std::size(kChangeButtons)) + 3);
  EXPECT_EQ(filesNow(), before) << "nothing was written";
}

INSTANTIATE_TEST_SUITE_P(
    States, NoProjectTest,
    ::testing::Values(
        NoProjectCase{"NothingChosen", NoProject::NotChosen, u"\r\n编译失败，还没有项目：请先选择apk文件并反编译\r\n",
                      u"\r\n修改失败，还没有项目：请先选择apk文件并反编译\r\n",
                      u"\r\n直接生成失败，还没有安装包：请先选择apk文件\r\n"},
        NoProjectCase{"NotUnpacked", NoProject::NotUnpacked, u"\r\n编译失败，还没有项目：<dir> 不存在，请先反编译\r\n",
                      u"\r\n修改失败，还没有项目：<dir> 不存在，请先反编译\r\n",
                      u"\r\n直接生成失败：未能读取安装包的设置，请重新选择apk文件\r\n"},
        NoProjectCase{"WhatARebrandLeft", NoProject::RebrandWork,
                      u"\r\n编译失败：<dir> 是不经反编译换皮留下的目录（只有改动过的文件和 dist），不是反编译的项目，请先反编译\r\n",
                      u"\r\n修改失败：<dir> 是不经反编译换皮留下的目录（只有改动过的文件和 dist），不是反编译的项目，请先反编译\r\n",
                      u"\r\n直接生成失败：未能读取安装包的设置，请重新选择apk文件\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- run() refuses a design that does not fit the form -----------------------

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  // Throwing matters here: a design returned unchanged would fit the form, and the case would no
  // longer describe a misfit. Only the first occurrence is replaced.
  if (at == std::string::npos) throw std::runtime_error("design line not found: " + from);
  return text.replace(at, from.size(), to);
}

struct MisfitDesign {
  const char* what;
  std::string design;
};

class MisfitDesignTest : public ::testing::TestWithParam<MisfitDesign> {};

TEST_P(MisfitDesignTest, RunFailsWithAReasonAndBuildsNoWindow) {
  ui::MemoryUiKit kit;
  test::RecordingFileDialog dialog;
  MainForm form(kit, dialog, test::quietServices());
  std::string error;
  EXPECT_FALSE(form.run(ui::UiKit::CreateBinEx(GetParam().design), &error));
  EXPECT_FALSE(error.empty());
  // The design has to be checked before anything is shown; a refusal must not leave a half-built
  // window in the kit.
  EXPECT_TRUE(kit.controls().empty());
}

const std::string kDesign(ui::embeddedDesignData());
const std::string kCompileLine = "按钮EX_编译\tbutton\t编译\t分组框EX_编译签名\t15\t25\t60\t30\t\n";
const std::string kSignLine = "按钮EX_签名\tbutton\t签名\t分组框EX_编译签名\t85\t25\t60\t30\t\n";

// The swapped and the renamed control keep the number of controls, so counting alone would miss
// them; order and name have to be compared too. The missing and the added control change the
// number by one.
INSTANTIATE_TEST_SUITE_P(
    Designs, MisfitDesignTest,
    ::testing::Values(
        MisfitDesign{"Unreadable", "not a design"},
        MisfitDesign{"TwoControlsSwapped", replaced(kDesign, kCompileLine + kSignLine, kSignLine + kCompileLine)},
        MisfitDesign{"ControlMissing", replaced(kDesign, kSignLine, "")},
        MisfitDesign{"ControlAdded",
                     replaced(kDesign, kSignLine, kSignLine + "按钮EX_多余\tbutton\tx\t分组框EX_编译签名\t1\t1\t1\t1\t\n")},
        MisfitDesign{"ControlRenamed", replaced(kDesign, "按钮EX_签名\t", "按钮EX_签名2\t")}),
    [](const ::testing::TestParamInfo<MisfitDesign>& info) { return std::string(info.param.what); });

// A kit that reports the controls in another order than the design lists them.
class ReorderingKit : public ui::MemoryUiKit {
 public:
  // Holds back the control with handle 2 and reports it right after handle 3, so the form hears 1,
  // 3, 2, 4 and so on. The window is still built by the base class, and each control is reported
  // once.
  bool LoadControlEx(const ui::Bin& design, const ui::CreationCallback& onCreated) override {
    return MemoryUiKit::LoadControlEx(design, [&](ui::Handle handle, const ui::ControlDesign& control) {
      if (handle == 2) {
        // Kept as a copy, because it is passed on in a later call, after this one has returned.
        held_ = {handle, control};
        return;
      }
      onCreated(handle, control);
      if (handle == 3) onCreated(held_.first, held_.second);
    });
  }

 private:
  std::pair<ui::Handle, ui::ControlDesign> held_;
};

// The design itself is right here, and all its controls arrive with their own names. Only the
// order is wrong, so run() has to compare what the kit reports and not just the design it was
// given.
TEST(MainFormBinding, RunFailsWhenTheKitReportsTheControlsOutOfOrder) {
  ReorderingKit kit;
  test::RecordingFileDialog dialog;
  MainForm form(kit, dialog, test::quietServices());
  std::string error;
  EXPECT_FALSE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error));
  EXPECT_FALSE(error.empty());
}

// ---- the keystore password setting -------------------------------------------

TEST(KeystorePasswordSetting, ComesFromTheEnvironmentWhenSetElseTheDefault) {
  {
    test::ScopedVariable variable("PENDROK_KEYSTORE_PASSWORD", "s3cret pass");
    EXPECT_EQ(keystorePasswordSetting(OperatorEnvironment::from(platform::environmentVariable)), u"s3cret pass");
    EXPECT_EQ(FormServices::system().keystorePassword, u"s3cret pass");
  }
  {
    test::ScopedVariable variable("PENDROK_KEYSTORE_PASSWORD", std::nullopt);
    EXPECT_EQ(keystorePasswordSetting(OperatorEnvironment::from(platform::environmentVariable)), u"brelun");
  }
  {
    test::ScopedVariable variable("PENDROK_KEYSTORE_PASSWORD", "");
    EXPECT_EQ(keystorePasswordSetting(OperatorEnvironment::from(platform::environmentVariable)), u"brelun");
  }
}

TEST(FormServicesSystem, GivesTheProgramsOwnDirectory) {
  Text directory = FormServices::system().programDirectory();
  // The separator at the end is part of the contract: a file name can be appended to the directory
  // as it stands.
  EXPECT_EQ(directory, test::textPath(test::testBinaryDirectory()) + platform::kPathSeparator);
}

}  // namespace
}  // namespace pendrok
