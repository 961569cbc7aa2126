// Text output and text measures.
#include <QGlyphRun>

#include <cmath>
#include <cstring>

#include "platform/gdi_log.h"
#include "platform/gdi_private.h"

using ly::DCImpl;
using ly::DeviceKind;

namespace {

// A null text gives an empty view whatever the count, a negative count means the text runs to its
// terminating zero, and any other count takes exactly that many bytes. The view borrows the
// caller's buffer and copies nothing.
std::string_view View(LPCTSTR text, int count) {
    if (!text) return {};
    if (count < 0) return std::string_view(text);
    return std::string_view(text, static_cast<size_t>(count));
}

// Whether the pending text of D goes on with text in font F and COLOUR (see DCImpl::pending).
bool ContinuesPending(const DCImpl& d, const ly::FontInstance& f, const QColor& colour) {
    const DCImpl::PendingGlyphs& run = d.pending;
    // The font is compared by identity, so an equal font held in another instance starts a new
    // run. Origin and clip must match too, because DrawRun stores positions without the offset and
    // the whole run is later drawn with one painter state.
    return !run.glyphs.isEmpty() && run.font.get() == &f && run.colour == colour &&
           run.origin == d.Offset() && run.clip == d.st.clip;
}

// Draws CODES with the reference point at logical (x, y) after the text alignment.
bool DrawRun(DCImpl& d, int x, int y, const std::vector<std::uint32_t>& codes, const int* dx, bool opaqueBk,
             const RECT* opaqueRect, const RECT* clipRect) {
    const ly::FontInstance& f = d.Font();
    // Both the background box and the alignment need the total width, so the advances are gathered
    // before anything is placed. A non-null dx must hold one entry per code.
    std::vector<int> adv(codes.size());
    int width = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        adv[i] = dx ? dx[i] : f.Advance(codes[i]);
        width += adv[i];
    }
    const UINT align = d.st.textAlign;
    int ox = 0;
    // TA_CENTER contains the TA_RIGHT bit, so it is tested first and as a full mask; otherwise
    // centred text would be taken for right-aligned. With a width of 50, centring gives ox = -25
    // and right alignment -50.
    if ((align & TA_CENTER) == TA_CENTER)
        ox = -width / 2;
    else if (align & TA_RIGHT)
        ox = -width;
    int oy = 0;  // baseline relative to the reference point
    // TA_BASELINE overlaps TA_BOTTOM in the same way. With ascent 12 and descent 3, oy is 0 for
    // baseline, -3 for bottom and 12 for the default top alignment.
    if ((align & TA_BASELINE) == TA_BASELINE)
        oy = 0;
    else if (align & TA_BOTTOM)
        oy = -f.tm.tmDescent;
    else
        oy = f.tm.tmAscent;
    const QColor colour = ly::ToQColor(d.Colour(d.st.textColour));

    // Plain upright glyphs on a printer join the pending text (drawn by the next other call).
    const bool upright = f.angle == 0 && f.stretch == 1.0;
    // Anything that needs a fill, a clip or a line takes the direct route below. Empty text is
    // excluded as well, because an empty glyph list is how ContinuesPending and DrawPendingGlyphs
    // recognise that nothing is pending.
    const bool plain = d.kind == DeviceKind::Printer && upright && !codes.empty() &&
                       !(opaqueBk && width > 0) && !opaqueRect && !clipRect && !f.lf.lfUnderline &&
                       !f.lf.lfStrikeOut;
    // Appends to both vectors in step, so that entry i of one always belongs to entry i of the
    // other. What they already hold stays, which is how several calls end up in one run.
    auto place = [&](QVector<quint32>& glyphs, QVector<QPointF>& positions) {
        glyphs.reserve(glyphs.size() + static_cast<int>(codes.size()));
        positions.reserve(positions.size() + static_cast<int>(codes.size()));
        int pen = ox;
        for (size_t i = 0; i < codes.size(); ++i) {
            glyphs.push_back(f.Glyph(codes[i]));
            positions.push_back(QPointF(x + pen, y + oy));
            pen += adv[i];
        }
    };
    // Tested before Begin is called: a continued run only grows the stored vectors, since its
    // painter, pen, font and clip were settled when it started.
    if (plain && ContinuesPending(d, f, colour)) {
        place(d.pending.glyphs, d.pending.positions);
        return true;
    }

