#!/usr/bin/env python3
"""Writes the native curve files the graph-view tests draw.

Written from the file layouts alone (little-endian, float32 values, fixed
zero-filled text fields), with analytic curves whose values the tests know:
a second-order high-pass (fc 50 Hz, Q 0.707, 90 dB) with distortion, the
impedance of a driver (Re 6 ohm, fs 40 Hz free air, 30 Hz loaded) and a
decaying 1 kHz tone as impulse response.

Run from this folder: python3 make_view_fixtures.py
"""
import math
import struct

def f32vec(values):
    return struct.pack('<i', len(values)) + b''.join(struct.pack('<f', v) for v in values)

def text(s, size):
    b = s.encode('cp1252')
    return b + b'\0' * (size - len(b))

D = struct.pack('<6H', 2025, 6, 1, 10, 30, 0)

def settings(rate, start=0.0, window=0.0):
    b = bytearray(2960)
    struct.pack_into('<d', b, 24, rate)
    struct.pack_into('<H', b, 32, 24)
    struct.pack_into('<H', b, 604, 0xFFFF)
    struct.pack_into('<d', b, 2560, window)
    struct.pack_into('<d', b, 2576, start)
    return bytes(b)

def logspace(f0, f1, n):
    return [f0 * (f1 / f0) ** (i / (n - 1)) for i in range(n)]

# Frequency response.
F = logspace(20.0, 20000.0, 200)
def highpass(f, fc=50.0, q=0.707):
    s = 1j * f / fc
    return s * s / (s * s + s / q + 1)
MAG = [90.0 + 20 * math.log10(abs(highpass(f))) for f in F]
PH = [math.atan2(highpass(f).imag, highpass(f).real) for f in F]
THD = [0.2 + 10.0 * (50.0 / f) ** 2 for f in F]
H2 = [t * 0.8 for t in THD]
H3 = [t * 0.5 for t in THD]
rec = text('Woofer', 256) + D + settings(48000.0) + f32vec(F) + struct.pack('<i', 5)
for kind, values in ((1, MAG), (2, PH), (128, THD), (512, H2), (1024, H3)):
    rec += struct.pack('<i', kind) + f32vec(values)
with open('views_response.sxf', 'wb') as f:
    f.write(b'@SXSPLCV003' + struct.pack('<i', 1) + rec)

# Impedance.
ZF = logspace(10.0, 20000.0, 120)
def driver(f, fs):
    re, res, qms, le = 6.0, 40.0, 4.0, 0.0005
    return re + 1j * 2 * math.pi * f * le + res / (1 + 1j * qms * (f / fs - fs / f))
def mag_phase(fs):
    z = [driver(f, fs) for f in ZF]
    return [abs(v) for v in z], [math.atan2(v.imag, v.real) for v in z]
ZM, ZP = mag_phase(40.0)
ZLM, ZLP = mag_phase(30.0)
out = b'@SXZCURV002' + D + settings(48000.0) + bytes(824) + text('Driver', 256) + text('/data/driver.sxz', 260)
out += f32vec(ZF) + f32vec(ZM) + f32vec(ZP) + f32vec(ZLM) + f32vec(ZLP)
with open('views_driver.sxz', 'wb') as f:
    f.write(out)

# Impulse response: a decaying 1 kHz tone starting after 1 ms.
RATE = 48000.0
IR = []
for i in range(4096):
    t = i / RATE - 0.001
    IR.append(0.0 if t < 0 else math.exp(-t / 0.005) * math.sin(2 * math.pi * 1000.0 * t))
out = b'@SXPIRCV002' + D + settings(RATE, 0.0005, 0.02) + text('Tone', 256) + text('/data/tone.sxp', 260)
out += f32vec(IR)
with open('views_impulse.sxp', 'wb') as f:
    f.write(out)
