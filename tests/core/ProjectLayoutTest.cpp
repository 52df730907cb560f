// The project as a value: the layout the window's rule makes from a package,
// and a layout named freely, whose build and signing paths all lie in the
// project's own dist directory.
#include "workspace/ProjectLayout.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/TestSupport.h"

namespace pendrok::core {
namespace {

using test::u;

// A path with the native separator in place of every '/'.
Text native(const std::string& slashed) {
  // The replacement works on UTF-16 units, where no half of a surrogate pair equals '/', so names
  // in any script come through whole.
  Text path = u(slashed);
  for (char16_t& unit : path) {
    if (unit == u'/') unit = platform::kPathSeparator;
  }
  return path;
}

// The paths are written with '/' and go through native() before use; apkFileName holds no
// separator and is compared as it stands.
struct PackageCase {
  const char* name;
  std::string apk;
  std::string projectDirectory;
  std::string apkFileName;
};

void PrintTo(const PackageCase& c, std::ostream* out) { *out << c.name; }

// Only the extension at the very end is dropped, in either case: "/work/v1.2.apk/client.apk" gives
// "/work/v1.2.apk/client", with the folder's own ".apk" kept. The file name keeps its case, and a
// package without a folder gives a bare "client".
const PackageCase kPackages[] = {
    {"Plain", "/work/games/client.apk", "/work/games/client", "client.apk"},
    {"ChineseAndBlanks", "/work/游戏 包/龙城 霸业.apk", "/work/游戏 包/龙城 霸业", "龙城 霸业.apk"},
    {"UpperCaseExtension", "/work/games/Client.APK", "/work/games/Client", "Client.APK"},
    {"DotsInTheFolder", "/work/v1.2.apk/client.apk", "/work/v1.2.apk/client", "client.apk"},
    {"NoFolder", "client.apk", "client", "client.apk"},
};

class ForPackageTest : public ::testing::TestWithParam<PackageCase> {};

TEST_P(ForPackageTest, IsWhatChoosingThePackageFixes) {
  const PackageCase& c = GetParam();
  const Text apk = native(c.apk);
  const ProjectLayout layout = ProjectLayout::forPackage(apk);
  const ApkChoice choice = deriveFromApkPath(apk);

  // The first two checks tie the layout to deriveFromApkPath; the next two hold it to the table,
  // so a mistake common to both would still show.
  EXPECT_EQ(layout.projectDirectory(), choice.projectDirectory);
  EXPECT_EQ(layout.apkFileName(), choice.apkFileName);
  EXPECT_EQ(test::utf8(layout.projectDirectory()), test::utf8(native(c.projectDirectory)));
  EXPECT_EQ(test::utf8(layout.apkFileName()), c.apkFileName);
  EXPECT_FALSE(layout.empty());
}

INSTANTIATE_TEST_SUITE_P(Packages, ForPackageTest, ::testing::ValuesIn(kPackages),
                         [](const auto& info) { return std::string(info.param.name); });

struct FreeLayout {
  const char* name;
  std::string projectDirectory;
  std::string apkFileName;
};

void PrintTo(const FreeLayout& c, std::ostream* out) { *out << c.name; }

// Directory and package name are independent here. In the last case the directory itself ends in
// ".apk" and must not be shortened: its outputs lie in "/batch/client.apk/dist/".
const FreeLayout kFreeLayouts[] = {
    {"NameOfAnotherPackage", "/batch/projects/one", "other.apk"},
    {"ChineseAndBlanks", "/batch/工程 一", "龙城 霸业.apk"},
    {"DirectoryThatLooksLikeAPackage", "/batch/client.apk", "client.apk"},
};

class FreeLayoutTest : public ::testing::TestWithParam<FreeLayout> {};

TEST_P(FreeLayoutTest, EveryOutputLiesInTheProjectsDistDirectory) {
  const FreeLayout& c = GetParam();
  const ProjectLayout layout(native(c.projectDirectory), u(c.apkFileName));
  // The closing slash is part of what is expected of distDirectory(). For the first case the build
  // output is "/batch/projects/one/dist/other.apk" and the signed one
  // "/batch/projects/one/dist/new_other.apk".
  const std::string dist = c.projectDirectory + "/dist/";

  EXPECT_EQ(test::utf8(layout.distDirectory()), test::utf8(native(dist)));
  EXPECT_EQ(test::utf8(layout.buildOutput()), test::utf8(native(dist + c.apkFileName)));
  EXPECT_EQ(test::utf8(layout.signedOutput()), test::utf8(native(dist + "new_" + c.apkFileName)));
  // The ".sig" name is built on the unsigned package, the ".idsig" name below on the signed one
  // with its "new_" prefix.
  EXPECT_EQ(test::utf8(layout.buildOutputSignature()), test::utf8(native(dist + c.apkFileName + ".sig")));
  EXPECT_EQ(test::utf8(layout.signedOutputIdsig()), test::utf8(native(dist + "new_" + c.apkFileName + ".idsig")));
  EXPECT_EQ(test::utf8(layout.file(ProjectFile::StringsXml)),
            test::utf8(native(c.projectDirectory + "/res/values/strings.xml")));
}

INSTANTIATE_TEST_SUITE_P(Layouts, FreeLayoutTest, ::testing::ValuesIn(kFreeLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectLayout, WithoutADirectoryIsNoProject) {
  EXPECT_TRUE(ProjectLayout().empty());
  // A package name alone does not make a project; the next line shows that the name still counts
  // when two layouts are compared.
  EXPECT_TRUE(ProjectLayout(u"", u"client.apk").empty());
  EXPECT_NE(ProjectLayout(u"/a", u"client.apk"), ProjectLayout(u"/a", u"other.apk"));
}

}  // namespace
}  // namespace pendrok::core
