// The scanner session and scan acquisition: the states an acquisition walks, capabilities only
// while the source is open, fixed-point values, lists and ranges of allowed values, the error
// box, frame negotiation and cropping, failing and cancelled transfers, the feeder scan, and whole
// pages from SANE's test backend.
#include <gtest/gtest.h>

#include "images/grey_levels.h"
#include "images/scan_acquire.h"
#include "images/twain_session.h"
#include "platform/interaction.h"
#include "tests/support/fake_scanner.h"
#include "tests/support/sane_test_backend.h"
#include "tests/support/test_support.h"

namespace scan_session_test {

// Forgets the session's hooks and chosen source when a test ends.
struct SessionGuard {
    std::vector<int> states;
    // The observer holds a pointer to this object, so a guard must not be copied or moved while
    // the hook is set. The state in force when the guard is created is not recorded, only later
    // changes.
    SessionGuard() {
        TwainSetStateObserver([this](int s) { states.push_back(s); });
    }
    // The tests declare the guard after the fake scanner, so it is destroyed first and the hooks
    // are gone before the device. Without the reset a later test would inherit hooks, source and
    // failure.
    ~SessionGuard() {
        TwainSetStateObserver({});
        TwainSetTransferObserver({});
        TwainSetDefaultSource("");
        TwainClearFailure();
    }
};

std::vector<std::string> BoxTexts(const ly::ScriptedInteractions& script) {
    std::vector<std::string> texts;
    for (const auto& box : script.Records("MessageBox")) texts.push_back(box.text);
    return texts;
}

TEST(TwainSession, AScanWalksTheStatesUpToSevenAndBackToOne) {
    lytest::FakeScanner scanner;
    SessionGuard guard;
    ly::ScriptedInteractions script;
    ASSERT_EQ(TwainGetState(), 1);
    ly::ImageHandle page = nullptr;
    // The second argument asks for the source's own interface, the last one for grey instead of
    // black and white.
    ASSERT_EQ(ScanPage(nullptr, false, &page, true), 0);
    // The starting state 1 is absent because the observer hears only changes. On the way down 6 is
    // skipped: the finished transfer goes from 7 straight to 5.
    EXPECT_EQ(guard.states, (std::vector<int>{2, 3, 4, 5, 6, 7, 5, 4, 3, 2, 1}));
    EXPECT_EQ(scanner.state.open, 0);
    EXPECT_TRUE(BoxTexts(script).empty());
    ly::FreeImageHandle(&page);
}

TEST(TwainSession, ACapabilityIsSetOnlyWhileTheSourceIsOpen) {
    lytest::FakeScanner scanner;
    SessionGuard guard;
    ly::ScriptedInteractions script;
    EXPECT_FALSE(TwainSetXResolution(600));  // state 1
    ASSERT_EQ(ScanOpenSession(nullptr, true), 0);
    ASSERT_EQ(TwainGetState(), 4);
    EXPECT_TRUE(TwainSetXResolution(600));
    // Enabling moves the session from state 4 to 5, where setting is refused just as before
    // opening. The device therefore keeps 600, and the close has to come all the way down from 5
    // to 1.
    ASSERT_TRUE(TwainEnableSource(nullptr));
    EXPECT_FALSE(TwainSetXResolution(150));  // state 5
    EXPECT_DOUBLE_EQ(scanner.state.numbers["resolution"], 600);
    ScanCloseSession();
    EXPECT_EQ(TwainGetState(), 1);
    EXPECT_EQ(BoxTexts(script), std::vector<std::string>(2, "Attempt to set capability outside State 4."));
    EXPECT_EQ(script.Records("MessageBox")[0].caption, "TWAIN Error");
}

TEST(TwainSession, FixedPointKeepsTheWholePartLowAndTheFractionHigh) {
    // -1.5 is stored as its floor plus a positive fraction: whole part -2, which is 0xFFFE in 16
    // bits, and 32768 / 65536 = 0.5. Likewise 8.5 becomes 0x80000008.
    const struct {
        double value;
        std::uint32_t whole;
        std::uint32_t fraction;
    } cases[] = {
        {300, 300, 0}, {299.5, 299, 32768}, {8.5, 8, 32768}, {0.25, 0, 16384}, {-1.5, 0xFFFE, 32768},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToFix32(c.value), c.whole | (c.fraction << 16)) << c.value;
        EXPECT_DOUBLE_EQ(FromFix32(ToFix32(c.value)), c.value);
    }
    // Rounded to the nearest 1/65536, away from zero.
    EXPECT_EQ(ToFix32(1.0 / 131072), 1u << 16);
}

