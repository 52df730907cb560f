#include "road/batch/BatchClient.h"

#include <utility>

#include "road/AssetsOnlyRoad.h"
#include "road/SetAsideAssets.h"

namespace pendrok {

BatchClient::BatchClient(const JobContext& once, Text apkPath, ProjectLayout assetFiles, ProjectLayout unpacked)
    : once_(once), apkPath_(std::move(apkPath)), assetFiles_(std::move(assetFiles)), unpacked_(std::move(unpacked)) {}

BatchClient::Prepared BatchClient::prepare(bool inPlace) {
  const ZipOutcome extracted = extractAssetFiles(apkPath_, assetFiles_);
  if (!extracted.ok()) {
    logFullRoadInstead(once_.log, extracted);
    std::lock_guard lock(unpackMutex_);
    unpackTried_ = true;
    unpackedAtOnce_ = true;
    if (!unpackSettingAssetsAside(once_, apkPath_, unpacked_).succeeded) return Prepared::Failed;
    unpackedSettings_ = readClientSettings(unpacked_);
    assetSettings_ = *unpackedSettings_;
    return Prepared::Unpacked;
  }
  assetSettings_ = readClientSettings(assetFiles_);
  if (!inPlace) {
    once_.log.append(u"\r\n各变体仅改动资源文件，已从安装包取出资源文件（未调用apktool）\r\n");
    return Prepared::Parts;
  }
  inPlace_ = openClientInPlace(refusal_, apkPath_, assetFiles_);
  if (inPlace_) {
    once_.log.append(u"\r\n已从安装包取出资源文件，读取清单和资源表，供各变体直接修改（未调用apktool）\r\n");
  } else {
    once_.log.append(u"\r\n已从安装包取出资源文件（未调用apktool）\r\n");
    refusal_.replayInto(once_.log);
  }
  return Prepared::Parts;
}

const Text& BatchClient::assetFiles() const {
  return unpackedAtOnce_ ? unpacked_.projectDirectory() : assetFiles_.projectDirectory();
}

const ClientSettings* BatchClient::unpacked(const Text& variant) {
  std::lock_guard lock(unpackMutex_);
  if (!unpackTried_) {
    unpackTried_ = true;
    once_.log.append(u"\r\n变体 " + variant + u" 需经apktool，反编译客户端\r\n");
    if (unpackSettingAssetsAside(once_, apkPath_, unpacked_).succeeded) {
      unpackedSettings_ = readClientSettings(unpacked_);
    }
  }
  return unpackedSettings_ ? &*unpackedSettings_ : nullptr;
}

}  // namespace pendrok
