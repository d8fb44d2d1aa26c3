#!/usr/bin/env python3
"""The soak test's own promises, on the built program: a run replays exactly
(the same seed gives the same actions, so a fault's step can be found
again), and a list of actions plays to the program's exit and the check."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SOAK = os.path.join(ROOT, "tools", "soak")
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))


def soak(folder, *args):
    return subprocess.run([sys.executable, SOAK, "--build", BUILD] + list(args), cwd=folder,
                          capture_output=True, text=True, timeout=600)


class Soak(unittest.TestCase):
    def test_a_replay_takes_the_same_actions(self):
        with tempfile.TemporaryDirectory() as d:
            lists = []
            for _ in range(2):
                r = soak(d, "--seed", "17", "--replay-to", "300", "--shrink-seconds", "0")
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                with open(os.path.join(d, "soak-actions-17-300.txt")) as f:
                    lists.append(f.read())
            self.assertGreater(lists[0].count("\n"), 250)
            self.assertEqual(lists[0], lists[1])

    def test_a_list_plays_to_a_clean_exit(self):
        # Help > About, F1 in it (the box saying no help is installed once
        # took no answer and held the program), Enter, Esc, then a control
        # of a box that is gone: the list plays, the program exits and its
        # folder passes the check.
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "list.txt")
            with open(path, "w") as f:
                f.write("1 menu 0 12904\n2 key 112 0\n3 key 13 0\n4 key 27 0\n5 control 99\n")
            r = soak(d, "--shrink-list", path, "--shrink-seconds", "0")
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertIn("no fault", r.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
