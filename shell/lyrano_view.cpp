/*
 * Gives a score its window: it binds menu commands to the score editor, paints the page and its
 * overlays, keeps zoom, scrolling, rulers and status panes in step, and runs the steps due shortly
 * after opening. The editor is made by the first OnUpdate that finds a score, so command handlers
 * test it before use. Changes travel as hints through the document to its views, where OnUpdate
 * either repaints the damaged areas or measures and repaints everything. A split window holds two
 * of these views: the upper pane paints page images, the lower one the score, the overlays and the
 * status texts.
 */
#include "shell/lyrano_view.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "dialogs/goto_dialog.h"
#include "dialogs/system_manager_dialog.h"
#include "drawing/hit_rects.h"
#include "editing/palette_set.h"
#include "layout/score_pages.h"
#include "midi/model/midibase.h"
#include "operations/properties.h"
#include "operations/undo_list.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/splitter.h"
#include "score/layout_changes.h"
#include "score/page_template.h"
#include "score/part_images.h"
#include "score/score.h"
#include "score/score_clipboard.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/main_frame.h"
#include "shell/startup_hooks.h"
#include "shell/status_bar.h"
#include "shell/summary_after_recog_dlg.h"
#include "shell/task_dlg.h"
#include "shell/undo_redo_list.h"
#include "shell/zoom_wnd.h"
#include "symbols/note.h"

IMPLEMENT_DYNCREATE(CLyrano4View, CScrollZoomView)

namespace {
constexpr int kLyricsHiddenPreference = 8247;
// Edit > Special and Playback > Graphical Controller.
constexpr UINT kBeamNotes = 32776;
constexpr UINT kFlipStem = 32837;
constexpr UINT kSplitVoices = 32936;
constexpr UINT kVerticalAlignment = 32901;
constexpr UINT kSwapStems = 63502;
constexpr UINT kHalfBeamDirection = 63547;
constexpr UINT kDeleteArticulations = 32900;
constexpr UINT kApplyAutoBeaming = 63546;
constexpr UINT kApplyAutoSpacing = 63545;
constexpr UINT kResetVelocity = 32991;
constexpr UINT kResetTempo = 32992;
// The id ranges are part of the arithmetic in the two normalise handlers: four consecutive ids
// stand for 20, 40, 60 and 80 %. Renumbering them means changing the constants subtracted there.
constexpr UINT kNormalizeVelocity20 = 33140;
constexpr UINT kNormalizeVelocity80 = 33143;
constexpr UINT kNormalizeTempo20 = 33144;
constexpr UINT kNormalizeTempo80 = 33147;

constexpr UINT kSaveAsPdf = 34106;
constexpr UINT kFullPageView = 34109;
constexpr UINT kMainView = 33199;
constexpr UINT kGoTo = 32876;
constexpr UINT kRemovePart = 32831;
constexpr UINT kPageSetup = 32818;
constexpr UINT kEditCut = 57635;
constexpr UINT kEditPaste = 57637;
constexpr UINT kEditPasteReplace = 57639;
constexpr UINT kEditSelectAll = 57642;
// Ids told apart in OnTimer. The startup timer is set for 1000 ms in OnCreate, the minute timer
// for 60000 ms in OnInitialUpdate, and the busy timer for 500 ms by OnDraw while the document is
// busy.
constexpr UINT_PTR kTimerMinute = 1;
constexpr UINT_PTR kTimerStartup = 5;
constexpr UINT_PTR kTimerBusy = 6;
constexpr UINT kZoom100 = 40279;
constexpr UINT kPleaseWait = 63056;
constexpr UINT kPartPaneText = 24694;
constexpr UINT kPagePaneText = 24695;
constexpr UINT kRetrievedFile = 50036;
constexpr int kPartPane = 1;
constexpr int kPagePane = 2;
constexpr int kCursorPane = 3;
constexpr int kPageSizePane = 4;
constexpr int kSaveAfterRecognition = 8250;
constexpr int kUnifyAfterRecognition = 530;
// With this answer from the recognition report, RunAfterRecognitionSteps does not go on to Save
// As.
constexpr int kReportOpenImages = 3;
constexpr int kShowRecognitionReport = 8249;
constexpr UINT kSystemManager = 32819;

// Page units of one centimetre and one inch.
constexpr double kUnitsPerCm = 10.0 * ly::kUnitsPerMillimetre;
constexpr double kUnitsPerInch = ly::kUnitsPerInch;
}  // namespace

