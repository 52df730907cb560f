#include "road/inplace/BinaryRoad.h"

#include <algorithm>
#include <set>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "road/AssetsOnlyRoad.h"
#include "road/ChangeReport.h"
#include "road/inplace/CodeConstants.h"
#include "road/ProjectRoad.h"
#include "road/WriteFailure.h"
#include "settings/DefaultDevice.h"
#include "settings/PackageIdentifiers.h"
#include "settings/PackageName.h"
#include "settings/TextOperations.h"
#include "package/ManifestClassNames.h"
#include "package/PackageCopy.h"

namespace pendrok {

namespace {

constexpr char kManifestEntry[] = "AndroidManifest.xml";
constexpr char kTableEntry[] = "resources.arsc";
constexpr int kDeepestPictureAlias = 4;

// Attributes of the android namespace the road reads or rewrites, beyond
// those BinaryXml names.
constexpr std::uint32_t kPermissionGroup = 0x0101000a;

const ZipEntry* findEntry(const ZipArchive& archive, std::string_view name) {
  for (const ZipEntry& entry : archive.entries()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// <application>, directly below <manifest>.
std::optional<std::size_t> applicationElement(const BinaryXml& xml) { return xml.findElement(u"application", 1); }

const BinaryXmlAttribute* androidAttribute(const BinaryXml& xml, std::size_t node, std::uint32_t id, TextView name) {
  const std::optional<std::size_t> found = xml.findAndroidAttribute(xml.nodes()[node], id, name);
  return found ? &xml.nodes()[node].attributes[*found] : nullptr;
}

bool definesPermission(TextView element) {
  return element == u"permission" || element == u"permission-group" || element == u"permission-tree";
}

// The strings of a reference attribute's resource, per configuration.
std::map<Bytes, Text> stringsByConfig(const ResourceTable& table, std::uint32_t id) {
  std::map<Bytes, Text> out;
  for (const ConfigString& value : table.strings(id)) out.emplace(value.config->raw, value.text);
  return out;
}

ChangeOutcome renameApplication(CompiledResources& resources, const Text& newName) {
  BinaryXml& manifest = resources.manifest;
  const std::optional<std::size_t> application = applicationElement(manifest);
  if (!application) return {ChangeStatus::AnchorNotFound};
  const std::optional<std::size_t> labelIndex =
      manifest.findAndroidAttribute(manifest.nodes()[*application], android_attr::kLabel, u"label");
  if (!labelIndex) return {ChangeStatus::AnchorNotFound};
  const BinaryXmlAttribute label = manifest.nodes()[*application].attributes[*labelIndex];
  const Text oldName = applicationName(resources);

  if (label.value.isReference()) {
    if (!resources.table) return {ChangeStatus::AnchorNotFound};
    ResourceTable& table = *resources.table;
    const std::map<Bytes, Text> oldNames = stringsByConfig(table, label.value.data);
    if (oldNames.empty()) return {ChangeStatus::AnchorNotFound};
    // Inside every other text of a configuration, that configuration's old
    // name (the default's where it has none of its own); then the label's
    // strings become the new name as a whole.
    const Text fallback = oldName;
    table.editTextStrings([&](const ResTableConfig& config, const Text& text) -> std::optional<Text> {
      const auto own = oldNames.find(config.raw);
      const Text& old = own != oldNames.end() ? own->second : fallback;
      if (old.empty() || text.find(old) == Text::npos) return std::nullopt;
      Text changed = text;
      replaceAll(changed, old, newName);
      return changed;
    });
    table.setString(label.value.data, newName);
  } else if (const std::optional<Text> literal = manifest.stringValue(label)) {
    manifest.setStringValue(*application, *labelIndex, newName);
  } else {
    return {ChangeStatus::AnchorNotFound};
  }
  // The old name inside every other literal label of the manifest.
  for (const BinaryXmlElement& element : manifest.startElements()) {
    const std::size_t n = element.node;
    if (n == *application) continue;
    const std::optional<std::size_t> other =
        manifest.findAndroidAttribute(manifest.nodes()[n], android_attr::kLabel, u"label");
    if (!other || oldName.empty()) continue;
    const BinaryXmlAttribute& attribute = manifest.nodes()[n].attributes[*other];
    if (attribute.value.isReference()) continue;
    std::optional<Text> text = manifest.stringValue(attribute);
    if (!text || text->find(oldName) == Text::npos) continue;
    replaceAll(*text, oldName, newName);
    manifest.setStringValue(n, *other, *text);
  }
  return kChanged;
}

// A ';'-separated list of authorities with each one under the old package
// moved under the new one (counted, and kept in `moved`); nullopt when none
// moves.
std::optional<Text> moveAuthorities(const Text& list, const Text& oldPackage, const Text& newPackage,
                                    std::map<Text, Text>& moved, PackageIdentifierCounts& counts) {
  Text result;
  int count = 0;
  const std::vector<TextView> parts = splitAuthorities(list);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Text part(parts[i]);
    std::optional<Text> under = identifierUnderPackage(part, oldPackage, newPackage);
    if (under) {
      ++count;
      moved.emplace(part, *under);
    }
    if (i > 0) result += u';';
    result += under.value_or(part);
  }
  if (count == 0) return std::nullopt;
  counts.authorities += count;
  return result;
}

// The authorities the compiled XML resources name (a sync adapter's
// contentAuthority, a searchable's searchSuggestAuthority): a literal one
// under the old package moved in place, a string resource collected in
// `strings` to be moved with the manifest's.
void moveXmlResourceAuthorities(CompiledResources& resources, const Text& oldPackage, const Text& newPackage,
                                std::map<Text, Text>& moved, std::set<std::uint32_t>& strings,
                                PackageIdentifierCounts& counts) {
  for (std::size_t file = 0; file < resources.xmlResources.size(); ++file) {
    BinaryXml& xml = resources.xmlResources[file].xml;
    for (const BinaryXmlElement& element : xml.startElements()) {
      for (const XmlAuthorityAttribute& wanted : kXmlAuthorityAttributes) {
        const BinaryXmlNode& node = xml.nodes()[element.node];
        const std::optional<std::size_t> index = xml.findAndroidAttribute(node, wanted.id, wanted.name);
        if (!index) continue;
        const BinaryXmlAttribute& attribute = node.attributes[*index];
        if (resources.table && namesStringResource(*resources.table, attribute.value)) {
          strings.insert(attribute.value.data);
          continue;
        }
        const std::optional<Text> value = xml.stringValue(attribute);
        if (!value) continue;
        if (std::optional<Text> result = moveAuthorities(*value, oldPackage, newPackage, moved, counts)) {
          xml.setStringValue(element.node, *index, *result);
          resources.editedXmlResources.insert(file);
        }
      }
    }
  }
}

void renamePackage(CompiledResources& resources, std::size_t root, std::size_t packageAttribute,
                   const Text& oldPackage, const Text& newPackage, BinaryIdentityOutcome& outcome) {
  BinaryXml& manifest = resources.manifest;
  // Class names first, while the package still resolves them as Android did.
  for (const BinaryXmlElement& element : manifest.startElements()) {
    const std::size_t n = element.node;
    const BinaryXmlNode& node = manifest.nodes()[n];
    auto qualify = [&](std::size_t index) {
      const std::optional<Text> name = manifest.stringValue(manifest.nodes()[n].attributes[index]);
      if (!name) return;
      const Text whole = wholeClassName(*name, oldPackage);
      if (whole != *name) manifest.setStringValue(n, index, whole);
    };
    if (element.name == u"meta-data") {
      // The support library resolves only a leading dot against the package.
      const BinaryXmlAttribute* name = androidAttribute(manifest, n, android_attr::kName, u"name");
      const std::optional<std::size_t> value = manifest.findAndroidAttribute(node, android_attr::kValue, u"value");
      const std::optional<Text> valueText = value ? manifest.stringValue(node.attributes[*value]) : std::nullopt;
      if (name && manifest.stringValue(*name) == Text(kParentActivityMetaData) && valueText &&
          valueText->starts_with(u".")) {
        qualify(*value);
      }
      continue;
    }
    for (const ClassNameAttribute& wanted : kClassNameAttributes) {
      if (element.name != wanted.element) continue;
      if (const std::optional<std::size_t> index = manifest.findAndroidAttribute(node, wanted.id, wanted.name)) {
        qualify(*index);
      }
    }
  }
  manifest.setStringValue(root, packageAttribute, newPackage);
  // The table's own package carries the manifest's name, as a packer gives it.
  if (resources.table) resources.table->renamePackage(oldPackage, newPackage);

  // The permissions the client defines under its package.
  std::map<Text, Text>& renamed = outcome.renamed;
  for (const BinaryXmlElement& element : manifest.startElements()) {
    if (!definesPermission(element.name)) continue;
    const BinaryXmlNode& node = manifest.nodes()[element.node];
    const std::optional<std::size_t> index = manifest.findAndroidAttribute(node, android_attr::kName, u"name");
    if (!index) continue;
    const std::optional<Text> name = manifest.stringValue(node.attributes[*index]);
    if (!name) continue;
    if (std::optional<Text> moved = identifierUnderPackage(*name, oldPackage, newPackage)) renamed.emplace(*name, *moved);
  }
  std::map<Text, Text> authorities;
  std::set<std::uint32_t> authorityStrings;
  for (const BinaryXmlElement& walked : manifest.startElements()) {
    const std::size_t n = walked.node;
    const BinaryXmlNode& node = manifest.nodes()[n];
    const Text& element = walked.name;
    // Places that define or name a permission.
    std::vector<std::size_t> places;
    for (const auto& [id, name] : std::initializer_list<std::pair<std::uint32_t, const char16_t*>>{
             {android_attr::kPermission, u"permission"},
             {android_attr::kReadPermission, u"readPermission"},
             {android_attr::kWritePermission, u"writePermission"},
             {kPermissionGroup, u"permissionGroup"}}) {
      if (std::optional<std::size_t> index = manifest.findAndroidAttribute(node, id, name)) places.push_back(*index);
    }
    if (definesPermission(element) || element.starts_with(u"uses-permission")) {
      if (std::optional<std::size_t> index = manifest.findAndroidAttribute(node, android_attr::kName, u"name")) {
        places.push_back(*index);
      }
    }
    for (std::size_t index : places) {
      const std::optional<Text> value = manifest.stringValue(manifest.nodes()[n].attributes[index]);
      if (!value) continue;
      if (const auto found = renamed.find(*value); found != renamed.end()) {
        manifest.setStringValue(n, index, found->second);
        ++outcome.identifiers.permissions;
      }
    }
    // Each authority of a provider, a ';'-separated list.
    if (element != u"provider") continue;
    const std::optional<std::size_t> index = manifest.findAndroidAttribute(node, android_attr::kAuthorities, u"authorities");
    if (!index) continue;
    const BinaryXmlAttribute& attribute = manifest.nodes()[n].attributes[*index];
    if (resources.table && namesStringResource(*resources.table, attribute.value)) {
      authorityStrings.insert(attribute.value.data);
      continue;
    }
    const std::optional<Text> value = manifest.stringValue(attribute);
    if (!value) continue;
    const std::optional<Text> result =
        moveAuthorities(*value, oldPackage, newPackage, authorities, outcome.identifiers);
    if (result) manifest.setStringValue(n, *index, *result);
  }
  moveXmlResourceAuthorities(resources, oldPackage, newPackage, authorities, authorityStrings, outcome.identifiers);
  // The strings that name authorities, in every configuration that has one,
  // each once however many places name it.
  if (resources.table) {
    for (const std::uint32_t id : authorityStrings) {
      resources.table->editString(id, [&](const ResTableConfig&, const Text& text) {
        return moveAuthorities(text, oldPackage, newPackage, authorities, outcome.identifiers);
      });
    }
  }
  renamed.insert(authorities.begin(), authorities.end());
}

// The resource's value in each configuration, an alias (a value that
// names another drawable) followed to that drawable's configurations: the
// resource and configuration that hold each file.
struct PictureFile {
  std::uint32_t id;
  const ResTableConfig* config;
  std::string path;
};
void collectPictureFiles(const ResourceTable& table, std::uint32_t id, int depth, std::vector<PictureFile>& out) {
  if (depth > kDeepestPictureAlias) return;
  for (const ResourceValue& value : table.values(id)) {
    if (value.complex) continue;
    if (value.value.isReference()) {
      collectPictureFiles(table, value.value.data, depth + 1, out);
    } else if (value.value.type == res::ResValue::String) {
      const std::string path = platform::encodeUtf8(table.globalStrings().string(value.value.data).value_or(Text()));
      if (!path.empty()) out.push_back({id, value.config, path});
    }
  }
}

// The picture resources of a change: the icon and the round icon, or the loading background.
std::vector<std::uint32_t> pictureResources(const CompiledResources& resources, Setting picture) {
  std::vector<std::uint32_t> ids;
  if (!resources.table) return ids;
  if (picture == Setting::Background) {
    if (const std::optional<std::uint32_t> id = resources.table->findId(u"drawable", u"myloadingbg")) ids.push_back(*id);
    return ids;
  }
  const std::optional<std::size_t> application = applicationElement(resources.manifest);
  if (!application) return ids;
  for (const auto& [id, name] : {std::pair{android_attr::kIcon, u"icon"}, std::pair{android_attr::kRoundIcon, u"roundIcon"}}) {
    const BinaryXmlAttribute* icon = androidAttribute(resources.manifest, *application, id, name);
    if (icon && icon->value.isReference() && std::find(ids.begin(), ids.end(), icon->value.data) == ids.end()) {
      ids.push_back(icon->value.data);
    }
  }
  return ids;
}

std::vector<PictureFile> pictureFiles(const CompiledResources& resources, Setting picture) {
  std::vector<PictureFile> files;
  for (const std::uint32_t id : pictureResources(resources, picture)) collectPictureFiles(*resources.table, id, 0, files);
  return files;
}

// The picture files among them, each once.
std::vector<std::string> picturePaths(const std::vector<PictureFile>& files) {
  std::vector<std::string> out;
  for (const PictureFile& file : files) {
    if (!file.path.ends_with(".xml") && std::find(out.begin(), out.end(), file.path) == out.end()) {
      out.push_back(file.path);
    }
  }
  return out;
}

// Writes `bytes` into `directory` under `name`.
std::optional<Text> writeFileIn(const Text& directory, TextView name, BytesView bytes) {
  Text path = directory;
  if (!path.empty() && path.back() != platform::kPathSeparator) path += platform::kPathSeparator;
  path += name;
  return platform::writeWholeFileAtomically(path, bytes) ? std::optional<Text>(path) : std::nullopt;
}

}  // namespace

namespace {

// `resource` says where the package names the picture, for a package without one.
ChangeOutcome pictureChange(const std::optional<Text>& source, const std::optional<std::vector<std::string>>& entries,
                            TextView resource, std::vector<StoredFileEntry>& stored) {
  if (!source || source->empty() || !platform::isFile(*source)) return missingFile(source.value_or(Text()));
  if (!isPicture(*source)) return refusedValue(ChangeCause::NotAPicture, *source);
  if (!entries || entries->empty()) return anchorNotFound(ChangeCause::PictureMissing, Text(resource));
  for (const std::string& entry : *entries) stored.push_back({entry, *source});
  return kChanged;
}

}  // namespace

void logBinaryRoadRefused(JobLog& log, TextView why) {
  log.append(u"\r\n无法直接修改安装包：" + Text(why) + u"，改用apktool\r\n");
}

std::optional<CompiledResources> readCompiledResources(const ZipArchive& archive, Text& why) {
  const ZipEntry* manifestEntry = findEntry(archive, kManifestEntry);
  if (!manifestEntry) {
    why = u"安装包中没有 AndroidManifest.xml";
    return std::nullopt;
  }
  const std::optional<Bytes> manifestBytes = archive.content(*manifestEntry);
  if (!manifestBytes) {
    why = u"无法读取 AndroidManifest.xml";
    return std::nullopt;
  }
  std::string reason;
  std::optional<BinaryXml> manifest = BinaryXml::parse(*manifestBytes, reason);
  if (!manifest) {
    why = u"AndroidManifest.xml 已损坏（" + platform::decodeUtf8(reason) + u"）";
    return std::nullopt;
  }
  CompiledResources resources{std::move(*manifest), std::nullopt, {}, {}};
  if (const ZipEntry* tableEntry = findEntry(archive, kTableEntry)) {
    const std::optional<Bytes> tableBytes = archive.content(*tableEntry);
    if (!tableBytes) {
      why = u"无法读取 resources.arsc";
      return std::nullopt;
    }
    resources.table = ResourceTable::parse(*tableBytes, reason);
    if (!resources.table) {
      why = u"resources.arsc 已损坏（" + platform::decodeUtf8(reason) + u"）";
      return std::nullopt;
    }
    std::optional<std::vector<CompiledXmlResource>> xmlResources = readXmlResources(archive, *resources.table, why);
    if (!xmlResources) return std::nullopt;
    resources.xmlResources = std::move(*xmlResources);
  }
  return resources;
}

std::optional<PackageInPlace> openPackageInPlace(JobLog& log, const Text& apkPath) {
  ZipOutcome opened;
  std::optional<ZipArchive> archive = ZipArchive::open(apkPath, opened);
  if (!archive) {
    logBinaryRoadRefused(log, describeZipOutcome(opened));
    return std::nullopt;
  }
  Text why;
  std::optional<CompiledResources> resources = readCompiledResources(*archive, why);
  if (!resources) {
    logBinaryRoadRefused(log, why);
    return std::nullopt;
  }
  return PackageInPlace{std::move(*archive), std::move(*resources)};
}

TextView pictureResourceWords(Setting picture) {
  return picture == Setting::Icon ? TextView(u"AndroidManifest.xml <application android:icon>")
                                  : TextView(u"drawable/myloadingbg");
}

std::optional<ChangeSetOutcome> inPlaceOutcomes(const ChangeSet& changes, CodeConstants* code,
                                                std::optional<BinaryIdentityOutcome>& identity,
                                                const std::function<ChangeOutcome(Setting)>& picture,
                                                const std::vector<Text>& removedIconXml,
                                                const ChangeSetOutcome& assetOutcome, TextView& apktoolOnly) {
  if (identity && code && !identity->renamed.empty()) {
    if (const std::optional<int> moved = code->moveStrings(identity->renamed)) {
      identity->identifiers.codeStrings = *moved;
    } else {
      identity->package = {ChangeStatus::WriteFailed};
    }
  }
  ChangeSetOutcome outcome;
  for (std::size_t index = 0; index < kSettingChangeCount; ++index) {
    const auto change = static_cast<SettingChange>(index);
    if (!changes.asks(change)) continue;
    // Each in-place writer of the changes table; one that no case names stops the build.
    switch (changeInfo(change).inPlace) {
      case InPlaceWriter::CodeConstant:
        outcome.changes.push_back(code->apply(change, changes));
        break;
      case InPlaceWriter::Identity:
        outcome.changes.push_back({Setting::AppName, identity->name});
        outcome.changes.push_back({Setting::PackageName, identity->package});
        outcome.packageIdentifiers = identity->identifiers;
        break;
      case InPlaceWriter::LauncherIcon:
        outcome.changes.push_back({Setting::Icon, picture(Setting::Icon)});
        if (outcome.changes.back().outcome.changed()) outcome.removedIconXml = removedIconXml;
        break;
      case InPlaceWriter::LoadingBackground:
        outcome.changes.push_back({Setting::Background, picture(Setting::Background)});
        break;
      case InPlaceWriter::AssetFiles:
        for (const AppliedChange& applied : assetOutcome.changes) {
          if (kSettingsTable[static_cast<std::size_t>(applied.setting)].change == change) outcome.changes.push_back(applied);
        }
        break;
      case InPlaceWriter::ApktoolOnly:
        apktoolOnly = changeInfo(change).apktoolOnly;
        return std::nullopt;
    }
  }
  return outcome;
}

std::optional<std::uint32_t> labelResource(const BinaryXml& manifest) {
  const std::optional<std::size_t> application = manifest.findElement(u"application", 1);
  if (!application) return std::nullopt;
  const BinaryXmlNode& node = manifest.nodes()[*application];
  const std::optional<std::size_t> label = manifest.findAndroidAttribute(node, android_attr::kLabel, u"label");
  if (!label || !node.attributes[*label].value.isReference()) return std::nullopt;
  return node.attributes[*label].value.data;
}

Text applicationName(const CompiledResources& resources) {
  const BinaryXml& manifest = resources.manifest;
  const std::optional<std::size_t> application = applicationElement(manifest);
  if (!application) return {};
  const BinaryXmlAttribute* label = androidAttribute(manifest, *application, android_attr::kLabel, u"label");
  if (!label) return {};
  if (!label->value.isReference()) return manifest.stringValue(*label).value_or(Text());
  if (!resources.table) return {};
  return shownString(resources.table->strings(label->value.data));
}

Text shownString(std::vector<ConfigString> strings) {
  // Of equals, the first in the order of the folders a project lists them in.
  std::stable_sort(strings.begin(), strings.end(), [](const ConfigString& a, const ConfigString& b) {
    return a.config->qualifiers() < b.config->qualifiers();
  });
  std::vector<ResourceQualifiers> configurations;
  for (const ConfigString& value : strings) configurations.push_back(configQualifiers(*value.config));
  const std::optional<std::size_t> shown = defaultDeviceChoice(configurations);
  return shown ? strings[*shown].text : Text();
}

BinaryIdentityOutcome renameInPlace(CompiledResources& resources, const std::optional<Text>& newName,
                                    const std::optional<Text>& newPackage) {
  BinaryIdentityOutcome outcome{{ChangeStatus::NothingToChange}, {ChangeStatus::NothingToChange}, {}, {}};
  const Text oldPackage = manifestPackage(resources.manifest);
  if (newPackage && !isValidPackageName(*newPackage)) {
    const ChangeOutcome refused = refusedValue(ChangeCause::NotAPackageName, *newPackage);
    return {refused, refused, {}, {}};
  }
  if (newName && newName->empty() && !applicationName(resources).empty()) {
    const ChangeOutcome refused = refusedValue(ChangeCause::EmptyName, Text());
    return {refused, refused, {}, {}};
  }
  if (newName && *newName != applicationName(resources)) {
    outcome.name = renameApplication(resources, *newName);
    // The manifest holds no label to change, or the table not the string it names.
    if (outcome.name.failed() && outcome.name.cause == ChangeCause::Unknown) {
      const std::optional<std::size_t> application = applicationElement(resources.manifest);
      const bool labelled =
          application && androidAttribute(resources.manifest, *application, android_attr::kLabel, u"label");
      outcome.name = labelled ? anchorNotFound(ChangeCause::NameNotDefined, Text(u"resources.arsc"))
                              : anchorNotFound(ChangeCause::LabelMissing, Text(u"AndroidManifest.xml"));
    }
  }
  if (newPackage) {
    const std::optional<std::size_t> root = resources.manifest.findElement(u"manifest", 0);
    const std::optional<std::size_t> attribute =
        root ? resources.manifest.findPlainAttribute(resources.manifest.nodes()[*root], u"package") : std::nullopt;
    if (!attribute || oldPackage.empty()) {
      outcome.package = anchorNotFound(ChangeCause::PackageMissing, Text(u"AndroidManifest.xml"));
    } else if (*newPackage != oldPackage) {
      renamePackage(resources, *root, *attribute, oldPackage, *newPackage, outcome);
      outcome.package = kChanged;
    }
  }
  return outcome;
}

std::vector<std::string> iconEntries(const CompiledResources& resources) {
  return picturePaths(pictureFiles(resources, Setting::Icon));
}

std::vector<std::string> backgroundEntries(const CompiledResources& resources) {
  return picturePaths(pictureFiles(resources, Setting::Background));
}

std::optional<std::vector<std::string>> takePictureEntries(CompiledResources& resources, Setting picture, Text& why,
                                                           std::vector<Text>* removedXml, bool picturesElsewhere) {
  const Text word(kSettingsTable[static_cast<std::size_t>(picture)].word);
  const std::vector<PictureFile> files = pictureFiles(resources, picture);
  std::vector<std::string> entries = picturePaths(files);
  if (files.empty() && picturesElsewhere) return entries;
  if (files.empty()) {
    why = u"资源表中找不到" + word;
    return std::nullopt;
  }
  // Each resource (the icon, the round icon) keeps a picture of its own.
  for (const std::uint32_t id : pictureResources(resources, picture)) {
    std::vector<PictureFile> own;
    collectPictureFiles(*resources.table, id, 0, own);
    if (!picturesElsewhere && !own.empty() && picturePaths(own).empty()) {
      why = word + u"没有位图，只有 XML 图形";
      return std::nullopt;
    }
  }
  std::set<std::pair<std::uint32_t, const ResTableConfig*>> removed;
  for (const PictureFile& file : files) {
    if (!file.path.ends_with(".xml") || !removed.emplace(file.id, file.config).second) continue;
    if (!resources.table->removeValue(file.id, *file.config)) {
      why = u"无法从资源表中去掉" + word + u"的 XML 图形（" + platform::decodeUtf8(file.path) + u"）";
      return std::nullopt;
    }
    if (removedXml) {
      const std::string_view path(file.path);
      removedXml->push_back(platform::decodeUtf8(path.starts_with("res/") ? path.substr(4) : path));
    }
  }
  return entries;
}

InPlaceAssembly assembleInPlace(const JobContext& context, const ZipPlace& apkPath, const ProjectLayout& project,
                                const CompiledResources& resources, const Text& editsDirectory,
                                std::vector<StoredFileEntry> stored, const std::vector<std::string>& leftOut,
                                bool codeRebuilt) {
  context.log.append(Text(codeRebuilt ? kBinaryRoadWithCodeLine : kBinaryRoadLine));
  if (const std::optional<Text> path = writeFileIn(editsDirectory, u"AndroidManifest.xml", resources.manifest.write())) {
    stored.push_back({kManifestEntry, *path});
  } else {
    context.log.appendFailure(u"\r\n写入清单失败：" + editsDirectory + u"\r\n");
    return InPlaceAssembly::Failed;
  }
  if (resources.table) {
    const std::optional<Text> path = writeFileIn(editsDirectory, u"resources.arsc", resources.table->write());
    if (!path) {
      context.log.appendFailure(u"\r\n写入资源表失败：" + editsDirectory + u"\r\n");
      return InPlaceAssembly::Failed;
    }
    stored.push_back({kTableEntry, *path});
  }
  for (const std::size_t file : resources.editedXmlResources) {
    const CompiledXmlResource& resource = resources.xmlResources[file];
    const Text name = u"compiled-xml-" + decimalText(static_cast<long long>(file + 1)) + u".xml";
    const std::optional<Text> path = writeFileIn(editsDirectory, name, resource.xml.write());
    if (!path) {
      context.log.appendFailure(u"\r\n写入资源文件失败：" + platform::decodeUtf8(resource.entry) + u"\r\n");
      return InPlaceAssembly::Failed;
    }
    stored.push_back({resource.entry, *path});
  }
  PackageCopyPlan plan;
  plan.leaveOut = [leftOut = std::set<std::string>(leftOut.begin(), leftOut.end())](const ZipEntry& entry) {
    return isSignatureEntry(entry.name) || leftOut.contains(entry.name);
  };
  plan.storedFiles = std::move(stored);
  plan.stopped = [&context] { return jobCancelled(context); };
  const Text dist = platform::withoutTrailingSeparator(project.distDirectory());
  if (!platform::createDirectoryChain(dist)) {
    logWriteFailure(context.log, dist, {ZipProblem::CannotWrite, {}});
    return InPlaceAssembly::Failed;
  }
  const ZipOutcome copied = copyPackage(apkPath, project.buildOutput(), plan);
  if (copied.problem == ZipProblem::Stopped) {
    context.log.appendFailure(cancelledLine(Text(roadStepTitle(RoadStep::Build))));
    return InPlaceAssembly::Failed;
  }
  // apktool would write to the same place: a write that failed fails the build.
  if (isWriteFailure(copied)) {
    logWriteFailure(context.log, project.buildOutput(), copied);
    return InPlaceAssembly::Failed;
  }
  if (!copied.ok()) {
    logBinaryRoadRefused(context.log, describeZipOutcome(copied));
    return InPlaceAssembly::Refused;
  }
  context.log.append(u"\r\n==========完成==========\r\n");
  return InPlaceAssembly::Built;
}

namespace {

// The client's settings on this road: those its asset files in the project
// hold, the name and package as its manifest and table give them.
ClientSettings settingsInPlace(const ProjectLayout& assetFiles, const CompiledResources& resources) {
  ClientSettings current = readClientSettings(assetFiles);
  current.setValue(Setting::AppName, applicationName(resources));
  current.setValue(Setting::PackageName, manifestPackage(resources.manifest));
  return current;
}

// The re-brand in place of an opened package, with `resources` as the
// re-brand's own copy to edit. Without `shared` settings the project's asset
// files are taken out of the package first, and the archive (then this
// re-brand's own, `owned`) is let go before the copy; with them the project
// holds the asset files already.
std::optional<RoadOutcome> editInPlace(const JobContext& context, const Text& apkPath, const ZipArchive& archive,
                                       ZipArchive* owned, CompiledResources resources, const ClientSettings* shared,
                                       const ProjectLayout& project, const ChangeSet& changes, const SigningKey& key,
                                       KeystoreInAdvance* keystore, const StepListener& onStep) {
  // A picture that is none fails on every road: refused before any work.
  if (const std::optional<AppliedChange> refused = refusedPicture(changes)) {
    reportChange(context.log, refused->setting, refused->outcome);
    return RoadOutcome{RoadStep::Changes, std::nullopt};
  }
  Text why;
  // The settings kept in the code: only the dex files that hold them are decoded.
  std::optional<CodeConstants> code;
  if (asksCodeConstants(changes)) {
    code.emplace(project);
    if (!code->locate(archive, changes, why)) {
      logBinaryRoadRefused(context.log, why);
      return std::nullopt;
    }
  }
  std::map<Setting, std::optional<std::vector<std::string>>> pictureEntries;
  std::vector<Text> removedIconXml;
  for (const Setting picture : {Setting::Icon, Setting::Background}) {
    const std::optional<Text>& source = changes.asked(picture);
    if (source && resources.table) {
      std::optional<std::vector<std::string>> entries =
          takePictureEntries(resources, picture, why, picture == Setting::Icon ? &removedIconXml : nullptr);
      // A resource the table lacks fails as the change; one it holds otherwise goes to apktool.
      if (!entries && !pictureFiles(resources, picture).empty()) {
        logBinaryRoadRefused(context.log, why);
        return std::nullopt;
      }
      pictureEntries[picture] = std::move(entries);
    }
  }
  if (!shared) {
    const ZipOutcome extracted = extractAssetFiles(apkPath, project);
    if (isWriteFailure(extracted)) {
      context.log.appendFailure(u"\r\n无法写入项目目录：" + extractionTarget(project, extracted) + u"\r\n");
      return RoadOutcome{RoadStep::Unpack, std::nullopt};
    }
    if (!extracted.ok()) {
      logBinaryRoadRefused(context.log, describeZipOutcome(extracted));
      return std::nullopt;
    }
  }
  const ClientSettings current = shared ? *shared : settingsInPlace(project, resources);

  // Identity, pictures: here; the asset files: by their own changes.
  std::vector<StoredFileEntry> stored;
  ChangeSet assetChanges;
  for (const SettingInfo& info : kSettingsTable) {
    if (writesOnlyAssets(info.change) && changes.asked(info.setting)) {
      assetChanges.ask(info.setting, *changes.asked(info.setting));
    }
  }
  const ChangeSetOutcome assetOutcome = applyChangeSet(project, current, assetChanges);
  std::optional<BinaryIdentityOutcome> identity;
  if (changes.asks(SettingChange::Identity)) {
    identity = renameInPlace(resources, changes.asked(Setting::AppName), changes.asked(Setting::PackageName));
    // Code that names a moved identifier moves with it: the dex files whose
    // code loads one are decoded and rebuilt too.
    if (!identity->renamed.empty()) {
      if (!code) code.emplace(project);
      if (!code->locateStrings(archive, identity->renamed, why)) {
        logBinaryRoadRefused(context.log, why);
        return std::nullopt;
      }
    }
  }
  RoadOutcome road;
  if (code && !code->decode(context, archive)) {
    road.failedStep = RoadStep::Build;
    return road;
  }
  TextView apktoolOnly;
  const std::optional<ChangeSetOutcome> outcomes = inPlaceOutcomes(
      changes, code ? &*code : nullptr, identity,
      [&](Setting picture) {
        return pictureChange(changes.asked(picture), pictureEntries[picture], pictureResourceWords(picture), stored);
      },
      removedIconXml, assetOutcome, apktoolOnly);
  if (!outcomes) {
    logBinaryRoadRefused(context.log, apktoolOnly);
    return std::nullopt;
  }
  const ChangeSetOutcome& outcome = *outcomes;
  reportChangeSet(context.log, outcome);
  if (!outcome.succeeded() || jobCancelled(context)) {
    road.failedStep = RoadStep::Changes;
    return road;
  }
  const std::size_t storedBeforeCode = stored.size();
  if (code && onStep) onStep(RoadStep::Build);
  if (code && !code->build(context, stored)) {
    road.failedStep = RoadStep::Build;
    return road;
  }
  const bool codeRebuilt = stored.size() > storedBeforeCode;

  // The asset files, as the changes that wrote them name them.
  for (const ProjectFile file : assetOutcome.writtenAssetFiles()) {
    const std::string name = packageEntryName(file);
    const bool listed = std::any_of(stored.begin(), stored.end(), [&](const StoredFileEntry& s) { return s.name == name; });
    if (!listed && platform::isFile(project.file(file))) stored.push_back({name, project.file(file)});
  }
  if (owned) owned->close();
  switch (assembleInPlace(context, apkPath, project, resources, project.projectDirectory(), std::move(stored), {},
                          codeRebuilt)) {
    case InPlaceAssembly::Built:
      break;
    case InPlaceAssembly::Refused:
      return std::nullopt;
    case InPlaceAssembly::Failed:
      road.failedStep = RoadStep::Build;
      return road;
  }
  // No unpack record here: the package it was made from is `apkPath`.
  if (onStep) onStep(RoadStep::Sign);
  road.signing = signStep(context, project, key, keystore, variantOrigin(changes, apkPath));
  road.failedStep = failedStepOf(*road.signing);
  return road;
}

}  // namespace

std::optional<ClientInPlace> openClientInPlace(JobLog& log, const Text& apkPath, const ProjectLayout& assetFiles) {
  std::optional<PackageInPlace> opened = openPackageInPlace(log, apkPath);
  if (!opened) return std::nullopt;
  ClientSettings settings = settingsInPlace(assetFiles, opened->resources);
  return ClientInPlace{apkPath, std::move(*opened), std::move(settings)};
}

RoadResult rebrandInPlace(const JobContext& context, const Text& apkPath, const ProjectLayout& project,
                          const ChangeSet& changes, const SigningKey& key, KeystoreInAdvance* keystore,
                          const StepListener& onStep) {
  std::optional<PackageInPlace> opened = openPackageInPlace(context.log, apkPath);
  if (!opened) return std::nullopt;
  return RoadResult(editInPlace(context, apkPath, opened->archive, &opened->archive, std::move(opened->resources),
                                nullptr, project, changes, key, keystore, onStep));
}

RoadResult rebrandInPlace(const JobContext& context, const ClientInPlace& client, const ProjectLayout& project,
                          const ChangeSet& changes, const SigningKey& key, KeystoreInAdvance* keystore,
                          const StepListener& onStep) {
  return RoadResult(editInPlace(context, client.apkPath, client.package.archive, nullptr, client.package.resources,
                                &client.settings, project, changes, key, keystore, onStep));
}

}  // namespace pendrok
