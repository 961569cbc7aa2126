/*
 * Keeps one state byte per tool and one word of mode flags, and derives the palette buttons and
 * the mouse cursor from them. SelectTool is the main path: it changes the state bytes, applies the
 * enabling rules, updates the buttons, may open an options dialog and refreshes the cursor.
 * Temporary modes save the tools and the exclusive mode in m_saved and restore them by selecting
 * the tools again. Palette positions travel as packed words between the profile, m_positions and
 * the floating windows. The palettes must have been created before any of this shows on screen,
 * but the state works without them.
 */
#include "editing/palette_set.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editing/palette_dialogs.h"
#include "operations/properties.h"
#include "platform/app_utils.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/menu.h"
#include "platform/profile.h"
#include "platform/profile_ids.h"
#include "platform/rcdata.h"

IMPLEMENT_DYNAMIC(CPaletteBar, CLYToolBox)

CPaletteSet g_paletteSet;

// The numbers last accepted in the three options dialogs. They are static, fill the dialog the
// next time it opens and survive a Cancel.
std::uint16_t CPaletteSet::s_restCount = 2;
std::uint16_t CPaletteSet::s_timeNumerator = 4;
std::uint16_t CPaletteSet::s_timeDenominator = 4;
std::uint16_t CPaletteSet::s_groupDivisions = 3;
std::uint16_t CPaletteSet::s_groupValue = 1;
CGuitarChunkData CPaletteSet::s_currentChord;

namespace {

constexpr int kNote2 = 16400;  // 2/1 ... 1/128: 16400-16408
constexpr int kNote8 = 16404;
constexpr int kNote32 = 16406;
constexpr int kNote128 = 16408;
constexpr int kRest2 = 16422;  // 2/1 ... 1/128: 16422-16430
constexpr int kRest128 = 16430;
constexpr int kRightBeam = 16410;
constexpr int kLeftBeam = 16412;
constexpr int kGraceNote = 16413;
constexpr int kParenthesis = 16421;
constexpr int kDot = 16432;
constexpr int kDoubleDot = 16433;
constexpr int kMultiRest = 16431;
constexpr int kCustomTime = 16497;
constexpr int kCustomGroup = 16503;
constexpr int kFirstRehearsal = 16536;

constexpr UINT kPositionsEntry = 63513;  // "ControlBars\nPalettes\n0"
constexpr UINT kDefaultPositions = 299;
constexpr UINT kPaletteMenu = 129;
constexpr UINT kCantFindMenu = 114;
constexpr std::int32_t kPrefReplacePalette = 64;

bool IsNoteOrRest(int id) { return (id >= kNote2 && id <= kNote128) || (id >= kRest2 && id <= kRest128); }
bool IsDot(int id) { return id == kDot || id == kDoubleDot; }
bool IsBeam(int id) { return id >= kRightBeam && id <= kLeftBeam; }

// The palette index of each tool id range.
struct IndexRange {
    int low, high, index;
};
// Both ends of a range are included. The ranges cover 16400 to 16567 without gap or overlap, so
// their order does not matter. An index is also the palette's slot in m_palettes, so a tool moved
// to another palette needs its range changed here.
constexpr IndexRange kPaletteRanges[] = {
    {16400, 16433, 0}, {16498, 16503, 0}, {16561, 16561, 0}, {16456, 16473, 1}, {16559, 16560, 1},
    {16447, 16455, 2}, {16474, 16497, 2}, {16546, 16547, 2}, {16553, 16553, 2}, {16434, 16446, 3},
    {16548, 16548, 3}, {16556, 16557, 3}, {16563, 16567, 3}, {16504, 16517, 4}, {16554, 16555, 4},
    {16558, 16558, 4}, {16518, 16528, 5}, {16552, 16552, 5}, {16562, 16562, 5}, {16529, 16545, 6},
    {16549, 16551, 6},
};

int PaletteIndexOfTool(int id) {
    for (const IndexRange& r : kPaletteRanges)
        if (id >= r.low && id <= r.high) return r.index;
    return 0;
}

// Without program settings every preference reads as off.
bool PreferenceOn(std::int32_t id) {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings && settings->GetPreferenceBool(id);
}

// Calls FN for every button of BOX and, recursively, of the fly-outs.
template <typename Fn>
void ForEachButton(const CLYToolBox& box, Fn&& fn) {
    for (const auto& control : box.m_controls) {
        if (auto* button = dynamic_cast<CLYToolBoxBtn*>(control.get())) fn(*button);
        // Asked of each control, even one that is not a CLYToolBoxBtn, so no nested button is
        // missed.
        if (CLYToolBox* flyOut = control->GetFlyOut()) ForEachButton(*flyOut, fn);
    }
}

// Where a cursor comes from.
enum class CursorSource { Arrow, Program, ToolSet };

// The defaults describe the plain arrow. The zoom member makes SetToolCursor raise
// MODE_ARROW_FALLBACK even when the cursor loads.
struct CursorChoice {
    UINT id = 0;
    CursorSource source = CursorSource::Arrow;
    bool zoom = false;
};

// The tests run from strongest to weakest and the first match wins: an active controller beats
// every mode, and the modes beat the tool. Only when no mode claims the cursor is an id computed
// from the tool.
CursorChoice ChooseCursor(std::uint32_t mode, int tool, bool letters, const CPaletteSet& set,
                          bool controllerActive, bool controllerPressed, bool handPressed) {
    auto program = [](UINT id) { return CursorChoice{id, CursorSource::Program, false}; };
    if (controllerActive) return controllerPressed ? program(221) : CursorChoice{};
    // These two modes have a cursor of their own only while no tool is checked. Delete with a tool
    // goes on to the computed id below.
    if ((mode & MODE_HIDDEN_SYMBOLS) && tool == 0) return program(20607);
    if ((mode & MODE_DELETE_BY_GROUP) && tool == 0) return program(20602);
    if (mode & MODE_ZOOM) return CursorChoice{20603, CursorSource::Program, true};
    if (mode & (MODE_PASTE | MODE_PASTE_REPLACE)) return program(165);
    if (mode & (MODE_SELECT | MODE_SELECT_OTHER)) return program(19353);
    if (mode & (MODE_PROPERTIES | MODE_VOICE)) return CursorChoice{};
    if (mode & MODE_HAND) return program(handPressed ? 343 : 342);
    if (mode & MODE_NUDGE) return program(212);

    int id = tool;
    if (mode & MODE_DELETE_BY_GROUP) {
        // Delete cursors lie 512 above the tool: 16400 gives 16912.
        id = tool + 512;
    } else {
        if (tool >= 16402 && tool <= kNote128 && (mode & MODE_INSERT) && (mode & MODE_STEM_DOWN_CURSOR))
            id += 2048;
        // A checked beam tool shifts the cursor of the notes 16404 to 16408, and at most one shift
        // applies. With 16404, stem down in insert mode and beam tool 16410, the id is 16404 +
        // 2048 + 768 = 19220.
        if (tool >= kNote8 && tool <= kNote128) {
            static constexpr int kBeamOffset[] = {768, 832, 896};
            for (int beam = kRightBeam; beam <= kLeftBeam; ++beam)
                if (set.GetToolState(beam) & TOOL_CHECKED) {
                    id += kBeamOffset[beam - kRightBeam];
                    break;
                }
        }
    }
    // Letter cursors do not follow the offsets above. The insert ids 16536 to 16545 become 20011
    // to 20020, and the delete ids 17048 to 17057 become 20001 to 20010.
    if (letters) {
        if (id >= 16536 && id <= 16545)
            id += 3475;
        else if (id >= 17048 && id <= 17057)
            id += 2953;
        else if (id >= 16792 && id <= 16801)
            id += 26;
    }
    return CursorChoice{static_cast<UINT>(id), CursorSource::ToolSet, false};
}

}  // namespace

