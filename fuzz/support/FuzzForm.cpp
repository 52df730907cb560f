/*
 * Builds the form over in-memory controls, has it choose a scratch project, and gives targets raw
 * access to that project's files and the log. One instance serves the whole process, so files and
 * log lines stay from one input to the next until setFile or clearLog replaces them.
 */
#include "fuzz/support/FuzzForm.h"

#include <stdexcept>

#include "fuzz/support/ScratchDirectory.h"
#include "platform/CodePages.h"

namespace pendrok::fuzz {

namespace {

constexpr TextView kLogBox = u"编辑框EX_信息显示";

FormServices scratchServices() {
  return FormServices{[] { return ScratchDirectory::instance().file("program/"); },
                      [](const Text&) {}, u"password"};
}

}  // namespace

FuzzForm& FuzzForm::instance() {
  // If the constructor throws, the static stays uninitialised and the next call builds the form
  // again.
  static FuzzForm form;
  return form;
}

FuzzForm::FuzzForm() : form_(kit_, dialog_, scratchServices()) {
  std::string error;
  if (!form_.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) {
    throw std::runtime_error("the form cannot be built: " + error);
  }
  // Queue the path before the click, which needs the answer waiting; project.apk must then give
  // the directory `project`.
  dialog_.queue(ScratchDirectory::instance().file("project.apk"));
  kit_.click(u"按钮EX_apk选择");
  if (form_.projectDirectory() != ScratchDirectory::instance().file("project")) {
    throw std::runtime_error("the scratch project was not chosen");
  }
}

Text FuzzForm::path(ProjectFile file) const { return projectPath(form_.projectDirectory(), file); }

std::filesystem::path FuzzForm::diskPath(ProjectFile file) const {
  return std::filesystem::path(platform::encodeUtf8(path(file)));
}

std::optional<Bytes> FuzzForm::file(ProjectFile file) const { return readRawFile(diskPath(file)); }

void FuzzForm::setFile(ProjectFile file, const std::optional<Bytes>& bytes) {
  writeRawFile(diskPath(file), bytes);
}

void FuzzForm::clearLog() { kit_.setText(kLogBox, Text()); }

Text FuzzForm::log() const { return kit_.text(kLogBox); }

}  // namespace pendrok::fuzz