TEST(TwainSession, OnlyRequestedValuesBelowThirtyTwoAreInCommon) {
    // The mask allows 0, 2 and 8, so the list shares 0 and 2 with it. They are written back to the
    // front of the same array in ascending order, not in list order, and their number is returned.
    int values[] = {40, 2, -1, 0, 33, 1};
    EXPECT_EQ(TwainPickSupported((1u << 0) | (1u << 2) | (1u << 8), 6, values), 2);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 2);
    // If shift counts were taken modulo 32, 32 would act as 0 and -31 as 1, and the full mask
    // would let both through.
    int none[] = {32, -31};
    EXPECT_EQ(TwainPickSupported(0xFFFFFFFFu, 2, none), 0);
}

TEST(TwainSession, ARangeClampsAndAListGivesItsNearestItem) {
    lytest::FakeScanner scanner;
    SessionGuard guard;
    ly::ScriptedInteractions script;
    ASSERT_EQ(ScanOpenSession(nullptr, true), 0);
    // Depth 12 is equally far from 8 and 16 and goes to the lower one; 13 is 3 from 16 and 5 from
    // 8. Brightness reaches the device as a tenth, so -150 gives -15, and a contrast of 5000 ends
    // at the limit of 100.
    const struct {
        unsigned capability;
        int value;
        const char* option;
        double kept;
    } cases[] = {
        {ICAP_XRESOLUTION, 2000, "resolution", 1200},
        {ICAP_XRESOLUTION, 10, "resolution", 50},
        {ICAP_BITDEPTH, 4, "depth", 1},
        {ICAP_BITDEPTH, 12, "depth", 8},
        {ICAP_BITDEPTH, 13, "depth", 16},
        {ICAP_BRIGHTNESS, -150, "brightness", -15},
        {ICAP_CONTRAST, 5000, "contrast", 100},
    };
    for (const auto& c : cases) {
        // An adjusted value still counts as success (0), so a caller who needs the value really
        // kept has to read it back.
        EXPECT_EQ(TwainSetCapability(c.capability, c.value), 0) << c.option << " " << c.value;
        EXPECT_DOUBLE_EQ(scanner.state.numbers[c.option], c.kept) << c.option << " " << c.value;
    }
    TwainContainer depth;
    ASSERT_EQ(TwainGetCapability(ICAP_BITDEPTH, &depth), 0);
    EXPECT_EQ(depth.type, TWON_ENUMERATION);
    EXPECT_EQ(depth.values, (std::vector<int>{1, 8, 16}));
    // A capability the device lacks.
    EXPECT_EQ(TwainSetCapability(ICAP_AUTOBRIGHT, 1), 1);
    ScanCloseSession();
    EXPECT_TRUE(BoxTexts(script).empty());
}

TEST(TwainSession, PixelTypesAreNegotiatedAgainstTheDevicesModes) {
    lytest::FakeScanner scanner;
    SessionGuard guard;
    // The argument carries one bit for each TWPT_ code. The failure is cleared between the checks
    // so that a step number read later comes from the call under test.
    EXPECT_EQ(TwainNegotiatePixelType(1u << TWPT_GRAY), 0);  // not open
    EXPECT_EQ(TwainGetFailure().step, 7);
    TwainClearFailure();
    scanner.state.modes = {"Gray"};
    scanner.state.constraints["depth"].values = {8};
    ASSERT_EQ(ScanOpenSession(nullptr, true), 0);
    TwainClearFailure();
    EXPECT_NE(TwainNegotiatePixelType(1u << TWPT_GRAY), 0);
    // An empty request is answered with 1, whereas a request that shares nothing with the device
    // gives 0 and records step 13.
    EXPECT_EQ(TwainNegotiatePixelType(0), 1);
    EXPECT_EQ(TwainNegotiatePixelType((1u << TWPT_RGB) | (1u << TWPT_BW)), 0);
    EXPECT_EQ(TwainGetFailure().step, 13);
    ScanCloseSession();
    // One bit of grey stands for black and white.
    scanner.state.constraints["depth"].values = {1, 8};
    ASSERT_EQ(ScanOpenSession(nullptr, false), 0);
    // The device offers only the mode Gray, so black and white is reached by keeping that mode and
    // lowering the depth to 1, which the new list allows.
    EXPECT_NE(TwainNegotiatePixelType(1u << TWPT_BW), 0);
    EXPECT_EQ(scanner.state.mode, "Gray");
    EXPECT_DOUBLE_EQ(scanner.state.numbers["depth"], 1);
    ScanCloseSession();
}

