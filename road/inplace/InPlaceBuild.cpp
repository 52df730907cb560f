#include "road/inplace/InPlaceBuild.h"

#include <algorithm>

#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "road/inplace/BinaryRoad.h"

namespace pendrok {

namespace {

// The manifest and the table written for the copy, in the project's build/.
Text editsDirectory(const ProjectLayout& project) {
  return project.projectDirectory() + platform::kPathSeparator + u"build" + platform::kPathSeparator +
         u"pendrok-in-place";
}

Text projectFile(const ProjectLayout& project, const std::string& name) {
  Text path = project.projectDirectory() + platform::kPathSeparator + platform::decodeUtf8(name);
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(project.projectDirectory().size()), path.end(), u'/',
               platform::kPathSeparator);
  return path;
}

// The word the log uses for a setting.
Text wordOf(Setting setting) { return Text(kSettingsTable[static_cast<std::size_t>(setting)].word); }

}  // namespace

RoadResult buildInPlace(const JobContext& context, const ProjectLayout& project, const OwnChangesVerdict& verdict) {
  const Text& packagePath = verdict.tree.packagePath;
  const ChangeSet& changes = verdict.changes;
  std::optional<PackageInPlace> opened = openPackageInPlace(context.log, packagePath);
  if (!opened) return RoadResult::gaveWay();
  ZipArchive& archive = opened->archive;
  CompiledResources& resources = opened->resources;

  std::vector<StoredFileEntry> stored;
  // Each in-place writer of the changes table; one that no case names stops the build.
  for (const ChangeInfo& row : kChangesTable) {
    if (!changes.asks(row.change)) continue;
    switch (row.inPlace) {
      case InPlaceWriter::Identity: {
        // The project's code has not changed (the comparison says so): what it
        // names stays as the package holds it, whatever moves with the package.
        const BinaryIdentityOutcome identity =
            renameInPlace(resources, changes.asked(Setting::AppName), changes.asked(Setting::PackageName));
        for (const auto& [setting, outcome] : {std::pair{Setting::AppName, identity.name},
                                               std::pair{Setting::PackageName, identity.package}}) {
          if (outcome.failed()) {
            logBinaryRoadRefused(context.log, u"无法在清单或资源表中修改" + wordOf(setting));
            return RoadResult::gaveWay();
          }
        }
        break;
      }
      case InPlaceWriter::LauncherIcon:
      case InPlaceWriter::LoadingBackground: {
        const Setting picture = row.inPlace == InPlaceWriter::LauncherIcon ? Setting::Icon : Setting::Background;
        const std::optional<Text>& source = changes.asked(picture);
        if (!source) break;
        if (!isPicture(*source)) {
          logBinaryRoadRefused(context.log, u"所选文件不是图片（" + *source + u"）");
          return RoadResult::gaveWay();
        }
        Text why;
        const std::optional<std::vector<std::string>> entries =
            resources.table ? takePictureEntries(resources, picture, why) : std::nullopt;
        if (!entries) {
          logBinaryRoadRefused(context.log, resources.table ? why : u"资源表中找不到" + wordOf(picture));
          return RoadResult::gaveWay();
        }
        for (const std::string& entry : *entries) stored.push_back({entry, *source});
        break;
      }
      case InPlaceWriter::AssetFiles:
        break;  // the project's asset files go in as they are, below
      case InPlaceWriter::CodeConstant:
        // The code is apktool's to build (the choice sends such a project there).
        logBinaryRoadRefused(context.log, u"项目中的代码有改动");
        return RoadResult::gaveWay();
      case InPlaceWriter::ApktoolOnly:
        logBinaryRoadRefused(context.log, row.apktoolOnly);
        return RoadResult::gaveWay();
    }
  }
  // The asset files as the project holds them.
  std::vector<std::string> leftOut;
  for (const std::string& name : verdict.tree.written) {
    if (name.starts_with("assets/")) stored.push_back({name, projectFile(project, name)});
  }
  for (const std::string& name : verdict.tree.removed) {
    if (name.starts_with("assets/")) leftOut.push_back(name);
  }
  archive.close();

  const Text edits = editsDirectory(project);
  if (!platform::removeDirectoryTree(edits) || !platform::createDirectoryChain(edits)) {
    context.log.appendFailure(u"\r\n无法创建目录：" + edits + u"\r\n");
    return RoadOutcome{RoadStep::Build, std::nullopt};
  }
  const InPlaceAssembly assembled =
      assembleInPlace(context, packagePath, project, resources, edits, std::move(stored), leftOut);
  platform::removeDirectoryTree(edits);
  switch (assembled) {
    case InPlaceAssembly::Built:
      return RoadOutcome{};
    case InPlaceAssembly::Refused:
      return RoadResult::gaveWay();
    case InPlaceAssembly::Failed:
      break;
  }
  return RoadOutcome{RoadStep::Build, std::nullopt};
}

}  // namespace pendrok
