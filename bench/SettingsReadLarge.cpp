// Reading the settings of a large client, and changing each of them.
//
// Lays out a project whose smali tree holds 20,000 generated classes, 50 MB
// in all, around the real sample's settings files, then times
// readClientSettings and one change of each kind, each run on the project as
// the front ends run it.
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

#include "bench/BenchPrograms.h"
#include "bench/BenchTable.h"
#include "platform/CodePages.h"
#include "settings/ClientSettings.h"
#include "settings/SettingChanges.h"

namespace {

using namespace pendrok;
namespace fs = std::filesystem;

constexpr int kClasses = 20000;
constexpr std::size_t kSmaliBytes = 50u * 1000 * 1000;
constexpr int kRuns = 9;
constexpr double kReadGoalMs = 20;

using bench::textOf;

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

// Median milliseconds of a change run kRuns times with alternating values;
// `change(run)` makes the change and returns whether it succeeded.
template <class Change>
double changeMs(const char* what, Change change) {
  std::vector<double> runs;
  for (int run = 0; run < kRuns; ++run) {
    bool succeeded = false;
    runs.push_back(bench::secondsOf([&] { succeeded = change(run); }) * 1e3);
    if (!succeeded) {
      std::fprintf(stderr, "settings_read_large: the change of the %s failed\n", what);
      std::exit(2);
    }
  }
  return bench::median(runs);
}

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

  const ProjectLayout layout(textOf(project), u"client.apk");

  std::vector<double> reads;
  ClientSettings settings;
  for (int run = 0; run < kRuns; ++run) {
    reads.push_back(bench::secondsOf([&] { settings = readClientSettings(layout); }) * 1e3);
  }
  const double readMs = bench::median(reads);
  const bool pass = readMs < kReadGoalMs;
  bench::printRow("settings read (readClientSettings), 20,000 classes, 50 MB of smali",
                  bench::formatted("< %.0f ms", kReadGoalMs), bench::formatted("%.2f ms", readMs), pass);

  const std::vector<Text> names{u"大龙城", u"龙城霸业"};
  const std::vector<Text> packages{u"com.example.large", u"com.sample.longcheng"};
  const std::vector<Text> hosts{u"update.example.com", u"update.example.org"};
  const std::vector<Text> ports{u"9100", u"9200"};
  const std::vector<Text> addresses{u"http://a.example.com/", u"http://b.example.com/"};
  const std::vector<Text> versions{u"2.0.0", u"2.0.1"};
  const std::vector<Text> registrations{u"http://reg.example.com/a", u"http://reg.example.com/b"};

  Text currentName = settings.value(Setting::AppName);
  reportChange("application name and package", changeMs("name", [&](int run) {
                 const IdentityOutcome outcome = changeIdentity(layout, currentName, names[run % 2], packages[run % 2]);
                 currentName = names[run % 2];
                 return outcome.name.changed() && outcome.package.changed();
               }));
  reportChange("hot-update server and port", changeMs("server", [&](int run) {
                 const HotUpdateOutcome outcome = changeHotUpdateServer(layout, hosts[run % 2], ports[run % 2]);
                 return outcome.server.changed() && outcome.port.changed();
               }));
  reportChange("patch address", changeMs("patch address", [&](int run) {
                 return changePatchAddress(layout, addresses[run % 2]).changed();
               }));
  reportChange("backup IP", changeMs("backup IP", [&](int run) { return changeBackupIp(layout, hosts[run % 2]).changed(); }));
  reportChange("backup address", changeMs("backup address", [&](int run) {
                 return changeBackupAddress(layout, addresses[run % 2]).changed();
               }));
  reportChange("client version", changeMs("version", [&](int run) { return changeVersion(layout, versions[run % 2]).changed(); }));
  reportChange("SDK domain", changeMs("SDK domain", [&](int run) { return changeSdkDomain(layout, hosts[run % 2]).changed(); }));
  Text currentRegistration = settings.value(Setting::RegistrationAddress);
  reportChange("registration address", changeMs("registration address", [&](int run) {
                 const bool changed =
                     changeRegistrationAddress(layout, currentRegistration, registrations[run % 2]).changed();
                 currentRegistration = registrations[run % 2];
                 return changed;
               }));
  auto source = [&sources](int run, const char* file) { return textOf(sources / (run % 2 ? "b" : "a") / file); };
  reportChange("launcher icon (6 densities)", changeMs("icon", [&](int run) {
                 return replaceIcon(layout, source(run, "icon.png")).changed();
               }));
  reportChange("loading background", changeMs("background", [&](int run) {
                 return replaceBackground(layout, source(run, "background.png")).changed();
               }));
  reportChange("login video", changeMs("login video", [&](int run) {
                 return replaceLoginVideo(layout, source(run, "login.mp4")).changed();
               }));

  std::error_code ignored;
  fs::remove_all(directory, ignored);
  return pass ? 0 : 1;
}
