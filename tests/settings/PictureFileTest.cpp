// What counts as a picture for the icon and background changes: a file that
// starts as a PNG, a JPEG or a WebP does; anything else, a PNG cut before its
// signature ends among them, does not. A change set whose picture is there
// but is none is refused as such; a missing file is left to its change.
#include "settings/PictureFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/TestSupport.h"

namespace pendrok {
namespace {

struct PictureCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no file at all
  bool picture;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

const PictureCase kCases[] = {
    {"Png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true},
    {"Jpeg", std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10), true},
    {"WebP", std::string("RIFF\x24\0\0\0WEBPVP8 ", 16), true},
    {"PngSignatureAlone", std::string("\x89PNG\r\n\x1a\n"), true},
    {"Text", std::string("this text is no picture\n"), false},
    {"Empty", std::string(), false},
    // A PNG whose line ends were rewritten in transfer, as the signature is made to show.
    {"PngWithItsLineEndsRewritten", std::string("\x89PNG\n\x1a\n\0\0\0\rIHDR", 15), false},
    {"PngCutShort", std::string("\x89PNG"), false},
    {"RiffThatIsNoWebP", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), false},
    {"RiffCutShort", std::string("RIFF\x24\0\0\0WEB", 11), false},
    {"Gif", std::string("GIF89a\x01\0\x01\0", 10), false},
    {"Missing", std::nullopt, false},
};

class PictureFileTest : public ::testing::TestWithParam<PictureCase> {
 protected:
  test::TempDir directory;
};

TEST_P(PictureFileTest, IsAPictureExactlyWhenItStartsAsOneAndTheSetIsRefusedOnlyForOneThatIsThere) {
  const PictureCase& c = GetParam();
  const Text path = directory.file("chosen.png");
  if (c.content) test::writeRaw(directory.path() / "chosen.png", *c.content);
  EXPECT_EQ(isPicture(path), c.picture);

  for (const Setting setting : {Setting::Icon, Setting::Background}) {
    ChangeSet set;
    set.ask(Setting::AppName, u"名字");
    set.ask(setting, path);
    const std::optional<AppliedChange> refused = refusedPicture(set);
    if (c.picture || !c.content) {
      EXPECT_FALSE(refused) << "a picture, or a file the change itself finds missing";
      continue;
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->setting, setting);
    EXPECT_EQ(refused->outcome.status, ChangeStatus::RefusedValue);
    EXPECT_EQ(refused->outcome.cause, ChangeCause::NotAPicture);
    EXPECT_EQ(refused->outcome.subject, path);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PictureFileTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RefusedPicture, IsNoneForASetWithoutPictures) {
  ChangeSet set;
  set.ask(Setting::AppName, u"名字");
  set.ask(Setting::LoginVideo, u"/no/such/video.mp4");
  EXPECT_FALSE(refusedPicture(set));
}

}  // namespace
}  // namespace pendrok
