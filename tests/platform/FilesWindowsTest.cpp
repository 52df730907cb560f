// Windows rules of the file layer: attributes carried over, read-only files,
// and files that another process holds open for a moment.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "platform/Files.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/TestSupport.h"

namespace pendrok::platform {
namespace {

using test::entriesIn;
using test::readRaw;
using test::TempDir;
using test::writeRaw;

// The cast works because Text holds UTF-16 code units, as wchar_t does on Windows. On failure the
// result is INVALID_FILE_ATTRIBUTES, which has every bit set, so a test of a single bit also
// succeeds for a path that does not exist.
DWORD attributesOf(const Text& path) {
  return GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str()));
}

// Sets the whole attribute set instead of adding a bit, so FILE_ATTRIBUTE_NORMAL clears read-only
// again. ASSERT_TRUE leaves only this helper: after a failure the calling test is marked failed
// but carries on.
void setAttributes(const Text& path, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str()), attributes));
}

TEST(WriteWholeFileAtomicallyOnWindows, KeepsAHiddenFileHidden) {
  TempDir dir;
  const Text target = dir.file("hidden.ini");
  writeRaw(test::fsPath(target), "old");
  setAttributes(target, FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(writeWholeFileAtomically(target, "new"));
  EXPECT_EQ(readRaw(test::fsPath(target)), "new");
  EXPECT_NE(attributesOf(target) & FILE_ATTRIBUTE_HIDDEN, 0u);
  // The one entry is the target itself; a temporary file left behind would make it 2.
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(WriteWholeFileAtomicallyOnWindows, LeavesAReadOnlyFileAsItWas) {
  TempDir dir;
  const Text target = dir.file("locked.ini");
  writeRaw(test::fsPath(target), "old");
  setAttributes(target, FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(writeWholeFileAtomically(target, "new"));
  EXPECT_EQ(readRaw(test::fsPath(target)), "old");
  EXPECT_EQ(entriesIn(dir.path()), 1u);
  // Windows refuses to delete a read-only file, so the attribute is cleared while dir is still in
  // scope.
  setAttributes(target, FILE_ATTRIBUTE_NORMAL);
}

TEST(CopyFileReplacingOnWindows, CopiesAReadOnlySourceAndLeavesNothingElse) {
  TempDir dir;
  const Text source = dir.file("source.png");
  writeRaw(test::fsPath(source), "png");
  setAttributes(source, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(copyFileReplacing(source, dir.file("target.png")), FsStatus::Ok);
  EXPECT_EQ(readRaw(dir.path() / "target.png"), "png");
  EXPECT_EQ(entriesIn(dir.path()), 2u);
  setAttributes(source, FILE_ATTRIBUTE_NORMAL);
  // The copy may have taken over the read-only attribute from its source, so it is cleared on both
  // files.
  setAttributes(dir.file("target.png"), FILE_ATTRIBUTE_NORMAL);
}

TEST(CopyFileReplacingOnWindows, FailsOverAReadOnlyDestinationAndLeavesNothingElse) {
  TempDir dir;
  writeRaw(dir.path() / "source.png", "new");
  const Text target = dir.file("target.png");
  writeRaw(test::fsPath(target), "old");
  setAttributes(target, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(copyFileReplacing(dir.file("source.png"), target), FsStatus::Failed);
  EXPECT_EQ(readRaw(test::fsPath(target)), "old");
  EXPECT_EQ(entriesIn(dir.path()), 2u);
  setAttributes(target, FILE_ATTRIBUTE_NORMAL);
}

// Windows can open NUL like a file, so a successful open alone does not prove that a path names
// one; both ways of reading have to turn it down.
TEST(FilesOnWindows, DevicesAreNotFiles) {
  EXPECT_EQ(readWholeFile(u"NUL"), std::nullopt);
  EXPECT_FALSE(OpenFile::openExisting(u"NUL").has_value());
}

// A reader that holds a file open for a moment, as a tool of another batch
// variant reads a file that its tree shares through a name of its own (a hard
// link): with reading and writing shared, deleting not, as java and aapt open
// files. The file's other names can be neither replaced nor removed meanwhile.
class BriefReader {
 public:
  explicit BriefReader(const Text& path)
      : handle_(CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr)),
        closer_([this] {
          // The time runs from construction, so a change must begin within these 300 ms to meet
          // the held file at all.
          Sleep(300);
          if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        }) {}
  // Waiting for the thread means the handle is closed once the reader's scope ends, so checks
  // after that scope no longer compete with it.
  ~BriefReader() { closer_.join(); }
  BriefReader(const BriefReader&) = delete;
  BriefReader& operator=(const BriefReader&) = delete;
  // Tells whether the open succeeded. The thread closes the handle without resetting the value, so
  // this stays true afterwards.
  bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  // Must stay declared before closer_: members are initialised in declaration order, and the
  // thread reads this one through `this`. That pointer is also why the class cannot be copied.
  HANDLE handle_;
  std::thread closer_;
};

struct HeldChange {
  const char* name;
  // Makes the change to target and returns whether it succeeded. A plain function pointer is
  // enough, as the lambdas below capture nothing and get the directory passed in.
  bool (*change)(const Text& target, const TempDir& dir);
  const char* after;  // the target's content afterwards; nullptr: removed
};

const HeldChange kHeldChanges[] = {
    {"writeWholeFileAtomically", [](const Text& target, const TempDir&) { return writeWholeFileAtomically(target, "new"); },
     "new"},
    {"copyFileReplacing",
     [](const Text& target, const TempDir& dir) {
       writeRaw(dir.path() / "picked.png", "new");
       return copyFileReplacing(dir.file("picked.png"), target) == FsStatus::Ok;
     },
     "new"},
    {"FileReplacement",
     [](const Text& target, const TempDir&) {
       // begin can yield nothing, and the chain below stops at the first step that fails, so
       // commit is reached only after a complete write.
       std::optional<FileReplacement> replacement = FileReplacement::begin(target);
       return replacement && replacement->write("new") && replacement->commit();
     },
     "new"},
    {"removeFile", [](const Text& target, const TempDir&) { return removeFile(target); }, nullptr},
};

TEST(FilesOnWindows, ReplaceOrRemoveAFileWhoseOtherNameIsHeldOpenForAMoment) {
  // Each row works in a fresh directory, so no files carry over from one change to the next; the
  // trace names the row in a failure message.
  for (const HeldChange& held : kHeldChanges) {
    SCOPED_TRACE(held.name);
    TempDir dir;
    writeRaw(dir.path() / "client.ini", "client");
    const Text variant = dir.file("variant.ini");
    ASSERT_TRUE(CreateHardLinkW(reinterpret_cast<const wchar_t*>(variant.c_str()),
                                reinterpret_cast<const wchar_t*>(dir.file("client.ini").c_str()), nullptr));
    {
      // The reader opens client.ini while the change goes to variant.ini, the second name of the
      // same file.
      BriefReader reader(dir.file("client.ini"));
      ASSERT_TRUE(reader.holds());
      EXPECT_TRUE(held.change(variant, dir));
    }
    if (held.after) {
      EXPECT_EQ(readRaw(test::fsPath(variant)), held.after);
    } else {
      EXPECT_FALSE(std::filesystem::exists(test::fsPath(variant)));
    }
    // Both names began as one file, so writing in place through variant.ini would have changed
    // this content too. The change must detach or remove only its own name.
    EXPECT_EQ(readRaw(dir.path() / "client.ini"), "client");
  }
}

TEST(WriteWholeFileAtomicallyOnWindows, ReplacesTheFileThatASymbolicLinkNames) {
  TempDir dir;
  writeRaw(dir.path() / "real.ini", "old");
  const Text link = dir.file("link.ini");
  // Without the privilege (or under Wine 8, which reports success and makes
  // nothing) there is no link to follow.
  CreateSymbolicLinkW(reinterpret_cast<const wchar_t*>(link.c_str()),
                      reinterpret_cast<const wchar_t*>(dir.file("real.ini").c_str()),
                      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // The attributes decide, not the result of CreateSymbolicLinkW, which may report a link that is
  // not there. They describe the link itself, not its target. The invalid value needs its own
  // check, since its reparse bit is set as well.
  const DWORD linkAttributes = attributesOf(link);
  if (linkAttributes == INVALID_FILE_ATTRIBUTES ||
      (linkAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "symbolic links cannot be made here";
  }
  ASSERT_TRUE(writeWholeFileAtomically(link, "new"));
  EXPECT_EQ(readRaw(dir.path() / "real.ini"), "new");
  // Replacing the link itself would have left a plain file here and the old content in real.ini.
  EXPECT_NE(attributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(entriesIn(dir.path()), 2u);
}

}  // namespace
}  // namespace pendrok::platform
