// Edits of whole staves, bars, grids and measures on the whole score of the round-trip test: each
// is one undo step, undo gives back the file's bytes and redo the edit's; and what each leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "platform/progress.h"
#include "platform/stringtable.h"
#include "score/controlchange.h"
#include "score/staff_edits.h"
#include "symbols/beam.h"
#include "symbols/dynamics_lines.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"
#include "tests/wholescore/edited_score.h"
#include "tests/wholescore/whole_score.h"

namespace {

using namespace edited;

// The whole score with the symbol factory that new notes, rests and controllers come from.
struct Whole : Edited {
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    ly::ScopedService<ly::BeamEditorService> beams{ly::GetBeamEditor()};
    CSystemManager* PianoGrid() { return Piano()->GetGrid(); }
    // Runs EDIT without undo history.
    void Plain(const std::function<void(CEditTransaction&)>& edit) {
        // The null undo list keeps this step out of the history, so group counts see only the edit
        // under test. The id counter is the document's own, shared with the recording transaction,
        // so both draw new object ids from one sequence.
        CEditTransaction plain(&grid.doc, nullptr, &grid.doc.counter);
        plain.Begin(0);
        edit(plain);
        plain.End();
    }
};

struct Case {
    const char* name;
    std::function<void(Whole&)> edit;
    // Use this for any preparation an edit needs; work done inside the edit would become part of
    // the undo step being checked.
    std::function<void(Whole&)> before = {};  // without undo history, before the file is read
};

// Four eighths at the start of voice 0 of the right hand's measure in BAR (common time), made
// without undo history.
std::vector<CStemChunk*> Eighths(Whole& e, int bar) {
    // A mask of 64 is an eighth and the time is a fraction of the bar, so the notes start at 0,
    // 1/8, 2/8 and 3/8, with rising pitches from 60. An entry is null if the insertion gave no
    // note; callers use the stems without checking.
    std::vector<CStemChunk*> chords;
    e.Plain([&](CEditTransaction& plain) {
        for (int i = 0; i < 4; ++i) {
            auto* head = dynamic_cast<CNoteChunk*>(
                e.M(e.Piano(), 1, bar)->InsertNoteAtTime(plain, 60 + i, i / 8.0, 64, 0));
            chords.push_back(head ? head->GetStem() : nullptr);
        }
    });
    return chords;
}

// Runs EDIT as one undo step; false when it recorded nothing.
bool Record(Whole& e, const std::function<void(Whole&)>& edit) {
    // The shared helper hands out an Edited, so the lambda ignores that argument and passes on the
    // captured Whole.
    return edited::Record(e, [&](Edited&) { edit(e); });
}

// Covers the whole grid. A bar can have an empty place where a staff has no measure, hence the
// null check.
void SelectEverything(CSystemManager* grid) {
    for (CSystem* bar : grid->GetSystems())
        for (CMeasure* m : bar->GetMeasures())
            if (m) m->SetWholeSelected();
}

// Four eighths in the right hand's last bar, the last alone in a beam, without history.
void WithSingleStemBeam(Whole& e) {
    // The other three eighths stay unbeamed. Passes that drop beams of one stem have exactly this
    // beam to find.
    CStemChunk* last = Eighths(e, 3)[3];
    e.Plain([&](CEditTransaction& plain) {
        ly::IBeamEditor* beams = ly::GetBeamEditor();
        beams->AddStem(plain, beams->CreateBeam(plain, e.Staff(e.Piano(), 1)), last);
    });
}

// The slurs, beams, lines, trill, tuplet and arpeggios of the round-trip score, without history.
void WithSpans(Whole& e) { wholescore::BuildSpans(e.grid); }

const std::vector<Case>& Edits() {
    // Built on the first call and kept. The lambdas reach the score only through their argument,
    // so each case can run on a score of its own.
    static const std::vector<Case> cases = {
        // ------------------------------------------------ staves
        {"right hand deleted with its ossia", [](Whole& e) { e.Staff(e.Piano(), 1)->Delete(e.txn); }},
        {"left hand deleted", [](Whole& e) { e.Staff(e.Piano(), 2)->Delete(e.txn); }},
        {"ossia staff deleted alone", [](Whole& e) { e.Staff(e.Piano(), 0)->Delete(e.txn); }},
        {"flute staff deleted", [](Whole& e) { e.Staff(e.Flute(), 0)->Delete(e.txn); }},
        {"right hand cleared with its ossia", [](Whole& e) { e.Staff(e.Piano(), 1)->ClearStaff(e.txn); }},
        {"pan of every voice", [](Whole& e) { e.Staff(e.Piano(), 2)->SetPanAllVoices(e.txn, 64); }},
        {"keys reset to the first",
         [](Whole& e) { e.Staff(e.Piano(), 1)->ResetKeySignaturesToFirst(e.txn); }},
        {"clefs reset to the first", [](Whole& e) { e.Staff(e.Piano(), 2)->ResetClefsToFirst(e.txn); }},
        {"ossia content removed", [](Whole& e) { e.Staff(e.Piano(), 0)->RemoveOssiaContent(e.txn); }},
        // ------------------------------------------------ bars and grids
        {"first bar deleted, its 3/4 going on", [](Whole& e) { e.Bar(e.Piano(), 0)->Delete(e.txn); }},
        {"second bar deleted", [](Whole& e) { e.Bar(e.Piano(), 1)->Delete(e.txn); }},
        {"bar with a key change deleted", [](Whole& e) { e.Bar(e.Piano(), 2)->Delete(e.txn); }},
        {"last bar deleted", [](Whole& e) { e.Bar(e.Piano(), 3)->Delete(e.txn); }},
        {"grid cleared", [](Whole& e) { e.PianoGrid()->ClearGrid(e.txn); }},
        {"flute grid cleared", [](Whole& e) { e.Flute()->GetGrid()->ClearGrid(e.txn); }},
        {"everything selected deleted",
         [](Whole& e) {
             // With every measure selected the deletion cannot simply remove all bars and staves;
             // one of each has to remain.
             SelectEverything(e.PianoGrid());
             e.PianoGrid()->DeleteSelection(e.txn);
         }},
        {"one bar selected deleted",
         [](Whole& e) {
             for (CMeasure* m : e.Bar(e.Piano(), 2)->GetMeasures()) m->SetWholeSelected();
             e.PianoGrid()->DeleteSelection(e.txn);
         }},
        {"multi-measure rests expanded", [](Whole& e) { e.PianoGrid()->ExpandMultiRests(e.txn); }},
        {"empty ossia staves removed", [](Whole& e) { e.PianoGrid()->RemoveEmptyOssiaStaves(e.txn); }},
        // ------------------------------------------------ measures
        {"measure split into a new bar",
         [](Whole& e) {
             CMeasure* m = e.M(e.Piano(), 1, 0);
             // The new bar goes in first, at index 1, so the second measure fetched on the next
             // line is the empty one that takes the right half. The pointer to the first measure
             // is taken before and stays valid.
             e.PianoGrid()->InsertSystem(e.txn, 1, false);
             m->SplitAt(m->GetContentLeft() + m->GetContentWidth() / 2, e.M(e.Piano(), 1, 1), e.txn);
         }},
        {"measures merged",
         [](Whole& e) { e.M(e.Piano(), 1, 0)->MergeWith(e.M(e.Piano(), 1, 1), e.txn, false); }},
        {"positions scaled", [](Whole& e) { e.M(e.Piano(), 1, 0)->ScalePositions(0x1000, 0x6000, e.txn); }},
        {"velocities compressed", [](Whole& e) { e.M(e.Piano(), 1, 0)->CompressVelocities(e.txn, 0.5); }},
        {"velocities reset", [](Whole& e) { e.M(e.Piano(), 1, 0)->SetDefaultVelocity(e.txn); }},
        {"mid-bar rest", [](Whole& e) { e.M(e.Piano(), 2, 1)->InsertMidBarRest(e.txn); }},
        {"note at a time", [](Whole& e) { e.M(e.Piano(), 1, 0)->InsertNoteAtTime(e.txn, 62, 0.5, 256, 2); }},
        {"slices deleted", [](Whole& e) { e.M(e.Piano(), 1, 0)->DeleteAllVerticals(e.txn); }},
        // ------------------------------------------------ passes
        {"staff velocities scaled", [](Whole& e) { e.Staff(e.Piano(), 1)->ScaleVelocities(e.txn, 0.5); }},
        {"grid velocities reset", [](Whole& e) { e.PianoGrid()->ResetVelocities(e.txn); }},
        {"keys reset on every staff", [](Whole& e) { e.PianoGrid()->ResetKeySignaturesToFirst(e.txn); }},
        {"clefs reset on every staff", [](Whole& e) { e.PianoGrid()->ResetClefsToFirst(e.txn); }},
        {"hidden measures shown with rests",
         [](Whole& e) { e.Staff(e.Piano(), 0)->ShowMeasureRange(e.txn, 0, 3, true); }},
        {"staff spacing", [](Whole& e) { e.Staff(e.Piano(), 2)->SetSpacingAll(e.txn, 1000, 1100, 500); }},
        {"bar parameter 0 everywhere", [](Whole& e) { e.PianoGrid()->SetBarParam0(e.txn, 12); }},
        {"bar parameter 0 through the part", [](Whole& e) { e.Piano()->SetBarParam0(e.txn, 12); }},
        {"line parameters of the bars reset",
         [](Whole& e) {
             // The answer is the number of bars in the grid, all of which the pass counts.
             EXPECT_EQ(e.Piano()->ResetBarParams(e.txn, 1234), e.PianoGrid()->GetSystemCount());
         }},
        {"clefs reset through the delete-by-tag edit",
         [](Whole& e) { e.Piano()->ResetClefsToFirst(e.txn, true); }},
        {"voice deleted", [](Whole& e) { e.M(e.Piano(), 1, 0)->DeleteVoice(e.txn, 1); }},
        {"all but clefs deleted",
         [](Whole& e) { e.M(e.Piano(), 2, 2)->DeleteChunksExcept(e.txn, {tags::kClef}); }},
        {"slices refreshed downwards",
         [](Whole& e) {
             // The added note is in voice 3 at the start of the bar, and the refresh that follows
             // belongs to the same case.
             e.M(e.Piano(), 1, 0)->InsertNoteAtTime(e.txn, 64, 0.0, 256, 3);
             e.PianoGrid()->RefreshVerticalsDown(e.txn);
         }},
        // ------------------------------------------------ beams
        {"measure re-beamed, a beam of one stem dropped",
         [](Whole& e) { e.M(e.Piano(), 1, 3)->Rebeam(e.txn); }, WithSingleStemBeam},
        {"selected notes beamed", [](Whole& e) { e.Piano()->BeamSelectedNotes(e.txn); },
         [](Whole& e) {
             // The second and third eighths have no beam yet, so the command joins them.
             const std::vector<CStemChunk*> chords = Eighths(e, 3);
             chords[1]->Select();
             chords[2]->Select();
         }},
        {"selected beam taken apart", [](Whole& e) { e.Piano()->BeamSelectedNotes(e.txn); },
         [](Whole& e) {
             const std::vector<CStemChunk*> chords = Eighths(e, 3);
             // Here the notes are beamed beforehand. The same command, given stems that already
             // share a beam, takes the beam apart.
             e.Plain([&](CEditTransaction& plain) { e.M(e.Piano(), 1, 3)->Rebeam(plain); });
             chords[0]->Select();
             chords[1]->Select();
         }},
        {"wholly selected measures re-beamed", [](Whole& e) { EXPECT_TRUE(e.Score().AnySystemFlag(e.txn)); },
         [](Whole& e) {
             Eighths(e, 3);
             // The whole measure is selected, not single notes; the pass looks for such measures
             // and answers true when it finds one.
             e.M(e.Piano(), 1, 3)->SetWholeSelected();
         }},
        {"bar re-beamed", [](Whole& e) { e.Bar(e.Piano(), 3)->RebeamAll(e.txn); },
         [](Whole& e) { Eighths(e, 3); }},
        {"beams copied from another measure",
         [](Whole& e) { e.M(e.Piano(), 1, 3)->CopyVoicesFrom(e.txn, e.M(e.Piano(), 1, 2)); },
         [](Whole& e) {
             Eighths(e, 2);
             Eighths(e, 3);
             // Only the source bar is beamed. The target has the same four eighths without beams,
             // so the copied beams are what changes.
             e.Plain([&](CEditTransaction& plain) { e.M(e.Piano(), 1, 2)->Rebeam(plain); });
         }},
        {"selected stems leave their beam",
         [](Whole& e) { e.Staff(e.Piano(), 1)->DetachSelectedStemsFromBeams(e.txn); },
         [](Whole& e) {
             const std::vector<CStemChunk*> chords = Eighths(e, 3);
             e.Plain([&](CEditTransaction& plain) { e.M(e.Piano(), 1, 3)->Rebeam(plain); });
             // One stem of the beamed group leaves; the others are not selected.
             chords[0]->Select();
         }},
        {"beams of one stem dropped", [](Whole& e) { e.Staff(e.Piano(), 1)->DetachSingleNoteBeams(e.txn); },
         WithSingleStemBeam},
        // ------------------------------------------------ selections of several parts
        {"what is selected in every part deleted", [](Whole& e) { e.Score().ForEachPartApply(e.txn); },
         [](Whole& e) {
             // A single stem in the piano and a whole measure in the flute: one step has to handle
             // both sorts of selection, in both parts.
             e.Voice<CStemChunk>(e.Slice(0), 0)->Select();
             e.M(e.Flute(), 0, 1)->SetWholeSelected();
         }},
        // ------------------------------------------------ long symbols
        {"every trill takes a level", [](Whole& e) { e.Score().SetTrillProperties(e.txn, 3); }, WithSpans},
        {"every slur takes an extension", [](Whole& e) { e.Score().SetSlurProperties(e.txn, 60, true); },
         WithSpans},
        {"decrescendo hairpins take velocities",
         [](Whole& e) { e.Score().SetDynamicsProperties(e.txn, 100, 30, CDynamicsChunkData::kDecrescendo); },
         WithSpans},
        {"crescendo words take velocities",
         [](Whole& e) { e.Score().SetDynamicsPropertiesAlt(e.txn, 30, 100, CDynamicsChunkData::kCrescendo); },
         WithSpans},
        {"ritenuto lines take tempo values",
         [](Whole& e) {
             e.Score().SetAccelerandoProperties(e.txn, 100, 50, CAccelerandoChunkData::kRitenuto);
         },
         WithSpans},
        {"triplets take a text", [](Whole& e) { e.Score().SetTupletText(e.txn, 3, 2, "3"); }, WithSpans},
        {"arpeggios take a style", [](Whole& e) { e.Score().ApplyToPartStaves(e.txn, 64); }, WithSpans},
        {"every long symbol of the left hand deleted",
         [](Whole& e) { e.Staff(e.Piano(), 2)->DeleteAllLongChunks(e.txn); }, WithSpans},
        {"a bar with long symbols deleted", [](Whole& e) { e.Bar(e.Piano(), 1)->Delete(e.txn); }, WithSpans},
    };
    return cases;
}

TEST(WholeEdits, EveryEditUndoesAndRedoesToTheSameBytes) {
    for (const Case& c : Edits()) {
        SCOPED_TRACE(c.name);
        // A fresh score for each case keeps the edits independent and the trace names the failing
        // one. The preparation must come before the byte check, which reads the score first.
        Whole e;
        if (c.before) c.before(e);
        ExpectUndoRedoBytes(e, [&](Edited&) { c.edit(e); });
    }
}

// ---------------------------------------------------------------- staves

TEST(WholeEdits, AStaffWithTwoOssiasAboveAndOneBelowGoesInOneStepDeleteStaff) {
    Whole e;
    CSystemManager* grid = e.PianoGrid();
    CStaff* right = e.Staff(e.Piano(), 1);
    {
        CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
        plain.Begin(0);
        // The right hand already has one ossia above. These two calls bring it to two above and
        // one below, five staves with the left hand.
        right->InsertOssiaAbove(plain, 1, right);
        right->InsertOssiaBelow(plain, 0, right);
        plain.End();
    }
    ASSERT_EQ(grid->GetStaffCount(), 5);
    ASSERT_EQ(right->CountOssiaAbove(), 2);
    ASSERT_EQ(right->CountOssiaBelow(), 1);
    // Kept for each staff, because the brackets of all five have to come back on undo, not just
    // the staves.
    std::vector<std::uint32_t> flags;
    for (CStaff* s : grid->GetStaves()) flags.push_back(s->GetBracketing());
    const Bytes before = lytest::SaveScore(e.Score());

    // Delete opens its own step and takes the three ossias with it, so four of the five staves go
    // in one group.
    right->Delete(e.txn);
    ASSERT_EQ(e.undo.GetGroupCount(), 1u);
    EXPECT_EQ(e.undo.GetGroup(0)->GetNameId(), 44004);
    EXPECT_EQ(ly::LoadStringById(44004).value_or(""), "Delete staff");
    ASSERT_EQ(grid->GetStaffCount(), 1);
    EXPECT_EQ(grid->GetStaff(0)->GetTemplateIndex(), 1);  // the left hand stays

    ASSERT_TRUE(e.undo.Undo());
    ASSERT_EQ(grid->GetStaffCount(), 5);
    // The staves are compared one by one, which names the staff that differs; the byte comparison
    // after it covers the rest.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(grid->GetStaff(i)->GetBracketing(), flags[std::size_t(i)]) << i;
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
}

TEST(WholeEdits, PanOfEveryVoiceIsFourControllersOfTheShiftedPan) {
    Whole e;
    CStaff* left = e.Staff(e.Piano(), 2);
    left->SetPanAllVoices(e.txn, 64);
    std::vector<int> voices;
    // Only the staff's first measure is searched: that is where the controllers are placed, at
    // position 0, ahead of the music.
    for (CMeasureChunk* chunk : left->GetFirstMeasure()->GetChunks())
        if (auto* control = dynamic_cast<CControlEvChunk*>(chunk)) {
            EXPECT_EQ(control->GetController(), 10);
            // The event stores the pan shifted left by seven bits: 64 * 128 = 8192.
            EXPECT_EQ(control->GetEventValue(0), 8192);
            EXPECT_EQ(control->GetPosition(), 0);
            voices.push_back(control->GetEventVoice(0));
        }
    // One controller for each of the four voices, in voice order and without duplicates.
    EXPECT_EQ(voices, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(e.undo.GetGroup(0)->GetNameId(), CStaff::kChangeControllerName);
}

TEST(WholeEdits, ClearingAStaffClearsItsOssiaAboveAtTheTopOfTheGrid) {
    Whole e;
    ASSERT_TRUE(Record(e, [](Whole& w) { w.Staff(w.Piano(), 1)->ClearStaff(w.txn); }));
    // Staff 0 is the ossia and staff 1 the right hand it belongs to. Cleared measures are both
    // empty and hidden, in all four bars.
    for (int s : {0, 1})
        for (int b = 0; b < 4; ++b) {
            EXPECT_TRUE(e.M(e.Piano(), s, b)->IsEmpty()) << s << " " << b;
            EXPECT_FALSE(e.M(e.Piano(), s, b)->IsShown()) << s << " " << b;
        }
    // The left hand must keep its music; its third bar stands for the staff.
    EXPECT_FALSE(e.M(e.Piano(), 2, 2)->IsEmpty());
}

TEST(WholeEdits, AStaffRemovedWithItsMusicLeavesTheOtherStavesWhole) {
    // Each hand still holds its clefs, keys shared along the staff, notes and marks.
    for (int s : {1, 2}) {
        SCOPED_TRACE(s);
        Whole e;
        CSystemManager* grid = e.PianoGrid();
        CStaff* going = e.Staff(e.Piano(), s);
        // The hand that stays: 3 - 1 = 2 and 3 - 2 = 1.
        CStaff* other = e.Staff(e.Piano(), 3 - s);
        CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
        plain.Begin(0);
        // The removal runs as a bare operation with no undo list behind it, so nothing can bring
        // the staff back and the remaining score has to be complete without it.
        plain.Add(std::make_unique<COpStaffDel>(going));
        plain.End();
        ASSERT_EQ(grid->GetStaffCount(), 2);
        // The ossia stays at index 0, so the remaining hand is at 1 whichever of the two went.
        EXPECT_EQ(grid->GetStaff(1), other);
        for (CSystem* bar : grid->GetSystems()) {
            ASSERT_EQ(bar->GetMeasureCount(), 2);
            // A bar's measures and a staff's measures are two views of the same objects, and both
            // have to close the gap in step.
            EXPECT_EQ(bar->GetMeasure(1), other->GetMeasureAt(bar->GetIndex()));
        }
        // Saving goes through the remaining music once more, including the keys shared along the
        // staff.
        EXPECT_FALSE(lytest::SaveScore(e.Score()).empty());
    }
}

// ---------------------------------------------------------------- grids

void ExpectOneStaffAndOneEmptyBar(CSystemManager* grid) {
    // A failed ASSERT leaves this helper only, not the test that called it; here it keeps the
    // calls below from asking for a staff or bar that is not there.
    ASSERT_EQ(grid->GetStaffCount(), 1);
    ASSERT_EQ(grid->GetSystemCount(), 1);
    EXPECT_EQ(grid->GetStaff(0)->GetOssiaKind(), CStaff::kNormal);
    EXPECT_TRUE(grid->GetSystem(0)->IsEmpty());
}

TEST(WholeEdits, DeletingEverythingSelectedLeavesOneStaffAndOneEmptyBar) {
    // The piano has three staves with an ossia, the flute a single one; both must end in the same
    // state.
    for (bool piano : {true, false}) {
        Whole e;
        CSystemManager* grid = piano ? e.PianoGrid() : e.Flute()->GetGrid();
        SelectEverything(grid);
        ASSERT_TRUE(Record(e, [&](Whole&) { grid->DeleteSelection(e.txn); }));
        ExpectOneStaffAndOneEmptyBar(grid);
    }
}

TEST(WholeEdits, ClearingTheGridLeavesOneStaffAndOneEmptyBar) {
    Whole e;
    ASSERT_TRUE(Record(e, [](Whole& w) { w.PianoGrid()->ClearGrid(w.txn); }));
    ExpectOneStaffAndOneEmptyBar(e.PianoGrid());
}

TEST(WholeEdits, ABarOfThreeRestsBecomesThreeBarsWithWholeRests) {
    Whole e;
    CSystemManager* grid = e.PianoGrid();
    ASSERT_EQ(e.Bar(e.Piano(), 3)->GetMultiRestCount(), 3);
    ASSERT_TRUE(Record(e, [&](Whole&) { grid->ExpandMultiRests(e.txn); }));
    // Four bars less the one that stood for three, plus three single ones, make six.
    ASSERT_EQ(grid->GetSystemCount(), 6);
    for (int b = 3; b < 6; ++b) {
        CSystem* bar = grid->GetSystem(b);
        EXPECT_EQ(bar->GetMultiRestCount(), 0) << b;
        for (int s = 0; s < 3; ++s) {
            CMeasure* m = bar->GetMeasure(s);
            auto* slice = e.Nth<CVerticalEventChunk>(m);
            ASSERT_NE(slice, nullptr) << b << " " << s;
            // Positions in a measure run to 0x8000, so the whole rest stands in the middle.
            EXPECT_EQ(slice->GetPosition(), 0x4000);
            auto* rest = dynamic_cast<CRestChunk*>(slice->GetVoiceChunk(0));
            ASSERT_NE(rest, nullptr) << b << " " << s;
            EXPECT_EQ(rest->GetDurationType(), 2);
            // Staff 0 is the ossia, whose measures may stay hidden, so only the two hands must be
            // shown.
            if (s != 0) EXPECT_TRUE(m->IsShown()) << b << " " << s;
        }
    }
    // The bar numbers count every bar now.
    EXPECT_EQ(grid->GetSystem(5)->GetEndBarline()->GetBarNumber() -
                  grid->GetSystem(3)->GetStartBarline()->GetBarNumber(),
              3);
}

TEST(WholeEdits, DeletingABarThatBeginsATimeSignatureHandsItOn) {
    Whole e;
    ASSERT_TRUE(Record(e, [](Whole& w) { w.Bar(w.Piano(), 0)->Delete(w.txn); }));
    // Looked up again after the deletion: bar 0 is now the former second bar.
    CTimeSignatureChunk* time = e.Time(e.Piano(), 0);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 3);
    EXPECT_EQ(time->GetDenominator(), 4);
    // The signature must name the bar that now begins it; a pointer to the deleted bar would be
    // left dangling.
    EXPECT_EQ(time->GetFirstBar(), e.Bar(e.Piano(), 0));
    // The right hand's two flats go on in the measure that is now first.
    auto* key = e.Key(e.M(e.Piano(), 1, 0));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKeyCount(), 2);
}

