#pragma once
// The page view of a score document: the pages drawn through the score editor into a memory
// bitmap at the zoom, the document's updates and their hints, the status-bar panes, the timers,
// the full-page view, printing and Save as PDF. The palettes' tools and the edit modes reach it
// as commands. In a split frame the upper pane shows the scanned pages.
#include <cstdint>
#include <memory>

#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "editing/scroll_views.h"
#include "shell/score_ruler.h"

class CChunk;
class CLyrano4Doc;
class CMainFrame;
class CNoteChunk;
class CScore;
class HitRect;

// The hint object of kHintLayoutDamage: what the last layout changed on the pages.
class CLayoutDamageHint : public CObject {
public:
    explicit CLayoutDamageHint(const ly::LayoutDamage& damage) : m_damage(damage) {}
    const ly::LayoutDamage& GetDamage() const { return m_damage; }

private:
    const ly::LayoutDamage& m_damage;
};

// What the full-page view keeps of the view to come back to it.
struct FullPageViewState {
    int upperPaneHeight = 0;
    double zoom = 0.0;
    std::int32_t layoutMode = 0;
    std::uint32_t editMode = 0;
    int tool = 0;
    int scrollX = 0;
    int scrollY = 0;
    std::uint8_t showScanWindow = 0;
};

class CLyrano4View : public CScrollZoomView, public ly::IScoreEditorHost {
    DECLARE_DYNCREATE(CLyrano4View)
public:
    // View update hints.
    static constexpr LPARAM kHintAll = 0;
    static constexpr LPARAM kHintPlayHighlight = 1;
    // Where playback stands (CPlayTimeHint).
    static constexpr LPARAM kHintPlayTime = 2;
    static constexpr LPARAM kHintPageImages = 3;
    // The hint object (CLayoutDamageHint) names the areas of the pages a layout changed.
    static constexpr LPARAM kHintLayoutDamage = 4;
    // Width of the ruler bands.
    static constexpr int kRulerBand = 20;
    // The background of the pages.
    static constexpr COLORREF kBackground = RGB(204, 204, 204);
    // Commands and tools both halves of the view use.
    static constexpr UINT kPreviousPage = 32807;
    static constexpr UINT kNextPage = 32808;
    static constexpr UINT kEditCopy = 57634;
    static constexpr UINT kEditDelete = 57632;
    static constexpr int kLyricTool = 16530;

    CLyrano4View();
    ~CLyrano4View() override;

    CLyrano4Doc* GetDocument() const;
    CScore* GetScore() const;
    CScoreEditor* GetEditor() const { return m_pEditor.get(); }

    // ---- CView
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

    // ---- CScrollZoomView
    CSize GetPageSize() const override;
    CPoint GetPageOrigin(bool inPixels) const override;
    void SetZoom(double zoom) override;
    void ZoomAt(double zoom, int x, int y, int mode, bool mirror) override;
    void ScrollCentredOn(int x, int y, int mode, bool mirror) override;
    // Prints every page to the PDF printer without the print dialog.
    virtual void SaveAsPdf();

    // ---- panes (the frame's splitter sets them)
    int m_nPaneIndex = 0;
    int m_nPaneCount = 0;
    bool IsUpperPane() const override { return m_nPaneCount == 2 && m_nPaneIndex == 0; }
    bool IsSplitPane() const override { return m_nPaneCount == 2; }
    CLyrano4View* GetOtherPane() const;
    // The pane that runs the score's commands: this one, or the lower one of a split frame (null
    // when it is missing).
    CLyrano4View* GetLowerPane();

    // ---- ly::IScoreEditorHost
    CScrollZoomView* GetScrollView() override { return this; }
    bool IsFullPageView() const override { return m_pFullPage != nullptr; }
    bool IsScorePlaying() const override { return m_bScorePlaying; }
    CDC* GetEditDC() override;
    void ReleaseEditDC(CDC* dc) override;
    void UpdateAllViews(std::intptr_t hint) override;
    void UpdateAllViewsWithDamage(const ly::LayoutDamage& damage) override;
    void RedrawView() override;

