// The thread rules every window kit keeps, as one typed suite: a call from a
// job thread is carried out on the window's thread while the job waits, what
// it throws there is thrown again in the job, and once the window is closed no
// call waits at all, so a job can never hang on a window that is gone.
//
// A backend instantiates the suite with a type that opens its main window
// (built from the embedded design and shown, without the modal loop) and
// offers:
//   bool open();                                   builds and shows the window
//   KitType& kit;                                  the kit under test
//   ui::Handle handle(TextView name);
//   Text logText();                                the log box's text
//   bool workUntil(std::function<bool()> done);   lets the window thread work
//   void workFor(std::chrono::milliseconds);
//   void close();                                  as the operator closes it
//   void destroy();                                ends the window without first
//                                                  carrying out waiting calls
//   bool runOnWindowThread(std::function<void()>); runs an operation through the
//                                                  kit's door to the window thread,
//                                                  as the kit's operations run
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Text.h"
#include "ui/UiKit.h"

namespace pendrok::test {

template <class Window>
class WindowThreadContract : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window.open()); }

  // Waits up to ten seconds for a job without letting the window thread work.
  // If it has not ended, the window thread works for a while so that it can;
  // a job that still hangs would hang the test binary too, which is then ended.
  bool endsWithoutTheWindowThread(std::future<void>& job) {
    using namespace std::chrono_literals;
    if (job.wait_for(10s) == std::future_status::ready) return true;
    if (!window.workUntil([&] { return job.wait_for(0s) == std::future_status::ready; })) {
      std::fprintf(stderr, "a job thread is stuck in the UI kit; ending the test binary\n");
      std::abort();
    }
    return false;
  }

  // Lets the window thread work until a job has ended. A job that does not
  // end would hang the test binary too, which is then ended; so it is when an
  // exception leaves the window thread's loop, as the job then waits for ever.
  void endsWhileTheWindowThreadWorks(std::future<void>& job) {
    using namespace std::chrono_literals;
    try {
      if (window.workUntil([&] { return job.wait_for(0s) == std::future_status::ready; })) return;
      std::fprintf(stderr, "a job thread is stuck in the UI kit; ending the test binary\n");
    } catch (...) {
      std::fprintf(stderr, "an exception left the window thread's loop; ending the test binary\n");
    }
    std::abort();
  }

  Window window;
};

TYPED_TEST_SUITE_P(WindowThreadContract);

TYPED_TEST_P(WindowThreadContract, AnAppendFromAJobThreadWaitsUntilTheWindowThreadHasMadeIt) {
  using namespace std::chrono_literals;
  auto& window = this->window;
  std::atomic<bool> returned{false};
  std::thread job([&] {
    window.kit.InsertText_EditBoxEx(window.handle(u"编辑框EX_信息显示"), u"from the job");
    returned = true;
  });
  // The window thread is busy elsewhere: the job must still be waiting.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(returned.load());
  EXPECT_TRUE(window.workUntil([&] { return returned.load(); }));
  job.join();
  EXPECT_EQ(window.logText(), u"from the job");
}

TYPED_TEST_P(WindowThreadContract, ReadsFromAJobThreadGiveTheWindowThreadsValue) {
  using namespace std::chrono_literals;
  auto& window = this->window;
  const ui::Handle packageBox = window.handle(u"编辑框EX_包名");
  window.kit.SetAttribute_EditBoxEx(packageBox, u"com.example.game");
  auto read = std::async(std::launch::async, [&] { return window.kit.GetAttribute_EditBoxEx(packageBox); });
  EXPECT_TRUE(window.workUntil([&] { return read.wait_for(0s) == std::future_status::ready; }));
  EXPECT_EQ(read.get(), u"com.example.game");
}

