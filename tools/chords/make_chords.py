#!/usr/bin/env python3
"""Writes the shipped guitar-chord library twice: resources/data/chords.dat (the library file,
"glib" version 3) and resources/rcdata/73.bin (the packed form compiled into the program).

Every chord is a root and a quality from the tables below; its voicings are the open-position
shapes that exist for its root and the two movable barre shapes (root on the sixth string and
on the fifth string). Each voicing is checked against the chord's notes before it is written;
the first voicing of a chord is its primary one. Run it from anywhere:

    python3 tools/chords/make_chords.py
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

# Open strings, lowest first: E A D G B E.
TUNING = [4, 9, 2, 7, 11, 4]
LETTERS = {"C": 1, "D": 2, "E": 3, "F": 4, "G": 5, "A": 6, "B": 7}
PITCH = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
SHARP, FLAT = 0x40, 0x80
# The roots in library order, sharps before flats of the same sound.
ROOTS = ["C", "C#", "Db", "D", "D#", "Eb", "E", "F", "F#", "Gb", "G", "G#", "Ab", "A", "A#", "Bb", "B"]

X = None  # a string not played

# name, tonality, extension, augmentation, intervals, intervals that may be left out,
# sixth-string shape, fifth-string shape (fret offsets from the root's fret, X not played).
QUALITIES = [
    ("", "", "", "", {0, 4, 7}, {7}, [0, 2, 2, 1, 0, 0], [X, 0, 2, 2, 2, 0]),
    ("m", "m", "", "", {0, 3, 7}, {7}, [0, 2, 2, 0, 0, 0], [X, 0, 2, 2, 1, 0]),
    ("7", "", "7", "", {0, 4, 7, 10}, {7}, [0, 2, 0, 1, 0, 0], [X, 0, 2, 0, 2, 0]),
    ("m7", "m", "7", "", {0, 3, 7, 10}, {7}, [0, 2, 0, 0, 0, 0], [X, 0, 2, 0, 1, 0]),
    ("maj7", "maj", "7", "", {0, 4, 7, 11}, {7}, [0, X, 1, 1, 0, X], [X, 0, 2, 1, 2, 0]),
    ("6", "", "6", "", {0, 4, 7, 9}, {7}, [0, 2, 2, 1, 2, 0], [X, 0, 2, 2, 2, 2]),
    ("m6", "m", "6", "", {0, 3, 7, 9}, {7}, [0, 2, 2, 0, 2, 0], [X, 0, 2, 2, 1, 2]),
    ("9", "", "9", "", {0, 2, 4, 7, 10}, {7}, [0, 2, 0, 1, 0, 2], [X, 0, -1, 0, 0, 0]),
    ("dim", "dim", "", "", {0, 3, 6}, set(), [0, 1, 2, 0, X, X], [X, 0, 1, 2, 1, X]),
    ("aug", "aug", "", "", {0, 4, 8}, set(), [0, 3, 2, 1, 1, 0], [X, 0, 3, 2, 2, 1]),
    ("sus4", "", "", "sus4", {0, 5, 7}, set(), [0, 2, 2, 2, 0, 0], [X, 0, 2, 2, 3, 0]),
    ("7sus4", "", "7", "sus4", {0, 5, 7, 10}, {7}, [0, 2, 0, 2, 0, 0], [X, 0, 2, 0, 3, 0]),
    ("m7(b5)", "m", "7", "(b5)", {0, 3, 6, 10}, set(), [0, 1, 0, 0, X, X], [X, 0, 1, 0, 1, X]),
    ("dim7", "dim", "7", "", {0, 3, 6, 9}, set(), [0, X, -1, 0, -1, X], [X, 0, 1, 2, 1, 2]),
    ("add9", "", "", "(add9)", {0, 2, 4, 7}, {7}, [0, 2, 4, 1, 0, 0], [X, 0, 2, 4, 2, 0]),
]

# Open-position voicings: (root, quality name) -> frets, lowest string first.
OPEN = {
    ("C", ""): [X, 3, 2, 0, 1, 0], ("D", ""): [X, X, 0, 2, 3, 2], ("E", ""): [0, 2, 2, 1, 0, 0],
    ("G", ""): [3, 2, 0, 0, 0, 3], ("A", ""): [X, 0, 2, 2, 2, 0],
    ("A", "m"): [X, 0, 2, 2, 1, 0], ("D", "m"): [X, X, 0, 2, 3, 1], ("E", "m"): [0, 2, 2, 0, 0, 0],
    ("C", "7"): [X, 3, 2, 3, 1, 0], ("D", "7"): [X, X, 0, 2, 1, 2], ("E", "7"): [0, 2, 0, 1, 0, 0],
    ("G", "7"): [3, 2, 0, 0, 0, 1], ("A", "7"): [X, 0, 2, 0, 2, 0], ("B", "7"): [X, 2, 1, 2, 0, 2],
    ("A", "m7"): [X, 0, 2, 0, 1, 0], ("D", "m7"): [X, X, 0, 2, 1, 1], ("E", "m7"): [0, 2, 0, 0, 0, 0],
    ("C", "maj7"): [X, 3, 2, 0, 0, 0], ("D", "maj7"): [X, X, 0, 2, 2, 2], ("E", "maj7"): [0, 2, 1, 1, 0, 0],
    ("F", "maj7"): [X, X, 3, 2, 1, 0], ("G", "maj7"): [3, 2, 0, 0, 0, 2], ("A", "maj7"): [X, 0, 2, 1, 2, 0],
    ("C", "6"): [X, 3, 2, 2, 1, 0], ("D", "6"): [X, X, 0, 2, 0, 2], ("E", "6"): [0, 2, 2, 1, 2, 0],
    ("G", "6"): [3, 2, 0, 0, 0, 0], ("A", "6"): [X, 0, 2, 2, 2, 2],
    ("A", "m6"): [X, 0, 2, 2, 1, 2], ("D", "m6"): [X, X, 0, 2, 0, 1], ("E", "m6"): [0, 2, 2, 0, 2, 0],
    ("C", "9"): [X, 3, 2, 3, 3, 3], ("E", "9"): [0, 2, 0, 1, 0, 2], ("G", "9"): [3, X, 0, 2, 0, 1],
    ("A", "9"): [X, 0, 2, 4, 2, 3],
    ("D", "dim"): [X, X, 0, 1, 3, 1],
    ("C", "aug"): [X, 3, 2, 1, 1, 0], ("E", "aug"): [0, 3, 2, 1, 1, 0], ("G", "aug"): [3, 2, 1, 0, 0, 3],
    ("A", "aug"): [X, 0, 3, 2, 2, 1],
    ("A", "sus4"): [X, 0, 2, 2, 3, 0], ("D", "sus4"): [X, X, 0, 2, 3, 3], ("E", "sus4"): [0, 2, 2, 2, 0, 0],
    ("G", "sus4"): [3, 3, 0, 0, 1, 3], ("C", "sus4"): [X, 3, 3, 0, 1, 1],
    ("A", "7sus4"): [X, 0, 2, 0, 3, 0], ("D", "7sus4"): [X, X, 0, 2, 1, 3], ("E", "7sus4"): [0, 2, 0, 2, 0, 0],
    ("G", "7sus4"): [3, 3, 0, 0, 1, 1],
    ("B", "m7(b5)"): [X, 2, 3, 2, 3, X], ("A", "m7(b5)"): [X, 0, 1, 0, 1, X], ("D", "m7(b5)"): [X, X, 0, 1, 1, 1],
    ("D", "dim7"): [X, X, 0, 1, 0, 1], ("A", "dim7"): [X, 0, 1, 2, 1, 2], ("E", "dim7"): [0, 1, 2, 0, 2, 0],
    ("C", "add9"): [X, 3, 2, 0, 3, 3], ("G", "add9"): [3, 2, 0, 2, 0, 3], ("E", "add9"): [0, 2, 4, 1, 0, 0],
    ("A", "add9"): [X, 0, 2, 4, 2, 0],
}

# Chords over another bass note, in open position: (root, quality, bass, frets).
SLASH = [
    ("C", "", "E", [0, 3, 2, 0, 1, 0]), ("C", "", "G", [3, 3, 2, 0, 1, 0]),
    ("D", "", "F#", [2, X, 0, 2, 3, 2]), ("G", "", "B", [X, 2, 0, 0, 0, 3]),
    ("A", "m", "G", [3, 0, 2, 2, 1, 0]), ("F", "", "C", [X, 3, 3, 2, 1, 1]),
    ("A", "", "E", [0, 0, 2, 2, 2, 0]), ("A", "m", "E", [0, 0, 2, 2, 1, 0]),
]


def note_byte(name):
    value = LETTERS[name[0]]
    if name.endswith("#"):
        value |= SHARP
    elif name.endswith("b"):
        value |= FLAT
    return value


def pitch(name):
    p = PITCH[name[0]]
    if name.endswith("#"):
        p += 1
    elif name.endswith("b"):
        p -= 1
    return p % 12


def sounds(frets):
    return [(TUNING[s] + f) % 12 for s, f in enumerate(frets) if f is not None]


def check(frets, root, intervals, optional, bass=None):
    """True when the voicing sounds the chord: only its notes, all but the optional ones, and the
    root (or the bass) lowest."""
    notes = sounds(frets)
    if not notes:
        return False
    wanted = {(root + i) % 12 for i in intervals}
    may_miss = {(root + i) % 12 for i in optional}
    played = set(notes)
    lowest = bass if bass is not None else root
    extra = played - wanted - ({lowest} if bass is not None else set())
    return not extra and wanted - may_miss <= played and notes[0] == lowest


def diagram(frets):
    """The size byte, position byte and string entries of a voicing."""
    fretted = [f for f in frets if f]
    low = min(fretted) if fretted else 1
    high = max(fretted) if fretted else 1
    # The open position shows the nut when every fretted note fits into its first frets.
    position = 1 if high <= 5 and 0 in frets or high <= 4 else low
    rows = max(4, high - position + 1)
    if rows > 15 or position > 15:
        raise ValueError(frets)
    entries = []
    for f in frets:
        if f is None:
            entries.append(0x20)
        elif f == 0:
            entries.append(0x10)
        else:
            entries.append(0x10 | (f - position + 1))
    # Strings fretted at the lowest fret on both ends of a row of at least three: a barre.
    if fretted and position > 1 or fretted and position == 1 and 0 not in frets:
        on_low = [s for s, f in enumerate(frets) if f == low]
        first, last = on_low[0], on_low[-1]
        under = frets[first:last + 1]
        if last - first >= 2 and all(f is not None and f >= low for f in under):
            entries[first] |= 0x80 | ((low - position + 1) << 8) | (last << 12)
    size = (6 << 4) | (rows + 1)
    return size, position, entries


def movable(shape, fret):
    return [None if o is None else fret + o for o in shape]


def voicings(root_name, quality):
    name, _, _, _, intervals, optional, sixth, fifth = quality
    root = pitch(root_name)
    found = []
    natural = root_name[0] + ("#" if root_name.endswith("#") else "b" if root_name.endswith("b") else "")
    for (open_root, open_quality), frets in OPEN.items():
        if open_quality == name and pitch(open_root) == root and len(natural) == 1 == len(open_root):
            found.append(frets)
    for shape, string in ((sixth, 0), (fifth, 1)):
        fret = (root - TUNING[string]) % 12
        if fret == 0:
            fret = 12
        frets = movable(shape, fret)
        if min(f for f in frets if f is not None) < 1:
            frets = movable(shape, fret + 12) if fret + 12 <= 14 else None
        if frets and frets not in found:
            found.append(frets)
    good = []
    for frets in found:
        if not check(frets, root, intervals, optional):
            raise ValueError("%s%s: %s does not sound the chord" % (root_name, name, frets))
        good.append(frets)
    # The open voicing first, then the barre shapes from the lowest fret up.
    opens = [f for f in good if 0 in f]
    barres = sorted((f for f in good if 0 not in f), key=lambda f: min(x for x in f if x))
    return opens + barres


def record(root, bass, quality, frets, primary):
    _, tonality, extension, augmentation = quality[:4]
    size, position, entries = diagram(frets)
    return {
        "root": note_byte(root), "bass": note_byte(bass) if bass else 0,
        "tonality": tonality, "extension": extension, "augmentation": augmentation,
        "size": size, "position": position | (0x80 if primary else 0), "strings": entries,
    }


def all_records():
    records = []
    for root in ROOTS:
        for quality in QUALITIES:
            for i, frets in enumerate(voicings(root, quality)):
                records.append(record(root, None, quality, frets, i == 0))
    by_name = {q[0]: q for q in QUALITIES}
    for root, name, bass, frets in SLASH:
        quality = by_name[name]
        if not check(frets, pitch(root), quality[4], quality[5], pitch(bass)):
            raise ValueError("%s%s/%s: %s" % (root, name, bass, frets))
        records.append(record(root, bass, quality, frets, True))
    return records


def text_field(text, width):
    data = text.encode("ascii")
    if len(data) >= width:
        raise ValueError(text)
    return data + b"\0" * (width - len(data))


def library_record(r):
    strings = r["strings"] + [0] * (16 - len(r["strings"]))
    return (bytes([r["root"], r["bass"]]) + text_field(r["tonality"], 4) + text_field(r["extension"], 6)
            + text_field(r["augmentation"], 10) + bytes([r["size"], r["position"]])
            + struct.pack("<16H", *strings))


def packed_record(r):
    out = bytes([r["root"], r["bass"]])
    for text in (r["tonality"], r["extension"], r["augmentation"]):
        out += text.encode("ascii") + b"\0"
    out += bytes([r["size"], r["position"]])
    out += struct.pack("<%dH" % (r["size"] >> 4), *r["strings"][: r["size"] >> 4])
    return out


def main():
    records = all_records()
    library = b"glib" + struct.pack("<II", 3, len(records)) + b"".join(library_record(r) for r in records)
    packed = struct.pack("<I", len(records)) + b"".join(packed_record(r) for r in records)
    for path, data in ((os.path.join(ROOT, "resources", "data", "chords.dat"), library),
                       (os.path.join(ROOT, "resources", "rcdata", "73.bin"), packed)):
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d records, %d bytes" % (os.path.relpath(path, ROOT), len(records), len(data)))
    labels = {(r["root"], r["bass"], r["tonality"], r["extension"], r["augmentation"]) for r in records}
    print("%d chords, %d primary" % (len(labels), sum(1 for r in records if r["position"] & 0x80)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
