// Note heads: pitches from clef, key, accidentals, octave lines and the drum set; spelling a key
// again; ties; head records.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "symbols/pitch.h"
#include "tests/symbols/symbol_fixture.h"

namespace {

using symtest::Above;
using symtest::Own;

CNoteChunk* Head(symtest::Score& s, int bar, std::int32_t position, std::int32_t step, int type = 4) {
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, bar), position);
    return s.AddChord(slice, type, {step})->GetNotes()[0];
}

TEST(Pitch, TrebleStaffAndClefs) {
    symtest::Score s(1, 3);
    EXPECT_EQ(Head(s, 0, 0x1000, Own(0))->GetPitch(), 64);
    EXPECT_EQ(Head(s, 0, 0x2000, Own(9))->GetPitch(), 79);
    s.AddClef(s.Measure(0, 1), 0, CClefChunk::kAlto);
    CNoteChunk* middle = Head(s, 1, 0x1000, Own(4));
    EXPECT_EQ(middle->GetPitch(), 60);
    EXPECT_EQ(static_cast<CClefChunk*>(s.Measure(0, 1)->GetStartClef())->GetDegreeIndex(Own(4)), 35);
    s.AddClef(s.Measure(0, 2), 0, 9);
    EXPECT_EQ(Head(s, 2, 0x1000, Own(0))->GetPitch(), 31);
    // A clef inside the bar governs the rest of it.
    s.AddClef(s.Measure(0, 2), 0x4000, 1);
    EXPECT_EQ(Head(s, 2, 0x6000, Own(0))->GetPitch(), 64);
}

TEST(Pitch, BottomLineOfEveryClef) {
    const int expected[10] = {64, 43, 57, 53, 50, 76, 52, 55, 31, 0};
    for (int kind = 1; kind <= 9; ++kind) {
        symtest::Score s;
        s.AddClef(s.Measure(0, 0), 0, kind);
        EXPECT_EQ(Head(s, 0, 0x1000, Own(0))->GetPitch(), expected[kind - 1]) << kind;
    }
    // A kind outside 1 to 10 from a file counts as a treble clef.
    symtest::Score s;
    s.AddClef(s.Measure(0, 0), 0, 77);
    EXPECT_EQ(Head(s, 0, 0x1000, Own(0))->GetPitch(), 64);
}

TEST(Pitch, KeyAndAccidentalsInForce) {
    symtest::Score s(1, 2);
    s.AddKey(s.Measure(0, 0), 1, CKeySignatureChunk::kFlats);
    CNoteChunk* b = Head(s, 0, 0x1000, Own(4));
    EXPECT_EQ(b->GetPitch(), 70);
    // A sharp on the F carries to the end of the bar, not into the next one.
    CNoteChunk* f = Head(s, 0, 0x2000, Own(1));
    f->SetParam(CNoteChunk::kParamAccidental, ly::kSharp);
    EXPECT_EQ(f->GetPitch(), 66);
    EXPECT_EQ(Head(s, 0, 0x3000, Own(1))->GetPitch(), 66);
    EXPECT_EQ(Head(s, 1, 0x1000, Own(1))->GetPitch(), 65);
    // The key carries into the next bar.
    EXPECT_EQ(Head(s, 1, 0x2000, Own(4))->GetPitch(), 70);
}

// A cautionary accidental (in parentheses) sounds as the accidental.
TEST(Pitch, AParenthesisedAccidentalKeepsItsAlteration) {
    symtest::Score s;
    CNoteChunk* f = Head(s, 0, 0x1000, Own(1));
    f->SetParam(CNoteChunk::kParamAccidental, ly::kSharp | ly::kParenthesised);
    EXPECT_EQ(f->GetPitch(), 66);
    EXPECT_EQ(Head(s, 0, 0x2000, Own(1))->GetPitch(), 66);
    f->SetParam(CNoteChunk::kParamAccidental, ly::kFlat | ly::kParenthesised);
    EXPECT_EQ(f->GetPitch(), 64);
}

