// Test helpers that change this process's environment or current directory
// and put it back when they go out of scope.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Text.h"

namespace pendrok::test {

class ScopedVariable {
 public:
  // Sets `name` to `value`, or removes it for nullopt.
  ScopedVariable(Text name, const std::optional<Text>& value);
  // The same with UTF-8 names and values.
  ScopedVariable(const std::string& name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  Text name_;
  std::optional<Text> previous_;
};

class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& directory)
      : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~ScopedCurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace pendrok::test
