// The exit statuses of pendrok-cli.
#pragma once

namespace pendrok::cli {

inline constexpr int kExitSucceeded = 0;  // every step succeeded
inline constexpr int kExitFailed = 1;     // a step reported a failure
inline constexpr int kExitUsage = 2;      // the command line was wrong
inline constexpr int kExitCancelled = 130;  // Ctrl-C (SIGINT, SIGTERM, the console's Ctrl-C) ended the work

}  // namespace pendrok::cli
