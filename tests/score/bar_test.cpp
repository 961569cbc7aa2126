/*
 * Checks a bar against small hand-built grids: its bytes on disk, indexed parameters, widths,
 * neighbours, numbering and undoable edits. Grid objects have fixed ids, so expected records are
 * written out by hand, compared with what SaveRecord produces and fed back to LoadBody. Loading
 * leaves plain ids in the reference rows; the last two tests map such ids with BuildIdMap and
 * expect CheckReferences to reject them.
 */
#include <gtest/gtest.h>

#include "score/grid_ops.h"
#include "score/midi_seams.h"
#include "score/nativefile.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/undo_bytes.h"

namespace {

using gridtest::Body;
using gridtest::BodyReader;
using gridtest::Bytes;
using gridtest::Grid;
using gridtest::Out;

// A 1x1 grid: part 1, staff 2, its instruments 3 to 6, bar 7, measure 8, barlines 9 and 10.
TEST(Bar, RecordOfTheTable) {
    Grid g(1, 1);
    CSystem* bar = g.Bar(0);
    bar->SetParam(0, 40000);
    bar->SetParam(1, 6705);
    bar->SetParam(3, -3048);
    bar->SetParam(4, 12);
    RecordWriter w;
    bar->SaveRecord(w, false);
    const Bytes expected = Out()
                               .u32(1)   // part
                               .u32(9)   // start barline
                               .u32(10)  // end barline
                               .u32(0)   // time signature
                               .u32(0)   // multi-rest count
                               .ids({8})
                               .u32(21336)
                               .u16(0x9C40)  // parameter 0 in 16 bits
                               .u32(6705)
                               .u32(0)
                               .u32(0xFFFFF418)
                               .u32(12)
                               .u8(1)  // MIDI flag
                               .b;
    EXPECT_EQ(Body(w), expected);

    // The same bytes go into a bar with no grid around it. Parameter 0 is 16 bits wide on disk and
    // is read back signed, so 40000 returns as 40000 - 65536 = -25536, while -3048 has a full
    // 32-bit field and survives.
    BodyReader r(expected);
    CSystem copy(7);
    copy.LoadBody(*r);
    EXPECT_FALSE((*r).HasError());
    EXPECT_EQ(copy.GetParamValue(0), -25536);
    EXPECT_EQ(copy.GetParamValue(3), -3048);
    EXPECT_EQ(copy.GetNominalWidth(), 21336);
    EXPECT_EQ(copy.GetMeasureCount(), 1);
    EXPECT_EQ(copy.GetReferences()[CSystem::kRowBarlines], (std::vector<std::uint32_t>{9, 10}));
}

TEST(Bar, ParametersByIndex) {
    Grid g(1, 1);
    CSystem* bar = g.Bar(0);
    // Parameter 5 is held as 0 or 1, so 7 reads back as 1. Index 6 is outside the table: the write
    // is dropped and the read gives 0, as it does for -1.
    bar->SetParam(5, 0);
    EXPECT_EQ(bar->GetParamValue(5), 0);
    bar->SetParam(5, 7);
    EXPECT_EQ(bar->GetParamValue(5), 1);
    bar->SetParam(6, 9);
    EXPECT_EQ(bar->GetParamValue(6), 0);
    EXPECT_EQ(bar->GetParamValue(-1), 0);
    EXPECT_EQ(bar->GetMidiFlag(), 1);
    EXPECT_TRUE(bar->IsLengthFromTimeSignature());
    // The document setting overrides the bar's own flag: parameter 5 is still 1 here, yet
    // GetMidiFlag reports 0 while the setting is on.
    g.doc.SetPreference(CSystem::kTimeSignatureModeSetting, 1);
    EXPECT_EQ(bar->GetMidiFlag(), 0);
    EXPECT_FALSE(bar->IsLengthFromTimeSignature());
    // a bar whose flag is clear takes its length from what it holds
    g.doc.SetPreference(CSystem::kTimeSignatureModeSetting, 0);
    bar->SetParam(5, 0);
    EXPECT_FALSE(bar->IsLengthFromTimeSignature());
}

TEST(Bar, WidthsAndNeighbours) {
    Grid g(2, 3);
    CSystem* bar = g.Bar(1);
    bar->SetWidth(-5);
    EXPECT_EQ(bar->GetNominalWidth(), 1);
    bar->SetWidth(8000);
    // Scaling changes the actual width only. The nominal width stays 8000, and that is what the
    // chained sum below adds: 21336 + 8000 + 21336 = 50672.
    bar->ScaleWidth(1.5);
    EXPECT_EQ(bar->GetActualWidth(), 12000);
    EXPECT_EQ(bar->GetNext(), g.Bar(2));
    EXPECT_EQ(bar->GetPrev(), g.Bar(0));
    EXPECT_EQ(g.Bar(0)->GetPrev(), nullptr);
    EXPECT_EQ(g.Bar(2)->GetNext(), nullptr);
    EXPECT_EQ(bar->GetMeasure(1)->GetStaff(), g.Staff(1));
    EXPECT_EQ(bar->GetMeasure(2), nullptr);
    // Keep-together marks chain the widths.
    g.Bar(0)->GetEndBarline()->SetParam(CBarlineChunk::kParamBreakMark, CBarlineChunk::kKeepTogether);
    g.Bar(1)->GetEndBarline()->SetParam(CBarlineChunk::kParamBreakMark, CBarlineChunk::kKeepTogether);
    EXPECT_EQ(g.Bar(0)->GetChainedWidth(), 21336 + 8000 + 21336);
    EXPECT_TRUE(g.Bar(1)->HasKeepWithPreviousMark());
}

TEST(Bar, AMultiRestTellsTheMidiColumnHowManyBarsItPlays) {
    Grid g(1, 3);
    gridtest::ColumnBuilder builder;
    ly::ScopedService<ly::ScoreMidiBuilderService> scope{&builder};
    CMidiSyncObject column;
    g.Bar(1)->SetPeer(&column);
    g.Bar(1)->SetMultiRestCount(4);
    // Bar 0 has number 1 and bar 1 number 2; counting as four bars, bar 1 covers 2 to 5, so bar 2
    // starts at 6.
    EXPECT_EQ(g.Bar(2)->GetStartBarline()->GetBarNumber(), 6);
    ASSERT_EQ(builder.counts.size(), 1u);
    EXPECT_EQ(builder.counts[0].first, &column);
    EXPECT_EQ(builder.counts[0].second, 4);
    g.Bar(2)->SetMultiRestCount(3);  // a bar without a MIDI column tells nobody
    EXPECT_EQ(builder.counts.size(), 1u);
    g.Bar(1)->UnlinkMidiPeer();
}

TEST(Bar, UndoableWidthAndParameter) {
    Grid g(1, 2);
    lytest::UndoBytes bytes(g.score);
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    g.Bar(1)->Resize(t, 9000);
    g.Bar(1)->Resize(t, 7000);
    g.Bar(1)->SetFavSysParam(t, 2, 55);
    EXPECT_EQ(t.GetOpenGroup()->GetCount(), 2u);  // the two resizes merged
    EXPECT_EQ(g.Bar(1)->GetNominalWidth(), 7000);
    EXPECT_EQ(g.Bar(1)->GetParamValue(2), 55);
    ASSERT_TRUE(bytes.Edited());
    // The inverse is built from the group while it is still open. Undoing the merged resize goes
    // straight back to 21336, without stopping at 9000.
    auto inverse = const_cast<CMultiOperation*>(t.GetOpenGroup())->CreateInverse();
    ASSERT_TRUE(inverse->Execute());
    EXPECT_EQ(g.Bar(1)->GetNominalWidth(), 21336);
    EXPECT_EQ(g.Bar(1)->GetParamValue(2), 0);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(const_cast<CMultiOperation*>(t.GetOpenGroup())->Execute());  // done again
    EXPECT_TRUE(bytes.Redone());
    t.End();
}

TEST(Bar, WrongKindsFailTheLinkCheck) {
    // A bar whose barline row names a measure.
    auto* bar = new CSystem(7);
    // The start barline id is 8, which the map resolves to the measure: an object is found, but of
    // the wrong class.
    BodyReader r(
        Out().u32(1).u32(8).u32(10).u32(0).u32(0).ids({}).u32(1).u16(0).u32(0).u32(0).u32(0).u32(0).u8(1).b);
    bar->LoadBody(*r);
    auto* measure = new CMeasure(8);
    ObjectList list{bar, measure};
    IdMap map;
    BuildIdMap(list, map);
    EXPECT_FALSE(CheckReferences(list, map));
    DeleteObjects(list);
}

}  // namespace

namespace {

TEST(Bar, BarMustBeListedByItsPart) {
    // A bar that names part 1, which does not list it, fails before anything is linked.
    auto* part = new CPart(1);
    auto* bar = new CSystem(7);
    // Every id except the part's is 0 and the measure list is empty, which leaves the part as the
    // one reference to examine. The part exists and has the right class; what is missing is its
    // own entry for the bar.
    BodyReader r(
        Out().u32(1).u32(0).u32(0).u32(0).u32(0).ids({}).u32(1).u16(0).u32(0).u32(0).u32(0).u32(0).u8(1).b);
    bar->LoadBody(*r);
    ObjectList list{part, bar};
    IdMap map;
    BuildIdMap(list, map);
    EXPECT_FALSE(CheckReferences(list, map));
    DeleteObjects(list);
}

}  // namespace
