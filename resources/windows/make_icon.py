#!/usr/bin/env python3
"""Writes the program's icon: one 64 x 64 image in 32-bit colour (BGRA with
an AND mask), the form Windows reads for icon group 100.

    make_icon.py OUTPUT.ico [SOURCE]

With a source picture it is scaled to fit 64 x 64, keeping its transparency:
an SVG drawing is rendered by rsvg-convert, and ImageMagick's `convert` scales
any picture and hands over its pixels. Without one, a plain icon is drawn: a
white "P" on a blue rounded square, the colour of the window's caption strip.
"""
import struct
import subprocess
import sys

SIZE = 64
SUPERSAMPLING = 4
BLUE = (0x2F, 0x5D, 0x8C)
WHITE = (0xFF, 0xFF, 0xFF)


def scaled_source(path):
    """The source picture as SIZE x SIZE RGBA pixels, rows top to bottom."""
    picture, source = None, path
    if path.lower().endswith(".svg"):
        picture = subprocess.run(
            ["rsvg-convert", "--keep-aspect-ratio", "-w", str(SIZE), "-h", str(SIZE), "-f", "png", path],
            check=True, stdout=subprocess.PIPE).stdout
        source = "png:-"
    rgba = subprocess.run(
        ["convert", "-background", "none", source, "-resize", f"{SIZE}x{SIZE}",
         "-gravity", "center", "-extent", f"{SIZE}x{SIZE}", "-depth", "8", "RGBA:-"],
        input=picture, check=True, stdout=subprocess.PIPE).stdout
    if len(rgba) != SIZE * SIZE * 4:
        sys.exit(f"make_icon: {path} did not convert to {SIZE} x {SIZE} pixels")
    return [tuple(rgba[i:i + 4]) for i in range(0, len(rgba), 4)]


def inside_rounded_square(x, y, inset=2.0, radius=12.0):
    low, high = inset + radius, SIZE - inset - radius
    dx = max(low - x, 0.0, x - high)
    dy = max(low - y, 0.0, y - high)
    return dx * dx + dy * dy <= radius * radius and inset <= x <= SIZE - inset and inset <= y <= SIZE - inset


def inside_letter_p(x, y):
    stem = 20 <= x < 28 and 13 <= y < 51
    bars = 20 <= x < 32 and (13 <= y < 21 or 29 <= y < 37)
    distance_squared = (x - 32) ** 2 + (y - 25) ** 2
    bowl = x >= 32 and 4 * 4 <= distance_squared <= 12 * 12
    return stem or bars or bowl


def drawn_icon():
    """The plain icon, anti-aliased by supersampling, rows top to bottom."""
    pixels = []
    samples = [(i + 0.5) / SUPERSAMPLING for i in range(SUPERSAMPLING)]
    total = SUPERSAMPLING * SUPERSAMPLING
    for row in range(SIZE):
        for column in range(SIZE):
            square = letter = 0
            for sy in samples:
                for sx in samples:
                    x, y = column + sx, row + sy
                    if inside_rounded_square(x, y):
                        square += 1
                        letter += inside_letter_p(x, y)
            if square == 0:
                pixels.append((0, 0, 0, 0))
                continue
            mix = letter / square
            colour = tuple(round(b + (w - b) * mix) for b, w in zip(BLUE, WHITE))
            pixels.append(colour + (round(255 * square / total),))
    return pixels


def icon_file(pixels):
    """An .ico holding one 32-bit BGRA image with its AND mask."""
    colour_rows = []
    mask_rows = []
    for row in reversed(range(SIZE)):  # bitmaps run bottom to top
        line = pixels[row * SIZE:(row + 1) * SIZE]
        colour_rows.append(b"".join(bytes((b, g, r, a)) for r, g, b, a in line))
        bits = 0
        for r, g, b, a in line:
            bits = (bits << 1) | (1 if a == 0 else 0)
        mask_rows.append(bits.to_bytes(SIZE // 8, "big"))  # 64 bits: already 32-bit aligned
    image = b"".join(colour_rows) + b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0, len(image), 0, 0, 0, 0)
    resource = header + image
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(resource), 6 + 16)
    return directory + entry + resource


def main(arguments):
    if len(arguments) not in (1, 2):
        sys.exit(__doc__)
    pixels = scaled_source(arguments[1]) if len(arguments) == 2 else drawn_icon()
    with open(arguments[0], "wb") as output:
        output.write(icon_file(pixels))


if __name__ == "__main__":
    main(sys.argv[1:])
