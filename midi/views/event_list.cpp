/*
 * Joins one track of the model to a grid of its events and turns the form's commands into calls on
 * the two. The constructor maps the commands as lambdas, OnCreate puts the grid where the layout
 * has its item, and OnInitialUpdate sizes it, gives it its columns and fills it. Later changes
 * come in through Update, which rebuilds the rows, scrolls, or moves on to another track. The
 * selection is held both in the grid and in the model, and hint code 10 tells views that it has
 * changed. Delete, cut and paste run through RunEdit, which prepares the grid first.
 */
#include "midi/views/event_list.h"

#include <algorithm>
#include <functional>

#include "midi/model/clipboard.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/midi_view_base.h"
#include "midi/views/midi_view_hooks.h"
#include "operations/undo_list.h"
#include "platform/app_utils.h"
#include "platform/controls.h"
#include "platform/frame.h"

IMPLEMENT_DYNCREATE(CMidiEventList, CMidiFormView)

namespace {

constexpr COLORREF kBackground = RGB(255, 235, 245);
// The header frames of the ten columns, in column order.
constexpr int kHeaderFrames[CMidiEventListBox::kColumns] = {20907, 20908, 20909, 20910, 20911,
                                                            20912, 20927, 20929, 20931, 20933};
// The sixth entry of kHeaderFrames, so column 5 counted from 0; LayOut stretches this frame to the
// right edge of the view.
constexpr int kLastShownHeader = 20912;
// The filter bits of the five boxes.
constexpr std::uint32_t kFilterBits[] = {CMidiEventListBox::kNotesOn, CMidiEventListBox::kNotesOff,
                                         CMidiEventListBox::kControlBits, CMidiEventListBox::kMeta,
                                         CMidiEventListBox::kSysEx};

}  // namespace

CMidiEventList::CMidiEventList() : CMidiFormView(kLayout) { MapCommands(); }

// The base goes first because it creates the window that becomes the grid's parent. The grid takes
// the rectangle of its layout item, or a fixed one when the layout or the item is missing.
// Returning -1 makes the creation of the whole view fail.
int CMidiEventList::OnCreate(LPCREATESTRUCT cs) {
    if (CMidiFormView::OnCreate(cs) == -1) return -1;
    const ly::DialogTemplate* layout = GetLayout();
    const ly::DialogItemTemplate* item =
        layout ? layout->Item(static_cast<int>(CMidiEventListBox::kId)) : nullptr;
    const CRect r = item ? MapLayoutRect(item->x, item->y, item->cx, item->cy) : CRect(0, 70, 546, 400);
    if (!m_grid.Create(r, this)) return -1;
    return 0;
}

void CMidiEventList::OnInitialUpdate() {
    if (CMidi* midi = GetMidi()) {
        // A stored command outside the snap range is ignored. This calls OnSnapTo and not OnSnap,
        // which would go on to snap the selected events.
        if (midi->GetSnapCommand() >= static_cast<std::int32_t>(kFirstSnap) &&
            midi->GetSnapCommand() <= static_cast<std::int32_t>(kLastSnap))
            OnSnapTo(static_cast<UINT>(midi->GetSnapCommand()));
        // Set before the grid is given its mode below, so that data without a score starts out in
        // mode 1.
        if (!midi->GetScore()) SetTimeMode(1);
    }
    m_grid.SetMode(GetTimeMode());
    m_grid.SetTrack(m_pTrack);
    CMidiFormView::OnInitialUpdate();
    SetBackground(kBackground);
    LayOut();
    m_grid.CreateGraphics();
    SetColumnRects();
    // Box number id - kFirstFilter belongs to the entry of kFilterBits at the same index. A box is
    // checked when at least one of its bits is in the grid's filter.
    for (UINT id = kFirstFilter; id <= kLastFilter; ++id)
        CheckDlgButton(static_cast<int>(id), (m_grid.GetFilter() & kFilterBits[id - kFirstFilter]) ? 1 : 0);
    CheckDlgButton(kScrollWhenPlaying, m_bScrollWhenPlaying ? 1 : 0);
    m_grid.RebuildRows();
}

