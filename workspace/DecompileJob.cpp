// The unpack: apktool unpacks the chosen package into the project directory,
// then the settings reader fills the form and the directory opens.
#include <thread>

#include "app/MainForm.h"
#include "settings/SettingsReader.h"
#include "workspace/tools/Apktool.h"

namespace pendrok {

namespace {

void decompileJob(MainForm& form) {
  const Text apkPath = form.boxText(form.编辑框EX_APK路径);
  const Text project = form.projectDirectory();
  const Text programDirectory = form.services().programDirectory();
  // The repack asks apktool once whether it takes --use-aapt1, one more start
  // of java; asked while the unpack runs, the answer is ready by then.
  std::thread versionQuestion([programDirectory] { Apktool::acceptsUseAapt1(programDirectory); });
  int exitCode = -1;
  bool ran = form.runner().run(Apktool::decode(programDirectory, apkPath, project), &exitCode);
  versionQuestion.join();
  if (ran) {
    form.log().append(u"\r\n存放路径：" + project);
    form.log().append(u"\r\n==========完成==========\r\n");
    SettingsReader::fillForm(form);
    form.services().shellOpen(project);
  }
  form.endJob(MainForm::JobKind::Decompile, ran && exitCode == 0);
}

}  // namespace

void MainForm::startDecompile() {
  if (!beginJob(JobKind::Decompile)) return;
  // Without a package apktool would be pointed at nothing while -f deletes
  // the last project directory.
  if (boxText(编辑框EX_APK路径).empty()) {
    log_.appendFailure(u"\r\n反编译失败，请先选择apk文件\r\n");
    endJob(JobKind::Decompile, false);
    return;
  }
  log_.append(u"\r\n开始反编译……\r\n");
  launchJob(JobKind::Decompile, &decompileJob);
}

}  // namespace pendrok
