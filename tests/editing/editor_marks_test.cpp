// Articulations and fermatas on chords, and the marks placed in a bar, clicked with their tools
// on a laid-out staff.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "platform/gdi.h"
#include "records/typetags.h"
#include "score/objectfactory.h"
#include "symbols/dynamics.h"
#include "symbols/hit_parts.h"
#include "symbols/marks.h"
#include "symbols/note.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_marks.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_marks_test {

using editortest::PaletteScope;
using A = StemArticulations;

// The same ids go to PaletteScope::Check, SetArticulation, DeleteArticulation and
// InsertMeasureSymbol, so one number names a tool both on the palette and in a direct call. Tools
// that a single table needs are written there as plain numbers.
constexpr int kStaccato = 16434, kTenuto = 16435, kAccent = 16437, kFermata = 16439, kMordent = 16441;
constexpr int kTremolo3 = 16445, kTurn = 16548, kDownBow = 16549, kSforzato = 16516, kSforzando = 16517;
constexpr int kPiano = 16510, kFortissimo = 16514;

// An editor that shows the tempo controller.
struct TempoEditor : CScoreEditor {
    using CScoreEditor::CScoreEditor;
    // Sets the flag directly instead of going through a command, which is why the editor is
    // derived from here. The test that needs it calls this before SyncCursor and before the first
    // press.
    void ShowTempoController() {
        m_bTempoController = 1;
        SetControllerDisplay(0x23);
    }
};

// One treble staff of four 4/4 bars with a quarter G4 at the start of the first bar.
struct Staff : editortest::EditedStaff<editortest::RecordingHost, TempoEditor> {
    // The layout run comes after the chord is added, because the tests ask for the chord's hit
    // rectangle straight away. A test that adds more chords has to lay the score out again.
    Staff() {
        chord = AddChord(0, 0x400);
        Relayout();
    }
    // The placed marks of MEASURE.
    std::vector<CMeasureSimplePosChunk*> Marks(CMeasure* measure) const {
        // The result is a snapshot in the order of the bar's chunks. Anything that is not a placed
        // mark, such as a chord, fails the cast and is left out. After an edit, undo or redo, call
        // it again rather than keep pointers from an earlier list.
        std::vector<CMeasureSimplePosChunk*> marks;
        for (CScoreObject* object : measure->GetChunks())
            if (auto* mark = dynamic_cast<CMeasureSimplePosChunk*>(object)) marks.push_back(mark);
        return marks;
    }

    // Set by the constructor and not deleted here. It stands in bar 0 at position 0x400.
    CStemChunk* chord = nullptr;
};

// ---------------------------------------------------------------- articulations

