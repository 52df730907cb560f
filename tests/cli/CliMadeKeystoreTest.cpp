// Pendrok's own keystore made in the process, with no keytool on the search
// path: the real keytool lists it as a PKCS12 keystore of one RSA 2048 key
// under "myapp" with a self-signed SHA256withRSA certificate valid for 3650
// days, Java opens its key, Pendrok's reader takes it, and a package signed
// with it verifies with the real apksigner. A wrong password later fails the
// signing with its reason. Faults planted in a keystore (its MAC, its
// iteration counts) are found by keytool and by Pendrok's reader.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <iomanip>
#include <set>
#include <sstream>

#include "platform/CodePages.h"
#include "tests/cli/CliProgram.h"
#include "tests/cli/SigningKeys.h"
#include "tests/support/TestSupport.h"
#include "signing/Certificate.h"
#include "signing/Crypto.h"
#include "signing/Der.h"
#include "signing/keystore/KeystoreFormats.h"
#include "signing/keystore/OwnKeystore.h"
#include "signing/keystore/SignerKeystore.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

constexpr char kPassword[] = "brelun";
constexpr char kDistinguishedName[] = "CN=MyApp, OU=Dev, O=MyOrg, C=CN";

// keytool in English, with dates in UTC, as the checks below read it.
CliRun keytool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"-J-Duser.language=en", "-J-Duser.country=US", "-J-Duser.timezone=UTC",
                                       "-J-XX:TieredStopAtLevel=1", "-J-XX:+UseSerialGC"});
  return runToolCapturing("keytool", arguments);
}

CliRun list(const fs::path& keystore, const std::string& password) {
  return keytool({"-list", "-v", "-keystore", utf8Path(keystore), "-storepass", password});
}

// A certificate request needs the private key: Java must decrypt it.
CliRun certificateRequest(const fs::path& keystore) {
  return keytool({"-certreq", "-alias", "myapp", "-keystore", utf8Path(keystore), "-storepass", kPassword});
}

// The value after "<label>: " on its line of keytool's output; "" when missing.
std::string field(const std::string& output, const std::string& label) {
  const std::size_t at = output.find(label + ": ");
  if (at == std::string::npos) return {};
  const std::size_t start = at + label.size() + 2;
  return output.substr(start, output.find('\n', start) - start);
}

// keytool's "Valid from: Mon Jan 04 13:21:27 UTC 2027 until: ..." as seconds since 1970.
std::optional<std::int64_t> keytoolDate(const std::string& text) {
  std::istringstream in(text);
  std::string weekday, month, zone;
  int day = 0, year = 0;
  std::tm time{};
  in >> weekday >> month >> day >> std::get_time(&time, "%H:%M:%S") >> zone >> year;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int monthIndex = -1;
  for (int i = 0; i < 12; ++i) {
    if (month == kMonths[i]) monthIndex = i;
  }
  if (in.fail() || monthIndex < 0 || zone != "UTC") return std::nullopt;
  time.tm_year = year - 1900;
  time.tm_mon = monthIndex;
  time.tm_mday = day;
  return static_cast<std::int64_t>(timegm(&time));
}

// The days from "Valid from" to "until" in keytool's listing.
std::optional<std::int64_t> validityDays(const std::string& listing) {
  const std::string line = field(listing, "Valid from");
  const std::size_t until = line.find(" until: ");
  if (until == std::string::npos) return std::nullopt;
  const std::optional<std::int64_t> from = keytoolDate(line.substr(0, until));
  const std::optional<std::int64_t> to = keytoolDate(line.substr(until + 8));
  if (!from || !to || (*to - *from) % 86400 != 0) return std::nullopt;
  return (*to - *from) / 86400;
}

// Whether the certificate's signature is its own key's (self-signed).
bool selfSigned(BytesView certificate) {
  const std::optional<CertificateFields> fields = readCertificate(certificate);
  der::Reader outer(certificate);
  const std::optional<der::Element> whole = outer.expect(der::kSequence);
  if (!fields || !whole) return false;
  der::Reader parts(whole->content);
  const std::optional<der::Element> toBeSigned = parts.expect(der::kSequence);
  const std::optional<der::Element> algorithm = parts.expect(der::kSequence);
  const std::optional<der::Element> signature = parts.expect(der::kBitString);
  if (!toBeSigned || !algorithm || !signature || signature->content.empty()) return false;
  const Bytes digest = crypto::hash(crypto::HashAlgorithm::Sha256, {toBeSigned->whole});
  return crypto::verifyDigest(fields->subjectPublicKeyInfo, crypto::HashAlgorithm::Sha256, digest,
                              signature->content.substr(1));
}

