// The page view's own commands: the mode toggles and tool keys, the view options saved with the
// score, the voices, the graphical controllers, the layout modes and Page Setup.
#include <gtest/gtest.h>

#include <cstdint>

#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "operations/properties.h"
#include "platform/checked_message_box.h"
#include "platform/desktop.h"
#include "score/score.h"
#include "shell/lyrano_view.h"
#include "shell/main_frame.h"
#include "shell/status_bar.h"
#include "tests/shell/score_app.h"

namespace view_commands_test {

struct ViewCommands : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = nullptr;
    CScoreEditor* editor = nullptr;
    std::uint32_t savedMode = 0;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        if (HasFatalFailure()) return;
        savedMode = g_paletteSet.GetModeFlags();
        g_paletteSet.ResetToolChecks(true);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, MODE_INSERT);
        doc = OpenMadeScore("etude.enf", 3);
        ASSERT_NE(doc, nullptr);
        view = FirstView(doc);
        ASSERT_NE(view, nullptr);
        editor = view->GetEditor();
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override {
        g_paletteSet.ResetToolChecks(true);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, savedMode);
        lytest::FramedApp::TearDown();
    }
    void Send(UINT id) {
        view->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    static std::uint32_t Exclusive() { return g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE; }
    bool Marked(UINT id) { return lytest::CommandMarked(*view, id); }
};

// Select (and Zoom) pressed twice return to the mode before the first press; when Select was
// itself the mode saved, the second press ends in Insert.
TEST_F(ViewCommands, ModeTogglesReturnToTheModeBefore) {
    Send(32836);  // Delete by Group
    Send(32855);
    EXPECT_EQ(Exclusive(), MODE_SELECT);
    EXPECT_TRUE(Marked(32855));
    Send(32855);
    EXPECT_EQ(Exclusive(), MODE_DELETE_BY_GROUP);
    EXPECT_TRUE(Marked(32836));

    Send(32855);  // Select on, saving Delete by Group
    Send(375);    // Zoom on, saving Select
    Send(375);    // back to Select
    EXPECT_EQ(Exclusive(), MODE_SELECT);
    Send(32855);  // the saved mode is Select itself
    EXPECT_EQ(Exclusive(), MODE_INSERT);
}

// The Dot key chooses the Dot tool in Insert mode; pressed again it swaps inserting and
// deleting dots, and back.
TEST_F(ViewCommands, DotKeySwapsInsertingAndDeletingDots) {
    Send(32836);
    Send(32848);
    EXPECT_EQ(g_paletteSet.GetCurrentTool(), 16432);
    EXPECT_EQ(Exclusive(), MODE_INSERT);
    Send(32848);
    EXPECT_EQ(Exclusive(), MODE_DELETE_BY_GROUP);
    Send(32848);
    EXPECT_EQ(Exclusive(), MODE_INSERT);
    // Esc: Properties with no tool.
    Send(2);
    EXPECT_EQ(Exclusive(), MODE_PROPERTIES);
    EXPECT_EQ(g_paletteSet.GetCurrentTool(), 0);
}

// The beam key cycles Right, Middle, Left only while a flagged note value is chosen; the
// cluster key goes to Cluster and back to the note value.
TEST_F(ViewCommands, BeamAndClusterKeys) {
    Send(16401);  // half note: no beams
    Send(32850);
    EXPECT_FALSE(g_paletteSet.IsToolCheckedAndEnabled(16410));
    Send(16404);  // eighth
    const int expected[] = {16410, 16411, 16412, 16410};
    for (int beam : expected) {
        Send(32850);
        EXPECT_TRUE(g_paletteSet.IsToolCheckedAndEnabled(beam)) << beam;
    }
    Send(32879);
    EXPECT_TRUE(g_paletteSet.IsToolCheckedAndEnabled(16409));
    Send(32879);
    EXPECT_FALSE(g_paletteSet.IsToolCheckedAndEnabled(16409));
    EXPECT_TRUE(g_paletteSet.FindCheckedTool(16400, 16408) != 0);
}

