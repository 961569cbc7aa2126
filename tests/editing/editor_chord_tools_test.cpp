// The tie tools and the beam tools clicked on a laid-out staff.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "score/performance_seams.h"
#include "symbols/arcs.h"
#include "symbols/beam.h"
#include "symbols/hit_parts.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/editing/editor_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_chord_tools_test {

using editortest::PaletteScope;

// These are command ids and not duration types: calls that take a duration use 4 for a quarter and
// 5 for an eighth.
constexpr int kQuarter = 16403, kEighth = 16404, kRightBeam = 16410, kLeftBeam = 16412, kTie = 16414,
              kMultipleTie = 16415;

// One treble staff of four 4/4 bars with two quarter G4s in the first bar.
struct Staff : editortest::EditedStaff<> {
    // Both chords are laid out before a test starts, so their hit rectangles can be looked up at
    // once. They share one pitch, which lets a tie run from the first to the second.
    Staff() {
        first = AddChord(0, 0x400);
        second = AddChord(0, 0x4000);
        Relayout();
    }
    // Chords of voice slot 0 in the order of the measure's chunks. A slot that is empty or holds a
    // rest is passed over, since the cast then gives null, so the size of the result counts chords
    // alone.
    std::vector<CStemChunk*> Chords(int bar) const {
        std::vector<CStemChunk*> chords;
        for (CScoreObject* object : Measure(bar)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(object))
                if (auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(0))) chords.push_back(chord);
        return chords;
    }

    CStemChunk* first = nullptr;
    CStemChunk* second = nullptr;
};

TEST(EditorChordTools, TheTieToolsTieTheClickedHeadOrChordAndUndoToTheFileBytes) {
    struct Case {
        int tool;
        bool onHead;
        std::int32_t name;
    };
    // The single tie tool is aimed at a head and the multiple one at the chord; each records its
    // step under a name of its own.
    const Case cases[] = {
        {kTie, true, 44050},
        {kMultipleTie, false, 44051},
    };
    for (const Case& c : cases) {
        PaletteScope palette(MODE_INSERT);
        PaletteScope::Check(c.tool);
        Staff s;
        ASSERT_TRUE(s.editor.SyncCursor());
        CNoteChunk* head = s.first->GetNotes()[0];
        // The cast gives both arms of the conditional a common type; a note pointer and a chord
        // pointer have none by themselves.
        HitRect* hit = s.HitOf(c.onHead ? static_cast<CChunk*>(head) : s.first);
        ASSERT_NE(hit, nullptr) << c.tool;
        // The chord's own rectangle above its head, where no head rectangle lies.
        const std::int32_t step = Staff::kSecondLine + (c.onHead ? 0 : 4);
        const ScaledSize point = s.At((hit->left + hit->right) / 2, step);
        lytest::UndoBytes bytes(s.score);
        // Sets the hover that ApplyTool then works on. The check behind it fails early if the
        // point met no rectangle at all.
        s.editor.TrackPoint(point, false, 0);
        ASSERT_NE(s.editor.GetHover(), nullptr) << c.tool;
        s.editor.ApplyTool(point, true);
        auto* tie = dynamic_cast<CTieChunkData*>(head->GetTieOut());
        ASSERT_NE(tie, nullptr) << c.tool;
        // The tie has to end on the head of the second chord, although only the first was clicked.
        EXPECT_EQ(tie->GetSecondNote(), s.second->GetNotes()[0]);
        // G4 lies below the middle line: the tie curves below.
        EXPECT_TRUE(tie->IsBelow());
        // The multiple tie tool also records a single step, so one undo is enough to take its work
        // back.
        EXPECT_EQ(s.Steps(), 1u) << c.tool;
        EXPECT_EQ(s.LastStepName(), c.name) << c.tool;
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(s.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone()) << c.tool;
        EXPECT_EQ(head->GetTieOut(), nullptr);
        ASSERT_TRUE(s.undoable.undo.Redo());
        // The tie's curve comes from the layout, as after the click.
        s.editor.UpdateAfterEdit();
        EXPECT_TRUE(bytes.Redone()) << c.tool;
    }
}

