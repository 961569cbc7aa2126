/*
 * Runs the CD writer's window, which gathers music files in a list, turns MIDI and score files
 * into wave files as they come in, and has a burner object burn the list or erase a disc. Each
 * row's item data owns one track record. The state field tells idle, scanning, burning and erasing
 * apart, and UpdateControls derives the buttons from it, so it is called after each change of
 * state. Burning and erasing are started here and then reported through OnBurnerProgress and
 * OnBurnerError, which bring the window back to idle.
 */
#include "cdwriter/lycd_main_dlg.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "cdwriter/directx_probe.h"
#include "cdwriter/lycd_app.h"
#include "cdwriter/lycd_hints.h"
#include "cdwriter/lycd_initializing_dlg.h"
#include "cdwriter/lycd_properties_dlg.h"
#include "cdwriter/lycd_resources.h"
#include "cdwriter/lycd_speed_dlg.h"
#include "cdwriter/lycd_track.h"
#include "platform/app_utils.h"
#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/ddx.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "platform/winapp.h"

namespace {

// String ids of the library's resources. Further ids are written as plain numbers in
// ShowDriveInfo, RefreshDiscInfo and OnBurnerError, some of them computed from a base, so
// renumbering the strings means changing those places too.
constexpr UINT IDS_FILE = 129, IDS_TIME = 130, IDS_NO = 131;
constexpr UINT IDS_CHOOSE_FOLDER = 138, IDS_MUSIC_FILTER = 140;
constexpr UINT IDS_CONVERSION_DISABLED = 192, IDS_WAV_FILTER = 193, IDS_ASK_CONVERT = 194;
constexpr UINT IDS_READ_MIDI_FAILED = 195, IDS_WRITE_WAVE_FAILED = 196, IDS_CONVERSION_STOPPED = 197;
constexpr UINT IDS_CONVERSION_FAILED = 198, IDS_ALREADY_LISTED = 199, IDS_SCORE_TO_MIDI_FAILED = 200;
constexpr UINT IDS_WAVE_IS_SOURCE = 203;
constexpr UINT IDS_NA = 150;
constexpr UINT IDS_NO_FILES = 166, IDS_SEARCHING = 167;
constexpr UINT IDS_FULL_ERASE = 169, IDS_QUICK_ERASE = 170, IDS_BURN_COMPLETE = 171, IDS_ERASE_COMPLETE = 172;
constexpr UINT IDS_FILL_BUFFER = 173, IDS_BURN_TRACK = 174, IDS_CLOSE_TRACK = 175, IDS_FINALIZE = 176;
constexpr UINT IDS_ERASING = 177, IDS_START_BURN = 188, IDS_NO_DX8 = 189, IDS_M2W_MISSING = 190;
constexpr UINT IDS_M2W_CORRUPTED = 191, IDS_CLOSE_SESSION = 202;
constexpr UINT IDS_DRIVE_UNTESTED = 148, IDS_BURNER_INIT = 149;
constexpr const char* kConverterLibrary = "LYCD_M2W.dll";
constexpr UINT_PTR kAddPathsTimer = 1;

HWND Owner(CWnd* w) { return w ? w->GetSafeHwnd() : nullptr; }

void ErrorBox(CWnd* parent, const CString& text) {
    CLYCDResourceScope scope;
    ::MessageBox(Owner(parent), text.c_str(), "LYCD", MB_OK | MB_ICONERROR);
}

// The string behind ID must hold exactly one %s, which takes the argument.
CString Formatted(UINT id, const CString& argument) {
    CString text;
    text.Format(LycdString(id).c_str(), argument.c_str());
    return text;
}

// The wait cursor while a scope runs.
class WaitCursor {
public:
    // The window must outlive the scope, because the destructor calls it again.
    explicit WaitCursor(CWnd* w) : w_(w) { w_->BeginWaitCursor(); }
    ~WaitCursor() { w_->EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    CWnd* w_;
};

}  // namespace

// Cuts a path at its last slash and last dot. For "/music/a.b/song.mid" the slash is at 10 and the
// dot at 15, which gives the folder "/music/a.b", the title "song" and the extension "mid". The
// extension comes without its dot and in the case it was written in, so callers that compare it
// make it upper case first.
void SplitPath(const CString& path, CString& folder, CString& title, CString& ext) {
    const std::string& s = path.str();
    folder = title = ext = CString();
    const std::size_t slash = s.find_last_of('/');
    const std::size_t dot = s.find_last_of('.');
    const long b = slash == std::string::npos ? -1 : static_cast<long>(slash);
    // A dot inside a folder's name is no extension.
    const long d = dot == std::string::npos || static_cast<long>(dot) < b ? -1 : static_cast<long>(dot);
    // A dot at position 0 starts a name and is not taken for an extension, so ".mid" alone is all
    // title.
    if (d > 0) {
        ext = s.substr(static_cast<std::size_t>(d) + 1).c_str();
        // Provisional: right for a path without a slash, such as "song.mid". With a folder in
        // front the title is cut again below.
        title = s.substr(0, static_cast<std::size_t>(d)).c_str();
    }
    if (b > 0) {
        folder = s.substr(0, static_cast<std::size_t>(b)).c_str();
        if (b < d)
            title = s.substr(static_cast<std::size_t>(b) + 1, static_cast<std::size_t>(d - b - 1)).c_str();
    }
    // Without an extension the title is all that follows the slash, so "/music/readme" gives
    // "readme".
    if (d <= 0) title = s.substr(b < 0 ? 0 : static_cast<std::size_t>(b) + 1).c_str();
}

// The factory starts empty, and an empty one means the standard burner. It must be set before the
// dialog opens, since OnInitDialog asks for it there.
BurnerFactory& BurnerFactoryOverride() {
    static BurnerFactory factory;
    return factory;
}

CString MakeTempFileName() { return CString(ly::CreateTempFile("LY_").c_str()); }

// Counts in units of 1024 * 1024, so 1572864 bytes give "1.5 MB". The size goes through a signed
// 32-bit value, so the text holds for sizes below 2 GB.
CString MegabyteText(long bytes) {
    CString text;
    text.Format("%.1f MB", static_cast<double>(static_cast<std::int32_t>(bytes)) / 1024.0 / 1024.0);
    return text;
}

CLYCDMainDlg::CLYCDMainDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

CLYCDMainDlg::~CLYCDMainDlg() {
    // The converter stays loaded as long as the dialog lives, because midi2Wave points into it.
    if (m2wLibrary) ::FreeLibrary(m2wLibrary);
}

// One exchange moves all these fields together. UpdateData(TRUE) overwrites the members with what
// the controls show, so a text changed in a member must be pushed with UpdateData(FALSE) before
// the next read, or it is lost. In the same way a push replaces ticks the user has just set unless
// they were read first.
void CLYCDMainDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kTrackList, trackList);
    DDX_Check(dx, kWithSubfolders, withSubfolders);
    DDX_Check(dx, kBurnProof, burnProof);
    DDX_Check(dx, kTestBurn, testBurn);
    DDX_Check(dx, kQuickErase, quickErase);
    DDX_CBIndex(dx, kDriveList, driveIndex);
    DDX_CBIndex(dx, kBurnMethodList, burnMethodIndex);
    DDX_Text(dx, kReadMaxSpeed, readMaxSpeedText);
    DDX_Text(dx, kBufferSize, bufferSizeText);
    DDX_Text(dx, kDriveType, driveTypeText);
    DDX_Text(dx, kUsedSpace, usedSpaceText);
    DDX_Text(dx, kEstimatedSpace, estimatedSpaceText);
    DDX_Text(dx, kDiscType, discTypeText);
    DDX_Text(dx, kDiscStatus, statusText);
    DDX_Text(dx, kInfo, infoText);
    DDX_Text(dx, kSpeed, speedText);
}

