// The Qt side of the window tests: one QApplication per test binary and a way
// to let the GUI thread work until something has happened.
#pragma once

#include <QApplication>
#include <chrono>
#include <functional>

namespace pendrok::test {

// The test binary's QApplication, made on first use on the calling thread
// (the GUI thread from then on). Without a display it runs offscreen.
QApplication& qtApplication();

// Processes GUI events until `done` holds or `timeout` has passed; whether it holds.
bool processEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace pendrok::test
