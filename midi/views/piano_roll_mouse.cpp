// The piano roll's mouse: dragging a note's start, end, velocity or place and a program change
// along the ruler, drawing a new note with the right button, sounding keys on the keyboard, and
// the cursors over the black keys and the markers. Every drag is one undo step.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "midi/conversion/notation_from_midi.h"
#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/playback.h"
#include "midi/views/midi_pch_rect.h"
#include "midi/views/piano_roll.h"
#include "midi/views/view_helpers.h"
#include "operations/edit_transaction.h"
#include "platform/cursor.h"
#include "score/midi_instrument.h"

using midiview::IsBlackKey;
using midiview::Trunc;
using midiview::UpdateAll;

namespace {

constexpr int kKeyUnits = CMidiPianoRoll::kKeyUnits;
// Rows count downwards from the highest key, so row 0 is kTopKey and the row of a key is kTopKey
// minus the key.
constexpr int kTopKey = CMidiPianoRoll::kKeys - 1;

// The model rows of KEY.
int KeyTop(int key) { return (kTopKey - key) * kKeyUnits; }

// The velocity of NOTE in the time mode.
std::int32_t VelocityOf(const CMidiNote* note, int mode) {
    // Only kModeWritten reads the written velocity; every other mode takes the one from
    // GetOnVelocity(). Drags compare and change velocities through this, so both sides of a
    // comparison must use the same mode.
    return mode == kModeWritten ? note->GetWrittenOnVelocity() : note->GetOnVelocity();
}

}  // namespace

// The gate for every drag and new note. The track is tested first, so callers that passed it may
// use m_pTrack without a test of their own.
bool CMidiPianoRoll::CanEdit() const { return m_pTrack && m_pTrack->IsEditable() && ShowsWrittenTimes(); }

// The feedback rectangle, in model units, between two ticks given in either order: 960 and 480
// give left 480 and right 960, which a new note drawn from right to left needs. The height comes
// from the edit kind and the hovered rectangle, not from the arguments.
CRect CMidiPianoRoll::DragRect(std::int32_t start, std::int32_t end) const {
    CRect model(std::min(start, end), 0, std::max(start, end), 0);
    if (m_nEditKind == kUndoAddNote) {
        // A new note has no rectangle yet, so its row follows from the key under the mouse and is
        // one key high.
        model.top = KeyTop(m_nNewNoteKey);
    } else if (m_pHovered) {
        const CRect bounds = m_pHovered->ModelBounds();
        model.top = bounds.top;
        model.bottom = bounds.bottom;
        return model;
    }
    model.bottom = model.top + kKeyUnits;
    return model;
}

// The pixel box of a program change on the ruler, centred on its tick. Its size is 0.55 of the top
// band and it starts halfway down: a band of 50 gives 27.5, cut to 27, so the box reaches 13
// pixels to each side and from 25 down to 52. KeyboardAndMarkerCursor() uses the same two factors
// for its hit test, so they must change together.
CRect CMidiPianoRoll::MarkerBox(std::int32_t tick) const {
    const double y = m_nTopBand * 0.55 / kKeyUnits;
    const int half = Trunc(y * kKeyUnits) / 2;
    const int x = Trunc(tick * m_dScaleX) + m_nLeftBand - GetScrollPosition().x;
    const int top = Trunc(m_nTopBand * 0.5);
    CRect box(x - half, top, x + half, top + Trunc(y * kKeyUnits));
    // A marker scrolled partly under the keyboard is cut off at the band's edge instead of
    // reaching over the keys.
    box.left = std::max<int>(box.left, m_nLeftBand);
    return box;
}

// ---------------------------------------------------------------- buttons

void CMidiPianoRoll::OnLButtonDown(UINT flags, CPoint point) {
    if (!IsZoomMode()) {
        // A press on an edge that is ready to be dragged belongs to the base class, even when it
        // lies over the keyboard, and sounds no key.
        const bool edge = m_nHorzEdgeDrag >= 0 || m_nVertEdgeDrag >= 0;
        if (point.x < m_nLeftBand && !edge) {
            m_bPreviewing = true;
            m_nPreviewKey = -1;
            PreviewKeyAt(point.x, point.y);
            // The release comes here wherever it happens, so that the key stops.
            SetCapture();
            return;
        }
        // A refused drag falls through to the base class, which then treats the press as an
        // ordinary one.
        if (StartNoteDrag(point)) return;
    }
    CMidiViewBase::OnLButtonDown(flags, point);
}

