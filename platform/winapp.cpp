// The application object, its message loop and idle processing, documents, the recent-file
// list and the command line.
#include "platform/winapp.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>

#include <algorithm>

#include "platform/app.h"
#include "platform/commdlg.h"
#include "platform/cursor.h"
#include "platform/docview.h"
#include "platform/frame.h"
#include "platform/interaction.h"
#include "platform/menu.h"
#include "platform/paths.h"
#include "platform/print.h"
#include "platform/profile.h"
#include "platform/stringtable.h"
#include "platform/window_private.h"

namespace {
// The one current application object, set by its constructor and cleared by its destructor. The
// loop hooks test it because they can run without one.
CWinApp* g_app = nullptr;

// The framework's own strings.
constexpr UINT kIdsUntitled = 61440;
constexpr UINT kIdpFailedToOpenDoc = 61697;
constexpr UINT kIdpCommandFailure = 61705;
constexpr UINT kIdsAppTitle = 57344;
constexpr UINT kIdsOpenFile = 61707;
constexpr UINT kIdsAllFilter = 61708;
}  // namespace

// Connects the message loop to the current application. The hooks look up g_app on each call
// instead of holding a pointer, so they still work after the object has gone.
struct AppLoop {
    // The loop's catch-all around each message (pre-translation and dispatch) reports a throw.
    static BOOL PreTranslate(MSG* msg) {
        return g_app ? g_app->PreTranslateMessage(msg) : ly::DefaultPreTranslate(msg);
    }
    // A message that counts as activity starts idle processing again from pass 0, so the command
    // states are refreshed after it.
    static void After(const MSG* msg) {
        if (g_app && g_app->IsIdleMessage(const_cast<MSG*>(msg))) {
            g_app->m_idle = true;
            g_app->m_idleCount = 0;
        }
    }
    static bool Filter(MSG& msg) {
        ly::DeliverInput(msg);
        return true;
    }
    static void OnException(std::exception_ptr error, const MSG* msg) {
        if (g_app) g_app->ProcessWndProcException(error, msg);
    }
    // Idle processing while the queue is empty.
    static void Idle() {
        CWinApp* app = g_app;
        // A loop level above 1 means a nested event loop, such as that of a modal dialog, and idle
        // work is left until it ends.
        if (!app || !app->m_idle || QThread::currentThread()->loopLevel() > 1) return;
        // OnIdle can run code that brings control back here; the flag keeps a second round from
        // starting inside the first.
        static bool busy = false;
        if (busy) return;
        busy = true;
        while (app->m_idle && g_app == app) {
            // The counter hands OnIdle its pass number. The base OnIdle answers TRUE for pass 0
            // and FALSE for pass 1, so two passes run and m_idle is then cleared.
            if (!app->OnIdle(app->m_idleCount++)) app->m_idle = false;
            // Waiting messages go first. m_idle and the counter are kept, so the passes go on
            // where they stopped unless a message handled meanwhile resets them.
            if (ly::PendingMessageCount() > 0) break;
        }
        busy = false;
    }
};

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp::CWinApp(LPCTSTR appName) {
    // AfxWinMain finds the application through this pointer, so the object must exist before that
    // function asks for it.
    g_app = this;
    m_appName = appName ? std::string(appName) : ly::ApplicationTitle();
    // Points into m_appName, so a change of that string must be followed by setting this pointer
    // again.
    m_pszAppName = m_appName.c_str();
    m_hInstance = ly::ProgramInstance();
    ly::SetService<ly::MessageLoopService>(
        {&AppLoop::Filter, &AppLoop::PreTranslate, &AppLoop::After, &AppLoop::OnException});
    MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    MapCommandEx(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, [this](UINT id) { return OnOpenRecentFile(id); });
    // Mapped for the first recent-file command alone, because UpdateMenu builds the items of the
    // whole list at once.
    MapUpdateUI(ID_FILE_MRU_FILE1, [this](CCmdUI* ui) {
        if (m_pRecentFileList)
            m_pRecentFileList->UpdateMenu(ui);
        else
            ui->Enable(FALSE);
    });
}

