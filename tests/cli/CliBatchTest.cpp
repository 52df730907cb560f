// pendrok-cli batch on the sample client with the real tools: a package per
// good change file, signed with the key the operator chose from a keystore of
// their own, aligned, and carrying its own settings; a variant that fails
// keeps its tree and log and stops no other; the passwords stay out of every
// output; a wrong change file stops the batch before any work; shards of one
// list of change files share it without overlap.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/Process.h"
#include "tests/cli/ApktoolRoadClient.h"
#include "tests/cli/CliProgram.h"
#include "tests/cli/ProjectPictures.h"
#include "tests/cli/SigningKeys.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

// ---- helpers ------------------------------------------------------------------

// The summary table on standard output: its header and a row per variant,
// the columns split where two or more blanks stand.
struct Summary {
  std::vector<std::string> header;
  std::map<std::string, std::vector<std::string>> rows;  // by variant
  std::size_t lines = 0;
};

std::vector<std::string> columnsOf(const std::string& line) {
  std::vector<std::string> columns;
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t gap = line.find("  ", start);
    if (gap == std::string::npos) gap = line.size();
    columns.push_back(line.substr(start, gap - start));
    start = line.find_first_not_of(' ', gap);
    if (start == std::string::npos) break;
  }
  return columns;
}

Summary summaryOf(const std::string& out) {
  Summary summary;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    ++summary.lines;
    std::vector<std::string> columns = columnsOf(line);
    if (summary.lines == 1) {
      summary.header = std::move(columns);
    } else if (!columns.empty()) {
      summary.rows[columns[0]] = std::move(columns);
    }
  }
  return summary;
}

// The variant's row, four empty columns when there is none.
std::vector<std::string> rowOf(const Summary& summary, const std::string& variant) {
  const auto row = summary.rows.find(variant);
  std::vector<std::string> columns = row == summary.rows.end() ? std::vector<std::string>{} : row->second;
  columns.resize(4);
  return columns;
}

std::set<std::string> variantsOf(const Summary& summary) {
  std::set<std::string> names;
  for (const auto& [name, row] : summary.rows) names.insert(name);
  return names;
}

// Every file under the directory whose bytes hold the text.
std::vector<std::string> filesHolding(const fs::path& directory, const std::string& text) {
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file() && test::readRaw(entry.path()).find(text) != std::string::npos) {
      files.push_back(utf8Path(entry.path()));
    }
  }
  return files;
}




bool isUtf8(const std::string& bytes) {
  const QByteArray original(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return QString::fromUtf8(original).toUtf8() == original;
}

std::string jsonPair(const std::string& key, const std::string& value) {
  return "\"" + key + "\": \"" + value + "\"";
}

// Writes the variant's change file into the directory; its path as UTF-8.
std::string writeChangeFile(const fs::path& directory, const std::string& variant, const std::string& text) {
  const fs::path file = directory / pathOf(variant + ".ini");
  test::writeRaw(file, text);
  return utf8Path(file);
}

// A work directory with a copy of the sample client and a place for change files.
class BatchWork : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(changes);
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
  }

  test::TempDir work;
  CliProgram program;
  fs::path apk = work.path() / pathOf("客户 端.apk");
  fs::path changes = work.path() / pathOf("变体 文件");
  fs::path output = work.path() / pathOf("输出 目录");
};

// ---- a batch signed with the operator's key -----------------------------------

constexpr char kStorePassword[] = "St0re-pass-4Qz81";
constexpr char kFirstKeyPassword[] = "f1rst-key-pass-J7c";
constexpr char kSecondKeyPassword[] = "sec0nd-key-pass-Xm2";

struct GoodVariant {
  const char* name;
  const char* appName;
  const char* packageName;
  // Its icon: a square of this colour with a diagonal line of the other.
  QRgb fill;
  QRgb line;
};

const GoodVariant kGoodVariants[] = {
    {"alpha", "阿尔法 一服", "com.example.alpha", qRgb(200, 30, 30), qRgb(255, 255, 0)},
    {"星辰 二服", "星辰二服", "com.example.xingchen.two", qRgb(20, 60, 220), qRgb(0, 255, 0)},
};
constexpr char kBrokenVariant[] = "broken-icon";

// A java first in the search path that writes down the arguments of each
// run, one line per run, then runs the real java with them.
void placeRecordingJava(const fs::path& directory, const fs::path& record) {
  const std::optional<Text> java = platform::findProgramInSearchPath(u"java");
  ASSERT_TRUE(java);
  fs::create_directories(directory);
  test::writeRaw(directory / "java", "#!/bin/sh\nline=\"$*\"\nprintf '%s\\n' \"$line\" >> '" + utf8Path(record) +
                                         "'\nexec '" + test::utf8(*java) + "' \"$@\"\n");
  fs::permissions(directory / "java", fs::perms::owner_all);
}

