// Arpeggio marks: the record, the notes a mark and a chain cover, rectangles and handles, drags,
// drawing a chain once, deletion of a whole chain, selection, paste, links, the playback style
// along a chain and the score's style pass, each edit undone to the file's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "operations/properties.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "score/textstyle.h"
#include "symbols/arpeggio.h"
#include "tests/drawing/line_rows.h"
#include "tests/symbols/symbol_fixture.h"

namespace arpeggio_test {

using gridtest::Bytes;
using lytest::Out;
using symtest::Own;

constexpr int kQuarter = CDurationChunk::kQuarter;

// A MIDI note for a head: only its presence counts here.
struct Peer : CMidiSyncObject {};

// Records what reaches the marks' groups.
struct Performance : ly::IScoreMidiPerformance {
    // The group keeps the heads it has been handed since its last ReleaseAll, so after a mark is
    // fed afresh the list is exactly what that mark covers now.
    struct Group : ly::IMidiPerformanceGroup {
        void ReleaseAll() override { notes.clear(); }
        void AddNote(ly::INoteChunk& head) override { notes.push_back(&head); }
        void Rebuild() override { ++rebuilt; }
        // Not owned: the heads belong to their chords, so a list must not be read after its chord
        // has lost a head.
        std::vector<ly::INoteChunk*> notes;
        int rebuilt = 0;
    };
    std::unique_ptr<ly::IMidiPerformanceGroup> CreateSpanGroup(ly::PerformanceGroupKind kind, int argument,
                                                               CScoreObject&) override {
        // The kinds and arguments are kept in the order the groups are asked for, so a test can
        // tell how many marks came and what each one passed.
        made.emplace_back(kind, argument);
        return std::make_unique<Group>();
    }
    // The static cast holds because CreateSpanGroup above makes only Group objects. This service
    // must therefore be installed before the mark is inserted.
    static Group* Of(const CArpeggioChunk* arpeggio) {
        return static_cast<Group*>(arpeggio->GetMidiArpeggio());
    }
    std::vector<std::pair<ly::PerformanceGroupKind, int>> made;
};

// The program settings with the arpeggio style STYLE (none when negative).
struct Settings {
    // A negative style leaves the setting set empty but present, which makes a new mark use its
    // built-in style instead of one read from the settings.
    explicit Settings(int style) {
        owner.NewSettingSet();
        if (style >= 0) owner.AddIntItem(CArpeggioChunk::kStyleSetting, false, style);
    }
    // The owner is declared before the scope, so on destruction the service is withdrawn first and
    // nothing can look up settings that are already gone.
    IPropertiesOwner owner;
    ly::ScopedService<ly::ProgramSettingsService> scope{&owner};
};

// STAVES staves of two bars 10000 wide; a slice with one chord at 0x2000 in every measure.
struct Arps : symtest::Score {
    // Each measure gets one slice with a one-head quarter chord at Own(4). The tests that need
    // other heads take that head out and create their own.
    explicit Arps(int staves = 3) : symtest::Score(staves, 2), txn(&doc, &undo, &doc.counter) {
        for (int b = 0; b < 2; ++b) {
            Bar(b)->SetWidth(10000);
            Bar(b)->SetInsets(1000, 1000);
            for (int s = 0; s < staves; ++s) AddChord(AddSlice(Measure(s, b), 0x2000), kQuarter, {Own(4)});
        }
    }
    // Returns the first slice among the measure's chunks, or null when there is none. A test that
    // adds a second slice to a measure still has to mind which one comes first.
    CVerticalEventChunk* SliceOf(int staff, int bar) const {
        for (CMeasureChunk* c : Measure(staff, bar)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(c)) return slice;
        return nullptr;
    }
    // The mark is inserted through the direct transaction and not through txn, so the undo list
    // stays empty. Tests that count groups or ask CanUndo rely on this.
    CArpeggioChunk* Arp(int staff, int bar, int kind = 1) {
        direct.Begin(0);
        CArpeggioChunk* a = CArpeggioChunk::Insert(direct, SliceOf(staff, bar), kind);
        direct.End();
        return a;
    }
    // One mark per staff of BAR, each linked below the one above.
    std::vector<CArpeggioChunk*> Chain(int bar, int staves) {
        // Entry s is the mark on staff s, top staff first. Linking the upper mark to the one just
        // made sets both sides of the link, so no second call is needed from below.
        std::vector<CArpeggioChunk*> chain;
        for (int s = 0; s < staves; ++s) {
            chain.push_back(Arp(s, bar));
            if (s > 0) chain[std::size_t(s - 1)]->LinkNext(chain.back(), true);
        }
        return chain;
    }

