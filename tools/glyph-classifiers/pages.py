#!/usr/bin/env python3
"""Writes the engraving sources the glyph classifiers are trained on, one page family per class:
   grace-0 (chords without grace notes, flagged and beamed, and beamed runs), grace-1 (slashed grace notes), grace-2 (unslashed ones
   and grace groups), jump-S (segno signs), jump-C (coda signs), jump-0 (other symbols found
   above staves); the .ly files for LilyPond, the .musicxml ones (msgrace-*, msjump-*) for
   MuseScore 3; grace notes are drawn in red. usage: pages.py OUTDIR"""
import os
import random
import sys

SIZES = [14, 16, 18, 20, 23, 26]
HEAD = r'''\version "2.24.0"
#(set-global-staff-size %d)
\paper { indent = 0 ragged-right = ##f tagline = ##f print-page-number = ##f }
graceInk = { \temporary \override NoteHead.color = #red \temporary \override Stem.color = #red
  \temporary \override Flag.color = #red \temporary \override Beam.color = #red }
graceInkOff = { \revert NoteHead.color \revert Stem.color \revert Flag.color \revert Beam.color }
'''


def notes(rng, count, grace, staff):
    """A line of quarter, half and flagged eighth notes (some chords, some accidentals)."""
    pitches = ["c", "d", "e", "f", "g", "a", "b"]
    low, high = (("'", "''") if staff == "treble" else (",", ""))
    out = []
    for _ in range(count):
        def pitch():
            p = rng.choice(pitches)
            if grace == 0 and rng.random() < 0.35:
                p += rng.choice(["is", "es", "isis", "eses"]) if rng.random() < 0.1 else rng.choice(["is", "es"])
            p += rng.choice([low, high])
            if grace == 0 and rng.random() < 0.1:
                p += "!"
            return p
        duration = rng.choice(["4", "4", "8", "2", "4.", "8"])
        if rng.random() < 0.25:
            main = "<%s %s>%s" % (pitch(), pitch(), duration)
        else:
            main = pitch() + duration
        # the grace notes in red: the trainer tells the recogniser's candidates by it
        if grace == 1:
            main = r"\acciaccatura { \graceInk %s8 \graceInkOff } %s" % (pitch(), main)
        elif grace == 2:
            kind = rng.random()
            if kind < 0.45:
                main = r"\appoggiatura { \graceInk %s8 \graceInkOff } %s" % (pitch(), main)
            elif kind < 0.7:
                main = r"\grace { \graceInk %s%s \graceInkOff } %s" % (pitch(), rng.choice(["8", "16"]), main)
            else:
                main = r"\grace { \graceInk %s16 %s \graceInkOff } %s" % (pitch(), pitch(), main)
        elif rng.random() < 0.08:
            main = "r" + rng.choice(["4", "8"]) + " " + main
        out.append(main)
    return " ".join(out)


def busy_notes(rng, count, staff):
    """A line of beamed and flagged notes, chords of two and three, accidentals, slurs and ties."""
    pitches = ["c", "d", "e", "f", "g", "a", "b"]
    low, high = (("'", "''") if staff == "treble" else (",", ""))
    out = []
    slur = False
    for _ in range(count):
        def pitch():
            p = rng.choice(pitches)
            if rng.random() < 0.3:
                p += rng.choice(["is", "es"])
            return p + rng.choice([low, high])
        duration = rng.choice(["8", "8", "16", "16", "4", "4.", "8.", "2"])
        size = rng.choice([1, 1, 2, 3])
        main = pitch() if size == 1 else "<%s>" % " ".join(pitch() for _ in range(size))
        main += duration
        if slur and rng.random() < 0.5:
            main += ")"
            slur = False
        elif not slur and rng.random() < 0.15:
            main += "("
            slur = True
        elif rng.random() < 0.05:
            main += "~"
        out.append(main)
    return " ".join(out) + (")" if slur else "")


def run_notes(rng, count, staff):
    """Beamed runs of eighths and sixteenths up and down the stave, closely spaced."""
    low, high = (-2, 12) if staff == "treble" else (-14, 0)   # steps from middle C
    at = rng.randint(low + 3, high - 3)
    step = rng.choice([-1, 1])
    out = []
    for i in range(count):
        if i % 4 == 0:
            duration = rng.choice(["8", "16", "16"])
        if at + step < low or at + step > high or rng.random() < 0.15:
            step = -step
        at += step * rng.choice([1, 1, 1, 2])
        at = max(low, min(high, at))
        octave = at // 7 + 1                                   # c' is octave 1
        name = "cdefgab"[at % 7] + ("'" * octave if octave > 0 else "," * -octave)
        out.append(name + (duration if i % 4 == 0 else ""))
    return " ".join(out)


