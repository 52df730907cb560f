#include "road/check/ManifestComparison.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/CodePages.h"
#include "settings/TextOperations.h"
#include "package/ManifestClassNames.h"

namespace pendrok {

namespace {

// One attribute as the comparison sees it.
struct Attribute {
  Text key;      // the resource id when the name has one, else namespace and name
  Text display;  // "android:name", "package"
  std::uint32_t id = 0;
  res::ResValue value;
  std::optional<Text> text;  // its string, when it is one
};

struct Element {
  Text tag;
  int depth = 0;
  std::vector<Attribute> attributes;
  std::vector<std::size_t> children;  // indexes of the elements directly below, in their order

  const Attribute* find(std::uint32_t id, TextView androidName) const {
    for (const Attribute& attribute : attributes) {
      if (attribute.id == id && id != 0) return &attribute;
    }
    const Text display = u"android:" + Text(androidName);
    for (const Attribute& attribute : attributes) {
      if (attribute.id == 0 && attribute.display == display) return &attribute;
    }
    return nullptr;
  }
  const Attribute* findPlain(TextView name) const {
    for (const Attribute& attribute : attributes) {
      if (attribute.display == name) return &attribute;
    }
    return nullptr;
  }
  // "<activity com.example.Main>", for the findings.
  Text describe() const {
    Text described = u"<" + tag;
    const Attribute* name = find(android_attr::kName, u"name");
    if (name && name->text) described += u" " + *name->text;
    return described + u">";
  }
};

Text hex(std::uint32_t value) {
  static const char16_t digits[] = u"0123456789abcdef";
  Text text = u"0x";
  for (int shift = 28; shift >= 0; shift -= 4) text.push_back(digits[(value >> shift) & 0xf]);
  return text;
}

std::vector<Element> elementsOf(const BinaryXml& xml) {
  std::vector<Element> elements;
  std::vector<std::size_t> open;  // the elements enclosing the next one, by depth
  for (const BinaryXmlElement& walked : xml.startElements()) {
    const BinaryXmlNode& node = xml.nodes()[walked.node];
    Element element;
    element.tag = walked.name;
    element.depth = walked.depth;
    for (const BinaryXmlAttribute& raw : node.attributes) {
      Attribute attribute;
      attribute.id = xml.resourceId(raw);
      const Text ns = xml.string(raw.ns);
      const Text name = xml.string(raw.name);
      attribute.display = raw.ns == res::kNoIndex ? name : ns == kAndroidNamespace ? u"android:" + name : ns + u":" + name;
      attribute.key = attribute.id != 0 ? hex(attribute.id) : ns + u"|" + name;
      attribute.value = raw.value;
      attribute.text = xml.stringValue(raw);
      element.attributes.push_back(std::move(attribute));
    }
    open.resize(std::min<std::size_t>(open.size(), static_cast<std::size_t>(std::max(walked.depth, 0))));
    if (!open.empty() && walked.depth > 0) elements[open.back()].children.push_back(elements.size());
    open.push_back(elements.size());
    elements.push_back(std::move(element));
  }
  return elements;
}

// The same value: equal texts for strings; the same resource for
// references; the same number for numbers (decimal or hex) and booleans
// (any non-zero is true), whatever the raw text beside them.
bool sameValue(const Attribute& a, const Attribute& b) {
  const auto isInteger = [](std::uint8_t type) { return type >= res::ResValue::IntDecimal && type <= 0x1f; };
  if (a.value.type == res::ResValue::String || b.value.type == res::ResValue::String) return a.text == b.text;
  if (a.value.isReference() && b.value.isReference()) return a.value.data == b.value.data;
  if (a.value.type == res::ResValue::Boolean && b.value.type == res::ResValue::Boolean) {
    return (a.value.data != 0) == (b.value.data != 0);
  }
  if (isInteger(a.value.type) && isInteger(b.value.type)) return a.value.data == b.value.data;
  return a.value.type == b.value.type && a.value.data == b.value.data;
}

Text valueText(const Attribute& attribute) {
  if (attribute.text) return u"\"" + *attribute.text + u"\"";
  if (attribute.value.isReference()) return u"@" + hex(attribute.value.data);
  return u"（类型 " + hex(attribute.value.type) + u"，值 " + hex(attribute.value.data) + u"）";
}

bool scopedTo(TextView identifier, TextView package) {
  return identifier == package ||
         (identifier.size() > package.size() && identifier.starts_with(package) && identifier[package.size()] == u'.');
}

// The value's text; for a value that names a string, that string in every
// configuration of the table that has one (with the configuration).
std::vector<ConfigString> resolvedTexts(const std::optional<Text>& text, const res::ResValue& value,
                                        const ResourceTable* table) {
  if (text) return {ConfigString{nullptr, *text}};
  if (!value.isReference() || !table) return {};
  return table->strings(value.data);
}

Text configName(const ResTableConfig* config) {
  if (!config || config->isDefault()) return u"默认";
  return platform::decodeUtf8(config->qualifiers());
}

// " 在配置 zh-rCN 中" for a value reached through a string, " " for a literal one.
Text whereReached(const ConfigString& value) {
  return value.config ? u" 在配置 " + configName(value.config) + u" 中" : Text(u" ");
}

// The authority attributes of every compiled XML resource, with their
// values in every configuration, as ("res/xml/sync.xml <sync-adapter>
// 的 android:contentAuthority", value).
std::vector<std::pair<Text, ConfigString>> xmlAuthorities(const ManifestSide& side) {
  std::vector<std::pair<Text, ConfigString>> out;
  if (!side.xmlResources) return out;
  for (const CompiledXmlResource& resource : *side.xmlResources) {
    const BinaryXml& xml = resource.xml;
    for (const BinaryXmlElement& element : xml.startElements()) {
      const BinaryXmlNode& node = xml.nodes()[element.node];
      for (const XmlAuthorityAttribute& wanted : kXmlAuthorityAttributes) {
        const std::optional<std::size_t> index = xml.findAndroidAttribute(node, wanted.id, wanted.name);
        if (!index) continue;
        const BinaryXmlAttribute& attribute = node.attributes[*index];
        const Text where = platform::decodeUtf8(resource.entry) + u" <" + element.name + u"> 的 android:" + wanted.name;
        for (ConfigString& value : resolvedTexts(xml.stringValue(attribute), attribute.value, side.table)) {
          out.emplace_back(where, std::move(value));
        }
      }
    }
  }
  return out;
}

std::vector<Text> authoritiesOf(const Text& list) {
  std::vector<Text> authorities;
  for (const TextView one : splitAuthorities(list)) {
    if (!one.empty()) authorities.emplace_back(one);
  }
  return authorities;
}

// Attributes that name a class, a component, a defined permission, or a
// permission used.
struct NamedAttribute {
  const char16_t* tag;  // nullptr: on any element
  std::uint32_t id;
  const char16_t* name;
};

// The check's own list, kept apart from the edits' table
// (ManifestClassNames.h) so that it judges them.
constexpr NamedAttribute kClassAttributes[] = {
    {u"instrumentation", android_attr::kName, u"name"},
    {u"application", android_attr::kName, u"name"},
    {u"application", android_attr::kBackupAgent, u"backupAgent"},
    {u"application", 0x01010004, u"manageSpaceActivity"},
    {u"application", android_attr::kAppComponentFactory, u"appComponentFactory"},
    {u"application", 0x0101059d, u"zygotePreloadName"},
    {u"activity", android_attr::kName, u"name"},
    {u"activity", 0x010103a7, u"parentActivityName"},
    {u"activity-alias", android_attr::kTargetActivity, u"targetActivity"},
    {u"activity-alias", 0x010103a7, u"parentActivityName"},
    {u"service", android_attr::kName, u"name"},
    {u"receiver", android_attr::kName, u"name"},
    {u"provider", android_attr::kName, u"name"},
};
// An alias's own name is resolved like a class name, but names no class.
constexpr NamedAttribute kAliasName = {u"activity-alias", android_attr::kName, u"name"};

constexpr const char16_t* kPermissionDefinitions[] = {u"permission", u"permission-group", u"permission-tree"};

constexpr std::uint32_t kPermissionGroupId = 0x0101000a;
constexpr std::uint32_t kMetaDataValue = 0x01010024;
constexpr NamedAttribute kPermissionUses[] = {
    {u"uses-permission", android_attr::kName, u"name"},
    {u"uses-permission-sdk-23", android_attr::kName, u"name"},
    {u"uses-permission-sdk-m", android_attr::kName, u"name"},
    {nullptr, android_attr::kPermission, u"permission"},
    {nullptr, android_attr::kReadPermission, u"readPermission"},
    {nullptr, android_attr::kWritePermission, u"writePermission"},
    {u"permission", kPermissionGroupId, u"permissionGroup"},
};

bool isPermissionDefinition(const Element& element) {
  for (const char16_t* tag : kPermissionDefinitions) {
    if (element.tag == tag) return true;
  }
  return false;
}

bool isOn(const NamedAttribute& named, const Element& element, const Attribute& attribute) {
  if (named.tag && element.tag != named.tag) return false;
  return attribute.id != 0 ? attribute.id == named.id : attribute.display == u"android:" + Text(named.name);
}

// The stamps a packer writes of the platform it built against.
bool isBuildStamp(const Element& element, const Attribute& attribute) {
  if (element.tag != u"manifest") return false;
  return attribute.display == u"platformBuildVersionCode" || attribute.display == u"platformBuildVersionName" ||
         attribute.display == u"android:compileSdkVersion" || attribute.display == u"android:compileSdkVersionCodename";
}

// One side, read for the comparison.
struct Side {
  const ManifestSide& parts;
  std::vector<Element> elements;
  Text package;
  const Element* application = nullptr;

