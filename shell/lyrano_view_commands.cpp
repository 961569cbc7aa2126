// The page view's modes, tool keys, view options, voices, graphical controllers, layout modes and
// Page Setup.
#include <algorithm>
#include <cstdint>

#include "drawing/draw_context.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "operations/properties.h"
#include "platform/checked_message_box.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "score/score.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"
#include "shell/main_frame.h"
#include "shell/status_bar.h"

namespace {
// Edit modes and switches.
constexpr UINT kInsert = 32834;
constexpr UINT kInsertKey = 32845;
constexpr UINT kDeleteByGroup = 32836;
constexpr UINT kSelect = 32855;
constexpr UINT kZoom = 375;
constexpr UINT kNudge = 32957;
constexpr UINT kProperties = 33186;
constexpr UINT kHand = 33207;
constexpr UINT kEscape = 2;
constexpr UINT kAutoSpacing = 63505;
constexpr UINT kAutoBeaming = 63506;
constexpr UINT kHiddenSymbols = 33159;
// Tool keys.
constexpr UINT kDotKey = 32848;
constexpr UINT kMultipleTieKey = 32849;
constexpr UINT kBeamCycleKey = 32850;
constexpr UINT kClusterKey = 32879;
constexpr UINT kDeleteByGroupKey = 32878;
constexpr int kDotTool = 16432;
constexpr int kMultipleTieTool = 16415;
constexpr int kClusterTool = 16409;
constexpr int kRightBeam = 16410;
constexpr int kMiddleBeam = 16411;
constexpr int kLeftBeam = 16412;
// View options.
constexpr UINT kPartNamesFirst = 63539;
// The offset from the first ID is the value stored in the preference, so these IDs must stay
// consecutive: 63539 stores 0 and 63542 stores 3.
constexpr UINT kPartNamesLast = 63542;
constexpr UINT kShowLyrics = 63543;
constexpr UINT kHideLyrics = 63544;
constexpr UINT kShowActiveStaff = 32918;
constexpr UINT kShowErrorMeasures = 32960;
constexpr UINT kPlayAsWritten = 32770;
constexpr int kPartNamesPreference = 8240;
constexpr int kLyricsHiddenPreference = 8247;
constexpr int kErrorMeasuresPreference = 8252;
constexpr int kPlayAsWrittenPreference = 8321;
constexpr int kActiveStaffPreference = 65;
constexpr int kHiddenSymbolsHintPreference = 1061;
// Voices.
constexpr UINT kBlackVoices = 115;
constexpr UINT kColorByPart = 117;
constexpr UINT kVoiceVisibility = 33189;
constexpr UINT kVoiceColor = 32839;
constexpr UINT kFirstVoiceItem = 300;
// Voice commands count from 300 and voices from 1, so ID 300 is voice 1 and 304 is voice 5, which
// stands for all voices. The popup menu of OnVoiceColor offers 300 to 303.
constexpr UINT kAllVoicesItem = 304;
constexpr int kVoiceColouringSetting = 160;
// The voice number is added to this base, so voice 1 reads setting 1554 and voice 4 reads 1557.
constexpr int kFirstVoiceColourSetting = 1553;
constexpr UINT kVoiceText = 24696;
constexpr UINT kAllVoicesText = 24755;
// Layout modes.
constexpr UINT kLongView = 902;
constexpr UINT kFacing = 903;
constexpr UINT kHorizontal = 904;
constexpr UINT kVertical = 905;
// The same command is sent both to open and to close the scan window, so callers test
// IsScanWindowVisible() before sending it.
constexpr UINT kScanWindowCommand = 288;
// Graphical controllers.
constexpr UINT kControllerInvisible = 32980;
// The four IDs from 32980 to 32983 map to display values 0 to 3 by subtraction and must stay
// consecutive.
constexpr UINT kControllerLineView = 32983;
constexpr UINT kVelocityController = 32988;
constexpr UINT kTempoController = 32989;
// Pages and the undo list.
constexpr UINT kPageSetup = 32818;
constexpr UINT kFullPageView = 34109;
constexpr UINT kMainView = 33199;
constexpr UINT kRedoList = 34111;
constexpr UINT kRedo = 57644;
constexpr UINT kHiddenSymbolsHint = 132;
constexpr UINT kApplicationTitle = 0xE000;

// The colouring sits in the low two bits of its setting: 0, 1 and 2 match the commands 115, 116
// and 117 in that order. Without program settings the answer is 0, the black voices.
int VoiceColouring() {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings ? static_cast<int>(settings->GetSettingDword(kVoiceColouringSetting) & 3) : 0;
}

// The preference ID of OWNER, or null.
const CPropertyItem* PreferenceItem(const IPropertiesOwner* owner, int id) {
    // A null owner gives null, which lets callers pass the result of a failed dynamic_cast
    // straight in.
    const CPropertySet* set = owner ? owner->GetPreferenceSet() : nullptr;
    return set ? set->Find(id) : nullptr;
}

// A tick like the system check mark in the square RECT.
void DrawCheckMark(CDC& dc, const CRect& rect, COLORREF colour) {
    CPen pen(PS_SOLID, 2, colour);
    // The old pen is put back before the function ends, because a GDI pen must not be deleted
    // while it is still selected into a device context.
    CPen* old = dc.SelectObject(&pen);
    const int s = rect.Height();
    // Both axes scale with the height, and multiplying before dividing keeps the integer rounding
    // small. For a height of 16 the points lie at (4, 8), (6, 10) and (12, 5) from the top left
    // corner.
    const POINT tick[] = {{rect.left + s / 4, rect.top + s / 2},
                          {rect.left + s * 5 / 12, rect.top + s * 2 / 3},
                          {rect.left + s * 3 / 4, rect.top + s / 3}};
    dc.Polyline(tick, 3);
    dc.SelectObject(old);
}
}  // namespace

