// The view base's mouse: hovering with its cursors and tool tips, the selection and zoom
// rectangles, dragging the ruler, header, row and bar edges, zoom clicks, shuttle playback and
// scrolling while a drag stands outside the data area, and the double clicks that open dialogs.
#include <algorithm>
#include <climits>
#include <cmath>

#include "editing/palette_set.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/player.h"
#include "midi/views/midi_pch_rect.h"
#include "midi/views/midi_view_base.h"
#include "midi/views/midi_view_hooks.h"
#include "midi/views/view_helpers.h"
#include "platform/controlbar.h"
#include "platform/cursor.h"
#include "platform/frame.h"
#include "platform/input.h"

using midiview::Trunc;

namespace {

// Hovering decides what a press will do: HoverAt records the rectangle under the mouse and any
// ruler, header, row or bar edge, and OnLButtonDown reads those fields to start an edge drag, a
// rubber band or shuttle playback. OnMouseMove then erases and redraws an inverted outline, and a
// timer feeds it the resting mouse so that scrolling goes on outside the data area. OnLButtonUp
// turns the finished drag into a zoom, a selection, a new size or a new scale, and treats what is
// left as a click. The outlines depend on m_dragStart, m_dragLast and m_bFirstMove staying in step
// with what was last drawn.
constexpr COLORREF kFeedbackGrey = RGB(128, 128, 128);
constexpr int kHoverMargin = 2;
// A zoom band must be larger than this many pixels both ways; a smaller one counts as a click.
constexpr int kTinyRect = 5;

// The outline of a rectangle from corner A to corner B with the selected pen.
void Outline(CDC& dc, CPoint a, CPoint b) {
    // LineTo leaves out its end pixel, so a corner is drawn once, by the side that starts there.
    // With an inverting pen a second pass would wipe it out again.
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, a.y);
    dc.LineTo(b.x, b.y);
    dc.LineTo(a.x, b.y);
    dc.LineTo(a.x, a.y);
}

// A window device context with the inverting grey pen of drag outlines.
class FeedbackDC : public CClientDC {
public:
    explicit FeedbackDC(CWnd* wnd) : CClientDC(wnd), m_pen(PS_SOLID, 0, kFeedbackGrey) {
        // XOR makes drawing reversible: a channel of 255 becomes 127 with this grey and 255 again
        // on the second pass.
        m_oldRop = SetROP2(R2_XORPEN);
        m_oldPen = SelectObject(&m_pen);
        m_oldBrush = SelectStockObject(NULL_BRUSH);
    }
    ~FeedbackDC() override {
        // The pen must leave the context before the member is destroyed, which happens right after
        // this body; the base class releases the context last.
        SelectObject(m_oldPen);
        if (m_oldBrush) SelectObject(m_oldBrush);
        SetROP2(m_oldRop);
    }
    // A copy would restore and release the same context twice.
    FeedbackDC(const FeedbackDC&) = delete;
    FeedbackDC& operator=(const FeedbackDC&) = delete;

private:
    CPen m_pen;
    CPen* m_oldPen = nullptr;
    CGdiObject* m_oldBrush = nullptr;
    int m_oldRop = R2_COPYPEN;
};

}  // namespace

// The tool is asked for on every call and not kept in the view, so the answer follows the shared
// palette.
bool CMidiViewBase::IsZoomMode() { return (g_paletteSet.GetModeFlags() & MODE_ZOOM) != 0; }

int CMidiViewBase::EdgeHitCode(const CRect& rect, int x, int y, int margin) {
    // The border pixels belong to the rectangle; 0 means outside.
    if (x < rect.left || x > rect.right || y < rect.top || y > rect.bottom) return 0;
    int code = 0;
    if (x <= rect.left + margin) code |= kEdgeLeft;
    if (x >= rect.right - margin) code |= kEdgeRight;
    if (y <= rect.top + margin) code |= kEdgeTop;
    if (y >= rect.bottom - margin) code |= kEdgeBottom;
    // Two opposite edges at once mean the rectangle is too thin to tell them apart. With left 10,
    // right 13 and margin 2, x = 12 is near both, so it counts as the inside.
    if (code == 0 || code == (kEdgeLeft | kEdgeRight) || code == (kEdgeTop | kEdgeBottom)) code = kEdgeInside;
    return code;
}

