// The manifest rules of the variant check (VariantCheck.h): the component
// classes, the identifiers that move with a new package, the label and every
// other attribute, compared between a variant's binary manifest and its
// original's, with their resource tables (for the label and for values that
// name a string), the classes their dex files define and the authorities
// their compiled XML resources name.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Text.h"
#include "road/inplace/CompiledXmlResources.h"
#include "road/check/VariantExpectations.h"
#include "package/BinaryXml.h"
#include "package/ResourceTable.h"

namespace pendrok {

struct ManifestSide {
  const BinaryXml& manifest;
  const ResourceTable* table = nullptr;      // null: the package has none
  const std::set<std::string>& dexClasses;   // Java names, UTF-8
  // The compiled XML resources the table names (their authorities move with
  // the package too); null: none were read.
  const std::vector<CompiledXmlResource>* xmlResources = nullptr;
  // Per dex entry ("classes2.dex"), the strings its code loads (const-string,
  // DexCode.h), sorted; null: not read.
  const std::map<std::string, std::vector<Text>>* loadedStrings = nullptr;
};

// The findings, one line each; empty when the manifests agree.
std::vector<Text> compareManifests(const ManifestSide& variant, const ManifestSide& original,
                                   const VariantExpectations& expected);

// The attributes the check resolves as class names, as (element, attribute
// id): its own list, which must hold every one the edits make whole.
std::vector<std::pair<Text, std::uint32_t>> checkedClassNameAttributes();

}  // namespace pendrok
