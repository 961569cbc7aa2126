#!/usr/bin/env python3
"""Writes the task window's button pictures (resources/bitmaps/<id>.png): eight pictures of
60 x 60 pixels, each as normal, pressed and hot, on magenta (255, 0, 255), the colour the
buttons leave out. Shapes are drawn on a 4 x 4 supersampled grid; edge pixels are blended with
the button face colour so no pink fringe shows."""
import math
import os
import struct
import zlib

SIZE = 60
SS = 4  # samples per pixel along each axis
HI = SIZE * SS
FACE = (240, 240, 240)
MAGENTA = (255, 0, 255)

# ---------------------------------------------------------------- layers and shapes


class Layer:
    """Premultiplied RGBA samples, HI x HI."""

    def __init__(self):
        self.px = [0.0] * (HI * HI * 4)

    def fill(self, inside, box, colour, alpha=1.0):
        x0, y0, x1, y1 = box
        sx0 = max(0, int(math.floor(x0 * SS)))
        sy0 = max(0, int(math.floor(y0 * SS)))
        sx1 = min(HI, int(math.ceil(x1 * SS)) + 1)
        sy1 = min(HI, int(math.ceil(y1 * SS)) + 1)
        r, g, b = (c / 255.0 for c in colour)
        px = self.px
        for sy in range(sy0, sy1):
            y = (sy + 0.5) / SS
            row = sy * HI
            for sx in range(sx0, sx1):
                x = (sx + 0.5) / SS
                if not inside(x, y):
                    continue
                i = (row + sx) * 4
                k = 1.0 - alpha
                px[i] = r * alpha + px[i] * k
                px[i + 1] = g * alpha + px[i + 1] * k
                px[i + 2] = b * alpha + px[i + 2] * k
                px[i + 3] = alpha + px[i + 3] * k

    # -- shapes
    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1), colour, alpha)

    def rrect(self, x0, y0, x1, y1, rad, colour, alpha=1.0):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + rad), x1 - rad)
            cy = min(max(y, y0 + rad), y1 - rad)
            return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad

        self.fill(inside, (x0, y0, x1, y1), colour, alpha)

    def ellipse(self, cx, cy, rx, ry, colour, angle=0.0, alpha=1.0):
        ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))

        def inside(x, y):
            dx, dy = x - cx, y - cy
            u = dx * ca + dy * sa
            v = -dx * sa + dy * ca
            return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0

        m = max(rx, ry)
        self.fill(inside, (cx - m, cy - m, cx + m, cy + m), colour, alpha)

    def circle(self, cx, cy, r, colour, alpha=1.0):
        self.ellipse(cx, cy, r, r, colour, 0.0, alpha)

    def ring(self, cx, cy, r, width, colour, alpha=1.0):
        ri, ro = r - width / 2, r + width / 2
        self.fill(lambda x, y: ri * ri <= (x - cx) ** 2 + (y - cy) ** 2 <= ro * ro,
                  (cx - ro, cy - ro, cx + ro, cy + ro), colour, alpha)

    def poly(self, pts, colour, alpha=1.0):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        n = len(pts)

        def inside(x, y):
            c = False
            j = n - 1
            for i in range(n):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c

        self.fill(inside, (min(xs), min(ys), max(xs), max(ys)), colour, alpha)

    def line(self, ax, ay, bx, by, width, colour, alpha=1.0):
        h = width / 2
        dx, dy = bx - ax, by - ay
        ll = dx * dx + dy * dy or 1e-9

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
            px, py = ax + t * dx - x, ay + t * dy - y
            return px * px + py * py <= h * h

        self.fill(inside, (min(ax, bx) - h, min(ay, by) - h, max(ax, bx) + h, max(ay, by) + h), colour, alpha)

    def polyline(self, pts, width, colour, alpha=1.0):
        for a, b in zip(pts, pts[1:]):
            self.line(a[0], a[1], b[0], b[1], width, colour, alpha)

    # -- composition
    def over(self, top, dx=0, dy=0, scale=1.0, lift=0.0):
        """Puts TOP over this layer, moved by (dx, dy) samples; its colours times SCALE and
        mixed with white by LIFT."""
        a = self.px
        b = top.px
        for sy in range(HI):
            ty = sy - dy
            if not 0 <= ty < HI:
                continue
            for sx in range(HI):
                tx = sx - dx
                if not 0 <= tx < HI:
                    continue
                j = (ty * HI + tx) * 4
                ta = b[j + 3]
                if ta <= 0.0:
                    continue
                i = (sy * HI + sx) * 4
                k = 1.0 - ta
                for c in range(3):
                    v = b[j + c] * scale
                    v = v + (ta - v) * lift
                    a[i + c] = v + a[i + c] * k
                a[i + 3] = ta + a[i + 3] * k

    def pixels(self):
        """Rows of RGB pixels: uncovered ones magenta, partly covered ones blended with the
        button face."""
        out = []
        px = self.px
        n = SS * SS
        for y in range(SIZE):
            row = []
            for x in range(SIZE):
                r = g = b = a = 0.0
                for sy in range(y * SS, y * SS + SS):
                    base = (sy * HI + x * SS) * 4
                    for k in range(SS):
                        i = base + k * 4
                        r += px[i]
                        g += px[i + 1]
                        b += px[i + 2]
                        a += px[i + 3]
                r, g, b, a = r / n, g / n, b / n, a / n
                if a < 0.03:
                    row.append(MAGENTA)
                    continue
                k = 1.0 - a
                rgb = tuple(int(round(min(1.0, v + f / 255.0 * k) * 255)) for v, f in zip((r, g, b), FACE))
                if rgb == MAGENTA:
                    rgb = (254, 0, 255)
                row.append(rgb)
            out.append(row)
        return out


