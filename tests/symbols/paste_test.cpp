// Pasting slices with their rests and lyrics, note heads, clefs and signatures.
#include <gtest/gtest.h>

#include "score/paste_map.h"
#include "tests/symbols/symbol_fixture.h"

namespace {

using symtest::Above;
using symtest::Own;

std::vector<CVerticalEventChunk*> Slices(CMeasure* measure) {
    std::vector<CVerticalEventChunk*> slices;
    for (CMeasureChunk* chunk : measure->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk)) slices.push_back(slice);
    return slices;
}

// A slice at 0x1000 pasted with an offset of 0x9000 lands at 0x2000 of the staff's next measure,
// with its rest (hidden and pinned to its voice) and its lyrics; undo takes it away again.
TEST(SlicePaste, PastPastTheBarEndIntoTheNextMeasure) {
    symtest::Score s(1, 3);
    CVerticalEventChunk* source = s.AddSlice(s.Measure(0, 0), 0x1000);
    CRestChunk* rest = s.AddRest(source, 5, 1, 2);
    rest->SetParam(CDurationChunk::kParamFermata, -1);
    rest->SetParam(CDurationChunk::kParamFermataTempo, 70);
    rest->SetBasePitch(Own(6));
    rest->SetPermanentVoice(2);
    rest->SetFlagged(1);
    source->SetLyric(LyricSyllable("la", '-', 0), 0);
    source->SetLyric(LyricSyllable("lo", ' ', 1), 1);

    CUndoList undo;
    CEditTransaction transaction(&s.doc, &undo, &s.doc.counter);
    CPasteAssociationsMap map;
    lytest::UndoBytes bytes(s.score);
    transaction.Begin(44093);
    auto* copy = dynamic_cast<CVerticalEventChunk*>(
        source->PasteInto(*s.Measure(0, 0), transaction, map, nullptr, 0x9000));
    transaction.End();
    ASSERT_TRUE(bytes.Edited());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMeasure(), s.Measure(0, 1));
    EXPECT_EQ(copy->GetPosition(), 0x2000);
    EXPECT_EQ(map.FindPastedObject(source->GetObjectId()), copy);
    auto* pasted = dynamic_cast<CRestChunk*>(copy->GetVoiceChunk(2));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(map.FindPastedObject(rest->GetObjectId()), pasted);
    EXPECT_EQ(pasted->GetDurationType(), 5);
    EXPECT_EQ(pasted->GetParam(CDurationChunk::kParamDots), 1);
    EXPECT_EQ(pasted->GetParam(CDurationChunk::kParamVoice), 3);
    EXPECT_EQ(pasted->GetParam(CDurationChunk::kParamFermata), -1);
    EXPECT_EQ(pasted->GetParam(CDurationChunk::kParamFermataTempo), 70);
    EXPECT_EQ(pasted->GetRestPosition(), Own(6));
    EXPECT_EQ(pasted->GetPermanentVoice(), 2);
    EXPECT_TRUE(pasted->IsFlagged());
    ASSERT_EQ(copy->GetLyrics().size(), 2u);
    EXPECT_EQ(copy->GetLyric(0).text, "la");
    EXPECT_EQ(copy->GetLyric(0).separator, '-');
    EXPECT_EQ(copy->GetLyric(1).text, "lo");

    ASSERT_TRUE(undo.Undo());
    EXPECT_TRUE(Slices(s.Measure(0, 1)).empty());
    EXPECT_EQ(Slices(s.Measure(0, 0)).size(), 1u);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// Pasted closer than the minimum gap to a slice of the same kind, the voices join that slice and
