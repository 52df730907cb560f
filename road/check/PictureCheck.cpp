#include "road/check/PictureCheck.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "road/check/ShownPictures.h"
#include "package/BinaryXml.h"
#include "package/ResourceTable.h"
#include "package/ZipArchive.h"

namespace pendrok {

namespace {

// One package as the check of its pictures reads it: the variant check's
// manifest and table, and the archive for the pictures themselves.
struct Pictures {
  std::optional<ZipArchive> archive;
  const BinaryXml* manifest = nullptr;
  const ResourceTable* table = nullptr;

  static Pictures read(const PictureSide& side) {
    Pictures out;
    ZipOutcome problem;
    out.archive = ZipArchive::open(side.place, problem);
    out.manifest = &side.manifest;
    out.table = side.table;
    return out;
  }

  bool readable() const { return archive && manifest && table; }

  std::optional<Bytes> content(std::string_view name) const {
    const ZipEntry* entry = archive->find(name);
    return entry ? archive->content(*entry) : std::nullopt;
  }

  // The resource an attribute of <application> names.
  std::optional<std::uint32_t> applicationResource(std::uint32_t id, TextView name) const {
    const std::optional<std::size_t> application = manifest->findElement(u"application", 1);
    if (!application) return std::nullopt;
    const BinaryXmlNode& node = manifest->nodes()[*application];
    const std::optional<std::size_t> at = manifest->findAndroidAttribute(node, id, name);
    if (!at || !node.attributes[*at].value.isReference()) return std::nullopt;
    return node.attributes[*at].value.data;
  }
};

struct CheckedResource {
  const char16_t* word;
  std::optional<std::uint32_t> variant;
  std::optional<std::uint32_t> original;
  const std::optional<Text>* asked;  // the picture asked for it, if any
};

Text resourceName(const ResourceTable& table, std::uint32_t id) {
  const std::optional<ResourceName> name = table.nameOf(id);
  return name ? name->type + u"/" + name->entry : Text();
}

// "在默认配置中", "在配置 anydpi-v26 中".
Text inConfiguration(const std::string& qualifiers) {
  return qualifiers.empty() ? Text(u"在默认配置中") : u"在配置 " + platform::decodeUtf8(qualifiers) + u" 中";
}

// The configuration's bytes without its density and version (and its size).
Bytes withoutDensityAndVersion(const ResTableConfig& config) {
  Bytes raw = config.raw;
  raw.resize(std::max<std::size_t>(raw.size(), 28), '\0');
  for (const std::size_t at : {0, 1, 2, 3, 14, 15, 24, 25, 26, 27}) raw[at] = '\0';
  while (raw.size() > 28 && raw.back() == '\0') raw.pop_back();
  return raw;
}

// Whether no device picks the configuration at `index` of the resource's
// `configs` (in the table's order): one without a density, where later
// configurations of the same other qualifiers, that every device the package
// installs on matches, have ldpi and mdpi pictures. Android counts no density
// as mdpi, and of two equally good configurations takes the later one: one
// of those wins on every screen (a packer's density folders beside an alias
// of no qualifier).
bool pickedByNoDevice(std::size_t index, const std::vector<const ResTableConfig*>& configs, int minSdk) {
  const ResTableConfig& config = *configs[index];
  if (config.density() != 0) return false;
  bool ldpi = false;
  bool mdpi = false;
  for (std::size_t later = index + 1; later < configs.size(); ++later) {
    const ResTableConfig& other = *configs[later];
    if (other.sdkVersion() > minSdk || withoutDensityAndVersion(other) != withoutDensityAndVersion(config)) continue;
    ldpi = ldpi || other.density() == 120;
    mdpi = mdpi || other.density() == 160;
  }
  return ldpi && mdpi;
}

}  // namespace

std::vector<Text> checkPictures(const PictureSide& variant, const PictureSide& original,
                                const VariantExpectations& expected) {
  std::vector<Text> findings;
  const Pictures now = Pictures::read(variant);
  const Pictures then = Pictures::read(original);
  if (!now.readable() || !then.readable()) return findings;

  std::vector<CheckedResource> checked;
  for (const auto& [id, name, word] : {std::tuple{android_attr::kIcon, u"icon", u"图标"},
                                       std::tuple{android_attr::kRoundIcon, u"roundIcon", u"圆形图标"}}) {
    checked.push_back({word, now.applicationResource(id, name), then.applicationResource(id, name), &expected.icon});
  }
  checked.push_back({u"背景", now.table->findId(u"drawable", u"myloadingbg"),
                     then.table->findId(u"drawable", u"myloadingbg"), &expected.background});

  const int minSdk = manifestMinSdk(*now.manifest);

  for (const CheckedResource& resource : checked) {
    if (!resource.variant) continue;
    std::vector<const ResTableConfig*> configs;
    for (const ResourceValue& value : now.table->values(*resource.variant)) configs.push_back(value.config);
    // What the original showed of it, as bytes.
    std::set<Bytes> old;
    if (resource.original) {
      for (const ShownPicture& shown : shownPictures(*then.table, *then.archive, *resource.original)) {
        if (std::optional<Bytes> bytes = then.content(shown.entry)) old.insert(std::move(*bytes));
      }
    }
    struct Drawn {
      ShownPicture shown;
      std::optional<Bytes> bytes;
    };
    std::vector<Drawn> drawn;
    std::set<Bytes> fresh;
    for (ShownPicture& shown : shownPictures(*now.table, *now.archive, *resource.variant)) {
      std::optional<Bytes> bytes = now.content(shown.entry);
      if (shown.picture && bytes && !old.contains(*bytes)) fresh.insert(*bytes);
      drawn.push_back({std::move(shown), std::move(bytes)});
    }
    if (drawn.empty()) {
      // Android would find nothing to show.
      if (!old.empty()) {
        findings.push_back(Text(resource.word) + u" " + resourceName(*then.table, *resource.original) +
                           u" 在变体中没有任何配置的图片");
      }
      continue;
    }
    // Unasked, a change shows as one new picture: the change copies the
    // picked file into every configuration, while a packer that encodes
    // the old pictures anew gives each density pictures of its own.
    const bool asked = resource.asked->has_value();
    if (!asked && fresh.size() != 1) continue;
    // The picture asked for is new wherever it shows, even where it is one of the old ones.
    if (asked) {
      if (const std::optional<Bytes> picture = platform::readWholeFile(**resource.asked)) old.erase(*picture);
    }
    const Text name = resourceName(*now.table, *resource.variant);
    for (const Drawn& one : drawn) {
      const auto at = std::find(configs.begin(), configs.end(), one.shown.config);
      if (at != configs.end() && pickedByNoDevice(static_cast<std::size_t>(at - configs.begin()), configs, minSdk)) {
        continue;
      }
      const bool isOld = !one.bytes || old.contains(*one.bytes);
      if (one.shown.picture && !isOld) continue;
      findings.push_back(Text(resource.word) + u" " + name + u" " + inConfiguration(one.shown.configuration) +
                         (one.shown.picture ? u"仍是原来的图片：" : u"仍由 XML 图形绘制，不是新图片：") +
                         platform::decodeUtf8(one.shown.entry));
    }
  }
  return findings;
}

}  // namespace pendrok
