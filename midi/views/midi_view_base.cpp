// The view base's construction, coordinates, scales, layout, measure rectangles and the answers
// to the document's update codes.
#include "midi/views/midi_view_base.h"

#include <algorithm>
#include <cmath>

#include "midi/model/midi.h"
#include "midi/model/midibase.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/midi_frame.h"
#include "midi/views/midi_view_hooks.h"
#include "midi/views/view_helpers.h"
#include "operations/properties.h"
#include "operations/undo_list.h"
#include "platform/frame.h"

IMPLEMENT_DYNAMIC(CMidiViewBase, CMidiScrView)

bool CMidiViewBase::s_bShuttle = false;

using midiview::Trunc;

namespace {

constexpr int kRulerHeight = 20;
constexpr int kHeaderWidth = 50;
// The smallest size of the ruler and of the row header, whatever is asked for.
constexpr int kMinMargin = 5;

}  // namespace

CMidiViewBase::CMidiViewBase() {
    SetBands(kRulerHeight, kHeaderWidth);
    m_playCursorPen.CreatePen(PS_SOLID, 1, RGB(0, 160, 128));
    m_beatPen.CreatePen(PS_SOLID, 1, RGB(128, 128, 224));
    m_barPen.CreatePen(PS_SOLID, 1, RGB(160, 0, 0));
    m_framePen.CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    m_playStartPen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    m_outlinePen.CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    CFont gui;
    // The stock font only supplies the description from which the view creates its own row and
    // ruler fonts.
    if (gui.CreateStockObject(DEFAULT_GUI_FONT)) {
        gui.GetLogFont(&m_rowLogFont);
        gui.GetLogFont(&m_rulerLogFont);
    }
    m_rowFont.CreateFontIndirect(&m_rowLogFont);
    m_rulerFont.CreateFontIndirect(&m_rulerLogFont);

    MapCommand(kFileSettings, [this] { OnFileSettings(); });
    // Registers undo and redo in turn, each with its drop-down list. A list button shares the
    // enabled state of its plain command, and the handlers capture redo by value because the loop
    // variable is gone when they run.
    for (const bool redo : {false, true}) {
        MapCommand(redo ? kRedo : kUndo, [this, redo] { OnUndoCommand(this, redo, false); });
        MapCommand(redo ? kRedoList : kUndoList, [this, redo] { OnUndoCommand(this, redo, true); });
        for (const UINT id : {redo ? kRedo : kUndo, redo ? kRedoList : kUndoList})
            MapUpdateUI(id, [this, redo](CCmdUI* ui) { OnUpdateUndoCommand(ui, redo); });
    }
    MapCommand(kZoom, [this] { OnZoomCommand(); });
    MapUpdateUI(kZoom, [](CCmdUI* ui) { ui->SetRadio(IsZoomMode() ? TRUE : FALSE); });
    MapCommand(kShuttle, [this] { OnShuttleCommand(); });
    // The shuttle flag is static, so the check mark is the same in all views.
    MapUpdateUI(kShuttle, [](CCmdUI* ui) { ui->SetCheck(s_bShuttle ? 1 : 0); });
}

CMidiViewBase::~CMidiViewBase() {
    // The hover pointers refer to rectangles owned by m_rows, so they are dropped before the rows.
    m_pHovered = m_pPrevHovered = nullptr;
    m_rows.clear();
}

int CMidiViewBase::OnCreate(LPCREATESTRUCT cs) {
    // -1 tells Windows to give up the window; the created hook must not see a view that failed.
    if (CMidiScrView::OnCreate(cs) == -1) return -1;
    SetTipText(CString(), true);
    OnViewCreated(this);
    return 0;
}

// ---------------------------------------------------------------- part and mode

void CMidiViewBase::SetPart(CMidiPart* part) {
    // Only the pointer, the title and the frame's panes change here. The measure rectangles still
    // belong to the old part until Update runs with code 0, so callers have to follow up with it.
    m_pPart = part;
    UpdateTitle();
    if (auto* frame = dynamic_cast<CMidiFrame*>(GetParentFrame())) frame->SyncPanes(this);
}

