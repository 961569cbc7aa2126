// The task window: its picture buttons over their labels, the descriptions shown while the mouse
// is over a button, a click that hands its command to the main window, and Show Task Window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/properties.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "platform/winapp.h"
#include "shell/task_dlg.h"
#include "tests/support/test_support.h"

namespace {

// Runs the task window modally with a scripted list of steps, sends mouse messages straight to its
// buttons and checks states, texts, focus and result. Setting 265 holds the recent score's path
// and decides whether button 100 and its label show. A chosen command travels as a posted message
// to the main window, which logs it, so the message queue has to be pumped before the log is read.
// The steps are queued before the dialog opens and run while it is open; the result is read after
// it has closed.
constexpr char kRecent[] = "/home/ann/scores/Minuet in G.enf";

// A main window that keeps the commands it is given.
class CommandLog : public CWnd {
public:
    std::vector<UINT> commands;
    // The low word of wParam is the command id; the high word carries a notification code and is
    // dropped. The message still goes on to CWnd, so logging does not change how it is handled.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

// Packs client coordinates as mouse messages carry them. On a button 60 wide and high, At(30, 30)
// is its middle and At(75, 30) lies 15 to the right of its edge.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// GetWindowRect answers in screen coordinates; converting to the dialog's client area lets a label
// and a button be compared wherever the window stands.
CRect RectIn(CWnd& dlg, HWND child) {
    CRect r;
    ::GetWindowRect(child, &r);
    dlg.ScreenToClient(&r);
    return r;
}

std::string Text(HWND dialog, int id) {
    CString s;
    CWnd::FromHandle(dialog)->GetDlgItemText(id, s);
    return s;
}

struct TaskWindow : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    IPropertiesOwner settings;
    // Holds a pointer to settings, so it is declared after it: members are destroyed in reverse
    // order and the service scope ends first.
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
    CWinApp app{"TaskWindowTest"};
    CommandLog main;

    void SetUp() override {
        settings.NewSettingSet();
        // Tests that need a recent score set this item to kRecent before opening the window; the
        // others leave it as created here.
        settings.AddStringItem(265, false, "");
        ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "Main", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                  nullptr, nullptr));
        app.m_pMainWnd = &main;
    }
    void TearDown() override {
        // The app lets go of the window before it is destroyed, and the last pump empties the
        // queue before the fixture's members go away.
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
        ly::PumpMessages();
    }
    // Runs a task window with STEPS; its result.
    INT_PTR Run(CTaskDlg& dlg, std::function<void(HWND)> steps) {
        // The steps must be queued first, since DoModal returns only when the dialog has ended.
        // For the same reason the steps may capture a test's locals by reference.
        script.QueueDialog(ly::DialogAnswer(348).Run(std::move(steps)));
        return dlg.DoModal();
    }
};

TEST_F(TaskWindow, ButtonsSitCentredOverTheirLabelsUnderTheTitle) {
    settings.SetSettingString(265, kRecent);
    CTaskDlg dlg;
    // Shows that the steps were run at all; otherwise the test could pass without one check inside
    // them.
    bool ran = false;
    const INT_PTR result = Run(dlg, [&](HWND h) {
        ran = true;
        EXPECT_EQ(GetOpenTaskWindow(), &dlg);
        const char* labels[] = {"Recent score", "MIDI to ENF"};
        EXPECT_EQ(Text(h, 2110), labels[0]);
        EXPECT_EQ(Text(h, 2115), labels[1]);
        // Button 100 + i belongs to label 2110 + i, so 107 pairs with 2117.
        for (int i = 0; i < 8; ++i) {
            CTaskButton* b = dlg.Button(100 + i);
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(::IsWindow(b->m_hWnd));
            EXPECT_EQ(b->GetDlgCtrlID(), 100 + i);
            EXPECT_TRUE(b->IsWindowVisible());
            EXPECT_EQ(b->GetState(), CTaskButton::kNormal);
            const CRect label = RectIn(dlg, ::GetDlgItem(h, 2110 + i));
            const CRect button = RectIn(dlg, b->m_hWnd);
            EXPECT_EQ(button.Width(), 60);
            EXPECT_EQ(button.Height(), 60);
            // A label at 20 that is 100 wide puts its button at 20 + (100 - 60) / 2 = 40.
            EXPECT_EQ(button.left, label.left + (label.Width() - 60) / 2) << "button " << 100 + i;
            // The button is 60 high and starts 65 above its label, which leaves a gap of 5 between
            // them.
            EXPECT_EQ(button.top, label.top - 65) << "button " << 100 + i;
        }
        CWnd* title = dlg.GetDlgItem(2118);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(title->GetFont(), nullptr);
        LOGFONT lf{};
        title->GetFont()->GetLogFont(&lf);
        EXPECT_STREQ(lf.lfFaceName, "Arial");
        EXPECT_EQ(lf.lfHeight, 20);
        EXPECT_EQ(lf.lfWeight, FW_BOLD);
        EXPECT_TRUE(lf.lfItalic);
        // The focus starts on the first visible button, here 100; with no recent score it is 101.
        EXPECT_EQ(::GetFocus(), dlg.Button(100)->m_hWnd);
        // Without a caption: the window is its client area and a border.
        EXPECT_NE(dlg.GetStyle() & WS_CAPTION, WS_CAPTION);
        ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);  // the "X" button
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(GetOpenTaskWindow(), nullptr);
    // A posted command would still be waiting in the queue. Without this pump the log would look
    // empty even if one had been posted.
    ly::PumpMessages();
    EXPECT_TRUE(main.commands.empty());
}

TEST_F(TaskWindow, WithoutARecentScoreItsButtonAndLabelAreHidden) {
    CTaskDlg dlg;
    Run(dlg, [&](HWND h) {
        // The button is hidden but still created. A null handle would also count as not visible,
        // so the handle is checked first.
        ASSERT_NE(dlg.Button(100)->m_hWnd, nullptr);
        EXPECT_FALSE(::IsWindowVisible(dlg.Button(100)->m_hWnd));
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(h, 2110)));
        for (int i = 1; i < 8; ++i) {
            EXPECT_TRUE(::IsWindowVisible(dlg.Button(100 + i)->m_hWnd));
            EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(h, 2110 + i)));
        }
        EXPECT_EQ(::GetFocus(), dlg.Button(101)->m_hWnd);
        ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
    });
}

