/*
 * Builds a scrolling list with one row of controls for each instrument in use on each track of a
 * MIDI document. Dialog creation measures a sample row from the template, then clones it
 * downwards; from then on a control's id alone tells its row and field, and that is how commands,
 * slider moves, colours and the cursor find their row. Scrolling moves the child windows and the
 * stored rectangles together, since painting and the scroll bars both work from those rectangles.
 * Horizontal shifts are passed on to the parent, and dragging the background moves the parent
 * window.
 */
#include "midi/console/track_panel.h"
#include "midi/console/mc_bitmap_cache.h"

#include <algorithm>

#include "midi/model/instruments.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "score/midi_instrument.h"

IMPLEMENT_DYNAMIC(CTrPlDlg, CDialog)

namespace {
// Guards OnSize against re-entry: setting a scroll range can show or hide a bar, which changes the
// client area and sends another WM_SIZE from inside UpdateBars.
bool g_resizing = false;

}  // namespace

CTrPlDlg::CTrPlDlg(CMidi* midi, CWnd* parent) : CDialog(kTemplate, parent), m_pMidi(midi) {}

// The window has to go while this object is still a complete CTrPlDlg, so that OnDestroy can still
// reach the rows and brushes.
CTrPlDlg::~CTrPlDlg() {
    if (GetSafeHwnd()) DestroyWindow();
}

// Deletes the old brushes before creating new ones, so it can run again on the same members.
void CTrPlDlg::MakeBrushes() {
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    m_light.DeleteObject();
    m_dark.DeleteObject();
    m_crLight = ShiftedColour(face, 10);
    m_crDark = ShiftedColour(face, -5);
    m_light.CreateSolidBrush(m_crLight);
    m_dark.CreateSolidBrush(m_crDark);
}

// Ids run in blocks of kFields from m_nFirstId: m_nFirstId + 2 * kFields + 1 gives row 2, field 1.
// The last test rejects ids whose row is no longer in m_rows, as after OnDestroy. The outputs may
// be written even when the result is false.
bool CTrPlDlg::RowOfId(UINT id, int& row, int& field) const {
    if (id < m_nFirstId || id >= m_nEndId) return false;
    row = static_cast<int>((id - m_nFirstId) / CConsoleTrackRow::kFields);
    field = static_cast<int>((id - m_nFirstId) % CConsoleTrackRow::kFields);
    return row < GetRowCount();
}