TEST(EditorChordTools, DeleteByGroupWithTheTieToolsTakesTheTiesOff) {
    struct Case {
        int tool;
        bool onHead;
        std::int32_t name;
    };
    const Case cases[] = {
        {kTie, true, 44052},
        {kMultipleTie, false, 44053},
    };
    for (const Case& c : cases) {
        PaletteScope palette(MODE_DELETE_BY_GROUP);
        PaletteScope::Check(c.tool);
        Staff s;
        CNoteChunk* head = s.first->GetNotes()[0];
        // The transaction has no undo list, so the tie made with it leaves no step and the delete
        // is the first one recorded.
        CEditTransaction direct(&s.doc, nullptr, &s.doc.counter);
        ASSERT_NE(head->CreateTieToNext(direct, false), nullptr);
        // The new tie is laid out before the rectangles are looked up and before the bytes are
        // taken, so neither is out of date when the delete runs.
        s.Relayout();
        ASSERT_TRUE(s.editor.SyncCursor());
        HitRect* hit = s.HitOf(c.onHead ? static_cast<CChunk*>(head) : s.first);
        ASSERT_NE(hit, nullptr) << c.tool;
        const std::int32_t step = Staff::kSecondLine + (c.onHead ? 0 : 4);
        lytest::UndoBytes bytes(s.score);
        s.DeleteAt(s.At((hit->left + hit->right) / 2, step));
        EXPECT_EQ(head->GetTieOut(), nullptr) << c.tool;
        EXPECT_EQ(s.LastStepName(), c.name) << c.tool;
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(s.undoable.undo.Undo());
        // The undo must bring the tie back on the same head object, which the test still holds.
        EXPECT_NE(head->GetTieOut(), nullptr) << c.tool;
    }
}

TEST(EditorChordTools, AChordRetypedByANoteToolLeavesItsBeam) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kQuarter);
    Staff s;
    std::vector<CStemChunk*> chords;
    // Three eighths in bar 1, each on a slice of its own and each object numbered from the
    // document's counter. The slice joins its measure before the chord joins the slice.
    for (std::int32_t position : {0x1000, 0x3000, 0x5000}) {
        auto* slice = new CVerticalEventChunk(++s.doc.counter);
        slice->SetPosition(position);
        slice->AttachToMeasure(s.Measure(1));
        auto* chord = new CStemChunk(++s.doc.counter, 5, 0);
        chord->AttachToSlice(slice);
        chord->CreateNote(++s.doc.counter, Staff::kSecondLine);
        chords.push_back(chord);
    }
    // The beam is built without undo steps. It is positioned last, when the three stems already
    // belong to it.
    CEditTransaction direct(&s.doc, nullptr, &s.doc.counter);
    CBeamChunkData* beam = CreateBeamData(direct, dynamic_cast<CStaff*>(s.Measure(1)->GetStaff()));
    for (CStemChunk* chord : chords) AssociateWithLongChunk(direct, beam, chord);
    beam->AutoPosition(direct);
    s.Relayout();
    ASSERT_TRUE(s.editor.SyncCursor());
    lytest::UndoBytes bytes(s.score);
    // The second argument is the new duration type: 4 turns the middle eighth into a quarter,
    // which cannot stay under a beam.
    s.editor.ApplyNoteToolToChord(chords[1], 4, Staff::kSecondLine, 0, false, false);
    EXPECT_EQ(chords[1]->GetDurationType(), 4);
    EXPECT_FALSE(chords[1]->IsBeamed());
    ASSERT_TRUE(chords[0]->IsBeamed());
    ASSERT_TRUE(chords[2]->IsBeamed());
    // The outer chords keep a beam each, but no longer the same one: the beam is split where the
    // middle chord left it.
    EXPECT_NE(chords[0]->GetBeam(), chords[2]->GetBeam());
    EXPECT_EQ(s.LastStepName(), 44158);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    // After the undo the middle chord is back under one beam with the first.
    EXPECT_EQ(chords[1]->GetBeam(), chords[0]->GetBeam());
}

