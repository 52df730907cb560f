/*
 * Builds the two apksigner command lines and reads back what the verifying one prints; nothing is
 * run here. Both builders start from javaJarCommand and pass the size of the package to be read,
 * which chooses java's options. verifiedSchemes needs the output of a run with --verbose, as
 * verify asks for it, because it goes by those lines alone.
 */
#include "workspace/tools/Apksigner.h"

#include "platform/Files.h"
#include "workspace/Workspace.h"
#include "workspace/tools/JavaLocale.h"
#include "workspace/tools/KeystorePassword.h"

namespace pendrok {

CommandLine Apksigner::sign(const Text& programDirectory, const SigningKey& key, const Text& signedOutput,
                            const Text& buildOutput) {
  // A size that cannot be read counts as 0, below the 8 MiB limit, so java keeps the quick
  // compiler and the command is still built.
  CommandLine line = javaJarCommand(programPath(programDirectory, ProgramFile::Apksigner), JavaTool::ApksignerSign,
                                    platform::fileSize(buildOutput).value_or(0));
  // No v4 signature: its .idsig file beside the package would only be removed.
  line.arg(u"sign").arg(u"--v4-signing-enabled").arg(u"false").arg(u"--ks").quotedArg(key.keystore.forSigning);
  // Without an alias apksigner picks the key itself, which works only when the keystore holds a
  // single one.
  if (!key.alias.empty()) line.arg(u"--ks-key-alias").quotedArg(key.alias);
  line.arg(u"--ks-pass").arg(Text(u"env:") + kKeystorePasswordVariable)
      .arg(u"--key-pass").arg(Text(u"env:") + kKeyPasswordVariable)
      .arg(u"--out").quotedArg(signedOutput)
      .quotedArg(buildOutput)
      .environment(kKeystorePasswordVariable, key.storePassword)
      .environment(kKeyPasswordVariable, key.effectiveKeyPassword());
  return line;
}

}  // namespace pendrok

namespace pendrok {

CommandLine Apksigner::verify(const Text& programDirectory, const Text& package) {
  CommandLine line = javaJarCommand(programPath(programDirectory, ProgramFile::Apksigner), JavaTool::ApksignerVerify,
                                    platform::fileSize(package).value_or(0));
  line.arg(u"verify").arg(u"--verbose").quotedArg(package);
  return line;
}

std::vector<std::string> Apksigner::verifiedSchemes(BytesView verboseOutput) {
  // Lines such as "Verified using v2 scheme (APK Signature Scheme v2): true".
  constexpr std::string_view kPrefix = "Verified using ";
  std::vector<std::string> schemes;
  std::size_t start = 0;
  while (start < verboseOutput.size()) {
    std::size_t end = verboseOutput.find('\n', start);
    if (end == BytesView::npos) end = verboseOutput.size();
    BytesView line = verboseOutput.substr(start, end - start);
    // A carriage return left at the end would make the ": true" test fail.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    if (!line.starts_with(kPrefix) || !line.ends_with(": true")) continue;
    BytesView scheme = line.substr(kPrefix.size());
    // "v2 scheme (APK Signature Scheme v2): true" is cut at its first blank to "v2".
    scheme = scheme.substr(0, scheme.find(' '));
    if (scheme.size() >= 2 && scheme.front() == 'v') schemes.emplace_back(scheme);
  }
  return schemes;
}

}  // namespace pendrok
