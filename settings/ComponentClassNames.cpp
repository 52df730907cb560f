/*
 * Gathers the spans of the manifest's relative class names first and replaces them together at the
 * end, because the spans and views point into the text as it was parsed.
 */
#include "settings/ComponentClassNames.h"

#include <vector>

#include "settings/TextOperations.h"
#include "settings/XmlTags.h"

namespace pendrok {

int qualifyComponentClassNames(Text& manifest, TextView package) {
  if (package.empty()) return 0;
  const XmlLayout layout = readXmlLayout(manifest);
  std::vector<SpanEdit> edits;
  auto qualify = [&](const TextSpan& value) {
    const TextView name = value.in(manifest);
    Text whole = wholeClassName(name, package);
    // A name that is already whole comes back equal and adds no edit, so it is not counted either.
    if (whole != name) edits.push_back({value, std::move(whole)});
  };
  for (const XmlStartTag& tag : layout.startTags) {
    if (tag.name == u"meta-data") {
      const std::optional<TextSpan> name = tag.attribute(u"android:name");
      const std::optional<TextSpan> value = tag.attribute(u"android:value");
      // The support library resolves only a leading dot against the package.
      if (name && value && name->in(manifest) == TextView(kParentActivityMetaData) && value->in(manifest).starts_with(u".")) {
        qualify(*value);
      }
      // A meta-data tag never reaches the general attribute loop below, whatever its name.
      continue;
    }
    for (const XmlAttribute& attribute : tag.attributes) {
      if (classNameAttribute(tag.name, attribute.name)) qualify(attribute.value);
    }
  }
  // Counted before the move below, which may leave the vector empty.
  const int changed = static_cast<int>(edits.size());
  applySpanEdits(manifest, std::move(edits));
  return changed;
}

}  // namespace pendrok
