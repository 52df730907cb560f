/*
 * Tests saveBoth, which writes two INI documents as one change and reports how far it got. Each
 * test loads the documents from a fresh directory, sets values in memory, saves the pair, then
 * compares both the result code and the bytes on disk. Failures are forced through paths that
 * cannot be written, so the tests can check that neither file keeps half of the change.
 */
#include "settings/IniFilePair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TestSupport.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;
using test::readRaw;
using test::TempDir;
using test::writeRaw;

const std::string kAutoUpdate = "[update]\r\nResAddress=http://old/\r\nBinAddress=http://old/\r\n";
const std::string kMyUpdate = "[update]\nResAddress=http://old/myupdate/\n";

// A patch address prepared in both documents, as the change makes it.
void setAddress(IniFile& autoUpdate, IniFile& myUpdate) {
  ASSERT_TRUE(autoUpdate.set(u"update", u"ResAddress", u"http://new/"));
  ASSERT_TRUE(autoUpdate.set(u"update", u"BinAddress", u"http://new/"));
  // ResAddressMd5 is new and ResAddress exists, so the file ends up with ResAddress first despite
  // this order: one is replaced in place, the other added below it.
  ASSERT_TRUE(myUpdate.set(u"update", u"ResAddressMd5", u"http://new/myupdate/md5.txt"));
  ASSERT_TRUE(myUpdate.set(u"update", u"ResAddress", u"http://new/myupdate/"));
}

class IniFilePairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeRaw(dir_.path() / "autoupdate.ini", kAutoUpdate);
    writeRaw(dir_.path() / "myupdate.ini", kMyUpdate);
    // A regular file standing where a directory should be: nothing can be
    // written below it, not even by root.
    writeRaw(dir_.path() / "blocker", "");
  }
  std::string onDisk(const std::string& name) { return readRaw(dir_.path() / name); }

  TempDir dir_;
};

TEST_F(IniFilePairTest, SavesBoth) {
  IniFile autoUpdate = IniFile::load(dir_.file("autoupdate.ini"));
  IniFile myUpdate = IniFile::load(dir_.file("myupdate.ini"));
  setAddress(autoUpdate, myUpdate);
  EXPECT_EQ(saveBoth(autoUpdate, myUpdate), IniPairSave::Saved);
  // The two files use different line ends, and each must keep its own, also for the added key.
  EXPECT_EQ(onDisk("autoupdate.ini"),
            "[update]\r\nResAddress=http://new/\r\nBinAddress=http://new/\r\n");
  EXPECT_EQ(onDisk("myupdate.ini"),
            "[update]\nResAddress=http://new/myupdate/\n"
            "ResAddressMd5=http://new/myupdate/md5.txt\n");
}

TEST_F(IniFilePairTest, TheFirstIsPutBackWhenTheSecondCannotBeWritten) {
  struct Case {
    const char* name;
    bool firstExists;
  };
  for (const Case& c : {Case{"first file existed", true}, Case{"first file created", false}}) {
    // Both cases share one directory, so the file that the first case had restored is removed here
    // to make the second start without it.
    if (!c.firstExists) fs::remove(dir_.path() / "autoupdate.ini");
    IniFile autoUpdate = IniFile::load(dir_.file("autoupdate.ini"));
    // The path below the blocker still loads and accepts sets; the failure appears at the save,
    // after the first file's turn.
    IniFile myUpdate = IniFile::load(dir_.file("blocker/myupdate.ini"));
    setAddress(autoUpdate, myUpdate);
    EXPECT_EQ(saveBoth(autoUpdate, myUpdate), IniPairSave::SecondFailed) << c.name;
    if (c.firstExists) {
      EXPECT_EQ(onDisk("autoupdate.ini"), kAutoUpdate) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(dir_.path() / "autoupdate.ini")) << c.name;
    }
    EXPECT_EQ(onDisk("blocker"), "") << c.name;
    // Putting the file back must not drop the new values, so the document still counts as unsaved.
    EXPECT_TRUE(autoUpdate.hasChanges()) << c.name;
  }
}

TEST_F(IniFilePairTest, NothingIsWrittenWhenTheFirstCannotBeWritten) {
  IniFile autoUpdate = IniFile::load(dir_.file("blocker/autoupdate.ini"));
  IniFile myUpdate = IniFile::load(dir_.file("myupdate.ini"));
  setAddress(autoUpdate, myUpdate);
  EXPECT_EQ(saveBoth(autoUpdate, myUpdate), IniPairSave::FirstFailed);
  EXPECT_EQ(onDisk("myupdate.ini"), kMyUpdate);
  EXPECT_TRUE(myUpdate.hasChanges());
}

TEST_F(IniFilePairTest, AnUnreadableSecondFileStopsTheChangeBeforeAnyWrite) {
  fs::remove(dir_.path() / "myupdate.ini");
  // A directory under the file's name makes the document unreadable, so its set is refused, unlike
  // the blocker cases.
  fs::create_directory(dir_.path() / "myupdate.ini");
  IniFile autoUpdate = IniFile::load(dir_.file("autoupdate.ini"));
  IniFile myUpdate = IniFile::load(dir_.file("myupdate.ini"));
  ASSERT_TRUE(autoUpdate.set(u"update", u"ResAddress", u"http://new/"));
  EXPECT_FALSE(myUpdate.set(u"update", u"ResAddress", u"http://new/myupdate/"));
  EXPECT_EQ(saveBoth(autoUpdate, myUpdate), IniPairSave::SecondFailed);
  EXPECT_EQ(onDisk("autoupdate.ini"), kAutoUpdate);
  EXPECT_TRUE(fs::is_empty(dir_.path() / "myupdate.ini"));
}

TEST_F(IniFilePairTest, AFirstFileWithoutChangesIsNotWritten) {
  IniFile autoUpdate = IniFile::load(dir_.file("autoupdate.ini"));
  IniFile myUpdate = IniFile::load(dir_.file("blocker/myupdate.ini"));
  ASSERT_TRUE(myUpdate.set(u"update", u"ResAddress", u"http://new/myupdate/"));
  // This text differs from what was loaded, so either writing the first document or putting its
  // old bytes back would show.
  writeRaw(dir_.path() / "autoupdate.ini", "changed after the load");
  EXPECT_EQ(saveBoth(autoUpdate, myUpdate), IniPairSave::SecondFailed);
  EXPECT_EQ(onDisk("autoupdate.ini"), "changed after the load");
}

}  // namespace
}  // namespace pendrok
