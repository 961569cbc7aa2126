/*
 * Gives the plain POINT, SIZE and RECT structs value semantics and operators through CPoint, CSize
 * and CRect, which derive from them without adding data. Objects can therefore be passed wherever
 * the plain struct or a pointer to it is expected. The free functions accept null pointers and
 * report them through their result, whereas CRect's members that take a pointer and do their own
 * arithmetic dereference it directly. Coordinates are not normalised on the way: a reversed
 * rectangle stays reversed until NormalizeRect is called.
 */
#pragma once
// Points, sizes and rectangles with the Windows rules, colour values and MulDiv.
// A rectangle's right and bottom edges are exclusive: (0,0,10,10) holds x 0..9, y 0..9.
#include "platform/wintypes.h"

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// CPoint's operators return these types before they are defined, so the bodies that need them
// complete stand further down.
class CSize;
class CRect;

class CPoint : public POINT {
public:
    constexpr CPoint() : POINT{0, 0} {}
    constexpr CPoint(int ix, int iy) : POINT{ix, iy} {}
    constexpr CPoint(const POINT& p) : POINT{p.x, p.y} {}
    // Explicit, so that a size does not silently turn into a position; CSize guards the other
    // direction in the same way.
    constexpr explicit CPoint(const SIZE& s) : POINT{s.cx, s.cy} {}

    void SetPoint(int ix, int iy) {
        x = ix;
        y = iy;
    }
    void Offset(int dx, int dy) {
        x += dx;
        y += dy;
    }
    void Offset(const POINT& p) { Offset(p.x, p.y); }
    void Offset(const SIZE& s) { Offset(s.cx, s.cy); }

    constexpr bool operator==(const POINT& p) const { return x == p.x && y == p.y; }
    constexpr bool operator!=(const POINT& p) const { return !(*this == p); }
    CPoint& operator+=(const SIZE& s) {
        Offset(s);
        return *this;
    }
    CPoint& operator-=(const SIZE& s) {
        Offset(-s.cx, -s.cy);
        return *this;
    }
    CPoint& operator+=(const POINT& p) {
        Offset(p);
        return *this;
    }
    CPoint& operator-=(const POINT& p) {
        Offset(-p.x, -p.y);
        return *this;
    }
    constexpr CPoint operator+(const SIZE& s) const { return CPoint(x + s.cx, y + s.cy); }
    constexpr CPoint operator-(const SIZE& s) const { return CPoint(x - s.cx, y - s.cy); }
    constexpr CPoint operator+(const POINT& p) const { return CPoint(x + p.x, y + p.y); }
    // The difference of two points is a distance and so a CSize, while adding two points gives a
    // point again.
    constexpr CSize operator-(const POINT& p) const;
    constexpr CPoint operator-() const { return CPoint(-x, -y); }
    // Returns a copy of the rectangle moved by this point; the point itself does not change.
    CRect operator+(const RECT& r) const;
    CRect operator-(const RECT& r) const;
};

class CSize : public SIZE {
public:
    constexpr CSize() : SIZE{0, 0} {}
    constexpr CSize(int w, int h) : SIZE{w, h} {}
    constexpr CSize(const SIZE& s) : SIZE{s.cx, s.cy} {}
    constexpr explicit CSize(const POINT& p) : SIZE{p.x, p.y} {}

    void SetSize(int w, int h) {
        cx = w;
        cy = h;
    }
    constexpr bool operator==(const SIZE& s) const { return cx == s.cx && cy == s.cy; }
    constexpr bool operator!=(const SIZE& s) const { return !(*this == s); }
    CSize& operator+=(const SIZE& s) {
        cx += s.cx;
        cy += s.cy;
        return *this;
    }
    CSize& operator-=(const SIZE& s) {
        cx -= s.cx;
        cy -= s.cy;
        return *this;
    }
    constexpr CSize operator+(const SIZE& s) const { return CSize(cx + s.cx, cy + s.cy); }
    constexpr CSize operator-(const SIZE& s) const { return CSize(cx - s.cx, cy - s.cy); }
    constexpr CSize operator-() const { return CSize(-cx, -cy); }
    // A size combined with a point gives a point, member by member: size (10, 10) minus point (3,
    // 4) is (7, 6).
    constexpr CPoint operator+(const POINT& p) const { return CPoint(cx + p.x, cy + p.y); }
    constexpr CPoint operator-(const POINT& p) const { return CPoint(cx - p.x, cy - p.y); }
};