    QPainter* p = d.Begin(false);
    // A recording device has no need of a painter here, so a missing one counts as success for it
    // and as failure for the other kinds.
    if (!p) return d.kind == DeviceKind::Recording;
    if (plain) {
        // Starts a new run. Nothing is drawn yet; the values kept here are those ContinuesPending
        // compares with the next call and DrawPendingGlyphs uses at the end. Since place appends,
        // the vectors have to be empty at this point.
        DCImpl::PendingGlyphs& run = d.pending;
        run.painter = p;
        run.font = d.st.font->font;
        run.colour = colour;
        run.origin = d.Offset();
        run.clip = d.st.clip;
        p->setPen(colour);
        place(run.glyphs, run.positions);
        return true;
    }

    const QPoint off = d.Offset();
    // Filled ahead of the glyphs so that the text lands on top. This also happens for empty text,
    // which makes ExtTextOut usable as a plain rectangle fill.
    if (opaqueRect) {
        QRect r = ly::DCImplRect(*opaqueRect);
        if (!r.isEmpty()) p->fillRect(r, ly::ToQColor(d.Colour(d.st.bkColour)));
    }
    if (clipRect) p->setClipRect(ly::DCImplRect(*clipRect), Qt::IntersectClip);

    // Upright text keeps the painter's origin and places its run at (x, y): a transform of
    // its own for every run would make a printer write its graphics state for each.
    QTransform t;
    // setTransform replaces the painter's whole transform, origin included, so the offset is added
    // by hand. Qt turns clockwise for positive angles when y points down; the minus sign makes a
    // positive f.angle turn counter-clockwise.
    t.translate(x + off.x(), y + off.y());
    if (f.angle != 0) t.rotate(-f.angle);
    // For turned or stretched text the transform already carries the reference point, so
    // everything below is then placed relative to (0, 0).
    const QPoint at = upright ? QPoint(x, y) : QPoint();
    if (!upright) p->setTransform(t);
    // The width is a sum of final advances, so the box is filled before the stretch is applied;
    // under the stretch it would be scaled a second time.
    if (opaqueBk && width > 0)
        p->fillRect(QRect(at.x() + ox, at.y() + oy - f.tm.tmAscent, width, f.tm.tmHeight),
                    ly::ToQColor(d.Colour(d.st.bkColour)));
    // In a Qt product the left factor acts first, so glyphs are stretched along their own baseline
    // and then rotated and moved.
    if (f.stretch != 1.0) p->setTransform(QTransform::fromScale(f.stretch, 1.0) * t);

    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    glyphs.reserve(static_cast<int>(codes.size()));
    positions.reserve(static_cast<int>(codes.size()));
    int pen = ox;
    for (size_t i = 0; i < codes.size(); ++i) {
        glyphs.push_back(f.Glyph(codes[i]));
        // Dividing by the stretch cancels the scaling of the pen position, so only the glyph
        // shapes change width. With a stretch of 0.5, a pen of 30 is stored as 60 and drawn at 30
        // again.
        positions.push_back(QPointF(at.x() + pen / f.stretch, at.y() + oy));
        pen += adv[i];
    }
    if (!glyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(f.raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p->setPen(colour);
        p->drawGlyphRun(QPointF(0, 0), run);
    }
    if ((f.lf.lfUnderline || f.lf.lfStrikeOut) && width > 0) {
        // Goes back to the transform without the stretch, because the line's width is already
        // final.
        if (!upright) p->setTransform(t);
        int thick = std::max(1, static_cast<int>(std::lround(f.raw.lineThickness())));
        if (f.lf.lfUnderline) {
            // Kept at least one unit below the baseline: an underline position of 0.4 rounds to 0
            // and is raised to 1, so the line does not sit on the baseline itself.
            int uy = oy + std::max(1, static_cast<int>(std::lround(f.raw.underlinePosition())));
            p->fillRect(QRect(at.x() + ox, at.y() + uy, width, thick), colour);
        }
        if (f.lf.lfStrikeOut) {
            // The line runs at three tenths of the ascent above the baseline: with an ascent of
            // 12, 3.6 rounds to 4 and sy is oy - 4.
            int sy = oy - static_cast<int>(std::lround(f.tm.tmAscent * 0.3));
            p->fillRect(QRect(at.x() + ox, at.y() + sy, width, thick), colour);
        }
    }
    return true;
}

// Adds up the same advances DrawRun uses when it gets no dx, so measured and drawn widths agree.
// There is no pair kerning in either.
int LineWidth(const ly::FontInstance& f, const std::vector<std::uint32_t>& codes) {
    int w = 0;
    for (std::uint32_t c : codes) w += f.Advance(c);
    return w;
}

}  // namespace

