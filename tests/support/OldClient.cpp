/*
 * Lays out the sources of a small Android package in a folder beside the target and runs aapt over
 * them through the shell. A test starts from the default source, may alter its manifest by chained
 * replacements, and then hands it over for packing. Output from aapt goes to a log in that same
 * folder, which is read back as the reason when packing fails.
 */
#include "tests/support/OldClient.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TestSupport.h"

namespace pendrok::test {

namespace fs = std::filesystem;

namespace {

// The manifest refers to @string/app_name and @drawable/icon, so packing depends on packOldClient
// writing both: a strings.xml for each listed name, and icon.png.
constexpr char kManifest[] = R"(<?xml version="1.0" encoding="utf-8"?>
<manifest xmlns:android="http://schemas.android.com/apk/res/android" package="com.example.oldgame" android:versionCode="3" android:versionName="1.2">
    <uses-permission android:name="android.permission.INTERNET"/>
    <uses-sdk android:minSdkVersion="9" android:targetSdkVersion="19"/>
    <uses-permission android:name="android.permission.VIBRATE"/>
    <application android:label="@string/app_name" android:icon="@drawable/icon" android:name=".GameApplication" android:manageSpaceActivity=".Main" android:backupAgent="GameBackup" android:zygotePreloadName=".Preload">
        <activity android:name=".Main" android:label="Old Game">
            <intent-filter>
                <action android:name="android.intent.action.MAIN"/>
                <category android:name="android.intent.category.LAUNCHER"/>
            </intent-filter>
        </activity>
        <activity android:name="Help" android:label="Old Game Help" android:parentActivityName=".Main">
            <meta-data android:name="android.support.PARENT_ACTIVITY" android:value=".Main"/>
        </activity>
        <activity-alias android:name=".Shortcut" android:targetActivity=".Main" android:label="@string/app_name"/>
        <service android:name=".sync.SyncService"/>
    </application>
</manifest>
)";

// A 1 x 1 PNG.
constexpr char kIcon[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
    "\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0"
    "\x00\x00\x03\x01\x01\x00\xc9\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// The quotes keep a path with spaces as one word in the shell command.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

}  // namespace

// Changes the first match alone: replacing ".Main" alters manageSpaceActivity and leaves the
// activity's own name as it was. Returning the object lets calls be chained.
OldClientSource& OldClientSource::replace(const std::string& from, const std::string& to) {
  const std::size_t at = manifest.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT_NE records the failure but does not stop, and std::string::replace throws for a
  // position of npos.
  if (at != std::string::npos) manifest.replace(at, from.size(), to);
  return *this;
}

OldClientSource oldClientSource() {
  return {kManifest, {{"", kOldClientName}, {"fr", "Vieux Jeu"}, {"de", "Altes Spiel"}, {"zh-rTW", "老遊戲"}}};
}

// The source folder takes the package's full file name, so old.apk is built from old.apk.src and
// packages in one directory do not mix.
bool packOldClient(const OldClientSource& source, const fs::path& apk, std::string& why) {
  const fs::path sources = apk.parent_path() / (apk.filename().string() + ".src");
  // A values folder left from an earlier packing would otherwise end up in the new resource table.
  fs::remove_all(sources);
  fs::create_directories(sources / "res" / "drawable");
  writeRaw(sources / "AndroidManifest.xml", source.manifest);
  // The PNG holds zero bytes, so its length is given outright; the 1 taken off is the literal's
  // terminator.
  writeRaw(sources / "res" / "drawable" / "icon.png", std::string(kIcon, sizeof kIcon - 1));
  for (const auto& [qualifier, name] : source.names) {
    // An empty qualifier gives "values", "fr" gives "values-fr". The name is put into the XML as
    // it stands, so it must already be valid XML text.
    const fs::path values = sources / "res" / (qualifier.empty() ? "values" : "values-" + qualifier);
    fs::create_directories(values);
    writeRaw(values / "strings.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n    <string name=\"app_name\">" +
                                         name + "</string>\n</resources>\n");
  }
  const fs::path log = sources / "aapt.log";
  // The order of the redirections matters: output goes to the log first, then errors follow it
  // there.
  const std::string command = "aapt package -f -M " + quoted(sources / "AndroidManifest.xml") + " -S " +
                              quoted(sources / "res") + " -I " + quoted(PENDROK_ANDROID_FRAMEWORK_APK) + " -F " +
                              quoted(apk) + " >" + quoted(log) + " 2>&1";
  if (std::system(command.c_str()) != 0) {
    why = "aapt package failed: " + readRaw(log);
    return false;
  }
  return true;
}

}  // namespace pendrok::test
