// The score view takes the palettes' tools and the edit modes.
#include <gtest/gtest.h>

#include "editing/palette_set.h"
#include "platform/cmdtarget.h"
#include "shell/lyrano_view.h"

namespace lyrano_view_test {

// Reads back what an update handler set.
struct StateUI : CCmdUI {
    int check = -1;
    BOOL enabled = -1;
    void Enable(BOOL on) override { enabled = on; }
    void SetCheck(int c) override { check = c; }
};

StateUI Update(CLyrano4View& view, UINT id) {
    StateUI ui;
    ui.m_nID = id;
    view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui;
}

TEST(ScoreViewCommands, APaletteToolIsChosenInInsertModeAndModesShowTheirCheck) {
    const std::uint32_t mode = g_paletteSet.GetModeFlags();
    CLyrano4View view;
    view.OnCmdMsg(375, CN_COMMAND, nullptr, nullptr);  // Zoom on
    EXPECT_EQ(Update(view, 375).check, 1);
    view.OnCmdMsg(16405, CN_COMMAND, nullptr, nullptr);  // Note 1/16
    EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE, MODE_INSERT);
    EXPECT_EQ(Update(view, 16405).check, 1);
    EXPECT_EQ(Update(view, 375).check, 0);
    // The beams are enabled by the sixteenth; with a quarter they are not.
    EXPECT_EQ(Update(view, 16410).enabled, TRUE);
    view.OnCmdMsg(16403, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(Update(view, 16405).check, 0);
    EXPECT_EQ(Update(view, 16410).enabled, FALSE);

    const bool spacing = g_paletteSet.GetModeFlags() & MODE_AUTO_SPACING;
    view.OnCmdMsg(63505, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(Update(view, 63505).check, spacing ? 0 : 1);
    view.OnCmdMsg(63505, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(Update(view, 63505).check, spacing ? 1 : 0);

    view.OnCmdMsg(33207, CN_COMMAND, nullptr, nullptr);  // Hand
    EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE, MODE_HAND);
    EXPECT_EQ(Update(view, 32834).check, 0);
    g_paletteSet.ResetToolChecks(true);
    g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
}

}  // namespace lyrano_view_test
