#!/usr/bin/env python3
"""Draws the configuration manager's pictures and its default sound; run once, the results are committed.

Writes into src/config/win32/art/: Tray.ico (the normal tray icon), TrayFrame0..2.ico (the three frames of
the animation after a closed popup), Logo.bmp (the About tab's logo) and Arc.wav (the default notice sound).
"""
import math
import os
import struct
import sys
import wave

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "config", "win32", "art")


def blend(base, top, alpha):
    return tuple(int(b + (t - b) * alpha) for b, t in zip(base, top))


def draw_icon(size, frame):
    """RGBA rows, top first: a blue disc with a white wing; frames add a red arc sweeping round."""
    pixels = []
    c = (size - 1) / 2.0
    radius = size * 0.46
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = x - c, y - c
            d = math.hypot(dx, dy)
            if d > radius + 0.5:
                row.append((0, 0, 0, 0))
                continue
            edge = min(1.0, radius + 0.5 - d)
            colour = blend((20, 60, 150), (60, 130, 220), max(0.0, 1 - d / radius))
            # The wing: a white chevron across the disc.
            u, v = dx / radius, dy / radius
            if abs(v - 0.45 * abs(u) + 0.1) < 0.16 and abs(u) < 0.8:
                colour = (245, 245, 245)
            if frame is not None:
                angle = (math.degrees(math.atan2(dy, dx)) + 360) % 360
                start = frame * 120
                if d > radius * 0.72 and (angle - start) % 360 < 100:
                    colour = (220, 40, 30)
            row.append(colour + (int(255 * edge),))
        pixels.append(row)
    return pixels


def icon_image(size, frame):
    pixels = draw_icon(size, frame)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    and_mask = b"".join(
        bytes(
            sum((0x80 >> (x % 8)) for x in range(byte * 8, min(size, byte * 8 + 8)) if row[x][3] == 0)
            for byte in range(mask_row)
        )
        for row in reversed(pixels)
    )
    return header + xor + and_mask


def write_icon(path, frame):
    images = [icon_image(s, frame) for s in (16, 32)]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip((16, 32), images):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(data + b"".join(images))


def write_logo(path, width=96, height=96):
    rows = []
    disc = draw_icon(64, None)
    for y in range(height):
        row = []
        for x in range(width):
            colour = blend((255, 255, 255), (210, 225, 245), y / height)
            ix, iy = x - 16, y - 8
            if 0 <= ix < 64 and 0 <= iy < 64:
                r, g, b, a = disc[iy][ix]
                colour = blend(colour, (r, g, b), a / 255)
            if 78 <= y <= 84 and 12 <= x <= 84:
                colour = (20, 60, 150)
            row.append(colour)
        rows.append(row)
    stride = (width * 3 + 3) & ~3
    body = b"".join(
        b"".join(bytes((b, g, r)) for (r, g, b) in row) + b"\0" * (stride - width * 3) for row in reversed(rows)
    )
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def write_sound(path, rate=22050, seconds=0.35):
    """An electric arc: a falling sweep with crackle, fading out."""
    frames = bytearray()
    count = int(rate * seconds)
    seed = 12345
    phase = 0.0
    for n in range(count):
        t = n / rate
        frequency = 1800 - 1400 * (t / seconds)
        phase += 2 * math.pi * frequency / rate
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = (seed / 0x7FFFFFFF) * 2 - 1
        envelope = min(1.0, t / 0.01) * (1 - t / seconds) ** 2
        value = envelope * (0.6 * math.sin(phase) + 0.3 * noise * (1 if math.sin(phase * 0.05) > 0 else 0.2))
        frames.append(max(0, min(255, int(128 + 110 * value))))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def main():
    os.makedirs(OUT, exist_ok=True)
    write_icon(os.path.join(OUT, "Tray.ico"), None)
    for frame in range(3):
        write_icon(os.path.join(OUT, "TrayFrame%d.ico" % frame), frame)
    write_logo(os.path.join(OUT, "Logo.bmp"))
    write_sound(os.path.join(OUT, "Arc.wav"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
