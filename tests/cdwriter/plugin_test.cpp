// The plug-in as the program loads it: libLYCD.so from the program folder with its two entries,
// an empty CD writer for no scores, and its settings written at the end of a run and at unload.
#include <gtest/gtest.h>

#include <filesystem>

#include "cdwriter/lycd_main_dlg.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/dynlib.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/profile.h"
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

}  // namespace plugin_test
