// The v1 (JAR) signature: META-INF/MANIFEST.MF with a digest of every
// entry's content, the signature file <NAME>.SF with a digest of the manifest
// and of each of its sections (and the note that v2 and v3 signatures
// exist), and <NAME>.RSA or <NAME>.EC, a PKCS#7 SignedData of the signature
// file without signed attributes (Android before 4.3 refuses them). The
// files are written as apksigner writes them, so that both sign a package
// alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "signing/Crypto.h"
#include "signing/keystore/SignerKeystore.h"

namespace pendrok {

struct JarEntryDigest {
  std::string name;  // the entry's name, UTF-8
  Bytes digest;      // of its uncompressed content
};

struct JarSignatureFiles {
  std::vector<std::pair<std::string, Bytes>> files;  // name and content, in the order they are written
};

// SHA-1 for packages that must install before Android 4.3 (API 18), which
// knows no other digest; SHA-256 otherwise.
crypto::HashAlgorithm jarDigestAlgorithm(int minSdk);

// Whether the entry's digest belongs in the manifest: every file but the
// signature's own (a directory entry has none).
bool jarEntryNeedsDigest(std::string_view name);

// The signer's base name as the files take it: the alias in capitals, letters,
// digits, '_' and '-' only (others become '_'), at most 8 characters.
std::string jarSignerName(std::string_view alias);

// The three files for `digests` (in any order: the manifest sorts them).
std::optional<JarSignatureFiles> makeJarSignature(const SignerKey& key, const std::string& signerName,
                                                  crypto::HashAlgorithm algorithm, std::vector<JarEntryDigest> digests);

// Checks a v1 signature: the signature block over the signature file with
// the certificate it holds, the signature file's digests of the manifest, and
// that the manifest lists exactly `digests` with those values. The
// certificate the block names goes to `certificate`.
bool verifyJarSignature(BytesView manifest, BytesView signatureFile, BytesView signatureBlock,
                        const std::vector<JarEntryDigest>& digests, crypto::HashAlgorithm algorithm,
                        Bytes& certificate);

}  // namespace pendrok
