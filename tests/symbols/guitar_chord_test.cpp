// Guitar chords: names, records with their version gate, diagram edits, shapes and the library
// match, the library file, the drawn diagram, hit areas, deletion with undo and pasting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "drawing/chord_diagram.h"
#include "drawing/editor_seams.h"
#include "marks_fixture.h"
#include "platform/datafiles.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "score/paste_map.h"
#include "symbols/guitar_chord.h"
#include "symbols/guitar_chord_library.h"

namespace {

using namespace markstest;

// The low bits hold the letter, and the accidental is a separate high bit joined with an or: F
// sharp is 4 | 0x40 = 0x44. Bass notes use the same coding, with 0 for no bass.
constexpr std::uint8_t kC = 1, kD = 2, kE = 3, kF = 4, kG = 5, kA = 6;
constexpr std::uint8_t kSharp = 0x40, kFlat = 0x80;
// The state of a string, stored in its entry above the fret in the lowest four bits. 0x13 is
// played at the third fret of the diagram, 0x10 is played open and 0x20 is muted.
constexpr std::uint16_t kPlayed = 0x10, kMuted = 0x20;

// Builds a record with the given label and shape. The list may hold at most 15 strings, because
// the count has only the upper half of the size byte.
CGuitarChunkData Chord(std::uint8_t root, const char* quality, const char* extension,
                       std::vector<std::uint16_t> strings, std::uint8_t baseFret = 1) {
    CGuitarChunkData r;
    r.root = root;
    // strncpy adds no terminator when the text fills the given length, so the limits 3 and 5 stay
    // one below the field sizes of 4 and 6 and the last byte must already be zero.
    std::strncpy(r.quality, quality, 3);
    std::strncpy(r.extension, extension, 5);
    // String count in the upper half, fret lines in the lower: six strings and five lines give
    // 0x65.
    r.size = std::uint8_t((strings.size() << 4) | 5);
    r.baseFret = baseFret;
    for (std::size_t i = 0; i < strings.size(); ++i) r.strings[i] = strings[i];
    return r;
}

TEST(GuitarChord, NormalizedQualities) {
    // Only the exact spellings listed are rewritten. "Maj" with a capital, "dim" and an empty text
    // come back unchanged in both forms.
    const struct {
        const char* text;
        const char* longForm;
        const char* shortForm;
    } table[] = {{"maj", "maj", "M"},   {"ma", "maj", "M"},    {"M", "maj", "M"},
                 {"min", "min", "m"},   {"mi", "min", "m"},    {"m", "min", "m"},
                 {"Maj", "Maj", "Maj"}, {"dim", "dim", "dim"}, {"", "", ""}};
    for (const auto& row : table) {
        EXPECT_EQ(NormalizeChordQuality(row.text, true), row.longForm) << row.text;
        EXPECT_EQ(NormalizeChordQuality(row.text, false), row.shortForm) << row.text;
    }
}

TEST(GuitarChord, Names) {
    IPropertiesOwner settings;
    settings.NewPreferenceSet();
    // This setting chooses between the short and the long spelling of the quality in names. The
    // record itself is not rewritten when it changes; only the name comes out differently.
    settings.AddBoolItem(8196, false, false);
    CGuitarChordChunk chord;
    chord.SetSettingsStore(&settings);
    EXPECT_TRUE(chord.SetChord(kF | kSharp, kG | kFlat, "m", "7", nullptr));
    EXPECT_EQ(chord.GetChordName(), "F#m7/Gb");
    settings.SetPreferenceBool(8196, true);
    EXPECT_EQ(chord.GetChordName(), "F#min7/Gb");
    std::string name;
    // This overload returns the length of the name: "F#min7/Gb" has 9 characters.
    EXPECT_EQ(chord.GetChordName(name), 9);
    EXPECT_FALSE(chord.SetChord(kF | kSharp, kG | kFlat, "min", nullptr, nullptr));  // nothing changed
    // A null text leaves its field as it is, so the minor quality set earlier is still there in
    // the new name.
    EXPECT_TRUE(chord.SetChord(kA, 0, nullptr, "13", "(b5)sus4x"));
    EXPECT_EQ(chord.GetChordName(), "Amin13(b5)sus4x");
    EXPECT_TRUE(chord.SetChord(kA, 0, "minor", "1234567", "0123456789AB"));  // cut to the fields
    // Every field keeps its last byte for the terminator: 3 of 4 characters for the quality, 5 of
    // 6 for the extension and 9 of 10 for the alteration.
    EXPECT_STREQ(chord.GetRecord().quality, "min");
    EXPECT_STREQ(chord.GetRecord().extension, "12345");
    EXPECT_STREQ(chord.GetRecord().alteration, "012345678");
    // The result tells whether anything changed, so the second call, which finds C without a bass
    // already, gives false.
    EXPECT_TRUE(chord.ResetRootAndBass());
    EXPECT_FALSE(chord.ResetRootAndBass());
    EXPECT_EQ(chord.GetRecord().root, kC);
    EXPECT_EQ(chord.GetRecord().bass, 0);
}

TEST(GuitarChord, RecordAndVersionGate) {
    Fixture f;
    const std::uint32_t m = f.M(0)->GetObjectId();
    auto* chord = f.Add(new CGuitarChordChunk(f.NextId()), 0, 0x900);
    chord->SetRecord(Chord(kD, "m", "7", {0x20, 0x20, 0x10, 0x12, 0x13, 0x11}, 1));
    chord->SetDisplayMode(3);
    Out o = Head(m, 0x900);
    // No placement was set, so the default height 0x8800C00 is written, followed by root and bass.
    o.u32(0x8800C00).u8(kD).u8(0);
    // Each text is written at its full field width, padded with zeros, behind a 16-bit length: 4,
    // 6 and 10 bytes.
    o.u16(4).u8('m').u8(0).u8(0).u8(0);
    o.u16(6).u8('7').u8(0).u8(0).u8(0).u8(0).u8(0);
    o.u16(10);
    for (int i = 0; i < 10; ++i) o.u8(0);
    // Only as many string entries follow as the size byte counts, six for 0x65, and not the whole
    // array. The display mode is the last byte.
    o.u8(0x65).u8(1).u16(0x20).u16(0x20).u16(0x10).u16(0x12).u16(0x13).u16(0x11).u8(3);
    EXPECT_EQ(BodyOf(*chord), o.b);
    auto back = Load<CGuitarChordChunk>(tags::kGuitarChord, o.b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetRecord(), chord->GetRecord());
    EXPECT_EQ(back->GetDisplayMode(), 3);

    // Version 514: no display byte; long texts are cut to their fields.
    Out old = Head(m, 0);
    // The texts here have a free length, so they may be longer than their fields. 0x45 announces
    // four strings, and the loop below writes just that many entries.
    old.u32(0x8800C00).u8(kE).u8(0).str("maj7x").str("").str("").u8(0x45).u8(3);
    for (int i = 0; i < 4; ++i) old.u16(0x11);
    auto v514 = Load<CGuitarChordChunk>(tags::kGuitarChord, old.b, 514);
    ASSERT_TRUE(v514);
    EXPECT_EQ(v514->GetDisplayMode(), 0);
    // "maj7" fills all four bytes and leaves no room for a terminator, so the text has to be read
    // with an explicit length.
    EXPECT_EQ(std::string(v514->GetRecord().quality, 4), "maj7");
    EXPECT_EQ(v514->GetRecord().GetStringCount(), 4);
    EXPECT_EQ(v514->GetRecord().strings[3], 0x11);
    EXPECT_EQ(v514->GetChordName(), "Emaj7");  // the name of a full field stops at its end
}

TEST(GuitarChord, DiagramEdits) {
    CGuitarChordChunk chord;  // six strings, five lines
    // String numbers beyond the end are held to a limit, which here is index 4, the second-to-last
    // string. In 0x0280 the 0x80 marks a dot and the 2 in bits 8 to 11 is its fret.
    chord.SetFingerDot(9, 2);
    EXPECT_EQ(chord.GetRecord().strings[4], 0x0280);
    chord.SetBarre(0, 9);  // from the first string to the last
    chord.SetFingerDot(0, 1);
    // The top four bits hold the string where the barre ends, so 0x5180 is a dot on fret 1 with a
    // barre reaching to string 5.
    chord.SetBarre(0, 5);
    EXPECT_EQ(chord.GetRecord().strings[0], 0x5180);
    chord.SetBarre(3, 2);  // ends before it starts: no end
    EXPECT_EQ(chord.GetRecord().strings[3] & 0xF000, 0);
    chord.SetStringFret(2, 9, kPlayed);  // the fret held to the last line
    // Fret 9 is held to 4, since five lines enclose four frets, and the played bit 0x10 is added.
    EXPECT_EQ(chord.GetRecord().strings[2], 0x0014);
    chord.SetStringFret(8, 0, kMuted);  // the last string
    // SetStringFret holds the number to index 5, the true last string, one further than
    // SetFingerDot does.
    EXPECT_EQ(chord.GetRecord().strings[5], 0x0020);
    chord.SetStringFret(0, 3, kPlayed);  // keeps the barre bits
    // Only the lower bits are replaced: 0x5180 with 0x13 for played at fret 3 gives 0x5193.
    EXPECT_EQ(chord.GetRecord().strings[0], 0x5193);
    chord.ClearMarkedDots();  // string 4's dot without a barre end goes
    EXPECT_EQ(chord.GetRecord().strings[4], 0x0000);
    EXPECT_EQ(chord.GetRecord().strings[0], 0x5193);
    chord.ClearStringMark(12);  // beyond the strings: the second-to-last
    chord.ClearStringMark(0);
    // Clearing string 0 empties its whole entry, the dot and the barre end included, whereas
    // ClearMarkedDots had left it alone because of the barre.
    EXPECT_EQ(chord.GetRecord().strings[0], 0);
    chord.ClearFretDiagram();
    EXPECT_EQ(chord.GetRecord().size, 0);
    EXPECT_EQ(chord.SetDiagramSize(500), 110);  // no settings: step 0
    // The size is held to the range 1 to 100. The return value is 110 for both calls, so the size
    // kept has to be read with GetDiagramSize.
    EXPECT_EQ(chord.GetDiagramSize(), 100);
    EXPECT_EQ(chord.SetDiagramSize(-5), 110);
    EXPECT_EQ(chord.GetDiagramSize(), 1);
    // The first argument says which bits may change and the second gives their values. The second
    // call leaves the lower four alone, so 0x05 and 0x10 end up as 0x15.
    chord.SetOptionBits(0x0F, 0x05);
    chord.SetOptionBits(0x30, 0x10);
    EXPECT_EQ(chord.GetOptionBits(), 0x15);
}

TEST(GuitarChord, ShapesAndTheLibraryMatch) {
    // A minor barre shape at fret 4 (as recognised: x13321 from fret 4) and library forms.
    const std::vector<std::uint16_t> shape{0x20, 0x11, 0x13, 0x13, 0x12, 0x11};
    CGuitarChordChunk recognised;
    recognised.SetRecord(Chord(0, "", "", shape, 4));
    CGuchLibrary library;
    // Three forms: an open one with a different shape, then one shape stored twice under its sharp
    // and its flat name. The last two let the accidental decide which is taken.
    library.AddChord(Chord(kA, "m", "", {0x20, 0x10, 0x12, 0x12, 0x11, 0x10}));  // open: another shape
    library.AddChord(Chord(kC | kSharp, "m", "", shape, 4));
    library.AddChord(Chord(kD | kFlat, "m", "", shape, 4));
    EXPECT_FALSE(recognised.SameShape(library.GetRecord(0)));
    EXPECT_TRUE(recognised.SameShape(library.GetRecord(1)));

    CGuitarChordChunk noPreference, flats, sharps;
    // MatchLibrary writes into the chord it is called on, so each preference needs its own copy of
    // the unnamed shape.
    for (CGuitarChordChunk* c : {&noPreference, &flats, &sharps}) c->SetRecord(recognised.GetRecord());
    EXPECT_EQ(noPreference.MatchLibrary(library, false, false), 1);
    EXPECT_EQ(noPreference.GetRecord().root, kC | kSharp);
    // The result is not an index: the D flat form is at index 2 and the call still gives 1. It
    // tells that a form fitting the preference was found.
    EXPECT_EQ(flats.MatchLibrary(library, false, true), 1);
    EXPECT_EQ(flats.GetRecord().root, kD | kFlat);
    EXPECT_STREQ(flats.GetRecord().quality, "m");
    EXPECT_EQ(sharps.MatchLibrary(library, true, false), 1);
    EXPECT_EQ(sharps.GetRecord().root, kC | kSharp);

    // The size byte stays; the base fret and entries come from the library.
    CGuitarChordChunk sized;
    CGuitarChunkData own = Chord(0, "", "", shape, 4);
    // Six strings but six lines, unlike the library's 0x65, to show which size byte survives the
    // match.
    own.size = 0x66;
    sized.SetRecord(own);
    CGuchLibrary moved;
    // One base fret lower with every fretted entry one higher describes the same frets: the second
    // fret from 3 is fret 4, just as the first fret from 4 is. The chord takes over the library's
    // way of writing it.
    moved.AddChord(Chord(kE, "m", "", {0x20, 0x12, 0x14, 0x14, 0x13, 0x12}, 3));
    EXPECT_EQ(sized.MatchLibrary(moved, false, false), 1);
    EXPECT_EQ(sized.GetRecord().size, 0x66);
    EXPECT_EQ(sized.GetRecord().baseFret, 3);
    EXPECT_EQ(sized.GetRecord().strings[1], 0x12);

    CGuchLibrary naturals;
    naturals.AddChord(Chord(kA, "m", "", shape, 4));
    CGuitarChordChunk wanted;
    wanted.SetRecord(recognised.GetRecord());
    // Here 0 means that no form with the wanted accidental was found, although the chord has been
    // given a name. A caller must not read 0 as no match.
    EXPECT_EQ(wanted.MatchLibrary(naturals, true, false), 0);  // the natural one is taken anyway
    EXPECT_EQ(wanted.GetRecord().root, kA);

    // A library form lower on the neck than the chord's own frets is not the same shape.
    CGuitarChordChunk high, level;
    high.SetRecord(Chord(0, "", "", {0x20, 0x16, 0x18, 0x18, 0x17, 0x16}, 1));
    level.SetRecord(Chord(0, "", "", {0x20, 0x15, 0x17, 0x17, 0x16, 0x15}, 1));
    EXPECT_FALSE(high.SameShape(library.GetRecord(1)));
    EXPECT_TRUE(level.SameShape(library.GetRecord(1)));
    CGuitarChordChunk strings4;
    strings4.SetRecord(Chord(0, "", "", {0x10, 0x12, 0x12, 0x11}));
    EXPECT_FALSE(strings4.SameShape(library.GetRecord(1)));
}

TEST(GuitarChord, LabelsAndDiagramsOfTheLibrary) {
    const CGuitarChunkData c7 = Chord(kC, "maj", "7", {0x10});
    CGuitarChunkData cM7 = Chord(kC, "M", "7", {0x11});
    // Labels are compared after the qualities are normalised, so "maj" and "M" agree. The shapes
    // differ here and play no part.
    EXPECT_EQ(CompareChordLabels(&c7, &cM7), 0);
    std::strcpy(cM7.alteration, "SUS");
    CGuitarChunkData sus = c7;
    std::strcpy(sus.alteration, "sus");
    EXPECT_EQ(CompareChordLabels(&sus, &cM7), 0);  // alterations ignore letter case
    std::strcpy(cM7.extension, "7B");
    std::strcpy(sus.extension, "7b");
    EXPECT_NE(CompareChordLabels(&sus, &cM7), 0);  // extensions do not
    const CGuitarChunkData natural = Chord(kD, "", "", {}), sharp = Chord(kC | kSharp, "", "", {}),
                           flat = Chord(kC | kFlat, "", "", {});
    // The accidental outweighs the letter, as in the numeric order of the root bytes: D is 0x02, C
    // sharp 0x41 and C flat 0x81.
    EXPECT_LT(CompareChordLabels(&natural, &sharp), 0);
    EXPECT_LT(CompareChordLabels(&sharp, &flat), 0);
    // A null record sorts before any other and equals another null, so the comparison can be
    // called with missing entries.
    EXPECT_LT(CompareChordLabels(nullptr, &flat), 0);
    EXPECT_EQ(CompareChordLabels(nullptr, nullptr), 0);
    // With equal labels and strings the lower base fret comes first; with equal base frets the
    // string entries decide.
    EXPECT_LT(CompareChordDiagrams(Chord(kC, "", "", {0x10}, 1), Chord(kC, "", "", {0x10}, 2)), 0);
    EXPECT_LT(CompareChordDiagrams(Chord(kC, "", "", {0x10, 0x10}), Chord(kC, "", "", {0x10, 0x11})), 0);

    CGuchLibrary library;
    library.AddChord(Chord(kC, "maj", "7", {0x10, 0x11}));
    library.AddChord(Chord(kC, "M", "7", {0x10, 0x12}));
    CGuitarChordChunk chord;
    // Quality and extension are compared field by field. An empty quality with "maj7" would print
    // the same name as "maj" with "7" but does not match it.
    chord.SetRecord(Chord(kC, "", "maj7", {0x10, 0x12}));
    EXPECT_EQ(library.FindChord(&chord, 0), -1);
    chord.SetRecord(Chord(kC, "ma", "7", {0x10, 0x12}));
    // The search begins at the given index and looks at the label alone, so index 0 is found
    // although its shape differs. Starting again one past the last hit walks through all voicings.
    EXPECT_EQ(library.FindChord(&chord, 0), 0);
    EXPECT_EQ(library.FindChord(&chord, 1), 1);
    EXPECT_EQ(library.FindChord(&chord, 2), -1);
    EXPECT_EQ(library.FindChord(nullptr, 0), -1);
    // This search compares the diagram too, so it passes over index 0 and finds the entry whose
    // second string is 0x12.
    EXPECT_EQ(library.FindSimilarChord(&chord), 1);
    CGuitarChordChunk copy;
    // An index outside the library gives -1 and leaves the target as it was; 0x65 is what a new
    // chord starts with.
    EXPECT_EQ(library.GetChord(-1, copy), -1);
    EXPECT_EQ(library.GetChord(2, copy), -1);
    EXPECT_EQ(copy.GetRecord().size, 0x65);  // unchanged
    EXPECT_EQ(library.GetChord(1, copy), 1);
    EXPECT_EQ(copy.GetRecord(), library.GetRecord(1));
}

// A library file: the header, then the records as given.
Bytes LibraryFile(std::uint32_t version, std::uint32_t count, const std::vector<CGuitarChunkData>& records,
                  std::size_t recordSize = 56) {
    // The header is 12 bytes: four letters, then version and count with the lowest byte first. The
    // count is written as passed, so a test can claim more records than it supplies.
    Bytes b{'g', 'l', 'i', 'b'};
    for (std::uint32_t v : {version, count})
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    for (const CGuitarChunkData& r : records) {
        std::uint8_t bytes[56];
        r.ToBytes(bytes);
        // Longer records carry their extra bytes in front: 70 gives 14 filler bytes before the 56
        // of the record. The size must not be below 56, because the unsigned subtraction would
        // wrap round.
        b.insert(b.end(), recordSize - 56, 0xEE);
        b.insert(b.end(), bytes, bytes + 56);
    }
    return b;
}

TEST(ChordLibrary, ReadingFiles) {
    ly::ScriptedInteractions quiet;
    const CGuitarChunkData a = Chord(kA, "m", "", {0x20, 0x10, 0x12, 0x12, 0x11, 0x10});
    CGuitarChunkData barre = Chord(kF, "", "", {0x0380, 0x13, 0x13, 0x12, 0x11, 0x11});
    // A dot on fret 3 with its barre ending at string 5, the kind of entry that the version 1 case
    // below changes.
    barre.strings[0] = 0x5380;
    CGuchLibrary library;
    Bytes v3 = LibraryFile(3, 2, {a, barre});
    EXPECT_EQ(library.LoadBytes(v3.data(), v3.size()), 2);
    EXPECT_EQ(library.GetRecord(1), barre);
    const Bytes empty = LibraryFile(3, 0, {});
    // A header without records is a valid library. It returns 0 and replaces the two chords loaded
    // before.
    EXPECT_EQ(library.LoadBytes(empty.data(), empty.size()), 0);
    EXPECT_EQ(library.GetCount(), 0);
    // Version 3 cut short: nothing is kept.
    v3.pop_back();
    // Cutting one byte loses both records, but the result is 0 and not -1, since the header itself
    // was accepted.
    EXPECT_EQ(library.LoadBytes(v3.data(), v3.size()), 0);
    EXPECT_EQ(library.GetCount(), 0);
    // Version 2 cut short: the whole records before the cut.
    Bytes v2 = LibraryFile(2, 2, {a, barre}, 70);
    // Of 12 + 2 * 70 = 152 bytes, 142 remain. The first record ends at byte 82, and the second has
    // only 60 of its 70 bytes.
    v2.resize(v2.size() - 10);
    EXPECT_EQ(library.LoadBytes(v2.data(), v2.size()), 1);
    EXPECT_EQ(library.GetRecord(0), a);
    // Version 1: markers one fret nearer the nut; none on fret 0; other entries unchanged.
    CGuitarChunkData zero = barre;
    zero.strings[1] = 0x0080;
    const Bytes v1 = LibraryFile(1, 2, {barre, zero}, 70);
    EXPECT_EQ(library.LoadBytes(v1.data(), v1.size()), 2);
    // The fret of the dot goes from 3 to 2 while the barre end and the mark stay: 0x5380 becomes
    // 0x5280.
    EXPECT_EQ(library.GetRecord(0).strings[0], 0x5280);
    EXPECT_EQ(library.GetRecord(0).strings[1], 0x13);
    EXPECT_EQ(library.GetRecord(1).strings[1], 0x0080);
    // A header alone too short, and a count far beyond the file.
    EXPECT_EQ(library.LoadBytes(v1.data(), 11), -1);
    // A header that is one byte short is refused before anything is touched, so the two chords
    // from the last load remain.
    EXPECT_EQ(library.GetCount(), 2);  // unchanged
    // The count claims about four billion records while the data ends after one. Reading has to
    // stop at the end of the data and report what it found.
    Bytes huge = LibraryFile(2, 0xFFFFFFFF, {a}, 70);
    EXPECT_EQ(library.LoadBytes(huge.data(), huge.size()), 1);
    // Damaged or short data passes without a message. Only a file of another kind or version,
    // tested next, tells the user.
    EXPECT_TRUE(quiet.Records("MessageBox").empty());
}

TEST(ChordLibrary, AFileOfAnotherKindOrVersion) {
    ly::ScriptedInteractions quiet;
    CGuchLibrary library;
    const Bytes newer = LibraryFile(4, 0, {});
    EXPECT_EQ(library.LoadBytes(newer.data(), newer.size()), -1);
    Bytes other = LibraryFile(3, 0, {});
    // The opening letters are compared exactly, so a capital G alone makes it a file of another
    // kind.
    other[0] = 'G';
    EXPECT_EQ(library.LoadBytes(other.data(), other.size()), -1);
    const auto boxes = quiet.Records("MessageBox");
    // One message for each of the two calls; a version that is too new is reported with the same
    // text as a wrong signature.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("not guitar chord library"), std::string::npos);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
}

TEST(ChordLibrary, LoadingTheUsersFileThenTheShippedOne) {
    ly::ScriptedInteractions quiet;
    const std::string user = ly::UserDataFilePath("Lyrano4.GCL");
    // The folder for user data may not exist yet, and the write below needs it.
    ASSERT_TRUE(ly::MakeFoldersFor(user));
    const Bytes good = LibraryFile(3, 1, {Chord(kE, "", "", {0x10, 0x12, 0x12, 0x11, 0x10, 0x10})});
    ASSERT_TRUE(ly::AtomicWriteFile(user, std::span<const std::uint8_t>(good)));
    CGuchLibrary library;
    EXPECT_EQ(library.Load(), 1);
    EXPECT_EQ(library.GetRecord(0).root, kE);
    // A user file of another kind and no shipped file: both messages, nothing loaded.
    const Bytes bad{'x', 'x', 'x', 'x', 3, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(ly::AtomicWriteFile(user, std::span<const std::uint8_t>(bad)));
    // Whether a chords.dat is found depends on where the test runs, so the failure is only checked
    // when there is none. A path inside the user's own folder does not count as shipped.
    const bool shipped = ly::FindDataFile("chords.dat") != ly::UserDataFilePath("chords.dat") &&
                         ly::ReadFileBytes(ly::FindDataFile("chords.dat")).has_value();
    const int count = library.Load();
    if (!shipped) {
        EXPECT_EQ(count, -1);
        const auto boxes = quiet.Records("MessageBox");
        // The first message is about the user's file, which was there but not readable as a
        // library; the second is about the missing fallback.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[0].text.find("not guitar chord library"), std::string::npos);
        EXPECT_EQ(boxes[1].text, "Can't load resource");
    }
    // Removed so that a later Load does not pick up this unusable file.
    std::remove(user.c_str());
}

// Saving writes the header and the records as the file's layout gives them; a failed save keeps
// the old file and tells the user.
TEST(ChordLibrary, SavingAndReadingBack) {
    ly::ScriptedInteractions quiet;
    const CGuitarChunkData a = Chord(kA, "m", "", {0x20, 0x10, 0x12, 0x12, 0x11, 0x10});
    CGuchLibrary library;
    library.AddChord(a);
    const std::string path = ly::UserDataFilePath("saved.GCL");
    EXPECT_EQ(library.SaveFile(path), 0);
    const Bytes expected = {
        'g',  'l', 'i',  'b', 3,    0, 0,    0, 1,    0, 0,    0,  // header: version 3, one record
        6,    0,   'm',  0,   0,    0,                             // A, no bass, "m"
        0,    0,   0,    0,   0,    0,                             // extension
        0,    0,   0,    0,   0,    0, 0,    0, 0,    0,           // augmentation
        0x65, 1,                                                   // six strings, five lines, base fret 1
        0x20, 0,   0x10, 0,   0x12, 0, 0x12, 0, 0x11, 0, 0x10, 0,  // the six strings
    };
    Bytes file = *ly::ReadFileBytes(path);
    // 48 bytes are spelled out above. With ten unused entries of two bytes each, the file has 68,
    // which is the header's 12 plus one record of 56.
    ASSERT_EQ(file.size(), expected.size() + 20);  // ten unused string entries
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
    CGuchLibrary back;
    EXPECT_EQ(back.LoadFile(path), 1);
    EXPECT_EQ(back.GetRecord(0), a);
    {
        // The failure is confined to these braces. It hits the write stage, before the new
        // contents could take the place of the old file.
        ly::ScopedService<ly::AtomicWriteFailureService> failing(
            [](ly::AtomicWriteStage stage) { return stage == ly::AtomicWriteStage::Write; });
        CGuchLibrary other;
        // The result is 0 just as after a successful save, so the failure shows only in the
        // message and in the unchanged file.
        EXPECT_EQ(other.SaveFile(path), 0);
    }
    EXPECT_EQ(*ly::ReadFileBytes(path), file);
    const auto boxes = quiet.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(path), std::string::npos);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONERROR);
    std::remove(path.c_str());
}

