// A small client project written file by file (no apktool needed, so these
// tests also run in the Windows build), the settings it holds, a snapshot of a
// directory tree, and a job log that keeps its lines.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "settings/ChangeOutcome.h"
#include "settings/ClientSettings.h"
#include "tests/support/TestSupport.h"
#include "workspace/JobLog.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

// An outcome by its name in a failed expectation.
std::ostream& operator<<(std::ostream& out, ChangeStatus status);
// The settings, one "key=value" a line.
void PrintTo(const ClientSettings& settings, std::ostream* out);

}  // namespace pendrok

namespace pendrok::core {

// The project <temp>/client of the package <temp>/client.apk, holding every
// file the settings reader and the changes use, with the sample client's
// values (tests/fixtures/SampleClient.h).
class SmallProject {
 public:
  SmallProject();

  const ProjectLayout& layout() const { return layout_; }
  std::filesystem::path path(ProjectFile file) const { return test::fsPath(layout_.file(file)); }
  std::filesystem::path directory() const { return test::fsPath(layout_.projectDirectory()); }
  // A directory beside the project, for files that are picked from outside it.
  std::filesystem::path outside() const { return temp_.path() / "outside"; }

  // What readClientSettings gives for the project as written.
  ClientSettings expectedSettings() const;

 private:
  test::TempDir temp_;
  ProjectLayout layout_;
};

// The content the project holds for each file the tests rewrite.
std::string sdkClassText(int lines, int domainLine, const std::string& domainLineText);

// Every file and directory below `root` by its relative path: a file's bytes,
// or nullopt for a directory.
using TreeContent = std::map<std::string, std::optional<std::string>>;
TreeContent treeContent(const std::filesystem::path& root);
// The paths whose content differs, made or removed, one a line; empty when
// the trees are the same.
std::string treeDifferences(const TreeContent& before, const TreeContent& after);


// A job log that keeps every line, from any thread.
class RecordingLog : public JobLog {
 public:
  struct Line {
    Text text;
    bool failure;
  };
  void append(const Text& text) override { add(text, false); }
  void appendFailure(const Text& text) override { add(text, true); }

  std::vector<Line> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  int count(const Text& text) const;
  int failures() const;

 private:
  void add(const Text& text, bool failure) {
    std::lock_guard lock(mutex_);
    lines_.push_back({text, failure});
  }
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace pendrok::core
