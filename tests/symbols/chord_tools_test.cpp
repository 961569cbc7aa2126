// Which palette tools a chord takes in the insert and delete-by-group modes.
#include <gtest/gtest.h>

#include <cstdint>

#include "symbols/stem.h"

namespace {

TEST(ChordTools, AChordTakesTheToolsOfItsModeAndOnlyDotsItCanStillTakeOrLose) {
    constexpr std::uint32_t kInsert = 0x10, kDelete = 0x40, kSelect = 0x100, kHidden = 0x10000;
    struct Case {
        std::uint32_t flags;
        int tool;
        int dots;
        bool accepted;
    };
    const Case cases[] = {
        {kInsert, 16400, 0, true},       {kInsert, 16409, 0, true},  {kInsert, 16434, 0, true},
        {kInsert, 16446, 0, true},       {kInsert, 16498, 0, true},  {kInsert, 16561, 0, true},
        {kInsert, 16422, 0, false},      {kInsert, 16447, 0, false}, {kInsert, 0, 0, false},
        {kInsert | kHidden, 0, 0, true}, {kInsert, 16432, 5, true},  {kInsert, 16433, 6, false},
        {kInsert, 16564, 0, false},      {kInsert, 16415, 0, false}, {kDelete, 0, 0, true},
        {kDelete, 16408, 0, true},       {kDelete, 16409, 0, false}, {kDelete, 16432, 0, false},
        {kDelete, 16433, 1, true},       {kDelete, 16439, 0, false}, {kDelete, 16564, 0, false},
        {kSelect, 16447, 0, true},       {0, 16403, 0, false},
    };
    for (const Case& c : cases) {
        CStemChunk chord(1, 4, c.dots);
        EXPECT_EQ(chord.AcceptsTool(c.flags, c.flags, c.tool), c.accepted)
            << std::hex << c.flags << std::dec << " " << c.tool << " " << c.dots;
    }
}

TEST(ChordTools, InDeleteModeAChordTakesAnArticulationToolOnlyWhileItCarriesThatMark) {
    constexpr std::uint32_t kDelete = 0x40;
    using A = StemArticulations;
    struct Case {
        int tool;
        int field;  // the byte set on the chord, -1 for none
        std::uint8_t value;
        bool accepted;
    };
    const Case cases[] = {
        {16434, -1, 0, false},
        {16434, A::kStaccato, 255, true},
        {16434, A::kAccent, 1, false},  // another mark
        {16435, A::kTenuto, 1, true},
        {16437, A::kAccent, 255, true},
        {16438, A::kSoftAccent, 1, true},
        {16441, A::kMordent, 255, true},
        {16442, A::kInvertedMordent, 1, true},
        {16442, A::kMordent, 1, false},
        {16548, A::kTurn, 255, true},
        {16443, A::kTremolo, 4, true},  // whatever the strokes
        {16446, A::kTremolo, 1, true},
        {16549, A::kBowing, 254, true},  // whichever bow
        {16550, A::kBowing, 255, true},
        {16516, A::kSforzato, 1, false},  // sforzato and sforzando stay
        {16517, A::kSforzato, 2, false},
    };
    for (const Case& c : cases) {
        CStemChunk chord(1, 4, 0);
        A block = chord.GetArticulations();
        if (c.field >= 0) block.bytes[std::size_t(c.field)] = c.value;
        chord.SetArticulations(block);
        EXPECT_EQ(chord.AcceptsTool(kDelete, kDelete, c.tool), c.accepted) << c.tool << " " << c.field;
    }
}

}  // namespace
