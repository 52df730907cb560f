// One project as a value: the directory a package is unpacked into and the
// name of the package that the build writes into its dist directory. Every
// job and every setting change takes the project this way, so a caller can
// work on several projects at once.
//
// The window's rule makes both from the chosen package (forPackage): the
// project directory is the package's path without its ".apk", and the output
// carries the package's own file name. Other callers may name both freely.
#pragma once

#include "platform/Text.h"
#include "workspace/Workspace.h"

namespace pendrok {

class ProjectLayout {
 public:
  ProjectLayout() = default;
  ProjectLayout(Text projectDirectory, Text apkFileName)
      : projectDirectory_(std::move(projectDirectory)), apkFileName_(std::move(apkFileName)) {}

  // The layout that choosing the package at `apkPath` fixes.
  static ProjectLayout forPackage(const Text& apkPath) {
    ApkChoice choice = deriveFromApkPath(apkPath);
    return {std::move(choice.projectDirectory), std::move(choice.apkFileName)};
  }

  const Text& projectDirectory() const { return projectDirectory_; }
  const Text& apkFileName() const { return apkFileName_; }
  // No project: nothing has been chosen.
  bool empty() const { return projectDirectory_.empty(); }

  // A file of the unpacked client.
  Text file(ProjectFile file) const { return projectPath(projectDirectory_, file); }
  // The directory the build writes into, with its trailing separator.
  Text distDirectory() const { return pendrok::distDirectory(projectDirectory_); }
  // dist/<package>: the build's output, which signing takes.
  Text buildOutput() const { return buildOutputPath(projectDirectory_, apkFileName_); }
  // dist/new_<package>: the signed package.
  Text signedOutput() const { return signedOutputPath(projectDirectory_, apkFileName_); }
  // What apktool and apksigner may leave beside them.
  Text buildOutputSignature() const { return buildOutputSignaturePath(projectDirectory_, apkFileName_); }
  Text signedOutputIdsig() const { return signedOutputIdsigPath(projectDirectory_, apkFileName_); }

  friend bool operator==(const ProjectLayout&, const ProjectLayout&) = default;

 private:
  Text projectDirectory_;
  Text apkFileName_;
};

}  // namespace pendrok
