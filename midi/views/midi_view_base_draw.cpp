// The view base's painting: one off-screen bitmap per paint with the ruler, the row headers, the
// grid, the selection and the measure rectangles, and the play cursor drawn on the window with an
// inverting pen so that it moves without a repaint.
#include <algorithm>
#include <cmath>

#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/views/midi_frame.h"
#include "midi/views/midi_view_base.h"
#include "midi/views/view_helpers.h"
#include "platform/cstring.h"

using midiview::Trunc;

namespace {

// One paint runs from OnDraw through UpdateFonts and DrawView into a memory bitmap, then copies
// the clip box to the window and adds the play cursor. DrawView moves the viewport origin before
// it calls the band painters, so these work in scaled model pixels and leave scrolling to the
// origin. The ruler and the vertical grid lines take their bar edges from the first row in m_rows.
// ShowPlayPosition moves the cursor between paints: it erases the line at m_nPlayCursorTick by
// drawing it again, so that field must match what stands on the window.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSelection = RGB(180, 180, 180);

// The first bar of ROW whose right edge in pixels reaches LEFT (bars are in time order).
std::vector<CMidiMeasureRect>::iterator FirstVisibleBar(std::vector<CMidiMeasureRect>& row, int left,
                                                        double scaleX) {
    // A binary search, so the right edges must ascend along the row. With left 100 and scale 0.5,
    // bars ending at 96, 192 and 288 end at pixels 48, 96 and 144, and the third is returned; with
    // no such bar the result is row.end().
    return std::partition_point(row.begin(), row.end(), [&](const CMidiMeasureRect& bar) {
        return Trunc(bar.right * scaleX) < left;
    });
}

// Calls FN (bar, top, bottom pixel) for each bar of each row that the visible model pixels show;
// rows and bars are in place order, so the walk stops at the first beyond.
template <class Fn>
void ForVisibleBars(std::vector<std::vector<CMidiMeasureRect>>& rows, const CRect& visible, double scaleX,
                    double scaleY, Fn fn) {
    for (std::vector<CMidiMeasureRect>& row : rows) {
        if (row.empty()) continue;
        // The first bar stands for the whole row's top and bottom, which is why empty rows are
        // skipped before front() is read.
        const int top = Trunc(row.front().top * scaleY);
        const int bottom = Trunc(row.front().bottom * scaleY);
        if (top > visible.bottom) break;
        if (bottom < visible.top) continue;
        for (auto it = FirstVisibleBar(row, visible.left, scaleX); it != row.end(); ++it) {
            // The tests are inclusive, so a bar that only touches the visible edge is still handed
            // to FN.
            if (Trunc(it->left * scaleX) > visible.right) break;
            fn(*it, top, bottom);
        }
    }
}

// A hollow rectangle in the selected pen.
void FrameBox(CDC* dc, int left, int top, int right, int bottom) {
    // LineTo leaves out its end pixel, but the next side starts there, so the four sides close
    // without a gap.
    dc->MoveTo(left, top);
    dc->LineTo(right, top);
    dc->LineTo(right, bottom);
    dc->LineTo(left, bottom);
    dc->LineTo(left, top);
}

}  // namespace