BOOL CPaletteBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_CONTEXTMENU:
            // The message carries screen coordinates. The casts to short keep negative values,
            // which occur on a monitor left of or above the primary one.
            g_paletteSet.OnPaletteContextMenu(this, static_cast<short>(LOWORD(lParam)),
                                              static_cast<short>(HIWORD(lParam)));
            if (result) *result = 0;
            return TRUE;
        case WM_RBUTTONUP: {
            // The controls hand their right-button release over in our client coordinates.
            CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            ClientToScreen(&point);
            g_paletteSet.OnPaletteContextMenu(this, point.x, point.y);
            if (result) *result = 0;
            return TRUE;
        }
        case WM_CAPTURECHANGED: {
            // The base class finishes its own handling first. The focus then goes back to the
            // active view, so that the keyboard works on the score again after a click on a
            // palette.
            BOOL handled = CLYToolBox::OnWndMsg(message, wParam, lParam, result);
            if (CFrameWnd* frame = m_pFrame ? m_pFrame : GetTopLevelFrame()) {
                frame->BringWindowToTop();
                if (CFrameWnd* active = frame->GetActiveFrame())
                    if (CView* view = active->GetActiveView()) view->SetFocus();
            }
            return handled;
        }
        default:
            return CLYToolBox::OnWndMsg(message, wParam, lParam, result);
    }
}

// A state byte holds flags and, in its low bits, the index of the tool's palette, so both are
// written together.
CPaletteSet::CPaletteSet() {
    for (int id = kFirstTool; id <= kLastTool; ++id)
        m_toolState[id - kFirstTool] =
            static_cast<std::uint8_t>(TOOL_PALETTE | TOOL_ENABLED | PaletteIndexOfTool(id));
    // Tools 16410 to 16413 start without TOOL_PALETTE: checking them does not uncheck a note. They
    // are also disabled until ApplyEnablingRules finds a short note checked.
    for (int id = kRightBeam; id <= kGraceNote; ++id) m_toolState[id - kFirstTool] = 0;
    // Enabled from the start, but outside the one-at-a-time group as well.
    m_toolState[kParenthesis - kFirstTool] = TOOL_ENABLED;
    // Gives m_saved a valid content, so a restore or a mode toggle before the first save finds
    // defined values.
    SaveToolState();
}

