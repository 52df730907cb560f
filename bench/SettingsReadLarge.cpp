// Reading the settings of a large client, and changing each of them.
//
// Lays out a project whose smali tree holds 20,000 generated classes, 50 MB
// in all, around the real sample's settings files, then times
// SettingsReader::fillForm and one change of each kind, each driven through
// the form as the operator drives it (type into the box, press its button).
// Every figure is the median of several runs; each change alternates between
// two values so that every run really rewrites its files. The read has a
// goal; the changes are reported for scale: each synced rewrite of a file
// (fsync) costs what the disk takes, which is no work of Pendrok's.
//
// usage: settings_read_large [SAMPLE_PROJECT_DIR]
//   the sample client's unpacked form (build: tests/fixtures/sample-client)
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/cli/QueuedFileDialog.h"
#include "bench/BenchTable.h"
#include "platform/CodePages.h"
#include "settings/SettingsReader.h"
#include "ui/memory/MemoryUiKit.h"

namespace {

using namespace pendrok;
namespace fs = std::filesystem;

constexpr int kClasses = 20000;
constexpr std::size_t kSmaliBytes = 50u * 1000 * 1000;
constexpr int kRuns = 9;
constexpr double kReadGoalMs = 20;

Text textOf(const fs::path& path) { return platform::decodeUtf8(path.string()); }

// One generated class of about `size` bytes: fields, a constructor and
// methods full of const-string lines, as apktool writes them.
std::string generatedClass(int index, std::size_t size) {
  std::string smali = ".class public Lcom/generated/p" + std::to_string(index / 500) + "/C" +
                      std::to_string(index) + ";\n.super Ljava/lang/Object;\n.source \"C" +
                      std::to_string(index) + ".java\"\n\n";
  for (int line = 0; smali.size() < size; ++line) {
    smali += "    const-string v" + std::to_string(line % 16) + ", \"generated string " +
             std::to_string(index) + "." + std::to_string(line) + "\"\n";
  }
  smali.resize(size);
  smali.back() = '\n';
  return smali;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The sample's files (its settings, pictures and the two smali classes the
// settings live in) and the generated classes.
void layOutLargeProject(const fs::path& sample, const fs::path& project) {
  for (const auto& entry : fs::recursive_directory_iterator(sample)) {
    const fs::path relative = fs::relative(entry.path(), sample);
    if (relative.begin()->string() == "build" || relative.begin()->string() == "dist") continue;
    if (entry.is_regular_file()) {
      fs::create_directories((project / relative).parent_path());
      fs::copy_file(entry.path(), project / relative, fs::copy_options::overwrite_existing);
    }
  }
  for (int index = 0; index < kClasses; ++index) {
    const fs::path folder = project / "smali/com/generated" / "p";
    fs::path file = folder;
    file += std::to_string(index / 500);
    file /= "C";
    file += std::to_string(index);
    file += ".smali";
    writeFile(file, generatedClass(index, kSmaliBytes / kClasses));
  }
}

struct Bench {
  ui::MemoryUiKit kit;
  cli::QueuedFileDialog dialog;
  MainForm form;

  explicit Bench(const fs::path& directory)
      : form(kit, dialog, FormServices{[directory] { return textOf(directory) + u"/"; },
                                       [](const Text&) {}, u"brelun"}) {
    std::string error;
    if (!form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) {
      std::fprintf(stderr, "settings_read_large: no form: %s\n", error.c_str());
      std::exit(2);
    }
  }

  // A click that does not reach the form would time nothing.
  void press(TextView button) {
    if (!kit.click(button)) {
      std::fprintf(stderr, "settings_read_large: the click on %s was not taken\n",
                   platform::encodeUtf8(Text(button)).c_str());
      std::exit(2);
    }
  }

  void pick(TextView picker, const fs::path& file) {
    dialog.queue(textOf(file));
    press(picker);
  }

  // Median milliseconds of a change: type each value in turn, press the button.
  double changeMs(std::initializer_list<TextView> boxes, const std::vector<std::vector<Text>>& values,
                  TextView button) {
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
      std::size_t box = 0;
      for (TextView name : boxes) kit.setText(name, values[box++][run % 2]);
      runs.push_back(bench::secondsOf([&] { press(button); }) * 1e3);
    }
    return bench::median(runs);
  }

  // Median milliseconds of a file change: pick each file in turn, press the button.
  double copyMs(TextView picker, const std::vector<fs::path>& sources, TextView button) {
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
      pick(picker, sources[run % 2]);
      runs.push_back(bench::secondsOf([&] { press(button); }) * 1e3);
    }
    return bench::median(runs);
  }
};

