// pendrok.exe as it is shipped: the resources it carries and its life as a process.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/WideText.h"
#include "tests/support/TestSupport.h"
#include "tests/win32/WindowTestSupport.h"
#include "ui/DesignData.h"

namespace pendrok {
namespace {

using namespace std::chrono_literals;

std::wstring programPath() { return (test::testBinaryDirectory() / "pendrok.exe").wstring(); }

// MAKELANGID shifts the sublanguage left by ten bits and adds the primary language: (2 << 10) | 4
// = 0x0804.
const WORD kChinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

// The executable loaded for its resources only, as another program reads them.
class ProgramImage : public ::testing::Test {
 protected:
  // The member initializer has already tried the load. A fatal failure here skips the test's body,
  // so no test uses a null module.
  void SetUp() override { ASSERT_NE(module, nullptr); }
  void TearDown() override {
    // TearDown runs even when SetUp failed, hence the check. Views from resource() point into the
    // loaded file and end with it.
    if (module) FreeLibrary(module);
  }

  // The bytes of one resource; empty when it is missing.
  BytesView resource(const wchar_t* type, const wchar_t* name) const {
    // FindResourceW wants the name before the type, the reverse of this helper's own order.
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return {};
    // Nothing is copied or needs freeing: LockResource gives the address of the bytes inside the
    // module.
    const void* bytes = LockResource(LoadResource(module, found));
    return bytes ? BytesView(static_cast<const char*>(bytes), SizeofResource(module, found)) : BytesView();
  }

