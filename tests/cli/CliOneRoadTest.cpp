// The command line's re-brand and a batch of one variant run the same steps
// of the core: from one change file they give packages with the same entries
// and bytes (apart from the signature files) and logs with the same lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliProgram.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

// Every entry of the package but its signature, one line each: name, CRC-32
// of its bytes, their size, and whether it is stored.
std::string entriesOf(const fs::path& package) {
  const CliRun run = runToolCapturing(
      "python3", {"-c",
                  "import sys, zipfile\n"
                  "for i in sorted(zipfile.ZipFile(sys.argv[1]).infolist(), key=lambda i: i.filename):\n"
                  "    n = i.filename.upper()\n"
                  "    if n.startswith('META-INF/') and (n.endswith(('.SF', '.RSA', '.DSA', '.EC')) or n == 'META-INF/MANIFEST.MF'):\n"
                  "        continue\n"
                  "    print(i.filename, format(i.CRC, '08x'), i.file_size, i.compress_type == 0)\n",
                  utf8Path(package)});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return run.out;
}

// Pendrok's own lines of a log from the first change on: those in its words
// (the tools write theirs in English), without the ones naming a path.
std::vector<std::string> pendrokLines(const std::string& log, const std::string& firstLine) {
  std::vector<std::string> lines;
  std::istringstream in(log.substr(log.find(firstLine)));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool ownWords = line.find_first_of("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"
                                             "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f"
                                             "\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xab\xac\xad\xae\xaf"
                                             "\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xbb\xbc\xbd\xbe\xbf") !=
                         std::string::npos;
    if (ownWords && line.find('/') == std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST(CliOneRoad, RebrandAndABatchOfOneGiveTheSamePackageAndTheSameLines) {
  test::TempDir work;
  fs::create_directories(work.path() / "client");
  const fs::path apk = work.path() / "client" / "game.apk";
  fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
  const fs::path changes = work.path() / "north.ini";
  test::writeRaw(changes,
                 "[rebrand]\nappName = 北区\npackageName = com.example.north\nhotUpdateIp = north.example.com\n"
                 "port = 9001\nversion = 3.1.4\nsdkDomain = sdk.north.example.com\n");
  CliProgram program;

  // The batch first: it makes the keystore once, in its own log, so that
  // neither variant's lines tell of making it.
  const CliRun batch = program.run({"batch", utf8Path(apk), utf8Path(work.path() / "out"), utf8Path(changes)});
  ASSERT_EQ(batch.exitStatus, 0) << batch.out << batch.err;
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(changes)});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;

  const std::string fromRebrand = entriesOf(work.path() / "client" / "game" / "dist" / "new_game.apk");
  ASSERT_FALSE(fromRebrand.empty());
  EXPECT_EQ(fromRebrand, entriesOf(work.path() / "out" / "north.apk"));

  const std::string variantLog = test::readRaw(work.path() / "out" / "logs" / "north.log");
  const std::vector<std::string> rebrandLines = pendrokLines(rebrand.out, "应用名字修改成功");
  EXPECT_GE(rebrandLines.size(), 8u);
  EXPECT_EQ(rebrandLines, pendrokLines(variantLog, "应用名字修改成功")) << rebrand.out << "\n----\n" << variantLog;
}

}  // namespace
}  // namespace pendrok::cli_test
