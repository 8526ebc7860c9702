#!/usr/bin/env python3
"""Makes the demo folder's media: two packed pictures, a game sound and a game piece, all drawn or
composed here, so that a new user has something to browse, play, slide through and export."""
import math
import os
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'demo')
os.makedirs(out, exist_ok=True)


def packed(width, height, palette, body):
    header = bytearray(32)
    struct.pack_into('<I', header, 4, 32 + len(body))
    struct.pack_into('<ii', header, 16, width, height)
    struct.pack_into('<I', header, 28, 1 if palette else 0)
    return bytes(header) + body


# A 24-bit evening sky over hills, rows bottom-up as in a bitmap.
w, h = 320, 200
rows = []
for y in range(h):
    row = bytearray()
    for x in range(w):
        top = h - 1 - y
        sky = (int(40 + 150 * top / h), int(30 + 60 * top / h), int(90 + 120 * (1 - top / h)))
        hill = 120 + 25 * math.sin(x / 37.0) + 12 * math.sin(x / 11.0)
        sun = (x - 230) ** 2 + (top - 70) ** 2 < 28 ** 2
        if top > hill:
            r, g, b = 30, int(90 + 40 * math.sin(x / 23.0)), 40
        elif sun:
            r, g, b = 255, 210, 90
        else:
            r, g, b = sky
        row += bytes((b, g, r))
    rows.append(bytes(row))
open(os.path.join(out, 'SUNSET.QWC'), 'wb').write(packed(w, h, False, b''.join(rows)))

# An 8-bit picture with its own colour table: rings of a rainbow palette.
w, h = 256, 160
table = bytearray()
for i in range(256):
    a = i / 256 * 2 * math.pi
    table += bytes((int(127 + 127 * math.sin(a + 4.19)), int(127 + 127 * math.sin(a + 2.09)),
                    int(127 + 127 * math.sin(a)), 0))
pixels = bytearray()
for y in range(h):
    for x in range(w):
        pixels.append(int(math.hypot(x - w / 2, y - h / 2) * 3) % 256)
open(os.path.join(out, 'RINGS.QWD'), 'wb').write(packed(w, h, True, bytes(table) + bytes(pixels)))

# A game sound: a two-note chime, 16-bit mono at 22050 Hz, in a RIFF WAVE file.
rate = 22050
samples = bytearray()
for n in range(int(rate * 1.6)):
    t = n / rate
    v = 0.0
    for start, freq in ((0.0, 880.0), (0.35, 659.25)):
        if t >= start:
            u = t - start
            v += 0.45 * math.exp(-3.5 * u) * (math.sin(2 * math.pi * freq * u) + 0.3 * math.sin(4 * math.pi * freq * u))
    samples += struct.pack('<h', max(-32767, min(32767, int(v * 32767))))
fmt = struct.pack('<HHIIHH', 1, 1, rate, rate * 2, 2, 16)
riff = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(samples)) + samples
open(os.path.join(out, 'CHIME.QWV'), 'wb').write(b'RIFF' + struct.pack('<I', len(riff)) + riff)


# A game piece: a short melody with a bass line, Standard MIDI format 0.
def vlq(n):
    b = [n & 0x7F]
    n >>= 7
    while n:
        b.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(b)


events = []  # (tick, bytes)
events.append((0, b'\xff\x51\x03' + (600000).to_bytes(3, 'big')))
events.append((0, b'\xc0\x0b'))  # vibraphone
events.append((0, b'\xc1\x20'))  # acoustic bass
melody = [72, 76, 79, 76, 74, 77, 81, 77, 72, 76, 79, 84]
for i, note in enumerate(melody):
    events.append((i * 240, bytes((0x90, note, 90))))
    events.append((i * 240 + 220, bytes((0x80, note, 0))))
for i, note in enumerate([48, 53, 48, 55]):
    events.append((i * 720, bytes((0x91, note, 80))))
    events.append((i * 720 + 700, bytes((0x81, note, 0))))
events.sort(key=lambda e: e[0])
track = bytearray()
last = 0
for tick, data in events:
    track += vlq(tick - last) + data
    last = tick
track += vlq(2880 - last) + b'\xff\x2f\x00'
smf = b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480) + b'MTrk' + struct.pack('>I', len(track)) + bytes(track)
open(os.path.join(out, 'TUNE.QWM'), 'wb').write(smf)
