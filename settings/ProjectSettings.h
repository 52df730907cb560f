// Where the client keeps each setting: the markers, the INI section and the
// line number that the settings reader and the changes share.
#pragma once

#include "platform/Text.h"

namespace pendrok {

// strings.xml: the application name follows this name.
inline constexpr TextView kAppNameAnchor = u"app_name";
// AndroidManifest.xml: the package attribute is the first quoted value after this word.
inline constexpr TextView kPackageAnchor = u"package";
// apktool.yml: the key whose value renames the package when the project is built.
inline constexpr TextView kRenamePackageKey = u"renameManifestPackage:";
// Constant.smali: the registration address is the first quoted value after this text.
inline constexpr TextView kRegistrationAnchor = u"public static addressBaseUrl";
// NdlhAPICreator.smali: the line that holds the SDK domain.
inline constexpr int kSdkDomainLine = 738;
// Both INI files keep every key in this section.
inline constexpr TextView kIniSection = u"Android";

}  // namespace pendrok
