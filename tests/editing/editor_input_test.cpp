// The editor's mouse dispatch: the mode steps of a press in their order, the controller drags,
// nudging a handle, the bands with their auto-scroll, and the release that ends every drag.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "operations/edit_transaction.h"
#include "platform/desktop.h"
#include "platform/wnd.h"
#include "records/typetags.h"
#include "score/measure.h"
#include "symbols/marks.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_input_test {

using editortest::PaletteScope;

constexpr int kClusterTool = 16409;
constexpr int kLegatoTool = 16436;

// Records the click-mode actions it is asked for, in order.
struct Recorder : editortest::Editor {
    using editortest::Editor::Editor;
    void ToggleSymbolHidden(HitRect* hit) override { steps.push_back(hit ? "hide symbol" : "hide nothing"); }
    void ChangeSymbolVoice(const ScaledSize&) override { steps.push_back("voice"); }
    void PasteAtSymbol(HitRect*, bool replace) override { steps.push_back(replace ? "replace" : "paste"); }
    void PasteAtPoint(const ScaledSize&, bool replace) override {
        steps.push_back(replace ? "replace" : "paste");
    }
    CScoreSelection* SelectInBand(bool, bool) override {
        steps.push_back("select");
        return nullptr;
    }
    void AddTempoPoint(std::int32_t pageX, std::int32_t position) override {
        steps.push_back("tempo point");
        tempoPoint = {pageX, position};
    }
    // The graph in the line view.
    void ShowVelocity(bool on) {
        m_bVelocityController = on ? 1 : 0;
        SetControllerDisplay(0x13);
    }
    void ShowTempo(bool on) {
        m_bTempoController = on ? 1 : 0;
        SetControllerDisplay(0x23);
    }

    std::vector<std::string> steps;
    std::pair<std::int32_t, std::int32_t> tempoPoint{0, 0};
};

// The recording host, its view a window when a test gives it one.
struct Host : editortest::RecordingHost {
    CScrollZoomView* GetScrollView() override { return window ? window : &view; }
    CScrollZoomView* window = nullptr;
};

// STAVES staves of BARS bars laid out on letter pages, an undoable transaction and the editor at
// zoom 1 (100 page units a pixel).
struct Input : layouttest::LaidOut {
    Input(int staves, int bars) : LaidOut(staves, bars), edits(*this) {
        AddTrebleClefsAndCommonTime();
        Layout();
        editor.SetScale(1.0);
    }
    // The rows of the first line with their hit rectangles and handles.
    ScoreLine* FirstLine() {
        ScoreLine* line = Page(0)->GetLines()[0].get();
        line->UpdateStaves(false);
        return line;
    }
    // A point on ROW at page-unit x OFFSET from its left edge and on the staff step CODE.
    ScaledSize At(LineStaff* row, std::int32_t offset, std::int32_t code) {
        editor.CheckLayoutStamp();
        CScoreDrawContext& context = *editor.GetDrawContext();
        context.SelectStaff(row);
        const std::int32_t pageX = row->GetLeftX() + offset;
        ScaledSize point = ScaledSize::FromPixels(pageX / 100, context.StepCodeToY(code), 1.0);
        point.pageX = pageX;
        return point;
    }

    // A page-unit x on ROW between its bar lines, where no symbol stands.
    static std::int32_t Free(LineStaff* row) { return (row->GetRightX() - row->GetLeftX()) * 7 / 16; }

    layouttest::Undoable edits;
    Host host;
    Recorder editor{&score, &edits.transaction, &host};
};

constexpr std::int32_t kMiddleLine = 0x88004;
constexpr std::int32_t kTopLine = 0x88008;
constexpr std::int32_t kBelowStaff = 0x87FFC;

