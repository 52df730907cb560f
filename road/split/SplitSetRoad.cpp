#include "road/split/SplitSetRoad.h"

#include <algorithm>
#include <memory>
#include <set>
#include <system_error>
#include <thread>

#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "road/AssetsOnlyRoad.h"
#include "road/ChangeReport.h"
#include "road/ProjectRoad.h"
#include "road/inplace/CodeConstants.h"
#include "road/split/SplitSetCheck.h"
#include "road/split/SplitSetOutput.h"
#include "settings/PictureFile.h"
#include "workspace/KeptJobLog.h"
#include "workspace/LogOutputSink.h"
#include "workspace/ProjectState.h"

namespace pendrok {

namespace {

// Where the split at `index` is edited, assembled and signed.
ProjectLayout splitProject(const ProjectLayout& project, std::size_t index) {
  return {platform::joinedPath(platform::joinedPath(project.projectDirectory(), u"splits"), decimalText(static_cast<long long>(index))),
          u"split.apk"};
}

// The base's manifest beside a split's table: the split's table holds the
// configurations of resources the base's manifest names (the label, the
// icon), so the single package's edits reach them through this pairing.
CompiledResources pairedWithBase(const BinaryXml& baseManifest, std::optional<ResourceTable> table) {
  return CompiledResources{baseManifest, std::move(table), {}, {}};
}

// The asked picture's outcome once the splits' entries are known.
ChangeOutcome pictureOutcome(const std::optional<Text>& source, std::size_t entries, TextView resource) {
  if (!source || source->empty() || !platform::isFile(*source)) return missingFile(source.value_or(Text()));
  if (!isPicture(*source)) return refusedValue(ChangeCause::NotAPicture, *source);
  if (entries == 0) return anchorNotFound(ChangeCause::PictureMissing, Text(resource));
  return kChanged;
}

// What the re-brand of one set does, split by split.
class SetRebrand {
 public:
  SetRebrand(const JobContext& context, const SetInPlace& set, const ProjectLayout& project, const ChangeSet& changes)
      : context_(context), set_(set), project_(project), changes_(changes), stored_(set.splits.size()) {
    for (const SplitInPlace& split : set.splits) resources_.push_back(split.resources);
  }

  // The changes made in the copies of the splits' resources and in the
  // asset files; nullopt when they all succeeded, else the failed step.
  std::optional<RoadOutcome> edit(const StepListener& onStep) {
    // A picture asked that is none fails on every road: refused before any work.
    if (const std::optional<AppliedChange> refused = refusedPicture(changes_)) {
      reportChange(context_.log, refused->setting, refused->outcome);
      return RoadOutcome{RoadStep::Changes, std::nullopt};
    }
    if (!freshWork()) {
      context_.log.appendFailure(u"\r\n无法写入项目目录：" + project_.projectDirectory() + u"\r\n");
      return RoadOutcome{RoadStep::Unpack, std::nullopt};
    }
    Text why;
    const SplitInPlace& base = set_.splits.front();
    std::optional<CodeConstants> code;
    if (asksCodeConstants(changes_)) {
      code.emplace(splitProject(project_, 0));
      if (!code->locate(base.archive, changes_, why)) return refused(why);
    }
    std::map<Setting, std::size_t> pictureEntries;
    std::vector<Text> removedIconXml;
    for (const Setting picture : {Setting::Icon, Setting::Background}) {
      if (!changes_.asked(picture)) continue;
      const bool held = heldBySomeSplit(picture);
      if (!takePictures(picture, picture == Setting::Icon ? &removedIconXml : nullptr, pictureEntries[picture], why)) {
        return refused(why);
      }
      // Only apktool's road would make picture files of a resource drawn by XML alone.
      if (held && pictureEntries[picture] == 0) {
        return refused(Text(kSettingsTable[static_cast<std::size_t>(picture)].word) +
                       u"在各分包中都没有位图，只有 XML 图形，而apktool无法编译分包");
      }
    }
    // The asset files, changed where the client holds them.
    ChangeSet assetChanges;
    for (const SettingInfo& info : kSettingsTable) {
      if (writesOnlyAssets(info.change) && changes_.asked(info.setting)) {
        assetChanges.ask(info.setting, *changes_.asked(info.setting));
      }
    }
    const ProjectLayout assets(platform::joinedPath(project_.projectDirectory(), u"assets"), u"assets.apk");
    if (!copyAssetFiles(set_.assetFiles, assets)) {
      context_.log.appendFailure(u"\r\n复制资源文件失败：" + assets.projectDirectory() + u"\r\n");
      return RoadOutcome{RoadStep::Unpack, std::nullopt};
    }
    const ChangeSetOutcome assetOutcome = applyChangeSet(assets, set_.settings, assetChanges);
    std::optional<BinaryIdentityOutcome> identity;
    if (changes_.asks(SettingChange::Identity)) {
      identity = renameSplits(changes_.asked(Setting::AppName), changes_.asked(Setting::PackageName));
      if (!identity->renamed.empty()) {
        if (!code) code.emplace(splitProject(project_, 0));
        if (!code->locateStrings(base.archive, identity->renamed, why)) return refused(why);
      }
    }
    if (code && !code->decode(context_, base.archive)) return RoadOutcome{RoadStep::Build, std::nullopt};
    TextView apktoolOnly;
    const std::optional<ChangeSetOutcome> outcomes = inPlaceOutcomes(
        changes_, code ? &*code : nullptr, identity,
        [&](Setting picture) {
          return pictureOutcome(changes_.asked(picture), pictureEntries[picture], pictureResourceWords(picture));
        },
        removedIconXml, assetOutcome, apktoolOnly);
    if (!outcomes) return refused(apktoolOnly);
    const ChangeSetOutcome& outcome = *outcomes;
    reportChangeSet(context_.log, outcome);
    if (!outcome.succeeded() || jobCancelled(context_)) return RoadOutcome{RoadStep::Changes, std::nullopt};
    const std::size_t storedBeforeCode = stored_[0].size();
    if (code && onStep) onStep(RoadStep::Build);
    if (code && !code->build(context_, stored_[0])) return RoadOutcome{RoadStep::Build, std::nullopt};
    codeRebuilt_ = stored_[0].size() > storedBeforeCode;
    // Each asset file written goes into the split it came from.
    for (const ProjectFile file : assetOutcome.writtenAssetFiles()) {
      if (!platform::isFile(assets.file(file))) continue;
      const auto from = set_.assetSplit.find(file);
      stored_[from == set_.assetSplit.end() ? 0 : from->second].push_back({packageEntryName(file), assets.file(file)});
    }
    return std::nullopt;
  }

