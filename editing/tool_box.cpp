/*
 * Runs a dockable palette of tool buttons, separators and a spring-back slider that sends MIDI
 * levels; a button can own a further palette that floats out of it. A click starts at mouse-down
 * and ends at mouse-up inside the button, which posts its id to the main window as a command. If
 * its box hangs from a parent button, that button first takes over the clicked tool's pictures and
 * id. A held flag shared by the press, leave and timer handlers decides whether a release is a
 * click or a pick from an opened fly-out. Enabling and checking come the other way, from the
 * frame's command update. Create the box before adding controls, since a control gets its window
 * while being added.
 */
#include "editing/tool_box.h"

#include <algorithm>

#include "midi/performance/command_words.h"
#include "midi/performance/midi_library.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/stringtable.h"
#include "platform/winapp.h"

IMPLEMENT_DYNAMIC(CLYToolBox, CControlBar)

namespace {

// The colour key: pixels of exactly this magenta are left undrawn in the pictures.
constexpr COLORREF kTransparent = RGB(255, 0, 255);
constexpr UINT kFlyOutMarker = 334;
constexpr UINT kIdleMessage = 57345;  // "Ready"
constexpr int kMarkerSize = 10;
constexpr UINT_PTR kFlyOutTimer = 1;
constexpr UINT kFlyOutDelay = 500;
constexpr int kThumbWidth = 15;
constexpr int kThumbHeight = 16;
// Indexed by look: 0 normal, 1 hot or pressed, 2 disabled. The track pictures below are 0 enabled,
// 1 disabled.
constexpr UINT kThumbBitmaps[3] = {670, 671, 672};
constexpr UINT kTrackBitmaps[2] = {668, 669};
constexpr DWORD kEveryPort = 0xFFFFFFFF;

// Goes through UINT so that -1 widens without sign extension: on 64-bit Windows it becomes
// 0x00000000FFFFFFFF.
HMENU ControlId(int id) { return reinterpret_cast<HMENU>(static_cast<UINT_PTR>(static_cast<UINT>(id))); }

bool Loaded(const CBitmap& bitmap) { return bitmap.GetSafeHandle() != nullptr; }

// Draws BITMAP at (X, Y) of DC at its own size, clipped to WIDTH x HEIGHT.
void DrawKeyed(CDC* dc, CBitmap& bitmap, int x, int y, int width, int height) {
    if (!Loaded(bitmap)) return;
    const CSize size = bitmap.GetBitmapDimension();
    ly::DrawTransparentBitmap(dc, &bitmap, x, y, std::min<int>(width, size.cx),
                              std::min<int>(height, size.cy), kTransparent, 0, 0);
}

// Posted rather than sent, so the command runs only after the mouse handler has returned. Without
// a main window the click is dropped.
void PostToMainWindow(int id) {
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
        main->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(id) & 0xFFFF, 0), 0);
}

void ArrowCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_ARROW)); }

// Windows reports a leave once per request, so this has to be asked for again after each
// WM_MOUSELEAVE.
void TrackLeave(HWND hwnd) {
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = hwnd;
    ::TrackMouseEvent(&track);
}

// The casts to short keep coordinates left of or above the window negative: -5 arrives as 65531
// and becomes -5 again.
CPoint PointOf(LPARAM lParam) {
    return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

// Paints WND through a memory bitmap filled with the button face: DRAW(memory, width, height).
template <typename Draw>
void PaintBuffered(CWnd* wnd, Draw draw) {
    // Constructed before the early returns, because it is what validates the window; without it
    // Windows would go on sending WM_PAINT.
    CPaintDC dc(wnd);
    CRect rc;
    wnd->GetClientRect(&rc);
    const int w = rc.Width();
    const int h = rc.Height();
    if (w <= 0 || h <= 0) return;
    CDC mem;
    CBitmap canvas;
    if (!mem.CreateCompatibleDC(&dc) || !canvas.CreateCompatibleBitmap(&dc, w, h)) return;
    CBitmap* old = mem.SelectObject(&canvas);
    mem.FillSolidRect(0, 0, w, h, GetSysColor(COLOR_BTNFACE));
    draw(mem, w, h);
    dc.BitBlt(0, 0, w, h, &mem, 0, 0, SRCCOPY);
    // The canvas must be out of the memory DC before both are destroyed, since a bitmap still
    // selected into a DC cannot be deleted.
    mem.SelectObject(old);
}

}  // namespace

