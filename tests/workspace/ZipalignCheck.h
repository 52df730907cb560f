// zipalign's own check of a package (`zipalign -c -p 4`: stored entries on 4
// bytes, shared libraries on 4096), from the Android build tools that the
// test machines have installed. Under Wine a test program cannot run the
// machine's zipalign (Wine gives no exit status of a Unix program): there
// the check is aligned_clients_pass_zipalign.py, on the machine's side.
#pragma once

#include <filesystem>
#include <optional>

namespace pendrok::test {

// zipalign's verdict; nullopt where no zipalign can be run.
std::optional<bool> zipalignAccepts(const std::filesystem::path& package);

}  // namespace pendrok::test
