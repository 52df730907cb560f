/*
 * Turns the outcomes of a finished change set into log lines. reportChangeSet walks the changes in
 * order and hands each to reportChange, which picks the wording by the setting's kind. After the
 * icon and the package name it adds a line on side effects, taken from the outcome of the whole
 * set and not from the single change. Nothing is kept between calls.
 */
#include "road/ChangeReport.h"

namespace pendrok {

void reportChange(JobLog& log, Setting setting, ChangeOutcome outcome) {
  const SettingInfo& info = settingInfo(setting);
  const Text word(info.word);
  if (info.kind != SettingKind::Text) {
    if (outcome.changed()) {
      log.append(u"\r\n修改" + word + u"成功\r\n");
    } else {
      // For a file setting every outcome but changed() lands here, even one for which failed() is
      // false; a typed value would log nothing then.
      log.appendFailure(u"\r\n修改" + word + u"失败，请检查文件是否存在\r\n");
    }
  } else if (outcome.changed()) {
    log.append(u"\r\n" + word + u"修改成功\r\n");
  } else if (outcome.failed()) {
    log.appendFailure(u"\r\n" + word + u"修改失败\r\n");
  }
}

void reportRemovedIconXml(JobLog& log, const std::vector<Text>& removed) {
  if (removed.empty()) return;
  Text names;
  for (const Text& name : removed) names += (names.empty() ? u"" : u"、") + name;
  log.append(u"\r\n已删除图标的自适应图标文件 " + names + u"，Android 8 及以上也显示新图标\r\n");
}

void reportPackageIdentifiers(JobLog& log, const PackageIdentifierCounts& counts) {
  if (counts.total() == 0) return;
  log.append(u"\r\n已同步修改包名相关标识 " + decimalText(counts.total()) + u" 处：provider " +
             decimalText(counts.authorities) + u"、permission " + decimalText(counts.permissions) +
             u"、代码字符串 " + decimalText(counts.codeStrings) + u"\r\n");
}

void reportChangeSet(JobLog& log, const ChangeSetOutcome& outcome) {
  for (const AppliedChange& change : outcome.changes) {
    reportChange(log, change.setting, change.outcome);
    if (change.setting == Setting::Icon) reportRemovedIconXml(log, outcome.removedIconXml);
    if (change.setting == Setting::PackageName) reportPackageIdentifiers(log, outcome.packageIdentifiers);
  }
}

}  // namespace pendrok