// ---------------------------------------------------------------- CLYToolBoxCtrl

void CLYToolBoxCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
}

// Claims the background as erased, which avoids flicker; the paint handlers cover the whole client
// area themselves.
BOOL CLYToolBoxCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

// The point is converted to the parent's client coordinates first, so the box sees the event as if
// it had happened on its own surface.
void CLYToolBoxCtrl::ForwardToParent(UINT message, UINT flags, CPoint point) {
    HWND parent = ::GetParent(m_hWnd);
    if (!parent) return;
    ::MapWindowPoints(m_hWnd, parent, &point, 1);
    ::SendMessage(parent, message, flags, MAKELPARAM(point.x, point.y));
}

void CLYToolBoxCtrl::OnRButtonDown(UINT flags, CPoint point) {
    ForwardToParent(WM_RBUTTONDOWN, flags, point);
}
void CLYToolBoxCtrl::OnRButtonUp(UINT flags, CPoint point) { ForwardToParent(WM_RBUTTONUP, flags, point); }

// ---------------------------------------------------------------- CLYToolBoxBtn

CLYToolBoxBtn::CLYToolBoxBtn(CLYToolBox* box, int id, int width, int height, UINT normal, UINT hot,
                             UINT disabled, UINT pressed)
    : CLYToolBoxCtrl(width, height), m_nId(id), m_pBox(box) {
    // The order of these four is the index that Picture takes: 0 normal, 1 hot, 2 disabled, 3
    // pressed.
    m_bitmapIds[0] = normal;
    m_bitmapIds[1] = hot;
    m_bitmapIds[2] = disabled;
    m_bitmapIds[3] = pressed;
    if (box) m_pFrame = box->m_pFrame;
    LoadBitmaps();
}

CLYToolBoxBtn::~CLYToolBoxBtn() = default;

// Loads nothing: it drops the four pictures, and Picture loads each again from the current ids
// when it is first painted. Call it after any change of m_bitmapIds, or the old pictures stay on
// screen.
void CLYToolBoxBtn::LoadBitmaps() {
    for (int i = 0; i < 4; ++i) {
        m_bitmaps[i].DeleteObject();
        m_loaded[i] = false;
    }
}

CBitmap& CLYToolBoxBtn::Picture(int look) {
    if (!m_loaded[look]) {
        m_bitmaps[look].LoadBitmap(m_bitmapIds[look]);
        // Set even when the load failed, so a missing bitmap is not tried again on every paint;
        // DrawKeyed then draws nothing.
        m_loaded[look] = true;
    }
    return m_bitmaps[look];
}

void CLYToolBoxBtn::SetCheck(BOOL check) {
    // Reduced to TRUE or FALSE so that the comparison below works for any non-zero argument.
    check = check ? TRUE : FALSE;
    if (m_bChecked == check) return;
    m_bChecked = check;
    if (m_hWnd) Invalidate(FALSE);
}

void CLYToolBoxBtn::SetState(int state) {
    if (m_nState == state) return;
    const int old = m_nState;
    m_nState = state;
    if (m_hWnd) Invalidate(FALSE);
    // A box with fly-by help shows the hot button's prompt in the status bar.
    if (m_pBox && (m_pBox->GetBarStyle() & CBRS_FLYBY) && m_nId > 0) {
        CFrameWnd* frame = m_pFrame ? m_pFrame : dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
        // Only the step from normal to hot shows the prompt; coming back from pressed to hot
        // leaves the text already there.
        if (frame && state == kHot && old == kNormal) frame->SetMessageText(static_cast<UINT>(m_nId));
        if (frame && state == kNormal) frame->SetMessageText(kIdleMessage);
    }
}