LPCTSTR CMidiViewBase::CursorForEdge(int code) {
    // The codes are sums of edge bits: 1 and 4 are the sides, 2 and 8 top and bottom, the sums of
    // neighbours the corners, and 15 all four.
    switch (code) {
        case 1:
        case 4:
            return IDC_SIZEWE;
        case 2:
        case 8:
            return IDC_SIZENS;
        case 3:
        case 12:
            return IDC_SIZENWSE;
        case 6:
        case 9:
            return IDC_SIZENESW;
        case 15:
            return IDC_SIZEALL;
        default:
            return IDC_ARROW;
    }
}

// The scroll step for a mouse outside the data area: half its distance from the edge, cut to what
// is left to scroll. At 30 pixels past the right edge the step is 15, or 6 if only 6 remain. One
// pixel outside gives 0 by integer division.
CSize CMidiViewBase::GetAutoScroll(int x, int y) const {
    const CRect data = GetDataArea();
    const CPoint scroll = GetScrollPosition();
    const int limitX = GetScrollLimit(SB_HORZ);
    const int limitY = GetScrollLimit(SB_VERT);
    CSize delta(0, 0);
    // One chain of cases, so a step goes along one axis, and a mouse beyond the left or right edge
    // never scrolls up or down.
    if (x <= data.left) {
        if (scroll.x > 0) delta.cx = std::max((x - data.left) / 2, -scroll.x);
    } else if (x >= data.right) {
        if (scroll.x < limitX) delta.cx = std::min((x - data.right) / 2, limitX - scroll.x);
    } else if (y <= data.top) {
        if (scroll.y > 0) delta.cy = std::max((y - data.top) / 2, -scroll.y);
    } else if (y >= data.bottom) {
        if (scroll.y < limitY) delta.cy = std::min((y - data.bottom) / 2, limitY - scroll.y);
    }
    return delta;
}

void CMidiViewBase::SetTipText(const CString& text, bool force) {
    // The same text is not set again unless forced, so hovering on does not restart the tip.
    if (text == m_strTipText && !force) return;
    // One tool for the whole view; an empty text takes the tip away.
    if (m_hWnd) ::SetWindowToolTip(m_hWnd, text.c_str());
    m_strTipText = text;
}

// ---------------------------------------------------------------- hovering

BOOL CMidiViewBase::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (LOWORD(hitTest) != HTCLIENT) return CMidiScrView::OnSetCursor(wnd, hitTest, message);
    const DWORD pos = ::GetMessagePos();
    // The position is packed as two signed 16 bit values. Without the cast a screen left of the
    // main one would give 65526 in place of -10.
    CPoint point(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
    ScreenToClient(&point);
    HoverAt(point);
    // TRUE ends the cursor handling, so nothing replaces the cursor HoverAt has just set.
    return TRUE;
}

