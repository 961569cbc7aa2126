// The rulers' markers for the current page, line and staff rows, and the layout adjustments a
// released marker asks for.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/ruler_markers.h"
#include "editing/score_editor.h"
#include "layout/part_lines.h"
#include "operations/edit_transaction.h"
#include "platform/numbers.h"
#include "platform/progress.h"
#include "score/layout_seams.h"
#include "score/page_template.h"
#include "score/part.h"
#include "score/score.h"

namespace {

// Turns the geometry of the current page, line and staff rows into ruler markers, and turns a
// released marker back into a layout edit. FillRulerMarkers adds margins, indents and heights up
// to positions. ChangePosition splits a marker's code into a kind and a row, and the Move method
// for that kind solves the same sum for the one value that changed. The moves check the layout
// stamp and the pointers they use before editing, and a reformat follows in the same edit scope.
// Sums are made in 64 bits and clamped to 32 when handed on.
constexpr std::int32_t kChangePositionName = 44134;
// Document preferences: how part names show (0 names and abbreviations, 1 names only, 2 part
// numbers, 3 none) and "Minimize reformating".
constexpr std::int32_t kPartNamesSetting = 8240;
constexpr std::int32_t kMinimizeReformatting = 8251;
// Edit-mode bits of the zoom and hand modes.
constexpr std::uint32_t kZoomOrHandModes = 0x200800;
// The part parameters that offset the title and the credits.
constexpr int kTitleOffsetParam = 2;
constexpr int kCreditsOffsetParam = 3;

}  // namespace

// ---- markers

void CScoreEditor::FillRulerMarkers(RulerMarkerList& vertical, RulerMarkerList& horizontal) {
    CheckLayoutStamp();
    // The upper pane leaves before the lists are cleared, so they keep what the caller had in
    // them.
    if (m_pView && m_pView->IsUpperPane()) return;
    // Clearing comes before the page test, so without a page both rulers end up empty.
    vertical.Clear();
    horizontal.Clear();
    if (!m_pPage) return;
    const PageTemplate& page = m_pPage->GetTemplate();
    const bool fullPage = m_pView && m_pView->IsFullPageView();

    // Line markers and page margin markers exclude each other through fullPage, and while
    // m_bPicture is set neither group is added. Without a view fullPage is false, so the line
    // markers apply.
    if (!fullPage && !m_bPicture && (GetEditMode() & kZoomOrHandModes) == 0 && m_pLine) {
        ScoreLine& line = *m_pLine;
        // With a left margin of 100 and an indent of 20 the marker stands at 120. EdgeJob
        // subtracts the margin again, so the two sums must change together.
        horizontal.AddMarker(ly::ClampToInt32(std::int64_t(page.leftMargin) + line.GetLeftIndent()),
                             ly::kMarkerLeftEdge, 1, 0);
        horizontal.AddMarker(
            ly::ClampToInt32(std::int64_t(page.paperWidth) - page.rightMargin - line.GetRightIndent()),
            ly::kMarkerRightEdge, 1, 0);
        // Without a score the setting counts as 1, where the marker depends on the line showing
        // staff names. Settings 0 and 2 add it regardless, and 3 leaves it out.
        const std::int32_t names = m_pScore ? m_pScore->GetPreferenceInt(kPartNamesSetting, 1) : 1;
        if (names == 0 || names == 2 || (names == 1 && line.ShowsStaffNames()))
            horizontal.AddMarker(ly::ClampToInt32(std::int64_t(page.leftMargin) + line.GetNameOffset()),
                                 ly::kMarkerNameIndent, 0, 0);

        // The title height is read even if no title marker follows, because the credits marker is
        // stacked on it.
        const std::int32_t title = m_pPage->GetTitleHeight();
        const std::int32_t credits = m_pPage->GetCreditsHeight();
        if (title != 0 && m_pPart)
            vertical.AddMarker(
                ly::ClampToInt32(std::int64_t(page.topMargin) + title + m_pPart->GetParam(kTitleOffsetParam)),
                ly::kMarkerTitleArea, 0, 1);
        // The title's height counts here but not its offset, so dragging the title marker leaves
        // this sum alone. Margin 100, title 80, credits 40 and offset 10 give 230.
        if (credits != 0 && m_pPart)
            vertical.AddMarker(ly::ClampToInt32(std::int64_t(page.topMargin) + title + credits +
                                                m_pPart->GetParam(kCreditsOffsetParam)),
                               ly::kMarkerCreditsArea, 0, 1);
        vertical.AddMarker(line.GetContentTop(), ly::kMarkerLineTop, 1, 1);
        const auto& rows = line.GetRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const LineStaff& row = *rows[i];
            const std::int32_t top = line.GetStaffRowY(&row);
            // The row number must fit the low byte of the marker code, because ChangePosition
            // separates it from the kind with the masks 0xFF and 0xFF00.
            const int index = int(i & 0xFF);
            vertical.AddMarker(top, ly::kMarkerRowTop + index, 1, 0);
            // The bottom stays in 64 bits because the space below the last row is added to it
            // before clamping.
            const std::int64_t bottom = std::int64_t(top) + row.GetStaffHeight();
            vertical.AddMarker(ly::ClampToInt32(bottom), ly::kMarkerRowBottom + index, 0, 0);
            // Only the last row gets this marker. The space between two rows is changed through
            // the lower row's top marker.
            if (i + 1 == rows.size())
                vertical.AddMarker(ly::ClampToInt32(bottom + row.GetGapBelow()),
                                   ly::kMarkerSpaceBelow + index, 1, 0);
        }
    }
    // The page margins, in the full-page view whatever the part's layout mode.
    if (fullPage && !m_bPicture) {
        vertical.AddMarker(page.topMargin, ly::kMarkerPageTop, 1, 0);
        // The marker is measured from the top of the paper: height 3000 with a bottom margin of
        // 200 gives 2800.
        vertical.AddMarker(ly::ClampToInt32(std::int64_t(page.paperHeight) - page.bottomMargin),
                           ly::kMarkerPageBottom, 1, 0);
    }
}