  explicit Side(const ManifestSide& side) : parts(side), elements(elementsOf(side.manifest)) {
    for (const Element& element : elements) {
      if (element.depth == 0 && element.tag == u"manifest") {
        if (const Attribute* attribute = element.findPlain(u"package"); attribute && attribute->text) {
          package = *attribute->text;
        }
      }
      if (element.depth == 1 && element.tag == u"application" && !application) application = &element;
    }
  }

  bool defines(const Text& className) const { return parts.dexClasses.contains(platform::encodeUtf8(className)); }
};

class Comparison {
 public:
  Comparison(const ManifestSide& variant, const ManifestSide& original, const VariantExpectations& expected)
      : variant_(variant), original_(original), expected_(expected) {}

  std::vector<Text> run() {
    if (original_.package.empty()) add(u"原包的清单没有包名（package）");
    if (variant_.package.empty()) add(u"变体的清单没有包名（package）");
    if (!findings_.empty()) return findings_;
    moved_ = variant_.package != original_.package;
    if (expected_.packageName && variant_.package != *expected_.packageName) {
      add(u"包名是 " + variant_.package + u"，应为 " + *expected_.packageName);
    }
    collectOwnIdentifiers();
    collectNames();
    compareComponents();
    if (moved_) compareMovedIdentifiers();
    compareLabel();
    compareOtherAttributes();
    return findings_;
  }