TEST(EditorMarks, AnArticulationClickedAboveTheChordsMiddleGoesAboveAndBelowItBelow) {
    struct Case {
        int tool;
        bool above;
        int field;
        std::uint8_t value;
    };
    // For the ordinary marks the stored byte tells the side: 255 is above the chord and 1 is below
    // it. The last rows show the exceptions: a down bow clicked below still stores 255, and the
    // two sforzato tools share one field, with 1 and 2 telling them apart.
    const Case cases[] = {
        {kStaccato, true, A::kStaccato, 255},
        {kStaccato, false, A::kStaccato, 1},
        {kTenuto, true, A::kTenuto, 255},
        {kAccent, false, A::kAccent, 1},
        {kMordent, true, A::kMordent, 255},
        {kTurn, false, A::kTurn, 1},
        // Marks with a value of their own store it on either side.
        {kTremolo3, true, A::kTremolo, 3},
        {kDownBow, false, A::kBowing, 255},
        {kSforzato, true, A::kSforzato, 1},
        {kSforzando, false, A::kSforzato, 2},
    };
    // Each case gets its own palette scope and staff, so the step count starts at zero and no mark
    // from an earlier row can influence the next.
    for (const Case& c : cases) {
        PaletteScope palette(MODE_INSERT);
        PaletteScope::Check(c.tool);
        Staff s;
        ASSERT_TRUE(s.editor.SyncCursor());
        HitRect* hit = s.HitOf(s.chord);
        ASSERT_NE(hit, nullptr);
        // Hit rectangles keep staff positions: top is the lower edge, bottom the upper one.
        const std::int32_t x = (hit->left + hit->right) / 2;
        // The shift drops the 1/256 fraction of a step. A lower edge of 0x8800180 becomes 0x88001,
        // which lies just under the rectangle, so one is added to get 0x88002 inside it. An upper
        // edge of 0x8800A80 becomes 0x8800A, which is already inside.
        const std::int32_t step = c.above ? (hit->bottom >> 8) : (hit->top >> 8) + 1;
        const ScaledSize point = s.At(x, step);
        s.editor.TrackPoint(point, false, 0);
        // ApplyTool follows the tracking of the same point. If the hover were empty or another
        // chunk, the byte checks below would fail for a reason that has nothing to do with the
        // mark, so the test stops here.
        ASSERT_NE(s.editor.GetHover(), nullptr) << c.tool;
        ASSERT_EQ(s.editor.GetHover()->chunk, s.chord) << c.tool;
        s.editor.ApplyTool(point, true);
        EXPECT_EQ(s.chord->GetArticulations().bytes[std::size_t(c.field)], c.value)
            << c.tool << " " << c.above;
        // Setting an articulation is named 44041, whichever mark it is; taking one off is named
        // 44042 in the deletion tests below.
        EXPECT_EQ(s.LastStepName(), 44041) << c.tool;
        EXPECT_EQ(s.Steps(), 1u) << c.tool;
    }
}

// Mordent, inverted mordent and turn have a byte each, but a chord holds at most one of them:
// setting one zeroes the others. The calls go straight to SetArticulation, with the side as the
// last argument, so no palette or mouse point is involved.
TEST(EditorMarks, ATurnReplacesAMordentAndAnyOrnamentTheOthers) {
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    s.editor.SetArticulation(s.chord, kMordent, true);
    ASSERT_EQ(s.chord->GetArticulations().bytes[A::kMordent], 255);
    s.editor.SetArticulation(s.chord, kTurn, false);
    EXPECT_EQ(s.chord->GetArticulations().bytes[A::kTurn], 1);
    EXPECT_EQ(s.chord->GetArticulations().bytes[A::kMordent], 0);
    // Third ornament in a row: the mordent's 255 gave way to the turn's 1, and now the turn goes
    // back to 0 while the inverted mordent takes 255.
    s.editor.SetArticulation(s.chord, 16442, true);
    EXPECT_EQ(s.chord->GetArticulations().bytes[A::kInvertedMordent], 255);
    EXPECT_EQ(s.chord->GetArticulations().bytes[A::kTurn], 0);
    // Other marks stay beside an ornament.
    s.editor.SetArticulation(s.chord, kStaccato, false);
    s.editor.SetArticulation(s.chord, kMordent, false);
    EXPECT_EQ(s.chord->GetArticulations().bytes[A::kStaccato], 1);
    EXPECT_EQ(s.chord->GetArticulations().bytes[A::kInvertedMordent], 0);
    // A tool that is no articulation records nothing.
    const std::size_t steps = s.Steps();
    // A fermata is a value of the chord outside the articulation bytes (see GetFermata further
    // down), so this path has nothing to set and the step count must stay where it was.
    s.editor.SetArticulation(s.chord, kFermata, true);
    EXPECT_EQ(s.Steps(), steps);
}