CWinApp::~CWinApp() {
    // The application owns the templates given to AddDocTemplate.
    for (CDocTemplate* t : m_templates) delete t;
    m_templates.clear();
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    // If another application object has registered since, its pointer and loop hooks are left in
    // place.
    if (g_app == this) {
        g_app = nullptr;
        ly::SetService<ly::MessageLoopService>({});
    }
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }

// Additions to the recent-file list stay in memory until they are written here, so an override
// should still call this one.
int CWinApp::ExitInstance() {
    SaveStdProfileSettings();
    return 0;
}

int CWinApp::Run() {
    // Without a Qt application there is no loop to run, but the exit work is still done.
    if (!QApplication::instance()) return ExitInstance();
    QMetaObject::Connection idle;
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
        idle = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [] { AppLoop::Idle(); });
    // Boxes asked without an owner belong to the main window.
    if (m_pMainWnd) ly::SetMainWindowHandle(m_pMainWnd->GetSafeHwnd());
    const int code = QApplication::exec();
    // Disconnected before ExitInstance, so no idle pass runs while the application is shutting
    // down.
    QObject::disconnect(idle);
    ly::SetMainWindowHandle(nullptr);
    const int result = ExitInstance();
    // A nonzero loop code wins: 3 and 0 give 3, while 0 and 2 give 2.
    return code != 0 ? code : result;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
    HWND main = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    // TRUE means the message was used up here and must not be dispatched.
    if (CWnd::WalkPreTranslateTree(main, msg)) return TRUE;
    // The main window also sees what goes to its owned windows (floating bars).
    if (main && msg->hwnd && ::GetAncestorTopLevel(msg->hwnd) != main && m_pMainWnd->PreTranslateMessage(msg))
        return TRUE;
    return FALSE;
}

// Pass 0 refreshes the command states of the visible main window, its children and its owned
// windows. Pass 1 drops temporary window objects. The answer asks for another pass after pass 0
// alone.
BOOL CWinApp::OnIdle(LONG count) {
    if (count <= 0) {
        if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd) && m_pMainWnd->IsWindowVisible()) {
            HWND main = m_pMainWnd->m_hWnd;
            m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
            m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
            // Owned windows (floating bars).
            for (HWND h : ly::AllWindows()) {
                if (::GetWindow(h, GW_OWNER) == main && ::IsWindowVisible(h))
                    if (CWnd* w = CWnd::FromHandlePermanent(h))
                        w->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
            }
        }
    } else if (count == 1) {
        // Pointers to temporary CWnd objects must therefore not be kept from one message to a
        // later one.
        CWnd::DeleteTempMap();
    }
    return count < 1;
}

