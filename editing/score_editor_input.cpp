// The editor's answer to the view's mouse messages: the edit modes tried in order on a press,
// drags from press through moves to release.
#include <algorithm>
#include <memory>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "editing/scroll_views.h"
#include "operations/edit_transaction.h"
#include "platform/wnd.h"
#include "score/chunk.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/system.h"

namespace {

// Undo steps of the drags.
constexpr std::int32_t kNudgeStep = 44090;
constexpr std::int32_t kVelocityStep = 44130;
constexpr std::int32_t kTempoStep = 63503;

// Timers of the view: the band's auto-scroll, the one-shot update of all views.
constexpr UINT_PTR kBandScrollTimer = 2;
constexpr UINT_PTR kUpdateViewsTimer = 4;
constexpr UINT kUpdateViewsPeriod = 50;

// A right zoom drag zooms out by 1 / sqrt 2.
constexpr double kZoomOutFactor = 0.7071067811865475;

// The feedback record's button state.
constexpr int kButtonPressed = 1;
constexpr int kButtonReleased = 3;

// The staff bits of a placement word; exactly one of these names a neighbouring staff.
constexpr std::uint32_t kPlacementStaffBits = 0x2F000000;
constexpr std::uint32_t kPlacementStaffBelow = 0x01000000;
constexpr std::uint32_t kPlacementStaffAbove = 0x20000000;

// Spanning tools completed at the release of their band.
constexpr int kLegatoTool = 16436;
constexpr int kArpeggioTool = 16556;
constexpr int kFirstHairpinTool = 16504;
constexpr int kLastHairpinTool = 16505;
constexpr int kFirstCrescendoWordTool = 16506;
constexpr int kLastCrescendoWordTool = 16507;
constexpr int kRitenutoTool = 16526;
constexpr int kAccelerandoTool = 16527;
constexpr int kDecelTool = 16552;
constexpr int kFirstTupletTool = 16498;
constexpr int kLastTupletTool = 16503;
// Lies outside the range of the other tuplet tools, 16498 to 16503, so CompleteSpanningSymbol asks
// for it separately.
constexpr int kSeptupletTool = 16561;
constexpr int kFirstOttavaTool = 16546;
constexpr int kLastOttavaTool = 16547;
constexpr int kTrillTool = 16440;
constexpr int kPedalTool = 16534;
constexpr int kPedalLineTool = 16535;

bool Checked(int tool) { return (g_paletteSet.GetToolState(tool) & TOOL_CHECKED) != 0; }

// The tempo-line tools fill their band from the current row only.
bool TempoLineToolChecked() {
    return Checked(kRitenutoTool) || Checked(kAccelerandoTool) || Checked(kDecelTool);
}

// The score area of the view's window (the client less the ruler bands) from (0, 0).
CRect ScoreArea(const CScrollZoomView& view) {
    // GetClientRect starts at (0, 0), so right and bottom are the window's size. A client of 800
    // by 600 with bands of 20 gives 780 by 580; a window narrower than its band gives 0, not a
    // negative width.
    CRect client;
    view.GetClientRect(&client);
    return CRect(0, 0, std::max(0, client.right - view.GetLeftBand()),
                 std::max(0, client.bottom - view.GetTopBand()));
}

}  // namespace

// ---- press

