// The start-up splash, the About box with its sound and timer, the "Publisher" credits and
// pictures of the three for people.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/stringtable.h"
#include "shell/about_dlg.h"
#include "shell/splash.h"
#include "tests/performance/playback_rig.h"
#include "tests/support/test_support.h"

namespace about_test {

// The sounds asked for, as "<sound> <flags in hex>".
struct SoundLog {
    // Declared before the guard so that it is built first and destroyed last; the handler writes
    // to it for as long as it is installed.
    std::vector<std::string> played;
    ly::ScopedService<ly::SoundService> guard{[this](const std::string& sound, DWORD flags) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(flags));
        played.push_back(sound + " " + hex);
        // TRUE reports the sound as played. With FALSE the About box would ask a second time and
        // the log would hold an extra line.
        return TRUE;
    }};
};

// The hex sum is 0x40004 + 0x1 + 0x2000 = 0x42005, printed without a prefix.
const std::string kPlay = "resource:200 42005";  // SND_RESOURCE | SND_ASYNC | SND_NOWAIT
// Stopping is a request with an empty sound name and no flags, so only the separating space and
// the 0 remain.
const std::string kStop = " 0";

// A double click on the About box's upper picture, which opens the Publisher dialog.
void DoubleClickTopPicture(HWND about) {
    CRect picture;
    ::GetWindowRect(::GetDlgItem(about, CAboutDlg::kTopPicture), &picture);
    // Ten pixels inside the picture's corner, in screen coordinates. They are converted to the
    // dialog's own because the message is sent to the dialog and not to the picture.
    POINT p{picture.left + 10, picture.top + 10};
    ::ScreenToClient(about, &p);
    ::SendMessage(about, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
}

// The destructor lets go of Shift however the test is left, so that a pressed key does not carry
// over into the tests after it.
struct ShiftReleased {
    ~ShiftReleased() { ly::SetKeyStateForTest(VK_SHIFT, false); }
};

TEST(Splash, OpensAtTheCornerAndClosesAfterThreeSecondsByItsTimer) {
    CSplash splash;
    ASSERT_TRUE(splash.Show());
    ASSERT_TRUE(splash.IsShown());
    CRect rc;
    splash.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(0, 0, 436, 436));
    EXPECT_EQ(ly::TimerPeriod(splash.m_hWnd, CSplash::kTimer), 3000u);
    // Another timer is not its own.
    splash.SendMessage(WM_TIMER, 5, 0);
    EXPECT_TRUE(splash.IsShown());
    // The handle is kept because the window object gives it up on closing, and the timer has to be
    // looked up afterwards.
    const HWND h = splash.m_hWnd;
    // Sending the timer message by hand spares the test the wait of three seconds.
    splash.SendMessage(WM_TIMER, CSplash::kTimer, 0);
    EXPECT_FALSE(splash.IsShown());
    // A period of 0 means that no such timer is running.
    EXPECT_EQ(ly::TimerPeriod(h, CSplash::kTimer), 0u);
    // Closing again does nothing.
    splash.Close();
}

TEST(Splash, StartUpClosesItBeforeItsTime) {
    CSplash splash;
    ASSERT_TRUE(splash.Show());
    const HWND h = splash.m_hWnd;
    // No timer message is sent here: closing directly must destroy the window and end the timer as
    // well.
    splash.Close();
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(ly::TimerPeriod(h, CSplash::kTimer), 0u);
}

TEST(AboutBox, InStartUpModeClosesAfterFifteenSecondsAsWithOk) {
    ly::ScriptedInteractions script;
    SoundLog sounds;
    UINT period = 0;
    bool endedByTimer = false;
    // The answer has to be queued before DoModal, which runs these steps while the box is open.
    // The timer message is sent inside a step so that the test can see at once whether it ended
    // the dialog.
    script.QueueDialog(ly::DialogAnswer(CAboutDlg::kTemplate).Run([&](HWND h) {
        period = ly::TimerPeriod(h, CAboutDlg::kTimer);
        ::SendMessage(h, WM_TIMER, CAboutDlg::kTimer, 0);
        endedByTimer = ly::DialogEnded(h);
    }));
    CAboutDlg about(TRUE);
    // Nothing presses a button, so IDOK can only come from the timer.
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_EQ(period, 15000u);
    EXPECT_TRUE(endedByTimer);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{kPlay, kStop}));
}

