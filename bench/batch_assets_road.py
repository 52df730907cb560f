#!/usr/bin/env python3
"""Assets-only batch on a game-size client: `pendrok-cli batch` making
VARIANTS variants that change only assets (a hot-update server, port and
version each) against the same number of bare roads by hand
(whole_road_by_hand.sh with the assets edits: apktool d, the edit, apktool b,
zipalign -p 4, apksigner sign and verify, java's defaults).

Trials alternate the side that goes first; each side starts from a fresh
program directory (so both make a keystore), and every timed run with nothing
waiting to be written to the disk. BARE_RUNS (default: VARIANTS)
bare roads run per trial and their time is scaled to VARIANTS roads, so that
a trial on a slow machine need not take many minutes. Besides the time, the
bytes the batch wrote to files (the kernel's write_bytes of its whole process
tree, temporary files included) are compared with the bytes of its output
packages. Prints two rows of the benchmark table; exits non-zero on a miss.

usage: batch_assets_road.py BIN_DIR GAME_APK APKTOOL_DATA_HOME [RUNS [VARIANTS [GOAL [BYTES_GOAL [BARE_RUNS]]]]]
"""
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
VARIANT = "[rebrand]\nhotUpdateIp=update{i}.example.com\nport=91{i:02d}\nversion=2.0.{i}\n"


def fresh_program(work, bin_dir):
    program = work / "program"
    program.mkdir(parents=True)
    for tool in ("pendrok-cli", "apktool.jar", "apksigner.jar"):
        shutil.copy2(bin_dir / tool, program / tool)
    return program


def written_bytes(command, environment):
    """(seconds, write_bytes of the command's whole tree): bash reaps the
    command, so its own I/O count holds the tree's, read before bash ends."""
    script = '"$@" > /dev/null 2> "$PENDROK_BENCH_ERR" || exit $?; grep ^write_bytes /proc/$$/io'
    start = time.perf_counter()
    result = subprocess.run(["bash", "-c", script, "bash"] + command, env=environment, stdout=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"batch_assets_road: {command[0]} failed:\n{pathlib.Path(environment['PENDROK_BENCH_ERR']).read_text()}")
    return seconds, int(result.stdout.split()[-1])


def main():
    bin_dir, apk, data_home = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    variants = int(sys.argv[5]) if len(sys.argv) > 5 else 8
    goal = float(sys.argv[6]) if len(sys.argv) > 6 else 0.15
    bytes_goal = float(sys.argv[7]) if len(sys.argv) > 7 else 2.2
    bare_runs = int(sys.argv[8]) if len(sys.argv) > 8 else variants
    times = {"batch": [], "bare": []}
    ratios_written = []
    with tempfile.TemporaryDirectory(prefix="pendrok-batch-assets-") as scratch:
        environment = dict(os.environ, XDG_DATA_HOME=str(data_home), LC_ALL="C.UTF-8",
                           PENDROK_KEYSTORE_PASSWORD="brelun", PENDROK_BENCH_ERR=str(pathlib.Path(scratch) / "err"))
        for trial in range(runs):
            order = ["batch", "bare"] if trial % 2 == 0 else ["bare", "batch"]
            for side in order:
                work = pathlib.Path(scratch) / f"{trial}-{side}"
                program = fresh_program(work, bin_dir)
                if side == "batch":
                    files = []
                    for i in range(1, variants + 1):
                        path = work / f"v{i}.ini"
                        path.write_text(VARIANT.format(i=i), encoding="utf-8")
                        files.append(str(path))
                    client = work / "client.apk"
                    shutil.copy2(apk, client)
                    os.sync()  # nothing of the runs before left waiting to be written
                    seconds, written = written_bytes(
                        [str(program / "pendrok-cli"), "batch", str(client), str(work / "out")] + files, environment)
                    outputs = [work / "out" / f"v{i}.apk" for i in range(1, variants + 1)]
                    missing = [str(o) for o in outputs if not o.is_file()]
                    if missing:
                        sys.exit(f"batch_assets_road: the batch made no package at {missing[0]}")
                    ratios_written.append(written / sum(o.stat().st_size for o in outputs))
                    print(f"batch_assets_road: trial {trial + 1}, batch: {seconds:.2f} s, "
                          f"written {written / 1e6:.0f} MB ({ratios_written[-1]:.2f} x the packages)",
                          file=sys.stderr, flush=True)
                else:
                    seconds = 0.0
                    for road in range(bare_runs):
                        road_work = work / f"road{road}"
                        road_work.mkdir()
                        shutil.copy2(apk, road_work / "client.apk")
                        (road_work / "assets").mkdir()
                        if (program / "tavo.keystore").exists():
                            (program / "tavo.keystore").unlink()  # each bare road makes its keystore
                        os.sync()
                        start = time.perf_counter()
                        result = subprocess.run(["bash", str(HERE / "whole_road_by_hand.sh"), str(program),
                                                 str(road_work / "client.apk"), str(road_work / "assets"), "assets"],
                                                env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                        seconds += time.perf_counter() - start
                        if result.returncode != 0:
                            sys.exit(f"batch_assets_road: the bare road failed:\n{result.stderr.decode(errors='replace')}")
                        shutil.rmtree(road_work)
                    seconds *= variants / bare_runs
                    print(f"batch_assets_road: trial {trial + 1}, {variants} bare roads: {seconds:.2f} s",
                          file=sys.stderr, flush=True)
                times[side].append(seconds)
                shutil.rmtree(work)
    ours, theirs = statistics.median(times["batch"]), statistics.median(times["bare"])
    ratio = ours / theirs
    written = statistics.median(ratios_written)
    verdict = "pass" if ratio <= goal else "fail"
    written_verdict = "pass" if written <= bytes_goal else "fail"
    scaled = "" if bare_runs == variants else f", {bare_runs} bare roads a trial scaled to {variants}"
    print(f"batch of {variants} assets-only variants of the game-size client: pendrok-cli batch ({ours:.2f} s, "
          f"{min(times['batch']):.2f}-{max(times['batch']):.2f}) / {variants} bare roads by hand with java's defaults "
          f"({theirs:.2f} s, {min(times['bare']):.2f}-{max(times['bare']):.2f}), medians of {runs}{scaled} | "
          f"<= {goal:.2f} | {ratio:.3f} | {verdict}")
    print(f"bytes written by that batch (every file, temporary ones too) / its {variants} packages, median of {runs} "
          f"({min(ratios_written):.2f}-{max(ratios_written):.2f}) | <= {bytes_goal:.1f} | {written:.2f} | "
          f"{written_verdict}", flush=True)
    return 0 if verdict == "pass" and written_verdict == "pass" else 1


if __name__ == "__main__":
    sys.exit(main())
