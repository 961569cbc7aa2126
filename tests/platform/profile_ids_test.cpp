/*
 * Exercises profile access through string resource numbers. A number leads to a text of three
 * lines, giving section, key and default, and the value is then read or written under that section
 * and key in the ordinary profile. The tests that write put a memory profile in place first, so no
 * settings file is touched. They also check through the functions that take names that both ways
 * reach the same value.
 */
#include "platform/profile_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/profile.h"

namespace {

constexpr UINT kWindowRect = 63511;    // "Settings\nWindowRect\n0"
constexpr UINT kZoomWndFlags = 296;    // "Settings\nZoomWndFlags\n65796"
constexpr UINT kMissing = 0xFFFFFF0u;  // no such string

TEST(ProfileById, EntryIsSplitAtLineFeeds) {
    ly::ProfileEntry e;
    ASSERT_TRUE(SplitProfileEntry(kZoomWndFlags, e));
    EXPECT_EQ(e.section, "Settings");
    EXPECT_EQ(e.key, "ZoomWndFlags");
    EXPECT_EQ(e.defaultText, "65796");
    EXPECT_FALSE(SplitProfileEntry(kMissing, e));
}

// Reading starts at the last character and stops at the first one that is not a digit; a minus
// sign there negates the number. So "1-2" reads 2, meets the sign and gives -2, while "7x" stops
// at once and gives 0.
TEST(ProfileById, DefaultTextIsReadFromTheRight) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"-12", -12}, {"12", 12}, {"0", 0}, {"", 0}, {"65796", 65796}, {"1-2", -2}, {"x7", 7}, {"7x", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ly::ParseProfileDefault(c.text), c.value) << c.text;
}

TEST(ProfileById, IntTakesTheDefaultUntilWritten) {
    ly::ScopedMemoryProfile profile;
    EXPECT_EQ(GetProfileIntById(kZoomWndFlags), 65796u);
    EXPECT_TRUE(WriteProfileIntById(kZoomWndFlags, -5));
    // The function returns an unsigned number, so a negative setting has to be cast back.
    EXPECT_EQ(static_cast<int>(GetProfileIntById(kZoomWndFlags)), -5);
    EXPECT_EQ(GetProfileInt("Settings", "ZoomWndFlags", 0), static_cast<unsigned>(-5));
    EXPECT_EQ(GetProfileIntById(kMissing), 0u);
    EXPECT_FALSE(WriteProfileIntById(kMissing, 1));
}

TEST(ProfileById, RectIsFourSigned16BitValues) {
    ly::ScopedMemoryProfile profile;
    RECT r{};
    // The default text of this entry does not count as a rectangle, so the call reports failure
    // until one is written.
    EXPECT_FALSE(GetProfileRectById(kWindowRect, r));
    // Each side is stored as two bytes, low byte first: -20 is FFEC and becomes EC FF, 800 is 0320
    // and becomes 20 03, and 12345 loses its top digit and becomes 45 23.
    ASSERT_TRUE(WriteProfileRectById(kWindowRect, RECT{-20, 10, 800, 0x12345}));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(GetProfileBinary("Settings", "WindowRect", bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xEC, 0xFF, 0x0A, 0x00, 0x20, 0x03, 0x45, 0x23}));
    ASSERT_TRUE(GetProfileRectById(kWindowRect, r));
    EXPECT_EQ(r.left, -20);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 0x2345);  // cut to 16 bits

    // A value shorter than a rectangle counts as none.
    const std::uint8_t shortValue[] = {1, 2, 3};
    ASSERT_TRUE(WriteProfileBinaryById(kWindowRect, shortValue, sizeof shortValue));
    EXPECT_FALSE(GetProfileRectById(kWindowRect, r));
}

TEST(ProfileById, BinaryCopiesAtMostTheBufferSize) {
    ly::ScopedMemoryProfile profile;
    std::uint8_t buffer[4] = {9, 9, 9, 9};
    EXPECT_FALSE(GetProfileBinaryById(kWindowRect, buffer, sizeof buffer));
    const std::uint8_t value[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(WriteProfileBinaryById(kWindowRect, value, sizeof value));
    // Six bytes are stored and room for three is offered: the call succeeds with the first three,
    // and the 9 left in the last place shows that nothing was written beyond them.
    ASSERT_TRUE(GetProfileBinaryById(kWindowRect, buffer, 3));
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[3], 9);
}

}  // namespace