// A chord or rest typed again takes its hidden flag from the mode: one flagged hidden shows
// again with the mode off, and one shown is flagged with it on; a hidden slice alone does not
// count as a flag.
TEST(EditorChordTools, ARetypedChordOrRestTakesItsHiddenFlagFromTheMode) {
    const struct {
        bool flagged, sliceHidden, mode;
    } table[] = {
        {true, false, false},
        {false, false, true},
        {false, true, true},
        {true, true, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << "flagged " << row.flagged << " slice hidden " << row.sliceHidden
                                        << " mode " << row.mode);
        PaletteScope palette(MODE_INSERT);
        Staff s;
        auto* restSlice = new CVerticalEventChunk(++s.doc.counter);
        restSlice->SetPosition(0x6000);
        restSlice->AttachToMeasure(s.Measure(0));
        auto* rest = new CRestChunk(++s.doc.counter, 4, 0);
        rest->AttachToSlice(restSlice);
        // The base pointers are spelled out because a chord and a rest in one braced list have no
        // common type to deduce.
        for (CDurationChunk* chunk :
             {static_cast<CDurationChunk*>(s.first), static_cast<CDurationChunk*>(rest)}) {
            chunk->SetFlagged(row.flagged ? 1 : 0);
            if (row.sliceHidden) chunk->GetSlice()->Hide();
        }
        s.Relayout();
        ASSERT_TRUE(s.editor.SyncCursor());
        // The last argument carries the hidden mode. The palette scope above leaves
        // MODE_HIDDEN_SYMBOLS off, so the expected flag can only come from this argument.
        s.editor.ApplyNoteToolToChord(s.first, 5, Staff::kSecondLine, 0, false, row.mode);
        s.editor.ChangeRest(rest, 5, 0, row.mode);
        EXPECT_EQ(s.first->GetDurationType(), 5);
        EXPECT_EQ(rest->GetDurationType(), 5);
        // The flag must equal the mode whatever it was before, also in the rows where the slice
        // itself is hidden.
        EXPECT_EQ(s.first->IsFlagged(), row.mode);
        EXPECT_EQ(rest->IsFlagged(), row.mode);
    }
}

// An added head lies on the chord's own staff unless its step names the staff below or above.
TEST(EditorChordTools, AnAddedHeadKeepsTheStaffItsStepNames) {
    // The first row names no staff and must still come out with the own-staff bit, just like the
    // second row, which sets that bit itself. The third must keep its bit for the staff below.
    const struct {
        std::int32_t step, bits;
    } table[] = {
        {0x8006, ly::kOwnStaffBit},
        {0x8006 | ly::kOwnStaffBit, ly::kOwnStaffBit},
        {0x8006 | ly::kStaffBelowBit, ly::kStaffBelowBit},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.step);
        editortest::EditedStaff<> s(2, 2);
        CStemChunk* chord = s.AddChord(0, 0x1000);
        s.Relayout();
        ASSERT_TRUE(s.editor.SyncCursor());
        CNoteChunk* head = s.editor.AddNoteHead(chord, row.step);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->GetStep() & ly::kStaffBitsMask, row.bits);
        // The staff bits may not disturb the position: without them each of the three rows is step
        // 0x8006.
        EXPECT_EQ(ly::PlainStep(head->GetStep()), 0x8006);
    }
}