// Lyrics hidden: the Lyric tool is disabled, the radio moves, and the document is modified
// (the preference is saved with the score). The other document preferences mark it too.
TEST_F(ViewCommands, DocumentPreferencesMarkTheDocumentModified) {
    EXPECT_TRUE(lytest::CommandEnabled(*view, 16530));
    struct Case {
        UINT id;
        int preference;
        int value;
    };
    const Case cases[] = {{63544, 8247, 1}, {63541, 8240, 2}, {32960, 8252, 0}, {32770, 8321, 1}};
    for (const Case& c : cases) {
        doc->SetModifiedFlag(FALSE);
        Send(c.id);
        EXPECT_EQ(view->DocumentPreference(c.preference), c.value) << c.id;
        EXPECT_TRUE(doc->IsModified()) << c.id;
        EXPECT_EQ(Marked(c.id), c.value != 0) << c.id;
    }
    EXPECT_FALSE(lytest::CommandEnabled(*view, 16530));
    EXPECT_FALSE(Marked(63543));
    Send(63543);
    EXPECT_TRUE(lytest::CommandEnabled(*view, 16530));
    Send(32770);
    EXPECT_EQ(view->DocumentPreference(8321), 0);
    // Error measures are shown by default; the switch turned them off.
    EXPECT_FALSE(doc->GetPreferenceBool(8252));
}

// Velocity chosen twice: the line view on, then off. While a graph shows, the tools step
// aside; going from filled to line view and back to invisible brings the tool back.
TEST_F(ViewCommands, ControllersToggleAndKeepTheTools) {
    Send(16403);
    ASSERT_EQ(g_paletteSet.GetCurrentTool(), 16403);
    Send(32988);
    EXPECT_EQ(editor->GetControllerDisplay(), 0x13);
    EXPECT_TRUE(editor->ShowsVelocity());
    EXPECT_TRUE(Marked(32988));
    EXPECT_EQ(g_paletteSet.GetCurrentTool(), 0);
    Send(32982);  // filled view
    Send(32983);  // line view again
    Send(32988);
    EXPECT_EQ(editor->GetControllerDisplay() & 0x0F, 0);
    EXPECT_FALSE(editor->ShowsVelocity());
    EXPECT_FALSE(Marked(32988));
    EXPECT_EQ(g_paletteSet.GetCurrentTool(), 16403);
    EXPECT_EQ(Exclusive(), MODE_INSERT);
    // Tempo while velocity is hidden: tempo in the line view.
    Send(32989);
    EXPECT_EQ(editor->GetControllerDisplay(), 0x23);
    EXPECT_TRUE(editor->ShowsTempo());
    EXPECT_TRUE(Marked(32983));
}

// The voice colouring is a program setting; Voice Color opens the four voices under its
// button and the one chosen becomes current.
TEST_F(ViewCommands, VoiceColouringAndTheVoiceMenu) {
    Send(117);
    EXPECT_EQ(app.GetSettingDword(160) & 3, 2u);
    EXPECT_TRUE(Marked(117));
    EXPECT_FALSE(lytest::CommandEnabled(*view, 32839));
    Send(33189);  // coloured: Voice Visibility goes to black
    EXPECT_EQ(app.GetSettingDword(160) & 3, 0u);
    Send(33189);
    EXPECT_EQ(app.GetSettingDword(160) & 3, 1u);
    EXPECT_TRUE(lytest::CommandEnabled(*view, 32839));

    script.Queue("PopupMenu", 302);
    Send(32839);
    EXPECT_EQ(Exclusive(), MODE_VOICE);
    EXPECT_EQ(editor->GetCurrentVoice(), 3);
    const auto menus = script.Records("PopupMenu");
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_NE(menus[0].text.find("owner-drawn 3"), std::string::npos) << menus[0].text;
    Send(304);
    EXPECT_EQ(editor->GetCurrentVoice(), 5);
}