void reportChange(const std::string& what, double ms) {
  bench::printInformation("change on the large client: " + what, bench::formatted("%.2f ms", ms));
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef PENDROK_SAMPLE_PROJECT_DIR
  const fs::path sample = argc > 1 ? fs::path(argv[1]) : fs::path(PENDROK_SAMPLE_PROJECT_DIR);
#else
  if (argc < 2) {
    std::fprintf(stderr, "usage: settings_read_large SAMPLE_PROJECT_DIR\n");
    return 2;
  }
  const fs::path sample = argv[1];
#endif
  if (!fs::is_regular_file(sample / "smali/com/lh/cn/NdlhAPICreator.smali")) {
    std::fprintf(stderr, "settings_read_large: %s is not the sample client's project\n",
                 sample.string().c_str());
    return 2;
  }
  const fs::path directory = fs::temp_directory_path() / ("pendrok-large-client-" + std::to_string(::getpid()));
  const fs::path project = directory / "client";
  layOutLargeProject(sample, project);
  const fs::path sources = directory / "sources";
  for (const char* name : {"a", "b"}) {
    fs::create_directories(sources / name);
    fs::copy_file(sample / "res/drawable-hdpi/ic_launcher.png", sources / name / "icon.png");
    fs::copy_file(sample / "res/drawable-hdpi/ic_launcher.png", sources / name / "background.png");
    fs::copy_file(sample / "assets/sound/video/login.mp4", sources / name / "login.mp4");
  }

  // The 50 MB just written would otherwise be flushed by the first change's
  // fsync and charged to it.
  ::sync();

  Bench bench(directory);
  bench.pick(u"按钮EX_apk选择", directory / "client.apk");

  std::vector<double> reads;
  for (int run = 0; run < kRuns; ++run) {
    reads.push_back(bench::secondsOf([&] { SettingsReader::fillForm(bench.form); }) * 1e3);
  }
  const double readMs = bench::median(reads);
  const bool pass = readMs < kReadGoalMs;
  bench::printRow("settings read (fillForm), 20,000 classes, 50 MB of smali",
                  bench::formatted("< %.0f ms", kReadGoalMs), bench::formatted("%.2f ms", readMs), pass);

  const std::vector<Text> names{u"大龙城", u"龙城霸业"};
  const std::vector<Text> packages{u"com.example.large", u"com.sample.longcheng"};
  const std::vector<Text> hosts{u"update.example.com", u"update.example.org"};
  const std::vector<Text> ports{u"9100", u"9200"};
  const std::vector<Text> addresses{u"http://a.example.com/", u"http://b.example.com/"};
  const std::vector<Text> versions{u"2.0.0", u"2.0.1"};
  const std::vector<Text> registrations{u"http://reg.example.com/a", u"http://reg.example.com/b"};
  struct TextChange {
    const char* what;
    std::initializer_list<TextView> boxes;
    std::vector<std::vector<Text>> values;
    TextView button;
  };
  const TextChange changes[] = {
      {"application name and package", {u"编辑框EX_app名称", u"编辑框EX_包名"}, {names, packages},
       u"按钮EX_名称包名修改"},
      {"hot-update server and port", {u"编辑框EX_热更ip", u"编辑框EX_端口"}, {hosts, ports},
       u"按钮EX_热更修改"},
      {"patch address", {u"编辑框EX_补丁地址"}, {addresses}, u"按钮EX_补丁地址修改"},
      {"backup IP", {u"编辑框EX_备用IP"}, {hosts}, u"按钮EX_备用IP"},
      {"backup address", {u"编辑框EX_备用地址"}, {addresses}, u"按钮EX_备用地址"},
      {"client version", {u"编辑框EX_版本号"}, {versions}, u"按钮EX_版本号"},
      {"SDK domain", {u"编辑框EX_SDK域名"}, {hosts}, u"按钮EX_SDK域名修改"},
      {"registration address", {u"编辑框EX_注册地址"}, {registrations}, u"按钮EX_注册地址修改"},
  };
  for (const TextChange& change : changes) {
    reportChange(change.what, bench.changeMs(change.boxes, change.values, change.button));
  }
  struct FileChange {
    const char* what;
    TextView picker;
    const char* file;
    TextView button;
  };
  const FileChange copies[] = {
      {"launcher icon (6 densities)", u"按钮EX_图标选择", "icon.png", u"按钮EX_图标修改"},
      {"loading background", u"按钮EX_背景选择", "background.png", u"按钮EX_背景修改"},
      {"login video", u"按钮EX_背景视频选择", "login.mp4", u"按钮EX_背景视频修改"},
  };
  for (const FileChange& copy : copies) {
    reportChange(copy.what,
                 bench.copyMs(copy.picker, {sources / "a" / copy.file, sources / "b" / copy.file}, copy.button));
  }

  const Text log = bench.kit.text(u"编辑框EX_信息显示");
  const bool anyFailure = bench.form.log().failures() > 0 || !bench.kit.messageBoxes().empty();
  std::error_code ignored;
  fs::remove_all(directory, ignored);
  if (anyFailure) {
    std::fprintf(stderr, "settings_read_large: a change failed:\n%s\n", platform::encodeUtf8(log).c_str());
    return 2;
  }
  return pass ? 0 : 1;
}
