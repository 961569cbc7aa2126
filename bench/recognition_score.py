#!/usr/bin/env python3
"""The notes of a recognised score's MIDI file against the truth's, note by note.

    recognition_score.py TRUTH.mid FOUND.mid [--mscx SONG.mscx] [--xml TRUTH.xml]

FOUND "-" stands for nothing found (no score was made).

A note is its pitch, its onset and its duration in quarter notes (ticks over the file's ticks per
quarter, so tempo does not count); every channel and track takes part. A found note matches a
truth note of the same pitch whose onset is within a sixteenth (a quarter of a quarter note) of
its own, each note matched once, the nearest onsets first. "With duration" the durations must
also be within a sixteenth of each other or a fifth of the truth note's duration, whichever is
more. Precision is matched / found, recall matched / truth, F1 their harmonic mean (0 when both
are 0).

With the song's .mscx the grace notes of the truth are counted (chords MuseScore marks
acciaccatura, appoggiatura, grace4 ... grace32after): no recognition can match them. With the
truth MusicXML the written notes (not rests, not grace notes, not the second note of a tie) are
counted too, so what playback adds besides (repeats played again, ornaments) shows, and the
truth's systems and bars as the engraving sets them (the first part's measures and its system
and page breaks; the bars within a multi-measure rest count once).

Prints one line of NAME=VALUE words. The MIDI files are read here, by this file alone.
"""
import argparse
import re
import sys
import xml.etree.ElementTree as ET
from fractions import Fraction

SIXTEENTH = Fraction(1, 4)


class MidiError(Exception):
    pass


def read_midi_notes(path):
    """The notes of a Standard MIDI File as (pitch, onset, duration) in quarter notes."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"MThd":
        raise MidiError(f"{path}: not a Standard MIDI File")
    length = int.from_bytes(data[4:8], "big")
    tracks = int.from_bytes(data[10:12], "big")
    division = int.from_bytes(data[12:14], "big")
    if division & 0x8000 or division == 0:
        raise MidiError(f"{path}: time in SMPTE frames is not read")
    at = 8 + length
    notes = []
    for _ in range(tracks):
        if at + 8 > len(data):
            break
        kind, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "big")
        body = data[at + 8:at + 8 + size]
        at += 8 + size
        if kind == b"MTrk":
            notes.extend(read_track(body, division))
    return notes


def read_track(body, division):
    notes, sounding = [], {}  # (channel, pitch) -> onsets in order
    i, tick, status = 0, 0, 0

    def number():
        nonlocal i
        value = 0
        while True:
            byte = body[i]
            i += 1
            value = (value << 7) | (byte & 0x7F)
            if not byte & 0x80:
                return value

    def end(channel, pitch, at):
        onsets = sounding.get((channel, pitch))
        if onsets:
            onset = onsets.pop(0)
            notes.append((pitch, Fraction(onset, division), Fraction(at - onset, division)))

    try:
        while i < len(body):
            tick += number()
            if body[i] & 0x80:
                status = body[i]
                i += 1
            if status == 0xFF:
                kind = body[i]
                i += 1
                size = number()
                i += size
                if kind == 0x2F:
                    break
            elif status in (0xF0, 0xF7):
                i += number()
            elif 0x80 <= status <= 0xEF:
                command, channel = status & 0xF0, status & 0x0F
                if command in (0xC0, 0xD0):
                    i += 1
                    continue
                pitch, velocity = body[i], body[i + 1]
                i += 2
                if command == 0x90 and velocity > 0:
                    sounding.setdefault((channel, pitch), []).append(tick)
                elif command in (0x80, 0x90):
                    end(channel, pitch, tick)
            else:
                raise MidiError(f"status byte {status:#x} at {i}")
    except IndexError:
        pass  # a track cut short ends where its bytes end
    for (channel, pitch), onsets in list(sounding.items()):
        while onsets:
            end(channel, pitch, tick)
    return notes


def match(truth, found, with_duration):
    """The number of found notes matched one to one with truth notes."""
    pairs = []
    by_pitch = {}
    for t, (pitch, onset, duration) in enumerate(truth):
        by_pitch.setdefault(pitch, []).append((t, onset, duration))
    for f, (pitch, onset, duration) in enumerate(found):
        for t, t_onset, t_duration in by_pitch.get(pitch, []):
            distance = abs(onset - t_onset)
            if distance > SIXTEENTH:
                continue
            if with_duration and abs(duration - t_duration) > max(SIXTEENTH, t_duration / 5):
                continue
            pairs.append((distance, t, f))
    pairs.sort()
    used_truth, used_found = set(), set()
    for _, t, f in pairs:
        if t not in used_truth and f not in used_found:
            used_truth.add(t)
            used_found.add(f)
    return len(used_truth)


def figures(matched, truth, found):
    precision = matched / found if found else 0.0
    recall = matched / truth if truth else 0.0
    f1 = 2 * precision * recall / (precision + recall) if precision + recall else 0.0
    return precision, recall, f1


GRACE = {"acciaccatura", "appoggiatura", "grace4", "grace16", "grace32", "grace8after", "grace16after",
         "grace32after"}


def grace_notes(mscx):
    count = 0
    for chord in ET.parse(mscx).iter("Chord"):
        if any(child.tag in GRACE for child in chord):
            count += sum(1 for child in chord if child.tag == "Note")
    return count


def written_notes(root):
    count = 0
    for note in root.iter("note"):
        if note.find("rest") is not None or note.find("grace") is not None:
            continue
        if any(tie.get("type") == "stop" for tie in note.findall("tie")):
            continue
        count += 1
    return count


def engraved_systems_and_bars(root):
    part = root.find("part")
    systems = bars = skip = 0
    for number, measure in enumerate(part.findall("measure") if part is not None else []):
        breaks = [p for p in measure.findall("print") if p.get("new-system") == "yes" or p.get("new-page") == "yes"]
        if number == 0 or breaks:
            systems += 1
        if skip > 0:
            skip -= 1  # drawn within a multi-measure rest
            continue
        bars += 1
        rest = measure.find("attributes/measure-style/multiple-rest")
        if rest is not None and re.fullmatch(r"\s*\d+\s*", rest.text or ""):
            skip = max(0, int(rest.text) - 1)
    return systems, bars


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("truth")
    parser.add_argument("found")
    parser.add_argument("--mscx")
    parser.add_argument("--xml")
    args = parser.parse_args(argv)
    try:
        truth = read_midi_notes(args.truth)
        found = [] if args.found == "-" else read_midi_notes(args.found)
    except (OSError, MidiError) as error:
        print(f"recognition_score: {error}", file=sys.stderr)
        return 1
    words = [f"truth={len(truth)}", f"found={len(found)}"]
    for name, with_duration in (("", False), ("_duration", True)):
        matched = match(truth, found, with_duration)
        precision, recall, f1 = figures(matched, len(truth), len(found))
        words += [f"matched{name}={matched}", f"precision{name}={precision:.4f}", f"recall{name}={recall:.4f}",
                  f"f1{name}={f1:.4f}"]
    if args.mscx:
        words.append(f"grace={grace_notes(args.mscx)}")
    if args.xml:
        root = ET.parse(args.xml).getroot()
        systems, bars = engraved_systems_and_bars(root)
        words += [f"written={written_notes(root)}", f"systems={systems}", f"bars={bars}"]
    print(" ".join(words))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
