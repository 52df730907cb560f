// The process environment and the running program's own location.
#pragma once

#include <optional>

#include "platform/Text.h"

namespace pendrok::platform {

// Full path of the running executable; empty when it cannot be read.
Text executablePath();

// The separator that the search path uses between directories (';' or ':').
extern const char16_t kSearchPathSeparator;

// Reads an environment variable of this process; nullopt when it is not set.
std::optional<Text> environmentVariable(const Text& name);

// Sets an environment variable of this process; every child started later inherits it.
bool setEnvironmentVariable(const Text& name, const Text& value);

// The user's own writable data directory for this program (for example
// ~/.local/share/pendrok/ or %APPDATA%\Pendrok\), ending in a separator.
Text userDataDirectory();

// Whether the process may create files in `directory`.
bool isDirectoryWritable(const Text& directory);

// The locale that this process's character handling follows: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty; "C" when none is.
inline Text characterLocale() {
  for (const char16_t* variable : {u"LC_ALL", u"LC_CTYPE", u"LANG"}) {
    std::optional<Text> value = environmentVariable(variable);
    if (value && !value->empty()) return *value;
  }
  return u"C";
}

}  // namespace pendrok::platform
