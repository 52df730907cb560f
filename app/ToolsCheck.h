// The tools Pendrok drives, looked for before the operator starts any work,
// so that a missing one is named at once instead of by the first job that
// fails for want of it.
#pragma once

#include <vector>

#include "platform/Text.h"

namespace pendrok {

// One log message per missing tool, in this order: java, apktool.jar; none
// when every tool is there (packages are aligned, signed and verified, and the
// keystore is made, in this process; apksigner.jar is only an optional check). The
// programs are looked for in this process's search path (which holds the
// program directory since start-up), the jar in `programDirectory`
// (ending in a separator). Each message tells what to install or where to put
// the file, and begins and ends with a line break (CR LF).
// Java's names what needs it (反编译, apktool's 编译, the two settings kept in
// code) and what works without it; nothing is refused for want of it.
std::vector<Text> missingToolMessages(const Text& programDirectory);

// Whether `java` is on this process's search path: the work that decodes
// code (反编译, apktool's 编译, the two settings kept in code) needs it.
bool javaOnSearchPath();

}  // namespace pendrok
