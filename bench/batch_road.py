#!/usr/bin/env python3
"""Batch road: `pendrok-cli batch` making 8 variants of a client against 8
`pendrok-cli rebrand` runs one after another, each its own variant.

Each trial starts from a fresh program directory (pendrok-cli and the two
launcher jars, no keystore) and fresh copies of the package, so both sides
make the keystore once and sign every variant. The variants differ in name,
package and servers; the batch runs with its default number of jobs (the
number of processors). The two sides take turns, the one that goes first
alternating. Every variant's signed package must exist on both sides. The
figure is the ratio of the median wall times; the spread of each side is
printed beside it. Prints a row of the benchmark table; exits non-zero on a
miss.

usage: batch_road.py BIN_DIR APK APKTOOL_DATA_HOME [RUNS [VARIANTS [GOAL]]]
  APK: the client's package, with the project it was packed from beside it
  (for the icon).
"""
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

VARIANT = """[rebrand]
appName=变体{i}
packageName=com.example.variant{i}
hotUpdateIp=update{i}.example.com
port=91{i:02d}
patchAddress=http://patch{i}.example.com/
registrationAddress=http://reg{i}.example.com/register
icon=icon.png
"""


def prepare(work, bin_dir, apk, variants):
    """A fresh program directory, package and change files; returns (program, client, change files)."""
    program = work / "program"
    program.mkdir(parents=True)
    for tool in ("pendrok-cli", "apktool.jar", "apksigner.jar"):
        shutil.copy2(bin_dir / tool, program / tool)
    shutil.copy2(apk.with_suffix("") / "res/drawable-hdpi/ic_launcher.png", work / "icon.png")
    files = []
    for i in range(1, variants + 1):
        path = work / f"v{i}.ini"
        path.write_text(VARIANT.format(i=i), encoding="utf-8")
        files.append(path)
    client = work / "client.apk"
    shutil.copy2(apk, client)
    return program, client, files


def run(command, environment):
    result = subprocess.run(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.exit(f"batch_road: {' '.join(command[:2])} failed:\n{result.stderr.decode(errors='replace')}")


def batch(work, program, client, files, environment):
    run([str(program / "pendrok-cli"), "batch", str(client), str(work / "out")] + [str(f) for f in files],
        environment)
    return [work / "out" / f"{f.stem}.apk" for f in files]


def rebrands(work, program, client, files, environment):
    outputs = []
    for f in files:
        # Each variant from its own copy of the package, as an operator re-brands one after another.
        variant = work / f.stem
        variant.mkdir()
        apk = variant / "client.apk"
        shutil.copy2(client, apk)
        run([str(program / "pendrok-cli"), "rebrand", str(apk), str(f)], environment)
        outputs.append(variant / "client/dist/new_client.apk")
    return outputs


def main():
    bin_dir, apk, data_home = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    variants = int(sys.argv[5]) if len(sys.argv) > 5 else 8
    goal = float(sys.argv[6]) if len(sys.argv) > 6 else 0.35
    environment = dict(os.environ, XDG_DATA_HOME=str(data_home), LC_ALL="C.UTF-8",
                       PENDROK_KEYSTORE_PASSWORD="brelun")
    times = {"batch": [], "rebrands": []}
    with tempfile.TemporaryDirectory(prefix="pendrok-batch-road-") as scratch:
        for trial in range(runs):
            order = ["batch", "rebrands"] if trial % 2 == 0 else ["rebrands", "batch"]
            for side in order:
                work = pathlib.Path(scratch) / f"{trial}-{side}"
                program, client, files = prepare(work, bin_dir, apk, variants)
                start = time.perf_counter()
                outputs = (batch if side == "batch" else rebrands)(work, program, client, files, environment)
                seconds = time.perf_counter() - start
                missing = [str(o) for o in outputs if not o.is_file()]
                if missing:
                    sys.exit(f"batch_road: {side} made no package at {missing[0]}")
                times[side].append(seconds)
                print(f"batch_road: trial {trial + 1}, {side}: {seconds:.2f} s", file=sys.stderr, flush=True)
                shutil.rmtree(work)
    ours, theirs = statistics.median(times["batch"]), statistics.median(times["rebrands"])
    ratio = ours / theirs
    verdict = "pass" if ratio <= goal else "fail"
    print(f"batch of {variants} variants of the sample client: pendrok-cli batch ({ours:.2f} s, "
          f"{min(times['batch']):.2f}-{max(times['batch']):.2f}) / {variants} pendrok-cli rebrand one after another "
          f"({theirs:.2f} s, {min(times['rebrands']):.2f}-{max(times['rebrands']):.2f}), medians of {runs} | "
          f"<= {goal:.2f} | {ratio:.3f} | {verdict}", flush=True)
    return 0 if ratio <= goal else 1


if __name__ == "__main__":
    sys.exit(main())