// Tells whether a message should start idle work again. Repeated mouse moves at one point do not:
// of two moves in a row at (10, 20) the first gives TRUE and the second FALSE, so a resting mouse
// does not cause endless updates.
BOOL CWinApp::IsIdleMessage(MSG* msg) {
    static POINT last{-1, -1};
    static UINT lastMessage = 0;
    if (!msg) return TRUE;
    // Leaves lastMessage alone, so a paint between two equal moves does not make the second one
    // count.
    if (msg->message == WM_PAINT || msg->message == 0x0118) return FALSE;
    if (msg->message == WM_MOUSEMOVE) {
        POINT p{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        bool same = lastMessage == WM_MOUSEMOVE && p.x == last.x && p.y == last.y;
        last = p;
        lastMessage = msg->message;
        return same ? FALSE : TRUE;
    }
    // Any message that gets this far breaks a run of moves, and the next move counts even at the
    // same point.
    lastMessage = msg->message;
    return TRUE;
}

BOOL CWinApp::PumpMessage() {
    MSG msg;
    // GetMessage answers 0 for WM_QUIT, and FALSE passes that on to the caller's loop.
    if (!::GetMessage(&msg, nullptr, 0, 0)) return FALSE;
    ly::DeliverInput(msg);
    return TRUE;
}

// Ignores both arguments and shows one general message whatever was thrown, then returns so that
// the loop goes on. An override can examine the exception.
LRESULT CWinApp::ProcessWndProcException(std::exception_ptr, const MSG*) {
    ::AfxMessageBox(kIdpCommandFailure, MB_ICONEXCLAMATION | MB_OK);
    return 0;
}

// ---------------------------------------------------------------- profile

void CWinApp::SetRegistryKey(LPCTSTR key) {
    // Call this before LoadStdProfileSettings, so that the recent files are read from the location
    // set here. Both raw pointers aim into the member strings and are renewed after each
    // assignment.
    m_registryKey = key ? key : "";
    m_pszRegistryKey = m_registryKey.c_str();
    m_profileName = m_appName;
    m_pszProfileName = m_profileName.c_str();
    ly::SetProfileLocation(m_registryKey, m_profileName);
}

void CWinApp::SetRegistryKey(UINT stringId) {
    CString key;
    AfxLoadString(stringId, key);
    SetRegistryKey(key.c_str());
}

void CWinApp::LoadStdProfileSettings(UINT maxMRU) {
    // With 0 no list is made; the methods that use the list test for null.
    if (maxMRU == 0) return;
    // A second call replaces the list, and additions not yet saved are lost.
    delete m_pRecentFileList;
    m_pRecentFileList =
        new CRecentFileList(0, "Recent File List", "File%d", static_cast<int>(std::min<UINT>(maxMRU, 16)));
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings() {
    if (m_pRecentFileList) m_pRecentFileList->WriteList();
}

UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR key, int defaultValue) {
    // The leading :: picks the global function; without it the method would call itself. The
    // wrappers below do the same.
    return ::GetProfileInt(section, key, defaultValue);
}
BOOL CWinApp::WriteProfileInt(LPCTSTR section, LPCTSTR key, int value) {
    return ::WriteProfileInt(section, key, value) ? TRUE : FALSE;
}
CString CWinApp::GetProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue) {
    return ::GetProfileString(section, key, defaultValue);
}
BOOL CWinApp::WriteProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR value) {
    return ::WriteProfileString(section, key, value) ? TRUE : FALSE;
}
BOOL CWinApp::GetProfileBinary(LPCTSTR section, LPCTSTR key, LPBYTE* data, UINT* bytes) {
    return ::GetProfileBinary(section, key, data, bytes) ? TRUE : FALSE;
}
BOOL CWinApp::WriteProfileBinary(LPCTSTR section, LPCTSTR key, LPBYTE data, UINT bytes) {
    return ::WriteProfileBinary(section, key, data, bytes) ? TRUE : FALSE;
}

// ---------------------------------------------------------------- documents

void CWinApp::AddToRecentFileList(LPCTSTR path) {
    if (m_pRecentFileList && path && *path) m_pRecentFileList->Add(path);
}

// Splits each argument into a flag or a plain parameter and passes it to ParseParam. For example
// "/p" arrives as flag "p", while "/home/a.tif" is no known word and arrives whole as a file name.
// A lone "-" is a plain parameter too.
void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    const size_t n = m_args.size();
    for (size_t i = 1; i < n; ++i) {
        const std::string& a = m_args[i];
        const bool last = i + 1 == n;
        bool flag = false;
        std::string param = a;
        if (a.size() > 1 && a[0] == '-') {
            flag = true;
            param = a.substr(1);
        } else if (a.size() > 1 && a[0] == '/') {
            // Windows-style flags only when they are whole known words (paths start with '/').
            for (const char* f : {"p", "pt", "dde", "Embedding", "Automation", "nologo"})
                if (ly::EqualsNoCase(a.substr(1), f)) {
                    flag = true;
                    param = a.substr(1);
                }
        }
        info.ParseParam(param.c_str(), flag ? TRUE : FALSE, last ? TRUE : FALSE);
    }
    // Without arguments ParseParam is still called once, so an override sees the end of the
    // command line in that case as well.
    if (n <= 1) info.ParseParam("", FALSE, TRUE);
}

