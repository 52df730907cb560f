#include "road/UsablePackage.h"

#include "package/PackageCheck.h"

namespace pendrok {

std::optional<Text> unusablePackage(const Text& apkPath) {
  const ZipOutcome problem = checkPackage(apkPath);
  if (problem.ok()) return std::nullopt;
  return u"无法使用安装包 " + apkPath + u"：" + describeZipOutcome(problem);
}

bool usablePackage(JobLog& log, const Text& apkPath) {
  const std::optional<Text> problem = unusablePackage(apkPath);
  if (problem) log.appendFailure(u"\r\n" + *problem + u"\r\n");
  return !problem;
}

}  // namespace pendrok
