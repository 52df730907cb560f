// The identifiers Android requires to be unique on a device that a client
// builds from its package: provider authorities and the permissions it
// defines. A client moved to a new package must move them too, or it cannot
// be installed beside the original (a conflicting provider, a duplicate
// permission) and library code that derives them from the package at run
// time finds nothing.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/Text.h"
#include "settings/XmlTags.h"

namespace pendrok {

// `identifier` under `newPackage` when it is `oldPackage` itself or begins
// with `oldPackage` followed by a dot; nullopt for anything else
// (com.gamer.x is not under com.game).
std::optional<Text> identifierUnderPackage(TextView identifier, TextView oldPackage, TextView newPackage);

// The value of <manifest package="…">; when the text has no such tag, the
// first quoted value after the first "package" (a hand-written manifest).
std::optional<TextSpan> manifestPackageValue(TextView manifest);

struct IdentifierRenames {
  int authorities = 0;  // authorities renamed, each of a list counted
  int permissions = 0;  // places that define or name a renamed permission
  // Every identifier renamed, old to new.
  std::map<Text, Text> renamed;
};

// Renames, in the manifest's text, every device-unique identifier under one
// of `oldPackages`: each authority of a provider's android:authorities (a
// ';'-separated list), the names of <permission>, <permission-group> and
// <permission-tree> (and a permission's group), and every place that names a
// permission (<uses-permission>, android:permission, android:readPermission,
// android:writePermission). Class names, actions and the package attribute
// itself stay.
IdentifierRenames renamePackageIdentifiers(Text& manifest, const std::vector<Text>& oldPackages,
                                           TextView newPackage);

}  // namespace pendrok
