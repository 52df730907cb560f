// What Android would show of a package's launcher icon, round icon and
// loading background, read with aapt2 (dump resources, dump xmltree), not
// with Pendrok's own readers: every configuration of the resource followed
// through the drawable XML that frames other drawables (an adaptive icon's
// foreground and monochrome layers, a bitmap's source, an inset, a layer
// list...) to the files that draw. The tests compare each of those with the
// picture the change put in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pendrok::test {

struct DrawnFile {
  std::string configuration;  // of the resource, as aapt2 names it ("anydpi-v26", "" for the default)
  std::string entry;          // the package entry that draws
  bool xml = false;           // an XML drawable that draws itself (a vector, a shape)
};

// The resource names (type/name) of <application>'s icon and round icon.
std::vector<std::string> launcherIcons(const std::filesystem::path& apk);

// The files that draw `resource` (type/name) in each of its configurations;
// `error` says what aapt2 could not read.
std::vector<DrawnFile> drawnFiles(const std::filesystem::path& apk, const std::string& resource, std::string& error);

// One line per configuration of `resource` that draws anything but
// `picture`'s bytes ("mipmap/ic_launcher (anydpi-v26): res/drawable-v24/x.xml"),
// and one when it has no configuration at all; empty when all show it.
std::vector<std::string> notShowing(const std::filesystem::path& apk, const std::string& resource,
                                    const std::string& picture);

// An entry of a package (a picture out of a package aapt packed: aapt
// encodes such a PNG to the same bytes again, so a package repacked with
// it holds these very bytes); empty when there is none.
std::string entryOf(const std::filesystem::path& apk, const std::string& entry);

// The client `name` that fetch_debian_clients.py listed in `directory`;
// empty, with the reason in `why`, when it could not fetch it.
std::filesystem::path debianClient(const std::filesystem::path& directory, const std::string& name, std::string& why);

}  // namespace pendrok::test