TEST(EditorMarks, AnAccentClickedOnASelectedChordMarksEverySelectedChordInOneStep) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kAccent);
    Staff s;
    CStemChunk* second = s.AddChord(1, 0x400);
    CStemChunk* third = s.AddChord(2, 0x2000);
    CStemChunk* unselected = s.AddChord(3, 0x400);
    // The three chords were added after the constructor's layout run, so the score is laid out
    // again before the cursor and the hit rectangles are used.
    s.score.Paginate(nullptr);
    ASSERT_TRUE(s.editor.SyncCursor());
    for (CStemChunk* c : {s.chord, second, third}) c->Select();
    // Taken after the chords are in place and before the click, so that undo is measured against
    // exactly the score the user clicked on.
    lytest::UndoBytes bytes(s.score);

    HitRect* hit = s.HitOf(s.chord);
    ASSERT_NE(hit, nullptr);
    const ScaledSize point = s.At((hit->left + hit->right) / 2, (hit->bottom >> 8));
    s.editor.TrackPoint(point, false, 0);
    ASSERT_NE(s.editor.GetHover(), nullptr);
    ASSERT_EQ(s.editor.GetHover()->chunk, s.chord);
    s.editor.ApplyTool(point, true);
    // The click lies on the upper edge of the first chord, and the side found there goes to the
    // whole selection: the other two also get 255, although they were never pointed at.
    for (CStemChunk* c : {s.chord, second, third}) EXPECT_EQ(c->GetArticulations().bytes[A::kAccent], 255);
    EXPECT_EQ(unselected->GetArticulations().bytes[A::kAccent], 0);
    EXPECT_EQ(s.Steps(), 1u);
    EXPECT_EQ(s.LastStepName(), 44041);

    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    // One undo clears three chords, which could not happen if each chord had recorded a step of
    // its own.
    for (CStemChunk* c : {s.chord, second, third}) EXPECT_EQ(c->GetArticulations().bytes[A::kAccent], 0);
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(EditorMarks, DeletingAnArticulationClearsTheFieldOfItsTool) {
    struct Case {
        int tool;
        int field;
        std::uint8_t value;
        bool cleared;
    };
    // The tremolo rows show that the tool's stroke count need not match the stored value, because
    // both tools share one field. The sforzato field is different: DeleteArticulation leaves it as
    // it is and records no step.
    const Case cases[] = {
        {kStaccato, A::kStaccato, 255, true}, {kTenuto, A::kTenuto, 1, true},
        {kTurn, A::kTurn, 255, true},         {16442, A::kInvertedMordent, 1, true},
        {16443, A::kTremolo, 3, true},        {16446, A::kTremolo, 2, true},  // whatever the strokes
        {16550, A::kBowing, 255, true},       {kSforzato, A::kSforzato, 1, false},
        {kSforzando, A::kSforzato, 2, false},
    };
    for (const Case& c : cases) {
        Staff s;
        ASSERT_TRUE(s.editor.SyncCursor());
        A block = s.chord->GetArticulations();
        // The accent is a bystander. Since the whole block is compared afterwards, a deletion that
        // touched a second field would show up. In the tenuto row the block goes in with accent 1
        // and tenuto 1 and must come out with accent 1 and tenuto 0.
        block.bytes[A::kAccent] = 1;
        block.bytes[std::size_t(c.field)] = c.value;
        s.chord->SetArticulations(block);
        s.editor.DeleteArticulation(s.chord, c.tool);
        A expected = block;
        if (c.cleared) expected.bytes[std::size_t(c.field)] = 0;
        EXPECT_TRUE(s.chord->GetArticulations() == expected) << c.tool;
        // Writing the block with SetArticulations recorded nothing, so the count is the deletion's
        // alone: one step when a field was cleared, none otherwise.
        EXPECT_EQ(s.Steps(), c.cleared ? 1u : 0u) << c.tool;
        if (c.cleared) {
            EXPECT_EQ(s.LastStepName(), 44042) << c.tool;
        }
    }
}