void CMidiViewBase::SetTimeMode(int written) {
    // Besides saving work, this ends any round trip through the frame: a pane given the mode it
    // already has doesn't call SyncTimeMode again.
    if (written == GetTimeMode()) return;
    CMidiScrView::SetTimeMode(written);
    if (auto* frame = dynamic_cast<CMidiFrame*>(GetParentFrame())) frame->SyncTimeMode(this);
}

void CMidiViewBase::UpdateTitle() {
    ly::IMidiDocument* document = GetMidiDocument();
    if (document && m_pPart) document->SetFrameTitleSuffix(this, m_pPart->FormatCaption(false));
}

// ---------------------------------------------------------------- coordinates

CPoint CMidiViewBase::PointToPixel(std::int32_t tick, std::int32_t unit) const {
    // Scales first, then adds the band and takes off the scroll. With a scale of 0.25, a left band
    // of 50 and a scroll of 30, tick 480 lands at 120 + 50 - 30 = 140.
    const CPoint scroll = GetScrollPosition();
    return CPoint(Trunc(tick * m_dScaleX) + m_nLeftBand - scroll.x,
                  Trunc(unit * m_dScaleY) + m_nTopBand - scroll.y);
}

CPoint CMidiViewBase::PixelToPoint(int x, int y) const {
    // The reverse of PointToPixel, as exact as one pixel allows: at 0.25 pixels per tick, ticks
    // 480 and 481 share a pixel and both come back as 480. Pixels inside the bands can give
    // negative results, so callers have to check for them.
    const CPoint scroll = GetScrollPosition();
    return CPoint(Trunc((scroll.x + x - m_nLeftBand) / m_dScaleX),
                  Trunc((y + scroll.y - m_nTopBand) / m_dScaleY));
}

CRect CMidiViewBase::RectToPixels(const CRect& model) const {
    return CRect(PointToPixel(model.left, model.top), PointToPixel(model.right, model.bottom));
}

CRect CMidiViewBase::PixelsToRect(const CRect& pixels) const {
    const CPoint scroll = GetScrollPosition();
    const double ix = 1.0 / m_dScaleX;
    const double iy = 1.0 / m_dScaleY;
    auto x = [&](int px) { return Trunc((scroll.x + px - m_nLeftBand) * ix); };
    auto y = [&](int py) { return Trunc((py + scroll.y - m_nTopBand) * iy); };
    return CRect(x(pixels.left), y(pixels.top), x(pixels.right), y(pixels.bottom));
}

CRect CMidiViewBase::GetDataArea() const {
    CRect client(0, 0, 0, 0);
    if (m_hWnd) GetClientRect(&client);
    // The maximum keeps the area from turning inside out when the window is smaller than its
    // bands. Without a window it is empty.
    return CRect(m_nLeftBand, m_nTopBand, std::max<int>(m_nLeftBand, client.right),
                 std::max<int>(m_nTopBand, client.bottom));
}

CRect CMidiViewBase::VisibleModelPixels() const {
    const CRect data = GetDataArea();
    const CPoint scroll = GetScrollPosition();
    // Content pixels, counted from the start of the music without the bands, unlike the client
    // pixels of GetDataArea.
    return CRect(scroll.x, scroll.y, scroll.x + data.Width(), scroll.y + data.Height());
}

int CMidiViewBase::RowAtY(int y) const {
    const int unit = PixelToPoint(0, y).y;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].empty()) continue;
        // The first bar stands for its whole row, because BuildMeasureRects gives all bars of a
        // row the same top and bottom. Both edges count as inside, so a unit on the border of two
        // rows goes to the upper one.
        const CMidiMeasureRect& first = m_rows[i].front();
        if (first.top <= unit && unit <= first.bottom) return GetFirstRow() + static_cast<int>(i);
    }
    return -1;
}

