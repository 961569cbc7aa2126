#pragma once
// What a graphical MIDI view draws for one event: a rectangle in model units (ticks across, row
// units down) relative to its measure rectangle, with its colours, the number of reasons it is
// lit now (hover, playback), and its links to the pieces of the same tied note in other bars.
#include "midi/model/trackevent.h"
#include "platform/geometry.h"
#include "platform/wintypes.h"

class CDC;
class CMidiMeasureRect;
class CMidiNote;
class CMidiViewBase;

class CMidiRect : public CRect, public MidiViewRect {
public:
    explicit CMidiRect(CMidiTrackEvent* drawnEvent);
    // Its tie neighbours forget it.
    virtual ~CMidiRect();
    CMidiRect(const CMidiRect&) = delete;
    CMidiRect& operator=(const CMidiRect&) = delete;

    // The event drawn; null once the event is gone.
    CMidiTrackEvent* GetEvent() const { return event; }
    CMidiMeasureRect* GetParent() const { return m_pParent; }
    void SetParent(CMidiMeasureRect* parent) { m_pParent = parent; }
    CMidiRect* GetPrevPiece() const { return m_pPrevPiece; }
    CMidiRect* GetNextPiece() const { return m_pNextPiece; }
    // Links RECT as the next (previous) piece of this one, both ways; the piece replaced forgets
    // this one.
    void SetNextPiece(CMidiRect* rect);
    void SetPrevPiece(CMidiRect* rect);

    // The rectangle in the view's model plane, united with every piece of its tie chain.
    CRect ModelBounds() const;
    // One reason more (ON) or one less to be lit, for this piece and every piece of its chain;
    // never below 0.
    void Highlight(bool on);
    int GetHighlightCount() const { return m_nHighlight; }
    // The rectangle in pixels relative to its parent's corner: each product truncated.
    CRect ScaledRect(double scaleX, double scaleY) const;
    // Draws with the origin at the parent's corner; OUTLINE frames it even when not selected.
    virtual void Draw(CDC* dc, double scaleX, double scaleY, bool outline);

    COLORREF m_crColor = RGB(255, 0, 0);
    COLORREF m_crHighlight = RGB(0, 255, 0);
    COLORREF m_crFrame = RGB(255, 0, 0);

protected:
    // Lit: a positive count or the event's highlight flag.
    bool IsLit() const;

private:
    CMidiMeasureRect* m_pParent = nullptr;
    CMidiRect* m_pPrevPiece = nullptr;
    CMidiRect* m_pNextPiece = nullptr;
    int m_nHighlight = 0;
};

// The rectangle of EVENT in VIEW's measure rectangles, or null.
CMidiRect* FindEventRectForView(const CMidiTrackEvent* event, const CMidiViewBase* view);

// Links ITEM, the new rectangle of NOTE in VIEW, to the rectangles of its tie neighbours drawn
// there already: the nearest one before it (through the tie, and in WRITTEN times through the
// chain the performance made) takes it as its next piece, the nearest one after it as its
// previous piece.
void LinkTiePieces(CMidiRect* item, const CMidiNote* note, const CMidiViewBase* view, bool written);
