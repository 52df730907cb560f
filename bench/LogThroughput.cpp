// How fast the output of an external program reaches the log.
//
// A child (dd) writes 100 MB of mixed ASCII and Chinese UTF-8 in 4 KiB writes;
// the command runner reads it into a LogPanel over the in-memory UI kit. The
// figure is the time until all of it is in the panel, divided by the time
// `cat` takes to read the very same child's output into /dev/null: the same
// producer, the same pipe, only the reader differs. A second row relates the
// time to `cat` of the file itself into /dev/null (large reads from the page
// cache, no pipe), for scale.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/LogPanel.h"
#include "bench/BenchTable.h"
#include "platform/CodePages.h"
#include "ui/memory/MemoryUiKit.h"
#include "workspace/CommandRunner.h"
#include "workspace/LogOutputSink.h"

namespace {

using namespace pendrok;
namespace fs = std::filesystem;

constexpr std::size_t kOutputBytes = 100u * 1024 * 1024;
constexpr int kRuns = 9;
constexpr double kGoal = 2.0;

// Lines such as apktool and apksigner print, half of them Chinese.
std::string sampleOutput() {
  const char* const lines[] = {
      "I: Using Apktool 2.7.0 on client.apk\n",
      "I: 正在加载资源表 framework/1.apk\n",
      "I: Decoding AndroidManifest.xml with resources...\n",
      "W: 龙城霸业 热更新服务器 10.0.0.1 端口 8080 补丁地址已修改\n",
      "I: Copying unknown files and directories... 复制未知文件\n",
      "签名完成：new_client.apk 已写入 dist 目录\n",
  };
  std::string output;
  output.reserve(kOutputBytes + 128);
  for (std::size_t i = 0; output.size() < kOutputBytes; ++i) output += lines[(i * 7 + i / 5) % 6];
  output.resize(kOutputBytes);
  // End on a whole character.
  while ((static_cast<unsigned char>(output.back()) & 0xC0) == 0x80) output.pop_back();
  if (static_cast<unsigned char>(output.back()) >= 0xC0) output.pop_back();
  return output;
}

double shellSeconds(const std::string& command) {
  return bench::secondsOf([&command] {
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "log_throughput: `%s` failed\n", command.c_str());
      std::exit(2);
    }
  });
}

}  // namespace

int main() {
  ::setenv("PENDROK_ANSI_CODEPAGE", "UTF-8", 1);
  const fs::path file = fs::temp_directory_path() / ("pendrok-log-throughput-" + std::to_string(::getpid()));
  const std::string output = sampleOutput();
  std::ofstream(file, std::ios::binary).write(output.data(), static_cast<std::streamsize>(output.size()));
  const std::size_t expectedUnits = platform::decodeUtf8(output).size();
  const std::string path = file.string();

  ui::MemoryUiKit kit;
  kit.LoadControlEx(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), nullptr);
  const ui::Handle logBox = kit.handleOf(u"编辑框EX_信息显示");
  LogPanel log(kit, logBox);
  CommandRunner runner;
  runner.bindOutput([&log] { return logOutputSink(log); });
  const CommandLine child =
      CommandLine(u"dd").arg(u"if=" + platform::decodeUtf8(path)).arg(u"bs=4096").arg(u"status=none");

  std::vector<double> pendrokRuns, pipeRuns, fileRuns;
  for (int run = 0; run < kRuns; ++run) {
    kit.setText(u"编辑框EX_信息显示", Text());
    pendrokRuns.push_back(bench::secondsOf([&] { runner.run(child); }));
    if (kit.text(u"编辑框EX_信息显示").size() != expectedUnits) {
      std::fprintf(stderr, "log_throughput: the log does not hold the whole output\n");
      fs::remove(file);
      return 2;
    }
    pipeRuns.push_back(shellSeconds("dd if='" + path + "' bs=4096 status=none | cat > /dev/null"));
    fileRuns.push_back(shellSeconds("cat '" + path + "' > /dev/null"));
  }
  fs::remove(file);

  const double pendrokTime = bench::median(pendrokRuns);
  const double ratio = pendrokTime / bench::median(pipeRuns);
  bench::printRow(bench::formatted("log throughput: 100 MB in 4 KiB writes into the log panel "
                                   "(%.0f ms), / the same output into cat (%.0f ms)",
                                   pendrokTime * 1e3, bench::median(pipeRuns) * 1e3),
                  bench::formatted("<= %.1f", kGoal), bench::formatted("%.2f", ratio), ratio <= kGoal);
  bench::printInformation(
      bench::formatted("log throughput / cat of the file itself into /dev/null (%.0f ms)",
                       bench::median(fileRuns) * 1e3),
      bench::formatted("%.2f", pendrokTime / bench::median(fileRuns)));
  return ratio <= kGoal ? 0 : 1;
}