    // Status pane 3: the page-unit position of POINT from the current page's origin.
    void ShowCursorPosition(const ScaledSize& point) override;
    // The score measures its staff texts with the view's device context.
    void PrepareScoreLayout() override;
    // Pixels per ruler unit at the zoom (a centimetre or an inch by the display unit; else 1).
    double GetRulerUnitPixels() const;
    // Shows the scan view window when the last layout-changing action cleared the score's flag.
    void ShowScanWindowAfterLayout();
    // The score's flag parameter when a layout-changing action starts.
    void SaveLayoutFlag();
    const FullPageViewState* GetFullPageState() const { return m_pFullPage.get(); }
    bool IsPdfMode() const { return m_bPdfMode != 0; }

    // Entering and leaving the full-page view (34109, 33199).
    void OnFullPageView();
    void OnMainView();
    // Posted to the view after the split of the Main View: the saved scroll position (wParam x,
    // lParam y) is taken again once the panes have their sizes.
    static constexpr UINT kScrollBackMessage = 0x0805;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Every note of NOTE's tie chain that has a hit rectangle, from the first to the last, is
    // highlighted (ON) or not.
    void HighlightTieChain(CNoteChunk& note, bool on);
    // The first hit rectangle of CHUNK, or null.
    static HitRect* FirstHitRect(const CChunk& chunk);
    // The printer's drawing context while a print runs.
    const CScoreDrawContext* GetPrintContext() const { return m_pPrintContext.get(); }

    // ---- ly::IScoreEditorHost: cursor, panes, Go To and new views
    void RefreshToolCursor() override;
    CScrollZoomView* GetOtherPaneView() override;
    bool RunGoToDialog(GoToRequest& request) override;
    CScoreEditor* OpenNewView() override;
    // The dialogs the insertion tools ask.
    bool RunTempoDialog(TempoRequest& request) override;
    bool RunEndingsDialog(std::uint32_t& mask) override;
    bool RunExpressionDialog(std::string& text) override;
    int RunPageSetupDialog(PageSetupRequest& request) override;
    // The property dialogs of the symbols (lyrano_view_properties.cpp).
    bool RunTwoSliderDialog(TwoSliderRequest& request) override;
    bool RunArpeggioDialog(ArpeggioRequest& request) override;
    bool RunTrillDialog(TrillRequest& request) override;
    bool RunNoteDialog(NoteRequest& request) override;
    bool RunKeySignatureDialog(KeySignatureRequest& request) override;
    bool RunTimeSignatureDialog(TimeSignatureRequest& request) override;
    bool RunBarlineDialog(BarlineRequest& request) override;
    bool RunStaffDialog(StaffRequest& request) override;
    bool RunTupletDialog(TupletRequest& request) override;

    // ---- structure, formatting and header dialogs (lyrano_view_dialogs.cpp)
    // The document's busy byte; its views are repainted ("Please Wait..." while it is set).
    void SetDocumentBusy(bool busy) override;
    bool RunAddEmptyPagesDialog(AddEmptyPagesRequest& request) override;
    // The New Score dialog for a new part of this document's score.
    bool RunNewPartDialog(NewPartDescription& part) override;
    bool RunFormatScoreDialog(FormatScoreRequest& request) override;
    bool RunUnifyScoreDialog(UnifyScoreRequest& request) override;
    bool RunHeaderDialog(HeaderRequest& request) override;
    // Through the application's dialog hooks; false without one.
    bool RunBracketDialog(StaffBracketList& groups) override;
    bool RunDrumSetDialog(ScoreDrumSet& drums) override;
    bool RunAutoDrumTrackDialog(CDrumTrackList& drums, CPart*& part) override;
    bool RunGuitarChordDialog(CGuitarChunkData& chord) override;
    // ---- end structure, formatting and header dialogs

