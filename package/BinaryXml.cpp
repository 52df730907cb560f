#include "package/BinaryXml.h"

#include <algorithm>
#include <string>

#include "platform/CodePages.h"

namespace pendrok {

using namespace res;

namespace {


std::size_t extensionSize(std::uint16_t type) {
  switch (type) {
    case kXmlStartNamespaceType:
    case kXmlEndNamespaceType:
    case kXmlEndElementType:
      return 8;
    case kXmlStartElementType:
      return 20;
    case kXmlCdataType:
      return 12;
    default:
      return 0;
  }
}

BinaryXmlNode::Kind kindOf(std::uint16_t type) {
  switch (type) {
    case kXmlStartNamespaceType:
      return BinaryXmlNode::Kind::StartNamespace;
    case kXmlEndNamespaceType:
      return BinaryXmlNode::Kind::EndNamespace;
    case kXmlStartElementType:
      return BinaryXmlNode::Kind::StartElement;
    case kXmlEndElementType:
      return BinaryXmlNode::Kind::EndElement;
    case kXmlCdataType:
      return BinaryXmlNode::Kind::Text;
    default:
      return BinaryXmlNode::Kind::Other;
  }
}

}  // namespace

std::optional<BinaryXml> BinaryXml::parse(BytesView file, std::string& why) {
  const std::optional<ChunkHeader> header = readChunkHeader(file, why);
  if (!header) return std::nullopt;
  if (header->type != kXmlType) {
    why = "不是编译过的XML文件";
    return std::nullopt;
  }
  BinaryXml xml;
  xml.original_.assign(file);
  bool havePool = false;
  int depth = 0;
  std::size_t at = header->headerSize;
  while (at < header->size) {
    const BytesView rest = file.substr(at, header->size - at);
    const std::optional<ChunkHeader> chunk = readChunkHeader(rest, why);
    if (!chunk) return std::nullopt;
    const BytesView bytes = rest.substr(0, chunk->size);
    if (chunk->type == kStringPoolType && !havePool) {
      std::optional<ResStringPool> pool = ResStringPool::parse(bytes, why);
      if (!pool) return std::nullopt;
      xml.strings_ = std::move(*pool);
      xml.poolOffset_ = at;
      xml.poolSize_ = chunk->size;
      havePool = true;
    } else if (chunk->type == kXmlResourceMapType && xml.resourceMap_.empty()) {
      for (std::size_t id = chunk->headerSize; id + 4 <= chunk->size; id += 4) {
        xml.resourceMap_.push_back(read32(bytes.data() + id));
      }
    } else if (kindOf(chunk->type) != BinaryXmlNode::Kind::Other) {
      if (!havePool) {
        why = "XML节点出现在字符串池之前";
        return std::nullopt;
      }
      if (chunk->headerSize < XmlNodeHeader::kSize || chunk->size - chunk->headerSize < extensionSize(chunk->type)) {
        why = "XML节点不完整";
        return std::nullopt;
      }
      const std::uint32_t stringCount = xml.strings_.size();
      auto validString = [&](std::uint32_t index) { return index == kNoIndex || index < stringCount; };
      auto validValue = [&](const ResValue& value) { return value.type != ResValue::String || value.data < stringCount; };
      BinaryXmlNode node;
      NodePlace place;
      place.chunkOffset = at;
      node.kind = kindOf(chunk->type);
      node.lineNumber = read32(bytes.data() + XmlNodeHeader::kLineNumberAt);
      const char* extension = bytes.data() + chunk->headerSize;
      if (node.kind == BinaryXmlNode::Kind::Text) {
        node.ns = read32(extension + XmlTextExtension::kDataAt);
        node.textValue = ResValue::read(extension + XmlTextExtension::kTypedDataAt);
      } else {
        node.ns = read32(extension + XmlNamePairExtension::kFirstAt);
        node.name = read32(extension + XmlNamePairExtension::kSecondAt);
      }
      if (!validString(node.ns) || !validString(node.name) || !validValue(node.textValue)) {
        why = "XML节点的字符串编号超出了字符串池（第 " + std::to_string(node.lineNumber) + " 行）";
        return std::nullopt;
      }
      if (node.kind == BinaryXmlNode::Kind::StartElement) {
        const std::size_t attributeStart = read16(extension + XmlAttributeExtension::kAttributeStartAt);
        const std::size_t attributeSize = read16(extension + XmlAttributeExtension::kAttributeSizeAt);
        const std::size_t attributeCount = read16(extension + XmlAttributeExtension::kAttributeCountAt);
        const std::size_t room = chunk->size - chunk->headerSize;
        if (attributeCount > 0 && (attributeSize < XmlAttributeRecord::kSize || attributeStart > room ||
                                   attributeCount * attributeSize > room - attributeStart)) {
          why = "XML元素的属性超出了节点（第 " + std::to_string(node.lineNumber) + " 行）";
          return std::nullopt;
        }
        for (std::size_t i = 0; i < attributeCount; ++i) {
          const std::size_t offset = chunk->headerSize + attributeStart + i * attributeSize;
          const char* record = bytes.data() + offset;
          BinaryXmlAttribute attribute{read32(record + XmlAttributeRecord::kNamespaceAt), read32(record + XmlAttributeRecord::kNameAt),
                                       read32(record + XmlAttributeRecord::kRawValueAt),
                                       ResValue::read(record + XmlAttributeRecord::kTypedValueAt)};
          if (!validString(attribute.ns) || attribute.name >= stringCount || !validString(attribute.rawValue) ||
              !validValue(attribute.value)) {
            why = "XML属性的字符串编号超出了字符串池（第 " + std::to_string(node.lineNumber) + " 行）";
            return std::nullopt;
          }
          node.attributes.push_back(attribute);
          place.attributeOffsets.push_back(at + offset);
        }
        node.depth = depth++;
      } else if (node.kind == BinaryXmlNode::Kind::EndElement) {
        if (depth == 0) {
          why = "XML元素的结束没有对应的开始（第 " + std::to_string(node.lineNumber) + " 行）";
          return std::nullopt;
        }
        node.depth = --depth;
      } else {
        node.depth = depth;
      }
      xml.nodes_.push_back(std::move(node));
      xml.places_.push_back(std::move(place));
    }
    at += chunk->size;
  }
  if (!havePool) {
    why = "编译过的XML文件没有字符串池";
    return std::nullopt;
  }
  if (depth != 0) {
    why = "XML元素没有结束";
    return std::nullopt;
  }
  return xml;
}

Bytes BinaryXml::write() const {
  if (!strings_.changed()) return original_;
  const Bytes pool = strings_.write();
  Bytes out;
  out.reserve(original_.size() + pool.size() - poolSize_);
  out.append(original_, 0, poolOffset_);
  out += pool;
  out.append(original_, poolOffset_ + poolSize_);
  const std::uint32_t oldSize = read32(original_.data() + ChunkHeaderFields::kSizeAt);
  write32(out.data() + ChunkHeaderFields::kSizeAt, static_cast<std::uint32_t>(oldSize + pool.size() - poolSize_));
  return out;
}

std::vector<BinaryXmlElement> BinaryXml::startElements() const {
  std::vector<BinaryXmlElement> elements;
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    const BinaryXmlNode& node = nodes_[n];
    if (node.kind == BinaryXmlNode::Kind::StartElement) elements.push_back({n, node.depth, string(node.name)});
  }
  return elements;
}

