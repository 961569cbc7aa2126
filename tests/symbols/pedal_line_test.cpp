// Pedal lines: their steps, the sustain-pedal events of each step, records, deletion, paste and
// what the pieces draw.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_pools.h"
#include "score/midi_seams.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "score/textstyle.h"
#include "symbols/long_ops.h"
#include "symbols/pedal_line.h"
#include "tests/drawing/line_rows.h"
#include "tests/support/test_support.h"
#include "tests/symbols/symbol_fixture.h"

namespace pedal_test {

using Bytes = gridtest::Bytes;

// A score of two staves and four bars with undo at hand. Each bar is 10000 wide with insets of
// 1000, which leaves 8000 for its content, so position p stands at x 1000 + 8000 * p / 32768:
// 0x2000 gives 3000 and 0x4000 gives 5000. The x values expected in the drag and drawing tests
// rest on these numbers.
struct Pedals : symtest::Score {
    Pedals() : symtest::Score(2, 4), txn(&doc, &undo, &doc.counter) {
        for (int b = 0; b < 4; ++b) {
            Bar(b)->SetWidth(10000);
            Bar(b)->SetInsets(1000, 1000);
        }
    }
    // A line of KIND on staff 0 with steps at (bar, position), made without undo.
    CLongPedalChunkData* Line(int kind, std::vector<std::pair<int, std::int32_t>> steps) {
        // The first two steps become the ends passed to CreatePedal and the others are inserted
        // one by one, so a list of bars 0, 2, 1 builds the outer steps first and then puts one
        // between them. STEPS needs at least two entries, as the first two are read without a
        // check.
        direct.Begin(0);
        CLongPedalChunkData* line = CreatePedal(direct, kind, Measure(0, steps[0].first), steps[0].second,
                                                Measure(0, steps[1].first), steps[1].second);
        // Starts at 2 because the first two steps came with the line. A null line skips the loop
        // and is returned as it is, so callers assert on the result.
        for (std::size_t i = 2; line && i < steps.size(); ++i)
            InsertPedalStep(direct, Measure(0, steps[i].first), steps[i].second, line);
        direct.End();
        return line;
    }

    ScorePools pools;  // outlives the score: pieces hand their rectangles back to it
    CUndoList undo;
    // Holds the address of undo, so it is declared after it: it is built later and destroyed
    // earlier than the list it records into.
    CEditTransaction txn;
};

// Adds the low N bytes of VALUE, the most significant first, so Append(body, 8, 2) adds 00 08. N
// is the field's width in the record and runs from 1 to 4.
void Append(Bytes& bytes, std::uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) bytes.push_back(std::uint8_t(value >> (8 * i)));
}

// Saves through a writer of its own and keeps just the body, so the result can be compared byte by
// byte with a list built by Append.
Bytes DataBody(CLongChunkData& data) {
    RecordWriter writer;
    data.SaveRecord(writer, false);
    return gridtest::Body(writer);
}

// The controller events a builder made, per chunk, as (voice, controller, value).
using Event = std::tuple<int, int, int>;

// An event without behaviour: the chunks need an object to hold for every event, and the tests
// read the values from the builder's lists instead.
struct SourceEvent : ly::IControlSourceEvent {
    void SetSource(IControlChange*, int) override {}
};

// The score-to-MIDI builder's part for controller chunks.
struct Builder : ly::IScoreMidiBuilder {
    // The pedal tests need BuildMidiFromChunk and RemoveChunkControlEvents, which keep the lists
    // below in step with the chunks. The remaining hooks do nothing, and this one answers false
    // whatever the object.
    bool IsTrackEvent(CMidiSyncObject*) const override { return false; }
    void MoveEventToMeasure(CMidiSyncObject*, CMidiSyncObject*) override {}
    void TakeEventOut(CMidiSyncObject*, CMidiSyncObject*, bool) override {}
    // Asks the chunk for its events one by one, notes them and hands back an event object for each
    // index. Chunks that are not control sources are passed over without an entry.
    void BuildMidiFromChunk(CMeasureChunk* chunk, CMidiSyncObject*) override {
        auto* source = dynamic_cast<IControlChange*>(chunk);
        if (!source) return;
        std::vector<Event>& list = events[chunk];
        // A chunk built a second time replaces its list. Without this a step that turns from
        // release to change would show 4 + 12 events instead of 12.
        list.clear();
        for (int i = 0; i < source->GetEventCount(); ++i) {
            list.emplace_back(source->GetEventVoice(i), source->GetController(), source->GetEventValue(i));
            // The builder owns the event objects and keeps them until it goes, even after their
            // removal from a chunk, so the raw pointers given to AddEvent stay valid. Growth of
            // the vector moves the owning pointers, not the events.
            made.push_back(std::make_unique<SourceEvent>());
            source->AddEvent(made.back().get(), i);
        }
    }
    // Drops the chunk's list and takes its event objects off it, so neither side keeps events the
    // other has lost.
    void RemoveChunkControlEvents(CMeasureChunk* chunk, bool) override {
        events.erase(chunk);
        // Takes the front event until none is left, since RemoveEvent changes the list being read.
        // The loop ends because each call makes that list shorter.
        if (auto* source = dynamic_cast<IControlChange*>(chunk))
            while (!source->GetEvents().empty()) source->RemoveEvent(source->GetEvents().front());
    }
    void CreateMidiMeasureForScoreMeasure(CMeasure*, CMidiSyncObject*) override {}
    void RemoveMidiMeasure(CMeasure*) override {}

