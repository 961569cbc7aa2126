/*
 * Checks length conversion between units over a table of cases, and the paper sizes by index,
 * including indexes outside the list.
 */
#include "platform/units.h"

#include <gtest/gtest.h>

namespace {

TEST(Units, ConvertLengthTable) {
    struct Case {
        double value;
        int from, to;
        // Dots are counted per the other unit of the pair: 2 inches at 300 give 600, and 0.5
        // metres at 11811 give 5905.5, unrounded.
        double resolution, expected;
    };
    const Case cases[] = {
        {2, kUnitInches, kUnitMetres, 0, 0.0508},
        {300, kUnitDots, kUnitInches, 300, 1},
        {1, kUnitMetres, kUnitInches, 0, 39.37007874015748},
        {2, kUnitInches, kUnitDots, 300, 600},
        {11811, kUnitDots, kUnitMetres, 11811, 1},  // a resolution per metre
        {0.5, kUnitMetres, kUnitDots, 11811, 5905.5},
        {7.25, kUnitDots, kUnitDots, 0, 7.25},
        {3, kUnitInches, 5, 300, 0},
        {3, 7, kUnitInches, 300, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ConvertLength(c.value, c.from, c.to, c.resolution), c.expected)
            << c.value << " " << c.from << "->" << c.to;
}

TEST(Units, PaperSizes) {
    const double sizes[][2] = {{8.5, 11}, {8.284, 11.716}, {8.5, 14}, {8.5, 11}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(GetPaperWidthInches(i), sizes[i][0]) << i;
        EXPECT_DOUBLE_EQ(GetPaperHeightInches(i), sizes[i][1]) << i;
    }
    // An index past either end gives 0.
    EXPECT_EQ(GetPaperWidthInches(4), 0.0);
    EXPECT_EQ(GetPaperHeightInches(-1), 0.0);
}

}  // namespace
