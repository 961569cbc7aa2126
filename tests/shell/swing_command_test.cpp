// Playback > Swing on a score document: the MIDI document's style toggles between swing and none.
#include <gtest/gtest.h>

#include "midi/model/midi.h"
#include "midi/model/notegroup.h"
#include "platform/menu.h"
#include "platform/stringtable.h"
#include "tests/shell/score_app.h"

namespace swing_command_test {

// The same number identifies the command, its menu item and its prompt string.
constexpr UINT kSwing = 32794;

// Records what an update handler sets instead of changing a menu. The initial -1 differs from TRUE
// and FALSE, so a handler that never made the call fails the comparison.
struct StateUI : CCmdUI {
    int check = -1;
    BOOL enabled = -1;
    void Enable(BOOL on) override { enabled = on; }
    void SetCheck(int c) override { check = c; }
};

StateUI Update(CCmdTarget& target) {
    StateUI ui;
    ui.m_nID = kSwing;
    target.OnCmdMsg(kSwing, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui;
}

// Gives -1 both when there is no MIDI document and when it has no style.
int StyleKind(const CLyrano4Doc& doc) {
    const CMidiNoteGroup* style = doc.GetMidi() ? doc.GetMidi()->GetStyle() : nullptr;
    return style ? style->GetKind() : -1;
}

struct SwingCommand : lytest::FramedApp {};

TEST_F(SwingCommand, TogglesTheSwingStyleAndShowsItAsChecked) {
    CLyrano4Doc* doc = OpenMadeScore("etude.enf", 1);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetMidi(), nullptr);
    struct Step {
        int kind;  // the style after the command: 18 swing, -1 none
        int check;
    };
    EXPECT_EQ(Update(*doc).enabled, TRUE);
    EXPECT_EQ(Update(*doc).check, 0);
    // The third step shows that swing can be switched on again after it was removed.
    for (const Step& step : {Step{18, 1}, Step{-1, 0}, Step{18, 1}}) {
        EXPECT_TRUE(doc->OnCmdMsg(kSwing, CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(StyleKind(*doc), step.kind);
        const StateUI ui = Update(*doc);
        EXPECT_EQ(ui.enabled, TRUE);
        EXPECT_EQ(ui.check, step.check);
    }
}

TEST(SwingCommandAlone, ADocumentWithoutItsOwnScoreCannotSwing) {
    CLyrano4Doc doc;
    const StateUI ui = Update(doc);
    EXPECT_EQ(ui.enabled, FALSE);
    EXPECT_EQ(ui.check, 0);
    // Sent although the item is disabled: the handler itself must cope with a document that has no
    // score.
    doc.OnCmdMsg(kSwing, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(StyleKind(doc), -1);
}

// The score view's menu has a Playback popup with the command, and the command its prompt.
TEST(SwingCommandAlone, ThePlaybackMenuOfTheScoreViewHoldsIt) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(129));
    CString title;
    bool found = false;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        // Popups have no command id, so they are found by position and title; the ampersand is
        // part of the title.
        menu.GetMenuString(i, title, MF_BYPOSITION);
        if (title == "&Playback") found = menu.GetSubMenu(int(i)) != nullptr;
    }
    EXPECT_TRUE(found);
    CString text;
    // A search by command also looks inside the submenus, so the item is found from the top-level
    // menu.
    menu.GetMenuString(kSwing, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "S&wing");
    // The newline separates the status bar prompt from the tooltip text. value_or turns a missing
    // string into a failed comparison.
    EXPECT_EQ(ly::LoadStringById(kSwing).value_or(""), "Swing playback\nSwing playback");
}

}  // namespace swing_command_test
