// The log panel: appends text at the end of its edit box, and decodes the
// output of external programs into it.
#include "app/LogPanel.h"

#include "platform/CodePages.h"

namespace pendrok {

namespace {

// The output of one run. The decoder holds back the first bytes of a
// character that the next chunk completes; a sink belongs to the one thread
// that runs its program, so it needs no lock.
class LogOutputSink : public OutputSink {
 public:
  explicit LogOutputSink(LogPanel& log) : log_(log) {}

  void write(BytesView chunk) override { appendIfAny(decoder_.decode(chunk)); }
  void finish() override { appendIfAny(decoder_.finish()); }

 private:
  void appendIfAny(const Text& text) {
    if (!text.empty()) log_.append(text);
  }

  LogPanel& log_;
  platform::AnsiStreamDecoder decoder_;
};

}  // namespace

void LogPanel::append(const Text& text) { kit_.InsertText_EditBoxEx(editBox_, text); }

void LogPanel::appendFailure(const Text& text) {
  failures_.fetch_add(1);
  append(text);
}

std::unique_ptr<OutputSink> LogPanel::newOutputSink() {
  return std::make_unique<LogOutputSink>(*this);
}

}  // namespace pendrok
