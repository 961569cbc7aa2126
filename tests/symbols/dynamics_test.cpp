// Dynamics marks: kinds, volumes from the program settings, controller events, custom texts,
// records, tools, deletion with undo and pasting.
#include <gtest/gtest.h>

#include "drawing/editor_seams.h"
#include "marks_fixture.h"
#include "score/paste_map.h"
#include "symbols/dynamics.h"

namespace {

using namespace markstest;

// Follows a dynamics mark from its kind to everything derived from it: volume, width, tool and the
// controller events it sends. The program settings supply the volume for a kind, and a mark can
// then carry its own volume and text, which the record, undo and paste must all preserve. The
// settings object has to be in scope while marks are built and asked for their volume, since
// without it the volume is 0. The tests that edit a mark in a score use a fixture whose
// transactions write to an undo list.
TEST(Dynamics, KindsVolumesWidthsAndTools) {
    ProgramSettings program;
    const struct {
        int given, kind, volume, width, tool;
    } table[] = {
        {-1, 0, 0, 2, 16513},   {0, 0, 0, 2, 16513},     {3, 3, 45, 3, 16508},    {4, 4, 55, 2, 16509},
        {5, 5, 65, 1, 16510},   {6, 6, 75, 3, 16511},    {7, 7, 85, 3, 16512},    {8, 8, 95, 1, 16513},
        {9, 9, 105, 2, 16514},  {10, 10, 115, 2, 16515}, {11, 11, 110, 2, 16513}, {12, 12, 110, 2, 16513},
        {13, 13, 35, 4, 16554}, {14, 14, 125, 3, 16555}, {15, 15, 80, 2, 16558},  {20, 15, 80, 2, 16558},
    };
    // Kinds outside 0 to 15 are clamped, -1 to 0 and 20 to 15. Kinds 0, 8, 11 and 12 share tool
    // 16513, so a tool does not identify a kind.
    for (const auto& row : table) {
        CDynaSymbolChunk mark(1, row.given);
        EXPECT_EQ(mark.GetKind(), row.kind) << row.given;
        EXPECT_EQ(mark.GetVolume(), row.volume) << row.given;
        EXPECT_EQ(mark.GetWidth(), row.width) << row.given;
        EXPECT_EQ(mark.GetToolId(), row.tool) << row.given;
    }
    // A user's changed volume reaches new marks.
    program.owner.SetSettingInt(1031 + 7, 90);
    EXPECT_EQ(CDynaSymbolChunk(1, 7).GetVolume(), 90);
}

TEST(Dynamics, VolumeWithoutSettings) {
    EXPECT_EQ(CDynaSymbolChunk(1, 7).GetVolume(), 0);  // no program settings
    IPropertiesOwner empty;
    empty.NewSettingSet();
    ly::ScopedService<ly::ProgramSettingsService> scope(&empty);
    // An owner that lacks the setting gives -1, which keeps this case apart from having no owner
    // at all, which gives 0.
    EXPECT_EQ(CDynaSymbolChunk(1, 7).GetVolume(), -1);  // a missing setting
}

TEST(Dynamics, ControllerEvents) {
    ProgramSettings program;
    CDynaSymbolChunk mf(1, 7);
    ASSERT_EQ(mf.GetEventCount(), 4);
    EXPECT_EQ(mf.GetController(), 7);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mf.GetEventVoice(i), i);
        // The volume is scaled by 128, 85 * 128 = 10880, and each of the four voices gets the same
        // value on controller 7, the MIDI channel volume.
        EXPECT_EQ(mf.GetEventValue(i), 10880);
    }
}

TEST(Dynamics, AValueEditedOnTheMidiSideSetsTheVolume) {
    Fixture f;
    auto* mark = f.Add(new CDynaSymbolChunk(f.NextId(), 7), 0, 0);
    lytest::UndoBytes bytes(f.g.score);
    f.Step([&](CEditTransaction& t) { static_cast<IControlChange*>(mark)->SetValue(t, 2, 10000); });
    // The scaling runs backwards here: 10000 / 128 is 78.125, cut to 78. Event 2 alone is edited,
    // but the mark has one volume, so the edit changes the mark itself.
    EXPECT_EQ(mark->GetVolume(), 78);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(mark->GetVolume(), 85);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(Dynamics, CustomTextRecordAndLoad) {
    Fixture f;
    const std::uint32_t m = f.M(0)->GetObjectId();
    auto* mark = f.Add(new CDynaSymbolChunk(f.NextId(), 9), 0, 0x2000);
    mark->SetText("pi\xC3\xB9 forte");  // "più forte": eight characters
    // Width follows characters, not bytes: three letters, a space and five letters make 9, while
    // the UTF-8 text takes ten bytes.
    EXPECT_EQ(mark->GetWidth(), 9);
    mark->SetText("sempre f");
    EXPECT_EQ(mark->GetWidth(), 8);
    // After the common head come the placement, the kind, the volume and then the text. The width
    // is not stored, so loading has to work it out again from the text.
    const Bytes body = Head(m, 0x2000).u32(0x8800C00).u16(9).u16(105).str("sempre f").b;
    EXPECT_EQ(BodyOf(*mark), body);
    auto back = Load<CDynaSymbolChunk>(tags::kDynamics, body);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetKind(), 9);
    EXPECT_EQ(back->GetVolume(), 105);
    EXPECT_EQ(back->GetText(), "sempre f");
    EXPECT_EQ(back->GetWidth(), 8);
    // Kinds without letters keep their width when the text goes.
    auto none = Load<CDynaSymbolChunk>(tags::kDynamics, Head(m, 0).u32(0x8800C00).u16(11).u16(110).str("").b);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetWidth(), 2);
}