// Placed after CSize because the body constructs one, and kept in the header so that constant
// expressions can use it.
constexpr CSize CPoint::operator-(const POINT& p) const { return CSize(x - p.x, y - p.y); }

// Free functions on RECT with the Windows results.
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL CopyRect(RECT* dst, const RECT* src);
// Width or height <= 0.
BOOL IsRectEmpty(const RECT* r);
// Compares the four edges as they stand, so two empty rectangles with different edges are not
// equal. A null argument gives FALSE, even when both are null.
BOOL EqualRect(const RECT* a, const RECT* b);
// Left/top inclusive, right/bottom exclusive.
BOOL PtInRect(const RECT* r, POINT p);
BOOL OffsetRect(RECT* r, int dx, int dy);
// Moves every edge outwards, so the width grows by twice dx: (10,10,20,20) with 2, 2 becomes
// (8,8,22,22). Negative values shrink and can leave the edges reversed.
BOOL InflateRect(RECT* r, int dx, int dy);
// Empty source or no overlap: DST becomes (0,0,0,0) and the result is FALSE.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// Empty sources are ignored; both empty: DST becomes (0,0,0,0) and the result is FALSE.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);

// Many members share their name with a free function and hide it inside the class. The leading ::
// in the bodies is therefore needed to reach the free one.
class CRect : public RECT {
public:
    constexpr CRect() : RECT{0, 0, 0, 0} {}
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& r) : RECT{r.left, r.top, r.right, r.bottom} {}
    // Dereferences its argument, so the pointer must not be null.
    explicit CRect(const RECT* r) : RECT{r->left, r->top, r->right, r->bottom} {}
    // The size is added to the corner without subtracting one, as the far edges are exclusive:
    // (10, 20) with size (5, 5) gives right 15 and bottom 25.
    constexpr CRect(const POINT& p, const SIZE& s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    constexpr CRect(const POINT& tl, const POINT& br) : RECT{tl.x, tl.y, br.x, br.y} {}

    // Negative when the edges are reversed.
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return CSize(Width(), Height()); }
    // By value: assign with SetRect or the members.
    constexpr CPoint TopLeft() const { return CPoint(left, top); }
    // This corner lies just outside the area, so PtInRect is false for it.
    constexpr CPoint BottomRight() const { return CPoint(right, bottom); }
    // Midpoint, truncated toward zero.
    constexpr CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // These conversions let a CRect be handed to functions taking RECT pointers without writing
    // the address operator; the pointer refers to the object itself, so writes through it change
    // this rectangle.
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }

    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // Stricter than IsRectEmpty: (5,5,5,9) is empty because its width is 0, but it is not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    BOOL EqualRect(const RECT* r) const { return ::EqualRect(this, r); }

    void SetRect(int l, int t, int r, int b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRect(POINT tl, POINT br) { SetRect(tl.x, tl.y, br.x, br.y); }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    // The cast selects the plain struct assignment. Assigning to *this would call operator= below,
    // which calls CopyRect again, without end.
    void CopyRect(const RECT* r) { *static_cast<RECT*>(this) = *r; }
    // Swaps left/right and top/bottom where they are reversed.
    void NormalizeRect();

    void InflateRect(int dx, int dy) {
        left -= dx;
        top -= dy;
        right += dx;
        bottom += dy;
    }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    // The members of r serve as four separate margins, not as an area.
    void InflateRect(const RECT* r) { InflateRect(r->left, r->top, r->right, r->bottom); }
    void InflateRect(int l, int t, int r, int b) {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    // Nothing stops the edges from crossing: a width of 10 deflated by 6 becomes -2.
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(const RECT* r) { DeflateRect(r->left, r->top, r->right, r->bottom); }
    void DeflateRect(int l, int t, int r, int b) {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }
    void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    void MoveToX(int x) {
        // The right edge is set first because Width() still needs the old left. With left 10 and
        // right 30, MoveToX(5) gives right 25 and then left 5; in the other order the width would
        // be lost.
        right = Width() + x;
        left = x;
    }
    void MoveToY(int y) {
        bottom = Height() + y;
        top = y;
    }
    void MoveToXY(int x, int y) {
        MoveToX(x);
        MoveToY(y);
    }
    void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }

    BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }

    CRect& operator=(const RECT& r) {
        CopyRect(&r);
        return *this;
    }
    bool operator==(const RECT& r) const { return ::EqualRect(this, &r) != FALSE; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    CRect& operator+=(POINT p) {
        OffsetRect(p);
        return *this;
    }
    CRect& operator+=(SIZE s) {
        OffsetRect(s);
        return *this;
    }
    // With a rectangle pointer, += grows the edges by margins, whereas with a point or a size it
    // moves the rectangle. The same split holds for -=, + and -.
    CRect& operator+=(const RECT* r) {
        InflateRect(r);
        return *this;
    }
    CRect& operator-=(POINT p) {
        OffsetRect(-p.x, -p.y);
        return *this;
    }
    CRect& operator-=(SIZE s) {
        OffsetRect(-s.cx, -s.cy);
        return *this;
    }
    CRect& operator-=(const RECT* r) {
        DeflateRect(r);
        return *this;
    }
    // Passing this as both target and source works because ::IntersectRect finishes its result
    // before writing it. Without overlap this rectangle becomes (0,0,0,0).
    CRect& operator&=(const RECT& r) {
        ::IntersectRect(this, this, &r);
        return *this;
    }
    // Gives the smallest rectangle holding both, including any gap between them: (0,0,2,2) with
    // (8,8,10,10) becomes (0,0,10,10). An empty side does not count.
    CRect& operator|=(const RECT& r) {
        ::UnionRect(this, this, &r);
        return *this;
    }
    CRect operator+(POINT p) const {
        CRect c(*this);
        c.OffsetRect(p);
        return c;
    }
    CRect operator-(POINT p) const {
        CRect c(*this);
        c.OffsetRect(-p.x, -p.y);
        return c;
    }
    CRect operator+(SIZE s) const {
        CRect c(*this);
        c.OffsetRect(s);
        return c;
    }
    CRect operator-(SIZE s) const {
        CRect c(*this);
        c.OffsetRect(-s.cx, -s.cy);
        return c;
    }
    CRect operator+(const RECT* r) const {
        CRect c(*this);
        c.InflateRect(r);
        return c;
    }
    CRect operator-(const RECT* r) const {
        CRect c(*this);
        c.DeflateRect(r);
        return c;
    }
    // The BOOL result is dropped, since no overlap already shows as a zero rectangle.
    CRect operator&(const RECT& r) const {
        CRect c;
        ::IntersectRect(&c, this, &r);
        return c;
    }
    CRect operator|(const RECT& r) const {
        CRect c;
        ::UnionRect(&c, this, &r);
        return c;
    }
};

