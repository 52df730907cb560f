// The packages apktool builds from the sample clients, aligned as signing
// aligns them: the sample packed with aapt2 and with aapt, the client with an
// adaptive icon, and the client with stored shared libraries and a stored
// resources.arsc. Every entry keeps its bytes, and zipalign's own check
// (where zipalign is installed) accepts the result.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/workspace/ZipFixture.h"
#include "tests/workspace/ZipalignCheck.h"
#include "package/PackageCopy.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;

struct Client {
  const char* name;
  const char* apk;
};

void PrintTo(const Client& client, std::ostream* out) { *out << client.name; }


class ClientPackageAlignmentTest : public ::testing::TestWithParam<Client> {};

TEST_P(ClientPackageAlignmentTest, EveryEntryKeptEveryStoredOneAligned) {
  test::TempDir directory;
  const fs::path input = directory.path() / "client.apk";
  const fs::path output = directory.path() / "client.apk.aligned";
  fs::copy_file(test::fsPath(test::u(GetParam().apk)), input);
  const std::string original = test::readRaw(input);

  const ZipOutcome outcome = alignPackage(test::textPath(input), test::textPath(output));
  ASSERT_TRUE(outcome.ok()) << test::utf8(describeZipOutcome(outcome));
  EXPECT_EQ(test::readRaw(input), original);

  const test::ParsedArchive before = test::parseZip(original);
  const test::ParsedArchive after = test::parseZip(test::readRaw(output));
  ASSERT_EQ(after.entries.size(), before.entries.size());
  std::size_t stored = 0;
  for (std::size_t i = 0; i < before.entries.size(); ++i) {
    const test::ParsedEntry& is = after.entries[i];
    EXPECT_EQ(is.name, before.entries[i].name);
    EXPECT_EQ(is.crc, before.entries[i].crc) << is.name;
    EXPECT_TRUE(is.data == before.entries[i].data) << is.name;
    if (is.method == 0) {
      ++stored;
      EXPECT_EQ(is.dataOffset % (is.name.ends_with(".so") ? 4096 : 4), 0u) << is.name;
    }
  }
  EXPECT_GT(stored, 0u) << "resources.arsc at least is stored";
  EXPECT_NE(test::zipalignAccepts(output), std::optional<bool>(false));
}

INSTANTIATE_TEST_SUITE_P(Clients, ClientPackageAlignmentTest,
                         ::testing::Values(Client{"Sample", PENDROK_SAMPLE_CLIENT_APK},
                                           Client{"SamplePackedWithAapt", PENDROK_AAPT1_CLIENT_APK},
                                           Client{"AdaptiveIcon", PENDROK_ADAPTIVE_CLIENT_APK},
                                           Client{"StoredSharedLibraries", PENDROK_NATIVE_CLIENT_APK}),
                         [](const ::testing::TestParamInfo<Client>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok
