#include "package/TableMerge.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "package/ResChunk.h"
#include "package/ResStringPool.h"
#include "package/ResourceTable.h"
#include "platform/CodePages.h"

namespace pendrok {

using namespace res;

namespace {

constexpr std::uint16_t kNoOffset16 = 0xffff;

std::string hexDigits(std::uint32_t value, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xf]);
  return out;
}
std::string hex2(std::uint32_t value) { return hexDigits(value, 2); }

// Where each string of a source pool went in the merged one.
using IndexMap = std::vector<std::uint32_t>;

// One package chunk, taken apart: its header, its two pools, and the type
// specs with their types grouped by type id; the other chunks (a library's
// references, overlayables) in their places.
struct TypeGroup {
  Bytes spec;
  std::vector<Bytes> types;
};
struct PackageParts {
  std::uint32_t id = 0;
  Bytes header;
  ResStringPool typeStrings;
  ResStringPool keyStrings;
  std::uint32_t typeIdOffset = 0;
  // The chunks in their order: a type group by its id, or another chunk.
  struct Slot {
    std::uint8_t typeId = 0;  // 0: `other`
    Bytes other;
  };
  std::vector<Slot> order;
  std::map<std::uint8_t, TypeGroup> groups;
};
struct TableParts {
  Bytes header;
  ResStringPool strings;
  struct Child {
    bool pool = false;
    int package = -1;
    Bytes other;
  };
  std::vector<Child> children;
  std::vector<PackageParts> packages;
};

std::optional<PackageParts> readPackage(BytesView bytes, std::string& why) {
  const std::optional<ChunkHeader> header = readChunkHeader(bytes, why);
  if (!header) return std::nullopt;
  PackageParts parts;
  parts.header.assign(bytes.substr(0, header->headerSize));
  parts.id = read32(bytes.data() + TablePackageHeader::kIdAt);
  if (header->headerSize >= TablePackageHeader::kSize) {
    parts.typeIdOffset = read32(bytes.data() + TablePackageHeader::kTypeIdOffsetAt);
  }
  const std::uint32_t typeStringsAt = read32(bytes.data() + TablePackageHeader::kTypeStringsAt);
  const std::uint32_t keyStringsAt = read32(bytes.data() + TablePackageHeader::kKeyStringsAt);
  std::optional<ResStringPool> types = ResStringPool::parse(bytes.substr(typeStringsAt), why);
  std::optional<ResStringPool> keys = types ? ResStringPool::parse(bytes.substr(keyStringsAt), why) : std::nullopt;
  if (!keys) return std::nullopt;
  parts.typeStrings = std::move(*types);
  parts.keyStrings = std::move(*keys);
  std::size_t at = header->headerSize;
  while (at < header->size) {
    const std::optional<ChunkHeader> chunk = readChunkHeader(bytes.substr(at, header->size - at), why);
    if (!chunk) return std::nullopt;
    const BytesView chunkBytes = bytes.substr(at, chunk->size);
    if (at == typeStringsAt || at == keyStringsAt) {
      // the pools, read above
    } else if (chunk->type == kTableTypeSpecType || chunk->type == kTableTypeType) {
      const std::uint8_t id = static_cast<std::uint8_t>(chunkBytes[TableTypeSpecHeader::kIdAt]);
      const bool known = parts.groups.count(id) != 0;
      TypeGroup& group = parts.groups[id];
      if (chunk->type == kTableTypeSpecType) {
        if (!group.spec.empty()) {
          why = "资源表的类型 0x" + hex2(id) + " 有两个类型说明";
          return std::nullopt;
        }
        group.spec.assign(chunkBytes);
      } else {
        if (group.spec.empty()) {
          why = "资源表的类型 0x" + hex2(id) + " 没有在前的类型说明";
          return std::nullopt;
        }
        group.types.emplace_back(chunkBytes);
      }
      if (!known) parts.order.push_back({id, {}});
    } else {
      parts.order.push_back({0, Bytes(chunkBytes)});
    }
    at += chunk->size;
  }
  return parts;
}

