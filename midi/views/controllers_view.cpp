/*
 * Shows one lane of a single track under a ruler (note velocities, tempo or one controller's
 * values) and lets the mouse redraw it. BuildMeasureRects resets the starting values, and
 * OnRectBuilt turns a bar's events into child rectangles relative to that bar, carrying the
 * running value on to the next one. DrawMeasureRects draws from those rectangles and from
 * m_laneValues. A press opens an undo transaction, moves edit the model between the last two mouse
 * points, and EndStroke closes the transaction. The chooser's selected index serves as the lane
 * kind.
 */
#include "midi/views/controllers_view.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "midi/conversion/notation_from_midi.h"
#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/midi_frame.h"
#include "midi/views/piano_roll.h"
#include "midi/views/view_helpers.h"
#include "operations/edit_transaction.h"
#include "platform/cursor.h"
#include "platform/frame.h"
#include "score/staff.h"

IMPLEMENT_DYNCREATE(CMidiControllersView, CMidiViewBase)

using midiview::Trunc;
using midiview::UpdateAll;

namespace {

constexpr int kHeaderWidth = 100;
// The levels a lane starts from until an event sets another.
constexpr std::int32_t kFirstTempo = 120;
constexpr std::int32_t kFirstValue = 85;
// Lane y grows downwards, so a seven-bit value v is drawn at 127 - v: 0 at the bottom, 127 at the
// top.
constexpr int kMaxLaneY = 127;

bool IsTempo(const CMidiTrackEvent* e) { return e->IsMeta(kMetaTempo); }

}  // namespace

CMidiControllersView::CMidiControllersView() {
    m_dScaleX = 0.25;
    m_dScaleY = 1.0;
    m_dMinScaleX = 0.01;
    SetBands(GetTopBand(), kHeaderWidth);
    m_crBackground = RGB(255, 255, 255);
    MapControl(CBN_SELCHANGE, CGrCtControllerCmb::kId, [this] { OnChooserChange(); });
    // The page commands step through the tracks. SetTrack must come before Update, which works on
    // the current track and returns at once when there is none.
    MapCommand(kNextPage, [this] {
        CMidi* midi = GetMidi();
        if (!midi || !m_pTrack) return;
        SetTrack(midi->GetNextTrack(m_pTrack));
        Update(nullptr, 0, nullptr);
    });
    MapCommand(kPrevPage, [this] {
        CMidi* midi = GetMidi();
        if (!midi || !m_pTrack) return;
        SetTrack(midi->GetPrevTrack(m_pTrack));
        Update(nullptr, 0, nullptr);
    });
    // Greyed out when no track follows, because passing the null on to SetTrack would leave the
    // view without a track.
    MapUpdateUI(kNextPage, [this](CCmdUI* ui) {
        const CMidi* midi = GetMidi();
        ui->Enable(midi && m_pTrack && midi->GetNextTrack(m_pTrack) ? TRUE : FALSE);
    });
    MapUpdateUI(kPrevPage, [this](CCmdUI* ui) {
        const CMidi* midi = GetMidi();
        ui->Enable(midi && m_pTrack && midi->GetPrevTrack(m_pTrack) ? TRUE : FALSE);
    });
}

CMidiControllersView::~CMidiControllersView() = default;

int CMidiControllersView::OnCreate(LPCREATESTRUCT cs) {
    if (CMidiViewBase::OnCreate(cs) == -1) return -1;
    if (m_chooser.m_hWnd) m_chooser.DestroyWindow();
    // The chooser fills the corner where ruler and header meet, so the two bands give its size.
    // SetCurSel sends no CBN_SELCHANGE, so restoring the lane here does not run OnChooserChange.
    m_chooser.Create(this, m_nLeftBand, m_nTopBand);
    m_chooser.SetCurSel(m_nLaneKind);
    return 0;
}

void CMidiControllersView::OnSize(UINT type, int cx, int cy) {
    CMidiViewBase::OnSize(type, cx, cy);
    RecalcLayout();
}

// ---------------------------------------------------------------- track and lane

