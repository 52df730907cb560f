/*
 * Checks the line that TerminalProgress writes to a stream while a job runs, and what is left of
 * it afterwards. Each test shares a string stream and its mutex with the progress object, and
 * waits for the running line before it ends the job or clears the line. The stream is read only
 * with that mutex held.
 */
#include "app/cli/TerminalProgress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace pendrok::cli {
namespace {

// Waits (a bounded while) until the stream holds `part`.
bool eventuallyHolds(std::ostringstream& stream, std::mutex& mutex, const std::string& part) {
  // 500 looks, 10 ms apart, give up after about five seconds.
  for (int attempt = 0; attempt < 500; ++attempt) {
    {
      // The lock is released before the sleep, so the line can be written between two looks.
      std::lock_guard lock(mutex);
      if (stream.str().find(part) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(TerminalProgress, ShowsTheRunningJobAndClearsItsLineWhenItEnds) {
  std::ostringstream err;
  std::mutex mutex;
  TerminalProgress progress(err, mutex);

  progress.activityStarted(u"编译");
  ASSERT_TRUE(eventuallyHolds(err, mutex, "编译 进行中… 0 秒"));
  progress.activityEnded(true);

  std::lock_guard lock(mutex);
  const std::string shown = err.str();
  EXPECT_TRUE(shown.ends_with("\r\033[K")) << shown;
}

TEST(TerminalProgress, AFailedJobLeavesALineThatSaysItFailed) {
  std::ostringstream err;
  std::mutex mutex;
  TerminalProgress progress(err, mutex);

  progress.activityStarted(u"签名");
  ASSERT_TRUE(eventuallyHolds(err, mutex, "签名 进行中… 0 秒"));
  progress.activityEnded(false);

  std::lock_guard lock(mutex);
  const std::string shown = err.str();
  EXPECT_TRUE(shown.ends_with("\r\033[K签名失败，用时 0 秒\n")) << shown;
}

TEST(TerminalProgress, ClearsTheLineBeforeOtherOutputAndOnlyWhenOneIsShown) {
  std::ostringstream err;
  std::mutex mutex;
  TerminalProgress progress(err, mutex);
  {
    std::lock_guard lock(mutex);
    progress.clearLine();  // nothing shown yet: nothing written
    EXPECT_EQ(err.str(), "");
  }
  progress.activityStarted(u"签名");
  ASSERT_TRUE(eventuallyHolds(err, mutex, "签名 进行中…"));
  // clearLine is called with the mutex held, activityStarted and activityEnded without it.
  // Declared after `progress`, this lock is released before `progress` is destroyed.
  std::lock_guard lock(mutex);
  progress.clearLine();
  EXPECT_TRUE(err.str().ends_with("\r\033[K"));
}

}  // namespace
}  // namespace pendrok::cli
