/*
 * Makes signing keys with keytool and reads certificate digests back, from a keystore or from a
 * signed package. A key must be added with addKey before certificateDigest can export its
 * certificate. Both digest functions give SHA-256 as hex text, so a test can tell which key signed
 * a package by comparing their results.
 */
#include "tests/cli/SigningKeys.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <string_view>

namespace pendrok::cli_test {

namespace {
// keytool with the quick start every Java tool of the road gets.
CliRun keytool(std::vector<std::string> arguments) {
  // The prefix -J hands an option to the Java machine that runs keytool.
  arguments.insert(arguments.begin(), {"-J-XX:TieredStopAtLevel=1", "-J-XX:+UseSerialGC", "-J-XX:-UsePerfData"});
  return runToolCapturing("keytool", arguments);
}
}  // namespace

std::string addKey(const KeyInStore& key) {
  const CliRun run = keytool({"-genkeypair", "-storetype", key.storeType, "-keystore", utf8Path(key.keystore),
                              "-storepass", key.storePassword, "-keypass", key.keyPassword, "-alias", key.alias,
                              "-dname", key.distinguishedName, "-keyalg", "RSA", "-keysize", "2048", "-validity",
                              "3650"});
  return run.exitStatus == 0 ? std::string() : run.out + run.err;
}

std::string certificateDigest(const KeyInStore& key) {
  // Without -file the certificate (DER) goes to standard output.
  const CliRun run = keytool({"-exportcert", "-keystore", utf8Path(key.keystore), "-storetype", key.storeType,
                              "-storepass", key.storePassword, "-alias", key.alias});
  // Without this check an empty output would be hashed too and give a digest that looks real.
  if (run.exitStatus != 0 || run.out.empty()) return {};
  const QByteArray der(run.out.data(), static_cast<qsizetype>(run.out.size()));
  return QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex().toStdString();
}

std::vector<std::string> signerDigests(const CliProgram& program, const std::filesystem::path& package) {
  const CliRun run =
      runToolCapturing("java", {"-jar", utf8Path(program.apksigner()), "verify", "--print-certs", utf8Path(package)});
  if (run.exitStatus != 0) return {};
  // "Signer #1 certificate SHA-256 digest: 6f3f..."
  constexpr std::string_view kLabel = " certificate SHA-256 digest: ";
  std::vector<std::string> digests;
  std::size_t start = 0;
  while (start < run.out.size()) {
    std::size_t end = run.out.find('\n', start);
    // A last line without a line break ends with the output; `start` then lies past the end and
    // the loop stops.
    if (end == std::string::npos) end = run.out.size();
    const std::string_view line(run.out.data() + start, end - start);
    start = end + 1;
    const std::size_t label = line.find(kLabel);
    // Both conditions are needed to pass over a signer's other lines, such as its name. In "Signer
    // #1 certificate SHA-256 digest: 6f3f..." the label is found at 9 and is 29 long, so the
    // digest starts at 38.
    if (line.starts_with("Signer #") && label != std::string_view::npos) {
      digests.emplace_back(line.substr(label + kLabel.size()));
    }
  }
  return digests;
}

}  // namespace pendrok::cli_test
