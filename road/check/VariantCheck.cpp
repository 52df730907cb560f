#include "road/check/VariantCheck.h"

#include <map>
#include <set>
#include <string>

#include "platform/CodePages.h"
#include "road/inplace/CompiledXmlResources.h"
#include "road/check/ManifestComparison.h"
#include "road/check/PictureCheck.h"
#include "package/BinaryXml.h"
#include "package/DataAlignment.h"
#include "package/DexCode.h"
#include "package/DexFile.h"
#include "package/ResourceTable.h"
#include "package/ZipArchive.h"
#include "signing/PackageVerifier.h"
#include "workspace/tools/Apksigner.h"

namespace pendrok {

namespace {

// "classes.dex", "classes2.dex", ...: the dex files Android loads, at the
// package's root.
bool isLoadedDex(std::string_view name) {
  if (!name.starts_with("classes") || !name.ends_with(".dex")) return false;
  const std::string_view number = name.substr(7, name.size() - 7 - 4);
  for (const char c : number) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// What the check reads of one package.
struct PackageParts {
  std::optional<BinaryXml> manifest;
  std::optional<ResourceTable> table;
  std::set<std::string> classes;
  std::vector<CompiledXmlResource> xmlResources;
  // The variant's dex files, kept for the strings their code loads: read
  // only when the package moved, the one rule that needs them.
  std::vector<std::pair<std::string, DexFile>> dexFiles;
  std::map<std::string, std::vector<Text>> loadedStrings;
};

class PackageReader {
 public:
  PackageReader(Text which, std::vector<Text>& findings) : which_(std::move(which)), findings_(findings) {}

  // nullopt, with the finding, when the package or its manifest cannot be read.
  std::optional<PackageParts> read(const ZipPlace& place, bool checkAlignment) {
    ZipOutcome problem;
    const std::optional<ZipArchive> archive = ZipArchive::open(place, problem);
    if (!archive) {
      add(u"无法读取：" + describeZipOutcome(problem));
      return std::nullopt;
    }
    PackageParts parts;
    for (const ZipEntry& entry : archive->entries()) {
      if (checkAlignment) checkAligned(*archive, entry);
      if (entry.name == "AndroidManifest.xml") {
        parts.manifest = readManifest(*archive, entry);
      } else if (entry.name == "resources.arsc") {
        parts.table = readTable(*archive, entry);
      } else if (isLoadedDex(entry.name)) {
        readClasses(*archive, entry, parts, checkAlignment);
      }
    }
    if (!parts.manifest) {
      add(u"没有可读的 AndroidManifest.xml");
      return std::nullopt;
    }
    if (parts.table) {
      Text why;
      std::optional<std::vector<CompiledXmlResource>> xmlResources = readXmlResources(*archive, *parts.table, why);
      if (xmlResources) {
        parts.xmlResources = std::move(*xmlResources);
      } else {
        add(why);
      }
    }
    return parts;
  }

 private:
  void add(const Text& finding) { findings_.push_back(which_ + finding); }

  std::optional<Bytes> content(const ZipArchive& archive, const ZipEntry& entry) {
    std::optional<Bytes> bytes = archive.content(entry);
    if (!bytes) add(u"无法读取条目 " + platform::decodeUtf8(entry.name));
    return bytes;
  }

  void checkAligned(const ZipArchive& archive, const ZipEntry& entry) {
    ZipOutcome problem;
    const std::optional<ZipLocalRecord> local = archive.localRecord(entry, problem);
    if (!local) {
      add(describeZipOutcome(problem));
      return;
    }
    const std::uint32_t alignment = dataAlignment(entry.name, entry.stored());
    if (local->dataOffset % alignment != 0) {
      add(u"条目 " + platform::decodeUtf8(entry.name) + u" 没有对齐：数据从 " +
          decimalText(static_cast<long long>(local->dataOffset)) + u" 开始，应按 " + decimalText(alignment) +
          u" 字节对齐");
    }
  }

  std::optional<BinaryXml> readManifest(const ZipArchive& archive, const ZipEntry& entry) {
    const std::optional<Bytes> bytes = content(archive, entry);
    if (!bytes) return std::nullopt;
    std::string why;
    std::optional<BinaryXml> xml = BinaryXml::parse(*bytes, why);
    if (!xml) add(u"AndroidManifest.xml 无法读取：" + platform::decodeUtf8(why));
    return xml;
  }

  std::optional<ResourceTable> readTable(const ZipArchive& archive, const ZipEntry& entry) {
    const std::optional<Bytes> bytes = content(archive, entry);
    if (!bytes) return std::nullopt;
    std::string why;
    std::optional<ResourceTable> table = ResourceTable::parse(*bytes, why);
    if (!table) add(u"resources.arsc 无法读取：" + platform::decodeUtf8(why));
    return table;
  }

  void readClasses(const ZipArchive& archive, const ZipEntry& entry, PackageParts& parts, bool keep) {
    std::optional<Bytes> bytes = content(archive, entry);
    if (!bytes) return;
    Text why;
    std::optional<DexFile> dex = DexFile::parse(std::move(*bytes), why);
    if (!dex) {
      add(platform::decodeUtf8(entry.name) + u" 无法读取：" + why);
      return;
    }
    for (std::string& name : dex->definedClasses()) parts.classes.insert(std::move(name));
    if (keep) parts.dexFiles.emplace_back(entry.name, std::move(*dex));
  }

 public:
  // The strings the code of the kept dex files loads.
  void readCode(PackageParts& parts) {
    for (const auto& [entry, dex] : parts.dexFiles) {
      Text why;
      if (std::optional<std::vector<Text>> strings = loadedStrings(dex, why)) {
        parts.loadedStrings.emplace(entry, std::move(*strings));
      } else {
        add(platform::decodeUtf8(entry) + u" 的代码无法读取：" + why);
      }
    }
  }

 private:

  Text which_;
  std::vector<Text>& findings_;
};

}  // namespace

SignatureVerifier inProcessVerifier() {
  return [](const Text& package) -> std::optional<Text> {
    const PackageVerification verification = verifySignedPackage(package, packageMinSdk(package), {});
    if (verification.ok) return std::nullopt;
    return u"签名校验不通过：" + verification.failure;
  };
}

SignatureVerifier apksignerVerifier(const Text& programDirectory, const RunControl& control) {
  return [programDirectory, control](const Text& package) -> std::optional<Text> {
    const CapturedRun run = runCapturingOutput(Apksigner::verify(programDirectory, package), control);
    if (!run.ran) return Text(u"签名无法校验：apksigner 没有运行");
    if (run.end != platform::ProcessEnd::Exited) return Text(u"签名无法校验：apksigner 被提前结束");
    if (run.exitCode != 0 || Apksigner::verifiedSchemes(run.output).empty()) {
      // apksigner's own reason: its first error line.
      Text reason;
      const Text output = platform::decodeUtf8(run.output);
      for (std::size_t start = 0; start < output.size() && reason.empty();) {
        std::size_t end = output.find(u'\n', start);
        if (end == Text::npos) end = output.size();
        Text line = output.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        if (line.starts_with(u"ERROR")) reason = line;
        start = end + 1;
      }
      return u"签名校验不通过" + (reason.empty() ? Text() : u"：" + reason);
    }
    return std::nullopt;
  };
}

std::vector<Text> checkVariant(const Text& variant, const ZipPlace& original, const VariantExpectations& expected,
                               const SignatureVerifier& verifySignature) {
  std::vector<Text> findings;
  PackageReader variantReader(u"变体", findings);
  std::optional<PackageParts> variantParts = variantReader.read(variant, true);
  const std::optional<PackageParts> originalParts = PackageReader(u"原包", findings).read(original, false);
  if (variantParts && originalParts) {
    if (manifestPackage(*variantParts->manifest) != manifestPackage(*originalParts->manifest)) variantReader.readCode(*variantParts);
    const ManifestSide variantSide{*variantParts->manifest, variantParts->table ? &*variantParts->table : nullptr,
                                   variantParts->classes, &variantParts->xmlResources,
                                   &variantParts->loadedStrings};
    const ManifestSide originalSide{*originalParts->manifest,
                                    originalParts->table ? &*originalParts->table : nullptr, originalParts->classes,
                                    &originalParts->xmlResources};
    for (Text& finding : compareManifests(variantSide, originalSide, expected)) findings.push_back(std::move(finding));
    const PictureSide variantPictures{variant, *variantParts->manifest,
                                      variantParts->table ? &*variantParts->table : nullptr};
    const PictureSide originalPictures{original, *originalParts->manifest,
                                       originalParts->table ? &*originalParts->table : nullptr};
    for (Text& finding : checkPictures(variantPictures, originalPictures, expected)) {
      findings.push_back(std::move(finding));
    }
  }
  // The signature whatever else was found: a package damaged after its
  // signing fails here too.
  if (std::optional<Text> signature = verifySignature(variant)) findings.push_back(std::move(*signature));
  return findings;
}

}  // namespace pendrok