// Draws what DrawRun has gathered as a single glyph run and then empties it. The pen is not set
// here: the colour DrawRun set at the start of the run must still be in place. If the painter has
// ended meanwhile, the run is dropped undrawn.
void ly::DCImpl::DrawPendingGlyphs() {
    PendingGlyphs& run = pending;
    if (run.glyphs.isEmpty()) return;
    if (run.painter && run.painter->isActive()) {
        QGlyphRun glyphs;
        glyphs.setRawFont(run.font->raw);
        glyphs.setGlyphIndexes(run.glyphs);
        glyphs.setPositions(run.positions);
        run.painter->drawGlyphRun(QPointF(0, 0), glyphs);
        if (!run.rects.isEmpty()) {
            // With a pen, drawRect would add an outline and make each rectangle larger than its
            // size.
            run.painter->setPen(Qt::NoPen);
            run.painter->setBrush(run.colour);
            // One path each: a viewer widens a lone thin rectangle to a pixel, not one of many.
            for (const QRect& r : run.rects) run.painter->drawRect(r);
        }
    }
    // Painter, colour, origin and clip keep their old values, which does no harm because
    // ContinuesPending looks at the empty glyph list first. Resetting the font gives up the run's
    // hold on it.
    run.glyphs.clear();
    run.positions.clear();
    run.rects.clear();
    run.font.reset();
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count) {
    DCImpl& d = *m_impl;
    std::string_view s = View(text, count);
    // Logged before the device and font are checked, so calls that go on to fail are logged too.
    if (d.log) d.Log(ly::Call("TextOut", x, y, s));
    if (d.kind == DeviceKind::None || !d.st.font) return FALSE;
    return DrawRun(d, x, y, d.Font().Codes(s), nullptr, d.st.bkMode == OPAQUE, nullptr, nullptr) ? TRUE
                                                                                                 : FALSE;
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, const int* dx) {
    DCImpl& d = *m_impl;
    std::string_view s = View(text, static_cast<int>(count));
    if (d.log) {
        if (rect)
            d.Log(ly::Call("ExtTextOut", x, y, options, rect->left, rect->top, rect->right, rect->bottom, s));
        else
            d.Log(ly::Call("ExtTextOut", x, y, options, s));
    }
    if (d.kind == DeviceKind::None || !d.st.font) return FALSE;
    std::vector<std::uint32_t> codes = d.Font().Codes(s);
    std::vector<int> widths;
    if (dx) {
        // DX holds one width per byte of TEXT; for UTF-8 text take the width of each lead byte.
        widths.assign(dx, dx + count);
        // As many codes as bytes means that each width already belongs to one code and can be used
        // as it stands.
        if (codes.size() != count) {
            std::vector<int> merged;
            const auto* b = reinterpret_cast<const unsigned char*>(s.data());
            for (size_t i = 0; i < s.size(); ++i) {
                // The width of a continuation byte is added to that of its character. For a
                // one-byte character followed by a two-byte one, widths 7, 5, 4 become 7 and 9.
                if ((b[i] & 0xC0) == 0x80 && !merged.empty())
                    merged.back() += widths[i];
                else
                    merged.push_back(widths[i]);
            }
            widths = merged;
            // Pads with zeros or cuts, so that DrawRun can index a width for every code even when
            // the bytes are not well-formed UTF-8.
            widths.resize(codes.size());
        }
    }
    // Without ETO_OPAQUE or ETO_CLIPPED the rectangle has no effect on the drawing.
    const RECT* opaque = (rect && (options & ETO_OPAQUE)) ? rect : nullptr;
    const RECT* clip = (rect && (options & ETO_CLIPPED)) ? rect : nullptr;
    // An opaque rectangle takes the place of the background box behind the text, even where the
    // text runs beyond it.
    bool bk = d.st.bkMode == OPAQUE && !opaque;
    return DrawRun(d, x, y, codes, dx ? widths.data() : nullptr, bk, opaque, clip) ? TRUE : FALSE;
}

int CDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format) {
    DCImpl& d = *m_impl;
    std::string_view s = View(text, count);
    // Checked before logging, unlike in the other calls, because the log entry reads the
    // rectangle.
    if (!rect) return 0;
    if (d.log) d.Log(ly::Call("DrawText", s, rect->left, rect->top, rect->right, rect->bottom, format));
    if (d.kind == DeviceKind::None || !d.st.font) return 0;
    const ly::FontInstance& f = d.Font();
    // Prefix characters: "&x" underlines nothing here but the '&' is dropped; "&&" is one '&'.
    std::string clean;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!(format & DT_NOPREFIX) && s[i] == '&') {
            // The character after '&' is taken without being looked at, which is how "A&&B"
            // becomes "A&B" while "&File" becomes "File". An '&' at the very end is dropped.
            if (i + 1 < s.size()) clean += s[++i];
            continue;
        }
        clean += s[i];
    }
    // Lines: split at line breaks unless single line; break long lines at spaces with DT_WORDBREAK.
    std::vector<std::string> lines;
    const int maxWidth = rect->right - rect->left;
    // Greedy wrapping: words are added until the line would exceed maxWidth. With every character
    // 10 wide and maxWidth 60, "one two three" gives three lines, since "one two" already needs
    // 70. The space at a break disappears, and so do leading spaces, because an empty cur takes no
    // separator.
    auto pushWrapped = [&](const std::string& line) {
        if (!(format & DT_WORDBREAK)) {
            lines.push_back(line);
            return;
        }
        std::string cur;
        size_t i = 0;
        // The comparison includes the end so that an empty line still makes one pass; i then
        // becomes size + 1 and ends the loop.
        while (i <= line.size()) {
            size_t sp = line.find(' ', i);
            if (sp == std::string::npos) sp = line.size();
            std::string word = line.substr(i, sp - i);
            std::string trial = cur.empty() ? word : cur + " " + word;
            // A word wider than maxWidth is not split: with cur empty it is accepted whole and
            // gets a line of its own.
            if (!cur.empty() && LineWidth(f, f.Codes(trial)) > maxWidth) {
                lines.push_back(cur);
                cur = word;
            } else {
                cur = trial;
            }
            i = sp + 1;
        }
        lines.push_back(cur);
    };
    // Each line break character becomes a space, so "\r\n" gives two. Wrapping is bypassed here,
    // even with DT_WORDBREAK.
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : clean) one += (c == '\r' || c == '\n') ? ' ' : c;
        lines.push_back(one);
    } else {
        size_t start = 0;
        while (true) {
            size_t nl = clean.find('\n', start);
            // Text ending in a line break yields a last empty line, and empty text yields one
            // empty line, so the height is at least one line.
            std::string line = clean.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pushWrapped(line);
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    const int lineHeight = f.tm.tmHeight;
    const int total = lineHeight * static_cast<int>(lines.size());
    // Measures without drawing. Left and top stay, right and bottom are rewritten; the wrapping
    // above used the width the caller passed in, and a single long word can make the result wider
    // than that.
    if (format & DT_CALCRECT) {
        int w = 0;
        for (const std::string& l : lines) w = std::max(w, LineWidth(f, f.Codes(l)));
        rect->right = rect->left + w;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    // Vertical placement applies to single lines only; several lines start at the top. In a
    // rectangle 30 high, a line height of 16 starts 7 below the top when centred.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    // DrawRun reads the alignment from the state, while x and y below are the top left corner of
    // each line. The caller's alignment is put back after the loop.
    const UINT savedAlign = d.st.textAlign;
    d.st.textAlign = TA_LEFT | TA_TOP;
    // A clip rectangle keeps DrawRun from adding to the pending text, so on a printer these lines
    // can join it only with DT_NOCLIP.
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : rect;
    for (const std::string& l : lines) {
        std::vector<std::uint32_t> codes = f.Codes(l);
        int w = LineWidth(f, codes);
        if ((format & DT_END_ELLIPSIS) && w > maxWidth) {
            // The end that does not fit becomes "...".
            const std::vector<std::uint32_t> dots = f.Codes("...");
            // Codes are removed one at a time until the rest fits beside the dots: with maxWidth
            // 100 and dots 12 wide, 88 remain. If the dots alone are too wide, room is negative
            // and only the dots are left.
            const int room = maxWidth - LineWidth(f, dots);
            while (!codes.empty() && LineWidth(f, codes) > room) codes.pop_back();
            codes.insert(codes.end(), dots.begin(), dots.end());
            w = LineWidth(f, codes);
        }
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        DrawRun(d, x, y, codes, nullptr, d.st.bkMode == OPAQUE, nullptr, clip);
        y += lineHeight;
    }
    d.st.textAlign = savedAlign;
    return total;
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const {
    const DCImpl& d = *m_impl;
    if (!d.st.font) return CSize(0, 0);
    const ly::FontInstance& f = d.Font();
    // The height is that of the font, even for empty text, and line breaks do not add to it.
    return CSize(LineWidth(f, f.Codes(View(text, count))), f.tm.tmHeight);
}

BOOL CDC::GetTextExtentPoint32(LPCTSTR text, int count, LPSIZE size) const {
    if (!size) return FALSE;
    // Without a font the size becomes (0, 0) and the result is still TRUE.
    CSize s = GetTextExtent(text, count);
    *size = s;
    return TRUE;
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const {
    if (!tm || !m_impl->st.font) return FALSE;
    *tm = m_impl->Font().tm;
    return TRUE;
}

int CDC::GetTextFace(int count, LPTSTR faceName) const {
    if (!m_impl->st.font) return 0;
    const char* face = m_impl->Font().lf.lfFaceName;
    // The bounded length copes with a name that fills the whole array without a terminating zero.
    int n = static_cast<int>(strnlen(face, LF_FACESIZE));
    // Asking without a buffer returns the length including the terminating zero, while a copy
    // returns it without. For "Arial" that is 6; with a count of 4 the buffer gets "Ari" and the
    // result is 3.
    if (!faceName || count <= 0) return n + 1;
    int k = std::min(n, count - 1);
    std::memcpy(faceName, face, static_cast<size_t>(k));
    faceName[k] = 0;
    return k;
}

// The array must have room for last - first + 1 entries, with the entry for first at index 0.
BOOL CDC::GetCharABCWidths(UINT first, UINT last, LPABC abc) const {
    if (!abc || last < first || !m_impl->st.font) return FALSE;
    const ly::FontInstance& f = m_impl->Font();
    for (UINT c = first; c <= last; ++c) {
        std::uint32_t code = f.CodeForByte(c);
        GLYPHMETRICS gm = f.Metrics(code);
        ABC& a = abc[c - first];
        a.abcA = gm.gmptGlyphOrigin.x;
        a.abcB = gm.gmBlackBoxX;
        // The three parts add up to the cell advance: advance 10, origin 1 and box 7 leave 2. The
        // cast keeps the sum signed, so a glyph reaching past its cell gets a negative value.
        a.abcC = gm.gmCellIncX - a.abcA - static_cast<int>(a.abcB);
        // Leaves before the increment: if last is the largest UINT, c would wrap to 0 and the loop
        // condition would never fail.
        if (c == last) break;
    }
    return TRUE;
}

BOOL CDC::GetCharWidth(UINT first, UINT last, LPINT widths) const {
    if (!widths || last < first || !m_impl->st.font) return FALSE;
    const ly::FontInstance& f = m_impl->Font();
    for (UINT c = first; c <= last; ++c) {
        widths[c - first] = f.Advance(f.CodeForByte(c));
        if (c == last) break;
    }
    return TRUE;
}

DWORD CDC::GetGlyphOutline(UINT ch, UINT format, LPGLYPHMETRICS gm, DWORD, LPVOID, const MAT2*) const {
    // Only metrics are served; a request for bitmap or outline data returns GDI_ERROR, and the
    // buffer and matrix arguments are ignored.
    if (!gm || format != GGO_METRICS || !m_impl->st.font) return GDI_ERROR;
    const ly::FontInstance& f = m_impl->Font();
    *gm = f.Metrics(f.CodeForByte(ch));
    return 1;
}
