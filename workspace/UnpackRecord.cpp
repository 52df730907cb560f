#include "workspace/UnpackRecord.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>

#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "package/FileChecksum.h"
#include "package/ZipArchive.h"

namespace pendrok {

namespace {

// Compared whole by readRecord, so changing this text makes every existing record count as no
// record.
constexpr std::string_view kFirstLine = "pendrok unpack record 1";
// The line after the package's when the unpack set assets aside.
constexpr std::string_view kSetAsideLine = "assets set aside";
// The line after those when the unpack kept originals (kUnpackOriginalsName).
constexpr std::string_view kOriginalsLine = "originals kept";
// The slash is part of the prefix, so "assets2/a" and a plain file named "assets" do not match.
constexpr std::string_view kAssetsFolder = "assets/";

Text recordPath(const ProjectLayout& project) {
  return project.projectDirectory() + platform::kPathSeparator + Text(kUnpackRecordName);
}

Text originalsPath(const ProjectLayout& project) {
  return project.projectDirectory() + platform::kPathSeparator + Text(kUnpackOriginalsName);
}

// A relative UTF-8 path with '/' below `directory`, in the native form.
Text pathBelow(const Text& directory, std::string_view relative) {
  Text path = directory + platform::kPathSeparator + platform::decodeUtf8(relative);
  // Replacing starts behind `directory`, whose own characters stay as given. With '\' as
  // separator, "res/values" below "C:\p" becomes "C:\p\res\values".
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(directory.size()), path.end(), u'/', platform::kPathSeparator);
  return path;
}

// What the record keeps of one file.
struct FileState {
  std::uint64_t size = 0;
  std::int64_t time = 0;
  // Stays 0 where no checksum was taken, as in the package's state and in what stateOf returns.
  std::uint32_t crc = 0;
};

// The files of a project's tree by relative UTF-8 path ('/' between folders),
// with their full paths: build/ and dist/ (what the build writes) and the
// record left out. nullopt when a folder cannot be read.
using TreeFiles = std::map<std::string, Text>;

std::optional<TreeFiles> treeFiles(const ProjectLayout& project) {
  // The kept originals are excluded too, otherwise the copies would be recorded and reported as
  // files of the project.
  const std::optional<std::vector<platform::FileBelow>> files =
      platform::filesBelow(project.projectDirectory(),
                           {u"build", u"dist", Text(kUnpackRecordName), Text(kUnpackOriginalsName)});
  if (!files) return std::nullopt;
  TreeFiles tree;
  for (const platform::FileBelow& file : *files) tree.emplace(platform::encodeUtf8(file.relative), file.path);
  return tree;
}

bool underAssets(std::string_view relative) { return relative.starts_with(kAssetsFolder); }

// Such a name would break its record line in two. A tab does no harm, because the name is the last
// field and is never split.
bool holdsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Reads only size and time, not the contents; a caller that needs the checksum gets it separately.
std::optional<FileState> stateOf(const Text& path) {
  const std::optional<std::uint64_t> size = platform::fileSize(path);
  const std::optional<std::int64_t> time = platform::modificationTimeNs(path);
  if (!size || !time) return std::nullopt;
  return FileState{*size, *time, 0};
}

// from_chars stops quietly at the first character it cannot use, so the end is checked as well:
// "12x" fails instead of giving 12. Empty text and a number too large for the type fail too.
template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The line's three numbers and the text after them, split at tabs.
bool splitLine(std::string_view line, std::string_view (&fields)[4]) {
  // Only the first three tabs separate: "120\t5\t77\ta\tb" gives "120", "5", "77" and "a\tb". The
  // fields are views into the line, not copies.
  for (int i = 0; i < 3; ++i) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    fields[i] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  fields[3] = line;
  return true;
}

struct Record {
  Text packagePath;
  FileState package;
  std::map<std::string, FileState> files;
  std::int64_t writtenAt = 0;  // the record's own modification time
  bool assetsSetAside = false;
  bool originalsKept = false;
};

// Expects the fixed first line, the package's line, the optional marker lines, then one line for
// each file. Anything out of place rejects the whole record.
std::optional<Record> readRecord(const ProjectLayout& project) {
  const Text path = recordPath(project);
  const std::optional<Bytes> bytes = platform::readWholeFile(path);
  const std::optional<std::int64_t> writtenAt = platform::modificationTimeNs(path);
  if (!bytes || !writtenAt) return std::nullopt;
  Record record;
  record.writtenAt = *writtenAt;
  std::string_view rest(*bytes);
  bool first = true;
  bool packageSeen = false;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // a record cut short
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    // Markers count only between the package's line and the first file, once each and in either
    // order. Anywhere else the text falls through to splitLine, which finds no tab in it and so
    // rejects the record.
    if (packageSeen && record.files.empty() && !record.assetsSetAside && line == kSetAsideLine) {
      record.assetsSetAside = true;
      continue;
    }
    if (packageSeen && record.files.empty() && !record.originalsKept && line == kOriginalsLine) {
      record.originalsKept = true;
      continue;
    }
    std::string_view fields[4];
    if (!splitLine(line, fields)) return std::nullopt;
    FileState state;
    if (!parseNumber(fields[0], state.size) || !parseNumber(fields[1], state.time)) return std::nullopt;
    if (!packageSeen) {
      // The package's line comes first; its third field is empty.
      if (!fields[2].empty()) return std::nullopt;
      record.packagePath = platform::decodeUtf8(fields[3]);
      record.package = state;
      packageSeen = true;
      continue;
    }
    if (!parseNumber(fields[2], state.crc)) return std::nullopt;
    // Should a name occur twice, the first line wins, since emplace does not overwrite.
    record.files.emplace(std::string(fields[3]), state);
  }
  // An empty file or a lone first line ends here. A package's line without files after it is still
  // a valid record.
  if (!packageSeen) return std::nullopt;
  return record;
}

