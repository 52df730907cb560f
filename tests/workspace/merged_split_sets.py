#!/usr/bin/env python3
"""The universal package of each split set of the sample client, made by
Pendrok and judged by the machine's own tools, never by Pendrok's readers:

- the merged package (merge_split_set) holds every split's resources: the
  values `aapt2 dump resources` lists for the base and its splits are the
  values it lists for the merged package, every string of every language
  and every density's picture, the picture files with their bytes;
- it holds every other file of every split with its bytes (assets, the
  processor split's library, page-aligned as it was stored), and
  `aapt2 dump badging` and the manifest's tree show no split requirement;
- `pendrok-cli rebrand SET CHANGES.ini --merge` makes dist/new_<name>.apk,
  which apksigner verifies, whose label is new in every configuration, and
  which `pendrok-cli check` passes against the merged package it was made
  from; `batch ... --merge` makes OUTDIR/<variant>.apk the same way;
- a set that cannot be merged (damaged, or a split with code) is refused
  with its reason and nothing is written.

usage: merged_split_sets.py CLI_BIN_DIR MERGE_TOOL SPLIT_SET_DIR FRAMEWORK_APK WORK
"""

import re
import shutil
import struct
import subprocess
import sys
import zipfile
from pathlib import Path

PACKAGE = "com.sample.longcheng"
NEW_NAME = "合并之城"
NEW_PACKAGE = "com.merged.city"
LIBRARY = "lib/arm64-v8a/libgame.so"
PACK_ASSET = "assets/gamedata/level-01.bin"
SPLIT_ATTRIBUTES = ("isSplitRequired", "requiredSplitTypes", "splitTypes")
SPLIT_META_DATA = ("com.android.vending.splits.required", "com.android.vending.splits",
                   "com.android.dynamic.apk.fused.modules", "com.android.stamp.")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


def run(*command, **options):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True, **options)


def resource_values(apk):
    """(resource, value line) of every value `aapt2 dump resources` lists."""
    dumped = run("aapt2", "dump", "resources", apk)
    if dumped.returncode != 0:
        raise SystemExit(f"aapt2 cannot dump {apk}: {dumped.stderr}")
    values = set()
    resource = None
    for line in dumped.stdout.splitlines():
        found = re.match(r"\s*resource 0x[0-9a-f]{8} (\S+)", line)
        if found:
            resource = found.group(1)
        elif resource and line.startswith("      ") and line.strip().startswith("("):
            values.add((resource, line.strip()))
        elif not line.startswith("      "):
            resource = None
    return values


def data_offset(archive_path, info):
    with open(archive_path, "rb") as archive:
        archive.seek(info.header_offset)
        header = archive.read(30)
        name_length, extra_length = struct.unpack("<HH", header[26:30])
        return info.header_offset + 30 + name_length + extra_length


def split_packages(set_path, work):
    """The packages of the set as files: a folder's, or a container's taken out."""
    if set_path.is_dir():
        return sorted(set_path.glob("*.apk"))
    out = work / "parts"
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    packages = []
    with zipfile.ZipFile(set_path) as container:
        for name in container.namelist():
            if name.endswith(".apk") and "/" not in name:
                (out / name).write_bytes(container.read(name))
                packages.append(out / name)
    return packages


def make_split(framework, work, name, split, files, feature=False):
    """A split package linked by aapt2 (its manifest and an empty table) with files added."""
    folder = work / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    feature_attribute = ' android:isFeatureSplit="true"' if feature else ""
    (folder / "AndroidManifest.xml").write_text(
        '<?xml version="1.0" encoding="utf-8"?>\n'
        '<manifest xmlns:android="http://schemas.android.com/apk/res/android" '
        f'package="{PACKAGE}" split="{split}" android:versionCode="105"{feature_attribute}>\n'
        '    <application android:hasCode="false"/>\n</manifest>\n', encoding="utf-8")
    apk = folder / f"{name}.apk"
    linked = run("aapt2", "link", "-o", apk, "-I", framework, "--manifest", folder / "AndroidManifest.xml")
    if linked.returncode != 0:
        raise SystemExit(f"aapt2 cannot link {name}: {linked.stderr}")
    with zipfile.ZipFile(apk, "a") as package:
        for entry, content, stored in files:
            package.writestr(zipfile.ZipInfo(entry, (2024, 1, 1, 0, 0, 0)), content,
                             zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED)
    return apk


def library_bytes():
    return b"\x7fELF" + bytes(range(256)) * 64


def pack_bytes():
    return bytes((i * 7) % 251 for i in range(300000))


