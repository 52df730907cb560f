// Texts at the Win32 boundary. wchar_t is a UTF-16 unit on Windows, as is a
// Text unit, so a Text goes to the W calls as it stands and their results come
// back unit by unit.
#pragma once

#include <cwchar>
#include <string>

#include "platform/Text.h"

namespace pendrok::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide characters are UTF-16 units");

inline const wchar_t* wide(const Text& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

inline Text fromWide(const wchar_t* units, std::size_t count) { return Text(units, units + count); }
inline Text fromWide(const wchar_t* units) { return fromWide(units, std::wcslen(units)); }
inline Text fromWide(const std::wstring& units) { return fromWide(units.data(), units.size()); }

// A W call reads its text up to the first zero unit, so a text that holds one
// would be taken for a shorter, different name. Such texts are refused.
inline bool passesWhole(TextView text) { return text.find(u'\0') == TextView::npos; }

}  // namespace pendrok::platform::win32
