// Controls: their messages, what they tell their parent, input from the window system and
// subclasses that take it first.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/control_private.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/window_private.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/test_support.h"

namespace {

// A parent that writes down its controls' notifications as "id:code".
struct Parent : ::testing::Test {
    lytest::RecordingWnd top;
    // Notes gather from the moment the hook is set. A command reads id:code, a notification has an
    // n before its code, and a scroll is h or v, the code, @ and the position.
    std::vector<std::string> notes;

    // The window is made before the hook is set, so the messages of its creation leave no notes,
    // and it is shown last, so that the controls made later are visible and can take clicks, focus
    // and painting.
    void SetUp() override {
        ASSERT_TRUE(
            top.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW, 10, 10, 500, 400, nullptr, nullptr));
        top.hook = [this](UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
            // lp is the control's window; it is zero for menu and accelerator commands, which are
            // left out.
            if (msg == WM_COMMAND && lp)
                notes.push_back(std::to_string(LOWORD(wp)) + ":" + std::to_string(HIWORD(wp)));
            if (msg == WM_NOTIFY) {
                auto* hdr = reinterpret_cast<NMHDR*>(lp);
                notes.push_back(std::to_string(hdr->idFrom) + ":n" +
                                std::to_string(static_cast<int>(hdr->code)));
                // A test that sets notifyAnswer replies for the parent, for instance with 1 to
                // refuse a change. Without one the notification is just written down and goes on.
                if (notifyAnswer && *result == 0) {
                    *result = notifyAnswer(hdr);
                    return true;
                }
            }
            // A zero lp would be the window's own scroll bar. The position is the signed high
            // word, hence the SHORT.
            if ((msg == WM_HSCROLL || msg == WM_VSCROLL) && lp)
                notes.push_back(std::string(msg == WM_HSCROLL ? "h" : "v") + std::to_string(LOWORD(wp)) +
                                "@" + std::to_string(static_cast<SHORT>(HIWORD(wp))));
            return false;
        };
        top.ShowWindow(SW_SHOW);
    }
    // Destroying the parent takes the controls with it; the pump then deals with messages still
    // queued, so the next test does not meet them.
    void TearDown() override {
        top.DestroyWindow();
        ly::PumpMessages();
    }
    // rc holds edges, CreateWindowEx wants a size: the default (10, 10, 150, 40) is a control of
    // 140 x 30 pixels, which the drawing tests count on. For a child window the menu argument
    // carries the id.
    HWND Make(const char* cls, DWORD style, UINT id, const char* text = "",
              CRect rc = CRect(10, 10, 150, 40)) {
        HWND h = ::CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, rc.left, rc.top, rc.Width(),
                                  rc.Height(), top.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
        EXPECT_NE(h, nullptr) << cls;
        return h;
    }
    // Hands over the notes and leaves the list empty, so a check sees just what happened since the
    // last Take. Tests call it without using the result to throw away notes of preparation, such
    // as a focus change.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(notes);
        return out;
    }
    std::function<LRESULT(NMHDR*)> notifyAnswer;
    using Notes = std::vector<std::string>;
};