std::string problemText(KeystoreProblem problem) { return platform::encodeUtf8(describeKeystoreProblem(problem)); }

class MadeKeystore : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(standIns);
    // A keytool that would say it ran: the keystore must be made without it.
    test::writeRaw(standIns / "keytool", "#!/bin/sh\necho keytool >> '" + utf8Path(keytoolRan) + "'\nexit 1\n");
    fs::permissions(standIns / "keytool", fs::perms::owner_all);
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
    test::writeRaw(changes, "[rebrand]\nport = 9101\n");
  }

  CliRun rebrand(Environment environment = {}) const {
    const char* path = std::getenv("PATH");
    environment.emplace_back("PATH", utf8Path(standIns) + ":" + (path ? path : ""));
    return program.run({"rebrand", utf8Path(apk), utf8Path(changes)}, environment);
  }

  test::TempDir work;
  CliProgram program;
  fs::path standIns = work.path() / "stand-ins";
  fs::path keytoolRan = work.path() / "keytool-ran";
  fs::path apk = work.path() / "client.apk";
  fs::path changes = work.path() / "changes.ini";
  fs::path signedApk = work.path() / "client" / "dist" / "new_client.apk";
};

std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

TEST_F(MadeKeystore, IsMadeWithoutKeytoolAndReadByKeytoolJavaPendrokAndApksigner) {
  std::set<std::string> expectedNames = namesIn(program.directory());
  expectedNames.insert("tavo.keystore");
  const CliRun run = rebrand();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_FALSE(fs::exists(keytoolRan)) << "keytool ran";
  // The lines of the keystore step, in order, and nothing between them and the signing.
  const std::size_t check = run.out.find("检测本机签名文件是否存在……");
  const std::size_t missing = run.out.find("本机签名文件不存在，重新生成中……");
  ASSERT_NE(check, std::string::npos) << run.out;
  ASSERT_NE(missing, std::string::npos) << run.out;
  EXPECT_LT(check, missing);
  EXPECT_EQ(run.out.find("生成签名秘钥失败"), std::string::npos) << run.out;
  ASSERT_TRUE(fs::is_regular_file(program.keystore()));
  EXPECT_EQ(namesIn(program.directory()), expectedNames) << "only the keystore is new: no temporary file is left";

  // keytool's own reading.
  const CliRun listing = list(program.keystore(), kPassword);
  ASSERT_EQ(listing.exitStatus, 0) << listing.out << listing.err;
  EXPECT_EQ(field(listing.out, "Keystore type"), "PKCS12");
  EXPECT_NE(listing.out.find("Your keystore contains 1 entry"), std::string::npos) << listing.out;
  EXPECT_EQ(field(listing.out, "Alias name"), "myapp");
  EXPECT_EQ(field(listing.out, "Entry type"), "PrivateKeyEntry");
  EXPECT_EQ(field(listing.out, "Certificate chain length"), "1");
  EXPECT_EQ(field(listing.out, "Owner"), kDistinguishedName);
  EXPECT_EQ(field(listing.out, "Issuer"), kDistinguishedName);
  EXPECT_EQ(field(listing.out, "Signature algorithm name"), "SHA256withRSA");
  EXPECT_EQ(field(listing.out, "Subject Public Key Algorithm"), "2048-bit RSA key");
  EXPECT_EQ(field(listing.out, "Version"), "3");
  EXPECT_EQ(validityDays(listing.out), std::optional<std::int64_t>(3650)) << field(listing.out, "Valid from");
  EXPECT_NE(listing.out.find("SubjectKeyIdentifier"), std::string::npos) << listing.out;
  EXPECT_EQ(listing.out.find("Warning"), std::string::npos) << listing.out;

  // Java decrypts the key.
  const CliRun request = certificateRequest(program.keystore());
  EXPECT_EQ(request.exitStatus, 0) << request.out << request.err;
  EXPECT_NE(request.out.find("BEGIN NEW CERTIFICATE REQUEST"), std::string::npos) << request.out;

  // Pendrok's reader.
  const KeystoreRead read = loadSignerKey(test::textPath(program.keystore()), test::u(kPassword), test::u(kPassword), u"");
  ASSERT_TRUE(read.key) << problemText(read.problem);
  EXPECT_EQ(read.key->alias, "myapp");
  EXPECT_EQ(read.key->key.kind, crypto::PrivateKey::Kind::Rsa);
  EXPECT_EQ(read.key->key.bits, 2048u);
  ASSERT_EQ(read.key->certificates.size(), 1u);
  EXPECT_TRUE(selfSigned(read.key->certificates.front()));

  // The signed package verifies with apksigner, under the keystore's certificate.
  const std::string digest = certificateDigest({program.keystore(), "PKCS12", "myapp", "", kPassword, kPassword});
  ASSERT_FALSE(digest.empty());
  EXPECT_EQ(signerDigests(program, signedApk), std::vector<std::string>{digest});

  // apksigner itself signs with the key (Java reads the whole keystore).
  const fs::path bySigner = work.path() / "by-apksigner.apk";
  const CliRun signing = runToolCapturing(
      "java", {"-jar", utf8Path(program.apksigner()), "sign", "--ks", utf8Path(program.keystore()), "--ks-pass",
               std::string("pass:") + kPassword, "--out", utf8Path(bySigner), utf8Path(apk)});
  ASSERT_EQ(signing.exitStatus, 0) << signing.out << signing.err;
  EXPECT_EQ(signerDigests(program, bySigner), std::vector<std::string>{digest});

  // The second signing uses it as it is.
  const std::string keystoreBefore = test::readRaw(program.keystore());
  const CliRun again = rebrand();
  ASSERT_EQ(again.exitStatus, 0) << again.out << again.err;
  EXPECT_EQ(again.out.find("本机签名文件不存在"), std::string::npos) << again.out;
  EXPECT_EQ(test::readRaw(program.keystore()), keystoreBefore);
}