void CMidiViewBase::OnDraw(CDC* dc) {
    if (!dc) return;
    CRect client;
    GetClientRect(&client);
    if (client.Width() <= 0 || client.Height() <= 0) return;
    CDC memory;
    CBitmap bitmap;
    // A failure here leaves the window unpainted and the change flags set, so the next paint still
    // finds the font work to do.
    if (!memory.CreateCompatibleDC(dc) || !bitmap.CreateCompatibleBitmap(dc, client.Width(), client.Height()))
        return;
    // The old bitmap has to go back in before the function ends: GDI does not delete a bitmap that
    // is still selected, and the local bitmap is destroyed before the device context.
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    // The paint's clip box, in client pixels.
    CRect clip = client;
    // GetClipBox answers in logical units, hence LPtoDP before it is cut to the client. An empty
    // region falls back to the whole client.
    if (dc->GetClipBox(&clip) != NULLREGION) {
        dc->LPtoDP(&clip);
        clip.IntersectRect(&clip, &client);
    } else {
        clip = client;
    }
    // Clipping the memory context saves drawing what the copy below leaves out.
    memory.IntersectClipRect(&clip);
    UpdateFonts(&memory);
    DrawView(&memory);
    memory.SelectClipRgn(nullptr);
    // With the origin at zero the copy lands on the same client pixels it was drawn at; the
    // caller's origin comes back after the cursor.
    const CPoint origin = dc->SetViewportOrg(0, 0);
    dc->BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), &memory, clip.left, clip.top, SRCCOPY);
    memory.SelectObject(oldBitmap);
    // The copied pixels hold no cursor line, so drawing it once makes it appear. Drawn before the
    // copy it would be painted over.
    if (m_nPlayCursorTick != -1) DrawPlayCursor(m_nPlayCursorTick, dc);
    dc->SetViewportOrg(origin);
    // Cleared last, since UpdateFonts reads two of these flags during this paint.
    m_bHeaderWidthChanged = m_bRulerHeightChanged = m_bScaleXChanged = m_bScaleYChanged = false;
}

// Rebuilds a font only if its band changed size and the pixel height really differs. It must run
// before DrawView selects the fonts, because the old font object is deleted here.
void CMidiViewBase::UpdateFonts(CDC* dc) {
    const int dpi = dc->GetDeviceCaps(LOGPIXELSY);
    if (m_bScaleYChanged) {
        // The smaller of the row's pixels less 2 and the point size limit at this resolution. A
        // label row of 20 units at scale 1.5 gives 28, a limit of 12 points at 96 dpi gives 16, so
        // the font is 16 high.
        const int height =
            std::min(Trunc(GetLabelRowHeight() * m_dScaleY) - 2, ::MulDiv(m_nMaxRowFontSize, dpi, 72));
        // Rows too low for any text keep the font they have.
        if (height > 0 && height != m_rowLogFont.lfHeight) {
            m_rowLogFont.lfHeight = height;
            m_rowFont.DeleteObject();
            m_rowFont.CreateFontIndirect(&m_rowLogFont);
        }
    }
    if (m_bRulerHeightChanged) {
        const int height = std::min((2 * m_nTopBand) / 3, ::MulDiv(m_nMaxRulerFontSize, dpi, 72));
        if (height > 0 && height != m_rulerLogFont.lfHeight) {
            m_rulerLogFont.lfHeight = height;
            m_rulerFont.DeleteObject();
            m_rulerFont.CreateFontIndirect(&m_rulerLogFont);
        }
    }
}

void CMidiViewBase::DrawView(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    const int L = m_nLeftBand;
    const int T = m_nTopBand;
    const CSize total = GetTotalSize();
    const CPoint scroll = GetScrollPosition();
    dc->SetViewportOrg(0, 0);
    dc->FillSolidRect(0, 0, w, h, kWhite);
    // The background ends where the music ends or at the window's bottom, whichever comes first;
    // the rest stays white.
    const CRect data(L, T, w, std::min(T + static_cast<int>(total.cy), h));
    if (data.Width() > 0 && data.Height() > 0) dc->FillSolidRect(&data, m_crBackground);
    dc->FillSolidRect(0, 0, L, h, kWhite);
    dc->FillSolidRect(0, 0, w, T, kWhite);

    CPen* oldPen = dc->SelectObject(&m_framePen);
    // The right side lies at least one pixel past the client, so the ruler never shows a closing
    // line there.
    FrameBox(dc, 0, 0, std::max<int>(L + total.cx, w) + 1, T);
    FrameBox(dc, 0, 0, L, T + total.cy + 1);

    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    CFont* oldFont = dc->SelectObject(&m_rulerFont);
    // Logical x equal to scroll.x lands on the left band's edge: with L 60 and scroll 200 the
    // origin is -140, and 200 is drawn at 60.
    dc->SetViewportOrg(L - scroll.x, 0);
    {
        const int saved = dc->SaveDC();
        // Clip rectangles are given in logical units, so the scroll offset is part of them. The
        // lower limit of 0 covers a window narrower than the header; RestoreDC then drops the clip
        // for the next band.
        dc->IntersectClipRect(scroll.x, 0, scroll.x + std::max(0, w - L), T);
        DrawRuler(dc);
        dc->RestoreDC(saved);
    }
    dc->SelectObject(&m_rowFont);
    dc->SetViewportOrg(0, T - scroll.y);
    {
        const int saved = dc->SaveDC();
        dc->IntersectClipRect(0, scroll.y, L, scroll.y + std::max(0, h - T));
        DrawRowHeaders(dc);
        dc->RestoreDC(saved);
    }
    dc->SelectObject(oldFont);

    dc->SetViewportOrg(0, 0);
    dc->SelectObject(&m_framePen);
    FrameBox(dc, 0, 0, L, T);

    // The clip is set while the origin is still zero, so it is in client pixels; moving the origin
    // afterwards does not move it.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(L, T, w, h);
    dc->SetViewportOrg(L - scroll.x, T - scroll.y);
    // The selection is a solid fill and must come first, or it would cover the grid lines and the
    // bars' contents.
    DrawSelection(dc);
    DrawGrid(dc);
    DrawMeasureRects(dc);
    dc->RestoreDC(saved);
    dc->SelectObject(oldPen);
}