CPaletteSet::~CPaletteSet() = default;

// An id outside the tool range reads as 0, which means unchecked and disabled.
std::uint8_t CPaletteSet::GetToolState(int id) const {
    return id >= kFirstTool && id <= kLastTool ? m_toolState[id - kFirstTool] : 0;
}

void CPaletteSet::SetToolState(int id, std::uint8_t state) {
    if (id >= kFirstTool && id <= kLastTool) m_toolState[id - kFirstTool] = state;
}

std::uint32_t CPaletteSet::SetModeFlags(std::uint32_t clear, std::uint32_t set) {
    // Clears before it sets, so a bit named in both arguments ends up set.
    m_dwMode = (m_dwMode & ~clear) | set;
    return m_dwMode;
}

// The lowest checked id wins. A note and a dot can be checked together, and the note is then
// returned because its id is smaller. Beam tools, 16413 and 16421 lack TOOL_PALETTE and are never
// the current tool.
int CPaletteSet::GetCurrentTool() const {
    for (int i = 0; i < kToolCount; ++i)
        if ((m_toolState[i] & (TOOL_PALETTE | TOOL_CHECKED)) == (TOOL_PALETTE | TOOL_CHECKED))
            return kFirstTool + i;
    return 0;
}

// The bounds are cut to the tool range; 0 means that nothing between them is checked.
int CPaletteSet::FindCheckedTool(int low, int high) const {
    for (int id = std::max(low, kFirstTool); id <= std::min(high, kLastTool); ++id)
        if (GetToolState(id) & TOOL_CHECKED) return id;
    return 0;
}

bool CPaletteSet::IsToolCheckedAndEnabled(int id) const {
    return (GetToolState(id) & (TOOL_CHECKED | TOOL_ENABLED)) == (TOOL_CHECKED | TOOL_ENABLED);
}

// Without force, the beam, grace note and parenthesis switches keep their checks.
void CPaletteSet::ResetToolChecks(bool force) {
    for (std::uint8_t& state : m_toolState)
        if (force || (state & TOOL_PALETTE)) state &= static_cast<std::uint8_t>(~TOOL_CHECKED);
}

// Flips one tool. A tool with TOOL_PALETTE first unchecks the others of that kind, except for note
// and dot pairs: with 16403 checked, choosing dot 16432 leaves both checked, and choosing note
// 16404 next clears both the old note and the dot. Choosing a checked note again unchecks the note
// but leaves its dot.
void CPaletteSet::ToggleTool(int id) {
    if (id < kFirstTool || id > kLastTool) return;
    std::uint8_t& state = m_toolState[id - kFirstTool];
    if (state & TOOL_PALETTE) {
        const bool checkedNoteOrRest = IsNoteOrRest(id) && (state & TOOL_CHECKED);
        for (int other = kFirstTool; other <= kLastTool; ++other) {
            std::uint8_t& s = m_toolState[other - kFirstTool];
            if (other == id || (s & (TOOL_PALETTE | TOOL_CHECKED)) != (TOOL_PALETTE | TOOL_CHECKED)) continue;
            if (IsDot(other) && checkedNoteOrRest) continue;
            if (IsNoteOrRest(other) && IsDot(id)) continue;
            s &= static_cast<std::uint8_t>(~TOOL_CHECKED);
        }
    }
    // Flipped after the loop, which relies on the tool's state from before the click.
    state ^= TOOL_CHECKED;
}

// Changes only the enabled bits; a check stays even on a tool that becomes disabled.
void CPaletteSet::ApplyEnablingRules() {
    auto enable = [this](int id, bool on) {
        std::uint8_t& s = m_toolState[id - kFirstTool];
        s = on ? (s | TOOL_ENABLED) : (s & static_cast<std::uint8_t>(~TOOL_ENABLED));
    };
    const bool shortNote = FindCheckedTool(kNote8, kNote128) != 0;
    // Without a checked beam tool, 16413 needs one of the notes 16404 to 16406. With one checked,
    // all four tools follow the wider range up to 16408. So note 16407 alone enables the beam
    // tools but not 16413.
    if (FindCheckedTool(kRightBeam, kLeftBeam) == 0) {
        for (int beam = kRightBeam; beam <= kLeftBeam; ++beam) enable(beam, shortNote);
        enable(kGraceNote, FindCheckedTool(kNote8, kNote32) != 0);
    } else {
        for (int id = kRightBeam; id <= kGraceNote; ++id) enable(id, shortNote);
    }
}