// ---- the released marker

void CScoreEditor::ChangePosition(int code, std::int32_t value) {
    if (!m_pTransaction) return;
    CheckLayoutStamp();
    // The scope lives to the end of the method, so the move and the reformat after it fall under
    // one named edit.
    ly::EditScope scope(*m_pTransaction, kChangePositionName);
    // The marker kMarkerRowTop + 3 gives row 3 here and kMarkerRowTop in the switch. Kinds without
    // a row ignore the index.
    const int index = code & 0xFF;
    switch (code & 0xFF00) {
        case ly::kMarkerLeftEdge:
            MoveLineLeftEdge(value);
            break;
        case ly::kMarkerRightEdge:
            MoveLineRightEdge(value);
            break;
        case ly::kMarkerNameIndent:
            MoveNameIndent(value);
            break;
        case ly::kMarkerLineTop:
            MoveLineTop(value);
            break;
        case ly::kMarkerRowTop:
            MoveRowTop(index, value);
            break;
        case ly::kMarkerRowBottom:
            MoveRowBottom(index, value);
            break;
        case ly::kMarkerSpaceBelow:
            MoveSpaceBelow(index, value);
            break;
        case ly::kMarkerPageTop:
            MovePageMargin(true, value);
            break;
        case ly::kMarkerPageBottom:
            MovePageMargin(false, value);
            break;
        case ly::kMarkerTitleArea:
            MoveTitleArea(value);
            break;
        case ly::kMarkerCreditsArea:
            MoveCreditsArea(value);
            break;
        default:
            break;
    }
    // This runs for every code, also after an unknown one or a move that returned early.
    ReformatAndResync();
}

