// The transposer: the shift between two keys, the spelling of each note under the target key and
// the accidentals in force, clef changes that keep the pitch, chord names, key signatures, and
// a transposed score as outside readers see it (python3-mido, the MusicXML DTD).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/transposer.h"
#include "interchange/musicxml/musicxml_exporter.h"
#include "midi/model/midifilewriter.h"
#include "midi/model/midinote.h"
#include "midi/performance/groups.h"
#include "symbols/arcs.h"
#include "symbols/clef.h"
#include "symbols/guitar_chord.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/rest.h"
#include "tests/performance/linked_score.h"
#include "tests/support/musicxml_validation.h"
#include "tests/support/outside_readers.h"
#include "tests/support/undo_bytes.h"

namespace transposer_test {

using ly::TransposeState;

// ---------------------------------------------------------------- the shifts

TransposeState Target(int type, int source, int target) {
    TransposeState d;
    d.type = type;
    d.sourceKey = source;
    d.targetKey = target;
    return d;
}

TEST(TransposeShift, KeysIntervalsAndHalfSteps) {
    const struct {
        int type, source, target, direction, interval;
        int semis, steps;
    } table[] = {
        {ly::kTransposeKey, 0, 2, ly::kMoveUp, 2, 2, 1},         // C to D up: a major second
        {ly::kTransposeKey, 0, 3, ly::kMoveClosest, 3, -3, -2},  // C to A closest: a minor third down
        {ly::kTransposeKey, 0, 0, ly::kMoveUp, 0, 12, 7},        // C to C up: an octave
        {ly::kTransposeKey, 0, 0, ly::kMoveDown, 0, -12, -7},    // C to C down
        {ly::kTransposeKey, 0, 2, ly::kMoveNone, 2, 0, 0},       // the notes stay
        {ly::kTransposeKey, 0, 7, ly::kMoveUp, 7, 1, 0},         // C to C# up: one half step, not 13
        {ly::kTransposeKey, 7, 0, ly::kMoveUp, -7, 11, 7},       // C# to C up
        {ly::kTransposeKey, 0, 7, ly::kMoveDown, 7, -11, -7},    // C to C# down
        {ly::kTransposeKey, 7, 0, ly::kMoveDown, -7, -1, 0},     // C# to C down: one half step
        {ly::kTransposeKey, -3, -1, ly::kMoveUp, 2, 2, 1},       // Eb to F
        {ly::kTransposeKey, 2, -1, ly::kMoveDown, -3, -9, -5},   // D down to F
        {ly::kTransposePitch, 0, 0, ly::kMoveUp, 6, 6, 3},       // an augmented fourth
        {ly::kTransposePitch, 0, 0, ly::kMoveDown, -1, -1, 0},   // down a half step
        // A new key given with Change Pitch does not turn it into a change of key.
        {ly::kTransposePitch, 0, 5, ly::kMoveUp, 2, 2, 1},
    };
    for (const auto& r : table) {
        TransposeState s, d = Target(r.type, r.source, r.target);
        s.type = r.type;
        d.ComputeShift(s, r.direction, r.interval);
        EXPECT_EQ(d.semitoneShift, r.semis) << r.source << " " << r.target << " " << r.direction;
        EXPECT_EQ(d.stepShift, r.steps) << r.source << " " << r.target << " " << r.direction;
    }
}

TEST(TransposeShift, HalfStepsGiveTheStepsOfTheirInterval) {
    const int steps[13] = {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 7};
    for (int t = -12; t <= 12; ++t) {
        TransposeState s, d = Target(ly::kTransposePitch, 0, 0);
        d.ComputeShift(s, ly::kMoveUp, t);
        EXPECT_EQ(d.semitoneShift, t);
        EXPECT_EQ(d.stepShift, t < 0 ? -steps[-t] : steps[t]) << t;
    }
}

TEST(TransposeShift, KeysAndNumbersWrap) {
    EXPECT_EQ(ly::NormalizeKeyFifths(9), -3);
    EXPECT_EQ(ly::NormalizeKeyFifths(7), 7);
    EXPECT_EQ(ly::NormalizeKeyFifths(-7), -7);
    // Six sharps up three fifths: three flats; seven flats down two: three sharps.
    EXPECT_EQ(ly::TransposedKeySignature(6, 3), -3);
    EXPECT_EQ(ly::TransposedKeySignature(-7, -2), 3);
    EXPECT_EQ(ly::TransposedKeySignature(2, -3), -1);
    TransposeState s, d = Target(ly::kTransposeKey, 6, 9);
    d.ComputeShift(s, ly::kMoveUp, 3);
    EXPECT_EQ(d.targetKey, -3);
    // A parenthesised sharp still counts as a sharp.
    EXPECT_EQ(ly::TransposeAccidentalValue(ly::kSharp | ly::kParenthesised), 1);
    EXPECT_EQ(ly::TransposeAccidentalValue(ly::kDoubleFlat | ly::kParenthesised), -2);
    EXPECT_EQ(ly::TransposeAccidentalValue(ly::kNatural), 0);
    EXPECT_EQ(ly::TransposeAccidentalCode(0), ly::kNatural);
    EXPECT_EQ(ly::TransposeAccidentalCode(-2), ly::kDoubleFlat);
}

// ---------------------------------------------------------------- spellings

// Position codes of the treble staff: 128 the bottom line (E4).
constexpr int kE4 = 128, kF4 = 129, kG4 = 130, kC5 = 133, kC4 = 126;

struct Spelt {
    int position, code;
};
Spelt Spell(TransposeState& s, TransposeState& d, int c, int code, int strategy) {
    const TransposeState::Spelling r = d.Respell(c, code, s, strategy);
    EXPECT_TRUE(r.spelled);
    return {r.position, r.code};
}

TEST(TransposeSpelling, AClefChangeKeepsThePitch) {
    TransposeState s, d;
    s.clef = 1;
    d.clef = 2;
    d.type = s.type = ly::kTransposeClef;
    d.ComputeShift(s, ly::kMoveNone, 0);
    s.ResetAccidentals(0);
    d.ResetAccidentals(0);
    const Spelt e = Spell(s, d, kE4, 0, ly::kLinkAccidentalsToKey);
    EXPECT_EQ(e.position, 140);
    EXPECT_EQ(e.code, 0);
    int before = 0, after = 0;
    ASSERT_TRUE(s.PitchAt(kE4, before));
    ASSERT_TRUE(d.PitchAt(140, after));
    EXPECT_EQ(after - before, d.semitoneShift);
}

TEST(TransposeSpelling, TheKeyChoosesTheEnharmonicSpelling) {
    const struct {
        const char* what;
        int targetKey, semis, steps, c, code, strategy;
        int position, result;
    } table[] = {
        // In F major a C raised a half step is D flat; on the line it stays C sharp.
        {"C# in F", -1, 1, 0, kC5, 0, ly::kLinkAccidentalsToKey, kC5 + 1, ly::kFlat},
        {"C# in F, keep line", -1, 1, 0, kC5, 0, ly::kKeepLineSpace, kC5, ly::kSharp},
        // F lowered a half step is E.
        {"Fb", 0, -1, 0, kF4, 0, ly::kLinkAccidentalsToKey, kE4, 0},
        // E raised is F; B raised is C.
        {"E#", 0, 1, 0, kE4, 0, ly::kLinkAccidentalsToKey, kF4, 0},
        // G raised in C major stays G sharp; in a flat key it is A flat.
        {"G#", 0, 1, 0, kG4, 0, ly::kLinkAccidentalsToKey, kG4, ly::kSharp},
        {"Ab", -2, 1, 0, kG4, 0, ly::kLinkAccidentalsToKey, kG4 + 1, ly::kFlat},
        // Up a major second from F sharp: G sharp.
        {"F# up", 0, 2, 1, kF4, ly::kSharp, ly::kLinkAccidentalsToKey, kG4, ly::kSharp},
        // D major's F sharp needs no accidental.
        {"F# in D", 2, 2, 1, kE4, 0, ly::kLinkAccidentalsToKey, kF4, 0},
        // C4 down a minor third is A3.
        {"A3", 0, -3, -2, kC4, 0, ly::kLinkAccidentalsToKey, kC4 - 2, 0},
    };
    for (const auto& r : table) {
        TransposeState s, d;
        d.targetKey = r.targetKey;
        d.semitoneShift = r.semis;
        d.stepShift = r.steps;
        s.ResetAccidentals(0);
        d.ResetAccidentals(r.targetKey);
        const Spelt spelt = Spell(s, d, r.c, r.code, r.strategy);
        EXPECT_EQ(spelt.position, r.position) << r.what;
        EXPECT_EQ(spelt.code, r.result) << r.what;
    }
}

TEST(TransposeSpelling, AccidentalsHoldForTheRestOfTheMeasureOnBothSides) {
    TransposeState s, d;
    d.semitoneShift = 2;
    d.stepShift = 1;
    s.ResetAccidentals(0);
    d.ResetAccidentals(0);
    // F#, then F (still sharp), then F natural: G#, G# (no sign), G natural.
    Spelt a = Spell(s, d, kF4, ly::kSharp, ly::kLinkAccidentalsToKey);
    Spelt b = Spell(s, d, kF4, 0, ly::kLinkAccidentalsToKey);
    Spelt c = Spell(s, d, kF4, ly::kNatural, ly::kLinkAccidentalsToKey);
    EXPECT_EQ(a.position, kG4);
    EXPECT_EQ(a.code, ly::kSharp);
    EXPECT_EQ(b.position, kG4);
    EXPECT_EQ(b.code, 0);
    EXPECT_EQ(c.position, kG4);
    EXPECT_EQ(c.code, ly::kNatural);
}

TEST(TransposeSpelling, StepsOutsideTheStaffRangeStay) {
    TransposeState s, d;
    d.stepShift = 7;
    d.semitoneShift = 12;
    EXPECT_FALSE(d.Respell(5, 0, s, 1).spelled);
    EXPECT_FALSE(d.Respell(250, 0, s, 1).spelled);
}

TEST(TransposeChordNames, RootsMoveAndTakeTheKeysSpelling) {
    constexpr std::uint8_t C = 1, E = 3, F = 4, A = 6, B = 7;
    constexpr std::uint8_t Sharp = CGuitarChunkData::kSharp, Flat = CGuitarChunkData::kFlat;
    EXPECT_EQ(ly::TransposeChordByte(E, 1, 0), F);
    EXPECT_EQ(ly::TransposeChordByte(F, -1, 0), E);
    EXPECT_EQ(ly::TransposeChordByte(A | Sharp, 1, -2), B);
    EXPECT_EQ(ly::TransposeChordByte(C, 1, 2), C | Sharp);
    EXPECT_EQ(ly::TransposeChordByte(C, 1, -2), 2 | Flat);
    EXPECT_EQ(ly::TransposeChordByte(B | Flat, 2, 0), C);
    // No bass stays no bass.
    EXPECT_EQ(ly::TransposeChordByte(0, 5, 0), 0);
}

// ---------------------------------------------------------------- scores

constexpr int kQuarter = CDurationChunk::kQuarter;
// Steps of the treble staff with the own-staff bit.
constexpr std::int32_t Step(int above) { return ly::kOwnStaffBit | (0x8000 + above); }
constexpr std::int32_t At(int quarter) { return 0x400 + quarter * 0x1E00; }

// One treble staff of BARS bars of 4/4 with the program's renderer, linked to its MIDI side.
struct Score {
    explicit Score(int bars = 2, int staves = 1) : s(staves, bars) {
        s.AddTime(0, 4, 4);
        for (int staff = 0; staff < staves; ++staff)
            AddClef(staff, 0, staff == 0 ? CClefChunk::kTreble : CClefChunk::kBass);
    }
    void AddClef(int staff, int bar, int kind, std::int32_t position = 0) {
        auto* clef = new CClefChunk(++s.grid.doc.counter);
        clef->SetKind(kind);
        clef->SetPosition(position);
        clef->AttachToMeasure(s.Measure(staff, bar));
    }
    void Key(int bar, int fifths) {
        CEditTransaction plain(&s.grid.doc, nullptr, &s.grid.doc.counter);
        plain.Begin(0);
        s.Measure(0, bar)->SetKeySignature(
            plain, std::abs(fifths), fifths < 0 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps,
            false);
        plain.End();
    }
    CNoteChunk* Note(int bar, int quarter, int above, int accidental = 0, int staff = 0) {
        CStemChunk* chord = s.AddChord(staff, bar, At(quarter), kQuarter, {Step(above)});
        if (!chord) return nullptr;
        CNoteChunk* head = chord->GetNotes().front();
        if (accidental) head->SetParam(CNoteChunk::kParamAccidental, accidental);
        return head;
    }
    CGuitarChordChunk* Chord(int bar, int quarter, std::uint8_t root, std::uint8_t bass = 0) {
        auto* chord = new CGuitarChordChunk(++s.grid.doc.counter);
        chord->SetChord(root, bass, "", "", "");
        chord->SetPlacement(std::uint32_t(Step(12)) << 8);
        chord->SetPosition(At(quarter));
        chord->AttachToMeasure(s.Measure(0, bar));
        return chord;
    }
    void Link() {
        s.Score().RelinkAllStaves();
        for (int bar = 0; bar < s.grid.grid->GetSystemCount(); ++bar)
            for (CMeasure* m : s.Bar(bar)->GetMeasures()) {
                m->ApplyClefAndKey();
                m->RecomputeTimes();
            }
        s.Link();
    }
    std::vector<CMeasure*> Measures(int staff = -1) {
        std::vector<CMeasure*> range;
        for (int bar = 0; bar < s.grid.grid->GetSystemCount(); ++bar)
            for (int st = 0; st < s.grid.grid->GetStaffCount(); ++st)
                if (staff < 0 || st == staff) range.push_back(s.Measure(st, bar));
        return range;
    }
    // One undo step.
    void Run(int type, int a, int b, int oldKey = 0, int newKey = 0, int strategy = ly::kLinkAccidentalsToKey,
             int startingClef = 1) {
        Run(type, a, b, [&](ly::CTransposer::Params& p) {
            p.oldKey = oldKey;
            p.newKey = newKey;
            p.strategy = strategy;
            p.startingClef = startingClef;
        });
    }
    void Run(int type, int a, int b, const std::function<void(ly::CTransposer::Params&)>& options) {
        ly::CTransposer::Params p;
        p.score = &s.Score();
        p.range = Measures();
        p.type = type;
        p.transposeSymbols = true;
        options(p);
        ly::CTransposer transposer(p);
        s.Transaction().Begin(44184);
        EXPECT_EQ(transposer.Run(s.Transaction(), a, b, false), 1);
        s.Transaction().End();
        EXPECT_FALSE(transposer.Failed());
    }
    int KeyOf(int bar) {
        auto* key = dynamic_cast<CKeySignatureChunk*>(s.Measure(0, bar)->GetKeySignatureChunk());
        if (!key) return 0;
        return key->GetKind() == CKeySignatureChunk::kFlats ? -key->GetCount() : key->GetCount();
    }
    static int MidiKey(const CNoteChunk* head) {
        const CMidiNote* note = ly::MidiNoteOf(*head);
        return note ? note->GetKey() : -1;
    }

    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    perftest::LinkedScore s;
};

TEST(TransposeScore, ChangePitchMovesEveryNoteByTheHalfStepsTypedAndUndoGivesTheFileBack) {
    Score sc;
    std::vector<CNoteChunk*> heads = {sc.Note(0, 0, 0),  sc.Note(0, 1, 1, ly::kSharp), sc.Note(0, 2, 1),
                                      sc.Note(0, 3, -2), sc.Note(1, 0, 5, ly::kFlat),  sc.Note(1, 1, 8)};
    sc.Link();
    std::vector<int> before;
    for (CNoteChunk* h : heads) before.push_back(h->GetPitch());
    EXPECT_EQ(before, (std::vector<int>{64, 66, 66, 60, 71, 77}));  // E F# F# C Cb F
    lytest::UndoBytes bytes(sc.s.Score());
    // A key left over from the key mode changes nothing: the half steps count.
    sc.Run(ly::kTransposePitch, 3, ly::kMoveUp, 0, 0);
    ASSERT_TRUE(bytes.Edited());
    for (std::size_t i = 0; i < heads.size(); ++i) {
        EXPECT_EQ(heads[i]->GetPitch(), before[i] + 3) << i;
        EXPECT_EQ(Score::MidiKey(heads[i]), before[i] + 3) << i;
    }
    EXPECT_EQ(sc.KeyOf(0), 0);
    ASSERT_TRUE(sc.s.grid.doc.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    for (std::size_t i = 0; i < heads.size(); ++i) EXPECT_EQ(Score::MidiKey(heads[i]), before[i]) << i;
    ASSERT_TRUE(sc.s.grid.doc.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(TransposeScore, AChangeOfKeyMovesTheNotesAndTheSignatures) {
    const struct {
        int oldKey, newKey, direction, semis, fifths;
    } table[] = {
        {0, 2, ly::kMoveUp, 2, 2},  // C to D
        {0, 7, ly::kMoveUp, 1, 7},  // C to C#: one half step
        {0, 3, ly::kMoveClosest, -3, 3},
        {-3, -1, ly::kMoveUp, 2, -1},  // Eb to F
    };
    for (const auto& r : table) {
        Score sc;
        if (r.oldKey) sc.Key(0, r.oldKey);
        std::vector<CNoteChunk*> heads = {sc.Note(0, 0, -2), sc.Note(0, 1, 0), sc.Note(1, 0, 3),
                                          sc.Note(1, 2, 6)};
        sc.Link();
        std::vector<int> before;
        for (CNoteChunk* h : heads) before.push_back(h->GetPitch());
        sc.Run(ly::kTransposeKey, r.newKey - r.oldKey, r.direction, r.oldKey, r.newKey);
        for (std::size_t i = 0; i < heads.size(); ++i)
            EXPECT_EQ(Score::MidiKey(heads[i]), before[i] + r.semis) << r.newKey << " " << i;
        EXPECT_EQ(sc.KeyOf(0), r.fifths);
        EXPECT_EQ(sc.KeyOf(1), r.fifths);
        // The signature is shown where the key changed only.
        EXPECT_TRUE(sc.s.Measure(0, 0)->OwnsKeySignature());
        EXPECT_FALSE(sc.s.Measure(0, 1)->OwnsKeySignature());
    }
}

TEST(TransposeScore, AClefChangeKeepsEverySoundAndSetsTheClef) {
    Score sc;
    std::vector<CNoteChunk*> heads = {sc.Note(0, 0, 0), sc.Note(0, 1, -3, ly::kSharp), sc.Note(1, 0, -5)};
    sc.Link();
    std::vector<int> before;
    for (CNoteChunk* h : heads) before.push_back(h->GetPitch());
    lytest::UndoBytes bytes(sc.s.Score());
    sc.Run(ly::kTransposeClef, CClefChunk::kBass, 0);
    ASSERT_TRUE(bytes.Edited());
    for (std::size_t i = 0; i < heads.size(); ++i) EXPECT_EQ(heads[i]->GetPitch(), before[i]) << i;
    EXPECT_EQ(heads[0]->GetStep(), Step(12));
    for (int bar = 0; bar < 2; ++bar) {
        auto* clef = dynamic_cast<CClefChunk*>(sc.s.Measure(0, bar)->GetStartClef());
        ASSERT_NE(clef, nullptr);
        EXPECT_EQ(clef->GetKind(), CClefChunk::kBass);
    }
    ASSERT_TRUE(sc.s.grid.doc.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

TEST(TransposeScore, ChordNamesAreSpelledInTheTargetKeyInEveryBar) {
    // E flat major to F major: the A flat chord of the second bar becomes B flat, not A sharp.
    Score sc;
    sc.Key(0, -3);
    sc.Note(0, 0, 3, 0);
    CGuitarChordChunk* first = sc.Chord(0, 0, 3 | CGuitarChunkData::kFlat);
    CGuitarChordChunk* second = sc.Chord(1, 0, 6 | CGuitarChunkData::kFlat, 2 | CGuitarChunkData::kFlat);
    sc.Link();
    sc.Run(ly::kTransposeKey, 2, ly::kMoveUp, -3, -1);
    EXPECT_EQ(first->GetChordName(), "F");
    EXPECT_EQ(second->GetChordName(), "Bb/Eb");
    // Change Pitch moves the names too, in the key in force.
    sc.Run(ly::kTransposePitch, 2, ly::kMoveUp, -1, -1);
    EXPECT_EQ(first->GetChordName(), "G");
    EXPECT_EQ(second->GetChordName(), "C/F");
}

TEST(TransposeScore, AParenthesisedAccidentalKeepsItsPitchAndItsParenthesis) {
    Score sc;
    CNoteChunk* sharp = sc.Note(0, 0, 1, ly::kSharp | ly::kParenthesised);  // (#)F4
    CNoteChunk* later = sc.Note(0, 1, 1);                                   // F#4 by the sign before
    sc.Link();
    ASSERT_EQ(sharp->GetPitch(), 66);
    ASSERT_EQ(later->GetPitch(), 66);
    sc.Run(ly::kTransposePitch, 2, ly::kMoveUp);
    EXPECT_EQ(sharp->GetPitch(), 68);
    EXPECT_EQ(later->GetPitch(), 68);
    EXPECT_EQ(sharp->GetAccidental(), ly::kSharp | ly::kParenthesised);
    EXPECT_EQ(later->GetAccidental(), 0);
}

TEST(TransposeScore, ATiedNoteSoundsItsFirstNotesNewPitchAcrossTheBarline) {
    Score sc;
    CNoteChunk* from = sc.Note(0, 3, 1, ly::kSharp);
    CNoteChunk* to = sc.Note(1, 0, 1, ly::kSharp);
    CNoteChunk* after = sc.Note(1, 1, 1);
    sc.s.Transaction().Begin(0);
    ASSERT_NE(from->CreateTie(sc.s.Transaction(), to, false), nullptr);
    sc.s.Transaction().End();
    sc.Link();
    sc.Run(ly::kTransposePitch, 1, ly::kMoveUp);
    EXPECT_EQ(from->GetPitch(), 67);
    EXPECT_EQ(to->GetPitch(true), 67);
    EXPECT_EQ(to->GetAccidental(), 0);
    EXPECT_EQ(from->GetAccidental(), 0);
    // The F sharp after the tie, sharp by the continued accidental, is a G now.
    EXPECT_EQ(after->GetPitch(), 67);
    EXPECT_EQ(after->GetAccidental(), 0);
}

TEST(TransposeScore, NotesUnderThePercussionClefStay) {
    Score sc(1);
    sc.AddClef(0, 0, ly::IClefChunk::kPercussionClef, 0x2000);
    CNoteChunk* pitched = sc.Note(0, 0, 2);
    CNoteChunk* drum = sc.Note(0, 2, 2);
    sc.Link();
    const std::int32_t drumStep = drum->GetStep();
    sc.Run(ly::kTransposePitch, 2, ly::kMoveUp);
    EXPECT_EQ(pitched->GetStep(), Step(3));
    EXPECT_EQ(drum->GetStep(), drumStep);
}

TEST(TransposeScore, OptionsChooseTheVoiceTheRestsAndTheStems) {
    Score sc;
    CNoteChunk* low = sc.Note(0, 0, 0);  // E4, stem up
    CStemChunk* lowChord = low->GetStem();
    auto* rest = new CRestChunk(++sc.s.grid.doc.counter, kQuarter, 0);
    rest->SetBasePitch(Step(4));
    ASSERT_TRUE(rest->AttachToSlice(sc.s.AddSlice(sc.s.Measure(0, 0), At(1))));
    // Two voices in the second bar.
    CNoteChunk* upper = sc.Note(1, 0, 5);
    auto* lower = new CStemChunk(++sc.s.grid.doc.counter, kQuarter, 0);
    lower->SetSlotIndex(1);
    ASSERT_TRUE(lower->AttachToSlice(upper->GetStem()->GetSlice()));
    CNoteChunk* second = lower->CreateNote(++sc.s.grid.doc.counter, Step(0));
    sc.Link();
    ASSERT_GT(lowChord->GetOwnStemLength(), 0);
    ASSERT_EQ(second->GetStem()->GetVoice(), 1);

    // An octave up, voice 1 only: its head moves, the other voice stays.
    sc.Run(ly::kTransposePitch, 12, ly::kMoveUp, [](ly::CTransposer::Params& p) { p.voice = 1; });
    EXPECT_EQ(second->GetStep(), Step(7));
    EXPECT_EQ(upper->GetStep(), Step(5));
    EXPECT_EQ(low->GetStep(), Step(0));
    // With the rests and the stems: the rest moves an octave, the E5 of a one-voice bar turns
    // its stem down.
    sc.Run(ly::kTransposePitch, 12, ly::kMoveUp, [](ly::CTransposer::Params& p) {
        p.range.resize(1);
        p.moveRests = true;
        p.adjustStems = true;
    });
    EXPECT_EQ(low->GetStep(), Step(7));
    EXPECT_EQ(rest->GetRestPosition(), Step(11));
    EXPECT_LT(lowChord->GetOwnStemLength(), 0);
}

// ---------------------------------------------------------------- outside readers

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pitches of the MusicXML notes as step and alter ("F#4", "Bb4").
std::vector<std::string> XmlPitches(const std::string& xml) {
    std::vector<std::string> out;
    const std::regex pitch(
        R"(<pitch>\s*<step>([A-G])</step>\s*(?:<alter>(-?\d)</alter>\s*)?<octave>(\d)</octave>)");
    for (std::sregex_iterator it(xml.begin(), xml.end(), pitch), end; it != end; ++it) {
        std::string name = (*it)[1];
        const std::string alter = (*it)[2];
        if (alter == "1") name += "#";
        if (alter == "-1") name += "b";
        out.push_back(name + std::string((*it)[3]));
    }
    return out;
}

TEST(TransposeScore, OutsideReadersSeeEveryNoteMovedAndSpelledInTheNewKey) {
    const std::string missing = lytest::MissingReaders();
    if (!missing.empty()) GTEST_SKIP() << "outside readers unavailable: " << missing;
    // C major to A major (three sharps), closest: down a minor third.
    Score sc;
    sc.Note(0, 0, -2);
    sc.Note(0, 1, 0);
    sc.Note(0, 2, 1, ly::kSharp);
    sc.Note(0, 3, 3);
    sc.Note(1, 0, 4, ly::kFlat);
    sc.Note(1, 1, 4, ly::kNatural);
    sc.Note(1, 2, 2);
    sc.Note(1, 3, -2);
    sc.Link();
    lytest::TempDir dir;
    auto played = [&](const std::string& name) {
        const std::string mid = (dir / name).string();
        EXPECT_TRUE(CMidiFileWriter(&sc.s.midi).Write(false, mid));
        std::string error;
        std::vector<lytest::PlayedNote> notes = lytest::ReadNotesWithMido(mid, dir, error);
        EXPECT_EQ(error, "");
        return notes;
    };
    const std::vector<lytest::PlayedNote> before = played("before.mid");
    sc.Run(ly::kTransposeKey, 3, ly::kMoveClosest, 0, 3);
    const std::vector<lytest::PlayedNote> after = played("after.mid");
    ASSERT_EQ(before.size(), 8u);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].pitch, before[i].pitch - 3) << i;
        EXPECT_EQ(after[i].onset, before[i].onset) << i;
        EXPECT_EQ(after[i].duration, before[i].duration) << i;
    }

    sc.s.Score().Paginate(nullptr);
    const std::string xml = (lytest::OutputDir() / "transposed_to_a_major.xml").string();
    ASSERT_TRUE(CMusicXmlExporter(&sc.s.Score(), xml).ExportPart(nullptr, 0));
    EXPECT_EQ(lytest::MusicXmlFileProblems(xml), "");
    const std::string text = ReadFile(xml);
    EXPECT_NE(text.find("<fifths>3</fifths>"), std::string::npos);
    // C4 E4 F#4 A4 | Bb4 B4 G4 C4 a minor third down in A major.
    EXPECT_EQ(XmlPitches(text),
              (std::vector<std::string>{"A3", "C#4", "D#4", "F#4", "G4", "G#4", "E4", "A3"}));
}

}  // namespace transposer_test
