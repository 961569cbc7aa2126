#!/usr/bin/env python3
"""Writes the credit pages of the "Publisher" dialog (strings 1300-1305) in their stored form
into resources/strings/credits.tsv. The stored form turns each printable character round the
range from the space to the tilde by a key that starts at 7 and grows by 3 along the text
(CAboutDevelopersDlg::Scramble does the same)."""
import os

PAGES = [
    "Lyrano 5.3.4\n\nA music-notation workstation for Linux: scan or open page images, "
    "recognise the music, edit, lay out, play and print the score.\n\n"
    "Free software under the GNU General Public License, version 3 or later.",
    "Built on free software\n\nQt 6: windows and drawing\nFluidSynth: the software synthesiser\n"
    "RtMidi: MIDI ports\nlibtiff: page images\nGhostscript: PDF pages",
    "Developers\n\nThe Lyrano developers at Halvorn.\n\n"
    "Application shell, score editor, recognition, MIDI and page images.",
    "Music font\n\nTessel, drawn from the Emmentaler font of LilyPond,\n"
    "under the SIL Open Font License 1.1.",
    "Thanks\n\nTo the authors of the libraries and fonts Lyrano builds on,\n"
    "and to everyone who reports a fault.",
    "Music\n\nPlayback through FluidSynth with the General MIDI SoundFont of your system;\n"
    "MIDI in and out through ALSA or JACK.",
]

FIRST = 1300
PRINTABLE = 0x7F - 0x20


def scramble(text):
    out = []
    key = 7
    for ch in text:
        c = ord(ch)
        if 0x20 <= c < 0x7F:
            c = 0x20 + (c - 0x20 + key) % PRINTABLE
        out.append(chr(c))
        key = (key + 3) % PRINTABLE
    return "".join(out)


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "resources", "strings", "credits.tsv")
    with open(path, "w", encoding="utf-8") as f:
        f.write("# Credit pages of the Publisher dialog, stored scrambled (scripts/make-credits.py).\n")
        for n, page in enumerate(PAGES):
            f.write(f"{FIRST + n}\t{escape(scramble(page))}\n")


if __name__ == "__main__":
    main()
