#include "package/ResChunk.h"

namespace pendrok::res {

std::optional<ChunkHeader> readChunkHeader(BytesView bytes, std::string& why) {
  if (bytes.size() < kChunkHeaderSize) {
    why = "数据块头不完整";
    return std::nullopt;
  }
  ChunkHeader header{read16(bytes.data()), read16(bytes.data() + 2), read32(bytes.data() + 4)};
  if (header.headerSize < kChunkHeaderSize || header.headerSize > header.size) {
    why = "数据块头的长度不对";
    return std::nullopt;
  }
  if (header.size > bytes.size()) {
    why = "数据块超出了文件的范围";
    return std::nullopt;
  }
  return header;
}

}  // namespace pendrok::res
