/*
 * Walks the smali folders directly under the project directory and rebuilds in memory the .smali
 * files in which a const-string holds a rename key as its whole string. renameConstStrings encodes
 * the renames to UTF-8 once, then a Walker descends the folders, drops files without a quoted key
 * and hands the others line by line to renameLine. Results gather in the one ConstStringRenames
 * that the Walker refers to. A folder or file that cannot be read sets its unreadable flag, and
 * the walk goes on with the rest.
 */
#include "settings/SmaliStrings.h"

#include <string_view>

#include "platform/CodePages.h"
#include "platform/Files.h"

namespace pendrok {

namespace {

using ByteRenames = std::map<Bytes, Bytes, std::less<>>;

bool isBlankByte(char c) { return c == ' ' || c == '\t'; }

// The line with its const-string renamed, or the line itself. A line is
// `<blanks>const-string[/jumbo] <register>, "<string>"` with nothing after
// the closing quote but blanks or a line end.
bool renameLine(std::string_view line, const ByteRenames& renames, Bytes& out) {
  std::size_t at = 0;
  while (at < line.size() && isBlankByte(line[at])) ++at;
  constexpr std::string_view instruction = "const-string";
  if (line.substr(at, instruction.size()) != instruction) return false;
  const std::size_t open = line.find('"', at);
  // The last quote of the line, so that escaped quotes stay inside the string: `"a\"b"` gives
  // `a\"b`. With a single quote on the line both searches meet at the same place.
  const std::size_t close = line.rfind('"');
  if (open == std::string_view::npos || close == open) return false;
  for (std::size_t rest = close + 1; rest < line.size(); ++rest) {
    if (!isBlankByte(line[rest]) && line[rest] != '\r' && line[rest] != '\n') return false;
  }
  const auto found = renames.find(line.substr(open + 1, close - open - 1));
  if (found == renames.end()) return false;
  // Nothing is appended before the match is certain, because on false the caller appends the whole
  // line itself.
  out.append(line.substr(0, open + 1));
  out.append(found->second);
  out.append(line.substr(close));
  return true;
}

class Walker {
 public:
  Walker(const ByteRenames& renames, ConstStringRenames& result) : renames_(renames), result_(result) {}

  void walk(const Text& directory) {
    const auto entries = platform::listDirectory(directory);
    if (!entries) {
      result_.unreadable = true;
      return;
    }
    for (const platform::DirectoryEntry& entry : *entries) {
      const Text path = directory + platform::kPathSeparator + entry.name;
      if (entry.directory) {
        walk(path);
      } else if (entry.name.size() > 6 && entry.name.ends_with(u".smali")) {
        file(path);
      }
    }
  }

 private:
  // Whether the bytes hold any key at all: most files hold none.
  bool mayHoldOne(std::string_view bytes) const {
    for (const auto& [key, value] : renames_) {
      // With its quotes, a key inside a longer string does not count. A hit may still stand
      // outside a const-string; renameLine decides that.
      if (bytes.find('"' + key + '"') != std::string_view::npos) return true;
    }
    return false;
  }

  void file(const Text& path) {
    const std::optional<Bytes> bytes = platform::readWholeFile(path);
    if (!bytes) {
      result_.unreadable = true;
      return;
    }
    if (!mayHoldOne(*bytes)) return;
    Bytes rewritten;
    int renamed = 0;
    std::size_t start = 0;
    const std::string_view all(*bytes);
    while (start < all.size()) {
      std::size_t end = all.find('\n', start);
      // The line keeps its '\n', so "a\nb" is read as "a\n" and "b", and line ends come out as
      // they went in.
      end = end == std::string_view::npos ? all.size() : end + 1;
      const std::string_view line = all.substr(start, end - start);
      if (renameLine(line, renames_, rewritten)) {
        ++renamed;
      } else {
        rewritten.append(line);
      }
      start = end;
    }
    if (renamed == 0) return;
    result_.strings += renamed;
    result_.files.push_back({path, std::move(rewritten)});
  }

  const ByteRenames& renames_;
  ConstStringRenames& result_;
};

bool isSmaliFolder(TextView name) { return name == u"smali" || name.starts_with(u"smali_"); }

}  // namespace

ConstStringRenames renameConstStrings(const ProjectLayout& project, const std::map<Text, Text>& renames) {
  ConstStringRenames result;
  if (renames.empty()) return result;
  ByteRenames byteRenames;
  for (const auto& [from, to] : renames) byteRenames.emplace(platform::encodeUtf8(from), platform::encodeUtf8(to));

  const Text root = project.projectDirectory();
  const auto entries = platform::listDirectory(root);
  if (!entries) {
    result.unreadable = true;
    return result;
  }
  Walker walker(byteRenames, result);
  for (const platform::DirectoryEntry& entry : *entries) {
    if (entry.directory && isSmaliFolder(entry.name)) walker.walk(root + platform::kPathSeparator + entry.name);
  }
  return result;
}

}  // namespace pendrok
