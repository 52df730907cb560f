// Saving a change that spans two INI files (a patch address goes into both
// autoupdate.ini and myupdate.ini) so that, where it can be helped, the change
// lands in both files or in neither.
//
// The order for such a change: load both files, make every set() on both and
// go on only when each was accepted (a refused set leaves both files
// untouched, since nothing has been written yet), then saveBoth().
#pragma once

#include "settings/IniFile.h"

namespace pendrok {

enum class IniPairSave {
  Saved,          // both files hold the change (a file without changes is not written)
  FirstFailed,    // the first file could not be saved; neither file was changed
  SecondFailed,   // the second could not be saved; the first was put back as it was
  SecondFailedFirstChanged,  // the second could not be saved and the first could not be
                             // put back: the first holds the change, the second does not
};

// Saves `first`, then `second`. When the second save fails after the first
// wrote its file, the first file is put back (IniFile::undoSave): its bytes as
// loaded, or no file when the save created it. A document whose file could
// not be read fails before anything is written.
IniPairSave saveBoth(IniFile& first, IniFile& second);

}  // namespace pendrok