void CMidiControllersView::SetPart(CMidiPart* part) {
    // Cleared first, so that code of this class reached from the base call finds no track of the
    // old part.
    m_pTrack = nullptr;
    CMidiViewBase::SetPart(part);
    CMidiTrack* track = nullptr;
    if (part && part->GetTrackCount() > 0) {
        const CMidi* midi = GetMidi();
        // Outside format 0 the first track by custom holds the tempo and other file-wide events,
        // so the second is shown, or none if the part has fewer than two.
        if (midi && midi->GetFileFormat() != 0)
            track = part->GetTrackCount() >= 2 ? part->GetTrack(1) : nullptr;
        else
            track = part->GetTrack(0);
    }
    SetTrack(track);
}

void CMidiControllersView::SetTrack(CMidiTrack* track) {
    m_pTrack = nullptr;
    // The base version is named on purpose: this class's own SetPart picks a default track and
    // calls SetTrack, so the two would recurse. A null track leaves the part as it is and empties
    // the title suffix.
    if (track) CMidiViewBase::SetPart(track->GetPart());
    m_pTrack = track;
    UpdateTitle();
    if (auto* frame = dynamic_cast<CMidiFrame*>(GetParentFrame())) frame->SyncPanes(this);
}

void CMidiControllersView::UpdateTitle() {
    if (ly::IMidiDocument* document = GetMidiDocument())
        document->SetFrameTitleSuffix(this, m_pTrack ? m_pTrack->GetDisplayName(false) : std::string());
}

// KIND is an index in the chooser; a negative one, such as CB_ERR from an empty selection, becomes
// entry 0. The rectangles depend on the lane, so they are rebuilt before the repaint is asked for,
// and also while there is no window.
void CMidiControllersView::SetLaneKind(int kind) {
    m_nLaneKind = std::max(0, kind);
    if (m_chooser.m_hWnd && m_chooser.GetCurSel() != m_nLaneKind) m_chooser.SetCurSel(m_nLaneKind);
    BuildMeasureRects();
    if (!m_hWnd) return;
    Invalidate();
}

void CMidiControllersView::OnChooserChange() {
    SetLaneKind(std::max(0, m_chooser.GetCurSel()));
    // Paints at once instead of waiting for the queue to run empty.
    if (m_hWnd) UpdateWindow();
}

void CMidiControllersView::ResizeChooser() { m_chooser.Resize(m_nLeftBand, m_nTopBand); }

// The chooser sits in the corner, so it has to follow either band; it is resized just when the
// base call really changed the band.
void CMidiControllersView::SetRulerHeight(int height) {
    const int before = m_nTopBand;
    CMidiViewBase::SetRulerHeight(height);
    if (m_nTopBand != before) ResizeChooser();
}

void CMidiControllersView::SetHeaderWidth(int width) {
    const int before = m_nLeftBand;
    CMidiViewBase::SetHeaderWidth(width);
    if (m_nLeftBand != before) ResizeChooser();
}

// Maps 20 to 300 bpm onto lane y 127 to 0. Integer division truncates, so the way back is not
// exact: 120 bpm gives -12700 / 280 = -45, hence y 82, and LaneYToTempo(82) gives 12600 / 127 + 20
// = 119.
int CMidiControllersView::TempoToLaneY(std::int32_t bpm) { return (20 - bpm) * 127 / 280 + 127; }

std::int32_t CMidiControllersView::LaneYToTempo(int y) { return (127 - y) * 280 / 127 + 20; }

// ---------------------------------------------------------------- layout and updates

void CMidiControllersView::RecalcLayout() {
    CMidi* midi = GetMidi();
    // The part's end decides the scroll width; without a part it is the last tick of the whole
    // file.
    m_nEndTick = m_pPart ? m_pPart->GetEndTick() : (midi ? midi->GetLastTick() : 0);
    CRect client(0, 0, 0, 0);
    if (m_hWnd) GetClientRect(&client);
    // A pane closed down to its ruler keeps the scale it had.
    if (client.Height() > m_nTopBand)
        SetScaleY(static_cast<double>(client.Height() - m_nTopBand) / kLaneUnits);
    const int width = Trunc(m_nEndTick * m_dScaleX);
    SetScrollSizes(std::max(0, width), Trunc(m_dScaleY * kLaneUnits),
                   std::max(1, Trunc(std::ceil(m_dScaleX))), 1);
}

