// The check of a variant's pictures against its original's (VariantCheck.h):
// after a change of the launcher icon (the icon and round icon that
// <application> names) or of the loading background ("myloadingbg"), no
// configuration of the resource may still show an old picture. Every
// configuration is followed to the files that draw it (ShownPictures.h);
// each must be a picture that none of the original's configurations of that
// resource showed. An XML drawable that draws itself (a vector, a shape)
// cannot be the new picture either, which is always a picture file.
//
// A change is seen where it was asked (`VariantExpectations`), or where the
// resource shows one new picture (the change copies the picked file into
// every configuration; a packer that encodes the old pictures anew makes
// several new ones): a change of some configurations only is the fault
// this finds.
#pragma once

#include <vector>

#include "package/BinaryXml.h"
#include "package/ResourceTable.h"
#include "package/ZipArchive.h"
#include "platform/Text.h"
#include "road/check/VariantExpectations.h"

namespace pendrok {

// One package as the check of the variant has read it: where it lies (its
// pictures are read there) and its manifest and table.
struct PictureSide {
  ZipPlace place;
  const BinaryXml& manifest;
  const ResourceTable* table;  // null: the package has none
};

// The findings, one line each; empty when every changed resource shows only
// new pictures. Packages that cannot be read are the caller's findings.
std::vector<Text> checkPictures(const PictureSide& variant, const PictureSide& original,
                                const VariantExpectations& expected);

}  // namespace pendrok
