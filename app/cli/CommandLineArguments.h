// The arguments of pendrok-cli, read into the command to run, a request for
// help, or a usage error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/cli/CommandTable.h"
#include "platform/Text.h"
#include "road/batch/BatchPlan.h"

namespace pendrok::cli {

// --shard K/N: the variants at positions K, K + N, K + 2N, ... (from 0).
using pendrok::Shard;

struct Invocation {
  const CommandInfo* command = nullptr;
  Text apk;
  std::optional<Text> changeFile;  // for the commands that take one
  bool json = false;
  // --keystore and --key-alias, for the commands that sign.
  std::optional<Text> keystore;
  Text keyAlias;
  // --verify-with-apksigner: apksigner checks each signed package too.
  bool verifyWithApksigner = false;
  // batch: the output directory, the change files as given, --jobs, --shard.
  Text outputDirectory;
  std::vector<Text> variantFiles;
  std::optional<int> jobs;
  Shard shard;
  // --merge (rebrand, batch): apk names a split set, made into one package first.
  bool merge = false;
  // check: apk is the variant; the original, --name and --package.
  Text original;
  std::optional<Text> newName;
  std::optional<Text> newPackage;
};

struct ParsedArguments {
  enum class Outcome { Run, Help, UsageError };
  Outcome outcome = Outcome::UsageError;
  Invocation invocation;  // Run
  std::string text;       // Help: the help (or version) text; UsageError: what is wrong
  // UsageError: the command whose usage was wrong; null when none was named.
  const CommandInfo* command = nullptr;
};

// The arguments after the program name: --help (or -h) or --version alone,
// or a command and its arguments. Options may stand anywhere after the
// command name: --help (or -h); --json, --keystore PATH, --key-alias ALIAS,
// --verify-with-apksigner, --jobs N, --shard K/N, --name NAME, --package PACKAGE, --merge where the command takes them
// (a value may also follow
// '='); and -- before operands that begin with a dash. APK must name an .apk
// file, as the window's picker only offers those (its project directory is
// the path without those four characters, and the unpack replaces that
// directory); with --merge it names a split set instead (MergedSet.h).
ParsedArguments parseArguments(const std::vector<Text>& arguments);

}  // namespace pendrok::cli
