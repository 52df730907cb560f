#include "road/inplace/CodeConstants.h"

#include <algorithm>
#include <set>

#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "settings/ClientSettings.h"
#include "settings/SettingChanges.h"
#include "settings/SmaliStrings.h"
#include "package/DexCode.h"
#include "package/DexFile.h"
#include "package/PackageWriter.h"
#include "workspace/tools/Apktool.h"

namespace pendrok {

namespace {

constexpr char kDecodedEntry[] = "classes.dex";
// The name of the package apktool assembles each edited tree into.
constexpr char16_t kRebuiltPackage[] = u"code.apk";

// The class each setting kept in code lives in: the one file its row of the
// changes table names.
std::optional<ProjectFile> classFileOf(SettingChange change) {
  const ChangeInfo& row = changeInfo(change);
  if (row.inPlace != InPlaceWriter::CodeConstant || row.files.count != 1) return std::nullopt;
  return row.files.files[0];
}

Setting settingOf(SettingChange change) {
  for (const SettingInfo& info : kSettingsTable) {
    if (info.change == change) return info.setting;
  }
  return Setting::SdkDomain;
}

// The place of a dex entry in Android's load order: classes.dex is 1,
// classesN.dex is N (N from 2, no leading zero); nullopt for any other name.
std::optional<unsigned> loadPosition(std::string_view name) {
  if (!name.starts_with("classes") || !name.ends_with(".dex")) return std::nullopt;
  const std::string_view digits = name.substr(7, name.size() - 7 - 4);
  if (digits.empty()) return 1;
  if (digits.size() > 4 || digits.front() == '0') return std::nullopt;
  unsigned position = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    position = position * 10 + static_cast<unsigned>(digit - '0');
  }
  return position >= 2 ? std::optional<unsigned>(position) : std::nullopt;
}

Text joined(const Text& directory, TextView name) {
  Text path = directory;
  if (!path.empty() && path.back() != platform::kPathSeparator) path += platform::kPathSeparator;
  path += name;
  return path;
}

}  // namespace

Text codeOnlyDecodeLine(const std::vector<std::string>& dexEntries) {
  Text names;
  for (const std::string& entry : dexEntries) {
    if (!names.empty()) names += u"、";
    names += platform::decodeUtf8(entry);
  }
  return u"\r\n仅反编译代码（" + names + u"），不解码资源\r\n";
}

bool asksCodeConstants(const ChangeSet& changes) {
  return asksInPlaceWriter(changes, InPlaceWriter::CodeConstant);
}

std::string classOfSmaliFile(ProjectFile file) {
  const std::string path = platform::encodeUtf8(relativeProjectPath(file, u'/'));
  constexpr std::string_view kFolder = "/smali/";
  constexpr std::string_view kExtension = ".smali";
  if (!path.starts_with(kFolder) || !path.ends_with(kExtension)) return {};
  std::string name = path.substr(kFolder.size(), path.size() - kFolder.size() - kExtension.size());
  std::replace(name.begin(), name.end(), '/', '.');
  return name;
}

