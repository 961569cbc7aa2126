// Clefs, key and time signatures: values, runs, widths, records and their undoable edits.
#include <gtest/gtest.h>

#include <string>

#include "drawing/hit_rects.h"
#include "tests/symbols/symbol_fixture.h"

namespace {

using symtest::Own;

// Lengths are fractions of the whole-note length 0x2A000 (172032). A bar is that length times
// numerator over denominator, so 6/8 gives 172032 * 6 / 8 = 129024, and a beat is the whole note
// divided by the denominator.
TEST(TimeSignature, LengthsAndFractions) {
    CTimeSignatureChunk time(1);
    // No Set call comes before this, so the test also fixes the state of a new chunk: it already
    // counts as 4/4.
    EXPECT_EQ(time.GetBarLength(), 0x2A000);
    int n = 0, d = 0;
    time.GetFraction(n, d);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(d, 4);
    EXPECT_EQ(time.GetToolId(), 16474);
    time.Set(6, 8, true);
    EXPECT_EQ(time.GetBarLength(), 129024);
    EXPECT_EQ(time.GetBeatLength(), 0x2A000 / 8);
    EXPECT_EQ(time.GetToolId(), 16481);
    // A denominator of 0 is a legal value next to a nonzero numerator. GetFraction and
    // GetBeatLength read it as 2, so dividing by the stored field directly would fail here.
    time.Set(2, 0, true);
    time.GetFraction(n, d);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(time.GetBeatLength(), 0x2A000 / 2);
    time.Set(5, 4, true);
    EXPECT_EQ(time.GetToolId(), 16497);
}

// 0 over 0 from a file would divide by zero.
TEST(TimeSignature, ZeroOverZeroCountsAsCommonTime) {
    gridtest::Out body;
    // The two words are numerator and denominator; the two bytes after them are the third argument
    // of Set and the flagged state, as the record test below shows.
    body.u32(0).u32(0).u8(1).u8(0);
    gridtest::BodyReader reader(body.b);
    CTimeSignatureChunk time(1);
    time.LoadBody(*reader);
    EXPECT_EQ(time.GetBarLength(), 0x2A000);
    EXPECT_EQ(time.GetBeatLength(), 0x2A000 / 4);
    int n = 0, d = 0;
    time.GetFraction(n, d);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(d, 4);
}

// These byte strings fix the saved layout of the three chunk types. Changing a field's order or
// width breaks the reading of existing records, so a failure here concerns the file format and not
// just this test.
TEST(TimeSignature, RecordsFromTheTable) {
    CTimeSignatureChunk time(1);
    time.Set(3, 8, false);
    time.SetFlagged(1);
    gridtest::Out expected;
    // Set's third argument is written before the flagged state. The test gives them different
    // values, 0 and 1, so that swapping them would be noticed.
    expected.u32(3).u32(8).u8(0).u8(1);
    EXPECT_EQ(symtest::RecordBody(time), expected.b);
    CKeySignatureChunk key(2);
    key.Set(4, CKeySignatureChunk::kSharps, true);
    gridtest::Out keyBody;
    // A key record needs only four bytes: kind (128 for sharps), count, the third argument of Set,
    // and the flagged state.
    keyBody.u8(128).u8(4).u8(1).u8(0);
    EXPECT_EQ(symtest::RecordBody(key), keyBody.b);
    CClefChunk clef(3);
    clef.SetKind(5);
    clef.SetPosition(0x2000);
    gridtest::Out clefBody;
    // The clef is in no measure here, and its record opens with a zero word. Position, kind and
    // flagged state follow.
    clefBody.u32(0).u32(0x2000).u8(5).u8(0);
    EXPECT_EQ(symtest::RecordBody(clef), clefBody.b);
}

// The bars a destroyed time signature governed keep no pointer to it.
TEST(TimeSignature, DestroyedSignatureLeavesItsBars) {
    // One staff with three bars. The signature on bar 0 governs all three, since no later one
    // takes over.
    symtest::Score s(1, 3);
    CTimeSignatureChunk* time = s.AddTime(0, 3, 4);
    EXPECT_EQ(time->GetBars().size(), 3u);
    EXPECT_EQ(s.Bar(2)->GetTimeSignatureLength(), 3 * 0x2A000 / 4);
    delete time;
    for (int b = 0; b < 3; ++b) EXPECT_EQ(s.Bar(b)->GetTimeSignatureChunk(), nullptr);
    // Without a signature a bar falls back to the length of 4/4, so callers get a usable length
    // even when the pointer is null.
    EXPECT_EQ(s.Bar(1)->GetTimeSignatureLength(), 0x2A000);
}

// A signature governs the bars from its own up to the next signature. Inserting one at bar 2 of
// six therefore splits the run into 2 and 4 bars, and deleting it hands its four bars back to the
// signature before it.
TEST(TimeSignature, InsertAndDeleteTakeOverRunsAndUndo) {
    symtest::Score s(1, 6);
    CTimeSignatureChunk* first = s.AddTime(0, 3, 4);
    CUndoList undo;
    CEditTransaction transaction(&s.doc, &undo, &s.doc.counter);
    // The snapshot has to be taken before the edit, because Undone compares the score with this
    // state. Edited then records the state that Redone expects.
    lytest::UndoBytes inserting(s.score);
    // Begin and End join the insertion and the change to 6/8 into one undo step. That is why a
    // single Undo further down takes back both.
    transaction.Begin(44068);
    CTimeSignatureChunk* inserted =
        InsertTimeSignatureChunk(transaction, s.Bar(2), transaction.NextObjectId());
    ASSERT_NE(inserted, nullptr);
    inserted->Change(transaction, 6, 8, true);
    transaction.End();
    ASSERT_TRUE(inserting.Edited());
    EXPECT_EQ(first->GetBars().size(), 2u);
    EXPECT_EQ(inserted->GetBars().size(), 4u);
    EXPECT_EQ(s.Bar(5)->GetTimeSignatureLength(), 129024);
    // The id is read before the deletion. Afterwards the test looks the signature up through a bar
    // and doesn't touch the old pointer again.
    const std::uint32_t id = inserted->GetObjectId();
    lytest::UndoBytes deleting(s.score);
    // Delete runs outside Begin and End and still forms an undo step of its own, separate from the
    // insertion.
    inserted->Delete(transaction);
    for (int b = 0; b < 6; ++b) EXPECT_EQ(s.Bar(b)->GetTimeSignatureChunk(), first);
    ASSERT_TRUE(deleting.Edited());
    ASSERT_TRUE(undo.Undo());
    // Undo has to bring back the same id as well as the same fraction, so that later steps, which
    // may refer to the signature by id, still find it.
    auto* back = dynamic_cast<CTimeSignatureChunk*>(s.Bar(3)->GetTimeSignatureChunk());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetObjectId(), id);
    EXPECT_EQ(back->GetNumerator(), 6);
    EXPECT_EQ(back->GetDenominator(), 8);
    EXPECT_EQ(s.Bar(1)->GetTimeSignatureChunk(), first);
    EXPECT_TRUE(deleting.Undone());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(deleting.Redone());
    ASSERT_TRUE(undo.Undo());  // undone again
    // The first Undo restored the deleted signature; this one takes back the insertion, and the
    // first signature governs all six bars again.
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(first->GetBars().size(), 6u);
    EXPECT_TRUE(inserting.Undone());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(inserting.Redone());
    // This leaves the first signature in charge of the whole part, which is the starting state the
    // next deletion needs.
    ASSERT_TRUE(undo.Undo());  // undone again
    // Deleting the first signature of the part leaves its bars without one.
    lytest::UndoBytes deletingFirst(s.score);
    first->Delete(transaction);
    // With no earlier signature to take over the bars, they are left with null and not with the
    // next signature.
    EXPECT_EQ(s.Bar(0)->GetTimeSignatureChunk(), nullptr);
    ASSERT_TRUE(deletingFirst.Edited());
    ASSERT_TRUE(undo.Undo());
    EXPECT_NE(s.Bar(4)->GetTimeSignatureChunk(), nullptr);
    EXPECT_TRUE(deletingFirst.Undone());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(deletingFirst.Redone());
}

