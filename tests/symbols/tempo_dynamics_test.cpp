// Tempo lines, crescendo text lines and hairpins: defaults, members, MIDI partners, drags, tools,
// deletion with undo, paste, records, and the passes that set their values everywhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "drawing/hit_rects.h"
#include "drawing/score_pools.h"
#include "operations/properties.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "symbols/dynamics_lines.h"
#include "symbols/long_ops.h"
#include "symbols/tempo_lines.h"
#include "tests/symbols/symbol_fixture.h"

namespace tempo_dynamics_test {

using gridtest::Bytes;
using lytest::Out;
using symtest::Own;

constexpr int kWhole = CDurationChunk::kWhole;

// The program settings the lines read, at the shell's defaults.
struct Settings {
    Settings() {
        owner.NewSettingSet();
        // The dynamics pair is 1025 and 1026, 50 and 105, which a decrescendo reads in reverse.
        // The rest serve the tempo lines: 1048 holds the one 150, the end value of kind 3, and
        // 1050 is the end value of kind 4.
        for (auto [id, value] : std::vector<std::pair<int, int>>{{1025, 50},
                                                                 {1026, 105},
                                                                 {1047, 100},
                                                                 {1048, 150},
                                                                 {1049, 100},
                                                                 {1050, 35},
                                                                 {1051, 100},
                                                                 {1052, 35}})
            owner.AddIntItem(id, false, value);
    }
    // The id must be one the constructor added, since the result of Find is used unchecked. The
    // cast relies on the items having been added as ints.
    void Set(int id, int value) {
        static_cast<CPropertyItem_int*>(owner.GetSettingSet()->Find(id))->SetValue(value);
    }
    IPropertiesOwner owner;
    // Declared after owner, so it is destroyed first and the service never points at a dead owner.
    ly::ScopedService<ly::ProgramSettingsService> scope{&owner};
};

// Two staves of four bars 10000 wide with insets 1000 either side.
struct Lines : symtest::Score {
    // Two transactions share one document and counter: direct from the base records nothing, while
    // txn writes to undo. Tests place their material with direct and run the edit under test with
    // txn, so the undo list starts out empty.
    Lines() : symtest::Score(2, 4), txn(&doc, &undo, &doc.counter) {
        for (int b = 0; b < 4; ++b) {
            Bar(b)->SetWidth(10000);
            Bar(b)->SetInsets(1000, 1000);
        }
    }
    // Runs a creation inside its own direct transaction and then rebuilds the line's pieces. The
    // tests read pieces and members right after this call, so the rebuild has to happen here. A
    // null from the creator is passed on for the test to assert.
    template <class Make>
    auto Made(Make make) {
        direct.Begin(0);
        auto* line = make();
        direct.End();
        if (line) line->RebuildPieces();
        return line;
    }
    // By default the line runs from 0x800 in bar 0 to 0x6000 in bar 1. It crosses one barline and
    // therefore has two pieces, and the tests place chords around these two positions to fall
    // inside or outside.
    CAccelerandoChunkData* Accel(int staff, int kind, int startBar = 0, std::int32_t start = 0x800,
                                 int endBar = 1, std::int32_t end = 0x6000) {
        return Made([&] {
            return CreateAccelerandoLine(direct, Measure(staff, startBar), start, Measure(staff, endBar), end,
                                         kind);
        });
    }
    CCrescendoChunkData* Cresc(int staff, int kind, int startBar = 0, std::int32_t start = 0x800,
                               int endBar = 1, std::int32_t end = 0x6000) {
        return Made([&] {
            return CreateCrescendoLine(direct, Measure(staff, startBar), start, Measure(staff, endBar), end,
                                       kind);
        });
    }
    CHairpinChunkData* Hairpin(int staff, int kind, int startBar = 0, std::int32_t start = 0x800,
                               int endBar = 1, std::int32_t end = 0x6000) {
        return Made([&] {
            return CreateHairpin(direct, Measure(staff, startBar), start, Measure(staff, endBar), end, kind);
        });
    }
    // Makes a new slice on every call. A second voice at the same position therefore goes through
    // AddChord with the first chord's slice.
    CStemChunk* Chord(int staff, int bar, std::int32_t position, std::int32_t step, int slot = -1) {
        return AddChord(AddSlice(Measure(staff, bar), position), kWhole, {step}, 0, slot);
    }

