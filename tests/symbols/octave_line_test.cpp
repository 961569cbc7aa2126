// Octave lines: where a new line stands, the chords it covers and how they sound (also to MIDI),
// voice changes, lines that lost a marker, deletion and paste with undo, drawing, hit rectangle
// and tools, and the record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/score_pools.h"
#include "score/paste_map.h"
#include "score/performance_seams.h"
#include "score/score.h"
#include "score/textstyle.h"
#include "symbols/octave_line.h"
#include "tests/drawing/line_rows.h"
#include "tests/symbols/symbol_fixture.h"

namespace octave_line_test {

using gridtest::Bytes;
using lytest::Out;
using symtest::Own;

// Tests build a small score with real measures, slices and chords, lay lines over it and read back
// members, pitches, pieces and saved bytes. A line is made outside the undo list, while the edits
// under test run in a recorded transaction, so undo and redo can be checked byte for byte.
// Sounding pitch is the common probe: a covered B4 reads 83 or 59 instead of 71, which shows
// whether the set of covered chords is up to date. Drawing goes to a recording device context
// whose calls are searched as text.
constexpr int kAlta = CAll8ChunkData::kAlta;
constexpr int kBassa = CAll8ChunkData::kBassa;

// Two staves of four bars 10000 wide with insets 1000 either side.
struct Lines : symtest::Score {
    // With these widths a position P in a bar stands at 1000 + 8000 x P / 0x8000. So 0x1000 is x
    // 2000, 0x4000 is 5000 and 0x6000 is 7000; the lengths and rectangles expected below rest on
    // this.
    Lines() : symtest::Score(2, 4), txn(&doc, &undo, &doc.counter) {
        for (int b = 0; b < 4; ++b) {
            Bar(b)->SetWidth(10000);
            Bar(b)->SetInsets(1000, 1000);
        }
    }
    CAll8ChunkData* Line(int staff, int startBar, std::int32_t start, int endBar, std::int32_t end,
                         int kind) {
        // The line is made through the direct transaction and not through txn, so its creation
        // leaves no group in the undo list. The deletion test depends on this when it expects
        // exactly one group after its edit.
        direct.Begin(0);
        CAll8ChunkData* line =
            CreateOctaveLine(direct, Measure(staff, startBar), start, Measure(staff, endBar), end, kind);
        direct.End();
        // A null result is passed on as it is, so each test asserts the line before using it.
        // Otherwise the pieces are rebuilt here, after the transaction has ended, and callers can
        // read them at once.
        if (line) line->RebuildPieces();
        return line;
    }
    // A whole-note chord of one head at STEP in a slice of its own.
    CStemChunk* Chord(int staff, int bar, std::int32_t position, std::int32_t step, int slot = -1) {
        // Each call adds its own slice, so two chords at one position need AddChord on a shared
        // slice instead, as the voice change test does.
        return AddChord(AddSlice(Measure(staff, bar), position), CDurationChunk::kWhole, {step}, 0, slot);
    }
    // Takes the first head without a check, so the chord must have at least one. The chords made
    // here have exactly one.
    static CNoteChunk* Head(CStemChunk* chord) { return chord->GetNotes().front(); }

