#include "road/check/ShownPictures.h"

#include <algorithm>
#include <set>

#include "platform/CodePages.h"
#include "package/BinaryXml.h"

namespace pendrok {

namespace {

constexpr std::uint32_t kSrc = 0x01010119;
constexpr int kDeepest = 8;

const ZipEntry* findEntry(const ZipArchive& archive, std::string_view name) {
  for (const ZipEntry& entry : archive.entries()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

bool drawableType(const ResourceTable& table, std::uint32_t id) {
  const std::optional<ResourceName> name = table.nameOf(id);
  return name && (name->type == u"drawable" || name->type == u"mipmap");
}

class Walk {
 public:
  Walk(const ResourceTable& table, const ZipArchive& archive) : table_(table), archive_(archive) {}

  std::vector<ShownPicture> of(std::uint32_t id) {
    for (const ResourceValue& value : table_.values(id)) {
      config_ = value.config;
      configuration_ = value.config->qualifiers();
      seen_.clear();
      follow(value, 0);
    }
    return std::move(shown_);
  }

 private:
  void follow(const ResourceValue& value, int depth) {
    if (value.complex || depth > kDeepest) return;
    if (value.value.isReference()) {
      resource(value.value.data, depth + 1);
    } else if (value.value.type == res::ResValue::String) {
      file(platform::encodeUtf8(table_.globalStrings().string(value.value.data).value_or(Text())), depth);
    }
  }

  // A drawable a file names: every configuration of it may be the one shown.
  void resource(std::uint32_t id, int depth) {
    if (depth > kDeepest || !seen_.insert(id).second) return;
    for (const ResourceValue& value : table_.values(id)) follow(value, depth);
  }

  void file(const std::string& path, int depth) {
    if (path.empty()) return;
    if (!path.ends_with(".xml")) {
      add(path, true);
      return;
    }
    const ZipEntry* entry = findEntry(archive_, path);
    const std::optional<Bytes> content = entry ? archive_.content(*entry) : std::nullopt;
    std::string why;
    const std::optional<BinaryXml> xml = content ? BinaryXml::parse(*content, why) : std::nullopt;
    if (!xml) {
      add(path, false);
      return;
    }
    const std::vector<BinaryXmlElement> elements = xml->startElements();
    if (elements.empty()) {
      add(path, false);
      return;
    }
    const bool adaptive = elements.front().name == u"adaptive-icon";
    std::vector<std::uint32_t> named;
    bool drawsItself = false;
    // Inside an adaptive icon, only what its foreground and monochrome layers hold.
    int layerDepth = -1;
    bool inShownLayer = !adaptive;
    for (const BinaryXmlElement& element : elements) {
      if (adaptive && element.depth == 1) {
        inShownLayer = element.name == u"foreground" || element.name == u"monochrome";
        layerDepth = element.depth;
      }
      if (!inShownLayer || (adaptive && element.depth < layerDepth)) continue;
      const BinaryXmlNode& node = xml->nodes()[element.node];
      bool names = false;
      for (const auto& [id, name] : {std::pair{android_attr::kDrawable, u"drawable"}, std::pair{kSrc, u"src"}}) {
        const std::optional<std::size_t> at = xml->findAndroidAttribute(node, id, name);
        if (at && node.attributes[*at].value.isReference() && drawableType(table_, node.attributes[*at].value.data)) {
          named.push_back(node.attributes[*at].value.data);
          names = true;
        }
      }
      // A layer drawn inline (a vector inside <foreground>) draws itself.
      if (!names && adaptive && element.depth >= 2) drawsItself = true;
    }
    if (!adaptive && named.empty()) drawsItself = true;
    if (drawsItself) add(path, false);
    for (const std::uint32_t id : named) resource(id, depth + 1);
  }

  void add(const std::string& entry, bool picture) {
    const bool known = std::any_of(shown_.begin(), shown_.end(), [&](const ShownPicture& shown) {
      return shown.configuration == configuration_ && shown.entry == entry;
    });
    if (!known) shown_.push_back({config_, configuration_, entry, picture});
  }

  const ResourceTable& table_;
  const ZipArchive& archive_;
  const ResTableConfig* config_ = nullptr;
  std::string configuration_;
  std::set<std::uint32_t> seen_;
  std::vector<ShownPicture> shown_;
};

}  // namespace

std::vector<ShownPicture> shownPictures(const ResourceTable& table, const ZipArchive& archive, std::uint32_t id) {
  return Walk(table, archive).of(id);
}

}  // namespace pendrok
