// The overview's mouse: the row headers select a track, open a piano roll on it or its
// properties; a note is dragged by its start, its end or as a whole, in time and, moved, in
// pitch within its row. Every drag is one undo step.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "midi/conversion/notation_from_midi.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/playback.h"
#include "midi/views/midi_overview.h"
#include "midi/views/midi_track_dialog.h"
#include "midi/views/midi_view_hooks.h"
#include "midi/views/view_helpers.h"
#include "operations/edit_transaction.h"
#include "platform/cursor.h"

using midiview::UpdateAll;

namespace {

// The velocity belonging to the time mode. StartDrag and EndDrag both read it through here, so the
// value at the press is compared with its own kind.
std::int32_t VelocityOf(const CMidiNote* note, int mode) {
    return mode == kModeWritten ? note->GetWrittenOnVelocity() : note->GetOnVelocity();
}

}  // namespace

int CMidiOverView::OnCreate(LPCREATESTRUCT cs) {
    if (CMidiViewBase::OnCreate(cs) == -1) return -1;
    // The hooks are optional, both the set as a whole and each function in it.
    if (const auto hooks = ly::GetMidiViewHooks(); hooks && hooks->closeTaskWindow) hooks->closeTaskWindow();
    return 0;
}

void CMidiOverView::SelectInRect(const CRect& pixels) {
    if (!m_pPart) return;
    // Clears the selection of all parts, not just the one shown, before the base handles the
    // rectangle.
    if (CMidi* midi = GetMidi()) midi->DeselectAll(true);
    CMidiViewBase::SelectInRect(pixels);
}

// A result of 0 or more also guarantees that m_pPart is set and the row is a valid track index;
// the click handlers use both without testing again.
int CMidiOverView::HeaderRowAt(CPoint p) const {
    if (IsZoomMode() || IsDragging() || !m_pPart || p.x >= m_nLeftBand || p.y <= m_nTopBand) return -1;
    const int row = RowAtY(p.y);
    return row >= 0 && row < m_pPart->GetTrackCount() ? row : -1;
}

// ---------------------------------------------------------------- cursor

BOOL CMidiOverView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    // TRUE ends the cursor handling, so the drag's cursor stays whatever the mouse passes over.
    if (IsDragging()) return TRUE;
    return CMidiViewBase::OnSetCursor(wnd, hitTest, message);
}

void CMidiOverView::HoverAt(CPoint p) {
    // A new search would replace m_pHovered and m_nHoverEdge, which the running drag still reads.
    if (m_bDragging) return;
    CMidiViewBase::HoverAt(p);
    if (m_pHovered && (m_nHoverEdge == kEdgeTop || m_nHoverEdge == kEdgeBottom)) {
        // StartDrag chooses the operation from this edge, so a press near the top or bottom moves
        // the note; the cursor is set again to match.
        m_nHoverEdge = kEdgeInside;
        ::SetCursor(::LoadCursor(nullptr, CursorForEdge(kEdgeInside)));
    }
}

// ---------------------------------------------------------------- header clicks

void CMidiOverView::OnLButtonDblClk(UINT flags, CPoint point) {
    const int row = HeaderRowAt(point);
    if (row < 0) {
        CMidiViewBase::OnLButtonDblClk(flags, point);
        return;
    }
    CMidiTrack* track = m_pPart->GetTrack(row);
    // The first click of the pair has already selected the whole track on its button release; that
    // is taken back before the piano roll opens.
    track->DeselectAll(true);
    UpdateAll(GetMidiDocument(), 10);
    CMidi* midi = GetMidi();
    if (const auto hooks = ly::GetMidiViewHooks(); midi && hooks && hooks->openMidiView)
        hooks->openMidiView(*midi, 0, m_pPart, track);
}

void CMidiOverView::OnRButtonUp(UINT flags, CPoint point) {
    const int row = HeaderRowAt(point);
    if (row < 0) {
        CMidiViewBase::OnRButtonUp(flags, point);
        return;
    }
    CMidiTrackDialog dialog(this);
    dialog.m_pTrack = m_pPart->GetTrack(row);
    dialog.DoModal();
}