    ScorePools pools;  // outlives the score: pieces hand their rectangles back to it
    // Declared before txn, which takes its address in the constructor; members are built in this
    // order and destroyed in reverse.
    CUndoList undo;
    CEditTransaction txn;
};

// The MIDI side: the keys that reach it.
struct Performance : ly::IScoreMidiPerformance {
    // Calls are kept in order with the address of the head, so comparing the whole list catches a
    // wrong head, a repeated key and a key sent without need.
    void SetMidiNoteKey(ly::INoteChunk& head, int key) override { keys.emplace_back(&head, key); }
    std::vector<std::pair<ly::INoteChunk*, int>> keys;
};

using Keys = std::vector<std::pair<ly::INoteChunk*, int>>;

// The record goes through a writer of its own, so the bytes compared belong to this one line.
Bytes RecordBody(CLongChunkData& data) {
    RecordWriter writer;
    data.SaveRecord(writer, false);
    return gridtest::Body(writer);
}

// ---------------------------------------------------------------- a new line

TEST(OctaveLine, ANewLineStandsAboveOrBelowTheStaffByItsKind) {
    // Four line distances above the top line (step 0x8008 + 8), three below the bottom line
    // (step 0x8000 - 6).
    EXPECT_EQ(CAll8ChunkData(1, kAlta).GetBasePitch(), 0x8801000);
    // A base pitch is 0x8000000 plus the step times 256. Below the staff that is step 0x7FFA,
    // giving 0x87FFA00; one step more or less changes the value by 0x100.
    EXPECT_EQ(CAll8ChunkData(1, kBassa).GetBasePitch(), 0x87FFA00);
    Lines a;
    CAll8ChunkData* line = a.Line(0, 0, 0x1000, 1, 0x4000, kBassa);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->GetKind(), kBassa);
    EXPECT_EQ(line->GetVoice(), -1);
    EXPECT_EQ(line->GetBasePitch(), 0x87FFA00);
    ASSERT_EQ(line->GetPieces().size(), 2u);
    EXPECT_EQ(line->GetPieces()[0]->GetBasePitch(), 0x87FFA00);
    // From 1000 + 8000 / 8 = 2000 in bar 0 to 1000 + 4000 = 5000 in bar 1.
    EXPECT_EQ(line->GetTotalLength(), 8000 + 5000);
    EXPECT_TRUE(line->IsComplete());
    EXPECT_TRUE(line->IsLastPieceOf(line->GetPieces()[1]));
    EXPECT_FALSE(line->IsLastPieceOf(line->GetPieces()[0]));
}

// ---------------------------------------------------------------- sound

TEST(OctaveLine, ACoveredHeadSoundsAnOctaveAwayAndMidiHearsIt) {
    // The three chords stand before the start marker, between the markers and after the end
    // marker: 0x0400 is ahead of 0x1000 in bar 0, and 0x7000 is behind 0x6000 in bar 1. Only the
    // middle one may change its pitch.
    Lines a;
    CStemChunk* before = a.Chord(0, 0, 0x0400, Own(4));
    CStemChunk* inside = a.Chord(0, 0, 0x2000, Own(4));
    CStemChunk* after = a.Chord(0, 1, 0x7000, Own(4));
    Performance performance;
    // Installs the recorder for this test. It is declared after performance, so it is destroyed
    // first and the service does not outlast the object it points to.
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    CMidiSyncObject peers[3];
    // All three heads get a peer before any line exists, so a key wrongly sent for one of the
    // outer heads would also appear in the list.
    Lines::Head(before)->SetPeer(&peers[0]);
    Lines::Head(inside)->SetPeer(&peers[1]);
    Lines::Head(after)->SetPeer(&peers[2]);
    CNoteChunk* head = Lines::Head(inside);
    // The middle line of a treble staff is B4, key 71.
    ASSERT_EQ(head->GetPitch(), 71);

    CAll8ChunkData* alta = a.Line(0, 0, 0x1000, 1, 0x6000, kAlta);
    ASSERT_TRUE(alta);
    EXPECT_EQ(alta->GetMemberCount(), 1);
    EXPECT_EQ(alta->GetFirstMember(), inside);
    EXPECT_EQ(head->GetPitch(), 83);
    EXPECT_EQ(Lines::Head(before)->GetPitch(), 71);
    EXPECT_EQ(Lines::Head(after)->GetPitch(), 71);
    EXPECT_EQ(performance.keys, (Keys{{head, 83}}));
    EXPECT_TRUE(alta->IsFirstMemberIn(inside->GetSlice()));
    EXPECT_TRUE(alta->IsLastMemberIn(inside->GetSlice()));

    // An 8vb over the same chord cancels the 8va.
    CAll8ChunkData* bassa = a.Line(0, 0, 0x1000, 0, 0x6000, kBassa);
    ASSERT_TRUE(bassa);
    // Shifts of several lines add up: +1 octave and -1 octave leave 0, and the head returns from
    // 83 to 71. That is a real change of key, so a second entry follows the first.
    EXPECT_EQ(inside->GetOctaveShift(), 0);
    EXPECT_EQ(head->GetPitch(), 71);
    EXPECT_EQ(performance.keys, (Keys{{head, 83}, {head, 71}}));
    // A rebuild that keeps the members sends nothing again.
    alta->RebuildPieces();
    EXPECT_EQ(performance.keys.size(), 2u);
}