std::string R(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Gives the outermost widget, frame included, or null for a handle without a record. The inside of
// a framed control is the record's client instead.
QWidget* WidgetOf(HWND h) {
    ly::WindowRecord* r = ly::Record(h);
    return r ? r->outer.data() : nullptr;
}

// Sends both events straight to the widget, and they are handled before the call returns. The
// position is in the widget's own pixels. As in Qt's own events, the left button is among the held
// buttons on the press and gone from them on the release.
void Click(QWidget* w, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// Sends a key down and up to the widget itself, not to whichever window has the focus, so tests
// set the focus where it matters. The text is the character typed; with an empty one the key is a
// plain command such as an arrow.
void Type(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(w, &release);
}

// ---------------------------------------------------------------- buttons

TEST_F(Parent, ButtonsCheckAsTheirTypeSays) {
    struct Case {
        DWORD style;
        std::vector<int> afterClicks;  // BM_GETCHECK after each of three clicks
    };
    // The automatic kinds change themselves: a check box goes 1, 0, 1, a three-state one 1, 2, 0,
    // and a radio button stays at 1 since a click does not clear it. The plain kinds report the
    // click and leave the change to their parent.
    const Case cases[] = {
        {BS_AUTOCHECKBOX, {1, 0, 1}}, {BS_AUTO3STATE, {1, 2, 0}},      {BS_CHECKBOX, {0, 0, 0}},
        {BS_3STATE, {0, 0, 0}},       {BS_AUTORADIOBUTTON, {1, 1, 1}}, {BS_PUSHBUTTON, {0, 0, 0}},
    };
    UINT id = 100;
    for (const Case& c : cases) {
        HWND b = Make("BUTTON", c.style | WS_TABSTOP, ++id, "&Button");
        Take();
        for (size_t i = 0; i < c.afterClicks.size(); ++i) {
            Click(WidgetOf(b), QPoint(8, 15));
            EXPECT_EQ(::SendMessage(b, BM_GETCHECK, 0, 0), c.afterClicks[i]) << c.style << " click " << i;
        }
        // Three clicks give three BN_CLICKED (0), whether or not the check changed.
        EXPECT_EQ(Take(), (Notes(3, std::to_string(id) + ":0"))) << c.style;
        // Set by message: no notification.
        ::SendMessage(b, BM_SETCHECK, BST_INDETERMINATE, 0);
        // An indeterminate check is kept as 2 by the three-state kinds, taken as 1 by the
        // two-state ones and ignored by a push button.
        const int expected = (c.style == BS_AUTO3STATE || c.style == BS_3STATE) ? 2
                             : c.style == BS_PUSHBUTTON                         ? 0
                                                                                : 1;
        EXPECT_EQ(::SendMessage(b, BM_GETCHECK, 0, 0), expected) << c.style;
        EXPECT_TRUE(Take().empty());
        ::DestroyWindow(b);
    }
}

TEST_F(Parent, AutoRadioButtonsClearTheRestOfTheirGroup) {
    // WS_GROUP opens a group that runs to the next control with that style: a, b and c belong
    // together, d starts another.
    HWND a = Make("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 201, "A");
    HWND b = Make("BUTTON", BS_AUTORADIOBUTTON, 202, "B");
    HWND c = Make("BUTTON", BS_AUTORADIOBUTTON, 203, "C");
    HWND d = Make("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 204, "D");
    ::SendMessage(a, BM_SETCHECK, 1, 0);
    ::SendMessage(d, BM_SETCHECK, 1, 0);
    ::SendMessage(c, BM_CLICK, 0, 0);
    EXPECT_EQ(::SendMessage(a, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(::SendMessage(b, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(::SendMessage(c, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(::SendMessage(d, BM_GETCHECK, 0, 0), 1);  // another group
    // Just the clicked button reports; a is cleared without a note, and the checks set by message
    // left none either.
    EXPECT_EQ(Take(), (Notes{"203:0"}));
    EXPECT_EQ(::GetFocus(), c);  // a click takes the focus
}

TEST_F(Parent, DefaultStyleAndCaption) {
    HWND b = Make("BUTTON", BS_PUSHBUTTON, 300, "Go");
    EXPECT_EQ(::SendMessage(b, WM_GETDLGCODE, 0, 0),
              static_cast<LRESULT>(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON));
    ::SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(::SendMessage(b, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_BUTTON | DLGC_DEFPUSHBUTTON));
    ::SetWindowText(b, "Two\nLines");
    EXPECT_EQ(static_cast<QAbstractButton*>(WidgetOf(b))->text(), "Two\nLines");
    char buf[32];
    ::GetWindowText(b, buf, sizeof buf);
    EXPECT_STREQ(buf, "Two\nLines");
    ::EnableWindow(b, FALSE);
    Click(WidgetOf(b), QPoint(5, 5));
    EXPECT_TRUE(Take().empty());  // a disabled button does nothing
}

TEST_F(Parent, OwnerDrawnButtonAsksItsParentToDraw) {
    HWND b = Make("BUTTON", BS_OWNERDRAW, 310, "x");
    UINT type = 0, ctl = 0;
    HWND item = nullptr;
    RECT rc{};
    // This hook replaces the fixture's, so nothing reaches notes in this test. The values are
    // copied out because the structure lasts only as long as the message; false leaves other
    // messages to the window.
    top.hook = [&](UINT msg, WPARAM, LPARAM lp, LRESULT*) {
        if (msg != WM_DRAWITEM) return false;
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        type = dis->CtlType;
        ctl = dis->CtlID;
        item = dis->hwndItem;
        rc = dis->rcItem;
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(255, 0, 0));
        return true;
    };
    // grab paints the widget before it returns, so the hook has filled the variables by the next
    // line.
    const QImage image = WidgetOf(b)->grab().toImage();
    EXPECT_EQ(type, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(ctl, 310u);
    EXPECT_EQ(item, b);
    EXPECT_EQ(rc.right, 140);
    EXPECT_EQ(rc.bottom, 30);
    EXPECT_EQ(image.pixelColor(70, 15), QColor(255, 0, 0));
}

TEST_F(Parent, SubclassTakesTheMouseFirst) {
    struct NoPress : CButton {
        int presses = 0;
        void OnLButtonDown(UINT, CPoint) override { ++presses; }  // swallowed: never clicks
    } button;
    HWND b = Make("BUTTON", BS_PUSHBUTTON, 320, "Swallow");
    ASSERT_TRUE(button.SubclassWindow(b));
    Click(WidgetOf(b), QPoint(5, 5));
    EXPECT_EQ(button.presses, 1);
    // The release is not held back, but without the press before it there is no click.
    EXPECT_TRUE(Take().empty());
    // The object is gone when the test ends, while the window lives until TearDown; letting go
    // here also brings the button's own behaviour back.
    button.UnsubclassWindow();
    Click(WidgetOf(b), QPoint(5, 5));
    EXPECT_EQ(Take(), (Notes{"320:0"}));
}

TEST_F(Parent, ButtonThatPaintsItself) {
    struct Swatch : CButton {
        void OnPaint() override {
            CPaintDC dc(this);
            CRect rc;
            GetClientRect(&rc);
            dc.FillSolidRect(&rc, RGB(0, 0, 255));
        }
    } swatch;
    ASSERT_TRUE(swatch.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 50, 30), &top, 330));
    const QImage image = WidgetOf(swatch.m_hWnd)->grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 10), QColor(0, 0, 255));
}

// ---------------------------------------------------------------- statics

// A sunken static that paints itself keeps its edge around what it paints.
TEST_F(Parent, SunkenStaticThatPaintsItselfKeepsItsEdge) {
    struct Swatch : CStatic {
        void OnPaint() override {
            CPaintDC dc(this);
            CRect rc;
            GetClientRect(&rc);
            dc.FillSolidRect(&rc, RGB(0, 0, 255));
        }
    } swatch;
    // SS_SUNKEN puts its edge outside the client area, so filling the whole client rectangle
    // leaves the corners (0, 0) and (39, 19) of the 40 x 20 control alone.
    ASSERT_TRUE(swatch.Create("", WS_CHILD | WS_VISIBLE | SS_SUNKEN, CRect(10, 10, 50, 30), &top, 331));
    const QImage image = WidgetOf(swatch.m_hWnd)->grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 10), QColor(0, 0, 255));
    EXPECT_NE(image.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_NE(image.pixelColor(39, 19), QColor(0, 0, 255));
}

// Bitmap buttons and bitmap statics show the picture they were handed and give it back.
TEST_F(Parent, PicturesOnButtonsAndStatics) {
    std::vector<std::uint32_t> red(16 * 16, 0x00FF0000u);  // BGRx rows: pure red
    // Two bitmaps that look alike but have different handles let the test see which one a message
    // returns.
    CBitmap first, second;
    ASSERT_TRUE(first.CreateBitmap(16, 16, 1, 32, red.data()));
    ASSERT_TRUE(second.CreateBitmap(16, 16, 1, 32, red.data()));
    struct Case {
        const char* cls;
        DWORD style;
        UINT set, get;
        QPoint red;  // a pixel of the picture in the control
    };
    // In a control of 140 x 30 the centre is (70, 15); a picture of 16 x 16 in the top left corner
    // covers (8, 8).
    const Case cases[] = {
        {"BUTTON", BS_PUSHBUTTON | BS_BITMAP, BM_SETIMAGE, BM_GETIMAGE, QPoint(70, 15)},  // centred
        {"STATIC", SS_BITMAP, STM_SETIMAGE, STM_GETIMAGE, QPoint(8, 8)},                  // top left
        {"STATIC", SS_BITMAP | SS_CENTERIMAGE, STM_SETIMAGE, STM_GETIMAGE, QPoint(70, 15)},
    };
    UINT id = 330;
    for (const Case& c : cases) {
        HWND h = Make(c.cls, c.style, id++);
        const auto a = reinterpret_cast<LPARAM>(first.GetSafeHandle());
        const auto b = reinterpret_cast<LPARAM>(second.GetSafeHandle());
        // Setting returns the picture held before, 0 at first. The bitmaps stay with the test: the
        // control is destroyed inside the loop, before the CBitmap objects free them.
        EXPECT_EQ(::SendMessage(h, c.set, IMAGE_BITMAP, a), 0) << c.cls;
        EXPECT_EQ(::SendMessage(h, c.set, IMAGE_BITMAP, b), a) << c.cls;  // the one it replaced
        EXPECT_EQ(::SendMessage(h, c.get, IMAGE_BITMAP, 0), b) << c.cls;
        const QImage shown = WidgetOf(h)->grab().toImage();
        EXPECT_EQ(shown.pixelColor(c.red), QColor(255, 0, 0)) << c.cls << " " << c.style;
        ::DestroyWindow(h);
    }
    EXPECT_TRUE(Take().empty());
}

// A group box's etched frame starts half a line down, its title over the top line.
TEST_F(Parent, GroupBoxFrameRunsThroughItsTitle) {
    HWND g = Make("BUTTON", BS_GROUPBOX, 340, "Clef", CRect(10, 10, 150, 90));
    const QImage shown = WidgetOf(g)->grab().toImage();
    // The line's place is worked out from the font, because half the title's height decides it; a
    // fixed number would fail with another font.
    const int line = QFontMetrics(WidgetOf(g)->font()).height() / 2 - 1;
    const COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    const QColor shadow(GetRValue(dark), GetGValue(dark), GetBValue(dark));
    EXPECT_EQ(shown.pixelColor(3, line), shadow);      // the top line, left of the title
    EXPECT_EQ(shown.pixelColor(130, line), shadow);    // and right of it
    EXPECT_NE(shown.pixelColor(3, line - 2), shadow);  // nothing above it
    EXPECT_EQ(shown.pixelColor(0, 60), shadow);        // the left side
    bool cut = false;                                  // the title interrupts the line
    // The title's exact place depends on the font, so the search covers x from 8 to 29 and one
    // pixel of another colour is enough.
    for (int x = 8; x < 30; ++x) cut = cut || shown.pixelColor(x, line) != shadow;
    EXPECT_TRUE(cut);
}

TEST_F(Parent, StaticsReportClicksOnlyWhenAsked) {
    HWND plain = Make("STATIC", SS_LEFT, 400, "&Name:");
    HWND notify = Make("STATIC", SS_LEFT | SS_NOTIFY, 401, "Link", CRect(10, 50, 150, 70));
    EXPECT_EQ(::SendMessage(plain, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_STATIC));
    // A static without SS_NOTIFY lets the mouse through to the window beneath it.
    EXPECT_TRUE(WidgetOf(plain)->testAttribute(Qt::WA_TransparentForMouseEvents));
    Click(WidgetOf(notify), QPoint(3, 3));
    EXPECT_EQ(Take(), (Notes{"401:0"}));
    HICON icon = LoadIcon(nullptr, IDI_QUESTION);
    HWND pic = Make("STATIC", SS_ICON, 402, "", CRect(10, 80, 50, 120));
    EXPECT_EQ(::SendMessage(pic, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
    EXPECT_EQ(::SendMessage(pic, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
}

// ---------------------------------------------------------------- edits

TEST_F(Parent, SingleLineEditReportsChangesAndKeepsBytePositions) {
    HWND e = Make("EDIT", ES_AUTOHSCROLL | WS_BORDER, 500);
    ::SetWindowText(e, "Größe");
    EXPECT_EQ(Take(), (Notes{"500:1024", "500:768"}));  // EN_UPDATE, EN_CHANGE
    // G, r and e take one byte, ö and ß two: 3 + 4 = 7. The ö therefore lies from 2 to 4, and
    // positions given to the edit count bytes, not characters.
    EXPECT_EQ(::GetWindowTextLength(e), 7);             // bytes of UTF-8
    ::SendMessage(e, EM_SETSEL, 2, 4);                  // "ö"
    DWORD s = 0, end = 0;
    ::SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(end, 4u);
    ::SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("oe"));
    char buf[32];
    ::GetWindowText(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "Groeße");
    // Replacing the selection marks the text as modified, as typing would; setting the whole text
    // clears the mark.
    EXPECT_EQ(::SendMessage(e, EM_GETMODIFY, 0, 0), TRUE);
    ::SetWindowText(e, "x");
    EXPECT_EQ(::SendMessage(e, EM_GETMODIFY, 0, 0), FALSE);
    EXPECT_EQ(::SendMessage(e, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(Parent, TypingGoesThroughTheMessages) {
    struct NoX : CEdit {
        void OnChar(UINT ch, UINT repeat, UINT flags) override {
            if (ch != 'x') CEdit::OnChar(ch, repeat, flags);
        }
    } edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 30), &top, 510));
    edit.SetFocus();
    Take();
    QWidget* w = WidgetOf(edit.m_hWnd);
    for (char c : std::string("axb")) Type(w, Qt::Key_A + (c - 'a'), QString(QChar(c)));
    Type(w, Qt::Key_Left, QString());
    Type(w, Qt::Key_Backspace, QString("\b"));
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, "b");  // 'x' never reached the edit; Left, then Backspace removed 'a'
    // Three pairs of update and change: for a, for b and for the Backspace. The swallowed x and
    // the Left key change no text and report nothing.
    EXPECT_EQ(Take(), (Notes{"510:1024", "510:768", "510:1024", "510:768", "510:1024", "510:768"}));
    // A character sent by the program is typed too.
    edit.SendMessage(WM_CHAR, 'z', 1);
    // The caret stood at the start after the Backspace, so z comes before b.
    edit.GetWindowText(text);
    EXPECT_EQ(text, "zb");
}

TEST_F(Parent, EditStylesFilterWhatIsTyped) {
    HWND digits = Make("EDIT", ES_NUMBER | WS_BORDER, 520);
    HWND upper = Make("EDIT", ES_UPPERCASE | WS_BORDER, 521, "", CRect(10, 50, 150, 70));
    ::SetFocus(digits);
    // The key code is 0 here: the filters look at the character, not at the key.
    for (char c : std::string("1a2")) Type(WidgetOf(digits), 0, QString(QChar(c)));
    ::SetFocus(upper);
    for (char c : std::string("ab")) Type(WidgetOf(upper), 0, QString(QChar(c)));
    char buf[16];
    ::GetWindowText(digits, buf, sizeof buf);
    EXPECT_STREQ(buf, "12");
    ::GetWindowText(upper, buf, sizeof buf);
    EXPECT_STREQ(buf, "AB");
    // Focus notifications.
    Take();
    ::SetFocus(digits);
    // The edit that loses the focus reports before the one that gets it.
    EXPECT_EQ(Take(), (Notes{"521:512", "520:256"}));  // EN_KILLFOCUS, EN_SETFOCUS
}

TEST_F(Parent, MultiLineEditHasLinesEndingInCrLf) {
    HWND e = Make("EDIT", ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL, 530, "", CRect(10, 10, 200, 100));
    ::SetWindowText(e, "one\r\ntwo\r\nthree");
    EXPECT_TRUE(Take().empty());  // a multi-line edit does not report text set by the program
    EXPECT_EQ(::SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(::SendMessage(e, EM_LINEINDEX, 2, 0), 10);
    EXPECT_EQ(::SendMessage(e, EM_LINELENGTH, 10, 0), 5);
    EXPECT_EQ(::GetWindowTextLength(e), 15);
    // The first WORD of the buffer tells EM_GETLINE how much it may write. The answer has no
    // closing zero, so the string below is built from exactly 3 characters.
    char buf[8] = {};
    *reinterpret_cast<WORD*>(buf) = sizeof buf;
    EXPECT_EQ(::SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 3);
    EXPECT_EQ(std::string(buf, 3), "two");
    ::SendMessage(e, EM_SETREADONLY, TRUE, 0);
    EXPECT_TRUE(::GetWindowLong(e, GWL_STYLE) & ES_READONLY);
    // A dialog asks in this way, with the message at hand, who gets Return. ES_WANTRETURN claims
    // it, even now that the edit is read-only.
    MSG enter{e, WM_KEYDOWN, VK_RETURN, 0, 0};
    EXPECT_TRUE(::SendMessage(e, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) &
                DLGC_WANTALLKEYS);
}

// ---------------------------------------------------------------- combo boxes

TEST_F(Parent, ComboBoxEntriesDataAndSearch) {
    HWND c = Make("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 600, "", CRect(10, 10, 150, 200));
    // Sorting ignores case: Bass, cello, Viola, Violin, at 0 to 3.
    for (const char* s : {"Viola", "cello", "Violin", "Bass"})
        ::SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    struct Case {
        UINT msg;
        WPARAM wp;
        const char* text;
        LRESULT result;
    };
    // The rows run in order on one box and lean on each other. A search starts after the entry
    // given, -1 meaning from the top. Choosing entry 9 of 4 fails and also clears the selection.
    // CB_INSERTSTRING ignores the sorting and puts Alto at 1; deleting Bass then leaves 4 entries
    // with Alto first.
    const Case cases[] = {
        {CB_GETCOUNT, 0, nullptr, 4},
        {CB_GETCURSEL, 0, nullptr, CB_ERR},
        {CB_FINDSTRING, static_cast<WPARAM>(-1), "vio", 2},  // "Bass", "cello", "Viola", "Violin"
        {CB_FINDSTRING, 2, "vio", 3},                        // after entry 2
        {CB_FINDSTRING, 3, "vio", 2},                        // round to the start
        {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "CELLO", 1},
        {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "cell", CB_ERR},
        {CB_SELECTSTRING, static_cast<WPARAM>(-1), "violi", 3},
        {CB_GETCURSEL, 0, nullptr, 3},
        {CB_SETCURSEL, 9, nullptr, CB_ERR},
        {CB_GETCURSEL, 0, nullptr, CB_ERR},
        {CB_INSERTSTRING, 1, "Alto", 1},
        {CB_DELETESTRING, 0, nullptr, 4},
        {CB_GETLBTEXTLEN, 0, nullptr, 4},
    };
    for (const Case& k : cases)
        EXPECT_EQ(::SendMessage(c, k.msg, k.wp, reinterpret_cast<LPARAM>(k.text)), k.result)
            << k.msg << " " << k.wp;
    char buf[16];
    ::SendMessage(c, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "Alto");
    ::SendMessage(c, CB_SETITEMDATA, 2, 77);
    EXPECT_EQ(::SendMessage(c, CB_GETITEMDATA, 2, 0), 77);
    ::SendMessage(c, CB_SETCURSEL, 2, 0);
    ::GetWindowText(c, buf, sizeof buf);
    EXPECT_STREQ(buf, "Viola");
    EXPECT_TRUE(Take().empty());  // nothing set by messages is reported
    // The window is as high as its selection field; the list drops below.
    CRect rc;
    ::GetWindowRect(c, &rc);
    // It was made 190 high; that height is for the dropped list.
    EXPECT_LT(rc.Height(), 40);
}

TEST_F(Parent, ComboBoxReportsTheUsersChoice) {
    HWND c = Make("COMBOBOX", CBS_DROPDOWNLIST, 610, "", CRect(10, 10, 150, 200));
    for (const char* s : {"inches", "cm"}) ::SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    ::SendMessage(c, CB_SETCURSEL, 0, 0);
    Take();
    // UserSelect goes the way of a user's choice, with the notifications that CB_SETCURSEL leaves
    // out. It counts as opening the list, picking and closing it.
    ASSERT_TRUE(ly::UserSelect(c, 1));
    EXPECT_EQ(Take(),
              (Notes{"610:3", "610:7", "610:8", "610:9", "610:1"}));  // focus, drop, close, ok, change
    EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    // The keyboard on the closed list.
    Type(WidgetOf(c), Qt::Key_Up, QString());
    EXPECT_EQ(Take(), (Notes{"610:9", "610:1"}));
    EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(Parent, EditableComboBoxHasTheEditsText) {
    HWND c = Make("COMBOBOX", CBS_DROPDOWN, 620, "", CRect(10, 10, 150, 200));
    ::SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Arial"));
    ::SetWindowText(c, "Times");
    char buf[16];
    ::GetWindowText(c, buf, sizeof buf);
    EXPECT_STREQ(buf, "Times");
    // Times is not among the entries, so text in the edit does not mean that an entry is chosen.
    EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), CB_ERR);
    Take();
    ASSERT_TRUE(ly::UserSetText(c, "Courier"));
    EXPECT_EQ(Take(), (Notes{"620:3", "620:6", "620:5"}));  // focus, edit update, edit change
}

// A simple combo box keeps its height, its list always shown under its edit; choosing in the
// list (no dropping down) puts the entry into the edit.
TEST_F(Parent, SimpleComboBoxShowsItsListUnderTheEdit) {
    HWND c = Make("COMBOBOX", CBS_SIMPLE | WS_VSCROLL, 630, "", CRect(10, 10, 150, 110));
    for (const char* s : {"Note on", "Note off", "Controller"})
        ::SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    CRect rc;
    ::GetWindowRect(c, &rc);
    EXPECT_EQ(rc.Height(), 100);
    // Item -1 asks for the selection field's height; 6 more pixels are its frame.
    const int field = static_cast<int>(::SendMessage(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 6;
    EXPECT_LT(field, 40);
    auto* list = WidgetOf(c)->findChild<QListView*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // The list takes what is left of the 100 pixels below the edit, over the full width.
    EXPECT_EQ(list->geometry(), QRect(0, field, 140, 100 - field));
    Take();

    ASSERT_TRUE(ly::UserSelect(c, 2));
    EXPECT_EQ(Take(), (Notes{"630:3", "630:9", "630:1"}));  // focus, ok, change: nothing drops
    char buf[32];
    ::GetWindowText(c, buf, sizeof buf);
    EXPECT_STREQ(buf, "Controller");
    EXPECT_EQ(list->currentIndex().row(), 2);

    // Qt's item views take the mouse on their viewport, so the click goes there, in the viewport's
    // coordinates.
    Click(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(Take(), (Notes{"630:9", "630:1"}));
    EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), 0);
    ::GetWindowText(c, buf, sizeof buf);
    EXPECT_STREQ(buf, "Note on");

    ::SendMessage(c, CB_SETCURSEL, 1, 0);
    // A selection set by message moves the mark in the list too, but is not reported.
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_TRUE(Take().empty());
    ::SetWindowPos(c, nullptr, 0, 0, 140, 80, SWP_NOMOVE | SWP_NOZORDER);
    ::GetWindowRect(c, &rc);
    EXPECT_EQ(rc.Height(), 80);
    const QImage shot = WidgetOf(c)->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((lytest::OutputDir() / "combo_simple.png").string())));
}

// ---------------------------------------------------------------- list boxes

TEST_F(Parent, ListBoxSortedWithDataAndSingleSelection) {
    HWND l =
        Make("LISTBOX", LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER, 700, "", CRect(10, 10, 150, 110));
    for (const char* s : {"b", "C", "a"}) ::SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char buf[8];
    // Sorted without regard to case, C comes after b; compared by byte values it would come first.
    for (int i = 0; i < 3; ++i) {
        ::SendMessage(l, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        EXPECT_EQ(std::string(buf), std::string(1, "abC"[i]));
    }
    ::SendMessage(l, LB_SETITEMDATA, 1, 5);
    EXPECT_EQ(::SendMessage(l, LB_GETITEMDATA, 1, 0), 5);
    EXPECT_EQ(::SendMessage(l, LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(::SendMessage(l, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(::SendMessage(l, LB_GETSELCOUNT, 0, 0), LB_ERR);  // not a multiple-selection list
    EXPECT_EQ(::SendMessage(l, LB_GETITEMHEIGHT, 0, 0), 12);
    EXPECT_TRUE(Take().empty());
    RECT item{};
    ::SendMessage(l, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.top, 12);
    EXPECT_EQ(item.bottom, 24);
    // A click on entry 0 (in the list's client area).
    QWidget* client = ly::Record(l)->client;
    // The list has a border, so the click goes to the client widget, where y = 5 lies in entry 0.
    Click(client, QPoint(5, 5));
    EXPECT_EQ(::SendMessage(l, LB_GETCURSEL, 0, 0), 0);
    Notes n = Take();
    // Other notes, such as one for the focus, may come with it, so the code is searched for.
    EXPECT_NE(std::find(n.begin(), n.end(), "700:1"), n.end());  // LBN_SELCHANGE
    // With entries 12 high, y = 13 is in row 1; the high word 0 says that the point is in the
    // client area.
    EXPECT_EQ(::SendMessage(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 13)), MAKELRESULT(1, 0));
    ::SendMessage(l, LB_SETHORIZONTALEXTENT, 400, 0);
    EXPECT_EQ(::SendMessage(l, LB_GETHORIZONTALEXTENT, 0, 0), 400);
    EXPECT_EQ(::SendMessage(l, LB_DELETESTRING, 0, 0), 2);
}

TEST_F(Parent, ListBoxMultipleAndExtendedSelection) {
    for (DWORD style : {LBS_MULTIPLESEL, LBS_EXTENDEDSEL}) {
        HWND l = Make("LISTBOX", style | LBS_NOTIFY, 710, "", CRect(10, 10, 150, 110));
        for (const char* s : {"1", "2", "3", "4", "5"})
            ::SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        ::SendMessage(l, LB_SETSEL, TRUE, 1);
        ::SendMessage(l, LB_SELITEMRANGEEX, 3, 4);
        EXPECT_EQ(::SendMessage(l, LB_GETSELCOUNT, 0, 0), 3);
        int items[8] = {};
        // Entries 1, 3 and 4 are selected; the count given limits what is written, so 4 is left
        // out.
        EXPECT_EQ(::SendMessage(l, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(items)), 2);  // at most 2
        EXPECT_EQ(items[0], 1);
        EXPECT_EQ(items[1], 3);
        ::SendMessage(l, LB_SETSEL, FALSE, -1);
        EXPECT_EQ(::SendMessage(l, LB_GETSELCOUNT, 0, 0), 0);
        EXPECT_EQ(::SendMessage(l, LB_SETCURSEL, 1, 0), LB_ERR);
        EXPECT_EQ(Take(), Notes{});
        ASSERT_TRUE(ly::UserSelectItems(l, {0, 2}));
        EXPECT_EQ(::SendMessage(l, LB_GETSELCOUNT, 0, 0), 2);
        Notes n = Take();
        EXPECT_EQ(n.back(), "710:1");
        ::DestroyWindow(l);
        Take();  // its focus loss as it goes
    }
}

// Owner-drawn lists of one height ask their owner for it once, when they are made (a combo box
// for its selection field, then for its entries), and keep it when a font is set.
TEST_F(Parent, OwnerDrawnFixedListsAreMeasuredWhenMade) {
    struct Measure {
        UINT type, id;
        int item;
        bool operator==(const Measure&) const = default;
    };
    std::vector<Measure> measured;
    std::vector<std::string> drawn;
    top.hook = [&](UINT msg, WPARAM, LPARAM lp, LRESULT*) {
        if (msg == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            measured.push_back({mis->CtlType, mis->CtlID, static_cast<int>(mis->itemID)});
            // Three different heights, 19 for a selection field, 23 for list entries and 17 for
            // combo entries, show later which answer a control has used. The unsigned itemID is
            // cast, as -1 stands for the selection field.
            mis->itemHeight = static_cast<int>(mis->itemID) == -1 ? 19
                              : mis->CtlType == ODT_LISTBOX       ? 23
                                                                  : 17;
            return true;
        }
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            // Writes id:entry:data:bottom, with the word field added when a combo box draws its
            // selection field.
            drawn.push_back(std::to_string(dis->CtlID) + ":" + std::to_string(static_cast<int>(dis->itemID)) +
                            ":" + std::to_string(dis->itemData) + ":" + std::to_string(dis->rcItem.bottom) +
                            ((dis->itemState & ODS_COMBOBOXEDIT) ? " field" : ""));
            CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(0, 0, 255));
            return true;
        }
        return false;
    };
    CFont big;
    ASSERT_TRUE(big.CreatePointFont(200, "MS Shell Dlg"));
    const WPARAM font = reinterpret_cast<WPARAM>(big.GetSafeHandle());

    HWND l = Make("LISTBOX", LBS_OWNERDRAWFIXED | WS_BORDER, 720, "", CRect(10, 10, 150, 110));
    EXPECT_EQ(measured, (std::vector<Measure>{{ODT_LISTBOX, 720, 0}}));
    // Without the has-strings style the last argument is not a text but the entry's data: 40, 41,
    // 42.
    for (int i = 0; i < 3; ++i) ::SendMessage(l, LB_ADDSTRING, 0, 40 + i);  // no strings: item data
    ::SendMessage(l, WM_SETFONT, font, TRUE);
    EXPECT_EQ(measured.size(), 1u);
    EXPECT_EQ(::SendMessage(l, LB_GETITEMHEIGHT, 0, 0), 23);
    EXPECT_EQ(::SendMessage(l, LB_GETITEMDATA, 2, 0), 42);
    RECT item{};
    ::SendMessage(l, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.top, 23);
    EXPECT_EQ(item.bottom, 46);
    const QImage list = WidgetOf(l)->grab().toImage();
    // Entry 1 has data 41. The bottom of 23 is the entry's own height, not its place in the list,
    // where it ends at 46.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "720:1:41:23"), drawn.end());
    EXPECT_EQ(list.pixelColor(40, 40), QColor(0, 0, 255));

    measured.clear();
    drawn.clear();
    HWND c = Make("COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 730, "", CRect(10, 150, 150, 300));
    // The field is asked about as item -1, then the common height of the entries as item 0, while
    // the box is still empty.
    EXPECT_EQ(measured, (std::vector<Measure>{{ODT_COMBOBOX, 730, -1}, {ODT_COMBOBOX, 730, 0}}));
    ::SendMessage(c, CB_ADDSTRING, 0, 77);
    ::SendMessage(c, CB_SETCURSEL, 0, 0);
    ::SendMessage(c, WM_SETFONT, font, TRUE);
    EXPECT_EQ(measured.size(), 2u);
    EXPECT_EQ(::SendMessage(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 19);
    EXPECT_EQ(::SendMessage(c, CB_GETITEMHEIGHT, 0, 0), 17);
    CRect rc;
    ::GetWindowRect(c, &rc);
    // 19 for the field and 6 for the frame.
    EXPECT_EQ(rc.Height(), 25);  // the field's entry and the frame
    const QImage field = WidgetOf(c)->grab().toImage();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().substr(0, 9), "730:0:77:");
    EXPECT_NE(drawn.back().find(" field"), std::string::npos);
    EXPECT_EQ(field.pixelColor(10, rc.Height() / 2), QColor(0, 0, 255));

    // Entries of their own heights are measured as they come, the selection field when made.
    measured.clear();
    HWND v = Make("COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, 735, "", CRect(160, 150, 300, 300));
    EXPECT_EQ(measured, (std::vector<Measure>{{ODT_COMBOBOX, 735, -1}}));
    for (int i = 0; i < 3; ++i) ::SendMessage(v, CB_ADDSTRING, 0, 50 + i);
    EXPECT_EQ(measured, (std::vector<Measure>{{ODT_COMBOBOX, 735, -1},
                                              {ODT_COMBOBOX, 735, 0},
                                              {ODT_COMBOBOX, 735, 1},
                                              {ODT_COMBOBOX, 735, 2}}));
    ::SendMessage(v, CB_SETITEMHEIGHT, 1, 30);
    ::SendMessage(v, CB_DELETESTRING, 0, 0);
    // The height stays with its entry: the one set to 30 moved from index 1 to 0 when the first
    // was deleted.
    EXPECT_EQ(::SendMessage(v, CB_GETITEMHEIGHT, 0, 0), 30);
    EXPECT_EQ(::SendMessage(v, CB_GETITEMHEIGHT, 1, 0), 17);
    EXPECT_EQ(::SendMessage(v, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 19);
    measured.clear();

    // Plain lists take their height from the font.
    HWND plain = Make("LISTBOX", WS_BORDER, 740, "", CRect(160, 10, 300, 110));
    ::SendMessage(plain, WM_SETFONT, font, TRUE);
    // CreatePointFont takes tenths of a point, so the font has 20 points; it makes an entry higher
    // than 23.
    EXPECT_GT(::SendMessage(plain, LB_GETITEMHEIGHT, 0, 0), 23);
    EXPECT_TRUE(measured.empty());
}

// ---------------------------------------------------------------- scroll bars

// A scroll-bar control keeps its range, page and position, and tells its parent what the user
// does, with its own handle; the position moves only when the parent sets it.
TEST_F(Parent, ScrollBarKeepsItsRangeAndReportsTheUsersScrolling) {
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(10, 10, 200, 27), &top, 750));
    bar.SetScrollRange(0, 100);
    SCROLLINFO page{};
    page.cbSize = sizeof page;
    // The mask makes SetScrollInfo change the page and leave range and position alone.
    page.fMask = SIF_PAGE;
    page.nPage = 10;
    bar.SetScrollInfo(&page);
    // The last position that still fills a page: 100 - 10 + 1 = 91.
    EXPECT_EQ(bar.GetScrollLimit(), 91);
    struct Case {
        int set, old, now;
    };
    // SetScrollPos returns the position before, so each row's old is the now of the row above. -5
    // is held at 0, and 200 at the limit of 91, not at 100.
    const Case cases[] = {{50, 0, 50}, {-5, 50, 0}, {200, 0, 91}, {30, 91, 30}};
    for (const Case& c : cases) {
        EXPECT_EQ(bar.SetScrollPos(c.set), c.old) << c.set;
        EXPECT_EQ(bar.GetScrollPos(), c.now) << c.set;
    }
    int lo = -1, hi = -1;
    bar.GetScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_TRUE(Take().empty());  // setting it tells nobody

    auto* widget = static_cast<QScrollBar*>(WidgetOf(bar.m_hWnd));
    ASSERT_NE(widget, nullptr);
    struct Action {
        QAbstractSlider::SliderAction action;
        UINT code;
    };
    const Action actions[] = {{QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
                              {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
                              {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
                              {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
                              {QAbstractSlider::SliderToMinimum, SB_TOP},
                              {QAbstractSlider::SliderToMaximum, SB_BOTTOM}};
    for (const Action& a : actions) {
        widget->triggerAction(a.action);
        Notes n = Take();
        ASSERT_EQ(n.size(), 2u) << a.code;
        EXPECT_EQ(n[0].substr(0, n[0].find('@')), "h" + std::to_string(a.code));
        EXPECT_EQ(n[1], "h8@0");  // SB_ENDSCROLL
        // The user's step is a request: this parent does not move the thumb, so it stays at 30.
        EXPECT_EQ(bar.GetScrollPos(), 30) << a.code;
    }
    // Dragging the thumb (a test script's position): track, position, end.
    ASSERT_TRUE(ly::UserSetPos(bar.m_hWnd, 70));
    EXPECT_EQ(Take(), (Notes{"h5@70", "h4@70", "h8@0"}));

    CScrollBar vertical;
    ASSERT_TRUE(vertical.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(210, 10, 227, 200), &top, 751));
    vertical.SetScrollRange(0, 10);
    ASSERT_TRUE(ly::UserSetPos(vertical.m_hWnd, 4));
    EXPECT_EQ(Take(), (Notes{"v5@4", "v4@4", "v8@0"}));
}

// A scroll code's target: lines and pages from the thumb, the ends, the thumb's own place, all
// kept within the range; codes that move nothing have no target.
TEST_F(Parent, ScrollBarTargetOfACode) {
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(10, 10, 200, 27), &top, 752));
    bar.SetScrollRange(20, 300);
    bar.SetScrollPos(25);
    struct Case {
        UINT code, pos;
        int target;
    };
    // From 25 with lines of 3 and pages of 10: 25 - 3 = 22, 25 + 3 = 28, 25 - 10 = 15 is raised to
    // 20, 25 + 10 = 35. A track position is taken as it is, and 999 is cut to 300.
    const Case cases[] = {
        {SB_LINELEFT, 0, 22}, {SB_LINERIGHT, 0, 28}, {SB_PAGELEFT, 0, 20},      {SB_PAGERIGHT, 0, 35},
        {SB_LEFT, 0, 20},     {SB_RIGHT, 0, 300},    {SB_THUMBTRACK, 140, 140}, {SB_THUMBPOSITION, 999, 300}};
    for (const Case& c : cases) {
        int target = -1;
        EXPECT_TRUE(bar.TargetOf(c.code, c.pos, 3, 10, &target)) << c.code;
        EXPECT_EQ(target, c.target) << c.code;
    }
    int untouched = -1;
    // On FALSE the output is not written, so the caller keeps its own value.
    EXPECT_FALSE(bar.TargetOf(SB_ENDSCROLL, 0, 3, 10, &untouched));
    EXPECT_EQ(untouched, -1);
    EXPECT_EQ(bar.GetScrollPos(), 25);  // asking moves nothing
}

// ---------------------------------------------------------------- list views

int CALLBACK_ByData(LPARAM a, LPARAM b, LPARAM descending) {
    // Comparing instead of subtracting gives -1, 0 or 1 and cannot overflow or lose bits on the
    // way from LPARAM to int. For 8 and 10 the answer is -1 ascending and 1 descending.
    return descending ? (b > a) - (b < a) : (a > b) - (a < b);
}

TEST_F(Parent, ListViewColumnsItemsSelectionAndSorting) {
    CListCtrl list;
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(10, 10, 300, 200), &top, 800));
    EXPECT_EQ(list.InsertColumn(0, "Page", LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(list.InsertColumn(1, "Image", LVCFMT_LEFT, 120), 1);
    for (int i = 0; i < 3; ++i) {
        const std::string t = "p" + std::to_string(i);
        EXPECT_EQ(list.InsertItem(i, t.c_str()), i);
        list.SetItemText(i, 1, ("f" + std::to_string(i)).c_str());
        // Data 10, 9 and 8 run against the row order, so sorting by data turns the rows round.
        list.SetItemData(i, static_cast<DWORD_PTR>(10 - i));
    }
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(1, 1), "f1");
    EXPECT_EQ(list.GetItemData(2), 8u);
    Take();
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    Notes n = Take();
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.back(), "800:n" + std::to_string(static_cast<int>(LVN_ITEMCHANGED)));
    EXPECT_TRUE(list.SortItems(CALLBACK_ByData, 0));
    EXPECT_EQ(list.GetItemText(0, 0), "p2");
    EXPECT_EQ(list.GetItemText(2, 0), "p0");
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);  // the selection moves with its row
    LVFINDINFO f;
    f.flags = LVFI_PARAM;
    f.lParam = 10;
    // A search by LVFI_PARAM looks at the data, not the text: 10 belongs to p0, now last.
    EXPECT_EQ(list.FindItem(&f), 2);
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemCount(), 2);
    ASSERT_TRUE(ly::UserSelect(list.m_hWnd, 0));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    n = Take();
    EXPECT_EQ(n.back(), "800:n" + std::to_string(static_cast<int>(NM_CLICK)));
}

// A comparison may find the rows it compares by their data while the list sorts, as sorts by a
// column's text do.
int CALLBACK_ByText(LPARAM a, LPARAM b, LPARAM list) {
    // The third argument carries the list itself. a and b are item data, not row numbers, so each
    // has to be looked up; this works only if the list keeps its rows findable in the middle of a
    // sort. Rows not found count as equal.
    auto* view = reinterpret_cast<CListCtrl*>(list);
    LVFINDINFO f;
    f.flags = LVFI_PARAM;
    f.lParam = a;
    const int ra = view->FindItem(&f);
    f.lParam = b;
    const int rb = view->FindItem(&f);
    if (ra < 0 || rb < 0) return 0;
    return view->GetItemText(ra, 0).Compare(view->GetItemText(rb, 0).c_str());
}

TEST_F(Parent, ListViewSortsByTextFoundThroughTheRowsData) {
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 300, 200), &top, 801));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    const char* names[] = {"waltz", "bossa", "rock", "conga"};
    // Each row's data is its first index, so no two rows share a value and a lookup by data finds
    // the right one.
    for (int i = 0; i < 4; ++i) list.SetItemData(list.InsertItem(i, names[i]), static_cast<DWORD_PTR>(i));
    EXPECT_TRUE(list.SortItems(CALLBACK_ByText, reinterpret_cast<DWORD_PTR>(&list)));
    std::vector<std::string> sorted;
    for (int i = 0; i < list.GetItemCount(); ++i) sorted.push_back(list.GetItemText(i, 0).c_str());
    EXPECT_EQ(sorted, (std::vector<std::string>{"bossa", "conga", "rock", "waltz"}));
}

// ---------------------------------------------------------------- tab, progress, trackbar, up-down

TEST_F(Parent, TabControlAsksBeforeTheUserChangesTabs) {
    CTabCtrl tab;
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 300, 200), &top, 900));
    tab.InsertItem(0, "General");
    tab.InsertItem(1, "Display");
    EXPECT_EQ(tab.GetItemCount(), 2);
    EXPECT_EQ(tab.GetCurSel(), 0);
    EXPECT_EQ(tab.SetCurSel(1), 0);
    EXPECT_TRUE(Take().empty());
    notifyAnswer = [](NMHDR* h) -> LRESULT { return h->code == TCN_SELCHANGING; };  // refuse
    // TRUE means that the user's act was carried out, not that the tab changed; the refusal shows
    // in GetCurSel.
    EXPECT_TRUE(ly::UserSelect(tab.m_hWnd, 0));
    EXPECT_EQ(tab.GetCurSel(), 1);
    notifyAnswer = nullptr;
    EXPECT_TRUE(ly::UserSelect(tab.m_hWnd, 0));
    EXPECT_EQ(tab.GetCurSel(), 0);
    const std::string changing = "900:n" + std::to_string(static_cast<int>(TCN_SELCHANGING));
    const std::string change = "900:n" + std::to_string(static_cast<int>(TCN_SELCHANGE));
    // The refused try stops after TCN_SELCHANGING; the second gives both.
    EXPECT_EQ(Take(), (Notes{changing, changing, change}));
    CRect rc(0, 0, 290, 190);
    // FALSE goes from the window's rectangle to the area for a page, TRUE goes back, and the two
    // must cancel out exactly.
    tab.AdjustRect(FALSE, &rc);
    EXPECT_GT(rc.top, 10);
    EXPECT_LT(rc.Width(), 290);
    tab.AdjustRect(TRUE, &rc);
    EXPECT_EQ(R(rc), "0,0,290,190");
}

TEST_F(Parent, ProgressBarRangePositionAndStep) {
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(10, 10, 210, 30), &top, 950));
    bar.SetRange32(0, 1000);
    int lo = 0, hi = 0;
    bar.GetRange(lo, hi);
    EXPECT_EQ(hi, 1000);
    EXPECT_EQ(bar.SetPos(400), 0);
    EXPECT_EQ(bar.SetPos(2000), 400);
    EXPECT_EQ(bar.GetPos(), 1000);  // held to the range
    bar.SetPos(0);
    bar.SetStep(300);
    for (int i = 0; i < 4; ++i) bar.StepIt();
    // 0, 300, 600, 900, then 1200, which is 200 past the end.
    EXPECT_EQ(bar.GetPos(), 200);  // past the end it starts again
    EXPECT_EQ(bar.OffsetPos(-50), 200);
    EXPECT_EQ(bar.GetPos(), 150);
}

