// The lines a setting change appends to the log: "\r\n<what>修改成功\r\n" when
// the change happened, "\r\n<what>修改失败\r\n" when it did not.
#pragma once

#include "app/LogPanel.h"
#include "platform/Text.h"

namespace pendrok {

inline Text changeReportLine(TextView what, bool succeeded) {
  Text line = u"\r\n";
  line += what;
  line += succeeded ? u"修改成功\r\n" : u"修改失败\r\n";
  return line;
}

inline void reportChange(LogPanel& log, TextView what, bool succeeded) {
  if (succeeded) {
    log.append(changeReportLine(what, true));
  } else {
    log.appendFailure(changeReportLine(what, false));
  }
}

}  // namespace pendrok
