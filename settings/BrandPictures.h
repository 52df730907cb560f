// The pictures a client is branded with, as resources of its project: the
// launcher icon (and its round variant) that the manifest's <application>
// names, and the loading background, the drawable "myloadingbg".
#pragma once

#include <optional>
#include <vector>

#include "platform/Text.h"
#include "workspace/ProjectLayout.h"
#include "workspace/ResourceIndex.h"

namespace pendrok {

// The resource that an attribute of the manifest's <application> tag names
// ("android:icon", "android:roundIcon"); nullopt when the tag, the attribute
// or a resource reference in it is missing.
std::optional<ResourceName> applicationResource(TextView manifest, TextView attribute);

// The launcher icon: android:icon's resource, or @drawable/ic_launcher when
// the manifest names none.
ResourceName launcherIcon(TextView manifest);
// The round launcher icon, when the manifest names one other than the icon.
std::optional<ResourceName> roundLauncherIcon(TextView manifest);

ResourceName loadingBackground();

// The picture that shows a resource: the one in the folder of the
// `preferredDensity` (the folder the client's own tools read), else the one
// of the largest density; nullopt when the resource has no picture.
std::optional<Text> previewPicture(const ResourceIndex& index, const ResourceName& resource,
                                   TextView preferredDensity);

}  // namespace pendrok