// The tip is the part of the id's string after the newline; the part before it is the status-bar
// prompt. Without the tooltip style, a positive id or a usable string, an empty tip is passed. It
// does nothing before the window exists, so AddButton calls it after creation, and Adopt calls it
// again because the id changes.
void CLYToolBoxBtn::UpdateTip() {
    if (!m_hWnd) return;
    CString tip;
    if (m_pBox && (m_pBox->GetBarStyle() & CBRS_TOOLTIPS) && m_nId > 0) {
        const CString text = ly::LoadStringById(static_cast<UINT>(m_nId)).value_or("").c_str();
        const int newline = text.Find('\n');
        // A palette tool's string is its prompt and tip at once.
        if (newline >= 0)
            tip = text.Mid(newline + 1);
        else if (m_nId >= 16400 && m_nId <= 16568)
            tip = text;
    }
    ::SetWindowToolTip(m_hWnd, tip);
}

// The fly-out goes first because it may change m_nId: when a tool inside it matches, this button
// adopts that tool and now carries ID itself. The test below then succeeds and passes the tool on
// to the next parent, so a tool two palettes deep reaches the outermost button in one call.
void CLYToolBoxBtn::PressTool(int id) {
    if (m_pFlyOut) m_pFlyOut->PressTool(id);
    if (id == m_nId && m_pBox && m_pBox->m_pParentButton) m_pBox->m_pParentButton->Adopt(*this);
}

// Works from the innermost palette outwards. The palettes are only hidden, so their windows and
// tools remain for the next opening.
void CLYToolBoxBtn::CloseFlyOuts() {
    if (!m_pFlyOut) return;
    m_pFlyOut->CloseFlyOuts();
    if (!m_pFlyOut->m_hWnd) return;
    if (CFrameWnd* frame = m_pFlyOut->GetDockingFrame())
        frame->ShowControlBar(m_pFlyOut.get(), FALSE, FALSE);
    else
        m_pFlyOut->ShowWindow(SW_HIDE);
}

// The new palette copies this button's size and its box's bar style, and starts hidden because
// Create makes it visible. The button owns it; the returned pointer is for adding tools and lasts
// as long as the button keeps this fly-out. On failure the previous fly-out and marker are left
// untouched.
CLYToolBox* CLYToolBoxBtn::CreateFlyOut(CFrameWnd* frame, UINT id) {
    auto box = std::make_unique<CLYToolBox>();
    box->m_nButtonWidth = m_nWidth;
    box->m_nButtonHeight = m_nHeight;
    const DWORD style = m_pBox ? m_pBox->GetBarStyle() : (CBRS_TOP | CBRS_TOOLTIPS | CBRS_SIZE_FIXED);
    if (!box->Create(frame, style, id)) return nullptr;
    box->m_pParentButton = this;
    box->CalcFixedLayout(FALSE, TRUE);
    box->ShowWindow(SW_HIDE);
    m_pFrame = frame;
    m_pFlyOut = std::move(box);
    m_marker.DeleteObject();
    m_marker.LoadBitmap(kFlyOutMarker);
    if (m_hWnd) Invalidate(FALSE);
    return m_pFlyOut.get();
}

// Takes over the other button's pictures, id and check mark, but keeps its own size, box and
// fly-out. From then on a plain click on this button posts the adopted id.
void CLYToolBoxBtn::Adopt(const CLYToolBoxBtn& other) {
    if (&other == this) return;
    for (int i = 0; i < 4; ++i) m_bitmapIds[i] = other.m_bitmapIds[i];
    LoadBitmaps();
    m_nId = other.m_nId;
    m_bChecked = other.m_bChecked;
    UpdateTip();
    if (m_hWnd) Invalidate(FALSE);
}

void CLYToolBoxBtn::SetBitmaps(UINT normal, UINT hot, UINT disabled, UINT pressed) {
    m_bitmapIds[0] = normal;
    m_bitmapIds[1] = hot;
    m_bitmapIds[2] = disabled;
    m_bitmapIds[3] = pressed;
    LoadBitmaps();
    if (m_hWnd) Invalidate(FALSE);
}

BOOL CLYToolBoxBtn::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CLYToolBoxCtrl::OnWndMsg(message, wParam, lParam, result);
}

void CLYToolBoxBtn::OnPaint() {
    PaintBuffered(this, [this](CDC& mem, int w, int h) {
        // Disabled wins over checked, and checked over the mouse state. The state value is itself
        // used as a picture index, so the state constants must stay within 0 to 3.
        const int look = !IsWindowEnabled() ? 2 : m_bChecked ? 3 : m_nState;
        DrawKeyed(&mem, Picture(look), 0, 0, w, h);
        // The marker sits in the lower right corner: on a button 32 pixels wide it starts at x =
        // 22.
        if (m_pFlyOut) DrawKeyed(&mem, m_marker, w - kMarkerSize, h - kMarkerSize, kMarkerSize, kMarkerSize);
    });
}

