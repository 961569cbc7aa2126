// The dictionary of musical terms and the reading of chord names.
#include <gtest/gtest.h>

#include <string>

#include "recognition/text/chord_symbol.h"
#include "recognition/text/musical_terms.h"

namespace text_terms_chords_test {

// Checks two text lookups against rows of expected results: a musical term gives a tag and a kind,
// and a chord name fills the label fields of a guitar record. The term rows cover trimming and
// letter case, and a separate test fixes the length and both ends of the term table. The chord
// rows are compared field by field even when the name is refused, which pins down what a failed
// parse leaves behind.
TEST(MusicalTerms, LookupTrimsAndHonoursTheCaseFlag) {
    struct Case {
        const char* text;
        bool found;
        const char* tag;
        // A kind has meaning only together with its tag: 5 goes with "dyns" for "p", with "temp"
        // for "allegro" and with "repe" for "Fine".
        std::int32_t kind;
    };
    // Outer spaces are dropped but inner ones count, so " cresc. " is found and "a  tempo" is not.
    // Case matters for some entries only: "P" and "ALLEGRO" are found, "F" and "MF" are not.
    const Case cases[] = {
        {"p", true, "dyns", 5},
        {"P", true, "dyns", 5},
        {"PPP", true, "dyns", 3},
        {"f", true, "dyns", 8},
        {"F", false, "", 0},
        {"mf", true, "dyns", 7},
        {"MF", false, "", 0},
        {"fp", true, "dyns", 15},
        {"ffff", true, "dyns", 14},
        {" cresc. ", true, "cre-", 1},
        {"Cresc.", false, "", 0},
        {"dim.", true, "cre-", 2},
        {"decresc", true, "cre-", 2},
        {"ACCEL.", true, "acc-", 3},
        {"rit.", true, "acc-", 9},
        {"descelerando", true, "acc-", 4},
        {"a tempo", true, "temp", 9},
        {"allegro", true, "temp", 5},
        {"ALLEGRO", true, "temp", 5},
        {"Allegretto", true, "temp", 6},
        {"Prestissimo", true, "temp", 8},
        {"Fine", true, "repe", 5},
        {"d.c.", true, "repe", 11},
        {"D.S.", true, "repe", 12},
        {"to coda", true, "repe", 9},
        {"D.S. Al Coda", true, "repe", 2},
        {"D S. Al C  da", true, "repe", 2},
        {"tr", true, "tri-", 0},
        {"Tr", true, "tri-", 0},
        {"TR", false, "", 0},
        {"", false, "", 0},
        {"   ", false, "", 0},
        {"Moderato", false, "", 0},
        {"a  tempo", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TypeTag tag = 0;
        std::int32_t kind = -1;
        EXPECT_EQ(LookupMusicalTerm(c.text, &tag, &kind), c.found);
        if (!c.found) continue;
        EXPECT_EQ(TypeTagText(tag), c.tag);
        EXPECT_EQ(kind, c.kind);
    }
    // Either answer may be left out.
    EXPECT_TRUE(LookupMusicalTerm("pp", nullptr, nullptr));
}

// The count stops at the first empty text, so without that closing entry the loop would run past
// the table. With 54 entries the last one sits at index 53.
TEST(MusicalTerms, TheTableHas54EntriesEndedByAnEmptyOne) {
    int n = 0;
    while (kMusicalTerms[n].text[0] != '\0') ++n;
    EXPECT_EQ(n, 54);
    EXPECT_STREQ(kMusicalTerms[0].text, "p");
    EXPECT_STREQ(kMusicalTerms[53].text, "Tr");
}

// Or-ed onto a letter number from 1 to 7, so that one byte holds both the letter and its
// accidental.
constexpr std::uint8_t kSharp = CGuitarChunkData::kSharp, kFlat = CGuitarChunkData::kFlat;

TEST(ChordSymbols, NamesAreReadIntoTheChordLabel) {
    struct Case {
        const char* text;
        bool accepted;
        // Zero means no letter was read: "X7" leaves the root at 0, and "C/" is accepted with the
        // bass at 0.
        std::uint8_t root, bass;
        const char* quality;
        const char* extension;
        const char* alteration;
    };
    // Roots: 1 C, 2 D, 3 E, 4 F, 5 G, 6 A, 7 B.
    const Case cases[] = {
        {"C", true, 1, 0, "", "", ""},
        {"Bb7", true, 7 | kFlat, 0, "", "7", ""},
        {"F#m7", true, 4 | kSharp, 0, "m", "7", ""},
        {"Cmaj7", true, 1, 0, "M", "7", ""},
        {"C(maj7)", true, 1, 0, "", "", "(maj7)"},
        {"G7(b9)", true, 5, 0, "", "7", "(b9)"},
        {"G7b9)", true, 5, 0, "", "7", "(b9)"},
        {"Am/G", true, 6, 5, "m", "", ""},
        {"D/F#", true, 2, 4 | kSharp, "", "", ""},
        {"E$", true, 3 | kFlat, 0, "", "", ""},
        {"Csus", true, 1, 0, "", "", "sus"},
        {"Csus4", true, 1, 0, "", "", "sus"},
        {"Cadd9)", true, 1, 0, "", "", "(add9)"},
        {"Cadd9", false, 1, 0, "", "", ""},
        {"X7", false, 0, 0, "", "", ""},
        {"", false, 0, 0, "", "", ""},
        {"g", true, 5, 0, "", "", ""},
        {"C m 7", true, 1, 0, "m", "7", ""},
        {"Dm11", true, 2, 0, "m", "11", ""},
        {"DmI3", true, 2, 0, "m", "13", ""},
        {"Caug", true, 1, 0, "aug", "", ""},
        {"C6(#5)", true, 1, 0, "", "6", "(#5)"},
        {"C7+9", true, 1, 0, "", "7", "+9"},
        {"C(#)", true, 1, 0, "", "", "#"},
        {"C/", true, 1, 0, "", "", ""},
        {"Gb/Db", true, 5 | kFlat, 2 | kFlat, "", "", ""},
        // "dim" becomes "d1m" before it is compared.
        {"Cdim", false, 1, 0, "", "", ""},
        // One character left over is accepted, two are not.
        {"C7x", true, 1, 0, "", "7", ""},
        {"C7xy", false, 1, 0, "", "7", ""},
        {"Am/Gx", false, 6, 5, "m", "", ""},
        // No bass letter: a sharp or flat after a stray character is one more left over.
        {"C7x#", false, 1, 0, "", "7", ""},
        // A number after a sharp or flat alteration would be lost.
        {"Cm7b5", false, 1, 0, "m", "7", "b"},
        {"E7#9", false, 3, 0, "", "7", "#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CGuitarChunkData record;
        // Cleared for each name because the fields a name doesn't fill are compared too, as empty
        // strings and zeros.
        record.Clear();
        // A refusal doesn't undo what was already read: "Cm7b5" returns false with root 1, quality
        // "m", extension "7" and alteration "b".
        EXPECT_EQ(ParseChordSymbol(c.text, record), c.accepted);
        EXPECT_EQ(record.root, c.root);
        EXPECT_EQ(record.bass, c.bass);
        EXPECT_STREQ(record.quality, c.quality);
        EXPECT_STREQ(record.extension, c.extension);
        EXPECT_STREQ(record.alteration, c.alteration);
        // Only the label is filled.
        EXPECT_EQ(record.size, 0);
    }
}

}  // namespace text_terms_chords_test
