/*
 * Draws owner-drawn buttons from a table of pictures, one row per set and one column per display
 * state. The pictures are borrowed from the bitmap cache, so the button never frees them. A change
 * of image, hover or check only invalidates the window; the drawing request that follows runs
 * DrawItem, which asks the virtual ChooseBitmap for a picture and hands it to DrawPicture. The
 * check box replaces that choice and keeps the rest of the drawing.
 */
#include "midi/console/mc_button.h"

#include "midi/console/mc_bitmap_cache.h"
#include "platform/messages.h"

IMPLEMENT_DYNAMIC(CMCButton, CButton)
IMPLEMENT_DYNAMIC(CMCCheckBox, CMCButton)

BOOL CMCButton::Load(Set set, int image, UINT id) {
    // Emptied first, so that id 0 or a failed load does not leave the previous picture in the
    // slot.
    m_bitmaps[set][image] = nullptr;
    m_sizes[set][image] = CSize();
    if (!id) return TRUE;
    m_bitmaps[set][image] = GetMCBitmapCache().GetBitmap(id, &m_sizes[set][image]);
    return m_bitmaps[set][image] != nullptr;
}

BOOL CMCButton::SetBitmaps(UINT normal0, UINT pressed0, UINT normal1, UINT pressed1, UINT normal2,
                           UINT pressed2) {
    // Image 0 needs both a normal and a pressed picture, so a zero id fails here, while zero is
    // accepted for images 1 and 2. Load stands before ok in each line so that a failure does not
    // keep the later slots from loading.
    bool ok = Load(kNormal, 0, normal0) && normal0;
    ok = Load(kPressed, 0, pressed0) && pressed0 && ok;
    ok = Load(kNormal, 1, normal1) && ok;
    ok = Load(kPressed, 1, pressed1) && ok;
    ok = Load(kNormal, 2, normal2) && ok;
    ok = Load(kPressed, 2, pressed2) && ok;
    return ok;
}

BOOL CMCButton::SetDisabledBitmaps(UINT d0, UINT d1, UINT d2) {
    // Loaded into separate variables because a chain of && would stop at the first failure.
    const bool a = Load(kDisabled, 0, d0), b = Load(kDisabled, 1, d1), c = Load(kDisabled, 2, d2);
    return a && b && c;
}

BOOL CMCButton::SetHoverBitmaps(UINT h0, UINT h1, UINT h2) {
    const bool a = Load(kHover, 0, h0), b = Load(kHover, 1, h1), c = Load(kHover, 2, h2);
    return a && b && c;
}

BOOL CMCButton::SetMaskBitmap(UINT id) {
    m_pMask = id ? GetMCBitmapCache().GetBitmap(id, &m_szMask) : nullptr;
    return !id || m_pMask;
}

void CMCButton::SetImage(int image) {
    if (image < 0 || image >= 3 || image == m_nImage) return;
    m_nImage = image;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

BOOL CMCButton::SubclassDlgButton(UINT id, CWnd* parent) {
    if (!SubclassDlgItem(id, parent)) return FALSE;
    // Only an owner-drawn button makes its parent receive WM_DRAWITEM. The mask clears bits 0, 1
    // and 3 of the old button type, so a default push button (1) becomes BS_OWNERDRAW (0xB).
    SendMessage(BM_SETSTYLE, (GetStyle() & 0xF4) | BS_OWNERDRAW, TRUE);
    return TRUE;
}

BOOL CMCButton::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CButton::Create(text, style | BS_OWNERDRAW, rect, parent, id);
}

CSize CMCButton::GetBitmapExtent() const {
    CSize extent;
    for (int set = 0; set < kSets; ++set)
        for (int image = 0; image < 3; ++image)
            if (m_bitmaps[set][image]) {
                // Width and height are taken separately: pictures of 20x10 and 12x16 give 20x16.
                extent.cx = std::max(extent.cx, m_sizes[set][image].cx);
                extent.cy = std::max(extent.cy, m_sizes[set][image].cy);
            }
    return extent;
}

CBitmap* CMCButton::ChooseBitmap(UINT state, CSize* size) const {
    const int i = m_nImage;
    auto pick = [&](int set, int image) {
        if (size) *size = m_sizes[set][image];
        return m_bitmaps[set][image];
    };
    // Disabled wins over pressed, pressed over hover, hover over normal. A missing disabled
    // picture falls back to that of image 0, a missing hover picture to the normal one; if the
    // result is still null, DrawItem draws nothing.
    if (GetSafeHwnd() && !IsWindowEnabled())
        return m_bitmaps[kDisabled][i] ? pick(kDisabled, i) : pick(kDisabled, 0);
    if (state & ODS_SELECTED) return pick(kPressed, i);
    if (m_bHover && m_bitmaps[kHover][i]) return pick(kHover, i);
    return pick(kNormal, i);
}

void CMCButton::DrawPicture(CDC& dc, const CRect& to, CBitmap* picture, CSize size) const {
    if (!m_bMasked) {
        // This path does not stretch: a 24 pixel wide picture in a 30 pixel wide button covers 24
        // pixels.
        ly::DrawTransparentBitmap(&dc, picture, to.left, to.top, std::min<int>(to.Width(), size.cx),
                                  std::min<int>(to.Height(), size.cy), RGB(255, 0, 255), 0, 0);
        return;
    }
    DrawMaskedPicture(dc, to, picture, size, m_pMask, m_szMask);
}

void CMCButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    CSize size;
    CBitmap* picture = ChooseBitmap(dis->itemState, &size);
    if (!picture) return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    if (dc) DrawPicture(*dc, CRect(dis->rcItem), picture, size);
}

void CMCButton::OnMouseMove(UINT flags, CPoint point) {
    // A leave request is good for one leave only, so it is made on each entry; OnMouseLeave clears
    // the flag for the next one.
    if (!m_bHover) {
        m_bHover = true;
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        ::TrackMouseEvent(&track);
        Invalidate(FALSE);
    }
    CButton::OnMouseMove(flags, point);
}

void CMCButton::OnMouseLeave() {
    m_bHover = false;
    Invalidate(FALSE);
    CButton::OnMouseLeave();
}

void CMCButton::OnLButtonDblClk(UINT flags, CPoint point) {
    // The second press of a quick pair arrives as a double click; resent as a press, it also
    // toggles a check box again.
    SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

// ---------------------------------------------------------------- check box

void CMCCheckBox::SetChecked(bool checked) {
    if (checked == m_bChecked) return;
    m_bChecked = checked;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

CBitmap* CMCCheckBox::ChooseBitmap(UINT state, CSize* size) const {
    // The pressed set doubles as the checked look, and the item state is ignored.
    const int set = m_bChecked ? kPressed : kNormal;
    if (size) *size = m_sizes[set][m_nImage];
    return m_bitmaps[set][m_nImage];
}

void CMCCheckBox::OnLButtonDown(UINT flags, CPoint point) {
    CMCButton::OnLButtonDown(flags, point);
    // Flipped on the press, so the state is already new when the click is reported on release.
    m_bChecked = !m_bChecked;
    Invalidate(FALSE);
}