  // Every split assembled into its project's dist/; nullopt when all were.
  std::optional<RoadOutcome> assemble() {
    for (std::size_t i = 0; i < set_.splits.size(); ++i) {
      const ProjectLayout split = splitProject(project_, i);
      context_.log.append(u"\r\n分包 " + platform::decodeUtf8(set_.splits[i].split.entry) + u"\r\n");
      switch (assembleInPlace(context_, set_.splits[i].split.place(), split, resources_[i], split.projectDirectory(),
                              stored_[i], {}, i == 0 && codeRebuilt_)) {
        case InPlaceAssembly::Built:
          break;
        case InPlaceAssembly::Refused:
        case InPlaceAssembly::Failed:
          return RoadOutcome{RoadStep::Build, std::nullopt};
      }
    }
    return std::nullopt;
  }

 private:
  std::optional<RoadOutcome> refused(TextView why) {
    logSplitSetRefused(context_.log, why);
    return RoadOutcome{RoadStep::Changes, std::nullopt};
  }

  bool freshWork() {
    for (const Text name : {u"splits", u"assets"}) {
      if (!platform::removeDirectoryTree(platform::joinedPath(project_.projectDirectory(), name))) return false;
    }
    for (std::size_t i = 0; i < set_.splits.size(); ++i) {
      if (!platform::createDirectoryChain(splitProject(project_, i).projectDirectory())) return false;
    }
    return true;
  }

  // Whether some split's table has a value of the picture's resources (the
  // icon and round icon the base's manifest names, the loading background).
  bool heldBySomeSplit(Setting picture) const {
    std::vector<std::uint32_t> ids;
    const BinaryXml& manifest = set_.splits.front().resources.manifest;
    if (picture == Setting::Icon) {
      if (const std::optional<std::size_t> application = manifest.findElement(u"application", 1)) {
        const BinaryXmlNode& node = manifest.nodes()[*application];
        for (const auto& [id, name] : {std::pair{android_attr::kIcon, u"icon"}, std::pair{android_attr::kRoundIcon, u"roundIcon"}}) {
          const std::optional<std::size_t> at = manifest.findAndroidAttribute(node, id, name);
          if (at && node.attributes[*at].value.isReference()) ids.push_back(node.attributes[*at].value.data);
        }
      }
    }
    for (const CompiledResources& split : resources_) {
      if (!split.table) continue;
      if (picture == Setting::Background) {
        if (const std::optional<std::uint32_t> id = split.table->findId(u"drawable", u"myloadingbg")) ids.push_back(*id);
      }
      for (const std::uint32_t id : ids) {
        if (!split.table->values(id).empty()) return true;
      }
    }
    return false;
  }

