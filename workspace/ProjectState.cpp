#include "workspace/ProjectState.h"

#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"

namespace pendrok {

namespace {

Text markPath(const ProjectLayout& project) {
  return project.projectDirectory() + platform::kPathSeparator + Text(kRebrandMarkName);
}

}  // namespace

ProjectState projectState(const ProjectLayout& project) {
  if (project.empty()) return ProjectState::NotChosen;
  if (!platform::isDirectory(project.projectDirectory())) return ProjectState::Missing;
  if (platform::pathExists(markPath(project))) return ProjectState::RebrandWork;
  return ProjectState::Unpacked;
}

bool markRebrandWork(const ProjectLayout& project) {
  // For the operator who opens the directory.
  const Bytes text = platform::encodeUtf8(
      u"这个目录是 Pendrok 不经反编译换皮时的工作目录：只有改动过的文件和 dist/（签名后的安装包 dist/new_" +
      project.apkFileName() +
      u"），不是反编译的项目。要查看或修改设置，请先反编译。\n"
      u"Pendrok made this directory for a rebrand without unpacking: it holds only the files the rebrand "
      u"edited and dist/ (the signed package is dist/new_" +
      project.apkFileName() + u"). It is not an unpacked project: unpack the package to show or change its settings.\n");
  return platform::writeWholeFileAtomically(markPath(project), text);
}

bool holdsOperatorPackages(const Text& directory) {
  if (!platform::isDirectory(directory)) return false;
  const Text inside = platform::withoutTrailingSeparator(directory) + platform::kPathSeparator;
  if (platform::pathExists(inside + u"apktool.yml") || platform::pathExists(inside + Text(kRebrandMarkName))) {
    return false;
  }
  const auto entries = platform::listDirectory(directory);
  if (!entries) return false;
  for (const platform::DirectoryEntry& entry : *entries) {
    if (!entry.directory && platform::hasExtension(entry.name, u".apk")) return true;
  }
  return false;
}

bool makeRebrandWork(const ProjectLayout& project) {
  if (holdsOperatorPackages(project.projectDirectory())) return false;
  return platform::removeDirectoryTree(project.projectDirectory()) &&
         platform::createDirectoryChain(project.projectDirectory()) && markRebrandWork(project);
}

}  // namespace pendrok
