#include "workspace/package/ZipProblem.h"

#include "platform/CodePages.h"

namespace pendrok {

namespace {

TextView problemText(ZipProblem problem) {
  switch (problem) {
    case ZipProblem::None: return u"没有问题";
    case ZipProblem::CannotRead: return u"无法读取安装包";
    case ZipProblem::NotAZip: return u"安装包不是 zip 文件（找不到中央目录结尾记录）";
    case ZipProblem::Zip64: return u"安装包使用了 zip64 格式，不支持";
    case ZipProblem::Encrypted: return u"安装包含有加密的条目，不支持";
    case ZipProblem::SplitArchive: return u"安装包是分卷 zip 文件，不支持";
    case ZipProblem::Damaged: return u"安装包已损坏（zip 记录互相矛盾或超出文件）";
    case ZipProblem::TooLarge: return u"对齐后的安装包超出 zip 格式的上限（需要 zip64）";
    case ZipProblem::CannotWrite: return u"无法写入对齐后的安装包";
    case ZipProblem::CheckFailed: return u"对齐后的安装包校验不通过";
    case ZipProblem::AddedFileUnreadable: return u"无法读取要加入安装包的文件";
    case ZipProblem::Stopped: return u"已取消";
  }
  return u"未知问题";
}

}  // namespace

Text describeZipOutcome(const ZipOutcome& outcome) {
  Text line(problemText(outcome.problem));
  // The name is decoded as UTF-8 whatever the entry's flags say.
  if (!outcome.entry.empty()) line += u"：" + platform::decodeUtf8(outcome.entry);
  return line;
}

}  // namespace pendrok
