#!/usr/bin/env python3
"""Builds the two Debian packages, checks their contents and maintainer scripts with dpkg-deb
and lintian (no errors, no hardening tags), unpacks them into a temporary root and runs what was unpacked: the
server with the packaged configuration on free loopback ports (it must greet a game client and
serve a packaged file over HTTP) and the game off-screen (it must find its packaged assets)."""
import argparse
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import urllib.request

SKIP = 77


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def build_packages(build, cpack, out):
    run([cpack, "-G", "DEB", "-B", out], cwd=build)
    debs = {}
    for name in os.listdir(out):
        m = re.match(r"(scallop-(?:server|toss))_.*\.deb$", name)
        if m:
            debs[m.group(1)] = os.path.join(out, name)
    check(set(debs) == {"scallop-server", "scallop-toss"}, "packages built: %s" % sorted(debs))
    return debs


def control_field(deb, field):
    return run(["dpkg-deb", "-f", deb, field]).strip()


def check_contents(debs, work):
    listing = {name: run(["dpkg-deb", "-c", deb]) for name, deb in debs.items()}
    expected = {
        "scallop-server": ["./usr/bin/scallop-server", "./etc/scallop-server/scallop-server.conf",
                           "./lib/systemd/system/scallop-server.service",
                           "./usr/share/scallop-server/files/ad_info/",
                           "./usr/share/doc/scallop-server/copyright",
                           "./usr/share/man/man1/scallop-server.1.gz"],
        "scallop-toss": ["./usr/games/scallop-toss", "./usr/share/applications/scallop-toss.desktop",
                         "./usr/share/icons/hicolor/128x128/apps/scallop-toss.png",
                         "./usr/share/scallop-toss/assets/strings/en.txt",
                         "./usr/share/doc/scallop-toss/copyright",
                         "./usr/share/man/man6/scallop-toss.6.gz"],
    }
    for name, paths in expected.items():
        for path in paths:
            check(re.search(r"\s" + re.escape(path) + r"(\s|$)", listing[name]) is not None,
                  "%s holds %s" % (name, path))
        check(control_field(debs[name], "Package") == name, "package name " + name)
        check("root/root" in listing[name] and not re.search(r"^\S+ (?!root/root)", listing[name], re.M),
              name + ": every file owned by root")

    # Server's maintainer scripts and conffiles.
    control = os.path.join(work, "server-control")
    run(["dpkg-deb", "-e", debs["scallop-server"], control])
    check(open(os.path.join(control, "conffiles")).read().split() ==
          ["/etc/scallop-server/scallop-server.conf"], "the configuration is the conffile")
    postinst = open(os.path.join(control, "postinst")).read()
    check(re.search(r"adduser --system --group .*scallop-server", postinst, re.S) is not None,
          "postinst makes the system user")
    for script in ("postinst", "prerm", "postrm"):
        path = os.path.join(control, script)
        check(os.access(path, os.X_OK), script + " is executable")
        run(["sh", "-n", path])
    check("adduser" in control_field(debs["scallop-server"], "Depends"), "server depends on adduser")


def check_lintian(debs):
    result = subprocess.run(["lintian", "--tag-display-limit", "0", *debs.values()],
                            capture_output=True, text=True)
    errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
    print(result.stdout)
    check(not errors, "lintian errors:\n" + "\n".join(errors))
    # Both packages' programs are built with the hardening flags.
    unhardened = [line for line in result.stdout.splitlines() if " hardening-" in line]
    check(not unhardened, "programs without hardening:\n" + "\n".join(unhardened))


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        check(chunk, "connection closed early")
        data += chunk
    return data


def run_server(root, work):
    files = os.path.join(root, "usr/share/scallop-server/files")
    server = subprocess.Popen(
        [os.path.join(root, "usr/bin/scallop-server"),
         "--config", os.path.join(root, "etc/scallop-server/scallop-server.conf"),
         "--listen", "127.0.0.1", "--port", "0", "--http-port", "0",
         "--db", os.path.join(work, "server.sqlite3"), "--files", files],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        m = re.search(r"game protocol on 127\.0\.0\.1:(\d+), HTTP on 127\.0\.0\.1:(\d+)", line)
        check(m is not None, "server start line: %r %s" % (line, server.stderr.read() if not line else ""))
        game_port, http_port = int(m.group(1)), int(m.group(2))

        # The greeting frame: a 16-byte header announcing the 8-byte greeting packet.
        with socket.create_connection(("127.0.0.1", game_port), timeout=10) as s:
            header = read_exact(s, 16)
            length = struct.unpack("<i", header[4:8])[0]
            check(length == 8, "greeting length %d" % length)
            read_exact(s, length)

        # A packaged file over HTTP, byte for byte.
        name = sorted(os.listdir(os.path.join(files, "ad_info")))[0]
        with urllib.request.urlopen(
                "http://127.0.0.1:%d/tallgrass/ad_info/%s" % (http_port, name), timeout=10) as r:
            body = r.read()
        check(body == open(os.path.join(files, "ad_info", name), "rb").read(), "served " + name)

        # The packaged configuration's own values are read: an unknown key is refused.
        bad = os.path.join(work, "bad.conf")
        with open(bad, "w") as f:
            f.write(open(os.path.join(root, "etc/scallop-server/scallop-server.conf")).read())
            f.write("no-such-flag = 1\n")
        refused = subprocess.run([os.path.join(root, "usr/bin/scallop-server"), "--config", bad,
                                  "--port", "0", "--http-port", "-1",
                                  "--db", os.path.join(work, "bad.sqlite3")],
                                 capture_output=True, text=True, timeout=30)
        check(refused.returncode != 0, "a configuration with an unknown key is refused")
    finally:
        server.send_signal(signal.SIGTERM)
        check(server.wait(timeout=30) == 0, "server stops cleanly on SIGTERM")


def run_game(root, work):
    shot = os.path.join(work, "frame.png")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work,
               XDG_DATA_HOME=os.path.join(work, "data"), XDG_CONFIG_HOME=os.path.join(work, "config"))
    subprocess.run([os.path.join(root, "usr/games/scallop-toss"), "--offline",
                    "--screenshot", shot, "--frames", "5"],
                   check=True, capture_output=True, env=env, timeout=120)
    with open(shot, "rb") as f:
        check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the game drew a frame from its packaged assets")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cpack", required=True)
    args = parser.parse_args()
    for tool in ("dpkg-deb", "lintian"):
        if shutil.which(tool) is None:
            print("SKIP: %s not installed" % tool)
            return SKIP

    with tempfile.TemporaryDirectory(prefix="st-packages-") as work:
        debs = build_packages(args.build, args.cpack, os.path.join(work, "debs"))
        check_contents(debs, work)
        check_lintian(debs)
        root = os.path.join(work, "root")
        for deb in debs.values():
            run(["dpkg-deb", "-x", deb, root])
        run_server(root, work)
        run_game(root, work)
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
