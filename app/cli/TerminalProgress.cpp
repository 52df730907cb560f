/*
 * A ticker thread draws the line: callers change the state under stateMutex_ and wake it through
 * changed_, and it writes under outputMutex_. Where both are held, outputMutex_ comes first, so
 * callers release the state before taking the output. With nothing active the thread sleeps until
 * woken.
 */
#include "app/cli/TerminalProgress.h"

#include <cstdio>
#include <ostream>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/CodePages.h"
#include "road/StepWords.h"

namespace pendrok::cli {

namespace {
constexpr const char* kClearLine = "\r\033[K";
}

// ticker_ is the last member declared, so the thread starts only when the fields it reads are
// initialised.
TerminalProgress::TerminalProgress(std::ostream& err, std::mutex& outputMutex)
    : err_(err), outputMutex_(outputMutex), ticker_([this] { tick(); }) {}

TerminalProgress::~TerminalProgress() {
  {
    std::lock_guard lock(stateMutex_);
    // Set under the lock, or the ticker could test its condition, miss the wake and leave join()
    // waiting.
    stopping_ = true;
  }
  changed_.notify_all();
  ticker_.join();
}

bool TerminalProgress::standardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

void TerminalProgress::activityStarted(const Text& what) {
  {
    std::lock_guard lock(stateMutex_);
    active_ = true;
    line_ = nullptr;
    what_ = platform::encodeUtf8(what);
    started_ = std::chrono::steady_clock::now();
  }
  changed_.notify_all();
}

void TerminalProgress::activityEnded(bool succeeded) {
  std::string what;
  long long seconds = 0;
  {
    std::lock_guard lock(stateMutex_);
    active_ = false;
    what = what_;
    seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count();
  }
  changed_.notify_all();
  // Waits out a drawing under way, so that clearLine removes what it drew.
  std::lock_guard output(outputMutex_);
  clearLine();
  // A failed job leaves its line, so the terminal says which job failed.
  if (!succeeded) {
    err_ << platform::encodeUtf8(failedWords(platform::decodeUtf8(what), seconds)) << std::endl;
  }
}

void TerminalProgress::showLine(std::function<std::string()> line) {
  {
    std::lock_guard lock(stateMutex_);
    active_ = true;
    redraw_ = true;
    line_ = std::move(line);
  }
  changed_.notify_all();
}

void TerminalProgress::redraw() {
  {
    std::lock_guard lock(stateMutex_);
    redraw_ = true;
  }
  changed_.notify_all();
}

void TerminalProgress::stop() {
  {
    std::lock_guard lock(stateMutex_);
    active_ = false;
    line_ = nullptr;
  }
  changed_.notify_all();
  // A drawing under way ends before this takes the output; any later one
  // finds nothing active.
  std::lock_guard output(outputMutex_);
  clearLine();
}

void TerminalProgress::clearLine() {
  // Without a shown line no control codes are written, and repeated calls do nothing.
  if (!lineShown_) return;
  err_ << kClearLine << std::flush;
  lineShown_ = false;
}

void TerminalProgress::tick() {
  std::unique_lock lock(stateMutex_);
  while (!stopping_) {
    if (!active_) {
      changed_.wait(lock, [this] { return stopping_ || active_; });
      continue;
    }
    // draw() locks stateMutex_ itself, so holding it here would deadlock.
    lock.unlock();
    {
      std::lock_guard output(outputMutex_);
      draw();
    }
    lock.lock();
    // The condition is tested before sleeping, so a redraw asked for during the drawing is not
    // lost.
    changed_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_ || redraw_ || !active_; });
  }
}

void TerminalProgress::draw() {
  std::string line;
  {
    std::lock_guard lock(stateMutex_);
    // The work may have ended while tick() held no lock.
    if (!active_) return;
    redraw_ = false;
    if (line_) {
      // Runs with both mutexes held, so the callback must not call back into redraw(), showLine()
      // or stop().
      line = line_();
    } else {
      const long long seconds =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count();
      line = what_ + " 进行中… " + std::to_string(seconds) + " 秒";
    }
  }
  err_ << kClearLine << line << std::flush;
  lineShown_ = true;
}

}  // namespace pendrok::cli
