// The setting changes: each a function over the project and the new value(s)
// that rewrites the project's files and returns what it did. They log
// nothing, read no form and keep no state, so any caller (the window, the
// command line, a batch of projects) may run them, one project per thread.
// Two changes on one project at once are the caller's to prevent.
//
// A file a change rewrites is replaced whole and atomically: it holds either
// its old content or its new one, never a part.
#pragma once

#include <vector>

#include "platform/Text.h"
#include "settings/ChangeOutcome.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

// The application name and the package name, in one change.
//
// The name is the label of the manifest's <application>: a string resource
// gets the new name in every language's strings.xml that defines it, and the
// old name is replaced inside the text of the other strings; a literal label
// becomes the new name. In the manifest only labels change (never class
// names, actions or other attributes). A new name equal to `currentName`
// (what the reader or the last change saw) is nothing to change; a client
// without a label refuses any other name (AnchorNotFound). An empty new name
// refuses both halves (RefusedValue), and nothing changes.
//
// The package is the manifest's package attribute and apktool's
// renameManifestPackage line; with it move the identifiers Android requires
// to be unique on a device (provider authorities, the permissions the client
// defines, and every place that names one) and the code's const-strings that
// are one of those identifiers. Class names keep their Java packages. A value
// that is not a package name refuses both halves, and nothing changes.
struct PackageIdentifierCounts {
  int authorities = 0;
  int permissions = 0;
  int codeStrings = 0;

  int total() const { return authorities + permissions + codeStrings; }
  friend bool operator==(const PackageIdentifierCounts&, const PackageIdentifierCounts&) = default;
};
struct IdentityOutcome {
  ChangeOutcome name;
  ChangeOutcome package;
  // What moved with the package (all zero unless the package changed).
  PackageIdentifierCounts identifiers;
};
IdentityOutcome changeIdentity(const ProjectLayout& project, const Text& currentName, const Text& newName,
                               const Text& newPackage);

// The hot-update server and its port, in autoupdate.ini.
struct HotUpdateOutcome {
  ChangeOutcome server;
  ChangeOutcome port;
};
HotUpdateOutcome changeHotUpdateServer(const ProjectLayout& project, const Text& server, const Text& port);

// The patch address: twice in autoupdate.ini, and the lists and folder under
// it in myupdate.ini. The backup patch address likewise, under its own keys.
ChangeOutcome changePatchAddress(const ProjectLayout& project, const Text& address);
ChangeOutcome changeBackupAddress(const ProjectLayout& project, const Text& address);

// The backup server, in autoupdate.ini.
ChangeOutcome changeBackupIp(const ProjectLayout& project, const Text& server);

// Keys of the INI section of the client's asset files, each set to its
// value: each file is read once and saved once. One outcome per key, in
// their order.
struct IniKeyValue {
  ProjectFile file;
  TextView key;
  Text value;
};
std::vector<ChangeOutcome> changeIniKeys(const ProjectLayout& project, const std::vector<IniKeyValue>& keys);

// The whole content of version.dat, in the ANSI code page. An empty version
// changes nothing; a missing file is not created.
ChangeOutcome changeVersion(const ProjectLayout& project, const Text& version);

// The const-string line at the SDK domain's fixed line of its class. A class
// too short to have that line is not the class this change knows: it is left
// as it is (AnchorNotFound). A domain with a line break is refused.
ChangeOutcome changeSdkDomain(const ProjectLayout& project, const Text& domain);

// Every occurrence of `currentAddress` in the registration class.
ChangeOutcome changeRegistrationAddress(const ProjectLayout& project, const Text& currentAddress,
                                        const Text& newAddress);

// The icon and the background are resources of the project, wherever their
// files lie (see BrandPictures.h): the picked picture replaces every picture
// file of the resource in its own folder. A variant that is not a PNG (a
// .webp, a .jpg) gives way to <name>.png beside it, as aapt takes one file of
// a name per folder. Only a resource without any picture gets new folders,
// the plain density folders (or those of the same configuration that the
// project already has): the icon in all six, the background in mdpi.
//
// The icon change covers the round icon too, and removes the XML variants
// of both (adaptive icons above all, whatever their layers hold: a vector
// foreground, a bitmap, an inset, a layer list), which would otherwise show
// in place of the new picture on the Android versions they serve; the
// resource keeps its pictures, so every reference to it still resolves. The
// background change removes the background's XML variants likewise.
struct IconOutcome {
  ChangeOutcome outcome;
  // The XML files removed, relative to res/ with '/' ("mipmap-anydpi-v26/ic_launcher.xml").
  std::vector<Text> removedXml;

  bool changed() const { return outcome.changed(); }
};
IconOutcome replaceIcon(const ProjectLayout& project, const Text& picture);
ChangeOutcome replaceBackground(const ProjectLayout& project, const Text& picture);

// Copies the video over the project's login video, creating missing folders.
ChangeOutcome replaceLoginVideo(const ProjectLayout& project, const Text& video);

}  // namespace pendrok
