// apktool's version, as the build decides --use-aapt1 by it: read from the
// version text, and from the manifest that a launcher jar stores uncompressed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "workspace/tools/Apktool.h"

namespace pendrok {
namespace {

TEST(ToolVersion, AcceptsUseAapt1From2Point8On) {
  const struct {
    const char* output;
    bool accepts;
  } cases[] = {
      {"2.7.0", false},        {"2.7.0-dirty\n", false}, {"1.5.2", false},
      {"2.8.0", true},         {"2.10.1", true},         {"3.0.0", true},
      {"Apktool 2.6.1", false}, {"", true},              {"unknown", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Apktool::versionAcceptsUseAapt1(c.output), c.accepts) << c.output;
}

// The bytes around a stored manifest: a local header before it, the central
// directory after it. Only a key at the start of a line counts.
TEST(ToolVersion, IsReadFromAStoredManifestLine) {
  const std::string header("PK\3\4\24\0\0\0\0\0", 10);
  const struct {
    std::string jar;
    std::optional<std::string> version;
  } cases[] = {
      {header + "Manifest-Version: 1.0\r\nImplementation-Version: 2.7.0\r\nMain-Class: a.B\r\n\r\nPK\1\2",
       "2.7.0"},
      {"Implementation-Version: 2.9.3\nClass-Path: x.jar\n", "2.9.3"},
      {header + "Manifest-Version: 1.0\r\nX-Implementation-Version: 2.7.0\r\n"
                "Implementation-Version: 2.11.0\r\n", "2.11.0"},
      {header + "Manifest-Version: 1.0\r\nX-Implementation-Version: 2.7.0\r\n", std::nullopt},
      {header + "Manifest-Version: 1.0\r\nImplementation-Version: \r\n", std::nullopt},
      {header + "Manifest-Version: 1.0\r\nImplementation-Version: 2.7.0", std::nullopt},  // cut short
      {header + "\x78\x9c\xf3\x4d\xcc\xcb\x4c\x4b", std::nullopt},                        // compressed
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Apktool::declaredVersion(c.jar), c.version) << c.jar;
  }
}

}  // namespace
}  // namespace pendrok
