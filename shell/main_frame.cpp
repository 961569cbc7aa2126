/*
 * Builds the command map in the constructor and the bars in OnCreate, then swaps whole bar
 * arrangements as views are activated. m_nLayout names the layout on screen, with -1 for none yet,
 * and m_layouts keeps the last dock state of each; SetLayout stores the outgoing layout before it
 * shows the next. PreCreateWindow runs before the frame has a window and refuses creation when a
 * main window of the same class already exists. OnCreate has to make a bar before it looks up
 * buttons in it or docks another bar beside it, and it records the default bar state that the
 * reset command later loads. Requests from other threads arrive in OnWndMsg, and their answers go
 * back through the application object.
 */
#include "shell/main_frame.h"

#include <iterator>
#include <vector>

#include "dialogs/vdrumkit_dialog.h"
#include "editing/palette_set.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "operations/undo_list.h"
#include "platform/app_utils.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/stringtable.h"
#include "shell/doc_templates.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/task_dlg.h"

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

namespace {
constexpr UINT kShowTaskWindow = 32899;
constexpr UINT IDS_CLASS_NAME = 24616;
constexpr UINT IDS_DEFAULT_BAR_STATE = 184;
constexpr UINT IDS_WINDOW_RECT = 63511;
constexpr UINT IDS_HAND_OVER_FAILED = 64920;
// Strip left free at the left edge of the work area. PreCreateWindow and OnResetPalettes both use
// it, so a reset frame gets the same place as a new one.
constexpr int kFrameLeftIndent = 54;
constexpr DWORD kBarStyle = 0x2834;
constexpr std::int32_t kVoiceStateSetting = 160;
constexpr std::int32_t kRecyclePreference = 64;
constexpr int kRefreshTransport = 13;

// Bar captions.
constexpr UINT IDS_NAVIGATOR = 64;
constexpr UINT IDS_MAIN = 65;
constexpr UINT IDS_ENF = 66;
constexpr UINT IDS_IMAGE = 67;
constexpr UINT IDS_TEXT_AND_CONTROLLERS = 95;
constexpr UINT IDS_MINI_CONSOLE = 110;
constexpr UINT IDS_MIDI = 113;
constexpr UINT IDS_PRINT_PREVIEW = 367;

// Commands.
constexpr UINT ID_UNDO = 57643;
constexpr UINT ID_REDO = 57644;
constexpr UINT ID_VOICE_VISIBILITY = 33189;
constexpr UINT ID_VOICE_COLOR = 32839;
constexpr UINT ID_LINE_WIDTH = 33194;
constexpr UINT ID_SCORE_STRUCTURE = 32820;
constexpr UINT ID_PALETTES_RESET = 32877;
constexpr UINT ID_RESET_TOOLS_AND_PALETTES = 32928;
constexpr UINT ID_SHOW_ALL_PALETTES = 32897;
constexpr UINT ID_HIDE_ALL_PALETTES = 32898;
constexpr UINT ID_RECYCLE = 99;
constexpr UINT ID_THRU = 22452;
constexpr UINT ID_MIDI_DEVICES = 22433;
constexpr UINT ID_INSTRUMENT_SETTINGS = 22468;
constexpr UINT ID_VDRUMKIT_DEFINITION = 22475;
constexpr UINT ID_MAIN_VIEW = 33199;

using Spec = CMainFrame::ButtonSpec;
constexpr int kWide = 30;
// Widths that differ from the bar's own: kWide is for Undo and Redo, kList for the narrow button
// directly after each of them.
constexpr int kList = 10;
// Each base stands for four consecutive bitmap ids, base to base + 3, so a new base must leave the
// next three free. The two list buttons share base 673.
constexpr Spec kMainButtons[] = {
    {57600, 512, 0},     {57601, 520, 0}, {57603, 548, 0},     {57607, 532, 0},     {57635, 508, 0},
    {57634, 504, 0},     {57637, 524, 0}, {57643, 564, kWide}, {34110, 673, kList}, {57644, 540, kWide},
    {34111, 673, kList}, {32867, 552, 0}, {32863, 536, 0},     {375, 560, 0},       {32928, 544, 0},
    {57651, 556, 0},     {32807, 528, 0}, {32808, 516, 0},     {0, 0, 0},
};
constexpr Spec kEnfButtons[] = {
    {33207, 608, 0}, {33186, 620, 0}, {32855, 624, 0}, {32834, 612, 0}, {32836, 600, 0}, {0, 0, 0},
    {33189, 644, 0}, {32839, 628, 0}, {0, 0, 0},       {32851, 677, 0}, {63505, 596, 0}, {63506, 592, 0},
    {0, 0, 0},       {33174, 604, 0}, {32872, 616, 0}, {0, 0, 0},
};
constexpr Spec kMidiButtons[] = {
    {33134, 685, 0}, {33133, 693, 0}, {33131, 697, 0}, {33132, 689, 0}, {0, 0, 0},       {32924, 713, 0},
    {0, 0, 0},       {22442, 705, 0}, {33176, 709, 0}, {32883, 701, 0}, {22460, 681, 0},
};
constexpr Spec kImageButtons[] = {
    {32805, 809, 0}, {374, 773, 0}, {371, 797, 0}, {32771, 789, 0}, {0, 0, 0},
    {365, 769, 0},   {0, 0, 0},     {373, 785, 0}, {372, 793, 0},   {33194, 777, 0},
    {33173, 781, 0}, {142, 801, 0}, {143, 805, 0}, {0, 0, 0},       {34107, 765, 0},
};
// Some commands here also sit on other bars, such as 57600 and 33134. They have separate bases
// because these buttons are created at 41 by 46 instead of 24 by 24.
constexpr Spec kNavigatorButtons[] = {
    {32914, 729, 0}, {32867, 741, 0}, {32863, 733, 0}, {32853, 757, 0}, {32818, 749, 0}, {34109, 813, 0},
    {57600, 745, 0}, {32913, 737, 0}, {33134, 721, 0}, {22411, 725, 0}, {57651, 753, 0}, {34103, 717, 0},
};
constexpr Spec kTextButtons[] = {
    {16529, 584, 0}, {16530, 576, 0}, {16531, 568, 0}, {33159, 572, 0},
    {0, 0, 0},       {32988, 588, 0}, {32989, 580, 0},
};
// OnCreate replaces the pictures of ID_MAIN_VIEW: base 833 would give 836 as the hot one, but the
// button uses 846.
constexpr Spec kPreviewButtons[] = {
    {57607, 817, 0}, {33207, 821, 0}, {375, 825, 0}, {32818, 829, 0}, {ID_MAIN_VIEW, 833, 0},
};

// Which bars a layout shows: Navigator, Main, Mini Console, ENF, Text and Controllers, MIDI,
// Image, Print preview.
struct LayoutRow {
    bool navigator, main, console, enf, text, midi, image, preview;
};
// Indexed by the values kLayoutNone to kLayoutPreview, so the rows must keep the order of that
// enum, and m_layouts needs one slot for each row.
constexpr LayoutRow kLayouts[5] = {
    {true, true, true, true, false, false, false, false},     // no document / other views
    {true, true, true, true, true, false, false, false},      // score view
    {true, true, true, true, false, true, false, false},      // MIDI views
    {true, true, false, false, false, false, true, false},    // image view
    {false, false, false, false, false, false, false, true},  // print preview
};

// Null when the application object is missing or of another class; callers have to test the
// result.
CLyrano4App* App() { return dynamic_cast<CLyrano4App*>(AfxGetApp()); }

// Recognises a palette by its own control ID, by the ID of its first child, or as a fly-out.
// SaveLayout uses this to keep palettes out of the stored layouts.
bool IsPaletteBar(CControlBar* bar) {
    if (!bar || !bar->m_hWnd) return false;
    auto inRange = [](int id) { return id >= 16384 && id <= 16390; };
    if (inRange(bar->GetDlgCtrlID())) return true;
    // GW_CHILD gives the topmost child alone, so a palette wrapped in another bar is found when it
    // is that child.
    HWND child = ::GetWindow(bar->m_hWnd, GW_CHILD);
    if (child && inRange(::GetDlgCtrlID(child))) return true;
    // A fly-out goes with its button.
    auto* box = dynamic_cast<CLYToolBox*>(bar);
    return box && box->m_pParentButton;
}

// The four pictures of a button with bitmap base BASE: normal, hot, disabled, pressed.
void BitmapIds(UINT base, UINT ids[4]) {
    // The resources are stored as pressed, normal, disabled, hot, which is not the order of the
    // array. Base 564 gives 565, 567, 566, 564.
    ids[0] = base + 1;
    ids[1] = base + 3;
    ids[2] = base + 2;
    ids[3] = base;
}

}  // namespace