// Starts a drag of what the mouse is over. True means that the mouse is captured and an undo step
// is open, which EndNoteDrag() closes; on false no step has been opened and the press goes on to
// the base class.
bool CMidiPianoRoll::StartNoteDrag(CPoint point) {
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!m_pHovered || m_nHoverEdge == 0 || !CanEdit() || IsShuttleOn() || m_bNoteDragging || !transaction)
        return false;
    CMidiTrackEvent* event = m_pHovered->GetEvent();
    if (!event) return false;
    const int mode = GetTimeMode();
    if (CMidiNote* note = NoteCast(event); note && note->GetStatusField() == kStatusNoteOn) {
        std::int32_t kind = 0;
        // The edge under the mouse decides what the drag changes. Top and bottom both mean
        // velocity; m_nDragEdge keeps which of them was held, since it sets the direction.
        switch (m_nHoverEdge) {
            case kEdgeLeft:
                kind = kUndoNoteStart;
                break;
            case kEdgeTop:
            case kEdgeBottom:
                kind = kUndoVelocity;
                break;
            case kEdgeRight:
                kind = kUndoNoteDuration;
                break;
            case kEdgeInside:
                kind = kUndoMoveNote;
                break;
            default:
                return false;
        }
        // A note tied over several measures is edited through its first note, so the start and the
        // tied length cover the whole chain. The hovered rectangle moves to the head too, if this
        // view shows it.
        CMidiNote* head = note->GetTieHead();
        if (CMidiRect* rect = FindEventRectForView(head, this)) m_pHovered = rect;
        m_dragStart = m_dragLast = point;
        const CRect bounds = RectToPixels(m_pHovered->ModelBounds());
        // Where inside the rectangle the mouse took hold. A move subtracts it, so that the note
        // does not jump to put its corner under the mouse.
        m_nGrabX = point.x - bounds.left;
        m_nGrabY = point.y - bounds.top;
        m_nEditKind = kind;
        m_nDragEdge = m_nHoverEdge;
        BeginDragStep(*transaction, kind);
        m_pDraggedNote = head;
        m_pDraggedEvent = head;
        // Key and velocity change in the note itself during the drag, so EndNoteDrag() needs these
        // values from the press to see whether anything is different.
        m_nPressKey = head->GetKey();
        m_nPressVelocity = VelocityOf(head, mode);
        const std::int32_t s = head->GetTickOf(mode);
        const std::int32_t d = head->GetTiedDuration(mode);
        // m_nCurrentValue is the end that moves and m_nOtherBound the one that stays. For a note
        // at 480 lasting 240, dragging the duration starts with 720 against a bound of 480; the
        // other kinds start with 480 against 720.
        if (kind == kUndoNoteDuration) {
            m_nCurrentValue = m_nStartValue = s + d;
            m_nOtherBound = s;
        } else {
            m_nCurrentValue = m_nStartValue = s;
            m_nOtherBound = s + d;
        }
    } else if (event->GetStatusField() == kStatusProgramChange && m_nHoverEdge == kEdgeInside) {
        auto* change = dynamic_cast<CMidiProgramChange*>(event);
        if (change && change->HasInstrumentProgramFlag() && midi->GetScore()) {
            // A program change that binds its instrument stays; a press selects it.
            event->Select();
            SetPlayStartAt(event->GetTick());
            if (ly::IMidiDocument* document = GetMidiDocument())
                document->UpdateAllDocumentViews(10, nullptr);
            return false;
        }
        m_dragStart = m_dragLast = point;
        const std::int32_t tick = event->GetTickOf(mode);
        const CRect box = MarkerBox(tick);
        m_nGrabX = point.x - box.left;
        m_nGrabY = point.y - box.top;
        // A marker shares the kind of a note's start. MoveNoteDrag() tells them apart by
        // m_pDraggedNote, which is null for a marker.
        m_nEditKind = kUndoNoteStart;
        transaction->Begin(kUndoNoteStart);
        m_pDraggedNote = nullptr;
        m_pDraggedEvent = event;
        m_nCurrentValue = m_nStartValue = tick;
        // A marker has no end: only the start of the music bounds it.
        m_nOtherBound = 0;
    } else {
        return false;
    }
    m_bNoteDragging = true;
    // No feedback is on the screen yet, so the first move has no old rectangle to take away.
    m_bFirstMove = true;
    SetCapture();
    SetTipText(CString(), false);
    // Windows raises an interval of 0 to its minimum, so the timer fires about as often as timers
    // can.
    SetTimer(kAutoScrollTimer, 0, nullptr);
    return true;
}