// The kind of the clef each measure of a staff starts with (0: none; -1: no measure).
std::vector<int> StartClefs(Whole& e, int staff) {
    std::vector<int> kinds;
    for (CSystem* bar : e.PianoGrid()->GetSystems()) {
        // A bar keeps an empty place where a staff has no measure, so the missing measure must be
        // told apart from one without a clef.
        CMeasure* m = bar->GetMeasure(staff);
        auto* clef = m ? dynamic_cast<CClefChunk*>(m->GetStartClef()) : nullptr;
        kinds.push_back(!m ? -1 : clef ? clef->GetKind() : 0);
    }
    return kinds;
}

TEST(WholeEdits, DeletingABarOrAMeasureKeepsTheClefOfTheBarsAfterIt) {
    // The right hand starts in the treble clef; the left hand in the bass clef, changing to the
    // alto clef inside bar 2.
    const int treble = CClefChunk::kTreble, bass = CClefChunk::kBass, alto = CClefChunk::kAlto,
              tenor = CClefChunk::kTenor;
    // The expected lists have one entry per bar left after the edit. When only a measure goes, the
    // bar stays and its entry is -1.
    struct Row {
        const char* name;
        int clefBar, clefKind;  // a clef at position 0 of the left hand given first (-1: none)
        std::function<void(Whole&)> edit;
        std::vector<int> right, left;
    };
    // Before the edits the left hand starts its bars with bass, bass, bass, alto. With a tenor
    // clef at the start of bar 1 that is bass, tenor, tenor, alto; deleting bar 1 must hand the
    // tenor on. In the last row the tenor of bar 2 is overruled by the alto later in that bar, so
    // alto is what goes on.
    const Row rows[] = {
        {"first bar deleted",
         -1,
         0,
         [](Whole& e) { e.Bar(e.Piano(), 0)->Delete(e.txn); },
         {treble, treble, treble},
         {bass, bass, alto}},
        {"first measure of the left hand deleted",
         -1,
         0,
         [](Whole& e) { e.M(e.Piano(), 2, 0)->Delete(e.txn); },
         {treble, treble, treble, treble},
         {-1, bass, bass, alto}},
        {"bar whose only clef stands at its start deleted",
         1,
         tenor,
         [](Whole& e) { e.Bar(e.Piano(), 1)->Delete(e.txn); },
         {treble, treble, treble},
         {bass, tenor, alto}},
        {"bar with a clef at its start and a later one deleted",
         2,
         tenor,
         [](Whole& e) { e.Bar(e.Piano(), 2)->Delete(e.txn); },
         {treble, treble, treble},
         {bass, bass, alto}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Whole e;
        // The extra clef goes in without history, so it belongs to the state that undo must
        // restore.
        if (row.clefBar >= 0) {
            CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
            plain.Begin(0);
            InsertClefChunk(plain, e.M(e.Piano(), 2, row.clefBar), 0, plain.NextObjectId())
                ->ChangeKind(plain, row.clefKind);
            plain.End();
        }
        ExpectUndoRedoBytes(e, [&](Edited&) { row.edit(e); });
        ASSERT_TRUE(e.undo.Redo());
        EXPECT_EQ(StartClefs(e, 1), row.right);
        EXPECT_EQ(StartClefs(e, 2), row.left);
    }
}

// ---------------------------------------------------------------- measures

TEST(WholeEdits, VelocitiesMoveHalfWayTowardsTheirMiddle) {
    // The middle is a whole number: for 0 and 127 it is 63. At factor 0.9 that gives 0 +
    // trunc(56.7 + 0.5) = 57 and 127 + trunc(-57.6 + 0.5) = 70.
    struct Row {
        std::vector<int> before;
        double factor;
        std::vector<int> after;
    };
    const Row rows[] = {
        {{40, 100}, 0.5, {55, 86}}, {{40, 100}, 1.0, {40, 100}}, {{40, 100}, 0.0, {40, 100}},
        {{70, 70}, 0.5, {70, 70}},  {{0, 127}, 0.9, {57, 70}},   {{10, 20, 30}, 0.5, {15, 20, 26}},
    };
    for (const Row& row : rows) {
        Whole e;
        CMeasure* m = e.M(e.Piano(), 2, 1);  // the left hand's empty second bar
        e.txn.Begin(1);
        for (std::size_t i = 0; i < row.before.size(); ++i) {
            // Quarter steps of the bar give each note a start of its own and so a slice of its
            // own, even though each is a half note long.
            auto* note = dynamic_cast<CNoteChunk*>(m->InsertNoteAtTime(e.txn, 60, 0.25 * double(i), 256, 0));
            ASSERT_NE(note, nullptr);
            note->ChangeVelocity(e.txn, row.before[i]);
        }
        std::vector<CVerticalEventChunk*> slices;
        for (CMeasureChunk* chunk : m->GetChunks())
            if (auto* s = dynamic_cast<CVerticalEventChunk*>(chunk)) slices.push_back(s);
        // One slice for each note, so the indexes of the slices match those of the expected
        // velocities.
        ASSERT_EQ(slices.size(), row.before.size());
        // True only if a velocity really moved: factors 0 and 1 and equal velocities answer false.
        EXPECT_EQ(m->CompressVelocities(e.txn, row.factor), row.before != row.after);
        for (std::size_t i = 0; i < slices.size(); ++i)
            EXPECT_EQ(slices[i]->GetAverageVelocity(), row.after[i]) << row.factor << " " << i;
    }
}

TEST(WholeEdits, AMidBarRestIsAWholeRestInTheMiddleInVoiceOne) {
    // The rest starts at half the bar, rounded up, for an even and an odd bar length.
    struct Row {
        int numerator, denominator;
        // A quarter lasts 43008, so 3/4 is 129024 and its half 64512. A bar of 3/5 is 103219.2,
        // cut to 103219, whose half of 51609.5 is rounded up to 51610.
        std::int32_t length, start;
    } rows[] = {{3, 4, 129024, 64512}, {3, 5, 103219, 51610}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.denominator);
        Whole e;
        CMeasure* m = e.M(e.Piano(), 2, 1);
        // The signature is changed directly, before the bytes are read, so undoing the rest does
        // not bring the old meter back.
        e.Time(e.Piano(), 1)->Set(row.numerator, row.denominator, false);
        ASSERT_EQ(m->GetBarLength(), row.length);
        const Bytes before = lytest::SaveScore(e.Score());
        CRestChunk* rest = nullptr;
        ASSERT_TRUE(Record(e, [&](Whole&) { rest = dynamic_cast<CRestChunk*>(m->InsertMidBarRest(e.txn)); }));
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->GetDurationType(), 2);
        EXPECT_EQ(rest->GetDots(), 0);
        EXPECT_EQ(rest->GetVoice(), 0);
        // The drawn place is the same for both bar lengths; only the start time depends on the
        // meter.
        EXPECT_EQ(rest->GetSlice()->GetPosition(), 0x4000);
        EXPECT_EQ(rest->GetSlice()->GetStartTime(), row.start);
        ASSERT_TRUE(e.undo.Undo());
        EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "") << "undo";
    }
}