BOOL CTrPlDlg::OnInitDialog() {
    MakeBrushes();
    CDialog::OnInitDialog();
    m_nLayoutCount = 0;
    CRect first, last;
    bool found = false;
    for (int f = 0; f < CConsoleTrackRow::kFields; ++f) {
        CConsoleTrackRow::Layout& at = m_layout[f];
        // A field missing from the template keeps this entry, with no offset and no width.
        at = CConsoleTrackRow::Layout{f, f, 0, 0};
        CWnd* control = GetDlgItem(static_cast<int>(kFirstRowId + f));
        if (!control) continue;
        CRect r;
        control->GetWindowRect(&r);
        ScreenToClient(&r);
        if (f == 0) first = r;
        // Offsets are relative to field 0, so a row can be laid out from its own left edge.
        at.left = r.left - first.left;
        at.width = r.Width();
        last = r;
        found = true;
        control->DestroyWindow();
    }
    m_nLayoutCount = CConsoleTrackRow::kFields;
    m_rcRowTemplate = first;
    if (found) m_rcRowTemplate.right = last.right;
    // The pitch starts from the sample row's bottom, measured from the client top, so it includes
    // the margin above the row. Multiplying before dividing limits the rounding loss: with a ratio
    // of 1/4, a bottom of 24 gives 30.
    m_nPitch = last.bottom + last.bottom * m_nPitchNum / m_nPitchDen;

    CRect row = m_rcRowTemplate;
    UINT id = m_nFirstId;
    // Without a document the loop is skipped and the panel stays empty.
    for (int p = 0; m_pMidi && p < m_pMidi->GetPartCount(); ++p) {
        CMidiPart* part = m_pMidi->GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            std::vector<CMidiInstrument*> instruments;
            for (const auto& [instrument, uses] : track->GetInstrumentUses())
                if (uses > 0) instruments.push_back(instrument);
            // Instruments that compare equal keep the order in which the track lists them.
            std::stable_sort(instruments.begin(), instruments.end(), InstrumentLess);
            for (CMidiInstrument* instrument : instruments) {
                auto made = std::make_unique<CConsoleTrackRow>();
                made->Create(row, id, this, track, instrument, m_layout, m_nLayoutCount);
                m_rows.push_back(std::move(made));
                row.OffsetRect(0, m_nPitch);
                // Must advance by exactly the divisor RowOfId uses, or messages would reach the
                // wrong row.
                id += CConsoleTrackRow::kFields;
            }
        }
    }
    m_nEndId = id;
    m_nIdsPerRow = CConsoleTrackRow::kFields;
    // The margin above the first row is repeated below the last: a top of 4 and a last bottom of
    // 100 give a content height of 104.
    const int lastBottom = m_rows.empty() ? m_rcRowTemplate.top : m_rows.back()->GetRect().bottom;
    m_rcContent = CRect(0, 0, m_rcRowTemplate.right, lastBottom + m_rcRowTemplate.top);
    CRect window;
    GetWindowRect(&window);
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&window);
    CRect client;
    GetClientRect(&client);
    const int frame = window.Height() - client.Height();
    // After the loop row.top is where the next row would start, so the client area becomes just
    // tall enough for the rows; the frame height is added because MoveWindow takes the outer size.
    MoveWindow(window.left, window.top, window.Width(), row.top + frame, FALSE);
    UpdateBars();
    return TRUE;
}

// While the lock is on, the transposition controls of the rows are disabled. Rows without such a
// window are passed over.
void CTrPlDlg::SetRecordLock(bool on) {
    if (on == m_bRecordLock) return;
    m_bRecordLock = on;
    if (!m_pMidi) return;
    for (const auto& row : m_rows)
        if (row->m_transposition.GetSafeHwnd()) row->m_transposition.EnableWindow(on ? FALSE : TRUE);
}

// ---------------------------------------------------------------- commands