void CMidiViewBase::DrawRuler(CDC* dc) {
    if (m_rows.empty() || m_rows.front().empty()) return;
    const CRect visible = VisibleModelPixels();
    std::vector<CMidiMeasureRect>& bars = m_rows.front();
    // Bar numbers count from 1 while BarColumn takes an index from 0, hence number - 1 below.
    int number = 1;
    for (const CMidiMeasureRect& bar : bars) {
        const int left = Trunc(bar.left * m_dScaleX);
        const int right = Trunc(bar.right * m_dScaleX);
        if (left > visible.right) return;
        if (right >= visible.left) DrawRulerBar(dc, BarColumn(number - 1), left, right, number);
        ++number;
    }
    // Past the music's end, bars of the last bar's width.
    const CMidiMeasureRect& last = bars.back();
    const std::int32_t width = last.Width();
    // A zero width would never advance the loop below, which ends only when a bar starts beyond
    // the visible right edge.
    if (width <= 0) return;
    CMidiSystem* column = BarColumn(static_cast<int>(bars.size()) - 1);
    // The start is 64 bits wide so that adding widths cannot overflow. A last bar from 1536 to
    // 1920 is followed by bars at 1920, 2304 and so on, with the numbers running on from the
    // music's bars.
    for (std::int64_t start = last.right;; start += width, ++number) {
        const int left = Trunc(start * m_dScaleX);
        const int right = Trunc((start + width) * m_dScaleX);
        if (left > visible.right) return;
        if (right >= visible.left) DrawRulerBar(dc, column, left, right, number);
    }
}

void CMidiViewBase::DrawRulerBar(CDC* dc, CMidiSystem*, int left, int right, int bar) {
    // Only the right edge is drawn; the left one is the previous bar's line.
    dc->MoveTo(right, 0);
    dc->LineTo(right, m_nTopBand - 1);
    // A bar squeezed to a pixel keeps its line but has no room for a number.
    if (right - left <= 1) return;
    CString text;
    text.Format("%d", bar);
    CRect cell(left, 0, right, m_nTopBand);
    cell.DeflateRect(1, 1);
    dc->DrawText(text, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
}

void CMidiViewBase::DrawRowHeaders(CDC* dc) {
    const CRect visible = VisibleModelPixels();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].empty()) continue;
        const CMidiMeasureRect& first = m_rows[i].front();
        const int top = Trunc(first.top * m_dScaleY);
        const int bottom = Trunc(first.bottom * m_dScaleY);
        if (top > visible.bottom) return;
        // Index 0 in m_rows is the row GetFirstRow() names, so the offset turns the index into a
        // row number.
        if (bottom >= visible.top) DrawRowHeader(dc, top, bottom, GetFirstRow() + static_cast<int>(i));
    }
}

