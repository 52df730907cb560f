// A path in the form the standard library's file system calls take: the
// UTF-16 text itself on Windows, its UTF-8 form on POSIX. For the platform
// layer's own use.
#pragma once

#include <filesystem>

#include "platform/Text.h"

namespace pendrok::platform {

std::filesystem::path nativeFsPath(const Text& path);

}  // namespace pendrok::platform