// Texts without their terminator in a file end inside their fields.
TEST(ChordLibrary, TextsEndInsideTheirFields) {
    ly::ScriptedInteractions quiet;
    CGuitarChunkData full = Chord(kC, "", "", {0x10});
    // Every byte of the three fields is filled, the last one included, so nothing ends the text
    // inside its field.
    std::memset(full.quality, 'q', sizeof full.quality);
    std::memset(full.extension, 'e', sizeof full.extension);
    std::memset(full.alteration, 'a', sizeof full.alteration);
    // Both layouts are tried, 56 bytes as version 3 and 70 as version 2. Loading has to put a
    // terminator in the last byte of each field in either case, leaving 3, 5 and 9 characters.
    for (std::size_t recordSize : {56u, 70u}) {
        const Bytes file = LibraryFile(recordSize == 56 ? 3 : 2, 1, {full}, recordSize);
        CGuchLibrary library;
        ASSERT_EQ(library.LoadBytes(file.data(), file.size()), 1);
        const CGuitarChunkData& r = library.GetRecord(0);
        EXPECT_STREQ(r.quality, "qqq");
        EXPECT_STREQ(r.extension, "eeeee");
        EXPECT_STREQ(r.alteration, "aaaaaaaaa");
    }
}

// The packed form: texts as long as they are plus their terminator (no longer than the field),
// a record cut short is left out.
TEST(ChordLibrary, ThePackedForm) {
    // A four-byte count, then for each record root, bass, three texts, size, base fret and the
    // counted strings. Nothing is padded, so a record's start is known only after reading the one
    // before it.
    const Bytes packed = {
        3,    0,    0,    0,                                                // three records
        1,    0,    'm',  'a',  'j',  0,    '7', 0,   0,                    // C "maj" "7" ""
        0x25, 0x81, 0x13, 0x00, 0x20, 0x00,                                 // two strings, primary, fret 1
        0x44, 5,    'd',  'i',  'm',  'x',  '1', '3', 0, 's', 'u', 's', 0,  // F#/G, "dimx" cut to "dim"
        0x15, 2,    0x12, 0x00,                                             // one string, base fret 2
        2,    0,    0,    0,    0,    0x65,                                 // D, cut off in its strings
    };
    CGuchLibrary library;
    // The third record stops right after its size byte, which promises six strings, so it is
    // dropped and the first two are kept.
    EXPECT_EQ(library.LoadPacked(packed.data(), packed.size()), 2);
    const CGuitarChunkData& c = library.GetRecord(0);
    EXPECT_EQ(c.root, kC);
    EXPECT_STREQ(c.quality, "maj");
    EXPECT_STREQ(c.extension, "7");
    EXPECT_EQ(c.size, 0x25);
    // The top bit of the base fret marks the primary voicing: 0x81 is primary at fret 1. The
    // remaining bits are the fret itself.
    EXPECT_EQ(c.baseFret, 0x81);
    EXPECT_EQ(c.strings[0], 0x13);
    EXPECT_EQ(c.strings[1], 0x20);
    const CGuitarChunkData& f = library.GetRecord(1);
    EXPECT_EQ(f.root, kF | kSharp);
    EXPECT_EQ(f.bass, kG);
    EXPECT_STREQ(f.quality, "dim");
    // The text ran on past its field: the next text starts inside it.
    EXPECT_STREQ(f.extension, "13");
    EXPECT_STREQ(f.alteration, "sus");
    EXPECT_EQ(f.strings[0], 0x12);
    // Three bytes cannot hold the count, so nothing is loaded.
    EXPECT_EQ(library.LoadPacked(packed.data(), 3), 0);
}

