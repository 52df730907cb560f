#include "workspace/tools/Apksigner.h"

#include "workspace/Workspace.h"
#include "workspace/tools/JavaLocale.h"
#include "workspace/tools/KeystorePassword.h"

namespace pendrok {

CommandLine Apksigner::sign(const Text& programDirectory, const Text& keystorePath,
                            const Text& password, const Text& signedOutput,
                            const Text& buildOutput) {
  CommandLine line(u"java");
  line.arg(u"-jar")
      .quotedArg(programPath(programDirectory, ProgramFile::Apksigner))
      .arg(u"sign")
      .arg(u"--ks").quotedArg(keystorePath)
      .arg(u"--ks-pass").arg(Text(u"env:") + kKeystorePasswordVariable)
      .arg(u"--out").quotedArg(signedOutput)
      .quotedArg(buildOutput)
      .environment(kKeystorePasswordVariable, password);
  return withUtf8LocaleForJava(line);
}

}  // namespace pendrok