// A key's width is one space for each accidental and each natural, plus half a space. Naturals
// cancel the accidentals of the previous key that the new key doesn't keep, so the width depends
// on the chain of keys.
TEST(KeySignature, WidthsWithNaturals) {
    HitRectPool pool;  // outlives the score, whose chunks hold its records
    symtest::Score s(1, 4);
    CKeySignatureChunk* three = s.AddKey(s.Measure(0, 0), 3, CKeySignatureChunk::kSharps);
    CKeySignatureChunk* one = s.AddKey(s.Measure(0, 1), 1, CKeySignatureChunk::kSharps);
    CKeySignatureChunk* flats = s.AddKey(s.Measure(0, 2), 2, CKeySignatureChunk::kFlats);
    CKeySignatureChunk* same = s.AddKey(s.Measure(0, 3), 2, CKeySignatureChunk::kFlats);
    EXPECT_EQ(one->GetPreviousKey(), three);
    EXPECT_EQ(three->GetNextKey(), one);
    int n = 0, first = 0;
    // Three sharps go down to one: the first sharp stays and the other two are cancelled. Hence
    // two naturals, starting at index 1 of the old key's accidentals.
    one->GetNaturals(n, first);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(first, 1);
    // One sharp and two naturals take three spaces of 100, plus the half space of 50.
    EXPECT_EQ(one->GetWidth(100, true), 100 * 3 + 50);
    // Going from sharps to flats keeps nothing, so the naturals start at index 0 and cover the
    // whole old key, here one sharp.
    flats->GetNaturals(n, first);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(first, 0);
    // With true the width is measured against the previous key, and repeating the same key takes
    // no room. With false the key is measured in full: 2 * 100 + 50.
    EXPECT_EQ(same->GetWidth(100, true), 0);
    EXPECT_EQ(same->GetWidth(100, false), 250);
    std::vector<std::int32_t> rects;
    // The hit rectangles follow the same rule: a repeated key gets none inside a line, but it does
    // get one at the start of a part line, where the key has to be shown again.
    same->BuildHitRects(pool, 0, 100, rects, 0, 1);
    EXPECT_TRUE(rects.empty());
    same->BuildHitRects(pool, 0, 100, rects, CKeySignatureChunk::kPartLineStart, 1);
    EXPECT_EQ(rects.size(), 1u);
    // Three sharps to two flats: three naturals at the sharp positions.
    symtest::Score t(1, 2);
    t.AddKey(t.Measure(0, 0), 3, CKeySignatureChunk::kSharps);
    CKeySignatureChunk* twoFlats = t.AddKey(t.Measure(0, 1), 2, CKeySignatureChunk::kFlats);
    twoFlats->GetNaturals(n, first);
    EXPECT_EQ(n, 3);
    // Three naturals and two flats make five spaces of 10, plus 5.
    EXPECT_EQ(twoFlats->GetWidth(10, true), 55);
}