// Steps far below the staff give a negative degree index.
TEST(Pitch, StepsFarBelowTheStaff) {
    symtest::Score s;
    // 40 steps below the bottom line of a treble staff: the G five octaves and a sixth below E4.
    CNoteChunk* low = Head(s, 0, 0x1000, Own(-40));
    EXPECT_EQ(low->GetPitch(), 7 - 12);
    low->SetParam(CNoteChunk::kParamAccidental, ly::kSharp);
    EXPECT_EQ(low->GetPitch(), 7 - 12 + 1);
}

// A step of a damaged file, beyond any staff, sounds the farthest pitch there is instead of
// overflowing.
TEST(Pitch, StepsBeyondAnyStaffStopAtTheEnds) {
    symtest::Score s;
    EXPECT_EQ(Head(s, 0, 0x1000, 0x7FF88000)->GetPitch(), INT32_MAX);
    EXPECT_EQ(Head(s, 0, 0x2000, std::int32_t(0x80088000u))->GetPitch(), INT32_MIN);
}

TEST(Pitch, RespellingInTheKey) {
    symtest::Score s;
    s.AddKey(s.Measure(0, 0), 1, CKeySignatureChunk::kFlats);
    CNoteChunk* head = Head(s, 0, 0x1000, Own(2));
    head->SetPitch(70, s.direct);
    EXPECT_EQ(head->GetStep(), Own(4));
    EXPECT_EQ(head->GetAccidental(), 0);
    EXPECT_EQ(head->GetPitch(), 70);
    head->SetPitch(71, s.direct);
    EXPECT_EQ(head->GetStep(), Own(4));
    EXPECT_EQ(head->GetAccidental(), ly::kNatural);
    EXPECT_EQ(head->GetPitch(), 71);
    head->SetPitch(61, s.direct);
    EXPECT_EQ(head->GetStep(), Own(-2));
    EXPECT_EQ(head->GetAccidental(), ly::kSharp);
    EXPECT_EQ(head->GetPitch(), 61);
}

TEST(Pitch, OctaveLinesShiftTheSound) {
    symtest::Score s;
    CNoteChunk* head = Head(s, 0, 0x1000, Own(4));
    symtest::FakeOctave alta(5);
    head->GetStem()->AddOctaveLine(&alta);
    EXPECT_EQ(head->GetPitch(), 71 + 12);
    head->SetPitch(72 + 12, s.direct);
    EXPECT_EQ(head->GetStep(), Own(5));
    symtest::FakeOctave bassa(6);
    head->GetStem()->AddOctaveLine(&bassa);
    EXPECT_EQ(head->GetPitch(), 72);
    head->GetStem()->RemoveOctaveLine(&alta);
    head->GetStem()->RemoveOctaveLine(&bassa);
}

TEST(Pitch, PercussionStavesUseTheDrumSet) {
    symtest::Score s;
    s.AddClef(s.Measure(0, 0), 0, CClefChunk::kPercussionClef);
    s.score.GetDrumSet().keys[8] = 38;
    CNoteChunk* snare = Head(s, 0, 0x1000, Own(0));
    EXPECT_EQ(snare->GetPitch(), 38);
    EXPECT_EQ(Head(s, 0, 0x2000, Own(17))->GetPitch(), 0);
    // Spelling a key again keeps the head where it is.
    snare->SetPitch(42, s.direct);
    EXPECT_EQ(snare->GetStep(), Own(0));
}

TEST(Pitch, SpellingNamesTheKeyInItsOctave) {
    struct Case {
        int key, kind, count;
        std::int32_t octave;
        int degree, accidental;
    };
    const Case cases[] = {
        {70, 32, 1, 5, 6, ly::kFlat},         {71, 32, 1, 5, 6, 0},
        {61, 0, 0, 5, 1, ly::kFlat},          {61, 128, 1, 5, 0, ly::kSharp},
        {60, 128, 4, 4, 6, ly::kSharp},       {59, 32, 7, 5, 0, ly::kFlat},
        {62, 128, 6, 5, 0, ly::kDoubleSharp}, {60, 32, 7, 5, 1, ly::kDoubleFlat},
    };
    for (const Case& c : cases) {
        const ly::KeySpelling s = ly::SpellMidiKey(c.key, c.kind, c.count);
        EXPECT_EQ(s.degree, c.degree) << c.key << " " << c.count;
        EXPECT_EQ(s.accidental, c.accidental) << c.key << " " << c.count;
        EXPECT_EQ(s.octave, c.octave) << c.key << " " << c.count;
        EXPECT_EQ(12 * s.octave + ly::kScale[s.degree] + ly::AlterationOf(s.accidental), c.key);
    }
}