// Hints for the play position go straight to the base class. The others fall through to a chooser
// resize and a base update, unless their case returns first.
void CMidiControllersView::Update(CView* sender, int code, CHint* hint) {
    if (!m_pTrack) return;
    switch (code) {
        case kHintPlayHighlight:
        case kHintPlayTime:
            CMidiViewBase::Update(sender, code, hint);
            return;
        case kHintTrackRemoving: {
            auto* removed = dynamic_cast<CMidiTrackRemoveHint*>(hint);
            if (!removed || removed->GetTrack() != m_pTrack) return;
            CMidi* midi = GetMidi();
            // The shown track is about to go: the next one takes its place, or the previous one if
            // it was the last.
            CMidiTrack* next = midi ? midi->GetNextTrack(m_pTrack) : nullptr;
            if (!next && midi) next = midi->GetPrevTrack(m_pTrack);
            if (!next) {
                // With no track left, BuildMeasureRects drops the rows and the hover pointers
                // before the frame closes. The close is posted, not sent, so the frame is still
                // there while this update runs to its end.
                m_pTrack = nullptr;
                BuildMeasureRects();
                if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE);
                return;
            }
            SetTrack(next);
            break;
        }
        case kHintTrackRemoved:
        case kHintTrackInserted:
            UpdateTitle();
            return;
        default:
            break;
    }
    ResizeChooser();
    CMidiViewBase::Update(sender, code, hint);
}

// ---------------------------------------------------------------- rectangles

CMidiMeasure* CMidiControllersView::GetRowMeasure(CMidiSystem* column, int) const {
    // The row does not matter here: whichever is asked for, the bar comes from the one track
    // shown.
    return column && m_pTrack ? column->GetMeasure(m_pTrack) : nullptr;
}

void CMidiControllersView::BuildMeasureRects() {
    // One value per column, holding the level in force at the column's end. It is reset together
    // with the running value, since OnRectBuilt continues from whatever the bar before left
    // behind.
    const std::size_t columns =
        m_pPart ? static_cast<std::size_t>(std::max(0, m_pPart->GetSystemCount())) : 0;
    m_laneValues.assign(columns, m_nLaneKind == kTempoLane ? kFirstTempo : kFirstValue);
    m_nRunningValue = m_nLaneKind == kTempoLane ? kFirstTempo : kFirstValue;
    if (!m_pTrack) {
        // The hover pointers refer to items owned by m_rows, so they are cleared along with it.
        m_pHovered = m_pPrevHovered = nullptr;
        m_rows.clear();
        m_barColumns.clear();
        return;
    }
    CMidiViewBase::BuildMeasureRects();
}