BOOL CLYCDMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    WaitCursor wait(this);
    if (HICON icon = ::LoadIcon(ly::ProgramInstance(), MAKEINTRESOURCE(kIcon))) {
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    CLYCDInitializingDlg initializing;
    initializing.Open();
    // A burner that is already set is kept; the factory is asked only when there is none.
    if (!burner) {
        const BurnerFactory& factory = BurnerFactoryOverride();
        burner = factory ? factory() : MakeAudioBurner();
    }
    // The events must be connected before the drives are asked for: SelectDrive learns of a failed
    // start only through OnBurnerError, which clears burnerUsable.
    burner->SetEvents({[this](short percent) { OnBurnerProgress(percent); },
                       [this](long code) { OnBurnerError(code); }, [](long, const std::string&) {}});
    InitTrackList();
    FillDriveList();
    // This replaces the list's entries one by one, which can drop a selection made while the
    // drives were filled in. The method is therefore set to 0 and selected again afterwards.
    InitBurnMethodList();
    burnMethod = 0;
    SelectBurnMethodEntry();
    SendDlgItemMessage(kProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendDlgItemMessage(kProgressBar, PBM_SETPOS, 0, 0);
    UpdateControls();
    if (initializing.GetSafeHwnd()) initializing.DestroyWindow();
    // Comes after the small window is gone, as it may show a hint of its own, and before the
    // timer, because adding a MIDI file needs midi2Wave.
    LoadConverter();
    // The host's files are added from a timer, so that this method can return and the window can
    // appear before any question or hint about a file does.
    if (paths) SetTimer(kAddPathsTimer, 100, nullptr);
    return TRUE;
}

// Leaves midi2Wave null whenever the converter can't be used: when the DirectX version is below
// 0x800, the library doesn't load or the function isn't in it. AddFile takes the null pointer as
// the sign that MIDI and score files can't be added. The rest of the window works without the
// converter.
void CLYCDMainDlg::LoadConverter() {
    midi2Wave = nullptr;
    CLYCDApp& app = LycdApp();
    if (GetDirectXVersion() >= 0x800) {
        // Beside the plug-in in the program folder, never from the search path.
        m2wLibrary = ::LoadLibrary(kConverterLibrary);
        if (!m2wLibrary) {
            ShowHintBox(this, IDS_M2W_MISSING, nullptr);
        } else {
            midi2Wave = reinterpret_cast<Midi2WaveProc>(::GetProcAddress(m2wLibrary, "Midi2Wave"));
            if (!midi2Wave) ShowHintBox(this, IDS_M2W_CORRUPTED, nullptr);
        }
    } else if (app.ShowNoDX8Error == 1) {
        ShowHintBox(this, IDS_NO_DX8, &app.ShowNoDX8Error);
    }
}

void CLYCDMainDlg::OnTimer(UINT_PTR id) {
    if (id != kAddPathsTimer) return CDialog::OnTimer(id);
    // The timer would go on firing every 100 ms. It is stopped before the files are added, because
    // the dialogs shown while adding run message loops in which it could fire again.
    KillTimer(kAddPathsTimer);
    AddHostPaths();
}

void CLYCDMainDlg::AddHostPaths() {
    if (paths)
        for (const char* const* p = paths; *p; ++p) AddFile(CString(*p), true);
    UpdateControls();
}

void CLYCDMainDlg::OnDestroy() {
    KillTimer(kAddPathsTimer);
    // The records must go while the list control still exists, since the rows hold the only
    // pointers to them.
    if (trackList.GetSafeHwnd()) RemoveAllTracks();
    CDialog::OnDestroy();
}

// Enter does not close the window.
void CLYCDMainDlg::OnOK() {}

void CLYCDMainDlg::OnCancel() {
    // Close is disabled while a scan, a burn or an erase runs.
    CWnd* close = GetDlgItem(IDCANCEL);
    // Escape can arrive here without a click on the button, so disabling the button alone would
    // not be enough.
    if (close && !close->IsWindowEnabled()) return;
    CDialog::OnCancel();
}

void CLYCDMainDlg::Enable(int id, bool on) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on ? TRUE : FALSE);
}