// Entry i is the staff position of the accidental numbered i, for a clef kind and for sharps
// (true) or flats (false). Kind 99 shows that an unknown clef kind from a damaged record still
// yields a readable table.
TEST(KeySignature, PositionsByClef) {
    EXPECT_EQ(CKeySignatureChunk::Positions(CClefChunk::kTenor, true)[0], 5);
    EXPECT_EQ(CKeySignatureChunk::Positions(CClefChunk::kTenor, true)[1], 8);
    EXPECT_EQ(CKeySignatureChunk::Positions(2, true)[6], -1);
    EXPECT_EQ(CKeySignatureChunk::Positions(7, false)[0], 8);
    EXPECT_EQ(CKeySignatureChunk::Positions(10, false)[3], 0);
    EXPECT_EQ(CKeySignatureChunk::Positions(99, true)[0], 4);
}

// A kind other than 32 means sharps everywhere; a count above 7 from a file is cut to 7.
TEST(KeySignature, OddKindsAndCountsFromAFile) {
    gridtest::Out body;
    // Kind 0 is neither of the two named kinds, and the count of 9 is above the seven degrees that
    // a key can alter.
    body.u8(0).u8(9).u8(0).u8(0);
    gridtest::BodyReader reader(body.b);
    CKeySignatureChunk key(1);
    key.LoadBody(*reader);
    EXPECT_EQ(key.GetCount(), 7);
    EXPECT_EQ(key.GetMidiKey(), 7);
    EXPECT_EQ(key.GetToolId(), 16489);
    // The state holds seven entries per octave, starting at C. It has to start at zero, because
    // FillAlterations writes only the altered degrees.
    ly::AccidentalState state{};
    key.FillAlterations(state);
    for (int degree = 0; degree < 7; ++degree) EXPECT_EQ(state[std::size_t(degree)], 1);
    CKeySignatureChunk flats(2);
    flats.Set(2, CKeySignatureChunk::kFlats, false);
    EXPECT_EQ(flats.GetToolId(), 16491);
    EXPECT_EQ(flats.GetMidiKey(), -2);
    // The state is cleared because the seven sharps filled in above would otherwise remain on the
    // degrees that two flats don't touch.
    state = {};
    flats.FillAlterations(state);
    // In octave 4 the offsets are 6 for B, 2 for E and 5 for A. Two flats alter B and E and leave
    // A alone.
    EXPECT_EQ(state[7 * 4 + 6], -1);
    EXPECT_EQ(state[7 * 4 + 2], -1);
    EXPECT_EQ(state[7 * 4 + 5], 0);
}