void CMidiViewBase::DrawGrid(CDC* dc) {
    const CRect visible = VisibleModelPixels();
    const CSize total = GetTotalSize();
    // Only this first SelectObject result is kept: the pens are swapped freely below and the last
    // line puts the caller's pen back.
    CPen* oldPen = dc->SelectObject(&m_framePen);
    std::int64_t units = 0;
    for (int row = GetFirstRow(); row < GetRowCount(); ++row) {
        // Heights are summed in model units and scaled once, so rounding does not add up. Four
        // rows of 15 units at scale 0.5 end at 30, not at four times 7 or 8.
        units += GetRowHeight(row);
        const int y = Trunc(static_cast<double>(units) * m_dScaleY);
        if (y > visible.bottom) break;
        if (y < visible.top) continue;
        dc->MoveTo(-1, y);
        dc->LineTo(std::max<int>(total.cx, visible.right), y);
    }
    // A bar's beats, then its bar line.
    auto drawBar = [&](std::int64_t startTick, std::int32_t length, std::int32_t beat) {
        const int left = Trunc(startTick * m_dScaleX);
        const int right = Trunc((startTick + length) * m_dScaleX);
        // A beat of 0, passed when a bar has no column, leaves just the bar line.
        if (beat > 0) {
            dc->SelectObject(&m_beatPen);
            double previous = left;
            for (int k = 1; previous < right; ++k) {
                // Each beat is measured from the bar's left, not from the previous line. Beats of
                // 96 ticks in a 384 tick bar at scale 0.5 fall on 48, 96, 144 and 192; the last
                // reaches the right edge, ends the loop and is covered by the bar line.
                const int x = Trunc(left + k * static_cast<double>(beat) * m_dScaleX);
                dc->MoveTo(x, 0);
                dc->LineTo(x, total.cy);
                previous = x;
            }
        }
        dc->SelectObject(&m_barPen);
        dc->MoveTo(right, 0);
        dc->LineTo(right, total.cy);
    };
    if (!m_rows.empty() && !m_rows.front().empty()) {
        std::vector<CMidiMeasureRect>& bars = m_rows.front();
        for (auto it = FirstVisibleBar(bars, visible.left, m_dScaleX); it != bars.end(); ++it) {
            if (Trunc(it->left * m_dScaleX) > visible.right) break;
            const CMidiSystem* column = BarColumn(static_cast<int>(it - bars.begin()));
            drawBar(it->left, it->Width(), column ? column->GetBeatTicks() : 0);
        }
        const CMidiMeasureRect& last = bars.back();
        const CMidiSystem* column = BarColumn(static_cast<int>(bars.size()) - 1);
        const std::int32_t width = last.Width();
        // The last bar's pattern repeats to the window's edge; the width test keeps the loop from
        // standing still.
        if (width > 0)
            for (std::int64_t start = last.right; Trunc(start * m_dScaleX) <= visible.right; start += width)
                if (Trunc((start + width) * m_dScaleX) >= visible.left)
                    drawBar(start, width, column ? column->GetBeatTicks() : 0);
    }
    // A negative tick means no start mark. The mark is drawn last so that it lies over beat and
    // bar lines.
    if (const CMidi* midi = GetMidi(); midi && midi->GetPlayStartTick() >= 0) {
        dc->SelectObject(&m_playStartPen);
        const int x = Trunc(midi->GetPlayStartTick() * m_dScaleX);
        dc->MoveTo(x, 0);
        dc->LineTo(x, total.cy);
    }
    dc->SelectObject(oldPen);
}

void CMidiViewBase::DrawSelection(CDC* dc) {
    ForVisibleBars(
        m_rows, VisibleModelPixels(), m_dScaleX, m_dScaleY, [&](CMidiMeasureRect& bar, int top, int bottom) {
            const CMidiMeasure* measure = bar.GetMeasure();
            if (!measure || !measure->IsSelected()) return;
            // A negative range end stands for the bar's own end. In a bar at 1000 that is 400
            // wide, a range from 100 to -1 fills 1100 to 1400.
            const std::int32_t from = measure->GetRangeStart() < 0 ? 0 : measure->GetRangeStart();
            const std::int32_t to = measure->GetRangeEnd() < 0 ? bar.Width() : measure->GetRangeEnd();
            const CRect area(Trunc((static_cast<std::int64_t>(bar.left) + from) * m_dScaleX), top,
                             Trunc((static_cast<std::int64_t>(bar.left) + to) * m_dScaleX), bottom);
            dc->FillSolidRect(&area, kSelection);
        });
}