// The lines of the text that hold the part.
std::vector<std::string> linesHolding(const std::string& text, const std::string& part) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.find(part) != std::string::npos) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

QImage iconOf(const GoodVariant& variant) {
  QImage image(48, 48, QImage::Format_RGB32);
  image.fill(variant.fill);
  for (int i = 0; i < image.width(); ++i) image.setPixel(i, i, variant.line);
  return image;
}

class CliBatch : public BatchWork {
 protected:
  void SetUp() override {
    BatchWork::SetUp();
    fs::create_directories(keystore.parent_path());
    ASSERT_EQ(addKey(firstKey), "");
    ASSERT_EQ(addKey(secondKey), "");
    for (const GoodVariant& variant : kGoodVariants) {
      const std::string icon = std::string(variant.name) + " 图标.png";
      ASSERT_TRUE(iconOf(variant).save(QString::fromStdString(utf8Path(changes / pathOf(icon))), "PNG"));
      writeChangeFile(changes, variant.name, "[rebrand]\nappName = " + std::string(variant.appName) +
                                   "\npackageName = " + variant.packageName + "\nicon = " + icon + "\n");
    }
    // An icon that is not there fails its variant's changes (one that is no
    // picture would stop the batch before any work).
    writeChangeFile(changes, kBrokenVariant,
                    "[rebrand]\nappName = 坏图标\npackageName = com.example.broken\nicon = no picture.png\n");
    ASSERT_NO_FATAL_FAILURE(placeRecordingJava(tools, javaRecord));
  }

  fs::path keystore = work.path() / pathOf("发行 密钥") / "release.jks";
  KeyInStore firstKey{keystore, "JKS", "first-key", "CN=First Publisher, O=Example", kStorePassword,
                      kFirstKeyPassword};
  KeyInStore secondKey{keystore, "JKS", "second-key", "CN=Second Publisher, O=Example", kStorePassword,
                       kSecondKeyPassword};
  fs::path tools = work.path() / "tools";
  fs::path javaRecord = work.path() / "java-runs.txt";
};

