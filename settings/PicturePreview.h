// Which of a picture resource's files the form shows, chosen by the folders
// that hold them: the same choice for a project's res/ (previewPicture) and
// for the files a package's resource table names, laid out as apktool would.
#pragma once

#include <optional>
#include <vector>

#include "platform/Text.h"
#include "workspace/ResourceFolders.h"

namespace pendrok {

// The resources of the pictures the reader shows: the launcher icon when
// the manifest names none, and the loading background.
inline constexpr TextView kDefaultIconType = u"drawable";
inline constexpr TextView kDefaultIconName = u"ic_launcher";
inline constexpr TextView kLoadingBackgroundType = u"drawable";
inline constexpr TextView kLoadingBackgroundName = u"myloadingbg";

// The density the reader prefers for each: the folder the client's own tools read.
inline constexpr TextView kIconPreviewDensity = u"xhdpi";
inline constexpr TextView kBackgroundPreviewDensity = u"mdpi";

// One file of the resource: the folder it lies in ("mipmap-xhdpi-v4") and
// its extension from the name's first dot.
struct PictureCandidate {
  Text folder;
  Text extension;
};

// Of the resource's files (of type `type`, in their listing order), the one
// shown: the picture in the folder of `preferredDensity`, else the picture
// of the largest density (the first of equals); nullopt when none is a
// picture.
std::optional<std::size_t> previewChoice(const std::vector<PictureCandidate>& files, TextView type,
                                         TextView preferredDensity);

}  // namespace pendrok