void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL last) {
    std::string p = param ? param : "";
    if (flag) {
        if (ly::EqualsNoCase(p, "pt")) {
            m_nShellCommand = FilePrintTo;
            // Counts through the values after the file name: 1 expects the printer, 2 the driver,
            // 3 the port, and 4 means all were given.
            printToParams_ = 1;
        } else if (ly::EqualsNoCase(p, "p")) {
            m_nShellCommand = FilePrint;
        } else if (ly::EqualsNoCase(p, "dde")) {
            m_nShellCommand = FileDDE;
        } else if (ly::EqualsNoCase(p, "Embedding")) {
            m_bRunEmbedded = TRUE;
            m_bShowSplash = FALSE;
        } else if (ly::EqualsNoCase(p, "Automation")) {
            m_bRunAutomated = TRUE;
            m_bShowSplash = FALSE;
        } else if (ly::EqualsNoCase(p, "nologo")) {
            m_bShowSplash = FALSE;
        }
    } else if (!p.empty()) {
        // The first plain parameter is the file, even after "pt". So "-pt a.tif P D O" sets file
        // a.tif, printer P, driver D and port O; further ones are ignored.
        if (m_strFileName.IsEmpty()) {
            m_strFileName = p;
        } else if (printToParams_ == 1) {
            m_strPrinterName = p;
            printToParams_ = 2;
        } else if (printToParams_ == 2) {
            m_strDriverName = p;
            printToParams_ = 3;
        } else if (printToParams_ == 3) {
            m_strPortName = p;
            printToParams_ = 4;
        }
    }
    // Decided at the last parameter because a flag may follow the file name: "a.tif -p" must
    // remain a print command.
    if (last && m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
        case CCommandLineInfo::FileNew:
            // A handler found by command routing comes first, and OnFileNew is the fallback.
            // Success is then judged by whether a main window exists.
            if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr)) OnFileNew();
            return m_pMainWnd ? TRUE : FALSE;
        case CCommandLineInfo::FileOpen:
            return OpenDocumentFile(info.m_strFileName.c_str()) ? TRUE : FALSE;
        case CCommandLineInfo::FilePrint:
        case CCommandLineInfo::FilePrintTo: {
            // Set before the document is opened, so that a window created for it can start hidden.
            m_nCmdShow = SW_HIDE;
            CString savedPrinter = m_strPrinterName;
            if (info.m_nShellCommand == CCommandLineInfo::FilePrintTo)
                m_strPrinterName = info.m_strPrinterName;
            // Cleared first, so the exit code below is 0 only if the print command reports success
            // by setting it.
            m_bLastPrintSucceeded = FALSE;
            CDocument* doc = OpenDocumentFile(info.m_strFileName.c_str());
            // SendMessage returns after the command has been handled, so the result can be read on
            // the next line.
            if (doc && m_pMainWnd) m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
            m_nStartupExitCode = doc && m_bLastPrintSucceeded ? 0 : 1;
            m_strPrinterName = savedPrinter;
            if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd)) m_pMainWnd->SendMessage(WM_CLOSE);
            // When InitInstance passes this FALSE on, AfxWinMain skips the loop and, if
            // ExitInstance gives 0, returns m_nStartupExitCode.
            return FALSE;  // the program ends after printing
        }
        default:
            return TRUE;
    }
}

