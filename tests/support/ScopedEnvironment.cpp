/*
 * Changes one environment variable for the lifetime of an object and puts the earlier state back
 * at the end. Absence is kept as nullopt, so a variable that was not set before is removed again.
 */
#include "tests/support/ScopedEnvironment.h"

#include <stdlib.h>

#include "platform/CodePages.h"
#include "platform/Environment.h"

namespace pendrok::test {

namespace {

// Sets or removes a variable of this process.
void assign(const Text& name, const std::optional<Text>& value) {
  if (value) {
    platform::setEnvironmentVariable(name, *value);
    return;
  }
#ifdef _WIN32
  platform::setEnvironmentVariable(name, Text());  // an empty value removes it on Windows
#else
  unsetenv(platform::encodeUtf8(name).c_str());
#endif
}

std::optional<Text> fromUtf8(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return platform::decodeUtf8(*value);
}

}  // namespace

// The old value is read through name_, since the parameter has been moved from by then, and before
// assign overwrites it. Objects for the same variable must end in reverse order.
ScopedVariable::ScopedVariable(Text name, const std::optional<Text>& value)
    : name_(std::move(name)), previous_(platform::environmentVariable(name_)) {
  assign(name_, value);
}

ScopedVariable::ScopedVariable(const std::string& name, const std::optional<std::string>& value)
    : ScopedVariable(platform::decodeUtf8(name), fromUtf8(value)) {}

ScopedVariable::~ScopedVariable() { assign(name_, previous_); }

}  // namespace pendrok::test
