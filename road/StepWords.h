// The one vocabulary of the road's steps, for every front end: the names the
// command line's summary uses, the titles the operator knows from the
// window's buttons, and the words for work that failed or was cancelled in
// the logs and on the terminal. (The window's status bar says the same of
// the job it shows, in the UI kit's own words.)
#pragma once

#include "platform/Text.h"

namespace pendrok {

// The steps of a road, as its outcome names the one that failed.
enum class RoadStep { Unpack, Changes, Build, Sign, Check };
// "unpack", "changes", "build", "sign", "check".
const char* roadStepName(RoadStep step);
// The step as the operator knows it from the window's buttons: "反编译",
// "修改", "编译", "签名"; and "检查".
Text roadStepTitle(RoadStep step);

// The steps of one variant of a batch: the road's, and the batch's own around them.
enum class VariantStep { Log, Copy, Unpack, Changes, Build, Sign, Check, Move, Internal };
// As the command line's summary names it: the road's names, and "log",
// "copy", "move", "internal error".
const char* variantStepName(VariantStep step);
// As the window's rows name it: the road's titles, and "日志", "复制",
// "移动", "内部错误".
Text variantStepTitle(VariantStep step);
VariantStep variantStepOf(RoadStep step);

// The work of more than one step: a whole re-brand ("换皮"), a batch ("批量").
inline constexpr TextView kRebrandTitle = u"换皮";
inline constexpr TextView kBatchTitle = u"批量";

// The log's line for work ended by a cancel: "\r\n<what>已取消\r\n".
Text cancelledLine(const Text& what);
// The terminal's words for work that failed: "<what>失败，用时 <n> 秒".
Text failedWords(const Text& what, long long seconds);

}  // namespace pendrok