// A press acts on the staff row under it, also off the staff lines (below the staff), but not in
// the page's margins: there the row the mouse crossed last is left alone.
TEST(EditorInput, APressInThePageMarginActsOnNoRow) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(16510);  // p
    Input s(1, 4);
    LineStaff* row = s.FirstLine()->GetFirstStaff();
    auto dynamics = [&] {
        int count = 0;
        for (int bar = 0; bar < 4; ++bar)
            for (CMeasureChunk* chunk : s.Bar(bar)->GetMeasure(0)->GetChunks())
                count += chunk->GetTypeTag() == tags::kDynamics;
        return count;
    };
    CScoreDrawContext& context = *s.editor.GetDrawContext();
    s.editor.CheckLayoutStamp();
    const CPoint paper = context.GetPageOriginUnits(context.FindPage(s.Page(0)));
    const ScaledSize onStaff = s.At(row, Input::Free(row), kMiddleLine);
    // Half a margin from the paper's left and bottom edges (100 page units a pixel).
    ScaledSize leftMargin = onStaff;
    leftMargin.pageX = paper.x + 2286;
    leftMargin.x = leftMargin.pageX / 100;
    ScaledSize bottomMargin = onStaff;
    bottomMargin.y = (paper.y + s.Page(0)->GetPaperSize().cy - 2286) / 100;
    bottomMargin.pageY = bottomMargin.y * 100;
    struct Case {
        const char* where;
        ScaledSize point;
        int dynamics;
    };
    const Case cases[] = {
        {"on the staff", onStaff, 1},
        {"below the staff", s.At(row, Input::Free(row) / 2, kBelowStaff - 4), 2},
        {"in the left margin", leftMargin, 2},
        {"in the bottom margin", bottomMargin, 2},
    };
    for (const Case& c : cases) {
        s.editor.OnLButtonDown(c.point, MK_LBUTTON);
        s.editor.OnLButtonUp();
        EXPECT_EQ(dynamics(), c.dynamics) << c.where;
        EXPECT_EQ(s.edits.undo.UndoCount(), std::size_t(c.dynamics)) << c.where;
    }
}

TEST(EditorInput, ReleaseClosesEveryOpenStepEvenWhenTheNudgedObjectIsGone) {
    PaletteScope palette;
    PaletteScope::Mode(MODE_NUDGE);
    Input s(1, 4);
    CMeasure* measure = s.Bar(0)->GetMeasure(0);
    auto* breath = new CBreathChunk(++s.doc.counter);
    breath->SetPosition(0x1000);
    breath->AttachToMeasure(measure);
    LineStaff* row = s.FirstLine()->GetFirstStaff();
    ASSERT_NE(row, nullptr);

    // A drag on a handle whose object goes away on the way, inside a second, nested step.
    CEditTransaction& txn = s.edits.transaction;
    const ScaledSize point = s.At(row, Input::Free(row), kMiddleLine);
    for (std::int32_t i : row->GetLayoutRecords())
        if (LayoutRecord* r = row->GetLayoutPool()->Get(i); r && r->chunk == breath) {
            r->screenX = point.x;
            r->screenY = point.y;
        }
    EXPECT_TRUE(s.editor.OnLButtonDown(point, MK_LBUTTON));
    ASSERT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragNudge);
    txn.Begin(44001);
    breath->Delete(txn);
    s.Layout();
    ASSERT_EQ(txn.GetNesting(), 2);

    s.editor.OnLButtonUp();
    EXPECT_FALSE(txn.IsOpen());
    EXPECT_EQ(txn.GetNesting(), 0);
    EXPECT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragNone);
    ASSERT_EQ(s.edits.undo.UndoCount(), 1u);
    EXPECT_EQ(s.edits.undo.GetGroup(0)->GetNameId(), 44090);
}

