#include "road/split/SplitSetCheck.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "package/BinaryXml.h"
#include "package/ResourceTable.h"
#include "package/ZipArchive.h"
#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "road/check/PictureCheck.h"
#include "road/check/VariantCheck.h"
#include "road/inplace/BinaryRoad.h"
#include "signing/PackageSections.h"
#include "signing/PackageVerifier.h"

namespace pendrok {

namespace {

// What the rules of a split read of its package: its manifest and its table.
struct SplitParts {
  std::optional<BinaryXml> manifest;
  std::optional<ResourceTable> table;

  static SplitParts read(const ZipPlace& place) {
    SplitParts parts;
    ZipOutcome zip;
    const std::optional<ZipArchive> archive = ZipArchive::open(place, zip);
    if (!archive) return parts;
    std::string why;
    if (const ZipEntry* entry = archive->find("AndroidManifest.xml")) {
      if (const std::optional<Bytes> bytes = archive->content(*entry)) parts.manifest = BinaryXml::parse(*bytes, why);
    }
    if (const ZipEntry* entry = archive->find("resources.arsc")) {
      if (const std::optional<Bytes> bytes = archive->content(*entry)) parts.table = ResourceTable::parse(*bytes, why);
    }
    return parts;
  }
};

Text splitWords(const SplitPackage& split) {
  return split.isBase() ? u"基础包 " + platform::decodeUtf8(split.entry) : u"分包 " + platform::decodeUtf8(split.entry);
}


Text configWords(const ResTableConfig* config) {
  const std::string qualifiers = config ? config->qualifiers() : std::string();
  return qualifiers.empty() ? Text(u"默认") : platform::decodeUtf8(qualifiers);
}

// The label's strings in a split other than the base: the asked name in
// every configuration that had one.
void checkSplitLabel(const Text& words, std::uint32_t label, const ResourceTable& variant,
                     const ResourceTable& original, const Text& name, std::vector<Text>& findings) {
  const std::vector<ConfigString> now = variant.strings(label);
  for (const ConfigString& was : original.strings(label)) {
    const ConfigString* mine = nullptr;
    for (const ConfigString& value : now) {
      if (*value.config == *was.config) mine = &value;
    }
    if (!mine) {
      findings.push_back(words + u"：应用名称在配置 " + configWords(was.config) + u" 中没有值（原包有）");
    } else if (mine->text != name) {
      findings.push_back(words + u"：应用名称在配置 " + configWords(was.config) + u" 中是 \"" + mine->text +
                         u"\"，应为 \"" + name + u"\"");
    }
  }
}

// The bytes a file or a window of one holds, opened for reading.
struct PlacedBytes {
  platform::OpenFile file;
  FileWindow window;

  static std::optional<PlacedBytes> open(const ZipPlace& place) {
    std::optional<platform::OpenFile> file = platform::OpenFile::openForReading(place.path);
    const std::int64_t size = file ? file->size() : -1;
    if (size < 0) return std::nullopt;
    const FileWindow window = place.window.value_or(FileWindow{0, static_cast<std::uint64_t>(size)});
    if (window.offset + window.length > static_cast<std::uint64_t>(size)) return std::nullopt;
    return PlacedBytes{std::move(*file), window};
  }
};

// Whether two files, or windows of files (an expansion file read where it
// lies in its container), hold the same bytes; compared piece by piece.
bool sameBytes(const ZipPlace& a, const ZipPlace& b) {
  const std::optional<PlacedBytes> one = PlacedBytes::open(a);
  const std::optional<PlacedBytes> other = PlacedBytes::open(b);
  if (!one || !other || one->window.length != other->window.length) return false;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  Bytes mine(kPiece, '\0');
  Bytes theirs(kPiece, '\0');
  for (std::uint64_t at = 0; at < one->window.length;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, one->window.length - at));
    if (!one->file.readExactlyAt(static_cast<std::int64_t>(one->window.offset + at), mine.data(), count) ||
        !other->file.readExactlyAt(static_cast<std::int64_t>(other->window.offset + at), theirs.data(), count) ||
        BytesView(mine.data(), count) != BytesView(theirs.data(), count)) {
      return false;
    }
    at += count;
  }
  return true;
}

}  // namespace

