// The pictures of the tool-bar buttons and the mini console. Each is drawn in a 20 x 20 box
// scaled by s (1 on the small bars).
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tools/artwork/artwork.h"
#include "tools/artwork/music.h"

namespace art {

namespace {

// Builds lists of Tool records whose pictures are closures that paint shapes on a Canvas when
// called, so nothing is painted while the lists are made. Small painters such as Page, Note and
// Plus are combined into button drawings, working back to front: a later shape covers an earlier
// one, so the order of calls is part of the picture. BarTools keeps its drawings in a local map by
// name and pairs them with a base and a size, which lets one drawing serve both a small button and
// a captioned one. ConsoleTools does the same through a kind number passed to Transport.
constexpr COLORREF K = kBlack;
constexpr COLORREF kEdge = RGB(64, 64, 64);
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(204, 0, 0);
constexpr COLORREF kGreen = RGB(0, 150, 0);
constexpr COLORREF kBlue = RGB(30, 80, 190);
constexpr COLORREF kYellow = RGB(240, 200, 60);
constexpr COLORREF kGrey = RGB(150, 150, 150);
// Indexed from 0, while voices are numbered from 1 in the button names, so voice n uses entry n -
// 1.
const COLORREF kVoice[4] = {RGB(0, 0, 0), RGB(204, 0, 0), RGB(0, 204, 0), RGB(0, 0, 204)};

using Fn = std::function<void(Canvas&, double)>;

// A sheet of paper with a folded corner.
void Page(Canvas& c, double s, double x, double y, double w, double h, COLORREF fill = kPaper) {
    // The position and size arrive already multiplied by s; the fold and the border are scaled
    // here. The border comes from painting the whole outline dark and then the same shape, pulled
    // in by s, in the fill colour.
    const double f = 4 * s;
    c.Polygon({{x, y}, {x + w - f, y}, {x + w, y + f}, {x + w, y + h}, {x, y + h}}, kEdge);
    c.Polygon(
        {{x + s, y + s}, {x + w - f, y + s}, {x + w - s, y + f}, {x + w - s, y + h - s}, {x + s, y + h - s}},
        fill);
    // The fold is a dark triangle painted last, because the fill polygon has just covered part of
    // that corner.
    c.Polygon({{x + w - f, y}, {x + w - f, y + f}, {x + w, y + f}}, kEdge);
}

// x, y and w are in pixels, but gap is in box units and is multiplied by s here. The default gap
// of 2 with lines s thick leaves a blank of s between them; three lines from y = 4s lie at 4s, 6s
// and 8s.
void StaffLines(Canvas& c, double s, double x, double y, double w, int n = 3, double gap = 2) {
    for (int i = 0; i < n; ++i) c.Rect(x, y + i * gap * s, w, s, kGrey);
}

void Folder(Canvas& c, double s) {
    c.Polygon({{0, 4 * s}, {6 * s, 4 * s}, {8 * s, 6 * s}, {17 * s, 6 * s}, {17 * s, 18 * s}, {0, 18 * s}},
              RGB(170, 130, 20));
    // The front flap overlaps the back and leans to the right, which makes the folder look open;
    // the darker line along its top edge parts the two.
    c.Polygon({{3 * s, 9 * s}, {20 * s, 9 * s}, {17 * s, 18 * s}, {0, 18 * s}}, kYellow);
    c.Line({3 * s, 9 * s}, {20 * s, 9 * s}, s, RGB(170, 130, 20));
}

void Magnifier(Canvas& c, double s, double x, double y, double r) {
    c.Ellipse(x, y, r, r, RGB(215, 235, 250));
    c.Ring(x, y, r, r, 1.6 * s, kEdge);
    // 0.7 is close to the cosine of 45 degrees, so the handle begins on the rim at the lower right
    // whatever the radius. For the Zoom button, with centre 8 and radius 7, it starts at 12.9 and
    // ends at 18.4 in box units.
    double d = r * 0.7;
    c.Line({x + d, y + d}, {x + d + 5.5 * s, y + d + 5.5 * s}, 2.6 * s, kEdge);
}

void Scanner(Canvas& c, double s) {
    c.Polygon({{0, 9 * s}, {20 * s, 9 * s}, {20 * s, 17 * s}, {0, 17 * s}}, kEdge);
    c.Rect(s, 10 * s, 18 * s, 6 * s, RGB(200, 200, 200));
    c.Rect(2 * s, 12 * s, 16 * s, 2 * s, RGB(120, 200, 255));
    c.Polygon({{0, 8 * s}, {20 * s, 8 * s}, {18 * s, 3 * s}, {2 * s, 3 * s}}, RGB(110, 110, 110));
    c.Rect(15 * s, 15 * s, 2 * s, s, kGreen);
}

// The size handed to Note is 1.6 times s, so a caller can shrink a note by passing a smaller s, as
// the Reset picture does with 0.6 s. The position is not affected by that.
void NoteAt(Canvas& c, double s, double x, double y, COLORREF col = K, int type = 3) {
    Note(c, 1.6 * s, x, y, type, false, col);
}

void RecognizeArt(Canvas& c, double s) {
    Page(c, s, 0, 0, 12 * s, 16 * s, RGB(235, 235, 220));
    for (int i = 0; i < 3; ++i) c.Rect(2 * s, (4 + 3 * i) * s, 7 * s, 1.2 * s, RGB(140, 140, 120));
    // The music page is painted second so that it covers the lower right part of the text page and
    // reads as the result lying in front.
    Page(c, s, 8 * s, 4 * s, 12 * s, 16 * s);
    StaffLines(c, s, 9.5 * s, 11 * s, 9 * s, 4, 1.8);
    NoteAt(c, s, 11 * s, 15 * s);
    NoteAt(c, s, 15 * s, 13.5 * s);
}

void Printer(Canvas& c, double s) {
    c.Rect(5 * s, 0, 10 * s, 7 * s, kEdge);
    c.Rect(6 * s, s, 8 * s, 6 * s, kPaper);
    c.Polygon({{0, 7 * s}, {20 * s, 7 * s}, {20 * s, 15 * s}, {0, 15 * s}}, kEdge);
    c.Rect(s, 8 * s, 18 * s, 6 * s, RGB(190, 190, 190));
    // The printed sheet comes after the body because it starts inside it, at 12s, and hangs out
    // below its bottom edge at 15s.
    c.Rect(5 * s, 12 * s, 10 * s, 7 * s, kEdge);
    c.Rect(6 * s, 12 * s, 8 * s, 6 * s, kPaper);
    c.Rect(16 * s, 9 * s, 2 * s, s, kGreen);
}

void CurvedArrow(Canvas& c, double s, bool left, COLORREF col) {
    double m = left ? 1 : -1, cx = 10 * s;
    // X mirrors the drawing about the middle of the box when left is true and gives v back
    // unchanged when it is false. For v = 1s that is 19s or 1s, so the arrowhead sits on the right
    // for true and on the left for false; Undo passes false and Redo true. RotatePage uses its
    // flag the other way round.
    auto X = [&](double v) { return cx + m * (v - 10 * s) * -1; };
    // arc from the right down to the left, arrowhead at the left end
    c.Curve({X(16 * s), 16 * s}, {X(18 * s), 6 * s}, {X(9 * s), 3 * s}, {X(5 * s), 8 * s}, 2.4 * s, col);
    c.Polygon({{X(1 * s), 5 * s}, {X(8 * s), 11 * s}, {X(1.5 * s), 12.5 * s}}, col);
}

void Tile(Canvas& c, double s) {
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // The pitch is 10 across and 9 down for windows of 9 by 8, which leaves a gap of one
            // unit. The last window starts at (10, 10) and ends at (19, 18).
            double x = i * 10 * s, y = j * 9 * s + s;
            c.Rect(x, y, 9 * s, 8 * s, kEdge);
            c.Rect(x + s, y + 2 * s, 7 * s, 5 * s, kPaper);
            c.Rect(x + s, y + 0.5 * s, 7 * s, 1.2 * s, kBlue);
        }
}

void PageArrow(Canvas& c, double s, bool next) {
    Page(c, s, 3 * s, 0, 14 * s, 19 * s);
    StaffLines(c, s, 5 * s, 4 * s, 9 * s, 3, 2);
    // The arrow lies on the lower part of the page, below the last staff line at 8s; both
    // directions share this height.
    double y = 13 * s;
    if (next)
        c.Arrow({5 * s, y}, {16 * s, y}, 2.4 * s, 5 * s, kBlue);
    else
        c.Arrow({15 * s, y}, {4 * s, y}, 2.4 * s, 5 * s, kBlue);
}

void Hand(Canvas& c, double s) {
    const COLORREF skin = RGB(255, 230, 190);
    // A finger is a round tip on a straight bar, painted dark and then again narrower in skin
    // colour. The radii of 2 and 1.2 match half the bar widths of 4 and 2.4, so tip and bar join
    // without a step. The bar begins 1.5 s below top, so the finger really ends 1.5 s below
    // bottom.
    auto finger = [&](double x, double top, double bottom) {
        c.Ellipse(x + 1.5 * s, top + 1.5 * s, 2 * s, 2 * s, kEdge);
        c.Rect(x - 0.5 * s, top + 1.5 * s, 4 * s, bottom - top, kEdge);
        c.Ellipse(x + 1.5 * s, top + 1.5 * s, 1.2 * s, 1.2 * s, skin);
        c.Rect(x + 0.3 * s, top + 1.5 * s, 2.4 * s, bottom - top, skin);
    };
    // Fingers are 3.5 apart and their dark bars 4 wide, so neighbours overlap by 0.5 in the
    // outline and the skin of the earlier finger is left whole.
    finger(3 * s, 3 * s, 12 * s);
    finger(6.5 * s, 0.5 * s, 12 * s);
    finger(10 * s, 1 * s, 12 * s);
    finger(13.5 * s, 3.5 * s, 12 * s);
    // The palm has to follow the fingers: they run down to 13.5s, and the palm, which starts at
    // 10s, hides their open lower ends.
    c.Polygon({{2.5 * s, 10 * s},
               {17.5 * s, 10 * s},
               {17 * s, 17 * s},
               {13 * s, 20 * s},
               {6 * s, 20 * s},
               {2.5 * s, 15 * s}},
              kEdge);
    c.Polygon({{3.3 * s, 10 * s},
               {16.7 * s, 10 * s},
               {16.2 * s, 16.6 * s},
               {12.6 * s, 19.2 * s},
               {6.4 * s, 19.2 * s},
               {3.3 * s, 14.6 * s}},
              skin);
    // thumb
    c.Line({16.5 * s, 13 * s}, {20 * s, 8.5 * s}, 4 * s, kEdge);
    // Same line as the one before but thinner, so 0.8 s of dark edge stays visible on both sides.
    c.Line({16.5 * s, 13 * s}, {20 * s, 8.5 * s}, 2.4 * s, skin);
}

void Window(Canvas& c, double s, double x, double y, double w, double h) {
    c.Rect(x, y, w, h, kEdge);
    // The inner area starts below the title bar: s of frame plus 2s of bar above and s of frame
    // beneath make up the 4s taken from the height.
    c.Rect(x + s, y + 3 * s, w - 2 * s, h - 4 * s, kPaper);
    c.Rect(x + s, y + s, w - 2 * s, 2 * s, kBlue);
}

// x and y are the centre, not a corner as in Page or Window; the sign reaches 3.5 s from it each
// way.
void Plus(Canvas& c, double s, double x, double y, COLORREF col = kGreen) {
    c.Rect(x - 3.5 * s, y - 1.2 * s, 7 * s, 2.4 * s, col);
    c.Rect(x - 1.2 * s, y - 3.5 * s, 2.4 * s, 7 * s, col);
}

void Cross(Canvas& c, double s, double x, double y, COLORREF col = kRed) {
    c.Line({x - 3.5 * s, y - 3.5 * s}, {x + 3.5 * s, y + 3.5 * s}, 2.4 * s, col);
    c.Line({x - 3.5 * s, y + 3.5 * s}, {x + 3.5 * s, y - 3.5 * s}, 2.4 * s, col);
}

// y is the middle of the upper skin, not the top of the drawing, so the drum reaches from y - 2s
// to y + 9s. With y = 8s it fills 6s to 17s.
void Drum(Canvas& c, double s, double x, double y, double w) {
    c.Rect(x, y, w, 7 * s, RGB(180, 30, 30));
    c.Ellipse(x + w / 2, y + 7 * s, w / 2, 2 * s, RGB(180, 30, 30));
    // The light skin goes over the body, whose straight top edge would otherwise cut through the
    // ellipse.
    c.Ellipse(x + w / 2, y, w / 2, 2 * s, RGB(235, 235, 235));
    c.Ring(x + w / 2, y, w / 2, 2 * s, 0.8 * s, kEdge);
    // Cords start at the quarters of the width and slant by an eighth of it. For w = 16s they
    // begin 4s, 8s and 12s from the left and end 2s further right.
    for (int i = 1; i < 4; ++i)
        c.Line({x + i * w / 4, y + 2 * s}, {x + i * w / 4 + w / 8, y + 8.5 * s}, 0.8 * s, RGB(240, 220, 120));
}

void Microphone(Canvas& c, double s) {
    c.Ellipse(10 * s, 5 * s, 4 * s, 5 * s, kEdge);
    c.Ellipse(10 * s, 5 * s, 3 * s, 4 * s, RGB(170, 170, 170));
    for (int i = 0; i < 3; ++i) c.Rect(7.5 * s, (3 + 2 * i) * s, 5 * s, 0.7 * s, kEdge);
    c.Curve({5 * s, 7 * s}, {5 * s, 14 * s}, {15 * s, 14 * s}, {15 * s, 7 * s}, 1.4 * s, kEdge);
    c.Rect(9.3 * s, 13 * s, 1.4 * s, 5 * s, kEdge);
    c.Rect(6 * s, 18 * s, 8 * s, 1.5 * s, kEdge);
}

// keys counts the white keys. The area and h are in pixels, already scaled.
void PianoKeys(Canvas& c, double s, double x, double y, double w, double h, int keys) {
    c.Rect(x, y, w, h, kEdge);
    // One s is taken off for the left border, and each white key is then drawn s narrower than its
    // share, so the dark background shows through as the gaps and the right border. With w = 17s
    // and 6 keys the share is about 2.67s and a key about 1.67s.
    double kw = (w - s) / keys;
    for (int i = 0; i < keys; ++i) c.Rect(x + s + i * kw, y + s, kw - s, h - 2 * s, kPaper);
    // Whether a black key follows the white key of that index, counted from C: none after E or B.
    // The pattern repeats every 7 white keys.
    static const bool black[] = {true, true, false, true, true, true, false};
    // Stops one short of the last white key, since a black key there would stick out over the
    // right border. Six white keys get black ones after the first, second, fourth and fifth.
    for (int i = 0; i < keys - 1; ++i)
        if (black[i % 7]) c.Rect(x + s + (i + 1) * kw - kw * 0.35, y + s, kw * 0.7, h * 0.6, K);
}

void Cd(Canvas& c, double s) {
    c.Ellipse(10 * s, 10 * s, 9.5 * s, 9.5 * s, kEdge);
    c.Ellipse(10 * s, 10 * s, 8.7 * s, 8.7 * s, RGB(205, 215, 235));
    c.Crescent({3 * s, 7 * s}, {5 * s, 3 * s}, {8 * s, 2 * s}, {6 * s, 5 * s}, {8 * s, 4 * s},
               {10 * s, 2.5 * s}, RGB(250, 250, 250));
    c.Ellipse(10 * s, 10 * s, 3 * s, 3 * s, kEdge);
    c.Ellipse(10 * s, 10 * s, 1.6 * s, 1.6 * s, kPaper);
}

void MidiPlug(Canvas& c, double s) {
    c.Ellipse(10 * s, 10 * s, 9 * s, 9 * s, kEdge);
    c.Ellipse(10 * s, 10 * s, 7.5 * s, 7.5 * s, RGB(200, 200, 200));
    for (int i = 0; i < 5; ++i) {
        // The angle runs from pi to 2 pi in four steps, where the sine is zero or negative; as y
        // grows downwards, the five dots form an arc over the top. In box units the first is at
        // (5, 10), the third at (10, 5) and the last at (15, 10).
        double a = M_PI * (1 + i / 4.0);
        c.Ellipse(10 * s + 5 * s * std::cos(a), 10 * s + 5 * s * std::sin(a) * -1 * -1, 1.2 * s, 1.2 * s, K);
    }
    c.Rect(8.5 * s, 16 * s, 3 * s, 2 * s, K);
}

void Eye(Canvas& c, double s) {
    c.Crescent({0, 10 * s}, {5 * s, 2 * s}, {15 * s, 2 * s}, {5 * s, 18 * s}, {15 * s, 18 * s},
               {20 * s, 10 * s}, kEdge);
    // The white is the same almond shape with its points moved inwards, which leaves the dark lid
    // lines around it.
    c.Crescent({1.5 * s, 10 * s}, {5.5 * s, 3.6 * s}, {14.5 * s, 3.6 * s}, {5.5 * s, 16.4 * s},
               {14.5 * s, 16.4 * s}, {18.5 * s, 10 * s}, kPaper);
    c.Ellipse(10 * s, 10 * s, 4 * s, 4 * s, kBlue);
    c.Ellipse(10 * s, 10 * s, 1.8 * s, 1.8 * s, K);
}

// Draws dashes of 2s with gaps of s, inside the given rectangle: the bottom and right sides are
// set back by their own thickness.
void Dashed(Canvas& c, double s, double x, double y, double w, double h, COLORREF col = kEdge) {
    // The last dash is cut to what is left of the side. A side of 13s has dashes at 0, 3s, 6s, 9s
    // and 12s, the last being s long instead of 2s.
    for (double i = 0; i < w; i += 3 * s) {
        c.Rect(x + i, y, std::min(2 * s, w - i), s, col);
        c.Rect(x + i, y + h - s, std::min(2 * s, w - i), s, col);
    }
    for (double i = 0; i < h; i += 3 * s) {
        c.Rect(x, y + i, s, std::min(2 * s, h - i), col);
        c.Rect(x + w - s, y + i, s, std::min(2 * s, h - i), col);
    }
}

// x and y are the tip of the arrow. k scales the pointer alone and leaves the tip where it is.
void Pointer(Canvas& c, double s, double x, double y, double k = 1) {
    std::vector<Pt> p = {{0, 0}, {0, 14}, {3.5, 10.5}, {6, 16}, {8, 15}, {5.5, 9.8}, {10, 9.8}};
    std::vector<Pt> outer, inner;
    for (Pt q : p) outer.push_back({x + q.x * s * k, y + q.y * s * k});
    c.Polygon(outer, K);
    // The white inside is a second list of points set by hand, not worked out from p, so a change
    // to one outline needs a matching change to the other.
    std::vector<Pt> in = {{1, 2.4}, {1, 11.6}, {3.8, 8.6}, {6.4, 14.6}, {6.9, 14.4}, {4.4, 8.8}, {7.8, 8.8}};
    for (Pt q : in) inner.push_back({x + q.x * s * k, y + q.y * s * k});
    c.Polygon(inner, kPaper);
}

void Sliders(Canvas& c, double s) {
    // Tops of the three knobs in box units, counted down from the upper edge, so a smaller number
    // is a higher slider.
    const double pos[] = {12, 6, 9};
    for (int i = 0; i < 3; ++i) {
        double x = (3 + i * 7) * s;
        c.Rect(x - 0.6 * s, 1 * s, 1.2 * s, 18 * s, kEdge);
        c.Rect(x - 2.6 * s, pos[i] * s, 5.2 * s, 3 * s, kEdge);
        c.Rect(x - 1.8 * s, (pos[i] + 0.8) * s, 3.6 * s, 1.4 * s, RGB(200, 200, 200));
    }
}

void TrackBars(Canvas& c, double s) {
    const COLORREF cols[] = {RGB(90, 140, 220), RGB(220, 140, 60), RGB(90, 180, 90), RGB(200, 90, 160)};
    // Start and end of each bar on a scale of 0 to 20. The factor 0.9 below fits that scale into
    // the 18 units inside the frame, and the 1 added skips the frame: {6, 19} becomes 6.4 to 18.1.
    const double starts[][2] = {{1, 9}, {6, 19}, {0, 13}, {9, 17}};
    c.Rect(0, 0, 20 * s, 20 * s, kEdge);
    c.Rect(s, s, 18 * s, 18 * s, kPaper);
    for (int i = 0; i < 4; ++i)
        c.Rect((1 + starts[i][0] * 0.9) * s, (2 + 4.3 * i) * s, (starts[i][1] - starts[i][0]) * 0.9 * s,
               3 * s, cols[i]);
}

void PianoRoll(Canvas& c, double s) {
    c.Rect(0, 0, 20 * s, 20 * s, kEdge);
    c.Rect(s, s, 18 * s, 18 * s, kPaper);
    // Six rows of 3 units fill the 18 inside the frame. A row is a key of 2.4 and a grey line of
    // 0.6 that runs one unit past the key, up to the divider painted afterwards.
    for (int i = 0; i < 6; ++i) {
        c.Rect(s, (1 + 3 * i) * s, 4 * s, 3 * s - 0.6 * s, i % 2 ? K : kPaper);
        c.Rect(s, (1 + 3 * i + 2.4) * s, 5 * s, 0.6 * s, kGrey);
    }
    c.Rect(5 * s, s, 0.8 * s, 18 * s, kEdge);
    c.Rect(7 * s, 4 * s, 5 * s, 2.4 * s, kBlue);
    c.Rect(11 * s, 10 * s, 6 * s, 2.4 * s, kBlue);
    c.Rect(8 * s, 13 * s, 4 * s, 2.4 * s, kBlue);
}

void EventList(Canvas& c, double s) {
    c.Rect(0, 0, 20 * s, 20 * s, kEdge);
    c.Rect(s, s, 18 * s, 18 * s, kPaper);
    c.Rect(s, s, 18 * s, 3 * s, RGB(200, 200, 200));
    for (int i = 0; i < 4; ++i) {
        // Rows begin at 6, 9.3, 12.6 and 15.9, below the grey header that ends at 4; the row with
        // index 1 is blue, as if selected.
        double y = (6 + 3.3 * i) * s;
        c.Rect(3 * s, y, 4 * s, 1.4 * s, kEdge);
        c.Rect(9 * s, y, 8 * s, 1.4 * s, i == 1 ? kBlue : kGrey);
    }
}

void Eraser(Canvas& c, double s) {
    c.Polygon({{2 * s, 13 * s}, {11 * s, 4 * s}, {18 * s, 11 * s}, {9 * s, 20 * s}}, kEdge);
    c.Polygon({{3.4 * s, 13 * s}, {11 * s, 5.4 * s}, {16.6 * s, 11 * s}, {9 * s, 18.6 * s}},
              RGB(240, 140, 160));
    // The blue end covers the lower left part of the pink body and shares its corners there, so
    // both stay inside the dark outline.
    c.Polygon({{3.4 * s, 13 * s}, {7 * s, 9.4 * s}, {12.6 * s, 15 * s}, {9 * s, 18.6 * s}},
              RGB(90, 120, 200));
    c.Rect(1 * s, 19 * s, 18 * s, 1 * s, kGrey);
}

void Brush(Canvas& c, double s) {
    c.Line({19 * s, 1 * s}, {9 * s, 11 * s}, 2.6 * s, RGB(150, 100, 40));
    c.Polygon({{7 * s, 10 * s}, {10 * s, 13 * s}, {7 * s, 16 * s}, {4 * s, 13 * s}}, RGB(170, 170, 170));
    c.Crescent({6 * s, 14 * s}, {5 * s, 17 * s}, {3 * s, 19 * s}, {2 * s, 16 * s}, {1 * s, 18 * s},
               {0, 20 * s}, K);
    c.Polygon({{5 * s, 12 * s}, {8 * s, 15 * s}, {3 * s, 20 * s}, {0, 20 * s}, {0, 17 * s}}, K);
}

void RotatePage(Canvas& c, double s, bool left) {
    Page(c, s, 5 * s, 5 * s, 11 * s, 15 * s);
    StaffLines(c, s, 7 * s, 11 * s, 7 * s, 3, 2);
    double m = left ? 1 : -1;
    // Coordinates are written for the left turn and mirrored for the right one: 3s stays 3s or
    // becomes 17s. The arrowhead points down on the side the page turns to.
    auto X = [&](double v) { return left ? v : 20 * s - v; };
    (void)m;
    c.Curve({X(16 * s), 4 * s}, {X(12 * s), -0.5 * s}, {X(5 * s), 0 * s}, {X(3 * s), 6 * s}, 2.2 * s, kBlue);
    c.Polygon({{X(0), 5 * s}, {X(6 * s), 5 * s}, {X(3 * s), 10 * s}}, kBlue);
}

void Metronome(Canvas& c, double s) {
    c.Polygon({{7 * s, 0}, {13 * s, 0}, {18 * s, 20 * s}, {2 * s, 20 * s}}, RGB(150, 100, 40));
    c.Polygon({{8 * s, 1.5 * s}, {12 * s, 1.5 * s}, {16 * s, 18.5 * s}, {4 * s, 18.5 * s}},
              RGB(230, 200, 140));
    c.Line({10 * s, 16 * s}, {15 * s, 3 * s}, 1.4 * s, K);
    c.Rect(12.5 * s, 7 * s, 2.6 * s, 2 * s, K);
}

void Velocity(Canvas& c, double s) {
    // Heights above the base line at 19. The tallest, 17, puts the centre of its knob at 2 and the
    // knob's top at 0.4, still inside the box.
    const double hts[] = {14, 9, 17, 6, 11};
    c.Rect(0, 19 * s, 20 * s, s, kEdge);
    for (int i = 0; i < 5; ++i) {
        double x = (2 + i * 4) * s;
        c.Rect(x - 0.6 * s, (19 - hts[i]) * s, 1.2 * s, hts[i] * s, kBlue);
        c.Ellipse(x, (19 - hts[i]) * s, 1.6 * s, 1.6 * s, kBlue);
    }
}

// The four voice colours as note heads; HIGHLIGHT (1-4) one of them larger, 0 none.
void VoiceHeads(Canvas& c, double s, bool coloured) {
    // Places the heads in a 2 by 2 grid: i % 2 is the column and the whole-number division i / 2
    // the row, 9s apart. Index 3 lands at (10s, 14s). Without coloured the four heads share one
    // dark grey.
    for (int i = 0; i < 4; ++i) {
        double x = (i % 2) * 9 * s + 1 * s, y = (i / 2) * 9 * s + 5 * s;
        Note(c, 1.9 * s, x, y, 3, false, coloured ? kVoice[i] : RGB(60, 60, 60));
    }
}

void VoiceColour(Canvas& c, double s, int state) {
    // state must be 1 to 4; it is used as state - 1 in kVoice, where 0 or 5 would fall outside the
    // array.
    Note(c, 2.6 * s, 2 * s, 12 * s, 3, false, kVoice[state - 1]);
    for (int i = 0; i < 4; ++i) {
        double y = (1 + i * 5) * s;
        // The frame goes under the colour patch and is 1 s larger on the four sides, so it marks
        // the chosen voice. It has to be painted before the patch.
        if (i == state - 1) c.Rect(12.5 * s, y - 0.5 * s, 6 * s, 5 * s, kEdge);
        c.Rect(13.5 * s, y + 0.5 * s, 4 * s, 3 * s, kVoice[i]);
    }
}

// ---- the mini console
void Transport(Canvas& c, double s, int kind) {
    const COLORREF col = RGB(40, 40, 40);
    // A kind outside 0 to 3 paints nothing. The shapes start at (0, 0) and are at most 12s high,
    // so they do not fill the usual box.
    switch (kind) {
        case 0:  // play/pause
            c.Polygon({{0, 0}, {0, 12 * s}, {9 * s, 6 * s}}, RGB(0, 130, 0));
            c.Rect(11 * s, 0, 2.5 * s, 12 * s, col);
            c.Rect(15 * s, 0, 2.5 * s, 12 * s, col);
            break;
        case 1:  // stop
            c.Rect(0, 0, 11 * s, 11 * s, col);
            break;
        case 2:  // to the beginning
            c.Rect(0, 0, 2.4 * s, 12 * s, col);
            c.Polygon({{2.4 * s, 6 * s}, {9 * s, 0}, {9 * s, 12 * s}}, col);
            // Its tip lies at 8.5s, half a unit inside the first triangle, so the two arrows join
            // without a gap.
            c.Polygon({{8.5 * s, 6 * s}, {15 * s, 0}, {15 * s, 12 * s}}, col);
            break;
        case 3:  // record
            c.Ellipse(6 * s, 6 * s, 6 * s, 6 * s, kRed);
            break;
    }
}

Picture Pic(Fn f, double s = 1, double margin = 2) {
    Picture p;
    p.draw = std::move(f);
    p.s = s;
    p.margin = margin;
    return p;
}

Picture Label(std::string text) {
    Picture p;
    // The second argument serves as the text height here and not as the scale of a box, which is
    // why s is set to 12 below. The text is captured by value because the closure outlives this
    // call.
    p.draw = [text](Canvas& c, double px) { c.Text(text, Face::Sans, px, false, false, 0, 0); };
    p.s = 12;
    p.margin = 3;
    return p;
}

}  // namespace

