// How a fuzz target reports an input that breaks a promise of the code under
// test. Under libFuzzer the report aborts, so the input is kept as a crash;
// the regression suite installs a handler that throws instead, so one bad
// input fails one test and the suite goes on.
#pragma once

#include <string>

namespace pendrok::fuzz {

using MismatchHandler = void (*)(const std::string& what);

// Replaces the handler; the default prints the message and aborts.
void setMismatchHandler(MismatchHandler handler);

// Reports a broken promise through the current handler.
void reportMismatch(const std::string& what);

inline void check(bool condition, const char* what) {
  if (!condition) reportMismatch(what);
}

}  // namespace pendrok::fuzz