// One batch run, its checks one after another: each run of the road costs
// seconds, and ctest starts every test in a process of its own, so a fixture
// shared by several tests would run the batch once per test.
TEST_F(CliBatch, SignsEachGoodVariantWithTheChosenKeyAndKeepsTheFailedVariantsTreeAndLog) {
  const std::string firstDigest = certificateDigest(firstKey);
  const std::string secondDigest = certificateDigest(secondKey);
  ASSERT_FALSE(secondDigest.empty());
  ASSERT_NE(firstDigest, secondDigest);
  const std::string keystoreBefore = test::readRaw(keystore);
  const char* const searchPath = std::getenv("PATH");
  ASSERT_NE(searchPath, nullptr);

  const CliRun batch = program.run(
      {"batch", "--jobs", "2", utf8Path(apk), utf8Path(output), "--keystore=" + utf8Path(keystore),
       utf8Path(changes / "alpha.ini"), utf8Path(changes / pathOf(std::string(kBrokenVariant) + ".ini")),
       "--key-alias", "second-key", utf8Path(changes / pathOf("星辰 二服.ini"))},
      {{"PENDROK_KEYSTORE_PASSWORD", kStorePassword},
       {"PENDROK_KEY_PASSWORD", kSecondKeyPassword},
       {"PATH", utf8Path(tools) + ":" + searchPath}});
  EXPECT_EQ(batch.exitStatus, 1) << batch.out << batch.err;

  {
    SCOPED_TRACE("the summary table, alone on standard output");
    const Summary summary = summaryOf(batch.out);
    EXPECT_EQ(summary.header, (std::vector<std::string>{"variant", "result", "seconds", "package or log"}));
    EXPECT_EQ(summary.lines, 4u) << batch.out;
    EXPECT_EQ(variantsOf(summary), (std::set<std::string>{"alpha", "星辰 二服", kBrokenVariant})) << batch.out;
    for (const auto& [name, row] : summary.rows) {
      EXPECT_EQ(row.size(), 4u) << name << ": " << batch.out;
      const std::string seconds = rowOf(summary, name)[2];
      EXPECT_TRUE(!seconds.empty() && seconds.find_first_not_of("0123456789.") == std::string::npos) << seconds;
    }
    for (const GoodVariant& variant : kGoodVariants) {
      const std::vector<std::string> row = rowOf(summary, variant.name);
      EXPECT_EQ(row[1], "ok") << variant.name;
      EXPECT_EQ(row[3], utf8Path(output / pathOf(std::string(variant.name) + ".apk"))) << variant.name;
    }
    const std::vector<std::string> broken = rowOf(summary, kBrokenVariant);
    EXPECT_TRUE(broken[1].starts_with("FAILED (") && broken[1].ends_with(")")) << broken[1];
    EXPECT_TRUE(broken[3].starts_with(utf8Path(output / "logs" / (std::string(kBrokenVariant) + ".log"))))
        << broken[3];
  }

  {
    SCOPED_TRACE("the failed variant");
    EXPECT_TRUE(fs::is_directory(output / "work" / "variants" / kBrokenVariant));
    EXPECT_TRUE(fs::exists(output / "work" / "variants" / kBrokenVariant / "assets" / "version.dat"));
    EXPECT_FALSE(fs::exists(output / (std::string(kBrokenVariant) + ".apk")));
    EXPECT_EQ(test::packagesIn(output), (std::set<std::string>{"alpha.apk", "星辰 二服.apk"}));
  }

  {
    SCOPED_TRACE("a log per variant, in UTF-8");
    for (const std::string name : {"alpha", "星辰 二服", kBrokenVariant}) {
      const fs::path log = output / "logs" / pathOf(name + ".log");
      EXPECT_TRUE(fs::is_regular_file(log)) << name;
      const std::string text = test::readRaw(log);
      EXPECT_TRUE(!text.empty() && isUtf8(text)) << name;
      EXPECT_NE(text.find(name), std::string::npos) << name << ":\n" << text;
    }
  }

  {
    SCOPED_TRACE("the packages are signed in the process: no java signs or verifies");
    // No record at all when no variant took apktool's road: java never ran.
    const std::string javaRuns = fs::exists(javaRecord) ? test::readRaw(javaRecord) : std::string();
    EXPECT_EQ(linesHolding(javaRuns, " sign ").size(), 0u) << javaRuns;
    EXPECT_EQ(linesHolding(javaRuns, " verify ").size(), 0u) << javaRuns;
  }

  {
    SCOPED_TRACE("no password anywhere but in the keystore");
    for (const char* password : {kStorePassword, kSecondKeyPassword, kFirstKeyPassword}) {
      EXPECT_EQ(batch.out.find(password), std::string::npos) << password;
      EXPECT_EQ(batch.err.find(password), std::string::npos) << password;
      const std::string javaRuns = fs::exists(javaRecord) ? test::readRaw(javaRecord) : std::string();
      EXPECT_EQ(javaRuns.find(password), std::string::npos) << "on a command line: " << password;
      EXPECT_EQ(filesHolding(output, password), std::vector<std::string>{}) << password;
      EXPECT_EQ(filesHolding(program.directory(), password), std::vector<std::string>{}) << password;
    }
    EXPECT_FALSE(fs::exists(program.keystore())) << "the operator's keystore is used, none made";
    EXPECT_EQ(test::readRaw(keystore), keystoreBefore) << "the operator's keystore is left as it was";
  }

  ASSERT_TRUE(platform::findProgramInSearchPath(u"zipalign")) << "zipalign is installed by scripts/setup";
  for (const GoodVariant& variant : kGoodVariants) {
    SCOPED_TRACE(variant.name);
    const fs::path package = output / pathOf(std::string(variant.name) + ".apk");
    ASSERT_TRUE(fs::is_regular_file(package));
    // Signed by the second key alone.
    EXPECT_EQ(signerDigests(program, package), std::vector<std::string>{secondDigest});
    // zipalign's own check of 4-byte alignment, shared libraries page-aligned.
    EXPECT_EQ(runTool("zipalign", {"-c", "-p", "4", utf8Path(package)}), 0);

    // Unpacked again, it carries its own settings and icon.
    const fs::path again = work.path() / pathOf(std::string("再次 ") + variant.name);
    fs::create_directories(again);
    fs::copy_file(package, again / "signed.apk");
    const CliRun unpack = program.run({"unpack", utf8Path(again / "signed.apk")});
    ASSERT_EQ(unpack.exitStatus, 0) << unpack.out << unpack.err;
    const CliRun show = program.run({"show", utf8Path(again / "signed.apk"), "--json"});
    ASSERT_EQ(show.exitStatus, 0) << show.out << show.err;
    EXPECT_NE(show.out.find("{" + jsonPair("appName", variant.appName) + ", "), std::string::npos) << show.out;
    EXPECT_NE(show.out.find(", " + jsonPair("packageName", variant.packageName) + ", "), std::string::npos)
        << show.out;
    const QImage icon = iconOf(variant);
    for (const char* density : kDensities) {
      EXPECT_EQ(imageAt(pictureIn(again / "signed", density, "ic_launcher.png")), icon) << density;
    }
  }
}

// ---- change files that stop the batch before any work ---------------------------

struct StoppingCase {
  const char* name;
  // Writes the change files into the directory; the arguments after OUTDIR.
  std::function<std::vector<std::string>(const fs::path& changes)> setUp;
  int exitStatus;
  const char* message;  // a part of standard error
};

void PrintTo(const StoppingCase& testCase, std::ostream* out) { *out << testCase.name; }

