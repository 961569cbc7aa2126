// Trills: the record, the chords of their voice and the notes their performance group plays, a
// lost marker, the accidental tools, deletion and paste with undo, snapping after recognition,
// and the pass that gives every trill a new value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/score_pools.h"
#include "operations/properties.h"
#include "score/paste_map.h"
#include "score/performance_seams.h"
#include "score/score.h"
#include "score/textstyle.h"
#include "symbols/trill.h"
#include "tests/drawing/line_rows.h"
#include "tests/symbols/symbol_fixture.h"

namespace trill_test {

using gridtest::Bytes;
using lytest::Out;
using symtest::Own;

// Exercises a trill, whose data object spans two markers on a staff and is drawn by one piece for
// each bar it crosses. The fixture builds a small score, and the tests then drive the data object,
// its pieces, the staff or the whole score. Markers and voice decide which chords are members, and
// the members decide which notes the MIDI group holds, so a test that changes either calls
// CollectMembers before it looks. Undoable edits go through txn into undo, with the score checked
// after the edit, the undo and the redo. The constant is the base pitch a new trill starts with.
constexpr std::int32_t kBasePitch = 0x8801000;

// Two staves of four bars 10000 wide with insets 1000 either side.
struct Trills : symtest::Score {
    // Between the insets 8000 units are left, and they stand for the position range 0 to 0x8000.
    // Position 0x3800 thus lies at 1000 + 8000 x 7 / 16 = 4500.
    Trills() : symtest::Score(2, 4), txn(&doc, &undo, &doc.counter) {
        for (int b = 0; b < 4; ++b) {
            Bar(b)->SetWidth(10000);
            Bar(b)->SetInsets(1000, 1000);
        }
    }
    // Builds a trill from a marker in startBar to one in endBar. A negative endStaff puts both
    // markers on the same staff; a test passes another staff to get an end marker that cannot be
    // reached from the start.
    CTrillChunkData* Trill(int staff, int startBar, std::int32_t start, int endBar, std::int32_t end,
                           int endStaff = -1) {
        // The trill is made through direct and not through txn, so undo stays empty and a test can
        // expect exactly one group after its own edit.
        direct.Begin(0);
        CTrillChunkData* trill = CreateTrill(direct, Measure(staff, startBar), start,
                                             Measure(endStaff < 0 ? staff : endStaff, endBar), end);
        direct.End();
        // The pieces are built here because many tests index GetPieces() right away. A trill over
        // bars 0 to 2 gets three of them.
        if (trill) trill->RebuildPieces();
        return trill;
    }

