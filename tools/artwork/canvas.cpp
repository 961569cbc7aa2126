/*
 * Draws small pictures through GDI at kScale times their cell size, averages them down to smooth
 * pixels and writes the results as PNG files. Render takes a picture's draw function, measures its
 * ink on a scratch context, shrinks and centres it, then paints it again for coverage and for
 * colours on two backgrounds. MakeLooks turns that result into button images, which FromColours
 * and WritePng carry to disk, singly or gathered on a Sheet. Canvas maps cell coordinates to
 * device pixels for all drawing, and its fonts come from one cache shared by all canvases. OutRoot
 * must hold the target folder before WriteBitmap is called.
 */
#include "tools/artwork/canvas.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>

namespace art {

namespace {

// The cache is built on first use and owns its fonts until the program ends. Canvas::Font leaves
// its font selected in the device context, so an entry must not be erased while a context may
// still use it.
std::map<std::tuple<std::string, int, bool, bool>, std::unique_ptr<CFont>>& Fonts() {
    static std::map<std::tuple<std::string, int, bool, bool>, std::unique_ptr<CFont>> fonts;
    return fonts;
}

const char* FaceName(Face f) { return f == Face::Sans ? "Arial" : "Times New Roman"; }

// Points of a cubic curve.
std::vector<Pt> Bezier(Pt a, Pt b, Pt c, Pt d, int steps = 24) {
    std::vector<Pt> out;
    // Both ends are included, so 24 steps give 25 points, the first being a and the last d.
    // Crescent relies on this for its two curves to meet.
    for (int i = 0; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps, u = 1 - t;
        out.push_back({u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                       u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y});
    }
    return out;
}

}  // namespace

// The offset is in cell pixels and is added before scaling, so positions round to a quarter of a
// cell pixel: 1.3 becomes 5.2 and then 5.
int Canvas::X(double x) const { return static_cast<int>(std::lround((x + m_dx) * kScale)); }
int Canvas::Y(double y) const { return static_cast<int>(std::lround((y + m_dy) * kScale)); }

void Canvas::Rect(double x, double y, double w, double h, COLORREF c) {
    // The edges are rounded, not the width and height, so rectangles that share an edge in cell
    // coordinates meet without a gap. A side that rounds to nothing draws nothing: from 0 to 0.1
    // is device 0 to 0.
    int l = X(x), t = Y(y), r = X(x + w), b = Y(y + h);
    if (r > l && b > t) m_dc.FillSolidRect(l, t, r - l, b - t, Col(c));
}

void Canvas::Frame(double x, double y, double w, double h, double width, COLORREF c) {
    // The four strips lie inside the rectangle and overlap at the corners, which does no harm
    // because they are filled with one opaque colour.
    Rect(x, y, w, width, c);
    Rect(x, y + h - width, w, width, c);
    Rect(x, y, width, h, c);
    Rect(x + w - width, y, width, h, c);
}

void Canvas::Polygon(const std::vector<Pt>& pts, COLORREF c) {
    if (pts.size() < 3) return;
    std::vector<POINT> p;
    for (const Pt& q : pts) p.push_back({X(q.x), Y(q.y)});
    CBrush brush(Col(c));
    CBrush* oldBrush = m_dc.SelectObject(&brush);
    CGdiObject* oldPen = m_dc.SelectStockObject(NULL_PEN);
    // With the winding rule, parts of an outline that run the same way stay filled where they
    // overlap, and parts that run opposite ways cancel. Ring depends on this for its hole.
    m_dc.SetPolyFillMode(WINDING);
    m_dc.Polygon(p.data(), static_cast<int>(p.size()));
    // The former pen and brush go back before the local brush is destroyed, since a GDI object
    // must not be deleted while it is selected.
    m_dc.SelectObject(oldPen);
    m_dc.SelectObject(oldBrush);
}

void Canvas::Line(Pt a, Pt b, double width, COLORREF c) {
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    // Two equal points have no direction, and the division by len below needs a length above zero.
    if (len <= 0) return;
    // (nx, ny) is half the width, at right angles to the line. The stroke reaches that far to each
    // side and ends flat at a and b.
    double nx = -dy / len * width / 2, ny = dx / len * width / 2;
    if (dx == 0 || dy == 0) {  // upright lines as rectangles: exact edges
        // For (0, 5) to (10, 5) with width 2, nx is 0 and ny is 1, giving the rectangle at (0, 4)
        // that is 10 wide and 2 high.
        Rect(std::min(a.x, b.x) - std::abs(nx), std::min(a.y, b.y) - std::abs(ny),
             std::abs(dx) + 2 * std::abs(nx), std::abs(dy) + 2 * std::abs(ny), c);
        return;
    }
    Polygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, c);
}