// Sets the score's parameter 0 to false, and only if it is set, so repeated moves do not write it
// again.
void CScoreEditor::ClearLayoutFlag() {
    if (m_pScore && m_pTransaction && m_pScore->GetParamFlag(0))
        m_pScore->SetParam(*m_pTransaction, 0, false);
}

// ---- line edges

void CScoreEditor::MoveLineLeftEdge(std::int32_t position) {
    if (!CheckLayoutStamp() || !m_pLine || !m_pTransaction) return;
    // The edit runs as a job so that capturing and restoring bar widths can report progress.
    RunScoreJob([this, position](CProgressJob* job) { return LeftEdgeJob(job, position); });
}

void CScoreEditor::MoveLineRightEdge(std::int32_t position) {
    if (!CheckLayoutStamp() || !m_pLine || !m_pTransaction) return;
    RunScoreJob([this, position](CProgressJob* job) { return RightEdgeJob(job, position); });
}

int CScoreEditor::LeftEdgeJob(CProgressJob* job, std::int32_t position) {
    return EdgeJob(job, true, position);
}

int CScoreEditor::RightEdgeJob(CProgressJob* job, std::int32_t position) {
    return EdgeJob(job, false, position);
}

// Shared body of both edge moves: capture the bar widths, change the indent, put the widths back.
// The job may be null, which only drops the progress steps. The result is 0 without a part or
// transaction, and 1 otherwise, even if there was no line to change.
int CScoreEditor::EdgeJob(CProgressJob* job, bool left, std::int32_t position) {
    if (!m_pPart || !m_pTransaction) return 0;
    // A missing score or an unset preference counts as keeping the bars.
    const bool keepBars = !m_pScore || m_pScore->GetPreferenceInt(kMinimizeReformatting, 1) != 0;
    if (job) job->PushStage(2);
    PartLines lines(*m_pPart);
    BarWidthSnapshot snapshot(job, m_pPart, lines);
    if (keepBars) {
        // The capture has to come before the indent changes, since Apply is meant to restore the
        // state from before the move.
        snapshot.Capture();
        CheckLayoutStamp();
    }
    // The line and page are tested here, after the second stamp check, instead of relying on the
    // caller's test.
    if (m_pLine && m_pPage) {
        const PageTemplate& page = m_pPage->GetTemplate();
        // The line keeps a bar area of at least one unit.
        const std::int64_t usable = std::int64_t(page.paperWidth) - page.leftMargin - page.rightMargin;
        if (left) {
            // With paper width 2000, margins of 100 and a right indent of 50, usable is 1800 and
            // the indent stops at 1749. Position 120 gives an indent of 20.
            const std::int64_t indent = std::min<std::int64_t>(std::int64_t(position) - page.leftMargin,
                                                               usable - m_pLine->GetRightIndent() - 1);
            m_pLine->AlignWithNextLineLeftIndent(*m_pTransaction, ly::ClampToInt32(indent));
        } else {
            // The mirror image, measured from the right margin: position 1850 gives 2000 - 100 -
            // 1850 = 50.
            const std::int64_t indent =
                std::min<std::int64_t>(std::int64_t(page.paperWidth) - page.rightMargin - position,
                                       usable - m_pLine->GetLeftIndent() - 1);
            m_pLine->AlignWithNextLineRightIndent(*m_pTransaction, ly::ClampToInt32(indent));
        }
    }
    if (job) job->Step();
    if (keepBars) snapshot.Apply(*m_pTransaction);
    if (job) {
        job->Step();
        job->PopStage();
    }
    // The flag is cleared only when the bar widths were not kept.
    if (!keepBars) ClearLayoutFlag();
    return 1;
}

// ---- names, line top and staff rows

void CScoreEditor::MoveNameIndent(std::int32_t position) {
    if (!CheckLayoutStamp() || !m_pLine || !m_pPage || !m_pTransaction) return;
    // The name offset counts from the left margin, as in FillRulerMarkers: position 130 with
    // margin 100 stores 30.
    const std::int64_t indent = std::int64_t(position) - m_pPage->GetTemplate().leftMargin;
    m_pLine->SetBarParam(*m_pTransaction, ly::kBarNameOffset, ly::ClampToInt32(indent), false);
}

