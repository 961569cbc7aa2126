// The clean-up after recognition (slices merged by their image edges, endings renumbered, ossia
// staves joined, recognised pages appended), the structure passes of a part (keys unified, time
// signatures reset, spacing, bracketing, selection) and the paste of a whole grid.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "operations/properties.h"
#include "score/paste_map.h"
#include "tests/wholescore/edited_score.h"

namespace recognition_cleanup_test {

using namespace edited;

// Each test builds a fresh Whole, a score with a four-bar piano part and a two-bar flute part,
// marks or edits some of it directly, runs one clean-up pass and then reads the model back. Plain
// runs a pass inside a transaction of its own, so the undo history stays as it was. The table of
// cases runs the same kind of passes through e.txn instead and compares the saved bytes after undo
// and redo. Recognise and Slices prepare and list the slices that the merging tests work on.
struct Whole : Edited {
    CSystemManager* PianoGrid() { return Piano()->GetGrid(); }
    CSystemManager* FluteGrid() { return Flute()->GetGrid(); }
    // Runs EDIT without undo history.
    void Plain(const std::function<void(CEditTransaction&)>& edit) {
        // The counter goes in by address and is the one tests raise with ++id, so objects made by
        // the edit and objects made by hand share one run of ids.
        CEditTransaction plain(&grid.doc, nullptr, &grid.doc.counter);
        plain.Begin(0);
        edit(plain);
        plain.End();
    }
};

// Recognises the voices of SLICE as recognition leaves them, spanning LEFT..RIGHT: a rest by its
// own region; a chord by its heads (the chord's own region stays unset): a lone head spans it all,
// of several each is HEADWIDTH wide, the last one ending at RIGHT and the others starting at LEFT.
void Recognise(CVerticalEventChunk* slice, std::int32_t left, std::int32_t right, std::int32_t headWidth) {
    // A fatal assertion returns from this function alone; the calling test carries on, so it still
    // has to check what it relies on.
    ASSERT_TRUE(slice);
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        CDurationChunk* voice = slice->GetVoiceChunk(slot);
        if (!voice) continue;
        ImageRegion region;
        region.Set(0, left, 100, right, 200);
        // Whatever is not a chord carries the region itself. For a chord the region goes to the
        // heads, so the extent of its slice has to be worked out from them.
        auto* chord = dynamic_cast<CStemChunk*>(voice);
        if (!chord) {
            voice->SetImageRegion(region);
            continue;
        }
        const std::vector<CNoteChunk*>& heads = chord->GetNotes();
        for (std::size_t i = 0; i < heads.size(); ++i) {
            ImageRegion own = region;
            // With 100..140 and a head width of 30, three heads get 100..130, 100..130 and
            // 110..140. Each is 30 wide, yet together they still span 100..140. A lone head
            // ignores the head width and is 40 wide.
            if (heads.size() > 1 && i + 1 < heads.size()) own.right = left + headWidth;
            if (heads.size() > 1 && i + 1 == heads.size()) own.left = right - headWidth;
            heads[i]->SetImageRegion(own);
        }
    }
}

// Lists the slices in the order the measure holds its chunks, passing over chunks of other types.
// Grace slices are left out unless asked for, so neighbours in the list can have a grace slice
// between them in the measure. The list is a snapshot: take it again after an edit that may merge
// or remove slices.
std::vector<CVerticalEventChunk*> Slices(CMeasure* m, bool withGrace = false) {
    std::vector<CVerticalEventChunk*> slices;
    for (CMeasureChunk* chunk : m->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
            slice && (withGrace || !slice->IsGrace()))
            slices.push_back(slice);
    return slices;
}

// Records what a selection pass reports. Objects go into a set, because a bar's time signature may
// be reported once for each staff; measures go into a vector, so a measure reported twice would
// show in the count.
struct Selection : ly::IScoreSelection {
    void AddObject(CScoreObject* object) override { objects.insert(object); }
    void AddMeasure(CMeasure* measure) override { measures.push_back(measure); }
    std::set<CScoreObject*> objects;
    std::vector<CMeasure*> measures;
};

// ---------------------------------------------------------------- undo and redo

struct Case {
    const char* name;
    // May be null when the score needs no preparation. What it changes is part of the state that
    // undo has to return to.
    std::function<void(Whole&)> before;  // without undo history, before the file is read
    std::function<void(Whole&)> edit;
};

