#!/usr/bin/python3
"""Build the music font resources/fonts/Tessel11.ttf.

Run with Debian's python3 (it needs the fontforge module from the packages
`fontforge` and `python3-fontforge`, and `lilypond-fonts`, `fonts-dejavu-core`):

    /usr/bin/python3 scripts/make-tessel11.py [output.ttf]

The glyphs come from the Emmentaler music font of lilypond-fonts (SIL Open Font
Licence 1.1). The result is a modified version under the same licence, so it
carries none of the original's reserved names. The letters inside the circled
rehearsal letters come from DejaVu Sans Bold (Bitstream Vera licence, which
allows modified copies under a new name with its notice kept: see OFL.txt).

What goes where is read from resources/fonts/tessel11-codes.tsv, one row per
character code: code, glyph name, recipe, description. The tests read the same
table.

Character codes. The program draws single bytes 0x20..0xC8. The cmap maps each
byte b to U+00bb (Latin-1) and, where Windows-1252 gives b another character
(0x80..0x9F: 0x8B is U+2039, 0x9C is U+0153, ...), to that character as well, so
both a Latin-1 and a Windows-1252 conversion of the byte find the glyph.
Bytes undefined in Windows-1252 (0x81, 0x8D, 0x8F, 0x90, 0x9D) only have the
Latin-1 code point. Every byte is also mapped to U+F000 + b, the private-use
form symbol fonts use: text layout drops U+00AD (soft hyphen, byte 0xAD) and
may treat control and space characters specially, so a text path that draws
this font should convert each byte b to U+F000 + b.

Scale. 1000 units per em, 1 em = the height of a five-line staff, so a staff
space is 250 units (the Emmentaler convention). Ascent 1000 and descent 600 in
hhea, OS/2 typo and OS/2 win alike (line gap 0), so a font made with a positive
(cell) height of 6.4 staff spaces has em = 4 staff spaces.

Origins (y up, in staff spaces s = 250 units):
- note heads (normal, shaped, whole): centred at s/2 above the baseline, left
  edge at x = 0, advance = width, so a stem fits either edge; breve at 3s/4;
  grace head (half size) centred at s/4;
- flags, stem up: stem end at (0, 3s), flag hanging down; stem down: stem end
  at (0, 0.6s) (= 3s above the cell bottom); grace flags: stem end at (0, 0);
- clefs: origin on their line (G clef on G, F clef on F, C clef on C,
  percussion clef centred);
- accidentals (all sizes): centred on the baseline at the pitch they alter;
  advance = width, so right-aligned drawing puts the right edge on x;
- rests: the reference point that sits on the middle line (whole rest: hangs
  from the fourth line, breve and half rests stand on their line) is placed at
  0 (breve, whole, half), 1.5s (quarter, 16th, 32nd, 64th), s (eighth), 2s (128th);
- dot: centre at s/3; digits: stand on the baseline, 2s tall; common and cut
  time: centred at s;
- staccato, tenuto, accents, mordents, turn, bows: centred on the baseline;
  fermata above stands on the baseline, fermata below hangs from s;
- segno, coda, breath mark, pedal marks, trill signs, rehearsal marks, trill
  and arpeggio waves: stand on the baseline; the waves' advance (trill) and
  height (arpeggio) are their repeat period;
- tremolo strokes: stroke k (from 0, lowest) centred at 0.55s + k s/2,
  centred in the advance; multi-measure rest: centred at 0.75s;
- repeat-last-measure sign: centred on the baseline.
Glyphs drawn centred or right-aligned have no side bearings (x from 0 to the
advance).
"""

import glob
import math
import os
import sys

import fontforge
import psMat

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TABLE = os.path.join(ROOT, 'resources', 'fonts', 'tessel11-codes.tsv')
OUTPUT = os.path.join(ROOT, 'resources', 'fonts', 'Tessel11.ttf')
LETTER_FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf'

SPACE = 250  # staff space in font units

FAMILY = 'Tessel11'
VERSION = '1.000'
COPYRIGHT = ('Copyright (c) 1996-2017 The LilyPond authors (lilypond.org). '
             'Circled letters: Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved; '
             'DejaVu changes are in the public domain. '
             'Modified 2026 by the lyrano developers.')
LICENCE = ('This Font Software is licensed under the SIL Open Font License, Version 1.1. '
           'The circled letters are also under the Bitstream Vera Fonts Copyright licence. '
           'Both texts are in OFL.txt beside this font.')
LICENCE_URL = 'https://openfontlicense.org'


def source_font():
    found = sorted(glob.glob('/usr/share/lilypond/*/fonts/otf/emmentaler-20.otf'))
    if not found:
        sys.exit('emmentaler-20.otf not found: install lilypond-fonts')
    return fontforge.open(found[-1])


def read_table(path):
    rows = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            code, name, recipe, _ = line.split('\t')
            rows.append((int(code, 16), name, recipe.split()))
    return rows


def args_of(tokens):
    out = {}
    for t in tokens:
        key, _, value = t.partition('=')
        out[key] = value
    return out


