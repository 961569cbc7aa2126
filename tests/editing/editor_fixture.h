#pragma once
// Laid-out scores of one or more parts with a score editor whose view is a fake: it records the
// scroll requests, the updates, the tool-cursor refreshes, the Go To dialog it was asked to run and
// the new views it was asked to open.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "editing/scroll_views.h"
#include "platform/gdi.h"
#include "score/layout_changes.h"
#include "score/objectfactory.h"
#include "score/part.h"
#include "score/score.h"
#include "symbols/hit_parts.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/layout/layout_fixture.h"

namespace editortest {

class RecordingView : public CScrollZoomView {
public:
    struct Scroll {
        int x, y, mode;
        bool mirror;
    };
    void OnDraw(CDC*) override {}
    void ScrollCentredOn(int x, int y, int mode, bool mirror) override {
        scrolls.push_back({x, y, mode, mirror});
    }
    std::vector<Scroll> scrolls;
};

struct RecordingHost : ly::IScoreEditorHost {
    CScrollZoomView* GetScrollView() override { return &view; }
    bool IsUpperPane() const override { return upper; }
    bool IsSplitPane() const override { return upper; }
    bool IsFullPageView() const override { return fullPage; }
    bool IsScorePlaying() const override { return playing; }
    CDC* GetEditDC() override { return nullptr; }
    void ReleaseEditDC(CDC*) override {}
    void UpdateAllViews(std::intptr_t hint) override { hints.push_back(hint); }
    void UpdateAllViewsWithDamage(const ly::LayoutDamage& damage) override { damaged.push_back(damage); }
    void RedrawView() override { ++redraws; }
    void RefreshToolCursor() override { ++cursorRefreshes; }
    bool RunGoToDialog(GoToRequest& request) override {
        asked.push_back(request);
        if (!answer) return false;
        return answer(request);
    }
    CScoreEditor* OpenNewView() override {
        ++newViews;
        return newEditor;
    }

    RecordingView view;
    bool upper = false;
    bool fullPage = false;
    bool playing = false;
    std::vector<std::intptr_t> hints;
    std::vector<ly::LayoutDamage> damaged;
    int redraws = 0;
    int cursorRefreshes = 0;
    int newViews = 0;
    CScoreEditor* newEditor = nullptr;
    std::vector<GoToRequest> asked;
    // Fills the dialog's answer; false cancels.
    std::function<bool(GoToRequest&)> answer;
};

// Every tool unchecked (and, when given, the mode word chosen) while it lives; the palette set's
// mode word and tool states are put back afterwards.
struct PaletteScope {
    PaletteScope() : mode(g_paletteSet.GetModeFlags()) {
        for (int id = kFirstTool; id <= kLastTool; ++id) {
            states.push_back(g_paletteSet.GetToolState(id));
            g_paletteSet.SetToolState(id, std::uint8_t(states.back() & ~TOOL_CHECKED));
        }
    }
    explicit PaletteScope(std::uint32_t modeBits) : PaletteScope() { Mode(modeBits); }
    ~PaletteScope() {
        g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
        for (int id = kFirstTool; id <= kLastTool; ++id)
            g_paletteSet.SetToolState(id, states[std::size_t(id - kFirstTool)]);
    }
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;
    static void Mode(std::uint32_t word) { g_paletteSet.SetModeFlags(0xFFFFFFFF, word); }
    // TOOL checked as a palette tool, or (not ON) cleared.
    static void Check(int tool, bool on = true) {
        g_paletteSet.SetToolState(tool, on ? TOOL_PALETTE | TOOL_CHECKED | TOOL_ENABLED : 0);
    }
    std::uint32_t mode;
    std::vector<std::uint8_t> states;
};

// Reaches the cursor fields a test prepares.
struct Editor : CScoreEditor {
    using CScoreEditor::CScoreEditor;
    void SetIndexes(int page, int line, int row = 0) {
        m_nPageIndex = page;
        m_nLineIndex = line;
        m_nRowIndex = row;
        m_nLayoutStamp = 0;
    }
    void SetHover(HitRect* hit) { m_pHover = hit; }
    void SetRow(LineStaff* row) { m_pRow = row; }
};

// PARTS parts, each of STAVES staves and BARS bars on letter pages, laid out, with an editor.
struct Parts : layouttest::LaidOut {
    Parts(int parts, int staves, int bars) : LaidOut(staves, bars) {
        for (int p = 1; p < parts; ++p) {
            auto* extra = new CPart(++doc.counter);
            score.AddPart(extra);
            extra->InitEmpty(&score);
            CSystemManager* extraGrid = extra->GetGrid();
            for (int s = 0; s < staves; ++s) extraGrid->AddStaff(0, CStaff::kNormal, s);
            for (int b = 0; b < bars; ++b)
                extraGrid->InsertSystemAt(b, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
            extra->GetPageTemplates() = part->GetPageTemplates();
        }
        for (int p = 0; p < score.GetPartCount(); ++p) ly::LayoutPages(*score.GetPart(p), false);
        editor.SetScale(1.0);
    }
    // The index in the score's page list of page PAGE of part PART.
    int PageIndex(int partIndex, int page) const {
        return score.IndexOfPage(score.GetPart(partIndex)->GetPage(page));
    }
    int LineCount(int pageIndex) const {
        return static_cast<int>(score.GetPages()[static_cast<std::size_t>(pageIndex)]->GetLines().size());
    }
    ScoreLine* Line(int pageIndex, int line) const {
        return score.GetPages()[static_cast<std::size_t>(pageIndex)]
            ->GetLines()[static_cast<std::size_t>(line)]
            .get();
    }

    RecordingHost host;
    Editor editor{&score, nullptr, &host};
};

// One treble staff (or STAVES) of BARS 4/4 bars, laid out at 100 % and drawn so that its rows have
// their hit rectangles; the editor (an EDITOR answering to a HOST) records into an undo list. A
// fixture that adds music calls Relayout afterwards.
template <class Host = RecordingHost, class EditorClass = CScoreEditor>
struct EditedStaff : layouttest::LaidOut {
    static constexpr std::int32_t kMiddleLine = 0x88004;
    static constexpr std::int32_t kSecondLine = 0x88002;  // G4 on a treble staff