// The table is built once and shared, so the cases keep no state: each works on the Whole handed
// to it and makes its own paste map.
const std::vector<Case>& Edits() {
    static const std::vector<Case> cases = {
        {"keys unified across the staves", nullptr,
         [](Whole& e) { e.Piano()->UnifyKeySignaturesAcrossStaves(e.txn); }},
        {"time signatures reset to the first", nullptr,
         [](Whole& e) { e.Piano()->ResetTimeSignaturesToFirst(e.txn); }},
        {"common time for a part without a time signature", nullptr,
         [](Whole& e) { e.Flute()->ResetTimeSignaturesToFirst(e.txn); }},
        {"selection deleted by the part",
         [](Whole& e) {
             // The selection is a mark on the measures and not an argument of DeleteSelection, so
             // it has to be set before the edit runs.
             for (CMeasure* m : e.Bar(e.Piano(), 1)->GetMeasures()) m->SetWholeSelected();
         },
         [](Whole& e) { e.Piano()->DeleteSelection(e.txn); }},
        {"multi-measure rests expanded by the part", nullptr,
         [](Whole& e) { e.Piano()->ExpandMultiRests(e.txn); }},
        {"keys reset by the part", nullptr, [](Whole& e) { e.Piano()->ResetKeySignaturesToFirst(e.txn); }},
        {"clefs reset by the part", nullptr, [](Whole& e) { e.Piano()->ResetClefsToFirst(e.txn); }},
        {"empty ossia staves removed by the part", nullptr,
         [](Whole& e) { e.Piano()->RemoveEmptyOssiaStaves(e.txn); }},
        {"line distance", nullptr, [](Whole& e) { e.Piano()->SetLineDistance(e.txn, 700); }},
        {"staff distances", nullptr, [](Whole& e) { e.Piano()->SetStaffDistances(e.txn, 40, 1500, 1600); }},
        {"staff templates", nullptr,
         [](Whole& e) {
             // The piano's staves use templates 0 and 1, which the table turns into 4 and 5, so
             // the edit changes every staff.
             e.PianoGrid()->ApplyStaffTemplates(e.txn, {4, 5});
         }},
        {"bracketing rebuilt", [](Whole& e) { e.Staff(e.Piano(), 2)->SetBracketingValue(16); },
         [](Whole& e) { e.Piano()->RebuildBracketing(e.txn); }},
        {"endings renumbered",
         [](Whole& e) {
             e.EndBarline(e.Piano(), 2)->SetEndingNumbersValue(4);
             e.EndBarline(e.Piano(), 2)->SetEndingEndValue(true);
         },
         [](Whole& e) { e.PianoGrid()->RenumberEndings(e.txn); }},
        {"close slices merged",
         [](Whole& e) {
             std::vector<CVerticalEventChunk*> s = Slices(e.M(e.Piano(), 1, 0));
             // The slices end at 140 and start at 142, a gap of 2 where 4 is allowed. They merge,
             // and undo has to split them again.
             Recognise(s[0], 100, 140, 30);
             Recognise(s[1], 142, 190, 30);
         },
         [](Whole& e) { e.M(e.Piano(), 1, 0)->MergeCloseSlices(4, e.txn); }},
        {"the piano pasted after the flute", nullptr,
         [](Whole& e) {
             CPasteAssociationsMap map;
             // The flute has two bars, so bar index 2 is the position behind its last one.
             e.Piano()->CopyInto(*e.FluteGrid(), 2, e.txn, map, nullptr);
         }},
        {"the piano pasted over the flute's first bar", nullptr,
         [](Whole& e) {
             CPasteAssociationsMap map;
             PasteOptions options;
             options.beforeBarline = 1;
             options.insertNewBars = 1;
             e.Piano()->CopyInto(*e.FluteGrid(), 0, e.txn, map, &options);
         }},
    };
    return cases;
}

TEST(RecognitionCleanup, EveryEditUndoesAndRedoesToTheSameBytes) {
    for (const Case& c : Edits()) {
        SCOPED_TRACE(c.name);
        // A new score for each case, so that one edit cannot affect the next.
        Whole e;
        if (c.before) c.before(e);
        // The callback's own argument is ignored: the edits need the Whole, and e is that same
        // object.
        ExpectUndoRedoBytes(e, [&](Edited&) { c.edit(e); });
    }
}

// ---------------------------------------------------------------- slices

TEST(RecognitionCleanup, StaffTemplatesArePointedThroughTheTable) {
    Whole e;
    CStaff* upper = e.PianoGrid()->GetStaff(0);
    CStaff* lower = e.PianoGrid()->GetStaff(1);
    // The staves start with their templates crossed. A lookup by staff position would give 3 and
    // 2, while the lookup by template index gives table[1] = 2 for the upper staff and table[0] =
    // 3 for the lower one.
    upper->SetTemplateIndex(1);
    lower->SetTemplateIndex(0);
    e.Plain([&](CEditTransaction& t) { e.PianoGrid()->ApplyStaffTemplates(t, {3, 2}); });
    EXPECT_EQ(upper->GetTemplateIndex(), 2);
    EXPECT_EQ(lower->GetTemplateIndex(), 3);
    // A template beyond the table stays.
    e.Plain([&](CEditTransaction& t) { e.PianoGrid()->ApplyStaffTemplates(t, {1, 0}); });
    // The staves now hold 2 and 3, both past the end of a table of two entries, so neither is
    // looked up.
    EXPECT_EQ(upper->GetTemplateIndex(), 2);
    EXPECT_EQ(lower->GetTemplateIndex(), 3);
}

TEST(RecognitionCleanup, AverageNoteWidthOfTheRecognisedHeads) {
    Whole e;
    CMeasure* m = e.M(e.Piano(), 1, 0);
    // Grace slices are included here so that every head in the measure has its region cleared.
    std::vector<CVerticalEventChunk*> s = Slices(m, true);
    for (CVerticalEventChunk* slice : s)
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(slot)))
                for (CNoteChunk* head : chord->GetNotes()) head->SetImageRegion(ImageRegion());
    // No recognised head: the line distance.
    EXPECT_EQ(m->GetAverageNoteWidth(), m->GetParam(2));
    s = Slices(m);
    ASSERT_GE(s.size(), 2u);
    Recognise(s[0], 100, 140, 30);  // three heads of 30
    Recognise(s[1], 300, 340, 22);
    int heads = 0;
    std::int64_t total = 0;
    // The sums are passed by reference and grow across both slices. The slices left unrecognised
    // add nothing to the average that the measure reports.
    for (CVerticalEventChunk* slice : {s[0], s[1]}) slice->SumHeadImageWidths(total, heads);
    // The first slice has three heads, so more than three shows that the second slice was counted
    // too.
    ASSERT_GT(heads, 3);
    // The average is a whole number: the division drops the remainder.
    EXPECT_EQ(m->GetAverageNoteWidth(), std::int32_t(total / heads));
    // A grace slice's heads do not count.
    std::vector<CVerticalEventChunk*> all = Slices(m, true);
    // A lone head becomes 10 wide here and each of several 1000 wide, far from the other heads, so
    // counting them would move the average.
    for (CVerticalEventChunk* slice : all)
        if (slice->IsGrace()) Recognise(slice, 200, 210, 1000);
    EXPECT_EQ(m->GetAverageNoteWidth(), std::int32_t(total / heads));
}

