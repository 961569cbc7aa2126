#!/usr/bin/env python3
"""Writes resources/bitmaps/259.png, the step-time keypad: a numeric keypad whose keys show the
note values they choose, with the arrow keys for the beat and bar moves at its left.

The key faces lie at exactly the rectangles the keypad window uses (picture pixels; a face takes
its rectangle's left..right and top..bottom columns and rows, both ends included). Each face
shows its keypad legend small in the top-left corner and what it does in the middle. Uses the
drawing library of make-pictures.py."""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("pictures", os.path.join(HERE, "make-pictures.py"))
pic = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(pic)

WIDTH, HEIGHT = 300, 236
SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

BODY = pic.rgb("#c9ced6")
FACE = pic.rgb("#dcdad3")
EDGE = pic.rgb("#6c717a")
INK = pic.rgb("#111111")
LEGEND = pic.rgb("#5a6270")
MOVE = pic.rgb("#1d4f91")
BLANK = pic.rgb("#c4c8ce")

# Music font codes.
HEAD_BLACK, HEAD_HALF, HEAD_WHOLE, FLAG_UP1 = 0x4D, 0x4F, 0x44, 0x46

# (left, top, right, bottom), legend, what the face shows.
NOTE_KEYS = [
    ((150, 14, 199, 49), "/", ("note", 3, 0, True)),
    ((200, 14, 249, 49), "*", ("note", 4, 0, True)),
    ((250, 14, 298, 49), "\u2212", ("note", 5, 0, True)),
    ((101, 50, 149, 99), "7", ("note", 2, 1, False)),
    ((150, 50, 199, 99), "8", ("note", 3, 1, False)),
    ((200, 50, 249, 99), "9", ("note", 4, 1, False)),
    ((101, 101, 149, 149), "4", ("note", 5, 0, False)),
    ((150, 101, 199, 149), "5", ("note", 6, 0, False)),
    ((200, 101, 249, 149), "6", ("note", 7, 0, False)),
    ((101, 150, 149, 199), "1", ("note", 2, 0, False)),
    ((150, 150, 199, 199), "2", ("note", 3, 0, False)),
    ((200, 150, 249, 199), "3", ("note", 4, 0, False)),
    ((101, 200, 199, 234), "0", ("note", 1, 0, False)),
]
MOVE_KEYS = [
    ((200, 200, 249, 234), ".", ("text", ["Undo"])),
    ((250, 50, 298, 124), "+", ("text", ["Next", "bar"])),
    ((250, 126, 298, 234), "Enter", ("text", ["Next", "beat"])),
    ((8, 53, 37, 80), "", ("arrow", -1)),
    ((58, 53, 87, 80), "", ("arrow", 1)),
    ((8, 152, 37, 179), "", ("arrow", -1)),
    ((58, 152, 87, 179), "", ("arrow", 1)),
]
# The Num Lock key: on the keypad, but no button.
BLANK_KEYS = [((101, 14, 149, 49), "Num")]


def glyph_width(font, code, em):
    x0, _, x1, _ = pic.glyph_box(font, code)
    return (x1 - x0) * em / font.units


def note(c, music, cx, cy, s, kind, dots, triplet, sans):
    """A note of KIND (1 whole, 2 half, 3 quarter, 4 eighth ... 7 64th), stem up, centred about
    (CX, CY); DOTS augmentation dots; TRIPLET a small 3 above."""
    em = 4 * s
    head = HEAD_WHOLE if kind == 1 else HEAD_HALF if kind == 2 else HEAD_BLACK
    hw = glyph_width(music, head, em)
    flags = max(0, kind - 3)
    stem_len = 0 if kind == 1 else 3.3 * s + max(0, flags - 2) * 0.55 * s
    flag_w = 0.9 * s if flags else 0
    width = hw + flag_w + dots * 0.8 * s
    x = cx - width / 2
    head_y = cy + stem_len / 2  # the head's centre
    c.symbol(music, head, x - pic.glyph_box(music, head)[0] * em / music.units, head_y + s / 2, em, INK)
    if kind >= 2:
        sw = max(1.0, s / 6)
        sx = x + hw - sw
        top = head_y - stem_len
        c.rect(sx, top, sx + sw, head_y - 0.15 * s, INK)
        if flags:
            c.symbol(music, FLAG_UP1 + flags - 1, sx, top + 3 * s, em, INK)
    for d in range(dots):
        c.ellipse(x + hw + 0.55 * s + d * 0.8 * s, head_y - 0.35 * s, 0.24 * s, 0.24 * s, INK)
    if triplet:
        size = 2.4 * s
        top = head_y - stem_len
        w = c.text_width(sans, "3", size)
        c.text(sans, "3", x - w - 0.2 * s, top + size * 0.6, size, MOVE)


def arrow(c, box, direction):
    left, top, right, bottom = box
    cx, cy = (left + right + 1) / 2, (top + bottom + 1) / 2
    half = 6.5
    shaft = 5.5
    tip = cx + direction * half
    back = cx - direction * half
    neck = tip - direction * 6
    c.fill([[(back, cy - 1.6), (neck, cy - 1.6), (neck, cy - shaft), (tip, cy), (neck, cy + shaft),
             (neck, cy + 1.6), (back, cy + 1.6)]], MOVE)


def face(c, box, colour=FACE):
    left, top, right, bottom = box
    c.rect(left, top, right + 1, bottom + 1, EDGE)
    c.rect(left + 1, top + 1, right, bottom, colour)


def centred_text(c, font, s, cx, baseline, size, colour):
    c.text(font, s, cx - c.text_width(font, s, size) / 2, baseline, size, colour)


def keypad():
    music = pic.Font(pic.MUSIC_FONT)
    sans = pic.Font(pic.SANS)
    bold = pic.Font(SANS_BOLD)
    c = pic.Canvas(WIDTH, HEIGHT, BODY)
    # The keypad's own body behind its keys.
    c.rect(97, 10, WIDTH, HEIGHT, pic.rgb("#b7bdc7"))
    for box, legend, what in NOTE_KEYS + MOVE_KEYS:
        face(c, box)
        left, top, right, bottom = box
        if legend:
            c.text(bold, legend, left + 3, top + 11, 9.5, LEGEND)
        cx, cy = (left + right + 1) / 2, (top + bottom + 1) / 2
        if what[0] == "note":
            _, kind, dots, triplet = what
            small = bottom - top < 40
            s = 6.0 if kind == 1 else 4.6 if small else 5.6
            note(c, music, cx + (6 if small else 3), cy + (3 if small else 4), s, kind, dots, triplet, bold)
        elif what[0] == "text":
            lines = what[1]
            size = 11
            first = cy + 4 - (len(lines) - 1) * 6.5 + (3 if legend else 0)
            for i, line in enumerate(lines):
                centred_text(c, bold, line, cx, first + i * 13, size, MOVE)
        else:
            arrow(c, box, what[1])
    for box, legend in BLANK_KEYS:
        face(c, box, BLANK)
        c.text(bold, legend, box[0] + 3, box[1] + 11, 9.5, pic.rgb("#9aa1ab"))
    # What the arrows move by.
    centred_text(c, bold, "Beat", 47.5, 44, 11, INK)
    centred_text(c, bold, "Bar", 47.5, 128, 11, INK)
    centred_text(c, sans, "with Ctrl", 47.5, 143, 10, LEGEND)
    return c


def main():
    pic.save(keypad(), "bitmaps", "259.png")


if __name__ == "__main__":
    main()