BOOL CMDIClientWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message != WM_MDIDESTROY) return CWnd::OnWndMsg(message, wParam, lParam, result);
    // The child goes out of sight first, so that nothing repaints it half-destroyed.
    HWND child = reinterpret_cast<HWND>(wParam);
    if (::IsWindow(child)) ::ShowWindow(child, SW_HIDE);
    // The default processing destroys the child. The frame must be told after it, since
    // OnLastChildClosed looks for remaining views and could still find the one that is going.
    const LRESULT r = DefWindowProc(message, wParam, lParam);
    if (result) *result = r;
    // This runs for each child that is destroyed, not just for the last; OnLastChildClosed decides
    // for itself whether any view is left.
    if (auto* frame = dynamic_cast<CMainFrame*>(GetParent())) frame->OnLastChildClosed();
    return TRUE;
}

// The handlers are registered before any window exists. They hold pointers to the frame and its
// bars and look at the window handles when they are called.
CMainFrame::CMainFrame() {
    MapCommand(kShowTaskWindow, [this] { OnShowTaskWindow(); });
    MapUpdateUI(kShowTaskWindow, [](CCmdUI* ui) { ui->Enable(TRUE); });

    // View > tool bars: toggles with check marks.
    struct Toggle {
        UINT command;
        CControlBar* bar;
    };
    for (Toggle t : {Toggle{32912, &m_wndNavigator}, Toggle{59392, &m_wndMainBar},
                     Toggle{32838, &m_wndEnfBar}, Toggle{32799, &m_wndImageBar}, Toggle{32930, &m_wndTextBar},
                     Toggle{32935, &m_wndMiniConsole}, Toggle{32929, &m_wndMidiBar}}) {
        CControlBar* bar = t.bar;
        MapCommand(t.command, [this, bar] { ToggleBar(*bar); });
        // The handle is tested before the style, so a bar that has no window yet shows without a
        // check mark.
        MapUpdateUI(t.command, [bar](CCmdUI* ui) {
            ui->SetCheck(bar->m_hWnd && (bar->GetStyle() & WS_VISIBLE) ? 1 : 0);
        });
    }

    // View > Palettes.
    MapCommandRange(kFirstPaletteId, kFirstPaletteId + kPaletteCount - 1,
                    [](UINT id) { g_paletteSet.ShowPalette(id, 0); });
    // ShowPalette takes the command ID but IsPaletteVisible takes an index from 0, hence the
    // subtraction: kFirstPaletteId + 2 asks about palette 2.
    MapUpdateUIRange(kFirstPaletteId, kFirstPaletteId + kPaletteCount - 1, [](CCmdUI* ui) {
        ui->SetCheck(g_paletteSet.IsPaletteVisible(static_cast<int>(ui->m_nID - kFirstPaletteId)) ? 1 : 0);
    });
    for (UINT id : {ID_SHOW_ALL_PALETTES, ID_HIDE_ALL_PALETTES}) {
        MapCommand(id, [id] {
            g_paletteSet.ForgetLastShown();
            g_paletteSet.ShowAllPalettes(id == ID_SHOW_ALL_PALETTES);
        });
        MapUpdateUI(id, [](CCmdUI* ui) { ui->Enable(TRUE); });
    }
    MapCommand(ID_RECYCLE, [] {
        g_paletteSet.ForgetLastShown();
        if (g_pApp)
            g_pApp->SetPreferenceBool(kRecyclePreference, !g_pApp->GetPreferenceBool(kRecyclePreference));
    });
    MapUpdateUI(ID_RECYCLE, [](CCmdUI* ui) {
        ui->SetCheck(g_pApp && g_pApp->GetPreferenceBool(kRecyclePreference) ? 1 : 0);
    });
    MapCommand(ID_SCORE_STRUCTURE, [this] { OnScoreStructure(); });
    MapUpdateUI(ID_SCORE_STRUCTURE, [](CCmdUI* ui) { ui->Enable(TRUE); });
    MapCommand(ID_PALETTES_RESET, [this] { OnResetPalettes(); });
    MapUpdateUI(ID_PALETTES_RESET, [](CCmdUI* ui) { ui->Enable(TRUE); });
    MapCommand(ID_RESET_TOOLS_AND_PALETTES, [this] { OnResetToolsAndPalettes(); });
    MapUpdateUI(ID_RESET_TOOLS_AND_PALETTES, [](CCmdUI* ui) { ui->Enable(TRUE); });

    // Options > MIDI > Thru.
    MapCommand(ID_THRU, [] {
        if (!g_pApp) return;
        const bool on = !GetEcho();
        SetEcho(on);
        // The setting has been switched by now and stays so without a playback object; just
        // starting or stopping the echo depends on one.
        if (!CMidiPlayback::Instance()) return;
        if (on)
            StartEchoIfEnabled();
        else
            timerlib::StopEcho();
    });
    MapUpdateUI(ID_THRU, [](CCmdUI* ui) { ui->SetCheck(g_pApp && GetEcho() ? 1 : 0); });
    // Options > MIDI > MIDI Devices: every instrument is placed again on the chosen ports.
    MapCommand(ID_MIDI_DEVICES, [this] {
        // Playback stops before the dialog can change the ports it plays on. It is not started
        // again here, even when the dialog returns false.
        if (CMidiPlayback* playback = CMidiPlayback::Instance()) playback->Stop();
        CMidiPortManager* ports = GetMidiPortManager();
        if (ports && ports->ShowDevicesDialog(this)) MarkAllScoreInstruments();
    });
    MapUpdateUI(ID_MIDI_DEVICES, [](CCmdUI* ui) { ui->Enable(TRUE); });
    // Options > MIDI > Instrument Settings, once its dialog is there.
    MapCommand(ID_INSTRUMENT_SETTINGS, [this] {
        if (CMidiPortManager* ports = CMidiPortManager::Instance()) ports->ShowInstrumentSettings(this);
    });
    MapUpdateUI(ID_INSTRUMENT_SETTINGS, [](CCmdUI* ui) {
        ui->Enable(CMidiPortManager::Instance() &&
                   ly::GetService<MidiInstrumentSettingsService>() != nullptr);
    });

    // Options > MIDI > Virtual Drum Kit definition: the dialog saves the map itself.
    MapCommand(ID_VDRUMKIT_DEFINITION, [this] {
        CMidiVDrumKitDialog dialog(this);
        dialog.DoModal();
    });
    MapUpdateUI(ID_VDRUMKIT_DEFINITION, [](CCmdUI* ui) { ui->Enable(TRUE); });

    // The transport commands belong to the mini console.
    MapCommandRange(CLYMiniConsole::kRewind, CLYMiniConsole::kRecord,
                    [this](UINT id) { m_wndMiniConsole.OnCommand(id); });
    MapUpdateUIRange(CLYMiniConsole::kRewind, CLYMiniConsole::kRecord,
                     [this](CCmdUI* ui) { m_wndMiniConsole.OnUpdateCommand(ui); });

    // Status panes that mean something only for some views.
    struct Pane {
        UINT id;
        std::uint32_t kinds;
    };
    // The masks combine the view kinds that SetActiveViewKind tells apart: 31 is 1 + 30, 33 is 1 +
    // 32, and 63 is all three.
    for (Pane p : {Pane{21, 31}, Pane{18, 33}, Pane{16, 33}, Pane{40000, 63}, Pane{22, 63}}) {
        const std::uint32_t kinds = p.kinds;
        MapUpdateUI(p.id, [kinds](CCmdUI* ui) { ui->Enable(IsActiveViewOfKind(kinds) != 0); });
    }

    // The drop-down exists from the start, hidden.
    m_undoRedoList.SetOwner(this);
}

