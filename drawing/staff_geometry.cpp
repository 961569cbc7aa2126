// Staff geometry of the drawing context: registered pages and staff rows, and the conversions
// between staff positions and device y.
#include <algorithm>
#include <cstdlib>

#include "drawing/draw_context.h"

using ly::PageRecord;
using ly::RowRange;
using ly::StaffRecord;

namespace {

// SCALE is a percentage: 3600 at 50 gives 1800. The cast cuts toward zero.
std::int32_t Scaled(std::int32_t v, double scale) {
    return static_cast<std::int32_t>(static_cast<double>(v) * scale * 0.01);
}

// Sums of page positions and lengths, which come from the file, held to 32 bits.
std::int32_t Held(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- registration

void CScoreDrawContext::AddPage(ScorePage* page, std::int32_t paperWidth, std::int32_t paperHeight,
                                std::int32_t leftMargin, std::int32_t topMargin, std::int32_t rightMargin,
                                std::int32_t bottomMargin, std::int32_t reserved1, std::int32_t reserved2,
                                bool rowBreak) {
    // The content origin and the row cursor are in unscaled layout units. The cursor starts below
    // the top margin and the two reserved heights, and AddStaffRow moves it down from there.
    m_originX = Held(std::int64_t(m_nextPageX) + leftMargin);
    m_cursorY = Held(std::int64_t(m_nextPageY) + topMargin + reserved1 + reserved2);
    const int index = static_cast<int>(m_pages.size());
    m_pageIndex[page] = index;
    m_currentPage = index;
    // No row is selected until one is added to the new page or chosen with SelectStaff.
    m_currentStaff = -1;

    PageRecord rec;
    rec.left = m_nextPageX;
    rec.top = m_nextPageY;
    rec.right = Held(std::int64_t(m_nextPageX) + paperWidth);
    rec.bottom = Held(std::int64_t(m_nextPageY) + paperHeight);
    rec.topMargin = topMargin;
    rec.leftMargin = leftMargin;
    rec.bottomMargin = bottomMargin;
    rec.rightMargin = rightMargin;
    m_pages.push_back(std::move(rec));

    m_extentBottom = std::max(m_extentBottom, m_pages.back().bottom);
    m_extentRight = std::max(m_extentRight, m_pages.back().right);
    // The tallest page of a row decides where the next row of pages starts.
    m_rowHeight = std::max(m_rowHeight, paperHeight);
    m_pagesInRow += 1;

    const std::int32_t step = 3 * m_pageGap;
    switch (m_layoutMode) {
        // The next position does not move, so all pages lie on the same spot.
        case 4:
            break;
        // One page to a row: each page goes below the one before it.
        case 1:
        case 3:
            m_nextPageY = Held(std::int64_t(m_nextPageY) + m_rowHeight + step);
            m_rowHeight = 0;
            m_pagesInRow = 0;
            break;
        case 2:
            // Two pages side by side. ROWBREAK closes the row early, so a first page that sets it
            // stands alone and the next page starts a new row at x 3600.
            if (m_pagesInRow >= 2 || rowBreak) {
                m_nextPageX = 3600;
                m_nextPageY = Held(std::int64_t(m_nextPageY) + m_rowHeight + step);
                m_rowHeight = 0;
                m_pagesInRow = 0;
            } else {
                m_nextPageX = Held(std::int64_t(m_nextPageX) + paperWidth + step);
            }
            break;
        // All pages stand in a single row that grows to the right.
        default:
            m_nextPageX = Held(std::int64_t(m_nextPageX) + paperWidth + step);
            break;
    }
}

void CScoreDrawContext::AddStaffRow(const ly::StaffRowArgs& args) {
    // Rows belong to the current page, so AddPage or SelectPage has to come first; without a valid
    // page the row is dropped.
    if (m_currentPage < 0 || m_currentPage >= static_cast<int>(m_pages.size())) return;
    std::vector<StaffRecord>& staves = m_pages[static_cast<std::size_t>(m_currentPage)].staves;
    const int staffIndex = static_cast<int>(staves.size());

    // The cursor now stands on the row's top line. The top is scaled from this running total, not
    // summed from scaled parts, so rounding does not build up down the page.
    m_cursorY = Held(std::int64_t(m_cursorY) + args.spaceAbove);
    StaffRecord rec;
    rec.top = Scaled(m_cursorY, m_scale);
    rec.spacingExact = static_cast<double>(args.lineDistance) * m_scale * 0.01;
    // SPACING is whole and at least 2, which keeps half a space at 1 or more; SPACINGEXACT keeps
    // the fraction. A line distance of 150 at 5 percent gives 7.5 exact and 7 whole.
    rec.spacing = std::max(2, static_cast<std::int32_t>(rec.spacingExact));
    rec.lines = args.lines;
    // Unlike the scaled top and spaces, x stays in layout units; UseRowOrigin copies it into the
    // origin as it is.
    rec.x = Held(std::int64_t(m_originX) + args.xOffset);
    rec.spaceAbove = Scaled(args.spaceAbove, m_scale);
    rec.spaceBelow = Scaled(args.spaceBelow, m_scale);
    rec.rowCount = args.rowsInLine;
    rec.partlyVisible = args.partlyVisible;
    rec.visibleRanges = args.visibleRanges;
    rec.flags = (args.firstOfLine ? ly::kRowFirstOfLine : 0u) | (args.lastOfLine ? ly::kRowLastOfLine : 0u) |
                (args.notGroupStart ? ly::kRowNotGroupStart : 0u) |
                (args.notGroupEnd ? ly::kRowNotGroupEnd : 0u);
    rec.staffNumber = args.staffNumber;
    staves.push_back(std::move(rec));

    // Indexes are stored because pointers to the records would not survive the vectors growing.
    m_rowIndex[args.row] = {m_currentPage, staffIndex};
    m_currentStaff = staffIndex;
    m_currentRow = args.row;
    m_cursorY =
        Held(std::int64_t(m_cursorY) + args.spaceBelow + (std::int64_t(args.lines) - 1) * args.lineDistance);
}

// ---- selection

std::pair<int, int> CScoreDrawContext::FindRow(const LineStaff* row) const {
    auto it = m_rowIndex.find(row);
    return it == m_rowIndex.end() ? std::pair<int, int>(-1, -1) : it->second;
}

int CScoreDrawContext::FindPage(const ScorePage* page) const {
    auto it = m_pageIndex.find(page);
    return it == m_pageIndex.end() ? -1 : it->second;
}

void CScoreDrawContext::SelectStaff(LineStaff* row) {
    auto it = m_rowIndex.find(row);
    // An unregistered row leaves the selection as it was.
    if (it == m_rowIndex.end()) return;
    m_currentPage = it->second.first;
    m_currentStaff = it->second.second;
    m_currentRow = row;
}

void CScoreDrawContext::SelectPage(const ScorePage* page) {
    const int index = FindPage(page);
    if (index < 0) return;
    m_currentPage = index;
    // With no staff selected, GetCurrentStaffRecord returns null until a row is chosen.
    m_currentStaff = -1;
    m_currentRow = nullptr;
}

const StaffRecord* CScoreDrawContext::GetCurrentStaffRecord() const {
    if (m_currentPage < 0 || m_currentPage >= static_cast<int>(m_pages.size())) return nullptr;
    const auto& staves = m_pages[static_cast<std::size_t>(m_currentPage)].staves;
    if (m_currentStaff < 0 || m_currentStaff >= static_cast<int>(staves.size())) return nullptr;
    // This points into the page's vector, so adding a row to that page can invalidate it.
    return &staves[static_cast<std::size_t>(m_currentStaff)];
}

std::int32_t CScoreDrawContext::SelectStaffOf(LineStaff* row) {
    SelectStaff(row);
    const StaffRecord* r = GetCurrentStaffRecord();
    // Distance from the first to the last line: five lines with spacing 8 give 32.
    return r ? (r->lines - 1) * r->spacing : 0;
}

std::pair<std::int32_t, const StaffRecord*> CScoreDrawContext::UseRowOrigin() {
    const StaffRecord* r = GetCurrentStaffRecord();
    // Without a selected row the origin stays unchanged and is returned with a null record.
    if (r) m_originX = r->x;
    return {m_originX, r};
}

CPoint CScoreDrawContext::GetRowCorner(LineStaff* row) {
    SelectStaff(row);
    const StaffRecord* r = GetCurrentStaffRecord();
    if (!r) return CPoint(0, 0);
    const PageRecord& p = m_pages[static_cast<std::size_t>(m_currentPage)];
    // The 10 is added after scaling, so the inset is the same at every zoom.
    return CPoint(Scaled(p.left, m_scale) + 10, r->top - r->spaceAbove);
}

std::int32_t CScoreDrawContext::StaffSpacing() const {
    const StaffRecord* r = GetCurrentStaffRecord();
    return r ? r->spacing : 0;
}

// ---- vertical conversions

const StaffRecord* CScoreDrawContext::ClampedRow(int r, std::int32_t& offset) const {
    offset = 0;
    if (m_currentPage < 0 || m_currentPage >= static_cast<int>(m_pages.size())) return nullptr;
    const auto& staves = m_pages[static_cast<std::size_t>(m_currentPage)].staves;
    if (staves.empty()) return nullptr;
    const int last = static_cast<int>(staves.size()) - 1;
    // A row before the first or after the last is replaced by the nearest one, and OFFSET moves
    // the result into the space above or below it. With no staff selected the index is -1, which
    // also lands here.
    if (r < 0) {
        r = 0;
        offset = -staves.front().spaceAbove;
    }
    if (r > last) {
        r = last;
        offset = staves.back().spaceBelow;
    }
    return &staves[static_cast<std::size_t>(r)];
}

int CScoreDrawContext::RowForSelector(bool below, bool above) const {
    return m_currentStaff + (below ? 1 : 0) - (above ? 1 : 0);
}

std::int32_t CScoreDrawContext::StepCodeToY(std::int32_t code) const {
    const std::int32_t sel = code & ly::kStepSelectorMask;
    std::int32_t offset = 0;
    const StaffRecord* r =
        ClampedRow(RowForSelector(sel == ly::kStepRowBelow, sel == ly::kStepRowAbove), offset);
    if (!r) return 0;
    // The low 16 bits count half spaces upward, and the bottom line is 0x8000 for any number of
    // lines. With five lines the top line is 0x8008. For top 100 and spacing 10, code 0x8008 gives
    // y 100, 0x8004 gives 120 and 0x8000 gives 140.
    const std::int64_t steps = 2 * static_cast<std::int64_t>(r->lines) + 0x7FFE - (code & 0xFFFF);
    return static_cast<std::int32_t>(r->top + (steps * r->spacing) / 2 + offset);
}

std::int32_t CScoreDrawContext::StepToY(std::int32_t position) const {
    // A position is a step code shifted left by 8 with a fraction of a step in the low byte, so
    // the selector bits sit 8 bits higher than in StepCodeToY.
    const std::int32_t sel = position & 0x2F000000;
    std::int32_t offset = 0;
    const StaffRecord* r = ClampedRow(RowForSelector(sel == 0x01000000, sel == 0x20000000), offset);
    if (!r) return 0;
    // A clamped row's offset is added here and again inside StepCodeToY.
    const std::int64_t fraction = static_cast<std::int64_t>(r->spacing / 2) * (position & 0xFF) / 255;
    // The fraction is subtracted because steps count upward while y grows downward. With spacing
    // 10 a low byte of 128 moves the result up by 5 * 128 / 255 = 2.
    return static_cast<std::int32_t>(StepCodeToY(position >> 8) + offset - fraction);
}

double CScoreDrawContext::StepCodeToYExact(std::int32_t code) const {
    const std::int32_t sel = code & ly::kStepSelectorMask;
    std::int32_t offset = 0;
    const StaffRecord* r =
        ClampedRow(RowForSelector(sel == ly::kStepRowBelow, sel == ly::kStepRowAbove), offset);
    if (!r) return 0.0;
    // This uses the unrounded spacing: the bottom of five lines at 7.5 lies 30 below the top,
    // where StepCodeToY gives 28 from spacing 7. The row's top is still a whole number.
    return r->top + static_cast<double>(2 * r->lines + 0x7FFE - (code & 0xFFFF)) * r->spacingExact / 2.0 +
           offset;
}

double CScoreDrawContext::StepToYExact(std::int32_t position) const {
    const std::int32_t sel = position & 0x2F000000;
    std::int32_t offset = 0;
    const StaffRecord* r = ClampedRow(RowForSelector(sel == 0x01000000, sel == 0x20000000), offset);
    if (!r) return 0.0;
    // The half space is cut to a whole number first, so 7.5 gives 3, and the division below is an
    // integer one too. Only the step itself keeps its fraction.
    const std::int64_t half = static_cast<std::int32_t>(r->spacingExact * 0.5);
    return StepCodeToYExact(position >> 8) + offset - static_cast<double>(half * (position & 0xFF) / 255);
}

std::uint16_t CScoreDrawContext::YToStepCode(std::int32_t y, int page, int staff) const {
    if (page < 0 || page >= static_cast<int>(m_pages.size())) return 0;
    const auto& staves = m_pages[static_cast<std::size_t>(page)].staves;
    if (staff < 0 || staff >= static_cast<int>(staves.size())) return 0;
    const StaffRecord& r = staves[static_cast<std::size_t>(staff)];
    const double h = std::max(1.0, r.spacing * 0.5);
    // The reverse of StepCodeToY, rounded to the nearest step. With five lines, top 100 and
    // spacing 10, y 113 gives 13 / 5 + 0.5 = 3.1, cut to 3, and so 0x8005.
    std::int32_t code = 2 * r.lines + 0x7FFE - static_cast<std::int32_t>((y - r.top) / h + 0.5);
    // The cast cuts toward zero, which for negative values is the wrong way for rounding up the
    // staff, so one step is added: y 95 gives -0.5, cut to 0, and then 0x8009.
    if (y < r.top) code += 1;
    return static_cast<std::uint16_t>(code & 0xFFFF);
}

std::int32_t CScoreDrawContext::YToStaffStep(std::int32_t y, bool allowNeighbours,
                                             std::int32_t preferredSelector) const {
    const std::int32_t own = YToStepCode(y, m_currentPage, m_currentStaff);
    const StaffRecord* cur = GetCurrentStaffRecord();
    // Without a selected row OWN is 0, and just the own-row selector is returned.
    if (!allowNeighbours || !cur) return own | ly::kStepOwnRow;
    const auto& staves = m_pages[static_cast<std::size_t>(m_currentPage)].staves;
    const std::int32_t preferred = preferredSelector & ly::kStepSelectorMask;
    // A neighbour counts only within the same line and with the adjoining staff number, so a gap
    // left by a hidden staff is not crossed.
    if (m_currentStaff > 0 && !(cur->flags & ly::kRowFirstOfLine) &&
        cur->staffNumber == staves[static_cast<std::size_t>(m_currentStaff - 1)].staffNumber + 1) {
        const std::int32_t above = YToStepCode(y, m_currentPage, m_currentStaff - 1);
        // Normally y must rise past the bottom line of the row above before that row takes over.
        // If it was already preferred, being above 0x8008 in the own row is enough, so the result
        // does not flip back between the two rows.
        if ((preferred == ly::kStepRowAbove && own > 0x8008) || above > 0x8000)
            return above | ly::kStepRowAbove;
    }
    if (m_currentStaff + 1 < static_cast<int>(staves.size()) && !(cur->flags & ly::kRowLastOfLine) &&
        staves[static_cast<std::size_t>(m_currentStaff + 1)].staffNumber == cur->staffNumber + 1) {
        const std::int32_t below = YToStepCode(y, m_currentPage, m_currentStaff + 1);
        // The mirror case: y must pass below 0x8008 of the next row, or merely below the own
        // bottom line when that row is preferred.
        if ((preferred == ly::kStepRowBelow && own < 0x8000) || below < 0x8008)
            return below | ly::kStepRowBelow;
    }
    return own | ly::kStepOwnRow;
}

std::int32_t CScoreDrawContext::YToStaffPosition(std::int32_t y, bool allowNeighbours,
                                                 std::int32_t preferredPosition) const {
    // Shifting the preferred position by 8 drops its fraction and leaves a step code with its
    // selector.
    const std::int32_t c = YToStaffStep(y, allowNeighbours, preferredPosition >> 8);
    const std::int32_t e = StepCodeToY(c);
    const std::int32_t e1 = StepCodeToY(c - 1);
    // Both are 0 when there is no row to measure against; returning here avoids a division by
    // zero.
    if (e1 == e) return c * 256;
    // The distance from the nearest step, in 256ths of a step, is added to the code. For top 100,
    // spacing 10 and y 113 the step lies at 115 and the next lower one at 120, so the fraction is
    // 2 * 256 / 5 = 102. A y below the step makes it negative.
    return ((e - y) * 256) / (e1 - e) + c * 256;
}

// ---- page queries

CPoint CScoreDrawContext::GetPageOriginUnchecked(int page) const {
    // The caller must have checked the index.
    const PageRecord& p = m_pages[static_cast<std::size_t>(page)];
    return CPoint(Scaled(p.left, m_scale), Scaled(p.top, m_scale));
}

CPoint CScoreDrawContext::GetPageOrigin(int page) const {
    if (page < 0 || page >= static_cast<int>(m_pages.size())) return CPoint(0, 0);
    return GetPageOriginUnchecked(page);
}

CPoint CScoreDrawContext::GetPageOriginUnits(int page) const {
    if (page < 0 || page >= static_cast<int>(m_pages.size())) return CPoint(0, 0);
    const PageRecord& p = m_pages[static_cast<std::size_t>(page)];
    // Unscaled layout units, unlike GetPageOrigin.
    return CPoint(p.left, p.top);
}

CRect CScoreDrawContext::GetPageRect(int page) const {
    if (page < 0 || page >= static_cast<int>(m_pages.size())) return CRect();
    const PageRecord& p = m_pages[static_cast<std::size_t>(page)];
    return CRect(Scaled(p.left, m_scale), Scaled(p.top, m_scale), Scaled(p.right, m_scale),
                 Scaled(p.bottom, m_scale));
}

CRect CScoreDrawContext::GetPageRectWithShadow(int page) const {
    if (page < 0 || page >= static_cast<int>(m_pages.size())) return CRect();
    CRect r = GetPageRect(page);
    const std::int32_t shadow = Scaled(m_pageGap, m_scale) + 1;
    r.right += shadow;
    r.bottom += shadow;
    return r;
}

int CScoreDrawContext::PageAtPoint(POINT pt) const {
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        const PageRecord& p = m_pages[i];
        // The point is compared in layout units, not scaled ones. Right and bottom edges are
        // exclusive, and where pages overlap the first one registered wins.
        if (pt.x >= p.left && pt.x < p.right && pt.y >= p.top && pt.y < p.bottom) return static_cast<int>(i);
    }
    return -1;
}

CRect CScoreDrawContext::GetStaffRowRect() const {
    const StaffRecord* r = GetCurrentStaffRecord();
    if (!r) return CRect();
    const PageRecord& p = m_pages[static_cast<std::size_t>(m_currentPage)];
    // Runs from the top line to the bottom line without the spaces around them, so a staff of one
    // line gives a height of zero.
    return CRect(Scaled(p.left, m_scale), r->top, Scaled(p.right, m_scale),
                 r->top + (r->lines - 1) * r->spacing);
}

// ---- visible ranges and clipping

void CScoreDrawContext::SetRowRanges(const std::vector<RowRange>& ranges) {
    if (m_currentPage < 0 || m_currentPage >= static_cast<int>(m_pages.size())) return;
    auto& staves = m_pages[static_cast<std::size_t>(m_currentPage)].staves;
    if (m_currentStaff < 0 || m_currentStaff >= static_cast<int>(staves.size())) return;
    // The ranges take effect in IsHiddenAt only if the row was added as partly visible.
    staves[static_cast<std::size_t>(m_currentStaff)].visibleRanges = ranges;
}

bool CScoreDrawContext::IsHiddenAt(const StaffRecord& record, std::int32_t x) {
    if (!record.partlyVisible) return false;
    // Both ends of a range are inclusive. A partly visible row without ranges is hidden
    // everywhere.
    for (const RowRange& r : record.visibleRanges)
        if (x >= r.from && x <= r.to) return false;
    return true;
}

void CScoreDrawContext::ClipToRowRanges(const std::vector<RowRange>& ranges) {
    if (!m_dc) return;
    const CPoint vp = m_dc->GetViewportOrg();
    CRgn clip;
    // CombineRgn needs an existing region to write to. It starts empty, so with no ranges
    // everything is clipped.
    clip.CreateRectRgn(0, 0, 0, 0);
    for (const RowRange& r : ranges) {
        // x follows the viewport; y spans the device from 0 to 32000 whatever the scrolling,
        // so that a row far down a scrolled view is not clipped away.
        CRgn part;
        // Clip regions are in device coordinates and ignore the viewport origin, so it is added to
        // x by hand.
        part.CreateRectRgn(Px(r.from) + vp.x, 0, Px(r.to) + vp.x, 32000);
        clip.CombineRgn(&clip, &part, RGN_OR);
    }
    // The device context keeps a copy, so the local region may be destroyed on return.
    m_dc->SelectClipRgn(&clip);
}

void CScoreDrawContext::ResetClip() {
    if (!m_dc) return;
    m_dc->SelectClipRgn(nullptr);
}

bool CScoreDrawContext::IsRangeVisible(const RowRange* range, const RECT* rect) const {
    // With no range or no rectangle there is nothing to rule out, so the answer is visible.
    if (!range || !rect) return true;
    const std::int32_t a = Px(range->from);
    const std::int32_t b = Px(range->to);
    const std::int32_t w = std::abs(b - a);
    // The range is widened by its own width on both sides: 100 to 140 counts as visible for any
    // rectangle that touches 60 to 180.
    return rect->right >= a - w && b + w >= rect->left;
}