void Canvas::Polyline(const std::vector<Pt>& pts, double width, COLORREF c) {
    for (std::size_t i = 1; i < pts.size(); ++i) {
        Line(pts[i - 1], pts[i], width, c);
        // A disc as wide as the stroke fills the notch between two flat-ended segments at a bend.
        // The first and last points get none, so the ends stay flat.
        if (i + 1 < pts.size()) Ellipse(pts[i].x, pts[i].y, width / 2, width / 2, c);
    }
}

void Canvas::Ellipse(double cx, double cy, double rx, double ry, COLORREF c) {
    CBrush brush(Col(c));
    CBrush* oldBrush = m_dc.SelectObject(&brush);
    CGdiObject* oldPen = m_dc.SelectStockObject(NULL_PEN);
    m_dc.Ellipse(X(cx - rx), Y(cy - ry), X(cx + rx), Y(cy + ry));
    m_dc.SelectObject(oldPen);
    m_dc.SelectObject(oldBrush);
}

// The outer edge is walked one way and the inner edge the other, as one polygon. In the hole the
// two turns cancel under the winding rule, so it stays unpainted and shows what lies beneath.
// Walking both the same way would fill it.
void Canvas::Ring(double cx, double cy, double rx, double ry, double width, COLORREF c) {
    std::vector<Pt> outer, inner;
    const int n = 64;
    // Running to n inclusive repeats the start point and closes each loop, so the seam between the
    // loops is walked out and back along one line and encloses nothing.
    for (int i = 0; i <= n; ++i) {
        double a = 2 * M_PI * i / n;
        outer.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
        inner.push_back({cx + (rx - width) * std::cos(-a), cy + (ry - width) * std::sin(-a)});
    }
    std::vector<Pt> all = outer;
    all.insert(all.end(), inner.begin(), inner.end());
    Polygon(all, c);
}

void Canvas::Curve(Pt a, Pt b, Pt c2, Pt d, double width, COLORREF c) {
    Polyline(Bezier(a, b, c2, d), width, c);
}

void Canvas::Crescent(Pt a, Pt b1, Pt c1, Pt b2, Pt c2, Pt d, COLORREF c) {
    std::vector<Pt> one = Bezier(a, b1, c1, d), two = Bezier(a, b2, c2, d);
    // The second curve is turned round so that the outline runs from a to d and back to a.
    // Otherwise it would jump from d to a and cross itself.
    std::reverse(two.begin(), two.end());
    one.insert(one.end(), two.begin(), two.end());
    Polygon(one, c);
}

void Canvas::Arrow(Pt from, Pt to, double width, double head, COLORREF c) {
    double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
    if (len <= 0) return;
    double ux = dx / len, uy = dy / len;
    // The shaft stops at the base of the head, so a thick one does not show beside the tip. From
    // (0, 0) to (10, 0) with head 4, the base is (6, 0) and the head's corners are (6, 3) and (6,
    // -3).
    Pt base{to.x - ux * head, to.y - uy * head};
    Line(from, base, width, c);
    Polygon({to,
             {base.x - uy * head * 0.75, base.y + ux * head * 0.75},
             {base.x + uy * head * 0.75, base.y - ux * head * 0.75}},
            c);
}

void Canvas::Font(const std::string& face, double px, bool bold, bool italic) {
    int h = static_cast<int>(std::lround(px * kScale));
    // The key holds the rounded device height, so sizes that round alike share a font: 10 and 10.1
    // both give 40.
    auto key = std::make_tuple(face, h, bold, italic);
    auto& f = Fonts()[key];
    if (!f) {
        f = std::make_unique<CFont>();
        // A negative height asks GDI for the em height; a positive one would mean the cell height,
        // which includes internal leading, and the letters would come out smaller.
        f->CreateFont(-h, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET,
                      OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, face.c_str());
    }
    m_dc.SelectObject(f.get());
}

