// The main window's bars: the five layouts by view kind, print preview kept, the last view
// closed, Reset Tools and Palettes, a toggled bar remembered, the window and the palettes kept
// over a restart; a second start handing its file over; workers asking the main window.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "editing/palette_set.h"
#include "editing/tool_box.h"
#include "layout/page_flow.h"
#include "midi/model/score_link.h"
#include "platform/app_utils.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "score/score.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/main_frame.h"
#include "symbols/register.h"
#include "tests/shell/score_app.h"
#include "tests/support/test_support.h"

// These tests drive a real CMainFrame inside the test process: they send it commands and view
// kinds, pump the message queue, then read back its layout number, the bars' styles and dock
// state, and the stored settings. The fixtures share one app, and frames made later in a test take
// the place of its main window. The hand-over tests run in two processes. The parent starts its
// own binary again for the same test, and an environment variable tells the child to act as the
// second start while the parent keeps pumping.
extern char** environ;

namespace main_frame_test {

namespace fs = std::filesystem;

// Set for the child process by Spawn. Its mere presence turns a SecondStart test into the child's
// role, and its value is the folder both processes use for the instance socket.
constexpr const char* kSecondStartEnv = "LYTEST_MAIN_FRAME_SECOND_START";
constexpr const char* kSecondLineEnv = "LYTEST_MAIN_FRAME_SECOND_LINE";

using lytest::MadeDoc;

// The tests call this before Start(), so it installs what building a score needs by itself. A
// failed ASSERT leaves only this function, not the calling test.
void WriteScore(const fs::path& path) {
    ly::RegisterSymbolClasses();
    ly::InstallPageLayout();
    ly::InstallScoreMidiLink();
    MadeDoc doc;
    ASSERT_TRUE(doc.Make());
    ASSERT_TRUE(doc.WriteScoreFile(path.string()));
}

struct MainFrame : lytest::StartedApp {
    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. The
    // result may therefore be null, and callers assert on it before using it.
    CMainFrame* Start() {
        EXPECT_TRUE(app.InitInstance());
        CMainFrame* frame = app.MainFrame();
        EXPECT_NE(frame, nullptr);
        return frame;
    }
    // Reads the bar's own WS_VISIBLE style, which does not depend on whether its parent windows
    // are visible. A null bar or one without a window counts as not shown.
    static bool Shown(CControlBar* bar) { return bar && bar->m_hWnd && (bar->GetStyle() & WS_VISIBLE); }
};

// The bars in the layout table's order.
constexpr UINT kBars[] = {CMainFrame::kNavigatorBar, CMainFrame::kMainBar,   CMainFrame::kMiniConsoleBar,
                          CMainFrame::kEnfBar,       CMainFrame::kTextBar,   CMainFrame::kMidiBar,
                          CMainFrame::kImageBar,     CMainFrame::kPreviewBar};
using Shows = std::array<bool, 8>;

// Entry i of the result belongs to kBars[i], so the expected rows in the tests must keep the order
// of that table.
Shows Visible(CMainFrame* frame) {
    Shows shows{};
    for (std::size_t i = 0; i < shows.size(); ++i) {
        CControlBar* bar = frame->GetBar(kBars[i]);
        shows[i] = bar && bar->m_hWnd && (bar->GetStyle() & WS_VISIBLE);
    }
    return shows;
}

TEST_F(MainFrame, EachViewKindShowsTheBarsOfItsLayout) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    for (UINT id : kBars) ASSERT_NE(frame->GetBar(id), nullptr);
    EXPECT_EQ(frame->GetBar(CMainFrame::kMainBar)->m_dwStyle & CBRS_ALIGN_ANY, CBRS_ALIGN_TOP);
    EXPECT_EQ(frame->GetBar(CMainFrame::kNavigatorBar)->m_dwStyle & CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT);
    CString caption;
    frame->GetBar(CMainFrame::kTextBar)->GetWindowText(caption);
    EXPECT_EQ(caption, "Text and Controllers");
    EXPECT_TRUE(Shown(&frame->StatusBar()));

