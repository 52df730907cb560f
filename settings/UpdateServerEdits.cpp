// The update-server changes: the hot-update server and port, the patch
// address, the backup server and the backup patch address, kept in the two
// INI files of the client's assets.
#include "settings/IniFile.h"
#include "settings/IniFilePair.h"
#include "settings/ProjectSettings.h"
#include "settings/SettingChanges.h"

namespace pendrok {

namespace {

// A failed save: the file is as it was. A file that was not there (nor its
// folder, which a save never makes) is named as the missing one.
ChangeOutcome saveFailure(const IniFile& ini) {
  ChangeOutcome outcome = writeFailed(ini.path());
  if (ini.source() == IniFile::Source::Missing) outcome.cause = ChangeCause::FileMissing;
  return outcome;
}

// Why a set() was refused: the file could not be read, or the value (a line
// break, say) cannot be written into it.
ChangeOutcome refusal(const IniFile& ini) {
  if (ini.source() == IniFile::Source::Unreadable) return unreadableFile(ini.path());
  return refusedValue(ChangeCause::LineBreak, ini.path());
}

// Sets one key of autoupdate.ini and saves it.
ChangeOutcome writeAutoUpdateValue(const ProjectLayout& project, TextView key, const Text& value) {
  IniFile ini = IniFile::load(project.file(ProjectFile::AutoUpdateIni));
  if (!ini.set(kIniSection, key, value)) return refusal(ini);
  return ini.save() ? kChanged : saveFailure(ini);
}

constexpr TextView kMd5List = u"myupdate/md5.txt";
constexpr TextView kUpdateDirectory = u"myupdate/";
constexpr TextView kLibMd5List = u"myupdate/libsmd5.txt";

Text joined(const Text& address, TextView suffix) { return address + Text(suffix); }

// The six keys under which one patch address is written: the address itself
// twice in autoupdate.ini, and the lists and folder under it in myupdate.ini.
struct PatchAddressKeys {
  TextView address, binAddress, md5List, directory, libMd5List, libDirectory;
};
constexpr PatchAddressKeys kPatchKeys{u"ResAddress",    u"BinAddress",       u"ResAddressMd5",
                                      u"ResAddress",    u"ResLibAddressMd5", u"ResLibAddress"};
constexpr PatchAddressKeys kBackupPatchKeys{u"ResDefaultAddress",       u"BinDefaultAddress",
                                            u"ResDefaultAddressMd5",    u"ResDefaultAddress",
                                            u"ResDefaultLibAddressMd5", u"ResDefaultLibAddress"};

// One patch address: both files are changed in memory first, then saved
// together, so that the address lands in both or, where that can be helped,
// in neither.
ChangeOutcome writePatchAddress(const ProjectLayout& project, const PatchAddressKeys& keys, const Text& address) {
  IniFile autoUpdate = IniFile::load(project.file(ProjectFile::AutoUpdateIni));
  IniFile myUpdate = IniFile::load(project.file(ProjectFile::MyUpdateIni));
  const bool accepted = autoUpdate.set(kIniSection, keys.address, address) &&
                        autoUpdate.set(kIniSection, keys.binAddress, address) &&
                        myUpdate.set(kIniSection, keys.md5List, joined(address, kMd5List)) &&
                        myUpdate.set(kIniSection, keys.directory, joined(address, kUpdateDirectory)) &&
                        myUpdate.set(kIniSection, keys.libMd5List, joined(address, kLibMd5List)) &&
                        myUpdate.set(kIniSection, keys.libDirectory, joined(address, kUpdateDirectory));
  if (!accepted) return refusal(autoUpdate.source() == IniFile::Source::Unreadable ? autoUpdate : myUpdate);
  switch (saveBoth(autoUpdate, myUpdate)) {
    case IniPairSave::Saved:
      return kChanged;
    case IniPairSave::FirstFailed:
      return saveFailure(autoUpdate);
    case IniPairSave::SecondFailed:
    case IniPairSave::SecondFailedFirstChanged:
      break;
  }
  return saveFailure(myUpdate);
}

}  // namespace

HotUpdateOutcome changeHotUpdateServer(const ProjectLayout& project, const Text& server, const Text& port) {
  // One read and one write for both values; each is reported on its own.
  IniFile ini = IniFile::load(project.file(ProjectFile::AutoUpdateIni));
  HotUpdateOutcome outcome;
  if (!ini.set(kIniSection, u"server1", server)) outcome.server = refusal(ini);
  if (!ini.set(kIniSection, u"port1", port)) outcome.port = refusal(ini);
  if (ini.hasChanges() && !ini.save()) {
    if (outcome.server.changed()) outcome.server = saveFailure(ini);
    if (outcome.port.changed()) outcome.port = saveFailure(ini);
  }
  return outcome;
}

ChangeOutcome changePatchAddress(const ProjectLayout& project, const Text& address) {
  return writePatchAddress(project, kPatchKeys, address);
}

ChangeOutcome changeBackupIp(const ProjectLayout& project, const Text& server) {
  return writeAutoUpdateValue(project, u"DefaultServerIp", server);
}

std::vector<ChangeOutcome> changeIniKeys(const ProjectLayout& project, const std::vector<IniKeyValue>& keys) {
  std::vector<ChangeOutcome> outcomes(keys.size());
  std::vector<bool> done(keys.size(), false);
  for (std::size_t first = 0; first < keys.size(); ++first) {
    if (done[first]) continue;
    const ProjectFile file = keys[first].file;
    IniFile ini = IniFile::load(project.file(file));
    std::vector<std::size_t> accepted;
    for (std::size_t index = first; index < keys.size(); ++index) {
      if (keys[index].file != file) continue;
      done[index] = true;
      if (ini.set(kIniSection, keys[index].key, keys[index].value)) {
        accepted.push_back(index);
      } else {
        outcomes[index] = refusal(ini);
      }
    }
    if (!accepted.empty() && !ini.save()) {
      for (const std::size_t index : accepted) outcomes[index] = saveFailure(ini);
    }
  }
  return outcomes;
}

ChangeOutcome changeBackupAddress(const ProjectLayout& project, const Text& address) {
  return writePatchAddress(project, kBackupPatchKeys, address);
}

}  // namespace pendrok
