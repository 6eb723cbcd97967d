#!/usr/bin/env python3
"""The layering check itself: it must catch an include that reaches up a
floor or sideways between gauge kinds, a ring of headers, and a folder
placed on no floor, and pass a tree that keeps to its floors."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


def write_tree(root, files):
    for rel, includes in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as fh:
            fh.write('#pragma once\n')
            for name in includes:
                fh.write(f'#include "{name}"\n')


def run(files):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = check_layers.main(root)
        return code, out.getvalue()


# A small comms/ that keeps to its floors: every include points down.
SOUND = {
    'comms/UnitLogComms.h': [],
    'comms/ports/CPort.h': ['comms/UnitLogComms.h', 'platform/UnitVostThread.h'],
    'comms/bluetooth/UnitBlueTooth.h': ['comms/ports/CPort.h'],
    'comms/links/UnitComPortLink.h': ['comms/ports/CPort.h', 'comms/bluetooth/UnitBlueTooth.h'],
    'comms/threadbase/UnitThreadGaugeComms.h': ['core/UnitBatchList.h'],
    'comms/packet/UnitThreadGaugeAspen.h': ['comms/threadbase/UnitThreadGaugeComms.h',
                                            'comms/links/UnitComPortLink.h'],
    'comms/printstream/UnitThreadGaugeMaple.h': ['comms/threadbase/UnitThreadGaugeComms.h'],
    'comms/registry/UnitGaugeThreads.h': ['comms/packet/UnitThreadGaugeAspen.h',
                                          'comms/printstream/UnitThreadGaugeMaple.h'],
    'comms/monitors/UnitThreadUSBMonitor.h': ['comms/links/UnitComPortLink.h'],
    'core/UnitBatchList.h': ['platform/UnitVostThread.h'],
    'platform/UnitVostThread.h': [],
}


class CheckLayers(unittest.TestCase):
    def test_a_tree_on_its_floors_passes(self):
        code, out = run(SOUND)
        self.assertEqual(code, 0, out)

    def test_faults_are_caught(self):
        cases = [
            # (what, file, include, words the report must hold)
            ('a port reaching a link', 'comms/ports/CPort.h', 'comms/links/UnitComPortLink.h', 'reaches up'),
            ('a link reaching a gauge kind', 'comms/links/UnitComPortLink.h',
             'comms/packet/UnitThreadGaugeAspen.h', 'reaches up'),
            ('the thread base reaching the registry', 'comms/threadbase/UnitThreadGaugeComms.h',
             'comms/registry/UnitGaugeThreads.h', 'reaches up'),
            ('the library top reaching a floor', 'comms/UnitLogComms.h', 'comms/ports/CPort.h', 'reaches up'),
            ('one gauge kind reaching another', 'comms/printstream/UnitThreadGaugeMaple.h',
             'comms/packet/UnitThreadGaugeAspen.h', 'sideways'),
            ('a gauge kind reaching a monitor', 'comms/packet/UnitThreadGaugeAspen.h',
             'comms/monitors/UnitThreadUSBMonitor.h', 'reaches up'),
            ('a folder on no floor', 'comms/packet/UnitThreadGaugeAspen.h', 'comms/misc/UnitMisc.h', 'no floor'),
            ('a library reaching a higher library', 'core/UnitBatchList.h', 'comms/UnitLogComms.h', 'reaches up'),
        ]
        for what, rel, include, words in cases:
            with self.subTest(what):
                files = {k: list(v) for k, v in SOUND.items()}
                files[rel].append(include)
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(words, out)
                self.assertIn(rel, out)

    def test_a_ring_of_headers_is_caught(self):
        files = {k: list(v) for k, v in SOUND.items()}
        files['comms/packet/UnitPacketProtocol.h'] = ['comms/packet/UnitThreadGaugeAspen.h']
        files['comms/packet/UnitThreadGaugeAspen.h'].append('comms/packet/UnitPacketProtocol.h')
        code, out = run(files)
        self.assertEqual(code, 1, out)
        self.assertIn('ring', out)
        self.assertIn('comms/packet/UnitPacketProtocol.h', out)

    def test_a_source_may_include_its_own_header_both_ways(self):
        # A .cpp including its header is no ring: only headers are followed.
        files = {k: list(v) for k, v in SOUND.items()}
        files['comms/packet/UnitThreadGaugeAspen.cpp'] = ['comms/packet/UnitThreadGaugeAspen.h']
        code, out = run(files)
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