// the pasted slice goes; a grace slice keeps a slice of its own.
TEST(SlicePaste, BesideAnotherSliceTheVoicesJoinIt) {
    symtest::Score s(1, 2);
    CMeasure* target = s.Measure(0, 1);
    target->SetUnitSpace(593);  // a gap of 0x400 in a bar of 21336
    ASSERT_EQ(target->GetMinSliceGapPos(), 0x400);
    CVerticalEventChunk* there = s.AddSlice(target, 0x2100);
    s.AddRest(there, 4);
    CVerticalEventChunk* source = s.AddSlice(s.Measure(0, 0), 0x2000);
    CRestChunk* rest = s.AddRest(source, 3);

    CPasteAssociationsMap map;
    EXPECT_EQ(source->PasteInto(*target, s.direct, map, nullptr, 0), nullptr);
    ASSERT_EQ(Slices(target).size(), 1u);
    EXPECT_EQ(there->CountVoices(false), 2);
    EXPECT_EQ(map.FindPastedObject(source->GetObjectId()), nullptr);
    auto* joined = dynamic_cast<CRestChunk*>(there->GetVoiceChunk(1));
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(map.FindPastedObject(rest->GetObjectId()), joined);
    EXPECT_EQ(joined->GetDurationType(), 3);

    CVerticalEventChunk* grace = s.AddSlice(s.Measure(0, 0), 0x2080, true);
    s.AddRest(grace, 5);
    auto* graceCopy =
        dynamic_cast<CVerticalEventChunk*>(grace->PasteInto(*target, s.direct, map, nullptr, 0));
    ASSERT_NE(graceCopy, nullptr);
    EXPECT_TRUE(graceCopy->IsGrace());
    EXPECT_EQ(Slices(target).size(), 2u);
}

TEST(SlicePaste, NothingPastThePartsLastMeasure) {
    symtest::Score s(1, 2);
    CVerticalEventChunk* source = s.AddSlice(s.Measure(0, 1), 0x6000);
    s.AddRest(source, 4);
    CClefChunk* clef = s.AddClef(s.Measure(0, 1), 0x7000, CClefChunk::kBass);
    CPasteAssociationsMap map;
    EXPECT_EQ(source->PasteInto(*s.Measure(0, 1), s.direct, map, nullptr, 0x3000), nullptr);
    EXPECT_EQ(clef->PasteInto(*s.Measure(0, 1), s.direct, map, nullptr, 0x2000), nullptr);
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(Slices(s.Measure(0, 1)).size(), 1u);
}

// A paste at a position takes a clef only before the barline with the paste routines' flag; a
// bar paste or a copy without options always does, hidden as the clef is.
TEST(ClefPaste, OptionsDecideAndTheKindComesAlong) {
    struct Case {
        bool withOptions;
        std::uint8_t beforeBarline, pasteFlag, barPaste;
        bool pasted;
    };
    const Case cases[] = {
        {false, 0, 0, 0, true}, {true, 1, 0, 0, false}, {true, 1, 1, 0, true},
        {true, 0, 1, 0, false}, {true, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        symtest::Score s(1, 3);
        CClefChunk* clef = s.AddClef(s.Measure(0, 0), 0x4000, CClefChunk::kAlto);
        clef->SetFlagged(1);
        PasteOptions options;
        options.beforeBarline = c.beforeBarline;
        options.pasteFlag = c.pasteFlag;
        options.barPaste = c.barPaste;
        CPasteAssociationsMap map;
        auto* copy = dynamic_cast<CClefChunk*>(
            clef->PasteInto(*s.Measure(0, 0), s.direct, map, c.withOptions ? &options : nullptr, 0x5000));
        EXPECT_EQ(copy != nullptr, c.pasted) << int(c.beforeBarline) << int(c.pasteFlag) << int(c.barPaste);
        if (!copy) continue;
        EXPECT_EQ(copy->GetMeasure(), s.Measure(0, 1));
        EXPECT_EQ(copy->GetPosition(), 0x1000);
        EXPECT_EQ(copy->GetClefKind(), CClefChunk::kAlto);
        EXPECT_TRUE(copy->IsFlagged());
        EXPECT_EQ(map.FindPastedObject(clef->GetObjectId()), copy);
    }
}

// A pasted key or time signature reuses the one starting at the target, else starts a new run;
// either is hidden as its source is.
TEST(SignaturePaste, ReusedWhereOneStartsElseInserted) {
    symtest::Score s(1, 4);
    CKeySignatureChunk* key = s.AddKey(s.Measure(0, 0), 3, CKeySignatureChunk::kSharps);
    CTimeSignatureChunk* time = s.AddTime(0, 3, 4);
    CKeySignatureChunk source(900);
    source.Set(2, CKeySignatureChunk::kFlats, true);
    source.SetFlagged(1);
    CTimeSignatureChunk sourceTime(901);
    sourceTime.Set(6, 8, false);
    sourceTime.SetFlagged(1);

    CPasteAssociationsMap map;
    EXPECT_EQ(source.PasteInto(*s.Measure(0, 0), s.direct, map), key);
    EXPECT_EQ(key->GetCount(), 2);
    EXPECT_EQ(key->GetKind(), CKeySignatureChunk::kFlats);
    EXPECT_TRUE(key->ShowsCourtesy());
    EXPECT_TRUE(key->IsFlagged());
    CKeySignatureChunk* inserted = source.PasteInto(*s.Measure(0, 2), s.direct, map);
    ASSERT_NE(inserted, nullptr);
    EXPECT_NE(inserted, key);
    EXPECT_EQ(s.Measure(0, 3)->GetKeySignatureChunk(), inserted);
    EXPECT_EQ(s.Measure(0, 1)->GetKeySignatureChunk(), key);
    EXPECT_EQ(map.FindPastedObject(900), inserted);

    EXPECT_EQ(sourceTime.PasteInto(*s.Bar(0), s.direct, map), time);
    EXPECT_EQ(time->GetNumerator(), 6);
    EXPECT_EQ(time->GetBarLength(), 129024);
    EXPECT_TRUE(time->IsFlagged());
    CTimeSignatureChunk* later = sourceTime.PasteInto(*s.Bar(2), s.direct, map);
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later, time);
    EXPECT_EQ(s.Bar(3)->GetTimeSignatureChunk(), later);
    EXPECT_EQ(s.Bar(1)->GetTimeSignatureChunk(), time);
    EXPECT_FALSE(later->ShowsCourtesy());
    EXPECT_TRUE(later->IsFlagged());
}

