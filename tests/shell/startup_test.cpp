// The program's start-up with fakes of its surroundings: the steps in order, the music-font and
// cursor-set checks, the start counter with the About box, the task window at start, the
// catch-all around every message, the routing of the timer library's messages and the end.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/stringtable.h"
#include "shell/lyrano_app.h"
#include "shell/main_frame.h"
#include "shell/startup_hooks.h"
#include "tests/support/test_support.h"

namespace startup_test {

// The tests run the application's real start, message loop and exit while hooks in its environment
// replace the fonts folder, the timer library, the scanner check and the file registration. The
// log hook receives the number of each start-up step; the fixture records it and uses step 9 to
// register missing settings. The timer library is a set of static functions that note what they
// see when called. Message boxes and dialogs end up in the script's records, where the tests read
// them back. Hooks, profile values and command mappings must be in place before InitInstance, and
// ExitInstance comes before the main window is closed.
constexpr char kFakeTimer[] = "FakeStartupTimer";
constexpr int kStartCounterKey = 146;
constexpr int kTaskWindowKey = 67;

// The timer library as the application sees it at start and at exit.
struct FakeTimer {
    // The state is static because the library's entry points are plain functions that get no
    // object.
    static inline HWND target = nullptr;
    static inline int beforeFree = 0;
    static inline bool singletonsGoneAtBeforeFree = false;
    static inline bool loadedAtBeforeFree = false;

    // Stores the window and then, by the comma operator, returns 1.
    static int InitializeDll(HWND window) { return target = window, 1; }
    static void BeforeFreeDll() {
        ++beforeFree;
        // Sampled during the call, because after the exit everything is gone and the order could
        // no longer be told.
        singletonsGoneAtBeforeFree =
            !CMidiPlayback::Instance() && !CMidiPortManager::Instance() && !CMidiKeyboardMap::Instance();
        loadedAtBeforeFree = IsMidiLibraryLoaded();
    }

    FakeTimer() {
        // Static values survive from test to test, so each new fake starts by clearing them.
        target = nullptr;
        beforeFree = 0;
        singletonsGoneAtBeforeFree = loadedAtBeforeFree = false;
        // The application looks the functions up by these names, so the spelling has to match what
        // it asks for.
        ly::RegisterInProcessLibrary(kFakeTimer,
                                     {{"InitializeDll", reinterpret_cast<void*>(&InitializeDll)},
                                      {"BeforeFreeDll", reinterpret_cast<void*>(&BeforeFreeDll)}});
    }
    ~FakeTimer() {
        // The library is released first, so that it is not unregistered while still loaded.
        FreeMidiLibrary();
        ly::UnregisterInProcessLibrary(kFakeTimer);
    }
};

// The profile key of a setting.
std::string Key(int id) {
    char key[16];
    // The profile uses the number in hexadecimal without a prefix: 146 becomes "92" and 67 becomes
    // "43".
    std::snprintf(key, sizeof key, "%x", static_cast<unsigned>(id));
    return key;
}

// The settings start-up reads, registered here while the program registers none of its own.
void EnsureStartupSettings(CLyrano4App& app) {
    // A set that already exists is left as it is, so the function does nothing for an application
    // that has its own settings.
    if (!app.GetPreferenceSet()) {
        app.NewPreferenceSet();
        app.AddBoolItem(kTaskWindowKey, true, true);
    }
    if (!app.GetSettingSet()) {
        app.NewSettingSet();
        app.AddIntItem(kStartCounterKey, true, 0);
    }
}

// The application with commands of the test's own.
class TestApp : public CLyrano4App {
public:
    using CLyrano4App::MapCommand;
    // A message whose pre-translation throws (0: none).
    UINT throwOn = 0;
    BOOL PreTranslateMessage(MSG* msg) override {
        // Throws before the base class sees the message. The test for zero comes first, so that
        // WM_NULL, whose number is 0, does not throw by default.
        if (throwOn && msg && msg->message == throwOn) throw std::runtime_error("pre-translation");
        return CLyrano4App::PreTranslateMessage(msg);
    }
};

// Prepares an application that has not started yet; each test adjusts the hooks and then calls
// InitInstance itself. Members are destroyed in reverse order, so the application goes first,
// while the timer, the script and the profile still exist.
class Startup : public ::testing::Test {
protected:
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    FakeTimer timer;
    lytest::TempDir fonts;
    std::vector<int> steps;
    bool splashShownAtCommandLine = false;
    int recoveries = 0;
    // The step during which the score type was registered, each time.
    std::vector<int> registrations;
    // Set when the registration finds the score template present and the overview template still
    // missing.
    bool registeredBetweenTemplates = false;
    TestApp app;