 private:
  void add(Text finding) { findings_.push_back(std::move(finding)); }

  // What the original defines as its own, and what its permissions became in
  // the variant (definitions paired in their order).
  void collectOwnIdentifiers() {
    for (const Element& element : original_.elements) {
      if (element.tag == u"provider") {
        if (const Attribute* attribute = element.find(android_attr::kAuthorities, u"authorities")) {
          for (const ConfigString& list : resolvedTexts(attribute->text, attribute->value, original_.parts.table)) {
            for (Text& authority : authoritiesOf(list.text)) {
              if (scopedTo(authority, original_.package)) ownAuthorities_.insert(std::move(authority));
            }
          }
        }
      }
    }
    for (const auto& [where, list] : xmlAuthorities(original_.parts)) {
      for (Text& authority : authoritiesOf(list.text)) {
        if (scopedTo(authority, original_.package)) ownXmlAuthorities_.insert(std::move(authority));
      }
    }
    std::vector<Text> originalDefined = definedPermissions(original_);
    std::vector<Text> variantDefined = definedPermissions(variant_);
    for (std::size_t i = 0; i < originalDefined.size(); ++i) {
      if (!scopedTo(originalDefined[i], original_.package)) continue;
      ownPermissions_.insert(originalDefined[i]);
      if (i < variantDefined.size() && originalDefined.size() == variantDefined.size()) {
        renamedPermissions_.emplace(originalDefined[i], variantDefined[i]);
      }
    }
  }

  static std::vector<Text> definedPermissions(const Side& side) {
    std::vector<Text> names;
    for (const Element& element : side.elements) {
      if (!isPermissionDefinition(element)) continue;
      const Attribute* name = element.find(android_attr::kName, u"name");
      names.push_back(name && name->text ? *name->text : Text());
    }
    return names;
  }

