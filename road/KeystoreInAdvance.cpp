/*
 * Runs ensureKeystore on its own thread with a kept log; ready() joins it and finish() builds on
 * ready() to replay those lines once.
 */
#include "road/KeystoreInAdvance.h"

#include "workspace/LogOutputSink.h"

namespace pendrok {

KeystoreInAdvance::KeystoreInAdvance(const JobContext& context, SigningKey key)
    : thread_([this, programDirectory = context.programDirectory, control = context.control, key = std::move(key)] {
        CommandRunner runner;
        runner.bindOutput(outputInto(log_));
        ready_ = ensureKeystore({runner, log_, programDirectory, control}, key);
      }) {}

KeystoreInAdvance::~KeystoreInAdvance() { ready(); }

bool KeystoreInAdvance::ready() {
  std::call_once(joined_, [this] {
    if (thread_.joinable()) thread_.join();
  });
  return ready_;
}

bool KeystoreInAdvance::finish(JobLog& log) {
  const bool there = ready();
  // Unlike the join, this flag has no guard, so two threads must not be in finish() together.
  if (!finished_) log_.replayInto(log);
  finished_ = true;
  return there;
}

}  // namespace pendrok
