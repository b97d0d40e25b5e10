#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/: the inputs the tests
use (good sets, the bad bitmaps of the bad-input table, Config lines and
defaults files), each a small file. Run again after changing an input layout."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(width, height, pixels, bits=24, compression=0, pixel_offset=54, declared=None, info_size=40, signature=b"BM"):
    stride = (width * 3 + 3) // 4 * 4 if width > 0 else 0
    rows = bytearray()
    for row in range(max(height, 0)):
        line = bytearray()
        for column in range(max(width, 0)):
            p = pixels[row * width + column]
            line += bytes((p & 255, p >> 8 & 255, p >> 16 & 255))
        line += bytes(stride - len(line))
        rows += line
    size = 54 + len(rows)
    header = signature + struct.pack("<IHHI", size if declared is None else declared, 0, 0, pixel_offset)
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bits, compression, len(rows), 0, 0, 0, 0)
    return header + info + bytes(rows)


def logo(width, height, key, inner):
    """A key-coloured picture with the interior in another colour."""
    return [inner if 0 < r < height - 1 and 0 < c < width - 1 else key for r in range(height) for c in range(width)]


def enclosed_mask(width, height):
    return [0x000000 if 1 < r < height - 2 and 1 < c < width - 2 else 0xFFFFFF for r in range(height) for c in range(width)]


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def bitmap_set_case(named, files, frame=(16, 12), x=2, y=2, feather=2, bb=10):
    present = 0
    body = b""
    for selector in range(4):
        if selector in files:
            present |= 1 << selector
            body += struct.pack("<H", len(files[selector])) + files[selector]
    return bytes((named, present, frame[0] - 1, frame[1] - 1, x & 255, y & 255, feather & 255, bb)) + body


black = bmp(8, 6, logo(8, 6, 0x000000, 0x404040))
white = bmp(8, 6, logo(8, 6, 0xFFFFFF, 0xC0C0C0))
mask = bmp(8, 6, enclosed_mask(8, 6))
write("fuzz_bitmap_set", "black-only", bitmap_set_case(0, {0: black}))
write("fuzz_bitmap_set", "black-white-mask", bitmap_set_case(0, {0: black, 1: white, 2: mask}))
write("fuzz_bitmap_set", "black-experimental", bitmap_set_case(0, {0: black, 3: mask}))
write("fuzz_bitmap_set", "mask-named", bitmap_set_case(2, {0: black, 2: mask}))
write("fuzz_bitmap_set", "experimental-named", bitmap_set_case(3, {3: mask}))
write("fuzz_bitmap_set", "white-named", bitmap_set_case(1, {1: white}))
write("fuzz_bitmap_set", "bad-signature", bitmap_set_case(0, {0: b"XM" + black[2:]}))
write("fuzz_bitmap_set", "truncated-header", bitmap_set_case(0, {0: black[:30]}))
write("fuzz_bitmap_set", "offset-beyond", bitmap_set_case(0, {0: bmp(8, 6, logo(8, 6, 0, 1), pixel_offset=5000)}))
write("fuzz_bitmap_set", "width-zero", bitmap_set_case(0, {0: bmp(0, 6, [])}))
write("fuzz_bitmap_set", "height-negative", bitmap_set_case(0, {0: bmp(8, -6, [])[:54] + black[54:]}))
write("fuzz_bitmap_set", "huge-width", bitmap_set_case(0, {0: bmp(8, 6, logo(8, 6, 0, 1))[:18] + struct.pack("<i", 0x7FFFFFFF) + black[22:]}))
write("fuzz_bitmap_set", "bits-32", bitmap_set_case(0, {0: bmp(8, 6, logo(8, 6, 0, 1), bits=32)}))
write("fuzz_bitmap_set", "compressed", bitmap_set_case(0, {0: bmp(8, 6, logo(8, 6, 0, 1), compression=1)}))
write("fuzz_bitmap_set", "white-other-size", bitmap_set_case(0, {0: black, 1: bmp(4, 4, [0xFFFFFF] * 16)}))
write("fuzz_bitmap_set", "outside-frame", bitmap_set_case(0, {0: black, 2: mask}, frame=(6, 6), x=-3))
write("fuzz_bitmap_set", "not-enclosed", bitmap_set_case(0, {0: black, 2: bmp(8, 6, [0] * 48)}))