BOOL CTrPlDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    int row = 0, field = 0;
    if (RowOfId(LOWORD(wParam), row, field)) {
        GetRow(row)->OnFieldCommand(field, HIWORD(wParam), 0, true);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CTrPlDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_HSCROLL || message == WM_VSCROLL) {
        const HWND from = reinterpret_cast<HWND>(lParam);
        // A null lParam means the panel's own scroll bars; otherwise the message comes from a
        // control, and only horizontal ones are passed to a row.
        if (!from) {
            ScrollRows(message == WM_HSCROLL, LOWORD(wParam), HIWORD(wParam));
        } else if (message == WM_HSCROLL) {
            int row = 0, field = 0;
            if (RowOfId(static_cast<UINT>(::GetDlgCtrlID(from)), row, field))
                GetRow(row)->OnFieldCommand(field, LOWORD(wParam), HIWORD(wParam), true);
        }
        if (result) *result = 0;
        return TRUE;
    }
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOREDIT || message == WM_CTLCOLORBTN) {
        const HWND control = reinterpret_cast<HWND>(lParam);
        int row = 0, field = 0;
        CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        if (dc && RowOfId(static_cast<UINT>(::GetDlgCtrlID(control)), row, field)) {
            CConsoleTrackRow* r = GetRow(row);
            if (field == CConsoleTrackRow::kColor) {
                dc->SetTextColor(r->m_color.GetTextColor());
                dc->SetBkColor(r->m_color.GetColor());
                if (result) *result = reinterpret_cast<LRESULT>(r->m_color.GetBrush()->GetSafeHandle());
                return TRUE;
            }
            // A row has no band brush until PaintBands has run, so the light one stands in. The
            // background colour must match the brush, or the control would stand out from its
            // band.
            CBrush* band = r->GetBandBrush() ? r->GetBandBrush() : &m_light;
            dc->SetBkColor(band == &m_dark ? m_crDark : m_crLight);
            dc->SetBkMode(TRANSPARENT);
            if (field == CConsoleTrackRow::kVolumeText || field == CConsoleTrackRow::kPanText)
                dc->SetTextColor(m_crText);
            if (result) *result = reinterpret_cast<LRESULT>(band->GetSafeHandle());
            return TRUE;
        }
    }
    if (message == WM_SETCURSOR && m_hHand) {
        const HWND over = reinterpret_cast<HWND>(wParam);
        int row = 0, field = 0;
        if (RowOfId(static_cast<UINT>(::GetDlgCtrlID(over)), row, field) &&
            field == CConsoleTrackRow::kColor) {
            ::SetCursor(m_hHand);
            if (result) *result = TRUE;
            return TRUE;
        }
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

BOOL CTrPlDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        // The callback is copied to a local first, so the call does not depend on a member that
        // may be destroyed during it.
        if (msg->wParam == VK_ESCAPE) {
            // The console may go away here: nothing of the panel is touched after the call.
            if (auto escape = onEscape) escape();
            return TRUE;
        }
        if (msg->wParam == VK_SPACE) {
            CWnd* focus = CWnd::GetFocus();
            // With the focus in a row's name field a space is ordinary input; anywhere else it
            // toggles playback.
            for (const auto& row : m_rows)
                if (focus && focus->GetSafeHwnd() == row->m_name.GetSafeHwnd())
                    return CDialog::PreTranslateMessage(msg);
            if (onPlayPause) onPlayPause();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------- painting

void CTrPlDlg::PaintBands(CDC& dc) {
    // A band covers the consecutive rows of one track, and the colours alternate from track to
    // track. Each row is also given its brush here, which the WM_CTLCOLOR replies use later.
    CRect client;
    GetClientRect(&client);
    CBrush* brush = &m_light;
    int bandTop = client.top;
    int gap = 5;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        CConsoleTrackRow* row = m_rows[i].get();
        row->SetBandBrush(brush);
        const bool lastOfTrack = i + 1 == m_rows.size() || m_rows[i + 1]->GetTrack() != row->GetTrack();
        if (!lastOfTrack) continue;
        int bottom;
        if (i + 1 < m_rows.size()) {
            const int next = m_rows[i + 1]->GetRect().top;
            // The border lies two thirds of the way to the next row: a bottom of 20 and a next top
            // of 26 give 24. The resulting gap of 4 is reused below the last row; with a single
            // track it stays at 5.
            bottom = (row->GetRect().bottom + 2 * next) / 3;
            gap = bottom - row->GetRect().bottom;
        } else {
            bottom = row->GetRect().bottom + gap;
        }
        dc.FillRect(CRect(client.left, bandTop, client.right, bottom), brush);
        brush = brush == &m_light ? &m_dark : &m_light;
        bandTop = bottom;
    }
    if (bandTop < client.bottom) dc.FillRect(CRect(client.left, bandTop, client.right, client.bottom), brush);
}

BOOL CTrPlDlg::OnEraseBkgnd(CDC* dc) {
    if (dc) PaintBands(*dc);
    return TRUE;
}

// ---------------------------------------------------------------- scrolling

void CTrPlDlg::Shift(int dx, int dy) {
    if (!dx && !dy) return;
    // Moves the child controls on screen; the rectangles below must move by the same amount, or
    // the bands would be painted away from their rows.
    ScrollWindow(dx, dy);
    for (const auto& row : m_rows) row->OffsetRect(dx, dy);
    m_rcRowTemplate.OffsetRect(dx, dy);
    m_rcContent.OffsetRect(dx, dy);
    Invalidate();
}

void CTrPlDlg::ScrollRows(bool horizontal, UINT code, int pos) {
    CRect client;
    GetClientRect(&client);
    // The start is 0 when unscrolled and negative after scrolling, so a positive shift moves back
    // towards the beginning.
    const int start = horizontal ? m_rcContent.left : m_rcContent.top;
    const int end = horizontal ? m_rcContent.right : m_rcContent.bottom;
    const int room = horizontal ? client.right : client.bottom;
    const int line = horizontal ? 10 : m_nPitch;
    const int page = horizontal ? 100 : 5 * m_nPitch;
    int shift = 0;
    switch (code) {
        case SB_LINEUP:
            shift = line;
            break;
        case SB_LINEDOWN:
            shift = -line;
            break;
        case SB_PAGEUP:
            shift = page;
            break;
        case SB_PAGEDOWN:
            shift = -page;
            break;
        case SB_TOP:
            shift = -start;
            break;
        case SB_BOTTOM:
            shift = room - end;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The thumb position is the distance scrolled, so the start should become -pos: with
            // pos 45 and start -20 the shift is -25, which horizontal scrolling cuts to -20, a
            // multiple of 10.
            shift = -pos - start;
            if (horizontal) shift = shift / 10 * 10;
            break;
        default:
            break;
    }
    // The content's start never passes 0, and its end stays right of (below) the client's.
    if (start + shift > 0) shift = -start;
    // Stops at the far end: with start -20, end 280 and room 200, a shift of -100 becomes -80.
    // Content that fits goes back to its start instead.
    if (end - start > room && end + shift < room) shift = room - end;
    if (end - start <= room && start + shift < 0) shift = -start;
    if (horizontal)
        Shift(shift, 0);
    else
        Shift(0, shift);
    UpdateBars();
    // Sent after limiting, so the parent receives the pixels actually moved rather than the thumb
    // position. The shift is packed as a signed 16-bit value and must be read back as one.
    if (horizontal)
        if (CWnd* console = GetParent())
            console->SendMessage(WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(static_cast<short>(shift))),
                                 0);
}

