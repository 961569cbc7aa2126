#!/usr/bin/env python3
"""The words of a recognised score against the truth MusicXML's: lyric syllables, title, composer.

    text_score.py [--bag] TRUTH.xml FOUND.words

FOUND.words is what lyrano_recognize writes beside its MIDI file ("-" for nothing found): lines
"text<TAB>TEXT" and "lyric<TAB>VERSE<TAB>SYLLABLE<TAB>SEPARATOR", verses counted from 0, the
syllables staff by staff and bar by bar. The truth's syllables are those of its <lyric> elements
in file order, verse n being number n + 1. Extender and hyphen marks are no syllables on either
side. A verse's syllables are matched in order (the longest common subsequence of their texts):
a found syllable is read right when it is matched to a truth syllable of the same text.

With --bag the verses and the order do not count: a truth syllable is read right when a found
syllable of the same text is left for it (the size of the two multisets' intersection).

The title is the truth's work title (or movement title), the composer its creator of type
"composer"; each counts as read when a found text, its white space collapsed, equals it.

Prints one line of NAME=VALUE words, then lines saying what was read for the title and composer.
"""
import sys
import xml.etree.ElementTree as ET


def local(tag):
    return tag.rsplit("}", 1)[-1]


def truth_words(path):
    root = ET.parse(path).getroot()
    verses = {}
    for lyric in root.iter("lyric"):
        number = lyric.get("number", "1")
        try:
            verse = int(number) - 1
        except ValueError:
            verse = 0
        text = "".join(t.text or "" for t in lyric.iter("text")).strip()
        if text and text not in ("_", "-"):
            verses.setdefault(verse, []).append(text)
    title = ""
    for tag in ("work-title", "movement-title"):
        node = root.find(".//" + tag)
        if node is not None and (node.text or "").strip():
            title = " ".join(node.text.split())
            break
    composer = ""
    for creator in root.iter("creator"):
        if creator.get("type") == "composer" and (creator.text or "").strip():
            composer = " ".join(creator.text.split())
            break
    return verses, title, composer


def found_words(path):
    verses, texts = {}, []
    if path == "-":
        return verses, texts
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "text" and len(fields) >= 2:
                texts.append(" ".join(fields[1].split()))
            elif fields[0] == "lyric" and len(fields) >= 3:
                text = fields[2].strip()
                if text and text not in ("_", "-"):
                    verses.setdefault(int(fields[1]), []).append(text)
    return verses, texts


def common(a, b):
    """The length of the longest common subsequence of A and B."""
    previous = [0] * (len(b) + 1)
    for x in a:
        current = [0]
        for j, y in enumerate(b):
            current.append(previous[j] + 1 if x == y else max(previous[j + 1], current[j]))
        previous = current
    return previous[-1]


def distance(a, b):
    previous = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        current = [i]
        for j, y in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (x != y)))
        previous = current
    return previous[-1]


def nearest(texts, wanted):
    return min(texts, key=lambda t: distance(t, wanted)) if texts and wanted else ""


def bag(verses):
    counts = {}
    for words in verses.values():
        for word in words:
            counts[word] = counts.get(word, 0) + 1
    return counts


def main(argv):
    as_bag = len(argv) > 1 and argv[1] == "--bag"
    if as_bag:
        argv = argv[:1] + argv[2:]
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    truth, title, composer = truth_words(argv[1])
    found, texts = found_words(argv[2])
    syllables = sum(len(v) for v in truth.values())
    found_count = sum(len(v) for v in found.values())
    if as_bag:
        have = bag(found)
        right = sum(min(n, have.get(word, 0)) for word, n in bag(truth).items())
    else:
        right = sum(common(found.get(verse, []), words) for verse, words in truth.items())
    print(f"syllables={syllables} found={found_count} right={right} "
          f"title={int(bool(title) and title in texts)} composer={int(bool(composer) and composer in texts)} "
          f"texts={len(texts)}")
    print(f"title: {title!r} nearest read {nearest(texts, title)!r}")
    print(f"composer: {composer!r} nearest read {nearest(texts, composer)!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