# ---------------------------------------------------------------- colours and parts

INK = (34, 38, 48)
PAPER = (255, 255, 255)
PAPER_EDGE = (120, 128, 140)
FOLD = (214, 220, 228)
STAFF = (96, 104, 118)
BLUE = (38, 104, 186)
BLUE_DARK = (24, 66, 128)
RED = (214, 40, 40)
YELLOW = (250, 196, 60)
YELLOW_DARK = (196, 136, 24)
GREEN = (48, 160, 72)


def page(l, x0, y0, x1, y1, fold=7, colour=PAPER):
    """A sheet with a folded top-right corner and a thin edge."""
    e = 1.0
    l.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], PAPER_EDGE)
    l.poly([(x0 + e, y0 + e), (x1 - fold - e * 0.4, y0 + e), (x1 - e, y0 + fold + e * 0.4), (x1 - e, y1 - e),
            (x0 + e, y1 - e)], colour)
    l.poly([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], FOLD)
    l.polyline([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], 0.9, PAPER_EDGE)


def staff(l, x0, x1, top, gap=2.6, lines=5, colour=STAFF, width=0.7):
    for i in range(lines):
        y = top + i * gap
        l.line(x0, y, x1, y, width, colour)


def note(l, x, y, up=True, stem=9.0, colour=INK, rx=1.9, ry=1.35):
    """A filled note head at (x, y) with a stem."""
    l.ellipse(x, y, rx, ry, colour, -22)
    if up:
        l.rect(x + rx - 0.75, y - stem, x + rx, y - 0.2, colour)
    else:
        l.rect(x - rx, y + 0.2, x - rx + 0.75, y + stem, colour)


def beam(l, xa, ya, xb, yb, thick=1.6, colour=INK):
    l.poly([(xa, ya), (xb, yb), (xb, yb + thick), (xa, ya + thick)], colour)


def arrow(l, ax, ay, bx, by, width, head, colour):
    ang = math.atan2(by - ay, bx - ax)
    ux, uy = math.cos(ang), math.sin(ang)
    nx, ny = -uy, ux
    base = (bx - ux * head, by - uy * head)
    l.line(ax, ay, base[0], base[1], width, colour)
    l.poly([(bx, by), (base[0] + nx * head * 0.75, base[1] + ny * head * 0.75),
            (base[0] - nx * head * 0.75, base[1] - ny * head * 0.75)], colour)


