#include "package/DexCode.h"

#include <algorithm>
#include <unordered_set>

#include "package/DexFormat.h"
#include "package/LittleEndian.h"

namespace pendrok {

namespace {

using namespace dex;

constexpr std::size_t kCodeHeaderSize = 16;  // registers … insns_size
constexpr std::size_t kInsnsSizeField = 12;

constexpr std::uint8_t kConstString = 0x1a;
constexpr std::uint8_t kConstStringJumbo = 0x1b;

// The length in 16-bit code units of the instruction of `opcode` (payloads
// aside: they begin with opcode 0, nop, and are measured on their own).
std::uint32_t instructionUnits(std::uint8_t op) {
  if (op <= 0x01) return 1;                // nop, move
  if (op == 0x02 || op == 0x05 || op == 0x08) return 2;  // move*/from16
  if (op == 0x03 || op == 0x06 || op == 0x09) return 3;  // move*/16
  if (op <= 0x12) return 1;                // move-wide, move-object, move-result*, return*, const/4
  if (op == 0x13 || op == 0x15 || op == 0x16 || op == 0x19) return 2;  // const/16, /high16, -wide/16, -wide/high16
  if (op == 0x14 || op == 0x17) return 3;  // const, const-wide/32
  if (op == 0x18) return 5;                // const-wide
  if (op == 0x1a || op == 0x1c) return 2;  // const-string, const-class
  if (op == 0x1b) return 3;                // const-string/jumbo
  if (op == 0x1d || op == 0x1e) return 1;  // monitor-enter, monitor-exit
  if (op == 0x1f || op == 0x20) return 2;  // check-cast, instance-of
  if (op == 0x21) return 1;                // array-length
  if (op == 0x22 || op == 0x23) return 2;  // new-instance, new-array
  if (op >= 0x24 && op <= 0x26) return 3;  // filled-new-array(/range), fill-array-data
  if (op == 0x27 || op == 0x28) return 1;  // throw, goto
  if (op == 0x29) return 2;                // goto/16
  if (op >= 0x2a && op <= 0x2c) return 3;  // goto/32, packed-switch, sparse-switch
  if (op <= 0x3d) return 2;                // cmp*, if-*
  if (op <= 0x43) return 1;                // unused
  if (op <= 0x6d) return 2;                // aget/aput, iget/iput, sget/sput
  if (op <= 0x72) return 3;                // invoke-*
  if (op == 0x73) return 1;                // unused
  if (op <= 0x78) return 3;                // invoke-*/range
  if (op <= 0x8f) return 1;                // unused, unary operations
  if (op <= 0xaf) return 2;                // binary operations
  if (op <= 0xcf) return 1;                // binary operations /2addr
  if (op <= 0xe2) return 2;                // /lit16, /lit8
  if (op <= 0xf9) return 1;                // unused
  if (op <= 0xfb) return 4;                // invoke-polymorphic(/range)
  if (op <= 0xfd) return 3;                // invoke-custom(/range)
  return 2;                                // const-method-handle, const-method-type
}

class CodeWalker {
 public:
  CodeWalker(const DexFile& dex, Text& why) : bytes_(dex.bytes()), strings_(dex.stringCount()), why_(why) {}

  bool walk(std::vector<std::uint32_t>& out) {
    if (bytes_.size() < kClassDefsField + 8) return damaged(u"文件头不完整");
    const std::uint32_t classCount = word(kClassDefsField);
    const std::uint32_t classDefs = word(kClassDefsField + 4);
    if (classCount != 0 && static_cast<std::uint64_t>(classDefs) + std::uint64_t{classCount} * kClassDefSize >
                               bytes_.size()) {
      return damaged(u"类定义超出文件");
    }
    for (std::uint32_t i = 0; i < classCount; ++i) {
      const std::uint32_t classData = word(classDefs + std::size_t{i} * kClassDefSize + kClassDataField);
      if (classData != 0 && !walkClass(classData, out)) return false;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
  }

 private:
  std::uint32_t word(std::size_t at) const { return little_endian::read32(bytes_.data() + at); }
  std::uint16_t unit(std::size_t at) const { return little_endian::read16(bytes_.data() + at); }

  bool damaged(TextView what) {
    why_ = u"dex 文件的代码已损坏（" + Text(what) + u"）";
    return false;
  }

  std::optional<std::uint32_t> uleb128(std::size_t& at) const {
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
      if (at >= bytes_.size()) return std::nullopt;
      const auto byte = static_cast<unsigned char>(bytes_[at++]);
      value |= static_cast<std::uint32_t>(byte & 0x7f) << (7 * i);
      if ((byte & 0x80) == 0) return value;
    }
    return std::nullopt;
  }

