/*
 * Gives tests scratch directories, unprocessed file access, path conversions and process checks.
 * Text and filesystem paths are converted through wide strings on Windows and through UTF-8
 * elsewhere, so names outside ASCII survive. Setup and reading errors throw and so fail the test
 * at once, while cleanup ignores errors because it runs in a destructor.
 */
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/CodePages.h"
#include "platform/Environment.h"

namespace pendrok::test {

namespace {
// Keeps names apart within one process even if the random part repeats, also when several threads
// create directories.
std::atomic<unsigned> counter{0};
}

TempDir::TempDir() {
  std::random_device random;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("pendrok-test-" + std::to_string(random()) + "-" +
                             std::to_string(counter.fetch_add(1)));
    std::error_code error;
    // An existing directory gives false without an error, so a name already taken leads to another
    // attempt and is never shared.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code error;
  // Read-only files and directories that a test left behind must not stop the cleanup.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // The rights are added before the iterator moves on, because moving on is what opens a
    // subdirectory.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
  }
  std::filesystem::remove_all(path_, error);
}

Text TempDir::file(const std::string& relativeUtf8) const {
  std::filesystem::path joined =
      path_ / std::filesystem::path(std::u8string(relativeUtf8.begin(), relativeUtf8.end()));
  return textPath(joined.make_preferred());
}

Text TempDir::text() const { return textPath(path_); }

Text u(const std::string& utf8Text) { return platform::decodeUtf8(utf8Text); }

std::string utf8(const Text& value) { return platform::encodeUtf8(value); }

std::filesystem::path fsPath(const Text& path) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(path.begin(), path.end()));
#else
  std::string bytes = utf8(path);
  return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
#endif
}

Text textPath(const std::filesystem::path& path) {
#ifdef _WIN32
  std::wstring wide = path.wstring();
  return Text(wide.begin(), wide.end());
#else
  std::u8string bytes = path.u8string();
  return u(std::string(bytes.begin(), bytes.end()));
#endif
}

std::string readRaw(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  // An empty file sets the fail bit on out, but str still returns an empty string, so empty
  // fixtures read correctly.
  out << in.rdbuf();
  return out.str();
}

void writeRaw(const std::filesystem::path& path, const std::string& bytes) {
  // Missing parent directories are created first, so a test can write a nested path directly.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::vector<std::string> filesEndingIn(const std::filesystem::path& directory, const std::string& suffix) {
  std::vector<std::string> found;
  if (!std::filesystem::is_directory(directory)) return found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    // The suffix is compared with the whole path, so it may include directory names. The results
    // come in directory order, which is unspecified, so callers should not rely on it.
    if (entry.is_regular_file() && utf8Of(entry.path()).ends_with(suffix)) found.push_back(utf8Of(entry.path()));
  }
  return found;
}

std::set<std::string> packagesIn(const std::filesystem::path& directory) {
  std::set<std::string> names;
  if (!std::filesystem::is_directory(directory)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file() && entry.path().extension() == ".apk") names.insert(utf8Of(entry.path().filename()));
  }
  return names;
}

std::filesystem::path testBinaryDirectory() {
  return fsPath(platform::executablePath()).parent_path();
}

bool processGone(long id) {
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  // A missing entry counts as an ended process.
  if (!std::getline(stat, line)) return true;
  // The program name stands in parentheses and may itself contain one, so the last one is searched
  // for. In "42 (sh) Z 1" it is at index 6, and the state letter follows at index 8.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool processEnds(long id) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!processGone(id)) {
    // The deadline uses the steady clock, so a change of the system time cannot shorten or
    // lengthen the wait.
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace pendrok::test
