#!/usr/bin/env python3
"""Split set road: `pendrok-cli rebrand` of a new name, package and icon on
the game-size client delivered as a split set, against the same change on
the same content as one package.

The sets are the sample client's split set (tests/fixtures/make_split_set.py:
aapt2's base, two language splits and a density split) with the game-size
client's 400 MB of asset bundles (make_game_client.py): KIND says where the
bundles are and how the set comes: "pack-xapk" and "pack-folder" (in an
install-time asset pack, the .xapk and the folder of
make_game_split_set.py, GAME_SET_DIR), "base-xapk" and "base-folder" (in
the base; the .xapk with the fixture's expansion file and manifest.json,
made here). The one package is the set's base with the same bundles.

Each run starts from fresh copies of the input in a fresh work folder, with
a program directory that already holds its keystore (made once, untimed),
and with nothing waiting to be written to the disk. The two sides take
turns, the one that goes first alternating; each run's output must exist
and its log must say the check passed. The figure is the ratio of the
median wall times. Prints a row of the benchmark table; exits non-zero on a
miss.

usage: split_set_road.py BIN_DIR SPLIT_SET_DIR GAME_SET_DIR [RUNS [GOAL [KIND [MEGABYTES]]]]
  SPLIT_SET_DIR: the fixture's split sets (build/.../tests/fixtures/split-set)
  GAME_SET_DIR: make_game_split_set.py's output (for the pack kinds)
"""
import os
import pathlib
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

import make_game_client

CHANGES = "[rebrand]\nappName=新龙城\npackageName=com.example.rebranded\nicon=icon.png\n"


def png(width, height, rgb):
    """A small PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def make_inputs(sets, scratch, megabytes):
    """The game-size base, the set of the given kinds around it; returns (base, xapk, folder)."""
    base = scratch / "game-base.apk"
    make_game_client.main(str(sets / "folder" / "base.apk"), str(base), megabytes)
    folder = scratch / "game-folder"
    folder.mkdir()
    for split in (sets / "folder").iterdir():
        shutil.copy2(base if split.name == "base.apk" else split, folder / split.name)
    xapk = scratch / "game.xapk"
    with zipfile.ZipFile(sets / "client.xapk") as source, zipfile.ZipFile(xapk, "w") as target:
        for info in source.infolist():
            if info.filename.endswith(".apk") and "/" not in info.filename and info.filename.startswith("com."):
                target.write(base, info.filename, compress_type=zipfile.ZIP_STORED)
            else:
                target.writestr(info, source.read(info.filename))
    return base, xapk, folder


def run(program, target, work, environment):
    command = [str(program / "pendrok-cli"), "rebrand", str(target), str(work / "changes.ini")]
    result = subprocess.run(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = result.stdout.decode(errors="replace")
    if result.returncode != 0 or "检查通过" not in out:
        sys.exit(f"split_set_road: {target.name} failed:\n{out[-3000:]}\n{result.stderr.decode(errors='replace')}")
    return pathlib.Path(out.strip().splitlines()[-1])


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    bin_dir, sets, game_sets = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    goal = float(sys.argv[5]) if len(sys.argv) > 5 else 1.3
    kind = sys.argv[6] if len(sys.argv) > 6 else "pack-xapk"
    megabytes = int(sys.argv[7]) if len(sys.argv) > 7 else 400
    if kind not in ("pack-xapk", "pack-folder", "base-xapk", "base-folder"):
        sys.exit(__doc__)
    environment = dict(os.environ, LC_ALL="C.UTF-8", PENDROK_KEYSTORE_PASSWORD="brelun")
    times = {"set": [], "package": []}
    with tempfile.TemporaryDirectory(prefix="pendrok-split-set-road-") as scratch_name:
        scratch = pathlib.Path(scratch_name)
        base, xapk, folder = make_inputs(sets, scratch, megabytes)
        the_set = {"pack-xapk": game_sets / "game.xapk", "pack-folder": game_sets / "pack",
                   "base-xapk": xapk, "base-folder": folder}[kind]
        program = scratch / "program"
        program.mkdir()
        for tool in ("pendrok-cli", "apktool.jar", "apksigner.jar"):
            shutil.copy2(bin_dir / tool, program / tool)
        (scratch / "icon.png").write_bytes(png(96, 96, (200, 40, 40)))
        # One untimed re-brand makes the keystore every run then finds.
        warm = scratch / "warm"
        warm.mkdir()
        shutil.copy2(scratch / "icon.png", warm / "icon.png")
        (warm / "changes.ini").write_text(CHANGES, encoding="utf-8")
        shutil.copy2(sets / "folder" / "base.apk", warm / "client.apk")
        run(program, warm / "client.apk", warm, environment)
        shutil.rmtree(warm)
        for trial in range(runs):
            order = ["set", "package"] if trial % 2 == 0 else ["package", "set"]
            for side in order:
                work = scratch / f"{trial}-{side}"
                work.mkdir()
                shutil.copy2(scratch / "icon.png", work / "icon.png")
                (work / "changes.ini").write_text(CHANGES, encoding="utf-8")
                if side == "package":
                    target = work / "client.apk"
                    shutil.copy2(base, target)
                elif kind.endswith("xapk"):
                    target = work / "client.xapk"
                    shutil.copy2(the_set, target)
                else:
                    target = work / "client"
                    shutil.copytree(the_set, target)
                subprocess.run(["sync"], check=True)
                start = time.perf_counter()
                output = run(program, target, work, environment)
                seconds = time.perf_counter() - start
                if not (work / output).exists() and not output.exists():
                    sys.exit(f"split_set_road: {side} made nothing at {output}")
                times[side].append(seconds)
                print(f"split_set_road: trial {trial + 1}, {side}: {seconds:.2f} s", file=sys.stderr, flush=True)
                shutil.rmtree(work)
    ours, theirs = statistics.median(times["set"]), statistics.median(times["package"])
    ratio = ours / theirs
    verdict = "pass" if ratio <= goal else "fail"
    where = "an asset pack" if kind.startswith("pack") else "the base"
    print(f"a new name, package and icon on the game-size client ({megabytes} MB in {where}) as a split set "
          f"({kind.split('-')[1]}: {ours:.2f} s, {min(times['set']):.2f}-{max(times['set']):.2f}) / the same as one package "
          f"({theirs:.2f} s, {min(times['package']):.2f}-{max(times['package']):.2f}), medians of {runs} | "
          f"<= {goal:.2f} | {ratio:.3f} | {verdict}", flush=True)
    return 0 if ratio <= goal else 1


if __name__ == "__main__":
    sys.exit(main())
