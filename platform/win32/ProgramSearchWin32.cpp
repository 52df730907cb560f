// Program search on Windows: SearchPathW in each absolute directory of "PATH",
// with ".exe" added to a name without an extension.
#include <windows.h>

#include <string>

#include "platform/Environment.h"
#include "platform/Process.h"
#include "platform/win32/PathForms.h"
#include "platform/win32/ProgramSearch.h"
#include "platform/win32/WideText.h"

namespace pendrok::platform {

using win32::fromWide;
using win32::passesWhole;
using win32::wide;

namespace {

// A colon counts as a directory part, so "C:tool" is handled as a path and findProgramInSearchPath
// refuses it.
bool hasDirectoryPart(const Text& name) {
  return name.find_first_of(u"\\/:") != Text::npos;
}

// The last dot counts only when no separator comes after it: "tools.d\run" has no extension,
// "tools\run.cmd" has one.
bool hasExtension(const Text& path) {
  const auto dot = path.rfind(u'.');
  return dot != Text::npos && path.find_first_of(u"\\/", dot) == Text::npos;
}

// "X:\..." or "\\server\...": a directory that does not depend on the current
// drive or directory. Relative entries such as "." are skipped, or they would
// bring the current directory back into the search.
bool isAbsoluteDirectory(const Text& directory) {
  using win32::isPathSeparator;
  // The third unit decides for a drive: "C:\Tools" passes, while "C:" and "C:Tools" depend on that
  // drive's current directory and fail.
  if (win32::startsWithDrive(directory)) {
    return directory.size() >= 3 && isPathSeparator(directory[2]);
  }
  return directory.size() >= 2 && isPathSeparator(directory[0]) && isPathSeparator(directory[1]);
}

// Takes off one enclosing pair of quotes. An entry with a quote at the front only keeps it, and
// isAbsoluteDirectory then turns it down.
Text withoutQuotes(Text entry) {
  if (entry.size() >= 2 && entry.front() == u'"' && entry.back() == u'"') {
    return entry.substr(1, entry.size() - 2);
  }
  return entry;
}

bool isRegularFile(const Text& path) {
  const DWORD attributes = GetFileAttributesW(wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<Text> searchDirectory(const Text& directory, const Text& name) {
  std::wstring found(MAX_PATH, L'\0');
  for (;;) {
    // On success SearchPathW returns the length without the terminating zero, and for a short
    // buffer the size with it, so only a result below the buffer size is a path. With MAX_PATH at
    // 260, a path of 300 units first gives 301; the buffer grows to 301 and the next call returns
    // 300.
    const DWORD length = SearchPathW(wide(directory), wide(name), L".exe",
                                     static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (length == 0) return std::nullopt;
    if (length < found.size()) {
      Text path = fromWide(found.data(), length);
      // SearchPathW can match a directory of that name too; it is passed over and the caller goes
      // on with the next entry.
      if (!isRegularFile(path)) return std::nullopt;
      return path;
    }
    found.resize(length);  // the size needed, terminating zero included
  }
}

// The first call gives the size with the terminating zero, the second the length without it: for
// "C:\a.exe", 9 and then 8. A second result of 9 or more means that the path no longer fits, as
// when the current directory changed in between.
std::optional<Text> fullPathOf(const Text& path) {
  const DWORD needed = GetFullPathNameW(wide(path), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide(path), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return std::nullopt;
  return fromWide(full.data(), length);
}

}  // namespace

std::optional<Text> findProgramInSearchPath(const Text& name) {
  if (name.empty() || !passesWhole(name) || hasDirectoryPart(name)) return std::nullopt;
  const Text searchPath = environmentVariable(u"PATH").value_or(Text());
  std::size_t start = 0;
  // The bound is inclusive so that the last entry, which no separator follows, ends the loop by
  // moving start past the size. An empty "PATH" gives one empty entry, which is skipped.
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(kSearchPathSeparator, start);
    if (end == Text::npos) end = searchPath.size();
    const Text directory = withoutQuotes(searchPath.substr(start, end - start));
    if (isAbsoluteDirectory(directory)) {
      if (auto found = searchDirectory(directory, name)) return found;
    }
    start = end + 1;
  }
  return std::nullopt;
}

namespace win32 {

std::optional<Text> resolveProgram(const Text& program) {
  if (program.empty() || !passesWhole(program)) return std::nullopt;
  if (!hasDirectoryPart(program)) return findProgramInSearchPath(program);
  // The name as given goes first, so an existing file without an extension wins over its ".exe"
  // neighbour.
  if (isRegularFile(program)) return fullPathOf(program);
  if (!hasExtension(program) && isRegularFile(program + u".exe")) {
    return fullPathOf(program + u".exe");
  }
  return std::nullopt;
}

}  // namespace win32

}  // namespace pendrok::platform
