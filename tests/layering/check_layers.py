#!/usr/bin/env python3
"""Fails when a file includes a header of a layer it must not reach.

Includes name their folder from the top of the tree, so the first path
component of an include says which layer it reaches into."""
import os
import re
import sys

# What each folder may include besides itself (dependencies point one way).
ALLOWED = {
    'platform': set(),
    'core': {'platform'},
    'comms': {'platform', 'core'},
    'controls': {'platform'},
    'reports': {'platform', 'core', 'controls'},
    'app': {'platform', 'core', 'comms', 'controls', 'reports'},
    'tarnlink': set(),
    'bluez': {'platform'},
    'panelwright': set(),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# A project header reached through the system search path would hide its layer.
OWN_ANGLE = re.compile(r'^\s*#\s*include\s*<((?:Unit|Gm)[^>/]*\.h)>', re.M)


def main(root):
    faults = []
    for layer, allowed in ALLOWED.items():
        for dirpath, _, files in os.walk(os.path.join(root, layer)):
            for f in files:
                if not f.endswith(('.h', '.cpp', '.c')):
                    continue
                path = os.path.join(dirpath, f)
                with open(path, encoding='utf-8', errors='replace') as fh:
                    text = fh.read()
                for name in OWN_ANGLE.findall(text):
                    faults.append(f'{os.path.relpath(path, root)}: <{name}> does not name its folder')
                for name in INCLUDE.findall(text):
                    top = name.split('/', 1)[0] if '/' in name else None
                    if top is None:
                        faults.append(f'{os.path.relpath(path, root)}: "{name}" does not name its folder')
                    elif top != layer and top not in allowed:
                        faults.append(f'{os.path.relpath(path, root)}: "{name}" reaches up into {top}/')
    for fault in faults:
        print(fault)
    print(f'{len(faults)} layering faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
