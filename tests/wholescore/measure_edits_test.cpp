// The edits of one measure on the whole score of the round-trip test: each is one undo step that
// undoes to the file's bytes and redoes to the bytes after it; key signatures and clefs carried
// along the staff; parameters copied between normal and ossia staves; deleting, splitting,
// rescaling, merging and pasting measures.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "score/paste_map.h"
#include "tests/wholescore/edited_score.h"

namespace measure_edits_test {

using namespace edited;

// One row for the undo test below. An edit works on the score it is handed and records through
// that score's txn.
struct Case {
    const char* name;
    std::function<void(Edited&)> edit;
};

// The right hand (staff 1) and the left hand (staff 2) of the piano; staff 0 is an ossia staff.
CMeasure* Right(Edited& e, int bar) { return e.M(e.Piano(), 1, bar); }
// These look a bar up by its number at the time of the call, so after a bar is inserted or deleted
// the same number can give another measure, or null.
CMeasure* Left(Edited& e, int bar) { return e.M(e.Piano(), 2, bar); }
CMeasure* Ossia(Edited& e, int bar) { return e.M(e.Piano(), 0, bar); }

// 0 stands for no clef. Any other argument must really be a clef chunk, because the cast is not
// checked.
int ClefKind(CMeasureChunk* clef) { return clef ? static_cast<CClefChunk*>(clef)->GetKind() : 0; }

// The edits do not build on each other: each one gets the score fresh from the file, so rows can
// be added or reordered freely.
const std::vector<Case>& Edits() {
    static const std::vector<Case> cases = {
        {"key changed, carried on",
         [](Edited& e) { Right(e, 0)->SetKeySignature(e.txn, 4, CKeySignatureChunk::kSharps, true); }},
        {"key changed for all that share it",
         [](Edited& e) { Right(e, 0)->SetKeySignature(e.txn, 4, CKeySignatureChunk::kSharps, false); }},
        {"key of its own in a measure that shared one",
         [](Edited& e) { Left(e, 1)->SetKeySignature(e.txn, 5, CKeySignatureChunk::kFlats, true); }},
        {"clef over a whole measure",
         [](Edited& e) { Right(e, 1)->SetClefInRange(e.txn, CClefChunk::kBass, -1, -1); }},
        {"clef over part of a measure",
         [](Edited& e) { Right(e, 0)->SetClefInRange(e.txn, CClefChunk::kAlto, 0x2000, 0x5000); }},
        {"clef range over a clef change",
         [](Edited& e) { Left(e, 2)->SetClefInRange(e.txn, CClefChunk::kTenor, 0x1000, -1); }},
        {"start clef kind", [](Edited& e) { Left(e, 0)->SetStartClefKind(e.txn, CClefChunk::kTenor); }},
        {"start clef of a later measure",
         [](Edited& e) { Right(e, 2)->SetStartClefKind(e.txn, CClefChunk::kAlto); }},
        {"parameters to an ossia measure",
         [](Edited& e) { Right(e, 1)->CopyParamsTo(Ossia(e, 1), e.txn, true); }},
        {"parameters from a hidden ossia measure",
         [](Edited& e) { Ossia(e, 2)->CopyParamsTo(Left(e, 2), e.txn, true); }},
        {"empty repeat", [](Edited& e) { Right(e, 0)->MakeEmptyRepeat(e.txn); }},
        {"multi-measure rest removed", [](Edited& e) { Right(e, 3)->RemoveMultiRest(e.txn); }},
        {"key and clef carried into the next bar",
         [](Edited& e) { Left(e, 0)->CarryKeyAndClefTo(e.txn, Left(e, 1)); }},
        {"measure owning key and clef deleted", [](Edited& e) { Left(e, 0)->Delete(e.txn); }},
        {"measure with a repeat sign deleted", [](Edited& e) { Right(e, 1)->Delete(e.txn); }},
        {"measure with a clef change deleted", [](Edited& e) { Left(e, 2)->Delete(e.txn); }},
        {"measure cleared and hidden", [](Edited& e) { Right(e, 0)->Clear(e.txn, true); }},
        {"selection deleted",
         [](Edited& e) {
             // Three depths of selection are deleted together: one chord inside a slice, a whole
             // slice, and all the chunks of the next bar. Each measure removes only its own part,
             // hence the loop over both bars.
             e.Voice<CStemChunk>(e.Slice(0), 0)->Select();
             e.Slice(2)->Select();
             for (CMeasureChunk* chunk : Right(e, 1)->GetChunks()) chunk->Select();
             for (CMeasure* m : {Right(e, 0), Right(e, 1)}) m->DeleteSelection(e.txn);
         }},
        {"whole measure selected and deleted",
         [](Edited& e) {
             // Selects the measure as a whole instead of chunk by chunk, the other way into
             // DeleteSelection.
             Right(e, 0)->SetWholeSelected();
             Right(e, 0)->DeleteSelection(e.txn);
         }},
        {"chunks in a range deleted",
         [](Edited& e) { Right(e, 1)->DeleteChunksInRange(e.txn, 0, 0x100, 0x4000, false); }},
        {"chunks of a kind deleted",
         [](Edited& e) { Right(e, 0)->DeleteChunksOfTag(e.txn, tags::kVertical, true); }},
        {"measure split into a new bar",
         [](Edited& e) {
             // The new bar has to exist before the split, because from here on Right(e, 1) means
             // the empty measure that takes the second half. The former bar 1 is now bar 2.
             e.Piano()->GetGrid()->InsertSystem(e.txn, 1, true);
             CMeasure* m = Right(e, 0);
             m->SplitAt(m->GetContentLeft() + m->GetContentWidth() / 2, Right(e, 1), e.txn);
         }},
        {"positions rescaled", [](Edited& e) { Right(e, 0)->ScalePositions(0x1000, 0x4000, e.txn); }},
        {"measures merged", [](Edited& e) { Right(e, 0)->MergeWith(Right(e, 1), e.txn, false); }},
        {"measures merged keeping positions",
         [](Edited& e) { Right(e, 1)->MergeWith(Right(e, 2), e.txn, true); }},
        {"slices aligned to another measure",
         [](Edited& e) { Right(e, 0)->MapSliceTimes(e.txn, Left(e, 3)); }},
        {"measure pasted into another",
         [](Edited& e) {
             // The map is filled by the paste and looked at by nobody here; it may go at the end
             // of the edit because undo and redo do not need it.
             CPasteAssociationsMap map;
             Right(e, 1)->CopyInto(Left(e, 2), e.txn, map, nullptr, 0x2000);
         }},
        {"first measure pasted with key and clef",
         [](Edited& e) {
             CPasteAssociationsMap map;
             PasteOptions options;
             options.barPaste = 1;
             Right(e, 0)->CopyInto(Left(e, 1), e.txn, map, &options, 0);
         }},
    };
    return cases;
}

TEST(MeasureEdits, EveryEditUndoesAndRedoesToTheSameBytes) {
    for (const Case& c : Edits()) {
        SCOPED_TRACE(c.name);
        // A fresh score for each row, so that the bytes to return to are those of the file.
        Edited e;
        ExpectUndoRedoBytes(e, c.edit);
    }
}

// ---------------------------------------------------------------- keys and clefs along the staff

struct KeyState {
    // A count of -1 means no key at all, which keeps it apart from a key without accidentals.
    int count, kind;
    bool owns;
};

// Ownership is asked of the measure and not of the key, since several bars can share one key chunk
// and only one of them owns it.
KeyState KeyOf(Edited& e, CMeasure* m) {
    CKeySignatureChunk* key = e.Key(m);
    return key ? KeyState{key->GetCount(), key->GetKind(), m->OwnsKeySignature()} : KeyState{-1, -1, false};
}

TEST(MeasureEdits, AKeyCarriedOnStopsAtTheNextBarAndOneNotCarriedOnChangesTheRun) {
    // Bars 0 and 1 of the right hand share two flats; bar 2 owns three sharps.
    struct Row {
        bool carryOn;
        KeyState bar0, bar1, bar2;
    };
    const int sharps = CKeySignatureChunk::kSharps, flats = CKeySignatureChunk::kFlats;
    // Four sharps are set on bar 0. Carried on, bar 1 gets a key of its own with the old two
    // flats; not carried on, bar 1 goes on sharing bar 0's key and shows four sharps without
    // owning them. Bar 2 has its own key and stays at three sharps both times.
    const Row rows[] = {
        {true, {4, sharps, true}, {2, flats, true}, {3, sharps, true}},
        {false, {4, sharps, true}, {4, sharps, false}, {3, sharps, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.carryOn);
        Edited e;
        e.txn.Begin(1);
        CChunk* key = Right(e, 0)->SetKeySignature(e.txn, 4, sharps, row.carryOn);
        e.txn.End();
        EXPECT_EQ(key, Right(e, 0)->GetKeySignatureChunk());
        int bar = 0;
        for (const KeyState& expected : {row.bar0, row.bar1, row.bar2}) {
            // bar has already moved on when the checks run, so their messages print bar - 1.
            const KeyState got = KeyOf(e, Right(e, bar++));
            EXPECT_EQ(got.count, expected.count) << bar - 1;
            EXPECT_EQ(got.kind, expected.kind) << bar - 1;
            EXPECT_EQ(got.owns, expected.owns) << bar - 1;
        }
        // The same key again records nothing.
        const std::size_t groups = e.undo.GetGroupCount();
        e.txn.Begin(1);
        Right(e, 0)->SetKeySignature(e.txn, 4, sharps, row.carryOn);
        e.txn.End();
        EXPECT_EQ(e.undo.GetGroupCount(), groups);
    }
}

TEST(MeasureEdits, AClefOverAWholeMeasureGivesTheNextMeasureTheOldClef) {
    Edited e;
    e.txn.Begin(1);
    // -1 for both ends means the whole measure, so the new clef stands at position 0.
    CMeasureChunk* bass = Right(e, 1)->SetClefInRange(e.txn, CClefChunk::kBass, -1, -1);
    e.txn.End();
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->GetPosition(), 0);
    EXPECT_EQ(ClefKind(Right(e, 1)->GetStartClef()), CClefChunk::kBass);
    // FindStartClef looks for a clef standing in this very bar, while GetStartClef also gives one
    // carried from earlier. Bar 2 must have a real treble clef put into it; bar 3 then merely
    // inherits it.
    CMeasureChunk* restored = Right(e, 2)->FindStartClef();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(ClefKind(restored), CClefChunk::kTreble);
    EXPECT_EQ(ClefKind(Right(e, 3)->GetStartClef()), CClefChunk::kTreble);
}

TEST(MeasureEdits, AClefOverPartOfAMeasureRestoresTheClefAtItsEnd) {
    Edited e;
    e.txn.Begin(1);
    Right(e, 0)->SetClefInRange(e.txn, CClefChunk::kAlto, 0x2000, 0x5000);
    // The kind already in force inserts nothing.
    EXPECT_EQ(Right(e, 1)->SetClefInRange(e.txn, CClefChunk::kTreble, 0x1000, 0x2000), nullptr);
    e.txn.End();
    std::vector<std::pair<std::int32_t, int>> clefs;
    for (CMeasureChunk* chunk : Right(e, 0)->GetChunks())
        if (chunk->GetTypeTag() == tags::kClef) clefs.emplace_back(chunk->GetPosition(), ClefKind(chunk));
    // The range 0x2000 to 0x5000 gives two new clefs: the alto where it starts and the treble
    // again where it ends. The clef at 0 was there before, and bar 1 needs none because the treble
    // is back before the barline.
    const std::vector<std::pair<std::int32_t, int>> expected = {
        {0, CClefChunk::kTreble}, {0x2000, CClefChunk::kAlto}, {0x5000, CClefChunk::kTreble}};
    EXPECT_EQ(clefs, expected);
    EXPECT_EQ(Right(e, 1)->FindFirstChunk(tags::kClef), nullptr);
}

TEST(MeasureEdits, RedundantClefsGoAtTheStartOfAMeasureButNotInItsMiddle) {
    Edited e;
    // A transaction without an undo stack, so that preparing the score does not become an undo
    // step of its own.
    CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
    plain.Begin(0);
    CMeasure* m = Right(e, 1);
    InsertClefChunk(plain, m, 0, plain.NextObjectId());
    InsertClefChunk(plain, m, 0x3000, plain.NextObjectId());
    CClefChunk* bass = InsertClefChunk(plain, m, 0x6000, plain.NextObjectId());
    bass->ChangeKind(plain, CClefChunk::kBass);
    plain.End();
    e.txn.Begin(1);
    m->RemoveRedundantClefs(e.txn);
    e.txn.End();
    std::vector<std::int32_t> positions;
    for (CMeasureChunk* chunk : m->GetChunks())
        if (chunk->GetTypeTag() == tags::kClef) positions.push_back(chunk->GetPosition());
    // The clef at 0 is removed, the one at 0x3000 stays because it stands inside the bar, and the
    // bass clef stays because it changes the kind in force.
    EXPECT_EQ(positions, (std::vector<std::int32_t>{0x3000, 0x6000}));
    EXPECT_EQ(ClefKind(m->GetEndClef()), CClefChunk::kBass);
}

TEST(MeasureEdits, ADeletedMeasurePassesItsKeyAndClefChangeOn) {
    for (bool undoable : {true, false}) {
        SCOPED_TRACE(undoable);
        Edited e;
        CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
        // The same deletion is run with and without undo recording; the key and the clef have to
        // be passed on either way.
        CEditTransaction& txn = undoable ? e.txn : plain;
        // The left hand's bar 2 changes to the alto clef in its middle and owns three sharps.
        txn.Begin(1);
        Left(e, 2)->Delete(txn);
        txn.End();
        // Deleting a measure leaves a gap in its staff and does not move the later bars up, so bar
        // 3 is still found under 3.
        EXPECT_EQ(Left(e, 2), nullptr);
        const KeyState key = KeyOf(e, Left(e, 3));
        EXPECT_EQ(key.count, 3);
        EXPECT_EQ(key.kind, CKeySignatureChunk::kSharps);
        EXPECT_TRUE(key.owns);
        // What is passed on is the clef in force at the deleted bar's end, the alto from its
        // middle, not the one it began with.
        EXPECT_EQ(ClefKind(Left(e, 3)->FindStartClef()), CClefChunk::kAlto);
    }
}

// ---------------------------------------------------------------- parameters

TEST(MeasureEdits, ParametersScaleBetweenNormalAndOssiaStaves) {
    struct Row {
        const char* name;
        int fromStaff, toStaff;
        std::int32_t top, bottom, line;
        std::int32_t toTop, toBottom, toLine;
    };
    // To an ossia staff the distances go to a quarter and the line value to three quarters, cut to
    // whole numbers: 2286 / 4 gives 571 and 609 * 3 / 4 gives 456. Back again they are 571 * 4 =
    // 2284 and 456 * 4 / 3 = 608, so a round trip does not restore the first values. Between
    // staves of one kind nothing is scaled.
    const Row rows[] = {
        {"normal to ossia", 1, 0, 2286, 2286, 609, 571, 571, 456},
        {"ossia to normal", 0, 2, 571, 571, 456, 2284, 2284, 608},
        {"normal to normal", 1, 2, 2286, 100, 609, 2286, 100, 609},
        {"ossia to ossia", 0, 0, 571, 571, 456, 571, 571, 456},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Edited e;
        CMeasure* from = e.M(e.Piano(), row.fromStaff, 3);
        // The ossia to ossia row names the same staff twice, so it copies from bar 3 to bar 2
        // instead of onto itself.
        CMeasure* to = e.M(e.Piano(), row.toStaff, row.fromStaff == row.toStaff ? 2 : 3);
        from->SetParamValue(0, row.top);
        from->SetParamValue(1, row.bottom);
        from->SetParamValue(2, row.line);
        // Parameter 3 is not a length to be scaled and must arrive unchanged in all four rows.
        from->SetParamValue(3, 0x1234);
        e.txn.Begin(1);
        from->CopyParamsTo(to, e.txn, false);
        e.txn.End();
        EXPECT_EQ(to->GetParam(0), row.toTop);
        EXPECT_EQ(to->GetParam(1), row.toBottom);
        EXPECT_EQ(to->GetParam(2), row.toLine);
        EXPECT_EQ(to->GetParam(3), 0x1234);
    }
}

// ---------------------------------------------------------------- reshaping

std::vector<std::int32_t> Positions(CMeasure* m) {
    // One entry for each chunk in list order, so chunks that share a position show up as repeated
    // numbers.
    std::vector<std::int32_t> positions;
    for (CMeasureChunk* chunk : m->GetChunks()) positions.push_back(chunk->GetPosition());
    return positions;
}

TEST(MeasureEdits, SplittingAtTheMiddleStretchesBothHalvesOverTheBar) {
    Edited e;
    CMeasure* m = Right(e, 0);
    // Fixes the starting positions, because the expected numbers after the split are worked out
    // from these.
    ASSERT_EQ(Positions(m),
              (std::vector<std::int32_t>{0, 0, 0x100, 0x400, 0x800, 0x3000, 0x4000, 0x6000, 0x7800}));
    e.txn.Begin(1);
    e.Piano()->GetGrid()->InsertSystem(e.txn, 1, true);
    CMeasure* fresh = Right(e, 1);
    m->SplitAt(m->GetContentLeft() + m->GetContentWidth() / 2, fresh, e.txn);
    e.txn.End();
    // The cut is at 0x4000, and each half is stretched to twice its size. On the left 0x100
    // becomes 0x200 and 0x3000 becomes 0x6000; on the right 0x4000 becomes 0, 0x6000 becomes
    // 0x4000 and 0x7800 becomes 0x7000.
    EXPECT_EQ(Positions(m), (std::vector<std::int32_t>{0, 0, 0x200, 0x800, 0x1000, 0x6000}));
    EXPECT_EQ(Positions(fresh), (std::vector<std::int32_t>{0, 0x4000, 0x7000}));
}

TEST(MeasureEdits, MergingRescalesBothMeasuresByTheirBarWidths) {
    Edited e;
    // Bar 0 is 21336 wide and bar 1 15000: the join lies at 21336 / 36336 of the bar, 19240.
    CMeasure* left = Right(e, 0);
    CMeasure* right = Right(e, 1);
    ASSERT_EQ(Positions(right), (std::vector<std::int32_t>{0, 0, 0, 0, 0x1000, 0x2000, 0x4000}));
    e.txn.Begin(1);
    left->MergeWith(right, e.txn, false);
    e.txn.End();
    // Left positions become p * 19240 / 32768, rounded down: 0x400 gives 601. Right ones become
    // 19240 + p * 13528 / 32768, where 13528 is the rest of the bar: 0x1000 gives 19240 + 1691 =
    // 20931.
    EXPECT_EQ(Positions(left), (std::vector<std::int32_t>{0, 0, 150, 601, 1202, 7215, 9620, 14430, 18037,
                                                          19240, 19240, 19240, 19240, 20931, 22622, 26004}));
    EXPECT_TRUE(right->GetChunks().empty());
    // Only the right measure had the repeat sign.
    EXPECT_FALSE(left->IsRepeatLast());
}

TEST(MeasureEdits, DeletingInARangeTakesBothEndsAndTheTagAsked) {
    // The right hand's bar 0: clef and metronome mark at 0, tempo word 0x100, slices 0x400,
    // 0x3000, 0x4000 and 0x6000, text 0x800, breath mark 0x7800.
    struct Row {
        // left holds the positions that remain after the deletion, and a tag of 0 means chunks of
        // every kind.
        const char* name;
        TypeTag tag;
        std::int32_t from, to;
        std::vector<std::int32_t> left;
    };
    // The first row loses 0x400, 0x800 and 0x3000, both ends included. With the slice tag the text
    // at 0x800 survives although it is in the range. 0x401 to 0x7FF falls just between two chunks,
    // so an end taken one too wide would show.
    const Row rows[] = {
        {"all kinds, ends included", 0, 0x400, 0x3000, {0, 0, 0x100, 0x4000, 0x6000, 0x7800}},
        {"slices only", tags::kVertical, 0x400, 0x4000, {0, 0, 0x100, 0x800, 0x6000, 0x7800}},
        {"a range beyond both ends", 0, -5, 0x9000, {}},
        {"an empty range", 0, 0x401, 0x7FF, {0, 0, 0x100, 0x400, 0x800, 0x3000, 0x4000, 0x6000, 0x7800}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Edited e;
        e.txn.Begin(1);
        Right(e, 0)->DeleteChunksInRange(e.txn, row.tag, row.from, row.to, false);
        e.txn.End();
        EXPECT_EQ(Positions(Right(e, 0)), row.left);
    }
}

TEST(MeasureEdits, AnEmptyRepeatIsShownEmptyAndCarriesTheSign) {
    Edited e;
    CMeasure* m = Ossia(e, 2);
    // A hidden measure is included on purpose: the repeat sign has to make it visible.
    ASSERT_FALSE(m->IsShown());
    Right(e, 0)->MakeEmptyRepeat(e.txn);
    m->MakeEmptyRepeat(e.txn);
    for (CMeasure* done : {Right(e, 0), m}) {
        EXPECT_TRUE(done->GetChunks().empty());
        EXPECT_TRUE(done->IsShown());
        EXPECT_TRUE(done->IsRepeatLast());
    }
    // There is no Begin or End around the two calls, and each makes an undo step of its own.
    ASSERT_EQ(e.undo.GetGroupCount(), 2u);
}

TEST(MeasureEdits, DetachingAllChunksEmptiesTheMeasureWithoutAnUndoStep) {
    Edited e;
    CMeasure* m = Right(e, 1);
    ObjectList removed;
    // The seven chunks of the bar are handed over in the list. No transaction is passed in, so
    // nothing can be undone; the measure also loses its repeat sign and is hidden.
    m->DetachAllChunks(&removed, true);
    EXPECT_TRUE(m->GetChunks().empty());
    EXPECT_EQ(removed.size(), 7u);
    EXPECT_FALSE(m->IsRepeatLast());
    EXPECT_FALSE(m->IsShown());
    EXPECT_EQ(e.undo.GetGroupCount(), 0u);
}

TEST(MeasureEdits, MarkingVoicesMarksTheirChunksAndTheSlicesThatHoldThem) {
    for (bool slicesOnly : {false, true}) {
        SCOPED_TRACE(slicesOnly);
        Edited e;
        CMeasure* m = Right(e, 0);
        // Everything is marked first, so that MarkVoices has to clear the marks of the other
        // voices and leave alone what belongs to no voice.
        m->SetMarked(true);
        const int voices[] = {1};
        m->MarkVoices(voices, 1, true, slicesOnly);
        int marked = 0;
        for (CMeasureChunk* chunk : m->GetChunks()) {
            auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
            if (!slice) {
                EXPECT_TRUE(chunk->IsMarked());
                continue;
            }
            for (int slot = 0; slot < 4; ++slot)
                if (CDurationChunk* c = slice->GetVoiceChunk(slot)) {
                    EXPECT_EQ(c->IsMarked(), c->GetVoice() == 1);
                    marked += c->IsMarked() ? 1 : 0;
                }
        }
        // Makes sure that the loop met a chunk of voice 1 at all; otherwise the checks on the
        // voices could pass without testing anything.
        EXPECT_GT(marked, 0);
        // The key signature is not among the measure's chunks, so the loop does not reach it.
        EXPECT_TRUE(m->GetKeySignatureChunk()->IsMarked());
    }
}

TEST(MeasureEdits, ACarriedClefStandsAtTheStartWithTheCopiedKind) {
    Edited e;
    // The left hand changes to the alto clef inside bar 2; bar 3 carries it.
    CMeasure* m = Left(e, 3);
    ASSERT_EQ(m->FindStartClef(), nullptr);
    // Takes no transaction, so the caller supplies the id, drawn from the document's counter to
    // keep it unique. The source is the clef at the end of bar 2, the alto, and not the one that
    // bar starts with.
    CMeasureChunk* clef = m->AddCarriedClef(Left(e, 2)->GetEndClef(), ++e.grid.doc.counter);
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->GetMeasure(), m);
    EXPECT_EQ(m->FindStartClef(), clef);
    EXPECT_EQ(m->GetStartClef(), clef);
    // It is the bar's only clef, so the clef at the start and the one in force at the end are the
    // same chunk.
    EXPECT_EQ(m->GetEndClef(), clef);
    EXPECT_EQ(ClefKind(clef), CClefChunk::kAlto);
}

TEST(MeasureEdits, APasteIntoAStaffsFirstMeasureBringsItTheStaffsFirstClefAndKey) {
    Edited e;
    // The ossia staff has no clef and no key; give its bar 2 a bass clef and bar 3 one sharp.
    CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
    plain.Begin(0);
    CClefChunk* later = InsertClefChunk(plain, Ossia(e, 2), 0x2000, plain.NextObjectId());
    later->ChangeKind(plain, CClefChunk::kBass);
    InsertKeySignatureChunk(plain, plain.NextObjectId(), Ossia(e, 3))
        ->Change(plain, 1, CKeySignatureChunk::kSharps, false);
    plain.End();
    CPasteAssociationsMap map;
    e.txn.Begin(1);
    Right(e, 1)->CopyInto(Ossia(e, 0), e.txn, map, nullptr, 0);
    e.txn.End();
    CMeasure* first = Ossia(e, 0);
    // The staff's first clef stood in bar 2 and now stands at the start of bar 0. It is moved and
    // not copied, which is why bar 2 has none afterwards.
    EXPECT_EQ(ClefKind(first->FindStartClef()), CClefChunk::kBass);
    EXPECT_EQ(Ossia(e, 2)->FindFirstChunk(tags::kClef), nullptr);
    const KeyState key = KeyOf(e, first);
    EXPECT_EQ(key.count, 1);
    EXPECT_EQ(key.kind, CKeySignatureChunk::kSharps);
    EXPECT_TRUE(key.owns);
    // The next test pastes the same bar onto a normal staff and also gets 3000. A paste thus does
    // not scale the distances for an ossia staff as CopyParamsTo does, which would make 750 of it.
    EXPECT_EQ(first->GetParam(0), 3000);
    EXPECT_EQ(first->GetParam(2), 500);
    EXPECT_TRUE(first->IsRepeatLast());
    // The map records the staves along with the measures, from the source staff's id to the staff
    // pasted into.
    EXPECT_EQ(map.FindPastedObject(e.Staff(e.Piano(), 1)->GetObjectId()), e.Staff(e.Piano(), 0));
}

TEST(MeasureEdits, APasteWithAnOffsetPastTheBarLandsInALaterMeasure) {
    Edited e;
    CPasteAssociationsMap map;
    e.txn.Begin(1);
    // A bar is 0x8000 long, so an offset of 0x10000 is two whole bars: aimed at bar 0, the paste
    // lands in bar 2 and bar 0 stays as it was.
    Right(e, 1)->CopyInto(Left(e, 0), e.txn, map, nullptr, 0x10000);
    e.txn.End();
    EXPECT_TRUE(Left(e, 2)->IsRepeatLast());
    EXPECT_FALSE(Left(e, 0)->IsRepeatLast());
    EXPECT_EQ(map.FindMeasure(Right(e, 1)->GetObjectId(), 0), Left(e, 2));
    EXPECT_EQ(Left(e, 2)->GetParam(0), 3000);
    // Past the staff's last measure nothing happens.
    CPasteAssociationsMap none;
    const std::size_t groups = e.undo.GetGroupCount();
    e.txn.Begin(1);
    // Two bars on from bar 2 would be bar 4, which the staff does not have. Neither an undo step
    // nor an entry in the map may come of it.
    Right(e, 1)->CopyInto(Left(e, 2), e.txn, none, nullptr, 0x10000);
    e.txn.End();
    EXPECT_EQ(e.undo.GetGroupCount(), groups);
    EXPECT_EQ(none.GetMeasures().size(), 0u);
}

}  // namespace measure_edits_test