void CLYToolBoxBtn::OnLButtonDown(UINT, CPoint) {
    if (m_nId == -1 || !IsWindowEnabled()) return;
    SetState(kPressed);
    // Held means that a press is still waiting to become a click. Opening the fly-out clears it,
    // which is how the release handler tells the two cases apart.
    m_bHeld = TRUE;
    if (m_pFlyOut) SetTimer(kFlyOutTimer, kFlyOutDelay);
}

// Compares in screen coordinates, as the fly-out is a window apart from this button. Only this
// button's own fly-out is searched, not palettes nested in it, and a hidden one gives null.
CLYToolBoxBtn* CLYToolBoxBtn::FlyOutButtonAt(CPoint screen) const {
    if (!m_pFlyOut || !m_pFlyOut->m_hWnd || !m_pFlyOut->IsVisible()) return nullptr;
    for (const auto& ctrl : m_pFlyOut->m_controls) {
        auto* button = dynamic_cast<CLYToolBoxBtn*>(ctrl.get());
        if (!button || !button->m_hWnd) continue;
        CRect rc;
        button->GetWindowRect(&rc);
        if (rc.PtInRect(screen)) return button;
    }
    return nullptr;
}

void CLYToolBoxBtn::OnLButtonUp(UINT flags, CPoint point) {
    if (m_nId == -1 || !IsWindowEnabled()) return;
    if (!m_bHeld) {
        // The fly-out opened while the button was held: the release picks the tool under it.
        CPoint screen = point;
        ClientToScreen(&screen);
        if (CLYToolBoxBtn* pick = FlyOutButtonAt(screen)) {
            CPoint inside = screen;
            pick->ScreenToClient(&inside);
            // The chosen tool gets a full press and release, so it runs its own click path:
            // adoption by this button, closing of the palette and the posted command. The press is
            // needed because a release without the held flag does not count as a click.
            pick->SendMessage(WM_LBUTTONDOWN, flags | MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
            pick->SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(inside.x, inside.y));
        }
        SetState(kNormal);
        return;
    }
    m_bHeld = FALSE;
    KillTimer(kFlyOutTimer);
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) {
        // Released away from the button: no click.
        SetState(kNormal);
        return;
    }
    SetState(kNormal);
    const int id = m_nId;
    if (m_pBox && m_pBox->m_pParentButton) {
        CLYToolBoxBtn* parent = m_pBox->m_pParentButton;
        parent->Adopt(*this);
        CRect now;
        m_pBox->GetWindowRect(&now);
        // The palette closes only if it is still exactly where OpenFlyOut put it. Once the user
        // has moved it, it stays open after a pick.
        if (now == parent->m_flyOutRect) parent->CloseFlyOuts();
    }
    PostToMainWindow(id);
}

void CLYToolBoxBtn::OnMouseMove(UINT flags, CPoint point) {
    if (m_nId == -1 || !IsWindowEnabled()) return;
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) {
        // Moves off the button while the mouse button is held still come here: it has left.
        OnMouseLeave();
        return;
    }
    // With the left button down the pressed look returns when the mouse slides back onto the
    // button.
    SetState((flags & MK_LBUTTON) ? kPressed : kHot);
}

// Leaving a held button that has a fly-out opens it at once, without waiting for the timer.
// Without a fly-out the held flag stays set, so sliding back and releasing still counts as a
// click.
void CLYToolBoxBtn::OnMouseLeave() {
    if (m_bHeld && m_pFlyOut) {
        m_bHeld = FALSE;
        KillTimer(kFlyOutTimer);
        SetState(kNormal);
        OpenFlyOut();
        return;
    }
    SetState(kNormal);
}

void CLYToolBoxBtn::OnTimer(UINT_PTR id) {
    if (id != kFlyOutTimer) {
        CLYToolBoxCtrl::OnTimer(id);
        return;
    }
    // Windows timers repeat, so this one is stopped at its first tick.
    KillTimer(kFlyOutTimer);
    if (!m_bHeld || !m_pFlyOut) return;
    m_bHeld = FALSE;
    SetState(kNormal);
    OpenFlyOut();
}

