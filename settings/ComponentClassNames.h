// The class names a manifest gives its components. Android resolves a name
// that begins with a dot (".MainActivity"), or that holds no dot at all
// ("Unlock", as older builds left them), against the manifest's package; so
// does apktool's build when it renames the package, only against the package
// the manifest then names. Before the package changes, such names are made
// whole with the old package, so that they still name the classes the code
// holds.
#pragma once

#include "platform/Text.h"
#include "package/ManifestClassNames.h"

namespace pendrok {

// Every relative class name of the manifest made whole with `package`: each
// attribute of kClassNameAttributes (ManifestClassNames.h) and the support
// library's PARENT_ACTIVITY meta-data. Returns how many names changed; every
// other byte of the text stays.
int qualifyComponentClassNames(Text& manifest, TextView package);

}  // namespace pendrok