// Toggles a tool and brings everything that depends on it up to date. A second call with the same
// id therefore unchecks it. An unknown id only refreshes the cursor and returns false.
bool CPaletteSet::SelectTool(int id) {
    if (id < kFirstTool || id > kLastTool) {
        RefreshToolCursor();
        return false;
    }
    const int index = GetToolState(id) & TOOL_PALETTE_INDEX;
    const bool created = index < kPaletteCount && m_palettes[index].m_hWnd != nullptr;
    // Brings up the tool's palette if it is hidden, but not for a dot, which can be chosen without
    // its palette appearing.
    if (created && !IsPaletteVisible(index) && !(IsDot(id) && index <= 1))
        ShowPalette(kFirstPaletteId + static_cast<UINT>(index), id);
    if (created) m_palettes[index].PressTool(id);
    ToggleTool(id);
    // ToggleTool does not uncheck tools outside the palette group, so the rule of one beam tool at
    // a time is kept here.
    if (IsBeam(id) && (GetToolState(id) & (TOOL_CHECKED | TOOL_PALETTE)) == TOOL_CHECKED)
        for (int beam = kRightBeam; beam <= kLeftBeam; ++beam)
            if (beam != id) m_toolState[beam - kFirstTool] &= static_cast<std::uint8_t>(~TOOL_CHECKED);
    ApplyEnablingRules();
    UpdateToolButtons();
    // Runs a modal dialog for some tools, so the buttons are updated first and already show the
    // new tool behind it. A Cancel leaves the tool checked.
    OpenToolOptions(id);
    RefreshToolCursor();
    // Recorded even when this call has just unchecked the note.
    if (IsNoteOrRest(id)) m_nLastNoteOrRest = id;
    return true;
}

void CPaletteSet::UpdateToolButtons() {
    for (CPaletteBar& palette : m_palettes) {
        if (!palette.m_hWnd) continue;
        ForEachButton(palette, [this](CLYToolBoxBtn& button) {
            const int id = button.GetId();
            // Skips buttons that have no tool state, such as inert cells with id -1.
            if (id < kFirstTool || id > kLastTool) return;
            const std::uint8_t state = GetToolState(id);
            button.SetCheck((state & TOOL_CHECKED) ? TRUE : FALSE);
            if (button.m_hWnd) {
                button.EnableWindow((state & TOOL_ENABLED) ? TRUE : FALSE);
                button.Invalidate(FALSE);
            }
        });
    }
}

void CPaletteSet::OpenToolOptions(int id) {
    // Opens a dialog only for a tool that has just become checked. During a restore it stays shut,
    // because RestoreToolState selects tools through SelectTool and would otherwise ask the user
    // again.
    if ((m_dwMode & MODE_RESTORING) ||
        (GetToolState(id) & (TOOL_PALETTE | TOOL_CHECKED)) != (TOOL_PALETTE | TOOL_CHECKED))
        return;
    CWnd* parent = m_pMainFrame;
    if (id == kMultiRest) {
        CPalCustomRestDlg dlg(parent);
        dlg.m_nCount = s_restCount;
        // The dialog accepts 1 to 127 here and 1 to 64 in the other two, so the narrowing casts
        // lose nothing.
        if (dlg.DoModal() == IDOK) s_restCount = static_cast<std::uint16_t>(dlg.m_nCount);
    } else if (id == kCustomTime) {
        CPalCustomTimeSignatureDlg dlg(parent);
        dlg.m_nNumerator = s_timeNumerator;
        dlg.m_nDenominator = s_timeDenominator;
        if (dlg.DoModal() == IDOK) {
            s_timeNumerator = static_cast<std::uint16_t>(dlg.m_nNumerator);
            s_timeDenominator = static_cast<std::uint16_t>(dlg.m_nDenominator);
        }
    } else if (id == kCustomGroup) {
        CPalCustomRhytmicGroupDlg dlg(parent);
        dlg.m_nDivisions = s_groupDivisions;
        dlg.m_nValue = s_groupValue;
        if (dlg.DoModal() == IDOK) {
            s_groupDivisions = static_cast<std::uint16_t>(dlg.m_nDivisions);
            s_groupValue = static_cast<std::uint16_t>(dlg.m_nValue);
        }
    }
}

void CPaletteSet::SaveToolState() {
    // If a dot is the only checked palette tool, it is saved both here and as dotTool;
    // RestoreToolState allows for that.
    m_saved.tool = GetCurrentTool();
    m_saved.beamTool = FindCheckedTool(kRightBeam, kLeftBeam);
    m_saved.dotTool = FindCheckedTool(kDot, kDoubleDot);
    m_saved.mode = m_dwMode & MODE_EXCLUSIVE;
    // Grace Note and Parenthesis are switches of their own, kept across a temporary mode.
    m_saved.graceNote = (GetToolState(kGraceNote) & TOOL_CHECKED) != 0;
    m_saved.parenthesis = (GetToolState(kParenthesis) & TOOL_CHECKED) != 0;
}