    ScorePools pools;  // outlives the score: pieces hand their rectangles back to it
    // Declared above txn, which is given its address: undo is constructed first and destroyed
    // last.
    CUndoList undo;
    CEditTransaction txn;
};

// The MIDI side: the notes the trill's group holds.
struct Performance : ly::IScoreMidiPerformance {
    // A group forwards each call to its owner and keeps no notes itself. The owner is a raw
    // pointer, so the Performance has to outlive the trills; the tests declare it before the score
    // for that reason.
    struct Group : ly::IMidiPerformanceGroup {
        explicit Group(Performance* owner) : owner(owner) {}
        // The address of the head is stored, not a copy, so a test can compare the list with the
        // heads of the chords it made.
        void AddNote(ly::INoteChunk& head) override { owner->notes.push_back(&head); }
        void RemoveNote(ly::INoteChunk& head) override { std::erase(owner->notes, &head); }
        void ReapplyToMeasure(CMidiSyncObject*) override { ++owner->reapplied; }
        // The list is shared by all groups of one Performance, so releasing one group empties it
        // for the others too. Tests that compare notes therefore work with one trill at a time.
        void ReleaseAll() override { owner->notes.clear(); }
        void Invalidate() override { ++owner->invalidated; }
        Performance* owner;
    };
    // Records the kind and the argument of each request, which lets a test prove that one trill
    // asked for exactly one group.
    std::unique_ptr<ly::IMidiPerformanceGroup> CreateSpanGroup(ly::PerformanceGroupKind kind, int argument,
                                                               CScoreObject&) override {
        kinds.push_back(kind);
        arguments.push_back(argument);
        return std::make_unique<Group>(this);
    }
    std::vector<ly::PerformanceGroupKind> kinds;
    std::vector<int> arguments;
    std::vector<ly::INoteChunk*> notes;
    int reapplied = 0;
    int invalidated = 0;
};

// The program settings, with the trill's permutation level when VALUE is not negative.
struct Settings {
    explicit Settings(int value) {
        owner.NewSettingSet();
        // A negative value leaves the setting unregistered, which is a different case from
        // registering a low value: the trill then falls back to its built-in 5.
        if (value >= 0) owner.AddIntItem(CTrillChunkData::kValueSetting, false, value);
    }
    IPropertiesOwner owner;
    // Declared after owner, so the service is withdrawn before the settings it points to are
    // destroyed.
    ly::ScopedService<ly::ProgramSettingsService> scope{&owner};
};

Bytes RecordBody(CLongChunkData& data) {
    RecordWriter writer;
    data.SaveRecord(writer, false);
    return gridtest::Body(writer);
}

// Collects the heads chord by chord in the order given. They are stored as INoteChunk pointers,
// the type the group receives, so the result compares directly with Performance::notes, order
// included.
std::vector<ly::INoteChunk*> HeadsOf(std::initializer_list<CStemChunk*> chords) {
    std::vector<ly::INoteChunk*> heads;
    for (CStemChunk* chord : chords)
        for (CNoteChunk* head : chord->GetNotes()) heads.push_back(head);
    return heads;
}

// ---------------------------------------------------------------- record and defaults

TEST(TrillRecord, TheBodyHoldsVoiceValueAccidentalAndBasePitch) {
    // The trill belongs to no score and has no markers, so the three leading words and the flag
    // byte of the expected body are zero. The trill's own fields follow: one byte of voice, two of
    // value, one of accidental and four of base pitch.
    CTrillChunkData trill(7);
    trill.SetVoice(1);
    trill.SetTrillValue(12);
    trill.SetAccidental(32);
    trill.SetBasePitch(0x8800C00);
    const Bytes body = Out().u32(0).u32(0).u32(0).u8(0).u8(1).u16(12).u8(32).u32(0x8800C00).b;
    EXPECT_EQ(RecordBody(trill), body);
}

TEST(TrillRecord, OlderFilesLeaveTheMissingFieldsAtTheirDefaults) {
    // The rows sit on both sides of each format step. The accidental is present from 520, voice
    // and base pitch from 529. A field the version lacks must not be read, or the following bytes
    // would be taken for something else.
    const struct {
        std::uint16_t version;
        Bytes fields;
        int voice;
        std::int32_t value;
        int accidental;
        std::int32_t basePitch;
    } table[] = {
        {530, Out().u8(0xFF).u16(0x0105).u8(0x80).u32(0x8800800).b, -1, 0x0105, 128, 0x8800800},
        {529, Out().u8(2).u16(9).u8(0x08).u32(0x8801400).b, 2, 9, 8, 0x8801400},
        {528, Out().u16(9).u8(0x20).b, -1, 9, 32, kBasePitch},
        {520, Out().u16(9).u8(0x20).b, -1, 9, 32, kBasePitch},
        {519, Out().u16(7).b, -1, 7, 0, kBasePitch},
    };
    for (const auto& r : table) {
        CTrillChunkData read(8);
        // The common head that precedes the trill's fields in each version: three words and the
        // flag byte. The flag is set to 1 so that IsFlagged shows the head was read in step.
        Bytes body = Out().u32(3).u32(41).u32(42).u8(1).b;
        body.insert(body.end(), r.fields.begin(), r.fields.end());
        gridtest::BodyReader reader(body, r.version);
        read.LoadBody(*reader);
        EXPECT_FALSE((*reader).HasError()) << r.version;
        EXPECT_EQ(read.GetVoice(), r.voice) << r.version;
        EXPECT_EQ(read.GetValue(), r.value) << r.version;
        EXPECT_EQ(read.GetTrillValue(), r.value & 0x3F) << r.version;
        EXPECT_EQ(read.GetAccidental(), r.accidental) << r.version;
        EXPECT_EQ(read.GetBasePitch(), r.basePitch) << r.version;
        EXPECT_TRUE(read.IsFlagged());
    }
}

TEST(TrillRecord, ANewTrillTakesItsValueFromTheProgramPreference) {
    const struct {
        int setting;  // -1: not registered
        std::int32_t value;
    } table[] = {{-1, 5}, {9, 9}, {63, 63}};
    // The settings have to be in place before the trill is constructed, since the constructor is
    // what picks up the value. 63 is the largest value the six bits of GetTrillValue can hold.
    for (const auto& r : table) {
        Settings settings(r.setting);
        CTrillChunkData trill(1);
        EXPECT_EQ(trill.GetTrillValue(), r.value) << r.setting;
        EXPECT_EQ(trill.GetVoice(), -1);
        EXPECT_EQ(trill.GetAccidental(), 0);
        EXPECT_EQ(trill.GetBasePitch(), kBasePitch);
    }
}

TEST(TrillRecord, ATrillLoadsBackWithItsMarkersAndChords) {
    Trills a;
    CStemChunk* chord =
        a.AddChord(a.AddSlice(a.Measure(0, 1), 0x2000), CDurationChunk::kQuarter, {Own(4)}, 0, 2);
    // A second chord in slot 0 lies between the same markers. It would make the member count 2 if
    // the voice were lost in loading.
    a.AddChord(a.AddSlice(a.Measure(0, 1), 0x3000), CDurationChunk::kQuarter, {Own(4)}, 0, 0);
    CTrillChunkData* trill = a.Trill(0, 0, 0x1000, 2, 0x6000);
    ASSERT_TRUE(trill && chord);
    trill->SetVoice(2);
    trill->SetTrillValue(21);
    trill->SetAccidental(128);
    trill->SetBasePitch(0x8801200);
    const lytest::FileBytes saved = lytest::SaveScore(a.score);

    // The score is read into a document of its own, so nothing can be found through the objects
    // that were saved.
    gridtest::Document doc;
    CScore score;
    doc.score = &score;
    RecordReader reader(saved, &doc);
    ASSERT_TRUE(score.Load(&doc, reader));
    CStaff* staff = score.GetPart(0)->GetGrid()->GetStaff(0);
    ASSERT_EQ(staff->GetLongChunks().size(), 1u);
    auto* loaded = dynamic_cast<CTrillChunkData*>(staff->GetLongChunks()[0]);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetVoice(), 2);
    EXPECT_EQ(loaded->GetTrillValue(), 21);
    EXPECT_EQ(loaded->GetAccidental(), 128);
    EXPECT_EQ(loaded->GetBasePitch(), 0x8801200);
    ASSERT_TRUE(loaded->GetStartAnchor() && loaded->GetEndAnchor());
    EXPECT_EQ(loaded->GetStartAnchor()->GetTypeTag(), tags::kTrillStart);
    EXPECT_EQ(loaded->GetEndAnchor()->GetTypeTag(), tags::kTrillEnd);
    // Pieces are counted only after the staff has refreshed its long chunks; bars 0, 1 and 2 give
    // one each.
    staff->RefreshLongChunks();
    EXPECT_EQ(loaded->GetPieces().size(), 3u);
    // Only the chord in voice slot 2.
    ASSERT_EQ(loaded->GetMemberCount(), 1);
    EXPECT_EQ(static_cast<CStemChunk*>(loaded->GetFirstMember())->GetSlotIndex(), 2);
}