  bool walkClass(std::size_t at, std::vector<std::uint32_t>& out) {
    std::uint32_t sizes[4];
    for (std::uint32_t& size : sizes) {
      const std::optional<std::uint32_t> value = uleb128(at);
      if (!value) return damaged(u"类数据超出文件");
      size = *value;
    }
    // The fields: an index difference and access flags each.
    for (std::uint64_t field = 0; field < std::uint64_t{sizes[0]} + sizes[1]; ++field) {
      if (!uleb128(at) || !uleb128(at)) return damaged(u"类数据超出文件");
    }
    // The methods: an index difference, access flags and the code's offset.
    for (std::uint64_t method = 0; method < std::uint64_t{sizes[2]} + sizes[3]; ++method) {
      std::optional<std::uint32_t> code;
      if (!uleb128(at) || !uleb128(at) || !(code = uleb128(at))) return damaged(u"类数据超出文件");
      if (*code != 0 && walked_.insert(*code).second && !walkCode(*code, out)) return false;
    }
    return true;
  }

  bool walkCode(std::size_t at, std::vector<std::uint32_t>& out) {
    if (at > bytes_.size() || bytes_.size() - at < kCodeHeaderSize) return damaged(u"方法的代码超出文件");
    const std::uint64_t units = word(at + kInsnsSizeField);
    const std::size_t start = at + kCodeHeaderSize;
    if (units * 2 > bytes_.size() - start) return damaged(u"方法的代码超出文件");
    std::uint64_t pc = 0;
    while (pc < units) {
      const std::size_t here = start + pc * 2;
      const std::uint16_t first = unit(here);
      const auto op = static_cast<std::uint8_t>(first & 0xff);
      std::uint64_t length = instructionUnits(op);
      if (op == 0x00 && first != 0x0000) {
        // A switch's or an array's data: its own size.
        const auto payload = [&](std::uint64_t headerUnits) { return pc + headerUnits <= units; };
        if (first == 0x0100 && payload(2)) {
          length = 4 + std::uint64_t{unit(here + 2)} * 2;
        } else if (first == 0x0200 && payload(2)) {
          length = 2 + std::uint64_t{unit(here + 2)} * 4;
        } else if (first == 0x0300 && payload(4)) {
          const std::uint64_t width = unit(here + 2);
          const std::uint64_t count = word(here + 4);
          length = 4 + (width * count + 1) / 2;
        } else {
          return damaged(u"无法识别的数据块");
        }
      }
      if (pc + length > units) return damaged(u"指令超出方法的代码");
      if (op == kConstString || op == kConstStringJumbo) {
        const std::uint32_t index = op == kConstString ? unit(here + 2) : word(here + 2);
        if (index >= strings_) return damaged(u"const-string 指向不存在的字符串");
        out.push_back(index);
      }
      pc += length;
    }
    return true;
  }

  const Bytes& bytes_;
  std::size_t strings_;
  Text& why_;
  std::unordered_set<std::uint32_t> walked_;
};

}  // namespace

std::optional<std::vector<std::uint32_t>> loadedStringIndexes(const DexFile& dex, Text& why) {
  std::vector<std::uint32_t> out;
  if (!CodeWalker(dex, why).walk(out)) return std::nullopt;
  return out;
}

std::optional<std::vector<Text>> loadedStrings(const DexFile& dex, Text& why) {
  const std::optional<std::vector<std::uint32_t>> indexes = loadedStringIndexes(dex, why);
  if (!indexes) return std::nullopt;
  std::vector<Text> out;
  out.reserve(indexes->size());
  for (const std::uint32_t index : *indexes) out.push_back(dex.string(index));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace pendrok
