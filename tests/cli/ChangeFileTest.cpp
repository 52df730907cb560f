// Reading the change files of pendrok-cli.
#include <gtest/gtest.h>

#include "road/batch/ChangeFile.h"
#include "platform/Files.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli {
namespace {

using test::u;

// The changes as (key, value) pairs, for comparisons.
std::vector<std::pair<std::string, Text>> pairsOf(const std::vector<Change>& changes) {
  // A vector and not a map, so that the order of the entries and a repeated key stay visible to
  // the comparison.
  std::vector<std::pair<std::string, Text>> pairs;
  for (const Change& change : changes) pairs.emplace_back(change.key, change.value);
  return pairs;
}

// Gives each test its own directory and keeps the error of the latest read for its messages.
class ChangeFileTest : public testing::Test {
 protected:
  // Writes the bytes as the change file and reads it.
  std::optional<std::vector<Change>> read(const std::string& bytes) {
    test::writeRaw(directory_.path() / "changes.ini", bytes);
    // A test may read more than once; the error of an earlier read must not pass for that of this
    // one.
    error_.clear();
    return readChangeFile(directory_.file("changes.ini"), &error_);
  }

  test::TempDir directory_;
  std::string error_;
};

TEST_F(ChangeFileTest, ReadsTheRebrandSectionInFileOrderAfterAByteOrderMark) {
  // Line ends are CRLF here, and entries of other sections are skipped. Blanks around a key or
  // value go, but those inside quotes stay. Only the first "=" separates, so the address keeps its
  // "?a=1".
  auto changes = read(
      "\xEF\xBB\xBF; changes for the test server\r\n"
      "[other]\r\n"
      "appName = not this one\r\n"
      "[rebrand]\r\n"
      "  Port  =  9001  \r\n"
      "appName = \"  星辰 霸业  \"\r\n"
      "# version = 9.9.9\r\n"
      "version =\r\n"
      "registrationAddress = http://reg.example.com/r?a=1\r\n");
  ASSERT_TRUE(changes) << error_;
  // "Port" comes back as "port", the key's own spelling. The empty version is kept as an entry
  // with an empty value.
  EXPECT_EQ(pairsOf(*changes), (std::vector<std::pair<std::string, Text>>{
                                   {"port", u"9001"},
                                   {"appName", u"  星辰 霸业  "},
                                   {"version", u""},
                                   {"registrationAddress", u"http://reg.example.com/r?a=1"}}));
}

TEST_F(ChangeFileTest, TheFirstOfTwoEqualKeysCounts) {
  auto changes = read("[rebrand]\nport=1\nPORT=2\n");
  ASSERT_TRUE(changes) << error_;
  // PORT is the same key as port, so the first line's 1 wins over the later 2. A key that is not
  // in the file gives nullopt, which differs from an empty value.
  EXPECT_EQ(valueOf(*changes, "port"), Text(u"1"));
  EXPECT_EQ(valueOf(*changes, "appName"), std::nullopt);
  // Likewise for the set a batch variant applies.
  const ChangeSet set = asChangeSet(*changes);
  EXPECT_EQ(set.asked(Setting::Port), Text(u"1"));
  EXPECT_EQ(set.asked(Setting::AppName), std::nullopt);
}

TEST_F(ChangeFileTest, TakesRelativeFileNamesFromTheChangeFilesDirectory) {
  // An absolute name must come back unchanged, also with Chinese characters and a blank in it.
  const Text absoluteVideo = directory_.file("视频/登录 画面.mp4");
  auto changes = read("[rebrand]\nicon = 图标 文件.png\nbackground = pictures/bg.png\nloginVideo = " +
                      test::utf8(absoluteVideo) + "\n");
  ASSERT_TRUE(changes) << error_;
  EXPECT_EQ(valueOf(*changes, "icon"), directory_.file("图标 文件.png"));
  // The name as written, after the directory.
  EXPECT_EQ(valueOf(*changes, "background"), directory_.text() + platform::kPathSeparator + u"pictures/bg.png");
  EXPECT_EQ(valueOf(*changes, "loginVideo"), absoluteVideo);
}

struct RefusedFile {
  const char* name;
  // A std::string and not a char pointer, because some cases contain zero bytes.
  std::string bytes;
  std::string reason;  // a part of the error
};

// Test names show the case by its name.
void PrintTo(const RefusedFile& testCase, std::ostream* out) { *out << testCase.name; }

// Takes read() and the error from the fixture above and adds the case as parameter.
class RefusedChangeFile : public ChangeFileTest, public testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedChangeFile, IsAnErrorThatSaysWhy) {
  EXPECT_EQ(read(GetParam().bytes), std::nullopt);
  // Comparing a part leaves the rest of the message free to change.
  EXPECT_NE(error_.find(GetParam().reason), std::string::npos) << error_;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedChangeFile,
    testing::Values(
        RefusedFile{"UnknownKey", "[rebrand]\nappName=a\nserverName=b\n", "unknown key in [rebrand]: serverName"},
        RefusedFile{"EmptyFileName", "[rebrand]\nicon =   \n", "icon in [rebrand] needs a file name"},
        RefusedFile{"EmptyAppName", "[rebrand]\nappName =  \npackageName = com.a.b\n",
                    "appName in [rebrand] is empty: the application needs a name"},
        RefusedFile{"EmptyQuotedAppName", "[rebrand]\nAPPNAME = \"\"\nappName = Later\n",
                    "appName in [rebrand] is empty: the application needs a name"},
        RefusedFile{"NoRebrandSection", "appName=a\n[Android]\nport=1\n", "no entry in its [rebrand]"},
        RefusedFile{"EmptyRebrandSection", "[rebrand]\n; nothing yet\n", "no entry in its [rebrand]"},
        RefusedFile{"Gbk", "[rebrand]\nappName=\xC1\xFA\xB3\xC7\n", "not UTF-8"},
        RefusedFile{"Utf16", std::string("\xFF\xFE[\0r\0", 6), "not UTF-8"},
        RefusedFile{"ZeroByte", std::string("[rebrand]\nport=1\0\n", 18), "not UTF-8"},
        RefusedFile{"PortOfLetters", "[rebrand]\nport = abc\n", "port in [rebrand] must be a number from 1 to 65535: abc"},
        RefusedFile{"PortZero", "[rebrand]\nhotUpdateIp = a.cn\nport = 0\n", "port in [rebrand] must be a number from 1 to 65535: 0"},
        RefusedFile{"PortAboveTheRange", "[rebrand]\nport = 65536\n", "must be a number from 1 to 65535: 65536"},
        RefusedFile{"PortFarAboveTheRange", "[rebrand]\nport = 99999999999\n", "must be a number from 1 to 65535: 99999999999"},
        RefusedFile{"PortNegative", "[rebrand]\nport = -8089\n", "must be a number from 1 to 65535: -8089"},
        RefusedFile{"PortWithABlankInside", "[rebrand]\nport = 80 89\n", "must be a number from 1 to 65535: 80 89"},
        RefusedFile{"PortWithASign", "[rebrand]\nport = +8089\n", "must be a number from 1 to 65535: +8089"},
        RefusedFile{"PortEmpty", "[rebrand]\nappName = a\nport =\n", "must be a number from 1 to 65535: "},
        // Of two ports the first counts, and is refused.
        RefusedFile{"FirstOfTwoPortsWrong", "[rebrand]\nport = x1\nport = 9001\n", "must be a number from 1 to 65535: x1"}),
    [](const testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.name); });

