// Spanning symbols completed over a band's selection: what each completion creates, where it
// sits, what it needs, its one undo step and its round trip through the native file.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "platform/gdi.h"
#include "records/recordstream.h"
#include "records/typetags.h"
#include "score/objectfactory.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/long_chunk.h"
#include "symbols/note.h"
#include "symbols/pedal_line.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tuplet.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_spans_test {

using editortest::PaletteScope;

// Staff steps of a treble staff: the bottom line, the second line (G4), the top line.
constexpr std::int32_t kBottomLine = 0x88000;
constexpr std::int32_t kG4 = 0x88002;
constexpr std::int32_t kTopLine = 0x88008;
constexpr std::int32_t kWhole = 2;
// Beams join eighths, so the tuplet tests and the file test build their chords with this type;
// chords that name no type are whole notes.
constexpr std::int32_t kEighth = 5;

// The staff position of step STEP.
constexpr std::int32_t Position(std::int32_t step) { return step * 256; }

// STAVES treble staves of BARS 4/4 bars, laid out and drawn, with an editor that records into
// an undo list; the cursor on the first line, on the row of staff ROW.
struct Staves : layouttest::LaidOut {
    // The LaidOut base is complete before any member here is built, so undoable can take *this,
    // but at that moment the editor, the band and the selection do not exist yet.
    explicit Staves(int staves = 1, int bars = 4) : LaidOut(staves, bars), undoable(*this) {
        ly::RegisterSymbolClasses();
        AddTrebleClefsAndCommonTime();
    }
    // Lays the score out again and puts the cursor on ROW.
    void Ready(int row = 0) {
        // Lay out, draw, then sync the cursor: the bar widths, rows and hit rectangles that At(),
        // BarMiddle() and the tests read come from this pass. Chords have to be added before the
        // call, and it must run again after an edit whose drawn pieces a test wants to hit. The
        // ASSERT macros return from Ready() alone; the calling test goes on after a failure here.
        score.Paginate(nullptr);
        editor.SetScale(1.0);
        editor.SetIndexes(0, 0, row);
        CDC dc;
        if (ly::CreateMemoryDC(dc, 900, 1100)) editor.Draw(&dc, CRect(0, 0, 900, 1100));
        ASSERT_TRUE(editor.SyncCursor());
        ASSERT_NE(editor.GetCurrentRow(), nullptr);
    }
    CMeasure* Measure(int staff, int bar) const { return Bar(bar)->GetMeasure(staff); }
    CStaff* Staff(int staff) const { return grid->GetStaff(staff); }
    // A chord of TYPE with heads at STEPS at POSITION of bar BAR of STAFF, without an undo step.
    CStemChunk* Chord(int staff, int bar, std::int32_t position, std::initializer_list<std::int32_t> steps,
                      int type = kWhole) {
        // Builds from the outside in: the slice joins its measure, the chord joins the slice, then
        // the heads are created. The shared document counter gives each new object its own number.
        // Nothing passes through the transaction, so Steps() still reads 0 afterwards and a later
        // count of 1 belongs to the completion under test.
        auto* slice = new CVerticalEventChunk(++doc.counter);
        slice->SetPosition(position);
        slice->AttachToMeasure(Measure(staff, bar));
        auto* chord = new CStemChunk(++doc.counter, type, 0);
        chord->AttachToSlice(slice);
        for (std::int32_t step : steps) chord->CreateNote(++doc.counter, step);
        return chord;
    }
    // The selection of OBJECTS, its band dragged upwards with BACKWARD.
    CScoreSelection* Select(const std::vector<CScoreObject*>& objects, bool backward) {
        // Smaller y values lie higher on the page, so moving from 400 to 200 is an upward drag and
        // from 400 to 600 a downward one. The x values run from 100 to 300 in both cases.
        band.Init(ScaledSize{100, 400, 100, 400});
        band.MoveTo(ScaledSize{300, backward ? 200 : 600, 300, backward ? 200 : 600});
        // The direction has to be worked out after MoveTo(), once both corners are known, since
        // the completions read it to choose a side.
        band.UpdateDirection();
        // The selection starts afresh on each call. The returned pointer is to the member itself,
        // so a second Select() on the same fixture changes what an earlier result points to.
        selection = CScoreSelection();
        for (CScoreObject* object : objects) selection.AddObject(object);
        selection.SetRect(&band);
        return &selection;
    }
    // The spanning symbols of staff STAFF tagged TAG.
    std::vector<CLongChunkData*> Spans(int staff, TypeTag tag) const {
        std::vector<CLongChunkData*> found;
        // The tag comparison is what justifies the unchecked downcast: callers pass tags of
        // spanning symbols, and an object with another tag is skipped before the cast.
        for (CScoreObject* object : Staff(staff)->GetLongChunks())
            if (object->GetTypeTag() == tag) found.push_back(static_cast<CLongChunkData*>(object));
        return found;
    }
    // The point X from the current row's left edge at staff step STEP.
    ScaledSize At(std::int32_t x, std::int32_t step) {
        // StepCodeToY() is given a step and no staff, so the context must first be pointed at the
        // current row. Ready() must have run, because the row is used here without a null check.
        CScoreDrawContext& context = *editor.GetDrawContext();
        LineStaff* row = editor.GetCurrentRow();
        context.SelectStaff(row);
        ScaledSize point;
        point.pageX = row->GetLeftX() + x;
        point.y = context.StepCodeToY(step);
        return point;
    }
    // Adds the widths of the bars before this one, then the left edge of its content and half the
    // content width. For bar 2 that is width(0) + width(1) + left(2) + content(2) / 2. The result
    // counts from the row's left edge, as At() expects, and the widths are those of the first
    // staff after layout.
    std::int32_t BarMiddle(int bar) const {
        std::int32_t x = 0;
        for (int b = 0; b < bar; ++b) x += Measure(0, b)->GetBarWidth();
        return x + Measure(0, bar)->GetContentLeft() + Measure(0, bar)->GetContentWidth() / 2;
    }
    std::size_t Steps() const { return undoable.undo.UndoCount(); }
    // With an empty undo list the index UndoCount() - 1 would wrap around, so 0 stands for no step
    // at all.
    std::int32_t LastStepName() const {
        const CUndoList& undo = undoable.undo;
        return undo.UndoCount() ? undo.GetGroup(undo.UndoCount() - 1)->GetNameId() : 0;
    }