TEST_F(TaskWindow, PressingLeavingAndReleasingOutsidePostsNothing) {
    // How the mouse leaves a held button: the leave notice, or a move that lands off the
    // button (the window system keeps sending moves to the button while it is held).
    struct Case {
        const char* name;
        // True leaves by a move to x 75, beyond the button's width of 60; false leaves by
        // WM_MOUSELEAVE.
        bool byMove;
    };
    for (const Case& c : {Case{"leave notice", false}, Case{"move off the button", true}}) {
        SCOPED_TRACE(c.name);
        CTaskDlg dlg;
        // Starts as true, so the check after the dialog passes only if the steps ran and found it
        // still open.
        bool ended = true;
        const INT_PTR result = Run(dlg, [&](HWND h) {
            CTaskButton* b = dlg.Button(102);
            ::SendMessage(b->m_hWnd, WM_MOUSEMOVE, 0, At(30, 30));
            EXPECT_EQ(b->GetState(), CTaskButton::kHot);
            ::SendMessage(b->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(30, 30));
            EXPECT_EQ(b->GetState(), CTaskButton::kPressed);
            ::SendMessage(b->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(50, 30));
            // x 50 is still inside the button, so a move while held keeps it pressed.
            EXPECT_EQ(b->GetState(), CTaskButton::kPressed);
            if (c.byMove)
                ::SendMessage(b->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(75, 30));
            else
                ::SendMessage(b->m_hWnd, WM_MOUSELEAVE, 0, 0);
            EXPECT_EQ(b->GetState(), CTaskButton::kNormal);
            // The release outside reaches the dialog, or the button itself with a point off it.
            ::SendMessage(h, WM_LBUTTONUP, 0, At(5, 5));
            ::SendMessage(b->m_hWnd, WM_LBUTTONUP, 0, At(75, 30));
            ly::PumpMessages();
            EXPECT_EQ(b->GetState(), CTaskButton::kNormal);
            // Read before IDCANCEL is sent, because that ends the dialog itself.
            ended = ly::DialogEnded(h);
            ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_FALSE(ended);
        EXPECT_EQ(result, IDCANCEL);
        ly::PumpMessages();
        EXPECT_TRUE(main.commands.empty());
    }
}

TEST_F(TaskWindow, MovingStraightToTheNextButtonShowsItsDescriptionInEitherOrder) {
    settings.SetSettingString(265, kRecent);
    // When the next button is entered first, the late leave from button 100 must not wipe the text
    // of 102.
    for (bool leaveFirst : {true, false}) {
        SCOPED_TRACE(leaveFirst ? "left, then entered" : "entered, then left");
        CTaskDlg dlg;
        Run(dlg, [&](HWND h) {
            HWND recent = dlg.Button(100)->m_hWnd;
            HWND scan = dlg.Button(102)->m_hWnd;
            ::SendMessage(recent, WM_MOUSEMOVE, 0, At(10, 10));
            ly::PumpMessages();
            EXPECT_EQ(dlg.ShownId(), 100u);
            EXPECT_EQ(Text(h, 1191), std::string("Open Recent Score\n") + kRecent);
            if (leaveFirst) {
                ::SendMessage(recent, WM_MOUSELEAVE, 0, 0);
                ::SendMessage(scan, WM_MOUSEMOVE, 0, At(10, 10));
            } else {
                ::SendMessage(scan, WM_MOUSEMOVE, 0, At(10, 10));
                ::SendMessage(recent, WM_MOUSELEAVE, 0, 0);
            }
            ly::PumpMessages();
            EXPECT_EQ(dlg.ShownId(), 102u);
            EXPECT_EQ(Text(h, 1191), "Scan Score");
            EXPECT_EQ(dlg.Button(100)->GetState(), CTaskButton::kNormal);
            EXPECT_EQ(dlg.Button(102)->GetState(), CTaskButton::kHot);
            // Leaving the last one clears the text.
            ::SendMessage(scan, WM_MOUSELEAVE, 0, 0);
            ly::PumpMessages();
            EXPECT_EQ(dlg.ShownId(), 0u);
            EXPECT_EQ(Text(h, 1191), "");
            ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
        });
    }
}

TEST_F(TaskWindow, TheDialogsOwnDefaultButtonMessageIsNoNotice) {
    CTaskDlg dlg;
    Run(dlg, [&](HWND h) {
        // DM_SETDEFID has the notice's number; with a button id in wParam it is not one.
        ::SendMessage(h, DM_SETDEFID, IDCANCEL, 0);
        EXPECT_EQ(LOWORD(::SendMessage(h, DM_GETDEFID, 0, 0)), IDCANCEL);
        EXPECT_EQ(dlg.ShownId(), 0u);
        ::SendMessage(h, WM_TASKBUTTON_NOTICE, 0, 105);
        // The notice carries 0 in wParam and the button id in lParam. It is sent, not posted, so
        // the result can be read without a pump.
        EXPECT_EQ(dlg.ShownId(), 105u);
        EXPECT_EQ(Text(h, 1191), "MIDI to Score");
        ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
    });
}

TEST_F(TaskWindow, AClickPostsItsCommandToTheMainWindowAndCloses) {
    settings.SetSettingString(265, kRecent);
    struct Case {
        UINT button;
        UINT command;
        const char* description;
    };
    const Case cases[] = {
        {100, 63529, "Open Recent Score"}, {101, 32914, "Browse for Score"}, {102, 32867, "Scan Score"},
        {103, 32863, "Image Recognition"}, {104, 57600, "New Score"},        {105, 63530, "MIDI to Score"},
        {106, 32913, "MIDI Record"},       {107, 63528, "Image Editor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The main window is shared by all cases, so the log is emptied to keep the comparison to
        // one command.
        main.commands.clear();
        CTaskDlg dlg;
        std::string shown;
        const INT_PTR result = Run(dlg, [&](HWND h) {
            HWND b = dlg.Button(c.button)->m_hWnd;
            ::SendMessage(b, WM_MOUSEMOVE, 0, At(20, 20));
            ly::PumpMessages();
            // Copied now, because the click closes the window and its text control with it.
            shown = Text(h, 1191);
            ::SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
            ::SendMessage(b, WM_LBUTTONUP, 0, At(21, 20));
            // The release is still over the button, so it returns to hot and not to normal.
            EXPECT_EQ(dlg.Button(c.button)->GetState(), CTaskButton::kHot);
            // No IDCANCEL follows here: the click alone has to end the dialog.
            ly::PumpMessages();
        });
        // Button 100 shows the file path on a second line. For the others find gives npos and
        // substr keeps the whole text.
        EXPECT_EQ(shown.substr(0, shown.find('\n')), c.description);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(GetOpenTaskWindow(), nullptr);
        ly::PumpMessages();
        // Comparing whole vectors also fails if the command arrives twice.
        EXPECT_EQ(main.commands, std::vector<UINT>{c.command});
    }
}

TEST_F(TaskWindow, CloseTaskWindowClosesTheOpenOne) {
    CloseTaskWindow();  // none open: nothing happens
    CTaskDlg dlg;
    bool wasOpen = false;
    const INT_PTR result = Run(dlg, [&](HWND) {
        wasOpen = GetOpenTaskWindow() == &dlg;
        CloseTaskWindow();
        // The open window is forgotten at once, before DoModal has returned.
        EXPECT_EQ(GetOpenTaskWindow(), nullptr);
    });
    EXPECT_TRUE(wasOpen);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(GetOpenTaskWindow(), nullptr);
    ly::PumpMessages();
    EXPECT_TRUE(main.commands.empty());
}

TEST_F(TaskWindow, Screenshot) {
    settings.SetSettingString(265, kRecent);
    CTaskDlg dlg;
    bool saved = false;
    Run(dlg, [&](HWND h) {
        ::SendMessage(dlg.Button(103)->m_hWnd, WM_MOUSEMOVE, 0, At(30, 30));
        // The pump delivers the hover's notice and UpdateWindow paints what is still due, so the
        // description is in the picture.
        ly::PumpMessages();
        ::UpdateWindow(h);
        saved = ly::SaveWindowPicture(h, (lytest::OutputDir() / "task_window.png").string());
        ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_TRUE(saved);
}

}  // namespace
