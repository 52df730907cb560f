// The log panel: appends text at the end of its edit box (the tools' output
// reaches it through logOutputSink, as it reaches any job log).
#include "app/LogPanel.h"

namespace pendrok {

void LogPanel::append(const Text& text) { kit_.InsertText_EditBoxEx(editBox_, text); }

void LogPanel::appendFailure(const Text& text) {
  failures_.fetch_add(1);
  append(text);
}

}  // namespace pendrok
