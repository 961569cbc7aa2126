/*
 * Starts, runs and ends the program as its CWinApp object. InitInstance goes through numbered
 * steps in a fixed order: settings come before the document templates, the templates before the
 * main frame, and the frame before the command line is carried out. Paths chosen by the user meet
 * in OpenDocumentFile, which picks the template by the path. Commands hand extra wishes to a new
 * document as bits in m_dwAppFlags, set just around the call. Other threads get dialogs shown
 * through RequestOnMainThread, which waits for MainThreadRequestDone.
 */
#include "shell/lyrano_app.h"

#include <filesystem>

#include "dialogs/midi_devices_dialog.h"
#include "dialogs/paste_dialog.h"
#include "dialogs/step_keypad.h"
#include "dialogs/threshold_dialog.h"
#include "editing/palette_set.h"
#include "editing/score_view_dialogs.h"
#include "images/image_files.h"
#include "images/scan_acquire.h"
#include "interchange/niff/niff_score_importer.h"
#include "layout/page_flow.h"
#include "midi/model/clipboard.h"
#include "midi/model/score_link.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "midi/performance/score_renderer.h"
#include "midi/views/midi_view_hooks.h"
#include "platform/app_utils.h"
#include "platform/commdlg.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/docview.h"
#include "platform/file_types.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/rcdata.h"
#include "platform/stringtable.h"
#include "platform/threads.h"
#include "recognition/recognition_engine.h"
#include "recognition/recognition_ui.h"
#include "score/instrument_names.h"
#include "score/score_clipboard.h"
#include "shell/about_dlg.h"
#include "shell/autosave.h"
#include "shell/doc_templates.h"
#include "shell/main_frame.h"
#include "shell/midi_document_dialogs.h"
#include "shell/startup_hooks.h"
#include "symbols/register.h"

// Borrowed pointer to the running application: InitInstance sets it in step 7 and the destructor
// clears it, so it is null during the first steps.
CLyrano4App* g_pApp = nullptr;
CString g_strProgramFolder;

namespace {

constexpr UINT kMainFrameResource = 128;
constexpr UINT kScoreTemplateResource = 129;
constexpr UINT IDS_REGISTRY_KEY = 63510;
constexpr UINT IDS_RELOAD_QUESTION = 26;
constexpr UINT IDS_SELECT_FOLDER = 24621;
constexpr UINT IDR_OPEN_FILTERS = 64;
constexpr int kOpenNamesBuffer = 4096;
// Holds the number of the file filter last used: 1 for scores, 2 for MIDI and 3 for images, as the
// open commands pass them.
constexpr int kOpenFilterSetting = 177;
constexpr int kScoreFolderSetting = 266;
constexpr int kMidiFolderSetting = 267;
constexpr int kImageFolderSetting = 268;
constexpr int kLastScoreSetting = 265;
constexpr UINT IDS_OLD_MUSIC_FONT = 105;
constexpr UINT IDS_NO_CURSOR_LIBRARY = 166;
constexpr UINT IDS_CRITICAL_ERROR = 1176;
constexpr UINT IDS_CONGRATULATIONS = 57349;
constexpr UINT ID_APP_ABOUT_BOX = 57664;
constexpr UINT ID_SHOW_TASK_WINDOW = 32899;
constexpr UINT kRecognize = 32863;
constexpr std::int32_t kStartCounterSetting = 146;
constexpr std::int32_t kTaskWindowAtStartPreference = 67;
constexpr int kCurrentMusicFont = 11;
constexpr int kStartsPerCongratulation = 1000;

// The face name of the music font found by the check ("Tessel" and two digits).
CString g_strMusicFontFace;

}  // namespace

StartupEnvironment StartupEnvironment::Default() {
    // Gathers the parts of start-up that depend on the system as replaceable functions. The
    // callers test each function before the call, so an empty one just skips its step.
    StartupEnvironment env;
    env.fontsFolder = [] {
        char path[MAX_PATH] = {};
        return ::SHGetSpecialFolderPath(nullptr, path, CSIDL_FONTS, FALSE) ? std::string(path)
                                                                           : std::string();
    };
    env.loadCursorLibrary = [] { return ly::LoadCursorSet("ENFCur.DLL", "enfcur"); };
    env.midiLibrary = kMidiLibraryName;
    env.isTwainInstalled = &IsTwainInstalled;
    env.recoverAutosavedFiles = &RecoverAutosavedFiles;
    env.registerScoreFileType = [] { ::RegisterFileType(kScoreTemplateResource, 1, nullptr); };
    return env;
}