TEST(EditorMarks, DeleteByGroupWithAnArticulationToolTakesThatMarkOffTheChord) {
    PaletteScope palette(MODE_DELETE_BY_GROUP);
    PaletteScope::Check(kStaccato);
    Staff s;
    A block = s.chord->GetArticulations();
    block.bytes[A::kStaccato] = 255;
    block.bytes[A::kTenuto] = 255;
    s.chord->SetArticulations(block);
    ASSERT_TRUE(s.editor.SyncCursor());
    HitRect* hit = s.HitOf(s.chord);
    ASSERT_NE(hit, nullptr);
    // The division binds before the shift, so this is the step of the middle height: edges
    // 0x8800100 and 0x8800900 give 0x8800500 and then 0x88005. The side does not matter for
    // deleting, unlike for inserting.
    s.DeleteAt(s.At((hit->left + hit->right) / 2, (hit->top + hit->bottom) / 2 >> 8));
    EXPECT_EQ(s.chord->GetArticulations().bytes[A::kStaccato], 0);
    // The tenuto on the same chord stays, because the checked tool and not the chord decides what
    // is removed.
    EXPECT_EQ(s.chord->GetArticulations().bytes[A::kTenuto], 255);
    EXPECT_EQ(s.LastStepName(), 44042);
}

// ---------------------------------------------------------------- fermatas

TEST(EditorMarks, AFermataGoesAboveOrBelowTheChordAndDeleteByGroupRemovesIt) {
    // The fermata has its own coding, different from the articulation bytes: -1 is above, 1 is
    // below and 0 is none. Setting it is step 44162 and removing it 44161.
    for (const bool above : {true, false}) {
        PaletteScope palette(MODE_INSERT);
        PaletteScope::Check(kFermata);
        Staff s;
        ASSERT_TRUE(s.editor.SyncCursor());
        HitRect* hit = s.HitOf(s.chord);
        ASSERT_NE(hit, nullptr);
        const std::int32_t x = (hit->left + hit->right) / 2;
        s.Click(s.At(x, above ? (hit->bottom >> 8) : (hit->top >> 8) + 1));
        EXPECT_EQ(s.chord->GetFermata(), above ? -1 : 1);
        EXPECT_EQ(s.LastStepName(), 44162);

        PaletteScope::Mode(MODE_DELETE_BY_GROUP);
        // The rectangle is looked up again after the edit instead of using the pointer from before
        // it. The x kept from the first lookup is a plain number and still points at the chord's
        // middle.
        hit = s.HitOf(s.chord);
        ASSERT_NE(hit, nullptr);
        s.DeleteAt(s.At(x, (hit->top + hit->bottom) / 2 >> 8));
        EXPECT_EQ(s.chord->GetFermata(), 0);
        EXPECT_EQ(s.LastStepName(), 44161);
    }
}

// ---------------------------------------------------------------- marks placed in a bar