// The naming table, pitch class by pitch class, from seven flats (column 0) through no key
// (column 7) to seven sharps (column 14); "x" is a double sharp.
TEST(Pitch, SpellingTableOfEveryKey) {
    const char* const table[12] = {
        "Dbb C C C C C C C C C C B# C B# B#",
        "Db Db Db Db Db Db C# Db C# C# C# C# C# C# C#",
        "Ebb D Ebb D D D D D D D D D D Cx D",
        "Eb Eb Eb Eb Eb Eb Eb Eb D# Eb D# D# D# D# D#",
        "Fb Fb Fb E Fb E E E E E E E E E E",
        "F F F F F F F F F F E# F E# E# E#",
        "Gb Gb Gb Gb Gb F# Gb F# F# F# F# F# F# F# F#",
        "G Abb G G G G G G G G G G Fx G Fx",
        "Ab Ab Ab Ab Ab Ab Ab G# Ab G# G# G# G# G# G#",
        "Bbb Bbb A Bbb A A A A A A A A A A Gx",
        "Bb Bb Bb Bb Bb Bb Bb Bb Bb A# Bb A# A# A# A#",
        "Cb Cb Cb Cb B Cb B B B B B B B B B",
    };
    const std::string letters = "CDEFGAB";
    for (int pc = 0; pc < 12; ++pc) {
        std::istringstream names(table[pc]);
        for (int column = 0; column < 15; ++column) {
            std::string name;
            ASSERT_TRUE(names >> name) << pc << " " << column;
            const int degree = int(letters.find(name[0]));
            const std::string sign = name.substr(1);
            const int accidental = sign == "#"    ? ly::kSharp
                                   : sign == "x"  ? ly::kDoubleSharp
                                   : sign == "b"  ? ly::kFlat
                                   : sign == "bb" ? ly::kDoubleFlat
                                                  : 0;
            const int kind = column < 7 ? ly::kKeyFlats : column > 7 ? ly::kKeySharps : 0;
            const int count = column < 7 ? 7 - column : column - 7;
            for (int key : {pc, 60 + pc, 120 + pc}) {
                if (key > 127) continue;
                const ly::KeySpelling s = ly::SpellMidiKey(key, kind, count);
                EXPECT_EQ(s.degree, degree) << key << " in column " << column;
                EXPECT_EQ(s.accidental, accidental) << key << " in column " << column;
                // B sharp and C flat are named in the octave next to the key's.
                EXPECT_EQ(12 * s.octave + ly::kScale[s.degree] + ly::AlterationOf(s.accidental), key)
                    << key << " in column " << column;
            }
        }
    }
}

// Each note of a key's scale is named on its own degree with the key's own accidental: the F
// sharp of G major is an F sharp, never a G flat.
TEST(Pitch, EveryKeysScaleIsSpelledWithItsOwnAccidentals) {
    const std::string letters = "CDEFGAB";
    for (int kind : {ly::kKeySharps, ly::kKeyFlats}) {
        const std::string order = kind == ly::kKeySharps ? "FCGDAEB" : "BEADGCF";
        for (int count = 0; count <= 7; ++count) {
            for (int degree = 0; degree < 7; ++degree) {
                const bool altered = int(order.find(letters[std::size_t(degree)])) < count;
                const int alteration = altered ? (kind == ly::kKeySharps ? 1 : -1) : 0;
                const int accidental = altered ? (kind == ly::kKeySharps ? ly::kSharp : ly::kFlat) : 0;
                const int key = 12 * 5 + ly::kScale[degree] + alteration;
                const ly::KeySpelling s = ly::SpellMidiKey(key, kind, count);
                EXPECT_EQ(s.degree, degree) << kind << " x " << count << ", key " << key;
                EXPECT_EQ(s.accidental, accidental) << kind << " x " << count << ", key " << key;
                EXPECT_EQ(s.octave, 5) << kind << " x " << count << ", key " << key;
            }
        }
    }
}