// Binds the view's command IDs to lambdas that run later, when a command arrives or a menu item
// needs its state. They read the palette set, settings, document or editor afresh on each call, so
// the marks follow the real state and no copy has to be kept in step. Since m_pEditor may be null,
// handlers that use it test it first.
void CLyrano4View::MapViewCommands() {
    // Modes chosen outright, the three that toggle back to the mode before, and two switches;
    // each shows its check mark while its bit is on.
    enum Kind { kChosen, kToggled, kSwitch };
    // One row per command: the bit it works on and how it changes that bit. Two IDs may share a
    // bit, as the two Insert commands do, and then both show the mark together.
    struct ModeCommand {
        UINT id;
        std::uint32_t bit;
        Kind kind;
    };
    const ModeCommand modes[] = {{kInsert, MODE_INSERT, kChosen},
                                 {kInsertKey, MODE_INSERT, kChosen},
                                 {kDeleteByGroup, MODE_DELETE_BY_GROUP, kChosen},
                                 {kProperties, MODE_PROPERTIES, kChosen},
                                 {kHand, MODE_HAND, kChosen},
                                 {kSelect, MODE_SELECT, kToggled},
                                 {kZoom, MODE_ZOOM, kToggled},
                                 {kNudge, MODE_NUDGE, kToggled},
                                 {kAutoSpacing, MODE_AUTO_SPACING, kSwitch},
                                 {kAutoBeaming, MODE_AUTO_BEAMING, kSwitch}};
    for (const ModeCommand& command : modes) {
        // Copied into locals so that the lambdas capture plain values; the table itself is gone
        // once this function returns.
        const std::uint32_t bit = command.bit;
        const Kind kind = command.kind;
        MapCommand(command.id, [this, bit, kind] {
            if (kind == kSwitch) {
                // The first argument is the mask of bits to change and the second their new
                // values. The inverted flags, cut down to this bit, give the bit when it was off
                // and 0 when it was on, and the other modes stay as they are.
                g_paletteSet.SetModeFlags(bit, ~g_paletteSet.GetModeFlags() & bit);
            } else {
                if (kind == kChosen)
                    g_paletteSet.SetExclusiveMode(bit);
                else
                    g_paletteSet.ToggleMode(bit);
                // Only a change of mode refreshes the cursor; the two switches leave the current
                // mode alone.
                RefreshToolCursor();
            }
            UpdateAllViews(kHintAll);
        });
        MapUpdateUI(command.id, [bit, kind](CCmdUI* ui) {
            const bool on = (g_paletteSet.GetModeFlags() & bit) != 0;
            if (kind == kSwitch)
                ui->SetCheck(on);
            else
                ui->SetRadio(on);
        });
    }
    // Esc: Properties, every tool unchecked.
    MapCommand(kEscape, [this] {
        g_paletteSet.SetExclusiveMode(MODE_PROPERTIES);
        g_paletteSet.ResetToolChecks(true);
        RefreshToolCursor();
    });

    // Hidden Symbols: the first time it goes on, a hint the user may turn off.
    MapCommand(kHiddenSymbols, [this] {
        // Worked out before the flag is flipped, because the hint below belongs only to switching
        // on.
        const bool on = (g_paletteSet.GetModeFlags() & MODE_HIDDEN_SYMBOLS) == 0;
        g_paletteSet.SetModeFlags(MODE_HIDDEN_SYMBOLS, on ? MODE_HIDDEN_SYMBOLS : 0);
        IPropertiesOwner* settings = ly::GetWritableProgramSettings();
        if (on && ly::PreferenceBoolOr(settings, kHiddenSymbolsHintPreference, false)) {
            int check = 0;
            ShowCheckedMessageBox(kApplicationTitle, kHiddenSymbolsHint, 30, MB_ICONINFORMATION, &check);
            // Ticking the box in the message stores false, so the hint stays away from then on;
            // left unticked, the preference remains true.
            settings->SetPreferenceBool(kHiddenSymbolsHintPreference, check == 0);
        }
        RefreshToolCursor();
        // The pages are laid out again before the redraw, so that the views paint the new layout
        // and not the old one.
        Repaginate();
        if (m_hWnd) Invalidate(TRUE);
        UpdateAllViews(kHintAll);
    });
    MapUpdateUI(kHiddenSymbols,
                [](CCmdUI* ui) { ui->SetRadio((g_paletteSet.GetModeFlags() & MODE_HIDDEN_SYMBOLS) != 0); });

    // The Dot and Multiple Tie keys choose their tool in Insert mode; pressed again they swap
    // inserting and deleting.
    for (const auto& [key, tool] :
         {std::pair{kDotKey, kDotTool}, std::pair{kMultipleTieKey, kMultipleTieTool}})
        MapCommand(key, [this, tool = tool] {
            // One reading of the flags serves the whole decision, so the swap below is worked out
            // from the state before the key press.
            const std::uint32_t mode = g_paletteSet.GetModeFlags();
            if (g_paletteSet.GetCurrentTool() != tool) {
                // Clearing the old checks has to come before SelectTool, or the new tool's check
                // would be wiped as well.
                g_paletteSet.ResetToolChecks(true);
                g_paletteSet.SelectTool(tool);
                g_paletteSet.SetExclusiveMode(MODE_INSERT);
            } else if (mode & (MODE_INSERT | MODE_DELETE_BY_GROUP)) {
                // Both bits are in the mask and each takes its opposite value: with only Insert
                // on, the result is only Delete by Group, and the next press reverses it.
                g_paletteSet.SetModeFlags(MODE_INSERT | MODE_DELETE_BY_GROUP,
                                          ~mode & (MODE_INSERT | MODE_DELETE_BY_GROUP));
            } else {
                // The tool is already chosen but another mode, such as Select, is on; the key then
                // returns to inserting with the same tool.
                g_paletteSet.SetExclusiveMode(MODE_INSERT);
            }
            RefreshToolCursor();
        });
    // With a flagged note value chosen: Right, Middle, Left beam in turn.
    MapCommand(kBeamCycleKey, [this] {
        // Without a checked tool in the range 16404 to 16408 the key does nothing.
        if (!g_paletteSet.FindCheckedTool(16404, 16408)) return;
        // Right is the start of the cycle and also what follows Left, so no separate test for Left
        // is needed.
        int next = kRightBeam;
        if (g_paletteSet.IsToolCheckedAndEnabled(kRightBeam))
            next = kMiddleBeam;
        else if (g_paletteSet.IsToolCheckedAndEnabled(kMiddleBeam))
            next = kLeftBeam;
        g_paletteSet.SelectTool(next);
        RefreshToolCursor();
    });
    // Cluster, or back from it to the last note value.
    MapCommand(kClusterKey, [this] {
        // The searched range ends at the Cluster tool itself, so the second test decides whether
        // Cluster is the one in use.
        if (g_paletteSet.FindCheckedTool(16400, kClusterTool) &&
            g_paletteSet.IsToolCheckedAndEnabled(kClusterTool))
            g_paletteSet.SelectTool(g_paletteSet.m_nLastNoteOrRest);
        else
            g_paletteSet.SelectTool(kClusterTool);
        RefreshToolCursor();
        UpdateAllViews(kHintAll);
    });
    // Delete by Group; pressed in it, the tool steps aside and comes back.
    MapCommand(kDeleteByGroupKey, [this] {
        // The first press enters the mode and keeps the tool. Further presses alternate: with a
        // tool chosen it is saved and unchecked, with none the saved one returns.
        if ((g_paletteSet.GetModeFlags() & MODE_DELETE_BY_GROUP) == 0) {
            g_paletteSet.SetExclusiveMode(MODE_DELETE_BY_GROUP);
        } else if (g_paletteSet.GetCurrentTool()) {
            // The state must be saved before the checks are reset, otherwise there would be no
            // tool left to bring back.
            g_paletteSet.SaveToolState();
            g_paletteSet.ResetToolChecks(true);
        } else {
            g_paletteSet.RestoreToolState();
        }
        RefreshToolCursor();
        UpdateAllViews(kHintAll);
    });

    // View > Part Names and Lyrics: document preferences, saved with the score.
    MapCommandRange(kPartNamesFirst, kPartNamesLast, [this](UINT id) {
        SetDocumentPreference(kPartNamesPreference, static_cast<int>(id - kPartNamesFirst));
        UpdateAllViews(kHintAll);
    });
    MapUpdateUIRange(kPartNamesFirst, kPartNamesLast, [this](CCmdUI* ui) {
        ui->SetRadio(DocumentPreference(kPartNamesPreference) ==
                     static_cast<int>(ui->m_nID - kPartNamesFirst));
    });
    MapCommandRange(kShowLyrics, kHideLyrics, [this](UINT id) {
        // The preference records that lyrics are hidden, so Show Lyrics stores 0. A document
        // lacking this preference reads as 0 too, and then Show Lyrics carries the mark.
        SetDocumentPreference(kLyricsHiddenPreference, id == kHideLyrics ? 1 : 0);
        Repaginate();
        UpdateAllViews(kHintAll);
    });
    MapUpdateUIRange(kShowLyrics, kHideLyrics, [this](CCmdUI* ui) {
        ui->SetRadio(DocumentPreference(kLyricsHiddenPreference) == (ui->m_nID == kHideLyrics ? 1 : 0));
    });
    MapCommand(kShowActiveStaff, [this] {
        // Unlike the part names and lyrics, this is a program preference: it holds across scores
        // and does not mark the document as modified.
        if (IPropertiesOwner* settings = ly::GetWritableProgramSettings())
            settings->SetPreferenceBool(kActiveStaffPreference,
                                        !settings->GetPreferenceBool(kActiveStaffPreference));
        UpdateAllViews(kHintAll);
    });
    MapUpdateUI(kShowActiveStaff, [](CCmdUI* ui) {
        ui->SetCheck(ly::PreferenceBoolOr(ly::GetProgramSettings(), kActiveStaffPreference, false));
    });
    MapCommand(kShowErrorMeasures, [this] {
        SetDocumentPreference(kErrorMeasuresPreference, DocumentPreference(kErrorMeasuresPreference) ? 0 : 1);
        UpdateAllViews(kHintAll);
    });
    MapUpdateUI(kShowErrorMeasures,
                [this](CCmdUI* ui) { ui->SetCheck(DocumentPreference(kErrorMeasuresPreference) != 0); });
    MapCommand(kPlayAsWritten, [this] {
        // Only the value 1 counts as on, here and in the check mark; any other value turns to 1.
        // The preference is stored before the score is recalculated, and the views are told last.
        SetDocumentPreference(kPlayAsWrittenPreference,
                              DocumentPreference(kPlayAsWrittenPreference) == 1 ? 0 : 1);
        if (CScore* score = GetScore()) {
            score->UpdateMidiSystems();
            score->RecomputeAllTimes();
        }
        if (m_pEditor) m_pEditor->UpdateAfterEdit();
        UpdateAllViews(kHintAll);
    });
    MapUpdateUI(kPlayAsWritten,
                [this](CCmdUI* ui) { ui->SetCheck(DocumentPreference(kPlayAsWrittenPreference) == 1); });

    // View > Voices: the colouring, the current voice and its menu of swatches.
    MapCommandRange(kBlackVoices, kColorByPart, [this](UINT id) {
        // Replaces the low two bits and keeps bits 2 to 15. With 5 stored, Color by Part gives 4 |
        // 2 = 6, which VoiceColouring() reads as 2.
        if (IPropertiesOwner* settings = ly::GetWritableProgramSettings())
            settings->SetSettingDword(
                kVoiceColouringSetting,
                (settings->GetSettingDword(kVoiceColouringSetting) & 0xFFFC) | (id - kBlackVoices));
        ShowVoiceButtons();
        UpdateAllViews(kHintAll);
    });
    MapUpdateUIRange(kBlackVoices, kColorByPart, [](CCmdUI* ui) {
        ui->SetRadio(static_cast<UINT>(VoiceColouring()) + kBlackVoices == ui->m_nID);
    });
    MapCommand(kVoiceVisibility, [this] {
        // Goes through the command route so that the range handler above does the storing and
        // refreshing. Any colouring, by part included, turns to black, and black turns to
        // colouring 1.
        OnCmdMsg(VoiceColouring() ? kBlackVoices : kBlackVoices + 1, CN_COMMAND, nullptr, nullptr);
    });
    MapCommand(kVoiceColor, [this] { OnVoiceColor(); });
    MapUpdateUI(kVoiceColor, [](CCmdUI* ui) {
        ui->SetCheck((g_paletteSet.GetModeFlags() & MODE_VOICE) != 0);
        // The voice colour button works only with colouring 1; black voices and colouring by part
        // leave it disabled.
        ui->Enable(VoiceColouring() == 1);
    });
    MapCommandRange(kFirstVoiceItem, kAllVoicesItem, [this](UINT id) {
        if (!m_pEditor) return;
        m_pEditor->SetCurrentVoice(static_cast<int>(id - kFirstVoiceItem + 1));
        ShowVoiceButtons();
    });
    MapUpdateUIRange(kFirstVoiceItem, kAllVoicesItem, [this](CCmdUI* ui) {
        ui->Enable(m_pEditor != nullptr);
        ui->SetRadio(m_pEditor &&
                     m_pEditor->GetCurrentVoice() == static_cast<int>(ui->m_nID - kFirstVoiceItem + 1));
    });

    // View > Layout: how the pages are laid side by side.
    // Long View shows a check, the other three a radio mark.
    for (const auto& [id, mode] : {std::pair{kHorizontal, 0}, std::pair{kVertical, 1}, std::pair{kFacing, 2},
                                   std::pair{kLongView, 3}}) {
        // The init-capture copies the mode into the lambda, since C++17 does not allow a
        // structured binding to be captured directly.
        MapCommand(id, [this, mode = mode] { ChooseLayoutMode(mode); });
        MapUpdateUI(id, [this, mode = mode](CCmdUI* ui) {
            const CScore* score = GetScore();
            const bool current = score && score->GetLayoutMode() == mode;
            // Items stay enabled even without a score; in that case none of them is marked, and
            // ChooseLayoutMode returns without doing anything.
            ui->Enable(TRUE);
            if (mode == 3)
                ui->SetCheck(current);
            else
                ui->SetRadio(current);
        });
    }

    // Playback > Graphical Controller: its display, and which controller it shows.
    MapCommandRange(kControllerInvisible, kControllerLineView, [this](UINT id) {
        // SetControllerDisplay uses the editor without testing it, so the test has to be made
        // here.
        if (!m_pEditor) return;
        SetControllerDisplay(static_cast<int>(id - kControllerInvisible));
        if (m_hWnd) Invalidate(TRUE);
    });
    MapUpdateUIRange(kControllerInvisible, kControllerLineView, [this](CCmdUI* ui) {
        ui->Enable(m_pEditor != nullptr);
        ui->SetRadio(m_pEditor && (m_pEditor->GetControllerDisplay() & 0x0F) ==
                                      static_cast<int>(ui->m_nID - kControllerInvisible));
    });
    MapCommandRange(kVelocityController, kTempoController, [this](UINT id) {
        // The graph belongs to the lower pane, so the command acts on that pane's editor even when
        // it reaches another view.
        CLyrano4View* lower = GetLowerPane();
        if (lower && lower->m_pEditor) lower->ChooseController(id == kVelocityController ? 1 : 2);
    });
    MapUpdateUIRange(kVelocityController, kTempoController, [this](CCmdUI* ui) {
        if (!m_pEditor) {
            ui->Enable(FALSE);
            return;
        }
        // The flags behind ShowsVelocity() and ShowsTempo() are derived from the display byte, so
        // they are brought up to date before the mark is read from them.
        SyncControllerFlags();
        ui->SetRadio(ui->m_nID == kVelocityController ? m_pEditor->ShowsVelocity() : m_pEditor->ShowsTempo());
    });

    // File > Page Setup, in the full-page view.
    MapCommand(kPageSetup, [this] {
        // Any view but the lower pane passes the command on and stops; the lower pane finds itself
        // here and carries on. With no lower pane nothing happens.
        if (CLyrano4View* lower = GetLowerPane(); lower != this) {
            if (lower) lower->OnCmdMsg(kPageSetup, CN_COMMAND, nullptr, nullptr);
            return;
        }
        if (!m_pEditor) return;
        // The full-page view is entered before Page Setup opens. Main View follows only if
        // PageSetup() returns true; otherwise the view stays in full-page view.
        OnCmdMsg(kFullPageView, CN_COMMAND, nullptr, nullptr);
        SaveLayoutFlag();
        const bool done = m_pEditor->PageSetup();
        UpdateAllViews(kHintAll);
        ShowScanWindowAfterLayout();
        if (done) OnCmdMsg(kMainView, CN_COMMAND, nullptr, nullptr);
    });
    // Main View leaves the full-page view.
    MapUpdateUI(kMainView, [this](CCmdUI* ui) { ui->Enable(IsFullPageView()); });
    MapCommand(kRedoList, [this] {
        if (CMainFrame* frame = GetMainFrame()) frame->ShowUndoRedoList(static_cast<int>(kRedo), this);
    });
    MapUpdateUI(kRedoList, [this](CCmdUI* ui) {
        CLyrano4Doc* doc = GetDocument();
        ui->Enable(doc && doc->GetUndoList()->CanRedo());
    });
}

