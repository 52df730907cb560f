#include "road/inplace/CompiledXmlResources.h"

#include <set>

#include "platform/CodePages.h"

namespace pendrok {

std::optional<std::vector<CompiledXmlResource>> readXmlResources(const ZipArchive& archive, const ResourceTable& table,
                                                                 Text& why) {
  std::vector<std::string> paths;
  std::set<std::string> seen;
  for (const std::uint32_t id : table.ids()) {
    const std::optional<ResourceName> name = table.nameOf(id);
    if (!name || name->type != u"xml") continue;
    for (std::string& path : table.filePaths(id)) {
      if (seen.insert(path).second) paths.push_back(std::move(path));
    }
  }
  std::vector<CompiledXmlResource> resources;
  for (const std::string& path : paths) {
    const Text shown = platform::decodeUtf8(path);
    const ZipEntry* entry = nullptr;
    for (const ZipEntry& candidate : archive.entries()) {
      if (candidate.name == path) entry = &candidate;
    }
    if (!entry) {
      why = u"资源表中的 " + shown + u" 不在安装包中";
      return std::nullopt;
    }
    const std::optional<Bytes> bytes = archive.content(*entry);
    if (!bytes) {
      why = u"无法读取 " + shown;
      return std::nullopt;
    }
    std::string reason;
    std::optional<BinaryXml> xml = BinaryXml::parse(*bytes, reason);
    if (!xml) {
      why = shown + u" 已损坏（" + platform::decodeUtf8(reason) + u"）";
      return std::nullopt;
    }
    resources.push_back({path, std::move(*xml)});
  }
  return resources;
}

bool namesStringResource(const ResourceTable& table, const res::ResValue& value) {
  if (!value.isReference()) return false;
  const std::optional<ResourceName> name = table.nameOf(value.data);
  return name && name->type == u"string";
}

}  // namespace pendrok