// ---------------------------------------------------------------- members and MIDI

TEST(TrillMembers, AVoiceOneTrillCoversOnlyVoiceOneChordsAndItsGroupHoldsTheirNotes) {
    Performance performance;
    // The service has to be registered before the trill is created, because that is when the trill
    // asks for its group.
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    Trills a;
    CVerticalEventChunk* s1 = a.AddSlice(a.Measure(0, 0), 0x1000);
    CVerticalEventChunk* s2 = a.AddSlice(a.Measure(0, 0), 0x3000);
    CStemChunk* v1a = a.AddChord(s1, CDurationChunk::kQuarter, {Own(4), Own(6)}, 0, 0);
    CStemChunk* v2a = a.AddChord(s1, CDurationChunk::kQuarter, {Own(0)}, 0, 1);
    CStemChunk* v1b = a.AddChord(s2, CDurationChunk::kQuarter, {Own(5), Own(7)}, 0, 0);
    CStemChunk* v2b = a.AddChord(s2, CDurationChunk::kQuarter, {Own(1)}, 0, 1);
    // The rest is in slot 0 between the markers, so only its type can keep it out of the members.
    a.AddRest(a.AddSlice(a.Measure(0, 0), 0x5000), CDurationChunk::kQuarter, 0, 0);
    CTrillChunkData* trill = a.Trill(0, 0, 0x0800, 0, 0x6000);
    ASSERT_TRUE(trill && trill->GetMidiTrill());
    ASSERT_EQ(performance.kinds, std::vector<ly::PerformanceGroupKind>{ly::PerformanceGroupKind::kTrill});
    EXPECT_EQ(performance.arguments, std::vector<int>{-1});
    // All voices: the four chords, the rest is no member.
    EXPECT_EQ(trill->GetMemberCount(), 4);

    // Voice one is slot 0. SetVoice is followed by CollectMembers, which gathers the chords anew:
    // v2a and v2b drop out and lose their link to the trill, and their notes leave the group.
    trill->SetVoice(0);
    trill->CollectMembers();
    EXPECT_EQ(trill->GetChords(), (std::vector<CStemChunk*>{v1a, v1b}));
    EXPECT_EQ(performance.notes, HeadsOf({v1a, v1b}));
    EXPECT_EQ(v1a->GetTrill(0), trill);
    EXPECT_EQ(v1b->GetTrill(0), trill);
    EXPECT_EQ(v2a->GetTrill(0), nullptr);
    EXPECT_EQ(v2b->GetTrill(0), nullptr);
    EXPECT_GT(performance.reapplied, 0);

    // The group is built again from the chords it holds.
    performance.notes.clear();
    const int invalidated = performance.invalidated;
    trill->RebuildMidiPartner();
    EXPECT_EQ(performance.notes, HeadsOf({v1a, v1b}));
    EXPECT_GT(performance.invalidated, invalidated);

    // A chord that goes takes its notes out of the group.
    v1a->DetachFromSlice(true);
    EXPECT_EQ(trill->GetChords(), std::vector<CStemChunk*>{v1b});
    EXPECT_EQ(performance.notes, HeadsOf({v1b}));
}