// A batch reads many change files: the refusal says which one.
TEST_P(RefusedChangeFile, BeginsWithTheFilesName) {
  EXPECT_EQ(read(GetParam().bytes), std::nullopt);
  EXPECT_TRUE(error_.starts_with(test::utf8(directory_.file("changes.ini")) + ": ")) << error_;
}

TEST_F(ChangeFileTest, APortFromOneTo65535IsTaken) {
  for (const char* port : {"1", "443", "8089", "65535"}) {
    auto changes = read(std::string("[rebrand]\nport = ") + port + "\n");
    ASSERT_TRUE(changes) << port << ": " << error_;
    EXPECT_EQ(valueOf(*changes, "port"), test::u(port));
  }
}

TEST_F(ChangeFileTest, AMissingFileIsAnError) {
  // Calls readChangeFile itself, since the fixture's read() would first write a file.
  std::string error;
  EXPECT_EQ(readChangeFile(directory_.file("missing.ini"), &error), std::nullopt);
  EXPECT_NE(error.find("cannot read the change file"), std::string::npos) << error;
}

// A picture that is none is refused as the file is read, before any work,
// naming it; a real picture (or a file not there, which its change names)
// is taken.
TEST_F(ChangeFileTest, APictureThatIsNoneIsRefusedWithItsName) {
  test::writeRaw(directory_.path() / "icon.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  test::writeRaw(directory_.path() / "bg.jpg", std::string("\xff\xd8\xff\xe0", 4));
  test::writeRaw(directory_.path() / "notes.png", "this text is no picture\n");
  test::writeRaw(directory_.path() / "video.mp4", "not a picture, nor asked to be one");
  ASSERT_TRUE(read("[rebrand]\nicon = icon.png\nbackground = bg.jpg\nloginVideo = video.mp4\n")) << error_;
  ASSERT_TRUE(read("[rebrand]\nicon = not there.png\n")) << error_;

  for (const char* key : {"icon", "background"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(read("[rebrand]\nappName = a\n" + std::string(key) + " = notes.png\n"), std::nullopt);
    EXPECT_EQ(error_, std::string(key) + " in [rebrand]: " + test::utf8(directory_.file("notes.png")) +
                          " is not a picture (PNG, JPEG or WebP)");
  }
}

}  // namespace
}  // namespace pendrok::cli