void CMidiViewBase::DrawMeasureRects(CDC* dc) {
    ForVisibleBars(m_rows, VisibleModelPixels(), m_dScaleX, m_dScaleY,
                   [&](CMidiMeasureRect& bar, int, int) { bar.Draw(dc, m_dScaleX, m_dScaleY); });
}

// ---------------------------------------------------------------- play cursor

void CMidiViewBase::DrawPlayCursor(std::int32_t tick, CDC* dc) {
    if (!dc || !m_hWnd) return;
    const CPoint scroll = GetScrollPosition();
    const CSize total = GetTotalSize();
    // Tick to client pixel: tick 480 at scale 0.25 with a left band of 60 and a scroll of 20 gives
    // 120 + 60 - 20 = 160. The scroll is part of it, so a line is erased only under the scroll
    // position it was drawn with.
    const int x = Trunc(tick * m_dScaleX) + m_nLeftBand - scroll.x;
    if (x <= m_nLeftBand || x > m_nLeftBand + total.cx) return;
    const int bottom = std::min<int>(m_nTopBand + total.cy, m_nTopBand + GetPageSize2().cy);
    const CPoint origin = dc->SetViewportOrg(0, 0);
    // Drawing the same line twice with this mode brings the old pixels back, which is how the
    // cursor is removed.
    const int rop = dc->SetROP2(R2_NOTXORPEN);
    CPen* oldPen = dc->SelectObject(&m_playCursorPen);
    dc->MoveTo(x, m_nTopBand);
    dc->LineTo(x, bottom);
    dc->SelectObject(oldPen);
    dc->SetROP2(rop);
    dc->SetViewportOrg(origin);
}

void CMidiViewBase::ShowPlayPosition(std::int32_t tick, bool forward, int mode) {
    // Without a window the tick is just remembered, and the first paint shows it.
    if (!m_hWnd) {
        m_nPlayCursorTick = tick;
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (tick >= 0) {
        const int x = PointToPixel(tick, 0).x;
        // Scrolling comes before the erase. ScrollToTick repaints at once with the old tick still
        // in m_nPlayCursorTick, so the old line stands at its new place when it is drawn away
        // below.
        if (x >= client.right || x < m_nLeftBand) ScrollToTick(tick, forward, mode, client.Width() / 10);
    }
    CClientDC dc(this);
    if (m_nPlayCursorTick != -1) DrawPlayCursor(m_nPlayCursorTick, &dc);
    if (tick >= 0) DrawPlayCursor(tick, &dc);
    // Stored after both draws; set earlier, it would make the erase hit the new place and leave
    // the old line standing.
    m_nPlayCursorTick = tick;
}

void CMidiViewBase::ScrollToTick(std::int32_t tick, bool forward, int mode, int margin) {
    CRect client(0, 0, 0, 0);
    if (m_hWnd) GetClientRect(&client);
    // With e 2000, a client of 800, a left band of 60 and a margin of 80, mode 2 scrolls forward
    // to 1340, which puts the tick at pixel 720, and backward to 1920, which puts it at 140. Other
    // modes put it on the data area's left edge going forward and on the client's right edge going
    // backward.
    const int e = Trunc(tick * m_dScaleX);
    const int W = client.right;
    int to = 0;
    if (mode == 2)
        to = forward ? e - W + m_nLeftBand + margin : e - margin;
    else
        to = forward ? e : e - W + m_nLeftBand;
    ScrollHorz(SB_THUMBTRACK, to);
    if (m_hWnd) {
        // The repaint must finish here, because ShowPlayPosition draws with the inverting pen
        // straight after and needs the window to match the new scroll.
        Invalidate();
        UpdateWindow();
    }
    if (auto* frame = dynamic_cast<CMidiFrame*>(GetParentFrame())) frame->SyncScale(this);
}
