#!/usr/bin/env python3
"""Writes the program's pictures and its About sound:

  resources/bitmaps/290.png   the start-up splash (436 x 436)
  resources/bitmaps/196.png   the About box's banner
  resources/bitmaps/198.png   the About box's emblem
  resources/icons/128.png     the program's icon
  resources/sounds/200.wav    the About box's chime

Python 3 standard library only. A small drawing library fills shapes (polygons, ellipses, thick
lines, font glyphs) with anti-aliasing: each pixel row is sampled SS times, each span is exact
across. Music symbols come from our font resources/fonts/Tessel11.ttf; the lettering from
DejaVu (Debian package fonts-dejavu-core). Other scripts may import this module for its
drawing library (Canvas, Font, write_png)."""
import math
import os
import struct
import wave
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MUSIC_FONT = os.path.join(ROOT, "resources", "fonts", "Tessel11.ttf")
SERIF_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"
SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SS = 5  # samples per pixel row


# ---------------------------------------------------------------- colours


def rgb(hex_colour):
    hex_colour = hex_colour.lstrip("#")
    return tuple(int(hex_colour[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


# ---------------------------------------------------------------- canvas


class Canvas:
    """An RGBA picture of floats; shapes are given in pixel coordinates, y downwards."""

    def __init__(self, width, height, colour=(1.0, 1.0, 1.0), alpha=1.0):
        self.w = width
        self.h = height
        self.px = [[list(colour) + [alpha] for _ in range(width)] for _ in range(height)]

    def vertical_gradient(self, top, bottom, y0=0, y1=None):
        y1 = self.h if y1 is None else y1
        for y in range(max(0, y0), min(self.h, y1)):
            c = mix(top, bottom, (y - y0) / max(1, y1 - y0 - 1))
            for x in range(self.w):
                self.px[y][x] = list(c) + [1.0]

    def _blend(self, x, y, colour, a):
        if a <= 0:
            return
        p = self.px[y][x]
        a = min(1.0, a)
        out_a = a + p[3] * (1 - a)
        if out_a <= 0:
            return
        for i in range(3):
            p[i] = (colour[i] * a + p[i] * p[3] * (1 - a)) / out_a
        p[3] = out_a

    def fill(self, contours, colour, alpha=1.0):
        """Fills closed polygons (lists of (x, y)) by the non-zero winding rule."""
        edges = []
        for pts in contours:
            n = len(pts)
            for i in range(n):
                x0, y0 = pts[i]
                x1, y1 = pts[(i + 1) % n]
                if y0 == y1:
                    continue
                edges.append((x0, y0, x1, y1, 1 if y1 > y0 else -1))
        if not edges:
            return
        ymin = max(0, int(math.floor(min(min(e[1], e[3]) for e in edges))))
        ymax = min(self.h, int(math.ceil(max(max(e[1], e[3]) for e in edges))))
        for py in range(ymin, ymax):
            cover = {}
            for s in range(SS):
                yc = py + (s + 0.5) / SS
                xs = []
                for x0, y0, x1, y1, d in edges:
                    lo, hi = (y0, y1) if y0 < y1 else (y1, y0)
                    if lo <= yc < hi:
                        xs.append((x0 + (yc - y0) * (x1 - x0) / (y1 - y0), d))
                xs.sort()
                wind = 0
                for i, (x, d) in enumerate(xs):
                    before = wind
                    wind += d
                    if before == 0 and wind != 0:
                        start = x
                    elif before != 0 and wind == 0:
                        self._span(cover, start, x)
            for px, c in cover.items():
                if 0 <= px < self.w:
                    self._blend(px, py, colour, alpha * min(1.0, c))

    def _span(self, cover, xa, xb):
        xa = max(xa, 0.0)
        xb = min(xb, float(self.w))
        if xb <= xa:
            return
        for px in range(int(math.floor(xa)), int(math.ceil(xb))):
            overlap = min(xb, px + 1) - max(xa, px)
            if overlap > 0:
                cover[px] = cover.get(px, 0.0) + overlap / SS

    # ---- shapes as polygons

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        self.fill([[(x0, y0), (x1, y0), (x1, y1), (x0, y1)]], colour, alpha)

    def ellipse(self, cx, cy, rx, ry, colour, alpha=1.0, angle=0.0):
        self.fill([ellipse_points(cx, cy, rx, ry, angle)], colour, alpha)

    def ring(self, cx, cy, r_out, r_in, colour, alpha=1.0):
        outer = ellipse_points(cx, cy, r_out, r_out)
        inner = list(reversed(ellipse_points(cx, cy, r_in, r_in)))
        self.fill([outer, inner], colour, alpha)

    def line(self, x0, y0, x1, y1, width, colour, alpha=1.0, round_caps=False):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.fill([[(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]], colour, alpha)
        if round_caps:
            self.ellipse(x0, y0, width / 2, width / 2, colour, alpha)
            self.ellipse(x1, y1, width / 2, width / 2, colour, alpha)

    def rounded_rect(self, x0, y0, x1, y1, r, colour, alpha=1.0):
        pts = []
        for cx, cy, a0 in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
            for i in range(9):
                a = math.radians(a0 + i * 90 / 8)
                pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.fill([pts], colour, alpha)

    def text(self, font, s, x, baseline, size, colour, alpha=1.0, spacing=0.0):
        """Draws S with its left edge at X; returns the advance in pixels."""
        scale = size / font.units
        pen = x
        for ch in s:
            glyph = font.glyph_of(ord(ch))
            contours = font.outline(glyph)
            if contours:
                self.fill([[(pen + gx * scale, baseline - gy * scale) for gx, gy in c] for c in contours], colour, alpha)
            pen += font.advance(glyph) * scale + spacing
        return pen - x

    def text_width(self, font, s, size, spacing=0.0):
        scale = size / font.units
        return sum(font.advance(font.glyph_of(ord(ch))) * scale + spacing for ch in s) - (spacing if s else 0)

    def symbol(self, font, code, x, y, size, colour, alpha=1.0):
        """Draws the glyph of CODE with its origin at (X, Y); SIZE is the em in pixels."""
        scale = size / font.units
        contours = font.outline(font.glyph_of(code))
        self.fill([[(x + gx * scale, y - gy * scale) for gx, gy in c] for c in contours], colour, alpha)

    def png(self):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for r, g, b, a in row:
                raw += bytes((round(r * 255), round(g * 255), round(b * 255), round(a * 255)))
        return write_png(self.w, self.h, bytes(raw))


def ellipse_points(cx, cy, rx, ry, angle=0.0, n=72):
    ca, sa = math.cos(angle), math.sin(angle)
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x, y = rx * math.cos(t), ry * math.sin(t)
        pts.append((cx + x * ca - y * sa, cy + x * sa + y * ca))
    return pts


def write_png(width, height, rgba_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rgba_rows, 9)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------- TrueType outlines


class Font:
    """The glyph outlines of a TrueType font (glyf table), as polygons in font units."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        count = struct.unpack(">H", d[4:6])[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", d[12 + 16 * i:28 + 16 * i])
            self.tables[tag.decode("latin-1")] = (offset, length)
        head = self.tables["head"][0]
        self.units = struct.unpack(">H", d[head + 18:head + 20])[0]
        self.long_loca = struct.unpack(">h", d[head + 50:head + 52])[0] == 1
        self.glyphs = struct.unpack(">H", d[self.tables["maxp"][0] + 4:self.tables["maxp"][0] + 6])[0]
        hhea = self.tables["hhea"][0]
        self.metrics = struct.unpack(">H", d[hhea + 34:hhea + 36])[0]
        self.cmap = self._read_cmap()

    def _read_cmap(self):
        d = self.data
        base = self.tables["cmap"][0]
        n = struct.unpack(">H", d[base + 2:base + 4])[0]
        for i in range(n):
            platform, encoding, offset = struct.unpack(">HHI", d[base + 4 + 8 * i:base + 12 + 8 * i])
            sub = base + offset
            if struct.unpack(">H", d[sub:sub + 2])[0] == 4 and platform in (0, 3):
                return self._format4(sub)
        return {}

    def _format4(self, sub):
        d = self.data
        segs = struct.unpack(">H", d[sub + 6:sub + 8])[0] // 2
        ends = struct.unpack(f">{segs}H", d[sub + 14:sub + 14 + 2 * segs])
        p = sub + 16 + 2 * segs
        starts = struct.unpack(f">{segs}H", d[p:p + 2 * segs])
        deltas = struct.unpack(f">{segs}h", d[p + 2 * segs:p + 4 * segs])
        range_at = p + 4 * segs
        ranges = struct.unpack(f">{segs}H", d[range_at:range_at + 2 * segs])
        table = {}
        for i in range(segs):
            for c in range(starts[i], ends[i] + 1):
                if c == 0xFFFF:
                    continue
                if ranges[i] == 0:
                    g = (c + deltas[i]) & 0xFFFF
                else:
                    at = range_at + 2 * i + ranges[i] + 2 * (c - starts[i])
                    g = struct.unpack(">H", d[at:at + 2])[0]
                    if g:
                        g = (g + deltas[i]) & 0xFFFF
                table[c] = g
        return table

    def glyph_of(self, code):
        return self.cmap.get(code, 0)

    def advance(self, glyph):
        base = self.tables["hmtx"][0]
        i = min(glyph, self.metrics - 1)
        return struct.unpack(">H", self.data[base + 4 * i:base + 4 * i + 2])[0]

    def _location(self, glyph):
        base = self.tables["loca"][0]
        if self.long_loca:
            a, b = struct.unpack(">II", self.data[base + 4 * glyph:base + 4 * glyph + 8])
        else:
            a, b = (2 * v for v in struct.unpack(">HH", self.data[base + 2 * glyph:base + 2 * glyph + 4]))
        return self.tables["glyf"][0] + a, b - a

    def outline(self, glyph):
        """The glyph's contours, flattened: lists of (x, y) in font units, y upwards."""
        at, length = self._location(glyph)
        if length == 0:
            return []
        d = self.data
        contours = struct.unpack(">h", d[at:at + 2])[0]
        if contours < 0:
            return self._composite(at + 10)
        ends = struct.unpack(f">{contours}H", d[at + 10:at + 10 + 2 * contours])
        points = ends[-1] + 1 if ends else 0
        p = at + 10 + 2 * contours
        instructions = struct.unpack(">H", d[p:p + 2])[0]
        p += 2 + instructions
        flags = []
        while len(flags) < points:
            f = d[p]
            p += 1
            flags.append(f)
            if f & 8:
                repeat = d[p]
                p += 1
                flags.extend([f] * repeat)
        xs, ys = [], []
        for coords, short_bit, same_bit in ((xs, 2, 16), (ys, 4, 32)):
            v = 0
            for f in flags[:points]:
                if f & short_bit:
                    delta = d[p]
                    p += 1
                    v += delta if f & same_bit else -delta
                elif not f & same_bit:
                    v += struct.unpack(">h", d[p:p + 2])[0]
                    p += 2
                coords.append(v)
        result = []
        start = 0
        for end in ends:
            pts = [(xs[i], ys[i], flags[i] & 1) for i in range(start, end + 1)]
            start = end + 1
            result.append(flatten(pts))
        return result

    def _composite(self, p):
        d = self.data
        result = []
        while True:
            flags, glyph = struct.unpack(">HH", d[p:p + 4])
            p += 4
            if flags & 1:
                dx, dy = struct.unpack(">hh", d[p:p + 4])
                p += 4
            else:
                dx, dy = struct.unpack(">bb", d[p:p + 2])
                p += 2
            a, b, c, e = 1.0, 0.0, 0.0, 1.0
            if flags & 8:
                a = e = struct.unpack(">h", d[p:p + 2])[0] / 16384
                p += 2
            elif flags & 0x40:
                a, e = (v / 16384 for v in struct.unpack(">hh", d[p:p + 4]))
                p += 4
            elif flags & 0x80:
                a, b, c, e = (v / 16384 for v in struct.unpack(">hhhh", d[p:p + 8]))
                p += 8
            for contour in self.outline(glyph):
                result.append([(x * a + y * c + dx, x * b + y * e + dy) for x, y in contour])
            if not flags & 0x20:
                return result


def flatten(points, steps=8):
    """A closed TrueType contour (x, y, on-curve) as a polygon."""
    if not points:
        return []
    n = len(points)
    # Start at an on-curve point (or the midpoint of the first two off-curve points).
    first = next((i for i, p in enumerate(points) if p[2]), None)
    if first is None:
        a, b = points[0], points[1]
        points = [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 1)] + points[1:] + points[:1]
        first = 0
    seq = points[first:] + points[:first]
    out = [(seq[0][0], seq[0][1])]
    current = (seq[0][0], seq[0][1])
    control = None
    for x, y, on in seq[1:] + seq[:1]:
        if on:
            if control is None:
                out.append((x, y))
            else:
                out.extend(quadratic(current, control, (x, y), steps))
                control = None
            current = (x, y)
        else:
            if control is not None:
                mid = ((control[0] + x) / 2, (control[1] + y) / 2)
                out.extend(quadratic(current, control, mid, steps))
                current = mid
            control = (x, y)
    return out


def quadratic(p0, p1, p2, steps):
    pts = []
    for i in range(1, steps + 1):
        t = i / steps
        u = 1 - t
        pts.append((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0], u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))
    return pts


def glyph_box(font, code):
    pts = [p for c in font.outline(font.glyph_of(code)) for p in c]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return min(xs), min(ys), max(xs), max(ys)


# ---------------------------------------------------------------- music on a staff

CLEF_G = 0x6F
HEAD_BLACK = 0x4D
SHARP = 0x72
DIGIT_4 = 0x34


class Staff:
    """A five-line staff: LEFT..RIGHT at TOP (the top line), SPACE pixels between lines. Step 0
    is the bottom line, each step half a space up."""

    def __init__(self, canvas, music, left, right, top, space, colour):
        self.c = canvas
        self.music = music
        self.left, self.right, self.top, self.space = left, right, top, space
        self.colour = colour
        self.em = 4 * space  # the music font's em is four staff spaces

    def y(self, step):
        return self.top + 4 * self.space - step * self.space / 2

    def lines(self, width=1.0, alpha=1.0):
        for i in range(5):
            y = self.top + i * self.space
            self.c.rect(self.left, y - width / 2, self.right, y + width / 2, self.colour, alpha)

    def barline(self, x, width=1.2, alpha=1.0):
        self.c.rect(x - width / 2, self.top - 0.5, x + width / 2, self.y(0) + 0.5, self.colour, alpha)

    def clef(self, x, alpha=1.0):
        # The G clef's origin sits on the G line (step 2).
        self.c.symbol(self.music, CLEF_G, x, self.y(2), self.em, self.colour, alpha)

    def centred(self, code, x, step, alpha=1.0):
        x0, y0, x1, y1 = glyph_box(self.music, code)
        scale = self.em / self.music.units
        ox = x - (x0 + x1) / 2 * scale
        oy = self.y(step) + (y0 + y1) / 2 * scale
        self.c.symbol(self.music, code, ox, oy, self.em, self.colour, alpha)

    def time_four_four(self, x, alpha=1.0):
        self.centred(DIGIT_4, x, 6, alpha)
        self.centred(DIGIT_4, x, 2, alpha)

    def head(self, x, step, alpha=1.0):
        self.centred(HEAD_BLACK, x, step, alpha)
        # Ledger line below the staff for middle C and lower.
        for ledger in range(-2, step - 1, -2):
            y = self.y(ledger)
            self.c.rect(x - self.space * 0.85, y - 0.6, x + self.space * 0.85, y + 0.6, self.colour, alpha)

    def head_half_width(self):
        x0, _, x1, _ = glyph_box(self.music, HEAD_BLACK)
        return (x1 - x0) / 2 * self.em / self.music.units

    def stem_x(self, x, up):
        w = self.head_half_width() - 0.6
        return x + w if up else x - w

    def notes(self, xs, steps, up, beamed, alpha=1.0):
        """Notes at XS on STEPS with stems; BEAMED joins them by one beam."""
        stem_w = max(1.0, self.space * 0.11)
        for x, s in zip(xs, steps):
            self.head(x, s, alpha)
        if beamed:
            sx = [self.stem_x(x, up) for x in xs]
            ends = [self.y(s) + (-3.3 if up else 3.3) * self.space for s in steps]
            # A gentle slope between the first and last stem.
            y_first = ends[0]
            y_last = ends[-1]
            slope = max(-0.5 * self.space, min(0.5 * self.space, y_last - y_first)) / max(1, sx[-1] - sx[0])
            pick = min if up else max
            base = pick(e - slope * (x - sx[0]) for e, x in zip(ends, sx))
            beam_at = [base + slope * (x - sx[0]) for x in sx]
            for x, s, b in zip(sx, steps, beam_at):
                self.c.rect(x - stem_w / 2, min(b, self.y(s)), x + stem_w / 2, max(b, self.y(s)), self.colour, alpha)
            thick = self.space * 0.48
            d = thick if up else -thick
            self.c.fill([[(sx[0] - stem_w / 2, beam_at[0]), (sx[-1] + stem_w / 2, beam_at[-1]),
                          (sx[-1] + stem_w / 2, beam_at[-1] + d), (sx[0] - stem_w / 2, beam_at[0] + d)]],
                        self.colour, alpha)
        else:
            for x, s in zip(xs, steps):
                x_stem = self.stem_x(x, up)
                y0 = self.y(s)
                y1 = y0 + (-3.4 if up else 3.4) * self.space
                self.c.rect(x_stem - stem_w / 2, min(y0, y1), x_stem + stem_w / 2, max(y0, y1), self.colour, alpha)


def phrase(staff, x, end, alpha=1.0):
    """A short rising phrase in G major, 4/4: clef, key, time, two bars, final barline."""
    s = staff.space
    staff.clef(x + s * 0.4, alpha)
    staff.centred(SHARP, x + s * 4.1, 8, alpha)  # F sharp on the top line
    staff.time_four_four(x + s * 6.1, alpha)
    start = x + s * 8.4
    bar = (end - start) / 2
    # Bar 1: G A B D (eighths beamed in pairs), then two quarters.
    q = bar / 6.0
    n = start + q * 0.5
    staff.notes([n, n + q * 0.9], [-1 + 3, 4], True, True, alpha)             # G4 A4
    staff.notes([n + q * 2, n + q * 2.9], [5, 7], False, True, alpha)          # B4 D5 (stems down)
    staff.notes([n + q * 4.1], [6], False, False, alpha)                      # C5
    staff.notes([n + q * 5.2], [5], False, False, alpha)                      # B4
    staff.barline(start + bar, alpha=alpha)
    m = start + bar + q * 0.6
    staff.notes([m, m + q * 0.9, m + q * 1.8, m + q * 2.7], [4, 5, 6, 7], False, True, alpha)  # A B C D
    staff.notes([m + q * 4.2], [9], False, False, alpha)                     # G5
    # Final barline: thin and thick.
    staff.barline(end - s * 0.9, 1.2, alpha)
    staff.c.rect(end - s * 0.45, staff.top - 0.5, end, staff.y(0) + 0.5, staff.colour, alpha)


# ---------------------------------------------------------------- the pictures

NAVY = rgb("#14213d")
BLUE = rgb("#2b4c7e")
GOLD = rgb("#e0b15a")
PAPER = rgb("#fbf7ec")
INK = rgb("#1d1d1f")
WHITE = (1.0, 1.0, 1.0)
PALE = rgb("#c9d7ef")


def splash(music, serif, sans):
    c = Canvas(436, 436)
    c.vertical_gradient(NAVY, BLUE, 0, 250)
    c.vertical_gradient(PAPER, rgb("#f3ecd9"), 250, 436)
    # Faint staff lines across the blue, as on manuscript paper.
    for i in range(5):
        y = 40 + i * 9
        c.rect(0, y, 436, y + 1, WHITE, 0.07)
    size = 78
    word = "Lyrano"
    w = c.text_width(serif, word, size, 1.0)
    c.text(serif, word, (436 - w) / 2, 150, size, WHITE, 1.0, 1.0)
    tag = "music notation workstation"
    tw = c.text_width(sans, tag, 17, 0.6)
    c.text(sans, tag, (436 - tw) / 2, 188, 17, PALE, 1.0, 0.6)
    ver = "5.3.4"
    vw = c.text_width(sans, ver, 13)
    c.text(sans, ver, (436 - vw) / 2, 222, 13, GOLD)
    c.rect(0, 248, 436, 252, GOLD)
    staff = Staff(c, music, 26, 410, 310, 11, INK)
    staff.lines(1.1)
    staff.barline(26, 1.2)
    phrase(staff, 30, 410)
    return c


def banner(music, serif, sans):
    w, h = 375, 114
    c = Canvas(w, h)
    c.vertical_gradient(NAVY, BLUE)
    staff = Staff(c, music, 0, w, 52, 8, WHITE)
    staff.lines(0.9, 0.22)
    # A few faint notes to the right of the name.
    staff.notes([272, 284, 296, 308], [2, 4, 6, 7], True, True, 0.3)
    staff.notes([328, 340], [9, 8], False, True, 0.3)
    staff.notes([358], [6], False, False, 0.3)
    # The clef and the name.
    big = Staff(c, music, 0, 0, 30, 12, WHITE)
    big.clef(16)
    c.text(serif, "Lyrano", 72, 70, 44, WHITE, 1.0, 0.6)
    c.text(sans, "music notation workstation", 75, 94, 12, PALE, 1.0, 0.4)
    c.rect(0, h - 3, w, h, GOLD)
    return c


# The face of dialogs, behind pictures that do not fill their rectangle.
DIALOG_FACE = rgb("#f0f0f0")


def emblem(music):
    size = 66
    c = Canvas(size, size, DIALOG_FACE)
    c.ellipse(33, 33, 31, 31, GOLD)
    c.ellipse(33, 33, 28.5, 28.5, NAVY)
    c.ellipse(33, 33, 28.5, 28.5, BLUE, 0.45)
    staff = Staff(c, music, 14, 52, 19, 7, WHITE)
    staff.lines(0.8, 0.5)
    staff.clef(20)
    return c


def icon(music):
    c = Canvas(32, 32, (1, 1, 1), 0.0)
    c.rounded_rect(1, 1, 31, 31, 6, BLUE)
    c.rounded_rect(1, 1, 31, 16, 6, rgb("#3a5f98"), 0.6)
    staff = Staff(c, music, 4, 28, 8, 4, WHITE)
    staff.notes([11, 21], [1, 4], True, True)
    return c


def chime(path):
    """A soft rising major arpeggio (G, B, D, G) with bell-like decays, 16 kHz mono."""
    rate = 16000
    length = int(rate * 0.62)
    notes = [(392.0, 0.00), (493.88, 0.09), (587.33, 0.18), (783.99, 0.27)]
    samples = [0.0] * length
    for freq, start in notes:
        s0 = int(start * rate)
        for i in range(s0, length):
            t = (i - s0) / rate
            env = min(1.0, t / 0.006) * math.exp(-t * 7.5)
            samples[i] += env * (math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(4 * math.pi * freq * t))
    peak = max(abs(v) for v in samples) or 1.0
    frames = b"".join(struct.pack("<h", int(v / peak * 0.6 * 32767)) for v in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(frames)


def save(canvas, *parts):
    path = os.path.join(ROOT, "resources", *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(canvas.png())


def main():
    music = Font(MUSIC_FONT)
    serif = Font(SERIF_BOLD)
    sans = Font(SANS)
    save(splash(music, serif, sans), "bitmaps", "290.png")
    save(banner(music, serif, sans), "bitmaps", "196.png")
    save(emblem(music), "bitmaps", "198.png")
    save(icon(music), "icons", "128.png")
    os.makedirs(os.path.join(ROOT, "resources", "sounds"), exist_ok=True)
    chime(os.path.join(ROOT, "resources", "sounds", "200.wav"))


if __name__ == "__main__":
    main()
