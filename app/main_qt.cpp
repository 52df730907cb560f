// Pendrok's entry point on Linux: the Qt window.
#include <QApplication>
#include <QFontDatabase>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/MainForm.h"
#include "workspace/ProgramSearchPath.h"
#include "ui/qt/QtFileDialog.h"
#include "ui/qt/QtTranslations.h"
#include "ui/qt/QtUiKit.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "pendrok: %s\n", message.c_str());
  return EXIT_FAILURE;
}

// How long a closed window waits for its cancelled job: the tools' grace
// (one second) and the job's last log lines.
constexpr std::chrono::seconds kJobEndWait{5};

}  // namespace

int main(int argc, char* argv[]) {
  using namespace pendrok;

  if (!appendProgramDirectoryToSearchPath()) {
    std::fputs("pendrok: warning: cannot add the program directory to PATH\n", stderr);
  }

  QApplication application(argc, argv);
  if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) {
    return fail("no installed font covers Simplified Chinese, so the window's captions cannot be shown; "
                "install one (for example the package fonts-wqy-microhei)");
  }

  // The window speaks Chinese; Qt's own dialogs should too.
  QString translations;
  if (!ui::installQtChineseTexts(&translations)) {
    std::fprintf(stderr, "pendrok: warning: Qt's Chinese texts (%s.qm) are not in %s, so its dialogs speak English\n",
                 ui::kQtChineseCatalogue, translations.toLocal8Bit().constData());
  }

  ui::QtUiKit kit;
  ui::QtFileDialog dialog(kit);
  FormServices services = FormServices::system();
  services.checkToolsAtStart = true;
  MainForm form(kit, dialog, std::move(services));
  form.setActivityIndicator(&kit);

  ui::Bin design = ui::UiKit::CreateBinEx(ui::embeddedDesignData());
  std::string error;
  bool ran = form.run(design, &error);
  ui::UiKit::DeleteBinEx(design);
  int status = ran ? EXIT_SUCCESS : fail("the window cannot be built: " + error);

  // A job still running is cancelled: its tools end with their process trees.
  // Should it still run after a while, it uses the form: end the process here
  // rather than destroy the form under it.
  form.onCancelRequested();
  if (!form.jobs().waitUntilIdleFor(kJobEndWait)) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