// The handlers are lambdas that capture this, so they are valid as long as the view is. No editor
// exists yet at this point, which is why the enabling handlers below test m_pEditor before they
// ask it anything.
CLyrano4View::CLyrano4View() {
    SetBands(kRulerBand, kRulerBand);
    // Zero means that no zoom has been chosen yet; OnInitialUpdate then starts at 100 % unless the
    // other pane supplies a zoom.
    m_zoom = 0.0;
    MapCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    MapCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrint(); });
    MapCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    MapCommand(kSaveAsPdf, [this] { SaveAsPdf(); });
    MapCommand(kFullPageView, [this] { OnFullPageView(); });
    MapUpdateUI(kFullPageView, [this](CCmdUI* ui) { ui->Enable(m_pFullPage == nullptr); });
    MapCommand(kMainView, [this] { OnMainView(); });
    MapCommandRange(kFirstTool, kLastToolCommand, [this](UINT id) { OnPaletteTool(id); });
    MapUpdateUIRange(kFirstTool, kLastToolCommand, [this](CCmdUI* ui) { OnUpdatePaletteTool(ui); });
    MapCommand(kNextPage, [this] { OnNextPage(); });
    MapUpdateUI(kNextPage, [this](CCmdUI* ui) { ui->Enable(m_pEditor && !m_pEditor->IsLastPage()); });
    MapCommand(kPreviousPage, [this] { OnPreviousPage(); });
    // The layout stamp is checked before the page index is read, so the index is not asked for
    // when the check fails.
    MapUpdateUI(kPreviousPage, [this](CCmdUI* ui) {
        ui->Enable(m_pEditor && m_pEditor->CheckLayoutStamp() && m_pEditor->GetPageIndex() > 0);
    });
    MapCommand(kGoTo, [this] {
        if (!m_pEditor) return;
        m_pEditor->GoToDialog();
        // The status bar tells the part and page the cursor went to.
        if (!IsUpperPane()) UpdateStatusPanes();
    });
    MapCommand(kRemovePart, [this] {
        if (!m_pEditor) return;
        // The part shown may be the one removed, so this window is repainted in full and the
        // document's other views are told as well.
        m_pEditor->RemovePart();
        Invalidate(TRUE);
        UpdateAllViews(kHintAll);
    });
    MapUpdateUI(kPageSetup, [this](CCmdUI* ui) { ui->Enable(m_pEditor != nullptr); });
    MapStructureCommands();
    MapUpdateUI(kRemovePart, [this](CCmdUI* ui) { ui->Enable(m_pEditor && m_pEditor->HasSeveralParts()); });
    // Edit > Copy and Cut: the text being typed, else the selection into the score clipboard;
    // Select All takes every bar of the part, Delete removes what is selected.
    MapCommand(kEditCopy, [this] {
        if (m_pEditor) m_pEditor->Copy();
    });
    // Unlike Copy, this changes the score or the text being typed, so the views are refreshed
    // afterwards.
    MapCommand(kEditCut, [this] {
        if (!m_pEditor) return;
        m_pEditor->Cut();
        Invalidate();
        UpdateAllViews(kHintAll);
    });
    MapCommand(kEditSelectAll, [this] {
        if (!m_pEditor) return;
        m_pEditor->SelectAll(-1, -1, -1);
        UpdateAllViews(kHintAll);
    });
    MapCommand(kEditDelete, [this] {
        if (!m_pEditor) return;
        // The text being typed takes the Delete key first.
        if (m_pEditor->OnKeyDown(VK_DELETE)) {
            Invalidate();
            return;
        }
        m_pEditor->DeleteSelection();
        UpdateAllViews(kHintAll);
    });
    for (UINT id : {kEditSelectAll, kEditDelete})
        MapUpdateUI(id, [this](CCmdUI* ui) { ui->Enable(m_pEditor != nullptr); });
    // Paste and Paste Replace put the clipboard's text into the text being typed; otherwise they
    // turn on the paste mode, and the next click pastes the score clipboard there.
    for (const bool replace : {false, true})
        MapCommand(replace ? kEditPasteReplace : kEditPaste, [this, replace] {
            if (!m_pEditor) return;
            if (m_pEditor->HasTextEditor()) {
                m_pEditor->PasteIntoTextEntry();
                Invalidate();
                return;
            }
            // The score clipboard is a service that may be absent; then no paste mode is turned
            // on, and the enabling handler below also treats a missing clipboard as an empty one.
            CScoreClipboard* clipboard = ly::GetService<ly::ScoreClipboardService>();
            if (!clipboard) return;
            clipboard->SetPasteMode(true);
            if ((g_paletteSet.GetModeFlags() & (MODE_PASTE | MODE_PASTE_REPLACE)) == 0) {
                g_paletteSet.SetExclusiveMode(replace ? MODE_PASTE_REPLACE : MODE_PASTE);
                g_paletteSet.RefreshToolCursor();
            }
            UpdateAllViews(kHintAll);
        });
    for (UINT id : {kEditCopy, kEditCut})
        MapUpdateUI(id, [this](CCmdUI* ui) {
            // Text being typed is enough to enable these commands even without a selection in the
            // score, because the editor serves the text first.
            ui->Enable(m_pEditor && (m_pEditor->HasTextEditor() || m_pEditor->HasSelection()));
        });
    for (UINT id : {kEditPaste, kEditPasteReplace})
        MapUpdateUI(id, [this](CCmdUI* ui) {
            const CScoreClipboard* clipboard = ly::GetService<ly::ScoreClipboardService>();
            ui->Enable(m_pEditor && (m_pEditor->HasTextEditor() || (clipboard && !clipboard->IsEmpty())));
        });
    // Edit > Undo and Redo: one step of the document's history, then the score measured, laid
    // out and timed again.
    MapCommand(CUndoList::kUndoCommand, [this] { OnUndoRedo(true); });
    MapCommand(CUndoList::kRedoCommand, [this] { OnUndoRedo(false); });
    MapUpdateUI(CUndoList::kUndoCommand, [this](CCmdUI* ui) {
        CLyrano4Doc* doc = GetDocument();
        ui->Enable(doc && doc->GetUndoList()->CanUndo());
    });
    MapUpdateUI(CUndoList::kRedoCommand, [this](CCmdUI* ui) {
        CLyrano4Doc* doc = GetDocument();
        ui->Enable(doc && doc->GetUndoList()->CanRedo());
    });

    // Edit > Special on the selected notes and measures.
    MapCommand(kBeamNotes, [this] {
        if (!m_pEditor) return;
        m_pEditor->BeamSelectedNotes();
        UpdateAllViews(kHintAll);
    });
    MapCommand(kFlipStem, [this] {
        if (!m_pEditor) return;
        if (m_pEditor->FlipSelectedStems()) {
            m_pEditor->RepaginateAfterEdit();
        } else {
            // Nothing selected to flip: new notes take the other stem direction.
            const std::uint32_t bits = MODE_REVERSED_STEM | MODE_STEM_DOWN_CURSOR;
            // The first argument is the mask of flags that may change, the second their new
            // values, so exactly these two flags are inverted: with both off both turn on, with
            // both on both turn off, and the other mode flags stay as they are.
            g_paletteSet.SetModeFlags(bits, ~g_paletteSet.GetModeFlags() & bits);
            g_paletteSet.RefreshToolCursor();
        }
        UpdateAllViews(kHintAll);
    });
    using SelectionCommand = void (CScoreEditor::*)();
    // Commands in this table change how much room the music takes, so their shared handler
    // paginates the score again before the views are refreshed. A new command of that sort belongs
    // here, one that needs only a refresh in the table after it.
    const std::pair<UINT, SelectionCommand> laidOutAgain[] = {
        {kSplitVoices, &CScoreEditor::SplitSelectedVoices},
        {kVerticalAlignment, &CScoreEditor::AlignSelectedStems},
        {kSwapStems, &CScoreEditor::SwapSelectedStems},
        {kHalfBeamDirection, &CScoreEditor::FlipHalfBeams},
        {kDeleteArticulations, &CScoreEditor::DeleteSelectedArticulations}};
    // The member pointer is copied into the lambda because the table is local to the constructor
    // and gone by the time the command runs.
    for (const auto& [id, command] : laidOutAgain)
        MapCommand(id, [this, command = command] {
            if (!m_pEditor) return;
            (m_pEditor.get()->*command)();
            m_pEditor->RepaginateAfterEdit();
            UpdateAllViews(kHintAll);
        });
    const std::pair<UINT, SelectionCommand> inMeasures[] = {
        {kApplyAutoBeaming, &CScoreEditor::ApplyAutoBeaming},
        {kApplyAutoSpacing, &CScoreEditor::ApplyAutoSpacing}};
    for (const auto& [id, command] : inMeasures)
        MapCommand(id, [this, command = command] {
            if (!m_pEditor) return;
            (m_pEditor.get()->*command)();
            UpdateAllViews(kHintAll);
        });

    // Playback > Graphical Controller: velocities and tempo reset or normalised (20 % to 80 %).
    MapCommand(kResetVelocity, [this] {
        if (m_pEditor) m_pEditor->ResetVelocity();
    });
    MapCommand(kResetTempo, [this] {
        if (m_pEditor) m_pEditor->ResetTempo();
    });
    // The id gives the factor: 33140 x 20 - 662780 = 20, times 0.01 is 0.2, and 33143 gives 80, so
    // 0.8.
    MapCommandRange(kNormalizeVelocity20, kNormalizeVelocity80, [this](UINT id) {
        if (m_pEditor) m_pEditor->NormalizeVelocity((static_cast<double>(id) * 20 - 662780) * 0.01);
    });
    // The same sum with its own offset, since these ids follow the velocity ids: 33144 x 20 -
    // 662860 = 20, so 0.2, and 33147 gives 0.8.
    MapCommandRange(kNormalizeTempo20, kNormalizeTempo80, [this](UINT id) {
        if (m_pEditor) m_pEditor->NormalizeTempo((static_cast<double>(id) * 20 - 662860) * 0.01);
    });
    MapViewCommands();
    MapDialogCommands();
    // The scan view window: shown or hidden, and its zoom.
    MapCommand(CZoomWnd::kShowHideCommand, [this] { OnShowHideScanWindow(); });
    MapCommandRange(CZoomWnd::kZoomNormalCommand, CZoomWnd::kZoom25Command,
                    [this](UINT id) { OnScanWindowZoom(id); });
    // This range runs on to the show/hide command, so one update handler serves the zoom entries
    // and the show/hide entry alike.
    MapUpdateUIRange(CZoomWnd::kZoomNormalCommand, CZoomWnd::kShowHideCommand,
                     [this](CCmdUI* ui) { OnUpdateScanWindow(ui); });
    // The scan window is a single object shared by the score views. Views register as its owners
    // in OnInitialUpdate and leave in OnDestroy.
    CZoomWnd::Get().EnsureCreated();
}