// Needs the complete CRect and therefore follows it; inline allows the definition to appear in
// every unit that includes the header.
inline CRect CPoint::operator+(const RECT& r) const {
    CRect c(r);
    c.OffsetRect(x, y);
    return c;
}
// Moves the rectangle by the negated point; it does not subtract the rectangle from the point.
inline CRect CPoint::operator-(const RECT& r) const {
    CRect c(r);
    c.OffsetRect(-x, -y);
    return c;
}

// Colours: 0x00BBGGRR.
using COLORREF = DWORD;
// Its top byte is set, so it cannot collide with a value built by RGB, which leaves that byte 0.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// Each part is cut to its low 8 bits rather than clamped, so 256 becomes 0 and 300 becomes 44.
// RGB(255, 128, 0) gives 0x000080FF, with red in the lowest byte.
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<DWORD>(static_cast<BYTE>(g)) << 8) |
                                 (static_cast<DWORD>(static_cast<BYTE>(b)) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// a * b / c with a 64-bit product, rounded half away from zero; -1 when c is 0 or the
// result does not fit an int. Code that needs truncation uses ly::MulDivTrunc.
int MulDiv(int a, int b, int c);

namespace ly {
// a * b / c with a 64-bit product, truncated toward zero; c must not be 0.
constexpr std::int64_t MulDivTrunc(std::int64_t a, std::int64_t b, std::int64_t c) { return a * b / c; }
}  // namespace ly
