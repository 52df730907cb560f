// Line-addressed access to a UTF-8 text file. Reading a line needs only the
// index of line positions, built by scanning the file in chunks; editing
// works on a loaded copy that is written back whole.
#include "settings/LineFile.h"

#include <algorithm>
#include <utility>

#include "platform/CodePages.h"
#include "settings/FileAccess.h"

namespace pendrok {

namespace {

constexpr std::size_t kScanChunk = 64 * 1024;

// A line's bytes decoded over their exact length: a zero byte is kept as
// U+0000 instead of ending the text, and invalid bytes become U+FFFD.
Text decodeLine(BytesView bytes) {
  Text text;
  for (;;) {
    const auto zero = bytes.find('\0');
    text += platform::decodeUtf8(bytes.substr(0, zero));
    if (zero == BytesView::npos) return text;
    text += u'\0';
    bytes.remove_prefix(zero + 1);
  }
}

}  // namespace

// Finds the line ends in content that arrives in consecutive chunks; a CR LF
// may be split between two chunks.
class LineFile::LineIndexer {
 public:
  void feed(BytesView chunk) {
    for (auto lineFeed = chunk.find('\n'); lineFeed != BytesView::npos;
         lineFeed = chunk.find('\n', lineFeed + 1)) {
      const std::int64_t at = offset_ + static_cast<std::int64_t>(lineFeed);
      const bool afterCr = lineFeed > 0 ? chunk[lineFeed - 1] == '\r' : lastWasCr_;
      const std::int64_t endLength = afterCr ? 2 : 1;
      lines_.push_back({lineStart_, at + 1 - endLength - lineStart_, endLength});
      lineStart_ = at + 1;
    }
    if (!chunk.empty()) lastWasCr_ = chunk.back() == '\r';
    offset_ += static_cast<std::int64_t>(chunk.size());
  }

  LineIndex finish() {
    if (offset_ > lineStart_ || lines_.empty()) {
      lines_.push_back({lineStart_, offset_ - lineStart_, 0});
    }
    return std::move(lines_);
  }

 private:
  LineIndex lines_;
  std::int64_t offset_ = 0;
  std::int64_t lineStart_ = 0;
  bool lastWasCr_ = false;
};

bool LineFile::open(const Text& path) {
  close();
  if (!fileExists(path)) return false;
  auto file = platform::OpenFile::openExisting(path);
  if (!file) return false;
  file_ = std::move(*file);
  path_ = path;
  sizeAtOpen_ = file_.size();
  return true;
}

bool LineFile::isOpen() const { return file_.isOpen(); }

const LineFile::LineIndex* LineFile::diskIndex() {
  if (!isOpen()) return nullptr;
  if (!index_) {
    LineIndexer indexer;
    for (std::int64_t offset = 0;; offset += static_cast<std::int64_t>(kScanChunk)) {
      const Bytes chunk = file_.readAt(offset, kScanChunk);
      indexer.feed(chunk);
      if (chunk.size() < kScanChunk) break;
    }
    index_ = indexer.finish();
  }
  return &*index_;
}

const LineFile::Line& LineFile::lineAt(const LineIndex& index, int lineNumber) {
  const int count = static_cast<int>(index.size());
  return index[static_cast<std::size_t>(std::clamp(lineNumber, 1, count) - 1)];
}

int LineFile::lineCount() {
  const LineIndex* index = diskIndex();
  return index ? static_cast<int>(index->size()) : 0;
}

Text LineFile::readLine(int lineNumber) {
  const LineIndex* index = diskIndex();
  if (!index) return {};
  const Line& line = lineAt(*index, lineNumber);
  return decodeLine(file_.readAt(line.start, static_cast<std::size_t>(line.length)));
}

bool LineFile::load() {
  // A file that changed its size since it was opened would be written back
  // without the bytes it gained.
  if (!isOpen() || sizeAtOpen_ < 0 || file_.size() != sizeAtOpen_) return false;
  Bytes bytes = file_.readAt(0, static_cast<std::size_t>(sizeAtOpen_));
  if (static_cast<std::int64_t>(bytes.size()) != sizeAtOpen_) return false;
  content_ = std::move(bytes);
  return true;
}

bool LineFile::replaceLine(int lineNumber, TextView newText) {
  if (!content_) return false;
  LineIndexer indexer;
  indexer.feed(*content_);
  const LineIndex index = indexer.finish();
  const Line& line = lineAt(index, lineNumber);
  content_->replace(static_cast<std::size_t>(line.start), static_cast<std::size_t>(line.length),
                    platform::encodeUtf8(newText));
  return true;
}

bool LineFile::save() {
  if (!content_) return false;
  file_.close();
  index_.reset();
  return writeFileBytes(path_, *content_);
}

void LineFile::close() {
  file_.close();
  path_.clear();
  sizeAtOpen_ = -1;
  index_.reset();
  content_.reset();
}

}  // namespace pendrok
