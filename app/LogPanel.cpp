// The log panel: appends text at the end of its edit box, and decodes the
// output of external programs into it.
#include "app/LogPanel.h"

#include "workspace/LogOutputSink.h"

namespace pendrok {

void LogPanel::append(const Text& text) { kit_.InsertText_EditBoxEx(editBox_, text); }

void LogPanel::appendFailure(const Text& text) {
  failures_.fetch_add(1);
  append(text);
}

std::unique_ptr<OutputSink> LogPanel::newOutputSink() { return logOutputSink(*this); }

}  // namespace pendrok
