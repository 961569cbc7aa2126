/*
 * Checks the desktop helpers by calling them and comparing the outcome with what the platform
 * functions or the profile store report. Dialogs are answered from a queue, so an answer has to be
 * queued before the call that uses it. Tests that store settings open a scoped profile first and
 * name the entry by a string id. Window rectangles are given relative to the work area, not as
 * fixed screen coordinates.
 */
#include "platform/app_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/interaction.h"
#include "platform/profile.h"
#include "platform/profile_ids.h"
#include "platform/wnd.h"
#include "tests/support/test_support.h"

namespace {

constexpr UINT kWindowRect = 63511;  // "Settings\nWindowRect\n0"
// Above 65535, the largest 16-bit string resource id; SaveBarStateById has to return false for it.
constexpr UINT kMissing = 0xFFFFFF0u;

TEST(AppUtils, FontFamiliesForTextOnly) {
    // An entry that is no font, to show that the call replaces the list instead of adding to it.
    std::vector<CString> list{"stale"};
    ListFontFamilies(list);
    auto has = [&](const char* face) {
        return std::find(list.begin(), list.end(), CString(face)) != list.end();
    };
    EXPECT_FALSE(has("stale"));
    EXPECT_TRUE(has("Arial"));
    EXPECT_TRUE(has("Times New Roman"));
    EXPECT_FALSE(has("Tessel11"));  // a music font is no ANSI text font
}

// A folder chosen gives 1 and its path; a cancelled browser gives 2 and leaves the path.
TEST(AppUtils, BrowseForFolderGivesOneAndTheFolderElseTwo) {
    lytest::TempDir dir;
    std::filesystem::create_directory(dir / "Scans");
    ly::ScriptedInteractions script;
    // Answers are used in the order queued: the first call gets the folder and OK, the second gets
    // Cancel.
    script.QueueDialog(
        ly::DialogAnswer("BrowseForFolder").SetText(14148, (dir / "Scans").string()).Press(IDOK));
    script.QueueDialog(ly::DialogAnswer("BrowseForFolder").Press(IDCANCEL));
    CString path = "/old";
    EXPECT_EQ(BrowseForFolder(24621, path), 1);
    EXPECT_EQ(path, CString((dir / "Scans").string()));
    EXPECT_EQ(BrowseForFolder(24621, path), 2);
    EXPECT_EQ(path, CString((dir / "Scans").string()));
    EXPECT_EQ(script.Records("BrowseForFolder").at(0).caption, "Select Folder");
}

TEST(AppUtils, WorkAreaIsThePrimaryScreensFreePart) {
    RECT area{};
    GetDesktopWorkArea(&area);
    RECT system{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &system, 0));
    // Both go through CRect because a plain RECT has no equality operator.
    EXPECT_EQ(CRect(area), CRect(system));
    EXPECT_FALSE(IsRectEmpty(&area));
}

TEST(AppUtils, WindowRectangleKeptAndRestoredInsideTheWorkArea) {
    ly::ScopedMemoryProfile profile;
    CRect area;
    GetDesktopWorkArea(&area);
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "Kept", WS_OVERLAPPEDWINDOW, area.left + 20, area.top + 30, 200, 120,
                           nullptr, nullptr));
    EXPECT_FALSE(RestoreWindowRectById(kWindowRect, &w));  // nothing stored yet
    ASSERT_TRUE(SaveWindowRectById(kWindowRect, &w));
    RECT stored{};
    ASSERT_TRUE(GetProfileRectById(kWindowRect, stored));
    // Created 200 wide and 120 high at (20, 30), so the right edge is 20 + 200 = 220 and the
    // bottom 30 + 120 = 150 from the work area's corner.
    EXPECT_EQ(CRect(stored), CRect(area.left + 20, area.top + 30, area.left + 220, area.top + 150));

    // Moved and shrunk first, so that a restore which did nothing would fail the comparison below.
    w.MoveWindow(area.left + 5, area.top + 5, 50, 50);
    ASSERT_TRUE(RestoreWindowRectById(kWindowRect, &w));
    CRect now;
    w.GetWindowRect(&now);
    EXPECT_EQ(now, CRect(stored));

    // Partly outside: cut to the work area.
    ASSERT_TRUE(WriteProfileRectById(kWindowRect,
                                     RECT{area.right - 50, area.top + 10, area.right + 150, area.top + 60}));
    ASSERT_TRUE(RestoreWindowRectById(kWindowRect, &w));
    w.GetWindowRect(&now);
    // The stored rectangle is 200 wide with 150 of it past the right edge: 50 remain, and the
    // window is not shifted back inside.
    EXPECT_EQ(now, CRect(area.right - 50, area.top + 10, area.right, area.top + 60));

    // Wholly outside (a screen that is gone): the window stays where it is.
    ASSERT_TRUE(
        WriteProfileRectById(kWindowRect, RECT{area.right + 10, area.top, area.right + 200, area.top + 90}));
    EXPECT_FALSE(RestoreWindowRectById(kWindowRect, &w));
    CRect after;
    w.GetWindowRect(&after);
    EXPECT_EQ(after, now);

    // A maximised window is not stored.
    w.ShowWindow(SW_SHOWMAXIMIZED);
    ASSERT_TRUE(w.IsZoomed());
    EXPECT_FALSE(SaveWindowRectById(kWindowRect, &w));
    w.DestroyWindow();
}

TEST(AppUtils, BarStateUnderTheSectionOfAString) {
    ly::ScopedMemoryProfile profile;
    // Made with new and not deleted here: an MFC frame deletes itself when its window is
    // destroyed, so the pointer must not be used after DestroyWindow.
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Frame"));
    EXPECT_FALSE(SaveBarStateById(kMissing, frame));
    ASSERT_TRUE(SaveBarStateById(184, frame));  // "ControlBars\DefaultToolBar"
    // The summary section is the given name plus "-Summary"; finding it shows that the text of the
    // string, not its number, became the section name.
    EXPECT_TRUE(profile.store().ReadValue("ControlBars\\DefaultToolBar-Summary", "Bars").has_value());
    EXPECT_TRUE(LoadBarStateById(184, frame));
    frame->DestroyWindow();
}

TEST(AppUtils, ClipboardTextRoundTrip) {
    // The escapes are UTF-8 for é and the sharp sign, which Windows-1252 lacks, so a detour
    // through that code page would lose it. The bare line feed must not come back as a CR LF pair.
    ASSERT_TRUE(SetClipboardText("C\xC3\xA9 \xE2\x99\xAF line\nnext"));
    EXPECT_EQ(GetClipboardText(), "C\xC3\xA9 \xE2\x99\xAF line\nnext");
    ASSERT_TRUE(SetClipboardText(""));
    EXPECT_EQ(GetClipboardText(), "");
}

}  // namespace