  struct Component {
    const Element* element;
    Text raw;
    Text resolved;
  };

  static std::vector<Component> componentsOf(const Side& side, const NamedAttribute& named) {
    std::vector<Component> components;
    for (const Element& element : side.elements) {
      if (element.tag != named.tag) continue;
      const Attribute* attribute = element.find(named.id, named.name);
      if (!attribute || !attribute->text) continue;
      components.push_back({&element, *attribute->text, wholeClassName(*attribute->text, side.package)});
    }
    return components;
  }

  void compareComponents() {
    for (const NamedAttribute& named : kClassAttributes) compareComponents(named, true);
    compareComponents(kAliasName, false);
  }

  // The variant's components in the order of the original's they name
  // (Android ignores their order), the others where the original's that
  // found none are; as they are when there are more or fewer of them.
  static std::vector<Component> inOrderOf(const std::vector<Component>& original, std::vector<Component> variant) {
    if (original.size() != variant.size()) return variant;
    std::vector<std::optional<std::size_t>> match(original.size());
    std::vector<bool> used(variant.size(), false);
    for (std::size_t i = 0; i < original.size(); ++i) {
      for (std::size_t j = 0; j < variant.size() && !match[i]; ++j) {
        if (!used[j] && variant[j].resolved == original[i].resolved) {
          match[i] = j;
          used[j] = true;
        }
      }
    }
    std::vector<Component> ordered;
    std::size_t next = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
      if (!match[i]) {
        while (used[next]) ++next;
        used[next] = true;
        match[i] = next;
      }
      ordered.push_back(variant[*match[i]]);
    }
    return ordered;
  }

  void compareComponents(const NamedAttribute& named, bool namesClass) {
    const std::vector<Component> original = componentsOf(original_, named);
    const std::vector<Component> variant = inOrderOf(original, componentsOf(variant_, named));
    const Text what = u"<" + Text(named.tag) + u"> android:" + named.name;
    if (original.size() != variant.size()) {
      add(what + u" 的数目是 " + decimalText(static_cast<long long>(variant.size())) + u"，原包是 " +
          decimalText(static_cast<long long>(original.size())));
    }
    for (std::size_t i = 0; i < original.size() && i < variant.size(); ++i) {
      const Component& o = original[i];
      const Component& v = variant[i];
      const bool wasInDex = namesClass && original_.defines(o.resolved);
      const bool inDex = namesClass && variant_.defines(v.resolved);
      if (o.resolved != v.resolved) {
        Text line = what + u" \"" + v.raw + u"\" 指向 " + v.resolved + u"，原包是 " + o.resolved;
        if (wasInDex && !inDex) line += u"（变体的 dex 中没有 " + v.resolved + u"）";
        add(std::move(line));
      } else if (wasInDex && !inDex) {
        add(what + u" 的类 " + v.resolved + u" 不在变体的 dex 中（原包的 dex 中有）");
      }
    }
  }

  void compareMovedIdentifiers() {
    // The strings of the code that name one of them.
    if (variant_.parts.loadedStrings) {
      for (const auto& [dex, strings] : *variant_.parts.loadedStrings) {
        for (const Text& string : strings) {
          if (ownAuthorities_.contains(string) || ownXmlAuthorities_.contains(string) ||
              ownPermissions_.contains(string)) {
            add(u"代码（" + platform::decodeUtf8(dex) + u"）中的字符串 " + string + u" 没有随包名修改");
          }
        }
      }
    }
    // The authorities of the compiled XML resources that were the
    // original's own (or named one of its providers).
    for (const auto& [where, list] : xmlAuthorities(variant_.parts)) {
      for (const Text& authority : authoritiesOf(list.text)) {
        if (ownXmlAuthorities_.contains(authority) || ownAuthorities_.contains(authority)) {
          add(where + u" " + authority + whereReached(list) + u"没有随包名修改");
        }
      }
    }
    for (const Element& element : variant_.elements) {
      if (element.tag == u"provider") {
        if (const Attribute* attribute = element.find(android_attr::kAuthorities, u"authorities")) {
          for (const ConfigString& list : resolvedTexts(attribute->text, attribute->value, variant_.parts.table)) {
            for (const Text& authority : authoritiesOf(list.text)) {
              if (ownAuthorities_.contains(authority)) {
                add(element.describe() + u" 的 authority " + authority + whereReached(list) + u"没有随包名修改");
              }
            }
          }
        }
      }
      if (isPermissionDefinition(element)) {
        const Attribute* name = element.find(android_attr::kName, u"name");
        if (name && name->text && ownPermissions_.contains(*name->text)) {
          add(u"<" + element.tag + u"> " + *name->text + u" 没有随包名修改");
        }
      }
      for (const Attribute& attribute : element.attributes) {
        for (const NamedAttribute& use : kPermissionUses) {
          if (!isOn(use, element, attribute) || !attribute.text || !ownPermissions_.contains(*attribute.text)) continue;
          if (isPermissionDefinition(element) && use.id == android_attr::kName) continue;
          add(element.describe() + u" 的 " + attribute.display + u" 仍是 " + *attribute.text + u"，没有随权限改名");
        }
      }
    }
  }

