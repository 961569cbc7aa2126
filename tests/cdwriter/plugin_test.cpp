// The plug-in as the program loads it: libLYCD.so from the program folder with its two entries,
// an empty CD writer for no scores, and its settings written at the end of a run and at unload;
// File > CD Writer in the program's main window opens it.
#include <gtest/gtest.h>

#include <filesystem>

#include "cdwriter/lycd_main_dlg.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/dynlib.h"
#include "platform/interaction.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "shell/lyrano_app.h"
#include "shell/main_frame.h"
#include "tests/support/test_support.h"

namespace plugin_test {

using RunProc = void (*)(HWND, int (*)(const char*, const char*), const char* const*);
using DefaultsProc = void (*)();

std::string IniPath() { return ly::GetUserConfigFolder() + "/Halvorn/LYCD.ini"; }

std::string Stored(const char* key) {
    ly::IniProfileStore ini(IniPath());
    return ini.ReadValue("Settings", key).value_or("<none>");
}

void Store(const char* key, const char* value) {
    ly::IniProfileStore ini(IniPath());
    ASSERT_TRUE(ini.WriteValue("Settings", key, value));
}

TEST(CdPlugin, RunsEmptyAndKeepsItsSettingsAtTheEndAndAtUnload) {
    std::filesystem::remove(IniPath());
    Store("Drive", "3");
    HMODULE lib = ::LoadLibrary("LYCD.dll");
    ASSERT_NE(lib, nullptr) << ly::GetLastLibraryError();
    auto run = reinterpret_cast<RunProc>(::GetProcAddress(lib, "LYCD_Run"));
    auto defaults = reinterpret_cast<DefaultsProc>(::GetProcAddress(lib, "LYCD_DefaultSettings"));
    ASSERT_TRUE(run && defaults);

    ly::ScriptedInteractions script;
    int rows = -1;
    std::string caption;
    const auto picture = lytest::OutputDir() / "cd_writer_empty.png";
    script.QueueDialog(ly::DialogAnswer(CLYCDMainDlg::kTemplate)
                           .Run([&](HWND h) {
                               rows =
                                   static_cast<int>(SendMessage(GetDlgItem(h, 1001), LVM_GETITEMCOUNT, 0, 0));
                               char text[128];
                               GetWindowText(h, text, sizeof text);
                               caption = text;
                               EXPECT_TRUE(ly::SaveWindowPicture(h, picture.string()));
                           })
                           .Press(IDCANCEL));
    run(nullptr, nullptr, nullptr);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(caption, "Lyrano's CD Writer");
    EXPECT_TRUE(std::filesystem::exists(picture));
    // The run wrote all six values, the carried drive among them.
    EXPECT_EQ(Stored("Drive"), "3");
    EXPECT_EQ(Stored("ShowQuestionENFtoWAV"), "1");
    std::string folder = ly::GetProgramFolder();
    folder.pop_back();
    EXPECT_EQ(Stored("Directory"), folder);

    // What the library holds is written again when it is unloaded.
    Store("Drive", "5");
    Store("ShowNoDX8Error", "0");
    ::FreeLibrary(lib);
    EXPECT_EQ(Stored("Drive"), "3");
    EXPECT_EQ(Stored("ShowNoDX8Error"), "1");

    // The defaults are written at once; the conversion question keeps its choice.
    Store("ShowQuestionENFtoWAV", "0");
    Store("ShowM2WDisabled", "0");
    lib = ::LoadLibrary("LYCD.dll");
    ASSERT_NE(lib, nullptr);
    reinterpret_cast<DefaultsProc>(::GetProcAddress(lib, "LYCD_DefaultSettings"))();
    EXPECT_EQ(Stored("Drive"), "0");
    EXPECT_EQ(Stored("ShowM2WDisabled"), "1");
    EXPECT_EQ(Stored("ShowQuestionENFtoWAV"), "0");
    ::FreeLibrary(lib);
}

TEST(CdPlugin, FileCdWriterOpensItOverTheMainWindow) {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer(100).Press(IDOK));  // the first start's About box
    CLyrano4App app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);

    // The File menu shows the item enabled when it opens.
    HMENU bar = ::GetMenu(frame->m_hWnd);
    HMENU file = ly::FindMenuWithCommand(bar, CLyrano4App::ID_CD_WRITER);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(::GetSubMenu(bar, 0), file);
    ::SendMessage(frame->m_hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    ::SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_EQ(::GetMenuState(bar, CLyrano4App::ID_CD_WRITER, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), 0u);
    char item[64] = {};
    ::GetMenuString(bar, CLyrano4App::ID_CD_WRITER, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ(item, "&CD Writer...");

    HWND owner = nullptr;
    const auto picture = lytest::OutputDir() / "cd_writer_from_menu.png";
    script.QueueDialog(ly::DialogAnswer(CLYCDMainDlg::kTemplate)
                           .Run([&](HWND h) {
                               owner = ::GetParent(h);
                               EXPECT_TRUE(ly::SaveWindowPicture(h, picture.string()));
                           })
                           .Press(IDCANCEL));
    frame->SendMessage(WM_COMMAND, CLyrano4App::ID_CD_WRITER, 0);
    ly::PumpMessages();
    EXPECT_EQ(owner, frame->m_hWnd);
    EXPECT_TRUE(std::filesystem::exists(picture));
    EXPECT_TRUE(script.Records("MessageBox").empty());
    // Closed, the plug-in is unloaded again; the program goes on.
    EXPECT_TRUE(::IsWindow(frame->m_hWnd));
    app.ExitInstance();
    lytest::CloseMainWindow(app);
}

}  // namespace plugin_test