def music_on_page(l, x0, x1, top, gap=2.6):
    staff(l, x0, x1, top, gap)
    w = x1 - x0
    note(l, x0 + w * 0.18, top + gap * 3, True, gap * 3.4)
    note(l, x0 + w * 0.42, top + gap * 2, True, gap * 3.4)
    note(l, x0 + w * 0.66, top + gap * 1.5, False, gap * 3.4)
    note(l, x0 + w * 0.86, top + gap * 2.5, False, gap * 3.4)


# ---------------------------------------------------------------- the eight pictures


def recent_score(l):
    page(l, 9, 5, 43, 51)
    music_on_page(l, 13, 39, 13)
    music_on_page(l, 13, 39, 31)
    # clock
    cx, cy, r = 42, 42, 12
    l.circle(cx + 0.8, cy + 1.2, r + 0.6, (0, 0, 0), 0.18)
    l.circle(cx, cy, r, BLUE)
    l.circle(cx, cy, r - 2.2, PAPER)
    for k in range(12):
        a = math.radians(k * 30)
        inner = r - 4.4 if k % 3 == 0 else r - 3.6
        l.line(cx + math.sin(a) * inner, cy - math.cos(a) * inner, cx + math.sin(a) * (r - 2.9),
               cy - math.cos(a) * (r - 2.9), 1.0 if k % 3 == 0 else 0.6, INK)
    l.line(cx, cy, cx, cy - 6.5, 1.6, INK)
    l.line(cx, cy, cx + 4.6, cy + 1.8, 1.6, INK)
    l.circle(cx, cy, 1.2, RED)


def browse(l):
    # back of the folder with its tab
    l.poly([(5, 14), (19, 14), (23, 18), (49, 18), (49, 48), (5, 48)], YELLOW_DARK)
    # a score sticking out
    l.poly([(13, 10), (45, 10), (45, 40), (13, 40)], PAPER_EDGE)
    l.rect(14, 11, 44, 39, PAPER)
    staff(l, 17, 41, 15, 2.3)
    note(l, 22, 15 + 2.3 * 3, True, 7)
    note(l, 29, 15 + 2.3 * 2, True, 7)
    note(l, 36, 15 + 2.3 * 1, False, 7)
    staff(l, 17, 41, 28, 2.3)
    # front flap, opened towards the viewer
    l.poly([(2, 27), (44, 27), (56, 27), (49, 52), (9, 52)], YELLOW_DARK)
    l.poly([(3.4, 28.2), (54.4, 28.2), (48, 50.8), (10, 50.8)], YELLOW)
    l.line(6, 30, 53, 30, 1.0, (255, 226, 140))


def scan(l):
    # lid raised at the back, a page on the glass
    l.poly([(8, 8), (52, 8), (56, 26), (4, 26)], (150, 156, 166))
    l.poly([(9.5, 9.5), (50.5, 9.5), (54, 24.6), (6, 24.6)], (192, 198, 208))
    # glass with the page
    l.poly([(4, 26), (56, 26), (57, 36), (3, 36)], (70, 80, 96))
    l.poly([(11, 27.5), (45, 27.5), (46, 34.6), (10, 34.6)], PAPER)
    for i in range(3):
        y = 29 + i * 2
        l.line(13, y, 43, y, 0.5, STAFF)
    # the light bar sweeping the glass
    l.rect(30, 26.2, 32.4, 35.8, (120, 240, 255), 0.9)
    l.rect(27.5, 26.2, 35, 35.8, (120, 240, 255), 0.35)
    # body
    l.rrect(2, 35, 58, 51, 3, (64, 72, 86))
    l.rrect(3, 36, 57, 49.6, 2.5, (104, 112, 126))
    l.rect(3, 36, 57, 37.2, (150, 158, 170))
    l.rrect(42, 41, 53, 45, 1.5, (64, 72, 86))
    l.circle(47.5, 43, 1.3, GREEN)
    l.rect(8, 42, 30, 43.2, (80, 88, 102))