# Config lines: the written form, the editor's object path, the bad rows.
good = 'Config("C:\\\\logos\\\\news0.bmp",1, 2, 620, 30, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10)'
write("fuzz_config_line", "written", good.encode())
write("fuzz_config_line", "object-path", ("VirtualDub.video.filters.instance[0]." + good + ";").encode())
write("fuzz_config_line", "negative", b'Config("/tmp/x3.bmp",0, 3, -5, -1, -2147483648, 2147483647, 7, 8, 255, -1, 16777215, 0, 4, 100)')
write("fuzz_config_line", "bad-escape", b'Config("a\\q0.bmp",1, 2, 0, 0, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10)')
write("fuzz_config_line", "missing", b'Config("a0.bmp",1, 2, 0, 0, 0, 0, 0, 0, 0, 661800, 332810, 230, 0)')
write("fuzz_config_line", "extra", b'Config("a0.bmp",1, 2, 0, 0, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10, 11)')
write("fuzz_config_line", "out-of-range", b'Config("a0.bmp",1, 2, 0, 0, 4294967296, 0, 0, 0, 0, 661800, 332810, 230, 0, 10)')
write("fuzz_config_line", "quote", b'Config("a\\"b0.bmp",1, 2, 0, 0, 0, 0, 0, 0, 0, 661800, 332810, 230, 0, 10)')

# Defaults files.
write("fuzz_defaults_file", "feather", b"DEFAULT_FEATHER\t4")
write("fuzz_defaults_file", "feather-line-end", b"DEFAULT_FEATHER\t4\n")
write("fuzz_defaults_file", "all-keys", "".join("%s\t%d\n" % (k, v) for k, v in [
    ("DEFAULT_X", -5), ("DEFAULT_Y", 3), ("DEFAULT_START", 1), ("DEFAULT_END", 2), ("DEFAULT_FADEIN", 3),
    ("DEFAULT_FADEOUT", 4), ("DEFAULT_ALPHA", 200), ("DEFAULT_T1", 20), ("DEFAULT_T2", 30), ("DEFAULT_T3", 50),
    ("DEFAULT_B2", 6), ("DEFAULT_B3", 21), ("DEFAULT_BB", 11), ("DEFAULT_SIDE", 2), ("DEFAULT_SCENE", 12),
    ("DEFAULT_WHITE", 240), ("DEFAULT_FEATHER", 4), ("DEFAULT_ALPHA_M", 100), ("DEFAULT_ALPHA_T", 50),
    ("DEFAULT_NOISE_L", 0)]).encode())
write("fuzz_defaults_file", "not-a-number", b"DEFAULT_FEATHER\tfour\nDEFAULT_NOISE_L\t0\n")
write("fuzz_defaults_file", "value-next-line", b"DEFAULT_T1\n\n  25\r\nDEFAULT_T2 -+7\n")
write("fuzz_defaults_file", "long-key", b"K" * 300 + b"\t5\nDEFAULT_T1\t20\n")
write("fuzz_defaults_file", "out-of-range", b"DEFAULT_T1\t99999999999\nDEFAULT_T2\t-2147483648\n")

# Raw runs: header, sixteen settings (small), pixels, frame bytes.
def raw_case(frame, logo_size, flags, frames, settings, black_levels, white_levels, mask_bits, frame_bytes):
    head = bytes((frame[0] - 1, frame[1] - 1, logo_size[0] - 1, logo_size[1] - 1, flags, frames - 1, 0))
    body = bytes((s + 16) & 127 for s in settings)
    return head + body + bytes(black_levels) + bytes(white_levels) + bytes(mask_bits) + bytes(frame_bytes)


settings = [1, 2, 4, 3, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 8, 2]  # packed thresholds/blurs kept small
w, h = 8, 6
levels = [200 if 0 < i // w < h - 1 and 0 < i % w < w - 1 else 0 for i in range(w * h)]
bits = [0] * ((w * h + 7) // 8)
for i in range(w * h):
    if 1 < i // w < h - 2 and 1 < i % w < w - 2:
        bits[i // 8] |= 1 << (i % 8)
frame_bytes = [(i * 37) & 255 for i in range(16 * 12 * 4)]
write("fuzz_raw_run", "black-only", raw_case((16, 12), (w, h), 0, 2, settings, levels, levels, bits, frame_bytes))
write("fuzz_raw_run", "all-files", raw_case((16, 12), (w, h), 3, 3, settings, levels, levels, bits, frame_bytes))
write("fuzz_raw_run", "experimental-trace", raw_case((16, 12), (w, h), 4 | 2 | 16, 2, settings, levels, levels, bits, frame_bytes))
write("fuzz_raw_run", "mask-named", raw_case((12, 12), (w, h), 8 | 2, 1, settings, levels, levels, bits, frame_bytes))
write("fuzz_raw_run", "unpacked-settings", raw_case((16, 12), (w, h), 32 | 3, 2, settings + [10, 25, 40, 300, -1, 1000],
                                                   levels, levels, bits, frame_bytes))
