// The compiled XML files a package's resource table names as `xml`
// resources (what res/xml holds before packing: a sync adapter, a
// searchable, a provider's paths), found through the table in every
// configuration and never by their paths, which a packer may have shortened
// or obfuscated (res/a1.xml). Two of their attributes name a provider's
// authority, literally or through a string resource, and move with the
// package as the manifest's authorities do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "package/BinaryXml.h"
#include "package/ResourceTable.h"
#include "package/ZipArchive.h"

namespace pendrok {

struct CompiledXmlResource {
  std::string entry;  // its entry in the package
  BinaryXml xml;
};

// An attribute of a compiled XML resource that names a provider's authority.
struct XmlAuthorityAttribute {
  std::uint32_t id;
  const char16_t* name;
};
inline constexpr XmlAuthorityAttribute kXmlAuthorityAttributes[] = {
    {android_attr::kContentAuthority, u"contentAuthority"},              // <sync-adapter>
    {android_attr::kSearchSuggestAuthority, u"searchSuggestAuthority"},  // <searchable>
};

// Every compiled XML file the table names as an `xml` resource, each once,
// in the table's order. nullopt, with the reason in the operator's words in
// `why`, when one is missing from the package or cannot be read.
std::optional<std::vector<CompiledXmlResource>> readXmlResources(const ZipArchive& archive, const ResourceTable& table,
                                                                 Text& why);

// Whether the value names a resource of the type "string" (an
// "@string/…" written in the source).
bool namesStringResource(const ResourceTable& table, const res::ResValue& value);

}  // namespace pendrok