def bbox(layer):
    return layer.boundingBox()  # (xmin, ymin, xmax, ymax)


def moved(layer, dx, dy):
    layer = layer.dup()
    layer.transform(psMat.translate(dx, dy))
    return layer


def scaled(layer, f):
    layer = layer.dup()
    layer.transform(psMat.scale(f))
    return layer


def rect(x0, y0, x1, y1):
    c = fontforge.contour()
    c.moveTo(x0, y0)
    c.lineTo(x0, y1)
    c.lineTo(x1, y1)
    c.lineTo(x1, y0)
    c.closed = True
    return c


def polygon(points):
    c = fontforge.contour()
    c.moveTo(*points[0])
    for p in points[1:]:
        c.lineTo(*p)
    c.closed = True
    return c


def circle(cx, cy, r):
    k = 0.5523 * r
    c = fontforge.contour()
    c.moveTo(cx + r, cy)
    c.cubicTo((cx + r, cy + k), (cx + k, cy + r), (cx, cy + r))
    c.cubicTo((cx - k, cy + r), (cx - r, cy + k), (cx - r, cy))
    c.cubicTo((cx - r, cy - k), (cx - k, cy - r), (cx, cy - r))
    c.cubicTo((cx + k, cy - r), (cx + r, cy - k), (cx + r, cy))
    c.closed = True
    return c


def layer_of(*contours):
    layer = fontforge.layer()
    for c in contours:
        layer += c
    return layer


class Builder:
    def __init__(self, emm, letters):
        self.source = emm
        self.letters = letters

    def src(self, name):
        if name not in self.source:
            sys.exit('missing source glyph ' + name)
        return self.source[name].foreground.dup()

    # emm NAME [scale=F] [origin=Y | ymin=Y | ymax=Y | ycentre=Y] [keepx]
    def emm(self, tokens):
        name = tokens[0]
        a = args_of(tokens[1:])
        layer = self.src(name)
        advance = self.source[name].width
        if 'scale' in a:
            f = float(a['scale'])
            layer = scaled(layer, f)
            advance = advance * f
        layer = place_y(layer, a)
        if 'keepx' in a:
            return layer, int(round(advance))
        return layer, None

    # wave NAME x|y PERIOD: one period of a repeating line, cut out of the middle of
    # the source element so that copies placed PERIOD apart join up
    def wave(self, tokens):
        name, axis, period = tokens[0], tokens[1], float(tokens[2])
        layer = self.src(name)
        x0, y0, x1, y1 = bbox(layer)
        if axis == 'x':
            c = (x0 + x1) / 2 - period / 2
            window = rect(c, y0 - 10, c + period, y1 + 10)
        else:
            c = (y0 + y1) / 2 - period / 2
            window = rect(x0 - 10, c, x1 + 10, c + period)
        layer += window
        layer.intersect()
        x0, y0, x1, y1 = bbox(layer)
        return moved(layer, 0, -y0), None

    # paren NAME [scale=F]: accidental between Emmentaler's parentheses
    def paren(self, tokens):
        name = tokens[0]
        a = args_of(tokens[1:])
        acc = self.src(name)
        width = self.source[name].width
        left = self.src('accidentals.leftparen')
        right = moved(self.src('accidentals.rightparen'), width, 0)
        layer = left + acc + right
        if 'scale' in a:
            layer = scaled(layer, float(a['scale']))
        return layer, None

    # stemmed HEAD: head with an up stem on its right edge; advance ends at the stem
    def stemmed(self, tokens):
        head = moved(self.src(tokens[0]), 0, SPACE / 2)
        x0, y0, x1, y1 = bbox(head)
        stem = 30
        layer = head + layer_of(rect(x1 - stem, SPACE / 2 + 40, x1, SPACE / 2 + 3.5 * SPACE))
        return layer, None

    # trill [ACCIDENTAL]: trill sign, with a small accidental centred above it
    def trill(self, tokens):
        tr = self.src('scripts.trill')
        x0, y0, x1, y1 = bbox(tr)
        tr = moved(tr, -x0, -y0)
        layer = tr
        if tokens:
            acc = scaled(self.src(tokens[0]), 0.6)
            a0, b0, a1, b1 = bbox(acc)
            # the tr's upright stands in its left half
            cx = (x1 - x0) * 0.4
            acc = moved(acc, cx - (a0 + a1) / 2, (y1 - y0) + 60 - b0)
            layer = layer + acc
        return layer, None

    # tremolo N: N slanted strokes
    def tremolo(self, tokens):
        n = int(tokens[0])
        width, thick, rise = 300, 80, 80
        layer = fontforge.layer()
        for k in range(n):
            c = 0.55 * SPACE + k * SPACE / 2
            layer += polygon([(0, c - rise / 2 - thick / 2), (0, c - rise / 2 + thick / 2),
                              (width, c + rise / 2 + thick / 2), (width, c + rise / 2 - thick / 2)])
        return layer, None

    # multirest: thick bar with end strokes, centred at 0.75 s
    def multirest(self, tokens):
        c = 0.75 * SPACE
        length, thick, serif = 4 * SPACE, SPACE / 2, 40
        layer = layer_of(rect(0, c - thick / 2, length, c + thick / 2),
                         rect(0, c - SPACE, serif, c + SPACE),
                         rect(length - serif, c - SPACE, length, c + SPACE))
        return layer, None

    # simile: slash between two dots, centred on the baseline
    def simile(self, tokens):
        h = SPACE
        slash = polygon([(0, -h), (140, -h), (460, h), (320, h)])
        d = 0.65 * SPACE / 2
        layer = layer_of(slash, circle(60 + 10, 0.55 * h, d), circle(400 - 10, -0.55 * h, d))
        return layer, None

    # ring TEXT: circled rehearsal mark standing on the baseline
    def ring(self, tokens):
        text = tokens[0]
        r_out, thick = 1.25 * SPACE, 45
        cx, cy = r_out, r_out
        ring = layer_of(circle(cx, cy, r_out))
        inner = layer_of(circle(cx, cy, r_out - thick))
        inner.reverseDirection()
        layer = ring + inner
        if text.isdigit():
            names = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine']
            glyphs = [(self.src(names[int(ch)]), self.source[names[int(ch)]].width) for ch in text]
            height = 1.2 * SPACE if len(text) == 1 else 1.0 * SPACE
            f = height / 500.0
        else:
            g = self.letters[text]
            src = g.foreground.dup()
            src.is_quadratic = False
            glyphs = [(src, g.width)]
            f = 1.15 * SPACE / 1493.0
        word = fontforge.layer()
        x = 0
        for lay, adv in glyphs:
            word += moved(scaled(lay, f), x, 0)
            x += adv * f
        a0, b0, a1, b1 = bbox(word)
        word = moved(word, cx - (a0 + a1) / 2, cy - (b0 + b1) / 2)
        return layer + word, None