std::vector<const ZipEntry*> dexEntriesInLoadOrder(const ZipArchive& archive) {
  std::vector<std::pair<unsigned, const ZipEntry*>> found;
  for (const ZipEntry& entry : archive.entries()) {
    if (const std::optional<unsigned> position = loadPosition(entry.name)) found.emplace_back(*position, &entry);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const ZipEntry*> out;
  for (const auto& [position, entry] : found) out.push_back(entry);
  return out;
}

CodeConstants::CodeConstants(const ProjectLayout& project)
    : project_(project), work_(joined(project.projectDirectory(), u"code-constants")) {}

CodeConstants::~CodeConstants() { platform::removeDirectoryTree(work_); }

CodeConstants::DecodedDex* CodeConstants::holding(ProjectFile file) {
  for (DecodedDex& dex : dexFiles_) {
    if (std::find(dex.classes.begin(), dex.classes.end(), file) != dex.classes.end()) return &dex;
  }
  return nullptr;
}

const CodeConstants::DecodedDex* CodeConstants::holding(ProjectFile file) const {
  return const_cast<CodeConstants*>(this)->holding(file);
}

bool CodeConstants::holds(SettingChange change) const {
  const std::optional<ProjectFile> file = classFileOf(change);
  return file && holding(*file);
}

std::optional<Text> CodeConstants::readDecoded(SettingChange change) const {
  const std::optional<ProjectFile> file = classFileOf(change);
  const DecodedDex* dex = file ? holding(*file) : nullptr;
  if (!dex) return std::nullopt;
  return readClientSettings(ProjectLayout(dex->tree, Text(kRebuiltPackage))).value(settingOf(change));
}

bool CodeConstants::locate(const ZipArchive& archive, const ChangeSet& changes, Text& why) {
  std::vector<ProjectFile> wanted;
  for (const ChangeInfo& row : kChangesTable) {
    if (row.inPlace == InPlaceWriter::CodeConstant && changes.asks(row.change)) {
      if (const std::optional<ProjectFile> file = classFileOf(row.change)) wanted.push_back(*file);
    }
  }
  for (const ZipEntry* entry : dexEntriesInLoadOrder(archive)) {
    if (wanted.empty()) break;
    std::optional<Bytes> bytes = archive.content(*entry);
    if (!bytes) {
      why = u"无法读取 " + platform::decodeUtf8(entry->name);
      return false;
    }
    Text reason;
    const std::optional<DexFile> dex = DexFile::parse(std::move(*bytes), reason);
    if (!dex) {
      why = platform::decodeUtf8(entry->name) + u" 已损坏（" + reason + u"）";
      return false;
    }
    const std::vector<std::string> defined = dex->definedClasses();
    for (auto file = wanted.begin(); file != wanted.end();) {
      if (std::find(defined.begin(), defined.end(), classOfSmaliFile(*file)) != defined.end()) {
        decoding(*entry).classes.push_back(*file);
        file = wanted.erase(file);
      } else {
        ++file;
      }
    }
  }
  return true;
}

CodeConstants::DecodedDex& CodeConstants::decoding(const ZipEntry& entry) {
  const auto known = std::find_if(dexFiles_.begin(), dexFiles_.end(),
                                  [&](const DecodedDex& dex) { return dex.entry == entry.name; });
  if (known != dexFiles_.end()) return *known;
  // "classes3.dex" is decoded into the folder "classes3"; the files stay in load order.
  const std::string stem = entry.name.substr(0, entry.name.size() - 4);
  const unsigned position = loadPosition(entry.name).value_or(0);
  const auto after = std::find_if(dexFiles_.begin(), dexFiles_.end(), [&](const DecodedDex& dex) {
    return loadPosition(dex.entry).value_or(0) > position;
  });
  return *dexFiles_.insert(after, DecodedDex{entry.name, joined(work_, platform::decodeUtf8(stem)), {}, false});
}

bool CodeConstants::locateStrings(const ZipArchive& archive, const std::map<Text, Text>& renames, Text& why) {
  if (renames.empty()) return true;
  // Identifiers are ASCII: their modified UTF-8 is their UTF-8.
  std::set<Bytes, std::less<>> wanted;
  for (const auto& [old, moved] : renames) wanted.insert(platform::encodeUtf8(old));
  for (const ZipEntry* entry : dexEntriesInLoadOrder(archive)) {
    std::optional<Bytes> bytes = archive.content(*entry);
    if (!bytes) {
      why = u"无法读取 " + platform::decodeUtf8(entry->name);
      return false;
    }
    // Most dex files hold none of them anywhere: those need no closer look.
    const bool mayHold = std::any_of(wanted.begin(), wanted.end(), [&](const Bytes& value) {
      return bytes->find(value) != Bytes::npos;
    });
    if (!mayHold) continue;
    Text reason;
    const std::optional<DexFile> dex = DexFile::parse(std::move(*bytes), reason);
    const std::optional<std::vector<std::uint32_t>> loaded = dex ? loadedStringIndexes(*dex, reason) : std::nullopt;
    if (!loaded) {
      why = platform::decodeUtf8(entry->name) + u"：" + reason;
      return false;
    }
    const bool names = std::any_of(loaded->begin(), loaded->end(), [&](std::uint32_t index) {
      return wanted.find(dex->stringBytes(index)) != wanted.end();
    });
    if (names) decoding(*entry);
  }
  return true;
}

std::vector<std::string> CodeConstants::dexEntries() const {
  std::vector<std::string> out;
  for (const DecodedDex& dex : dexFiles_) out.push_back(dex.entry);
  return out;
}

bool CodeConstants::decode(const JobContext& context, const ZipArchive& archive) {
  // No dex file defines a class to edit: each change reports its class missing.
  if (dexFiles_.empty()) return true;
  context.log.append(u"\r\n开始反编译……\r\n");
  context.log.append(codeOnlyDecodeLine(dexEntries()));
  // Leftovers of a run that was killed.
  platform::removeDirectoryTree(work_);
  if (!platform::createDirectoryChain(work_)) {
    context.log.appendFailure(u"\r\n无法创建目录：" + work_ + u"\r\n\r\n反编译失败\r\n");
    return false;
  }
  for (const DecodedDex& dex : dexFiles_) {
    // The dex file alone, as the classes.dex of a package of its own.
    const Text package = dex.tree + u".apk";
    const auto entry = std::find_if(archive.entries().begin(), archive.entries().end(),
                                    [&](const ZipEntry& e) { return e.name == dex.entry; });
    const std::optional<Bytes> bytes = entry != archive.entries().end() ? archive.content(*entry) : std::nullopt;
    ZipOutcome why;
    std::optional<PackageWriter> writer = bytes ? PackageWriter::begin(package, why) : std::nullopt;
    if (!writer || !writer->addStored(kDecodedEntry, *bytes) || !writer->finish() || !writer->commit()) {
      context.log.appendFailure(u"\r\n写入文件失败：" + package + u"\r\n\r\n反编译失败\r\n");
      return false;
    }
    const RunOutcome run =
        runTool(context, u"apktool", Apktool::decodeCode(context.programDirectory, package, dex.tree));
    if (!run.succeeded() || !platform::isDirectory(dex.tree)) {
      if (!run.endedEarly()) context.log.appendFailure(u"\r\n反编译失败\r\n");
      return false;
    }
  }
  context.log.append(u"\r\n==========完成==========\r\n");
  return true;
}

AppliedChange CodeConstants::apply(SettingChange change, const ChangeSet& changes) {
  const Setting setting = settingOf(change);
  const std::optional<ProjectFile> file = classFileOf(change);
  const std::optional<Text>& value = changes.asked(setting);
  DecodedDex* dex = file ? holding(*file) : nullptr;
  if (!dex || !value) {
    // No dex file of the package defines the class.
    Text missing = file ? relativeProjectPath(*file, u'/') : Text();
    if (missing.starts_with(u'/')) missing.erase(0, 1);
    return {setting, missingFile(std::move(missing))};
  }
  // The change's own writer on a tree, on the decoded code: the text it
  // replaces is what the reader finds there.
  const ProjectLayout tree(dex->tree, Text(kRebuiltPackage));
  ChangeSetOutcome applied;
  changeInfo(change).onTree({tree, readClientSettings(tree), changes, change}, applied);
  const ChangeOutcome outcome = applied.changes.empty() ? ChangeOutcome{ChangeStatus::MissingFile}
                                                        : applied.changes.front().outcome;
  if (outcome.changed()) dex->edited = true;
  return {setting, outcome};
}

std::optional<int> CodeConstants::moveStrings(const std::map<Text, Text>& renames) {
  int moved = 0;
  for (DecodedDex& dex : dexFiles_) {
    const ConstStringRenames renamed = renameConstStrings(ProjectLayout(dex.tree, Text(kRebuiltPackage)), renames);
    if (renamed.unreadable) return std::nullopt;
    for (const RewrittenFile& file : renamed.files) {
      if (!platform::writeWholeFileAtomically(file.path, file.content)) return std::nullopt;
    }
    if (renamed.strings > 0) dex.edited = true;
    moved += renamed.strings;
  }
  return moved;
}

bool CodeConstants::build(const JobContext& context, std::vector<StoredFileEntry>& stored) {
  if (std::none_of(dexFiles_.begin(), dexFiles_.end(), [](const DecodedDex& dex) { return dex.edited; })) return true;
  context.log.append(u"\r\n开始编译……\r\n");
  for (const DecodedDex& dex : dexFiles_) {
    if (!dex.edited) continue;
    const ProjectLayout tree(dex.tree, Text(kRebuiltPackage));
    const RunOutcome run =
        runTool(context, u"apktool",
                Apktool::build(context.programDirectory, dex.tree, tree.apkFileName(), false, Apktool::smaliBytes(dex.tree)));
    if (!run.succeeded()) {
      if (!run.endedEarly()) context.log.appendFailure(u"\r\n编译失败\r\n");
      return false;
    }
    // The assembled dex, out of apktool's package into the project directory.
    ZipOutcome why;
    const std::optional<ZipArchive> built = ZipArchive::open(tree.buildOutput(), why);
    std::optional<Bytes> bytes;
    if (built) {
      for (const ZipEntry& entry : built->entries()) {
        if (entry.name == kDecodedEntry) bytes = built->content(entry);
      }
    }
    Text reason;
    if (!bytes || !DexFile::parse(*bytes, reason)) {
      context.log.appendFailure(u"\r\napktool编译的安装包中没有可用的 classes.dex：" + tree.buildOutput() +
                                u"\r\n\r\n编译失败\r\n");
      return false;
    }
    const Text path = joined(project_.projectDirectory(), platform::decodeUtf8(dex.entry));
    if (!platform::writeWholeFileAtomically(path, *bytes)) {
      context.log.appendFailure(u"\r\n写入文件失败：" + path + u"\r\n\r\n编译失败\r\n");
      return false;
    }
    stored.push_back({dex.entry, path});
  }
  context.log.append(u"\r\n==========完成==========\r\n");
  return true;
}

}  // namespace pendrok
