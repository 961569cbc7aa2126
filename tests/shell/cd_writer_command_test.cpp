// File > CD Writer: the open scores' paths go to the plug-in; a plug-in that is missing or
// broken is reported and the command stays there for the next try.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/docview.h"
#include "platform/dynlib.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "shell/lyrano_app.h"
#include "tests/support/test_support.h"

namespace cd_writer_command_test {

// Runs the CD Writer command with libraries registered inside the test process. FakeRun is
// registered under the entry name LYCD_Run and adds what it receives to g_calls, while the
// fixture's script collects the message boxes. A test picks the library through m_cdWriterLibrary,
// calls OnCdWriter and compares both. With scores open, g_expectedSlots must be set before the
// command, because it tells FakeRun how far it may read the array.
struct Call {
    HWND parent = nullptr;
    bool callback = false;
    bool nullArray = false;
    std::vector<std::string> paths;  // up to the first null
    int slots = 0;                   // entries up to the first null, nulls after the paths included
};
std::vector<Call> g_calls;
int g_expectedSlots = 0;

void FakeRun(HWND parent, int (*callback)(const char*, const char*), const char* const* paths) {
    Call c;
    c.parent = parent;
    c.callback = callback != nullptr;
    c.nullArray = paths == nullptr;
    // Reads a fixed number of entries and does not stop at a null one, which counts as a slot but
    // adds no path. With three scores, one of them unsaved, that gives 4 slots and 2 paths. A null
    // array is not read at all.
    for (int i = 0; paths && i < g_expectedSlots; ++i) {
        if (paths[i]) c.paths.emplace_back(paths[i]);
        ++c.slots;
    }
    g_calls.push_back(c);
}

struct CdWriterCommand : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;
    std::vector<CDocument*> docs;

    void SetUp() override {
        g_calls.clear();
        ASSERT_TRUE(app.CreateDocTemplates());
    }
    void TearDown() override {
        for (CDocument* d : docs) delete d;
        ly::UnregisterInProcessLibrary("LYCDGood");
        ly::UnregisterInProcessLibrary("LYCDNoEntry");
    }
    void AddScore(const std::string& path) {
        CDocument* doc = app.m_pScoreTemplate->CreateNewDocument();
        // An empty path leaves the document as a score that was never saved. FALSE keeps the path
        // out of the list of recent files.
        if (!path.empty()) doc->SetPathName(path.c_str(), FALSE);
        docs.push_back(doc);
    }
    // Returns the boxes since the test began, not only the new ones, so callers compare with an
    // earlier count.
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& r : script.Records("MessageBox")) {
            EXPECT_EQ(r.type, MB_OK | MB_ICONERROR);
            out.push_back(r.text);
        }
        return out;
    }
};

const char kMissing[] = "LYCD.dll is missing.\nPlease install Lyrano CD writer.";
const char kCorrupted[] = "LYCD.dll is corrupted.\nPlease reinstall Lyrano CD writer.";

TEST_F(CdWriterCommand, AMissingOrBrokenPlugInIsReportedAndTheNextTryWorks) {
    // Loads well but has no LYCD_Run. Its one entry points at FakeRun too, so a call through the
    // wrong name would show up in g_calls.
    ly::RegisterInProcessLibrary("LYCDNoEntry", {{"Other", reinterpret_cast<void*>(&FakeRun)}});
    ly::RegisterInProcessLibrary("LYCDGood", {{"LYCD_Run", reinterpret_cast<void*>(&FakeRun)}});
    // A library file that is there but cannot be loaded, as when a library it needs (libburn)
    // is missing.
    const std::string broken = ly::GetProgramFolder() + "libLYCDBroken.so";
    { std::ofstream(broken) << "not a library"; }

    // Only a library that is not found counts as missing. One that is found but cannot be loaded,
    // or that lacks the entry, is reported as corrupted.
    const struct {
        const char* library;
        const char* box;
    } table[] = {
        {"LYCDNotThere.dll", kMissing}, {"LYCDBroken.dll", kCorrupted}, {"LYCDNoEntry.dll", kCorrupted}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.library);
        app.m_cdWriterLibrary = row.library;
        const std::size_t before = Boxes().size();
        app.OnCdWriter();
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back(), row.box);
        EXPECT_TRUE(g_calls.empty());
        // Takes over the message boxes for the rest of this pass, so the good run is checked apart
        // from the error before it.
        ly::ScriptedInteractions fresh;
        app.m_cdWriterLibrary = "LYCDGood.dll";
        app.OnCdWriter();
        EXPECT_TRUE(fresh.Records("MessageBox").empty());
        ASSERT_EQ(g_calls.size(), 1u);
        g_calls.clear();
    }
    std::filesystem::remove(broken);
    // Each command frees the library again.
    HMODULE probe = ::LoadLibrary("LYCDGood.dll");
    // The probe's own load is the 1. Had the three good runs not freed the library, the count
    // would be 4.
    EXPECT_EQ(ly::GetLibraryLoadCount(probe), 1);
    ::FreeLibrary(probe);
}

TEST_F(CdWriterCommand, TheSavedScoresPathsGoInANullTerminatedArray) {
    ly::RegisterInProcessLibrary("LYCDGood", {{"LYCD_Run", reinterpret_cast<void*>(&FakeRun)}});
    app.m_cdWriterLibrary = "LYCDGood.dll";
    app.OnCdWriter();
    ASSERT_EQ(g_calls.size(), 1u);
    // With no score open the plug-in gets a null pointer, not an empty array.
    EXPECT_TRUE(g_calls[0].nullArray);

    AddScore("/scores/one.enf");
    AddScore("");
    AddScore("/scores/two.enf");
    // Three scores and the closing null.
    g_expectedSlots = 4;
    app.OnCdWriter();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_FALSE(g_calls[1].nullArray);
    EXPECT_EQ(g_calls[1].paths, (std::vector<std::string>{"/scores/one.enf", "/scores/two.enf"}));
    EXPECT_EQ(g_calls[1].slots, 4);
    EXPECT_TRUE(g_calls[1].callback);
}

}  // namespace cd_writer_command_test
