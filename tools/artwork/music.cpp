/*
 * Draws note heads, whole notes and staves on a Canvas, with sizes scaled by s. Note picks the
 * shape from the type: 0 and 1 have no stem, 2 has an open head, and from 4 on there are type - 3
 * flags.
 */
#include "tools/artwork/music.h"

#include <algorithm>

namespace art {

double Head(Canvas& c, double s, double x, double y, bool open, COLORREF col) {
    int code = open ? glyph::kHeadHalf : glyph::kHeadBlack;
    c.Glyph(code, s, x, y + s / 2, col);
    return c.GlyphWidth(code, s);
}

double Note(Canvas& c, double s, double x, double y, int type, bool down, COLORREF col) {
    if (type == 0) {
        c.Glyph(glyph::kHeadBreve, s, x, y + 0.75 * s, col);
        return x + c.GlyphWidth(glyph::kHeadBreve, s);
    }
    if (type == 1) {
        c.Glyph(glyph::kHeadWhole, s, x, y + s / 2, col);
        return x + c.GlyphWidth(glyph::kHeadWhole, s);
    }
    const double hw = Head(c, s, x, y, type == 2, col);
    const double sw = StemWidth(s);
    const int flags = std::max(0, type - 3);
    // Flags beyond two lengthen the stem: type 6 has three, so 3.3 + 0.55 = 3.85 times s.
    const double len = 3.3 * s + std::max(0, flags - 2) * 0.55 * s;
    if (!down) {
        const double sx = x + hw - sw;
        const double top = y - len;
        c.Rect(sx, top, sw, len - 0.15 * s, col);
        if (flags > 0) c.Glyph(glyph::kFlagUp1 + flags - 1, s, sx, top + 3 * s, col);
        return sx;
    }
    const double sx = x;
    const double bottom = y + len;
    c.Rect(sx, y + 0.15 * s, sw, len - 0.15 * s, col);
    if (flags > 0) c.Glyph(0x54 + flags - 1, s, sx, bottom - 0.6 * s, col);
    // The stem's left edge, whereas types 0 and 1 return the right edge of the head.
    return sx;
}

void Staff(Canvas& c, double s, double x0, double x1, double y, double thick, int lines, COLORREF col) {
    for (int i = 0; i < lines; ++i) c.Rect(x0, y + i * s, x1 - x0, thick, col);
}

}  // namespace art
