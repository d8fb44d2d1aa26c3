#!/usr/bin/env python3
"""Checks the layer order: every #include "layer/..." under src/ and every
brondel_layer(... DEPS ...) of CMakeLists.txt may name only the layers below
its own. Prints one line per fault and exits 1 when there is any.

Usage: check_layers.py [repository folder]   (default: the one holding tools/)
"""

import os
import re
import sys

# Each layer and the layers it may use, lowest first. The print engine and
# the worksheet engine run without any window, so neither may use ui.
BELOW = {
    "platform": [],
    "base": ["platform"],
    "ui": ["platform", "base"],
    "print": ["platform", "base"],
    "printui": ["platform", "base", "ui", "print"],
    "worksheet": ["platform", "base", "print"],
    "wswindow": ["platform", "base", "ui", "print", "printui", "worksheet"],
    "project": ["platform", "base", "ui", "print", "printui", "worksheet", "wswindow"],
    "vetting": ["platform", "base", "ui", "print", "printui", "worksheet", "wswindow", "project"],
    "app": ["platform", "base", "ui", "print", "printui", "worksheet", "wswindow", "project", "vetting"],
}

# Folders under src/ outside the layers: the program's entry point, which
# may use any layer.
TOP = {"main"}

WINDOW_LAYERS = ["ui", "printui", "wswindow", "project", "vetting", "app"]

# Held apart from the table so that an edit of the table cannot quietly
# allow them.
NEVER = {
    "platform": [layer for layer in BELOW if layer != "platform"],
    "print": WINDOW_LAYERS,
    "worksheet": WINDOW_LAYERS,
    "project": ["vetting", "app"],
    "vetting": ["app"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]*)[>"]')
LAYER_CALL = re.compile(r"brondel_layer\s*\(([^)]*)\)", re.S)


def table_faults():
    faults = []
    for layer, banned in NEVER.items():
        for other in banned:
            if other in BELOW.get(layer, []):
                faults.append(f"check_layers.py: the table lets {layer} use {other}")
    return faults


def allowed(layer, other):
    if layer in TOP or other == layer:
        return True
    return other in BELOW.get(layer, [])


def include_faults(src):
    faults = []
    known = set(BELOW) | TOP
    for layer in sorted(os.listdir(src)):
        if not os.path.isdir(os.path.join(src, layer)):
            continue
        if layer not in known:
            faults.append(f"src/{layer}: a folder that is no layer of check_layers.py")
            continue
        for folder, _, files in os.walk(os.path.join(src, layer)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.join(folder, name)
                shown = os.path.relpath(path, os.path.dirname(src))
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quote, target = m.groups()
                        first = target.split("/")[0]
                        if quote == '"' and first == "..":
                            faults.append(f"{shown}:{number}: includes {target} by a relative path")
                            continue
                        if "/" not in target or first not in known:
                            if quote == '"' and "/" in target:
                                faults.append(f"{shown}:{number}: includes {target} of no layer")
                            continue
                        if first in TOP and layer not in TOP:
                            faults.append(f"{shown}:{number}: {layer} includes {target} of the entry point")
                        elif not allowed(layer, first):
                            faults.append(f"{shown}:{number}: {layer} includes {target} of the higher layer {first}")
    return faults


def cmake_faults(cmake):
    if not os.path.exists(cmake):
        return []
    with open(cmake, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    faults = []
    declared = {}
    for m in LAYER_CALL.finditer(text):
        words = m.group(1).split()
        if not words:
            continue
        layer, deps, mode = words[0], [], None
        for w in words[1:]:
            if w in ("DEPS", "PUBLIC_LIBS"):
                mode = w
            elif mode == "DEPS":
                deps.append(w)
        for d in deps:
            if d not in declared:
                faults.append(f"CMakeLists.txt: {layer} names {d} before it is declared")
        # What the layer links in the end, through the layers it names.
        reach = set(deps)
        for d in deps:
            reach |= declared.get(d, set())
        declared[layer] = reach
        if layer not in BELOW:
            faults.append(f"CMakeLists.txt: {layer} is no layer of check_layers.py")
            continue
        for d in sorted(reach):
            if not allowed(layer, d):
                faults.append(f"CMakeLists.txt: {layer} links the higher layer {d}")
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    src = os.path.join(root, "src")
    if not os.path.isdir(src):
        print(f"check_layers.py: no src folder in {root}")
        return 2
    faults = table_faults() + include_faults(src) + cmake_faults(os.path.join(root, "CMakeLists.txt"))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