TEST(TrillMembers, WithoutItsEndMarkerOrWithItElsewhereATrillCoversNothing) {
    Performance performance;
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    Trills a;
    CStemChunk* chord = a.AddChord(a.AddSlice(a.Measure(0, 0), 0x1000), CDurationChunk::kQuarter, {Own(4)});
    // This chord lies past the end marker. If a trill without an end ran on to the end of the
    // staff, it would pick this one up.
    a.AddChord(a.AddSlice(a.Measure(0, 2), 0x1000), CDurationChunk::kQuarter, {Own(4)});
    CTrillChunkData* trill = a.Trill(0, 0, 0x0800, 0, 0x3800);
    ASSERT_TRUE(trill);
    ASSERT_EQ(trill->GetMemberCount(), 1);
    auto* end = dynamic_cast<CLongChunkEnd*>(trill->GetEndAnchor());
    ASSERT_TRUE(end);
    // After the end marker is gone, collecting again must also undo the earlier result: the
    // chord's link to the trill and the group's notes are cleared, not just the count.
    trill->DetachEnd(end);
    trill->CollectMembers();
    EXPECT_EQ(trill->GetMemberCount(), 0);
    EXPECT_EQ(chord->GetTrill(0), nullptr);
    EXPECT_TRUE(performance.notes.empty());

    // An end marker the walk never meets (another staff).
    CTrillChunkData* astray = a.Trill(0, 1, 0x0800, 1, 0x3800, 1);
    ASSERT_TRUE(astray);
    EXPECT_EQ(astray->GetMemberCount(), 0);
}