void CWinApp::AddDocTemplate(CDocTemplate* tmpl) {
    if (!tmpl) return;
    // From here on the application owns the template and its destructor deletes it, so it must
    // come from new and be added once.
    tmpl->LoadTemplate();
    m_templates.push_back(tmpl);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const { return ly::FirstPositionIn(m_templates); }

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const { return ly::NextIn(m_templates, pos); }

// Asks the templates how well they match the path and opens it with the best one. A document that
// is already open is brought to the front instead of being loaded twice.
CDocument* CWinApp::OpenDocumentFile(LPCTSTR path) {
    if (!path || !*path) return nullptr;
    CDocTemplate* best = nullptr;
    CDocument* open = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    for (CDocTemplate* t : m_templates) {
        CDocument* match = nullptr;
        CDocTemplate::Confidence c = t->MatchDocType(path, match);
        // The strict comparison lets the template added first win a tie.
        if (c > bestMatch) {
            bestMatch = c;
            best = t;
            open = match;
        }
        if (c == CDocTemplate::yesAlreadyOpen) break;
    }
    if (bestMatch == CDocTemplate::yesAlreadyOpen && open) {
        ActivateDocumentFrame(open);
        return open;
    }
    if (!best) {
        ::AfxMessageBox(kIdpFailedToOpenDoc);
        return nullptr;
    }
    return best->OpenDocumentFile(path);
}

// Stops at the first template that refuses, for instance because the user cancelled; what was
// saved before stays saved.
BOOL CWinApp::SaveAllModified() {
    for (CDocTemplate* t : m_templates)
        if (!t->SaveAllModified()) return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL endSession) {
    for (CDocTemplate* t : m_templates) t->CloseAllDocuments(endSession);
}

int CWinApp::GetOpenDocumentCount() {
    int n = 0;
    for (CDocTemplate* t : m_templates)
        for (POSITION pos = t->GetFirstDocPosition(); pos;) {
            // Called to advance pos; the document itself is not needed.
            t->GetNextDoc(pos);
            ++n;
        }
    return n;
}

BOOL CWinApp::DoPromptFileName(CString& name, UINT titleId, DWORD flags, BOOL open, CDocTemplate* tmpl) {
    CString title;
    AfxLoadString(titleId, title);
    // Filters "Name (*.ext)" of the templates, the asked one first, then all files; the asked
    // template's first extension is the default one.
    std::string filter;
    std::string defExt;
    // Appends one template's entry to the filter. Extensions ".tif;.tiff" become the patterns
    // "*.tif;*.tiff", and for the asked template the default extension becomes "tif". A template
    // without a filter name or extension adds nothing.
    auto add = [&](CDocTemplate* t) {
        CString filterName;
        CString filterExt;
        if (!t->GetDocString(filterName, CDocTemplate::filterName) ||
            !t->GetDocString(filterExt, CDocTemplate::filterExt))
            return;
        std::string patterns;
        std::size_t b = 0;
        for (;;) {
            std::size_t e = filterExt.find(';', b);
            std::string ext = filterExt.substr(b, e == std::string::npos ? std::string::npos : e - b);
            if (!ext.empty()) {
                patterns += (patterns.empty() ? "*" : ";*") + ext;
                if (t == tmpl && defExt.empty()) defExt = ext[0] == '.' ? ext.substr(1) : ext;
            }
            if (e == std::string::npos) break;
            b = e + 1;
        }
        filter += std::string(filterName) + "|" + patterns + "|";
    };
    if (tmpl) add(tmpl);
    // When saving, other templates are left out, because the document can be written in the asked
    // template's format alone.
    for (CDocTemplate* t : m_templates)
        if (t != tmpl && open) add(t);
    CString all;
    if (!AfxLoadString(kIdsAllFilter, all)) all = "All Files (*.*)";
    // The double bar ends the filter list.
    filter += all + "|*.*||";
    CFileDialog dlg(open, defExt.empty() ? nullptr : defExt.c_str(), name.c_str(),
                    flags | OFN_HIDEREADONLY | (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT),
                    filter.c_str(), m_pMainWnd);
    // The dialog holds a bare pointer, so title must live until DoModal returns.
    dlg.m_ofn.lpstrTitle = title.c_str();
    // On cancel the caller's name is unchanged.
    if (dlg.DoModal() != IDOK) return FALSE;
    name = dlg.GetPathName();
    return TRUE;
}

void CWinApp::OnFileNew() {
    if (m_templates.empty()) return;
    // A null path asks the template for a new, empty document; the first template added is used.
    m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
    CString name;
    if (!DoPromptFileName(name, kIdsOpenFile, 0, TRUE, nullptr)) return;
    OpenDocumentFile(name.c_str());
}

void CWinApp::OnFilePrintSetup() {
    CPrintDialog dlg(TRUE);
    if (dlg.DoModal() == IDOK) m_strPrinterName = dlg.GetDeviceName();
}

void CWinApp::OnAppExit() {
    // Goes through the main window's close handling, which can still refuse, instead of ending the
    // loop directly.
    if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

BOOL CWinApp::OnOpenRecentFile(UINT id) {
    if (!m_pRecentFileList) return FALSE;
    // An id below the first one gives a negative index, which the next test rejects.
    int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    if (index < 0 || index >= m_pRecentFileList->GetSize()) return FALSE;
    // A copy, because opening the document may add to the list and shift its entries.
    CString path = (*m_pRecentFileList)[index];
    if (path.IsEmpty()) return TRUE;
    // A file that cannot be opened is taken off the list; the command still counts as handled.
    if (!OpenDocumentFile(path.c_str())) m_pRecentFileList->Remove(index);
    return TRUE;
}

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLG* pd) {
    if (!pd) return FALSE;
    CPrintDialog dlg(FALSE);
    if (!dlg.GetDefaults()) return FALSE;
    return TRUE;
}

void CWinApp::DoWaitCursor(int code) { ly::DoWaitCursor(code); }
HCURSOR CWinApp::LoadCursor(UINT id) const {
    return ::LoadCursor(ly::ProgramInstance(), MAKEINTRESOURCE(id));
}
// A null instance selects the system's standard cursors, while LoadCursor above uses the program's
// own.
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR name) const { return ::LoadCursor(nullptr, name); }
HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIcon(ly::ProgramInstance(), MAKEINTRESOURCE(id)); }
HICON CWinApp::LoadStandardIcon(LPCTSTR name) const { return ::LoadIcon(nullptr, name); }