TEST(EditorInput, ANudgedMarkFollowsTheMouseInOneStepThatUndoTakesBack) {
    PaletteScope palette;
    PaletteScope::Mode(MODE_NUDGE);
    Input s(1, 4);
    auto* breath = new CBreathChunk(++s.doc.counter);
    breath->SetPosition(0x1000);
    breath->AttachToMeasure(s.Bar(1)->GetMeasure(0));
    ASSERT_EQ(breath->GetPlacement(), ly::kPlacementAbove);
    const lytest::FileBytes before = lytest::SaveScore(s.score);
    LineStaff* row = s.FirstLine()->GetFirstStaff();
    ASSERT_NE(row, nullptr);

    // The handle as the page drew it: where the press lands.
    LayoutRecord* handle = nullptr;
    for (std::int32_t i : row->GetLayoutRecords())
        if (LayoutRecord* r = row->GetLayoutPool()->Get(i); r && r->chunk == breath) handle = r;
    ASSERT_NE(handle, nullptr);
    const ScaledSize press = s.At(row, handle->x, kMiddleLine);
    handle->screenX = press.x + 3;
    handle->screenY = press.y - 3;

    s.editor.OnLButtonDown(press, MK_LBUTTON);
    ASSERT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragNudge);
    EXPECT_EQ(s.edits.transaction.GetNesting(), 1);
    // Up to the top line: the mark stands on step 0x8008 of its own staff, fraction 0.
    const ScaledSize move = s.At(row, handle->x, kTopLine);
    EXPECT_TRUE(s.editor.OnMouseMove(move, MK_LBUTTON));
    EXPECT_EQ(breath->GetPlacement(), 0x8800800u);
    s.editor.OnLButtonUp();

    EXPECT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragNone);
    EXPECT_FALSE(s.edits.transaction.IsOpen());
    ASSERT_EQ(s.edits.undo.UndoCount(), 1u);
    EXPECT_EQ(s.edits.undo.GetGroup(0)->GetNameId(), 44090);
    ASSERT_TRUE(s.edits.undo.Undo());
    EXPECT_EQ(lytest::Differences(before, lytest::SaveScore(s.score)), "");
}

TEST(EditorInput, AVelocityDragStartsOnlyWithoutHandOrZoomMode) {
    PaletteScope palette;
    const struct {
        std::uint32_t mode;
        int kind;
        bool open;
        std::vector<std::string> steps;
    } table[] = {
        {MODE_VOICE, CScoreEditor::kDragVelocity, true, {}},
        {MODE_HAND | MODE_VOICE, CScoreEditor::kDragNone, false, {"voice"}},
        {MODE_ZOOM | MODE_VOICE, CScoreEditor::kDragZoom, false, {"voice"}},
    };
    for (const auto& row : table) {
        PaletteScope::Mode(row.mode);
        Input s(1, 4);
        s.editor.ShowVelocity(true);
        LineStaff* first = s.FirstLine()->GetFirstStaff();
        s.editor.OnLButtonDown(s.At(first, Input::Free(first), kMiddleLine), MK_LBUTTON);
        EXPECT_EQ(s.editor.GetDragKind(), row.kind) << std::hex << row.mode;
        EXPECT_EQ(s.edits.transaction.IsOpen(), row.open) << std::hex << row.mode;
        EXPECT_EQ(s.editor.steps, row.steps) << std::hex << row.mode;
        s.editor.OnLButtonUp();
        EXPECT_FALSE(s.edits.transaction.IsOpen());
        EXPECT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragNone);
    }
}

TEST(EditorInput, AVelocityDragAcrossTheRowSetsItsChordsInOneStep) {
    PaletteScope palette;
    PaletteScope::Mode(MODE_VOICE);
    Input s(1, 2);
    std::vector<CVerticalEventChunk*> slices;
    for (int k = 0; k < 4; ++k) {
        auto* slice = new CVerticalEventChunk(++s.doc.counter);
        slice->SetPosition(0x400 + k * 0x1C00);
        slice->AttachToMeasure(s.Bar(0)->GetMeasure(0));
        auto* chord = new CStemChunk(++s.doc.counter, 4, 0);
        chord->AttachToSlice(slice);
        chord->CreateNote(++s.doc.counter, 0x88002);
        slices.push_back(slice);
    }
    s.Bar(0)->RecomputeTimes();
    s.score.Paginate(nullptr);
    LineStaff* row = s.FirstLine()->GetFirstStaff();
    auto velocities = [&] {
        std::vector<std::int32_t> v;
        for (CVerticalEventChunk* slice : slices) v.push_back(slice->GetAverageVelocity());
        return v;
    };

    // In the background view the press is the tools'.
    s.editor.ShowVelocity(true);
    s.editor.SetControllerDisplay(0x11);
    s.editor.OnLButtonDown(s.At(row, 0, kTopLine + 20), MK_LBUTTON);
    EXPECT_NE(s.editor.GetDragKind(), CScoreEditor::kDragVelocity);
    s.editor.OnLButtonUp();

    // In the line view, a level drag above the graph's top over the whole row.
    s.editor.ShowVelocity(true);
    row = s.FirstLine()->GetFirstStaff();
    s.editor.OnLButtonDown(s.At(row, 0, kTopLine + 20), MK_LBUTTON);
    ASSERT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragVelocity);
    s.editor.OnMouseMove(s.At(row, row->GetRightX() - row->GetLeftX(), kTopLine + 20), MK_LBUTTON);
    s.editor.OnLButtonUp();
    EXPECT_EQ(velocities(), std::vector<std::int32_t>(4, 127));
    EXPECT_EQ(s.edits.undo.UndoCount(), 1u);
    ASSERT_TRUE(s.edits.undo.Undo());
    EXPECT_EQ(velocities(), std::vector<std::int32_t>(4, 85));
}

