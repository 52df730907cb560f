// The JDK's keytool: generating the signing keystore. The command carries a
// UTF-8 locale for the Java tool when needed (JavaLocale.h).
#pragma once

#include "platform/Text.h"
#include "workspace/CommandLine.h"

namespace pendrok {

class Keytool {
 public:
  // keytool -J<option>... -genkeypair -alias myapp -keyalg RSA -keysize 2048 -validity 3650
  //   -keystore "<keystorePath>" -storepass:env V -keypass:env V
  //   -dname "CN=MyApp,OU=Dev,O=MyOrg,C=CN" -noprompt
  // with V, holding the password, in the child's environment.
  static CommandLine generateKeystore(const Text& keystorePath, const Text& password);
};

}  // namespace pendrok