def grace_page(rng, size, grace):
    keys = ["c \\major", "d \\major", "bes \\major", "e \\major", "aes \\major", "a \\minor"]
    if grace:
        # no accidentals beside chords with grace notes: they would stand between the two
        keys = ["c \\major", "a \\minor"]
    body = []
    for staff in ["treble", "bass"] * 4:
        body.append(r'''\new Staff { \autoBeamOff \omit Staff.BarLine \omit Staff.TimeSignature
  \clef %s \key %s %s }''' % (staff, rng.choice(keys), notes(rng, 14, grace, staff)))
    if not grace:
        # more of what stands in front of stems: beams, chords, accidentals, barlines, slurs
        for staff in ["treble", "bass"] * 4:
            body.append(r'''\new Staff { \clef %s \key %s \time 4/4 %s }''' %
                        (staff, rng.choice(keys), busy_notes(rng, 18, staff)))
        for staff in ["treble", "bass"] * 3:
            body.append(r'''\new Staff { \clef %s \key %s \time 4/4 %s }''' %
                        (staff, rng.choice(keys), run_notes(rng, 32, staff)))
    return HEAD % size + "\n".join("\\score { %s \\layout { } }" % b for b in body) + "\n"


GLYPHS = {
    "S": [r'\musicglyph "scripts.segno"'],
    "C": [r'\musicglyph "scripts.coda"'],
    "0": [r'\musicglyph "%s"' % g for g in [
        "scripts.ufermata", "scripts.dfermata", "scripts.trill", "scripts.turn", "scripts.prall",
        "scripts.mordent", "scripts.upbow", "scripts.downbow", "scripts.sforzato", "scripts.espr",
        "scripts.reverseturn", "scripts.prallprall", "scripts.thumb", "scripts.open", "scripts.stopped",
        "clefs.G", "clefs.F", "clefs.C", "clefs.G_change", "accidentals.sharp", "accidentals.flat",
        "accidentals.natural", "rests.2", "rests.3", "rests.4", "noteheads.s2", "noteheads.s1",
        "pedal.Ped", "pedal.*", "timesig.C44", "timesig.C22", "flags.u3", "flags.d3", "brackettips.up",
        "dots.dot", "scripts.arpeggio", "ties.lyric.default", "f", "p", "m", "s", "z", "r"]] +
    [r'\note {%s} #%s' % (d, s) for d in ["4", "8", "2", "16"] for s in ["1", "-1"]] +
    [r'\dynamic "%s"' % d for d in ["ff", "mf", "sfz", "fp", "mp", "pp", "f", "p"]] +
    [r'\box "%s"' % c for c in "ABCDS12"] + [r'\circle "%s"' % c for c in "ACS"] +
    [r'\bold "%s"' % c for c in "ABCDEGOSQ0123456789"] + [r'\italic "%s"' % c for c in "CSOQafsD"] +
    ['"%s"' % c for c in "ABCDEFGHJKLMNOPQRSTUVWXYZ0123456789"] +
    [r'\bold "%s"' % w for w in ["Fine", "D.S.", "D.C.", "Coda", "To"]] + ['"8va"', '"rit."', '"Ped."'],
}


def jump_page(rng, size, label):
    glyphs = GLYPHS[label]
    lines = []
    for _ in range(36):
        items = []
        for _ in range(8 if label == "0" else 10):
            g = rng.choice(glyphs)
            items.append(r"\fontsize #%d %s" % (rng.choice([-2, -1, 0, 0, 1, 2, 3, 4]), g))
        lines.append(r"\line { " + r" \hspace #3 ".join(items) + " }")
    return HEAD % size + r"\markup \column { " + " \\vspace #1.5 ".join(lines) + " }\n"


MS_SIZES = [5.5, 6.0, 6.5, 7.0, 7.5, 8.0]  # staff height in millimetres
STEPS = "CDEFGAB"


def xml_note(step, octave, kind, alter=0, grace=None, chord=False, stem=None):
    """One MusicXML note; GRACE is None, "slash" or "plain" (a grace note's head is red)."""
    out = '<note color="#FF0000">' if grace else "<note>"
    if grace:
        out += '<grace slash="yes"/>' if grace == "slash" else "<grace/>"
    if chord:
        out += "<chord/>"
    out += "<pitch><step>%s</step>%s<octave>%d</octave></pitch>" % (
        step, "<alter>%d</alter>" % alter if alter else "", octave)
    if not grace:
        out += "<duration>%d</duration>" % {"quarter": 2, "eighth": 1, "half": 4}[kind]
    out += "<type>%s</type>" % kind
    if alter:
        out += "<accidental>%s</accidental>" % {1: "sharp", -1: "flat"}[alter]
    if stem:
        out += "<stem>%s</stem>" % stem
    return out + "</note>"


