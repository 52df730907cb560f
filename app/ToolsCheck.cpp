#include "app/ToolsCheck.h"

#include <optional>

#include "platform/Files.h"
#include "platform/Process.h"
#include "workspace/Workspace.h"

namespace pendrok {

namespace {

struct RequiredTool {
  TextView name;                   // as the operator knows it
  std::optional<ProgramFile> jar;  // a jar in the program directory; else a program on the search path
  TextView whatToInstall;          // for a program: the package that brings it
};

// Only the advice on what to install differs between the systems.
#ifdef _WIN32
constexpr TextView kJavaAdvice = u"Java 运行环境，并把它的 bin 目录加入 PATH";
#else
constexpr TextView kJavaAdvice = u"Java 运行环境（如 default-jre）";
#endif

constexpr RequiredTool kRequiredTools[] = {
    {u"java", std::nullopt, kJavaAdvice},
    {u"apktool.jar", ProgramFile::ApktoolForUnpack, u""},
};

bool isPresent(const RequiredTool& tool, const Text& programDirectory) {
  if (!tool.jar) return platform::findProgramInSearchPath(Text(tool.name)).has_value();
  const Text path = programPath(programDirectory, *tool.jar);
  return platform::isFile(path);
}

// Java runs only where code is decoded; everything else is done in the process.
constexpr TextView kNeedsJava =
    u"反编译、apktool 的编译和代码中的两项设置（SDK域名、注册地址）需要它；选择、改、直接生成、签名和不经 apktool 的批量不需要";

Text missingMessage(const RequiredTool& tool, const Text& programDirectory) {
  if (tool.name == u"java") return u"\r\n未找到 java：" + Text(kNeedsJava) + u"。请安装 " + Text(tool.whatToInstall) + u"\r\n";
  const Text advice = tool.jar ? u"请将其放到程序目录：" + programDirectory : u"请安装 " + Text(tool.whatToInstall);
  return u"\r\n未找到 " + Text(tool.name) + u"，" + advice + u"\r\n";
}

}  // namespace

bool javaOnSearchPath() { return isPresent(kRequiredTools[0], Text()); }

std::vector<Text> missingToolMessages(const Text& programDirectory) {
  std::vector<Text> messages;
  for (const RequiredTool& tool : kRequiredTools) {
    if (!isPresent(tool, programDirectory)) messages.push_back(missingMessage(tool, programDirectory));
  }
  return messages;
}

}  // namespace pendrok
