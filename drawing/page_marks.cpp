// What surrounds the notation: paper, margins, page numbers and page images, titles, staff names,
// braces and brackets, the tints of active and selected rows, and the editor's marks.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/text_block_renderer.h"
#include "score/part_images.h"
#include "score/textblock.h"
#include "score/textstyle.h"

namespace {

// Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. The value has to fit 32 bits,
// since the cast is undefined beyond that range.
std::int32_t Trunc(double v) { return static_cast<std::int32_t>(v); }

constexpr int kTitleStyle = 2;
constexpr int kComposerStyle = 3;
constexpr int kStaffNameStyle = 4;

}  // namespace

// Returns a pointer into m_pages, or null for a page that FindPage does not know. It must not be
// kept across a change to that vector.
const ly::PageRecord* CScoreDrawContext::PageOf(const ScorePage* page) const {
    const int i = FindPage(page);
    return i < 0 ? nullptr : &m_pages[std::size_t(i)];
}

// Leaves the row selected in the context, which the callers count on. The row comparison catches a
// selection that did not take effect; the outputs are then left untouched. With top 100, five
// lines and spacing 8, bottom becomes 132.
bool CScoreDrawContext::RowLines(LineStaff* row, std::int32_t& top, std::int32_t& bottom, std::int32_t& x) {
    SelectStaff(row);
    const ly::StaffRecord* rec = GetCurrentStaffRecord();
    if (!rec || m_currentRow != row) return false;
    top = rec->top;
    bottom = rec->top + (rec->lines - 1) * rec->spacing;
    x = PagePx(rec->x);
    return true;
}

// ---------------------------------------------------------------- page marks

void CScoreDrawContext::DrawPageSheet(const ScorePage* page, bool imageBackground) {
    const ly::PageRecord* p = PageOf(page);
    if (!m_dc || !p) return;
    const std::int32_t L = PagePx(p->left), T = PagePx(p->top);
    const std::int32_t W = PagePx(p->right - p->left), H = PagePx(p->bottom - p->top);
    // Pens and brushes are stacked: each push here needs its pop before the shadow is drawn, or
    // the outline would carry over.
    PushPen(RGB(0, 0, 0), 0, PS_SOLID);
    PushBrush(imageBackground ? m_colours[ly::kColourImagePage]
                              : ColourFor(-1, ly::kColourPageBackground, 0));
    m_dc->Rectangle(L, T, L + W, T + H);
    PopBrushes(1);
    PopPens(1);
    // The shadow below and to the right.
    PushColour(RGB(136, 136, 136));
    // The leading 1 keeps a shadow visible when the scaled gap truncates to 0. A gap of 400 at
    // scale 1 gives 1 + 4 = 5 pixels.
    const std::int32_t d = 1 + Trunc(m_pageGap * m_scale * 0.01);
    // The bottom strip starts d further right and the right strip d further down, so the sheet
    // looks raised; the two overlap in the lower right corner.
    m_dc->Rectangle(L + d, T + H, L + W + d, T + H + d);
    m_dc->Rectangle(L + W, T + d, L + W + d, T + H + d);
    EndChunk(1);
}

