// The check of a re-branded split set against the set it was made from,
// split by split (VariantCheck.h for each), read from the splits themselves:
//
// - the set is one client (splitSetProblem: one base, one package and one
//   versionCode throughout, every split the base requires);
// - every split of the original is there under its split name, and no other;
// - each split passes the variant check against its original: the base with
//   every expectation, the others with the package asked (their manifests
//   hold no label and no icon of their own);
// - in every split whose table defines the base's label, the label is the
//   asked name in every configuration that had it;
// - in every split whose table holds the icon's or the background's
//   pictures, no configuration shows an old one (PictureCheck.h, the base's
//   manifest naming the resources);
// - every expansion file is there under the set's package, with its bytes;
// - with `verifySignatures`, every split's signature verifies, all under the
//   base's certificate (a re-brand, whose signer has just verified every
//   split under its one key, leaves that out).
#pragma once

#include <vector>

#include "platform/Text.h"
#include "road/check/VariantExpectations.h"
#include "package/SplitSet.h"

namespace pendrok {

// The findings, one line each naming its split; empty when the set is sound.
// The variant's splits are files of their own (a re-brand's signed splits,
// or a set whose parts were taken out); the original's and the expansion
// files may be read where they lie in their containers.
std::vector<Text> checkSplitSet(const SplitSet& variant, const SplitSet& original,
                                const VariantExpectations& expected, bool verifySignatures);

// The check of the set at `variantPath` against the set at `originalPath`,
// both opened (openSplitSet, their parts taken out: the signatures are
// verified on files) into folders of `workDirectory`, which is
// removed afterwards; a set that cannot be opened is a finding, with its reason.
std::vector<Text> checkSplitSetFiles(const Text& variantPath, const Text& originalPath, const Text& workDirectory,
                                     const VariantExpectations& expected);

}  // namespace pendrok
