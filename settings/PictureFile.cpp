#include "settings/PictureFile.h"

#include "platform/Files.h"

namespace pendrok {

bool isPicture(const Text& path) {
  const std::optional<platform::OpenFile> file = platform::OpenFile::openForReading(path);
  if (!file) return false;
  const Bytes head = file->readAt(0, 12);
  const BytesView start(head);
  return start.starts_with("\x89PNG\r\n\x1a\n") || start.starts_with("\xff\xd8\xff") ||
         (start.starts_with("RIFF") && start.size() == 12 && start.substr(8, 4) == "WEBP");
}

std::optional<AppliedChange> refusedPicture(const ChangeSet& set) {
  for (const Setting setting : {Setting::Icon, Setting::Background}) {
    const std::optional<Text>& file = set.asked(setting);
    if (file && platform::isFile(*file) && !isPicture(*file)) {
      return AppliedChange{setting, refusedValue(ChangeCause::NotAPicture, *file)};
    }
  }
  return std::nullopt;
}

}  // namespace pendrok
