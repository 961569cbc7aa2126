/*
 * Checks rectangle and point arithmetic, colour packing, scaled division and word packing against
 * fixed expected values. The larger tests loop over tables, so a new edge case is usually one more
 * row, and the row's name or inputs are printed when it fails. The rule behind most rectangle rows
 * is that right and bottom lie just outside the area. The tests share no mutable state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include "platform/geometry.h"

namespace {

// One input pair with the expected return value and output rectangle of both operations. The BOOLs
// are compared for equality, so a row must hold exactly what the call returns.
struct RectOpCase {
    const char* name;
    RECT a, b;
    BOOL intersects;
    RECT intersection;
    BOOL unionNonEmpty;
    RECT unionRect;
};

// An intersection takes the larger left and top and the smaller right and bottom: "overlap" gives
// {5, 5, 10, 10}. A union does the opposite, but an empty input adds nothing: {50, 50, 50, 60}
// with {0, 0, 10, 10} stays {0, 0, 10, 10} and does not stretch to 50 and 60.
const RectOpCase kRectOps[] = {
    {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}},
    {"contained", {0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}, TRUE, {0, 0, 10, 10}},
    {"touching edges share no pixel",
     {0, 0, 10, 10},
     {10, 0, 20, 10},
     FALSE,
     {0, 0, 0, 0},
     TRUE,
     {0, 0, 20, 10}},
    {"apart", {0, 0, 10, 10}, {20, 20, 30, 30}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 30, 30}},
    {"one pixel overlap", {0, 0, 10, 10}, {9, 9, 20, 20}, TRUE, {9, 9, 10, 10}, TRUE, {0, 0, 20, 20}},
    {"empty first is ignored", {50, 50, 50, 60}, {0, 0, 10, 10}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 10, 10}},
    {"reversed second is empty", {0, 0, 10, 10}, {8, 8, 2, 2}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 10, 10}},
    {"both empty", {1, 1, 1, 5}, {3, 3, 0, 0}, FALSE, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}},
    {"negative coordinates",
     {-10, -10, 0, 0},
     {-5, -20, 5, -5},
     TRUE,
     {-5, -10, 0, -5},
     TRUE,
     {-10, -20, 5, 0}},
};

TEST(CRectTable, IntersectAndUnion) {
    for (const auto& c : kRectOps) {
        SCOPED_TRACE(c.name);
        // Starting from 99s proves that the call writes its output even when it returns FALSE; a
        // zeroed start would hide a missing write in the rows that expect {0, 0, 0, 0}.
        CRect r(99, 99, 99, 99);
        EXPECT_EQ(r.IntersectRect(&c.a, &c.b), c.intersects);
        EXPECT_EQ(r, CRect(c.intersection));
        CRect u(99, 99, 99, 99);
        EXPECT_EQ(u.UnionRect(&c.a, &c.b), c.unionNonEmpty);
        EXPECT_EQ(u, CRect(c.unionRect));
        // The operators give no BOOL, so a missing overlap shows up only as the zero rectangle.
        EXPECT_EQ(CRect(c.a) & c.b, CRect(c.intersection));
        EXPECT_EQ(CRect(c.a) | c.b, CRect(c.unionRect));
    }
}

TEST(CRectTable, PointsOnEdges) {
    const CRect r(10, 20, 30, 40);
    // Left and top are inside, right and bottom are not: {29, 39} is the last point held, while x
    // = 30 or y = 40 is already out.
    struct {
        POINT p;
        BOOL inside;
    } cases[] = {
        {{10, 20}, TRUE}, {{29, 39}, TRUE},  {{30, 20}, FALSE}, {{10, 40}, FALSE},
        {{9, 25}, FALSE}, {{15, 19}, FALSE}, {{30, 40}, FALSE}, {{20, 30}, TRUE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.PtInRect(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
    // A reversed rectangle holds no point until it is normalised.
    CRect rev(30, 40, 10, 20);
    EXPECT_FALSE(rev.PtInRect(CPoint(15, 25)));
    // Swaps left with right (30 and 10) and top with bottom (40 and 20), which yields r.
    rev.NormalizeRect();
    EXPECT_EQ(rev, r);
    EXPECT_TRUE(rev.PtInRect(CPoint(15, 25)));
}

TEST(CRectTable, EmptyAndNull) {
    // Empty means a width or height of zero or less, so {9, 0, 5, 4} with width -4 counts. Null is
    // stricter and needs four zero coordinates.
    struct {
        RECT r;
        BOOL empty, null;
    } cases[] = {
        {{0, 0, 0, 0}, TRUE, TRUE},  {{0, 0, 1, 1}, FALSE, FALSE}, {{5, 5, 5, 9}, TRUE, FALSE},
        {{5, 5, 9, 5}, TRUE, FALSE}, {{9, 0, 5, 4}, TRUE, FALSE},  {{-3, -3, -2, -2}, FALSE, FALSE},
    };
    for (const auto& c : cases) {
        const CRect r(c.r);
        EXPECT_EQ(r.IsRectEmpty(), c.empty) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_EQ(r.IsRectNull(), c.null);
    }
}

TEST(CRect, SizesPointsAndMoves) {
    CRect r(10, 20, 31, 45);
    EXPECT_EQ(r.Width(), 21);
    EXPECT_EQ(r.Height(), 25);
    EXPECT_EQ(r.Size(), CSize(21, 25));
    EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
    EXPECT_EQ(r.BottomRight(), CPoint(31, 45));
    // (10 + 31) / 2 is 20.5 and (20 + 45) / 2 is 32.5; both lose their fraction.
    EXPECT_EQ(r.CenterPoint(), CPoint(20, 32));
    EXPECT_EQ(CRect(-7, -7, 0, 0).CenterPoint(), CPoint(-3, -3));  // truncates toward zero

    // From here the steps change the same r, so each expected value depends on the ones before it.
    r.OffsetRect(5, -20);
    EXPECT_EQ(r, CRect(15, 0, 36, 25));
    r.InflateRect(2, 3);
    EXPECT_EQ(r, CRect(13, -3, 38, 28));
    // The four amounts go to left, top, right and bottom in that order: 13+1, -3+2, 38-3, 28-4.
    // Inflating by the same four undoes it.
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(14, -1, 35, 24));
    r.InflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(13, -3, 38, 28));
    // Taking 13 from both sides of a 25 wide rectangle makes the sides cross (26 and 25). The
    // result is not clamped, and the move below keeps the width of -1.
    r.DeflateRect(CSize(13, 0));
    EXPECT_EQ(r, CRect(26, -3, 25, 28));
    EXPECT_TRUE(r.IsRectEmpty());
    r.MoveToXY(0, 0);
    EXPECT_EQ(r, CRect(0, 0, -1, 31));

    EXPECT_EQ(CRect(0, 0, 4, 4) + CPoint(1, 2), CRect(1, 2, 5, 6));
    EXPECT_EQ(CRect(CPoint(1, 2), CSize(3, 4)), CRect(1, 2, 4, 6));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 7), CSize(3, -2));
    EXPECT_EQ(CPoint(5, 5) + CSize(1, 1), CPoint(6, 6));
    EXPECT_NE(CRect(0, 0, 1, 1), CRect(0, 0, 1, 2));

    RECT raw;
    SetRect(&raw, 1, 2, 3, 4);
    EXPECT_TRUE(EqualRect(&raw, CRect(1, 2, 3, 4)));
    EXPECT_TRUE(PtInRect(&raw, POINT{1, 2}));
    EXPECT_FALSE(PtInRect(&raw, POINT{3, 3}));
}

TEST(Colour, RgbLayoutAndAccessors) {
    // Red sits in the lowest byte and blue in the third, so the hex value reads in the reverse of
    // the argument order.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
    EXPECT_EQ(RGB(255, 0, 0), 0x000000FFu);
    EXPECT_EQ(RGB(0, 0, 255), 0x00FF0000u);
    const COLORREF c = 0x00ABCDEF;
    EXPECT_EQ(GetRValue(c), 0xEF);
    EXPECT_EQ(GetGValue(c), 0xCD);
    EXPECT_EQ(GetBValue(c), 0xAB);
}

TEST(MulDivTable, RoundsHalfAwayFromZero) {
    // The product is formed in more than 32 bits, so INT_MAX * 2 / 2 still works; only the
    // quotient has to fit an int. Both a zero divisor and a quotient that is too large return -1,
    // which a caller cannot tell from a true result of -1.
    struct {
        int a, b, c, want;
    } cases[] = {
        {10, 1, 4, 3},      // 2.5 -> 3
        {-10, 1, 4, -3},    // -2.5 -> -3
        {10, -1, 4, -3},    // -2.5 -> -3
        {10, 1, -4, -3},    // -2.5 -> -3
        {-10, -1, -4, -3},  // -2.5 -> -3
        {9, 1, 4, 2},       // 2.25 -> 2
        {11, 1, 4, 3},      // 2.75 -> 3
        {-9, 1, 4, -2},     // -2.25 -> -2
        {7, 1, 2, 4},       // 3.5 -> 4
        {10, 1, 7, 1},      // 1.43 -> 1
        {11, 1, 7, 2},      // 1.57 -> 2
        {0, 5, 3, 0},
        {5, 5, 0, -1},                     // divide by zero
        {100000, 100000, 10, 1000000000},  // 64-bit product
        {100000, 100000, 1, -1},           // overflow
        {INT_MAX, 2, 2, INT_MAX},
        {1000, 10, 9, 1111},  // 1111.1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
    }
    // This variant drops the fraction, so 2.5 becomes 2, and its result may exceed an int, as
    // 3333333333 does.
    EXPECT_EQ(ly::MulDivTrunc(10, 1, 4), 2);
    EXPECT_EQ(ly::MulDivTrunc(-10, 1, 4), -2);
    EXPECT_EQ(ly::MulDivTrunc(100000, 100000, 3), 3333333333);
}

TEST(WinTypes, WordHelpers) {
    EXPECT_EQ(LOWORD(0x12345678u), 0x5678);
    EXPECT_EQ(HIWORD(0x12345678u), 0x1234);
    EXPECT_EQ(LOBYTE(0x1234), 0x34);
    EXPECT_EQ(HIBYTE(0x1234), 0x12);
    EXPECT_EQ(MAKELONG(0x5678, 0x1234), 0x12345678);
    EXPECT_EQ(MAKEWORD(0x34, 0x12), 0x1234);
    // As a WORD, -5 is 0xFFFB. The getter must sign-extend it, or a negative coordinate would come
    // back as 65531.
    const LPARAM lp = MAKELPARAM(static_cast<WORD>(-5), 7);
    EXPECT_EQ(GET_X_LPARAM(lp), -5);
    EXPECT_EQ(GET_Y_LPARAM(lp), 7);
    static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(WORD) == 2 &&
                  sizeof(LPARAM) == sizeof(void*));
}

}  // namespace