// Reads by the stored type: a 'b' item comes back as 0 or 1, others as their integer. A missing
// document or preference gives 0, so callers cannot tell it from a stored 0.
int CLyrano4View::DocumentPreference(int id) const {
    const auto* owner = dynamic_cast<const IPropertiesOwner*>(GetDocument());
    const CPropertyItem* item = PreferenceItem(owner, id);
    if (!item) return 0;
    return item->GetTypeCode() == 'b' ? (owner->GetPreferenceBool(id) ? 1 : 0) : owner->GetPreferenceInt(id);
}

// Writes by the type the item already has, so a boolean item takes any nonzero value as true. An
// unknown ID is ignored and leaves the document unmodified; once an item is found, the document is
// known to exist.
void CLyrano4View::SetDocumentPreference(int id, int value) {
    CLyrano4Doc* doc = GetDocument();
    auto* owner = dynamic_cast<IPropertiesOwner*>(doc);
    const CPropertyItem* item = PreferenceItem(owner, id);
    if (!item) return;
    if (item->GetTypeCode() == 'b')
        owner->SetPreferenceBool(id, value != 0);
    else
        owner->SetPreferenceInt(id, value);
    // Document preferences are saved with the score.
    doc->SetModifiedFlag(TRUE);
}

// The editor lays out the pages when there is one; otherwise the score does it directly.
void CLyrano4View::Repaginate() {
    if (m_pEditor)
        m_pEditor->RepaginateAfterEdit();
    else if (CScore* score = GetScore())
        score->Paginate(nullptr);
}

