// Pendrok's entry point on Linux: the Qt window.
#include <QApplication>
#include <QFontDatabase>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/MainForm.h"
#include "app/Startup.h"
#include "ui/qt/QtFileDialog.h"
#include "ui/qt/QtUiKit.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "pendrok: %s\n", message.c_str());
  return EXIT_FAILURE;
}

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

  // A job still running uses the form: end the process here rather than
  // destroy the form under it. A tool the job started runs on by itself.
  if (form.jobs().runningJobs() > 0) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