TEST(EditorMarks, EachMarkToolPlacesItsKindAtTheClickInItsOwnStep) {
    struct Case {
        int tool;
        TypeTag tag;
        std::int32_t kind;
        std::int32_t step;
    };
    // Neighbouring tools follow a fixed offset in places: the rehearsal marks have kind = tool -
    // 16536, so 16541 gives 5 and 16545 gives 9. The pedal pair runs the other way, 16532 giving 1
    // and 16533 giving 0. Step names are mostly one per mark, but the rehearsal marks share 44039.
    const Case cases[] = {
        {16508, tags::kDynamics, 3, 44018},    {kPiano, tags::kDynamics, 5, 44020},
        {16512, tags::kDynamics, 7, 44023},    {16554, tags::kDynamics, 13, 44017},
        {16558, tags::kDynamics, 15, 44022},   {16518, tags::kTempoSymbol, 1, 44028},
        {16525, tags::kTempoSymbol, 8, 44035}, {16562, tags::kTempoSymbol, 9, 44185},
        {16532, tags::kPedal, 1, 44036},       {16533, tags::kPedal, 0, 44037},
        {16551, tags::kBreath, 0, 44038},      {16536, tags::kRehearsal, 0, 44039},
        {16541, tags::kRehearsal, 5, 44039},   {16545, tags::kRehearsal, 9, 44039},
    };
    for (const Case& c : cases) {
        PaletteScope palette(MODE_INSERT);
        PaletteScope::Check(c.tool);
        Staff s;
        // The click below uses step 0x8800D: the bottom line is 0x88000, the top line eight steps
        // higher at 0x88008, and five more make 0x8800D.
        ASSERT_TRUE(s.editor.SyncCursor());
        // Five steps above the top line of the staff.
        s.Click(s.At(s.BarMiddle(2), 0x8800D));
        const std::vector<CMeasureSimplePosChunk*> marks = s.Marks(s.Measure(2));
        ASSERT_EQ(marks.size(), 1u) << c.tool;
        auto* mark = dynamic_cast<CSimpleMeasureChunk*>(marks[0]);
        ASSERT_NE(mark, nullptr) << c.tool;
        EXPECT_EQ(mark->GetTypeTag(), c.tag) << c.tool;
        EXPECT_EQ(mark->GetKind(), c.kind) << c.tool;
        // The click's staff position: the own staff's flag, the step, no fraction.
        EXPECT_EQ(mark->GetPlacement(), 0x8800D00u) << c.tool;
        // The middle of the content: half the bar (a width of odd units truncates one lower).
        EXPECT_GE(mark->GetPosition(), 0x3FFF) << c.tool;
        EXPECT_LE(mark->GetPosition(), 0x4000) << c.tool;
        // The palette is in plain insert mode here; the next test adds MODE_HIDDEN_SYMBOLS and
        // gets flagged marks.
        EXPECT_FALSE(mark->IsFlagged()) << c.tool;
        EXPECT_EQ(s.Steps(), 1u) << c.tool;
        EXPECT_EQ(s.LastStepName(), c.step) << c.tool;
    }
}

TEST(EditorMarks, AMarkClickedBesideTheRowFallsIntoItsFirstOrLastBar) {
    PaletteScope palette(MODE_INSERT | MODE_HIDDEN_SYMBOLS);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    const std::vector<CMeasure*>& measures = s.Row()->GetMeasures();
    // With a single bar in the row, front and back would be the same bar and hold both marks, so
    // the counts of one below need at least two.
    ASSERT_GE(measures.size(), 2u);
    // The bar widths add up to the row's right end, measured from GetLeftX. The two insertions
    // then lie 500 units outside either end.
    std::int32_t rowWidth = 0;
    for (CMeasure* measure : measures) rowWidth += measure->GetBarWidth();
    s.editor.InsertMeasureSymbol(16551, s.Row()->GetLeftX() - 500, 0x87FF900, true, nullptr);
    s.editor.InsertMeasureSymbol(16551, s.Row()->GetLeftX() + rowWidth + 500, 0x87FF900, true, nullptr);
    ASSERT_EQ(s.Marks(measures.front()).size(), 1u);
    ASSERT_EQ(s.Marks(measures.back()).size(), 1u);
    // The position is held within the bar: a click left of the row becomes 0 and one right of it
    // 0x8000, the full width, on whose scale 0x4000 is the middle.
    EXPECT_EQ(s.Marks(measures.front())[0]->GetPosition(), 0);
    EXPECT_EQ(s.Marks(measures.back())[0]->GetPosition(), 0x8000);
    // Inserted in hidden-symbols mode: hidden.
    EXPECT_TRUE(s.Marks(measures.front())[0]->IsFlagged());
    EXPECT_EQ(s.Marks(measures.back())[0]->GetPlacement(), 0x87FF900u);
    // Another tool inserts nothing and records nothing.
    const std::size_t steps = s.Steps();
    // InsertMeasureSymbol wants an absolute x, so the row's left edge is added to BarMiddle,
    // whereas At takes BarMiddle as it is.
    s.editor.InsertMeasureSymbol(16528, s.Row()->GetLeftX() + s.BarMiddle(1), 0x87FF900, false, nullptr);
    EXPECT_TRUE(s.Marks(s.Measure(1)).empty());
    EXPECT_EQ(s.Steps(), steps);
}

