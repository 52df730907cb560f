/*
 * Builds the sample client on disk and states what a reader should find in it. The text builders
 * and expectedSettings draw on the same sample constants, so a changed constant moves the written
 * file and the expected value together. treeContent and treeDifferences are used around a change:
 * take a tree before it, another after it, and compare the two. The log's counters take the mutex
 * that its writer takes, so they can run while other threads append.
 */
#include "tests/core/CoreFixture.h"

#include <algorithm>

#include "tests/fixtures/SampleClient.h"

namespace pendrok {

std::ostream& operator<<(std::ostream& out, ChangeStatus status) {
  switch (status) {
    case ChangeStatus::Changed: return out << "Changed";
    case ChangeStatus::NothingToChange: return out << "NothingToChange";
    case ChangeStatus::MissingFile: return out << "MissingFile";
    case ChangeStatus::AnchorNotFound: return out << "AnchorNotFound";
    case ChangeStatus::RefusedValue: return out << "RefusedValue";
    case ChangeStatus::WriteFailed: return out << "WriteFailed";
  }
  // Reached when no case names the value; the cast prints its number, for instance
  // ChangeStatus(42).
  return out << "ChangeStatus(" << static_cast<int>(status) << ")";
}

// GoogleTest finds this by argument-dependent lookup when an expectation on ClientSettings fails.
// Each entry starts with a line break, so the list begins below the text GoogleTest has already
// printed.
void PrintTo(const ClientSettings& settings, std::ostream* out) {
  for (const SettingInfo& info : settingsTable()) {
    *out << "\n  " << info.key << "=" << test::utf8(settings.value(info.setting));
  }
}

}  // namespace pendrok

namespace pendrok::core {

namespace {

namespace fs = std::filesystem;
namespace sample = sample_client;

// Makes a std::string of a sample constant so that + can join it to the literals around it.
std::string s(std::string_view view) { return std::string(view); }

void put(const fs::path& path, const std::string& bytes) {
  // Writing a file doesn't make its folders. Folders that already exist are no error here, so
  // several files can share one.
  fs::create_directories(path.parent_path());
  test::writeRaw(path, bytes);
}

// The label is a reference, so the client's name comes from strings.xml. The meta-data value
// repeats that name as plain text, which lets a test see that a name change leaves it alone.
std::string manifestText() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
         "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"" +
         s(sample::kPackageName) +
         "\">\n"
         "    <uses-permission android:name=\"" + s(sample::kPushPermission) + "\"/>\n"
         "    <application android:label=\"@string/app_name\">\n"
         "        <meta-data android:name=\"game.title\" android:value=\"" + s(sample::kAppName) + "\"/>\n"
         "        <activity android:name=\"" + s(sample::kLauncherActivity) + "\"/>\n"
         "    </application>\n"
         "</manifest>\n";
}

std::string stringsText() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<resources>\n"
         "    <string name=\"app_name\">" + s(sample::kAppName) + "</string>\n"
         "    <string name=\"welcome\">" + s(sample::kWelcomeText) + "</string>\n"
         "</resources>\n";
}

// The identity tests search the sample line for "renameManifestPackage: null" and replace it, so
// the constant has to contain that text.
std::string apktoolText() {
  return "!!brut.androlib.meta.MetaInfo\n"
         "apkFileName: client.apk\n"
         "packageInfo:\n"
         "  forcedPackageId: '127'\n" +
         s(sample::kRenameManifestPackageLine) +
         "\n"
         "version: 2.7.0\n";
}