void CScoreEditor::MoveLineTop(std::int32_t position) {
    if (!CheckLayoutStamp() || !m_pLine || !m_pTransaction) return;
    // The gap is stored relative to the line's own top, so a line at 400 with the marker at 430
    // gets 30.
    m_pLine->SetBarParam(*m_pTransaction, ly::kBarHeaderGap,
                         ly::ClampToInt32(std::int64_t(position) - m_pLine->GetTop()), false);
    ClearLayoutFlag();
}

void CScoreEditor::MoveRowTop(int row, std::int32_t position) {
    if (!CheckLayoutStamp() || !m_pLine || !m_pTransaction) return;
    LineStaff* found = m_pLine->GetRow(row);
    if (!found) return;
    LineStaff& staff = *found;
    LineStaff* previous = m_pLine->GetRow(row - 1);
    // The new gap is the distance dragged plus the space already there on both sides. A row at 500
    // dragged to 520, with 30 above it and 30 below the previous row, gets 20 + 30 + 30 = 80.
    std::int64_t gap = std::int64_t(position) + staff.GetGapAbove() - m_pLine->GetStaffRowY(&staff);
    if (previous) gap += previous->GetGapBelow();
    // Dragging a row up past its neighbour closes the gap to zero and does not make it negative.
    gap = std::max<std::int64_t>(gap, 0);
    if (previous) {
        // Both rows take half, so 80 becomes 40 and 40. Integer division drops an odd unit.
        // Without a previous row the whole gap goes to this one.
        staff.SetMeasureSpacingFirst(*m_pTransaction, ly::ClampToInt32(gap / 2));
        previous->SetMeasureSpacing(*m_pTransaction, ly::ClampToInt32(gap / 2));
    } else {
        staff.SetMeasureSpacingFirst(*m_pTransaction, ly::ClampToInt32(gap));
    }
    ClearLayoutFlag();
}

void CScoreEditor::MoveRowBottom(int row, std::int32_t position) {
    if (!CheckLayoutStamp() || !m_pLine || !m_pTransaction) return;
    LineStaff* found = m_pLine->GetRow(row);
    if (!found) return;
    LineStaff& staff = *found;
    // The staff's height spans one line distance less than its line count.
    const std::int64_t spaces = staff.GetLineCount() > 1 ? staff.GetLineCount() - 1 : 4;
    // What is stored is the distance between lines, not the height: a bottom at 580 under a top at
    // 500 gives 80 / 4 = 20. The remainder is dropped, and the next line holds the result at 2 or
    // more.
    const std::int64_t distance = (std::int64_t(position) - m_pLine->GetStaffRowY(&staff)) / spaces;
    staff.SetMeasureSpacingLast(*m_pTransaction, ly::ClampToInt32(std::max<std::int64_t>(distance, 2)));
    ClearLayoutFlag();
}

void CScoreEditor::MoveSpaceBelow(int row, std::int32_t position) {
    if (!CheckLayoutStamp() || !m_pLine || !m_pTransaction) return;
    LineStaff* found = m_pLine->GetRow(row);
    if (!found) return;
    LineStaff& staff = *found;
    // Top 500, height 80 and position 640 leave 60 below. A position inside the staff would be
    // negative and is stored as 0.
    const std::int64_t below =
        std::int64_t(position) - m_pLine->GetStaffRowY(&staff) - std::int64_t(staff.GetStaffHeight());
    staff.SetMeasureSpacing(*m_pTransaction, ly::ClampToInt32(std::max<std::int64_t>(below, 0)));
    ClearLayoutFlag();
}

// ---- title, credits and page margins

