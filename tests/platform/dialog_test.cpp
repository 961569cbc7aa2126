// Dialogs: layouts and dialog units, creation, the keyboard of the dialog manager, default
// buttons, modal and modeless dialogs, end codes and the test script's answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "platform/controls.h"
#include "platform/ddx.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "tests/platform/window_fixture.h"

namespace {

// A rectangle as text, for comparisons that show it.
std::string R(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Parses a layout for a test. A bad one fails the test with the parser's message, yet the caller
// still gets an empty template, so the code after it can go on without a crash.
ly::DialogTemplate Layout(const char* text) {
    std::string error;
    auto t = ly::ParseDialogLayout(text, &error);
    EXPECT_TRUE(t.has_value()) << error;
    return t ? *t : ly::DialogTemplate();
}

// ---------------------------------------------------------------- layouts

TEST(DialogLayout, ReadsEveryStatement) {
    // One layout with the awkward cases together: a comment line, escaped quotes in a caption, a
    // comma inside quoted text, a number among style names, and NOT taking a style away.
    const ly::DialogTemplate t = Layout(
        "# a comment\n"
        "DIALOG 7001\n"
        "CAPTION \"Say \\\"hi\\\"\"\n"
        "SIZE 200, 100\n"
        "POSITION 5, 6\n"
        "FONT 9, \"Arial\"\n"
        "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | 0x10\n"
        "EXSTYLE WS_EX_TOOLWINDOW\n"
        "CONTROL BUTTON, 1, \"&OK\", 10, 80, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP\n"
        "CONTROL STATIC, -1, \"a, b\", 1, 2, 3, 4\n"
        "CONTROL EDIT, 1000, \"\", 1, 2, 3, 4, ES_AUTOHSCROLL | NOT WS_VISIBLE, WS_EX_CLIENTEDGE\n");
    EXPECT_EQ(t.id, 7001u);
    EXPECT_EQ(t.caption, "Say \"hi\"");
    EXPECT_EQ(t.cx, 200);
    EXPECT_EQ(t.cy, 100);
    EXPECT_TRUE(t.positioned);
    EXPECT_EQ(t.x, 5);
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.face, "Arial");
    EXPECT_EQ(t.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | 0x10u);
    EXPECT_EQ(t.exStyle, WS_EX_TOOLWINDOW);
    // Fatal, because the lines below index the items and would read past the end of a shorter
    // list.
    ASSERT_EQ(t.items.size(), 3u);
    EXPECT_EQ(t.items[0].className, "BUTTON");
    EXPECT_EQ(t.items[0].text, "&OK");
    // The layout names only the last two styles. WS_CHILD and WS_VISIBLE are added to a control by
    // the parser.
    EXPECT_EQ(t.items[0].style, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP);
    // The id stays a signed -1; it is not cut to 16 bits, which would make it 65535.
    EXPECT_EQ(t.items[1].id, -1);
    EXPECT_EQ(t.items[1].text, "a, b");
    EXPECT_EQ(t.items[1].style, WS_CHILD | WS_VISIBLE);
    // NOT WS_VISIBLE removes a style that the parser itself supplied, so only WS_CHILD is left of
    // the two defaults.
    EXPECT_EQ(t.items[2].style, WS_CHILD | ES_AUTOHSCROLL);
    EXPECT_EQ(t.items[2].exStyle, WS_EX_CLIENTEDGE);
}

TEST(DialogLayout, DefaultsWithoutStyleAndFont) {
    const ly::DialogTemplate t = Layout("DIALOG 1\nSIZE 10, 20\n");
    // A layout without STYLE gets these four styles. The layouts further down that leave out STYLE
    // and FONT rely on these defaults.
    EXPECT_EQ(t.style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    EXPECT_EQ(t.face, "MS Shell Dlg");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_FALSE(t.positioned);
}

TEST(DialogLayout, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"SIZE 1, 2\n", "no DIALOG statement"},
        {"DIALOG 3\n", "no SIZE statement"},
        {"DIALOG 3\nSIZE 1\n", "line 2: SIZE takes two numbers"},
        {"DIALOG 3\nSIZE 1, 2\nSTYLE WS_NOSUCH\n", "line 3: unknown style \"WS_NOSUCH\""},
        {"DIALOG 3\nSIZE 1, 2\nCAPTION \"open\n", "line 3: text without its closing quote"},
        {"DIALOG 3\nSIZE 1, 2\nCONTROL BUTTON, 1, OK, 1, 2, 3, 4\n",
         "line 3: the control's text must be quoted"},
        {"DIALOG 3\nSIZE 1, 2\nCONTROL BUTTON, x, \"\", 1, 2, 3, 4\n", "line 3: bad control id \"x\""},
        {"DIALOG 3\nSIZE 1, 2\nWHAT 1\n", "line 3: unknown statement \"WHAT\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ly::ParseDialogLayout(c.text, &error).has_value()) << c.text;
        // Looks for a part of the message, so the parser may put more text around it.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(DialogLayout, BuiltInLayoutsLoadByTheirId) {
    std::string error;
    auto t = ly::LoadDialogTemplate(305, &error);
    ASSERT_TRUE(t.has_value()) << error;
    EXPECT_EQ(t->caption, "Properties");
    // No layout has the id 4. The message has to name the file that was looked for, which tells a
    // maintainer where a layout belongs.
    EXPECT_FALSE(ly::LoadDialogTemplate(4, &error).has_value());
    EXPECT_NE(error.find("dialogs/4.txt"), std::string::npos);
}

// ---------------------------------------------------------------- units and geometry

TEST(DialogUnits, DialogFontGivesSixByTwelve) {
    // Liberation Sans at 11 pixels: "A".."z" are 285 pixels wide, the font 12 pixels high.
    const CSize u = ly::DialogBaseUnits(ly::DialogFont("MS Shell Dlg", 8));
    EXPECT_EQ(u.cx, 6);
    EXPECT_EQ(u.cy, 12);
    // The width is in the low word and the height in the high word, the same 6 and 12 as the two
    // checks above.
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(6, 12));
}

TEST(DialogUnits, PreferencesLayoutMapsToItsPixelRectangles) {
    // 4 x 8 dialog units are 6 x 12 pixels; each of x, y, width and height is rounded to the
    // nearest pixel.
    CDialog dlg(305);
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer(305)
                           .Run([](HWND h) {
                               struct Case {
                                   int id;
                                   CRect rect;
                               };
                               // Since position and size are rounded apart, an x of 7 with a width
                               // of 59 ends at 11 + 89 = 100, while rounding the right edge 66 by
                               // itself would give 99. Mapping edges instead of sizes would shift
                               // such controls by a pixel.
                               const Case cases[] = {
                                   {1, CRect(375, 420, 450, 441)},  {2, CRect(536, 420, 611, 441)},
                                   {2039, CRect(11, 11, 100, 442)}, {2040, CRect(113, 11, 611, 41)},
                                   {3, CRect(456, 420, 531, 441)},  {4, CRect(113, 420, 227, 441)},
                               };
                               CWnd* dlgWnd = CWnd::FromHandle(h);
                               for (const Case& c : cases) {
                                   CWnd* item = dlgWnd->GetDlgItem(c.id);
                                   // Leaves only this lambda when it fails. The script still goes
                                   // on to Press, so DoModal returns and the test does not hang.
                                   ASSERT_NE(item, nullptr) << c.id;
                                   CRect rc;
                                   item->GetWindowRect(&rc);
                                   // GetWindowRect gives screen coordinates. They are turned into
                                   // client coordinates because the expected rectangles must not
                                   // depend on where the dialog was placed.
                                   dlgWnd->ScreenToClient(&rc);
                                   EXPECT_EQ(R(rc), R(c.rect)) << c.id;
                               }
                               CRect client;
                               dlgWnd->GetClientRect(&client);
                               // The layout's size is that of the client area: 415 x 301 units
                               // give 622.5 x 451.5 pixels, both rounded up.
                               EXPECT_EQ(R(client), "0,0,623,452");
                               CRect window;
                               dlgWnd->GetWindowRect(&window);
                               // The frame is added outside the client area, once on each side;
                               // the caption adds to the height only.
                               EXPECT_EQ(window.Width(), 623 + 2 * GetSystemMetrics(SM_CXDLGFRAME));
                               EXPECT_EQ(window.Height(), 452 + GetSystemMetrics(SM_CYCAPTION) +
                                                              2 * GetSystemMetrics(SM_CYDLGFRAME));
                               // The same rectangle as button 1 in the table, given by its edges
                               // in dialog units: 250 x 6 / 4 = 375 and 294 x 12 / 8 = 441.
                               RECT r{250, 280, 300, 294};
                               ::MapDialogRect(h, &r);
                               EXPECT_EQ(R(r), "375,420,450,441");
                           })
                           .Press(IDCANCEL));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(script.Records("Dialog").size(), 1u);
    EXPECT_EQ(script.Records("Dialog")[0].error, "");
}

}  // namespace

