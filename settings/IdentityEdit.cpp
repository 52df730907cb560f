// The application-name and package-name change: one button rewrites the
// string resources of every language, the manifest, apktool's description of
// the project and the code's own strings that name a renamed identifier.
#include <iterator>
#include <optional>
#include <vector>

#include "platform/Files.h"
#include "settings/ApplicationName.h"
#include "settings/FileAccess.h"
#include "settings/PackageIdentifiers.h"
#include "settings/PackageName.h"
#include "settings/ProjectSettings.h"
#include "settings/RewritableText.h"
#include "settings/SettingChanges.h"
#include "settings/SmaliStrings.h"
#include "settings/TextOperations.h"
#include "workspace/ResourceIndex.h"

namespace pendrok {

namespace {

// The span of the "renameManifestPackage:" line after the key up to its line
// end; nullopt when the key is missing.
std::optional<TextSpan> renamedPackageLine(TextView description) {
  const int key = findText(description, kRenamePackageKey, 0);
  if (key < 0) return std::nullopt;
  std::size_t end = static_cast<std::size_t>(key);
  while (end < description.size() && description[end] != u'\r' && description[end] != u'\n') ++end;
  return TextSpan{static_cast<std::size_t>(key), end - static_cast<std::size_t>(key)};
}

// The package apktool renames the manifest to, when the description names one.
std::optional<Text> renamedPackage(TextView description) {
  const std::optional<TextSpan> line = renamedPackageLine(description);
  if (!line) return std::nullopt;
  TextView value = line->in(description).substr(kRenamePackageKey.size());
  while (!value.empty() && (value.front() == u' ' || value.front() == u'\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == u' ' || value.back() == u'\t')) value.remove_suffix(1);
  if (value.empty() || value == u"null") return std::nullopt;
  return Text(value);
}

// Every strings.xml of the project's value folders (values, values-zh-rTW, …).
std::vector<Text> stringsFiles(const ProjectLayout& project) {
  std::vector<Text> files;
  for (const ResourceFile& file : ResourceIndex::of(project).files({u"values", u"strings"})) {
    if (file.extension == u".xml" && !file.isDirectory) files.push_back(file.path);
  }
  return files;
}

struct PendingText {
  Text path;
  Text text;
};

// The name half: the label's string in every language, or the literal label.
ChangeOutcome renameApplication(const ProjectLayout& project, Text& manifest, const Text& currentName,
                                const Text& newName, std::vector<PendingText>& writes) {
  const std::optional<ApplicationLabel> label = applicationLabel(manifest);
  if (!label) return {ChangeStatus::AnchorNotFound};
  Text oldName = label->stringName ? currentName : label->value;
  if (label->stringName) {
    bool defined = false;
    bool unreadable = false;
    std::vector<PendingText> rewritten;
    for (const Text& path : stringsFiles(project)) {
      std::optional<Text> strings = readTextForRewrite(path);
      if (!strings) {
        unreadable = true;
        continue;
      }
      const Text before = *strings;
      const bool defines = renameInStrings(*strings, label->stringName, oldName, newName);
      defined = defined || defines;
      if (*strings != before) rewritten.push_back({path, std::move(*strings)});
    }
    // A name no strings.xml defines is not changed anywhere.
    if (!defined) {
      const bool missing = unreadable || !fileExists(project.file(ProjectFile::StringsXml));
      return {missing ? ChangeStatus::MissingFile : ChangeStatus::AnchorNotFound};
    }
    std::move(rewritten.begin(), rewritten.end(), std::back_inserter(writes));
    // The default language's old value is what literal labels may repeat.
    if (std::optional<Text> value = stringResourceValue(readTextFile(project.file(ProjectFile::StringsXml)),
                                                        *label->stringName)) {
      if (!value->empty() && *value != newName) oldName = *value;
    }
  } else {
    for (const Text& path : stringsFiles(project)) {
      std::optional<Text> strings = readTextForRewrite(path);
      if (!strings) continue;
      const Text before = *strings;
      renameInStrings(*strings, std::nullopt, oldName, newName);
      if (*strings != before) writes.push_back({path, std::move(*strings)});
    }
  }
  renameInManifestLabels(manifest, oldName, newName);
  return kChanged;
}

}  // namespace

IdentityOutcome changeIdentity(const ProjectLayout& project, const Text& currentName, const Text& newName,
                               const Text& newPackage) {
  // A package name that is not one would corrupt the manifest (a quote) or
  // make the package unbuildable: nothing changes.
  if (!isValidPackageName(newPackage)) {
    return {{ChangeStatus::RefusedValue}, {ChangeStatus::RefusedValue}, {}};
  }
  const Text manifestPath = project.file(ProjectFile::AndroidManifest);
  const Text descriptionPath = project.file(ProjectFile::ApktoolYml);
  std::optional<Text> manifest = readTextForRewrite(manifestPath);
  std::optional<Text> description = readTextForRewrite(descriptionPath);

  // Everything is prepared in memory first; the files are written at the end.
  IdentityOutcome outcome;
  std::vector<PendingText> stringsWrites;
  if (newName == currentName) {
    outcome.name = {ChangeStatus::NothingToChange};
  } else if (!manifest) {
    outcome.name = {ChangeStatus::MissingFile};
  } else {
    outcome.name = renameApplication(project, *manifest, currentName, newName, stringsWrites);
  }
  const bool nameChanges = outcome.name.changed();

  ConstStringRenames codeStrings;
  if (!manifest || !description) {
    outcome.package = {ChangeStatus::MissingFile};
  } else {
    const std::optional<TextSpan> packageValue = manifestPackageValue(*manifest);
    const std::optional<TextSpan> renameLine = renamedPackageLine(*description);
    if (!packageValue || !renameLine) {
      outcome.package = {ChangeStatus::AnchorNotFound};
    } else {
      // The identifiers may stand under the package the manifest names or
      // under the one apktool renames it to.
      std::vector<Text> oldPackages{Text(packageValue->in(*manifest))};
      if (std::optional<Text> renamed = renamedPackage(*description)) oldPackages.push_back(*renamed);
      std::erase(oldPackages, newPackage);
      description->replace(renameLine->start, renameLine->length, Text(kRenamePackageKey) + u" " + newPackage);
      manifest->replace(packageValue->start, packageValue->length, newPackage);
      if (!oldPackages.empty()) {
        const IdentifierRenames renames = renamePackageIdentifiers(*manifest, oldPackages, newPackage);
        outcome.identifiers.authorities = renames.authorities;
        outcome.identifiers.permissions = renames.permissions;
        codeStrings = renameConstStrings(project, renames.renamed);
        outcome.identifiers.codeStrings = codeStrings.strings;
      }
    }
  }
  const bool packageChanges = outcome.package.changed();

  bool namesWritten = true;
  for (const PendingText& write : stringsWrites) namesWritten = writeTextFile(write.path, write.text) && namesWritten;
  bool packageWritten = true;
  if (manifest && (nameChanges || packageChanges) && !writeTextFile(manifestPath, *manifest)) {
    namesWritten = packageWritten = false;
  }
  if (packageChanges) {
    packageWritten = writeTextFile(descriptionPath, *description) && packageWritten;
    for (const RewrittenFile& file : codeStrings.files) {
      packageWritten = platform::writeWholeFileAtomically(file.path, file.content) && packageWritten;
    }
  }
  if (nameChanges && !namesWritten) outcome.name = {ChangeStatus::WriteFailed};
  if (packageChanges && !packageWritten) outcome.package = {ChangeStatus::WriteFailed};
  if (!outcome.package.changed()) outcome.identifiers = {};
  return outcome;
}

}  // namespace pendrok