    explicit EditedStaff(int bars = 4, int staves = 1) : LaidOut(staves, bars), undoable(*this) {
        ly::RegisterSymbolClasses();
        AddTrebleClefsAndCommonTime();
        Relayout();
    }
    void Relayout() {
        score.Paginate(nullptr);
        editor.SetScale(1.0);
        Draw();
    }
    void Draw() {
        CDC dc;
        if (ly::CreateMemoryDC(dc, 900, 1100)) editor.Draw(&dc, CRect(0, 0, 900, 1100));
    }
    // The staff's row on line LINE of the first page.
    LineStaff* Row(int line = 0) const {
        return Page(0)->GetLines()[static_cast<std::size_t>(line)]->GetFirstStaff();
    }
    CMeasure* Measure(int bar) const { return Bar(bar)->GetMeasure(0); }
    // The own hit rectangle of CHUNK on the first row (not one of its zones), null when none.
    HitRect* HitOf(const CChunk* chunk) {
        Draw();
        for (std::int32_t index : Row()->GetMainHits())
            if (HitRect* r = Row()->GetHitPool()->Get(index);
                r && r->chunk == chunk && ly::GetHitPart(*r) == 0)
                return r;
        return nullptr;
    }
    // A chord of a quarter G4 at POSITION of bar BAR, without an undo step.
    CStemChunk* AddChord(int bar, std::int32_t position) {
        auto* slice = new CVerticalEventChunk(++doc.counter);
        slice->SetPosition(position);
        slice->AttachToMeasure(Measure(bar));
        auto* chord = new CStemChunk(++doc.counter, 4, 0);
        chord->AttachToSlice(slice);
        chord->CreateNote(++doc.counter, kSecondLine);
        return chord;
    }
    // From the row's left edge, for a bar on the first line: the left edge of bar BAR and the
    // middle of its content.
    std::int32_t BarLeft(int bar) const {
        std::int32_t x = 0;
        for (int b = 0; b < bar; ++b) x += Measure(b)->GetBarWidth();
        return x;
    }
    std::int32_t BarMiddle(int bar) const {
        return BarLeft(bar) + Measure(bar)->GetContentLeft() + Measure(bar)->GetContentWidth() / 2;
    }
    // The point at X (from the row's left edge) on staff step STEP of the row of LINE.
    ScaledSize At(std::int32_t x, std::int32_t step = kMiddleLine, int line = 0) {
        CScoreDrawContext& context = *editor.GetDrawContext();
        context.SelectStaff(Row(line));
        ScaledSize point;
        point.pageX = Row(line)->GetLeftX() + x;
        point.y = context.StepCodeToY(step);
        return point;
    }
    // The mouse moves to POINT, then the button goes down there.
    void Click(const ScaledSize& point, bool primary = true) {
        Draw();
        editor.TrackPoint(point, false, 0);
        editor.ApplyTool(point, primary);
    }
    void DeleteAt(const ScaledSize& point) {
        Draw();
        editor.TrackPoint(point, false, 0);
        editor.DeleteByGroup(point);
    }
    std::size_t Steps() const { return undoable.undo.UndoCount(); }
    // The string id of the last undo step, 0 when there is none.
    std::int32_t LastStepName() const {
        const CUndoList& undo = undoable.undo;
        return undo.UndoCount() ? undo.GetGroup(undo.UndoCount() - 1)->GetNameId() : 0;
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    layouttest::Undoable undoable;
    Host host;
    EditorClass editor{&score, &undoable.transaction, &host};
};

}  // namespace editortest