// Sets every button from state, burnerUsable, the number of rows and the selection. It also clears
// the info line and the progress, so texts for a new operation must be set after this call, not
// before it.
void CLYCDMainDlg::UpdateControls() {
    static const int listGroup[] = {kAddFiles,   kAddFolder, kWithSubfolders, kMoveUp,    kMoveDown,
                                    kProperties, kRemove,    kRemoveAll,      kSortByPath};
    static const int burnGroup[] = {kEject,    kSpeedSelect,  kRefresh,   kErase,
                                    kBurnNew,  kBurnFinalize, kDriveList, kBurnMethodList,
                                    kTestBurn, kBurnProof,    kQuickErase};
    if (state == kIdle) {
        const bool rows = TrackCount() > 0;
        // The whole group is switched first; the two burn buttons are then narrowed to lists that
        // have rows.
        for (int id : burnGroup) Enable(id, burnerUsable == 1);
        Enable(kBurnNew, burnerUsable == 1 && rows);
        Enable(kBurnFinalize, burnerUsable == 1 && rows);
        Enable(kRemoveAll, rows);
        Enable(kSortByPath, rows);
        // Until the list control is attached the selection counts as empty.
        const UINT selected = trackList.GetSafeHwnd() ? trackList.GetSelectedCount() : 0;
        Enable(kProperties, selected == 1);
        Enable(kRemove, selected >= 1);
        Enable(kMoveUp, CanMoveUp());
        Enable(kMoveDown, CanMoveDown());
        for (int id : {int{kAddFiles}, int{kAddFolder}, int{kWithSubfolders}, int{IDCANCEL}})
            Enable(id, true);
        Enable(kBreak, false);
    } else {
        for (int id : listGroup) Enable(id, false);
        for (int id : burnGroup) Enable(id, false);
        Enable(IDCANCEL, false);
        // Break works for a scan and a burn, but an erase can't be stopped with the button.
        Enable(kBreak, state != kErasing);
    }
    infoText.Empty();
    progress = -1;
    SetProgress();
}

// Writes the info line, the bar and the percentage straight to the controls, without a data
// exchange, so the other fields are left alone. A progress of -1 means nothing is running: the bar
// goes to 0 and the percentage is blank, while a progress of 0 reads "0%".
void CLYCDMainDlg::SetProgress() {
    SetDlgItemText(kInfo, infoText.c_str());
    SendDlgItemMessage(kProgressBar, PBM_SETPOS, progress > 0 ? progress : 0, 0);
    CString percent;
    if (progress != -1) percent.Format("%d%%", progress);
    SetDlgItemText(kPercent, percent.c_str());
}

// Keeps the window alive during a scan and during burner events. Button clicks are handled inside
// this call, so a caller must expect state and stopRequested to have changed when it returns.
void CLYCDMainDlg::PumpMessages() {
    ly::PumpMessages();
    CWinApp* app = AfxGetApp();
    MSG msg;
    // The message is only peeked at here; the application's own PumpMessage takes it out and
    // dispatches it.
    while (app && ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        // PumpMessage returns false when the program is to quit, so the running work is broken off
        // as if Break had been pressed.
        if (!app->PumpMessage()) {
            OnBreak();
            return;
        }
    }
}

void CLYCDMainDlg::OnBreak() {
    // A scan has no further step here: AddFolderOnce sees the flag after the current entry, and
    // OnAddFolder then restores the idle state.
    stopRequested = 1;
    // A burn is aborted also when the burner says nothing runs: otherwise a burn that ended
    // without its last event would keep the window from closing.
    if (state == kBurning || state == kErasing) {
        burner->Abort();
        // Idle must be set before UpdateControls, or the buttons would stay in their busy state.
        state = kIdle;
        UpdateControls();
        RefreshDiscInfo();
    }
}