BOOL CLYToolBoxBtn::OnSetCursor(CWnd*, UINT, UINT) {
    // WM_SETCURSOR comes with mouse movement over the window, which makes it a handy place to
    // renew the one-shot leave request.
    TrackLeave(m_hWnd);
    ArrowCursor();
    return TRUE;
}

// Floats the palette from the button's left edge, starting one small caption height above its
// bottom edge. For a bottom at 200 and a caption of 20 pixels, the top is at 180. Without any
// frame the window is just shown where it is, without activation.
void CLYToolBoxBtn::OpenFlyOut() {
    if (!m_pFlyOut || !m_pFlyOut->m_hWnd) return;
    CFrameWnd* frame = m_pFlyOut->GetDockingFrame();
    if (!frame) frame = m_pFrame;
    CRect rc;
    GetWindowRect(&rc);
    const CPoint at(rc.left, rc.bottom - GetSystemMetrics(SM_CYSMCAPTION));
    if (frame) {
        frame->FloatControlBar(m_pFlyOut.get(), at, CBRS_ALIGN_TOP);
        frame->ShowControlBar(m_pFlyOut.get(), TRUE, FALSE);
    } else {
        m_pFlyOut->ShowWindow(SW_SHOWNA);
    }
    // Measured after showing, since this is the position a later click compares with to see
    // whether the palette was moved.
    m_pFlyOut->GetWindowRect(&m_flyOutRect);
}

// ---------------------------------------------------------------- CLYToolBoxSeparator

void CLYToolBoxSeparator::OrientForColumns() {
    const int narrow = std::min(m_nWidth, m_nHeight);
    const int tall = std::max(m_nWidth, m_nHeight);
    m_nWidth = narrow;
    m_nHeight = tall;
}

void CLYToolBoxSeparator::OrientForWidth() {
    const int flat = std::min(m_nWidth, m_nHeight);
    const int wide = std::max(m_nWidth, m_nHeight);
    m_nWidth = wide;
    m_nHeight = flat;
}

// A separator takes no clicks itself: left-button and move messages go on to the box. They are
// reported as handled so that they are not processed here a second time.
BOOL CLYToolBoxSeparator::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE:
            ForwardToParent(message, static_cast<UINT>(wParam), PointOf(lParam));
            if (result) *result = 0;
            return TRUE;
        case WM_SETCURSOR:
            ArrowCursor();
            if (result) *result = TRUE;
            return TRUE;
        default:
            return CLYToolBoxCtrl::OnWndMsg(message, wParam, lParam, result);
    }
}

// ---------------------------------------------------------------- CLYToolBoxSlider

CLYToolBoxSlider::CLYToolBoxSlider(int id) : CLYToolBoxCtrl(120, 16), m_nId(id) {
    for (int i = 0; i < 3; ++i) m_thumb[i].LoadBitmap(kThumbBitmaps[i]);
    for (int i = 0; i < 2; ++i) m_track[i].LoadBitmap(kTrackBitmaps[i]);
}

// Turns a slider position into two levels, of which one always stays at 100 while the other rises
// with the distance from the middle. For a range of 0 to 100, 50 gives {100, 100}, 75 gives {100,
// 200} as 25 * 200 / 50 is added, and 25 gives {200, 100}. The strict comparisons also keep the
// divisors from being zero.
std::pair<int, int> CLYToolBoxSlider::Levels(int minimum, int maximum, int value) {
    value = std::clamp(value, minimum, std::max(minimum, maximum));
    const int middle = (minimum + maximum) / 2;
    if (value < middle) {
        const int t = (middle - value + minimum) * -200;
        return {100 - t / (middle - minimum), 100};
    }
    if (value > middle) {
        const int t = (value - middle) * -200;
        return {100, 100 - t / (maximum - middle)};
    }
    return {100, 100};
}

void CLYToolBoxSlider::SetValue(int value) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    value = std::clamp(value, m_nMinimum, std::max(m_nMinimum, m_nMaximum));
    // An unchanged value sends nothing, so mouse moves within one step cause no repeated MIDI
    // messages.
    if (value == m_nValue) return;
    m_nValue = value;
    SendLevels();
    if (m_hWnd) Invalidate(FALSE);
}