  // The application's label in one configuration (null: the default or a
  // literal label), or nullopt when it has none there.
  static std::optional<Text> applicationLabelIn(const Side& side, const ResTableConfig* config) {
    const Attribute* label = side.application ? side.application->find(android_attr::kLabel, u"label") : nullptr;
    if (!label) return std::nullopt;
    if (!label->value.isReference()) return label->text;
    if (!side.parts.table) return std::nullopt;
    const std::vector<ConfigString> values = side.parts.table->strings(label->value.data);
    const ConfigString* fallback = nullptr;
    for (const ConfigString& value : values) {
      if (sameConfig(value.config, config)) return value.text;
      if (!fallback && (!value.config || value.config->isDefault())) fallback = &value;
    }
    if (fallback) return fallback->text;
    return values.empty() ? std::nullopt : std::optional<Text>(values.front().text);
  }

  static bool sameConfig(const ResTableConfig* a, const ResTableConfig* b) {
    const bool aDefault = !a || a->isDefault();
    const bool bDefault = !b || b->isDefault();
    if (aDefault || bDefault) return aDefault == bDefault;
    return *a == *b;
  }

  // What the application was called, in each configuration that named it,
  // and what it is called now (the asked name, or the variant's label in
  // that configuration): every label that held an old name holds the new
  // one alike.
  void collectNames() {
    const Attribute* label =
        original_.application ? original_.application->find(android_attr::kLabel, u"label") : nullptr;
    if (!label) return;
    std::vector<ConfigString> had;
    if (!label->value.isReference()) {
      if (label->text) had.push_back({nullptr, *label->text});
    } else if (original_.parts.table) {
      had = original_.parts.table->strings(label->value.data);
    }
    for (const ConfigString& old : had) {
      if (old.text.empty()) continue;
      const std::optional<Text> now = expected_.name ? expected_.name : applicationLabelIn(variant_, old.config);
      if (now && *now != old.text) names_.push_back({old.config, old.text, *now});
    }
  }

  // The old name of that configuration, the default's where it had none.
  const Text* oldNameIn(const ResTableConfig* config) const {
    const Text* fallback = nullptr;
    for (const NameChange& change : names_) {
      if (sameConfig(change.config, config)) return &change.old;
      if (!fallback && sameConfig(change.config, nullptr)) fallback = &change.old;
    }
    return fallback;
  }

  void compareLabel() {
    if (!expected_.name) return;
    const Text& name = *expected_.name;
    const Attribute* original = original_.application ? original_.application->find(android_attr::kLabel, u"label") : nullptr;
    const Attribute* variant = variant_.application ? variant_.application->find(android_attr::kLabel, u"label") : nullptr;
    if (!original) {
      add(u"原包的 <application> 没有应用名称（android:label）");
      return;
    }
    if (!variant) {
      add(u"变体的 <application> 没有应用名称（android:label）");
      return;
    }
    if (!variant->value.isReference()) {
      if (variant->text != name) add(u"应用名称是 " + valueText(*variant) + u"，应为 \"" + name + u"\"");
      return;
    }
    if (!variant_.parts.table) {
      add(u"变体没有 resources.arsc，无法读取应用名称");
      return;
    }
    const std::vector<ConfigString> now = variant_.parts.table->strings(variant->value.data);
    if (now.empty()) add(u"变体的应用名称 @" + hex(variant->value.data) + u" 不是字符串");
    // Every configuration that had a label has the new one; a literal
    // label had one, the default configuration's.
    std::vector<ConfigString> had;
    if (original->value.isReference() && original_.parts.table) had = original_.parts.table->strings(original->value.data);
    for (const ConfigString& value : now) {
      if (value.text != name) {
        add(u"应用名称在配置 " + configName(value.config) + u" 中是 \"" + value.text + u"\"，应为 \"" + name + u"\"");
      }
    }
    for (const ConfigString& value : had) {
      bool found = false;
      for (const ConfigString& mine : now) found = found || sameConfig(mine.config, value.config);
      if (!found) add(u"变体的应用名称在配置 " + configName(value.config) + u" 中没有值（原包有）");
    }
  }