// The checksum comes as text so that the package's line can leave it empty: size, tab, time, two
// tabs, path.
void appendLine(std::string& text, const FileState& state, std::string_view crc, std::string_view name) {
  text += std::to_string(state.size);
  text += '\t';
  text += std::to_string(state.time);
  text += '\t';
  text += crc;
  text += '\t';
  text += name;
  text += '\n';
}

}  // namespace

bool writeUnpackRecord(const Text& apkPath, const ProjectLayout& project, UnpackedAssets assets,
                       const std::vector<std::string>& keep) {
  const Text path = recordPath(project);
  // Deleted before the steps that can fail, so that an early return does not leave the previous
  // unpack's record describing this tree.
  platform::removeFile(path);
  if (!platform::removeDirectoryTree(originalsPath(project))) return false;
  // A package the copier cannot read can only be built by apktool: no record.
  ZipOutcome why;
  const std::optional<ZipArchive> archive = ZipArchive::open(apkPath, why);
  const std::optional<FileState> package = stateOf(apkPath);
  const Bytes packagePath = platform::encodeUtf8(apkPath);
  if (!archive || !package || holdsLineBreak(packagePath)) return false;
  // Keys and pointers refer to data of `archive`, which therefore has to outlive this map.
  std::map<std::string_view, const ZipEntry*> entries;
  for (const ZipEntry& entry : archive->entries()) entries.emplace(entry.name, &entry);

  const std::optional<TreeFiles> files = treeFiles(project);
  if (!files) return false;
  std::string text(kFirstLine);
  text += '\n';
  appendLine(text, *package, {}, packagePath);
  if (assets == UnpackedAssets::SomeSetAside) {
    text += kSetAsideLine;
    text += '\n';
  }
  if (!keep.empty()) {
    // The copies first: a record that says so has them all.
    for (const std::string& name : keep) {
      const auto file = files->find(name);
      // A skipped name does not prevent the marker line below from being written.
      if (file == files->end()) continue;
      const Text copy = pathBelow(originalsPath(project), name);
      if (!platform::createDirectoryChain(platform::directoryPart(copy)) ||
          platform::copyFileReplacing(file->second, copy) != platform::FsStatus::Ok) {
        // One failed copy gives up the whole folder, so a partial set is not left behind.
        platform::removeDirectoryTree(originalsPath(project));
        return false;
      }
    }
    text += kOriginalsLine;
    text += '\n';
  }
  for (const auto& [name, filePath] : *files) {
    std::optional<FileState> state = stateOf(filePath);
    if (!state || holdsLineBreak(name)) return false;
    const auto entry = underAssets(name) ? entries.find(name) : entries.end();
    // With an entry of 500 bytes, a 500-byte asset takes the entry's checksum unread, while one of
    // 498 bytes is no longer what the package holds and is read.
    if (entry != entries.end() && entry->second->size == state->size) {
      state->crc = entry->second->crc32;
    } else if (const std::optional<std::uint32_t> crc = crc32OfFile(filePath)) {
      state->crc = *crc;
    } else {
      return false;
    }
    appendLine(text, *state, std::to_string(state->crc), name);
  }
  // Written after every file's state was taken, so its own modification time can serve as the
  // limit that treeChangesSinceUnpack compares file times with.
  return platform::writeWholeFileAtomically(path, text);
}