TEST_F(Parent, TrackbarKeysAndMessagesToItsParent) {
    CSliderCtrl track;
    ASSERT_TRUE(track.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(10, 10, 210, 40), &top, 960));
    track.SetRange(0, 255);
    track.SetPageSize(16);
    track.SetPos(100);
    EXPECT_EQ(track.GetPos(), 100);
    track.SetFocus();
    Take();
    struct Case {
        int key;
        int pos;
        const char* code;
    };
    // The rows follow one another from 100: the right arrow adds 1, the up arrow takes it away, a
    // page adds 16. The parent's message carries 0 as position for these codes; it has to ask the
    // bar.
    const Case cases[] = {
        {Qt::Key_Right, 101, "h1@0"}, {Qt::Key_Up, 100, "h0@0"},  {Qt::Key_PageDown, 116, "h3@0"},
        {Qt::Key_Home, 0, "h6@0"},    {Qt::Key_End, 255, "h7@0"},
    };
    for (const Case& c : cases) {
        Type(WidgetOf(track.m_hWnd), c.key, QString());
        EXPECT_EQ(track.GetPos(), c.pos) << c.key;
        EXPECT_EQ(Take(), (Notes{c.code, "h8@0"})) << c.key;
    }
    ASSERT_TRUE(ly::UserSetPos(track.m_hWnd, 40));
    EXPECT_EQ(Take(), (Notes{"h5@40", "h4@40", "h8@0"}));
    EXPECT_EQ(track.GetPos(), 40);
}