class CliBatchStops : public BatchWork, public testing::WithParamInterface<StoppingCase> {};

TEST_P(CliBatchStops, BeforeAnyWork) {
  std::vector<std::string> arguments{"batch", utf8Path(apk), utf8Path(output)};
  for (std::string& argument : GetParam().setUp(changes)) arguments.push_back(std::move(argument));
  const CliRun run = program.run(arguments);
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.out << run.err;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(output / "work"));
  EXPECT_FALSE(fs::exists(output / "batch.log"));
  EXPECT_FALSE(fs::exists(output / "logs"));
  EXPECT_FALSE(fs::exists(program.keystore())) << "no keystore was made";
}

const std::string kGood = "[rebrand]\nappName = 好的\n";

INSTANTIATE_TEST_SUITE_P(
    ChangeFiles, CliBatchStops,
    testing::Values(
        // The wrong file comes last, after variants that could have started.
        StoppingCase{"UnknownKeyInTheLastFile",
                     [](const fs::path& changes) {
                       return std::vector<std::string>{
                           writeChangeFile(changes, "a", kGood), writeChangeFile(changes, "b", kGood),
                           writeChangeFile(changes, "z", "[rebrand]\nappName = z\nserver = a\n")};
                     },
                     1, "unknown key in [rebrand]: server"},
        // Every file is checked, also those of the other shards.
        StoppingCase{"NotUtf8OutsideTheShard",
                     [](const fs::path& changes) {
                       // The second in name order: shard 0/2 leaves it to another machine.
                       return std::vector<std::string>{
                           writeChangeFile(changes, "a", kGood),
                           writeChangeFile(changes, "b", "[rebrand]\nappName = \xC1\xFA\xB3\xC7\n"), "--shard=0/2"};
                     },
                     1, "not UTF-8"},
        // Among good ones, the file without an entry is named.
        StoppingCase{"FileWithoutEntriesAmongGoodOnes",
                     [](const fs::path& changes) {
                       return std::vector<std::string>{
                           writeChangeFile(changes, "a", kGood), writeChangeFile(changes, "空的", "[rebrand]\n; 待定\n"),
                           writeChangeFile(changes, "z", kGood)};
                     },
                     1, "空的.ini: the change file has no entry in its [rebrand] section"},
        StoppingCase{"PortThatIsNoNumber",
                     [](const fs::path& changes) {
                       return std::vector<std::string>{
                           writeChangeFile(changes, "a", kGood),
                           writeChangeFile(changes, "端口", "[rebrand]\nhotUpdateIp = a.cn\nport = abc\n")};
                     },
                     1, "端口.ini: port in [rebrand] must be a number from 1 to 65535: abc"},
        StoppingCase{"MissingFile",
                     [](const fs::path& changes) {
                       return std::vector<std::string>{writeChangeFile(changes, "a", kGood),
                                                       utf8Path(changes / pathOf("不存在.ini"))};
                     },
                     1, "cannot read the change file"},
        // A picture that is none would fail its variant after the client's
        // unpack; the file is named.
        StoppingCase{"IconThatIsNoPicture",
                     [](const fs::path& changes) {
                       test::writeRaw(changes / pathOf("图标.png"), "this text is no picture\n");
                       return std::vector<std::string>{
                           writeChangeFile(changes, "a", kGood),
                           writeChangeFile(changes, "b", "[rebrand]\nappName = b\nicon = 图标.png\n")};
                     },
                     1, "图标.png is not a picture (PNG, JPEG or WebP)"},
        StoppingCase{"TwoFilesForOneVariant",
                     [](const fs::path& changes) {
                       fs::create_directories(changes / "one");
                       fs::create_directories(changes / "two");
                       test::writeRaw(changes / "one" / "same.ini", kGood);
                       test::writeRaw(changes / "two" / "same.ini", kGood);
                       return std::vector<std::string>{utf8Path(changes / "one" / "same.ini"),
                                                       utf8Path(changes / "two" / "same.ini")};
                     },
                     2, "two change files make the variant same"}),
    [](const testing::TestParamInfo<StoppingCase>& info) { return std::string(info.param.name); });

// ---- shards -----------------------------------------------------------------------

class CliBatchShards : public BatchWork {};

