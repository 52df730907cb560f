// The open-file dialog and the four pickers of the form: the APK, the two
// pictures and the login video. Each picker asks the dialog and then takes the
// chosen path; a file dropped onto the window is taken the same way
// (FileDrops.cpp). All run on the window's thread.
#include "app/MainForm.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "settings/FileAccess.h"
#include "workspace/Workspace.h"

namespace pendrok {

namespace {

// What one picker asks the dialog: its title, its one filter, its default extension.
struct PickerQuestion {
  TextView title;
  TextView filterName;
  TextView filterPattern;
  TextView defaultExtension;
};

constexpr PickerQuestion kApkQuestion{u"选择apk", u"apk文件(*.apk)", u"*.apk", u"apk"};
constexpr PickerQuestion kPictureQuestion{u"选择图片", u"png(*.png)", u"*.png", u""};
constexpr PickerQuestion kVideoQuestion{u"选择视频", u"mp4(*.mp4)", u"*.mp4", u""};

// By MainForm::Picker: Apk, Icon, Background, Video.
constexpr const PickerQuestion* kQuestions[] = {&kApkQuestion, &kPictureQuestion, &kPictureQuestion,
                                                &kVideoQuestion};

}  // namespace

Text MainForm::pickFile(const Text& title, const Text& initialFile,
                        const std::vector<ui::FileFilter>& filters, const Text& initialDirectory,
                        const Text& defaultExtension) {
  return dialog_.pickFile(title, initialFile, filters, initialDirectory, defaultExtension);
}

Text MainForm::ask(Picker picker) {
  const PickerQuestion& question = *kQuestions[static_cast<std::size_t>(picker)];
  return pickFile(Text(question.title), Text(),
                  {ui::FileFilter{Text(question.filterName), Text(question.filterPattern)}},
                  lastDirectories_[static_cast<std::size_t>(picker)], Text(question.defaultExtension));
}

void MainForm::rememberDirectory(Picker picker, const Text& path) {
  if (!path.empty()) lastDirectories_[static_cast<std::size_t>(picker)] = platform::directoryPart(path);
}

void MainForm::pickApk() { takeApk(ask(Picker::Apk)); }

void MainForm::takeApk(const Text& path) {
  // The path replaces the path box even when the dialog was cancelled; the
  // box is then read back, and only a non-empty path fixes the project.
  setBoxText(编辑框EX_APK路径, path);
  Text apkPath = boxText(编辑框EX_APK路径);
  if (apkPath.empty()) return;
  // The project directory is the path without ".apk": any other file (one
  // typed into the dialog) would make an existing folder the directory that
  // the unpack clears. Refused like a cancelled dialog, and said why.
  if (!platform::hasExtension(apkPath, u".apk")) {
    setBoxText(编辑框EX_APK路径, Text());
    log_.appendFailure(u"\r\n所选文件不是apk文件：" + apkPath + u"\r\n");
    return;
  }
  rememberDirectory(Picker::Apk, apkPath);
  apkChosen_.store(true);
  kit_.ControlSetDisabled(按钮EX_反编译, false);
  {
    std::lock_guard lock(stateMutex_);
    project_ = ProjectLayout::forPackage(apkPath);
  }
  // The form shows the package's settings at once (its project's, when it
  // has been unpacked), read on a job's thread.
  startReadingSettings();
}

void MainForm::takePicture(Picker picker, const Text& path, void (MainForm::*setSourcePath)(Text),
                           ui::Handle pictureBox) {
  if (path.empty()) return;
  rememberDirectory(picker, path);
  (this->*setSourcePath)(path);
  kit_.SetAttribute_PictureBoxEx(pictureBox, readFileBytes(path));
}

void MainForm::pickIcon() { takeIcon(ask(Picker::Icon)); }

void MainForm::takeIcon(const Text& path) {
  takePicture(Picker::Icon, path, &MainForm::setIconSourcePath, 图片框EX_图标);
}

void MainForm::pickBackground() { takeBackground(ask(Picker::Background)); }

void MainForm::takeBackground(const Text& path) {
  takePicture(Picker::Background, path, &MainForm::setBackgroundSourcePath, 图片框EX_背景);
}

void MainForm::pickVideo() { takeVideo(ask(Picker::Video)); }

void MainForm::takeVideo(const Text& path) {
  if (path.empty()) return;
  rememberDirectory(Picker::Video, path);
  setVideoSourcePath(path);
  setBoxText(编辑框EX_背景视频, path);
}

}  // namespace pendrok
