/*
 * Runs the playback console: a dialog that shows one CMidi's transport, position, tempo, volume
 * and transposition above a panel of rows. Model changes come in through two registered services,
 * which reach the current console through g_console and refresh the parts concerned. User input
 * goes the other way, through OnCommand and the scroll messages, either as a command to the
 * document or directly to the player, the CMidi and the output ports. A proxy view ties the
 * console to the document. The object lives on the heap and deletes itself after its window is
 * gone, so nothing may touch it after DestroyWindow.
 */
#include "midi/console/midi_console.h"

#include <algorithm>
#include <cmath>

#include "dialogs/midi_combos.h"
#include "midi/console/console_view_proxy.h"
#include "midi/console/mc_bitmap_cache.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/performance/command_words.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/player.h"
#include "midi/performance/ports.h"
#include "operations/properties.h"
#include "platform/app_utils.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/messages.h"

IMPLEMENT_DYNAMIC(CMidiConsole, CDialog)

namespace {

// The console that the notification functions address. The constructor sets it; OnClose, Destroy
// and the destructor clear it if it still points to the console that is leaving.
CMidiConsole* g_console = nullptr;
// Position refreshes from playback still to be ignored after a drag of the position thumb.
int g_skipRefreshes = 0;

constexpr std::int32_t kLeftSetting = 1280;
constexpr std::int32_t kTopSetting = 1281;
constexpr UINT kHandCursor = 219;
constexpr UINT kAllDevicesText = 24658;
// Controls whose rectangles OnEraseBkgnd fills with the panel colour. Their windows serve as place
// markers, so hiding them doesn't change the painting.
constexpr UINT kFrames[] = {1116, 1120, 1123, 1126, 1140, 1139};
constexpr DWORD kPortVolumeCommand = 0x85;
constexpr DWORD kTransposeCommand = 0x82;

// The child's rectangle in PARENT's client coordinates, or an empty one when there is no such
// control. It works for hidden children too.
CRect ChildRect(CWnd& parent, int id) {
    CRect r;
    if (CWnd* child = parent.GetDlgItem(id)) {
        child->GetWindowRect(&r);
        parent.ScreenToClient(&r);
    }
    return r;
}

void ConsoleNotifier(CMidi* midi, int kind) { NotifyMidiConsole(midi, kind, nullptr); }

}  // namespace

CMidiConsole* CMidiConsole::Get() { return g_console; }

// Returns 1 whenever a console exists, even if it shows another CMidi and nothing is refreshed,
// and 0 when there is none.
int NotifyMidiConsole(CMidi* midi, int kind, CHint* hint) {
    if (!g_console) return 0;
    if (midi && midi == g_console->GetMidi()) g_console->Notify(kind, hint);
    return 1;
}

void RefreshConsolePosition(CMidi* midi) {
    if (g_console && midi && g_console->GetMidi() == midi) g_console->RefreshPosition();
}

CMidiConsole::CMidiConsole(CMidi* midi, CWnd* parent) : CDialog(kTemplate, parent) {
    g_console = this;
    ly::SetService<MidiConsoleNotifierService>(&ConsoleNotifier);
    ly::SetService<MidiPositionListenerService>(&RefreshConsolePosition);
    // The proxy must exist before SetMidi, which uses it without a check.
    m_pProxy = std::make_unique<CMidiConsoleViewProxy>();
    m_pProxy->CreateProxy(AfxGetMainWnd());
    SetMidi(midi);
}

CMidiConsole::~CMidiConsole() {
    if (g_console == this) g_console = nullptr;
    // The services are cleared just when they still hold this file's functions, so a registration
    // made by someone else survives.
    if (ly::GetService<MidiConsoleNotifierService>() == &ConsoleNotifier)
        ly::SetService<MidiConsoleNotifierService>(nullptr);
    if (ly::GetService<MidiPositionListenerService>() == &RefreshConsolePosition)
        ly::SetService<MidiPositionListenerService>(nullptr);
    m_pPanel.reset();
    m_pProxy.reset();
}

// Null without a CMidi or when its player is of another type; callers test for that.
CMidiPlayer* CMidiConsole::Player() const {
    return m_pMidi ? dynamic_cast<CMidiPlayer*>(m_pMidi->PeekPlayer()) : nullptr;
}

CMCButton& CMidiConsole::GetTransport(UINT id) {
    // The index is the distance of the id from kRewind. The clamp keeps it within 0 to 3, so an id
    // outside that span yields an end button instead of an element outside it.
    return m_buttons[std::clamp<int>(static_cast<int>(id) - static_cast<int>(kRewind), 0, 3)];
}

void CMidiConsole::SetMidi(CMidi* midi) {
    // The console moves to MIDI before it leaves the old document, which may close when its
    // last view goes and must then find the console no longer its own.
    CDocument* old = m_pMidi ? dynamic_cast<CDocument*>(m_pMidi->GetDocument()) : nullptr;
    m_pMidi = midi;
    m_pProxy->SetMidi(midi);
    // The proxy leaves the old document before it is added to the new one, as a view belongs to
    // one document at a time. The comparison skips the removal if the proxy is no longer attached
    // to the old document.
    if (old && m_pProxy->GetDocument() == old) old->RemoveView(m_pProxy.get());
    if (midi) {
        midi->ValidateInstruments();
        if (auto* document = dynamic_cast<CDocument*>(midi->GetDocument())) document->AddView(m_pProxy.get());
    }
    // Before the dialog exists there are no controls to fill; OnInitDialog does the first refresh.
    if (GetSafeHwnd()) FullRefresh();
}