TEST(WholeEdits, NotesAndRestsAtOneTimeShareTheSliceUnlessTheVoiceIsTaken) {
    Whole e;
    e.txn.Begin(1);
    CMeasure* m = e.M(e.Piano(), 2, 1);
    auto* first = dynamic_cast<CNoteChunk*>(m->InsertNoteAtTime(e.txn, 60, 0.0, 256, 0));
    // Same time, same value and same voice: the second note joins the first one's chord, so both
    // answer the same stem.
    auto* second = dynamic_cast<CNoteChunk*>(m->InsertNoteAtTime(e.txn, 64, 0.0, 256, 0));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetStem(), second->GetStem());
    // Another value in a taken voice, or a rest there, is refused.
    EXPECT_EQ(m->InsertNoteAtTime(e.txn, 67, 0.0, 512, 0), nullptr);
    EXPECT_EQ(m->InsertRestAtTime(e.txn, 0.0, 256, 0), nullptr);
    // Voice 1 is free at this time, so the rest goes into the same slice beside the chord. The
    // mask 128 | 64 is a quarter with one dot.
    auto* rest = dynamic_cast<CRestChunk*>(m->InsertRestAtTime(e.txn, 0.0, 128 | 64, 1));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetSlice(), first->GetStem()->GetSlice());
    EXPECT_EQ(rest->GetDurationType(), 4);
    EXPECT_EQ(rest->GetDots(), 1);
}

