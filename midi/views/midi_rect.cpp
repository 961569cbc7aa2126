/*
 * Computes the bounds, lighting and painting of the rectangles that graphical MIDI views draw for
 * events, and keeps the pieces of a tied note in a doubly linked chain. LinkTiePieces joins a new
 * rectangle to neighbours already drawn; ModelBounds and Highlight then walk the chain both ways,
 * and Draw uses the links to leave inner edges open. A link must hold in both directions, so the
 * setters and the destructor mend the other side when one end changes.
 */
#include "midi/views/midi_rect.h"

#include <cmath>

#include "midi/model/midinote.h"
#include "midi/views/midi_measure_rect.h"
#include "platform/gdi.h"

namespace {

// Truncation goes toward zero: 7 at scale 0.5 gives 3, and -7 gives -3.
int Scaled(std::int32_t value, double scale) { return static_cast<int>(std::trunc(value * scale)); }

// The rectangle moved by its parent's corner: absolute model units.
CRect Absolute(const CMidiRect* rect) {
    CRect r(*rect);
    if (const CMidiMeasureRect* parent = rect->GetParent()) r.OffsetRect(parent->left, parent->top);
    return r;
}

// The note before (after) NOTE in its tie chain; in written times a note that starts a chain
// continues from the note the performance made before it.
CMidiNote* PieceBefore(const CMidiNote* note, bool written) {
    if (CMidiNote* tied = note->GetTiedPrev()) return tied;
    return written ? note->GetChainPrev() : nullptr;
}

CMidiNote* PieceAfter(const CMidiNote* note, bool written) {
    if (CMidiNote* tied = note->GetTiedNext()) return tied;
    return written ? note->GetChainNext() : nullptr;
}

}  // namespace

CMidiRect::CMidiRect(CMidiTrackEvent* drawnEvent) : CRect(0, 0, 0, 0) { event = drawnEvent; }

CMidiRect::~CMidiRect() {
    // A neighbour is cleared only while it still points back here, so a link it has since made to
    // another piece survives.
    if (m_pPrevPiece && m_pPrevPiece->m_pNextPiece == this) m_pPrevPiece->m_pNextPiece = nullptr;
    if (m_pNextPiece && m_pNextPiece->m_pPrevPiece == this) m_pNextPiece->m_pPrevPiece = nullptr;
}

void CMidiRect::SetNextPiece(CMidiRect* rect) {
    // The old link goes first, so the same RECT can be linked again: its back pointer is cleared
    // here and set below. A null RECT only unlinks.
    if (m_pNextPiece && m_pNextPiece->m_pPrevPiece == this) m_pNextPiece->m_pPrevPiece = nullptr;
    m_pNextPiece = rect;
    if (!rect) return;
    if (rect->m_pPrevPiece && rect->m_pPrevPiece->m_pNextPiece == rect)
        rect->m_pPrevPiece->m_pNextPiece = nullptr;
    rect->m_pPrevPiece = this;
}

void CMidiRect::SetPrevPiece(CMidiRect* rect) {
    if (m_pPrevPiece && m_pPrevPiece->m_pNextPiece == this) m_pPrevPiece->m_pNextPiece = nullptr;
    m_pPrevPiece = rect;
    if (!rect) return;
    if (rect->m_pNextPiece && rect->m_pNextPiece->m_pPrevPiece == rect)
        rect->m_pNextPiece->m_pPrevPiece = nullptr;
    rect->m_pNextPiece = this;
}

CRect CMidiRect::ModelBounds() const {
    CRect bounds = Absolute(this);
    // Pieces can lie in different measure rectangles, so they are united in absolute units: 1440
    // to 1920 in a bar at 0 and 0 to 480 in a bar at 1920 give 1440 to 2400.
    for (const CMidiRect* r = m_pPrevPiece; r && r != this; r = r->m_pPrevPiece)
        bounds.UnionRect(&bounds, Absolute(r));
    for (const CMidiRect* r = m_pNextPiece; r && r != this; r = r->m_pNextPiece)
        bounds.UnionRect(&bounds, Absolute(r));
    return bounds;
}

void CMidiRect::Highlight(bool on) {
    auto step = [on](CMidiRect* r) {
        r->m_nHighlight += on ? 1 : -1;
        if (r->m_nHighlight < 0) r->m_nHighlight = 0;
    };
    step(this);
    for (CMidiRect* r = m_pPrevPiece; r && r != this; r = r->m_pPrevPiece) step(r);
    for (CMidiRect* r = m_pNextPiece; r && r != this; r = r->m_pNextPiece) step(r);
}

CRect CMidiRect::ScaledRect(double scaleX, double scaleY) const {
    return CRect(Scaled(left, scaleX), Scaled(top, scaleY), Scaled(right, scaleX), Scaled(bottom, scaleY));
}

bool CMidiRect::IsLit() const { return m_nHighlight > 0 || (event && event->IsHighlighted()); }

void CMidiRect::Draw(CDC* dc, double scaleX, double scaleY, bool outline) {
    CRect r = ScaledRect(scaleX, scaleY);
    // Consecutive notes do not touch; the pieces of one tied note join.
    if (!m_pNextPiece) r.right -= 1;
    dc->FillSolidRect(&r, IsLit() ? m_crHighlight : m_crColor);
    const bool selected = event && event->IsSelected();
    if (!outline && !selected) return;
    CPen framePen;
    CPen* oldPen = nullptr;
    // Only a selected event's frame uses m_crFrame; a plain outline is drawn with the pen the
    // caller left in DC.
    if (selected) {
        framePen.CreatePen(PS_SOLID, 2, m_crFrame);
        oldPen = dc->SelectObject(&framePen);
    }
    // One frame around all the pieces of a tied note.
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    if (!m_pNextPiece) dc->LineTo(r.right, r.bottom);
    dc->MoveTo(r.left, r.bottom);
    dc->LineTo(r.right, r.bottom);
    if (!m_pPrevPiece) {
        dc->MoveTo(r.left, r.top);
        dc->LineTo(r.left, r.bottom);
    }
    // The old pen must be back in DC before framePen is destroyed at the end of the scope.
    if (oldPen) dc->SelectObject(oldPen);
}

CMidiRect* FindEventRectForView(const CMidiTrackEvent* event, const CMidiViewBase* view) {
    return event ? static_cast<CMidiRect*>(event->FindViewRect(view)) : nullptr;
}

// Neighbours without a rectangle in VIEW are skipped. When B is drawn between the linked A and C,
// A takes B as next and C forgets A, then C takes B as previous, which gives A, B, C.
void LinkTiePieces(CMidiRect* item, const CMidiNote* note, const CMidiViewBase* view, bool written) {
    for (CMidiNote* p = PieceBefore(note, written); p && p != note; p = PieceBefore(p, written))
        if (CMidiRect* before = FindEventRectForView(p, view)) {
            before->SetNextPiece(item);
            break;
        }
    for (CMidiNote* n = PieceAfter(note, written); n && n != note; n = PieceAfter(n, written))
        if (CMidiRect* after = FindEventRectForView(n, view)) {
            after->SetPrevPiece(item);
            break;
        }
}
