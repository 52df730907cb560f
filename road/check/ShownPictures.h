// What Android shows of a picture resource, configuration by
// configuration: the resource's file in each configuration, followed
// through the drawable XML that only frames other drawables (an adaptive
// icon's foreground and monochrome layers, a bitmap's or nine-patch's
// source, an inset, clip, scale or rotation, the items of a layer list,
// selector, level list or transition) down to the files that draw: a
// picture (PNG, JPEG, WebP) or an XML drawable that draws itself (a
// vector, a shape). An adaptive icon's background layer is not followed:
// it lies behind the foreground. A value that names another drawable
// (an alias) is followed too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/ResourceTable.h"
#include "package/ZipArchive.h"

namespace pendrok {

struct ShownPicture {
  const ResTableConfig* config = nullptr;  // the resource's configuration
  std::string configuration;  // its qualifiers ("anydpi-v26", "" for the default)
  std::string entry;          // the package entry that draws
  bool picture = false;       // a picture file; false: an XML drawable that draws itself
};

// Every file that draws the resource `id`, per configuration of the
// resource, each (configuration, entry) once, in the table's order. An XML
// file that cannot be read counts as one that draws itself.
std::vector<ShownPicture> shownPictures(const ResourceTable& table, const ZipArchive& archive, std::uint32_t id);

}  // namespace pendrok
