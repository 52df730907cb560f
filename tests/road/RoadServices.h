// What a road test's form gets from its surroundings: the test's own program
// directory, a shell that only records the directories it is asked to open,
// and the keystore password the test chooses.
#pragma once

#include <mutex>
#include <vector>

#include "app/MainForm.h"
#include "tests/road/ProgramDirectory.h"

namespace pendrok::road {

inline constexpr char16_t kKeystorePassword[] = u"brelun";

// Jobs open directories from their own threads, so the record is locked.
class ShellRecorder {
 public:
  void open(const Text& directory) {
    std::lock_guard lock(mutex_);
    opened_.push_back(directory);
  }
  std::vector<Text> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Text> opened_;
};

// Both arguments must outlive the form.
inline FormServices roadServices(const ProgramDirectory& programDirectory, ShellRecorder& shell,
                                 Text keystorePassword = kKeystorePassword) {
  return FormServices{[directory = programDirectory.text()] { return directory; },
                      [&shell](const Text& directory) { shell.open(directory); },
                      std::move(keystorePassword)};
}

}  // namespace pendrok::road
