// Input: strings.xml, AndroidManifest.xml, apktool.yml (see ProjectFiles.h
// for missing files), the current application name, the new application
// name, the new package name.
#include <optional>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzProject.h"
#include "fuzz/support/ProjectFiles.h"
#include "fuzz/support/ReferenceText.h"
#include "fuzz/support/ReferenceUtf8.h"
#include "settings/PackageIdentifiers.h"
#include "settings/PackageName.h"
#include "settings/SettingChanges.h"
#include "settings/XmlTags.h"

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

// What a reading of an XML text finds, by name: every start tag's name with
// its attributes' names, and (for `withValues`) their values. For strings.xml
// only the <string> tags count: the label's string is replaced whole, markup
// inside it included.
std::vector<Text> structureOf(const Text& xml, bool withValues) {
  std::vector<Text> structure;
  const XmlLayout layout = readXmlLayout(xml);
  for (const XmlStartTag& tag : layout.startTags) {
    if (withValues && tag.name != u"string") continue;
    Text line(tag.name);
    for (const XmlAttribute& attribute : tag.attributes) {
      line += u' ';
      line += attribute.name;
      if (withValues) line += u"=" + Text(attribute.value.in(xml));
    }
    structure.push_back(line);
  }
  return structure;
}

bool holdsMarkup(TextView text) { return text.find_first_of(u"<>&\"'") != TextView::npos; }

}  // namespace

void fuzzIdentityEdit(BytesView data) {
  FuzzInput input(data);
  std::optional<Bytes> strings = projectFileFrom(input);
  std::optional<Bytes> manifest = projectFileFrom(input);
  std::optional<Bytes> description = projectFileFrom(input);
  const Text oldName = input.text();
  const Text newName = input.text();
  const Text newPackage = input.text();

  FuzzProject& project = FuzzProject::instance();
  project.setFile(ProjectFile::StringsXml, strings);
  project.setFile(ProjectFile::AndroidManifest, manifest);
  project.setFile(ProjectFile::ApktoolYml, description);

  const IdentityOutcome outcome = changeIdentity(project.layout(), oldName, newName, newPackage);
  const std::optional<Bytes> stringsAfter = project.file(ProjectFile::StringsXml);
  const std::optional<Bytes> manifestAfter = project.file(ProjectFile::AndroidManifest);
  const std::optional<Bytes> descriptionAfter = project.file(ProjectFile::ApktoolYml);

  // A file that cannot be written back whole is never touched, nor is any
  // file when the package is refused or nothing changes.
  const bool anyChange = outcome.name.changed() || outcome.package.changed();
  if (!isValidPackageName(newPackage) || !anyChange) {
    check(stringsAfter == strings && manifestAfter == manifest && descriptionAfter == description,
          "a change that changed nothing wrote a file");
  }
  if (!isValidPackageName(newPackage)) {
    check(outcome.name.status == ChangeStatus::RefusedValue && outcome.package.status == ChangeStatus::RefusedValue,
          "a refused package refuses both halves");
    return;
  }
  const std::optional<Text> stringsText = rewritableText(strings);
  const std::optional<Text> manifestText = rewritableText(manifest);
  const std::optional<Text> descriptionText = rewritableText(description);
  check(stringsText || stringsAfter == strings, "strings.xml that cannot be rewritten changed");
  check(manifestText || manifestAfter == manifest, "a manifest that cannot be rewritten changed");
  check(descriptionText || descriptionAfter == description, "an apktool.yml that cannot be rewritten changed");
  if (newName == oldName) check(outcome.name.status == ChangeStatus::NothingToChange, "the same name");
  if (!manifestText) check(!outcome.name.changed() && !outcome.package.changed(), "a change without a manifest");

  // The package: the manifest names it, and apktool.yml's one line.
  if (outcome.package.changed()) {
    const Text after = reference::decodeUtf8(*manifestAfter);
    const std::optional<TextSpan> package = manifestPackageValue(after);
    check(package && package->in(after) == newPackage, "the manifest's package");
    Text expectedDescription = *descriptionText;
    check(setRenamedPackage(expectedDescription, newPackage), "apktool.yml without its key changed");
    check(descriptionAfter == reference::encodeUtf8(expectedDescription), "apktool.yml");
  } else {
    check(descriptionAfter == description, "apktool.yml changed without the package");
  }

  // A name without markup keeps every tag and attribute of the manifest, and
  // every <string> of strings.xml with its attributes' values.
  if (!holdsMarkup(newName) && !holdsMarkup(newPackage)) {
    if (stringsText && stringsAfter) {
      check(structureOf(reference::decodeUtf8(*stringsAfter), true) == structureOf(*stringsText, true),
            "strings.xml's tags or attributes changed");
    }
    if (manifestText && manifestAfter) {
      check(structureOf(reference::decodeUtf8(*manifestAfter), false) == structureOf(*manifestText, false),
            "the manifest's tags changed");
    }
  }
}

}  // namespace pendrok::fuzz
