/*
 * Saves two documents in turn and undoes the first save if the second fails.
 */
#include "settings/IniFilePair.h"

namespace pendrok {

IniPairSave saveBoth(IniFile& first, IniFile& second) {
  if (first.source() == IniFile::Source::Unreadable) return IniPairSave::FirstFailed;
  if (second.source() == IniFile::Source::Unreadable) return IniPairSave::SecondFailed;
  // Read before save(), which clears hasChanges().
  const bool firstWrites = first.hasChanges();
  if (!first.save()) return IniPairSave::FirstFailed;
  if (second.save()) return IniPairSave::Saved;
  // If the first wrote nothing here, undoSave() would fail or revert an earlier save.
  if (!firstWrites || first.undoSave()) return IniPairSave::SecondFailed;
  return IniPairSave::SecondFailedFirstChanged;
}

}  // namespace pendrok
