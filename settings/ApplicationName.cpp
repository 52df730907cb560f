#include "settings/ApplicationName.h"

#include <vector>

#include "settings/DefaultDevice.h"
#include "settings/FileAccess.h"
#include "settings/ResourceTextEscapes.h"
#include "settings/TextOperations.h"
#include "settings/XmlTags.h"

namespace pendrok {

namespace {

constexpr TextView kLabel = u"android:label";

// A resource or theme reference, not a text.
bool isReference(TextView value) { return !value.empty() && (value.front() == u'@' || value.front() == u'?'); }

// "@string/app_name" gives "app_name". A bare "@string/" and a reference with a package, such as
// "@android:string/ok", give nullopt.
std::optional<Text> stringReferenceName(TextView value) {
  constexpr TextView prefix = u"@string/";
  if (value.substr(0, prefix.size()) != prefix || value.size() == prefix.size()) return std::nullopt;
  return Text(value.substr(prefix.size()));
}

// The first in document order. The pointer goes into the layout and is valid only as long as that
// is.
const XmlStartTag* firstTag(const XmlLayout& layout, TextView name) {
  for (const XmlStartTag& tag : layout.startTags) {
    if (tag.name == name) return &tag;
  }
  return nullptr;
}

// The content span of <string name="`name`">…</string>.
std::optional<TextSpan> stringContent(const XmlLayout& layout, TextView strings, TextView name) {
  for (const XmlStartTag& tag : layout.startTags) {
    // A self-closing string has no content to span, so the search goes on past it.
    if (tag.name != u"string" || tag.selfClosing) continue;
    const std::optional<TextSpan> nameValue = tag.attribute(u"name");
    if (!nameValue || nameValue->in(strings) != name) continue;
    const std::optional<std::size_t> end = layout.endTag(u"string", tag.tag.end());
    if (!end) return std::nullopt;
    // A string whose end tag is missing would run into the next resource:
    // markup inside a string never names a resource.
    for (const XmlStartTag& inside : layout.startTags) {
      if (inside.tag.start > tag.tag.start && inside.tag.start < *end && inside.attribute(u"name")) {
        return std::nullopt;
      }
    }
    // A start and a length: in <string name="a">Hi</string> the start tag ends at 17 and the end
    // tag begins at 19, giving {17, 2}.
    return TextSpan{tag.tag.end(), *end - tag.tag.end()};
  }
  return std::nullopt;
}

// A name as it is written inside a longer text: its leading @ or ? needs no
// escape there.
Text insideText(Text escaped) {
  // Drops just the backslash, so "\@Home" becomes "@Home"; other escapes in the name stay.
  if (escaped.starts_with(u"\\@") || escaped.starts_with(u"\\?")) escaped.erase(0, 1);
  return escaped;
}

// The text with every `oldName` replaced, or nullopt when it holds none.
std::optional<Text> replacedIn(TextView text, TextView oldName, TextView newName) {
  // An empty old name is turned away because it has no place in the text that could be replaced.
  if (oldName.empty() || findText(text, oldName, 0) < 0) return std::nullopt;
  Text replaced(text);
  replaceAll(replaced, oldName, newName);
  return replaced;
}

}  // namespace

std::optional<ApplicationLabel> applicationLabel(TextView manifest) {
  const XmlLayout layout = readXmlLayout(manifest);
  const XmlStartTag* application = firstTag(layout, u"application");
  if (!application) return std::nullopt;
  const std::optional<TextSpan> label = application->attribute(kLabel);
  if (!label) return std::nullopt;
  ApplicationLabel result;
  result.value = Text(label->in(manifest));
  result.stringName = stringReferenceName(result.value);
  return result;
}

std::optional<Text> stringResourceValue(TextView strings, TextView name) {
  const XmlLayout layout = readXmlLayout(strings);
  const std::optional<TextSpan> content = stringContent(layout, strings, name);
  if (!content) return std::nullopt;
  return Text(content->in(strings));
}

std::optional<Text> shownStringResource(const ResourceIndex& resources, TextView name) {
  std::vector<ResourceQualifiers> folders;
  std::vector<Text> values;
  for (const ResourceFile& file : resources.files({u"values", u"strings"})) {
    if (file.extension != u".xml" || file.isDirectory) continue;
    std::optional<Text> value = stringResourceValue(readTextFile(file.path), name);
    if (!value) continue;
    folders.push_back(folderQualifiers(file.folder));
    values.push_back(std::move(*value));
  }
  const std::optional<std::size_t> shown = defaultDeviceChoice(folders);
  if (!shown) return std::nullopt;
  return values[*shown];
}

bool renameInStrings(Text& strings, const std::optional<Text>& labelString, TextView fallbackOldName,
                     TextView newName) {
  const XmlLayout layout = readXmlLayout(strings);
  std::optional<TextSpan> label;
  if (labelString) label = stringContent(layout, strings, *labelString);
  // The old name as this file writes it, the new one as the compiler reads it.
  const Text oldName = label ? Text(label->in(strings)) : insideText(stringResourceText(fallbackOldName));
  const Text newInside = insideText(stringResourceText(newName));

  std::vector<SpanEdit> edits;
  if (label) edits.push_back({*label, stringResourceText(newName)});
  for (const TextSpan& data : layout.characterData) {
    // The label's content already has an edit for its whole span; a second edit inside it would
    // overlap the first.
    if (label && data.start >= label->start && data.end() <= label->end()) continue;
    if (std::optional<Text> replaced = replacedIn(data.in(strings), oldName, newInside)) {
      edits.push_back({data, std::move(*replaced)});
    }
  }
  applySpanEdits(strings, std::move(edits));
  return label.has_value();
}

void renameInManifestLabels(Text& manifest, TextView oldName, TextView newName) {
  const XmlLayout layout = readXmlLayout(manifest);
  const Text oldInside = insideText(manifestAttributeText(oldName));
  const Text newInside = insideText(manifestAttributeText(newName));
  std::vector<SpanEdit> edits;
  bool applicationSeen = false;
  for (const XmlStartTag& tag : layout.startTags) {
    const bool isApplication = tag.name == u"application" && !applicationSeen;
    // Set before the label is looked at, so a first <application> without a label still counts and
    // a later one is handled like any other tag. applicationLabel picks the same first tag.
    applicationSeen = applicationSeen || tag.name == u"application";
    const std::optional<TextSpan> label = tag.attribute(kLabel);
    // A referenced label must keep its reference; the name behind it is changed by
    // renameInStrings.
    if (!label || isReference(label->in(manifest))) continue;
    if (isApplication) {
      // Replaced whole, whether or not it contained the old name.
      edits.push_back({*label, manifestAttributeText(newName)});
    } else if (std::optional<Text> replaced = replacedIn(label->in(manifest), oldInside, newInside)) {
      edits.push_back({*label, std::move(*replaced)});
    }
  }
  applySpanEdits(manifest, std::move(edits));
}

}  // namespace pendrok