// ---------------------------------------------------------------- tools

TEST(TrillTools, ThePieceAnswersTheTrillTool) {
    // A piece answers by mode, and the same tool can be taken in one mode and refused in another:
    // 16440, the trill's own tool, is accepted for deletion but not for insertion. The bit 0x10000
    // lets insertion through only when there is no tool.
    const struct {
        std::uint32_t extra, mode;
        int tool;
        bool accepted;
    } table[] = {
        {1, 0, 16400, true},                // any tool
        {0, 0x10, 16416, true},             // insert: sharp, flat, natural
        {0, 0x10, 16418, true},             //
        {0, 0x10, 16420, true},             //
        {0, 0x10, 16417, false},            // double sharp
        {0, 0x40, 0, true},                 // delete: no tool, the trill, the accidentals
        {0, 0x40, 16440, true},             //
        {0, 0x40, 16418, true},             //
        {0, 0x40, 16546, false},            //
        {0, 0x100, 16400, true},            // select
        {0, 0x400, 16400, true},            // voice
        {0, 0x100000, 16400, true},         // properties
        {0, 0x10 | 0x10000, 0, true},       // insert with no tool
        {0, 0x10, 0, false},                //
        {0, 0x10 | 0x10000, 16440, false},  //
        {0, 0x20, 16416, false},            //
    };
    Trills a;
    CTrillChunkData* trill = a.Trill(0, 0, 0x0800, 0, 0x3800);
    ASSERT_TRUE(trill && !trill->GetPieces().empty());
    CTrillChunk* piece = trill->GetPieces()[0];
    EXPECT_EQ(piece->GetToolId(), 16440);
    for (const auto& r : table)
        EXPECT_EQ(piece->AcceptsTool(r.extra, r.mode, r.tool), r.accepted)
            << r.extra << " " << r.mode << " " << r.tool;
}

TEST(TrillTools, TheFlatToolGivesTheTrillAFlatInItsOwnStep) {
    Trills a;
    CTrillChunkData* trill = a.Trill(0, 0, 0x0800, 1, 0x3800);
    ASSERT_TRUE(trill && trill->GetPieces().size() == 2u);
    // Taken before the edit, as it is the state that Undone compares with; Edited has to come
    // before Undo, and Redone after Redo.
    lytest::UndoBytes bytes(a.score);
    // ChangeAccidental opens its own undo group, so no Begin and End surround it. It is called on
    // the second piece on purpose: the accidental belongs to the trill, so any piece may change
    // it.
    trill->GetPieces()[1]->ChangeAccidental(a.txn, 32);
    EXPECT_EQ(trill->GetAccidental(), 32);
    ASSERT_EQ(a.undo.GetGroupCount(), 1u);
    EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), 44078);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_EQ(trill->GetAccidental(), 0);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(TrillTools, TheRectangleReachesAStepAroundTheLine) {
    // Declared before the score so that it is still there when the pieces go.
    HitRectPool pool;
    Trills a;
    CTrillChunkData* trill = a.Trill(0, 0, 0x1000, 1, 0x4000);
    ASSERT_TRUE(trill && trill->GetPieces().size() == 2u);
    trill->SetBasePitch(0x8800C00);
    // Unit 608: 608 x 9 / 8 = 684.
    EXPECT_EQ(trill->GetEndExtension(608), 684);
    std::vector<std::int32_t> rects;
    // The first piece reaches the right edge of its bar and the second starts at the left edge of
    // the next, ignoring the insets, so the two rectangles meet at 10300 without a gap.
    trill->GetPieces()[0]->BuildHitRects(pool, 300, 608, rects);
    trill->GetPieces()[1]->BuildHitRects(pool, 10300, 608, rects);
    ASSERT_EQ(rects.size(), 2u);
    // Start at 1000 + 8000 / 8 = 2000 of bar 0; end at 1000 + 8000 / 2 = 5000 of bar 1.
    EXPECT_EQ(pool[rects[0]].left, 300 + 2000);
    EXPECT_EQ(pool[rects[0]].right, 300 + 10000);
    EXPECT_EQ(pool[rects[1]].left, 10300);
    EXPECT_EQ(pool[rects[1]].right, 10300 + 5000 + 684);
    // One step is 0x100, so the base pitch 0x8800C00 gives 0x8800B00 to 0x8800D00. Taking min and
    // max keeps the check independent of which edge is called top.
    EXPECT_EQ(std::min(pool[rects[0]].top, pool[rects[0]].bottom), 0x8800B00);
    EXPECT_EQ(std::max(pool[rects[0]].top, pool[rects[0]].bottom), 0x8800D00);
    for (std::int32_t i : rects) pool.Free(i);
}

