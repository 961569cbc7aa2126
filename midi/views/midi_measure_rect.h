#pragma once
// One bar of one row of a graphical MIDI view: its rectangle in the view's model plane (ticks
// across, row units down), the MIDI measure it shows and the rectangles of the events drawn in
// it, which it owns. It moves but never copies, so its events' rectangles keep one owner.
#include <memory>
#include <vector>

#include "midi/views/midi_rect.h"
#include "platform/geometry.h"

class CDC;
class CMidiMeasure;
class CMidiViewBase;

class CMidiMeasureRect : public CRect {
public:
    CMidiMeasureRect(CMidiMeasure* measure, CMidiViewBase* view);
    ~CMidiMeasureRect();
    CMidiMeasureRect(const CMidiMeasureRect&) = delete;
    CMidiMeasureRect& operator=(const CMidiMeasureRect&) = delete;
    // The children go with the move and learn their new parent; the source is left empty.
    CMidiMeasureRect(CMidiMeasureRect&& other) noexcept;
    CMidiMeasureRect& operator=(CMidiMeasureRect&& other) noexcept;

    CMidiMeasure* GetMeasure() const { return m_pMeasure; }
    CMidiViewBase* GetView() const { return m_pView; }
    const std::vector<std::unique_ptr<CMidiRect>>& GetChildren() const { return m_children; }

    // Takes RECT: its parent becomes this, and its event finds it under this rectangle's view.
    CMidiRect* AddChild(std::unique_ptr<CMidiRect> rect);
    // Deletes every child; no event keeps one of them in its view map.
    void ClearChildren();
    // Whether the pixel point (model pixels) lies in the scaled rectangle, edges included.
    bool ContainsScaled(int x, int y, double scaleX, double scaleY) const;
    // The first child whose scaled rectangle holds the pixel point, edges included; null.
    CMidiRect* ChildAt(int x, int y, double scaleX, double scaleY) const;
    // The repeat sign for a measure that repeats the previous one, else the children.
    void Draw(CDC* dc, double scaleX, double scaleY);

    // 1: the children always draw their outline (the piano roll).
    bool m_bOutlineChildren = false;

private:
    void AdoptChildren();

    CMidiMeasure* m_pMeasure = nullptr;
    CMidiViewBase* m_pView = nullptr;
    std::vector<std::unique_ptr<CMidiRect>> m_children;
};