// The editor goes first, while the view it was given as host is still whole. The main frame keeps
// a plain pointer to the active score view, so it is cleared here if it points to this view;
// otherwise it would dangle.
CLyrano4View::~CLyrano4View() {
    m_pEditor.reset();
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetActiveScoreView() == this)
        frame->SetActiveScoreView(nullptr);
}

// Null when the view has no document or one of another class; callers have to test the result.
CLyrano4Doc* CLyrano4View::GetDocument() const { return dynamic_cast<CLyrano4Doc*>(m_pDocument); }
CScore* CLyrano4View::GetScore() const {
    CLyrano4Doc* doc = GetDocument();
    return doc ? doc->GetScore() : nullptr;
}

CMainFrame* CLyrano4View::GetMainFrame() const { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

int CLyrano4View::OnCreate(LPCREATESTRUCT cs) {
    const int result = CScrollZoomView::OnCreate(cs);
    if (result == -1) return result;
    // The startup work can open message boxes and dialogs, so it waits for a timer message instead
    // of running inside window creation. See OnTimer for the conditions under which it runs.
    SetTimer(kTimerStartup, 1000);
    return result;
}

void CLyrano4View::OnInitialUpdate() {
    // The zoom is read before the base class runs its own initial update and is set again
    // afterwards, so a zoom set earlier is not lost. In a split window the other pane's zoom wins,
    // which makes both panes start alike.
    const double stored = GetZoom();
    CScrollZoomView::OnInitialUpdate();
    CLyrano4View* other = IsSplitPane() ? GetOtherPane() : nullptr;
    const double zoom = other && other != this ? other->GetZoom() : stored;
    if (zoom > 0.0)
        SetZoom(zoom);
    else
        OnZoomCommand(kZoom100);
    CScore* score = GetScore();
    // A score with page images gets a second row for them, half the client height each. Only a
    // view that is not yet a split pane does this, so the panes do not split again.
    if (!IsSplitPane() && score && score->HasPageBitmaps()) {
        if (CSplitterWnd* splitter = GetParentSplitter(this, FALSE)) {
            CRect client;
            GetClientRect(&client);
            splitter->SplitRow(client.Height() / 2);
        }
        UpdateAllViews(kHintPageImages);
    }
    // Called directly, not through the document, so that this view makes its editor and sets its
    // scroll sizes even if no other update has reached it.
    OnUpdate(nullptr, kHintAll, nullptr);
    CZoomWnd::Get().AddOwner(m_hWnd);
    SetTimer(kTimerMinute, 60000);
}

// Text entry is ended on activation and on deactivation alike. On activation the document's
// preferences are applied before the views are refreshed, so the refresh already shows them. The
// first and last status icons stay disabled while a full page view is open.
void CLyrano4View::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    SetMainFrameViewKind(1);
    if (m_pEditor && m_pEditor->HasTextEditor()) m_pEditor->EndTextEdit();
    CMainFrame* frame = GetMainFrame();
    CLYStatusBar* bar = frame && frame->StatusBar().m_hWnd ? &frame->StatusBar() : nullptr;
    if (activate) {
        CLyrano4Doc* doc = GetDocument();
        if (doc) doc->ApplyDocumentPreferences();
        if (CScore* score = GetScore(); score && bar) {
            bar->SetViewMode(score->GetLayoutMode());
            bar->UpdateIcons();
        }
        UpdateAllViews(kHintAll);
        const bool normal = m_pFullPage == nullptr;
        if (frame) frame->SetActiveScoreView(this);
        if (bar) bar->SetIconPaneEnables(normal, true, true, true, normal);
    } else if (bar) {
        bar->SetIconPaneEnables(false, false, false, false, false);
    }
    CScrollZoomView::OnActivateView(activate, activateView, deactiveView);
}

