#pragma once
// Drawing the artwork: a picture is drawn four times larger than its cell on a memory device
// context and reduced, which smooths every edge. A picture's coordinates are pixels of the cell.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace art {

inline constexpr int kScale = 4;
inline constexpr COLORREF kFace = RGB(240, 240, 240);
inline constexpr COLORREF kMagenta = RGB(255, 0, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);

struct Pt {
    double x;
    double y;
};

// The music font's character codes used by the pictures.
namespace glyph {
inline constexpr int kBreath = 0x21, kDot = 0x42, kHeadWhole = 0x44, kHeadBreve = 0x45, kFlagUp1 = 0x46;
inline constexpr int kPedalDown = 0x4B, kHeadBlack = 0x4D, kHeadHalf = 0x4F, kTenuto = 0x50;
inline constexpr int kSoftAccent = 0x51, kAccent = 0x53, kPedalUp = 0x59, kGraceHead = 0x5B;
inline constexpr int kTrillWave = 0x5E, kArpeggioWave = 0x60, kRestWhole = 0x61, kRestBreve = 0x62;
inline constexpr int kRestHalf = 0x63, kRestQuarter = 0x64, kTimeCommon = 0x6A, kTimeCut = 0x6B;
inline constexpr int kClefG = 0x6F, kClefF = 0x70, kClefC = 0x71, kSharp = 0x72, kDoubleSharp = 0x73;
inline constexpr int kFlat = 0x74, kDoubleFlat = 0x75, kNatural = 0x76, kMordent = 0x77;
inline constexpr int kInvertedMordent = 0x78, kTurn = 0x79, kMultiRest = 0x7B, kFermata = 0x7C;
inline constexpr int kCoda = 0x7D, kSegno = 0x7E, kRehearsalNumber = 0x81, kSimile = 0x8B;
inline constexpr int kTremolo1 = 0x8F, kTrill = 0x9B, kDownBow = 0xB1, kUpBow = 0xB2;
inline constexpr int kClefPercussion = 0xB3, kRehearsalLetter = 0xBA, kGraceFlagUp1 = 0x3A;
inline constexpr int kOctaveMark = 0x2E, kMetronomeQuarter = 0x3E;
}  // namespace glyph

enum class Face { Sans, Serif };

// Where a picture draws: the cell's pixels, scaled by kScale, shifted by an offset. In the
// mask pass every colour is black, so the drawing's coverage can be measured.
class Canvas {
public:
    Canvas(CDC& dc, bool mask, double dx, double dy, int w, int h)
        : m_dc(dc), m_mask(mask), m_dx(dx), m_dy(dy), m_w(w), m_h(h) {}

    // The cell's size.
    int W() const { return m_w; }
    int H() const { return m_h; }

    // Moves everything drawn after it.
    void Shift(double dx, double dy) {
        m_dx += dx;
        m_dy += dy;
    }
    void Rect(double x, double y, double w, double h, COLORREF c);
    // A rectangle's outline of WIDTH pixels inside (x, y, w, h).
    void Frame(double x, double y, double w, double h, double width, COLORREF c);
    void Line(Pt a, Pt b, double width, COLORREF c);
    void Polyline(const std::vector<Pt>& pts, double width, COLORREF c);
    void Polygon(const std::vector<Pt>& pts, COLORREF c);
    void Ellipse(double cx, double cy, double rx, double ry, COLORREF c);
    void Ring(double cx, double cy, double rx, double ry, double width, COLORREF c);
    // A cubic curve of WIDTH (a stroke), or a crescent from two curves sharing their ends.
    void Curve(Pt a, Pt b, Pt c2, Pt d, double width, COLORREF c);
    void Crescent(Pt a, Pt b1, Pt c1, Pt b2, Pt c2, Pt d, COLORREF c);
    void Arrow(Pt from, Pt to, double width, double head, COLORREF c);

    // A music-font glyph with staff space S, its origin (baseline) at (x, y).
    void Glyph(int code, double s, double x, double y, COLORREF c = kBlack);
    double GlyphWidth(int code, double s);
    // Text of pixel height PX (the em) with its baseline at y; ALIGN -1 left, 0 centre, 1 right.
    void Text(const std::string& text, Face face, double px, bool bold, bool italic, double x, double y,
              COLORREF c = kBlack, int align = -1);
    double TextWidth(const std::string& text, Face face, double px, bool bold, bool italic);

private:
    int X(double x) const;
    int Y(double y) const;
    COLORREF Col(COLORREF c) const { return m_mask ? kBlack : c; }
    void Font(const std::string& face, double px, bool bold, bool italic);

    CDC& m_dc;
    bool m_mask;
    double m_dx;
    double m_dy;
    int m_w;
    int m_h;
};

// A picture: draws itself at the size given by S (a staff space, or any scale it chooses).
using Draw = std::function<void(Canvas&, double s)>;

struct Picture {
    Draw draw;
    double s = 5;         // the preferred size; made smaller until the picture fits
    bool centreX = true;  // moved so that its ink is centred across the cell
    bool centreY = true;  // and down the cell
    double margin = 1;    // pixels kept free at each side when it is fitted
};

// The drawn cell: coverage 0..255 and the colours over the face and over the pressed face.
struct Rendered {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> cover;
    std::vector<COLORREF> onFace;
    std::vector<COLORREF> onPressed;
    std::vector<std::uint8_t> coverPressed;
};

Rendered Render(const Picture& pic, int w, int h);

// The four looks of a button, each W x H, magenta where the bar's own face shows.
struct Looks {
    std::vector<COLORREF> normal, hot, pressed, disabled;
};
Looks MakeLooks(const Rendered& r);

// An RGBA image (alpha 255 opaque).
struct Image {
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> rgba;  // 0xAARRGGBB
};

bool WritePng(const std::string& path, const Image& img, bool alpha);
Image FromColours(int w, int h, const std::vector<COLORREF>& px);

// One sheet of many images in rows, on the face colour (magenta shown as the face); written at
// 100 % and at 200 %.
class Sheet {
public:
    explicit Sheet(int width) : m_width(width) {}
    void Add(const Image& img);
    void NewRow();
    // A new row when fewer than WIDTH pixels are left in this one.
    void NewRowIfWide(int width) {
        if (m_x + width > m_width) NewRow();
    }
    void Gap(int width) { m_x += width; }
    bool Write(const std::string& path1x, const std::string& path2x) const;

private:
    struct Item {
        Image img;
        int x;
        int y;
    };
    int m_width;
    int m_x = 4;
    int m_y = 4;
    int m_rowH = 0;
    std::vector<Item> m_items;
};

// Folder of the files written (resources/), set by main.
std::string& OutRoot();
bool WriteBitmap(unsigned id, const std::vector<COLORREF>& px, int w, int h);

}  // namespace art
