#!/usr/bin/env python3
"""Interrupt: the time from Ctrl-C (SIGINT) to the exit of `pendrok-cli build`
while apktool's repack runs, with the real java and apktool.

The client (the large synthetic one: its repack takes long enough to be
interrupted in mid-work) is unpacked once; each run starts `pendrok-cli
build`, waits until apktool says it assembles the smali classes, plus a
moment, sends SIGINT and times until pendrok-cli has exited. Every run must
end with status 130, leave no java process that names the project, and leave
no package at dist/<name>.apk. Prints a row of the benchmark table with the
median and the slowest run; exits non-zero on a miss.

usage: interrupt_exit.py BIN_DIR APK APKTOOL_DATA_HOME [RUNS [GOAL_SECONDS]]
"""
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SETTLE_SECONDS = 0.5  # after apktool's "Smaling" line, before the interrupt


def java_processes_naming(text):
    """The ids of running processes whose command line holds `text`."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode("utf-8", "replace")
            state = (entry / "stat").read_text().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if text in command and "java" in command and state != "Z":
            found.append(int(entry.name))
    return found


def one_run(program, apk, project, env):
    cli = subprocess.Popen([str(program / "pendrok-cli"), "build", str(apk)], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, env=env)
    for line in cli.stdout:
        if line.startswith(b"I: Smaling"):
            break
    time.sleep(SETTLE_SECONDS)
    if cli.poll() is not None:
        raise RuntimeError("the repack ended before the interrupt; the client is too small to measure")
    started = time.monotonic()
    cli.send_signal(signal.SIGINT)
    cli.stdout.read()
    status = cli.wait()
    seconds = time.monotonic() - started
    if status != 130:
        raise RuntimeError(f"pendrok-cli ended with {status}, not 130")
    left = java_processes_naming(str(project))
    if left:
        raise RuntimeError(f"java left running: {left}")
    if (project / "dist" / apk.name).exists():
        raise RuntimeError("a package was left at the output's name")
    return seconds


def main():
    bin_dir = pathlib.Path(sys.argv[1])
    source_apk = pathlib.Path(sys.argv[2])
    data_home = sys.argv[3]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    goal = float(sys.argv[5]) if len(sys.argv) > 5 else 2.0
    env = dict(os.environ, XDG_DATA_HOME=data_home)
    with tempfile.TemporaryDirectory(prefix="pendrok-interrupt-") as temporary:
        work = pathlib.Path(temporary)
        program = work / "program"
        program.mkdir()
        for tool in ("pendrok-cli", "apktool.jar", "apksigner.jar"):
            shutil.copy2(bin_dir / tool, program / tool)
        apk = work / source_apk.name
        shutil.copy2(source_apk, apk)
        project = apk.with_suffix("")
        subprocess.run([str(program / "pendrok-cli"), "unpack", str(apk)], check=True, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times = [one_run(program, apk, project, env) for _ in range(runs)]
    median = statistics.median(times)
    verdict = "pass" if median < goal else "fail"
    print(f"Ctrl-C to the exit of pendrok-cli during a repack (median of {runs}; slowest {max(times):.2f} s) "
          f"| < {goal:g} s | {median:.2f} s | {verdict}")
    return 0 if verdict == "pass" else 1


if __name__ == "__main__":
    sys.exit(main())
