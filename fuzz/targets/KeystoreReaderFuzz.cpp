// Input: a keystore's bytes (PKCS12 or JKS, the seeds made by keytool with
// the password "brelun"). Reading it either gives a key with its
// certificate, which signs, or a failure with its reason; never a crash, a
// hang or a key without a reason to trust it.
#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "signing/Certificate.h"
#include "signing/keystore/SignerKeystore.h"

namespace pendrok::fuzz {

void fuzzKeystoreReader(BytesView data) {
  for (const Text& alias : {Text(), Text(u"myapp")}) {
    const KeystoreRead read = readSignerKey(data, u"brelun", u"brelun", alias);
    check(read.key.has_value() == (read.problem == KeystoreProblem::None), "a key with a problem, or neither");
    if (!read.key) {
      check(!describeKeystoreProblem(read.problem).empty(), "a failure without its reason");
      continue;
    }
    check(!read.key->certificates.empty() && readCertificate(read.key->certificates.front()).has_value(),
          "a key without its certificate");
    const Bytes digest = crypto::hash(crypto::HashAlgorithm::Sha256, {data});
    check(crypto::signDigest(read.key->key, crypto::HashAlgorithm::Sha256, digest).has_value(),
          "a key that does not sign");
  }
}

}  // namespace pendrok::fuzz
