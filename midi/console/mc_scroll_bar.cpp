/*
 * Draws a scroll bar and turns mouse input into scroll messages for the parent, while a hidden
 * standard bar stores range and position. Create and SubclassScrollBar both end in Take, which
 * adopts that holder, and SetBitmaps then gives the thumb its length and travel. PosToPixel and
 * PixelToPos convert between the holder's position and the thumb's leading edge. A press on the
 * thumb starts a drag, a press beside it sends line steps through the inherited repetition, and
 * the parent is expected to answer these with SetScrollPos, which moves the thumb.
 */
#include "midi/console/mc_scroll_bar.h"

#include <algorithm>
#include <cstdint>

#include "midi/console/mc_bitmap_cache.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/messages.h"

IMPLEMENT_DYNCREATE(CMCScrollBar, CWnd)

bool RegisterMCScrollBarClass() {
    WNDCLASS wc;
    // An existing registration counts as success, since registering the same class name again
    // would fail.
    if (::GetClassInfo(nullptr, kMCScrollBarClass, &wc)) return true;
    wc = WNDCLASS{};
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kMCScrollBarClass;
    return ::RegisterClass(&wc) != 0;
}

namespace {
// A * B / C rounded half up (C > 0, A * B >= 0).
int MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
    // Adding half the divisor before the division rounds: 1 * 1 / 2 becomes (2 + 2) / 4 = 1. The
    // 64-bit operands keep long tick ranges from overflowing in the product.
    return static_cast<int>((2 * a * b + c) / (2 * c));
}
}  // namespace

CMCScrollBar::~CMCScrollBar() {
    // Comes first, while the window still exists to have its timer killed and its capture
    // released.
    StopRepetition();
    if (m_bOwnsHolder && m_pHolder) {
        if (m_pHolder->GetSafeHwnd()) m_pHolder->DestroyWindow();
        delete m_pHolder;
    }
    m_pHolder = nullptr;
    if (GetSafeHwnd()) DestroyWindow();
}

// Adopts HOLDER as the store of range and position and deletes a previous one that was owned. The
// orientation is read from the holder's style, as the visible window is created without SBS_VERT.
// The thumb has no length along the bar until SetBitmaps supplies its picture, and the travel
// starts out as the whole client area.
void CMCScrollBar::Take(CScrollBar* holder, bool owned) {
    if (m_bOwnsHolder && m_pHolder && m_pHolder != holder) {
        if (m_pHolder->GetSafeHwnd()) m_pHolder->DestroyWindow();
        delete m_pHolder;
    }
    m_pHolder = holder;
    m_bOwnsHolder = owned;
    m_bHorizontal = !(holder->GetStyle() & SBS_VERT);
    GetClientRect(&m_rcClient);
    m_nMinX = m_nMinY = 0;
    m_nMaxX = m_rcClient.Width();
    m_nMaxY = m_rcClient.Height();
    m_rcThumbRest = m_bHorizontal ? CRect(0, 0, 0, m_rcClient.Height()) : CRect(0, 0, m_rcClient.Width(), 0);
    PlaceThumb(PosToPixel(holder->GetScrollPos()));
}

BOOL CMCScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!RegisterMCScrollBarClass()) return FALSE;
    if (!CWnd::Create(kMCScrollBarClass, "", (style & ~(SBS_VERT)) | WS_CHILD, rect, parent, id))
        return FALSE;
    auto holder = std::make_unique<CScrollBar>();
    if (!holder->Create((style & ~WS_VISIBLE) | WS_CHILD, rect, parent, id * 2)) {
        DestroyWindow();
        return FALSE;
    }
    Take(holder.release(), true);
    return TRUE;
}

BOOL CMCScrollBar::SubclassScrollBar(CScrollBar* bar) {
    if (!bar || !bar->GetSafeHwnd() || !RegisterMCScrollBarClass()) return FALSE;
    CWnd* parent = bar->GetParent();
    CRect rect;
    bar->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    const int id = bar->GetDlgCtrlID();
    // Frees the original id for the new window, so that the dialog finds this bar under the id it
    // knows.
    bar->SetDlgCtrlID(id * 2);
    if (!CWnd::Create(kMCScrollBarClass, "", WS_CHILD | WS_VISIBLE, rect, parent, id)) return FALSE;
    bar->ShowWindow(SW_HIDE);
    Take(bar, false);
    return TRUE;
}

BOOL CMCScrollBar::SetBitmaps(UINT background, UINT thumb, int minX, int minY, int maxX, int maxY,
                              UINT backgroundMask, UINT thumbMask, UINT disabledBackground,
                              UINT disabledThumb) {
    CMCBitmapCache& cache = GetMCBitmapCache();
    bool ok = true;
    auto load = [&](UINT id, CSize* size) -> CBitmap* {
        // An id of zero means no picture and is no failure. A bitmap that can't be had makes the
        // result FALSE, yet the others are still loaded and the thumb is placed.
        if (!id) return nullptr;
        CBitmap* bitmap = cache.GetBitmap(id, size);
        if (!bitmap) ok = false;
        return bitmap;
    };
    m_pBackground = load(background, &m_szBackground);
    m_pThumb = load(thumb, &m_szThumb);
    m_pBackgroundMask = load(backgroundMask, nullptr);
    m_pThumbMask = load(thumbMask, nullptr);
    m_pDisabledBackground = load(disabledBackground, nullptr);
    m_pDisabledThumb = load(disabledThumb, nullptr);
    m_nMinX = minX;
    m_nMinY = minY;
    m_nMaxX = maxX;
    m_nMaxY = maxY;
    m_rcThumbRest = CRect(minX, minY, minX + m_szThumb.cx, minY + m_szThumb.cy);
    PlaceThumb(PosToPixel(GetScrollPos()));
    return ok;
}