TEST(WholeEdits, DurationMasksGiveValueAndDots) {
    // The highest bit gives the type and each next lower bit adds a dot: 512 is type 2, halving
    // the bit raises the type by one, and 8 | 4 | 2 is type 8 with two dots. Masks 0 and 3 fall
    // back to a plain quarter.
    struct Row {
        int mask, type, dots;
    } rows[] = {{512, 2, 0},  {256, 3, 0}, {128 | 64, 4, 1}, {8 | 4 | 2, 8, 2},
                {1024, 1, 0}, {0, 4, 0},   {3, 4, 0}};
    for (const Row& r : rows) {
        int type = 0, dots = 0;
        CMeasure::DecodeDurationMask(r.mask, type, dots);
        EXPECT_EQ(type, r.type) << r.mask;
        EXPECT_EQ(dots, r.dots) << r.mask;
    }
}

TEST(WholeEdits, SplittingAtTheMiddleStretchesBothHalves) {
    Whole e;
    CMeasure* m = e.M(e.Piano(), 1, 0);
    // Kept by object id, because the chunks are looked for in one of two measures after the split.
    std::map<std::uint32_t, std::int32_t> positions;
    for (CMeasureChunk* chunk : m->GetChunks()) positions[chunk->GetObjectId()] = chunk->GetPosition();
    e.txn.Begin(1);
    // The bar has to exist before the split, which moves chunks into a measure it is given and
    // makes none itself.
    CSystem* added = e.PianoGrid()->InsertSystem(e.txn, 1, false);
    CMeasure* into = added->GetMeasure(1);
    m->SplitAt(m->GetContentLeft() + m->GetContentWidth() / 2, into, e.txn);
    e.txn.End();
    int moved = 0;
    for (auto [id, p] : positions) {
        // The cut is at 0x4000, and a chunk exactly there belongs to the second half. Each half is
        // then stretched to a full measure: 0x1000 goes to 0x2000, and 0x6000 goes to 0x4000 in
        // the new measure.
        const bool second = p >= 0x4000;
        // Searching only the measure where the chunk should be means that a chunk left on the
        // wrong side is not found.
        CMeasureChunk* chunk = dynamic_cast<CMeasureChunk*>((second ? into : m)->FindChunkById(id));
        ASSERT_NE(chunk, nullptr) << id;
        EXPECT_EQ(chunk->GetPosition(), second ? (p - 0x4000) * 2 : p * 2) << id;
        moved += second;
    }
    // Makes sure that there was something in the second half to move.
    EXPECT_GT(moved, 0);
}

}  // namespace