TEST(TrillTools, OnlyTheFirstPieceDrawsTheSignWithItsAccidental) {
    // Each accidental has a whole sign of its own: the glyph for 32 is 72, which replaces the
    // plain 70 and is not drawn beside it.
    const struct { int accidental, glyph; } table[] = {{0, 70}, {128, 71}, {32, 72}, {8, 73}};
    for (const auto& r : table) {
        Trills a;
        CTrillChunkData* trill = a.Trill(0, 0, 0x1000, 2, 0x4000);
        ASSERT_TRUE(trill);
        ASSERT_EQ(trill->GetPieces().size(), 3u);
        trill->SetAccidental(r.accidental);
        ly::CRecordingDC dc;
        CETextStyleMgr styles;
        CScoreDrawContext ctx(&styles);
        ctx.SetScale(2.0);
        ctx.BeginDraw(&dc, false);
        ctx.Reset(4);
        auto* row = reinterpret_cast<LineStaff*>(0x200);
        ctx.AddPage(reinterpret_cast<ScorePage*>(0x100), 60000, 80000, 0, 0, 0, 0, 0, 0, false);
        drawtest::AddLineRows(ctx, {row}, 1000, {{5000, 2000}});
        // The row selected here must be the one given to AddLineRows, as drawing takes its origin
        // from that row.
        ctx.SelectStaff(row);
        ctx.UseRowOrigin();
        HitRectPool pool;
        std::vector<int> signs;  // trill signs each piece draws
        std::int32_t x = 0;
        for (CTrillChunk* piece : trill->GetPieces()) {
            std::vector<std::int32_t> rects;
            piece->BuildHitRects(pool, x, 1000, rects);
            ASSERT_EQ(rects.size(), 1u);
            // The recorder is emptied for each piece, so a sign is counted only for the piece that
            // drew it.
            dc.ClearCalls();
            pool[rects[0]].Draw(ctx, ly::kColourPlainBlack, nullptr, 0);
            int count = 0;
            for (const std::string& call : dc.Calls())
                if (call.rfind("TextOut(", 0) == 0)
                    for (int glyph = 70; glyph <= 73; ++glyph)
                        if (call.find(char(ly::GlyphCode(glyph)), call.find('"')) != std::string::npos) {
                            EXPECT_EQ(glyph, r.glyph) << r.accidental;
                            ++count;
                        }
            signs.push_back(count);
            pool.Free(rects[0]);
            // Moves on by the width of one bar, so each piece is laid out beside the one before.
            x += 10000;
        }
        EXPECT_EQ(signs, (std::vector<int>{1, 0, 0})) << r.accidental;
        ctx.DetachDC();
    }
}

// ---------------------------------------------------------------- deletion and paste

