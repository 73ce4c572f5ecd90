#!/usr/bin/env python3
"""Writes the binary and older-format fixtures of the importer tests from their
published layouts, independently of the program's readers, and prints the
values the tests expect (expected.txt beside them).

Run from this folder: python3 make_import_fixtures.py
"""
import math
import struct


out = []


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


# MLSSA time-domain file: int32 -21555, 2 unused bytes, float32 period in ms,
# int32 count, float32 samples. 48 kHz.
samples = [0.0, 1.0, -0.5, 0.25, 0.125, -0.0625, 0.0, 0.03125]
write("mlssa_time.tim", struct.pack("<ih", -21555, 0) + struct.pack("<fi", 1000.0 / 48000.0, len(samples))
      + struct.pack("<%df" % len(samples), *samples))
out.append("mlssa_time rate 48000 samples %d" % len(samples))

# MLSSA frequency-domain file: int32 -17186, float32 step in kHz, int32 bins,
# float32 pairs, an 846-byte trailer with the int16 impedance scale at 235.
bins = [(9.0, 0.0), (3.0, 4.0), (0.0, 2.0), (-1.0, 0.0), (0.5, -0.5)]
trailer = bytearray(846)
struct.pack_into("<h", trailer, 235, 10)
write("mlssa_freq.frq", struct.pack("<ifi", -17186, 0.1, len(bins))
      + b"".join(struct.pack("<ff", re, im) for re, im in bins) + bytes(trailer))
for k, (re, im) in enumerate(bins[1:], start=1):
    h = complex(re, im)
    out.append("mlssa_freq f %.1f spl_db %.10f imp_ohm %.10f phase %.10f" % (
        k * 100.0, 20 * math.log10(abs(h)), 10 * abs(h), math.atan2(im, re)))

# Older measurement file "@MS102": a 1516-byte header (flags at 520 with bit 6
# harmonics and bit 15 minimum phase, data type at 524, count at 548), then
# records f, dB, phase, min phase, nine harmonic levels.
def ms_header(flags, dtype, n):
    h = bytearray(1516)
    struct.pack_into("<iii", h, 520, flags, dtype, 0)
    struct.pack_into("<i", h, 548, n)
    return bytes(h)


points = [(100.0, 0.0, 0.5, 0.25, -20.0), (200.0, 6.0, -0.5, -0.25, -14.0), (400.0, 20.0, 1.0, 0.5, -200.0)]
recs = b""
for f, db, ph, mp, h2 in points:
    levels = [h2] + [-400.0] * 8
    recs += struct.pack("<ffff", f, db, ph, mp) + struct.pack("<9f", *levels)
write("older_thd.ms", b"@MS102" + ms_header((1 << 6) | (1 << 15), 0, len(points)) + recs)
for f, db, ph, mp, h2 in points:
    levels = [f32(x) for x in [h2] + [-400.0] * 8]
    hs = sum((10.0 ** (x / 20.0)) ** 2 for x in levels)
    m = 10.0 ** (f32(db) / 20.0)
    out.append("older_thd f %.0f thd %.10f" % (f, 100.0 * math.sqrt(hs / (hs + m * m))))

# "@MS100" frequency-response file: two harmonic levels per point, THD by bit 6.
ms100 = [(50.0, 10.0, 0.2, -10.0, -300.0), (100.0, 0.0, 0.1, -20.0, -300.0)]
write("older_ms100.ms", b"@MS100" + ms_header(1 << 6, 0, len(ms100))
      + b"".join(struct.pack("<fffff", f, db, ph, h2, h3) for f, db, ph, h2, h3 in ms100))
for f, db, ph, h2, h3 in ms100:
    hs = sum((10.0 ** (f32(x) / 20.0)) ** 2 for x in (h2, h3))
    m = 10.0 ** (f32(db) / 20.0)
    out.append("older_ms100 f %.0f thd %.10f" % (f, 100.0 * math.sqrt(hs / (hs + m * m))))