namespace {

using namespace edited;

// One staff of BARS bars, its symbols made by BUILD without undo, and an undo history.
struct OneStaff {
    OneStaff(int bars, const std::function<void(OneStaff&, CEditTransaction&)>& build)
        : symbols(&ly::CreateSymbolObject), grid(1, bars), txn(&grid.doc, &undo, &grid.doc.counter) {
        // The build step has no undo list, so the history starts empty and the first group is the
        // edit under test.
        CEditTransaction plain(&grid.doc, nullptr, &grid.doc.counter);
        plain.Begin(0);
        build(*this, plain);
        plain.End();
    }
    CMeasure* M(int b) { return grid.Bar(b)->GetMeasure(0); }

    // Members are made in this order and destroyed in reverse. The services must come before the
    // grid, which needs them to create symbols, and the undo list before the transaction that
    // holds its address.
    ly::ScriptedInteractions quiet;
    ly::ScopedService<ly::ScoreObjectCreatorService> symbols;
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    gridtest::Grid grid;
    CUndoList undo;
    CEditTransaction txn;
};

// A recognised line of four bars: music, a bar with only a clef before a start repeat, music,
// music.
struct Line : OneStaff {
    Line()
        : OneStaff(4, [](OneStaff& l, CEditTransaction& plain) {
              // Bar 1 is left out, so it is the only one without a slice.
              for (int b : {0, 2, 3}) {
                  CVerticalEventChunk* slice = InsertVerticalEventChunk(plain, l.M(b), 0x2000);
                  InsertRestChunk(plain, slice, 0, 4);
              }
              InsertClefChunk(plain, l.M(0), 0, plain.NextObjectId());
              // Position 0x7000 is near the end of the bar, where a clef for the following bar
              // stands.
              InsertClefChunk(plain, l.M(1), 0x7000, plain.NextObjectId())
                  ->ChangeKind(plain, CClefChunk::kBass);
              // The clef bar ends one repeat on its left and starts another on its right, so both
              // signs must survive when the barline on the right disappears.
              l.grid.Bar(1)->GetStartBarline()->ChangeParam(plain, CBarlineChunk::kParamKind,
                                                            CBarlineChunk::kRepeatEnd);
              l.grid.Bar(1)->GetEndBarline()->ChangeParam(plain, CBarlineChunk::kParamKind,
                                                          CBarlineChunk::kRepeatStart);
          }) {}
};

TEST(CourtesyBars, AClefBarBeforeAStartRepeatTakesInTheNextBarAndMovesTheRepeatStart) {
    Line line;
    const Bytes before = lytest::SaveScore(line.grid.score);
    // Read before the merge, after which the second of the two bars no longer exists.
    const std::int32_t widths = line.grid.Bar(1)->GetNominalWidth() + line.grid.Bar(2)->GetNominalWidth();
    line.txn.Begin(1);
    line.grid.grid->MergeCourtesyBars(line.txn);
    line.txn.End();
    ASSERT_EQ(line.grid.grid->GetSystemCount(), 3);
    CSystem* merged = line.grid.Bar(1);
    EXPECT_EQ(merged->GetNominalWidth(), widths);
    // The start repeat moves to the left barline and joins the end repeat there, giving the kind
    // for both.
    EXPECT_EQ(merged->GetStartBarline()->GetKind(), CBarlineChunk::kRepeatEndStart);
    // The merged bar takes over the right barline of the bar it absorbed, and that one is plain.
    EXPECT_EQ(merged->GetEndBarline()->GetKind(), CBarlineChunk::kSingle);
    // The clef keeps its place in the first half, the next bar's slice comes after it.
    CMeasure* m = line.M(1);
    ASSERT_EQ(m->GetChunks().size(), 2u);
    EXPECT_EQ(m->GetChunks()[0]->GetTypeTag(), tags::kClef);
    EXPECT_EQ(m->GetChunks()[1]->GetTypeTag(), tags::kVertical);
    // Each bar is squeezed into one half: the clef from 0x7000 ends up left of the middle and the
    // slice from 0x2000 right of it, so their order follows the music.
    EXPECT_LT(m->GetChunks()[0]->GetPosition(), 0x4000);
    EXPECT_GT(m->GetChunks()[1]->GetPosition(), 0x4000);
    ASSERT_TRUE(line.undo.Undo());
    EXPECT_EQ(Differences(before, lytest::SaveScore(line.grid.score)), "");
}

TEST(CourtesyBars, ABarOfMusicStaysWhereItIs) {
    Line line;
    // Music in the clef bar: nothing to merge.
    CEditTransaction plain(&line.grid.doc, nullptr, &line.grid.doc.counter);
    plain.Begin(0);
    // One slice is enough to make this a bar of music, even though the clef and both repeats are
    // still there.
    InsertRestChunk(plain, InsertVerticalEventChunk(plain, line.M(1), 0x1000), 0, 4);
    plain.End();
    const Bytes before = lytest::SaveScore(line.grid.score);
    line.txn.Begin(1);
    line.grid.grid->MergeCourtesyBars(line.txn);
    line.txn.End();
    // The pass ran inside a step but found nothing to merge, so the bars and the bytes are as
    // before.
    EXPECT_EQ(line.grid.grid->GetSystemCount(), 4);
    EXPECT_EQ(Differences(before, lytest::SaveScore(line.grid.score)), "");
}

}  // namespace