// The built-in library and the shipped file hold the same chords: each chord has one primary
// voicing, the first is C major in open position.
TEST(ChordLibrary, TheBuiltInLibraryAndTheShippedFile) {
    CGuchLibrary builtIn;
    ASSERT_GT(builtIn.LoadResource(), 200);
    const CGuitarChunkData& c = builtIn.GetRecord(0);
    EXPECT_EQ(c.root, kC);
    EXPECT_EQ(c.bass, 0);
    EXPECT_EQ(c.baseFret, 0x81);
    // The strings run from the lowest to the highest: muted, then frets 3, 2, 0, 1, 0.
    const std::uint16_t open[] = {kMuted, 0x13, 0x12, 0x10, 0x11, 0x10};
    EXPECT_TRUE(std::equal(std::begin(open), std::end(open), c.strings));
    for (int i = 0; i < builtIn.GetCount(); ++i) {
        // The argument goes in as an index and comes back as the chord's rank among the entries
        // with its label, so a copy is passed to keep the loop counter intact.
        int rank = i;
        const int voicings = builtIn.CountSameLabel(rank);
        ASSERT_GE(voicings, 1);
        const bool primary = builtIn.GetRecord(i).baseFret & CGuchLibrary::kPrimary;
        // Exactly the entry of rank 0 carries the mark, which means that the primary voicing also
        // stands first among its voicings.
        EXPECT_EQ(primary, rank == 0) << i;
    }
    CGuchLibrary shipped;
    const std::string path = ly::GetProgramFolder() + "/chords.dat";
    ASSERT_EQ(shipped.LoadFile(path), builtIn.GetCount()) << path;
    // The comparison goes index by index, so both sources must agree in order as well as in
    // content.
    for (int i = 0; i < builtIn.GetCount(); ++i) EXPECT_EQ(shipped.GetRecord(i), builtIn.GetRecord(i)) << i;
}