// Reads a table that ResourceTable has found sound.
std::optional<TableParts> readTable(BytesView file, std::string& why) {
  if (!ResourceTable::parse(file, why)) return std::nullopt;
  const std::optional<ChunkHeader> header = readChunkHeader(file, why);
  TableParts parts;
  parts.header.assign(file.substr(0, header->headerSize));
  bool havePool = false;
  std::size_t at = header->headerSize;
  while (at < header->size) {
    const std::optional<ChunkHeader> chunk = readChunkHeader(file.substr(at, header->size - at), why);
    if (!chunk) return std::nullopt;
    const BytesView bytes = file.substr(at, chunk->size);
    TableParts::Child child;
    if (chunk->type == kStringPoolType && !havePool) {
      std::optional<ResStringPool> pool = ResStringPool::parse(bytes, why);
      if (!pool) return std::nullopt;
      parts.strings = std::move(*pool);
      havePool = true;
      child.pool = true;
    } else if (chunk->type == kTablePackageType) {
      std::optional<PackageParts> package = readPackage(bytes, why);
      if (!package) return std::nullopt;
      child.package = static_cast<int>(parts.packages.size());
      parts.packages.push_back(std::move(*package));
    } else {
      child.other.assign(bytes);
    }
    parts.children.push_back(std::move(child));
    at += chunk->size;
  }
  return parts;
}

// One entry of a type chunk: its index, and where its record lies in the
// chunk and how long it is (its header, its value or its maps).
struct Record {
  std::uint32_t index = 0;
  std::size_t offset = 0;
  std::size_t size = 0;
};

std::vector<Record> recordsOf(BytesView chunk) {
  const std::uint16_t headerSize = read16(chunk.data() + ChunkHeaderFields::kHeaderSizeAt);
  const std::uint8_t flags = static_cast<std::uint8_t>(chunk[TableTypeHeader::kFlagsAt]);
  const std::uint32_t entryCount = read32(chunk.data() + TableTypeHeader::kEntryCountAt);
  const std::uint32_t entriesStart = read32(chunk.data() + TableTypeHeader::kEntriesStartAt);
  const bool sparse = (flags & TableTypeHeader::kSparseFlag) != 0;
  const bool offset16 = (flags & TableTypeHeader::kOffset16Flag) != 0;
  std::vector<Record> records;
  for (std::uint32_t i = 0; i < entryCount; ++i) {
    const char* slot = chunk.data() + headerSize + (offset16 ? 2ull : 4ull) * i;
    Record record{i, 0, 0};
    std::uint64_t offset;
    if (sparse) {
      record.index = read16(slot);
      offset = 4ull * read16(slot + 2);
    } else if (offset16) {
      if (read16(slot) == kNoOffset16) continue;
      offset = 4ull * read16(slot);
    } else {
      offset = read32(slot);
      if (offset == kNoIndex) continue;
    }
    record.offset = entriesStart + static_cast<std::size_t>(offset);
    const char* at = chunk.data() + record.offset;
    const std::uint16_t entryFlags = read16(at + TableEntryHeader::kFlagsAt);
    const std::uint16_t size = read16(at + TableEntryHeader::kSizeAt);
    if (entryFlags & TableEntryHeader::kCompactFlag) {
      record.size = TableEntryHeader::kSize;
    } else if (entryFlags & TableEntryHeader::kComplexFlag) {
      record.size = size + TableMap::kSize * read32(at + TableMapEntryHeader::kCountAt);
    } else {
      record.size = size + ResValue::kSize;
    }
    records.push_back(record);
  }
  std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.index < b.index; });
  return records;
}

// Gives the record's key and string values their indexes in the merged
// pools; a null map keeps the indexes.
bool remapRecord(char* at, const IndexMap* keys, const IndexMap* strings, std::string& why) {
  auto remapValue = [&](char* valueAt) {
    ResValue value = ResValue::read(valueAt);
    if (value.type != ResValue::String || !strings) return;
    value.data = (*strings)[value.data];
    value.writeTo(valueAt);
  };
  const std::uint16_t flags = read16(at + TableEntryHeader::kFlagsAt);
  if (flags & TableEntryHeader::kCompactFlag) {
    if (keys) {
      const std::uint32_t key = (*keys)[read16(at + TableEntryHeader::kCompactKeyAt)];
      if (key > 0xffff) {
        why = "合并后的键名编号超出了紧凑条目能记下的范围";
        return false;
      }
      write16(at + TableEntryHeader::kCompactKeyAt, static_cast<std::uint16_t>(key));
    }
    if ((flags >> 8) == ResValue::String && strings) {
      write32(at + TableEntryHeader::kCompactDataAt, (*strings)[read32(at + TableEntryHeader::kCompactDataAt)]);
    }
    return true;
  }
  if (keys) write32(at + TableEntryHeader::kKeyAt, (*keys)[read32(at + TableEntryHeader::kKeyAt)]);
  const std::uint16_t size = read16(at + TableEntryHeader::kSizeAt);
  if (flags & TableEntryHeader::kComplexFlag) {
    const std::uint32_t count = read32(at + TableMapEntryHeader::kCountAt);
    for (std::uint32_t item = 0; item < count; ++item) {
      remapValue(at + size + TableMap::kSize * item + TableMap::kValueAt);
    }
  } else {
    remapValue(at + size);
  }
  return true;
}

