// The command line's own window: the very form of the window program, driven
// through the in-memory UI kit as an operator drives the real one (type into a
// box, press its button, answer the file dialog). The log streams to standard
// output as UTF-8 and message boxes go to standard error as
// "<caption>: <message>".
//
// The session judges success by the outcomes the form records: a change whose
// outcome is a failure, a job whose tool could not be started or failed, a
// message box, a button that did not take the press, an expected output that
// is missing. It never counts the log's lines.
#pragma once

#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/cli/ChangeFile.h"
#include "app/cli/QueuedFileDialog.h"
#include "app/cli/SettingsOutput.h"
#include "app/cli/TerminalProgress.h"
#include "ui/memory/MemoryUiKit.h"

namespace pendrok::cli {

class CliSession {
 public:
  // Builds the form's window in memory; see ready().
  CliSession(std::ostream& out, std::ostream& err, FormServices services);
  ~CliSession();
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  // Whether the window was built; when not, `startError` says why.
  bool ready() const { return ready_; }
  const std::string& startError() const { return startError_; }

  // Fixes the package (and with it the project directory) as the APK picker does.
  void choosePackage(const Text& apkPath);
  Text projectDirectory() const { return form_.projectDirectory(); }
  // Whether the project directory of the chosen package exists.
  bool hasProject() const;

  // Each step returns true when it succeeded.
  bool unpack();
  // Runs the settings reader on the project as it stands.
  void readSettings();
  // Applies the changes in the order of the settings table's changes; the
  // two pairs appName/packageName and hotUpdateIp/port are one change each,
  // whose missing half keeps the value the form shows.
  bool apply(const std::vector<Change>& changes);
  bool build();
  bool sign();

  Settings settings();
  Text signedOutput() const;

  // Whether a message box has reported a failure so far.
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
  bool ready_ = false;
  std::string startError_;
  std::mutex outputMutex_;  // serialises the two output streams
  int messageBoxes_ = 0;    // guarded by outputMutex_
  std::unique_ptr<TerminalProgress> progress_;  // only when standard error is a terminal
};

}  // namespace pendrok::cli
