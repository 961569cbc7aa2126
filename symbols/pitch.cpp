/*
 * Converts between accidental codes and signed alterations, and names MIDI keys for a key
 * signature. SpellMidiKey reduces the key to a pitch class, takes a table column from the
 * signature and passes the alteration found there through CodeOfAlteration. The functions keep no
 * state between calls.
 */
#include "symbols/pitch.h"

namespace ly {

int AlterationOf(int code) {
    // Clearing the parenthesis bit first lets one case serve both forms: 36 becomes 32 and gives
    // -1.
    switch (code & ~kParenthesised) {
        case kFlat:
            return -1;
        case kDoubleFlat:
            return -2;
        case kSharp:
            return 1;
        case kDoubleSharp:
            return 2;
        default:
            return 0;
    }
}

// Not an exact inverse of AlterationOf: kNatural gives 0 there and comes back from here as 0, not
// 8.
int CodeOfAlteration(int alteration) {
    switch (alteration) {
        case -2:
            return kDoubleFlat;
        case -1:
            return kFlat;
        case 1:
            return kSharp;
        case 2:
            return kDoubleSharp;
        default:
            return 0;
    }
}

namespace {

// Degree and alteration of each pitch class in each key, from seven flats to seven sharps.
struct Name {
    std::int8_t degree;
    std::int8_t alteration;
};
constexpr Name C{0, 0}, Cs{0, 1}, Cb{0, -1}, Css{0, 2};
constexpr Name D{1, 0}, Ds{1, 1}, Db{1, -1}, Dbb{1, -2};
constexpr Name E{2, 0}, Es{2, 1}, Eb{2, -1}, Ebb{2, -2};
constexpr Name F{3, 0}, Fs{3, 1}, Fb{3, -1}, Fss{3, 2};
constexpr Name G{4, 0}, Gs{4, 1}, Gb{4, -1}, Gss{4, 2};
constexpr Name A{5, 0}, As{5, 1}, Ab{5, -1}, Abb{5, -2};
constexpr Name B{6, 0}, Bs{6, 1}, Bb{6, -1}, Bbb{6, -2};

constexpr Name kNames[12][15] = {
    {Dbb, C, C, C, C, C, C, C, C, C, C, Bs, C, Bs, Bs},
    {Db, Db, Db, Db, Db, Db, Cs, Db, Cs, Cs, Cs, Cs, Cs, Cs, Cs},
    {Ebb, D, Ebb, D, D, D, D, D, D, D, D, D, D, Css, D},
    {Eb, Eb, Eb, Eb, Eb, Eb, Eb, Eb, Ds, Eb, Ds, Ds, Ds, Ds, Ds},
    {Fb, Fb, Fb, E, Fb, E, E, E, E, E, E, E, E, E, E},
    {F, F, F, F, F, F, F, F, F, F, Es, F, Es, Es, Es},
    {Gb, Gb, Gb, Gb, Gb, Fs, Gb, Fs, Fs, Fs, Fs, Fs, Fs, Fs, Fs},
    {G, Abb, G, G, G, G, G, G, G, G, G, G, Fss, G, Fss},
    {Ab, Ab, Ab, Ab, Ab, Ab, Ab, Gs, Ab, Gs, Gs, Gs, Gs, Gs, Gs},
    {Bbb, Bbb, A, Bbb, A, A, A, A, A, A, A, A, A, A, Gss},
    {Bb, Bb, Bb, Bb, Bb, Bb, Bb, Bb, Bb, As, Bb, As, As, As, As},
    {Cb, Cb, Cb, Cb, B, Cb, B, B, B, B, B, B, B, B, B},
};

}  // namespace

KeySpelling SpellMidiKey(int key, int kind, int count) {
    // Column 7 is the signature without accidentals, and also serves a KIND that is neither flats
    // nor sharps. Limiting COUNT to 0 to 7 keeps the column within 0 to 14.
    int column = 7;
    if (count < 0) count = 0;
    if (count > 7) count = 7;
    if (kind == kKeyFlats)
        column = 7 - count;
    else if (kind == kKeySharps)
        column = 7 + count;
    // FloorMod keeps the row within 0 to 11 for negative keys too. Key 60 with seven sharps reads
    // row 0, column 14, B sharp, so its octave is (60 - 11 - 1) / 12 = 4; with no accidentals it
    // is C in octave 5.
    const Name name = kNames[FloorMod(key, 12)][column];
    KeySpelling s;
    s.degree = name.degree;
    s.accidental = CodeOfAlteration(name.alteration);
    // B sharp and C flat lie in the octave next to the key's: the octave is the one in which the
    // name sounds the key.
    s.octave = FloorDiv(key - kScale[name.degree] - name.alteration, 12);
    return s;
}

}  // namespace ly