// Sends the command through the document's own routing, so its handlers carry it out. Without a
// document nothing happens.
void CMidiConsole::DocumentCommand(UINT id) {
    if (!m_pMidi) return;
    if (auto* document = dynamic_cast<CDocument*>(m_pMidi->GetDocument()))
        document->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}

// ---------------------------------------------------------------- opening

BOOL CMidiConsole::OnInitDialog() {
    CDialog::OnInitDialog();
    // Without a caption the window can't be dragged in the usual way; OnLButtonDown and
    // OnMouseMove move it by its background.
    ModifyStyle(WS_CAPTION | WS_SYSMENU, 0, SWP_FRAMECHANGED);
    CRect window;
    GetWindowRect(&window);
    // A saved corner wins over the place the template gave. FullRefresh later brings the window
    // back into the work area if that corner no longer suits.
    const int left = ly::ProgramSettingIntOr(kLeftSetting, window.left);
    const int top = ly::ProgramSettingIntOr(kTopSetting, window.top);
    SetWindowPos(nullptr, left, top, window.Width(), window.Height() - 1, SWP_NOZORDER | SWP_NOREDRAW);

    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    m_crPanel = face;
    m_crText = ShiftedColour(::GetSysColor(COLOR_BTNTEXT), 75);
    m_crDark = ShiftedColour(face, -60);
    // Both brushes have to exist before replaceCombo hands out the panel brush and before the
    // background is erased.
    m_panelBrush.CreateSolidBrush(m_crPanel);
    m_darkBrush.CreateSolidBrush(m_crDark);
    m_hHand = GetMCBitmapCache().GetCursor(kHandCursor);

    // Puts a bitmap bar in the place of the dialog's own. The thumb's travel leaves 3 pixels free
    // at both ends. If the control is missing or can't be replaced, the bar stays without a
    // window.
    auto replaceBar = [&](CMCScrollBar& bar, int id) {
        auto* holder = dynamic_cast<CScrollBar*>(GetDlgItem(id));
        if (!holder || !bar.SubclassScrollBar(holder)) return;
        CRect client;
        bar.GetClientRect(&client);
        bar.SetBitmaps(761, 763, 3, 0, client.right - 3, 0, 762, 764);
        bar.SetFillColor(face);
    };
    replaceBar(m_volume, kVolumeBar);
    replaceBar(m_tempo, kTempoBar);
    ly::IMidiDocument* document = m_pMidi ? m_pMidi->GetDocument() : nullptr;
    // A document with its own score gets the default-tempo button in place of the tempo bar. Text
    // and button change places within their common span: with the button at 10 to 40 and the text
    // at 50 to 90, the text goes to 10 to 50 and the button to 60 to 90. Otherwise the bar stays
    // and the button is hidden.
    if (document && document->HasOwnScore()) {
        m_tempo.ShowWindow(SW_HIDE);
        CRect text = ChildRect(*this, kTempoText), button = ChildRect(*this, kDefaultTempo);
        const int textLeft = button.left, buttonRight = text.right;
        GetDlgItem(kTempoText)->MoveWindow(textLeft, text.top, text.Width(), text.Height(), FALSE);
        GetDlgItem(kDefaultTempo)
            ->MoveWindow(buttonRight - button.Width(), button.top, button.Width(), button.Height(), FALSE);
    } else if (CWnd* button = GetDlgItem(kDefaultTempo)) {
        button->ShowWindow(SW_HIDE);
    }
    replaceBar(m_position, kPositionBar);

    struct Pictures {
        UINT id, n0, p0, n1, p1, n2, p2, hover0, hover1, disabled0;
    };
    // RefreshTransport later chooses among these pictures with SetImage: kPlay uses images 0, 1
    // and 2, kStop and kRecord use 0 and 1, and kRewind is left at its first.
    const Pictures pictures[] = {{kRewind, 661, 660, 0, 0, 0, 0, 663, 0, 0},
                                 {kStop, 666, 666, 665, 664, 0, 0, 0, 667, 0},
                                 {kPlay, 653, 652, 655, 652, 652, 652, 655, 0, 0},
                                 {kRecord, 657, 656, 656, 656, 0, 0, 659, 0, 658}};
    CRect all;
    for (const Pictures& p : pictures) {
        CMCButton& button = GetTransport(p.id);
        // The place is added to the common area before the button is replaced, so a button that
        // can't be replaced still counts.
        all.UnionRect(&all, ChildRect(*this, static_cast<int>(p.id)));
        if (!button.SubclassDlgButton(p.id, this)) continue;
        button.SetMaskedDrawing(false);
        button.SetBitmaps(p.n0, p.p0, p.n1, p.p1, p.n2, p.p2);
        button.SetHoverBitmaps(p.hover0, p.hover1);
        button.SetDisabledBitmaps(p.disabled0);
    }
    // The buttons stand in this order, side by side and centred in the area of the dialog's
    // originals: in an area 200 wide, pictures totalling 160 start 20 from its left edge.
    const UINT order[] = {kRewind, kPlay, kStop, kRecord};
    int total = 0;
    for (UINT id : order) total += GetTransport(id).GetBitmapExtent().cx;
    int x = all.left + (all.Width() - total) / 2;
    for (UINT id : order) {
        CMCButton& button = GetTransport(id);
        if (!button.GetSafeHwnd()) continue;
        const CSize size = button.GetBitmapExtent();
        button.MoveWindow(x, all.top, size.cx, size.cy, FALSE);
        button.ShowWindow(SW_SHOW);
        x += size.cx;
    }

    // The closed box gets two thirds of the old control's height, centred on it: a height of 24
    // gives a box of 16, moved down by 4. The rectangle is read first, while the dialog's own
    // combo still holds the id. Item -1 stands for the closed box, not for a list entry.
    auto replaceCombo = [&](CMCComboBox& combo, UINT id) {
        CRect place = ChildRect(*this, static_cast<int>(id));
        const int closed = 2 * place.Height() / 3;
        if (!combo.ReplaceDialogCombo(id, this)) return;
        const CRect centred(place.left, place.top + (place.Height() - closed) / 2, place.right,
                            place.top + (place.Height() - closed) / 2 + closed);
        combo.MoveWindow(&centred, FALSE);
        combo.SetItemHeight(-1, static_cast<UINT>(closed));
        combo.SetBrush(&m_panelBrush);
    };
    replaceCombo(m_transposition, kTranspositionCombo);
    if (auto* ports = dynamic_cast<CComboBox*>(GetDlgItem(kPortCombo))) {
        CMidiPortManager* manager = GetMidiPortManager();
        // The fill works on a CComboBox, so it has to come before replaceCombo puts the console's
        // own combo in its place.
        FillMidiPortCombo(manager, manager ? manager->GetOutputMask() : 0, ports, kPortLabelLetter, true);
    }
    replaceCombo(m_ports, kPortCombo);

    // The frames are arranged first and then hidden, since their rectangles are still needed for
    // painting. FullRefresh follows because the panel and the window's height depend on this
    // layout.
    LayoutFrames();
    for (UINT id : {1116u, 1120u, 1123u, 1126u, 1133u, 1139u})
        if (CWnd* frame = GetDlgItem(static_cast<int>(id))) frame->ShowWindow(SW_HIDE);
    FullRefresh();
    if (m_pPanel)
        for (int i = 0; i < m_pPanel->GetRowCount(); ++i) m_pPanel->GetRow(i)->RefreshFields(10, 11);
    m_bSaveMoves = true;
    return TRUE;
}