    // Uses find so that asking about a chunk makes no entry. A chunk never built and one built
    // with no events both give an empty list.
    std::vector<Event> Of(CMeasureChunk* chunk) const {
        auto it = events.find(chunk);
        return it == events.end() ? std::vector<Event>{} : it->second;
    }
    // Counts over all chunks, which also catches events left behind on a chunk that a test does
    // not look at by name.
    std::size_t Total() const {
        std::size_t n = 0;
        for (const auto& [chunk, list] : events) n += list.size();
        return n;
    }

    std::map<CMeasureChunk*, std::vector<Event>> events;
    std::vector<std::unique_ptr<SourceEvent>> made;
};

// Press, change and release, each on voices 0 to 3 at controller 64.
const std::vector<Event> kPress = {{0, 64, 0}, {0, 64, 127}, {1, 64, 0}, {1, 64, 127},
                                   {2, 64, 0}, {2, 64, 127}, {3, 64, 0}, {3, 64, 127}};
// For each voice a change sends the value of a release, 0, and then the two of a press, 0 and 127.
// The lists are compared in order, voice by voice, so a different order within a voice fails as
// well.
const std::vector<Event> kChange = {{0, 64, 0},   {0, 64, 0},   {0, 64, 127}, {1, 64, 0},
                                    {1, 64, 0},   {1, 64, 127}, {2, 64, 0},   {2, 64, 0},
                                    {2, 64, 127}, {3, 64, 0},   {3, 64, 0},   {3, 64, 127}};
const std::vector<Event> kRelease = {{0, 64, 0}, {1, 64, 0}, {2, 64, 0}, {3, 64, 0}};

// ---------------------------------------------------------------- controller events

TEST(PedalEvents, EachStepPressesChangesOrReleasesThePedalOnEveryVoice) {
    // Builder and service scope are declared before the score and so outlast it: chunks may still
    // hold pointers to events that the builder owns while the score is torn down.
    Builder builder;
    ly::ScopedService<ly::ScoreMidiBuilderService> scope(&builder);
    Pedals p;
    CMidiSyncObject midi[4];  // goes first, leaving its measures
    // The bars of staff 0 get their MIDI peers before the line is made, so the counts below cover
    // the events built during its creation.
    for (int b = 0; b < 4; ++b) p.Measure(0, b)->SetPeer(&midi[b]);

    CLongPedalChunkData* line = p.Line(8, {{0, 0x1000}, {2, 0x2000}, {1, 0x4000}});
    ASSERT_TRUE(line);
    // Checked before the steps are taken by index. They come in bar order, so index 1 is the step
    // inserted last, the one in bar 1.
    ASSERT_EQ(line->GetSteps().size(), 3u);
    CLongPedalStepChunk* first = line->GetSteps()[0];
    CLongPedalStepChunk* middle = line->GetSteps()[1];
    CLongPedalStepChunk* last = line->GetSteps()[2];
    EXPECT_EQ(middle->GetMeasure(), p.Measure(0, 1));
    // 8 + 12 + 4 events: 0 and 127, then 0, 0 and 127, then 0 on each of the four voices.
    EXPECT_EQ(builder.Total(), 24u);
    EXPECT_EQ(builder.Of(first), kPress);
    EXPECT_EQ(builder.Of(middle), kChange);
    EXPECT_EQ(builder.Of(last), kRelease);

    // A step after the last: the former last changes the pedal now.
    p.direct.Begin(0);
    CLongPedalStepChunk* added = InsertPedalStep(p.direct, p.Measure(0, 3), 0x1000, line);
    p.direct.End();
    ASSERT_TRUE(added);
    EXPECT_EQ(builder.Of(last), kChange);
    EXPECT_EQ(builder.Of(added), kRelease);
    // Four steps make 8 + 12 + 12 + 4 events. The former last step went from 4 to 12, its release
    // list being replaced and not added to.
    EXPECT_EQ(builder.Total(), 36u);

    // Removing the last step again: the former last releases the pedal once more.
    ASSERT_TRUE(added->Delete(p.direct));
    EXPECT_EQ(builder.Of(last), kRelease);
    EXPECT_EQ(builder.Of(middle), kChange);
    EXPECT_EQ(builder.Total(), 24u);

    // One step left: no events at all.
    ASSERT_TRUE(last->Delete(p.direct));
    ASSERT_TRUE(middle->Delete(p.direct));
    ASSERT_EQ(line->GetSteps().size(), 1u);
    // The chunk reports nothing to send and the builder holds nothing either, so the press made
    // when the line had more steps was taken out again. A press without a later step to release it
    // would leave the pedal down.
    EXPECT_EQ(first->GetEventCount(), 0);
    EXPECT_EQ(builder.Total(), 0u);
}

