// The road of the pictures on clients whose icon and background lie
// elsewhere than in the plain density folders: the sample packed the aapt
// way (every density folder unpacks with "-v4"), a client whose icon is a
// mipmap with an adaptive icon, a round icon and WebP pictures, and the
// sample as it is. Each is unpacked, its icon and background changed,
// repacked, signed, verified and unpacked again; then the package Pendrok
// built is re-branded with a second icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "settings/BrandPictures.h"
#include "settings/FileAccess.h"
#include "tests/road/ProgramDirectory.h"
#include "tests/road/RoadForm.h"
#include "tests/support/TestSupport.h"
#include "workspace/ResourceIndex.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

// The pictures picked come out of a package that aapt packed, as Pendrok's
// repack does: aapt encodes a PNG it has encoded once to the same bytes, so
// they can be compared byte for byte after the repack.
class PickedPictures {
 public:
  static const PickedPictures& get() {
    static const PickedPictures pictures;
    return pictures;
  }
  fs::path icon() const { return project_ / "res/drawable-mdpi-v4/myloadingbg.png"; }
  fs::path background() const { return project_ / "res/drawable-xxxhdpi-v4/ic_launcher.png"; }
  fs::path secondIcon() const { return project_ / "res/drawable-hdpi-v4/ic_launcher.png"; }
  const std::string& error() const { return error_; }

 private:
  PickedPictures() {
    const fs::path apk = directory_.path() / "pictures.apk";
    fs::copy_file(PENDROK_AAPT1_CLIENT_APK, apk);
    ProgramDirectory programDirectory;
    RoadForm road(programDirectory);
    if (!road.unpack(test::textPath(apk))) error_ = test::utf8(road.log());
  }

  test::TempDir directory_;
  fs::path project_ = directory_.path() / "pictures";
  std::string error_;
};

struct Client {
  const char* name;
  const char* apk;
};

// The launcher icon (with its round icon) and the background of a project, as its files name them.
std::vector<ResourceName> iconsOf(const ProjectLayout& project) {
  const Text manifest = readTextFile(project.file(ProjectFile::AndroidManifest));
  std::vector<ResourceName> icons{launcherIcon(manifest)};
  if (auto round = roundLauncherIcon(manifest)) icons.push_back(*round);
  return icons;
}

// The configurations that hold a picture of the resource, each with that picture's bytes.
std::map<std::string, std::string> picturesOf(const ResourceIndex& index, const ResourceName& resource) {
  std::map<std::string, std::string> pictures;
  for (const ResourceFile& file : index.files(resource)) {
    if (!file.isPicture()) continue;
    const auto [at, fresh] = pictures.emplace(test::utf8(folderConfiguration(file.folder)),
                                              test::readRaw(test::fsPath(file.path)));
    EXPECT_TRUE(fresh) << "two pictures of one configuration: " << test::utf8(file.path);
  }
  return pictures;
}

std::vector<std::string> xmlOf(const ResourceIndex& index, const ResourceName& resource) {
  std::vector<std::string> xml;
  for (const ResourceFile& file : index.files(resource)) {
    if (file.isXml()) xml.push_back(test::utf8(file.folder + u"/" + file.name + file.extension));
  }
  return xml;
}

// The picture configurations after a change: every one holds `bytes`.
std::map<std::string, std::string> allHolding(const std::map<std::string, std::string>& configurations,
                                              const std::string& bytes) {
  std::map<std::string, std::string> expected;
  for (const auto& [configuration, old] : configurations) expected[configuration] = bytes;
  return expected;
}

class PictureRoadTest : public ::testing::TestWithParam<Client> {
 protected:
  ProjectLayout layoutOf(const fs::path& apk) const { return ProjectLayout::forPackage(test::textPath(apk)); }

  // Unpacks through the form; the picture boxes show the pictures the reader found.
  void unpack(const fs::path& apk) {
    road.pickApk(test::textPath(apk));
    const std::size_t mark = road.logMark();
    ASSERT_TRUE(road.press(u"按钮EX_反编译"));
    road.waitForJobs();
    ASSERT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(road.logSince(mark));
    const Text icon = road.form().iconSourcePath();
    const Text background = road.form().backgroundSourcePath();
    EXPECT_FALSE(road.picture(u"图片框EX_图标").empty()) << test::utf8(icon);
    EXPECT_FALSE(road.picture(u"图片框EX_背景").empty()) << test::utf8(background);
    EXPECT_EQ(road.picture(u"图片框EX_图标"), test::readRaw(test::fsPath(icon)));
    EXPECT_EQ(road.picture(u"图片框EX_背景"), test::readRaw(test::fsPath(background)));
  }

  void press(const char16_t* button, const Text& expectedLog) {
    const std::size_t mark = road.logMark();
    ASSERT_TRUE(road.press(button));
    EXPECT_EQ(road.logSince(mark), expectedLog) << test::utf8(button);
  }