bool remapChunk(Bytes& chunk, const IndexMap* keys, const IndexMap* strings, std::string& why) {
  for (const Record& record : recordsOf(chunk)) {
    if (!remapRecord(chunk.data() + record.offset, keys, strings, why)) return false;
  }
  return true;
}

ResTableConfig configOf(BytesView chunk) {
  const std::uint32_t size = read32(chunk.data() + TableTypeHeader::kConfigAt);
  return ResTableConfig{Bytes(chunk.substr(TableTypeHeader::kConfigAt, size))};
}

// The global pools as one: the base's styled strings, the splits' styled
// strings, the base's other strings, then the splits' other strings the
// pool lacks.
std::optional<ResStringPool> mergeGlobalPools(const ResStringPool& base, const std::vector<const ResStringPool*>& splits,
                                              IndexMap& baseMap, std::vector<IndexMap>& splitMaps, std::string& why) {
  ResStringPool merged = ResStringPool::empty(base.isUtf8());
  auto append = [&](const ResStringPool& pool, std::uint32_t index) -> std::optional<std::uint32_t> {
    std::optional<std::uint32_t> added = merged.append(pool.string(index).value_or(Text()));
    if (!added) why = "合并后的全局字符串池放不下第 " + std::to_string(index) + " 个字符串";
    return added;
  };
  const std::uint32_t baseStyled = base.styleCount();
  baseMap.assign(base.size(), 0);
  splitMaps.assign(splits.size(), {});
  for (std::size_t s = 0; s < splits.size(); ++s) splitMaps[s].assign(splits[s]->size(), kNoIndex);
  // A styled string is the same as another when its text and its spans
  // (their tags by name) are.
  auto styledKey = [](const ResStringPool& pool, std::uint32_t index) {
    Text key = pool.string(index).value_or(Text());
    for (const ResStringSpan& span : pool.spans(index)) {
      key += u'\0';
      key += pool.string(span.name).value_or(Text());
      key += u'\0';
      key += decimalText(span.firstChar) + u"-" + decimalText(span.lastChar);
    }
    return key;
  };
  std::unordered_map<Text, std::uint32_t> styledStrings;
  for (std::uint32_t i = 0; i < baseStyled; ++i) {
    const std::optional<std::uint32_t> added = append(base, i);
    if (!added) return std::nullopt;
    baseMap[i] = *added;
    if (!base.spans(i).empty()) styledStrings.emplace(styledKey(base, i), *added);
  }
  for (std::size_t s = 0; s < splits.size(); ++s) {
    for (std::uint32_t i = 0; i < splits[s]->styleCount(); ++i) {
      if (splits[s]->spans(i).empty()) continue;
      const Text key = styledKey(*splits[s], i);
      if (const auto found = styledStrings.find(key); found != styledStrings.end()) {
        splitMaps[s][i] = found->second;
        continue;
      }
      const std::optional<std::uint32_t> added = append(*splits[s], i);
      if (!added) return std::nullopt;
      splitMaps[s][i] = *added;
      styledStrings.emplace(key, *added);
    }
  }
  std::unordered_map<Text, std::uint32_t> plain;
  for (std::uint32_t i = baseStyled; i < base.size(); ++i) {
    const Text text = base.string(i).value_or(Text());
    const std::optional<std::uint32_t> added = merged.append(text);
    if (!added) {
      why = "合并后的全局字符串池放不下基础包的第 " + std::to_string(i) + " 个字符串";
      return std::nullopt;
    }
    baseMap[i] = *added;
    plain.emplace(text, *added);
  }
  for (std::size_t s = 0; s < splits.size(); ++s) {
    for (std::uint32_t i = 0; i < splits[s]->size(); ++i) {
      if (splitMaps[s][i] != kNoIndex) continue;
      const Text text = splits[s]->string(i).value_or(Text());
      if (const auto found = plain.find(text); found != plain.end()) {
        splitMaps[s][i] = found->second;
        continue;
      }
      const std::optional<std::uint32_t> added = merged.append(text);
      if (!added) {
        why = "合并后的全局字符串池放不下分包的第 " + std::to_string(i) + " 个字符串";
        return std::nullopt;
      }
      splitMaps[s][i] = *added;
      plain.emplace(text, *added);
    }
  }
  // The spans, their tags' names now merged indexes; every string before
  // the last styled one keeps a (maybe empty) span list.
  auto spansOf = [](const ResStringPool& pool, std::uint32_t index, const IndexMap& map) {
    std::vector<ResStringSpan> spans = pool.spans(index);
    for (ResStringSpan& span : spans) span.name = map[span.name];
    return spans;
  };
  for (std::uint32_t i = 0; i < baseStyled; ++i) merged.setSpans(baseMap[i], spansOf(base, i, baseMap));
  for (std::size_t s = 0; s < splits.size(); ++s) {
    for (std::uint32_t i = 0; i < splits[s]->styleCount(); ++i) {
      if (splits[s]->spans(i).empty() || merged.styleCount() > splitMaps[s][i]) continue;
      merged.setSpans(splitMaps[s][i], spansOf(*splits[s], i, splitMaps[s]));
    }
  }
  return merged;
}

