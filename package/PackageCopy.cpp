#include "package/PackageCopy.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "package/DataAlignment.h"
#include "package/PackageWriter.h"

namespace pendrok {

namespace {

std::string asciiUpper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper;
}

}  // namespace

ZipOutcome copyPackage(const ZipPlace& input, const Text& output, const PackageCopyPlan& plan) {
  ZipOutcome why;
  std::optional<ZipArchive> source = ZipArchive::open(input, why);
  if (!source) return why;
  std::optional<PackageWriter> writer = PackageWriter::begin(output, why);
  if (!writer) return why;

  std::optional<ZipArchive> second;
  if (plan.alsoFrom) {
    second = ZipArchive::open(plan.alsoFrom->archive, why);
    if (!second) return why;
  }
  std::set<std::string_view> names;  // what the output holds, when a second archive adds to it
  std::vector<bool> placed(plan.storedFiles.size(), false);
  auto stopped = [&plan] { return plan.stopped && plan.stopped(); };
  for (const ZipEntry& entry : source->entries()) {
    if (stopped()) return {ZipProblem::Stopped, {}};
    if (plan.leaveOut && plan.leaveOut(entry)) continue;
    if (second) names.insert(entry.name);
    const auto replacement = std::find_if(plan.storedFiles.begin(), plan.storedFiles.end(),
                                          [&entry](const StoredFileEntry& file) { return file.name == entry.name; });
    if (replacement == plan.storedFiles.end()) {
      writer->copyEntry(*source, entry);
    } else {
      placed[static_cast<std::size_t>(replacement - plan.storedFiles.begin())] = true;
      writer->addStoredFile(replacement->name, replacement->file, &entry);
    }
  }
  for (std::size_t i = 0; i < plan.storedFiles.size(); ++i) {
    if (placed[i]) continue;
    writer->addStoredFile(plan.storedFiles[i].name, plan.storedFiles[i].file);
    if (second) names.insert(plan.storedFiles[i].name);
  }
  if (second) {
    for (const ZipEntry& entry : second->entries()) {
      if (plan.alsoFrom->take(entry) && names.insert(entry.name).second) writer->copyEntry(*second, entry);
    }
  }
  if (stopped()) return {ZipProblem::Stopped, {}};
  writer->finish(source->comment());
  // The inputs are let go first: on Windows an open file cannot be replaced.
  source->close();
  if (second) second->close();
  writer->commit();
  return writer->outcome();
}

ZipOutcome alignPackage(const Text& input, const Text& output) { return copyPackage(input, output, {}); }

bool isPackageAligned(const Text& path) {
  ZipOutcome why;
  const std::optional<ZipArchive> archive = ZipArchive::open(path, why);
  if (!archive) return false;
  constexpr std::uint16_t kDataDescriptorFlag = 0x0008;
  for (const ZipEntry& entry : archive->entries()) {
    if ((entry.flags & kDataDescriptorFlag) != 0) return false;
    const std::optional<ZipLocalRecord> local = archive->localRecord(entry, why);
    if (!local || (local->flags & kDataDescriptorFlag) != 0) return false;
    if (local->dataOffset % dataAlignment(entry.name, entry.stored()) != 0) return false;
  }
  return true;
}

bool isSignatureEntry(std::string_view name) {
  const std::string upper = asciiUpper(name);
  constexpr std::string_view kFolder = "META-INF/";
  if (!upper.starts_with(kFolder)) return false;
  const std::string_view file = std::string_view(upper).substr(kFolder.size());
  if (file.find('/') != std::string_view::npos) return false;
  if (file == "MANIFEST.MF") return true;
  for (std::string_view extension : {".SF", ".RSA", ".DSA", ".EC"}) {
    if (file.size() > extension.size() && file.ends_with(extension)) return true;
  }
  return false;
}

}  // namespace pendrok