// ---------------------------------------------------------------- dragging notes

CRect CMidiOverView::DragRect(std::int32_t start, std::int32_t end) const {
    // Accepts the two ticks in either order and returns a normalised rectangle.
    return CRect(std::min(start, end), m_nDragTop, std::max(start, end), m_nDragBottom);
}

void CMidiOverView::OnLButtonDown(UINT flags, CPoint point) {
    // The base sees the press only when no drag began, so its own handling cannot run alongside
    // one.
    if (StartDrag(point)) return;
    CMidiViewBase::OnLButtonDown(flags, point);
}

// All tests come before the first change of state, so a false return leaves everything as it was
// for the base. It needs a hovered note on an editable track, written times and a transaction to
// record in.
bool CMidiOverView::StartDrag(CPoint point) {
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!m_pHovered || m_nHoverEdge == 0 || !ShowsWrittenTimes() || IsShuttleOn() || IsZoomMode() ||
        m_bDragging || !transaction)
        return false;
    CMidiNote* note = NoteCast(m_pHovered->GetEvent());
    const CMidiTrack* track = note ? note->GetTrack() : nullptr;
    if (!note || note->GetStatusField() != kStatusNoteOn || !track || !track->IsEditable()) return false;
    std::int32_t operation = 0;
    switch (m_nHoverEdge) {
        case kEdgeLeft:
            operation = kUndoNoteStart;
            break;
        case kEdgeTop:
        case kEdgeBottom:
            operation = kUndoVelocity;
            break;
        case kEdgeRight:
            operation = kUndoNoteDuration;
            break;
        case kEdgeInside:
            operation = kUndoMoveNote;
            break;
        default:
            return false;
    }
    // The whole tie chain is dragged by its head: a press on a later piece switches to the head's
    // rectangle if this view shows one. The grab offsets are measured from that rectangle.
    CMidiNote* head = note->GetTieHead();
    if (CMidiRect* rect = FindEventRectForView(head, this)) m_pHovered = rect;
    m_dragStart = m_dragLast = point;
    const CRect bounds = m_pHovered->ModelBounds();
    const CRect pixels = RectToPixels(bounds);
    m_nGrabX = point.x - pixels.left;
    m_nGrabY = point.y - pixels.top;
    m_nDragTop = bounds.top;
    m_nDragBottom = bounds.bottom;
    m_nOperation = operation;
    m_step.Begin(*transaction, operation, track);
    m_pDragged = head;
    const int mode = GetTimeMode();
    m_nPressKey = head->GetKey();
    m_nPressVelocity = VelocityOf(head, mode);
    const std::int32_t s = head->GetTickOf(mode);
    const std::int32_t d = head->GetTiedDuration(mode);
    // The moving end goes into m_nCurrentTick and the fixed one into m_nOppositeTick. For a note
    // at 480 lasting 240, dragging its end gives 720 and 480; dragging its start or the whole note
    // gives 480 and 720.
    if (operation == kUndoNoteDuration) {
        m_nStartTick = m_nCurrentTick = s + d;
        m_nOppositeTick = s;
    } else {
        m_nStartTick = m_nCurrentTick = s;
        m_nOppositeTick = s + d;
    }
    m_bDragging = true;
    // No outline is on the screen yet, so the first feedback passes an empty old rectangle.
    m_bFirstMove = true;
    // With the capture, moves and the release arrive even when the mouse leaves the window.
    SetCapture();
    SetTipText(CString(), false);
    SetTimer(kAutoScrollTimer, 0, nullptr);
    return true;
}

void CMidiOverView::OnMouseMove(UINT flags, CPoint point) {
    if (m_bDragging && m_pDragged && m_pHovered)
        MoveDrag(point);
    else if (!m_bDragging && !m_pHovered)
        SetTipText(CString(), false);
    CMidiViewBase::OnMouseMove(flags, point);
}