// The name of a resource for the reasons: type/key.
std::string resourceName(const PackageParts& package, std::uint8_t typeId, BytesView record) {
  const std::uint16_t flags = read16(record.data() + TableEntryHeader::kFlagsAt);
  const std::uint32_t key = (flags & TableEntryHeader::kCompactFlag) ? read16(record.data() + TableEntryHeader::kCompactKeyAt)
                                                                     : read32(record.data() + TableEntryHeader::kKeyAt);
  const Text type = package.typeStrings.string(typeId - 1u - package.typeIdOffset).value_or(Text());
  return platform::encodeUtf8(type) + "/" + platform::encodeUtf8(package.keyStrings.string(key).value_or(Text()));
}

// Two type chunks of one configuration as one dense chunk: the entries of
// both; an entry both hold must be the same bytes.
std::optional<Bytes> mergeTypeChunks(const PackageParts& package, BytesView base, BytesView split,
                                     const std::string& splitName, std::string& why) {
  const std::vector<Record> baseRecords = recordsOf(base);
  const std::vector<Record> splitRecords = recordsOf(split);
  std::map<std::uint32_t, BytesView> entries;
  for (const Record& record : baseRecords) entries.emplace(record.index, base.substr(record.offset, record.size));
  for (const Record& record : splitRecords) {
    const BytesView bytes = split.substr(record.offset, record.size);
    const auto [found, added] = entries.emplace(record.index, bytes);
    if (!added && found->second != bytes) {
      why = "分包 " + splitName + " 在配置“" + configOf(base).qualifiers() + "”中给资源 " +
            resourceName(package, static_cast<std::uint8_t>(base[TableTypeHeader::kIdAt]), bytes) +
            " 的值与基础包或之前的分包不同";
      return std::nullopt;
    }
  }
  const std::uint16_t headerSize = read16(base.data() + ChunkHeaderFields::kHeaderSizeAt);
  const std::uint32_t count = std::max(read32(base.data() + TableTypeHeader::kEntryCountAt),
                                       entries.empty() ? 0u : entries.rbegin()->first + 1);
  Bytes out(base.substr(0, headerSize));
  out[TableTypeHeader::kFlagsAt] = 0;  // dense, 32-bit offsets
  const std::size_t entriesStart = headerSize + TableTypeHeader::kOffsetSize * count;
  out.resize(entriesStart, '\0');
  Bytes data;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto found = entries.find(i);
    char* slot = out.data() + headerSize + TableTypeHeader::kOffsetSize * i;
    if (found == entries.end()) {
      write32(slot, kNoIndex);
      continue;
    }
    write32(slot, static_cast<std::uint32_t>(data.size()));
    data += found->second;
  }
  out += data;
  write32(out.data() + TableTypeHeader::kEntryCountAt, count);
  write32(out.data() + TableTypeHeader::kEntriesStartAt, static_cast<std::uint32_t>(entriesStart));
  write32(out.data() + ChunkHeaderFields::kSizeAt, static_cast<std::uint32_t>(out.size()));
  return out;
}

