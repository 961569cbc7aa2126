#pragma once
// The editing controller of one score page view: its cursor into the laid-out score (part, page,
// line, staff row, the symbol under the mouse), its own drawing context, the selection and the
// rubber band, and the drawing of the score and of the scanned pages into the view. This is its
// first form: what the page view draws and asks through it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/editor_seams.h"
#include "editing/in_place_text_editor.h"
#include "layout/score_pages.h"
#include "platform/geometry.h"
#include "score/page_template.h"
#include "score/part_images.h"

class CBarlineChunk;
class CDrumTrackList;
class CGuitarChunkData;
class CProgressJob;
class StaffBracketList;
struct NewPartDescription;
struct ScoreDrumSet;
class CChunk;
class CDC;
class CDurationChunk;
class CEditTransaction;
class CMeasure;
class CNoteChunk;
class CPart;
class CRestChunk;
class CScore;
class CScoreSelection;
class CScrollZoomView;
class CScoreEditor;
class CSelectionRect;
class CStemChunk;
class CVerticalEventChunk;
class HitRect;
class InsertionGhost;
struct ScaledSize;

namespace ly {

struct LayoutDamage;

// What the editor asks of the view that owns it.
class IScoreEditorHost {
public:
    virtual ~IScoreEditorHost() = default;
    // The view as a scrolling, zooming window.
    virtual CScrollZoomView* GetScrollView() = 0;
    // The upper pane of a split frame shows the scanned pages.
    virtual bool IsUpperPane() const = 0;
    virtual bool IsSplitPane() const = 0;
    // The full-page view is on.
    virtual bool IsFullPageView() const = 0;
    // The document's score plays.
    virtual bool IsScorePlaying() const { return false; }
    // A window device context of the view prepared for drawing in scrolled coordinates, its
    // rulers clipped away; give it back with ReleaseEditDC.
    virtual CDC* GetEditDC() = 0;
    virtual void ReleaseEditDC(CDC* dc) = 0;
    // The document updates all its views with HINT.
    virtual void UpdateAllViews(std::intptr_t hint) = 0;
    // The tool cursor again (the stem direction of the note cursor changed).
    virtual void RefreshToolCursor() {}
    // Refreshes the view's layout state and invalidates its whole client area, erasing.
    virtual void RedrawView() {}
    // The other pane of a split frame, or null.
    virtual CScrollZoomView* GetOtherPaneView() { return nullptr; }
    // The "Go To ..." dialog: KIND (0 part, 1 page, 2 bar), the numbers shown and their limits in;
    // on OK the chosen kind, the typed number and the new-view choice out. False on Cancel.
    struct GoToRequest {
        int kind = 0;
        int value[3] = {1, 1, 1};
        int minimum[3] = {1, 1, 1};
        int maximum[3] = {1, 1, 1};
        bool newView = false;
    };
    virtual bool RunGoToDialog(GoToRequest& request) {
        (void)request;
        return false;
    }
    // A new window on the same document; its editor, or null when none could be opened.
    virtual CScoreEditor* OpenNewView() { return nullptr; }
    // The document updates all its views with what the last layout changed on the pages; a view
    // repaints only those areas when it shows the layout they were changed from.
    virtual void UpdateAllViewsWithDamage(const LayoutDamage& damage) {
        (void)damage;
        UpdateAllViews(0);
    }
    // The status bar shows where POINT lies on the current page.
    virtual void ShowCursorPosition(const ScaledSize& point) { (void)point; }
    // The text-style menu at the mouse (LYRIC: its lyric variant); the chosen style index, or -1.
    virtual int ChooseTextStyle(bool lyric) {
        (void)lyric;
        return -1;
    }
    // The "Tempo" dialog on a metronome mark: BEATUNIT (3 half, 4 quarter, 5 eighth), DOTS and
    // TEMPO in, the chosen ones out on OK. False on Cancel.
    struct TempoRequest {
        int beatUnit = 4;
        int dots = 0;
        int tempo = 120;
    };
    virtual bool RunTempoDialog(TempoRequest& request) {
        (void)request;
        return false;
    }
    // The "Repeats" dialog on the ending numbers of MASK (bit 0 the first pass); false on Cancel.
    virtual bool RunEndingsDialog(std::uint32_t& mask) {
        (void)mask;
        return false;
    }
    // The "Expression" dialog on TEXT; false on Cancel.
    virtual bool RunExpressionDialog(std::string& text) {
        (void)text;
        return false;
    }
    // File > Page Setup: the part's page setup and the score's part count in; the user's setup
    // and whether it goes to every part out. The dialog's result: 1 OK, 20900 Apply, 2 Cancel.
    struct PageSetupRequest {
        PageTemplateList pageSetup;
        int partCount = 1;
        bool allParts = false;
    };
    virtual int RunPageSetupDialog(PageSetupRequest& request) {
        (void)request;
        return 2;
    }
    // ---- property dialogs of the symbols (answer Cancel until the view has them)
    // The two-slider dialog of hairpins, slurs, crescendo lines, tempo lines, dynamic marks and
    // tempo words. In: the texts, the sliders' range, which slider is hidden, their values, the
    // check under the sliders (text, shown, state), the apply-to-all check, the values of "Back to
    // default" (with the check's state) and of "Reset Defaults", the linking of the sliders and
    // the "Uncommon name" edit. Out on OK: the values, the checks, "future files", whether "Reset
    // Defaults" was pressed, and the name. False on Cancel.
    struct TwoSliderRequest {
        // kLinkRising keeps value 2 at or above value 1, kLinkFalling at or below it.
        enum Linking : int { kLinkNone = 0, kLinkRising = 1, kLinkFalling = 2 };
        std::string title;
        std::string label[2];
        int minimum = 0;
        int maximum = 0;
        bool hidden[2] = {false, false};
        int value[2] = {0, 0};
        std::string checkText;
        bool checkShown = false;
        bool checked = false;
        std::string applyToAllText;
        bool applyToAll = false;
        int userDefault[2] = {0, 0};
        bool userDefaultChecked = false;
        int factoryDefault[2] = {0, 0};
        int linking = kLinkNone;
        bool nameShown = false;
        std::string name;
        bool futureFiles = false;
        bool reset = false;
    };
    virtual bool RunTwoSliderDialog(TwoSliderRequest& request) {
        (void)request;
        return false;
    }
    // An arpeggio's playback style byte (0, 32, 64, 96, 128), its user default in; out on OK the
    // style and the three checks.
    struct ArpeggioRequest {
        int style = 0;
        int userDefault = 0;
        bool applyToAll = false;
        bool futureFiles = false;
        bool reset = false;
    };
    virtual bool RunArpeggioDialog(ArpeggioRequest& request) {
        (void)request;
        return false;
    }
    // "Trill Properties": the permutation level and its user default.
    struct TrillRequest {
        int level = 4;
        int userDefault = 4;
        bool applyToAll = false;
        bool futureFiles = false;
        bool reset = false;
    };
    virtual bool RunTrillDialog(TrillRequest& request) {
        (void)request;
        return false;
    }
    // "Properties" of a note head, chord or rest. HEADSHAPE -1 when the head is not offered,
    // HALFBEAM -1 when hidden; TYPEINDEX is the duration type - 1, DOTS the dots. The performance
    // tabs (fermata, accents, staccato, tenuto): shown when the symbol has the mark, the stored
    // byte (bit 7 "Don't use"), whether the user changed it and the tab's checks. ORNAMENT holds
    // the accidental codes of "Up:" and "Down:" (0, 128 sharp, 32 flat, 8 natural).
    struct NoteRequest {
        enum Tab : int { kFermata = 0, kAccents = 1, kStaccato = 2, kTenuto = 3, kTabs = 4 };
        struct TabState {
            bool shown = false;
            int value = 0;
            int userDefault = 0;
            bool changed = false;
            bool applyToAll = false;
            bool futureFiles = false;
            bool reset = false;
        };
        bool rest = false;
        int headShape = -1;
        int halfBeam = -1;
        int typeIndex = 0;
        int dots = 0;
        TabState tabs[kTabs];
        bool ornamentShown[2] = {false, false};
        int ornament[2] = {0, 0};
    };
    virtual bool RunNoteDialog(NoteRequest& request) {
        (void)request;
        return false;
    }
    // "Key Signature properties": INDEX 0 "7b" ... 7 "-" ... 14 "7#".
    struct KeySignatureRequest {
        int index = 7;
        bool hideCourtesy = false;
    };
    virtual bool RunKeySignatureDialog(KeySignatureRequest& request) {
        (void)request;
        return false;
    }
    // "Time Signature properties" (common time 4 over 0, cut time 2 over 0).
    struct TimeSignatureRequest {
        int numerator = 4;
        int denominator = 4;
        bool hideCourtesy = false;
    };
    virtual bool RunTimeSignatureDialog(TimeSignatureRequest& request) {
        (void)request;
        return false;
    }
    // "Barline Properties": PLAYBACK 0 "Current Time Signature", 1 "As written"; LAYOUT 0 default,
    // 1 break page here, 2 never break here; REPEATINDEX the repeat count - 2.
    struct BarlineRequest {
        int playback = 0;
        bool playbackEnabled = true;
        int layout = 0;
        bool invisible = false;
        int repeatIndex = 0;
        bool repeatEnabled = false;
        bool split = false;
        bool splitEnabled = true;
    };
    virtual bool RunBarlineDialog(BarlineRequest& request) {
        (void)request;
        return false;
    }
    // "Staff properties": SHOW 0 "Hide Staff", 1 "Show Staff"; SCOPE 0 "All parts in all
    // systems", 1 "Entire part", 2 "System+", 3 "Current staffline or system".
    struct StaffRequest {
        std::string name;
        bool visibility = false;
        int show = 0;
        bool lineSpacing = false;
        bool lineSpacingEnabled = false;
        bool setMeasures = false;
        int measures = 4;
        int scope = 3;
    };
    virtual bool RunStaffDialog(StaffRequest& request) {
        (void)request;
        return false;
    }
    // "Tuplet Properties:": TEXTSCOPE 1 "All symbols", HIDESCOPE 1 "All subsequent symbols".
    struct TupletRequest {
        int number = 3;
        int ratio = 2;
        bool hideRatio = false;
        bool hideSymbol = false;
        int textScope = 0;
        int hideScope = 0;
    };
    virtual bool RunTupletDialog(TupletRequest& request) {
        (void)request;
        return false;
    }
    // ---- end property dialogs