// The picture of each bar button by the base of its bitmaps.
std::vector<Tool> BarTools() {
    std::vector<Tool> t;
    auto add = [&](unsigned base, int w, int h, Picture p, std::string name) {
        t.push_back({base, w, h, std::move(p), std::move(name)});
    };
    // Holds the drawings by name until the lists below pick them. Assigning to a name already
    // present would replace its drawing without notice, so names must stay distinct.
    std::map<std::string, Fn> art;
    art["New"] = [](Canvas& c, double s) {
        Page(c, s, 3 * s, 0, 14 * s, 19 * s);
        // The star is painted over the lower right corner of the page and reaches y = 21, one unit
        // past the box.
        c.Polygon({{15 * s, 12 * s},
                   {16.5 * s, 15 * s},
                   {20 * s, 15.5 * s},
                   {17.2 * s, 17.5 * s},
                   {18 * s, 21 * s},
                   {15 * s, 19 * s},
                   {12 * s, 21 * s},
                   {12.8 * s, 17.5 * s},
                   {10 * s, 15.5 * s},
                   {13.5 * s, 15 * s}},
                  kYellow);
    };
    art["Open"] = [](Canvas& c, double s) { Folder(c, s); };
    art["Save"] = [](Canvas& c, double s) {
        c.Polygon({{0, 0}, {17 * s, 0}, {20 * s, 3 * s}, {20 * s, 20 * s}, {0, 20 * s}}, kBlue);
        c.Rect(4 * s, 1 * s, 12 * s, 7 * s, kPaper);
        c.Rect(12 * s, 2 * s, 2.5 * s, 5 * s, kBlue);
        c.Rect(3 * s, 11 * s, 14 * s, 9 * s, RGB(220, 220, 220));
        c.Rect(5 * s, 13 * s, 10 * s, 1 * s, kGrey);
        c.Rect(5 * s, 16 * s, 10 * s, 1 * s, kGrey);
    };
    art["Print"] = [](Canvas& c, double s) { Printer(c, s); };
    art["Cut"] = [](Canvas& c, double s) {
        c.Line({5 * s, 0}, {13 * s, 13 * s}, 1.8 * s, RGB(110, 110, 110));
        c.Line({15 * s, 0}, {7 * s, 13 * s}, 1.8 * s, RGB(110, 110, 110));
        c.Ring(5 * s, 16 * s, 3.5 * s, 3.5 * s, 1.6 * s, kRed);
        c.Ring(15 * s, 16 * s, 3.5 * s, 3.5 * s, 1.6 * s, kRed);
    };
    art["Copy"] = [](Canvas& c, double s) {
        Page(c, s, 0, 0, 12 * s, 15 * s);
        StaffLines(c, s, 2 * s, 4 * s, 6 * s);
        Page(c, s, 8 * s, 5 * s, 12 * s, 15 * s);
        StaffLines(c, s, 10 * s, 9 * s, 6 * s);
    };
    art["Paste"] = [](Canvas& c, double s) {
        c.Rect(0, 2 * s, 14 * s, 18 * s, RGB(150, 100, 40));
        c.Rect(4 * s, 0, 6 * s, 4 * s, kEdge);
        Page(c, s, 7 * s, 6 * s, 13 * s, 14 * s);
        StaffLines(c, s, 9 * s, 10 * s, 7 * s);
    };
    art["Undo"] = [](Canvas& c, double s) { CurvedArrow(c, s, false, kBlue); };
    art["Redo"] = [](Canvas& c, double s) { CurvedArrow(c, s, true, kBlue); };
    // Just a small arrow, 5 by 3 units, for a button 10 pixels wide.
    art["List"] = [](Canvas& c, double s) { c.Polygon({{0, 0}, {5 * s, 0}, {2.5 * s, 3 * s}}, K); };
    art["Acquire"] = [](Canvas& c, double s) { Scanner(c, s); };
    art["Recognize"] = [](Canvas& c, double s) { RecognizeArt(c, s); };
    art["Zoom"] = [](Canvas& c, double s) { Magnifier(c, s, 8 * s, 8 * s, 7 * s); };
    art["Reset"] = [](Canvas& c, double s) {
        c.Rect(0, 3 * s, 12 * s, 15 * s, kEdge);
        c.Rect(s, 4 * s, 10 * s, 2 * s, kBlue);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j) c.Rect((1.5 + i * 5) * s, (7 + j * 3.5) * s, 4 * s, 3 * s, kPaper);
        // The smaller s shrinks the note only; its position still uses the full scale of the
        // picture.
        NoteAt(c, s * 0.6, 2.5 * s, 9.5 * s);
        c.Curve({19 * s, 12 * s}, {21 * s, 18 * s}, {13 * s, 21 * s}, {11 * s, 17 * s}, 1.8 * s, kGreen);
        c.Polygon({{16 * s, 10 * s}, {21 * s, 9 * s}, {20 * s, 15 * s}}, kGreen);
    };
    art["Tile"] = [](Canvas& c, double s) { Tile(c, s); };
    art["Prev"] = [](Canvas& c, double s) { PageArrow(c, s, false); };
    art["Next"] = [](Canvas& c, double s) { PageArrow(c, s, true); };
    art["Hand"] = [](Canvas& c, double s) { Hand(c, s); };
    art["Properties"] = [](Canvas& c, double s) {
        Window(c, s, 0, 0, 20 * s, 18 * s);
        for (int i = 0; i < 3; ++i) {
            double y = (6 + 4 * i) * s;
            c.Rect(3 * s, y, 2.5 * s, 2.5 * s, kEdge);
            c.Rect(7.5 * s, y + 0.7 * s, 9 * s, 1.2 * s, kGrey);
        }
        c.Line({3.5 * s, 7 * s}, {4.3 * s, 8.2 * s}, s, kPaper);
    };
    art["Select"] = [](Canvas& c, double s) {
        Dashed(c, s, 0, 0, 20 * s, 15 * s, kBlue);
        Pointer(c, s, 8 * s, 5 * s, 0.95);
    };
    art["Insert"] = [](Canvas& c, double s) {
        Note(c, 3.2 * s, 1 * s, 15 * s, 3);
        Plus(c, s, 15.5 * s, 15 * s);
    };
    art["Delete by Group"] = [](Canvas& c, double s) { Eraser(c, s); };
    art["Voices on"] = [](Canvas& c, double s) { VoiceHeads(c, s, true); };
    art["Voices off"] = [](Canvas& c, double s) { VoiceHeads(c, s, false); };
    // n is captured by value, so the four closures keep 1 to 4 after the loop has ended. The names
    // made here must match those given to bar below.
    for (int n = 1; n <= 4; ++n)
        art["Voice colour " + std::to_string(n)] = [n](Canvas& c, double s) { VoiceColour(c, s, n); };
    art["Transpose"] = [](Canvas& c, double s) {
        Note(c, 2.6 * s, 0, 16 * s, 3);
        c.Arrow({15 * s, 18 * s}, {15 * s, 1 * s}, 2 * s, 5 * s, kBlue);
    };
    art["Auto-Spacing"] = [](Canvas& c, double s) {
        Note(c, 2.3 * s, 0, 15 * s, 3);
        Note(c, 2.3 * s, 14 * s, 15 * s, 3);
        c.Arrow({9 * s, 18.5 * s}, {3 * s, 18.5 * s}, 1.4 * s, 3 * s, kBlue);
        c.Arrow({11 * s, 18.5 * s}, {17 * s, 18.5 * s}, 1.4 * s, 3 * s, kBlue);
    };
    art["Auto-Beaming"] = [](Canvas& c, double s) {
        const double ss = 2.4 * s;
        // Note returns an x position, used here for the ends of the beam, so the beam follows the
        // notes if their size changes.
        double a = Note(c, ss, 0, 16 * s, 3), b = Note(c, ss, 11 * s, 14 * s, 3);
        // The beam runs 3.3 ss above the two note positions. With s = 1, ss is 2.4 and the upper
        // edge rises from 8.08 on the left to 6.08 on the right, as the second note sits 2 higher.
        // The extra 1 is a plain pixel, not scaled, added at the right end.
        c.Polygon({{a, 16 * s - 3.3 * ss},
                   {b + 1, 14 * s - 3.3 * ss},
                   {b + 1, 14 * s - 3.3 * ss + 0.5 * ss},
                   {a, 16 * s - 3.3 * ss + 0.5 * ss}},
                  K);
    };
    art["Drum Track"] = [](Canvas& c, double s) {
        Drum(c, s, 2 * s, 8 * s, 16 * s);
        c.Line({3 * s, 0}, {9 * s, 7 * s}, 1.4 * s, RGB(150, 100, 40));
        c.Line({17 * s, 0}, {11 * s, 7 * s}, 1.4 * s, RGB(150, 100, 40));
    };
    art["Console"] = [](Canvas& c, double s) { Sliders(c, s); };
    art["Karaoke"] = [](Canvas& c, double s) { Microphone(c, s); };
    art["Overview"] = [](Canvas& c, double s) { TrackBars(c, s); };
    art["Piano Roll"] = [](Canvas& c, double s) { PianoRoll(c, s); };
    art["Event List"] = [](Canvas& c, double s) { EventList(c, s); };
    art["Shuttle"] = [](Canvas& c, double s) {
        c.Polygon({{0, 10 * s}, {8 * s, 4 * s}, {8 * s, 16 * s}}, kEdge);
        c.Polygon({{20 * s, 10 * s}, {12 * s, 4 * s}, {12 * s, 16 * s}}, kEdge);
        c.Rect(9 * s, 4 * s, 2 * s, 12 * s, kGrey);
    };
    art["Record"] = [](Canvas& c, double s) { c.Ellipse(10 * s, 10 * s, 8 * s, 8 * s, kRed); };
    art["Record New Track"] = [](Canvas& c, double s) {
        c.Ellipse(8 * s, 8 * s, 7 * s, 7 * s, kRed);
        c.Rect(0, 17 * s, 13 * s, 3 * s, kBlue);
        Plus(c, s, 16.5 * s, 16.5 * s);
    };
    art["Virtual Drum Kit"] = [](Canvas& c, double s) {
        Drum(c, s, 0, 10 * s, 11 * s);
        c.Ellipse(15 * s, 4 * s, 5 * s, 1.5 * s, RGB(210, 170, 40));
        c.Rect(14.5 * s, 4 * s, 1 * s, 16 * s, kEdge);
        // The second drum is painted last so that it stands in front of the cymbal's stand.
        Drum(c, s, 11 * s, 14 * s, 8 * s);
    };
    art["Delete Track"] = [](Canvas& c, double s) {
        c.Rect(0, 6 * s, 14 * s, 5 * s, kBlue);
        Cross(c, s, 15 * s, 14 * s);
    };
    art["Crop"] = [](Canvas& c, double s) {
        c.Rect(4 * s, 0, 2 * s, 16 * s, kEdge);
        c.Rect(0, 14 * s, 16 * s, 2 * s, kEdge);
        c.Rect(14 * s, 4 * s, 2 * s, 16 * s, kEdge);
        // Completes two overlapping corner pieces: one from the first two bars, one from these
        // two. The area they enclose, 6 to 14 both ways, is tinted next.
        c.Rect(4 * s, 4 * s, 16 * s, 2 * s, kEdge);
        c.Rect(6 * s, 6 * s, 8 * s, 8 * s, RGB(170, 200, 240));
    };
    art["Deskew"] = [](Canvas& c, double s) {
        c.Polygon({{5 * s, 1 * s}, {18 * s, 4 * s}, {15 * s, 19 * s}, {2 * s, 16 * s}}, kEdge);
        c.Polygon({{6 * s, 2.3 * s}, {16.8 * s, 4.8 * s}, {14.2 * s, 17.7 * s}, {3.2 * s, 15.2 * s}}, kPaper);
        for (int i = 0; i < 3; ++i) c.Line({6 * s, (6 + 3 * i) * s}, {14 * s, (7.8 + 3 * i) * s}, s, kGrey);
        c.Curve({19 * s, 12 * s}, {21 * s, 17 * s}, {19 * s, 20 * s}, {14 * s, 21 * s}, 1.6 * s, kBlue);
    };
    art["Selection"] = [](Canvas& c, double s) { Dashed(c, s, 0, 2 * s, 20 * s, 16 * s); };
    art["Invert"] = [](Canvas& c, double s) {
        c.Rect(0, 0, 20 * s, 20 * s, kEdge);
        c.Rect(s, s, 18 * s, 18 * s, kPaper);
        c.Polygon({{19 * s, s}, {19 * s, 19 * s}, {s, 19 * s}}, K);
    };
    art["Delete Page"] = [](Canvas& c, double s) {
        Page(c, s, 0, 0, 13 * s, 17 * s);
        Cross(c, s, 15 * s, 15 * s);
    };
    art["Brush"] = [](Canvas& c, double s) { Brush(c, s); };
    art["Line"] = [](Canvas& c, double s) {
        c.Line({2 * s, 18 * s}, {18 * s, 2 * s}, 1.6 * s, K);
        c.Ellipse(2 * s, 18 * s, 2 * s, 2 * s, kBlue);
        c.Ellipse(18 * s, 2 * s, 2 * s, 2 * s, kBlue);
    };
    art["Line Width"] = [](Canvas& c, double s) {
        c.Rect(0, 2 * s, 20 * s, 1 * s, K);
        c.Rect(0, 7 * s, 20 * s, 2 * s, K);
        c.Rect(0, 13 * s, 20 * s, 4 * s, K);
    };
    art["Black/White"] = [](Canvas& c, double s) {
        c.Rect(0, 0, 12 * s, 12 * s, K);
        c.Rect(8 * s, 8 * s, 12 * s, 12 * s, kEdge);
        c.Rect(9 * s, 9 * s, 10 * s, 10 * s, kPaper);
    };
    art["Rotate Left"] = [](Canvas& c, double s) { RotatePage(c, s, true); };
    art["Rotate Right"] = [](Canvas& c, double s) { RotatePage(c, s, false); };
    art["Convert to B/W"] = [](Canvas& c, double s) {
        const COLORREF cols[] = {RGB(220, 50, 50), RGB(240, 200, 40), RGB(60, 170, 60), RGB(50, 90, 210)};
        for (int i = 0; i < 4; ++i) c.Rect(0, i * 2.5 * s, 9 * s, 2.5 * s, cols[i]);
        c.Arrow({4 * s, 12 * s}, {10 * s, 15 * s}, 1.4 * s, 3.5 * s, kEdge);
        c.Rect(11 * s, 10 * s, 9 * s, 10 * s, kEdge);
        c.Rect(12 * s, 11 * s, 7 * s, 8 * s, kPaper);
        c.Rect(12 * s, 11 * s, 3.5 * s, 8 * s, K);
    };
    art["Unify"] = [](Canvas& c, double s) {
        c.Glyph('4', 2.4 * s, 0, 9 * s);
        // The lower digit is 4.8 s down, twice the glyph size of 2.4 s, so the two stack like a
        // time signature.
        c.Glyph('4', 2.4 * s, 0, 9 * s + 4.8 * s);
        c.Glyph(glyph::kSharp, 2.4 * s, 7 * s, 6 * s);
        c.Rect(12 * s, 8 * s, 8 * s, 1.6 * s, kGreen);
        c.Rect(12 * s, 12 * s, 8 * s, 1.6 * s, kGreen);
    };
    art["Page Setup"] = [](Canvas& c, double s) {
        Page(c, s, 3 * s, 0, 14 * s, 19 * s);
        Dashed(c, s, 5 * s, 4 * s, 10 * s, 13 * s, kBlue);
    };
    art["Print Preview"] = [](Canvas& c, double s) {
        Page(c, s, 0, 0, 14 * s, 18 * s);
        StaffLines(c, s, 2 * s, 4 * s, 9 * s);
        Magnifier(c, s, 12 * s, 11 * s, 5 * s);
    };
    art["MIDI input"] = [](Canvas& c, double s) { MidiPlug(c, s); };
    art["New MIDI View"] = [](Canvas& c, double s) {
        PianoKeys(c, s, 0, 4 * s, 17 * s, 12 * s, 6);
        Plus(c, s, 16 * s, 16 * s);
    };
    art["CD Writer"] = [](Canvas& c, double s) { Cd(c, s); };
    art["Text"] = [](Canvas& c, double s) { c.Text("T", Face::Serif, 20 * s, true, false, 0, 0); };
    art["Lyric"] = [](Canvas& c, double s) {
        Note(c, 2 * s, 6 * s, 8 * s, 3);
        c.Text("la", Face::Serif, 10 * s, false, true, 8 * s, 18 * s, K, 0);
    };
    art["Guitar chord"] = [](Canvas& c, double s) {
        // Six strings 3 apart, each 1 wide, span 16 units, which is why the cross bars are 15s + s
        // wide. The strings are one unit longer than 16 so that they reach the bottom of the last
        // fret line.
        for (int i = 0; i < 6; ++i) c.Rect(i * 3 * s, 0, s, 16 * s + s, K);
        c.Rect(0, 0, 15 * s + s, 2 * s, K);
        for (int j = 1; j <= 4; ++j) c.Rect(0, j * 4 * s, 15 * s + s, s, K);
        // Dots are centred on strings: 3.5 is the middle of the second string, which covers 3 to
        // 4.
        c.Ellipse(3.5 * s, 10 * s, 1.5 * s, 1.5 * s, kBlue);
        c.Ellipse(6.5 * s, 6 * s, 1.5 * s, 1.5 * s, kBlue);
        c.Ellipse(12.5 * s, 2 * s + 0.5, 1.5 * s, 1.5 * s, kBlue);
    };
    art["Hidden Symbols"] = [](Canvas& c, double s) { Eye(c, s); };
    art["Velocity"] = [](Canvas& c, double s) { Velocity(c, s); };
    art["Tempo controller"] = [](Canvas& c, double s) { Metronome(c, s); };

    constexpr int B = 24;
    // The key finds the drawing and also becomes the tool's name. at throws if no drawing has that
    // name, so a misspelt key stops the run instead of giving an empty button.
    auto bar = [&](unsigned base, const std::string& key, int w = 24) {
        add(base, w, B, Pic(art.at(key)), key);
    };
    // Main
    bar(512, "New");
    bar(520, "Open");
    bar(548, "Save");
    bar(532, "Print");
    bar(508, "Cut");
    bar(504, "Copy");
    bar(524, "Paste");
    bar(564, "Undo", 30);
    bar(673, "List", 10);
    bar(540, "Redo", 30);
    bar(552, "Acquire");
    bar(536, "Recognize");
    bar(560, "Zoom");
    bar(544, "Reset");
    bar(556, "Tile");
    bar(528, "Prev");
    bar(516, "Next");
    // ENF
    bar(608, "Hand");
    bar(620, "Properties");
    bar(624, "Select");
    bar(612, "Insert");
    bar(600, "Delete by Group");
    bar(644, "Voices on");
    bar(648, "Voices off");
    bar(628, "Voice colour 1");
    bar(632, "Voice colour 2");
    bar(636, "Voice colour 3");
    bar(640, "Voice colour 4");
    bar(677, "Transpose");
    bar(596, "Auto-Spacing");
    bar(592, "Auto-Beaming");
    bar(604, "Drum Track");
    bar(616, "Console");
    // MIDI
    bar(685, "Karaoke");
    bar(693, "Overview");
    bar(697, "Piano Roll");
    bar(689, "Event List");
    bar(713, "Shuttle");
    bar(705, "Record");
    bar(709, "Record New Track");
    bar(701, "Virtual Drum Kit");
    bar(681, "Delete Track");
    // Image
    bar(809, "Crop");
    bar(773, "Deskew");
    bar(797, "Selection");
    bar(789, "Invert");
    bar(769, "Delete Page");
    bar(785, "Brush");
    bar(793, "Line");
    bar(777, "Line Width");
    bar(781, "Black/White");
    bar(801, "Rotate Left");
    bar(805, "Rotate Right");
    bar(765, "Convert to B/W");
    // Text and Controllers
    bar(584, "Text");
    bar(576, "Lyric");
    bar(568, "Guitar chord");
    bar(572, "Hidden Symbols");
    bar(588, "Velocity");
    bar(580, "Tempo controller");
    // Navigator: the picture larger, a caption under it
    const std::pair<unsigned, std::pair<const char*, const char*>> nav[] = {
        {729, {"Open", "Open File"}},
        {741, {"Acquire", "Acquire"}},
        {733, {"Recognize", "Recognize"}},
        {757, {"Unify", "Unify"}},
        {749, {"Page Setup", "Page Setup"}},
        {813, {"Print Preview", "Preview"}},
        {745, {"New", "New"}},
        {737, {"MIDI input", "MIDI In"}},
        {721, {"Karaoke", "Karaoke"}},
        {725, {"New MIDI View", "MIDI View"}},
        {753, {"Tile", "Tile"}},
        {717, {"CD Writer", "CD Writer"}}};
    for (const auto& [base, what] : nav) {
        // Drawing and caption are copied and then captured by value, as the map and the loop
        // variables are gone by the time the picture is painted. The caption can differ from the
        // key: Print Preview is shown, and named, as Preview.
        Fn f = art.at(what.first);
        std::string caption = what.second;
        Picture p;
        p.draw = [f, caption](Canvas& c, double s) {
            // the picture 28 pixels high, centred in the upper part
            const double k = s * 1.4;
            // With s = 1 the picture is 20 * 1.4 = 28 pixels wide; half of the remaining 13 is
            // 6.5, rounded to 7, so the drawing starts on a whole pixel. Down the button it covers
            // 3 to 31.
            const double dx = std::round((41 - 20 * k) / 2), dy = 3;
            c.Shift(dx, dy);
            f(c, k);
            // Moves the origin back before the caption, whose position is counted from the corner
            // of the button; 20.5 is the middle of its 41 pixels.
            c.Shift(-dx, -dy);
            // Starts at 9 and goes down by half a pixel until the caption is no wider than 39,
            // which leaves a pixel on either side. It stops at 6 even if the text is still too
            // wide.
            double px = 9;
            while (c.TextWidth(caption, Face::Sans, px, false, false) > 39 && px > 6) px -= 0.5;
            c.Text(caption, Face::Sans, px, false, false, 20.5, 43, K, 0);
        };
        // The caption's size and place are plain pixels that do not follow s, so the layout holds
        // for a scale of 1.
        p.s = 1;
        // Centring is switched off and the margin is 0 because the closure places both parts
        // itself.
        p.centreX = false;
        p.centreY = false;
        p.margin = 0;
        add(base, 41, 46, p, caption);
    }
    // Print preview: text labels
    add(817, 67, 21, Label("Print"), "Print");
    add(821, 67, 21, Label("Hand"), "Hand");
    add(825, 67, 21, Label("Zoom"), "Zoom");
    add(829, 67, 21, Label("Page Setup"), "Page Setup");
    add(833, 67, 21, Label("Main View"), "Main View");
    return t;
}

std::vector<Tool> ConsoleTools() {
    std::vector<Tool> t;
    auto add = [&](unsigned base, int w, int kind, std::string name) {
        Picture p;
        // kind is captured by value, as the parameter is gone when the picture is painted later.
        p.draw = [kind](Canvas& c, double s) { Transport(c, s, kind); };
        p.s = 1;
        p.margin = 5;
        t.push_back({base, w, 24, p, std::move(name)});
    };
    // The bases do not rise with the kinds: kind 1 has 664 and kind 3 has 656. The third argument
    // must match the case in Transport that draws the named button.
    add(652, 29, 0, "Play/Pause");
    add(664, 29, 1, "Stop");
    add(660, 31, 2, "Jump to the beginning");
    add(656, 31, 3, "Record");
    return t;
}

}  // namespace art