// The four distances are page units measured inward from the paper's edges, so right and bottom
// are subtracted.
void CScoreDrawContext::DrawMargins(const ScorePage* page, std::int32_t top, std::int32_t bottom,
                                    std::int32_t left, std::int32_t right) {
    const ly::PageRecord* p = PageOf(page);
    if (!m_dc || !p) return;
    PushColour(m_colours[ly::kColourMargins]);
    const std::int32_t l = PagePx(p->left + left), r = PagePx(p->right - right);
    const std::int32_t t = PagePx(p->top + top), b = PagePx(p->bottom - bottom);
    // Polyline does not close a figure, so the first corner is repeated as the fifth point.
    const POINT frame[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    m_dc->Polyline(frame, 5);
    EndChunk(1);
}

// The sign of align picks the side: negative is left, positive right, zero centred. The offset
// counts inward, down from the top edge or up from the bottom edge.
void CScoreDrawContext::DrawPageNumber(const ScorePage* page, bool fromTop, std::int32_t offset,
                                       std::int32_t left, std::int32_t right, int align, int number) {
    const ly::PageRecord* p = PageOf(page);
    if (!m_dc || !p) return;
    PushTextColour(m_defaultColour);
    // About 16.8 points at any scale.
    SetDevice(m_dc, Trunc(m_scale * 10));
    const std::int32_t y = PagePx(fromTop ? p->top + offset : p->bottom - offset);
    // The centred number sits midway between these two limits, so unequal margins move it off the
    // middle of the paper.
    const std::int32_t l = PagePx(p->left + left), r = PagePx(p->right - right);
    const std::string text = std::to_string(number);
    if (align < 0)
        DrawTextLeft(l, y, ly::kFontPageNumber, text);
    else if (align > 0)
        DrawTextRight(r, y, ly::kFontPageNumber, text);
    else
        DrawTextCentred((l + r) / 2, y, ly::kFontPageNumber, text);
    PopTextColours(1);
}

void CScoreDrawContext::DrawPageImage(const ScorePage* page, CBitmap* bitmap, const RECT& clip) {
    const ly::PageRecord* p = PageOf(page);
    if (!m_dc || !p || !bitmap) return;
    const CRect paper(PagePx(p->left), PagePx(p->top), PagePx(p->right), PagePx(p->bottom));
    // Only the part of the paper inside the clip is drawn. The offset into the image is that
    // part's distance from the paper's corner: paper at 100 and clip at 150 start 50 pixels into
    // the bitmap.
    CRect visible;
    if (!visible.IntersectRect(&paper, &clip) || visible.Width() < 1 || visible.Height() < 1) return;
    ly::DrawTransparentBitmap(m_dc, bitmap, visible.left, visible.top, visible.Width(), visible.Height(),
                              RGB(255, 255, 255), visible.left - paper.left, visible.top - paper.top);
}

void CScoreDrawContext::DrawPageImage(const ScorePage* page, const ScaledPageImage* image, const RECT& clip) {
    const ly::PageRecord* p = PageOf(page);
    if (!m_dc || !p || !image) return;
    const CRect paper(PagePx(p->left), PagePx(p->top), PagePx(p->right), PagePx(p->bottom));
    CRect visible;
    // An empty overlap leaves nothing to copy, so the image is not asked to draw a part without
    // width or height.
    if (!visible.IntersectRect(&paper, &clip) || visible.Width() < 1 || visible.Height() < 1) return;
    image->DrawPart(*m_dc, visible.left, visible.top, visible.Width(), visible.Height(),
                    visible.left - paper.left, visible.top - paper.top);
}

// The units differ: x is in device pixels, y in page units below the top margin. The text has to
// be measured first, because x is its right edge or its centre, and y its bottom edge.
void CScoreDrawContext::DrawHeaderText(int style, std::int32_t x, std::int32_t y, const std::string& text,
                                       bool rightAligned) {
    if (!m_dc || m_currentPage < 0 || m_currentPage >= int(m_pages.size())) return;
    const ly::PageRecord& p = m_pages[std::size_t(m_currentPage)];
    TextBlock block;
    block.Init(text, style);
    TextBlockRenderer renderer(m_dc, block, m_textStyles, m_scale, false);
    const std::int32_t w = renderer.MaxLineWidthByExtent();
    const std::int32_t h = renderer.GetHeight();
    const std::int32_t left = rightAligned ? x - w : x - w / 2;
    // Added up in floating point and truncated once, so the three parts do not each lose a
    // fraction, and a large y cannot overflow.
    const std::int32_t bottom = Trunc((static_cast<double>(y) + p.top + p.topMargin) * m_scale * 0.01);
    PushTextColour(renderer.GetStyle().color);
    renderer.Draw(left, bottom - h);
    PopTextColours(1);
}

void CScoreDrawContext::DrawTitle(std::int32_t y, const std::string& text) {
    if (m_currentPage < 0 || m_currentPage >= int(m_pages.size())) return;
    const ly::PageRecord& p = m_pages[std::size_t(m_currentPage)];
    // Centred between the paper's edges, not its margins. The composer line, in contrast, ends at
    // the right margin.
    DrawHeaderText(kTitleStyle, (PagePx(p.left) + PagePx(p.right)) / 2, y, text, false);
}

void CScoreDrawContext::DrawComposer(std::int32_t y, const std::string& text) {
    if (m_currentPage < 0 || m_currentPage >= int(m_pages.size())) return;
    const ly::PageRecord& p = m_pages[std::size_t(m_currentPage)];
    DrawHeaderText(kComposerStyle, PagePx(p.right - p.rightMargin), y, text, true);
}

void CScoreDrawContext::DrawStaffName(LineStaff* row, const std::string& text, std::int32_t x,
                                      bool abbreviated) {
    if (!m_dc) return;
    SelectStaff(row);
    const ly::StaffRecord* rec = GetCurrentStaffRecord();
    // The page is read only after this check, because m_currentPage serves directly as an index
    // below.
    if (!rec || m_currentRow != row) return;
    const ly::PageRecord& p = m_pages[std::size_t(m_currentPage)];
    TextBlock block;
    block.Init(text, kStaffNameStyle);
    // An abbreviated name is set at three quarters of the scale. Its height is taken from the same
    // renderer, so it stays centred on the staff.
    TextBlockRenderer renderer(m_dc, block, m_textStyles, abbreviated ? m_scale * 0.75 : m_scale, false);
    // The middle of the staff, halved only once: top 100, five lines and spacing 8 give (200 + 32)
    // / 2 = 116.
    const std::int32_t middle = (rec->top * 2 + (rec->lines - 1) * rec->spacing) / 2;
    PushTextColour(renderer.GetStyle().color);
    renderer.Draw(Trunc((static_cast<double>(x) + p.left) * m_scale * 0.01),
                  middle - renderer.GetHeight() / 2);
    PopTextColours(1);
}

// The lower row is looked up first and the upper one last, so fromRow is the selected row when the
// line thickness is read. The bottom comes from toRow, the top and x from fromRow.
void CScoreDrawContext::DrawBrace(LineStaff* fromRow, LineStaff* toRow, bool bracketToo) {
    std::int32_t top = 0, bottom = 0, x = 0, ignoredTop = 0, ignoredX = 0;
    if (!m_dc || !RowLines(toRow, ignoredTop, bottom, ignoredX) || !RowLines(fromRow, top, ignoredTop, x))
        return;
    // DrawBracket fills its bar from x - 3W to x - 2W. A brace whose right edge is at x - 4W
    // therefore stays one line thickness clear of it.
    if (bracketToo) x -= 4 * std::max(1, ThickLine());
    // The brace is the "{" of a serif face stretched over the rows.
    LOGFONT lf{};
    // A negative height asks for the character height instead of the cell height. It is 10/9 of
    // the distance between the rows: 90 pixels give a font of 100.
    lf.lfHeight = -MulDiv(bottom - top, 10, 9);
    lf.lfWidth = Trunc(m_scale * 15.24);
    lf.lfCharSet = DEFAULT_CHARSET;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "Times New Roman");
    CFont font;
    if (!font.CreateFontIndirect(&lf)) return;
    CFont* old = m_dc->SelectObject(&font);
    const int oldMode = m_dc->SetBkMode(TRANSPARENT);
    const UINT oldAlign = m_dc->SetTextAlign(TA_BASELINE | TA_RIGHT);
    GLYPHMETRICS gm{};
    // Text is placed by its baseline, and the glyph's origin tells how far its top lies above
    // that. Adding it puts the top of the brace on the first row's top line. If the metrics fail,
    // the baseline itself lands there.
    const std::int32_t originY = GlyphMetrics(m_dc, '{', gm) ? gm.gmptGlyphOrigin.y : 0;
    m_dc->TextOut(x, top + originY, "{", 1);
    m_dc->SetTextAlign(oldAlign);
    m_dc->SetBkMode(oldMode);
    // The font must leave the device context before the local CFont is destroyed at the end of the
    // function.
    if (old) m_dc->SelectObject(old);
}

