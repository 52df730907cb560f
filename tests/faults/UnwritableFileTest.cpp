// Changes whose file cannot be written: the file or its directory is
// protected, a directory stands where the file should be, the disk fills up
// half-way through the rewrite (a file-size limit), or the project lies on a
// small disk that is full (a tmpfs, where the sandbox lets tests mount one). Each change is reported
// as a failure, every file of the project stays byte for byte as it was, no
// temporary file is left behind, and once the fault is gone the same change
// goes through.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/faults/FaultChanges.h"
#include "tests/road/UnpackedSample.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

// Makes one file or directory unwritable and writable again. Root ignores
// permission bits, so as root the immutable attribute stands in for them.
class Protection {
 public:
  static bool available() {
    if (::geteuid() != 0) return true;
    return std::system("command -v chattr >/dev/null 2>&1") == 0;
  }
  bool protect(const fs::path& path) {
    path_ = path;
    if (::geteuid() != 0) {
      perms_ = fs::status(path).permissions();
      fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      return true;
    }
    return std::system(("chattr +i '" + path.string() + "' 2>/dev/null").c_str()) == 0;
  }
  void release() {
    if (path_.empty()) return;
    if (::geteuid() != 0) {
      fs::permissions(path_, perms_);
    } else {
      std::system(("chattr -i '" + path_.string() + "' 2>/dev/null").c_str());
    }
    path_.clear();
  }
  ~Protection() { release(); }

 private:
  fs::path path_;
  fs::perms perms_ = fs::perms::none;
};

