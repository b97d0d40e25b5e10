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

# Processing-settings scripts: the written chain, an editor's saved settings
# around it, and the refusals.
chain = ('VirtualDub.video.filters.Clear();\r\nVirtualDub.video.filters.Add("Vanisk (0.5)");\r\n'
         'VirtualDub.video.filters.instance[0].' + good + ';\r\n')
write("fuzz_job_script", "written", chain.encode())
write("fuzz_job_script", "editor-saved", ("// saved\nVirtualDub.audio.SetMode(0);\nVirtualDub.video.SetCompression(0x64697678,0,10000,0);\n"
      "declare n;\n" + chain.replace(".Config", ".SetClipping(0,0,0,0);\nVirtualDub.video.filters.instance[0].Config")
      + "VirtualDub.video.filters.instance[0].SetEnabled(true);\nVirtualDub.subset.AddRange(0,100);\n").encode())
write("fuzz_job_script", "another-filter", b'VirtualDub.video.filters.Add("resize");\n')
write("fuzz_job_script", "out-of-order", (chain + "VirtualDub.video.filters.instance[3]." + good + ";\n").encode())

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

# PNG pictures: every colour type the reader knows, every row filter, the
# writer's stored blocks, and the refusals.
import zlib


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, colour, rows, depth=8, interlace=0, palette=None, level=9, declared=None):
    """rows: the unfiltered bytes of each row; each row is filtered with the filter row % 5."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw = bytearray()
    previous = bytes(len(rows[0])) if rows else b""
    for y, row in enumerate(rows):
        kind = y % 5
        out = bytearray()
        for i, value in enumerate(row):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 0:
                p = 0
            elif kind == 1:
                p = a
            elif kind == 2:
                p = b
            elif kind == 3:
                p = (a + b) // 2
            else:
                e = a + b - c
                pa, pb, pc = abs(e - a), abs(e - b), abs(e - c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            out.append((value - p) & 255)
        raw += bytes((kind,)) + out
        previous = row
    size = declared or (width, height)
    header = struct.pack(">IIBBBBB", size[0], size[1], depth, colour, 0, 0, interlace)
    body = png_chunk(b"IHDR", header)
    if palette is not None:
        body += png_chunk(b"PLTE", palette)
    body += png_chunk(b"IDAT", zlib.compress(bytes(raw), level))
    return b"\x89PNG\r\n\x1a\n" + body + png_chunk(b"IEND", b"")


def picture_rows(width, height, channels):
    return [bytes(((x * 29 + y * 13 + k * 71) * (k + 1)) & 255 for x in range(width) for k in range(channels))
            for y in range(height)]


for colour, channels, name in ((0, 1, "grey"), (2, 3, "rgb"), (4, 2, "grey-alpha"), (6, 4, "rgba")):
    write("fuzz_png_image", name, png(7, 6, colour, picture_rows(7, 6, channels)))
palette = bytes(((i * 40) & 255, (i * 90) & 255, (255 - i * 30) & 255)[k] for i in range(8) for k in range(3))
write("fuzz_png_image", "palette", png(6, 5, 3, [bytes((x + y) % 8 for x in range(6)) for y in range(5)], palette=palette))
write("fuzz_png_image", "palette-missing-colour",
      png(6, 5, 3, [bytes((x + y) % 8 for x in range(6)) for y in range(5)], palette=palette[:12]))
write("fuzz_png_image", "stored", png(5, 4, 2, picture_rows(5, 4, 3), level=0))
write("fuzz_png_image", "fixed-codes", png(9, 2, 2, [bytes(27)] * 2, level=1))
write("fuzz_png_image", "16-bit", png(4, 4, 2, picture_rows(4, 4, 6), depth=16))
write("fuzz_png_image", "interlaced", png(4, 4, 2, picture_rows(4, 4, 3), interlace=1))
write("fuzz_png_image", "huge-size", png(4, 4, 6, picture_rows(4, 4, 4), declared=(65536, 65536)))
write("fuzz_png_image", "too-wide", png(4, 4, 6, picture_rows(4, 4, 4), declared=(0x7FFFFFFF, 1)))
write("fuzz_png_image", "truncated", png(8, 8, 2, picture_rows(8, 8, 3))[:60])
write("fuzz_png_image", "more-data-than-rows", png(4, 4, 2, picture_rows(4, 64, 3), declared=(4, 4)))


# Image sequence frames: the sequence's own BMP reader.
def bmp32(width, height, pixels, compression=0, top_down=False):
    rows = bytearray()
    for row in range(height):
        for column in range(width):
            p = pixels[row * width + column]
            rows += bytes((p & 255, p >> 8 & 255, p >> 16 & 255, 0))
    header = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, 32, compression, len(rows), 0, 0, 0, 0)
    return header + info + bytes(rows)


frame_pixels = [(c * 0x1F0D07 + r * 0x0B1307) & 0xFFFFFF for r in range(6) for c in range(7)]
write("fuzz_image_sequence", "bottom-up-24", bmp(7, 6, frame_pixels))
write("fuzz_image_sequence", "top-down-24", bmp(7, -6, frame_pixels)[:54] + bmp(7, 6, frame_pixels)[54:])
write("fuzz_image_sequence", "bits-32", bmp32(7, 6, frame_pixels))
write("fuzz_image_sequence", "bits-32-masks", bmp32(7, 6, frame_pixels, compression=3, top_down=True))
write("fuzz_image_sequence", "truncated", bmp(7, 6, frame_pixels)[:100])
write("fuzz_image_sequence", "offset-beyond", bmp(7, 6, frame_pixels, pixel_offset=5000))
write("fuzz_image_sequence", "huge-width", bmp(7, 6, frame_pixels)[:18] + struct.pack("<i", 0x7FFFFFFF) + bmp(7, 6, frame_pixels)[22:])
write("fuzz_image_sequence", "height-min", bmp(7, 6, frame_pixels)[:22] + struct.pack("<i", -0x80000000) + bmp(7, 6, frame_pixels)[26:])
write("fuzz_image_sequence", "bits-8", bmp(7, 6, frame_pixels, bits=8))
write("fuzz_image_sequence", "rle", bmp(7, 6, frame_pixels, compression=1))


# Extraction clips: frame size, count, flags, the given and the logo's
# rectangle, the logo, the settings, four bytes per frame, then material.
def extract_case(size, frames, flags, given, logo, opacity, colour, shape, settings, how, material=b""):
    head = bytes((size[0] - 1, size[1] - 1, frames - 1, flags)) + bytes(v & 255 for v in given) + bytes(logo)
    return head + bytes((opacity,) + colour + (shape,)) + bytes(settings) + bytes(how) + material


def planes(frames):
    """Frames of flat, sloping pictures, each unlike the one before."""
    return [v for f in range(frames) for v in (1, (f * 53) & 255, 128 + ((f * 7) % 9) - 4, 128 + ((f * 5) % 7) - 3)]


small = (7, 15, 3, 11, 23, 4, 2, 1, 1)  # minimumFrames 8, groups of 16, ...
write("fuzz_extract", "planes-logo-48x40", extract_case((48, 40), 40, 1, (30, 4, 14, 10), (34, 6, 8, 5), 160,
                                                        (255, 255, 255), 0, small, planes(40)))
write("fuzz_extract", "planes-logo-small-settings", extract_case((48, 40), 40, 3, (30, 4, 14, 10), (34, 6, 8, 5), 160,
                                                                 (20, 200, 240), 0, small, planes(40)))
write("fuzz_extract", "patterned-logo-64", extract_case((64, 64), 40, 3, (2, 2, 24, 20), (6, 5, 14, 9), 200,
                                                        (250, 250, 250), 128 + 5, small, planes(40)))
write("fuzz_extract", "noise-frames", extract_case((32, 32), 36, 3, (0, 0, 16, 16), (4, 4, 8, 8), 128, (0, 0, 0), 0, small,
                                                   [v for f in range(36) for v in (2, f, f * 3, f * 7)]))
write("fuzz_extract", "material-frames", extract_case((20, 18), 12, 3, (1, 1, 10, 8), (3, 3, 5, 4), 90, (200, 10, 10), 0,
                                                      small, [v for f in range(12) for v in (0, f, f * 11, 0)],
                                                      bytes((i * 97) & 255 for i in range(600))))
write("fuzz_extract", "rectangle-outside", extract_case((16, 16), 8, 7, (-4, 10, 30, 9), (2, 2, 4, 4), 255, (9, 9, 9), 0,
                                                        small, planes(8)))
write("fuzz_extract", "tiny-frames", extract_case((1, 1), 3, 1, (0, 0, 0, 0), (0, 0, 0, 0), 255, (255, 0, 0), 0, small,
                                                  planes(3)))
write("fuzz_extract", "flat-frames", extract_case((24, 24), 40, 3, (12, 0, 12, 12), (16, 2, 6, 6), 128, (255, 255, 255), 0,
                                                  small, [v for f in range(40) for v in (3, 40, 40, 40)]))
write("fuzz_extract", "crops-planes-logo", extract_case((48, 40), 40, 11, (30, 4, 14, 10), (34, 6, 8, 5), 160,
                                                        (20, 200, 240), 0, small, planes(40)))
write("fuzz_extract", "crops-patterned-logo", extract_case((64, 64), 40, 11, (2, 2, 24, 20), (6, 5, 14, 9), 200,
                                                           (250, 250, 250), 128 + 5, small, planes(40)))
# Rows enough for the size a 32-bit size_t wraps 65536 x 65536 RGBA to.
write("fuzz_png_image", "size-wrapping-32-bit", png(4, 4, 6, [bytes(65536 * 4)], declared=(65536, 65536)))
