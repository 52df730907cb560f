// The resources of an unpacked project as its res/ directory holds them: for
// a resource type and name, every file that defines it, in whichever folder
// (density, "-v4", "-anydpi-v26", night, ...) and with whichever extension.
// The index is a listing taken once; it does not follow later changes.
#pragma once

#include <optional>
#include <vector>

#include "platform/Text.h"
#include "workspace/ProjectLayout.h"
#include "workspace/ResourceFolders.h"

namespace pendrok {

// A resource as a reference names it: "@mipmap/ic_launcher" is type mipmap,
// name ic_launcher.
struct ResourceName {
  Text type;
  Text name;

  friend bool operator==(const ResourceName&, const ResourceName&) = default;
};

// "@type/name" (a package before the type, "@android:drawable/x", is kept in
// the type); nullopt for anything else.
std::optional<ResourceName> parseResourceReference(TextView reference);

// One file of a resource: res/<folder>/<name><extension>.
struct ResourceFile {
  Text folder;     // "drawable-hdpi-v4"
  Text name;       // "ic_launcher"
  Text extension;  // from the name's first dot: ".png", ".9.png", ".webp", ".xml"
  Text path;       // the whole path
  bool isDirectory = false;

  // A bitmap picture (png, jpg, jpeg, gif, webp, nine-patches among them).
  bool isPicture() const;
  bool isXml() const { return extension == u".xml"; }
  int density() const { return folderDensity(folder); }
};

class ResourceIndex {
 public:
  // Lists the project's res/ and each folder in it. A missing or unreadable
  // res/ gives an empty index.
  static ResourceIndex of(const ProjectLayout& project);

  // Every file of that resource, by folder name.
  std::vector<ResourceFile> files(const ResourceName& resource) const;

  // The existing folder whose configuration is that of `folder`
  // (drawable-hdpi finds drawable-hdpi-v4), or nullopt.
  std::optional<Text> folderLike(TextView folder) const;

  const Text& resDirectory() const { return res_; }
  Text folderPath(TextView folder) const;

 private:
  Text res_;
  std::vector<Text> folders_;
  std::vector<ResourceFile> files_;
};

}  // namespace pendrok
