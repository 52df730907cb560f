// The code the road that edits the package in place changes: the two
// settings kept in the client's code, the SDK domain and the registration
// address, and the strings of the code that name an identifier moving with a
// new package (a provider's authority handed to FileProvider.getUriForFile).
//
// Each setting lives in one class of the code; a moved identifier lives in
// whichever dex files' code loads it (const-string). Only those dex files are
// decoded, and only their code: each becomes the classes.dex of a small
// package of its own in a work folder of the project directory, which apktool
// decodes without its resources (no resource decoding, no resource packer)
// into the very smali layout of a whole unpack, where the changes of apktool's
// road (changeSdkDomain, changeRegistrationAddress, renameConstStrings) edit
// the code as they would there. apktool then assembles each edited tree back
// into a dex file, which goes into the package under its own entry's name: a
// class of classes3.dex stays in classes3.dex. Every other dex file keeps its
// bytes.
//
// The dex string table is not edited in place: a new string takes another
// place in the sorted table, which renumbers every string after it and so
// every instruction, type, field, method and annotation that names one.
// apktool's assembler already writes such a file whole and true.
//
// Used by one road on one thread; the work folder is the object's own and is
// removed with it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "settings/ChangeSet.h"
#include "workspace/ProjectJobs.h"
#include "workspace/ProjectLayout.h"
#include "package/PackageCopy.h"
#include "package/ZipArchive.h"

namespace pendrok {

// The in-place road's line when apktool rebuilt code for it.
inline constexpr TextView kBinaryRoadWithCodeLine =
    u"\r\n直接修改安装包的清单、资源表和文件，代码由apktool单独重建（未解码资源）\r\n";

// "\r\n仅反编译代码（classes.dex、classes3.dex），不解码资源\r\n"
Text codeOnlyDecodeLine(const std::vector<std::string>& dexEntries);

// Whether the set asks a change of a setting kept in code.
bool asksCodeConstants(const ChangeSet& changes);

// The class (a Java name, "com.lh.cn.NdlhAPICreator") of a smali file of the
// project ("smali/com/lh/cn/NdlhAPICreator.smali"); empty for any other file.
std::string classOfSmaliFile(ProjectFile file);

// The package's dex files in the order Android loads them (classes.dex,
// classes2.dex, classes3.dex, ...); other entries ending in .dex are no code.
std::vector<const ZipEntry*> dexEntriesInLoadOrder(const ZipArchive& archive);

class CodeConstants {
 public:
  // The work goes into a folder of the project directory.
  explicit CodeConstants(const ProjectLayout& project);
  ~CodeConstants();
  CodeConstants(const CodeConstants&) = delete;
  CodeConstants& operator=(const CodeConstants&) = delete;

  // Finds, for each setting kept in code that `changes` asks, the first dex
  // file (in load order) that defines its class. False, with the reason in
  // the operator's words in `why`, when a dex file of the package cannot be
  // read. A class that no dex file defines is left for its change to report
  // (MissingFile, as apktool's road would).
  bool locate(const ZipArchive& archive, const ChangeSet& changes, Text& why);

  // Adds, to the dex files to decode, each one whose code loads (const-string)
  // a key of `renames` as a whole string: an identifier that moves with the
  // package, old to new. False, with the reason in the operator's words in
  // `why`, when a dex file or its code cannot be read.
  bool locateStrings(const ZipArchive& archive, const std::map<Text, Text>& renames, Text& why);

  // The dex files that hold a class or a string to edit, as their entries
  // name them, in load order.
  std::vector<std::string> dexEntries() const;

  // "开始反编译……", the line naming the dex files whose code alone is
  // decoded, then apktool decodes each into the work folder; "==========完成=========="
  // or, when apktool did not succeed for a reason of its own, "反编译失败".
  // False when a decode failed or was ended early (its line is in the log).
  // Without a dex file to decode nothing is logged.
  bool decode(const JobContext& context, const ZipArchive& archive);

  // The asked change of a setting kept in code (SettingChange::SdkDomain or
  // RegistrationAddress) on the decoded code. The registration address
  // replaced is the one the settings reader finds in the decoded class.
  AppliedChange apply(SettingChange change, const ChangeSet& changes);

  // On the decoded code: every const-string whose whole string is a key of
  // `renames` loads that key's value instead; any other string keeps its text
  // (renameConstStrings). Each dex file so edited is rebuilt. The number of
  // instructions changed; nullopt when a smali file could not be read or
  // written.
  std::optional<int> moveStrings(const std::map<Text, Text>& renames);

  // When a change edited a class: "开始编译……", apktool assembles each
  // edited tree, and each new dex file is written into the project directory
  // under its entry's name and added to `stored`; "==========完成==========",
  // or "编译失败" when apktool did not succeed for a reason of its own. False
  // when a build failed or was ended early. Nothing to build is success.
  bool build(const JobContext& context, std::vector<StoredFileEntry>& stored);

  // Whether a located dex file defines the class of that setting kept in code.
  bool holds(SettingChange change) const;
  // What the settings reader finds of that setting in its decoded class;
  // nullopt when no decoded dex file holds the class.
  std::optional<Text> readDecoded(SettingChange change) const;

 private:
  struct DecodedDex {
    std::string entry;  // "classes3.dex"
    Text tree;          // apktool's decoded tree
    std::vector<ProjectFile> classes;
    bool edited = false;
  };

  DecodedDex* holding(ProjectFile file);
  const DecodedDex* holding(ProjectFile file) const;
  DecodedDex& decoding(const ZipEntry& entry);

  ProjectLayout project_;
  Text work_;
  std::vector<DecodedDex> dexFiles_;
};

}  // namespace pendrok