bool CScoreEditor::OnLButtonDown(const ScaledSize& point, std::uint32_t flags) {
    // An open text editor takes the press whole: inside it the press goes to the text, outside it
    // ends the edit, and either way no tool or drag starts.
    if (m_pTextEditor) {
        const CPoint at(point.x, point.y);
        if (m_pTextEditor->Contains(at))
            m_pTextEditor->HitTest(at, true);
        else
            EndTextEdit(true);
        return true;
    }
    const bool ctrlToggle = (flags & MK_CONTROL) != 0 && !IsFullPageView();
    if (m_pView) m_pView->ShowCursorPosition(point);
    SetPageFromPoint(CPoint(point.x, point.y));
    TrackPoint(point, false, ctrlToggle ? ly::kToolForce : 0u);
    if (!m_pRow) return true;
    // What acts on the row under the press does nothing where no row lies (a page margin); bands
    // and zoom start anywhere.
    const bool onRow = m_bRowAtPoint;

    // Cleared before the modes are tried, so a drag kind found below was set by this press; the
    // test for a started span depends on it.
    m_nDragKind = kDragNone;
    SetFeedbackButtonState(kButtonPressed);

    const std::uint32_t mode = GetEditMode();
    // Velocity and tempo editing take the press away from the note modes, but the hand and zoom
    // modes still get through.
    if ((mode & (MODE_HAND | MODE_ZOOM)) == 0 && IsControllerEditing()) {
        if (ShowsVelocity()) {
            // Pixels go into the first two slots, page units into the last two. The later moves
            // take the height from slot 1 and the horizontal start from slot 2.
            m_dragStart[0] = point.x;
            m_dragStart[1] = point.y;
            m_dragStart[2] = point.pageX;
            m_dragStart[3] = point.pageY;
            m_nDragKind = kDragVelocity;
            // Left open during the drag and ended in OnLButtonUp, so all its moves make one undo
            // step.
            if (m_pTransaction) m_pTransaction->Begin(kVelocityStep);
            return true;
        }
        if (ShowsTempo()) {
            // Tempo points are set on the row that shows the line's tempo only.
            if (m_pLine && m_pLine->GetTempoRow() == m_pRow) {
                m_dragStart[0] = point.x;
                m_dragStart[1] = point.y;
                m_dragStart[2] = point.pageX;
                m_dragStart[3] = point.pageY;
                m_nDragKind = kDragTempo;
                // YToStaffPosition works on the staff selected in the context, so the row is
                // selected first.
                m_context.SelectStaff(m_pRow);
                const std::int32_t position = m_context.YToStaffPosition(point.y, false, 0);
                if (m_pTransaction) m_pTransaction->Begin(kTempoStep);
                AddTempoPoint(point.pageX, position);
                if (CheckLayoutStamp() && m_pLine) m_pLine->RebuildRows();
                UpdateAllViews();
            }
            return true;
        }
    }

    if (ctrlToggle) {
        PickToolFromSymbol(point);
        return true;
    }

    // The modes below are separate tests, not alternatives: one press may serve several, and a
    // later one may overwrite m_nDragKind. The argument true marks the left button; OnRButtonDown
    // passes false.
    if ((mode & MODE_INSERT) && onRow) ApplyTool(point, true);
    // A spanning tool started its band: the symbol under the mouse is where the span begins, not
    // a symbol to hide or show.
    const bool spanStarted = m_nDragKind == kDragSpan;
    if ((mode & MODE_DELETE_BY_GROUP) && onRow) DeleteByGroup(point);
    if (mode & MODE_NUDGE) {
        // An earlier mode may have changed the score in this same press, so the stamp is checked
        // again before the row is used.
        CheckLayoutStamp();
        LayoutRecord* record = m_pRow ? m_pRow->FindLayoutRecordNear(POINT{point.x, point.y}) : nullptr;
        if (m_pHover) HighlightObject(m_pHover, false, false);
        m_pHover = nullptr;
        if (record) {
            // The key is stored, not the pointer: the moves relink the staves, so MoveNudgedRecord
            // looks the record up again by key. The casts to unsigned are undone there.
            const LayoutRecord::Key key = record->GetKey();
            m_nudgeKey[0] = std::get<0>(key);
            m_nudgeKey[1] = static_cast<std::uint32_t>(std::get<1>(key));
            m_nudgeKey[2] = static_cast<std::uint32_t>(std::get<2>(key));
            m_dragStart[0] = point.x;
            m_dragStart[1] = point.y;
            m_dragStart[2] = point.pageX;
            m_dragStart[3] = point.pageY;
            m_nDragKind = kDragNudge;
            record->BeginDrag();
            // OnLButtonUp does its nudge work only if a step is open, so the step is begun as soon
            // as a record is caught.
            if (m_pTransaction) m_pTransaction->Begin(kNudgeStep);
            UpdateAllViews();
        }
    }
    if ((mode & MODE_VOICE) && onRow) ChangeSymbolVoice(point);
    if ((mode & MODE_SELECT) && !IsFullPageView()) {
        m_nDragKind = kDragBandLeft;
        if ((flags & MK_CONTROL) == 0) ClearSelection();
        CheckLayoutStamp();
        if (m_pPart) m_pPart->UpdateAllBars();
        SelectInBand(true, false);
        m_pBand = std::make_unique<CSelectionRect>();
        m_pBand->Init(point);
        m_dragPoint = CPoint(point.x, point.y);
    }
    if ((mode & (MODE_PASTE | MODE_PASTE_REPLACE)) && onRow) {
        // With both paste modes on, plain paste runs first and replacing second. The stamp is
        // checked in each round because the first paste may have changed the layout m_pHover
        // belongs to.
        for (const bool replace : {false, true}) {
            if ((mode & (replace ? MODE_PASTE_REPLACE : MODE_PASTE)) == 0) continue;
            CheckLayoutStamp();
            if (m_pHover && m_pHover->chunk)
                PasteAtSymbol(m_pHover, replace);
            else
                PasteAtPoint(point, replace);
        }
    }
    if (mode & MODE_ZOOM) {
        m_nDragKind = kDragZoom;
        if (!m_pBand) m_pBand = std::make_unique<CSelectionRect>();
        m_pBand->Init(point);
        m_dragPoint = CPoint(point.x, point.y);
    } else {
        CheckLayoutStamp();
        if (m_pPart) m_pPart->UpdateAllBars();
    }
    if (!onRow) return true;
    const bool hidden = (mode & MODE_HIDDEN_SYMBOLS) != 0;
    // A click handled here stops the press before the toggle below. If it is not handled, a symbol
    // may still be hidden or shown.
    if ((mode & MODE_PROPERTIES) && hidden && OnPropertiesClick(point)) return true;
    if ((mode & MODE_INSERT) && hidden && !spanStarted) {
        CheckLayoutStamp();
        if (m_pHover) ToggleSymbolHidden(m_pHover);
    }
    if ((mode & MODE_PROPERTIES) && !hidden) OnPropertiesClick(point);
    return true;
}

