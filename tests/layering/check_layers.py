#!/usr/bin/env python3
"""Fails when a file includes a header of a layer it must not reach.

Includes name their folder from the top of the tree, so the first path
component of an include says which layer it reaches into. Inside a library
that is built in floors (FLOORS below) the second component says which floor:
a file may reach its own folder and the floors beneath it, never a floor
above nor another folder on its own floor. Headers that include each other
in a ring are reported too: with #pragma once one of them silently sees the
other half-declared."""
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

# Floors of a library, bottom to top. Each floor is a tuple of sub-folders
# ('' is the library's own top folder); the folders of one floor stand side
# by side and do not include each other.
FLOORS = {
    'comms': [
        ('',),                                   # log channel, exception base
        ('ports',),                              # serial ports, FTDI access, port names
        ('bluetooth',),                          # Bluetooth stacks, over ports
        ('links',),                              # packet link seam and the links behind it
        ('threadbase',),                         # the download-thread base
        ('packet', 'printstream', 'handheld'),   # one folder per gauge kind
        ('registry', 'monitors'),                # thread registry, device monitors
    ],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# A project header reached through the system search path would hide its layer.
OWN_ANGLE = re.compile(r'^\s*#\s*include\s*<((?:Unit|Gm)[^>/]*\.h)>', re.M)


def sub_folder(path):
    """The sub-folder of a path below its top folder ('' for the top itself)."""
    parts = path.split('/')
    return parts[1] if len(parts) > 2 else ''


def floor_faults(layer, rel, name):
    """Faults of one include between two files of a library built in floors."""
    floors = FLOORS.get(layer)
    if floors is None:
        return []
    level = {folder: i for i, floor in enumerate(floors) for folder in floor}
    here, there = sub_folder(rel), sub_folder(name)
    faults = []
    for folder in (here, there):
        if folder not in level:
            return [f'{rel}: {layer}/{folder}/ stands on no floor (add it to FLOORS)']
    if here == there:
        return faults
    if level[there] > level[here]:
        faults.append(f'{rel}: "{name}" reaches up from {layer}/{here or "."} into {layer}/{there}/')
    elif level[there] == level[here]:
        faults.append(f'{rel}: "{name}" reaches sideways from {layer}/{here}/ into {layer}/{there}/')
    return faults


def include_rings(graph):
    """Rings of headers that include each other, each as a list of paths."""
    rings, state, stack = [], {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                rings.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 2

    sys.setrecursionlimit(max(10000, sys.getrecursionlimit()))
    for node in sorted(graph):
        if node not in state:
            visit(node)
    return rings


# Panes reach the main window only through their host (app/shell/UnitDockedPane.h):
# the window's header is for its own units and the program entry that makes it.
WINDOW_HEADER = 'app/shell/UnitFormMain.h'
WINDOW_UNIT = re.compile(r'(^|/)UnitFormMain[A-Za-z]*\.(h|cpp)$')
WINDOW_MAKERS = {'app/shell/UnitStartup.cpp', 'app/shell/main.cpp'}


def window_header_faults(root):
    faults = []
    for dirpath, _, files in os.walk(os.path.join(root, 'app')):
        for f in files:
            if not f.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(dirpath, f)
            rel = os.path.relpath(path, root).replace(os.sep, '/')
            if WINDOW_UNIT.search(rel) or rel in WINDOW_MAKERS:
                continue
            with open(path, encoding='utf-8', errors='replace') as fh:
                if WINDOW_HEADER in INCLUDE.findall(fh.read()):
                    faults.append(f'{rel}: includes the main window; a pane uses its host')
    return faults


def main(root):
    faults = window_header_faults(root)
    graph = {}
    for layer, allowed in ALLOWED.items():
        for dirpath, _, files in os.walk(os.path.join(root, layer)):
            for f in sorted(files):
                if not f.endswith(('.h', '.cpp', '.c')):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, root).replace(os.sep, '/')
                with open(path, encoding='utf-8', errors='replace') as fh:
                    text = fh.read()
                for name in OWN_ANGLE.findall(text):
                    faults.append(f'{rel}: <{name}> does not name its folder')
                for name in INCLUDE.findall(text):
                    top = name.split('/', 1)[0] if '/' in name else None
                    if top is None:
                        faults.append(f'{rel}: "{name}" does not name its folder')
                    elif top != layer and top not in allowed:
                        faults.append(f'{rel}: "{name}" reaches up into {top}/')
                    elif top == layer:
                        faults.extend(floor_faults(layer, rel, name))
                    if top is not None and f.endswith('.h'):
                        graph.setdefault(rel, set()).add(name)
    for ring in include_rings(graph):
        faults.append('headers include each other in a ring: ' + ' -> '.join(ring))
    for fault in faults:
        print(fault)
    print(f'{len(faults)} layering faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