TYPED_TEST_P(WindowThreadContract, AfterTheWindowIsClosedCallsFromJobThreadsReturnAtOnce) {
  auto& window = this->window;
  window.close();
  EXPECT_TRUE(window.kit.isClosed());
  const ui::Handle log = window.handle(u"编辑框EX_信息显示");
  const ui::Handle buildButton = window.handle(u"按钮EX_编译");
  auto job = std::async(std::launch::async, [&] {
    for (int i = 0; i < 1000; ++i) {
      window.kit.InsertText_EditBoxEx(log, u"late");
      window.kit.ControlSetDisabled(buildButton, true);
      window.kit.MsgBox_Ex(u"caption", u"message", u"确认");
      window.kit.activityStarted(u"编译");
      window.kit.activityEnded(true);
      (void)window.kit.GetAttribute_EditBoxEx(log);
    }
  });
  EXPECT_TRUE(this->endsWithoutTheWindowThread(job));
  EXPECT_EQ(window.logText(), u"");
}

TYPED_TEST_P(WindowThreadContract, ClosingTheWindowReleasesAJobThatIsWaiting) {
  using namespace std::chrono_literals;
  auto& window = this->window;
  std::atomic<bool> returned{false};
  auto job = std::async(std::launch::async, [&] {
    window.kit.InsertText_EditBoxEx(window.handle(u"编辑框EX_信息显示"), u"never shown");
    returned = true;
  });
  std::this_thread::sleep_for(200ms);  // the job is now waiting for the window thread
  EXPECT_FALSE(returned.load());
  window.destroy();
  EXPECT_TRUE(this->endsWithoutTheWindowThread(job));
  window.workFor(100ms);  // the abandoned call is dropped
  EXPECT_EQ(window.logText(), u"");
}

TYPED_TEST_P(WindowThreadContract, ClosingTheWindowWhileAJobKeepsAppendingNeverHangs) {
  auto& window = this->window;
  const ui::Handle log = window.handle(u"编辑框EX_信息显示");
  std::atomic<int> appended{0};
  auto job = std::async(std::launch::async, [&] {
    while (!window.kit.isClosed()) {
      window.kit.InsertText_EditBoxEx(log, u"chunk\r\n");
      ++appended;
    }
    for (int i = 0; i < 1000; ++i) window.kit.InsertText_EditBoxEx(log, u"after close\r\n");
  });
  ASSERT_TRUE(window.workUntil([&] { return appended.load() >= 20; }));
  window.close();
  EXPECT_TRUE(this->endsWithoutTheWindowThread(job));
  EXPECT_EQ(window.logText().find(u"after close"), Text::npos);
}

TYPED_TEST_P(WindowThreadContract, WhatAnOperationThrowsOnTheWindowThreadIsThrownInTheJobAndTheWindowGoesOn) {
  auto& window = this->window;
  const std::thread::id windowThread = std::this_thread::get_id();
  std::thread::id ranOn;
  auto job = std::async(std::launch::async, [&] {
    window.runOnWindowThread([&] {
      ranOn = std::this_thread::get_id();
      throw std::runtime_error("failed on the window thread");
    });
  });
  this->endsWhileTheWindowThreadWorks(job);
  EXPECT_EQ(ranOn, windowThread);
  try {
    job.get();
    ADD_FAILURE() << "the job got no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "failed on the window thread");
  }

  // The window is still open and a job's next call is carried out.
  EXPECT_FALSE(window.kit.isClosed());
  auto next = std::async(std::launch::async, [&] {
    window.kit.InsertText_EditBoxEx(window.handle(u"编辑框EX_信息显示"), u"after the failure");
  });
  this->endsWhileTheWindowThreadWorks(next);
  next.get();
  EXPECT_EQ(window.logText(), u"after the failure");
}

REGISTER_TYPED_TEST_SUITE_P(WindowThreadContract, AnAppendFromAJobThreadWaitsUntilTheWindowThreadHasMadeIt,
                            ReadsFromAJobThreadGiveTheWindowThreadsValue,
                            WhatAnOperationThrowsOnTheWindowThreadIsThrownInTheJobAndTheWindowGoesOn,
                            AfterTheWindowIsClosedCallsFromJobThreadsReturnAtOnce,
                            ClosingTheWindowReleasesAJobThatIsWaiting,
                            ClosingTheWindowWhileAJobKeepsAppendingNeverHangs);

}  // namespace pendrok::test