void CLYToolBoxSlider::SendLevels() {
    const auto [first, second] = Levels(m_nMinimum, m_nMaximum, m_nValue);
    // The pair is passed in reverse order: the level that rises above the middle comes first.
    timerlib::MidiMessage(BalanceCommand(second, first), kEveryPort);
}

void CLYToolBoxSlider::OnPaint() {
    PaintBuffered(this, [this](CDC& mem, int w, int h) {
        const bool enabled = IsWindowEnabled() != FALSE;
        DrawKeyed(&mem, m_track[enabled ? 0 : 1], 0, 0, w, h);
        const int range = m_nMaximum - m_nMinimum;
        // Maps the value onto the distance the thumb can travel. With a width of 120 that is 105
        // pixels, so the value 50 in a range of 0 to 100 puts the thumb at x = 52. An empty range
        // keeps it at the left instead of dividing by zero.
        const int x = range > 0 ? (m_nValue - m_nMinimum) * (m_nWidth - kThumbWidth) / range : 0;
        DrawKeyed(&mem,
                  m_thumb[!enabled                 ? 2
                          : (m_bHot || m_bPressed) ? 1
                                                   : 0],
                  x, 0, kThumbWidth, kThumbHeight);
    });
}

void CLYToolBoxSlider::OnLButtonDown(UINT, CPoint) {
    if (!IsWindowEnabled()) return;
    m_bPressed = TRUE;
    // Capture keeps the drag going when the mouse leaves the narrow slider. The value itself
    // changes only with the first move.
    SetCapture();
    Invalidate(FALSE);
}

void CLYToolBoxSlider::OnLButtonUp(UINT, CPoint) {
    if (!m_bPressed) return;
    m_bPressed = FALSE;
    // Springs back to the middle; both levels go out as 100 wherever the release is.
    m_nValue = (m_nMinimum + m_nMaximum) / 2;
    // Sent directly and not through SetValue, which would stay silent if the slider were already
    // in the middle.
    SendLevels();
    if (CWnd::GetCapture() == this) ::ReleaseCapture();
    Invalidate(FALSE);
    PostToMainWindow(m_nId);
}

void CLYToolBoxSlider::OnMouseMove(UINT flags, CPoint point) {
    if (!IsWindowEnabled()) return;
    if (!m_bHot) {
        m_bHot = TRUE;
        Invalidate(FALSE);
    }
    if (!m_bPressed || !(flags & MK_LBUTTON)) return;
    const int track = m_nWidth - kThumbWidth;
    if (track <= 0) return;
    // The 7 is half the thumb width, so the thumb's centre follows the mouse. For a range of 0 to
    // 100, x = 60 gives 100 * 53 / 105 = 50. Positions beyond the ends, possible under capture,
    // are clamped by SetValue.
    SetValue(m_nMinimum + (m_nMaximum - m_nMinimum) * (point.x - 7) / track);
}

void CLYToolBoxSlider::OnMouseLeave() {
    if (!m_bHot) return;
    m_bHot = FALSE;
    Invalidate(FALSE);
}

BOOL CLYToolBoxSlider::OnSetCursor(CWnd*, UINT, UINT) {
    TrackLeave(m_hWnd);
    ArrowCursor();
    return TRUE;
}

BOOL CLYToolBoxSlider::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CLYToolBoxCtrl::OnWndMsg(message, wParam, lParam, result);
}

// ---------------------------------------------------------------- CLYToolCmdUI

void CLYToolCmdUI::Enable(BOOL on) {
    // Set before any early return: it tells DoUpdate that a handler has decided, even when the
    // state does not change, so the automatic disabling leaves the control alone.
    m_bEnableChanged = TRUE;
    if (!m_pCtrl || !m_pCtrl->m_hWnd) return;
    on = on ? TRUE : FALSE;
    // Command updates run again and again while the program is idle; repainting only on a real
    // change prevents flicker.
    if ((m_pCtrl->IsWindowEnabled() ? TRUE : FALSE) == on) return;
    m_pCtrl->EnableWindow(on);
    m_pCtrl->Invalidate(FALSE);
}