    // ---- dialog commands (lyrano_view_dialog_commands.cpp)
protected:
    // Transpose, System Manager, Part Linking, Staff Spacing, Text Styles, the guitar-chord
    // library, Document Preferences, the page images, Save and Save As.
    void MapDialogCommands();
    void OnTranspose();
    void OnSystemManager();
    // Part Linking or Staff Spacing: the current system framed (and with ROWS its staves marked)
    // while DIALOG runs.
    void RunLineDialog(bool rows, const std::function<int(CScoreEditor&)>& dialog);
    void OnAssociateImages();
    // A new score document holding a copy of the current part, shown in its own frame; null (after
    // the message) when it could not be made.
    CLyrano4Doc* CreateDocumentFromPart();

public:
    // ---- end dialog commands

    // ---- view commands (lyrano_view_commands.cpp)
    // A document preference of the score (a switch as 0 or 1; 0 when it has none); setting one
    // marks the document modified, since they are saved with the score.
    int DocumentPreference(int id) const;
    void SetDocumentPreference(int id, int value);

protected:
    // The edit modes and tool keys, the view options, the voice menu, the graphical controllers
    // and the layout modes.
    void MapViewCommands();
    // The whole score laid out again (through the editor when there is one).
    void Repaginate();
    // The main window's voice buttons show the current voice and whether voices are coloured.
    void ShowVoiceButtons();
    // Voice mode, and the menu of the four voices under the Voice Color button.
    void OnVoiceColor();
    // The voice menu's items: a check, "Voice N" and the voice's colour.
    void OnMeasureItem(int ctlId, LPMEASUREITEMSTRUCT mis) override;
    void OnDrawItem(int ctlId, LPDRAWITEMSTRUCT dis) override;
    // Horizontal 0, Vertical 1, Facing 2 or Long View 3.
    void ChooseLayoutMode(int mode);
    // The scan view window is shown.
    bool IsScanWindowVisible() const;
    // 288: the scan view window shown (the frame's upper row goes) or hidden (the frame split
    // again); 285-287: its zoom chosen, and the window shown.
    void OnShowHideScanWindow();
    void OnScanWindowZoom(UINT id);
    void OnUpdateScanWindow(CCmdUI* ui);
    // The graphical controllers' display (0-3); the tools step aside while a graph is edited.
    void SetControllerDisplay(int display);
    // Velocity (1) or tempo (2): shown in the line view, or hidden when it already is.
    void ChooseController(int kind);
    // The editor edits the controller that is shown, when one is visible.
    void SyncControllerFlags();

public:
    // ---- end view commands

    // ---- rulers (lyrano_view_rulers.cpp)
    // A marker released on a ruler: the editor applies it, then every view is updated.
    void OnRulerMarkerMoved(int id, std::int32_t position);
    CScoreRuler& GetHorizontalRuler() { return m_horizontalRuler; }
    CScoreRuler& GetVerticalRuler() { return m_verticalRuler; }

protected:
    CScoreRuler m_horizontalRuler{CScoreRuler::kHorizontal, this};
    CScoreRuler m_verticalRuler{CScoreRuler::kVertical, this};

public:
    // ---- end rulers

    // ---- input: mouse, keys and the panes' scrolling
    // While a text is typed only Copy, Cut, Paste and Paste Replace keep their accelerators; every
    // other key and character goes to the view's own handlers.
    BOOL PreTranslateMessage(MSG* msg) override;
    // The document's text styles as a menu at the mouse; the chosen style's index, or -1.
    int ChooseTextStyle(bool lyric) override;
    // The client position (X, Y) as the editor takes it: scrolled, without the ruler bands.
    ScaledSize DocumentPoint(int x, int y) const;
    // The editor gets the mouse, except in the upper pane outside the Hand and Zoom modes.
    bool IsEditorGateOpen() const;
    // The command of key-string INDEX in COLUMN (0 plain, 1 Shift, 2 Ctrl); 0 for none.
    static UINT KeyCommand(int index, int column);

protected:
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnMouseMoveHook(UINT flags, int x, int y) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnClose() override;