TEST(EditorInput, ATempoDragStartsOnTheFirstRowOfALineOnly) {
    PaletteScope palette;
    PaletteScope::Mode(MODE_VOICE);
    Input s(2, 4);
    s.editor.ShowTempo(true);
    ScoreLine* line = s.FirstLine();
    ASSERT_EQ(line->GetRows().size(), 2u);

    LineStaff* second = line->GetRows()[1].get();
    s.editor.OnLButtonDown(s.At(second, Input::Free(second), kMiddleLine), MK_LBUTTON);
    EXPECT_EQ(s.editor.GetCurrentRow(), line->GetRows()[1].get());
    EXPECT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragNone);
    EXPECT_FALSE(s.edits.transaction.IsOpen());
    EXPECT_TRUE(s.editor.steps.empty());

    // On the first row: the step opens and the first tempo point goes at the press, on the middle
    // line (step 0x8004 of the own staff, fraction 0).
    const ScaledSize press = s.At(line->GetFirstStaff(), Input::Free(line->GetFirstStaff()), kMiddleLine);
    s.editor.OnLButtonDown(press, MK_LBUTTON);
    EXPECT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragTempo);
    EXPECT_EQ(s.edits.transaction.GetNesting(), 1);
    EXPECT_EQ(s.editor.steps, std::vector<std::string>{"tempo point"});
    EXPECT_EQ(s.editor.tempoPoint, std::make_pair(press.pageX, 0x8800400));
    s.editor.OnLButtonUp();
    EXPECT_FALSE(s.edits.transaction.IsOpen());
}

// The hit rectangle of the first staff's start clef.
HitRect* ClefOf(LineStaff* row) {
    for (std::int32_t index : row->GetMainHits())
        if (HitRect* r = row->GetHitPool()->Get(index);
            r && r->chunk && r->chunk->GetTypeTag() == MakeTypeTag("clef"))
            return r;
    return nullptr;
}

TEST(EditorInput, InsertAndHiddenModesWithoutAToolHideTheSymbolOnce) {
    PaletteScope palette;
    PaletteScope::Mode(MODE_INSERT | MODE_HIDDEN_SYMBOLS);
    Input s(1, 4);
    LineStaff* row = s.FirstLine()->GetFirstStaff();
    HitRect* clef = ClefOf(row);
    ASSERT_NE(clef, nullptr);
    s.editor.OnLButtonDown(s.At(row, (clef->left + clef->right) / 2, ((clef->top + clef->bottom) / 2) >> 8),
                           MK_LBUTTON);
    EXPECT_EQ(s.editor.steps, std::vector<std::string>{"hide symbol"});
    s.editor.OnLButtonUp();
}

TEST(EditorInput, ASpanningToolClickInInsertAndHiddenModesLeavesTheSymbolAlone) {
    PaletteScope palette;
    PaletteScope::Mode(MODE_INSERT | MODE_HIDDEN_SYMBOLS);
    // With the Cluster tool checked too, the symbol under the mouse stays the hover where the
    // press finds none.
    PaletteScope::Check(kClusterTool);
    PaletteScope::Check(kLegatoTool);
    Input s(1, 4);
    LineStaff* row = s.FirstLine()->GetFirstStaff();
    HitRect* clef = ClefOf(row);
    ASSERT_NE(clef, nullptr);
    s.editor.CheckLayoutStamp();
    s.editor.SetHover(clef);
    s.editor.OnLButtonDown(s.At(row, (clef->left + clef->right) / 2, ((clef->top + clef->bottom) / 2) >> 8),
                           MK_LBUTTON);
    // The legato tool starts its band there; the hidden-symbols click is not taken.
    ASSERT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragSpan);
    ASSERT_NE(s.editor.GetBand(), nullptr);
    EXPECT_EQ(s.editor.steps, std::vector<std::string>{});
    s.editor.OnLButtonUp();
    EXPECT_EQ(s.editor.GetBand(), nullptr);
}

