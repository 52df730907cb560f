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

SigningKey SigningKey::own(const Text& programDirectory, const Text& storePassword) {
  return SigningKey{keystorePaths(programDirectory), storePassword, {}, std::nullopt, true};
}

SigningKey SigningKey::named(const Text& keystoreFile, const Text& storePassword, const Text& alias,
                             std::optional<Text> keyPassword) {
  return SigningKey{{keystoreFile, keystoreFile}, storePassword, alias, std::move(keyPassword), false};
}

}  // namespace pendrok
