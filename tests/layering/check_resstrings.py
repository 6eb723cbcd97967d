#!/usr/bin/env python3
"""Fails when two resource strings of the program share an identifier.

The resource-string cache keeps one text per identifier, so a second string
with the same number would show the first one's text wherever it is used."""
import os
import re
import sys

FOLDERS = ('platform', 'core', 'comms', 'controls', 'reports', 'app', 'panelwright', 'tarnlink')
DEFINITION = re.compile(r'\bTResStringRec\s+(\w+)\s*\{\s*(\d+)\s*,')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def main(root):
    seen = {}
    faults = []
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for f in sorted(files):
                if not f.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(dirpath, f)
                with open(path, encoding='utf-8', errors='replace') as fh:
                    text = COMMENT.sub('', fh.read())
                for name, ident in DEFINITION.findall(text):
                    where = f'{os.path.relpath(path, root)}: {name}'
                    if ident in seen:
                        faults.append(f'identifier {ident}: {seen[ident]} and {where}')
                    else:
                        seen[ident] = where
    for fault in faults:
        print(fault)
    print(f'{len(seen)} resource strings, {len(faults)} shared identifiers')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