// Lays the header out with the top of frame 1116 as the margin between frames. Frame 1116 stands
// above 1120 and 1123, 1126 spans both rows to their right, and 1140 takes the rest of the width.
// With a margin of 4 and 1116 sized 80 by 30, the second row starts at 38 and 1126 at x = 88.
void CMidiConsole::LayoutFrames() {
    CRect client;
    GetClientRect(&client);
    CRect f1116 = ChildRect(*this, 1116), f1120 = ChildRect(*this, 1120), f1123 = ChildRect(*this, 1123),
          f1126 = ChildRect(*this, 1126), f1140 = ChildRect(*this, 1140);
    const int m = f1116.top;
    m_nMargin = m;
    f1116.OffsetRect(m - f1116.left, m - f1116.top);
    f1120.OffsetRect(m - f1120.left, m + f1116.bottom - f1120.top);
    f1123 = CRect(f1120.right + m, f1120.top, f1116.right, f1120.bottom);
    f1126 = CRect(f1116.right + m, f1116.top, f1116.right + m + f1126.Width(), f1120.bottom);
    f1140 = CRect(f1126.right + m, f1116.top, client.right - m, f1120.bottom);
    const struct {
        int id;
        CRect r;
    } placed[] = {{1116, f1116}, {1120, f1120}, {1123, f1123}, {1126, f1126}, {1140, f1140}};
    for (const auto& p : placed)
        if (CWnd* frame = GetDlgItem(p.id)) frame->MoveWindow(&p.r, FALSE);
    const int panelTop = m + f1120.bottom;
    if (CWnd* separator = GetDlgItem(kSeparator))
        separator->MoveWindow(m, panelTop, client.right - 2 * m, 0, FALSE);
    CRect window;
    GetWindowRect(&window);
    m_rcMinimum = window;
    // Cuts the window down to the end of the header. ClampToWorkArea and WM_GETMINMAXINFO use the
    // size of this rectangle, not its place.
    m_rcMinimum.bottom = window.bottom - (client.bottom - panelTop);
}

BOOL CMidiConsole::OnEraseBkgnd(CDC* dc) {
    if (!dc) return TRUE;
    CRect client;
    GetClientRect(&client);
    // Dark goes down first and the frames are filled over it, so the dark colour is left as lines
    // in the margins.
    dc->FillRect(&client, &m_darkBrush);
    for (UINT id : kFrames) {
        const CRect frame = ChildRect(*this, static_cast<int>(id));
        if (!frame.IsRectEmpty()) dc->FillSolidRect(&frame, m_crPanel);
    }
    return TRUE;
}

// ---------------------------------------------------------------- refreshing

void CMidiConsole::Notify(int kind, CHint* hint) {
    if (!GetSafeHwnd()) return;
    auto rows = [&](int first, int last) {
        if (m_pPanel)
            for (int i = 0; i < m_pPanel->GetRowCount(); ++i) m_pPanel->GetRow(i)->RefreshFields(first, last);
    };
    switch (kind) {
        case 0:
            rows(0, 14);
            break;
        case 5:
        case 6:
        case 8:
        case 9:
        case 19:
            FullRefresh();
            break;
        case 13:
            RefreshTransport();
            RefreshPosition();
            RefreshTempo();
            rows(10, 14);
            rows(4, 7);
            break;
        case 14:
            RefreshTempo();
            break;
        case 15:
            rows(10, 11);
            break;
        case 16:
            rows(12, 13);
            break;
        case 17:
            rows(14, 14);
            break;
        case 18:
            rows(4, 7);
            break;
        default:
            break;
    }
}

