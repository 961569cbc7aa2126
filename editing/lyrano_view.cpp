/*
 * Routes edit commands to g_paletteSet, which holds the selected tool and the mode flags; the view
 * keeps no copy of either. The constructor pairs each command with a handler that changes those
 * flags and an update handler that reads them back for the check mark. Palette tools share one
 * range handler, which selects the tool and then switches to insert mode.
 */
#include "editing/lyrano_view.h"

#include "editing/palette_set.h"
#include "operations/properties.h"

IMPLEMENT_DYNCREATE(CLyrano4View, CView)

namespace {
constexpr UINT kInsert = 32834;
constexpr UINT kDeleteByGroup = 32836;
constexpr UINT kSelect = 32855;
constexpr UINT kZoom = 375;
constexpr UINT kNudge = 32957;
constexpr UINT kProperties = 33186;
constexpr UINT kHand = 33207;
constexpr UINT kAutoSpacing = 63505;
constexpr UINT kAutoBeaming = 63506;
constexpr int kLyricTool = 16530;
constexpr int kLyricsHiddenPreference = 8247;
}  // namespace

CLyrano4View::CLyrano4View() {
    MapCommandRange(kFirstTool, kLastToolCommand, [this](UINT id) { OnPaletteTool(id); });
    MapUpdateUIRange(kFirstTool, kLastToolCommand, [this](CCmdUI* ui) { OnUpdatePaletteTool(ui); });

    // Modes chosen outright, and the three that toggle back to the mode before.
    const std::pair<UINT, std::uint32_t> chosen[] = {{kInsert, MODE_INSERT},
                                                     {kDeleteByGroup, MODE_DELETE_BY_GROUP},
                                                     {kProperties, MODE_PROPERTIES},
                                                     {kHand, MODE_HAND}};
    for (const auto& entry : chosen) {
        const UINT id = entry.first;
        const std::uint32_t mode = entry.second;
        // Captures mode by value, because the handler runs after the loop variable is gone.
        MapCommand(id, [mode] {
            g_paletteSet.SetExclusiveMode(mode);
            g_paletteSet.RefreshToolCursor();
        });
        MapUpdateUI(id, [mode](CCmdUI* ui) { ui->SetCheck((g_paletteSet.GetModeFlags() & mode) != 0); });
    }
    const std::pair<UINT, std::uint32_t> toggled[] = {
        {kSelect, MODE_SELECT}, {kZoom, MODE_ZOOM}, {kNudge, MODE_NUDGE}};
    for (const auto& entry : toggled) {
        const UINT id = entry.first;
        const std::uint32_t mode = entry.second;
        MapCommand(id, [mode] {
            g_paletteSet.ToggleMode(mode);
            g_paletteSet.RefreshToolCursor();
        });
        MapUpdateUI(id, [mode](CCmdUI* ui) { ui->SetCheck((g_paletteSet.GetModeFlags() & mode) != 0); });
    }
    const std::pair<UINT, std::uint32_t> switches[] = {{kAutoSpacing, MODE_AUTO_SPACING},
                                                       {kAutoBeaming, MODE_AUTO_BEAMING}};
    for (const auto& entry : switches) {
        const UINT id = entry.first;
        const std::uint32_t bit = entry.second;
        MapCommand(id, [bit] {
            // Flips one bit: if it is set, the first argument is the bit and the second 0; if it
            // is clear, the reverse. The cursor choice does not depend on these bits, so no
            // refresh follows.
            g_paletteSet.SetModeFlags(g_paletteSet.GetModeFlags() & bit, ~g_paletteSet.GetModeFlags() & bit);
        });
        MapUpdateUI(id, [bit](CCmdUI* ui) { ui->SetCheck((g_paletteSet.GetModeFlags() & bit) != 0); });
    }
}

void CLyrano4View::OnDraw(CDC*) {}

void CLyrano4View::OnPaletteTool(UINT id) {
    // SelectTool toggles, so choosing a checked tool unchecks it.
    g_paletteSet.SelectTool(static_cast<int>(id));
    // SelectTool may have run a modal options dialog, so the focus is claimed after it.
    SetFocus();
    g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, MODE_INSERT);
    // SelectTool refreshed the cursor under the old mode; insert mode can call for another one.
    g_paletteSet.RefreshToolCursor();
}

void CLyrano4View::OnUpdatePaletteTool(CCmdUI* ui) {
    const int id = static_cast<int>(ui->m_nID);
    ui->SetCheck(g_paletteSet.IsToolCheckedAndEnabled(id));
    bool enabled = (g_paletteSet.GetToolState(id) & TOOL_ENABLED) != 0;
    // Only greys the tool: the check mark above is already set from the tool state.
    if (id == kLyricTool)
        if (auto* owner = dynamic_cast<IPropertiesOwner*>(GetDocument()))
            if (owner->GetPreferenceInt(kLyricsHiddenPreference) == 1) enabled = false;
    ui->Enable(enabled);
}
