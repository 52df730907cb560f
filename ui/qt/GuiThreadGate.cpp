/*
 * Posts each wake-up to the deliverer's thread, where it runs the calls then queued.
 */
#include "ui/qt/GuiThreadGate.h"

namespace pendrok::ui {

GuiThreadGate::GuiThreadGate() = default;

GuiThreadGate::~GuiThreadGate() { close(); }

bool GuiThreadGate::wake() {
  return QMetaObject::invokeMethod(&deliverer_, [this] { handOver_.runQueuedCalls(); }, Qt::QueuedConnection);
}

}  // namespace pendrok::ui