void CMidiPianoRoll::OnRButtonDown(UINT flags, CPoint point) {
    if (StartNewNote(point)) return;
    CMidiViewBase::OnRButtonDown(flags, point);
}

// Starts drawing a note without opening an undo step: nothing is inserted before EndNewNote(), so
// until then there is only feedback to remove.
bool CMidiPianoRoll::StartNewNote(CPoint point) {
    // Only in the data area: the keyboard and the ruler hold no notes.
    const bool inData = point.x > m_nLeftBand && point.y > m_nTopBand;
    if (m_pHovered || !CanEdit() || IsZoomMode() || IsShuttleOn() || m_bNoteDragging || !inData) return false;
    // Start and current value begin equal, which EndNewNote() takes as no note, so a plain right
    // click inserts nothing. Snapping can give a tick before the music, hence the limit at 0.
    m_nStartValue = m_nCurrentValue = std::max(0, SnapTick(PixelToPoint(point.x, point.y).x, 0));
    m_nNewNoteKey = Clamp7Bit(KeyAt(point.y));
    m_nEditKind = kUndoAddNote;
    m_nGrabX = m_nGrabY = 0;
    m_pDraggedNote = nullptr;
    m_pDraggedEvent = nullptr;
    m_nOtherBound = 0;
    m_dragStart = m_dragLast = point;
    m_bNoteDragging = true;
    m_bFirstMove = true;
    SetCapture();
    SetTipText(CString(), false);
    SetTimer(kAutoScrollTimer, 0, nullptr);
    return true;
}

void CMidiPianoRoll::OnLButtonUp(UINT flags, CPoint point) {
    KillTimer(kAutoScrollTimer);
    // Only a drag begun with the left button ends here. A new note belongs to the right button,
    // and OnRButtonUp() makes the opposite test.
    if (m_bNoteDragging && m_nEditKind != 0 && m_nEditKind != kUndoAddNote) {
        EndNoteDrag();
        return;
    }
    if (m_bPreviewing) {
        m_bPreviewing = false;
        m_nPreviewKey = -1;
        if (CMidiPlayback* playback = CMidiPlayback::Instance()) playback->StopPreviewNote();
        // The capture is given back only if this window still holds it, since another window may
        // have taken it in the meantime.
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        return;
    }
    CMidiViewBase::OnLButtonUp(flags, point);
}

void CMidiPianoRoll::OnRButtonUp(UINT flags, CPoint point) {
    KillTimer(kAutoScrollTimer);
    if (m_bNoteDragging && m_nEditKind == kUndoAddNote) {
        EndNewNote();
        return;
    }
    CMidiViewBase::OnRButtonUp(flags, point);
}

// Resets the drag for every way it can end. It does not close the undo step, so a caller with an
// open one must end it as well. The fields are cleared before ReleaseCapture(), which sends
// WM_CAPTURECHANGED at once; by then no drag is on record.
void CMidiPianoRoll::ClearDrag() {
    EndDirectStep();
    m_bNoteDragging = false;
    m_pDraggedNote = nullptr;
    m_pDraggedEvent = nullptr;
    m_nEditKind = 0;
    m_nDragEdge = 0;
    KillTimer(kAutoScrollTimer);  // a drag ended early leaves no scrolling behind
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

// Carries a key or velocity that was changed during the drag through to what depends on it. An
// unlinked track only binds the note to its instrument again; a linked one rebuilds the notation
// of every measure the tied chain touches and then lays out the part.
void CMidiPianoRoll::CommitKeyVelocity() {
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!transaction || !m_pDraggedNote) return;
    if (!m_pTrack->IsLinked()) {
        m_pDraggedNote->RebindInstrument(*transaction);
        return;
    }
    std::vector<CMidiMeasure*> measures;
    CollectTiedMeasures(m_pDraggedNote, measures);
    UpdateScoreFromMidiMeasures(measures, *transaction);
    m_pTrack->GetPart()->RelayoutScorePart();
}

