// The CD writer's settings: their defaults, LYCD_DefaultSettings, and the entry's keeping of the
// host's callback.
#include <gtest/gtest.h>

#include "cdwriter/lycd_app.h"
#include "cdwriter/lycd_main_dlg.h"
#include "platform/interaction.h"
#include "platform/profile.h"

namespace settings_test {

struct CdSettings : ::testing::Test {
    std::shared_ptr<ly::MemoryProfileStore> store = std::make_shared<ly::MemoryProfileStore>();
    CLYCDApp app;
    void SetUp() override { app.SetStore(store); }
    std::string Stored(const char* key) { return store->ReadValue("Settings", key).value_or("<none>"); }
};

TEST_F(CdSettings, AFirstStartTakesTheDefaultsAndTheLibrarysFolder) {
    app.LoadSettings();
    EXPECT_EQ(app.Drive, 0);
    // Checked on its own, because the comparison below would also hold if both folders were empty.
    EXPECT_FALSE(app.Directory.IsEmpty());
    EXPECT_EQ(app.Directory, CLYCDApp::LibraryFolder());
    EXPECT_EQ(app.ShowDriveNotSupportedError, 1);
    EXPECT_EQ(app.ShowNoDX8Error, 1);
    EXPECT_EQ(app.ShowM2WDisabled, 1);
    EXPECT_EQ(app.ShowQuestionENFtoWAV, 1);
    EXPECT_EQ(app.ShowDuplicateHint, 1);
    EXPECT_EQ(app.callback, nullptr);
}

TEST_F(CdSettings, StoredValuesAreReadAndWrittenBackAsTheyWere) {
    store->WriteValue("Settings", "Drive", "3");
    store->WriteValue("Settings", "Directory", "/music/cds");
    store->WriteValue("Settings", "ShowNoDX8Error", "0");
    // Text that is no number counts as no value: the member gets its default 1, and the save
    // replaces the text with "1".
    store->WriteValue("Settings", "ShowM2WDisabled", "not a number");
    app.LoadSettings();
    EXPECT_EQ(app.Drive, 3);
    EXPECT_EQ(app.Directory, "/music/cds");
    EXPECT_EQ(app.ShowNoDX8Error, 0);
    EXPECT_EQ(app.ShowM2WDisabled, 1);
    // Saving also writes the keys that were absent before, such as ShowDriveNotSupportedError with
    // its default.
    app.SaveSettings();
    EXPECT_EQ(Stored("Drive"), "3");
    EXPECT_EQ(Stored("Directory"), "/music/cds");
    EXPECT_EQ(Stored("ShowDriveNotSupportedError"), "1");
    EXPECT_EQ(Stored("ShowNoDX8Error"), "0");
    EXPECT_EQ(Stored("ShowM2WDisabled"), "1");
    EXPECT_EQ(Stored("ShowQuestionENFtoWAV"), "1");
}

TEST_F(CdSettings, DefaultsResetAllButTheConversionQuestion) {
    store->WriteValue("Settings", "Drive", "2");
    store->WriteValue("Settings", "Directory", "/elsewhere");
    for (const char* key :
         {"ShowDriveNotSupportedError", "ShowNoDX8Error", "ShowM2WDisabled", "ShowQuestionENFtoWAV"})
        store->WriteValue("Settings", key, "0");
    // The load must come first: it brings the stored 0 into ShowQuestionENFtoWAV,
    // SetDefaultSettings leaves that member alone, and the save writes the 0 back.
    app.LoadSettings();
    app.SetDefaultSettings();
    app.SaveSettings();
    EXPECT_EQ(Stored("Drive"), "0");
    EXPECT_EQ(Stored("Directory"), CLYCDApp::LibraryFolder().str());
    EXPECT_EQ(Stored("ShowDriveNotSupportedError"), "1");
    EXPECT_EQ(Stored("ShowNoDX8Error"), "1");
    EXPECT_EQ(Stored("ShowM2WDisabled"), "1");
    EXPECT_EQ(Stored("ShowQuestionENFtoWAV"), "0");
}

// The two hosts are told apart by address only; the tests do not call them.
int FirstHost(const char*, const char*) { return 1; }
int SecondHost(const char*, const char*) { return 2; }

// A run keeps the callback it is given; a later run without one keeps the first; each run writes
// the settings when its dialog closes.
TEST_F(CdSettings, ARunKeepsTheCallbackAndWritesTheSettingsWhenItEnds) {
    ly::ScriptedInteractions script;
    // One answer for each of the three runs, as every run opens one dialog.
    for (int i = 0; i < 3; ++i) script.QueueDialog(ly::DialogAnswer(CLYCDMainDlg::kTemplate).Press(IDCANCEL));
    app.Run(nullptr, &FirstHost, nullptr);
    EXPECT_EQ(app.callback, &FirstHost);
    // Nothing here calls SaveSettings, so this value can only come from the run itself.
    EXPECT_EQ(Stored("ShowM2WDisabled"), "1");
    app.Run(nullptr, nullptr, nullptr);
    EXPECT_EQ(app.callback, &FirstHost);
    app.Run(nullptr, &SecondHost, nullptr);
    EXPECT_EQ(app.callback, &SecondHost);
    EXPECT_EQ(script.Records("Dialog").size(), 3u);
}

// Both kinds of slash separate. A path without one comes back whole, so "song.wav" stays
// "song.wav", while "/song.wav" is cut at its first character and leaves an empty folder.
TEST(CdPathFolder, IsThePartBeforeTheLastSeparator) {
    const struct {
        const char* path;
        const char* folder;
    } table[] = {
        {"/home/anna/music/song.wav", "/home/anna/music"},
        {"C:\\Music\\song.wav", "C:\\Music"},
        {"song.wav", "song.wav"},
        {"/song.wav", ""},
    };
    for (const auto& row : table) EXPECT_EQ(GetPathFolder(row.path), row.folder) << row.path;
}

}  // namespace settings_test
