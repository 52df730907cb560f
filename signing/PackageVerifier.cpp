#include "signing/PackageVerifier.h"

#include <map>

#include "package/ZipFormat.h"
#include "package/ZipRecords.h"
#include "signing/v2v3/ContentDigest.h"
#include "signing/v1/JarSignature.h"
#include "signing/PackageSections.h"
#include "signing/v2v3/SigningBlock.h"

namespace pendrok {

using namespace signing;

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
  result.certificate = expected;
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
