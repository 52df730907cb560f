// Files dropped onto the window. A drop does what choosing the file with the
// matching picker does, through the picker's own take operation
// (Pickers.cpp): a package anywhere, a PNG picture onto its picture box, an
// MP4 video onto the video path box. Extensions are compared without regard
// to ASCII case. Like the dialog, a drop accepts only an existing file; the
// one directory it takes is a package's: a folder of splits. Window thread.
#include "app/MainForm.h"
#include "app/SettingBindings.h"
#include "package/SplitSet.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "workspace/Workspace.h"

namespace pendrok {

namespace {

bool namesAFile(const Text& path) { return platform::isFile(path); }

// A folder that may be a folder of splits: one holding some package file.
bool holdsPackages(const Text& path) {
  const std::optional<std::vector<platform::DirectoryEntry>> listed = platform::listDirectory(path);
  if (!listed) return false;
  for (const platform::DirectoryEntry& entry : *listed) {
    if (!entry.directory && platform::hasExtension(entry.name, u".apk")) return true;
  }
  return false;
}

// The extension of the files a change copies.
TextView extensionOf(SettingKind kind) { return kind == SettingKind::Video ? u".mp4" : u".png"; }

}  // namespace

MainForm::PathTaker MainForm::takerForDrop(ui::Handle target, const Text& path) const {
  // A package, a split set in one file, or a folder (a folder of splits).
  if (platform::hasExtension(path, u".apk") || splitSetKindOf(path)) return &MainForm::takeApk;
  if (target == 0) return nullptr;
  // A file of a change's kind, onto the box that shows its setting.
  for (const SettingInfo& info : settingsTable()) {
    if (info.kind == SettingKind::Text || target != this->*boxOf(info.setting)) continue;
    if (!platform::hasExtension(path, extensionOf(info.kind))) return nullptr;
    return changeBindings()[static_cast<std::size_t>(info.change)].take;
  }
  return nullptr;
}

void MainForm::onFileDropped(ui::Handle target, const Text& path) {
  PathTaker take = takerForDrop(target, path);
  if (!take || !(namesAFile(path) || (take == &MainForm::takeApk && holdsPackages(path)))) return;
  // The package picker is disabled while a job runs; the drop is refused likewise.
  if (!projectWorkAllowed()) return;
  (this->*take)(path);
}

}  // namespace pendrok
