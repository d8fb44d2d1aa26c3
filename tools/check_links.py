#!/usr/bin/env python3
"""Checks the layer order where the linker sees it: no layer's static library
may use a symbol that only a layer it must not use defines. This catches what
the include check cannot: an include hidden behind a macro, or a declaration
of a higher layer's function or class written out by hand.

A symbol counts as the layer's own or a lower layer's when the layer itself
or any layer it may use defines it (inline functions, templates and vtables
are defined in every library that uses them). Prints one line per fault and
exits 1 when there is any.

Usage: check_links.py <folder holding libbrondel_<layer>.a> [nm program]
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import BELOW  # noqa: E402  (one table for both checks)

# Symbol kinds nm lists for a defined external symbol: text, data,
# read-only data, bss, common, unique, and weak ones (inline functions,
# templates, vtables) that have an address.
DEFINED = set("TDRBCGSuVWvw")


def symbols(nm, library):
    """The external symbols the library defines and those it uses."""
    out = subprocess.run([nm, "-g", library], capture_output=True, text=True, check=True).stdout
    defined, used = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        kind, name = parts[-2], parts[-1]
        if kind == "U":
            used.add(name)
        elif kind in DEFINED and len(parts) == 3:  # an undefined weak one has no address
            defined.add(name)
    return defined, used - defined


def demangled(nm_names):
    try:
        done = subprocess.run(["c++filt"], input="\n".join(nm_names), capture_output=True, text=True, check=True)
        return done.stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return list(nm_names)


def faults(folder, nm="nm"):
    defined, used = {}, {}
    for layer in BELOW:
        path = os.path.join(folder, f"libbrondel_{layer}.a")
        if os.path.exists(path):
            defined[layer], used[layer] = symbols(nm, path)
    found = []
    for layer in BELOW:
        if layer not in used:
            continue
        reachable = set(defined[layer])
        for lower in BELOW[layer]:
            reachable |= defined.get(lower, set())
        missing = sorted(s for s in used[layer] if s not in reachable)
        for name, shown in zip(missing, demangled(missing)):
            owners = [other for other in BELOW if other != layer and name in defined.get(other, set())]
            if owners:
                found.append(f"{layer} uses {shown}, which only the higher layer {owners[0]} defines")
    return found


def main(argv):
    if len(argv) < 2 or not os.path.isdir(argv[1]):
        print("usage: check_links.py <folder holding libbrondel_<layer>.a> [nm program]")
        return 2
    libraries = [layer for layer in BELOW if os.path.exists(os.path.join(argv[1], f"libbrondel_{layer}.a"))]
    if not libraries:
        print(f"check_links.py: no layer library in {argv[1]}")
        return 2
    found = faults(argv[1], argv[2] if len(argv) > 2 else "nm")
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
