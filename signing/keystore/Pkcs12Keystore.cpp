// PKCS#12 keystores: the PFX, its integrity MAC (PKCS#12 key derivation over
// SHA-1 or SHA-256), the safe contents, plain or encrypted (PBES2 with PBKDF2
// and AES or 3DES, or the PKCS#12 PBE with 3DES or RC2), and their bags: the
// shrouded private keys and the certificates.
#include <map>

#include "platform/CodePages.h"
#include "signing/Certificate.h"
#include "signing/Der.h"
#include "signing/keystore/KeystoreFormats.h"

namespace pendrok::keystore {

namespace {

using crypto::CipherAlgorithm;
using crypto::HashAlgorithm;

// The object identifiers as bare content bytes, without tag and length, so that they compare
// directly with the content of a parsed element. SHA-1, 1.3.14.3.2.26, is 2b 0e 03 02 1a: the
// first two numbers share a byte, 1 * 40 + 3 = 43.
struct Oids {
  Bytes data = der::oid({1, 2, 840, 113549, 1, 7, 1});
  Bytes encryptedData = der::oid({1, 2, 840, 113549, 1, 7, 6});
  Bytes keyBag = der::oid({1, 2, 840, 113549, 1, 12, 10, 1, 1});
  Bytes shroudedKeyBag = der::oid({1, 2, 840, 113549, 1, 12, 10, 1, 2});
  Bytes certBag = der::oid({1, 2, 840, 113549, 1, 12, 10, 1, 3});
  Bytes x509Certificate = der::oid({1, 2, 840, 113549, 1, 9, 22, 1});
  Bytes friendlyName = der::oid({1, 2, 840, 113549, 1, 9, 20});
  Bytes localKeyId = der::oid({1, 2, 840, 113549, 1, 9, 21});
  Bytes sha1 = der::oid({1, 3, 14, 3, 2, 26});
  Bytes sha256 = der::oid({2, 16, 840, 1, 101, 3, 4, 2, 1});
  Bytes sha512 = der::oid({2, 16, 840, 1, 101, 3, 4, 2, 3});
  Bytes pbes2 = der::oid({1, 2, 840, 113549, 1, 5, 13});
  Bytes pbkdf2 = der::oid({1, 2, 840, 113549, 1, 5, 12});
  Bytes hmacSha1 = der::oid({1, 2, 840, 113549, 2, 7});
  Bytes hmacSha256 = der::oid({1, 2, 840, 113549, 2, 9});
  Bytes hmacSha512 = der::oid({1, 2, 840, 113549, 2, 11});
  Bytes aes128 = der::oid({2, 16, 840, 1, 101, 3, 4, 1, 2});
  Bytes aes192 = der::oid({2, 16, 840, 1, 101, 3, 4, 1, 22});
  Bytes aes256 = der::oid({2, 16, 840, 1, 101, 3, 4, 1, 42});
  Bytes desEde3 = der::oid({1, 2, 840, 113549, 3, 7});
  Bytes pbeSha3Des = der::oid({1, 2, 840, 113549, 1, 12, 1, 3});
  Bytes pbeShaRc2_128 = der::oid({1, 2, 840, 113549, 1, 12, 1, 5});
  Bytes pbeShaRc2_40 = der::oid({1, 2, 840, 113549, 1, 12, 1, 6});
};

// The table is built on the first call and shared afterwards; C++ makes that first initialization
// happen once even when several threads arrive together.
const Oids& oids() {
  static const Oids value;
  return value;
}

// The hash's input block, not its output: SHA-1 and SHA-256 work on 64 bytes, SHA-512 on 128.
// pkcs12Derive pads and adds in units of this length.
std::size_t hashBlockLength(HashAlgorithm algorithm) { return algorithm == HashAlgorithm::Sha512 ? 128 : 64; }

// "ab" becomes 00 61 00 62 00 00. The two zero bytes are part of what is hashed, so an empty
// password still gives two bytes, not none.
Bytes bmpPassword(const Text& password) { return utf16BigEndian(password) + Bytes(2, '\0'); }

// Takes the reader's result as it comes, so a missing count, one that is no small number, zero and
// anything above 4194304 all end as nullopt, which the callers report as damage.
std::optional<std::uint64_t> iterationCount(const std::optional<der::Element>& element) {
  if (!element) return std::nullopt;
  std::optional<std::uint64_t> count = der::smallUnsigned(*element);
  if (!count || *count == 0 || *count > kMostIterations) return std::nullopt;
  return count;
}

// Decrypts `data` as `algorithm` (an AlgorithmIdentifier's content) says.
std::optional<Bytes> decryptWithPassword(BytesView algorithm, const Text& password, BytesView data,
                                         KeystoreProblem& problem) {
  const Oids& o = oids();
  // Set before parsing, so that each early return below reports damage unless it names another
  // problem.
  problem = KeystoreProblem::Damaged;
  der::Reader fields(algorithm);
  auto oid = fields.expect(der::kObjectIdentifier);
  auto parameters = fields.expect(der::kSequence);
  if (!oid || !parameters) return std::nullopt;
  der::Reader parameterFields(parameters->content);

  // PBES2 names its key derivation and its cipher separately. The cipher has to be known before
  // the key can be derived, since it decides the key's length; the IV is stored in the file.
  if (oid->content == o.pbes2) {
    auto kdf = parameterFields.expect(der::kSequence);
    auto scheme = parameterFields.expect(der::kSequence);
    if (!kdf || !scheme) return std::nullopt;
    der::Reader kdfFields(kdf->content);
    auto kdfOid = kdfFields.expect(der::kObjectIdentifier);
    auto kdfParameters = kdfFields.expect(der::kSequence);
    if (!kdfOid || !kdfParameters) return std::nullopt;
    if (kdfOid->content != o.pbkdf2) {
      problem = KeystoreProblem::UnsupportedProtection;
      return std::nullopt;
    }
    der::Reader pbkdf2Fields(kdfParameters->content);
    auto salt = pbkdf2Fields.expect(der::kOctetString);
    auto iterations = iterationCount(pbkdf2Fields.expect(der::kInteger));
    if (!salt || !iterations) return std::nullopt;
    pbkdf2Fields.nextIf(der::kInteger);  // the key length, which the cipher gives too
    // PKCS#5 lets the file leave out the function when it is HMAC with SHA-1, so that is the value
    // when no sequence follows.
    HashAlgorithm prf = HashAlgorithm::Sha1;
    if (auto prfAlgorithm = pbkdf2Fields.nextIf(der::kSequence)) {
      der::Reader prfFields(prfAlgorithm->content);
      auto prfOid = prfFields.expect(der::kObjectIdentifier);
      if (!prfOid) return std::nullopt;
      if (prfOid->content == o.hmacSha256) {
        prf = HashAlgorithm::Sha256;
      } else if (prfOid->content == o.hmacSha512) {
        prf = HashAlgorithm::Sha512;
      } else if (prfOid->content != o.hmacSha1) {
        problem = KeystoreProblem::UnsupportedProtection;
        return std::nullopt;
      }
    }
    der::Reader schemeFields(scheme->content);
    auto cipherOid = schemeFields.expect(der::kObjectIdentifier);
    auto iv = schemeFields.expect(der::kOctetString);
    if (!cipherOid || !iv) return std::nullopt;
    CipherAlgorithm cipher;
    if (cipherOid->content == o.aes256) {
      cipher = CipherAlgorithm::Aes256Cbc;
    } else if (cipherOid->content == o.aes128) {
      cipher = CipherAlgorithm::Aes128Cbc;
    } else if (cipherOid->content == o.aes192) {
      cipher = CipherAlgorithm::Aes192Cbc;
    } else if (cipherOid->content == o.desEde3) {
      cipher = CipherAlgorithm::TripleDesCbc;
    } else {
      problem = KeystoreProblem::UnsupportedProtection;
      return std::nullopt;
    }
    // PBKDF2 takes the password as UTF-8.
    std::optional<Bytes> key =
        crypto::pbkdf2(prf, platform::encodeUtf8(password), salt->content, *iterations, crypto::cipherKeyLength(cipher));
    if (!key) return std::nullopt;
    std::optional<Bytes> plain = crypto::decryptCbc(cipher, *key, iv->content, data);
    // A failed decryption is put down to the password. The caller knows which password it gave:
    // readPkcs12 turns this into a wrong store password.
    problem = plain ? KeystoreProblem::None : KeystoreProblem::WrongKeyPassword;
    return plain;
  }

  CipherAlgorithm cipher;
  if (oid->content == o.pbeSha3Des) {
    cipher = CipherAlgorithm::TripleDesCbc;
  } else if (oid->content == o.pbeShaRc2_40) {
    cipher = CipherAlgorithm::Rc2Cbc40;
  } else if (oid->content == o.pbeShaRc2_128) {
    cipher = CipherAlgorithm::Rc2Cbc128;
  } else {
    problem = KeystoreProblem::UnsupportedProtection;
    return std::nullopt;
  }
  auto salt = parameterFields.expect(der::kOctetString);
  auto iterations = iterationCount(parameterFields.expect(der::kInteger));
  if (!salt || !iterations) return std::nullopt;
  const Bytes passwordBytes = bmpPassword(password);
  // The older schemes store no IV: key and IV come from the same password and salt and differ by
  // the id, 1 or 2. They also take the password as UTF-16 with its two zero bytes, not as UTF-8
  // like PBES2.
  const Bytes key = pkcs12Derive(HashAlgorithm::Sha1, 1, passwordBytes, salt->content, *iterations,
                                 crypto::cipherKeyLength(cipher));
  const Bytes iv = pkcs12Derive(HashAlgorithm::Sha1, 2, passwordBytes, salt->content, *iterations,
                                crypto::cipherBlockLength(cipher));
  std::optional<Bytes> plain = crypto::decryptCbc(cipher, key, iv, data);
  problem = plain ? KeystoreProblem::None : KeystoreProblem::WrongKeyPassword;
  return plain;
}

// The integrity check of the PFX: HMAC over the authenticated safe, with a
// key derived from the store password.
KeystoreProblem checkMac(BytesView macData, BytesView authenticatedSafe, const Text& storePassword) {
  const Oids& o = oids();
  der::Reader fields(macData);
  auto digestInfo = fields.expect(der::kSequence);
  auto salt = fields.expect(der::kOctetString);
  if (!digestInfo || !salt) return KeystoreProblem::Damaged;
  // The count may be left out of the file, and PKCS#12 then defines it as 1.
  std::uint64_t iterations = 1;
  if (auto count = fields.nextIf(der::kInteger)) {
    std::optional<std::uint64_t> value = iterationCount(count);
    if (!value) return KeystoreProblem::Damaged;
    iterations = *value;
  }
  der::Reader digestFields(digestInfo->content);
  auto algorithm = digestFields.expect(der::kSequence);
  auto digest = digestFields.expect(der::kOctetString);
  if (!algorithm || !digest) return KeystoreProblem::Damaged;
  der::Reader algorithmFields(algorithm->content);
  auto oid = algorithmFields.expect(der::kObjectIdentifier);
  if (!oid) return KeystoreProblem::Damaged;
  HashAlgorithm hash;
  if (oid->content == o.sha1) {
    hash = HashAlgorithm::Sha1;
  } else if (oid->content == o.sha256) {
    hash = HashAlgorithm::Sha256;
  } else if (oid->content == o.sha512) {
    hash = HashAlgorithm::Sha512;
  } else {
    return KeystoreProblem::UnsupportedProtection;
  }
  // Id 3 keeps this key apart from the encryption keys derived from the same password. It is as
  // long as the hash, so one round of the derivation is enough.
  const Bytes key = pkcs12Derive(hash, 3, bmpPassword(storePassword), salt->content, iterations,
                                 crypto::hashLength(hash));
  return crypto::hmac(hash, key, authenticatedSafe) == digest->content ? KeystoreProblem::None
                                                                        : KeystoreProblem::WrongStorePassword;
}

// One entry of the safe contents. `value` only points into the bytes it was parsed from, so these
// must outlive the bag; the other fields are copies.
struct Bag {
  Bytes type;      // the bag's OID
  BytesView value; // inside its [0]
  std::string friendlyName;
  Bytes localKeyId;
};

// Joins each two bytes, high byte first, into one UTF-16 unit: 00 6d becomes "m". A single byte
// left at the end is dropped.
std::string utf8OfBmp(BytesView bmp) {
  Text text;
  for (std::size_t i = 0; i + 1 < bmp.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bmp[i]) << 8 | static_cast<std::uint8_t>(bmp[i + 1])));
  }
  return platform::encodeUtf8(text);
}