void CScoreDrawContext::DrawBracket(LineStaff* fromRow, LineStaff* toRow) {
    std::int32_t top = 0, bottom = 0, x = 0, ignoredTop = 0, ignoredX = 0;
    if (!m_dc || !RowLines(toRow, ignoredTop, bottom, ignoredX) || !RowLines(fromRow, top, ignoredTop, x))
        return;
    const std::int32_t W = std::max(1, ThickLine());
    PushColour(ColourFor(-1, ly::kColourFullStrength, 0));
    // With x at 100 and a thickness of 2 the bar covers 94 to 96. Both ends below start from the
    // same left edge, so the three have to move together.
    FillBox(x - 3 * W, top, x - 2 * W, bottom);
    // The ends at the size of a staff of 914 page units.
    SetDevice(m_dc, Trunc(m_scale * 9.14));
    DrawBracketEnd(true, x - 3 * W, top);
    DrawBracketEnd(false, x - 3 * W, bottom);
    EndChunk(1);
}

void CScoreDrawContext::DrawActiveRowsTint(LineStaff* fromRow, LineStaff* toRow) {
    if (!m_dc) return;
    SelectStaff(toRow);
    const ly::StaffRecord* last = GetCurrentStaffRecord();
    if (!last || m_currentRow != toRow) return;
    // Worked out before the next SelectStaff, which makes fromRow the current row. The page edges
    // below are then those of fromRow's page.
    const std::int32_t bottom = last->top + (last->lines - 1) * last->spacing + last->spaceBelow;
    SelectStaff(fromRow);
    const ly::StaffRecord* first = GetCurrentStaffRecord();
    if (!first || m_currentRow != fromRow) return;
    const ly::PageRecord& p = m_pages[std::size_t(m_currentPage)];
    PushColour(ActiveStaffTint());
    FillBox(PagePx(p.left) + 10, first->top - first->spaceAbove, PagePx(p.right) - 10, bottom);
    EndChunk(1);
}