TEST_F(CliBatchShards, OfOneListShareItWithoutOverlapWhateverTheOrderGiven) {
  const char* const names[] = {"a-north", "b-east", "c-south", "d-west"};
  std::map<std::string, std::string> files;
  for (const char* name : names) {
    files[name] = writeChangeFile(changes, name, "[rebrand]\nappName = " + std::string(name) + "\n");
  }
  const fs::path first = output / "0";
  const fs::path second = output / "1";
  // The two machines are given the files in different orders; the shard
  // counts positions in the files sorted by name.
  const CliRun shard0 = program.run({"batch", utf8Path(apk), utf8Path(first), files["d-west"], files["b-east"],
                                     files["a-north"], files["c-south"], "--shard", "0/2", "--jobs", "2"});
  const CliRun shard1 = program.run({"batch", "--shard=1/2", "--jobs=2", utf8Path(apk), utf8Path(second),
                                     files["a-north"], files["b-east"], files["c-south"], files["d-west"]});
  ASSERT_EQ(shard0.exitStatus, 0) << shard0.out << shard0.err;
  ASSERT_EQ(shard1.exitStatus, 0) << shard1.out << shard1.err;

  EXPECT_EQ(test::packagesIn(first), (std::set<std::string>{"a-north.apk", "c-south.apk"}));
  EXPECT_EQ(test::packagesIn(second), (std::set<std::string>{"b-east.apk", "d-west.apk"}));
  EXPECT_EQ(variantsOf(summaryOf(shard0.out)), (std::set<std::string>{"a-north", "c-south"})) << shard0.out;
  EXPECT_EQ(variantsOf(summaryOf(shard1.out)), (std::set<std::string>{"b-east", "d-west"})) << shard1.out;
}

// ---- the variants' trees share the unpacked client's files -------------------------

// A java first in the search path that runs the real java, then writes down
// the unpacked client `client` as it stands: a line per file (its links, the
// SHA-256 of its bytes, its path), build/ and dist/ left out, into a file of
// its own in `snapshots`. The first is taken right after apktool unpacked the
// client, before any variant, the last after the last variant's signing.
// After the unpack it also names a string as a provider's authority in the
// client's manifest, as apktool unpacks some real clients: apktool's build
// then rewrites the manifest where it stands.
void placeSnapshottingJava(const fs::path& directory, const fs::path& client, const fs::path& snapshots) {
  const std::optional<Text> java = platform::findProgramInSearchPath(u"java");
  ASSERT_TRUE(java);
  fs::create_directories(directory);
  fs::create_directories(snapshots);
  test::writeRaw(directory / "java", R"(#!/usr/bin/env python3
import hashlib, os, subprocess, sys, time
JAVA, CLIENT, SNAPSHOTS = )" + std::string("'") + test::utf8(*java) + "', '" + utf8Path(client) + "', '" +
                                         utf8Path(snapshots) + "'" + R"(
arguments = sys.argv[1:]
status = subprocess.call([JAVA] + arguments)
unpacked = os.path.join(SNAPSHOTS, 'unpacked')
# The unpack writes beside the client's directory, which it then takes whole.
if status == 0 and 'd' in arguments and '-o' in arguments and \
        os.path.realpath(arguments[arguments.index('-o') + 1]) == os.path.realpath(CLIENT) + '.unpacking':
    def edit(name, before, after):
        path = os.path.join(arguments[arguments.index('-o') + 1], name)
        with open(path, encoding='utf-8') as file:
            text = file.read()
        with open(path, 'w', encoding='utf-8') as file:
            file.write(text.replace(before, after + before, 1))
    edit('AndroidManifest.xml', '</application>',
         '<provider android:authorities="@string/files_authority" android:exported="false" '
         'android:name="com.sample.longcheng.FilesProvider"/>')
    edit(os.path.join('res', 'values', 'strings.xml'), '</resources>',
         '<string name="files_authority">com.sample.longcheng.files</string>')
    open(unpacked, 'w').close()
if os.path.exists(unpacked) and os.path.isdir(CLIENT):
    lines = []
    for root, folders, files in os.walk(CLIENT):
        if root == CLIENT:
            folders[:] = [folder for folder in folders if folder not in ('build', 'dist')]
        for name in files:
            path = os.path.join(root, name)
            with open(path, 'rb') as file:
                digest = hashlib.sha256(file.read()).hexdigest()
            lines.append('%d %s %s' % (os.lstat(path).st_nlink, digest, os.path.relpath(path, CLIENT)))
    name = 'snapshot-%020d-%d.txt' % (time.monotonic_ns(), os.getpid())
    with open(os.path.join(SNAPSHOTS, name), 'w', encoding='utf-8') as file:
        file.write('\n'.join(sorted(lines, key=lambda line: line.split(' ', 2)[2])) + '\n')
sys.exit(status)
)");
  fs::permissions(directory / "java", fs::perms::owner_all);
}

// One snapshot's files: path -> (links, digest).
struct SnapshotFile {
  int links = 0;
  std::string digest;
};
using Snapshot = std::map<std::string, SnapshotFile>;