    ScorePools pools;  // outlives the score: pieces hand their rectangles back to it
    CUndoList undo;
    CEditTransaction txn;
};

// Counterpart of the fixture's helper for line data, which is saved through its own SaveRecord
// rather than as a CChunk.
Bytes RecordBody(CLongChunkData& data) {
    RecordWriter writer;
    data.SaveRecord(writer, false);
    return gridtest::Body(writer);
}

// Creates an object by tag and feeds it a body written by hand, read as the given file version.
// The checks demand that the body is used up exactly, so a field read too wide, too narrow or not
// at all fails here. The result is null if the tag yields another type.
template <class T>
std::unique_ptr<T> Load(TypeTag tag, const Bytes& body, std::uint16_t version) {
    std::unique_ptr<CScoreObject> object(ly::CreateSymbolObject(tag, 77));
    gridtest::BodyReader reader(body, version);
    if (object) object->LoadBody(*reader);
    EXPECT_FALSE((*reader).HasError());
    EXPECT_EQ((*reader).Remaining(), 0);
    auto* typed = dynamic_cast<T*>(object.get());
    // Ownership passes to the returned pointer only when the cast worked. Otherwise the first
    // pointer still holds the object and deletes it.
    if (typed) object.release();
    return std::unique_ptr<T>(typed);
}

// What reached MIDI: the kinds of the groups made, every range set and the chords collected.
struct Performance : ly::IScoreMidiPerformance {
    // Groups keep no data of their own and write into their owner, so the counts and ranges of
    // several lines run together. The Performance must outlive every group it made, which is why
    // the test declares it before the score.
    struct Group : ly::IMidiPerformanceGroup {
        explicit Group(Performance* owner) : owner(owner) {}
        void CollectNotes(ly::IDurationChunk&) override { ++owner->collected; }
        void ReleaseNotes(ly::IDurationChunk&) override { ++owner->released; }
        void ReleaseAll() override { ++owner->emptied; }
        void SetRange(std::int32_t begin, std::int32_t end) override {
            owner->ranges.emplace_back(begin, end);
        }
        Performance* owner;
    };
    std::unique_ptr<ly::IMidiPerformanceGroup> CreateSpanGroup(ly::PerformanceGroupKind kind, int argument,
                                                               CScoreObject&) override {
        kinds.push_back(kind);
        return std::make_unique<Group>(this);
    }
    std::vector<ly::PerformanceGroupKind> kinds;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    int collected = 0;
    int released = 0;
    int emptied = 0;
};

// ---------------------------------------------------------------- defaults

TEST(TempoLine, ANewLineTakesItsValuesFromTheSettingsOfItsKind) {
    Settings settings;
    struct Row {
        int kind, wantKind, begin, end;
    };
    // Kind 7 is not one of the tempo kinds and falls back to 3, so it expects the values 100 and
    // 150 of that kind. Kinds 4 and 9 expect the same numbers, so this table alone cannot tell
    // their settings apart.
    for (const Row& r : {Row{3, 3, 100, 150}, Row{4, 4, 100, 35}, Row{9, 9, 100, 35}, Row{7, 3, 100, 150}}) {
        CAccelerandoChunkData line(1, r.kind);
        EXPECT_EQ(line.GetKind(), r.wantKind) << r.kind;
        EXPECT_EQ(line.GetBeginValue(), r.begin) << r.kind;
        EXPECT_EQ(line.GetEndValue(), r.end) << r.kind;
        EXPECT_EQ(line.GetBasePitch(), 0x8801000) << r.kind;
    }
    // A changed setting reaches only lines made afterwards.
    CAccelerandoChunkData before(1, 4);
    settings.Set(1050, 20);
    CAccelerandoChunkData after(2, 4);
    EXPECT_EQ(before.GetEndValue(), 35);
    EXPECT_EQ(after.GetEndValue(), 20);
}

TEST(DynamicsLine, ACrescendoRisesFrom50To105AndADecrescendoFalls) {
    Settings settings;
    struct Row {
        int kind, wantKind, begin, end;
    };
    // Kind 2 swaps the pair, giving 105 to 50. Kind 5 is unknown and becomes 1, with the rising
    // values.
    for (const Row& r : {Row{1, 1, 50, 105}, Row{2, 2, 105, 50}, Row{5, 1, 50, 105}}) {
        CHairpinChunkData hairpin(1, r.kind);
        CCrescendoChunkData line(2, r.kind);
        // Kind, velocities and voice live in the shared base, so both types run through the same
        // checks. Base pitch differs between them and is checked separately below.
        for (CDynamicsChunkData* d :
             {static_cast<CDynamicsChunkData*>(&hairpin), static_cast<CDynamicsChunkData*>(&line)}) {
            EXPECT_EQ(d->GetKind(), r.wantKind) << r.kind;
            EXPECT_EQ(d->GetBeginVelocity(), r.begin) << r.kind;
            EXPECT_EQ(d->GetEndVelocity(), r.end) << r.kind;
            EXPECT_EQ(d->GetVoice(), -1) << r.kind;
        }
        EXPECT_EQ(hairpin.GetBasePitch(), 0x8801300);
        EXPECT_EQ(hairpin.GetOpening(), 512);
        EXPECT_EQ(line.GetBasePitch(), 0x8801000);
    }
}

// ---------------------------------------------------------------- members

TEST(DynamicsLine, MembersAreTheChordsOfItsVoiceBetweenBothMarkers) {
    Settings settings;
    Lines a;
    // Lies at 0x400, ahead of the start marker at 0x800, so it must stay out. The chord at 0x7000
    // in bar 1 likewise lies past the end marker at 0x6000.
    CStemChunk* before = a.Chord(0, 0, 0x400, Own(2), 0);
    CStemChunk* first = a.Chord(0, 0, 0x1000, Own(2), 0);
    CStemChunk* other = a.AddChord(first->GetSlice(), kWhole, {Own(6)}, 0, 1);
    CStemChunk* last = a.Chord(0, 1, 0x1000, Own(3), 0);
    a.Chord(0, 1, 0x7000, Own(2), 0);
    CHairpinChunkData* hairpin = a.Hairpin(0, 1);
    ASSERT_TRUE(hairpin);
    // Voice is still -1, which takes all slots: the two chords sharing the slice at 0x1000 in bar
    // 0 and the one at 0x1000 in bar 1 make three.
    EXPECT_EQ(hairpin->GetMemberCount(), 3);
    EXPECT_EQ(hairpin->GetFirstMember(), first);
    EXPECT_EQ(hairpin->GetLastMember(), last);
    EXPECT_TRUE(hairpin->IsFirstMemberIn(first->GetSlice()));
    EXPECT_TRUE(hairpin->IsLastMemberIn(last->GetSlice()));
    EXPECT_FALSE(hairpin->IsFirstMemberIn(before->GetSlice()));
    // The voice is matched against the chord's slot, and slot 1 holds one chord in range. SetVoice
    // is followed by CollectMembers because the member list is gathered again there.
    hairpin->SetVoice(1);
    hairpin->CollectMembers();
    ASSERT_EQ(hairpin->GetMemberCount(), 1);
    EXPECT_EQ(hairpin->GetFirstMember(), other);
    hairpin->SetVoice(7);
    hairpin->CollectMembers();
    EXPECT_EQ(hairpin->GetMemberCount(), 0);
    // Without its end marker the line covers nothing, not the rest of the staff.
    hairpin->SetVoice(-1);
    // The voice is back at -1, which gave three members before, so a count of zero now can come
    // only from the missing end marker.
    auto* end = dynamic_cast<CLongChunkEnd*>(hairpin->GetEndAnchor());
    ASSERT_TRUE(end);
    end->DetachFromMeasure(end->GetMeasure(), true, nullptr);
    hairpin->CollectMembers();
    EXPECT_EQ(hairpin->GetMemberCount(), 0);
}

TEST(TempoLine, MembersAreTheSlicesBetweenBothMarkersAndNoneWithoutTheEnd) {
    Settings settings;
    Lines a;
    // Bare slices are enough here: a tempo line collects slices, not chords, so it counts places
    // without any notes too. The two members sit at 0x1000 in bars 0 and 1, between the default
    // markers.
    CVerticalEventChunk* outside = a.AddSlice(a.Measure(0, 0), 0x400);
    CVerticalEventChunk* first = a.AddSlice(a.Measure(0, 0), 0x1000);
    CVerticalEventChunk* last = a.AddSlice(a.Measure(0, 1), 0x1000);
    a.AddSlice(a.Measure(0, 2), 0x1000);
    CAccelerandoChunkData* line = a.Accel(0, 3);
    ASSERT_TRUE(line);
    ASSERT_EQ(line->GetMemberCount(), 2);
    EXPECT_EQ(line->GetFirstSlice(), first);
    EXPECT_EQ(line->GetLastSlice(), last);
    // The link runs both ways: the line lists its slices and a slice lists the tempo lines over
    // it. Both sides are checked again after the end marker goes.
    ASSERT_EQ(first->GetTempoLines().size(), 1u);
    EXPECT_TRUE(outside->GetTempoLines().empty());
    // A slice that goes is forgotten.
    last->DetachFromMeasure(last->GetMeasure(), true, nullptr);
    // The count drops straight after the detach, with no rebuild in between.
    EXPECT_EQ(line->GetMemberCount(), 1);
    auto* end = dynamic_cast<CLongChunkEnd*>(line->GetEndAnchor());
    ASSERT_TRUE(end);
    end->DetachFromMeasure(end->GetMeasure(), true, nullptr);
    line->RebuildPieces();
    EXPECT_EQ(line->GetMemberCount(), 0);
    EXPECT_TRUE(first->GetTempoLines().empty());
    // With no members there is no slice to take a tick from, and both ends report 0.
    EXPECT_EQ(line->GetStartTick(), 0);
    EXPECT_EQ(line->GetEndTick(), 0);
}

TEST(TempoLine, AMovedSliceKeepsTheLinesMarkersBesideIt) {
    Settings settings;
    Lines a;
    CVerticalEventChunk* first = a.AddSlice(a.Measure(0, 0), 0x2000);
    CVerticalEventChunk* last = a.AddSlice(a.Measure(0, 0), 0x5000);
    // The markers start well clear of the slices, at 0x1000 and 0x6000 around 0x2000 and 0x5000,
    // so that any movement of the markers shows.
    CAccelerandoChunkData* line = a.Accel(0, 3, 0, 0x1000, 0, 0x6000);
    ASSERT_TRUE(line && line->GetMemberCount() == 2);
    lytest::UndoBytes bytes(a.score);
    a.txn.Begin(0);
    first->MoveTo(a.txn, 0x3000);
    last->MoveTo(a.txn, 0x5800);
    a.txn.End();
    // The markers follow to one unit outside their slices, 0x3000 - 1 and 0x5800 + 1. The old
    // positions would still have enclosed both slices, so this proves that the markers are drawn
    // along and not merely pushed.
    EXPECT_EQ(line->GetStartAnchor()->GetPosition(), 0x2FFF);
    EXPECT_EQ(line->GetEndAnchor()->GetPosition(), 0x5801);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());