// ---- moves

bool CScoreEditor::OnMouseMove(const ScaledSize& point, std::uint32_t flags) {
    if (m_pTextEditor) {
        m_pTextEditor->OnMouseMove(CPoint(point.x, point.y), flags);
        return (flags & MK_LBUTTON) != 0;
    }
    const bool ctrlToggle = (flags & MK_CONTROL) != 0 && !IsFullPageView();
    CheckLayoutStamp();
    if (m_pView) m_pView->ShowCursorPosition(point);
    ClearFeedbackFlag();
    UpdateNoteGhost(point.x, point.y);

    switch (m_nDragKind) {
        case kDragNone: {
            m_dragStart[0] = point.x;
            m_dragStart[1] = point.y;
            m_dragStart[2] = point.pageX;
            m_dragStart[3] = point.pageY;
            // Both results are stored before they are joined: in a single || expression a changed
            // page would skip TrackPoint.
            const bool pageChanged = SetPageFromPoint(CPoint(point.x, point.y));
            const bool rowChanged = TrackPoint(point, false, ctrlToggle ? ly::kToolForce : 0u);
            UpdateStemCursor(point.y);
            return pageChanged || rowChanged;
        }
        case kDragNudge:
            return MoveNudgedRecord(point);
        case kDragBandLeft:
        case kDragBandRight:
        case kDragSpan:
            MoveBand(point, ctrlToggle);
            return false;
        case kDragZoom:
            RestartAutoScroll(point);
            FollowWithBand(point);
            return false;
        case kDragVelocity:
            return MoveVelocityLine(point);
        case kDragTempo:
            return MoveTempoLine(point);
        // A right zoom drag lands here: it does nothing until OnRButtonUp.
        default:
            return false;
    }
}