// The editor is created here and not in the constructor, because the score can come later than the
// view; without a score the hint is dropped. After that the layout stamp must hold, or the hint is
// ignored. A hint of a kind not handled here has no effect.
void CLyrano4View::OnUpdate(CView*, LPARAM hint, CObject* hintObject) {
    if (!m_pEditor) {
        CScore* score = GetScore();
        if (!score) return;
        CLyrano4Doc* doc = GetDocument();
        m_pEditor = std::make_unique<CScoreEditor>(score, doc ? doc->GetTransaction() : nullptr, this);
        m_pEditor->SetScale(GetZoom());
    }
    if (!m_pEditor->CheckLayoutStamp()) return;
    if (hint == kHintLayoutDamage) {
        const auto* given = dynamic_cast<const CLayoutDamageHint*>(hintObject);
        // A partial repaint is right only if this view already shows the layout the damage starts
        // from. A view showing serial 7 can take damage from 7 to 8 and then shows 8; if damage
        // from 8 to 9 reaches it while it still shows 7, it has missed a step and falls back to a
        // full update.
        if (given && given->GetDamage().fromSerial == m_nShownSerial &&
            InvalidateDamage(given->GetDamage())) {
            m_nShownSerial = given->GetDamage().toSerial;
            if (!IsUpperPane()) UpdateStatusPanes();
            return;
        }
        hint = kHintAll;
    }
    if (hint == kHintPageImages) {
        m_pEditor->RefreshPartInfo();
        Invalidate(TRUE);
        return;
    }
    if (hint == kHintPlayHighlight) {
        OnPlayHighlight(hintObject);
        return;
    }
    if (hint == kHintPlayTime) {
        // Playback starting or ending changes the colours of the rows.
        const auto* time = dynamic_cast<const CPlayTimeHint*>(hintObject);
        if (time && time->IsPlaying() != m_bScorePlaying) {
            m_bScorePlaying = time->IsPlaying();
            Invalidate(FALSE);
        }
        return;
    }
    if (hint != kHintAll) return;
    // From here on, damage that starts at this serial can be repainted in part.
    if (CScore* score = GetScore()) m_nShownSerial = score->GetLayoutSerial();
    const CSize extent = m_pEditor->GetScoreExtent();
    CRect client;
    GetClientRect(&client);
    if (!IsUpperPane()) UpdateStatusPanes();
    UpdateRulers();
    Invalidate(FALSE);
    const int line = static_cast<int>(GetZoom() * 36);
    // A quarter of the client size is added so that the end of the score can be scrolled clear of
    // the window's edge: an extent of 2000 in a client 800 wide gives 2200. One scroll line is 36
    // times the zoom value, cut to a whole number.
    SetScrollSizes(extent.cx + client.Width() / 4, extent.cy + client.Height() / 4, line, line);
    if (IsScanWindowVisible()) CZoomWnd::Get().Refresh(nullptr, 0, true);
}

// Lights or darkens the note being played and scrolls it into view when it lights. OnUpdate is the
// caller and has made sure of the editor, so it is not tested again here. The upper pane shows
// images, not notes, and ignores the hint.
void CLyrano4View::OnPlayHighlight(CObject* hintObject) {
    if (IsUpperPane()) return;
    auto* highlight = dynamic_cast<CPlayHighlight*>(hintObject);
    auto* note = highlight ? dynamic_cast<CNoteChunk*>(highlight->GetChunk()) : nullptr;
    if (!note) return;
    HitRect* hit = FirstHitRect(*note);
    // A note without a hit rectangle has none from the current layout objects, so these are
    // refreshed once and the note is looked up again. If it still has none, nothing is scrolled,
    // but the tie chain is still walked.
    if (!hit)
        if (CScore* score = GetScore()) {
            ly::RefreshLayoutObjects(*score);
            hit = FirstHitRect(*note);
        }
    if (highlight->IsOn() && hit) {
        CRect visible;
        GetClientRect(&visible);
        visible.OffsetRect(GetScrollPosition());
        const ScoreLine* line = m_pEditor->GetCurrentLine();
        m_pEditor->ShowObject(hit, false, &visible, false);
        // Playing on into another line: the rows change their colours before the note lights.
        if (m_pEditor->GetCurrentLine() != line) {
            Invalidate(FALSE);
            // Forces the pending paint now. Left for later, it would come after the highlight
            // below and paint over it.
            UpdateWindow();
        }
    }
    HighlightTieChain(*note, highlight->IsOn());
}

// Lights a held note as a whole: it walks back to the first note of the tie, then forward through
// the chain. With A tied to B and B to C, a hint for B lights A, B and C. The set of visited notes
// ends both walks if the ties ever form a ring, where they would otherwise run for good.
void CLyrano4View::HighlightTieChain(CNoteChunk& note, bool on) {
    std::set<const CNoteChunk*> seen{&note};
    CNoteChunk* first = &note;
    while (CNoteChunk* previous = first->GetTiedFromNote()) {
        if (!seen.insert(previous).second) break;
        first = previous;
    }
    // The set starts afresh, because the notes met on the way back have to be visited again on the
    // way forward.
    seen = {first};
    for (CNoteChunk* head = first; head;) {
        if (HitRect* hit = FirstHitRect(*head)) HighlightHit(hit, on);
        head = head->GetTiedToNote();
        if (head && !seen.insert(head).second) break;
    }
}