    // A line over one slice moves its marker only when the slice passes it.
    Lines b;
    CVerticalEventChunk* only = b.AddSlice(b.Measure(0, 0), 0x2000);
    CAccelerandoChunkData* single = b.Accel(0, 3, 0, 0x1000, 0, 0x6000);
    ASSERT_TRUE(single && single->GetMemberCount() == 1);
    b.direct.Begin(0);
    only->MoveTo(b.direct, 0x3000);
    b.direct.End();
    // At 0x3000 the lone slice is still inside 0x1000 to 0x6000, so the start marker stays. Moving
    // to 0x0800 would leave the line, so the marker goes to 0x0800 - 1 = 0x07FF.
    EXPECT_EQ(single->GetStartAnchor()->GetPosition(), 0x1000);
    b.direct.Begin(0);
    only->MoveTo(b.direct, 0x0800);
    b.direct.End();
    EXPECT_EQ(single->GetStartAnchor()->GetPosition(), 0x07FF);
}

// ---------------------------------------------------------------- MIDI

TEST(LineMidi, TheGroupsReceiveTheNotesAndEveryNewRange) {
    Settings settings;
    Performance performance;
    // Must be in place before the hairpin is made, because the line asks the service for its group
    // while it is being created and built.
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    Lines a;
    a.Chord(0, 0, 0x1000, Own(2));
    a.Chord(0, 1, 0x1000, Own(3));
    CHairpinChunkData* hairpin = a.Hairpin(0, 1);
    ASSERT_TRUE(hairpin && hairpin->GetMidiCrescendo());
    ASSERT_EQ(performance.kinds.size(), 1u);
    EXPECT_EQ(performance.kinds[0], ly::PerformanceGroupKind::kCrescendo);
    ASSERT_FALSE(performance.ranges.empty());
    // A range may be set more than once along the way, so the tests look at the last one.
    EXPECT_EQ(performance.ranges.back(), std::make_pair(50, 105));
    EXPECT_EQ(performance.collected, 2);
    hairpin->ChangeBeginEndVelocity(a.txn, 60, 90);
    EXPECT_EQ(performance.ranges.back(), std::make_pair(60, 90));

    CAccelerandoChunkData* line = a.Accel(0, 4);
    ASSERT_TRUE(line && line->GetMidiAccelerando());
    EXPECT_EQ(performance.kinds.back(), ly::PerformanceGroupKind::kAccelerando);
    EXPECT_EQ(performance.ranges.back(), std::make_pair(100, 35));
    // The notes of both slices' chords.
    EXPECT_EQ(performance.collected, 4);
    line->ChangeBeginEndValues(a.txn, 90, 40);
    EXPECT_EQ(performance.ranges.back(), std::make_pair(90, 40));
    // The lines were created through direct and left no groups, so these two are the value
    // changes. Their names differ by family: 44104 for dynamics, 44108 for tempo.
    ASSERT_EQ(a.undo.GetGroupCount(), 2u);
    EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), 44104);
    EXPECT_EQ(a.undo.GetGroup(1)->GetNameId(), 44108);
    // A line that lost its end marker plays nothing.
    auto* end = dynamic_cast<CLongChunkEnd*>(line->GetEndAnchor());
    ASSERT_TRUE(end);
    end->DetachFromMeasure(end->GetMeasure(), true, nullptr);
    // Earlier rebuilds may already have emptied groups, so the count is taken here and compared
    // for growth rather than with a fixed number.
    const int emptied = performance.emptied;
    line->RebuildPieces();
    EXPECT_EQ(line->GetMemberCount(), 0);
    EXPECT_GT(performance.emptied, emptied);
}

