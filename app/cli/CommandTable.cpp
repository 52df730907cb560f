#include "app/cli/CommandTable.h"

#include "road/batch/ChangeFile.h"

namespace pendrok::cli {

namespace {

constexpr CommandInfo kCommands[] = {
    {Command::Unpack, "unpack", "APK", "unpack APK into its project directory, then print its settings",
     Operands::Package, false, false, false, false},
    {Command::Show, "show", "APK [--json]", "print the settings of APK's unpacked project, or of the package itself\n      when it was never unpacked (APK may here be a split set)", Operands::Package,
     true, false, false, false},
    {Command::Apply, "apply", "APK CHANGES.ini",
     "change the settings that CHANGES.ini names in the unpacked project", Operands::PackageAndChangeFile, false,
     false, false, false},
    {Command::Build, "build", "APK", "repack the project into <project>/dist/<name>.apk", Operands::Package, false,
     false, false, false},
    {Command::Sign, "sign", "APK [KEY]", "sign the build into <project>/dist/new_<name>.apk", Operands::Package,
     false, true, false, false},
    {Command::Rebrand, "rebrand", "APK CHANGES.ini [KEY]",
     "unpack, apply, build and sign; the signed package's path is the last line",
     Operands::PackageAndChangeFile, false, true, false, false},
    {Command::Batch, "batch", "CLIENT.apk OUTDIR VARIANT.ini... [--jobs N] [--shard K/N] [KEY]",
     "unpack CLIENT.apk once, then make one signed package per change file:\n"
     "      OUTDIR/<variant>.apk, its log in OUTDIR/logs/<variant>.log",
     Operands::PackageOutputVariants, false, true, true, false},
    {Command::Check, "check", "VARIANT.apk ORIGINAL.apk [--name NAME] [--package PACKAGE]",
     "check a signed variant against the package it was made from: one line per\n"
     "      finding; exit 0 when sound, 1 with findings",
     Operands::VariantAndOriginal, false, false, false, true},
};

std::string usageLine(const CommandInfo& command) {
  return "pendrok-cli " + std::string(command.name) + " " + std::string(command.arguments);
}

// The keys, comma-separated, broken into lines of at most 78 characters.
std::string changeKeysList() {
  std::string list;
  // Index in list where the current line begins, so list.size() - lineStart is that line's length
  // so far.
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < kChangeKeys.size(); ++i) {
    // The comma is part of the item, so it counts towards the width and never starts a line. The
    // last key gets none, because the text that follows opens with a full stop.
    const std::string item = kChangeKeys[i] + (i + 1 < kChangeKeys.size() ? "," : "");
    // The 1 is the joining space: after 70 characters an item of 7 makes 78 and stays, one of 8
    // makes 79 and moves to a new line. Keys are never split, so a longer one would overrun the
    // limit.
    if (list.size() - lineStart + 1 + item.size() > 78) {
      list += "\n";
      lineStart = list.size();
    } else if (!list.empty()) {
      list += " ";
    }
    list += item;
  }
  return list;
}

constexpr std::string_view kPackageNote =
    "APK is the package as the window's picker takes it: its project directory is\n"
    "its path without \".apk\", and the packages go to <project>/dist/.\n";

constexpr std::string_view kClientNote =
    "CLIENT.apk is only read: the batch works in OUTDIR/work/ and puts the signed\n"
    "packages into OUTDIR/.\n";

constexpr std::string_view kChangeFileNote =
    "CHANGES.ini is UTF-8 (a byte-order mark is allowed) with one section [rebrand];\n"
    "each key present is applied, in this order:\n";

// Starts with the full stop that closes the key list, which changeKeysList returns without a line
// end.
constexpr std::string_view kChangeFileRules =
    ".\nappName/packageName and hotUpdateIp/port are one change each: a missing\n"
    "half keeps the current value. icon, background and loginVideo name a PNG,\n"
    "a PNG and an MP4 file; a relative name is taken from CHANGES.ini's directory.\n";

constexpr std::string_view kKeyNote =
    "KEY is --keystore PATH [--key-alias ALIAS]: sign with that keystore (JKS or\n"
    "PKCS12), which is used as it is and never made. Without it the keystore is\n"
    "Pendrok's own, tavo.keystore in the program directory, made on first use.\n"
    "The store password is PENDROK_KEYSTORE_PASSWORD when it is set, the key's\n"
    "own password PENDROK_KEY_PASSWORD (default: the store password); they are\n"
    "never passed on a command line. Pendrok signs and verifies in itself;\n"
    "--verify-with-apksigner also checks each signed package with apksigner.\n";

constexpr std::string_view kBatchNote =
    "A variant is named after its change file, less \".ini\". The change files are\n"
    "all checked before any work. --jobs N makes at most N variants at once\n"
    "(default: the number of processors). --shard K/N takes only the variants\n"
    "whose position in the change files sorted by name (counted from 0) is K\n"
    "modulo N, so N machines given the same list share it without overlap. A\n"
    "variant that fails keeps its working tree (OUTDIR/work/variants/<variant>)\n"
    "and does not stop the others. Standard output gets one summary table.\n";

constexpr std::string_view kCheckNote =
    "check reads both packages itself (the binary manifest, the resource table,\n"
    "the dex files' classes): every component class is the original's and is in\n"
    "the dex files; a new package moved the provider authorities and the\n"
    "permissions the original defines as its own, and every use of them; every\n"
    "other manifest attribute is unchanged; stored entries are aligned; the\n"
    "signature verifies (Pendrok's own verifier, in this process: no java and no\n"
    "apksigner). --name NAME: the label must be NAME in every configuration that\n"
    "had one; --package PACKAGE: the package must be PACKAGE.\n";

constexpr std::string_view kMergeNote =
    "--merge (rebrand, batch): APK (CLIENT.apk) names a split set instead, an\n"
    ".xapk, .apks, .apkm or a folder of split packages. The set is made into one\n"
    "universal package first (the splits' resources, assets and libraries go into\n"
    "the base, the split requirements out of its manifest), which then takes the\n"
    "road as a package does: <set without its extension>/dist/new_<name>.apk (for\n"
    "a folder <folder>-merged/dist/new_<folder>.apk), or OUTDIR/<variant>.apk.\n"
    "The set is only read. Its expansion files (.obb) are no part of a package:\n"
    "they stay in the set, untouched, to be installed beside the package.\n";

constexpr std::string_view kShowNote =
    "show of a package that was never unpacked (no project directory, or only\n"
    "what a rebrand left there) reads the package itself, and its first line says\n"
    "so; the pictures and the video are taken out into APK.settings/ beside it.\n"
    "The SDK domain and the registration address are read by apktool from the\n"
    "dex files that hold their classes, which needs java: without it they show as\n"
    "\"(needs Java)\" (JSON: \"\" and listed in \"needsJava\"). Such a JSON object\n"
    "adds \"readFrom\": \"package\", \"needsJava\" and \"missing\" (each other\n"
    "setting the package lacks, with the reason). APK may here be a split set\n"
    "(.xapk, .apks, .apkm, a folder of splits): the settings Android would see.\n";

constexpr std::string_view kSplitSetNote =
    "Without --merge, rebrand, batch and check take a split set too, where they\n"
    "take a package: an .xapk, .apks or .apkm, or a folder of split .apk files.\n"
    "Its splits are edited in place (apktool cannot build splits: a change only\n"
    "apktool makes refuses the set), each signed with the one key and checked\n"
    "against its original, and the set is written as one of its own kind:\n"
    "rebrand's is dist/new_<name>.xapk in the set's project (its path without the\n"
    "extension; for a folder, a directory beside it, <folder>.pendrok, and the\n"
    "output a folder), a batch's OUTDIR/<variant>.xapk. The expansion files move\n"
    "with the package, and an .xapk's manifest.json says so. check of two sets\n"
    "checks them split by split, every split under the base's certificate. A\n"
    "damaged set is refused with its reason before anything is written.\n";

constexpr std::string_view kOutputNote =
    "The log goes to standard output (a batch's to its log files), message\n"
    "boxes to standard error.\n"
    "Exit status: 0 every step succeeded, 1 a step failed, 2 wrong usage, 130\n"
    "interrupted (Ctrl-C: the running tools are ended, no partial package is left).\n";

// What a change file holds, for the help texts.
std::string changeFileText() {
  return std::string(kChangeFileNote) + changeKeysList() + std::string(kChangeFileRules);
}

}  // namespace