void Canvas::Glyph(int code, double s, double x, double y, COLORREF c) {
    // The em is four staff spaces, so s = 5 asks for 20 cell pixels, or 80 on the device.
    // GlyphWidth must use the same factor for its widths to match.
    Font("Tessel11", 4 * s, false, false);
    m_dc.SetTextAlign(TA_BASELINE | TA_LEFT);
    // Without this, GDI would fill the box behind the character with the background colour,
    // covering earlier drawing and counting as ink in the colour passes.
    m_dc.SetBkMode(TRANSPARENT);
    m_dc.SetTextColor(Col(c));
    char ch = static_cast<char>(code);
    m_dc.TextOut(X(x), Y(y), &ch, 1);
}

double Canvas::GlyphWidth(int code, double s) {
    Font("Tessel11", 4 * s, false, false);
    char ch = static_cast<char>(code);
    // The extent is in device pixels; dividing by kScale as a double keeps quarters of a cell
    // pixel. The measuring font stays selected afterwards.
    return m_dc.GetTextExtent(&ch, 1).cx / static_cast<double>(kScale);
}

void Canvas::Text(const std::string& text, Face face, double px, bool bold, bool italic, double x, double y,
                  COLORREF c, int align) {
    // The font is chosen first on every call, because the context keeps whichever font the last
    // drawing or measuring call selected.
    Font(FaceName(face), px, bold, italic);
    m_dc.SetTextAlign(TA_BASELINE | (align < 0 ? TA_LEFT : align == 0 ? TA_CENTER : TA_RIGHT));
    m_dc.SetBkMode(TRANSPARENT);
    m_dc.SetTextColor(Col(c));
    m_dc.TextOut(X(x), Y(y), text.c_str(), static_cast<int>(text.size()));
}

double Canvas::TextWidth(const std::string& text, Face face, double px, bool bold, bool italic) {
    Font(FaceName(face), px, bold, italic);
    return m_dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx / static_cast<double>(kScale);
}

namespace {

// Draws DRAW at size S shifted by (dx, dy) on a W x H cell, kScale times larger, on BG.
void Paint(CDC& dc, const Draw& draw, double s, double dx, double dy, bool mask, int w, int h) {
    Canvas c(dc, mask, dx, dy, w, h);
    draw(c, s);
}

// Starts inside out, so the first ink pixel sets all four sides through min and max. Right and
// bottom are exclusive, so one pixel of ink already gives r > l, and a box that met no ink stays
// Empty.
struct Box {
    double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
    bool Empty() const { return r < l; }
};

// The ink of DRAW at S, in cell pixels (drawn on a large scratch area around the cell).
Box InkBox(const Draw& draw, double s, int w, int h) {
    // A margin as large as the cell's longer side surrounds it, so ink that spills out of the cell
    // is measured too. Ink beyond this margin is not seen.
    const int pad = std::max(w, h);
    CDC dc;
    ly::CreateMemoryDC(dc, (w + 2 * pad) * kScale, (h + 2 * pad) * kScale, kWhite);
    Paint(dc, draw, s, pad, pad, true, w, h);
    Box box;
    const int W = (w + 2 * pad) * kScale, H = (h + 2 * pad) * kScale;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The mask pass paints black on white, so the low byte, red, is enough to tell ink
            // from paper. Faint edge pixels above 200 do not widen the box.
            if ((dc.GetPixel(x, y) & 0xFF) > 200) continue;
            box.l = std::min(box.l, static_cast<double>(x));
            box.r = std::max(box.r, static_cast<double>(x + 1));
            box.t = std::min(box.t, static_cast<double>(y));
            box.b = std::max(box.b, static_cast<double>(y + 1));
        }
    if (box.Empty()) return box;
    // Converts device pixels back to cell pixels and takes the margin off. For a 24 x 24 cell the
    // margin is 24, so ink starting at device x 100 gives 100 / 4 - 24 = 1. Values below 0 mean
    // ink left of or above the cell.
    box.l = box.l / kScale - pad;
    box.r = box.r / kScale - pad;
    box.t = box.t / kScale - pad;
    box.b = box.b / kScale - pad;
    return box;
}

