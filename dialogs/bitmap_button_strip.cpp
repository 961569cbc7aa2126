/*
 * Tracks which button is pressed, hovered and chosen as indices into m_buttons, -1 meaning none,
 * and draws a frame for each over the picture. The mouse handlers take a click from press through
 * drag to release, where the parent is notified; PressKey changes the drawing and the chosen value
 * but sends nothing itself. State changes request a repaint, and OnPaint composes the result in a
 * memory bitmap made on first need and freed by OnDestroy or the destructor.
 */
#include "dialogs/bitmap_button_strip.h"

#include "platform/wnd.h"

namespace {

constexpr COLORREF kLight = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(128, 128, 128);

}  // namespace

CBtnBmpStatic::~CBtnBmpStatic() { DeleteBuffer(); }

void CBtnBmpStatic::AddButton(int left, int top, int right, int bottom, int command, int key, int ctrl) {
    m_buttons.push_back({left, top, right, bottom, command, key, ctrl});
}

BOOL CBtnBmpStatic::LoadPicture(UINT id) {
    m_picture.DeleteObject();
    // The size is zeroed first, so a failed load leaves no picture for Draw to copy.
    m_nWidth = m_nHeight = 0;
    if (!m_picture.LoadBitmap(id)) return FALSE;
    BITMAP bm{};
    m_picture.GetBitmap(&bm);
    m_nWidth = bm.bmWidth;
    m_nHeight = bm.bmHeight;
    return TRUE;
}

int CBtnBmpStatic::HitTest(int x, int y) const {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const CBtnData& b = m_buttons[i];
        // PtInRect leaves out the right and bottom edges, so adjoining buttons share no pixel;
        // where buttons overlap, the one added first wins.
        if (CRect(b.left, b.top, b.right, b.bottom).PtInRect(CPoint(x, y))) return static_cast<int>(i);
    }
    return -1;
}

int CBtnBmpStatic::FindButton(int key, int ctrl) const {
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].key == key && m_buttons[i].ctrl == ctrl) return static_cast<int>(i);
    return -1;
}

void CBtnBmpStatic::PressKey(int key, int ctrl, BOOL down) {
    // Key and ctrl are ignored on the way up, so the button is raised even when Ctrl was let go
    // before the key.
    if (!down) {
        if (m_nKeyPressed < 0) return;
        m_nKeyPressed = -1;
        Repaint();
        return;
    }
    const int index = FindButton(key, ctrl);
    if (index < 0) return;
    bool changed = false;
    if (index != m_nKeyPressed) {
        m_nKeyPressed = index;
        // A key press cancels a mouse press in progress: the later mouse release matches no
        // pressed button and sends no command.
        m_nMousePressed = -1;
        // Draw shows a pressed frame only with this flag set, for keys as well as for the mouse.
        m_bPressedInside = TRUE;
        changed = true;
    }
    // Each key-down sends its command, repeats too: the chosen value follows every one.
    if (IsNoteValue(index) && index != m_nChosen) {
        m_nChosen = index;
        changed = true;
    }
    if (changed) Repaint();
}

void CBtnBmpStatic::Repaint() {
    if (m_hWnd) Invalidate(FALSE);
}

void CBtnBmpStatic::Capture() {
    if (!m_hWnd) return;
    SetCapture();
    m_bCaptured = TRUE;
}

void CBtnBmpStatic::Release() {
    if (!m_bCaptured) return;
    // The flag is cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once;
    // OnCaptureChanged would otherwise take it for a loss to another window and wipe the hover.
    m_bCaptured = FALSE;
    if (GetCapture() == this) ::ReleaseCapture();
}

void CBtnBmpStatic::OnLButtonDown(UINT, CPoint point) {
    const int hit = HitTest(point.x, point.y);
    if (hit < 0 || hit == m_nMousePressed) return;
    // The chosen value moves only when the release sends the command.
    m_nMousePressed = hit;
    m_bPressedInside = TRUE;
    Capture();
    Repaint();
}

// Windows replaces the second press of a fast pair with a double-click message; handling it as a
// press makes both clicks count.
void CBtnBmpStatic::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void CBtnBmpStatic::OnMouseMove(UINT flags, CPoint point) {
    const int hit = HitTest(point.x, point.y);
    if (flags & MK_LBUTTON) {
        // The button went down elsewhere, so dragging over the strip presses nothing.
        if (m_nMousePressed < 0) return;
        const BOOL inside = hit == m_nMousePressed;
        if (inside != m_bPressedInside) {
            // Dragging off the pressed button raises it and coming back lowers it again, while
            // m_nMousePressed remembers which one it was.
            m_bPressedInside = inside;
            Repaint();
        }
        return;
    }
    if (hit != m_nHover) {
        m_nHover = hit;
        Repaint();
        // Capturing on hover keeps mouse moves coming after the pointer leaves the control; the
        // first one that hits no button clears the hover and releases the mouse below.
        if (hit >= 0 && !m_bCaptured) Capture();
    }
    if (hit < 0 && m_bCaptured) Release();
}

void CBtnBmpStatic::OnLButtonUp(UINT, CPoint point) {
    const int hit = HitTest(point.x, point.y);
    if (hit >= 0 && hit == m_nMousePressed) {
        // The choice moves before the notification, so a parent that calls GetChosen while
        // handling it gets the new value.
        if (IsNoteValue(hit)) m_nChosen = hit;
        NMHDR hdr;
        hdr.hwndFrom = m_hWnd;
        hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        hdr.code = static_cast<UINT>(m_buttons[static_cast<size_t>(hit)].command);
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
    }
    m_nHover = hit;
    m_nMousePressed = -1;
    Repaint();
    Release();
}

