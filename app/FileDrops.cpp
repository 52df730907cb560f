// Files dropped onto the window. A drop does what choosing the file with the
// matching picker does, through the picker's own take operation
// (Pickers.cpp): a package anywhere, a PNG picture onto its picture box, an
// MP4 video onto the video path box. Extensions are compared without regard
// to ASCII case. Like the dialog, a drop accepts only an existing file, never
// a directory. Window thread.
#include "app/MainForm.h"
#include "platform/Files.h"
#include "workspace/Workspace.h"

namespace pendrok {

namespace {

bool namesAFile(const Text& path) { return platform::isFile(path); }

}  // namespace

MainForm::PathTaker MainForm::takerForDrop(ui::Handle target, const Text& path) const {
  if (hasExtension(path, u".apk")) return &MainForm::takeApk;
  if (target == 0) return nullptr;
  if (hasExtension(path, u".png")) {
    if (target == 图片框EX_图标) return &MainForm::takeIcon;
    if (target == 图片框EX_背景) return &MainForm::takeBackground;
  }
  if (hasExtension(path, u".mp4") && target == 编辑框EX_背景视频) return &MainForm::takeVideo;
  return nullptr;
}

void MainForm::onFileDropped(ui::Handle target, const Text& path) {
  PathTaker take = takerForDrop(target, path);
  if (!take || !namesAFile(path)) return;
  // The package picker is disabled while a job runs; the drop is refused likewise.
  if (!projectWorkAllowed()) return;
  (this->*take)(path);
}

}  // namespace pendrok
