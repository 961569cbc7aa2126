#!/usr/bin/env python3
"""Writes the icons of the document windows (resources/icons/<id>.png, 32 x 32): 129 score page,
20753 MIDI views, 271 karaoke, 130 page image. Each is drawn from simple shapes, smoothed by
sampling every pixel 8 x 8 times."""
import math
import os
import struct
import zlib

SIZE = 32
SAMPLES = 8


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def ellipse(cx, cy, rx, ry, angle=0.0):
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u, v = dx * c + dy * s, -dx * s + dy * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1
    return inside


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def line(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def clip(shape, area):
    return lambda x, y: area(x, y) and shape(x, y)


def colour(text, alpha=255):
    return (int(text[1:3], 16), int(text[3:5], 16), int(text[5:7], 16), alpha)


def render(shapes):
    """RGBA rows of the picture: the shapes painted over each other in order."""
    pixels = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied sum over the samples
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    r = g = b = a = 0.0
                    for inside, (cr, cg, cb, ca) in shapes:
                        if inside(x, y):
                            k = ca / 255.0
                            r, g, b = cr * k + r * (1 - k), cg * k + g * (1 - k), cb * k + b * (1 - k)
                            a = k + a * (1 - k)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                row.append(tuple(round(acc[i] / acc[3]) for i in range(3)) + (round(alpha * 255),))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def png(pixels):
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


INK = colour("#1E2226")
PAPER_EDGE = colour("#58616B")


def page(paper, fold=6):
    """A sheet with its top right corner folded down."""
    outline = [(5, 1.5), (27 - fold, 1.5), (27, 1.5 + fold), (27, 30.5), (5, 30.5)]
    inner = [(6, 2.5), (26.5 - fold, 2.5), (26, 2.5 + fold), (26, 29.5), (6, 29.5)]
    corner = [(27 - fold, 1.5), (27 - fold, 1.5 + fold), (27, 1.5 + fold)]
    return [(polygon(outline), PAPER_EDGE), (polygon(inner), paper),
            (polygon(corner), colour("#C9CED4")), (line(27 - fold, 1.5, 27 - fold, 1.5 + fold, 0.8), PAPER_EDGE),
            (line(27 - fold, 1.5 + fold, 27, 1.5 + fold, 0.8), PAPER_EDGE)]


def staff(top, left, right, ink, gap=3.0, width=0.9):
    return [(line(left, top + i * gap, right, top + i * gap, width), ink) for i in range(5)]


def score_icon():
    """A page of music: a staff with two beamed eighth notes."""
    shapes = page(colour("#FFFFFF"))
    shapes += staff(11, 8.5, 23.5, colour("#4A5058"))
    shapes += [
        (ellipse(12.2, 21.5, 2.3, 1.6, -22), INK),
        (ellipse(19.2, 18.5, 2.3, 1.6, -22), INK),
        (line(14.2, 21.0, 14.2, 9.0, 1.1), INK),
        (line(21.2, 18.0, 21.2, 6.5, 1.1), INK),
        (polygon([(13.65, 8.2), (21.75, 5.7), (21.75, 8.0), (13.65, 10.5)]), INK),
    ]
    return shapes


def midi_icon():
    """A piano keyboard in a dark case."""
    shapes = [(rounded(1.5, 6, 30.5, 27, 2.5), colour("#2B3138")),
              (rounded(3.5, 8, 28.5, 10.5, 0.8), colour("#3FA7D6"))]
    keys_top, keys_bottom, left, right = 12, 25, 3.5, 28.5
    white = (right - left) / 7
    shapes.append((rect(left, keys_top, right, keys_bottom), colour("#FFFFFF")))
    for i in range(1, 7):
        x = left + i * white
        shapes.append((line(x, keys_top, x, keys_bottom, 0.7), colour("#8A939C")))
    for i in (1, 2, 4, 5, 6):
        x = left + i * white
        shapes.append((rect(x - white * 0.32, keys_top, x + white * 0.32, keys_top + 7.5), INK))
    return shapes


def karaoke_icon():
    """A singer's microphone, upright, with a note beside it."""
    pink = colour("#E0207A")
    dark = colour("#2B3138")
    head = ellipse(19, 8.5, 6.3, 6.3)
    shapes = [
        # the handle, narrowing downwards, and its collar
        (polygon([(15, 15), (23, 15), (20.6, 30.5), (17.4, 30.5)]), dark),
        (line(19.9, 17, 19.2, 29, 0.9), colour("#5C6670")),
        (rounded(14, 13.5, 24, 17, 1.2), colour("#4E5863")),
        (head, colour("#9AA3AC")),
    ]
    # the grille: a mesh of crossing wires
    for i in range(-4, 5):
        shapes.append((clip(line(12 + i * 2.2, 1, 26 + i * 2.2, 16, 0.6), head), colour("#5F6872")))
        shapes.append((clip(line(26 + i * 2.2, 1, 12 + i * 2.2, 16, 0.6), head), colour("#5F6872")))
    shapes += [(ring(19, 8.5, 6.3, 1.1), colour("#4E5863")),
               (ellipse(17, 6.3, 1.8, 1.3, -35), colour("#FFFFFF", 150)),
               # an eighth note
               (ellipse(4.6, 16.5, 2.2, 1.6, -22), pink),
               (line(6.5, 16.0, 6.5, 5.5, 1.0), pink),
               (polygon([(6.0, 5.0), (10.3, 8.6), (10.3, 10.6), (6.0, 7.3)]), pink)]
    return shapes


def image_icon():
    """A scanned page (grey paper, grey staves) with a small picture at its corner."""
    shapes = page(colour("#ECE8DE"))
    grey = colour("#8E949B")
    shapes += staff(6, 8.5, 20.5, grey, gap=2.2, width=0.8)
    shapes += staff(16.5, 8.5, 23.5, grey, gap=2.2, width=0.8)
    frame = rounded(14, 17, 31, 31, 1.5)
    inside = rect(15.5, 18.5, 29.5, 29.5)
    shapes += [(frame, colour("#4E5863")), (inside, colour("#9FD3F2")),
               (ellipse(25.5, 21.8, 1.9, 1.9), colour("#F7C948")),
               (clip(polygon([(15.5, 29.5), (20.5, 22.5), (24.5, 27), (26.5, 25), (29.5, 29.5)]), inside),
                colour("#3E9A5A"))]
    return shapes


ICONS = {129: score_icon, 20753: midi_icon, 271: karaoke_icon, 130: image_icon}


def main():
    root = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "resources", "icons")
    os.makedirs(root, exist_ok=True)
    for ident, draw in ICONS.items():
        with open(os.path.join(root, f"{ident}.png"), "wb") as f:
            f.write(png(render(draw())))


if __name__ == "__main__":
    main()