// The snapshots in the order they were taken.
std::vector<Snapshot> snapshotsIn(const fs::path& directory) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    if (entry.path().filename().string().starts_with("snapshot-")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<Snapshot> snapshots;
  for (const fs::path& file : files) {
    Snapshot snapshot;
    const std::string text = test::readRaw(file);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      const std::size_t first = line.find(' ');
      const std::size_t second = line.find(' ', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      snapshot[line.substr(second + 1)] = {std::stoi(line.substr(0, first)), line.substr(first + 1, second - first - 1)};
    }
    snapshots.push_back(std::move(snapshot));
  }
  return snapshots;
}

// The paths whose bytes differ between the two snapshots, or that only one has.
std::vector<std::string> changedFiles(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> changed;
  for (const auto& [path, file] : before) {
    const auto other = after.find(path);
    if (other == after.end() || other->second.digest != file.digest) changed.push_back(path);
  }
  for (const auto& [path, file] : after) {
    if (!before.contains(path)) changed.push_back(path);
  }
  return changed;
}

class CliBatchLinkedTrees : public BatchWork {
 protected:
  void SetUp() override {
    BatchWork::SetUp();
    const fs::path samples = PENDROK_SAMPLE_CHANGES_DIR;
    // Every setting: the name, the package, the pictures and the video, the
    // update servers, the version, the SDK domain and the registration address.
    writeChangeFile(changes, "everything",
                    "[rebrand]\nappName = 星辰 霸业\npackageName = com.example.xingchen\n"
                    "hotUpdateIp = update.xingchen.example.com\nport = 9527\n"
                    "patchAddress = http://patch.xingchen.example.com/android/\n"
                    "backupIp = backup.xingchen.example.com\n"
                    "backupAddress = http://patch-backup.xingchen.example.com/android/\nversion = 2.0.1\n"
                    "sdkDomain = sdk.xingchen.example.com\n"
                    "registrationAddress = http://reg.xingchen.example.com/register\n"
                    "icon = " + utf8Path(samples / "sample-icon.png") + "\n"
                    "background = " + utf8Path(samples / "sample-background.png") + "\n"
                    "loginVideo = " + utf8Path(samples / "sample-login.mp4") + "\n");
    // The package alone.
    writeChangeFile(changes, "domain", "[rebrand]\npackageName = com.example.domain\n");
    // Both take apktool's road only on a client whose code names its own
    // permission in an instruction the in-place road cannot read (any other
    // client is edited in place).
    fs::remove(apk);
    ASSERT_TRUE(makeClientForApktoolsRoad(program, apk, work.path() / "scratch"));
    ASSERT_NO_FATAL_FAILURE(placeSnapshottingJava(tools, output / "work" / "client", snapshots));
  }

  fs::path tools = work.path() / "tools";
  fs::path snapshots = work.path() / "snapshots";
};

TEST_F(CliBatchLinkedTrees, LeaveTheUnpackedClientAsItWasUnpackedWhateverTheVariantsChange) {
  const char* const searchPath = std::getenv("PATH");
  ASSERT_NE(searchPath, nullptr);
  const CliRun batch = program.run({"batch", "--jobs", "2", utf8Path(apk), utf8Path(output),
                                    utf8Path(changes / "everything.ini"), utf8Path(changes / "domain.ini")},
                                   {{"PATH", utf8Path(tools) + ":" + searchPath}});
  // The provider was added to the unpacked client, not to its package: each
  // variant, built and signed, then differs from the package it is checked
  // against, and is kept in its tree instead of being delivered.
  ASSERT_EQ(batch.exitStatus, 1) << batch.out << batch.err;
  EXPECT_EQ(test::packagesIn(output), (std::set<std::string>{}));
  for (const char* variant : {"everything", "domain"}) {
    SCOPED_TRACE(variant);
    const std::size_t row = batch.out.find("\n" + std::string(variant) + " ");
    ASSERT_NE(row, std::string::npos) << batch.out;
    EXPECT_NE(batch.out.substr(row, batch.out.find('\n', row + 1) - row).find("FAILED (check)"), std::string::npos)
        << batch.out;
    const std::string log = test::readRaw(output / "logs" / (std::string(variant) + ".log"));
    EXPECT_NE(log.find("检查未通过：\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("<provider> android:name 的数目是 1，原包是 0"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_regular_file(output / "work" / "variants" / variant / "dist" /
                                    (std::string("new_") + variant + ".apk")));
  }
  const std::string everythingLog = test::readRaw(output / "logs" / "everything.log");
  for (const char* line : {"应用名字修改成功", "应用包修改成功", "热更ip修改成功", "热更端口修改成功", "补丁地址修改成功",
                           "备用热更IP修改成功", "备用补丁地址修改成功", "版本号修改成功", "SDK域名修改成功",
                           "注册地址修改成功", "修改图标成功", "修改背景成功", "修改背景视频成功"}) {
    EXPECT_NE(everythingLog.find(line), std::string::npos) << line << "\n" << everythingLog;
  }

  const std::vector<Snapshot> taken = snapshotsIn(snapshots);
  // For each variant at least its build (the unpack writes beside the
  // client's directory, and the signing runs no java).
  ASSERT_GE(taken.size(), 2u);
  // The unpack step ends with its record, written after apktool's unpack:
  // the tree as unpacked is the first snapshot that holds it.
  const auto recorded = std::find_if(taken.begin(), taken.end(),
                                     [](const Snapshot& snapshot) { return snapshot.contains(".pendrok-unpack"); });
  ASSERT_NE(recorded, taken.end());
  const Snapshot& unpacked = *recorded;
  ASSERT_TRUE(unpacked.contains("AndroidManifest.xml"));
  ASSERT_TRUE(unpacked.contains("apktool.yml"));
  ASSERT_TRUE(unpacked.contains("assets/sound/video/login.mp4"));
  for (const std::string& changed : changedFiles(taken.front(), unpacked)) EXPECT_EQ(changed, ".pendrok-unpack");
  std::size_t mostLinked = 0;
  for (std::size_t i = static_cast<std::size_t>(recorded - taken.begin()) + 1; i < taken.size(); ++i) {
    EXPECT_EQ(changedFiles(unpacked, taken[i]), std::vector<std::string>{}) << "snapshot " << i;
    const std::size_t linked = static_cast<std::size_t>(std::count_if(
        taken[i].begin(), taken[i].end(), [](const auto& entry) { return entry.second.links > 1; }));
    mostLinked = std::max(mostLinked, linked);
  }
  // The variants' trees were links to the client's files, not copies of them.
  EXPECT_GT(mostLinked, unpacked.size() / 2);
}