std::vector<Text> checkSplitSet(const SplitSet& variant, const SplitSet& original,
                                const VariantExpectations& expected, bool verifySignatures) {
  std::vector<Text> findings;
  if (const Text problem = splitSetProblem(variant); !problem.empty()) findings.push_back(u"变体：" + problem);
  if (variant.splits.empty() || original.splits.empty()) return findings;
  const SplitParts variantBase = SplitParts::read(variant.base().place());
  const SplitParts originalBase = SplitParts::read(original.base().place());
  const std::optional<std::uint32_t> label =
      originalBase.manifest ? labelResource(*originalBase.manifest) : std::nullopt;
  const SignatureVerifier verifiedElsewhere = [](const Text&) -> std::optional<Text> { return std::nullopt; };

  for (const SplitPackage& was : original.splits) {
    const SplitPackage* now = nullptr;
    for (const SplitPackage& split : variant.splits) {
      if (split.split == was.split) now = &split;
    }
    if (!now) {
      findings.push_back(u"变体缺少" + splitWords(was) + (was.isBase() ? Text() : u"（" + was.split + u"）"));
      continue;
    }
    const Text words = splitWords(*now);
    VariantExpectations asked = expected;
    if (!was.isBase()) asked = {std::nullopt, expected.packageName, std::nullopt, std::nullopt};
    for (const Text& finding : checkVariant(now->path, was.place(), asked, verifiedElsewhere)) {
      findings.push_back(words + u"：" + finding);
    }
    if (was.isBase() || !variantBase.manifest || !originalBase.manifest) continue;
    const SplitParts mine = SplitParts::read(now->path);
    const SplitParts theirs = SplitParts::read(was.place());
    if (!mine.table || !theirs.table) continue;
    if (expected.name && label) checkSplitLabel(words, *label, *mine.table, *theirs.table, *expected.name, findings);
    const PictureSide variantPictures{now->path, *variantBase.manifest, &*mine.table};
    const PictureSide originalPictures{was.place(), *originalBase.manifest, &*theirs.table};
    for (const Text& finding : checkPictures(variantPictures, originalPictures,
                                             {std::nullopt, std::nullopt, expected.icon, expected.background})) {
      findings.push_back(words + u"：" + finding);
    }
  }
  for (const SplitPackage& split : variant.splits) {
    bool known = false;
    for (const SplitPackage& was : original.splits) known = known || was.split == split.split;
    if (!known) findings.push_back(u"变体多出" + splitWords(split) + u"（" + split.split + u"）");
  }

  for (const ExpansionFile& was : original.expansions) {
    const ExpansionFile* now = nullptr;
    for (const ExpansionFile& file : variant.expansions) {
      if (file.kind == was.kind && file.versionCode == was.versionCode) now = &file;
    }
    if (!now) {
      findings.push_back(u"变体缺少扩展文件 " + platform::decodeUtf8(was.entry));
    } else if (now->package != variant.base().package) {
      findings.push_back(u"扩展文件 " + platform::decodeUtf8(now->entry) + u" 不属于 " + variant.base().package);
    } else if (!sameBytes(now->place(), was.place())) {
      findings.push_back(u"扩展文件 " + platform::decodeUtf8(now->entry) + u" 与原来的 " +
                         platform::decodeUtf8(was.entry) + u" 内容不同");
    }
  }

  if (verifySignatures) {
    // Each split hashed once; its signer's certificate then compared with the base's.
    std::vector<std::pair<const SplitPackage*, Bytes>> signers;
    for (const SplitPackage& split : variant.splits) {
      PackageVerification verified = verifySignedPackage(split.path, packageMinSdk(split.path), {});
      if (verified.ok) {
        signers.emplace_back(&split, std::move(verified.certificate));
      } else {
        findings.push_back(splitWords(split) + u"：签名校验不通过：" + verified.failure);
      }
    }
    const auto base = std::find_if(signers.begin(), signers.end(), [](const auto& s) { return s.first->isBase(); });
    for (const auto& [split, certificate] : signers) {
      if (base != signers.end() && certificate != base->second) {
        findings.push_back(splitWords(*split) + u"：签名证书与基础包的不同");
      }
    }
  }
  return findings;
}

std::vector<Text> checkSplitSetFiles(const Text& variantPath, const Text& originalPath, const Text& workDirectory,
                                     const VariantExpectations& expected) {
  std::vector<Text> findings;
  const Text root = platform::withoutTrailingSeparator(workDirectory);
  Text why;
  const std::optional<SplitSet> variant =
      openSplitSet(variantPath, root + platform::kPathSeparator + u"variant", why);
  if (!variant) findings.push_back(u"变体：" + why);
  const std::optional<SplitSet> original =
      openSplitSet(originalPath, root + platform::kPathSeparator + u"original", why);
  if (!original) findings.push_back(u"原包：" + why);
  if (variant && original) findings = checkSplitSet(*variant, *original, expected, true);
  platform::removeDirectoryTree(root);
  return findings;
}

}  // namespace pendrok
