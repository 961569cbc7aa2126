/*
 * Keeps the event rectangles of one bar and handles their hit testing and drawing. Ownership runs
 * through m_children, while each event also holds a plain pointer to its rectangle, filed under
 * the view. AddChild makes that link and ClearChildren undoes it, so children must enter and leave
 * through these two. Children's coordinates are relative to the bar's top left corner, which
 * ChildAt subtracts and Draw sets as the viewport origin.
 */
#include "midi/views/midi_measure_rect.h"

#include <cmath>
#include <utility>

#include "drawing/score_fonts.h"
#include "midi/model/midimeasure.h"
#include "midi/views/midi_view_base.h"
#include "platform/gdi.h"

namespace {

// Truncates towards zero: 15 at scale 0.5 is 7.5 and becomes 7. Hit tests and drawing both round
// the bar's edges here, so they agree to the pixel.
int Scaled(std::int32_t value, double scale) { return static_cast<int>(std::trunc(value * scale)); }

}  // namespace

CMidiMeasureRect::CMidiMeasureRect(CMidiMeasure* measure, CMidiViewBase* view)
    : m_pMeasure(measure), m_pView(view) {}

CMidiMeasureRect::~CMidiMeasureRect() { ClearChildren(); }

CMidiMeasureRect::CMidiMeasureRect(CMidiMeasureRect&& other) noexcept
    : CRect(other),
      m_bOutlineChildren(other.m_bOutlineChildren),
      m_pMeasure(other.m_pMeasure),
      m_pView(other.m_pView),
      m_children(std::move(other.m_children)) {
    other.m_children.clear();
    // The rectangles stay at their heap addresses, so the events' links remain valid; only the
    // parent pointers still name the source.
    AdoptChildren();
}

CMidiMeasureRect& CMidiMeasureRect::operator=(CMidiMeasureRect&& other) noexcept {
    if (this == &other) return *this;
    // Must run before m_pView is replaced, because the old children are filed in their events
    // under the old view.
    ClearChildren();
    CRect::operator=(other);
    m_bOutlineChildren = other.m_bOutlineChildren;
    m_pMeasure = other.m_pMeasure;
    m_pView = other.m_pView;
    m_children = std::move(other.m_children);
    other.m_children.clear();
    AdoptChildren();
    return *this;
}

void CMidiMeasureRect::AdoptChildren() {
    for (auto& child : m_children) child->SetParent(this);
}

CMidiRect* CMidiMeasureRect::AddChild(std::unique_ptr<CMidiRect> rect) {
    CMidiRect* child = rect.get();
    child->SetParent(this);
    if (CMidiTrackEvent* e = child->GetEvent()) e->SetViewRect(m_pView, child);
    m_children.push_back(std::move(rect));
    return child;
}

void CMidiMeasureRect::ClearChildren() {
    for (auto& child : m_children) {
        // An event that is gone has already let go of its rectangles.
        CMidiTrackEvent* e = child->GetEvent();
        // The event may by now be linked to another rectangle in the same view; that newer link is
        // left alone.
        if (e && e->FindViewRect(m_pView) == child.get()) e->RemoveViewRect(m_pView);
    }
    // Each child unlinks itself from its tie neighbours as it goes.
    m_children.clear();
}

bool CMidiMeasureRect::ContainsScaled(int x, int y, double scaleX, double scaleY) const {
    // Both edges count, so neighbouring bars share one: at scale 0.25, bars at 0 to 480 and 480 to
    // 960 both contain x = 120.
    return Scaled(left, scaleX) <= x && x <= Scaled(right, scaleX) && Scaled(top, scaleY) <= y &&
           y <= Scaled(bottom, scaleY);
}

CMidiRect* CMidiMeasureRect::ChildAt(int x, int y, double scaleX, double scaleY) const {
    // For a bar starting at 480 and scale 0.25, x = 150 becomes 150 - 120 = 30 within the bar.
    const int dx = x - Scaled(left, scaleX);
    const int dy = y - Scaled(top, scaleY);
    for (const auto& child : m_children) {
        const CRect r = child->ScaledRect(scaleX, scaleY);
        if (r.left <= dx && dx <= r.right && r.top <= dy && dy <= r.bottom) return child.get();
    }
    return nullptr;
}

void CMidiMeasureRect::Draw(CDC* dc, double scaleX, double scaleY) {
    // The children's outlines: the view's white pen (made once, not for every bar of a paint).
    CPen ownWhite;
    CPen* white = m_pView ? &m_pView->OutlinePen() : &ownWhite;
    if (!m_pView) ownWhite.CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(white);
    const CRect pixels(Scaled(left, scaleX), Scaled(top, scaleY), Scaled(right, scaleX),
                       Scaled(bottom, scaleY));
    // A repeated measure shows the sign in place of its children, and without a view it shows
    // nothing.
    if (m_pMeasure && m_pMeasure->GetRepeatLast()) {
        if (m_pView) {
            CScoreFonts& fonts = m_pView->RepeatSignFonts();
            fonts.SetDevice(dc, pixels.Height() / 16);
            const CPoint centre = pixels.CenterPoint();
            fonts.DrawRepeatLastMeasureSign(centre.x, centre.y);
            fonts.SetDevice(nullptr, 0);
        }
    } else {
        const CPoint origin = dc->OffsetViewportOrg(pixels.left, pixels.top);
        for (const auto& child : m_children) child->Draw(dc, scaleX, scaleY, m_bOutlineChildren);
        dc->SetViewportOrg(origin);
    }
    // The old pen goes back before ownWhite is destroyed, since a pen must not be deleted while it
    // is selected.
    dc->SelectObject(oldPen);
}
