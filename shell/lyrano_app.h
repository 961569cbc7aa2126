#pragma once
// The application object: start-up and end, the routing of special messages, the program
// settings it owns, the document templates and the state several commands share.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "images/image_handles.h"
#include "operations/properties.h"
#include "platform/dynlib.h"
#include "platform/winapp.h"
#include "shell/splash.h"

class CMainFrame;
class CDocTemplate;
class CDialog;
class CView;
class CScoreClipboard;
class CMidiClipboard;

// One-shot requests from a command to the code that acts later (m_dwAppFlags).
enum : std::uint32_t {
    APPF_FROM_RECOGNITION = 0x1,
    APPF_FROM_MIDI_CONVERSION = 0x2,
    APPF_OPEN_FILTER_PRESET = 0x4,
    APPF_SYSTEM_EDIT = 0x10,
    APPF_GOTO_MODE = 0x300,
    APPF_CD_EXPORT = 0x400,
    APPF_TWAIN_PRESENT = 0x1000,
    APPF_FROM_SCORE_STRUCTURE = 0x2000,
    APPF_AUTOSAVE_FILE = 0x10000,
    APPF_NEW_MIDI = 0x20000,
    APPF_MIDI_INPUT = 0x40000,
    APPF_CONVERT_AFTER_OPEN = 0x80000,
};

// What start-up takes from the machine it runs on. The program uses the defaults; a test gives
// fakes and reads the steps back through the log.
struct StartupEnvironment {
    // The folder the music font is looked for in; "" when there is none.
    std::function<std::string()> fontsFolder;
    // The cursor set "ENFCur" (null when it cannot be loaded).
    std::function<HMODULE()> loadCursorLibrary;
    // The timer library's name.
    std::string midiLibrary;
    std::function<bool()> isTwainInstalled;
    std::function<void()> recoverAutosavedFiles;
    // Registers the score file type with the desktop.
    std::function<void()> registerScoreFileType;
    // Hears the number of each start-up step as it begins.
    std::function<void(int step)> log;

    // The machine's own.
    static StartupEnvironment Default();
};

class CLyrano4App : public CWinApp, public IPropertiesOwner {
public:
    CLyrano4App();
    ~CLyrano4App() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL IsIdleMessage(MSG* msg) override;
    LRESULT ProcessWndProcException(std::exception_ptr error, const MSG* msg) override;
    CMainFrame* MainFrame() const;
    // The active view of the main frame's active child frame, or null.
    CView* GetActiveView() const;

    // The Program Preferences set, then the program settings, with their defaults; each
    // persistent item reads its stored value when it is registered.
    void BuildProgramPreferences();
    void RegisterProgramSettings();
    // Creates and adds the six document templates in their order; FALSE when one could not be
    // made.
    BOOL CreateDocTemplates();
    // Registers the score template's file type with the desktop (after the score template).
    void RegisterScoreFileType();

    // Warns (string 105) unless the current music font "Tessel11.ttf" is in the fonts folder.
    void CheckMusicFont();
    // Opens PATH with the template that knows it. A modified document already open from that
    // file is reloaded only when the user says so; an open one is otherwise brought forward.
    CDocument* OpenDocumentFile(LPCTSTR path) override;
    // File > Open: the Open dialog, then every chosen file.
    void OnFileOpen() override;
    // File > New ENF: a new document of the score template (its source is chosen by the
    // document's OnNewDocument).
    void OnFileNew() override;
    // The About box in normal mode (Help > About).
    void OnAppAbout();
    // File > New > New MIDI (32923) and MIDI input (32913): an empty MIDI document in the MIDI
    // overview, armed for recording with MIDI input.
    static constexpr UINT kNewMidi = 32923;
    static constexpr UINT kMidiInput = 32913;
    void OnNewMidi(bool input);
    // The task window's Open commands: the Open dialog on the score (32914), image (63528) or
    // MIDI filter (63530, which converts the MIDI file once its view opens).
    static constexpr UINT kOpenScores = 32914;
    static constexpr UINT kOpenImages = 63528;
    static constexpr UINT kOpenMidiAndConvert = 63530;
    void OnOpenWithFilter(int filter, bool convert);
    // The task window's recent score (63529): opens the score saved last.
    static constexpr UINT kOpenRecentScore = 63529;
    static constexpr UINT ID_CD_WRITER = 34103;
    static constexpr UINT IDS_CD_WRITER_MISSING = 34104;
    static constexpr UINT IDS_CD_WRITER_CORRUPTED = 34105;
    void OnOpenRecentScore();
    // File > CD Writer: hands the open scores' paths to the CD writer plug-in and runs it.
    void OnCdWriter();
    // The plug-in's callback: writes the score at SCOREPATH (an open one, or opened for this and
    // closed again) as a format 1 MIDI file at MIDIPATH; 1 when the file was written.
    static int CdWriterExportCallback(const char* scorePath, const char* midiPath);
    // Scanning (scan_commands.cpp). File > Acquire (32867): the scan dialog, or the scanner's
    // own interface page by page (setting 208 bit 0x8), then what to do with the pages; File >
    // Select Scanner (32868); the two interface choices (32949 ours, 32950 the scanner's).
    static constexpr UINT kAcquire = 32867;
    static constexpr UINT kSelectScanner = 32868;
    static constexpr UINT kOwnScanInterface = 32949;
    static constexpr UINT kScannerInterface = 32950;
    void OnAcquire();
    void ScanWithScannerInterface(ly::ImageHandle* pages, int& count);
    // The ways to dispose of scanned pages; each empties PAGES (COUNT becomes 0) and answers 1,
    // except that saving answers 0 (and keeps the pages) without pages or when its dialog is
    // cancelled. Saving writes one TIFF file (".TIF") and, with RECOGNIZE, recognises it into a
    // new score.
    int SaveScannedPagesAndRecognize(ly::ImageHandle* pages, int& count, bool recognize);
    int OpenScannedPagesAsImage(ly::ImageHandle* pages, int& count);
    int DiscardScannedPages(ly::ImageHandle* pages, int& count);
    // File > Recognize: a new score document recognised from page images.
    void OnRecognize();
    // Edit > Program Preferences (35023): the preferences dialog on the program's preference set;
    // its answer (IDCANCEL without the set).
    static constexpr UINT kProgramPreferences = 35023;
    int OnProgramPreferences();
    // Installs the dialogs the score view opens through hooks: the document preferences.
    void InstallScoreViewDialogs();
    // Installs what the MIDI views ask of the shell: the main window's view kind and the undo and
    // redo commands and drop-downs. midi_document_commands.cpp
    void InstallMidiViewHooks();
    // The playback console behind the score documents' console command.
    void InstallPlaybackConsole();
    // The recognition engine and the boxes it asks through.
    void InstallRecognition();