struct Fault {
  const char* name;
  Change change;
  bool directory;  // protect the target's directory instead of the file
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class UnwritableFileTest : public UnpackedSampleTest {
 protected:
  // Presses the change's button under the fault and checks the failure; then
  // `clear` removes the fault and the same change must go through.
  // `original` is the project before the fault was made, when making it
  // changed the project.
  void expectFailureThenSuccess(const Change& change, const std::function<void()>& clear,
                                const std::optional<TreeSnapshot>& original = std::nullopt) {
    const TreeSnapshot before = projectSnapshot();
    const int failures = road->form().log().failures();
    std::size_t mark = road->logMark();
    ASSERT_TRUE(road->press(change.button));
    const Text failed = road->logSince(mark);
    EXPECT_TRUE(test::matchesLog(failed, change.failed)) << test::utf8(failed);
    // Each failure names the file that stood in the way.
    EXPECT_EQ(test::occurrences(failed, test::textPath(projectFile(change.target).make_preferred())),
              change.failureLines)
        << test::utf8(failed);
    EXPECT_EQ(road->form().log().failures(), failures + change.failureLines);
    EXPECT_EQ(differences(before, projectSnapshot()), std::vector<std::string>{});
    if (change.errorBox) {
      ASSERT_EQ(road->messageBoxes().size(), 1u);
      EXPECT_EQ(road->messageBoxes()[0].message, u"读取文件出错");
    } else {
      EXPECT_TRUE(road->messageBoxes().empty());
    }

    clear();
    mark = road->logMark();
    ASSERT_TRUE(road->press(change.button));
    EXPECT_EQ(road->logSince(mark), change.succeeded);
    EXPECT_EQ(differences(original.value_or(before), projectSnapshot()),
              std::vector<std::string>{"changed: " + std::string(change.target)});
  }
};

class ProtectedFileTest : public UnwritableFileTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(ProtectedFileTest, TheChangeFailsAndLeavesTheProjectAsItWas) {
  if (!Protection::available()) GTEST_SKIP() << "as root without chattr, nothing can be made unwritable";
  const Fault& fault = GetParam();
  fault.change.prepare(*road, work.path());
  const fs::path target = projectFile(fault.change.target);
  Protection protection;
  if (!protection.protect(fault.directory ? target.parent_path() : target)) {
    GTEST_SKIP() << "this file system does not take the immutable attribute";
  }
  expectFailureThenSuccess(fault.change, [&] { protection.release(); });
}

INSTANTIATE_TEST_SUITE_P(Faults, ProtectedFileTest,
                         ::testing::Values(Fault{"ReadOnlyIni", kHotUpdate, false},
                                           Fault{"ReadOnlyIniDirectory", kHotUpdate, true},
                                           Fault{"ReadOnlyConstantClass", kRegistration, false},
                                           Fault{"ReadOnlyClassDirectory", kRegistration, true},
                                           Fault{"ReadOnlyCreatorClass", refusedAtOpen(kSdkDomain), false},
                                           Fault{"ReadOnlyVideo", kLoginVideoChange, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A directory where the file should be stops the change, as root or not.
class DirectoryInPlaceTest : public UnwritableFileTest, public ::testing::WithParamInterface<Change> {};

TEST_P(DirectoryInPlaceTest, TheChangeFailsAndLeavesTheProjectAsItWas) {
  const Change& change = GetParam();
  change.prepare(*road, work.path());
  const fs::path target = projectFile(change.target);
  const TreeSnapshot original = projectSnapshot();
  const fs::path aside = work.path() / "aside";
  fs::rename(target, aside);
  fs::create_directory(target);
  test::writeRaw(target / "inside", "kept");
  expectFailureThenSuccess(change, [&] {
    fs::remove_all(target);
    fs::rename(aside, target);
  }, original);
}

INSTANTIATE_TEST_SUITE_P(Faults, DirectoryInPlaceTest,
                         ::testing::Values(kHotUpdate, refusedAtOpen(kSdkDomain), kLoginVideoChange),
                         [](const auto& info) { return std::string(info.param.name); });

// The disk fills up half-way: writes beyond half the old file's size fail.
class FullDiskTest : public UnwritableFileTest, public ::testing::WithParamInterface<Change> {};

TEST_P(FullDiskTest, TheRewriteFailsAndTheOldFileIsWhole) {
  const Change& change = GetParam();
  change.prepare(*road, work.path());
  const fs::path target = projectFile(change.target);
  const std::string old = test::readRaw(target);
  ASSERT_GT(old.size(), 2u);

  struct Limit {
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
    bool set = false;
    void apply(rlim_t bytes) {
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
      previousHandler = ::signal(SIGXFSZ, SIG_IGN);
      rlimit limited = previous;
      limited.rlim_cur = bytes;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
      set = true;
    }
    void lift() {
      if (!set) return;
      ::setrlimit(RLIMIT_FSIZE, &previous);
      ::signal(SIGXFSZ, previousHandler);
      set = false;
    }
    ~Limit() { lift(); }
  } limit;
  // The snapshot of the project is taken before the limit: reading needs no room.
  limit.apply(old.size() / 2);
  if (HasFatalFailure()) return;
  expectFailureThenSuccess(change, [&] {
    limit.lift();
    EXPECT_EQ(test::readRaw(target), old) << "the old file is whole";
  });
}

INSTANTIATE_TEST_SUITE_P(Faults, FullDiskTest,
                         ::testing::Values(kHotUpdate, kRegistration, kSdkDomain, kLoginVideoChange),
                         [](const auto& info) { return std::string(info.param.name); });

// The project on a disk of its own (a small tmpfs) with not a byte free.
class TmpfsDisk {
 public:
  // Mounts a tmpfs of `bytes` at `directory`; false where mounting is not allowed.
  bool mount(const fs::path& directory, std::uintmax_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) return false;
    directory_ = directory;
    return true;
  }
  // Fills the disk to the last byte with one file.
  bool fill(const fs::path& filler) {
    std::FILE* file = std::fopen(filler.c_str(), "wb");
    if (!file) return false;
    std::setvbuf(file, nullptr, _IONBF, 0);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
    }
    while (std::fwrite("f", 1, 1, file) == 1) {
    }
    const bool full = errno == ENOSPC;
    std::fclose(file);
    return full;
  }
  ~TmpfsDisk() {
    if (!directory_.empty()) ::umount2(directory_.c_str(), MNT_DETACH);
  }

 private:
  fs::path directory_;
};

// What the project's files take on a tmpfs, which gives every file whole pages.
std::uintmax_t pagesOf(const fs::path& directory) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    bytes += 4096;
    if (entry.is_regular_file()) bytes += (entry.file_size() + 4095) / 4096 * 4096;
  }
  return bytes;
}

class FullTmpfsTest : public UnwritableFileTest, public ::testing::WithParamInterface<Change> {};

TEST_P(FullTmpfsTest, TheChangeFailsAndLeavesTheProjectAsItWas) {
  const Change& change = GetParam();
  change.prepare(*road, work.path());
  const fs::path aside = work.path() / "aside";
  fs::rename(project, aside);
  fs::create_directory(project);
  TmpfsDisk disk;
  if (!disk.mount(project, pagesOf(aside) + (1u << 20))) {
    fs::remove(project);
    fs::rename(aside, project);
    GTEST_SKIP() << "this sandbox lets no test mount a tmpfs; the file-size limit stands in for a full disk";
  }
  fs::copy(aside, project, fs::copy_options::recursive);
  const TreeSnapshot original = projectSnapshot();
  const fs::path filler = project / "filler";
  ASSERT_TRUE(disk.fill(filler));
  expectFailureThenSuccess(change, [&] { fs::remove(filler); }, original);
}

INSTANTIATE_TEST_SUITE_P(Faults, FullTmpfsTest,
                         ::testing::Values(kHotUpdate, kRegistration, kSdkDomain, kLoginVideoChange),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::road