TEST(TwainSession, TheErrorBoxNamesTheStepAndForSourceStepsTheCodes) {
    lytest::FakeScanner scanner;
    scanner.state.devices.clear();
    SessionGuard guard;
    ly::ScriptedInteractions script;
    // With no device listed the open returns -3, falls back to state 1 and leaves its failure
    // recorded for the text built afterwards. It shows no box itself: the single one counted below
    // comes from TwainErrorBox.
    EXPECT_EQ(ScanOpenSession(nullptr, true), -3);
    EXPECT_EQ(TwainGetState(), 1);
    EXPECT_EQ(TwainErrorText("Open failed."),
              "Open failed.\nSource Manager operation failed\nRC:   TWRC_FAILURE\n"
              "CC:   TWCC_NODS (No Data Source)");
    TwainClearFailure();
    // This failure is a wrong session state, not a source operation, so its text gets one line and
    // no RC or CC codes.
    EXPECT_EQ(TwainNegotiatePixelType(1), 0);
    EXPECT_EQ(TwainErrorText("Scan failed."), "Scan failed.\nTWAIN session not in State 4 (Source Open)");
    TwainErrorBox("Scan failed.");
    ASSERT_EQ(script.Records("MessageBox").size(), 1u);
    EXPECT_EQ(script.Records("MessageBox")[0].caption, "TWAIN Error");
    EXPECT_EQ(TwainConditionCode(), TWCC_SEQERROR);  // nothing loaded
}

// The device keeps whole inches only: 8.5 in is kept as 8, raised to 9, and the 9-inch scan is
// cropped to 8.5 inches. A source whose name marks it as WIA gets no read-back and no crop.
TEST(ScanAcquisition, AFrameTheSourceRoundsIsWidenedAndTheScanCropped) {
    const struct {
        const char* source;
        int width;
        int height;
    } cases[] = {{"fake:0", 850, 1100}, {"WIA-fake", 800, 1100}};
    for (const auto& c : cases) {
        lytest::FakeScanner scanner;
        scanner.state.devices = {{c.source, "Fake", "Flatbed"}};
        // 8.5 inches arrive as 215.9 mm and are kept as 8 * 25.4 = 203.2 mm. The 1e-9 stops an
        // exact 9 inches from dropping to 8 when the division comes out a hair low.
        scanner.state.roundLength = [](double mm) { return std::floor(mm / 25.4 + 1e-9) * 25.4; };
        scanner.state.inkEvery = 20;
        SessionGuard guard;
        TwainSetDefaultSource(c.source);
        AddScanCapability(kScanXResolution, 100);
        AddScanCapability(kScanYResolution, 100);
        AddScanCapability(kScanBitDepth, 8);
        AddScanCapability(99, 1);  // ignored
        AddScanFrame(0, 0, 8.5, 11);
        ASSERT_EQ(GetPendingScanSettings().size(), 4u);
        ly::ImageHandle page = nullptr;
        // At 100 dpi the 9-inch scan is 900 pixels wide and is cut to 850. Under the WIA name the
        // 8 inches kept by the device stand, hence 800.
        ASSERT_EQ(ScanPage(nullptr, false, &page, true), 0) << c.source;
        EXPECT_EQ(ly::GetImageWidth(*page), c.width) << c.source;
        EXPECT_EQ(ly::GetImageHeight(*page), c.height) << c.source;
        EXPECT_EQ(ly::GetImageBitCount(*page), 8);
        EXPECT_EQ(ly::GetHandleResolution(page).x, 100);
        EXPECT_TRUE(GetPendingScanSettings().empty());
        ly::FreeImageHandle(&page);
    }
}