TEST(PedalEvents, AStepMovedPastTheLastTakesOverTheRelease) {
    Builder builder;
    ly::ScopedService<ly::ScoreMidiBuilderService> scope(&builder);
    Pedals p;
    CMidiSyncObject midi[4];  // goes first, leaving its measures
    for (int b = 0; b < 4; ++b) p.Measure(0, b)->SetPeer(&midi[b]);
    CLongPedalChunkData* line = p.Line(8, {{0, 0x1000}, {2, 0x2000}, {1, 0x4000}});
    ASSERT_TRUE(line);
    CLongPedalStepChunk* middle = line->GetSteps()[1];
    CLongPedalStepChunk* last = line->GetSteps()[2];
    p.direct.Begin(0);
    // Moves the step from bar 1 over the last one in bar 2 into bar 3. The names middle and last
    // keep to the objects, not to their new places.
    middle->MoveToMeasure(p.direct, p.Measure(0, 3), 0x1000);
    p.direct.End();
    // The step was moved directly, not through the line, so the test rebuilds the line itself
    // before it reads the order, the events and the pieces. The line now spans bars 0 to 3, which
    // makes four pieces.
    line->RebuildPieces();
    EXPECT_EQ(line->GetSteps().back(), middle);
    EXPECT_EQ(builder.Of(last), kChange);
    EXPECT_EQ(builder.Of(middle), kRelease);
    EXPECT_EQ(line->GetPieces().size(), 4u);
}

// ---------------------------------------------------------------- records

TEST(PedalRecords, TheLineListsItsStepsAfterKindHeightAndHook) {
    Pedals p;
    CLongPedalChunkData* line = p.Line(8, {{0, 0x1000}, {1, 0x2000}});
    ASSERT_TRUE(line);
    CLongPedalStepChunk* a = line->GetSteps()[0];
    CLongPedalStepChunk* b = line->GetSteps()[1];
    Bytes expected;
    // The fields in file order, 33 bytes in all: three ids, one byte, the kind in two bytes, two
    // heights of four bytes, and the step list. The order and widths must match what LoadBody
    // reads, because the same bytes are loaded again below.
    Append(expected, p.Staff(0)->GetObjectId(), 4);
    Append(expected, 0, 4);           // no start anchor
    Append(expected, 0, 4);           // no end anchor
    Append(expected, 0, 1);           // shown
    Append(expected, 8, 2);           // kind
    Append(expected, 0x087FF000, 4);  // base pitch
    Append(expected, 2304, 4);        // hook height
    // The number of steps in two bytes; that many ids of four bytes follow, in the order of the
    // line's steps.
    Append(expected, 2, 2);
    Append(expected, a->GetObjectId(), 4);
    Append(expected, b->GetObjectId(), 4);
    EXPECT_EQ(DataBody(*line), expected);

    // A step names its measure, its position and its line. Line and step thus refer to each other,
    // which the loader uses to tell whether a listed step really belongs to the line.
    Bytes step;
    Append(step, p.Measure(0, 1)->GetObjectId(), 4);
    Append(step, 0x2000, 4);
    Append(step, line->GetObjectId(), 4);
    EXPECT_EQ(symtest::RecordBody(*b), step);

    // Loading the body alone reads ids and links nothing, so the check is on the count of
    // references and not on GetSteps.
    CLongPedalChunkData read(line->GetObjectId());
    gridtest::BodyReader reader(expected);
    read.LoadBody(*reader);
    EXPECT_EQ(read.GetKind(), 8);
    EXPECT_EQ(read.GetBasePitch(), 0x087FF000);
    EXPECT_EQ(read.GetHookHeight(), 2304);
    EXPECT_EQ(read.GetRefListCount(), 2);
}