void CMidiControllersView::OnRectBuilt(CMidiMeasureRect& rect, CMidiMeasure* measure, int) {
    CMidiSystem* column = measure->GetSystem();
    if (!column) return;
    // Where this bar begins inside its column, which may span several bars. With a column starting
    // at tick 1920 and a bar at 3840, a is 1920, and an event at offset 2400 lies 480 ticks into
    // the bar.
    const std::int32_t a = rect.left - column->GetStartTick();
    const std::int32_t length = column->GetBarLength();
    const int i = column->GetIndex();
    const bool inRange = i >= 0 && i < static_cast<int>(m_laneValues.size());
    const int mode = GetTimeMode();
    const bool written = ShowsWrittenTimes();
    if (m_nLaneKind == kVelocityLane) {
        for (CMidiTrackEvent* event : measure->GetEvents()) {
            // A tied chain is shown by its first note alone, as the later ones are no new attacks.
            const CMidiNote* note = NoteCast(event);
            if (!note || note->GetStatusField() != kStatusNoteOn || !ShowsEvent(note) || note->GetTiedPrev())
                continue;
            const std::int64_t d = static_cast<std::int64_t>(note->GetOffset(mode)) - a;
            if (d < 0) continue;
            // Leaving the loop here relies on the events being in order of their offset.
            if (d >= length) break;
            // A note without length gets no bar; the later notes of the bar still do.
            if (note->GetDuration(mode) <= 0) continue;
            const int velocity = written ? note->GetWrittenOnVelocity() : note->GetOnVelocity();
            auto item = std::make_unique<CMidiControllerRect>(event);
            // A velocity of 100 gives a top of 27 and reaches down to the lane's foot. The left
            // edge is one tick before the note; VelocityStroke adds that tick back.
            item->SetRect(static_cast<int>(d) - 1, kMaxLaneY - velocity, static_cast<int>(d) + 1, kLaneUnits);
            rect.AddChild(std::move(item));
        }
        return;
    }
    const bool tempo = m_nLaneKind == kTempoLane;
    // Tempo is read from the column's first measure, whichever track is shown; SetTempoAt and
    // Erase work on that same measure.
    CMidiMeasure* source = tempo ? column->GetFirstMeasure() : measure;
    if (!source) return;
    const int controller = LaneController();
    // The value before the first item: the running one, except that the first column starts a
    // controller lane at its first event's own value.
    std::int32_t before = m_nRunningValue;
    bool first = true;
    int previousRight = 0;
    for (CMidiTrackEvent* event : source->GetEvents()) {
        std::int32_t value = 0;
        if (tempo) {
            if (!IsTempo(event) || !ShowsEvent(event)) continue;
            value = static_cast<const CMidiTempo*>(event)->GetBpm();
        } else {
            const auto* control = dynamic_cast<const CMidiControlEvent*>(event);
            if (!control || control->GetStatusField() != kStatusController ||
                control->GetController() != controller || !ShowsEvent(event))
                continue;
            value = control->GetValue7();
        }
        const std::int64_t d = static_cast<std::int64_t>(event->GetOffset()) - a;
        if (d < 0) continue;
        if (d > length) break;
        if (first && !tempo && i == 0 && rect.left == 0) before = value;
        first = false;
        const int y = tempo ? TempoToLaneY(before) : kMaxLaneY - before;
        // An item is the level stretch that ends at its event, so it has the height of the value
        // before, not of the event's own. From 120 bpm with a tempo of 60 at tick 480, the item
        // runs from 0 to 480 at y 82, and 60 becomes the level after it.
        auto item = std::make_unique<CMidiControllerRect>(event);
        item->SetRect(previousRight, y, static_cast<int>(d), y);
        rect.AddChild(std::move(item));
        previousRight = static_cast<int>(d);
        before = value;
    }
    // The level after the last event goes on into the next bar, and is kept per column so that
    // drawing can extend the line to the bar's right edge.
    m_nRunningValue = before;
    if (inRange) m_laneValues[static_cast<std::size_t>(i)] = before;
}

// ---------------------------------------------------------------- drawing

