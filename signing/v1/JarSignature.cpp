/*
 * Writes and checks the JAR (v1) signature of an APK. Digests chain upward: the manifest holds
 * each entry's digest, the signature file holds digests of the manifest and of its sections, and
 * the signature block signs the signature file. makeJarSignature builds these in that order,
 * because each level hashes the finished bytes of the one below. verifyJarSignature walks back
 * from the block to the caller's digests. Both sides share the digest names and identifiers, so a
 * change to one of these affects writing and checking alike.
 */
#include "signing/v1/JarSignature.h"

#include <algorithm>
#include <map>

#include "platform/CodePages.h"
#include "signing/Base64.h"
#include "signing/Certificate.h"
#include "signing/Der.h"

namespace pendrok {

namespace {

constexpr char kCreatedBy[] = "1.0 (Android)";
// Lines are cut at 70 bytes, continued after one blank at 69.
constexpr std::size_t kFirstLineLength = 70;
constexpr std::size_t kContinuedLineLength = 69;

// An attribute of 150 bytes, name and separator included, becomes lines of 70, 69 and 11 bytes,
// the last two after a blank. Cuts count bytes and may fall inside a UTF-8 character; readSections
// joins the pieces before anything looks at the value.
void appendAttribute(Bytes& out, std::string_view name, std::string_view value) {
  const Bytes line = Bytes(name) + ": " + Bytes(value);
  std::size_t at = 0;
  bool first = true;
  while (at < line.size()) {
    const std::size_t length = std::min(line.size() - at, first ? kFirstLineLength : kContinuedLineLength);
    if (!first) out += ' ';
    out.append(line, at, length);
    out += "\r\n";
    at += length;
    first = false;
  }
}

// These spellings become attribute names such as "SHA1-Digest" and "SHA-256-Digest". digestOid
// makes the same choice, with everything but SHA-1 treated as SHA-256, so the two must change
// together.
std::string digestName(crypto::HashAlgorithm algorithm) {
  return algorithm == crypto::HashAlgorithm::Sha1 ? "SHA1" : "SHA-256";
}

const Bytes& signedDataOid() {
  static const Bytes oid = der::oid({1, 2, 840, 113549, 1, 7, 2});
  return oid;
}
const Bytes& dataOid() {
  static const Bytes oid = der::oid({1, 2, 840, 113549, 1, 7, 1});
  return oid;
}
Bytes digestOid(crypto::HashAlgorithm algorithm) {
  return algorithm == crypto::HashAlgorithm::Sha1 ? der::oid({1, 3, 14, 3, 2, 26})
                                                  : der::oid({2, 16, 840, 1, 101, 3, 4, 2, 1});
}
// Names the key type alone; the digest algorithm has its own field in the signer info.
Bytes signatureAlgorithmIdentifier(crypto::PrivateKey::Kind kind) {
  if (kind == crypto::PrivateKey::Kind::Rsa) return der::algorithm(der::oid({1, 2, 840, 113549, 1, 1, 1}), true);
  return der::algorithm(der::oid({1, 2, 840, 10045, 2, 1}), false);
}

// Sorted as Java sorts strings: by UTF-16 code units.
void sortByName(std::vector<JarEntryDigest>& digests) {
  // Comparing the UTF-8 bytes would give another order beyond U+FFFF. U+1F600 starts with the unit
  // D83D and sorts before U+FF01, although its first UTF-8 byte, F0, is greater than EF.
  std::sort(digests.begin(), digests.end(), [](const JarEntryDigest& a, const JarEntryDigest& b) {
    return platform::decodeUtf8(a.name) < platform::decodeUtf8(b.name);
  });
}

// A manifest or signature file as its sections: each the attributes after
// joining continued lines, and the section's bytes as they stand.
struct Section {
  std::map<std::string, std::string> attributes;
  // A view into the text given to readSections, which must outlive the section.
  BytesView bytes;
};

// Gives nullopt for a line without a closing CRLF, a continuation with nothing to continue, or an
// attribute without ": ". Empty text gives an empty list, so callers must check before taking the
// main section.
std::optional<std::vector<Section>> readSections(BytesView text) {
  std::vector<Section> sections;
  std::size_t at = 0;
  while (at < text.size()) {
    Section section;
    const std::size_t start = at;
    std::string pending;
    // An attribute is known to be complete only when the next line is not a continuation or the
    // section ends, so it waits in pending until then. If a name repeats within a section, emplace
    // keeps the first value.
    auto finishAttribute = [&section, &pending]() -> bool {
      if (pending.empty()) return true;
      const std::size_t colon = pending.find(": ");
      if (colon == std::string::npos) return false;
      section.attributes.emplace(pending.substr(0, colon), pending.substr(colon + 2));
      pending.clear();
      return true;
    };
    while (at < text.size()) {
      const std::size_t end = text.find("\r\n", at);
      if (end == BytesView::npos) return std::nullopt;
      const BytesView line = text.substr(at, end - at);
      at = end + 2;
      // The position has already moved past the blank line, so the section's bytes include it.
      // makeJarSignature hashes its sections with that closing line too, and the digests would
      // differ without it.
      if (line.empty()) break;
      if (line[0] == ' ') {
        if (pending.empty()) return std::nullopt;
        // Drops just the one blank that marks a continuation; further blanks belong to the value.
        pending += line.substr(1);
      } else {
        if (!finishAttribute()) return std::nullopt;
        pending = std::string(line);
      }
    }
    if (!finishAttribute()) return std::nullopt;
    section.bytes = text.substr(start, at - start);
    sections.push_back(std::move(section));
  }
  return sections;
}

}  // namespace

// A minSdk of 17 gives SHA-1 and 18 gives SHA-256, because Android versions before API level 18 do
// not accept SHA-256 in JAR signatures.
crypto::HashAlgorithm jarDigestAlgorithm(int minSdk) {
  return minSdk < 18 ? crypto::HashAlgorithm::Sha1 : crypto::HashAlgorithm::Sha256;
}

// Leaves out directories and the signature's own files, which cannot hold their own digests.
// "META-INF/cert.sf" is left out, while "META-INF/services/a.sf" needs a digest because only files
// directly in META-INF count as signature files. The folder name is compared with case, the file
// name without.
bool jarEntryNeedsDigest(std::string_view name) {
  if (name.ends_with('/')) return false;
  constexpr std::string_view kMetaInf = "META-INF/";
  if (!name.starts_with(kMetaInf)) return true;
  const std::string_view file = name.substr(kMetaInf.size());
  if (file.find('/') != std::string_view::npos) return true;
  std::string upper(file);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "MANIFEST.MF" || upper.starts_with("SIG-")) return false;
  for (std::string_view suffix : {".SF", ".RSA", ".DSA", ".EC"}) {
    if (upper.ends_with(suffix)) return false;
  }
  return true;
}

