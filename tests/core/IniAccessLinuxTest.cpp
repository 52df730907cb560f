// How often the update-server changes and the settings reader touch the two
// INI files (watched with inotify: an open, and a write as a file closed after
// writing or a file renamed into place), and a patch address that cannot land
// in both files: it lands in neither.
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>

#include "settings/ClientSettings.h"
#include "settings/SettingChanges.h"
#include "tests/core/CoreFixture.h"

namespace pendrok::core {
namespace {

namespace fs = std::filesystem;

// The events on the files of one directory, by file name.
class DirectoryWatch {
 public:
  explicit DirectoryWatch(const fs::path& directory) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, directory.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
      throw std::runtime_error("cannot watch " + directory.string());
    }
  }
  ~DirectoryWatch() { ::close(fd_); }
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  struct Counts {
    int opens = 0;
    int writes = 0;  // closed after writing, or renamed into place
  };
  // The events queued since the last call. The kernel queues an event before
  // the call that causes it returns, so nothing is still on its way.
  std::map<std::string, Counts> take() {
    std::map<std::string, Counts> counts;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      if (length < 0 && errno == EAGAIN) break;
      if (length <= 0) throw std::runtime_error("cannot read the inotify events");
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_Q_OVERFLOW) throw std::runtime_error("inotify queue overflow");
        if (event->len > 0 && !(event->mask & IN_ISDIR)) {
          Counts& c = counts[event->name];
          if (event->mask & IN_OPEN) ++c.opens;
          if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) ++c.writes;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return counts;
  }

 private:
  int fd_;
};

struct IniAccess {
  const char* name;
  std::function<void(const ProjectLayout&)> call;
  DirectoryWatch::Counts autoUpdate;
  DirectoryWatch::Counts myUpdate;
};

void PrintTo(const IniAccess& c, std::ostream* out) { *out << c.name; }

const IniAccess kAccesses[] = {
    {"PatchAddress", [](const ProjectLayout& p) { EXPECT_TRUE(changePatchAddress(p, u"http://patch.new.cn/").changed()); },
     {1, 1}, {1, 1}},
    {"BackupAddress",
     [](const ProjectLayout& p) { EXPECT_TRUE(changeBackupAddress(p, u"http://backup.new.cn/").changed()); },
     {1, 1}, {1, 1}},
    {"HotUpdateServer",
     [](const ProjectLayout& p) {
       HotUpdateOutcome outcome = changeHotUpdateServer(p, u"hot.new.cn", u"9100");
       EXPECT_TRUE(outcome.server.changed() && outcome.port.changed());
     },
     {1, 1}, {0, 0}},
    {"BackupIp", [](const ProjectLayout& p) { EXPECT_TRUE(changeBackupIp(p, u"backup.new.cn").changed()); }, {1, 1},
     {0, 0}},
    {"ReadClientSettings", [](const ProjectLayout& p) { readClientSettings(p); }, {1, 0}, {0, 0}},
};

class IniAccessTest : public ::testing::TestWithParam<IniAccess> {};

TEST_P(IniAccessTest, EachFileIsReadOnceAndWrittenAtMostOnce) {
  const IniAccess& c = GetParam();
  SmallProject project;
  DirectoryWatch watch(project.path(ProjectFile::AutoUpdateIni).parent_path());

  c.call(project.layout());

  std::map<std::string, DirectoryWatch::Counts> counts = watch.take();
  EXPECT_EQ(counts["autoupdate.ini"].opens, c.autoUpdate.opens) << "opens of autoupdate.ini";
  EXPECT_EQ(counts["autoupdate.ini"].writes, c.autoUpdate.writes) << "writes of autoupdate.ini";
  EXPECT_EQ(counts["myupdate.ini"].opens, c.myUpdate.opens) << "opens of myupdate.ini";
  EXPECT_EQ(counts["myupdate.ini"].writes, c.myUpdate.writes) << "writes of myupdate.ini";
}

INSTANTIATE_TEST_SUITE_P(Calls, IniAccessTest, ::testing::ValuesIn(kAccesses),
                         [](const auto& info) { return std::string(info.param.name); });

// One of the two files of a patch address that cannot be written, even by root.
struct BlockedFile {
  const char* name;
  ProjectFile blocked;
  std::function<void(const fs::path& file)> block;
  ChangeStatus expected;
};

void PrintTo(const BlockedFile& c, std::ostream* out) { *out << c.name; }

const BlockedFile kBlockedFiles[] = {
    // Something there that cannot be read: refused before anything is written.
    {"MyUpdateIsADirectory", ProjectFile::MyUpdateIni,
     [](const fs::path& file) {
       fs::remove(file);
       fs::create_directory(file);
     },
     ChangeStatus::MissingFile},
    // A link to a place below a regular file: it reads as missing, and no file
    // can be made there.
    {"MyUpdateCannotBeMade", ProjectFile::MyUpdateIni,
     [](const fs::path& file) {
       test::writeRaw(file.parent_path() / "blocker", "");
       fs::remove(file);
       fs::create_symlink("blocker/myupdate.ini", file);
     },
     ChangeStatus::WriteFailed},
    // A file that reads, on a file system where nothing can be written.
    {"MyUpdateIsReadOnly", ProjectFile::MyUpdateIni,
     [](const fs::path& file) {
       fs::remove(file);
       fs::create_symlink("/proc/version", file);
     },
     ChangeStatus::WriteFailed},
    {"AutoUpdateIsReadOnly", ProjectFile::AutoUpdateIni,
     [](const fs::path& file) {
       fs::remove(file);
       fs::create_symlink("/proc/version", file);
     },
     ChangeStatus::WriteFailed},
};

class PatchAddressBothOrNeitherTest : public ::testing::TestWithParam<BlockedFile> {};

TEST_P(PatchAddressBothOrNeitherTest, TheOtherFileStaysAsItWas) {
  const BlockedFile& c = GetParam();
  SmallProject project;
  const ProjectFile other =
      c.blocked == ProjectFile::MyUpdateIni ? ProjectFile::AutoUpdateIni : ProjectFile::MyUpdateIni;
  const std::string before = test::readRaw(project.path(other));
  c.block(project.path(c.blocked));

  for (auto change : {changePatchAddress, changeBackupAddress}) {
    const ChangeOutcome outcome = change(project.layout(), u"http://patch.new.cn/");
    EXPECT_EQ(outcome.status, c.expected);
    EXPECT_TRUE(outcome.failed());
    EXPECT_EQ(test::readRaw(project.path(other)), before);
  }
  // No temporary file is left beside them.
  for (const auto& entry : fs::directory_iterator(project.path(other).parent_path())) {
    EXPECT_TRUE(entry.path().filename() == "autoupdate.ini" || entry.path().filename() == "myupdate.ini" ||
                entry.path().filename() == "blocker")
        << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PatchAddressBothOrNeitherTest, ::testing::ValuesIn(kBlockedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::core
