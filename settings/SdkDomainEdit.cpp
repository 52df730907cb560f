// The SDK-domain change: the const-string line at a fixed line of
// NdlhAPICreator.smali is rewritten whatever it held.
#include "settings/LineFile.h"
#include "settings/ProjectSettings.h"
#include "settings/SettingChanges.h"

namespace pendrok {

ChangeOutcome changeSdkDomain(const ProjectLayout& project, const Text& domain) {
  // A line break would end the string and the line early and add a line to
  // the class: the domain is refused and the class stays as it is.
  if (domain.find_first_of(u"\r\n") != Text::npos) return {ChangeStatus::RefusedValue};
  LineFile file;
  ChangeOutcome outcome;
  if (!file.open(project.file(ProjectFile::NdlhApiCreatorSmali))) {
    outcome = {ChangeStatus::MissingFile};
  } else if (file.lineCount() < kSdkDomainLine) {
    outcome = {ChangeStatus::AnchorNotFound};
  } else if (!file.load()) {
    outcome = {ChangeStatus::MissingFile};
  } else {
    Text line = u"    const-string v0, \"";
    line += domain;
    line += u"\"";
    if (!file.replaceLine(kSdkDomainLine, line)) {
      outcome = {ChangeStatus::RefusedValue};
    } else if (!file.save()) {
      outcome = {ChangeStatus::WriteFailed};
    }
  }
  file.close();
  return outcome;
}

}  // namespace pendrok