// Reads the state from the CMidi and caches it before choosing pictures. Playing takes precedence
// over paused for kPlay, and an open record view counts as recording. The rows' record lock needs
// both playing and recording.
void CMidiConsole::RefreshTransport() {
    if (!m_pMidi) return;
    m_bPlaying = m_pMidi->IsPlaying();
    m_bPaused = m_pMidi->IsPaused();
    m_bRecording = m_pMidi->IsRecording() || m_pMidi->HasRecordView();
    GetTransport(kStop).SetImage(m_bPlaying || m_bPaused ? 1 : 0);
    GetTransport(kPlay).SetImage(m_bPlaying ? 2 : m_bPaused ? 1 : 0);
    GetTransport(kRecord).SetImage(m_bRecording ? 1 : 0);
    if (m_pPanel) m_pPanel->SetRecordLock(m_bPlaying && m_bRecording);
}

namespace {
void ShowPosition(CWnd& console, CMidi& midi, std::int32_t tick) {
    std::int32_t bar = 0, beat = 0, inBeat = 0;
    midi.TickToBarBeat(tick, bar, beat, inBeat);
    CString text;
    // Bar and beat are counted from zero, so the start reads 1:1. The ticks within the beat aren't
    // shown.
    text.Format("%d:%d", bar + 1, beat + 1);
    console.SetDlgItemText(CMidiConsole::kPositionText, text);
}
}  // namespace

// Moves bar and text to the player's position. While the thumb is dragged, calls leave the display
// alone and set the skip count to 2; after release the next two calls just count it down, and the
// third shows the player's position again.
void CMidiConsole::RefreshPosition() {
    if (!GetSafeHwnd() || !m_pMidi) return;
    if (m_bTracking) {
        g_skipRefreshes = 2;
        return;
    }
    if (g_skipRefreshes > 0) {
        --g_skipRefreshes;
        return;
    }
    CMidiPlayer* player = Player();
    if (!player) return;
    // A position below zero is shown as the start.
    const std::int32_t tick = std::max(0, player->GetPosition());
    m_position.SetScrollPos(tick);
    ShowPosition(*this, *m_pMidi, tick);
}

void CMidiConsole::RefreshTempo() {
    if (!m_pMidi) return;
    CMidiPlayer* player = Player();
    // The player's current tempo has priority, then the CMidi's tempo event. With neither, the
    // last value stays in m_dTempo.
    if (player && player->GetTempo())
        m_dTempo = player->GetTempo()->GetBpm();
    else if (CMidiTempo* tempo = m_pMidi->GetTempoEvent())
        m_dTempo = tempo->GetBpm();
    ShowTempo();
}

void CMidiConsole::ShowTempo() {
    // Rounding is for display: 120.6 reads 121, while m_dTempo keeps its fraction.
    const int bpm = static_cast<int>(std::lround(m_dTempo));
    CString text;
    text.Format("%3d", bpm);
    SetDlgItemText(kTempoText, text);
    m_tempo.SetScrollPos(bpm);
}

// Fills all controls from the CMidi and rebuilds the panel. Saving of moves is off meanwhile,
// because the clamping and the panel's growth move the window and OnMove would store those places
// as if the user had chosen them.
void CMidiConsole::FullRefresh() {
    m_bSaveMoves = false;
    RefreshTransport();
    m_transposition.ResetContent();
    // Entries run from 24 down to -24, so a value stands at index 24 - value: +3 at 21, -24 at 48.
    // The selection below relies on that order, and the item data carries the signed value back to
    // OnTransposition.
    for (int v = 24; v >= -24; --v) {
        CString text;
        text.Format("%d", v);
        m_transposition.SetItemData(m_transposition.AddString(text),
                                    static_cast<DWORD_PTR>(static_cast<std::intptr_t>(v)));
    }
    if (m_pMidi) {
        m_nTransposition = m_pMidi->GetGeneralTransposition();
        m_transposition.SetCurSel(24 - std::clamp(m_nTransposition, -24, 24));
        const std::int32_t start = m_pMidi->GetPlayRangeStartTick(), end = m_pMidi->GetPlayRangeEndTick();
        // The range goes in before the position, which the bar holds within its range.
        m_position.SetScrollRange(start, end, FALSE);
        CMidiPlayer* player = Player();
        const std::int32_t tick = player ? player->GetPosition() : start;
        m_position.SetScrollPos(tick);
        ShowPosition(*this, *m_pMidi, tick);
    }
    m_tempo.SetScrollRange(20, 300, FALSE);
    RefreshTempo();
    m_volume.SetScrollRange(0, 100, FALSE);
    CheckDlgButton(kLeft, BST_CHECKED);
    CheckDlgButton(kRight, BST_CHECKED);
    RefreshVolume();
    ClampToWorkArea();
    RebuildPanel();
    // Clamped a second time because RebuildPanel puts the window at the saved corner and changes
    // its height.
    ClampToWorkArea();
    m_bSaveMoves = true;
}

// Fits the window into the work area, then restores the minimum size. It is first cut to the
// area's size, then pushed in from the right and bottom, and last from the left and top. For an
// area from 0 to 1000, a window at 900 to 1100 moves to 800 to 1000.
void CMidiConsole::ClampToWorkArea() {
    CRect area;
    GetDesktopWorkArea(&area);
    CRect r;
    GetWindowRect(&r);
    if (r.Width() > area.Width()) r.right = r.left + area.Width();
    if (r.Height() > area.Height()) r.bottom = r.top + area.Height();
    if (r.right > area.right) r.OffsetRect(area.right - r.right, 0);
    if (r.bottom > area.bottom) r.OffsetRect(0, area.bottom - r.bottom);
    if (r.left < area.left) r.OffsetRect(area.left - r.left, 0);
    if (r.top < area.top) r.OffsetRect(0, area.top - r.top);
    if (!m_rcMinimum.IsRectEmpty()) {
        // Missing width is added on the right if it fits there, otherwise on the left. For an area
        // up to 1000, a window at 800 to 950 with a minimum of 250 becomes 700 to 950. The minimum
        // width holds even where the area is narrower; the height follows the same rule.
        if (r.Width() < m_rcMinimum.Width()) {
            const int missing = m_rcMinimum.Width() - r.Width();
            if (r.right + missing <= area.right)
                r.right += missing;
            else
                r.left = std::max(area.left, r.left - missing), r.right = r.left + m_rcMinimum.Width();
        }
        if (r.Height() < m_rcMinimum.Height()) {
            const int missing = m_rcMinimum.Height() - r.Height();
            if (r.bottom + missing <= area.bottom)
                r.bottom += missing;
            else
                r.top = std::max(area.top, r.top - missing), r.bottom = r.top + m_rcMinimum.Height();
        }
    }
    SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOREDRAW);
}

