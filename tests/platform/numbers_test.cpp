/*
 * Pins down the ly number parsers and ClampToInt32 with fixed inputs, mostly at the edges: blanks,
 * signs, prefixes, missing digits and values out of range. Where a parser reports its stopping
 * position, that tells an unreadable text from a real zero. Out-of-range integers are expected to
 * stick at the nearest limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/numbers.h"

namespace {

TEST(Numbers, StrToLTable) {
    struct {
        const char* text;
        // Radix 0 picks the base from the prefix: "0x10" gives 16, "010" gives 8 and "10" gives
        // 10. Radixes 1 and 37 read nothing.
        int radix;
        std::int32_t value;
        // Offset of the first unread character, counting leading blanks and the sign, so "  \t-42"
        // ends at 6. It is 0 when no number was found, even after blanks.
        size_t end;
        // On overflow the remaining digits are still consumed: twenty nines before an x end at 20.
        bool overflow;
    } cases[] = {
        {"12abc", 10, 12, 2, false},
        {"  \t-42", 10, -42, 6, false},
        {"+7 ", 10, 7, 2, false},
        {"", 10, 0, 0, false},
        {"   ", 10, 0, 0, false},
        {"abc", 10, 0, 0, false},
        {"- 5", 10, 0, 0, false},
        {"0", 10, 0, 1, false},
        {"0xyz", 10, 0, 1, false},
        {"ff", 16, 255, 2, false},
        {"0x1F", 16, 31, 4, false},
        {"0x", 16, 0, 1, false},  // the 'x' without a digit is not part of the number
        {"-1A", 16, -26, 3, false},
        {"1a", 10, 1, 1, false},
        {"z", 36, 35, 1, false},
        {"0x10", 0, 16, 4, false},
        {"010", 0, 8, 3, false},
        {"10", 0, 10, 2, false},
        {"1012", 2, 5, 3, false},
        {"2147483647", 10, 2147483647, 10, false},
        {"2147483648", 10, 2147483647, 10, true},
        {"-2147483648", 10, INT32_MIN, 11, false},
        {"-2147483649", 10, INT32_MIN, 11, true},
        {"99999999999999999999x", 10, 2147483647, 20, true},
        {"12", 1, 0, 0, false},  // invalid radix
        {"12", 37, 0, 0, false},
    };
    for (const auto& c : cases) {
        const ly::IntParse p = ly::StrToL(c.text, c.radix);
        EXPECT_EQ(p.value, c.value) << c.text << " radix " << c.radix;
        EXPECT_EQ(p.end, c.end) << c.text << " radix " << c.radix;
        EXPECT_EQ(p.overflow, c.overflow) << c.text;
    }
}

TEST(Numbers, AtoIAndStrToUL) {
    EXPECT_EQ(ly::AtoI(" 25, 3,"), 25);
    EXPECT_EQ(ly::AtoI("x"), 0);
    EXPECT_EQ(ly::AtoI("-0012"), -12);
    EXPECT_EQ(ly::AtoI("5000000000"), INT32_MAX);
    // A nonzero start shows that the call really writes end.
    size_t end = 9;
    EXPECT_EQ(ly::StrToUL("4294967295", 10, &end), 4294967295u);
    EXPECT_EQ(end, 10u);
    // A minus sign wraps modulo 2^32, whereas the next input is too large and is clamped; both
    // happen to give 4294967295.
    EXPECT_EQ(ly::StrToUL("-1"), 4294967295u);
    EXPECT_EQ(ly::StrToUL("4294967296"), 4294967295u);
    EXPECT_EQ(ly::StrToUL("q", 10, &end), 0u);
    EXPECT_EQ(end, 0u);
}

TEST(Numbers, StrToD) {
    size_t end = 0;
    EXPECT_DOUBLE_EQ(ly::StrToD("  2.5cm", &end), 2.5);
    EXPECT_EQ(end, 5u);
    EXPECT_DOUBLE_EQ(ly::AtoF("-1e3"), -1000.0);
    EXPECT_DOUBLE_EQ(ly::AtoF("+.5"), 0.5);
    EXPECT_EQ(ly::StrToD("x", &end), 0.0);
    EXPECT_EQ(end, 0u);
    // Too large a magnitude becomes infinity, too small a one becomes 0.
    EXPECT_TRUE(std::isinf(ly::AtoF("1e999")));
    EXPECT_EQ(ly::AtoF("1e-999"), 0.0);
}

TEST(Numbers, ScanIntsLikeSscanf) {
    struct {
        const char* text;
        // Numbers stored before reading stopped. "7:8:9:10" gives 3 because the array has room for
        // no more.
        int filled;
        int a, b, c;  // starting values 1, 1, 0 are kept for parts not read
    } cases[] = {
        {"2:3:120", 3, 2, 3, 120}, {" 2: 3: 4", 3, 2, 3, 4},  // blanks before a number are skipped
        {"2 :3:4", 1, 2, 1, 0},                               // a blank before the separator ends the reading
        {"5", 1, 5, 1, 0},         {"5:", 1, 5, 1, 0},          {"5:x:7", 1, 5, 1, 0},
        {"", 0, 1, 1, 0},          {"-1:-2:-3", 3, -1, -2, -3}, {"7:8:9:10", 3, 7, 8, 9},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so values from the previous one cannot pass as untouched defaults.
        int v[3] = {1, 1, 0};
        EXPECT_EQ(ly::ScanInts(c.text, ':', v), c.filled) << c.text;
        EXPECT_EQ(v[0], c.a) << c.text;
        EXPECT_EQ(v[1], c.b) << c.text;
        EXPECT_EQ(v[2], c.c) << c.text;
    }
}

}  // namespace

TEST(Numbers, ClampToInt32HoldsTheEnds) {
    EXPECT_EQ(ly::ClampToInt32(0x80000000LL), 0x7FFFFFFF);
    // The minimum is written as a subtraction because 0x80000000 does not fit a 32-bit int; it
    // would be unsigned, and negating it would stay positive.
    EXPECT_EQ(ly::ClampToInt32(-0x80000001LL), -0x7FFFFFFF - 1);
    EXPECT_EQ(ly::ClampToInt32(-0x80000000LL), -0x7FFFFFFF - 1);
    EXPECT_EQ(ly::ClampToInt32(-5), -5);
}
