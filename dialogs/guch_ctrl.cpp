#include "dialogs/guch_ctrl.h"

#include "drawing/chord_diagram.h"
#include "operations/properties.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "symbols/guitar_chord.h"

CGuchCtrl::CGuchCtrl() : textColour_(GetSysColor(COLOR_WINDOWTEXT)) {}

void CGuchCtrl::SetChord(CGuitarChordChunk* chord) {
    chord_ = chord;
    if (m_hWnd) Invalidate(TRUE);
}

BOOL CGuchCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CGuchCtrl::OnPaint() {
    PaintBuffered(this, [this](CDC& dc, const CRect& client) { Draw(dc, client); });
}

void CGuchCtrl::Draw(CDC& dc, const CRect& client) {
    dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    if (!chord_) {
        // Without a chord the caption shows.
        CString caption;
        GetWindowText(caption);
        CRect text = client;
        text.DeflateRect(6, 6);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(textColour_);
        if (CFont* font = GetFont()) dc.SelectObject(font);
        dc.DrawText(caption, &text, DT_WORDBREAK | DT_CENTER);
        stringX_.clear();
        fretY_.clear();
        return;
    }
    CRect area = client;
    area.DeflateRect(1, 1);
    const IPropertiesOwner* settings = chord_->GetSettings();
    const LOGFONT font = settings ? settings->GetPreferenceFont(CGuitarChordChunk::kFontSetting) : LOGFONT{};
    const COLORREF colour = settings ? settings->GetPreferenceDword(CGuitarChordChunk::kColourSetting) : 0;
    CGuitarChunkData record = chord_->GetRecord();
    CGuitarChordChunkDrawer drawer(&record, chord_->GetChordName(), font, colour);
    const int size = static_cast<int>(chord_->GetDiagramScale() * 0.7);
    const COLORREF marks = IsBuffered() ? kBufferedMarks : kDirectMarks;
    if (!IsBuffered()) {
        drawer.Draw(&dc, 0, 0, chord_->GetDiagramScale(), 70.0, &stringX_, &fretY_, textColour_, marks, 0,
                    CGuitarChordChunkDrawer::kDiagramAndName);
        return;
    }
    // The name above the grid takes about a fret row and a half: the picture as a whole is
    // centred, the grid a fret row below the middle.
    const int middle = area.top + area.Height() / 2 + static_cast<int>(0.2 * size * 200.0 * 0.01);
    if ((record.baseFret & 0x0F) > 1)
        drawer.DrawFromLeft(&dc, area.left + 9, middle, size, 200.0, textColour_, marks, 0, &stringX_,
                            &fretY_);
    else
        drawer.DrawCentered(&dc, area.left + area.Width() / 2, middle, size, 200.0, textColour_, marks, 0,
                            &stringX_, &fretY_);
}

void CGuchCtrl::OnLButtonDown(UINT flags, CPoint point) {
    if (onMouse) onMouse(WM_LBUTTONDOWN, point);
    CStatic::OnLButtonDown(flags, point);
}

void CGuchCtrl::OnMouseMove(UINT flags, CPoint point) {
    if (onMouse) onMouse(WM_MOUSEMOVE, point);
    CStatic::OnMouseMove(flags, point);
}

void CGuchCtrl::OnLButtonUp(UINT flags, CPoint point) {
    if (onMouse) onMouse(WM_LBUTTONUP, point);
    CStatic::OnLButtonUp(flags, point);
}

void CGuchCtrl::OnRButtonDown(UINT flags, CPoint point) {
    if (onMouse) onMouse(WM_RBUTTONDOWN, point);
    CStatic::OnRButtonDown(flags, point);
}
