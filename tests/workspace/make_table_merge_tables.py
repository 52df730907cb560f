#!/usr/bin/env python3
"""Small resource tables for the tests of the table merge, linked by Debian's
aapt2 (`aapt2 link --split`) as a store's configuration splits are:

  base.apk, base.arsc   the base: strings a_first, app_name, styled (<b>),
                        welcome in the default configuration
  fr.arsc               the French split: welcome, styled (<i>), and an array
                        fr_words, a type the base has no chunk of
  fr-other.arsc         a second French split of the same ids: app_name only
  fr-conflict.arsc      a third: welcome with another text than fr.arsc's
  store-manifest.xml    a base's binary manifest as a store's set carries it:
                        isSplitRequired on <manifest> and <application>, the
                        meta-data of splits and of the source stamp among the
                        client's own meta-data and an activity

The splits' global pools and key pools are their own, so a string's or a
key's index there names another one in the base's pools.

usage: make_table_merge_tables.py FRAMEWORK_APK OUTPUT_DIR
"""

import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

MANIFEST = ('<manifest xmlns:android="http://schemas.android.com/apk/res/android" package="com.table.merge">'
            '<application android:label="@string/app_name"/></manifest>\n')
DEFAULT = """<resources>
  <string name="a_first">First</string>
  <string name="app_name">Name</string>
  <string name="styled"><b>Bold</b> text</string>
  <string name="welcome">Welcome</string>
</resources>
"""
FRENCH = {
    "fr": """<resources>
  <string name="welcome">Bienvenue</string>
  <string name="styled"><i>Gras</i> texte</string>
  <string-array name="fr_words"><item>un</item><item>deux</item></string-array>
</resources>
""",
    "fr-other": """<resources>
  <string name="app_name">Nom</string>
</resources>
""",
    "fr-conflict": """<resources>
  <string name="welcome">Autre bienvenue</string>
</resources>
""",
}


STORE_MANIFEST = """<manifest xmlns:android="http://schemas.android.com/apk/res/android" package="com.table.merge"
    android:isSplitRequired="true">
  <application android:label="@string/app_name" android:isSplitRequired="true">
    <meta-data android:name="com.android.vending.splits.required" android:value="true"/>
    <meta-data android:name="com.android.stamp.source" android:value="https://store.example/"/>
    <meta-data android:name="keep.me" android:value="kept"/>
    <meta-data android:name="com.android.stamp.type" android:value="STAMP_TYPE_DISTRIBUTION_APK"/>
    <meta-data android:name="com.android.vending.splits" android:resource="@xml/splits0"/>
    <activity android:name=".Main"><meta-data android:name="com.android.vending.splits" android:value="x"/></activity>
    <meta-data android:name="com.android.dynamic.apk.fused.modules" android:value="base"/>
  </application>
</manifest>
"""
SPLITS_XML = '<splits xmlns:android="http://schemas.android.com/apk/res/android"/>\n'


def run(*command):
    subprocess.run([str(part) for part in command], check=True, stdout=subprocess.DEVNULL)


def link(framework, work, name, french, ids_in=None, ids_out=None):
    res = work / name / "res"
    (res / "values").mkdir(parents=True)
    (res / "values-fr").mkdir()
    (res / "values" / "strings.xml").write_text(DEFAULT, encoding="utf-8")
    (res / "values-fr" / "strings.xml").write_text(french, encoding="utf-8")
    manifest = work / name / "AndroidManifest.xml"
    manifest.write_text(MANIFEST, encoding="utf-8")
    compiled = work / name / "res.zip"
    run("aapt2", "compile", "--dir", res, "-o", compiled)
    base = work / name / "base.apk"
    split = work / name / "split.apk"
    command = ["aapt2", "link", "-o", base, "-I", framework, "--manifest", manifest, compiled,
               "--no-resource-removal", "--split", f"{split}:fr"]
    command += ["--stable-ids", ids_in] if ids_in else ["--emit-ids", ids_out]
    run(*command)
    return base, split


def table(apk):
    with zipfile.ZipFile(apk) as package:
        return package.read("resources.arsc")


def main(framework, output):
    framework, output = Path(framework), Path(output)
    shutil.rmtree(output, ignore_errors=True)
    work = output / "work"
    work.mkdir(parents=True)
    ids = work / "ids.txt"
    base, split = link(framework, work, "fr", FRENCH["fr"], ids_out=ids)
    shutil.copy2(base, output / "base.apk")
    (output / "base.arsc").write_bytes(table(base))
    (output / "fr.arsc").write_bytes(table(split))
    for name in ("fr-other", "fr-conflict"):
        _, other = link(framework, work, name, FRENCH[name], ids_in=ids)
        (output / f"{name}.arsc").write_bytes(table(other))
    store = work / "store"
    (store / "res" / "values").mkdir(parents=True)
    (store / "res" / "xml").mkdir()
    (store / "res" / "values" / "strings.xml").write_text(DEFAULT, encoding="utf-8")
    (store / "res" / "xml" / "splits0.xml").write_text(SPLITS_XML, encoding="utf-8")
    (store / "AndroidManifest.xml").write_text(STORE_MANIFEST, encoding="utf-8")
    run("aapt2", "compile", "--dir", store / "res", "-o", store / "res.zip")
    run("aapt2", "link", "-o", store / "store.apk", "-I", framework, "--manifest", store / "AndroidManifest.xml",
        store / "res.zip")
    with zipfile.ZipFile(store / "store.apk") as package:
        (output / "store-manifest.xml").write_bytes(package.read("AndroidManifest.xml"))
    shutil.rmtree(work)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
