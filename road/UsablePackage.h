// The package a road starts from, checked before any work on it
// (checkPackage): one that no road can use (missing, no zip archive, damaged,
// an entry's name with a carriage return, a line feed or a NUL, an entry whose
// data is damaged) is refused with a line that names the file and the damage,
// before apktool or any copy is started.
#pragma once

#include <optional>

#include "platform/Text.h"
#include "workspace/JobLog.h"

namespace pendrok {

// "无法使用安装包 <path>：<why>" for a package no road can use; nullopt for
// one that may be worked on.
std::optional<Text> unusablePackage(const Text& apkPath);

// The same check; a refused package's words go into the log as a failure
// line ("\r\n...\r\n"). True when the package may be worked on.
bool usablePackage(JobLog& log, const Text& apkPath);

}  // namespace pendrok
