// Show Task Window on the main frame: the task window, modal, and the commands of its buttons
// that nothing handles yet.
#include <gtest/gtest.h>

#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "shell/lyrano_app.h"
#include "shell/main_frame.h"
#include "shell/task_dlg.h"
#include "tests/support/test_support.h"

namespace {

struct ShowTaskWindow : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;
    ShowTaskWindow() {
        // Not the first start (no About box), and no task window at start.
        ::WriteProfileInt("Settings", "92", 5);
        ::WriteProfileInt("Settings", "43", 0);
    }
    void TearDown() override {
        app.ExitInstance();
        lytest::CloseMainWindow(app);
    }
};

class EnableLog : public CCmdUI {
public:
    int enabled = -1;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
};

TEST_F(ShowTaskWindow, RunsTheTaskWindowModallyAndItsCommandsAreHarmlessUntilHandled) {
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    EnableLog ui;
    ui.m_nID = 32899;
    EXPECT_TRUE(frame->OnCmdMsg(32899, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.enabled, 1);

    bool modal = false;
    // One step that ends the dialog itself: the frame stays visible behind it.
    script.QueueDialog(ly::DialogAnswer(348).Run([&](HWND h) {
        modal = GetOpenTaskWindow() != nullptr && !frame->IsWindowEnabled();
        // A second Show Task Window while one is open opens no other.
        frame->SendMessage(WM_COMMAND, 32899, 0);
        ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
    }));
    frame->SendMessage(WM_COMMAND, 32899, 0);
    EXPECT_TRUE(modal);
    EXPECT_EQ(script.Records("Dialog").size(), 1u);
    EXPECT_EQ(GetOpenTaskWindow(), nullptr);
    EXPECT_TRUE(frame->IsWindowEnabled());

    // The buttons' commands that nothing handles yet pass without effect.
    HWND hwnd = frame->m_hWnd;
    for (UINT command : {63529u, 32914u, 32863u, 63530u, 32913u, 63528u})
        frame->PostMessage(WM_COMMAND, command, 0);
    ly::PumpMessages();
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_TRUE(script.Records("MessageBox").empty());
    // Scan Music opens the Scan dialog.
    const std::size_t dialogs = script.Records("Dialog").size();
    script.QueueDialog(ly::DialogAnswer(130).Press(IDCANCEL));
    frame->PostMessage(WM_COMMAND, 32867u, 0);
    ly::PumpMessages();
    EXPECT_EQ(script.Records("Dialog").size(), dialogs + 1);
    EXPECT_TRUE(::IsWindow(hwnd));
}

}  // namespace