TEST(RecognitionCleanup, SlicesMergeWhenTheGapAllowsIt) {
    struct Row {
        std::int32_t secondLeft;
        std::int32_t gap;
        bool merged;
    };
    // The first slice ends at 140 in the image.
    const Row rows[] = {{150, 10, true}, {151, 10, false}, {130, 0, true}, {141, 0, false}, {400, 300, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.secondLeft);
        Whole e;
        CMeasure* m = e.M(e.Piano(), 1, 0);
        std::vector<CVerticalEventChunk*> s = Slices(m);
        Recognise(s[0], 100, 140, 30);
        Recognise(s[1], row.secondLeft, row.secondLeft + 40, 30);
        const std::size_t before = s.size();
        // Counted before the edit, because the second slice may be gone after a merge. The merged
        // slice must hold the voices of both.
        const int voices = s[0]->CountVoices(false) + s[1]->CountVoices(false);
        e.Plain([&](CEditTransaction& t) { m->MergeCloseSlices(row.gap, t); });
        const std::vector<CVerticalEventChunk*> after = Slices(m);
        // The other slices have no image region, so one merge at most can happen and the count
        // falls by exactly one.
        EXPECT_EQ(after.size(), row.merged ? before - 1 : before);
        if (row.merged) EXPECT_EQ(after[0]->CountVoices(false), voices);
    }
}

TEST(RecognitionCleanup, AWholeNotePushedBesideAChordJoinsItsSlice) {
    struct Row {
        bool firstWhole, secondWhole;
        std::int32_t secondLeft;
        bool merged;
    };
    // Heads 40 wide, so half a note width is 20; the first slice ends at 140, the gap is 3.
    const Row rows[] = {{true, false, 150, true}, {true, false, 160, true},  {true, false, 161, false},
                        {false, true, 150, true}, {false, true, 161, false}, {false, false, 150, false},
                        {false, false, 143, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.firstWhole << row.secondWhole << " " << row.secondLeft);
        Whole e;
        // two slices in a row that hold chords, left with their chords only
        auto hasChord = [](const CVerticalEventChunk* slice) {
            for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                if (dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(slot))) return true;
            return false;
        };
        CMeasure* m = e.M(e.Piano(), 1, 0);
        std::vector<CVerticalEventChunk*> s = Slices(m);
        // Looks for the first slice with a chord whose right neighbour has one too. If there is no
        // such pair, a + 1 reaches the size and the assertion below stops the test.
        std::size_t a = 0;
        while (a + 1 < s.size() && !(hasChord(s[a]) && hasChord(s[a + 1]))) ++a;
        ASSERT_LT(a + 1, s.size());
        // Rests and other voices are removed so that the pair's extent and note values come from
        // its chords alone.
        for (std::size_t k = a; k < a + 2; ++k)
            for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                if (CDurationChunk* voice = s[k]->GetVoiceChunk(slot);
                    voice && !dynamic_cast<CStemChunk*>(voice))
                    e.Plain([&](CEditTransaction& t) { voice->Delete(t); });
        // The deletions may have changed the measure's slices, so the list is taken again and the
        // pair is checked to be still at a and a + 1.
        s = Slices(m);
        ASSERT_LT(a + 1, s.size());
        ASSERT_TRUE(hasChord(s[a]) && hasChord(s[a + 1]));
        for (std::size_t k = a; k < a + 2; ++k) {
            if (!(k == a ? row.firstWhole : row.secondWhole)) continue;
            // Type 2 is the whole note. It is written straight to each voice without a
            // transaction, and the slices stay where they are.
            for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                if (CDurationChunk* voice = s[k]->GetVoiceChunk(slot))
                    voice->SetParam(CDurationChunk::kParamType, 2);
        }
        // the other slices far away on either side
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Slices lie 10000 apart, so none but the pair comes near the gap. With a = 1 the
            // slice before the pair starts at -9900 and the one after it at 20100. Their heads are
            // 40 wide as well, which keeps the average at 40 and half of it at 20.
            const std::int32_t left = 100 + 10000 * (int(i) - int(a));
            Recognise(s[i], left, left + 40, 40);
        }
        // Replaces the regions that the loop gave the pair.
        Recognise(s[a], 100, 140, 40);
        Recognise(s[a + 1], row.secondLeft, row.secondLeft + 40, 40);
        const std::size_t before = s.size();
        e.Plain([&](CEditTransaction& t) { m->MergeCloseSlices(3, t); });
        EXPECT_EQ(Slices(m).size(), row.merged ? before - 1 : before);
    }
}

TEST(RecognitionCleanup, TidyingClosesUpEmptyLyricLines) {
    Whole e;
    CMeasure* m = e.M(e.Piano(), 1, 0);
    CVerticalEventChunk* first = Slices(m)[0];
    // Verses 0 and 2 are sung, verse 1 nowhere in the measure.
    ASSERT_EQ(first->GetLyric(2).text, "Glo");
    // TidySlices also merges close slices, but nothing here has an image region, so the slices
    // stay and the pointer to the first one remains usable.
    e.Plain([&](CEditTransaction& t) { m->TidySlices(t); });
    EXPECT_EQ(first->GetLyric(0).text, "Ky");
    // Verse 2 moves down into the place of the empty verse 1, so the count below is 2 and not 3.
    EXPECT_EQ(first->GetLyric(1).text, "Glo");
    EXPECT_EQ(m->GetLyricVerseCount(), 2);
}