namespace {

// ---------------------------------------------------------------- a dialog with data exchange

const char* kSettingsLayout =
    "DIALOG 9001\n"
    "CAPTION \"Settings\"\n"
    "SIZE 200, 120\n"
    "CONTROL STATIC, -1, \"&Staves:\", 7, 9, 40, 8\n"
    "CONTROL EDIT, 1000, \"\", 50, 7, 40, 12, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER\n"
    "CONTROL BUTTON, 1001, \"&Loop\", 7, 25, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP\n"
    "CONTROL BUTTON, 1002, \"&Up\", 7, 40, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP\n"
    "CONTROL BUTTON, 1003, \"&Down\", 7, 52, 40, 10, BS_AUTORADIOBUTTON\n"
    "CONTROL BUTTON, 1004, \"&Both\", 7, 64, 40, 10, BS_AUTORADIOBUTTON\n"
    "CONTROL EDIT, 1005, \"\", 100, 7, 60, 12, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER | WS_GROUP\n"
    "CONTROL BUTTON, 1006, \"Disabled\", 100, 25, 60, 14, WS_TABSTOP | WS_DISABLED\n"
    "CONTROL BUTTON, 1, \"OK\", 90, 100, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP\n"
    "CONTROL BUTTON, 2, \"Cancel\", 145, 100, 50, 14, WS_TABSTOP\n"
    "CONTROL BUTTON, 1007, \"&Again\", 35, 100, 50, 14, WS_TABSTOP\n";

// A dialog whose public members are exchanged with its controls, used by the data, modal and
// keyboard tests. Set the members before DoModal and read them after it: IDOK copies the controls
// back, while cancelling leaves the members as they were.
class SettingsDialog : public CDialog {
public:
    SettingsDialog() {
        InitModalIndirect(Layout(kSettingsLayout));
        // Button 1007 ends the dialog directly, with no exchange before it, so the members keep
        // their values. The code 20900 differs from IDOK and IDCANCEL, so a test can tell which
        // button ended the dialog.
        MapCommand(1007, [this] { EndDialog(20900); });
    }
    int staves = 5;
    int loop = 1;
    // An index into the radio group that starts at 1002, not a control id: 2 stands for 1002 + 2 =
    // 1004, and 0 for 1002.
    int direction = 2;
    CString name = "Piano";
    int initCalls = 0;
    // Edit notifications in the order they arrive, each as its kind and the control's id, for
    // instance "change 1000".
    std::vector<std::string> events;

protected:
    BOOL OnInitDialog() override {
        ++initCalls;
        // The base call runs the exchange that puts the members into the controls. Without it the
        // dialog would open with empty fields.
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* dx) override {
        // Runs in both directions: members to controls on opening, controls to members on OK. A
        // check must directly follow the exchange of its own field, because a failing check sends
        // the focus back to the field exchanged last.
        DDX_Text(dx, 1000, staves);
        DDV_MinMaxInt(dx, staves, 1, 32);
        DDX_Check(dx, 1001, loop);
        DDX_Radio(dx, 1002, direction);
        DDX_Text(dx, 1005, name);
        // Works twice: on opening it limits what the edit accepts, and on OK it rejects a longer
        // text that got in another way.
        DDV_MaxChars(dx, name, 8);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // The high word of wParam is the notification code and the low word the control's id.
        // Messages are only noted here and then passed on, since the base class has to see them
        // for the buttons to work.
        const WORD code = HIWORD(wParam);
        if (code == EN_KILLFOCUS) events.push_back("killfocus " + std::to_string(LOWORD(wParam)));
        if (code == EN_CHANGE) events.push_back("change " + std::to_string(LOWORD(wParam)));
        return CDialog::OnCommand(wParam, lParam);
    }
};

TEST(DialogData, FillsTheControlsAndReadsThemBack) {
    ly::ScriptedInteractions script;
    SettingsDialog dlg;
    script.QueueDialog(ly::DialogAnswer(9001)
                           .Run([](HWND h) {
                               // Filled from the members when the dialog opened.
                               EXPECT_EQ(CWnd::FromHandle(h)->GetDlgItemInt(1000), 5u);
                               // loop is 1, so the box is checked; direction is 2, so the third
                               // radio button, 1004, is checked and the first is not.
                               EXPECT_EQ(::IsDlgButtonChecked(h, 1001), 1u);
                               EXPECT_EQ(::IsDlgButtonChecked(h, 1004), 1u);
                               EXPECT_EQ(::IsDlgButtonChecked(h, 1002), 0u);
                           })
                           .SetText(1000, "12")
                           .Check(1001, 0)
                           .Check(1002)
                           .SetText(1005, "Organ")
                           .Press(IDOK));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The exchange on OK must not open the dialog's setup a second time.
    EXPECT_EQ(dlg.initCalls, 1);
    EXPECT_EQ(dlg.staves, 12);
    EXPECT_EQ(dlg.loop, 0);
    // Checking 1002, the first button of the group, is read back as index 0.
    EXPECT_EQ(dlg.direction, 0);
    EXPECT_EQ(dlg.name, "Organ");
    // Typing into the first edit and then clicking elsewhere: its change, then its focus loss.
    const auto& e = dlg.events;
    // Gives the place of the first such entry, or the number of entries when there is none. A
    // change that never came therefore cannot be less than the other place, and the check fails.
    auto at = [&](const std::string& s) { return std::find(e.begin(), e.end(), s) - e.begin(); };
    EXPECT_LT(at("change 1000"), at("killfocus 1000"));
    ASSERT_EQ(script.Records("Dialog").size(), 1u);
    const ly::Interaction rec = script.Records("Dialog")[0];
    // The record keeps the dialog's id as text, and the controls' texts by id. It outlives the
    // dialog, so it can be read after DoModal.
    EXPECT_EQ(rec.text, "9001");
    EXPECT_EQ(rec.caption, "Settings");
    EXPECT_EQ(rec.result, IDOK);
    EXPECT_EQ(rec.controls.at(1000), "12");
    EXPECT_EQ(rec.controls.at(1005), "Organ");
    EXPECT_EQ(rec.error, "");
}

// Each case runs one dialog twice over: the bad text with OK, which must leave it open, then a
// good text with OK, which must end it.
TEST(DialogData, FailedChecksShowTheMessageAndKeepTheDialogOpen) {
    struct Case {
        const char* typed;
        const char* message;
    };
    // 40 and 0 are numbers outside 1 to 32 and get the range message. The others are not whole
    // numbers, among them an empty field and digits followed by a letter, and get the shorter
    // message.
    const Case cases[] = {
        {"40", "Please enter an integer between 1 and 32."},
        {"0", "Please enter an integer between 1 and 32."},
        {"abc", "Please enter an integer."},
        {"", "Please enter an integer."},
        {" 7x", "Please enter an integer."},
    };
    for (const Case& c : cases) {
        ly::ScriptedInteractions script;
        SettingsDialog dlg;
        HWND edit = nullptr;
        script.QueueDialog(ly::DialogAnswer(9001)
                               .SetText(1000, c.typed)
                               .Press(IDOK)
                               .Run([&](HWND h) {
                                   // Still open, the offending field focused and selected.
                                   EXPECT_FALSE(ly::DialogEnded(h));
                                   // The window is looked up while the dialog is open; its handle
                                   // would be gone after DoModal.
                                   edit = ::GetDlgItem(h, 1000);
                                   EXPECT_EQ(::GetFocus(), edit);
                                   DWORD s = 0, e = 0;
                                   ::SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                                                 reinterpret_cast<LPARAM>(&e));
                                   // From 0 to the length of the text means that everything is
                                   // selected, so new typing replaces the bad value. For the empty
                                   // text both ends are 0.
                                   EXPECT_EQ(s, 0u);
                                   EXPECT_EQ(e, std::string(c.typed).size());
                               })
                               .SetText(1000, " 32 ")
                               .Press(IDOK));
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.typed;
        // The accepted text was " 32 ": blanks on both sides are allowed, and the upper limit
        // itself is still in range.
        EXPECT_EQ(dlg.staves, 32);
        const auto boxes = script.Records("MessageBox");
        // Exactly one box. The failed exchange stops at its first fault, and the second OK raises
        // no message.
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_EQ(boxes[0].text, c.message);
        // The type also holds the button choice, so the mask keeps only the icon bits for the
        // comparison.
        EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    }
}