// Finishes a left-button drag. The times seen while dragging were only feedback and are applied
// here from m_nCurrentValue, while key and velocity are already in the note. Both must be done
// before the undo step ends, and ClearDrag() comes after, since it drops the dragged note that
// they need.
void CMidiPianoRoll::EndNoteDrag() {
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    CMidiTrackEvent* event = m_pDraggedEvent;
    if (midi) midi->DeselectAll(true);
    // The drag's own changes are done; the commit makes its own for a staff's note.
    EndDirectStep();
    bool changed = ApplyEventEdit(event, m_nEditKind, m_nCurrentValue);
    // Key and velocity changed while dragging count too, and reach the notation.
    const bool keyOrVelocity =
        m_pDraggedNote && (m_pDraggedNote->GetKey() != m_nPressKey ||
                           VelocityOf(m_pDraggedNote, GetTimeMode()) != m_nPressVelocity);
    // A velocity drag never moves m_nCurrentValue, and a note moved straight up keeps its tick, so
    // the comparison with the press catches them: a key of 60 at the press and 62 now counts as a
    // change.
    if (!changed && keyOrVelocity) {
        CommitKeyVelocity();
        changed = true;
    }
    if (transaction) transaction->End();
    // A drag that changed nothing was a click: it selects the event and sets the play start to it.
    if (!changed && event) {
        event->Select();
        SetPlayStartAt(event->GetTickOf(GetTimeMode()));
    }
    ClearDrag();
    UpdateAll(GetMidiDocument());
}

void CMidiPianoRoll::EndNewNote() {
    std::int32_t a = m_nStartValue;
    std::int32_t b = m_nCurrentValue;
    // A note may be drawn from right to left; after the swap, a is its start and b its end.
    if (a > b) std::swap(a, b);
    const int key = m_nNewNoteKey;
    // The drag is cleared before the tests below, so that none of the early returns leaves the
    // capture or the timer behind.
    ClearDrag();
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!CanEdit() || !transaction) return;
    // A drag that ends where it began draws nothing.
    if (a == b) {
        UpdateAll(GetMidiDocument());
        return;
    }
    midi->DeselectAll(true);
    const bool linked = m_pTrack->IsLinked();
    // On a linked track the raw note is inserted under this local transaction, while the measures,
    // the instrument and the rebuilt notation go into the document's own step. An unlinked track
    // records everything in the latter.
    CEditTransaction local(midi->GetDocument(), nullptr, midi->GetIdCounter());
    transaction->Begin(kUndoAddNote);
    if (linked) local.Begin(0);
    // The measures are made up to the note's end, not just its start, so a note drawn past the
    // last measure finds room. This must come before the measure at the start is looked up, as
    // that call may find none otherwise.
    m_pTrack->EnsureMeasureAt(*transaction, b, true);
    CMidiMeasure* measure = m_pTrack->GetMeasureAt(a, false);
    CMidiInstrument* instrument = m_pTrack->GetInstrumentAt(a);
    // A track with no instrument at this tick gets one on the first selected port, or port 0
    // without a port manager, and with a transposition of 0.
    if (!instrument) {
        ly::IMidiPortManager* ports = ly::GetMidiPortManager();
        instrument = InsertInstrument(*transaction, midi, 0, ports ? ports->GetFirstSelectedPort() : 0, 0,
                                      false, true);
        if (instrument) SetInstrumentTransposition(*instrument, 0);
    }
    const CMidiSystem* column = measure ? measure->GetSystem() : nullptr;
    // The position is relative to the measure's column, the length is not: a drag from 2000 to
    // 2480 in a column starting at 1920 gives position 80 and length 480.
    CMidiNote* note = column ? InsertNoteEvent(linked ? local : *transaction, measure, instrument,
                                               a - column->GetStartTick(), b - a, key, kNewNoteVelocity)
                             : nullptr;
    std::vector<CMidiMeasure*> measures;
    if (note) {
        // A note across a bar line can be a chain of tied notes, so the voice is set on each of
        // them.
        for (CMidiNote* n = note; n; n = n->GetTiedNext()) n->SetVoice(m_nVoice % 4);
        CollectTiedMeasures(note, measures);
    }
    if (linked) {
        // The local step ends before the notation is rebuilt from the measures that now hold the
        // note.
        local.End();
        if (!measures.empty()) UpdateScoreFromMidiMeasures(measures, *transaction);
        midi->RelayoutScore();
    }
    transaction->End();
    if (!linked && note) note->Select();
    UpdateAll(GetMidiDocument());
}