// A head on the staff above pasted into a part's top staff lands on its own staff; pasted at a
// position it keeps its sound under the target's clef.
TEST(NotePaste, StaffBitsAndSoundUnderAnotherClef) {
    symtest::Score s(2, 2);
    CVerticalEventChunk* low = s.AddSlice(s.Measure(1, 0), 0x1000);
    CNoteChunk* high = s.AddChord(low, 4, {Above(2)})->GetNotes()[0];
    high->SetParam(CNoteChunk::kParamAccidental, ly::kSharp | 0x04);
    high->SetParam(CNoteChunk::kParamVelocity, 99);
    high->SetParam(CNoteChunk::kParamHeadShape, 2);
    CStemChunk* top = s.AddChord(s.AddSlice(s.Measure(0, 1), 0x1000), 4, {});
    CStemChunk* bottom = s.AddChord(s.AddSlice(s.Measure(1, 1), 0x1000), 4, {});
    CPasteAssociationsMap map;
    CNoteChunk* onTop = high->PasteInto(*top, s.direct, map, nullptr);
    ASSERT_NE(onTop, nullptr);
    EXPECT_EQ(onTop->GetStep(), Own(2));
    EXPECT_EQ(onTop->GetAccidental(), ly::kSharp | 0x04);
    EXPECT_EQ(onTop->GetParam(CNoteChunk::kParamVelocity), 99);
    EXPECT_EQ(onTop->GetParam(CNoteChunk::kParamHeadShape), 2);
    EXPECT_EQ(map.FindPastedObject(high->GetObjectId()), onTop);
    CNoteChunk* below = high->PasteInto(*bottom, s.direct, map, nullptr);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->GetStep(), Above(2));

    // The B of a treble staff under one flat sounds B-flat; under a bass clef the pasted head
    // moves to the B-flat of that staff, which the key already flattens.
    symtest::Score k(1, 2);
    k.AddKey(k.Measure(0, 0), 1, CKeySignatureChunk::kFlats);
    k.AddClef(k.Measure(0, 1), 0, CClefChunk::kBass);
    CNoteChunk* b = k.AddChord(k.AddSlice(k.Measure(0, 0), 0x1000), 4, {Own(4)})->GetNotes()[0];
    b->RefreshDiatonicIndex();
    b->RefreshKeyAlteration();
    ASSERT_EQ(b->GetPitch(), 70);
    CStemChunk* target = k.AddChord(k.AddSlice(k.Measure(0, 1), 0x1000), 4, {});
    PasteOptions atPosition;
    CNoteChunk* kept = b->PasteInto(*target, k.direct, map, &atPosition);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetStep(), Own(16));
    EXPECT_EQ(kept->GetAccidental(), 0);
    EXPECT_EQ(kept->GetPitch(), 70);
    // A bar paste brings its clefs along: the head keeps its step.
    PasteOptions bars;
    bars.barPaste = 1;
    EXPECT_EQ(b->PasteInto(*target, k.direct, map, &bars)->GetStep(), Own(4));
}

}  // namespace
