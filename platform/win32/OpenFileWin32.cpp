// A file held open on Windows: CreateFileW with OPEN_EXISTING, read and write
// access, shared for reading and writing with other handles and processes; or
// read access alone, shared for reading only, so that nobody changes the file
// while it is read.
// One OpenFile is used by one thread at a time.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/Files.h"
#include "platform/win32/WideText.h"

namespace pendrok::platform {

namespace {

constexpr std::intptr_t kClosed = -1;
constexpr std::size_t kLargestRead = std::size_t{1} << 30;

HANDLE asHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

OpenFile::~OpenFile() { close(); }

OpenFile::OpenFile(OpenFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

namespace {

// A file on disk opened with `access`, `sharing` and `flags`, as a handle
// ready for OpenFile; a device such as "NUL" or "CON" is refused.
std::optional<std::intptr_t> openedDiskFile(const Text& path, DWORD access, DWORD sharing, DWORD flags) {
  if (path.empty() || !win32::passesWhole(path)) return std::nullopt;
  HANDLE handle = CreateFileW(win32::wide(path), access, sharing, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return std::nullopt;
  }
  return reinterpret_cast<std::intptr_t>(handle);
}

}  // namespace

std::optional<OpenFile> OpenFile::openExisting(const Text& path) {
  const std::optional<std::intptr_t> handle = openedDiskFile(
      path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL);
  if (!handle) return std::nullopt;
  return OpenFile(*handle);
}

std::optional<OpenFile> OpenFile::openForReading(const Text& path) {
  const std::optional<std::intptr_t> handle =
      openedDiskFile(path, GENERIC_READ, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
  if (!handle) return std::nullopt;
  return OpenFile(*handle);
}

bool OpenFile::isOpen() const { return handle_ != kClosed; }

std::int64_t OpenFile::size() const {
  LARGE_INTEGER size{};
  if (!isOpen() || !GetFileSizeEx(asHandle(handle_), &size)) return -1;
  return size.QuadPart;
}

namespace {

// Reads up to `count` bytes at `offset` into `out`, in pieces of at most
// kLargestRead; stops at the end of the file or at a failed read. How many
// were read.
std::size_t readUpTo(HANDLE file, std::int64_t offset, char* out, std::size_t count) {
  std::size_t total = 0;
  while (total < count) {
    const std::uint64_t at = static_cast<std::uint64_t>(offset) + total;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD piece = static_cast<DWORD>(std::min(count - total, kLargestRead));
    DWORD read = 0;
    if (!ReadFile(file, out + total, piece, &read, &position) || read == 0) {
      break;  // the end of the file (ERROR_HANDLE_EOF) or a failed read
    }
    total += read;
  }
  return total;
}

}  // namespace

Bytes OpenFile::readAt(std::int64_t offset, std::size_t count) const {
  if (!isOpen() || offset < 0) return {};
  Bytes out(count, '\0');
  out.resize(readUpTo(asHandle(handle_), offset, out.data(), count));
  return out;
}

bool OpenFile::readExactlyAt(std::int64_t offset, char* out, std::size_t count) const {
  return isOpen() && offset >= 0 && readUpTo(asHandle(handle_), offset, out, count) == count;
}

void OpenFile::close() {
  if (isOpen()) CloseHandle(asHandle(std::exchange(handle_, kClosed)));
}

}  // namespace pendrok::platform