    // ---- structure, formatting and header dialogs (answer Cancel until the view has them)
    // The document's busy flag: set while a job of the editor changes the score on a worker, so
    // that nothing else (autosave, painting) touches it meanwhile.
    virtual void SetDocumentBusy(bool busy) { (void)busy; }
    // The view lays the score out again with its own device context (text metrics).
    virtual void PrepareScoreLayout() {}
    // "Add empty pages": the number of systems and of measures per system.
    struct AddEmptyPagesRequest {
        int systems = 3;
        int measures = 3;
    };
    virtual bool RunAddEmptyPagesDialog(AddEmptyPagesRequest& request) {
        (void)request;
        return false;
    }
    // The New Score dialog filled from the document; on OK the description of the new part.
    virtual bool RunNewPartDialog(NewPartDescription& part) {
        (void)part;
        return false;
    }
    // "Guitar Chord" on CHORD; on OK the edited chord.
    virtual bool RunGuitarChordDialog(CGuitarChunkData& chord) {
        (void)chord;
        return false;
    }
    // "Automatic Drum Track" on a copy of the score's drum track and the part that plays it; on
    // OK the edited track and the chosen part.
    virtual bool RunAutoDrumTrackDialog(CDrumTrackList& drums, CPart*& part) {
        (void)drums;
        (void)part;
        return false;
    }
    // "Format Score": lengths in the display unit (UNITNAME "cm" or "inches").
    struct FormatScoreRequest {
        int measures = 0;
        bool setMeasures = false;
        bool punctuation = false;
        bool setIndents = false;
        bool setSpacing = false;
        std::string unitName;
        double betweenSystems = 0.0;
        double belowStaff = 0.0;
        double overStaff = 0.0;
        double firstIndent = 0.0;
    };
    virtual bool RunFormatScoreDialog(FormatScoreRequest& request) {
        (void)request;
        return false;
    }
    // "Unify Score": KEYBASIS 0 topmost staff line, 1 first measure. NOLAUNCH is read back after
    // Cancel too.
    struct UnifyScoreRequest {
        bool keys = true;
        int keyBasis = 0;
        bool times = false;
        bool clefs = false;
        bool parseChanges = false;
        bool noLaunch = false;
    };
    virtual bool RunUnifyScoreDialog(UnifyScoreRequest& request) {
        (void)request;
        return false;
    }
    // "Header": the texts, the two shown checks and the title and composer fonts and colours.
    struct HeaderRequest {
        std::string title;
        std::string composer;
        std::string partName;
        bool showTitle = false;
        bool showComposer = false;
        LOGFONT titleFont{};
        COLORREF titleColour = 0;
        LOGFONT composerFont{};
        COLORREF composerColour = 0;
    };
    virtual bool RunHeaderDialog(HeaderRequest& request) {
        (void)request;
        return false;
    }
    // "Bracketing Options" on the part's staff groups.
    virtual bool RunBracketDialog(StaffBracketList& groups) {
        (void)groups;
        return false;
    }
    // "Drum Set" on a copy of the score's drum set.
    virtual bool RunDrumSetDialog(ScoreDrumSet& drums) {
        (void)drums;
        return false;
    }
    // ---- end structure, formatting and header dialogs
};

}  // namespace ly

