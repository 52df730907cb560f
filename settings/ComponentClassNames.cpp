/*
 * Walks the start tags of one parsed layout and gathers a span edit for each class name that needs
 * its package, then applies the edits together. The spans and views refer to the manifest as it
 * was parsed, so the text must stay untouched until the walk ends.
 */
#include "settings/ComponentClassNames.h"

#include <initializer_list>
#include <vector>

#include "settings/TextOperations.h"
#include "settings/XmlTags.h"

namespace pendrok {

namespace {

// Whether that attribute of that tag names a class that Android resolves
// against the package.
bool namesClass(TextView tag, TextView attribute) {
  if (tag == u"application") {
    return isOneOf(attribute, {u"android:name", u"android:backupAgent", u"android:manageSpaceActivity",
                               u"android:appComponentFactory", u"android:zygotePreloadName"});
  }
  if (isOneOf(tag, {u"activity", u"activity-alias"})) {
    return isOneOf(attribute, {u"android:name", u"android:targetActivity", u"android:parentActivityName"});
  }
  // For these four tags only android:name holds a class.
  return attribute == u"android:name" && isOneOf(tag, {u"service", u"receiver", u"provider", u"instrumentation"});
}

constexpr TextView kParentActivityMetaData = u"android.support.PARENT_ACTIVITY";

}  // namespace

Text wholeClassName(TextView name, TextView package) {
  // The empty test comes first because front() needs at least one character.
  if (name.empty() || name.front() == u'@' || name.front() == u'?') return Text(name);
  if (name.front() == u'.') return Text(package) + Text(name);
  // With package "com.a", "Unlock" becomes "com.a.Unlock", and ".Main" becomes "com.a.Main" by the
  // line above.
  if (name.find(u'.') == TextView::npos) return Text(package) + u"." + Text(name);
  return Text(name);
}

int qualifyComponentClassNames(Text& manifest, TextView package) {
  // An empty package would turn "Unlock" into ".Unlock", which is still relative.
  if (package.empty()) return 0;
  const XmlLayout layout = readXmlLayout(manifest);
  std::vector<SpanEdit> edits;
  auto qualify = [&](const TextSpan& value) {
    const TextView name = value.in(manifest);
    Text whole = wholeClassName(name, package);
    // Names already whole add no edit, so the count covers real changes only and a second run
    // returns 0.
    if (whole != name) edits.push_back({value, std::move(whole)});
  };
  for (const XmlStartTag& tag : layout.startTags) {
    if (tag.name == u"meta-data") {
      const std::optional<TextSpan> name = tag.attribute(u"android:name");
      const std::optional<TextSpan> value = tag.attribute(u"android:value");
      // The support library resolves only a leading dot against the package.
      if (name && value && name->in(manifest) == kParentActivityMetaData && value->in(manifest).starts_with(u".")) {
        qualify(*value);
      }
      continue;
    }
    for (const XmlAttribute& attribute : tag.attributes) {
      if (namesClass(tag.name, attribute.name)) qualify(attribute.value);
    }
  }
  // Counted before the move, after which the vector's size can't be relied on.
  const int changed = static_cast<int>(edits.size());
  applySpanEdits(manifest, std::move(edits));
  return changed;
}

}  // namespace pendrok
