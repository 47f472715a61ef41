#!/usr/bin/env python3
"""Launches the game on files it cannot use, as a player's machine may have them: an ad settings
file in the cache whose rate would fill memory, and folders it cannot write (a file where the data
folder should be, a backup folder that cannot be made). Each time it must say what it found, play
the autopilot session offline to its end and exit with status 0."""
import os
import subprocess
import sys
import tempfile

BAD_SETTINGS = b"""<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>root</key><array><dict>
<key>index</key><integer>0</integer><key>func</key><string>performEventAdMob</string>
<key>rate</key><integer>2000000000</integer>
</dict></array></dict></plist>
"""


def launch(game, work, data, cache, backup):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    run = subprocess.run(
        [game, "--offline", "--autopilot", "--seed", "7", "--data-dir", data, "--cache-dir",
         cache, "--backup-dir", backup, "--shots", os.path.join(work, "shots")],
        env=env, capture_output=True, text=True, timeout=600)
    out = run.stdout + run.stderr
    print(out)
    problems = []
    if run.returncode != 0:
        problems.append("exit status %d" % run.returncode)
    if "autopilot done" not in out:
        problems.append("the session was not played to its end")
    return out, problems


def bad_settings(game, work):
    cache = os.path.join(work, "cache")
    os.makedirs(cache)
    settings = os.path.join(cache, "ad_settings.plist")
    with open(settings, "wb") as f:
        f.write(BAD_SETTINGS)
    out, problems = launch(game, work, os.path.join(work, "data"), cache,
                           os.path.join(work, "backup"))
    if "set aside %s as %s.bad" % (settings, settings) not in out:
        problems.append("no line says the settings file was set aside")
    if os.path.exists(settings) or not os.path.exists(settings + ".bad"):
        problems.append("the settings file is still where it is read from")
    return problems


def unwritable_folders(game, work):
    data = os.path.join(work, "data")
    with open(data, "w") as f:
        f.write("a file where the data folder should be")
    backup = "/proc/scallop-toss-backup"
    out, problems = launch(game, work, data, os.path.join(work, "cache"), backup)
    for folder in (data, backup):
        if "folder %s:" % folder not in out:
            problems.append("stderr does not name " + folder)
        if "notice: Cannot write to the folder\n" + folder not in out:
            problems.append("the screen does not name " + folder)
    if out.count("cannot save the game to") != 1:
        problems.append("the failed saves are not said exactly once")
    if "notice: The game could not be saved" not in out:
        problems.append("the failed save is not said on screen")
    return problems


def main():
    game = sys.argv[1]
    failed = False
    for check in (bad_settings, unwritable_folders):
        with tempfile.TemporaryDirectory(prefix="st-hostile-") as work:
            problems = check(game, work)
        if problems:
            print("FAIL %s: %s" % (check.__name__, "; ".join(problems)))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
