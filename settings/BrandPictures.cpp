#include "settings/BrandPictures.h"

#include "settings/PicturePreview.h"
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
  return applicationResource(manifest, u"android:icon")
      .value_or(ResourceName{Text(kDefaultIconType), Text(kDefaultIconName)});
}

std::optional<ResourceName> roundLauncherIcon(TextView manifest) {
  auto round = applicationResource(manifest, u"android:roundIcon");
  // The comparison includes the fallback: with no android:icon, a round icon of
  // @drawable/ic_launcher also gives nullopt.
  if (round && *round == launcherIcon(manifest)) return std::nullopt;
  return round;
}

ResourceName loadingBackground() { return {Text(kLoadingBackgroundType), Text(kLoadingBackgroundName)}; }

std::optional<std::size_t> previewChoice(const std::vector<PictureCandidate>& files, TextView type,
                                         TextView preferredDensity) {
  const Text preferred = folderConfiguration(Text(type) + u"-" + Text(preferredDensity));
  std::optional<std::size_t> best;
  for (std::size_t index = 0; index < files.size(); ++index) {
    const PictureCandidate& file = files[index];
    if (!isPictureExtension(file.extension)) continue;
    if (folderConfiguration(file.folder) == preferred) return index;
    if (!best || folderDensity(file.folder) > folderDensity(files[*best].folder)) best = index;
  }
  return best;
}

std::optional<Text> previewPicture(const ResourceIndex& index, const ResourceName& resource,
                                   TextView preferredDensity) {
  std::vector<ResourceFile> files = index.files(resource);
  std::erase_if(files, [](const ResourceFile& file) { return file.isDirectory; });
  std::vector<PictureCandidate> candidates;
  for (const ResourceFile& file : files) candidates.push_back({file.folder, file.extension});
  const std::optional<std::size_t> shown = previewChoice(candidates, resource.type, preferredDensity);
  if (!shown) return std::nullopt;
  return files[*shown].path;
}

}  // namespace pendrok
