#!/usr/bin/env bash
# The road of `pendrok-cli rebrand` done by hand, as the baseline of the
# whole-road benchmark (whole_road.py): the same java, apktool, keytool,
# zipalign and apksigner commands with the same arguments, and the same file
# edits done with a few lines of python. The values are those of the change file that
# whole_road.py writes.
#
# usage: whole_road_by_hand.sh PROGRAM_DIR APK ASSET_DIR [EDITS]
#   EDITS  all (every setting, the default), assets (a new hot-update server,
#          port and version), identity (a new name and package) or
#          identity-icon (a new name, package and icon)
set -euo pipefail
program=$1
apk=$2
assets=$3
edits=${4:-all}
project=${apk%.apk}
name=$(basename "$apk")
export PENDROK_KEYSTORE_PASSWORD=${PENDROK_KEYSTORE_PASSWORD:-brelun}

java -jar "$program/apktool.jar" d "$apk" -o "$project" -f

python3 - "$project" "$edits" <<'PYTHON'
import re, sys
p, edits = sys.argv[1], sys.argv[2]
def edit(path, change):
    with open(f"{p}/{path}", "rb") as f: text = f.read().decode()
    with open(f"{p}/{path}", "wb") as f: f.write(change(text).encode())
def between(text, anchor, opening, closing):
    start = text.find(opening, max(text.find(anchor), 0)) + 1
    return text[start:text.find(closing, start)]
def ini(values):
    def change(text):
        for key, value in values.items():
            text = re.sub(rf"(?m)^{key}=[^\r\n]*", lambda m: f"{key}={value}", text, count=1)
        return text
    return change
if edits == "assets":
    edit("assets/updatebase/ini/autoupdate.ini", ini({"server1": "update.example.com", "port1": "9100"}))
    edit("assets/version.dat", lambda t: "2.0.0")
    sys.exit(0)
app_name = between(open(f"{p}/res/values/strings.xml", encoding="utf-8").read(), "app_name", ">", "<")
edit("res/values/strings.xml", lambda t: t.replace(app_name, "新龙城"))
def manifest(t):
    t = t.replace(app_name, "新龙城")
    start = t.find('"', t.find("package")) + 1
    return t[:start] + "com.example.rebranded" + t[t.find('"', start):]
edit("AndroidManifest.xml", manifest)
edit("apktool.yml", lambda t: re.sub(r"renameManifestPackage:[^\r\n]*", "renameManifestPackage: com.example.rebranded", t, count=1))
if edits in ("identity", "identity-icon"):
    sys.exit(0)
registration = between(open(f"{p}/smali/com/nd/commplatform/constant/Constant.smali", encoding="utf-8").read(),
                       "public static addressBaseUrl", '"', '"')
patch, backup = "http://patch.example.com/", "http://backup.example.com/"
edit("assets/updatebase/ini/autoupdate.ini", ini({"server1": "update.example.com", "port1": "9100",
     "ResAddress": patch, "BinAddress": patch, "DefaultServerIp": "10.9.8.7",
     "ResDefaultAddress": backup, "BinDefaultAddress": backup}))
edit("assets/updatebase/ini/myupdate.ini", ini({
     "ResAddressMd5": patch + "myupdate/md5.txt", "ResAddress": patch + "myupdate/",
     "ResLibAddressMd5": patch + "myupdate/libsmd5.txt", "ResLibAddress": patch + "myupdate/",
     "ResDefaultAddressMd5": backup + "myupdate/md5.txt", "ResDefaultAddress": backup + "myupdate/",
     "ResDefaultLibAddressMd5": backup + "myupdate/libsmd5.txt", "ResDefaultLibAddress": backup + "myupdate/"}))
edit("assets/version.dat", lambda t: "2.0.0")
def sdk(t):
    lines = t.split("\n")
    lines[737] = '    const-string v0, "sdk.example.com"'
    return "\n".join(lines)
edit("smali/com/lh/cn/NdlhAPICreator.smali", sdk)
edit("smali/com/nd/commplatform/constant/Constant.smali", lambda t: t.replace(registration, "http://reg.example.com/register"))
PYTHON

if [ "$edits" = identity-icon ]; then
  for density in hdpi ldpi mdpi xhdpi xxhdpi xxxhdpi; do
    cp "$assets/icon.png" "$project/res/drawable-$density/ic_launcher.png"
  done
fi
if [ "$edits" = all ]; then
  for density in hdpi ldpi mdpi xhdpi xxhdpi xxxhdpi; do
    cp "$assets/icon.png" "$project/res/drawable-$density/ic_launcher.png"
  done
  cp "$assets/background.png" "$project/res/drawable-mdpi/myloadingbg.png"
  cp "$assets/login.mp4" "$project/assets/sound/video/login.mp4"
fi

# Debian's apktool is older than 2.8 and knows no --use-aapt1, so Pendrok
# leaves the flag out there too.
java -jar "$program//apktool.jar" b "$project" -o "$project/dist/$name"
keytool -genkeypair -alias myapp -keyalg RSA -keysize 2048 -validity 3650 \
  -keystore "$program//tavo.keystore" -storepass:env PENDROK_KEYSTORE_PASSWORD \
  -keypass:env PENDROK_KEYSTORE_PASSWORD -dname "CN=MyApp,OU=Dev,O=MyOrg,C=CN" -noprompt
zipalign -p -f 4 "$project/dist/$name" "$project/dist/$name.aligned"
java -jar "$program/apksigner.jar" sign --ks "$program/tavo.keystore" \
  --ks-pass env:PENDROK_KEYSTORE_PASSWORD --out "$project/dist/new_$name" "$project/dist/$name.aligned"
rm -f "$project/dist/$name.aligned"
java -jar "$program/apksigner.jar" verify --verbose "$project/dist/new_$name" > /dev/null
rm -f "$project/dist/$name" "$project/dist/new_$name.idsig"
