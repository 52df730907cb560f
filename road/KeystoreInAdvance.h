// The keystore made on a thread of its own while a road's first steps run:
// the key's generation and apktool (or the package copy) each keep a
// processor busy, and the signing finds the keystore ready. Its lines are kept and join the
// job's log where the signing step would have written them, so the log reads
// as if it had been made there.
//
// The thread runs ensureKeystore with a runner of its own and the job's
// limits and cancel; it touches nothing but its kept log and its result,
// both read only after the join, which happens once (std::call_once) for
// every thread that waits.
#pragma once

#include <mutex>
#include <thread>

#include "workspace/Keystore.h"
#include "workspace/KeptJobLog.h"
#include "workspace/ProjectJobs.h"

namespace pendrok {

class KeystoreInAdvance {
 public:
  // Starts making the keystore when `key` names none.
  KeystoreInAdvance(const JobContext& context, SigningKey key);
  // Waits for the keystore; its lines are dropped when finish() was not called.
  ~KeystoreInAdvance();
  KeystoreInAdvance(const KeystoreInAdvance&) = delete;
  KeystoreInAdvance& operator=(const KeystoreInAdvance&) = delete;

  // Waits for the keystore, appends its lines to `log` (once) and says
  // whether it is there, as ensureKeystore does. The owner's call.
  bool finish(JobLog& log);
  // Waits for the keystore and says whether it is there; its lines are left
  // for finish(). Any thread, any number of times.
  bool ready();

 private:
  KeptJobLog log_;
  bool ready_ = false;
  bool finished_ = false;
  std::once_flag joined_;
  std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace pendrok