  // Loaded as data, the program's code does not run and its imports are not resolved; the handle
  // serves for resource calls.
  HMODULE module = LoadLibraryExW(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
};

TEST_F(ProgramImage, TheManifestAsksForAdministratorRightsAndTheVersion6CommonControls) {
  const std::string manifest(resource(RT_MANIFEST, MAKEINTRESOURCEW(1)));
  ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST 1";
  // These are plain text searches, so another attribute order, spacing or quote style fails even
  // where the XML means the same.
  EXPECT_NE(manifest.find(R"(level="requireAdministrator")"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(R"(uiAccess="false")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(processorArchitecture="amd64")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(<assemblyIdentity name="XP style" version="1.0.0.0" type="win32"/>)"),
            std::string::npos);
}

#pragma pack(push, 2)
// With two-byte packing the header takes 6 bytes and an entry 14. Default alignment would pad the
// entry to 16 and break the size check below.
struct IconGroupHeader {
  WORD reserved, type, count;
};
// Unlike in an .ico file, the last field is the id of an RT_ICON resource, not a file offset.
struct IconGroupEntry {
  BYTE width, height, colourCount, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST_F(ProgramImage, TheIconGroup100HoldsOne64By64ImageIn32BitColour) {
  BytesView group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(100));
  // 6 + 14 = 20 bytes leaves room for exactly one entry; a second image would make it 34.
  ASSERT_EQ(group.size(), sizeof(IconGroupHeader) + sizeof(IconGroupEntry));
  const auto* header = reinterpret_cast<const IconGroupHeader*>(group.data());
  const auto* entry = reinterpret_cast<const IconGroupEntry*>(group.data() + sizeof(IconGroupHeader));
  EXPECT_EQ(header->type, 1);
  EXPECT_EQ(header->count, 1);
  EXPECT_EQ(entry->width, 64);
  EXPECT_EQ(entry->height, 64);
  EXPECT_EQ(entry->bitCount, 32);
  BytesView image = resource(RT_ICON, MAKEINTRESOURCEW(entry->id));
  ASSERT_EQ(image.size(), entry->bytes);
  HICON icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
                                        static_cast<DWORD>(image.size()), TRUE, 0x00030000, 64, 64, 0);
  EXPECT_NE(icon, nullptr) << "the image is one Windows can show";
  if (icon) DestroyIcon(icon);
}

TEST_F(ProgramImage, TheDesignIsRcdata500InChinesePrc) {
  // The language can be given only through FindResourceExW, which takes the type before the name.
  HRSRC found = FindResourceExW(module, RT_RCDATA, MAKEINTRESOURCEW(ui::kDesignResourceId), kChinesePrc);
  ASSERT_NE(found, nullptr);
  BytesView design(static_cast<const char*>(LockResource(LoadResource(module, found))), SizeofResource(module, found));
  EXPECT_EQ(design, ui::embeddedDesignData());
  EXPECT_TRUE(ui::parseDesignData(design).has_value());
}

TEST(ProgramVersion, TheVersionRecordSays140AndPendrok) {
  const std::wstring path = programPath();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<unsigned char> record(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, record.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // VerQueryValueW returns pointers into the record, so the vector must outlive all three results
  // read from it.
  ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // MAKELONG takes the low word first: major 1 and minor 4 would give 0x00010004.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(PENDROK_VERSION_MINOR, PENDROK_VERSION_MAJOR));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, PENDROK_VERSION_PATCH));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

  struct Translation {
    WORD language, codePage;
  }* translations = nullptr;
  ASSERT_TRUE(VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                             &length));
  // The length is in bytes and must cover one pair before the first is read; further translations
  // are ignored.
  ASSERT_GE(length, sizeof(Translation));
  wchar_t query[64];
  // Strings are filed under language and code page in hex: 0x0804 and 0x04b0 would give 080404b0.
  // The query is always 36 characters, so it fits.
  swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductName", translations->language, translations->codePage);
  wchar_t* productName = nullptr;
  ASSERT_TRUE(VerQueryValueW(record.data(), query, reinterpret_cast<void**>(&productName), &length));
  EXPECT_EQ(std::wstring(productName), L"Pendrok");
}

// ---- the process -----------------------------------------------------------------

struct ProcessWindowSearch {
  DWORD process;
  HWND found = nullptr;
};

// TRUE goes on to the next window and FALSE stops. The result travels in the search state, because
// EnumWindows also returns FALSE when stopped early.
BOOL CALLBACK checkProcessWindow(HWND window, LPARAM search) {
  auto* state = reinterpret_cast<ProcessWindowSearch*>(search);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != state->process || !IsWindowVisible(window) || test::textOf(window) != u"Pendrok") return TRUE;
  state->found = window;
  return FALSE;
}

// Polls every 50 ms, as the window appears some time after the process starts; null once the time
// is up.
HWND waitForMainWindowOf(DWORD process, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    ProcessWindowSearch search{process};
    EnumWindows(checkProcessWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(50);
  }
  return nullptr;
}

TEST(ProgramProcess, ShowsItsWindowAndEndsWithStatusZeroWhenTheOperatorClosesIt) {
  // The quotes keep a path with spaces in one piece, and the string is not const because
  // CreateProcessW may write to its buffer.
  std::wstring commandLine = L"\"" + programPath() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // As the manifest demands administrator rights, this call fails under UAC unless the test itself
  // runs elevated.
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &started));
  CloseHandle(started.hThread);

  HWND window = waitForMainWindowOf(started.dwProcessId, 60s);
  // This must precede the assertion, which leaves the test at once and would let the program run
  // on.
  if (!window) TerminateProcess(started.hProcess, 1);
  ASSERT_NE(window, nullptr) << "pendrok.exe showed no window titled Pendrok";
  wchar_t windowClass[64] = {};
  GetClassNameW(window, windowClass, 64);
  EXPECT_EQ(std::wstring(windowClass), L"PendrokMainWindow");

  // Posting returns immediately, so a program that hangs while closing is caught by the time limit
  // below.
  PostMessageW(window, WM_CLOSE, 0, 0);
  const DWORD waited = WaitForSingleObject(started.hProcess, 30000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(started.hProcess, 1);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "pendrok.exe did not end after its window was closed";
  // Starting from 1 keeps a failed query from passing as a clean exit.
  DWORD status = 1;
  GetExitCodeProcess(started.hProcess, &status);
  EXPECT_EQ(status, 0u);
  CloseHandle(started.hProcess);
}

}  // namespace
}  // namespace pendrok