TEST(DialogData, TooLongTextFailsWithTheLimitInTheMessage) {
    ly::ScriptedInteractions script;
    SettingsDialog dlg;
    dlg.name = "Harpsichord";  // longer than the edit takes
    // The 11 characters come from the member, not from typing, so the edit's limit does not cut
    // them and the check on OK has to catch them. The second press then leaves the dialog, which
    // the failed OK kept open.
    script.QueueDialog(ly::DialogAnswer(9001).Press(IDOK).Press(IDCANCEL));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // A cancelled dialog does not write to its members.
    EXPECT_EQ(dlg.name, "Harpsichord");
    ASSERT_EQ(script.Records("MessageBox").size(), 1u);
    EXPECT_EQ(script.Records("MessageBox")[0].text, "Please enter no more than 8 characters.");

    // The limit also holds what the user types.
    SettingsDialog typed;
    // Here the text is typed into the edit, which stops at 8 characters. "Harpsich" is what
    // remains, so OK finds nothing to reject.
    script.QueueDialog(ly::DialogAnswer(9001).SetText(1005, "Harpsichord").Press(IDOK));
    EXPECT_EQ(typed.DoModal(), IDOK);
    EXPECT_EQ(typed.name, "Harpsich");
}

// Unsigned and floating-point text, combo box index and text, list index.
class ChoicesDialog : public CDialog {
public:
    // The exchange is by index or by text depending on the control, so the layout has one of each:
    // 1202 is a list to choose from, 1203 also takes typed text, and 1204 is a list box.
    ChoicesDialog() {
        InitModalIndirect(
            Layout("DIALOG 9002\n"
                   "CAPTION \"Choices\"\n"
                   "SIZE 200, 120\n"
                   "CONTROL EDIT, 1200, \"\", 7, 7, 40, 12, WS_BORDER | WS_TABSTOP\n"
                   "CONTROL EDIT, 1201, \"\", 7, 22, 40, 12, WS_BORDER | WS_TABSTOP\n"
                   "CONTROL COMBOBOX, 1202, \"\", 60, 7, 60, 60, CBS_DROPDOWNLIST | WS_TABSTOP\n"
                   "CONTROL COMBOBOX, 1203, \"\", 60, 22, 60, 60, CBS_DROPDOWN | WS_TABSTOP\n"
                   "CONTROL LISTBOX, 1204, \"\", 130, 7, 60, 60, WS_BORDER | WS_TABSTOP\n"
                   "CONTROL BUTTON, 1, \"OK\", 90, 100, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP\n"
                   "CONTROL BUTTON, 2, \"Cancel\", 145, 100, 50, 14, WS_TABSTOP\n"));
    }
    UINT count = 3;
    double tempo = 1.5;
    // Counted from zero: 1 is "3/4" in the combo box, and voice 2 below is the entry "3" in the
    // list box.
    int meter = 1;
    CString clef = "Bass";
    int voice = 2;

protected:
    // The entries are added before the base call, because that call runs the exchange which
    // selects by index or text. In the other order it would look for them in empty lists and
    // select nothing.
    BOOL OnInitDialog() override {
        for (const char* s : {"2/4", "3/4", "4/4"})
            SendDlgItemMessage(1202, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        for (const char* s : {"Treble", "Bass"})
            SendDlgItemMessage(1203, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        for (const char* s : {"1", "2", "3"})
            SendDlgItemMessage(1204, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* dx) override {
        // The type of the member decides how the text is read: unsigned here, a real number for
        // tempo below. Each has its own message for text that cannot be read.
        DDX_Text(dx, 1200, count);
        DDV_MinMaxUInt(dx, count, 1, 64);
        DDX_Text(dx, 1201, tempo);
        DDV_MinMaxDouble(dx, tempo, 0.25, 4);
        DDX_CBIndex(dx, 1202, meter);
        DDX_CBString(dx, 1203, clef);
        DDX_LBIndex(dx, 1204, voice);
    }
};

TEST(DialogData, NumbersCombosAndListsBothWays) {
    ly::ScriptedInteractions script;
    ChoicesDialog dlg;
    script.QueueDialog(ly::DialogAnswer(9002)
                           .Run([](HWND h) {
                               CWnd* d = CWnd::FromHandle(h);
                               CString text;
                               d->GetDlgItemText(1200, text);
                               EXPECT_EQ(text, "3");
                               d->GetDlgItemText(1201, text);
                               EXPECT_EQ(text, "1.5");
                               EXPECT_EQ(::SendMessage(::GetDlgItem(h, 1202), CB_GETCURSEL, 0, 0), 1);
                               // clef is "Bass", and the exchange found it among the entries, so
                               // the second one is selected.
                               EXPECT_EQ(::SendMessage(::GetDlgItem(h, 1203), CB_GETCURSEL, 0, 0), 1);
                               EXPECT_EQ(::SendMessage(::GetDlgItem(h, 1204), LB_GETCURSEL, 0, 0), 2);
                           })
                           .SetText(1200, "17")
                           .SetText(1201, " 2.25 ")
                           .Select(1202, 2)
                           .SetText(1203, "Alto")
                           .Select(1204, 0)
                           .Press(IDOK));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.count, 17u);
    // 2.25 has an exact binary form, so plain equality is enough. The blanks around the typed text
    // do not matter.
    EXPECT_EQ(dlg.tempo, 2.25);
    EXPECT_EQ(dlg.meter, 2);
    // "Alto" is not an entry of the list. A CBS_DROPDOWN box accepts such text and the exchange
    // returns it unchanged.
    EXPECT_EQ(dlg.clef, "Alto");
    EXPECT_EQ(dlg.voice, 0);
    EXPECT_EQ(script.Records("Dialog")[0].error, "");
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

// A drop-down combo box's typed text stays as typed when OK takes the focus, also when an entry
// matches it but for case.
TEST(DialogData, AComboBoxTextIsTakenAsTyped) {
    ly::ScriptedInteractions script;
    ChoicesDialog dlg;
    script.QueueDialog(ly::DialogAnswer(9002).SetText(1203, "TREBLE").Press(IDOK));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.clef, "TREBLE");
}

TEST(DialogData, UnsignedAndRealChecksFailWithTheirMessages) {
    struct Case {
        int field;
        const char* typed;
        const char* message;
    };
    // Reading comes before the range: "-3" cannot be read as an unsigned number and never reaches
    // the check of 1 to 64. "65" and "4.5" can be read and fail the range instead.
    const Case cases[] = {
        {1200, "-3", "Please enter a positive integer."},
        {1200, "65", "Please enter an integer between 1 and 64."},
        {1201, "fast", "Please enter a number."},
        {1201, "4.5", "Please enter a number between 0.25 and 4."},
    };
    for (const Case& c : cases) {
        ly::ScriptedInteractions script;
        ChoicesDialog dlg;
        script.QueueDialog(ly::DialogAnswer(9002)
                               .SetText(c.field, c.typed)
                               .Press(IDOK)
                               .Run([&](HWND h) {
                                   EXPECT_FALSE(ly::DialogEnded(h)) << c.typed;
                                   // The focus must be on the field at fault, not on the first
                                   // one; the cases for 1201 show the difference.
                                   EXPECT_EQ(::GetFocus(), ::GetDlgItem(h, c.field)) << c.typed;
                               })
                               .Press(IDCANCEL));
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.typed;
        const auto boxes = script.Records("MessageBox");
        // One fault gives one message, and cancelling does not check the fields again.
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_EQ(boxes[0].text, c.message);
    }
}

// DoModal returns whatever EndDialog was given. The blocks share one script, and each dialog takes
// the answer queued just before it.
TEST(DialogModal, EndCodesComeBackFromDoModal) {
    ly::ScriptedInteractions script;
    {
        SettingsDialog dlg;
        script.QueueDialog(ly::DialogAnswer(9001).Press(1007));
        EXPECT_EQ(dlg.DoModal(), 20900);
        // The result is also kept in the object and can still be read once the window is gone.
        EXPECT_EQ(dlg.m_nModalResult, 20900);
    }
    {
        SettingsDialog dlg;
        script.QueueDialog(ly::DialogAnswer(9001).Press(IDCANCEL));
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    {
        // Ended while it opens: never shown.
        struct Early : SettingsDialog {
            bool shown = false;
            BOOL OnInitDialog() override {
                // The base call runs first, so the dialog is set up completely and is then ended
                // before it could be shown.
                SettingsDialog::OnInitDialog();
                EndDialog(-1);
                return TRUE;
            }
            // Keeps true once set, so a later message about hiding cannot erase an earlier
            // showing.
            void OnShowWindow(BOOL show, UINT) override { shown = shown || show; }
        } dlg;
        // No answer is queued, and none is needed: a dialog that went on to run would press its
        // default button and return IDOK.
        EXPECT_EQ(dlg.DoModal(), -1);
        EXPECT_FALSE(dlg.shown);
    }
    {
        CDialog missing(4);
        // A layout that cannot be loaded gives -1 too, so this code alone does not tell a failed
        // creation from a dialog ended with -1.
        EXPECT_EQ(missing.DoModal(), -1);
    }
}

TEST(DialogModal, WithoutAnAnswerTheDefaultButtonIsPressed) {
    {
        SettingsDialog dlg;  // no script: a test application takes the default
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    ly::ScriptedInteractions script;
    SettingsDialog dlg;
    script.QueueDialog(ly::DialogAnswer(4711).Press(IDCANCEL));  // another dialog's answer
    // Answers are matched by the dialog's id. 4711 does not fit 9001, so this dialog takes the
    // default and the answer stays in the queue.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(script.PendingDialogs(), 1);
}

TEST(DialogModal, OwnerIsDisabledWhileTheDialogRuns) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr));
    SettingsDialog dlg;
    // The owner has to be set before DoModal, which disables it while the dialog is open and
    // enables it again afterwards.
    dlg.m_pParentWnd = &owner;
    ly::ScriptedInteractions script;
    // Noted during the run and checked after it, because by then the owner is enabled again and
    // the dialog's window no longer exists.
    bool disabled = false;
    HWND dlgOwner = nullptr;
    script.QueueDialog(ly::DialogAnswer(9001)
                           .Run([&](HWND h) {
                               disabled = !owner.IsWindowEnabled();
                               dlgOwner = ::GetWindow(h, GW_OWNER);
                           })
                           .Press(IDCANCEL));
    dlg.DoModal();
    EXPECT_TRUE(disabled);
    EXPECT_EQ(dlgOwner, owner.m_hWnd);
    EXPECT_TRUE(owner.IsWindowEnabled());
    // DoModal destroys the window before it returns, so the object holds no handle while its
    // members stay readable.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    owner.DestroyWindow();
}

// ---------------------------------------------------------------- keyboard

TEST(DialogKeys, EnterEscapeAndTheDefaultButton) {
    struct Case {
        const char* what;
        std::function<void(ly::DialogAnswer&)> steps;
        int result;
    };
    // The focus starts in edit 1000, so the first two keys go to an edit. The code tells the cases
    // apart: IDOK for the default button, 20900 for button 1007, IDCANCEL for leaving.
    const Case cases[] = {
        {"Enter in an edit presses the default button", [](ly::DialogAnswer& a) { a.Key(VK_RETURN); }, IDOK},
        {"Escape cancels", [](ly::DialogAnswer& a) { a.Key(VK_ESCAPE); }, IDCANCEL},
        {"Enter on a focused push button presses it",
         [](ly::DialogAnswer& a) { a.Run([](HWND h) { ::SetFocus(::GetDlgItem(h, 1007)); }).Key(VK_RETURN); },
         20900},
        {"a new default button (DM_SETDEFID) takes Enter",
         [](ly::DialogAnswer& a) {
             a.Run([](HWND h) {
                  // FromHandle gives back the object that owns the window, here a SettingsDialog,
                  // so the cast down to CDialog is valid.
                  CDialog* d = static_cast<CDialog*>(CWnd::FromHandle(h));
                  d->SetDefID(1007);
                  // The answer holds the id in its low word and, in the high word, the mark that
                  // there is a default button.
                  EXPECT_EQ(d->GetDefID(), static_cast<DWORD>(MAKELONG(1007, DC_HASDEFID)));
                  // The button's type is a number in the low bits of its style, so it is compared
                  // under the mask. The new default takes the heavy border and the old one has to
                  // lose it, or two buttons would look like the default.
                  EXPECT_EQ(::GetWindowLong(::GetDlgItem(h, 1007), GWL_STYLE) & BS_TYPEMASK,
                            BS_DEFPUSHBUTTON);
                  EXPECT_EQ(::GetWindowLong(::GetDlgItem(h, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
              }).Key(VK_RETURN);
         },
         20900},
        {"Alt with a mnemonic presses that button",
         [](ly::DialogAnswer& a) {
             a.Run([](HWND h) {
                 // Bit 29 of lParam says that Alt is down. The letter is small although the label
                 // is "&Again": mnemonics ignore case.
                 MSG m{::GetFocus(), WM_SYSCHAR, 'a', 1 << 29, 0};
                 ly::DeliverInput(m);
             });
         },
         20900},
        {"closing the window cancels",
         [](ly::DialogAnswer& a) { a.Run([](HWND h) { ::SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); }); },
         IDCANCEL},
    };
    for (const Case& c : cases) {
        ly::ScriptedInteractions script;
        SettingsDialog dlg;
        ly::DialogAnswer a(9001);
        // The case adds its steps to the answer before it is queued.
        c.steps(a);
        script.QueueDialog(a);
        EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
    }
}

TEST(DialogKeys, TabAndArrowsMoveTheFocus) {
    ly::ScriptedInteractions script;
    SettingsDialog dlg;
    std::vector<int> seen;
    // Notes the id of the focused control. It runs as a step between the keys, so seen shows the
    // focus after each of them.
    auto note = [&](HWND) { seen.push_back(::GetDlgCtrlID(::GetFocus())); };
    script.QueueDialog(ly::DialogAnswer(9001)
                           .Run(note)
                           .Key(VK_TAB)
                           .Run(note)
                           .Key(VK_TAB)  // into the radio group: its checked button
                           .Run(note)
                           .Key(VK_DOWN)  // within the group (round to its first), checking as it goes
                           .Run(note)
                           .Key(VK_TAB)
                           .Run(note)
                           .Key(VK_TAB)  // the disabled button is skipped
                           .Run(note)
                           .Run([&](HWND h) {
                               EXPECT_EQ(::IsDlgButtonChecked(h, 1002), 1u);
                               EXPECT_EQ(::IsDlgButtonChecked(h, 1004), 0u);
                               // The key state stays set until it is cleared, so Shift is held for
                               // the next Tab and let go in a step of its own. Left down, it would
                               // turn later Tabs around.
                               ly::SetKeyStateForTest(VK_SHIFT, true);
                           })
                           .Key(VK_TAB)
                           .Run(note)
                           .Run([](HWND) { ly::SetKeyStateForTest(VK_SHIFT, false); })
                           .Press(IDCANCEL));
    dlg.DoModal();
    // Tab enters the radio group at 1004, the checked button, not at its first. Down wraps from
    // the last button to 1002, as WS_GROUP on 1005 ends the group. The next Tabs reach 1005 and
    // then 1, passing over 1006, and Shift+Tab goes back to 1005.
    EXPECT_EQ(seen, (std::vector<int>{1000, 1001, 1004, 1002, 1005, 1, 1005}));
}

TEST(DialogKeys, TheFirstUsableTabStopStartsFocusedWithItsTextSelected) {
    struct Case {
        const char* firstEdit;  // the style of the first edit
        int focused;
    };
    // An edit is passed over when it is disabled, hidden or no tab stop; the focus then goes to
    // 1001. The texts differ in length, so the selection check also depends on the right edit.
    const Case cases[] = {
        {"WS_TABSTOP", 1000},
        {"WS_TABSTOP | WS_DISABLED", 1001},
        {"WS_TABSTOP | NOT WS_VISIBLE", 1001},
        {"0", 1001},
    };
    for (const Case& c : cases) {
        // The style of the first edit is put into the text, so each case is a layout of its own.
        // NOT WS_VISIBLE works here because a control is visible by default.
        const std::string text = std::string("DIALOG 9002\nSIZE 100, 60\n") +
                                 "CONTROL EDIT, 1000, \"Violin\", 7, 7, 60, 12, " + c.firstEdit + "\n" +
                                 "CONTROL EDIT, 1001, \"Cello\", 7, 23, 60, 12, WS_TABSTOP\n" +
                                 "CONTROL BUTTON, 1, \"OK\", 7, 40, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP\n";
        CDialog dlg;
        dlg.InitModalIndirect(Layout(text.c_str()));
        ly::ScriptedInteractions script;
        // The answer has no step that ends the dialog. After its last step the default button is
        // pressed, which is why IDOK is expected below.
        script.QueueDialog(ly::DialogAnswer(9002).Run([&](HWND h) {
            HWND edit = ::GetDlgItem(h, c.focused);
            EXPECT_EQ(::GetFocus(), edit) << c.firstEdit;
            DWORD s = 0, e = 0;
            ::SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
            EXPECT_EQ(s, 0u) << c.firstEdit;
            EXPECT_EQ(e, static_cast<DWORD>(::GetWindowTextLength(edit))) << c.firstEdit;
        }));
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
}

// ---------------------------------------------------------------- modeless, controls at run time

TEST(DialogModeless, CreateShowsItAndDestroyWindowEndsIt) {
    // A modeless dialog that adds a button of its own while it is set up and notes its creation
    // and its destruction.
    struct Panel : CDialog {
        int inits = 0;
        bool destroyed = false;
        BOOL OnInitDialog() override {
            ++inits;
            // A control made at run time, with the dialog's font.
            auto* b = new CButton;
            CRect rc(10, 10, 60, 30);
            // Turns dialog units into pixels in place: 10, 10, 60, 30 becomes 15, 15, 90, 45. It
            // needs the dialog's window, whose font sets the scale.
            MapDialogRect(&rc);
            b->Create("Extra", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rc, this, 2043);
            // A control made by hand does not get the dialog's font as those of the layout do, so
            // it is passed on explicitly.
            b->SetFont(GetFont());
            // The panel owns the button object from here on. The button's window is a child and is
            // destroyed with the dialog's window.
            extra.reset(b);
            return CDialog::OnInitDialog();
        }
        void OnDestroy() override {
            destroyed = true;
            CDialog::OnDestroy();
        }
        std::unique_ptr<CButton> extra;
    } panel;
    ly::DialogTemplate t = Layout(
        "DIALOG 9002\nSIZE 100, 50\nSTYLE WS_POPUP | WS_CAPTION | WS_VISIBLE\n"
        "CONTROL STATIC, 5, \"Hello\", 5, 5, 80, 8\n");
    // Returns while the dialog stays open, unlike DoModal, so the test can go on with the window
    // directly. WS_VISIBLE in the layout makes it appear without a call to ShowWindow.
    ASSERT_TRUE(panel.CreateIndirect(t));
    EXPECT_EQ(panel.inits, 1);
    EXPECT_TRUE(panel.IsWindowVisible());
    CWnd* extra = panel.GetDlgItem(2043);
    ASSERT_NE(extra, nullptr);
    CRect rc;
    extra->GetWindowRect(&rc);
    panel.ScreenToClient(&rc);
    EXPECT_EQ(R(rc), "15,15,90,45");
    EXPECT_EQ(extra->GetFont(), panel.GetFont());
    // Moving a control at run time.
    panel.GetDlgItem(5)->MoveWindow(1, 2, 30, 12);
    panel.GetDlgItem(5)->GetWindowRect(&rc);
    panel.ScreenToClient(&rc);
    // MoveWindow takes pixels, and a width and height instead of edges: 1 + 30 = 31 and 2 + 12 =
    // 14.
    EXPECT_EQ(R(rc), "1,2,31,14");
    panel.SetDlgItemText(5, "Bye");
    CString text;
    panel.GetDlgItemText(5, text);
    EXPECT_EQ(text, "Bye");
    // Kept aside because the object's own handle is cleared by the destruction, and IsWindow needs
    // the old value.
    HWND h = panel.m_hWnd;
    EXPECT_TRUE(panel.DestroyWindow());
    EXPECT_TRUE(panel.destroyed);
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(panel.m_hWnd, nullptr);
}

TEST(DialogItems, NumbersChecksAndRadioButtons) {
    ly::ScriptedInteractions script;
    SettingsDialog dlg;
    script.QueueDialog(
        ly::DialogAnswer(9001)
            .Run([](HWND h) {
                CWnd* d = CWnd::FromHandle(h);
                struct Case {
                    const char* text;
                    BOOL isSigned;
                    UINT value;
                    BOOL ok;
                };
                // The same text can pass or fail by sign: "-7" is refused as unsigned. 4294967295
                // is the largest unsigned value, while 2147483648 is one more than a signed number
                // can hold. A failed reading gives 0.
                const Case cases[] = {
                    {"42", TRUE, 42, TRUE},         {"  -7 ", TRUE, static_cast<UINT>(-7), TRUE},
                    {"-7", FALSE, 0, FALSE},        {"12ab", TRUE, 0, FALSE},
                    {"", TRUE, 0, FALSE},           {"4294967295", FALSE, 4294967295u, TRUE},
                    {"2147483648", TRUE, 0, FALSE}, {"+3", TRUE, 3, TRUE},
                };
                for (const Case& c : cases) {
                    d->SetDlgItemText(1000, c.text);
                    // Starts at 7, neither TRUE nor FALSE, so a call that did not set it would be
                    // noticed. The flag is also what tells a failed reading from a real 0.
                    BOOL ok = 7;
                    EXPECT_EQ(d->GetDlgItemInt(1000, &ok, c.isSigned), c.value) << c.text;
                    EXPECT_EQ(ok, c.ok) << c.text;
                }
                // As unsigned the argument is 4294967284; the TRUE makes it appear as "-12".
                d->SetDlgItemInt(1000, static_cast<UINT>(-12), TRUE);
                CString t;
                d->GetDlgItemText(1000, t);
                EXPECT_EQ(t, "-12");
                // Takes the first and last id of the group and clears the others in between, so
                // 1004, checked on opening, is off afterwards.
                d->CheckRadioButton(1002, 1004, 1003);
                EXPECT_EQ(d->GetCheckedRadioButton(1002, 1004), 1003);
                EXPECT_EQ(d->IsDlgButtonChecked(1004), 0u);
                d->CheckDlgButton(1001, BST_UNCHECKED);
                EXPECT_EQ(d->IsDlgButtonChecked(1001), 0u);
            })
            .Press(IDCANCEL));
    dlg.DoModal();
    EXPECT_EQ(script.Records("Dialog")[0].error, "");
}

// Owner-drawn lists of a layout are measured by the dialog as they are made; the dialog's font,
// set afterwards, leaves their heights alone.
TEST(DialogItems, OwnerDrawnListsKeepTheHeightsTheDialogGave) {
    struct Measuring : CDialog {
        std::vector<std::string> asked;
        Measuring() {
            InitModalIndirect(
                Layout("DIALOG 9010\n"
                       "SIZE 200, 120\n"
                       "FONT 8, \"MS Shell Dlg\"\n"
                       "CONTROL LISTBOX, 1100, \"\", 7, 7, 80, 80, LBS_OWNERDRAWFIXED | WS_BORDER\n"
                       "CONTROL COMBOBOX, 1101, \"\", 100, 7, 80, 60, CBS_DROPDOWNLIST | "
                       "CBS_OWNERDRAWFIXED | CBS_HASSTRINGS\n"
                       "CONTROL BUTTON, 1, \"OK\", 140, 100, 50, 14, BS_DEFPUSHBUTTON\n"));
        }
        void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis) override {
            // Notes the control and the item it was asked about. For a combo box the item -1 means
            // the field that shows the selection.
            asked.push_back(std::to_string(id) + ":" + std::to_string(static_cast<int>(mis->itemID)));
            // Three different heights, so that no mix-up can pass: 30 for the list box, 16 for the
            // combo box's field and 21 for its entries.
            mis->itemHeight = id == 1100 ? 30 : static_cast<int>(mis->itemID) == -1 ? 16 : 21;
        }
    } dlg;
    ly::ScriptedInteractions script;
    script.QueueDialog(
        ly::DialogAnswer(9010)
            .Run([](HWND h) {
                // No entry was ever added: with a fixed height the question is asked once for the
                // whole list, and the answer is kept.
                EXPECT_EQ(::SendMessage(::GetDlgItem(h, 1100), LB_GETITEMHEIGHT, 0, 0), 30);
                EXPECT_EQ(::SendMessage(::GetDlgItem(h, 1101), CB_GETITEMHEIGHT, 0, 0), 21);
                EXPECT_EQ(::SendMessage(::GetDlgItem(h, 1101), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0),
                          16);
            })
            .Press(IDOK));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The order is that of the layout, and the combo box asks for its field before its entries. An
    // extra entry here would mean that setting the font had caused a second measuring.
    EXPECT_EQ(dlg.asked, (std::vector<std::string>{"1100:0", "1101:-1", "1101:0"}));
    EXPECT_EQ(script.Records("Dialog")[0].error, "");
}

TEST(DialogScript, StepsThatCannotBeDoneAreReported) {
    ly::ScriptedInteractions script;
    SettingsDialog dlg;
    // 4242 is not in the layout and 1006 is disabled. Neither stops the script: the steps after
    // them still run, so Cancel ends the dialog.
    script.QueueDialog(ly::DialogAnswer(9001).SetText(4242, "x").Press(1006).Press(IDCANCEL));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The faults of one dialog are gathered in a single text, so both are looked for in the same
    // record.
    const std::string error = script.Records("Dialog")[0].error;
    EXPECT_NE(error.find("control 4242: no such control"), std::string::npos) << error;
    EXPECT_NE(error.find("control 1006: cannot press it"), std::string::npos) << error;
}

}  // namespace