// The spec of a type both define: the larger entry count, each entry's
// flags from both.
Bytes mergeSpecs(BytesView base, BytesView split) {
  const std::uint16_t baseHeader = read16(base.data() + ChunkHeaderFields::kHeaderSizeAt);
  const std::uint16_t splitHeader = read16(split.data() + ChunkHeaderFields::kHeaderSizeAt);
  const std::uint32_t baseCount = read32(base.data() + TableTypeSpecHeader::kEntryCountAt);
  const std::uint32_t splitCount = read32(split.data() + TableTypeSpecHeader::kEntryCountAt);
  const std::uint32_t count = std::max(baseCount, splitCount);
  Bytes out(base.substr(0, baseHeader));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t flags = 0;
    if (i < baseCount) flags |= read32(base.data() + baseHeader + TableTypeSpecHeader::kFlagSize * i);
    if (i < splitCount) flags |= read32(split.data() + splitHeader + TableTypeSpecHeader::kFlagSize * i);
    append32(out, flags);
  }
  write32(out.data() + TableTypeSpecHeader::kEntryCountAt, count);
  write32(out.data() + ChunkHeaderFields::kSizeAt, static_cast<std::uint32_t>(out.size()));
  return out;
}

// A split's package into the base's: its keys, type names, specs and types.
bool mergePackage(PackageParts& base, const PackageParts& split, const IndexMap& strings, const std::string& splitName,
                  std::string& why) {
  if (split.typeIdOffset != base.typeIdOffset) {
    why = "分包 " + splitName + " 的资源包 0x" + hex2(split.id) + " 的类型编号与基础包的不同";
    return false;
  }
  IndexMap keys(split.keyStrings.size());
  std::unordered_map<Text, std::uint32_t> known;
  for (std::uint32_t i = 0; i < base.keyStrings.size(); ++i) known.emplace(base.keyStrings.string(i).value_or(Text()), i);
  for (std::uint32_t i = 0; i < split.keyStrings.size(); ++i) {
    const Text key = split.keyStrings.string(i).value_or(Text());
    if (const auto found = known.find(key); found != known.end()) {
      keys[i] = found->second;
      continue;
    }
    const std::optional<std::uint32_t> added = base.keyStrings.append(key);
    if (!added) {
      why = "分包 " + splitName + " 的键名 " + platform::encodeUtf8(key) + " 放不进基础包的键名字符串池";
      return false;
    }
    keys[i] = *added;
    known.emplace(key, *added);
  }
  // The type names: each id the same name in both, or one the base lacks.
  for (const auto& [id, group] : split.groups) {
    const std::uint32_t index = id - 1u - split.typeIdOffset;
    const Text name = split.typeStrings.string(index).value_or(Text());
    if (index < base.typeStrings.size()) {
      if (base.typeStrings.string(index).value_or(Text()) != name) {
        why = "分包 " + splitName + " 的类型 0x" + hex2(id) + "（" + platform::encodeUtf8(name) + "）在基础包中是 " +
              platform::encodeUtf8(base.typeStrings.string(index).value_or(Text()));
        return false;
      }
      continue;
    }
    while (base.typeStrings.size() <= index) {
      const std::uint32_t next = base.typeStrings.size();
      base.typeStrings.append(split.typeStrings.string(next).value_or(Text()));
    }
  }
  for (const auto& [id, group] : split.groups) {
    std::vector<Bytes> types;
    for (const Bytes& type : group.types) {
      Bytes remapped = type;
      if (!remapChunk(remapped, &keys, &strings, why)) return false;
      types.push_back(std::move(remapped));
    }
    auto found = base.groups.find(id);
    if (found == base.groups.end()) {
      base.groups.emplace(id, TypeGroup{group.spec, std::move(types)});
      // In the order of the ids: before the first group of a larger id.
      auto at = std::find_if(base.order.begin(), base.order.end(),
                             [&](const PackageParts::Slot& slot) { return slot.typeId > id; });
      if (at == base.order.end()) {
        at = std::find_if(base.order.rbegin(), base.order.rend(), [](const PackageParts::Slot& slot) {
               return slot.typeId != 0;
             }).base();
      }
      base.order.insert(at, PackageParts::Slot{id, {}});
      continue;
    }
    TypeGroup& target = found->second;
    target.spec = mergeSpecs(target.spec, group.spec);
    for (Bytes& type : types) {
      const ResTableConfig config = configOf(type);
      const auto same = std::find_if(target.types.begin(), target.types.end(),
                                     [&](const Bytes& chunk) { return configOf(chunk) == config; });
      if (same == target.types.end()) {
        target.types.push_back(std::move(type));
        continue;
      }
      std::optional<Bytes> merged = mergeTypeChunks(base, *same, type, splitName, why);
      if (!merged) return false;
      *same = std::move(*merged);
    }
  }
  return true;
}