TEST(EditorInput, ThePressRunsTheModeStepsInTheirOrder) {
    PaletteScope palette;
    PaletteScope::Mode(MODE_PROPERTIES | MODE_HIDDEN_SYMBOLS | MODE_PASTE_REPLACE | MODE_PASTE | MODE_SELECT |
                       MODE_VOICE);
    Input s(1, 4);
    // The dialog of the staff, or of the barline under the mouse, shows nothing and lets the click
    // go on.
    CScoreEditor::SetStaffPropertiesHandler([&](CScoreEditor&, LineStaff&) {
        s.editor.steps.push_back("properties");
        return false;
    });
    CScoreEditor::SetPropertiesHandler(MakeTypeTag("brln"), [&](CScoreEditor&, HitRect&) {
        s.editor.steps.push_back("properties");
        return false;
    });
    LineStaff* row = s.FirstLine()->GetFirstStaff();
    s.editor.OnLButtonDown(s.At(row, Input::Free(row), kMiddleLine), MK_LBUTTON);
    CScoreEditor::SetStaffPropertiesHandler(nullptr);
    CScoreEditor::SetPropertiesHandler(MakeTypeTag("brln"), nullptr);
    EXPECT_EQ(s.editor.steps,
              (std::vector<std::string>{"voice", "select", "paste", "replace", "properties"}));
    EXPECT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragBandLeft);
    s.editor.OnLButtonUp();
}

// The editor's view as a window of 400 x 300 pixels of client over a plane of 5000 x 5000.
class InWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            top.CreateEx(0, nullptr, "View", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr));
        const int bar = GetSystemMetrics(SM_CXVSCROLL);
        // The window deletes itself when it is destroyed.
        view = new editortest::RecordingView;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                                 CRect(0, 0, 400 + bar, 300 + bar), &top, 1));
        view->SetScrollSizes(5000, 5000, 10, 10);
        s.host.window = view;
    }
    void TearDown() override {
        s.host.window = nullptr;
        top.DestroyWindow();
    }

    CWnd top;
    editortest::RecordingView* view = nullptr;
    Input s{1, 4};
};

TEST_F(InWindow, ASelectBandLastsFromPressToReleaseAndScrollsWhenItLeavesTheWindow) {
    PaletteScope palette;
    PaletteScope::Mode(MODE_SELECT);
    LineStaff* row = s.FirstLine()->GetFirstStaff();
    const ScaledSize press = s.At(row, Input::Free(row), kMiddleLine);
    const int scrollY = view->GetScrollPosition().y;
    ASSERT_LT(press.y - scrollY, 250);

    s.editor.OnLButtonDown(press, MK_LBUTTON);
    EXPECT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragBandLeft);
    ASSERT_NE(s.editor.GetBand(), nullptr);

    // Inside the window no timer runs; 40 pixels below it the auto-scroll timer does.
    ScaledSize inside = ScaledSize::FromPixels(press.x + 100, press.y + 50, 1.0);
    s.editor.OnMouseMove(inside, MK_LBUTTON);
    EXPECT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragBandLeft);
    EXPECT_FALSE(view->KillTimer(2));
    ScaledSize below = ScaledSize::FromPixels(press.x + 100, scrollY + 300 + 40, 1.0);
    s.editor.OnMouseMove(below, MK_LBUTTON);
    EXPECT_TRUE(view->KillTimer(2));
    // The band's corner stays two pixels inside the bottom edge.
    EXPECT_EQ(s.editor.GetBand()->GetCurrent().y, scrollY + 298);

    s.editor.OnMouseMove(below, MK_LBUTTON);
    s.editor.OnLButtonUp();
    EXPECT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragNone);
    EXPECT_EQ(s.editor.GetBand(), nullptr);
    EXPECT_FALSE(view->KillTimer(2));
}

}  // namespace editor_input_test
