#!/usr/bin/env python3
"""Whole road: `pendrok-cli rebrand` on a client against the same road done by
hand (whole_road_by_hand.sh), whose java commands run with java's defaults.

Each run starts from a fresh copy of the package and a fresh program
directory (pendrok-cli and the two launcher jars, no keystore), so both roads
unpack, edit, repack, make a keystore and sign. The two roads take turns, the
one that goes first alternating, so that a slow spell of the machine falls on
both alike; each starts with nothing waiting to be written to the disk.
After the first pair the edited files of both projects must be the same, or
the baseline would not be doing Pendrok's work. Two figures,
each the median of the runs: the wall time of the whole road, and the peak
memory of the largest single process of the road (GNU time's maximum resident
size, which covers every process the road waited for). Prints a row of the
benchmark table for each; exits non-zero on a miss.

usage: whole_road.py BIN_DIR APK APKTOOL_DATA_HOME [RUNS [NAME [TIME_GOAL [MEMORY_GOAL [EDITS]]]]]
  APK: the client's package, with the project it was packed from beside it
  (for the pictures and video); NAME names the client in the table; EDITS
  which settings change: all (the default; the road that edits the package
  in place, apktool decoding and rebuilding only the code), assets (a new
  hot-update server, port and version: Pendrok takes its road without
  apktool), identity (a new name and package) or identity-icon (a new name,
  package and icon; these two take the road that edits the package in place
  without apktool). MEMORY_GOAL "-" for none.
"""
import filecmp
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
EDITED = ["res/values/strings.xml", "AndroidManifest.xml", "apktool.yml", "assets/version.dat",
          "assets/updatebase/ini/autoupdate.ini", "assets/updatebase/ini/myupdate.ini",
          "smali/com/lh/cn/NdlhAPICreator.smali", "smali/com/nd/commplatform/constant/Constant.smali",
          "res/drawable-hdpi/ic_launcher.png", "res/drawable-mdpi/myloadingbg.png",
          "assets/sound/video/login.mp4"]
CHANGES = """[rebrand]
appName=新龙城
packageName=com.example.rebranded
hotUpdateIp=update.example.com
port=9100
patchAddress=http://patch.example.com/
backupIp=10.9.8.7
backupAddress=http://backup.example.com/
version=2.0.0
sdkDomain=sdk.example.com
registrationAddress=http://reg.example.com/register
icon=assets/icon.png
background=assets/background.png
loginVideo=assets/login.mp4
"""
CHANGES_BY_EDITS = {
    "all": CHANGES,
    "assets": "[rebrand]\nhotUpdateIp=update.example.com\nport=9100\nversion=2.0.0\n",
    "identity": "[rebrand]\nappName=新龙城\npackageName=com.example.rebranded\n",
    "identity-icon": "[rebrand]\nappName=新龙城\npackageName=com.example.rebranded\nicon=assets/icon.png\n",
}
EDITED_BY_EDITS = {
    # The manifest differs: Pendrok also moves the permissions and authorities
    # named after the package, which the edit by hand leaves.
    "all": [relative for relative in EDITED if relative != "AndroidManifest.xml"],
    "assets": ["assets/version.dat", "assets/updatebase/ini/autoupdate.ini"],
    "identity": ["res/values/strings.xml", "apktool.yml"],
    "identity-icon": ["res/values/strings.xml", "apktool.yml"],
}


def badging(package):
    """The package's name and labels as Debian's aapt reads them."""
    out = subprocess.run(["aapt", "dump", "badging", str(package)], capture_output=True, text=True).stdout
    return sorted(line for line in out.splitlines()
                  if line.startswith("package: name=") or line.startswith("application-label"))


def same_edit(ours, theirs, relative):
    """Whether both roads left the file alike. Pendrok sets a game's large
    assets aside from apktool, so its apktool.yml lists no such asset under
    doNotCompress: the by-hand list is read without the assets that Pendrok's
    project does not hold."""
    if filecmp.cmp(ours / relative, theirs / relative, shallow=False):
        return True
    if relative != "apktool.yml":
        return False

    def kept(path, project):
        lines = path.read_text(encoding="utf-8").splitlines()
        return [line for line in lines
                if not (line.startswith("- assets/") and not (project / line[2:]).exists())]
    return kept(ours / relative, ours) == kept(theirs / relative, ours)


