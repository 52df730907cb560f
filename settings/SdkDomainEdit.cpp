// The SDK-domain change: the const-string line at a fixed line of
// NdlhAPICreator.smali is rewritten whatever it held.
#include "app/MainForm.h"
#include "settings/ChangeReport.h"
#include "settings/ProjectSettings.h"
#include "workspace/Workspace.h"

namespace pendrok {

void MainForm::changeSdkDomain() {
  if (!projectWorkAllowed()) return;
  LineFile& file = sdkDomainFile;
  // A class too short to have the line is not the class we know: it is left
  // as it is rather than having its last line replaced.
  if (!file.open(projectPath(projectDirectory(), ProjectFile::NdlhApiCreatorSmali)) ||
      file.lineCount() < kSdkDomainLine || !file.load()) {
    file.close();
    kit_.MsgBox_Ex(u"错误", u"读取文件出错", u"确认");
    return;
  }
  Text line = u"    const-string v0, \"";
  line += boxText(编辑框EX_SDK域名);
  line += u"\"";
  bool changed = file.replaceLine(kSdkDomainLine, line) && file.save();
  file.close();
  reportChange(log_, u"SDK域名", changed);
}

}  // namespace pendrok
