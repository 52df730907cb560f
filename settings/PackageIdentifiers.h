// The identifiers Android requires to be unique on a device that a client
// builds from its package: provider authorities and the permissions it
// defines. A client moved to a new package must move them too, or it cannot
// be installed beside the original (a conflicting provider, a duplicate
// permission) and library code that derives them from the package at run
// time finds nothing.
#pragma once

#include <map>
#include <optional>
#include <set>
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
  // The string resources that name authorities (android:authorities="@string/x"
  // in the manifest, an authority attribute of res/xml): x, whose value moves
  // in every strings.xml that defines it.
  std::set<Text> authorityStrings;
};

// Renames, in the manifest's text, every device-unique identifier under one
// of `oldPackages`: each authority of a provider's android:authorities (a
// ';'-separated list), the names of <permission>, <permission-group> and
// <permission-tree> (and a permission's group), and every place that names a
// permission (<uses-permission>, android:permission, android:readPermission,
// android:writePermission). Class names, actions and the package attribute
// itself stay. Authorities named through a string resource are collected in
// `authorityStrings`.
IdentifierRenames renamePackageIdentifiers(Text& manifest, const std::vector<Text>& oldPackages,
                                           TextView newPackage);

// The same in a resource of res/xml: a sync adapter's android:contentAuthority
// and a searchable's android:searchSuggestAuthority name a provider's
// authority; a literal one is renamed here (counted with the authorities), a
// string resource is collected in `renames.authorityStrings`.
void renameXmlResourceAuthorities(Text& xml, const std::vector<Text>& oldPackages, TextView newPackage,
                                  IdentifierRenames& renames);

// The same in a strings.xml: the value of each string that
// `renames.authorityStrings` names (a ';'-separated list of authorities).
void renameAuthorityStrings(Text& strings, const std::vector<Text>& oldPackages, TextView newPackage,
                            IdentifierRenames& renames);

}  // namespace pendrok
