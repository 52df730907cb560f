// The application-name and package-name change: one button rewrites the
// string resources of every language, the manifest, apktool's description of
// the project and the code's own strings that name a renamed identifier.
#include <iterator>
#include <optional>
#include <vector>

#include "platform/Files.h"
#include "settings/ApplicationName.h"
#include "settings/ComponentClassNames.h"
#include "settings/FileAccess.h"
#include "settings/PackageIdentifiers.h"
#include "settings/PackageName.h"
#include "settings/ProjectSettings.h"
#include "settings/ResourceTextEscapes.h"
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

// Every XML file of the project's xml folders (res/xml, res/xml-v21, …).
std::vector<Text> xmlResourceFiles(const ProjectLayout& project) {
  std::vector<Text> files;
  const ResourceIndex index = ResourceIndex::of(project);
  const std::optional<std::vector<platform::DirectoryEntry>> folders = platform::listDirectory(index.resDirectory());
  if (!folders) return files;
  for (const platform::DirectoryEntry& folder : *folders) {
    if (!folder.directory || (folder.name != u"xml" && !folder.name.starts_with(u"xml-"))) continue;
    const Text folderPath = index.folderPath(folder.name);
    const std::optional<std::vector<platform::DirectoryEntry>> entries = platform::listDirectory(folderPath);
    if (!entries) continue;
    for (const platform::DirectoryEntry& entry : *entries) {
      if (!entry.directory && entry.name.ends_with(u".xml")) {
        files.push_back(folderPath + platform::kPathSeparator + entry.name);
      }
    }
  }
  return files;
}

struct PendingText {
  Text path;
  Text text;
  // Whose change it carries: a strings.xml may carry both.
  bool forName = true;
  bool forPackage = false;
};

// The pending text of `path`, read from the file when no change holds it yet;
// nullptr when it cannot be rewritten.
PendingText* pendingText(std::vector<PendingText>& writes, const Text& path) {
  for (PendingText& write : writes) {
    if (write.path == path) return &write;
  }
  std::optional<Text> text = readTextForRewrite(path);
  if (!text) return nullptr;
  writes.push_back({path, std::move(*text), false, false});
  return &writes.back();
}

// The resources that name authorities: the strings the manifest or res/xml
// name, in every language, and the authorities of res/xml themselves.
void renameResourceAuthorities(const ProjectLayout& project, const std::vector<Text>& oldPackages,
                               const Text& newPackage, IdentifierRenames& renames,
                               std::vector<PendingText>& writes) {
  for (const Text& path : xmlResourceFiles(project)) {
    std::optional<Text> xml = readTextForRewrite(path);
    if (!xml) continue;
    const Text before = *xml;
    renameXmlResourceAuthorities(*xml, oldPackages, newPackage, renames);
    if (*xml != before) writes.push_back({path, std::move(*xml), false, true});
  }
  if (renames.authorityStrings.empty()) return;
  for (const Text& path : stringsFiles(project)) {
    PendingText* strings = pendingText(writes, path);
    if (!strings) continue;
    const Text before = strings->text;
    renameAuthorityStrings(strings->text, oldPackages, newPackage, renames);
    if (strings->text != before) strings->forPackage = true;
  }
  std::erase_if(writes, [](const PendingText& write) { return !write.forName && !write.forPackage; });
}