void CLyrano4View::HighlightHit(HitRect* hit, bool on) {
    if (!m_pEditor) return;
    // Lit, the note is drawn over; dark again, it is painted as the page shows it.
    if (on)
        m_pEditor->HighlightObject(hit, true, false);
    else
        m_pEditor->RepaintObject(hit);
}

// Returns the first hit rectangle of the chunk that is still in a pool, or null. Indexes that give
// no rectangle and rectangles without a pool are passed over.
HitRect* CLyrano4View::FirstHitRect(const CChunk& chunk) {
    auto* pool = dynamic_cast<HitRectPool*>(chunk.GetHitPool());
    if (!pool) return nullptr;
    for (std::int32_t index : chunk.GetHitRects())
        if (HitRect* hit = pool->Get(index); hit && hit->pool) return hit;
    return nullptr;
}

// Reports the background as erased without touching it. OnDraw fills its bitmap with the
// background colour and copies it in one go, so erasing here would only add flicker.
BOOL CLyrano4View::OnEraseBkgnd(CDC*) { return TRUE; }

// Paints into a memory bitmap, copies it to the window, then draws the rulers and at last the
// overlays. The rectangle is in scrolled coordinates: a client of 800 x 600 scrolled down by 500
// covers rows 500 to 1100, and if only rows 700 to 750 need paint, the bitmap is 800 x 50.
void CLyrano4View::OnDraw(CDC* dc) {
    if (!m_pEditor || !dc) return;
    CRect rect;
    GetClientRect(&rect);
    rect.OffsetRect(GetScrollPosition());
    // Only what the paint covers is drawn (the memory bitmap is as large as that).
    CRect clip;
    CLyrano4Doc* document = GetDocument();
    // While the document is busy the clip is left out: the wait text goes to the bitmap's top left
    // corner, which therefore has to be the corner of the client area.
    if (!(document && document->IsBusy()) && dc->GetClipBox(&clip) != NULLREGION)
        rect.IntersectRect(&rect, &clip);
    const int width = rect.Width();
    const int height = rect.Height();
    if (width <= 0 || height <= 0) return;
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(dc) || !bitmap.CreateCompatibleBitmap(dc, width, height)) return;
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    {
        CBrush brush(kBackground);
        CPen pen(PS_SOLID, 1, kBackground);
        CBrush* oldBrush = memory.SelectObject(&brush);
        CPen* oldPen = memory.SelectObject(&pen);
        memory.Rectangle(0, 0, width, height);
        memory.SelectObject(oldBrush);
        memory.SelectObject(oldPen);
    }
    CLyrano4Doc* doc = GetDocument();
    const bool busy = doc && doc->IsBusy();
    if (busy) {
        CString wait;
        wait.LoadString(kPleaseWait);
        memory.TextOut(0, 0, wait.c_str(), static_cast<int>(wait.GetLength()));
        // Nothing else need repaint the window when the work ends, so the timer looks twice a
        // second and OnTimer repaints once the document is no longer busy.
        SetTimer(kTimerBusy, 500);
    } else {
        // Shifts the drawing so that the corner of the painted rectangle falls on the bitmap's (0,
        // 0); for rows 700 to 750 the origin is -700.
        memory.SetViewportOrg(-rect.left, -rect.top);
        if (IsUpperPane())
            m_pEditor->DrawPageImages(&memory, rect);
        else
            m_pEditor->Draw(&memory, rect);
        memory.SetViewportOrg(0, 0);
    }
    dc->BitBlt(rect.left, rect.top, width, height, &memory, 0, 0, SRCCOPY);
    // A bitmap that is still selected into a device context cannot be deleted, so the old one goes
    // back in first.
    memory.SelectObject(oldBitmap);
    memory.DeleteDC();
    bitmap.DeleteObject();
    if (busy) return;

    const CPoint origin = dc->GetViewportOrg();
    // The rulers stay put while the page scrolls, so they are drawn in plain client coordinates;
    // the scrolled origin is put back afterwards.
    dc->SetViewportOrg(0, 0);
    DrawRulers(dc);
    dc->SetViewportOrg(origin);
    if (m_bSkipOverlayRefresh) {
        // The flag counts for one paint only; the next paint refreshes the overlays again.
        m_bSkipOverlayRefresh = 0;
        return;
    }
    if (IsUpperPane()) return;
    // The copy has just covered whatever was shown on top of the page, so the old ghost image is
    // worthless and the highlight, the band and the selection are drawn anew. The selection is
    // rebuilt before it is highlighted, because its highlight needs current objects.
    m_pEditor->ForgetGhostImage();
    m_pEditor->RedrawHitHighlighted();
    m_pEditor->CheckLayoutStamp();
    m_pEditor->MarkBandForRedraw(true);
    m_pEditor->DrawBand();
    m_pEditor->RebuildSelection();
    if (CScoreSelection* selection = m_pEditor->GetSelection()) selection->Highlight(*m_pEditor, true);
}

CSize CLyrano4View::GetPageSize() const { return m_pEditor ? m_pEditor->GetPaperSize() : CSize(0, 0); }
CPoint CLyrano4View::GetPageOrigin(bool inPixels) const {
    return m_pEditor ? m_pEditor->GetPageOrigin(inPixels) : CPoint(0, 0);
}

void CLyrano4View::SetZoom(double zoom) {
    CScrollZoomView::SetZoom(zoom);
    UpdateAllViews(kHintAll);
    if (m_pEditor) m_pEditor->SetScale(GetZoom());
    if (m_hWnd) Invalidate(TRUE);
}

