// File system access on Windows through the W calls.
//
// Whole-file replacement writes a temporary file beside the target, flushes
// it, and moves it over the target (MoveFileExW with MOVEFILE_REPLACE_EXISTING
// and MOVEFILE_WRITE_THROUGH), so a reader sees the old content or the new
// one, never a part. The target's hidden, system, archive and not-indexed
// attributes are carried over; a read-only target is not replaced (writing
// such a file fails on Windows, so replacing it fails too). The replacement
// file gets the security descriptor that the directory gives new files. A
// symbolic link is followed: the file it names is the one replaced.
//
// A file that another process holds open without leave to delete it (java and
// aapt open files so) can be neither replaced nor removed, through any of its
// names, until that process closes it: a batch variant's tree shares its files
// with the unpacked client and the other variants' trees (hard links), whose
// tools read them meanwhile. A replacement or removal refused so is tried
// again for a while.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Files.h"
#include "platform/NativeFsPath.h"
#include "platform/win32/PathForms.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/UniqueName.h"
#include "platform/win32/WideText.h"

namespace pendrok::platform {

const char16_t kPathSeparator = u'\\';

using win32::passesWhole;
using win32::UniqueHandle;
using win32::wide;

std::filesystem::path nativeFsPath(const Text& path) { return std::filesystem::path(std::wstring(wide(path), path.size())); }

namespace {

constexpr std::int64_t kLargestReadableFile = std::int64_t{1} << 31;  // 2 GiB
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;
constexpr int kNameAttempts = 16;
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool usable(const Text& path) { return !path.empty() && passesWhole(path); }

DWORD attributesOf(const Text& path) {
  return usable(path) ? GetFileAttributesW(wide(path)) : INVALID_FILE_ATTRIBUTES;
}

bool isDirectoryAttributes(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether `attributes` (of a path that may not exist) allow replacing the file:
// not a directory and not read-only. MoveFileExW refuses a read-only target on
// Windows but not under every emulation of it, so it is asked here.
bool isReplaceable(DWORD attributes) {
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

Text temporaryNameBeside(const Text& target) {
  return target + u"." + win32::uniqueNameSuffix() + u".pendrok-tmp";
}

// Removes a temporary file that did not take the target's place; a read-only
// one (copied from a read-only source) is made writable first.
void discardTemporary(const Text& temporary) {
  SetFileAttributesW(wide(temporary), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(wide(temporary));
}

// A handle to a regular file on disk; devices ("NUL", "CON", pipes) are refused.
bool isDiskFile(HANDLE file) { return GetFileType(file) == FILE_TYPE_DISK; }

// The path of the file that a symbolic link (or other reparse point) names, so
// that the link itself stays as it is; other paths are returned unchanged.
std::optional<Text> followLink(const Text& path, DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  UniqueHandle target(CreateFileW(wide(path), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!target.valid()) return std::nullopt;
  std::wstring finalPath(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(target.get(), finalPath.data(),
                                                   static_cast<DWORD>(finalPath.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    if (length < finalPath.size()) return win32::fromWide(finalPath.data(), length);
    finalPath.resize(length);
  }
}

// Runs `step` (a MoveFileExW or DeleteFileW) until it succeeds, fails for
// another reason than the file being held open by someone else, or about two
// seconds have passed; its result, with its last error.
template <typename Step>
bool retriedWhileHeld(Step step) {
  constexpr int kAttempts = 40;
  constexpr DWORD kPauseMilliseconds = 50;
  for (int attempt = 1;; ++attempt) {
    if (step()) return true;
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
    if (!held || attempt == kAttempts) {
      SetLastError(error);
      return false;
    }
    Sleep(kPauseMilliseconds);
  }
}

bool replaceByMove(const Text& temporary, const Text& target) {
  return retriedWhileHeld([&] {
    return MoveFileExW(wide(temporary), wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
}

bool moveOver(const Text& temporary, const Text& target) {
  if (replaceByMove(temporary, target)) return true;
  discardTemporary(temporary);
  return false;
}

bool writeAll(HANDLE file, BytesView bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr) || written != piece) return false;
    bytes.remove_prefix(piece);
  }
  return true;
}

struct TemporaryFile {
  Text name;
  UniqueHandle handle;
};

std::optional<TemporaryFile> createTemporaryBeside(const Text& target, DWORD attributes) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    Text name = temporaryNameBeside(target);
    UniqueHandle handle(
        CreateFileW(wide(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
    if (handle.valid()) return TemporaryFile{std::move(name), std::move(handle)};
    if (GetLastError() != ERROR_FILE_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

// CopyFileW leaves the copy in the cache; a copy that is writable is flushed
// before it takes the target's place. A read-only copy cannot be opened for
// writing and goes as it is.
void flushCopy(const Text& copy) {
  UniqueHandle handle(CreateFileW(wide(copy), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (handle.valid()) FlushFileBuffers(handle.get());
}

}  // namespace

std::optional<Bytes> readWholeFile(const Text& path) {
  if (!usable(path)) return std::nullopt;
  // A directory cannot be opened without FILE_FLAG_BACKUP_SEMANTICS, so it fails here.
  UniqueHandle file(CreateFileW(wide(path), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid() || !isDiskFile(file.get())) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart >= kLargestReadableFile) {
    return std::nullopt;
  }
  Bytes content(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t total = 0;
  while (total < content.size()) {
    const DWORD piece = static_cast<DWORD>(std::min(content.size() - total, kLargestTransfer));
    DWORD read = 0;
    if (!ReadFile(file.get(), content.data() + total, piece, &read, nullptr)) return std::nullopt;
    if (read == 0) break;  // the file became shorter while it was read
    total += read;
  }
  content.resize(total);
  return content;
}

bool writeWholeFileAtomically(const Text& named, BytesView bytes) {
  std::optional<FileReplacement> replacement = FileReplacement::begin(named);
  return replacement && replacement->write(bytes) && replacement->commit();
}

bool writeWholeFileAtomically(const Text& named, BytesView bytes, Text& reason) {
  SetLastError(ERROR_SUCCESS);
  DWORD error = ERROR_SUCCESS;
  {
    std::optional<FileReplacement> replacement = FileReplacement::begin(named);
    if (replacement && replacement->write(bytes) && replacement->commit()) return true;
    error = GetLastError();
  }
  if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  Text text = length > 0 ? win32::fromWide(message, length) : Text();
  if (message != nullptr) LocalFree(message);
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ' || text.back() == u'.' ||
                           text.back() == u'\u3002')) {
    text.pop_back();
  }
  if (text.empty()) {
    const std::string code = std::to_string(error);
    text = Text(code.begin(), code.end());
  }
  reason = text;
  return false;
}

bool pathExists(const Text& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool isDirectory(const Text& path) { return isDirectoryAttributes(attributesOf(path)); }

std::optional<std::vector<DirectoryEntry>> listDirectory(const Text& directory) {
  if (!usable(directory) || !isDirectory(directory)) return std::nullopt;
  Text pattern = directory;
  if (pattern.back() != u'\\' && pattern.back() != u'/') pattern += u'\\';
  pattern += u'*';
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(wide(pattern), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty root has no "." to find.
    return GetLastError() == ERROR_FILE_NOT_FOUND ? std::optional<std::vector<DirectoryEntry>>(std::in_place)
                                                  : std::nullopt;
  }
  std::vector<DirectoryEntry> entries;
  do {
    Text name = win32::fromWide(found.cFileName);
    if (name == u"." || name == u"..") continue;
    bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link or junction counts as what it names.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      Text path = pattern.substr(0, pattern.size() - 1) + name;
      isFolder = isDirectory(path);
    }
    entries.push_back({std::move(name), isFolder});
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return std::nullopt;
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

FsStatus copyFileReplacing(const Text& source, const Text& destination) {
  const DWORD sourceAttributes = attributesOf(source);
  if (sourceAttributes == INVALID_FILE_ATTRIBUTES || isDirectoryAttributes(sourceAttributes) ||
      !usable(destination) || !isReplaceable(attributesOf(destination))) {
    return FsStatus::Failed;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    Text temporary = temporaryNameBeside(destination);
    if (CopyFileW(wide(source), wide(temporary), TRUE)) {
      flushCopy(temporary);
      return moveOver(temporary, destination) ? FsStatus::Ok : FsStatus::Failed;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) return FsStatus::PathNotFound;  // the source exists
    if (error != ERROR_FILE_EXISTS) return FsStatus::Failed;
  }
  return FsStatus::Failed;
}

bool rewriteFileEnd(const Text& path, std::uint64_t offset, BytesView bytes) {
  if (!usable(path)) return false;
  UniqueHandle file(CreateFileW(wide(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!file.valid() || !isDiskFile(file.get()) || !GetFileInformationByHandle(file.get(), &information) ||
      information.nNumberOfLinks != 1 ||
      offset > ((static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow)) {
    return false;
  }
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN)) return false;
  for (std::size_t done = 0; done < bytes.size();) {
    const DWORD piece = static_cast<DWORD>(std::min(bytes.size() - done, kLargestTransfer));
    DWORD wrote = 0;
    if (!WriteFile(file.get(), bytes.data() + done, piece, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return SetEndOfFile(file.get()) && FlushFileBuffers(file.get());
}

// Windows has no hint for one file's cached content; its cache manager
// trims the pages of files that are no longer open by itself.
void releaseCachedContent(const Text&) {}

FsStatus createDirectory(const Text& path) {
  if (!usable(path)) return FsStatus::Failed;
  if (CreateDirectoryW(wide(path), nullptr)) return FsStatus::Ok;
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
      return FsStatus::AlreadyExists;
    case ERROR_PATH_NOT_FOUND:
      return FsStatus::PathNotFound;
    default:
      return FsStatus::Failed;
  }
}

bool removeFile(const Text& path) {
  // A directory or a read-only file is refused at once, not taken as held.
  const DWORD attributes = attributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    return false;
  }
  return retriedWhileHeld([&] { return DeleteFileW(wide(path)) != 0; });
}

bool isBareRoot(const Text& path) {
  if (path == u"\\") return true;
  return win32::startsWithDrive(path) && (path.size() == 2 || (path.size() == 3 && path[2] == u'\\'));
}

bool samePath(const Text& a, const Text& b) {
  if (!passesWhole(a) || !passesWhole(b) || a.size() > INT_MAX || b.size() > INT_MAX) {
    return a == b;
  }
  return CompareStringOrdinal(wide(a), static_cast<int>(a.size()), wide(b),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::optional<std::int64_t> modificationTimeNs(const Text& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!usable(path) || !GetFileAttributesExW(wide(path), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  // FILETIME counts 100-nanosecond ticks since 1601-01-01.
  constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime);
  return (ticks - kTicksFrom1601To1970) * 100;
}

std::optional<std::uint64_t> fileSize(const Text& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!usable(path) || !GetFileAttributesExW(wide(path), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

struct FileReplacement::State {
  Text target;
  Text temporary;  // empty once moved over the target
  UniqueHandle handle;
  bool finished = false;

  ~State() {
    handle.reset();
    if (!temporary.empty()) discardTemporary(temporary);
  }
};

std::optional<FileReplacement> FileReplacement::begin(const Text& named) {
  if (!usable(named)) return std::nullopt;
  const std::optional<Text> followed = followLink(named, GetFileAttributesW(wide(named)));
  if (!followed) return std::nullopt;
  const DWORD targetAttributes = GetFileAttributesW(wide(*followed));
  if (!isReplaceable(targetAttributes)) return std::nullopt;
  DWORD attributes = targetAttributes == INVALID_FILE_ATTRIBUTES
                         ? FILE_ATTRIBUTE_NORMAL
                         : targetAttributes & kCarriedAttributes;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  auto temporary = createTemporaryBeside(*followed, attributes);
  if (!temporary) return std::nullopt;
  auto state = std::make_unique<State>();
  state->target = *followed;
  state->temporary = std::move(temporary->name);
  state->handle = std::move(temporary->handle);
  return FileReplacement(std::move(state));
}

// Windows cannot shift a file's bytes: the caller copies them instead.
std::optional<FileReplacement> FileReplacement::beginAround(const Text&, BytesView, const Text&) {
  return std::nullopt;
}

FileReplacement::FileReplacement(std::unique_ptr<State> state) : state_(std::move(state)) {}
FileReplacement::FileReplacement(FileReplacement&& other) noexcept = default;
FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept = default;
FileReplacement::~FileReplacement() = default;

bool FileReplacement::write(BytesView bytes) {
  return state_ && state_->handle.valid() && writeAll(state_->handle.get(), bytes);
}

bool FileReplacement::finish() {
  if (!state_) return false;
  if (state_->handle.valid()) state_->finished = FlushFileBuffers(state_->handle.get()) != 0;
  state_->handle.reset();
  return state_->finished;
}

Text FileReplacement::temporaryPath() const { return state_ ? state_->temporary : Text(); }

bool FileReplacement::commit() {
  if (!state_ || state_->temporary.empty() || !finish()) return false;
  const bool moved = replaceByMove(state_->temporary, state_->target);
  if (moved) state_->temporary.clear();
  return moved;
}

}  // namespace pendrok::platform
