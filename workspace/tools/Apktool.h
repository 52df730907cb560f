// apktool, run by java from the program directory: unpacking a package into a
// project directory and building a project back into a package. Every
// command carries a UTF-8 locale for java when needed (JavaLocale.h).
#pragma once

#include <cstdint>

#include <optional>
#include <vector>

#include "platform/Text.h"
#include "workspace/CommandLine.h"
#include "workspace/CommandRunner.h"
#include "workspace/Workspace.h"

namespace pendrok {

class Apktool {
 public:
  // java <options> -jar "<programDirectory>apktool.jar" d "<apkPath>" -o "<projectDirectory>" -f
  static CommandLine decode(const Text& programDirectory, const Text& apkPath,
                            const Text& projectDirectory);

  // The code alone: java <options> -jar "<programDirectory>apktool.jar" d "<apkPath>"
  //      -o "<projectDirectory>" -f -r
  // Resources are neither decoded nor rebuilt (no resource packer runs);
  // every dex file becomes smali as on the whole unpack.
  static CommandLine decodeCode(const Text& programDirectory, const Text& apkPath, const Text& projectDirectory);

  // java <options> -jar "<programDirectory>\apktool.jar" b "<projectDirectory>"
  //      -o "<projectDirectory>\dist\<apkFileName>" [--use-aapt1]
  // The flag selects the older resource packer; apktool before 2.8 uses that
  // packer anyway and rejects the flag, so it is left out for those.
  // `smaliBytes` (the project's code, see smaliBytes()) chooses java's options.
  static CommandLine build(const Text& programDirectory, const Text& projectDirectory,
                           const Text& apkFileName, bool acceptsUseAapt1, std::uint64_t smaliBytes = 0);

  // The same build with aapt2 as the resource packer (--use-aapt2): for a
  // project whose resources aapt refuses ("First type is not attr!" on the
  // unpack of a package that aapt2 packed).
  static CommandLine buildWithAapt2(const Text& programDirectory, const Text& projectDirectory,
                                    const Text& apkFileName, std::uint64_t smaliBytes = 0);

  // Whether apktool's output of a build says that aapt failed: the line of
  // the program it could not run ("could not exec (exit code = 134): [aapt,
  // p, …") names aapt (aapt_64, aapt.exe), not aapt2.
  static bool aaptFailed(BytesView output);

  // The size of the smali files of an unpacked project: every file below its
  // folders "smali" and "smali_*".
  static std::uint64_t smaliBytes(const Text& projectDirectory);

  // The files of a project that the build writes into where they stand
  // instead of replacing them. apktool copies AndroidManifest.xml aside,
  // rewrites the file itself in place (the text of a string that a
  // provider's authorities or an intent filter's data scheme names goes in
  // for the name), then moves its copy back over it. A project whose files
  // are hard links to another's must hold these as files of its own.
  static std::vector<ProjectFile> filesBuildWritesInPlace();

  // Whether the apktool in the program directory accepts --use-aapt1, learnt
  // once per run of the program (per jar path): from the Implementation-Version
  // of a launcher jar's stored manifest (cmake/JavaTools.cmake lays out such a
  // launcher), else by asking the tool with `--version`. An apktool whose
  // version cannot be learnt is taken as a current one. The question to java
  // runs with `control` (its limits, its cancel); no lock is held meanwhile.
  static bool acceptsUseAapt1(const Text& programDirectory, const RunControl& control = {});

  // The Implementation-Version of the manifest in the bytes of a jar whose
  // manifest is stored uncompressed; nullopt when no such line is found.
  static std::optional<Bytes> declaredVersion(BytesView jar);

  // Whether an apktool of this version (as `--version` prints it, "2.7.0")
  // accepts --use-aapt1.
  static bool versionAcceptsUseAapt1(BytesView versionOutput);
};

}  // namespace pendrok
