// The log's lines for the outcomes of setting changes, the same in the window
// and in a batch variant's log file.
#pragma once

#include <vector>

#include "settings/ChangeOutcome.h"
#include "settings/ChangeSet.h"
#include "settings/SettingsTable.h"
#include "workspace/JobLog.h"

namespace pendrok {

// A typed value: "\r\n<word>修改成功\r\n", or "\r\n<word>修改失败：<cause>\r\n"
// for a failure; nothing when nothing was asked (or nothing changed). A
// copied file (picture, video): "\r\n修改<word>成功\r\n", or for a file that
// is not there "\r\n修改<word>失败，请检查文件是否存在：<file>\r\n", for any
// other failure "\r\n修改<word>失败：<cause>\r\n". The cause names the file
// missing, unreadable or unwritten, or why the value was refused.
void reportChange(JobLog& log, Setting setting, ChangeOutcome outcome);

// One line naming the icon's XML variants (adaptive icons) that the change
// removed so that the new picture shows on every Android version; nothing
// when there were none.
void reportRemovedIconXml(JobLog& log, const std::vector<Text>& removed);

// One line counting the identifiers that moved with a new package
// (authorities, permissions, the code's strings); nothing when none did.
void reportPackageIdentifiers(JobLog& log, const PackageIdentifierCounts& counts);

// Every change of the set in its order, the removed icon variants after the icon's line.
void reportChangeSet(JobLog& log, const ChangeSetOutcome& outcome);

}  // namespace pendrok