    // Declaration order matters from here on: the creator service is in place before the members
    // below it are built, and the editor, which holds pointers to the transaction and the host,
    // comes after both and is destroyed before them.
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    layouttest::Undoable undoable;
    editortest::RecordingHost host;
    editortest::Editor editor{&score, &undoable.transaction, &host};
    CSelectionRect band;
    CScoreSelection selection;
};

// The score saved to a native file and read back.
struct Reloaded {
    // The document must know its score before loading starts, since both the reader and Load() are
    // handed the document. The fresh score shares no objects with the original, so what a test
    // finds in it came through the saved data.
    explicit Reloaded(CScore& original) {
        doc.score = &score;
        RecordReader reader(lytest::SaveScore(original), &doc);
        loaded = score.Load(&doc, reader);
    }
    // The first spanning symbol tagged TAG of the first staff, or null.
    CLongChunkData* Span(TypeTag tag) const {
        // Looks at the first part's first staff alone, which is where the tests that reload a
        // score put their symbol. An object with the right tag but another class gives null rather
        // than a bad pointer.
        for (CScoreObject* object : score.GetPart(0)->GetGrid()->GetStaff(0)->GetLongChunks())
            if (object->GetTypeTag() == tag) return dynamic_cast<CLongChunkData*>(object);
        return nullptr;
    }
    gridtest::Document doc;
    CScore score;
    bool loaded = false;
};

// A vector of chord pointers does not convert to a vector of object pointers, so the range
// constructor converts them one by one.
std::vector<CScoreObject*> Objects(std::initializer_list<CStemChunk*> chords) {
    return std::vector<CScoreObject*>(chords.begin(), chords.end());
}

// ---------------------------------------------------------------- what a completion needs