bool CScoreEditor::MoveNudgedRecord(const ScaledSize& point) {
    if (!m_pRow) return false;
    const LayoutRecord::Key key{m_nudgeKey[0], static_cast<std::int32_t>(m_nudgeKey[1]),
                                static_cast<std::int32_t>(m_nudgeKey[2])};
    LayoutRecord* record = m_pRow->FindLayoutRecordByKey(key);
    if (!record) return false;
    // A handle measured on a neighbouring staff may stay there.
    const std::uint32_t staff = static_cast<std::uint32_t>(record->y) & kPlacementStaffBits;
    // The masked bits are compared as a whole: 0x01000000 or 0x20000000 counts as a neighbour,
    // while both together, 0x21000000, do not. The bits are handed on to YToStaffPosition either
    // way.
    const bool neighbours = staff == kPlacementStaffBelow || staff == kPlacementStaffAbove;
    m_context.SelectStaff(m_pRow);
    const std::int32_t position =
        m_context.YToStaffPosition(point.y, neighbours, static_cast<std::int32_t>(staff));
    // Taken before the move, as the record pointer may be stale once the staves are relinked; the
    // key then tells whether the object is still there.
    const LayoutRecord::Key before = record->GetKey();
    if (m_pTransaction) record->MoveTo(point.pageX, position, *m_pTransaction);
    if (m_pPart) m_pPart->RelinkStaves();
    if (m_pLine) m_pLine->UpdateStaves(false);
    if (CheckLayoutStamp() && m_pRow && m_pRow->FindLayoutRecordByKey(before)) return true;
    // The object went away under the mouse: the drag ends here.
    OnLButtonUp();
    return true;
}

void CScoreEditor::RestartAutoScroll(const ScaledSize& point) {
    m_dragPoint = CPoint(point.x, point.y);
    CScrollZoomView* view = m_pView ? m_pView->GetScrollView() : nullptr;
    if (!view || !view->GetSafeHwnd()) return;
    // The point counts from the top left of the scrolled score, the area from the window: with a
    // scroll of 700, a point at 1200 is at 500 in the window.
    const CPoint scroll = view->GetScrollPosition();
    const CPoint at(point.x - scroll.x, point.y - scroll.y);
    const CRect area = ScoreArea(*view);
    // Stopped on each move and started again only outside, so coming back into the area ends the
    // scrolling.
    view->KillTimer(kBandScrollTimer);
    // The edges count as outside. Above and below, the limits are the ones UpdateBand holds the
    // band to: for a height of 580, y up to 1 or from 578 on scrolls.
    const bool outside =
        at.x <= area.left || at.x >= area.right || at.y <= area.top + 1 || at.y >= area.bottom - 2;
    if (outside) view->SetTimer(kBandScrollTimer, 0);
}

void CScoreEditor::FollowWithBand(const ScaledSize& point) {
    CScrollZoomView* view = m_pView ? m_pView->GetScrollView() : nullptr;
    // Without a window the band is practically unbounded. Halving the limits keeps the arithmetic
    // in range: the width, 1073741823 + 1073741824, is 2147483647, the largest signed 32-bit
    // value.
    CRect visible(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2);
    if (view && view->GetSafeHwnd()) {
        visible = ScoreArea(*view);
        // Brought into scrolled pixels, as the point is.
        visible.OffsetRect(view->GetScrollPosition());
    }
    UpdateBand(point, visible);
}

void CScoreEditor::MoveBand(const ScaledSize& point, bool ctrlToggle) {
    RestartAutoScroll(point);
    if (!m_pBandSelection) m_pBandSelection = std::make_unique<CScoreSelection>();
    auto fresh = std::make_unique<CScoreSelection>();
    fresh->SetRect(m_pBand.get());
    const std::uint32_t mode = GetEditMode() & MODE_EXCLUSIVE;
    const int tool = g_paletteSet.GetCurrentTool();
    if (m_nDragKind == kDragSpan && TempoLineToolChecked()) {
        AddRowSymbolsInBand(fresh.get(), mode, tool);
    } else if (m_nDragKind != kDragBandRight) {
        AddSymbolsInBand(fresh.get(), mode, tool, ctrlToggle);
    } else {
        AddMeasuresInBand(fresh.get());
        CScrollZoomView* view = m_pView ? m_pView->GetScrollView() : nullptr;
        if (view && view->GetSafeHwnd()) view->SetTimer(kUpdateViewsTimer, kUpdateViewsPeriod);
    }
    // What was in the old band selection and is not in the new one loses its highlight. With A and
    // B before, B and C now, A goes dark while B and C are lit. The caller owns the object
    // Difference returns.
    const std::unique_ptr<CScoreSelection> gone(m_pBandSelection->Difference(*fresh));
    gone->Highlight(*this, false);
    fresh->Highlight(*this, true);
    m_pBandSelection = std::move(fresh);
    FollowWithBand(point);
}

