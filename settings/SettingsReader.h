// Reads the client's current settings out of the unpacked project and shows
// them in the form: eleven edit boxes, two picture boxes, and the values the
// changes later replace (the current application name and registration
// address) and copy (the icon and background source paths).
//
// It changes no file, logs nothing and shows no message: a missing file or
// marker gives an empty or partial value. It runs on the unpack job's thread;
// the boxes are set through the UI kit (carried out on the window's thread)
// and the form's fields through its locked accessors.
#pragma once

namespace pendrok {

class MainForm;

struct SettingsReader {
  static void fillForm(MainForm& form);
};

}  // namespace pendrok