    void SetUp() override {
        // The file name is enough for the font check, so a few letters serve as contents.
        std::ofstream(fonts / "Tessel11.ttf") << "font";
        // The hooks keep a pointer to the fixture. Tests that start a second application copy them
        // and share the same folder and counters.
        app.m_environment.fontsFolder = [this] { return fonts.path().string(); };
        app.m_environment.midiLibrary = kFakeTimer;
        app.m_environment.isTwainInstalled = [] { return false; };
        app.m_environment.recoverAutosavedFiles = [this] { ++recoveries; };
        app.m_environment.registerScoreFileType = [this] {
            // Takes the step logged last, or 0 if the registration came before the first step.
            registrations.push_back(steps.empty() ? 0 : steps.back());
            registeredBetweenTemplates = app.m_pScoreTemplate && !app.m_pOverviewTemplate;
        };
        app.m_environment.log = [this](int step) {
            steps.push_back(step);
            // The settings have to be registered during the start, before the steps that read
            // them.
            if (step == 9) EnsureStartupSettings();
            // Step 14 handles the command line, the last moment at which the splash is expected to
            // show.
            if (step == 14) splashShownAtCommandLine = app.m_splash.IsShown();
        };
        // Not the first start and no task window: no About box or task window unless a test
        // asks for it.
        SetCounter(5);
        SetTaskWindowAtStart(false);
    }

    void TearDown() override {
        // The key state is kept outside the fixture, so a pressed Shift would otherwise reach the
        // next test.
        ly::SetKeyStateForTest(VK_SHIFT, false);
        // The exit test has already called this once, so ExitInstance has to bear a second call.
        app.ExitInstance();
        lytest::CloseMainWindow(app);
    }

    // The member hides the function of the same name, so the call has to name the namespace or it
    // would not find it.
    void EnsureStartupSettings() { startup_test::EnsureStartupSettings(app); }

    void SetCounter(int value) { ::WriteProfileInt("Settings", Key(kStartCounterKey).c_str(), value); }
    void SetTaskWindowAtStart(bool on) {
        ::WriteProfileInt("Settings", Key(kTaskWindowKey).c_str(), on ? 1 : 0);
    }

    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& r : script.Records("MessageBox")) texts.push_back(r.text);
        return texts;
    }
    // Message boxes and dialogs in the order they came.
    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        // One pass over all records keeps boxes and dialogs in their common order, which separate
        // queries by kind would lose.
        for (const auto& r : script.Records())
            if (r.kind == "MessageBox" || r.kind == "Dialog") shown.push_back(r.kind + " " + r.text);
        return shown;
    }
};

TEST_F(Startup, RunsTheTwentyOneStepsInOrderAndOpensNoDocument) {
    ASSERT_TRUE(app.InitInstance());
    std::vector<int> expected;
    for (int i = 1; i <= 21; ++i) expected.push_back(i);
    EXPECT_EQ(steps, expected);
    // The score type is registered once, right after the score template.
    EXPECT_EQ(registrations, std::vector<int>{11});
    // The step number alone does not tell the order within step 11, so the presence of the
    // templates is checked as well.
    EXPECT_TRUE(registeredBetweenTemplates);

    EXPECT_EQ(g_pApp, &app);
    EXPECT_EQ(ly::GetProgramSettings(), &app);
    EXPECT_FALSE(g_strProgramFolder.IsEmpty());
    EXPECT_NE(g_strProgramFolder.back(), '/');
    EXPECT_EQ(GetRememberedGuitarChordName(), "undefined");
    EXPECT_NE(app.m_hCursorLib, nullptr);
    // The splash shows until the command line has been handled.
    EXPECT_TRUE(splashShownAtCommandLine);
    EXPECT_FALSE(app.m_splash.IsShown());
    // The timer library reports to the hidden playback window.
    ASSERT_NE(CMidiPlayback::Instance(), nullptr);
    // The fake kept the window it was given at start. It has to be the playback window, which
    // takes the library's messages, and not the main window.
    EXPECT_EQ(FakeTimer::target, CMidiPlayback::Instance()->GetSafeHwnd());
    EXPECT_NE(FakeTimer::target, app.m_pMainWnd->GetSafeHwnd());
    EXPECT_NE(CMidiPortManager::Instance(), nullptr);
    EXPECT_EQ(recoveries, 1);
    EXPECT_EQ(app.m_dwAppFlags & APPF_TWAIN_PRESENT, 0u);

    EXPECT_EQ(app.GetOpenDocumentCount(), 0);
    EXPECT_TRUE(app.m_pMainWnd->IsWindowVisible());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(app.GetActiveView(), nullptr);
}