// ---------------------------------------------------------------- moves

void CMidiPianoRoll::OnMouseMove(UINT flags, CPoint point) {
    if (!m_pTrack) {
        CMidiViewBase::OnMouseMove(flags, point);
        return;
    }
    // Dragging an existing event also needs m_pHovered, because DragRect() takes its height from
    // it. Whichever branch runs, the base class gets the move too.
    if (m_bNoteDragging && m_nEditKind == kUndoAddNote)
        MoveNewNote(point);
    else if (m_bNoteDragging && m_pDraggedEvent && m_pHovered && m_nEditKind != 0)
        MoveNoteDrag(point);
    else if (m_bPreviewing)
        PreviewKeyAt(point.x, point.y);
    if (!m_pHovered) SetTipText(CString(), false);
    CMidiViewBase::OnMouseMove(flags, point);
}

// Follows the mouse for one move or scroll. Key and velocity are written to the note at once,
// while start, end and place only update m_nCurrentValue and the feedback until EndNoteDrag()
// applies them.
void CMidiPianoRoll::MoveNoteDrag(CPoint point) {
    const CSize delta = GetAutoScroll(point.x, point.y);
    CPoint p = point;
    // The scroll is taken off the point before it is turned into a tick: with a scroll of -8
    // across, an x of 600 counts as 608.
    p.Offset(-delta.cx, -delta.cy);
    CEditTransaction* edits = NoteTransaction();
    const int mode = GetTimeMode();
    CMidiNote* note = m_pDraggedNote;
    switch (m_nEditKind) {
        case kUndoVelocity: {
            if (!note || !edits) break;
            const std::int32_t v = VelocityOf(note, mode);
            // Upwards is positive. Ten pixels up at a vertical scale of 2 make 5 steps: a velocity
            // of 64 becomes 69 when held by the top edge and 59 by the bottom one.
            const int n = Trunc((m_dragStart.y - point.y) / m_dScaleY);
            const std::int32_t wanted = m_nDragEdge == kEdgeTop ? v + n : v - n;
            const std::int32_t c = Clamp7Bit(wanted);
            // The next move counts from here, also when the value stopped at its limit, so that
            // it comes back as soon as the mouse does; a move too small to count adds up.
            if (n != 0) m_dragStart = point;
            if (c != v) {
                note->ChangeVelocity(*edits, c);
                // On an unlinked track the measure is brought up to date at every change. A linked
                // track waits for the release, when CommitKeyVelocity() rebuilds its notation.
                if (!m_pTrack->IsLinked())
                    if (CMidiMeasure* measure = note->GetMeasure()) {
                        measure->FlushUpdates(false);
                        measure->MarkChanged(true);
                    }
                UpdateAll(GetMidiDocument());
            }
            m_dragLast = point;
            m_bFirstMove = false;
            return;
        }
        case kUndoNoteStart: {
            std::int32_t w = std::max(0, SnapTick(PixelToPoint(p.x, p.y).x, m_nStartValue));
            if (!note) {
                // A marker: its box moves with it.
                if (m_hWnd) {
                    CClientDC dc(this);
                    CPen pen(PS_SOLID, 0, RGB(128, 128, 128));
                    CPen* oldPen = dc.SelectObject(&pen);
                    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
                    // With an XOR pen, drawing the same box a second time restores the pixels
                    // below. So the old box is drawn again to remove it, and the new one is drawn
                    // once.
                    const int rop = dc.SetROP2(R2_XORPEN);
                    dc.IntersectClipRect(m_nLeftBand, 0, 1 << 30, 1 << 30);
                    if (!m_bFirstMove) {
                        const CRect old = MarkerBox(m_nCurrentValue);
                        dc.Rectangle(&old);
                    }
                    const CRect box = MarkerBox(w);
                    dc.Rectangle(&box);
                    dc.SetROP2(rop);
                    // The old pen goes back before the local one is destroyed, since GDI does not
                    // delete a pen that is still selected.
                    dc.SelectObject(oldPen);
                    if (oldBrush) dc.SelectObject(oldBrush);
                }
                m_nCurrentValue = w;
                break;
            }
            // The start may not reach the end. With a bound of 720, a snapped 720 is refused and
            // the last good value stays, so the note always keeps some length.
            if (w >= m_nOtherBound) w = m_nCurrentValue;
            DrawDragFeedback(m_bFirstMove ? CRect() : DragRect(m_nCurrentValue, m_nOtherBound),
                             DragRect(w, m_nOtherBound), delta.cx, delta.cy);
            m_nCurrentValue = w;
            break;
        }
        case kUndoNoteDuration: {
            std::int32_t w = SnapTick(PixelToPoint(p.x, p.y).x, m_nStartValue);
            // The same rule seen from the other side: an end at or before the start is refused and
            // the last good end stays.
            if (w <= m_nOtherBound) w = m_nCurrentValue;
            DrawDragFeedback(m_bFirstMove ? CRect() : DragRect(m_nOtherBound, m_nCurrentValue),
                             DragRect(m_nOtherBound, w), delta.cx, delta.cy);
            m_nCurrentValue = w;
            break;
        }
        // Up and down changes the key at once, so that it can be heard and seen; sideways only
        // moves the feedback.
        case kUndoMoveNote: {
            if (!note || !edits) break;
            const std::int32_t key = Clamp7Bit(KeyAt(p.y));
            if (key != note->GetKey()) {
                note->ChangeKey(*edits, key);
                if (!m_pTrack->IsLinked())
                    if (CMidiMeasure* measure = note->GetMeasure()) {
                        measure->FlushUpdates(false);
                        measure->MarkChanged(true);
                    }
                if (CMidiPlayback* playback = CMidiPlayback::Instance())
                    playback->PreviewNote(key, note->GetDuration(kModeWritten) / 2, note->GetInstrument(),
                                          false);
                UpdateAll(GetMidiDocument());
                if (!m_pHovered) {
                    // The note is no longer shown: the drag ends here.
                    if (CMidi* midi = GetMidi())
                        if (CEditTransaction* transaction = midi->GetTransaction()) transaction->End();
                    ClearDrag();
                    return;
                }
                // The pending repaint is done now, or it would later wipe out the feedback drawn
                // below. It also removes the old rectangle, which is why the next one counts as a
                // first move.
                if (m_hWnd) UpdateWindow();
                m_bFirstMove = true;
            }
            // The bound stays where the note's end was at the press, so this difference is the
            // full tied length: 720 - 480 = 240, whatever the current place.
            const std::int32_t length = m_nOtherBound - m_nStartValue;
            const std::int32_t w =
                std::max(0, SnapTick(PixelToPoint(p.x - m_nGrabX, p.y - m_nGrabY).x, m_nStartValue));
            DrawDragFeedback(m_bFirstMove ? CRect() : DragRect(m_nCurrentValue, m_nCurrentValue + length),
                             DragRect(w, w + length), delta.cx, delta.cy);
            m_nCurrentValue = w;
            break;
        }
        default:
            break;
    }
    m_dragLast = p;
    m_bFirstMove = false;
}