void CMidiConsole::RebuildPanel() {
    // The old panel goes before the new one is made. If creation fails, m_pPanel stays null, which
    // is why its users test it.
    m_pPanel.reset();
    CRect dialogUnits(0, 0, 0, 3);
    // Turns 3 vertical dialog units into pixels, so the gap below the track label follows the
    // dialog font.
    MapDialogRect(&dialogUnits);
    const int top = ChildRect(*this, kTrackLabel).bottom + dialogUnits.bottom;
    auto panel = std::make_unique<CTrPlDlg>(m_pMidi, this);
    if (!panel->Create(this)) return;
    m_pPanel = std::move(panel);
    GetTransport(kPlay).SetFocus();
    m_pPanel->SetTextColor(m_crText);
    m_pPanel->SetHandCursor(m_hHand);
    // The Escape callback keeps the window handle instead of the object, so a late call doesn't
    // reach into a deleted console.
    const HWND console = m_hWnd;
    // Both keys act after the panel's own handling has returned.
    m_pPanel->onEscape = [console] { ::PostMessage(console, WM_COMMAND, MAKEWPARAM(kClose, BN_CLICKED), 0); };
    m_pPanel->onPlayPause = [this] { DocumentCommand(kCmdPlayPause); };
    CRect panelWindow;
    m_pPanel->GetWindowRect(&panelWindow);
    const int height = panelWindow.Height();
    CRect client;
    GetClientRect(&client);
    const int m = m_nMargin;
    m_pPanel->MoveWindow(m, top, client.right - 2 * m, height, FALSE);
    m_pPanel->ShowWindow(SW_SHOW);
    CRect window;
    GetWindowRect(&window);
    // The change in height that makes the panel and one margin end at the client's bottom: top
    // 100, panel 300 and margin 4 in a client of 350 give 54. A negative value shrinks the window.
    // The resize passes through OnSize, which works out the same panel height again.
    const int grow = top + height + m - client.bottom;
    const int left = ly::ProgramSettingIntOr(kLeftSetting, window.left);
    const int topEdge = ly::ProgramSettingIntOr(kTopSetting, window.top);
    SetWindowPos(nullptr, left, topEdge, window.Width(), window.Height() + grow, SWP_NOZORDER);
}

// Shows the volume of the selected port, or the loudest of the ports in the output mask when the
// item data is -1. Without a selection it becomes -2 and nothing changes. The levels stored in the
// CMidi are copied into the port records on the way, so this also brings the records up to date.
void CMidiConsole::RefreshVolume() {
    if (!m_pMidi || !m_ports.GetSafeHwnd()) return;
    auto* hidden = dynamic_cast<CComboBox*>(GetDlgItem(kPortCombo / 2));
    const int selected = m_ports.GetCurSel();
    if (hidden) hidden->SetCurSel(selected);
    const int data =
        selected >= 0 ? static_cast<int>(static_cast<std::intptr_t>(m_ports.GetItemData(selected))) : -2;
    if (data < -1) return;
    CMidiPortManager* manager = GetMidiPortManager();
    CWnd* left = GetDlgItem(kLeft);
    CWnd* right = GetDlgItem(kRight);
    std::uint32_t level = 0;
    auto readPort = [&](int n, bool a, bool b) {
        const std::uint32_t first = m_pMidi->GetPortVolume(n), second = m_pMidi->GetPortVolume2(n);
        if (CMidiOutPort* record = manager ? manager->FindOutputPort(n) : nullptr) {
            record->m_wLevelA = static_cast<WORD>(first);
            record->m_wLevelB = static_cast<WORD>(second);
        }
        // The higher of the channels asked for is displayed, so unequal left and right levels show
        // as the louder one.
        if (a) level = std::max(level, first);
        if (b) level = std::max(level, second);
    };
    if (data == -1) {
        const DWORD mask = manager ? manager->GetOutputMask() : 0;
        for (int n = 0; n < 32; ++n)
            if (mask & (1u << n)) readPort(n, true, true);
        CheckDlgButton(kLeft, BST_CHECKED);
        CheckDlgButton(kRight, BST_CHECKED);
        if (left) left->EnableWindow(FALSE);
        if (right) right->EnableWindow(FALSE);
    } else {
        CMidiOutPort* record = manager ? manager->FindOutputPort(data) : nullptr;
        // Separate channels need a device that reports left and right volume and isn't a plain
        // MIDI port, whose technology value lies below MOD_SYNTH. For other devices both boxes are
        // checked and disabled.
        const bool stereo = record && record->GetCaps().wTechnology >= MOD_SYNTH &&
                            (record->GetCaps().dwSupport & MIDICAPS_LRVOLUME);
        if (stereo) {
            if (left) left->EnableWindow(TRUE);
            if (right) right->EnableWindow(TRUE);
            if (!IsDlgButtonChecked(kLeft) && !IsDlgButtonChecked(kRight)) {
                CheckDlgButton(kLeft, BST_CHECKED);
                CheckDlgButton(kRight, BST_CHECKED);
            }
            const bool l = IsDlgButtonChecked(kLeft), r = IsDlgButtonChecked(kRight);
            // Reads the checked channel, or both if the two boxes agree: with just kLeft checked
            // the flags are true and false.
            readPort(data, l || !r, r || !l);
        } else {
            CheckDlgButton(kLeft, BST_CHECKED);
            CheckDlgButton(kRight, BST_CHECKED);
            if (left) left->EnableWindow(FALSE);
            if (right) right->EnableWindow(FALSE);
            readPort(data, true, true);
        }
    }
    // Scales 0 to 65535 to percent: 32768 shows as 50%.
    m_dVolume = level * 100.0 / 65535.0;
    const int shown = static_cast<int>(std::lround(m_dVolume));
    m_volume.SetScrollPos(shown);
    CString text;
    text.Format("%d%%", shown);
    SetDlgItemText(kVolumeText, text);
}