// A head given a note of the bar's key takes that note's degree and shows no accidental: the key
// signature gives it its sharp or flat.
TEST(Pitch, RespellingAScaleNoteLeavesTheAccidentalToTheKey) {
    const std::string letters = "CDEFGAB";
    for (int kind : {CKeySignatureChunk::kSharps, CKeySignatureChunk::kFlats}) {
        const std::string order = kind == CKeySignatureChunk::kSharps ? "FCGDAEB" : "BEADGCF";
        for (int count = 1; count <= 7; ++count) {
            symtest::Score s;
            s.AddKey(s.Measure(0, 0), count, kind);
            for (int degree = 0; degree < 7; ++degree) {
                const bool altered = int(order.find(letters[std::size_t(degree)])) < count;
                const int key =
                    60 + ly::kScale[degree] + (altered ? (kind == CKeySignatureChunk::kSharps ? 1 : -1) : 0);
                CNoteChunk* head = Head(s, 0, 0x400 + 0x1000 * degree, Own(4));
                head->SetPitch(key, s.direct);
                // C of octave 5 lies two steps below the bottom line of a treble staff.
                EXPECT_EQ(head->GetStep(), Own(degree - 2)) << kind << " x " << count << ", key " << key;
                EXPECT_EQ(head->GetAccidental(), 0) << kind << " x " << count << ", key " << key;
                EXPECT_EQ(head->GetPitch(), key) << kind << " x " << count;
            }
        }
    }
}

TEST(Ties, AChainMovesTogether) {
    symtest::Score s(1, 2);
    CNoteChunk* a = Head(s, 0, 0x1000, Own(2));
    CNoteChunk* b = Head(s, 0, 0x5000, Own(2));
    CNoteChunk* c = Head(s, 1, 0x1000, Own(2));
    symtest::FakeTie ab(a, b), bc(b, c);
    b->SetStep(Own(3));
    EXPECT_EQ(a->GetStep(), Own(3));
    EXPECT_EQ(c->GetStep(), Own(3));
    // The chain sounds the pitch of its first head (an A on step 3).
    a->SetParam(CNoteChunk::kParamAccidental, ly::kSharp);
    EXPECT_EQ(c->GetPitch(), 70);
    EXPECT_EQ(c->GetPitch(true), 69);
    EXPECT_EQ(a->GetTiedToNote(), b);
    EXPECT_EQ(c->GetTiedFromNote(), b);
}

TEST(Ties, TargetsAtMostTwoBarsOn) {
    symtest::Score s(1, 4);
    CNoteChunk* from = Head(s, 0, 0x4000, Own(2));
    CNoteChunk* target = Head(s, 2, 0x4000, Own(2));
    EXPECT_EQ(from->FindTieTarget(), target);
    EXPECT_TRUE(from->HasTieCandidate());
    // The slice before the target is the source's (the bar between is empty).
    EXPECT_EQ(target->FindTieSource(), from);

    symtest::Score t(1, 4);
    CNoteChunk* early = Head(t, 0, 0x4000, Own(2));
    Head(t, 2, 0x4001, Own(2));
    EXPECT_EQ(early->FindTieTarget(), nullptr);

    symtest::Score u(1, 2);
    CNoteChunk* first = Head(u, 0, 0x2000, Own(5));
    CNoteChunk* second = Head(u, 0, 0x6000, Own(5));
    EXPECT_EQ(first->FindTieTarget(), second);
    EXPECT_EQ(second->FindTieSource(), first);
    symtest::FakeTie tie(first, second);
    EXPECT_EQ(first->FindTieTarget(), nullptr);
    EXPECT_FALSE(first->HasTieCandidate());
}

