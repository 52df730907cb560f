#include "package/ResourceTable.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/CodePages.h"

namespace pendrok {

using namespace res;

namespace {

constexpr std::uint16_t kNoOffset16 = 0xffff;
constexpr int kDeepestReference = 8;

std::uint8_t configByte(const Bytes& raw, std::size_t at) {
  return at < raw.size() ? static_cast<std::uint8_t>(raw[at]) : 0;
}
std::uint16_t config16(const Bytes& raw, std::size_t at) {
  return at + 2 <= raw.size() ? read16(raw.data() + at) : 0;
}

// A packed language or region: two letters as they are, or three letters in
// 15 bits with the high bit set.
std::string unpackLocalePart(std::uint8_t first, std::uint8_t second, char base) {
  if (first == 0) return {};
  if ((first & 0x80) == 0) return std::string{static_cast<char>(first), static_cast<char>(second)};
  const int a = second & 0x1f;
  const int b = ((second & 0xe0) >> 5) | ((first & 0x03) << 3);
  const int c = (first & 0x7c) >> 2;
  return std::string{static_cast<char>(base + a), static_cast<char>(base + b), static_cast<char>(base + c)};
}

std::string densityName(std::uint16_t density) {
  switch (density) {
    case 0: return {};
    case 120: return "ldpi";
    case 160: return "mdpi";
    case 213: return "tvdpi";
    case 240: return "hdpi";
    case 320: return "xhdpi";
    case 480: return "xxhdpi";
    case 640: return "xxxhdpi";
    case 0xfffe: return "anydpi";
    case 0xffff: return "nodpi";
    default: return std::to_string(density) + "dpi";
  }
}

std::string failureAt(const char* what, std::uint32_t typeId) {
  return std::string(what) + "（类型 0x" + [&] {
    static const char digits[] = "0123456789abcdef";
    return std::string{digits[(typeId >> 4) & 0xf], digits[typeId & 0xf]};
  }() + "）";
}

}  // namespace

bool ResTableConfig::isDefault() const {
  return std::all_of(raw.begin() + std::min<std::size_t>(4, raw.size()), raw.end(), [](char c) { return c == 0; });
}

bool ResTableConfig::operator==(const ResTableConfig& other) const {
  const std::size_t end = std::max(raw.size(), other.raw.size());
  for (std::size_t at = 4; at < end; ++at) {
    if (configByte(raw, at) != configByte(other.raw, at)) return false;
  }
  return true;
}

std::uint16_t ResTableConfig::density() const { return config16(raw, 14); }
std::uint16_t ResTableConfig::sdkVersion() const { return config16(raw, 24); }

std::string ResTableConfig::qualifiers() const {
  std::vector<std::string> parts;
  if (const std::uint16_t mcc = config16(raw, 4)) parts.push_back("mcc" + std::to_string(mcc));
  if (const std::uint16_t mnc = config16(raw, 6)) parts.push_back("mnc" + std::to_string(mnc));
  if (std::string language = unpackLocalePart(configByte(raw, 8), configByte(raw, 9), 'a'); !language.empty()) {
    parts.push_back(language);
  }
  if (std::string region = unpackLocalePart(configByte(raw, 10), configByte(raw, 11), '0'); !region.empty()) {
    parts.push_back("r" + region);
  }
  if (const std::uint16_t smallest = config16(raw, 30)) parts.push_back("sw" + std::to_string(smallest) + "dp");
  if (const std::uint16_t width = config16(raw, 32)) parts.push_back("w" + std::to_string(width) + "dp");
  if (const std::uint16_t height = config16(raw, 34)) parts.push_back("h" + std::to_string(height) + "dp");
  switch (configByte(raw, 12)) {
    case 1: parts.push_back("port"); break;
    case 2: parts.push_back("land"); break;
    case 3: parts.push_back("square"); break;
    default: break;
  }
  if (std::string density = densityName(this->density()); !density.empty()) parts.push_back(density);
  if (const std::uint16_t sdk = sdkVersion()) parts.push_back("v" + std::to_string(sdk));
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "-") + part;
  return out;
}

