// Beaming: the stems of a measure grouped into beams by the beat groups of its time signature,
// beams of a single stem dropped, the grouping of another measure copied, and the selected notes
// beamed and un-beamed by the part.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "platform/interaction.h"
#include "platform/services.h"
#include "score/objectfactory.h"
#include "symbols/register.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/score/grid_fixture.h"
#include "tests/wholescore/edited_score.h"

namespace beaming_test {

constexpr int kQuarter = 4, kEighth = 5, kSixteenth = 6, k32nd = 7;

// One staff of BARS bars, each bar's measure filled with chords by Fill.
struct Staff {
    explicit Staff(int bars = 1) : grid(1, bars) {}

    CMeasure* M(int bar = 0) { return grid.Bar(bar)->GetMeasure(0); }
    CStaff* S() { return grid.Staff(0); }
    // NUMERATOR / DENOMINATOR from bar 0 on (numerator 0: none).
    void Time(int numerator, int denominator) {
        if (numerator == 0) return;
        auto* time = new CTimeSignatureChunk(++grid.doc.counter);
        time->Set(numerator, denominator, true);
        for (int b = 0; b < grid.grid->GetSystemCount(); ++b) time->AddMeasure(grid.Bar(b), true);
    }
    // Chords of the value codes TYPES one after the other in voice 0 of the bar's measure; with
    // SECONDVOICE a chord of the same value in voice 1 beside each.
    std::vector<CStemChunk*> Fill(const std::vector<int>& types, int bar = 0, bool secondVoice = false) {
        std::vector<CStemChunk*> chords;
        std::int32_t position = 0x400;
        for (int type : types) {
            auto* slice = new CVerticalEventChunk(++grid.doc.counter);
            slice->SetPosition(position);
            slice->AttachToMeasure(M(bar));
            position += 0x600;
            for (int voice = 0; voice < (secondVoice ? 2 : 1); ++voice) {
                auto* chord = new CStemChunk(++grid.doc.counter, type, 0);
                chord->AttachToSlice(slice);
                chord->CreateNote(++grid.doc.counter, 0x88004 + 2 * voice);
                chords.push_back(chord);
            }
        }
        M(bar)->RecomputeTimes();
        return chords;
    }
    // Grace chords of value code TYPE before the first slice.
    std::vector<CStemChunk*> Graces(int count, int type) {
        std::vector<CStemChunk*> chords;
        for (int i = 0; i < count; ++i) {
            auto* slice = new CVerticalEventChunk(++grid.doc.counter);
            slice->SetPosition(0x100 + 0x100 * i);
            slice->SetGrace(true);
            slice->AttachToMeasure(M());
            auto* chord = new CStemChunk(++grid.doc.counter, type, 0);
            chord->AttachToSlice(slice);
            chord->CreateNote(++grid.doc.counter, 0x88006);
            chords.push_back(chord);
        }
        M()->RecomputeTimes();
        return chords;
    }
    // A beam of STEMS made without undo history.
    void Beam(const std::vector<CStemChunk*>& stems) {
        CEditTransaction plain(&grid.doc, nullptr, &grid.doc.counter);
        plain.Begin(0);
        ly::IBeamEditor* editor = ly::GetBeamEditor();
        ly::ILongChunkData* beam = editor->CreateBeam(plain, S());
        for (CStemChunk* stem : stems) editor->AddStem(plain, beam, stem);
        plain.End();
    }
    // Runs EDIT as one undo step; false when it recorded nothing.
    template <class Edit>
    bool Record(Edit edit) {
        const std::size_t groups = undo.GetGroupCount();
        txn.Begin(1);
        edit(txn);
        txn.End();
        return undo.GetGroupCount() == groups + 1;
    }
    int BeamCount() {
        int count = 0;
        for (CScoreObject* symbol : S()->GetLongChunks()) count += symbol->GetTypeTag() == tags::kBeamData;
        return count;
    }

