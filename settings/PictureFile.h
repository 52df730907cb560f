// Whether a file the operator chose as a picture is one: a file that is not
// would ship as an icon or background Android cannot show, and apktool's
// packer refuses it only at the end of a build.
#pragma once

#include <optional>

#include "platform/Text.h"
#include "settings/ChangeOutcome.h"
#include "settings/ChangeSet.h"

namespace pendrok {

// Whether the file starts as a picture Android decodes does: PNG, JPEG or
// WebP. False for a file that cannot be read.
bool isPicture(const Text& path);

// The first picture the set asks (icon, background) whose file is there but
// is no picture, as the refusal of its change; nullopt when there is none.
// A missing file is left to the change, which names it.
std::optional<AppliedChange> refusedPicture(const ChangeSet& set);

}  // namespace pendrok