// Applies the line from the press point to the mouse on every move. Horizontal values are relative
// to the row: with its left at 100, a press at 250 and the mouse at 400 give 150 and 300. The ends
// are not sorted, so a drag to the left passes the larger one first.
bool CScoreEditor::MoveVelocityLine(const ScaledSize& point) {
    if (!m_pRow) return false;
    m_context.SelectStaff(m_pRow);
    const std::int32_t from = m_context.YToStaffPosition(m_dragStart[1], false, 0);
    const std::int32_t to = m_context.YToStaffPosition(point.y, false, 0);
    const std::int32_t left = m_pRow->GetLeftX();
    return ApplyVelocityLine(m_dragStart[2] - left, from, point.pageX - left, to);
}

bool CScoreEditor::MoveTempoLine(const ScaledSize& point) {
    if (!m_pRow) return false;
    m_context.SelectStaff(m_pRow);
    // The height comes from the press, not from the mouse, so moving up or down during the drag
    // does not change the value that is set.
    const std::int32_t position = m_context.YToStaffPosition(m_dragStart[1], false, 0);
    const std::int32_t left = m_pRow->GetLeftX();
    const std::int32_t start = m_dragStart[2] - left;
    const std::int32_t now = std::max(0, point.pageX - left);
    if (start == now) return false;
    // Rightwards, the marks between are deleted and none is added. Leftwards, the span is cleared
    // first and the point then set at the mouse; in the other order the new point could be deleted
    // again. With start 200 and now 120, the span 120 to 200 is cleared and a mark set at 120.
    if (now > start) return DeleteTempoMarksBetween(start, now);
    DeleteTempoMarksBetween(now, start);
    AddTempoPoint(point.pageX, position);
    return true;
}

// ---- release

void CScoreEditor::OnLButtonUp() {
    // Also called by MoveNudgedRecord when the object vanishes, so it must not count on a real
    // button release.
    CheckLayoutStamp();
    const int kind = m_nDragKind;
    // Collected while the band still exists; the branches below use the selection and then let the
    // band go.
    if (kind == kDragBandLeft || kind == kDragSpan) SelectInBand(true, false);

    if (kind == kDragBandLeft) {
        if (m_pSelection) m_pSelection->CollectObjectsForTool(g_paletteSet);
        CheckLayoutStamp();
        m_pBand.reset();
        m_nDragKind = kDragNone;
        SetFeedbackButtonState(kButtonPressed);
        if (m_pPart) m_pPart->UpdateAllBars();
    } else if (kind == kDragSpan) {
        CompleteSpanningSymbol();
    } else if (kind == kDragZoom) {
        CScrollZoomView* view = m_pView ? m_pView->GetScrollView() : nullptr;
        if (view && m_pBand) view->ZoomToRect(*m_pBand, 0);
        CheckLayoutStamp();
        m_pBand.reset();
    } else if (kind == kDragNudge && m_pTransaction && m_pTransaction->IsOpen()) {
        // The layout is brought up to date before End, so the changes to bars and verticals belong
        // to the nudge step and are undone with it.
        if (m_pPart) m_pPart->Reformat();
        CheckLayoutStamp();
        // The list of measures is copied before the loop, so a change to the bar's own list during
        // RefreshVerticals cannot upset the iteration.
        if (m_pLine) {
            m_pLine->ResizeBars(*m_pTransaction);
            // The slices of the bar column, from its first measure down.
            if (auto* bar = dynamic_cast<CSystem*>(m_pLine->GetFirstBar()))
                for (CMeasure* measure : std::vector<CMeasure*>(bar->GetMeasures()))
                    if (measure) measure->RefreshVerticals(*m_pTransaction, false, false);
        }
        if (m_pPart) m_pPart->UpdateAllBars();
        m_pTransaction->End();
        CheckLayoutStamp();
    } else if (kind == kDragVelocity) {
        m_nDragKind = kDragNone;
        if (m_pTransaction) m_pTransaction->End();
        CheckLayoutStamp();
    } else if (kind == kDragTempo) {
        m_nDragKind = kDragNone;
        if (m_pTransaction) m_pTransaction->End();
        if (CheckLayoutStamp() && m_pLine) m_pLine->RebuildRows();
        CheckLayoutStamp();
    }

    // Whatever happened on the way, the drag and every open step end here.
    if (m_pView)
        if (CScrollZoomView* view = m_pView->GetScrollView(); view && view->GetSafeHwnd())
            view->KillTimer(kBandScrollTimer);
    m_nDragKind = kDragNone;
    SetFeedbackButtonState(kButtonReleased);
    // More than one step may be open, so End is repeated until none is: with two open, it runs
    // twice. A drag whose branch already ended its step finds nothing left to do.
    if (m_pTransaction)
        while (m_pTransaction->IsOpen()) m_pTransaction->End();
}