// Appends the bags of one SafeContents to `bags`, whatever their type; readPkcs12 picks out the
// types it uses. False means that the structure is broken, and bags read before the broken one may
// already have been added, so the caller has to give up the whole store.
bool readBags(BytesView safeContents, std::vector<Bag>& bags) {
  const Oids& o = oids();
  der::Reader outer(safeContents);
  auto sequence = outer.expect(der::kSequence);
  if (!sequence) return false;
  std::optional<std::vector<der::Element>> elements = der::children(sequence->content);
  if (!elements) return false;
  for (const der::Element& element : *elements) {
    if (element.tag != der::kSequence) return false;
    der::Reader fields(element.content);
    auto type = fields.expect(der::kObjectIdentifier);
    auto value = fields.expect(der::contextTag(0));
    if (!type || !value) return false;
    Bag bag{Bytes(type->content), value->content, {}, {}};
    if (auto attributes = fields.nextIf(der::kSet)) {
      std::optional<std::vector<der::Element>> list = der::children(attributes->content);
      if (!list) return false;
      for (const der::Element& attribute : *list) {
        der::Reader attributeFields(attribute.content);
        auto attributeType = attributeFields.expect(der::kObjectIdentifier);
        auto values = attributeFields.expect(der::kSet);
        if (!attributeType || !values) return false;
        der::Reader valueReader(values->content);
        auto first = valueReader.next();
        // An attribute with an empty set of values is passed over and does not make the store
        // damaged.
        if (!first) continue;
        if (attributeType->content == o.friendlyName && first->tag == der::kBmpString) {
          bag.friendlyName = utf8OfBmp(first->content);
        } else if (attributeType->content == o.localKeyId && first->tag == der::kOctetString) {
          bag.localKeyId = Bytes(first->content);
        }
      }
    }
    bags.push_back(std::move(bag));
  }
  return true;
}