def judge_merged(set_path, merged, work):
    """The merged package against the set's packages, by aapt2 and zipfile."""
    label = set_path.name
    packages = split_packages(set_path, work)
    expected = set()
    for apk in packages:
        expected |= resource_values(apk)
    got = resource_values(merged)
    check(expected - got == set(), f"{label}: values of the splits missing from the merged table: "
                                   f"{sorted(expected - got)[:5]}")
    check(got - expected == set(), f"{label}: values in the merged table that no split has: "
                                   f"{sorted(got - expected)[:5]}")
    # Every language's label and every density's icon, as the dump names them.
    for config, value in (("()", '"龙城霸业"'), ("(fr)", '"Cité du Dragon"'), ("(zh-rTW)", '"龍城霸業"')):
        check(("string/app_name", f"{config} {value}") in got, f"{label}: app_name {config} is not {value}")
    for density in ("xxhdpi", "xxxhdpi"):
        check(any(resource == "drawable/ic_launcher" and value.startswith(f"({density})") for resource, value in got),
              f"{label}: the icon has no {density} picture")
    with zipfile.ZipFile(merged) as universal:
        names = set(universal.namelist())
        for apk in packages:
            with zipfile.ZipFile(apk) as split:
                for info in split.infolist():
                    name = info.filename
                    if name in ("AndroidManifest.xml", "resources.arsc") or name.startswith("META-INF/"):
                        continue
                    if check(name in names, f"{label}: {apk.name}'s {name} is not in the merged package"):
                        check(universal.read(name) == split.read(name), f"{label}: {name} has other bytes")
        check(not any(name.startswith("META-INF/") and name.endswith((".SF", ".RSA", ".MF")) for name in names),
              f"{label}: the merged package keeps an old signature")
        check(universal.getinfo("resources.arsc").compress_type == zipfile.ZIP_STORED,
              f"{label}: resources.arsc is not stored")
        check(data_offset(merged, universal.getinfo("resources.arsc")) % 4 == 0,
              f"{label}: resources.arsc is not 4-aligned")
        if LIBRARY in names:
            check(data_offset(merged, universal.getinfo(LIBRARY)) % 4096 == 0,
                  f"{label}: the stored library is not page-aligned")
    badging = run("aapt2", "dump", "badging", merged)
    check(badging.returncode == 0, f"{label}: aapt2 cannot read the merged package: {badging.stderr}")
    check("split" not in badging.stdout.lower(), f"{label}: the badging names splits")
    tree = run("aapt2", "dump", "xmltree", "--file", "AndroidManifest.xml", merged).stdout
    for word in SPLIT_ATTRIBUTES + SPLIT_META_DATA:
        check(word not in tree, f"{label}: the merged manifest keeps {word}")
    check("game.title" in tree, f"{label}: the merged manifest lost the client's own meta-data")


def program_directory(bin_dir, work):
    program = work / "program"
    shutil.rmtree(program, ignore_errors=True)
    program.mkdir(parents=True)
    for tool in ("pendrok-cli", "apktool.jar", "apksigner.jar"):
        shutil.copy2(bin_dir / tool, program / tool)
    return program / "pendrok-cli"


def judge_road(cli, set_path, merged, changes, work):
    label = set_path.name
    rebrand = run(cli, "rebrand", set_path, changes, "--merge")
    if not check(rebrand.returncode == 0, f"{label}: rebrand --merge failed: {rebrand.stdout[-600:]} {rebrand.stderr}"):
        return
    signed = Path(rebrand.stdout.strip().splitlines()[-1])
    name = set_path.name if set_path.is_dir() else set_path.stem
    check(signed.name == f"new_{name}.apk" and signed.parent.name == "dist", f"{label}: the package is {signed}")
    # A folder's project lies beside it, as its set's re-brand's does.
    project = f"{name}.pendrok" if set_path.is_dir() else name
    check(signed.parent.parent == set_path.parent / project, f"{label}: the project is {signed.parent.parent}")
    verified = run("apksigner", "verify", signed)
    check(verified.returncode == 0, f"{label}: apksigner does not verify {signed}: {verified.stderr}")
    check(f"package: name='{NEW_PACKAGE}'" in run("aapt2", "dump", "badging", signed).stdout,
          f"{label}: the package is not {NEW_PACKAGE}")
    labels = {value for resource, value in resource_values(signed) if resource == "string/app_name"}
    check(labels == {f'() "{NEW_NAME}"', f'(fr) "{NEW_NAME}"', f'(zh-rTW) "{NEW_NAME}"'},
          f"{label}: the labels are {sorted(labels)}")
    checked = run(cli, "check", signed, merged, "--name", NEW_NAME, "--package", NEW_PACKAGE)
    check(checked.returncode == 0, f"{label}: check against the merged package fails: {checked.stdout}")
    # The check can fail: the same package against another name.
    wrong = run(cli, "check", signed, merged, "--name", "别的名字")
    check(wrong.returncode == 1, f"{label}: check passes a wrong name")
    leftovers = [path for path in set_path.parent.iterdir() if path.name.endswith("-set")]
    check(not leftovers, f"{label}: the merge's work is left: {leftovers}")