// Neither file loads: both messages, and the built-in library is there.
TEST(ChordLibrary, TheBuiltInLibraryIsTheLastFallback) {
    ly::ScriptedInteractions quiet;
    const std::string user = ly::UserDataFilePath("Lyrano4.GCL");
    // The unusable chords.dat is put in the user's folder, where Load comes upon it when the first
    // file fails.
    const std::string factory = ly::UserDataFilePath("chords.dat");
    ASSERT_TRUE(ly::MakeFoldersFor(user));
    // The length is given because the text contains zero bytes; without it the view would end at
    // the first of them.
    ASSERT_TRUE(ly::AtomicWriteFile(user, std::string_view("xxxx\3\0\0\0\0\0\0\0", 12)));
    ASSERT_TRUE(ly::AtomicWriteFile(factory, std::string_view("glib")));  // shorter than a header
    CGuchLibrary library;
    // The result is -1 although the library is not empty afterwards. Callers have to look at
    // GetCount to learn whether there are chords to use.
    EXPECT_EQ(library.Load(), -1);
    const auto boxes = quiet.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("not guitar chord library"), std::string::npos);
    EXPECT_EQ(boxes[1].text, "Can't load resource");
    CGuchLibrary builtIn;
    EXPECT_EQ(library.GetCount(), builtIn.LoadResource());
    std::remove(user.c_str());
    std::remove(factory.c_str());
}