// The header frames of the form decide where the columns are: a frame's screen rectangle is
// converted to the grid's client coordinates. A missing frame, or a grid without a window, leaves
// the column as it was.
void CMidiEventList::SetColumnRects() {
    for (int i = 0; i < CMidiEventListBox::kColumns; ++i) {
        CWnd* frame = GetDlgItem(kHeaderFrames[i]);
        if (!frame || !m_grid.m_hWnd) continue;
        CRect r;
        frame->GetWindowRect(&r);
        m_grid.ScreenToClient(&r);
        m_grid.SetColumnRect(i, r);
    }
    // LayOut may already have widened the frame of column 5 to the edge of the view, so its right
    // side is set back to where column 6 begins. The loop must have set both rectangles before
    // this.
    CRect fifth = m_grid.GetColumnRect(5);
    fifth.right = m_grid.GetColumnRect(6).left;
    m_grid.SetColumnRect(5, fifth);
}

// Keeps the top left corners of the grid and of the last header and moves their free edges to the
// client area's. Sizes stop at 0 when the view is smaller than those corners. OnSize can come
// before the windows exist, hence the test at the top.
void CMidiEventList::LayOut() {
    if (!m_bBackground || !m_grid.m_hWnd) return;
    CRect client, grid;
    GetClientRect(&client);
    m_grid.GetWindowRect(&grid);
    ScreenToClient(&grid);
    m_grid.MoveWindow(grid.left, grid.top, std::max(0, client.right - grid.left),
                      std::max(0, client.bottom - grid.top), TRUE);
    if (CWnd* last = GetDlgItem(kLastShownHeader)) {
        CRect r;
        last->GetWindowRect(&r);
        ScreenToClient(&r);
        last->MoveWindow(r.left, r.top, std::max(0, client.right - r.left), r.Height(), TRUE);
    }
}

void CMidiEventList::OnSize(UINT type, int cx, int cy) {
    CMidiFormView::OnSize(type, cx, cy);
    LayOut();
}

// A click on the form itself clears the selection in the model first; the grid then copies the
// empty selection from there, so the two agree.
void CMidiEventList::OnLButtonDown(UINT flags, CPoint point) {
    if (CMidi* midi = GetMidi()) {
        midi->DeselectAll(true);
        m_grid.TakeOverModelSelection();
    }
    CMidiFormView::OnLButtonDown(flags, point);
}

// ---------------------------------------------------------------- track and updates

void CMidiEventList::SetTrack(CMidiTrack* track) {
    // True applies an open edit, as the Apply command does. It has to happen while the grid and
    // m_pTrack still have the old track, to which the edit belongs.
    m_grid.EndEdit(true);
    m_pTrack = track;
    m_grid.SetTrack(track);
    RefreshTitle();
    Update(nullptr, 0, nullptr);
}

void CMidiEventList::RefreshTitle() {
    if (ly::IMidiDocument* document = GetMidiDocument())
        document->SetFrameTitleSuffix(this, m_pTrack ? m_pTrack->GetDisplayName(false) : std::string());
}

void CMidiEventList::Rebuild() {
    m_grid.SetMode(GetTimeMode());
    m_grid.RebuildRows();
}

