// merge_split_set SET WORK OUTPUT: opens the split set (its parts taken out
// into WORK) and writes its universal package to OUTPUT, unsigned, for the
// checks that run outside the test programs (aapt2, apksigner, Python's
// zipfile). Prints "merged" or the reason; exits 0 when merged, 1 when not,
// 2 for a wrong command line.
#include <cstdio>
#include <filesystem>

#include "package/SplitMerge.h"
#include "package/SplitSet.h"
#include "platform/CodePages.h"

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
  if (argc != 4) {
    std::fprintf(stderr, "usage: merge_split_set SET WORK OUTPUT\n");
    return 2;
  }
  pendrok::Text why;
  const std::optional<pendrok::SplitSet> set = pendrok::openSplitSet(pathArgument(argv[1]), pathArgument(argv[2]), why);
  if (!set || !pendrok::mergeSplitSet(*set, pathArgument(argv[3]), why)) {
    std::printf("%s\n", pendrok::platform::encodeUtf8(why).c_str());
    return 1;
  }
  std::printf("merged\n");
  return 0;
}