    struct Case {
        int kind;  // -4: print preview
        int layout;
        bool consoleEnabled;
        Shows shows;  // Navigator, Main, Mini Console, ENF, Text, MIDI, Image, Print preview
    };
    // The rows run in order on one frame, and each starts from the layout the row before it left.
    // The last two make sense only after the preview row: kinds 0 and 1 would otherwise give
    // layouts 0 and 1, but here layout 4 stays.
    const Case cases[] = {
        {0, 0, false, {true, true, true, true, false, false, false, false}},
        {1, 1, true, {true, true, true, true, true, false, false, false}},
        {30, 2, true, {true, true, true, true, false, true, false, false}},
        {32, 3, false, {true, true, false, false, false, false, true, false}},
        {-4, 4, false, {false, false, false, false, false, false, false, true}},
        {0, 4, false, {false, false, false, false, false, false, false, true}},  // other views keep it
        {1, 4, true, {false, false, false, false, false, false, false, true}},   // no force: kept
    };
    for (const Case& c : cases) {
        // -4 is only this table's mark for print preview. It is never passed on as a view kind,
        // but asks for the preview layout with force.
        if (c.kind == -4)
            frame->SetLayout(CMainFrame::kLayoutPreview, true);
        else
            frame->SetActiveViewKind(c.kind);
        EXPECT_EQ(frame->GetLayout(), c.layout) << "kind " << c.kind;
        EXPECT_EQ(Visible(frame), c.shows) << "kind " << c.kind;
        EXPECT_TRUE(Shown(&frame->StatusBar()));
        // The console buttons follow the view kind even when the layout is kept: the last row
        // expects layout 4 with the buttons enabled. The preview row sets no view kind, so its
        // flag is not compared.
        if (c.kind != -4)
            EXPECT_EQ(frame->MiniConsole().ButtonsEnabled(), c.consoleEnabled) << "kind " << c.kind;
    }
    // Print preview ends with force.
    frame->SetLayout(CMainFrame::kLayoutScore, true);
    EXPECT_EQ(frame->GetLayout(), CMainFrame::kLayoutScore);
    EXPECT_EQ(Visible(frame), (Shows{true, true, true, true, true, false, false, false}));
}

// A bar's place: visible, floating, dock bar, row and offset.
struct Place {
    UINT id;
    bool visible, floating;
    UINT dock;
    int row;
    CPoint at;
    // Compares every field, so two lists of places are equal only if each bar has the same
    // visibility, dock bar, row and offset.
    bool operator==(const Place& o) const {
        return id == o.id && visible == o.visible && floating == o.floating && dock == o.dock &&
               row == o.row && at == o.at;
    }
};
// Lets gtest print a readable place when a comparison fails. It is found by argument lookup
// because it shares the namespace of Place.
std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << p.id << (p.visible ? " shown" : " hidden") << (p.floating ? " floating" : "") << " dock "
               << p.dock << " row " << p.row << " at " << p.at.x << "," << p.at.y;
}

// Takes a snapshot through the frame's dock state and skips entries whose ID is not in kBars. The
// list keeps the order of the dock state, so comparing two snapshots compares that order too.
std::vector<Place> Places(CMainFrame* frame) {
    CDockState state;
    frame->GetDockState(state);
    std::vector<Place> places;
    for (const CControlBarInfo* info : state.m_arrBarInfo)
        for (UINT id : kBars)
            if (info->m_nBarID == id)
                places.push_back(Place{id, info->m_bVisible != FALSE, info->m_bFloating != FALSE,
                                       info->m_uDockBarID, info->m_nRow, info->m_pointPos});
    return places;
}

TEST_F(MainFrame, ResetToolsAndPalettesPutsTheBarsBackAsTheyStoodAtCreation) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const std::vector<Place> created = Places(frame);
    ASSERT_EQ(created.size(), 8u);
    // The user hides ENF, floats Main and docks Navigator at the top.
    frame->SendMessage(WM_COMMAND, 32838, 0);
    frame->FloatControlBar(frame->GetBar(CMainFrame::kMainBar), CPoint(300, 300));
    frame->DockControlBar(frame->GetBar(CMainFrame::kNavigatorBar), AFX_IDW_DOCKBAR_TOP);
    ly::PumpMessages();
    // Guards the test itself: if the three changes had no effect, the comparison after the reset
    // would prove nothing.
    EXPECT_NE(Places(frame), created);
    frame->SendMessage(WM_COMMAND, 32928, 0);
    ly::PumpMessages();
    EXPECT_EQ(Places(frame), created);
    EXPECT_EQ(frame->GetLayout(), CMainFrame::kLayoutNone);
    // The reset must also forget what was saved for layouts 1 to 4, or a later change of view
    // could bring the user's arrangement back.
    for (int layout = 1; layout < 5; ++layout) EXPECT_FALSE(frame->LayoutSlot(layout).saved) << layout;
}

class CheckLog : public CCmdUI {
public:
    // Stays -1 when no handler sets a check, which keeps "not answered" apart from "unchecked"
    // (0).
    int checked = -1;
    void SetCheck(int check) override { checked = check; }
};

