// Every entry of a package by name, with its content (inflated), for tests
// that compare what two roads made entry by entry.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/support/TestSupport.h"
#include "package/ZipArchive.h"

namespace pendrok::cli_test {

enum class SignatureFiles { Kept, LeftOut };

// An entry that cannot be read stands as "?"; a package that cannot be
// opened fails the test and gives no entries.
inline std::map<std::string, Bytes> packageEntries(const std::filesystem::path& apk,
                                                   SignatureFiles signature = SignatureFiles::Kept) {
  std::map<std::string, Bytes> out;
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(test::textPath(apk), why);
  EXPECT_TRUE(archive) << apk;
  if (!archive) return out;
  for (const ZipEntry& entry : archive->entries()) {
    if (signature == SignatureFiles::LeftOut && entry.name.starts_with("META-INF/")) continue;
    out[entry.name] = archive->content(entry).value_or(Bytes("?"));
  }
  return out;
}

}  // namespace pendrok::cli_test
