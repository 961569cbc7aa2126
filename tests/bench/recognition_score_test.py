#!/usr/bin/env python3
"""The recognition benchmark's scorer on small MIDI files and score texts made here, its figures
worked out by hand."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCORER = os.path.join(HERE, "..", "..", "bench", "recognition_score.py")
sys.path.insert(0, os.path.dirname(SCORER))
import recognition_score  # noqa: E402


def number(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(events):
    """An MTrk chunk of (delta, bytes) events, closed by its end-of-track event."""
    body = b"".join(number(delta) + data for delta, data in events) + b"\x00\xff\x2f\x00"
    return b"MTrk" + len(body).to_bytes(4, "big") + body


def midi_file(fmt, division, tracks):
    header = b"MThd" + (6).to_bytes(4, "big") + fmt.to_bytes(2, "big") + len(tracks).to_bytes(2, "big")
    return header + division.to_bytes(2, "big") + b"".join(tracks)


# The truth at 480 ticks a quarter, format 0, note-offs: C4 quarter on beat 1, E4 quarter on
# beat 2, G4 half on beat 3, C5 quarter on beat 5.
TRUTH = midi_file(0, 480, [track([
    (0, b"\xff\x51\x03\x07\xa1\x20"),  # 120 beats a minute
    (0, b"\x90\x3c\x50"), (480, b"\x80\x3c\x40"),
    (0, b"\x90\x40\x50"), (480, b"\x80\x40\x40"),
    (0, b"\x90\x43\x50"), (960, b"\x80\x43\x40"),
    (0, b"\x90\x48\x50"), (480, b"\x80\x48\x40"),
])])

# What was found at 96 ticks a quarter and another tempo, format 1, the notes on channel 2 in
# their own track, running status and note-ons of velocity 0 ending them:
#   C4 at 0, a quarter             matches, its duration too
#   D4 at 0                        no D4 in the truth
#   C4 at 0 again                  the truth's C4 is taken
#   E4 at 1.25 (a sixteenth late)  matches, its duration too
#   G4 at 2, a quarter             matches; a half is 1 away, more than 0.4 (a fifth of a half)
#   C5 at 4 + 25/96 (> 4.25)       more than a sixteenth from the truth's C5
FOUND = midi_file(1, 96, [
    track([(0, b"\xff\x51\x03\x0f\x42\x40")]),  # 60 beats a minute
    track([
        (0, b"\x91\x3c\x50"), (0, b"\x3e\x50"), (0, b"\x3c\x50"),
        (96, b"\x3c\x00"), (0, b"\x3e\x00"), (0, b"\x3c\x00"),
        (24, b"\x40\x50"),  # E4 at 120
        (72, b"\x43\x50"),  # G4 at 192
        (24, b"\x40\x00"), (72, b"\x43\x00"),
        (121, b"\x48\x50"), (96, b"\x48\x00"),  # C5 at 409
    ]),
])


class Scorer(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)
        return path

    def score(self, *args):
        run = subprocess.run([sys.executable, SCORER, *args], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return dict(word.split("=") for word in run.stdout.split())

    def test_the_notes_are_read_in_quarter_notes_whatever_the_division_and_tempo(self):
        from fractions import Fraction as F
        self.assertEqual(sorted(recognition_score.read_midi_notes(self.write("truth.mid", TRUTH))),
                         [(60, F(0), F(1)), (64, F(1), F(1)), (67, F(2), F(2)), (72, F(4), F(1))])
        self.assertEqual(sorted(recognition_score.read_midi_notes(self.write("found.mid", FOUND))),
                         [(60, F(0), F(1)), (60, F(0), F(1)), (62, F(0), F(1)), (64, F(5, 4), F(1)),
                          (67, F(2), F(1)), (72, F(4) + F(25, 96), F(1))])

    def test_a_pause_written_as_fast_beats_without_notes_is_taken_out(self):
        from fractions import Fraction as F
        # C4 on beat 1, then two beats between tempo changes (a breath mark's pause), then E4 on
        # beat 4. At 1000 beats a minute the two beats are taken out, also with C4 held through
        # them (C4 keeps a quarter); at 200 (not four times 120) or with D4 starting in them they stay.
        slow = b"\xff\x51\x03\x07\xa1\x20"  # 120 beats a minute
        def song(fast, held, inside):
            tempo = b"\xff\x51\x03" + fast.to_bytes(3, "big")
            c4_on, c4_off, e4 = (0, b"\x90\x3c\x50"), b"\x80\x3c\x40", [(0, b"\x90\x40\x50"), (480, b"\x80\x40\x40")]
            if held:  # C4 ends with the pause
                events = [c4_on, (480, tempo), (960, slow), (0, c4_off)]
            elif inside:  # D4 starts half a beat into it
                events = [c4_on, (480, c4_off), (0, tempo), (240, b"\x90\x3e\x50"), (240, b"\x80\x3e\x40"),
                          (480, slow)]
            else:
                events = [c4_on, (480, c4_off), (0, tempo), (960, slow)]
            return midi_file(0, 480, [track([(0, slow), *events, *e4])])
        for fast, held, inside, c4, e4 in ((60000, False, False, F(1), F(1)), (60000, True, False, F(1), F(1)),
                                           (300000, False, False, F(1), F(3)), (60000, False, True, F(1), F(3))):
            notes = sorted(recognition_score.read_midi_notes(self.write("p.mid", song(fast, held, inside))))
            self.assertEqual((notes[0], notes[-1][:2]), ((60, F(0), c4), (64, e4)), (fast, held, inside))

    def test_precision_recall_and_f1_of_the_hand_made_pair(self):
        got = self.score(self.write("truth.mid", TRUTH), self.write("found.mid", FOUND))
        # 6 found, 4 in the truth; C4, E4 and G4 match; with duration C4 and E4
        self.assertEqual((got["truth"], got["found"], got["matched"], got["matched_duration"]), ("4", "6", "3", "2"))
        self.assertEqual((got["precision"], got["recall"], got["f1"]), ("0.5000", "0.7500", "0.6000"))
        self.assertEqual((got["precision_duration"], got["recall_duration"], got["f1_duration"]),
                         ("0.3333", "0.5000", "0.4000"))

    def test_nothing_found_scores_zero(self):
        # an empty file, and "-" where no score was made
        for found in (self.write("found.mid", midi_file(1, 480, [track([])])), "-"):
            got = self.score(self.write("truth.mid", TRUTH), found)
            self.assertEqual((got["truth"], got["found"], got["matched"], got["precision"], got["recall"], got["f1"]),
                             ("4", "0", "0", "0.0000", "0.0000", "0.0000"), found)

    def test_a_file_that_is_no_midi_file_is_refused(self):
        run = subprocess.run([sys.executable, SCORER, self.write("truth.mid", TRUTH), self.write("found.mid", "text")],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("not a Standard MIDI File", run.stderr)

    def test_grace_and_written_notes_systems_and_bars_of_the_truth(self):
        mscx = self.write("song.mscx", """<museScore version="3.02"><Score><Staff id="1">
            <Measure><voice>
              <Chord><acciaccatura/><Note><pitch>62</pitch></Note><Note><pitch>65</pitch></Note></Chord>
              <Chord><durationType>quarter</durationType><Note><pitch>60</pitch></Note></Chord>
              <Chord><grace8after/><Note><pitch>64</pitch></Note></Chord>
              <Rest><durationType>quarter</durationType></Rest>
            </voice></Measure></Staff></Score></museScore>""")
        # measure 1 opens system 1; 2 opens system 2 with a rest of two bars (3 drawn within
        # it); 4 opens a page: 3 systems, 3 bars. Notes: C4, a rest, a grace note, a chord of
        # two, the tied E4 twice (its second note not written again): 4 written.
        xml = self.write("truth.xml", """<score-partwise><part id="P1">
            <measure number="1"><note><pitch/></note><note><rest/></note><note><grace/><pitch/></note></measure>
            <measure number="2"><print new-system="yes"/>
              <attributes><measure-style><multiple-rest>2</multiple-rest></measure-style></attributes>
              <note><pitch/></note><note><chord/><pitch/></note></measure>
            <measure number="3"><note><pitch/><tie type="start"/></note></measure>
            <measure number="4"><print new-page="yes"/><note><pitch/><tie type="stop"/></note></measure>
            </part><part id="P2"><measure number="1"><print new-system="yes"/></measure></part></score-partwise>""")
        got = self.score(self.write("truth.mid", TRUTH), self.write("found.mid", TRUTH), "--mscx", mscx, "--xml", xml)
        self.assertEqual((got["grace"], got["written"], got["systems"], got["bars"]), ("3", "4", "3", "3"))
        self.assertEqual(got["f1"], "1.0000")

    def test_written_notes_by_bar_onset_step_and_duration(self):
        def note(step, octave, duration, *extra):
            return (f"<note>{''.join(extra)}<pitch><step>{step}</step><octave>{octave}</octave></pitch>"
                    f"<duration>{duration}</duration></note>")
        # two quarters a division: C4 and E4 together, a rest, G4 a half on beat 3; back to the
        # start for A3 a whole; then a grace note (not counted), B4 and F#4 quarters: 6 notes
        truth = self.write("truth.xml", "<score-partwise><part id='P1'>"
                           "<measure><attributes><divisions>2</divisions></attributes>"
                           + note("C", 4, 2) + note("E", 4, 2, "<chord/>")
                           + "<note><rest/><duration>2</duration></note>" + note("G", 4, 4)
                           + "<backup><duration>8</duration></backup>" + note("A", 3, 8) + "</measure>"
                           "<measure><note><grace/><pitch><step>D</step><octave>5</octave></pitch></note>"
                           + note("B", 4, 2) + "<note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch>"
                           "<duration>2</duration></note></measure></part></score-partwise>")
        # four divisions a quarter: C4 and E4 match; G4 on beat 3 is a quarter (no match); no A3;
        # B4 and F4 (the alteration aside) match; D4 with the F is not in the truth: 4 of 6 found
        found = self.write("found.xml", "<score-partwise><part id='P1'>"
                           "<measure><attributes><divisions>4</divisions></attributes>"
                           + note("C", 4, 4) + note("E", 4, 4, "<chord/>")
                           + "<forward><duration>4</duration></forward>" + note("G", 4, 4) + "</measure>"
                           "<measure>" + note("B", 4, 4) + note("F", 4, 4) + note("D", 4, 4, "<chord/>")
                           + "</measure></part></score-partwise>")
        got = self.score(self.write("truth.mid", TRUTH), self.write("found.mid", TRUTH), "--xml", truth,
                         "--found-xml", found)
        self.assertEqual((got["notes_truth"], got["notes_found"], got["notes_matched"]), ("6", "6", "4"))
        self.assertEqual((got["notes_precision"], got["notes_recall"]), ("0.6667", "0.6667"))
        # nothing recognised
        got = self.score(self.write("truth.mid", TRUTH), "-", "--xml", truth, "--found-xml", "-")
        self.assertEqual((got["notes_found"], got["notes_matched"], got["notes_recall"]), ("0", "0", "0.0000"))

    def test_the_reading_agrees_with_mido_where_it_is_installed(self):
        try:
            import mido
        except ImportError:
            self.skipTest("mido is not installed")
        for name, data in (("truth.mid", TRUTH), ("found.mid", FOUND)):
            path = self.write(name, data)
            file = mido.MidiFile(path)
            notes = []
            for messages in file.tracks:
                tick, sounding = 0, {}
                for m in messages:
                    tick += m.time
                    if m.type == "note_on" and m.velocity > 0:
                        sounding.setdefault((m.channel, m.note), []).append(tick)
                    elif m.type in ("note_on", "note_off") and sounding.get((m.channel, m.note)):
                        start = sounding[(m.channel, m.note)].pop(0)
                        notes.append((m.note, start / file.ticks_per_beat, (tick - start) / file.ticks_per_beat))
            ours = [(p, float(o), float(d)) for p, o, d in recognition_score.read_midi_notes(path)]
            self.assertEqual(sorted(ours), sorted(notes), name)


if __name__ == "__main__":
    unittest.main()