// Sharps come in the order F C G D A E B, flats B E A D G C F; a key of N alters the first N
// of them in every octave and leaves the other degrees alone.
TEST(KeySignature, AlteredDegreesOfEveryKey) {
    const std::string letters = "CDEFGAB";
    for (int kind : {CKeySignatureChunk::kSharps, CKeySignatureChunk::kFlats}) {
        const std::string order = kind == CKeySignatureChunk::kSharps ? "FCGDAEB" : "BEADGCF";
        const int alteration = kind == CKeySignatureChunk::kSharps ? 1 : -1;
        for (int count = 1; count <= 7; ++count) {
            CKeySignatureChunk key(1);
            key.Set(count, kind, false);
            ly::AccidentalState state{};
            key.FillAlterations(state);
            for (int octave = 0; octave < 11; ++octave)
                for (int degree = 0; degree < 7; ++degree) {
                    // The place of the letter in the order decides. With two sharps, C is at index
                    // 1 and is altered, while G is at index 2 and is not.
                    const bool altered = int(order.find(letters[std::size_t(degree)])) < count;
                    EXPECT_EQ(state[std::size_t(octave * 7 + degree)], altered ? alteration : 0)
                        << kind << " x " << count << ": " << letters[std::size_t(degree)] << octave;
                }
            EXPECT_EQ(key.GetMidiKey(), alteration * count);
        }
    }
}