// ---- apktool only for the variants that need it -----------------------------------

// The batch with a java first in the search path that writes down each run;
// what it ran, one line per run.
struct RecordedBatch {
  CliRun run;
  std::string javaRuns;
};

RecordedBatch batchRecordingJava(const CliProgram& program, const fs::path& work, std::vector<std::string> arguments) {
  const fs::path tools = work / "tools";
  const fs::path record = work / "java-runs.txt";
  placeRecordingJava(tools, record);
  const char* const searchPath = std::getenv("PATH");
  RecordedBatch batch;
  arguments.insert(arguments.begin(), "batch");
  batch.run = program.run(arguments, {{"PATH", utf8Path(tools) + ":" + (searchPath ? searchPath : "")}});
  batch.javaRuns = fs::exists(record) ? test::readRaw(record) : std::string();
  return batch;
}

constexpr char kInPlaceLine[] = "直接修改安装包的清单、资源表和文件（未调用apktool）";

// Variants that all go into the package in place or change only assets: the
// client is read once and never unpacked, and no java runs at all (the
// keystore is made in the process).
TEST_F(BatchWork, OfVariantsInPlaceRunsNoJavaAndUnpacksNothing) {
  const fs::path icon = fs::path(PENDROK_SAMPLE_CHANGES_DIR) / "sample-icon.png";
  const std::vector<std::string> files{
      writeChangeFile(changes, "branded", "[rebrand]\nappName = 品牌 一\npackageName = com.example.branded\nicon = " +
                                              utf8Path(icon) + "\n"),
      writeChangeFile(changes, "named", "[rebrand]\nappName = 只改名字\n"),
      writeChangeFile(changes, "north", "[rebrand]\nhotUpdateIp = north.example.com\nport = 9101\n")};
  std::vector<std::string> arguments{"--jobs", "2", utf8Path(apk), utf8Path(output)};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const RecordedBatch batch = batchRecordingJava(program, work.path(), arguments);
  ASSERT_EQ(batch.run.exitStatus, 0) << batch.run.out << batch.run.err;

  EXPECT_EQ(batch.javaRuns, "") << "no apktool, no apksigner";
  EXPECT_EQ(test::packagesIn(output), (std::set<std::string>{"branded.apk", "named.apk", "north.apk"}));
  EXPECT_FALSE(fs::exists(output / "work"));
  const std::string batchLog = test::readRaw(output / "batch.log");
  EXPECT_EQ(batchLog.find("开始反编译"), std::string::npos) << batchLog;
  EXPECT_NE(batchLog.find("读取清单和资源表，供各变体直接修改"), std::string::npos) << batchLog;
  for (const char* variant : {"branded", "named"}) {
    const std::string log = test::readRaw(output / "logs" / (std::string(variant) + ".log"));
    EXPECT_NE(log.find(kInPlaceLine), std::string::npos) << variant << "\n" << log;
  }
}

