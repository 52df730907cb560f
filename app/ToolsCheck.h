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

// What a failed 反编译 adds when there is no Java.
inline constexpr TextView kUnpackNeedsJava =
    u"\r\n反编译需要Java：未找到 java（不在搜索路径中）；不反编译也可以改设置，再用“直接生成”生成安装包\r\n";

}  // namespace pendrok
