// The application-name and package-name change: one button rewrites the
// string resources, the manifest and apktool's description of the project.
#include <optional>

#include "settings/FileAccess.h"
#include "settings/PackageName.h"
#include "settings/ProjectSettings.h"
#include "settings/RewritableText.h"
#include "settings/TextOperations.h"
#include "settings/SettingChanges.h"

namespace pendrok {

namespace {

// Sets the value of the manifest's package attribute: everything between the
// first two double quotes after the first "package". False when they are missing.
bool setPackageAttribute(Text& manifest, TextView packageName) {
  int anchor = findText(manifest, kPackageAnchor, 0);
  if (anchor < 0) return false;
  int open = findText(manifest, u"\"", anchor);
  if (open < 0) return false;
  int close = findText(manifest, u"\"", open + 1);
  if (close < 0) return false;
  replaceRange(manifest, open + 1, close - open - 1, packageName);
  return true;
}

// Replaces the rest of the "renameManifestPackage:" line; the line keeps its
// indentation and its own line end, and no other line changes. False when the
// key is missing.
bool setRenamedPackage(Text& description, TextView packageName) {
  int key = findText(description, kRenamePackageKey, 0);
  if (key < 0) return false;
  int end = key;
  while (end < static_cast<int>(description.size()) && description[end] != u'\r' &&
         description[end] != u'\n') {
    ++end;
  }
  Text line(kRenamePackageKey);
  line += u' ';
  line += packageName;
  replaceRange(description, key, end - key, line);
  return true;
}

}  // namespace

IdentityOutcome changeIdentity(const ProjectLayout& project, const Text& currentName, const Text& newName,
                               const Text& newPackage) {
  // A package name that is not one would corrupt the manifest (a quote) or
  // make the package unbuildable: nothing changes.
  if (!isValidPackageName(newPackage)) {
    return {{ChangeStatus::RefusedValue}, {ChangeStatus::RefusedValue}};
  }
  const Text stringsPath = project.file(ProjectFile::StringsXml);
  const Text manifestPath = project.file(ProjectFile::AndroidManifest);
  const Text descriptionPath = project.file(ProjectFile::ApktoolYml);

  // The name is replaced wherever the current one stands in the string
  // resources and the manifest; it must stand in the string resources.
  IdentityOutcome outcome;
  std::optional<Text> strings = readTextForRewrite(stringsPath);
  if (!strings) {
    outcome.name = {ChangeStatus::MissingFile};
  } else if (currentName.empty() || findText(*strings, currentName, 0) < 0) {
    outcome.name = {ChangeStatus::AnchorNotFound};
  } else {
    replaceAll(*strings, currentName, newName);
    if (!writeTextFile(stringsPath, *strings)) outcome.name = {ChangeStatus::WriteFailed};
  }
  const bool nameChanges = outcome.name.changed();

  std::optional<Text> manifest = readTextForRewrite(manifestPath);
  std::optional<Text> description = readTextForRewrite(descriptionPath);
  // The name first, then the package: a new package that holds the old name
  // (com.game.play with the name game) must reach the manifest as typed.
  if (manifest && nameChanges) replaceAll(*manifest, currentName, newName);
  // Each setter changes its text only when it finds its anchor, so the
  // manifest carries the new package only when both anchors were found.
  if (!manifest || !description) {
    outcome.package = {ChangeStatus::MissingFile};
  } else if (!setRenamedPackage(*description, newPackage) || !setPackageAttribute(*manifest, newPackage)) {
    outcome.package = {ChangeStatus::AnchorNotFound};
  }
  if (manifest && (nameChanges || outcome.package.changed())) {
    if (!writeTextFile(manifestPath, *manifest)) {
      if (nameChanges) outcome.name = {ChangeStatus::WriteFailed};
      if (outcome.package.changed()) outcome.package = {ChangeStatus::WriteFailed};
    }
  }
  if (outcome.package.changed() && !writeTextFile(descriptionPath, *description)) {
    outcome.package = {ChangeStatus::WriteFailed};
  }
  return outcome;
}

}  // namespace pendrok