void CMidiEventList::Update(CView* sender, int code, CHint* hint) {
    switch (code) {
        case 0:
            Rebuild();
            break;
        case kHintPlayTime:
            // A hint of another type, or none, gives a null cast and is ignored. The position is
            // asked for the track's own part, since parts may start at different times.
            if (auto* time = dynamic_cast<CPlayTimeHint*>(hint); time && m_bScrollWhenPlaying && m_pTrack)
                m_grid.ScrollToTick(time->GetPartPosition(m_pTrack->GetPart()));
            break;
        case kHintTrackRemoving: {
            auto* removed = dynamic_cast<CMidiTrackRemoveHint*>(hint);
            CMidi* midi = GetMidi();
            if (!removed || removed->GetTrack() != m_pTrack || !midi) break;
            // The neighbour is looked up from the track that is going, so this must happen before
            // m_pTrack changes. The next track is preferred, then the previous one.
            CMidiTrack* next = midi->GetNextTrack(m_pTrack);
            if (!next) next = midi->GetPrevTrack(m_pTrack);
            // False drops an open edit: its event goes with the track. It comes before SetTrack,
            // which would otherwise apply it.
            m_grid.EndEdit(false);
            if (!next) {
                m_pTrack = nullptr;
                m_grid.SetTrack(nullptr);
                m_grid.RebuildRows();
                // Posted, not sent, so that the frame closes after this notification has returned
                // and not while it is still running.
                if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE);
                break;
            }
            SetTrack(next);
            break;
        }
        case kHintTrackRemoved:
        case kHintTrackInserted:
            RefreshTitle();
            break;
        case 10:
            // The new model selection is read before the rows are rebuilt.
            m_grid.TakeOverModelSelection();
            Rebuild();
            break;
        case kHintSynchronize: {
            auto* sync = dynamic_cast<CSynchronizeHint*>(hint);
            CMidi* midi = GetMidi();
            // Ticks count within a part, so a tick from another part would scroll to the wrong
            // place.
            if (sync && midi && m_pTrack && sync->GetTick() >= 0 &&
                sync->GetPart() == midi->GetPartIndex(m_pTrack->GetPart()))
                m_grid.ScrollToTick(sync->GetTick());
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------- commands

std::array<std::string, 6> CMidiEventList::HeaderTexts() const {
    std::array<std::string, 6> texts;
    for (int i = 0; i < 6; ++i) {
        CString text;
        GetDlgItemText(static_cast<int>(kFirstHeader) + i, text);
        texts[static_cast<std::size_t>(i)] = text;
    }
    return texts;
}

// The rows selected in the grid must be in the model before CopyTrack, which copies from there.
// When it fails the system clipboard gets no new text; with no text for the rows, the copy still
// counts as done.
bool CMidiEventList::CopyRows() {
    m_grid.PutSelectionIntoModel();
    if (!CopyTrack()) return false;
    const std::string text = m_grid.SelectionText(HeaderTexts());
    if (!text.empty()) SetClipboardText(CString(text));
    return true;
}

void CMidiEventList::OnPage(bool next) {
    CMidi* midi = GetMidi();
    if (!midi || !m_pTrack) return;
    CMidiTrack* track = next ? midi->GetNextTrack(m_pTrack) : midi->GetPrevTrack(m_pTrack);
    // Past either end the pages wrap round.
    if (!track) {
        // Forward wraps to the first track. Backward there is no direct way to the last, so the
        // loop walks them: with tracks A, B and C, going back from A passes through A and B and
        // ends on C.
        track = next ? midi->GetFirstTrack() : nullptr;
        if (!next)
            for (CMidiTrack* t = midi->GetFirstTrack(); t; t = midi->GetNextTrack(t)) track = t;
    }
    if (track) SetTrack(track);
}

void CMidiEventList::OnFilter(UINT id) {
    // The IDs from kFirstFilter to kLastFilter index kFilterBits directly: 20922 gives index 2,
    // kControlBits. A checked box adds its bits, a cleared one removes them, and the other boxes'
    // bits stay.
    const std::uint32_t bits = kFilterBits[id - kFirstFilter];
    const std::uint32_t filter = m_grid.GetFilter();
    m_grid.SetFilter(IsDlgButtonChecked(static_cast<int>(id)) ? filter | bits : filter & ~bits);
    m_grid.RebuildRows();
}

// PrepareForCommand may refuse, and then STEP does not run. While the grid is busy the Apply and
// Cancel commands do nothing, so the step's own notifications cannot end an edit through them.
void CMidiEventList::RunEdit(const std::function<void()>& step) {
    if (!ShowsWrittenTimes() || !m_grid.PrepareForCommand()) return;
    m_grid.SetRedraw(false);
    m_grid.SetBusy(true);
    step();
    m_grid.SetBusy(false);
    m_grid.SetRedraw(true);
}

std::int32_t CMidiEventList::InsertionTick() const {
    const CMidiTrackEvent* at = m_grid.GetInsertionEvent();
    // A written tick below 0 is raised to 0, so nothing is pasted before the start.
    return at ? std::max(0, at->GetWrittenTick()) : 0;
}

// The choice of the snap value takes effect even when nothing is selected or the performed times
// are shown; the events are moved only after the tests that follow.
void CMidiEventList::OnSnap(UINT id) {
    OnSnapTo(id);
    if (!ShowsWrittenTimes() || !m_pTrack || !m_pTrack->IsAnySelected()) return;
    if (!m_grid.PrepareForCommand()) return;
    m_grid.SetRedraw(false);
    SnapTrack(GetSnapTicks());
    m_grid.SetRedraw(true);
}

void CMidiEventList::OnDeleteWholeTrack() {
    // The frame is fetched before the deletion, which can change this view through Update. It is
    // closed only when the track was really deleted.
    CFrameWnd* frame = GetParentFrame();
    m_grid.EndEdit(false);
    if (DeleteWholeTrack() && frame) frame->PostMessage(WM_CLOSE);
}

void CMidiEventList::MapCommands() {
    // Captured by value in the lambdas below, because these locals are gone when a command
    // arrives; the answer itself is worked out anew at each call.
    const auto written = [this] { return ShowsWrittenTimes(); };
    const auto withRows = [this, written](CCmdUI* ui) {
        ui->Enable(written() && m_grid.GetSelCount() > 0 ? TRUE : FALSE);
    };
    const auto canPaste = [written](CCmdUI* ui) {
        const CMidiClipboard* clipboard = ly::GetMidiClipboard();
        ui->Enable(written() && clipboard && !clipboard->IsEmpty() ? TRUE : FALSE);
    };
    MapCommand(kPrevPage, [this] { OnPage(false); });
    MapCommand(kNextPage, [this] { OnPage(true); });
    MapUpdateUI(kPrevPage, [this](CCmdUI* ui) {
        const CMidi* midi = GetMidi();
        ui->Enable(midi && m_pTrack && midi->GetPrevTrack(m_pTrack) ? TRUE : FALSE);
    });
    MapUpdateUI(kNextPage, [this](CCmdUI* ui) {
        const CMidi* midi = GetMidi();
        ui->Enable(midi && m_pTrack && midi->GetNextTrack(m_pTrack) ? TRUE : FALSE);
    });
    MapCommand(CMidiEventListBox::kNewEvent, [this] { m_grid.InsertNewEvent(); });
    // The button does what Delete does: nothing while the performed times are shown.
    MapCommand(kDeleteButton, [this] { RunEdit([this] { DeleteTrack(); }); });
    MapCommand(kDelete, [this] { RunEdit([this] { DeleteTrack(); }); });
    MapUpdateUI(kDelete, withRows);
    for (UINT id : {CMidiEventListBox::kApply, CMidiEventListBox::kCancel})
        MapCommand(id, [this, id] {
            // Without an edited event there is nothing to end, and a busy grid is in the middle of
            // RunEdit.
            if (!m_grid.GetEditedEvent() || m_grid.IsBusy()) return;
            m_grid.SetRedraw(false);
            m_grid.EndEdit(id == CMidiEventListBox::kApply);
            m_grid.SetRedraw(true);
        });
    MapCommandRange(kFirstFilter, kLastFilter, [this](UINT id) { OnFilter(id); });
    MapCommand(kScrollWhenPlaying,
               [this] { m_bScrollWhenPlaying = IsDlgButtonChecked(kScrollWhenPlaying) != 0; });
    MapCommand(kCopy, [this] { CopyRows(); });
    MapUpdateUI(kCopy, [this](CCmdUI* ui) { ui->Enable(m_grid.GetSelCount() > 0 ? TRUE : FALSE); });
    MapCommand(kCut, [this] { RunEdit([this] { CutTrack(); }); });
    MapUpdateUI(kCut, withRows);
    MapCommand(kPaste, [this] {
        if (!ShowsWrittenTimes()) return;
        // Read before RunEdit prepares the grid, so that the paste goes to the row that was edited
        // or had the caret when the command came.
        const std::int32_t tick = InsertionTick();
        RunEdit([this, tick] { PasteTrack(tick); });
    });
    MapUpdateUI(kPaste, canPaste);
    MapCommand(kPasteSpecial, [this] {
        if (!ShowsWrittenTimes()) return;
        const std::int32_t tick = InsertionTick();
        RunEdit([this, tick] { PasteSpecialTrack(tick, this); });
    });
    MapUpdateUI(kPasteSpecial, canPaste);
    MapCommand(kVelocityDuration, [this] { RunEdit([this] { VelocityDurationTrack(this); }); });
    MapUpdateUI(kVelocityDuration, withRows);
    MapCommand(kSelectAll, [this] {
        m_grid.SelectAllRows();
        // SelectAllRows is followed by an explicit code 10, so that the other views take the
        // selection over.
        if (ly::IMidiDocument* document = GetMidiDocument())
            document->UpdateOtherMidiViews(this, 10, nullptr);
    });
    MapCommand(kDeleteTrack, [this] { OnDeleteWholeTrack(); });
    MapUpdateUI(kDeleteTrack, [this](CCmdUI* ui) {
        const CMidiPart* part = m_pTrack ? m_pTrack->GetPart() : nullptr;
        ui->Enable(part && part->IsTrackRemovable(m_pTrack) ? TRUE : FALSE);
    });
    MapCommandRange(kFirstSnap, kLastSnap, [this](UINT id) { OnSnap(id); });
    MapCommand(kFileSettings, [this] {
        const auto hooks = ly::GetMidiViewHooks();
        CMidiPart* part = m_pTrack ? m_pTrack->GetPart() : nullptr;
        // The hook fills VALUES and returns true to have them applied; false leaves the file
        // settings as they are.
        if (!part || !hooks || !hooks->fileSettings) return;
        MidiFileSettings values;
        if (hooks->fileSettings(*part, m_pTrack, this, values))
            ApplyMidiFileSettings(*part, m_pTrack, values);
    });
    // One pass for undo and one for redo. The plain command and the list command share an update
    // handler and differ in the last argument of OnUndoCommand.
    for (const bool redo : {false, true}) {
        MapCommand(redo ? kRedo : kUndo, [this, redo] { OnUndoCommand(this, redo, false); });
        MapCommand(redo ? kRedoList : kUndoList, [this, redo] { OnUndoCommand(this, redo, true); });
        for (const UINT id : {redo ? kRedo : kUndo, redo ? kRedoList : kUndoList})
            MapUpdateUI(id, [this, redo](CCmdUI* ui) { OnUpdateUndoCommand(ui, redo); });
    }
    // The grid's changed selection reaches the other views.
    MapControl(CMidiEventListBox::kSelChange, CMidiEventListBox::kId, [this] {
        if (ly::IMidiDocument* document = GetMidiDocument())
            document->UpdateOtherMidiViews(this, 10, nullptr);
    });
}

// Runs before the view's own handlers, which would otherwise copy, cut or paste rows while the
// user is typing in a cell.
BOOL CMidiEventList::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The clipboard commands go to an edit that has the focus (an editor of the grid).
    if (nID == kCopy || nID == kCut || nID == kPaste) {
        // FromHandlePermanent finds only windows that the program has wrapped itself, so a foreign
        // or plain window gives null and the command goes on to the view.
        const HWND focus = ::GetFocus();
        auto* edit =
            focus && focus != m_hWnd ? dynamic_cast<CEdit*>(CWnd::FromHandlePermanent(focus)) : nullptr;
        if (edit) {
            if (nCode == CN_UPDATE_COMMAND_UI) {
                if (pExtra) static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
                return TRUE;
            }
            // With pHandlerInfo set, the framework is only asking whether a handler exists. The
            // answer is TRUE, but the edit must not act on it.
            if (nCode == CN_COMMAND && !pHandlerInfo) {
                if (nID == kCopy) edit->Copy();
                if (nID == kCut) edit->Cut();
                if (nID == kPaste) edit->Paste();
            }
            return TRUE;
        }
    }
    return CMidiFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