  // Another element's label that named a string which held the old name (an
  // activity's, which the launcher shows): with a name asked, the new name
  // in every configuration where it held the old one.
  void compareLabelString(const Element& element, const Attribute& o, const Attribute& v) {
    if (!expected_.name || !original_.parts.table || !o.value.isReference() || !v.value.isReference()) return;
    const Attribute* application =
        original_.application ? original_.application->find(android_attr::kLabel, u"label") : nullptr;
    if (application && application->value.isReference() && application->value.data == o.value.data) return;
    const std::vector<ConfigString> now =
        variant_.parts.table ? variant_.parts.table->strings(v.value.data) : std::vector<ConfigString>{};
    for (const ConfigString& was : original_.parts.table->strings(o.value.data)) {
      const Text* old = oldNameIn(was.config);
      if (!old || was.text != *old) continue;
      const ConfigString* mine = nullptr;
      for (const ConfigString& value : now) {
        if (!mine && sameConfig(value.config, was.config)) mine = &value;
      }
      if (!mine) {
        add(element.describe() + u" 的 android:label 在配置 " + configName(was.config) + u" 中没有值（原包有）");
      } else if (mine->text != *expected_.name) {
        add(element.describe() + u" 的 android:label 在配置 " + configName(was.config) + u" 中是 \"" + mine->text +
            u"\"，应为 \"" + *expected_.name + u"\"");
      }
    }
  }

  // Whether a difference in this attribute is one of the rules above, not
  // a change.
  bool checkedElsewhere(const Element& element, const Attribute& attribute) const {
    if (isBuildStamp(element, attribute)) return true;
    for (const NamedAttribute& named : kClassAttributes) {
      if (isOn(named, element, attribute)) return true;
    }
    if (isOn(kAliasName, element, attribute)) return true;
    if (element.tag == u"manifest" && element.depth == 0 && attribute.display == u"package") return true;
    if (moved_ && element.tag == u"provider" && isOn({nullptr, android_attr::kAuthorities, u"authorities"}, element, attribute)) {
      return true;
    }
    if (moved_ && isPermissionDefinition(element) && isOn({nullptr, android_attr::kName, u"name"}, element, attribute)) {
      return true;
    }
    return false;
  }

  bool isLabel(const Attribute& attribute) const {
    return attribute.id != 0 ? attribute.id == android_attr::kLabel : attribute.display == u"android:label";
  }

  // A literal label may hold the new name where it held the old one (the
  // old name within it replaced, as both roads do); the application's
  // literal label is the name itself, checked above (or, with no name
  // asked, not known).
  bool acceptedLabel(const Element& element, const Attribute& o, const Attribute& v) const {
    if (!isLabel(o) || o.value.isReference() || v.value.isReference() || !o.text || !v.text) return false;
    if (element.tag == u"application" && element.depth == 1) return true;
    for (const NameChange& change : names_) {
      if (o.text->find(change.old) == Text::npos) continue;
      Text renamed = *o.text;
      replaceAll(renamed, change.old, change.now);
      if (renamed == *v.text) return true;
    }
    return false;
  }

  // A literal label (not the application's) that was an old name and stayed
  // it while a name was asked.
  bool keptOldName(const Element& element, const Attribute& o) const {
    if (!expected_.name || !isLabel(o) || o.value.isReference() || !o.text) return false;
    if (element.tag == u"application" && element.depth == 1) return false;
    for (const NameChange& change : names_) {
      if (*o.text == change.old) return true;
    }
    return false;
  }

