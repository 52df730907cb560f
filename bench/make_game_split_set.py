#!/usr/bin/env python3
"""The game-size client as a store delivers it: the sample client's split
set (tests/fixtures/make_split_set.py: a base, two language splits, a density
split) with 400 MB of stored asset bundles of random bytes
(assets/bundles/bundle-NNN.bundle, as make_game_client.py makes them), in an
install-time asset pack (a split `gamedata` linked by aapt2) or in the base.
The bytes come from a fixed seed: the same arguments give the same set.

Writes into OUTPUT_DIR:
  pack/         the splits and gamedata.apk, the asset pack holding the bundles
  base/         the splits, the base holding the bundles
  game.xapk     pack/ as an .xapk (manifest.json listing every split)

usage: make_game_split_set.py SPLIT_SET_DIR FRAMEWORK_APK OUTPUT_DIR [MEGABYTES [BUNDLES]]
"""
import json
import random
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

PACKAGE = "com.sample.longcheng"


def add_bundles(apk, megabytes, bundles):
    total = int(megabytes) * 1000 * 1000
    count = int(bundles)
    noise = random.Random(22)
    with zipfile.ZipFile(apk, "a", compression=zipfile.ZIP_STORED) as package:
        for index in range(count):
            size = total // count + 2 * index + 1
            info = zipfile.ZipInfo(f"assets/bundles/bundle-{index:03}.bundle", date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_STORED
            info.external_attr = 0o644 << 16
            package.writestr(info, noise.randbytes(size))


def asset_pack(framework, work):
    work.mkdir(parents=True, exist_ok=True)
    manifest = work / "AndroidManifest.xml"
    manifest.write_text(
        '<?xml version="1.0" encoding="utf-8"?>\n'
        '<manifest xmlns:android="http://schemas.android.com/apk/res/android" '
        f'package="{PACKAGE}" split="gamedata" android:versionCode="105" android:isFeatureSplit="true">\n'
        '    <application android:hasCode="false"/>\n</manifest>\n', encoding="utf-8")
    apk = work / "gamedata.apk"
    subprocess.run(["aapt2", "link", "-o", str(apk), "-I", str(framework), "--manifest", str(manifest)], check=True)
    return apk


def main(set_dir, framework, output, megabytes=400, bundles=40):
    set_dir, framework, output = Path(set_dir), Path(framework), Path(output)
    shutil.rmtree(output, ignore_errors=True)
    output.mkdir(parents=True)
    pack = output / "pack"
    shutil.copytree(set_dir / "folder", pack)
    made = asset_pack(framework, output / "work")
    add_bundles(made, megabytes, bundles)
    shutil.move(made, pack / "gamedata.apk")
    base = output / "base"
    shutil.copytree(set_dir / "folder", base)
    add_bundles(base / "base.apk", megabytes, bundles)
    shutil.rmtree(output / "work")

    with zipfile.ZipFile(set_dir / "client.xapk") as source:
        manifest = json.loads(source.read("manifest.json"))
        obb = [name for name in source.namelist() if name.startswith("Android/obb/")]
        with zipfile.ZipFile(output / "game.xapk", "w", zipfile.ZIP_STORED) as xapk:
            names = {"base.apk": f"{PACKAGE}.apk"}
            for apk in sorted(pack.glob("*.apk")):
                name = names.get(apk.name, apk.name.replace("split_config.", "config."))
                xapk.write(apk, name)
                if apk.name == "gamedata.apk":
                    manifest["split_apks"].append({"file": name, "id": "gamedata"})
            for name in obb:
                xapk.writestr(name, source.read(name))
            xapk.writestr("manifest.json", json.dumps(manifest, ensure_ascii=False, indent=2))


if __name__ == "__main__":
    if not 4 <= len(sys.argv) <= 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
