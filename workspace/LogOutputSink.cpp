#include "workspace/LogOutputSink.h"

#include "platform/CodePages.h"

namespace pendrok {

namespace {

// The decoder holds back the first bytes of a character that the next chunk
// completes; a sink belongs to the one thread that runs its program, so it
// needs no lock.
class DecodingSink : public OutputSink {
 public:
  explicit DecodingSink(JobLog& log) : log_(log) {}

  void write(BytesView chunk) override { appendIfAny(decoder_.decode(chunk)); }
  void finish() override { appendIfAny(decoder_.finish()); }

 private:
  void appendIfAny(const Text& text) {
    if (!text.empty()) log_.append(text);
  }

  JobLog& log_;
  platform::AnsiStreamDecoder decoder_;
};

}  // namespace

std::unique_ptr<OutputSink> logOutputSink(JobLog& log) { return std::make_unique<DecodingSink>(log); }

CommandRunner::SinkFactory outputInto(JobLog& log) {
  return [&log] { return logOutputSink(log); };
}

}  // namespace pendrok