TEST(EditorMarks, AnFfClickedOnAPIsPutInItsPlaceInOneUndoStep) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kPiano);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    s.Click(s.At(s.BarMiddle(1), 0x8800A));
    ASSERT_EQ(s.Marks(s.Measure(1)).size(), 1u);
    auto* piano = dynamic_cast<CDynaSymbolChunk*>(s.Marks(s.Measure(1))[0]);
    ASSERT_NE(piano, nullptr);
    const std::int32_t position = piano->GetPosition();
    ASSERT_EQ(piano->GetPlacement(), 0x8800A00u);

    // The p tool is switched off by hand before the ff tool is checked, so that one tool alone is
    // active for the second click.
    g_paletteSet.SetToolState(kPiano, 0);
    PaletteScope::Check(kFortissimo);
    lytest::UndoBytes bytes(s.score);
    // Placing the p has already recorded a step, so the replacement is counted from here.
    const std::size_t steps = s.Steps();
    HitRect* hit = s.HitOf(piano);
    ASSERT_NE(hit, nullptr);
    // Inside the p's rectangle, but left of the p and a step higher than it stands.
    const ScaledSize point = s.At(hit->left + 1, 0x8800B);
    s.editor.TrackPoint(point, false, 0);
    ASSERT_NE(s.editor.GetHover(), nullptr);
    ASSERT_EQ(s.editor.GetHover()->chunk, piano);
    s.editor.ApplyTool(point, true);

    const std::vector<CMeasureSimplePosChunk*> marks = s.Marks(s.Measure(1));
    ASSERT_EQ(marks.size(), 1u);
    auto* forte = dynamic_cast<CDynaSymbolChunk*>(marks[0]);
    ASSERT_NE(forte, nullptr);
    EXPECT_EQ(forte->GetKind(), 9);
    // Position and height come from the replaced p, not from the click: the click was at step
    // 0x8800B, yet the ff stands at 0x8800A00 like the p before it. Only the kind changes, from 5
    // to 9.
    EXPECT_EQ(forte->GetPosition(), position);
    EXPECT_EQ(forte->GetPlacement(), 0x8800A00u);
    EXPECT_EQ(s.Steps(), steps + 1);
    EXPECT_EQ(s.LastStepName(), 44025);

    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_EQ(s.Marks(s.Measure(1)).size(), 1u);
    // The mark is fetched from the bar again instead of trusting the pointer to the p that was
    // replaced.
    auto* back = dynamic_cast<CDynaSymbolChunk*>(s.Marks(s.Measure(1))[0]);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), 5);
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// ---------------------------------------------------------------- tempo points

