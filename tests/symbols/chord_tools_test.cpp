// Which palette tools a chord takes in the insert and delete-by-group modes.
#include <gtest/gtest.h>

#include <cstdint>

#include "score/chunk.h"
#include "symbols/stem.h"
#include "tests/symbols/symbol_fixture.h"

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
        EXPECT_EQ(chord.AcceptsTool(0, c.flags, c.tool), c.accepted)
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

// One convention for every symbol's tool test: the edit-mode word comes as MODE, and EXTRA holds
// only the tool test's own force bit. A mode word given as EXTRA is not read as a mode; the force
// bit finds chords, rests, clefs and signatures, but passes over note heads and slices.
TEST(ChordTools, EverySymbolReadsTheModeFromTheModeWordAndOnlyTheForceFromExtra) {
    constexpr std::uint32_t kInsert = 0x10, kDelete = 0x40;
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CStemChunk* chord = s.AddChord(slice, 4, {symtest::Own(2)});
    CRestChunk* rest = s.AddRest(s.AddSlice(s.Measure(0, 0), 0x4000), 4);
    CClefChunk* clef = s.AddClef(s.Measure(0, 1), 0, 1);
    CKeySignatureChunk* key = s.AddKey(s.Measure(0, 1), 2, 128);
    CTimeSignatureChunk* time = s.AddTime(1, 3, 4);
    ASSERT_TRUE(chord && rest && clef && key && time);
    struct Case {
        const char* name;
        const CChunk* chunk;
        std::uint32_t mode;
        int tool;
        bool forced;
    };
    const Case cases[] = {
        {"chord", chord, kInsert, 16403, true},
        {"rest", rest, kInsert, 16423, true},
        {"head", chord->GetNotes()[0], kInsert, 16416, false},
        {"slice", s.AddSlice(s.Measure(0, 0), 0x6000), kInsert, 16403, false},
        {"clef", clef, kDelete, 16448, true},
        {"key", key, kInsert, 16485, true},
        {"time", time, kDelete, 16475, true},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.chunk->AcceptsTool(0, c.mode, c.tool)) << c.name;
        EXPECT_FALSE(c.chunk->AcceptsTool(c.mode, 0, c.tool)) << c.name;
        EXPECT_EQ(c.chunk->AcceptsTool(ly::kToolForce, 0, 0), c.forced) << c.name;
    }
}

}  // namespace
