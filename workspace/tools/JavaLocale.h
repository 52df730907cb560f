// java takes the character set of file names and arguments from the locale.
// In the plain "C" (or "POSIX") locale that is ASCII: every other character of
// a path turns into '?', so a package in a folder with Chinese characters is
// "not found". Pendrok itself treats that locale as UTF-8 (platform/CodePages.h)
// and hands paths to its children as UTF-8, so the Java tools it runs get the
// matching UTF-8 locale. Any other locale is left as it is.
#pragma once

#include <initializer_list>
#include <optional>

#include "platform/Environment.h"
#include "platform/Text.h"
#include "workspace/CommandLine.h"
#include "workspace/tools/JavaOptions.h"

namespace pendrok {

// Gives a Java tool's command a UTF-8 locale when this process runs in the plain one.
inline CommandLine& withUtf8LocaleForJava(CommandLine& line) {
#ifndef _WIN32
  const Text locale = platform::characterLocale();
  if (locale == u"C" || locale == u"POSIX") line.environment(u"LC_ALL", u"C.UTF-8");
#endif
  return line;
}

// `java <options> -jar "<jar>"`, with Pendrok's options of `tool`
// (JavaOptions.h; the runner adds the operator's own after them) and the
// locale above: how every Java tool starts. `packageBytes`
// is the size of the package the tool reads, when its options depend on it.
inline CommandLine javaJarCommand(const Text& jar, JavaTool tool, std::uint64_t workBytes = 0) {
  CommandLine line(u"java");
  for (Text& option : ownJavaOptions(tool, workBytes)) line.arg(std::move(option));
  line.arg(u"-jar").quotedArg(jar);
  return withUtf8LocaleForJava(line);
}

}  // namespace pendrok
