// The environment and the program's location on POSIX.
#include "platform/Environment.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/CodePages.h"

namespace pendrok::platform {

const char16_t kSearchPathSeparator = u':';

namespace {
std::string native(const Text& text) { return encodeUtf8(text); }
}  // namespace

Text executablePath() {
  std::vector<char> buffer(PATH_MAX + 1);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // readlink neither ends the text with a zero nor reports that it was cut, so a completely
    // filled buffer counts as too small and is doubled for another try.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return decodeUtf8(BytesView(buffer.data(), static_cast<std::size_t>(length)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<Text> environmentVariable(const Text& name) {
  const char* value = std::getenv(native(name).c_str());
  // An unset variable gives nullopt, one set to nothing an empty text.
  if (!value) return std::nullopt;
  return decodeUtf8(value);
}

bool setEnvironmentVariable(const Text& name, const Text& value) {
  return setenv(native(name).c_str(), native(value).c_str(), 1) == 0;
}

Text userDataDirectory() {
  std::string base;
  // A relative XDG_DATA_HOME is ignored and HOME decides: "/home/u" gives
  // "/home/u/.local/share/pendrok/". The directory is not created here.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  return decodeUtf8(base + "/pendrok/");
}

bool isDirectoryWritable(const Text& directory) {
  // Creating an entry in a directory takes search permission (X_OK) as well as write permission.
  return !directory.empty() && access(native(directory).c_str(), W_OK | X_OK) == 0;
}

}  // namespace pendrok::platform
