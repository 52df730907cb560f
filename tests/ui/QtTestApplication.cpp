/*
 * Creates the shared QApplication once and offers a bounded wait that keeps GUI events moving.
 */
#include "tests/ui/QtTestApplication.h"

#include <QElapsedTimer>
#include <thread>

namespace pendrok::test {

QApplication& qtApplication() {
  static QApplication* application = [] {
    // A platform that is already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps referring to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "pendrok-test";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    // Closing a test's window must not end the application for the next test.
    app->setQuitOnLastWindowClosed(false);
    return app;
  }();
  return *application;
}

bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // Checked after `done`, so a condition that already holds succeeds even with a zero timeout.
    if (clock.elapsed() > timeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace pendrok::test