TEST(PedalRecords, ALoadedLineTakesItsStepsInBarOrder) {
    Pedals p;
    CLongPedalChunkData* line = p.Line(7, {{0, 0x1000}, {2, 0x2000}, {1, 0x3000}});
    ASSERT_TRUE(line);
    // A height other than the 2304 a new line has, so a load that dropped the field and kept the
    // default would show. It comes back through GetHookHeight.
    line->SetProperty0(1024);
    const lytest::FileBytes saved = lytest::SaveScore(p.score);

    // A fresh document and score, so that what is found below comes from the saved bytes and not
    // from objects of the first score.
    gridtest::Document doc;
    CScore score;
    doc.score = &score;
    RecordReader reader(saved, &doc);
    ASSERT_TRUE(score.Load(&doc, reader));
    CStaff* staff = score.GetPart(0)->GetGrid()->GetStaff(0);
    ASSERT_EQ(staff->GetLongChunks().size(), 1u);
    auto* loaded = dynamic_cast<CLongPedalChunkData*>(staff->GetLongChunks()[0]);
    ASSERT_TRUE(loaded);
    staff->RefreshLongChunks();
    EXPECT_TRUE(loaded->IsComplete());
    EXPECT_EQ(loaded->GetKind(), 7);
    EXPECT_EQ(loaded->GetHookHeight(), 1024);
    ASSERT_EQ(loaded->GetSteps().size(), 3u);
    // Indexed by bar. The values do not rise, so sorting by position alone, or keeping the order
    // in which the steps were made, would fail here.
    const std::int32_t positions[] = {0x1000, 0x3000, 0x2000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded->GetSteps()[std::size_t(i)]->GetMeasure()->GetIndexInStaff(), i);
        EXPECT_EQ(loaded->GetSteps()[std::size_t(i)]->GetPosition(), positions[i]);
        EXPECT_EQ(loaded->GetSteps()[std::size_t(i)]->GetPedal(), loaded);
    }
    EXPECT_EQ(loaded->GetPieces().size(), 3u);
}

TEST(PedalRecords, ALineTakesOnlyListedStepsThatNameItBack) {
    // A crafted file: the line lists its own step and one that belongs to another line.
    auto* line = new CLongPedalChunkData(50);
    // Lives on the stack and is never deleted through a transaction, so the test must take its
    // step out itself at the end.
    CLongPedalChunkData other(60);
    auto* own = new CLongPedalStepChunk(51);
    auto* foreign = new CLongPedalStepChunk(61);
    auto stepBody = [](std::uint32_t lineId) {
        Bytes body;
        Append(body, 1, 4);  // measure
        Append(body, 0x1000, 4);
        Append(body, lineId, 4);
        return body;
    };
    gridtest::BodyReader ownReader(stepBody(50)), foreignReader(stepBody(60));
    own->LoadBody(*ownReader);
    foreign->LoadBody(*foreignReader);
    Bytes body;
    // No staff and no anchors: the three ids that open the body are zero.
    for (std::uint32_t v : {0u, 0u, 0u}) Append(body, v, 4);
    Append(body, 0, 1);
    Append(body, 8, 2);
    Append(body, 0x087FF000, 4);
    Append(body, 2304, 4);
    Append(body, 2, 2);
    Append(body, 51, 4);
    Append(body, 61, 4);
    gridtest::BodyReader reader(body);
    line->LoadBody(*reader);
    // The foreign step joins its own line first, so when the crafted line is linked to it the step
    // already has an owner that must not lose it.
    other.AddStep(foreign);
    line->LinkObject(own);
    line->LinkObject(foreign);
    EXPECT_EQ(line->GetSteps(), std::vector<CLongPedalStepChunk*>{own});
    EXPECT_EQ(foreign->GetPedal(), &other);
    EXPECT_EQ(other.GetSteps(), std::vector<CLongPedalStepChunk*>{foreign});

    // Deleting the line deletes its own step once and leaves the other line's alone.
    Pedals p;
    // Neither the line nor its own step is used or deleted by the test after this call, as the
    // deletion takes both.
    EXPECT_TRUE(line->Delete(p.direct));
    EXPECT_EQ(other.GetSteps(), std::vector<CLongPedalStepChunk*>{foreign});
    // Taken out before it is deleted, or the other line would go at the end of the test with a
    // pointer to a dead step in its list.
    other.RemoveStep(foreign);
    delete foreign;
}

TEST(PedalRecords, ALoadedLineThatNoStaffHoldsGoesAndLeavesItsStepsToTheReader) {
    Pedals p;
    // Ids come from the document's counter, so they cannot clash with those already given out in
    // the score, and the lookup by id below finds this very step.
    auto* step = new CLongPedalStepChunk(++p.doc.counter);
    step->SetPosition(0x1000);
    step->AttachToMeasure(p.Measure(0, 0));
    auto* line = new CLongPedalChunkData(++p.doc.counter);
    line->AddStep(step);
    // True although the line has a step: having no staff is enough for it to go. The step loses
    // its link to the line but stays in its measure.
    EXPECT_TRUE(line->DiscardIfEmpty(nullptr));
    EXPECT_EQ(step->GetPedal(), nullptr);
    EXPECT_EQ(p.Measure(0, 0)->FindChunkById(step->GetObjectId()), step);
}