void CPaletteSet::RestoreToolState() {
    const SavedToolState saved = m_saved;
    // The saved mode replaces the exclusive bits, the other flags stay, and MODE_RESTORING keeps
    // dialogs shut. The mode comes first because SelectTool computes the cursor from it.
    m_dwMode = saved.mode | (m_dwMode & ~static_cast<std::uint32_t>(MODE_EXCLUSIVE)) | MODE_RESTORING;
    // SelectTool toggles, so each check must be cleared first or the calls below would uncheck the
    // tools they should restore.
    ResetToolChecks(true);
    if (saved.tool) SelectTool(saved.tool);
    if (saved.beamTool) SelectTool(saved.beamTool);
    // The dot comes after the note, since selecting a note clears a dot. The test prevents a
    // second toggle when the dot was already restored as the main tool.
    if (saved.dotTool && !FindCheckedTool(kDot, kDoubleDot)) SelectTool(saved.dotTool);
    // Set directly, without SelectTool, so the rules and the buttons need another update below.
    if (saved.graceNote) m_toolState[kGraceNote - kFirstTool] |= TOOL_CHECKED;
    if (saved.parenthesis) m_toolState[kParenthesis - kFirstTool] |= TOOL_CHECKED;
    ApplyEnablingRules();
    UpdateToolButtons();
    m_dwMode &= ~static_cast<std::uint32_t>(MODE_RESTORING);
}

// More than a query: it also ends a temporary nudge once Shift is up, so it has to be called for
// the old tools to come back. The result is true while that nudge lasts, and otherwise tells
// whether Caps Lock is on.
bool CPaletteSet::IsTemporaryModeHeld() {
    if ((m_dwMode & MODE_TEMPORARY_NUDGE) && !(::GetKeyState(VK_SHIFT) & 0x8000)) {
        RestoreToolState();
        // RestoreToolState keeps the flags outside the exclusive group, so this one is cleared
        // separately.
        m_dwMode &= ~static_cast<std::uint32_t>(MODE_TEMPORARY_NUDGE);
    }
    if (m_dwMode & MODE_TEMPORARY_NUDGE) return true;
    // The low bit of GetKeyState is the toggle state of the key; the high bit tested above tells
    // whether it is down.
    return (::GetKeyState(VK_CAPITAL) & 1) != 0;
}

void CPaletteSet::StartTemporaryNudge() {
    // A repeated call must not save again, because the checks are already cleared and the tools to
    // restore would be lost.
    if (m_dwMode & MODE_TEMPORARY_NUDGE) return;
    SaveToolState();
    ResetToolChecks(true);
    UpdateToolButtons();
    m_dwMode = (m_dwMode & ~static_cast<std::uint32_t>(MODE_EXCLUSIVE)) | MODE_TEMPORARY_NUDGE | MODE_NUDGE;
}

// Turns a mode on, or goes back to the stored one. From insert, select and then zoom store insert
// and then select. Zoom again returns to select; select again finds itself stored and falls back
// to insert. The slot is shared with SaveToolState, so only one step back is remembered.
void CPaletteSet::ToggleMode(std::uint32_t mode) {
    if (m_dwMode & mode) {
        m_dwMode = (m_dwMode & ~static_cast<std::uint32_t>(MODE_EXCLUSIVE)) | m_saved.mode;
        // The stored mode can be this one (another toggle or a temporary mode stored it).
        if (m_dwMode & mode) SetExclusiveMode(MODE_INSERT);
    } else {
        m_saved.mode = m_dwMode & MODE_EXCLUSIVE;
        SetExclusiveMode(mode);
    }
}

void CPaletteSet::SetExclusiveMode(std::uint32_t mode) {
    // Modes of the group replace each other; flags outside it are kept.
    m_dwMode = (m_dwMode & ~static_cast<std::uint32_t>(MODE_EXCLUSIVE)) | mode;
}

// Gives the same id SetToolCursor would choose, without loading a cursor or touching any flag.
UINT CPaletteSet::ComputeCursorId(int tool, bool controllerActive, bool controllerPressed,
                                  bool handPressed) const {
    return ChooseCursor(m_dwMode, tool, m_nRehearsalLetters != 0, *this, controllerActive, controllerPressed,
                        handPressed)
        .id;
}

void CPaletteSet::SetToolCursor(int tool, bool controllerActive, bool controllerPressed, bool handPressed) {
    m_dwMode &= ~static_cast<std::uint32_t>(MODE_ARROW_FALLBACK);
    m_nTool = tool;
    const CursorChoice choice = ChooseCursor(m_dwMode, tool, m_nRehearsalLetters != 0, *this,
                                             controllerActive, controllerPressed, handPressed);
    m_nCursorId = choice.id;
    HCURSOR cursor = nullptr;
    switch (choice.source) {
        case CursorSource::Arrow:
            break;
        case CursorSource::Program:
            cursor = ::LoadCursor(nullptr, MAKEINTRESOURCE(choice.id));
            break;
        case CursorSource::ToolSet:
            // Without the cursor library, or with id 0 when no tool is checked, the cursor stays
            // null and becomes the arrow below.
            if (m_hCursorLib && choice.id != 0)
                cursor = ::LoadCursor(m_hCursorLib, MAKEINTRESOURCE(choice.id));
            break;
    }
    if (choice.zoom) m_dwMode |= MODE_ARROW_FALLBACK;
    if (!cursor) {
        cursor = ::LoadCursor(nullptr, IDC_ARROW);
        // An arrow that was asked for is not a fallback, so only a failed load raises the flag.
        if (choice.source != CursorSource::Arrow) m_dwMode |= MODE_ARROW_FALLBACK;
    }
    m_hCursor = cursor;
}