// Asks for the command's state by the route a menu or toolbar update takes, and returns the check
// mark the handler set.
int CheckOf(CMainFrame* frame, UINT command) {
    CheckLog ui;
    ui.m_nID = command;
    frame->OnCmdMsg(command, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui.checked;
}

TEST_F(MainFrame, AToggledBarIsRememberedInTheLayoutOfItsViewKind) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    constexpr UINT kToggleText = 32930;
    // Kind 1 selects the score layout, the one in which the Text bar starts out shown, so the
    // toggle below hides it.
    frame->SetActiveViewKind(1);
    CControlBar* text = frame->GetBar(CMainFrame::kTextBar);
    EXPECT_TRUE(Shown(text));
    EXPECT_EQ(CheckOf(frame, kToggleText), 1);
    frame->SendMessage(WM_COMMAND, kToggleText, 0);
    EXPECT_FALSE(Shown(text));
    EXPECT_EQ(CheckOf(frame, kToggleText), 0);
    // Away to the MIDI layout and back: the score layout comes back without the bar.
    frame->SetActiveViewKind(30);
    EXPECT_TRUE(Shown(frame->GetBar(CMainFrame::kMidiBar)));
    frame->SetActiveViewKind(1);
    EXPECT_EQ(frame->GetLayout(), CMainFrame::kLayoutScore);
    EXPECT_FALSE(Shown(text));
    EXPECT_FALSE(Shown(frame->GetBar(CMainFrame::kMidiBar)));
    // The other bars of the layout must survive the round trip; only the toggled one stays away.
    EXPECT_TRUE(Shown(frame->GetBar(CMainFrame::kEnfBar)));
}

TEST_F(MainFrame, ClosingTheLastViewReturnsToLayoutZeroAndClosingOneOfTwoChangesNothing) {
    WriteScore(dir / "one.enf");
    WriteScore(dir / "two.enf");
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CDocument* one = app.OpenDocumentFile((dir / "one.enf").string().c_str());
    CDocument* two = app.OpenDocumentFile((dir / "two.enf").string().c_str());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    ly::PumpMessages();
    EXPECT_EQ(frame->GetLayout(), CMainFrame::kLayoutScore);
    one->OnCloseDocument();
    ly::PumpMessages();
    // The second score is still open, so its view keeps the score layout and the Text bar.
    EXPECT_EQ(frame->GetLayout(), CMainFrame::kLayoutScore);
    EXPECT_TRUE(Shown(frame->GetBar(CMainFrame::kTextBar)));
    two->OnCloseDocument();
    ly::PumpMessages();
    EXPECT_EQ(frame->GetLayout(), CMainFrame::kLayoutNone);
    EXPECT_EQ(Visible(frame), (Shows{true, true, true, true, false, false, false, false}));
    // Leaving the score layout stores its arrangement in its slot, ready for the next score view.
    EXPECT_TRUE(frame->LayoutSlot(CMainFrame::kLayoutScore).saved);
}

TEST_F(MainFrame, TheWindowAndThePalettesComeBackAfterARestart) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CRect area;
    GetDesktopWorkArea(&area);
    // At first the frame fills the work area less 54 pixels at the left.
    CRect first;
    frame->GetWindowRect(&first);
    EXPECT_EQ(first.left, area.left + 54);
    EXPECT_EQ(first.right, area.right);
    // Differs from the first placement in both position and size, so a new frame that merely took
    // the defaults would fail the check below.
    frame->MoveWindow(area.left + 10, area.top + 20, 600, 400);
    std::array<std::uint32_t, kPaletteCount> positions{};
    for (int i = 0; i < kPaletteCount; ++i)
        positions[static_cast<std::size_t>(i)] =
            CPaletteSet::PackPosition(20 + 30 * i, 40 + 10 * i, i % 2 == 0);
    // Each palette gets its own place, so mixed-up entries would show: palette 0 is packed from
    // 20, 40 and true, palette 1 from 50, 50 and false.
    g_paletteSet.m_positions = positions;
    frame->SendMessage(WM_CLOSE, 0, 0);
    ly::PumpMessages();
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    // Clears the positions in memory, so the final comparison can only succeed if the new frame
    // loads them from the settings.
    g_paletteSet.m_positions.fill(0);

    // InitInstance is not run a second time. The test makes the frame itself and enters it as the
    // app's main window.
    auto* again = new CMainFrame;
    ASSERT_TRUE(again->LoadFrame(128));
    app.m_pMainWnd = again;
    CRect rect;
    again->GetWindowRect(&rect);
    // The right and bottom edges are the offset plus the size: 10 + 600 = 610 and 20 + 400 = 420.
    EXPECT_EQ(rect, CRect(area.left + 10, area.top + 20, area.left + 610, area.top + 420));
    EXPECT_EQ(g_paletteSet.m_positions, positions);
}

