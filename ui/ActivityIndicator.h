// Tells the operator that a long piece of work is going on: which one, and
// for how long. A window shows it (the kits' status bars, which also offer a
// 取消 button while work runs: EventSink::onCancelRequested); a front end
// without a screen may record it or ignore it.
//
// Threading: both calls may come from any thread. A job starts its activity
// on the window's thread and ends it on its own thread; the calls of one
// activity arrive in that order, and a new activity starts only after the
// last one has ended.
#pragma once

#include "platform/Text.h"

namespace pendrok::ui {

class ActivityIndicator {
 public:
  virtual ~ActivityIndicator() = default;
  // The work named `what` (for example u"编译") has begun.
  virtual void activityStarted(const Text& what) = 0;
  // The work begun last has ended; `succeeded` tells whether it did what it
  // was for (its tool ran and reported success, its product exists).
  virtual void activityEnded(bool succeeded) = 0;
  // The work begun last has ended because the operator cancelled it; an
  // indicator that tells no cancel apart shows it as failed work.
  virtual void activityCancelled() { activityEnded(false); }
};

}  // namespace pendrok::ui
