#pragma once
// A score open in its page view with the musician's hands on it: tools chosen by their commands,
// clicks at a bar's beat on a staff step, keys, and the score's bars, slices and marks to look at.
// Without the test framework, so that the benchmarks take the same steps.
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "platform/app_utils.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "records/typetags.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"
#include "symbols/marks.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace insertion_session {

// Staff steps of the clicked staff.
constexpr std::int32_t kBottomLine = 0x88000;
constexpr std::int32_t kSecondLine = 0x88002;
constexpr std::int32_t kMiddleLine = 0x88004;

struct ScoreView {
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = nullptr;
    CScoreEditor* editor = nullptr;
    int lastKind = 0;

    explicit ScoreView(CLyrano4Doc* document) : doc(document) {
        if (!doc) return;
        POSITION pos = doc->GetFirstViewPosition();
        view = dynamic_cast<CLyrano4View*>(doc->GetNextView(pos));
        editor = view ? view->GetEditor() : nullptr;
        ly::PumpMessages();
        if (Ready()) Paint();
        if (Ready()) lastKind = EndBarline(Grid()->GetSystemCount() - 1)->GetKind();
    }
    bool Ready() const { return doc && view && editor && doc->GetScore(); }

    CScore* Score() const { return doc->GetScore(); }
    CSystemManager* Grid() const { return Score()->GetPart(0)->GetGrid(); }
    CMeasure* Measure(int bar, int staff = 0) const { return Grid()->GetSystem(bar)->GetMeasure(staff); }
    CBarlineChunk* EndBarline(int bar) const { return Grid()->GetSystem(bar)->GetEndBarline(); }
    // The kind of the last barline when the view opened.
    int LastKindBefore() const { return lastKind; }

    std::vector<CVerticalEventChunk*> Slices(int bar, int staff = 0) const {
        std::vector<CVerticalEventChunk*> slices;
        for (CScoreObject* object : Measure(bar, staff)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(object)) slices.push_back(slice);
        return slices;
    }
    // The chord of the first slice of the first bar, or null.
    CStemChunk* Chord() const {
        const std::vector<CVerticalEventChunk*> slices = Slices(0);
        return slices.empty() ? nullptr : dynamic_cast<CStemChunk*>(slices[0]->GetVoiceChunk(0));
    }
    std::vector<CSimpleMeasureChunk*> Marks(int bar, TypeTag tag, int staff = 0) const {
        std::vector<CSimpleMeasureChunk*> marks;
        for (CScoreObject* object : Measure(bar, staff)->GetChunks())
            if (auto* mark = dynamic_cast<CSimpleMeasureChunk*>(object); mark && mark->GetTypeTag() == tag)
                marks.push_back(mark);
        return marks;
    }
    CChunk* Hover() const { return editor->GetHover() ? editor->GetHover()->chunk : nullptr; }

