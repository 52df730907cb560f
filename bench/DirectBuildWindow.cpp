// 直接生成 against the road by hand, both through the window's form.
//
// The form runs on the in-memory UI kit: the same MainForm, click handler,
// jobs and core steps the window runs, without drawing. Each run copies the
// game-size client into a fresh folder, chooses it (the form reads its
// settings), then
// - 直接生成: types a new name and package, picks an icon, presses each 改
//   (which notes the change) and 直接生成;
// - by hand: 反编译, the same values and picture with their 改 buttons
//   (which change the project), 编译, 签名.
// Timed: from the first press after the choice until the signed package is
// there, on each side (选择 itself is the same on both and reported apart).
// The sides take turns, the one that goes first alternating; the program
// directory (apktool.jar, and the keystore the first signing makes, kept for
// every run) is shared. Prints the figure (the medians' ratio) with its goal.
//
// usage: direct_build_window BIN_DIR GAME_APK ICON_PNG APKTOOL_DATA_HOME [RUNS]
//   BIN_DIR: where the build put apktool.jar
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>

#include "app/MainForm.h"
#include "bench/BenchPrograms.h"
#include "bench/BenchTable.h"
#include "ui/memory/MemoryUiKit.h"

namespace {

using namespace pendrok;
namespace fs = std::filesystem;
using bench::textOf;

constexpr double kGoal = 0.10;

// Answers each question with the next queued path.
class QueuedDialog : public ui::FileDialog {
 public:
  void queue(Text path) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(path));
  }
  Text pickFile(const Text&, const Text&, const std::vector<ui::FileFilter>&, const Text&, const Text&) override {
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return {};
    Text answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

 private:
  std::mutex mutex_;
  std::deque<Text> answers_;
};

// One form, as the window holds it.
class BenchForm {
 public:
  explicit BenchForm(const fs::path& programDirectory)
      : form_(kit_, dialog_,
              FormServices{[directory = textOf(programDirectory) + Text(1, u'/')] { return directory; },
                           [](const Text&) {}, u"brelun"}) {
    form_.setActivityIndicator(&kit_);
    std::string error;
    if (!form_.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) throw std::runtime_error(error);
  }
  void pick(TextView button, const Text& path) {
    dialog_.queue(path);
    press(button);
  }
  void press(TextView button) {
    if (!kit_.click(button)) throw std::runtime_error("a button did not take the click: " + platform::encodeUtf8(Text(button)));
    form_.jobs().waitUntilIdle();
    if (kit_.lastActivitySucceeded() == false) {
      throw std::runtime_error("a job failed:\n" + platform::encodeUtf8(kit_.text(u"编辑框EX_信息显示")));
    }
  }
  void type(TextView box, const Text& text) { kit_.setText(box, text); }

 private:
  ui::MemoryUiKit kit_;
  QueuedDialog dialog_;
  MainForm form_;
};

struct Paths {
  fs::path programDirectory;
  fs::path gameApk;
  fs::path icon;
};

// A fresh copy of the client in a folder of its own: its package path.
fs::path freshClient(const Paths& paths, const fs::path& work, int run, const char* side) {
  const fs::path folder = work / (std::string(side) + "-" + std::to_string(run));
  fs::create_directories(folder);
  const fs::path apk = folder / "game-client.apk";
  fs::copy_file(paths.gameApk, apk);
  bench::runProgram(u"sync", {});
  return apk;
}

void typeTheChanges(BenchForm& form, const Paths& paths) {
  form.type(u"编辑框EX_app名称", u"新龙城");
  form.type(u"编辑框EX_包名", u"com.example.rebranded");
  form.press(u"按钮EX_名称包名修改");
  form.pick(u"按钮EX_图标选择", textOf(paths.icon));
  form.press(u"按钮EX_图标修改");
}

struct Timed {
  double choice;
  double road;
  std::vector<double> steps;  // by hand: 反编译, 改, 编译, 签名
};

Timed direct(const Paths& paths, const fs::path& work, int run) {
  const fs::path apk = freshClient(paths, work, run, "direct");
  BenchForm form(paths.programDirectory);
  const double choice = bench::secondsOf([&] { form.pick(u"按钮EX_apk选择", textOf(apk)); });
  const double road = bench::secondsOf([&] {
    typeTheChanges(form, paths);
    form.press(u"按钮EX_直接生成");
  });
  if (!fs::is_regular_file(apk.parent_path() / "game-client" / "dist" / "new_game-client.apk")) {
    throw std::runtime_error("直接生成 made no package");
  }
  return {choice, road};
}