// Stores the volume in the CMidi and the port records, then sends it to the devices that support
// it. RefreshVolume at the end reads the stored levels back for the bar and the text.
void CMidiConsole::SetVolume(double percent) {
    if (!m_pMidi || m_ports.GetCurSel() < 0) return;
    const int p = static_cast<int>(percent);
    // The percentage loses its fraction and the level is rounded down: 50 gives 32767, which
    // RefreshVolume rounds to 50 again. The scroll handler keeps the input within 0 to 100, as a
    // negative value would wrap in the unsigned product.
    const std::uint32_t level = static_cast<std::uint32_t>(p) * 65535u / 100u;
    const int data = static_cast<int>(static_cast<std::intptr_t>(m_ports.GetItemData(m_ports.GetCurSel())));
    CMidiPortManager* manager = GetMidiPortManager();
    auto sends = [](const CMidiOutPort* record) {
        return record && record->GetCaps().wTechnology >= MOD_SYNTH &&
               (record->GetCaps().dwSupport & (MIDICAPS_VOLUME | MIDICAPS_LRVOLUME));
    };
    if (data == -1) {
        const DWORD mask = manager ? manager->GetOutputMask() : 0;
        for (int n = 0; n < 32; ++n) {
            if (!(mask & (1u << n))) continue;
            m_pMidi->SetPortVolume(level, n);
            m_pMidi->SetPortVolume2(level, n);
            // The manager needs no test here: without one the mask is zero and the loop skips this
            // line.
            if (CMidiOutPort* record = manager->FindOutputPort(n)) {
                record->m_wLevelA = record->m_wLevelB = static_cast<WORD>(level);
                if (sends(record)) record->SendPortLevels();
            }
        }
    } else if (data >= 0 && data < 32) {
        CMidiOutPort* record = manager ? manager->FindOutputPort(data) : nullptr;
        // Just the checked channels change. A port without separate channels has both boxes
        // checked by RefreshVolume, so both its levels are set.
        if (IsDlgButtonChecked(kLeft)) {
            m_pMidi->SetPortVolume(level, data);
            if (record) record->m_wLevelA = static_cast<WORD>(level);
        }
        if (IsDlgButtonChecked(kRight)) {
            m_pMidi->SetPortVolume2(level, data);
            if (record) record->m_wLevelB = static_cast<WORD>(level);
        }
        if (sends(record)) record->SendPortLevels();
        timerlib::MidiMessage(PackPortCommand(kPortVolumeCommand, data, p), 0);
    }
    RefreshVolume();
}

void CMidiConsole::OnTransposition() {
    if (!m_pMidi || m_transposition.GetCurSel() < 0) return;
    const auto value = static_cast<std::int32_t>(
        static_cast<std::intptr_t>(m_transposition.GetItemData(m_transposition.GetCurSel())));
    m_pMidi->SetGeneralTransposition(value);
    // Read back from the CMidi, so the member holds what was stored there.
    m_nTransposition = m_pMidi->GetGeneralTransposition();
    timerlib::MidiMessage(PackPortCommand12(kTransposeCommand, -1, value), 0);
}

// Stores the window's corner in the program settings. It does nothing once the window is gone, so
// OnDestroy has to call it early, or when the settings can't be written.
void CMidiConsole::SavePosition() {
    if (!GetSafeHwnd()) return;
    CRect window;
    GetWindowRect(&window);
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings()) {
        settings->SetSettingInt(kLeftSetting, window.left);
        settings->SetSettingInt(kTopSetting, window.top);
    }
}

void CMidiConsole::OnDefault() {
    SavePosition();
    if (!m_pMidi) return;
    const bool wasPlaying = m_pMidi->IsPlaying();
    // Playback pauses while the instruments are assigned and the default setup is sent, and
    // resumes afterwards only if it was running before.
    m_pMidi->Pause();
    if (CMidiPortManager* manager = GetMidiPortManager()) manager->AssignInstruments(m_pMidi);
    if (CMidiPlayer* player = Player()) player->SendDefaultSetup();
    RefreshTempo();
    if (wasPlaying) m_pMidi->Play();
    if (m_pPanel)
        for (int i = 0; i < m_pPanel->GetRowCount(); ++i) m_pPanel->GetRow(i)->RefreshFields(0, 14);
}

// ---------------------------------------------------------------- commands and scrolling