  // The picture's entries in every split that holds its files, counted in
  // `entries`; its XML configurations left out of every table.
  bool takePictures(Setting picture, std::vector<Text>* removedXml, std::size_t& entries, Text& why) {
    const Text& source = *changes_.asked(picture);
    const BinaryXml& manifest = set_.splits.front().resources.manifest;
    for (std::size_t i = 0; i < resources_.size(); ++i) {
      if (!resources_[i].table) continue;
      std::optional<std::vector<std::string>> taken;
      if (i == 0) {
        taken = takePictureEntries(resources_[0], picture, why, removedXml, true);
      } else {
        CompiledResources paired = pairedWithBase(manifest, std::move(resources_[i].table));
        taken = takePictureEntries(paired, picture, why, removedXml, true);
        resources_[i].table = std::move(paired.table);
      }
      if (!taken) return false;
      for (const std::string& entry : *taken) stored_[i].push_back({entry, source});
      entries += taken->size();
    }
    return true;
  }

  // The name and the package in every split; the base's outcome, with the
  // name changed when some split's translations changed.
  BinaryIdentityOutcome renameSplits(const std::optional<Text>& newName, const std::optional<Text>& newPackage) {
    const BinaryXml baseManifest = resources_[0].manifest;
    BinaryIdentityOutcome outcome = renameInPlace(resources_[0], newName, newPackage);
    // A value refused refuses both halves, in every split alike.
    if (outcome.package.status == ChangeStatus::RefusedValue) return outcome;
    const std::optional<std::uint32_t> label = labelResource(baseManifest);
    for (std::size_t i = 1; i < resources_.size(); ++i) {
      CompiledResources& split = resources_[i];
      if (newName && label && split.table && !split.table->strings(*label).empty()) {
        CompiledResources paired = pairedWithBase(baseManifest, std::move(split.table));
        const BinaryIdentityOutcome named = renameInPlace(paired, newName, std::nullopt);
        split.table = std::move(paired.table);
        if (named.name.changed() && !outcome.name.failed()) outcome.name = named.name;
        if (named.name.failed()) outcome.name = named.name;
      }
      if (newPackage) {
        const BinaryIdentityOutcome moved = renameInPlace(split, std::nullopt, newPackage);
        if (moved.package.failed()) outcome.package = moved.package;
        outcome.renamed.insert(moved.renamed.begin(), moved.renamed.end());
      }
    }
    return outcome;
  }

  const JobContext& context_;
  const SetInPlace& set_;
  const ProjectLayout& project_;
  const ChangeSet& changes_;
  std::vector<CompiledResources> resources_;
  std::vector<std::vector<StoredFileEntry>> stored_;
  bool codeRebuilt_ = false;
};

// Every split signed and verified (signPackage), the base on this thread and
// the others meanwhile, each on a thread of its own with its own runner and
// log, whose lines then follow the base's in the set's order: the small
// splits' signing (the key read, the hashing) hides behind the base's.
bool signSplits(const JobContext& context, const ProjectLayout& project, std::size_t count, const SigningKey& key) {
  struct Beside {
    KeptJobLog log;
    CommandRunner runner;
    SigningResult result = SigningResult::SignFailed;
  };
  std::vector<std::unique_ptr<Beside>> others;
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < count; ++i) {
    Beside& beside = *others.emplace_back(std::make_unique<Beside>());
    beside.runner.bindOutput(outputInto(beside.log));
    const JobContext own{beside.runner, beside.log, context.programDirectory, context.control,
                         context.knownDigests, context.threads};
    try {
      threads.emplace_back([own, &beside, split = splitProject(project, i), &key] {
        beside.result = signPackage(own, split, key);
      });
    } catch (const std::system_error&) {  // no thread: signed here below
      beside.result = signPackage(own, splitProject(project, i), key);
    }
  }
  const bool base = signPackage(context, splitProject(project, 0), key) == SigningResult::Signed;
  for (std::thread& thread : threads) thread.join();
  bool all = base;
  for (const std::unique_ptr<Beside>& beside : others) {
    beside->log.replayInto(context.log);
    all = all && beside->result == SigningResult::Signed;
  }
  return all;
}

}  // namespace