// A key inserted in measure 1 takes over the measures after it, and the pitches of their notes
// follow the key that governs them.
TEST(KeySignature, ChangeAndUndoAcrossTheStaff) {
    symtest::Score s(1, 3);
    CKeySignatureChunk* key = s.AddKey(s.Measure(0, 0), 0, CKeySignatureChunk::kSharps);
    EXPECT_EQ(s.Measure(0, 2)->GetKeySignatureChunk(), key);
    CUndoList undo;
    CEditTransaction transaction(&s.doc, &undo, &s.doc.counter);
    // Inserting and changing the key are two separate undo steps, since no Begin and End surround
    // them. Taking both back needs two Undo calls.
    CKeySignatureChunk* second =
        InsertKeySignatureChunk(transaction, transaction.NextObjectId(), s.Measure(0, 1));
    ASSERT_NE(second, nullptr);
    lytest::UndoBytes changing(s.score);
    second->Change(transaction, 2, CKeySignatureChunk::kFlats, false);
    EXPECT_EQ(s.Measure(0, 2)->GetKeySignatureChunk(), second);
    EXPECT_EQ(key->GetNextKey(), second);
    ASSERT_TRUE(changing.Edited());
    ASSERT_TRUE(undo.Undo());
    EXPECT_TRUE(changing.Undone());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(changing.Redone());
    CStemChunk* chord = s.AddChord(s.AddSlice(s.Measure(0, 2), 0x1000), 4, {Own(4)});
    // Step 4 is B4, MIDI pitch 71 without an accidental; two flats lower it to 70. Once both steps
    // are undone, the first key governs the measure again and the same note sounds 71.
    EXPECT_EQ(chord->GetNotes()[0]->GetPitch(), 70);
    ASSERT_TRUE(undo.Undo());
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(s.Measure(0, 2)->GetKeySignatureChunk(), key);
    EXPECT_EQ(key->GetNextKey(), nullptr);
    EXPECT_EQ(chord->GetNotes()[0]->GetPitch(), 71);
}

// Relinking every staff of a grid also chains its key signatures: a key that a later measure
// begins governs the measures after it.
TEST(KeySignature, RelinkingTheGridsStavesChainsTheirKeys) {
    symtest::Score s(1, 3);
    CKeySignatureChunk* first = s.AddKey(s.Measure(0, 0), 0, CKeySignatureChunk::kSharps);
    auto* second = new CKeySignatureChunk(++s.doc.counter);
    // The new key is attached by hand to measure 1 only, so measure 2 still points to the first
    // key. This is the stale state that relinking has to repair.
    first->RemoveMeasure(s.Measure(0, 1), false, nullptr);
    second->AddMeasure(s.Measure(0, 1));
    second->Set(2, CKeySignatureChunk::kFlats, false);
    ASSERT_EQ(s.Measure(0, 2)->GetKeySignatureChunk(), first);
    s.grid->RelinkAllStaves();
    EXPECT_EQ(s.Measure(0, 2)->GetKeySignatureChunk(), second);
    EXPECT_EQ(first->GetNextKey(), second);
    EXPECT_EQ(second->GetPreviousKey(), first);
}

// Position 0 belongs to a clef that already stands at the start of its measure. Another clef moved
// there stops at 1, while a clef at 0 may be moved to 0 and stays.
TEST(Clef, MovingToTheStartStopsAtOne) {
    symtest::Score s;
    CClefChunk* clef = s.AddClef(s.Measure(0, 0), 0x4000, CClefChunk::kBass);
    s.direct.Begin(0);
    clef->MoveTo(s.direct, 0);
    s.direct.End();
    EXPECT_EQ(clef->GetPosition(), 1);
    CClefChunk* start = s.AddClef(s.Measure(0, 0), 0, CClefChunk::kTreble);
    s.direct.Begin(0);
    start->MoveTo(s.direct, 0);
    s.direct.End();
    EXPECT_EQ(start->GetPosition(), 0);
}

// Undoing a deletion has to restore id, kind, position and flagged state, and also make the clef
// the measure's end clef again.
TEST(Clef, DeleteAndUndoBringBackKindAndPlace) {
    symtest::Score s(1, 2);
    CUndoList undo;
    CEditTransaction transaction(&s.doc, &undo, &s.doc.counter);
    CClefChunk* clef = InsertClefChunk(transaction, s.Measure(0, 1), 0x2000, transaction.NextObjectId());
    ASSERT_NE(clef, nullptr);
    lytest::UndoBytes changing(s.score);
    clef->ChangeKind(transaction, CClefChunk::kAlto);
    ASSERT_TRUE(changing.Edited());
    ASSERT_TRUE(undo.Undo());
    EXPECT_TRUE(changing.Undone());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(changing.Redone());
    // The flag is set directly and not through the transaction. It comes after the comparisons for
    // the kind change, which it would upset, and before the next snapshot, so the undone deletion
    // must bring it back.
    clef->SetFlagged(1);
    const std::uint32_t id = clef->GetObjectId();
    EXPECT_EQ(s.Measure(0, 1)->GetEndClef(), clef);
    lytest::UndoBytes deleting(s.score);
    EXPECT_TRUE(clef->Delete(transaction));
    EXPECT_EQ(s.Measure(0, 1)->GetEndClef(), nullptr);
    ASSERT_TRUE(deleting.Edited());
    ASSERT_TRUE(undo.Undo());
    auto* back = dynamic_cast<CClefChunk*>(s.Measure(0, 1)->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), CClefChunk::kAlto);
    EXPECT_EQ(back->GetPosition(), 0x2000);
    EXPECT_TRUE(back->IsFlagged());
    EXPECT_EQ(s.Measure(0, 1)->GetEndClef(), back);
    EXPECT_TRUE(deleting.Undone());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(deleting.Redone());
}