void CPaletteSet::RefreshToolCursor(bool controllerActive, bool controllerPressed, bool handPressed) {
    SetToolCursor(GetCurrentTool(), controllerActive, controllerPressed, handPressed);
    POINT point{};
    // Setting the pointer to where it already is makes Windows ask for the cursor again, so the
    // new one appears without a mouse move.
    if (::GetCursorPos(&point)) ::SetCursorPos(point.x, point.y);
}

CWnd* CPaletteSet::PaletteFrame(int index) {
    CPaletteBar& bar = m_palettes[index];
    if (!bar.m_hWnd) return nullptr;
    // A floating bar sits in a dock bar whose parent is the small frame on screen. Positions are
    // measured on that frame, caption included; a bar that is not floating stands for itself.
    if (bar.IsFloating() && bar.m_pDockBar->m_hWnd)
        if (CWnd* frame = CWnd::FromHandle(::GetParent(bar.m_pDockBar->m_hWnd))) return frame;
    return &bar;
}

bool CPaletteSet::IsPaletteVisible(int index) const {
    if (index < 0 || index >= kPaletteCount) return false;
    const CPaletteBar& bar = m_palettes[index];
    return bar.m_hWnd && bar.IsVisible();
}

// Works as a toggle: a visible palette is hidden and a hidden one is floated and shown. Nothing
// happens while palettes are suppressed or before they are created.
void CPaletteSet::ShowPalette(UINT paletteId, int tool) {
    if (m_bSuppressed || paletteId < kFirstPaletteId || paletteId >= kFirstPaletteId + kPaletteCount) return;
    const int index = static_cast<int>(paletteId - kFirstPaletteId);
    CPaletteBar& bar = m_palettes[index];
    if (!bar.m_hWnd || !m_pMainFrame) return;
    bar.PressTool(tool);
    if (IsPaletteVisible(index)) {
        m_pMainFrame->ShowControlBar(&bar, FALSE, FALSE);
        return;
    }
    // The context menu may already have named the palette to open next to. Otherwise the visible
    // one with the highest index is taken, unless Shift and Ctrl are both down, which cancels the
    // choice with a beep.
    if (m_nOpenNextTo == 0) {
        for (int i = kPaletteCount - 1; i >= 0; --i)
            if (IsPaletteVisible(i)) {
                m_nOpenNextTo = kFirstPaletteId + static_cast<UINT>(i);
                break;
            }
        if ((::GetKeyState(VK_SHIFT) & 0x8000) && (::GetKeyState(VK_CONTROL) & 0x8000)) {
            ::MessageBeep(MB_OK);
            m_nOpenNextTo = 0;
        }
    }
    CPoint at;
    // With the preference on, the new palette takes the place of the other one, whose corner is
    // read before it is hidden.
    if (m_nOpenNextTo != 0 && m_nOpenNextTo != paletteId && PreferenceOn(kPrefReplacePalette)) {
        const int other = static_cast<int>(m_nOpenNextTo - kFirstPaletteId);
        CRect rect;
        if (CWnd* frame = PaletteFrame(other)) frame->GetWindowRect(&rect);
        m_pMainFrame->ShowControlBar(&m_palettes[other], FALSE, FALSE);
        at = rect.TopLeft();
    } else {
        CRect rect;
        if (CWnd* frame = PaletteFrame(index)) frame->GetWindowRect(&rect);
        at = rect.TopLeft();
        // Shifts the palette by 16 pixels until no visible one shares its corner. With others at
        // (100,100) and (116,116), a start at (100,100) ends at (132,132). Every move calls for
        // another pass, since the new corner may match a palette already compared.
        for (bool moved = true; moved;) {
            moved = false;
            for (int i = 0; i < kPaletteCount; ++i) {
                if (i == index || !IsPaletteVisible(i)) continue;
                CRect other;
                if (CWnd* frame = PaletteFrame(i)) frame->GetWindowRect(&other);
                if (other.TopLeft() == at) {
                    at.Offset(16, 16);
                    moved = true;
                }
            }
        }
    }
    m_pMainFrame->FloatControlBar(&bar, at);
    m_pMainFrame->ShowControlBar(&bar, TRUE, FALSE);
    // The choice holds for one opening only.
    m_nOpenNextTo = 0;
}

// Packs x into bits 0 to 11, y into bits 12 to 23 and visibility into bit 31: (100, 200) visible
// becomes 0x800C8064. Coordinates outside 0 to 4095 are cut to that range, so a negative one
// becomes 0.
std::uint32_t CPaletteSet::PackPosition(int x, int y, bool visible) {
    const auto x12 = static_cast<std::uint32_t>(std::clamp(x, 0, 4095));
    const auto y12 = static_cast<std::uint32_t>(std::clamp(y, 0, 4095));
    return (y12 << 12) | x12 | (visible ? 0x80000000u : 0u);
}