TEST(EditorChordTools, ThreeEighthsEnteredWithLeftBeamThenRightBeamMakeOneBeam) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kEighth);
    // The beam tools are modifiers of the note tool, not palette tools of their own.
    g_paletteSet.SetToolState(kLeftBeam, TOOL_CHECKED | TOOL_ENABLED);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    // The clicks go to a quarter, a half and three quarters of the content width, counted from
    // where the bar's content starts and not from its left barline.
    const std::int32_t left = s.BarLeft(1) + s.Measure(1)->GetContentLeft();
    const std::int32_t width = s.Measure(1)->GetContentWidth();
    s.Click(s.At(left + width / 4, 0x88002));
    // Left Beam starts a beam and hands over to Right Beam, which ends it at the next chord.
    EXPECT_TRUE(g_paletteSet.IsToolCheckedAndEnabled(kRightBeam));
    EXPECT_FALSE(g_paletteSet.IsToolCheckedAndEnabled(kLeftBeam));
    s.Click(s.At(left + width / 2, 0x88002));
    // The second click ends the beam and hands back to Left Beam, ready for another beam.
    EXPECT_TRUE(g_paletteSet.IsToolCheckedAndEnabled(kLeftBeam));
    EXPECT_FALSE(g_paletteSet.IsToolCheckedAndEnabled(kRightBeam));
    // Right Beam is chosen again before the third click, so that this chord extends the beam at
    // hand. With Left Beam still checked it would start a new one.
    g_paletteSet.SelectTool(kRightBeam);
    s.Click(s.At(left + width * 3 / 4, 0x88002));

    const std::vector<CStemChunk*> chords = s.Chords(1);
    ASSERT_EQ(chords.size(), 3u);
    auto* beam = dynamic_cast<CBeamChunkData*>(chords[0]->GetBeam());
    ASSERT_NE(beam, nullptr);
    // Compares the order as well: the beam lists its stems as the chords stand in the bar.
    EXPECT_EQ(beam->GetStems(), chords);
    // Counted over the whole staff, so a second beam left behind while the first was extended
    // would show up.
    int beams = 0;
    for (CScoreObject* object : dynamic_cast<CStaff*>(s.Measure(1)->GetStaff())->GetLongChunks())
        if (dynamic_cast<CBeamChunkData*>(object)) ++beams;
    EXPECT_EQ(beams, 1);
    // One step for each click; the handover between the beam tools is not recorded.
    EXPECT_EQ(s.Steps(), 3u);
}

TEST(EditorChordTools, DeleteByGroupOnAMarkZoneTakesOnlyTheMarksOfThatSide) {
    using A = StemArticulations;
    PaletteScope palette(MODE_DELETE_BY_GROUP);
    Staff s;
    // The articulations come as a copy, so the changed block has to be set back. Staccato gets 255
    // and tenuto 1, and the zone above the chord must answer for the 255 alone.
    A block = s.first->GetArticulations();
    block.bytes[A::kStaccato] = 255;
    block.bytes[A::kTenuto] = 1;
    s.first->SetArticulations(block);
    // The rest shares the slice of the second chord. This lets the last check show that it is
    // still in place once its fermata is gone.
    CRestChunk* rest = new CRestChunk(++s.doc.counter, 4, 0);
    rest->AttachToSlice(s.second->GetSlice());
    rest->SetParam(CDurationChunk::kParamFermata, -1);
    s.Relayout();
    ASSERT_TRUE(s.editor.SyncCursor());
    // Draws anew on each call, because the first delete changes the layout and an older rectangle
    // may no longer fit. Null when the chunk has no zone above.
    const auto zone = [&](const CChunk* chunk) -> HitRect* {
        s.Draw();
        for (std::int32_t index : s.Row()->GetMainHits())
            if (HitRect* r = s.Row()->GetHitPool()->Get(index);
                r && r->chunk == chunk && ly::GetHitPart(*r) == ly::kPartZoneAbove)
                return r;
        return nullptr;
    };
    HitRect* hit = zone(s.first);
    ASSERT_NE(hit, nullptr);
    // Rectangle heights are in units of 256 to a staff step, so the shift by 8 turns the middle
    // height into the step that At expects.
    s.DeleteAt(s.At((hit->left + hit->right) / 2, ((hit->top + hit->bottom) / 2) >> 8));
    EXPECT_EQ(s.first->GetArticulations().bytes[A::kStaccato], 0);
    EXPECT_EQ(s.first->GetArticulations().bytes[A::kTenuto], 1);
    EXPECT_EQ(s.LastStepName(), 44042);
    // The delete took a mark only; both chords must still be there.
    ASSERT_EQ(s.Chords(0).size(), 2u);

    hit = zone(rest);
    ASSERT_NE(hit, nullptr);
    s.DeleteAt(s.At((hit->left + hit->right) / 2, ((hit->top + hit->bottom) / 2) >> 8));
    EXPECT_EQ(rest->GetFermata(), 0);
    // The rest loses its fermata but not its place in the slice.
    EXPECT_EQ(rest->GetSlice(), s.second->GetSlice());
}

