// The settings an operator gives through environment variables. The core
// reads no variable: each front end reads them when a job starts (from(),
// with the process's own lookup, platform::environmentVariable) and hands
// them down; the core only turns their text into its settings
// (keystorePasswordSetting, verifyWithApksignerSetting, RunControl::fromSettings).
#pragma once

#include <functional>
#include <optional>

#include "platform/Text.h"
#include "workspace/tools/KeystorePassword.h"

namespace pendrok {

inline constexpr char16_t kVerifyWithApksignerVariable[] = u"PENDROK_VERIFY_WITH_APKSIGNER";
inline constexpr char16_t kToolTimeoutVariable[] = u"PENDROK_TOOL_TIMEOUT";
inline constexpr char16_t kJavaOptionsVariable[] = u"PENDROK_JAVA_OPTIONS";

struct OperatorEnvironment {
  // Each variable's text; nullopt when it is not set.
  std::optional<Text> keystorePassword;     // PENDROK_KEYSTORE_PASSWORD
  std::optional<Text> keyPassword;          // PENDROK_KEY_PASSWORD
  std::optional<Text> verifyWithApksigner;  // PENDROK_VERIFY_WITH_APKSIGNER
  std::optional<Text> toolTimeout;          // PENDROK_TOOL_TIMEOUT
  std::optional<Text> javaOptions;          // PENDROK_JAVA_OPTIONS

  using Lookup = std::function<std::optional<Text>(const Text& name)>;
  // The variables as `variable` gives them (a front end: the environment).
  static OperatorEnvironment from(const Lookup& variable) {
    return {variable(kKeystorePasswordVariable), variable(kKeyPasswordVariable),
            variable(kVerifyWithApksignerVariable), variable(kToolTimeoutVariable), variable(kJavaOptionsVariable)};
  }
};

}  // namespace pendrok