TEST(EditorSpans, ASlurNeedsTwoChordsOnTheCurrentStaff) {
    struct Case {
        int onCurrent, onOther;
        bool made;
    };
    // The 1 + 1 case holds two chords in total and still makes no slur, which shows that chords on
    // the other staff do not count. In 2 + 1 the extra chord does no harm and gets no slur on its
    // own staff.
    const Case cases[] = {{1, 0, false}, {1, 1, false}, {2, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.onCurrent << " + " << c.onOther);
        Staves s(2);
        std::vector<CScoreObject*> objects;
        for (int i = 0; i < c.onCurrent; ++i) objects.push_back(s.Chord(0, 0, 0x1000 + 0x2000 * i, {kG4}));
        for (int i = 0; i < c.onOther; ++i) objects.push_back(s.Chord(1, 0, 0x1000 + 0x2000 * i, {kG4}));
        s.Ready(0);
        s.editor.CompleteSlur(s.Select(objects, false), false);
        EXPECT_EQ(s.Spans(0, tags::kSlurData).size(), c.made ? 1u : 0u);
        EXPECT_TRUE(s.Spans(1, tags::kSlurData).empty());
        // A refused completion must leave no empty step in the undo list.
        EXPECT_EQ(s.Steps(), c.made ? 1u : 0u);
    }
}

TEST(EditorSpans, ATupletAcrossABarlineCreatesNothing) {
    Staves s;
    // The chords lie in neighbouring bars, late in the first and early in the second. Two chords
    // are enough for a tuplet within one bar, as the file test shows, so the barline is what stops
    // this one.
    CStemChunk* a = s.Chord(0, 0, 0x6000, {kG4}, kEighth);
    CStemChunk* b = s.Chord(0, 1, 0x1000, {kG4}, kEighth);
    s.Ready();
    s.editor.CompleteTuplet(s.Select(Objects({a, b}), false), 16499, 0, 0, false);
    EXPECT_TRUE(s.Spans(0, tags::kTupletData).empty());
    EXPECT_EQ(s.Steps(), 0u);
}

TEST(EditorSpans, AnArpeggioBandWithoutNotesCreatesNothing) {
    Staves s;
    CStemChunk* a = s.Chord(0, 0, 0x1000, {kG4});
    s.Ready();
    // The chord is selected, not its heads.
    s.editor.CompleteArpeggio(s.Select(Objects({a}), false), false);
    // An arpeggio hangs on the slice of its chord and not among the staff's spanning symbols, so
    // Spans() is no use for this check.
    EXPECT_EQ(a->GetSlice()->GetArpeggio(), nullptr);
    EXPECT_EQ(s.Steps(), 0u);
}

// ---------------------------------------------------------------- placement

TEST(EditorSpans, AHairpinSitsFiveStepsBeyondItsNotesButClearOfTheStaff) {
    struct Case {
        int tool;
        bool upwards;
        std::int32_t low, high;
        std::int32_t y;
        int kind;
        std::int32_t name;
    };
    // A step is 256 units, so 1280 is five steps. Row one: 0x87FFC less five is 0x87FF7, already
    // below the limit 0x87FFA, so the notes decide. Row two: 0x88002 less five is 0x87FFD, too
    // close to the staff, so the limit 0x87FFA00 applies. Row three: 0x88008 plus five is 0x8800D,
    // short of 0x8800E, so the limit applies again. Row four: 0x8800C plus five is 0x88011, and
    // the notes decide.
    const Case cases[] = {
        // Dragged upwards: below; over low notes five steps under the lowest one.
        {16504, true, 0x87FFC, kG4, Position(0x87FFC) - 1280, 1, 44062},
        // Over notes on the staff no higher than six steps under the bottom line.
        {16505, true, kG4, kTopLine, 0x87FFA00, 2, 44064},
        // Dragged downwards: above; six steps over the top line at the least.
        {16504, false, kG4, kTopLine, 0x8800E00, 1, 44062},
        {16505, false, kG4, 0x8800C, Position(0x8800C) + 1280, 2, 44064},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tool << (c.upwards ? " up" : " down"));
        Staves s;
        CStemChunk* a = s.Chord(0, 0, 0x1000, {c.low});
        CStemChunk* b = s.Chord(0, 0, 0x5000, {c.high});
        s.Ready();
        // The later chord is put in first on purpose: the hairpin must still start at the earlier
        // one, whatever order the objects were added in.
        s.editor.CompleteHairpin(s.Select(Objects({b, a}), c.upwards), c.tool, false);
        const auto spans = s.Spans(0, tags::kHairpinData);
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0]->GetBasePitch(), c.y);
        EXPECT_EQ(spans[0]->GetKind(), c.kind);
        EXPECT_EQ(s.LastStepName(), c.name);
        // From just before the first chord to just after the last.
        ASSERT_TRUE(spans[0]->GetStartAnchor() && spans[0]->GetEndAnchor());
        // One unit of room at each end places both chords strictly between the anchors: 0x0FFF
        // before the chord at 0x1000, and 0x5001 after the one at 0x5000.
        EXPECT_EQ(spans[0]->GetStartAnchor()->GetPosition(), 0x1000 - 1);
        EXPECT_EQ(spans[0]->GetEndAnchor()->GetPosition(), 0x5000 + 1);
    }
}