TEST(EditorMarks, ATempoPointInTheBandSetsAHiddenQuarterTempoByItsHeight) {
    struct Case {
        std::int32_t position;
        std::int32_t bpm;  // 0: nothing is added
    };
    // The tempo is 30 plus the height above the band's bottom, in 1/256 steps, divided by 33 and
    // truncated. At 32 that adds 0, at 33 it adds 1. The top is 0x1600 = 5632 higher, which gives
    // 170 and so 200. Heights outside the band are dropped, not pulled to its ends.
    const Case cases[] = {
        {0x87FF900, 30},                       // the band's bottom, on the own staff
        {0x87FF900 + 33, 31},                  // 33/256 of a step higher
        {0x87FF900 + 32, 30}, {0x7FF900, 30},  // without staff bits
        {0x8800F00, 200},                      // the band's top
        {0x87FF8FF, 0},                        // just below the band
        {0x8800F01, 0},                        // just above it
    };
    for (const Case& c : cases) {
        Staff s;
        ASSERT_TRUE(s.editor.SyncCursor());
        // AddTempoPoint works inside a transaction opened by its caller. For the rejected heights
        // that transaction closes empty, and the step count shows that an empty one leaves nothing
        // to undo.
        s.undoable.transaction.Begin(63503);
        s.editor.AddTempoPoint(s.Row()->GetLeftX() + s.BarMiddle(1), c.position);
        s.undoable.transaction.End();
        std::vector<CTempoMarkChunk*> points;
        for (CScoreObject* object : s.Measure(1)->GetChunks())
            if (auto* mark = dynamic_cast<CTempoMarkChunk*>(object)) points.push_back(mark);
        if (c.bpm == 0) {
            EXPECT_TRUE(points.empty()) << std::hex << c.position;
            EXPECT_EQ(s.Steps(), 0u) << std::hex << c.position;
            continue;
        }
        ASSERT_EQ(points.size(), 1u) << std::hex << c.position;
        // The dots start at -1 because 0 is the expected answer; starting at 0 would hide a
        // GetTempo that never wrote them.
        std::int32_t unit = 0, dots = -1, bpm = 0;
        points[0]->GetTempo(unit, dots, bpm);
        EXPECT_EQ(unit, 4);
        EXPECT_EQ(dots, 0);
        EXPECT_EQ(bpm, c.bpm) << std::hex << c.position;
        EXPECT_TRUE(points[0]->IsFlagged());
        EXPECT_GE(points[0]->GetPosition(), 0x3FFF);
        EXPECT_LE(points[0]->GetPosition(), 0x4000);
        // The controller's scale follows the fastest tempo of the part.
        EXPECT_EQ(s.editor.GetFastestTempo(), c.bpm);
    }
}

TEST(EditorMarks, ATempoPointAtTheVeryStartOrEndOfABarIsIgnored) {
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    std::int32_t rowWidth = 0;
    for (CMeasure* measure : s.Row()->GetMeasures()) rowWidth += measure->GetBarWidth();
    // Left of the row the first bar's position is 0; right of it the last bar's is 0x8000.
    for (const std::int32_t x : {s.Row()->GetLeftX() - 200, s.Row()->GetLeftX() + rowWidth + 200}) {
        s.undoable.transaction.Begin(63503);
        // The height is well inside the band (it would give 84), so the missing point can be due
        // to x alone. Marks inserted at the same two ends are accepted, as the test of the clicks
        // beside the row shows.
        s.editor.AddTempoPoint(x, 0x8800000);
        s.undoable.transaction.End();
    }
    for (int bar = 0; bar < 4; ++bar)
        for (CScoreObject* object : s.Measure(bar)->GetChunks())
            EXPECT_EQ(dynamic_cast<CTempoMarkChunk*>(object), nullptr) << bar;
    EXPECT_EQ(s.Steps(), 0u);
}

TEST(EditorMarks, APressInTheTempoControllerSetsATempoPointInTheDragsStep) {
    PaletteScope palette(MODE_INSERT);
    Staff s;
    s.editor.ShowTempoController();
    ASSERT_TRUE(s.editor.SyncCursor());
    // The bottom line of the staff lies seven steps above the band's bottom: 30 + 7 * 256 / 33.
    s.editor.OnLButtonDown(s.At(s.BarMiddle(1), 0x88000), 0);
    // The release ends the drag, and with it the step. Its name, 63503, is the one the tests above
    // pass to Begin by hand.
    s.editor.OnLButtonUp();
    std::vector<CTempoMarkChunk*> points;
    for (CScoreObject* object : s.Measure(1)->GetChunks())
        if (auto* mark = dynamic_cast<CTempoMarkChunk*>(object)) points.push_back(mark);
    ASSERT_EQ(points.size(), 1u);
    std::int32_t unit = 0, dots = -1, bpm = 0;
    points[0]->GetTempo(unit, dots, bpm);
    // 7 * 256 is 1792, divided by 33 gives 54 after truncation, and 30 + 54 = 84.
    EXPECT_EQ(bpm, 84);
    EXPECT_TRUE(points[0]->IsFlagged());
    EXPECT_EQ(s.Steps(), 1u);
    EXPECT_EQ(s.LastStepName(), 63503);
}

}  // namespace editor_marks_test