// The chain from `first` through the certificates whose subject is the
// issuer of the one before, as far as the store holds them.
std::vector<Bytes> chainFrom(const Bytes& first, const std::vector<Bytes>& all) {
  std::vector<Bytes> chain{first};
  // The limit ends the walk even when certificates name each other as issuers in a circle.
  while (chain.size() < all.size() + 1) {
    std::optional<CertificateFields> last = readCertificate(chain.back());
    // A certificate that is its own issuer is the root and ends the chain; one that cannot be read
    // ends it too, but stays in it.
    if (!last || last->issuer == last->subject) break;
    const Bytes* issuer = nullptr;
    for (const Bytes& candidate : all) {
      std::optional<CertificateFields> fields = readCertificate(candidate);
      // Issuers are matched by name alone, and the search runs on to the end, so the last of
      // several certificates with the same subject is taken.
      if (fields && fields->subject == last->issuer && candidate != chain.back()) issuer = &candidate;
    }
    if (!issuer) break;
    chain.push_back(*issuer);
  }
  return chain;
}

}  // namespace

// Each round hashes the id block, salt and password, then rehashes the digest until `iterations`
// hashes are done, and yields one digest of output. A 24-byte 3DES key over SHA-1 takes two
// rounds, 20 bytes and then 4 of the next 20; an 8-byte IV takes one.
Bytes pkcs12Derive(HashAlgorithm algorithm, std::uint8_t id, BytesView password, BytesView salt,
                   std::uint64_t iterations, std::size_t length) {
  const std::size_t v = hashBlockLength(algorithm);
  // Repeats the bytes up to the next multiple of the block length and cuts the last copy short. A
  // 20-byte salt with 64-byte blocks gives three whole copies and 4 more bytes; empty input stays
  // empty.
  auto stretched = [v](BytesView bytes) {
    Bytes out;
    if (bytes.empty()) return out;
    const std::size_t size = v * ((bytes.size() + v - 1) / v);
    while (out.size() < size) out += bytes.substr(0, size - out.size());
    return out;
  };
  const Bytes diversifier(v, static_cast<char>(id));
  Bytes input = stretched(salt) + stretched(password);
  Bytes result;
  while (result.size() < length) {
    Bytes a = crypto::hash(algorithm, {diversifier, input});
    // Starts at 1 because the hash above is the first iteration.
    for (std::uint64_t i = 1; i < iterations; ++i) a = crypto::hash(algorithm, {a});
    result += a;
    if (result.size() >= length) break;
    const Bytes b = stretched(a);
    for (std::size_t block = 0; block < input.size(); block += v) {
      // Adds the stretched digest plus 1 to each block of the input, as one big-endian number, so
      // that the next round hashes something else. The 1 enters as the first carry: 0x01 + 0xff +
      // 1 = 0x101 leaves 0x01 and carries 1. The carry out of a block's first byte is dropped, as
      // the sum is taken modulo the block's size.
      unsigned carry = 1;
      for (std::size_t i = v; i-- > 0;) {
        carry += static_cast<std::uint8_t>(input[block + i]) + static_cast<std::uint8_t>(b[i]);
        input[block + i] = static_cast<char>(carry & 0xff);
        carry >>= 8;
      }
    }
  }
  result.resize(length);
  return result;
}

