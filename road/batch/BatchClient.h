// The client of a batch, made ready once for all its variants, and no more of
// it than they need:
// - its asset files, taken out of the package (no apktool), which the
//   variants that change only assets and those made in place copy;
// - when some variant changes more than assets, its package opened for the
//   road that edits it in place: the manifest, the table and the compiled
//   XML resources parsed once, and the settings read once (ClientInPlace);
// - apktool's unpack, only when a variant must take apktool's road: the first
//   such variant unpacks it while it runs, and those after it use that tree.
// A package that cannot be read as the copier reads it (zip64, damage) gives
// no asset files: apktool then unpacks it before any variant, as the only
// way to read it, and every variant works from that tree.
//
// Threads: prepare() runs before the workers start; afterwards the asset
// files, their settings and the opened client are only read, by any number of
// workers at once (each in-place variant edits a copy of the resources; the
// archive reads at offsets of its own). The unpack is made under a mutex by
// the first worker that asks for it; a worker that asks meanwhile waits for
// it, then reads its result, which no one writes again. Only that worker
// writes to the batch's log while the variants run.
#pragma once

#include <mutex>
#include <optional>

#include "platform/Text.h"
#include "road/inplace/BinaryRoad.h"
#include "settings/ClientSettings.h"
#include "workspace/KeptJobLog.h"
#include "workspace/ProjectJobs.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

class BatchClient {
 public:
  // `once` is the context of the steps done once (the batch's log);
  // `assetFiles` and `unpacked` are the two directories the client is made
  // ready in.
  BatchClient(const JobContext& once, Text apkPath, ProjectLayout assetFiles, ProjectLayout unpacked);
  BatchClient(const BatchClient&) = delete;
  BatchClient& operator=(const BatchClient&) = delete;

  enum class Prepared {
    Parts,     // the asset files (and, when asked, the package opened in place); apktool only when asked
    Unpacked,  // the package could not be read so: apktool unpacked it
    Failed,    // ...and that unpack failed (its lines are in the log)
  };
  // `inPlace`: some variant changes more than assets, so the package is
  // opened for the in-place road too.
  Prepared prepare(bool inPlace);

  // Where the variants copy the client's asset files from.
  const Text& assetFiles() const;
  // The client's settings as those asset files hold them (the whole tree's
  // when it was unpacked at once).
  const ClientSettings& assetSettings() const { return assetSettings_; }
  // The package opened for the in-place road; nullptr when it was not asked
  // or could not be read so (see explainNoInPlace).
  const ClientInPlace* inPlace() const { return inPlace_ ? &*inPlace_ : nullptr; }
  // Whether the package was unpacked before the variants (Prepared::Unpacked).
  bool unpackedAtOnce() const { return unpackedAtOnce_; }
  // The lines that say why the package cannot be edited in place, for the
  // log of a variant that would have taken that road.
  void explainNoInPlace(JobLog& log) const { refusal_.replayInto(log); }

  // The unpacked client for a variant of apktool's road (`variant` names it
  // in the batch's log when it is the first): its settings, or nullptr when
  // the unpack failed or was cancelled (the batch's log says why).
  const ClientSettings* unpacked(const Text& variant);
  const Text& unpackedDirectory() const { return unpacked_.projectDirectory(); }

 private:
  const JobContext& once_;
  Text apkPath_;
  ProjectLayout assetFiles_;
  ProjectLayout unpacked_;
  ClientSettings assetSettings_;
  std::optional<ClientInPlace> inPlace_;
  KeptJobLog refusal_;
  bool unpackedAtOnce_ = false;

  std::mutex unpackMutex_;
  bool unpackTried_ = false;                       // under unpackMutex_
  std::optional<ClientSettings> unpackedSettings_;  // under unpackMutex_, written once
};

}  // namespace pendrok