// At most eight characters, upper-cased, with anything outside A-Z, 0-9, '_' and '-' replaced:
// "my.release-key" becomes "MY_RELEA". It works on bytes, so a multi-byte UTF-8 character yields
// several underscores. An empty alias gives "CERT".
std::string jarSignerName(std::string_view alias) {
  std::string name;
  for (char c : alias) {
    if (name.size() == 8) break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    name += allowed ? c : '_';
  }
  return name.empty() ? "CERT" : name;
}

// The key must carry at least one certificate, its own first, because front() is taken without a
// check. The digests come by value, so sorting them leaves the caller's list alone. Gives nullopt
// when that certificate cannot be read or signing fails.
std::optional<JarSignatureFiles> makeJarSignature(const SignerKey& key, const std::string& signerName,
                                                  crypto::HashAlgorithm algorithm,
                                                  std::vector<JarEntryDigest> digests) {
  sortByName(digests);
  const std::string digestAttribute = digestName(algorithm) + "-Digest";

  Bytes manifest;
  appendAttribute(manifest, "Manifest-Version", "1.0");
  manifest += "\r\n";
  // Each section's bytes are kept apart from the manifest because the signature file needs a
  // digest of every one, from its Name line to its closing blank line.
  std::vector<std::pair<std::string, Bytes>> sections;
  for (const JarEntryDigest& entry : digests) {
    Bytes section;
    appendAttribute(section, "Name", entry.name);
    appendAttribute(section, digestAttribute, base64Encode(entry.digest));
    section += "\r\n";
    manifest += section;
    sections.emplace_back(entry.name, std::move(section));
  }

  // The main attributes after Signature-Version in the order of their names.
  Bytes signatureFile;
  appendAttribute(signatureFile, "Signature-Version", "1.0");
  appendAttribute(signatureFile, "Created-By", kCreatedBy);
  // Covers the whole manifest, so it can be computed only after the last section has been
  // appended.
  appendAttribute(signatureFile, digestName(algorithm) + "-Digest-Manifest",
                  base64Encode(crypto::hash(algorithm, {manifest})));
  // Tells a verifier that knows the v2 and v3 schemes that the APK carries those signatures as
  // well, so their removal can be noticed.
  appendAttribute(signatureFile, "X-Android-APK-Signed", "2, 3");
  signatureFile += "\r\n";
  for (const auto& [name, section] : sections) {
    appendAttribute(signatureFile, "Name", name);
    appendAttribute(signatureFile, digestAttribute, base64Encode(crypto::hash(algorithm, {section})));
    signatureFile += "\r\n";
  }

  std::optional<CertificateFields> certificate = readCertificate(key.certificates.front());
  // The signature covers the signature file's bytes directly, with no signed attributes between,
  // so the file must not change after this point.
  std::optional<Bytes> signature =
      crypto::signDigest(key.key, algorithm, crypto::hash(algorithm, {signatureFile}));
  if (!certificate || !signature) return std::nullopt;
  const Bytes digestAlgorithm = der::algorithm(digestOid(algorithm), true);
  const Bytes signerInfo = der::sequence({der::smallInteger(1),
                                          der::sequence({certificate->issuer, certificate->serialNumber}),
                                          digestAlgorithm, signatureAlgorithmIdentifier(key.key.kind),
                                          der::octetString(*signature)});
  std::vector<Bytes> certificates(key.certificates.begin(), key.certificates.end());
  Bytes certificateSet = der::setOf(certificates);
  // Implicit tagging replaces only the tag, so overwriting the first byte of the encoded SET is
  // enough; the length and contents stay valid.
  certificateSet[0] = static_cast<char>(der::contextTag(0));  // [0] IMPLICIT SET OF Certificate
  // The inner sequence names the data type but holds no data: the signature is detached, and a
  // verifier has to be given the signature file separately.
  const Bytes signedData = der::sequence({der::smallInteger(1), der::setOf({digestAlgorithm}),
                                          der::sequence({der::objectIdentifier(dataOid())}), certificateSet,
                                          der::setOf({signerInfo})});
  const Bytes block =
      der::sequence({der::objectIdentifier(signedDataOid()), der::element(der::contextTag(0), signedData)});

  const std::string blockSuffix = key.key.kind == crypto::PrivateKey::Kind::Rsa ? ".RSA" : ".EC";
  JarSignatureFiles files;
  files.files.emplace_back("META-INF/" + signerName + ".SF", std::move(signatureFile));
  files.files.emplace_back("META-INF/" + signerName + blockSuffix, block);
  files.files.emplace_back("META-INF/MANIFEST.MF", std::move(manifest));
  return files;
}