void CScoreDrawContext::DrawSelectedRows(LineStaff* fromRow, LineStaff* toRow) {
    if (!m_dc) return;
    const auto from = FindRow(fromRow), to = FindRow(toRow);
    // Both rows have to be known and on the same page, as the loop walks that page's staff records
    // from one to the other. If toRow lies above fromRow, nothing is drawn.
    if (from.first < 0 || from.first != to.first) return;
    const ly::PageRecord& p = m_pages[std::size_t(from.first)];
    const std::int32_t l = PagePx(p.left) + 10, r = PagePx(p.right) - 10;
    PushColour(ColourFor(0, ly::kColourHighlighted, 0));
    for (int i = from.second; i <= to.second && i < int(p.staves.size()); ++i) {
        const ly::StaffRecord& rec = p.staves[std::size_t(i)];
        const std::int32_t below = rec.top + (rec.lines - 1) * rec.spacing + rec.spaceBelow;
        const std::int32_t above = rec.top - rec.spaceAbove;
        // Each row gets two rules, 2 pixels thick, at the outer limits of the space around its
        // staff.
        FillBox(l, below - 1, r, below + 1);
        FillBox(l, above - 1, r, above + 1);
    }
    EndChunk(1);
}

// ---------------------------------------------------------------- editing marks

void CScoreDrawContext::DrawLayoutHandle(LayoutRecord& record) {
    if (!m_dc) return;
    const std::int32_t x = Px(record.x), y = StepToY(record.y);
    // FindLayoutRecordNear compares the mouse with these stored pixels, so a handle can be picked
    // only where it was last drawn.
    record.screenX = x;
    record.screenY = y;
    PushPen(RGB(85, 85, 85), 0, PS_SOLID);
    PushBrush(ColourFor(-1, ly::kColourHighlighted, 0));
    // Rectangle leaves out its right and bottom edges, so -2 to +3 gives a 5 pixel square centred
    // on the point.
    m_dc->Rectangle(x - 2, y - 2, x + 3, y + 3);
    PopBrushes(1);
    PopPens(1);
}