void CWinApp::HideApplication() {
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd)) m_pMainWnd->ShowWindow(SW_HIDE);
}

// ---------------------------------------------------------------- recent files

CRecentFileList::CRecentFileList(UINT start, LPCTSTR section, LPCTSTR entryFormat, int size,
                                 int maxDisplayLength)
    : m_nStart(start),
      m_strSectionName(section ? section : ""),
      m_strEntryFormat(entryFormat ? entryFormat : "File%d"),
      m_nSize(std::max(1, size)),
      m_nMaxDisplayLength(maxDisplayLength),
      m_arrNames(static_cast<size_t>(std::max(1, size))) {}

int CRecentFileList::GetCount() const {
    int n = 0;
    for (const CString& s : m_arrNames)
        if (!s.IsEmpty()) ++n;
    return n;
}

void CRecentFileList::Add(LPCTSTR path) {
    if (!path || !*path) return;
    // Copied first, since path may point into an entry that the shift below overwrites.
    std::string p = path;
    auto it = std::find_if(m_arrNames.begin(), m_arrNames.end(),
                           [&](const CString& s) { return ly::EqualsNoCase(s, p); });
    // A new path pushes out the last entry. The array has at least one element, so this step back
    // from the end is valid.
    if (it == m_arrNames.end()) it = m_arrNames.end() - 1;
    // Shifts the entries before the found slot down by one. In {a, b, c}, adding b gives {b, a, c}
    // and adding d gives {d, a, b}.
    for (; it != m_arrNames.begin(); --it) *it = *(it - 1);
    m_arrNames.front() = p;
}

void CRecentFileList::Remove(int index) {
    if (index < 0 || index >= m_nSize) return;
    m_arrNames.erase(m_arrNames.begin() + index);
    // Keeps the array at m_nSize elements, which the index checks rely on: {a, b, c} without its
    // first is {b, c, empty}.
    m_arrNames.emplace_back();
}

void CRecentFileList::ReadList() {
    for (int i = 0; i < m_nSize; ++i) {
        CString key;
        // Keys count from 1 while slots count from 0, so with "File%d" slot 0 is stored as File1.
        key.Format(m_strEntryFormat.c_str(), i + 1);
        m_arrNames[static_cast<size_t>(i)] = ::GetProfileString(m_strSectionName.c_str(), key.c_str(), "");
    }
}

void CRecentFileList::WriteList() {
    ly::ProfileWriteBatch batch;
    for (int i = 0; i < m_nSize; ++i) {
        CString key;
        key.Format(m_strEntryFormat.c_str(), i + 1);
        const CString& name = m_arrNames[static_cast<size_t>(i)];
        // A null value removes the key in the Windows profile functions, so a list that became
        // shorter leaves no old entries behind.
        if (name.IsEmpty())
            ::WriteProfileString(m_strSectionName.c_str(), key.c_str(), nullptr);
        else
            ::WriteProfileString(m_strSectionName.c_str(), key.c_str(), name.c_str());
    }
}

