// What a window's status bar says about the job that runs; every UI backend
// shows the same words.
#pragma once

#include <string>

#include "platform/Text.h"

namespace pendrok::ui {

inline Text readyMessage() { return u"就绪"; }
inline Text runningMessage(const Text& what) { return u"正在" + what + u"……"; }
inline Text elapsedMessage(long long seconds) { return u"已用时 " + decimalText(seconds) + u" 秒"; }
inline Text endedMessage(const Text& what, long long seconds) {
  return what + u"已结束，用时 " + decimalText(seconds) + u" 秒";
}
inline Text failedMessage(const Text& what, long long seconds) {
  return what + u"失败，用时 " + decimalText(seconds) + u" 秒";
}
inline Text cancelledMessage(const Text& what) { return what + u"已取消"; }
// The caption of the status bar's button that cancels the running job.
inline Text cancelCaption() { return u"取消"; }
// What the status bar says when a job has ended.
inline Text finishedMessage(const Text& what, long long seconds, bool succeeded) {
  return succeeded ? endedMessage(what, seconds) : failedMessage(what, seconds);
}

}  // namespace pendrok::ui
