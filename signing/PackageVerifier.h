// Verifies a signed package in this process as apksigner verifies it by
// default: the v2 and v3 signatures, and v1 where the package installs
// before Android 7.0 (API 24), every entry hashed from what was written.
//
// Threads: the package is hashed on every processor, or on the share the
// caller gives (WorkShare, ParallelWork.h); a share that is stopped ends the
// hashing between pieces and the verification fails with "已取消".
#pragma once

#include <string>
#include <vector>

#include "platform/Text.h"
#include "signing/PackageSections.h"
#include "platform/ParallelWork.h"

namespace pendrok {

// The failure of a signing or verification whose share was stopped.
inline constexpr TextView kSigningStopped = u"已取消";

struct PackageVerification {
  bool ok = false;
  std::vector<std::string> schemes;  // "v1", "v2", "v3" as verified
  Bytes certificate;                 // the signer's, when ok
  Text failure;
};

// Verifies the v2 and v3 signatures (content digests, signatures, the
// certificate `certificate`) and, when `minSdk` < 24, the v1 signature with
// every entry's digest. `ok` only when every scheme that must be there
// verifies. An empty `certificate` takes any signer, provided every scheme
// names the same one.
PackageVerification verifySignedPackage(const Text& path, int minSdk, const Bytes& certificate,
                                        const WorkShare& share = {});

}  // namespace pendrok