namespace {

using namespace edited;

TEST(StaffPasses, HiddenMeasuresOfARangeAreShownWithAWholeRest) {
    Whole e;
    CStaff* ossia = e.Staff(e.Piano(), 0);
    // Collected before the edit, because afterwards these measures can no longer be told from
    // those that were shown all along.
    std::vector<int> hidden;
    for (int b = 0; b < 4; ++b)
        if (!e.M(e.Piano(), 0, b)->IsShown()) hidden.push_back(b);
    // Without a hidden measure the loop below would check nothing.
    ASSERT_FALSE(hidden.empty());
    ASSERT_TRUE(Record(e, [&](Whole& w) { ossia->ShowMeasureRange(w.txn, 0, 3, true); }));
    for (int b : hidden) {
        CMeasure* m = e.M(e.Piano(), 0, b);
        EXPECT_TRUE(m->IsShown()) << b;
        auto* slice = e.Nth<CVerticalEventChunk>(m);
        ASSERT_NE(slice, nullptr) << b;
        auto* rest = dynamic_cast<CRestChunk*>(slice->GetVoiceChunk(0));
        ASSERT_NE(rest, nullptr) << b;
        EXPECT_EQ(rest->GetDurationType(), 2);
    }
}

TEST(StaffPasses, ADeletedVoiceLeavesNoChunkOfItAndNoEmptySlice) {
    Whole e;
    CMeasure* m = e.M(e.Piano(), 1, 0);
    ASSERT_TRUE(Record(e, [&](Whole& w) { m->DeleteVoice(w.txn, 1); }));
    for (CMeasureChunk* chunk : m->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk)) {
            // A slice that held only the deleted voice has to go with it, not stay behind empty.
            EXPECT_TRUE(slice->HasVoices());
            // The voice is asked of the chunk itself, since the slot number alone would not show a
            // chunk that still says voice 1.
            for (int slot = 0; slot < 4; ++slot)
                if (CDurationChunk* held = slice->GetVoiceChunk(slot)) EXPECT_NE(held->GetVoice(), 1);
        }
}

