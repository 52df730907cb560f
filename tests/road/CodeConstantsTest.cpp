// Where the in-place road looks for the classes of the settings kept in
// code: the smali files of apktool's layout named as classes, and the dex
// entries of a package in the order Android loads them (the first that
// defines a class is the one it runs).
#include <gtest/gtest.h>

#include "road/inplace/CodeConstants.h"
#include "tests/support/TestSupport.h"
#include "package/PackageWriter.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;

TEST(CodeConstants, TheClassesOfTheSettingsKeptInCodeAreNamedAsTheDexFileNamesThem) {
  EXPECT_EQ(classOfSmaliFile(ProjectFile::NdlhApiCreatorSmali), "com.lh.cn.NdlhAPICreator");
  EXPECT_EQ(classOfSmaliFile(ProjectFile::ConstantSmali), "com.nd.commplatform.constant.Constant");
  EXPECT_EQ(classOfSmaliFile(ProjectFile::AndroidManifest), "");
}

TEST(CodeConstants, DexEntriesComeInAndroidsLoadOrderAndNoOtherEntryIsCode) {
  test::TempDir work;
  const fs::path apk = work.path() / "client.apk";
  ZipOutcome why;
  std::optional<PackageWriter> writer = PackageWriter::begin(test::textPath(apk), why);
  ASSERT_TRUE(writer);
  // In the archive's order; none of the last row is code Android loads.
  for (const char* name : {"classes10.dex", "classes2.dex", "assets/classes3.dex", "classes.dex", "classes9.dex",
                           "classes1.dex", "classes02.dex", "classesX.dex", "classes.dex.bak", "lib/classes.dex"}) {
    ASSERT_TRUE(writer->addStored(name, "dex\n035"));
  }
  ASSERT_TRUE(writer->finish());
  ASSERT_TRUE(writer->commit());
  const std::optional<ZipArchive> archive = ZipArchive::open(test::textPath(apk), why);
  ASSERT_TRUE(archive);
  std::vector<std::string> names;
  for (const ZipEntry* entry : dexEntriesInLoadOrder(*archive)) names.push_back(entry->name);
  EXPECT_EQ(names, (std::vector<std::string>{"classes.dex", "classes2.dex", "classes9.dex", "classes10.dex"}));
}

TEST(CodeConstants, TheDecodeLineNamesEveryDexFileDecoded) {
  EXPECT_EQ(codeOnlyDecodeLine({"classes.dex", "classes3.dex"}), u"\r\n仅反编译代码（classes.dex、classes3.dex），不解码资源\r\n");
}

}  // namespace
}  // namespace pendrok