// Finishes a spanning tool at the release. One tool is served: the chain takes the first one
// checked, the pedal tools before all others. Apart from those, an empty selection makes nothing,
// but the drag still ends.
void CScoreEditor::CompleteSpanningSymbol() {
    const bool hidden = (GetEditMode() & MODE_HIDDEN_SYMBOLS) != 0;
    CScoreSelection* selection = m_pSelection.get();
    const bool insert = (GetEditMode() & MODE_INSERT) != 0;
    if (insert && (Checked(kPedalTool) || Checked(kPedalLineTool))) {
        // A pedal line lies where the band was drawn, under notes or not: it needs no selection.
        CompletePedalLine(m_pBand.get(), Checked(kPedalTool) ? kPedalTool : kPedalLineTool, hidden);
    } else if (insert && selection && !selection->IsEmpty()) {
        int tool = 0;
        if (Checked(kLegatoTool)) {
            CompleteSlur(selection, hidden);
        } else if (Checked(kArpeggioTool)) {
            CompleteArpeggio(selection, hidden);
        } else if ((tool = g_paletteSet.FindCheckedTool(kFirstHairpinTool, kLastHairpinTool)) != 0) {
            CompleteHairpin(selection, tool, hidden);
        } else if ((tool = g_paletteSet.FindCheckedTool(kFirstCrescendoWordTool, kLastCrescendoWordTool)) !=
                   0) {
            CompleteCrescendoLine(selection, tool, hidden);
        } else if (TempoLineToolChecked()) {
            tool = Checked(kRitenutoTool)      ? kRitenutoTool
                   : Checked(kAccelerandoTool) ? kAccelerandoTool
                                               : kDecelTool;
            CompleteTempoLine(selection, tool, hidden);
        } else if ((tool = g_paletteSet.FindCheckedTool(kFirstTupletTool, kLastTupletTool)) != 0 ||
                   (tool = Checked(kSeptupletTool) ? kSeptupletTool : 0) != 0) {
            // The septuplet is asked for only if the range gave 0; the second assignment then
            // leaves 16561 or 0.
            CompleteTuplet(selection, tool, CPaletteSet::s_groupDivisions, CPaletteSet::s_groupValue, hidden);
        } else if ((tool = g_paletteSet.FindCheckedTool(kFirstOttavaTool, kLastOttavaTool)) != 0) {
            CompleteOttavaLine(selection, tool, hidden);
        } else if (Checked(kTrillTool)) {
            CompleteTrillLine(selection, hidden);
        }
    }
    // The band and both selections are let go.
    EndDrag(true);
}

// ---- leaving, right button

