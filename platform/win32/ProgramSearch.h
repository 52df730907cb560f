// Finding the program that a run starts. The search covers the directories of
// "PATH" only, never the current directory or the directory of this program
// (start-up adds that one to "PATH"), so a file dropped into a project folder
// is never started in place of a tool.
#pragma once

#include <optional>

#include "platform/Text.h"

namespace pendrok::platform::win32 {

// The full path of the program that `program` names: a bare name goes through
// findProgramInSearchPath; a name with a directory part is taken as a path
// (relative ones to the current directory), with ".exe" tried after it when it
// has no extension. Nullopt when no such file exists.
std::optional<Text> resolveProgram(const Text& program);

}  // namespace pendrok::platform::win32