// The name half: the label's string in every language, or the literal label.
ChangeOutcome renameApplication(const ProjectLayout& project, Text& manifest, const Text& currentName,
                                const Text& newName, std::vector<PendingText>& writes) {
  const std::optional<ApplicationLabel> label = applicationLabel(manifest);
  if (!label) return anchorNotFound(ChangeCause::LabelMissing, project.file(ProjectFile::AndroidManifest));
  Text oldName = label->stringName ? currentName : manifestAttributeValueOf(label->value);
  if (label->stringName) {
    // The name the launcher shows now (the default device's configuration
    // of the string): what the other texts of a folder without its own
    // value, and literal labels, may repeat.
    const std::optional<Text> shown = shownStringResource(ResourceIndex::of(project), *label->stringName);
    const Text shownName = shown ? stringResourceValueOf(*shown) : Text();
    if (oldName.empty()) oldName = shownName;
    bool defined = false;
    Text unreadable;  // a strings.xml that could not be read
    std::vector<PendingText> rewritten;
    for (const Text& path : stringsFiles(project)) {
      std::optional<Text> strings = readTextForRewrite(path);
      if (!strings) {
        if (unreadable.empty()) unreadable = path;
        continue;
      }
      const Text before = *strings;
      const bool defines = renameInStrings(*strings, label->stringName, oldName, newName);
      defined = defined || defines;
      if (*strings != before) rewritten.push_back({path, std::move(*strings)});
    }
    // A name no strings.xml defines is not changed anywhere.
    if (!defined) {
      const Text strings = project.file(ProjectFile::StringsXml);
      if (!unreadable.empty()) return unreadableFile(unreadable);
      if (!fileExists(strings)) return missingFile(strings);
      return anchorNotFound(ChangeCause::NameNotDefined, u"res/values*/strings.xml 中的 " + *label->stringName);
    }
    std::move(rewritten.begin(), rewritten.end(), std::back_inserter(writes));
    if (!shownName.empty() && shownName != newName) oldName = shownName;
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
    const ChangeOutcome refused = refusedValue(ChangeCause::NotAPackageName, newPackage);
    return {refused, refused, {}};
  }
  // Nor does an empty name: the launcher would show none, and the old name
  // would be cut from every other text.
  if (newName.empty() && newName != currentName) {
    const ChangeOutcome refused = refusedValue(ChangeCause::EmptyName, Text());
    return {refused, refused, {}};
  }
  const Text manifestPath = project.file(ProjectFile::AndroidManifest);
  const Text descriptionPath = project.file(ProjectFile::ApktoolYml);
  std::optional<Text> manifest = readTextForRewrite(manifestPath);
  std::optional<Text> description = readTextForRewrite(descriptionPath);

  // Everything is prepared in memory first; the files are written at the end.
  IdentityOutcome outcome;
  std::vector<PendingText> stringsWrites;
  if (newName == currentName) {
    outcome.name = kNothingToChange;
  } else if (!manifest) {
    outcome.name = missingFile(manifestPath);
  } else {
    outcome.name = renameApplication(project, *manifest, currentName, newName, stringsWrites);
  }
  const bool nameChanges = outcome.name.changed();

  ConstStringRenames codeStrings;
  if (!manifest || !description) {
    outcome.package = missingFile(manifest ? descriptionPath : manifestPath);
  } else {
    const std::optional<TextSpan> packageValue = manifestPackageValue(*manifest);
    const std::optional<TextSpan> renameLine = renamedPackageLine(*description);
    if (!packageValue) {
      outcome.package = anchorNotFound(ChangeCause::PackageMissing, manifestPath);
    } else if (!renameLine) {
      outcome.package = anchorNotFound(ChangeCause::RenameLineMissing, descriptionPath);
    } else if (Text(packageValue->in(*manifest)) == newPackage &&
               renamedPackage(*description).value_or(newPackage) == newPackage) {
      // The package the project has already: nothing moves, nothing is written.
      outcome.package = kNothingToChange;
    } else {
      // The identifiers may stand under the package the manifest names or
      // under the one apktool renames it to.
      const Text manifestPackage(packageValue->in(*manifest));
      std::vector<Text> oldPackages{manifestPackage};
      if (std::optional<Text> renamed = renamedPackage(*description)) oldPackages.push_back(*renamed);
      std::erase(oldPackages, newPackage);
      description->replace(renameLine->start, renameLine->length, Text(kRenamePackageKey) + u" " + newPackage);
      // apktool's build resolves relative class names against the package the
      // manifest names: they are made whole with the old one first.
      if (manifestPackage != newPackage) qualifyComponentClassNames(*manifest, manifestPackage);
      const std::optional<TextSpan> qualifiedPackageValue = manifestPackageValue(*manifest);
      manifest->replace(qualifiedPackageValue->start, qualifiedPackageValue->length, newPackage);
      if (!oldPackages.empty()) {
        IdentifierRenames renames = renamePackageIdentifiers(*manifest, oldPackages, newPackage);
        renameResourceAuthorities(project, oldPackages, newPackage, renames, stringsWrites);
        outcome.identifiers.authorities = renames.authorities;
        outcome.identifiers.permissions = renames.permissions;
        codeStrings = renameConstStrings(project, renames.renamed);
        outcome.identifiers.codeStrings = codeStrings.strings;
      }
    }
  }
  const bool packageChanges = outcome.package.changed();

  // The first file of each half that could not be written; empty while all were.
  Text nameUnwritten;
  Text packageUnwritten;
  auto note = [](Text& unwritten, const Text& path) {
    if (unwritten.empty()) unwritten = path;
  };
  for (const PendingText& write : stringsWrites) {
    // A file of the package's half is written only when the package changes.
    if (!write.forName && !packageChanges) continue;
    if (writeTextFile(write.path, write.text)) continue;
    if (write.forName) note(nameUnwritten, write.path);
    if (write.forPackage) note(packageUnwritten, write.path);
  }
  if (manifest && (nameChanges || packageChanges) && !writeTextFile(manifestPath, *manifest)) {
    note(nameUnwritten, manifestPath);
    note(packageUnwritten, manifestPath);
  }
  if (packageChanges) {
    if (!writeTextFile(descriptionPath, *description)) note(packageUnwritten, descriptionPath);
    for (const RewrittenFile& file : codeStrings.files) {
      if (!platform::writeWholeFileAtomically(file.path, file.content)) note(packageUnwritten, file.path);
    }
  }
  if (nameChanges && !nameUnwritten.empty()) outcome.name = writeFailed(nameUnwritten);
  if (packageChanges && !packageUnwritten.empty()) outcome.package = writeFailed(packageUnwritten);
  if (!outcome.package.changed()) outcome.identifiers = {};
  return outcome;
}

}  // namespace pendrok
