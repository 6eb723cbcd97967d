#!/usr/bin/env python3
"""Seed folders for the loader fuzzers, made from tests/fixtures.

usage: make_seeds.py <out>   (makes <out>/<fuzzer>/ for each loader fuzzer)
"""
import base64
import pathlib
import re
import struct
import sys
import zlib

root = pathlib.Path(__file__).resolve().parents[1] / "fixtures"
out = pathlib.Path(sys.argv[1])


def put(target, name, data):
    folder = out / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


batches = sorted((root / "batch").iterdir())
for f in batches:
    put("fuzz_batch_xml", f.name, f.read_bytes())
    if f.suffix == ".tsb":
        put("fuzz_batch_header", f.name, f.read_bytes())
for name, target in (("gauges.xml", "fuzz_gauges"), ("settings.xml", "fuzz_settings"),
                     ("cache.tsc", "fuzz_folder_cache")):
    put(target, name, (root / "stored" / name).read_bytes())


# Pictures: the first byte of an input chooses the stored text (even) or the
# picture text (odd); see fuzz_picture.cpp.
def stored(text):
    return base64.b64encode(zlib.compress(struct.pack("<i", len(text)) + text, 9))


bmp_pixels = b"\x00\x00\xff\xff\xff\xff\x00\x00" * 2
bmp = (b"BM" + struct.pack("<IHHI", 14 + 40 + len(bmp_pixels), 0, 0, 54) +
       struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(bmp_pixels), 2835, 2835, 0, 0) + bmp_pixels)
wmf = struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, 1440, 720, 1440, 0, 0) + b"\x00" * 18
emf = bytearray(88)
struct.pack_into("<II", emf, 0, 1, 88)
struct.pack_into("<iiii", emf, 24, 0, 0, 2540, 1270)
struct.pack_into("<I", emf, 40, 0x464D4520)
texts = {"bitmap": b"\x00" + bmp, "wmf": b"\x02" + wmf, "emf": b"\x02" + bytes(emf), "none": b"\x01"}
for what, text in texts.items():
    put("fuzz_picture", "stored-" + what, b"\x00" + stored(text))
    put("fuzz_picture", "text-" + what, b"\x01" + text)
for f in batches:
    for i, m in enumerate(re.findall(rb"<VostGraphic>([^<]*)</VostGraphic>", f.read_bytes())):
        put("fuzz_picture", "%s-%d" % (f.stem.replace(" ", "_"), i), b"\x00" + m)

# Pictures imported into Panelwright: a 24-bit BMP, an 8-bit palettised one
# as Panelwright saves, a PNG, and the picture files among the fixtures.
design_rows = b"".join(bytes([(x + y) % 2 for x in range(6)]) + b"\x00\x00" for y in range(3))
design = (b"BM" + struct.pack("<IHHI", 14 + 40 + 1024 + len(design_rows), 0, 0, 1078) +
          struct.pack("<IiiHHIIiiII", 40, 6, 3, 1, 8, 0, len(design_rows), 3780, 3780, 256, 0) +
          b"\x00\x00\x00\x00" + b"\xff\xff\xff\x00" * 255 + design_rows)


def png_chunk(kind, payload):
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))


png = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) +
       png_chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00\x00\x00\xff" * 2)) + png_chunk(b"IEND", b""))
for name, data in (("bitmap24.bmp", bmp), ("design8.bmp", design), ("tiny.png", png)):
    put("fuzz_panelwright_picture", name, data)
for f in sorted(root.rglob("*")):
    if f.suffix.lower() in (".bmp", ".jpg", ".jpeg", ".png", ".gif"):
        put("fuzz_panelwright_picture", f.name, f.read_bytes())