class CScoreEditor : public ly::IScoreEditorState {
public:
    CScoreEditor(CScore* score, CEditTransaction* transaction, ly::IScoreEditorHost* view);
    ~CScoreEditor() override;
    CScoreEditor(const CScoreEditor&) = delete;
    CScoreEditor& operator=(const CScoreEditor&) = delete;

    CScore* GetScore() const { return m_pScore; }
    CEditTransaction* GetTransaction() const { return m_pTransaction; }

    // ---- scale and page images
    // The view's zoom; the next entry synchronises again; the upper pane refills its page images.
    void SetScale(double scale);
    double GetScale() const { return m_context.GetScale(); }
    void RefreshPartInfo();
    void ReleasePartInfo();

    // ---- cursor (kept in step with the layout through the score's layout stamp)
    // Clamps the indexes to the laid-out pages; false without a page that has a line.
    bool SyncCursor();
    // True when the editor's stamp is the score's; otherwise synchronises first.
    bool CheckLayoutStamp();
    int GetPageIndex() const { return m_nPageIndex; }
    int GetLineIndex() const { return m_nLineIndex; }
    int GetRowIndex() const { return m_nRowIndex; }
    CPart* GetCurrentPart() const { return m_pPart; }

    // ---- what the view shows of the cursor
    // Extent of the laid-out pages in pixels at the zoom.
    CSize GetScoreExtent();
    // Paper size of the current page in page units; (0, 0) without one.
    CSize GetPaperSize();
    int GetPartIndex();
    int GetPartCount() const;
    // Page number inside the current part, from 0, and that part's page count.
    int GetPageNumber();
    int GetPageCount();
    // Origin of the current page in pixels at the zoom or in page units; (0, 0) when the cursor
    // cannot be synchronised.
    CPoint GetPageOrigin(bool inPixels);
    // The current page's paper size in the display unit, "?" without a current page.
    std::string GetPageName();

    // ---- drawing
    // The pages that meet CLIP (scrolled pixels) into DC.
    void Draw(CDC* dc, const CRect& clip);
    // The scanned pages of the parts into DC (the upper pane).
    void DrawPageImages(CDC* dc, const CRect& clip);
    void HighlightObject(HitRect* hit, bool on, bool restrictToRow);
    // The view paints the rectangles of HIT's symbol again as the page shows them (a highlight
    // taken off without touching the symbols it overlaps).
    void RepaintObject(HitRect* hit);
    void HighlightMeasure(CMeasure* measure, bool on);
    void RedrawHitHighlighted();
    // The ghost note's old image is gone (a paint covered it).
    void ForgetGhostImage() { m_nGhostSkipErase = 1; }
    void MarkBandForRedraw(bool visible);
    void DrawBand();
    // The selection again from the score's marked objects (after each paint).
    void RebuildSelection();
    CScoreSelection* GetSelection() const { return m_pSelection.get(); }
    CSelectionRect* GetBand() const { return m_pBand.get(); }

    // ---- navigation
    // Makes the symbol of HIT current and scrolls its line (ROW mode: its row) into VISIBLE. In
    // line mode the row stays as it is while HIT lies in the current line.
    void ShowObject(HitRect* hit, bool onlyCurrentPart, const CRect* visible, bool rowMode);
    void ScrollToLine(std::int32_t offset, const CRect* visible);
    // The same, but a system taller than VISIBLE scrolls to the current row instead.
    void ScrollToRow(std::int32_t offset, const CRect* visible);

    // ---- core: drags, voice, selection copy, properties by type tag
    // Drag kinds of a button held down.
    enum DragKind : int {
        kDragNone = 0,
        kDragBandLeft = 2,
        kDragBandRight = 3,
        kDragSpan = 5,
        kDragZoom = 6,
        kDragZoomRight = 7,
        kDragNudge = 8,
        kDragVelocity = 9,
        kDragTempo = 10,
    };
    int GetDragKind() const { return m_nDragKind; }
    void SetDragKind(int kind) { m_nDragKind = kind; }
    int GetCurrentVoice() const { return m_nCurrentVoice; }
    void SetCurrentVoice(int voice) { m_nCurrentVoice = voice; }
    // A copy of the selection; null when there is none.
    std::unique_ptr<CScoreSelection> CopySelection() const;
    // Properties mode: the dialog of the symbol under POINT (or of the staff row beside it).
    // True stops the click there.
    bool OnPropertiesClick(const ScaledSize& point);
    // The property dialog of a symbol (given by its hit rectangle) or of a staff row; true when
    // it was shown. One handler per type tag, process-wide; an empty one removes the tag's.
    using PropertiesHandler = std::function<bool(CScoreEditor& editor, HitRect& hit)>;
    using StaffPropertiesHandler = std::function<bool(CScoreEditor& editor, LineStaff& row)>;
    static void SetPropertiesHandler(std::uint32_t typeTag, PropertiesHandler handler);
    static void SetStaffPropertiesHandler(StaffPropertiesHandler handler);
    // The fastest tempo of the current part as last asked (quarter notes per minute, 0 for none).
    std::int32_t GetFastestTempo() const { return m_nFastestTempo; }
    // ---- end core

