// What was asked of a variant, as the check (VariantCheck.h) and its
// manifest rules (ManifestComparison.h) compare it.
#pragma once

#include <optional>

#include "platform/Text.h"

namespace pendrok {

// What was asked of the variant, when known.
struct VariantExpectations {
  std::optional<Text> name;         // the application's new name
  std::optional<Text> packageName;  // the new package
  std::optional<Text> icon;         // the picture of a new launcher icon (PictureCheck.h)
  std::optional<Text> background;   // the picture of a new loading background
};

}  // namespace pendrok