Bytes writePackage(const PackageParts& package) {
  Bytes out = package.header;
  const Bytes types = package.typeStrings.write();
  const Bytes keys = package.keyStrings.write();
  write32(out.data() + TablePackageHeader::kTypeStringsAt, static_cast<std::uint32_t>(out.size()));
  write32(out.data() + TablePackageHeader::kKeyStringsAt, static_cast<std::uint32_t>(out.size() + types.size()));
  out += types;
  out += keys;
  for (const PackageParts::Slot& slot : package.order) {
    if (slot.typeId == 0) {
      out += slot.other;
      continue;
    }
    const TypeGroup& group = package.groups.at(slot.typeId);
    Bytes spec = group.spec;
    if (read16(spec.data() + TableTypeSpecHeader::kTypesCountAt) != 0) {
      write16(spec.data() + TableTypeSpecHeader::kTypesCountAt, static_cast<std::uint16_t>(group.types.size()));
    }
    out += spec;
    for (const Bytes& type : group.types) out += type;
  }
  write32(out.data() + ChunkHeaderFields::kSizeAt, static_cast<std::uint32_t>(out.size()));
  return out;
}

}  // namespace

std::optional<Bytes> mergeSplitTables(BytesView baseFile, const std::vector<SplitTable>& splits, std::string& why) {
  std::optional<TableParts> base = readTable(baseFile, why);
  if (!base) {
    why = "基础包的资源表已损坏：" + why;
    return std::nullopt;
  }
  std::vector<TableParts> splitParts;
  std::vector<const ResStringPool*> pools;
  for (const SplitTable& split : splits) {
    std::optional<TableParts> parts = readTable(split.table, why);
    if (!parts) {
      why = "分包 " + split.name + " 的资源表已损坏：" + why;
      return std::nullopt;
    }
    splitParts.push_back(std::move(*parts));
  }
  for (const TableParts& parts : splitParts) pools.push_back(&parts.strings);
  IndexMap baseMap;
  std::vector<IndexMap> splitMaps;
  std::optional<ResStringPool> strings = mergeGlobalPools(base->strings, pools, baseMap, splitMaps, why);
  if (!strings) return std::nullopt;
  // The base's own values follow its strings when split strings went before them.
  bool baseMoved = false;
  for (std::uint32_t i = 0; i < baseMap.size(); ++i) baseMoved = baseMoved || baseMap[i] != i;
  if (baseMoved) {
    for (PackageParts& package : base->packages) {
      for (auto& [id, group] : package.groups) {
        for (Bytes& type : group.types) {
          if (!remapChunk(type, nullptr, &baseMap, why)) return std::nullopt;
        }
      }
    }
  }
  for (std::size_t s = 0; s < splits.size(); ++s) {
    for (const PackageParts& package : splitParts[s].packages) {
      const auto target = std::find_if(base->packages.begin(), base->packages.end(),
                                       [&](const PackageParts& candidate) { return candidate.id == package.id; });
      if (target == base->packages.end()) {
        why = "分包 " + splits[s].name + " 的资源属于基础包没有的资源包 0x" + hex2(package.id);
        return std::nullopt;
      }
      if (!mergePackage(*target, package, splitMaps[s], splits[s].name, why)) return std::nullopt;
    }
    for (const TableParts::Child& child : splitParts[s].children) {
      if (child.pool || child.package >= 0) continue;
      const bool inBase = std::any_of(base->children.begin(), base->children.end(),
                                      [&](const TableParts::Child& other) { return other.other == child.other; });
      if (!inBase) {
        why = "分包 " + splits[s].name + " 的资源表有基础包没有的数据块（类型 0x" +
              hexDigits(read16(child.other.data()), 4) + "）";
        return std::nullopt;
      }
    }
  }
  Bytes out = base->header;
  for (const TableParts::Child& child : base->children) {
    if (child.pool) {
      out += strings->serialize();
    } else if (child.package >= 0) {
      out += writePackage(base->packages[static_cast<std::size_t>(child.package)]);
    } else {
      out += child.other;
    }
  }
  write32(out.data() + ChunkHeaderFields::kSizeAt, static_cast<std::uint32_t>(out.size()));
  std::string damage;
  if (!ResourceTable::parse(out, damage)) {
    why = "合并后的资源表无法读取：" + damage;
    return std::nullopt;
  }
  return out;
}

}  // namespace pendrok