void CMidiPianoRoll::MoveNewNote(CPoint point) {
    const CSize delta = GetAutoScroll(point.x, point.y);
    CPoint p = point;
    p.Offset(-delta.cx, -delta.cy);
    // The old rectangle must be worked out before the key below changes, because DragRect() reads
    // m_nNewNoteKey and would otherwise give the wrong row to erase.
    const CRect old = m_bFirstMove ? CRect() : DragRect(m_nStartValue, m_nCurrentValue);
    m_nNewNoteKey = Clamp7Bit(KeyAt(p.y));
    const std::int32_t w = std::max(0, SnapTick(PixelToPoint(p.x, p.y).x, m_nStartValue));
    DrawDragFeedback(old, DragRect(m_nStartValue, w), delta.cx, delta.cy);
    m_nCurrentValue = w;
    m_dragLast = p;
    m_bFirstMove = false;
}

// ---------------------------------------------------------------- cursor

void CMidiPianoRoll::HoverAt(CPoint p) {
    // A drag keeps its cursor and what it holds.
    if (m_bNoteDragging || m_bEdgeDragging) return;
    // The marker lit by the last call is kept only if it is still the hovered one. The pointers
    // are compared before anything is read through them, so a marker that has been dropped from
    // the hover is never touched.
    CMidiRect* litMarker = m_pLitMarker;
    m_pLitMarker = nullptr;
    if (litMarker && m_pHovered != litMarker) litMarker = nullptr;
    CMidiViewBase::HoverAt(p);
    if (litMarker && m_hWnd) {
        // The base does not know where markers are drawn.
        CRect box = MarkerBox(litMarker->left + (litMarker->GetParent() ? litMarker->GetParent()->left : 0));
        // The margin of 2 takes in the outline around the box, so that no trace of the highlight
        // is left.
        box.InflateRect(2, 2);
        InvalidateRect(box, FALSE);
    }
    KeyboardAndMarkerCursor(p);
}

