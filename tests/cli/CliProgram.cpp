#include "tests/cli/CliProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace pendrok::cli_test {

namespace {

// The passwords a run gets only when the test gives them.
constexpr const char* kPasswordVariables[] = {"PENDROK_KEYSTORE_PASSWORD", "PENDROK_KEY_PASSWORD"};

std::vector<std::string> childEnvironment(const Environment& extra) {
  auto replaced = [&extra](const std::string& variable) {
    for (const char* password : kPasswordVariables) {
      if (variable.starts_with(std::string(password) + "=")) return true;
    }
    for (const auto& [name, value] : extra) {
      if (variable.starts_with(name + "=")) return true;
    }
    return false;
  };
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    if (!replaced(*entry)) variables.push_back(*entry);
  }
  for (const auto& [name, value] : extra) variables.push_back(name + "=" + value);
  return variables;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program (searched in PATH when it has no slash) with its output
// streams redirected to files, or left as they are when the names are empty;
// returns its exit status.
int spawnAndWait(const std::string& program, std::vector<std::string> argv,
                 std::vector<std::string> environment, const std::string& outFile,
                 const std::string& errFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!outFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (!errFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  std::vector<char*> argPointers = pointersTo(argv);
  std::vector<char*> environmentPointers = pointersTo(environment);
  pid_t child = 0;
  const int error = posix_spawnp(&child, program.c_str(), &actions, nullptr, argPointers.data(),
                                 environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + program);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string CliRun::lastLine() const {
  const std::size_t end = out.find_last_not_of("\r\n");
  if (end == std::string::npos) return {};
  const std::size_t lineStart = out.find_last_of("\r\n", end);
  const std::size_t begin = lineStart == std::string::npos ? 0 : lineStart + 1;
  return out.substr(begin, end + 1 - begin);
}

CliProgram::CliProgram() {
  const std::filesystem::path built = PENDROK_CLI_EXECUTABLE;
  const std::filesystem::path tools = PENDROK_TOOLS_DIR;
  std::filesystem::copy_file(built, directory() / built.filename());
  std::filesystem::copy_file(tools / "apktool.jar", directory() / "apktool.jar");
  std::filesystem::copy_file(tools / "apksigner.jar", directory() / "apksigner.jar");
}

CliRun CliProgram::run(const std::vector<std::string>& arguments, const Environment& extra) const {
  const std::string program = utf8Path(directory() / "pendrok-cli");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::filesystem::path out = outputs_.path() / "out";
  const std::filesystem::path err = outputs_.path() / "err";
  CliRun result;
  result.exitStatus = spawnAndWait(program, argv, childEnvironment(extra), out.string(), err.string());
  result.out = test::readRaw(out);
  result.err = test::readRaw(err);
  return result;
}

int runTool(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return spawnAndWait(program, argv, childEnvironment({}), "/dev/null", "/dev/null");
}

CliRun runToolCapturing(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const test::TempDir outputs;
  const std::filesystem::path out = outputs.path() / "out";
  const std::filesystem::path err = outputs.path() / "err";
  CliRun result;
  result.exitStatus = spawnAndWait(program, argv, childEnvironment({}), out.string(), err.string());
  result.out = test::readRaw(out);
  result.err = test::readRaw(err);
  return result;
}

namespace {
// keytool with the quick start every Java tool of the road gets.
CliRun keytool(std::vector<std::string> arguments) {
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
    if (end == std::string::npos) end = run.out.size();
    const std::string_view line(run.out.data() + start, end - start);
    start = end + 1;
    const std::size_t label = line.find(kLabel);
    if (line.starts_with("Signer #") && label != std::string_view::npos) {
      digests.emplace_back(line.substr(label + kLabel.size()));
    }
  }
  return digests;
}

std::string utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path pathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace pendrok::cli_test