// The Voice Visibility button shows the voices' colouring of setting 160 (a dword) when the frame
// is made: coloured voices (1, 2) show its "visible" picture, black voices (0) the other.
TEST_F(MainFrame, TheVoiceVisibilityButtonShowsTheStoredColouring) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // The picture is chosen while a frame is made, so the frame from Start() has to go and each
    // stored value needs a new one.
    frame->SendMessage(WM_CLOSE, 0, 0);
    ly::PumpMessages();
    for (std::uint32_t colouring : {0u, 1u, 2u}) {
        app.SetSettingDword(160, colouring);
        auto* again = new CMainFrame;
        ASSERT_TRUE(again->LoadFrame(128));
        app.m_pMainWnd = again;
        CLYToolBox* bar = again->GetBar(CMainFrame::kEnfBar);
        ASSERT_NE(bar, nullptr);
        auto* button = dynamic_cast<CLYToolBoxBtn*>(bar->FindButton(33189));
        ASSERT_NE(button, nullptr);
        // Value 0 expects picture 649; 1 and 2 both expect 645.
        EXPECT_EQ(button->GetBitmapId(0), colouring ? 645u : 649u) << colouring;
        // LoadFrame fails while another main frame is up, as the hand-over tests show, so this one
        // is closed before the next round.
        again->SendMessage(WM_CLOSE, 0, 0);
        ly::PumpMessages();
    }
}

// ---- a second start of the program

