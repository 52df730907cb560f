// The window's batch: the package chosen in stage 1 as the client, change
// files (several files, or every ".ini" file of a folder), an output folder
// and the number of variants at once. 开始批量 runs the core's batch
// (road/Batch.h) as a job on a thread of its own; its workers show each
// variant's row in the list through the kit as the variant moves on, and the
// log panel gets the batch's lines. 取消 and the Escape key cancel the job's
// source, which every tool run of every variant watches.
//
// Threads: the batch's rows are kept in the form's state (under the state
// mutex) besides the list, written by the workers and read by a double-click
// on the window's thread.
#include <cstdio>

#include "app/MainForm.h"
#include "platform/CodePages.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "road/split/MergedSetRoad.h"

namespace pendrok {

namespace {

constexpr unsigned kMostVariantsAtOnce = 64;

Text secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return platform::decodeUtf8(text);
}

// The row's cells: name, state, seconds, the package or the log.
std::vector<Text> rowCells(const VariantStatus& variant) {
  const bool started = variant.started();
  return {variant.name, variantStateTitle(variant), started ? secondsText(variant.seconds) : Text(),
          variant.state == VariantState::Produced ? variant.package : (started ? variant.log : Text())};
}

// "1" to "64"; nullopt for anything else.
std::optional<unsigned> variantsAtOnce(const Text& text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  unsigned value = 0;
  for (const char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return std::nullopt;
    value = value * 10 + (unit - u'0');
  }
  if (value < 1 || value > kMostVariantsAtOnce) return std::nullopt;
  return value;
}

// The chosen change files as the box shows them: how many, and their names.
Text changeFilesLine(const std::vector<Text>& files) {
  Text line = decimalText(static_cast<long long>(files.size())) + u" 个：";
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i > 0) line += u"、";
    line += files[i].substr(platform::directoryPart(files[i]).size());
  }
  return line;
}

}  // namespace

// The batch's workers report to the form's rows.
class FormBatchObserver : public BatchObserver {
 public:
  explicit FormBatchObserver(MainForm& form) : form_(form) {}
  void variantAt(std::size_t index, const VariantStatus& variant) override { form_.showBatchVariant(index, variant); }
  void variantEnded(std::size_t index, const VariantStatus& variant) override {
    form_.showBatchVariant(index, variant);
  }

 private:
  MainForm& form_;
};

std::vector<Text> MainForm::batchChangeFiles() const {
  std::lock_guard lock(stateMutex_);
  return batchChangeFiles_;
}

void MainForm::setBatchChangeFiles(std::vector<Text> files) {
  setBoxText(编辑框EX_批量变体, changeFilesLine(files));
  std::lock_guard lock(stateMutex_);
  batchChangeFiles_ = std::move(files);
}

void MainForm::showBatchVariant(std::size_t index, const VariantStatus& variant) {
  {
    std::lock_guard lock(stateMutex_);
    if (index < batchVariants_.size()) batchVariants_[index] = variant;
  }
  kit_.SetRow_ListEx(列表EX_批量, index, rowCells(variant));
}

void MainForm::pickBatchChangeFiles() {
  std::vector<Text> files = dialog_.pickFiles(u"选择变体文件", {ui::FileFilter{u"变体文件(*.ini)", u"*.ini"}});
  if (!files.empty()) setBatchChangeFiles(std::move(files));
}

void MainForm::pickBatchChangeFolder() {
  const Text folder = dialog_.pickFolder(u"选择变体文件所在目录");
  if (folder.empty()) return;
  std::vector<Text> files = changeFilesIn(folder);
  if (files.empty()) {
    log_.appendFailure(u"\r\n目录中没有变体文件（.ini）：" + folder + u"\r\n");
    return;
  }
  setBatchChangeFiles(std::move(files));
}

void MainForm::pickBatchOutput() {
  const Text folder = dialog_.pickFolder(u"选择输出目录");
  if (!folder.empty()) setBoxText(编辑框EX_批量输出, folder);
}

void MainForm::startBatch() {
  if (!beginJob(JobKind::Batch)) return;
  auto refuse = [this](const Text& why) {
    log_.appendFailure(u"\r\n批量未开始：" + why + u"\r\n");
    endJob(JobKind::Batch, false);
  };
  const Text client = boxText(编辑框EX_APK路径);
  // A package, or a split set (a folder of splits among them).
  if (client.empty() || !(platform::isFile(client) || platform::isDirectory(client))) {
    return refuse(u"请先选择apk文件");
  }
  const std::vector<Text> files = batchChangeFiles();
  if (files.empty()) return refuse(u"请先选择变体文件");
  const Text output = boxText(编辑框EX_批量输出);
  if (output.empty()) return refuse(u"请先选择输出目录");
  const std::optional<unsigned> jobs = variantsAtOnce(boxText(编辑框EX_批量同时));
  if (!jobs) return refuse(u"同时运行的变体数应为 1 到 64");
  // Every change file is read now: a wrong one stops the batch before any work.
  std::string error;
  bool namesClash = false;
  std::optional<std::vector<ReadyVariant>> variants = readBatch(files, Shard{}, &error, &namesClash);
  if (!variants) return refuse(platform::decodeUtf8(error));

  BatchRequest request{client, output, std::move(*variants), services_.signingKey(services_.programDirectory()),
                       *jobs};
  std::vector<VariantStatus> rows;
  for (const ReadyVariant& ready : request.variants) {
    VariantStatus& row = rows.emplace_back();
    row.name = ready.variant.name;
    row.changeFile = ready.variant.changeFile;
  }
  {
    std::lock_guard lock(stateMutex_);
    batchVariants_ = rows;
  }
  kit_.SetRowCount_ListEx(列表EX_批量, rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) kit_.SetRow_ListEx(列表EX_批量, i, rowCells(rows[i]));

  // 合并为一个安装包: the set made into one package first, then its batch.
  launchJob(JobKind::Batch, [this, request = std::move(request), merge = mergeChosen()] {
    FormBatchObserver observer(*this);
    const BatchOutcome outcome =
        merge ? runMergedSetBatch(jobContext(), request, observer, log_) : runBatch(jobContext(), request, observer);
    // The rows as the batch ended them, those it never started too.
    for (std::size_t i = 0; i < outcome.variants.size(); ++i) showBatchVariant(i, outcome.variants[i]);
    return outcome.everyVariantProduced();
  });
}

void MainForm::onRowActivated(ui::Handle list, std::size_t row) {
  if (list == 0 || list != 列表EX_批量) return;
  std::optional<VariantStatus> variant;
  {
    std::lock_guard lock(stateMutex_);
    if (row < batchVariants_.size()) variant = batchVariants_[row];
  }
  if (!variant) return;
  if (variant->state == VariantState::Produced) {
    services_.shellOpen(platform::withoutTrailingSeparator(platform::directoryPart(variant->package)));
  } else if (variant->started() && platform::isFile(variant->log)) {
    services_.shellOpen(variant->log);
  }
}

}  // namespace pendrok