// Voicings of one chord: counted and ranked, one made primary and sorted first; replaced and
// removed by index.
TEST(ChordLibrary, VoicingsOfOneChord) {
    CGuchLibrary library;
    library.AddChord(Chord(kG, "", "", {0x13, 0x12, 0x10}, 1));
    library.AddChord(Chord(kC, "", "", {0x10}));
    // The third G voicing starts as the primary one, so that SetPrimary below has a mark to take
    // away. The mark shares a byte with the base fret and is added with an or.
    CGuitarChunkData primary = Chord(kG, "", "", {0x11}, 3);
    primary.baseFret |= CGuchLibrary::kPrimary;
    library.AddChord(primary);
    library.AddChord(Chord(kG, "", "", {0x11}, 10));
    int index = 3;
    // The index goes in as 3 and comes out as the rank 2, because two other G voicings stand
    // before it; the C between them is not counted. An index past the end gives a count of 0 and a
    // rank of -1.
    EXPECT_EQ(library.CountSameLabel(index), 3);
    EXPECT_EQ(index, 2);
    index = 4;
    EXPECT_EQ(library.CountSameLabel(index), 0);
    EXPECT_EQ(index, -1);
    // Marking entry 3 takes the mark from entry 2, so each label keeps a single primary voicing.
    EXPECT_EQ(library.SetPrimary(3), 3);
    int primaries = 0;
    for (int i = 0; i < library.GetCount(); ++i)
        primaries += (library.GetRecord(i).baseFret & CGuchLibrary::kPrimary) ? 1 : 0;
    EXPECT_EQ(primaries, 1);
    library.Sort();
    EXPECT_EQ(library.GetRecord(0).root, kC);
    // The mark outranks the diagram: the voicing at fret 10 comes before those at frets 1 and 3.
    EXPECT_EQ(library.GetRecord(1).baseFret, 0x80 | 10);  // the primary voicing first
    EXPECT_EQ(library.GetRecord(2).baseFret, 1);          // then by the diagram
    EXPECT_EQ(library.GetRecord(3).baseFret, 3);
    EXPECT_EQ(library.ReplaceChord(4, primary), -1);
    // The record is stored as given, with its own primary mark, and the mark on the other G
    // voicing is not cleared, as the last check shows. Keeping one primary for each label is the
    // caller's concern here.
    EXPECT_EQ(library.ReplaceChord(0, primary), 0);
    EXPECT_EQ(library.GetRecord(0), primary);
    EXPECT_FALSE(library.RemoveChord(4));
    EXPECT_TRUE(library.RemoveChord(0));
    EXPECT_EQ(library.GetCount(), 3);
    EXPECT_EQ(library.GetRecord(0).baseFret, 0x80 | 10);
}

