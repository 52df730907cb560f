// Another program replaces the change's file again and again while the
// operator makes the change, the way editors and sync tools save: a whole new
// version is written beside the file and renamed over it. Whatever order the
// two writers land in, the file is always one whole version — one that the
// other program wrote, or the change made on one of those — never a cut or
// mixed file; nothing is left beside it; and every attempt is reported as
// exactly one success or one failure.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "tests/faults/FaultChanges.h"
#include "tests/road/UnpackedSample.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;
using test::readRaw;
using test::writeRaw;

constexpr int kAttempts = 200;

// Renames the two versions over the target in turn until stopped.
class Replacer {
 public:
  Replacer(fs::path target, fs::path scratch, std::string first, std::string second)
      : target_(std::move(target)), scratch_(std::move(scratch)), versions_{std::move(first), std::move(second)} {
    thread_ = std::thread([this] { run(); });
  }
  ~Replacer() { stop(); }

  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int replacements() const { return replacements_.load(); }

 private:
  void run() {
    for (int turn = 0; !stopping_; ++turn) {
      const fs::path fresh = scratch_ / "replacement";
      writeRaw(fresh, versions_[turn % 2]);
      // The scratch folder is on the project's file system, so this is one rename.
      if (std::rename(fresh.c_str(), target_.c_str()) == 0) replacements_.fetch_add(1);
    }
  }

  fs::path target_, scratch_;
  std::string versions_[2];
  std::atomic<bool> stopping_{false};
  std::atomic<int> replacements_{0};
  std::thread thread_;
};

std::size_t entriesIn(const fs::path& directory) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

class ReplacedFileTest : public UnpackedSampleTest, public ::testing::WithParamInterface<Change> {};

TEST_P(ReplacedFileTest, TheFileIsAlwaysOneWholeVersionAndEveryAttemptIsReportedOnce) {
  const Change& change = GetParam();
  change.prepare(*road, work.path());
  const fs::path target = projectFile(change.target);
  const std::string original = readRaw(target);

  // The change without interference, to know what it makes of the file.
  std::size_t mark = road->logMark();
  ASSERT_TRUE(road->press(change.button));
  ASSERT_EQ(road->logSince(mark), change.succeeded);
  const std::string changed = readRaw(target);
  ASSERT_NE(changed, original);

  // The other program's second version adds a tail that no change touches.
  const std::string tail = "\n# saved by another program\n";
  const std::set<std::string> whole{original, original + tail, changed, changed + tail};
  const std::size_t entriesBefore = entriesIn(target.parent_path());
  const fs::path scratch = work.path() / "other-program";
  fs::create_directory(scratch);

  int successes = 0, failures = 0;
  {
    Replacer replacer(target, scratch, original, original + tail);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      mark = road->logMark();
      const std::size_t boxes = road->messageBoxes().size();
      ASSERT_TRUE(road->press(change.button));
      const Text logged = road->logSince(mark);
      if (logged == change.succeeded) {
        ++successes;
      } else if (logged == change.failed && road->messageBoxes().size() == boxes + (change.errorBox ? 1 : 0)) {
        ++failures;
      } else {
        FAIL() << "attempt " << attempt << " logged \"" << test::utf8(logged) << "\"";
      }
      const std::string now = readRaw(target);
      ASSERT_TRUE(whole.count(now)) << "attempt " << attempt << " left a file of " << now.size() << " bytes";
    }
    replacer.stop();
    EXPECT_GT(replacer.replacements(), 0);
  }
  EXPECT_TRUE(whole.count(readRaw(target)));
  EXPECT_EQ(entriesIn(target.parent_path()), entriesBefore) << "something was left beside the file";
  EXPECT_EQ(successes + failures, kAttempts);
  RecordProperty("successes", successes);
}

INSTANTIATE_TEST_SUITE_P(Faults, ReplacedFileTest,
                         ::testing::Values(kHotUpdate, kRegistration, refusedAtOpen(kSdkDomain), kLoginVideoChange),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::road
