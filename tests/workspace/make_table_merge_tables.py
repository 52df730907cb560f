#!/usr/bin/env python3
"""Small resource tables for the tests of the table merge, linked by Debian's
aapt2 (`aapt2 link --split`) as a store's configuration splits are:

  base.apk, base.arsc   the base: strings a_first, app_name, styled (<b>),
                        welcome in the default configuration
  fr.arsc               the French split: welcome, styled (<i>), and an array
                        fr_words, a type the base has no chunk of
  fr-other.arsc         a second French split of the same ids: app_name only
  fr-conflict.arsc      a third: welcome with another text than fr.arsc's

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
    shutil.rmtree(work)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
