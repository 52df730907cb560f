#!/usr/bin/env python3
"""Tests of tests/support/wine-run, the runner of the Windows tests under Wine.

A stand-in for wine on the search path plays the program: it writes to its
streams, ends with a status, or leaves a process behind that holds its pipes.
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

WINE_RUN = Path(__file__).with_name("wine-run")

# The stand-in: its first argument (the "program") says what it does.
FAKE_WINE = r"""#!/bin/sh
case "$1" in
  talks)  echo "program output"; echo "0024:err:module:import_dll Library X.dll not found" >&2
          echo "program's own error" >&2; echo "wine: a loader message" >&2; exit 0 ;;
  silent) echo "0024:err:seh:dispatch_exception unhandled exception" >&2; exit 5 ;;
  quiet)  exit 0 ;;
  holds)  echo "before the end"; sleep 30 </dev/null & exit 0 ;;
  channels) echo "WINEDEBUG=$WINEDEBUG"; exit 0 ;;
esac
"""


class WineRun(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        work = Path(self.work.name)
        (work / "bin").mkdir()
        wine = work / "bin" / "wine"
        wine.write_text(FAKE_WINE)
        wine.chmod(0o755)
        self.logs = work / "logs"
        self.env = dict(os.environ, PATH=f"{work / 'bin'}:{os.environ['PATH']}",
                        PENDROK_WINE_LOGS=str(self.logs))
        self.env.pop("WINEDEBUG", None)

    def run_program(self, program, *args, **extra_env):
        started = time.monotonic()
        result = subprocess.run([sys.executable, str(WINE_RUN), program, *args],
                                env=dict(self.env, **extra_env), capture_output=True, timeout=60)
        return result, time.monotonic() - started

    def kept_logs(self):
        return sorted(self.logs.iterdir()) if self.logs.exists() else []

    def test_a_clean_run_passes_the_program_streams_and_keeps_nothing(self):
        result, _ = self.run_program("talks", "--gtest_filter=A.B")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"program output\n")
        self.assertEqual(result.stderr, b"program's own error\nwine: a loader message\n")
        self.assertEqual(self.kept_logs(), [])

    def test_a_failed_or_silent_run_reports_the_status_and_wines_error_channel(self):
        cases = [
            # program, status, words of the report, line of the channel
            ("silent", 5, "exited with status 5 after", "0024:err:seh:dispatch_exception"),
            ("quiet", 0, "exited with status 0 after", "(empty)"),
        ]
        for program, status, how, channel in cases:
            with self.subTest(program=program):
                result, _ = self.run_program(program, "--gtest_filter=Suite.Case")
                self.assertEqual(result.returncode, status)
                report = result.stderr.decode()
                self.assertIn(f"wine-run: wine {program} --gtest_filter=Suite.Case {how}", report)
                self.assertIn("having written nothing to standard output", report)
                self.assertIn(channel, report)
                kept = [log for log in self.kept_logs() if log.name.startswith(f"{program}.Suite.Case.")]
                self.assertEqual(len(kept), 1, self.kept_logs())
                self.assertIn(str(kept[0]), report)

    def test_a_process_left_holding_the_pipes_does_not_stall_the_run(self):
        result, seconds = self.run_program("holds")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"before the end\n")
        self.assertLess(seconds, 20)

    def test_wines_error_channel_is_on_unless_the_caller_chose_channels(self):
        for given, expected in [(None, "-all,err+all"), ("-all", "-all,err+all"), ("+relay", "+relay")]:
            with self.subTest(given=given):
                extra = {} if given is None else {"WINEDEBUG": given}
                result, _ = self.run_program("channels", **extra)
                self.assertEqual(result.stdout.decode().strip(), f"WINEDEBUG={expected}")


if __name__ == "__main__":
    unittest.main()