def prepare(work, bin_dir, apk, edits="all"):
    """A fresh program directory, package and assets; returns (program, apk, assets)."""
    program = work / "program"
    program.mkdir(parents=True)
    for tool in ("pendrok-cli", "apktool.jar", "apksigner.jar"):
        shutil.copy2(bin_dir / tool, program / tool)
    assets = work / "assets"
    assets.mkdir()
    # New pictures and video: the sample's own, from the project it was packed from (beside it).
    if edits in ("all", "identity-icon"):
        sample = apk.with_suffix("")
        shutil.copy2(sample / "res/drawable-hdpi/ic_launcher.png", assets / "icon.png")
        shutil.copy2(sample / "res/drawable-mdpi/myloadingbg.png", assets / "background.png")
        shutil.copy2(sample / "assets/sound/video/login.mp4", assets / "login.mp4")
    (work / "changes.ini").write_text(CHANGES_BY_EDITS[edits], encoding="utf-8")
    client = work / "client.apk"
    shutil.copy2(apk, client)
    return program, client, assets


def timed(command, environment, work):
    """(wall seconds, peak MiB of the largest process) of one road."""
    peak_file = work / "peak-kib"
    start = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(peak_file)] + command, env=environment,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"whole_road: {command[0]} failed:\n{result.stderr.decode(errors='replace')}")
    return seconds, int(peak_file.read_text().split()[-1]) / 1024


def main():
    bin_dir, apk, data_home = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    name = sys.argv[5] if len(sys.argv) > 5 else "the sample client"
    time_goal = float(sys.argv[6]) if len(sys.argv) > 6 else 0.85
    memory_goal = float(sys.argv[7]) if len(sys.argv) > 7 and sys.argv[7] != "-" else None
    edits = sys.argv[8] if len(sys.argv) > 8 else "all"
    environment = dict(os.environ, XDG_DATA_HOME=str(data_home), LC_ALL="C.UTF-8",
                       PENDROK_KEYSTORE_PASSWORD="brelun")
    times = {"pendrok": [], "by hand": []}
    peaks = {"pendrok": [], "by hand": []}
    with tempfile.TemporaryDirectory(prefix="pendrok-whole-road-") as scratch:
        for run in range(runs):
            order = ["pendrok", "by hand"] if run % 2 == 0 else ["by hand", "pendrok"]
            for road in order:
                work = pathlib.Path(scratch) / f"{run}-{road.replace(' ', '-')}"
                program, client, assets = prepare(work, bin_dir, apk, edits)
                # Nothing left waiting to be written (the copies just made, the
                # runs before): neither road pays for another's writes.
                os.sync()
                if road == "pendrok":
                    command = [str(program / "pendrok-cli"), "rebrand", str(client), str(work / "changes.ini")]
                else:
                    command = ["bash", str(HERE / "whole_road_by_hand.sh"), str(program), str(client), str(assets), edits]
                seconds, peak = timed(command, environment, work)
                times[road].append(seconds)
                peaks[road].append(peak)
                print(f"whole_road: run {run + 1}, {road}: {seconds:.2f} s, {peak:.1f} MiB", file=sys.stderr, flush=True)
                if not (work / "client/dist/new_client.apk").is_file():
                    sys.exit(f"whole_road: {road} made no signed package")
            if run == 0:
                ours, theirs = (pathlib.Path(scratch) / f"0-{r}/client" for r in ("pendrok", "by-hand"))
                if not (ours / "apktool.yml").exists():
                    # The package edited in place: no decoded files to compare, the packages instead.
                    if badging(ours / "dist/new_client.apk") != badging(theirs / "dist/new_client.apk"):
                        sys.exit("whole_road: the roads' packages differ in name or labels")
                    continue
                for relative in EDITED_BY_EDITS[edits]:
                    if not same_edit(ours, theirs, relative):
                        sys.exit(f"whole_road: the roads differ in {relative}")
            # A large client's two projects take hundreds of MB: gone before the next run.
            for road in order:
                shutil.rmtree(pathlib.Path(scratch) / f"{run}-{road.replace(' ', '-')}")
    passed = True
    for figure, values, unit, goal in (("whole road", times, "s", time_goal),
                                       ("peak memory of the largest process", peaks, "MiB", memory_goal)):
        ours, theirs = statistics.median(values["pendrok"]), statistics.median(values["by hand"])
        ratio = ours / theirs
        spread = (f"pendrok {min(values['pendrok']):.2f}-{max(values['pendrok']):.2f}, "
                  f"by hand {min(values['by hand']):.2f}-{max(values['by hand']):.2f} {unit}")
        verdict = "-" if goal is None else ("pass" if ratio <= goal else "fail")
        passed = passed and verdict != "fail"
        what = "" if edits == "all" else f" ({edits} only)"
        print(f"{figure} on {name}{what}: pendrok-cli rebrand ({ours:.2f} {unit}) / the same road by hand with "
              f"java's defaults ({theirs:.2f} {unit}), medians of {runs} ({spread}) | "
              f"{'-' if goal is None else f'<= {goal:.2f}'} | {ratio:.3f} | {verdict}", flush=True)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
