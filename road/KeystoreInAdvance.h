// The keystore made on a thread of its own while a road's first steps run:
// keytool and apktool (or the package copy) each keep a processor busy, and
// the signing finds the keystore ready. Its lines are kept and join the
// job's log where the signing step would have written them, so the log reads
// as if it had been made there.
//
// The thread runs ensureKeystore with a runner of its own and the job's
// limits and cancel; it touches nothing but its kept log and its result,
// both read only after the join.
#pragma once

#include <thread>

#include "workspace/Keystore.h"
#include "workspace/KeptJobLog.h"
#include "workspace/ProjectJobs.h"

namespace pendrok {

class KeystoreInAdvance {
 public:
  // Starts making the keystore when `key` names none.
  KeystoreInAdvance(const JobContext& context, SigningKey key);
  // Waits for keytool; its lines are dropped when finish() was not called.
  ~KeystoreInAdvance();
  KeystoreInAdvance(const KeystoreInAdvance&) = delete;
  KeystoreInAdvance& operator=(const KeystoreInAdvance&) = delete;

  // Waits for the keystore, appends its lines to `log` (once) and says
  // whether it is there, as ensureKeystore does.
  bool finish(JobLog& log);

 private:
  KeptJobLog log_;
  bool ready_ = false;
  bool finished_ = false;
  std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace pendrok
