// Windows: creation and destruction, geometry, painting, timers, input as messages, focus,
// capture, classes and subclassing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include <memory>
#include <thread>

#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/menu.h"
#include "tests/platform/window_fixture.h"

using lytest::Logged;
using lytest::RecordingWnd;

namespace {

// Gives each test its own top-level window, created without WS_VISIBLE; tests that need it on
// screen show it themselves. Children made with Child() hang under it and record their own
// messages, while the shared log keeps the order across windows.
struct Windows : ::testing::Test {
    RecordingWnd top;
    void SetUp() override {
        // Cleared before the window is made, so the log starts with this test's creation messages
        // and holds none from an earlier test.
        lytest::SharedLog().clear();
        ASSERT_TRUE(top.CreateEx(0, nullptr, "Top", WS_OVERLAPPEDWINDOW, 10, 10, 400, 300, nullptr, nullptr));
    }
    void TearDown() override {
        // A test may have destroyed the window itself, which leaves the handle null.
        if (top.m_hWnd) top.DestroyWindow();
        // Handles what is still queued now, so that it does not run into the next test.
        ly::PumpMessages();
    }
    // A child window of TOP.
    bool Child(RecordingWnd& w, CRect rc, UINT id = 100, DWORD style = WS_VISIBLE) {
        // WS_CHILD is added here, but a caller that passes its own style must repeat WS_VISIBLE to
        // get a visible child.
        return w.Create(nullptr, nullptr, WS_CHILD | style, rc, &top, id) != FALSE;
    }
};

TEST_F(Windows, CreationAndDestructionSendTheirMessagesInOrder) {
    RecordingWnd child;
    ASSERT_TRUE(Child(child, CRect(5, 6, 105, 56)));
    EXPECT_EQ(child.Sequence({WM_NCCREATE, WM_CREATE}), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    ASSERT_NE(child.Last(WM_SIZE), nullptr);
    // The rectangle gives corners, not a size: 105 - 5 is 100 wide and 56 - 6 is 50 high.
    EXPECT_EQ(child.Last(WM_SIZE)->lParam, MAKELPARAM(100, 50));
    ASSERT_NE(child.Last(WM_MOVE), nullptr);
    EXPECT_EQ(child.Last(WM_MOVE)->lParam, MAKELPARAM(5, 6));
    EXPECT_TRUE(::IsWindow(child.m_hWnd));
    EXPECT_EQ(::GetParent(child.m_hWnd), top.m_hWnd);
    EXPECT_EQ(child.GetDlgCtrlID(), 100);
    EXPECT_EQ(top.GetDlgItem(100), &child);

    // Both handles are copied because destruction clears m_hWnd in the objects, and the expected
    // order below still needs them.
    HWND childHwnd = child.m_hWnd;
    HWND topHwnd = top.m_hWnd;
    lytest::SharedLog().clear();
    top.DestroyWindow();
    std::vector<std::pair<HWND, UINT>> order;
    for (const Logged& l : lytest::SharedLog())
        if (l.message == WM_DESTROY || l.message == WM_NCDESTROY) order.emplace_back(l.hwnd, l.message);
    // The parent hears WM_DESTROY while its child still exists, and WM_NCDESTROY after the child
    // is completely gone. The separate logs could not show this interleaving, hence the shared
    // one.
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{topHwnd, WM_DESTROY},
                                                         {childHwnd, WM_DESTROY},
                                                         {childHwnd, WM_NCDESTROY},
                                                         {topHwnd, WM_NCDESTROY}}));
    EXPECT_FALSE(::IsWindow(childHwnd));
    EXPECT_EQ(child.m_hWnd, nullptr);
}

TEST_F(Windows, GeometryFollowsMoveWindowAtOnce) {
    RecordingWnd child;
    ASSERT_TRUE(Child(child, CRect(0, 0, 10, 10)));
    // Takes a position and a size, unlike the corners given to Child().
    child.MoveWindow(20, 30, 200, 100);
    ASSERT_NE(child.Last(WM_SIZE), nullptr);
    // Nothing is pumped in between, so the size message must have been sent during the move
    // itself.
    EXPECT_EQ(child.Last(WM_SIZE)->lParam, MAKELPARAM(200, 100));
    CRect client;
    child.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 200, 100));
    CRect wr;
    child.GetWindowRect(&wr);
    CPoint origin(0, 0);
    child.ClientToScreen(&origin);
    // The child has no border or caption, so its window and client areas start at the same screen
    // point.
    EXPECT_EQ(wr.TopLeft(), origin);
    CPoint inTop(0, 0);
    top.ClientToScreen(&inTop);
    EXPECT_EQ(origin - inTop, CSize(20, 30));
    CPoint p(5, 5);
    child.MapWindowPoints(&top, &p, 1);
    // The child sits at (20, 30) in its parent, so (5, 5) becomes (5 + 20, 5 + 30).
    EXPECT_EQ(p, CPoint(25, 35));
}