void CMidiViewBase::HoverAt(CPoint p) {
    // A dragged edge keeps its cursor.
    if (m_bEdgeDragging) return;
    CMidiRect* previous = m_pHovered;
    if (m_pHovered) m_pHovered->Highlight(false);
    // All hover results are cleared before the search, so an early return leaves no stale edge for
    // the next press to pick up.
    m_pPrevHovered = m_pHovered;
    m_pHovered = nullptr;
    m_nHoverEdge = 0;
    // -1 means no edge, 0 the ruler's or header's own edge, and n from 1 the end of the n-th shown
    // row or bar.
    m_nHorzEdgeDrag = m_nVertEdgeDrag = -1;
    auto invalidate = [this](CMidiRect* rect) {
        if (!rect || !m_hWnd) return;
        CRect pixels = RectToPixels(rect->ModelBounds());
        // Two pixels more on each side take in a highlight drawn around the bounds. The window is
        // invalidated without erasing, as the paint covers it whole.
        pixels.InflateRect(2, 2);
        InvalidateRect(pixels, FALSE);
    };
    // In zoom mode nothing is hit, so the edge fields stay at -1 and a press can start a band but
    // no edge drag.
    if (IsZoomMode()) {
        invalidate(previous);
        HCURSOR zoom = g_paletteSet.GetCursor();
        ::SetCursor(zoom ? zoom : ::LoadCursor(nullptr, IDC_ARROW));
        return;
    }
    const int L = m_nLeftBand;
    const int T = m_nTopBand;
    const CPoint scroll = GetScrollPosition();
    // The mouse in scaled model pixels: at x 260 with a scroll of 100 and a left band of 60, q.x
    // is 300.
    const CPoint q(p.x + scroll.x - L, p.y + scroll.y - T);
    LPCTSTR cursor = IDC_ARROW;
    if (!m_rows.empty()) {
        // The edges' hot zones run from 2 pixels before an edge to 1 pixel after it: the data area
        // begins past them.
        if (p.x > L + 1 && p.y > T + 1) {
            // The smaller of the rows left in the view and the rows laid out, so the index stays
            // inside m_rows.
            const int rows = std::min<int>(GetRowCount() - GetFirstRow(), static_cast<int>(m_rows.size()));
            for (int i = 0; i < rows && !m_pHovered; ++i) {
                std::vector<CMidiMeasureRect>& row = m_rows[static_cast<std::size_t>(i)];
                // Bars are in time order, so a binary search finds the first one ending at or
                // after the mouse; ContainsScaled then decides on the exact hit, height included.
                auto bar = std::partition_point(row.begin(), row.end(), [&](const CMidiMeasureRect& r) {
                    return Trunc(r.right * m_dScaleX) < q.x;
                });
                if (bar == row.end() || !bar->ContainsScaled(q.x, q.y, m_dScaleX, m_dScaleY)) continue;
                CMidiRect* child = bar->ChildAt(q.x, q.y, m_dScaleX, m_dScaleY);
                if (!child) continue;
                m_pHovered = child;
                child->Highlight(true);
                const CMidiTrackEvent* event = child->GetEvent();
                const CMidiTrack* track = event ? event->GetTrack() : nullptr;
                // The rectangle still lights up, but edges and their cursors are offered only for
                // an editable track in a view that shows written times.
                if (!ShowsWrittenTimes() || !track || !track->IsEditable()) break;
                // The child's rectangle counts from its bar, so the bar's corner is added before
                // it is compared with q.
                CRect pixels = child->ScaledRect(m_dScaleX, m_dScaleY);
                pixels.OffsetRect(Trunc(bar->left * m_dScaleX), Trunc(bar->top * m_dScaleY));
                int code = EdgeHitCode(pixels, q.x, q.y, kHoverMargin);
                // The inner ends of a tied note's pieces move the whole note.
                if (((code & kEdgeLeft) && child->GetPrevPiece()) ||
                    ((code & kEdgeRight) && child->GetNextPiece()))
                    code = kEdgeInside;
                // Near a corner the side wins, since a side edge means a change in time. This can
                // also leave both sides set for a thin note near its top or bottom, which the next
                // test catches.
                if (code != kEdgeInside && (code & (kEdgeLeft | kEdgeRight))) code &= kEdgeLeft | kEdgeRight;
                // A note too short for its two side edges is moved, not left without a cursor.
                if (code == (kEdgeLeft | kEdgeRight)) code = kEdgeInside;
                m_nHoverEdge = code;
                cursor = CursorForEdge(code);
            }
        } else if (T - 2 <= p.y && p.y <= T + 1) {
            // The ruler's lower edge is tested before the header's edge, so it wins where the two
            // cross.
            cursor = IDC_SIZENS;
            m_nHorzEdgeDrag = 0;
        } else {
            // The header column's row edges, the header's own edge, the ruler's bar edges: the
            // first that lies under the mouse.
            if (p.x < L && p.y > T) {
                std::int64_t units = 0;
                for (int i = 0; GetFirstRow() + i < GetRowCount(); ++i) {
                    units += GetRowHeight(GetFirstRow() + i);
                    const int b = Trunc(static_cast<double>(units) * m_dScaleY);
                    // A row edge at 100 is taken from 98 to 101.
                    if (b - 2 <= q.y && q.y <= b + 1) {
                        cursor = IDC_SIZENS;
                        // Stored one higher than the index, because 0 already means the ruler's
                        // edge; OnLButtonUp takes the one off again.
                        m_nHorzEdgeDrag = i + 1;
                        break;
                    }
                }
            }
            // Row edges run up to the header's edge, so a row edge found above keeps precedence
            // here.
            if (m_nHorzEdgeDrag < 0 && L - 2 <= p.x && p.x <= L + 1) {
                cursor = IDC_SIZEWE;
                m_nVertEdgeDrag = 0;
            }
            if (m_nHorzEdgeDrag < 0 && m_nVertEdgeDrag < 0 && p.y < T && p.x > L) {
                const std::vector<CMidiMeasureRect>& bars = m_rows.front();
                for (std::size_t i = 0; i < bars.size(); ++i) {
                    const int e = Trunc(bars[i].right * m_dScaleX);
                    if (e - 2 <= q.x && q.x <= e + 1) {
                        cursor = IDC_SIZEWE;
                        m_nVertEdgeDrag = static_cast<int>(i) + 1;
                        break;
                    }
                }
            }
        }
        // Moving about inside one rectangle costs no repaint; a change repaints the one left and
        // the one entered.
        if (m_pHovered != previous) {
            if (m_pHovered) SetTipText(GetRectTip(m_pHovered), false);
            invalidate(previous);
            invalidate(m_pHovered);
        }
    }
    ::SetCursor(::LoadCursor(nullptr, cursor));
}

