// The class names a manifest gives its components. Android resolves a name
// that begins with a dot (".MainActivity"), or that holds no dot at all
// ("Unlock", as older builds left them), against the manifest's package; so
// does apktool's build when it renames the package, only against the package
// the manifest then names. Before the package changes, such names are made
// whole with the old package, so that they still name the classes the code
// holds.
#pragma once

#include "platform/Text.h"

namespace pendrok {

// The class `name` stands for in a manifest of package `package`: `name`
// itself when it is already whole (holds a dot after its first character),
// a reference ("@string/…") or empty.
Text wholeClassName(TextView name, TextView package);

// Every relative class name of the manifest made whole with `package`: the
// names of <application> (and its backupAgent, manageSpaceActivity,
// appComponentFactory and zygotePreloadName), of every activity, alias,
// service, receiver, provider and instrumentation, an alias's targetActivity,
// an activity's parentActivityName and the support library's
// PARENT_ACTIVITY meta-data. Returns how many names changed; every other
// byte of the text stays.
int qualifyComponentClassNames(Text& manifest, TextView package);

}  // namespace pendrok