// The cell reduced from the large drawing: average of each kScale x kScale block.
std::vector<COLORREF> Reduce(CDC& dc, int w, int h) {
    std::vector<COLORREF> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < kScale; ++j)
                for (int i = 0; i < kScale; ++i) {
                    COLORREF c = dc.GetPixel(x * kScale + i, y * kScale + j);
                    r += GetRValue(c);
                    g += GetGValue(c);
                    b += GetBValue(c);
                }
            const int n = kScale * kScale;
            // Adding half of n rounds to the nearest value: 8 white and 8 black pixels out of 16
            // give (2040 + 8) / 16 = 128.
            out[static_cast<std::size_t>(y) * w + x] = RGB((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
        }
    return out;
}

// Each pass starts on a fresh context filled with bg, so nothing carries over between passes.
// Smoothed edges blend into bg, which is why each face colour needs its own pass.
std::vector<COLORREF> Pass(const Draw& draw, double s, double dx, double dy, int w, int h, COLORREF bg,
                           bool mask) {
    CDC dc;
    ly::CreateMemoryDC(dc, w * kScale, h * kScale, bg);
    Paint(dc, draw, s, dx, dy, mask, w, h);
    return Reduce(dc, w, h);
}

}  // namespace

Rendered Render(const Picture& pic, int w, int h) {
    double s = pic.s;
    Box box = InkBox(pic.draw, s, w, h);
    // smaller until it fits within the margins
    for (int i = 0; i < 8 && !box.Empty() && pic.centreX && pic.centreY; ++i) {
        double ratio =
            std::min((w - 2 * pic.margin) / (box.r - box.l), (h - 2 * pic.margin) / (box.b - box.t));
        if (ratio >= 1) break;
        // The extra 0.5 % lands slightly inside the limit. Ink 44 wide in a 24 cell with margin 1
        // has ratio 22 / 44 = 0.5, so s is multiplied by 0.4975.
        s *= ratio * 0.995;
        box = InkBox(pic.draw, s, w, h);
    }
    // Covers what the first loop left over, and pictures fixed in a direction, in steps of 4 %.
    // The count bounds the work: after 40 steps s is about a fifth of its value, and drawing goes
    // on with that size even if the ink still does not fit.
    for (int i = 0; i < 40 && !box.Empty(); ++i) {
        double bw = box.r - box.l, bh = box.b - box.t;
        bool fits = bw <= w - 2 * pic.margin + 0.01 && bh <= h - 2 * pic.margin + 0.01;
        // A direction that is not centred gets no shift later, so there the ink must lie between
        // the margins where it was drawn, not just be small enough.
        if (!pic.centreX) fits = fits && box.l >= pic.margin - 0.01 && box.r <= w - pic.margin + 0.01;
        if (!pic.centreY) fits = fits && box.t >= pic.margin - 0.01 && box.b <= h - pic.margin + 0.01;
        if (fits) break;
        s *= 0.96;
        box = InkBox(pic.draw, s, w, h);
    }
    double dx = 0, dy = 0;
    if (!box.Empty()) {
        // The shift is a whole number of cell pixels, so edges keep the alignment to the pixel
        // grid that the picture gave them. In a 24 cell, ink from 3 to 13 moves by (24 - 10) / 2 -
        // 3 = 4, to 7 to 17.
        if (pic.centreX) dx = std::round((w - (box.r - box.l)) / 2 - box.l);
        if (pic.centreY) dy = std::round((h - (box.b - box.t)) / 2 - box.t);
    }
    Rendered r;
    r.w = w;
    r.h = h;
    std::vector<COLORREF> mask = Pass(pic.draw, s, dx, dy, w, h, kWhite, true);
    // The pressed picture sits one pixel right and down, so it needs its own coverage; the mask
    // and the colours must use the same offset to match pixel by pixel.
    std::vector<COLORREF> maskP = Pass(pic.draw, s, dx + 1, dy + 1, w, h, kWhite, true);
    r.onFace = Pass(pic.draw, s, dx, dy, w, h, kFace, false);
    r.onPressed = Pass(pic.draw, s, dx + 1, dy + 1, w, h, RGB(220, 220, 220), false);
    // Black ink on white paper is turned round into coverage: 0 where nothing was drawn, 255 where
    // the pixel is fully covered.
    for (COLORREF c : mask) r.cover.push_back(static_cast<std::uint8_t>(255 - GetRValue(c)));
    for (COLORREF c : maskP) r.coverPressed.push_back(static_cast<std::uint8_t>(255 - GetRValue(c)));
    return r;
}

