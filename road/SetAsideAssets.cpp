#include "road/SetAsideAssets.h"

#include <set>
#include <string>

#include "platform/FileTree.h"
#include "platform/Files.h"
#include "road/AssetsOnlyRoad.h"
#include "road/ProjectRoad.h"
#include "workspace/UnpackRecord.h"
#include "package/PackageCopy.h"
#include "package/ZipArchive.h"

namespace pendrok {

namespace {

bool underAssets(const std::string& name) { return name.starts_with("assets/"); }

// What the changes read or write under assets/: those entries go into the tree.
std::set<std::string> assetsTheChangesNeed() {
  // Built from the list the assets-only road uses, so a file added there is kept in the tree here
  // too.
  std::set<std::string> names;
  for (const ProjectFile file : assetsOnlyFiles()) names.insert(packageEntryName(file));
  return names;
}

// The package without the large assets, under a folder of its own beside the
// project directory (which the unpack clears), with the package's own file
// name, as apktool describes the package by it.
struct PackageWithoutAssets {
  Text directory;
  Text package;
  std::size_t count = 0;
  std::uint64_t bytes = 0;
};

// Returns nullopt both when the copy is not worth making and when it fails; the caller then
// unpacks the whole package. On success the caller must remove the directory.
std::optional<PackageWithoutAssets> copyWithoutLargeAssets(const Text& apkPath, const ProjectLayout& project) {
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(apkPath, why);
  if (!archive) return std::nullopt;
  const std::set<std::string> needed = assetsTheChangesNeed();
  // One predicate both counts the entries and leaves them out, so the logged figures describe the
  // copy. It refers to `needed`, so it must not outlive this function.
  auto setAside = [&needed](const ZipEntry& entry) { return underAssets(entry.name) && !needed.contains(entry.name); };
  PackageWithoutAssets copy;
  for (const ZipEntry& entry : archive->entries()) {
    if (!setAside(entry)) continue;
    ++copy.count;
    copy.bytes += entry.compressedSize;
  }
  archive->close();
  // The limit is 8,388,608 compressed bytes: exactly that many goes on, one fewer returns here.
  if (copy.bytes < kSetAsideAssetBytes) return std::nullopt;

  copy.directory = project.projectDirectory() + u".aside";
  copy.package = copy.directory + platform::kPathSeparator + project.apkFileName();
  // Clears what an interrupted run may have left before the directory is made anew.
  if (!platform::removeDirectoryTree(copy.directory) || !platform::createDirectoryChain(copy.directory)) {
    return std::nullopt;
  }
  PackageCopyPlan plan;
  plan.leaveOut = setAside;
  if (!copyPackage(apkPath, copy.package, plan).ok()) {
    platform::removeDirectoryTree(copy.directory);
    return std::nullopt;
  }
  return copy;
}

}  // namespace

ToolOutcome unpackSettingAssetsAside(const JobContext& context, const Text& apkPath, const ProjectLayout& project) {
  const std::optional<PackageWithoutAssets> copy = copyWithoutLargeAssets(apkPath, project);
  if (!copy) return unpackStep(context, apkPath, project);
  context.log.append(u"\r\n开始反编译……\r\n");
  // Rounds to the nearest decimal megabyte: 8,600,000 bytes gives 9, 8,400,000 gives 8.
  const auto megabytes = static_cast<long long>((copy->bytes + 500'000) / 1'000'000);
  context.log.append(u"\r\n资源文件 " + decimalText(static_cast<long long>(copy->count)) + u" 个（共 " +
                     decimalText(megabytes) + u" MB）不解包，编译时从原安装包直接复制\r\n");
  const ToolOutcome outcome = unpackPackage(context, copy->package, project);
  // Comes before the outcome is tested, so the copy goes after a failed unpack too.
  platform::removeDirectoryTree(copy->directory);
  if (!outcome.succeeded) return outcome;
  // A tree without those assets must never be built without its record.
  if (!writeUnpackRecord(apkPath, project, UnpackedAssets::SomeSetAside)) {
    context.log.append(u"\r\n无法记录未解包的资源文件，改为完整反编译\r\n");
    return unpackStep(context, apkPath, project);
  }
  return outcome;
}

namespace {

bool packageUnchanged(const JobContext& context, const SetAsideAssets& aside) {
  if (aside.packageUnchanged) return true;
  context.log.append(u"\r\n原安装包已改变，无法复制未解包的资源文件，请重新反编译：" + aside.packagePath +
                            u"\r\n");
  return false;
}

}  // namespace

bool setAsideAssetsAvailable(const JobContext& context, const ProjectLayout& project) {
  const std::optional<SetAsideAssets> aside = setAsideAssets(project);
  return !aside || packageUnchanged(context, *aside);
}

bool addSetAsideAssets(const JobContext& context, const ProjectLayout& project) {
  const std::optional<SetAsideAssets> aside = setAsideAssets(project);
  if (!aside) return true;
  // Checked again because the package may have changed while apktool was running.
  if (!packageUnchanged(context, *aside)) {
    platform::removeFile(project.buildOutput());
    return false;
  }
  PackageCopyPlan plan;
  // Selects by what was unpacked, not by what the build lacks: an asset that was unpacked and then
  // deleted from the project stays deleted. With assets/a unpacked and assets/b set aside, only
  // assets/b is copied.
  plan.alsoFrom = EntriesFromArchive{aside->packagePath, [unpacked = aside->unpacked](const ZipEntry& entry) {
                                       return underAssets(entry.name) && !unpacked.contains(entry.name);
                                     }};
  const ZipOutcome merged = copyPackage(project.buildOutput(), project.buildOutput(), plan);
  if (!merged.ok()) {
    context.log.append(u"\r\n复制未解包的资源文件失败：" + describeZipOutcome(merged) + u"\r\n");
    platform::removeFile(project.buildOutput());
    return false;
  }
  context.log.append(u"\r\n已从原安装包复制未解包的资源文件\r\n");
  return true;
}

}  // namespace pendrok