TEST(TrillEdits, DeletingAndUndoingGivesBackAccidentalVoiceVisibilityBasePitchAndValue) {
    Trills a;
    a.AddChord(a.AddSlice(a.Measure(0, 0), 0x1000), CDurationChunk::kQuarter, {Own(4)}, 0, 1);
    CTrillChunkData* trill = a.Trill(0, 0, 0x0800, 1, 0x3800);
    ASSERT_TRUE(trill);
    trill->SetAccidental(128);
    trill->SetVoice(1);
    trill->SetFlagged(1);
    trill->SetBasePitch(0x8800600);
    // The value has a bit above the six that GetTrillValue returns: 0x0127 & 0x3F is 39. Comparing
    // GetValue at the end shows that undo gives back the whole number.
    trill->SetTrillValue(0x0127);
    trill->RebuildPieces();
    lytest::UndoBytes bytes(a.score);
    // Deleting any piece deletes the whole trill, here through the last of two, and opens its own
    // undo group.
    ASSERT_TRUE(trill->GetPieces().back()->Delete(a.txn));
    ASSERT_TRUE(bytes.Edited());
    ASSERT_EQ(a.undo.GetGroupCount(), 1u);
    EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), 44077);
    EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_EQ(a.Staff(0)->GetLongChunks().size(), 1u);
    // The trill is looked up in the staff again, because the pointer from before the deletion must
    // not be relied on.
    auto* back = dynamic_cast<CTrillChunkData*>(a.Staff(0)->GetLongChunks()[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetAccidental(), 128);
    EXPECT_EQ(back->GetVoice(), 1);
    EXPECT_TRUE(back->IsFlagged());
    EXPECT_EQ(back->GetBasePitch(), 0x8800600);
    EXPECT_EQ(back->GetValue(), 0x0127);
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(TrillEdits, APastedTrillKeepsVoiceValueAccidentalAndBasePitch) {
    Trills a;
    CTrillChunkData* trill = a.Trill(0, 1, 0x0800, 1, 0x3800);
    ASSERT_TRUE(trill);
    trill->SetVoice(2);
    trill->SetTrillValue(17);
    trill->SetAccidental(8);
    trill->SetBasePitch(0x8801400);
    CPasteAssociationsMap map;
    // The map leads from the id of the source bar to the bar that receives the copy. Both markers
    // are in bar 1, so one entry is enough to place them.
    map.RegisterMeasure(a.Measure(0, 1)->GetObjectId(), 0, a.Measure(1, 1));
    lytest::UndoBytes bytes(a.score);
    // Unlike Delete, PasteInto works inside a transaction the caller has opened, so that a paste
    // of several things can be one undo step.
    a.txn.Begin(0);
    trill->PasteInto(*a.Staff(1), a.txn, map, 1, 0);
    a.txn.End();
    ASSERT_EQ(a.Staff(1)->GetLongChunks().size(), 1u);
    auto* copy = dynamic_cast<CTrillChunkData*>(a.Staff(1)->GetLongChunks()[0]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetVoice(), 2);
    EXPECT_EQ(copy->GetTrillValue(), 17);
    EXPECT_EQ(copy->GetAccidental(), 8);
    EXPECT_EQ(copy->GetBasePitch(), 0x8801400);
    ASSERT_TRUE(copy->GetStartAnchor() && copy->GetEndAnchor());
    EXPECT_EQ(copy->GetStartAnchor()->GetTypeTag(), tags::kTrillStart);
    EXPECT_EQ(copy->GetEndAnchor()->GetTypeTag(), tags::kTrillEnd);
    EXPECT_EQ(copy->GetStartAnchor()->GetPosition(), 0x0800);
    EXPECT_EQ(copy->GetEndAnchor()->GetPosition(), 0x3800);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// ---------------------------------------------------------------- after recognition

TEST(TrillEdits, SnappingPutsTheMarkersAroundTheNearestSliceWithinTheMinimumSpace) {
    // Line distance 609 in a bar 10000 wide: 609 x 9 / 8 = 685; 685 / 10000 x 32768 = 2244.
    const struct {
        std::int32_t start;
        int endBar;
        std::int32_t end;
        std::int32_t wantStart, wantEnd;
    } table[] = {
        {0x2000 - 2244, 0, 0x6000, 0x1FFF, 0x2001},         // at the limit: both snap
        {0x2000 + 2244, 0, 0x6000, 0x1FFF, 0x2001},         // after the slice too
        {0x2000 - 2245, 0, 0x6000, 0x2000 - 2245, 0x6000},  // too far: nothing
        {0x2000 - 100, 1, 0x6000, 0x1FFF, 0x6000},          // an end in another bar stays
    };
    for (const auto& r : table) {
        Trills a;
        a.AddChord(a.AddSlice(a.Measure(0, 0), 0x2000), CDurationChunk::kQuarter, {Own(4)});
        CTrillChunkData* trill = a.Trill(0, 0, r.start, r.endBar, r.end);
        ASSERT_TRUE(trill);
        // Checks the limit the table is built on first, so that a change in the spacing shows up
        // here and not as a puzzling position below.
        ASSERT_EQ(a.Measure(0, 0)->GetMinSpacePos(), 2244);
        trill->SnapToSlice();
        // The markers go one unit before and one after the slice, so that the chord at 0x2000 lies
        // strictly between them.
        EXPECT_EQ(trill->GetStartAnchor()->GetPosition(), r.wantStart) << r.start;
        EXPECT_EQ(trill->GetEndAnchor()->GetPosition(), r.wantEnd) << r.start;
        // The measure's chunks stay in position order.
        const auto& chunks = a.Measure(0, 0)->GetChunks();
        for (std::size_t i = 1; i < chunks.size(); ++i)
            EXPECT_LE(chunks[i - 1]->GetPosition(), chunks[i]->GetPosition()) << r.start;
    }
}

// ---------------------------------------------------------------- passes

TEST(TrillPasses, EveryTrillOfTheScoreTakesTheValueInOneStep) {
    Performance performance;
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    Trills a;
    // The two trills are on different staves and in different bars, to show that the pass covers
    // the whole score.
    CTrillChunkData* upper = a.Trill(0, 0, 0x1000, 0, 0x2000);
    CTrillChunkData* lower = a.Trill(1, 2, 0x1000, 3, 0x2000);
    ASSERT_TRUE(upper && lower);
    const int invalidated = performance.invalidated;
    lytest::UndoBytes bytes(a.score);
    a.score.SetTrillProperties(a.txn, 12);
    EXPECT_EQ(upper->GetTrillValue(), 12);
    EXPECT_EQ(lower->GetTrillValue(), 12);
    // Both performances are rendered again.
    EXPECT_EQ(performance.invalidated, invalidated + 2);
    ASSERT_EQ(a.undo.GetGroupCount(), 1u);
    EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), 44107);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    // 5 is the value a trill gets when no program setting is registered, which is the case here.
    EXPECT_EQ(upper->GetTrillValue(), 5);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(TrillPasses, RebeamingTheStaffGathersTheTrillsChords) {
    Trills a;
    a.direct.Begin(0);
    // The trill is created directly and not through the fixture's helper, which would build the
    // pieces that this test expects from the rebeaming.
    CTrillChunkData* trill = CreateTrill(a.direct, a.Measure(0, 1), 0x0800, a.Measure(0, 1), 0x3800);
    a.direct.End();
    ASSERT_TRUE(trill);
    CStemChunk* chord = a.AddChord(a.AddSlice(a.Measure(0, 1), 0x1000), CDurationChunk::kQuarter, {Own(4)});
    // A chord added after the trill is not taken up by itself; the pass over the staff has to find
    // it.
    EXPECT_EQ(trill->GetMemberCount(), 0);
    a.txn.Begin(0);
    a.Staff(0)->RebeamMeasures(a.txn);
    a.txn.End();
    EXPECT_EQ(trill->GetChords(), std::vector<CStemChunk*>{chord});
    EXPECT_EQ(trill->GetPieces().size(), 1u);
}

}  // namespace trill_test