void CLyrano4View::ShowVoiceButtons() {
    CMainFrame* frame = GetMainFrame();
    // The second argument only says whether voices are coloured at all, so colourings 1 and 2 both
    // pass 1.
    if (frame && m_pEditor)
        frame->SetVoiceButtons(m_pEditor->GetCurrentVoice(), VoiceColouring() != 0 ? 1 : 0);
}

// Enters Voice mode if it is not on yet, then opens the menu of four voices below the toolbar
// button. The choice comes back as commands 300 to 303 and is handled by the voice range in
// MapViewCommands.
void CLyrano4View::OnVoiceColor() {
    if ((g_paletteSet.GetModeFlags() & MODE_VOICE) == 0) {
        g_paletteSet.SetExclusiveMode(MODE_VOICE);
        RefreshToolCursor();
    }
    // An idle pass updates the command states now, so the button shows its check before the menu's
    // own message loop takes over.
    if (CWinApp* app = AfxGetApp()) app->OnIdle(0);
    if (!m_pEditor || !m_hWnd) return;
    CMenu menu;
    if (!menu.CreatePopupMenu()) return;
    for (UINT voice = 1; voice <= 4; ++voice) {
        UINT flags = MF_OWNERDRAW;
        if (m_pEditor->GetCurrentVoice() == static_cast<int>(voice)) flags |= MF_CHECKED;
        // For an owner-drawn item the last argument is not text but item data: the voice number,
        // which OnDrawItem gets back as itemData.
        menu.AppendMenu(flags, kFirstVoiceItem + voice - 1,
                        reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(voice)));
    }
    CRect button;
    if (CMainFrame* frame = GetMainFrame()) button = frame->GetVoiceColorButtonRect();
    menu.TrackPopupMenu(TPM_LEFTBUTTON, button.left, button.bottom, this);
    menu.DestroyMenu();
}