std::optional<ResourceTable> ResourceTable::parse(BytesView file, std::string& why) {
  const std::optional<ChunkHeader> header = readChunkHeader(file, why);
  if (!header) return std::nullopt;
  if (header->type != kTableType || header->headerSize < TableHeader::kSize) {
    why = "不是资源表";
    return std::nullopt;
  }
  ResourceTable table;
  table.header_.assign(file.substr(0, header->headerSize));
  table.trailing_.assign(file.substr(header->size));
  bool havePool = false;
  std::size_t at = header->headerSize;
  while (at < header->size) {
    const BytesView rest = file.substr(at, header->size - at);
    const std::optional<ChunkHeader> chunk = readChunkHeader(rest, why);
    if (!chunk) return std::nullopt;
    const BytesView bytes = rest.substr(0, chunk->size);
    Child child;
    if (chunk->type == kStringPoolType && !havePool) {
      std::optional<ResStringPool> pool = ResStringPool::parse(bytes, why);
      if (!pool) return std::nullopt;
      table.globalStrings_ = std::move(*pool);
      havePool = true;
      child.kind = Child::Kind::GlobalStrings;
    } else if (chunk->type == kTablePackageType) {
      if (!havePool) {
        why = "资源表的包出现在全局字符串池之前";
        return std::nullopt;
      }
      std::optional<Package> package = parsePackage(bytes, table.globalStrings_.size(), why);
      if (!package) return std::nullopt;
      child.kind = Child::Kind::Package;
      child.package = table.packages_.size();
      table.packages_.push_back(std::move(*package));
    } else {
      child.bytes.assign(bytes);
    }
    table.children_.push_back(std::move(child));
    at += chunk->size;
  }
  if (!havePool) {
    why = "资源表没有全局字符串池";
    return std::nullopt;
  }
  return table;
}

std::optional<ResourceTable::Package> ResourceTable::parsePackage(BytesView bytes, std::uint32_t globalStringCount,
                                                                  std::string& why) {
  const std::optional<ChunkHeader> header = readChunkHeader(bytes, why);
  if (!header) return std::nullopt;
  if (header->headerSize < TablePackageHeader::kSizeWithoutTypeIdOffset) {
    why = "资源表的包头不完整";
    return std::nullopt;
  }
  Package package;
  package.bytes.assign(bytes);
  package.id = read32(bytes.data() + TablePackageHeader::kIdAt);
  for (std::size_t i = 0; i < TablePackageHeader::kNameUnits; ++i) {
    const char16_t unit = static_cast<char16_t>(read16(bytes.data() + TablePackageHeader::kNameAt + 2 * i));
    if (unit == 0) break;
    package.name.push_back(unit);
  }
  const std::uint32_t typeStringsAt = read32(bytes.data() + TablePackageHeader::kTypeStringsAt);
  const std::uint32_t keyStringsAt = read32(bytes.data() + TablePackageHeader::kKeyStringsAt);
  if (header->headerSize >= TablePackageHeader::kSize) {
    package.typeIdOffset = read32(bytes.data() + TablePackageHeader::kTypeIdOffsetAt);
  }
  if (typeStringsAt < header->headerSize || typeStringsAt >= bytes.size() || keyStringsAt < header->headerSize ||
      keyStringsAt >= bytes.size()) {
    why = "资源表的类型名或键名字符串池不在包内";
    return std::nullopt;
  }
  std::optional<ResStringPool> typeStrings = ResStringPool::parse(bytes.substr(typeStringsAt), why);
  if (!typeStrings) return std::nullopt;
  std::optional<ResStringPool> keyStrings = ResStringPool::parse(bytes.substr(keyStringsAt), why);
  if (!keyStrings) return std::nullopt;
  package.typeStrings = std::move(*typeStrings);
  package.keyStrings = std::move(*keyStrings);

  std::size_t at = header->headerSize;
  while (at < header->size) {
    const BytesView rest = bytes.substr(at);
    const std::optional<ChunkHeader> chunk = readChunkHeader(rest, why);
    if (!chunk) return std::nullopt;
    const BytesView chunkBytes = rest.substr(0, chunk->size);
    if (chunk->type == kTableTypeSpecType) {
      if (chunk->headerSize < TableTypeSpecHeader::kSize ||
          4ull * read32(chunkBytes.data() + TableTypeSpecHeader::kEntryCountAt) > chunk->size - chunk->headerSize) {
        why = "资源表的类型说明超出了数据块";
        return std::nullopt;
      }
    } else if (chunk->type == kTableTypeType) {
      std::optional<Type> type = parseType(chunkBytes, at, package, globalStringCount, why);
      if (!type) return std::nullopt;
      package.types.push_back(std::move(*type));
    }
    at += chunk->size;
  }
  return package;
}