// ---------------------------------------------------------------- buttons

void CMidiViewBase::OnLButtonDown(UINT flags, CPoint point) {
    m_dragStart = m_dragLast = point;
    const bool inData = point.x > m_nLeftBand && point.y > m_nTopBand;
    // Comes from the last HoverAt, not from POINT, so the drag matches the cursor that was
    // showing.
    const bool edge = m_nHorzEdgeDrag >= 0 || m_nVertEdgeDrag >= 0;
    if (!IsZoomMode()) {
        if (!edge) {
            CMidi* midi = GetMidi();
            if (s_bShuttle && point.x > m_nLeftBand) {
                // Playback already running in another mode is stopped first; a shuttle that is
                // already playing is only moved to the new place.
                if (midi && !midi->IsShuttlePlaying()) {
                    midi->Stop();
                    midi->PlayShuttle();
                }
                if (auto* player = midi ? dynamic_cast<CMidiPlayer*>(midi->PeekPlayer()) : nullptr)
                    player->SetPosition(std::max(0, static_cast<int>(PixelToPoint(point.x, point.y).x)));
                m_bShuttling = true;
                SetCapture();
            } else if (!s_bShuttle && inData && ShowsWrittenTimes()) {
                // Nothing is drawn yet, so the first move must not try to erase an old outline.
                m_bFirstMove = true;
                m_bRubberBand = true;
                SetCapture();
            }
        } else {
            m_bFirstMove = true;
            m_bEdgeDragging = true;
            SetCapture();
        }
    } else if (inData) {
        m_bFirstMove = true;
        m_bRubberBand = true;
        SetCapture();
    }
    CMidiScrView::OnLButtonDown(flags, point);
    // Edge drags do not scroll and need no timer. A period of 0 gives the shortest one Windows
    // allows.
    if (IsDragging() && !edge) SetTimer(kAutoScrollTimer, 0, nullptr);
}

void CMidiViewBase::OnTimer(UINT_PTR id) {
    if (id != kAutoScrollTimer) {
        CMidiScrView::OnTimer(id);
        return;
    }
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    const CSize delta = GetAutoScroll(point.x, point.y);
    // Windows sends no moves while the mouse rests, so the timer repeats one for as long as a
    // scroll step is due. It stops by itself at the scroll limit or back inside the data area.
    if (delta.cx != 0 || delta.cy != 0) OnMouseMove(0, point);
}

