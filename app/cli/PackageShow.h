// `show` of a package that was never unpacked (or of a split set): its
// settings read from the package itself (PackageSettings.h), printed as
// `show` prints a project's, after one line that says where they come from.
#pragma once

#include <iosfwd>
#include <mutex>

#include "app/cli/CommandLineArguments.h"
#include "workspace/ProjectJobs.h"

namespace pendrok::cli {

// The taken-out pictures and video lie in packageSettingsDirectory(APK),
// which the next such `show` makes afresh. The two settings kept in code
// are decoded (`apktool d -r` of the dex files that hold them) when java is
// on the search path; the decode's lines go to standard error only when it
// failed. Text: "key: value" lines, a setting that needs Java as
// "key: (needs Java)"; JSON: the same keys, a setting that needs Java as "",
// then "readFrom": "package", "needsJava": [keys] and "missing": {key: why}.
// The exit status: 0 once the settings are printed, 1 when the package
// cannot be read.
int showPackage(const Invocation& invocation, const JobContext& context, std::mutex& outputMutex,
                std::ostream& out, std::ostream& err);

}  // namespace pendrok::cli