std::optional<ResourceTable::Type> ResourceTable::parseType(BytesView chunk, std::size_t chunkOffset,
                                                            const Package& package,
                                                            std::uint32_t globalStringCount, std::string& why) {
  const std::uint16_t headerSize = read16(chunk.data() + ChunkHeaderFields::kHeaderSizeAt);
  if (headerSize < TableTypeHeader::kConfigAt + 4) {
    why = "资源表的类型块头不完整";
    return std::nullopt;
  }
  Type type;
  type.id = static_cast<std::uint8_t>(chunk[TableTypeHeader::kIdAt]);
  const std::uint8_t flags = static_cast<std::uint8_t>(chunk[TableTypeHeader::kFlagsAt]);
  const std::uint32_t entryCount = read32(chunk.data() + TableTypeHeader::kEntryCountAt);
  const std::uint32_t entriesStart = read32(chunk.data() + TableTypeHeader::kEntriesStartAt);
  // The configuration starts with its own size.
  const std::uint32_t configSize = read32(chunk.data() + TableTypeHeader::kConfigAt);
  if (configSize < 4 || configSize > headerSize - TableTypeHeader::kConfigAt) {
    why = failureAt("资源表的配置超出了类型块头", type.id);
    return std::nullopt;
  }
  if (type.id == 0 || type.id - 1u < package.typeIdOffset ||
      type.id - 1u - package.typeIdOffset >= package.typeStrings.size()) {
    why = failureAt("资源表的类型编号没有名字", type.id);
    return std::nullopt;
  }
  type.config.raw.assign(chunk.substr(TableTypeHeader::kConfigAt, configSize));
  const bool sparse = (flags & TableTypeHeader::kSparseFlag) != 0;
  const bool offset16 = (flags & TableTypeHeader::kOffset16Flag) != 0;
  const std::uint64_t offsetsSize = static_cast<std::uint64_t>(entryCount) * (offset16 ? 2 : 4);
  if (headerSize + offsetsSize > chunk.size() || entriesStart > chunk.size() ||
      (entryCount > 0 && entriesStart < headerSize + offsetsSize)) {
    why = failureAt("资源表的条目表超出了类型块", type.id);
    return std::nullopt;
  }
  const BytesView entries = chunk.substr(entriesStart);
  for (std::uint32_t i = 0; i < entryCount; ++i) {
    const char* slot = chunk.data() + headerSize + (offset16 ? 2ull : 4ull) * i;
    std::uint32_t index = i;
    std::uint64_t offset;
    if (sparse) {
      index = read16(slot);
      offset = 4ull * read16(slot + 2);
    } else if (offset16) {
      const std::uint16_t value = read16(slot);
      if (value == kNoOffset16) continue;
      offset = 4ull * value;
    } else {
      offset = read32(slot);
      if (offset == kNoIndex) continue;
    }
    if (offset + TableEntryHeader::kSize > entries.size()) {
      why = failureAt("资源表的条目超出了类型块", type.id);
      return std::nullopt;
    }
    const char* record = entries.data() + offset;
    Entry entry;
    entry.index = static_cast<std::uint16_t>(index);
    entry.slotOffset = chunkOffset + headerSize + (offset16 ? 2ull : 4ull) * i;
    entry.slotWidth = sparse ? 0 : (offset16 ? 2 : 4);
    const std::uint16_t entryFlags = read16(record + TableEntryHeader::kFlagsAt);
    if (entryFlags & TableEntryHeader::kCompactFlag) {
      // The value's type is the flags' high byte.
      entry.key = read16(record + TableEntryHeader::kCompactKeyAt);
      entry.value = ResValue{ResValue::kSize, 0, static_cast<std::uint8_t>(entryFlags >> 8),
                             read32(record + TableEntryHeader::kCompactDataAt)};
      entry.dataOffset = chunkOffset + entriesStart + offset + TableEntryHeader::kCompactDataAt;
    } else {
      const std::uint16_t size = read16(record + TableEntryHeader::kSizeAt);
      entry.key = read32(record + TableEntryHeader::kKeyAt);
      entry.complex = (entryFlags & TableEntryHeader::kComplexFlag) != 0;
      if (size < TableEntryHeader::kSize || offset + size > entries.size()) {
        why = failureAt("资源表的条目超出了类型块", type.id);
        return std::nullopt;
      }
      if (entry.complex) {
        if (size < TableMapEntryHeader::kSize) {
          why = failureAt("资源表的复合条目不完整", type.id);
          return std::nullopt;
        }
        entry.parent = read32(record + TableMapEntryHeader::kParentAt);
        const std::uint32_t count = read32(record + TableMapEntryHeader::kCountAt);
        if (offset + size + std::uint64_t{TableMap::kSize} * count > entries.size()) {
          why = failureAt("资源表的复合条目超出了类型块", type.id);
          return std::nullopt;
        }
        for (std::uint32_t item = 0; item < count; ++item) {
          const std::uint64_t mapAt = offset + size + std::uint64_t{TableMap::kSize} * item;
          const char* map = entries.data() + mapAt;
          entry.items.emplace_back(read32(map + TableMap::kNameAt), ResValue::read(map + TableMap::kValueAt));
          // Where the value's data lies: after its size, its zero byte and its type.
          entry.itemDataOffsets.push_back(chunkOffset + entriesStart + mapAt + TableMap::kValueAt + 4);
        }
      } else {
        if (offset + size + ResValue::kSize > entries.size()) {
          why = failureAt("资源表的条目的值超出了类型块", type.id);
          return std::nullopt;
        }
        entry.value = ResValue::read(record + size);
        entry.dataOffset = chunkOffset + entriesStart + offset + size + 4;  // after the value's size, zero byte and type
      }
    }
    if (entry.key >= package.keyStrings.size()) {
      why = failureAt("资源表的条目的键名超出了键名字符串池", type.id);
      return std::nullopt;
    }
    auto badString = [&](const ResValue& value) { return value.type == ResValue::String && value.data >= globalStringCount; };
    bool bad = !entry.complex && badString(entry.value);
    for (const auto& item : entry.items) bad = bad || badString(item.second);
    if (bad) {
      why = failureAt("资源表的字符串值超出了全局字符串池", type.id);
      return std::nullopt;
    }
    type.entries.push_back(std::move(entry));
  }
  std::sort(type.entries.begin(), type.entries.end(), [](const Entry& a, const Entry& b) { return a.index < b.index; });
  return type;
}