void CMidiViewBase::OnMouseMove(UINT flags, CPoint point) {
    if (m_pPart) {
        const std::int32_t tick = std::max<std::int32_t>(0, PixelToPoint(point.x, point.y).x);
        // The text is a local, which is enough because SendMessage returns after the pane has
        // handled the pointer.
        const CString text = m_pPart->FormatTick(tick);
        if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
            if (CWnd* bar = main->GetMessageBar())
                bar->SendMessage(SB_SETTEXT, kTimePane, reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (m_bRubberBand || m_bEdgeDragging) {
        FeedbackDC dc(this);
        CRect client;
        GetClientRect(&client);
        const bool edge = m_nHorzEdgeDrag >= 0 || m_nVertEdgeDrag >= 0;
        // A band is kept off the ruler and header; edge lines run across the whole client.
        if (!edge) dc.IntersectClipRect(GetDataArea());
        if (m_bRubberBand) {
            // The old outline must go before the scroll, which would carry its pixels to a place
            // where redrawing no longer cancels them.
            if (!m_bFirstMove) Outline(dc, m_dragStart, m_dragLast);
            const CSize delta = GetAutoScroll(point.x, point.y);
            if (delta.cx != 0 || delta.cy != 0) {
                OnScrollBy(delta.cx, delta.cy);
                // The uncovered strip is painted now; a later paint would wipe out the outline
                // drawn below.
                UpdateWindow();
                // The fixed corner travels with the music: a scroll of 15 to the right moves it 15
                // pixels left.
                m_dragStart.Offset(-delta.cx, -delta.cy);
                point.Offset(-delta.cx, -delta.cy);
            }
            Outline(dc, m_dragStart, point);
        } else if (m_nHorzEdgeDrag >= 0) {
            if (!m_bFirstMove) {
                dc.MoveTo(0, m_dragLast.y);
                dc.LineTo(client.right, m_dragLast.y);
            }
            dc.MoveTo(0, point.y);
            dc.LineTo(client.right, point.y);
        } else if (m_nVertEdgeDrag >= 0) {
            if (!m_bFirstMove) {
                dc.MoveTo(m_dragLast.x, 0);
                dc.LineTo(m_dragLast.x, client.bottom);
            }
            dc.MoveTo(point.x, 0);
            dc.LineTo(point.x, client.bottom);
        }
        m_bFirstMove = false;
        // This must be exactly the point just drawn, scroll shift included, or the next move
        // leaves traces of the old outline behind.
        m_dragLast = point;
    }
    if (m_bShuttling) {
        const CSize delta = GetAutoScroll(point.x, point.y);
        if (delta.cx != 0 || delta.cy != 0) {
            OnScrollBy(delta.cx, delta.cy);
            UpdateWindow();
            point.Offset(-delta.cx, -delta.cy);
        }
        CMidi* midi = GetMidi();
        // The player is steered only while the shuttle runs; the tick is held at 0 or above for a
        // mouse left of the music's start.
        if (midi && midi->IsShuttlePlaying())
            if (auto* player = dynamic_cast<CMidiPlayer*>(midi->PeekPlayer()))
                player->ShuttleTo(std::max(0, static_cast<int>(PixelToPoint(point.x, point.y).x)));
    }
    CMidiScrView::OnMouseMove(flags, point);
}

void CMidiViewBase::OnLButtonUp(UINT flags, CPoint point) {
    KillTimer(kAutoScrollTimer);
    // The band ends at the last drawn point. A press without a move leaves start and end equal, so
    // the band is empty.
    CRect band(m_dragStart, m_dragLast);
    band.NormalizeRect();
    const bool zoom = IsZoomMode();
    // Outside zoom mode a band of any size counts, so a plain click selects the note under it. In
    // zoom mode 6 by 6 pixels pass, while 5 by 40 falls through to the zoom click.
    const bool apply = (m_bEdgeDragging && !m_rows.empty()) ||
                       (m_bRubberBand && (!zoom || (band.Width() > kTinyRect && band.Height() > kTinyRect)));
    CMidi* midi = GetMidi();
    if (apply) {
        const double oldX = m_dScaleX;
        const double oldY = m_dScaleY;
        if (m_bRubberBand) {
            if (zoom) {
                ZoomToRect(band);
            } else if (ShowsWrittenTimes()) {
                SelectInRect(band);
                if (ly::IMidiDocument* document = GetMidiDocument())
                    document->UpdateAllDocumentViews(10, nullptr);
            }
        } else if (m_nHorzEdgeDrag == 0) {
            // The new height is the old one plus the distance dragged, so it does not matter where
            // in the hot zone the edge was gripped.
            SetRulerHeight(point.y + m_nTopBand - m_dragStart.y);
            if (m_hWnd) Invalidate();
        } else if (m_nVertEdgeDrag == 0) {
            SetHeaderWidth(point.x + m_nLeftBand - m_dragStart.x);
            if (m_hWnd) Invalidate();
        } else if (m_nHorzEdgeDrag > 0) {
            const int row = GetFirstRow() + m_nHorzEdgeDrag - 1;
            // Pixels are turned back into row units: a drag of 20 pixels at scale 2.0 adds 10
            // units.
            ResizeRow(row, GetRowHeight(row) + Trunc((point.y - m_dragStart.y) / m_dScaleY));
            const double newY = m_dScaleY;
            // The scale that ResizeRow leaves is kept aside and the old one put back, so that
            // SetScales sees the change from the scale the drag began with.
            m_dScaleY = oldY;
            SetScales(oldX, newY);
        } else if (m_nVertEdgeDrag > 0 && m_nVertEdgeDrag <= static_cast<int>(m_rows.front().size())) {
            // The bar's own end: a bar inside a column of several bars ends before the column.
            const CMidiMeasureRect& bar = m_rows.front()[static_cast<std::size_t>(m_nVertEdgeDrag - 1)];
            // The bar's end follows the mouse. An end at 1920 ticks and scale 0.25 lies at pixel
            // 480; dragged 96 to the right it lies at 576, and 576 / 1920 gives a scale of 0.3.
            const int right = point.x + Trunc(bar.right * m_dScaleX) - m_dragStart.x;
            // Rules out a division by zero and a scale of zero or less when the edge is dragged
            // past the music's start.
            if (bar.right > 0 && right > 0) SetScales(static_cast<double>(right) / bar.right, oldY);
        }
    } else if (!zoom) {
        if (m_bShuttling) {
            if (midi && midi->IsShuttlePlaying()) {
                auto* player = dynamic_cast<CMidiPlayer*>(midi->PeekPlayer());
                // Read before Stop and set again after it, so the player stays where the shuttle
                // ended.
                const std::int32_t position = player ? player->GetPosition() : 0;
                midi->Stop();
                if (player) player->SetPosition(position);
            }
            m_bShuttling = false;
        } else {
            // A click that started no drag, such as one on the ruler, sets the play start and
            // clears the selection.
            SetPlayStartAt(PixelToPoint(point.x, point.y).x);
            if (midi) {
                midi->DeselectAll(true);
                if (ly::IMidiDocument* document = GetMidiDocument())
                    document->UpdateAllDocumentViews(10, nullptr);
            }
        }
    } else {
        ZoomClick(point, 1.5);
    }
    // Cleared on every path, so no drag state outlives the button.
    m_bRubberBand = false;
    m_bEdgeDragging = false;
    m_bShuttling = false;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    CMidiScrView::OnLButtonUp(flags, point);
}

// Zooms about P. A click in the corner above the header and left of the data meets both tests
// below, so both scales stay as they are.
void CMidiViewBase::ZoomClick(CPoint p, double factor) {
    const CRect data = GetDataArea();
    double x = m_dScaleX * factor;
    double y = m_dScaleY * factor;
    // The ruler zooms time only, the header the rows only.
    if (p.y < m_nTopBand) {
        y = m_dScaleY;
        // The point is moved to the middle of the data area, since a point on the ruler is no
        // place in the rows to zoom about.
        p.y = data.top + data.Height() / 2;
    }
    if (p.x < m_nLeftBand) {
        x = m_dScaleX;
        p.x = data.left + data.Width() / 2;
    }
    ZoomAbout(x, y, p.x, p.y);
}

void CMidiViewBase::OnRButtonUp(UINT flags, CPoint point) {
    if (IsZoomMode()) {
        // The inverse of the left button's 1.5, so a left and a right click together bring the
        // scale back.
        ZoomClick(point, 2.0 / 3.0);
        return;
    }
    CMidiScrView::OnRButtonUp(flags, point);
}

void CMidiViewBase::OnLButtonDblClk(UINT flags, CPoint point) {
    if (IsZoomMode() || IsDragging()) return;
    const int L = m_nLeftBand;
    const int T = m_nTopBand;
    if (point.y < T && point.x < L) {
        OnFileSettings();
        return;
    }
    const auto hooks = ly::GetMidiViewHooks();
    // The event comes from the last HoverAt, so it is the one that was lit up at the double click.
    CMidiTrackEvent* event = m_pHovered ? m_pHovered->GetEvent() : nullptr;
    const CMidiTrack* track = event ? event->GetTrack() : nullptr;
    if (ShowsWrittenTimes() && point.x > L && track && track->IsEditable()) {
        const bool marker = dynamic_cast<CMidiPChRect*>(m_pHovered) != nullptr;
        // A CMidiPChRect answers in the ruler band, the other rectangles below it. A mismatch goes
        // on to the tests below.
        if ((marker && point.y <= T) || (!marker && point.y > T)) {
            if (hooks && hooks->eventDialog && hooks->eventDialog(*event, *this))
                if (ly::IMidiDocument* document = GetMidiDocument())
                    document->UpdateAllDocumentViews(0, nullptr);
            // The click is used up even if there is no dialog or it was cancelled.
            return;
        }
    }
    if (point.y < T && point.x > L) {
        // The client x becomes a scaled model pixel, scroll included, which is what the column
        // lookup takes here.
        CMidiSystem* column = SystemAtX(GetScrollPosition().x + point.x - L);
        if (!column || !hooks || !hooks->systemSettings) return;
        MidiSystemSettings values;
        // The dialog fills VALUES, and they reach the column only if it reports success.
        if (hooks->systemSettings(*column, *this, values)) ApplySystemSettings(column, values);
        return;
    }
    CMidiScrView::OnLButtonDblClk(flags, point);
}

// ---------------------------------------------------------------- selection and feedback

void CMidiViewBase::SelectInRect(const CRect& pixels) {
    // Adds the events under PIXELS to the selection without clearing any, and moves the play start
    // to the earliest of them.
    CRect r = pixels;
    r.NormalizeRect();
    const CPoint scroll = GetScrollPosition();
    // From client to scaled model pixels, the same space the row, bar and child edges are scaled
    // to below.
    r.OffsetRect(scroll.x - m_nLeftBand, scroll.y - m_nTopBand);
    const int mode = GetTimeMode();
    // Stays at the maximum if nothing is hit, which is tested after the loop.
    std::int64_t earliest = INT64_MAX;
    for (std::vector<CMidiMeasureRect>& row : m_rows) {
        if (row.empty()) continue;
        // Rows run from top to bottom, so the first one below the band ends the search.
        if (Trunc(row.front().top * m_dScaleY) > r.bottom) break;
        if (Trunc(row.front().bottom * m_dScaleY) < r.top) continue;
        auto bar = std::partition_point(row.begin(), row.end(), [&](const CMidiMeasureRect& b) {
            return Trunc(b.right * m_dScaleX) < r.left;
        });
        for (; bar != row.end() && Trunc(bar->left * m_dScaleX) <= r.right; ++bar) {
            for (const auto& child : bar->GetChildren()) {
                CMidiTrackEvent* event = child->GetEvent();
                if (!event) continue;
                const CRect b = child->ModelBounds();
                const CRect s(Trunc(b.left * m_dScaleX), Trunc(b.top * m_dScaleY), Trunc(b.right * m_dScaleX),
                              Trunc(b.bottom * m_dScaleY));
                // Edges included: a click on a note takes it.
                if (s.left > r.right || r.left > s.right || s.top > r.bottom || r.top > s.bottom) continue;
                event->Select();
                // The tick is read in the view's own time mode, so the play start matches what the
                // view shows.
                earliest = std::min<std::int64_t>(earliest, event->GetTickOf(mode));
            }
        }
    }
    // An empty band sets the play start at its own left edge.
    if (earliest == INT64_MAX) earliest = PixelsToRect(pixels).left;
    CMidi* midi = GetMidi();
    if (!midi) return;
    midi->SetPlayStartTick(SnapTick(static_cast<std::int32_t>(earliest), 0));
    // The other views are told of the new selection; this view is left out of that call.
    if (ly::IMidiDocument* document = GetMidiDocument()) document->UpdateOtherMidiViews(this, 12, nullptr);
}

void CMidiViewBase::DrawDragFeedback(const CRect& oldModel, const CRect& newModel, int dx, int dy) {
    if (!m_hWnd) return;
    // A null old rectangle marks the first call of a drag, when there is no outline to erase.
    const CRect oldPixels = oldModel.IsRectNull() ? CRect() : RectToPixels(oldModel);
    // Both rectangles are converted before the scroll, while the window still shows the position
    // the old outline was drawn at.
    CRect newPixels = RectToPixels(newModel);
    {
        // This context lives only for the erase and is released before the window scrolls and
        // repaints.
        FeedbackDC dc(this);
        dc.IntersectClipRect(GetDataArea());
        if (!oldPixels.IsRectNull()) Outline(dc, oldPixels.TopLeft(), oldPixels.BottomRight());
    }
    if (dx != 0 || dy != 0) {
        OnScrollBy(dx, dy);
        // The repaint is forced before the new outline is drawn; coming later it would paint over
        // it and upset the next erase.
        UpdateWindow();
    }
    // The pixels were worked out before the scroll, so its step is taken off: with dx 12 a left
    // edge at 300 is drawn at 288.
    newPixels.OffsetRect(-dx, -dy);
    FeedbackDC dc(this);
    dc.IntersectClipRect(GetDataArea());
    Outline(dc, newPixels.TopLeft(), newPixels.BottomRight());
}
