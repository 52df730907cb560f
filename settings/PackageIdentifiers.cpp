#include "settings/PackageIdentifiers.h"

#include "settings/ProjectSettings.h"
#include "settings/TextOperations.h"
#include "package/ManifestClassNames.h"

namespace pendrok {

namespace {

// Whether the attribute of that tag holds permission names.
bool namesPermission(TextView tag, TextView attribute) {
  if (isOneOf(attribute, {u"android:permission", u"android:readPermission", u"android:writePermission"})) {
    return true;
  }
  if (attribute == u"android:permissionGroup") return tag == u"permission";
  // On other tags android:name may be a class or an action, which must keep its text, so only the
  // listed tags count.
  return attribute == u"android:name" &&
         isOneOf(tag, {u"permission", u"permission-group", u"permission-tree", u"uses-permission",
                       u"uses-permission-sdk-23", u"uses-permission-sdk-m"});
}

// Collects "@string/x" as an authority string; false for any other value.
bool collectStringReference(TextView value, IdentifierRenames& renames) {
  constexpr TextView prefix = u"@string/";
  if (!value.starts_with(prefix)) return false;
  // A bare "@string/" still returns true, so the caller leaves the value alone, but no empty name
  // is collected.
  if (value.size() > prefix.size()) renames.authorityStrings.insert(Text(value.substr(prefix.size())));
  return true;
}

class Renamer {
 public:
  Renamer(const std::vector<Text>& oldPackages, TextView newPackage)
      : oldPackages_(oldPackages), newPackage_(newPackage) {}

  std::optional<Text> rename(TextView identifier, IdentifierRenames& renames) const {
    // The first old package that matches wins, so order matters for nested ones: with com.a before
    // com.a.b, com.a.b.x keeps ".b.x" after the new package; the other way round it keeps only
    // ".x".
    for (const Text& oldPackage : oldPackages_) {
      if (std::optional<Text> renamed = identifierUnderPackage(identifier, oldPackage, newPackage_)) {
        renames.renamed.emplace(Text(identifier), *renamed);
        return renamed;
      }
    }
    return std::nullopt;
  }

  // A ';'-separated list of authorities, each renamed on its own.
  std::optional<Text> renameList(TextView list, IdentifierRenames& renames) const {
    Text result;
    bool any = false;
    const std::vector<TextView> parts = splitAuthorities(list);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const TextView one = parts[i];
      if (i > 0) result += u';';
      if (std::optional<Text> renamed = rename(one, renames)) {
        result += *renamed;
        ++renames.authorities;
        any = true;
      } else {
        result += one;
      }
    }
    if (!any) return std::nullopt;
    return result;
  }

 private:
  const std::vector<Text>& oldPackages_;
  TextView newPackage_;
};

}  // namespace

std::optional<Text> identifierUnderPackage(TextView identifier, TextView oldPackage, TextView newPackage) {
  // substr stops at the end of a shorter identifier, which then compares unequal. An empty old
  // package is refused because it would otherwise match a text such as ".x".
  if (oldPackage.empty() || identifier.substr(0, oldPackage.size()) != oldPackage) return std::nullopt;
  const TextView rest = identifier.substr(oldPackage.size());
  if (!rest.empty() && rest.front() != u'.') return std::nullopt;
  return Text(newPackage) + Text(rest);
}

std::optional<TextSpan> manifestPackageValue(TextView manifest) {
  const XmlLayout layout = readXmlLayout(manifest);
  for (const XmlStartTag& tag : layout.startTags) {
    if (tag.name == u"manifest") {
      if (std::optional<TextSpan> value = tag.attribute(u"package")) return value;
      // Only the first <manifest> tag is asked; if it has no package attribute, the plain text
      // search below takes over.
      break;
    }
  }
  const int anchor = findText(manifest, kPackageAnchor, 0);
  if (anchor < 0) return std::nullopt;
  const int open = findText(manifest, u"\"", anchor);
  if (open < 0) return std::nullopt;
  const int close = findText(manifest, u"\"", open + 1);
  if (close < 0) return std::nullopt;
  // The span is a start and a length without the quotes: in package="com.a" the quotes are at 8
  // and 14, giving start 9 and length 5.
  return TextSpan{static_cast<std::size_t>(open + 1), static_cast<std::size_t>(close - open - 1)};
}

IdentifierRenames renamePackageIdentifiers(Text& manifest, const std::vector<Text>& oldPackages,
                                           TextView newPackage) {
  IdentifierRenames renames;
  const Renamer renamer(oldPackages, newPackage);
  const XmlLayout layout = readXmlLayout(manifest);
  std::vector<SpanEdit> edits;
  for (const XmlStartTag& tag : layout.startTags) {
    for (const XmlAttribute& attribute : tag.attributes) {
      const TextView value = attribute.value.in(manifest);
      std::optional<Text> renamed;
      if (tag.name == u"provider" && attribute.name == u"android:authorities") {
        // A reference stays as written in the manifest; the string it names is renamed instead.
        if (!collectStringReference(value, renames)) renamed = renamer.renameList(value, renames);
      } else if (namesPermission(tag.name, attribute.name)) {
        renamed = renamer.rename(value, renames);
        // Counts places, not names: a permission defined once and named twice adds three here but
        // has one entry in `renamed`.
        if (renamed) ++renames.permissions;
      }
      if (renamed) edits.push_back({attribute.value, std::move(*renamed)});
    }
  }
  // The spans and the values viewed above refer to the old text, so nothing may change it before
  // this point.
  applySpanEdits(manifest, std::move(edits));
  return renames;
}

void renameXmlResourceAuthorities(Text& xml, const std::vector<Text>& oldPackages, TextView newPackage,
                                  IdentifierRenames& renames) {
  const Renamer renamer(oldPackages, newPackage);
  const XmlLayout layout = readXmlLayout(xml);
  std::vector<SpanEdit> edits;
  for (const XmlStartTag& tag : layout.startTags) {
    for (const XmlAttribute& attribute : tag.attributes) {
      if (attribute.name != u"android:contentAuthority" && attribute.name != u"android:searchSuggestAuthority") {
        continue;
      }
      const TextView value = attribute.value.in(xml);
      if (collectStringReference(value, renames)) continue;
      if (std::optional<Text> renamed = renamer.renameList(value, renames)) {
        edits.push_back({attribute.value, std::move(*renamed)});
      }
    }
  }
  applySpanEdits(xml, std::move(edits));
}

void renameAuthorityStrings(Text& strings, const std::vector<Text>& oldPackages, TextView newPackage,
                            IdentifierRenames& renames) {
  if (renames.authorityStrings.empty()) return;
  const Renamer renamer(oldPackages, newPackage);
  const XmlLayout layout = readXmlLayout(strings);
  std::vector<SpanEdit> edits;
  for (const XmlStartTag& tag : layout.startTags) {
    // A self-closing string has no content to rename.
    if (tag.name != u"string" || tag.selfClosing) continue;
    const std::optional<TextSpan> name = tag.attribute(u"name");
    if (!name || !renames.authorityStrings.contains(Text(name->in(strings)))) continue;
    const std::optional<std::size_t> end = layout.endTag(u"string", tag.tag.end());
    if (!end) continue;
    // The content runs from the end of the start tag to the start of the end tag and is matched as
    // written, without resolving escapes.
    const TextSpan content{tag.tag.end(), *end - tag.tag.end()};
    if (std::optional<Text> renamed = renamer.renameList(content.in(strings), renames)) {
      edits.push_back({content, std::move(*renamed)});
    }
  }
  applySpanEdits(strings, std::move(edits));
}

}  // namespace pendrok