    // ---- cursor: setters, hover, queries
    void SetCursorFromHit(HitRect* hit);
    // The page under PIXEL (scrolled pixels) becomes current; true when the page changed.
    bool SetPageFromPoint(CPoint pixel);
    // The row and the symbol under POINT; true when the current row changed. PASSTHROUGH goes to
    // the symbols' tool test as its own bits (the Ctrl toggle's "any tool").
    bool TrackPoint(const ScaledSize& point, bool secondFinder, std::uint32_t passThrough);
    // POINT lies beside the current row (within its left and right ends) and, unless a graphical
    // controller is edited, inside the current page's margins.
    bool InRowArea(const ScaledSize& point) const;
    void UpdateStemCursor(std::int32_t pixelY);
    void RebuildPageRows();
    void NextPageIndex();
    void PreviousPageIndex();
    bool IsLastPage();
    // The indexes changed: the stamp is cleared and, once the score is laid out, the cursor
    // synchronised at once.
    void ResyncAfterMove();
    // The score's pages are about to be freed: the cursor forgets its page, line, row and hover.
    void DropPagePointers();
    // The cursor to the first line of page PAGEINDEX (PART's first page when negative), then
    // synchronised.
    void ResyncAtPage(int pageIndex, const CPart* part);
    bool HasSeveralParts() const { return GetPartCount() >= 2; }
    HitRect* GetHover() const { return m_pHover; }
    // A graph is shown to be edited: in the filled or line view (the background view leaves the
    // mouse to the tools).
    bool IsControllerEditing() const {
        return (m_bVelocityController != 0 || m_bTempoController != 0) && (m_controllerByte & 0x0F) >= 2;
    }
    void SetControllerKindTempo() {
        m_controllerByte = static_cast<std::uint8_t>((m_controllerByte & 0x0F) | 0x20);
    }
    // Graphical controllers: the display (0 invisible, 1 background, 2 filled, 3 line view) in the
    // low four bits, the controller shown (1 velocity, 2 tempo) in the high four.
    void SetControllerDisplay(std::uint8_t display) { m_controllerByte = display; }
    void SetControllersActive(bool velocity, bool tempo) {
        m_bVelocityController = velocity ? 1 : 0;
        m_bTempoController = tempo ? 1 : 0;
    }
    // While a line dialog runs: FRAME frames the current system, ROWS marks its staves.
    void SetLineDialogFlags(bool frame, bool rows) {
        m_lineDialogFlags[0] = frame ? 1 : 0;
        m_lineDialogFlags[1] = rows ? 1 : 0;
    }
    bool IsControllerKindNotVelocity() const { return (m_controllerByte & 0xF0) != 0x10; }
    bool IsControllerKindNotTempo() const { return (m_controllerByte & 0xF0) != 0x20; }
    bool IsNudgeMode() const { return (GetEditMode() & ly::kEditModeNudge) != 0; }
    bool IsHiddenSymbolsMode() const { return (GetEditMode() & ly::kEditModeHiddenUsable) != 0; }
    bool IsPropertiesMode() const { return (GetEditMode() & ly::kEditModeProperties) != 0; }
    bool IsFullPageView() const { return IsPrintLike(); }
    void RedrawView();
    // The document's update of all views (with the damage of the last re-layout when it is known).
    void UpdateAllViews();
    // ---- end cursor

    // ---- navigation by line, page and part
    bool HasNextPart();
    bool HasPreviousPart();
    bool HasNextPage();
    bool HasPreviousPage();
    bool HasNextLine();
    bool HasPreviousLine();
    void GoToNextLine();
    void GoToPreviousLine();
    void GoToNextPage();
    void GoToPreviousPage();
    void GoToNextPart();
    void GoToPreviousPart();
    // KIND 0 part, 1 page, 2 bar; INDEX from 0.
    void GoToPosition(int kind, int index);
    void GoToDialog();
    void RemovePart();
    // File > Page Setup: the dialog on the current part's page setup; after OK or Apply one undo
    // step gives the part (or every part) the setup, and the score is paginated again. False
    // only after Apply.
    bool PageSetup();
    void ScrollToShowObject(HitRect* hit, bool onlyCurrentPart, bool rowMode);
    CPoint GetPageOriginByIndex();
    // The cursor to line LINEINDEX of page PAGEINDEX (both clamped by the synchronisation), the
    // line scrolled into sight.
    void MoveCursorTo(int pageIndex, int lineIndex);
    // ---- end navigation

    // ---- feedback: band, ghost note, scan mapping
    // Keeps POINT inside CLIENT and moves the band's corner there. POINT is in scrolled pixels,
    // as the mouse entry points get it; CLIENT is the visible score area in the same pixels.
    void UpdateBand(ScaledSize point, const CRect& client);
    // The band's old frame erased and its new one drawn through CONTEXT (bound to the edit device
    // context); CLIENT is the window's score area from (0, 0), SCROLL the scroll position.
    void DrawBandRects(CScoreDrawContext& context, const CRect& client, CPoint scroll);
    void UpdateNoteGhost(std::int32_t pixelX, std::int32_t pixelY);
    // The point of the scanned page under PIXEL; IMAGEINDEX gets the page image's index (-1 when
    // the point lies in no measure, the point then unchanged).
    CPoint MapPointToScan(CPoint pixel, int& imageIndex);
    // The button state for the ghost note: 1 down, 3 up.
    void SetFeedbackButtonState(int state);
    // Every mouse move clears the feedback record's flag.
    void ClearFeedbackFlag();
    // The ghost note off the edit device context DC before other drawing there, and back after.
    void HideNoteGhost(CDC* dc);
    void ShowNoteGhost(CDC* dc);
    // The caret blink of the in-place text editor (timer 3).
    void BlinkTextCaret();
    // ---- end feedback

    // ---- timers
    void OnTimer(std::uintptr_t id);

    // ---- input: the view's mouse messages (POINT is the document point: scrolled pixels
    // without the ruler bands, with its page units; FLAGS the MK_* key-state bits)
    bool OnLButtonDown(const ScaledSize& point, std::uint32_t flags);
    // True when the view must repaint.
    bool OnMouseMove(const ScaledSize& point, std::uint32_t flags);
    void OnLButtonUp();
    void OnMouseLeave();
    void OnRButtonDown(const ScaledSize& point, std::uint32_t flags);
    // The steps of a drag's mouse moves; true when the view must repaint.
    bool MoveNudgedRecord(const ScaledSize& point);
    void MoveBand(const ScaledSize& point, bool ctrlToggle);
    bool MoveVelocityLine(const ScaledSize& point);
    bool MoveTempoLine(const ScaledSize& point);
    // Timer 2 again, running at once only while POINT (scrolled pixels) lies outside the window.
    void RestartAutoScroll(const ScaledSize& point);
    // The band's corner follows POINT, kept inside the window.
    void FollowWithBand(const ScaledSize& point);
    // The spanning symbol of the checked tool over the selection (a spanning band ends).
    void CompleteSpanningSymbol();
    // ---- end input

    // ---- click modes: selection by band, spanning symbols, Ctrl-click, voice, paste, hidden
    // A band or a spanning tool starts: when a selection exists, every bar of the current part is
    // refreshed and the selection lets go of its symbols.
    void ClearSelection();
    // The hidden state of the symbol of HIT is inverted (insert or hidden-symbols click).
    virtual void ToggleSymbolHidden(HitRect* hit);
    // Ctrl-click: the palette takes the tool of the symbol under POINT.
    virtual void PickToolFromSymbol(const ScaledSize& point);
    // Voice mode: the symbol under POINT goes to the current voice.
    virtual void ChangeSymbolVoice(const ScaledSize& point);
    // Paste modes: the clipboard pasted at the symbol of HIT, or at POINT (REPLACE: over what is
    // there).
    virtual void PasteAtSymbol(HitRect* hit, bool replace);
    virtual void PasteAtPoint(const ScaledSize& point, bool replace);
    // The layout, pages and views after a paste or a deletion.
    void RepaginateAfterEdit();