def recognise(l):
    # the scanned page, a little grey
    page(l, 5, 5, 37, 53, 7, (236, 236, 232))
    for top in (12, 27, 42):
        staff(l, 9, 33, top, 2.2, 5, (120, 120, 120), 0.6)
        note(l, 14, top + 2.2 * 3, True, 7, (90, 90, 90), 1.6, 1.15)
        note(l, 21, top + 2.2 * 2, True, 7, (90, 90, 90), 1.6, 1.15)
        note(l, 28, top + 2.2 * 1, False, 7, (90, 90, 90), 1.6, 1.15)
    # the magnifier: inside it the notes are crisp and blue, the engine has read them
    cx, cy, r = 35, 27, 14
    l.line(cx + r * 0.72, cy + r * 0.72, 55, 53, 5.2, (84, 62, 40))
    l.line(cx + r * 0.72, cy + r * 0.72, 55, 53, 3.2, (140, 102, 60))
    l.circle(cx, cy, r, (228, 240, 252))
    gap = 3.4
    top = cy - gap * 2
    for i in range(5):
        y = top + i * gap
        half = math.sqrt(max(0.0, (r - 1.5) ** 2 - (y - cy) ** 2))
        l.line(cx - half, y, cx + half, y, 0.8, STAFF)
    note(l, cx - 6, top + gap * 3, True, 11, BLUE_DARK, 2.5, 1.8)
    note(l, cx + 3, top + gap * 2, True, 11, BLUE_DARK, 2.5, 1.8)
    beam(l, cx - 6 + 2.5 - 0.9, top + gap * 3 - 11, cx + 3 + 2.5, top + gap * 2 - 11, 2.0, BLUE_DARK)
    l.ring(cx, cy, r, 3.2, (48, 56, 70))
    l.ring(cx - 3.5, cy - 4, r - 6, 1.0, (255, 255, 255), 0.55)


def new_score(l):
    page(l, 10, 5, 46, 53, 9)
    staff(l, 14, 42, 16, 2.6, 5, (180, 186, 196))
    staff(l, 14, 42, 33, 2.6, 5, (180, 186, 196))
    # a sparkling star
    cx, cy = 43, 44
    pts = []
    for k in range(10):
        a = math.radians(-90 + k * 36)
        rr = 12.0 if k % 2 == 0 else 5.2
        pts.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr))
    l.poly([(x + 0.8, y + 1.0) for x, y in pts], (0, 0, 0), 0.2)
    l.poly(pts, YELLOW_DARK)
    inner = []
    for k in range(10):
        a = math.radians(-90 + k * 36)
        rr = 10.0 if k % 2 == 0 else 4.2
        inner.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr))
    l.poly(inner, (255, 214, 64))
    l.circle(cx - 1.4, cy - 1.6, 1.6, (255, 244, 190))


def midi_to_score(l):
    # the MIDI plug
    cx, cy, r = 13, 30, 11
    l.circle(cx + 0.6, cy + 0.9, r + 0.4, (0, 0, 0), 0.2)
    l.circle(cx, cy, r, (60, 66, 78))
    l.circle(cx, cy, r - 2.0, (150, 156, 168))
    l.circle(cx, cy, r - 3.0, (40, 44, 52))
    for deg in (180, 225, 270, 315, 360):
        a = math.radians(deg)
        l.circle(cx + math.cos(a) * 4.8, cy - math.sin(a) * 4.8 - 1.4, 1.15, (236, 204, 120))
    l.rect(cx - 1.5, cy + r - 3.0, cx + 1.5, cy + r - 1.1, (150, 156, 168))
    # the arrow to the score
    arrow(l, 25.5, 30, 36, 30, 3.2, 7, GREEN)
    # the score it becomes
    page(l, 36, 6, 58, 54, 6)
    for top in (13, 28, 43):
        staff(l, 39, 55, top, 2.1, 5, STAFF, 0.6)
    for top in (13, 28):
        note(l, 42, top + 2.1 * 3, True, 7, INK, 1.5, 1.1)
        note(l, 47.5, top + 2.1 * 1.5, True, 7, INK, 1.5, 1.1)
        beam(l, 42 + 1.5 - 0.75, top + 2.1 * 3 - 7, 47.5 + 1.5, top + 2.1 * 1.5 - 7, 1.4)
        note(l, 52.5, top + 2.1 * 2, True, 7, INK, 1.5, 1.1)