def musescore_page(rng, millimetres, family, label):
    """A MusicXML score of one staff: chords with or without grace notes (family grace), or
    measures with a segno, a coda or other marks above the staff (family jump)."""
    measures = []
    for m in range(48):
        body = ""
        if m == 0:
            body += ("<attributes><divisions>2</divisions><key><fifths>%d</fifths></key><time><beats>4</beats>"
                     "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>" %
                     (rng.choice([-3, -1, 0, 2, 4]) if family == "jump" or label == "0" else 0))
        if family == "jump":
            if label == "S":
                body += '<direction placement="above"><direction-type><segno/></direction-type></direction>'
            elif label == "C":
                body += '<direction placement="above"><direction-type><coda/></direction-type></direction>'
            else:
                what = rng.choice(["dyn", "words", "rehearsal", "high", "fermata", "metronome"])
                if what == "dyn":
                    body += ('<direction placement="above"><direction-type><dynamics><%s/></dynamics>'
                             '</direction-type></direction>' % rng.choice(["ff", "mf", "p", "sfz", "fp", "f"]))
                elif what == "words":
                    body += ('<direction placement="above"><direction-type><words>%s</words></direction-type>'
                             '</direction>' % rng.choice(["Fine", "D.S. al Coda", "To Coda", "cresc.", "Solo", "rit."]))
                elif what == "rehearsal":
                    body += ('<direction placement="above"><direction-type><rehearsal>%s</rehearsal>'
                             '</direction-type></direction>' % rng.choice("ABCDS12"))
                elif what == "metronome":
                    body += ('<direction placement="above"><direction-type><metronome><beat-unit>quarter'
                             '</beat-unit><per-minute>%d</per-minute></metronome></direction-type></direction>' %
                             rng.choice([60, 96, 120]))
            for beat in range(4):
                if label == "0" and rng.random() < 0.3:
                    body += xml_note(rng.choice(STEPS), 6, "quarter", stem="down")
                else:
                    body += xml_note(rng.choice("EFGABCD"), 4 if rng.random() < 0.5 else 5, "quarter")
                if label == "0" and beat == 0 and rng.random() < 0.3:
                    body = body[:-len("</note>")] + "<notations><fermata type=\"upright\"/></notations></note>"
        else:
            beats = 0
            while beats < 8:
                kind = rng.choice(["quarter", "quarter", "eighth", "half"])
                length = {"quarter": 2, "eighth": 1, "half": 4}[kind]
                if beats + length > 8:
                    kind, length = "eighth", 1
                octave = rng.choice([4, 5])
                step = rng.choice(STEPS)
                if label != "0":
                    for _ in range(2 if label == "2" and rng.random() < 0.3 else 1):
                        body += xml_note(rng.choice(STEPS), octave, rng.choice(["eighth", "16th"]) if label == "2"
                                         else "eighth", grace="slash" if label == "1" else "plain")
                    body += xml_note(step, octave, kind)
                else:
                    alter = rng.choice([0, 0, 1, -1])
                    body += xml_note(step, octave, kind, alter)
                    if rng.random() < 0.25:
                        body += xml_note(rng.choice(STEPS), octave, kind, rng.choice([0, 1, -1]), chord=True)
                beats += length
        measures.append('<measure number="%d">%s</measure>' % (m + 1, body))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="3.1"><defaults><scaling>'
            "<millimeters>%.2f</millimeters><tenths>40</tenths></scaling></defaults><part-list>"
            '<score-part id="P1"><part-name></part-name><score-instrument id="P1-I1"><instrument-name>Piano'
            '</instrument-name></score-instrument></score-part></part-list><part id="P1">%s</part>'
            "</score-partwise>\n" % (millimetres, "".join(measures)))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        for grace in (0, 1, 2):
            rng = random.Random(size * 10 + grace)
            open(os.path.join(out, "grace-%d-%d.ly" % (grace, size)), "w").write(grace_page(rng, size, grace))
        for label in ("S", "C", "0"):
            rng = random.Random(size * 10 + ord(label))
            open(os.path.join(out, "jump-%s-%d.ly" % (label, size)), "w").write(jump_page(rng, size, label))
    for millimetres in MS_SIZES:
        for family, labels in (("grace", "012"), ("jump", "SC0")):
            for label in labels:
                rng = random.Random(int(millimetres * 10) * 100 + ord(label) + len(family))
                name = "ms%s-%s-%d.musicxml" % (family, label, int(millimetres * 10))
                open(os.path.join(out, name), "w").write(musescore_page(rng, millimetres, family, label))


if __name__ == "__main__":
    main()
