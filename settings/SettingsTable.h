// The thirteen settings of a client, in one table: the key under which the
// command line and its change files name each, the word the log uses for it,
// and the change that writes it; and the eleven changes, in a table of their
// own: what each writes, its writer on an unpacked tree and its writer on a
// package in place. The settings reader's value, the change-file keys,
// `show`, the JSON output, the form's bindings and every road follow these
// tables.
//
// A new setting kept under an INI key is its rows here (and their
// enumerators), whose INI key both the reader and the writer follow, its
// binding in the form (app/SettingBindings.cpp), its controls (the form's
// list of them, app/MainForm.h) and their place in the window's design. Any
// other setting adds its reader (ClientSettings.cpp) and its writer
// (SettingChanges.h). Each of those places is checked when the program is
// built: a row out of order or missing, a setting without its reader, a
// change without its writer on a tree, a change without its writer in place
// or the reason why only apktool can make it, a binding out of order,
// missing or without its controls all stop the build; and every road maps
// the in-place writers in a switch that names each.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/Text.h"
#include "workspace/Workspace.h"

namespace pendrok {

// In the order in which they are shown and printed.
enum class Setting {
  AppName,
  Version,
  PackageName,
  HotUpdateIp,
  Port,
  BackupIp,
  PatchAddress,
  BackupAddress,
  RegistrationAddress,
  SdkDomain,
  Icon,
  Background,
  LoginVideo,
};
inline constexpr std::size_t kSettingCount = 13;

// The changes, in the order a change file applies them. Two of them write two
// settings at once (the name with the package, the server with its port).
enum class SettingChange {
  Identity,
  HotUpdateServer,
  PatchAddress,
  BackupIp,
  BackupAddress,
  Version,
  SdkDomain,
  RegistrationAddress,
  Icon,
  Background,
  LoginVideo,
};
inline constexpr std::size_t kSettingChangeCount = 11;

// What a setting's value is.
enum class SettingKind {
  Text,     // a value typed into a box
  Picture,  // a PNG file copied into the project
  Video,    // an MP4 file copied into the project
};

// A setting kept as one key of the INI section of a file of the client's
// assets: the settings reader reads it there and writeIniKeys writes it.
struct IniKey {
  ProjectFile file = ProjectFile::AutoUpdateIni;
  TextView key;  // empty: the setting is kept elsewhere

  constexpr bool empty() const { return key.empty(); }
};

struct SettingInfo {
  Setting setting;
  std::string_view key;  // "appName", "hotUpdateIp", ...
  TextView word;         // as the log names it: "应用名字", "热更ip", ...
  SettingChange change;
  SettingKind kind;
  IniKey ini = {};
};

// Every setting, in the order of Setting: the one list that the reader's
// output, the change files, the change set and the form's bindings follow.
inline constexpr std::array<SettingInfo, kSettingCount> kSettingsTable = {{
    {Setting::AppName, "appName", u"应用名字", SettingChange::Identity, SettingKind::Text},
    {Setting::Version, "version", u"版本号", SettingChange::Version, SettingKind::Text},
    {Setting::PackageName, "packageName", u"应用包", SettingChange::Identity, SettingKind::Text},
    {Setting::HotUpdateIp, "hotUpdateIp", u"热更ip", SettingChange::HotUpdateServer, SettingKind::Text},
    {Setting::Port, "port", u"热更端口", SettingChange::HotUpdateServer, SettingKind::Text},
    {Setting::BackupIp, "backupIp", u"备用热更IP", SettingChange::BackupIp, SettingKind::Text,
     {ProjectFile::AutoUpdateIni, u"DefaultServerIp"}},
    {Setting::PatchAddress, "patchAddress", u"补丁地址", SettingChange::PatchAddress, SettingKind::Text},
    {Setting::BackupAddress, "backupAddress", u"备用补丁地址", SettingChange::BackupAddress, SettingKind::Text},
    {Setting::RegistrationAddress, "registrationAddress", u"注册地址", SettingChange::RegistrationAddress,
     SettingKind::Text},
    {Setting::SdkDomain, "sdkDomain", u"SDK域名", SettingChange::SdkDomain, SettingKind::Text},
    {Setting::Icon, "icon", u"图标", SettingChange::Icon, SettingKind::Picture},
    {Setting::Background, "background", u"背景", SettingChange::Background, SettingKind::Picture},
    {Setting::LoginVideo, "loginVideo", u"背景视频", SettingChange::LoginVideo, SettingKind::Video},
}};

// The table is complete and in order: row i is Setting i, every change
// writes at least one setting, and a change's settings are of one kind.
constexpr bool settingsTableIsWellFormed() {
  if (static_cast<std::size_t>(Setting::LoginVideo) + 1 != kSettingCount) return false;
  if (static_cast<std::size_t>(SettingChange::LoginVideo) + 1 != kSettingChangeCount) return false;
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    if (kSettingsTable[i].setting != static_cast<Setting>(i) || kSettingsTable[i].key.empty()) return false;
  }
  for (std::size_t change = 0; change < kSettingChangeCount; ++change) {
    int written = 0;
    for (const SettingInfo& info : kSettingsTable) {
      if (info.change != static_cast<SettingChange>(change)) continue;
      for (const SettingInfo& other : kSettingsTable) {
        if (other.change == info.change && other.kind != info.kind) return false;
      }
      ++written;
    }
    if (written == 0) return false;
  }
  return true;
}
static_assert(settingsTableIsWellFormed(), "the settings table must list every setting once, in order");