  void buildAndSign(const ProjectLayout& project) {
    for (auto [button, kind] : {std::pair{u"按钮EX_编译", MainForm::JobKind::Build},
                                std::pair{u"按钮EX_签名", MainForm::JobKind::Sign}}) {
      const std::size_t mark = road.logMark();
      ASSERT_TRUE(road.press(button));
      road.waitForJobs();
      ASSERT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(road.logSince(mark));
    }
    platform::ProcessSpec verify;
    verify.program = u"java";
    verify.arguments = {u"-jar", test::textPath(programDirectory.apksigner()), u"verify", project.signedOutput()};
    std::string output;
    const platform::ProcessOutcome outcome =
        platform::runProcess(verify, [&output](BytesView chunk) { output.append(chunk); });
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0) << output;
  }

  // After a change: every picture of the icons holds `icon`, every picture of
  // the background `background`, in the configurations they had before; no
  // XML of the icons is left (a package built in place has none either: an
  // adaptive icon leaves its table); no two folders share a configuration.
  void expectPictures(const ProjectLayout& project, const std::map<std::string, std::map<std::string, std::string>>& before,
                      const std::string& icon, const std::string& background) {
    const ResourceIndex index = ResourceIndex::of(project);
    for (const ResourceName& resource : iconsOf(project)) {
      const std::string name = test::utf8(resource.type + u"/" + resource.name);
      EXPECT_EQ(picturesOf(index, resource), allHolding(before.at(name), icon)) << name;
      EXPECT_EQ(xmlOf(index, resource), std::vector<std::string>{}) << name;
    }
    EXPECT_EQ(picturesOf(index, loadingBackground()), allHolding(before.at("drawable/myloadingbg"), background));
    std::set<std::string> configurations;
    for (const auto& entry : fs::directory_iterator(test::fsPath(index.resDirectory()))) {
      const std::string folder = entry.path().filename().string();
      EXPECT_TRUE(configurations.insert(test::utf8(folderConfiguration(test::u(folder)))).second) << folder;
    }
  }

  // The configurations that hold a picture of the icons and of the background.
  std::map<std::string, std::map<std::string, std::string>> picturesNow(const ProjectLayout& project) {
    const ResourceIndex index = ResourceIndex::of(project);
    std::map<std::string, std::map<std::string, std::string>> pictures;
    for (const ResourceName& resource : iconsOf(project)) {
      pictures[test::utf8(resource.type + u"/" + resource.name)] = picturesOf(index, resource);
    }
    pictures["drawable/myloadingbg"] = picturesOf(index, loadingBackground());
    return pictures;
  }

  ProgramDirectory programDirectory;
  test::TempDir work;
  RoadForm road{programDirectory};
};

TEST_P(PictureRoadTest, IconAndBackgroundChangedRepackedSignedAndChangedAgain) {
  const fs::path apk = work.path() / "客户端" / "client.apk";
  fs::create_directories(apk.parent_path());
  fs::copy_file(GetParam().apk, apk);
  const PickedPictures& picked = PickedPictures::get();
  ASSERT_EQ(picked.error(), "");
  const std::string icon = test::readRaw(picked.icon());
  const std::string background = test::readRaw(picked.background());
  const std::string second = test::readRaw(picked.secondIcon());
  ASSERT_TRUE(icon != background && icon != second && second != background);

  ASSERT_NO_FATAL_FAILURE(unpack(apk));
  const ProjectLayout project = layoutOf(apk);
  const auto before = picturesNow(project);
  for (const auto& [resource, pictures] : before) EXPECT_FALSE(pictures.empty()) << resource;

  road.pick(u"按钮EX_图标选择", test::textPath(picked.icon()));
  road.pick(u"按钮EX_背景选择", test::textPath(picked.background()));
  // The icon change's lines: it removes the icons' XML variants and says so.
  auto iconChangeLog = [](const ProjectLayout& changedProject) {
    const ResourceIndex unpacked = ResourceIndex::of(changedProject);
    Text removed;
    for (const ResourceName& resource : iconsOf(changedProject)) {
      for (const std::string& xml : xmlOf(unpacked, resource)) removed += (removed.empty() ? u"" : u"、") + test::u(xml);
    }
    return removed.empty() ? Text(u"\r\n修改图标成功\r\n")
                           : u"\r\n修改图标成功\r\n\r\n已删除图标的自适应图标文件 " + removed +
                                 u"，Android 8 及以上也显示新图标\r\n";
  };
  ASSERT_NO_FATAL_FAILURE(press(u"按钮EX_图标修改", iconChangeLog(project)));
  ASSERT_NO_FATAL_FAILURE(press(u"按钮EX_背景修改", u"\r\n修改背景成功\r\n"));
  ASSERT_NO_FATAL_FAILURE(expectPictures(project, before, icon, background));
  const auto changed = picturesNow(project);

  ASSERT_NO_FATAL_FAILURE(buildAndSign(project));
  const fs::path signedApk = test::fsPath(project.signedOutput());
  ASSERT_NO_FATAL_FAILURE(unpack(signedApk));
  const ProjectLayout again = layoutOf(signedApk);
  EXPECT_EQ(road.picture(u"图片框EX_图标"), icon);
  EXPECT_EQ(road.picture(u"图片框EX_背景"), background);
  // The project held Pendrok's changes alone, so the build edited the
  // package in place: the adaptive icon left its table there too.
  ASSERT_NO_FATAL_FAILURE(expectPictures(again, changed, icon, background));

  // The package Pendrok built, re-branded with a second icon.
  road.pick(u"按钮EX_图标选择", test::textPath(picked.secondIcon()));
  ASSERT_NO_FATAL_FAILURE(press(u"按钮EX_图标修改", iconChangeLog(again)));
  ASSERT_NO_FATAL_FAILURE(buildAndSign(again));
  const fs::path thirdApk = test::fsPath(again.signedOutput());
  ASSERT_NO_FATAL_FAILURE(unpack(thirdApk));
  ASSERT_NO_FATAL_FAILURE(expectPictures(layoutOf(thirdApk), changed, second, background));
}

INSTANTIATE_TEST_SUITE_P(Clients, PictureRoadTest,
                         ::testing::Values(Client{"PackedWithAapt", PENDROK_AAPT1_CLIENT_APK},
                                           Client{"AdaptiveMipmapIcon", PENDROK_ADAPTIVE_CLIENT_APK},
                                           Client{"PackedWithAapt2", PENDROK_SAMPLE_CLIENT_APK}),
                         [](const ::testing::TestParamInfo<Client>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::road
