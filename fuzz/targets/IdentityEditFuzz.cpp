// Input: strings.xml, AndroidManifest.xml, apktool.yml (see ProjectFiles.h
// for missing files), the current application name, the new application
// name, the new package name.
#include <optional>

#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzProject.h"
#include "fuzz/support/ProjectFiles.h"
#include "fuzz/support/ReferenceText.h"
#include "fuzz/support/ReferenceUtf8.h"
#include "settings/PackageName.h"
#include "settings/SettingChanges.h"

namespace pendrok::fuzz {

namespace {

constexpr TextView kRenameKey = u"renameManifestPackage:";

// The text of a file that can be rewritten without losing a byte: it exists,
// holds no zero byte and is well-formed UTF-8. Anything else stays untouched.
std::optional<Text> rewritableText(const std::optional<Bytes>& file) {
  if (!file || file->find('\0') != Bytes::npos || !reference::isWellFormedUtf8(*file)) {
    return std::nullopt;
  }
  return reference::decodeUtf8(*file);
}

// The value between the first two quotes after the first "package".
bool setPackageAttribute(Text& manifest, TextView package) {
  const long long anchor = reference::findText(manifest, u"package", 0);
  if (anchor < 0) return false;
  const long long open = reference::findText(manifest, u"\"", anchor);
  if (open < 0) return false;
  const long long close = reference::findText(manifest, u"\"", open + 1);
  if (close < 0) return false;
  reference::replaceRange(manifest, open + 1, close - open - 1, package);
  return true;
}

// The rest of the line from the rename key on; the line end stays.
bool setRenamedPackage(Text& description, TextView package) {
  const long long key = reference::findText(description, kRenameKey, 0);
  if (key < 0) return false;
  long long end = key;
  while (end < static_cast<long long>(description.size()) && description[end] != u'\r' &&
         description[end] != u'\n') {
    ++end;
  }
  reference::replaceRange(description, key, end - key, Text(kRenameKey) + u" " + Text(package));
  return true;
}

struct Outcome {
  std::optional<Bytes> strings, manifest, description;
  bool nameChanged = false;
  bool packageChanged = false;
};

// What the change does, step by step: the name is replaced in the string
// resources (where it must occur) and in the manifest, then the package is
// set in the manifest and in apktool.yml when both anchors are there.
Outcome expectedOutcome(const Outcome& before, const Text& oldName, const Text& newName,
                        const Text& newPackage) {
  Outcome after = before;
  if (!isValidPackageName(newPackage)) return after;
  std::optional<Text> strings = rewritableText(before.strings);
  after.nameChanged = strings && !oldName.empty() && reference::findText(*strings, oldName, 0) >= 0;
  if (after.nameChanged) {
    reference::replaceAll(*strings, oldName, newName);
    after.strings = reference::encodeUtf8(*strings);
  }
  std::optional<Text> manifest = rewritableText(before.manifest);
  std::optional<Text> description = rewritableText(before.description);
  if (manifest && after.nameChanged) reference::replaceAll(*manifest, oldName, newName);
  after.packageChanged = manifest && description && setRenamedPackage(*description, newPackage) &&
                         setPackageAttribute(*manifest, newPackage);
  if (manifest && (after.nameChanged || after.packageChanged)) {
    after.manifest = reference::encodeUtf8(*manifest);
  }
  if (after.packageChanged) after.description = reference::encodeUtf8(*description);
  return after;
}

}  // namespace

void fuzzIdentityEdit(BytesView data) {
  FuzzInput input(data);
  Outcome before;
  before.strings = projectFileFrom(input);
  before.manifest = projectFileFrom(input);
  before.description = projectFileFrom(input);
  const Text oldName = input.text();
  const Text newName = input.text();
  const Text newPackage = input.text();

  FuzzProject& project = FuzzProject::instance();
  project.setFile(ProjectFile::StringsXml, before.strings);
  project.setFile(ProjectFile::AndroidManifest, before.manifest);
  project.setFile(ProjectFile::ApktoolYml, before.description);

  const IdentityOutcome outcome = changeIdentity(project.layout(), oldName, newName, newPackage);

  const Outcome expected = expectedOutcome(before, oldName, newName, newPackage);
  check(project.file(ProjectFile::StringsXml) == expected.strings, "strings.xml");
  check(project.file(ProjectFile::AndroidManifest) == expected.manifest, "AndroidManifest.xml");
  check(project.file(ProjectFile::ApktoolYml) == expected.description, "apktool.yml");
  check(outcome.name.changed() == expected.nameChanged, "the name change's outcome");
  check(outcome.package.changed() == expected.packageChanged, "the package change's outcome");
}

}  // namespace pendrok::fuzz