// Hidden Symbols: the hint shows while its preference is on; ticking "Do not display" turns it
// off, and the second time nothing shows.
TEST_F(ViewCommands, HiddenSymbolsHintCanBeTurnedOff) {
    app.SetPreferenceBool(1061, true);
    script.QueueDialog(ly::DialogAnswer(ly::kCheckedBoxTemplate).Check(ly::kCheckedBoxCheck).Press(IDOK));
    Send(33159);
    EXPECT_TRUE(g_paletteSet.GetModeFlags() & MODE_HIDDEN_SYMBOLS);
    EXPECT_TRUE(Marked(33159));
    ASSERT_EQ(script.Records("CheckedMessageBox").size(), 1u);
    EXPECT_FALSE(app.GetPreferenceBool(1061));
    Send(33159);
    EXPECT_FALSE(g_paletteSet.GetModeFlags() & MODE_HIDDEN_SYMBOLS);
    Send(33159);
    EXPECT_EQ(script.Records("CheckedMessageBox").size(), 1u);
}

// The layout modes go to the score and the status bar's icons.
TEST_F(ViewCommands, LayoutModes) {
    const UINT ids[] = {905, 903, 902, 904};
    const int modes[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        Send(ids[i]);
        EXPECT_EQ(doc->GetScore()->GetLayoutMode(), modes[i]) << ids[i];
        EXPECT_EQ(frame->StatusBar().GetViewMode(), modes[i]) << ids[i];
        EXPECT_TRUE(Marked(ids[i]));
    }
}

// Page Setup runs in the full-page view and comes back to the main view when it was applied.
TEST_F(ViewCommands, PageSetupRunsInTheFullPageView) {
    bool fullPage = false;
    script.QueueDialog(ly::DialogAnswer().Run([&](HWND) { fullPage = view->IsFullPageView(); }).Press(IDOK));
    Send(32818);
    EXPECT_TRUE(fullPage);
    EXPECT_FALSE(view->IsFullPageView());
}

}  // namespace view_commands_test

namespace view_commands_test {

// The voice menu's items as the view draws them, written to test-output/voice-menu.png: the
// chosen voice ticked, the highlighted one in the selection colours, a swatch of each voice's
// colour at the right.
TEST_F(ViewCommands, VoiceMenuItemsAreDrawnWithTheirSwatches) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_MENU;
    mis.itemID = 300;
    mis.itemData = 1;
    view->SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    // At least 64 pixels, and room for "Voice 4" between the check and the swatch.
    EXPECT_GE(mis.itemWidth, 64u);
    const int width = static_cast<int>(mis.itemWidth) + 4;
    const int height = static_cast<int>(mis.itemHeight);
    ASSERT_EQ(height, ::GetSystemMetrics(SM_CYMENU));
    CDC memory;
    ASSERT_TRUE(ly::CreateMemoryDC(memory, width, height * 5));
    memory.FillSolidRect(0, 0, width, height * 5, ::GetSysColor(COLOR_MENU));
    app.SetPreferenceDword(1554, RGB(200, 0, 0));
    for (int voice = 1; voice <= 5; ++voice) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_MENU;
        dis.itemID = 299 + static_cast<UINT>(voice);
        dis.itemData = static_cast<ULONG_PTR>(voice);
        dis.itemState = (voice == 1 ? ODS_CHECKED : 0) | (voice == 3 ? ODS_SELECTED : 0);
        dis.hDC = memory.m_hDC;
        dis.rcItem = RECT{0, (voice - 1) * height, width, voice * height};
        view->SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    }
    // Voice 1's swatch holds its colour, just inside the right end.
    EXPECT_EQ(memory.GetPixel(width - 2 - height / 2, height / 2), RGB(200, 0, 0));
    // The highlighted item is filled with the selection colour at its left.
    EXPECT_EQ(memory.GetPixel(1, 2 * height + height / 2), ::GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_TRUE(ly::SaveDCAsPng(memory, (lytest::OutputDir() / "voice-menu.png").string()));
}

}  // namespace view_commands_test
