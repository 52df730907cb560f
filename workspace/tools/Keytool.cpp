/*
 * Builds, without running it, the keytool command that creates a keystore with one RSA key pair,
 * valid for 3650 days.
 */
#include "workspace/tools/Keytool.h"

#include "workspace/tools/JavaLocale.h"
#include "workspace/tools/KeystorePassword.h"

namespace pendrok {

CommandLine Keytool::generateKeystore(const Text& keystorePath, const Text& password) {
  CommandLine line(u"keytool");
  // keytool passes an option given as -J<option> to its virtual machine.
  for (const Text& option : javaOptions(JavaTool::Keytool)) line.arg(u"-J" + option);
  // Both password options name the same variable, so the key gets the store's password and a
  // single environment entry serves the two.
  line.arg(u"-genkeypair")
      .arg(u"-alias").arg(u"myapp")
      .arg(u"-keyalg").arg(u"RSA")
      .arg(u"-keysize").arg(u"2048")
      .arg(u"-validity").arg(u"3650")
      .arg(u"-keystore").quotedArg(keystorePath)
      .arg(u"-storepass:env").arg(kKeystorePasswordVariable)
      .arg(u"-keypass:env").arg(kKeystorePasswordVariable)
      .arg(u"-dname").quotedArg(u"CN=MyApp,OU=Dev,O=MyOrg,C=CN")
      .arg(u"-noprompt")
      .environment(kKeystorePasswordVariable, password);
  return withUtf8LocaleForJava(line);
}

}  // namespace pendrok