void CLyrano4View::ZoomAt(double zoom, int x, int y, int mode, bool mirror) {
    CScrollZoomView::ZoomAt(zoom, x, y, mode, mirror);
    if (!mirror || !IsSplitPane()) return;
    // The other pane is called with mirror off; otherwise the two panes would pass the call back
    // and forth without end.
    if (CLyrano4View* other = GetOtherPane(); other && other != this) other->ZoomAt(zoom, x, y, mode, false);
}

void CLyrano4View::ScrollCentredOn(int x, int y, int mode, bool mirror) {
    CScrollZoomView::ScrollCentredOn(x, y, mode, mirror);
    if (!mirror || !IsSplitPane()) return;
    if (CLyrano4View* other = GetOtherPane(); other && other != this)
        other->ScrollCentredOn(x, y, mode, false);
}

CLyrano4View* CLyrano4View::GetLowerPane() {
    if (!IsUpperPane()) return this;
    CLyrano4View* lower = GetOtherPane();
    return lower != this ? lower : nullptr;
}

// In a splitter with one row this returns the view itself, since pane (0, 0) is then the only
// candidate; callers therefore compare the result with this. It is null without a splitter or when
// the pane is a view of another class.
CLyrano4View* CLyrano4View::GetOtherPane() const {
    CSplitterWnd* splitter = GetParentSplitter(this, FALSE);
    if (!splitter) return nullptr;
    CWnd* pane = splitter->GetPane(0, 0);
    if (pane == this && splitter->GetRowCount() >= 2) pane = splitter->GetPane(1, 0);
    return dynamic_cast<CLyrano4View*>(pane);
}

// The caller gets a device context that cannot draw over the rulers and must give it back through
// ReleaseEditDC. It is null when there is no window.
CDC* CLyrano4View::GetEditDC() {
    if (!m_hWnd) return nullptr;
    CDC* dc = GetDC();
    if (!dc) return nullptr;
    CRect client;
    GetClientRect(&client);
    // The ruler bands are cut out before OnPrepareDC, while logical coordinates still equal client
    // pixels; after it the cut would move with the scroll position.
    dc->ExcludeClipRect(0, 0, client.right, GetTopBand());
    dc->ExcludeClipRect(0, 0, GetLeftBand(), client.bottom);
    OnPrepareDC(dc);
    return dc;
}

void CLyrano4View::ReleaseEditDC(CDC* dc) {
    if (dc) ReleaseDC(dc);
}

void CLyrano4View::UpdateAllViews(std::intptr_t hint) {
    // The null sender means that this view gets the update too.
    if (CLyrano4Doc* doc = GetDocument()) doc->UpdateAllViews(nullptr, static_cast<LPARAM>(hint), nullptr);
}

void CLyrano4View::UpdateAllViewsWithDamage(const ly::LayoutDamage& damage) {
    // The hint lives only for the length of this call, so a view must take what it needs from it
    // in OnUpdate and not keep the pointer.
    CLayoutDamageHint hint(damage);
    if (CLyrano4Doc* doc = GetDocument()) doc->UpdateAllViews(nullptr, kHintLayoutDamage, &hint);
}

void CLyrano4View::RedrawView() {
    if (m_pEditor) m_pEditor->CheckLayoutStamp();
    // The whole window is about to be repainted, so the serial is brought up to date and the next
    // damage hint can again be handled in part.
    if (CScore* score = GetScore()) m_nShownSerial = score->GetLayoutSerial();
    UpdateRulers();
    if (m_hWnd) Invalidate(TRUE);
}

// Invalidates just the changed areas, or returns false so that OnUpdate repaints everything. False
// comes for the upper pane, for damage to everything, for damage that no longer leads to the
// score's current serial, and for a page that cannot be found. The rectangles are gathered first,
// so a false result leaves nothing half invalidated.
bool CLyrano4View::InvalidateDamage(const ly::LayoutDamage& damage) {
    CScore* score = GetScore();
    CScoreDrawContext* context = m_pEditor ? m_pEditor->GetDrawContext() : nullptr;
    if (!score || !context || !m_hWnd || IsUpperPane() || damage.everything ||
        damage.toSerial != score->GetLayoutSerial())
        return false;
    // The scroll sizes stay: the pages and their extent did not change.
    const std::vector<ScorePage*>& pages = score->GetPages();
    const double scale = context->GetScale() * 0.01;
    std::vector<CRect> rects;
    for (const ly::LayoutDamage::Area& area : damage.areas) {
        if (area.page < 0 || area.page >= static_cast<int>(pages.size())) return false;
        const int place = context->FindPage(pages[static_cast<std::size_t>(area.page)]);
        if (place < 0) return false;
        // Page units to scrolled pixels from the page's origin, a pixel more on each side for
        // the rounding of the drawing.
        const CPoint origin = context->GetPageRect(place).TopLeft();
        // Rounding goes outwards before the margin is added. At a scale of 50 the factor is 0.5:
        // an area from 101 to 201 gives 50.5 to 100.5, rounded to 50 and 101, and with the margin
        // 48 to 103, counted from the page's origin.
        CRect rect(origin.x + static_cast<int>(std::floor(area.left * scale)) - 2,
                   origin.y + static_cast<int>(std::floor(area.top * scale)) - 2,
                   origin.x + static_cast<int>(std::ceil(area.right * scale)) + 2,
                   origin.y + static_cast<int>(std::ceil(area.bottom * scale)) + 2);
        rects.push_back(rect);
    }
    CClientDC dc(this);
    OnPrepareDC(&dc);
    for (CRect& rect : rects) {
        // The rectangles are in scrolled coordinates, but InvalidateRect expects client ones.
        dc.LPtoDP(&rect);
        InvalidateRect(&rect, FALSE);
    }
    return true;
}

