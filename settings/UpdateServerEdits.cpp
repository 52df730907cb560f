// The update-server changes: the hot-update server and port, the patch
// address, the backup server and the backup patch address, kept in the two
// INI files of the client's assets.
#include <initializer_list>

#include "settings/IniProfile.h"
#include "settings/ProjectSettings.h"
#include "settings/SettingChanges.h"

namespace pendrok {

namespace {

struct IniValue {
  ProjectFile file;
  TextView key;
  Text value;
};

// Writes the values in order and stops at the first that fails. The INI
// writer creates a missing file but never a missing directory, so a project
// without the INI directory gets nothing written.
ChangeOutcome writeIniValues(const ProjectLayout& project, std::initializer_list<IniValue> values) {
  for (const IniValue& value : values) {
    if (!iniWriteString(project.file(value.file), kIniSection, value.key, value.value)) {
      return {ChangeStatus::WriteFailed};
    }
  }
  return kChanged;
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

ChangeOutcome writePatchAddress(const ProjectLayout& project, const PatchAddressKeys& keys, const Text& address) {
  return writeIniValues(project, {{ProjectFile::AutoUpdateIni, keys.address, address},
                                  {ProjectFile::AutoUpdateIni, keys.binAddress, address},
                                  {ProjectFile::MyUpdateIni, keys.md5List, joined(address, kMd5List)},
                                  {ProjectFile::MyUpdateIni, keys.directory, joined(address, kUpdateDirectory)},
                                  {ProjectFile::MyUpdateIni, keys.libMd5List, joined(address, kLibMd5List)},
                                  {ProjectFile::MyUpdateIni, keys.libDirectory, joined(address, kUpdateDirectory)}});
}

}  // namespace

HotUpdateOutcome changeHotUpdateServer(const ProjectLayout& project, const Text& server, const Text& port) {
  return {writeIniValues(project, {{ProjectFile::AutoUpdateIni, u"server1", server}}),
          writeIniValues(project, {{ProjectFile::AutoUpdateIni, u"port1", port}})};
}

ChangeOutcome changePatchAddress(const ProjectLayout& project, const Text& address) {
  return writePatchAddress(project, kPatchKeys, address);
}

ChangeOutcome changeBackupIp(const ProjectLayout& project, const Text& server) {
  return writeIniValues(project, {{ProjectFile::AutoUpdateIni, u"DefaultServerIp", server}});
}

ChangeOutcome changeBackupAddress(const ProjectLayout& project, const Text& address) {
  return writePatchAddress(project, kBackupPatchKeys, address);
}

}  // namespace pendrok