// Lines end in CR LF here. Five expected settings come from this file: server1 is the hot update
// IP, port1 the port, DefaultServerIp the backup IP, ResAddress the patch address and
// ResDefaultAddress the backup address.
std::string autoUpdateText() {
  const std::string section = s(sample::kIniSection);
  return s(sample::kIniComment) + "\r\n[" + section + "]\r\n" +
         "server1=" + s(sample::kServer1) + "\r\n" +
         "port1=" + s(sample::kPort1) + "\r\n" +
         "ResAddress=" + s(sample::kResAddress) + "\r\n" +
         "BinAddress=" + s(sample::kBinAddress) + "\r\n" +
         "DefaultServerIp=" + s(sample::kDefaultServerIp) + "\r\n" +
         "ResDefaultAddress=" + s(sample::kResDefaultAddress) + "\r\n" +
         "BinDefaultAddress=" + s(sample::kBinDefaultAddress) + "\r\n" +
         s(sample::kChannelKey) + "=" + s(sample::kChannel) + "\r\n";
}

// Shares the key names ResAddress and ResDefaultAddress with the other ini file but fills them
// from its own constants. expectedSettings takes nothing from here.
std::string myUpdateText() {
  const std::string section = s(sample::kIniSection);
  return s(sample::kIniComment) + "\r\n[" + section + "]\r\n" +
         "ResAddressMd5=" + s(sample::kMyResAddressMd5) + "\r\n" +
         "ResAddress=" + s(sample::kMyResAddress) + "\r\n" +
         "ResLibAddressMd5=" + s(sample::kMyResLibAddressMd5) + "\r\n" +
         "ResLibAddress=" + s(sample::kMyResLibAddress) + "\r\n" +
         "ResDefaultAddressMd5=" + s(sample::kMyResDefaultAddressMd5) + "\r\n" +
         "ResDefaultAddress=" + s(sample::kMyResDefaultAddress) + "\r\n" +
         "ResDefaultLibAddressMd5=" + s(sample::kMyResDefaultLibAddressMd5) + "\r\n" +
         "ResDefaultLibAddress=" + s(sample::kMyResDefaultLibAddress) + "\r\n" +
         s(sample::kChannelKey) + "=" + s(sample::kChannel) + "\r\n";
}

// Both addresses pass through v0, so a const-string belongs to the sput-object that follows it.
// The registration address has to stay the first quoted text after the addressBaseUrl field.
std::string constantText() {
  return ".class public Lcom/nd/commplatform/constant/Constant;\n"
         ".super Ljava/lang/Object;\n"
         "\n"
         ".field public static addressBaseUrl:Ljava/lang/String;\n"
         "\n"
         ".field public static registerPageUrl:Ljava/lang/String;\n"
         "\n"
         ".method static constructor <clinit>()V\n"
         "    .locals 1\n"
         "\n"
         "    const-string v0, \"" + s(sample::kRegistrationAddress) + "\"\n"
         "\n"
         "    sput-object v0, Lcom/nd/commplatform/constant/Constant;->addressBaseUrl:Ljava/lang/String;\n"
         "\n"
         "    const-string v0, \"" + s(sample::kRegistrationPage) + "\"\n"
         "\n"
         "    sput-object v0, Lcom/nd/commplatform/constant/Constant;->registerPageUrl:Ljava/lang/String;\n"
         "\n"
         "    return-void\n"
         ".end method\n";
}

// The eight signature bytes of a PNG and then a tag: no picture that decodes, but different tags
// give different bytes.
std::string png(const std::string& tag) { return "\x89PNG\r\n\x1a\n" + tag; }

}  // namespace

std::string sdkClassText(int lines, int domainLine, const std::string& domainLineText) {
  std::string text;
  for (int line = 1; line <= lines; ++line) {
    text += line == domainLine ? domainLineText : "    # line " + std::to_string(line);
    text += "\n";
  }
  return text;
}