// The kind of the settings a change writes.
constexpr SettingKind kindOf(SettingChange change) {
  for (const SettingInfo& info : kSettingsTable) {
    if (info.change == change) return info.kind;
  }
  return SettingKind::Text;
}

// What a change writes: one or more of these.
enum ChangeWrites : unsigned {
  kWritesAssets = 1u << 0,     // files under assets/, whose paths are fixed
  kWritesResources = 1u << 1,  // strings, pictures and compiled XML of res/, found through the resources
  kWritesManifest = 1u << 2,   // AndroidManifest.xml (and apktool's description of the package)
  kWritesCode = 1u << 3,       // classes of the code
};

// How the road that edits a package in place makes a change. road/ maps each
// in a switch that names every one, so a writer that no road knows stops
// the build.
enum class InPlaceWriter {
  AssetFiles,         // the writer on a tree, on the asset files taken out of the package
  Identity,           // the binary manifest and the resource table (renameInPlace)
  LauncherIcon,       // the icon's picture entries that the table names
  LoadingBackground,  // the background's picture entries
  CodeConstant,       // the writer on a tree, on the code of the dex file alone that holds its class
  ApktoolOnly,        // none: only apktool's road makes it (the row says why)
};

// The files of the project a change writes, as far as their paths are fixed.
struct WrittenFiles {
  std::array<ProjectFile, 6> files{};
  std::size_t count = 0;

  constexpr WrittenFiles(std::initializer_list<ProjectFile> list) {
    for (const ProjectFile file : list) files[count++] = file;
  }
  constexpr const ProjectFile* begin() const { return files.data(); }
  constexpr const ProjectFile* end() const { return files.data() + count; }
  constexpr bool contains(ProjectFile file) const {
    for (const ProjectFile each : *this) {
      if (each == file) return true;
    }
    return false;
  }
};

// The writers on an unpacked tree (ChangeSet.cpp), each over its change
// function of SettingChanges.h: it runs the change with the asked values and
// records what it did in the outcome.
struct ChangeRequest;
struct ChangeSetOutcome;
using TreeWriter = void (*)(const ChangeRequest&, ChangeSetOutcome&);
void writeIdentity(const ChangeRequest&, ChangeSetOutcome&);
void writeHotUpdateServer(const ChangeRequest&, ChangeSetOutcome&);
void writePatchAddress(const ChangeRequest&, ChangeSetOutcome&);
void writeBackupAddress(const ChangeRequest&, ChangeSetOutcome&);
void writeVersion(const ChangeRequest&, ChangeSetOutcome&);
void writeSdkDomain(const ChangeRequest&, ChangeSetOutcome&);
void writeRegistrationAddress(const ChangeRequest&, ChangeSetOutcome&);
void writeIcon(const ChangeRequest&, ChangeSetOutcome&);
void writeBackground(const ChangeRequest&, ChangeSetOutcome&);
void writeLoginVideo(const ChangeRequest&, ChangeSetOutcome&);
// The settings of the change that are INI keys (SettingInfo::ini), each file
// read and saved once.
void writeIniKeys(const ChangeRequest&, ChangeSetOutcome&);

struct ChangeInfo {
  SettingChange change;
  unsigned writes;  // ChangeWrites
  WrittenFiles files;
  TreeWriter onTree;
  InPlaceWriter inPlace;
  TextView apktoolOnly = {};  // why only apktool's road makes it (inPlace ApktoolOnly)
};

