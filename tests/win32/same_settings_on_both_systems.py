#!/usr/bin/env python3
"""pendrok-cli.exe under Wine shows the same settings as pendrok-cli on Linux.

Usage: same_settings_on_both_systems.py LINUX_BIN WINDOWS_BIN SAMPLE_APK APKTOOL_DATA

The sample client is unpacked once with the Linux pendrok-cli (Wine has no
Java), then both programs run `show --json` on it from the same folder with
the same relative package path. Paths in the values differ only in their
separator.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile


def show(command, cwd, env):
    result = subprocess.run(command, cwd=cwd, env=env, capture_output=True, timeout=300)
    if result.returncode != 0:
        sys.exit(f"{command[0]} failed ({result.returncode}): {result.stderr.decode(errors='replace')}")
    return json.loads(result.stdout.decode("utf-8").strip().splitlines()[-1])


def main():
    linux_bin, windows_bin, sample_apk, apktool_data = map(os.path.abspath, sys.argv[1:5])
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "客户 端")
        os.makedirs(folder)
        shutil.copy(sample_apk, os.path.join(folder, "client.apk"))
        env = dict(os.environ, XDG_DATA_HOME=apktool_data)
        subprocess.run([os.path.join(linux_bin, "pendrok-cli"), "unpack", "客户 端/client.apk"],
                       cwd=work, env=env, check=True, capture_output=True, timeout=300)

        linux = show([os.path.join(linux_bin, "pendrok-cli"), "show", "客户 端/client.apk", "--json"],
                     work, env)
        windows = show(["wine", os.path.join(windows_bin, "pendrok-cli.exe"), "show",
                        "客户 端\\client.apk", "--json"], work, env)

    same_up_to_separator = {key: value.replace("\\", "/") for key, value in windows.items()}
    print("Linux:  ", json.dumps(linux, ensure_ascii=False))
    print("Windows:", json.dumps(windows, ensure_ascii=False))
    if list(windows) != list(linux) or same_up_to_separator != linux:
        sys.exit("pendrok-cli.exe shows other settings than pendrok-cli")
    print("same settings on both systems")


if __name__ == "__main__":
    main()