TEST(PedalRecords, ASelectedLineMarksItselfAndEveryStepForTheClipboard) {
    Pedals p;
    CLongPedalChunkData* line = p.Line(8, {{0, 0x1000}, {1, 0x4000}, {2, 0x2000}});
    ASSERT_TRUE(line);
    // Tried before and after selecting: a line that is not selected must leave itself and its
    // steps unmarked.
    line->RememberSelection();
    EXPECT_FALSE(line->IsMarked());
    for (CLongPedalStepChunk* step : line->GetSteps()) EXPECT_FALSE(step->IsMarked());
    line->Select();
    line->RememberSelection();
    EXPECT_TRUE(line->IsMarked());
    for (CLongPedalStepChunk* step : line->GetSteps()) EXPECT_TRUE(step->IsMarked());
}

TEST(PedalRecords, ALoadedStepInAnotherStaffIsLetGo) {
    Pedals p;
    CLongPedalChunkData* line = p.Line(8, {{0, 0x1000}, {1, 0x4000}, {2, 0x2000}});
    ASSERT_TRUE(line);
    CLongPedalStepChunk* stray = line->GetSteps()[1];
    // Attaches the step to staff 1 without a transaction, which gives the state a file could load:
    // a line on staff 0 with a step in another staff. AfterLoad then has to drop the step and make
    // pieces from the other two.
    stray->AttachToMeasure(p.Measure(1, 1));
    line->AfterLoad();
    EXPECT_EQ(line->GetSteps().size(), 2u);
    EXPECT_EQ(stray->GetPedal(), nullptr);
    for (CLongPedalChunk* piece : line->GetPieces()) EXPECT_EQ(piece->GetMeasure()->GetStaff(), p.Staff(0));
}

// ---------------------------------------------------------------- deletion

