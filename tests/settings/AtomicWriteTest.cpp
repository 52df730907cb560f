// How whole-file replacement behaves on POSIX: what survives a replacement
// (permission bits, symbolic links) and what a failure half-way leaves behind.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "settings/FileAccess.h"
#include "tests/support/TestSupport.h"

namespace pendrok {
namespace {

using test::readRaw;
using test::TempDir;
using test::writeRaw;

namespace fs = std::filesystem;

// Counts the direct entries of whatever kind, so a forgotten temporary file raises the number
// whatever its name is.
std::size_t entriesIn(const fs::path& directory) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

// Limits the size of any file this process writes, so that a write fails
// half-way (EFBIG) even for root, who ignores permissions.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The old limit is read first and then copied, so only the soft limit changes. The hard limit
    // stays as it was, which lets the destructor raise the soft limit again without privileges.
    getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process. Once it is ignored, the write call returns EFBIG
    // instead and the code under test can report the failure.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back before the handler, so the signal is still ignored for as long as the
    // small limit holds.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  // A copy would restore the limit and the handler a second time, perhaps in the middle of another
  // object's life.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

TEST(AtomicWrite, KeepsTheOldFileWholeWhenAWriteFailsHalfWay) {
  TempDir dir;
  const std::string old(100 * 1024, 'o');
  writeRaw(dir.path() / "strings.xml", old);
  writeRaw(dir.path() / "big.mp4", std::string(300 * 1024, 'v'));
  writeRaw(dir.path() / "login.mp4", old);
  {
    // 128 KiB lies above the old 100 KiB files and below the 200 and 300 KiB replacements, so each
    // replacement starts and then fails part-way. The fixtures are written before the limit
    // applies, and the block ends before the results are read.
    FileSizeLimit limit(128 * 1024);
    EXPECT_FALSE(writeFileBytes(dir.file("strings.xml"), std::string(200 * 1024, 'n')));
    EXPECT_FALSE(copyFileCreatingDirectories(dir.file("big.mp4"), dir.file("login.mp4")));
  }
  EXPECT_EQ(readRaw(dir.path() / "strings.xml"), old);
  EXPECT_EQ(readRaw(dir.path() / "login.mp4"), old);
  // strings.xml, big.mp4 and login.mp4.
  EXPECT_EQ(entriesIn(dir.path()), 3u);  // no temporary file left behind
}

TEST(AtomicWrite, KeepsTheOldFileWholeInAReadOnlyDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  TempDir dir;
  writeRaw(dir.path() / "ro" / "version.dat", "1.0");
  // Read and execute still let the directory be listed and entered, but no entry can be created or
  // renamed in it. The mode of version.dat itself is not changed, so the refusal comes from the
  // directory.
  fs::permissions(dir.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(writeFileBytes(dir.file("ro/version.dat"), "2.0"));
  // Write permission comes back so that the directory's content can be deleted afterwards.
  fs::permissions(dir.path() / "ro", fs::perms::owner_all);
  EXPECT_EQ(readRaw(dir.path() / "ro" / "version.dat"), "1.0");
  EXPECT_EQ(entriesIn(dir.path() / "ro"), 1u);
}

TEST(AtomicWrite, KeepsThePermissionBitsOfAReplacedFile) {
  TempDir dir;
  // None of these modes is 0644, which a new file gets under the common umask 022, so a
  // replacement that merely creates a new file would show.
  for (mode_t mode : {mode_t{0640}, mode_t{0755}, mode_t{0604}}) {
    writeRaw(dir.path() / "f", "old");
    ASSERT_EQ(chmod((dir.path() / "f").c_str(), mode), 0);
    ASSERT_TRUE(writeFileBytes(dir.file("f"), "new"));
    struct stat status {};
    ASSERT_EQ(stat((dir.path() / "f").c_str(), &status), 0);
    // The mask 07777 drops the file type bits of st_mode and keeps the permission, set-id and
    // sticky bits.
    EXPECT_EQ(status.st_mode & 07777, mode);
    EXPECT_EQ(readRaw(dir.path() / "f"), "new");
  }
}

TEST(AtomicWrite, NewFileGetsTheUsualPermissions) {
  TempDir dir;
  // The umask belongs to the whole process, so it is fixed only around the write and then put
  // back. With 022 a file created as 0666 ends up as 0644.
  const mode_t mask = umask(022);
  ASSERT_TRUE(writeFileBytes(dir.file("new.ini"), "[s]"));
  umask(mask);
  struct stat status {};
  ASSERT_EQ(stat((dir.path() / "new.ini").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST(AtomicWrite, ReplacesTheFileThatASymbolicLinkNames) {
  TempDir dir;
  writeRaw(dir.path() / "real.txt", "old");
  // The link's target is relative, so it has to be resolved against the link's own directory and
  // not the working directory.
  fs::create_symlink("real.txt", dir.path() / "link.txt");
  ASSERT_TRUE(writeFileBytes(dir.file("link.txt"), "new"));
  // Renaming a new file onto the link's path would turn the link into a regular file and leave
  // real.txt with the old bytes.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
  EXPECT_EQ(readRaw(dir.path() / "real.txt"), "new");
}

TEST(AtomicWrite, CopyOntoAnotherNameOfTheSameFileLeavesItWhole) {
  TempDir dir;
  writeRaw(dir.path() / "icon.png", "picture");
  fs::create_hard_link(dir.path() / "icon.png", dir.path() / "alias.png");
  // Both names lead to one file although the paths differ. Truncating the destination first would
  // destroy the source, and renaming a new file over alias.png would lower the link count checked
  // below to 1.
  EXPECT_TRUE(copyFileCreatingDirectories(dir.file("icon.png"), dir.file("alias.png")));
  EXPECT_EQ(readRaw(dir.path() / "icon.png"), "picture");
  EXPECT_EQ(fs::hard_link_count(dir.path() / "icon.png"), 2u);
}

}  // namespace
}  // namespace pendrok

#endif