// Returns true only if the whole chain holds from the block down to the given digests. The
// certificate is filled in as soon as the signer's is found, before the signature is checked, so
// it means something only when the result is true.
bool verifyJarSignature(BytesView manifest, BytesView signatureFile, BytesView signatureBlock,
                        const std::vector<JarEntryDigest>& digests, crypto::HashAlgorithm algorithm,
                        Bytes& certificate) {
  // The block: ContentInfo { signedData, [0] SignedData }.
  der::Reader outer(signatureBlock);
  auto contentInfo = outer.expect(der::kSequence);
  if (!contentInfo) return false;
  der::Reader infoFields(contentInfo->content);
  auto type = infoFields.expect(der::kObjectIdentifier);
  auto explicitData = infoFields.expect(der::contextTag(0));
  if (!type || type->content != signedDataOid() || !explicitData) return false;
  der::Reader dataReader(explicitData->content);
  auto signedData = dataReader.expect(der::kSequence);
  if (!signedData) return false;
  der::Reader fields(signedData->content);
  auto version = fields.expect(der::kInteger);
  auto digestAlgorithms = fields.expect(der::kSet);
  auto encapsulated = fields.expect(der::kSequence);
  auto certificates = fields.nextIf(der::contextTag(0));
  // Steps over an optional [1] field, where CMS puts revocation lists, so that the signer infos
  // come next. The certificates before it are optional in CMS but required here.
  fields.nextIf(der::contextTag(1));
  auto signerInfos = fields.expect(der::kSet);
  if (!version || !digestAlgorithms || !encapsulated || !certificates || !signerInfos) return false;
  std::optional<std::vector<der::Element>> signers = der::children(signerInfos->content);
  std::optional<std::vector<der::Element>> certificateList = der::children(certificates->content);
  if (!signers || signers->size() != 1 || !certificateList) return false;
  der::Reader signerFields((*signers)[0].content);
  auto signerVersion = signerFields.expect(der::kInteger);
  auto issuerAndSerial = signerFields.expect(der::kSequence);
  auto digestAlgorithm = signerFields.expect(der::kSequence);
  // With signed attributes the signature would cover those rather than the signature file, which
  // is what gets hashed below.
  if (signerFields.peekTag() == der::contextTag(0)) return false;  // signed attributes are never written here
  auto signatureAlgorithm = signerFields.expect(der::kSequence);
  auto signature = signerFields.expect(der::kOctetString);
  if (!signerVersion || !issuerAndSerial || !digestAlgorithm || !signatureAlgorithm || !signature) return false;
  der::Reader digestFields(digestAlgorithm->content);
  auto digestOidElement = digestFields.expect(der::kObjectIdentifier);
  if (!digestOidElement || digestOidElement->content != digestOid(algorithm)) return false;
  const CertificateFields* signer = nullptr;
  std::optional<CertificateFields> fieldsOfCertificate;
  for (const der::Element& candidate : *certificateList) {
    std::optional<CertificateFields> candidateFields = readCertificate(candidate.whole);
    // The signer info names its certificate by issuer and serial number. Both fields are complete
    // DER elements, so joined they must equal the content of that sequence byte for byte.
    if (candidateFields &&
        Bytes(candidateFields->issuer) + Bytes(candidateFields->serialNumber) == issuerAndSerial->content) {
      // Copied out of the loop's own variable, which ends with each turn, so that signer still
      // points to a live object afterwards.
      fieldsOfCertificate = candidateFields;
      signer = &*fieldsOfCertificate;
      certificate = Bytes(candidate.whole);
    }
  }
  if (!signer || !crypto::verifyDigest(signer->subjectPublicKeyInfo, algorithm,
                                       crypto::hash(algorithm, {signatureFile}), signature->content)) {
    return false;
  }

  // The signature file: the manifest's digest, and the note of v2 and v3.
  std::optional<std::vector<Section>> signatureSections = readSections(signatureFile);
  std::optional<std::vector<Section>> manifestSections = readSections(manifest);
  // Both lists need a first section, the main attributes, before front() may be called. The loops
  // below start at index 1 to pass over it.
  if (!signatureSections || !manifestSections || signatureSections->empty() || manifestSections->empty()) return false;
  const auto& main = signatureSections->front().attributes;
  const auto manifestDigest = main.find(digestName(algorithm) + "-Digest-Manifest");
  if (manifestDigest == main.end() || base64Decode(manifestDigest->second) != crypto::hash(algorithm, {manifest})) {
    return false;
  }
  const auto signedWith = main.find("X-Android-APK-Signed");
  if (signedWith == main.end()) return false;

  // The manifest lists every entry with its digest, and nothing else.
  const std::string digestAttribute = digestName(algorithm) + "-Digest";
  // Works as a checklist: each manifest section strikes out the entry it names. A name that is
  // unknown or comes a second time is not found and fails, and whatever is left at the end was
  // never listed.
  std::map<std::string, Bytes> expected;
  for (const JarEntryDigest& entry : digests) expected.emplace(entry.name, entry.digest);
  std::map<std::string, BytesView> manifestSectionsByName;
  for (std::size_t i = 1; i < manifestSections->size(); ++i) {
    const auto& attributes = (*manifestSections)[i].attributes;
    const auto name = attributes.find("Name");
    const auto digest = attributes.find(digestAttribute);
    if (name == attributes.end() || digest == attributes.end()) return false;
    const auto wanted = expected.find(name->second);
    if (wanted == expected.end() || base64Decode(digest->second) != wanted->second) return false;
    // The section's bytes are kept under its name for the comparison with the signature file
    // below. The entry is erased last because wanted is no longer valid after that.
    manifestSectionsByName.emplace(name->second, (*manifestSections)[i].bytes);
    expected.erase(wanted);
  }
  if (!expected.empty()) return false;
  // Each section of the signature file holds its manifest section's digest.
  for (std::size_t i = 1; i < signatureSections->size(); ++i) {
    const auto& attributes = (*signatureSections)[i].attributes;
    const auto name = attributes.find("Name");
    const auto digest = attributes.find(digestAttribute);
    if (name == attributes.end() || digest == attributes.end()) return false;
    const auto section = manifestSectionsByName.find(name->second);
    // The hash runs over the section as it stands in the manifest, line breaks included, so the
    // same attributes wrapped differently would not match.
    if (section == manifestSectionsByName.end() ||
        base64Decode(digest->second) != crypto::hash(algorithm, {section->second})) {
      return false;
    }
  }
  return true;
}

}  // namespace pendrok
