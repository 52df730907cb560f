// Every file and directory below a directory, with the files' bytes: taken
// before and after a step, it tells exactly what the step created, changed or
// removed.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pendrok::road {

struct TreeSnapshot {
  // Relative path ('/'-separated, UTF-8) -> the file's bytes, or nullopt for a directory.
  std::map<std::string, std::optional<std::string>> entries;

  static TreeSnapshot of(const std::filesystem::path& directory);
  // The file's bytes; throws when the snapshot holds no such file.
  const std::string& file(const std::string& relative) const;
};

// One line per difference, "added: <path>", "changed: <path>" or
// "removed: <path>", in path order; empty when the trees are alike.
std::vector<std::string> differences(const TreeSnapshot& before, const TreeSnapshot& after);

}  // namespace pendrok::road
