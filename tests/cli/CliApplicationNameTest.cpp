// The application's name through pendrok-cli, on the road that edits the
// package in place and on apktool's: names as operators type them into a
// change file (quotes, backslashes, a leading @ or ?, blanks at the ends...)
// become exactly that label; a client named only in qualified folders shows
// the name an English mdpi device shows and gets the new one in every
// folder; an empty name is refused before any work. Every label is read back
// from the signed package with the core's own readers of the binary table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "road/inplace/BinaryRoad.h"
#include "tests/cli/ApktoolRoadClient.h"
#include "tests/cli/CliProgram.h"
#include "tests/fixtures/SampleClient.h"
#include "tests/support/TestSupport.h"
#include "package/ResourceTable.h"
#include "package/ZipArchive.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

const std::string kInPlaceLine = "直接修改安装包的清单、资源表和文件（未调用apktool）";
const std::string kCheckPassed = "检查通过";

using Configs = std::vector<std::pair<std::string, std::string>>;

// The package's manifest and table, read as the road reads them.
CompiledResources compiledResources(const fs::path& apk) {
  ZipOutcome problem;
  const std::optional<ZipArchive> archive = ZipArchive::open(test::textPath(apk), problem);
  EXPECT_TRUE(archive) << apk;
  Text why;
  std::optional<CompiledResources> resources = archive ? readCompiledResources(*archive, why) : std::nullopt;
  EXPECT_TRUE(resources) << test::utf8(why);
  return resources ? std::move(*resources) : CompiledResources{};
}

