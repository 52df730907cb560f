// A package that no road can use (missing, no zip archive, cut short, damaged
// records, an entry name with a carriage return, a line feed or a NUL, an
// entry whose data is damaged) is refused on every road before any work:
// unpack, a re-brand in place, a re-brand of assets only and a batch all say
// which file and what damage, start no java and no keytool, and leave no
// project, no keystore and nothing in the batch's output folder.
#include <gtest/gtest.h>

#include <functional>

#include "tests/cli/CliProgram.h"
#include "tests/support/SpoiledPackage.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

struct UnusablePackage {
  const char* name;
  // The package's bytes made from the sample's; nullopt: no file at all.
  std::function<std::optional<std::string>(const std::string& sample)> bytes;
  const char* damage;  // what the refusal says of it, after the package's path
  const char* entry = "";  // the entry named at the end, when the damage lies in one
};

void PrintTo(const UnusablePackage& testCase, std::ostream* out) { *out << testCase.name; }

// The sample with its version file renamed: "assets/version" + one byte + "dat".
std::string withVersionFileCalled(const std::string& sample, char separator) {
  return test::withEntryRenamed(sample, "assets/version.dat", std::string("assets/version") + separator + "dat");
}

// The first central record's signature spoiled: the end record still leads to it.
std::string withCentralDirectorySpoiled(std::string sample) {
  const std::size_t central = sample.rfind(std::string("PK\x01\x02", 4));
  sample[central + 2] = '\x07';
  return sample;
}

class CliUnusablePackage : public testing::TestWithParam<UnusablePackage> {
 protected:
  // Runs the command with java and keytool out of reach: a tool that was
  // started would say so in the log.
  CliRun run(std::vector<std::string> arguments) {
    return program.run(arguments, {{"PATH", utf8Path(work.path() / "no-tools")}});
  }

  // The refusal names the package and its damage, and nothing was started.
  void expectRefusedBeforeAnyWork(const CliRun& run, const fs::path& apk) {
    const std::string all = run.out + run.err;
    EXPECT_EQ(run.exitStatus, 1) << all;
    const std::size_t refusal = all.find("无法使用安装包 " + utf8Path(apk) + "：" + GetParam().damage);
    EXPECT_NE(refusal, std::string::npos) << all;
    if (*GetParam().entry && refusal != std::string::npos) {
      std::string line = all.substr(refusal, all.find('\n', refusal) - refusal);
      if (line.ends_with('\r')) line.pop_back();
      EXPECT_TRUE(line.ends_with(std::string("）：") + GetParam().entry)) << line;
    }
    EXPECT_EQ(all.find("无法启动"), std::string::npos) << all;
    EXPECT_EQ(all.find("Exception"), std::string::npos) << all;
    EXPECT_EQ(all.find("签名文件"), std::string::npos) << all;
    EXPECT_EQ(all.find("开始急速签名"), std::string::npos) << all;
    EXPECT_FALSE(fs::exists(program.keystore())) << "a keystore was made";
  }

  // Every name in the work directory.
  std::set<std::string> namesInWork() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(work.path())) {
      names.insert(utf8Path(fs::relative(entry.path(), work.path())));
    }
    return names;
  }

  test::TempDir work;
  CliProgram program;
};

TEST_P(CliUnusablePackage, IsRefusedOnEveryRoadBeforeAnyWorkNamingTheFileAndTheDamage) {
  const fs::path apk = work.path() / pathOf("客户 端.apk");
  if (const std::optional<std::string> bytes = GetParam().bytes(test::readRaw(PENDROK_SAMPLE_CLIENT_APK))) {
    test::writeRaw(apk, *bytes);
  }
  test::writeRaw(work.path() / "name.ini", "[rebrand]\nappName = 新名字\n");
  test::writeRaw(work.path() / "port.ini", "[rebrand]\nport = 9001\n");
  const std::set<std::string> before = namesInWork();

  {
    SCOPED_TRACE("unpack");
    const CliRun unpack = run({"unpack", utf8Path(apk)});
    expectRefusedBeforeAnyWork(unpack, apk);
    EXPECT_NE(unpack.out.find("反编译失败"), std::string::npos) << unpack.out;
  }
  for (const char* changes : {"name.ini", "port.ini"}) {
    SCOPED_TRACE(std::string("rebrand with ") + changes);
    expectRefusedBeforeAnyWork(run({"rebrand", utf8Path(apk), utf8Path(work.path() / changes)}), apk);
  }
  // The batch of a missing client stops at its own check, which names it.
  if (fs::exists(apk)) {
    SCOPED_TRACE("batch");
    const fs::path output = work.path() / "out";
    const CliRun batch = run({"batch", utf8Path(apk), utf8Path(output), utf8Path(work.path() / "name.ini"),
                              utf8Path(work.path() / "port.ini")});
    expectRefusedBeforeAnyWork(batch, apk);
    EXPECT_EQ(batch.out, "");
    EXPECT_FALSE(fs::exists(output)) << "the batch made its folders";
  }
  EXPECT_EQ(namesInWork(), before) << "a road left something behind";
}

INSTANTIATE_TEST_SUITE_P(
    Packages, CliUnusablePackage,
    testing::Values(
        UnusablePackage{"Missing", [](const std::string&) { return std::optional<std::string>(); },
                        "安装包不存在"},
        UnusablePackage{"NoZipAtAll", [](const std::string&) { return std::optional<std::string>("not a zip file"); },
                        "安装包不是 zip 文件"},
        UnusablePackage{"CutShort",
                        [](const std::string& sample) { return std::optional(sample.substr(0, sample.size() / 2)); },
                        "安装包不是 zip 文件"},
        UnusablePackage{"DamagedCentralDirectory",
                        [](const std::string& sample) { return std::optional(withCentralDirectorySpoiled(sample)); },
                        "安装包已损坏"},
        UnusablePackage{"EntryNameWithALineFeed",
                        [](const std::string& sample) { return std::optional(withVersionFileCalled(sample, '\n')); },
                        "安装包中有条目名含回车、换行或空字符，无法签名，Android 也无法读取：assets/version\\ndat"},
        UnusablePackage{"EntryNameWithACarriageReturn",
                        [](const std::string& sample) { return std::optional(withVersionFileCalled(sample, '\r')); },
                        "安装包中有条目名含回车、换行或空字符，无法签名，Android 也无法读取：assets/version\\rdat"},
        UnusablePackage{"EntryNameWithANul",
                        [](const std::string& sample) { return std::optional(withVersionFileCalled(sample, '\0')); },
                        "安装包中有条目名含回车、换行或空字符，无法签名，Android 也无法读取：assets/version\\0dat"},
        UnusablePackage{"DamagedDeflatedEntry",
                        [](const std::string& sample) {
                          return std::optional(test::withEntryDataSpoiled(sample, "classes.dex"));
                        },
                        "安装包的条目已损坏（", "classes.dex"},
        UnusablePackage{"DamagedStoredEntry",
                        [](const std::string& sample) {
                          return std::optional(test::withEntryDataSpoiled(sample, "resources.arsc"));
                        },
                        "安装包的条目已损坏（内容与 CRC-32 校验值不符）：resources.arsc"}),
    [](const testing::TestParamInfo<UnusablePackage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::cli_test