def main(bin_dir, merge_tool, set_dir, framework, work):
    bin_dir, merge_tool, set_dir, framework, work = map(Path, (bin_dir, merge_tool, set_dir, framework, work))
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    sets = work / "sets"
    sets.mkdir()
    for name in ("client.xapk", "client.apks", "client.apkm"):
        shutil.copy2(set_dir / name, sets / name)
    shutil.copytree(set_dir / "folder", sets / "folder")
    # The folder with a processor split (a stored library) and an asset pack.
    extended = sets / "extended"
    shutil.copytree(set_dir / "folder", extended)
    make = work / "made"
    shutil.copy2(make_split(framework, make, "split_config.arm64_v8a", "config.arm64_v8a",
                            [(LIBRARY, library_bytes(), True)]), extended / "split_config.arm64_v8a.apk")
    shutil.copy2(make_split(framework, make, "gamedata", "gamedata", [(PACK_ASSET, pack_bytes(), True)],
                            feature=True), extended / "gamedata.apk")

    cli = program_directory(bin_dir, work)
    changes = work / "changes.ini"
    changes.write_text(f"[rebrand]\nappName={NEW_NAME}\npackageName={NEW_PACKAGE}\n", encoding="utf-8")
    for name in ("client.xapk", "client.apks", "client.apkm", "folder", "extended"):
        set_path = sets / name
        merged = work / f"merged-{name}.apk"
        made = run(merge_tool, set_path, work / f"merge-{name}", merged)
        if not check(made.returncode == 0, f"{name}: not merged: {made.stdout}"):
            continue
        judge_merged(set_path, merged, work / f"judge-{name}")
        judge_road(cli, set_path, merged, changes, work)
    with zipfile.ZipFile(work / "merged-extended.apk") as universal:
        check(universal.read(LIBRARY) == library_bytes(), "the processor split's library is not in the package")
        check(universal.read(PACK_ASSET) == pack_bytes(), "the asset pack's asset is not in the package")

    # A batch of one variant of the .xapk.
    out = work / "batch-out"
    variant = work / "merged-variant.ini"
    shutil.copy2(changes, variant)
    batch = run(cli, "batch", sets / "client.xapk", out, variant, "--merge")
    check(batch.returncode == 0, f"batch --merge failed: {batch.stdout} {batch.stderr}")
    check(run("apksigner", "verify", out / "merged-variant.apk").returncode == 0,
          "apksigner does not verify the batch's variant")
    check(not (out / "work").exists(), "the batch leaves its work")

    # Sets that cannot be merged: refused with the reason, nothing written.
    refused = {name: sets / "refused" / name for name in
               ("no-base.apks", "mixed-versions.apks", "damaged-split.apks", "truncated.xapk", "json-not-json.xapk")}
    (sets / "refused").mkdir()
    for name, path in refused.items():
        shutil.copy2(set_dir / "damaged" / name, path)
    coded = sets / "refused" / "coded"
    shutil.copytree(set_dir / "folder", coded)
    shutil.copy2(make_split(framework, make, "feature", "feature", [("classes.dex", b"dex\n035\0", False)],
                            feature=True), coded / "feature.apk")
    refused["coded"] = coded
    for name, path in refused.items():
        before = sorted(p.name for p in path.parent.iterdir())
        result = run(cli, "rebrand", path, changes, "--merge")
        check(result.returncode == 1, f"{name}: exit {result.returncode}, not 1")
        check(result.stderr.startswith("pendrok-cli: ") and len(result.stderr.strip()) > len("pendrok-cli: "),
              f"{name}: no reason: {result.stderr!r}")
        check(sorted(p.name for p in path.parent.iterdir()) == before, f"{name}: something was written")
    check("classes.dex" in run(cli, "rebrand", coded, changes, "--merge").stderr, "the split with code is not named")
    refused_batch = run(cli, "batch", refused["coded"], work / "refused-out", variant, "--merge")
    check(refused_batch.returncode == 1 and "classes.dex" in refused_batch.stderr,
          f"the batch of a set with code: {refused_batch.returncode} {refused_batch.stderr}")
    check(not (work / "refused-out").exists(), "the refused batch made its output directory")
    plain = run(cli, "rebrand", sets / "folder" / "base.apk", changes, "--merge")
    check(plain.returncode == 2, f"--merge of a single package is no usage error: {plain.returncode}")

    if failures:
        sys.exit(f"{len(failures)} failures")
    print("every merged set is sound")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
