"""Reads a Standard MIDI File with another library (mido) and compares its notes and tempo
changes with the ones a JSON file expects.

usage: smf_notes.py FILE.mid EXPECTED.json

The JSON holds "notes": [{"key", "channel", "start", "length"}] with start and length in beats,
and "tempos": [{"beat", "microseconds"}]. Prints the differences and exits 1 when there are any,
else prints the count of notes read and exits 0."""
import json
import sys

import mido


def read(path):
    f = mido.MidiFile(path)
    beat = float(f.ticks_per_beat)
    notes, tempos = [], set()
    for track in f.tracks:
        tick = 0
        sounding = {}
        for message in track:
            tick += message.time
            if message.type == "set_tempo":
                tempos.add((tick / beat, message.tempo))
            elif message.type == "note_on" and message.velocity > 0:
                sounding.setdefault((message.channel, message.note), []).append(tick)
            elif message.type in ("note_on", "note_off"):
                starts = sounding.get((message.channel, message.note))
                if not starts:
                    print("a note-off without a note: channel %d key %d at beat %g"
                          % (message.channel, message.note, tick / beat))
                    continue
                start = starts.pop(0)
                notes.append((start / beat, message.channel, message.note, (tick - start) / beat))
        for (channel, key), starts in sounding.items():
            for start in starts:
                print("a note without a note-off: channel %d key %d at beat %g" % (channel, key, start / beat))
    return sorted(notes), sorted(tempos)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    notes, tempos = read(sys.argv[1])
    with open(sys.argv[2]) as f:
        expected = json.load(f)
    want_notes = sorted((float(n["start"]), n["channel"], n["key"], float(n["length"])) for n in expected["notes"])
    want_tempos = sorted((float(t["beat"]), t["microseconds"]) for t in expected["tempos"])

    def close(a, b):
        return len(a) == len(b) and all(abs(x - y) < 1e-6 if isinstance(x, float) else x == y for x, y in zip(a, b))

    def show(rows, names):
        return ", ".join("(" + " ".join("%s %g" % (n, v) for n, v in zip(names, row)) + ")" for row in rows)

    failed = False
    note_names = ("start", "channel", "key", "length")
    missing = [n for n in want_notes if not any(close(n, m) for m in notes)]
    extra = [m for m in notes if not any(close(m, n) for n in want_notes)]
    if missing or extra or len(notes) != len(want_notes):
        failed = True
        print("notes read: %d, expected: %d" % (len(notes), len(want_notes)))
        if missing:
            print("missing notes: " + show(missing, note_names))
        if extra:
            print("unexpected notes: " + show(extra, note_names))
    if not (len(tempos) == len(want_tempos) and all(close(a, b) for a, b in zip(tempos, want_tempos))):
        failed = True
        print("tempos read: " + show(tempos, ("beat", "us")))
        print("tempos expected: " + show(want_tempos, ("beat", "us")))
    if failed:
        return 1
    print("ok: %d notes, %d tempo changes" % (len(notes), len(tempos)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