BOOL CMidiConsole::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id) {
        case kRewind:
            DocumentCommand(kCmdRewind);
            return TRUE;
        case kStop:
            DocumentCommand(kCmdStop);
            return TRUE;
        case kPlay:
            DocumentCommand(kCmdPlayPause);
            return TRUE;
        case kRecord:
            DocumentCommand(kCmdRecord);
            return TRUE;
        case kDefaultTempo:
            DocumentCommand(kCmdDefaultTempo);
            return TRUE;
        case kInstrumentLabel:
        case kSetInstrument:
            if (CMidiPortManager* manager = GetMidiPortManager()) manager->ShowInstrumentSettings(this);
            return TRUE;
        case kClose:
            OnClose();
            return TRUE;  // the console may be gone: nothing more here
        case kDefault:
            OnDefault();
            return TRUE;
        case kLeft:
        case kRight: {
            const UINT other = id == kLeft ? kRight : kLeft;
            // A double click leaves the clicked channel as the single one. A plain click that
            // would leave neither checked turns the other on: with just kLeft checked, clicking
            // kLeft switches over to kRight.
            if (code == BN_DOUBLECLICKED) {
                CheckDlgButton(id, BST_CHECKED);
                CheckDlgButton(other, BST_UNCHECKED);
            } else if (!IsDlgButtonChecked(id) && !IsDlgButtonChecked(other)) {
                CheckDlgButton(other, BST_CHECKED);
            }
            RefreshVolume();
            return TRUE;
        }
        case kPortCombo:
            if (code == CBN_SELCHANGE) RefreshVolume();
            return TRUE;
        case kTranspositionCombo:
            if (code == CBN_SELCHANGE) OnTransposition();
            return TRUE;
        default:
            break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Shifts the header's controls sideways by DX. The panel is left out, as OnSize places it by the
// margin.
void CMidiConsole::MoveHeader(int dx) {
    if (!dx) return;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (m_pPanel && child->GetSafeHwnd() == m_pPanel->GetSafeHwnd()) continue;
        CRect r;
        child->GetWindowRect(&r);
        ScreenToClient(&r);
        r.OffsetRect(dx, 0);
        child->MoveWindow(&r, FALSE);
    }
    Invalidate();
}

// Handles the three header bars; a message from another bar is ignored. While the position thumb
// moves, just the text follows, and the player jumps when the drag ends. Volume and tempo take
// effect during the drag as well.
void CMidiConsole::OnHeaderScroll(HWND bar, UINT code, int pos) {
    if (!m_pMidi) return;
    if (bar == m_position.GetSafeHwnd()) {
        const std::int32_t quarter = m_pMidi->GetTicksPerQuarter();
        int low = 0, high = 0;
        m_position.GetScrollRange(&low, &high);
        if (code == SB_THUMBTRACK) {
            // The bar's own tick: a notification carries only 16 bits of it.
            m_bTracking = true;
            ShowPosition(*this, *m_pMidi, m_position.GetTrackPos());
            return;
        }
        // The end of the drag lets RefreshPosition work again, apart from the calls it still has
        // to skip.
        if (code == SB_THUMBPOSITION) m_bTracking = false;
        int tick = m_position.GetScrollPos();
        // The bar's own position goes in, not the 16-bit one from the message. The steps are one
        // quarter note and eight: 480 and 3840 ticks at 480 ticks per quarter.
        if (!ly::ScrollCodeTarget(code, static_cast<UINT>(tick), tick, low, high, quarter, 8 * quarter,
                                  &tick))
            return;
        m_position.SetScrollPos(tick);
        ShowPosition(*this, *m_pMidi, tick);
        if (CMidiPlayer* player = dynamic_cast<CMidiPlayer*>(m_pMidi->GetPlayer(false)))
            player->SetPosition(tick);
        return;
    }
    const bool volume = bar == m_volume.GetSafeHwnd();
    if (!volume && bar != m_tempo.GetSafeHwnd()) return;
    const int low = volume ? 0 : 20, high = volume ? 100 : 300;
    // Steps start from the rounded value, the same number that the text shows. Both ranges fit in
    // 16 bits, so the position from the message can be used here.
    int value = static_cast<int>(std::lround(volume ? m_dVolume : m_dTempo));
    if (!ly::ScrollCodeTarget(code, pos, value, low, high, 1, 10, &value)) return;
    if (volume) {
        SetVolume(value);
        return;
    }
    m_dTempo = value;
    if (CMidiPlayer* player = dynamic_cast<CMidiPlayer*>(m_pMidi->GetPlayer(false))) player->SetTempo(value);
    ShowTempo();
}