// ---------------------------------------------------------------- range and position

void CMCScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw) {
    if (!m_pHolder) return;
    m_pHolder->SetScrollRange(minPos, maxPos, FALSE);
    PlaceThumb(PosToPixel(m_pHolder->GetScrollPos()));
    if (redraw && GetSafeHwnd()) Invalidate(FALSE);
}

void CMCScrollBar::GetScrollRange(LPINT minPos, LPINT maxPos) const {
    int low = 0, high = 0;
    if (m_pHolder) m_pHolder->GetScrollRange(&low, &high);
    if (minPos) *minPos = low;
    if (maxPos) *maxPos = high;
}

int CMCScrollBar::GetScrollPos() const { return m_pHolder ? m_pHolder->GetScrollPos() : 0; }

int CMCScrollBar::SetScrollPos(int pos, BOOL redraw) {
    if (!m_pHolder) return 0;
    const int old = m_pHolder->SetScrollPos(pos, FALSE);
    // Reads the position back instead of using POS, because a standard bar holds its position
    // within the range.
    PlaceThumb(PosToPixel(m_pHolder->GetScrollPos()));
    if (redraw && GetSafeHwnd()) Invalidate(FALSE);
    return old;
}

BOOL CMCScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const {
    if (!m_pHolder || !m_pHolder->GetScrollInfo(info, mask)) return FALSE;
    // The holder takes no part in a drag, so the track position comes from this bar.
    info->nTrackPos = m_nLastSent;
    return TRUE;
}

// Maps a position to the thumb's leading edge, which can run from the low end of the travel to the
// high end less the thumb's length. With travel 3 to 103 and a thumb of 20, edges run from 3 to
// 83; position 50 of 0 to 100 gives 3 + 40 = 43. An empty range puts the thumb in the middle.
int CMCScrollBar::PosToPixel(int pos) const {
    const int lo = TravelLow(), e = TravelHigh() - ThumbLength();
    if (e <= lo) return lo;
    int low = 0, high = 0;
    GetScrollRange(&low, &high);
    int edge = lo + (e - lo) / 2;
    if (low < high) edge = lo + MulDivRound(e - lo, std::int64_t(pos) - low, std::int64_t(high) - low);
    return std::clamp(edge, lo, e);
}

int CMCScrollBar::PixelToPos(int edge) const {
    const int lo = TravelLow(), e = TravelHigh() - ThumbLength();
    int low = 0, high = 0;
    GetScrollRange(&low, &high);
    if (e <= lo) return low;
    if (low >= high) return 0;
    const int pos = low + MulDivRound(std::clamp(edge, lo, e) - lo, std::int64_t(high) - low, e - lo);
    return std::clamp(pos, low, high);
}

void CMCScrollBar::PlaceThumb(int edge) {
    const int length = ThumbLength();
    if (m_bHorizontal)
        m_rcThumb = CRect(edge, 0, edge + length, m_rcClient.Height());
    else
        m_rcThumb = CRect(0, edge, m_rcClient.Width(), edge + length);
}

void CMCScrollBar::Notify(UINT code, int pos) {
    CWnd* parent = GetParent();
    if (!parent) return;
    // Just the low 16 bits of the position fit: 70000 arrives as 4464. A parent with a larger
    // range has to ask the bar itself. SendMessage returns after the parent has handled the step.
    parent->SendMessage(m_bHorizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                        reinterpret_cast<LPARAM>(m_hWnd));
}

// ---------------------------------------------------------------- mouse

void CMCScrollBar::OnLButtonDown(UINT flags, CPoint point) {
    m_ptPointer = point;
    if (m_rcThumb.PtInRect(point)) {
        int low = 0, high = 0;
        GetScrollRange(&low, &high);
        // One below the range differs from what PixelToPos returns for a non-empty range, so the
        // first move of a drag is reported even if the position is unchanged.
        m_nLastSent = low - 1;
        m_bDragging = true;
        // Remembers where the thumb was grabbed, so that it doesn't jump to put its edge under the
        // pointer.
        m_nDragOffset = Along(point) - (m_bHorizontal ? m_rcThumb.left : m_rcThumb.top);
        SetCapture();
        return;
    }
    StartRepetition(this);
    // The press missed the thumb, so lying at or past its leading edge means lying beyond its
    // trailing edge. The first step goes out at once, ahead of the timer.
    m_bTowardEnd = Along(point) >= (m_bHorizontal ? m_rcThumb.left : m_rcThumb.top);
    Notify(m_bTowardEnd ? SB_LINEDOWN : SB_LINEUP, 0);
}

