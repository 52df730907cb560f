// The SDK-domain change: the const-string line at a fixed line of
// NdlhAPICreator.smali is rewritten whatever it held.
#include "settings/FileAccess.h"
#include "settings/LineFile.h"
#include "settings/ProjectSettings.h"
#include "settings/SettingChanges.h"

namespace pendrok {

ChangeOutcome changeSdkDomain(const ProjectLayout& project, const Text& domain) {
  // A line break would end the string and the line early and add a line to
  // the class: the domain is refused and the class stays as it is.
  const Text path = project.file(ProjectFile::NdlhApiCreatorSmali);
  if (domain.find_first_of(u"\r\n") != Text::npos) return refusedValue(ChangeCause::LineBreak, path);
  LineFile file;
  ChangeOutcome outcome;
  if (!file.open(path)) {
    outcome = fileExists(path) ? unreadableFile(path) : missingFile(path);
  } else if (file.lineCount() < kSdkDomainLine) {
    outcome = anchorNotFound(ChangeCause::LineMissing, path);
  } else if (!file.load()) {
    outcome = unreadableFile(path);
  } else {
    Text line = u"    const-string v0, \"";
    line += domain;
    line += u"\"";
    if (!file.replaceLine(kSdkDomainLine, line)) {
      outcome = refusedValue(ChangeCause::LineBreak, path);
    } else if (!file.save()) {
      outcome = writeFailed(path);
    }
  }
  file.close();
  return outcome;
}

}  // namespace pendrok
