/*
 * Maps step values to fixed words: ASCII names for summaries and Chinese titles for display. The
 * batch's functions pass the steps they share with a road to the road's functions, so each shared
 * word is written once. The switches have no default, which lets a compiler warn when a new step
 * is not handled.
 */
#include "road/StepWords.h"

namespace pendrok {

const char* roadStepName(RoadStep step) {
  switch (step) {
    case RoadStep::Unpack:
      return "unpack";
    case RoadStep::Changes:
      return "changes";
    case RoadStep::Build:
      return "build";
    case RoadStep::Sign:
      return "sign";
    case RoadStep::Check:
      return "check";
  }
  // Reached only by a value outside the enum; gives an empty string, never a null pointer.
  return "";
}

Text roadStepTitle(RoadStep step) {
  switch (step) {
    case RoadStep::Unpack:
      return u"反编译";
    case RoadStep::Changes:
      return u"修改";
    case RoadStep::Build:
      return u"编译";
    case RoadStep::Sign:
      return u"签名";
    case RoadStep::Check:
      return u"检查";
  }
  return {};
}

// The returned pointer is to a string literal, so it stays valid and must not be freed.
const char* variantStepName(VariantStep step) {
  switch (step) {
    case VariantStep::Log:
      return "log";
    case VariantStep::Copy:
      return "copy";
    case VariantStep::Unpack:
      return roadStepName(RoadStep::Unpack);
    case VariantStep::Changes:
      return roadStepName(RoadStep::Changes);
    case VariantStep::Build:
      return roadStepName(RoadStep::Build);
    case VariantStep::Sign:
      return roadStepName(RoadStep::Sign);
    case VariantStep::Check:
      return roadStepName(RoadStep::Check);
    case VariantStep::Move:
      return "move";
    case VariantStep::Internal:
      return "internal error";
  }
  return "";
}

Text variantStepTitle(VariantStep step) {
  switch (step) {
    case VariantStep::Log:
      return u"日志";
    case VariantStep::Copy:
      return u"复制";
    case VariantStep::Unpack:
      return roadStepTitle(RoadStep::Unpack);
    case VariantStep::Changes:
      return roadStepTitle(RoadStep::Changes);
    case VariantStep::Build:
      return roadStepTitle(RoadStep::Build);
    case VariantStep::Sign:
      return roadStepTitle(RoadStep::Sign);
    case VariantStep::Check:
      return roadStepTitle(RoadStep::Check);
    case VariantStep::Move:
      return u"移动";
    case VariantStep::Internal:
      return u"内部错误";
  }
  return {};
}

// A cast would not do, as the two enums number their steps differently: RoadStep::Unpack is 0,
// which is Log in VariantStep, where Unpack is 2.
VariantStep variantStepOf(RoadStep step) {
  switch (step) {
    case RoadStep::Unpack:
      return VariantStep::Unpack;
    case RoadStep::Changes:
      return VariantStep::Changes;
    case RoadStep::Build:
      return VariantStep::Build;
    case RoadStep::Sign:
      return VariantStep::Sign;
    case RoadStep::Check:
      return VariantStep::Check;
  }
  // A value that is no road step is reported as an internal error, not as some real step.
  return VariantStep::Internal;
}

Text cancelledLine(const Text& what) { return u"\r\n" + what + u"已取消\r\n"; }

// Seconds are not turned into minutes, and no line breaks are added, unlike cancelledLine: u"批量"
// with 75 gives "批量失败，用时 75 秒".
Text failedWords(const Text& what, long long seconds) {
  return what + u"失败，用时 " + decimalText(seconds) + u" 秒";
}

}  // namespace pendrok
