#!/usr/bin/env python3
"""The JNI library needs at run time only what every Android device has: each NEEDED entry of
`readelf -d` must be one of the phone's system libraries (or the Linux loader that stands for the
phone's), and no SDL function may be imported (SDL is the desktop runner's only)."""
import re
import subprocess
import sys

# What a phone has: libc, libm, libdl, liblog, libz, EGL and GLES 2, and where used libandroid,
# libjnigraphics, OpenSL ES and AAudio. The dynamic loader appears on Linux builds.
ALLOWED = re.compile(
    r"^(?:lib(?:c|m|dl|log|z|EGL|GLESv2|android|jnigraphics|OpenSLES|aaudio)\.so(?:\.\d+)*"
    r"|ld-linux[-\w.]*\.so(?:\.\d+)*)$")


def needed(library):
    out = subprocess.run(["readelf", "-d", library], check=True, capture_output=True,
                         text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def sdl_imports(library):
    out = subprocess.run(["nm", "-D", "--undefined-only", library], check=True,
                         capture_output=True, text=True).stdout
    names = (line.split()[-1] for line in out.splitlines() if line.strip())
    return sorted({n.split("@")[0] for n in names if re.match(r"^(SDL|IMG|TTF|Mix)_", n)})


def main():
    library = sys.argv[1]
    libraries = needed(library)
    foreign = [name for name in libraries if not ALLOWED.match(name)]
    sdl = sdl_imports(library)
    print("NEEDED: " + ", ".join(libraries))
    if foreign:
        print("FAIL: not on a phone: " + ", ".join(foreign))
    if sdl:
        print("FAIL: SDL functions imported: " + ", ".join(sdl[:20]) +
              (" ..." if len(sdl) > 20 else ""))
    return 1 if foreign or sdl else 0


if __name__ == "__main__":
    sys.exit(main())
