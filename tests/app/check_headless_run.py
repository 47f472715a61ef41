#!/usr/bin/env python3
"""Runs the game as a new player does on a machine without a display: it must say so in one line,
play the autopilot session against its embedded server (the score on the server), save a real
PNG of each screen into the folder it prints, and end by itself with status 0."""
import os
import re
import subprocess
import sys
import tempfile


def main():
    game = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="st-headless-") as work:
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        shots = os.path.join(work, "shots")
        run = subprocess.run(
            [game, "--data-dir", os.path.join(work, "data"), "--cache-dir",
             os.path.join(work, "cache"), "--backup-dir", os.path.join(work, "backup"),
             "--shots", shots],
            env=env, capture_output=True, text=True, timeout=600)
        out = run.stdout + run.stderr
        print(out)
        problems = []
        if run.returncode != 0:
            problems.append("exit status %d" % run.returncode)
        if len(re.findall(r"no display", out)) != 1:
            problems.append("the no-display line is not said exactly once")
        if shots not in out:
            problems.append("the screenshot folder is not printed")
        served = re.search(r"the server has best score (\d+) for Otter", out)
        played = re.search(r"autopilot done: score (\d+), (\d+) screenshots", out)
        if not served or not played or served.group(1) != played.group(1):
            problems.append("the round's score did not reach the server")
        names = sorted(os.listdir(shots)) if os.path.isdir(shots) else []
        if not played or len(names) != int(played.group(2)):
            problems.append("screenshots on disk: %d" % len(names))
        for name in names:
            with open(os.path.join(shots, name), "rb") as f:
                if f.read(8) != b"\x89PNG\r\n\x1a\n":
                    problems.append(name + " is not a PNG")
        for wanted in ("nickname-prompt", "play", "result", "title-again"):
            if not any(wanted in n for n in names):
                problems.append("no " + wanted + " screenshot")
        if problems:
            print("FAIL: " + "; ".join(problems))
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main())
