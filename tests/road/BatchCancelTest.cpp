// A batch's cancel reaches the work done in the process, not only the tools:
// variants that run no tool at all (the in-place road of a new name and
// package, the assets-only road), cancelled at each of their steps, end
// cancelled at that step, move no package into the output folder (an earlier
// batch's package there stays as it was), and no variant starts after them.
// On the sample client with the real signer; the keystore is made before the
// batch, so that no tool runs while it does.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/CancelSource.h"
#include "road/batch/Batch.h"
#include "tests/road/ProgramDirectory.h"
#include "tests/support/TestSupport.h"
#include "workspace/CommandRunner.h"
#include "workspace/KeptJobLog.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

// Cancels the batch's source when the variant `index` reaches `step`.
class CancellingObserver : public BatchObserver {
 public:
  CancellingObserver(std::shared_ptr<platform::CancelSource> source, std::size_t index, VariantStep step)
      : source_(std::move(source)), index_(index), step_(step) {}
  void variantAt(std::size_t index, const VariantStatus& variant) override {
    if (index == index_ && variant.step == step_) source_->cancel();
  }

 private:
  std::shared_ptr<platform::CancelSource> source_;
  std::size_t index_;
  VariantStep step_;
};

struct CancelCase {
  const char* name;
  const char* changes;  // every variant's change file, its number put in for {}
  std::size_t cancelledVariant;
  VariantStep cancelledAt;
  std::vector<const char*> rows;  // what the three variants' rows say at the end
};

void PrintTo(const CancelCase& testCase, std::ostream* out) { *out << testCase.name; }

const char kInPlace[] = "[rebrand]\nappName = 变体{}\npackageName = com.example.variant{}\n";
const char kAssetsOnly[] = "[rebrand]\nhotUpdateIp = update{}.example.com\nversion = 3.{}.0\n";

std::string withNumber(std::string text, int number) {
  for (std::size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}")) {
    text.replace(at, 2, std::to_string(number));
  }
  return text;
}

class BatchCancel : public testing::TestWithParam<CancelCase> {
 protected:
  void SetUp() override {
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
    // The keystore first, so that the batch runs no tool.
    CommandRunner runner;
    KeptJobLog log;
    ASSERT_TRUE(ensureKeystore(JobContext{runner, log, programDirectory.text()}, key));
  }

  ProgramDirectory programDirectory;
  SigningKey key = SigningKey::own(programDirectory.text(), u"brelun");
  test::TempDir work;
  const fs::path apk = work.path() / "client.apk";
  const fs::path output = work.path() / "out";
};

TEST_P(BatchCancel, EndsTheVariantAtThatStepAndMovesNoPackageIntoTheOutputFolder) {
  const CancelCase& testCase = GetParam();
  std::vector<Text> files;
  for (int i = 1; i <= 3; ++i) {
    const fs::path file = work.path() / ("v" + std::to_string(i) + ".ini");
    test::writeRaw(file, withNumber(testCase.changes, i));
    files.push_back(test::textPath(file));
  }
  std::string error;
  bool namesClash = false;
  std::optional<std::vector<ReadyVariant>> variants = readBatch(files, Shard{}, &error, &namesClash);
  ASSERT_TRUE(variants) << error;
  // An earlier batch's package of the cancelled variant, which must stay as it is.
  fs::create_directories(output);
  const std::string earlier = "v" + std::to_string(testCase.cancelledVariant + 1) + ".apk";
  test::writeRaw(output / earlier, "the earlier package");

  auto source = std::make_shared<platform::CancelSource>();
  CommandRunner runner;
  KeptJobLog log;
  const JobContext context{runner, log, programDirectory.text(), RunControl{std::nullopt, source, {}}};
  // One variant at a time: the cancel comes while the one named runs.
  const BatchRequest request{test::textPath(apk), test::textPath(output), std::move(*variants), key, 1};
  CancellingObserver observer(source, testCase.cancelledVariant, testCase.cancelledAt);
  const BatchOutcome outcome = runBatch(context, request, observer);

  EXPECT_TRUE(source->cancelled()) << "the variant never reached the step";
  ASSERT_EQ(outcome.variants.size(), 3u);
  EXPECT_TRUE(outcome.anyCancelled());
  std::set<std::string> produced;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(test::utf8(variantStateTitle(outcome.variants[i])), testCase.rows[i]) << "v" << i + 1;
    if (outcome.variants[i].state == VariantState::Produced) produced.insert("v" + std::to_string(i + 1) + ".apk");
  }
  std::set<std::string> expected = produced;
  expected.insert(earlier);
  EXPECT_EQ(test::packagesIn(output), expected);
  EXPECT_EQ(test::readRaw(output / earlier), "the earlier package");
  EXPECT_EQ(test::filesEndingIn(output, ".part"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    NoTools, BatchCancel,
    testing::Values(
        CancelCase{"InPlaceAtItsCopy", kInPlace, 0, VariantStep::Copy, {"已取消（复制）", "已取消", "已取消"}},
        CancelCase{"InPlaceAtItsChanges", kInPlace, 0, VariantStep::Changes, {"已取消（修改）", "已取消", "已取消"}},
        CancelCase{"InPlaceAtItsSigning", kInPlace, 0, VariantStep::Sign, {"已取消（签名）", "已取消", "已取消"}},
        CancelCase{"InPlaceAtItsMove", kInPlace, 0, VariantStep::Move, {"已取消（移动）", "已取消", "已取消"}},
        CancelCase{"InPlaceSecondAtItsSigning", kInPlace, 1, VariantStep::Sign, {"完成", "已取消（签名）", "已取消"}},
        CancelCase{"AssetsOnlyAtItsChanges", kAssetsOnly, 0, VariantStep::Changes,
                   {"已取消（修改）", "已取消", "已取消"}},
        CancelCase{"AssetsOnlyAtItsSigning", kAssetsOnly, 0, VariantStep::Sign, {"已取消（签名）", "已取消", "已取消"}},
        CancelCase{"AssetsOnlyAtItsMove", kAssetsOnly, 0, VariantStep::Move, {"已取消（移动）", "已取消", "已取消"}}),
    [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::road