TEST(EditorSpans, AnOttavaGoesThreeStepsAboveOrFiveBelowByTheBandsDirection) {
    struct Case {
        int tool;
        bool upwards;
        std::int32_t y;
        int kind;
    };
    // Notes from four steps below the bottom line to seven above the top line.
    const Case cases[] = {
        {16546, false, Position(0x8800F) + 768, 5},
        {16547, true, Position(0x87FFC) - 1280, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        Staves s;
        // The lowest note is in the first chord and the highest in the second, so the height is
        // right only if both chords are searched. Above, 0x8800F plus three steps gives 0x8801200;
        // below, 0x87FFC less five gives 0x87FF700.
        CStemChunk* a = s.Chord(0, 0, 0x1000, {0x87FFC, kG4});
        CStemChunk* b = s.Chord(0, 1, 0x1000, {0x8800F});
        s.Ready();
        s.editor.CompleteOttavaLine(s.Select(Objects({a, b}), c.upwards), c.tool, false);
        const auto spans = s.Spans(0, tags::kOctaveData);
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0]->GetBasePitch(), c.y);
        EXPECT_EQ(spans[0]->GetKind(), c.kind);
        EXPECT_EQ(spans[0]->GetStartAnchor()->GetMeasure(), s.Measure(0, 0));
        // Unlike a tuplet, the line may cross a barline, so its two anchors lie in different
        // measures.
        EXPECT_EQ(spans[0]->GetEndAnchor()->GetMeasure(), s.Measure(0, 1));
    }
}

TEST(EditorSpans, ATrillGoesAboveWhicheverWayTheBandWasDrawn) {
    Staves s;
    CStemChunk* a = s.Chord(0, 0, 0x1000, {0x8800C});
    s.Ready();
    // The band is drawn upwards, which would send a hairpin or an ottava below the notes. The
    // trill still lands three steps over the head, at 0x8800F00, and a single chord is enough for
    // it.
    s.editor.CompleteTrillLine(s.Select(Objects({a}), true), false);
    const auto spans = s.Spans(0, tags::kTrillData);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0]->GetBasePitch(), Position(0x8800C) + 768);
}

TEST(EditorSpans, ASlurCurvesUnderItsNotesWhenTheBandWasDrawnUpwards) {
    for (bool upwards : {false, true}) {
        SCOPED_TRACE(upwards);
        Staves s;
        CStemChunk* a = s.Chord(0, 0, 0x1000, {kG4});
        CStemChunk* b = s.Chord(0, 0, 0x5000, {kTopLine});
        s.Ready();
        s.editor.CompleteSlur(s.Select(Objects({a, b}), upwards), false);
        const auto spans = s.Spans(0, tags::kSlurData);
        ASSERT_EQ(spans.size(), 1u);
        // GetEndHeight(true) is the end at the first chord and false the end at the last. 512
        // units are two steps, so for the G4 end the height is 0x8800000 with an upward band and
        // 0x8800400 with a downward one. Each end follows its own chord, with no common height.
        auto* slur = static_cast<CSlurChunkData*>(spans[0]);
        // Half a line distance beyond the outer note of each end.
        EXPECT_EQ(slur->GetEndHeight(true), upwards ? Position(kG4) - 512 : Position(kG4) + 512);
        EXPECT_EQ(slur->GetEndHeight(false), upwards ? Position(kTopLine) - 512 : Position(kTopLine) + 512);
    }
}

// ---------------------------------------------------------------- tuplets and arpeggios