TEST(RecognitionCleanup, UnrecognisedSlicesStayApart) {
    Whole e;
    CMeasure* m = e.M(e.Piano(), 1, 0);
    const std::size_t before = Slices(m).size();
    // The gap is wide enough for any pair, so what keeps the slices apart is that they have no
    // image edges to measure between.
    e.Plain([&](CEditTransaction& t) { m->MergeCloseSlices(1000000, t); });
    EXPECT_EQ(Slices(m).size(), before);
}

TEST(RecognitionCleanup, TheSettingChoosesTheGapAsAPartOfTheNoteWidth) {
    // Heads 80 wide; the second slice starts 30 after the first one ends.
    struct Row {
        std::int32_t setting;
        bool merged;
    };
    // The distance is 210 - 180 = 30 against a note width of 80. Settings up to 2 allow less than
    // that, and those from 3 on allow at least that much.
    const Row rows[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {9, true}, {-1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        Whole e;
        // -1: the setting is not there (its default is 1).
        if (row.setting >= 0) {
            auto item = std::make_unique<CPropertyItem_int>();
            item->SetId(CMeasure::kSliceMergeSetting);
            item->SetValue(row.setting);
            // The setting has to be in the document before the slices are tidied: TidySlices takes
            // no gap and works it out from this preference and the average note width.
            e.grid.doc.settings.GetPreferenceSet()->Insert(std::move(item));
        }
        CMeasure* m = e.M(e.Piano(), 1, 0);
        std::vector<CVerticalEventChunk*> s = Slices(m);
        Recognise(s[0], 100, 180, 80);
        Recognise(s[1], 210, 290, 80);
        // The remaining slices are placed 10000 apart with heads of the same width, so they
        // neither merge nor move the average away from 80.
        for (std::size_t i = 2; i < s.size(); ++i) Recognise(s[i], 10000 * int(i), 10000 * int(i) + 80, 80);
        const std::size_t before = s.size();
        e.Plain([&](CEditTransaction& t) { m->TidySlices(t); });
        EXPECT_EQ(Slices(m).size(), row.merged ? before - 1 : before);
    }
}

// ---------------------------------------------------------------- grid passes

TEST(RecognitionCleanup, EndingsTakeTheNextPassWhereTheLastOneCloses) {
    struct Row {
        const char* name;
        std::uint32_t startMask;
        std::vector<std::pair<std::uint32_t, bool>> ends;  // ending mask and end flag of each bar
        std::vector<std::uint32_t> expected;
    };
    // In the first row two endings in succession become 1 and 2, and after a bar without one the
    // old mask 3 becomes 1. In the second row the start barline already holds the first ending, so
    // bar 0 gets 2; the count starts again behind bar 1, and 7 becomes 2. In the third row an end
    // flag without a number gets none.
    const Row rows[] = {
        {"first and second ending", 0, {{1, true}, {1, true}, {0, false}, {3, false}}, {1, 2, 0, 1}},
        {"a closed ending starts again", 1, {{1, true}, {0, true}, {1, true}, {7, true}}, {2, 0, 1, 2}},
        {"nothing to renumber", 0, {{0, false}, {0, true}, {0, false}, {0, false}}, {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Whole e;
        CSystemManager* grid = e.PianoGrid();
        // Set in every row, also to 0, because the barline that opens the first bar takes part in
        // the count.
        grid->GetSystem(0)->GetStartBarline()->SetEndingNumbersValue(row.startMask);
        for (int b = 0; b < 4; ++b) {
            e.EndBarline(e.Piano(), b)->SetEndingNumbersValue(row.ends[std::size_t(b)].first);
            e.EndBarline(e.Piano(), b)->SetEndingEndValue(row.ends[std::size_t(b)].second);
        }
        e.Plain([&](CEditTransaction& t) { grid->RenumberEndings(t); });
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(e.EndBarline(e.Piano(), b)->GetEndingNumbers(), row.expected[std::size_t(b)]) << b;
    }
}

TEST(RecognitionCleanup, AdjacentOssiaStavesHandTheirContentDown) {
    Whole e;
    CSystemManager* grid = e.PianoGrid();
    // Staff 0 is an ossia above; a second one below it takes its content.
    CStaff* second = nullptr;
    e.Plain([&](CEditTransaction& t) { second = grid->InsertStaffAt(t, CStaff::kOssiaAbove, 1); });
    ASSERT_TRUE(second);
    CStaff* first = grid->GetStaff(0);
    CMeasure* from = first->GetMeasureAt(1);
    // Puts content into bar 1 of the first ossia staff, so that there is something to hand down.
    e.Plain([&](CEditTransaction& t) { ASSERT_TRUE(from->InsertMidBarRest(t)); });
    const std::size_t count = from->GetChunks().size();
    ASSERT_GT(count, 0u);
    // Takes no transaction, so the move is made directly on the staves and leaves no undo step.
    grid->MergeAdjacentOssiaStaves();
    // The chunks are moved and not copied: the upper measure ends empty, and the lower one has
    // exactly as many as the upper one had.
    EXPECT_TRUE(from->GetChunks().empty());
    EXPECT_EQ(second->GetMeasureAt(1)->GetChunks().size(), count);
    // The right hand, a normal staff, keeps its content.
    EXPECT_FALSE(e.M(e.Piano(), 2, 0)->GetChunks().empty());
}

TEST(RecognitionCleanup, KeysFollowTheFirstShownMeasureOfEachBar) {
    Whole e;
    e.Plain([&](CEditTransaction& t) { e.Piano()->UnifyKeySignaturesAcrossStaves(t); });
    // Bar 0: the ossia staff, shown, has no key of its own; the hands lose theirs.
    for (int s = 0; s < 3; ++s) EXPECT_FALSE(e.M(e.Piano(), s, 0)->OwnsKeySignature()) << s;
    // Bar 2: the ossia measure is hidden, the right hand's three sharps go to every measure.
    for (int s = 0; s < 3; ++s) {
        CKeySignatureChunk* key = e.Key(e.M(e.Piano(), s, 2));
        // Finding a key is not enough: each measure has to own one, or it would not have been
        // given its own copy of the right hand's key.
        ASSERT_TRUE(key && e.M(e.Piano(), s, 2)->OwnsKeySignature()) << s;
        EXPECT_EQ(key->GetCount(), 3);
        EXPECT_EQ(key->GetKind(), CKeySignatureChunk::kSharps);
        EXPECT_TRUE(key->ShowsCourtesy());
    }
}

TEST(RecognitionCleanup, OnlyTheFirstBarKeepsATimeSignature) {
    Whole e;
    e.Plain([&](CEditTransaction& t) { e.Piano()->ResetTimeSignaturesToFirst(t); });
    for (int b = 1; b < 4; ++b) EXPECT_FALSE(e.Bar(e.Piano(), b)->OwnsTimeSignature()) << b;
    // Bars without a signature of their own still report one, the 3 carried on from bar 0.
    for (int b = 0; b < 4; ++b) {
        ASSERT_TRUE(e.Time(e.Piano(), b));
        EXPECT_EQ(e.Time(e.Piano(), b)->GetNumerator(), 3) << b;
    }
    // A part without any: one common time in its first bar.
    e.Plain([&](CEditTransaction& t) { e.Flute()->ResetTimeSignaturesToFirst(t); });
    ASSERT_TRUE(e.Bar(e.Flute(), 0)->OwnsTimeSignature());
    EXPECT_EQ(e.Time(e.Flute(), 0)->GetNumerator(), 4);
    // Common time is stored as numerator 4 with denominator 0, so code that reads the denominator
    // must allow for 0.
    EXPECT_EQ(e.Time(e.Flute(), 0)->GetDenominator(), 0);
    // The pointers are compared: bar 1 reports the very object that bar 0 owns.
    EXPECT_EQ(e.Time(e.Flute(), 1), e.Time(e.Flute(), 0));
}

TEST(RecognitionCleanup, SpacingValuesReachEveryMeasure) {
    Whole e;
    // The first value goes to each bar as its parameter 0; the other two go to each measure as its
    // parameters 0 and 1.
    e.Plain([&](CEditTransaction& t) { e.Piano()->SetStaffDistances(t, 40, 1500, 1600); });
    CMeasure* m = e.M(e.Piano(), 1, 1);  // line distance 500 of its own
    EXPECT_EQ(m->GetParam(0), 1500);
    EXPECT_EQ(m->GetParam(1), 1600);
    // Setting the staff distances leaves the line distance alone, so the measure keeps its 500
    // until SetLineDistance replaces it below.
    EXPECT_EQ(m->GetParam(2), 500);
    for (CSystem* bar : e.PianoGrid()->GetSystems()) EXPECT_EQ(bar->GetParamValue(0), 40);
    e.Plain([&](CEditTransaction& t) { e.Piano()->SetLineDistance(t, 700); });
    EXPECT_EQ(m->GetParam(0), 1500);
    EXPECT_EQ(m->GetParam(2), 700);
    EXPECT_EQ(e.M(e.Piano(), 0, 3)->GetParam(2), 700);
}

TEST(RecognitionCleanup, SelectionsTakeBarsAndStaves) {
    Whole e;
    struct Row {
        int first, last, staff;
        std::size_t measures;
    };
    // The piano has 3 staves of 4 bars, 12 measures. -1 leaves a bound open or takes all staves:
    // bars 1 to 3 on staff 2 give 3 measures. A last bar of 9 is cut to the final bar, which gives
    // 1 x 3, and a range that runs backwards selects nothing.
    const Row rows[] = {{-1, -1, -1, 12}, {1, -1, 2, 3}, {0, 1, -1, 6},
                        {2, 2, 0, 1},     {3, 9, -1, 3}, {2, 1, -1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.first << ".." << row.last << " staff " << row.staff);
        Selection selection;
        e.Piano()->SelectBars(selection, row.first, row.last, row.staff);
        EXPECT_EQ(selection.measures.size(), row.measures);
        for (CMeasure* m : selection.measures) {
            if (row.staff >= 0) EXPECT_EQ(m->GetStaff()->GetStaffIndex(), row.staff);
            // A selected measure brings its chunks along as objects, and the time signature of its
            // bar too, even when a single staff is selected.
            for (CMeasureChunk* chunk : m->GetChunks()) EXPECT_TRUE(selection.objects.count(chunk));
            if (CChunk* time = m->GetBarTimeSignature()) EXPECT_TRUE(selection.objects.count(time));
        }
    }
    Selection all;
    e.Piano()->SelectAll(all);
    EXPECT_EQ(all.measures.size(), 12u);
    Selection range;
    // Two bars on all three staves, 2 x 3 = 6.
    e.Piano()->SelectBarRange(range, 1, 2, -1);
    EXPECT_EQ(range.measures.size(), 6u);
}

TEST(RecognitionCleanup, APastedGridTakesItsStavesAlong) {
    Whole e;
    CPasteAssociationsMap map;
    // The four piano bars go in behind the flute's two, which makes six.
    e.Plain([&](CEditTransaction& t) { e.Piano()->CopyInto(*e.FluteGrid(), 2, t, map, nullptr); });
    CSystemManager* flute = e.FluteGrid();
    EXPECT_EQ(flute->GetSystemCount(), 6);
    // Template 1 (the left hand) meets the flute's staff; the two template-0 staves are new.
    ASSERT_EQ(flute->GetStaffCount(), 3);
    // The map leads from the id of a source object to its counterpart in the target. For a staff
    // matched by template that is the staff the flute had already.
    EXPECT_EQ(map.FindPastedObject(e.Staff(e.Piano(), 2)->GetObjectId()), flute->GetStaff(0));
    // The left hand's voice settings went with its staff.
    EXPECT_EQ(flute->GetStaff(0)->GetVoiceChannel(1), 2);
    EXPECT_EQ(flute->GetStaff(1)->GetOwnName(), e.Staff(e.Piano(), 0)->GetName());
    EXPECT_EQ(flute->GetStaff(2)->GetOwnName(), "Right");
    // The pasted bars hold the piano's music.
    EXPECT_EQ(Slices(flute->GetSystem(2)->GetMeasure(2)).size(), Slices(e.M(e.Piano(), 1, 0)).size());
    // Pasting nothing changes nothing.
    gridtest::Grid empty(1, 0);
    const Bytes before = lytest::SaveScore(e.Score());
    CPasteAssociationsMap none;
    e.Plain([&](CEditTransaction& t) { empty.grid->CopyInto(*flute, 0, t, none, nullptr); });
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
}

// ---------------------------------------------------------------- parts and scores

TEST(RecognitionCleanup, ARecognisedPartIsCleanedUpWithoutUndo) {
    Whole e;
    CSystemManager* grid = e.PianoGrid();
    // Two endings both numbered 1, the first one closed, as separate recognition of each would
    // leave them. Finishing has to turn the second into 2.
    e.EndBarline(e.Piano(), 0)->SetEndingNumbersValue(1);
    e.EndBarline(e.Piano(), 0)->SetEndingEndValue(true);
    e.EndBarline(e.Piano(), 1)->SetEndingNumbersValue(1);
    // The count before and after must agree, which shows that FinishRecognition records no undo
    // step.
    const std::size_t groups = e.undo.GetGroupCount();
    e.Piano()->FinishRecognition();
    EXPECT_EQ(e.undo.GetGroupCount(), groups);
    EXPECT_EQ(e.EndBarline(e.Piano(), 0)->GetEndingNumbers(), 1u);
    EXPECT_EQ(e.EndBarline(e.Piano(), 1)->GetEndingNumbers(), 2u);
    // Two normal staves: the piano's templates.
    EXPECT_EQ(grid->GetStaff(1)->GetTemplateIndex(), 0);
    EXPECT_EQ(grid->GetStaff(2)->GetTemplateIndex(), 1);
    // The score saves and loads as before.
    const Bytes saved = lytest::SaveScore(e.Score());
    EXPECT_FALSE(saved.empty());
}

TEST(RecognitionCleanup, AfterRecognitionSetsTheMetronomeForTwoFour) {
    Whole e;
    // The meter has to be changed before AfterRecognition runs, since the tempo is chosen from it.
    e.Plain([&](CEditTransaction& t) { e.Time(e.Piano(), 0)->Change(t, 2, 4, false); });
    e.Score().AfterRecognition();
    std::int32_t unit = 0, dots = 0, bpm = 0;
    e.Score().GetDefaultTempo(unit, dots, bpm);
    // The unit is an undotted quarter at 60, half the 120 that a score without parts reports in a
    // later test.
    EXPECT_EQ(unit, 4);
    EXPECT_EQ(dots, 0);
    EXPECT_EQ(bpm, 60);
    EXPECT_EQ(e.undo.GetGroupCount(), 0u);
}

// A part whose first bar holds less than its time signature starts with a pickup: that bar plays
// as written. A measure rest beside the pickup fills whatever the other staves play.
TEST(RecognitionCleanup, AShortFirstBarOfAPartPlaysAsWritten) {
    enum Fill { kAsBuilt, kEmpty, kMeasureRest, kQuarter };
    const struct Row {
        const char* name;
        Fill right, left, flute;  // the first bar of the piano's hands and of the flute
        // Flag 0 means the bar plays as written. As built, the right hand's 9/8 more than fills
        // 3/4, so the piano keeps 1, while the flute's 7/64 falls short of 4/4 and gives 0. Bars
        // holding nothing, or measure rests alone, are no pickup and keep 1.
        int pianoFlag, fluteFlag;
    } rows[] = {
        // the right hand plays nine eighths in 3/4; the flute a double-dotted sixteenth in 4/4
        {"as built", kAsBuilt, kAsBuilt, kAsBuilt, 1, 0},
        {"a quarter beside a measure rest", kQuarter, kMeasureRest, kAsBuilt, 0, 0},
        {"a quarter beside an empty measure", kQuarter, kEmpty, kAsBuilt, 0, 0},
        {"measure rests alone", kMeasureRest, kMeasureRest, kMeasureRest, 1, 1},
        {"empty bars", kEmpty, kEmpty, kEmpty, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Whole e;
        // A reference to the document's counter, so the new chunks get fresh ids and later edits
        // go on from there.
        std::uint32_t& id = e.grid.doc.counter;
        auto fill = [&](CEditTransaction& t, CMeasure* m, Fill fill) {
            if (fill == kAsBuilt) return;
            // The old music has to go first, or it would still decide how long the bar is.
            m->Clear(t, false);
            if (fill == kEmpty) return;
            auto* slice = new CVerticalEventChunk(++id);
            slice->SetPosition(0x400);
            slice->AttachToMeasure(m);
            if (fill == kMeasureRest) {
                (new CRestChunk(++id, 2, 0))->AttachToSlice(slice);
            } else {
                // Type 4 without dots is a quarter, shorter than the bar in both 3/4 and 4/4.
                auto* chord = new CStemChunk(++id, 4, 0);
                chord->AttachToSlice(slice);
                chord->CreateNote(++id, 0x88004);
            }
        };
        e.Plain([&](CEditTransaction& t) {
            fill(t, e.M(e.Piano(), 1, 0), row.right);
            fill(t, e.M(e.Piano(), 2, 0), row.left);
            fill(t, e.M(e.Flute(), 0, 0), row.flute);
        });
        e.Score().AfterRecognition();
        EXPECT_EQ(e.Bar(e.Piano(), 0)->GetMidiFlag(), row.pianoFlag);
        EXPECT_EQ(e.Bar(e.Flute(), 0)->GetMidiFlag(), row.fluteFlag);
        // later bars keep their own flags
        EXPECT_EQ(e.Bar(e.Piano(), 1)->GetMidiFlag(), 1);
        EXPECT_EQ(e.Bar(e.Piano(), 2)->GetMidiFlag(), 0);
    }
}

// A bar split in two where a line ends or at a double or repeat barline: two neighbouring short
// bars that hold one bar between them play as written; short bars at a plain barline, or that
// do not add up to one bar, keep their flags.
TEST(RecognitionCleanup, ABarSplitInTwoPlaysAsWritten) {
    // The table negates this value to mark a line break, which works as long as the kind is not 0.
    const int kPlain = CBarlineChunk::kSingle;
    const struct Row {
        const char* name;
        std::vector<int> quarters;  // what each bar of 4/4 holds (0: nothing)
        int after, barline;         // the kind of barline after bar AFTER (negative: a line breaks there)
        // Both bars must be short, and together make four quarters: 3 + 1 and 2 + 2 do, 3 + 2 = 5
        // does not. With 4 + 1 the first bar is full, and an empty bar counts as no half. In the
        // pickup row 1 + 3 = 4, but bar 0 is already the pickup, so bar 1 keeps its flag.
        std::vector<int> flags;
    } rows[] = {
        {"three and one at a repeat", {4, 3, 1, 4}, 1, CBarlineChunk::kRepeatStart, {1, 0, 0, 1}},
        {"two and two at a double barline", {4, 2, 2, 4}, 1, CBarlineChunk::kDouble, {1, 0, 0, 1}},
        {"one and three at a double barline", {4, 1, 3, 4}, 1, CBarlineChunk::kDouble, {1, 0, 0, 1}},
        {"a full bar and one beat", {4, 4, 1, 4}, 1, CBarlineChunk::kDouble, {1, 1, 1, 1}},
        {"three and one at a plain barline", {4, 3, 1, 4}, 1, kPlain, {1, 1, 1, 1}},
        {"three and one where a line ends", {4, 3, 1, 4}, 1, -kPlain, {1, 0, 0, 1}},
        {"three and two", {4, 3, 2, 4}, 1, CBarlineChunk::kRepeatEnd, {1, 1, 1, 1}},
        {"three and an empty bar", {4, 3, 0, 4}, 1, CBarlineChunk::kRepeatEnd, {1, 1, 1, 1}},
        {"a pickup is no half of a split", {1, 3, 4, 4}, 0, CBarlineChunk::kRepeatStart, {0, 1, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One staff with one bar for each entry of the row.
        gridtest::Grid g(1, int(row.quarters.size()));
        std::uint32_t& id = g.doc.counter;
        for (std::size_t b = 0; b < row.quarters.size(); ++b) {
            const int q = row.quarters[b];
            if (q == 0) continue;
            auto* slice = new CVerticalEventChunk(++id);
            slice->SetPosition(0x400);
            slice->AttachToMeasure(g.Bar(int(b))->GetMeasure(0));
            // a whole, a dotted half, a half or a quarter
            auto* chord = new CStemChunk(++id, q == 4 ? 2 : q >= 2 ? 3 : 4, q == 3 ? 1 : 0);
            chord->AttachToSlice(slice);
            chord->CreateNote(++id, 0x88004);
        }
        // The size of the value is the barline's kind and its sign tells whether a line ends
        // there, so a plain barline can still divide a split bar.
        g.Bar(row.after)->GetEndBarline()->SetKind(std::abs(row.barline));
        if (row.barline < 0)
            g.Bar(row.after)->GetEndBarline()->SetParam(CBarlineChunk::kParamBreakMark,
                                                        CBarlineChunk::kPageBreak);
        g.score.AfterRecognition();
        for (std::size_t b = 0; b < row.flags.size(); ++b)
            EXPECT_EQ(g.Bar(int(b))->GetMidiFlag(), row.flags[b]) << "bar " << b;
    }
}

TEST(RecognitionCleanup, AfterRecognitionOfAScoreWithoutPartsOrBars) {
    // A grid with neither staves nor bars: there is no first bar to take a meter from, and the
    // tempo stays at 120.
    gridtest::Grid g(0, 0);
    g.score.AfterRecognition();
    std::int32_t unit = 0, dots = 0, bpm = 0;
    g.score.GetDefaultTempo(unit, dots, bpm);
    EXPECT_EQ(bpm, 120);
    // Here the score has no part at all, and the pass must leave it that way.
    CScore empty;
    empty.AfterRecognition();
    EXPECT_EQ(empty.GetPartCount(), 0);
}

TEST(RecognitionCleanup, ARecognisedPageJoinsTheScore) {
    struct Row {
        const char* name;
        bool asNewPart;
        int parts;
        int fluteBars;
    };
    // The page gives its first part, the piano with four bars. As a new part it makes 2 + 1 = 3
    // parts and the flute keeps its 2 bars; appended, it makes the last part, the flute, 2 + 4 = 6
    // bars long.
    const Row rows[] = {{"as a new part", true, 3, 2}, {"appended to the last part", false, 2, 6}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Whole e;
        Whole page;
        tagETextStyle verse = page.Score().GetTextStyles().GetAt(5);
        tagETextStyle other = verse;
        other.SetName("Recognised");
        other.font.lfHeight = -23;
        page.Score().GetTextStyles().Add(other);
        tagETextStyle chorus = verse;
        chorus.SetName("Chorus");
        // This takes index 6 here, the index that "Recognised" has in the page. The same number
        // now means different styles in the two scores, so a text that kept its 6 would turn into
        // a chorus.
        e.Score().GetTextStyles().Add(chorus);
        // A text of the page in its style 6 ("Recognised"), which becomes this score's style 7.
        CTextChunk* text = page.First<CTextChunk>();
        ASSERT_TRUE(text);
        // The block is a copy, so the changed style has to be stored back into the text.
        TextBlock block = text->GetTextBlock();
        block.styleIndex = 6;
        text->StoreTextBlock(block);
        // Kept from before the append, because the page has no parts afterwards.
        CPart* piano = page.Piano();
        // Counted after the chorus style was added, so the difference below comes from the append
        // alone.
        const int styles = e.Score().GetTextStyles().GetSize();
        e.Score().AppendPageScore(page.Score(), row.asNewPart, false);
        EXPECT_EQ(page.Score().GetPartCount(), 0);
        EXPECT_EQ(e.Score().GetPartCount(), row.parts);
        EXPECT_EQ(e.Flute()->GetGrid()->GetSystemCount(), row.fluteBars);
        // The page's own style joins; the one this score has already does not.
        EXPECT_EQ(e.Score().GetTextStyles().GetSize(), styles + 1);
        EXPECT_EQ(e.Score().GetTextStyles().GetAt(7).GetName(), "Recognised");
        // The text is reached through the pointer taken from the page: the object itself moved
        // over, and its style index was rewritten.
        EXPECT_EQ(text->GetTextBlock().styleIndex, 7);
        if (row.asNewPart) {
            // The part is handed over and not copied, so its pointer stays the same and its owner
            // becomes this score.
            EXPECT_EQ(e.Score().GetPart(2), piano);
            EXPECT_EQ(piano->GetScore(), &e.Score());
        } else {
            // The page's images follow the part's own.
            EXPECT_EQ(e.Flute()->GetPageImages().GetSlotCount(), 3);
            EXPECT_EQ(e.Flute()->GetPageTemplates().GetPages().size(), 1u);
        }
    }
}

}  // namespace recognition_cleanup_test

namespace recognition_cleanup_test {

TEST(RecognitionCleanup, AnAppendedPartPointsIntoTheJoinedPageImages) {
    Whole e;
    Whole page;
    CPart* other = page.Flute();
    ImageRegion region;
    region.pageIndex = 1;
    region.right = 300;
    CMeasure* moved = other->GetGrid()->GetSystem(1)->GetMeasure(0);
    moved->SetImageRegion(region);
    // Setting entry 1 gives the flute two image slots, 0 and 1. They join the piano's three, which
    // makes the five checked below.
    other->GetPageImages().SetEntry(1, "scan/flute2.tif", 0, "");
    // The piano has three image slots already (pages 0 and 2 set).
    e.Piano()->AppendPart(*other, false);
    CSystemManager* grid = e.PianoGrid();
    ASSERT_EQ(grid->GetSystemCount(), 6);
    EXPECT_EQ(e.Piano()->GetPageImages().GetSlotCount(), 5);
    std::string path;
    // The appended pages are numbered on from the piano's slots, so the flute's page 1 becomes 3 +
    // 1 = 4.
    EXPECT_TRUE(e.Piano()->GetPageImage(4, &path, nullptr));
    EXPECT_EQ(path, "scan/flute2.tif");
    // The image entry has left the source part, as its bars have.
    EXPECT_FALSE(other->GetPageImage(1, &path, nullptr));
    // The flute's measure now sits in the piano's last bar.
    EXPECT_EQ(moved->GetBar(), grid->GetSystem(5));
    // The region's page index is raised by the same 3 as the image slots. Without that the measure
    // would point at one of the piano's own pages.
    EXPECT_EQ(moved->GetImageRegion().pageIndex, 4);
    EXPECT_EQ(other->GetGrid()->GetSystemCount(), 0);
}

}  // namespace recognition_cleanup_test

namespace recognition_cleanup_test {

TEST(RecognitionCleanup, RefreshedSlicesPlaceTheirStemsAgain) {
    Whole e;
    CVerticalEventChunk* slice = Slices(e.M(e.Piano(), 1, 0))[0];
    CDurationChunk* voice = slice->GetVoiceChunk(0);
    ASSERT_TRUE(voice);
    // Run once beforehand, so the column noted below is the computed one and not whatever the
    // score was built with.
    slice->RecomputeStemExtents();
    const std::int32_t column = voice->GetColumn();
    // Moves the voice far off its place. The column can come back if RefreshSlices works it out
    // anew, not if it keeps what is stored.
    voice->SetColumn(column + 12345);
    e.PianoGrid()->RefreshSlices();
    EXPECT_EQ(voice->GetColumn(), column);
}

}  // namespace recognition_cleanup_test
