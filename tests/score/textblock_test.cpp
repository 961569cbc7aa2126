/*
 * Checks the lines of a text block through editing and through its record. Edits with a line
 * number that does not exist leave the block alone, and what Save writes must come back equal from
 * Load.
 */
#include <gtest/gtest.h>

#include "score/textblock.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/record_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TextBlock, SplittingAndJoiningLines) {
    TextBlock block;
    block.Init("Allegro", 2);
    block.InsertLineBreak(3, 0);
    ASSERT_EQ(block.lines.size(), 2u);
    EXPECT_EQ(block.lines[0], "All");
    EXPECT_EQ(block.lines[1], "egro");
    block.JoinLines(0);
    EXPECT_EQ(block.lines, std::vector<std::string>{"Allegro"});
    block.JoinLines(0);  // no line after the last: nothing
    EXPECT_EQ(block.lines.size(), 1u);
}

// The accented letter takes two bytes in UTF-8. A break after one byte would cut it in half, so
// position 1 has to mean byte 2 here.
TEST(TextBlock, PositionsCountCharacters) {
    TextBlock block;
    block.Init("\xC3\xA9t\xC3\xA9", 0);  // "été"
    block.InsertLineBreak(1, 0);
    EXPECT_EQ(block.lines[0], "\xC3\xA9");
    EXPECT_EQ(block.lines[1], "t\xC3\xA9");
    block.InsertLineBreak(10, 1);  // beyond the end: an empty line after it
    EXPECT_EQ(block.lines.size(), 3u);
    EXPECT_EQ(block.lines[2], "");
    block.InsertLineBreak(0, 7);  // no such line
    EXPECT_EQ(block.lines.size(), 3u);
}

TEST(TextBlock, EmptinessAndLines) {
    TextBlock block;
    EXPECT_TRUE(block.IsEmpty());
    block.lines.clear();
    EXPECT_TRUE(block.IsEmpty());
    block.lines = {"", "x"};
    EXPECT_FALSE(block.IsEmpty());
    block.SetLine("y", 1);
    block.SetLine("z", 5);
    EXPECT_EQ(block.lines, (std::vector<std::string>{"", "y"}));
}

// Numbers are stored in two bytes, high byte first: the style, the number of lines, then a length
// in bytes before each line.
TEST(TextBlock, Record) {
    TextBlock block;
    RecordWriter w;
    block.Save(w);
    EXPECT_EQ(lytest::Written(w), (Bytes{0, 0, 0, 1, 0, 0}));  // style 0, one line of length 0

    block.lines = {"ab", "c"};
    block.styleIndex = 0x8001;
    RecordWriter w2;
    block.Save(w2);
    const Bytes bytes{0x80, 0x01, 0, 2, 0, 2, 'a', 'b', 0, 1, 'c'};
    EXPECT_EQ(lytest::Written(w2), bytes);
    gridtest::BodyReader reader(bytes);
    TextBlock back;
    back.Load(*reader);
    EXPECT_EQ(back, block);
    EXPECT_EQ(back.styleIndex, 0x8001);  // unsigned
}

// The head claims 65535 lines while the data holds one. Loading has to stop when the data ends,
// and not create lines by the claimed count.
TEST(TextBlock, ALineCountBeyondTheRecordMakesNoMoreLinesThanItHolds) {
    gridtest::BodyReader reader(Bytes{0, 0, 0xFF, 0xFF, 0, 1, 'a'});
    TextBlock back;
    back.Load(*reader);
    EXPECT_LE(back.lines.size(), 2u);
    EXPECT_EQ(back.lines[0], "a");
}

}  // namespace
