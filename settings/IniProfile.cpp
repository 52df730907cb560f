// The INI operations of one key at a time: on text in memory through the
// rules in IniSyntax.h, on files through IniFile, which applies the same rules
// in the file's own encoding. Stateless; may run on any thread.
#include "settings/IniProfile.h"

#include "settings/IniFile.h"
#include "settings/IniSyntax.h"

namespace pendrok {

Text iniValueIn(TextView iniText, TextView section, TextView key) {
  return ini::valueIn(ini::layoutOfText(iniText), section, key);
}

Text iniTextWithValue(TextView iniText, TextView section, TextView key, TextView value) {
  Text result(iniText);
  if (!ini::isWritableEntry(section, key, value)) return result;
  const ini::Splice splice = ini::spliceForValue(ini::layoutOfText(iniText), section, key, value);
  result.replace(splice.position, splice.removed, splice.inserted);
  return result;
}

std::vector<std::pair<Text, Text>> iniSectionEntries(TextView iniText, TextView section) {
  return ini::sectionEntries(ini::layoutOfText(iniText), section);
}

Text iniReadString(const Text& path, TextView section, TextView key) {
  if (path.empty() || section.empty() || key.empty()) return {};
  return IniFile::load(path).value(section, key);
}

bool iniWriteString(const Text& path, TextView section, TextView key, TextView value) {
  // A refused write reads nothing.
  if (path.empty() || !ini::isWritableEntry(section, key, value)) return false;
  IniFile file = IniFile::load(path);
  return file.set(section, key, value) && file.save();
}

}  // namespace pendrok