TEST(OctaveLine, AVoiceChangeCollectsOnlyThatVoicesChords) {
    Lines a;
    CStemChunk* lower = a.Chord(0, 0, 0x2000, Own(0), 0);
    // Put into the slice of the lower chord, so both chords share one position and only the voice
    // can tell them apart.
    CStemChunk* upper = a.AddChord(lower->GetSlice(), CDurationChunk::kWhole, {Own(4)}, 0, 1);
    ASSERT_TRUE(upper);
    Performance performance;
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    CMidiSyncObject peers[2];
    Lines::Head(lower)->SetPeer(&peers[0]);
    Lines::Head(upper)->SetPeer(&peers[1]);
    CAll8ChunkData* line = a.Line(0, 0, 0x1000, 0, 0x6000, kAlta);
    ASSERT_TRUE(line);
    // A new line has voice -1, which covers the chords of all voices.
    EXPECT_EQ(line->GetMemberCount(), 2);
    // E4 and B4 an octave up.
    EXPECT_EQ(Lines::Head(lower)->GetPitch(), 76);
    EXPECT_EQ(Lines::Head(upper)->GetPitch(), 83);
    // Drops the keys sent when the line was made, so that the list below holds only what the voice
    // change sends.
    performance.keys.clear();

    // Built before the transaction begins, because it needs the bytes of the unedited score to
    // compare with after the undo.
    lytest::UndoBytes bytes(a.score);
    a.txn.Begin(0);
    ASSERT_TRUE(line->ChangeVoice(a.txn, 1));
    a.txn.End();
    EXPECT_EQ(line->GetMembers(), std::vector<CStemChunk*>{upper});
    EXPECT_EQ(Lines::Head(lower)->GetPitch(), 64);
    EXPECT_EQ(Lines::Head(upper)->GetPitch(), 83);
    // Only the lower head is sent, falling from 76 to 64. The upper one stays covered at 83, and
    // an unchanged key is not sent again.
    EXPECT_EQ(performance.keys, (Keys{{Lines::Head(lower), 64}}));
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_EQ(line->GetMemberCount(), 2);
    EXPECT_EQ(Lines::Head(lower)->GetPitch(), 76);
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(OctaveLine, ALineWithoutBothMarkersInOrderCoversNothing) {
    enum class Loss { kEndMarkerDeleted, kEndBeforeStart };
    for (Loss loss : {Loss::kEndMarkerDeleted, Loss::kEndBeforeStart}) {
        Lines a;
        // One chord in each of the four bars, so that whatever stretch a broken line might still
        // cover, at least one pitch would show it.
        CStemChunk* chords[] = {a.Chord(0, 0, 0x2000, Own(4)), a.Chord(0, 1, 0x2000, Own(4)),
                                a.Chord(0, 2, 0x2000, Own(4)), a.Chord(0, 3, 0x2000, Own(4))};
        CAll8ChunkData* line = loss == Loss::kEndMarkerDeleted ? a.Line(0, 0, 0x1000, 1, 0x6000, kAlta)
                                                               : a.Line(0, 2, 0x1000, 0, 0x6000, kAlta);
        ASSERT_TRUE(line);
        if (loss == Loss::kEndMarkerDeleted) {
            ASSERT_EQ(line->GetMemberCount(), 2);
            CMeasureChunk* end = line->GetEndAnchor();
            // The marker is taken out through its measure and the line itself is not told to let
            // go of its chords. The rebuild below has to find the end missing and give up both
            // members, which returns their pitch from 83 to 71.
            end->DetachFromMeasure(end->GetMeasure(), true, nullptr);
            ASSERT_EQ(line->GetEndAnchor(), nullptr);
            line->RebuildPieces();
        }
        EXPECT_EQ(line->GetMemberCount(), 0) << int(loss);
        for (CStemChunk* chord : chords) {
            EXPECT_EQ(chord->GetOctaveShift(), 0) << int(loss);
            EXPECT_EQ(Lines::Head(chord)->GetPitch(), 71) << int(loss);
        }
    }
}

TEST(OctaveLine, ADragHidesAndShowsTheCoveredChordsOnly) {
    Lines a;
    CStemChunk* inside = a.Chord(0, 0, 0x2000, Own(4));
    CStemChunk* outside = a.Chord(0, 1, 0x2000, Own(4));
    CAll8ChunkData* line = a.Line(0, 0, 0x1000, 0, 0x6000, kAlta);
    ASSERT_TRUE(line);
    // Hiding works on the line's current members. The outside chord has the same position but
    // stands in bar 1, past the line's end in bar 0, so it stays visible.
    line->HideMembers(true);
    EXPECT_TRUE(inside->IsHidden());
    EXPECT_FALSE(outside->IsHidden());
    line->HideMembers(false);
    EXPECT_FALSE(inside->IsHidden());
}

// ---------------------------------------------------------------- deletion and paste

TEST(OctaveLine, DeletingUndoesToTheBytesUnderTheKindsName) {
    // The last column is the key of the covered B4, 83 under an 8va and 59 under an 8vb. It must
    // come back after the undo, which shows that the members are restored along with the bytes.
    const struct {
        int kind;
        std::int32_t name;
        int sounding;
    } table[] = {{kAlta, 44073, 71 + 12}, {kBassa, 44075, 71 - 12}};
    for (const auto& r : table) {
        Lines a;
        CStemChunk* chord = a.Chord(0, 0, 0x2000, Own(4), 2);
        CAll8ChunkData* line = a.Line(0, 0, 0x1000, 1, 0x6000, r.kind);
        ASSERT_TRUE(line);
        // Voice, height and flag are all moved off their defaults, so an undo that merely made a
        // fresh line would not give the same bytes. The chord was put in slot 2 so that it still
        // belongs to a line of voice 2.
        line->SetVoice(2);
        line->SetBasePitch(0x8801400);
        line->SetFlagged(1);
        // The members are collected again after the change of voice, so that the pitch below
        // reflects voice 2.
        line->CollectMembers();
        ASSERT_EQ(Lines::Head(chord)->GetPitch(), r.sounding);
        lytest::UndoBytes bytes(a.score);
        // Deleting any one piece is a request to remove the whole line: the last piece is used
        // here, and afterwards the staff has no long chunks left.
        ASSERT_TRUE(line->GetPieces().back()->Delete(a.txn));
        ASSERT_TRUE(bytes.Edited());
        ASSERT_EQ(a.undo.GetGroupCount(), 1u);
        EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), r.name);
        EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty());
        EXPECT_EQ(Lines::Head(chord)->GetPitch(), 71);
        ASSERT_TRUE(a.undo.Undo());
        EXPECT_TRUE(bytes.Undone()) << r.kind;
        EXPECT_EQ(Lines::Head(chord)->GetPitch(), r.sounding);
        ASSERT_TRUE(a.undo.Redo());
        EXPECT_TRUE(bytes.Redone()) << r.kind;
    }
}