void CLyrano4View::ShowCursorPosition(const ScaledSize& point) {
    CMainFrame* frame = GetMainFrame();
    if (!frame || !frame->StatusBar().m_hWnd) return;
    const CPoint origin = GetPageOrigin(false);
    const double x = std::abs(static_cast<double>(point.pageX) - origin.x);
    const double y = std::abs(static_cast<double>(point.pageY) - origin.y);
    CString text;
    // Centimetres are shown with one decimal, inches with two. With another unit setting the text
    // stays empty and the pane is cleared.
    const int units = GetDisplayUnits();
    if (units == 1)
        text.Format(" %.1lf,%.1lf cm", x / kUnitsPerCm, y / kUnitsPerCm);
    else if (units == 0)
        text.Format(" %.2lf,%.2lf inches", x / kUnitsPerInch, y / kUnitsPerInch);
    frame->StatusBar().SetPaneText(kCursorPane, text.c_str());
}

void CLyrano4View::UpdateStatusPanes() {
    CMainFrame* frame = GetMainFrame();
    if (!frame || !frame->StatusBar().m_hWnd || !m_pEditor) return;
    CLYStatusBar& bar = frame->StatusBar();
    CString text;
    // The editor counts parts and pages from 0, the status bar from 1.
    text.Format(kPartPaneText, m_pEditor->GetPartIndex() + 1, m_pEditor->GetPartCount());
    bar.SetPaneText(kPartPane, text.c_str());
    text.Format(kPagePaneText, m_pEditor->GetPageNumber() + 1, m_pEditor->GetPageCount());
    bar.SetPaneText(kPagePane, text.c_str());
    text.Format(" %s", m_pEditor->GetPageName());
    bar.SetPaneText(kPageSizePane, text.c_str());
    text.Format("%3d%%", RoundPercent(GetZoomPercent()));
    bar.SetPaneText(CLYStatusBar::kZoomPane, text.c_str());
}

void CLyrano4View::PrepareScoreLayout() {
    CScore* score = GetScore();
    if (!score) return;
    CDC* dc = GetEditDC();
    score->UpdateStaffMetrics(dc);
    ReleaseEditDC(dc);
}

// The pixel length of one ruler unit at the current zoom. For settings other than centimetres and
// inches one unit is one pixel.
double CLyrano4View::GetRulerUnitPixels() const {
    // Pixels of N page units are N x zoom / 100.
    switch (GetDisplayUnits()) {
        case 1:
            return GetZoom() * kUnitsPerCm / 100.0;
        case 0:
            return GetZoom() * kUnitsPerInch / 100.0;
        default:
            return 1.0;
    }
}

void CLyrano4View::OnDestroy() {
    // The handle is kept before the base class handles the destruction, so that the scan window
    // removes the same handle that was added in OnInitialUpdate.
    HWND window = m_hWnd;
    CScrollZoomView::OnDestroy();
    CZoomWnd& scan = CZoomWnd::Get();
    // When the last owner has gone, the scan window drops its image, which belonged to a score no
    // longer shown.
    if (scan.RemoveOwner(window) == 0) {
        scan.LoadImage(nullptr, 0);
        scan.Refresh(nullptr, 0, true);
    }
}

void CLyrano4View::OnTimer(UINT_PTR id) {
    CLyrano4Doc* doc = GetDocument();
    if (id == kTimerBusy) {
        if (!doc || !doc->IsBusy()) {
            KillTimer(kTimerBusy);
            Invalidate(TRUE);
            // Only the pane whose timer ends is sure to be repainted by it, so it repaints its
            // neighbour as well.
            if (CLyrano4View* other = IsSplitPane() ? GetOtherPane() : nullptr; other && other != this)
                other->Invalidate(TRUE);
        }
    } else if (id == kTimerStartup) {
        CloseTaskWindow();
        // The timer is left running here, so the startup steps are tried again every second until
        // the document's user interface is enabled.
        if (doc && !doc->m_bUiEnabled) return;
        // Stopped before the steps below, because their dialogs run a message loop in which the
        // timer would fire again and start the steps a second time.
        KillTimer(kTimerStartup);
        // In a split window both panes have this timer; leaving the upper one out keeps the
        // questions from being asked twice.
        if (IsUpperPane() || !doc) return;
        if (doc->m_bRecovered)
            AskSaveRecoveredFile();
        else
            RunAfterRecognitionSteps();
    } else {
        if (m_pEditor) m_pEditor->OnTimer(id);
        if (doc) doc->OnAutosaveTimer(id);
    }
    CScrollZoomView::OnTimer(id);
}

void CLyrano4View::AskSaveRecoveredFile() {
    CLyrano4Doc* doc = GetDocument();
    if (!doc) return;
    // Cleared before the question is shown, so the file is offered for saving once, whatever the
    // answer.
    doc->m_bRecovered = 0;
    if (AfxMessageBox(kRetrievedFile, MB_YESNO) == IDYES) doc->OnFileSaveAs();
}

void CLyrano4View::RunAfterRecognitionSteps() {
    CLyrano4Doc* doc = GetDocument();
    // Only a document that still needs a name and has not had its report goes through these steps;
    // the flag set at the end keeps later views of the document from repeating them.
    if (!doc || !doc->m_bNeedsName || doc->m_bReportShown) return;
    const int result = ShowRecognitionReport();
    UnifySignaturesAfterRecognition();
    // When the report is switched off its result is 0, so Save As can still follow if the
    // preference asks for it. The command is posted, so its dialog opens after this timer handler
    // has returned.
    if (result != kReportOpenImages && g_pApp && g_pApp->GetPreferenceInt(kSaveAfterRecognition) != 0)
        PostMessage(WM_COMMAND, ID_FILE_SAVE_AS);
    doc->m_bReportShown = 1;
}