CMainFrame::~CMainFrame() {
    for (FrameLayoutSlot& slot : m_layouts) slot.Clear();
}

CString CMainFrame::WindowClassName() {
    CString name;
    // A missing or empty resource must not leave the name empty: PreCreateWindow both searches for
    // and registers a class by it.
    if (!name.LoadString(IDS_CLASS_NAME) || name.IsEmpty()) name = "LyranoLYClass";
    // The cut is made here so that the search for a running instance and the registration use the
    // same shortened name.
    if (name.size() > 32) name = name.substr(0, 32);
    return name;
}

void CMainFrame::OnShowTaskWindow() {
    // At most one task window is open.
    if (GetOpenTaskWindow()) return;
    CTaskDlg dlg(this);
    dlg.DoModal();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    CRect area;
    GetDesktopWorkArea(&area);
    // Fills the work area to the right of the indent. A work area from 0 to 1920 gives x = 54 and
    // a width of 1866. OnCreate may still move the frame to its saved rectangle.
    cs.x = area.left + kFrameLeftIndent;
    cs.y = area.top;
    cs.cx = area.right - cs.x;
    cs.cy = area.bottom - area.top;
    // The base class has to run first: it fills in the framework's window class, which serves
    // below as the pattern for ours.
    if (!CMDIFrameWnd::PreCreateWindow(cs)) return FALSE;

    WNDCLASS prepared{};
    // Without a readable class to copy, the frame is created with the class it has, and both the
    // search for a running instance and the registration are left out.
    if (!cs.lpszClass || !::GetClassInfo(AfxGetInstanceHandle(), cs.lpszClass, &prepared)) return TRUE;
    // The class name outlives the call: the window is made with it.
    static CString s_className;
    s_className = WindowClassName();
    // The search goes by class name and ignores the title. Returning FALSE stops the creation of
    // this frame, since the window found takes over the file.
    if (HWND other = ::FindWindow(s_className.c_str(), nullptr)) {
        HandOverToRunningInstance(other);
        return FALSE;
    }
    // The framework's class is shared with other windows and stays; ours is registered once.
    WNDCLASS existing{};
    // RegisterClass fails for a name this process has already registered, and that would stop the
    // creation. A further pass through here must therefore find the class and reuse it.
    if (!::GetClassInfo(AfxGetInstanceHandle(), s_className.c_str(), &existing)) {
        // Just the name changes; the window procedure, icon and other attributes stay those of the
        // framework's class.
        prepared.lpszClassName = s_className.c_str();
        if (!::RegisterClass(&prepared)) return FALSE;
    }
    cs.lpszClass = s_className.c_str();
    return TRUE;
}