std::optional<TreeChanges> treeChangesSinceUnpack(const ProjectLayout& project) {
  const std::optional<Record> record = readRecord(project);
  if (!record) return std::nullopt;
  const std::optional<FileState> package = stateOf(record->packagePath);
  if (!package || package->size != record->package.size || package->time != record->package.time) {
    return std::nullopt;
  }
  const std::optional<TreeFiles> files = treeFiles(project);
  if (!files) return std::nullopt;

  TreeChanges changes;
  changes.packagePath = record->packagePath;
  // This pass, from record to tree, finds the removed files; the next, from tree to record, finds
  // the new and changed ones. Both walk sorted maps, which keeps the lists sorted.
  for (const auto& [name, recorded] : record->files) {
    // Only the immediate folder is entered: "res/values/strings.xml" adds "res/values" but not
    // "res", and a file at the top adds nothing.
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) changes.folders.insert(name.substr(0, slash));
    if (!files->contains(name)) changes.removed.push_back(name);
  }
  for (const auto& [name, filePath] : *files) {
    const auto recorded = record->files.find(name);
    bool same = false;
    if (recorded != record->files.end()) {
      const std::optional<FileState> now = stateOf(filePath);
      if (!now) return std::nullopt;
      const FileState& then = recorded->second;
      // Another size settles it without reading. With the record written at 1000, a file recorded
      // at 900 and still at 900 is taken as unchanged; one at 1000 is read, since a later write
      // could carry the same time. A file whose checksum cannot be computed counts as changed.
      same = now->size == then.size &&
             ((now->time == then.time && now->time < record->writtenAt) || crc32OfFile(filePath) == then.crc);
    }
    if (!same) changes.written.push_back(name);
  }
  if (!record->originalsKept) return changes;
  // Every copy must still be the file the record names.
  const Text originals = originalsPath(project);
  const std::optional<std::vector<platform::FileBelow>> kept = platform::filesBelow(originals);
  // Missing or altered copies cost only `originals` and `kept`; the comparison itself stays valid
  // and is returned.
  if (!kept) return changes;
  std::vector<std::string> names;
  for (const platform::FileBelow& file : *kept) {
    const std::string name = platform::encodeUtf8(file.relative);
    const auto recorded = record->files.find(name);
    // A size or checksum that cannot be read is an empty optional, which differs from any recorded
    // value. Times are not compared for copies.
    if (recorded == record->files.end() || platform::fileSize(file.path) != recorded->second.size ||
        crc32OfFile(file.path) != recorded->second.crc) {
      return changes;
    }
    names.push_back(name);
  }
  // Set only after every copy has passed, so callers never see a partly checked list.
  changes.originals = originals;
  changes.kept = std::move(names);
  return changes;
}

std::optional<AssetChanges> changesSinceUnpack(const ProjectLayout& project) {
  std::optional<TreeChanges> tree = treeChangesSinceUnpack(project);
  if (!tree) return std::nullopt;
  for (const std::vector<std::string>* list : {&tree->written, &tree->removed}) {
    // Holds for empty lists too, so an untouched project gives empty changes rather than nullopt.
    if (!std::all_of(list->begin(), list->end(), underAssets)) return std::nullopt;
  }
  return AssetChanges{std::move(tree->packagePath), std::move(tree->written), std::move(tree->removed)};
}

std::optional<SetAsideAssets> setAsideAssets(const ProjectLayout& project) {
  const std::optional<Record> record = readRecord(project);
  if (!record || !record->assetsSetAside) return std::nullopt;
  SetAsideAssets aside;
  aside.packagePath = record->packagePath;
  const std::optional<FileState> package = stateOf(record->packagePath);
  // A changed or vanished package is reported through the flag, not as nullopt, so the caller
  // still learns that assets were set aside.
  aside.packageUnchanged =
      package && package->size == record->package.size && package->time == record->package.time;
  // Taken from the record, not from the tree: an asset deleted since the unpack still counts as
  // unpacked and is not mistaken for one set aside.
  for (const auto& [name, state] : record->files) {
    if (underAssets(name)) aside.unpacked.insert(name);
  }
  return aside;
}

// Does not check that the package still exists or is unchanged.
std::optional<Text> unpackedPackage(const ProjectLayout& project) {
  const std::optional<Record> record = readRecord(project);
  if (!record) return std::nullopt;
  return record->packagePath;
}

}  // namespace pendrok