void CLYToolCmdUI::SetCheck(int check) {
    if (!m_pCtrl) return;
    const BOOL on = check ? TRUE : FALSE;
    if ((m_pCtrl->GetCheck() ? TRUE : FALSE) == on) return;
    m_pCtrl->SetCheck(on);
    if (m_pCtrl->m_hWnd) m_pCtrl->Invalidate(FALSE);
}

// ---------------------------------------------------------------- CLYToolBox

CLYToolBox::CLYToolBox() = default;

CLYToolBox::~CLYToolBox() {
    // The controls' windows go before the box's own; a floating box takes its small frame along.
    m_controls.clear();
    if (m_hWnd && IsFloating()) {
        // Looked up while the box still has its window, as the handle is gone after DestroyWindow.
        HWND floatingFrame = ::GetAncestorTopLevel(m_hWnd);
        DestroyWindow();
        if (floatingFrame && floatingFrame != m_hWnd) ::DestroyWindow(floatingFrame);
    }
}

BOOL CLYToolBox::Create(CFrameWnd* frame, DWORD style, UINT id) {
    return CreateWithClass(frame, style, id,
                           AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)));
}

BOOL CLYToolBox::CreateWithClass(CFrameWnd* frame, DWORD style, UINT id, LPCTSTR className) {
    // A box can be created only once, and its frame needs a window to be the parent.
    if (!frame || !frame->m_hWnd || m_hWnd) return FALSE;
    m_pFrame = frame;
    // STYLE mixes two kinds of flags: the CBRS_ bits are kept as the bar style, the rest becomes
    // the window style below. The 100 x 200 size is only a starting value.
    m_dwStyle = style & CBRS_ALL;
    CString caption;
    caption.LoadString(id);
    const DWORD wndStyle = (style & ~CBRS_ALL) | WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    return CWnd::CreateEx(0, className, caption.c_str(), wndStyle, 0, 0, 100, 200, frame->m_hWnd,
                          ControlId(static_cast<int>(id)));
}

// The box owns the button, and the returned pointer is only borrowed. If the window cannot be
// created, the button is freed, null is returned and the list stays as it was; separators and
// sliders follow the same rule.
CLYToolBoxBtn* CLYToolBox::AddButton(int id, UINT normal, UINT hot, UINT disabled, UINT pressed) {
    auto button = std::make_unique<CLYToolBoxBtn>(this, id, m_nButtonWidth, m_nButtonHeight, normal, hot,
                                                  disabled, pressed);
    if (m_hWnd && !button->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 0, 0,
                                    button->m_nWidth, button->m_nHeight, m_hWnd, ControlId(id)))
        return nullptr;
    CLYToolBoxBtn* result = button.get();
    result->UpdateTip();
    m_controls.push_back(std::move(button));
    return result;
}

CLYToolBoxCtrl* CLYToolBox::AddSeparator() {
    auto separator = std::make_unique<CLYToolBoxSeparator>(m_nButtonHeight);
    if (m_hWnd && !separator->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 0, 0,
                                       separator->m_nWidth, separator->m_nHeight, m_hWnd, ControlId(-1)))
        return nullptr;
    CLYToolBoxCtrl* result = separator.get();
    m_controls.push_back(std::move(separator));
    return result;
}

CLYToolBoxSlider* CLYToolBox::AddSlider(int id) {
    auto slider = std::make_unique<CLYToolBoxSlider>(id);
    if (m_hWnd && !slider->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 0, 0,
                                    slider->m_nWidth, slider->m_nHeight, m_hWnd, ControlId(id)))
        return nullptr;
    CLYToolBoxSlider* result = slider.get();
    m_controls.push_back(std::move(slider));
    return result;
}

// Searches depth first in the order of the controls. A button is tested before its fly-out, so a
// tool that was adopted is found as the button showing it, not as the original inside the palette.
CLYToolBoxCtrl* CLYToolBox::FindButton(int id) const {
    if (id == -1) return nullptr;  // inert cells and separators are no tools
    for (const auto& ctrl : m_controls) {
        if (ctrl->GetId() == id) return ctrl.get();
        if (CLYToolBox* flyOut = ctrl->GetFlyOut())
            if (CLYToolBoxCtrl* found = flyOut->FindButton(id)) return found;
    }
    return nullptr;
}