Bytes ResourceTable::write() const {
  Bytes out = header_;
  for (const Child& child : children_) {
    switch (child.kind) {
      case Child::Kind::GlobalStrings: out += globalStrings_.write(); break;
      case Child::Kind::Package: out += packages_[child.package].bytes; break;
      case Child::Kind::Other: out += child.bytes; break;
    }
  }
  write32(out.data() + ChunkHeaderFields::kSizeAt, static_cast<std::uint32_t>(out.size()));
  out += trailing_;
  return out;
}

const ResourceTable::Package* ResourceTable::package(std::uint32_t id) const {
  for (const Package& package : packages_) {
    if (package.id == (id >> 24)) return &package;
  }
  return nullptr;
}

const ResourceTable::Entry* ResourceTable::entry(const Type& type, std::uint16_t index) {
  const auto found = std::lower_bound(type.entries.begin(), type.entries.end(), index,
                                      [](const Entry& entry, std::uint16_t wanted) { return entry.index < wanted; });
  return found != type.entries.end() && found->index == index ? &*found : nullptr;
}

std::vector<std::uint32_t> ResourceTable::ids() const {
  std::set<std::uint32_t> ids;
  for (const Package& package : packages_) {
    for (const Type& type : package.types) {
      for (const Entry& entry : type.entries) ids.insert((package.id << 24) | (type.id << 16u) | entry.index);
    }
  }
  return {ids.begin(), ids.end()};
}

std::optional<std::uint32_t> ResourceTable::findId(TextView typeName, TextView entryName) const {
  for (const Package& package : packages_) {
    const std::optional<std::uint32_t> typeIndex = package.typeStrings.find(typeName);
    const std::optional<std::uint32_t> key = package.keyStrings.find(entryName);
    if (!typeIndex || !key) continue;
    const std::uint32_t typeId = *typeIndex + 1 + package.typeIdOffset;
    for (const Type& type : package.types) {
      if (type.id != typeId) continue;
      for (const Entry& entry : type.entries) {
        if (entry.key == *key) return (package.id << 24) | (typeId << 16) | entry.index;
      }
    }
  }
  return std::nullopt;
}

std::optional<ResourceName> ResourceTable::nameOf(std::uint32_t id) const {
  const Package* package = this->package(id);
  if (!package) return std::nullopt;
  const std::uint32_t typeId = (id >> 16) & 0xff;
  for (const Type& type : package->types) {
    if (type.id != typeId) continue;
    if (const Entry* entry = this->entry(type, static_cast<std::uint16_t>(id & 0xffff))) {
      return ResourceName{package->name, package->typeStrings.string(typeId - 1 - package->typeIdOffset).value_or(Text()),
                          package->keyStrings.string(entry->key).value_or(Text())};
    }
  }
  return std::nullopt;
}