    // Start-up's view of the machine (tests replace it before InitInstance).
    StartupEnvironment m_environment;

    bool m_bStructureBusy = false;
    CString m_strMsgCaption;
    CString m_strMsgText;
    HMODULE m_hCursorLib = nullptr;
    CSplash m_splash;
    std::uint32_t m_dwAppFlags = 0;
    // The CD writer plug-in's name (tests name another).
    std::string m_cdWriterLibrary = "LYCD.dll";
    CDocTemplate* m_pScoreTemplate = nullptr;
    CDocTemplate* m_pOverviewTemplate = nullptr;
    CDocTemplate* m_pPianoRollTemplate = nullptr;
    CDocTemplate* m_pEventListTemplate = nullptr;
    CDocTemplate* m_pKaraokeTemplate = nullptr;
    CDocTemplate* m_pImageTemplate = nullptr;
    // Makes the score clipboard and its paste-options prompt the program's.
    void InstallClipboardServices();
    // The copied score fragment, shared by every score document.
    CScoreClipboard* m_pScoreClipboard = nullptr;
    CMidiClipboard* m_pMidiClipboard = nullptr;
    CString m_strRecognitionJob;
    // The image file the image view's Recognize command hands to the recognition dialog, which
    // lists it when it opens; empty otherwise.
    CString m_strRecognizeImagePath;
    int m_nMainThreadResult = 0;
    std::atomic<std::int32_t> m_bMainThreadDone{0};

    // From a worker thread: the main window runs DIALOG modally (or shows an OK/Cancel box
    // with TEXT and CAPTION) and the worker waits for the answer; 0 when there is no main
    // window or the request could not be posted. One request at a time.
    int RunDialogOnMainThread(CDialog* dialog);
    int MessageBoxOnMainThread(LPCTSTR text, LPCTSTR caption);
    // The main window has the answer of the request in flight.
    void MainThreadRequestDone(int result);

private:
    void MapPreferenceCommands();
    void MapScanCommands();
    void MapManualCommands();
    void OnManualOnMyComputer();
    int RequestOnMainThread(UINT message, WPARAM wParam, LPARAM lParam);
    std::mutex m_mainThreadRequest;

    void Step(int step) const;
    BOOL HandleCommandLine();
    void CountStart();
};

// The resolution to advise for a page scanned (with the scanner's own interface) at RESOLUTION
// whose staff lines are SPACING pixels apart: 0 unless the spacing is known and more than 4
// pixels off 23; else RESOLUTION x 23 / SPACING within 150 ... 600.
int ScanAdviceResolution(int resolution, int spacing);

// The application object (set at start-up; its IPropertiesOwner base is the program settings).
extern CLyrano4App* g_pApp;
// The folder of the program file, without a trailing separator.
extern CString g_strProgramFolder;

// Remembers a document's user-interface-enabled flag and puts it back when the scope ends.
template <class Document>
class DocumentUiFlagGuard {
public:
    explicit DocumentUiFlagGuard(Document* document)
        : m_pDocument(document), m_saved(document ? document->m_bUiEnabled : decltype(m_saved){}) {}
    ~DocumentUiFlagGuard() {
        if (m_pDocument) m_pDocument->m_bUiEnabled = m_saved;
    }
    DocumentUiFlagGuard(const DocumentUiFlagGuard&) = delete;
    DocumentUiFlagGuard& operator=(const DocumentUiFlagGuard&) = delete;

private:
    Document* m_pDocument;
    decltype(Document::m_bUiEnabled) m_saved;
};
