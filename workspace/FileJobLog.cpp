#include "workspace/FileJobLog.h"

#include "platform/CodePages.h"

namespace pendrok {

void FileJobLog::append(const Text& text) { file_.append(platform::encodeUtf8(text)); }

void FileJobLog::appendFailure(const Text& text) { append(text); }

}  // namespace pendrok
