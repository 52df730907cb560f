// A client as ant-era builds left it, packed at test time by the machine's
// aapt straight from its sources (no apktool): its manifest keeps the order
// it was written in (<uses-sdk> after a <uses-permission>), relative class
// names in every attribute that names one (and the support library's
// PARENT_ACTIVITY meta-data), a launcher activity whose literal label is the
// application's name, and that name in four languages. No code: the tests
// that pack it judge its manifest and its resource table.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pendrok::test {

struct OldClientSource {
  std::string manifest;  // AndroidManifest.xml
  // app_name of each values folder: its qualifier ("", "fr", "zh-rTW") and
  // the name.
  std::vector<std::pair<std::string, std::string>> names;

  // The text with the first `from` replaced by `to`; fails the test when
  // the manifest has no `from`.
  OldClientSource& replace(const std::string& from, const std::string& to);
};

inline constexpr char kOldClientPackage[] = "com.example.oldgame";
inline constexpr char kOldClientName[] = "Old Game";

OldClientSource oldClientSource();

// Packs `source` into `apk` with aapt (the sources laid out beside it);
// false, with aapt's output in `why`, when aapt fails.
bool packOldClient(const OldClientSource& source, const std::filesystem::path& apk, std::string& why);

}  // namespace pendrok::test