Timed byHand(const Paths& paths, const fs::path& work, int run) {
  const fs::path apk = freshClient(paths, work, run, "by-hand");
  BenchForm form(paths.programDirectory);
  const double choice = bench::secondsOf([&] { form.pick(u"按钮EX_apk选择", textOf(apk)); });
  std::vector<double> steps;
  const double road = bench::secondsOf([&] {
    steps.push_back(bench::secondsOf([&] { form.press(u"按钮EX_反编译"); }));
    steps.push_back(bench::secondsOf([&] { typeTheChanges(form, paths); }));
    steps.push_back(bench::secondsOf([&] { form.press(u"按钮EX_编译"); }));
    steps.push_back(bench::secondsOf([&] { form.press(u"按钮EX_签名"); }));
  });
  if (!fs::is_regular_file(apk.parent_path() / "game-client" / "dist" / "new_game-client.apk")) {
    throw std::runtime_error("签名 made no package");
  }
  return {choice, road, steps};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: direct_build_window BIN_DIR GAME_APK ICON_PNG APKTOOL_DATA_HOME [RUNS]\n");
    return 2;
  }
  const int runs = argc > 5 ? std::atoi(argv[5]) : 3;
  // apktool keeps its framework where the build keeps it.
  setenv("XDG_DATA_HOME", argv[4], 1);
  const fs::path work = fs::temp_directory_path() / ("pendrok-direct-bench-" + std::to_string(getpid()));
  Paths paths{work / "program", fs::absolute(argv[2]), fs::absolute(argv[3])};
  std::vector<double> directs, byHands, choices;
  std::vector<std::vector<double>> steps(4);
  try {
    fs::create_directories(paths.programDirectory);
    fs::copy_file(fs::path(argv[1]) / "apktool.jar", paths.programDirectory / "apktool.jar");
    // The keystore the first signing makes, made before any timed run.
    (void)direct(paths, work, -1);
    for (int run = 0; run < runs; ++run) {
      if (run % 2 == 0) {
        const Timed d = direct(paths, work, run);
        const Timed h = byHand(paths, work, run);
        directs.push_back(d.road), byHands.push_back(h.road), choices.push_back(d.choice), choices.push_back(h.choice);
        for (std::size_t i = 0; i < steps.size(); ++i) steps[i].push_back(h.steps[i]);
      } else {
        const Timed h = byHand(paths, work, run);
        const Timed d = direct(paths, work, run);
        directs.push_back(d.road), byHands.push_back(h.road), choices.push_back(d.choice), choices.push_back(h.choice);
        for (std::size_t i = 0; i < steps.size(); ++i) steps[i].push_back(h.steps[i]);
      }
      fs::remove_all(work / ("direct-" + std::to_string(run)));
      fs::remove_all(work / ("by-hand-" + std::to_string(run)));
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "direct_build_window: %s\n", failure.what());
    fs::remove_all(work);
    return 3;
  }
  fs::remove_all(work);
  const double ratio = bench::median(directs) / bench::median(byHands);
  bench::printRow("直接生成 of a new name, package and icon on the game-size client / 反编译 + 改 + 编译 + 签名, by the "
                  "window's form",
                  bench::formatted("<= %.2f", kGoal),
                  bench::formatted("%.3f (", ratio) + bench::secondsSpread(directs) + " against " +
                      bench::secondsSpread(byHands) + bench::formatted(", %d pairs)", runs),
                  ratio <= kGoal);
  bench::printInformation("选择 of the game-size client until the form shows its settings (with Java: the code's two "
                          "decoded too)",
                          bench::secondsSpread(choices));
  bench::printInformation("the road by hand, step by step: 反编译, 改 (both), 编译, 签名",
                          bench::formatted("%.2f s, %.2f s, %.2f s, %.2f s", bench::median(steps[0]),
                                           bench::median(steps[1]), bench::median(steps[2]), bench::median(steps[3])));
  return ratio <= kGoal ? 0 : 1;
}