void CTrPlDlg::UpdateBars() {
    if (!GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    const int vRange = std::max(0, m_rcContent.Height() - client.Height());
    // Once all rows fit there is no range left to scroll back with, so the content is returned to
    // the top here.
    if (vRange == 0 && m_rcContent.top < 0) Shift(0, -m_rcContent.top);
    SetScrollRange(SB_VERT, 0, vRange, FALSE);
    SetScrollPos(SB_VERT, -m_rcContent.top, TRUE);
    const int hRange = std::max(0, m_rcContent.Width() - client.Width());
    SetScrollRange(SB_HORZ, 0, hRange, FALSE);
    SetScrollPos(SB_HORZ, -m_rcContent.left, TRUE);
}

void CTrPlDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (g_resizing) return;
    g_resizing = true;
    UpdateBars();
    g_resizing = false;
}

// ---------------------------------------------------------------- dragging the console

void CTrPlDlg::OnLButtonDown(UINT flags, CPoint point) {
    m_bDragging = true;
    m_ptAnchor = point;
    // Capture keeps the moves coming when the pointer leaves the panel during a drag.
    SetCapture();
}

void CTrPlDlg::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bDragging || !(flags & MK_LBUTTON)) return;
    CWnd* console = GetParent();
    if (!console) return;
    CRect r;
    console->GetWindowRect(&r);
    // The point is relative to the panel, which travels with the console, so the anchor stays
    // valid: anchor (10,10) and point (15,12) move the window by (5,2), after which the same
    // pointer position reads (10,10) again.
    r.OffsetRect(point.x - m_ptAnchor.x, point.y - m_ptAnchor.y);
    console->MoveWindow(&r, TRUE);
}

void CTrPlDlg::OnLButtonUp(UINT flags, CPoint point) {
    if (!m_bDragging) return;
    // Applies the last stretch of the drag; the button flag is passed explicitly because
    // OnMouseMove ignores moves without it.
    OnMouseMove(MK_LBUTTON, point);
    m_bDragging = false;
    if (CWnd::GetCapture() == this) ::ReleaseCapture();
}

void CTrPlDlg::OnDestroy() {
    // The rows go before the brushes, because they hold pointers to them.
    for (const auto& row : m_rows) row->DestroyControls();
    m_rows.clear();
    m_light.DeleteObject();
    m_dark.DeleteObject();
    CDialog::OnDestroy();
}