TEST(ScanAcquisition, TheCropStaysInsideTheScanAndNeedsAnAreaToScale) {
    // Pixels per inch are the scan size over the actual frame, taken for each axis on its own. In
    // the second case that is 900 / 10 = 90 and 1100 / 11 = 100, so x = 1 * 90, y = 2 * 100, width
    // = 4 * 90 and height = 4 * 100. The last two actual frames have no width or no height, which
    // leaves nothing to divide by.
    const struct {
        TwainFrame requested;
        TwainFrame actual;
        bool crops;
        ScanCrop crop;
    } cases[] = {
        {{0, 0, 8.5, 11}, {0, 0, 9, 11}, true, {0, 0, 850, 1100}},
        {{1, 2, 5, 6}, {0, 0, 10, 11}, true, {90, 200, 360, 400}},
        // The source moved the left and top edges inward: nothing is cut from the scan's start.
        {{0, 0, 8, 10}, {1, 1, 9, 11}, true, {0, 0, 900, 1100}},
        {{0, 0, 8, 10}, {2, 0, 2, 11}, false, {}},
        {{0, 0, 8, 10}, {0, 3, 9, 3}, false, {}},
    };
    for (const auto& c : cases) {
        ScanCrop crop;
        ASSERT_EQ(ComputeScanCrop(900, 1100, c.requested, c.actual, &crop), c.crops);
        if (!c.crops) continue;
        EXPECT_EQ(crop.x, c.crop.x);
        EXPECT_EQ(crop.y, c.crop.y);
        EXPECT_EQ(crop.width, c.crop.width);
        EXPECT_EQ(crop.height, c.crop.height);
    }
}

// No page, the session back in state 1 and the device free, whatever went wrong; with the
// source's own interface asked for, a broken image is reported.
TEST(ScanAcquisition, BrokenDevicesGiveNoPageAndLeaveNoSessionOpen) {
    const struct {
        const char* what;
        std::function<void(lytest::FakeScannerState&)> setUp;
        bool showInterface;
        std::size_t boxes;
    } cases[] = {
        {"no scanner library", [](auto& s) { s.installed = false; }, false, 0},
        {"no scanner", [](auto& s) { s.devices.clear(); }, false, 0},
        {"the device does not start", [](auto& s) { s.startable = false; }, false, 0},
        {"fewer bytes than promised", [](auto& s) { s.deliveredBytes = 5000; }, false, 0},
        {"fewer bytes, own interface", [](auto& s) { s.deliveredBytes = 5000; }, true, 1},
        {"a size of 0", [](auto& s) { s.emptyImage = true; }, false, 0},
        {"70000 lines promised", [](auto& s) { s.promisedLines = 70000; }, false, 0},
    };
    for (const auto& c : cases) {
        lytest::FakeScanner scanner;
        c.setUp(scanner.state);
        SessionGuard guard;
        ly::ScriptedInteractions script;
        AddScanFrame(0, 0, 1, 1);
        ly::ImageHandle page = nullptr;
        EXPECT_EQ(ScanPage(nullptr, c.showInterface, &page, true), -1) << c.what;
        EXPECT_EQ(page, nullptr) << c.what;
        EXPECT_EQ(TwainGetState(), 1) << c.what;
        EXPECT_EQ(scanner.state.open, 0) << c.what;
        // The queued frame has to be dropped on failure too, or the next scan would be made with
        // it.
        EXPECT_TRUE(GetPendingScanSettings().empty()) << c.what;
        EXPECT_EQ(script.Records("MessageBox").size(), c.boxes) << c.what;
    }
}

TEST(ScanAcquisition, ACancelInTheMiddleGivesNoPageAndTheNextScanWorks) {
    lytest::FakeScanner scanner;
    SessionGuard guard;
    ly::ScriptedInteractions script;
    int asked = 0;
    // Returning false cancels: the first call sees 1 < 2 and goes on, the second sees 2 < 2 and
    // stops the transfer.
    TwainSetTransferObserver([&] { return ++asked < 2; });
    ly::ImageHandle page = nullptr;
    // The own interface is requested because a broken transfer shows a box in that mode, so the
    // empty list below really tells a cancel from a failure.
    EXPECT_EQ(ScanPage(nullptr, true, &page, false), -1);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(TwainGetState(), 1);
    EXPECT_TRUE(BoxTexts(script).empty());  // a cancel is no failure
    // The counter is already at its limit, so an observer left in place would cancel the next scan
    // as well.
    TwainSetTransferObserver({});
    ASSERT_EQ(ScanPage(nullptr, true, &page, false), 0);
    EXPECT_EQ(ly::GetImageBitCount(*page), 1);
    ly::FreeImageHandle(&page);
}