void CLyrano4View::OnMeasureItem(int ctlId, LPMEASUREITEMSTRUCT mis) {
    if (mis) {
        const int height = ::GetSystemMetrics(SM_CYMENU);
        // 64 pixels, or wider when the widest caption needs it between the check and the swatch.
        int width = 64;
        // Measuring the text needs a device context of the window; without a window the 64 pixels
        // stand.
        if (m_hWnd) {
            CClientDC dc(this);
            CString format;
            format.LoadString(kVoiceText);
            CString widest;
            widest.Format(format.c_str(), 4);
            // One item height is reserved at each end, for the check and the swatch, plus 4 for
            // the margins. With a height of 20 and a caption of 60 pixels the width is 60 + 40 + 4
            // = 104.
            width = std::max(width, static_cast<int>(dc.GetTextExtent(widest).cx) + 2 * height + 4);
        }
        mis->itemWidth = static_cast<UINT>(width);
        mis->itemHeight = static_cast<UINT>(height);
    }
    CScrollZoomView::OnMeasureItem(ctlId, mis);
}

void CLyrano4View::OnDrawItem(int ctlId, LPDRAWITEMSTRUCT dis) {
    // Only menu items carrying a voice number from 1 to 5 are drawn here; everything else, a null
    // pointer included, goes to the base class.
    if (!dis || dis->CtlType != ODT_MENU || dis->itemData < 1 || dis->itemData > 5) {
        CScrollZoomView::OnDrawItem(ctlId, dis);
        return;
    }
    CDC* target = CDC::FromHandle(dis->hDC);
    if (!target) return;
    CDC& dc = *target;
    CRect item(dis->rcItem);
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const COLORREF text = selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : ::GetSysColor(COLOR_MENUTEXT);
    dc.FillSolidRect(&item, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    item.DeflateRect(2, 2);
    // Taken after the margin is removed, so an item 20 pixels high gives squares of 16 for the
    // check and the swatch.
    const int side = item.Height();
    if (dis->itemState & ODS_CHECKED)
        DrawCheckMark(dc, CRect(item.left, item.top, item.left + side, item.bottom), text);
    const int voice = static_cast<int>(dis->itemData);
    CString caption;
    if (voice == 5) {
        caption.LoadString(kAllVoicesText);
    } else {
        CString format;
        format.LoadString(kVoiceText);
        caption.Format(format.c_str(), voice);
    }
    // The caption gets what lies between the two squares, whether or not the item is checked, so
    // captions line up.
    CRect label(item.left + side, item.top, item.right - side, item.bottom);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(text);
    dc.DrawText(caption, &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // The voice's colour, sunk into the item's right end.
    // The voices' colours are among the drawing colours of the preferences.
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    const int setting = voice == 5 ? ly::kDefaultColourSetting : kFirstVoiceColourSetting + voice;
    const COLORREF colour = settings ? settings->GetPreferenceDword(setting) : 0;
    CRect swatch(item.right - side, item.top, item.right, item.bottom);
    // Three fills, each a pixel smaller on two sides, make the sunken edge: shadow remains at the
    // left and top, highlight at the right and bottom. A square of 16 leaves 14 by 14 for the
    // colour.
    dc.FillSolidRect(&swatch, ::GetSysColor(COLOR_3DSHADOW));
    swatch.DeflateRect(1, 1, 0, 0);
    dc.FillSolidRect(&swatch, ::GetSysColor(COLOR_3DHILIGHT));
    swatch.DeflateRect(0, 0, 1, 1);
    dc.FillSolidRect(&swatch, colour);
}

// Stores the mode in the score, shows it in the status bar, then opens or closes the scan window
// to suit. The views are told last, when the window arrangement is settled.
void CLyrano4View::ChooseLayoutMode(int mode) {
    CScore* score = GetScore();
    if (!score) return;
    score->SetLayoutMode(mode);
    CMainFrame* frame = GetMainFrame();
    if (frame) {
        frame->StatusBar().SetViewMode(mode);
        frame->StatusBar().UpdateIcons();
    }
    if (m_hWnd) Invalidate(TRUE);
    if (mode == 3) {
        // The long view gives the upper pane up for the floating scan view window.
        if (m_nPaneCount == 2 && !IsScanWindowVisible()) {
            // The request flag remembers that Long View opened the scan window. Both panes get it
            // before the command is sent, so either one can later close the window.
            m_bScanRequest = 1;
            if (CLyrano4View* other = GetOtherPane(); other && other != this) other->m_bScanRequest = 1;
            if (frame) frame->SendMessage(WM_COMMAND, kScanWindowCommand);
        }
    } else {
        // Leaving Long View closes the scan window only if this flag is set, so a window opened in
        // another way stays. The frame must also no longer have two panes.
        if (m_bScanRequest && IsScanWindowVisible() && m_nPaneCount != 2 && frame)
            frame->SendMessage(WM_COMMAND, kScanWindowCommand);
        m_bScanRequest = 0;
    }
    UpdateAllViews(kHintAll);
}

// The display is the low four bits of the editor's byte and the controller kind the high four. The
// caller must make sure that m_pEditor is not null.
void CLyrano4View::SetControllerDisplay(int display) {
    const std::uint8_t byte = m_pEditor->GetControllerDisplay();
    const int old = byte & 0x0F;
    if (display == old) return;
    // The kind survives a change of display: 0x23 with display 0 becomes 0x20, so the same
    // controller returns when the graph is shown again.
    m_pEditor->SetControllerDisplay(static_cast<std::uint8_t>((byte & 0xF0) | display));
    // The tools step aside while a graph is edited and come back when it is no longer.
    if (display >= 2) {
        // Saved only when crossing from below 2. Going from 2 to 3 must not save again, because
        // the tools are already cleared and the saved state would be overwritten.
        if (old < 2) g_paletteSet.SaveToolState();
        g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, 0);
        g_paletteSet.ResetToolChecks(true);
    } else if (old >= 2) {
        g_paletteSet.RestoreToolState();
    }
    RefreshToolCursor();
}

// Kind 1 is velocity and 2 is tempo. Another kind replaces the old one and shows the graph if it
// was hidden; choosing the same kind again switches between display 3 and 0. From 0x13, tempo
// gives 0x23, while velocity gives 0x10. The caller must have checked m_pEditor.
void CLyrano4View::ChooseController(int kind) {
    const std::uint8_t byte = m_pEditor->GetControllerDisplay();
    const int display = byte & 0x0F;
    if ((byte >> 4) != kind) {
        m_pEditor->SetControllerDisplay(static_cast<std::uint8_t>((kind << 4) | display));
        // Runs after the new kind is stored, because SetControllerDisplay reads the byte again and
        // keeps its high bits. From 0x10, tempo gives first 0x20 and then 0x23.
        if (display == 0) SetControllerDisplay(3);
    } else {
        SetControllerDisplay(display == 3 ? 0 : 3);
    }
    SyncControllerFlags();
    UpdateAllViews(kHintAll);
    RefreshToolCursor();
}

// Derives the two active flags from the byte, so at most one is set: 0x23 activates tempo alone,
// and 0x20 neither, since its display is 0. It needs a non-null editor.
void CLyrano4View::SyncControllerFlags() {
    const std::uint8_t byte = m_pEditor->GetControllerDisplay();
    const bool visible = (byte & 0x0F) != 0;
    m_pEditor->SetControllersActive(visible && (byte >> 4) == 1, visible && (byte >> 4) == 2);
}