def keyboard(l, x0, y0, x1, y1, keys):
    l.rrect(x0 - 1.5, y0 - 4, x1 + 1.5, y1 + 1.5, 2, (50, 54, 64))
    l.rect(x0, y0, x1, y1, PAPER)
    w = (x1 - x0) / keys
    for k in range(1, keys):
        x = x0 + k * w
        l.line(x, y0, x, y1, 0.7, (120, 124, 134))
    blacks = [1, 2, 4, 5, 6]  # after white keys C, D, F, G, A
    for k in range(keys):
        if (k % 7) + 1 in blacks and k + 1 < keys:
            x = x0 + (k + 1) * w
            l.rect(x - w * 0.32, y0, x + w * 0.32, y0 + (y1 - y0) * 0.6, (28, 30, 36))


def midi_record(l):
    keyboard(l, 4, 30, 56, 52, 10)
    # record dot
    cx, cy = 42, 15
    l.circle(cx, cy, 12, RED, 0.18)
    l.circle(cx, cy, 10, (170, 20, 20))
    l.circle(cx, cy, 9, RED)
    l.circle(cx - 3, cy - 3, 3.2, (255, 150, 150), 0.7)
    # a little sound coming out of the keys
    for i, (x, y) in enumerate([(10, 20), (18, 14)]):
        note(l, x, y, True, 8, BLUE, 1.9, 1.35)


def image_editor(l):
    # a page image: grey paper with scanned notes
    page(l, 5, 5, 41, 53, 8, (226, 228, 222))
    for top in (13, 28, 43):
        staff(l, 9, 37, top, 2.2, 5, (70, 70, 70), 0.75)
    for top in (13, 28):
        note(l, 14, top + 2.2 * 3, True, 7, (40, 40, 40), 1.7, 1.2)
        note(l, 22, top + 2.2 * 1, False, 7, (40, 40, 40), 1.7, 1.2)
        note(l, 30, top + 2.2 * 2, True, 7, (40, 40, 40), 1.7, 1.2)
    # a pencil across it, writing at the lower left
    ax, ay = 22, 47  # the point
    ang = math.radians(-50)
    ux, uy = math.cos(ang), math.sin(ang)
    nx, ny = -uy, ux
    hw = 3.6

    def at(t, s):
        return (ax + ux * t + nx * s, ay + uy * t + ny * s)

    l.poly([at(0, 0), at(7, hw), at(7, -hw)], (236, 200, 150))  # wood
    l.poly([at(0, 0), at(2.6, hw * 0.37), at(2.6, -hw * 0.37)], INK)  # lead
    l.poly([at(7, hw), at(33, hw), at(33, -hw), at(7, -hw)], YELLOW)
    l.poly([at(7, hw), at(33, hw), at(33, hw * 0.33), at(7, hw * 0.33)], YELLOW_DARK)
    l.poly([at(33, hw), at(37, hw), at(37, -hw), at(33, -hw)], (170, 174, 184))  # ferrule
    l.poly([at(37, hw), at(42, hw), at(42, -hw), at(37, -hw)], (238, 130, 150))  # eraser
    l.line(*at(0.3, 0), *at(-6, -3), 0.9, BLUE_DARK)


PICTURES = [
    # (normal id, drawing)
    (41712, recent_score),
    (41697, browse),
    (41721, scan),
    (41718, recognise),
    (41709, new_score),
    (41706, midi_to_score),
    (41703, midi_record),
    (41700, image_editor),
]

# ---------------------------------------------------------------- states


def backdrop(fill, edge):
    b = Layer()
    b.rrect(0.5, 0.5, 59.5, 59.5, 7, edge)
    b.rrect(1.7, 1.7, 58.3, 58.3, 6, fill)
    return b


def states(icon):
    normal = Layer()
    normal.over(icon)
    pressed = backdrop((176, 206, 236), (82, 130, 190))
    pressed.over(icon, SS, SS, 0.85)
    hot = backdrop((222, 236, 252), (120, 170, 226))
    hot.over(icon, 0, 0, 1.0, 0.08)
    return [normal, pressed, hot]


def png(rows):
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    root = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "resources", "bitmaps")
    os.makedirs(root, exist_ok=True)
    for first, draw in PICTURES:
        icon = Layer()
        draw(icon)
        for k, layer in enumerate(states(icon)):
            with open(os.path.join(root, f"{first + k}.png"), "wb") as f:
                f.write(png(layer.pixels()))


if __name__ == "__main__":
    main()
