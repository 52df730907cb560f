// Another program replaces the change's file again and again while the
// operator makes the change, the way editors and sync tools save: a whole new
// version is written beside the file and renamed over it. Whatever order the
// two writers land in, the file is always one whole version — one that the
// other program wrote, or the change (or, for a change of several values, a
// part of it) made on one of those — never a cut or garbled file; nothing is
// left beside it; and every attempt is reported as exactly one success or one
// failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

// Every file that a change made of `before` and `after` may leave when another
// program's version can land between its writes: when the two have the same
// lines but for a few (a change of several values writes each on its own),
// any mix of those lines; else one or the other.
std::set<std::string> versionsBetween(const std::string& before, const std::string& after) {
  auto lines = [](const std::string& text) {
    std::vector<std::string> split;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
      split.push_back(text.substr(start, end - start));
      start = end;
    }
    return split;
  };
  const std::vector<std::string> old = lines(before), changed = lines(after);
  std::vector<std::size_t> differing;
  if (old.size() == changed.size()) {
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (old[i] != changed[i]) differing.push_back(i);
    }
  }
  if (differing.empty() || differing.size() > 8) return {before, after};
  std::set<std::string> versions;
  for (unsigned mix = 0; mix < (1u << differing.size()); ++mix) {
    std::vector<std::string> version = old;
    for (std::size_t bit = 0; bit < differing.size(); ++bit) {
      if (mix & (1u << bit)) version[differing[bit]] = changed[differing[bit]];
    }
    std::string joined;
    for (const std::string& line : version) joined += line;
    versions.insert(joined);
  }
  return versions;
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
  std::set<std::string> whole;
  for (const std::string& version : versionsBetween(original, changed)) {
    whole.insert(version);
    whole.insert(version + tail);
  }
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
      } else if (test::matchesLog(logged, change.failed) &&
                 road->messageBoxes().size() == boxes + (change.errorBox ? 1 : 0)) {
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
