// The whole score linked to its MIDI document: after each structural edit, its undo and its redo,
// the MIDI tree is the one a fresh build of the score makes.
#include <gtest/gtest.h>

#include <string>

#include "midi/model/midi.h"
#include "midi/model/score_link.h"
#include "midi/performance/score_renderer.h"
#include "tests/midi/midi_tree_shape.h"
#include "tests/wholescore/edited_score.h"

namespace {

using edited::Edited;

struct LinkedWhole {
    LinkedWhole() {
        e.grid.doc.midi = &midi;
        midi.SetScore(&e.Score());
        midi.SetDocument(&side);
        renderer.BuildMidiTree(e.Score(), midi);
    }
    ~LinkedWhole() {
        midi.SetScore(nullptr);
        midi.RemoveAllParts();
    }
    std::string Rebuilt() { return miditest::RebuiltShape(e.Score(), midi); }

    miditest::InstalledRenderer installed;
    ly::CScoreMidiRenderer& renderer = installed.renderer;
    Edited e;
    miditest::MidiSideOf side{e.grid.doc};
    CMidi midi;
};

TEST(MidiTreeEdits, TheWholeScoreBuildsOnePartPerPartAndOneTrackPerNormalStaff) {
    LinkedWhole w;
    CScore& score = w.e.Score();
    ASSERT_EQ(w.midi.GetPartCount(), score.GetPartCount());
    for (int p = 0; p < score.GetPartCount(); ++p) {
        CSystemManager* grid = score.GetPart(p)->GetGrid();
        CMidiPart* part = w.midi.GetPart(p);
        EXPECT_EQ(part->GetPeer(), score.GetPart(p));
        EXPECT_EQ(part->GetSystemCount(), grid->GetSystemCount());
        EXPECT_EQ(part->GetTrackCount(), 1 + grid->CountNormalStaves());
    }
    const std::string kept = miditest::Shape(w.midi);
    EXPECT_EQ(w.Rebuilt(), kept);
}

TEST(MidiTreeEdits, StructuralEditsUndoAndRedoKeepTheTreeAsAFreshBuildMakesIt) {
    const struct {
        const char* name;
        void (*edit)(Edited&);
        bool changesTree = true;  // an ossia staff has no track
    } table[] = {
        {"bar inserted", [](Edited& e) { e.Piano()->GetGrid()->InsertSystem(e.txn, 2, true); }},
        {"bar inserted after its neighbour",
         [](Edited& e) { e.Flute()->GetGrid()->InsertSystem(e.txn, 1, false); }},
        {"bar deleted", [](Edited& e) { edited::DeleteBar(e.txn, e.Bar(e.Piano(), 1)); }},
        {"staff inserted", [](Edited& e) { e.Piano()->GetGrid()->InsertStaffAt(e.txn, CStaff::kNormal, 2); }},
        {"ossia staff inserted",
         [](Edited& e) { e.Piano()->GetGrid()->InsertStaffAt(e.txn, CStaff::kOssiaAbove, 1); }, false},
        {"ossia staff deleted", [](Edited& e) { edited::DeleteStaff(e.txn, e.Staff(e.Piano(), 0)); }, false},
        {"staff deleted", [](Edited& e) { edited::DeleteStaff(e.txn, e.Staff(e.Piano(), 2)); }},
        {"measures swapped in a bar",
         [](Edited& e) {
             e.txn.Add(std::make_unique<COpSwapMeasures>(e.Staff(e.Piano(), 1), e.Bar(e.Piano(), 3),
                                                         e.Staff(e.Piano(), 2), e.Bar(e.Piano(), 3)));
         }},
        {"bar MIDI flag", [](Edited& e) { e.Bar(e.Piano(), 0)->SetFavSysParam(e.txn, 5, 0); }},
        {"controller deleted",
         [](Edited& e) { e.Nth<CControlEvChunk>(e.M(e.Piano(), 1, 1))->Delete(e.txn); }},
        {"chord deleted", [](Edited& e) { e.Voice<CStemChunk>(e.Slice(0), 0)->Delete(e.txn); }},
        {"measure cleared", [](Edited& e) { e.M(e.Piano(), 1, 1)->Clear(e.txn, false); }},
        {"part inserted", [](Edited& e) { e.Score().InsertPart(e.txn, 1); }},
        {"part removed", [](Edited& e) { e.Score().RemovePart(e.Flute(), e.txn); }},
        {"time signature", [](Edited& e) { e.Bar(e.Piano(), 2)->SetTimeSignature(e.txn, 3, 4); }},
        {"multi-measure rest", [](Edited& e) { e.Bar(e.Piano(), 1)->SetMultiRest(e.txn, 4); }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        LinkedWhole w;
        const std::string before = miditest::Shape(w.midi);
        ASSERT_TRUE(edited::Record(w.e, row.edit));
        const std::string after = miditest::Shape(w.midi);
        EXPECT_EQ(after != before, row.changesTree);
        EXPECT_EQ(w.Rebuilt(), after) << "after the edit";
        ASSERT_TRUE(w.e.undo.Undo());
        EXPECT_EQ(miditest::Shape(w.midi), before) << "after undo";
        ASSERT_TRUE(w.e.undo.Redo());
        EXPECT_EQ(miditest::Shape(w.midi), after) << "after redo";
    }
}

}  // namespace
