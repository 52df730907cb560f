/*
 * Scans an XML text once from left to right and notes where its tags, attribute values and
 * character data stand, so that single values can be rewritten by position. Reader::read
 * alternates between a stretch of data and one piece of markup; markupEnd tells the kinds apart
 * and leaves start tags to startTag. In these methods npos means markup that makes no sense or
 * does not close, and it ends the reading with what was found so far. applySpanEdits then changes
 * the text; the names in a layout are views into the text that was read, while spans are plain
 * offsets.
 */
#include "settings/XmlTags.h"

#include <algorithm>

namespace pendrok {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
// What ends a tag's or an attribute's name.
bool endsName(char16_t c) { return isBlank(c) || c == u'=' || c == u'>' || c == u'/'; }

constexpr std::size_t npos = TextView::npos;

class Reader {
 public:
  explicit Reader(TextView xml) : xml_(xml) {}

  XmlLayout read() {
    XmlLayout layout;
    std::size_t at = 0;
    while (at < xml_.size()) {
      const std::size_t open = xml_.find(u'<', at);
      const std::size_t dataEnd = open == npos ? xml_.size() : open;
      // Blanks between tags count as data, but an empty stretch is not recorded: `<a>x</a>` gives
      // the one span {3, 1}.
      if (dataEnd > at) layout.characterData.push_back({at, dataEnd - at});
      if (open == npos) break;
      const std::size_t next = markupEnd(open, layout);
      if (next == npos) break;  // markup that does not close: stop here
      at = next;
    }
    return layout;
  }

 private:
  bool startsWith(std::size_t at, TextView prefix) const { return xml_.substr(at, prefix.size()) == prefix; }

  // Past the close of `terminator` searched from `from`, or npos.
  std::size_t past(std::size_t from, TextView terminator) const {
    const std::size_t found = xml_.find(terminator, from);
    return found == npos ? npos : found + terminator.size();
  }

  // Reads the markup that starts at `open` ('<'); the position after it.
  std::size_t markupEnd(std::size_t open, XmlLayout& layout) {
    // The longer openings must be tried before `<!`, or `<!-- a > b -->` would end at its first
    // '>'.
    if (startsWith(open, u"<!--")) return past(open + 4, u"-->");
    if (startsWith(open, u"<![CDATA[")) return past(open + 9, u"]]>");
    if (startsWith(open, u"<?")) return past(open + 2, u"?>");
    if (startsWith(open, u"<!")) return past(open + 2, u">");
    if (startsWith(open, u"</")) {
      const std::size_t close = past(open + 2, u">");
      if (close == npos) return npos;
      // `close` is one past the '>'. For `</a>` at 0 it is 4, which leaves a name of 4 - 1 - 2 = 1
      // unit.
      TextView name = xml_.substr(open + 2, close - 1 - (open + 2));
      while (!name.empty() && isBlank(name.back())) name.remove_suffix(1);
      layout.endTags.emplace_back(name, open);
      return close;
    }
    return startTag(open, layout);
  }

  std::size_t skipBlanks(std::size_t at) const {
    while (at < xml_.size() && isBlank(xml_[at])) ++at;
    return at;
  }

  std::size_t nameEnd(std::size_t at) const {
    while (at < xml_.size() && !endsName(xml_[at])) ++at;
    return at;
  }

  std::size_t startTag(std::size_t open, XmlLayout& layout) {
    XmlStartTag tag;
    std::size_t at = nameEnd(open + 1);
    if (at == open + 1) return npos;
    tag.name = xml_.substr(open + 1, at - open - 1);
    for (;;) {
      at = skipBlanks(at);
      if (at >= xml_.size()) return npos;
      if (xml_[at] == u'>' || startsWith(at, u"/>")) {
        tag.selfClosing = xml_[at] == u'/';
        at += tag.selfClosing ? 2 : 1;
        break;
      }
      const std::size_t nameStart = at;
      at = nameEnd(at);
      if (at == nameStart) return npos;
      XmlAttribute attribute;
      attribute.name = xml_.substr(nameStart, at - nameStart);
      at = skipBlanks(at);
      if (at >= xml_.size() || xml_[at] != u'=') return npos;
      at = skipBlanks(at + 1);
      if (at >= xml_.size() || (xml_[at] != u'"' && xml_[at] != u'\'')) return npos;
      // Only the quote that opened the value closes it, so a '>' or the other kind of quote may
      // stand inside.
      const std::size_t close = xml_.find(xml_[at], at + 1);
      if (close == npos) return npos;
      attribute.value = {at + 1, close - at - 1};
      tag.attributes.push_back(attribute);
      at = close + 1;
    }
    // A tag is recorded only once it has closed. `<a b="c"/>` at 0 gives the tag span {0, 10} and
    // the value span {6, 1}.
    tag.tag = {open, at - open};
    layout.startTags.push_back(std::move(tag));
    return at;
  }

  TextView xml_;
};

}  // namespace

std::optional<TextSpan> XmlStartTag::attribute(TextView attributeName) const {
  for (const XmlAttribute& attribute : attributes) {
    if (attribute.name == attributeName) return attribute.value;
  }
  return std::nullopt;
}

std::optional<std::size_t> XmlLayout::endTag(TextView name, std::size_t from) const {
  // Matching goes by name and position, not by nesting: in `<a><a></a></a>` a search from the
  // outer start tag finds the inner end tag.
  for (const auto& [tagName, at] : endTags) {
    if (at >= from && tagName == name) return at;
  }
  return std::nullopt;
}

XmlLayout readXmlLayout(TextView xml) { return Reader(xml).read(); }

void applySpanEdits(Text& text, std::vector<SpanEdit> edits) {
  // From the end backwards, so that every span still stands where it was found.
  std::sort(edits.begin(), edits.end(),
            [](const SpanEdit& a, const SpanEdit& b) { return a.span.start > b.span.start; });
  for (const SpanEdit& edit : edits) text.replace(edit.span.start, edit.span.length, edit.replacement);
}

}  // namespace pendrok