BOOL CLYCDMainDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // A changed selection in any other control with this code ends here too, without effect.
    if (code == CBN_SELCHANGE) {
        if (id == kDriveList) OnDriveChanged();
        if (id == kBurnMethodList) OnBurnMethodChanged();
        return TRUE;
    }
    if (code != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
    switch (id) {
        case kAddFiles:
            OnAddFiles();
            return TRUE;
        case kAddFolder:
            OnAddFolder();
            return TRUE;
        case kMoveUp:
            OnMoveUp();
            return TRUE;
        case kMoveDown:
            OnMoveDown();
            return TRUE;
        case kRemove:
            OnRemove();
            return TRUE;
        case kRemoveAll:
            OnRemoveAll();
            return TRUE;
        case kSortByPath:
            OnSortByPath();
            return TRUE;
        case kProperties:
            OnProperties();
            return TRUE;
        case kSpeedSelect:
            OnSpeedSelect();
            return TRUE;
        case kBurnNew:
            // Both burn buttons share StartBurn. The flag is set before the call and read again by
            // OnBurnerProgress, which picks the closing text by it.
            finalize = 0;
            StartBurn();
            return TRUE;
        case kBurnFinalize:
            finalize = 1;
            StartBurn();
            return TRUE;
        case kErase:
            OnErase();
            return TRUE;
        case kEject:
            OnEject();
            return TRUE;
        case kRefresh:
            RefreshDiscInfo();
            return TRUE;
        case kBreak:
            OnBreak();
            return TRUE;
        default:
            // OK and Cancel take this way and reach OnOK and OnCancel through the base class.
            return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CLYCDMainDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == kTrackList &&
        (header->code == NM_CLICK || header->code == NM_RCLICK || header->code == LVN_KEYDOWN ||
         header->code == LVN_ITEMCHANGED) &&
        state == kIdle) {
        // Only when idle: inserting rows during a scan changes items as well, and UpdateControls
        // would then wipe the info line and the progress each time.
        UpdateControls();
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

// ---- the track list

void CLYCDMainDlg::InitTrackList() {
    trackList.Setup();
    CRect r;
    trackList.GetClientRect(&r);
    trackList.AddColumn(0, LycdString(IDS_NO), LVCFMT_RIGHT, 25);
    // The file column takes what is left of the width: 25 for the number and 45 for the time, with
    // 20 to spare.
    trackList.AddColumn(1, LycdString(IDS_FILE), LVCFMT_LEFT, r.Width() - 90);
    trackList.AddColumn(2, LycdString(IDS_TIME), LVCFMT_RIGHT, 45);
}

int CLYCDMainDlg::TrackCount() const { return trackList.GetSafeHwnd() ? trackList.GetItemCount() : 0; }

// ROW must be an existing row. The record stays the property of the list, so the pointer is good
// only until the row is removed.
CLYCDTrack* CLYCDMainDlg::Track(int row) const {
    return reinterpret_cast<CLYCDTrack*>(trackList.GetItemData(row));
}

// Puts the record and its two texts in the row but leaves the number column alone, so numbers stay
// in order when rows are swapped. A record the row held before is not deleted; the caller must
// have it in hand.
void CLYCDMainDlg::SetRow(int row, CLYCDTrack* track) {
    trackList.SetItemData(row, reinterpret_cast<DWORD_PTR>(track));
    trackList.SetItemText(row, 1, track->GetFileName().c_str());
    trackList.SetItemText(row, 2, track->GetDurationText().c_str());
}

void CLYCDMainDlg::Renumber() {
    for (int i = 0; i < TrackCount(); ++i) trackList.SetItemText(i, 0, std::to_string(i + 1).c_str());
}

// One entry for each row, 1 when selected and 0 otherwise. The moves work on this copy and keep it
// in step with the list themselves.
std::vector<int> CLYCDMainDlg::GetSelectionFlags() const {
    std::vector<int> flags(static_cast<std::size_t>(TrackCount()));
    for (std::size_t i = 0; i < flags.size(); ++i)
        flags[i] = (trackList.GetItemState(static_cast<int>(i), LVIS_SELECTED) & LVIS_SELECTED) ? 1 : 0;
    return flags;
}

void CLYCDMainDlg::RemoveTrack(int row) {
    if (row < 0 || row >= TrackCount()) return;
    // The record is reached through the row, so it is deleted first. The numbers of the rows below
    // are not corrected here; that is left to Renumber.
    delete Track(row);
    trackList.DeleteItem(row);
}

void CLYCDMainDlg::RemoveAllTracks() {
    for (int i = 0; i < TrackCount(); ++i) delete Track(i);
    trackList.DeleteAllItems();
}

// True when some selected row has an unselected one anywhere above it. Flags 1,1,0 give false,
// since the selection is already at the top, while 1,0,1 give true because the third row can still
// rise.
bool CLYCDMainDlg::CanMoveUp() const {
    const auto flags = GetSelectionFlags();
    bool unselectedAbove = false;
    for (int f : flags) {
        if (f && unselectedAbove) return true;
        if (!f) unselectedAbove = true;
    }
    return false;
}

// The mirror of CanMoveUp, read from the end: flags 0,1,1 give false and 1,0,1 give true.
bool CLYCDMainDlg::CanMoveDown() const {
    const auto flags = GetSelectionFlags();
    bool unselectedBelow = false;
    for (auto it = flags.rbegin(); it != flags.rend(); ++it) {
        if (*it && unselectedBelow) return true;
        if (!*it) unselectedBelow = true;
    }
    return false;
}

// Swaps the records and the selection of rows A and B.
void CLYCDMainDlg::SwapRows(int a, int b) {
    // Both records and both selection states are fetched before anything is written, since SetRow
    // replaces the pointer in the row.
    CLYCDTrack* ta = Track(a);
    CLYCDTrack* tb = Track(b);
    const UINT sa = trackList.GetItemState(a, LVIS_SELECTED);
    const UINT sb = trackList.GetItemState(b, LVIS_SELECTED);
    SetRow(a, tb);
    SetRow(b, ta);
    // The selection travels with the record, so the user's files stay selected after a move or a
    // sort.
    trackList.SetItemState(a, sb, LVIS_SELECTED);
    trackList.SetItemState(b, sa, LVIS_SELECTED);
}

void CLYCDMainDlg::OnMoveUp() {
    auto flags = GetSelectionFlags();
    // Going from the top lets a selected block move up by one as a whole. Flags 0,1,1 become 1,0,1
    // at the first step and 1,1,0 at the second: the unselected row sinks below the block, and no
    // selected row moves more than one place.
    for (int i = 0; i + 1 < static_cast<int>(flags.size()); ++i) {
        if (!flags[i] && flags[i + 1]) {
            SwapRows(i, i + 1);
            std::swap(flags[i], flags[i + 1]);
        }
    }
    UpdateControls();
}

void CLYCDMainDlg::OnMoveDown() {
    auto flags = GetSelectionFlags();
    // Runs from the bottom for the same reason: flags 1,1,0 become 1,0,1 and then 0,1,1. From the
    // top, one selected row would be carried all the way down.
    for (int i = static_cast<int>(flags.size()) - 1; i >= 1; --i) {
        if (flags[i - 1] && !flags[i]) {
            SwapRows(i - 1, i);
            std::swap(flags[i - 1], flags[i]);
        }
    }
    UpdateControls();
}

void CLYCDMainDlg::OnRemove() {
    // The rows selected now, from the last so that the others keep their places.
    const auto flags = GetSelectionFlags();
    for (int i = static_cast<int>(flags.size()) - 1; i >= 0; --i)
        if (flags[i]) RemoveTrack(i);
    Renumber();
    UpdateControls();
}

void CLYCDMainDlg::OnRemoveAll() {
    RemoveAllTracks();
    UpdateControls();
}

// A selection sort on the full path, byte by byte, so upper and lower case count as different.
// Rows are exchanged through SwapRows, which leaves the numbers right without Renumber.
void CLYCDMainDlg::OnSortByPath() {
    const int n = TrackCount();
    if (n == 0) return;
    WaitCursor wait(this);
    for (int i = 0; i + 1 < n; ++i) {
        int pick = i;
        for (int j = i + 1; j < n; ++j) {
            const int c = std::strcmp(Track(j)->path.c_str(), Track(pick)->path.c_str());
            // With a nonzero flag the smallest remaining path is picked, so b, a, c becomes a, b,
            // c; with 0 the largest comes first.
            if (sortDescending ? c < 0 : c > 0) pick = j;
        }
        if (pick != i) SwapRows(i, pick);
    }
    UpdateControls();
    // Each sort turns the flag over, so pressing the button again reverses the list. An empty list
    // returns earlier and leaves the flag as it was.
    sortDescending = 1 - sortDescending;
}

void CLYCDMainDlg::OnProperties() {
    if (trackList.GetSelectedCount() != 1) return;
    const int row = trackList.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    RunPropertiesSheet(this, *Track(row));
}

// ---- adding files

bool CLYCDMainDlg::IsOnList(const CString& path) const {
    for (int i = 0; i < TrackCount(); ++i)
        if (std::strcmp(Track(i)->path.c_str(), path.c_str()) == 0) return true;
    return false;
}

// Adds one file and returns 1, or 0 when no row was added. MIDI files and scores are first
// converted to a wave file, and it is that wave file which gets listed. REPORT is handed to the
// loading of the track; the duplicate hint and the conversion questions don't depend on it.
int CLYCDMainDlg::AddFile(const CString& path, bool report) {
    CLYCDApp& app = LycdApp();
    if (IsOnList(path)) {
        if (app.ShowDuplicateHint == 1)
            ShowHintText(this, Formatted(IDS_ALREADY_LISTED, path), &app.ShowDuplicateHint);
        return 0;
    }
    CString folder, title, ext;
    SplitPath(path, folder, title, ext);
    ext.MakeUpper();
    CString file = path;
    if (ext == "MIDI" || ext == "MID" || ext == "RMI" || ext == "ENF") {
        if (!midi2Wave) {
            if (app.ShowM2WDisabled == 1)
                ShowHintText(this, Formatted(IDS_CONVERSION_DISABLED, path), &app.ShowM2WDisabled);
            return 0;
        }
        if (app.ShowQuestionENFtoWAV == 1 &&
            !AskContinue(this, Formatted(IDS_ASK_CONVERT, path), &app.ShowQuestionENFtoWAV)) {
            // AskContinue stores the tick on Cancel too. Left at 0, the flag would make later
            // files convert without a question although the user has just refused.
            app.ShowQuestionENFtoWAV = 1;
            return 0;
        }
        const CString wave = AskWaveFileName(folder, title, path);
        if (wave.IsEmpty()) return 0;
        // The chosen target is checked as well, before anything is written, because converting
        // would overwrite a wave file that is already on the list.
        if (IsOnList(wave)) {
            if (app.ShowDuplicateHint == 1)
                ShowHintText(this, Formatted(IDS_ALREADY_LISTED, wave), &app.ShowDuplicateHint);
            return 0;
        }
        // For a MIDI file the source itself is converted. For a score ExportScoreToMidi puts the
        // name of a temporary file here.
        CString midi = path;
        const bool score = ext == "ENF";
        int converted = 0;
        if (!score || ExportScoreToMidi(path, midi)) converted = ConvertMidiToWave(midi, wave, path);
        // The temporary file goes whether or not the conversion worked. This relies on
        // ExportScoreToMidi replacing the name before it can fail; if it returned with the name
        // untouched, the user's score would be deleted here.
        if (score && !midi.IsEmpty()) ly::DeleteFile(midi.str());
        if (!converted) return 0;
        file = wave;
    }
    auto* track = new CLYCDTrack(file);
    // The record belongs to this method until SetRow hands it to the list, so a failed load must
    // delete it.
    if (!track->Load(audioFile, audioInfo, report, this)) {
        delete track;
        return 0;
    }
    // The count before the insertion is the index of the new last row, and its number is one
    // higher: with three rows present the new one has index 3 and shows "4".
    const int row = TrackCount();
    trackList.InsertItem(row, std::to_string(row + 1).c_str());
    SetRow(row, track);
    trackList.EnsureVisible(row, FALSE);
    trackList.UpdateWindow();
    return 1;
}

// Asks until the user names a usable target or cancels; an empty string means cancelled. The
// proposal is the source's title with ".wav", in the source's folder.
CString CLYCDMainDlg::AskWaveFileName(const CString& folder, const CString& title, const CString& source) {
    const CString filter = LycdString(IDS_WAV_FILTER);
    const CString proposed = title + ".wav";
    for (;;) {
        // An existing file is replaced only when the user says so.
        CFileDialog dialog(FALSE, "wav", proposed.c_str(),
                           OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, filter.c_str(), this);
        dialog.m_ofn.lpstrInitialDir = folder.c_str();
        if (dialog.DoModal() != IDOK) return CString();
        const CString wave = dialog.GetPathName();
        // The file being added is never the target.
        std::error_code ec;
        // The file system's comparison also finds the same file behind a link or another spelling.
        // It reports an error when the target doesn't exist yet, so the plain comparison of the
        // names stands beside it.
        if (std::filesystem::equivalent(wave.str(), source.str(), ec) || wave == source) {
            ErrorBox(this, Formatted(IDS_WAVE_IS_SOURCE, wave));
            continue;
        }
        return wave;
    }
}

int CLYCDMainDlg::ExportScoreToMidi(const CString& scorePath, CString& midiPath) {
    // The name is set before any return, because AddFile deletes whatever MIDIPATH holds
    // afterwards.
    midiPath = MakeTempFileName();
    LycdHostCallback callback = LycdApp().callback;
    // Without a host there is nobody to export the score, and the file is skipped without a
    // message.
    if (!callback) return 0;
    // The host answers with a nonzero value when it has written the MIDI file.
    if (callback(scorePath.c_str(), midiPath.c_str())) return 1;
    ErrorBox(this, Formatted(IDS_SCORE_TO_MIDI_FAILED, scorePath));
    return 0;
}

// MIDI is the file to read and SOURCE the one the user chose. They differ for a score, where the
// messages name the score and not the temporary file.
int CLYCDMainDlg::ConvertMidiToWave(const CString& midi, const CString& wave, const CString& source) {
    if (!midi2Wave) return 0;
    WaitCursor wait(this);
    const int r = midi2Wave(midi.c_str(), wave.c_str(), source.c_str());
    // The converter returns 0 on success, while this method returns 1 for it.
    if (r == 0) return 1;
    switch (r) {
        case 1:
        case 2:
            ErrorBox(this, Formatted(IDS_READ_MIDI_FAILED, source));
            break;
        case 3:
            ErrorBox(this, Formatted(IDS_CONVERSION_FAILED, source));
            break;
        case 4:
        case 5:
            ErrorBox(this, Formatted(IDS_WRITE_WAVE_FAILED, wave));
            break;
        // A stopped conversion is told as a hint, not as an error, but it ends like a failure.
        case 6:
            ShowHintText(this, Formatted(IDS_CONVERSION_STOPPED, source), nullptr);
            break;
        // An unknown code shows no box but still counts as a failure.
        default:
            break;
    }
    std::error_code ec;
    // An incomplete wave file is not left behind. The error code keeps a failed removal, such as
    // of a file that was never written, from throwing.
    std::filesystem::remove(wave.str(), ec);
    return 0;
}

void CLYCDMainDlg::OnAddFiles() {
    CLYCDApp& app = LycdApp();
    const CString filter = LycdString(IDS_MUSIC_FILTER);
    CFileDialog dialog(TRUE, nullptr, nullptr,
                       OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                       filter.c_str(), this);
    // Kept in a variable because the dialog holds only the pointer, which must stay good until
    // DoModal returns.
    const CString start = app.Directory + "/";
    dialog.m_ofn.lpstrInitialDir = start.c_str();
    // Room for many chosen files.
    std::vector<char> names(64 * 1024, '\0');
    // The buffer is zeroed, so the dialog starts without a file name, and it must live as long as
    // the names are read from the dialog below.
    dialog.m_ofn.lpstrFile = names.data();
    dialog.m_ofn.nMaxFile = static_cast<DWORD>(names.size());
    if (dialog.DoModal() != IDOK) return;
    WaitCursor wait(this);
    CString last;
    for (POSITION pos = dialog.GetStartPosition(); pos;) {
        last = dialog.GetNextPathName(pos);
        AddFile(last, true);
    }
    // The next dialog opens in the folder of the last chosen file, whether or not that file could
    // be added.
    if (!last.IsEmpty()) app.Directory = GetPathFolder(last);
    UpdateControls();
}

void CLYCDMainDlg::OnAddFolder() {
    CString folder;
    if (::BrowseForFolder(IDS_CHOOSE_FOLDER, folder) != 1 || folder.IsEmpty()) return;
    // Reads the subfolder box before UpdateControls disables the group.
    UpdateData(TRUE);
    LycdApp().Directory = folder;
    // An earlier Break leaves the flag at 1, which would end this scan after its first entry.
    stopRequested = 0;
    // The scanning state turns Break on and the list buttons off, so the list can't be changed by
    // hand while messages are pumped.
    state = kScanning;
    UpdateControls();
    scanned_.clear();
    AddFolder(folder, withSubfolders != 0, 0);
    scanned_.clear();
    stopRequested = 0;
    state = kIdle;
    UpdateControls();
}

// A scan that starts at depth 0 forgets the folders of the one before, since otherwise a folder
// scanned twice would be skipped the second time.
int CLYCDMainDlg::AddFolder(const CString& folder, bool recurse, int depth) {
    if (depth == 0) scanned_.clear();
    return AddFolderOnce(folder, recurse, depth, scanned_);
}

// Scans one folder, calls itself for subfolders when RECURSE is set, and returns the number of
// files added. SEEN is shared by the whole scan and holds the resolved path of each folder
// entered. A folder that can't be resolved or was already entered adds 0.
int CLYCDMainDlg::AddFolderOnce(const CString& folder, bool recurse, int depth,
                                std::vector<std::string>& seen) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A link back to a folder already scanned is not scanned again.
    const std::string canonical =
        fs::canonical(fs::path(folder.str().empty() ? "/" : folder.str()), ec).string();
    if (ec || std::find(seen.begin(), seen.end(), canonical) != seen.end()) return 0;
    seen.push_back(canonical);
    infoText = Formatted(IDS_SEARCHING, folder);
    SetProgress();
    std::string base = folder.str();
    if (base.empty() || base.back() != '/') base += '/';
    int added = 0;
    int counter = 0;
    fs::directory_iterator it(fs::path(base), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const CString full = CString((base + name).c_str());
        // An error of its own, because EC ends the loop: an entry whose type can't be read is then
        // handled as a file and the scan goes on.
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (recurse) added += AddFolderOnce(full, recurse, depth + 1, seen);
        } else {
            CString f, t, ext;
            SplitPath(full, f, t, ext);
            ext.MakeUpper();
            // The last test takes every extension that begins with "MP", such as MP3 or MPEG.
            // Other files are passed over without a message.
            if (ext == "MIDI" || ext == "MID" || ext == "RMI" || ext == "WAVE" || ext == "WAV" ||
                ext == "WMA" || ext == "ENF" || ext == "AVI" || ext.str().rfind("MP", 0) == 0)
                added += AddFile(full, false);
        }
        // Checked before pumping too, so that a Break seen in a subfolder leaves each level above
        // at once.
        if (stopRequested == 1) break;
        // Messages are handled at entries 1, 21, 41 and so on of each folder, which keeps Break
        // responsive without pumping for every file.
        if (++counter % 20 == 1) PumpMessages();
        if (stopRequested == 1) break;
    }
    return added;
}

