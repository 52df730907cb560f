// A compiled XML file as a package holds it: AndroidManifest.xml and every
// XML file under res/ (an adaptive icon's description, a provider's paths).
// The file is one XML chunk holding a string pool, a resource map (the
// resource ids of the attribute names, string for string: the name at index
// i has the id at index i) and the nodes: namespaces opened and closed,
// elements started and ended with their attributes, and text. An attribute
// has its name, its raw text (a string of the pool, or none) and its typed
// value.
//
// The file is read whole; attributes' values can be set to strings, which
// are taken from or added to the pool after the names the resource map
// covers, so the correspondence stays. Written back, every node keeps its
// bytes but for the values that were set; an untouched file is written back
// byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "package/ResChunk.h"
#include "package/ResStringPool.h"

namespace pendrok {

// Resource ids of the attributes of the android namespace that the manifest's
// readers and editors look at.
namespace android_attr {
constexpr std::uint32_t kLabel = 0x01010001;
constexpr std::uint32_t kIcon = 0x01010002;
constexpr std::uint32_t kName = 0x01010003;
constexpr std::uint32_t kPermission = 0x01010006;
constexpr std::uint32_t kReadPermission = 0x01010007;
constexpr std::uint32_t kWritePermission = 0x01010008;
constexpr std::uint32_t kAuthorities = 0x01010018;
constexpr std::uint32_t kTargetActivity = 0x01010202;
constexpr std::uint32_t kDrawable = 0x01010199;
constexpr std::uint32_t kBackupAgent = 0x0101027f;
constexpr std::uint32_t kRoundIcon = 0x0101052c;
constexpr std::uint32_t kAppComponentFactory = 0x0101057a;
constexpr std::uint32_t kMinSdkVersion = 0x0101020c;
// res/xml: a searchable's and a sync adapter's provider authority.
constexpr std::uint32_t kSearchSuggestAuthority = 0x010101d6;
constexpr std::uint32_t kContentAuthority = 0x01010290;
}  // namespace android_attr

constexpr char16_t kAndroidNamespace[] = u"http://schemas.android.com/apk/res/android";

struct BinaryXmlAttribute {
  std::uint32_t ns = res::kNoIndex;        // the namespace's URI, a pool index
  std::uint32_t name = res::kNoIndex;      // pool index
  std::uint32_t rawValue = res::kNoIndex;  // the text as written, a pool index or none
  res::ResValue value;
};

struct BinaryXmlNode {
  enum class Kind { StartNamespace, EndNamespace, StartElement, EndElement, Text, Other };

  Kind kind = Kind::Other;
  std::uint32_t lineNumber = 0;
  // StartNamespace, EndNamespace: the prefix and the URI. StartElement,
  // EndElement: the element's namespace URI and name. Text: the text, and
  // name none. Pool indexes, or none.
  std::uint32_t ns = res::kNoIndex;
  std::uint32_t name = res::kNoIndex;
  std::vector<BinaryXmlAttribute> attributes;  // StartElement only
  res::ResValue textValue;               // Text only
  // The element's depth: 0 for the root element; an EndElement has its
  // StartElement's depth.
  int depth = 0;
};

// A start element as the walk of a file's elements gives it.
struct BinaryXmlElement {
  std::size_t node = 0;  // its index in nodes()
  int depth = 0;         // 0 for the root element
  Text name;
};

class BinaryXml {
 public:
  // Reads a compiled XML file. nullopt, with the reason in `why`, for a file
  // that is not one or is damaged: a chunk outside its parent, a string index
  // beyond the pool, an attribute outside its node, elements that do not nest.
  static std::optional<BinaryXml> parse(BytesView file, std::string& why);

  // The file, with the values set since it was read.
  Bytes write() const;

  const ResStringPool& strings() const { return strings_; }
  const std::vector<std::uint32_t>& resourceMap() const { return resourceMap_; }
  const std::vector<BinaryXmlNode>& nodes() const { return nodes_; }

  // Every start element, in the file's order, with its depth and name: the
  // one walk of the elements that the file's readers and editors share.
  std::vector<BinaryXmlElement> startElements() const;
  // The first start element of that name at that depth (the root element:
  // depth 0); nullopt when there is none.
  std::optional<std::size_t> findElement(TextView name, int depth) const;

  // The pool's string at `index`; empty for none.
  Text string(std::uint32_t index) const;
  // The resource id the map gives the attribute's name; 0 for none.
  std::uint32_t resourceId(const BinaryXmlAttribute& attribute) const;
  // The attribute's text: its raw value, else its typed value when that is a
  // string. nullopt for an attribute holding another type (a reference, a
  // number).
  std::optional<Text> stringValue(const BinaryXmlAttribute& attribute) const;

  // The index in `node.attributes` of the attribute with this resource id
  // (an android: attribute), or, when no attribute's name has an id, of the
  // one of that name in the android namespace; nullopt when there is none.
  std::optional<std::size_t> findAndroidAttribute(const BinaryXmlNode& node, std::uint32_t resourceId,
                                                  TextView name) const;
  // The index of the attribute of that name without a namespace (the
  // manifest's `package`); nullopt when there is none.
  std::optional<std::size_t> findPlainAttribute(const BinaryXmlNode& node, TextView name) const;

  // Makes the attribute a string: its raw value and its typed value both
  // name `value` in the pool (an equal string reused, else one added).
  // False for indexes outside the file.
  bool setStringValue(std::size_t node, std::size_t attribute, TextView value);

  // Removes the attribute from its element's start. The file is read again
  // from what is left, so the indexes of nodes and attributes after it move.
  // False for indexes outside the file.
  bool removeAttribute(std::size_t node, std::size_t attribute);
  // Removes the element that starts at `node`: its start, its children and
  // its end. The nodes after it move up. False when `node` starts no element.
  bool removeElement(std::size_t node);

 private:
  struct NodePlace {
    std::size_t chunkOffset = 0;                 // of the node's chunk in original_
    std::vector<std::size_t> attributeOffsets;   // of each attribute in original_
  };

  // The file as write() gives it, `node`'s chunk (through `lastNode`'s)
  // replaced by `replacement`, read again into this one.
  bool replaceNodes(std::size_t node, std::size_t lastNode, BytesView replacement);

  ResStringPool strings_;
  std::vector<std::uint32_t> resourceMap_;
  std::vector<BinaryXmlNode> nodes_;
  std::vector<NodePlace> places_;
  Bytes original_;           // the file as read, values set since patched in
  std::size_t poolOffset_ = 0;  // where the pool chunk lies in original_
  std::size_t poolSize_ = 0;
};

// The package attribute of a binary manifest's root; empty when it has none.
Text manifestPackage(const BinaryXml& manifest);

// The minSdkVersion of a binary manifest's first <uses-sdk>: a number, a
// number written as text, or 1 (what Android assumes) when it names none,
// names a preview's code name or is out of range.
int manifestMinSdk(const BinaryXml& manifest);

}  // namespace pendrok
