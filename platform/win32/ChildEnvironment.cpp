/*
 * Builds a child's environment block from a copy of this process's entries. Extra variables are
 * applied in the order given, then the list is sorted and joined. Replacing and sorting share one
 * name comparison, so both agree on which names are equal.
 */
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/win32/ChildEnvironment.h"
#include "platform/win32/WideText.h"

namespace pendrok::platform::win32 {

namespace {

// The name of an entry: up to its first '='. Entries that Windows keeps for the
// current directory of each drive ("=C:=C:\dir") begin with '=', which belongs
// to their name.
std::wstring_view nameOf(std::wstring_view entry) {
  // Searching from index 1 skips a leading '=', so "=C:=C:\dir" yields "=C:".
  return entry.substr(0, entry.find(L'=', 1));
}

int compareNames(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE);
}

std::vector<std::wstring> inheritedEntries() {
  std::vector<std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  // Steps past the entry just copied and its zero unit: four units for "A=1".
  for (const wchar_t* entry = block; *entry != L'\0'; entry += entries.back().size() + 1) {
    entries.emplace_back(entry);
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

// Refusing '=' anywhere also keeps callers from setting the per-drive entries.
bool isValidExtra(const Text& name, const Text& value) {
  return !name.empty() && passesWhole(name) && name.find(u'=') == Text::npos &&
         passesWhole(value);
}

}  // namespace

std::optional<std::wstring> environmentBlockWith(const std::vector<std::pair<Text, Text>>& extra) {
  std::vector<std::wstring> entries = inheritedEntries();
  for (const auto& [name, value] : extra) {
    if (!isValidExtra(name, value)) return std::nullopt;
    const std::wstring wideName(name.begin(), name.end());
    // Erasing first means a name repeated in `extra` keeps its last value.
    std::erase_if(entries, [&](const std::wstring& entry) {
      return compareNames(nameOf(entry), wideName) == CSTR_EQUAL;
    });
    entries.push_back(wideName + L"=" + std::wstring(value.begin(), value.end()));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    // Whole entries would sort differently: "A-B=1" precedes "A=1", though name "A" precedes
    // "A-B".
    return compareNames(nameOf(a), nameOf(b)) == CSTR_LESS_THAN;
  });

  std::wstring block;
  for (const auto& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  if (entries.empty()) block += L'\0';  // an empty block is two zero units
  return block;
}

}  // namespace pendrok::platform::win32
