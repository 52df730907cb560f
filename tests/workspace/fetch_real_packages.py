#!/usr/bin/env python3
"""Fetches real Android packages for the tests of the compiled-resource
readers: npm packages that ship APKs of several ages (aapt-era and recent
builds, one with a <queries> element). They are packed with `npm pack` into
OUTPUT_DIR once and kept there; none is part of the sources.

Writes OUTPUT_DIR/packages.txt, one line per APK: a label, a tab, the path.
Without npm or the registry it writes an empty list, says why and succeeds:
the tests that need the packages then skip with that message.

usage: fetch_real_packages.py OUTPUT_DIR
"""

import shutil
import subprocess
import sys
import tarfile
from pathlib import Path

PACKAGES = [
    "io.appium.settings@2.0.0",
    "io.appium.settings@3.0.0",
    "io.appium.settings@8.0.10",
    "appium-uiautomator2-server@10.6.6",
]
NPM_SECONDS = 300


def fetch(spec, output):
    """The APKs of one npm package, unpacked below output/<name>-<version>."""
    name, version = spec.rsplit("@", 1)
    folder = output / f"{name}-{version}"
    done = folder / ".complete"
    if not done.exists():
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        result = subprocess.run(["npm", "pack", spec, "--silent"], cwd=folder, capture_output=True, text=True,
                                timeout=NPM_SECONDS)
        if result.returncode != 0:
            raise RuntimeError(f"npm pack {spec}: {result.stderr.strip()[-300:]}")
        archive = folder / result.stdout.strip().splitlines()[-1]
        with tarfile.open(archive) as tar:
            for member in tar.getmembers():
                if member.isfile() and member.name.endswith(".apk") and ".." not in Path(member.name).parts:
                    target = folder / "apks" / Path(member.name).name
                    target.parent.mkdir(parents=True, exist_ok=True)
                    with tar.extractfile(member) as source, open(target, "wb") as sink:
                        shutil.copyfileobj(source, sink)
        archive.unlink()
        done.touch()
    return sorted((folder / "apks").glob("*.apk")) if (folder / "apks").exists() else []


def main(output):
    output = Path(output).resolve()
    output.mkdir(parents=True, exist_ok=True)
    listing = output / "packages.txt"
    lines = []
    try:
        if shutil.which("npm") is None:
            raise RuntimeError("npm is not installed")
        for spec in PACKAGES:
            for apk in fetch(spec, output):
                lines.append(f"{spec}/{apk.name}\t{apk}")
    except (RuntimeError, OSError, subprocess.TimeoutExpired, tarfile.TarError) as error:
        print(f"real packages not fetched, their tests skip: {error}")
        lines = []
    listing.write_text("".join(line + "\n" for line in lines), encoding="utf-8")
    (output / "why.txt").write_text("" if lines else "the npm registry could not be reached", encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
