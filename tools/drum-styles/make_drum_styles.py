#!/usr/bin/env python3
"""Writes the drum styles shipped with the program: resources/data/Style/<name>.lyd, one file per
style of the table below (the program folder's "Style" folder, beside the user's own styles).

A style is a short rhythm of one or more measures that the automatic drum track repeats over the
measures it is given. Its strokes are written as (measure, beat, key[, velocity[, length]]), the
beat counted from 0 and given as a number of beats with its fraction (1.5 is the second eighth of
the second beat); lengths are in beats. Keys are the General MIDI drum sounds. Run it from
anywhere:

    python3 tools/drum-styles/make_drum_styles.py
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
FOLDER = os.path.join(ROOT, "resources", "data", "Style")

KICK, SIDE_STICK, SNARE, CLAP = 36, 37, 38, 39
CLOSED_HAT, PEDAL_HAT, OPEN_HAT = 42, 44, 46
CRASH, RIDE, RIDE_BELL, TAMBOURINE, COWBELL = 49, 51, 53, 54, 56
HIGH_CONGA, LOW_CONGA, MARACAS, CLAVES = 63, 64, 70, 75

# Style categories, as the program names them.
ROCK, POP, BLUES, DISCO, LATIN, SWING, WALTZ = 0, 1, 4, 6, 9, 16, 23

TRIPLET = 2.0 / 3.0  # the swung second eighth


def eighths(measure, beats, key, on=80, off=60):
    out = []
    for b in range(beats):
        out.append((measure, b, key, on, 0.5))
        out.append((measure, b + 0.5, key, off, 0.5))
    return out


def rock():
    s = eighths(0, 4, CLOSED_HAT)
    s += [(0, 0, KICK, 110), (0, 2, KICK, 105), (0, 2.5, KICK, 90), (0, 1, SNARE, 110), (0, 3, SNARE, 110)]
    return s


def pop():
    s = eighths(0, 4, CLOSED_HAT, 75, 55) + eighths(1, 4, CLOSED_HAT, 75, 55)
    s += [(0, 0, CRASH, 100, 2), (0, 0, KICK, 110), (0, 1.5, KICK, 90), (0, 2, KICK, 105)]
    s += [(0, 1, SNARE, 105), (0, 3, SNARE, 105)]
    s += [(1, 0, KICK, 110), (1, 1.5, KICK, 90), (1, 2, KICK, 100), (1, 3.5, KICK, 85)]
    s += [(1, 1, SNARE, 105), (1, 3, SNARE, 105), (1, 3.5, OPEN_HAT, 80)]
    return s


def shuffle():
    s = []
    for b in range(4):
        s += [(0, b, RIDE, 85, TRIPLET), (0, b + TRIPLET, RIDE, 65, 1 - TRIPLET)]
    s += [(0, 0, KICK, 105), (0, 2, KICK, 100), (0, 1, SNARE, 100), (0, 3, SNARE, 100)]
    return s


def swing():
    s = [(0, 0, RIDE, 90), (0, 1, RIDE, 80), (0, 1 + TRIPLET, RIDE, 60, 1 - TRIPLET),
         (0, 2, RIDE, 90), (0, 3, RIDE, 80), (0, 3 + TRIPLET, RIDE, 60, 1 - TRIPLET)]
    s += [(0, 1, PEDAL_HAT, 70), (0, 3, PEDAL_HAT, 70)]
    s += [(0, b, KICK, 45) for b in range(4)]
    return s


def waltz():
    return [(0, 0, KICK, 105), (0, 1, CLOSED_HAT, 75), (0, 1, SNARE, 55), (0, 2, CLOSED_HAT, 75),
            (0, 2, SNARE, 55)]


def bossa():
    s = eighths(0, 4, MARACAS, 60, 45) + eighths(1, 4, MARACAS, 60, 45)
    # The clave of the bossa nova, on the side stick.
    s += [(0, 0, SIDE_STICK, 90), (0, 1.5, SIDE_STICK, 90), (0, 3, SIDE_STICK, 90),
          (1, 1, SIDE_STICK, 90), (1, 2.5, SIDE_STICK, 90)]
    for m in (0, 1):
        s += [(m, 0, KICK, 95), (m, 1.5, KICK, 75), (m, 2, KICK, 95), (m, 3.5, KICK, 75)]
    return s


def disco():
    s = [(0, b, KICK, 110) for b in range(4)]
    s += [(0, b, CLOSED_HAT, 70) for b in range(4)]
    s += [(0, b + 0.5, OPEN_HAT, 85) for b in range(4)]
    s += [(0, 1, CLAP, 100), (0, 3, CLAP, 100), (0, 1, SNARE, 90), (0, 3, SNARE, 90)]
    return s


def latin():
    s = [(0, 0, COWBELL, 90), (0, 1, COWBELL, 70), (0, 2, COWBELL, 90), (0, 3, COWBELL, 70)]
    s += [(0, 0.5, HIGH_CONGA, 80), (0, 1.5, HIGH_CONGA, 70), (0, 2.5, LOW_CONGA, 85), (0, 3, LOW_CONGA, 85),
          (0, 3.5, HIGH_CONGA, 70)]
    s += [(0, 0, CLAVES, 85), (0, 1.5, CLAVES, 85), (0, 3, CLAVES, 85)]
    s += [(0, 0, KICK, 95), (0, 2.5, KICK, 85)]
    return s


# name, category, beats, measures, strokes
STYLES = [
    ("Rock Beat", ROCK, 4, 1, rock()),
    ("Pop Eighths", POP, 4, 2, pop()),
    ("Shuffle Blues", BLUES, 4, 1, shuffle()),
    ("Jazz Swing", SWING, 4, 1, swing()),
    ("Waltz", WALTZ, 3, 1, waltz()),
    ("Bossa Nova", LATIN, 4, 2, bossa()),
    ("Disco", DISCO, 4, 1, disco()),
    ("Conga", LATIN, 4, 1, latin()),
]


def stroke_bytes(stroke):
    measure, at, key = stroke[:3]
    velocity = stroke[3] if len(stroke) > 3 else 100
    length = stroke[4] if len(stroke) > 4 else 0.5
    beat = int(at)
    fraction = int(round((at - beat) * 1000))
    if fraction >= 1000:
        beat, fraction = beat + 1, 0
    return struct.pack("<HBHBHB", measure, beat, fraction, key, int(round(length * 1000)), velocity)


def style_bytes(category, beats, measures, strokes):
    for measure, at, *_ in strokes:
        if measure >= measures or at >= beats:
            raise ValueError("a stroke outside the style: %s" % ((measure, at),))
    # In time order, as a musician reads them.
    strokes = sorted(strokes, key=lambda s: (s[0], s[1], s[2]))
    header = b"LYDP" + struct.pack("<HBHHI", 1, category, beats, measures, len(strokes))
    return header + b"".join(stroke_bytes(s) for s in strokes)


def main():
    os.makedirs(FOLDER, exist_ok=True)
    for name, category, beats, measures, strokes in STYLES:
        data = style_bytes(category, beats, measures, strokes)
        path = os.path.join(FOLDER, name + ".lyd")
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d strokes, %d bytes" % (os.path.relpath(path, ROOT), len(strokes), len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
