#pragma once
// The main window: an MDI frame with the tool bars, the mini console, the status bar and the
// undo/redo drop-down. It switches among five saved bar layouts by the kind of the active
// view, hands a second start's file to the running program, and runs the dialogs and message
// boxes that worker threads ask for.
#include <array>

#include "editing/tool_box.h"
#include "platform/controlbar.h"
#include "platform/frame.h"
#include "shell/mini_console.h"
#include "shell/status_bar.h"
#include "shell/undo_redo_list.h"

// Private messages of the main frame.
constexpr UINT WM_OPEN_FILE_ATOM = 0x801;
constexpr UINT WM_RUN_DIALOG = 0x802;
constexpr UINT WM_ASK_OK_CANCEL_IDS = 0x803;
constexpr UINT WM_ASK_OK_CANCEL_TEXT = 0x804;

// The MDI client: tells the frame when a child window has gone.
class CMDIClientWnd : public CWnd {
public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// One saved layout of the bars.
struct FrameLayoutSlot {
    bool saved = false;
    CDockState state;
    void Clear() {
        saved = false;
        state.Clear();
    }
};

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CMainFrame)
public:
    // Layouts.
    enum { kLayoutNone = 0, kLayoutScore = 1, kLayoutMidi = 2, kLayoutImage = 3, kLayoutPreview = 4 };
    // Bar ids.
    enum : UINT {
        kMainBar = 500,
        kMiniConsoleBar = 501,
        kEnfBar = 502,
        kMidiBar = 503,
        kImageBar = 504,
        kNavigatorBar = 505,
        kTextBar = 506,
        kPreviewBar = 507,
    };

    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void SetActiveViewKind(int kind);
    // The score page view the user works in last (null when none).
    CView* GetActiveScoreView() const { return m_pActiveScoreView; }
    // The image bar's Line Width button (null before the bars exist).
    CLYToolBoxBtn* GetLineWidthButton() const { return m_pLineWidthButton; }
    void SetActiveScoreView(CView* view) { m_pActiveScoreView = view; }
    void SetLayout(int layout, bool force);
    void SaveLayout();
    int GetLayout() const { return m_nLayout; }
    void ShowUndoRedoList(int command, CView* view);
    CDialogUndoRedo& GetUndoRedoList() { return m_undoRedoList; }
    void SetVoiceButtons(int colourState, int visible);
    CRect GetVoiceColorButtonRect() const;
    // Every child window has gone (from the MDI client).
    void OnLastChildClosed();
    // View > Palettes > Reset and Options > Reset Tools and Palettes.
    void OnResetPalettes();
    void OnResetToolsAndPalettes();
    // Edit > Score Structure: new score documents laid out from the open ones.
    void OnScoreStructure();

    CLYStatusBar& StatusBar() { return m_wndStatusBar; }
    CLYMiniConsole& MiniConsole() { return m_wndMiniConsole; }
    CLYToolBox* GetBar(UINT barId);
    const FrameLayoutSlot& LayoutSlot(int layout) const { return m_layouts[layout]; }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The window class of the main window ("LyranoLYClass").
    static CString WindowClassName();

    // A bar button: its command (0: a separator), bitmap base and width (0: the bar's).
    struct ButtonSpec {
        int command;
        UINT base;
        int width;
    };

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnClose() override;
    void OnDestroy() override;
    // A second start: brings the running program's window OTHER forward and hands it the
    // command line; says so when that could not be done.
    void HandOverToRunningInstance(HWND other);
    // Creates bar BAR with control ID, caption string CAPTION and its buttons.
    bool CreateBar(CLYToolBox& bar, UINT id, UINT caption, const ButtonSpec* buttons, int count, int width,
                   int height);
    // Docks BAR in the dock bar of REFERENCE, at REFERENCE's place moved one pixel right.
    void DockBeside(CControlBar& bar, CControlBar& reference);
    void ToggleBar(CControlBar& bar);
    // Whether any document of any template still has a view.
    static bool AnyDocumentHasView();
    // Builds layout LAYOUT from the table (step 5 of SetLayout).
    void ApplyDefaultLayout(int layout);
    // Show Task Window: the task window, modal.
    void OnShowTaskWindow();

    CDialogUndoRedo m_undoRedoList;
    CMDIClientWnd m_wndMDIClient;
    CLYToolBox m_wndNavigator;
    CLYToolBox m_wndMainBar;
    CLYToolBoxBtn* m_pUndoButton = nullptr;
    CLYToolBoxBtn* m_pRedoButton = nullptr;
    CLYToolBox m_wndPreviewBar;
    CLYToolBox m_wndEnfBar;
    CLYToolBoxBtn* m_pVoiceVisibilityButton = nullptr;
    CLYToolBoxBtn* m_pVoiceColorButton = nullptr;
    CLYToolBox m_wndTextBar;
    CLYToolBox m_wndImageBar;
    CLYToolBoxBtn* m_pLineWidthButton = nullptr;
    CLYMiniConsole m_wndMiniConsole;
    CLYToolBox m_wndMidiBar;
    CLYStatusBar m_wndStatusBar;
    int m_nLayout = -1;
    CView* m_pActiveScoreView = nullptr;
    std::array<FrameLayoutSlot, 5> m_layouts;
    bool m_bCreating = false;  // OnCreate's reset leaves the frame where it was put
};