TEST_F(MadeKeystore, OpenedWithAnotherPasswordLaterFailsTheSigningWithItsReason) {
  ASSERT_EQ(rebrand().exitStatus, 0);
  const std::string keystoreBefore = test::readRaw(program.keystore());
  fs::remove(signedApk);

  const CliRun run = rebrand({{"PENDROK_KEYSTORE_PASSWORD", "another-password"}});
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("无法读取签名密钥：" + problemText(KeystoreProblem::WrongStorePassword)), std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(signedApk));
  EXPECT_EQ(test::readRaw(program.keystore()), keystoreBefore) << "the keystore is never made again";

  const CliRun listing = list(program.keystore(), "another-password");
  EXPECT_NE(listing.exitStatus, 0);
  EXPECT_NE((listing.out + listing.err).find("password was incorrect"), std::string::npos) << listing.out << listing.err;
}

// ---- the shape keytool gives a keystore --------------------------------------

// The structure of DER bytes without what is random or secret: each element's
// tag, with an OBJECT IDENTIFIER's arcs (as bytes), a short INTEGER's value
// and the length of a short OCTET STRING (salts, IVs, key ids, MACs); an
// OCTET STRING that holds DER (the safes) is followed into.
void skeleton(BytesView bytes, int depth, std::string& out) {
  der::Reader reader(bytes);
  while (!reader.atEnd()) {
    const std::optional<der::Element> element = reader.next();
    if (!element) {
      out += std::string(depth * 2, ' ') + "?\n";
      return;
    }
    std::ostringstream line;
    line << std::string(depth * 2, ' ') << std::hex << int(element->tag) << std::dec;
    const BytesView content = element->content;
    if (element->tag == der::kObjectIdentifier) {
      for (char c : content) line << ' ' << int(static_cast<std::uint8_t>(c));
    } else if (element->tag == der::kInteger && content.size() <= 4) {
      line << " = " << der::smallUnsigned(*element).value_or(0);
    } else if (element->tag == der::kOctetString && content.size() <= 32) {
      line << " [" << content.size() << "]";
    }
    out += line.str() + "\n";
    const bool holdsDer = element->tag == der::kOctetString && !content.empty() && content[0] == 0x30 &&
                          der::children(content) && der::Reader(content).next()->whole.size() == content.size();
    if ((element->tag & 0x20) || holdsDer) skeleton(content, depth + 1, out);
  }
}

