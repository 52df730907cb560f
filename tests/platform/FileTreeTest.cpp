// Whole trees and growing files: what a batch copies, removes, moves and logs.
#include "platform/FileTree.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/Files.h"
#include "tests/support/TestSupport.h"

namespace pendrok::platform {
namespace {

namespace fs = std::filesystem;
using test::readRaw;
using test::TempDir;
using test::writeRaw;

// A project-like tree: nested folders, Chinese names, an empty folder, and
// the two folders a copy leaves out.
void writeTree(const fs::path& root) {
  // kCopiedFiles and expectCopyOfTree repeat these names and contents, so a change here has to be
  // made there as well. Only "empty" is created as a folder; the other folders come into being
  // with the files written into them.
  writeRaw(root / "apktool.yml", "version: 2.7.0\n");
  writeRaw(root / "res" / "values" / "strings.xml", "<resources/>");
  // 70000 bytes is more than 64 KiB (65536), so a copy working in blocks of that size or smaller
  // needs more than one. The path also has Chinese letters and a space in it.
  writeRaw(root / test::fsPath(u"assets/素材/登录 视频.mp4"), std::string(70000, '\x01'));
  fs::create_directories(root / "empty");
  writeRaw(root / "build" / "apk" / "classes.dex", "dex");
  writeRaw(root / "dist" / "client.apk", "PK");
  // Has the same folder name as one left out, but one level down, where the name must not count.
  writeRaw(root / "smali" / "build" / "Nested.smali", "kept: only the top level is left out");
}

// The files of writeTree's tree that a copy without "build" and "dist" holds.
const fs::path kCopiedFiles[] = {"apktool.yml", "res/values/strings.xml", test::fsPath(u"assets/素材/登录 视频.mp4"),
                                 "smali/build/Nested.smali"};

// What a copy of writeTree's tree without "build" and "dist" holds, made either way.
void expectCopyOfTree(const fs::path& copy) {
  EXPECT_EQ(readRaw(copy / "apktool.yml"), "version: 2.7.0\n");
  EXPECT_EQ(readRaw(copy / "res" / "values" / "strings.xml"), "<resources/>");
  EXPECT_EQ(readRaw(copy / test::fsPath(u"assets/素材/登录 视频.mp4")), std::string(70000, '\x01'));
  // No file lies in this folder to bring it along, so it is there only if folders are made for
  // their own sake.
  EXPECT_TRUE(fs::is_directory(copy / "empty"));
  EXPECT_EQ(readRaw(copy / "smali" / "build" / "Nested.smali"), "kept: only the top level is left out");
  EXPECT_FALSE(fs::exists(copy / "build"));
  EXPECT_FALSE(fs::exists(copy / "dist"));
}

TEST(CopyDirectoryTree, CopiesEverythingButTheTopLevelNamesLeftOut) {
  TempDir dir;
  writeTree(dir.path() / "client");

  // The destination does not exist yet and is made by the call; an existing one is refused, as the
  // next test shows.
  ASSERT_TRUE(copyDirectoryTree(dir.file("client"), test::textPath(dir.path() / test::fsPath(u"变体 一")), {u"build", u"dist"}));

  expectCopyOfTree(dir.path() / test::fsPath(u"变体 一"));
  // The source is untouched.
  EXPECT_TRUE(fs::exists(dir.path() / "client" / "dist" / "client.apk"));
}

TEST(CopyDirectoryTree, RefusesAnExistingDestinationAndAMissingSource) {
  TempDir dir;
  writeTree(dir.path() / "client");
  writeRaw(dir.path() / "taken" / "mine.txt", "mine");
  EXPECT_FALSE(copyDirectoryTree(dir.file("client"), dir.file("taken")));
  EXPECT_EQ(readRaw(dir.path() / "taken" / "mine.txt"), "mine");
  // The refusal comes before anything is merged into the existing folder.
  EXPECT_FALSE(fs::exists(dir.path() / "taken" / "apktool.yml"));
  EXPECT_FALSE(copyDirectoryTree(dir.file("missing"), dir.file("copy")));
  // A failed call must not leave an empty destination, which would make a second try fail as
  // already existing.
  EXPECT_FALSE(fs::exists(dir.path() / "copy"));
}

// ---- the tree of links --------------------------------------------------------

// A file as the system knows it: which file it is and how many names it has.
struct FileIdentity {
  // An index is unique only within its volume, so oneFile compares the two together.
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  // Stays 0 when the file could not be examined, a count that none of the checks here expects.
  std::uint64_t links = 0;
};

// Asks the system directly and gives all zeros on failure instead of failing the test itself; the
// caller's comparison with a count of 1 or 2 then fails.
FileIdentity identityOf(const fs::path& path) {
#ifdef _WIN32
  FileIdentity identity;
  // Access 0 asks for the file's attributes only, not its content, and sharing everything keeps
  // this handle from getting in the way of others. `OPEN_EXISTING` means a missing file is not
  // created by looking at it.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION information{};
  if (file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information)) {
    // The index comes as two 32-bit halves; a high half of 1 and a low half of 5 give 0x100000005.
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    identity = {information.dwVolumeSerialNumber,
                (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
                information.nNumberOfLinks};
  }
  // A failed open gives `INVALID_HANDLE_VALUE`, not null, and then there is nothing to close.
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return identity;
#else
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::uint64_t>(status.st_nlink)};
#endif
}

// Whether the two paths are the only two names of one file.
bool oneFile(const fs::path& a, const fs::path& b) {
  const FileIdentity first = identityOf(a);
  const FileIdentity second = identityOf(b);
  // A third name would raise both counts to 3 and fail here. Two failed lookups, equal in all
  // their zeros, fail as well because 0 is not 2.
  return first.links == 2 && second.links == 2 && first.volume == second.volume && first.index == second.index;
}

TEST(LinkDirectoryTree, LinksEveryFileButTheTopLevelNamesLeftOut) {
  TempDir dir;
  writeTree(dir.path() / "client");
  const fs::path variant = dir.path() / test::fsPath(u"变体 一");

  ASSERT_TRUE(linkDirectoryTree(dir.file("client"), test::textPath(variant), {u"build", u"dist"}));

  expectCopyOfTree(variant);
  // The content check above would pass for copies too; only the identity shows that the files are
  // shared.
  for (const fs::path& file : kCopiedFiles) EXPECT_TRUE(oneFile(dir.path() / "client" / file, variant / file)) << file;
  EXPECT_TRUE(fs::exists(dir.path() / "client" / "dist" / "client.apk"));
  // A count of 1 means that no second name was made for it anywhere, not even outside the places
  // checked above.
  EXPECT_EQ(identityOf(dir.path() / "client" / "dist" / "client.apk").links, 1u) << "left out, not linked";
}

TEST(LinkDirectoryTree, RefusesAnExistingDestinationAndAMissingSource) {
  TempDir dir;
  writeTree(dir.path() / "client");
  writeRaw(dir.path() / "taken" / "mine.txt", "mine");
  EXPECT_FALSE(linkDirectoryTree(dir.file("client"), dir.file("taken")));
  EXPECT_EQ(readRaw(dir.path() / "taken" / "mine.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir.path() / "taken" / "apktool.yml"));
  EXPECT_FALSE(linkDirectoryTree(dir.file("missing"), dir.file("copy")));
  EXPECT_FALSE(fs::exists(dir.path() / "copy"));
  EXPECT_FALSE(linkDirectoryTree(u"", dir.file("copy")));
}

TEST(LinkDirectoryTree, CopiesSymbolicLinksAsLinks) {
  TempDir dir;
  writeTree(dir.path() / "client");
  std::error_code error;
  // The target is relative to the link's own folder, so the same link text leads to the variant's
  // strings.xml once the link stands in the variant.
  fs::create_symlink(fs::path("values") / "strings.xml", dir.path() / "client" / "res" / "alias.xml", error);
  fs::create_directory_symlink("values", dir.path() / "client" / "res" / "values-zh", error);
  // The second call sets `error` anew, so a failure of the first would be lost; looking at
  // alias.xml itself catches that one.
  if (error || !fs::is_symlink(dir.path() / "client" / "res" / "alias.xml")) {
    GTEST_SKIP() << "symbolic links cannot be made here";
  }
  ASSERT_TRUE(linkDirectoryTree(dir.file("client"), dir.file("variant")));
  const fs::path res = dir.path() / "variant" / "res";
  ASSERT_TRUE(fs::is_symlink(res / "alias.xml"));
  // The stored target is compared, not the file it leads to, so a link rewritten to an absolute
  // path would fail.
  EXPECT_EQ(fs::read_symlink(res / "alias.xml"), fs::path("values") / "strings.xml");
  EXPECT_EQ(readRaw(res / "alias.xml"), "<resources/>");
  ASSERT_TRUE(fs::is_symlink(res / "values-zh"));
  EXPECT_EQ(fs::read_symlink(res / "values-zh"), fs::path("values"));
}

// Each way the platform layer changes a file, done on the linked tree's file.
struct Replacing {
  const char* name;
  // Gives the file at `target` the content "new"; true when it did.
  bool (*change)(const Text& target, const fs::path& scratch);
};

// One row for each way, run by the test below over every copied file. The lambdas capture nothing,
// which lets them convert to plain function pointers; what they need comes in through the
// arguments.
const Replacing kReplacings[] = {
    {"writeWholeFileAtomically", [](const Text& target, const fs::path&) { return writeWholeFileAtomically(target, "new"); }},
    {"copyFileReplacing",
     [](const Text& target, const fs::path& scratch) {
       // `scratch` lies outside both trees, so the picked file changes neither of them.
       writeRaw(scratch / "picked.png", "new");
       return copyFileReplacing(test::textPath(scratch / "picked.png"), target) == FsStatus::Ok;
     }},
    {"FileReplacement",
     [](const Text& target, const fs::path&) {
       // Two pieces, "ne" and "w", make up "new", and the commit follows without a separate
       // finish.
       std::optional<FileReplacement> replacement = FileReplacement::begin(target);
       return replacement && replacement->write("ne") && replacement->write("w") && replacement->commit();
     }},
};

TEST(LinkDirectoryTree, AFileReplacedInTheLinkedTreeLeavesTheSourcesFileAsItWas) {
  for (const Replacing& replacing : kReplacings) {
    SCOPED_TRACE(replacing.name);
    // Each way gets a fresh pair of trees, because a file replaced by an earlier row is no longer
    // shared and would prove nothing.
    TempDir dir;
    writeTree(dir.path() / "client");
    ASSERT_TRUE(linkDirectoryTree(dir.file("client"), dir.file("variant"), {u"build", u"dist"}));
    for (const fs::path& file : kCopiedFiles) {
      SCOPED_TRACE(file.string());
      const std::string before = readRaw(dir.path() / "client" / file);
      ASSERT_TRUE(replacing.change(test::textPath(dir.path() / "variant" / file), dir.path()));
      EXPECT_EQ(readRaw(dir.path() / "variant" / file), "new");
      EXPECT_EQ(readRaw(dir.path() / "client" / file), before);
      // The count was 2 while the trees shared the file. Back at 1, the variant's name stands for
      // another file, so the name was replaced and the shared content was not written to.
      EXPECT_EQ(identityOf(dir.path() / "client" / file).links, 1u);
    }
  }
}

TEST(LinkDirectoryTree, AFileRemovedFromTheLinkedTreeStaysInTheSource) {
  TempDir dir;
  writeTree(dir.path() / "client");
  ASSERT_TRUE(linkDirectoryTree(dir.file("client"), dir.file("variant")));
  // Removing a file takes away one of its names; the content lasts as long as another name is
  // left.
  ASSERT_TRUE(removeFile(dir.file("variant/res/values/strings.xml")));
  EXPECT_EQ(readRaw(dir.path() / "client" / "res" / "values" / "strings.xml"), "<resources/>");
  ASSERT_TRUE(removeDirectoryTree(dir.file("variant")));
  EXPECT_EQ(readRaw(dir.path() / "client" / test::fsPath(u"assets/素材/登录 视频.mp4")), std::string(70000, '\x01'));
}

// A directory on a volume other than the temporary directory's, made for the
// test and removed after it; none where the machine has no such volume.
class OtherVolume {
 public:
  // Leaves `path_` empty at each early return, which is how exists() tells the test to skip.
  OtherVolume() {
#ifdef _WIN32
    const fs::path base = "Z:\\dev\\shm";  // Wine's view of the host's memory file system
#else
    const fs::path base = "/dev/shm";
#endif
    std::error_code error;
    if (!fs::is_directory(base, error)) return;
    const fs::path candidate = base / ("pendrok-test-" + fs::path(dir_.path()).filename().string());
    // Gives false without an error when the directory is already there, so a directory this object
    // did not make is neither used nor removed later.
    if (!fs::create_directory(candidate, error)) return;
    path_ = candidate;
  }
  ~OtherVolume() {
    std::error_code error;
    // The `error_code` form reports a failure instead of throwing, as an exception leaving a
    // destructor ends the program.
    if (!path_.empty()) fs::remove_all(path_, error);
  }
  // A copy would remove the directory while the other object still used it.
  OtherVolume(const OtherVolume&) = delete;
  OtherVolume& operator=(const OtherVolume&) = delete;

  bool exists() const { return !path_.empty(); }
  const fs::path& path() const { return path_; }

 private:
  TempDir dir_;  // its name, unique, names the directory on the other volume
  fs::path path_;
};

TEST(LinkDirectoryTree, CopiesTheFilesWhereNoLinkCanBeMade) {
  OtherVolume other;
  if (!other.exists()) GTEST_SKIP() << "no second volume here";
  writeTree(other.path() / "client");
  TempDir dir;
  const fs::path variant = dir.path() / "variant";
  {
    std::error_code error;
    // A hard link cannot cross volumes, so one that succeeds shows that linking would work here
    // and the copying could not be tested. The probe lies beside `variant`, which must not exist
    // before the call.
    fs::create_hard_link(other.path() / "client" / "apktool.yml", dir.path() / "probe", error);
    if (!error) GTEST_SKIP() << "the two places are one volume";
  }

  ASSERT_TRUE(linkDirectoryTree(test::textPath(other.path() / "client"), test::textPath(variant), {u"build", u"dist"}));

  expectCopyOfTree(variant);
  // Copies, not links: a write into the copy stays there.
  for (const fs::path& file : kCopiedFiles) {
    SCOPED_TRACE(file.string());
    const std::string before = readRaw(other.path() / "client" / file);
    {
      // Appending opens the existing file and writes into it without replacing it, so if the two
      // names shared one file, the source would change too. The block closes the stream, which
      // puts the bytes in the file before it is read.
      std::ofstream inPlace(variant / file, std::ios::binary | std::ios::app);
      inPlace << "written into";
    }
    EXPECT_EQ(readRaw(variant / file), before + "written into");
    EXPECT_EQ(readRaw(other.path() / "client" / file), before);
  }
}

TEST(RemoveDirectoryTree, RemovesEverythingAndTakesAMissingTreeAsRemoved) {
  TempDir dir;
  writeTree(dir.path() / test::fsPath(u"变体"));
  writeRaw(dir.path() / "beside.txt", "stays");
  EXPECT_TRUE(removeDirectoryTree(test::textPath(dir.path() / test::fsPath(u"变体"))));
  EXPECT_FALSE(fs::exists(dir.path() / test::fsPath(u"变体")));
  EXPECT_EQ(readRaw(dir.path() / "beside.txt"), "stays");
  // The wanted end, no tree there, is already reached, so this is success; an empty path names no
  // tree and is refused.
  EXPECT_TRUE(removeDirectoryTree(dir.file("never made")));
  EXPECT_FALSE(removeDirectoryTree(u""));
}

TEST(MoveFileReplacing, MovesOverAnOlderFile) {
  TempDir dir;
  writeRaw(dir.path() / "new_client.apk", "signed");
  writeRaw(dir.path() / test::fsPath(u"北区.apk"), "an older package");
  ASSERT_TRUE(moveFileReplacing(dir.file("new_client.apk"), test::textPath(dir.path() / test::fsPath(u"北区.apk"))));
  EXPECT_EQ(readRaw(dir.path() / test::fsPath(u"北区.apk")), "signed");
  EXPECT_FALSE(fs::exists(dir.path() / "new_client.apk"));
  // The first move took the source away, so there is nothing left to move.
  EXPECT_FALSE(moveFileReplacing(dir.file("new_client.apk"), dir.file("again.apk")));
}

TEST(AppendingFile, EmptiesTheFileAndKeepsEachPieceReadableAtOnce) {
  TempDir dir;
  writeRaw(dir.path() / "variant.log", "an earlier run's log");
  AppendingFile log(dir.file("variant.log"));
  ASSERT_TRUE(log.isOpen());
  // The earlier log is gone as soon as the file is opened, before any append.
  EXPECT_EQ(readRaw(dir.path() / "variant.log"), "");
  EXPECT_TRUE(log.append("开始编译……\r\n"));
  // Read while `log` is still open, so a piece held back in a buffer until closing would be
  // missing.
  EXPECT_EQ(readRaw(dir.path() / "variant.log"), "开始编译……\r\n");
  // The length is given because the first byte is zero, where a plain C string would end with
  // nothing in it.
  EXPECT_TRUE(log.append(BytesView("\0x", 2)));
  EXPECT_EQ(readRaw(dir.path() / "variant.log"), "开始编译……\r\n" + std::string("\0x", 2));

  AppendingFile nowhere(test::textPath(dir.path() / "missing" / "x.log"));
  EXPECT_FALSE(nowhere.isOpen());
  // Appending to a log that could not be opened reports failure, so a caller may go on without
  // checking isOpen() first.
  EXPECT_FALSE(nowhere.append("lost"));
}

}  // namespace
}  // namespace pendrok::platform