    // ---- the selection as a whole (score_editor_selection.cpp)
    static constexpr std::int32_t kDeleteSelectionName = 44043;  // "Delete selection"
    // The measures of bars FIRST..LAST (-1: no limit) on staff STAFF (-1: every staff) of the
    // current part become the selection, marked whole; nothing else stays selected. The
    // selection keeps the band rectangle of the one it replaces.
    void SelectAll(int first, int last, int staff);
    // The bars of SelectAll's range: their objects (not marked) become the selection, returned.
    CScoreSelection* SelectBars(int first, int last, int staff);
    // The typed text, or the selection into the score clipboard (only when one part holds it) and
    // its picture onto the system clipboard; the drag then ends and the view is redrawn.
    void Copy();
    // The typed text, or as Copy without the picture, then what is selected goes in one "Delete
    // selection" step; nothing goes when nothing could be copied.
    void Cut();
    // What is selected goes, in one "Delete selection" step.
    void DeleteSelection();
    bool HasSelection() const;
    // The drag ends (the band goes); with DELETESELECTIONS the band's selection and the selection
    // go too. The feedback record, its button state 1.
    InsertionGhost* EndDrag(bool deleteSelections);
    // The score inside RECT (scrolled pixels, either corner first) drawn as for printing onto a
    // 24-bit device-independent bitmap on the system clipboard; nothing for an empty rectangle.
    void CopyPicture(const CRect& rect);
    // Set while CopyPicture draws.
    bool IsDrawingPicture() const { return m_bPicture; }
    // The right button comes up at POINT: a right zoom drag zooms out around it, a right band
    // selects the bars it covers; every open step of the drag is closed.
    void OnRButtonUp(const ScaledSize& point);
    // A graphical tempo point at PAGEX with the staff position POSITION.
    virtual void AddTempoPoint(std::int32_t pageX, std::int32_t position);
    // The selection again from the band (SYMBOLS: the symbols that take the tool; BARS: the bars it
    // covers); the new selection, or null.
    virtual CScoreSelection* SelectInBand(bool symbols, bool bars);
    // SELECTION takes the symbols inside the band that take TOOL in MODE: over every page of the
    // part, or (Row) on the current staff row only.
    virtual bool AddSymbolsInBand(CScoreSelection* selection, std::uint32_t mode, int tool, bool ctrlToggle);
    virtual bool AddRowSymbolsInBand(CScoreSelection* selection, std::uint32_t mode, int tool);
    // SELECTION takes everything the band covers over every page of the part.
    virtual bool AddMeasuresInBand(CScoreSelection* selection);
    // The current row's chords take the velocities of the line from (X1, POSITION1) to
    // (X2, POSITION2), x from the row's left edge; true when a velocity changed.
    virtual bool ApplyVelocityLine(std::int32_t x1, std::int32_t position1, std::int32_t x2,
                                   std::int32_t position2);
    // The current row's metronome marks between X1 and X2 (from the row's left edge) go; true when
    // one went.
    virtual bool DeleteTempoMarksBetween(std::int32_t x1, std::int32_t x2);
    // ---- end selection as a whole

    // ---- spanning symbols (score_editor_spans.cpp)
    // A spanning symbol in the caller's step: its data object tagged DATATAG, of KIND, on START's
    // staff, its STARTTAG marker at STARTPOSITION of START and its ENDTAG marker at ENDPOSITION of
    // END; the data object, or null when it could not be made.
    class CLongChunkData* CreateSpan(std::uint32_t dataTag, std::uint32_t startTag, std::uint32_t endTag,
                                     CMeasure* start, std::int32_t startPosition, CMeasure* end,
                                     std::int32_t endPosition, int kind);
    // The spanning symbols drawn over SELECTION at the release of a spanning band (HIDDEN: the
    // hidden-symbols mode); each one undo step, none when the band covers too little.
    virtual void CompleteSlur(CScoreSelection* selection, bool hidden);
    virtual void CompleteArpeggio(CScoreSelection* selection, bool hidden);
    virtual void CompleteHairpin(CScoreSelection* selection, int tool, bool hidden);
    virtual void CompleteCrescendoLine(CScoreSelection* selection, int tool, bool hidden);
    virtual void CompleteTempoLine(CScoreSelection* selection, int tool, bool hidden);
    virtual void CompleteTuplet(CScoreSelection* selection, int tool, int first, int second, bool hidden);
    virtual void CompleteOttavaLine(CScoreSelection* selection, int tool, bool hidden);
    virtual void CompleteTrillLine(CScoreSelection* selection, bool hidden);
    virtual void CompletePedalLine(CSelectionRect* band, int tool, bool hidden);
    // ---- end spanning symbols

    // ---- symbol properties (score_editor_properties.cpp)
    // The built-in property dialog of the symbol of HIT, chosen by its type tag; true when a
    // change was applied (Cancel, or a symbol without a dialog, gives false).
    bool EditSymbolProperties(HitRect& hit);
    // Each handler opens its dialog through the view; on OK it applies the answers in one undo
    // step and answers true. Cancel changes nothing and records nothing.
    bool EditHairpinProperties(class CHairpinChunkData* hairpin);
    bool EditSlurProperties(class CSlurChunkData* slur);
    bool EditCrescendoLineProperties(class CCrescendoChunkData* line);
    bool EditTempoLineProperties(class CAccelerandoChunkData* line);
    bool EditDynamicMarkProperties(class CDynaSymbolChunk* mark);
    bool EditTempoWordProperties(class CTempoSymbolChunk* word);
    // Only for a metronome mark made by the Metronome Mark tool (shown).
    bool EditTempoMarkProperties(class CTempoMarkChunk* mark);
    bool EditArpeggioProperties(class CArpeggioChunk* arpeggio);
    bool EditTrillProperties(class CTrillChunkData* trill);
    // A note head (its chord and duration) or a rest; any other chunk opens nothing.
    bool EditNoteProperties(CChunk* chunk);
    bool EditKeySignatureProperties(class CKeySignatureChunk* key);
    bool EditTimeSignatureProperties(class CTimeSignatureChunk* time);
    // LINEEDGE: the hit was the barline drawn at the start or the end of a line; X its place in
    // the line.
    bool EditBarlineProperties(CBarlineChunk* barline, bool lineEdge, std::int32_t x);
    // STAFF with its ROW and the row's LINE when the staff is shown there (else both null).
    bool EditStaffProperties(class CStaff* staff, LineStaff* row, class ScoreLine* line);
    bool EditTupletProperties(class CTupletChunkData* tuplet);
    // The user's tempo of tempo words of KIND: settings 1053-1060 for kinds 1-8, 1067 for "a
    // tempo"; 120 for any other kind. Setting it ignores other kinds.
    static std::int32_t GetTempoWordDefault(int kind);
    static void SetTempoWordDefault(int kind, std::int32_t tempo);
    // ---- end symbol properties