std::vector<ResourceValue> ResourceTable::values(std::uint32_t id) const {
  std::vector<ResourceValue> out;
  const Package* package = this->package(id);
  if (!package) return out;
  const std::uint32_t typeId = (id >> 16) & 0xff;
  for (const Type& type : package->types) {
    if (type.id != typeId) continue;
    if (const Entry* entry = this->entry(type, static_cast<std::uint16_t>(id & 0xffff))) {
      out.push_back(ResourceValue{&type.config, entry->complex, entry->value, entry->parent, entry->items});
    }
  }
  return out;
}

std::vector<ResourceTable::StringPlace> ResourceTable::stringPlaces(std::uint32_t id) const {
  std::vector<StringPlace> places;
  std::set<std::uint32_t> seen;
  std::vector<std::pair<std::uint32_t, int>> pending{{id, 0}};
  while (!pending.empty()) {
    const auto [current, depth] = pending.back();
    pending.pop_back();
    if (!seen.insert(current).second) continue;
    for (std::size_t p = 0; p < packages_.size(); ++p) {
      const Package& package = packages_[p];
      if (package.id != (current >> 24)) continue;
      for (std::size_t t = 0; t < package.types.size(); ++t) {
        const Type& type = package.types[t];
        if (type.id != ((current >> 16) & 0xff)) continue;
        const Entry* entry = this->entry(type, static_cast<std::uint16_t>(current & 0xffff));
        if (!entry || entry->complex) continue;
        if (entry->value.type == ResValue::String) {
          places.push_back(StringPlace{p, t, static_cast<std::size_t>(entry - type.entries.data()), -1});
        } else if (entry->value.isReference() && entry->value.data != 0 && depth < kDeepestReference) {
          pending.emplace_back(entry->value.data, depth + 1);
        }
      }
    }
  }
  return places;
}

std::vector<ConfigString> ResourceTable::strings(std::uint32_t id) const {
  std::vector<ConfigString> out;
  for (const StringPlace& place : stringPlaces(id)) {
    const Type& type = packages_[place.package].types[place.type];
    out.push_back(ConfigString{&type.config, globalStrings_.string(type.entries[place.entry].value.data).value_or(Text())});
  }
  return out;
}

ResValue& ResourceTable::valueAt(const StringPlace& place) {
  Entry& entry = packages_[place.package].types[place.type].entries[place.entry];
  return place.item < 0 ? entry.value : entry.items[static_cast<std::size_t>(place.item)].second;
}

const ResValue& ResourceTable::valueAt(const StringPlace& place) const {
  const Entry& entry = packages_[place.package].types[place.type].entries[place.entry];
  return place.item < 0 ? entry.value : entry.items[static_cast<std::size_t>(place.item)].second;
}

std::size_t ResourceTable::applyStringChanges(const std::vector<StringChange>& changes) {
  if (changes.empty()) return 0;
  // How many values name each string, all over the table, and the new values
  // the changes give it.
  std::map<std::uint32_t, std::size_t> uses;
  std::map<std::uint32_t, std::size_t> changing;
  std::map<std::uint32_t, std::set<Text>> newValues;
  for (const StringChange& change : changes) {
    const std::uint32_t index = valueAt(change.place).data;
    uses[index] = 0;
    ++changing[index];
    newValues[index].insert(change.value);
  }
  for (const Package& package : packages_) {
    for (const Type& type : package.types) {
      for (const Entry& entry : type.entries) {
        if (!entry.complex && entry.value.type == ResValue::String) {
          if (auto found = uses.find(entry.value.data); found != uses.end()) ++found->second;
        }
        for (const auto& item : entry.items) {
          if (item.second.type != ResValue::String) continue;
          if (auto found = uses.find(item.second.data); found != uses.end()) ++found->second;
        }
      }
    }
  }
  std::set<std::uint32_t> inPlace;
  for (const auto& [index, count] : uses) {
    if (count == changing[index] && newValues[index].size() == 1 && globalStrings_.spans(index).empty() &&
        globalStrings_.setString(index, *newValues[index].begin())) {
      inPlace.insert(index);
    }
  }
  for (const StringChange& change : changes) {
    ResValue& value = valueAt(change.place);
    if (inPlace.count(value.data)) continue;
    const std::uint32_t index = globalStrings_.findOrAdd(change.value);
    value.data = index;
    Package& package = packages_[change.place.package];
    const Entry& entry = package.types[change.place.type].entries[change.place.entry];
    const std::size_t at =
        change.place.item < 0 ? entry.dataOffset : entry.itemDataOffsets[static_cast<std::size_t>(change.place.item)];
    write32(package.bytes.data() + at, index);
  }
  return changes.size();
}

