// align_package INPUT OUTPUT: aligns a package as signing does, for the checks
// that run outside the test programs (zipalign and Python's zipfile on the
// machine, also on what the Windows build wrote under Wine). Prints "aligned"
// or the reason; exits 0 when aligned, 1 when not, 2 for a wrong command line.
#include <cstdio>
#include <filesystem>

#include "platform/CodePages.h"
#include "package/PackageCopy.h"

namespace {

// A path as the system passed it (the ANSI code page on Windows, UTF-8 on POSIX).
pendrok::Text pathArgument(const char* argument) {
#ifdef _WIN32
  const std::wstring wide = std::filesystem::path(argument).wstring();
  return pendrok::Text(wide.begin(), wide.end());
#else
  return pendrok::platform::decodeUtf8(argument);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: align_package INPUT OUTPUT\n");
    return 2;
  }
  const pendrok::ZipOutcome outcome = pendrok::alignPackage(pathArgument(argv[1]), pathArgument(argv[2]));
  if (!outcome.ok()) {
    std::printf("%s\n", pendrok::platform::encodeUtf8(pendrok::describeZipOutcome(outcome)).c_str());
    return 1;
  }
  std::printf("aligned\n");
  return 0;
}
