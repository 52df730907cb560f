// The application-name and package-name change: one button rewrites the
// string resources, the manifest and apktool's description of the project.
#include <optional>

#include "app/MainForm.h"
#include "settings/ChangeReport.h"
#include "settings/FileAccess.h"
#include "settings/PackageName.h"
#include "settings/ProjectSettings.h"
#include "settings/RewritableText.h"
#include "settings/TextOperations.h"
#include "workspace/Workspace.h"

namespace pendrok {

namespace {

constexpr TextView kNameWhat = u"应用名字";
constexpr TextView kPackageWhat = u"应用包";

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

void MainForm::changeAppNameAndPackage() {
  if (!projectWorkAllowed()) return;
  const Text newName = boxText(编辑框EX_app名称);
  const Text newPackage = boxText(编辑框EX_包名);
  const Text oldName = currentAppName();
  const Text project = projectDirectory();
  const Text stringsPath = projectPath(project, ProjectFile::StringsXml);
  const Text manifestPath = projectPath(project, ProjectFile::AndroidManifest);
  const Text descriptionPath = projectPath(project, ProjectFile::ApktoolYml);

  // A package name that is not one would corrupt the manifest (a quote) or
  // make the package unbuildable: nothing changes.
  if (!isValidPackageName(newPackage)) {
    reportChange(log_, kNameWhat, false);
    reportChange(log_, kPackageWhat, false);
    return;
  }

  // The name is replaced wherever the current one stands in the string
  // resources and the manifest; it must stand in the string resources.
  std::optional<Text> strings = readTextForRewrite(stringsPath);
  bool nameChanges = strings && !oldName.empty() && findText(*strings, oldName, 0) >= 0;
  if (nameChanges) {
    replaceAll(*strings, oldName, newName);
    nameChanges = writeTextFile(stringsPath, *strings);
  }

  std::optional<Text> manifest = readTextForRewrite(manifestPath);
  std::optional<Text> description = readTextForRewrite(descriptionPath);
  // The name first, then the package: a new package that holds the old name
  // (com.game.play with the name game) must reach the manifest as typed.
  if (manifest && nameChanges) replaceAll(*manifest, oldName, newName);
  // Each setter changes its text only when it finds its anchor, so the
  // manifest carries the new package only when both anchors were found.
  bool packageChanges = manifest && description && setRenamedPackage(*description, newPackage) &&
                        setPackageAttribute(*manifest, newPackage);
  if (manifest && (nameChanges || packageChanges)) {
    bool written = writeTextFile(manifestPath, *manifest);
    nameChanges = nameChanges && written;
    packageChanges = packageChanges && written;
  }
  if (packageChanges) packageChanges = writeTextFile(descriptionPath, *description);

  if (nameChanges) setCurrentAppName(newName);
  reportChange(log_, kNameWhat, nameChanges);
  reportChange(log_, kPackageWhat, packageChanges);
}

}  // namespace pendrok