ProjectLayout splitSetProject(const Text& setPath, SetOutput output) {
  const Text path = platform::withoutTrailingSeparator(setPath);
  const std::size_t slash = path.find_last_of(u"/\\");
  const Text name = slash == Text::npos ? path : path.substr(slash + 1);
  const std::optional<SplitSetKind> kind = splitSetKindOf(setPath);
  const bool folder = kind == SplitSetKind::Folder || !kind;
  const std::size_t extension = folder ? 0 : splitSetExtension(*kind).size();
  const Text directory = folder ? path + u".pendrok" : path.substr(0, path.size() - extension);
  if (output == SetOutput::Merged) return {directory, name.substr(0, name.size() - extension) + u".apk"};
  return {directory, name};
}

std::optional<Text> splitSetBase(const Text& setPath, const Text& workDirectory, Text& why) {
  const std::optional<SplitSet> set = openSplitSet(setPath, workDirectory, why);
  if (!set) return std::nullopt;
  return set->base().path;
}


void logSplitSetRefused(JobLog& log, TextView why) {
  log.appendFailure(u"\r\n无法修改分包安装包：" + Text(why) + u"\r\n");
}

std::optional<SetInPlace> openSetInPlace(const Text& setPath, const Text& workDirectory, Text& why) {
  SetInPlace opened;
  opened.setPath = setPath;
  auto refuse = [&](Text reason) -> std::optional<SetInPlace> {
    why = std::move(reason);
    opened.splits.clear();  // the archives closed before their folder goes
    platform::removeDirectoryTree(workDirectory);
    return std::nullopt;
  };
  if (!platform::removeDirectoryTree(workDirectory) || !platform::createDirectoryChain(workDirectory)) {
    return refuse(u"无法建立工作目录：" + workDirectory);
  }
  std::optional<SplitSet> set = openSplitSet(setPath, platform::joinedPath(workDirectory, u"parts"), why, SplitSetParts::WhereTheyLie);
  if (!set) return refuse(why);
  opened.set = std::move(*set);
  for (const SplitPackage& split : opened.set.splits) {
    ZipOutcome zip;
    std::optional<ZipArchive> archive = ZipArchive::open(split.place(), zip);
    if (!archive) return refuse(u"分包 " + platform::decodeUtf8(split.entry) + u" 无法读取：" + describeZipOutcome(zip));
    Text damage;
    std::optional<CompiledResources> resources = readCompiledResources(*archive, damage);
    if (!resources) return refuse(u"分包 " + platform::decodeUtf8(split.entry) + u"：" + damage);
    opened.splits.push_back({split, std::move(*archive), std::move(*resources)});
  }
  // The asset files, each from the first split that holds it.
  const ProjectLayout assets(platform::joinedPath(workDirectory, u"assets"), u"assets.apk");
  opened.assetFiles = assets.projectDirectory();
  if (!platform::createDirectoryChain(opened.assetFiles)) return refuse(u"无法建立工作目录：" + opened.assetFiles);
  for (const ProjectFile file : assetsOnlyFiles()) {
    for (std::size_t i = 0; i < opened.splits.size(); ++i) {
      const ZipEntry* entry = opened.splits[i].archive.find(packageEntryName(file));
      if (!entry) continue;
      const std::optional<Bytes> content = opened.splits[i].archive.content(*entry);
      if (!content) {
        return refuse(u"分包 " + platform::decodeUtf8(opened.splits[i].split.entry) + u" 的 " +
                      platform::decodeUtf8(entry->name) + u" 已损坏");
      }
      const Text target = assets.file(file);
      if (!platform::createDirectoryChain(platform::directoryPart(target)) ||
          !platform::writeWholeFileAtomically(target, *content)) {
        return refuse(u"无法写入：" + target);
      }
      opened.assetSplit.emplace(file, i);
      break;
    }
  }
  opened.settings = readClientSettings(assets);
  const CompiledResources& base = opened.splits.front().resources;
  opened.settings.setValue(Setting::AppName, applicationName(base));
  opened.settings.setValue(Setting::PackageName, manifestPackage(base.manifest));
  return opened;
}

