#include "signing/PackageSigner.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "package/ZipArchive.h"
#include "package/ZipFormat.h"
#include "package/ZipRecords.h"
#include "signing/v2v3/ContentDigest.h"
#include "signing/EntryDigestCache.h"
#include "signing/v1/JarSignature.h"
#include "signing/PackageSections.h"
#include "platform/ParallelWork.h"
#include "signing/v2v3/SigningBlock.h"

namespace pendrok {

using namespace signing;

namespace {

using namespace zip;

constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr std::uint16_t kVersionDeflated = 20;
constexpr std::uint64_t kPage = 4096;

std::optional<Bytes> deflated(BytesView content) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  Bytes out(deflateBound(&stream, static_cast<uLong>(content.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

Bytes endRecord(std::size_t entryCount, std::uint64_t centralSize, std::uint64_t centralOffset,
                std::string_view comment) {
  Bytes out;
  appendEndRecord(out, entryCount, centralSize, centralOffset, comment);
  return out;
}

PackageSigning failed(Text why) { return PackageSigning{false, std::move(why)}; }

// Copies bytes [0, length) of `file` into `output`, in pieces.
bool copyPrefix(const platform::OpenFile& file, std::uint64_t length, platform::FileReplacement& output) {
  Bytes buffer(kPiece, '\0');
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length - done));
    if (!file.readExactlyAt(static_cast<std::int64_t>(done), buffer.data(), piece)) return false;
    if (!output.write(BytesView(buffer.data(), piece))) return false;
    done += piece;
  }
  return true;
}

}  // namespace

namespace {

// What signing puts after a package's entries: the v1 files, zero bytes up
// to the next page, the signing block, the central directory and the end
// record. `entriesEnd` is where the entries end (an old signing block left
// out).
struct SignedEnd {
  std::uint64_t entriesEnd = 0;
  Bytes bytes;
};

// Hashes the package's entries on every processor and signs them; nullopt,
// with the reason in `failure`, when the package cannot be signed so.
std::optional<SignedEnd> signedEnd(const ZipArchive& archive, const Layout& layout, const SignerKey& key, int minSdk,
                                   EntryDigestCache* knownDigests, const WorkShare& share, Text& failure) {
  auto fail = [&failure](Text why) {
    failure = std::move(why);
    return std::nullopt;
  };
  std::optional<BlockAlgorithm> algorithm = blockAlgorithmFor(key.key);
  const bool withV1 = minSdk < kFirstSdkWithoutV1;
  if (!algorithm) return fail(u"密钥类型不支持");
  if (withV1 && key.key.kind == crypto::PrivateKey::Kind::Ec && minSdk < 18) {
    return fail(u"EC 密钥的 v1 签名需要 minSdkVersion 至少为 18");
  }

  // The entries in the order of their data; the newest time among them is
  // the v1 files' time.
  std::vector<const ZipEntry*> entries;
  std::set<std::string_view> names;
  for (const ZipEntry& entry : archive.entries()) {
    if (!names.insert(entry.name).second) return fail(u"安装包中有重名的条目");
    if (!jarEntryNeedsDigest(entry.name) && !entry.name.ends_with('/')) return fail(u"安装包中仍有旧的签名文件");
    entries.push_back(&entry);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ZipEntry* a, const ZipEntry* b) { return a->localHeaderOffset < b->localHeaderOffset; });
  std::uint16_t newestDate = 0;
  std::uint16_t newestTime = 0;
  for (const ZipEntry* entry : entries) {
    if (entry->date > newestDate || (entry->date == newestDate && entry->time > newestTime)) {
      newestDate = entry->date;
      newestTime = entry->time;
    }
  }