std::string skeletonOf(BytesView bytes) {
  std::string out;
  skeleton(bytes, 0, out);
  return out;
}

// The keystore's shape, its certificate's and its key's (decrypted).
struct KeystoreShape {
  std::string file, certificate, privateKeyInfo;
};

KeystoreShape shapeOf(const Bytes& file) {
  KeystoreShape shape{skeletonOf(file), {}, {}};
  const keystore::Entries entries = keystore::readPkcs12(file, test::u(kPassword));
  if (entries.keys.size() != 1 || entries.keys[0].certificates.size() != 1) return shape;
  shape.certificate = skeletonOf(entries.keys[0].certificates[0]);
  KeystoreProblem problem = KeystoreProblem::None;
  if (std::optional<Bytes> info = entries.keys[0].decrypt(test::u(kPassword), problem)) {
    shape.privateKeyInfo = skeletonOf(*info);
  }
  return shape;
}

TEST(MadeKeystoreShape, IsTheShapeOfTheKeystoreKeytoolMakes) {
  test::TempDir directory;
  const fs::path byKeytool = directory.path() / "keytool.keystore";
  const CliRun made = keytool({"-genkeypair", "-alias", "myapp", "-keyalg", "RSA", "-keysize", "2048", "-validity",
                               "3650", "-keystore", utf8Path(byKeytool), "-storepass", kPassword, "-keypass",
                               kPassword, "-dname", "CN=MyApp,OU=Dev,O=MyOrg,C=CN", "-noprompt"});
  ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
  const KeystoreShape theirs = shapeOf(test::readRaw(byKeytool));
  ASSERT_FALSE(theirs.certificate.empty());
  ASSERT_FALSE(theirs.privateKeyInfo.empty());

  Text failure;
  const std::optional<Bytes> ours = makeOwnKeystore(test::u(kPassword), 1'798'000'000'000, failure);
  ASSERT_TRUE(ours) << platform::encodeUtf8(failure);
  const KeystoreShape shape = shapeOf(*ours);
  EXPECT_EQ(shape.file, theirs.file);
  EXPECT_EQ(shape.certificate, theirs.certificate);
  EXPECT_EQ(shape.privateKeyInfo, theirs.privateKeyInfo);
}

// ---- planted faults -----------------------------------------------------------

std::size_t offsetIn(const Bytes& file, BytesView part) { return static_cast<std::size_t>(part.data() - file.data()); }

// The PFX's parts: the authenticated safe (the MAC's input) and the MacData's fields.
struct PfxParts {
  BytesView authenticatedSafe;
  BytesView mac;
  BytesView macSalt;
};

std::optional<PfxParts> pfxParts(const Bytes& file) {
  der::Reader outer(file);
  auto pfx = outer.expect(der::kSequence);
  if (!pfx) return std::nullopt;
  der::Reader fields(pfx->content);
  auto version = fields.expect(der::kInteger);
  auto authSafe = fields.expect(der::kSequence);
  auto macData = fields.expect(der::kSequence);
  if (!version || !authSafe || !macData) return std::nullopt;
  der::Reader authSafeFields(authSafe->content);
  authSafeFields.expect(der::kObjectIdentifier);
  auto explicitContent = authSafeFields.expect(der::contextTag(0));
  if (!explicitContent) return std::nullopt;
  der::Reader content(explicitContent->content);
  auto octets = content.expect(der::kOctetString);
  der::Reader macFields(macData->content);
  auto digestInfo = macFields.expect(der::kSequence);
  auto salt = macFields.expect(der::kOctetString);
  if (!octets || !digestInfo || !salt) return std::nullopt;
  der::Reader digestFields(digestInfo->content);
  digestFields.expect(der::kSequence);
  auto mac = digestFields.expect(der::kOctetString);
  if (!mac) return std::nullopt;
  return PfxParts{octets->content, mac->content, salt->content};
}

// The iteration counts as the writer puts them (INTEGER 10000), in file
// order: the key's PBKDF2, the certificates' PBKDF2, the MAC's.
std::vector<std::size_t> iterationCounts(const Bytes& file) {
  std::vector<std::size_t> at;
  const Bytes pattern("\x02\x02\x27\x10", 4);
  for (std::size_t found = file.find(pattern); found != Bytes::npos; found = file.find(pattern, found + 1)) {
    at.push_back(found + 2);
  }
  return at;
}

