// One INI file read once, changed in memory and written once. Reads and
// writes follow exactly the rules of iniReadString and iniWriteString (which
// are built on this class): a value() gives what iniReadString gives, a set()
// refuses what iniWriteString refuses and otherwise makes the same
// byte-preserving splice, in the file's own units (bytes of an ANSI or UTF-8
// file, UTF-16 units of a UTF-16 LE file). Several sets and one save() leave
// the file byte for byte as the same iniWriteString calls one after another
// would, with one atomic replace of the file in place of one per key.
//
// The file is read by load() and never again: a save() replaces whatever the
// file holds by then with the loaded content and the sets made since. An
// object belongs to one thread at a time.
#pragma once

#include <optional>

#include "platform/Text.h"
#include "settings/IniSyntax.h"

namespace pendrok {

class IniFile {
 public:
  // What load() found at the path.
  enum class Source {
    File,        // a file, read whole
    Missing,     // nothing: an empty document, which a save creates
    Unreadable,  // something that cannot be read (a directory, a protected
                 // file): reads give empty values, sets and saves are refused
  };

  // Reads the file once. An empty path loads as Missing, but is never saved.
  static IniFile load(const Text& path);

  const Text& path() const { return path_; }
  Source source() const { return source_; }

  // The value, as iniReadString gives it: empty when the section or key is
  // empty or missing; cut to kIniValueLimit units. Sees every set() made so far.
  Text value(TextView section, TextView key) const;

  // Writes key=value into the document in memory; true when accepted. False,
  // with the document unchanged, exactly where iniWriteString refuses: an
  // empty path, section or key, a line break or zero unit in a name or the
  // value, '=' in the key or ']' in the section, a key that begins (after
  // blanks) with ';', '#' or '[', a section or key that the file's encoding
  // cannot carry, and an Unreadable source.
  bool set(TextView section, TextView key, TextView value);

  // Whether a set() was accepted since the load or the last save(). An
  // accepted set counts even when it leaves the bytes as they were (the
  // value was already there): like iniWriteString, its save() still writes,
  // so a file that cannot be written is reported as such.
  bool hasChanges() const { return changed_; }

  // The document's bytes as a save() would write them.
  Bytes bytes() const;

  // One atomic replace of the file with the document (a missing file is
  // created, a missing directory never). Without changes nothing is written
  // and the result is true, except for an Unreadable source, which is always
  // false. A failed save leaves the file as it was and keeps the changes, so
  // it can be tried again.
  bool save();

  // Puts the file back as the last save() that wrote it found it: the bytes
  // it held before, or no file when that save created it. The document keeps
  // its sets (hasChanges() is true again). False when no save wrote the file
  // since the load or the last undo, or when the file cannot be put back.
  bool undoSave();

 private:
  enum class Encoding { Ansi, Utf8, Utf16Le };

  IniFile() = default;
  void layOut();

  Text path_;
  Source source_ = Source::Missing;
  Encoding encoding_ = Encoding::Ansi;
  Bytes narrow_;        // an 8-bit document, byte-order mark included
  Text wide_;           // a UTF-16 document's units, byte-order mark included
  Bytes oddLastByte_;   // a UTF-16 file's odd last byte, carried along unchanged
  ini::Layout layout_;  // the document's lines, built once per change
  bool changed_ = false;
  std::optional<Bytes> onDisk_;        // the file as loaded or last saved; none when missing
  bool saveUndoable_ = false;
  std::optional<Bytes> beforeSave_;    // the file before the last save; none when missing
};

}  // namespace pendrok
