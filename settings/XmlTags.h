// A light reading of the XML texts apktool writes (the manifest, the string
// resources): where each start tag and each attribute value stands, and which
// stretches are character data. It does not check the document; it only
// finds places, so that a change can rewrite one value and leave every other
// byte of the file as it was. A text that stops making sense ends the reading:
// what follows it is never a place.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Text.h"

namespace pendrok {

// A stretch of the text: `start` and `length` in code units.
struct TextSpan {
  std::size_t start = 0;
  std::size_t length = 0;

  std::size_t end() const { return start + length; }
  TextView in(TextView text) const { return text.substr(start, length); }
};

struct XmlAttribute {
  TextView name;   // "android:label"
  TextSpan value;  // between the quotes, as written (entities not decoded)
};

struct XmlStartTag {
  TextView name;  // "application"
  TextSpan tag;   // from '<' to '>' inclusive
  bool selfClosing = false;
  std::vector<XmlAttribute> attributes;

  // The value span of the attribute of that name, when the tag has it.
  std::optional<TextSpan> attribute(TextView attributeName) const;
};

// The structure found in one reading: start tags in document order, and the
// character data between markup (comments, processing instructions, CDATA
// sections, declarations and tags are markup).
struct XmlLayout {
  std::vector<XmlStartTag> startTags;
  std::vector<TextSpan> characterData;
  // The position of the first end tag `</name>` at or after `from`; nullopt
  // when none follows (the reading's end tags, by position).
  std::optional<std::size_t> endTag(TextView name, std::size_t from) const;

  std::vector<std::pair<TextView, std::size_t>> endTags;
};

// Reads `xml`; the views point into it, so it must outlive the layout.
XmlLayout readXmlLayout(TextView xml);

// One replacement of a span by new text.
struct SpanEdit {
  TextSpan span;
  Text replacement;
};

// Applies edits whose spans do not overlap, in any order given.
void applySpanEdits(Text& text, std::vector<SpanEdit> edits);

}  // namespace pendrok
