#!/usr/bin/env python3
"""The runner's --replay --check on damaged copies of a committed replay: one byte of a throw
changed parts the round at a frame it names, another build's file and a cut one are refused;
each exits 1. Usage: check_replay_faults.py RUNNER REPLAY"""
import os
import re
import subprocess
import sys
import tempfile


def check(runner, path):
    run = subprocess.run([runner, "--replay", path, "--check"], capture_output=True, text=True,
                         timeout=300, env=dict(os.environ, SDL_VIDEODRIVER="offscreen"))
    return run.returncode, run.stdout + run.stderr


def main():
    runner, source = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        good = f.read()
    failures = []
    code, out = check(runner, source)
    if code != 0 or "match" not in out:
        failures.append(f"the file as committed: exit {code}\n{out}")

    # The first throw that is not straight: one digit of its release point changed.
    lines = good.split(b"\n")
    throw = next(i for i, l in enumerate(lines)
                 if re.match(rb"^[Ee] \d+ \d+ \d+\.\d+ ", l))
    fields = lines[throw].split(b" ")
    x = bytearray(fields[3])
    x[0] = ord("1") if x[0] != ord("1") else ord("2")
    fields[3] = bytes(x)
    changed_frame = int(fields[1])
    lines[throw] = b" ".join(fields)
    cases = {
        "one byte of a throw": (b"\n".join(lines), rb"parted from the replay by frame (\d+)"),
        "another build": (good.replace(b"\nbuild ", b"\nbuild 0.0.1-", 1), rb"recorded by build"),
        "cut short": (good[: len(good) // 2], rb"not a replay this build reads"),
    }
    with tempfile.TemporaryDirectory() as folder:
        for name, (data, expected) in cases.items():
            path = os.path.join(folder, "damaged.replay")
            with open(path, "wb") as f:
                f.write(data)
            code, out = check(runner, path)
            found = re.search(expected.decode(), out)
            if code != 1 or not found:
                failures.append(f"{name}: exit {code}, wanted 1 and /{expected.decode()}/\n{out}")
            elif name == "one byte of a throw":
                frame = int(found.group(1))
                if not changed_frame <= frame < changed_frame + 60:
                    failures.append(f"{name}: changed at frame {changed_frame}, named {frame}")
                print(f"{name} (frame {changed_frame}): {out.strip().splitlines()[-1]}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
