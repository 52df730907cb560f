// The open-file dialog and the four pickers of the form: the APK, the two
// pictures and the login video. All run on the window's thread.
#include "app/MainForm.h"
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

Text ask(MainForm& form, const PickerQuestion& question) {
  return form.pickFile(Text(question.title), Text(),
                       {ui::FileFilter{Text(question.filterName), Text(question.filterPattern)}},
                       Text(), Text(question.defaultExtension));
}

}  // namespace

Text MainForm::pickFile(const Text& title, const Text& initialFile,
                        const std::vector<ui::FileFilter>& filters, const Text& initialDirectory,
                        const Text& defaultExtension) {
  return dialog_.pickFile(title, initialFile, filters, initialDirectory, defaultExtension);
}

void MainForm::pickApk() {
  // The result replaces the path box even when the dialog was cancelled; the
  // box is then read back, and only a non-empty path fixes the project.
  setBoxText(编辑框EX_APK路径, ask(*this, kApkQuestion));
  Text apkPath = boxText(编辑框EX_APK路径);
  if (apkPath.empty()) return;
  apkChosen_.store(true);
  kit_.ControlSetDisabled(按钮EX_反编译, false);
  ApkChoice choice = deriveFromApkPath(apkPath);
  setApkChoice(std::move(choice.projectDirectory), std::move(choice.apkFileName));
}

void MainForm::pickPicture(void (MainForm::*setSourcePath)(Text), ui::Handle pictureBox) {
  Text chosen = ask(*this, kPictureQuestion);
  if (chosen.empty()) return;
  (this->*setSourcePath)(chosen);
  kit_.SetAttribute_PictureBoxEx(pictureBox, readFileBytes(chosen));
}

void MainForm::pickIcon() { pickPicture(&MainForm::setIconSourcePath, 图片框EX_图标); }

void MainForm::pickBackground() { pickPicture(&MainForm::setBackgroundSourcePath, 图片框EX_背景); }

void MainForm::pickVideo() {
  Text chosen = ask(*this, kVideoQuestion);
  if (chosen.empty()) return;
  setVideoSourcePath(chosen);
  setBoxText(编辑框EX_背景视频, chosen);
}

}  // namespace pendrok
