// Signs a package in this process with v1 (where the package installs
// before Android 7.0, API 24), v2 and v3 signatures, as apksigner does by
// default, so that both give the same bytes for one input (RSA's signatures
// are deterministic; ECDSA's differ from signing to signing). The verifier
// of what it wrote is apart (PackageVerifier.h).
//
// The input is an aligned package without an old signature (a package made
// by the copier, PackageCopy.h). Its entries are copied as they stand; the
// v1 files follow them, then zero bytes up to the next 4096-byte boundary,
// the signing block, the central directory and the end record. The signed package goes to a temporary file beside the
// output, made durable, and takes the output's place only when whole: a
// failure leaves no output and the input as it was.
//
// Threads: the entries are hashed on every processor, or on the share of them
// the caller gives (WorkShare, ParallelWork.h), while the copy is written on
// one thread of its own; each writes only its own slots and the caller reads
// them after joining. A share that is stopped (a cancel) ends the hashing
// between pieces: the signing or verification then fails with "已取消", and
// nothing is written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "signing/PackageSections.h"
#include "signing/PackageVerifier.h"
#include "platform/ParallelWork.h"
#include "signing/keystore/SignerKeystore.h"

namespace pendrok {

struct PackageSigning {
  bool ok = false;
  Text failure;  // why not, for the log
};

class EntryDigestCache;


// v1 is written when `minSdk` < 24; the v1 files are named after the key's
// alias (jarSignerName). The v1 digests of entries that `knownDigests` holds
// are taken from there, and those hashed here are added to it.
PackageSigning signPackageWithKey(const Text& input, const Text& output, const SignerKey& key, int minSdk,
                                  EntryDigestCache* knownDigests = nullptr, const WorkShare& share = {});

// Signs `package` where it lies: only its end (after the entries) is
// rewritten, so a large package is not written again. For a package of this
// program's own with a single name (platform::rewriteFileEnd); on a failure
// it is put back as it was, when that can still be done. `unsignedEnd` keeps
// the old end, with which restoreUnsignedPackage undoes a signing that
// succeeded (a signature that then fails its verification).
struct InPlaceSigning : PackageSigning {
  std::uint64_t entriesEnd = 0;
  Bytes unsignedEnd;
  // When not ok: the package is as it was (refused before anything was
  // written, or its old end put back).
  bool unsignedAsItWas = false;
  // When not ok: the package could be signed but not rewritten in place and
  // is as it was, so a signed copy of it may still be made (signPackageWithKey).
  bool signAsCopy = false;
};
InPlaceSigning signPackageInPlace(const Text& package, const SignerKey& key, int minSdk,
                                  EntryDigestCache* knownDigests = nullptr, const WorkShare& share = {});
bool restoreUnsignedPackage(const Text& package, const InPlaceSigning& signing);

}  // namespace pendrok