// A clef is linked to the slices after it, to the measures that start under it and to those that
// end under it. Deleting it has to clear these links, or they would point to a dead chunk.
TEST(Clef, GoingAwayReleasesMeasuresAndSlices) {
    symtest::Score s(1, 3);
    CClefChunk* clef = s.AddClef(s.Measure(0, 0), 0x2000, CClefChunk::kBass);
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x4000);
    EXPECT_EQ(slice->GetClefLink(), clef);
    EXPECT_EQ(s.Measure(0, 2)->GetStartClef(), clef);
    // The clef stands inside measure 0, so that measure ends under it but doesn't start under it:
    // two start measures (1 and 2) and three end measures.
    EXPECT_EQ(clef->GetStartMeasures().size(), 2u);
    EXPECT_EQ(clef->GetEndMeasures().size(), 3u);
    EXPECT_TRUE(clef->Delete(s.direct));
    EXPECT_EQ(slice->GetClefLink(), nullptr);
    EXPECT_EQ(s.Measure(0, 2)->GetStartClef(), nullptr);
}

// The factory's three insertions share one transaction, so a single Undo empties the part again.
TEST(NewSymbols, TheFactoryMakesClefsKeysAndTimeSignatures) {
    symtest::Score s(1, 2);
    ly::INewSymbolFactory* factory = ly::GetNewSymbolFactory();
    CUndoList undo;
    CEditTransaction transaction(&s.doc, &undo, &s.doc.counter);
    lytest::UndoBytes bytes(s.score);
    transaction.Begin(0);
    factory->InsertTimeSignature(transaction, s.Bar(0), transaction.NextObjectId(), 4, 0);
    factory->InsertClef(transaction, s.Measure(0, 0), transaction.NextObjectId(), CClefChunk::kBass);
    factory->InsertKeySignature(transaction, s.Measure(0, 0), transaction.NextObjectId(), 3,
                                CKeySignatureChunk::kFlats);
    transaction.End();
    ASSERT_TRUE(bytes.Edited());
    auto* time = dynamic_cast<CTimeSignatureChunk*>(s.Bar(1)->GetTimeSignatureChunk());
    ASSERT_NE(time, nullptr);
    // The stored denominator stays 0, as it was passed in. Only the calculated fraction and
    // lengths replace it.
    EXPECT_EQ(time->GetDenominator(), 0);
    EXPECT_EQ(static_cast<CClefChunk*>(s.Measure(0, 1)->GetStartClef())->GetKind(), CClefChunk::kBass);
    auto* key = static_cast<CKeySignatureChunk*>(s.Measure(0, 1)->GetKeySignatureChunk());
    EXPECT_EQ(key->GetCount(), 3);
    // Both signatures of a new part show their courtesy signature.
    EXPECT_TRUE(key->ShowsCourtesy());
    EXPECT_TRUE(time->ShowsCourtesy());
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(s.Bar(1)->GetTimeSignatureChunk(), nullptr);
    EXPECT_EQ(s.Measure(0, 1)->GetStartClef(), nullptr);
    EXPECT_EQ(s.Measure(0, 1)->GetKeySignatureChunk(), nullptr);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

}  // namespace
