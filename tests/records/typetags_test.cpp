/*
 * Checks how four-character record tags are packed into integers, how they are ranked for
 * ordering, and which of them count as factory tags. Ranking and factory membership are separate
 * properties, so a tag can have one without the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "records/typetags.h"

namespace {

// Packs the tag from a runtime string without relying on MakeTypeTag. The string needs at least
// four characters, and the casts to an unsigned byte stop characters above 0x7F from spreading
// sign bits into the higher bytes.
TypeTag Tag(const std::string& s) {
    return (TypeTag(std::uint8_t(s[0])) << 24) | (TypeTag(std::uint8_t(s[1])) << 16) |
           (TypeTag(std::uint8_t(s[2])) << 8) | TypeTag(std::uint8_t(s[3]));
}

TEST(TypeTags, TagHoldsFirstCharacterInTopByte) {
    EXPECT_EQ(MakeTypeTag("scor"), 0x73636F72u);
    EXPECT_EQ(MakeTypeTag("ENF "), 0x454E4620u);
    EXPECT_EQ(TypeTagText(0x6D656173u), "meas");
}

TEST(TypeTags, RankTable) {
    // The order is built before the first TypeRank call below.
    BuildTypeTagOrder();
    // Ranks jump from 37 to 42, so the 73 entries reach up to 76. A rank is therefore not an index
    // into a dense list.
    const std::vector<std::pair<const char*, int>> table = {
        {"scor", 0},  {"part", 1},  {"staf", 2},  {"syst", 3},  {"brln", 4},  {"meas", 5},  {"vert", 6},
        {"stem", 7},  {"rest", 8},  {"note", 9},  {"clef", 10}, {"bea~", 11}, {"bea-", 12}, {"temp", 13},
        {"dyns", 14}, {"pedl", 15}, {"brth", 16}, {"fing", 17}, {"slu~", 18}, {"slu-", 19}, {"slu[", 20},
        {"slu]", 21}, {"tie~", 22}, {"tie-", 23}, {"gli~", 24}, {"gli-", 25}, {"dyn~", 26}, {"dyn-", 27},
        {"dyn[", 28}, {"dyn]", 29}, {"cre~", 30}, {"cre-", 31}, {"cre[", 32}, {"cre]", 33}, {"acc~", 34},
        {"acc-", 35}, {"acc[", 36}, {"acc]", 37}, {"al8~", 42}, {"al8-", 43}, {"al8[", 44}, {"al8]", 45},
        {"tri~", 46}, {"tri-", 47}, {"tri[", 48}, {"tri]", 49}, {"tup~", 50}, {"tup-", 51}, {"tup[", 52},
        {"tup]", 53}, {"ped~", 54}, {"ped-", 55}, {"ped^", 56}, {"oss~", 57}, {"oss-", 58}, {"oss[", 59},
        {"oss]", 60}, {"guch", 61}, {"tmsg", 62}, {"kysg", 63}, {"repe", 64}, {"arpg", 65}, {"text", 66},
        {"chpr", 67}, {"kepr", 68}, {"ctrl", 69}, {"bend", 70}, {"meta", 71}, {"sysx", 72}, {"expr", 73},
        {"tre-", 74}, {"tre~", 75}, {"pchg", 76},
    };
    ASSERT_EQ(table.size(), 73u);
    for (const auto& [name, rank] : table) EXPECT_EQ(TypeRank(Tag(name)), rank) << name;
    // Outside the table: the table's size, like "expr".
    for (const char* name : {"temk", "vis~", "xxxx", "EMNF"}) EXPECT_EQ(TypeRank(Tag(name)), 73) << name;
}

// "temk" is a factory tag although it has no rank of its own, while "scor" has rank 0 and is not a
// factory tag.
TEST(TypeTags, FactoryTags) {
    int count = 0;
    for (const char* name :
         {"part", "staf", "syst", "meas", "brln", "vert", "stem", "rest", "note", "clef", "kysg", "tmsg",
          "repe", "arpg", "text", "guch", "temk", "temp", "dyns", "pedl", "brth", "fing", "expr", "chpr",
          "kepr", "ctrl", "bend", "meta", "sysx", "pchg", "bea-", "slu-", "tie-", "gli-", "dyn-", "cre-",
          "acc-", "al8-", "tri-", "tup-", "ped-", "oss-", "tre-", "ped^", "slu[", "slu]", "dyn[", "dyn]",
          "cre[", "cre]", "acc[", "acc]", "al8[", "al8]", "tri[", "tri]", "tup[", "tup]", "oss[", "oss]"}) {
        EXPECT_TRUE(IsFactoryTag(Tag(name))) << name;
        ++count;
    }
    // Guards the list above against a lost or added name; it does not count what IsFactoryTag
    // accepts.
    EXPECT_EQ(count, 60);
    for (const char* name : {"scor", "bea~", "slu~", "tre~", "ped~", "vis~", "xxxx"})
        EXPECT_FALSE(IsFactoryTag(Tag(name))) << name;
}

}  // namespace
