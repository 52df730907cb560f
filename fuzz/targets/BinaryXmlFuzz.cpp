// Input: a compiled XML file's bytes. It is either refused with a reason, or
// read; a file read is written back byte for byte, and setting its first
// attribute to a string changes that attribute alone: the file reads again,
// the resource map and every other attribute's text and type stay.
#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "package/BinaryXml.h"

namespace pendrok::fuzz {

void fuzzBinaryXml(BytesView data) {
  std::string why;
  std::optional<BinaryXml> xml = BinaryXml::parse(data, why);
  if (!xml) {
    check(!why.empty(), "a refusal without a reason");
    return;
  }
  check(xml->write() == data, "an untouched file is not written back as it was");

  std::size_t node = 0;
  while (node < xml->nodes().size() && xml->nodes()[node].attributes.empty()) ++node;
  if (node == xml->nodes().size()) return;
  const BinaryXml before = *xml;
  const Text value = u"com.fuzz.\u9f99" + decimalText(static_cast<long long>(data.size()));
  check(xml->setStringValue(node, 0, value), "an attribute could not be set");
  const Bytes written = xml->write();
  const std::optional<BinaryXml> again = BinaryXml::parse(written, why);
  check(again.has_value(), "a file with a value set does not read again");
  check(again->resourceMap() == before.resourceMap(), "the resource map changed");
  check(again->nodes().size() == before.nodes().size(), "nodes lost or added");
  for (std::size_t n = 0; n < before.nodes().size(); ++n) {
    const BinaryXmlNode& was = before.nodes()[n];
    const BinaryXmlNode& is = again->nodes()[n];
    check(was.kind == is.kind && was.depth == is.depth && was.attributes.size() == is.attributes.size(),
          "a node changed");
    check(before.string(was.name) == again->string(is.name), "a node's name changed");
    for (std::size_t a = 0; a < was.attributes.size(); ++a) {
      const BinaryXmlAttribute& old = was.attributes[a];
      const BinaryXmlAttribute& now = is.attributes[a];
      check(before.string(old.name) == again->string(now.name) && before.resourceId(old) == again->resourceId(now),
            "an attribute's name changed");
      if (n == node && a == 0) {
        check(again->stringValue(now) == value && now.value.type == res::ResValue::String, "the value was not set");
      } else {
        check(before.stringValue(old) == again->stringValue(now) && old.value.type == now.value.type &&
                  (old.value.type == res::ResValue::String || old.value.data == now.value.data),
              "another attribute's value changed");
      }
    }
  }
}

}  // namespace pendrok::fuzz