void CMCScrollBar::OnMouseMove(UINT flags, CPoint point) {
    if (!(flags & MK_LBUTTON)) return;
    m_ptPointer = point;
    TrackPointer(point);
    if (!m_bDragging) return;
    const int lo = TravelLow(), e = TravelHigh() - ThumbLength();
    const int edge = e <= lo ? lo : std::clamp(Along(point) - m_nDragOffset, lo, e);
    // Drawing follows pixels, while notification follows positions: on a short range several
    // pixels share one position and send a single message.
    if (edge != (m_bHorizontal ? m_rcThumb.left : m_rcThumb.top)) {
        PlaceThumb(edge);
        Invalidate(FALSE);
        UpdateWindow();
    }
    const int pos = PixelToPos(edge);
    if (pos != m_nLastSent && e > lo) {
        m_nLastSent = pos;
        // The holder gets the position before the parent is told, so a parent that calls
        // GetScrollPos reads the new value. Going to the holder directly leaves the thumb at the
        // pointer's pixel.
        if (m_pHolder) m_pHolder->SetScrollPos(pos, FALSE);
        Notify(SB_THUMBTRACK, pos);
    }
}

void CMCScrollBar::OnLButtonUp(UINT flags, CPoint point) {
    StopRepetition();
    if (!m_bDragging) return;
    m_bDragging = false;
    if (CWnd::GetCapture() == this) ::ReleaseCapture();
    const int lo = TravelLow(), e = TravelHigh() - ThumbLength();
    const int edge = e <= lo ? lo : std::clamp(Along(point) - m_nDragOffset, lo, e);
    PlaceThumb(edge);
    Invalidate(FALSE);
    const int pos = PixelToPos(edge);
    if (e > lo) {
        m_nLastSent = pos;
        if (m_pHolder) m_pHolder->SetScrollPos(pos, FALSE);
    }
    // Sent even when the position hasn't changed, so that the parent learns that the drag is over.
    Notify(SB_THUMBPOSITION, GetScrollPos());
}

void CMCScrollBar::Repeat() {
    if (!GetSafeHwnd()) return;
    // The pointer is captured: its last move is where it is.
    const int at = Along(m_ptPointer);
    // Steps continue while the pointer lies beyond the thumb on the side of the press; the parent
    // moves the thumb between repeats, and once it reaches the pointer no more are sent.
    if (!m_bTowardEnd && at < (m_bHorizontal ? m_rcThumb.left : m_rcThumb.top)) Notify(SB_LINEUP, 0);
    if (m_bTowardEnd && at >= (m_bHorizontal ? m_rcThumb.right : m_rcThumb.bottom)) Notify(SB_LINEDOWN, 0);
}

void CMCScrollBar::OnTimer(UINT_PTR id) {
    if (!OnRepetitionTimer(id)) CWnd::OnTimer(id);
}

void CMCScrollBar::OnEnable(BOOL enable) {
    StopRepetition();
    Invalidate(FALSE);
}

void CMCScrollBar::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    if (state == WA_INACTIVE) StopRepetition();
}

void CMCScrollBar::OnDestroy() {
    StopRepetition();
    CWnd::OnDestroy();
}

void CMCScrollBar::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // Moves the far ends of the travel by the change in size, which keeps the margins: a far end
    // of 197 in a width of 200 becomes 247 at 250.
    m_nMaxX += cx - m_rcClient.Width();
    m_nMaxY += cy - m_rcClient.Height();
    m_rcClient = CRect(0, 0, cx, cy);
    PlaceThumb(PosToPixel(GetScrollPos()));
}

// ---------------------------------------------------------------- painting

void CMCScrollBar::OnPaint() {
    CPaintDC screen(this);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    CBitmap surface;
    CBitmap* old = nullptr;
    // When no memory surface can be made, painting goes straight to the screen.
    const bool buffered = memory.CreateCompatibleDC(&screen) &&
                          surface.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
    if (buffered) old = memory.SelectObject(&surface);
    CDC& dc = buffered ? memory : static_cast<CDC&>(screen);
    if (m_pFillBrush)
        dc.FillRect(&client, m_pFillBrush);
    else
        dc.FillSolidRect(&client, m_crFill);
    const bool disabled = !IsWindowEnabled();
    // Disabled pictures are optional and fall back to the normal ones. They are drawn with the
    // normal picture's size and mask, so they must match it.
    CBitmap* background = disabled && m_pDisabledBackground ? m_pDisabledBackground : m_pBackground;
    CBitmap* thumb = disabled && m_pDisabledThumb ? m_pDisabledThumb : m_pThumb;
    if (background)
        DrawMaskedPicture(dc, client, background, m_szBackground, m_pBackgroundMask, m_szBackground);
    if (thumb) DrawMaskedPicture(dc, m_rcThumb, thumb, m_szThumb, m_pThumbMask, m_szThumb);
    if (buffered) {
        screen.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
        // The surface has to leave the memory DC before its destructor runs, as a selected bitmap
        // can't be deleted.
        memory.SelectObject(old);
    }
}