    // The staff row that shows MEASURE, or null.
    LineStaff* RowOf(const CMeasure* measure) const {
        for (const auto& page : Score()->GetPages())
            for (const auto& line : page->GetLines())
                for (const auto& row : line->GetRows())
                    for (CMeasure* m : row->GetMeasures())
                        if (m == measure) return row.get();
        return nullptr;
    }
    // The client point of row-relative x X on ROW at staff position POSITION (step x 256).
    CPoint PointOnRow(LineStaff* row, std::int32_t x, std::int32_t position) const {
        CScoreDrawContext& context = *editor->GetDrawContext();
        context.SelectStaff(row);
        const double scale = editor->GetScale();
        const CPoint scroll = view->GetScrollPosition();
        const int px = static_cast<int>((row->GetLeftX() + x) * scale * 0.01);
        const int py = context.StepToY(position);
        return CPoint(px - scroll.x + view->GetLeftBand(), py - scroll.y + view->GetTopBand());
    }
    // Row-relative x of EIGHTHS/8 of the content of bar BAR (a 4/4 quarter q at 2q + 1).
    std::int32_t BarX(int bar, int eighths, int staff = 0) const {
        const CMeasure* measure = Measure(bar, staff);
        LineStaff* row = RowOf(measure);
        std::int32_t x = 0;
        if (row)
            for (CMeasure* m : row->GetMeasures()) {
                if (m == measure) break;
                x += m->GetBarWidth();
            }
        return x + measure->GetContentLeft() + measure->GetContentWidth() * eighths / 16;
    }
    std::int32_t QuarterX(int bar, int q) const { return BarX(bar, 4 * q + 2); }
    // The client point at row-relative X in bar BAR's row on staff step STEP.
    CPoint PointInBar(int bar, std::int32_t x, std::int32_t step, int staff = 0) const {
        return PointOnRow(RowOf(Measure(bar, staff)), x, (step & 0xFFFF) << 8);
    }
    CPoint ClientPoint(std::int32_t x, std::int32_t step) const { return PointInBar(0, x, step); }
    // The hit rectangle of CHUNK on ROW (main or secondary list) without any of the flags NOTFLAGS.
    static const HitRect* HitOf(LineStaff* row, const CChunk* chunk, std::uint32_t notFlags = 0) {
        if (!row) return nullptr;
        for (const std::vector<std::int32_t>* list : {&row->GetMainHits(), &row->GetSecondaryHits()})
            for (std::int32_t index : *list)
                if (const HitRect* r = row->GetHitPool()->Get(index);
                    r && r->chunk == chunk && !(r->flags & notFlags))
                    return r;
        return nullptr;
    }
    std::int32_t HeadX() const {
        const CStemChunk* chord = Chord();
        const HitRect* r =
            chord && !chord->GetNotes().empty() ? HitOf(RowOf(Measure(0)), chord->GetNotes()[0]) : nullptr;
        return r ? (r->left + r->right) / 2 : -1;
    }
    // The middle of the drawing of bar BAR's end barline inside its line.
    CPoint BarlinePoint(int bar) const {
        LineStaff* row = RowOf(Measure(bar));
        const HitRect* r = HitOf(row, EndBarline(bar), ly::kHitLineOpening | ly::kHitLineClosing);
        if (!r) return CPoint(-1, -1);
        return PointOnRow(row, (r->left + r->right) / 2, (r->top + r->bottom) / 2);
    }

    // The tool chosen; a tool already checked stays so (its button again would clear it).
    void Tool(UINT id) const {
        if (g_paletteSet.IsToolCheckedAndEnabled(static_cast<int>(id))) return;
        view->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    // The view paints what is due: the hit rectangles of the mouse come from the drawing.
    void Paint() const {
        view->Invalidate();
        view->UpdateWindow();
        ly::PumpMessages();
    }
    // The tool's button pressed again when it is checked: it is cleared.
    void Release(UINT id) const {
        if (!g_paletteSet.IsToolCheckedAndEnabled(static_cast<int>(id))) return;
        view->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    void Move(CPoint p) const { view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y)); }
    // The left (or right) button goes down and up where the mouse is.
    void Press(CPoint p, bool right = false) const {
        const LPARAM at = MAKELPARAM(p.x, p.y);
        view->SendMessage(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, at);
        view->SendMessage(right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, at);
        ly::PumpMessages();
    }
    void Click(CPoint p, bool right = false) const {
        Paint();
        Move(p);
        Press(p, right);
    }
    void Type(const std::string& text) const {
        for (char c : text) view->SendMessage(WM_CHAR, static_cast<unsigned char>(c), 1);
        ly::PumpMessages();
    }
    void CtrlKey(char key) const {
        ly::SetKeyStateForTest(VK_CONTROL, true);
        MSG msg{view->m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(key), 1, 0};
        if (!AfxGetApp()->PreTranslateMessage(&msg)) view->SendMessage(WM_KEYDOWN, key, 1);
        ly::SetKeyStateForTest(VK_CONTROL, false);
        ly::PumpMessages();
    }
};

}  // namespace insertion_session