// ---- drive, disc, burning and erasing

void CLYCDMainDlg::FillDriveList() {
    burnerUsable = 1;
    auto* drives = static_cast<CComboBox*>(GetDlgItem(kDriveList));
    const short n = burner->GetDriveCount();
    for (short i = 1; i <= n; ++i) {
        burner->SetCurrentDrive(i);
        CString name;
        name.Format("%s %s %s", burner->GetDriveVendor().c_str(), burner->GetDriveProduct().c_str(),
                    burner->GetDriveRevision().c_str());
        drives->AddString(name.c_str());
    }
    driveIndex = n - 1;
    burnProof = 0;
    readMaxSpeedText.Empty();
    bufferSizeText.Empty();
    driveTypeText.Empty();
    // Without a writer nothing can be burned, erased or ejected.
    if (n <= 0) {
        burnerUsable = 0;
        // With no selection OnDriveChanged and RefreshDiscInfo return early and don't ask a drive
        // that isn't there.
        driveIndex = -1;
    }
    // The index must be in the list before OnDriveChanged, whose first step reads it back from the
    // control.
    UpdateData(FALSE);
    OnDriveChanged();
    UpdateData(FALSE);
}

void CLYCDMainDlg::OnDriveChanged() {
    UpdateData(TRUE);
    if (driveIndex < 0) return;
    if (!SelectDrive()) return;
    // Such a drive is done after SelectDrive. For others the files are cleared, the method goes
    // back to 0, and the drive and disc are read again under that method.
    if (burner->GetTestedByMaker()) return;
    burner->ClearFiles();
    burnMethod = 0;
    burner->SetBurnMethod(0);
    SelectBurnMethodEntry();
    ShowDriveInfo();
    RefreshDiscInfo();
}