CLyrano4App::CLyrano4App()
    : CWinApp(ly::ApplicationTitle().c_str()),
      m_environment(StartupEnvironment::Default()),
      m_pScoreClipboard(new CScoreClipboard),
      m_pMidiClipboard(new CMidiClipboard) {
    m_pMidiClipboard->Init();
    MapCommand(ID_APP_ABOUT_BOX, [this] { OnAppAbout(); });
    MapCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    MapCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    MapCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    MapCommand(kNewMidi, [this] { OnNewMidi(false); });
    MapCommand(kMidiInput, [this] { OnNewMidi(true); });
    MapCommand(kOpenScores, [this] { OnOpenWithFilter(1, false); });
    MapCommand(kOpenImages, [this] { OnOpenWithFilter(3, false); });
    MapCommand(kOpenMidiAndConvert, [this] { OnOpenWithFilter(2, true); });
    MapCommand(kOpenRecentScore, [this] { OnOpenRecentScore(); });
    MapCommand(ID_CD_WRITER, [this] { OnCdWriter(); });
    MapCommand(kRecognize, [this] { OnRecognize(); });
    // Greyed until CreateDocTemplates has made the score template that OnRecognize opens.
    MapUpdateUI(kRecognize, [this](CCmdUI* ui) { ui->Enable(m_pScoreTemplate != nullptr); });
    MapPreferenceCommands();
    MapScanCommands();
    MapManualCommands();
}

CLyrano4App::~CLyrano4App() {
    delete m_pMidiClipboard;
    delete m_pScoreClipboard;
    if (m_hCursorLib) {
        // The palette set must let go of the library before it is freed, or it would keep a dead
        // handle.
        if (g_paletteSet.m_hCursorLib == m_hCursorLib) g_paletteSet.SetCursorLibrary(nullptr);
        ::FreeLibrary(m_hCursorLib);
    }
    // Just the instance that InitInstance made current takes the services down, so destroying
    // another one leaves the running program's services in place.
    if (g_pApp == this) {
        g_pApp = nullptr;
        ly::SetService<ly::ProgramSettingsService>(nullptr);
        ly::SetService<ly::PasteOptionsPromptService>(nullptr);
        ly::SetService<ly::ScoreClipboardService>(nullptr);
        ly::SetService<ly::MidiClipboardService>(nullptr);
        ly::SetService<ly::ScoreViewDialogsService>(nullptr);
        ly::SetService<ly::MidiDocumentDialogsService>(nullptr);
        ly::SetService<ly::MidiViewHooksService>(nullptr);
        ly::SetService<ly::PlaybackConsoleService>(nullptr);
        ly::SetService<ly::ScoreImporterService>(nullptr);
        ly::SetService<ly::RecognitionEngineService>(nullptr);
        ly::SetService<ly::RecognitionUiService>(nullptr);
        ly::SetAskThresholdLevelHandler(nullptr);
    }
}

void CLyrano4App::RegisterScoreFileType() {
    if (m_environment.registerScoreFileType) m_environment.registerScoreFileType();
}

void CLyrano4App::Step(int step) const {
    // The number logged last shows how far a start-up that returned FALSE had come.
    if (m_environment.log) m_environment.log(step);
}