// Three bars: the first hidden and bare, the second shown with a clef at its start and three
// sharps.
struct Leading : OneStaff {
    Leading()
        : OneStaff(3, [](OneStaff& l, CEditTransaction& plain) {
              // Only the first measure is hidden. The clef and the key go into the second, so they
              // are what the pass can move forward.
              l.M(0)->SetVisible(plain, false);
              InsertClefChunk(plain, l.M(1), 0, plain.NextObjectId())->ChangeKind(plain, CClefChunk::kBass);
              InsertKeySignatureChunk(plain, plain.NextObjectId(), l.M(1))
                  ->Change(plain, 3, CKeySignatureChunk::kSharps, true);
          }) {}
};

TEST(StaffPasses, AHiddenFirstMeasureTakesTheLeadingClefAndKey) {
    Leading l;
    const Bytes before = lytest::SaveScore(l.grid.score);
    // The call opens its own step; the clef and the key move together in one group.
    l.grid.Staff(0)->RemoveLeadingCourtesyItems(l.txn);
    ASSERT_EQ(l.undo.GetGroupCount(), 1u);
    CMeasureChunk* clef = l.M(0)->FindFirstChunk(tags::kClef);
    // Finding the clef in the first measure is not enough: the second must have lost it, or it
    // would be there twice.
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(dynamic_cast<CClefChunk*>(clef)->GetKind(), CClefChunk::kBass);
    EXPECT_EQ(l.M(1)->FindFirstChunk(tags::kClef), nullptr);
    auto* key = dynamic_cast<CKeySignatureChunk*>(l.M(0)->GetKeySignatureChunk());
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(l.M(0)->OwnsKeySignature());
    EXPECT_EQ(key->GetKeyCount(), 3);
    EXPECT_EQ(key->GetKeyKind(), CKeySignatureChunk::kSharps);
    // The key moves with all its settings, the courtesy flag given when it was made included.
    EXPECT_TRUE(key->ShowsCourtesy());
    // The second measure no longer starts a key; it goes on with the one the first measure now
    // owns.
    EXPECT_FALSE(l.M(1)->OwnsKeySignature());
    ASSERT_TRUE(l.undo.Undo());
    EXPECT_EQ(Differences(before, lytest::SaveScore(l.grid.score)), "");
}

}  // namespace

namespace {

// The track-name meta chunks (meta type 3) of a staff, in bar order.
std::vector<CMetaEvChunk*> TrackNames(CStaff* staff) {
    // Gathers all of them instead of stopping at the first, so a test can notice a duplicate that
    // FindTrackNameEvent would not reveal.
    std::vector<CMetaEvChunk*> found;
    for (int b = 0; b < staff->GetMeasureCount(); ++b)
        if (CMeasure* m = staff->GetMeasureAt(b))
            for (CMeasureChunk* chunk : m->GetChunks())
                if (auto* meta = dynamic_cast<CMetaEvChunk*>(chunk); meta && meta->GetValues().type == 3)
                    found.push_back(meta);
    return found;
}

}  // namespace

TEST(WholeEdits, TrackNameEventFollowsTheStaffName) {
    struct Row {
        const char* name;
        const char* existing;  // text of a track-name chunk already in bar 2, or none
        const char* own;       // the staff's own name
        int ossia;             // ossia kind of the staff
        const char* expected;  // the chunk's text afterwards (empty: the template's name), or none
    };
    const Row rows[] = {
        {"no event: one is made", nullptr, "Oboe", 0, "Oboe"},
        {"an existing one is renamed", "Old name", "Oboe", 0, "Oboe"},
        {"an empty own name gives the template's name", "Old name", "", 0, ""},
        {"an ossia staff loses it", "Old name", "Oboe", 1, nullptr},
    };
    for (const Row& row : rows) {
        // With a transaction the change is recorded; with null it is made directly. Both ways must
        // give the same event.
        for (bool undoable : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (undoable ? " (undoable)" : " (direct)"));
            Whole e;
            CStaff* staff = e.Staff(e.Piano(), 1);
            ASSERT_TRUE(TrackNames(staff).empty());
            if (row.existing) {
                CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
                plain.Begin(0);
                // The existing event goes into the third bar, not the first, so that renaming in
                // place can be told from making a new one.
                InsertMetaTextChunk(plain, e.M(e.Piano(), 1, 2), plain.NextObjectId(), 3, 0, row.existing);
                plain.End();
            }
            ASSERT_EQ(staff->FindTrackNameEvent() != nullptr, row.existing != nullptr);
            // The name and the ossia kind are set before the step, so the bytes that undo returns
            // to already have them.
            staff->StoreName(row.own);
            staff->SetOssiaKind(row.ossia);
            // With an empty own name this is the template's name, which the event has to show.
            const std::string shown = staff->GetName();
            if (*row.own == '\0') EXPECT_FALSE(shown.empty());
            if (undoable)
                ExpectUndoRedoBytes(e, [&](Edited&) { staff->SyncTrackNameEvent(&e.txn); });
            else
                staff->SyncTrackNameEvent(nullptr);
            if (undoable) ASSERT_TRUE(e.undo.Redo());
            const std::vector<CMetaEvChunk*> names = TrackNames(staff);
            if (!row.expected) {
                EXPECT_TRUE(names.empty());
                EXPECT_EQ(staff->FindTrackNameEvent(), nullptr);
                // The ossia row ends here, as it has no event whose text or place could be
                // compared.
                continue;
            }
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(staff->FindTrackNameEvent(), names[0]);
            // An empty expectation stands for the name the staff shows, because the template's
            // name comes from the score and not from the table.
            EXPECT_EQ(names[0]->GetText(), *row.expected ? std::string(row.expected) : shown);
            EXPECT_EQ(names[0]->GetValues().time, 0);
            // An existing event keeps its bar when it is renamed; a new one goes to the staff's
            // first measure.
            EXPECT_EQ(names[0]->GetMeasure(), row.existing ? e.M(e.Piano(), 1, 2) : staff->GetFirstMeasure());
            // In step: a second sync changes nothing.
            EXPECT_FALSE(Record(e, [&](Whole&) { staff->SyncTrackNameEvent(&e.txn); }));
        }
    }
}