TEST(AboutBox, InNormalModeHasNoTimer) {
    ly::ScriptedInteractions script;
    SoundLog sounds;
    // Starts at 1 so that the 0 expected below proves that the step ran and found no timer.
    UINT period = 1;
    script.QueueDialog(ly::DialogAnswer(CAboutDlg::kTemplate)
                           .Run([&](HWND h) { period = ly::TimerPeriod(h, CAboutDlg::kTimer); })
                           .Press(IDCANCEL));
    CAboutDlg about(FALSE);
    EXPECT_EQ(about.DoModal(), IDCANCEL);
    EXPECT_EQ(period, 0u);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{kPlay, kStop}));
}

TEST(AboutBox, ShiftKeepsItSilentAndOkWithShiftReplays) {
    ly::ScriptedInteractions script;
    SoundLog sounds;
    ShiftReleased release;
    bool openAfterShiftOk = false;
    std::vector<std::string> beforeOk;
    script.QueueDialog(ly::DialogAnswer(CAboutDlg::kTemplate)
                           .Run([&](HWND) { beforeOk = sounds.played; })
                           .Press(IDOK)
                           .Run([&](HWND h) {
                               // The first OK came with Shift held and must leave the box open.
                               // Shift is released here, or the next OK would replay the sound
                               // again instead of closing.
                               openAfterShiftOk = !ly::DialogEnded(h);
                               ly::SetKeyStateForTest(VK_SHIFT, false);
                           })
                           .Press(IDOK));
    // Shift must be down before the box opens, because the opening is when the sound is held back.
    ly::SetKeyStateForTest(VK_SHIFT, true);
    CAboutDlg about(TRUE);
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_TRUE(beforeOk.empty());
    EXPECT_TRUE(openAfterShiftOk);
    // The one play comes from OK with Shift, as the log was still empty before it; the stop
    // belongs to the closing.
    EXPECT_EQ(sounds.played, (std::vector<std::string>{kPlay, kStop}));
}

// The chime goes to the audio output of the timer library (where fake devices stand in for the
// machine's, it is counted instead of sounding): the whole sound resource at its own rate.
TEST(AboutBox, TheChimePlaysThroughTheTimerLibrary) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load(1, 0)) << rig.error;
    ly::ScriptedInteractions script;
    // No SoundLog is installed here, since its handler would take the request before it reached
    // the timer library.
    script.QueueDialog(ly::DialogAnswer(CAboutDlg::kTemplate).Press(IDOK));
    CAboutDlg about(FALSE);
    EXPECT_EQ(about.DoModal(), IDOK);
    int frames = 0, rate = 0;
    EXPECT_EQ(rig.test->TakeSounds(&frames, &rate), 1);
    // resources/sounds/200.wav: 9920 frames of 16-bit mono at 16 kHz.
    EXPECT_EQ(frames, 9920);
    // 9920 frames at 16000 a second are 0.62 seconds of sound.
    EXPECT_EQ(rate, 16000);
}

TEST(AboutBox, ASoundThatFailsIsAskedOnceMore) {
    ly::ScriptedInteractions script;
    int calls = 0;
    ly::ScopedService<ly::SoundService> failing([&](const std::string& sound, DWORD) {
        // The request that stops the sound has an empty name and is left out of the count.
        if (!sound.empty()) ++calls;
        return FALSE;
    });
    script.QueueDialog(ly::DialogAnswer(CAboutDlg::kTemplate).Press(IDOK));
    CAboutDlg about(FALSE);
    about.DoModal();
    // The first request and one retry: a sound that keeps failing must not be asked for without
    // end.
    EXPECT_EQ(calls, 2);
}

