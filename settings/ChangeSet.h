// Several setting changes applied to one project together, as a change file
// asks for them: each asked change runs once, in the order of the settings
// table's changes. A pair (the name with the package, the server with its
// port) whose one half is not asked keeps that half's current value. Logs
// nothing; the caller turns the outcomes into lines.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/Text.h"
#include "settings/ChangeOutcome.h"
#include "settings/ClientSettings.h"
#include "settings/SettingChanges.h"
#include "settings/SettingsTable.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

// The new values asked for; a setting not asked is left as it is. The picture
// and video settings take the file to copy.
class ChangeSet {
 public:
  void ask(Setting setting, Text value) { values_[static_cast<std::size_t>(setting)] = std::move(value); }
  const std::optional<Text>& asked(Setting setting) const { return values_[static_cast<std::size_t>(setting)]; }
  // Whether a setting that `change` writes is asked.
  bool asks(SettingChange change) const;

 private:
  std::array<std::optional<Text>, kSettingCount> values_;
};

// The files under the client's assets/ that a change writes (the two INI
// files, version.dat, the login video), when it writes nothing else; empty
// for a change that also writes the resources, the manifest or the code.
// Its row of the changes table says so.
std::vector<ProjectFile> assetFilesWrittenBy(SettingChange change);

// Whether a change writes nothing but files under assets/: such a change
// leaves the resources, the manifest and the code as the package holds them.
constexpr bool writesOnlyAssets(SettingChange change) { return changeInfo(change).writes == kWritesAssets; }

// Whether the set asks a change whose in-place writer is `writer`.
bool asksInPlaceWriter(const ChangeSet& set, InPlaceWriter writer);

// Whether the set asks at least one change and every asked change writes only
// assets (writesOnlyAssets).
bool changesOnlyAssets(const ChangeSet& set);

// What one setting's change did.
struct AppliedChange {
  Setting setting;
  ChangeOutcome outcome;
  // The files under assets/ it wrote (its row's, when it changed); a change
  // of the resources, the manifest or the code names none here.
  std::vector<ProjectFile> written = {};
};

struct ChangeSetOutcome {
  // In the order applied; both halves of a pair that ran (a half not asked
  // as NothingToChange: it keeps its value, and its line would name a
  // change nobody asked for).
  std::vector<AppliedChange> changes;
  // The icon's XML variants that the icon change removed (see replaceIcon).
  std::vector<Text> removedIconXml;
  // The identifiers that moved with a new package (see changeIdentity).
  PackageIdentifierCounts packageIdentifiers;

  bool succeeded() const;
  // Every file under assets/ that the changes wrote, each once, in the order written.
  std::vector<ProjectFile> writtenAssetFiles() const;
};

// What a change's writer on a tree (ChangeInfo::onTree) is given.
struct ChangeRequest {
  const ProjectLayout& project;
  const ClientSettings& current;
  const ChangeSet& set;
  SettingChange change;

  // The asked value of a setting, or its current one.
  const Text& value(Setting setting) const;
};

// Applies the asked changes. `current` is what the reader found in the
// project: the text the name and registration changes replace, and the
// value of a pair's half that is not asked.
ChangeSetOutcome applyChangeSet(const ProjectLayout& project, const ClientSettings& current, const ChangeSet& set);

}  // namespace pendrok