    ly::ScriptedInteractions quiet;
    ly::ScopedService<ly::ScoreObjectCreatorService> symbols{&ly::CreateSymbolObject};
    ly::ScopedService<ly::BeamEditorService> beams{ly::GetBeamEditor()};
    gridtest::Grid grid;
    CUndoList undo;
    CEditTransaction txn{&grid.doc, &undo, &grid.doc.counter};
};

using Groups = std::set<std::vector<int>>;

// The beams among CHORDS, each as the indexes of its chords.
Groups BeamGroups(const std::vector<CStemChunk*>& chords) {
    std::map<const ly::ILongChunkData*, std::vector<int>> beams;
    for (int i = 0; i < int(chords.size()); ++i)
        if (const ly::ILongChunkData* beam = chords[std::size_t(i)]->GetBeam()) beams[beam].push_back(i);
    Groups groups;
    for (const auto& [beam, members] : beams) groups.insert(members);
    return groups;
}

// ---------------------------------------------------------------- beaming by beat

TEST(Beaming, StemsAreBeamedByTheBeatGroupsOfTheTimeSignature) {
    const int e = kEighth;
    struct Row {
        const char* name;
        int numerator, denominator;
        std::vector<int> types;
        Groups groups;
    };
    const std::vector<Row> rows = {
        {"2/4 in quarters", 2, 4, {e, e, e, e}, {{0, 1}, {2, 3}}},
        {"3/4 in quarters", 3, 4, {e, e, e, e, e, e}, {{0, 1}, {2, 3}, {4, 5}}},
        {"4/4 in quarters", 4, 4, {e, e, e, e, e, e, e, e}, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},
        {"6/8 in dotted quarters", 6, 8, {e, e, e, e, e, e}, {{0, 1, 2}, {3, 4, 5}}},
        {"common time as 4/4", 4, 0, {e, e, e, e}, {{0, 1}, {2, 3}}},
        {"2/2 in halves", 2, 2, {e, e, e, e, e, e, e, e}, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        {"5/4 in halves, the default of quarters",
         5,
         4,
         {e, e, e, e, e, e, e, e, e, e},
         {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9}}},
        {"sixteenths in 2/4",
         2,
         4,
         {e, kSixteenth, kSixteenth, kSixteenth, kSixteenth, e},
         {{0, 1, 2}, {3, 4, 5}}},
        // The quarter shares the first beat with the eighth before it and leaves it alone; the
        // eighth on the second beat is alone too.
        {"a quarter ends the group", 3, 4, {e, kQuarter, e, e, e}, {{3, 4}}},
        {"no time signature: quarters", 0, 0, {e, e, e, e}, {{0, 1}, {2, 3}}},
        // A denominator without entries groups two of its units: eighths here.
        {"3/16 in eighths", 3, 16, {k32nd, k32nd, k32nd, k32nd, k32nd, k32nd}, {{0, 1, 2, 3}, {4, 5}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Staff s;
        s.Time(row.numerator, row.denominator);
        const std::vector<CStemChunk*> chords = s.Fill(row.types);
        ASSERT_TRUE(s.Record([&](CEditTransaction& t) { s.M()->RebuildStemGroups(t); }));
        EXPECT_EQ(BeamGroups(chords), row.groups);
    }
}

TEST(Beaming, EachVoiceIsBeamedOnItsOwn) {
    Staff s;
    s.Time(2, 4);
    const std::vector<CStemChunk*> chords = s.Fill({kEighth, kEighth, kEighth, kEighth}, 0, true);
    ASSERT_TRUE(s.Record([&](CEditTransaction& t) { s.M()->Rebeam(t); }));
    // Voice 0 holds the even chords, voice 1 the odd ones.
    EXPECT_EQ(BeamGroups(chords), (Groups{{0, 2}, {1, 3}, {4, 6}, {5, 7}}));
    for (CStemChunk* chord : chords) EXPECT_EQ(chord->GetBeam()->GetVoice(), chord->GetVoice());
}

TEST(Beaming, RebeamDropsUnprotectedSingleStemBeamsAndKeepsTheOthers) {
    Staff s;
    s.Time(3, 4);
    const std::vector<CStemChunk*> c = s.Fill({kEighth, kQuarter, kEighth, kEighth, kEighth});
    s.Beam({c[0]});
    s.Beam({c[2]});
    c[2]->SetFlagged(1);  // a hidden stem keeps its beam
    s.Beam({c[3], c[4]});
    ASSERT_TRUE(s.Record([&](CEditTransaction& t) { s.M()->Rebeam(t); }));
    EXPECT_EQ(c[0]->GetBeam(), nullptr);
    EXPECT_EQ(BeamGroups(c), (Groups{{2}, {3, 4}}));
    EXPECT_EQ(s.BeamCount(), 2);
    // Beamed already, nothing is left to do.
    EXPECT_FALSE(s.Record([&](CEditTransaction& t) { s.M()->Rebeam(t); }));
}

TEST(Beaming, TheBeamsOfAnotherMeasureAreCopiedByTime) {
    Staff s(2);
    s.Time(2, 4);
    const std::vector<CStemChunk*> own = s.Fill({kEighth, kEighth, kEighth, kEighth}, 0);
    const std::vector<CStemChunk*> other = s.Fill({kEighth, kEighth, kEighth, kEighth}, 1);
    s.Beam({other[0], other[1], other[2]});
    ASSERT_TRUE(s.Record([&](CEditTransaction& t) { s.M(0)->CopyVoicesFrom(t, s.M(1)); }));
    EXPECT_EQ(BeamGroups(own), (Groups{{0, 1, 2}}));
    EXPECT_EQ(BeamGroups(other), (Groups{{0, 1, 2}}));
}

// ---------------------------------------------------------------- the selection

TEST(Beaming, BeamingTheSelectedNotesTogglesTheirBeam) {
    Staff s;
    s.Time(2, 4);
    const std::vector<CStemChunk*> graces = s.Graces(2, kEighth);
    const std::vector<CStemChunk*> c = s.Fill({kEighth, kEighth, kQuarter});
    for (CStemChunk* chord : c) chord->Select();
    for (CStemChunk* chord : graces) chord->Select();
    // Normal and grace chords each get a beam of their own; the quarter stays out.
    ASSERT_TRUE(s.Record([&](CEditTransaction& t) { s.grid.part->BeamSelectedNotes(t); }));
    EXPECT_EQ(BeamGroups(c), (Groups{{0, 1}}));
    EXPECT_EQ(BeamGroups(graces), (Groups{{0, 1}}));
    EXPECT_NE(c[0]->GetBeam(), graces[0]->GetBeam());
    // With the unbeamed quarter the selection is not one beam: it is beamed anew. The graces,
    // no longer selected, keep theirs.
    graces[0]->Deselect();
    graces[1]->Deselect();
    ASSERT_TRUE(s.Record([&](CEditTransaction& t) { s.grid.part->BeamSelectedNotes(t); }));
    EXPECT_EQ(BeamGroups(c), (Groups{{0, 1}}));
    EXPECT_EQ(BeamGroups(graces), (Groups{{0, 1}}));
    EXPECT_EQ(s.BeamCount(), 2);
    // A selection that is one beam comes out of it; the beam goes.
    c[2]->Deselect();
    ASSERT_TRUE(s.Record([&](CEditTransaction& t) { s.grid.part->BeamSelectedNotes(t); }));
    EXPECT_EQ(BeamGroups(c), Groups{});
    EXPECT_EQ(s.BeamCount(), 1);
}

TEST(Beaming, BeamingAcrossTwoBeamsLeavesNoSingleStemBeam) {
    Staff s;
    s.Time(2, 4);
    const std::vector<CStemChunk*> c = s.Fill({kEighth, kEighth, kEighth, kEighth});
    s.Beam({c[0], c[1]});
    s.Beam({c[2], c[3]});
    c[1]->Select();
    c[2]->Select();
    ASSERT_TRUE(s.Record([&](CEditTransaction& t) { s.grid.part->BeamSelectedNotes(t); }));
    EXPECT_EQ(BeamGroups(c), (Groups{{1, 2}}));
    EXPECT_EQ(s.BeamCount(), 1);
}

TEST(Beaming, OnlyWhollySelectedMeasuresAreRebeamed) {
    Staff s(2);
    s.Time(2, 4);
    const std::vector<CStemChunk*> first = s.Fill({kEighth, kEighth, kEighth, kEighth}, 0);
    const std::vector<CStemChunk*> second = s.Fill({kEighth, kEighth, kEighth, kEighth}, 1);
    EXPECT_FALSE(s.Record([&](CEditTransaction& t) { EXPECT_FALSE(s.grid.score.AnySystemFlag(t)); }));
    s.M(1)->SetWholeSelected();
    ASSERT_TRUE(s.Record([&](CEditTransaction& t) { EXPECT_TRUE(s.grid.score.AnySystemFlag(t)); }));
    EXPECT_EQ(BeamGroups(first), Groups{});
    EXPECT_EQ(BeamGroups(second), (Groups{{0, 1}, {2, 3}}));
}

TEST(Beaming, MeasuresOnOssiaStavesAreNotRebeamed) {
    edited::Edited e;
    ly::ScopedService<ly::BeamEditorService> beams{ly::GetBeamEditor()};
    std::vector<CStemChunk*> ossia, right;
    CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
    plain.Begin(0);
    // Four eighths in common time on the ossia staff and in the right hand, both wholly selected.
    for (auto [staff, chords] : {std::pair{0, &ossia}, std::pair{1, &right}}) {
        CMeasure* m = e.M(e.Piano(), staff, 3);
        for (int i = 0; i < 4; ++i)
            chords->push_back(
                static_cast<CNoteChunk*>(m->InsertNoteAtTime(plain, 60, i / 8.0, 64, 0))->GetStem());
        m->SetWholeSelected();
    }
    plain.End();
    ASSERT_TRUE(edited::Record(e, [](edited::Edited& w) { EXPECT_TRUE(w.Score().AnySystemFlag(w.txn)); }));
    EXPECT_EQ(BeamGroups(ossia), Groups{});
    EXPECT_EQ(BeamGroups(right), (Groups{{0, 1}, {2, 3}}));
}

TEST(Beaming, TheCleanUpAfterRecognitionBeamsByBeat) {
    Staff s;
    s.Time(6, 8);
    const std::vector<CStemChunk*> c = s.Fill({kEighth, kEighth, kEighth, kEighth, kEighth, kEighth});
    s.Beam({c[5]});
    ASSERT_TRUE(s.Record([&](CEditTransaction& t) { s.grid.grid->FinishRecognition(t); }));
    EXPECT_EQ(BeamGroups(c), (Groups{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(s.BeamCount(), 2);
}

}  // namespace beaming_test
