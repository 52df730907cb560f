// The registration-address change: every occurrence of the current address in
// Constant.smali is replaced by the new one.
#include <optional>

#include "settings/FileAccess.h"
#include "settings/RewritableText.h"
#include "settings/SettingChanges.h"
#include "settings/TextOperations.h"

namespace pendrok {

ChangeOutcome changeRegistrationAddress(const ProjectLayout& project, const Text& currentAddress,
                                        const Text& newAddress) {
  const Text path = project.file(ProjectFile::ConstantSmali);
  // The address is found only through the one the settings reader (or the
  // last change) saw; without it there is nothing to replace.
  std::optional<Text> content = readTextForRewrite(path);
  if (!content) return fileExists(path) ? unreadableFile(path) : missingFile(path);
  if (currentAddress.empty() || findText(*content, currentAddress, 0) < 0) {
    return anchorNotFound(ChangeCause::OldValueMissing, path);
  }
  replaceAll(*content, currentAddress, newAddress);
  return writeTextFile(path, *content) ? kChanged : writeFailed(path);
}

}  // namespace pendrok
