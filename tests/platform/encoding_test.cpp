/*
 * Checks conversion between UTF-8, Windows-1252 and UTF-16, and the helpers that cut and count
 * UTF-8 text by character. The first test compares single bytes with a table and a formula kept
 * here, so an error made in both directions can't hide behind a successful round trip. The other
 * tests feed fixed strings, well formed and malformed, and compare exact bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/encoding.h"

namespace {

// The 32 characters of Windows-1252 bytes 0x80..0x9F, as UTF-8.
const char* const kHighRow[32] = {
    "\xE2\x82\xAC", "\xC2\x81",     "\xE2\x80\x9A", "\xC6\x92",     "\xE2\x80\x9E", "\xE2\x80\xA6",
    "\xE2\x80\xA0", "\xE2\x80\xA1", "\xCB\x86",     "\xE2\x80\xB0", "\xC5\xA0",     "\xE2\x80\xB9",
    "\xC5\x92",     "\xC2\x8D",     "\xC5\xBD",     "\xC2\x8F",     "\xC2\x90",     "\xE2\x80\x98",
    "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\xA2", "\xE2\x80\x93", "\xE2\x80\x94",
    "\xCB\x9C",     "\xE2\x84\xA2", "\xC5\xA1",     "\xE2\x80\xBA", "\xC5\x93",     "\xC2\x9D",
    "\xC5\xBE",     "\xC5\xB8",
};

TEST(Cp1252, EveryByteMapsAndRoundTrips) {
    std::string all;
    // The string begins with a zero byte, so the conversions must go by length and not stop at a
    // terminator.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = ly::Cp1252ToUtf8(all);
    EXPECT_TRUE(ly::IsValidUtf8(utf8));
    // Starts as true so that the check below proves the converter clears the flag itself.
    bool lossy = true;
    EXPECT_EQ(ly::Utf8ToCp1252(utf8, &lossy), all);
    EXPECT_FALSE(lossy);

    for (int b = 0; b < 256; ++b) {
        const std::string one = ly::Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
        if (b < 0x80) {
            EXPECT_EQ(one, std::string(1, static_cast<char>(b)));
        } else if (b < 0xA0) {
            EXPECT_EQ(one, kHighRow[b - 0x80]) << b;
        } else {  // Latin-1: U+00A0..U+00FF
            // Two-byte UTF-8 worked out by hand: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
            // 0xA9.
            const std::string want{static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
            EXPECT_EQ(one, want) << b;
        }
    }
    EXPECT_EQ(ly::Cp1252ToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
}

// A well-formed character without a Windows-1252 byte costs one question mark however long it is,
// while the overlong, surrogate and out-of-range sequences cost one for each byte. A question mark
// already in the text is no loss.
TEST(Cp1252, UnrepresentableAndMalformedBecomeQuestionMarks) {
    struct {
        std::string utf8, want;
        bool lossy;
    } cases[] = {
        {"plain", "plain", false},
        {"?", "?", false},
        {"\xE2\x82\xAC 5", "\x80 5", false},
        {"\xCE\xA9", "?", true},  // Greek capital omega
        {"a\xE4\xB8\xAD"
         "b",
         "a?b", true},                            // CJK character
        {"\xF0\x9F\x8E\xB5", "?", true},          // musical note emoji (4 bytes, one character)
        {"\xC5\xA1\xC5\xBE", "\x9A\x9E", false},  // š ž
        {"\x80", "?", true},                      // stray continuation byte
        {"\xC3", "?", true},                      // truncated sequence
        {"\xC0\xAF", "??", true},                 // overlong '/'
        {"\xED\xA0\x80", "???", true},            // surrogate
        {"\xF4\x90\x80\x80", "????", true},       // above U+10FFFF
        {"\xFF"
         "a",
         "?a", true},
    };
    for (const auto& c : cases) {
        // Preset to the opposite of the expected value, so a converter that leaves the flag alone
        // fails in either case.
        bool lossy = !c.lossy;
        EXPECT_EQ(ly::Utf8ToCp1252(c.utf8, &lossy), c.want) << c.utf8;
        EXPECT_EQ(lossy, c.lossy) << c.utf8;
    }
}

TEST(Utf16, ConvertsBothWays) {
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5";
    const std::u16string wide = ly::Utf8ToUtf16(text);
    // The note is U+1F3B5: less 0x10000 that is 0xF3B5, whose upper ten bits give 0xD83C and lower
    // ten 0xDFB5.
    EXPECT_EQ(wide, (std::u16string{u'A', 0x00E9, 0x20AC, 0xD83C, 0xDFB5}));
    EXPECT_EQ(ly::Utf16ToUtf8(wide), text);
    // A high surrogate without its partner becomes U+FFFD, and the x after it must survive.
    EXPECT_EQ(ly::Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
    EXPECT_EQ(ly::Utf8ToUtf16("\xFF"), std::u16string(1, 0xFFFD));
}

}  // namespace

namespace {

TEST(Utf8, PrefixNeverSplitsACharacter) {
    const std::string text =
        "a\xC3\xA9\xE2\x82\xAC"
        "b";  // a é € b: 1+2+3+1 bytes
    // The index is the byte limit: 4 and 5 fall inside the euro sign, which ends at byte 6, so the
    // prefix stays at 3.
    const size_t want[] = {0, 1, 1, 3, 3, 3, 6, 7, 7};
    for (size_t max = 0; max < std::size(want); ++max)
        EXPECT_EQ(ly::Utf8Prefix(text, max).size(), want[max]) << max;
    EXPECT_EQ(ly::Utf8Prefix("\xC3\xA9\x80\x80", 3), "\xC3\xA9\x80");  // stray bytes count singly
    EXPECT_EQ(ly::Utf8Length(text), 4u);
    EXPECT_EQ(ly::Utf8Length("\xFF\xFE"), 2u);
}

}  // namespace