// Variants that must take apktool's road (a new package on a client whose
// code names its own permission) have the client unpacked, once for all of
// them; the variants beside them still go in place.
TEST_F(BatchWork, UnpacksTheClientOnceAndOnlyForTheVariantsOfApktoolsRoad) {
  fs::remove(apk);
  ASSERT_TRUE(makeClientForApktoolsRoad(program, apk, work.path() / "scratch"));
  const std::vector<std::string> files{
      writeChangeFile(changes, "moved-east", "[rebrand]\npackageName = com.example.east\n"),
      writeChangeFile(changes, "moved-west", "[rebrand]\npackageName = com.example.west\n"),
      writeChangeFile(changes, "named", "[rebrand]\nappName = 只改名字\n"),
      writeChangeFile(changes, "north", "[rebrand]\nhotUpdateIp = north.example.com\n")};
  std::vector<std::string> arguments{"--jobs", "2", utf8Path(apk), utf8Path(output)};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const RecordedBatch batch = batchRecordingJava(program, work.path(), arguments);
  ASSERT_EQ(batch.run.exitStatus, 0) << batch.run.out << batch.run.err;

  EXPECT_EQ(test::packagesIn(output),
            (std::set<std::string>{"moved-east.apk", "moved-west.apk", "named.apk", "north.apk"}));
  const std::vector<std::string> unpacks = linesHolding(batch.javaRuns, " d ");
  ASSERT_EQ(unpacks.size(), 1u) << batch.javaRuns;
  EXPECT_NE(unpacks[0].find(utf8Path(output / "work" / "client") + ".unpacking"), std::string::npos) << unpacks[0];
  EXPECT_EQ(linesHolding(batch.javaRuns, " b ").size(), 2u) << "a build for each moved package:\n" << batch.javaRuns;
  const std::string batchLog = test::readRaw(output / "batch.log");
  EXPECT_EQ(linesHolding(batchLog, "需经apktool，反编译客户端").size(), 1u) << batchLog;
  const std::string named = test::readRaw(output / "logs" / "named.log");
  EXPECT_NE(named.find(kInPlaceLine), std::string::npos) << named;
  EXPECT_EQ(named.find("开始编译"), std::string::npos) << named;
  for (const char* variant : {"moved-east", "moved-west"}) {
    const std::string log = test::readRaw(output / "logs" / (std::string(variant) + ".log"));
    EXPECT_NE(log.find("开始编译"), std::string::npos) << variant << "\n" << log;
  }
}

// ---- a batch whose keystore cannot be made ------------------------------------

// The keystore is made while the first variants copy the client: when it
// cannot be written, no variant is signed, none tries to make it again, the
// batch's log says why, and the batch says there was no keystore.
TEST_F(BatchWork, WhoseKeystoreCannotBeMadeTriesOnceAndMakesNoPackage) {
  // The keystore's name leads into a directory that does not exist.
  fs::create_symlink(work.path() / "missing" / "tavo.keystore", program.keystore());
  std::vector<std::string> arguments{"batch", utf8Path(apk), utf8Path(output), "--jobs", "2"};
  for (const char* name : {"v1", "v2", "v3", "v4"}) {
    arguments.push_back(writeChangeFile(changes, name, "[rebrand]\nport = 9101\nhotUpdateIp = " + std::string(name) +
                                                           ".example.com\n"));
  }
  const CliRun run = program.run(arguments);

  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("no keystore to sign with"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(program.keystore()));
  EXPECT_FALSE(fs::exists(work.path() / "missing"));
  EXPECT_TRUE(test::packagesIn(output).empty());
  const std::string batchLog = test::readRaw(output / "batch.log");
  // The cause: the keystore's path and what the system said of it.
  const std::size_t cause = batchLog.find("无法写入 " + utf8Path(program.directory()));
  ASSERT_NE(cause, std::string::npos) << batchLog;
  std::string causeLine = batchLog.substr(cause, batchLog.find('\n', cause) - cause);
  if (causeLine.ends_with('\r')) causeLine.pop_back();
  EXPECT_TRUE(causeLine.ends_with("/tavo.keystore：" + std::string(std::strerror(ENOENT)))) << causeLine;
  EXPECT_NE(batchLog.find("生成签名秘钥失败"), std::string::npos) << batchLog;
  std::size_t generations = 0;
  for (std::size_t at = batchLog.find("本机签名文件不存在，重新生成中"); at != std::string::npos;
       at = batchLog.find("本机签名文件不存在，重新生成中", at + 1)) {
    ++generations;
  }
  EXPECT_EQ(generations, 1u) << batchLog;
  // A variant that reached its signing stopped there and says why.
  for (const char* name : {"v1", "v2", "v3", "v4"}) {
    const fs::path log = output / "logs" / (std::string(name) + ".log");
    if (!fs::exists(log) || fs::file_size(log) == 0) continue;
    const std::string text = test::readRaw(log);
    EXPECT_EQ(text.find("本机签名文件不存在，重新生成中"), std::string::npos) << name << ":\n" << text;
    EXPECT_EQ(text.find("开始急速签名"), std::string::npos) << name << ":\n" << text;
  }
}

}  // namespace
}  // namespace pendrok::cli_test