TEST_F(Parent, UpDownWithItsBuddy) {
    // The edit has to be made first: UDS_AUTOBUDDY takes the window before the up-down control in
    // the order of the siblings.
    HWND edit = Make("EDIT", WS_BORDER, 970, "", CRect(10, 10, 110, 30));
    CSpinButtonCtrl spin;
    ASSERT_TRUE(
        spin.Create(WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS,
                    CRect(0, 0, 16, 20), &top, 971));
    EXPECT_EQ(spin.GetBuddy()->m_hWnd, edit);
    CRect e, s;
    ::GetWindowRect(edit, &e);
    spin.GetWindowRect(&s);
    EXPECT_EQ(s.left, e.right);  // placed at the buddy's right, the buddy narrower
    // The two share the width the edit had alone, 110 - 10 = 100.
    EXPECT_EQ(e.Width() + s.Width(), 100);
    int lo = 0, hi = 0;
    spin.GetRange(lo, hi);
    EXPECT_EQ(lo, 100);  // the range Windows starts with
    EXPECT_EQ(hi, 0);
    spin.SetRange(1, 1200);
    spin.SetPos(999);
    char buf[16];
    ::GetWindowText(edit, buf, sizeof buf);
    EXPECT_STREQ(buf, "999");
    Take();
    ASSERT_TRUE(ly::UserSpin(spin.m_hWnd, 2));
    ::GetWindowText(edit, buf, sizeof buf);
    // UDS_SETBUDDYINT writes the number with a thousands separator, as there is no
    // UDS_NOTHOUSANDS.
    EXPECT_STREQ(buf, "1,001");
    const std::string delta = "971:n" + std::to_string(static_cast<int>(UDN_DELTAPOS));
    // The buddy reports its new text as any single-line edit does.
    EXPECT_EQ(Take(), (Notes{delta, "970:1024", "970:768", "v4@1000", "v8@1000", delta, "970:1024", "970:768",
                             "v4@1001", "v8@1001"}));
    // The parent may refuse a step.
    notifyAnswer = [](NMHDR* h) -> LRESULT { return h->code == UDN_DELTAPOS; };
    ly::UserSpin(spin.m_hWnd, -1);
    EXPECT_EQ(spin.GetPos(), 1001);
    notifyAnswer = nullptr;
    // The buddy's arrow keys step it.
    ::SetWindowText(edit, "1200");
    ::SetFocus(edit);
    Type(WidgetOf(edit), Qt::Key_Up, QString());
    // The text was set past the control, whose own last position was 1001; that it now stands at
    // 1200 shows that it reads the buddy before stepping. Up stops there and does not wrap round.
    EXPECT_EQ(spin.GetPos(), 1200);  // at the top of the range
    Type(WidgetOf(edit), Qt::Key_Down, QString());
    EXPECT_EQ(spin.GetPos(), 1199);
}

}  // namespace