BOOL CRecentFileList::GetDisplayName(CString& name, int index, BOOL atLeastName) const {
    if (index < 0 || index >= m_nSize) return FALSE;
    const CString& path = m_arrNames[static_cast<size_t>(index)];
    if (path.IsEmpty()) return FALSE;
    std::string file = ::GetFileNameOfPath(path);
    if (atLeastName || static_cast<int>(path.size()) > m_nMaxDisplayLength) {
        if (static_cast<int>(path.size()) <= m_nMaxDisplayLength) {
            name = path;
        } else {
            // Keep the start of the path and the file name: "/home/...\name".
            std::size_t keep = static_cast<std::size_t>(
                std::max(0, m_nMaxDisplayLength - static_cast<int>(file.size()) - 4));
            // The 4 taken off above makes room for ".../". With a limit of 20,
            // "/home/user/docs/report.txt" keeps 6 characters and becomes "/home/.../report.txt",
            // exactly 20 long.
            name = path.substr(0, keep) + "..." + "/" + file;
            // With no room for any of the path the file name stands alone, even if it is longer
            // than the limit.
            if (keep == 0) name = file;
        }
    } else {
        name = path;
    }
    return TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* ui) {
    if (!ui) return;
    CMenu* menu = ui->m_pMenu;
    if (!menu) {
        // Without a menu there is nothing to fill in, so the item is just enabled or disabled.
        ui->Enable(GetCount() > 0);
        return;
    }
    // Remove the entries shown last time, then show the list in place of the first item.
    const UINT first = ID_FILE_MRU_FILE1 + m_nStart;
    UINT originalText = 0;
    (void)originalText;
    CString placeholder;
    // Read before the deletion below, because this text may be needed again if the list is empty.
    menu->GetMenuString(ui->m_nIndex, placeholder, MF_BYPOSITION);
    for (int i = 0; i < m_nSize; ++i) menu->DeleteMenu(first + static_cast<UINT>(i), MF_BYCOMMAND);
    int shown = 0;
    for (int i = 0; i < m_nSize; ++i) {
        CString display;
        if (!GetDisplayName(display, i)) continue;
        CString text;
        // The number and the command id follow the slot, not the count shown, so OnOpenRecentFile
        // finds the right entry. With slots {a, empty, c} the second item is "&3 c" and has the id
        // first + 2.
        text.Format("&%d %s", i + 1, display.c_str());
        menu->InsertMenu(ui->m_nIndex + static_cast<UINT>(shown), MF_BYPOSITION | MF_STRING,
                         first + static_cast<UINT>(i), text.c_str());
        ++shown;
    }
    if (shown == 0) {
        CString text;
        if (!AfxLoadString(61709, text)) text = placeholder.IsEmpty() ? "Recent File" : placeholder;
        // The grayed item carries the first command id, so the next update still finds its place
        // in the menu.
        menu->InsertMenu(ui->m_nIndex, MF_BYPOSITION | MF_STRING | MF_GRAYED, first, text.c_str());
        shown = 1;
    }
    // Moves to the last inserted item, from which the menu's update loop steps on: index 5 with 3
    // items becomes 7. The item count is renewed because the menu has changed length.
    ui->m_nIndex += static_cast<UINT>(shown - 1);
    ui->m_nIndexMax = menu->GetMenuItemCount();
    // Marks the enabling as done, so that the framework does not disable the item for want of a
    // command handler.
    ui->m_bEnableChanged = TRUE;
}

// ---------------------------------------------------------------- free functions

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return ly::ProgramInstance(); }
HINSTANCE AfxGetResourceHandle() { return ly::ProgramInstance(); }
// Gives an empty string instead of null when there is no application or name.
LPCTSTR AfxGetAppName() { return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : ""; }

int AfxWinMain(int argc, char** argv) {
    ly::InitApplication(argc, argv);
    CWinApp* app = AfxGetApp();
    // The result when no application object was constructed.
    int rc = -1;
    if (app) {
        // Filled in before InitInstance, where ParseCommandLine is normally called and reads it.
        app->m_args.assign(argv, argv + argc);
        std::string line;
        // Joined without quoting, so an argument that holds spaces cannot be told apart in this
        // line; m_args keeps the exact division.
        for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
        app->m_lpCmdLine = line;
        // InitInstance is skipped when InitApplication fails. On either failure the loop does not
        // run, but a window already made is destroyed and ExitInstance is still called.
        if (!app->InitApplication() || !app->InitInstance()) {
            if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd)) app->m_pMainWnd->DestroyWindow();
            rc = app->ExitInstance();
            // Lets a start that ended on purpose, such as printing from the command line, report
            // its own exit code.
            if (rc == 0) rc = app->m_nStartupExitCode;
        } else {
            rc = app->Run();
        }
    }
    // Windows still open go before the window system does.
    for (HWND h : ly::AllWindows())
        if (::IsWindow(h) && !::GetParent(h)) ::DestroyWindow(h);
    ly::ShutdownApplication();
    return rc;
}