TEST(Dynamics, Tools) {
    using namespace ly;
    ProgramSettings program;
    CDynaSymbolChunk fff(1, 10);
    EXPECT_EQ(fff.GetToolId(), 16515);                        // the pick-up tool
    EXPECT_TRUE(fff.AcceptsTool(0, kEditModeInsert, 16509));  // an insert targets the mark
    EXPECT_TRUE(fff.AcceptsTool(0, kEditModeDeleteGroup, 0));
    EXPECT_TRUE(fff.AcceptsTool(0, kEditModeDeleteGroup, 16558));
    // Tool 16563 shows that the mode matters: refused for an insert, accepted for properties.
    EXPECT_FALSE(fff.AcceptsTool(0, kEditModeInsert, 16563));
    EXPECT_TRUE(fff.AcceptsTool(0, kEditModeProperties, 16563));
    EXPECT_TRUE(fff.AcceptsTool(kToolForce, 0, 1));
    // Without a mode or the force bit even the mark's own tool is refused.
    EXPECT_FALSE(fff.AcceptsTool(0, 0, 16515));
}

TEST(Dynamics, DeletingAndUndoingRestoresEverything) {
    Fixture f;
    auto* mark = f.Add(new CDynaSymbolChunk(f.NextId(), 5), 1, 0x5000);
    const std::uint32_t id = mark->GetObjectId();
    // Text, volume, placement and flag are all set explicitly, so a field that deletion fails to
    // save shows up in the byte comparison after undo.
    mark->SetText("dolce p");
    mark->ApplyVolume(70);
    mark->SetPlacement(0x87FF800);
    mark->SetFlagged(1);
    const Bytes before = BodyOf(*mark);
    lytest::UndoBytes bytes(f.g.score);
    mark->Delete(f.txn);
    EXPECT_EQ(f.M(1)->FindChunkById(id), nullptr);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.Undo());
    // The mark is looked up by its id again, since the old pointer must not be used after the
    // deletion.
    auto* back = dynamic_cast<CDynaSymbolChunk*>(f.M(1)->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BodyOf(*back), before);
    EXPECT_EQ(back->GetKind(), 5);
    EXPECT_EQ(back->GetVolume(), 70);
    EXPECT_EQ(back->GetText(), "dolce p");
    EXPECT_EQ(back->GetWidth(), 7);
    EXPECT_TRUE(back->IsFlagged());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(Dynamics, DeletingWithoutAnUndoListDeletesAtOnce) {
    Fixture f;
    auto* mark = f.Add(new CDynaSymbolChunk(f.NextId(), 5), 0, 0);
    // A null undo list means nothing keeps the deleted mark for later, so the measure is empty as
    // soon as Delete returns.
    CEditTransaction direct(&f.g.doc, nullptr, &f.g.doc.counter);
    mark->Delete(direct);
    EXPECT_TRUE(f.M(0)->GetChunks().empty());
}

TEST(Dynamics, Pasting) {
    Fixture f;
    auto* mark = f.Add(new CDynaSymbolChunk(f.NextId(), 14), 0, 0x1000);
    mark->SetText("ffff!");
    // 127 differs from the 125 that kind 14 gets from the settings, so a paste that rebuilt the
    // mark from its kind alone would fail.
    mark->ApplyVolume(127);
    mark->SetPlacement(0x87FF000);
    CPasteAssociationsMap map;
    CMeasureChunk* copy = nullptr;
    f.Step([&](CEditTransaction& t) { copy = mark->PasteInto(*f.M(2), t, map, nullptr, 0); });
    auto* pasted = dynamic_cast<CDynaSymbolChunk*>(copy);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetKind(), 14);
    EXPECT_EQ(pasted->GetVolume(), 127);
    EXPECT_EQ(pasted->GetText(), "ffff!");
    EXPECT_EQ(pasted->GetPlacement(), 0x87FF000u);
    // The map leads from the id of the source to its copy, so the paste has to register the new
    // mark as well as create it.
    EXPECT_EQ(map.FindPastedObject(mark->GetObjectId()), pasted);
}

}  // namespace
