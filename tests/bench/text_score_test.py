#!/usr/bin/env python3
"""The word scorer of the recognition benchmark on a small truth and words file made here, its
figures worked out by hand."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCORER = os.path.join(HERE, "..", "..", "bench", "text_score.py")

# Two verses; an extender and a hyphen mark are no syllables.
TRUTH = """<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1">
  <work><work-title>Heidenröslein</work-title></work>
  <identification><creator type="composer">Franz  Schubert</creator></identification>
  <part id="P1"><measure number="1">
    <note><lyric number="1"><syllabic>begin</syllabic><text>Hei</text></lyric>
          <lyric number="2"><text>Knab</text></lyric></note>
    <note><lyric number="1"><syllabic>end</syllabic><text>den</text></lyric>
          <lyric number="2"><text>sprach</text></lyric></note>
    <note><lyric number="1"><syllabic>begin</syllabic><text>rös</text><extend/></lyric></note>
    <note><lyric number="1"><text>_</text></lyric></note>
    <note><lyric number="1"><syllabic>end</syllabic><text>lein</text></lyric></note>
  </measure></part>
</score-partwise>
"""

# Verse 1: "ros" misread, an extender; verse 2: one syllable too many; the title, and the
# composer with its white space collapsed.
FOUND = """text\tHeidenröslein
text\tFranz   Schubert
text\tSehr langsam
lyric\t0\tHei\t-
lyric\t0\tden\t 
lyric\t0\tros\t_
lyric\t0\t_\t 
lyric\t0\tlein\t 
lyric\t1\tKnab\t 
lyric\t1\tsprach\t 
lyric\t1\tich\t 
"""


class TextScore(unittest.TestCase):
    def run_scorer(self, truth, found, *options):
        with tempfile.TemporaryDirectory() as folder:
            truth_path = os.path.join(folder, "truth.xml")
            with open(truth_path, "w", encoding="utf-8") as f:
                f.write(truth)
            found_path = "-"
            if found is not None:
                found_path = os.path.join(folder, "found.words")
                with open(found_path, "w", encoding="utf-8") as f:
                    f.write(found)
            out = subprocess.run([sys.executable, SCORER, *options, truth_path, found_path], capture_output=True,
                                 text=True, check=True).stdout
        return dict(word.split("=") for word in out.splitlines()[0].split())

    def test_syllables_title_and_composer(self):
        # Truth: Hei den rös lein | Knab sprach = 6. Found: 4 + 3 = 7. Right: Hei den lein, Knab sprach.
        self.assertEqual(self.run_scorer(TRUTH, FOUND),
                         {"syllables": "6", "found": "7", "right": "5", "title": "1", "composer": "1",
                          "texts": "3"})

    def test_syllables_as_a_bag(self):
        # Verses and order aside: Hei den lein Knab sprach of the truth's six; "ich" and "ros" extra.
        self.assertEqual(self.run_scorer(TRUTH, FOUND, "--bag")["right"], "5")
        swapped = FOUND.replace("lyric\t1\tKnab", "lyric\t0\tKnab").replace("lyric\t0\tHei", "lyric\t3\tHei")
        self.assertEqual(self.run_scorer(TRUTH, swapped, "--bag")["right"], "5")
        self.assertEqual(self.run_scorer(TRUTH, swapped)["right"], "3")

    def test_nothing_found(self):
        self.assertEqual(self.run_scorer(TRUTH, None),
                         {"syllables": "6", "found": "0", "right": "0", "title": "0", "composer": "0",
                          "texts": "0"})


if __name__ == "__main__":
    unittest.main()
