#!/usr/bin/env python3
"""fuzz.sh's run of one target (scripts/fuzz-run.sh) with stand-in programs: how each way of ending
is told (ended, killed from outside, the outer time-out, a seed corpus still running when the run's
time is up), and that the program's prefix folder is gone afterwards however it ended."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz-run.sh")

# Each stand-in first makes a prefix in the folder it is given and says where, as a target does.
MAKE_PREFIX = 'mkdir -p "$KRN_FUZZ_PREFIX_PARENT/krn-test-x/drive_c"; echo "$KRN_FUZZ_PREFIX_PARENT" >"$PARENT_NOTE"; '


class FuzzRunTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="fuzz-run-test-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def run_target(self, program, seconds, grace):
        """krn_fuzz_run of the stand-in; (end, status, seeds slow, parent folder, elapsed seconds)."""
        note = os.path.join(self.folder, "parent")
        log = os.path.join(self.folder, "log")
        script = ('set -euo pipefail; source "$1"; krn_fuzz_run "$2" "$3" "$4" bash -c "$5"; '
                  'echo "$krn_fuzz_end $krn_fuzz_status $krn_fuzz_seeds_slow"')
        started = time.monotonic()
        result = subprocess.run(["bash", "-c", script, "run", RUNNER, log, str(seconds), str(grace),
                                 MAKE_PREFIX + program],
                                capture_output=True, text=True, timeout=120,
                                env=dict(os.environ, PARENT_NOTE=note))
        elapsed = time.monotonic() - started
        self.assertEqual(result.returncode, 0, result.stderr)
        end, status, slow = result.stdout.split()
        with open(note) as f:
            parent = f.read().strip()
        return end, int(status), slow == "1", parent, elapsed

    def test_each_end_is_told_and_the_prefix_goes(self):
        cases = [
            # name, program, seconds, grace, end, status, seeds slow, at most this long
            ("ran to its end", "echo '#2 INITED'; exit 0", 30, 30, "ended", 0, False, 20),
            ("crashed", "echo '#2 INITED'; exit 1", 30, 30, "ended", 1, False, 20),
            ("killed from outside", "echo '#2 INITED'; kill -KILL $$", 30, 30, "killed", 137, False, 20),
            ("hung past the grace", "echo '#2 INITED'; trap '' TERM; sleep 60", 1, 2, "timed-out", 137, False, 30),
            ("seeds still running", "trap 'exit 72' TERM; sleep 60 & wait", 2, 60, "ended", 72, True, 30),
        ]
        for name, program, seconds, grace, end, status, slow, bound in cases:
            with self.subTest(name):
                got = self.run_target(program, seconds, grace)
                self.assertEqual(got[:3], (end, status, slow))
                self.assertTrue(got[3], "no prefix folder given")
                self.assertFalse(os.path.exists(got[3]), "the prefix folder was left behind")
                self.assertLess(got[4], bound)


if __name__ == "__main__":
    unittest.main()