int CLyrano4View::ShowRecognitionReport() {
    CLyrano4Doc* doc = GetDocument();
    if (!doc || !g_pApp || !g_pApp->GetPreferenceBool(kShowRecognitionReport)) return 0;
    CSummaryAfterRecogDlg dialog(this);
    dialog.SetStatistics(doc->m_statistics);
    const int result = static_cast<int>(dialog.DoModal());
    if (result == CSummaryAfterRecogDlg::kOpenImageEditor) {
        std::vector<PageImageEntry> images;
        if (CScore* score = GetScore()) score->RefreshPageBitmaps(images);
        std::string previous;
        for (const PageImageEntry& image : images) {
            // Only a repeat of the path just before is skipped: pages with the paths A, A, B open
            // A and B.
            if (image.path.empty() || image.path == previous) continue;
            previous = image.path;
            // Only the page images that are there; a PDF file is never converted unasked.
            if (!ly::FileExists(image.path) || ly::EqualsNoCase(ly::GetExtension(image.path), "pdf"))
                continue;
            if (g_pApp->m_pImageTemplate)
                g_pApp->m_pImageTemplate->OpenDocumentFile(image.path.c_str(), TRUE);
        }
    } else if (result == CSummaryAfterRecogDlg::kOpenSuperSystem) {
        // The flag has to be set before the command is sent, because SendMessage returns only
        // after the command has been handled.
        CEMFSystemDlg::s_openInSuperMode = true;
        SendMessage(WM_COMMAND, kSystemManager);
    }
    if (dialog.m_bDoNotShowAgain) g_pApp->SetPreferenceBool(kShowRecognitionReport, false);
    return result;
}
void CLyrano4View::UnifySignaturesAfterRecognition() {
    if (!m_pEditor || !g_pApp || !g_pApp->GetPreferenceBool(kUnifyAfterRecognition)) return;
    m_pEditor->UnifySignatures();
    if (m_hWnd) Invalidate(TRUE);
    UpdateAllViews(kHintAll);
}

void CLyrano4View::OnPaletteTool(UINT id) {
    g_paletteSet.SelectTool(static_cast<int>(id));
    // Keys should go to the score again after a click on a palette.
    SetFocus();
    // Leaves any exclusive mode, such as a waiting paste, and turns insert mode on, so the next
    // click uses the chosen tool.
    g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, MODE_INSERT);
    g_paletteSet.RefreshToolCursor();
}

void CLyrano4View::OnUpdatePaletteTool(CCmdUI* ui) {
    const int id = static_cast<int>(ui->m_nID);
    ui->SetCheck(g_paletteSet.IsToolCheckedAndEnabled(id));
    const bool enabled = (g_paletteSet.GetToolState(id) & TOOL_ENABLED) != 0;
    // The lyric tool needs more than its own enabled state: the document preference set to 1
    // disables it for this document.
    ui->Enable(enabled && !(id == kLyricTool && DocumentPreference(kLyricsHiddenPreference) == 1));
}

// ---- ly::IScoreEditorHost: cursor, panes, Go To and new views

void CLyrano4View::RefreshToolCursor() {
    g_paletteSet.RefreshToolCursor(m_pEditor && m_pEditor->IsControllerEditing());
}

CScrollZoomView* CLyrano4View::GetOtherPaneView() {
    CLyrano4View* other = IsSplitPane() ? GetOtherPane() : nullptr;
    return other != this ? other : nullptr;
}

// Passes the request through the dialog. When the user cancels, false is returned and the request
// keeps its old values. The ranges go in only; the values, the kind and the new-view choice come
// back.
bool CLyrano4View::RunGoToDialog(GoToRequest& request) {
    CGotoDlg dialog(this);
    for (int kind = 0; kind < 3; ++kind) {
        dialog.m_value[kind] = request.value[kind];
        dialog.m_minimum[kind] = request.minimum[kind];
        dialog.m_maximum[kind] = request.maximum[kind];
    }
    dialog.m_nNewView = request.newView ? 1 : 0;
    if (dialog.DoModal() != IDOK) return false;
    request.kind = CGotoDlg::GetCurrentKind();
    for (int kind = 0; kind < 3; ++kind) request.value[kind] = dialog.m_value[kind];
    request.newView = dialog.m_nNewView != 0;
    return true;
}

// Opens another frame on the same document and returns its editor. The result is null if any step
// fails or the new view has no editor yet, so the caller must test it.
CScoreEditor* CLyrano4View::OpenNewView() {
    CLyrano4Doc* doc = GetDocument();
    CDocTemplate* docTemplate = doc ? doc->GetDocTemplate() : nullptr;
    if (!docTemplate) return nullptr;
    CFrameWnd* frame = docTemplate->CreateNewFrame(doc, GetParentFrame());
    if (!frame) return nullptr;
    docTemplate->InitialUpdateFrame(frame, doc);
    auto* view = dynamic_cast<CLyrano4View*>(frame->GetActiveView());
    // A split frame's score is in its lower pane.
    if (view && view->IsUpperPane()) view = view->GetOtherPane();
    return view ? view->GetEditor() : nullptr;
}

// ---- page commands

void CLyrano4View::OnNextPage() {
    if (!m_pEditor) return;
    m_pEditor->NextPageIndex();
    ScrollToCurrentPage();
}

void CLyrano4View::OnPreviousPage() {
    if (!m_pEditor) return;
    m_pEditor->PreviousPageIndex();
    ScrollToCurrentPage();
}

// The callers have tested the editor. The views are updated first, since that sets the scroll
// sizes that the new positions have to fit. Both panes go to the same position, so image and score
// stay side by side.
void CLyrano4View::ScrollToCurrentPage() {
    UpdateAllViews(kHintAll);
    const CPoint origin = m_pEditor->GetPageOriginByIndex();
    ScrollVert(SB_THUMBTRACK, origin.y);
    ScrollHorz(SB_THUMBTRACK, origin.x);
    if (CScrollZoomView* other = GetOtherPaneView()) {
        other->ScrollVert(SB_THUMBTRACK, origin.y);
        other->ScrollHorz(SB_THUMBTRACK, origin.x);
    }
}

void CLyrano4View::OnUndoRedo(bool undo) {
    CLyrano4Doc* doc = GetDocument();
    if (!doc) return;
    // Text entry is closed first, so that no open text refers to objects that the step may remove
    // or replace.
    if (m_pEditor && m_pEditor->HasTextEditor()) m_pEditor->EndTextEdit(false);
    CUndoList* steps = doc->GetUndoList();
    // When there was no step to take, the score is unchanged and the costly new layout is skipped.
    if (!(undo ? steps->Undo() : steps->Redo())) return;
    UpdateScoreAfterUndo(doc);
}