CMidiSystem* CMidiViewBase::SystemAtX(int x) const {
    if (m_rows.empty()) return nullptr;
    // m_barColumns runs parallel to the bars of each row, so an index found here also picks the
    // column. X is in content pixels, with the band and scroll already taken out, while RowAtY
    // expects a client pixel. The right edge belongs to the next bar.
    const std::vector<CMidiMeasureRect>& bars = m_rows.front();
    for (std::size_t i = 0; i < bars.size() && i < m_barColumns.size(); ++i)
        if (Trunc(bars[i].left * m_dScaleX) <= x && x < Trunc(bars[i].right * m_dScaleX))
            return m_barColumns[i];
    return nullptr;
}

void CMidiViewBase::SetPlayStartAt(std::int32_t tick) {
    CMidi* midi = GetMidi();
    if (!midi) return;
    // Candidate 0 adds no target of its own, since 0 is already a grid point.
    midi->SetPlayStartTick(SnapTick(tick, 0));
    if (ly::IMidiDocument* document = GetMidiDocument()) document->UpdateOtherMidiViews(this, 12, nullptr);
}

// ---------------------------------------------------------------- scales and margins

void CMidiViewBase::RecalcLayout() {
    CMidi* midi = GetMidi();
    // Without a part, the width comes from the whole document.
    m_nEndTick = m_pPart ? m_pPart->GetEndTick() : (midi ? midi->GetLastTick() : 0);
    std::int64_t units = 0;
    for (int row = GetFirstRow(); row < GetRowCount(); ++row) units += GetRowHeight(row);
    const int width = Trunc(m_nEndTick * m_dScaleX);
    const int height = Trunc(static_cast<double>(units) * m_dScaleY);
    // A horizontal line step is one tick wide, rounded up to a full pixel. A vertical one is half
    // the first row: a row of 12 units at scale 1.5 gives 9 pixels.
    const int lineX = static_cast<int>(std::ceil(m_dScaleX));
    const int lineY = static_cast<int>(std::ceil(GetRowHeight(GetFirstRow()) * m_dScaleY * 0.5));
    // The sizes cover the music only, without the bands. Steps are at least 1, so a line scroll
    // always has a distance.
    SetScrollSizes(std::max(0, width), std::max(0, height), std::max(1, lineX), std::max(1, lineY));
}

void CMidiViewBase::SetScaleX(double x) {
    // False only for NaN, which the clamp would let through and which would then spoil each
    // coordinate.
    if (!(x == x)) return;
    x = std::clamp(x, m_dMinScaleX, m_dMaxScaleX);
    if (x != m_dScaleX) m_bScaleXChanged = true;
    m_dScaleX = x;
    RecalcLayout();
    if (auto* frame = dynamic_cast<CMidiFrame*>(GetParentFrame())) frame->SyncScale(this);
}

// Only clamps and stores, whereas SetScaleX also lays out and tells the frame. SetScales and
// ZoomAbout call RecalcLayout after it for that reason.
bool CMidiViewBase::SetScaleY(double y) {
    if (!(y == y)) return false;
    y = std::clamp(y, m_dMinScaleY, m_dMaxScaleY);
    const bool changed = y != m_dScaleY;
    if (changed) m_bScaleYChanged = true;
    m_dScaleY = y;
    return changed;
}

void CMidiViewBase::SetScales(double scaleX, double scaleY) {
    SetScaleX(scaleX);
    SetScaleY(scaleY);
    // SetScaleX has already laid out, but still with the old vertical scale.
    RecalcLayout();
    if (m_hWnd) Invalidate();
}

void CMidiViewBase::SetRulerHeight(int height) {
    m_nTopBand = std::max(kMinMargin, height);
    m_bRulerHeightChanged = true;
}

void CMidiViewBase::SetHeaderWidth(int width) {
    // The header width decides where tick 0 is drawn, so the frame is told to sync; the ruler
    // height only moves this pane's vertical origin.
    m_nLeftBand = std::max(kMinMargin, width);
    m_bHeaderWidthChanged = true;
    RecalcLayout();
    if (auto* frame = dynamic_cast<CMidiFrame*>(GetParentFrame())) frame->SyncScale(this);
}

