#!/usr/bin/env python3
"""Libraries link downward only: a fresh configure's `cmake --graphviz` link graph of the
project's own targets has no cycle, the JNI library's link closure holds nothing of the desktop
runner, and only the two programs and tests reach the application's top library."""
import os
import re
import subprocess
import sys
import tempfile

DESKTOP_ONLY = {"engine_desktop", "desktop_host", "autopilot"}
TOP = "shell_app"


def graph(source, work):
    dot = os.path.join(work, "deps.dot")
    subprocess.run(["cmake", "-S", source, "-B", os.path.join(work, "build"), "-G", "Ninja",
                    "-DST_BUILD_BENCH=OFF", "--graphviz=" + dot],
                   check=True, capture_output=True, text=True)
    text = open(dot, encoding="utf-8").read()
    names = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
    edges = {}
    for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
        # CMake draws every test program whose cases are discovered as linking itself.
        if a != b:
            edges.setdefault(names[a], set()).add(names[b])
    return set(names.values()), edges


def cycle(nodes, edges):
    state = {}

    def visit(node, path):
        state[node] = 1
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                return path + [node, nxt]
            if nxt not in state:
                found = visit(nxt, path + [node])
                if found:
                    return found
        state[node] = 2
        return None

    for node in sorted(nodes):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def closure(edges, start):
    seen, todo = set(), [start]
    while todo:
        for nxt in edges.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen


def main():
    source = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        nodes, edges = graph(source, work)
    failed = False
    found = cycle(nodes, edges)
    if found:
        print("FAIL: link cycle: " + " -> ".join(found))
        failed = True
    desktop = closure(edges, "scalloptoss") & DESKTOP_ONLY
    if desktop:
        print("FAIL: the JNI library links the desktop runner: " + ", ".join(sorted(desktop)))
        failed = True
    upward = sorted(n for n, outs in edges.items() if TOP in outs and n != "scalloptoss"
                    and n != "scallop-toss" and not re.search(r"(_tests|_bench|^support_)", n)
                    and n not in ("autopilot",))
    if upward:
        print("FAIL: libraries link the application's top library: " + ", ".join(upward))
        failed = True
    if not failed:
        print("%d targets, %d with links: no cycle" % (len(nodes), len(edges)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