namespace {

COLORREF Mix(COLORREF a, COLORREF b, double t) {  // t of a, 1 - t of b
    auto m = [&](int x, int y) { return static_cast<int>(std::lround(x * t + y * (1 - t))); };
    return RGB(m(GetRValue(a), GetRValue(b)), m(GetGValue(a), GetGValue(b)), m(GetBValue(a), GetBValue(b)));
}

void Border(std::vector<COLORREF>& px, int w, int h, COLORREF topLeft, COLORREF bottomRight) {
    for (int x = 0; x < w; ++x) {
        px[x] = topLeft;
        px[static_cast<std::size_t>(h - 1) * w + x] = bottomRight;
    }
    for (int y = 0; y < h; ++y) {
        px[static_cast<std::size_t>(y) * w] = topLeft;
        px[static_cast<std::size_t>(y) * w + w - 1] = bottomRight;
    }
    // The column loop has just overwritten these two corners with the other side's colour. They
    // are set again so that the bottom and top lines run the full width.
    px[static_cast<std::size_t>(h - 1) * w] = bottomRight;
    px[w - 1] = topLeft;
}

}  // namespace

Looks MakeLooks(const Rendered& r) {
    const std::size_t n = r.cover.size();
    Looks l;
    // Magenta stays only where coverage is 0. Partly covered pixels hold colours already blended
    // with kFace, so their edges suit that face colour.
    l.normal.assign(n, kMagenta);
    l.disabled.assign(n, kMagenta);
    // The pressed look has no magenta: its ground is the same grey that Render put behind
    // onPressed, so the smoothed edges run into it without a fringe.
    l.pressed.assign(n, RGB(220, 220, 220));
    for (std::size_t i = 0; i < n; ++i) {
        if (r.cover[i] > 0) {
            l.normal[i] = r.onFace[i];
            // grey by the picture's lightness: dark parts a middle grey, light parts lighter
            COLORREF c = r.onFace[i];
            int lum = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
            // Black gives 128, lightness 240 gives 240 and white gives 247, so light and dark
            // parts stay distinguishable when greyed.
            int g = 128 + (lum * 112) / 240;
            l.disabled[i] = Mix(RGB(g, g, g), kFace, r.cover[i] / 255.0);
        }
        if (r.coverPressed[i] > 0) l.pressed[i] = r.onPressed[i];
    }
    // Copied before any border is drawn, so the normal look stays without one. The swapped colours
    // make the hot look appear raised and the pressed look sunken.
    l.hot = l.normal;
    Border(l.hot, r.w, r.h, kWhite, RGB(160, 160, 160));
    Border(l.pressed, r.w, r.h, RGB(160, 160, 160), kWhite);
    return l;
}

