#include "package/ZipProblem.h"

#include "platform/CodePages.h"

namespace pendrok {

namespace {

TextView problemText(ZipProblem problem) {
  switch (problem) {
    case ZipProblem::None: return u"没有问题";
    case ZipProblem::Missing: return u"安装包不存在";
    case ZipProblem::CannotRead: return u"无法读取安装包";
    case ZipProblem::NotAZip: return u"安装包不是 zip 文件（找不到中央目录结尾记录）";
    case ZipProblem::Zip64: return u"安装包使用了 zip64 格式，不支持";
    case ZipProblem::Encrypted: return u"安装包含有加密的条目，不支持";
    case ZipProblem::SplitArchive: return u"安装包是分卷 zip 文件，不支持";
    case ZipProblem::Damaged: return u"安装包已损坏（zip 记录互相矛盾或超出文件）";
    case ZipProblem::UnsafeEntryName: return u"安装包中有条目名含回车、换行或空字符，无法签名，Android 也无法读取";
    case ZipProblem::UnknownMethod: return u"安装包的条目使用了不支持的压缩方法";
    case ZipProblem::BadCompressedData: return u"安装包的条目已损坏（压缩数据无法解压）";
    case ZipProblem::WrongSize: return u"安装包的条目已损坏（解压后的大小与 zip 记录不符）";
    case ZipProblem::WrongChecksum: return u"安装包的条目已损坏（内容与 CRC-32 校验值不符）";
    case ZipProblem::TooLarge: return u"对齐后的安装包超出 zip 格式的上限（需要 zip64）";
    case ZipProblem::CannotWrite: return u"无法写入对齐后的安装包";
    case ZipProblem::CheckFailed: return u"对齐后的安装包校验不通过";
    case ZipProblem::AddedFileUnreadable: return u"无法读取要加入安装包的文件";
    case ZipProblem::Stopped: return u"已取消";
  }
  return u"未知问题";
}

}  // namespace

Text printableEntryName(std::string_view name) {
  // Decoding stops at a zero byte: each piece between them is decoded alone.
  Text decoded;
  for (std::size_t start = 0;;) {
    const std::size_t zero = name.find('\0', start);
    decoded += platform::decodeUtf8(name.substr(start, zero == std::string_view::npos ? zero : zero - start));
    if (zero == std::string_view::npos) break;
    decoded += u'\0';
    start = zero + 1;
  }
  Text shown;
  shown.reserve(decoded.size());
  for (const char16_t unit : decoded) {
    switch (unit) {
      case u'\r': shown += u"\\r"; break;
      case u'\n': shown += u"\\n"; break;
      case u'\t': shown += u"\\t"; break;
      case u'\0': shown += u"\\0"; break;
      default:
        if (unit < 0x20 || unit == 0x7f) {
          constexpr char16_t kDigits[] = u"0123456789abcdef";
          shown += u"\\x";
          shown += kDigits[unit >> 4];
          shown += kDigits[unit & 0xf];
        } else {
          shown += unit;
        }
    }
  }
  return shown;
}

Text describeZipOutcome(const ZipOutcome& outcome) {
  Text line(problemText(outcome.problem));
  if (!outcome.entry.empty()) line += u"：" + printableEntryName(outcome.entry);
  return line;
}

}  // namespace pendrok