void CMidiViewBase::ZoomAbout(double scaleX, double scaleY, int x, int y) {
    // The point has to be taken before the scales change, because PixelToPoint uses them.
    const CPoint model = PixelToPoint(x, y);
    SetScaleX(scaleX);
    SetScaleY(scaleY);
    // The scroll sizes must fit the new scales before the view scrolls, or the target could lie
    // outside the old range.
    RecalcLayout();
    const CRect data = GetDataArea();
    const CPoint centre((data.Width()) / 2, (data.Height()) / 2);
    // Brings the point to the middle of the data area; the band cancels out. Tick 480 at scale 0.5
    // is pixel 240, so a data area 200 wide scrolls to 240 - 100 = 140. A point near either end
    // stays off centre if the scroll range stops short.
    ScrollHorz(SB_THUMBTRACK, Trunc(model.x * m_dScaleX) + m_nLeftBand - (m_nLeftBand + centre.x));
    ScrollVert(SB_THUMBTRACK, Trunc(model.y * m_dScaleY) + m_nTopBand - (m_nTopBand + centre.y));
    if (m_hWnd) Invalidate();
}

void CMidiViewBase::ZoomIn() {
    CRect client(0, 0, 0, 0);
    if (m_hWnd) GetClientRect(&client);
    ZoomAbout(m_dScaleX * 2, m_dScaleY * 2, client.CenterPoint().x, client.CenterPoint().y);
}

void CMidiViewBase::ZoomOut() {
    CRect client(0, 0, 0, 0);
    if (m_hWnd) GetClientRect(&client);
    ZoomAbout(m_dScaleX * 0.5, m_dScaleY * 0.5, client.CenterPoint().x, client.CenterPoint().y);
}

void CMidiViewBase::ResizeRow(int row, int height) {
    const int current = GetRowHeight(row);
    // The rows from the first down to this one share the change.
    const int count = row - GetFirstRow() + 1;
    // A row without height, or no row at all, gives no scale.
    if (current <= 0 || count <= 0) return;
    // Spreads the change over those rows, so that this row's bottom edge moves by the amount asked
    // for. For the third row, 20 units high at scale 1, a height of 26 gives (6 / 3 + 20) / 20 =
    // 1.1: three rows grow by 2 each, 6 in all.
    const double y = (static_cast<double>(height - current) / count + current) * m_dScaleY / current;
    // Shrinking far enough makes the result zero or negative; the scale then stays as it is.
    if (y > 0) SetScaleY(y);
}

void CMidiViewBase::ZoomToRect(const CRect& pixels) {
    CRect model = PixelsToRect(pixels);
    // A rectangle may be dragged in any direction. One without width or height after conversion is
    // ignored, which also keeps the divisions below from dividing by zero.
    model.NormalizeRect();
    if (model.Width() <= 0 || model.Height() <= 0) return;
    CRect client(0, 0, 0, 0);
    if (m_hWnd) GetClientRect(&client);
    // The scale at which the rectangle just fills the data area: a client width of 850 less a
    // header of 50, for 1600 ticks, gives 0.5. SetScaleX and SetScaleY still clamp it, so a tiny
    // rectangle may end up not filling the view.
    const double x = static_cast<double>(client.Width() - m_nLeftBand) / model.Width();
    const double y = static_cast<double>(client.Height() - m_nTopBand) / model.Height();
    ZoomAbout(x, y, pixels.CenterPoint().x, pixels.CenterPoint().y);
}

// ---------------------------------------------------------------- measure rectangles