TEST_F(Windows, OwnScrollBarsTakeTheirPlaceFromTheClient) {
    RecordingWnd w;
    ASSERT_TRUE(Child(w, CRect(0, 0, 200, 100), 101, WS_VISIBLE | WS_VSCROLL));
    // The bar's thickness is asked for rather than written out, since it depends on the system's
    // style.
    const int extent = GetSystemMetrics(SM_CXVSCROLL);
    CRect client;
    w.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 200 - extent);
    // A range the page covers hides the bar: the client grows and hears of it.
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = 99;
    // The range 0 to 99 holds 100 units, so a page of 100 leaves nothing to scroll.
    si.nPage = 100;
    w.SetScrollInfo(SB_VERT, &si);
    w.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 200);
    EXPECT_EQ(w.Last(WM_SIZE)->lParam, MAKELPARAM(200, 100));
    si.nMax = 499;
    w.SetScrollInfo(SB_VERT, &si);
    // With a range up to 499 and a page of 100 the last position is 499 - 100 + 1 = 400, so 450 is
    // pulled back to it.
    w.SetScrollPos(SB_VERT, 450);
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 400);  // max less page plus one
    EXPECT_EQ(w.GetScrollLimit(SB_VERT), 400);
}

TEST_F(Windows, ScrollBarActionsArriveAsScrollCodes) {
    RecordingWnd w;
    ASSERT_TRUE(Child(w, CRect(0, 0, 200, 100), 101, WS_VISIBLE | WS_HSCROLL));
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    // Larger than 65535 on purpose, so that the thumb position further down does not fit the 16
    // bits a scroll message has for it.
    si.nMax = 70000;
    si.nPage = 10;
    si.nPos = 5;
    w.SetScrollInfo(SB_HORZ, &si);
    // The test drives the Qt scroll bar behind the window directly, as a user's click or drag
    // would.
    QScrollBar* bar = ly::Record(w.m_hWnd)->hscroll.bar;
    ASSERT_NE(bar, nullptr);
    struct Case {
        QAbstractSlider::SliderAction action;
        UINT code;
    };
    // The codes are spelt with the vertical names; the horizontal ones, such as SB_LINERIGHT for
    // SB_LINEDOWN, have the same values.
    for (Case c :
         {Case{QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
          Case{QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
          Case{QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
          Case{QAbstractSlider::SliderPageStepSub, SB_PAGEUP}, Case{QAbstractSlider::SliderToMinimum, SB_TOP},
          Case{QAbstractSlider::SliderToMaximum, SB_BOTTOM}}) {
        // Needed for the index 0 below: the scroll message must be the first thing logged after
        // the action.
        w.log.clear();
        bar->triggerAction(c.action);
        auto seq = w.Sequence({WM_HSCROLL});
        // One message carries the action and a second one ends the scroll.
        ASSERT_EQ(seq.size(), 2u);
        EXPECT_EQ(LOWORD(w.log[0].wParam), c.code);
        EXPECT_EQ(LOWORD(w.Last(WM_HSCROLL)->wParam), SB_ENDSCROLL);
        // The position moves only when the program sets it.
        EXPECT_EQ(w.GetScrollPos(SB_HORZ), 5);
    }
    // Thumb tracking past 16 bits: the message carries the low word, the track position all.
    w.log.clear();
    // While the slider is held down, a change of position counts as dragging the thumb.
    bar->setSliderDown(true);
    bar->setSliderPosition(69000);
    ASSERT_NE(w.Last(WM_HSCROLL), nullptr);
    EXPECT_EQ(LOWORD(w.Last(WM_HSCROLL)->wParam), SB_THUMBTRACK);
    // 69000 - 65536 leaves 3464 in the message. A handler that relied on it would jump back near
    // the start, so it has to ask for the track position as below.
    EXPECT_EQ(HIWORD(w.Last(WM_HSCROLL)->wParam), static_cast<WORD>(69000));
    SCROLLINFO track;
    w.GetScrollInfo(SB_HORZ, &track, SIF_TRACKPOS);
    EXPECT_EQ(track.nTrackPos, 69000);
    bar->setSliderDown(false);
    EXPECT_EQ(w.Sequence({WM_HSCROLL}).size(), 3u);  // track, thumb position, end
}

// Paints a red rectangle and records what it was asked to paint.
class PaintingWnd : public RecordingWnd {
public:
    // The update rectangle of the latest paint, which tells a partial repaint from a full one.
    CRect lastPaint;
    // Changed by the test between paints, so that a pixel's colour tells which paint drew it.
    COLORREF colour = RGB(255, 0, 0);

protected:
    void OnPaint() override {
        // Opening the paint DC begins the paint: it fills in rcPaint and clips the drawing to the
        // part that needs it.
        CPaintDC dc(this);
        lastPaint = dc.m_ps.rcPaint;
        CRect rc(10, 10, 30, 30);
        dc.FillSolidRect(&rc, colour);
    }
};

TEST_F(Windows, PaintingGoesThroughEraseAndPaintMessages) {
    PaintingWnd w;
    ASSERT_TRUE(w.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 40), &top, 102));
    w.UpdateWindow();
    // WM_PAINT is logged first because the erase message is sent from inside its handler, when the
    // paint DC is opened.
    EXPECT_EQ(w.Sequence({WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    QImage img = lytest::Grab(w.m_hWnd);
    EXPECT_EQ(img.pixel(15, 15), qRgb(255, 0, 0));

    // Without erasing the old pixels stay; only the asked part is painted.
    w.log.clear();
    w.colour = RGB(0, 0, 255);
    CRect part(12, 12, 20, 20);
    // FALSE asks for a repaint of this part without erasing it first.
    w.InvalidateRect(&part, FALSE);
    w.UpdateWindow();
    EXPECT_EQ(w.Count(WM_ERASEBKGND), 0);
    EXPECT_EQ(w.lastPaint, part);
    img = lytest::Grab(w.m_hWnd);
    EXPECT_EQ(img.pixel(15, 15), qRgb(0, 0, 255));
    // The handler fills the whole of (10, 10) to (30, 30) in blue, but (25, 25) lies outside the
    // invalid part, which ends at 20, so clipping keeps it red.
    EXPECT_EQ(img.pixel(25, 25), qRgb(255, 0, 0));

    // While redrawing is off nothing is painted; the pending part comes afterwards.
    w.log.clear();
    w.SetRedraw(FALSE);
    // The request is made while redrawing is off and must be remembered, not dropped.
    w.Invalidate();
    w.UpdateWindow();
    EXPECT_EQ(w.Count(WM_PAINT), 0);
    w.SetRedraw(TRUE);
    w.UpdateWindow();
    // Turning redraw on and updating give one paint together, not one each.
    EXPECT_EQ(w.Count(WM_PAINT), 1);
}

TEST_F(Windows, DrawingOutsidePaintShowsAndScrollingMovesPixels) {
    RecordingWnd w;
    ASSERT_TRUE(Child(w, CRect(0, 0, 60, 40)));
    // The first paint is done before drawing by hand; left pending, it could erase the drawing
    // when the picture is grabbed.
    w.UpdateWindow();
    {
        CClientDC dc(&w);
        dc.FillSolidRect(0, 0, 10, 10, RGB(0, 128, 0));
        EXPECT_EQ(WindowFromDC(dc.m_hDC), w.m_hWnd);
        CDC memory;
        ASSERT_TRUE(memory.CreateCompatibleDC(&dc));
        // A memory DC belongs to no window, even when it was made compatible with a window's DC.
        EXPECT_EQ(WindowFromDC(memory.m_hDC), nullptr);
    }
    // Also serves as the picture before the line is drawn, for the two comparisons below.
    QImage img = lytest::Grab(w.m_hWnd);
    EXPECT_EQ(img.pixel(5, 5), qRgb(0, 128, 0));
    // XOR-style drawing works on a window: drawn twice it is gone.
    {
        CClientDC dc(&w);
        // R2_NOT inverts the pixels already there and ignores the pen's colour, so a second pass
        // over the same line restores them.
        dc.SetROP2(R2_NOT);
        dc.MoveTo(20, 20);
        dc.LineTo(40, 20);
        // The middle of the line from 20 to 40. The grab happens while the DC is still open, so
        // drawing must show without waiting for its release.
        EXPECT_NE(lytest::Grab(w.m_hWnd).pixel(30, 20), img.pixel(30, 20));
        dc.MoveTo(20, 20);
        dc.LineTo(40, 20);
    }
    EXPECT_EQ(lytest::Grab(w.m_hWnd).pixel(30, 20), img.pixel(30, 20));
    w.log.clear();
    // The square at 0 to 10 moves to 20 to 30, which is why x = 25 is looked at next.
    w.ScrollWindow(20, 0);
    img = lytest::Grab(w.m_hWnd);
    EXPECT_EQ(img.pixel(25, 5), qRgb(0, 128, 0));
    CRect update;
    EXPECT_FALSE(w.GetUpdateRect(&update));  // already painted by the grab
    // The log was cleared before scrolling, so this paint comes from the strip that the scroll
    // uncovered.
    EXPECT_GE(w.Count(WM_PAINT), 1);
}

TEST_F(Windows, TimersArriveByIdUntilKilled) {
    RecordingWnd w;
    ASSERT_TRUE(Child(w, CRect(0, 0, 10, 10)));
    // With a window given, the timer keeps the id that was asked for and returns it.
    EXPECT_EQ(w.SetTimer(7, 10), 7u);
    EXPECT_EQ(w.SetTimer(9, 10), 9u);
    // Stops as soon as four ticks are in, and gives up after 2000 ms. The four need not be shared
    // evenly, so the loop below checks that both ids appear.
    ASSERT_TRUE(ly::PumpUntil([&] { return w.Count(WM_TIMER) >= 4; }, 2000));
    bool seven = false;
    bool nine = false;
    for (const Logged& l : w.log) {
        if (l.message != WM_TIMER) continue;
        seven |= l.wParam == 7;
        nine |= l.wParam == 9;
    }
    EXPECT_TRUE(seven && nine);
    EXPECT_TRUE(w.KillTimer(7));
    // The first call already removed the timer, so there is nothing left to kill.
    EXPECT_FALSE(w.KillTimer(7));
    // Kept because the object loses its handle when the window is destroyed.
    HWND h = w.m_hWnd;
    w.DestroyWindow();
    EXPECT_FALSE(::KillTimer(h, 9));  // went with the window
}

TEST_F(Windows, MouseInputArrivesAsWindowsMessages) {
    top.ShowWindow(SW_SHOW);
    RecordingWnd w;
    ASSERT_TRUE(Child(w, CRect(10, 10, 110, 90)));
    lytest::Mouse(w.m_hWnd, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(12, 34),
                  Qt::ShiftModifier);
    // Before the press itself the window is asked about activation and then about the cursor, and
    // it may act on either.
    EXPECT_EQ(w.Sequence({WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN}),
              (std::vector<UINT>{WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN}));
    // The word combines the buttons held with the modifier keys at the time of the event.
    EXPECT_EQ(w.Last(WM_LBUTTONDOWN)->wParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(w.Last(WM_LBUTTONDOWN)->lParam, MAKELPARAM(12, 34));
    EXPECT_EQ(LOWORD(w.Last(WM_SETCURSOR)->lParam), HTCLIENT);
    // The cursor message names the mouse message that caused it in its high word, and the hit-test
    // result in its low word.
    EXPECT_EQ(HIWORD(w.Last(WM_SETCURSOR)->lParam), WM_LBUTTONDOWN);
    lytest::Mouse(w.m_hWnd, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(13, 35));
    // The state after the release: the left button is up again and no modifier is held, so no bit
    // is left.
    EXPECT_EQ(w.Last(WM_LBUTTONUP)->wParam, 0u);
    // The plain class has CS_DBLCLKS: a double click is one.
    lytest::Mouse(w.m_hWnd, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, QPoint(13, 35),
                  Qt::ControlModifier);
    // A class without CS_DBLCLKS would get a second WM_LBUTTONDOWN here instead.
    EXPECT_EQ(w.Last(WM_LBUTTONDBLCLK)->wParam, MK_LBUTTON | MK_CONTROL);
    // The right button's release brings the context menu message, in screen coordinates.
    lytest::Mouse(w.m_hWnd, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(20, 21));
    ASSERT_NE(w.Last(WM_CONTEXTMENU), nullptr);
    CPoint screen(20, 21);
    w.ClientToScreen(&screen);
    EXPECT_EQ(w.Last(WM_CONTEXTMENU)->lParam, MAKELPARAM(screen.x, screen.y));
    lytest::Wheel(w.m_hWnd, QPoint(5, 6), -120);
    ASSERT_NE(w.Last(WM_MOUSEWHEEL), nullptr);
    // The delta sits in an unsigned word, where -120 reads as 65416, so it must go through short
    // to get its sign back.
    EXPECT_EQ(static_cast<short>(HIWORD(w.Last(WM_MOUSEWHEEL)->wParam)), -120);
    CPoint wheelAt(5, 6);
    w.ClientToScreen(&wheelAt);
    // Unlike the button messages, the wheel reports its point in screen coordinates.
    EXPECT_EQ(w.Last(WM_MOUSEWHEEL)->lParam, MAKELPARAM(wheelAt.x, wheelAt.y));
    EXPECT_EQ(top.Count(WM_MOUSEWHEEL), 1);  // passed on to the parent by default
}

// While the cursor is being set for a mouse move, GetMessagePos already tells the new point, so
// that the window can choose its cursor for where the mouse is now.
TEST_F(Windows, TheCursorIsSetForTheNewPointOfTheMouse) {
    top.ShowWindow(SW_SHOW);
    RecordingWnd w;
    ASSERT_TRUE(Child(w, CRect(10, 10, 110, 90)));
    std::vector<CPoint> seen;
    // The hook only watches: it returns false, so the window goes on to handle the message as
    // usual.
    w.hook = [&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_SETCURSOR) {
            const DWORD pos = ::GetMessagePos();
            // The casts keep the sign, since a screen to the left of or above the main one has
            // negative coordinates.
            CPoint p(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
            w.ScreenToClient(&p);
            seen.push_back(p);
        }
        return false;
    };
    // Two different points are needed: a position that lags one move behind would show up as (12,
    // 34) for the second.
    for (const QPoint at : {QPoint(12, 34), QPoint(50, 60)})
        lytest::Mouse(w.m_hWnd, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
    EXPECT_EQ(seen, (std::vector<CPoint>{CPoint(12, 34), CPoint(50, 60)}));
}

// A window disabled under the mouse capture (a modal dialog disables its owner) loses the
// capture with a cancel-mode message, so the next click goes where it is made.
TEST_F(Windows, DisablingAWindowCancelsTheCaptureOfItAndItsChildren) {
    top.ShowWindow(SW_SHOW);
    RecordingWnd a;
    RecordingWnd b;
    ASSERT_TRUE(Child(a, CRect(0, 0, 50, 50), 1));
    ASSERT_TRUE(Child(b, CRect(100, 0, 150, 50), 2));
    a.SetCapture();
    // The sibling does not hold the capture, so disabling it must leave the capture where it is.
    b.EnableWindow(FALSE);
    EXPECT_EQ(CWnd::GetCapture(), &a);
    EXPECT_EQ(a.Count(WM_CANCELMODE), 0);
    // The capture belongs to a child of this window, not to the window itself, and must still be
    // cancelled.
    top.EnableWindow(FALSE);
    EXPECT_EQ(a.Count(WM_CANCELMODE), 1);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    top.EnableWindow(TRUE);
    lytest::Mouse(b.m_hWnd, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(5, 5));
    // A capture left behind would have drawn this click to the first child. The second is still
    // disabled in its own right, so nothing is expected of its log.
    EXPECT_EQ(a.Count(WM_LBUTTONDOWN), 0);
    b.EnableWindow(TRUE);
}

TEST_F(Windows, CaptureAndMouseLeave) {
    top.ShowWindow(SW_SHOW);
    RecordingWnd a;
    RecordingWnd b;
    ASSERT_TRUE(Child(a, CRect(0, 0, 50, 50), 1));
    ASSERT_TRUE(Child(b, CRect(100, 0, 150, 50), 2));
    a.SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), &a);
    // The event is delivered to the second child's widget, yet the holder of the capture must get
    // the message.
    lytest::Mouse(b.m_hWnd, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(5, 5));
    EXPECT_EQ(b.Count(WM_MOUSEMOVE), 0);
    ASSERT_NE(a.Last(WM_MOUSEMOVE), nullptr);
    // The point is translated for the receiver: x = 5 in the second child, which starts at 100, is
    // 105 in the first one.
    EXPECT_EQ(a.Last(WM_MOUSEMOVE)->lParam, MAKELPARAM(105, 5));
    ::ReleaseCapture();
    EXPECT_EQ(a.Count(WM_CAPTURECHANGED), 1);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);

    TRACKMOUSEEVENT t;
    t.dwFlags = TME_LEAVE;
    t.hwndTrack = b.m_hWnd;
    ::TrackMouseEvent(&t);
    QEvent leave(QEvent::Leave);
    // The real mouse pointer may be elsewhere, so pumping can already bring the leave message. The
    // count is taken afterwards, and the checks accept the message before or after the sent event,
    // but at most once after it.
    ly::PumpMessages();
    const int before = b.Count(WM_MOUSELEAVE);
    QCoreApplication::sendEvent(lytest::ClientOf(b.m_hWnd), &leave);
    ly::PumpMessages();
    EXPECT_LE(b.Count(WM_MOUSELEAVE) - before, 1);
    EXPECT_GE(b.Count(WM_MOUSELEAVE), 1);
}

// One key as Qt reports it, with the window messages expected from it.
struct KeyCase {
    int qtKey;
    Qt::KeyboardModifiers mods;
    // UTF-8 text of the key event; empty for keys that Qt is made to report without text here.
    const char* text;
    UINT message;
    // 0 skips the checks of the key-down and key-up messages.
    int vk;
    int ch;  // -1: no character message
    // Expected value of bit 24 of lParam, which marks keys such as the separate arrows and Delete.
    bool extended;
};

TEST_F(Windows, KeysArriveAsVirtualKeysAndCharacters) {
    top.ShowWindow(SW_SHOW);
    RecordingWnd w;
    ASSERT_TRUE(Child(w, CRect(0, 0, 50, 50)));
    w.SetFocus();
    // The character does not always come from the event's text: Ctrl+A gives 1, Escape 27 and
    // Backspace 8, all with empty text. The last case turns two UTF-8 bytes into the single
    // character 0xFC.
    const KeyCase cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", WM_KEYDOWN, 'A', 'a', false},
        {Qt::Key_A, Qt::ShiftModifier, "A", WM_KEYDOWN, 'A', 'A', false},
        {Qt::Key_A, Qt::ControlModifier, "", WM_KEYDOWN, 'A', 1, false},
        {Qt::Key_7, Qt::NoModifier, "7", WM_KEYDOWN, '7', '7', false},
        {Qt::Key_5, Qt::KeypadModifier, "5", WM_KEYDOWN, VK_NUMPAD5, '5', false},
        {Qt::Key_F5, Qt::NoModifier, "", WM_KEYDOWN, VK_F5, -1, false},
        {Qt::Key_Left, Qt::NoModifier, "", WM_KEYDOWN, VK_LEFT, -1, true},
        {Qt::Key_PageDown, Qt::NoModifier, "", WM_KEYDOWN, VK_NEXT, -1, true},
        {Qt::Key_Delete, Qt::NoModifier, "", WM_KEYDOWN, VK_DELETE, -1, true},
        {Qt::Key_Return, Qt::NoModifier, "\r", WM_KEYDOWN, VK_RETURN, 13, false},
        {Qt::Key_Escape, Qt::NoModifier, "", WM_KEYDOWN, VK_ESCAPE, 27, false},
        {Qt::Key_Backspace, Qt::NoModifier, "", WM_KEYDOWN, VK_BACK, 8, false},
        {Qt::Key_F, Qt::AltModifier, "f", WM_SYSKEYDOWN, 'F', 'f', false},
        {Qt::Key_Space, Qt::NoModifier, " ", WM_KEYDOWN, VK_SPACE, ' ', false},
        {Qt::Key_Semicolon, Qt::NoModifier, ";", WM_KEYDOWN, VK_OEM_1, ';', false},
        {Qt::Key_Udiaeresis, Qt::NoModifier, "\xc3\xbc", WM_KEYDOWN, 0, 0xFC, false},
    };
    for (const KeyCase& c : cases) {
        // Each case looks up messages with Last() and Count(), which would otherwise find those of
        // the key before.
        w.log.clear();
        lytest::Key(w.m_hWnd, QEvent::KeyPress, c.qtKey, c.mods, QString::fromUtf8(c.text));
        lytest::Key(w.m_hWnd, QEvent::KeyRelease, c.qtKey, c.mods, QString::fromUtf8(c.text));
        SCOPED_TRACE(c.qtKey);
        if (c.vk) {
            const Logged* down = w.Last(c.message);
            ASSERT_NE(down, nullptr);
            EXPECT_EQ(down->wParam, static_cast<WPARAM>(c.vk));
            // The low 16 bits hold the repeat count, and the next 8 bits the scan code.
            EXPECT_EQ(down->lParam & 0xFFFF, 1);
            EXPECT_EQ((down->lParam >> 16) & 0xFF, ly::ScanCodeOf(c.vk));
            EXPECT_EQ(((down->lParam >> 24) & 1) != 0, c.extended);
            // With Alt held the key uses the system family of messages for down, up and character
            // alike.
            const Logged* up = w.Last(c.message == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP);
            ASSERT_NE(up, nullptr);
            // Bit 31 is set on a release.
            EXPECT_NE(up->lParam & 0x80000000, 0);
        }
        const UINT charMsg = c.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        if (c.ch < 0) {
            EXPECT_EQ(w.Count(charMsg), 0);
        } else {
            ASSERT_NE(w.Last(charMsg), nullptr);
            EXPECT_EQ(w.Last(charMsg)->wParam, static_cast<WPARAM>(c.ch));
        }
    }
}

TEST_F(Windows, KeyStateFollowsTheInput) {
    RecordingWnd w;
    ASSERT_TRUE(Child(w, CRect(0, 0, 50, 50)));
    w.SetFocus();
    // Filled in from inside the handler, because programs ask for the Shift state while they
    // handle another key.
    SHORT shiftInHandler = 0;
    w.hook = [&](UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (m == WM_KEYDOWN && wp == 'B') shiftInHandler = GetKeyState(VK_SHIFT);
        return false;
    };
    lytest::Key(w.m_hWnd, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    lytest::Key(w.m_hWnd, QEvent::KeyPress, Qt::Key_B, Qt::ShiftModifier, "B");
    // A key that is down sets the top bit, which makes the SHORT negative.
    EXPECT_LT(shiftInHandler, 0);
    lytest::Key(w.m_hWnd, QEvent::KeyRelease, Qt::Key_B, Qt::ShiftModifier, "B");
    lytest::Key(w.m_hWnd, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // The low bit is the toggle state. It is compared with its earlier value, so the test works
    // whether Caps Lock starts on or off.
    const SHORT caps = GetKeyState(VK_CAPITAL) & 1;
    lytest::Key(w.m_hWnd, QEvent::KeyPress, Qt::Key_CapsLock);
    lytest::Key(w.m_hWnd, QEvent::KeyRelease, Qt::Key_CapsLock);
    EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, caps);
    // A held key repeats with the previous-state bit set.
    lytest::Key(w.m_hWnd, QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    lytest::Key(w.m_hWnd, QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x", true);
    // Bit 30 tells a repeat from a first press: it says the key was already down before this
    // message.
    EXPECT_NE(w.Last(WM_KEYDOWN)->lParam & (1 << 30), 0);
    lytest::Key(w.m_hWnd, QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(VkKeyScan('a'), 'A');
    // The low byte is the key and 0x100 says that Shift must be held with it.
    EXPECT_EQ(VkKeyScan('A'), 0x100 | 'A');
    EXPECT_EQ(VkKeyScan('?'), 0x100 | VK_OEM_2);
    EXPECT_EQ(VkKeyScan(','), VK_OEM_COMMA);
    EXPECT_EQ(static_cast<WORD>(VkKeyScan('~')), 0x100 | VK_OEM_3);
    {
        // Another keyboard layout answers in place of the US one while it is installed.
        ly::ScopedService<ly::KeyboardLayoutService> layout(
            [](char c) { return static_cast<SHORT>(c == 'z' ? 'Y' : -1); });
        EXPECT_EQ(VkKeyScan('z'), 'Y');
        // The layout returns -1 for a character it cannot type, which reads as 0xFFFF in a WORD.
        EXPECT_EQ(static_cast<WORD>(VkKeyScan('a')), 0xFFFF);
        // Asks for the US layout by name, so the installed service has no effect on it.
        EXPECT_EQ(ly::UsLayoutKeyScan('z'), 'Z');
    }
    // The service was removed at the end of the block, and the US layout answers again.
    EXPECT_EQ(VkKeyScan('z'), 'Z');
    char name[32];
    // The function expects the scan code where a key message has it, from bit 16 of lParam
    // upwards.
    GetKeyNameText(static_cast<LONG>(MapVirtualKey(VK_F5, MAPVK_VK_TO_VSC) << 16), name, sizeof name);
    EXPECT_STREQ(name, "F5");
}

TEST_F(Windows, FocusChangesTellBothWindows) {
    RecordingWnd a;
    RecordingWnd b;
    ASSERT_TRUE(Child(a, CRect(0, 0, 50, 50), 1));
    ASSERT_TRUE(Child(b, CRect(60, 0, 110, 50), 2));
    a.SetFocus();
    b.SetFocus();
    EXPECT_EQ(CWnd::GetFocus(), &b);
    ASSERT_NE(a.Last(WM_KILLFOCUS), nullptr);
    // Each message names the other window: the one that gains the focus here, and the one that
    // lost it in the next line.
    EXPECT_EQ(reinterpret_cast<HWND>(a.Last(WM_KILLFOCUS)->wParam), b.m_hWnd);
    EXPECT_EQ(reinterpret_cast<HWND>(b.Last(WM_SETFOCUS)->wParam), a.m_hWnd);
    b.DestroyWindow();
    // The focus does not fall back to the window that had it before.
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
}

// Answers one message with a recognisable 55, so that the tests below can tell when a message
// reached the class's own procedure.
LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER + 5) return 55;
    return ::DefWindowProc(hwnd, msg, wp, lp);
}

TEST_F(Windows, ClassesSubclassingAndTemporaryObjects) {
    WNDCLASS wc;
    wc.lpszClassName = "LyTestCounting";
    wc.lpfnWndProc = CountingProc;
    wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
    ASSERT_NE(RegisterClass(&wc), 0);
    EXPECT_EQ(RegisterClass(&wc), 0);  // already registered
    // Made with the plain function, so no window object belongs to this handle yet.
    HWND h = ::CreateWindowEx(0, "LyTestCounting", "Plain", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top.m_hWnd,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(::SendMessage(h, WM_USER + 5, 0, 0), 55);
    EXPECT_FALSE(UnregisterClass("LyTestCounting", nullptr));  // a window still uses it
    char cls[64];
    ::GetClassName(h, cls, sizeof cls);
    EXPECT_STREQ(cls, "LyTestCounting");

    // Without an object, FromHandle gives the same temporary one each time.
    CWnd* temp = CWnd::FromHandle(h);
    EXPECT_EQ(CWnd::FromHandle(h), temp);
    // The permanent lookup ignores temporary objects and finds none here.
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);

    // A subclassing object sees the messages first and passes the rest on.
    RecordingWnd sub;
    sub.hook = [](UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_USER + 6) return false;
        *r = 66;
        return true;
    };
    ASSERT_TRUE(sub.SubclassWindow(h));
    EXPECT_EQ(CWnd::FromHandle(h), &sub);
    EXPECT_EQ(::SendMessage(h, WM_USER + 6, 0, 0), 66);
    // The hook declines this message, so it travels on to the class's procedure and still gives
    // 55.
    EXPECT_EQ(::SendMessage(h, WM_USER + 5, 0, 0), 55);
    EXPECT_EQ(sub.Count(WM_USER + 5), 1);
    EXPECT_EQ(sub.UnsubclassWindow(), h);
    // With the object gone, the message reaches the class's procedure, which leaves it to the
    // default handling and its 0.
    EXPECT_EQ(::SendMessage(h, WM_USER + 6, 0, 0), 0);

    // Attaching does not route messages.
    CWnd attached;
    ASSERT_TRUE(attached.Attach(h));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &attached);
    EXPECT_EQ(attached.Detach(), h);
    ::DestroyWindow(h);
    // Succeeds now, where it failed above, because the last window of the class is gone.
    EXPECT_TRUE(UnregisterClass("LyTestCounting", nullptr));
    // Equal styles must give the same class name, so that callers asking twice share one class.
    EXPECT_STREQ(AfxRegisterWndClass(CS_DBLCLKS), AfxRegisterWndClass(CS_DBLCLKS));
}

TEST_F(Windows, ObjectsCanTradeTheirWindows) {
    // Two panes swap their windows: each window's messages then reach the other object.
    RecordingWnd a;
    RecordingWnd b;
    ASSERT_TRUE(Child(a, CRect(0, 0, 10, 10), 1));
    ASSERT_TRUE(Child(b, CRect(0, 10, 10, 20), 2));
    HWND ha = a.Detach();
    HWND hb = b.Detach();
    ::SendMessage(ha, WM_USER + 3, 0, 0);  // no object now: nobody logs it
    // These windows were created through window objects, so attaching is enough to get their
    // messages, unlike the plain window in the test above.
    ASSERT_TRUE(a.Attach(hb));
    ASSERT_TRUE(b.Attach(ha));
    ::SendMessage(ha, WM_USER + 3, 0, 0);
    ::SendMessage(hb, WM_USER + 4, 0, 0);
    // Both messages are asked for, so one that went to the wrong object would show. The first was
    // sent twice but is logged once, since the earlier one found no object.
    EXPECT_EQ(b.Sequence({WM_USER + 3, WM_USER + 4}), std::vector<UINT>{WM_USER + 3});
    EXPECT_EQ(a.Sequence({WM_USER + 3, WM_USER + 4}), std::vector<UINT>{WM_USER + 4});
    EXPECT_EQ(CWnd::FromHandle(ha), &b);
}

TEST_F(Windows, AnotherThreadsObjectStandsForTheWindowOnThatThreadOnly) {
    top.log.clear();
    const HWND h = top.m_hWnd;
    BOOL attached = FALSE;
    // Starts as the failing value, so the test cannot pass unless the worker really made the
    // comparison.
    bool sawUiObject = true;
    std::thread worker([&] {
        // A temporary object of its own that it posts through, then lets go.
        CWnd proxy;
        attached = proxy.Attach(h);
        // Posting puts the message in the queue, so it is handled on the user-interface thread and
        // logged by the original object there.
        proxy.PostMessage(WM_USER + 20, 1, 0);
        proxy.Detach();
        // What FromHandle gives there is not the user-interface thread's object either.
        CWnd* temp = CWnd::FromHandle(h);
        sawUiObject = temp == &top || CWnd::FromHandlePermanent(h) == &top;
        if (temp) {
            temp->PostMessage(WM_USER + 20, 2, 0);
            temp->Detach();
        }
        // Temporary objects are kept per thread, so the worker clears its own before it ends.
        CWnd::DeleteTempMap();
    });
    // The two flags are plain variables; they may be read only after the worker has finished.
    worker.join();
    EXPECT_TRUE(attached);
    EXPECT_FALSE(sawUiObject);
    ly::PumpUntil([&] { return top.Count(WM_USER + 20) == 2; }, 2000);
    EXPECT_EQ(top.Count(WM_USER + 20), 2);
    // The window still belongs to its object here.
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &top);
    top.SendMessage(WM_USER + 21);
    EXPECT_EQ(top.Count(WM_USER + 21), 1);
}

TEST_F(Windows, FindWindowFindsTopLevelWindowsByClassAndTitle) {
    WNDCLASS wc;
    wc.lpszClassName = "LyTestFind";
    ASSERT_NE(RegisterClass(&wc), 0);
    RecordingWnd w;
    ASSERT_TRUE(w.CreateEx(0, "LyTestFind", "Finder", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    // Class names match without regard to case, and a null title matches any title.
    EXPECT_EQ(::FindWindow("lytestfind", nullptr), w.m_hWnd);
    EXPECT_EQ(::FindWindow(nullptr, "Finder"), w.m_hWnd);
    // When both are given both must fit; the class alone is not enough.
    EXPECT_EQ(::FindWindow("LyTestFind", "Other"), nullptr);
    // The window goes first, since a class cannot be unregistered while a window uses it.
    w.DestroyWindow();
    UnregisterClass("LyTestFind", nullptr);
}

TEST_F(Windows, HandlerExceptionsAreCaughtAndReported) {
    RecordingWnd w;
    ASSERT_TRUE(Child(w, CRect(0, 0, 10, 10)));
    w.hook = [](UINT m, WPARAM, LPARAM, LRESULT*) -> bool {
        if (m == WM_USER + 9) throw std::runtime_error("boom");
        return false;
    };
    // Static, so that the handler can count without capturing anything, and therefore set back to
    // 0 for a repeated run.
    static int reported = 0;
    reported = 0;
    ly::MessageLoopHooks hooks;
    hooks.onException = [](std::exception_ptr, const MSG* msg) {
        if (msg && msg->message == WM_USER + 9) ++reported;
    };
    {
        ly::ScopedService<ly::MessageLoopService> guard(hooks);
        // The exception must not come out of SendMessage: the sender just gets 0.
        EXPECT_EQ(w.SendMessage(WM_USER + 9), 0);
    }
    EXPECT_EQ(reported, 1);
    // A failing handler does not cost the window its life.
    EXPECT_TRUE(::IsWindow(w.m_hWnd));
}

// Two windows shown one after the other before the window system has reported either: the
// later one ends up active, and they do not take the activation from each other for ever.
TEST_F(Windows, TwoWindowsShownAtOnceSettleOnTheLaterOne) {
    RecordingWnd second;
    ASSERT_TRUE(
        second.CreateEx(0, nullptr, "Second", WS_OVERLAPPEDWINDOW, 40, 40, 200, 150, nullptr, nullptr));
    top.ShowWindow(SW_SHOW);
    second.ShowWindow(SW_SHOW);
    // The condition is never true, so this pumps for the full 300 ms and gives a tug-of-war over
    // the activation time to show itself.
    ly::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(::GetActiveWindow(), second.m_hWnd);
    // Leaves room for the ordinary changes of activation; two windows that kept taking it from
    // each other would go far beyond it.
    EXPECT_LE(top.Count(WM_ACTIVATE) + second.Count(WM_ACTIVATE), 10);
    second.DestroyWindow();
}

// Disabling a window (as a modal dialog does to its owner) leaves the windows it owns usable:
// the dialog over it, and one made over it while it is disabled.
TEST_F(Windows, DisablingAWindowLeavesItsOwnedWindowsEnabled) {
    RecordingWnd owned;
    // A popup with an owner, not a child: it must keep working when the owner is disabled.
    ASSERT_TRUE(
        owned.CreateEx(0, nullptr, "Owned", WS_POPUP | WS_CAPTION, 20, 20, 100, 80, top.m_hWnd, nullptr));
    ASSERT_NE(ly::Record(owned.m_hWnd), nullptr);
    ::EnableWindow(top.m_hWnd, FALSE);
    EXPECT_FALSE(ly::Record(top.m_hWnd)->outer->isEnabled());
    EXPECT_TRUE(ly::Record(owned.m_hWnd)->outer->isEnabled());
    // Created while its owner is already disabled, a state it must not take over.
    RecordingWnd later;
    ASSERT_TRUE(
        later.CreateEx(0, nullptr, "Later", WS_POPUP | WS_CAPTION, 30, 30, 100, 80, top.m_hWnd, nullptr));
    EXPECT_TRUE(ly::Record(later.m_hWnd)->outer->isEnabled());
    // A window disabled in its own right stays disabled.
    ::EnableWindow(later.m_hWnd, FALSE);
    ::EnableWindow(top.m_hWnd, TRUE);
    ::EnableWindow(top.m_hWnd, FALSE);
    // Enabling and disabling the owner in between must not undo the window's own disabled state.
    EXPECT_FALSE(ly::Record(later.m_hWnd)->outer->isEnabled());
    EXPECT_TRUE(ly::Record(owned.m_hWnd)->outer->isEnabled());
    ::EnableWindow(top.m_hWnd, TRUE);
    later.DestroyWindow();
    owned.DestroyWindow();
}

TEST_F(Windows, PreTranslationCanConsumeInputBeforeTheWindow) {
    // The parent's PreTranslateMessage sees the child's keys first.
    class Consumer : public RecordingWnd {
    public:
        // Returning TRUE means the message is used up and goes no further.
        BOOL PreTranslateMessage(MSG* msg) override {
            return msg->message == WM_KEYDOWN && msg->wParam == 'Q';
        }
    };
    Consumer parent;
    ASSERT_TRUE(parent.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &top, 5));
    RecordingWnd child;
    // A child of the consuming window, so that its input passes through that window's filter on
    // the way.
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &parent, 6));
    child.SetFocus();
    lytest::Key(child.m_hWnd, QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    EXPECT_EQ(child.Count(WM_KEYDOWN), 0);
    // The character message comes from translating the key-down, so a consumed key produces none.
    EXPECT_EQ(child.Count(WM_CHAR), 0);
    // A key the filter lets through shows that the child does get input, so the zeros above are
    // the filter's doing.
    lytest::Key(child.m_hWnd, QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "w");
    EXPECT_EQ(child.Count(WM_KEYDOWN), 1);
    EXPECT_EQ(child.Count(WM_CHAR), 1);
}

}  // namespace