// Pitch is changed in the model during the drag, unlike time, which is only outlined until
// EndDrag. True also covers the cases where nothing had to change.
bool CMidiOverView::MovePitch(CPoint p) {
    CMidiNote* note = m_pDragged;
    CMidiTrack* track = note->GetTrack();
    CEditTransaction* edits = m_step.Notes(GetMidi());
    if (!track || !edits) return true;
    const int row = m_pPart ? m_pPart->GetTrackIndex(track) : -1;
    const int key = Clamp7Bit(KeyAt(row, p.y));
    if (key == note->GetKey()) return true;
    // The mouse must be nearest to the new key's line, not to a neighbour's.
    const int here = std::abs(p.y - KeyY(row, key));
    // KeyAt rounds down, so the upper half of a key's band lies nearer the next line. At 16 pixels
    // per key, 12 pixels above a line is only 4 from the next and the key waits; 6 pixels above,
    // it is taken.
    if (std::abs(p.y - KeyY(row, key + 1)) < here || std::abs(p.y - KeyY(row, key - 1)) < here) return true;
    note->ChangeKey(*edits, key);
    // For a linked track the score is not touched here; EndDrag brings it up to date once.
    if (CMidiMeasure* measure = note->GetMeasure(); measure && !track->IsLinked()) {
        measure->FlushUpdates(false);
        measure->MarkChanged(true);
    }
    if (CMidiPlayback* playback = CMidiPlayback::Instance())
        playback->PreviewNote(key, note->GetDuration(kModeWritten) / 2, note->GetInstrument(), false);
    UpdateAll(GetMidiDocument());
    // The update can replace or drop the hovered rectangle, so it is tested again before use.
    if (!m_pHovered) {
        // The note is no longer shown: the drag ends here.
        if (CMidi* midi = GetMidi())
            if (CEditTransaction* transaction = midi->GetTransaction()) {
                m_step.EndDirect();
                transaction->End();
            }
        ClearDrag();
        return false;
    }
    // The new key can change the track's range and with it the row's scale, so the outline's
    // height is read afresh.
    const CRect bounds = m_pHovered->ModelBounds();
    m_nDragTop = bounds.top;
    m_nDragBottom = bounds.bottom;
    // Pending painting is finished before the next outline is drawn, and that outline then starts
    // without an old one to erase.
    if (m_hWnd) UpdateWindow();
    m_bFirstMove = true;
    return true;
}

void CMidiOverView::MoveDrag(CPoint point) {
    const CSize delta = GetAutoScroll(point.x, point.y);
    CPoint p = point;
    // Takes the scrolled distance off the point before it is converted to a tick.
    p.Offset(-delta.cx, -delta.cy);
    CMidiNote* note = m_pDragged;
    switch (m_nOperation) {
        case kUndoNoteStart: {
            std::int32_t w = std::max(0, SnapTick(PixelToPoint(p.x, p.y).x, m_nStartTick));
            // The start may not reach the end: for a note from 480 to 720, a snapped 720 is
            // dropped and the last valid tick stays.
            if (w >= m_nOppositeTick) w = m_nCurrentTick;
            DrawDragFeedback(m_bFirstMove ? CRect() : DragRect(m_nCurrentTick, m_nOppositeTick),
                             DragRect(w, m_nOppositeTick), delta.cx, delta.cy);
            m_nCurrentTick = w;
            break;
        }
        case kUndoNoteDuration: {
            std::int32_t w = SnapTick(PixelToPoint(p.x, p.y).x, m_nStartTick);
            // The mirror case: an end at or before the start keeps the last valid tick, so the
            // length stays above zero.
            if (w <= m_nOppositeTick) w = m_nCurrentTick;
            DrawDragFeedback(m_bFirstMove ? CRect() : DragRect(m_nOppositeTick, m_nCurrentTick),
                             DragRect(m_nOppositeTick, w), delta.cx, delta.cy);
            m_nCurrentTick = w;
            break;
        }
        case kUndoMoveNote: {
            // After false the drag is already cleared, so nothing below may run.
            if (!MovePitch(p)) return;
            // A move is held only at the start of the music, so that a note can move by more than
            // its own length.
            const std::int32_t length = m_nOppositeTick - m_nStartTick;
            // Subtracting the grab offset snaps the note's start, not the mouse position, so the
            // note does not jump to the cursor.
            const std::int32_t w =
                std::max(0, SnapTick(PixelToPoint(p.x - m_nGrabX, p.y - m_nGrabY).x, m_nStartTick));
            DrawDragFeedback(m_bFirstMove ? CRect() : DragRect(m_nCurrentTick, m_nCurrentTick + length),
                             DragRect(w, w + length), delta.cx, delta.cy);
            m_nCurrentTick = w;
            break;
        }
        case kUndoVelocity: {
            CEditTransaction* edits = m_step.Notes(GetMidi());
            if (!edits) break;
            const std::int32_t v = VelocityOf(note, GetTimeMode());
            // Measured from the previous point, not from the press, as each step is applied at
            // once. Moving up from y 100 to 97 turns velocity 64 into 67, or into 61 by the bottom
            // edge.
            const int change = m_dragLast.y - p.y;
            const std::int32_t wanted = Clamp7Bit(v + (m_nHoverEdge == kEdgeBottom ? -change : change));
            if (wanted != v) {
                note->ChangeVelocity(*edits, wanted);
                if (CMidiMeasure* measure = note->GetMeasure(); measure && !note->GetTrack()->IsLinked()) {
                    measure->FlushUpdates(false);
                    measure->MarkChanged(true);
                }
                UpdateAll(GetMidiDocument());
            }
            break;
        }
        default:
            break;
    }
    m_dragLast = p;
    m_bFirstMove = false;
}

