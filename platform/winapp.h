#pragma once
// The application object: start-up and end, the message loop with pre-translation and idle
// processing, document templates, the recent-file list, the command line and the profile.
//
// One CWinApp exists while the program runs (tests may make and drop one at a time); its
// constructor makes it the current one (AfxGetApp). AfxWinMain starts the window system,
// runs InitInstance, then Run (the message loop) and ExitInstance.
//
// The message loop offers every message it takes (input, posted messages, timers) to
// PreTranslateMessage, which by default offers it to the window it is for and that window's
// parents up to the main window (where frames translate accelerators); what is not consumed
// is dispatched. Whenever the queue runs empty after a message that IsIdleMessage accepts,
// OnIdle(0), OnIdle(1) ... run until one returns FALSE: OnIdle(0) brings the menu, tool-bar
// and status-bar states up to date (WM_IDLEUPDATECMDUI).
#include <memory>
#include <string>
#include <vector>

#include "platform/wnd.h"

class CDocTemplate;
class CDocument;
struct PRINTDLG;

using POSITION = struct __POSITION*;

// The recent-file list: up to SIZE paths, kept in the profile section as "File1" ... and
// shown in the menu in place of the item with the first command id (ID_FILE_MRU_FILE1).
class CRecentFileList {
public:
    CRecentFileList(UINT start, LPCTSTR section, LPCTSTR entryFormat, int size, int maxDisplayLength = 40);
    virtual ~CRecentFileList() = default;

    int GetSize() const { return m_nSize; }
    int GetCount() const;
    CString& operator[](int index) { return m_arrNames[static_cast<size_t>(index)]; }
    // Puts PATH first (a path already listed, compared ignoring case, moves up).
    virtual void Add(LPCTSTR path);
    virtual void Remove(int index);
    virtual void ReadList();
    virtual void WriteList();
    virtual void UpdateMenu(class CCmdUI* ui);
    // The menu text of entry INDEX: its file name, or the path shortened to the display length.
    BOOL GetDisplayName(CString& name, int index, BOOL atLeastName = TRUE) const;

    UINT m_nStart;
    CString m_strSectionName;
    CString m_strEntryFormat;
    int m_nSize;
    int m_nMaxDisplayLength;
    std::vector<CString> m_arrNames;
};

// What the command line asks for.
class CCommandLineInfo {
public:
    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1
    } m_nShellCommand = FileNew;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

    virtual ~CCommandLineInfo() = default;
    // One argument: a flag ("-p", "-pt" ... without its '-', or "/p" "/pt" "/dde") or a
    // parameter (the file, then the printer, driver and port of "print to").
    virtual void ParseParam(const char* param, BOOL flag, BOOL last);

private:
    int printToParams_ = 0;
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    // The command line after the program name, and its arguments.
    CString m_lpCmdLine;
    std::vector<std::string> m_args;
    CRecentFileList* m_pRecentFileList = nullptr;
    // The printer chosen with Print Setup (empty: the system's default printer).
    CString m_strPrinterName;
    // Whether the last print job the framework ran (CView::OnFilePrint) printed every page.
    BOOL m_bLastPrintSucceeded = FALSE;
    // The program's exit status when InitInstance ends it: 1 (start-up failed), or the result of
    // a command of the command line that ends the program (printing: 0 when it printed).
    int m_nStartupExitCode = 1;

    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop; returns ExitInstance's result when the loop ends.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnIdle(LONG count);
    virtual BOOL IsIdleMessage(MSG* msg);
    // Takes and handles one message; FALSE when it was WM_QUIT.
    virtual BOOL PumpMessage();
    // A window procedure threw: tells the user (a message box) and goes on.
    virtual LRESULT ProcessWndProcException(std::exception_ptr error, const MSG* msg);

    // ---- profile: the registry key names the profile's folder ("Halvorn")
    void SetRegistryKey(LPCTSTR key);
    void SetRegistryKey(UINT stringId);
    void LoadStdProfileSettings(UINT maxMRU = 4);
    void SaveStdProfileSettings();
    UINT GetProfileInt(LPCTSTR section, LPCTSTR key, int defaultValue);
    BOOL WriteProfileInt(LPCTSTR section, LPCTSTR key, int value);
    CString GetProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue = nullptr);
    BOOL WriteProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR value);
    // *DATA is allocated with new[] (the caller deletes it with delete[]).
    BOOL GetProfileBinary(LPCTSTR section, LPCTSTR key, LPBYTE* data, UINT* bytes);
    BOOL WriteProfileBinary(LPCTSTR section, LPCTSTR key, LPBYTE data, UINT bytes);

    // ---- documents
    virtual void AddToRecentFileList(LPCTSTR path);
    void ParseCommandLine(CCommandLineInfo& info);
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    void AddDocTemplate(CDocTemplate* tmpl);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    // Opens PATH with the best-matching template (an open document with that path is
    // activated instead); null when it could not be opened.
    virtual CDocument* OpenDocumentFile(LPCTSTR path);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);
    int GetOpenDocumentCount();
    // The Open / Save As file dialog; TRUE with NAME set when the user chose a file.
    virtual BOOL DoPromptFileName(CString& name, UINT titleId, DWORD flags, BOOL open, CDocTemplate* tmpl);

    virtual void OnFileNew();
    virtual void OnFileOpen();
    virtual void OnFilePrintSetup();
    virtual void OnAppExit();
    virtual BOOL OnOpenRecentFile(UINT id);
    // The printer for printing without a dialog (the chosen one, else the system default).
    BOOL GetPrinterDeviceDefaults(PRINTDLG* pd);

    virtual void DoWaitCursor(int code);
    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadStandardCursor(LPCTSTR name) const;
    HICON LoadIcon(UINT id) const;
    HICON LoadStandardIcon(LPCTSTR name) const;
    void HideApplication();

protected:
    std::vector<CDocTemplate*> m_templates;  // owned
    std::string m_appName;
    std::string m_registryKey;
    std::string m_profileName;
    LONG m_idleCount = 0;
    bool m_idle = true;
    friend struct AppLoop;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
LPCTSTR AfxGetAppName();

// Starts the window system, runs the application object's InitInstance and message loop.
int AfxWinMain(int argc, char** argv);