TEST_F(Startup, AScannerLibrarySetsTheTwainFlag) {
    app.m_environment.isTwainInstalled = [] { return true; };
    ASSERT_TRUE(app.InitInstance());
    // The whole value is compared, so the start must leave no other flag set.
    EXPECT_EQ(app.m_dwAppFlags, static_cast<std::uint32_t>(APPF_TWAIN_PRESENT));
}

TEST_F(Startup, PreferenceSixtySevenPostsShowTaskWindow) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        // Each pass needs a fresh start, so it makes its own application. The fixture's own one is
        // not started in this test.
        TestApp second;
        second.m_environment = app.m_environment;
        // Replaces the copied log hook, so the fixture's steps stay empty here.
        second.m_environment.log = [&](int step) {
            if (step == 9) {
                startup_test::EnsureStartupSettings(second);
                // Set after the registration, so it overrides the "off" that SetUp wrote to the
                // profile.
                second.SetPreferenceBool(kTaskWindowKey, on);
            }
        };
        ASSERT_TRUE(second.InitInstance());
        MSG msg;
        bool posted = false;
        // The command is posted, not sent, so it is still in the queue after InitInstance. The
        // loop takes out the waiting commands and compares the number in the low word.
        while (::PeekMessage(&msg, second.m_pMainWnd->GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
            posted = posted || LOWORD(msg.wParam) == 32899;
        EXPECT_EQ(posted, on);
        // TearDown ends only the fixture's application, so this one is ended by hand, in the same
        // order.
        second.ExitInstance();
        second.m_pMainWnd->DestroyWindow();
        ly::PumpMessages();
    }
}