void CScoreDrawContext::DrawLayoutLink(LayoutRecord& record) {
    const LayoutRecord* partner = record.GetPartner();
    if (!m_dc || !partner) return;
    PushPen(ColourFor(-1, ly::kColourHighlighted, 0), 0, PS_DOT);
    m_dc->MoveTo(Px(record.x), StepToY(record.y));
    // The partner's position is converted with the row selected now, the same one as for the
    // record itself.
    m_dc->LineTo(Px(partner->x), StepToY(partner->y));
    PopPens(1);
}

// Returns the box around the triangle, or an empty rectangle when nothing was drawn. The tip
// points right, toward x, and dy moves the marker in page units from the middle of the staff.
CRect CScoreDrawContext::DrawRowMarker(std::int32_t x, std::int32_t dy) {
    const ly::StaffRecord* rec = GetCurrentStaffRecord();
    if (!m_dc || !rec) return CRect();
    const std::int32_t X = Px(x);
    const std::int32_t Y = (rec->top * 2 + (rec->lines - 1) * rec->spacing) / 2 + Trunc(dy * m_scale * 0.01);
    PushBrush(ColourFor(-1, ly::kColourHighlighted, 0));
    PushPen(ColourFor(-1, ly::kColourFullStrength, 0), 0, PS_SOLID);
    const POINT marker[3] = {{X - 10, Y - 7}, {X - 3, Y}, {X - 10, Y + 7}};
    m_dc->Polygon(marker, 3);
    PopPens(1);
    PopBrushes(1);
    return CRect(X - 10, Y - 7, X - 3, Y + 7);
}

void CScoreDrawContext::DrawVelocityBar(std::int32_t x, std::int32_t position) {
    if (!m_dc) return;
    PushPen(RGB(0, 170, 0), 3, PS_SOLID);
    m_dc->MoveTo(Px(x), StepToY(position));
    m_dc->LineTo(Px(x), StepToY(0x7FF900));  // the base of the graph, seven steps below the staff
    PopPens(1);
}

void CScoreDrawContext::DrawTempoLevel(std::int32_t x0, std::int32_t x1, std::int32_t position) {
    if (!m_dc) return;
    PushPen(RGB(255, 128, 0), 3, PS_SOLID);
    m_dc->MoveTo(Px(x0), StepToY(position));
    m_dc->LineTo(Px(x1), StepToY(position));
    PopPens(1);
}

// Draws the vertical jump between two levels. Pen and colour match DrawTempoLevel, so steps and
// levels join into one line.
void CScoreDrawContext::DrawTempoStep(std::int32_t x, std::int32_t position0, std::int32_t position1) {
    if (!m_dc) return;
    PushPen(RGB(255, 128, 0), 3, PS_SOLID);
    m_dc->MoveTo(Px(x), StepToY(position0));
    m_dc->LineTo(Px(x), StepToY(position1));
    PopPens(1);
}

void CScoreDrawContext::DrawGhostHead(std::int32_t x, std::int32_t code) {
    if (!m_dc) return;
    // The neighbouring step codes on either side give the height of a space at this scale; the
    // head is centred between them.
    const std::int32_t f = StepCodeToY(code + 1), g = StepCodeToY(code - 1);
    const std::int32_t h = std::abs(f - g);
    const std::int32_t cx = Px(x) - StaffSpacing() / 2, cy = (f + g) / 2;
    const std::int32_t r = Trunc(0.4 * h);
    // The box is 2r + k wide. For h 8, r is 3 and k is 1, giving 7; for h 9, r is still 3 but k is
    // 2, giving 8.
    const std::int32_t k = h % 2 == 0 ? 1 : 2;
    m_dc->Ellipse(cx - r, cy - r, cx + r + k, cy + r + k);
}
