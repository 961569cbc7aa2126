/*
 * Turns a text block and one of the score's styles into a device font, then measures, hit-tests
 * and paints the lines with it. The constructor picks the style, scales its height and creates the
 * font; the methods that measure or paint text select that font around their device calls through
 * a counted Select and Deselect pair. The scaled height is normally negative, so line positions
 * come from subtracting it or negating it first. Caret, selection and hit-testing share widths
 * summed per character, which keeps them in agreement with one another.
 */
#include "drawing/text_block_renderer.h"

#include <algorithm>
#include <cstdint>

#include "drawing/editor_seams.h"
#include "platform/encoding.h"
#include "score/textstyle.h"

namespace {

// The score's default text style when the block's index is not in the table; a built-in copy
// of it when the table has no styles at all.
const tagETextStyle& FallbackStyle(const CETextStyleMgr* styles) {
    if (styles && styles->GetSize() > 0) return styles->GetAt(0);
    // Built on first use and kept for the life of the program, so the reference handed out stays
    // valid.
    static const CETextStyleMgr kFixed;
    return kFixed.GetAt(0);
}

LOGFONT ToLogFont(const LOGFONT& f) {
    LOGFONT lf = f;
    // A face name that fills the whole array would have no terminator; forcing one bounds later
    // reads of the name.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return lf;
}

constexpr double kMaxFontHeight = 32767.0;

std::u32string CodePoints(const std::string& line) {
    // Decoding moves pos on, so the start of each character is kept in at. A byte that is not
    // valid UTF-8 is read as Windows-1252 instead: a lone 0xE9 becomes U+00E9, and still counts as
    // one character.
    std::u32string out;
    size_t pos = 0;
    while (pos < line.size()) {
        size_t at = pos;
        std::int32_t c = ly::DecodeUtf8(line, pos);
        out.push_back(c < 0 ? ly::Cp1252ToCodePoint(static_cast<std::uint8_t>(line[at]))
                            : static_cast<char32_t>(c));
    }
    return out;
}

}  // namespace

TextBlockRenderer::TextBlockRenderer(CDC* dc, const TextBlock& block, const CETextStyleMgr* styles,
                                     double scale, bool centred)
    : m_block(&block), m_styles(styles), m_dc(dc), m_centred(centred) {
    if (styles && block.styleIndex >= 0 && block.styleIndex < styles->GetSize()) {
        m_style = &styles->GetAt(block.styleIndex);
    } else {
        m_style = &FallbackStyle(styles);
        m_fallback = true;
    }
    m_logFont = ToLogFont(m_style->font);
    // Style heights come from the score file: the product is taken in floating point and the
    // result held to what a font can be.
    const double height = static_cast<double>(m_style->font.lfHeight) * 127.0 * scale * 0.0075;
    // The clamp has to come before the cast, because converting a double outside the range of LONG
    // is undefined.
    m_logFont.lfHeight = static_cast<LONG>(std::clamp(height, -kMaxFontHeight, kMaxFontHeight));
    m_font.CreateFontIndirect(&m_logFont);
}

// The font must leave the device before it is deleted, so selections still open are unwound first.
// Without a device the depth stays 0 and the loop does not run.
TextBlockRenderer::~TextBlockRenderer() {
    while (m_selectDepth > 0) Deselect();
    m_font.DeleteObject();
}

std::string TextBlockRenderer::Line(int i) const { return ly::GetTextLine(*m_block, i); }

void TextBlockRenderer::Select() {
    if (!m_dc) return;
    if (m_selectDepth++ == 0) {
        // If the font could not be created, nothing is selected and the null saved font tells
        // Deselect to leave the device alone.
        m_savedFont = m_font.GetSafeHandle() ? m_dc->SelectObject(&m_font) : nullptr;
    }
}

void TextBlockRenderer::Deselect() {
    if (!m_dc || m_selectDepth == 0) return;
    if (--m_selectDepth == 0 && m_savedFont) {
        m_dc->SelectObject(m_savedFont);
        m_savedFont = nullptr;
    }
}

// A font height of -15 and three lines give 45. The product is taken in 64 bits so that a very
// long block saturates instead of overflowing.
std::int32_t TextBlockRenderer::GetHeight() const {
    const std::int64_t h =
        -static_cast<std::int64_t>(m_logFont.lfHeight) * static_cast<std::int64_t>(m_block->lines.size());
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(h, INT32_MIN, INT32_MAX));
}

void TextBlockRenderer::Draw(int x, int y) {
    if (!m_dc) return;
    Select();
    m_dc->SetTextAlign(m_centred ? (TA_BOTTOM | TA_CENTER) : TA_BOTTOM);
    m_dc->SetBkMode(TRANSPARENT);
    for (std::size_t i = 0; i < m_block->lines.size(); ++i) {
        const std::string& line = m_block->lines[i];
        const std::int64_t bottom =
            y - static_cast<std::int64_t>(m_logFont.lfHeight) * static_cast<std::int64_t>(i + 1);
        // Further lines lie further in the same direction, so once one leaves the coordinate range
        // the rest would too.
        if (bottom < INT32_MIN || bottom > INT32_MAX) break;
        m_dc->TextOut(x, static_cast<int>(bottom), line.c_str(), static_cast<int>(line.size()));
    }
    Deselect();
}

std::int32_t TextBlockRenderer::LineWidthByExtent(const std::string& line) {
    if (!m_dc) return 0;
    Select();
    std::int32_t w = m_dc->GetTextExtent(line.c_str(), static_cast<int>(line.size())).cx;
    Deselect();
    return w;
}

