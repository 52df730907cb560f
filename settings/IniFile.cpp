// An INI file in its own encoding: an 8-bit document (the ANSI code page, or
// UTF-8 after its byte-order mark) is changed byte by byte, a UTF-16 LE one
// unit by unit, so that bytes no splice touches are never decoded and
// re-encoded.
#include "settings/IniFile.h"

#include <utility>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "settings/FileAccess.h"

namespace pendrok {

namespace {

bool isUtf16Le(BytesView bytes) { return bytes.starts_with("\xFF\xFE"); }
bool isUtf8(BytesView bytes) { return bytes.starts_with("\xEF\xBB\xBF"); }

// UTF-16 LE bytes as units, byte-order mark included; an odd last byte is
// not a unit and is kept apart by the caller.
Text unitsOfUtf16Le(BytesView bytes) {
  Text units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return units;
}

Bytes utf16LeBytesOf(TextView units) {
  Bytes bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

}  // namespace

IniFile IniFile::load(const Text& path) {
  IniFile file;
  file.path_ = path;
  if (!path.empty()) {
    file.onDisk_ = platform::readWholeFile(path);
    // Something there that cannot be read is never replaced by a new file.
    if (!file.onDisk_ && platform::pathExists(path)) file.source_ = Source::Unreadable;
    if (file.onDisk_) file.source_ = Source::File;
  }
  const BytesView content = file.onDisk_ ? BytesView(*file.onDisk_) : BytesView();
  if (isUtf16Le(content)) {
    file.encoding_ = Encoding::Utf16Le;
    file.wide_ = unitsOfUtf16Le(content);
    if (content.size() % 2) file.oddLastByte_ = Bytes(content.substr(content.size() - 1));
  } else {
    file.encoding_ = isUtf8(content) ? Encoding::Utf8 : Encoding::Ansi;
    file.narrow_ = Bytes(content);
  }
  file.layOut();
  return file;
}

void IniFile::layOut() {
  switch (encoding_) {
    case Encoding::Ansi:
      layout_ = ini::layoutOfAnsi(narrow_);
      break;
    case Encoding::Utf8:
      layout_ = ini::layoutOfUtf8(narrow_);
      break;
    case Encoding::Utf16Le:
      layout_ = ini::layoutOfText(wide_);
      break;
  }
}

Text IniFile::value(TextView section, TextView key) const {
  return ini::valueIn(layout_, section, key);
}

bool IniFile::set(TextView section, TextView key, TextView value) {
  if (path_.empty() || source_ == Source::Unreadable ||
      !ini::isWritableEntry(section, key, value)) {
    return false;
  }
  // A name that does not read back as itself from the file's encoding could
  // never be found again: each write would add it anew.
  auto survives = [this](TextView name) {
    switch (encoding_) {
      case Encoding::Utf16Le:
        return true;
      case Encoding::Utf8:
        return platform::decodeUtf8(platform::encodeUtf8(name)) == name;
      case Encoding::Ansi:
        return platform::decodeAnsi(platform::encodeAnsi(name)) == name;
    }
    return false;
  };
  if (!survives(section) || !survives(key)) return false;

  const ini::Splice splice = ini::spliceForValue(layout_, section, key, value);
  switch (encoding_) {
    case Encoding::Utf16Le:
      wide_.replace(splice.position, splice.removed, splice.inserted);
      break;
    case Encoding::Utf8:
      narrow_.replace(splice.position, splice.removed, platform::encodeUtf8(splice.inserted));
      break;
    case Encoding::Ansi:
      narrow_.replace(splice.position, splice.removed, platform::encodeAnsi(splice.inserted));
      break;
  }
  layOut();
  changed_ = true;
  return true;
}

Bytes IniFile::bytes() const {
  return encoding_ == Encoding::Utf16Le ? utf16LeBytesOf(wide_) + oddLastByte_ : narrow_;
}

bool IniFile::save() {
  if (source_ == Source::Unreadable) return false;
  if (!changed_) return true;
  Bytes content = bytes();
  if (!writeFileBytes(path_, content)) return false;
  beforeSave_ = std::exchange(onDisk_, std::move(content));
  saveUndoable_ = true;
  source_ = Source::File;
  changed_ = false;
  return true;
}

bool IniFile::undoSave() {
  if (!saveUndoable_) return false;
  const bool putBack = beforeSave_ ? writeFileBytes(path_, *beforeSave_) : deleteFile(path_);
  if (!putBack) return false;
  onDisk_ = std::exchange(beforeSave_, std::nullopt);
  source_ = onDisk_ ? Source::File : Source::Missing;
  saveUndoable_ = false;
  changed_ = true;
  return true;
}

}  // namespace pendrok