// Neither beam tool is checked here, so the beam can only come from the auto-beaming bit of the
// mode.
TEST(EditorChordTools, WithAutoBeamingTwoEighthsOfABeatAreBeamedAsTheyAreEntered) {
    PaletteScope palette(MODE_INSERT | MODE_AUTO_BEAMING);
    PaletteScope::Check(kEighth);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    const std::int32_t left = s.BarLeft(1) + s.Measure(1)->GetContentLeft();
    const std::int32_t width = s.Measure(1)->GetContentWidth();
    s.Click(s.At(left + width / 8, 0x88002));
    s.Click(s.At(left + width / 4, 0x88002));
    const std::vector<CStemChunk*> chords = s.Chords(1);
    ASSERT_EQ(chords.size(), 2u);
    // Asserted before the beams are compared, since two chords without a beam could both give null
    // and pass as equal.
    ASSERT_TRUE(chords[0]->IsBeamed());
    EXPECT_EQ(chords[0]->GetBeam(), chords[1]->GetBeam());
}

// A note entered with a note tool sounds its pitch for half its value; so does a head added to
// a chord.
TEST(EditorChordTools, APlacedNoteSoundsForHalfItsValue) {
    // Stands in for the MIDI performance and keeps the previews it is asked for instead of
    // sounding them.
    struct Previews : ly::IScoreMidiPerformance {
        struct Note {
            int key;
            std::int32_t duration;
            // Lets whole vectors of notes be compared in a single check, which covers the number
            // of previews as well as their values.
            bool operator==(const Note&) const = default;
        };
        void PreviewNote(int key, std::int32_t duration, int) override { notes.push_back({key, duration}); }
        std::vector<Note> notes;
    } previews;
    // Declared after the recorder and so destroyed before it, which keeps the registered pointer
    // valid for as long as the service is set.
    ly::ScopedService<ly::ScoreMidiPerformanceService> performance(&previews);
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kEighth);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    const std::int32_t left = s.BarLeft(1) + s.Measure(1)->GetContentLeft();
    s.Click(s.At(left + s.Measure(1)->GetContentWidth() / 4, Staff::kSecondLine));
    ASSERT_EQ(s.Chords(1).size(), 1u);
    // G4 for half an eighth (a whole note is 172032 units).
    using Note = Previews::Note;
    // 172032 / 8 / 2 is 10752 units, and 67 is the MIDI key of G4. The vector has one entry, so
    // the click may sound its note once only.
    EXPECT_EQ(previews.notes, (std::vector<Note>{Note{67, 172032 / 8 / 2}}));
    // B4 added to the first bar's quarter.
    previews.notes.clear();
    s.editor.AddNoteHead(s.first, 0x88004);
    // 172032 / 4 / 2 is 21504 units. Key 67 of the head already there is missing from the list, so
    // only the added head sounds.
    EXPECT_EQ(previews.notes, (std::vector<Note>{Note{71, 172032 / 4 / 2}}));
}

}  // namespace editor_chord_tools_test