RoadOutcome rebrandSetInPlace(const JobContext& context, const SetInPlace& set, const ProjectLayout& project,
                              const ChangeSet& changes, const SigningKey& key, KeystoreInAdvance* keystore,
                              const StepListener& onStep) {
  // apktool's road builds no splits: a change only it makes refuses the set.
  for (const ChangeInfo& row : kChangesTable) {
    if (changes.asks(row.change) && row.inPlace == InPlaceWriter::ApktoolOnly) {
      logSplitSetRefused(context.log, Text(row.apktoolOnly) + u"，而apktool无法编译分包");
      return {RoadStep::Changes, std::nullopt};
    }
  }
  context.log.append(u"\r\n分包安装包：" + decimalText(static_cast<long long>(set.splits.size())) + u" 个分包\r\n");
  SetRebrand rebrand(context, set, project, changes);
  if (std::optional<RoadOutcome> failed = rebrand.edit(onStep)) return *failed;
  if (std::optional<RoadOutcome> failed = rebrand.assemble()) return *failed;

  if (onStep) onStep(RoadStep::Sign);
  if (!(keystore ? keystore->finish(context.log) : ensureKeystore(context, key))) {
    return {RoadStep::Sign, SignStepResult::NoKeystore};
  }
  context.log.append(u"\r\n开始急速签名……\r\n");
  if (!signSplits(context, project, set.splits.size(), key)) return {RoadStep::Sign, SignStepResult::Failed};
  std::vector<Text> signedSplits;
  for (std::size_t i = 0; i < set.splits.size(); ++i) signedSplits.push_back(splitProject(project, i).signedOutput());
  // The set as it now is: its check, then its output.
  const std::optional<Text> newPackage = changes.asked(Setting::PackageName);
  const std::optional<Text> newName = changes.asked(Setting::AppName);
  Text why;
  std::optional<SplitSet> made = madeSplitSet(set.set, signedSplits, newPackage, newName, why);
  if (!made) {
    context.log.appendFailure(u"\r\n检查未通过：\r\n" + why + u"\r\n");
    return {RoadStep::Check, SignStepResult::CheckFailed};
  }
  const std::vector<Text> findings = checkSplitSet(*made, set.set, variantOrigin(changes).expected, false);
  if (jobCancelled(context)) {
    context.log.appendFailure(cancelledLine(Text(roadStepTitle(RoadStep::Sign))));
    return {RoadStep::Sign, SignStepResult::Failed};
  }
  if (!writeSplitSet(set.setPath, set.set, *made, project.signedOutput(), why)) {
    context.log.appendFailure(u"\r\n写入分包安装包失败：" + why + u"\r\n");
    return {RoadStep::Sign, SignStepResult::Failed};
  }
  for (std::size_t i = 0; i < set.splits.size(); ++i) {
    platform::removeDirectoryTree(platform::withoutTrailingSeparator(splitProject(project, i).distDirectory()));
  }
  context.log.append(u"\r\n输出：" + project.signedOutput() + u"\r\n");
  if (!findings.empty()) {
    Text lines = u"\r\n检查未通过：\r\n";
    for (const Text& finding : findings) lines += finding + u"\r\n";
    context.log.appendFailure(lines);
    return {RoadStep::Check, SignStepResult::CheckFailed};
  }
  context.log.append(u"\r\n检查通过\r\n");
  return {std::nullopt, SignStepResult::Signed};
}

RoadOutcome rebrandSplitSet(const JobContext& context, const Text& setPath, const ProjectLayout& project,
                            const ChangeSet& changes, const SigningKey& key) {
  const Text opening = platform::withoutTrailingSeparator(project.projectDirectory()) + u".opening";
  Text why;
  std::optional<SetInPlace> set = openSetInPlace(setPath, opening, why);
  if (!set) {
    context.log.appendFailure(u"\r\n无法使用分包安装包 " + setPath + u"：" + why + u"\r\n");
    return {RoadStep::Unpack, std::nullopt};
  }
  RoadOutcome outcome{RoadStep::Unpack, std::nullopt};
  {
    KeystoreInAdvance keystore(context, key);
    if (holdsOperatorPackages(project.projectDirectory())) {
      context.log.appendFailure(u"\r\n项目目录 " + project.projectDirectory() +
                                u" 里有安装包，不是 Pendrok 的工作目录，不会清空它：请移走它或改名\r\n");
    } else if (!makeRebrandWork(project)) {
      context.log.appendFailure(u"\r\n无法写入项目目录：" + project.projectDirectory() + u"\r\n");
    } else {
      outcome = rebrandSetInPlace(context, *set, project, changes, key, &keystore);
    }
  }
  set.reset();
  platform::removeDirectoryTree(opening);
  return outcome;
}

}  // namespace pendrok