TEST(LineValues, ChangingTheValuesIsOneStepThatUndoesToTheBytes) {
    Settings settings;
    Lines a;
    CCrescendoChunkData* line = a.Cresc(0, 2);
    CAccelerandoChunkData* accel = a.Accel(1, 9);
    ASSERT_TRUE(line && accel);
    for (int i = 0; i < 2; ++i) {
        // The snapshot is taken anew in each round, so the second round compares against a score
        // that already carries the first change.
        lytest::UndoBytes bytes(a.score);
        if (i == 0)
            line->ChangeBeginEndVelocity(a.txn, 90, 30);
        else
            accel->ChangeBeginEndValues(a.txn, 100, 60);
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(a.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        ASSERT_TRUE(a.undo.Redo());
        EXPECT_TRUE(bytes.Redone());
    }
    // Both rounds ended with a redo, so the changed values are the ones in force.
    EXPECT_EQ(line->GetBeginVelocity(), 90);
    EXPECT_EQ(line->GetEndVelocity(), 30);
    EXPECT_EQ(accel->GetEndValue(), 60);
}

// ---------------------------------------------------------------- hairpin handles

TEST(Hairpin, DraggingTheOpenEndSetsTheOpeningAtLeast128) {
    Settings settings;
    struct Row {
        int side;
        std::int32_t dy, opening;
    };
    // Side 26 is the upper arm and 42 the lower one. The opening is the distance of the pointer
    // from the base pitch, whatever its sign: -900 gives 900. A distance of 20 is raised to the
    // minimum of 128.
    for (const Row& r : {Row{26, 20, 128}, Row{42, -20, 128}, Row{26, 700, 700}, Row{42, -900, 900}}) {
        Lines a;
        CHairpinChunkData* hairpin = a.Hairpin(0, 1, 0, 0x800, 0, 0x6000);
        ASSERT_TRUE(hairpin && !hairpin->GetPieces().empty());
        LayoutRecordPool layouts;
        const std::int32_t i = layouts.Take();
        LayoutRecord& record = layouts[i];
        // The handle sits at the default opening of 512. DragTo gets an absolute height, so r.dy
        // counts from the base pitch and not from this starting point.
        record.Set(5000, hairpin->GetBasePitch() + 512, ly::kHandleJumpOrSlur, hairpin->GetPieces().back(),
                   r.side);
        ChunkDrag drag;
        drag.record = &record;
        lytest::UndoBytes bytes(a.score);
        a.txn.Begin(0);
        hairpin->GetPieces().back()->DragTo(drag, 5000, hairpin->GetBasePitch() + r.dy, a.txn);
        a.txn.End();
        EXPECT_EQ(hairpin->GetOpening(), r.opening) << r.side << " " << r.dy;
        // Opening the arms must leave the height of the hairpin alone.
        EXPECT_EQ(hairpin->GetBasePitch(), 0x8801300);
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(a.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        // The record reference and the drag that points at it are dead from here on, so this comes
        // after the last use.
        layouts.Free(i);
    }
}

TEST(Hairpin, TheHitRectangleSpansTheOpeningAndTheLastPieceReachesPastItsEnd) {
    Settings settings;
    Lines a;
    CHairpinChunkData* hairpin = a.Hairpin(0, 2, 0, 0x800, 1, 0x6000);
    ASSERT_TRUE(hairpin && hairpin->GetPieces().size() == 2u);
    // Property 0 of a hairpin is its opening. It is set to 300, away from the default 512, so the
    // rectangle must really follow the value.
    hairpin->SetProperty0(300);
    for (CHarpinChunk* piece : hairpin->GetPieces()) {
        std::vector<std::int32_t> list;
        piece->BuildHitRects(a.pools.hitRects, 100, 800, list);
        ASSERT_EQ(list.size(), 1u);
        const HitRect& rect = a.pools.hitRects[list[0]];
        // The last piece alone reaches 900 past its end. The first one stops at the barline, where
        // the line carries on in the next piece.
        const std::int32_t extension = piece == hairpin->GetPieces().back() ? 900 : 0;
        EXPECT_EQ(rect.left, 100 + piece->GetXStart());
        EXPECT_EQ(rect.right, 100 + piece->GetXEnd() + extension);
        EXPECT_EQ(rect.value, rect.left);
        // Top and bottom are compared as larger and smaller, so the test does not depend on which
        // way heights run. With an opening of 300 the rectangle is 600 high, centred on the base
        // pitch.
        EXPECT_EQ(std::max(rect.top, rect.bottom), 0x8801300 + 300);
        EXPECT_EQ(std::min(rect.top, rect.bottom), 0x8801300 - 300);
        // The rectangle is released before its slot goes back to the pool, as the index may be
        // handed out again afterwards.
        a.pools.hitRects[list[0]].Release();
        a.pools.hitRects.Free(list[0]);
    }
}

TEST(Hairpin, ThePointMovesTheHeightAndTheOpenEndTheOpening) {
    Settings settings;
    struct Row {
        int kind;
        std::vector<int> sides;
        std::vector<bool> atRight;
        std::vector<std::int32_t> heights;  // from the base pitch
    };
    // Kind 1 opens to the right: its point, side 5, is at the left on the base pitch, and the arms
    // are at the right. Kind 2 is the mirror image, with arms 25 and 41 at the left and the point,
    // side 6, at the right. The offsets of 512 are the default opening.
    const Row rows[] = {{1, {5, 26, 42}, {false, true, true}, {0, 512, -512}},
                        {2, {25, 41, 6}, {false, false, true}, {512, -512, 0}}};
    for (const Row& r : rows) {
        Lines a;
        CHairpinChunkData* hairpin = a.Hairpin(0, r.kind, 0, 0x800, 0, 0x6000);
        ASSERT_TRUE(hairpin && hairpin->GetPieces().size() == 1u);
        CHarpinChunk* piece = hairpin->GetPieces().front();
        std::vector<std::int32_t> rects;
        piece->BuildHitRects(a.pools.hitRects, 0, 800, rects);
        ASSERT_EQ(rects.size(), 1u);
        HitRect& rect = a.pools.hitRects[rects[0]];
        LayoutRecordPool layouts;
        std::vector<std::int32_t> handles;
        // Handles are derived from the hit rectangle just built, which is why their x is compared
        // with its edges.
        piece->AddToLayout(layouts, handles, rect);
        ASSERT_EQ(handles.size(), r.sides.size()) << r.kind;
        for (std::size_t i = 0; i < handles.size(); ++i) {
            const LayoutRecord& h = layouts[handles[i]];
            EXPECT_EQ(h.side, r.sides[i]) << r.kind;
            EXPECT_EQ(h.x, r.atRight[i] ? rect.right : rect.left) << r.kind;
            EXPECT_EQ(h.y, 0x8801300 + r.heights[i]) << r.kind;
            EXPECT_EQ(h.kind, 3);
            EXPECT_EQ(h.flags, 2);
            // word1 is compared for handles at the left edge alone. Those at the right carry no
            // expectation here.
            if (!r.atRight[i]) EXPECT_EQ(h.word1, 0);
        }
        for (std::int32_t i : handles) layouts.Free(i);
        rect.Release();
        a.pools.hitRects.Free(rects[0]);
    }
}

// ---------------------------------------------------------------- tools

TEST(LineTools, EachPieceAnswersItsToolsAndOnlyTheDynamicsTakeVoices) {
    Settings settings;
    Lines a;
    CAccelerandoChunkData* accel = a.Accel(0, 4);
    CCrescendoChunkData* cresc = a.Cresc(0, 1);
    CHairpinChunkData* hairpin = a.Hairpin(0, 2);
    ASSERT_TRUE(accel && cresc && hairpin);
    CChunk* pieces[3] = {accel->GetPieces().front(), cresc->GetPieces().front(),
                         hairpin->GetPieces().front()};
    EXPECT_EQ(pieces[0]->GetToolId(), 16552);
    EXPECT_EQ(pieces[1]->GetToolId(), 16506);
    EXPECT_EQ(pieces[2]->GetToolId(), 16505);
    struct Row {
        std::uint32_t flags, mode;
        int tool;
        bool accel, cresc, hairpin;
    };
    // Deleting accepts a whole family and not just the piece's own id: the accelerando tool 16527
    // deletes this line of 16552, 16507 deletes the text line of 16506, and 16504 deletes the
    // hairpin of 16505. Inserting needs both bits, 0x10 and 0x10000. Mode 0x400 separates the
    // families, since a tempo line has no voice.
    const Row rows[] = {
        {1, 0, 999, true, true, true},             // any tool
        {2, 0, 0, false, false, false},            // not the any-tool bit
        {0, 0x40, 0, true, true, true},            // delete, no tool
        {0, 0x40, 16527, true, false, false},      // delete with the accelerando tool
        {0, 0x40, 16507, false, true, false},      // ... with the decrescendo word
        {0, 0x40, 16504, false, false, true},      // ... with the hairpin
        {0, 0x100, 5, true, true, true},           // select
        {0, 0x100000, 5, true, true, true},        // properties
        {0, 0x10 | 0x10000, 0, true, true, true},  // insert with no tool
        {0, 0x10, 0, false, false, false},         // insert alone
        {0, 0x400, 0, false, true, true},          // voice change
    };
    for (const Row& r : rows) {
        EXPECT_EQ(pieces[0]->AcceptsTool(r.flags, r.mode, r.tool), r.accel) << r.mode << " " << r.tool;
        EXPECT_EQ(pieces[1]->AcceptsTool(r.flags, r.mode, r.tool), r.cresc) << r.mode << " " << r.tool;
        EXPECT_EQ(pieces[2]->AcceptsTool(r.flags, r.mode, r.tool), r.hairpin) << r.mode << " " << r.tool;
    }
}

// ---------------------------------------------------------------- deletion

TEST(LineDelete, UndoingADeletionBringsBackEveryValue) {
    Settings settings;
    struct Row {
        TypeTag tag;
        int kind;
        std::int32_t name;
    };
    // The undo name follows the kind and not the type, so a hairpin and a text line of the same
    // kind share one. The tempo kinds have names of their own.
    const Row rows[] = {{tags::kAccelerandoData, 3, 44059}, {tags::kAccelerandoData, 9, 44061},
                        {tags::kCrescendoData, 1, 44063},   {tags::kCrescendoData, 2, 44065},
                        {tags::kHairpinData, 1, 44063},     {tags::kHairpinData, 2, 44065}};
    for (const Row& r : rows) {
        Lines a;
        // The chord is in slot 1 to match the voice set further down, so the dynamics lines cover
        // a member when they are deleted.
        a.Chord(0, 0, 0x1000, Own(2), 1);
        CLongChunkData* data = nullptr;
        if (r.tag == tags::kAccelerandoData) {
            CAccelerandoChunkData* line = a.Accel(0, r.kind);
            line->SetBeginValue(120);
            line->SetEndValue(70);
            data = line;
        } else {
            // The branches yield unrelated pointer types, so both are cast to the common base to
            // give the conditional one type.
            CDynamicsChunkData* line = r.tag == tags::kHairpinData
                                           ? static_cast<CDynamicsChunkData*>(a.Hairpin(0, r.kind))
                                           : static_cast<CDynamicsChunkData*>(a.Cresc(0, r.kind));
            line->SetBeginVelocity(70);
            line->SetEndVelocity(20);
            line->SetVoice(1);
            line->SetProperty0(300);
            data = line;
        }
        ASSERT_TRUE(data);
        // These setters bypass undo and run before the snapshot. Values away from the defaults
        // matter, since an undo that merely made a new line from the settings would otherwise
        // pass. The rebuild brings the pieces into line before the bytes are taken.
        data->SetBasePitch(0x8800C00);
        data->SetFlagged(1);
        data->RebuildPieces();
        lytest::UndoBytes bytes(a.score);
        CLongChunk* piece = data->GetLastPiece();
        ASSERT_TRUE(piece);
        // Any piece can be asked to delete the whole line. Delete opens and closes its own undo
        // group, so no Begin is needed, and the piece must not be used afterwards.
        ASSERT_TRUE(piece->Delete(a.txn));
        ASSERT_TRUE(bytes.Edited());
        EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty());
        ASSERT_EQ(a.undo.GetGroupCount(), 1u);
        EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), r.name);
        ASSERT_TRUE(a.undo.Undo());
        EXPECT_TRUE(bytes.Undone()) << r.kind;
        ASSERT_TRUE(a.undo.Redo());
        EXPECT_TRUE(bytes.Redone()) << r.kind;
    }
}