    // The undo list is declared before the transaction that points to it, so the transaction is
    // destroyed first.
    CUndoList undo;
    CEditTransaction txn;
};

// Runs EDIT in one group; the file changes, undo gives the old bytes back and redo the new.
template <class Edit>
void ExpectUndoRedoBytes(Arps& a, Edit edit) {
    // The helper must exist before the edit runs, since undo is compared with the bytes the score
    // has at this point. The group is closed before the edited bytes are looked at.
    lytest::UndoBytes bytes(a.score);
    a.txn.Begin(0);
    edit();
    a.txn.End();
    // A failed ASSERT leaves only this function and not the calling test, so lines after a call
    // still run and must not depend on its success.
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// ---------------------------------------------------------------- record

TEST(Arpeggio, TheRecordHoldsSliceLinksKindRangeAndStyle) {
    // The upper mark of a pair is used so that one record shows both link cases: no previous mark
    // is written as 0 and the next mark as its id.
    Arps a(2);
    std::vector<CArpeggioChunk*> chain = a.Chain(0, 2);
    CArpeggioChunk* upper = chain[0];
    // Both steps are on the staff, at Own(8) and Own(2), and the two differ, so a swap of top and
    // bottom in the record would show.
    upper->SetRange(0x88008, 0x88002);
    upper->SetStyle(64);
    const std::uint32_t slice = a.SliceOf(0, 0)->GetObjectId();
    const Bytes body = symtest::RecordBody(*upper);
    // slice id, previous 0, next id, kind, top, bottom, style.
    const Bytes want =
        Out().u32(slice).u32(0).u32(chain[1]->GetObjectId()).u8(1).u32(0x88008).u32(0x88002).u8(64).b;
    EXPECT_EQ(body, want);

    // Read back: the slice in row 0, the two marks in row 2.
    gridtest::BodyReader reader(
        Out().u32(31).u32(32).u32(33).u8(0).u32(0x7FFFFFFF).u32(0x80000000).u8(128).b);
    // The mark starts with kind 1 and the record holds 0, so the kind expected below can only come
    // from the body. The same goes for the range, whose 0x80000000 must be read as a signed number
    // to give INT32_MIN.
    CArpeggioChunk loaded(40, 1);
    loaded.LoadBody(*reader);
    // No id map is used here, so the references are still plain ids. The slice has a row of its
    // own, and previous comes before next in the other row.
    EXPECT_EQ(loaded.GetReferences()[0], std::vector<std::uint32_t>({31}));
    EXPECT_EQ(loaded.GetReferences()[2], std::vector<std::uint32_t>({32, 33}));
    EXPECT_EQ(loaded.GetKind(), 0);
    EXPECT_EQ(loaded.GetTopStep(), INT32_MAX);
    EXPECT_EQ(loaded.GetBottomStep(), INT32_MIN);
    // 128 does not fit a signed byte, so this also shows that the style is read as unsigned.
    EXPECT_EQ(loaded.GetStyle(), 128);
    EXPECT_EQ(loaded.GetToolId(), 16556);
}

TEST(Arpeggio, ANewMarkCoversEveryNoteWithTheStyleOfTheSettings) {
    // First no setting at all, which gives style 32, then a setting of 96, which is taken over as
    // it is.
    for (auto [setting, style] : {std::pair{-1, 32}, std::pair{96, 96}}) {
        // The settings are in place before the mark is inserted and outlive the score, which is
        // declared after them.
        Settings settings(setting);
        Arps a(1);
        CArpeggioChunk* m = a.Arp(0, 0, 0);
        ASSERT_TRUE(m);
        EXPECT_EQ(a.SliceOf(0, 0)->GetArpeggio(), m);
        EXPECT_EQ(m->GetTopStep(), 2147483647);
        // The open lower end is 0 and not INT32_MIN. That is enough for the steps tried below, the
        // smallest of which is 0x18000.
        EXPECT_EQ(m->GetBottomStep(), 0);
        EXPECT_EQ(m->GetStyle(), style);
        EXPECT_EQ(m->GetKind(), 0);
        for (std::int32_t step : {0x18000, Own(-6), Own(4), Own(20), 0x208010}) EXPECT_TRUE(m->Covers(step));
    }
}

TEST(Arpeggio, ASavedChainLoadsBackLinkedToItsSlices) {
    Arps a(2);
    std::vector<CArpeggioChunk*> chain = a.Chain(0, 2);
    chain[1]->SetRange(Own(6), Own(-2));
    CScore loaded;
    // The loaded score gets a document of its own, so its ids come from another counter than those
    // of the saved score.
    gridtest::Document doc;
    doc.score = &loaded;
    RecordWriter writer;
    a.score.Save(writer);
    RecordReader reader(writer, &doc);
    ASSERT_TRUE(loaded.Load(&doc, reader));
    // Finds slices by walking the loaded score, because the pointers held in chain belong to the
    // score that was saved.
    auto sliceOf = [&](int staff) {
        CMeasure* m = loaded.GetPart(0)->GetGrid()->GetSystem(0)->GetMeasure(staff);
        for (CMeasureChunk* chunk : m->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk)) return slice;
        // The cast gives both returns the same type, without which the lambda's return type could
        // not be deduced.
        return static_cast<CVerticalEventChunk*>(nullptr);
    };
    CArpeggioChunk* upper = sliceOf(0)->GetArpeggio();
    CArpeggioChunk* lower = sliceOf(1)->GetArpeggio();
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(upper->GetSlice(), sliceOf(0));
    EXPECT_EQ(lower->GetSlice(), sliceOf(1));
    EXPECT_EQ(upper->GetNext(), lower);
    EXPECT_EQ(lower->GetPrevious(), upper);
    EXPECT_EQ(lower->GetBottomStep(), Own(-2));
    // The load gives fresh ids; kind, range and style come back as written.
    auto tail = [](CArpeggioChunk& m) {
        const Bytes body = symtest::RecordBody(m);
        // Skips the three ids of 4 bytes each: slice, previous and next. What remains is kind,
        // top, bottom and style, 10 of the record's 22 bytes.
        return Bytes(body.begin() + 12, body.end());
    };
    EXPECT_EQ(tail(*upper), tail(*chain[0]));
    EXPECT_EQ(tail(*lower), tail(*chain[1]));
}

TEST(Arpeggio, LinksAFileDoesNotReturnAndChainsThatCloseAreDropped) {
    // Builds a mark straight from a record body. The slice id is 0 in each one, so the marks
    // belong to no slice and only their links are put to the test.
    auto made = [](std::uint32_t id, std::uint32_t previous, std::uint32_t next) {
        gridtest::BodyReader reader(Out().u32(0).u32(previous).u32(next).u8(0).u32(9).u32(1).u8(32).b);
        auto m = std::make_unique<CArpeggioChunk>(id, 0);
        m->LoadBody(*reader);
        return m;
    };
    std::vector<std::unique_ptr<CArpeggioChunk>> marks;
    // 1 names 2 below, but 2 names 3 above, and 3 names 2 below; 4 and 5 name each other both ways.
    marks.push_back(made(1, 0, 2));
    // Mark 2 names 3 as its previous and 3 names 2 as its next, so that link is kept. Mark 1 also
    // names 2 but is not named back, so its link is dropped.
    marks.push_back(made(2, 3, 0));
    marks.push_back(made(3, 0, 2));
    // Each of these links is returned, so a check of neighbours alone would accept them, yet a
    // walk along next would go from 4 to 5 and back for ever.
    marks.push_back(made(4, 5, 5));
    marks.push_back(made(5, 4, 4));
    // 6, 7 and 8 make a circle.
    marks.push_back(made(6, 8, 7));
    marks.push_back(made(7, 6, 8));
    marks.push_back(made(8, 7, 6));
    ObjectList list;
    for (auto& m : marks) list.push_back(m.get());
    IdMap map;
    BuildIdMap(list, map);
    // References are resolved for the whole list before any mark runs AfterLoad. Whether a link is
    // returned can only be judged once the other mark's links are pointers too.
    for (CScoreObject* o : list) o->ResolveReferences(map);
    for (CScoreObject* o : list) o->AfterLoad();
    EXPECT_EQ(marks[0]->GetNext(), nullptr);
    EXPECT_EQ(marks[1]->GetPrevious(), marks[2].get());
    EXPECT_EQ(marks[2]->GetNext(), marks[1].get());
    // Every link is returned, and no walk runs in a circle.
    for (auto& m : marks) {
        if (m->GetNext()) EXPECT_EQ(m->GetNext()->GetPrevious(), m.get());
        if (m->GetPrevious()) EXPECT_EQ(m->GetPrevious()->GetNext(), m.get());
        int steps = 0;
        // Eight marks allow at most eight steps in an open chain, so a count of 10 can only mean a
        // circle. The bound also keeps a failing test from hanging.
        for (CArpeggioChunk* a = m.get(); a && steps < 10; a = a->GetNext()) ++steps;
        EXPECT_LT(steps, 10);
    }
    // Without a slice holding them they go.
    ObjectList removed;
    for (auto& m : marks) EXPECT_TRUE(m.release()->DiscardIfEmpty(&removed));
    EXPECT_EQ(removed.size(), 8u);
}

TEST(Arpeggio, Tools) {
    constexpr std::uint32_t kDelete = 0x40, kSelect = 0x100, kProperties = 0x100000, kInsert = 0x10,
                            kPlain = 0x10000;
    struct Case {
        std::uint32_t extra, mode;
        int tool;
        bool accepted;
    };
    // An extra of 1 is accepted whatever the tool here, and 2 is refused. Delete takes the mark's
    // own tool, 16556, or none. Insert needs the plain flag and no tool: 0x10 with 0x10000 and
    // tool 0 passes, while 0x10 alone does not.
    const Case cases[] = {
        {1, 0, 16400, true},
        {0, kDelete, 16556, true},
        {0, kDelete, 0, true},
        {0, kDelete, 16400, false},
        {0, kSelect, 16400, true},
        {0, kProperties, 0, true},
        {0, kInsert | kPlain, 0, true},
        {0, kInsert | kPlain, 16556, false},
        {0, kInsert, 0, false},
        {2, 0, 0, false},
    };
    // The answer needs neither a slice nor a score, so a bare mark is enough.
    CArpeggioChunk m(1, 0);
    for (const Case& c : cases)
        EXPECT_EQ(m.AcceptsTool(c.extra, c.mode, c.tool), c.accepted)
            << c.extra << " " << c.mode << " " << c.tool;
}

// ---------------------------------------------------------------- covered notes

TEST(Arpeggio, AChainCoversTheNotesPastItsOpenEndsAndFeedsThemToItsGroups) {
    // The service is installed before the score is built, so each mark gets its group on
    // insertion. It also outlives the score and with it the marks that hold the groups.
    Performance performance;
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    // Declared before the score so that the notes outlive the heads that point to them.
    std::vector<std::unique_ptr<Peer>> peers;
    Arps a(2);
    // Heads at 0, 4 and 8 in the lower staff, 2, 6 and 10 in the upper one, all with MIDI notes.
    std::vector<CNoteChunk*> upperHeads, lowerHeads;
    for (int s = 0; s < 2; ++s) {
        auto* chord = dynamic_cast<CStemChunk*>(a.SliceOf(s, 0)->GetVoiceChunk(0));
        ASSERT_TRUE(chord);
        CNoteChunk* first = chord->GetNotes().front();
        // The chord gives up the head without freeing it, so it is deleted here. It must go, or
        // its step Own(4) would stand among the heads the test counts.
        chord->RemoveNote(first);
        delete first;
        for (std::int32_t step : s == 0 ? std::vector<std::int32_t>{Own(2), Own(6), Own(10)}
                                        : std::vector<std::int32_t>{Own(0), Own(4), Own(8)})
            chord->CreateNote(++a.doc.counter, step);
        for (CNoteChunk* head : chord->GetNotes()) {
            peers.push_back(std::make_unique<Peer>());
            // The groups are fed heads with a MIDI note, so each head gets one and coverage alone
            // decides what arrives.
            head->SetPeer(peers.back().get());
            (s == 0 ? upperHeads : lowerHeads).push_back(head);
        }
    }
    std::vector<CArpeggioChunk*> chain = a.Chain(0, 2);
    ASSERT_EQ(performance.made.size(), 2u);
    EXPECT_EQ(performance.made[0], std::make_pair(ly::PerformanceGroupKind::kArpeggio, -1));
    // The upper mark ends at 6 above; its lower end is open. The lower mark starts at 4 below;
    // its upper end is open, whatever step it holds.
    a.direct.Begin(0);
    // In the upper mark only the bottom end is linked and so open. With both steps at 6 it takes 6
    // and everything below, which is 2 and 6, and leaves out 10.
    chain[0]->ChangePitches(a.direct, Own(6), Own(6));
    // The range is upside down on purpose, top 2 and bottom 4. The top end is open through the
    // link, so the 2 is ignored and the heads from 4 up are covered, 4 and 8.
    chain[1]->ChangePitches(a.direct, Own(2), Own(4));
    a.direct.End();
    auto covered = [](const std::vector<CNoteChunk*>& heads, std::vector<int> indexes) {
        std::vector<ly::INoteChunk*> out;
        for (int i : indexes) out.push_back(heads[std::size_t(i)]);
        return out;
    };
    // Upper heads sorted 2, 6, 10; lower heads 0, 4, 8.
    EXPECT_EQ(Performance::Of(chain[0])->notes, covered(upperHeads, {0, 1}));
    EXPECT_EQ(Performance::Of(chain[1])->notes, covered(lowerHeads, {1, 2}));
    auto* upperChord = dynamic_cast<CStemChunk*>(a.SliceOf(0, 0)->GetVoiceChunk(0));
    auto* lowerChord = dynamic_cast<CStemChunk*>(a.SliceOf(1, 0)->GetVoiceChunk(0));
    // First means lowest: the covered heads are 2 and 6, and the chord's own top head at 10 is not
    // among them.
    EXPECT_EQ(upperChord->GetFirstNoteUnderArpeggio(), upperHeads[0]);
    EXPECT_EQ(upperChord->GetLastNoteUnderArpeggio(), upperHeads[1]);
    EXPECT_EQ(lowerChord->GetFirstNoteUnderArpeggio(), lowerHeads[1]);
    EXPECT_EQ(lowerChord->GetLastNoteUnderArpeggio(), lowerHeads[2]);
    EXPECT_FALSE(upperHeads[2]->IsUnderArpeggio());
    EXPECT_FALSE(lowerHeads[0]->IsUnderArpeggio());
    EXPECT_TRUE(lowerHeads[2]->IsUnderArpeggio());
    // The top and bottom notes are the outer heads of the chord and not of the covered range. Here
    // they are the heads at 10 and at 0, neither of which is covered.
    EXPECT_EQ(chain[0]->GetTopNote(), upperHeads[2]);
    EXPECT_EQ(chain[1]->GetBottomNote(), lowerHeads[0]);
    // Unlinked, both ends of each mark close.
    chain[0]->LinkNext(nullptr, true);
    EXPECT_EQ(Performance::Of(chain[0])->notes, covered(upperHeads, {1}));
    EXPECT_EQ(Performance::Of(chain[1])->notes, std::vector<ly::INoteChunk*>{});
}

// ---------------------------------------------------------------- rectangles and handles

TEST(Arpeggio, RectangleAndHandlesSpanTheCoveredNotesWithoutOverflow) {
    // The drawn steps are the outermost covered heads and not the stored ends. A range from 5 to 3
    // over heads 0, 4 and 8 is drawn from 4 to 4.
    struct Case {
        const char* name;
        std::vector<std::int32_t> heads;
        std::int32_t top, bottom;
        std::int32_t drawnTop, drawnBottom;
    };
    const Case cases[] = {
        {"a new mark over heads 2 and 6", {Own(2), Own(6)}, 2147483647, 0, Own(6), Own(2)},
        {"a range read from a file", {Own(2), Own(6)}, INT32_MAX, INT32_MIN, Own(6), Own(2)},
        {"a range narrower than the chord", {Own(0), Own(4), Own(8)}, Own(5), Own(3), Own(4), Own(4)},
        // Without a covered note, the ends are held to the staff's lines (bottom 0x88000, top
        // 0x88008).
        {"a range above every head", {Own(2)}, INT32_MAX, Own(20), Own(8), Own(8)},
        {"a range below every head", {Own(9)}, Own(-4), INT32_MIN, Own(0), Own(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitRectPool pool;
        LayoutRecordPool handles;
        Arps a(1);
        auto* chord = dynamic_cast<CStemChunk*>(a.SliceOf(0, 0)->GetVoiceChunk(0));
        CNoteChunk* first = chord->GetNotes().front();
        chord->RemoveNote(first);
        delete first;
        for (std::int32_t step : c.heads) chord->CreateNote(++a.doc.counter, step);
        CArpeggioChunk* m = a.Arp(0, 0);
        m->SetRange(c.top, c.bottom);
        // The expected left and right edges hold only when nothing stands to the left of the
        // chord, so this is checked before they are.
        ASSERT_EQ(a.SliceOf(0, 0)->GetMaxLeftExtent(), 0);
        std::vector<std::int32_t> list;
        m->BuildHitRect(pool, 5000, 1000, list);
        ASSERT_EQ(list.size(), 1u);
        const HitRect& r = pool[list[0]];
        // Line distance 1000, no accidentals: c = 2, w = 1125 x 2 / 4 = 562.
        EXPECT_EQ(r.left, 5000 - 1125 - 562);
        EXPECT_EQ(r.right, 5000 - 562);
        EXPECT_EQ(r.value, 5000 - 562);
        // One step is 256 units, and the rectangle reaches one step past the drawn ends. An end of
        // INT32_MAX must be brought down to a head or a staff line before this multiplication, or
        // it would overflow. The larger value is taken so that the test does not depend on which
        // field holds it.
        EXPECT_EQ(std::max(r.top, r.bottom), (c.drawnTop + 1) * 256);
        EXPECT_EQ(std::min(r.top, r.bottom), (c.drawnBottom - 1) * 256);
        std::vector<std::int32_t> records;
        m->AddToLayout(handles, records, pool[list[0]]);
        ASSERT_EQ(records.size(), 2u);
        // The handles stand on the centre line, (3313 + 4438) / 2 = 3875 after rounding down.
        // Their heights are the drawn steps themselves, without the extra step of the rectangle.
        const std::int32_t middle = (r.left + r.right) / 2;
        EXPECT_EQ(std::make_tuple(handles[records[0]].x, handles[records[0]].y, handles[records[0]].side,
                                  handles[records[0]].kind),
                  std::make_tuple(middle, c.drawnTop * 256, 0, 1));
        EXPECT_EQ(std::make_tuple(handles[records[1]].x, handles[records[1]].y, handles[records[1]].side,
                                  handles[records[1]].kind),
                  std::make_tuple(middle, c.drawnBottom * 256, 1, 1));
        // The stored range stays as it was.
        EXPECT_EQ(m->GetTopStep(), c.top);
        EXPECT_EQ(m->GetBottomStep(), c.bottom);
        // Indexes taken from a pool are given back by hand, both layout records and rectangles.
        for (std::int32_t i : records) handles.Free(i);
        for (std::int32_t i : list) pool.Free(i);
    }
}

TEST(Arpeggio, InteriorMembersOfAChainHaveNoHandles) {
    HitRectPool pool;
    LayoutRecordPool handles;
    Arps a(3);
    std::vector<CArpeggioChunk*> chain = a.Chain(0, 3);
    // One entry per member from the top: only the first has the top handle, side 0, and only the
    // last the bottom one, side 1. The middle mark has two linked ends and so nothing to drag.
    const std::vector<std::vector<int>> sides = {{0}, {}, {1}};
    std::vector<std::int32_t> all, rects;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        std::vector<std::int32_t> list, records;
        // Each member still gets its own rectangle, including the middle one that adds no handle.
        chain[i]->BuildHitRect(pool, 5000, 1000, list);
        chain[i]->AddToLayout(handles, records, pool[list[0]]);
        std::vector<int> got;
        for (std::int32_t r : records) got.push_back(handles[r].side);
        EXPECT_EQ(got, sides[i]) << i;
        all.insert(all.end(), records.begin(), records.end());
        rects.insert(rects.end(), list.begin(), list.end());
    }
    for (std::int32_t i : all) handles.Free(i);
    for (std::int32_t i : rects) pool.Free(i);
}

// ---------------------------------------------------------------- drags

TEST(Arpeggio, DraggingAnEndPastTheOtherPushesItAlong) {
    struct Case {
        std::int32_t side, y;
        std::int32_t top, bottom;
    };
    // From top 6 and bottom 4.
    const Case cases[] = {
        {0, Own(2) << 8, Own(2), Own(2)},  // the top below the bottom moves both
        {0, Own(9) << 8, Own(9), Own(4)},
        {1, Own(8) << 8, Own(8), Own(8)},  // the bottom above the top moves both
        {1, Own(1) << 8, Own(6), Own(1)},
        {2, Own(1) << 8, Own(6), Own(4)},  // no such handle
    };
    for (const Case& c : cases) {
        Arps a(1);
        CArpeggioChunk* m = a.Arp(0, 0);
        m->SetRange(Own(6), Own(4));
        ChunkDrag drag;
        // The kind is the one the handles carry in their layout records, and the flags hold the
        // side: 0 for the top, 1 for the bottom.
        drag.kind = 1;
        drag.flags = c.side;
        a.txn.Begin(0);
        m->DragTo(drag, 0, c.y, a.txn);
        a.txn.End();
        EXPECT_EQ(m->GetTopStep(), c.top) << c.side << " " << c.y;
        EXPECT_EQ(m->GetBottomStep(), c.bottom) << c.side << " " << c.y;
        // For side 2 the group is opened and closed with no change in it, and such an empty group
        // must not become an undo step.
        EXPECT_EQ(a.undo.CanUndo(), c.side < 2);
    }
}

// ---------------------------------------------------------------- drawing

LineStaff* Row(int i) { return reinterpret_cast<LineStaff*>(static_cast<std::uintptr_t>(0x200 + 16 * i)); }
// The page and the rows are made-up addresses that only tell them apart: 0x100 for the page, then
// 0x200, 0x210 and so on for the rows. Nothing in the drawing test may read through them.
ScorePage* const kPage = reinterpret_cast<ScorePage*>(0x100);

TEST(Arpeggio, AChainIsDrawnOnceByItsLastMember) {
    struct Case {
        const char* name;
        int staves;
        bool lowerShown;  // the last member has a rectangle
        // Passed to Draw as its last argument. Nonzero stands for drawing forward, where the first
        // member draws the chain by itself.
        std::int32_t extra;
    };
    const Case cases[] = {
        {"two staves, the rows' drawing", 2, true, 0},
        {"two staves, drawn forward", 2, true, 1},
        {"three staves", 3, true, 0},
        {"the lower staff hidden", 2, false, 0},
        {"the lower staff hidden, drawn forward", 2, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitRectPool pool;
        Arps a(c.staves);
        std::vector<CArpeggioChunk*> chain = a.Chain(0, c.staves);
        ly::CRecordingDC dc;
        CETextStyleMgr styles;
        CScoreDrawContext ctx{&styles};
        ctx.SetScale(2.0);
        ctx.BeginDraw(&dc, false);
        ctx.Reset(4);
        // The page is added before the rows, and a row is selected before anything is drawn.
        ctx.AddPage(kPage, 60000, 80000, 0, 0, 0, 0, 0, 0, false);
        std::vector<LineStaff*> rows;
        std::vector<drawtest::RowSpaces> spaces;
        for (int s = 0; s < c.staves; ++s) {
            rows.push_back(Row(s));
            spaces.push_back({2000, 2000});
        }
        drawtest::AddLineRows(ctx, rows, 1000, spaces);
        std::vector<std::int32_t> rects;
        for (int s = 0; s < c.staves; ++s) {
            // A hidden staff is imitated by building no rectangle for its mark, although the mark
            // stays linked. The chain must then still be drawn, by a member that is shown.
            if (!c.lowerShown && s == c.staves - 1) continue;
            std::vector<std::int32_t> list;
            chain[std::size_t(s)]->BuildHitRect(pool, 5000, 1000, list);
            // Ties the rectangle to the row of its staff, which the drawing needs to find out
            // where each member stands.
            pool[list[0]].SetLineStaff(Row(s));
            rects.push_back(list[0]);
        }
        ctx.SelectStaff(Row(0));
        ctx.UseRowOrigin();
        // Drops whatever the set-up has recorded, so that only calls made by the marks are
        // counted.
        dc.ClearCalls();
        // The rows draw every rectangle; drawn forward, the upper member alone draws.
        if (c.extra)
            pool[rects.front()].Draw(ctx, 0, nullptr, c.extra);
        else
            for (std::int32_t i : rects) pool[i].Draw(ctx, 0, nullptr, 0);
        int arrows = 0;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The arrow head is a polygon, which makes the number of polygons the number of
        // times the chain was drawn.
        for (const std::string& call : dc.Calls())
            if (call.rfind("Polygon", 0) == 0) ++arrows;
        EXPECT_EQ(arrows, 1);
        for (std::int32_t i : rects) {
            // The row is cleared before the rectangle is freed, so that nothing follows the
            // made-up address.
            pool[i].row = nullptr;
            pool.Free(i);
        }
    }
}

// ---------------------------------------------------------------- selection and deletion

TEST(Arpeggio, SelectingOneMemberSelectsTheChain) {
    Arps a(3);
    std::vector<CArpeggioChunk*> chain = a.Chain(0, 3);
    // The middle mark is used because from there the selection has to spread both up and down.
    chain[1]->Select();
    for (CArpeggioChunk* m : chain) EXPECT_TRUE(m->IsSelected());
    chain[2]->Deselect();
    for (CArpeggioChunk* m : chain) EXPECT_FALSE(m->IsSelected());
    // A slice deselects its mark with its voices.
    chain[0]->Select();
    // The slice on the middle staff knows only its own mark, and the marks on the other two staves
    // are deselected through the chain.
    a.SliceOf(1, 0)->Deselect();
    for (CArpeggioChunk* m : chain) EXPECT_FALSE(m->IsSelected());
}

TEST(Arpeggio, DeletingAnyMemberDeletesTheChainAndUndoRestoresIt) {
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        // Each round needs a new score, as the chain is gone after the deletion.
        Arps a(3);
        std::vector<CArpeggioChunk*> chain = a.Chain(0, 3);
        // The marks get values that differ from a new mark's, so an undo that only inserted fresh
        // marks would not give the bytes back. They are set without a transaction and leave
        // nothing to undo.
        chain[0]->SetRange(INT32_MAX, Own(2));
        chain[2]->SetRange(Own(6), Own(-2));
        chain[1]->SetStyle(96);
        lytest::UndoBytes bytes(a.score);
        // No group is open here, so Delete has to open and close its own. All three marks go in
        // that single group, and one undo brings them back.
        ASSERT_TRUE(chain[std::size_t(which)]->Delete(a.txn));
        ASSERT_TRUE(bytes.Edited());
        ASSERT_EQ(a.undo.GetGroupCount(), 1u);
        EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), 44119);
        for (int s = 0; s < 3; ++s) EXPECT_EQ(a.SliceOf(s, 0)->GetArpeggio(), nullptr);
        ASSERT_TRUE(a.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        // The marks are fetched again from their slices, because the pointers in chain may no
        // longer be valid after a deletion and its undo.
        CArpeggioChunk* top = a.SliceOf(0, 0)->GetArpeggio();
        ASSERT_TRUE(top);
        ASSERT_TRUE(top->GetNext() && top->GetNext()->GetNext());
        EXPECT_EQ(top->GetNext()->GetNext()->GetSlice(), a.SliceOf(2, 0));
        EXPECT_EQ(top->GetNext()->GetStyle(), 96);
        ASSERT_TRUE(a.undo.Redo());
        EXPECT_TRUE(bytes.Redone());
    }
}

TEST(Arpeggio, DeletingTheSelectionTakesASelectedChainAndKeepsTheChords) {
    Arps a(2);
    std::vector<CArpeggioChunk*> chain = a.Chain(0, 2);
    // Only the lower mark is selected directly, while the deletion below runs on the upper staff's
    // measure. It works because the selection has spread to the upper mark, whose deletion then
    // takes the lower one in another measure.
    chain[1]->Select();
    lytest::UndoBytes bytes(a.score);
    a.txn.Begin(0);
    a.Measure(0, 0)->DeleteSelection(a.txn);
    a.txn.End();
    ASSERT_TRUE(bytes.Edited());
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(a.SliceOf(s, 0)->GetArpeggio(), nullptr);
        // The chords themselves were not selected, so they stay although their marks go.
        EXPECT_NE(a.SliceOf(s, 0)->GetVoiceChunk(0), nullptr);
    }
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

// ---------------------------------------------------------------- links and paste

TEST(Arpeggio, ALinkToAMarkLinkedToAThirdIsRefusedAndDirectLinksLeaveNoOneWayLink) {
    Arps a(3);
    std::vector<CArpeggioChunk*> chain = a.Chain(0, 2);
    CArpeggioChunk* third = a.Arp(2, 0);
    CArpeggioChunk* otherBar = a.Arp(2, 1);
    a.txn.Begin(0);
    EXPECT_FALSE(chain[0]->Connect(a.txn, third));     // the upper one has a next
    EXPECT_FALSE(third->Connect(a.txn, chain[1]));     // the lower one has a previous
    // The lower mark has no next and the upper one no previous, so both ends are free. Only the
    // rule against a closed chain refuses this.
    EXPECT_FALSE(chain[1]->Connect(a.txn, chain[0]));  // a chain would close on itself
    EXPECT_FALSE(chain[1]->Connect(a.txn, otherBar));  // another bar
    a.txn.End();
    // Four refused links in one group leave no undo step behind.
    EXPECT_FALSE(a.undo.CanUndo());
    EXPECT_EQ(chain[0]->GetNext(), chain[1]);
    EXPECT_EQ(chain[1]->GetPrevious(), chain[0]);
    EXPECT_EQ(third->GetPrevious(), nullptr);
    // Linked directly, the third mark takes the lower one over and the upper one lets go.
    third->LinkNext(chain[1], true);
    EXPECT_EQ(chain[1]->GetPrevious(), third);
    EXPECT_EQ(chain[0]->GetNext(), nullptr);
    // The same from the other side: the third mark swaps its next from the lower mark to the upper
    // one, and the lower one loses its previous.
    chain[0]->LinkPrevious(third, true);
    EXPECT_EQ(third->GetNext(), chain[0]);
    EXPECT_EQ(chain[1]->GetPrevious(), nullptr);
}

TEST(Arpeggio, PastingLinkedMarksLinksTheCopies) {
    struct Case {
        const char* name;
        // Both orders are tried because the first copy has no partner yet when it is made. The
        // link can only be set when the second one arrives.
        std::vector<int> pasted;  // staves, in paste order
        bool linked;
    };
    const Case cases[] = {
        {"both, upper first", {0, 1}, true},
        {"both, lower first", {1, 0}, true},
        {"the lower one alone", {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arps a(2);
        std::vector<CArpeggioChunk*> chain = a.Chain(0, 2);
        chain[0]->SetRange(INT32_MAX, Own(3));
        // One map serves the whole paste. It leads from the id of an original to its copy, which
        // is how the second copy finds the first.
        CPasteAssociationsMap map;
        a.txn.Begin(0);
        for (int s : c.pasted) chain[std::size_t(s)]->PasteInto(a.SliceOf(s, 1), a.txn, map);
        a.txn.End();
        CArpeggioChunk* upper = a.SliceOf(0, 1)->GetArpeggio();
        CArpeggioChunk* lower = a.SliceOf(1, 1)->GetArpeggio();
        ASSERT_TRUE(lower);
        EXPECT_EQ(lower->GetKind(), 1);
        // A lone copy must not be linked to the original's partner, which stands in another bar.
        EXPECT_EQ(lower->GetPrevious(), c.linked ? upper : nullptr);
        // Null when only the lower mark was pasted, since nothing was put on the upper staff of
        // the second bar.
        if (upper) {
            EXPECT_EQ(upper->GetNext(), c.linked ? lower : nullptr);
            EXPECT_EQ(upper->GetBottomStep(), Own(3));
        }
        EXPECT_EQ(map.FindPastedObject(chain[1]->GetObjectId()), lower);
    }
}

// ---------------------------------------------------------------- style

TEST(Arpeggio, TheStyleReachesEveryMemberAndItsGroup) {
    Performance performance;
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    Arps a(3);
    std::vector<CArpeggioChunk*> chain = a.Chain(0, 3);
    // Inserting and linking may already have rebuilt a group, so the test looks for a rise and not
    // for a fixed number.
    std::vector<int> before;
    for (CArpeggioChunk* m : chain) before.push_back(Performance::Of(m)->rebuilt);
    a.txn.Begin(0);
    // 0x180 is 384, and its low byte 0x80 gives the 128 expected below. Called on the middle mark,
    // the change has to go both ways along the chain.
    chain[1]->ChangeStyle(a.txn, 0x180);  // the low byte counts
    a.txn.End();
    for (std::size_t i = 0; i < chain.size(); ++i) {
        EXPECT_EQ(chain[i]->GetStyle(), 128) << i;
        EXPECT_GT(Performance::Of(chain[i])->rebuilt, before[i]) << i;
    }
    ASSERT_EQ(a.undo.GetGroupCount(), 1u);
    ASSERT_TRUE(a.undo.Undo());
    // No settings are installed here, so the style before the change was the built-in 32.
    for (CArpeggioChunk* m : chain) EXPECT_EQ(m->GetStyle(), 32);
}

TEST(Arpeggio, TheScoreStylePassReachesEveryMarkAndUndoesToTheBytes) {
    Arps a(2);
    std::vector<CArpeggioChunk*> chain = a.Chain(0, 2);
    // A mark without links, in the other bar and on the lower staff, shows that the pass does not
    // depend on chains or stop at the first bar.
    CArpeggioChunk* single = a.Arp(1, 1);
    ExpectUndoRedoBytes(a, [&] { a.score.ApplyToPartStaves(a.txn, 96); });
    // The helper ends with a redo, so the marks hold the new style at this point.
    for (CArpeggioChunk* m : {chain[0], chain[1], single}) EXPECT_EQ(m->GetStyle(), 96);
}

// ---------------------------------------------------------------- operations

TEST(Arpeggio, EveryEditUndoesAndRedoesToTheBytes) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the edits capture nothing. They get the score and
        // the marks: c[0] and c[1] are linked and c[2] stands alone below them in the same bar.
        void (*edit)(Arps&, std::vector<CArpeggioChunk*>&);
    };
    const Case cases[] = {
        {"insert",
         [](Arps& a, std::vector<CArpeggioChunk*>&) { CArpeggioChunk::Insert(a.txn, a.SliceOf(0, 1), 1); }},
        {"range",
         [](Arps& a, std::vector<CArpeggioChunk*>& c) { c[0]->ChangePitches(a.txn, Own(7), Own(1)); }},
        {"style", [](Arps& a, std::vector<CArpeggioChunk*>& c) { c[1]->ChangeStyle(a.txn, 0); }},
        {"connect",
         [](Arps& a, std::vector<CArpeggioChunk*>& c) { EXPECT_TRUE(c[1]->Connect(a.txn, c[2])); }},
        {"disconnect",
         [](Arps& a, std::vector<CArpeggioChunk*>& c) { EXPECT_TRUE(c[1]->Disconnect(a.txn, c[0])); }},
        {"delete", [](Arps& a, std::vector<CArpeggioChunk*>& c) { EXPECT_TRUE(c[0]->Delete(a.txn)); }},
        {"move the slices",
         [](Arps& a, std::vector<CArpeggioChunk*>&) { a.SliceOf(0, 0)->MoveTo(a.txn, 0x3000); }},
        {"delete a slice with a mark",
         [](Arps& a, std::vector<CArpeggioChunk*>&) { a.SliceOf(1, 0)->Delete(a.txn); }},
        {"paste the chain",
         [](Arps& a, std::vector<CArpeggioChunk*>& c) {
             // The map lives only as long as this edit, which is enough because both marks are
             // pasted inside it.
             CPasteAssociationsMap map;
             for (int s = 0; s < 2; ++s) c[std::size_t(s)]->PasteInto(a.SliceOf(s, 1), a.txn, map);
             EXPECT_EQ(a.SliceOf(0, 1)->GetArpeggio()->GetNext(), a.SliceOf(1, 1)->GetArpeggio());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arps a(3);
        std::vector<CArpeggioChunk*> chain = a.Chain(0, 2);
        // Added to the list but not linked, so the connect case finds a mark with a free upper
        // end.
        chain.push_back(a.Arp(2, 0));
        // The edits run inside the group the helper opens, so Delete is also shown to work in a
        // group that is already open.
        ExpectUndoRedoBytes(a, [&] { c.edit(a, chain); });
    }
}

TEST(Arpeggio, MovingASliceMovesTheSlicesOfItsChain) {
    Arps a(3);
    a.Chain(0, 2);
    a.txn.Begin(0);
    // The lower slice is moved and the upper one has to follow, so the move spreads against the
    // direction of next. The slice on the third staff has no mark and stays at 0x2000.
    a.SliceOf(1, 0)->MoveTo(a.txn, 0x3000);
    a.txn.End();
    EXPECT_EQ(a.SliceOf(0, 0)->GetPosition(), 0x3000);
    EXPECT_EQ(a.SliceOf(1, 0)->GetPosition(), 0x3000);
    EXPECT_EQ(a.SliceOf(2, 0)->GetPosition(), 0x2000);
}

}  // namespace arpeggio_test

namespace arpeggio_test {

TEST(Arpeggio, ASliceWithAMarkTakesOnlyPlacesEverySliceOfTheChainAccepts) {
    Arps a(2);
    a.Chain(0, 2);
    // The smallest gap between slices is asked of the measure after this, so the unit space has to
    // be set first.
    for (int s = 0; s < 2; ++s) a.Measure(s, 0)->SetUnitSpace(593);
    const std::int32_t g = a.Measure(1, 0)->GetMinSliceGapPos();
    ASSERT_GT(g, 0);
    // The distance to keep is the smallest gap and a quarter of it in whole numbers: a gap of 400
    // would give 500.
    const std::int32_t gap = g + g / 4;
    // The lower staff has a slice at 0x3000; the upper one has nothing after its slice.
    a.AddSlice(a.Measure(1, 0), 0x3000);
    CVerticalEventChunk* upper = a.SliceOf(0, 0);
    // Starts at a value that is no position, so that the limit read below must have been written
    // by the call.
    std::int32_t limit = -1;
    // One unit too close to the lower staff's slice. On its own staff the upper slice would be
    // free to go there, so the refusal comes through the chain.
    EXPECT_FALSE(upper->ValidatePosition(0x3000 - gap + 1, limit));
    // The limit handed back is the place the slice already has.
    EXPECT_EQ(limit, 0x2000);
    // Exactly the required distance is accepted, so the bound itself belongs to the allowed
    // places.
    EXPECT_TRUE(upper->ValidatePosition(0x3000 - gap, limit));
    // Moving left, nothing is in the way.
    EXPECT_TRUE(upper->ValidatePosition(0x1000, limit));
}

}  // namespace arpeggio_test