// Makes the listed drive the current one and fills in what it reports. Returns 0 when the burner
// could not be started for it.
int CLYCDMainDlg::SelectDrive() {
    burnerUsable = 1;
    burner->SetCurrentDrive(static_cast<short>(driveIndex + 1));
    // Not a dead test: an initialisation error raised during SetCurrentDrive reaches
    // OnBurnerError, which clears the flag set above.
    if (burnerUsable == 0) {
        UpdateControls();
        return 0;
    }
    ShowDriveInfo();
    RefreshDiscInfo();
    burnProof = burner->GetBufferUnderrunProtection() ? 1 : 0;
    speed = burner->GetDriveWriteSpeed();
    speedText.Format("%dx", speed);
    UpdateData(FALSE);
    return 1;
}

void CLYCDMainDlg::ShowDriveInfo() {
    WaitCursor wait(this);
    const short readMax = burner->GetReadMaxSpeed();
    if (readMax < 1)
        readMaxSpeedText = LycdString(IDS_NA);
    else
        readMaxSpeedText.Format("%d", readMax);
    bufferSizeText = MegabyteText(burner->GetBufferSize());
    static const UINT types[] = {156, 151, 152, 153, 154, 157, 155};
    const long type = burner->GetDriveType();
    // The type is an index into the table, so 0 gives string 156 and 6 gives 155. A type outside 0
    // to 6 leaves the text empty.
    driveTypeText = type >= 0 && type <= 6 ? LycdString(types[type]) : CString();
    UpdateData(FALSE);
}

