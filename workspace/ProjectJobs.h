// The jobs on a project: unpack, build, make the keystore, sign. Each runs its
// tools through the runner (whose output goes where the runner's binding
// sends it), appends its own lines to the job log and returns its outcome; it
// reads no form and shows no message. What the operator sees beyond the log
// (the settings, a message box, an opened folder) is the caller's to do.
//
// A job runs to its end on the calling thread. Jobs on different projects may
// run at once on different threads; two jobs on one project are the caller's
// to prevent.
//
// Every tool run of a job is watched with the context's control (limits and
// cancel, CommandRunner.h); a run ended early fails the job, with a log line
// naming the tool and why, and the job starts no further tool. A job ended so
// leaves no partial product at its product's name: apktool builds and
// apksigner signs into a name of their own ("<product>.part") that is moved
// into place only once the tool has succeeded, so an earlier product stays as
// it was.
#pragma once

#include "platform/Text.h"
#include "workspace/CommandRunner.h"
#include "workspace/JobLog.h"
#include "workspace/Keystore.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

class EntryDigestCache;

// What every job needs: the runner, the log, and the directory that holds
// apktool.jar and apksigner.jar (ending in a separator).
struct JobContext {
  const CommandRunner& runner;
  JobLog& log;
  Text programDirectory;
  // The limits and the job's own cancel for every tool run of the job.
  RunControl control{};
  // Where signing keeps the v1 digests of entries for the jobs after it that
  // sign packages made from the same client (a batch's variants); none: each
  // signing hashes every entry.
  EntryDigestCache* knownDigests = nullptr;
  // The threads the job's own work in the process (the signer's hashing) may
  // keep busy at once; 0: one per processor. A batch hands each variant its
  // share of the processors.
  unsigned threads = 0;
};

// Whether the job is cancelled: its own cancel or the process-wide one
// (Ctrl-C). The work in the process asks between its steps, and inside its
// long loops where that is cheap, as the tool runs watch it.
bool jobCancelled(const JobContext& context);

// One tool run of a job with the context's control; a run ended early (a
// limit, a cancel) or whose program could not be started gets its line in
// the job's log, naming `tool` and why.
RunOutcome runTool(const JobContext& context, TextView tool, const CommandLine& command);

struct ToolOutcome {
  bool ran = false;        // the tool was started and has ended
  bool succeeded = false;  // ...and reported success, and its product exists
  bool endedEarly = false; // it was ended by a limit or a cancel
};

// The name a tool writes its product under until it has succeeded.
Text partialProduct(const Text& product);

// apktool unpacks the package into "<project>.unpacking" beside the project
// directory, which then takes the project directory's place whole. On
// success the log gets the storage-path line and the end line; a failure
// that was not a limit or a cancel gets "反编译失败". Whatever the outcome
// short of success, the earlier project directory stays as it was.
ToolOutcome unpackPackage(const JobContext& context, const Text& apkPath, const ProjectLayout& project);

// apktool builds the project into dist/<package>. When apktool ran, the log
// gets the end line.
ToolOutcome buildPackage(const JobContext& context, const ProjectLayout& project);

// Makes the keystore in this process when `key.keystore` names none
// (writeOwnKeystore), logging the check, the generation and a failure with
// its cause. Safe when several signings want it at once: one makes it, the
// others wait for it and use it. False when it is missing and could not be
// made or written, or when it is a keystore the operator named (never made:
// its absence is logged).
bool ensureKeystore(const JobContext& context, const SigningKey& key);

enum class SigningResult {
  Signed,              // aligned, signed and verified
  MissingBuildOutput,  // nothing to sign: dist/<package> does not exist
  AlignFailed,         // the package could not be aligned; nothing was signed
  SignFailed,
  VerifyFailed,
};

// Aligns dist/<package> (stored entries on 4 bytes, shared libraries on 4096;
// a package that cannot be aligned is not signed), signs the aligned package
// where it lies and verifies it, and moves it to dist/new_<package>. The
// unsigned package is gone only once the signed one verifies; until then a
// failure keeps it as it was.
SigningResult signPackage(const JobContext& context, const ProjectLayout& project, const SigningKey& key);

}  // namespace pendrok
