#!/usr/bin/env python3
"""Aligns each client package with align_package (under Wine for the Windows
build: EMULATOR is tests/support/wine-run there, "" for the Linux build) and
checks the result with the machine's own tools: `zipalign -c -p 4` accepts it,
and Python's zipfile finds the same entries in the same order, with the same
names, methods, checksums and sizes, every checksum right.

usage: aligned_clients_pass_zipalign.py EMULATOR ALIGN_PACKAGE WORK_DIR APK...
"""
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path


def records(package):
    with zipfile.ZipFile(package) as archive:
        return [(i.filename, i.compress_type, i.CRC, i.compress_size, i.file_size) for i in archive.infolist()]


def main(emulator, tool, work, *apks):
    work = Path(work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    failures = []
    for apk in map(Path, apks):
        output = work / (apk.stem + ".aligned.apk")
        command = ([emulator] if emulator else []) + [tool, str(apk), str(output)]
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"{apk.name}: align_package failed ({run.returncode}): {run.stdout}{run.stderr}")
            continue
        check = subprocess.run(["zipalign", "-c", "-p", "4", str(output)], capture_output=True, text=True)
        if check.returncode != 0:
            failures.append(f"{apk.name}: zipalign -c -p 4 refuses the aligned package:\n{check.stdout}")
        if records(output) != records(apk):
            failures.append(f"{apk.name}: the entries differ")
        with zipfile.ZipFile(output) as archive:
            bad = archive.testzip()
        if bad is not None:
            failures.append(f"{apk.name}: the checksum of {bad} is wrong")
        print(f"{apk.name}: aligned, zipalign -c -p 4 accepts it, {len(records(output))} entries kept")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