// Keeps the full width inside the area but lets half the height hang below it. In an area of 1920
// by 1040 starting at (0,0), a frame of 100 by 200 at (1900,1000) moves to (1820,940). The right
// and bottom limits are applied last, so a frame wider than the area sticks out on the left.
CPoint CPaletteSet::ClampToWorkArea(const CRect& frame, const CRect& area) {
    CPoint at = frame.TopLeft();
    at.x = std::min(std::max(at.x, area.left), area.right - frame.Width());
    at.y = std::min(std::max(at.y, area.top), area.bottom - frame.Height() / 2);
    return at;
}

void CPaletteSet::PlacePalettes(bool store) {
    // Suppressed palettes are all hidden; storing them now would record that as the user's choice.
    if (!m_pMainFrame || m_bSuppressed) return;
    if (store) {
        for (int i = 0; i < kPaletteCount; ++i) {
            CWnd* frame = PaletteFrame(i);
            if (!frame) continue;
            CRect rect;
            frame->GetWindowRect(&rect);
            m_positions[i] = PackPosition(rect.left, rect.top, IsPaletteVisible(i));
        }
        return;
    }
    CRect area;
    GetDesktopWorkArea(&area);
    for (int i = 0; i < kPaletteCount; ++i) {
        CPaletteBar& bar = m_palettes[i];
        if (!bar.m_hWnd) continue;
        const std::uint32_t word = m_positions[i];
        const CPoint stored(static_cast<int>(word & 0xFFF), static_cast<int>((word >> 12) & 0xFFF));
        // Floats the bar before it checks the position, because the size of the frame is measured
        // on the window. A second float follows only if the clamp moved it.
        m_pMainFrame->FloatControlBar(&bar, stored);
        m_pMainFrame->ShowControlBar(&bar, (word & 0x80000000u) ? TRUE : FALSE, FALSE);
        CWnd* frame = PaletteFrame(i);
        if (!frame) continue;
        CRect rect;
        frame->GetWindowRect(&rect);
        const CPoint at = ClampToWorkArea(rect, area);
        if (at != rect.TopLeft()) m_pMainFrame->FloatControlBar(&bar, at);
    }
}

void CPaletteSet::LoadDefaultPositions() {
    CRect area;
    GetDesktopWorkArea(&area);
    // Zeroed first: bytes that stay 0 mean hidden, at the corner of the work area.
    std::uint8_t bytes[4 * kPaletteCount] = {};
    CRCDataResource resource;
    resource.Load(kDefaultPositions, bytes, sizeof bytes);
    for (int i = 0; i < kPaletteCount; ++i) {
        const std::uint32_t word = static_cast<std::uint32_t>(bytes[4 * i]) |
                                   static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8 |
                                   static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16 |
                                   static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
        // The default positions count from the corner of the work area, so its origin is added
        // here. Positions read from the profile are screen coordinates and are used as they are.
        m_positions[i] =
            PackPosition(static_cast<int>(word & 0xFFF) + area.left,
                         static_cast<int>((word >> 12) & 0xFFF) + area.top, (word & 0x80000000u) != 0);
    }
}

// Saves as well as loads, depending on the flag. It moves words only between the profile and
// m_positions; PlacePalettes does the part between m_positions and the windows, so it runs before
// a save and after a load.
void CPaletteSet::LoadPalettePositions(bool save) {
    if (save) {
        std::uint8_t bytes[4 * kPaletteCount];
        // Low byte first: 0x800C8064 is written as 64 80 0C 80. The load below reads the same
        // order.
        for (int i = 0; i < kPaletteCount; ++i)
            for (int b = 0; b < 4; ++b)
                bytes[4 * i + b] = static_cast<std::uint8_t>(m_positions[i] >> (8 * b));
        WriteProfileBinaryById(kPositionsEntry, bytes, sizeof bytes);
        return;
    }
    // The defaults go in first, so a missing or too short entry leaves a complete set instead of a
    // partial one.
    LoadDefaultPositions();
    ly::ProfileEntry entry;
    std::vector<std::uint8_t> bytes;
    if (!SplitProfileEntry(kPositionsEntry, entry) ||
        !GetProfileBinary(entry.section.c_str(), entry.key.c_str(), bytes) ||
        bytes.size() < 4 * kPaletteCount)
        return;
    for (int i = 0; i < kPaletteCount; ++i) {
        std::uint32_t word = 0;
        for (int b = 0; b < 4; ++b) word |= static_cast<std::uint32_t>(bytes[4 * i + b]) << (8 * b);
        m_positions[i] = word;
    }
}

void CPaletteSet::ShowAllPalettes(bool show) {
    // Hiding is allowed even while palettes are suppressed; showing is not.
    if (!m_pMainFrame || (show && m_bSuppressed)) return;
    for (CPaletteBar& bar : m_palettes)
        if (bar.m_hWnd) m_pMainFrame->ShowControlBar(&bar, show ? TRUE : FALSE, FALSE);
}

// Ending the suppression only drops the flag. The palettes stay hidden until something shows them
// again.
void CPaletteSet::SuppressPalettes(bool suppress) {
    if (suppress) ShowAllPalettes(false);
    m_bSuppressed = suppress;
}