TEST(WholeEdits, NamingAStaffOrChangingItsTemplateRenamesItsTrack) {
    struct Row {
        const char* name;
        int staff;  // of the piano: 0 ossia above, 1 right hand ("Right"), 2 left hand (template 1)
        std::function<void(CStaff*, CEditTransaction&)> edit;
        const char* expected;  // the track name afterwards; none: the staff has no track name
    };
    // Setting the template's own name clears the staff's name, so the event reads "Flute" from the
    // template. Changing the template renames the track only where the staff has no name of its
    // own: the left hand becomes "Flute", while the right hand stays "Right".
    const Row rows[] = {
        {"a new name", 1, [](CStaff* s, CEditTransaction& t) { s->SetNameAndAbbreviation(t, "Oboe", "Ob."); },
         "Oboe"},
        {"the template's name clears the own name", 1,
         [](CStaff* s, CEditTransaction& t) { s->SetNameAndAbbreviation(t, "Flute", "Fl."); }, "Flute"},
        {"another template", 2, [](CStaff* s, CEditTransaction& t) { s->SetTemplate(t, 0); }, "Flute"},
        {"the template of a staff with its own name", 1,
         [](CStaff* s, CEditTransaction& t) { s->SetTemplate(t, 0); }, "Right"},
        {"an ossia staff's template", 0, [](CStaff* s, CEditTransaction& t) { s->SetTemplate(t, 1); },
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Whole e;
        // Template 0 gets a known name and abbreviation before the step, so the rows can name it
        // and the change is not part of the undo.
        e.Score().GetVoiceTable().entries[0].SetName("Flute");
        e.Score().GetVoiceTable().entries[0].SetAbbreviation("Fl.");
        CStaff* staff = e.Staff(e.Piano(), row.staff);
        ExpectUndoRedoBytes(e, [&](Edited&) { row.edit(staff, e.txn); });
        // There was no track name event before the edit; the step that names the staff also makes
        // the event, and undo takes both back.
        EXPECT_EQ(staff->FindTrackNameEvent(), nullptr) << "undone";
        ASSERT_TRUE(e.undo.Redo());
        CMetaEvChunk* meta = staff->FindTrackNameEvent();
        if (!row.expected) {
            EXPECT_EQ(meta, nullptr);
            continue;
        }
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->GetText(), row.expected);
        EXPECT_EQ(meta->GetMeasure(), staff->GetFirstMeasure());
    }
}

namespace {

TEST(WholeEdits, ResettingTheBarParametersKeepsTheValueOnlyOnTheFirstBar) {
    Whole e;
    CSystemManager* grid = e.PianoGrid();
    // All bars first get values in both parameters, in a step of their own, so the reset has
    // something to clear on each of them.
    ASSERT_TRUE(Record(e, [](Whole& e) {
        for (CSystem* bar : e.PianoGrid()->GetSystems()) {
            bar->SetFavSysParam(e.txn, 1, 300);
            bar->SetFavSysParam(e.txn, 2, 400);
        }
    }));
    int count = 0;
    ASSERT_TRUE(Record(e, [&](Whole& e) { count = e.Piano()->ResetBarParams(e.txn, 6705); }));
    ASSERT_EQ(count, grid->GetSystemCount());
    // With a single bar the rule for the later bars would not be tested.
    ASSERT_GT(grid->GetSystemCount(), 1);
    for (int b = 0; b < grid->GetSystemCount(); ++b) {
        SCOPED_TRACE(b);
        // The given value remains in parameter 1 of the first bar alone. Later bars go to 0, and
        // parameter 2 is cleared everywhere, the first bar included.
        EXPECT_EQ(e.Bar(e.Piano(), b)->GetParamValue(1), b == 0 ? 6705 : 0);
        EXPECT_EQ(e.Bar(e.Piano(), b)->GetParamValue(2), 0);
    }
}

// With a progress job the redundant-clef and redundant-key passes report one stage of one step
// per staff; without one they run the same.
TEST(WholeEdits, RedundantClefAndKeyPassesReportOneStepPerStaff) {
    using Pass = void (CSystemManager::*)(CEditTransaction&, CProgressJob*);
    // Both passes have the same signature, so one loop runs them through a member pointer.
    for (Pass pass :
         {Pass(&CSystemManager::RemoveRedundantClefs), Pass(&CSystemManager::RemoveRedundantKeySignatures)}) {
        Whole e;
        CSystemManager* grid = e.PianoGrid();
        const int staves = grid->GetStaffCount();
        ASSERT_EQ(staves, 3);
        CProgressJob job(
            [&](CProgressJob* j, void*) {
                (grid->*pass)(e.txn, j);
                return 1;
            },
            nullptr);
        // Run gives back what the callback returns. Whether anything was recorded is ignored,
        // since the passes are judged here by their progress reports.
        Record(e, [&](Whole&) { EXPECT_EQ(job.Run(), 1); });
        const auto runs = e.quiet.Records("Progress");
        ASSERT_EQ(runs.size(), 1u);
        std::vector<std::string> ops;
        for (const auto& event : runs[0].progress)
            ops.push_back(std::string(event.op) + " " + std::to_string(event.n));
        // The stage is opened with the number of staves, advanced once for each and closed again;
        // a stage left open would upset the progress of a caller that runs several passes.
        EXPECT_EQ(ops, (std::vector<std::string>{"PushStage 3", "Step 1", "Step 1", "Step 1", "PopStage 0"}));
        // A null job must be accepted: the pass then reports nothing.
        Record(e, [&](Whole&) { (grid->*pass)(e.txn, nullptr); });
    }
}

TEST(WholeEdits, DeletingABeamWithAChordMovedToAnotherPartUndoesToTheSameBytes) {
    Whole e;
    const std::vector<CStemChunk*> chords = Eighths(e, 3);
    e.Plain([&](CEditTransaction& plain) {
        ly::IBeamEditor* beams = ly::GetBeamEditor();
        ly::ILongChunkData* made = beams->CreateBeam(plain, e.Staff(e.Piano(), 1));
        for (CStemChunk* chord : chords) beams->AddStem(plain, made, chord);
    });
    // The beam is reached through its first chord, which stays in the piano and keeps the link
    // whatever happens to the last one.
    auto* beam = dynamic_cast<CBeamChunkData*>(chords[0]->GetBeam());
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->GetChordCount(), 4);
    // The last chord goes to a free voice of a slice of the flute; it stays in the beam, which
    // sorts it in again.
    CVerticalEventChunk* flute = e.Nth<CVerticalEventChunk>(e.M(e.Flute(), 0, 0));
    ASSERT_NE(flute, nullptr);
    const int slot = 3;
    // The target slot must be free, since the operation puts the chord there without looking for
    // another place.
    ASSERT_EQ(flute->GetVoiceChunk(slot), nullptr);
    e.Plain([&](CEditTransaction& plain) {
        plain.Add(std::make_unique<COpDurationChunkChangeVe>(chords[3], flute, slot));
    });
    // The chord now has a different slice, so the beam has to put its stems in order again before
    // it is deleted.
    beam->RelayoutStems();
    // The case depends on this state: the chord belongs to the flute's slice and still to the
    // piano's beam, which keeps all four chords. Undo has to restore the beam across both parts.
    ASSERT_EQ(chords[3]->GetSlice(), flute);
    ASSERT_EQ(chords[3]->GetBeam(), beam);
    ASSERT_EQ(beam->GetChordCount(), 4);
    ExpectUndoRedoBytes(e, [&](Edited&) { EXPECT_TRUE(beam->Delete(e.txn)); });
}

}  // namespace