# "@MS100" impedance file: records f, ohm, phase and two skipped floats.
imp = [(10.0, 6.5, 0.1), (45.0, 29.0, 0.0), (200.0, 8.0, -0.3)]
write("older_imp.ms", b"@MS100" + ms_header(0, 1, len(imp))
      + b"".join(struct.pack("<fffff", f, z, p, 99.0, 99.0) for f, z, p in imp))

# Older time-window file "@TW101": a 1336-byte header (count at 572, rate at
# 904), float32 samples.
h = bytearray(1336)
struct.pack_into("<i", h, 572, 4)
struct.pack_into("<i", h, 904, 44100)
write("older_window.tw", b"@TW101" + bytes(h) + struct.pack("<4f", 0.0, 0.5, -0.25, 0.125))

# Raw binary pairs: float32 dB, float32 Hz.
write("raw_pairs.bin", struct.pack("<6f", 80.0, 20.0, 82.0, 40.0, 84.0, 80.0))

# Microphone files. The correction file gives the sensitivity in mV/Pa; the
# MDF file gives a6 and a7 on lines 6 and 7.
with open("mic_correction.txt", "w", newline="") as f:
    f.write("Mic correction data: Ref Sensitivity = 12.5 mV/Pa\r\n20 -1.5 2\r\n1000 0 0\r\n20000 3 -10\r\n")
with open("mic.mdf", "w", newline="") as f:
    f.write("MDF (Microphone Data Format) File\n2\n3\n4\n5\nGain = 6\nLevel = -20\n8\n9\n"
            "1 20 -1 0\n2 1000 0 0\n3 20000 2 5\n")
out.append("mic_correction sensitivity %.10f" % (12.5e-3))
out.append("mic_mdf sensitivity %.10f" % (10 ** (-20 / 20) / (10 ** (6 / 20) * 1.9998618695406705e-05)))


# Waves: PCM 8, 16 (stereo +0.5 / -0.5), 24, 32, IEEE float 32 (tag 3 and the
# extensible tag with the float sub-format), float 64.
def riff(tag, channels, rate, bits, data, extensible_sub=None):
    block = channels * bits // 8
    if extensible_sub is None:
        fmt = struct.pack("<HHIIHHH", tag, channels, rate, rate * block, block, bits, 0)
    else:
        fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * block, block, bits, 22, bits, 4) + extensible_sub
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    # An odd chunk before the data, padded, which the reader must skip.
    body += b"LIST" + struct.pack("<I", 3) + b"abc" + b"\0"
    body += b"data" + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    return b"RIFF" + struct.pack("<I", len(body)) + body


float_guid = struct.pack("<IHH", 3, 0x0000, 0x0010) + bytes([0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])
vals = [0.0, 0.5, -0.5, 0.25]
write("pcm8.wav", riff(1, 1, 8000, 8, bytes([128, 192, 64, 160])))
write("pcm16_stereo.wav", riff(1, 2, 48000, 16, b"".join(struct.pack("<hh", 16384, -16384) for _ in range(4))))
write("pcm24.wav", riff(1, 1, 44100, 24, b"".join(struct.pack("<i", int(v * 2 ** 31) if v < 1 else 0)[1:]
                                                   for v in vals)))
write("pcm32.wav", riff(1, 1, 96000, 32, struct.pack("<4i", *[int(v * 2 ** 31) for v in vals])))
write("float32.wav", riff(3, 1, 48000, 32, struct.pack("<4f", *vals)))
write("float32_ext.wav", riff(0xFFFE, 1, 48000, 32, struct.pack("<4f", *vals), extensible_sub=float_guid))
write("float64.wav", riff(3, 1, 48000, 64, struct.pack("<4d", *vals)))
out.append("waves samples 0 0.5 -0.5 0.25 (pcm8: 0 0.5 -0.5 0.25; stereo: 0)")

with open("expected.txt", "w") as f:
    f.write("\n".join(out) + "\n")
print("\n".join(out))