TEST(EditorSpans, ATupletTakesTheNumbersAndTextOfItsTool) {
    struct Case {
        int tool, first, second;
        std::int32_t number, ratio;
        const char* text;
    };
    // The first six tools carry their own numbers and are given 0 and 0; 16503 takes its pair from
    // the arguments, and its text shows both numbers instead of one.
    const Case cases[] = {
        {16498, 0, 0, 2, 3, "2"},   {16499, 0, 0, 3, 2, "3"}, {16500, 0, 0, 4, 3, "4"},
        {16501, 0, 0, 5, 4, "5"},   {16502, 0, 0, 6, 4, "6"}, {16561, 0, 0, 7, 4, "7"},
        {16503, 5, 3, 5, 3, "5:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // Auto-Beaming beams the measure again within the step.
        PaletteScope palette(c.tool == 16499 ? MODE_INSERT | MODE_AUTO_BEAMING : MODE_INSERT);
        // The palette mode is set before the fixture is built and is still in force during the
        // completion, which reads it to decide about beaming.
        Staves s;
        CStemChunk* a = s.Chord(0, 0, 0x1000, {kG4}, kEighth);
        CStemChunk* b = s.Chord(0, 0, 0x2000, {kG4}, kEighth);
        CStemChunk* d = s.Chord(0, 0, 0x3000, {kG4}, kEighth);
        s.Ready();
        s.editor.CompleteTuplet(s.Select(Objects({a, b, d}), false), c.tool, c.first, c.second, false);
        const auto spans = s.Spans(0, tags::kTupletData);
        ASSERT_EQ(spans.size(), 1u);
        auto* tuplet = static_cast<CTupletChunkData*>(spans[0]);
        EXPECT_EQ(tuplet->GetNumber(), c.number);
        EXPECT_EQ(tuplet->GetRatio(), c.ratio);
        EXPECT_EQ(tuplet->GetText(), c.text);
        // The tuplet answers the tool that made it.
        ASSERT_FALSE(tuplet->GetPieces().empty());
        EXPECT_EQ(tuplet->GetPieces().front()->GetToolId(), c.tool);
        EXPECT_EQ(tuplet->GetParam(0), tuplet->GetParam(1));
        EXPECT_EQ(tuplet->GetMembers().size(), 3u);
        EXPECT_EQ(s.LastStepName(), 44081);
        EXPECT_EQ(s.Steps(), 1u);
        // Chord() makes no beams, so a beam on the first chord can only come from the completion,
        // and the step count of 1 above shows that beaming added no second step.
        EXPECT_EQ(a->GetBeam() != nullptr, c.tool == 16499);
    }
}

TEST(EditorSpans, AnArpeggioOverAChordInEachOfTwoStavesIsTwoConnectedArpeggios) {
    for (bool upwards : {false, true}) {
        SCOPED_TRACE(upwards);
        Staves s(2);
        // The heads are not created in order of pitch, so the top and bottom steps checked below
        // must be found by comparing them, not by taking the first and last.
        CStemChunk* upper = s.Chord(0, 0, 0x1000, {kG4, kTopLine, 0x88005});
        CStemChunk* lower = s.Chord(1, 0, 0x1000, {kBottomLine, 0x88003});
        // The cursor is on the lower staff, yet the upper one gets its arpeggio too: this
        // completion is not held to the current staff as the slur is.
        s.Ready(1);
        // The lower chord's heads go in first, while the finished chain must still run from the
        // upper staff to the lower.
        std::vector<CScoreObject*> heads;
        for (CStemChunk* chord : {lower, upper})
            for (CNoteChunk* head : chord->GetNotes()) heads.push_back(head);
        // Built after Ready() and before the edit, so that the undone score is compared with the
        // state just before the completion. The checks follow the same order as the actions:
        // Edited(), then Undone(), then Redone().
        lytest::UndoBytes bytes(s.score);
        s.editor.CompleteArpeggio(s.Select(heads, upwards), false);
        CArpeggioChunk* top = upper->GetSlice()->GetArpeggio();
        CArpeggioChunk* bottom = lower->GetSlice()->GetArpeggio();
        ASSERT_TRUE(top && bottom);
        EXPECT_EQ(top->GetNext(), bottom);
        EXPECT_EQ(bottom->GetPrevious(), top);
        EXPECT_EQ(top->GetTopStep(), kTopLine);
        EXPECT_EQ(top->GetBottomStep(), kG4);
        EXPECT_EQ(bottom->GetTopStep(), 0x88003);
        EXPECT_EQ(bottom->GetBottomStep(), kBottomLine);
        // Dragged downwards the arpeggio is played downwards: its arrow is drawn.
        EXPECT_EQ(top->GetKind(), upwards ? 0 : 1);
        EXPECT_EQ(s.Steps(), 1u);
        EXPECT_EQ(s.LastStepName(), 44118);
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(s.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        ASSERT_TRUE(s.undoable.undo.Redo());
        EXPECT_TRUE(bytes.Redone());
    }
}

// ---------------------------------------------------------------- pedal lines

TEST(EditorSpans, APedalLineRunsBetweenTheBandsCornersAtItsLowerHeight) {
    struct Case {
        int tool, kind;
    };
    for (const Case& c : {Case{16534, 8}, Case{16535, 7}}) {
        SCOPED_TRACE(c.tool);
        Staves s;
        // The score has no chords here: a pedal line is placed by the band alone and needs no
        // notes.
        s.Ready();
        CSelectionRect band;
        // The drag starts at the right and ends at the lower left, so the line must sort its
        // corners. The pedal steps come out in bar order, 0 then 1, although bar 1 was touched
        // first.
        band.Init(s.At(s.BarMiddle(1), 0x87FFC));
        band.MoveTo(s.At(s.BarMiddle(0), 0x87FF8));
        s.editor.CompletePedalLine(&band, c.tool, true);
        const auto spans = s.Spans(0, tags::kPedalLineData);
        ASSERT_EQ(spans.size(), 1u);
        auto* line = static_cast<CLongPedalChunkData*>(spans[0]);
        EXPECT_EQ(line->GetKind(), c.kind);
        EXPECT_EQ(line->GetBasePitch(), Position(0x87FF8));
        // The hook spans the height of the band: 0x87FFC less 0x87FF8 is four steps. The lower
        // corner alone gives the base.
        EXPECT_EQ(line->GetHookHeight(), 4 * 256);
        EXPECT_TRUE(line->IsFlagged());
        ASSERT_EQ(line->GetSteps().size(), 2u);
        EXPECT_EQ(line->GetSteps()[0]->GetMeasure(), s.Measure(0, 0));
        EXPECT_EQ(line->GetSteps()[1]->GetMeasure(), s.Measure(0, 1));
        EXPECT_EQ(s.LastStepName(), 44131);
    }
}

TEST(EditorSpans, APedalToolClickedWithoutDraggingCreatesNothing) {
    Staves s;
    s.Ready();
    CSelectionRect band;
    band.Init(s.At(s.BarMiddle(1), 0x87FFC));
    // Both corners share one x and differ by four steps in height, so vertical movement by itself
    // does not count as dragging out a line.
    band.MoveTo(s.At(s.BarMiddle(1), 0x87FF8));
    s.editor.CompletePedalLine(&band, 16535, false);
    EXPECT_TRUE(s.Spans(0, tags::kPedalLineData).empty());
    EXPECT_EQ(s.Steps(), 0u);
}

// The pedal tool clicked on a line of pedal steps adds a step where it was clicked, one undo step.
TEST(EditorSpans, ThePedalToolOnAPedalLineAddsAStepThere) {
    PaletteScope palette(MODE_INSERT);
    // ApplyTool() below is given no tool number, so the tool has to be the one checked in the
    // palette.
    PaletteScope::Check(16534);
    Staves s;
    s.Ready();
    CSelectionRect band;
    band.Init(s.At(s.BarMiddle(0), 0x87FFC));
    band.MoveTo(s.At(s.BarMiddle(2), 0x87FF8));
    s.editor.CompletePedalLine(&band, 16534, false);
    const auto spans = s.Spans(0, tags::kPedalLineData);
    ASSERT_EQ(spans.size(), 1u);
    auto* line = static_cast<CLongPedalChunkData*>(spans[0]);
    // The new line has no hit rectangle until the score is laid out and drawn again; without this
    // the search below would find nothing.
    s.Ready();
    // The line's piece in the second bar.
    LineStaff* row = s.editor.GetCurrentRow();
    HitRect* piece = nullptr;
    // The row's hit list holds pool indexes, and an entry counts only if it resolves to a
    // rectangle whose chunk is a pedal piece in the second bar. That bar lies between the line's
    // two ends, so it has no pedal step yet.
    for (std::int32_t index : row->GetMainHits())
        if (HitRect* r = row->GetHitPool()->Get(index))
            if (auto* chunk = dynamic_cast<CLongPedalChunk*>(r->chunk);
                chunk && chunk->GetMeasure() == s.Measure(0, 1))
                piece = r;
    ASSERT_NE(piece, nullptr);
    const std::int32_t x = s.BarMiddle(1);
    // The rectangle's edges are in 256ths of a step while At() wants whole steps, so the shift
    // undoes Position(): 0x87FF900 becomes 0x87FF9.
    const ScaledSize point = s.At(x, ((piece->top + piece->bottom) / 2) >> 8);
    // Taken with the line already there, so undoing must lead back to a line of two steps and not
    // to an empty staff.
    lytest::UndoBytes bytes(s.score);
    // Tracking the point first is what sets the hover; the assertion makes sure the click really
    // meets something before the tool is applied.
    s.editor.TrackPoint(point, false, 0);
    ASSERT_NE(s.editor.GetHover(), nullptr);
    s.editor.ApplyTool(point, true);
    ASSERT_EQ(line->GetSteps().size(), 3u);
    // The new step must sit between the two old ones, not at the end of the list.
    const CLongPedalStepChunk* middle = line->GetSteps()[1];
    EXPECT_EQ(middle->GetMeasure(), s.Measure(0, 1));
    // The middle of the bar's content.
    EXPECT_NEAR(middle->GetPosition(), 0x4000, 2);
    // One step for drawing the line and one for the click.
    EXPECT_EQ(s.Steps(), 2u);
    EXPECT_EQ(s.LastStepName(), 44131);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    // The undo takes back the added step alone, and the line object found before the edit is still
    // the one being read.
    EXPECT_EQ(line->GetSteps().size(), 2u);
}

// ---------------------------------------------------------------- undo and the file

TEST(EditorSpans, EachCompletionIsOneUndoStepAndItsSymbolSurvivesTheFile) {
    struct Case {
        const char* name;
        TypeTag tag;
        int kind;
        // The name id expected for the undo step, not a staff step.
        std::int32_t step;
        // Wraps completions with different arguments in one signature. Each row passes true as the
        // last argument, which the IsFlagged() checks on the symbol and on its reloaded copy rely
        // on.
        std::function<void(Staves&, CScoreSelection*)> complete;
    };
    // A tag does not always identify the tool: the two crescendo lines share one, as do the three
    // tempo lines, so the kind has to be checked as well.
    const Case cases[] = {
        {"slur", tags::kSlurData, 0, 44054,
         [](Staves& s, CScoreSelection* x) { s.editor.CompleteSlur(x, true); }},
        {"hairpin", tags::kHairpinData, 2, 44064,
         [](Staves& s, CScoreSelection* x) { s.editor.CompleteHairpin(x, 16505, true); }},
        {"crescendo", tags::kCrescendoData, 1, 44062,
         [](Staves& s, CScoreSelection* x) { s.editor.CompleteCrescendoLine(x, 16506, true); }},
        {"decrescendo", tags::kCrescendoData, 2, 44064,
         [](Staves& s, CScoreSelection* x) { s.editor.CompleteCrescendoLine(x, 16507, true); }},
        {"ritenuto", tags::kAccelerandoData, 9, 44056,
         [](Staves& s, CScoreSelection* x) { s.editor.CompleteTempoLine(x, 16526, true); }},
        {"accelerando", tags::kAccelerandoData, 3, 44058,
         [](Staves& s, CScoreSelection* x) { s.editor.CompleteTempoLine(x, 16527, true); }},
        {"decelerando", tags::kAccelerandoData, 4, 44060,
         [](Staves& s, CScoreSelection* x) { s.editor.CompleteTempoLine(x, 16552, true); }},
        {"ottava", tags::kOctaveData, 5, 44072,
         [](Staves& s, CScoreSelection* x) { s.editor.CompleteOttavaLine(x, 16546, true); }},
        {"trill", tags::kTrillData, 0, 44076,
         [](Staves& s, CScoreSelection* x) { s.editor.CompleteTrillLine(x, true); }},
        {"tuplet", tags::kTupletData, 0, 44081,
         [](Staves& s, CScoreSelection* x) { s.editor.CompleteTuplet(x, 16503, 2, 3, true); }},
    };
    PaletteScope palette(MODE_INSERT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps the undo count and the list of spans free of what
        // earlier rows made.
        Staves s;
        CStemChunk* a = s.Chord(0, 0, 0x1000, {kG4}, kEighth);
        CStemChunk* b = s.Chord(0, 0, 0x3000, {kTopLine}, kEighth);
        s.Ready();
        // Tempo lines cover slices, the others chords.
        const bool slices = c.tag == tags::kAccelerandoData;
        std::vector<CScoreObject*> objects =
            slices ? std::vector<CScoreObject*>{a->GetSlice(), b->GetSlice()} : Objects({a, b});
        lytest::UndoBytes bytes(s.score);
        c.complete(s, s.Select(objects, true));
        ASSERT_EQ(s.Steps(), 1u);
        EXPECT_EQ(s.LastStepName(), c.step);
        const auto spans = s.Spans(0, c.tag);
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0]->GetKind(), c.kind);
        // The chords' voice, shared by both.
        if (!slices) EXPECT_EQ(spans[0]->GetVoice(), a->GetVoice());
        EXPECT_TRUE(spans[0]->IsFlagged());
        // Kept as a plain value for the comparison with the reloaded copy below.
        const std::int32_t base = spans[0]->GetBasePitch();
        ASSERT_TRUE(bytes.Edited());

        // Saved and read back: the same symbol between the same anchors.
        Reloaded file(s.score);
        ASSERT_TRUE(file.loaded);
        CLongChunkData* copy = file.Span(c.tag);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetKind(), c.kind);
        EXPECT_EQ(copy->GetBasePitch(), base);
        EXPECT_TRUE(copy->IsFlagged());
        ASSERT_TRUE(copy->GetStartAnchor() && copy->GetEndAnchor());
        // The chords at 0x1000 and 0x3000 give anchors at 0x0FFF and 0x3001, and the one unit of
        // room must come back exactly.
        EXPECT_EQ(copy->GetStartAnchor()->GetPosition(), 0x1000 - 1);
        EXPECT_EQ(copy->GetEndAnchor()->GetPosition(), 0x3000 + 1);

        ASSERT_TRUE(s.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        // The byte comparison covers the whole score; this looks at the live staff, where the
        // symbol must be gone too.
        EXPECT_TRUE(s.Spans(0, c.tag).empty());
        ASSERT_TRUE(s.undoable.undo.Redo());
        EXPECT_TRUE(bytes.Redone());
    }
}

