#include "road/ChangeReport.h"

#include "settings/ProjectSettings.h"

namespace pendrok {

namespace {

// The cause of a failed change in the operator's words; empty when unknown.
Text causeText(Setting setting, const ChangeOutcome& outcome) {
  const Text& subject = outcome.subject;
  switch (outcome.cause) {
    case ChangeCause::Unknown:
      break;
    case ChangeCause::FileMissing:
      return subject.empty() ? Text(u"没有选择文件") : u"找不到文件 " + subject;
    case ChangeCause::FileUnreadable:
      return u"无法打开 " + subject;
    case ChangeCause::FileNotWritten:
      return u"无法写入 " + subject;
    case ChangeCause::LabelMissing:
      return subject + u" 的 <application> 没有 android:label";
    case ChangeCause::NameNotDefined:
      return u"标签的字符串没有定义（" + subject + u"）";
    case ChangeCause::PackageMissing:
      return subject + u" 中没有 package 属性";
    case ChangeCause::RenameLineMissing:
      return subject + u" 中没有 renameManifestPackage 一行";
    case ChangeCause::NotAPackageName: {
      Text text = u"“" + subject + u"”不是有效的包名（至少两段，以点分隔，每段以字母开头，只含字母、数字和下划线）";
      if (setting != Setting::PackageName) text += u"，名字与包名都未修改";
      return text;
    }
    case ChangeCause::EmptyName:
      return u"名字不能为空，应用名字和应用包都未修改";
    case ChangeCause::LineBreak:
      return u"值中有换行，不能写入 " + subject;
    case ChangeCause::LineMissing:
      return subject + u" 没有第 " + decimalText(kSdkDomainLine) + u" 行";
    case ChangeCause::OldValueMissing:
      return subject + u" 中找不到要替换的原值";
    case ChangeCause::PictureMissing:
      return u"安装包中找不到" + Text(settingInfo(setting).word) + u"的图片（" + subject + u"）";
    case ChangeCause::NotAPicture:
      return subject + u" 不是图片（PNG、JPEG 或 WebP）";
  }
  return {};
}

}  // namespace

void reportChange(JobLog& log, Setting setting, ChangeOutcome outcome) {
  const SettingInfo& info = settingInfo(setting);
  const Text word(info.word);
  if (outcome.changed()) {
    log.append(info.kind != SettingKind::Text ? u"\r\n修改" + word + u"成功\r\n" : u"\r\n" + word + u"修改成功\r\n");
    return;
  }
  if (!outcome.failed()) return;
  const Text cause = causeText(setting, outcome);
  Text line = info.kind != SettingKind::Text ? u"\r\n修改" + word + u"失败" : u"\r\n" + word + u"修改失败";
  // A copy of a file that is not there: the likely cause the line has always named, then the file.
  if (info.kind != SettingKind::Text && outcome.cause == ChangeCause::FileMissing) {
    line += u"，请检查文件是否存在";
    if (!outcome.subject.empty()) line += u"：" + outcome.subject;
  } else if (!cause.empty()) {
    line += u"：" + cause;
  } else if (info.kind != SettingKind::Text) {
    line += u"，请检查文件是否存在";
  }
  log.appendFailure(line + u"\r\n");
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