// Every change, in the order of SettingChange (the order a change set
// applies them).
inline constexpr std::array<ChangeInfo, kSettingChangeCount> kChangesTable = {{
    {SettingChange::Identity, kWritesManifest | kWritesResources | kWritesCode,
     {ProjectFile::AndroidManifest, ProjectFile::ApktoolYml, ProjectFile::StringsXml}, writeIdentity,
     InPlaceWriter::Identity},
    {SettingChange::HotUpdateServer, kWritesAssets, {ProjectFile::AutoUpdateIni}, writeHotUpdateServer,
     InPlaceWriter::AssetFiles},
    {SettingChange::PatchAddress, kWritesAssets, {ProjectFile::AutoUpdateIni, ProjectFile::MyUpdateIni},
     writePatchAddress, InPlaceWriter::AssetFiles},
    {SettingChange::BackupIp, kWritesAssets, {ProjectFile::AutoUpdateIni}, writeIniKeys, InPlaceWriter::AssetFiles},
    {SettingChange::BackupAddress, kWritesAssets, {ProjectFile::AutoUpdateIni, ProjectFile::MyUpdateIni},
     writeBackupAddress, InPlaceWriter::AssetFiles},
    {SettingChange::Version, kWritesAssets, {ProjectFile::VersionDat}, writeVersion, InPlaceWriter::AssetFiles},
    {SettingChange::SdkDomain, kWritesCode, {ProjectFile::NdlhApiCreatorSmali}, writeSdkDomain,
     InPlaceWriter::CodeConstant},
    {SettingChange::RegistrationAddress, kWritesCode, {ProjectFile::ConstantSmali}, writeRegistrationAddress,
     InPlaceWriter::CodeConstant},
    {SettingChange::Icon, kWritesResources,
     {ProjectFile::IconHdpi, ProjectFile::IconLdpi, ProjectFile::IconMdpi, ProjectFile::IconXhdpi,
      ProjectFile::IconXxhdpi, ProjectFile::IconXxxhdpi},
     writeIcon, InPlaceWriter::LauncherIcon},
    {SettingChange::Background, kWritesResources, {ProjectFile::LoadingBackground}, writeBackground,
     InPlaceWriter::LoadingBackground},
    {SettingChange::LoginVideo, kWritesAssets, {ProjectFile::LoginVideo}, writeLoginVideo, InPlaceWriter::AssetFiles},
}};

// Every change has its row, in order, with a writer on a tree and either a
// writer in place or the reason why only apktool makes it. A change of
// assets alone is made in place by its writer on a tree (the asset files
// are taken out of the package); a writer of code edits the one class its
// row names. Every INI key
// lies in a file its change writes.
constexpr bool changesTableIsWellFormed(const std::array<ChangeInfo, kSettingChangeCount>& rows = kChangesTable) {
  for (std::size_t i = 0; i < kSettingChangeCount; ++i) {
    const ChangeInfo& row = rows[i];
    if (row.change != static_cast<SettingChange>(i) || row.onTree == nullptr || row.writes == 0) return false;
    if (row.inPlace == InPlaceWriter::ApktoolOnly && row.apktoolOnly.empty()) return false;
    if (row.inPlace != InPlaceWriter::ApktoolOnly && !row.apktoolOnly.empty()) return false;
    const bool assetsAlone = row.writes == kWritesAssets;
    if (assetsAlone && row.files.count == 0) return false;
    if ((row.inPlace == InPlaceWriter::AssetFiles) != (assetsAlone)) return false;
    if (row.inPlace == InPlaceWriter::CodeConstant && (!(row.writes & kWritesCode) || row.files.count != 1)) {
      return false;  // a setting kept in code lives in the one class its row names
    }
  }
  for (const SettingInfo& info : kSettingsTable) {
    const ChangeInfo& row = rows[static_cast<std::size_t>(info.change)];
    if (!info.ini.empty() && (!row.files.contains(info.ini.file) || row.writes != kWritesAssets)) return false;
  }
  return true;
}
static_assert(changesTableIsWellFormed(),
              "every change needs its row, in order: its writer on a tree, and its writer in place or why apktool only");

constexpr const ChangeInfo& changeInfo(SettingChange change) {
  return kChangesTable[static_cast<std::size_t>(change)];
}

const std::array<SettingInfo, kSettingCount>& settingsTable();
const SettingInfo& settingInfo(Setting setting);
// The setting of a key, matched exactly; nullopt for none.
std::optional<Setting> settingForKey(std::string_view key);

}  // namespace pendrok
