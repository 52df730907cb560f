#include "tests/road/UnpackedSample.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>


namespace pendrok::road {

namespace {

namespace fs = std::filesystem;

// FNV-1a of the package's bytes: a rebuilt sample gets a cache of its own.
std::string contentKey(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

// Holds an exclusive lock on a file while it lives: test processes that
// start together wait for the first one's unpack instead of each running
// apktool. The system releases the lock of a process that dies.
class FileLock {
 public:
  explicit FileLock(const fs::path& path) : descriptor_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (descriptor_ < 0 || ::flock(descriptor_, LOCK_EX) != 0) {
      throw std::runtime_error("cannot lock " + path.string());
    }
  }
  ~FileLock() { ::close(descriptor_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int descriptor_;
};

// Unpacks the sample through the form into a directory of its own beside the
// cache, then moves the project into place in one rename, so that an unpack
// that breaks off leaves no half cache behind.
void unpackInto(const fs::path& cache, const std::string& apkBytes) {
  const fs::path staging =
      cache.parent_path() / ("unpacking-" + std::to_string(std::random_device()()));
  fs::create_directories(staging);
  struct Cleanup {
    fs::path directory;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(directory, ignored);
    }
  } cleanup{staging};

  const fs::path apk = staging / "sample-client.apk";
  test::writeRaw(apk, apkBytes);
  ProgramDirectory programDirectory;
  {
    RoadForm road(programDirectory);
    if (!road.unpack(test::textPath(apk))) {
      throw std::runtime_error("the sample client could not be unpacked:\n" + test::utf8(road.log()));
    }
  }
  fs::rename(staging / "sample-client", cache);
}

}  // namespace

const fs::path& unpackedSample() {
  static const fs::path cache = [] {
    const std::string apkBytes = test::readRaw(PENDROK_SAMPLE_CLIENT_APK);
    const fs::path directory = fs::path(PENDROK_ROAD_CACHE_DIR) / contentKey(apkBytes);
    fs::create_directories(directory);
    const fs::path project = directory / "sample-client";
    FileLock lock(directory / "lock");
    if (!fs::exists(project)) unpackInto(project, apkBytes);
    return project;
  }();
  return cache;
}

std::string UnpackedSampleTest::unpackError_;

void UnpackedSampleTest::SetUpTestSuite() {
  try {
    unpackedSample();
  } catch (const std::exception& error) {
    unpackError_ = error.what();
  }
}

void UnpackedSampleTest::SetUp() {
  ASSERT_EQ(unpackError_, "");
  fs::copy(unpackedSample(), project, fs::copy_options::recursive);
  road = std::make_unique<RoadForm>(programDirectory);
  road->pickApk(test::textPath(apk));
  road->form().fillForm();
}

Text UnpackedSampleTest::withProjectPaths(const Text& pattern) const {
  Text text;
  std::size_t at = 0;
  for (std::size_t open = pattern.find(u"@{"); open != Text::npos; open = pattern.find(u"@{", at)) {
    const std::size_t close = pattern.find(u'}', open);
    if (close == Text::npos) break;
    const std::string relative = test::utf8(pattern.substr(open + 2, close - open - 2));
    text += pattern.substr(at, open - at) + test::textPath(project / std::filesystem::path(relative).make_preferred());
    at = close + 1;
  }
  return text + pattern.substr(at);
}

}  // namespace pendrok::road