TEST(GuitarChord, DrawnDiagrams) {
    ly::CRecordingDC dc;
    CGuitarChunkData record;  // size byte 0
    CGuitarChordChunkDrawer drawer(&record, "C", LOGFONT{}, 0);
    drawer.unitMode = 1;
    drawer.Draw(&dc, 200, 300, 100, 1.0, 0, 0, 0, CGuitarChordChunkDrawer::kDiagramOnly);
    EXPECT_EQ(record.size, 0x65);  // drawn with six strings and five lines, and kept
    std::vector<std::int32_t> xs, ys;
    // The drawer works on this record through a pointer, so the new base fret takes effect without
    // making another drawer.
    record.baseFret = 5;
    dc.ClearCalls();
    // This form also hands back the x of every string and the y of every fret line, which the
    // checks below use to locate the diagram.
    drawer.Draw(&dc, 200, 300, 100, 1.0, &xs, &ys, 0, 0, 0, CGuitarChordChunkDrawer::kDiagramOnly);
    EXPECT_EQ(xs.size(), 6u);
    EXPECT_EQ(ys.size(), 5u);
    EXPECT_EQ(ys.back(), 300);  // y is the lowest line
    const auto labels = std::count_if(dc.Calls().begin(), dc.Calls().end(), [](const std::string& c) {
        return c.find("TextOut") == 0 && c.find("5fr.") != std::string::npos;
    });
    EXPECT_EQ(labels, 1);
    // The label stands right of the diagram.
    for (const std::string& c : dc.Calls())
        if (c.find("5fr.") != std::string::npos) {
            // "TextOut(" is 8 characters long, so the number after it is the label's x. It has to
            // lie beyond the last string.
            EXPECT_GT(std::stoi(c.substr(8)), xs.back()) << c;
        }
    record.baseFret = 1;
    dc.ClearCalls();
    drawer.Draw(&dc, 200, 300, 100, 1.0, 0, 0, 0, CGuitarChordChunkDrawer::kDiagramAndName);
    // At base fret 1 the diagram starts at the nut and needs no fret label, so the name is the
    // only text drawn.
    for (const std::string& c : dc.Calls()) EXPECT_EQ(c.find("fr.\""), std::string::npos) << c;
    EXPECT_EQ(std::count_if(dc.Calls().begin(), dc.Calls().end(),
                            [](const std::string& c) { return c.find("TextOut") == 0; }),
              1);  // the name only
}

