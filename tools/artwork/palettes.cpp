// The pictures of the palette tools.
#include <cmath>
#include <string>
#include <vector>

#include "tools/artwork/artwork.h"
#include "tools/artwork/music.h"

namespace art {

namespace {

constexpr COLORREF K = kBlack;

// Bundles a drawing callback with its scale and two centring flags. Callbacks that draw around an
// origin of their own keep both flags on; those that place everything from w and h, such as Clef
// or Bar, pass false for both, because their coordinates are already final.
Picture P(Draw d, double s = 5, bool cx = true, bool cy = true) {
    Picture p;
    p.draw = std::move(d);
    p.s = s;
    p.centreX = cx;
    p.centreY = cy;
    return p;
}

// Takes the picture by value and hands the changed copy back, so it can wrap a call to P in a
// single expression, as T and Metronome do.
Picture Margin(double m, Picture p) {
    p.margin = m;
    return p;
}

// A glyph alone, centred.
Picture G(int code, double s = 12, double margin = 1) {
    // Only the code is captured. The size reaches the glyph through the callback's own argument,
    // named s2 to keep it apart from the outer s.
    Picture p = P([code](Canvas& c, double s2) { c.Glyph(code, s2, 0, 0); }, s);
    p.margin = margin;
    return p;
}

// Text alone, centred; S is the text's pixel height.
Picture T(std::string text, double px, bool bold, bool italic, Face face = Face::Serif) {
    // The pixel height travels as P's scale, so s inside this callback is a text height and not a
    // staff space. Capturing by value matters: the callback runs after T has returned and needs
    // its own copy of the string.
    return Margin(2, P([=](Canvas& c, double s) { c.Text(text, face, s, bold, italic, 0, 0); }, px));
}

// A staff centred in a W x H cell at staff space S; returns the y of its top line's centre.
double CellStaff(Canvas& c, double s, int w, int h, double x0 = 1, double x1 = -1,
                 COLORREF col = RGB(90, 90, 90)) {
    // Four spaces plus one pixel of line thickness make up the staff's height, and flooring keeps
    // the first line on a whole pixel. With h = 36 and s = 4 this is (36 - 16 - 1) / 2 = 9.5, so
    // 9, and the caller gets 9.5 back.
    double top = std::floor((h - 4 * s - 1) / 2);
    // A negative x1 stands for "one pixel short of the right edge", so callers can leave it out
    // without knowing the width here.
    Staff(c, s, x0, x1 < 0 ? w - 1 : x1, top, 1, 5, col);
    return top + 0.5;
}

// ---- notes and rests
Picture NotePic(int type) {
    // The value Note returns is not needed here; the type follows the numbering given at its
    // declaration, 0 for a breve up to 8 for a 1/128.
    return P([type](Canvas& c, double s) { Note(c, s, 0, 0, type); }, 6.5);
}

// A rest; the breve, whole and half rests with the staff lines they hang from or sit on.
Picture RestPic(int code) {
    Picture p = P(
        [code](Canvas& c, double s) {
            c.Glyph(code, s, 0, 0);
            const double w = c.GlyphWidth(code, s);
            // The staff line lies at the glyph's own origin height and sticks out 0.7 s on both
            // sides, hence the 1.4 s added to the width. Shorter rests match none of the three
            // codes and stay bare.
            if (code == glyph::kRestWhole || code == glyph::kRestHalf || code == glyph::kRestBreve)
                c.Rect(-0.7 * s, 0, w + 1.4 * s, 1, RGB(90, 90, 90));
            // The breve rest fills a whole space, so it gets a second line exactly one s higher.
            if (code == glyph::kRestBreve) c.Rect(-0.7 * s, -s, w + 1.4 * s, 1, RGB(90, 90, 90));
        },
        6.5);
    p.margin = 2;
    return p;
}

Picture MultiRest() {
    return P(
        [](Canvas& c, double s) {
            c.Glyph(glyph::kMultiRest, s, 0, 0);
            double w = c.GlyphWidth(glyph::kMultiRest, s);
            // Digits are drawn by their character code. The width must be measured at the same 0.8
            // scale the digit is drawn at, or it would no longer sit centred over the rest.
            c.Glyph('2', s * 0.8, w / 2 - c.GlyphWidth('2', s * 0.8) / 2, -1.2 * s);
        },
        8);
}

Picture Cluster() {
    return P(
        [](Canvas& c, double s) {
            double w = 1.2 * s;
            c.Rect(0, -1.5 * s, w, 3 * s, K);
            // The stem starts at -4.8 s and is 3.3 s long, so it ends at -1.5 s, just where the
            // block begins. Changing the block's height means changing this length too.
            c.Rect(w - 1, -4.8 * s, 1, 3.3 * s, K);
        },
        4.5);
}

Picture Tuplet(std::string text) {
    return P(
        [text](Canvas& c, double s) {
            const double px = 2.6 * s, tw = c.TextWidth(text, Face::Serif, px, true, true);
            // At s = 5 the bracket is 21 pixels wide with its middle at 10.5; the number, both
            // horizontal pieces and the two hooks are all placed from these two values.
            const double w = 4.2 * s, mid = w / 2;
            // The closing 0 goes with an x that is the middle of the text. Calls that leave it out
            // pass the left edge instead.
            c.Text(text, Face::Serif, px, true, true, mid, 0.7 * s, K, 0);
            // The bracket is broken around the number: half the text's width plus 0.35 s stays
            // free on each side of the middle, so a wider text shortens both pieces.
            const double y = 0, gap = tw / 2 + 0.35 * s;
            c.Rect(0, y, mid - gap, 1, K);
            c.Rect(mid + gap, y, w - mid - gap, 1, K);
            c.Rect(0, y, 1, 1.1 * s, K);
            c.Rect(w - 1, y, 1, 1.1 * s, K);
            // three small notes under the bracket
            for (int i = 0; i < 3; ++i) Note(c, s * 0.55, 0.35 * s + i * 1.3 * s, 3.7 * s, 3);
        },
        5);
}

// Beam tools: a note whose beam leaves to the right, to the left or both ways.
Picture Beam(bool left, bool right) {
    return P(
        [left, right](Canvas& c, double s) {
            const double hw = Head(c, s, 0, 0);
            // The stem's left edge is one pixel inside the head's right edge, so the one-pixel
            // stem ends flush with the head.
            const double sx = hw - 1, top = -3.5 * s, stub = 2.2 * s, thick = 0.5 * s;
            // The stem stops 0.15 s above the head's centre, inside the head's ink, so no gap
            // shows between the two.
            c.Rect(sx, top, 1, 3.5 * s - 0.15 * s, K);
            // On a side without a beam the bar ends at the stem itself. At s = 4.5 a stub is 9.9
            // pixels, so a middle beam is 9.9 + 1 + 9.9 = 20.8 wide and a one-sided beam 10.9.
            const double l = left ? sx - stub : sx, r = right ? sx + 1 + stub : sx + 1;
            c.Rect(l, top, r - l, thick, K);
            // The second beam starts 1.8 thicknesses below the first, which leaves 0.8 of a
            // thickness of paper between them.
            c.Rect(l, top + thick * 1.8, r - l, thick, K);
        },
        4.5);
}

Picture Grace() {
    return P(
        [](Canvas& c, double s) {
            // Head and flag are both drawn at 1.4 s, and the head has to be measured at that scale
            // too, because the stem, the flag and the slash all hang on its width.
            const double hw = c.GlyphWidth(glyph::kGraceHead, s * 1.4);
            c.Glyph(glyph::kGraceHead, s * 1.4, 0, 0.25 * s * 1.4);
            const double sx = hw - 1, top = -2.6 * s;
            c.Rect(sx, top, 1, 2.6 * s, K);
            c.Glyph(glyph::kGraceFlagUp1, s * 1.4, sx, top);
            // The slash rises from left to right and crosses the stem about 1.3 s below its top,
            // under the point where the flag is attached.
            c.Line({sx - 0.9 * s, top + 1.9 * s}, {sx + 1.3 * s, top + 0.5 * s}, 1, K);
        },
        5);
}

Picture Dots(int n) {
    return P(
        [n](Canvas& c, double s) {
            // Note returns the left edge of the stem, so the 1 steps over the stem's single pixel
            // (StemWidth gives 1 for s below 7) before half a space of air. Further dots follow
            // 0.9 s apart.
            double x = Note(c, s, 0, 0, 3) + 1 + 0.5 * s;
            for (int i = 0; i < n; ++i) c.Glyph(glyph::kDot, s, x + i * 0.9 * s, -0.5 * s + s / 3);
        },
        5);
}

Picture Tie(int count) {
    return P(
        [count](Canvas& c, double s) {
            // The pairs of heads are stacked upwards, two spaces apart, and drawn before the ties;
            // the second loop repeats the same spacing, so both must change together.
            for (int i = 0; i < count; ++i) {
                double y = -i * s * 2.0;
                Head(c, s, 0, y);
                Head(c, s, 4.4 * s, y);
            }
            for (int i = 0; i < count; ++i) {
                double y = 0.75 * s - i * s * 2.0;
                // Only the topmost of several ties turns upwards. With count = 2, pair 0 gets the
                // lower arch and pair 1 the upper one; with count = 1 the single tie arches
                // downwards.
                if (count > 1 && i == count - 1) {
                    // the upper tie arches upwards
                    double yt = -i * s * 2.0 - 0.75 * s;
                    // The first and last points are the shared tips. The two pairs between them
                    // bulge by 1.1 s and by 0.75 s, which makes the shape thicker in the middle
                    // than at its ends.
                    c.Crescent({0.6 * s, yt}, {1.5 * s, yt - 1.1 * s}, {4.1 * s, yt - 1.1 * s},
                               {1.5 * s, yt - 0.75 * s}, {4.1 * s, yt - 0.75 * s}, {5.0 * s, yt}, K);
                    continue;
                }
                c.Crescent({0.6 * s, y}, {1.5 * s, y + 1.1 * s}, {4.1 * s, y + 1.1 * s},
                           {1.5 * s, y + 0.75 * s}, {4.1 * s, y + 0.75 * s}, {5.0 * s, y}, K);
            }
        },
        4.5);
}

Picture Parenthesis() {
    return P(
        [](Canvas& c, double s) {
            c.Text("(", Face::Serif, 3.6 * s, false, false, 0, 1.1 * s);
            double w = c.TextWidth("(", Face::Serif, 3.6 * s, false, false);
            // The parts are laid out from left to right: bracket width w, 0.2 s of air, the head,
            // 0.2 s of air, then the closing bracket. That is why the last x is w + 0.4 s + hw.
            double hw = Head(c, s, w + 0.2 * s, 0);
            c.Text(")", Face::Serif, 3.6 * s, false, false, w + 0.4 * s + hw, 1.1 * s);
        },
        4.5);
}

// ---- articulations: a note head with the mark above it
Picture Marked(int code, double gap = 1.4) {
    return P(
        [code, gap](Canvas& c, double s) {
            double hw = Head(c, s, 0, 0);
            double mw = c.GlyphWidth(code, s);
            // Centres the mark on the head by their widths. A mark wider than the head starts at a
            // negative x: with hw = 8 and mw = 10 it starts at -1.
            c.Glyph(code, s, hw / 2 - mw / 2, -gap * s);
        },
        6.5);
}

Picture Legato() {
    return P(
        [](Canvas& c, double s) {
            Head(c, s, 0, 0);
            Head(c, s, 3.4 * s, -0.5 * s);
            // The second head is half a space higher, so the slur's right end is raised as well,
            // from -0.9 s to -1.5 s, and its bulge leans the same way.
            c.Crescent({0.5 * s, -0.9 * s}, {1.3 * s, -2.4 * s}, {3 * s, -2.8 * s}, {1.3 * s, -2.0 * s},
                       {3 * s, -2.4 * s}, {3.9 * s, -1.5 * s}, K);
        },
        4.5);
}

Picture Fermata() {
    return P(
        [](Canvas& c, double s) {
            // The same layout as Marked with a gap of 1.1, but at scale 5 instead of 6.5; a change
            // to Marked does not reach this picture.
            double hw = Head(c, s, 0, 0);
            double mw = c.GlyphWidth(glyph::kFermata, s);
            c.Glyph(glyph::kFermata, s, hw / 2 - mw / 2, -1.1 * s);
        },
        5);
}

Picture TrillPic() {
    return P(
        [](Canvas& c, double s) {
            c.Glyph(glyph::kTrill, s, 0, 0);
            double w = c.GlyphWidth(glyph::kTrill, s);
            double ww = c.GlyphWidth(glyph::kTrillWave, s);
            // The wave pieces advance by exactly their own width, so they join into one unbroken
            // line.
            for (int i = 0; i < 2; ++i) c.Glyph(glyph::kTrillWave, s, w + 0.1 * s + i * ww, -0.1 * s);
        },
        5);
}

Picture Tremolo(int strokes) {
    return P(
        [strokes](Canvas& c, double s) {
            double sx = Note(c, s, 0, 0, 3);
            const double th = 0.45 * s, w = 1.6 * s;
            for (int i = 0; i < strokes; ++i) {
                // Strokes are stacked upwards along the stem, 0.8 s apart. Each is 0.45 s thick,
                // so 0.35 s stays open between them; the fourth one is at -2.4 s - 2.4 s = -4.8 s.
                double y = -2.4 * s - i * 0.8 * s;
                // A parallelogram centred on the stem's x, rising 0.6 s from its left side to its
                // right.
                c.Polygon({{sx - w / 2, y + 0.3 * s},
                           {sx + w / 2, y - 0.3 * s},
                           {sx + w / 2, y - 0.3 * s + th},
                           {sx - w / 2, y + 0.3 * s + th}},
                          K);
            }
        },
        5);
}

// A tremolo between two notes: two half notes with strokes between their stems.
Picture TremoloBetween(int strokes) {
    return P(
        [strokes](Canvas& c, double s) {
            double a = Note(c, s, 0, 0, 2);
            double b = Note(c, s, 3.2 * s, -0.5 * s, 2);
            const double th = 0.42 * s;
            for (int i = 0; i < strokes; ++i) {
                // The strokes run from 0.9 s after the first stem to 0.6 s before the second and
                // touch neither. They climb half a space on the way, as the second note does.
                double y = -2.4 * s - i * 0.75 * s;
                c.Polygon({{a + 0.9 * s, y},
                           {b - 0.6 * s, y - 0.5 * s},
                           {b - 0.6 * s, y - 0.5 * s + th},
                           {a + 0.9 * s, y + th}},
                          K);
            }
        },
        4.5);
}

Picture Arpeggio() {
    return P(
        [](Canvas& c, double s) {
            double ww = c.GlyphWidth(glyph::kArpeggioWave, s);
            // Four wave pieces one space apart have their origins from 1.2 s up to -1.8 s, while
            // the three heads sit at 0, -s and -2 s beside them.
            for (int i = 0; i < 4; ++i) c.Glyph(glyph::kArpeggioWave, s, 0, 1.2 * s - i * s);
            for (int i = 0; i < 3; ++i) Head(c, s, ww + 0.6 * s, -i * s);
        },
        4.5);
}

Picture Glissando() {
    return P(
        [](Canvas& c, double s) {
            double hw = Head(c, s, 0, 1.5 * s);
            Head(c, s, 3.4 * s, -1.5 * s);
            // The line leaves 0.2 s of air at both ends: it starts that far after the first head's
            // right edge and stops at 3.2 s, before the second head at 3.4 s.
            c.Line({hw + 0.2 * s, 1.3 * s}, {3.2 * s, -1.3 * s}, 1.1, K);
        },
        4.5);
}

// ---- clefs, ottavas, signatures
// A clef on a small staff: LINE (0 top .. 4 bottom) the line its origin sits on.
Picture Clef(int code, double line, int octave = 0) {
    return P(
        [=](Canvas& c, double s) {
            const int w = c.W(), h = c.H();
            double top = CellStaff(c, s, w, h);
            double gw = c.GlyphWidth(code, s);
            double x = std::round((w - gw) / 2);
            c.Glyph(code, s, x, top + line * s);
            if (octave != 0) {
                double ew = c.GlyphWidth(glyph::kOctaveMark, s * 2.2);
                // Only the sign of octave counts: above zero the mark goes over the staff, below
                // zero under it. The G clef reaches further out of the staff than the others, so
                // its mark is kept 2.9 s away instead of 1.4 or 1.5.
                double y = octave > 0 ? top - (code == glyph::kClefG ? 2.9 : 1.4) * s
                                      : top + 4 * s + (code == glyph::kClefG ? 2.9 : 1.5) * s;
                c.Glyph(glyph::kOctaveMark, s * 2.2, x + gw / 2 - ew / 2, y);
            }
        },
        4, false, false);
}

Picture Ottava(bool above) {
    return P(
        [above](Canvas& c, double s) {
            const int w = c.W(), h = c.H();
            CellStaff(c, s, w, h);
            std::string t = above ? "8va" : "8vb";
            // The text is at most 11 pixels high and shrinks with narrow cells; at a width of 23
            // the second limit is 11.04, so 11 is used.
            const double px = std::min(11.0, w * 0.48);
            // These are the text's baseline and the dashed line's row. With h = 36 and px = 11
            // they are 9 and 11 for the upper form, 33 and 22 for the lower one, so the dashes
            // always lie between the text and the middle of the cell.
            double ty = above ? px - 2 : h - 3, ly = above ? px : h - px - 3;
            c.Text(t, Face::Serif, px, true, true, w / 2.0, ty, K, 0);
            // Dashes of two pixels with one pixel between them. The hook that follows turns down
            // from the upper line and up from the lower one, towards the staff in both cases.
            for (double x = 1; x < w - 3; x += 3) c.Rect(x, ly, 2, 1, K);
            if (above)
                c.Rect(w - 2, ly, 1, 4, K);
            else
                c.Rect(w - 2, ly - 3, 1, 4, K);
        },
        3, false, false);
}

Picture TimeSig(int num, int den) {
    return P(
        [num, den](Canvas& c, double s) {
            // Adds up the digit widths first and starts at minus half the sum, so numbers with one
            // digit or several are all centred on x = 0 and stand above each other.
            auto digits = [&](int v, double y) {
                std::string t = std::to_string(v);
                double w = 0;
                for (char ch : t) w += c.GlyphWidth(ch, s);
                double x = -w / 2;
                for (char ch : t) {
                    c.Glyph(ch, s, x, y);
                    x += c.GlyphWidth(ch, s);
                }
            };
            digits(num, 0);
            // Two spaces lower, the height of one number, so the denominator follows directly
            // under the numerator.
            digits(den, 2 * s);
        },
        5);
}

Picture CustomTime() {
    return P(
        [](Canvas& c, double s) {
            c.Text("?", Face::Serif, 2.9 * s, true, false, 0, 0, K, 0);
            c.Text("?", Face::Serif, 2.9 * s, true, false, 0, 2.05 * s, K, 0);
        },
        5);
}

// A key signature of COUNT sharps (or flats) on a small staff.
Picture Key(int count, bool flats) {
    return P(
        [count, flats](Canvas& c, double s) {
            const int w = c.W(), h = c.H();
            double top = CellStaff(c, s, w, h, 1, -1, RGB(150, 150, 150));
            // Positions are half spaces counted up from the bottom line: 0 is the bottom line, 8
            // the top one. The first sharp is on the top line, the first flat (4) on the middle
            // one. Both tables hold seven entries, so count must not exceed 7.
            static const int sharpSteps[] = {8, 5, 9, 6, 3, 7, 4};
            static const int flatSteps[] = {4, 7, 3, 6, 2, 5, 1};
            int code = flats ? glyph::kFlat : glyph::kSharp;
            double aw = c.GlyphWidth(code, s);
            double room = w - 4;
            // Signs stand 1.25 widths apart until they would outgrow the room, then they close up
            // and overlap. For w = 23, aw = 4 and count = 7 the step is min(5, 15 / 6) = 2.5. The
            // test on count keeps the division away from zero.
            double step = count > 1 ? std::min(aw * 1.25, (room - aw) / (count - 1)) : 0;
            // The block as a whole is centred; in the example above it is 4 + 6 * 2.5 = 19 wide
            // and starts at 2. With count = 0 the loop below does not run and the staff stays
            // empty.
            double x = std::round((w - (aw + step * (count - 1))) / 2);
            for (int i = 0; i < count; ++i) {
                int st = flats ? flatSteps[i] : sharpSteps[i];
                c.Glyph(code, s, x + i * step, top + 4 * s - st * s / 2);
            }
        },
        3.5, false, false);
}

// ---- barlines and repeats on a staff
Picture Bar(std::string shape) {
    return P(
        [shape](Canvas& c, double s) {
            const int w = c.W(), h = c.H();
            double top = CellStaff(c, s, w, h);
            // CellStaff returns the centre of the top line, so half a pixel is taken off to reach
            // its upper edge; the extra pixel of height covers the bottom line.
            double y0 = top - 0.5, hgt = 4 * s + 1;
            double total = 0;
            for (char ch : shape)
                total += ch == '|' ? 1 + 1.5 : ch == 'I' ? 3 + 1.5 : ch == ':' ? 1.5 + 1.5 : 0;
            // Each sign was counted with 1.5 pixels of air after it, and the last one needs none.
            // ":|I" gives 3 + 2.5 + 4.5 - 1.5 = 8.5, so it starts at 7 in a cell 23 wide.
            total -= 1.5;
            double x = std::round((w - total) / 2);
            for (char ch : shape) {
                if (ch == '|') {
                    c.Rect(x, y0, 1, hgt, K);
                    // The advances here and in the branches below must equal the widths summed
                    // above, or the group drifts off centre.
                    x += 2.5;
                } else if (ch == 'I') {
                    c.Rect(x, y0, 3, hgt, K);
                    x += 4.5;
                } else if (ch == ':') {
                    // The dots are in the second and third spaces, half a space above and below
                    // the middle line.
                    c.Ellipse(x + 0.9, top + 1.5 * s, 0.95, 0.95, K);
                    c.Ellipse(x + 0.9, top + 2.5 * s, 0.95, 0.95, K);
                    x += 3;
                }
            }
        },
        4, false, false);
}

Picture Ending(bool start) {
    return P(
        [start](Canvas& c, double s) {
            const int w = c.W(), h = c.H();
            // The staff is moved to the bottom of the cell to make room for the bracket. With h =
            // 36 and s = 4 it starts at 16 and its last line is at 32.
            double top = std::floor(h - 4 * s - 4);
            Staff(c, s, 1, w - 1, top);
            double by = 4;
            if (start) {
                // The leg stops two pixels above the staff: with top = 16 it covers rows 4 to 13.
                // The start has a leg only on its left and the end only on its right, so the open
                // sides suggest the bars between.
                c.Rect(3, by, 1, top - by - 2, K);
                c.Rect(3, by, w - 4, 1, K);
                c.Text("1.", Face::Serif, 2.4 * s, true, false, 5, by + 2.4 * s);
                c.Rect(2, top - 0.5, 1, 4 * s + 1, K);
            } else {
                c.Rect(1, by, w - 5, 1, K);
                c.Rect(w - 5, by, 1, top - by - 2, K);
                c.Rect(w - 4, top - 0.5, 1, 4 * s + 1, K);
            }
        },
        4, false, false);
}

Picture Simile() {
    return P(
        [](Canvas& c, double s) {
            const int w = c.W(), h = c.H();
            double top = CellStaff(c, s, w, h);
            double gw = c.GlyphWidth(glyph::kSimile, s);
            c.Glyph(glyph::kSimile, s, std::round((w - gw) / 2), top + 2 * s);
        },
        4, false, false);
}

// Jump words on up to three lines; '@' is the coda sign, '$' the segno.
Picture Jump(std::vector<std::string> lines) {
    return P(
        [lines](Canvas& c, double s) {
            const double px = s, lh = 1.1 * s;
            // Each entry takes one line, 1.1 s below the one before. A lone sign becomes a centred
            // glyph, a word ending in " @" gets the coda sign after it, and anything else is
            // centred text.
            for (std::size_t i = 0; i < lines.size(); ++i) {
                double y = i * lh;
                const std::string& t = lines[i];
                if (t == "@" || t == "$") {
                    int code = t == "@" ? glyph::kCoda : glyph::kSegno;
                    // s is a text height in this picture, while glyphs are scaled by staff space,
                    // so it is divided down: 11 / 2.8 gives a glyph scale of about 3.9.
                    double gs = s / 2.8;
                    c.Glyph(code, gs, -c.GlyphWidth(code, gs) / 2, y + 0.45 * s);
                } else if (t.size() > 2 && t.substr(t.size() - 2) == " @") {
                    std::string word = t.substr(0, t.size() - 2);
                    double gs = s / 2.6, gw = c.GlyphWidth(glyph::kCoda, gs);
                    double tw = c.TextWidth(word, Face::Serif, px, true, true);
                    // Word, gap and sign are centred as one group, so the start is minus half of
                    // their joint width.
                    double x = -(tw + 0.2 * s + gw) / 2;
                    c.Text(word, Face::Serif, px, true, true, x, y);
                    c.Glyph(glyph::kCoda, gs, x + tw + 0.2 * s, y + 0.1 * s);
                } else {
                    c.Text(t, Face::Serif, px, true, true, 0, y, K, 0);
                }
            }
        },
        11);
}

// ---- dynamics, tempo and text
Picture Hairpin(bool cresc) {
    return P(
        [cresc](Canvas& c, double s) {
            const double w = 8 * s, hh = 1.1 * s;
            // The tip is on the left for a crescendo and on the right otherwise; both lines start
            // from it. At s = 5 the wedge is 40 pixels long and opens to 11.
            Pt tip = cresc ? Pt{0, 0} : Pt{w, 0};
            Pt a = cresc ? Pt{w, -hh} : Pt{0, -hh};
            Pt b = cresc ? Pt{w, hh} : Pt{0, hh};
            c.Line(tip, a, 1.2, K);
            c.Line(tip, b, 1.2, K);
        },
        5);
}

// A word followed by a dashed line.
Picture WordLine(std::string word, double px, int dashes, bool bold = false) {
    return P(
        [=](Canvas& c, double s) {
            c.Text(word, Face::Serif, s, bold, true, 0, 0);
            double x = c.TextWidth(word, Face::Serif, s, bold, true) + 0.2 * s;
            // x moves on in fractions and only the drawn dash is rounded, so rounding errors don't
            // add up. At s = 14 the step is 6.3 pixels and a dash is round(3.5) = 4 wide.
            for (int i = 0; i < dashes; ++i, x += 0.45 * s)
                c.Rect(std::round(x), -1, std::round(0.25 * s), 1, K);
        },
        px);
}

Picture Metronome() {
    return Margin(3, P(
                         [](Canvas& c, double s) {
                             double gs = s / 2.6;
                             c.Glyph(glyph::kMetronomeQuarter, gs, 0, 0);
                             double x = c.GlyphWidth(glyph::kMetronomeQuarter, gs) + 0.25 * s;
                             c.Text("= 120", Face::Serif, s, false, false, x, 0);
                         },
                         12));
}

Picture Lyric() {
    return P(
        [](Canvas& c, double s) {
            double w = 2.8 * s;
            Note(c, s * 0.55, w / 2 - 0.35 * s, -1.2 * s, 3);
            c.Text("la", Face::Serif, 2.6 * s, false, true, w / 2, 1.7 * s, K, 0);
        },
        8);
}

Picture GuitarChord() {
    return P(
        [](Canvas& c, double s) {
            // The grid is measured in fixed pixels, so the picture's scale does not change it: six
            // strings and four frets take 16 by 17 pixels.
            const double gx = 3, gy = 4;  // string and fret spacing
            for (int i = 0; i < 6; ++i) c.Rect(i * gx, 0, 1, 4 * gy + 1, K);
            c.Rect(0, 0, 5 * gx + 1, 2, K);
            for (int j = 1; j <= 4; ++j) c.Rect(0, j * gy, 5 * gx + 1, 1, K);
            // Strings are counted from 0 at the left, frets from 1 at the top, and a dot lies
            // halfway between two fret lines. dot(1, 3) is centred at x = 3.5, y = 10.5, between
            // the lines at 8 and 12.
            auto dot = [&](int str, int fret) {
                c.Ellipse(str * gx + 0.5, (fret - 0.5) * gy + 0.5, 1.5, 1.5, K);
            };
            dot(1, 3);
            dot(2, 2);
            dot(4, 1);
        },
        3.5);
}

Picture Nudge() {
    return P(
        [](Canvas& c, double s) {
            const double r = 2 * s, hd = 0.9 * s;
            c.Arrow({0, 0}, {r, 0}, 1.2, hd, K);
            c.Arrow({0, 0}, {-r, 0}, 1.2, hd, K);
            c.Arrow({0, 0}, {0, r}, 1.2, hd, K);
            c.Arrow({0, 0}, {0, -r}, 1.2, hd, K);
        },
        5);
}

Picture PedalLine(bool step) {
    return P(
        [step](Canvas& c, double s) {
            const double w = 4 * s, hk = 1.2 * s;
            c.Rect(0, -hk, 1, hk, K);
            if (step) {
                c.Rect(0, 0, w * 0.4, 1, K);
                // The 0.5 puts the slanted strokes on the middle of the one-pixel rows that the
                // rectangles fill, so the peak between 0.4 w and 0.6 w joins the flat parts
                // without a step.
                c.Line({w * 0.4, 0.5}, {w * 0.5, -hk + 0.5}, 1, K);
                c.Line({w * 0.5, -hk + 0.5}, {w * 0.6, 0.5}, 1, K);
                c.Rect(w * 0.6, 0, w * 0.4, 1, K);
            } else {
                c.Rect(0, 0, w, 1, K);
            }
            c.Rect(w - 1, -hk, 1, hk, K);
        },
        5);
}

Picture Rehearsal(int code) { return G(code, 12, 2); }

// Gives the separator a callback that draws nothing, so its entry has the same form as the others
// in the list.
Picture Empty() {
    return P([](Canvas&, double) {});
}

}  // namespace

// Lists the tools in the order they are added, which is not the order of their ids. Several series
// compute their ids from a loop counter, so a new entry must avoid the ids these loops produce as
// well as the written ones.
std::vector<Tool> PaletteTools() {
    std::vector<Tool> t;
    auto add = [&](unsigned base, int w, int h, Picture p, std::string name) {
        t.push_back({base, w, h, std::move(p), std::move(name)});
    };
    const int S = 23;
    // Notes & Rests
    const char* noteNames[] = {"2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128"};
    // k is both the type given to Note and the index of the name: k = 3 is a quarter note, "Note
    // 1/4", with id 41012.
    for (int k = 0; k < 9; ++k) add(41000 + 4 * k, S, S, NotePic(k), std::string("Note ") + noteNames[k]);
    add(41036, S, S, Cluster(), "Cluster");
    add(41189, S, S, MultiRest(), "Multiple-measure Rest");
    // Ordered like noteNames, since the loop below uses one index for both; the five plain codes
    // at the end are the rests from 1/8 to 1/128.
    const int rests[] = {glyph::kRestBreve,
                         glyph::kRestWhole,
                         glyph::kRestHalf,
                         glyph::kRestQuarter,
                         0x65,
                         0x66,
                         0x67,
                         0x68,
                         0x69};
    for (int k = 0; k < 9; ++k)
        add(41193 + 4 * k, S, S, RestPic(rests[k]), std::string("Rest ") + noteNames[k]);
    for (int k = 0; k < 5; ++k) add(41161 + 4 * k, S, S, Tuplet(std::to_string(k + 2)), "Tuplet");
    add(41181, S, S, Tuplet("7"), "Septuplet");
    add(41185, S, S, Tuplet("n:m"), "Custom Rhythmic Group");
    add(41044, S, S, Beam(false, true), "Right Beam");
    add(41040, S, S, Beam(true, false), "Left Beam");
    add(41048, S, S, Beam(true, true), "Middle Beam");
    add(41052, S, S, Grace(), "Grace Note");
    add(41056, S, S, Dots(1), "Dot");
    add(41060, S, S, Dots(2), "Double Dot");
    add(41064, S, S, Tie(1), "Tie");
    add(41068, S, S, Tie(2), "Multiple Tie");
    const int acc[] = {glyph::kSharp, glyph::kDoubleSharp, glyph::kFlat, glyph::kDoubleFlat, glyph::kNatural};
    const char* accNames[] = {"Sharp", "Double Sharp", "Flat", "Double Flat", "Natural"};
    // Accidentals are drawn at 6.5, about half of G's default scale, with a wider margin.
    for (int k = 0; k < 5; ++k) add(41072 + 4 * k, S, S, G(acc[k], 6.5, 2), accNames[k]);
    add(41092, S, S, Parenthesis(), "Parenthesis");
    add(41096, S, S, Empty(), "separator");
    // Articulations
    add(41097, S, S, Legato(), "Legato");
    add(41724, S, S, T("espr.", 11, false, true), "Expression");
    add(41101, S, S, G(glyph::kTurn, 12, 2), "Turn");
    add(41105, S, S, Fermata(), "Fermata");
    add(41109, S, S, Marked(glyph::kDot, 1.2), "Staccato");
    add(41113, S, S, Marked(glyph::kTenuto, 1.0), "Tenuto");
    add(41117, S, S, Marked(glyph::kAccent, 1.2), "Accent");
    add(41121, S, S, Marked(glyph::kSoftAccent, 1.4), "Soft Accent");
    add(41125, S, S, TrillPic(), "Trill");
    add(41129, S, S, G(glyph::kMordent, 12, 2), "Mordent");
    add(41133, S, S, G(glyph::kInvertedMordent, 12, 2), "Inverted Mordent");
    for (int k = 0; k < 4; ++k) add(41137 + 4 * k, S, S, Tremolo(k + 1), "Tremolo");
    // These share the name "Tremolo" with the four single-note pictures above, so a name does not
    // identify a tool; the id does.
    for (int k = 0; k < 4; ++k) add(41728 + 4 * k, S, S, TremoloBetween(k + 1), "Tremolo");
    add(41153, S, S, Arpeggio(), "Arpeggio");
    add(41157, S, S, Glissando(), "Glissando");
    // Clefs & Signatures
    const int CH = 36;
    add(41229, S, CH, Clef(glyph::kClefG, 3), "Treble Clef");
    add(41245, S, CH, Clef(glyph::kClefG, 3, 1), "Ottava Alta");
    add(41249, S, CH, Clef(glyph::kClefG, 3, -1), "Ottava Bassa");
    add(41233, S, CH, Clef(glyph::kClefF, 1), "Bass Clef");
    add(41253, S, CH, Clef(glyph::kClefF, 1, 1), "Ottava Alta");
    add(41257, S, CH, Clef(glyph::kClefF, 1, -1), "Ottava Bassa");
    // Alto, tenor and mezzosoprano use one glyph and differ only in the line it sits on: 2, 1 and
    // 3 from the top.
    add(41237, S, CH, Clef(glyph::kClefC, 2), "Alto Clef");
    add(41269, S, CH, Clef(glyph::kClefC, 1), "Tenor Clef");
    add(41273, S, CH, Clef(glyph::kClefC, 3), "Mezzosoprano Clef");
    add(41241, S, CH, Clef(glyph::kClefPercussion, 2), "Percussion Clef");
    add(41261, S, CH, Ottava(true), "Ottava alto");
    add(41265, S, CH, Ottava(false), "Ottava basso");
    add(41277, S, S, G(glyph::kTimeCommon, 12, 2), "4/0");
    add(41281, S, S, G(glyph::kTimeCut, 12, 2), "2/0");
    const int sig[][2] = {{2, 2}, {2, 4}, {3, 4}, {4, 4}, {3, 8}, {6, 8}};
    for (int k = 0; k < 6; ++k)
        add(41285 + 4 * k, S, S, TimeSig(sig[k][0], sig[k][1]),
            std::to_string(sig[k][0]) + "/" + std::to_string(sig[k][1]));
    add(41309, S, S, CustomTime(), "Time Signature");
    // Sharps and flats interleave: both series step by 8 and the flats start 4 later. Three sharps
    // have id 41337 and three flats 41333, because flats start at one and sharps at zero.
    for (int k = 0; k < 8; ++k) add(41313 + 8 * k, S, S, Key(k, false), std::to_string(k) + " sharps");
    for (int k = 0; k < 7; ++k) add(41317 + 8 * k, S, S, Key(k + 1, true), std::to_string(k + 1) + " flats");
    // Barlines & Repeats
    add(41441, S, CH, Bar("|"), "Barline");
    add(41449, S, CH, Bar("||"), "Double Barline");
    add(41373, S, CH, Bar("I|:"), "Left Repeat");
    add(41377, S, CH, Bar(":|I"), "Right Repeat");
    add(41381, S, CH, Bar(":|I|:"), "Double Repeat");
    add(41385, S, CH, Bar("|I"), "Ending Barline");
    add(41389, S, CH, Ending(true), "Start of alternative repetition");
    add(41393, S, CH, Ending(false), "End of alternative repetition");
    add(41397, S, CH, Simile(), "Repeat last measure");
    add(41401, S, CH, Jump({"D.C.", "al", "$"}), "Da Capo Al Segno");
    add(41409, S, CH, Jump({"D.C.", "al", "Fine"}), "Da Capo Al Fine");
    add(41413, S, CH, Jump({"D.S.", "al", "Fine"}), "Dal Segno al Fine");
    add(41405, S, CH, Jump({"D.C.", "al", "@"}), "Da Capo al Coda");
    add(41417, S, CH, Jump({"D.S.", "al", "@"}), "Dal Segno al Coda");
    add(41421, S, CH, Jump({"D.C."}), "Da Capo");
    add(41445, S, CH, Jump({"D.S."}), "Dal Segno");
    add(41425, S, CH, G(glyph::kSegno, 12, 2), "Segno");
    add(41429, S, CH, Jump({"Fine"}), "Fine");
    add(41433, S, CH, G(glyph::kCoda, 12, 2), "Coda");
    add(41437, S, CH, Jump({"To", "@"}), "To Coda");
    // Tempo
    const int TW = 69, TH = 21;
    add(41497, TW, TH, Metronome(), "Metronome Mark");
    const char* words[] = {"Lento",   "Largo",      "Adagio", "Andante",
                           "Allegro", "Allegretto", "Presto", "Prestissimo"};
    // Each word is both the picture's text and the tool's name.
    for (int k = 0; k < 8; ++k) add(41453 + 4 * k, TW, TH, T(words[k], 14, true, false), words[k]);
    add(41693, TW, TH, T("a tempo", 14, true, false), "a tempo");
    add(41489, TW, TH, WordLine("accel.", 14, 5), "Accelerando");
    add(41493, TW, TH, WordLine("decel.", 14, 5), "decel.");
    add(41485, TW, TH, WordLine("rit.", 14, 7), "Ritenuto");
    // Dynamics
    const int DW = 47, DH = 21;
    add(41561, DW, DH, Hairpin(true), "Crescendo");
    add(41565, DW, DH, Hairpin(false), "Decrescendo");
    add(41501, DW, DH, WordLine("cresc.", 13, 3), "Crescendo");
    // The dash count is chosen by hand to suit the word's length: three after "cresc." but only
    // one after the longer "decresc.".
    add(41505, DW, DH, WordLine("decresc.", 13, 1), "Decrescendo");
    // The ids fall by four from "ffff" to "pppp", while "sf" and "sfz" lie above them, so each id
    // is written out instead of being computed.
    const std::pair<unsigned, const char*> dyn[] = {
        {41549, "ffff"}, {41545, "fff"}, {41541, "ff"}, {41537, "f"},  {41533, "mf"},
        {41529, "fp"},   {41525, "mp"},  {41521, "p"},  {41517, "pp"}, {41513, "ppp"},
        {41509, "pppp"}, {41553, "sf"},  {41557, "sfz"}};
    for (const auto& [base, text] : dyn) add(base, DW, DH, T(text, 18, true, true), text);
    // Text and Tools
    add(41569, S, S, T("T", 20, true, false), "Text");
    add(41573, S, S, Lyric(), "Lyric");
    add(41669, S, S, GuitarChord(), "Guitar chord");
    add(41673, S, S, Nudge(), "Nudge");
    for (int k = 0; k < 10; ++k) {
        // Relies on the number glyphs, and on the next line the letter glyphs, having consecutive
        // codes. For k = 2 the ids are 41593 and 41597.
        add(41577 + 8 * k, S, S, Rehearsal(glyph::kRehearsalNumber + k), "Rehearsal mark");
        add(41581 + 8 * k, S, S, Rehearsal(glyph::kRehearsalLetter + k), "Rehearsal mark");
    }
    add(41681, S, S, G(glyph::kBreath, 12, 5), "Breath");
    add(41657, S, S, PedalLine(true), "Pedal");
    add(41689, S, S, PedalLine(false), "Pedal");
    add(41685, S, S, G(glyph::kPedalDown, 12, 1), "Pedal");
    add(41677, S, S, G(glyph::kPedalUp, 12, 4), "Pedal");
    add(41661, S, S, G(glyph::kDownBow, 12, 4), "Down Bow");
    add(41665, S, S, G(glyph::kUpBow, 12, 3), "Up Bow");
    return t;
}

}  // namespace art