// Double-clicking the upper picture opens "Publisher"; "Next" pages through the six credit
// pages, the third titled "Developers", the sixth "Music" with its button reading "OK", and the
// sixth "Next" ends it.
TEST(AboutBox, PublisherPagesThroughSixCreditPages) {
    ly::ScriptedInteractions script;
    SoundLog sounds;
    std::vector<std::string> captions;
    std::vector<std::string> buttons;
    std::vector<std::string> firstLines;
    auto look = [&](HWND h) {
        char text[256];
        ::GetWindowText(h, text, sizeof text);
        captions.push_back(text);
        ::GetDlgItemText(h, IDOK, text, sizeof text);
        buttons.push_back(text);
        CString page;
        ::GetDlgItemText(h, CAboutDevelopersDlg::kText, text, sizeof text);
        page = text;
        // Only the first line of the page is kept, up to the carriage return. Without one, find
        // gives npos and substr returns the whole text.
        firstLines.push_back(page.substr(0, page.find('\r')));
    };
    ly::DialogAnswer publisher(CAboutDevelopersDlg::kTemplate);
    publisher.Run(look);
    // One look before the loop and five after a press make the six pages.
    for (int i = 0; i < 5; ++i) publisher.Press(IDOK).Run(look);
    bool ended = false;
    // The sixth press is sent as a message inside a step, so that the end of the dialog can be
    // read right after it.
    publisher.Run([&](HWND h) {
        ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ended = ly::DialogEnded(h);
    });
    script.QueueDialog(publisher);
    // Queued second although the About box opens first, so an answer is picked by its dialog
    // template and not by the order of queueing.
    script.QueueDialog(ly::DialogAnswer(CAboutDlg::kTemplate).Run(DoubleClickTopPicture).Press(IDOK));
    CAboutDlg about(FALSE);
    about.DoModal();
    EXPECT_TRUE(ended);
    ASSERT_EQ(captions.size(), 6u);
    EXPECT_EQ(captions[0], "Publisher");
    EXPECT_EQ(captions[1], "Publisher");
    EXPECT_EQ(captions[2], "Developers");
    EXPECT_EQ(captions[5], "Music");
    EXPECT_EQ(buttons[4], "Next");
    EXPECT_EQ(buttons[5], "OK");
    EXPECT_EQ(firstLines, (std::vector<std::string>{"Lyrano 5.3.4", "Built on free software", "Developers",
                                                    "Music font", "Thanks", "Music"}));
}

TEST(AboutBox, CreditTextsAreStoredInAReversibleForm) {
    const CString text = "Lyrano 5.3.4\nby the developers ~ {mail@example.org}";
    const CString stored = CAboutDevelopersDlg::Scramble(text);
    EXPECT_NE(stored, text);
    EXPECT_EQ(stored.size(), text.size());
    // Line breaks stay as they are, and everything else remains printable ASCII, from the space up
    // to the tilde.
    for (char c : stored) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F));
    EXPECT_EQ(CAboutDevelopersDlg::Unscramble(stored), text);
    // "Ly": L (0x4C) turned by 7, y (0x79) by 10 round the 95 printable characters.
    EXPECT_EQ(stored.substr(0, 2), "S$");
}

// A link that is not empty wins over the shown text. Without one the text is the target, and it
// gets the mailto prefix when an @ stands in it after the first character; "@first" has no name
// before the @ and stays unchanged.
TEST(LinkStatic, OpensItsLinkOrItsTextAsAMailAddress) {
    EXPECT_EQ(CLinkStatic::TargetOf("", "https://lyrano.example"), "https://lyrano.example");
    EXPECT_EQ(CLinkStatic::TargetOf("https://a.example", "shown"), "https://a.example");
    EXPECT_EQ(CLinkStatic::TargetOf("", "team@lyrano.example"), "mailto:team@lyrano.example");
    EXPECT_EQ(CLinkStatic::TargetOf("", "@first"), "@first");
}

// Pictures: test-output/splash.png, about_box.png and publisher.png.
TEST(AboutBox, Screenshot) {
    ly::ScriptedInteractions script;
    SoundLog sounds;
    {
        CSplash splash;
        ASSERT_TRUE(splash.Show());
        // Lets the waiting paint messages run first, so that the picture shows a drawn window.
        ly::PumpMessages();
        EXPECT_TRUE(ly::SaveWindowPicture(splash.m_hWnd, (lytest::OutputDir() / "splash.png").string()));
        splash.Close();
    }
    bool aboutSaved = false;
    bool publisherSaved = false;
    script.QueueDialog(ly::DialogAnswer(CAboutDevelopersDlg::kTemplate).Run([&](HWND h) {
        ly::PumpMessages();
        publisherSaved = ly::SaveWindowPicture(h, (lytest::OutputDir() / "publisher.png").string());
    }));
    script.QueueDialog(ly::DialogAnswer(CAboutDlg::kTemplate)
                           .Run([&](HWND h) {
                               ly::PumpMessages();
                               aboutSaved =
                                   ly::SaveWindowPicture(h, (lytest::OutputDir() / "about_box.png").string());
                               // Publisher opens on top of the About box, so this comes after the
                               // About picture has been saved.
                               DoubleClickTopPicture(h);
                           })
                           .Press(IDOK));
    CAboutDlg about(FALSE);
    about.DoModal();
    EXPECT_TRUE(aboutSaved);
    EXPECT_TRUE(publisherSaved);
}

}  // namespace about_test
