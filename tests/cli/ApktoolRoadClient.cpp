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
  std::string className(sample::kPackageName);
  std::replace(className.begin(), className.end(), '.', '/');
  className += "/PushNames";
  test::writeRaw(tree / "smali" / (className + ".smali"),
                 ".class public L" + className + ";\n.super Ljava/lang/Object;\n\n"
                 ".method public static permission()Ljava/lang/String;\n    .registers 1\n\n"
                 "    const/16 v0, 0x5a5a\n\n    nop\n\n"
                 "    const-string v0, \"" + std::string(sample::kPushPermission) + "\"\n\n"
                 "    return-object v0\n.end method\n");
  const CliRun build = runToolCapturing("java", {"-jar", apktool, "b", utf8Path(tree), "-o", utf8Path(apk)});
  EXPECT_EQ(build.exitStatus, 0) << build.out << build.err;
  if (build.exitStatus != 0 || !fs::exists(apk)) return false;
  // The nop after const/16 v0, 0x5a5a gets 05 as its second byte; the dex
  // file's signature and checksum follow.
  const CliRun patch = runToolCapturing("python3", {"-c", R"(
import hashlib, sys, zipfile, zlib
path = sys.argv[1]
with zipfile.ZipFile(path) as package:
    infos = package.infolist()
    contents = {info.filename: package.read(info) for info in infos}
dex = bytearray(contents["classes.dex"])
marker = bytes.fromhex("13005a5a0000")
at = dex.find(marker)
assert at > 0 and dex.find(marker, at + 1) < 0, "no single nop to mark"
dex[at + 5] = 0x05
dex[12:32] = hashlib.sha1(dex[32:]).digest()
dex[8:12] = zlib.adler32(bytes(dex[12:])).to_bytes(4, "little")
contents["classes.dex"] = bytes(dex)
with zipfile.ZipFile(path, "w") as package:
    for info in infos:
        package.writestr(info, contents[info.filename])
)", utf8Path(apk)});
  EXPECT_EQ(patch.exitStatus, 0) << patch.out << patch.err;
  return patch.exitStatus == 0;
}

}  // namespace pendrok::cli_test
