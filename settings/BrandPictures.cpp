/*
 * Works out which resources are a client's icons and loading background by searching the
 * manifest's text, and picks the picture file that shows a resource. Both icon functions use the
 * same attribute search, and the round one also asks for the plain icon, so that one resource is
 * not returned as both.
 */
#include "settings/BrandPictures.h"

#include "settings/TextOperations.h"

namespace pendrok {

namespace {

bool isSpace(char16_t c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; }

}  // namespace

std::optional<ResourceName> applicationResource(TextView manifest, TextView attribute) {
  const int tag = findText(manifest, u"<application", 0);
  if (tag < 0) return std::nullopt;
  TextView opening = manifest.substr(static_cast<std::size_t>(tag));
  // Keeps the search inside this tag, so an activity's icon is not found. Without a '>' the rest
  // of the text is searched.
  opening = opening.substr(0, opening.find(u'>'));
  const Text wanted = Text(attribute) + u"=\"";
  // The attribute as a whole name, after a blank: android:icon is not
  // the end of some other name.
  for (std::size_t at = opening.find(wanted); at != TextView::npos; at = opening.find(wanted, at + 1)) {
    if (at == 0 || !isSpace(opening[at - 1])) continue;
    const std::size_t value = at + wanted.size();
    const std::size_t close = opening.find(u'"', value);
    if (close == TextView::npos) return std::nullopt;
    return parseResourceReference(opening.substr(value, close - value));
  }
  return std::nullopt;
}

ResourceName launcherIcon(TextView manifest) {
  return applicationResource(manifest, u"android:icon").value_or(ResourceName{u"drawable", u"ic_launcher"});
}

std::optional<ResourceName> roundLauncherIcon(TextView manifest) {
  auto round = applicationResource(manifest, u"android:roundIcon");
  // The comparison includes the fallback: with no android:icon, a round icon of
  // @drawable/ic_launcher also gives nullopt.
  if (round && *round == launcherIcon(manifest)) return std::nullopt;
  return round;
}

ResourceName loadingBackground() { return {u"drawable", u"myloadingbg"}; }

std::optional<Text> previewPicture(const ResourceIndex& index, const ResourceName& resource,
                                   TextView preferredDensity) {
  const Text preferred = folderConfiguration(resource.type + u"-" + Text(preferredDensity));
  std::optional<ResourceFile> best;
  for (const ResourceFile& file : index.files(resource)) {
    if (!file.isPicture() || file.isDirectory) continue;
    // Returns at once, even when a denser picture was already seen.
    if (folderConfiguration(file.folder) == preferred) return file.path;
    // Strictly greater, so of equal densities the first in the index stays.
    if (!best || file.density() > best->density()) best = file;
  }
  if (!best) return std::nullopt;
  return best->path;
}

}  // namespace pendrok