  Bytes tail;  // the v1 files' headers and data, after the entries
  std::vector<ZipEntry> added;
  if (withV1) {
    const crypto::HashAlgorithm v1Digest = jarDigestAlgorithm(minSdk);
    std::vector<const ZipEntry*> digested;
    for (const ZipEntry* entry : entries) {
      if (jarEntryNeedsDigest(entry->name)) digested.push_back(entry);
    }
    ZipOutcome unread;
    std::optional<std::vector<JarEntryDigest>> digests =
        entryDigests(archive, v1Digest, digested, knownDigests, share, unread);
    if (!digests) return fail(share.stopRequested() ? Text(kSigningStopped) : describeZipOutcome(unread));
    std::optional<JarSignatureFiles> files =
        makeJarSignature(key, jarSignerName(key.alias), v1Digest, std::move(*digests));
    if (!files) return fail(u"v1 签名失败");
    for (const auto& [name, content] : files->files) {
      std::optional<Bytes> data = deflated(content);
      if (!data) return fail(u"v1 签名失败");
      ZipEntry entry;
      entry.name = name;
      entry.versionMadeBy = kVersionDeflated;
      entry.versionNeeded = kVersionDeflated;
      entry.flags = kFlagUtf8Name;
      entry.method = kMethodDeflated;
      entry.time = newestTime;
      entry.date = newestDate;
      entry.crc32 = static_cast<std::uint32_t>(
          crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
      entry.compressedSize = static_cast<std::uint32_t>(data->size());
      entry.size = static_cast<std::uint32_t>(content.size());
      entry.localHeaderOffset = static_cast<std::uint32_t>(layout.entriesEnd + tail.size());
      appendLocalHeader(tail, entry, entry.versionNeeded, entry.flags);
      tail += *data;
      added.push_back(std::move(entry));
    }
  }
  // The signing block starts on a page: zero bytes after the entries.
  tail.append(static_cast<std::size_t>((kPage - (layout.entriesEnd + tail.size()) % kPage) % kPage), '\0');
  const std::uint64_t centralOffset = layout.entriesEnd + tail.size();
  if (centralOffset > kZip64Marker32 - 1) return fail(u"签名后的安装包过大，需要 zip64 格式，不支持");

  Bytes central;
  for (const ZipEntry* entry : entries) appendCentralRecord(central, *entry);
  for (const ZipEntry& entry : added) appendCentralRecord(central, entry);
  const std::size_t entryCount = entries.size() + added.size();
  if (entryCount >= kZip64Marker16) return fail(u"安装包条目过多，需要 zip64 格式，不支持");
  const Bytes endForDigest = endRecord(entryCount, central.size(), centralOffset, archive.comment());

  std::optional<Bytes> digest =
      contentDigest(algorithm->digest, DigestSection{&archive.file(), 0, layout.entriesEnd, tail},
                    DigestSection{nullptr, 0, 0, central}, DigestSection{nullptr, 0, 0, endForDigest}, share);
  if (!digest) return fail(share.stopRequested() ? Text(kSigningStopped) : Text(u"无法读取安装包的条目"));
  std::optional<Bytes> block = makeSigningBlock(key, *algorithm, *digest);
  if (!block) return fail(u"v2/v3 签名失败");
  if (centralOffset + block->size() > kZip64Marker32 - 1) return fail(u"签名后的安装包过大，需要 zip64 格式，不支持");

  SignedEnd signedEnd{layout.entriesEnd, std::move(tail)};
  signedEnd.bytes += *block;
  signedEnd.bytes += central;
  signedEnd.bytes += endRecord(entryCount, central.size(), centralOffset + block->size(), archive.comment());
  return signedEnd;
}

}  // namespace

PackageSigning signPackageWithKey(const Text& input, const Text& output, const SignerKey& key, int minSdk,
                                  EntryDigestCache* knownDigests, const WorkShare& share) {
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(input, why);
  if (!archive) return failed(u"无法读取安装包：" + describeZipOutcome(why));
  std::optional<Layout> layout = layoutOf(*archive);
  if (!layout) return failed(u"安装包的签名块已损坏");

  std::optional<platform::FileReplacement> replacement = platform::FileReplacement::begin(output);
  if (!replacement) return failed(u"无法写入签名后的安装包");
  // The entries are copied while they are hashed.
  std::atomic<bool> copied{false};
  std::thread copier([&] { copied = copyPrefix(archive->file(), layout->entriesEnd, *replacement); });
  struct Join {
    std::thread& thread;
    ~Join() {
      if (thread.joinable()) thread.join();
    }
  } join{copier};

  Text failure;
  std::optional<SignedEnd> end = signedEnd(*archive, *layout, key, minSdk, knownDigests, share, failure);
  if (!end) return failed(std::move(failure));
  copier.join();
  if (!copied || !replacement->write(end->bytes) || !replacement->commit()) {
    return failed(u"无法写入签名后的安装包");
  }
  return PackageSigning{true, {}};
}

namespace {

// Whether the package still ends as it did before it was signed in place.
bool endIsUnchanged(const Text& package, const InPlaceSigning& signing) {
  std::optional<platform::OpenFile> file = platform::OpenFile::openForReading(package);
  if (!file || file->size() != static_cast<std::int64_t>(signing.entriesEnd + signing.unsignedEnd.size())) return false;
  Bytes end(signing.unsignedEnd.size(), '\0');
  return file->readExactlyAt(static_cast<std::int64_t>(signing.entriesEnd), end.data(), end.size()) &&
         end == signing.unsignedEnd;
}

}  // namespace

InPlaceSigning signPackageInPlace(const Text& package, const SignerKey& key, int minSdk,
                                  EntryDigestCache* knownDigests, const WorkShare& share) {
  InPlaceSigning signing;
  signing.unsignedAsItWas = true;  // until the package is written
  Bytes newEnd;
  {
    ZipOutcome why;
    std::optional<ZipArchive> archive = ZipArchive::open(package, why);
    if (!archive) {
      signing.failure = u"无法读取安装包：" + describeZipOutcome(why);
      return signing;
    }
    std::optional<Layout> layout = layoutOf(*archive);
    const std::int64_t size = archive->file().size();
    if (!layout || size < 0) {
      signing.failure = u"安装包的签名块已损坏";
      return signing;
    }
    std::optional<SignedEnd> end = signedEnd(*archive, *layout, key, minSdk, knownDigests, share, signing.failure);
    if (!end) return signing;
    signing.entriesEnd = end->entriesEnd;
    signing.unsignedEnd.resize(static_cast<std::size_t>(static_cast<std::uint64_t>(size) - end->entriesEnd));
    if (!archive->read(end->entriesEnd, signing.unsignedEnd.data(), signing.unsignedEnd.size())) {
      signing.failure = u"无法读取安装包的条目";
      return signing;
    }
    newEnd = std::move(end->bytes);
  }  // the package is closed before it is written
  if (!platform::rewriteFileEnd(package, signing.entriesEnd, newEnd)) {
    // Refused (another name shares the file), or a write that failed midway.
    signing.unsignedAsItWas = endIsUnchanged(package, signing) || restoreUnsignedPackage(package, signing);
    signing.signAsCopy = signing.unsignedAsItWas;
    signing.failure = u"无法写入签名后的安装包";
    return signing;
  }
  signing.ok = true;
  signing.unsignedAsItWas = false;
  return signing;
}

bool restoreUnsignedPackage(const Text& package, const InPlaceSigning& signing) {
  return platform::rewriteFileEnd(package, signing.entriesEnd, signing.unsignedEnd);
}

}  // namespace pendrok