TEST(PedalDelete, DeletingALineDeletesItsStepsAndUndoBringsThemBack) {
    Pedals p;
    CLongPedalChunkData* line = p.Line(7, {{0, 0x1000}, {1, 0x4000}, {2, 0x2000}});
    ASSERT_TRUE(line);
    // Pitch and hook height both differ from the values of a new line, so undo has to restore them
    // and cannot pass by making a fresh line. They are set before the bytes are watched and so do
    // not count as the edit.
    line->SetBasePitch(0x87FE000);
    line->SetProperty0(1536);
    p.Staff(0)->RefreshLongChunks();
    // Taken now because the pointer is not used after the deletion; the line that undo brings back
    // is looked up by this id.
    const std::uint32_t id = line->GetObjectId();
    lytest::UndoBytes bytes(p.score);
    // Deleting one piece, here the middle one, deletes the whole line. There is no Begin or End
    // around it, yet the result is a single named undo group.
    ASSERT_TRUE(line->GetPieces()[1]->Delete(p.txn));
    ASSERT_TRUE(bytes.Edited());
    ASSERT_EQ(p.undo.GetGroupCount(), 1u);
    EXPECT_EQ(p.undo.GetGroup(0)->GetNameId(), CLongPedalChunkData::kDeleteName);
    EXPECT_TRUE(p.Staff(0)->GetLongChunks().empty());
    // The steps stand in the bars and not in the staff's list of long chunks, so their removal is
    // checked bar by bar.
    for (int b = 0; b < 3; ++b)
        for (CMeasureChunk* chunk : p.Measure(0, b)->GetChunks()) EXPECT_FALSE(chunk->IsLongChunkEnd());
    ASSERT_TRUE(p.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    auto* back = dynamic_cast<CLongPedalChunkData*>(p.Staff(0)->FindLongChunkById(id));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetKind(), 7);
    EXPECT_EQ(back->GetBasePitch(), 0x87FE000);
    EXPECT_EQ(back->GetHookHeight(), 1536);
    ASSERT_EQ(back->GetSteps().size(), 3u);
    for (CLongPedalStepChunk* step : back->GetSteps()) EXPECT_EQ(step->GetPedal(), back);
    ASSERT_TRUE(p.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// ---------------------------------------------------------------- drag

TEST(PedalDrag, EndStepsHaveLineAndHookHandlesAndMiddleStepsOneHandle) {
    HitRectPool rects;  // both outlive the score: chunks hand their records back
    LayoutRecordPool handles;
    Pedals p;
    CLongPedalChunkData* line = p.Line(8, {{0, 0x2000}, {1, 0x4000}, {2, 0x2000}});
    ASSERT_TRUE(line);
    p.Staff(0)->RefreshLongChunks();
    LineStaff row(nullptr, nullptr, p.pools);
    for (int b = 0; b < 3; ++b) row.AddMeasure(p.Measure(0, b));
    std::vector<std::int32_t> list, hit;
    for (int b = 0; b < 3; ++b) {
        line->GetPieces()[std::size_t(b)]->BuildHitRects(rects, 10000 * b, 609, hit);
        // Each piece adds one rectangle, and the layout call below reads the newest. Going piece
        // by piece also fixes the order of the handles: two for the first step, one for the middle
        // step, two for the last.
        ASSERT_EQ(hit.size(), std::size_t(b) + 1);
        rects[hit.back()].SetLineStaff(&row);
        line->GetPieces()[std::size_t(b)]->AddToLayout(handles, list, rects[hit.back()]);
    }
    struct Handle {
        std::int32_t x, y, kind, side;
        CMeasureChunk* step;
    };
    const std::int32_t low = 0x87FF000;
    const auto& steps = line->GetSteps();
    // x: the bar's x + 1000 + 8000 x position / 32768.
    const Handle expected[] = {
        {3000, low, 3, 3, steps[0]},         {3000, low + 2304, 3, 5, steps[0]},
        {15000, low + 1152, 2, 1, steps[1]}, {23000, low, 3, 3, steps[2]},
        {23000, low + 2304, 3, 5, steps[2]},
    };
    ASSERT_EQ(list.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const LayoutRecord& r = handles[list[i]];
        EXPECT_EQ(r.x, expected[i].x) << i;
        EXPECT_EQ(r.y, expected[i].y) << i;
        EXPECT_EQ(r.kind, expected[i].kind) << i;
        EXPECT_EQ(r.side, expected[i].side) << i;
        EXPECT_EQ(r.chunk, expected[i].step) << i;
        EXPECT_EQ(r.flags, 2) << i;
    }

    // The hook handle of the first step, dragged to x 5000 and three steps above the line: the
    // hook is 768 high and the step stands at (5000 - 1000) / 8000 of its bar.
    lytest::UndoBytes bytes(p.score);
    LayoutRecord& hook = handles[list[1]];
    hook.row = &row;
    // Each drag has its own Begin and End and so makes its own undo group, which is why two Undo
    // calls are needed to return to the first state.
    p.txn.Begin(0);
    hook.Drag(5000, low + 3 * 256, p.txn);
    p.txn.End();
    EXPECT_EQ(line->GetHookHeight(), 768);
    EXPECT_EQ(line->GetBasePitch(), low);
    EXPECT_EQ(steps[0]->GetPosition(), 0x4000);
    ASSERT_TRUE(bytes.Edited());
    // The middle handle moves only its step, here to (17000 - 10000 - 1000) / 8000 of bar 1.
    LayoutRecord& middle = handles[list[2]];
    middle.row = &row;
    p.txn.Begin(0);
    // The handle stood at low + 1152 and is dragged to low, yet the line's pitch and hook stay:
    // for a middle step just x counts. 6000 / 8000 of 0x8000 is 0x6000.
    middle.Drag(17000, low, p.txn);
    p.txn.End();
    EXPECT_EQ(steps[1]->GetPosition(), 0x6000);
    EXPECT_EQ(line->GetBasePitch(), low);
    EXPECT_EQ(line->GetHookHeight(), 768);
    ASSERT_TRUE(p.undo.Undo());
    ASSERT_TRUE(p.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    // The row goes before the score: its records go first.
    for (std::int32_t i : list) handles.Free(i);
    for (std::int32_t i : hit) rects.Free(i);
}

// ---------------------------------------------------------------- paste

TEST(PedalPaste, APastedLineKeepsItsKindHeightsAndSteps) {
    Pedals p;
    CLongPedalChunkData* line = p.Line(7, {{1, 0x1000}, {2, 0x3000}, {1, 0x5000}});
    ASSERT_TRUE(line);
    line->SetBasePitch(0x87FE000);
    line->SetProperty0(1024);
    CPasteAssociationsMap map;
    // Maps the two bars that hold steps to the same bars of staff 1. The paste finds the measures
    // for the copied steps through this map, so it is filled before PasteInto.
    for (int b = 1; b <= 2; ++b) map.RegisterMeasure(p.Measure(0, b)->GetObjectId(), 0, p.Measure(1, b));
    lytest::UndoBytes bytes(p.score);
    p.txn.Begin(0);
    line->PasteInto(*p.Staff(1), p.txn, map, 1, 0);
    p.txn.End();
    ASSERT_EQ(p.Staff(1)->GetLongChunks().size(), 1u);
    auto* copy = dynamic_cast<CLongPedalChunkData*>(p.Staff(1)->GetLongChunks()[0]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetKind(), 7);
    EXPECT_EQ(copy->GetBasePitch(), 0x87FE000);
    EXPECT_EQ(copy->GetHookHeight(), 1024);
    ASSERT_EQ(copy->GetSteps().size(), 3u);
    // Bar order first, then position within the bar: the step made last, at 0x5000 of bar 1, comes
    // before the one in bar 2.
    const std::pair<int, std::int32_t> places[] = {{1, 0x1000}, {1, 0x5000}, {2, 0x3000}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copy->GetSteps()[i]->GetMeasure(), p.Measure(1, places[i].first));
        EXPECT_EQ(copy->GetSteps()[i]->GetPosition(), places[i].second);
    }
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(p.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(p.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// ---------------------------------------------------------------- pieces and drawing

TEST(PedalPieces, OnePiecePerBarWithTheMiddleStepsAsNotches) {
    HitRectPool pool;  // outlives the score: pieces hand their rectangles back to it
    Pedals p;
    // Steps at 3000 in bar 0, 5000 in bar 1 and 3000 in bar 2 (content 1000 + 8000 x position).
    CLongPedalChunkData* line = p.Line(8, {{0, 0x2000}, {2, 0x2000}, {1, 0x4000}});
    ASSERT_TRUE(line);
    p.Staff(0)->RefreshLongChunks();
    const auto& pieces = line->GetPieces();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0]->GetXStart(), 3000);
    EXPECT_EQ(pieces[0]->GetXEnd(), 10000);
    EXPECT_EQ(pieces[2]->GetXEnd(), 3000);
    EXPECT_EQ(line->GetTotalLength(), 7000 + 10000 + 3000);
    // The lengths on either side of the middle piece: 10000 - 3000 in bar 0 and 3000 in bar 2.
    // With its own 10000 they make up the total.
    EXPECT_EQ(pieces[1]->GetWidthBefore(), 7000);
    EXPECT_EQ(pieces[1]->GetWidthAfter(), 3000);
    // Only the middle step is a notch: in the second piece, 5000 from a rectangle at 20000.
    EXPECT_TRUE(pieces[0]->NotchOffsets(23000, 23000).empty());
    // This piece fills its bar, so it starts at the bar's left edge and the step's x of 5000 is
    // the offset itself.
    EXPECT_EQ(pieces[1]->NotchOffsets(20000, 20000), std::vector<std::int32_t>{5000});
    EXPECT_TRUE(pieces[2]->NotchOffsets(20000, 20000).empty());

    // Hit rectangle: from the piece's start to its end, from the line up to the hook.
    std::vector<std::int32_t> list;
    // With the bar at x 100 the piece's 3000 to 10000 become 3100 to 10100. The heights are
    // compared through min and max, so the test does not depend on which of top and bottom is the
    // larger.
    pieces[0]->BuildHitRects(pool, 100, 0, list);
    ASSERT_EQ(list.size(), 1u);
    const HitRect& r = pool[list[0]];
    EXPECT_EQ(r.left, 3100);
    EXPECT_EQ(r.right, 10100);
    EXPECT_EQ(r.value, 3100);
    EXPECT_EQ(std::min(r.top, r.bottom), 0x87FF000);
    EXPECT_EQ(std::max(r.top, r.bottom), 0x87FF000 + 2304);
    pool.Free(list[0]);
}

TEST(PedalDrawing, KindEightNotchesAtTheMiddleStepAndKindSevenRisesAcrossTheLine) {
    constexpr std::int32_t kSpace = 609;
    for (int kind : {8, 7}) {
        HitRectPool pool;  // outlives the score: chunks hand their rectangles back to it
        Pedals p;
        // Steps at x 3000 of bar 0, 5000 of bar 1 and 3000 of bar 2: the line runs from 3000 to
        // 23000 on the row.
        CLongPedalChunkData* line = p.Line(kind, {{0, 0x2000}, {1, 0x4000}, {2, 0x2000}});
        ASSERT_TRUE(line);
        p.Staff(0)->RefreshLongChunks();

        CETextStyleMgr styles;
        CScoreDrawContext ctx(&styles);
        ctx.SetScale(2.0);
        const std::int32_t pageWidth = 34000;
        CDC dc;
        ASSERT_TRUE(ly::CreateMemoryDC(dc, ctx.PxLength(pageWidth), ctx.PxLength(16000), RGB(255, 255, 255)));
        ctx.BeginDraw(&dc, false);
        ctx.Reset(4);
        ctx.AddPage(reinterpret_cast<ScorePage*>(0x100), pageWidth, 16000, 2000, 1000, 2000, 1000, 0, 0,
                    false);
        // There is no LineStaff object behind this address. It serves to name the row to the
        // context, and nothing called here may follow the pointer.
        auto* row = reinterpret_cast<LineStaff*>(0x200);
        drawtest::AddLineRows(ctx, {row}, kSpace, {{3000, 8000}});
        ctx.BeginChunk(ly::kColourPlainBlack, -1, 0);
        ctx.SelectStaff(row);
        const std::int32_t rowX = ctx.UseRowOrigin().first;
        ctx.SetOriginX(rowX);
        std::vector<std::int32_t> rects;
        // Lays the bars end to end, 10000 apart, and offers every chunk of them, so a step that
        // made a rectangle of its own would raise the count above 3.
        for (int b = 0; b < 3; ++b)
            for (CMeasureChunk* chunk : p.Measure(0, b)->GetChunks())
                chunk->BuildHitRects(pool, 10000 * b, kSpace, rects);
        EXPECT_EQ(rects.size(), 3u);  // the pieces; the steps draw nothing of their own
        for (std::int32_t i : rects) pool[i].Draw(ctx, ly::kColourPlainBlack, nullptr, 0);
        ctx.EndChunk(1);

        // Ink within a pixel of (X, Y).
        auto ink = [&](std::int32_t x, std::int32_t position) {
            // Looks at nine pixels, as rounding may shift a thin stroke by one. The page was
            // filled with white, so a colour other than 0xFFFFFF is ink.
            const int px = ctx.Px(x), py = ctx.StepToY(position);
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if ((dc.GetPixel(px + dx, py + dy) & 0xFFFFFF) != 0xFFFFFF) return true;
            return false;
        };
        const std::int32_t low = 0x87FF000, high = low + 2304, half = low + 1152;
        // Both forms stand on hooks at the two ends.
        EXPECT_TRUE(ink(3000, half)) << kind;
        EXPECT_TRUE(ink(23000, half)) << kind;
        if (kind == 8) {
            // The line along the low height, rising to half the hook at the middle step.
            EXPECT_TRUE(ink(8000, low));
            EXPECT_TRUE(ink(15000, half));
            // Both places lie away from the hooks at 3000 and 23000 and from the notch at 15000,
            // so ink at half height there would mean that the line does not return to the low
            // height.
            EXPECT_FALSE(ink(8000, half));
            EXPECT_FALSE(ink(18000, half));
        } else {
            // One stroke from the low height at the start to the high one at the end: half way up
            // at 13000, with no notch at the middle step.
            EXPECT_TRUE(ink(13000, half));
            // The stroke rises 2304 over 20000. At 8000 it is already 576 above the low height,
            // and at 15000 about 1382, which is clear of the half height of 1152, so neither place
            // may show ink.
            EXPECT_FALSE(ink(8000, low));
            EXPECT_FALSE(ink(15000, half));
            EXPECT_TRUE(ink(23000, high));
        }
        // The context was given the address of dc, which is destroyed before it, so the two are
        // parted first.
        ctx.DetachDC();
        for (std::int32_t i : rects) pool.Free(i);
    }
}

TEST(PedalTools, TheKindChoosesTheToolAndTheForm) {
    struct Case {
        int kind;
        std::uint32_t flags, mode;
        int tool;
        bool accepted;
    };
    // Some rows differ in one value to show what decides: inserting with tool 16534 is accepted
    // for kind 8 and refused for kind 7, and with tool 0 it is accepted when the mode also has
    // 0x10000.
    const Case cases[] = {
        {7, 1, 0, 999, true},        // any tool
        {7, 0, 0x40, 16534, true},   // deleting with either pedal tool
        {8, 0, 0x40, 0, true},       // or none
        {8, 0, 0x10, 16534, true},   // inserting steps: only into kind 8
        {7, 0, 0x10, 16534, false},  //
        {7, 0, 0x100, 16400, true},  // selecting
        {8, 0, 0x10010, 0, true},    // inserting with no tool where hidden symbols are usable
        {8, 0, 0x10, 0, false},      //
        {8, 0, 0, 16534, false},     //
    };
    for (int kind : {7, 8}) {
        Pedals p;
        CLongPedalChunkData* line = p.Line(kind, {{0, 0x1000}, {1, 0x1000}});
        ASSERT_TRUE(line);
        p.Staff(0)->RefreshLongChunks();
        EXPECT_EQ(line->GetPieces()[0]->GetToolId(), kind == 7 ? 16535 : 16534);
        for (const Case& c : cases) {
            // The table serves both kinds; rows for the other kind are passed over.
            if (c.kind != kind) continue;
            EXPECT_EQ(line->GetPieces()[0]->AcceptsTool(c.flags, c.mode, c.tool), c.accepted)
                << kind << " " << c.mode << " " << c.tool;
        }
    }
}

}  // namespace pedal_test