void CLYCDMainDlg::RefreshDiscInfo() {
    if (driveIndex < 0) return;
    WaitCursor wait(this);
    burner->RereadDisc();
    usedSpaceText = MegabyteText(burner->GetUsedBytes());
    estimatedSpaceText = MegabyteText(burner->GetTotalBytes());
    const long type = burner->GetDiscType();
    // Types 1 to 3 use strings 158 to 160, so type 2 gives 159; anything else gets 161.
    discTypeText = LycdString(type >= 1 && type <= 3 ? 157 + static_cast<UINT>(type) : 161);
    const long status = burner->GetDiscStatus();
    // States 0 to 3 use strings 162 to 165. For any other value the former text stays.
    if (status >= 0 && status <= 3) statusText = LycdString(162 + static_cast<UINT>(status));
    if (status == 0 || status == 3) usedSpaceText = "0";
    // Written control by control instead of through UpdateData(FALSE), which would also reset
    // check boxes the user has changed since the last read.
    for (auto [id, text] : {std::pair{kUsedSpace, &usedSpaceText},
                            {kEstimatedSpace, &estimatedSpaceText},
                            {kDiscType, &discTypeText},
                            {kDiscStatus, &statusText}})
        SetDlgItemText(id, text->c_str());
}

// The burn-method list's entries as the layout gives them: number, "_", text.
const char* const kBurnMethodEntries[] = {"0_Auto",
                                          "1_MMC-1, Speed 1-4x,   CLV, Burn Proof: No",
                                          "2_MMC-1, Speed 1-8x,   CLV, Burn Proof: No",
                                          "3_MMC-2, Speed 1-8x,   CLV, Burn Proof: No",
                                          "4_MMC-2, Speed 1-16x, CLV, Burn Proof: No",
                                          "5_MMC-3, Speed 1-16x, CLV, Burn Proof: Yes",
                                          "6_MMC-3, Speed 1-24x, CAV, Burn Proof: Yes",
                                          "7_MMC-4, Speed 1-24x, CAV, Burn Proof: Yes",
                                          "8_For carefull Timing burn for old model drives",
                                          "9_For carefull Burn-Proofed  High Speed burn",
                                          "10_CyberDrive Models",
                                          "11_Plextor Models"};

// Turns each "number_text" entry into its text, with the number as item data: "10_CyberDrive
// Models" shows "CyberDrive Models" and carries 10. The method is thus found by its number and not
// by its place in the list. A second run changes nothing, since the texts left behind have no
// underscore.
void CLYCDMainDlg::InitBurnMethodList() {
    auto* list = static_cast<CComboBox*>(GetDlgItem(kBurnMethodList));
    if (list->GetCount() == 0)
        for (const char* entry : kBurnMethodEntries) list->AddString(entry);
    for (int i = 0; i < list->GetCount(); ++i) {
        CString entry;
        list->GetLBText(i, entry);
        const std::string s = entry.str();
        const std::size_t bar = s.find('_');
        if (bar == std::string::npos || bar == 0) continue;
        const std::string number = s.substr(0, bar);
        // Only digits may stand before the underscore; this also keeps std::stol from throwing on
        // a text that is no number.
        if (number.find_first_not_of("0123456789") != std::string::npos) continue;
        list->DeleteString(i);
        // Put back at the same index, so the loop goes on with the next entry and the order stays.
        list->InsertString(i, s.substr(bar + 1).c_str());
        list->SetItemData(i, static_cast<DWORD_PTR>(std::stol(number)));
    }
}

void CLYCDMainDlg::SelectBurnMethodEntry() {
    auto* list = static_cast<CComboBox*>(GetDlgItem(kBurnMethodList));
    for (int i = 0; i < list->GetCount(); ++i) {
        if (static_cast<long>(list->GetItemData(i)) == burnMethod) {
            list->SetCurSel(i);
            // The member is set with the control, or the next UpdateData(FALSE) would put the old
            // selection back. When no entry carries the method, both stay as they are.
            burnMethodIndex = i;
            return;
        }
    }
}

void CLYCDMainDlg::OnBurnMethodChanged() {
    UpdateData(TRUE);
    auto* list = static_cast<CComboBox*>(GetDlgItem(kBurnMethodList));
    if (burnMethodIndex < 0) return;
    burnMethod = static_cast<long>(list->GetItemData(burnMethodIndex));
    burner->SetBurnMethod(burnMethod);
}

void CLYCDMainDlg::OnSpeedSelect() {
    CLYCDSpeedDlg dialog(this, *burner, speed);
    if (dialog.DoModal() != IDOK) return;
    speed = dialog.speed;
    speedText.Format("%dx", speed);
    UpdateData(FALSE);
}