void CMainFrame::HandOverToRunningInstance(HWND other) {
    // SetForegroundWindow does not restore a minimized window, so this comes first.
    if (::IsIconic(other)) ::ShowWindow(other, SW_RESTORE);
    ::SetForegroundWindow(other);
    CWinApp* app = AfxGetApp();
    const CString line = app ? app->m_lpCmdLine : CString();
    if (line.IsEmpty()) return;
    // Another process copies the text into its own atom; a window of this process deletes ours.
    ly::MessageTarget* target = ly::MessageTarget::FromHandle(other);
    const bool remote = target && target->TakesPostsAtOnce();
    // A pointer to the text would mean nothing in another process, so a global atom carries it.
    // Text over 255 characters gives atom 0; nothing is posted then and the message below appears.
    const ATOM atom = ::GlobalAddAtom(line.c_str());
    const bool sent = atom && ::PostMessage(other, WM_OPEN_FILE_ATOM, atom, 0);
    // When the receiver has no copy of its own yet, the atom must survive until WM_OPEN_FILE_ATOM
    // is handled, because that handler reads it and then deletes it.
    if (atom && (remote || !sent)) ::GlobalDeleteAtom(atom);
    if (sent) return;
    CString text;
    AfxFormatString1(text, IDS_HAND_OVER_FAILED, line.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

bool CMainFrame::CreateBar(CLYToolBox& bar, UINT id, UINT caption, const ButtonSpec* buttons, int count,
                           int width, int height) {
    // A failure here or at a button returns false without undoing anything; OnCreate then returns
    // -1, which ends the creation of the frame.
    if (!bar.Create(this, kBarStyle, id)) return false;
    CString text;
    // A caption that cannot be loaded leaves the bar untitled and does not count as a failure.
    if (text.LoadString(caption)) bar.SetWindowText(text.c_str());
    bar.m_nButtonWidth = width;
    bar.m_nButtonHeight = height;
    for (int i = 0; i < count; ++i) {
        const ButtonSpec& b = buttons[i];
        if (b.command == 0) {
            if (!bar.AddSeparator()) return false;
            continue;
        }
        // Set before each AddButton so that a button can have its own width. With a bar width of
        // 24, the main bar's buttons get 24, 30 or 10.
        bar.m_nButtonWidth = b.width ? b.width : width;
        UINT ids[4];
        BitmapIds(b.base, ids);
        if (!bar.AddButton(b.command, ids[0], ids[1], ids[2], ids[3])) return false;
    }
    // Puts back the bar's own width, which the last button may have replaced.
    bar.m_nButtonWidth = width;
    bar.EnableDocking(CBRS_ALIGN_ANY);
    return true;
}

void CMainFrame::DockBeside(CControlBar& bar, CControlBar& reference) {
    CRect rect;
    reference.GetWindowRect(&rect);
    // The rectangle still overlaps the reference, which selects the same row, and the one pixel
    // places the new bar after it. The reference needs a valid window rectangle by this time.
    rect.OffsetRect(1, 0);
    // The dock bar of a floating bar belongs to its small floating frame, not to an edge of this
    // window, so the top dock bar is used instead.
    if (reference.m_pDockBar && !reference.IsFloating())
        DockControlBar(&bar, reference.m_pDockBar, &rect);
    else
        DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP, &rect);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    // Routes the client's messages through CMDIClientWnd, which is how the frame learns of
    // destroyed children. The client window exists once the base class's OnCreate has run.
    if (m_hWndMDIClient) m_wndMDIClient.SubclassWindow(m_hWndMDIClient);
    RestoreWindowRectById(IDS_WINDOW_RECT, this);
    EnableDocking(CBRS_ALIGN_ANY);

    // DockControlBar expects screen coordinates, so an empty rectangle at the client origin is
    // converted and stands for the top left corner.
    CRect origin(0, 0, 0, 0);
    ClientToScreen(&origin);
    if (!CreateBar(m_wndMainBar, kMainBar, IDS_MAIN, kMainButtons, static_cast<int>(std::size(kMainButtons)),
                   24, 24))
        return -1;
    // Kept so that later calls need no search. Each stays null if the button is missing or of
    // another class, and the code that uses these pointers tests for that.
    m_pUndoButton = dynamic_cast<CLYToolBoxBtn*>(m_wndMainBar.FindButton(ID_UNDO));
    m_pRedoButton = dynamic_cast<CLYToolBoxBtn*>(m_wndMainBar.FindButton(ID_REDO));
    DockControlBar(&m_wndMainBar, AFX_IDW_DOCKBAR_TOP, &origin);

    if (!m_wndMiniConsole.Create(this, kBarStyle, kMiniConsoleBar)) return -1;
    {
        CString text;
        if (text.LoadString(IDS_MINI_CONSOLE)) m_wndMiniConsole.SetWindowText(text.c_str());
    }
    m_wndMiniConsole.EnableButtons(false);
    m_wndMiniConsole.EnableDocking(CBRS_ALIGN_ANY);
    DockBeside(m_wndMiniConsole, m_wndMainBar);

    if (!CreateBar(m_wndEnfBar, kEnfBar, IDS_ENF, kEnfButtons, static_cast<int>(std::size(kEnfButtons)), 24,
                   24))
        return -1;
    DockControlBar(&m_wndEnfBar);
    m_pVoiceVisibilityButton = dynamic_cast<CLYToolBoxBtn*>(m_wndEnfBar.FindButton(ID_VOICE_VISIBILITY));
    m_pVoiceColorButton = dynamic_cast<CLYToolBoxBtn*>(m_wndEnfBar.FindButton(ID_VOICE_COLOR));
    const std::uint32_t voiceState = g_pApp ? g_pApp->GetSettingDword(kVoiceStateSetting) : 0;
    // Either of the two low bits selects the visible picture: a setting of 2 gives 1, a setting of
    // 4 gives 0.
    SetVoiceButtons(1, (voiceState & 3) ? 1 : 0);
    // Gives the ENF bar its real rectangle now, because DockBeside reads it when the text bar is
    // placed next to it below.
    RecalcLayout();

    if (!CreateBar(m_wndMidiBar, kMidiBar, IDS_MIDI, kMidiButtons, static_cast<int>(std::size(kMidiButtons)),
                   24, 24))
        return -1;
    DockControlBar(&m_wndMidiBar);
    if (!CreateBar(m_wndTextBar, kTextBar, IDS_TEXT_AND_CONTROLLERS, kTextButtons,
                   static_cast<int>(std::size(kTextButtons)), 24, 24))
        return -1;
    DockBeside(m_wndTextBar, m_wndEnfBar);
    if (!CreateBar(m_wndImageBar, kImageBar, IDS_IMAGE, kImageButtons,
                   static_cast<int>(std::size(kImageButtons)), 24, 24))
        return -1;
    m_pLineWidthButton = dynamic_cast<CLYToolBoxBtn*>(m_wndImageBar.FindButton(ID_LINE_WIDTH));
    DockControlBar(&m_wndImageBar);
    if (!CreateBar(m_wndNavigator, kNavigatorBar, IDS_NAVIGATOR, kNavigatorButtons,
                   static_cast<int>(std::size(kNavigatorButtons)), 41, 46))
        return -1;
    DockControlBar(&m_wndNavigator, AFX_IDW_DOCKBAR_LEFT);
    if (!m_wndStatusBar.CreateInFrame(this)) return -1;
    if (!CreateBar(m_wndPreviewBar, kPreviewBar, IDS_PRINT_PREVIEW, kPreviewButtons,
                   static_cast<int>(std::size(kPreviewButtons)), 67, 21))
        return -1;
    // The Main View button has pictures of its own.
    if (auto* mainView = dynamic_cast<CLYToolBoxBtn*>(m_wndPreviewBar.FindButton(ID_MAIN_VIEW)))
        mainView->SetBitmaps(834, 846, 835, 833);
    DockControlBar(&m_wndPreviewBar, AFX_IDW_DOCKBAR_TOP, &origin);

    // Recorded while the bars are in their first docked places and before the palettes exist.
    // OnResetToolsAndPalettes loads this state, so moving the call would change what a reset
    // restores.
    SaveBarStateById(IDS_DEFAULT_BAR_STATE, this);
    if (!g_paletteSet.CreatePalettes(this)) return -1;

    m_nLayout = -1;
    ApplyDefaultLayout(kLayoutNone);
    // SaveLayout writes to the slot of the current layout, so the number has to be set before that
    // call.
    m_nLayout = kLayoutNone;
    SaveLayout();
    g_paletteSet.LoadPalettePositions(false);
    SetActiveViewKind(0);
    // Reset Tools and Palettes, but the frame keeps the rectangle it was given.
    m_bCreating = true;
    OnResetToolsAndPalettes();
    m_bCreating = false;
    return 0;
}

void CMainFrame::OnDestroy() {
    // The palette set is global. A frame it is not attached to must leave it alone.
    if (g_paletteSet.m_pMainFrame == this) g_paletteSet.DestroyPalettes();
    if (m_undoRedoList.m_hWnd) m_undoRedoList.DestroyWindow();
    CMDIFrameWnd::OnDestroy();
}

void CMainFrame::OnClose() {
    // Positions have to be read before the base class's OnClose, which may destroy the windows. If
    // the user cancels the closing there, they have been saved all the same.
    SaveLayout();
    SaveWindowRectById(IDS_WINDOW_RECT, this);
    if (CountDocumentsOfTemplates(TEMPLATE_SCORE) > 0) g_paletteSet.PlacePalettes(true);
    g_paletteSet.LoadPalettePositions(true);
    CMDIFrameWnd::OnClose();
}

// The bars are members of the frame, so callers must not delete them. The status bar is not among
// them, and an unknown ID gives null.
CLYToolBox* CMainFrame::GetBar(UINT barId) {
    switch (barId) {
        case kMainBar:
            return &m_wndMainBar;
        case kMiniConsoleBar:
            return &m_wndMiniConsole;
        case kEnfBar:
            return &m_wndEnfBar;
        case kMidiBar:
            return &m_wndMidiBar;
        case kImageBar:
            return &m_wndImageBar;
        case kNavigatorBar:
            return &m_wndNavigator;
        case kTextBar:
            return &m_wndTextBar;
        case kPreviewBar:
            return &m_wndPreviewBar;
        default:
            return nullptr;
    }
}

void CMainFrame::ToggleBar(CControlBar& bar) {
    if (!bar.m_hWnd) return;
    ShowControlBar(&bar, (bar.GetStyle() & WS_VISIBLE) ? FALSE : TRUE, FALSE);
}

void CMainFrame::SetActiveViewKind(int kind) {
    switch (kind) {
        case 1:
            SetLayout(kLayoutScore, false);
            break;
        case 30:
            SetLayout(kLayoutMidi, false);
            break;
        case 32:
            SetLayout(kLayoutImage, false);
            break;
        // Other kinds, such as the 0 passed by OnCreate, leave the bars as they are and affect the
        // console buttons alone.
        default:
            break;
    }
    // Repeated here because SetLayout may return early or not be called at all, while the buttons
    // must still follow the kind of view.
    m_wndMiniConsole.EnableButtons(kind == 1 || kind == 30);
    CLyrano4App* app = App();
    CView* view = app ? app->GetActiveView() : nullptr;
    // Brings the console up to date with the newly active document. Without an active view of a
    // CLyrano4Doc there is nothing to refresh from.
    if (auto* document = view ? dynamic_cast<CLyrano4Doc*>(view->GetDocument()) : nullptr)
        m_wndMiniConsole.OnDocumentNotify(document, kRefreshTransport);
}

void CMainFrame::SetLayout(int layout, bool force) {
    // This applies even with force set, so a caller that wants the same layout built again has to
    // set m_nLayout to -1 first.
    if (layout == m_nLayout) return;
    // A score view that becomes active during print preview must not take the preview bar away;
    // leaving preview for the score layout needs force.
    if (!force && m_nLayout == kLayoutPreview && layout == kLayoutScore) return;
    // Has to come before m_nLayout changes, or the bars of the old layout would be stored in the
    // slot of the new one.
    SaveLayout();
    if (layout < 0 || layout > 4) return;
    const int old = m_nLayout;
    m_nLayout = layout;
    // An old value of -1 means start-up or reset, when the table counts and not a stored state.
    if (m_layouts[layout].saved && old != -1) {
        SetDockState(m_layouts[layout].state);
        // SetDockState restores just the bars; ApplyDefaultLayout sets the console buttons itself
        // on the other path.
        m_wndMiniConsole.EnableButtons(layout == kLayoutScore || layout == kLayoutMidi);
        return;
    }
    ApplyDefaultLayout(layout);
    // Fills the new slot at once, so that the next switch to this layout restores it and does not
    // go back to the table.
    SaveLayout();
}

void CMainFrame::SaveLayout() {
    // With -1 there is no slot to write to, which lets a reset pass through SetLayout without
    // storing the bars as they stand.
    if (m_nLayout < 0 || m_nLayout > 4) return;
    FrameLayoutSlot& slot = m_layouts[m_nLayout];
    slot.saved = true;
    slot.state.Clear();
    GetDockState(slot.state);
    auto& infos = slot.state.m_arrBarInfo;
    // Palettes belong to g_paletteSet. If their entries stayed in the slot, switching layouts
    // would move or hide them along with the bars.
    for (auto it = infos.begin(); it != infos.end();) {
        if (IsPaletteBar((*it)->m_pBar)) {
            // The array holds plain pointers, so the entry must be deleted before erase drops the
            // last reference. erase returns the next element, so the iterator is not advanced
            // here.
            delete *it;
            it = infos.erase(it);
        } else {
            ++it;
        }
    }
}

void CMainFrame::ApplyDefaultLayout(int layout) {
    // The handle test covers a call before OnCreate has made the bars.
    if (layout < 0 || layout > 4 || !m_wndMainBar.m_hWnd) return;
    const LayoutRow& row = kLayouts[layout];
    // The main bar is shown first even for print preview, since the console is docked by its
    // rectangle; the row's own value is applied to it further down.
    ShowControlBar(&m_wndMainBar, TRUE, FALSE);
    DockBeside(m_wndMiniConsole, m_wndMainBar);
    ShowControlBar(&m_wndMiniConsole, row.console, FALSE);
    m_wndMiniConsole.EnableButtons(layout == kLayoutScore || layout == kLayoutMidi);
    ShowControlBar(&m_wndNavigator, row.navigator, FALSE);
    ShowControlBar(&m_wndMainBar, row.main, FALSE);
    ShowControlBar(&m_wndEnfBar, row.enf, FALSE);
    // The ENF bar is already visible here, so its rectangle can serve as the reference. In the
    // score layout the text bar goes beside it, in the MIDI layout the MIDI bar does.
    if (row.enf && row.text) DockBeside(m_wndTextBar, m_wndEnfBar);
    ShowControlBar(&m_wndTextBar, row.text, FALSE);
    if (row.enf && !row.text && row.image) DockBeside(m_wndImageBar, m_wndEnfBar);
    ShowControlBar(&m_wndImageBar, row.image, FALSE);
    if (row.enf && !row.text && row.midi) DockBeside(m_wndMidiBar, m_wndEnfBar);
    ShowControlBar(&m_wndMidiBar, row.midi, FALSE);
    ShowControlBar(&m_wndStatusBar, TRUE, FALSE);
    ShowControlBar(&m_wndPreviewBar, row.preview, FALSE);
}

bool CMainFrame::AnyDocumentHasView() {
    CWinApp* app = AfxGetApp();
    if (!app) return false;
    for (POSITION t = app->GetFirstDocTemplatePosition(); t;) {
        CDocTemplate* tmpl = app->GetNextDocTemplate(t);
        // A null template gives an empty inner loop. Documents without a view are passed over, so
        // an open document alone does not keep its layout on screen.
        for (POSITION d = tmpl ? tmpl->GetFirstDocPosition() : nullptr; d;) {
            CDocument* document = tmpl->GetNextDoc(d);
            if (document && document->GetFirstViewPosition()) return true;
        }
    }
    return false;
}

void CMainFrame::OnLastChildClosed() {
    if (AnyDocumentHasView() || m_nLayout == kLayoutNone) return;
    SaveLayout();
    // SetLayout leaves the old slot filled, so the next view of that kind gets its bars back as
    // they were when the last one closed.
    SetLayout(kLayoutNone, true);
    SaveLayout();
}

void CMainFrame::OnResetPalettes() {
    g_paletteSet.ForgetLastShown();
    if (!m_bCreating) {
        CRect area;
        GetDesktopWorkArea(&area);
        // The frame has to be in its normal state before it is moved, or it would stay minimized
        // or maximized.
        if (IsIconic() || IsZoomed()) ShowWindow(SW_RESTORE);
        MoveWindow(area.left + kFrameLeftIndent, area.top, area.Width() - kFrameLeftIndent, area.Height());
    }
    // Without an open score document the palettes are left as they are, and a reset moves just the
    // frame.
    if (CountDocumentsOfTemplates(TEMPLATE_SCORE) > 0) {
        g_paletteSet.LoadDefaultPositions();
        g_paletteSet.CloseFlyOuts();
        g_paletteSet.PlacePalettes(false);
    }
}

void CMainFrame::OnResetToolsAndPalettes() {
    OnResetPalettes();
    LoadBarStateById(IDS_DEFAULT_BAR_STATE, this);
    // Forgets all five layouts, not just the current one, so that each is built from the table
    // when it is next shown.
    for (FrameLayoutSlot& slot : m_layouts) slot.Clear();
    const int current = m_nLayout >= 0 ? m_nLayout : kLayoutNone;
    // With layout 2 on screen, -1 gets SetLayout past its test for the same layout and makes its
    // first SaveLayout do nothing. It then builds row 2 and stores that in slot 2.
    m_nLayout = -1;
    SetLayout(current, true);
}

void CMainFrame::ShowUndoRedoList(int command, CView* view) {
    auto* document = view ? dynamic_cast<CLyrano4Doc*>(view->GetDocument()) : nullptr;
    CUndoList* undo = document ? document->GetUndoList() : nullptr;
    if (!undo) return;
    // The window is created on first use and then kept for both commands; if it cannot be created,
    // the click has no effect.
    if (!m_undoRedoList.m_hWnd && !m_undoRedoList.Create(CDialogUndoRedo::kTemplate, this)) return;
    m_undoRedoList.SetOwner(this);
    m_undoRedoList.SetCommand(command);
    // FillList is not told which command it serves, so SetCommand has to come before it.
    m_undoRedoList.FillList(document);
    // Any command other than ID_REDO is treated as Undo, both for the count and for the button the
    // list is placed at.
    const int count = static_cast<int>(command == ID_REDO ? undo->RedoCount() : undo->UndoCount());
    CLYToolBoxBtn* anchor = command == ID_REDO ? m_pRedoButton : m_pUndoButton;
    CRect rect;
    if (anchor && anchor->m_hWnd) {
        anchor->GetClientRect(&rect);
        anchor->ClientToScreen(&rect);
    }
    m_undoRedoList.PlaceList(rect, count);
    m_undoRedoList.ShowWindow(SW_SHOW);
}

void CMainFrame::SetVoiceButtons(int colourState, int visible) {
    UINT ids[4];
    if (m_pVoiceVisibilityButton) {
        // Just the low byte of visible counts, so 256 selects the hidden picture as 0 does.
        BitmapIds((visible & 0xFF) ? 644 : 648, ids);
        m_pVoiceVisibilityButton->SetBitmaps(ids[0], ids[1], ids[2], ids[3]);
    }
    if (m_pVoiceColorButton && colourState >= 1 && colourState <= 4) {
        // The four colour states have bases four apart: state 3 gives 628 + 8 = 636. A state
        // outside 1 to 4 leaves the button as it is.
        BitmapIds(628 + 4 * static_cast<UINT>(colourState - 1), ids);
        m_pVoiceColorButton->SetBitmaps(ids[0], ids[1], ids[2], ids[3]);
    }
}

CRect CMainFrame::GetVoiceColorButtonRect() const {
    CRect rect;
    if (m_pVoiceColorButton && m_pVoiceColorButton->m_hWnd) m_pVoiceColorButton->GetWindowRect(&rect);
    return rect;
}

BOOL CMainFrame::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    CLyrano4App* app = App();
    switch (message) {
        case WM_OPEN_FILE_ATOM: {
            const ATOM atom = static_cast<ATOM>(wParam);
            std::vector<char> buffer(ly::kMaxAtomText + 1, '\0');
            // The name must be copied out before the atom is deleted below. The extra byte in the
            // buffer is for the terminating zero.
            if (::GlobalGetAtomName(atom, buffer.data(), static_cast<int>(buffer.size())) > 0 && app) {
                std::string path(buffer.data());
                // The command line comes unchanged from the other start, so a path may still be in
                // quotes: "a b.ly" becomes a b.ly. A lone quote leaves an empty path.
                if (!path.empty() && path.front() == '"') path.erase(0, 1);
                if (path.size() >= 2 && path.back() == '"') path.pop_back();
                app->OpenDocumentFile(path.c_str());
            }
            ::GlobalDeleteAtom(atom);
            break;
        }
        case WM_RUN_DIALOG: {
            // The dialog belongs to the sender, which must keep it alive until
            // MainThreadRequestDone is called. A null pointer is answered with 0, so the request
            // is still completed.
            auto* dialog = reinterpret_cast<CDialog*>(lParam);
            const int answer = dialog ? static_cast<int>(dialog->DoModal()) : 0;
            if (app) app->MainThreadRequestDone(answer);
            break;
        }
        case WM_ASK_OK_CANCEL_IDS: {
            if (!app) break;
            CString text;
            // An ID of 0, or one that cannot be loaded, leaves the text already in m_strMsgText,
            // and the box shows that. The caption works the same way.
            if (wParam && text.LoadString(static_cast<UINT>(wParam))) app->m_strMsgText = text;
            CString caption;
            if (lParam && caption.LoadString(static_cast<UINT>(lParam))) app->m_strMsgCaption = caption;
            app->MainThreadRequestDone(
                ::MessageBox(m_hWnd, app->m_strMsgText.c_str(), app->m_strMsgCaption.c_str(), MB_OKCANCEL));
            break;
        }
        case WM_ASK_OK_CANCEL_TEXT: {
            // Here the parameters are pointers to the texts, not string IDs, so both must stay
            // valid until the box is closed.
            const int answer = ::MessageBox(m_hWnd, reinterpret_cast<LPCTSTR>(wParam),
                                            reinterpret_cast<LPCTSTR>(lParam), MB_OKCANCEL);
            if (app) app->MainThreadRequestDone(answer);
            break;
        }
        default:
            return CMDIFrameWnd::OnWndMsg(message, wParam, lParam, result);
    }
    // The four private messages return 0. The user's answer travels through MainThreadRequestDone,
    // not through this result.
    if (result) *result = 0;
    return TRUE;
}
