#!/usr/bin/env python3
"""The notes of a recognised score's MIDI file against the truth's, note by note.

    recognition_score.py TRUTH.mid FOUND.mid [--mscx SONG.mscx] [--xml TRUTH.xml [--found-xml FOUND.xml...]]

FOUND "-" stands for nothing found (no score was made).

A note is its pitch, its onset and its duration in quarter notes (ticks over the file's ticks per
quarter, so tempo does not count); every channel and track takes part. A pause written as beats
of their own (a span between two tempo changes, at least four times as fast as the tempo before it,
in which no note starts: how MuseScore writes the pause of a breath mark) is taken out, later
notes moving back by its length and notes held through it shortened by it. A found note matches a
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

With the recognised score's MusicXML besides (a file a part, or "-" for none), the written notes are compared as they stand in the
bars: a note is its bar (counted from the first measure of its part), its onset in the bar and its
duration in quarter notes, and its written pitch step (letter and octave, the alteration left
aside); every part and staff takes part. Each found note matches one truth note with all four the
same; notes_precision is matched / found, notes_recall matched / truth. The notes placed right
(bar, onset and step the same, each truth note taken once) give pitch_accuracy, the share of them
with the same alteration, and duration_accuracy, the share with the same duration. The clef, key
(fifths) and time signature in force at the start of every bar of every staff (staves counted
through the parts in order) are compared likewise (clefs_right of clefs_truth ...); rests are their
bar, onset and duration (rests_matched of rests_truth, rests_found) and dynamics their bar and kind
(dynamics_matched of dynamics_truth, dynamics_found).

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
    notes, tempos = [], []
    for _ in range(tracks):
        if at + 8 > len(data):
            break
        kind, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "big")
        body = data[at + 8:at + 8 + size]
        at += 8 + size
        if kind == b"MTrk":
            track_notes, track_tempos = read_track(body)
            notes.extend(track_notes)
            tempos.extend(track_tempos)
    pauses = pause_spans(notes, sorted(tempos))
    def shifted(tick):
        return tick - sum(end - start for start, end in pauses if end <= tick)
    return [(pitch, Fraction(shifted(onset), division), Fraction(shifted(onset + length) - shifted(onset), division))
            for pitch, onset, length in notes]


def pause_spans(notes, tempos):
    """The ticks a pause was written as: a span between two tempo changes, at least four times as
    fast as the tempo before it, in which no note starts (MuseScore writes the pause of a breath
    mark or caesura so, notes held on through it; the written music has no such beats)."""
    spans, before = [], None
    for k, (tick, tempo) in enumerate(tempos):
        if before is not None and k + 1 < len(tempos) and 4 * tempo <= before:
            end = tempos[k + 1][0]
            if end > tick and not any(tick <= onset < end for _, onset, _ in notes):
                spans.append((tick, end))
        before = tempo
    return spans


def read_track(body):
    """A track's notes as (pitch, onset, length) in ticks, and its tempo changes (tick, tempo)."""
    notes, tempos, sounding = [], [], {}  # (channel, pitch) -> onsets in order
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
            notes.append((pitch, onset, at - onset))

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
                if kind == 0x51 and size == 3:
                    tempos.append((tick, int.from_bytes(body[i:i + 3], "big")))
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
    return notes, tempos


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


STEPS = "CDEFGAB"


def written_note_keys(root):
    """The written notes of a MusicXML score as (bar, onset, step, duration): bars from 0 in each
    part, onset and duration in quarter notes, step the diatonic step (octave x 7 + letter)."""
    return [key[:4] for key in written_items(root).notes]


class Written:
    """What a MusicXML score writes, bar by bar: notes as (bar, onset, step, duration, alter),
    rests as (bar, onset, duration), dynamics as (bar, kind), and per (staff, bar) the clef, key
    and time in force; staves numbered through the parts in order."""

    def __init__(self):
        self.notes, self.rests, self.dynamics = [], [], []
        self.clefs, self.keys, self.times = {}, {}, {}