void CBtnBmpStatic::OnCaptureChanged(CWnd* wnd) {
    // Another window took the mouse: a press in progress ends without a command.
    if (m_bCaptured && wnd != this) {
        m_bCaptured = FALSE;
        if (m_nMousePressed >= 0 || m_nHover >= 0) {
            m_nMousePressed = -1;
            m_nHover = -1;
            Repaint();
        }
    }
    CStatic::OnCaptureChanged(wnd);
}

// TRUE tells Windows the background is done; erasing before the picture is copied would flicker.
BOOL CBtnBmpStatic::OnEraseBkgnd(CDC*) { return TRUE; }

void CBtnBmpStatic::OnPaint() {
    CPaintDC dc(this);
    if (!m_bBufferReady && m_nWidth > 0 && m_nHeight > 0) {
        // The bitmap is made compatible with the window's DC, because a fresh memory DC holds a
        // monochrome bitmap and would give another of that kind.
        if (m_memDC.CreateCompatibleDC(nullptr) &&
            m_buffer.CreateCompatibleBitmap(&dc, m_nWidth, m_nHeight)) {
            m_pOldBuffer = m_memDC.SelectObject(&m_buffer);
            m_bBufferReady = TRUE;
        } else {
            DeleteBuffer();
        }
    }
    // Without a buffer the strip is drawn straight to the window.
    if (!m_bBufferReady) {
        Draw(dc);
        return;
    }
    Draw(m_memDC);
    dc.BitBlt(0, 0, m_nWidth, m_nHeight, &m_memDC, 0, 0, SRCCOPY);
}

void CBtnBmpStatic::Draw(CDC& dc) {
    CDC source;
    if (m_nWidth > 0 && source.CreateCompatibleDC(&dc)) {
        CBitmap* old = source.SelectObject(&m_picture);
        dc.BitBlt(0, 0, m_nWidth, m_nHeight, &source, 0, 0, SRCCOPY);
        // A bitmap can be selected into one DC at a time, so the picture is taken out before the
        // source DC goes away.
        source.SelectObject(old);
    }
    const int count = GetButtonCount();
    // m_nChosen starts at 10 even if fewer buttons were added, so indices are checked before
    // DrawFrame uses them.
    auto valid = [count](int i) { return i >= 0 && i < count; };
    // A held key takes precedence over the mouse.
    const int pressed = m_nKeyPressed >= 0 ? m_nKeyPressed : m_nMousePressed;
    const bool pressedDrawn = valid(pressed) && m_bPressedInside;
    if (pressedDrawn) DrawFrame(dc, pressed, true);
    // A face shifts once: the chosen button is not raised by the hover nor drawn pressed twice.
    if (valid(m_nHover) && m_nHover != pressed && m_nHover != m_nChosen) DrawFrame(dc, m_nHover, false);
    if (valid(m_nChosen) && !(pressedDrawn && pressed == m_nChosen)) DrawFrame(dc, m_nChosen, true);
}

// Draws a two-pixel bevel, light at the top left when raised and dark there when pressed. For a
// button from (10, 10) to (30, 30) the outer lines lie on 10 and 30, the inner ones on 11 and 29;
// a pressed face first moves as a 19 by 19 block to (11, 11).
void CBtnBmpStatic::DrawFrame(CDC& dc, int index, bool pressed) {
    const CBtnData& b = m_buttons[static_cast<size_t>(index)];
    const int width = b.right - b.left;
    const int height = b.bottom - b.top;
    // The face moves one pixel down and right.
    if (pressed) dc.BitBlt(b.left + 1, b.top + 1, width - 1, height - 1, &dc, b.left, b.top, SRCCOPY);
    CPen light(PS_SOLID, 1, kLight);
    CPen shadow(PS_SOLID, 1, kShadow);
    CPen* old = dc.SelectObject(pressed ? &shadow : &light);
    dc.MoveTo(b.left, b.bottom);
    dc.LineTo(b.left, b.top);
    dc.LineTo(b.right, b.top);
    dc.MoveTo(b.left + 1, b.bottom - 1);
    dc.LineTo(b.left + 1, b.top + 1);
    dc.LineTo(b.right - 1, b.top + 1);
    dc.SelectObject(pressed ? &light : &shadow);
    dc.MoveTo(b.left, b.bottom);
    dc.LineTo(b.right, b.bottom);
    dc.LineTo(b.right, b.top);
    dc.MoveTo(b.left + 1, b.bottom - 1);
    dc.LineTo(b.right - 1, b.bottom - 1);
    dc.LineTo(b.right - 1, b.top + 1);
    // The local pens must leave the DC before they are destroyed.
    dc.SelectObject(old);
}

void CBtnBmpStatic::DeleteBuffer() {
    // The buffer bitmap can't be deleted while selected, so the old one goes back first. The
    // members are reset, which lets a second call from the destructor do no harm.
    if (m_pOldBuffer) m_memDC.SelectObject(m_pOldBuffer);
    m_pOldBuffer = nullptr;
    if (m_memDC.GetSafeHdc()) m_memDC.DeleteDC();
    m_buffer.DeleteObject();
    m_bBufferReady = FALSE;
}

void CBtnBmpStatic::OnDestroy() {
    Release();
    DeleteBuffer();
    CStatic::OnDestroy();
}