void CScoreEditor::MoveTitleArea(std::int32_t position) {
    if (!CheckLayoutStamp() || !m_pPage || !m_pPart || !m_pTransaction) return;
    // Undoes the marker's sum: 185 - 80 - 100 stores an offset of 5. A marker above the title's
    // natural end gives a negative offset.
    const std::int64_t offset =
        std::int64_t(position) - m_pPage->GetTitleHeight() - m_pPage->GetTemplate().topMargin;
    m_pPart->SetParam(*m_pTransaction, kTitleOffsetParam, ly::ClampToInt32(offset));
}

void CScoreEditor::MoveCreditsArea(std::int32_t position) {
    if (!CheckLayoutStamp() || !m_pPage || !m_pPart || !m_pTransaction) return;
    // The title height is subtracted too, because the marker was stacked on it: 230 - 40 - 80 -
    // 100 gives 10.
    const std::int64_t offset = std::int64_t(position) - m_pPage->GetCreditsHeight() -
                                m_pPage->GetTitleHeight() - m_pPage->GetTemplate().topMargin;
    m_pPart->SetParam(*m_pTransaction, kCreditsOffsetParam, ly::ClampToInt32(offset));
}

// Works out how far the margin moves on the shown page and adds that difference to the stored
// template. The stored entry may take it in a margin or in an extra, so the absolute position
// would not do.
void CScoreEditor::MovePageMargin(bool top, std::int32_t position) {
    if (!CheckLayoutStamp() || !m_pPage || !m_pPart || !m_pTransaction) return;
    const PageTemplate& shown = m_pPage->GetTemplate();
    // The printed height stays at least one unit.
    std::int64_t delta;
    if (top) {
        // On paper 3000 high with a bottom margin of 200 the top margin stops at 2799.
        const std::int64_t margin =
            std::min<std::int64_t>(position, std::int64_t(shown.paperHeight) - shown.bottomMargin - 1);
        delta = margin - shown.topMargin;
    } else {
        const std::int64_t edge = std::max<std::int64_t>(position, std::int64_t(shown.topMargin) + 1);
        // A positive difference means a larger margin: moving the edge from 2800 up to 2750 gives
        // 3000 - 200 - 2750 = 50.
        delta = std::int64_t(shown.paperHeight) - shown.bottomMargin - edge;
    }
    if (delta == 0) return;
    const std::int32_t d = ly::ClampToInt32(delta);

    // Changes are made in this local list and reach the part through SetPageTemplates below.
    PageTemplateList templates = m_pPart->GetPageTemplates();
    const int n = m_pPage->GetPageIndex();
    const std::int32_t mode = templates.GetLayoutMode();
    if (mode == ly::kLayoutFromRecognition || mode == ly::kLayoutCentredOnPaper) {
        std::vector<PageTemplate>& pages = templates.GetPages();
        // An empty list is seeded from the shown page, with its extras at zero so that they start
        // counting from this change.
        if (pages.empty()) {
            PageTemplate first = shown;
            first.extraTop = first.extraBottom = 0;
            pages.push_back(first);
        }
        templates.EnsurePageEntries(n);
        // The index is held to the last entry: page 5 in a list of three uses entry 2.
        PageTemplate& entry = pages[std::size_t(std::min(n, int(pages.size()) - 1))];
        // A page centred on the paper takes the change through its extras.
        if (mode == ly::kLayoutCentredOnPaper)
            (top ? entry.extraTop : entry.extraBottom) += d;
        else
            (top ? entry.topMargin : entry.bottomMargin) += d;
    } else {
        // The other modes pick a template by mode and page number, so pages that map to the same
        // one share the new margin.
        const int fixed = PageTemplateList::FixedTemplateForPage(mode, n);
        PageTemplate entry = templates.GetTemplate(fixed);
        (top ? entry.topMargin : entry.bottomMargin) += d;
        templates.SetTemplate(fixed, entry);
    }
    ly::SetPageTemplates(*m_pPart, *m_pTransaction, templates, false, nullptr);
    ClearLayoutFlag();
}
