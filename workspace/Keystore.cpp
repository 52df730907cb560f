#include "workspace/Keystore.h"

#include "platform/Environment.h"
#include "platform/Files.h"
#include "workspace/Workspace.h"

namespace pendrok {

namespace {
KeystorePaths pathsIn(const Text& directory) {
  return {programPath(directory, ProgramFile::KeystoreForCheck),
          programPath(directory, ProgramFile::KeystoreForSigning)};
}
}  // namespace

KeystorePaths keystorePaths(const Text& programDirectory) {
  KeystorePaths inProgramDirectory = pathsIn(programDirectory);
  if (platform::pathExists(inProgramDirectory.forCheck) || platform::isDirectoryWritable(programDirectory)) {
    return inProgramDirectory;
  }
  Text userDirectory = platform::userDataDirectory();
  if (userDirectory.empty() || !platform::createDirectoryChain(userDirectory)) return inProgramDirectory;
  return pathsIn(userDirectory);
}

}  // namespace pendrok
