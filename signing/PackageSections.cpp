#include "signing/PackageSections.h"

#include <zlib.h>

#include <algorithm>

#include "platform/CodePages.h"
#include "package/BinaryXml.h"
#include "package/ZipFormat.h"
#include "signing/EntryDigestCache.h"
#include "signing/v2v3/SigningBlock.h"

namespace pendrok {

namespace signing {

using namespace zip;

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

// The digest of an entry's content, read (and inflated) in pieces; nullopt,
// with the reason in `why`, when it cannot be read so.
std::optional<Bytes> entryDigest(const ZipArchive& archive, const ZipEntry& entry, std::uint64_t dataOffset,
                                 crypto::HashAlgorithm algorithm, ZipOutcome& why) {
  auto fail = [&](ZipProblem problem) -> std::optional<Bytes> {
    why = ZipOutcome{problem, entry.name};
    return std::nullopt;
  };
  thread_local Bytes buffer;
  thread_local Bytes inflated;
  buffer.resize(kPiece);
  crypto::Hasher hasher(algorithm);
  if (entry.method == kMethodStored) {
    if (entry.compressedSize != entry.size) return fail(ZipProblem::Damaged);
    for (std::uint64_t done = 0; done < entry.size;) {
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, entry.size - done));
      if (!archive.read(dataOffset + done, buffer.data(), piece)) return fail(ZipProblem::CannotRead);
      hasher.update(BytesView(buffer.data(), piece));
      done += piece;
    }
    return hasher.finish();
  }
  if (entry.method != kMethodDeflated) return fail(ZipProblem::UnknownMethod);
  inflated.resize(kPiece);
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return fail(ZipProblem::CannotRead);
  std::uint64_t read = 0;
  std::uint64_t produced = 0;
  int status = Z_OK;
  ZipProblem problem = ZipProblem::None;
  while (status != Z_STREAM_END) {
    if (stream.avail_in == 0) {
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, entry.compressedSize - read));
      if (piece == 0) {
        problem = ZipProblem::BadCompressedData;  // the data ends before its stream
        break;
      }
      if (!archive.read(dataOffset + read, buffer.data(), piece)) {
        problem = ZipProblem::CannotRead;
        break;
      }
      read += piece;
      stream.next_in = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_in = static_cast<uInt>(piece);
    }
    stream.next_out = reinterpret_cast<Bytef*>(inflated.data());
    stream.avail_out = static_cast<uInt>(inflated.size());
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      problem = ZipProblem::BadCompressedData;
      break;
    }
    const std::size_t out = inflated.size() - stream.avail_out;
    produced += out;
    hasher.update(BytesView(inflated.data(), out));
  }
  inflateEnd(&stream);
  if (problem != ZipProblem::None) return fail(problem);
  if (produced != entry.size) return fail(ZipProblem::WrongSize);
  return hasher.finish();
}

}  // namespace

std::optional<Layout> layoutOf(const ZipArchive& archive) {
  Layout layout;
  layout.centralDirectory = archive.centralDirectoryOffset();
  const std::int64_t size = archive.file().size();
  if (size < 0) return std::nullopt;
  layout.end = static_cast<std::uint64_t>(size) - kEndSize - archive.comment().size();
  layout.entriesEnd = layout.centralDirectory;
  if (layout.centralDirectory >= 24) {
    Bytes last(24, '\0');
    if (!archive.read(layout.centralDirectory - 24, last.data(), last.size())) return std::nullopt;
    if (std::optional<std::uint64_t> block = signingBlockSize(last)) {
      if (*block > layout.centralDirectory) return std::nullopt;
      layout.entriesEnd = layout.centralDirectory - *block;
    }
  }
  return layout;
}

// The v1 digests of every entry that needs one, hashed on the job's share of
// the processors; those `known` holds are taken from there. nullopt when the
// share was stopped, or, with the first entry that could not be read and why
// in `why`, when one could not.
std::optional<std::vector<JarEntryDigest>> entryDigests(const ZipArchive& archive, crypto::HashAlgorithm algorithm,
                                                        std::vector<const ZipEntry*> entries,
                                                        EntryDigestCache* known, const WorkShare& share,
                                                        ZipOutcome& why) {
  std::vector<std::uint64_t> offsets;
  for (const ZipEntry* entry : entries) {
    std::optional<ZipLocalRecord> local = archive.localRecord(*entry, why);
    if (!local) return std::nullopt;
    offsets.push_back(local->dataOffset);
  }
  std::vector<JarEntryDigest> digests(entries.size());
  std::vector<ZipOutcome> failures(entries.size());
  {
    ParallelWork work(entries.size(), [&](std::size_t i) {
      // A digest another signing failed to make is told here without its cause.
      failures[i] = ZipOutcome{ZipProblem::CannotRead, entries[i]->name};
      auto hashEntry = [&] { return entryDigest(archive, *entries[i], offsets[i], algorithm, failures[i]); };
      std::optional<Bytes> digest = known ? known->digestOf(*entries[i], algorithm, hashEntry) : hashEntry();
      if (!digest) return;
      failures[i] = {};
      digests[i] = JarEntryDigest{entries[i]->name, std::move(*digest)};
    }, share);
    work.wait();
    // A stop leaves entries unhashed: no digests, and no entry to blame.
    if (work.stopped()) return std::nullopt;
  }
  for (const ZipOutcome& failure : failures) {
    if (!failure.ok()) {
      why = failure;
      return std::nullopt;
    }
  }
  return digests;
}

}  // namespace signing

int packageMinSdk(const Text& path) {
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(path, why);
  const ZipEntry* entry = archive ? archive->find("AndroidManifest.xml") : nullptr;
  const std::optional<Bytes> bytes = entry ? archive->content(*entry) : std::nullopt;
  std::string damage;
  const std::optional<BinaryXml> manifest = bytes ? BinaryXml::parse(*bytes, damage) : std::nullopt;
  return manifest ? manifestMinSdk(*manifest) : 1;
}

}  // namespace pendrok