TEST(ScanAcquisition, AGreyFeederScanIsWrittenAsABlackAndWhiteGroup4Page) {
    lytest::FakeScanner scanner;
    scanner.state.inkEvery = 10;
    SessionGuard guard;
    lytest::TempDir dir;
    const std::string file = (dir / "~scantmp.tif").string();
    AddScanCapability(kScanXResolution, 100);
    AddScanCapability(kScanYResolution, 100);
    AddScanFrame(0, 0, 2, 3);
    ASSERT_EQ(ScanAdfPages(nullptr, file.c_str(), false, true), 0);
    ly::ImageHandle page = nullptr;
    // Pages are counted from 1. The 2 x 3 inch frame at 100 dpi gives 200 x 300 pixels, and set
    // bits stand for paper in the converted page.
    ASSERT_EQ(ly::LoadPageHandle(file.c_str(), 1, &page), 0);
    EXPECT_EQ(ly::GetImageBitCount(*page), 1);
    EXPECT_EQ(ly::GetImageWidth(*page), 200);
    EXPECT_EQ(ly::GetImageHeight(*page), 300);
    // A tenth of the rows are ink, the rest paper.
    EXPECT_NEAR(ly::SetBitRatio(*page), 0.9, 0.01);
    ly::FreeImageHandle(&page);
}

// Select Source lists the devices; the one picked is opened by the next scans.
TEST(TwainSession, TheSourcePickedInSelectSourceIsOpenedNext) {
    lytest::FakeScanner scanner;
    scanner.state.devices = {{"fake:0", "Fake", "Flatbed"}, {"fake:1", "Fake", "Sheetfed"}};
    SessionGuard guard;
    ly::ScriptedInteractions script;
    // The answer is queued before the call because the dialog takes it from the script. Index 1
    // counts from 0 and picks the second device, fake:1.
    script.QueueDialog(ly::DialogAnswer(20790).Select(1000, 1).Press(IDOK));
    ASSERT_TRUE(TWAIN_SelectImageSource(nullptr));
    EXPECT_EQ(TwainGetDefaultSource(), "fake:1");
    EXPECT_EQ(TwainGetState(), 1);
    const auto shown = script.Records("Dialog");
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(ScanOpenSession(nullptr, true), 0);
    ScanCloseSession();
    // Being the first entry in the log, this also shows that the dialog listed the devices without
    // opening fake:0.
    EXPECT_EQ(scanner.state.log.front(), "open fake:1");
    // Cancel keeps the choice.
    script.QueueDialog(ly::DialogAnswer(20790).Press(IDCANCEL));
    EXPECT_FALSE(TWAIN_SelectImageSource(nullptr));
    EXPECT_EQ(TwainGetDefaultSource(), "fake:1");
}

TEST(ScanAcquisition, TheScannerLibraryCountsAsInstalledWhenItLoads) {
    lytest::FakeScanner scanner;
    EXPECT_TRUE(IsTwainInstalled());
    scanner.state.installed = false;
    // The second answer follows the change at once, so the first one must not be remembered
    // between calls.
    EXPECT_FALSE(IsTwainInstalled());
}

// SANE's test backend: a Letter-wide strip at 300 dpi in black and white and in grey, a cancel in
// the middle, and the next scan.
TEST(ScanAcquisition, SanesTestBackendScansAPageIn1BitAndGrey) {
    lytest::SaneTestBackend backend;
    SessionGuard guard;
    ly::ScriptedInteractions script;
    ASSERT_TRUE(IsTwainInstalled());
    for (const bool grey : {false, true}) {
        // A scan uses up the queued settings, so they are added again in each round.
        AddScanCapability(kScanXResolution, 300);
        AddScanCapability(kScanYResolution, 300);
        if (grey) AddScanCapability(kScanBitDepth, 8);
        AddScanFrame(0, 0, 8.5, 2);
        ly::ImageHandle page = nullptr;
        ASSERT_EQ(ScanPage(nullptr, false, &page, grey), 0) << grey;
        // Whole millimetres on the device; the scan is cropped back to the inches asked for.
        EXPECT_NEAR(ly::GetImageWidth(*page), 2550, 2) << grey;
        EXPECT_NEAR(ly::GetImageHeight(*page), 600, 2) << grey;
        EXPECT_EQ(ly::GetImageBitCount(*page), grey ? 8 : 1);
        EXPECT_EQ(ly::GetHandleResolution(page).y, 300);
        ly::FreeImageHandle(&page);
    }
    int asked = 0;
    // The third call returns false and cancels. The observer is removed before the last scan,
    // which shows that the backend can be used again after a cancel.
    TwainSetTransferObserver([&] { return ++asked < 3; });
    ly::ImageHandle page = nullptr;
    EXPECT_EQ(ScanPage(nullptr, false, &page, true), -1);
    TwainSetTransferObserver({});
    EXPECT_EQ(TwainGetState(), 1);
    ASSERT_EQ(ScanPage(nullptr, false, &page, true), 0);
    ly::FreeImageHandle(&page);
    EXPECT_TRUE(BoxTexts(script).empty());
}

}  // namespace scan_session_test
