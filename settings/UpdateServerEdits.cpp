// The update-server changes: the hot-update server and port, the patch
// address, the backup server and the backup patch address, kept in the two
// INI files of the client's assets.
#include <initializer_list>

#include "app/MainForm.h"
#include "settings/ChangeReport.h"
#include "settings/IniProfile.h"
#include "settings/ProjectSettings.h"
#include "workspace/Workspace.h"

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
bool writeIniValues(const Text& project, std::initializer_list<IniValue> values) {
  for (const IniValue& value : values) {
    if (!iniWriteString(projectPath(project, value.file), kIniSection, value.key, value.value)) {
      return false;
    }
  }
  return true;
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

bool writePatchAddress(const Text& project, const PatchAddressKeys& keys, const Text& address) {
  return writeIniValues(project, {{ProjectFile::AutoUpdateIni, keys.address, address},
                                  {ProjectFile::AutoUpdateIni, keys.binAddress, address},
                                  {ProjectFile::MyUpdateIni, keys.md5List, joined(address, kMd5List)},
                                  {ProjectFile::MyUpdateIni, keys.directory, joined(address, kUpdateDirectory)},
                                  {ProjectFile::MyUpdateIni, keys.libMd5List, joined(address, kLibMd5List)},
                                  {ProjectFile::MyUpdateIni, keys.libDirectory, joined(address, kUpdateDirectory)}});
}

}  // namespace

void MainForm::changeHotUpdateServer() {
  if (!projectWorkAllowed()) return;
  const Text project = projectDirectory();
  reportChange(log_, u"热更ip",
               writeIniValues(project, {{ProjectFile::AutoUpdateIni, u"server1", boxText(编辑框EX_热更ip)}}));
  reportChange(log_, u"热更端口",
               writeIniValues(project, {{ProjectFile::AutoUpdateIni, u"port1", boxText(编辑框EX_端口)}}));
}

void MainForm::changePatchAddress() {
  if (!projectWorkAllowed()) return;
  reportChange(log_, u"补丁地址", writePatchAddress(projectDirectory(), kPatchKeys, boxText(编辑框EX_补丁地址)));
}

void MainForm::changeBackupIp() {
  if (!projectWorkAllowed()) return;
  reportChange(log_, u"备用热更IP",
               writeIniValues(projectDirectory(),
                              {{ProjectFile::AutoUpdateIni, u"DefaultServerIp", boxText(编辑框EX_备用IP)}}));
}

void MainForm::changeBackupAddress() {
  if (!projectWorkAllowed()) return;
  reportChange(log_, u"备用补丁地址",
               writePatchAddress(projectDirectory(), kBackupPatchKeys, boxText(编辑框EX_备用地址)));
}

}  // namespace pendrok