def written_items(root):
    out = Written()
    first_staff = 0
    for part in root.iter("part"):
        divisions, staves = 1, 1
        clefs, key, time_signature = {}, None, None
        measures = part.findall("measure")
        for measure in measures:
            text = measure.findtext("attributes/staves")
            if text and text.strip().isdigit():
                staves = max(staves, int(text))
        for bar, measure in enumerate(measures):
            time, last_onset = Fraction(0), Fraction(0)
            started = False

            def in_force():
                # what holds where the bar's first note or rest starts
                for staff in range(1, staves + 1):
                    out.clefs[(first_staff + staff, bar)] = clefs.get(staff)
                    out.keys[(first_staff + staff, bar)] = key
                    out.times[(first_staff + staff, bar)] = time_signature

            for element in measure:
                if not started and element.tag in ("note", "backup", "forward"):
                    started = True
                    in_force()
                if element.tag == "attributes":
                    text = element.findtext("divisions")
                    if text and text.strip().isdigit() and int(text) > 0:
                        divisions = int(text)
                    for clef in element.findall("clef"):
                        number = (clef.get("number") or "1").strip()
                        sign = (clef.findtext("sign") or "").strip()
                        line = (clef.findtext("line") or "").strip()
                        if number.isdigit():
                            clefs[int(number)] = None if sign in ("", "none") else sign + line
                    fifths = element.findtext("key/fifths")
                    if fifths is not None:
                        key = fifths.strip()
                    beats, beat_type = element.findtext("time/beats"), element.findtext("time/beat-type")
                    if beats is not None and beat_type is not None:
                        time_signature = beats.strip() + "/" + beat_type.strip()
                elif element.tag in ("backup", "forward"):
                    duration = Fraction(int(element.findtext("duration", "0") or 0), divisions)
                    time += duration if element.tag == "forward" else -duration
                elif element.tag == "direction":
                    for dynamics in element.iter("dynamics"):
                        for kind in dynamics:
                            out.dynamics.append((bar, kind.tag))
                elif element.tag == "note":
                    if element.find("grace") is not None or element.find("cue") is not None:
                        continue
                    duration = Fraction(int(element.findtext("duration", "0") or 0), divisions)
                    onset = last_onset if element.find("chord") is not None else time
                    if element.find("chord") is None:
                        time += duration
                    last_onset = onset
                    if element.find("rest") is not None:
                        out.rests.append((bar, onset, duration))
                        continue
                    pitch = element.find("pitch")
                    if pitch is None:
                        continue
                    step, octave = (pitch.findtext("step") or "").strip(), (pitch.findtext("octave") or "").strip()
                    if step not in STEPS or not octave.lstrip("-").isdigit():
                        continue
                    alter = (pitch.findtext("alter") or "0").strip()
                    try:
                        alter = int(float(alter))
                    except ValueError:
                        alter = 0
                    out.notes.append((bar, onset, int(octave) * 7 + STEPS.index(step), duration, alter))
            if not started:
                in_force()
        first_staff += staves
    return out


def placed_accuracy(truth, found):
    """Notes placed right (bar, onset and step the same, each truth note once), and of them how
    many have the same alteration and how many the same duration."""
    groups = {}
    for note in truth:
        groups.setdefault(note[:3], ([], []))[0].append(note)
    for note in found:
        if note[:3] in groups:
            groups[note[:3]][1].append(note)
    placed = alter_right = duration_right = 0
    for truth_notes, found_notes in groups.values():
        pairs = min(len(truth_notes), len(found_notes))
        placed += pairs
        for field, add in ((4, "alter"), (3, "duration")):
            left = {}
            for note in truth_notes:
                left[note[field]] = left.get(note[field], 0) + 1
            same = 0
            for note in found_notes:
                if left.get(note[field], 0) > 0:
                    left[note[field]] -= 1
                    same += 1
            if add == "alter":
                alter_right += min(same, pairs)
            else:
                duration_right += min(same, pairs)
    return placed, alter_right, duration_right


def in_force_right(truth, found):
    """Of the truth's (staff, bar) with something in force, how many the found score has the same."""
    given = [key for key, value in truth.items() if value is not None]
    return len(given), sum(1 for key in given if found.get(key) == truth[key])


def match_keys(truth, found):
    """The number of found notes equal to a truth note, each truth note taken once."""
    left = {}
    for key in truth:
        left[key] = left.get(key, 0) + 1
    matched = 0
    for key in found:
        if left.get(key, 0) > 0:
            left[key] -= 1
            matched += 1
    return matched


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("truth")
    parser.add_argument("found")
    parser.add_argument("--mscx")
    parser.add_argument("--xml")
    parser.add_argument("--found-xml", nargs="+")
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
        if args.found_xml is not None:
            truth_items = written_items(root)
            found_items = Written()
            for path in args.found_xml:
                if path == "-":
                    continue
                try:
                    items = written_items(ET.parse(path).getroot())
                except (OSError, ET.ParseError) as error:
                    print(f"recognition_score: {error}", file=sys.stderr)
                    return 1
                found_items.notes += items.notes
                found_items.rests += items.rests
                found_items.dynamics += items.dynamics
                found_items.clefs.update(items.clefs)
                found_items.keys.update(items.keys)
                found_items.times.update(items.times)
            truth_keys = [note[:4] for note in truth_items.notes]
            found_keys = [note[:4] for note in found_items.notes]
            matched = match_keys(truth_keys, found_keys)
            precision, recall, _ = figures(matched, len(truth_keys), len(found_keys))
            words += [f"notes_truth={len(truth_keys)}", f"notes_found={len(found_keys)}", f"notes_matched={matched}",
                      f"notes_precision={precision:.4f}", f"notes_recall={recall:.4f}"]
            placed, alter_right, duration_right = placed_accuracy(truth_items.notes, found_items.notes)
            words += [f"notes_placed={placed}", f"notes_alter_right={alter_right}",
                      f"notes_duration_right={duration_right}",
                      f"pitch_accuracy={alter_right / placed if placed else 0.0:.4f}",
                      f"duration_accuracy={duration_right / placed if placed else 0.0:.4f}"]
            for name, truth_map, found_map in (("clefs", truth_items.clefs, found_items.clefs),
                                               ("keys", truth_items.keys, found_items.keys),
                                               ("times", truth_items.times, found_items.times)):
                given, right = in_force_right(truth_map, found_map)
                words += [f"{name}_truth={given}", f"{name}_right={right}"]
            for name, truth_list, found_list in (("rests", truth_items.rests, found_items.rests),
                                                 ("dynamics", truth_items.dynamics, found_items.dynamics)):
                words += [f"{name}_truth={len(truth_list)}", f"{name}_found={len(found_list)}",
                          f"{name}_matched={match_keys(truth_list, found_list)}"]
    print(" ".join(words))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