void CMidiViewBase::BuildMeasureRects() {
    // Cleared first, since the pointers refer to rectangles that the next line destroys.
    m_pHovered = m_pPrevHovered = nullptr;
    m_rows.clear();
    m_barColumns.clear();
    if (!m_pPart) return;
    const int first = GetFirstRow();
    // m_rows starts at GetFirstRow(), so entry 0 is that row and not row 0. RowAtY adds the offset
    // back.
    const int count = std::max(0, GetRowCount() - first);
    m_rows.resize(static_cast<std::size_t>(count));
    double start = 0;
    for (CMidiSystem* column = m_pPart->GetFirstSystem(); column; column = column->GetNext()) {
        const std::int32_t length = column->GetBarLength();
        // A column may stand for several bars and gets one rectangle for each: three bars of 1920
        // ticks from 0 start at 0, 1920 and 3840, and the column is entered three times in
        // m_barColumns.
        for (std::int32_t bar = 0; bar < column->GetBarCount(); ++bar) {
            m_barColumns.push_back(column);
            const double end = start + length;
            double top = 0;
            for (int i = 0; i < count; ++i) {
                const int row = first + i;
                const double bottom = top + GetRowHeight(row);
                CMidiMeasure* measure = GetRowMeasure(column, row);
                std::vector<CMidiMeasureRect>& rects = m_rows[static_cast<std::size_t>(i)];
                // A rectangle is added even when the row has no measure in this column; otherwise
                // the rows would fall out of step with each other and with m_barColumns.
                // OnRectBuilt runs only for those with a measure.
                rects.emplace_back(measure, this);
                CMidiMeasureRect& rect = rects.back();
                rect.SetRect(Trunc(start), Trunc(top), Trunc(end), Trunc(bottom));
                if (measure) OnRectBuilt(rect, measure, row);
                top = bottom;
            }
            start = end;
        }
    }
}

// ---------------------------------------------------------------- updates

void CMidiViewBase::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    // A hint object of another type arrives as null, which the cases below have to allow for.
    Update(sender, static_cast<int>(hint), dynamic_cast<CHint*>(hintObject));
}

void CMidiViewBase::Update(CView* sender, int code, CHint* hint) {
    // Also holds for the time between the removal of the last part and the closing of the window.
    if (!m_pPart) return;
    switch (code) {
        case 0:
            break;
        case kHintPlayHighlight: {
            auto* played = dynamic_cast<CPlayHighlight*>(hint);
            CMidiTrackEvent* event = nullptr;
            if (played)
                event =
                    played->GetNote() ? static_cast<CMidiTrackEvent*>(played->GetNote()) : played->GetEvent();
            if (event && ShowsWrittenTimes()) event = event->Self();
            CMidiTrack* track = event ? event->GetTrack() : nullptr;
            // Other parts have their own views. From here on played can't be null, because event
            // comes from it.
            if (!track || track->GetPart() != m_pPart) return;
            if (CMidiRect* rect = FindEventRectForView(event, this)) {
                rect->Highlight(played->IsOn());
                // Only the event's own area is repainted, without erasing the background.
                if (m_hWnd) InvalidateRect(RectToPixels(rect->ModelBounds()), FALSE);
            }
            return;
        }
        case kHintPlayTime: {
            auto* time = dynamic_cast<CPlayTimeHint*>(hint);
            if (!time || !time->IsPlaying()) return;
            const std::int32_t position = time->GetPartPosition(m_pPart);
            ShowPlayPosition(position, time->IsForward(), time->IsShuttle() ? 2 : 1);
            // A negative position repaints the whole view at once; UpdateWindow doesn't wait for
            // the next paint message.
            if (position < 0 && m_hWnd) {
                Invalidate();
                UpdateWindow();
            }
            return;
        }
        // These codes only repaint; rebuilding the rectangles is left to code 0.
        case kHintTrackRemoving:
        case kHintTrackRemoved:
        case 10:
        case 12:
            if (m_hWnd) Invalidate();
            return;
        case kHintPartRemoving: {
            auto* removed = dynamic_cast<CMidiPartRemoveHint*>(hint);
            if (!removed || removed->GetPart() != m_pPart) return;
            CMidi* midi = GetMidi();
            // The view moves to the following part, or to the one before when the last part goes.
            CMidiPart* next = midi ? midi->GetNextPart(m_pPart) : nullptr;
            if (!next && midi) next = midi->GetPrevPart(m_pPart);
            // With no part left, all that refers to the removed one is dropped now, as the window
            // lives on until it handles the posted message.
            if (!next) {
                // The window closes once the document is done with this change.
                m_pHovered = m_pPrevHovered = nullptr;
                m_rows.clear();
                m_barColumns.clear();
                m_pPart = nullptr;
                if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE);
                return;
            }
            // Leaving the switch rebuilds the rectangles, which SetPart doesn't do.
            SetPart(next);
            break;
        }
        case kHintPartRemoved:
        case kHintPartInserted:
            UpdateTitle();
            return;
        case kHintSynchronize: {
            auto* sync = dynamic_cast<CSynchronizeHint*>(hint);
            CMidi* midi = GetMidi();
            // The hint names its part by index, so it only applies to views that show the same
            // part of the document.
            if (!sync || sync->GetTick() < 0 || !midi || sync->GetPart() != midi->GetPartIndex(m_pPart))
                return;
            // The tick itself is the scroll target, without the band, because scroll position 0
            // puts tick 0 right beside the header.
            ScrollHorz(SB_THUMBTRACK, Trunc(sync->GetTick() * m_dScaleX));
            if (m_hWnd) {
                Invalidate();
                UpdateWindow();
            }
            if (auto* frame = dynamic_cast<CMidiFrame*>(GetParentFrame())) frame->SyncScale(this);
            return;
        }
        case 13: {
            CMidi* midi = GetMidi();
            // While playback or recording runs or is paused, the cursor stays.
            if (midi && (midi->IsPlaying() || midi->IsRecording() || midi->IsPaused())) return;
            // -1 means that no cursor is shown. Otherwise it is drawn once more at its last tick,
            // and then the tick is forgotten.
            if (m_nPlayCursorTick != -1 && m_hWnd) {
                CClientDC dc(this);
                DrawPlayCursor(m_nPlayCursorTick, &dc);
            }
            m_nPlayCursorTick = -1;
            return;
        }
        default:
            return;
    }
    // Code 0: everything again; the hovered event keeps its hover.
    RecalcLayout();
    // The event is remembered, not its rectangle, because BuildMeasureRects destroys all
    // rectangles. If the view no longer has one for the event, the hover ends.
    CMidiTrackEvent* hovered = m_pHovered ? m_pHovered->GetEvent() : nullptr;
    BuildMeasureRects();
    if (hovered) {
        m_pHovered = FindEventRectForView(hovered, this);
        if (m_pHovered) m_pHovered->Highlight(true);
    }
    if (m_hWnd) Invalidate();
}