TEST(OctaveLine, APastedLineKeepsItsVoiceAndHeight) {
    Lines a;
    // This chord is on the target staff, in the same bar and within the span of the line, in slot
    // 1 to match voice 1. The copy can count it as a member only if it has kept its voice and
    // collected on its new staff.
    a.Chord(1, 1, 0x1000, Own(4), 1);
    CAll8ChunkData* line = a.Line(0, 1, 0x800, 1, 0x6000, kBassa);
    ASSERT_TRUE(line);
    line->SetVoice(1);
    line->SetBasePitch(0x87FF600);
    CPasteAssociationsMap map;
    // The map leads from the id of the source measure to the measure that receives the paste. Both
    // markers of the line are in bar 1, so one entry is enough.
    map.RegisterMeasure(a.Measure(0, 1)->GetObjectId(), 0, a.Measure(1, 1));
    lytest::UndoBytes bytes(a.score);
    a.txn.Begin(0);
    line->PasteInto(*a.Staff(1), a.txn, map, 1, 0);
    a.txn.End();
    ASSERT_EQ(a.Staff(1)->GetLongChunks().size(), 1u);
    auto* copy = dynamic_cast<CAll8ChunkData*>(a.Staff(1)->GetLongChunks()[0]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetKind(), kBassa);
    EXPECT_EQ(copy->GetVoice(), 1);
    EXPECT_EQ(copy->GetBasePitch(), 0x87FF600);
    EXPECT_EQ(copy->GetMemberCount(), 1);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// ---------------------------------------------------------------- drawing, hits and tools

TEST(OctaveLine, OnlyTheFirstPieceDrawsTheText) {
    for (int kind : {kAlta, kBassa}) {
        Lines a;
        CAll8ChunkData* line = a.Line(0, 0, 0x1000, 2, 0x4000, kind);
        ASSERT_TRUE(line);
        ASSERT_EQ(line->GetPieces().size(), 3u);
        ly::CRecordingDC dc;
        CETextStyleMgr styles;
        CScoreDrawContext ctx(&styles);
        ctx.SetScale(2.0);
        ctx.BeginDraw(&dc, false);
        ctx.Reset(4);
        // The row and page pointers are made-up addresses. They can serve only to tell rows and
        // pages apart and must not be dereferenced.
        auto* row = reinterpret_cast<LineStaff*>(0x200);
        ctx.AddPage(reinterpret_cast<ScorePage*>(0x100), 60000, 80000, 0, 0, 0, 0, 0, 0, false);
        drawtest::AddLineRows(ctx, {row}, 1000, {{5000, 2000}});
        ctx.SelectStaff(row);
        ctx.UseRowOrigin();
        HitRectPool pool;
        std::vector<std::string> texts;
        std::vector<int> hooks;  // the x of each piece's last line end
        std::int32_t x = 0;
        for (CAll8Chunk* piece : line->GetPieces()) {
            std::vector<std::int32_t> rects;
            piece->BuildHitRects(pool, x, 1000, rects);
            ASSERT_EQ(rects.size(), 1u);
            // Calls are cleared for each piece, so that text or lines of an earlier piece are not
            // counted for the next one.
            dc.ClearCalls();
            pool[rects[0]].Draw(ctx, ly::kColourPlainBlack, nullptr, 0);
            std::string drawn;
            for (const std::string& call : dc.Calls())
                if (call.rfind("TextOut(", 0) == 0) drawn += call.substr(call.find('"'));
            texts.push_back(drawn);
            // Each LineTo overwrites the last, so the final one in the list remains. A piece that
            // draws no line leaves -1 and fails the comparison.
            int hook = -1, y = 0;
            for (const std::string& call : dc.Calls())
                if (call.rfind("LineTo(", 0) == 0) std::sscanf(call.c_str(), "LineTo(%d,%d)", &hook, &y);
            hooks.push_back(hook);
            pool.Free(rects[0]);
            // Bars are 10000 wide and lie side by side, so the pieces start at 0, 10000 and 20000.
            x += 10000;
        }
        // The expected text ends in a quote and a bracket because each call is cut from its first
        // quote to its end.
        const std::string text = kind == kAlta ? "\"8va\")" : "\"8vb\")";
        EXPECT_EQ(texts, (std::vector<std::string>{text, "", ""}));
        // Pieces of 8000, 10000 and 5000 from 2000 in bar 0 to 5000 in bar 2; with no row the
        // extension is 0 in the drawing. The first two run on to the whole line's end at
        // 25000; the last turns down at its own right edge, 1000 x 9 / 8 past the end marker.
        EXPECT_EQ(hooks, (std::vector<int>{ctx.Px(25000), ctx.Px(25000), ctx.Px(25000 + 1125)}));
        ctx.DetachDC();
    }
}

TEST(OctaveLine, TheHitRectangleRunsPastTheEndMarkerOnTheLastPiece) {
    HitRectPool pool;
    Lines a;
    CAll8ChunkData* line = a.Line(0, 0, 0x1000, 1, 0x4000, kAlta);
    ASSERT_TRUE(line);
    ASSERT_EQ(line->GetPieces().size(), 2u);
    std::vector<std::int32_t> rects;
    line->GetPieces()[0]->BuildHitRects(pool, 300, 608, rects);
    line->GetPieces()[1]->BuildHitRects(pool, 10300, 608, rects);
    ASSERT_EQ(rects.size(), 2u);
    const HitRect& first = pool[rects[0]];
    const HitRect& last = pool[rects[1]];
    // The first piece begins at the start marker, x 2000 in its bar, and runs to the bar's right
    // edge because the line goes on.
    EXPECT_EQ(first.left, 300 + 2000);
    EXPECT_EQ(first.right, 300 + 10000);
    EXPECT_EQ(first.value, 300 + 2000);
    // 608 x 9 / 8 = 684 past the end marker at 5000.
    EXPECT_EQ(last.left, 10300);
    EXPECT_EQ(last.right, 10300 + 5000 + 684);
    // The rectangle reaches 256 above and below the base pitch, which is one staff step each way.
    EXPECT_EQ(first.top, 0x8801000 - 256);
    EXPECT_EQ(first.bottom, 0x8801000 + 256);
    for (std::int32_t i : rects) pool.Free(i);
}

TEST(OctaveLine, ToolsOfTheLine) {
    Lines a;
    CAll8ChunkData* alta = a.Line(0, 0, 0x1000, 0, 0x4000, kAlta);
    CAll8ChunkData* bassa = a.Line(0, 1, 0x1000, 1, 0x4000, kBassa);
    ASSERT_TRUE(alta && bassa);
    EXPECT_EQ(alta->GetPieces()[0]->GetToolId(), 16546);
    EXPECT_EQ(bassa->GetPieces()[0]->GetToolId(), 16547);
    // Rows with a nonzero extra have mode 0 and rows with a mode have extra 0, so each result has
    // a single cause. Insertion needs both 0x10 and 0x10000 and no tool; 0x10 alone is refused.
    const struct {
        std::uint32_t extra, mode;
        int tool;
        bool accepted;
    } table[] = {
        {1, 0, 16400, true},           // any tool
        {2, 0, 0, false},              //
        {0, 0x40, 0, true},            // delete with no tool or either line's tool
        {0, 0x40, 16546, true},        //
        {0, 0x40, 16547, true},        //
        {0, 0x40, 16436, false},       //
        {0, 0x100, 16400, true},       // select
        {0, 0x400, 16400, true},       // voice change
        {0, 0x100000, 16400, true},    // properties
        {0, 0x10 | 0x10000, 0, true},  // insert with no tool
        {0, 0x10, 0, false},           //
        {0, 0x10 | 0x10000, 16546, false},
        {0, 0x20, 0, false},
    };
    // All rows are asked of the 8va piece, so accepting 16547 for deletion shows that the tool of
    // the other kind counts too.
    for (const auto& r : table)
        EXPECT_EQ(alta->GetPieces()[0]->AcceptsTool(r.extra, r.mode, r.tool), r.accepted)
            << r.extra << " " << r.mode << " " << r.tool;
}

// ---------------------------------------------------------------- record and file

TEST(OctaveLineRecord, TheBodyHoldsKindVoiceAndBasePitch) {
    CAll8ChunkData line(7, kBassa);
    line.SetVoice(2);
    // After the flag byte come the kind as 16 bits, 6 for an 8vb and 5 for an 8va, then the voice
    // as one byte and the base pitch as 32 bits.
    const Bytes body = Out().u32(0).u32(0).u32(0).u8(0).u16(6).u8(2).u32(0x87FFA00).b;
    EXPECT_EQ(RecordBody(line), body);

    // Starts as the other kind, so the 8va read back can only have come from the record. The voice
    // byte 0xFF reads as -1, not 255.
    CAll8ChunkData read(8, kBassa);
    gridtest::BodyReader reader(Out().u32(3).u32(41).u32(42).u8(1).u16(5).u8(0xFF).u32(0x8801200).b);
    read.LoadBody(*reader);
    EXPECT_FALSE((*reader).HasError());
    EXPECT_EQ(read.GetKind(), kAlta);
    EXPECT_EQ(read.GetVoice(), -1);
    EXPECT_EQ(read.GetBasePitch(), 0x8801200);
    EXPECT_TRUE(read.IsFlagged());
}

TEST(OctaveLineRecord, ALineLoadsBackWithItsMarkersAndMembers) {
    Lines a;
    // The chord is in bar 1, between markers in bars 0 and 2, and in slot 3 to match the line's
    // voice.
    a.Chord(0, 1, 0x2000, Own(4), 3);
    CAll8ChunkData* line = a.Line(0, 0, 0x1000, 2, 0x6000, kBassa);
    ASSERT_TRUE(line);
    line->SetVoice(3);
    line->SetBasePitch(0x87FF800);
    const lytest::FileBytes saved = lytest::SaveScore(a.score);

    // Loads into a second document and score, so nothing from the first one can make the checks
    // pass.
    gridtest::Document doc;
    CScore score;
    doc.score = &score;
    RecordReader reader(saved, &doc);
    ASSERT_TRUE(score.Load(&doc, reader));
    CStaff* staff = score.GetPart(0)->GetGrid()->GetStaff(0);
    ASSERT_EQ(staff->GetLongChunks().size(), 1u);
    auto* loaded = dynamic_cast<CAll8ChunkData*>(staff->GetLongChunks()[0]);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetKind(), kBassa);
    EXPECT_EQ(loaded->GetVoice(), 3);
    EXPECT_EQ(loaded->GetBasePitch(), 0x87FF800);
    ASSERT_TRUE(loaded->GetStartAnchor() && loaded->GetEndAnchor());
    EXPECT_EQ(loaded->GetStartAnchor()->GetTypeTag(), tags::kOctaveStart);
    EXPECT_EQ(loaded->GetEndAnchor()->GetTypeTag(), tags::kOctaveEnd);
    // Pieces and members are checked only after this refresh, which brings them up to date with
    // the loaded markers. The B4 then sounds at 71 - 12 = 59.
    staff->RefreshLongChunks();
    EXPECT_EQ(loaded->GetPieces().size(), 3u);
    ASSERT_EQ(loaded->GetMemberCount(), 1);
    EXPECT_EQ(static_cast<CStemChunk*>(loaded->GetFirstMember())->GetNotes().front()->GetPitch(), 59);
}

}  // namespace octave_line_test