// Takes the messages that need a direct answer; the rest go to CDialog. A WM_HSCROLL with a bar
// handle comes from a control, while one without it carries a signed shift for the header, so
// 0xFFF6 means -10.
BOOL CMidiConsole::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_HSCROLL) {
        const HWND bar = reinterpret_cast<HWND>(lParam);
        if (bar)
            OnHeaderScroll(bar, LOWORD(wParam), HIWORD(wParam));
        else
            MoveHeader(static_cast<short>(HIWORD(wParam)));
        if (result) *result = 0;
        return TRUE;
    }
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN) {
        if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam))) {
            dc->SetBkColor(m_crPanel);
            dc->SetTextColor(m_crText);
            dc->SetBkMode(TRANSPARENT);
        }
        // The system paints with the returned brush after this call, so it has to be a member that
        // outlives the message, not a local one.
        if (result) *result = reinterpret_cast<LRESULT>(m_panelBrush.GetSafeHandle());
        return TRUE;
    }
    if (message == WM_SETCURSOR && m_hHand) {
        CWnd* label = GetDlgItem(kInstrumentLabel);
        if (label && reinterpret_cast<HWND>(wParam) == label->GetSafeHwnd()) {
            ::SetCursor(m_hHand);
            if (result) *result = TRUE;
            return TRUE;
        }
    }
    if (message == WM_GETMINMAXINFO && !m_rcMinimum.IsRectEmpty()) {
        // Exactly as wide as the template, at least as high as the header.
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = info->ptMaxTrackSize.x = m_rcMinimum.Width();
        info->ptMinTrackSize.y = m_rcMinimum.Height();
        if (result) *result = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

BOOL CMidiConsole::PreTranslateMessage(MSG* msg) {
    // The program's loop has offered the message to the application's filter before any window.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        ::PostMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(kClose, BN_CLICKED), 0);
        // Escape posts the close command instead of closing here, because closing deletes this
        // object while the message is still being handled. TRUE keeps the key from going further.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// CDialog's own handling would end a modal dialog; this console has to be destroyed, so cancelling
// takes the normal closing path.
void CMidiConsole::OnCancel() { OnClose(); }

// ---------------------------------------------------------------- moving and closing

void CMidiConsole::OnMove(int x, int y) {
    CDialog::OnMove(x, y);
    if (m_bSaveMoves) SavePosition();
}

// The window is dragged by its background.
void CMidiConsole::OnLButtonDown(UINT flags, CPoint point) {
    m_bDragging = true;
    // The anchor is in client coordinates and stays fixed for the whole drag. Since the window
    // follows the pointer, the pointer is back at the anchor after a move: anchor 10 and pointer
    // 15 shift the window by 5, and the pointer then reads 10 again.
    m_ptAnchor = point;
    SetCapture();
}

void CMidiConsole::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bDragging || !(flags & MK_LBUTTON)) return;
    CRect r;
    GetWindowRect(&r);
    r.OffsetRect(point.x - m_ptAnchor.x, point.y - m_ptAnchor.y);
    MoveWindow(&r, TRUE);
}

void CMidiConsole::OnLButtonUp(UINT flags, CPoint point) {
    if (!m_bDragging) return;
    // Applies the last stretch of the drag before it ends. The button flag is passed by hand, as
    // it is no longer set on release, and m_bDragging must still be true.
    OnMouseMove(MK_LBUTTON, point);
    m_bDragging = false;
    if (CWnd::GetCapture() == this) ::ReleaseCapture();
}

void CMidiConsole::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (!m_pPanel || !m_pPanel->GetSafeHwnd()) return;
    CRect panel;
    m_pPanel->GetWindowRect(&panel);
    ScreenToClient(&panel);
    const int m = m_nMargin;
    // The panel keeps its top and takes the remaining height less a margin, down to zero when the
    // window is too low.
    m_pPanel->MoveWindow(m, panel.top, cx - 2 * m, std::max(0, cy - m - panel.top));
}

// Closes the console and settles the document afterwards. What is needed later is copied to locals
// first, because the object is deleted during DestroyWindow and no member may be read from there
// on. The m_bClosing flag stops a second entry while the window is being torn down.
void CMidiConsole::OnClose() {
    if (m_bClosing) return;
    m_bClosing = true;
    ly::IMidiDocument* midiDocument = m_pMidi ? m_pMidi->GetDocument() : nullptr;
    auto* document = dynamic_cast<CDocument*>(midiDocument);
    const bool convert = midiDocument && !midiDocument->HasOwnScore();
    if (g_console == this) g_console = nullptr;
    // A document held open only by the console's view stays while the console goes, and closes
    // afterwards when it has no view of its own left.
    const BOOL autoDelete = document ? document->m_bAutoDelete : FALSE;
    if (document) document->m_bAutoDelete = FALSE;
    if (GetSafeHwnd())
        DestroyWindow();  // the object goes with its window
    else
        delete this;
    if (!document) return;
    document->m_bAutoDelete = autoDelete;
    if (convert) document->OnCmdMsg(kCmdConvertMidi, CN_COMMAND, nullptr, nullptr);
    // Closing is left to this line, after the automatic setting has been restored and a document
    // without its own score has received the convert command.
    if (autoDelete && !document->GetFirstViewPosition()) document->OnCloseDocument();
}

// Removes the console without converting or closing the document. The proxy is detached and
// m_pMidi cleared before the window goes, so the teardown no longer reaches the CMidi.
void CMidiConsole::Destroy() {
    if (m_bClosing) return;
    m_bClosing = true;
    if (g_console == this) g_console = nullptr;
    if (auto* document = m_pMidi ? dynamic_cast<CDocument*>(m_pMidi->GetDocument()) : nullptr)
        if (m_pProxy->GetDocument() == document) document->RemoveView(m_pProxy.get());
    m_pMidi = nullptr;
    m_pProxy->SetMidi(nullptr);
    if (GetSafeHwnd())
        DestroyWindow();
    else
        delete this;
}

void CMidiConsole::OnDestroy() {
    // The position is saved while the window still has its rectangle; then saving is switched off
    // for moves during the teardown.
    SavePosition();
    m_bSaveMoves = false;
    m_panelBrush.DeleteObject();
    m_darkBrush.DeleteObject();
    // The controls' windows go here, but the control objects are members and last until
    // PostNcDestroy deletes the console.
    for (CWnd* control :
         std::initializer_list<CWnd*>{&m_volume, &m_tempo, &m_position, &m_transposition, &m_ports})
        if (control->GetSafeHwnd()) control->DestroyWindow();
    if (m_pPanel && m_pPanel->GetSafeHwnd()) m_pPanel->DestroyWindow();
    CDialog::OnDestroy();
}

void CMidiConsole::PostNcDestroy() {
    CDialog::PostNcDestroy();
    // The last message has been handled, so the object can free itself. It must therefore be
    // created with new.
    delete this;
}
