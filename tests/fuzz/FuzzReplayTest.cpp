// Replays the inputs the fuzzers keep, and runs each target a short way from
// its seeds, through the very entry functions that libFuzzer drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ScratchDirectory.h"
#include "tests/fuzz/InputMutator.h"

namespace pendrok::fuzz {

// Test names and failure messages show a target by its name.
void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }

namespace {

namespace fs = std::filesystem;

constexpr int kMutatedInputs = 2000;

struct Mismatch : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void throwMismatch(const std::string& what) { throw Mismatch(what); }

std::vector<fs::path> inputFilesIn(const fs::path& directory) {
  std::vector<fs::path> files;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(directory, missing)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The input's bytes as C escapes, for a failure message that can be pasted
// into a file again.
std::string escaped(BytesView input) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : input) {
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += static_cast<char>(byte);
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    }
  }
  return text;
}

class FuzzTargetReplay : public ::testing::TestWithParam<FuzzTarget> {
 protected:
  void SetUp() override { setMismatchHandler(&throwMismatch); }
  void TearDown() override { setMismatchHandler(nullptr); }

  // Runs one input; a broken promise or an exception fails the test.
  void replay(BytesView input, const std::string& origin) {
    try {
      GetParam().entry(input);
    } catch (const std::exception& failure) {
      ADD_FAILURE() << origin << ": " << failure.what();
    }
  }

  void replayEveryFileIn(const fs::path& directory) {
    for (const fs::path& file : inputFilesIn(directory)) {
      replay(readRawFile(file).value_or(Bytes()), file.string());
    }
  }
};

TEST_P(FuzzTargetReplay, KeptCrashInputsPass) {
  replayEveryFileIn(fs::path(PENDROK_FUZZ_REGRESSION_DIR) / GetParam().name);
}

TEST_P(FuzzTargetReplay, SeedCorpusPasses) {
  const fs::path seeds = fs::path(PENDROK_FUZZ_CORPUS_DIR) / GetParam().name;
  ASSERT_FALSE(inputFilesIn(seeds).empty()) << "no seeds in " << seeds;
  replayEveryFileIn(seeds);
}

TEST_P(FuzzTargetReplay, ShortSeededMutationRunPasses) {
  std::vector<Bytes> seeds;
  for (const fs::path& file : inputFilesIn(fs::path(PENDROK_FUZZ_CORPUS_DIR) / GetParam().name)) {
    seeds.push_back(readRawFile(file).value_or(Bytes()));
  }
  InputMutator mutator(std::move(seeds), 20240617u);
  for (int i = 0; i < kMutatedInputs && !HasFailure(); ++i) {
    const Bytes input = mutator.next();
    replay(input, "mutated input \"" + escaped(input) + "\"");
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzTargetReplay, ::testing::ValuesIn(kFuzzTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::fuzz