TEST(NoteTools, InsertAndDeleteModes) {
    symtest::Score s;
    CNoteChunk* head = Head(s, 0, 0x1000, Own(4));
    constexpr std::uint32_t kInsert = 0x10, kDelete = 0x40;
    EXPECT_TRUE(head->AcceptsTool(0, kInsert, 16416));
    EXPECT_TRUE(head->AcceptsTool(0, kInsert, CNoteChunk::kArpeggioTool));
    EXPECT_FALSE(head->AcceptsTool(0, kInsert, 16409));
    EXPECT_FALSE(head->AcceptsTool(0, kInsert, CNoteChunk::kTieTool));
    EXPECT_TRUE(head->AcceptsTool(0, kDelete, 16409));
    EXPECT_FALSE(head->AcceptsTool(0, kDelete, CNoteChunk::kTieTool));
    CNoteChunk* next = Head(s, 0, 0x3000, Own(4));
    EXPECT_TRUE(head->AcceptsTool(0, kInsert, CNoteChunk::kTieTool));
    EXPECT_TRUE(head->AcceptsTool(0, kInsert, CNoteChunk::kGlissandoTool));
    symtest::FakeTie tie(head, next);
    EXPECT_FALSE(head->AcceptsTool(0, kInsert, CNoteChunk::kTieTool));
    EXPECT_TRUE(head->AcceptsTool(0, kDelete, CNoteChunk::kTieTool));
    EXPECT_FALSE(head->AcceptsTool(0, kDelete, CNoteChunk::kGlissandoTool));
}

// A dragged head takes the step under the handle and its tie partner follows; a selected head
// is left to the measure's shift of the selection.
TEST(NoteDrag, AnUnselectedHeadTakesTheDraggedStep) {
    symtest::Score s;
    CNoteChunk* head = Head(s, 0, 0x1000, Own(4));
    CNoteChunk* tied = Head(s, 0, 0x3000, Own(4));
    symtest::FakeTie tie(head, tied);
    ChunkDrag drag;
    drag.kind = 6;
    s.direct.Begin(0);
    head->DragTo(drag, 0, Own(6) * 256, s.direct);
    EXPECT_EQ(head->GetStep(), Own(6));
    EXPECT_EQ(tied->GetStep(), Own(6));
    head->Select();
    head->DragTo(drag, 0, Own(2) * 256, s.direct);
    EXPECT_EQ(head->GetStep(), Own(6));
    s.direct.End();
}

TEST(NoteRecord, BodyFromTheTable) {
    symtest::Score s;
    CNoteChunk* head = Head(s, 0, 0x1000, Own(4));
    head->SetParam(CNoteChunk::kParamAccidental, ly::kFlat);
    head->SetParam(CNoteChunk::kParamVelocity, 100);
    head->SetParam(CNoteChunk::kParamHeadShape, 3);
    head->SetDiatonicIndex(41);
    head->SetKeyAlteration(-1);
    gridtest::Out expected;
    expected.u32(head->GetStem()->GetObjectId()).u32(Own(4)).u8(32).u8(41).u8(0xFF).u16(4);
    expected.u32(0).u32(0).u32(0).u32(0).u8(100).u8(3).u16(0xFFFF);
    EXPECT_EQ(symtest::RecordBody(*head), expected.b);
    // Written for a copy, the degree and the alteration are taken from the clef and the bar.
    gridtest::Bytes copied = symtest::RecordBody(*head, true);
    EXPECT_EQ(copied[9], 41);
    EXPECT_EQ(copied[10], 0xFF);
    head->SetDiatonicIndex(0);
    head->SetKeyAlteration(0);
    copied = symtest::RecordBody(*head, true);
    EXPECT_EQ(copied[9], 41);
    EXPECT_EQ(copied[10], 0xFF);
}

TEST(NoteRecord, ExtraLinkIdsAreSkipped) {
    gridtest::Out body;
    body.u32(9).u32(Own(1)).u8(128).u8(30).u8(1).u16(6);
    for (std::uint32_t id : {1u, 2u, 3u, 4u, 5u, 6u}) body.u32(id);
    body.u8(64).u8(1).u16(0xFFFF);
    gridtest::BodyReader reader(body.b);
    CNoteChunk head(1, 0, 0);
    head.LoadBody(*reader);
    EXPECT_FALSE((*reader).HasError());
    EXPECT_EQ(head.GetVelocity(), 64);
    EXPECT_EQ(head.GetReferences()[CNoteChunk::kRowLinks], (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

}  // namespace