std::optional<std::size_t> BinaryXml::findElement(TextView name, int depth) const {
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    const BinaryXmlNode& node = nodes_[n];
    if (node.kind == BinaryXmlNode::Kind::StartElement && node.depth == depth && string(node.name) == name) return n;
  }
  return std::nullopt;
}

Text BinaryXml::string(std::uint32_t index) const { return strings_.string(index).value_or(Text()); }

std::uint32_t BinaryXml::resourceId(const BinaryXmlAttribute& attribute) const {
  return attribute.name < resourceMap_.size() ? resourceMap_[attribute.name] : 0;
}

std::optional<Text> BinaryXml::stringValue(const BinaryXmlAttribute& attribute) const {
  if (attribute.rawValue != kNoIndex) return strings_.string(attribute.rawValue);
  if (attribute.value.type == ResValue::String) return strings_.string(attribute.value.data);
  return std::nullopt;
}

std::optional<std::size_t> BinaryXml::findAndroidAttribute(const BinaryXmlNode& node, std::uint32_t resourceId,
                                                           TextView name) const {
  for (std::size_t i = 0; i < node.attributes.size(); ++i) {
    if (this->resourceId(node.attributes[i]) == resourceId) return i;
  }
  for (std::size_t i = 0; i < node.attributes.size(); ++i) {
    const BinaryXmlAttribute& attribute = node.attributes[i];
    if (this->resourceId(attribute) == 0 && string(attribute.ns) == kAndroidNamespace &&
        string(attribute.name) == name) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> BinaryXml::findPlainAttribute(const BinaryXmlNode& node, TextView name) const {
  for (std::size_t i = 0; i < node.attributes.size(); ++i) {
    const BinaryXmlAttribute& attribute = node.attributes[i];
    if (attribute.ns == kNoIndex && string(attribute.name) == name) return i;
  }
  return std::nullopt;
}

bool BinaryXml::setStringValue(std::size_t node, std::size_t attribute, TextView value) {
  if (node >= nodes_.size() || attribute >= nodes_[node].attributes.size()) return false;
  const std::uint32_t index = strings_.findOrAdd(value);
  BinaryXmlAttribute& target = nodes_[node].attributes[attribute];
  target.rawValue = index;
  target.value.type = ResValue::String;
  target.value.data = index;
  if (target.value.size == 0) target.value.size = ResValue::kSize;
  char* record = original_.data() + places_[node].attributeOffsets[attribute];
  target.value.writeTo(record + XmlAttributeRecord::kTypedValueAt);
  write32(record + XmlAttributeRecord::kRawValueAt, index);
  return true;
}

bool BinaryXml::replaceNodes(std::size_t node, std::size_t lastNode, BytesView replacement) {
  const Bytes file = write();
  // Every node lies after the pool; the pool may have grown since the read.
  const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(file.size()) - static_cast<std::ptrdiff_t>(original_.size());
  const std::size_t start = places_[node].chunkOffset + moved;
  const std::size_t end = places_[lastNode].chunkOffset + moved + read32(file.data() + places_[lastNode].chunkOffset + moved +
                                                                        ChunkHeaderFields::kSizeAt);
  Bytes out = file.substr(0, start);
  out += replacement;
  out.append(file, end);
  write32(out.data() + ChunkHeaderFields::kSizeAt, static_cast<std::uint32_t>(out.size()));
  std::string why;
  std::optional<BinaryXml> read = parse(out, why);
  if (!read) return false;
  *this = std::move(*read);
  return true;
}

bool BinaryXml::removeAttribute(std::size_t node, std::size_t attribute) {
  if (node >= nodes_.size() || attribute >= nodes_[node].attributes.size()) return false;
  const std::size_t chunkAt = places_[node].chunkOffset;
  const char* chunk = original_.data() + chunkAt;
  Bytes element(chunk, read32(chunk + ChunkHeaderFields::kSizeAt));
  const std::size_t headerSize = read16(chunk + ChunkHeaderFields::kHeaderSizeAt);
  char* extension = element.data() + headerSize;
  const std::size_t attributeSize = read16(extension + XmlAttributeExtension::kAttributeSizeAt);
  const std::size_t at = places_[node].attributeOffsets[attribute] - chunkAt;
  element.erase(at, attributeSize);
  extension = element.data() + headerSize;
  write16(extension + XmlAttributeExtension::kAttributeCountAt,
          static_cast<std::uint16_t>(nodes_[node].attributes.size() - 1));
  // The id, class and style attributes are named by their place, from 1.
  for (std::size_t field : {XmlAttributeExtension::kIdIndexAt, XmlAttributeExtension::kClassIndexAt,
                            XmlAttributeExtension::kStyleIndexAt}) {
    const std::uint16_t place = read16(extension + field);
    if (place == attribute + 1) {
      write16(extension + field, 0);
    } else if (place > attribute + 1) {
      write16(extension + field, static_cast<std::uint16_t>(place - 1));
    }
  }
  write32(element.data() + ChunkHeaderFields::kSizeAt, static_cast<std::uint32_t>(element.size()));
  return replaceNodes(node, node, element);
}

bool BinaryXml::removeElement(std::size_t node) {
  if (node >= nodes_.size() || nodes_[node].kind != BinaryXmlNode::Kind::StartElement) return false;
  std::size_t last = node + 1;
  while (last < nodes_.size() &&
         !(nodes_[last].kind == BinaryXmlNode::Kind::EndElement && nodes_[last].depth == nodes_[node].depth)) {
    ++last;
  }
  if (last == nodes_.size()) return false;
  return replaceNodes(node, last, {});
}

Text manifestPackage(const BinaryXml& manifest) {
  const std::optional<std::size_t> root = manifest.findElement(u"manifest", 0);
  if (!root) return {};
  const std::optional<std::size_t> index = manifest.findPlainAttribute(manifest.nodes()[*root], u"package");
  return index ? manifest.stringValue(manifest.nodes()[*root].attributes[*index]).value_or(Text()) : Text();
}

int manifestMinSdk(const BinaryXml& manifest) {
  for (const BinaryXmlElement& element : manifest.startElements()) {
    if (element.name != u"uses-sdk") continue;
    const BinaryXmlNode& node = manifest.nodes()[element.node];
    const std::optional<std::size_t> index =
        manifest.findAndroidAttribute(node, android_attr::kMinSdkVersion, u"minSdkVersion");
    if (!index) return 1;
    const BinaryXmlAttribute& minSdk = node.attributes[*index];
    if (minSdk.value.type == ResValue::IntDecimal || minSdk.value.type == ResValue::IntHex) {
      return minSdk.value.data >= 1 && minSdk.value.data < 100000 ? static_cast<int>(minSdk.value.data) : 1;
    }
    // A number written as text, or a preview's code name, which counts as the lowest.
    if (minSdk.value.type != ResValue::String) return 1;
    const std::string text = platform::encodeUtf8(manifest.stringValue(minSdk).value_or(Text()));
    try {
      return std::max(1, std::stoi(text));
    } catch (...) {
      return 1;
    }
  }
  return 1;
}

}  // namespace pendrok
