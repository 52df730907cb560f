// File system access on POSIX. Paths arrive as UTF-16 texts and reach the
// system calls as UTF-8. Nothing here keeps state between calls except the
// counter that makes temporary names unique (atomic), so every function may be
// called from any thread.
#include "platform/Files.h"
#include "platform/NativeFsPath.h"

#include <dirent.h>
#include <fcntl.h>
#ifdef __linux__
#include <linux/falloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/CodePages.h"
#include "platform/posix/UniqueFd.h"

namespace pendrok::platform {

const char16_t kPathSeparator = u'/';

std::filesystem::path nativeFsPath(const Text& path) { return std::filesystem::path(encodeUtf8(path)); }

namespace {

constexpr std::int64_t kReadLimit = std::int64_t{1} << 31;  // 2 GiB
constexpr std::size_t kCopyChunk = 64 * 1024;

// The UTF-8 form of a path; nullopt for an empty path or one holding a zero
// unit, which the system would silently cut short.
std::optional<std::string> nativePath(const Text& path) {
  if (path.empty() || path.find(u'\0') != Text::npos) return std::nullopt;
  return encodeUtf8(path);
}


// Opens a regular file. O_NONBLOCK keeps the open itself from waiting on a
// FIFO; it is cleared again once the file is known to be regular.
UniqueFd openRegularFile(const std::string& path, int accessMode) {
  UniqueFd fd(::open(path.c_str(), accessMode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return fd;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return UniqueFd();
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags == -1 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) == -1) return UniqueFd();
  return fd;
}

// Reads up to `count` bytes at `offset` into `out`, stopping early at the end
// of the file; `done` is the number read. False on a read error.
bool preadFully(int fd, std::int64_t offset, char* out, std::size_t count, std::size_t& done) {
  done = 0;
  while (done < count) {
    ssize_t got = ::pread(fd, out + done, count - done,
                          static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool writeFully(int fd, BytesView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a new file's directory entry durable; a failure here does not undo
// a rename that has already happened, so it is not reported.
void syncDirectory(const std::string& directory) {
  UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

std::atomic<unsigned long> temporaryCounter{0};

// New content for a file, written to a temporary file in the same directory
// that takes the target's place on commit(). Until then the target is
// untouched; a replacement that is not committed removes its temporary file.
class PendingReplacement {
 public:
  // `error` is the errno of a failure to start, 0 on success.
  PendingReplacement(const std::string& target, int& error) {
    error = resolveTarget(target);
    if (error == 0) error = createTemporary();
  }
  ~PendingReplacement() {
    if (!temporary_.empty()) {
      fd_.reset();
      ::unlink(temporary_.c_str());
    }
  }
  PendingReplacement(const PendingReplacement&) = delete;
  PendingReplacement& operator=(const PendingReplacement&) = delete;

  bool write(BytesView bytes) {
    if (!fd_.valid() || !writeFully(fd_.get(), bytes)) return false;
    written_ += bytes.size();
    startWriteBack();
    return true;
  }

  // Puts `head` in front of the content of the file `body` and moves that
  // file into the temporary file's place, its bytes shifted, not copied; the
  // writes that follow go after them. 0 on success; an errno otherwise, with
  // `body` as it was.
  int takeOver(BytesView head, const std::string& body) {
#ifdef FALLOC_FL_INSERT_RANGE
    UniqueFd fd = openRegularFile(body, O_RDWR);
    struct stat status {};
    struct stat directory {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0) return errno != 0 ? errno : EINVAL;
    if (status.st_nlink != 1 || status.st_size <= 0) return EINVAL;
    if (::stat(directoryOf(target_).c_str(), &directory) != 0) return errno;
    if (directory.st_dev != status.st_dev) return EXDEV;
    const auto length = static_cast<off_t>(head.size());
    if (length > 0 && ::fallocate(fd.get(), FALLOC_FL_INSERT_RANGE, 0, length) != 0) return errno;
    // Undoes the shift: `body` as it was.
    auto restore = [&](int error) {
      if (length > 0) ::fallocate(fd.get(), FALLOC_FL_COLLAPSE_RANGE, 0, length);
      return error;
    };
    for (std::size_t done = 0; done < head.size();) {
      const ssize_t put = ::pwrite(fd.get(), head.data() + done, head.size() - done, static_cast<off_t>(done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return restore(put < 0 ? errno : EIO);
      done += static_cast<std::size_t>(put);
    }
    const off_t end = ::lseek(fd.get(), 0, SEEK_END);
    if (end < 0 || (keptMode_ && ::fchmod(fd.get(), *keptMode_) != 0)) return restore(errno);
    // Over the empty temporary file made for this replacement, in one step.
    if (::rename(body.c_str(), temporary_.c_str()) != 0) return restore(errno);
    fd_ = std::move(fd);
    written_ = static_cast<std::uint64_t>(end);
    handedToDisk_ = written_;
    return 0;
#else
    (void)head;
    (void)body;
    return EOPNOTSUPP;
#endif
  }

  // Makes the content durable and closes the temporary file.
  bool finish() {
    if (fd_.valid()) finished_ = ::fsync(fd_.get()) == 0 && fd_.reset();
    fd_.reset();
    return finished_;
  }

  bool commit() {
    if (temporary_.empty() || !finish()) return false;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    temporary_.clear();
    syncDirectory(directoryOf(target_));
    return true;
  }

  const std::string& temporary() const { return temporary_; }

 private:
  // Follows a symbolic link to the file it names, so the link survives, and
  // notes the permission bits of an existing target.
  int resolveTarget(const std::string& target) {
    target_ = target;
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(status.st_mode)) {
      char* resolved = ::realpath(target.c_str(), nullptr);
      if (resolved == nullptr) return errno;
      target_ = resolved;
      std::free(resolved);
      if (::stat(target_.c_str(), &status) != 0) return errno;
    }
    if (S_ISDIR(status.st_mode)) return EISDIR;
    if (!S_ISREG(status.st_mode)) return EINVAL;
    keptMode_ = status.st_mode & 07777;
    return 0;
  }

  int createTemporary() {
    const std::string directory = directoryOf(target_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = directory + "/.pendrok-" + std::to_string(::getpid()) + "-" +
                         std::to_string(temporaryCounter.fetch_add(1)) + ".tmp";
      UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (!fd.valid()) {
        if (errno == EEXIST) continue;
        return errno;
      }
      temporary_ = std::move(name);
      fd_ = std::move(fd);
      if (keptMode_ && ::fchmod(fd_.get(), *keptMode_) != 0) return errno;
      return 0;
    }
    return EEXIST;
  }

  // Hands what was written since the last call to the disk, in pieces of
  // several megabytes, without waiting for it: the disk then writes while
  // the rest is produced, and finish() waits only for the last piece instead
  // of the whole file. A hint only: where it fails, finish() writes it all.
  void startWriteBack() {
#ifdef __linux__
    constexpr std::uint64_t kPiece = std::uint64_t{8} << 20;
    if (written_ - handedToDisk_ < kPiece) return;
    ::sync_file_range(fd_.get(), static_cast<off_t>(handedToDisk_), static_cast<off_t>(written_ - handedToDisk_),
                      SYNC_FILE_RANGE_WRITE);
    handedToDisk_ = written_;
#endif
  }

  std::string target_;
  std::string temporary_;  // empty once renamed or when never created
  UniqueFd fd_;
  std::uint64_t written_ = 0;
  std::uint64_t handedToDisk_ = 0;
  bool finished_ = false;
  std::optional<mode_t> keptMode_;
};

std::optional<struct stat> statusOf(const Text& path) {
  auto native = nativePath(path);
  struct stat status {};
  if (!native || ::stat(native->c_str(), &status) != 0) return std::nullopt;
  return status;
}

}  // namespace

std::optional<Bytes> readWholeFile(const Text& path) {
  auto native = nativePath(path);
  if (!native) return std::nullopt;
  UniqueFd fd = openRegularFile(*native, O_RDONLY);
  if (!fd.valid()) return std::nullopt;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || status.st_size >= kReadLimit) return std::nullopt;
  Bytes bytes(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t read = 0;
  if (!preadFully(fd.get(), 0, bytes.data(), bytes.size(), read)) return std::nullopt;
  bytes.resize(read);
  return bytes;
}

bool writeWholeFileAtomically(const Text& path, BytesView bytes) {
  auto native = nativePath(path);
  if (!native) return false;
  int error = 0;
  PendingReplacement replacement(*native, error);
  return error == 0 && replacement.write(bytes) && replacement.commit();
}

bool writeWholeFileAtomically(const Text& path, BytesView bytes, Text& reason) {
  auto native = nativePath(path);
  int error = native ? 0 : EINVAL;
  if (native) {
    PendingReplacement replacement(*native, error);
    if (error == 0) {
      errno = 0;
      if (!(replacement.write(bytes) && replacement.commit())) error = errno != 0 ? errno : EIO;
    }
  }
  if (error == 0) return true;
  reason = decodeUtf8(std::strerror(error));
  return false;
}

bool pathExists(const Text& path) { return statusOf(path).has_value(); }

bool isDirectory(const Text& path) {
  auto status = statusOf(path);
  return status && S_ISDIR(status->st_mode);
}

std::optional<std::vector<DirectoryEntry>> listDirectory(const Text& directory) {
  auto native = nativePath(directory);
  if (!native) return std::nullopt;
  UniqueFd fd(::open(native->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  DIR* stream = ::fdopendir(fd.get());
  if (stream == nullptr) return std::nullopt;
  const int streamFd = fd.release();  // closedir closes it
  std::vector<DirectoryEntry> entries;
  bool failed = false;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      failed = errno != 0;
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool directory = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat status {};
      directory = ::fstatat(streamFd, name.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode);
    }
    entries.push_back({decodeUtf8(name), directory});
  }
  ::closedir(stream);
  if (failed) return std::nullopt;
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

FsStatus copyFileReplacing(const Text& source, const Text& destination) {
  auto nativeSource = nativePath(source);
  auto nativeDestination = nativePath(destination);
  if (!nativeSource || !nativeDestination) return FsStatus::Failed;
  UniqueFd in = openRegularFile(*nativeSource, O_RDONLY);
  if (!in.valid()) return FsStatus::Failed;
  int error = 0;
  PendingReplacement replacement(*nativeDestination, error);
  if (error != 0) return error == ENOENT ? FsStatus::PathNotFound : FsStatus::Failed;
  Bytes chunk(kCopyChunk, '\0');
  for (std::int64_t offset = 0;; offset += static_cast<std::int64_t>(chunk.size())) {
    std::size_t read = 0;
    if (!preadFully(in.get(), offset, chunk.data(), chunk.size(), read)) return FsStatus::Failed;
    if (!replacement.write(BytesView(chunk.data(), read))) return FsStatus::Failed;
    if (read < chunk.size()) break;
  }
  return replacement.commit() ? FsStatus::Ok : FsStatus::Failed;
}

bool rewriteFileEnd(const Text& path, std::uint64_t offset, BytesView bytes) {
  auto native = nativePath(path);
  if (!native) return false;
  UniqueFd fd = openRegularFile(*native, O_RDWR);
  struct stat status {};
  if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || status.st_nlink != 1 ||
      offset > static_cast<std::uint64_t>(status.st_size)) {
    return false;
  }
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::pwrite(fd.get(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return ::ftruncate(fd.get(), static_cast<off_t>(offset + bytes.size())) == 0 && ::fsync(fd.get()) == 0;
}

void releaseCachedContent(const Text& path) {
#ifdef POSIX_FADV_DONTNEED
  auto native = nativePath(path);
  if (!native) return;
  const UniqueFd fd = openRegularFile(*native, O_RDONLY);
  if (fd.valid()) ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
#else
  (void)path;
#endif
}

FsStatus createDirectory(const Text& path) {
  auto native = nativePath(path);
  if (!native) return FsStatus::Failed;
  if (::mkdir(native->c_str(), 0777) == 0) return FsStatus::Ok;
  switch (errno) {
    case EEXIST: return FsStatus::AlreadyExists;
    case ENOENT: return FsStatus::PathNotFound;
    default: return FsStatus::Failed;
  }
}

bool removeFile(const Text& path) {
  auto native = nativePath(path);
  return native && ::unlink(native->c_str()) == 0;
}

bool isBareRoot(const Text& path) { return path == u"/"; }

bool samePath(const Text& a, const Text& b) {
  if (a == b) return true;
  auto first = statusOf(a);
  auto second = statusOf(b);
  return first && second && first->st_dev == second->st_dev && first->st_ino == second->st_ino;
}

std::optional<std::int64_t> modificationTimeNs(const Text& path) {
  auto status = statusOf(path);
  if (!status) return std::nullopt;
  return static_cast<std::int64_t>(status->st_mtim.tv_sec) * 1'000'000'000 +
         status->st_mtim.tv_nsec;
}

std::optional<std::uint64_t> fileSize(const Text& path) {
  auto status = statusOf(path);
  if (!status || S_ISDIR(status->st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status->st_size);
}

OpenFile::~OpenFile() { close(); }

OpenFile::OpenFile(OpenFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

namespace {

// A regular file opened with `accessMode`, as a descriptor ready for OpenFile.
std::optional<std::intptr_t> openedRegularFile(const Text& path, int accessMode) {
  auto native = nativePath(path);
  if (!native) return std::nullopt;
  UniqueFd fd = openRegularFile(*native, accessMode);
  if (!fd.valid()) return std::nullopt;
  return fd.release();
}

}  // namespace

std::optional<OpenFile> OpenFile::openExisting(const Text& path) {
  const std::optional<std::intptr_t> handle = openedRegularFile(path, O_RDWR);
  if (!handle) return std::nullopt;
  return OpenFile(*handle);
}

std::optional<OpenFile> OpenFile::openForReading(const Text& path) {
  const std::optional<std::intptr_t> handle = openedRegularFile(path, O_RDONLY);
  if (!handle) return std::nullopt;
  return OpenFile(*handle);
}

bool OpenFile::isOpen() const { return handle_ >= 0; }

std::int64_t OpenFile::size() const {
  struct stat status {};
  if (!isOpen() || ::fstat(static_cast<int>(handle_), &status) != 0) return -1;
  return status.st_size;
}

Bytes OpenFile::readAt(std::int64_t offset, std::size_t count) const {
  if (!isOpen() || offset < 0) return {};
  Bytes bytes(count, '\0');
  std::size_t read = 0;
  preadFully(static_cast<int>(handle_), offset, bytes.data(), count, read);
  bytes.resize(read);
  return bytes;
}

bool OpenFile::readExactlyAt(std::int64_t offset, char* out, std::size_t count) const {
  if (!isOpen() || offset < 0) return false;
  std::size_t read = 0;
  return preadFully(static_cast<int>(handle_), offset, out, count, read) && read == count;
}

void OpenFile::close() {
  if (isOpen()) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

struct FileReplacement::State {
  explicit State(const std::string& target, int& error) : replacement(target, error) {}
  PendingReplacement replacement;
};

std::optional<FileReplacement> FileReplacement::begin(const Text& target) {
  auto native = nativePath(target);
  if (!native) return std::nullopt;
  int error = 0;
  auto state = std::make_unique<State>(*native, error);
  if (error != 0) return std::nullopt;
  return FileReplacement(std::move(state));
}

std::optional<FileReplacement> FileReplacement::beginAround(const Text& target, BytesView head, const Text& body) {
  auto native = nativePath(target);
  auto nativeBody = nativePath(body);
  if (!native || !nativeBody) return std::nullopt;
  int error = 0;
  auto state = std::make_unique<State>(*native, error);
  if (error != 0 || state->replacement.takeOver(head, *nativeBody) != 0) return std::nullopt;
  return FileReplacement(std::move(state));
}

FileReplacement::FileReplacement(std::unique_ptr<State> state) : state_(std::move(state)) {}
FileReplacement::FileReplacement(FileReplacement&& other) noexcept = default;
FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept = default;
FileReplacement::~FileReplacement() = default;

bool FileReplacement::write(BytesView bytes) { return state_ && state_->replacement.write(bytes); }
bool FileReplacement::finish() { return state_ && state_->replacement.finish(); }
Text FileReplacement::temporaryPath() const {
  return state_ ? decodeUtf8(state_->replacement.temporary()) : Text();
}
bool FileReplacement::commit() { return state_ && state_->replacement.commit(); }

}  // namespace pendrok::platform
