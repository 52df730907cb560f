// The registration-address change: every occurrence of the current address in
// Constant.smali is replaced by the new one.
#include <optional>

#include "app/MainForm.h"
#include "settings/ChangeReport.h"
#include "settings/FileAccess.h"
#include "settings/RewritableText.h"
#include "settings/TextOperations.h"
#include "workspace/Workspace.h"

namespace pendrok {

void MainForm::changeRegistrationAddress() {
  if (!projectWorkAllowed()) return;
  const Text path = projectPath(projectDirectory(), ProjectFile::ConstantSmali);
  const Text oldAddress = currentRegistrationAddress();
  const Text newAddress = boxText(编辑框EX_注册地址);

  // The address is found only through the one the settings reader (or the
  // last change) saw; without it there is nothing to replace.
  std::optional<Text> content = readTextForRewrite(path);
  bool changed = content && !oldAddress.empty() && findText(*content, oldAddress, 0) >= 0;
  if (changed) {
    replaceAll(*content, oldAddress, newAddress);
    changed = writeTextFile(path, *content);
  }
  if (changed) setCurrentRegistrationAddress(newAddress);
  reportChange(log_, u"注册地址", changed);
}

}  // namespace pendrok