void CLYToolBox::PressTool(int id) {
    for (const auto& ctrl : m_controls) ctrl->PressTool(id);
}

void CLYToolBox::CloseFlyOuts() {
    for (const auto& ctrl : m_controls) ctrl->CloseFlyOuts();
}

namespace {

// Places the controls in rows from (2, 2); NEW_ROW tells, after a control, whether the next
// one starts a new row. The size is the largest right and bottom edge plus 2.
template <typename NewRow>
CSize LayOut(std::vector<std::unique_ptr<CLYToolBoxCtrl>>& controls, NewRow newRow) {
    int x = 2;
    int y = 2;
    int inRow = 0;
    int right = 0;
    int bottom = 0;
    for (auto& ctrl : controls) {
        // The rectangle is in the box's client coordinates and is remembered in m_placed once the
        // window has been moved there.
        const CRect place(x, y, x + ctrl->m_nWidth, y + ctrl->m_nHeight);
        // Bars are laid out on every change of the frame: move only what moved.
        if (ctrl->m_hWnd && place != ctrl->m_placed) {
            ::MoveWindow(ctrl->m_hWnd, x, y, ctrl->m_nWidth, ctrl->m_nHeight, TRUE);
            ctrl->m_placed = place;
        }
        right = std::max(right, x + ctrl->m_nWidth);
        bottom = std::max(bottom, y + ctrl->m_nHeight);
        x += ctrl->m_nWidth;
        ++inRow;
        // X already includes the control just placed. A new row starts below by the height of that
        // last control, so controls in one row should be equally high.
        if (newRow(x, inRow)) {
            x = 2;
            y += ctrl->m_nHeight;
            inRow = 0;
        }
    }
    return CSize(right + 2, bottom + 2);
}

}  // namespace

// Fills rows of m_nColumns controls, a separator counting as one. Three 24 x 24 buttons in two
// columns stand at (2, 2), (26, 2) and (2, 26), which gives a size of 52 x 52.
CSize CLYToolBox::LayoutByColumns() {
    for (auto& ctrl : m_controls) ctrl->OrientForColumns();
    m_size = LayOut(m_controls, [this](int, int inRow) { return inRow >= m_nColumns; });
    return m_size;
}

// Gives a single column of buttons: after a 24-pixel button x is 26, already past the button
// width, so the row ends. Only controls more than 2 pixels narrower than a button share a row.
CSize CLYToolBox::LayoutByWidth() {
    for (auto& ctrl : m_controls) ctrl->OrientForWidth();
    m_size = LayOut(m_controls, [this](int x, int) { return x >= m_nButtonWidth; });
    return m_size;
}

CSize CLYToolBox::CalcFixedLayout(BOOL, BOOL horz) { return horz ? LayoutByColumns() : LayoutByWidth(); }

// The length is ignored: the box does not wrap to the space offered, but takes one of its two
// fixed layouts.
CSize CLYToolBox::CalcDynamicLayout(int, DWORD mode) {
    return mode == LM_VERTDOCK ? LayoutByWidth() : LayoutByColumns();
}

// Sends each control with a real id through the command routing, where handlers enable or check it
// by way of CLYToolCmdUI. The count is taken once, so a handler must not remove controls during
// the loop. Tools inside fly-outs are not visited here.
void CLYToolBox::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
    CLYToolCmdUI ui;
    ui.m_pOther = this;
    ui.m_nIndexMax = static_cast<UINT>(m_controls.size());
    for (ui.m_nIndex = 0; ui.m_nIndex < ui.m_nIndexMax; ++ui.m_nIndex) {
        CLYToolBoxCtrl* ctrl = m_controls[ui.m_nIndex].get();
        const int id = ctrl->GetId();
        if (id == -1 || id == 0) continue;
        ui.m_pCtrl = ctrl;
        ui.m_nID = static_cast<UINT>(id);
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

BOOL CLYToolBox::OnSetCursor(CWnd*, UINT, UINT) {
    ArrowCursor();
    return TRUE;
}

// The point does not matter: a docked box can be gripped anywhere, a floating one nowhere.
BOOL CLYToolBox::HitGripper(CPoint) const { return m_pDockBar && !IsFloating(); }
