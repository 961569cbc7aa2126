/*
 * Checks how a lyric syllable is written to record bytes, read back from them and joined with
 * another syllable. Whole byte lists are compared, so a change in field order or width fails here.
 */
#include <gtest/gtest.h>

#include "records/recordstream.h"
#include "score/lyric_syllable.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/record_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Written(const LyricSyllable& s) {
    RecordWriter w;
    s.Write(w);
    return lytest::Written(w);
}

TEST(LyricSyllable, Records) {
    EXPECT_EQ(Written(LyricSyllable()), (Bytes{0x01}));
    // Without text the separator and the verse are dropped: one byte, the same as a default
    // syllable.
    EXPECT_EQ(Written(LyricSyllable("", '-', 3)), (Bytes{0x01}));
    // Flag 0, verse 2, separator 0x2D, then a two-byte length with the high byte first, then the
    // letters.
    EXPECT_EQ(Written(LyricSyllable("ab", '-', 2)), (Bytes{0x00, 0x02, 0x2D, 0x00, 0x02, 'a', 'b'}));
    EXPECT_EQ(Written(LyricSyllable("la", '_', 1)), (Bytes{0x00, 0x01, '_', 0x00, 0x02, 'l', 'a'}));
}

TEST(LyricSyllable, ReadingBack) {
    gridtest::BodyReader reader(Bytes{0x00, 0x02, 0x2D, 0x00, 0x02, 'a', 'b', 0x01});
    LyricSyllable s;
    s.Read(*reader);
    EXPECT_EQ(s, LyricSyllable("ab", '-', 2));
    EXPECT_FALSE(s.empty);
    // An empty record sets only the empty flag.
    s.Read(*reader);
    EXPECT_TRUE(s.empty);
    EXPECT_EQ(s.text, "ab");
    EXPECT_EQ(s.separator, '-');
    EXPECT_EQ(s.verse, 2);
    EXPECT_FALSE((*reader).HasError());
}

TEST(LyricSyllable, AppendRules) {
    LyricSyllable a, b;
    EXPECT_FALSE(a.Append(b));  // both empty

    LyricSyllable hold("Glo", '-', 1);
    EXPECT_TRUE(hold.Append(LyricSyllable()));  // the other empty: nothing changes
    EXPECT_EQ(hold, LyricSyllable("Glo", '-', 1));

    LyricSyllable empty;
    LyricSyllable other("ri", '-', 2);
    // The constructor does not take a width, so it is set by hand to show that Append copies it
    // too.
    other.width = 40;
    EXPECT_TRUE(empty.Append(other));  // this empty: a copy of the other
    EXPECT_EQ(empty, other);
    EXPECT_EQ(empty.width, 40);

    EXPECT_TRUE(hold.Append(LyricSyllable("ri", ' ', 1)));  // joined, the other's separator
    EXPECT_EQ(hold.text, "Glori");
    EXPECT_EQ(hold.separator, ' ');
}

}  // namespace