// The string resource's text in every configuration that has it, by the
// configuration's folder-like name ("" the default), sorted.
Configs strings(const CompiledResources& resources, const char16_t* name) {
  Configs out;
  if (!resources.table) return out;
  const std::optional<std::uint32_t> id = resources.table->findId(u"string", name);
  if (!id) return out;
  for (const ConfigString& value : resources.table->strings(*id)) {
    out.emplace_back(value.config->qualifiers(), test::utf8(value.text));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A name as an operator writes it after "appName = " (the change file's INI
// rules: blanks around the value dropped, one pair of enclosing quotes
// removed), and the label it must give.
struct TypedName {
  const char* written;
  const char* label;
};

const TypedName kTypedNames[] = {
    {"Say \"hi\"", "Say \"hi\""},
    {"100% 龙\\城", "100% 龙\\城"},
    {"@home", "@home"},
    {"?quest", "?quest"},
    {"Tom's Game", "Tom's Game"},
    {"\"  padded  \"", "  padded  "},
    {"\"\"Quoted\"\"", "\"Quoted\""},
    {"Line\\nTwo \\u0041 \\t", "Line\\nTwo \\u0041 \\t"},
    {"A & B <1> &amp;", "A & B <1> &amp;"},
    {"Tab\there", "Tab\there"},
    {"龙城  霸业", "龙城  霸业"},
};

std::string variantName(std::size_t index) { return "name" + std::to_string(index + 1); }

// The sample's label, its other text that held the old name, and the
// launcher's label as the package gives it.
void expectLabel(const fs::path& apk, const std::string& label) {
  SCOPED_TRACE(utf8Path(apk));
  ASSERT_TRUE(fs::exists(apk));
  const CompiledResources resources = compiledResources(apk);
  EXPECT_EQ(test::utf8(applicationName(resources)), label);
  EXPECT_EQ(strings(resources, u"app_name"), (Configs{{"", label}}));
  EXPECT_EQ(strings(resources, u"welcome"), (Configs{{"", "欢迎来到" + label}}));
}

class CliApplicationName : public testing::Test {
 protected:
  // One change file per typed name in `directory`, with `extra` lines after
  // the name; their paths.
  std::vector<std::string> writeChangeFiles(const fs::path& directory, const std::string& extra = "") const {
    fs::create_directories(directory);
    std::vector<std::string> files;
    for (std::size_t i = 0; i < std::size(kTypedNames); ++i) {
      const fs::path file = directory / (variantName(i) + ".ini");
      test::writeRaw(file, "[rebrand]\nappName = " + std::string(kTypedNames[i].written) + "\n" + extra);
      files.push_back(utf8Path(file));
    }
    return files;
  }

  test::TempDir work;
  CliProgram program;
};

TEST_F(CliApplicationName, TypedNamesAreTheLabelsOfTheirPackagesInPlace) {
  const std::vector<std::string> changes = writeChangeFiles(work.path() / "changes");
  {
    SCOPED_TRACE("rebrand");
    for (std::size_t i = 0; i < std::size(kTypedNames); ++i) {
      SCOPED_TRACE(kTypedNames[i].written);
      const fs::path apk = work.path() / variantName(i) / "client.apk";
      fs::create_directories(apk.parent_path());
      fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
      const CliRun rebrand = program.run({"rebrand", utf8Path(apk), changes[i]});
      ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
      EXPECT_NE(rebrand.out.find(kInPlaceLine), std::string::npos) << rebrand.out;
      EXPECT_NE(rebrand.out.find(kCheckPassed), std::string::npos) << rebrand.out;
      expectLabel(apk.parent_path() / "client" / "dist" / "new_client.apk", kTypedNames[i].label);
    }
  }
  {
    SCOPED_TRACE("batch");
    const fs::path output = work.path() / "batch";
    std::vector<std::string> arguments = {"batch", PENDROK_SAMPLE_CLIENT_APK, utf8Path(output)};
    arguments.insert(arguments.end(), changes.begin(), changes.end());
    const CliRun batch = program.run(arguments);
    ASSERT_EQ(batch.exitStatus, 0) << batch.out << batch.err;
    for (std::size_t i = 0; i < std::size(kTypedNames); ++i) {
      SCOPED_TRACE(kTypedNames[i].written);
      const std::string log = test::readRaw(output / "logs" / (variantName(i) + ".log"));
      EXPECT_NE(log.find(kInPlaceLine), std::string::npos) << log;
      expectLabel(output / (variantName(i) + ".apk"), kTypedNames[i].label);
    }
  }
}

// apktool's road: the client whose code names its own permission in code the
// in-place road cannot read, with a new package.
TEST_F(CliApplicationName, TypedNamesAreTheLabelsOfTheirPackagesOnApktoolsRoad) {
  const fs::path client = work.path() / "client.apk";
  ASSERT_TRUE(makeClientForApktoolsRoad(program, client, work.path() / "scratch"));
  const std::vector<std::string> changes = writeChangeFiles(work.path() / "changes", "packageName = com.brand.typed\n");
  {
    SCOPED_TRACE("batch");
    const fs::path output = work.path() / "batch";
    std::vector<std::string> arguments = {"batch", "--jobs", "4", utf8Path(client), utf8Path(output)};
    arguments.insert(arguments.end(), changes.begin(), changes.end());
    const CliRun batch = program.run(arguments);
    ASSERT_EQ(batch.exitStatus, 0) << batch.out << batch.err;
    for (std::size_t i = 0; i < std::size(kTypedNames); ++i) {
      SCOPED_TRACE(kTypedNames[i].written);
      const std::string log = test::readRaw(output / "logs" / (variantName(i) + ".log"));
      EXPECT_EQ(log.find(kInPlaceLine), std::string::npos) << log;
      EXPECT_NE(log.find(kCheckPassed), std::string::npos) << log;
      expectLabel(output / (variantName(i) + ".apk"), kTypedNames[i].label);
    }
  }
  {
    SCOPED_TRACE("rebrand, four at a time");
    for (std::size_t first = 0; first < std::size(kTypedNames); first += 4) {
      std::vector<std::pair<std::size_t, std::unique_ptr<RunningCli>>> running;
      for (std::size_t i = first; i < std::min(first + 4, std::size(kTypedNames)); ++i) {
        const fs::path apk = work.path() / variantName(i) / "client.apk";
        fs::create_directories(apk.parent_path());
        fs::copy_file(client, apk);
        running.emplace_back(i, program.start({"rebrand", utf8Path(apk), changes[i]}));
      }
      for (auto& [i, cli] : running) {
        SCOPED_TRACE(kTypedNames[i].written);
        const CliRun rebrand = cli->wait();
        ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
        EXPECT_EQ(rebrand.out.find(kInPlaceLine), std::string::npos) << rebrand.out;
        EXPECT_NE(rebrand.out.find(kCheckPassed), std::string::npos) << rebrand.out;
        expectLabel(work.path() / variantName(i) / "client" / "dist" / "new_client.apk", kTypedNames[i].label);
      }
    }
  }
}

// ---- a client named only in qualified folders ----------------------------------

const Configs kQualifiedNames = {{"fr", "Ville du Dragon"}, {"ldpi-v4", "Dragon"}, {"mdpi-v4", "Dragon Town"},
                                 {"zh-rCN", "龙城霸业"},       {"zh-rTW", "龍城霸業"}};

// Every configuration of the label holds the new name; the texts of the
// default configuration held the name the device showed, those of a
// language its own.
void expectNewNameEverywhere(const fs::path& apk, const std::string& name) {
  SCOPED_TRACE(utf8Path(apk));
  ASSERT_TRUE(fs::exists(apk));
  const CompiledResources resources = compiledResources(apk);
  EXPECT_EQ(test::utf8(applicationName(resources)), name);
  Configs expected;
  for (const auto& [config, old] : kQualifiedNames) expected.emplace_back(config, name);
  EXPECT_EQ(strings(resources, u"app_name"), expected);
  EXPECT_EQ(strings(resources, u"welcome"), (Configs{{"", "Welcome to " + name}, {"zh-rCN", "欢迎来到" + name}}));
}

TEST_F(CliApplicationName, AClientNamedOnlyInQualifiedFoldersShowsAndChangesItsNameOnBothRoads) {
  test::writeRaw(work.path() / "name.ini", "[rebrand]\nappName = North \"Star\"\n");
  const std::string changes = utf8Path(work.path() / "name.ini");
  const std::string name = "North \"Star\"";
  ASSERT_EQ(strings(compiledResources(PENDROK_QUALIFIED_LABEL_CLIENT_APK), u"app_name"), kQualifiedNames);
  EXPECT_EQ(test::utf8(applicationName(compiledResources(PENDROK_QUALIFIED_LABEL_CLIENT_APK))), "Dragon Town");
  {
    SCOPED_TRACE("in place");
    const fs::path apk = work.path() / "in-place" / "client.apk";
    fs::create_directories(apk.parent_path());
    fs::copy_file(PENDROK_QUALIFIED_LABEL_CLIENT_APK, apk);
    const CliRun rebrand = program.run({"rebrand", utf8Path(apk), changes});
    ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
    EXPECT_NE(rebrand.out.find(kInPlaceLine), std::string::npos) << rebrand.out;
    EXPECT_NE(rebrand.out.find(kCheckPassed), std::string::npos) << rebrand.out;
    expectNewNameEverywhere(apk.parent_path() / "client" / "dist" / "new_client.apk", name);
  }
  {
    SCOPED_TRACE("unpacked, changed, and built by apktool");
    const fs::path apk = work.path() / "apktool" / "client.apk";
    fs::create_directories(apk.parent_path());
    fs::copy_file(PENDROK_QUALIFIED_LABEL_CLIENT_APK, apk);
    const CliRun unpack = program.run({"unpack", utf8Path(apk)});
    ASSERT_EQ(unpack.exitStatus, 0) << unpack.out << unpack.err;
    EXPECT_NE(unpack.out.find("appName: Dragon Town\n"), std::string::npos) << unpack.out;
    const CliRun show = program.run({"show", utf8Path(apk)});
    EXPECT_NE(show.out.find("appName: Dragon Town\n"), std::string::npos) << show.out;

    const CliRun apply = program.run({"apply", utf8Path(apk), changes});
    ASSERT_EQ(apply.exitStatus, 0) << apply.out << apply.err;
    EXPECT_NE(apply.out.find("应用名字修改成功"), std::string::npos) << apply.out;
    const CliRun changed = program.run({"show", utf8Path(apk)});
    EXPECT_NE(changed.out.find("appName: " + name + "\n"), std::string::npos) << changed.out;
    // An edit of the operator's own: the build is apktool's.
    test::writeRaw(apk.parent_path() / "client" / "res" / "values" / "extra.xml",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n"
                   "    <string name=\"extra\">x</string>\n</resources>\n");
    const CliRun build = program.run({"build", utf8Path(apk)});
    ASSERT_EQ(build.exitStatus, 0) << build.out << build.err;
    EXPECT_EQ(build.out.find(kInPlaceLine), std::string::npos) << build.out;
    const CliRun sign = program.run({"sign", utf8Path(apk)});
    ASSERT_EQ(sign.exitStatus, 0) << sign.out << sign.err;
    EXPECT_NE(sign.out.find(kCheckPassed), std::string::npos) << sign.out;
    expectNewNameEverywhere(apk.parent_path() / "client" / "dist" / "new_client.apk", name);
  }
}

// ---- an empty name -----------------------------------------------------------

TEST_F(CliApplicationName, AnEmptyNameIsRefusedBeforeAnyWork) {
  const fs::path apk = work.path() / "client" / "client.apk";
  fs::create_directories(apk.parent_path());
  fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
  test::writeRaw(work.path() / "good.ini", "[rebrand]\nappName = North\n");
  const std::string reason = "appName in [rebrand] is empty: the application needs a name";
  for (const char* written : {"appName =\n", "appName = \"\"\n", "appName =\npackageName = com.brand.empty\n"}) {
    SCOPED_TRACE(written);
    test::writeRaw(work.path() / "empty.ini", std::string("[rebrand]\n") + written);
    const std::string empty = utf8Path(work.path() / "empty.ini");
    const CliRun rebrand = program.run({"rebrand", utf8Path(apk), empty});
    EXPECT_NE(rebrand.exitStatus, 0);
    EXPECT_NE(rebrand.err.find(reason), std::string::npos) << rebrand.err;
    EXPECT_FALSE(fs::exists(apk.parent_path() / "client")) << rebrand.out;

    const fs::path output = work.path() / "batch";
    const CliRun batch = program.run({"batch", utf8Path(apk), utf8Path(output), utf8Path(work.path() / "good.ini"), empty});
    EXPECT_NE(batch.exitStatus, 0);
    EXPECT_NE(batch.err.find(reason), std::string::npos) << batch.err;
    EXPECT_EQ(test::packagesIn(output), (std::set<std::string>{})) << batch.out;
  }
  {
    SCOPED_TRACE("the in-place edit itself");
    CompiledResources resources = compiledResources(PENDROK_SAMPLE_CLIENT_APK);
    const Bytes table = resources.table->write();
    for (const std::optional<Text>& package : {std::optional<Text>(), std::optional<Text>(u"com.brand.empty")}) {
      const BinaryIdentityOutcome outcome = renameInPlace(resources, Text(), package);
      EXPECT_EQ(outcome.name.status, ChangeStatus::RefusedValue);
      EXPECT_EQ(outcome.package.status, ChangeStatus::RefusedValue);
      EXPECT_EQ(manifestPackage(resources.manifest), test::u(std::string(sample_client::kPackageName)));
      EXPECT_TRUE(resources.table->write() == table);
    }
  }
  {
    SCOPED_TRACE("apply on an unpacked project");
    ASSERT_EQ(program.run({"unpack", utf8Path(apk)}).exitStatus, 0);
    const fs::path strings = apk.parent_path() / "client" / "res" / "values" / "strings.xml";
    const std::string before = test::readRaw(strings);
    test::writeRaw(work.path() / "empty.ini", "[rebrand]\nappName =\n");
    const CliRun apply = program.run({"apply", utf8Path(apk), utf8Path(work.path() / "empty.ini")});
    EXPECT_NE(apply.exitStatus, 0);
    EXPECT_NE(apply.err.find(reason), std::string::npos) << apply.err;
    EXPECT_EQ(test::readRaw(strings), before);
  }
}

}  // namespace
}  // namespace pendrok::cli_test