std::int32_t TextBlockRenderer::MaxLineWidthByExtent() {
    std::int32_t w = 0;
    for (const std::string& line : m_block->lines) w = std::max(w, LineWidthByExtent(line));
    return w;
}

// The table is filled once per renderer. If the device gives no ABC widths it stays at zero, and
// the ready flag prevents another attempt.
void TextBlockRenderer::FillWidths() {
    if (m_widthsReady || !m_dc) return;
    Select();
    ABC abc[256];
    // A and C can be negative where a glyph overhangs its cell: -1, 8 and -1 make an advance of 6.
    // The cast keeps the unsigned B from turning the sum unsigned.
    if (m_dc->GetCharABCWidths(0, 255, abc)) {
        for (int i = 0; i < 256; ++i)
            m_widths[i] = abc[i].abcA + static_cast<std::int32_t>(abc[i].abcB) + abc[i].abcC;
    }
    Deselect();
    m_widthsReady = true;
}

std::int32_t TextBlockRenderer::CharWidth(char32_t c) {
    FillWidths();
    std::uint8_t b = ly::CodePointToCp1252(c);
    // A result of '?' stands for a character with no 8-bit code unless the character really is a
    // question mark, hence the second test.
    if (b != '?' || c == U'?') return m_widths[b];
    // A character outside the 8-bit set: measure it on its own.
    if (!m_dc) return 0;
    std::string s;
    ly::AppendUtf8(s, c);
    Select();
    std::int32_t w = m_dc->GetTextExtent(s.c_str(), static_cast<int>(s.size())).cx;
    Deselect();
    return w;
}

// The count is in characters and is held to the line. With widths 7, 7 and 4, n = 2 gives 14, n =
// 9 gives 18 and a negative n gives 0.
std::int32_t TextBlockRenderer::LineWidthUpTo(const std::string& line, int n) {
    std::u32string cps = CodePoints(line);
    std::int32_t w = 0;
    const int count = std::min<int>(std::max(n, 0), static_cast<int>(cps.size()));
    for (int i = 0; i < count; ++i) w += CharWidth(cps[static_cast<std::size_t>(i)]);
    return w;
}

std::int32_t TextBlockRenderer::LineWidth(const std::string& line) {
    return LineWidthUpTo(line, static_cast<int>(ly::Utf8Length(line)));
}

std::int32_t TextBlockRenderer::MaxLineWidth() {
    std::int32_t w = 0;
    for (const std::string& line : m_block->lines) w = std::max(w, LineWidth(line));
    return w;
}

std::pair<int, int> TextBlockRenderer::HitTest(int x, int y) {
    const std::int64_t h = m_logFont.lfHeight;
    const int line = h != 0 ? static_cast<int>(-(y / h)) : 0;
    if (x <= 0) return {line, -1};
    std::u32string cps = CodePoints(Line(line));
    std::int32_t sum = 0;
    for (std::size_t k = 0; k < cps.size(); ++k) {
        sum += CharWidth(cps[k]);
        // For widths 7, 7 and 4, x = 7 yields character 0, x = 8 yields 1 and x = 19 yields 3, the
        // end of the line.
        if (sum >= x) return {line, static_cast<int>(k)};
    }
    return {line, static_cast<int>(cps.size())};
}

void TextBlockRenderer::DrawCaret(int x, int y, int line, int character) {
    if (!m_dc) return;
    const int h = -m_logFont.lfHeight;
    const int top = y + h * line;
    const int bottom = top + h;
    const int cx = x + LineWidthUpTo(Line(line), character) - 1;
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* oldPen = m_dc->SelectObject(&pen);
    CBrush* oldBrush = m_dc->GetCurrentBrush();
    // XOR with white inverts the pixels, so the same strokes drawn twice restore them; both calls
    // need the same position and font height.
    const int oldRop = m_dc->SetROP2(R2_XORPEN);
    for (int dx = 0; dx < 2; ++dx) {
        m_dc->MoveTo(cx + dx, bottom + h / 10);
        m_dc->LineTo(cx + dx, top - h / 5);
    }
    m_dc->SetROP2(oldRop);
    // The pen is a local object and must be out of the device before it is destroyed.
    if (oldPen) m_dc->SelectObject(oldPen);
    if (oldBrush) m_dc->SelectObject(oldBrush);
}

void TextBlockRenderer::DrawSelection(CDC* dc, int x, int y, int fromCharacter, int fromLine, int toCharacter,
                                      int toLine) {
    if (!dc) return;
    const int h = -m_logFont.lfHeight;
    CBrush* brush = dc->GetCurrentBrush();
    auto fill = [&](int line, int left, int right) {
        const int bottom = y + h * (line + 1) + h / 10;
        CRect r(x + left, bottom - (h + h / 5), x + right, bottom);
        dc->FillRect(&r, brush);
    };
    if (fromLine == toLine) {
        const std::string l = Line(fromLine);
        fill(fromLine, LineWidthUpTo(l, fromCharacter), LineWidthUpTo(l, toCharacter));
        return;
    }
    // The start must not lie after the end, or nothing is filled. Lines between the two are filled
    // over their full width, and an empty one gets a bar of zero width.
    for (int line = fromLine; line <= toLine; ++line) {
        const std::string l = Line(line);
        const int left = line == fromLine ? LineWidthUpTo(l, fromCharacter) : 0;
        const int right = line == toLine ? LineWidthUpTo(l, toCharacter) : LineWidth(l);
        fill(line, left, right);
    }
}
