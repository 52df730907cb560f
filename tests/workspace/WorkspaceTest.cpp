#include "workspace/Workspace.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/Environment.h"
#include "tests/support/TestSupport.h"

namespace pendrok {
namespace {

struct ApkCase {
  Text apkPath;
  char16_t separator;
  Text projectDirectory;
  Text apkFileName;
};

class DeriveFromApkPath : public testing::TestWithParam<ApkCase> {};

TEST_P(DeriveFromApkPath, CutsFourCharactersAndTakesTheNameAfterTheLastSeparator) {
  const ApkCase& c = GetParam();
  ApkChoice choice = deriveFromApkPath(c.apkPath, c.separator);
  EXPECT_EQ(choice.projectDirectory, c.projectDirectory);
  EXPECT_EQ(choice.apkFileName, c.apkFileName);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeriveFromApkPath,
    testing::Values(ApkCase{u"C:\\A\\client.apk", u'\\', u"C:\\A\\client", u"client.apk"},
                    ApkCase{u"C:\\A\\X.APK", u'\\', u"C:\\A\\X", u"X.APK"},
                    ApkCase{u"C:\\A\\data.zip", u'\\', u"C:\\A\\data", u"data.zip"},
                    ApkCase{u"C:\\A\\my game.apk", u'\\', u"C:\\A\\my game", u"my game.apk"},
                    ApkCase{u"a.ap", u'\\', u"", u"a.ap"},
                    ApkCase{u".apk", u'\\', u"", u".apk"},
                    ApkCase{u"x.apk", u'\\', u"x", u"x.apk"},
                    ApkCase{u"C:\\a", u'\\', u"", u"a"},
                    ApkCase{u"", u'\\', u"", u""},
                    ApkCase{u"/home/op/client.apk", u'/', u"/home/op/client", u"client.apk"},
                    ApkCase{u"/home/op/dir.d/c.apk", u'/', u"/home/op/dir.d/c", u"c.apk"},
                    ApkCase{u"/a/b\\c.apk", u'/', u"/a/b\\c", u"b\\c.apk"}));

TEST(WorkspacePaths, DistFilesFollowFromTheChosenPackage) {
  ApkChoice choice = deriveFromApkPath(u"C:\\A\\client.apk", u'\\');
  const Text& dir = choice.projectDirectory;
  const Text& name = choice.apkFileName;
  EXPECT_EQ(distDirectory(dir, u'\\'), u"C:\\A\\client\\dist\\");
  EXPECT_EQ(buildOutputPath(dir, name, u'\\'), u"C:\\A\\client\\dist\\client.apk");
  EXPECT_EQ(signedOutputPath(dir, name, u'\\'), u"C:\\A\\client\\dist\\new_client.apk");
  EXPECT_EQ(buildOutputSignaturePath(dir, name, u'\\'), u"C:\\A\\client\\dist\\client.apk.sig");
  EXPECT_EQ(signedOutputIdsigPath(dir, name, u'\\'),
            u"C:\\A\\client\\dist\\new_client.apk.idsig");
  EXPECT_EQ(signedOutputPath(u"/w/x", u"x.apk", u'/'), u"/w/x/dist/new_x.apk");
}

TEST(WorkspacePaths, NothingChosenLeavesTheDistPathsWithoutADirectory) {
  EXPECT_EQ(buildOutputPath(u"", u"", u'\\'), u"\\dist\\");
  EXPECT_EQ(signedOutputPath(u"", u"", u'/'), u"/dist/new_");
}

struct ProgramFileCase {
  Text programDirectory;
  ProgramFile file;
  char16_t separator;
  Text expected;
};

class ProgramPath : public testing::TestWithParam<ProgramFileCase> {};

TEST_P(ProgramPath, JoinsEachFileInItsOwnForm) {
  const ProgramFileCase& c = GetParam();
  EXPECT_EQ(programPath(c.programDirectory, c.file, c.separator), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramPath,
    testing::Values(
        ProgramFileCase{u"C:\\T\\", ProgramFile::ApktoolForUnpack, u'\\', u"C:\\T\\apktool.jar"},
        ProgramFileCase{u"C:\\T\\", ProgramFile::ApktoolForRepack, u'\\', u"C:\\T\\\\apktool.jar"},
        ProgramFileCase{u"C:\\T\\", ProgramFile::Apksigner, u'\\', u"C:\\T\\apksigner.jar"},
        ProgramFileCase{u"C:\\T\\", ProgramFile::KeystoreForCheck, u'\\',
                        u"C:\\T\\\\tavo.keystore"},
        ProgramFileCase{u"C:\\T\\", ProgramFile::KeystoreForSigning, u'\\',
                        u"C:\\T\\tavo.keystore"},
        ProgramFileCase{u"D:\\", ProgramFile::ApktoolForUnpack, u'\\', u"D:\\apktool.jar"},
        ProgramFileCase{u"D:\\", ProgramFile::ApktoolForRepack, u'\\', u"D:\\\\apktool.jar"},
        ProgramFileCase{u"", ProgramFile::Apksigner, u'\\', u"apksigner.jar"},
        ProgramFileCase{u"", ProgramFile::KeystoreForCheck, u'\\', u"\\tavo.keystore"},
        ProgramFileCase{u"/opt/p/", ProgramFile::ApktoolForRepack, u'/', u"/opt/p//apktool.jar"},
        ProgramFileCase{u"/opt/p/", ProgramFile::KeystoreForSigning, u'/',
                        u"/opt/p/tavo.keystore"}));

TEST(WorkspacePaths, ProjectFilesAreJoinedWithTheGivenSeparator) {
  EXPECT_EQ(relativeProjectPath(ProjectFile::StringsXml, u'\\'), u"\\res\\values\\strings.xml");
  EXPECT_EQ(projectPath(u"C:\\A\\x", ProjectFile::ConstantSmali, u'\\'),
            u"C:\\A\\x\\smali\\com\\nd\\commplatform\\constant\\Constant.smali");
  EXPECT_EQ(projectPath(u"/w/x", ProjectFile::AutoUpdateIni, u'/'),
            u"/w/x/assets/updatebase/ini/autoupdate.ini");
  EXPECT_EQ(projectPath(u"/w/x", ProjectFile::LoadingBackground, u'/'),
            u"/w/x/res/drawable-mdpi/myloadingbg.png");
}

TEST(WorkspacePaths, EveryProjectFileHasItsOwnPath) {
  const ProjectFile all[] = {
      ProjectFile::ApktoolYml,    ProjectFile::AndroidManifest,   ProjectFile::StringsXml,
      ProjectFile::VersionDat,    ProjectFile::AutoUpdateIni,     ProjectFile::MyUpdateIni,
      ProjectFile::ConstantSmali, ProjectFile::NdlhApiCreatorSmali, ProjectFile::IconHdpi,
      ProjectFile::IconLdpi,      ProjectFile::IconMdpi,          ProjectFile::IconXhdpi,
      ProjectFile::IconXxhdpi,    ProjectFile::IconXxxhdpi,       ProjectFile::LoadingBackground,
      ProjectFile::LoginVideo};
  std::set<Text> seen;
  for (ProjectFile file : all) {
    Text path = relativeProjectPath(file, u'/');
    ASSERT_TRUE(path.starts_with(u'/')) << static_cast<int>(file);
    EXPECT_TRUE(seen.insert(path).second) << "twice: " << testing::PrintToString(path);
  }
}

TEST(WorkspacePaths, ExecutableDirectoryKeepsItsTrailingSeparator) {
  EXPECT_EQ(directoryOfExecutable(u"C:\\Tools\\Mod\\pendrok.exe", u'\\'), u"C:\\Tools\\Mod\\");
  EXPECT_EQ(directoryOfExecutable(u"D:\\pendrok.exe", u'\\'), u"D:\\");
  EXPECT_EQ(directoryOfExecutable(u"pendrok.exe", u'\\'), u"pendrok.exe");
  EXPECT_EQ(directoryOfExecutable(u"/opt/pendrok/bin/pendrok", u'/'), u"/opt/pendrok/bin/");
}

TEST(WorkspacePaths, ProgramDirectoryIsTheDirectoryOfThisExecutable) {
  Text directory = programDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), platform::kPathSeparator);
  const Text executable = platform::executablePath();
  ASSERT_TRUE(executable.starts_with(directory));
  EXPECT_EQ(executable.find(platform::kPathSeparator, directory.size()), Text::npos);
  EXPECT_TRUE(executable.substr(directory.size()).starts_with(u"workspace_paths_test"));
}

}  // namespace
}  // namespace pendrok
