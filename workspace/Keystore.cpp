#include "workspace/Keystore.h"

#include "platform/Environment.h"
#include "platform/Files.h"
#include "workspace/Workspace.h"
#include "workspace/tools/KeystorePassword.h"

namespace pendrok {

namespace {
KeystorePaths pathsIn(const Text& directory) {
  return {programPath(directory, ProgramFile::KeystoreForCheck),
          programPath(directory, ProgramFile::KeystoreForSigning)};
}
}  // namespace

KeystorePaths keystorePaths(const Text& programDirectory) {
  KeystorePaths inProgramDirectory = pathsIn(programDirectory);
  // A keystore already here wins even in a read-only directory, since moving on to another place
  // would sign with a different key.
  if (platform::pathExists(inProgramDirectory.forCheck) || platform::isDirectoryWritable(programDirectory)) {
    return inProgramDirectory;
  }
  Text userDirectory = platform::userDataDirectory();
  // Without a usable user directory the program directory's paths are returned after all, so the
  // caller always gets a place to name.
  if (userDirectory.empty() || !platform::createDirectoryChain(userDirectory)) return inProgramDirectory;
  return pathsIn(userDirectory);
}

SigningKey SigningKey::own(const Text& programDirectory, const Text& storePassword) {
  return SigningKey{keystorePaths(programDirectory), storePassword, {}, std::nullopt, true};
}

SigningKey SigningKey::named(const Text& keystoreFile, const Text& storePassword, const Text& alias,
                             std::optional<Text> keyPassword) {
  // An operator's file has a single spelling, so the check and the signing get the same path.
  return SigningKey{{keystoreFile, keystoreFile}, storePassword, alias, std::move(keyPassword), false};
}

namespace {

constexpr char16_t kDefaultKeystorePassword[] = u"brelun";

// A variable's value; an empty one counts as not set: keytool and apksigner
// refuse an empty password.
std::optional<Text> passwordVariable(const std::optional<Text>& configured) {
  if (configured && configured->empty()) return std::nullopt;
  return configured;
}

}  // namespace

Text keystorePasswordSetting(const OperatorEnvironment& environment) {
  return passwordVariable(environment.keystorePassword).value_or(kDefaultKeystorePassword);
}

std::optional<Text> keyPasswordSetting(const OperatorEnvironment& environment) {
  return passwordVariable(environment.keyPassword);
}

bool keyOpensWithStorePassword(const SigningKey& key) {
  if (!key.madeWhenMissing) return false;
  const std::optional<Bytes> keystore = platform::readWholeFile(key.keystore.forCheck);
  // A keystore that is missing or unreadable gives false, as nothing is known about its format.
  if (!keystore) return false;
  // The magic numbers that open a JKS and a JCEKS keystore; PKCS12 opens
  // with a DER sequence.
  const BytesView head = BytesView(*keystore).substr(0, 4);
  // Four bytes decide: FE ED FE ED or CE CE CE CE gives false, any other beginning gives true.
  return head != BytesView("\xFE\xED\xFE\xED", 4) && head != BytesView("\xCE\xCE\xCE\xCE", 4);
}

bool verifyWithApksignerSetting(const OperatorEnvironment& environment) {
  const std::optional<Text>& value = environment.verifyWithApksigner;
  return value && !value->empty() && *value != u"0";
}

SigningKey chooseSigningKey(const Text& programDirectory, const Text& storePassword,
                            std::optional<Text> keyPassword, const std::optional<Text>& keystoreFile,
                            const Text& alias, bool verifyWithApksigner) {
  SigningKey key = keystoreFile ? SigningKey::named(*keystoreFile, storePassword, alias, std::move(keyPassword))
                                 : SigningKey::own(programDirectory, storePassword);
  if (!keystoreFile) {
    key.alias = alias;
    key.keyPassword = std::move(keyPassword);
  }
  key.verifyWithApksigner = verifyWithApksigner;
  return key;
}

SigningKey signingKeyFromSettings(const OperatorEnvironment& environment, const Text& programDirectory,
                                  const std::optional<Text>& keystoreFile, const Text& alias) {
  return chooseSigningKey(programDirectory, keystorePasswordSetting(environment), keyPasswordSetting(environment),
                          keystoreFile, alias, verifyWithApksignerSetting(environment));
}

}  // namespace pendrok