  // A use of an own permission that follows its rename.
  bool followsRename(const Attribute& o, const Attribute& v) const {
    if (!moved_ || !o.text || !v.text) return false;
    const auto renamed = renamedPermissions_.find(*o.text);
    return renamed != renamedPermissions_.end() && renamed->second == *v.text;
  }

  // The elements compared as a tree: the children of a pair, tag by tag,
  // each paired with the first of the other side that has the same tag and
  // name, the rest in their order. Android reads neither how children of
  // different tags interleave (aapt moves <uses-sdk> to the front) nor the
  // order of those of one tag, but for an alias, which must follow its
  // target activity.
  void compareOtherAttributes() {
    const std::vector<Element>& original = original_.elements;
    const std::vector<Element>& variant = variant_.elements;
    if (original.empty() || variant.empty()) return;
    if (original[0].tag != variant[0].tag) {
      add(u"清单的根元素是 " + variant[0].describe() + u"，原包是 " + original[0].describe());
      return;
    }
    compareElements(0, 0);
    compareAliasOrder();
  }

  void compareElements(std::size_t o, std::size_t v) {
    const Element& original = original_.elements[o];
    const Element& variant = variant_.elements[v];
    compareAttributes(original, variant);
    std::vector<Text> tags;
    for (const std::size_t child : original.children) {
      if (std::find(tags.begin(), tags.end(), original_.elements[child].tag) == tags.end()) {
        tags.push_back(original_.elements[child].tag);
      }
    }
    for (const std::size_t child : variant.children) {
      if (std::find(tags.begin(), tags.end(), variant_.elements[child].tag) == tags.end()) {
        tags.push_back(variant_.elements[child].tag);
      }
    }
    for (const Text& tag : tags) {
      std::vector<std::size_t> os;
      std::vector<std::size_t> vs;
      for (const std::size_t child : original.children) {
        if (original_.elements[child].tag == tag) os.push_back(child);
      }
      for (const std::size_t child : variant.children) {
        if (variant_.elements[child].tag == tag) vs.push_back(child);
      }
      pairChildren(variant, os, vs);
    }
  }

  void pairChildren(const Element& parent, const std::vector<std::size_t>& os, const std::vector<std::size_t>& vs) {
    std::vector<bool> oPaired(os.size(), false);
    std::vector<bool> vPaired(vs.size(), false);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < os.size(); ++i) {
      const Text key = original_.elements[os[i]].describe();
      for (std::size_t j = 0; j < vs.size(); ++j) {
        if (!vPaired[j] && variant_.elements[vs[j]].describe() == key) {
          oPaired[i] = vPaired[j] = true;
          pairs.emplace_back(os[i], vs[j]);
          break;
        }
      }
    }
    // The rest in their order (a renamed permission, a class name made
    // whole), as long as both sides have as many left.
    std::vector<std::size_t> oRest;
    std::vector<std::size_t> vRest;
    for (std::size_t i = 0; i < os.size(); ++i) {
      if (!oPaired[i]) oRest.push_back(os[i]);
    }
    for (std::size_t j = 0; j < vs.size(); ++j) {
      if (!vPaired[j]) vRest.push_back(vs[j]);
    }
    if (oRest.size() == vRest.size()) {
      for (std::size_t k = 0; k < oRest.size(); ++k) pairs.emplace_back(oRest[k], vRest[k]);
    } else {
      for (const std::size_t o : oRest) add(parent.describe() + u" 少了元素 " + original_.elements[o].describe());
      for (const std::size_t v : vRest) add(parent.describe() + u" 多了元素 " + variant_.elements[v].describe());
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [o, v] : pairs) compareElements(o, v);
  }

  // An alias comes after the activity it targets, or Android refuses the
  // package: an alias the original had after its target stays after it.
  void compareAliasOrder() {
    const std::set<Text> before = aliasesAfterTargets(original_);
    const std::set<Text> after = aliasesAfterTargets(variant_);
    for (const Element& element : original_.elements) {
      if (element.tag != u"activity-alias") continue;
      const Attribute* name = element.find(android_attr::kName, u"name");
      if (!name || !name->text) continue;
      const Text alias = wholeClassName(*name->text, original_.package);
      if (before.contains(alias) && !after.contains(wholeClassName(*name->text, variant_.package)) &&
          !after.contains(alias)) {
        add(element.describe() + u" 在它的目标 activity 之前（原包在其后）");
      }
    }
  }

