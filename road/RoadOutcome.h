// What a road gives, whichever road it is: the step that failed (none when
// the package was signed and checked), and how the signing went; or, for a
// road that could not take the package, that it gave way to the next road.
// Every road returns a RoadResult, and the one chooser (RoadChoice.h) takes
// them in turn.
#pragma once

#include <functional>
#include <optional>

#include "road/StepWords.h"

namespace pendrok {

enum class SignStepResult {
  Signed,
  NoKeystore,          // missing and not made (see ensureKeystore)
  MissingBuildOutput,  // nothing to sign
  Failed,              // alignment, apksigner or the verification failed, or it was cancelled
  CheckFailed,         // signed, but the check against the original found faults: the package stays
};

// The step a signing's result fails: Check for CheckFailed, else Sign;
// nullopt when it signed.
inline std::optional<RoadStep> failedStepOf(SignStepResult result) {
  switch (result) {
    case SignStepResult::Signed:
      return std::nullopt;
    case SignStepResult::CheckFailed:
      return RoadStep::Check;
    case SignStepResult::NoKeystore:
    case SignStepResult::MissingBuildOutput:
    case SignStepResult::Failed:
      break;
  }
  return RoadStep::Sign;
}

struct RoadOutcome {
  std::optional<RoadStep> failedStep;  // nullopt: every step succeeded
  std::optional<SignStepResult> signing;

  bool succeeded() const { return !failedStep; }
};

// What one road did: it took the package to an outcome (successful or
// failed at some step), or it gave way before any step failed, the reason
// in the log, so that the next road makes the package.
class RoadResult {
 public:
  RoadResult(std::nullopt_t) {}
  RoadResult(RoadOutcome outcome) : outcome_(outcome) {}
  explicit RoadResult(std::optional<RoadOutcome> outcome) : outcome_(outcome) {}
  static RoadResult gaveWay() { return std::nullopt; }

  bool tookThePackage() const { return outcome_.has_value(); }
  const RoadOutcome& outcome() const { return *outcome_; }

 private:
  std::optional<RoadOutcome> outcome_;
};

// Told of each step of a road as it begins, on the road's thread (a batch's
// rows show it); may be empty.
using StepListener = std::function<void(RoadStep)>;

}  // namespace pendrok