TEST(LineDelete, WithoutUndoTheLineAndItsMarkersGoAndTheAnswerIsTrue) {
    Settings settings;
    Lines a;
    CHairpinChunkData* hairpin = a.Hairpin(0, 1);
    CCrescendoChunkData* cresc = a.Cresc(1, 1);
    ASSERT_TRUE(hairpin && cresc);
    EXPECT_TRUE(hairpin->Delete(a.direct));
    EXPECT_TRUE(cresc->Delete(a.direct));
    EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty());
    EXPECT_TRUE(a.Staff(1)->GetLongChunks().empty());
    // Bar 0 held nothing but the start marker of the hairpin, so an empty list shows that the
    // marker went with the line.
    EXPECT_EQ(a.Measure(0, 0)->GetChunks().size(), 0u);
}

// ---------------------------------------------------------------- paste

TEST(LinePaste, APastedLineKeepsPlacementVoiceAndValues) {
    Settings settings;
    Lines a;
    // All three lines start and end in bar 1, so mapping that single measure is enough to place
    // both markers of each copy.
    CCrescendoChunkData* cresc = a.Cresc(0, 1, 1, 0x800, 1, 0x6000);
    CHairpinChunkData* hairpin = a.Hairpin(0, 2, 1, 0x800, 1, 0x6000);
    CAccelerandoChunkData* accel = a.Accel(0, 4, 1, 0x800, 1, 0x6000);
    ASSERT_TRUE(cresc && hairpin && accel);
    // None of these values is a default, so a copy that took its values from the settings would
    // show. The hairpin, for example, would have 105 and 50 in place of 110 and 10.
    cresc->SetBeginVelocity(40);
    cresc->SetEndVelocity(120);
    cresc->SetVoice(2);
    cresc->SetBasePitch(0x8800200);
    hairpin->SetBeginVelocity(110);
    hairpin->SetEndVelocity(10);
    hairpin->SetProperty0(700);
    hairpin->SetVoice(1);
    accel->SetBeginValue(90);
    accel->SetEndValue(45);
    accel->SetBasePitch(0x8801400);
    CPasteAssociationsMap map;
    map.RegisterMeasure(a.Measure(0, 1)->GetObjectId(), 0, a.Measure(1, 2));
    lytest::UndoBytes bytes(a.score);
    // The three pastes share one transaction, so a single Undo has to remove all the copies.
    a.txn.Begin(0);
    for (CLongChunkData* line : {static_cast<CLongChunkData*>(cresc), static_cast<CLongChunkData*>(hairpin),
                                 static_cast<CLongChunkData*>(accel)})
        line->PasteInto(*a.Staff(1), a.txn, map, 2, 0);
    a.txn.End();
    const auto& copies = a.Staff(1)->GetLongChunks();
    ASSERT_EQ(copies.size(), 3u);
    // Copies are appended in the order they were pasted, so the index tells which type to expect.
    auto* c = dynamic_cast<CCrescendoChunkData*>(copies[0]);
    auto* h = dynamic_cast<CHairpinChunkData*>(copies[1]);
    auto* t = dynamic_cast<CAccelerandoChunkData*>(copies[2]);
    ASSERT_TRUE(c && h && t);
    EXPECT_EQ(c->GetBeginVelocity(), 40);
    EXPECT_EQ(c->GetEndVelocity(), 120);
    EXPECT_EQ(c->GetVoice(), 2);
    EXPECT_EQ(c->GetBasePitch(), 0x8800200);
    EXPECT_EQ(h->GetKind(), 2);
    EXPECT_EQ(h->GetBeginVelocity(), 110);
    EXPECT_EQ(h->GetEndVelocity(), 10);
    EXPECT_EQ(h->GetOpening(), 700);
    EXPECT_EQ(h->GetVoice(), 1);
    EXPECT_EQ(t->GetKind(), 4);
    EXPECT_EQ(t->GetBeginValue(), 90);
    EXPECT_EQ(t->GetEndValue(), 45);
    EXPECT_EQ(t->GetBasePitch(), 0x8801400);
    // The source measure was bar 1 of staff 0. The marker must be in the mapped target, bar 2 of
    // staff 1, at its old position within the bar.
    ASSERT_EQ(c->GetStartAnchor()->GetMeasure(), a.Measure(1, 2));
    EXPECT_EQ(c->GetEndAnchor()->GetPosition(), 0x6000);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// ---------------------------------------------------------------- records

TEST(LineRecord, TheBodiesHoldTheFieldsInOrder) {
    Settings settings;
    CAccelerandoChunkData accel(7, 4);
    // The part common to all lines is three 32-bit fields and a byte, 13 bytes in all. It is zero
    // here because the line belongs to no score.
    const Bytes framework = Out().u32(0).u32(0).u32(0).u8(0).b;
    auto with = [&](const Bytes& tail) {
        Bytes b = framework;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // Tempo fields are the base pitch, then kind, begin and end as 16-bit values. A tempo line has
    // no voice byte.
    EXPECT_EQ(RecordBody(accel), with(Out().u32(0x8801000).u16(4).u16(100).u16(35).b));
    CCrescendoChunkData cresc(8, 2);
    cresc.SetVoice(2);
    // Dynamics begin with the voice in one byte and store the velocities in one byte each. Kind 2
    // writes 105 before 50.
    EXPECT_EQ(RecordBody(cresc), with(Out().u8(2).u32(2).u32(0x8801000).u8(105).u8(50).b));
    CHairpinChunkData hairpin(9, 1);
    // The voice -1 is stored as 0xFF. A hairpin adds its opening as a last 32-bit field, which the
    // text line lacks.
    EXPECT_EQ(RecordBody(hairpin), with(Out().u8(0xFF).u32(1).u32(0x8801300).u8(50).u8(105).u32(512).b));
}

TEST(LineRecord, TheVoiceIsReadFromVersion524On) {
    Settings settings;
    const Bytes framework = Out().u32(0).u32(0).u32(0).u8(0).b;
    auto with = [&](const Bytes& tail) {
        Bytes b = framework;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // Version 523 has no voice byte and the kind follows the common part directly. The voice stays
    // at -1, meaning all voices. Reading the byte regardless would shift every later field and
    // leave the body too short.
    auto old = Load<CHairpinChunkData>(tags::kHairpinData,
                                       with(Out().u32(2).u32(0x8800800).u8(90).u8(30).u32(256).b), 523);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->GetVoice(), -1);
    EXPECT_EQ(old->GetKind(), 2);
    EXPECT_EQ(old->GetBasePitch(), 0x8800800);
    EXPECT_EQ(old->GetBeginVelocity(), 90);
    EXPECT_EQ(old->GetEndVelocity(), 30);
    EXPECT_EQ(old->GetOpening(), 256);
    auto now = Load<CCrescendoChunkData>(tags::kCrescendoData,
                                         with(Out().u8(3).u32(7).u32(0x8800900).u8(200).u8(1).b), 524);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->GetVoice(), 3);
    // A kind read from a file stays as read.
    EXPECT_EQ(now->GetKind(), 7);
    // 200 comes back as 200, so the velocity byte is read as unsigned.
    EXPECT_EQ(now->GetBeginVelocity(), 200);
    auto accel = Load<CAccelerandoChunkData>(tags::kAccelerandoData,
                                             with(Out().u32(0x8801200).u16(12).u16(0xFFFF).u16(40).b), 530);
    ASSERT_TRUE(accel);
    EXPECT_EQ(accel->GetKind(), 12);
    // The 16-bit values are unsigned too: 0xFFFF reads as 65535 and not as -1. Kind 12 likewise
    // stays as read, though the constructor would replace an unknown kind.
    EXPECT_EQ(accel->GetBeginValue(), 0xFFFF);
    EXPECT_EQ(accel->GetEndValue(), 40);
    EXPECT_EQ(accel->GetBasePitch(), 0x8801200);
}

TEST(LineFiles, TheThreeKindsLoadBackLinkedToTheirMarkers) {
    Settings settings;
    Lines a;
    a.Chord(0, 0, 0x2000, Own(2));
    CHairpinChunkData* hairpin = a.Hairpin(0, 2);
    CCrescendoChunkData* cresc = a.Cresc(0, 1);
    CAccelerandoChunkData* accel = a.Accel(0, 9);
    ASSERT_TRUE(hairpin && cresc && accel);
    // Voice 0 differs from the default -1, so the comparison after loading proves that the voice
    // travelled through the file.
    hairpin->SetVoice(0);
    const lytest::FileBytes saved = lytest::SaveScore(a.score);

    gridtest::Document doc;
    CScore score;
    // The document gets its score before the reader is built on it, so objects read later can
    // reach the score.
    doc.score = &score;
    RecordReader reader(saved, &doc);
    ASSERT_TRUE(score.Load(&doc, reader));
    CStaff* staff = score.GetPart(0)->GetGrid()->GetStaff(0);
    ASSERT_EQ(staff->GetLongChunks().size(), 3u);
    auto* h = dynamic_cast<CHairpinChunkData*>(staff->GetLongChunks()[0]);
    auto* c = dynamic_cast<CCrescendoChunkData*>(staff->GetLongChunks()[1]);
    auto* t = dynamic_cast<CAccelerandoChunkData*>(staff->GetLongChunks()[2]);
    ASSERT_TRUE(h && c && t);
    for (CLongChunkData* line : {static_cast<CLongChunkData*>(h), static_cast<CLongChunkData*>(c),
                                 static_cast<CLongChunkData*>(t)}) {
        // The record holds ids for the markers, so non-null anchors at the old positions show that
        // the ids were resolved after loading.
        ASSERT_TRUE(line->GetStartAnchor() && line->GetEndAnchor());
        EXPECT_EQ(line->GetStartAnchor()->GetPosition(), 0x800);
        EXPECT_EQ(line->GetEndAnchor()->GetPosition(), 0x6000);
    }
    EXPECT_EQ(h->GetVoice(), 0);
    EXPECT_EQ(h->GetKind(), 2);
    EXPECT_EQ(t->GetKind(), 9);
    // The kinds' own fields, after the ids (which saving numbers afresh).
    auto own = [](CLongChunkData& line) {
        const Bytes body = RecordBody(line);
        // Skips the 13 bytes of the common part, three 32-bit fields and a byte. The remainder
        // must match the original line byte for byte.
        return Bytes(body.begin() + 13, body.end());
    };
    EXPECT_EQ(own(*h), own(*hairpin));
    EXPECT_EQ(own(*c), own(*cresc));
    EXPECT_EQ(own(*t), own(*accel));
}

// ---------------------------------------------------------------- passes

TEST(LinePasses, EachPassChangesTheLinesOfItsTagAndKindInOneStep) {
    Settings settings;
    Lines a;
    // Each pass has a near miss to leave alone: softer is a hairpin of the other kind, cresc has
    // the same kind as louder but is a text line, and accel is a tempo line of another kind than
    // decel.
    CHairpinChunkData* louder = a.Hairpin(0, 1);
    CHairpinChunkData* softer = a.Hairpin(1, 2);
    CCrescendoChunkData* cresc = a.Cresc(1, 1);
    CAccelerandoChunkData* accel = a.Accel(0, 3);
    CAccelerandoChunkData* decel = a.Accel(1, 4);
    ASSERT_TRUE(louder && softer && cresc && accel && decel);

    lytest::UndoBytes bytes(a.score);
    a.score.SetDynamicsProperties(a.txn, 40, 90, 1);
    ASSERT_TRUE(bytes.Edited());
    EXPECT_EQ(louder->GetBeginVelocity(), 40);
    EXPECT_EQ(louder->GetEndVelocity(), 90);
    // Untouched lines still show their defaults: 105 for the decrescendo hairpin, 50 for the text
    // line.
    EXPECT_EQ(softer->GetBeginVelocity(), 105);
    EXPECT_EQ(cresc->GetBeginVelocity(), 50);
    ASSERT_EQ(a.undo.GetGroupCount(), 1u);
    EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), 44104);
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());

    // Same kind, other type: this pass reaches the text lines, and louder keeps the 40 from the
    // first pass.
    a.score.SetDynamicsPropertiesAlt(a.txn, 30, 80, 1);
    EXPECT_EQ(cresc->GetBeginVelocity(), 30);
    EXPECT_EQ(cresc->GetEndVelocity(), 80);
    EXPECT_EQ(louder->GetBeginVelocity(), 40);
    EXPECT_EQ(a.undo.GetGroup(1)->GetNameId(), 44104);

    a.score.SetAccelerandoProperties(a.txn, 100, 60, 4);
    EXPECT_EQ(decel->GetEndValue(), 60);
    EXPECT_EQ(accel->GetEndValue(), 150);
    // The redo put the first group back, so the three passes add up to three groups.
    ASSERT_EQ(a.undo.GetGroupCount(), 3u);
    EXPECT_EQ(a.undo.GetGroup(2)->GetNameId(), 44108);
}

}  // namespace tempo_dynamics_test
