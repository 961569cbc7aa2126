#!/usr/bin/env python3
"""Fails when an include points up a layer (cmake/layers.txt), closes a cycle between folders,
names a Qt or libtiff header outside platform/ or in a public platform header, or reaches a
platform-private header (platform/*_private.h, platform/*_widgets.h) from outside platform/."""
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
layers = [l.strip() for l in open(os.path.join(root, "cmake", "layers.txt"))
          if l.strip() and not l.startswith("#")]
rank = {name: i for i, name in enumerate(layers)}
include_re = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    """The layer of a path inside the tree (longest listed prefix), or None."""
    best = None
    for name in layers:
        if path == name or path.startswith(name + "/"):
            if best is None or len(name) > len(best):
                best = name
    return best


def private(path):
    """Whether a platform header is for platform code only (it may name Qt)."""
    return path.startswith("platform/") and path.endswith(("_private.h", "_widgets.h"))


def sources():
    for top, dirs, files in os.walk(root):
        rel = os.path.relpath(top, root)
        if rel == ".":
            dirs[:] = [d for d in dirs if not d.startswith(".") and d not in ("build", "resources", "scripts", "cmake")]
            continue
        for f in files:
            if f.endswith((".h", ".hpp", ".cpp", ".c")):
                yield os.path.join(rel, f)


errors = []
edges = {}
for path in sorted(sources()):
    folder = os.path.dirname(path)
    in_tests = path.startswith("tests/")
    in_bench = path.startswith("bench/")
    in_fuzz = path.startswith("fuzz/")
    own = layer_of(path[len("tests/"):] if in_tests else path)
    for n, line in enumerate(open(os.path.join(root, path), errors="replace"), 1):
        m = include_re.match(line)
        if not m:
            continue
        kind, target = m.groups()
        where = f"{path}:{n}: {line.strip()}"
        if kind == "<":
            backing = re.match(r"Q[A-Za-z]", target) or re.match(r"tiff(io|conf|vers)?\.h", target)
            if backing and layer_of(path) != "platform" and not path.startswith("tests/platform/"):
                errors.append(f"{where}: a Qt or libtiff header outside platform/")
            elif backing and path.startswith("platform/") and path.endswith(".h") and not private(path):
                errors.append(f"{where}: a Qt or libtiff header in a public platform header")
            continue
        if private(target) and layer_of(path) != "platform" and not path.startswith("tests/platform/"):
            errors.append(f"{where}: a platform-private header outside platform/")
        if "/" not in target:
            continue  # a header of the same folder
        if target.startswith("tests/"):
            if not (in_tests or in_fuzz or in_bench):
                errors.append(f"{where}: test code included by the program")
            continue
        theirs = layer_of(target)
        if theirs is None:
            continue
        if not in_bench and own is not None and rank[theirs] > rank[own]:
            errors.append(f"{where}: layer '{own}' includes the higher layer '{theirs}'")
        if not in_tests and not in_bench:
            dst = os.path.dirname(target)
            if dst != folder:
                edges.setdefault(folder, set()).add(dst)

# A cycle between folders (possible between folders of one layer).
state = {}


def visit(node, stack):
    state[node] = 1
    stack.append(node)
    for nxt in sorted(edges.get(node, ())):
        if state.get(nxt) == 1:
            cycle = stack[stack.index(nxt):] + [nxt]
            errors.append("include cycle between folders: " + " -> ".join(cycle))
        elif state.get(nxt) is None:
            visit(nxt, stack)
    stack.pop()
    state[node] = 2


for node in sorted(edges):
    if state.get(node) is None:
        visit(node, [])

for e in errors:
    print(e)
sys.exit(1 if errors else 0)