void CMidiViewBase::OnInitialUpdate() {
    CMidi* midi = GetMidi();
    // Sends the document's own snap command through the virtual OnSnapTo, so an override sees it
    // when the view opens.
    if (midi) OnSnapTo(static_cast<UINT>(midi->GetSnapCommand()));
    // A part chosen before the first update is kept.
    if (!m_pPart && midi && midi->GetPartCount() > 0) SetPart(midi->GetPart(0));
    // Without a score the view uses written times. The qualified call passes by this class's
    // override, so the frame isn't asked to sync.
    if (midi && !midi->GetScore()) CMidiScrView::SetTimeMode(1);
    Update(nullptr, 0, nullptr);
}

void CMidiViewBase::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    CMidiScrView::OnActivateView(activate, activateView, deactiveView);
    // Deactivation reports nothing; the next view to become active reports its own kind.
    if (!activate) return;
    if (const auto hooks = ly::GetMidiViewHooks(); hooks && hooks->setMainFrameViewKind)
        hooks->setMainFrameViewKind(kViewKind);
}

void CMidiViewBase::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    // The base class scrolls first, so the tick read below is the new one.
    CMidiScrView::OnHScroll(code, pos, bar);
    CMidi* midi = GetMidi();
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    if (!m_pPart || !midi || !settings || !settings->GetSettingBool(kSynchronizeSetting)) return;
    // The tick at the left edge of the data area. A tick, unlike a pixel, suits views of other
    // scales: scroll 120 at scale 0.25 is tick 480, which a view at 0.5 turns into scroll 240.
    const std::int32_t tick = PixelToPoint(m_nLeftBand, 0).x;
    if (tick < 0) return;
    // The hint lives on the stack, so receivers can use it only during the call.
    CSynchronizeHint hint(midi->GetPartIndex(m_pPart), tick);
    if (ly::IMidiDocument* document = GetMidiDocument())
        document->UpdateOtherMidiViews(this, kHintSynchronize, &hint);
}