// Adds what the base class's hover does not cover: the borders between white keys, and the markers
// on the ruler. It runs after the base class and corrects its result.
void CMidiPianoRoll::KeyboardAndMarkerCursor(CPoint p) {
    if (IsZoomMode() || m_rows.empty()) return;
    const int L = m_nLeftBand;
    const int T = m_nTopBand;
    const CPoint scroll = GetScrollPosition();
    LPCTSTR cursor = nullptr;
    // Only the right quarter of the keyboard counts: with a band of 80 pixels, x from 61 to 79.
    if (p.x < L && p.y > T && p.x > L * 3 / 4) {
        const int y = p.y + scroll.y - T;
        if (m_nHorzEdgeDrag < 0) {
            // The middle line of a black key is the border of the white keys behind it.
            for (int row = 0; row < kKeys; ++row) {
                if (!IsBlackKey(kTopKey - row)) continue;
                // The line is looked for one pixel to either side, which makes a strip three
                // pixels high for the mouse to hit.
                const int middle = Trunc((row * kKeyUnits + kKeyUnits / 2) * m_dScaleY);
                if (middle - 1 <= y && y <= middle + 1) {
                    m_nHorzEdgeDrag = row + 1;
                    cursor = IDC_SIZENS;
                    break;
                }
            }
        } else if (m_nHorzEdgeDrag > 0) {
            // An edge was found between two rows: a value of 3 lies between rows 2 and 3. If
            // either holds a black key, no border between white keys shows there, so the edge is
            // withdrawn and the arrow comes back. The last row has nothing below it, hence the
            // range test.
            const int above = m_nHorzEdgeDrag - 1;
            const bool blackAbove = IsBlackKey(kTopKey - above);
            const bool blackBelow = above + 1 < kKeys && IsBlackKey(kTopKey - above - 1);
            if (blackAbove || blackBelow) {
                m_nHorzEdgeDrag = -1;
                cursor = IDC_ARROW;
            }
        }
    } else if (p.y < T && p.x > L && !m_pHovered && ShowsWrittenTimes()) {
        const double scaleY = T * 0.55 / kKeyUnits;
        const int x = p.x - L + scroll.x;
        const int y = p.y - Trunc(T * 0.5);
        for (const CMidiMeasureRect& bar : m_strip) {
            // The bars are taken to run from left to right, so the search stops at the first one
            // that begins too far right. The band's height is left as slack, because a marker at
            // the start of a bar reaches out to the left of it.
            if (Trunc(bar.left * m_dScaleX) - T > x) break;
            for (const auto& child : bar.GetChildren()) {
                auto* marker = dynamic_cast<CMidiPChRect*>(child.get());
                if (!marker || !marker->HitTest(x, y, m_dScaleX, scaleY)) continue;
                // This makes the marker the target for StartNoteDrag(), which drags a program
                // change only by kEdgeInside; that edge is set below only when the track can be
                // edited.
                m_pHovered = marker;
                m_pLitMarker = marker;
                marker->Highlight(true);
                if (CanEdit()) {
                    m_nHoverEdge = kEdgeInside;
                    cursor = IDC_SIZEALL;
                }
                SetTipText(GetRectTip(marker), false);
                if (m_hWnd) {
                    // A marker's position is relative to its bar, so the bar's left is added to
                    // get the tick that MarkerBox() expects. HoverAt() does the same through the
                    // parent.
                    CRect box = MarkerBox(marker->left + bar.left);
                    box.InflateRect(2, 2);
                    InvalidateRect(box, FALSE);
                }
                break;
            }
            // The break above leaves only the children of this bar; this one ends the search, so
            // the first marker hit wins.
            if (m_pHovered) break;
        }
    }
    // Without a choice of its own, this leaves the cursor as it was set before.
    if (cursor) ::SetCursor(::LoadCursor(nullptr, cursor));
}