    // ---- commands on the selected notes (score_editor_commands.cpp)
    // Edit > Special on the current part's selection, each one undo step. Beaming and flipping
    // lay the part out again; the others leave that to the view.
    void BeamSelectedNotes();
    // True when a stem was flipped; otherwise the view turns the stem direction of new notes.
    bool FlipSelectedStems();
    void SplitSelectedVoices();
    void AlignSelectedStems();
    void SwapSelectedStems();
    void FlipHalfBeams();
    void DeleteSelectedArticulations();
    // The selected measures of every part beamed again, or their bars spaced again; without
    // selected measures the user is told to select some. The score is laid out again either way.
    void ApplyAutoBeaming();
    void ApplyAutoSpacing();
    // Ctrl+Up and Ctrl+Down: the selected objects move by DX steps (and DY staves).
    void EditSelectedShapes(std::int32_t dx, std::int32_t dy);
    // Graphical Controller: the velocities or tempo marks of the score back to their defaults, or
    // drawn towards the middle of each measure by FACTOR (0 to 1); views update when one changed.
    void ResetVelocity();
    void ResetTempo();
    void NormalizeVelocity(double factor);
    void NormalizeTempo(double factor);
    // ---- end commands on the selected notes
    // ---- end click modes

    // ---- tools: the checked palette tool applied at a click, delete by group
    void ApplyTool(const ScaledSize& point, bool primary);
    void DeleteByGroup(const ScaledSize& point);

private:
    // The click's staff step on the current row (NEIGHBOURS: the linked staves above and below
    // may take it) and its staff position; 0 without a row.
    std::int32_t ClickStaffStep(const ScaledSize& point, bool neighbours);
    std::int32_t ClickStaffPosition(const ScaledSize& point);
    // The text tool opens the in-place editor on the text of HIT, or on a new text at POINT
    // without one; the lyric tool opens it on lyric line 0 of the slice of HIT.
    void StartTextToolEdit(HitRect* hit, const ScaledSize& point);
    void StartLyricToolEdit(HitRect* hit);

public:
    // ---- end tools

    // ---- insertion actions
    // Notes, heads and rests, each one undo step. PAGEX is the click's x in the line's
    // coordinates, STEP a staff step of the current row, RIGHT a right-button click, HIDDEN the
    // hidden-symbols mode. The inserting ones answer the slice of the new chord or rest, or null
    // when nothing was inserted.
    CVerticalEventChunk* InsertNoteAtClick(std::int32_t pageX, int type, std::int32_t step, int dots,
                                           bool right, bool grace, bool hidden);
    CVerticalEventChunk* InsertChordInSlice(CVerticalEventChunk* slice, int type, std::int32_t step, int dots,
                                            bool right, bool hidden);
    // Flips the chord (right button), re-types it, or adds a head at STEP.
    void ApplyNoteToolToChord(CStemChunk* chord, int type, std::int32_t step, int dots, bool right,
                              bool hidden);
    CNoteChunk* AddNoteHead(CStemChunk* chord, std::int32_t step);
    CVerticalEventChunk* InsertRestAtClick(std::int32_t pageX, int type, std::int32_t step, int dots,
                                           bool hidden);
    CVerticalEventChunk* InsertRestInSlice(CVerticalEventChunk* slice, int type, std::int32_t step, int dots,
                                           bool hidden);
    void ChangeRest(CRestChunk* rest, int type, int dots, bool hidden);
    // COUNT dots more (1, 2) or fewer (-1, -2), kept within 0 to 6.
    void AddDots(CDurationChunk* chunk, int count);
    void SetAccidental(CNoteChunk* head, int code);
    // The chord or rest goes, and its slice with it when no voice is left there.
    void DeleteChord(CStemChunk* chord);
    void DeleteRest(CRestChunk* rest);
    // The measure of the current row under X and the slice position there; false on no measure.
    bool MeasureAtClick(std::int32_t x, CMeasure*& measure, std::int32_t& position) const;
    // The measure of the current row under X (with CLAMP, points beside the row fall into its
    // first or last measure) and the position there, 0 to 0x8000; null on no measure.
    CMeasure* MeasureAndPositionAt(std::int32_t x, bool clamp, std::int32_t& position) const;
    // A new slice at POSITION of MEASURE, the measure shown and its whole-measure marks cleared,
    // in the caller's step.
    CVerticalEventChunk* NewSlice(CMeasure& measure, std::int32_t position);
    // A chord or rest deleted in a step named NAMEID, with its slice when no voice is left there.
    void DeleteDuration(CDurationChunk* chunk, std::int32_t nameId);
    // The head goes, and its chord with it when it was the last one.
    void DeleteNoteHead(CNoteChunk* head);
    // The chunk's own deletion, inside the caller's undo step.
    void DeleteChunk(CChunk* chunk);
    void InsertRepeatLastMeasure(std::int32_t pageX);
    void DeleteRepeatLastMeasure(std::int32_t pageX);
    void InsertMultiMeasureRest(std::int32_t pageX, int count);
    void DeleteMultiMeasureRest(std::int32_t pageX);

    // -- barlines and signatures
    // Barlines, endings and jumps.
    // A barline of KIND 1 to 6 at the click.
    void InsertBarline(std::int32_t pageX, int kind);
    // The barline becomes KIND; LINEEND: its line-end drawing was hit.
    void ChangeBarline(CBarlineChunk* barline, int kind, bool lineEnd);
    // An alternative ending starts at the barline; true when it was made.
    bool StartAlternativeEnding(CBarlineChunk* barline);
    void EndAlternativeEnding(CBarlineChunk* barline);
    void RemoveAlternativeEnding(CBarlineChunk* barline);
    void RemoveAlternativeEndingEnd(CBarlineChunk* barline);
    // The jump of TOOL attached to the barline.
    void InsertJump(CBarlineChunk* barline, int tool, bool hidden);