bool takesSplitSets(Command command) {
  return command == Command::Rebrand || command == Command::Batch || command == Command::Check;
}

// The match is exact and case-sensitive. The pointer refers to the static table, so it stays valid
// for the whole run and the caller must not free it.
const CommandInfo* findCommand(std::string_view name) {
  for (const CommandInfo& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string usageText() {
  std::string text;
  for (const CommandInfo& command : kCommands) {
    text += (text.empty() ? "usage: " : "       ") + usageLine(command) + "\n";
  }
  return text + "       pendrok-cli [COMMAND] --help\n       pendrok-cli --version\n";
}

std::string usageText(const CommandInfo& command) {
  return "usage: " + usageLine(command) + "\n       pendrok-cli " + std::string(command.name) + " --help\n";
}

std::string versionText() { return "pendrok-cli " PENDROK_VERSION "\n"; }

std::string helpText() {
  std::string text =
      "usage: pendrok-cli COMMAND APK [ARGUMENTS]\n       pendrok-cli [COMMAND] --help\n"
      "       pendrok-cli --version\n\ncommands:\n";
  for (const CommandInfo& command : kCommands) {
    text += "  " + usageLine(command) + "\n      " + std::string(command.summary) + "\n";
  }
  return text + "\n" + std::string(kPackageNote) + "\n" + std::string(kShowNote) + "\n" + changeFileText() + "\n" +
         std::string(kKeyNote) + "\n" + std::string(kClientNote) + std::string(kBatchNote) + "\n" +
         std::string(kMergeNote) + "\n" + std::string(kSplitSetNote) + "\n" + std::string(kOutputNote);
}

std::string commandHelpText(const CommandInfo& command) {
  std::string text = "usage: " + usageLine(command) + "\n  " + std::string(command.summary) + "\n";
  if (command.operands == Operands::PackageOutputVariants) {
    text += "\n" + std::string(kClientNote);
  } else if (command.operands != Operands::VariantAndOriginal) {
    text += "\n" + std::string(kPackageNote);
  }
  if (command.command == Command::Show) text += "\n" + std::string(kShowNote);
  if (command.takesChangeFile()) text += "\n" + changeFileText();
  if (command.takesKey) text += "\n" + std::string(kKeyNote);
  if (command.takesBatch) text += "\n" + std::string(kBatchNote);
  if (command.takesExpectations) text += "\n" + std::string(kCheckNote);
  if (command.takesMerge()) text += "\n" + std::string(kMergeNote);
  if (takesSplitSets(command.command)) text += "\n" + std::string(kSplitSetNote);
  return text + "\n" + std::string(kOutputNote);
}

}  // namespace pendrok::cli