void CPaletteSet::CloseFlyOuts() {
    for (CPaletteBar& bar : m_palettes)
        if (bar.m_hWnd) bar.CloseFlyOuts();
}

void CPaletteSet::SetRehearsalStyle() {
    auto restyle = [this](CLYToolBoxBtn* button) {
        if (!button) return;
        const int tool = button->GetId();
        // Leaves a button alone unless its tool is one of the ten from 16536 to 16545, as the
        // arithmetic below would give any other id a wrong bitmap.
        if (tool < kFirstRehearsal || tool > kFirstRehearsal + 9) return;
        // Each tool owns eight bitmaps, four for numbers and then four for letters. Tool 16538 has
        // base 41593 with numbers and 41597 with letters.
        const UINT base =
            41577 + 8 * static_cast<UINT>(tool - kFirstRehearsal) + (m_nRehearsalLetters ? 4 : 0);
        button->SetBitmaps(base, base + 3, base + 2, base + 1);
        if (button->m_hWnd) button->Invalidate(FALSE);
    };
    restyle(m_pRehearsalParent);
    for (CLYToolBoxBtn* button : m_rehearsalButtons) restyle(button);
}

void CPaletteSet::SetRehearsalLetters(bool letters) {
    // Each score opened says its style; the buttons change only when the style does.
    if (m_nRehearsalLetters == (letters ? 1 : 0)) return;
    m_nRehearsalLetters = letters ? 1 : 0;
    SetRehearsalStyle();
}

// Climbs the parents until a toolbox with a palette id turns up, so a button inside a palette
// counts as well. A popup window is tested itself but ends the climb.
bool CPaletteSet::IsPaletteWindow(CWnd* window) {
    for (CWnd* w = window; w; w = w->GetParent()) {
        const UINT id = static_cast<UINT>(w->GetDlgCtrlID());
        if (id >= kFirstPaletteId && id < kFirstPaletteId + kPaletteCount && dynamic_cast<CLYToolBox*>(w))
            return true;
        if (w->GetStyle() & WS_POPUP) break;
    }
    return false;
}

void CPaletteSet::OnPaletteContextMenu(CWnd* window, int x, int y) {
    // The menu runs its own message loop, in which another right click can arrive; the flag keeps
    // a second menu from opening.
    if (!IsPaletteWindow(window) || m_bContextMenuOpen) return;
    m_bContextMenuOpen = true;
    CMenu menu;
    CMenu* popup = nullptr;
    if (menu.LoadMenu(kPaletteMenu))
        if (HMENU holder = ly::FindMenuWithCommand(menu.GetSafeHmenu(), kFirstPaletteId))
            if (holder != menu.GetSafeHmenu()) popup = CMenu::FromHandle(holder);
    if (!popup) {
        ::AfxMessageBox(kCantFindMenu, MB_ICONWARNING);
    } else {
        CWnd* owner = m_pMainFrame ? static_cast<CWnd*>(m_pMainFrame) : window;
        // Lets the owner bring the items up to date before the menu appears.
        owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->GetSafeHmenu()), 0);
        // Names the clicked palette as the one to replace, so a palette picked from this menu
        // opens in its place through ShowPalette.
        if (PreferenceOn(kPrefReplacePalette)) {
            for (CWnd* w = window; w; w = w->GetParent()) {
                const UINT id = static_cast<UINT>(w->GetDlgCtrlID());
                if (id >= kFirstPaletteId && id < kFirstPaletteId + kPaletteCount &&
                    dynamic_cast<CLYToolBox*>(w)) {
                    m_nOpenNextTo = id;
                    break;
                }
            }
        }
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, owner);
    }
    m_bContextMenuOpen = false;
    if (m_pMainFrame)
        if (CFrameWnd* active = m_pMainFrame->GetActiveFrame())
            if (CView* view = active->GetActiveView()) view->SetFocus();
}

void CPaletteSet::DestroyPalettes() {
    // A floating bar goes with the small frame that holds it.
    auto destroy = [](CControlBar& bar) {
        if (!bar.m_hWnd) return;
        // The holder is looked up while the bar still has its window, since destroying the holder
        // takes the bar with it.
        HWND holder = bar.IsFloating() ? ::GetParent(bar.m_pDockBar->m_hWnd) : nullptr;
        if (holder && ::IsWindow(holder))
            ::DestroyWindow(holder);
        else
            bar.DestroyWindow();
    };
    for (CPaletteBar& bar : m_palettes) {
        // Fly-outs are reached through the controls, so they go before the controls are cleared.
        for (auto& control : bar.m_controls)
            if (CLYToolBox* flyOut = control->GetFlyOut()) destroy(*flyOut);
        destroy(bar);
        bar.m_controls.clear();
    }
    // These pointers refer to buttons that are gone now. Null makes SetRehearsalStyle skip them,
    // and without a main frame ShowPalette, PlacePalettes and ShowAllPalettes return early.
    m_pRehearsalParent = nullptr;
    m_rehearsalButtons.fill(nullptr);
    m_pMainFrame = nullptr;
}
