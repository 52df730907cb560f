#include "road/PackageSettings.h"

#include <algorithm>

#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "road/AssetsOnlyRoad.h"
#include "road/inplace/BinaryRoad.h"
#include "road/inplace/CodeConstants.h"
#include "settings/DefaultDevice.h"
#include "settings/PicturePreview.h"
#include "package/BinaryXml.h"
#include "package/ResourceTable.h"
#include "package/SplitSet.h"
#include "package/ZipArchive.h"

namespace pendrok {

namespace {

// The name the scratch directory's files are laid out under, as a project's.
constexpr char16_t kScratchPackage[] = u"package.apk";
// Where a split set's parts are taken out to, inside the scratch directory.
constexpr char16_t kSetFolder[] = u"split-set";

Text shown(std::string_view entry) { return platform::decodeUtf8(entry); }

TextView wordOf(Setting setting) { return settingInfo(setting).word; }

// The class a setting kept in code lives in: the one file its change's row names.
Text classOf(Setting setting) {
  const ChangeInfo& row = changeInfo(settingInfo(setting).change);
  return row.files.count == 1 ? shown(classOfSmaliFile(row.files.files[0])) : Text();
}

// One package of what is read: the package itself, or one split of a set
// (the base first).
struct Part {
  ZipPlace place;
  std::string name;  // as the operator knows it
  ZipArchive archive;
  std::optional<ResourceTable> table;
};

// The package or the set opened: its parts, the base's manifest and table.
struct OpenedClient {
  std::vector<Part> parts;
  std::optional<CompiledResources> base;
};

std::optional<Part> openPart(const ZipPlace& place, std::string name, Text& why) {
  ZipOutcome zip;
  std::optional<ZipArchive> archive = ZipArchive::open(place, zip);
  if (!archive) {
    why = platform::decodeUtf8(name) + u" 无法读取：" + describeZipOutcome(zip);
    return std::nullopt;
  }
  return Part{place, std::move(name), std::move(*archive), std::nullopt};
}

// A split's resource table; none when it has none. False, with the reason,
// when it is damaged.
bool readSplitTable(Part& part, Text& why) {
  const ZipEntry* entry = part.archive.find("resources.arsc");
  if (!entry) return true;
  const std::optional<Bytes> bytes = part.archive.content(*entry);
  std::string reason;
  if (bytes) part.table = ResourceTable::parse(*bytes, reason);
  if (!part.table) {
    why = shown(part.name) + u" 的 resources.arsc 已损坏" + (reason.empty() ? Text() : u"（" + shown(reason) + u"）");
    return false;
  }
  return true;
}

// A part's resource table: the base's is read with its manifest; none for a
// part without one.
const ResourceTable* tableOf(const OpenedClient& client, std::size_t part) {
  if (part == 0) return client.base->table ? &*client.base->table : nullptr;
  return client.parts[part].table ? &*client.parts[part].table : nullptr;
}

// The name the launcher shows: the base's literal label, or the label's
// string in the configuration the default device picks among those of the
// base and every split (a language split adds its translations).
Text shownName(const OpenedClient& client) {
  if (client.parts.size() == 1) return applicationName(*client.base);
  const std::optional<std::uint32_t> label = labelResource(client.base->manifest);
  if (!label) return applicationName(*client.base);
  std::vector<ConfigString> strings;
  for (std::size_t part = 0; part < client.parts.size(); ++part) {
    if (const ResourceTable* table = tableOf(client, part)) {
      for (ConfigString& value : table->strings(*label)) strings.push_back(std::move(value));
    }
  }
  return shownString(std::move(strings));
}

// A picture file of a resource in one configuration, as apktool would lay it
// out in a project: res/<folder>/<name><extension>.
struct PictureEntry {
  std::size_t part = 0;
  std::string entry;  // the file's entry in that part
  Text folder;        // "mipmap-xhdpi-v4"
  Text name;          // "ic_launcher"
  Text extension;     // ".png", ".9.png"
};

// The extension of an entry's file name, from its first dot.
Text extensionOf(std::string_view entry) {
  const std::size_t slash = entry.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? entry : entry.substr(slash + 1);
  const std::size_t dot = file.find('.');
  return dot == std::string_view::npos ? Text() : shown(file.substr(dot));
}

// A resource by its type and name.
struct NamedResource {
  Text type;
  Text name;
};

// The resource the project's reader would look for: the icon that
// <application> names (else @drawable/ic_launcher), or the loading background.
NamedResource pictureResource(const OpenedClient& client, Setting picture) {
  if (picture == Setting::Background) return {Text(kLoadingBackgroundType), Text(kLoadingBackgroundName)};
  const BinaryXml& manifest = client.base->manifest;
  const NamedResource fallback{Text(kDefaultIconType), Text(kDefaultIconName)};
  const std::optional<std::size_t> application = manifest.findElement(u"application", 1);
  if (!application) return fallback;
  const BinaryXmlNode& node = manifest.nodes()[*application];
  const std::optional<std::size_t> icon = manifest.findAndroidAttribute(node, android_attr::kIcon, u"icon");
  const ResourceTable* table = tableOf(client, 0);
  if (!icon || !table || !node.attributes[*icon].value.isReference()) return fallback;
  const std::optional<pendrok::ResourceName> named = table->nameOf(node.attributes[*icon].value.data);
  if (!named) return fallback;
  return {named->type, named->entry};
}

// Every file of the resource in every part, as a project would hold them: a
// configuration whose value is a file of the resource's own (an alias is no
// file of it, as apktool writes it into values/).
std::vector<PictureEntry> pictureEntries(const OpenedClient& client, const NamedResource& resource) {
  std::vector<PictureEntry> out;
  for (std::size_t part = 0; part < client.parts.size(); ++part) {
    const ResourceTable* table = tableOf(client, part);
    if (!table) continue;
    const std::optional<std::uint32_t> id = table->findId(resource.type, resource.name);
    if (!id) continue;
    for (const ResourceValue& value : table->values(*id)) {
      if (value.complex || value.value.type != res::ResValue::String) continue;
      const std::string path = platform::encodeUtf8(table->globalStrings().string(value.value.data).value_or(Text()));
      if (path.empty()) continue;
      const std::string qualifiers = value.config->qualifiers();
      Text folder = resource.type + (qualifiers.empty() ? Text() : u"-" + shown(qualifiers));
      out.push_back({part, path, std::move(folder), resource.name, extensionOf(path)});
    }
  }
  return out;
}

// The picture the project's reader would show (previewPicture).
std::optional<PictureEntry> shownPicture(const std::vector<PictureEntry>& entries, TextView type,
                                         TextView preferredDensity) {
  std::vector<PictureCandidate> candidates;
  for (const PictureEntry& entry : entries) candidates.push_back({entry.folder, entry.extension});
  const std::optional<std::size_t> chosen = previewChoice(candidates, type, preferredDensity);
  if (!chosen) return std::nullopt;
  return entries[*chosen];
}

// A name the table gives that may stand in a path: no separator, no
// drive, not "." or "..".
bool safePathPart(TextView part) {
  if (part.empty() || part == u"." || part == u"..") return false;
  return std::none_of(part.begin(), part.end(), [](char16_t c) {
    return c == u'/' || c == u'\\' || c == u':' || c < 0x20;
  });
}

// The entry's content into `path`, its folders made; false when it cannot be
// read or written.
bool takeOut(const ZipArchive& archive, const ZipEntry& entry, const Text& path) {
  const Text directory = platform::directoryPart(path);
  if (!directory.empty() && !platform::createDirectoryChain(directory)) return false;
  std::optional<platform::FileReplacement> file = platform::FileReplacement::begin(path);
  if (!file) return false;
  bool written = true;
  const ZipOutcome read = archive.readContent(entry, [&](BytesView piece) { written = written && file->write(piece); });
  return read.ok() && written && file->commit();
}

void setKnown(PackageSettings& settings, Setting setting, Text value) {
  settings.values.setValue(setting, std::move(value));
  settings.readings[static_cast<std::size_t>(setting)] = {SettingState::Known, {}};
}

void setMissing(PackageSettings& settings, Setting setting, Text why) {
  settings.values.setValue(setting, Text());
  settings.readings[static_cast<std::size_t>(setting)] = {SettingState::Missing, std::move(why)};
}

void readPicture(PackageSettings& settings, const OpenedClient& client, const ProjectLayout& scratch,
                 Setting picture) {
  const NamedResource resource = pictureResource(client, picture);
  const std::vector<PictureEntry> entries = pictureEntries(client, resource);
  const std::optional<PictureEntry> chosen = shownPicture(
      entries, resource.type, picture == Setting::Icon ? kIconPreviewDensity : kBackgroundPreviewDensity);
  if (!chosen) {
    const Text named = u"（@" + resource.type + u"/" + resource.name + u"）";
    setMissing(settings, picture,
               entries.empty() ? u"资源表中找不到" + Text(wordOf(picture)) + named
                               : Text(wordOf(picture)) + named + u"没有位图，只有 XML 图形");
    return;
  }
  const Part& part = client.parts[chosen->part];
  const ZipEntry* entry = part.archive.find(chosen->entry);
  if (!entry) {
    setMissing(settings, picture, shown(part.name) + u" 中没有 " + shown(chosen->entry));
    return;
  }
  const bool laidOut = safePathPart(chosen->folder) && safePathPart(chosen->name) &&
                       (chosen->extension.empty() || safePathPart(chosen->extension));
  const Text path = laidOut ? platform::joinedPath(platform::joinedPath(platform::joinedPath(scratch.projectDirectory(), u"res"), chosen->folder),
                                     chosen->name + chosen->extension)
                            : platform::joinedPath(platform::joinedPath(scratch.projectDirectory(), u"res"),
                                     platform::decodeUtf8(settingInfo(picture).key) + u".png");
  if (!takeOut(part.archive, *entry, path)) {
    setMissing(settings, picture, u"无法取出 " + platform::decodeUtf8(chosen->entry) + u" 到 " + path);
    return;
  }
  setKnown(settings, picture, path);
}

// The file a setting kept in the assets is read from.
std::optional<ProjectFile> assetFileOf(const SettingInfo& info) {
  if (!info.ini.empty()) return info.ini.file;
  const ChangeInfo& row = changeInfo(info.change);
  if (row.writes != kWritesAssets || row.files.count == 0) return std::nullopt;
  return row.files.files[0];
}

// The asset files, each from the first part that holds it; the settings the
// reader finds in them. False, with the reason, when a file cannot be read
// or written.
bool readAssets(PackageSettings& settings, const OpenedClient& client, const ProjectLayout& scratch, Text& why) {
  std::vector<ProjectFile> missing;
  for (const ProjectFile file : assetsOnlyFiles()) {
    const std::string name = packageEntryName(file);
    const auto holder = std::find_if(client.parts.begin(), client.parts.end(),
                                     [&](const Part& part) { return part.archive.find(name) != nullptr; });
    if (holder == client.parts.end()) {
      missing.push_back(file);
      continue;
    }
    if (!takeOut(holder->archive, *holder->archive.find(name), scratch.file(file))) {
      why = u"无法取出 " + shown(name) + u" 到 " + scratch.file(file);
      return false;
    }
  }
  const ClientSettings read = readClientSettings(scratch);
  for (const SettingInfo& info : settingsTable()) {
    const std::optional<ProjectFile> file = assetFileOf(info);
    if (!file) continue;
    const Text entry = shown(packageEntryName(*file));
    if (std::find(missing.begin(), missing.end(), *file) != missing.end()) {
      setMissing(settings, info.setting, u"安装包中没有 " + entry);
    } else if (read.value(info.setting).empty() && info.kind == SettingKind::Text && info.setting != Setting::Version) {
      setMissing(settings, info.setting, entry + u" 中没有" + Text(info.word));
    } else {
      setKnown(settings, info.setting, read.value(info.setting));
    }
  }
  return true;
}

std::optional<OpenedClient> openClient(const Text& packagePath, const Text& scratchDirectory, Text& why,
                                       ZipPlace& codePackage) {
  OpenedClient client;
  if (splitSetKindOf(packagePath)) {
    // A container's stored splits are read where they lie: only a
    // compressed one is taken out.
    std::optional<SplitSet> set =
        openSplitSet(packagePath, platform::joinedPath(scratchDirectory, kSetFolder), why, SplitSetParts::WhereTheyLie);
    if (!set) return std::nullopt;
    for (const SplitPackage& split : set->splits) {
      std::optional<Part> part = openPart(split.place(), split.entry, why);
      if (!part) return std::nullopt;
      client.parts.push_back(std::move(*part));
    }
  } else {
    std::string name = platform::encodeUtf8(packagePath);
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    std::optional<Part> part = openPart(packagePath, std::move(name), why);
    if (!part) return std::nullopt;
    client.parts.push_back(std::move(*part));
  }
  client.base = readCompiledResources(client.parts.front().archive, why);
  if (!client.base) return std::nullopt;
  for (std::size_t part = 1; part < client.parts.size(); ++part) {
    if (!readSplitTable(client.parts[part], why)) return std::nullopt;
  }
  codePackage = client.parts.front().place;
  return client;
}

}  // namespace

std::vector<Setting> PackageSettings::inState(SettingState state) const {
  std::vector<Setting> out;
  for (const SettingInfo& info : settingsTable()) {
    if (reading(info.setting).state == state) out.push_back(info.setting);
  }
  return out;
}

std::optional<PackageSettings> readPackageSettings(const Text& packagePath, const Text& scratchDirectory, Text& why) {
  if (!platform::removeDirectoryTree(scratchDirectory) || !platform::createDirectoryChain(scratchDirectory)) {
    why = u"无法创建目录：" + scratchDirectory;
    return std::nullopt;
  }
  PackageSettings settings;
  settings.packagePath = packagePath;
  settings.splitSet = splitSetKindOf(packagePath).has_value();
  settings.scratchDirectory = scratchDirectory;
  std::optional<OpenedClient> client = openClient(packagePath, scratchDirectory, why, settings.codePackage);
  if (!client) return std::nullopt;
  const ProjectLayout scratch(scratchDirectory, Text(kScratchPackage));

  const Text name = shownName(*client);
  if (name.empty()) {
    setMissing(settings, Setting::AppName, u"清单和资源表中找不到应用名字");
  } else {
    setKnown(settings, Setting::AppName, name);
  }
  const Text package = manifestPackage(client->base->manifest);
  if (package.empty()) {
    setMissing(settings, Setting::PackageName, u"清单中没有 package");
  } else {
    setKnown(settings, Setting::PackageName, package);
  }
  if (!readAssets(settings, *client, scratch, why)) return std::nullopt;
  readPicture(settings, *client, scratch, Setting::Icon);
  readPicture(settings, *client, scratch, Setting::Background);
  for (const ChangeInfo& row : kChangesTable) {
    if (row.inPlace != InPlaceWriter::CodeConstant) continue;
    for (const SettingInfo& info : settingsTable()) {
      if (info.change == row.change) settings.readings[static_cast<std::size_t>(info.setting)] = {SettingState::InCode, {}};
    }
  }
  return settings;
}

namespace {
void readCode(const JobContext& context, PackageSettings& settings, bool javaFound);
}  // namespace

void readCodeSettings(const JobContext& context, PackageSettings& settings, bool javaFound) {
  readCode(context, settings, javaFound);
  // A set's parts, taken out for the reading (a whole base among them), are
  // no longer needed: only the files shown stay.
  if (settings.splitSet) platform::removeDirectoryTree(platform::joinedPath(settings.scratchDirectory, kSetFolder));
}

namespace {

void readCode(const JobContext& context, PackageSettings& settings, bool javaFound) {
  const std::vector<Setting> inCode = settings.inState(SettingState::InCode);
  if (inCode.empty()) return;
  auto markAll = [&](SettingState state, const Text& why) {
    for (const Setting setting : inCode) {
      settings.values.setValue(setting, Text());
      settings.readings[static_cast<std::size_t>(setting)] = {state, why};
    }
  };
  ZipOutcome zip;
  const std::optional<ZipArchive> archive = ZipArchive::open(settings.codePackage, zip);
  if (!archive) {
    markAll(SettingState::Missing, u"无法读取 " + settings.codePackage.path + u"：" + describeZipOutcome(zip));
    return;
  }
  ChangeSet wanted;
  for (const Setting setting : inCode) wanted.ask(setting, Text());
  CodeConstants code(ProjectLayout(settings.scratchDirectory, Text(kScratchPackage)));
  Text why;
  if (!code.locate(*archive, wanted, why)) {
    markAll(SettingState::Missing, why);
    return;
  }
  // A class that no dex file defines is missing whatever Java could do.
  for (const Setting setting : inCode) {
    if (!code.holds(settingInfo(setting).change)) {
      settings.readings[static_cast<std::size_t>(setting)] = {
          SettingState::Missing, u"没有 dex 文件定义类 " + classOf(setting)};
    }
  }
  const std::vector<Setting> decodable = settings.inState(SettingState::InCode);
  if (decodable.empty()) return;
  auto mark = [&](SettingState state, const Text& reason) {
    for (const Setting setting : decodable) settings.readings[static_cast<std::size_t>(setting)] = {state, reason};
  };
  if (!javaFound) {
    mark(SettingState::NeedsJava, u"未找到 java");
    return;
  }
  if (!platform::isFile(programPath(context.programDirectory, ProgramFile::ApktoolForUnpack))) {
    mark(SettingState::NeedsJava, u"程序目录中没有 apktool.jar");
    return;
  }
  if (!code.decode(context, *archive)) {
    mark(SettingState::Missing, u"反编译代码失败");
    return;
  }
  for (const Setting setting : decodable) {
    const std::optional<Text> value = code.readDecoded(settingInfo(setting).change);
    if (!value || value->empty()) {
      setMissing(settings, setting,
                 u"类 " + classOf(setting) + u" 中找不到" +
                     Text(wordOf(setting)));
    } else {
      setKnown(settings, setting, *value);
    }
  }
}

}  // namespace

std::optional<PackageSettings> readPackageSettings(const JobContext& context, const Text& packagePath,
                                                   const Text& scratchDirectory, bool javaFound, Text& why) {
  std::optional<PackageSettings> settings = readPackageSettings(packagePath, scratchDirectory, why);
  if (settings) readCodeSettings(context, *settings, javaFound);
  return settings;
}

Text packageSettingsDirectory(const Text& packagePath) {
  return platform::withoutTrailingSeparator(packagePath) + u".settings";
}

Text packageSettingsLine(const PackageSettings& settings) {
  return u"\r\n已从安装包读取设置（未反编译）：" + settings.packagePath + u"\r\n";
}

Text needsJavaLine(const PackageSettings& settings) {
  const std::vector<Setting> needing = settings.inState(SettingState::NeedsJava);
  if (needing.empty()) return {};
  Text words;
  for (const Setting setting : needing) {
    if (!words.empty()) words += u"、";
    words += wordOf(setting);
  }
  return u"\r\n" + words + u"需要Java才能读取（" + settings.reading(needing.front()).why + u"）\r\n";
}

}  // namespace pendrok
