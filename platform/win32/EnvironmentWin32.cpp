// The environment and the program's location on Windows.
//
// Variables live in the C run-time's environment (_wgetenv, _wputenv_s), which
// also sets the process environment that CreateProcessW hands to children.
// The C run-time's getter returns a pointer into its own table, which a
// concurrent change may free, so every read and change made here holds one
// process-wide lock; the value is copied before the lock is released.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/Environment.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/UniqueName.h"
#include "platform/win32/WideText.h"

namespace pendrok::platform {

const char16_t kSearchPathSeparator = u';';

using win32::fromWide;
using win32::passesWhole;
using win32::wide;

namespace {

std::mutex& environmentLock() {
  static std::mutex lock;
  return lock;
}

bool isValidName(const Text& name) {
  return !name.empty() && passesWhole(name) && name.find(u'=') == Text::npos;
}

}  // namespace

Text executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD capacity = static_cast<DWORD>(buffer.size());
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), capacity);
    if (length == 0) return {};
    if (length < capacity && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      return fromWide(buffer.data(), length);
    }
    if (buffer.size() >= 32768) return {};  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<Text> environmentVariable(const Text& name) {
  if (!isValidName(name)) return std::nullopt;
  std::lock_guard guard(environmentLock());
  const wchar_t* value = _wgetenv(wide(name));
  if (value == nullptr) return std::nullopt;
  return fromWide(value);
}

// The C run-time removes a variable that is given an empty value; the process
// environment follows it, so both agree that the variable is not set.
bool setEnvironmentVariable(const Text& name, const Text& value) {
  if (!isValidName(name) || !passesWhole(value)) return false;
  std::lock_guard guard(environmentLock());
  if (_wputenv_s(wide(name), wide(value)) != 0) return false;
  if (value.empty()) {
    SetEnvironmentVariableW(wide(name), nullptr);  // fails only when it was not set
    return true;
  }
  return SetEnvironmentVariableW(wide(name), wide(value)) != 0;
}

Text userDataDirectory() {
  PWSTR folder = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder))) {
    CoTaskMemFree(folder);
    return {};
  }
  Text directory = fromWide(folder);
  CoTaskMemFree(folder);
  if (directory.empty()) return {};
  if (directory.back() != u'\\') directory += u'\\';
  return directory + u"Pendrok\\";
}

// Creating a file is the only test that tells: attributes and access rights
// alone do not say whether this process may add a file to the directory. The
// probe is deleted when its handle closes, so nothing stays behind.
bool isDirectoryWritable(const Text& directory) {
  if (directory.empty() || !passesWhole(directory)) return false;
  Text base = directory;
  if (base.back() != u'\\' && base.back() != u'/') base += u'\\';
  for (int attempt = 0; attempt < 16; ++attempt) {
    Text probe = base + u".pendrok-probe-" + win32::uniqueNameSuffix();
    win32::UniqueHandle file(CreateFileW(wide(probe), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                         nullptr));
    if (file.valid()) return true;
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

}  // namespace pendrok::platform