TEST(GuitarChord, HitAreas) {
    Fixture f;  // diagram size step 2: scale 100; name font 13 high
    auto* chord = f.Add(new CGuitarChordChunk(f.NextId()), 0, 0);
    chord->SetChord(kC, 0, "", "", "");
    chord->SetDisplayMode(2);  // diagram only
    std::vector<std::int32_t> list;
    // Each call appends to the same list, so after the change of mode the diagram is at index 0
    // and the name at index 1.
    chord->BuildHitRects(f.pool, 0, 600, list);
    chord->SetDisplayMode(3);  // name only
    chord->BuildHitRects(f.pool, 0, 600, list);
    ASSERT_EQ(list.size(), 2u);
    const HitRect& diagram = f.pool[list[0]];
    // Both rectangles are measured from 1000 - 1275 = -275. The diagram runs from -785 to 2786 and
    // the name from 630 to 1605.
    EXPECT_EQ(diagram.left, 1000 - 1275 - 510);
    EXPECT_EQ(diagram.right, 1000 - 1275 + 3061);
    EXPECT_EQ(diagram.top, 0x8800C00);
    // Twelve steps of 256 are 0xC00, so the diagram ends at 0x8801800: two steps for the name and
    // ten for the grid. Alone, the name takes only the two.
    EXPECT_EQ(diagram.bottom, 0x8800C00 + (2 + 10) * 256);
    EXPECT_EQ(diagram.value, 1000);
    const HitRect& name = f.pool[list[1]];
    EXPECT_EQ(name.left, 1000 - 1275 + 905);
    EXPECT_EQ(name.right, 1000 - 1275 + 1880);
    EXPECT_EQ(name.bottom, 0x8800C00 + 2 * 256);
    EXPECT_EQ(chord->GetDiagramScale(), 100);
    EXPECT_EQ(chord->GetToolId(), 16531);
}