BOOL CLyrano4App::InitInstance() {
    Step(1);
    ::InitCommonControls();
    if (!CWinApp::InitInstance()) return FALSE;
    ly::RegisterSymbolClasses();
    ly::InstallPageLayout();
    ly::InstallScoreMidiLink();
    ly::InstallScoreMidiRenderer();
    ly::SetService<ly::ScoreImporterService>(&NiffScoreImporter::Instance());

    Step(2);
    g_strProgramFolder = ::GetFolderOfPath(ly::GetModuleFilePath(), false);

    Step(3);
    m_splash.Show();

    Step(4);
    SetRegistryKey(IDS_REGISTRY_KEY);

    Step(5);
    CheckMusicFont();

    Step(6);
    // The recent file list, four names long, is read from the registry, so SetRegistryKey had to
    // come first.
    LoadStdProfileSettings(4);

    Step(7);
    g_pApp = this;
    ly::SetService<ly::ProgramSettingsService>(this);

    Step(8);
    BuildProgramPreferences();
    RegisterProgramSettings();

    Step(9);
    SetRememberedGuitarChordName("undefined");

    Step(10);
    m_hCursorLib = m_environment.loadCursorLibrary ? m_environment.loadCursorLibrary() : nullptr;
    if (!m_hCursorLib) AfxMessageBox(IDS_NO_CURSOR_LIBRARY, MB_OK | MB_ICONEXCLAMATION);
    g_paletteSet.SetCursorLibrary(m_hCursorLib);

    Step(11);
    // Needed before the command line, which opens its document through a template.
    if (!CreateDocTemplates()) return FALSE;

    Step(12);
    auto* frame = new CMainFrame;
    // A frame whose window could not be made has deleted itself with its window.
    if (!frame->LoadFrame(kMainFrameResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return FALSE;
    m_pMainWnd = frame;
    // Boxes of the rest of start-up belong to the main window, not to the splash.
    ly::SetMainWindowHandle(frame->GetSafeHwnd());

    Step(13);
    // The timer library's messages go to the hidden playback window; a library that cannot be
    // loaded has been reported and start-up goes on without playback.
    if (CMidiPlayback* playback = GetMidiPlayback())
        playback->LoadMidiLibrary(m_environment.midiLibrary.c_str());
    LoadStartupCustomNames();
    ly::SetService<MidiDevicesDialogService>(&CMidiDeviceDialog::Run);
    SetStepKeypadFactory(&MakeStepKeypad);
    InstallClipboardServices();
    InstallScoreViewDialogs();
    InstallMidiViewHooks();
    InstallPlaybackConsole();
    InstallRecognition();
    // Grey pages loaded for black-and-white work ask for their level.
    ly::SetAskThresholdLevelHandler(&AskThresholdLevel);
    GetMidiPortManager();
    StartEchoIfEnabled();

    Step(14);
    // Comes before ShowWindow: for a print command ProcessShellCommand returns FALSE, and start-up
    // then ends without the main window having been shown here.
    if (!HandleCommandLine()) return FALSE;

    Step(15);
    m_splash.Close();

    Step(16);
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    frame->ActivateFrame();
    frame->DragAcceptFiles();

    Step(17);
    CountStart();

    Step(18);
    if (m_environment.isTwainInstalled && m_environment.isTwainInstalled())
        m_dwAppFlags |= APPF_TWAIN_PRESENT;

    Step(19);
    if (m_environment.recoverAutosavedFiles) m_environment.recoverAutosavedFiles();

    Step(20);
    // Posted, not sent, so the command is carried out by the message loop after InitInstance has
    // returned.
    if (GetPreferenceBool(kTaskWindowAtStartPreference))
        frame->PostMessage(WM_COMMAND, ID_SHOW_TASK_WINDOW, 0);

    Step(21);
    return TRUE;
}

void CLyrano4App::CheckMusicFont() {
    // Looks for the newest font first, from Tessel11.ttf down to Tessel01.ttf, and keeps the face
    // of the first file found. The message comes for an older font and for none at all: with just
    // Tessel09.ttf present, 11 and 10 fail, the face becomes Tessel09 and the user is told. An
    // unknown fonts folder ends the check silently.
    const std::string folder = m_environment.fontsFolder ? m_environment.fontsFolder() : std::string();
    if (folder.empty()) return;
    int found = 0;
    for (int n = kCurrentMusicFont; n >= 1 && !found; --n) {
        CString face;
        face.Format("%s%02d", "Tessel", n);
        std::error_code error;
        // The overload with an error code treats an unreadable path as no file instead of
        // throwing.
        if (std::filesystem::is_regular_file(std::filesystem::path(folder) / (face + ".ttf"), error)) {
            g_strMusicFontFace = face;
            found = n;
        }
    }
    if (found != kCurrentMusicFont) AfxMessageBox(IDS_OLD_MUSIC_FONT, MB_OK | MB_ICONEXCLAMATION);
}

BOOL CLyrano4App::HandleCommandLine() {
    // With an empty command line no document is made at start.
    if (m_lpCmdLine.IsEmpty()) return TRUE;
    CCommandLineInfo info;
    ParseCommandLine(info);
    // Printing from the command line shows no window of the program's own and then ends it.
    const bool printing = info.m_nShellCommand == CCommandLineInfo::FilePrint ||
                          info.m_nShellCommand == CCommandLineInfo::FilePrintTo;
    if (printing) g_paletteSet.SuppressPalettes(true);
    const BOOL result = ProcessShellCommand(info);
    if (printing) g_paletteSet.SuppressPalettes(false);
    return result;
}

void CLyrano4App::CountStart() {
    // The about box appears on the first start, when the counter is still 0, and after the
    // congratulation on each thousandth: 999 becomes 1000, and 1000 % 1000 is 0. The new count is
    // stored before any box opens.
    const std::int32_t count = GetSettingInt(kStartCounterSetting);
    bool showAbout = count == 0;
    const std::int32_t starts = count + 1;
    SetSettingInt(kStartCounterSetting, starts);
    if (starts % kStartsPerCongratulation == 0) {
        CString number;
        number.Format("%d", starts);
        CString text;
        AfxFormatString1(text, IDS_CONGRATULATIONS, number.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        showAbout = true;
    }
    if (showAbout) {
        CAboutDlg about(TRUE, m_pMainWnd);
        about.DoModal();
    }
}

void CLyrano4App::InstallClipboardServices() {
    ly::SetService<ly::ScoreClipboardService>(m_pScoreClipboard);
    ly::SetService<ly::MidiClipboardService>(m_pMidiClipboard);
    ly::SetService<ly::PasteOptionsPromptService>(
        [this](CScoreClipboard& clipboard) { return AskPasteOptions(clipboard, m_pMainWnd); });
}

int CLyrano4App::ExitInstance() {
    // Playback goes before the timer library is freed below; deleting a null Instance() does
    // nothing.
    delete CMidiPlayback::Instance();
    delete CMidiPortManager::Instance();
    delete CMidiKeyboardMap::Instance();
    ly::SetService<MidiDevicesDialogService>(nullptr);
    SetStepKeypadFactory(nullptr);
    // The timer library hears BeforeFreeDll, then goes.
    FreeMidiLibrary();
    return CWinApp::ExitInstance();
}

// The message loop's catch-all covers this and the dispatch after it.
BOOL CLyrano4App::PreTranslateMessage(MSG* msg) {
    // Timer library messages go to playback, and without a playback object they are swallowed.
    // Other messages pass the keyboard map and then the step keypad before MFC, so a key they take
    // does not also act as a shortcut.
    if (msg && CMidiPlayback::IsTimerLibraryMessage(msg->message)) {
        CMidiPlayback* playback = GetMidiPlayback();
        return playback ? playback->PreTranslateMessage(msg) : TRUE;
    }
    CMidiKeyboardMap* keyboard = GetKeyboardNoteMap();
    if ((keyboard && keyboard->PreTranslate(msg)) || StepKeypadPreTranslate(msg)) return TRUE;
    return CWinApp::PreTranslateMessage(msg);
}

BOOL CLyrano4App::IsIdleMessage(MSG* msg) {
    // Playback refills and timers never bring menu and tool-bar updates.
    if (msg && (msg->message == WM_TIMER || CMidiPlayback::IsTimerLibraryMessage(msg->message))) return FALSE;
    return CWinApp::IsIdleMessage(msg);
}

LRESULT CLyrano4App::ProcessWndProcException(std::exception_ptr, const MSG*) {
    // Returning 0 ends the failed message and lets the loop carry on, so an exception in one
    // handler does not end the program.
    AfxMessageBox(IDS_CRITICAL_ERROR, MB_OK | MB_ICONERROR);
    return 0;
}

CMainFrame* CLyrano4App::MainFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }

CView* CLyrano4App::GetActiveView() const {
    auto* main = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    if (!main || !::IsWindow(main->m_hWnd)) return nullptr;
    CFrameWnd* active = main->GetActiveFrame();
    return active ? active->GetActiveView() : nullptr;
}

CDocument* CLyrano4App::OpenDocumentFile(LPCTSTR path) {
    if (!path || !*path) return nullptr;
    CDocTemplate* tmpl = FindTemplateForPath(path);
    if (!tmpl) return nullptr;
    CDocument* open = nullptr;
    if (tmpl->MatchDocType(path, open) == CDocTemplate::yesAlreadyOpen && open) {
        CString question;
        AfxFormatString1(question, IDS_RELOAD_QUESTION, open->GetPathName().c_str());
        // An open document without changes is just brought to the front, with no question. With
        // changes the user is asked: Yes closes it and reads the file again, and another answer
        // activates it.
        if (!open->IsModified() || AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            ActivateDocumentFrame(open);
            return open;
        }
        open->OnCloseDocument();  // the changes are dropped
    }
    return tmpl->OpenDocumentFile(path);
}

void CLyrano4App::OnNewMidi(bool input) {
    if (!m_pOverviewTemplate) return;
    // OpenDocumentFile takes a path and nothing else, so what the new document should do travels
    // in these flags.
    m_dwAppFlags |= APPF_NEW_MIDI | (input ? std::uint32_t(APPF_MIDI_INPUT) : 0u);
    m_pOverviewTemplate->OpenDocumentFile(nullptr);
    // A document that failed before it saw the flags must not leave them for the next one.
    m_dwAppFlags &= ~(APPF_NEW_MIDI | APPF_MIDI_INPUT);
}

void CLyrano4App::OnRecognize() {
    if (!m_pScoreTemplate) return;
    m_dwAppFlags |= APPF_FROM_RECOGNITION;
    m_pScoreTemplate->OpenDocumentFile(nullptr);
    // A document that failed before it saw the flag must not leave it for the next one.
    m_dwAppFlags &= ~APPF_FROM_RECOGNITION;
}

void CLyrano4App::OnOpenWithFilter(int filter, bool convert) {
    // The preset flag keeps OnFileOpen from choosing the filter by the active view, so the number
    // stored here reaches the dialog.
    m_dwAppFlags |= APPF_OPEN_FILTER_PRESET | (convert ? std::uint32_t(APPF_CONVERT_AFTER_OPEN) : 0u);
    SetSettingInt(kOpenFilterSetting, filter);
    OnFileOpen();
    // Only a MIDI view opened by this command converts; none opened, nothing later does.
    m_dwAppFlags &= ~(APPF_OPEN_FILTER_PRESET | APPF_CONVERT_AFTER_OPEN);
}

void CLyrano4App::OnOpenRecentScore() {
    const CString path = GetSettingString(kLastScoreSetting);
    if (!path.IsEmpty()) OpenDocumentFile(path.c_str());
}

void CLyrano4App::OnFileOpen() {
    const std::string filter = FileDialogFilter(IDR_OPEN_FILTERS);
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    filter.c_str(), m_pMainWnd);
    // The dialog writes the chosen names into this buffer, and GetNextPathName reads them after
    // DoModal, so it has to live through both. Zero filling puts the terminator first, which means
    // no suggested name.
    std::vector<char> names(kOpenNamesBuffer, '\0');
    dlg.m_ofn.lpstrFile = names.data();
    dlg.m_ofn.nMaxFile = kOpenNamesBuffer;
    const bool imageView = IsActiveViewOfKind(TEMPLATE_IMAGE) != 0;
    const bool midiView = IsActiveViewOfKind(TEMPLATE_MIDI_VIEWS) != 0;
    const bool scoreView = IsActiveViewOfKind(TEMPLATE_SCORE) != 0;
    // The preset is good for one dialog. Without it the filter follows the active view, 1 for a
    // score, 3 for an image and 2 for others, and with no view the stored number stands.
    if (m_dwAppFlags & APPF_OPEN_FILTER_PRESET)
        m_dwAppFlags &= ~APPF_OPEN_FILTER_PRESET;
    else if (GetActiveView())
        SetSettingInt(kOpenFilterSetting, scoreView ? 1 : imageView ? 3 : 2);
    dlg.m_ofn.nFilterIndex = static_cast<DWORD>(GetSettingInt(kOpenFilterSetting));
    CString folder;
    const bool browse = (::GetKeyState(VK_SHIFT) & 0x8000) && (::GetKeyState(VK_CONTROL) & 0x8000);
    // Shift and Ctrl held together let the user pick the starting folder; when that is cancelled,
    // the folder remembered for the kind of active view is used.
    if (!browse || !BrowseForFolder(IDS_SELECT_FOLDER, folder)) {
        folder.Empty();
        if (imageView)
            folder = GetSettingString(kImageFolderSetting);
        else if (midiView)
            folder = GetSettingString(kMidiFolderSetting);
        else if (scoreView)
            folder = GetSettingString(kScoreFolderSetting);
    }
    // lpstrInitialDir borrows the string, so folder must outlive DoModal.
    if (!folder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = folder.c_str();
    if (dlg.DoModal() != IDOK) return;
    SetSettingInt(kOpenFilterSetting, static_cast<std::int32_t>(dlg.m_ofn.nFilterIndex));
    std::vector<std::string> paths;
    for (POSITION pos = dlg.GetStartPosition(); pos;) paths.push_back(dlg.GetNextPathName(pos));
    for (const std::string& path : paths) OpenDocumentFile(path.c_str());
}

void CLyrano4App::OnFileNew() {
    if (m_pScoreTemplate) m_pScoreTemplate->OpenDocumentFile(nullptr);
}

int CLyrano4App::RequestOnMainThread(UINT message, WPARAM wParam, LPARAM lParam) {
    // The answer comes back through two fields, a result and a done flag, which
    // MainThreadRequestDone fills in. 0 also stands for no main window, for a message that could
    // not be posted and, on the user-interface thread, for one left unanswered.
    const HWND main = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    if (!main) return 0;
    // The user-interface thread answers at once; a worker waits its turn.
    if (ly::IsUiThread()) {
        m_bMainThreadDone = 0;
        ::SendMessage(main, message, wParam, lParam);
        return m_bMainThreadDone ? m_nMainThreadResult : 0;
    }
    // One worker at a time, because the fields hold a single request. The user-interface branch
    // does not take the lock: it could wait there for a worker that is itself waiting for that
    // thread to answer.
    std::lock_guard<std::mutex> lock(m_mainThreadRequest);
    m_bMainThreadDone = 0;
    // A failed post gets no answer, so waiting for it would not end. After a good one the flag is
    // looked at every 500 milliseconds, so the result may be picked up about that much late.
    if (!::PostMessage(main, message, wParam, lParam)) return 0;
    while (!m_bMainThreadDone) ::Sleep(500);
    return m_nMainThreadResult;
}

int CLyrano4App::RunDialogOnMainThread(CDialog* dialog) {
    // Passing the plain address works because the caller is held here until the answer has come,
    // which keeps the dialog alive meanwhile.
    return RequestOnMainThread(WM_RUN_DIALOG, 0, reinterpret_cast<LPARAM>(dialog));
}

int CLyrano4App::MessageBoxOnMainThread(LPCTSTR text, LPCTSTR caption) {
    return RequestOnMainThread(WM_ASK_OK_CANCEL_TEXT, reinterpret_cast<WPARAM>(text),
                               reinterpret_cast<LPARAM>(caption));
}

void CLyrano4App::MainThreadRequestDone(int result) {
    // The result is stored before the flag, since a waiting worker reads it as soon as it sees the
    // flag.
    m_nMainThreadResult = result;
    m_bMainThreadDone = 1;
}

void CLyrano4App::OnAppAbout() {
    CAboutDlg about(FALSE, m_pMainWnd);
    about.DoModal();
}