    // Clefs and signatures.
    // The clef of TOOL at the click, replacing the symbol of HIT when it is a clef.
    void SetClef(std::int32_t pageX, int tool, bool hidden, HitRect* hit);
    void SetPercussionClef();
    // The time signature of TOOL (the custom one: NUMERATOR / DENOMINATOR) from the clicked bar.
    void SetTimeSignature(std::int32_t pageX, int tool, int numerator, int denominator, bool hidden);
    void SetKeySignature(std::int32_t pageX, int tool, bool hidden);
    // -- end barlines and signatures

    // -- marks
    // Articulations, fermatas, tremolos and ties.
    void SetArticulation(CStemChunk* chord, int tool, bool above);
    void DeleteArticulation(CStemChunk* chord, int tool);
    void SetFermata(CDurationChunk* chunk, bool above);
    void DeleteFermata(CDurationChunk* chunk);
    // A tremolo of STROKES 1 to 4.
    void SetTremolo(CStemChunk* chord, int strokes);
    void DeleteTremolo(CStemChunk* chord);
    void InsertTie(CNoteChunk* head, bool hidden, bool right);
    void InsertMultipleTie(CStemChunk* chord, bool right);
    // Marks placed in a bar.
    // The mark of TOOL at the click (POSITION a staff position), or the mark of HIT changed.
    void InsertMeasureSymbol(int tool, std::int32_t pageX, std::int32_t position, bool hidden, HitRect* hit);
    // A pedal step in the pedal line of HIT at the click.
    void InsertPedalStep(HitRect* hit, std::int32_t pageX);
    // -- end marks

    // -- words: tempo marks, expressions and texts
    // The "Tempo" dialog, then a metronome mark of its values at the click (hidden with HIDDEN).
    void InsertTempoMark(std::int32_t pageX, bool hidden);
    // The in-place editor opened at POINT for a new text of entry KIND (1 a free text).
    void BeginNewTextEntry(const ScaledSize& point, int kind);
    // The expression dialog on EXPRESSION, or for a new one at the click when null (STEP is not
    // used); nothing on Cancel or an empty text.
    void EditExpression(std::int32_t pageX, std::int32_t step, CChunk* expression);
    // A new text object of BLOCK at PAGEX and the staff position POSITION of the current row.
    void InsertTextAt(std::int32_t pageX, std::int32_t position, const TextBlock& block);
    // The clipboard's text into the open text entry: line feeds start new lines, other control
    // characters are skipped.
    void PasteIntoTextEntry();
    // -- end words

    // ---- end insertion actions

    // ---- structure and editor commands (score_editor_structure.cpp)
    // Systems: a bar filling a line of its own after (before) the current line; the current
    // line's bars go (a part keeps its last bar, cleared).
    void InsertSystemBelow();
    void InsertSystemAbove();
    void RemoveSystem();
    // Staves beside the current staff row, and the tests that enable them.
    void InsertStaffAbove();
    void InsertStaffBelow();
    void RemoveStaff();
    bool CanInsertStaffAbove();
    bool CanInsertStaffBelow();
    bool CanRemoveStaff();
    bool CanRemoveOssia();
    // Ossia sections at PIXEL (view pixels where the context menu opened).
    void InsertOssia(CPoint pixel, bool above);
    void RemoveOssia(CPoint pixel);
    void AddEmptyPages();
    void SetDefaultVoices();
    // The barline of HIT goes.
    void DeleteBarline(HitRect* hit);
    // A new part from the New Score dialog at INDEX, before or after the current part.
    void InsertPart(int index);
    void InsertPartBefore();
    void InsertPartAfter();
    // The guitar-chord dialog on CHUNK, or for a new chord at the click.
    void EditGuitarChord(CChunk* chunk, std::int32_t step, bool hidden, bool fromClick);
    void InsertGuitarChord(std::int32_t pageX, std::int32_t step, bool hidden);
    void ChangeDrumTrack();

private:
    // Every slice of the part refreshed, staff by staff from each staff's first measure.
    void RefreshAllSlices();
    // The page under PIXEL made current and the point tracked there; the point with its page units.
    ScaledSize TrackMenuPoint(CPoint pixel);
    void InsertStaffBeside(bool below);

public:
    // ---- end structure and editor commands

    // ---- score formatting (score_editor_format.cpp)
    void FormatScore();
    void UnifySignatures();
    void EditBracketing();
    void EditScoreHeader();
    void EditDrumSet();
    // The staff value table of the Spacing dialog (100 staves x 4 values), from the part or the
    // current line.
    void GetStaffHeights(std::int32_t (*table)[4]);
    void GetLineStaffHeights(std::int32_t (*table)[4]);
    // The current page's scan image.
    bool HasPageImage();
    bool GetPageImage(std::string& path, int& page);
    // What the Format Score job works from: the dialog's answer and the page units of one
    // display unit (3600 a centimetre, 9144 an inch).
    struct FormatScoreData {
        ly::IScoreEditorHost::FormatScoreRequest request;
        double unit = 9144.0;
    };
    // The job bodies run on the progress job's worker thread and touch only the score.
    int FormatScoreJob(CProgressJob* job, CPart& part, const FormatScoreData& data);
    int UnifyScoreJob(CProgressJob* job, CPart& part, const ly::IScoreEditorHost::UnifyScoreRequest& request);
    // The caller has opened the step.
    int PageSetupJob(CProgressJob* job, CPart& part, const ly::IScoreEditorHost::PageSetupRequest& request);

protected:
    // Runs BODY as a progress job, the document marked busy meanwhile (also when it throws).
    int RunScoreJob(const std::function<int(CProgressJob*)>& body);

public:
    // ---- end score formatting

    // ---- ruler markers and adjustments (score_editor_rulers.cpp)
    // Both lists emptied and refilled with the markers of the current page, line and staff rows.
    void FillRulerMarkers(class RulerMarkerList& vertical, class RulerMarkerList& horizontal);
    // A marker released on a ruler: CODE is its id, VALUE its position; one "Change position" step.
    void ChangePosition(int code, std::int32_t value);
    // The adjustments, recorded in the open step. The edges run as progress jobs.
    void MoveLineLeftEdge(std::int32_t position);
    void MoveLineRightEdge(std::int32_t position);
    int LeftEdgeJob(CProgressJob* job, std::int32_t position);
    int RightEdgeJob(CProgressJob* job, std::int32_t position);
    void MoveNameIndent(std::int32_t position);
    void MoveLineTop(std::int32_t position);
    void MoveRowTop(int row, std::int32_t position);
    void MoveRowBottom(int row, std::int32_t position);
    void MoveSpaceBelow(int row, std::int32_t position);
    void MoveTitleArea(std::int32_t position);
    void MoveCreditsArea(std::int32_t position);
    // The current page's top margin (TOP) or bottom margin moved so that its marker lands at
    // POSITION, in the part's page templates.
    void MovePageMargin(bool top, std::int32_t position);

protected:
    // The edge job's worker: LEFT or right edge at POSITION.
    int EdgeJob(CProgressJob* job, bool left, std::int32_t position);
    // The score's flag parameter cleared in the open step when it is set.
    void ClearLayoutFlag();

public:
    // ---- end ruler markers and adjustments