// The second start: a frame that finds the first and hands it the command line.
void ActAsSecondStart(CLyrano4App& app, ly::ScriptedInteractions& script, const char* folder) {
    // Must come before LoadFrame, which looks for the first instance; otherwise the child would
    // search in a different folder from its parent.
    ly::SetService<ly::InstanceSocketFolderService>(folder);
    const char* line = std::getenv(kSecondLineEnv);
    app.m_lpCmdLine = line ? line : "";
    auto* frame = new CMainFrame;
    // The frame is not made: the first instance has the window.
    EXPECT_FALSE(frame->LoadFrame(128));
    // A failed hand-over would be reported in a message box. Failures here also give the child a
    // non-zero exit code, which the parent checks in Wait.
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

struct SecondStart : MainFrame {
    // Runs this same binary with a filter for the current test only, so the child enters the same
    // test body and branches on the environment variable.
    pid_t Spawn(const std::string& line) {
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter =
            "--gtest_filter=" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "." +
            testing::UnitTest::GetInstance()->current_test_info()->name();
        // The array points into the local strings above, which must live until posix_spawn
        // returns. The closing null ends the argument list.
        std::vector<char*> argv{self.data(), filter.data(), nullptr};
        // Both variables have to be in place before posix_spawn, since the child receives the
        // parent's environ.
        lytest::ScopedEnv env(kSecondStartEnv, dir.path().c_str());
        lytest::ScopedEnv text(kSecondLineEnv, line.c_str());
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    }
    // Pumps until the child ended and DONE holds; false when that did not happen in time.
    bool Wait(pid_t pid, const std::function<bool()>& done) {
        int status = -1;
        bool exited = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            // The hand-over needs the first instance to handle messages, so the parent must not
            // simply block in waitpid.
            ly::PumpMessages();
            // Once the child has been reaped, its pid must not be waited for again: a further
            // waitpid would fail. The flag prevents that.
            if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) exited = true;
            if (exited && done()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Pumps for about 100 ms more, so that a late effect, such as a document opened by
        // mistake, still shows up before the final done().
        for (int i = 0; i < 20; ++i) {
            ly::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(exited && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return exited && done();
    }
};

TEST_F(SecondStart, WithAQuotedPathOpensTheWholePathInTheFirst) {
    // The child's branch. It returns before Start(), so only the parent runs a full first
    // instance.
    if (const char* folder = std::getenv(kSecondStartEnv)) {
        ActAsSecondStart(app, script, folder);
        return;
    }
    // Has to be set before Start(), so that the first instance uses the test's own folder, the
    // same one Spawn passes to the child.
    ly::ScopedService<ly::InstanceSocketFolderService> folder(dir.path().string());
    // A path of 600 characters.
    fs::path deep = dir.path();
    // Adds folders of at most 200 characters, as file systems limit the length of one name. From a
    // length of 20 the path grows to 221, 422 and, with a last folder of 148, to 571.
    while (deep.string().size() < 560)
        deep /= std::string(std::min<std::size_t>(200, 570 - deep.string().size()), 'd');
    fs::create_directories(deep);
    // One of the 600 characters is the slash before the name. With a folder path of 571 the name
    // gets 28, its last four replaced by the extension.
    const std::string name(599 - deep.string().size(), 's');
    const fs::path score = deep / (name.substr(0, name.size() - 4) + ".enf");
    ASSERT_EQ(score.string().size(), 600u);
    WriteScore(score);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    char className[64] = "";
    ::GetClassName(frame->m_hWnd, className, sizeof className);
    EXPECT_STREQ(className, "LyranoLYClass");
    const pid_t pid = Spawn("\"" + score.string() + "\"");
    ASSERT_TRUE(Wait(pid, [&] { return app.GetOpenDocumentCount() == 1; }));
    POSITION pos = app.GetFirstDocTemplatePosition();
    CDocTemplate* tmpl = app.GetNextDocTemplate(pos);
    POSITION d = tmpl->GetFirstDocPosition();
    // GetNextDoc must not be called with a null position, so a template without documents gives a
    // null doc, which the assertion reports.
    CDocument* doc = d ? tmpl->GetNextDoc(d) : nullptr;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), score.string());
}

TEST_F(SecondStart, WithoutArgumentsOnlyBringsTheFirstToTheFront) {
    if (const char* folder = std::getenv(kSecondStartEnv)) {
        ActAsSecondStart(app, script, folder);
        return;
    }
    ly::ScopedService<ly::InstanceSocketFolderService> folder(dir.path().string());
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // Minimising gives the arrival of the second start a visible effect: the window being restored
    // is the signal Wait looks for.
    frame->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(frame->IsIconic());
    const pid_t pid = Spawn("");
    EXPECT_TRUE(Wait(pid, [&] { return !frame->IsIconic(); }));
    EXPECT_EQ(app.GetOpenDocumentCount(), 0);
}

TEST_F(MainFrame, AHandOverThatCannotBeMadeIsReported) {
    CMainFrame* first = Start();
    ASSERT_NE(first, nullptr);
    // A path longer than any hand-over takes.
    app.m_lpCmdLine = "/music/" + std::string(ly::kMaxAtomText, 'x') + ".enf";
    // Start-up may already have recorded boxes, so the test counts from here and expects exactly
    // one more.
    const std::size_t before = script.Records("MessageBox").size();
    // Both roles are played in one process here: the first frame is still up, so this one tries to
    // hand over the long command line and fails.
    auto* second = new CMainFrame;
    EXPECT_FALSE(second->LoadFrame(128));
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_NE(boxes.back().text.find("could not be handed"), std::string::npos);
    EXPECT_EQ(app.GetOpenDocumentCount(), 0);
}

// ---- workers asking the main window

TEST_F(MainFrame, WorkersGetTheirOwnAnswersOneRequestAtATime) {
    // Without a main window a worker hears 0 at once.
    EXPECT_EQ(
        std::async(std::launch::async, [&] { return app.MessageBoxOnMainThread("Go on?", "Job"); }).get(), 0);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // The answers differ between the two dialogs, so a worker that received the other's result
    // would be noticed. They are queued before any worker can ask.
    script.QueueDialog(ly::DialogAnswer(180).Press(IDCANCEL));
    script.QueueDialog(ly::DialogAnswer(199).Press(IDOK));
    script.QueueMessageBox(IDCANCEL);
    CDialog first(180, frame);
    CDialog second(199, frame);
    // The dialogs are built on the main thread, and the workers hold only pointers to them, so
    // both must outlive the requests.
    auto a = std::async(std::launch::async, [&] { return app.RunDialogOnMainThread(&first); });
    auto b = std::async(std::launch::async, [&] { return app.RunDialogOnMainThread(&second); });
    auto c =
        std::async(std::launch::async, [&] { return app.MessageBoxOnMainThread("Go on?", "Recognition"); });
    auto ready = [](auto& f) {
        return f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The main thread has to keep pumping, because it is the one that runs the dialogs. Calling
    // get() straight away would block it while the workers wait for it.
    while (!(ready(a) && ready(b) && ready(c)) && std::chrono::steady_clock::now() < deadline) {
        ly::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(ready(a) && ready(b) && ready(c));
    EXPECT_EQ(a.get(), IDCANCEL);
    EXPECT_EQ(b.get(), IDOK);
    EXPECT_EQ(c.get(), IDCANCEL);
    const auto boxes = script.Records("MessageBox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Go on?");
    EXPECT_EQ(boxes.back().caption, "Recognition");
}

}  // namespace main_frame_test
