// The command line's own window: the very form of the window program, driven
// through the in-memory UI kit as an operator drives the real one (type into a
// box, press its button). The log streams to standard output as UTF-8 and
// message boxes go to standard error as "<caption>: <message>".
//
// The session judges success by what it can see: a failure line in the log, a
// message box, a job whose tool could not be started or failed (its exit
// status), an expected output that is missing.
#pragma once

#include <iosfwd>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/MainForm.h"
#include "app/cli/ChangeFile.h"
#include "app/cli/QueuedFileDialog.h"
#include "ui/memory/MemoryUiKit.h"

namespace pendrok::cli {

// The settings as the form shows them, in the order of kChangeKeys' JSON keys.
using Settings = std::vector<std::pair<std::string, Text>>;

class CliSession {
 public:
  CliSession(std::ostream& out, std::ostream& err, FormServices services);
  ~CliSession();

  // Fixes the package (and with it the project directory) as the APK picker does.
  void choosePackage(const Text& apkPath);

  // Each step returns true when it succeeded.
  bool unpack();
  // Runs the settings reader on the project as it stands.
  void readSettings();
  bool apply(const std::vector<Change>& changes);
  bool build();
  bool sign();

  Settings settings();
  Text projectDirectory() const { return form_.projectDirectory(); }
  Text signedOutput() const;

  // Whether anything failed so far.
  bool failed();

 private:
  bool runJob(ui::Handle button, MainForm::JobKind kind);
  bool press(ui::Handle button);
  void type(ui::Handle box, const Text& text);
  bool pick(ui::Handle picker, const Text& path);

  std::ostream& out_;
  std::ostream& err_;
  ui::MemoryUiKit kit_;
  QueuedFileDialog dialog_;
  MainForm form_;
  std::mutex outputMutex_;  // serialises the two output streams
  int messageBoxes_ = 0;  // guarded by outputMutex_
};

// Settings as JSON: one object with exactly the keys of the settings, in order.
std::string settingsAsJson(const Settings& settings);
// Settings as text: "key: value" lines, line ends inside a value shown as \r and \n.
std::string settingsAsText(const Settings& settings);

}  // namespace pendrok::cli