void CMidiControllersView::DrawMeasureRects(CDC* dc) {
    if (m_rows.empty()) return;
    const CRect visible = VisibleModelPixels();
    const bool velocity = m_nLaneKind == kVelocityLane;
    CPen pen(PS_SOLID, 3, velocity ? RGB(0, 170, 0) : RGB(255, 128, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    const bool tempo = m_nLaneKind == kTempoLane;
    auto laneY = [&](std::int32_t value) {
        return Trunc((tempo ? TempoToLaneY(value) : kMaxLaneY - value) * m_dScaleY);
    };
    std::size_t index = 0;
    // There is one track, hence one row to draw. Its bars run from left to right, so the first one
    // beyond the visible right edge ends the loop.
    for (CMidiMeasureRect& bar : m_rows.front()) {
        // Counted here, before a bar can be skipped, so that the index stays in step with the
        // bars.
        const CMidiSystem* column = BarColumn(static_cast<int>(index++));
        const int left = Trunc(bar.left * m_dScaleX);
        const int right = Trunc(bar.right * m_dScaleX);
        if (left > visible.right) break;
        if (right < visible.left) continue;
        const auto& items = bar.GetChildren();
        const int x0 = left;
        // Items are relative to their bar, so the bar's left pixel is added after scaling.
        auto px = [&](int x) { return x0 + Trunc(x * m_dScaleX); };
        auto py = [&](int y) { return Trunc(y * m_dScaleY); };
        if (velocity) {
            for (const auto& item : items) {
                dc->MoveTo(px(item->left), py(item->top));
                dc->LineTo(px(item->left), py(item->bottom));
            }
            continue;
        }
        const int c = column ? column->GetIndex() : -1;
        const std::int32_t value = c >= 0 && c < static_cast<int>(m_laneValues.size())
                                       ? m_laneValues[static_cast<std::size_t>(c)]
                                       : (tempo ? kFirstTempo : kFirstValue);
        // A bar without events is a flat line at the level carried through it.
        if (items.empty()) {
            dc->MoveTo(left, laneY(value));
            dc->LineTo(right, laneY(value));
            continue;
        }
        for (std::size_t k = 0; k < items.size(); ++k) {
            const CMidiRect& item = *items[k];
            dc->MoveTo(px(item.left), py(item.top));
            dc->LineTo(px(item.right), py(item.top));
            // The next item starts where this one ends, so this draws the vertical step between
            // their levels.
            if (k + 1 < items.size()) dc->LineTo(px(items[k + 1]->left), py(items[k + 1]->top));
        }
        const CMidiRect& last = *items.back();
        dc->MoveTo(px(last.right), py(last.top));
        // The last event's own value has no item; the step to it and the line up to the bar's end
        // come from the column's stored level.
        dc->LineTo(px(last.right), laneY(value));
        dc->LineTo(right, laneY(value));
    }
    // The pen must leave the device context before it is destroyed at the end of this scope.
    dc->SelectObject(oldPen);
}

void CMidiControllersView::DrawRowHeader(CDC* dc, int top, int bottom, int) {
    dc->MoveTo(0, bottom);
    dc->LineTo(m_nLeftBand - 1, bottom);
    // A pane closed down to its ruler has no room for the values.
    if (bottom <= top) return;
    const bool tempo = m_nLaneKind == kTempoLane;
    const int low = tempo ? 20 : 0;
    const int high = tempo ? 300 : 128;
    CFont font;
    LOGFONT lf = m_rowLogFont;
    lf.lfHeight = 18;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    // The smallest step that keeps the labels about 15 pixels apart. In a pane 200 pixels high a 0
    // to 128 lane needs 128 / 200 * 15 = 9.6, so 10; the tempo lane needs 21, so the step becomes
    // 50. Above 100 the step stays 100.
    const int m = static_cast<int>(std::ceil(static_cast<double>(high - low) / (bottom - top) * 15));
    int step = 100;
    for (int candidate : {1, 2, 5, 10, 20, 50, 100})
        if (candidate >= m) {
            step = candidate;
            break;
        }
    // Starts at the first multiple of the step not below LOW: with a step of 50 the tempo labels
    // begin at (20 + 49) / 50 * 50 = 50.
    for (int t = (low + step - 1) / step * step; t < high; t += step) {
        const int y = bottom - Trunc(static_cast<double>(t - low) / (high - low) * (bottom - top));
        // A value wider than its box (three digits in our fonts) takes the room it needs to the
        // left, shortening its tick, rather than shrinking to an ellipsis.
        const CString text(std::to_string(t));
        const int left =
            std::max(0, std::min(m_nLeftBand - 30, m_nLeftBand - 5 - dc->GetTextExtent(text).cx));
        dc->MoveTo(0, y);
        dc->LineTo(left, y);
        CRect box(left, y - 10, m_nLeftBand - 5, y + 10);
        dc->DrawText(text, &box, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    dc->SelectObject(oldFont);
}

// ---------------------------------------------------------------- the mouse

void CMidiControllersView::HoverAt(CPoint p) {
    // During a stroke the hover state stays untouched. Otherwise the two edge fields left here,
    // with -1 for no edge, decide in OnLButtonDown whether a press drags an edge or starts a
    // stroke.
    if (m_bTracking) return;
    CMidiViewBase::HoverAt(p);
    // Rows and the header width follow the piano roll: only the ruler and the bars are dragged.
    if (m_nHorzEdgeDrag > 0) m_nHorzEdgeDrag = -1;
    if (m_nVertEdgeDrag == 0) m_nVertEdgeDrag = -1;
    if (m_nHorzEdgeDrag < 0 && m_nVertEdgeDrag < 0) ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}

void CMidiControllersView::OnLButtonDown(UINT flags, CPoint point) {
    const bool edge = m_nHorzEdgeDrag >= 0 || m_nVertEdgeDrag >= 0;
    // The lanes can be redrawn just while written times are shown; edge drags work either way
    // through the base class.
    if (edge || !ShowsWrittenTimes()) {
        CMidiViewBase::OnLButtonDown(flags, point);
        return;
    }
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    // Returning before m_bTracking is set means that no stroke begins, so the moves and the
    // release that follow are left to the base class.
    if (!m_pTrack || !m_pTrack->IsEditable() || !transaction) return;
    const CPoint lane = PixelToPoint(point.x, point.y);
    if (m_nLaneKind == kVelocityLane) {
        // A press alone changes no velocity, as VelocityStroke needs two points. The other two
        // lanes write an event at the pressed point straight away.
        BeginDragStep(*transaction, kUndoVelocity);
        m_strokeMeasures.clear();
    } else if (m_nLaneKind == kTempoLane) {
        transaction->Begin(kUndoTempo);
        // Kept for the whole stroke: TempoStroke writes at this height, however far the mouse
        // strays up or down.
        m_nPressedLaneY = lane.y;
        SetTempoAt(lane);
    } else {
        transaction->Begin(kUndoController);
        SetControllerAt(lane);
    }
    SetCapture();
    m_bTracking = true;
    m_lastMouse = point;
}

void CMidiControllersView::OnMouseMove(UINT flags, CPoint point) {
    CMidiViewBase::OnMouseMove(flags, point);
    if (!m_bTracking) return;
    // The last position is kept in pixels and converted afresh, so both ends of the segment use
    // the current scale and scroll position.
    const CPoint p = PixelToPoint(m_lastMouse.x, m_lastMouse.y);
    const CPoint q = PixelToPoint(point.x, point.y);
    if (m_nLaneKind == kVelocityLane)
        VelocityStroke(p, q);
    else if (m_nLaneKind == kTempoLane)
        TempoStroke(p, q);
    else
        ControllerStroke(p, q);
    m_lastMouse = point;
}

void CMidiControllersView::OnLButtonUp(UINT flags, CPoint point) {
    if (!m_bTracking) {
        CMidiViewBase::OnLButtonUp(flags, point);
        return;
    }
    EndStroke();
}

void CMidiControllersView::EndStroke() {
    // Cleared before the capture goes, because ReleaseCapture sends its message at once and a
    // handler should find the stroke over.
    m_bTracking = false;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    // Noted now, since the list is cleared before the last use of this flag.
    const bool velocities = !m_strokeMeasures.empty();
    if (EndDirectStep()) {
        // The notation of the notes changed is the undo step of a staff's velocities.
        if (transaction && velocities) {
            // Has to come before the transaction is closed below, so that the score's changes join
            // the same undo step.
            UpdateScoreFromMidiMeasures(m_strokeMeasures, *transaction);
            if (CMidiPart* part = m_pTrack ? m_pTrack->GetPart() : nullptr) part->RelayoutScorePart();
        }
    }
    m_strokeMeasures.clear();
    // Every level of the stroke closes: one undo step.
    while (transaction && transaction->GetNesting() > 0) transaction->End();
    // Velocity strokes just repaint this view while they run, so the other views hear of them
    // here. The tempo and controller lanes send their updates during the stroke.
    if (velocities) UpdateAll(GetMidiDocument());
}

// A tick on a bar line belongs to the bar that starts there. Null before the first bar, past the
// last one, or with no rows, so callers must check.
CMidiMeasureRect* CMidiControllersView::RectAt(std::int32_t tick) {
    if (m_rows.empty()) return nullptr;
    for (CMidiMeasureRect& bar : m_rows.front())
        if (bar.left <= tick && tick < bar.right) return &bar;
    return nullptr;
}

void CMidiControllersView::VelocityStroke(CPoint p, CPoint q) {
    // The horizontal distance is the divisor of the interpolation below, so a purely vertical move
    // has to stop here.
    if (p.x == q.x || m_rows.empty()) return;
    if (p.x > q.x) std::swap(p, q);
    p.y = std::clamp<int>(p.y, 0, kMaxLaneY);
    q.y = std::clamp<int>(q.y, 0, kMaxLaneY);
    CEditTransaction* edits = NoteTransaction();
    if (!edits) return;
    CMidiMeasureRect* end = RectAt(q.x);
    m_pHovered = nullptr;
    // Every bar the stroke crosses: a fast stroke may pass over several.
    for (CMidiMeasureRect& bar : m_rows.front()) {
        if (bar.right < p.x) continue;
        if (bar.left > q.x) break;
        CMidiRect* lastUnder = nullptr;
        for (const auto& item : bar.GetChildren()) {
            // The item's left edge is one tick before its note, hence the 1 added to get the
            // note's own tick.
            const std::int64_t tick = static_cast<std::int64_t>(bar.left) + item->left + 1;
            CMidiNote* note = NoteCast(item->GetEvent());
            if (tick < p.x || tick > q.x || !note || note->GetStatusField() != kStatusNoteOn) continue;
            // The height on the straight line from p to q, in 64 bits so that the product cannot
            // overflow. From (100, 27) to (200, 77), a note at tick 150 gets y 27 + 50 * 50 / 100
            // = 52, so velocity 75.
            const int y =
                static_cast<int>(p.y + static_cast<std::int64_t>(q.y - p.y) * (tick - p.x) / (q.x - p.x));
            note->ChangeVelocity(*edits, Clamp7Bit(kMaxLaneY - y));
            // Gathered over the whole stroke; EndStroke brings the notation of these measures up
            // to date in one go.
            CollectTiedMeasures(note, m_strokeMeasures);
            // Moves the drawn bar as well, so that the repaint shows the new velocity without the
            // rectangles being rebuilt.
            item->top = y;
            lastUnder = item.get();
        }
        if (&bar == end && !bar.GetChildren().empty() && lastUnder == bar.GetChildren().back().get())
            m_pHovered = lastUnder;
    }
    if (m_hWnd) Invalidate();
}

void CMidiControllersView::TempoStroke(CPoint p, CPoint q) {
    if (p.x == q.x) return;
    // To the right a stroke just erases. To the left it pulls one tempo event along: Erase
    // includes both ends, so it removes the event written at p by the move before, and a new one
    // is set at q with the pressed height.
    if (q.x > p.x) {
        if (Erase(p.x, q.x)) UpdateAll(GetMidiDocument());
        return;
    }
    p.y = q.y = m_nPressedLaneY;
    Erase(q.x, p.x);
    SetTempoAt(q);
    // Sent here as well, because SetTempoAt returns without an update when it cannot place a
    // tempo, and the erased events still have to vanish from the views.
    UpdateAll(GetMidiDocument());
}

void CMidiControllersView::ControllerStroke(CPoint p, CPoint q) {
    if (p.x == q.x) return;
    // Erase spares an event at its left end. To the right, the value set at p therefore stays and
    // a new one joins it at q, building a staircase. To the left, the event is written at p, which
    // has just been cleared, and q becomes the p of the next move.
    if (q.x > p.x) {
        Erase(p.x, q.x);
        SetControllerAt(q);
    } else {
        Erase(q.x, p.x);
        SetControllerAt(p);
    }
}

// Deletes the lane's events between two ticks and returns whether there were any. It sends no
// update itself; that is left to the callers.
bool CMidiControllersView::Erase(std::int32_t from, std::int32_t to) {
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!transaction || m_rows.empty()) return false;
    const bool tempo = m_nLaneKind == kTempoLane;
    const int controller = LaneController();
    MidiEventList doomed;
    CMidiMeasure* previous = nullptr;
    for (CMidiMeasureRect& bar : m_rows.front()) {
        if (bar.right < from) continue;
        if (bar.left > to) break;
        CMidiMeasure* measure = bar.GetMeasure();
        if (tempo && measure && measure->GetSystem()) measure = measure->GetSystem()->GetFirstMeasure();
        // The bars of one column share their measure.
        if (!measure || measure == previous) continue;
        previous = measure;
        for (CMidiTrackEvent* event : measure->GetEvents()) {
            const std::int32_t tick = event->GetTick();
            // For 100 to 200, a controller event at 100 stays and one at 200 goes, while tempo
            // events at both ticks go.
            const bool inside = tempo ? from <= tick && tick <= to : from < tick && tick <= to;
            if (!inside) continue;
            if (tempo ? IsTempo(event)
                      : event->GetStatusField() == kStatusController && event->GetSubType() == controller)
                doomed.push_back(event);
        }
    }
    // Deleted after the search, since deleting inside the loop would change the list being walked.
    for (CMidiTrackEvent* event : doomed) event->Delete(*transaction);
    return !doomed.empty();
}

void CMidiControllersView::SetTempoAt(CPoint point) {
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    CMidiMeasureRect* rect = RectAt(point.x);
    CMidiMeasure* measure = rect ? rect->GetMeasure() : nullptr;
    CMidiSystem* column = measure ? measure->GetSystem() : nullptr;
    // A column of several bars takes no tempo from the mouse, so the distance from the bar's left
    // edge can serve as the offset in the measure.
    if (!transaction || !column || column->GetBarCount() > 1) return;
    CMidiMeasure* first = column->GetFirstMeasure();
    if (!first) return;
    midi->NextObjectId();
    const int y = std::clamp<int>(point.y, 0, kMaxLaneY);
    const std::int32_t offset = point.x - rect->left;
    // Microseconds per quarter note: 120 bpm would be 500000. With y clamped the tempo lies
    // between 20 and 300, so the divisor is never zero.
    const std::int32_t microseconds = 60000000 / LaneYToTempo(y);
    CMidiTempo* found = nullptr;
    for (CMidiTrackEvent* event : first->GetEvents()) {
        if (event->GetOffset() > column->GetLength()) break;
        // A tempo already at this very offset is changed instead, so that a second one does not
        // pile up on it.
        if (IsTempo(event) && event->GetOffset() == offset) {
            found = static_cast<CMidiTempo*>(event);
            break;
        }
    }
    // The tempo goes where the lane reads it: the column's first track.
    if (found)
        found->ChangeTempo(*transaction, microseconds);
    else
        InsertTempoEvent(*transaction, first, offset, microseconds);
    UpdateAll(GetMidiDocument());
}

void CMidiControllersView::SetControllerAt(CPoint point) {
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    CMidiMeasureRect* rect = RectAt(point.x);
    CMidiMeasure* measure = rect ? rect->GetMeasure() : nullptr;
    CMidiSystem* column = measure ? measure->GetSystem() : nullptr;
    const int controller = LaneController();
    // The width check also guards the division below; a negative controller means that the lane
    // has no controller to write.
    if (!transaction || !column || column->GetBarCount() > 1 || controller < 0 || rect->Width() <= 0) return;
    midi->NextObjectId();
    const int y = std::clamp<int>(point.y, 0, kMaxLaneY);
    // Scaled from the bar's drawn width to the measure's own length: 240 ticks into a bar 960
    // wide, with a measure of 1920, is offset 480.
    const std::int32_t offset = static_cast<std::int32_t>(static_cast<double>(point.x - rect->left) /
                                                          rect->Width() * measure->GetLength());
    std::int32_t value = kMaxLaneY - y;
    // Controllers 0 to 31 have 14-bit values in MIDI, and the lane supplies the upper seven bits:
    // y 27 is 100, stored as 12800.
    if (controller <= 31) value *= 128;
    auto set = [&](CMidiInstrument* instrument) {
        CMidiTrackEvent* event = measure->FindFirstEvent(offset, kStatusController, controller);
        // The cast yields null when nothing was found, so that case ends in the insertion too, as
        // does an event at some other offset.
        if (auto* control = dynamic_cast<CMidiControlEvent*>(event);
            control && control->GetOffset() == offset)
            control->ChangeValue(*transaction, controller, value);
        else
            InsertControlEvent(*transaction, measure, instrument, offset, controller, value);
    };
    CMidiInstrument* instrument = m_pTrack->GetDefaultInstrument();
    auto* staff = dynamic_cast<CStaff*>(m_pTrack->GetStaffObject());
    auto* frame = dynamic_cast<CMidiFrame*>(GetParentFrame());
    // For a staff, the instrument chosen in the piano roll beside this pane replaces the track's
    // default, even when it is null.
    if (staff && frame)
        if (auto* roll = dynamic_cast<CMidiPianoRoll*>(frame->GetOtherPane(this)))
            instrument = roll->GetCurrentInstrument();
    if (staff && !instrument) {
        for (int voice = 0; voice < 4; ++voice) set(staff->GetVoiceInstrument(voice));
    } else {
        set(instrument);
    }
    midi->ValidateInstruments();
    UpdateAll(GetMidiDocument());
}
