/*
 * Pins the conversions between note values, ticks and tempo rates, including dots, out-of-range
 * values, truncation and large rates.
 */
#include <gtest/gtest.h>

#include "score/tempochange.h"

namespace {

// Each dot adds half of the previous addition: 16384 + 8192 + 4096 = 28672. With 40 dots the
// additions run out at 32767, and values below 1 count as a quarter.
TEST(TempoConversions, BeatUnitTicks) {
    const struct {
        int value, dots;
        std::int32_t ticks;
    } table[] = {
        {4, 0, 16384},  {4, 1, 24576}, {4, 2, 28672},  {3, 0, 32768}, {3, 1, 49152},
        {1, 0, 131072}, {2, 0, 65536}, {5, 0, 8192},   {6, 1, 6144},  {18, 0, 1},
        {18, 3, 1},     {0, 0, 16384}, {-3, 1, 24576}, {19, 0, 0},    {4, 40, 32767},
    };
    for (const auto& row : table)
        EXPECT_EQ(ly::BeatUnitTicks(row.value, row.dots), row.ticks) << row.value << " " << row.dots;
}

TEST(TempoConversions, QuarterTempos) {
    EXPECT_EQ(ly::NoteValueToTicks(3, 0, 60), 120);  // half = 60
    EXPECT_EQ(ly::NoteValueToTicks(4, 1, 60), 90);   // dotted quarter = 60
    EXPECT_EQ(ly::NoteValueToTicks(3, 1, 40), 120);
    EXPECT_EQ(ly::QuarterRateToNoteValueRate(90, 3, 1), 30);
    // 100 * 16384 / 24576 is 66.67.
    EXPECT_EQ(ly::QuarterRateToNoteValueRate(100, 4, 1), 66);  // truncated
    EXPECT_EQ(ly::QuarterRateToNoteValueRate(100, 19, 0), 0);  // no length: no division
    EXPECT_EQ(ly::NoteValueToTicks(1, 0, 65535), 524280);      // no overflow
}

}  // namespace