def place_y(layer, a):
    x0, y0, x1, y1 = bbox(layer)
    if 'origin' in a:
        return moved(layer, 0, float(a['origin']))
    if 'ymin' in a:
        return moved(layer, 0, float(a['ymin']) - y0)
    if 'ymax' in a:
        return moved(layer, 0, float(a['ymax']) - y1)
    if 'ycentre' in a:
        return moved(layer, 0, float(a['ycentre']) - (y0 + y1) / 2)
    return layer


def codepoints(code):
    """Latin-1 code point, the Windows-1252 one when it differs, then U+F000 + code."""
    points = [code]
    try:
        cp = ord(bytes([code]).decode('cp1252'))
        if cp != code:
            points.append(cp)
    except UnicodeDecodeError:
        pass
    points.append(0xF000 + code)
    return points


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUTPUT
    emm = source_font()
    letters = fontforge.open(LETTER_FONT)
    builder = Builder(emm, letters)

    font = fontforge.font()
    font.encoding = 'UnicodeBmp'
    font.em = 1000
    font.ascent = 800
    font.descent = 200
    font.fontname = FAMILY
    font.familyname = FAMILY
    font.fullname = FAMILY
    font.weight = 'Regular'
    font.version = VERSION
    font.copyright = COPYRIGHT
    font.sfnt_names = ()
    for key, value in (('Copyright', COPYRIGHT), ('Family', FAMILY), ('SubFamily', 'Regular'),
                       ('UniqueID', FAMILY + ' ' + VERSION), ('Fullname', FAMILY),
                       ('Version', 'Version ' + VERSION), ('PostScriptName', FAMILY),
                       ('License', LICENCE), ('License URL', LICENCE_URL)):
        font.appendSFNTName('English (US)', key, value)
    for attr in ('os2_winascent_add', 'os2_windescent_add', 'os2_typoascent_add',
                 'os2_typodescent_add', 'hhea_ascent_add', 'hhea_descent_add'):
        setattr(font, attr, False)
    font.os2_winascent = 1000
    font.os2_windescent = 600
    font.os2_typoascent = 1000
    font.os2_typodescent = -600
    font.os2_typolinegap = 0
    font.hhea_ascent = 1000
    font.hhea_descent = -600
    font.hhea_linegap = 0
    font.os2_use_typo_metrics = True
    font.os2_fstype = 0
    font.os2_vendor = 'LYRA'

    notdef = font.createChar(-1, '.notdef')
    notdef.width = 500
    for code, name, recipe in read_table(TABLE):
        points = codepoints(code)
        glyph = font.createChar(points[0], name)
        if len(points) > 1:
            glyph.altuni = tuple((p, -1, 0) for p in points[1:])
        kind = recipe[0]
        if kind == 'space':
            glyph.width = SPACE
            continue
        layer, advance = getattr(builder, kind)(recipe[1:])
        if advance is None:
            x0, y0, x1, y1 = bbox(layer)
            layer = moved(layer, -x0, 0)
            advance = x1 - x0
        glyph.foreground = layer
        glyph.removeOverlap()
        glyph.correctDirection()
        glyph.round()
        glyph.width = int(round(advance))

    font.selection.all()
    font.generate(out, flags=('opentype', 'omit-instructions', 'no-FFTM-table'))
    print('wrote', out)


if __name__ == '__main__':
    main()