    // The Text or Lyric tool is chosen and the editor's in-place text editor is open.
    virtual bool IsTypingText() const;
    // The rulers in the bands: a press (HORIZONTAL: the top band), the end of a marker drag
    // (true when one was dragged and is applied), a dragged marker following the mouse (true
    // while one is dragged).
    virtual void RulerButtonDown(bool horizontal, int x, int y);
    virtual bool RulerButtonUp();
    virtual bool RulerDragTo(int x, int y);
    // The mouse handed to the editor at the document point POINT.
    virtual bool EditorLButtonDown(const ScaledSize& point, UINT flags);
    virtual void EditorRButtonDown(const ScaledSize& point, UINT flags);
    virtual void EditorRButtonUp(const ScaledSize& point);
    virtual bool EditorMouseMove(const ScaledSize& point, UINT flags);
    // The scan view window: this view becomes its first owner; it follows POINT.
    void PromoteScanOwner();
    void TrackScanWindow(const ScaledSize& point);
    // The scan view window's background (kEraseMessage) and painting (kPaintMessage): nonzero
    // when this view took them.
    LRESULT OnScanWindowErase(CDC* dc);
    LRESULT OnScanWindowPaint(CDC* dc, int value);
    // Shift held: the tools step aside for a temporary nudge.
    void StartShiftNudge();
    // The band goes; with DROPSELECTION the selection and its highlight go too.
    void DropBand(bool dropSelection);
    // The context menu 22502 at the client point POINT.
    void ShowContextMenu(CPoint point);
    // The content follows the hand dragged from the last mouse point to (X, Y).
    void DragHand(int x, int y);
    // WM_HSCROLL or WM_VSCROLL (BAR) with CODE and POS to the splitter, so that its panes scroll.
    void PostScrollToSplitter(int bar, UINT code, int pos);
    // While the document plays: the player moves by MEASURES; false when it did not.
    bool MovePlaybackByMeasures(int measures);
    // Ctrl+Up and Ctrl+Down: the selected objects move by STEPS as one undo step.
    void EditSelectedShapes(int steps);

public:
    // ---- end input

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnTimer(UINT_PTR id) override;

    // Status panes 1, 2, 4 and 10.
    void UpdateStatusPanes();
    void UpdateRulers();
    void AskSaveRecoveredFile();
    void RunAfterRecognitionSteps();
    void OnPlayHighlight(CObject* hintObject);
    virtual void HighlightHit(HitRect* hit, bool on);
    void DrawRulers(CDC* dc);
    int ShowRecognitionReport();
    void UnifySignaturesAfterRecognition();
    CMainFrame* GetMainFrame() const;

    // A palette tool: chosen, in Insert mode.
    void OnPaletteTool(UINT id);
    void OnUpdatePaletteTool(CCmdUI* ui);

    // View > Next Page and Previous Page: the page moved to is scrolled to its origin.
    void OnNextPage();
    void OnPreviousPage();
    void ScrollToCurrentPage();
    // Edit > Undo (UNDO) or Redo.
    void OnUndoRedo(bool undo);

    std::uint8_t m_bScrollGuard = 0;
    CPoint m_lastMouse{0, 0};
    int m_nScanEntry = -1;
    std::uint8_t m_bScanRequest = 0;
    std::uint8_t m_bPdfMode = 0;
    std::uint8_t m_bSavedLayoutFlag = 0;
    std::unique_ptr<CScoreDrawContext> m_pPrintContext;
    std::unique_ptr<CScoreEditor> m_pEditor;
    std::uint8_t m_bSkipOverlayRefresh = 0;
    std::unique_ptr<FullPageViewState> m_pFullPage;

    // Invalidates the client areas of the page areas DAMAGE names; false when the view does not
    // show the layout they were changed from (it then repaints everything).
    bool InvalidateDamage(const ly::LayoutDamage& damage);
    // The layout serial of what the view shows once its invalid areas are painted.
    std::int32_t m_nShownSerial = 0;
    // The score plays, as the last play-time hint told (every row is drawn active then).
    bool m_bScorePlaying = false;

    // ---- input fields
    // ---- end input fields

    // The structure, formatting and score commands of the menus (lyrano_view_structure.cpp).
    void MapStructureCommands();
};
