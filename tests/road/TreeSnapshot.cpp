/*
 * Reads a whole directory tree into a map keyed by relative path, and compares two such maps by
 * looking up each one's paths in the other.
 */
#include "tests/road/TreeSnapshot.h"

#include <algorithm>
#include <stdexcept>

#include "tests/support/TestSupport.h"

namespace pendrok::road {

namespace {
std::string relativeUtf8(const std::filesystem::path& path, const std::filesystem::path& base) {
  std::u8string text = path.lexically_relative(base).generic_u8string();
  return std::string(text.begin(), text.end());
}
}  // namespace

TreeSnapshot TreeSnapshot::of(const std::filesystem::path& directory) {
  TreeSnapshot snapshot;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    std::optional<std::string> content;
    // A directory keeps nullopt, which differs from an empty file's "", so a file that gives way
    // to a directory of the same name counts as changed.
    if (!entry.is_directory()) content = test::readRaw(entry.path());
    snapshot.entries.emplace(relativeUtf8(entry.path(), directory), std::move(content));
  }
  return snapshot;
}

const std::string& TreeSnapshot::file(const std::string& relative) const {
  auto found = entries.find(relative);
  if (found == entries.end() || !found->second) throw std::runtime_error("no file " + relative);
  return *found->second;
}

std::vector<std::string> differences(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::vector<std::string> found;
  for (const auto& [path, content] : before.entries) {
    auto now = after.entries.find(path);
    if (now == after.entries.end()) {
      found.push_back("removed: " + path);
    } else if (now->second != content) {
      found.push_back("changed: " + path);
    }
  }
  for (const auto& [path, content] : after.entries) {
    if (!before.entries.contains(path)) found.push_back("added: " + path);
  }
  // Compares from the first space on, which follows the colon, so the kind of change plays no
  // part: "changed: a" comes before "added: b", and spaces within a path do no harm.
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    return a.substr(a.find(' ')) < b.substr(b.find(' '));
  });
  return found;
}

}  // namespace pendrok::road