// Through the profile, as the program's own settings read it.
TEST_F(Startup, TheTaskWindowPreferenceComesFromTheProfile) {
    // Here no code sets the preference after registration, so the value can only come from the
    // profile.
    SetTaskWindowAtStart(false);
    ASSERT_TRUE(app.InitInstance());
    MSG msg;
    EXPECT_FALSE(::PeekMessage(&msg, app.m_pMainWnd->GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
}

TEST_F(Startup, OnlyTheCurrentMusicFontPassesTheCheck) {
    // If the string is missing, "?" stands in for it and the comparison with the shown text fails.
    const std::string warning = ly::LoadStringById(105).value_or("?");
    struct Case {
        std::vector<std::string> files;
        bool warns;
    };
    const Case cases[] = {
        {{"Tessel11.ttf"}, false},
        {{"Tessel09.ttf"}, true},
        {{"Tessel01.ttf", "Tessel10.ttf"}, true},
        {{}, true},
    };
    for (const Case& c : cases) {
        lytest::TempDir folder;
        for (const auto& f : c.files) std::ofstream(folder / f) << "font";
        // The hook refers to a folder that ends with this pass, so it is replaced before the check
        // runs again.
        app.m_environment.fontsFolder = [&] { return folder.path().string(); };
        // The records add up over the cases, so each case compares with the number before its own
        // call.
        const size_t before = script.Records("MessageBox").size();
        app.CheckMusicFont();
        const auto boxes = script.Records("MessageBox");
        ASSERT_EQ(boxes.size(), before + (c.warns ? 1 : 0)) << (c.files.empty() ? "none" : c.files[0]);
        if (c.warns) {
            EXPECT_EQ(boxes.back().text, warning);
            // The type also holds the buttons; the mask leaves the icon.
            EXPECT_EQ(boxes.back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
        }
    }
    // Without a fonts folder the check ends silently.
    app.m_environment.fontsFolder = [] { return std::string(); };
    // Counted again, since the cases above have left their own warnings in the records.
    const size_t before = script.Records("MessageBox").size();
    app.CheckMusicFont();
    EXPECT_EQ(script.Records("MessageBox").size(), before);
}

TEST_F(Startup, AnOldMusicFontWarnsAndStartGoesOn) {
    // SetUp has already written the current font, so it has to go before the older one can cause a
    // warning.
    std::filesystem::remove(fonts / "Tessel11.ttf");
    std::ofstream(fonts / "Tessel09.ttf") << "font";
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(Boxes(), std::vector<std::string>{ly::LoadStringById(105).value_or("?")});
    EXPECT_EQ(steps.back(), 21);
}

TEST_F(Startup, AMissingCursorSetWarnsAndStartGoesOn) {
    // Asks for a set that does not exist, so the loader gives null and the start has to go on
    // without cursors.
    app.m_environment.loadCursorLibrary = [] {
        return ly::LoadCursorSet("ENFCurMissing.DLL", "no-such-set");
    };
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.m_hCursorLib, nullptr);
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't load ENFCur.dll. ENF cursors will not be display.");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(steps.back(), 21);
}

TEST_F(Startup, TheStartCounterShowsTheAboutBoxAndCongratulates) {
    struct Case {
        // The number of earlier starts. This start is one more: 0 makes it the first, with the
        // About box, and 999 the thousandth, with congratulations before the box. 5 and 1000 lead
        // to 6 and 1001, which show nothing.
        int stored;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {0, {"Dialog 100"}},
        {5, {}},
        {999, {"MessageBox 1000!\nCongratulations!", "Dialog 100"}},
        {1000, {}},
        {1999, {"MessageBox 2000!\nCongratulations!", "Dialog 100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // A script for this pass alone, so its records hold nothing from the other cases.
        ly::ScriptedInteractions own;
        // Has to be written before InitInstance, which reads the counter and stores the next
        // value.
        SetCounter(c.stored);
        TestApp second;
        second.m_environment = app.m_environment;
        second.m_environment.log = [&](int step) {
            if (step == 9) startup_test::EnsureStartupSettings(second);
        };
        ASSERT_TRUE(second.InitInstance());
        std::vector<std::string> shown;
        for (const auto& r : own.Records())
            if (r.kind == "MessageBox" || r.kind == "Dialog") shown.push_back(r.kind + " " + r.text);
        EXPECT_EQ(shown, c.shown);
        for (const auto& r : own.Records("MessageBox"))
            EXPECT_EQ(r.type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
        // The default of -1 cannot be mistaken for a count, so a missing entry fails the check.
        EXPECT_EQ(::GetProfileInt("Settings", Key(kStartCounterKey).c_str(), -1), c.stored + 1);
        second.ExitInstance();
        second.m_pMainWnd->DestroyWindow();
        ly::PumpMessages();
    }
}

TEST_F(Startup, AFileThatCannotBeOpenedEndsTheStart) {
    const std::string missing = (fonts / "missing.enf").string();
    // The arguments and the command line have to describe the same call. The first argument is the
    // program's name.
    app.m_args = {"lyrano", missing};
    app.m_lpCmdLine = missing;
    EXPECT_FALSE(app.InitInstance());
    // The start stops at the command line step, so steps 15 to 21 do not run.
    EXPECT_EQ(steps.back(), 14);
    EXPECT_EQ(Boxes().size(), 1u);  // the reader's message
    EXPECT_EQ(app.GetOpenDocumentCount(), 0);
}

TEST_F(Startup, PrintingFromTheCommandLineEndsTheProgram) {
    const std::string missing = (fonts / "missing.enf").string();
    app.m_args = {"lyrano", "/p", missing};
    app.m_lpCmdLine = "/p " + missing;
    // Even without a file to print, false has to come back, so that the program does not go on
    // into its message loop.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(steps.back(), 14);
}

// A throw anywhere in the handling of a message is reported with the critical-error message
// and the program goes on with the next message.
TEST_F(Startup, AThrowingCommandHandlerIsReportedAndTheLoopGoesOn) {
    int after = 0;
    // Mapped before the start, so both commands have a handler when the messages arrive.
    app.MapCommand(40123, [] { throw std::runtime_error("command"); });
    app.MapCommand(40124, [&] { ++after; });
    ASSERT_TRUE(app.InitInstance());
    HWND frame = app.m_pMainWnd->GetSafeHwnd();
    // As a menu click: the command is posted to the main frame.
    ASSERT_TRUE(::PostMessage(frame, WM_COMMAND, 40123, 0));
    // Posted behind the throwing command, so it can only run if the loop has survived the
    // exception.
    ASSERT_TRUE(::PostMessage(frame, WM_COMMAND, 40124, 0));
    ASSERT_TRUE(ly::PumpUntil([&] { return after == 1; }, 20000));
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ly::LoadStringById(1176).value_or("?"));
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

// A target of posted messages and timers that is not a window.
class Thrower : public ly::MessageTarget {
public:
    int handled = 0;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
        // The timer and WM_APP throw. Other messages are counted, which lets a test see that the
        // loop still delivers.
        if (message == WM_TIMER || message == WM_APP) throw std::runtime_error("handler");
        ++handled;
        return 0;
    }
};

TEST_F(Startup, AThrowingTimerOrPostedMessageIsReportedAndTheLoopGoesOn) {
    ASSERT_TRUE(app.InitInstance());
    Thrower thrower;
    HWND h = thrower.GetSafeHwnd();
    // The timer repeats until it is killed and may throw more than once, so the test below asks
    // for at least two boxes, not exactly two.
    ASSERT_NE(::SetTimer(h, 1, 10), 0u);
    ASSERT_TRUE(ly::PumpUntil([&] { return !script.Records("MessageBox").empty(); }, 20000));
    ::KillTimer(h, 1);
    ASSERT_TRUE(::PostMessage(h, WM_APP, 0, 0));
    // A message that does not throw, behind one that does: its count of 1 marks the end of the
    // sequence.
    ASSERT_TRUE(::PostMessage(h, WM_APP + 1, 0, 0));
    ASSERT_TRUE(ly::PumpUntil([&] { return thrower.handled == 1; }, 20000));
    const auto boxes = script.Records("MessageBox");
    ASSERT_GE(boxes.size(), 2u);
    for (const auto& box : boxes) EXPECT_EQ(box.text, ly::LoadStringById(1176).value_or("?"));
}

TEST_F(Startup, AThrowingPreTranslationIsReportedAndItsMessageIsNotDispatched) {
    ASSERT_TRUE(app.InitInstance());
    Thrower thrower;
    HWND h = thrower.GetSafeHwnd();
    // The handler would count this message if it arrived, so a count of 1 at the end means that
    // only WM_APP + 1 got through.
    app.throwOn = WM_APP + 2;
    ASSERT_TRUE(::PostMessage(h, WM_APP + 2, 0, 0));
    ASSERT_TRUE(::PostMessage(h, WM_APP + 1, 0, 0));
    ASSERT_TRUE(ly::PumpUntil([&] { return thrower.handled >= 1; }, 20000));
    // Empties the queue once more, so that a late delivery would still be counted.
    ly::PumpMessages();
    // Switched off before the checks, so the messages pumped in TearDown do not throw.
    app.throwOn = 0;
    EXPECT_EQ(thrower.handled, 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{ly::LoadStringById(1176).value_or("?")});
}

// A window's timer handler that throws.
class ThrowingWindow : public CWnd {
protected:
    // Runs inside the window's own message handling, so the exception takes a different way out
    // than one from a plain message target.
    void OnTimer(UINT_PTR) override { throw std::runtime_error("timer"); }
};

TEST_F(Startup, AThrowingWindowTimerIsReported) {
    ASSERT_TRUE(app.InitInstance());
    ThrowingWindow window;
    ASSERT_TRUE(
        window.CreateEx(0, AfxRegisterWndClass(0), "timer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ASSERT_NE(window.SetTimer(3, 10, nullptr), 0u);
    ASSERT_TRUE(ly::PumpUntil([&] { return !script.Records("MessageBox").empty(); }, 20000));
    // Stopped before the records are read. The timer may have fired several times by then, so only
    // the first box is looked at.
    window.KillTimer(3);
    EXPECT_EQ(script.Records("MessageBox")[0].text, ly::LoadStringById(1176).value_or("?"));
    // The window has to go before the local object that handles its messages.
    window.DestroyWindow();
}

TEST_F(Startup, TheTimerLibrarysMessagesGoToThePlaybackWindow) {
    ASSERT_TRUE(app.InitInstance());
    CMidiPlayback* playback = CMidiPlayback::Instance();
    ASSERT_NE(playback, nullptr);
    // The numbers are not continuous: 0x50A is missing and serves below as the counterexample.
    for (UINT message : {0x506u, 0x507u, 0x508u, 0x509u, 0x50Bu}) {
        SCOPED_TRACE(message);
        MSG msg{playback->GetSafeHwnd(), message, 0, 0, 0};
        const int before = playback->TakenMessages();
        // TRUE means that the message was consumed here and is not dispatched any further.
        EXPECT_TRUE(app.PreTranslateMessage(&msg));
        EXPECT_EQ(playback->TakenMessages(), before + 1);
        // Such messages can come in quick succession, and idle work must not start after each of
        // them.
        EXPECT_FALSE(app.IsIdleMessage(&msg));
    }
    MSG timer{app.m_pMainWnd->GetSafeHwnd(), WM_TIMER, 1, 0, 0};
    EXPECT_FALSE(app.IsIdleMessage(&timer));
    MSG other{playback->GetSafeHwnd(), 0x50A, 0, 0, 0};
    const int before = playback->TakenMessages();
    app.PreTranslateMessage(&other);
    // Even for the playback window the message number decides: 0x50A is not taken and counts as an
    // ordinary message for idle work.
    EXPECT_EQ(playback->TakenMessages(), before);
    EXPECT_TRUE(app.IsIdleMessage(&other));

    // Posted by the library, they are taken on their way through the loop.
    ASSERT_TRUE(::PostMessage(playback->GetSafeHwnd(), 0x506, 0, 0));
    ly::PumpMessages();
    // The count was read again before 0x50A, which added nothing, so the posted message makes it
    // one more.
    EXPECT_EQ(playback->TakenMessages(), before + 1);
    // The keyboard note map exists from the first pre-translated message; note input is off.
    ASSERT_NE(CMidiKeyboardMap::Instance(), nullptr);
    EXPECT_FALSE(CMidiKeyboardMap::Instance()->IsEnabled());
}

TEST_F(Startup, ExitDeletesTheMidiObjectsBeforeTheTimerLibraryGoes) {
    ASSERT_TRUE(app.InitInstance());
    MSG msg{app.m_pMainWnd->GetSafeHwnd(), WM_NULL, 0, 0, 0};
    // The keyboard map is created by the first pre-translated message. WM_NULL brings that about,
    // so that the exit has a map to delete.
    app.PreTranslateMessage(&msg);
    ASSERT_NE(CMidiKeyboardMap::Instance(), nullptr);
    // The handle is fetched while the library is loaded, because the load count is asked for with
    // it after the exit.
    HMODULE library = GetMidiLibraryModule();
    ASSERT_NE(library, nullptr);
    app.ExitInstance();
    EXPECT_EQ(FakeTimer::beforeFree, 1);
    // Recorded inside the fake's BeforeFreeDll: the MIDI objects were already gone while the
    // library was still loaded.
    EXPECT_TRUE(FakeTimer::singletonsGoneAtBeforeFree);
    EXPECT_TRUE(FakeTimer::loadedAtBeforeFree);
    EXPECT_FALSE(IsMidiLibraryLoaded());
    // A count of zero shows that each load was matched by a release.
    EXPECT_EQ(ly::GetLibraryLoadCount(library), 0);
    EXPECT_EQ(CMidiPlayback::Instance(), nullptr);
    EXPECT_EQ(CMidiPortManager::Instance(), nullptr);
    EXPECT_EQ(CMidiKeyboardMap::Instance(), nullptr);
}

TEST_F(Startup, HelpAboutOpensTheAboutBoxInNormalMode) {
    ASSERT_TRUE(app.InitInstance());
    // Starts at 1, so the final 0 shows both that the step ran and that the box has no timer 1
    // running.
    UINT period = 1;
    script.QueueDialog(
        ly::DialogAnswer(100).Run([&](HWND h) { period = ly::TimerPeriod(h, 1); }).Press(IDOK));
    app.m_pMainWnd->SendMessage(WM_COMMAND, 57664, 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Dialog 100"});
    EXPECT_EQ(period, 0u);
}

// The guard is a template that needs nothing but this member, so a small struct can stand for a
// document.
struct FakeDocument {
    int m_bUiEnabled = 1;
};

TEST(DocumentUiFlagGuard, PutsTheFlagBackHoweverTheScopeEnds) {
    FakeDocument doc;
    {
        DocumentUiFlagGuard<FakeDocument> guard(&doc);
        doc.m_bUiEnabled = 0;
    }
    // Checked after the block, because the guard's destructor is what puts the flag back.
    EXPECT_EQ(doc.m_bUiEnabled, 1);
    try {
        DocumentUiFlagGuard<FakeDocument> guard(&doc);
        doc.m_bUiEnabled = 0;
        // The guard is destroyed while the exception leaves the block, so the flag is back before
        // the handler runs.
        throw std::runtime_error("export failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(doc.m_bUiEnabled, 1);
    // A null document is allowed: neither making nor destroying the guard may touch it.
    DocumentUiFlagGuard<FakeDocument> none(nullptr);
}

}  // namespace startup_test