std::size_t ResourceTable::setString(std::uint32_t id, TextView value) {
  std::vector<StringChange> changes;
  for (const StringPlace& place : stringPlaces(id)) changes.push_back({place, Text(value)});
  return applyStringChanges(changes);
}

std::size_t ResourceTable::editString(std::uint32_t id, const StringEdit& edit) {
  std::vector<StringChange> changes;
  for (const StringPlace& place : stringPlaces(id)) {
    const ResValue& value = valueAt(place);
    const Text text = globalStrings_.string(value.data).value_or(Text());
    const ResTableConfig& config = packages_[place.package].types[place.type].config;
    if (std::optional<Text> changed = edit(config, text); changed && *changed != text) {
      changes.push_back({place, std::move(*changed)});
    }
  }
  return applyStringChanges(changes);
}

std::size_t ResourceTable::editTextStrings(const StringEdit& edit) {
  std::vector<StringChange> changes;
  for (std::size_t p = 0; p < packages_.size(); ++p) {
    const Package& package = packages_[p];
    for (std::size_t t = 0; t < package.types.size(); ++t) {
      const Type& type = package.types[t];
      const Text typeName = package.typeStrings.string(type.id - 1 - package.typeIdOffset).value_or(Text());
      if (typeName != u"string" && typeName != u"array" && typeName != u"plurals") continue;
      for (std::size_t e = 0; e < type.entries.size(); ++e) {
        const Entry& entry = type.entries[e];
        auto offer = [&](const ResValue& value, int item) {
          if (value.type != ResValue::String || !globalStrings_.spans(value.data).empty()) return;
          const Text text = globalStrings_.string(value.data).value_or(Text());
          if (std::optional<Text> changed = edit(type.config, text); changed && *changed != text) {
            changes.push_back({StringPlace{p, t, e, item}, std::move(*changed)});
          }
        };
        if (!entry.complex) offer(entry.value, -1);
        for (std::size_t i = 0; i < entry.items.size(); ++i) offer(entry.items[i].second, static_cast<int>(i));
      }
    }
  }
  return applyStringChanges(changes);
}

bool ResourceTable::renamePackage(TextView from, TextView to) {
  constexpr std::size_t kNameUnits = TablePackageHeader::kNameUnits;
  if (to.size() >= kNameUnits) return false;
  bool renamed = false;
  for (Package& package : packages_) {
    if (package.name != from) continue;
    for (std::size_t i = 0; i < kNameUnits; ++i) {
      res::write16(package.bytes.data() + TablePackageHeader::kNameAt + 2 * i, i < to.size() ? to[i] : 0);
    }
    package.name = Text(to);
    renamed = true;
  }
  return renamed;
}

std::vector<std::string> ResourceTable::filePaths(std::uint32_t id) const {
  std::vector<std::string> out;
  for (const StringPlace& place : stringPlaces(id)) {
    const Type& type = packages_[place.package].types[place.type];
    const Text path = globalStrings_.string(type.entries[place.entry].value.data).value_or(Text());
    const std::string utf8 = platform::encodeUtf8(path);
    if (!utf8.empty() && std::find(out.begin(), out.end(), utf8) == out.end()) out.push_back(utf8);
  }
  return out;
}

bool ResourceTable::removeValue(std::uint32_t id, const ResTableConfig& config) {
  for (Package& package : packages_) {
    if (package.id != (id >> 24)) continue;
    for (Type& type : package.types) {
      if (type.id != ((id >> 16) & 0xff) || !(type.config == config)) continue;
      const auto found = std::find_if(type.entries.begin(), type.entries.end(),
                                      [&](const Entry& entry) { return entry.index == (id & 0xffff); });
      if (found == type.entries.end() || found->slotWidth == 0) return false;
      char* slot = package.bytes.data() + found->slotOffset;
      if (found->slotWidth == 4) {
        write32(slot, kNoIndex);
      } else {
        slot[0] = slot[1] = static_cast<char>(0xff);
      }
      type.entries.erase(found);
      return true;
    }
  }
  return false;
}

}  // namespace pendrok