    // ---- text: the in-place text and lyric editor
    bool HasTextEditor() const { return m_pTextEditor != nullptr; }
    InPlaceTextEditor* GetTextEditor() const { return m_pTextEditor.get(); }
    int GetTextEditKind() const { return m_nTextEditKind; }
    // True when the key or character was consumed by text editing.
    bool OnKeyDown(std::uint32_t key);
    bool OnChar(std::uint32_t character);
    // Commits and closes the in-place text editor; with RESYNC the part is reformatted.
    void EndTextEdit(bool resync = true);
    // Opens the editor for a new text at POINT (KIND 1) or over the text object of HIT (KIND 2),
    // the caret at POINT.
    void BeginTextEdit(const ScaledSize& point, HitRect* hit, int kind);
    // Opens the editor over lyric line KIND - 3 of the slice of HIT (KIND 3 to 10), the caret at
    // the start.
    void BeginLyricEdit(HitRect* hit, int kind);

protected:
    // A new text object with what was typed into a new text (comes with the text tool).
    void InsertTypedText(const InPlaceTextEditor& editor);
    // The view repaints RECT (scrolled pixels), the whole view when it has no window.
    void InvalidateTextRect(const CRect& rect);

public:
    // ---- end text

    // ---- ly::IScoreEditorState
    ScorePage* GetCurrentPage() const override { return m_pPage; }
    ScoreLine* GetCurrentLine() const override { return m_pLine; }
    LineStaff* GetCurrentRow() const override { return m_pRow; }
    bool IsPrinting() const override { return m_bPrinting; }
    bool IsPrintLike() const override;
    bool IsActiveLineMode() const override { return m_lineDialogFlags[0] != 0; }
    bool ShowsRowBars() const override { return m_lineDialogFlags[1] != 0; }
    bool ShowsVelocity() const override { return m_bVelocityController != 0; }
    bool ShowsTempo() const override { return m_bTempoController != 0; }
    std::uint8_t GetControllerDisplay() const override { return m_controllerByte; }
    std::uint32_t GetEditMode() const override;
    std::uint32_t GetLayoutStamp() const override { return m_nLayoutStamp; }
    bool IsActiveRow(const LineStaff* row) const override;
    CScoreDrawContext* GetDrawContext() override { return &m_context; }
    void UpdateAfterEdit() override;

protected:
    // The whole part laid out again and the cursor synchronised with it.
    void ReformatAndResync();
    // The line (or the row) scrolled into VISIBLE, OFFSET page units from the row's left edge.
    void ScrollTo(std::int32_t offset, const CRect* visible, bool rowMode);
    // One step of scrolling while the band's drag point lies outside the window.
    void AutoScroll(CScrollZoomView& view);

    CScore* m_pScore;
    CEditTransaction* m_pTransaction;
    ly::IScoreEditorHost* m_pView;
    CPart* m_pPart = nullptr;
    ScorePage* m_pPage = nullptr;
    ScoreLine* m_pLine = nullptr;
    LineStaff* m_pRow = nullptr;
    // The last tracked point lay on a staff row: a point where no row lies keeps the current row,
    // which a press there must not act on.
    bool m_bRowAtPoint = false;
    HitRect* m_pHover = nullptr;
    std::vector<ly::PageBitmapCache> m_pageImageCache;
    CScoreDrawContext m_context;
    int m_nPartIndex = 0;
    int m_nPageIndex = 0;
    int m_nLineIndex = 0;
    int m_nRowIndex = 0;
    int m_nCurrentVoice = 1;
    std::uint32_t m_nLayoutStamp = 0;
    std::uint8_t m_lineDialogFlags[2] = {0, 0};
    std::uint8_t m_controllerByte = 0;
    std::uint8_t m_bVelocityController = 0;
    std::uint8_t m_bTempoController = 0;
    bool m_bPrinting = false;
    int m_nGhostSkipErase = 0;
    std::unique_ptr<CScoreSelection> m_pSelection;
    std::unique_ptr<CSelectionRect> m_pBand;
    // The last point of a band drag in scrolled pixels, for the auto-scroll timer.
    CPoint m_dragPoint{0, 0};

    // ---- core fields
    int m_nDragKind = kDragNone;
    // Window x, window y, page x and page y of the button-down that started the drag.
    std::int32_t m_dragStart[4] = {0, 0, 0, 0};
    // The nudged object's layout-record key: its chunk's save id and two placement values.
    std::uint32_t m_nudgeKey[3] = {0, 0, 0};
    // The open in-place text editor (owned), and where it waits while the text-style menu shows.
    std::unique_ptr<InPlaceTextEditor> m_pTextEditor;
    InPlaceTextEditor* m_pParkedTextEditor = nullptr;
    // 0 none, 1 a new text, 2 an existing text, 3 to 10 lyric lines 0 to 7 of a slice.
    int m_nTextEditKind = 0;
    // The document's next-object-id counter.
    std::uint32_t* m_pObjectIdCounter = nullptr;
    // Set while a selection operation runs.
    std::uint8_t m_bSelectionBusy = 0;
    // The band's selection at the previous mouse move; null without a band.
    std::unique_ptr<CScoreSelection> m_pBandSelection;
    std::int32_t m_nFastestTempo = 0;
    // ---- end core fields

    // ---- cursor fields
    // ---- end cursor fields

    // ---- navigation fields
    // ---- end navigation fields

    // ---- input fields
    // ---- end input fields

    // ---- click-mode fields
    // ---- end click-mode fields

    // ---- selection fields
    // Set while the picture of a copied area is drawn (drawing then as for printing).
    bool m_bPicture = false;
    // ---- end selection fields

    // ---- span fields
    // ---- end span fields

    // ---- property fields
    // ---- end property fields

    // ---- command fields
    // ---- end command fields

    // ---- tool fields
    // ---- end tool fields

    // ---- text fields
    // The text object or slice under the open editor: its id and the measure it was in (compared,
    // never followed, unless it is still in the score).
    std::uint32_t m_nEditedId = 0;
    const CMeasure* m_pEditedMeasure = nullptr;
    // ---- end text fields

    // ---- feedback fields
    // The ghost note (owned), and the row it was last drawn for.
    std::unique_ptr<InsertionGhost> m_pFeedback;
    LineStaff* m_pGhostRow = nullptr;
    // ---- end feedback fields
};