TEST(GuitarChord, Tools) {
    using namespace ly;
    CGuitarChordChunk chord(1);
    // Inserting needs the chord's own tool, unless the mode also allows hidden symbols to be used.
    // The properties mode takes any tool, here 7.
    EXPECT_TRUE(chord.AcceptsTool(0, kEditModeInsert, 16531));
    EXPECT_TRUE(chord.AcceptsTool(0, kEditModeInsert | kEditModeHiddenUsable, 0));
    EXPECT_FALSE(chord.AcceptsTool(0, kEditModeInsert, 0));
    EXPECT_TRUE(chord.AcceptsTool(0, kEditModeDeleteGroup, 16531));
    EXPECT_TRUE(chord.AcceptsTool(0, kEditModeProperties, 7));
}

TEST(GuitarChord, DeletingAndUndoing) {
    Fixture f;
    auto* chord = f.Add(new CGuitarChordChunk(f.NextId()), 1, 0x2200);
    // The id is kept because the chord must not be touched after its deletion; both the check and
    // the restored object are found through it.
    const std::uint32_t id = chord->GetObjectId();
    // Record, display mode and placement are all set away from their defaults, so that any of them
    // lost in the undo shows up in the bytes.
    chord->SetRecord(Chord(kG, "", "7", {0x13, 0x12, 0x10, 0x10, 0x10, 0x11}, 3));
    chord->SetDisplayMode(1);
    chord->SetPlacement(0x8801400);
    const Bytes before = BodyOf(*chord);
    lytest::UndoBytes bytes(f.g.score);
    chord->Delete(f.txn);
    EXPECT_EQ(f.M(1)->FindChunkById(id), nullptr);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.Undo());
    auto* back = dynamic_cast<CGuitarChordChunk*>(f.M(1)->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BodyOf(*back), before);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(GuitarChord, Pasting) {
    Fixture f;
    auto* chord = f.Add(new CGuitarChordChunk(f.NextId()), 0, 0x1000);
    chord->SetRecord(Chord(kD, "", "", {0x20, 0x20, 0x10, 0x12, 0x13, 0x12}));
    chord->SetDisplayMode(3);
    chord->SetPlacement(0x8801000);
    // The map stays empty: a guitar chord stands in its measure by itself and needs no anchors
    // looked up.
    CPasteAssociationsMap map;
    CMeasureChunk* copy = nullptr;
    lytest::UndoBytes bytes(f.g.score);
    f.Step([&](CEditTransaction& t) { copy = chord->PasteInto(*f.M(2), t, map, nullptr, 0x100); });
    ASSERT_TRUE(bytes.Edited());
    auto* pasted = dynamic_cast<CGuitarChordChunk*>(copy);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetRecord(), chord->GetRecord());
    EXPECT_EQ(pasted->GetDisplayMode(), 3);
    EXPECT_EQ(pasted->GetPlacement(), 0x8801000u);
    // The last argument of PasteInto shifts the copy in time: 0x1000 + 0x100 = 0x1100. The height
    // is taken over unshifted.
    EXPECT_EQ(pasted->GetPosition(), 0x1100);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_TRUE(f.M(2)->GetChunks().empty());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// The dialog as a test answers it.
struct Dialog : ly::IGuitarChordDialog {
    // What Run returns. The outputs are filled in either way, so a false here would have to keep
    // the caller from using them.
    bool confirm = true;
    int runs = 0;
    // Counts its calls and gives the same answer each time: an A chord, diagram only, and index 7,
    // a number that cannot be mistaken for an entry of the one-chord library used below.
    bool Run(const CGuitarChordChunk&, int, CGuitarChunkData& record, std::int32_t& display,
             int& index) override {
        ++runs;
        record = Chord(kA, "", "", {0x20, 0x10, 0x12, 0x12, 0x12, 0x10});
        display = 2;
        index = 7;
        return confirm;
    }
};

TEST(GuitarChord, EditingWithTheLibraryAndTheDialog) {
    ly::ScriptedInteractions quiet;
    const std::string user = ly::UserDataFilePath("Lyrano4.GCL");
    ASSERT_TRUE(ly::MakeFoldersFor(user));
    const CGuitarChunkData e = Chord(kE, "m", "", {0x10, 0x12, 0x12, 0x10, 0x10, 0x10});
    const Bytes file = LibraryFile(3, 1, {e});
    ASSERT_TRUE(ly::AtomicWriteFile(user, std::span<const std::uint8_t>(file)));
    Dialog dialog;
    // The dialog is declared first and so outlives its registration, which ends with the test.
    ly::ScopedService<ly::GuitarChordDialogService> service(&dialog);
    Fixture f;
    auto* chord = f.Add(new CGuitarChordChunk(f.NextId()), 0, 0);
    chord->SetChord(kE, 0, "m", "", "");  // the label only: found in the library
    int result = -1;
    // In mode 1 a label that the library knows is settled without asking. The result is the
    // library index 0, and the whole record is taken over, shape included.
    f.Step([&](CEditTransaction& t) { result = chord->EditWithDialog(t, 1); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dialog.runs, 0);
    EXPECT_EQ(chord->GetRecord(), e);
    // Always shown in mode 2; the choice is taken.
    f.Step([&](CEditTransaction& t) { result = chord->EditWithDialog(t, 2); });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_EQ(chord->GetRecord().root, kE);  // a similar chord existed: no change
    // No G exists in the library, so mode 1 now has to ask, and both the record and the display
    // mode come from the dialog.
    chord->SetChord(kG, 0, "", "", "");
    f.Step([&](CEditTransaction& t) { result = chord->EditWithDialog(t, 1); });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(chord->GetRecord().root, kA);
    EXPECT_EQ(chord->GetDisplayMode(), 2);
    std::remove(user.c_str());
}

}  // namespace