void CScoreEditor::OnRButtonUp(const ScaledSize& point) {
    CheckLayoutStamp();
    CScrollZoomView* view = m_pView ? m_pView->GetScrollView() : nullptr;
    if (m_nDragKind == kDragZoomRight && view) {
        // The released point in page units at the view's zoom.
        const double zoom = view->GetZoom();
        // The zoom is in percent: at 200 the factor is 0.5, and pixel 300 becomes page unit 150. A
        // zoom of zero or less has no usable factor, so the point's own page values serve instead.
        const double toPage = zoom > 0 ? 1.0 / zoom * 100.0 : 0.0;
        const int x = zoom > 0 ? static_cast<int>(point.x * toPage) : point.pageX;
        const int y = zoom > 0 ? static_cast<int>(point.y * toPage) : point.pageY;
        view->ZoomAroundPoint(x, y, kZoomOutFactor);
    }
    if (m_nDragKind == kDragBandLeft || m_nDragKind == kDragBandRight) {
        if (!m_pSelection) m_pSelection = std::make_unique<CScoreSelection>();
        m_pSelection->ClearObjects();
        m_pSelection->SetRect(m_pBand.get());
        if (CScoreSelection* selection = SelectInBand(false, true)) selection->MarkAll();
        CheckLayoutStamp();
        m_pBand.reset();
        m_nDragKind = kDragNone;
        SetFeedbackButtonState(kButtonPressed);
        if (m_pPart) m_pPart->UpdateAllBars();
    }
    if (view && view->GetSafeHwnd()) {
        view->KillTimer(kBandScrollTimer);
        view->KillTimer(kUpdateViewsTimer);
    }
    if (m_pView) m_pView->UpdateAllViews(0);
    m_nDragKind = kDragNone;
    SetFeedbackButtonState(kButtonReleased);
    if (m_pTransaction)
        while (m_pTransaction->IsOpen()) m_pTransaction->End();
}

void CScoreEditor::OnMouseLeave() {
    CheckLayoutStamp();
    if (m_pHover) HighlightObject(m_pHover, false, false);
    // A move to (-1, -1) with no buttons: UpdateNoteGhost shows nothing at negative pixels, so the
    // ghost goes away with the mouse.
    OnMouseMove(ScaledSize::FromPixels(-1, -1, m_context.GetScale()), 0);
}

// A right press in the edited text offers a style; outside it ends the edit. Otherwise it may
// apply a tool, start a right zoom or start the band of whole measures that OnRButtonUp turns into
// a selection.
void CScoreEditor::OnRButtonDown(const ScaledSize& point, std::uint32_t flags) {
    if (m_pTextEditor) {
        if (!m_pTextEditor->Contains(CPoint(point.x, point.y))) {
            EndTextEdit(true);
            return;
        }
        // The editor waits aside while the style menu is up.
        const bool lyric = m_nTextEditKind >= 3 && m_nTextEditKind <= 10;
        // Ownership moves to the raw pointer, leaving m_pTextEditor null, so BlinkTextCaret and
        // the mouse handlers see no open editor during the menu. It has to be handed back before
        // the style is written into the text.
        m_pParkedTextEditor = m_pTextEditor.release();
        const int style = m_pView ? m_pView->ChooseTextStyle(lyric) : -1;
        m_pTextEditor.reset(m_pParkedTextEditor);
        m_pParkedTextEditor = nullptr;
        // Style 0 is a valid choice; -1 stands for none, also when there is no view.
        if (style >= 0) {
            m_pTextEditor->GetText().styleIndex = style;
            m_pTextEditor->SetModified(true);
        }
        return;
    }
    SetPageFromPoint(CPoint(point.x, point.y));
    TrackPoint(point, false, 0);
    if (!m_pRow || IsControllerEditing()) return;

    m_nDragKind = kDragNone;
    SetFeedbackButtonState(kButtonPressed);
    const std::uint32_t mode = GetEditMode();
    if ((mode & MODE_INSERT) && m_bRowAtPoint) ApplyTool(point, false);
    if (mode & MODE_ZOOM) m_nDragKind = kDragZoomRight;
    if ((mode & MODE_SELECT) && !IsFullPageView()) {
        m_nDragKind = kDragBandRight;
        if ((flags & MK_CONTROL) == 0) ClearSelection();
        RedrawView();
        m_pBand = std::make_unique<CSelectionRect>();
        m_pBand->Init(point);
        m_dragPoint = CPoint(point.x, point.y);
        SelectInBand(false, false);
        if (!m_pBandSelection) m_pBandSelection = std::make_unique<CScoreSelection>();
        // The band is still just the press point, so the measure under the mouse is taken at once,
        // without waiting for a move.
        AddMeasuresInBand(m_pBandSelection.get());
        UpdateAllViews();
        CScrollZoomView* view = m_pView ? m_pView->GetScrollView() : nullptr;
        if (view && view->GetSafeHwnd()) view->SetTimer(kUpdateViewsTimer, kUpdateViewsPeriod);
    }
}