// Works in passes: unwrap the PFX down to the safe's bytes, check their MAC, decrypt and split the
// contents into bags, collect the certificates, then build the key entries. Keys stay encrypted
// here; each entry carries a function that decrypts it later with the key password.
Entries readPkcs12(BytesView file, const Text& storePassword) {
  const Oids& o = oids();
  Entries entries;
  entries.problem = KeystoreProblem::Damaged;
  der::Reader outer(file);
  auto pfx = outer.expect(der::kSequence);
  if (!pfx) return entries;
  der::Reader pfxFields(pfx->content);
  auto version = pfxFields.expect(der::kInteger);
  auto authSafe = pfxFields.expect(der::kSequence);
  if (!version || !authSafe) return entries;
  der::Reader authSafeFields(authSafe->content);
  auto contentType = authSafeFields.expect(der::kObjectIdentifier);
  auto explicitContent = authSafeFields.expect(der::contextTag(0));
  if (!contentType || !explicitContent || contentType->content != o.data) return entries;
  der::Reader contentReader(explicitContent->content);
  auto safeBytes = contentReader.expect(der::kOctetString);
  if (!safeBytes) return entries;
  if (auto macData = pfxFields.nextIf(der::kSequence)) {
    // The MAC covers the octet string's content without its tag and length, and is checked before
    // these bytes are parsed any further.
    KeystoreProblem mac = checkMac(macData->content, safeBytes->content, storePassword);
    if (mac != KeystoreProblem::None) {
      entries.problem = mac;
      return entries;
    }
  }

  der::Reader safeReader(safeBytes->content);
  auto contentInfos = safeReader.expect(der::kSequence);
  if (!contentInfos) return entries;
  std::optional<std::vector<der::Element>> infos = der::children(contentInfos->content);
  if (!infos) return entries;
  std::vector<Bag> bags;
  std::vector<Bytes> decrypted;  // owns what the bags of encrypted contents point into
  // Each content adds at most one element, so the vector never reallocates. Moving a short string
  // moves its characters with it, and the views in `bags` would then point to freed memory.
  decrypted.reserve(infos->size());
  for (const der::Element& info : *infos) {
    der::Reader infoFields(info.content);
    auto type = infoFields.expect(der::kObjectIdentifier);
    auto content = infoFields.expect(der::contextTag(0));
    if (!type || !content) return entries;
    der::Reader inner(content->content);
    if (type->content == o.data) {
      auto octets = inner.expect(der::kOctetString);
      if (!octets || !readBags(octets->content, bags)) return entries;
    } else if (type->content == o.encryptedData) {
      auto encryptedData = inner.expect(der::kSequence);
      if (!encryptedData) return entries;
      der::Reader dataFields(encryptedData->content);
      auto dataVersion = dataFields.expect(der::kInteger);
      auto encryptedInfo = dataFields.expect(der::kSequence);
      if (!dataVersion || !encryptedInfo) return entries;
      der::Reader encryptedFields(encryptedInfo->content);
      auto innerType = encryptedFields.expect(der::kObjectIdentifier);
      auto algorithm = encryptedFields.expect(der::kSequence);
      // This [0] replaces the octet string's own tag and holds the cipher text directly, hence the
      // primitive form, unlike the [0] wrappers read above.
      auto cipherText = encryptedFields.expect(der::contextTag(0, false));
      if (!innerType || !algorithm || !cipherText) return entries;
      KeystoreProblem problem = KeystoreProblem::None;
      std::optional<Bytes> plain = decryptWithPassword(algorithm->content, storePassword, cipherText->content, problem);
      if (!plain) {
        // Without a MAC a wrong store password shows only here.
        entries.problem = problem == KeystoreProblem::WrongKeyPassword ? KeystoreProblem::WrongStorePassword : problem;
        return entries;
      }
      decrypted.push_back(std::move(*plain));
      // Reads from the stored element, not from `plain`, because the bags keep views into these
      // bytes.
      if (!readBags(decrypted.back(), bags)) return entries;
    } else {
      entries.problem = KeystoreProblem::UnsupportedProtection;
      return entries;
    }
  }

  std::vector<Bytes> certificates;
  std::vector<std::pair<Bytes, Bytes>> certificatesByKeyId;
  // Certificates get a pass of their own, since a key's bag may stand before the bag of its
  // certificate.
  for (const Bag& bag : bags) {
    if (bag.type != o.certBag) continue;
    der::Reader value(bag.value);
    auto certBag = value.expect(der::kSequence);
    if (!certBag) return entries;
    der::Reader certFields(certBag->content);
    auto certType = certFields.expect(der::kObjectIdentifier);
    auto certValue = certFields.expect(der::contextTag(0));
    if (!certType || !certValue) return entries;
    if (certType->content != o.x509Certificate) continue;
    der::Reader octets(certValue->content);
    auto certificate = octets.expect(der::kOctetString);
    if (!certificate) return entries;
    certificates.emplace_back(certificate->content);
    if (!bag.localKeyId.empty()) certificatesByKeyId.emplace_back(bag.localKeyId, Bytes(certificate->content));
  }

  // A key finds its certificate through the local key id that both bags carry. Certificates
  // without an id are not in the list of pairs, so a key without one matches nothing here.
  for (const Bag& bag : bags) {
    if (bag.type != o.shroudedKeyBag && bag.type != o.keyBag) continue;
    KeyEntry key;
    key.alias = bag.friendlyName;
    for (const auto& [id, certificate] : certificatesByKeyId) {
      if (id == bag.localKeyId) key.certificates = chainFrom(certificate, certificates);
    }
    // Without a match, a store's only certificate is taken as the key's. With several there is no
    // telling which belongs to it, and the list stays empty.
    if (key.certificates.empty() && certificates.size() == 1) key.certificates = certificates;
    // The functions below capture this copy, because they may run after `decrypted` and the
    // caller's file bytes are gone.
    const Bytes value(bag.value);
    if (bag.type == o.keyBag) {
      // A plain key bag is not encrypted, so the password is ignored and the whole PrivateKeyInfo
      // element is returned.
      key.decrypt = [value](const Text&, KeystoreProblem& problem) -> std::optional<Bytes> {
        der::Reader reader(value);
        auto info = reader.expect(der::kSequence);
        problem = info ? KeystoreProblem::None : KeystoreProblem::Damaged;
        if (!info) return std::nullopt;
        return Bytes(info->whole);
      };
    } else {
      // A shrouded key names its own algorithm, salt and iterations, so it goes through the same
      // decryption as the encrypted contents, but with the key password.
      key.decrypt = [value](const Text& keyPassword, KeystoreProblem& problem) -> std::optional<Bytes> {
        problem = KeystoreProblem::Damaged;
        der::Reader reader(value);
        auto encryptedInfo = reader.expect(der::kSequence);
        if (!encryptedInfo) return std::nullopt;
        der::Reader fields(encryptedInfo->content);
        auto algorithm = fields.expect(der::kSequence);
        auto cipherText = fields.expect(der::kOctetString);
        if (!algorithm || !cipherText) return std::nullopt;
        return decryptWithPassword(algorithm->content, keyPassword, cipherText->content, problem);
      };
    }
    entries.keys.push_back(std::move(key));
  }
  // Reached only when every bag was read. The earlier returns leave `problem` set, so callers must
  // look at it before they use `keys`.
  entries.problem = KeystoreProblem::None;
  return entries;
}

}  // namespace pendrok::keystore