// Makes the MAC right again for the file as it now is, so that only the
// planted fault is left.
void recomputeMac(Bytes& file) {
  const std::optional<PfxParts> parts = pfxParts(file);
  ASSERT_TRUE(parts);
  const Bytes key = keystore::pkcs12Derive(crypto::HashAlgorithm::Sha256, 3,
                                           keystore::utf16BigEndian(test::u(kPassword)) + Bytes(2, '\0'),
                                           parts->macSalt, 10000, 32);
  const Bytes mac = crypto::hmac(crypto::HashAlgorithm::Sha256, key, parts->authenticatedSafe);
  file.replace(offsetIn(file, parts->mac), mac.size(), mac);
}

struct PlantedFault {
  const char* name;
  std::function<void(Bytes&)> plant;
  bool keytoolLists;      // keytool -list still reads it (it never decrypts the key)
  bool javaOpensTheKey;   // keytool -certreq decrypts the key
  KeystoreProblem reader;  // what Pendrok's reader says
  // A cipher text decrypted with a wrong key may end, by chance, in what
  // looks like padding: then what it gives is no structure at all.
  bool orDamaged = false;
};

void PrintTo(const PlantedFault& fault, std::ostream* out) { *out << fault.name; }

class PlantedKeystoreFault : public testing::TestWithParam<PlantedFault> {};

TEST_P(PlantedKeystoreFault, IsFoundByKeytoolAndByPendroksReader) {
  Text failure;
  std::optional<Bytes> made = makeOwnKeystore(test::u(kPassword), 1'798'000'000'000, failure);
  ASSERT_TRUE(made) << platform::encodeUtf8(failure);
  Bytes file = *made;
  ASSERT_EQ(iterationCounts(file).size(), 3u) << "10,000 iterations for the key, the certificates and the MAC";
  GetParam().plant(file);
  test::TempDir directory;
  const fs::path keystore = directory.path() / "tavo.keystore";
  test::writeRaw(keystore, file);

  const CliRun listing = list(keystore, kPassword);
  EXPECT_EQ(listing.exitStatus == 0, GetParam().keytoolLists) << listing.out << listing.err;
  if (GetParam().keytoolLists) {
    EXPECT_EQ(field(listing.out, "Alias name"), "myapp") << listing.out;
  }
  const CliRun request = certificateRequest(keystore);
  EXPECT_EQ(request.exitStatus == 0, GetParam().javaOpensTheKey) << request.out << request.err;

  const KeystoreRead read = readSignerKey(file, test::u(kPassword), test::u(kPassword), u"");
  EXPECT_EQ(read.key.has_value(), GetParam().reader == KeystoreProblem::None);
  if (!(GetParam().orDamaged && read.problem == KeystoreProblem::Damaged)) {
    EXPECT_EQ(read.problem, GetParam().reader) << problemText(read.problem);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PlantedKeystoreFault,
    testing::Values(
        // The keystore as it was made: every reader takes it.
        PlantedFault{"None", [](Bytes&) {}, true, true, KeystoreProblem::None},
        PlantedFault{"WrongMac",
                     [](Bytes& file) {
                       const std::optional<PfxParts> parts = pfxParts(file);
                       ASSERT_TRUE(parts);
                       file[offsetIn(file, parts->mac) + 7] ^= 0x01;
                     },
                     false, false, KeystoreProblem::WrongStorePassword},
        PlantedFault{"WrongMacIterationCount",
                     [](Bytes& file) { file[iterationCounts(file)[2] + 1] = 0x0f; },
                     false, false, KeystoreProblem::WrongStorePassword},
        // The MAC made right: only the key's own protection is wrong.
        PlantedFault{"WrongKeyIterationCount",
                     [](Bytes& file) {
                       file[iterationCounts(file)[0] + 1] = 0x0f;
                       recomputeMac(file);
                     },
                     true, false, KeystoreProblem::WrongKeyPassword, true},
        PlantedFault{"WrongCertificateIterationCount",
                     [](Bytes& file) {
                       file[iterationCounts(file)[1] + 1] = 0x0f;
                       recomputeMac(file);
                     },
                     false, false, KeystoreProblem::WrongStorePassword, true}),
    [](const testing::TestParamInfo<PlantedFault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::cli_test