// Asks first, then hands the settings and the files to the burner and starts it. The call only
// begins the work; its end arrives through the burner's events.
void CLYCDMainDlg::StartBurn() {
    if (TrackCount() == 0) {
        ShowHintBox(this, IDS_NO_FILES, nullptr);
        return;
    }
    {
        CLYCDResourceScope scope;
        if (::MessageBox(GetSafeHwnd(), LycdString(IDS_START_BURN).c_str(), "LYCD",
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // Reads the test box, and must come before OnUpdateTracks, which pushes all fields back to the
    // controls.
    UpdateData(TRUE);
    burner->SetFinalize(finalize != 0);
    burner->SetTestOnly(testBurn != 0);
    burner->SetWriteSpeed(speed);
    OnUpdateTracks();
    // Set before the burner starts, because OnBurnerError brings the window back to idle only from
    // a busy state.
    state = kBurning;
    // No real event matches these values, so the first one is not skipped as a repeat.
    lastOperation_ = lastPhase_ = -1;
    progress = -1;
    UpdateControls();
    burner->StartBurn();
}

// Rebuilds the burner's file list from the rows, so the order on screen is the order handed over.
// The total is read after the files are added.
void CLYCDMainDlg::OnUpdateTracks() {
    burner->ClearFiles();
    for (int i = 0; i < TrackCount(); ++i) burner->AddFile(Track(i)->path.str());
    estimatedSpaceText = MegabyteText(burner->GetTotalBytes());
    UpdateData(FALSE);
}

void CLYCDMainDlg::OnErase() {
    // The quick-erase box must be read before the question, whose text depends on it.
    UpdateData(TRUE);
    {
        CLYCDResourceScope scope;
        if (::MessageBox(GetSafeHwnd(), LycdString(quickErase ? IDS_QUICK_ERASE : IDS_FULL_ERASE).c_str(),
                         "LYCD", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    state = kErasing;
    lastOperation_ = lastPhase_ = -1;
    progress = -1;
    UpdateControls();
    burner->Erase(quickErase != 0);
}

void CLYCDMainDlg::OnEject() {
    burner->RereadDisc();
    burner->Eject();
    RefreshDiscInfo();
}

// Shows the burner's progress and ends the operation when it is complete. The operation and phase
// are asked from the burner, as the event carries only the percentage.
void CLYCDMainDlg::OnBurnerProgress(short percent) {
    PumpMessages();
    const long op = burner->GetCurrentOperation();
    const long phase = burner->GetWritePhase();
    // A repeat is skipped only when the operation and its phase are the same too: the closing
    // operation's first event may carry the percentage the writing ended with.
    if (percent == progress && op == lastOperation_ && phase == lastPhase_) return;
    progress = percent;
    lastOperation_ = op;
    lastPhase_ = phase;
    if (op == kBurnOpErase) {
        infoText = LycdString(IDS_ERASING);
    } else if (op == kBurnOpWrite) {
        if (phase == kBurnPhaseFillBuffer) infoText = LycdString(IDS_FILL_BUFFER);
        if (phase == kBurnPhaseWriteTrack) infoText = LycdString(IDS_BURN_TRACK);
        if (phase == kBurnPhaseCloseTrack) infoText = LycdString(IDS_CLOSE_TRACK);
    } else if (op == kBurnOpClose) {
        infoText = LycdString(finalize == 1 ? IDS_FINALIZE : IDS_CLOSE_SESSION);
        // Once closing has begun the burn can no longer be broken off with the button.
        Enable(kBreak, false);
    }
    SetProgress();
    // Writing that reaches 100 is not the end, because the closing operation still follows; only
    // an erase or the closing finishes the work.
    if (percent >= 100 && (op == kBurnOpErase || op == kBurnOpClose)) {
        const UINT done = op == kBurnOpErase ? IDS_ERASE_COMPLETE : IDS_BURN_COMPLETE;
        infoText = LycdString(done);
        SetProgress();
        // Idle comes before the closing box, so the window behind it already shows the new disc
        // data and its buttons are set for the next job.
        state = kIdle;
        UpdateControls();
        RefreshDiscInfo();
        ShowHintBox(this, done, nullptr);
    }
}

// Translates the burner's code into a message and ends a running burn or erase. The two cases that
// return early leave the work running. A code not listed here shows no box but ends the work all
// the same.
void CLYCDMainDlg::OnBurnerError(long code) {
    CLYCDApp& app = LycdApp();
    UINT message = 0;
    switch (code) {
        case kBurnErrorBusy:
            message = 187;
            break;
        case kBurnErrorUnderrun:
            message = 186;
            break;
        case kBurnErrorUnderrun2:
            message = 185;
            break;
        case kBurnErrorNotFit:
            message = 184;
            break;
        case kBurnErrorNotFit2:
            message = 182;
            break;
        case kBurnErrorTimeout:
            message = 183;
            break;
        case kBurnErrorTimeout2:
            message = 181;
            break;
        case kBurnErrorInvalidParameter:
            message = 180;
            break;
        case kBurnErrorOutOfMemory:
            message = 179;
            break;
        case kBurnErrorDriveUntested:
            if (driveHintShown == 0 && app.ShowDriveNotSupportedError == 1) {
                // Set before the box opens, so the same event arriving while it is up doesn't open
                // a second one. The hint appears at most once for this dialog.
                driveHintShown = 1;
                ShowHintBox(this, IDS_DRIVE_UNTESTED, &app.ShowDriveNotSupportedError);
            }
            // A hint, not the end of the work.
            return;
        case kBurnErrorNothing:
            return;
        case kBurnErrorFailed:
            message = 178;
            break;
        case kBurnErrorInit:
            message = IDS_BURNER_INIT;
            break;
        default:
            break;
    }
    if (message) ShowHintBox(this, message, nullptr);
    // Cleared before UpdateControls, which then disables the drive and burn controls.
    if (code == kBurnErrorInit) burnerUsable = 0;
    if (state == kBurning || state == kErasing) {
        state = kIdle;
        UpdateControls();
        RefreshDiscInfo();
    } else if (code == kBurnErrorInit) {
        UpdateControls();
    }
}
