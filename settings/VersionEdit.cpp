// The client-version change: the whole content of assets/version.dat.
#include "app/MainForm.h"
#include "settings/ChangeReport.h"
#include "settings/FileAccess.h"
#include "workspace/Workspace.h"

namespace pendrok {

void MainForm::changeVersion() {
  if (!projectWorkAllowed()) return;
  const Text version = boxText(编辑框EX_版本号);
  if (version.empty()) return;  // an empty box is ignored
  const Text path = projectPath(projectDirectory(), ProjectFile::VersionDat);
  // The file is replaced, never created: a missing one means no unpacked client.
  reportChange(log_, u"版本号", fileExists(path) && writeAnsiTextFile(path, version));
}

}  // namespace pendrok