// Header clicks act on the release, and only when no note was being dragged.
void CMidiOverView::OnLButtonUp(UINT flags, CPoint point) {
    KillTimer(kAutoScrollTimer);
    if (m_bDragging) {
        EndDrag();
        return;
    }
    const int row = HeaderRowAt(point);
    if (row < 0) {
        CMidiViewBase::OnLButtonUp(flags, point);
        return;
    }
    if (CMidi* midi = GetMidi()) midi->DeselectAll(true);
    m_pPart->GetTrack(row)->SelectAll(true);
    UpdateAll(GetMidiDocument(), 10);
}

// The order matters: the direct step is closed, the time edit and any notation update go into the
// transaction, and only then is it ended. ClearDrag comes last because m_pDragged and m_nOperation
// are needed until then.
void CMidiOverView::EndDrag() {
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    CMidiNote* note = m_pDragged;
    if (midi) midi->DeselectAll(true);
    m_step.EndDirect();
    // The tick reached by the outline is written to the note only here.
    bool changed = ApplyEventEdit(note, m_nOperation, m_nCurrentTick);
    // A key or velocity changed while dragging counts too, and reaches the notation.
    if (!changed && note && transaction &&
        (note->GetKey() != m_nPressKey || VelocityOf(note, GetTimeMode()) != m_nPressVelocity)) {
        CMidiTrack* track = note->GetTrack();
        if (track && track->IsLinked()) {
            // A tied note can span several bars, so the measures of the whole chain are passed on
            // to the score.
            std::vector<CMidiMeasure*> measures;
            CollectTiedMeasures(note, measures);
            UpdateScoreFromMidiMeasures(measures, *transaction);
            if (CMidiPart* part = track->GetPart()) part->RelayoutScorePart();
        } else {
            note->RebindInstrument(*transaction);
        }
        changed = true;
    }
    if (transaction) transaction->End();
    // A press that changed nothing counts as a click: it selects the note and puts the play start
    // at its beginning.
    if (!changed && note) {
        note->Select();
        SetPlayStartAt(note->GetTickOf(GetTimeMode()));
    }
    ClearDrag();
    UpdateAll(GetMidiDocument());
}

void CMidiOverView::ClearDrag() {
    // Both callers have already ended the step, so EndDirect must tolerate a second call.
    m_step.EndDirect();
    m_bDragging = false;
    m_pDragged = nullptr;
    m_nOperation = 0;
    KillTimer(kAutoScrollTimer);  // a drag ended early leaves no scrolling behind
    // Releasing the capture can send a message back to this window at once, so the drag state is
    // reset first; a capture held by another window is left alone.
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}
