#!/usr/bin/env python3
"""Batch of in-place variants: `pendrok-cli batch` making 4 variants of the
sample client that each go into the package in place (a new name, package,
servers and icon; no setting kept in code, so no tool runs but keytool)
against 4 `pendrok-cli rebrand` runs one after another, each its own variant.

As batch_road.py: each trial starts from a fresh program directory and
fresh copies of the package; the batch runs with its default number of jobs;
the two sides take turns, the one that goes first alternating; every
variant's signed package must exist on both sides, and every log must say
that the package was edited in place. The program directory holds its
keystore already (made once before the first trial, copied into each), so
that the figure measures the variants' own work: keytool's JVM (0.5-1.7 s)
is the same on both sides and longer than all the rest on a client this
small. With KEYSTORE "fresh" each side makes it, as in batch_road.py (shown
for scale). The figure is the ratio of the median wall times. Prints a row of
the benchmark table; exits non-zero on a miss.

usage: batch_in_place.py BIN_DIR APK APKTOOL_DATA_HOME [RUNS [VARIANTS [GOAL [KEYSTORE]]]]
  APK: the client's package, with the project it was packed from beside it
  (for the icon). KEYSTORE: "kept" (the default) or "fresh".
"""
import os
import pathlib
import shutil
import statistics
import sys
import tempfile
import time

import batch_road

VARIANT = """[rebrand]
appName=变体{i}
packageName=com.example.variant{i}
hotUpdateIp=update{i}.example.com
port=91{i:02d}
patchAddress=http://patch{i}.example.com/
icon=icon.png
"""

IN_PLACE_LINE = "直接修改安装包的清单、资源表和文件（未调用apktool）"


def in_place_everywhere(logs):
    """The first log that does not say the package was edited in place, or None."""
    for log in logs:
        if IN_PLACE_LINE not in log.read_text(encoding="utf-8", errors="replace"):
            return log
    return None


def main():
    bin_dir, apk, data_home = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    variants = int(sys.argv[5]) if len(sys.argv) > 5 else 4
    goal = float(sys.argv[6]) if len(sys.argv) > 6 else 0.6
    keystore_kept = (sys.argv[7] if len(sys.argv) > 7 else "kept") == "kept"
    batch_road.VARIANT = VARIANT
    environment = dict(os.environ, XDG_DATA_HOME=str(data_home), LC_ALL="C.UTF-8",
                       PENDROK_KEYSTORE_PASSWORD="brelun")
    times = {"batch": [], "rebrands": []}
    with tempfile.TemporaryDirectory(prefix="pendrok-batch-in-place-") as scratch:
        keystore = None
        if keystore_kept:
            # One re-brand, untimed, makes the keystore every trial then starts with.
            work = pathlib.Path(scratch) / "keystore"
            program, client, files = batch_road.prepare(work, bin_dir, apk, 1)
            batch_road.rebrands(work, program, client, files, environment)
            keystore = pathlib.Path(scratch) / "tavo.keystore"
            shutil.copy2(program / "tavo.keystore", keystore)
            shutil.rmtree(work)
        for trial in range(runs):
            order = ["batch", "rebrands"] if trial % 2 == 0 else ["rebrands", "batch"]
            for side in order:
                work = pathlib.Path(scratch) / f"{trial}-{side}"
                program, client, files = batch_road.prepare(work, bin_dir, apk, variants)
                if keystore:
                    shutil.copy2(keystore, program / "tavo.keystore")
                start = time.perf_counter()
                if side == "batch":
                    outputs = batch_road.batch(work, program, client, files, environment)
                else:
                    outputs = batch_road.rebrands(work, program, client, files, environment)
                seconds = time.perf_counter() - start
                missing = [str(o) for o in outputs if not o.is_file()]
                if missing:
                    sys.exit(f"batch_in_place: {side} made no package at {missing[0]}")
                if side == "batch":
                    other = in_place_everywhere(work / "out" / "logs" / f"{f.stem}.log" for f in files)
                    if other:
                        sys.exit(f"batch_in_place: a variant did not go in place: {other}")
                times[side].append(seconds)
                print(f"batch_in_place: trial {trial + 1}, {side}: {seconds:.2f} s", file=sys.stderr, flush=True)
                shutil.rmtree(work)
    ours, theirs = statistics.median(times["batch"]), statistics.median(times["rebrands"])
    ratio = ours / theirs
    verdict = "pass" if ratio <= goal else "fail"
    keystore_words = "keystore in place" if keystore_kept else "keystore made on both sides"
    print(f"batch of {variants} in-place variants of the sample client ({keystore_words}): "
          f"pendrok-cli batch ({ours:.2f} s, "
          f"{min(times['batch']):.2f}-{max(times['batch']):.2f}) / {variants} pendrok-cli rebrand one after another "
          f"({theirs:.2f} s, {min(times['rebrands']):.2f}-{max(times['rebrands']):.2f}), medians of {runs} | "
          f"<= {goal:.2f} | {ratio:.3f} | {verdict}", flush=True)
    return 0 if ratio <= goal else 1


if __name__ == "__main__":
    sys.exit(main())