// layout_ is built from temp_, so temp_ must stay declared before it in the class.
SmallProject::SmallProject()
    : layout_(test::textPath(temp_.path() / "client"), u"client.apk") {
  put(path(ProjectFile::ApktoolYml), apktoolText());
  put(path(ProjectFile::AndroidManifest), manifestText());
  put(path(ProjectFile::StringsXml), stringsText());
  put(path(ProjectFile::VersionDat), s(sample::kVersionDat));
  put(path(ProjectFile::AutoUpdateIni), autoUpdateText());
  put(path(ProjectFile::MyUpdateIni), myUpdateText());
  put(path(ProjectFile::ConstantSmali), constantText());
  // The total must be at least kSdkDomainLine, or the domain's line would be missing.
  put(path(ProjectFile::NdlhApiCreatorSmali),
      sdkClassText(741, sample::kSdkDomainLine, s(sample::kSdkDomainLineText)));
  for (ProjectFile icon : {ProjectFile::IconHdpi, ProjectFile::IconLdpi, ProjectFile::IconMdpi, ProjectFile::IconXhdpi,
                           ProjectFile::IconXxhdpi, ProjectFile::IconXxxhdpi}) {
    // The tag holds the icon's folder name, which tells the densities apart by content.
    put(path(icon), png("icon " + path(icon).parent_path().filename().string()));
  }
  put(path(ProjectFile::LoadingBackground), png("background"));
  // The explicit length, 4 + 8 = 12, keeps the leading zero bytes, which would otherwise end the
  // text at once. The literal is split because the "f" after \x18 would be read as another hex
  // digit.
  put(path(ProjectFile::LoginVideo), std::string("\0\0\0\x18" "ftypmp42", 12) + "old video");
  fs::create_directories(outside());
}

ClientSettings SmallProject::expectedSettings() const {
  ClientSettings settings;
  settings.setValue(Setting::AppName, test::u(s(sample::kAppName)));
  settings.setValue(Setting::Version, test::u(s(sample::kVersionDat)));
  settings.setValue(Setting::PackageName, test::u(s(sample::kPackageName)));
  settings.setValue(Setting::HotUpdateIp, test::u(s(sample::kServer1)));
  settings.setValue(Setting::Port, test::u(s(sample::kPort1)));
  settings.setValue(Setting::BackupIp, test::u(s(sample::kDefaultServerIp)));
  settings.setValue(Setting::PatchAddress, test::u(s(sample::kResAddress)));
  settings.setValue(Setting::BackupAddress, test::u(s(sample::kResDefaultAddress)));
  settings.setValue(Setting::RegistrationAddress, test::u(s(sample::kRegistrationAddress)));
  settings.setValue(Setting::SdkDomain, test::u(s(sample::kSdkDomain)));
  // For pictures and the video the value is a path, not content; the xhdpi file stands for the six
  // icons.
  settings.setValue(Setting::Icon, layout_.file(ProjectFile::IconXhdpi));
  settings.setValue(Setting::Background, layout_.file(ProjectFile::LoadingBackground));
  settings.setValue(Setting::LoginVideo, layout_.file(ProjectFile::LoginVideo));
  return settings;
}

TreeContent treeContent(const fs::path& root) {
  TreeContent tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Forward slashes on Windows too, so expected differences can be written as one text.
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      // No content rather than empty content, so a directory never equals an empty file.
      tree[relative] = std::nullopt;
    } else {
      tree[relative] = test::readRaw(entry.path());
    }
  }
  return tree;
}

// From {a: 1, b: 2} to {b: 3, c: 4} this gives "removed: a", "changed: b", "made: c". The first
// loop finds removed and changed paths, the second the new ones. A file that became a directory
// counts as changed.
std::string treeDifferences(const TreeContent& before, const TreeContent& after) {
  std::string differences;
  for (const auto& [path, content] : before) {
    auto found = after.find(path);
    if (found == after.end()) {
      differences += "removed: " + path + "\n";
    } else if (found->second != content) {
      differences += "changed: " + path + "\n";
    }
  }
  for (const auto& [path, content] : after) {
    if (!before.contains(path)) differences += "made: " + path + "\n";
  }
  return differences;
}

// Counts lines whose whole text equals `text`, failures included.
int RecordingLog::count(const Text& text) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& line) { return line.text == text; }));
}

int RecordingLog::failures() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [](const Line& line) { return line.failure; }));
}

}  // namespace pendrok::core
