#include "workspace/signing/PackageSigner.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "workspace/package/BinaryXml.h"
#include "workspace/package/ZipArchive.h"
#include "workspace/package/ZipFormat.h"
#include "workspace/package/ZipRecords.h"
#include "workspace/signing/ContentDigest.h"
#include "workspace/signing/EntryDigestCache.h"
#include "workspace/signing/JarSignature.h"
#include "workspace/signing/ParallelWork.h"
#include "workspace/signing/SigningBlock.h"

namespace pendrok {

namespace {

using namespace zip;

constexpr int kFirstSdkWithoutV1 = 24;  // Android 7.0 verifies v2
// The size of one read, 1 MiB, so that hashing or copying an entry takes the same memory however
// large it is.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// A signing block larger than this is none that this signer or apksigner wrote.
constexpr std::uint64_t kLargestSigningBlock = std::uint64_t{16} << 20;
// ZIP writes versions in tens: 20 is 2.0, the one that brought deflate.
constexpr std::uint16_t kVersionDeflated = 20;
constexpr std::uint64_t kPage = 4096;

// Where an archive's parts lie.
struct Layout {
  std::uint64_t entriesEnd = 0;        // where the entries end (an old signing block left out)
  std::uint64_t centralDirectory = 0;  // its offset
  std::uint64_t end = 0;               // the end record's offset
};

std::optional<Layout> layoutOf(const ZipArchive& archive) {
  Layout layout;
  layout.centralDirectory = archive.centralDirectoryOffset();
  const std::int64_t size = archive.file().size();
  if (size < 0) return std::nullopt;
  // The end record is a fixed part of kEndSize bytes followed by the comment, which closes the
  // file.
  layout.end = static_cast<std::uint64_t>(size) - kEndSize - archive.comment().size();
  layout.entriesEnd = layout.centralDirectory;
  // A signing block ends right before the central directory with its size (8 bytes) and its magic
  // (16), so these 24 bytes show whether there is one.
  if (layout.centralDirectory >= 24) {
    Bytes last(24, '\0');
    if (!archive.read(layout.centralDirectory - 24, last.data(), last.size())) return std::nullopt;
    if (std::optional<std::uint64_t> block = signingBlockSize(last)) {
      // A block cannot be larger than all that lies before the directory; the unsigned subtraction
      // below would wrap.
      if (*block > layout.centralDirectory) return std::nullopt;
      layout.entriesEnd = layout.centralDirectory - *block;
    }
  }
  return layout;
}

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

std::optional<Bytes> deflated(BytesView content) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  // deflateBound gives the worst case, so a single Z_FINISH call can complete the stream; the
  // buffer is cut to the written length afterwards.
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

// Gives 1 for a package that does not open, has no manifest, or holds one that does not parse.
// Passed on as minSdk, 1 lies below kFirstSdkWithoutV1 and so asks for a v1 signature rather than
// leaving it out.
int packageMinSdk(const Text& path) {
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(path, why);
  if (!archive) return 1;
  for (const ZipEntry& entry : archive->entries()) {
    if (entry.name != "AndroidManifest.xml") continue;
    const std::optional<Bytes> bytes = archive->content(entry);
    std::string why;
    const std::optional<BinaryXml> manifest = bytes ? BinaryXml::parse(*bytes, why) : std::nullopt;
    if (!manifest) return 1;
    // The first <uses-sdk>; 1, what Android assumes, when it names none.
    for (const BinaryXmlElement& element : manifest->startElements()) {
      if (element.name != u"uses-sdk") continue;
      const BinaryXmlNode& node = manifest->nodes()[element.node];
      const std::optional<std::size_t> index =
          manifest->findAndroidAttribute(node, android_attr::kMinSdkVersion, u"minSdkVersion");
      if (!index) return 1;
      const BinaryXmlAttribute& minSdk = node.attributes[*index];
      if (minSdk.value.type == res::ResValue::IntDecimal || minSdk.value.type == res::ResValue::IntHex) {
        return minSdk.value.data >= 1 && minSdk.value.data < 100000 ? static_cast<int>(minSdk.value.data) : 1;
      }
      // A number written as text, or a preview's code name, which counts as the lowest.
      if (minSdk.value.type != res::ResValue::String) return 1;
      const std::string text = platform::encodeUtf8(manifest->stringValue(minSdk).value_or(Text()));
      try {
        // "21" gives 21; a code name makes stoi throw and counts as 1, as do zero and negative
        // numbers.
        return std::max(1, std::stoi(text));
      } catch (...) {
        return 1;
      }
    }
    return 1;
  }
  return 1;
}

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
  // The length is compared first, then the bytes from `entriesEnd` on. The entries are not read
  // again, since signing in place replaces only what follows them.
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

// Needs the `signing` that signPackageInPlace filled for this same package, because `entriesEnd`
// and `unsignedEnd` belong together.
bool restoreUnsignedPackage(const Text& package, const InPlaceSigning& signing) {
  return platform::rewriteFileEnd(package, signing.entriesEnd, signing.unsignedEnd);
}

namespace {

PackageVerification verifyWithShare(const Text& path, int minSdk, const Bytes& certificate, const WorkShare& share) {
  PackageVerification result;
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(path, why);
  if (!archive) {
    result.failure = u"无法读取签名后的安装包：" + describeZipOutcome(why);
    return result;
  }
  std::optional<Layout> layout = layoutOf(*archive);
  if (!layout || layout->entriesEnd == layout->centralDirectory ||
      layout->centralDirectory - layout->entriesEnd > kLargestSigningBlock) {
    result.failure = u"没有 v2/v3 签名块";
    return result;
  }
  Bytes blockBytes(static_cast<std::size_t>(layout->centralDirectory - layout->entriesEnd), '\0');
  Bytes central(static_cast<std::size_t>(layout->end - layout->centralDirectory), '\0');
  Bytes end(static_cast<std::size_t>(archive->file().size() - static_cast<std::int64_t>(layout->end)), '\0');
  if (!archive->read(layout->entriesEnd, blockBytes.data(), blockBytes.size()) ||
      !archive->read(layout->centralDirectory, central.data(), central.size()) ||
      !archive->read(layout->end, end.data(), end.size())) {
    result.failure = u"无法读取签名后的安装包";
    return result;
  }
  std::optional<SchemeBlocks> blocks = readSigningBlock(blockBytes);
  if (!blocks || !blocks->v2 || !blocks->v3) {
    result.failure = u"没有 v2/v3 签名块";
    return result;
  }
  // The end record as it was before the block came in front of the central directory.
  Bytes endForDigest = end;
  little_endian::write32(endForDigest.data() + zip::EndOfCentralDirectoryRecord::kCentralDirectoryOffsetAt,
                         static_cast<std::uint32_t>(layout->entriesEnd));
  std::map<crypto::HashAlgorithm, std::optional<Bytes>> digests;  // one pass per algorithm for both schemes
  auto digestOf = [&](crypto::HashAlgorithm algorithm) -> std::optional<Bytes> {
    auto known = digests.find(algorithm);
    if (known != digests.end()) return known->second;
    std::optional<Bytes> digest =
        contentDigest(algorithm, DigestSection{&archive->file(), 0, layout->entriesEnd, {}},
                      DigestSection{nullptr, 0, 0, central}, DigestSection{nullptr, 0, 0, endForDigest}, share);
    digests.emplace(algorithm, digest);
    return digest;
  };
  Bytes signer;
  // Without an expected certificate, v2's signer is the one v3 and v1 must name.
  const bool anySigner = certificate.empty();
  if (!verifySchemeBlock(*blocks->v2, false, digestOf, signer) || (!anySigner && signer != certificate)) {
    result.failure = u"v2 签名校验失败";
    return result;
  }
  result.schemes.push_back("v2");
  const Bytes expected = anySigner ? signer : certificate;
  if (!verifySchemeBlock(*blocks->v3, true, digestOf, signer) || signer != expected) {
    result.failure = u"v3 签名校验失败";
    result.schemes.clear();
    return result;
  }
  result.schemes.push_back("v3");

  if (minSdk < kFirstSdkWithoutV1) {
    const crypto::HashAlgorithm algorithm = jarDigestAlgorithm(minSdk);
    std::vector<const ZipEntry*> digested;
    const ZipEntry* manifest = nullptr;
    const ZipEntry* signatureFile = nullptr;
    const ZipEntry* signatureBlock = nullptr;
    for (const ZipEntry& entry : archive->entries()) {
      if (jarEntryNeedsDigest(entry.name)) {
        digested.push_back(&entry);
      } else if (entry.name == "META-INF/MANIFEST.MF") {
        manifest = &entry;
      } else if (entry.name.ends_with(".SF")) {
        signatureFile = &entry;
      } else if (entry.name.ends_with(".RSA") || entry.name.ends_with(".EC")) {
        signatureBlock = &entry;
      }
    }
    // Every entry hashed from what was written: no digest known from elsewhere.
    ZipOutcome unread;
    std::optional<std::vector<JarEntryDigest>> entryDigestList =
        entryDigests(*archive, algorithm, digested, /*known=*/nullptr, share, unread);
    std::optional<Bytes> manifestBytes = manifest ? archive->content(*manifest) : std::nullopt;
    std::optional<Bytes> signatureFileBytes = signatureFile ? archive->content(*signatureFile) : std::nullopt;
    std::optional<Bytes> signatureBlockBytes = signatureBlock ? archive->content(*signatureBlock) : std::nullopt;
    Bytes v1Signer;
    if (!entryDigestList || !manifestBytes || !signatureFileBytes || !signatureBlockBytes ||
        !verifyJarSignature(*manifestBytes, *signatureFileBytes, *signatureBlockBytes, *entryDigestList, algorithm,
                            v1Signer) ||
        v1Signer != expected) {
      result.failure = u"v1 签名校验失败";
      result.schemes.clear();
      return result;
    }
    result.schemes.insert(result.schemes.begin(), "v1");
  }
  result.ok = true;
  return result;
}

}  // namespace

PackageVerification verifySignedPackage(const Text& path, int minSdk, const Bytes& certificate,
                                        const WorkShare& share) {
  PackageVerification result = verifyWithShare(path, minSdk, certificate, share);
  // A verification stopped midway has found nothing wrong with the package.
  if (!result.ok && share.stopRequested()) {
    result.failure = Text(kSigningStopped);
    result.schemes.clear();
  }
  return result;
}

}  // namespace pendrok