  static std::set<Text> aliasesAfterTargets(const Side& side) {
    std::set<Text> activities;
    std::set<Text> aliases;
    for (const Element& element : side.elements) {
      const Attribute* name = element.find(android_attr::kName, u"name");
      if (!name || !name->text) continue;
      if (element.tag == u"activity") activities.insert(wholeClassName(*name->text, side.package));
      if (element.tag != u"activity-alias") continue;
      const Attribute* target = element.find(android_attr::kTargetActivity, u"targetActivity");
      if (target && target->text && activities.contains(wholeClassName(*target->text, side.package))) {
        aliases.insert(wholeClassName(*name->text, side.package));
      }
    }
    return aliases;
  }

  // The support library's parent of an activity, resolved as it does: a
  // leading dot against the package. nullopt for any other attribute.
  std::optional<std::pair<Text, Text>> parentActivities(const Element& element, const Attribute& o,
                                                        const Attribute& v) const {
    if (element.tag != u"meta-data" || !o.text || !v.text) return std::nullopt;
    if (o.id != 0 ? o.id != kMetaDataValue : o.display != u"android:value") return std::nullopt;
    const Attribute* name = element.find(android_attr::kName, u"name");
    if (!name || name->text != Text(kParentActivityMetaData)) return std::nullopt;
    auto resolved = [](const Text& value, const Text& package) {
      return value.starts_with(u".") ? package + value : value;
    };
    return std::pair{resolved(*o.text, original_.package), resolved(*v.text, variant_.package)};
  }

  void compareAttributes(const Element& original, const Element& variant) {
    std::map<Text, const Attribute*> variantAttributes;
    for (const Attribute& attribute : variant.attributes) variantAttributes.emplace(attribute.key, &attribute);
    for (const Attribute& o : original.attributes) {
      const auto found = variantAttributes.find(o.key);
      const Attribute* v = found == variantAttributes.end() ? nullptr : found->second;
      if (checkedElsewhere(original, o)) {
        if (v) variantAttributes.erase(found);
        continue;
      }
      if (!v) {
        add(variant.describe() + u" 少了属性 " + o.display + u"（原包是 " + valueText(o) + u"）");
        continue;
      }
      variantAttributes.erase(found);
      if (isLabel(o)) compareLabelString(variant, o, *v);
      if (const auto parents = parentActivities(original, o, *v)) {
        if (parents->first != parents->second) {
          add(variant.describe() + u" 的 " + o.display + u" \"" + *v->text + u"\" 指向 " + parents->second +
              u"，原包是 " + parents->first);
        }
        continue;
      }
      if (sameValue(o, *v)) {
        if (keptOldName(original, o)) {
          add(variant.describe() + u" 的 android:label 仍是 " + valueText(*v) + u"，应为 \"" + *expected_.name + u"\"");
        }
        continue;
      }
      if (acceptedLabel(original, o, *v) || followsRename(o, *v)) continue;
      add(variant.describe() + u" 的 " + o.display + u" 是 " + valueText(*v) + u"，原包是 " + valueText(o));
    }
    for (const auto& [key, v] : variantAttributes) {
      if (checkedElsewhere(variant, *v)) continue;
      add(variant.describe() + u" 多了属性 " + v->display + u"（" + valueText(*v) + u"）");
    }
  }

  struct NameChange {
    const ResTableConfig* config;  // null: a literal label
    Text old;
    Text now;
  };

  Side variant_;
  Side original_;
  const VariantExpectations& expected_;
  bool moved_ = false;
  std::set<Text> ownAuthorities_;
  std::set<Text> ownXmlAuthorities_;
  std::set<Text> ownPermissions_;
  std::map<Text, Text> renamedPermissions_;
  std::vector<NameChange> names_;
  std::vector<Text> findings_;
};

}  // namespace

std::vector<std::pair<Text, std::uint32_t>> checkedClassNameAttributes() {
  std::vector<std::pair<Text, std::uint32_t>> out;
  for (const NamedAttribute& named : kClassAttributes) out.emplace_back(named.tag, named.id);
  out.emplace_back(kAliasName.tag, kAliasName.id);
  return out;
}

std::vector<Text> compareManifests(const ManifestSide& variant, const ManifestSide& original,
                                   const VariantExpectations& expected) {
  return Comparison(variant, original, expected).run();
}

}  // namespace pendrok
