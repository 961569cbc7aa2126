// The main window of the program: an MDI frame with the main menu, its accelerators and the
// status bar; a picture of it for people.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "midi/performance/midi_library.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "shell/lyrano_app.h"
#include "shell/main_frame.h"
#include "tests/support/test_support.h"

namespace {

// The width and height of a PNG file, from its header.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (!in || head[1] != 'P' || head[2] != 'N' || head[3] != 'G') return {0, 0};
    auto be = [&](int at) {
        return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
               (std::uint32_t{head[at + 2]} << 8) | head[at + 3];
    };
    return {be(16), be(20)};
}

struct MainWindow : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;
    // The first start shows the About box.
    MainWindow() { script.QueueDialog(ly::DialogAnswer(100).Press(IDOK)); }
    void TearDown() override {
        app.ExitInstance();
        lytest::CloseMainWindow(app);
    }
};

TEST_F(MainWindow, IsAnMdiFrameWithTheMainMenuAndTheStatusBar) {
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_NE(frame->m_hWndMDIClient, nullptr);
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title, ly::ApplicationTitle());

    HMENU menu = ::GetMenu(frame->m_hWnd);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(::GetMenuItemCount(menu), 5);
    EXPECT_EQ(::GetMenuState(menu, 57665, MF_BYCOMMAND), 0u);  // Exit
    ACCEL keys[16];
    EXPECT_EQ(::CopyAcceleratorTable(frame->m_hAccelTable, keys, 16), 14);
    EXPECT_TRUE(frame->GetExStyle() & WS_EX_ACCEPTFILES);
    // The timer library is loaded from the program folder at start-up and freed at exit.
    EXPECT_TRUE(IsMidiLibraryLoaded());
    EXPECT_EQ(script.Records("Dialog").size(), 1u);

    CStatusBar& bar = frame->StatusBar();
    ASSERT_TRUE(::IsWindow(bar.m_hWnd));
    EXPECT_EQ(bar.GetCount(), 11);
    EXPECT_EQ(bar.GetItemID(1), 21u);  // the part pane
    ly::PumpMessages();
    app.OnIdle(0);
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
    EXPECT_EQ(bar.GetPaneText(10), "100%");

    // Exit closes the main window.
    HWND hwnd = frame->m_hWnd;
    frame->SendMessage(WM_COMMAND, 57665, 0);
    ly::PumpMessages();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST_F(MainWindow, PictureForPeople) {
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    frame->MoveWindow(0, 0, 1024, 720);
    ly::PumpMessages();
    app.OnIdle(0);
    frame->UpdateWindow();
    const auto window = lytest::OutputDir() / "main_window.png";
    ASSERT_TRUE(ly::SaveWindowPicture(frame->m_hWnd, window.string()));
    auto [w, h] = PngSize(window);
    EXPECT_GE(w, 1024u);
    EXPECT_GE(h, 720u);
    // What the screen shows (under Xvfb: the X server's own picture).
    EXPECT_TRUE(ly::SaveScreenPicture((lytest::OutputDir() / "main_window_screen.png").string()));
}

}  // namespace