// Kept apart from the table above because a pedal line is completed from a band and not from a
// selection.
TEST(EditorSpans, APedalLineIsOneUndoStepAndSurvivesTheFile) {
    Staves s;
    s.Ready();
    CSelectionRect band;
    band.Init(s.At(s.BarMiddle(0), 0x87FFC));
    band.MoveTo(s.At(s.BarMiddle(2), 0x87FF6));
    lytest::UndoBytes bytes(s.score);
    s.editor.CompletePedalLine(&band, 16534, false);
    ASSERT_EQ(s.Steps(), 1u);
    ASSERT_TRUE(bytes.Edited());

    // Saved while the edit is in place, before the undo below takes the line away.
    Reloaded file(s.score);
    ASSERT_TRUE(file.loaded);
    auto* line = dynamic_cast<CLongPedalChunkData*>(file.Span(tags::kPedalLineData));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->GetKind(), 8);
    EXPECT_EQ(line->GetBasePitch(), Position(0x87FF6));
    // The band runs from 0x87FFC down to 0x87FF6, six steps, so the hook height read back is 1536
    // units.
    EXPECT_EQ(line->GetHookHeight(), 6 * 256);
    EXPECT_EQ(line->GetSteps().size(), 2u);

    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

}  // namespace editor_spans_test
