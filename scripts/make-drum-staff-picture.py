#!/usr/bin/env python3
"""Writes resources/bitmaps/129.png, the picture of the Drum Set dialog: a five-line staff with a
percussion clef and four ledger lines above and below it (135 x 376 pixels).

The dialog stacks its 25 staff positions from the bottom of the picture, 15 pixels each:
position i spans the rows 376 - 15 (i + 1) .. 376 - 15 i - 1, even positions are lines (drawn on
the position's middle row), odd ones spaces. Positions 8 to 16 are the staff, which runs nearly
the whole width; the ledger lines leave the clef's room at the left free, as the dialog's
position fields do. Uses the drawing library of make-pictures.py."""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("pictures", os.path.join(HERE, "make-pictures.py"))
pic = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(pic)

WIDTH, HEIGHT = 135, 376
INK = pic.rgb("#000000")
LEDGER = pic.rgb("#6a6a6a")
STEP = 15


def line_row(position):
    return HEIGHT - STEP * position - 8


def main():
    canvas = pic.Canvas(WIDTH, HEIGHT)
    for position in range(0, 25, 2):
        y = line_row(position)
        staff = 8 <= position <= 16
        x0 = 6 if staff else 50
        canvas.rect(x0, y, WIDTH - 6, y + 1, INK if staff else LEDGER)
    # The percussion clef: two thick bars over the middle three spaces.
    top, bottom = line_row(14) + 1, line_row(10)
    canvas.rect(16, top, 21, bottom, INK)
    canvas.rect(26, top, 31, bottom, INK)
    pic.save(canvas, "bitmaps", "129.png")


if __name__ == "__main__":
    main()