Image FromColours(int w, int h, const std::vector<COLORREF>& px) {
    Image img;
    img.w = w;
    img.h = h;
    for (COLORREF c : px)
        img.rgba.push_back(0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    return img;
}

namespace {

// Appends one PNG chunk: big-endian length, four-letter kind, data, checksum. The length counts
// the data alone, but the checksum covers the kind as well.
void Chunk(std::string& out, const char* kind, const std::string& data) {
    auto be32 = [&](std::uint32_t v) {
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    be32(static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(kind, 4) + data;
    out += body;
    be32(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

bool WritePng(const std::string& path, const Image& img, bool alpha) {
    std::string raw;
    for (int y = 0; y < img.h; ++y) {
        // Each PNG row begins with a filter byte; 0 means the bytes that follow are stored
        // unfiltered.
        raw.push_back(0);
        for (int x = 0; x < img.w; ++x) {
            std::uint32_t v = img.rgba[static_cast<std::size_t>(y) * img.w + x];
            raw.push_back(static_cast<char>((v >> 16) & 0xFF));
            raw.push_back(static_cast<char>((v >> 8) & 0xFF));
            raw.push_back(static_cast<char>(v & 0xFF));
            if (alpha) raw.push_back(static_cast<char>(v >> 24));
        }
    }
    // compressBound gives the worst case for the buffer. compress2 then sets size to the bytes
    // really used, and the string is cut to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string z(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    z.resize(size);
    std::string ihdr;
    for (std::uint32_t v : {static_cast<std::uint32_t>(img.w), static_cast<std::uint32_t>(img.h)})
        for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    // Bit depth 8, then colour type 6 for RGBA or 2 for RGB, which must agree with the bytes
    // pushed per pixel above. The zeros are the compression, filter and interlace methods.
    ihdr += std::string{8, static_cast<char>(alpha ? 6 : 2), 0, 0, 0};
    std::string out = "\x89PNG\r\n\x1a\n";
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", "");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The file is closed even after a short write, and the close is checked too, because buffered
    // data may fail only then.
    return std::fclose(f) == 0 && ok;
}

void Sheet::Add(const Image& img) {
    // Past the left margin of 4, an image that would not leave 4 pixels at the right starts a new
    // row. The first image of a row never causes a break.
    if (m_x + img.w + 4 > m_width && m_x > 4) NewRow();
    m_items.push_back({img, m_x, m_y});
    m_x += img.w + 4;
    m_rowH = std::max(m_rowH, img.h);
}

void Sheet::NewRow() {
    // An empty row has no height, so repeated calls add no blank space.
    if (m_rowH == 0) return;
    m_x = 4;
    m_y += m_rowH + 6;
    m_rowH = 0;
}

bool Sheet::Write(const std::string& path1x, const std::string& path2x) const {
    Image sheet;
    sheet.w = m_width;
    sheet.h = m_y + m_rowH + 4;
    const std::uint32_t face = 0xFF000000u | 0xF0F0F0;
    sheet.rgba.assign(static_cast<std::size_t>(sheet.w) * sheet.h, 0xFFC8C8C8u);
    for (const Item& it : m_items)
        for (int y = 0; y < it.img.h; ++y)
            for (int x = 0; x < it.img.w; ++x) {
                std::uint32_t v = it.img.rgba[static_cast<std::size_t>(y) * it.img.w + x];
                std::uint32_t& d = sheet.rgba[static_cast<std::size_t>(it.y + y) * sheet.w + it.x + x];
                // Only opaque magenta stands for the face; other pixels are blended over the face
                // by their alpha.
                if ((v & 0xFFFFFF) == 0xFF00FF && (v >> 24) == 0xFF) {
                    d = face;
                    continue;
                }
                double a = (v >> 24) / 255.0;
                auto ch = [&](int sh) {
                    return static_cast<std::uint32_t>(
                        std::lround(((v >> sh) & 0xFF) * a + ((face >> sh) & 0xFF) * (1 - a)));
                };
                d = 0xFF000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
            }
    Image big;
    big.w = sheet.w * 2;
    big.h = sheet.h * 2;
    big.rgba.resize(static_cast<std::size_t>(big.w) * big.h);
    for (int y = 0; y < big.h; ++y)
        for (int x = 0; x < big.w; ++x)
            big.rgba[static_cast<std::size_t>(y) * big.w + x] =
                sheet.rgba[static_cast<std::size_t>(y / 2) * sheet.w + x / 2];
    // The 200 % sheet is skipped if the first write fails. The tiles below are attempted
    // regardless, since each WritePng call stands before the && with ok.
    bool ok = WritePng(path1x, sheet, false) && WritePng(path2x, big, false);
    // tiles of the 200 % sheet small enough to look at whole
    const int tw = 1400, th = 900;
    // Drops the last four characters, so a path ending in sheet.png gives sheet-tile1.png and so
    // on, numbered along each row and then down.
    std::string stem = path2x.substr(0, path2x.size() - 4);
    int n = 0;
    for (int ty = 0; ty < big.h; ty += th)
        for (int tx = 0; tx < big.w; tx += tw) {
            Image tile;
            // The last tile in a row or column takes what is left: a width of 3000 gives 1400,
            // 1400 and 200.
            tile.w = std::min(tw, big.w - tx);
            tile.h = std::min(th, big.h - ty);
            for (int y = 0; y < tile.h; ++y)
                for (int x = 0; x < tile.w; ++x)
                    tile.rgba.push_back(big.rgba[static_cast<std::size_t>(ty + y) * big.w + tx + x]);
            ok = WritePng(stem + "-tile" + std::to_string(++n) + ".png", tile, false) && ok;
        }
    return ok;
}

std::string& OutRoot() {
    static std::string root;
    return root;
}

bool WriteBitmap(unsigned id, const std::vector<COLORREF>& px, int w, int h) {
    // The bitmaps folder must already exist under the root, because fopen creates no folders;
    // otherwise the result is false.
    return WritePng(OutRoot() + "/bitmaps/" + std::to_string(id) + ".png", FromColours(w, h, px), false);
}

}  // namespace art
