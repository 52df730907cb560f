/*
 * Unpacks the sample client with apktool, adds a small smali class whose only method returns the
 * push permission's name, and builds the tree into a new package. The build needs the unpacked
 * tree, so a failed unpack ends the work early.
 */
#include "tests/cli/ApktoolRoadClient.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures/SampleClient.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {

namespace fs = std::filesystem;
namespace sample = pendrok::sample_client;

bool makeClientForApktoolsRoad(const CliProgram& program, const fs::path& apk, const fs::path& scratch) {
  const std::string apktool = utf8Path(program.directory() / "apktool.jar");
  const fs::path tree = scratch / "client-naming-its-permission";
  const CliRun unpack = runToolCapturing("java", {"-jar", apktool, "d", "-f", "-o", utf8Path(tree), PENDROK_SAMPLE_CLIENT_APK});
  EXPECT_EQ(unpack.exitStatus, 0) << unpack.out << unpack.err;
  if (unpack.exitStatus != 0) return false;
  // Smali names classes with slashes, so a package a.b becomes La/b/PushNames; and the file goes
  // to smali/a/b/PushNames.smali.
  std::string className(sample::kPackageName);
  std::replace(className.begin(), className.end(), '.', '/');
  className += "/PushNames";
  test::writeRaw(tree / "smali" / (className + ".smali"),
                 ".class public L" + className + ";\n.super Ljava/lang/Object;\n\n"
                 ".method public static permission()Ljava/lang/String;\n    .registers 1\n\n"
                 "    const-string v0, \"" + std::string(sample::kPushPermission) + "\"\n\n"
                 "    return-object v0\n.end method\n");
  const CliRun build = runToolCapturing("java", {"-jar", apktool, "b", utf8Path(tree), "-o", utf8Path(apk)});
  EXPECT_EQ(build.exitStatus, 0) << build.out << build.err;
  // Success takes both a zero exit status and a package that is really there.
  return build.exitStatus == 0 && fs::exists(apk);
}

}  // namespace pendrok::cli_test
