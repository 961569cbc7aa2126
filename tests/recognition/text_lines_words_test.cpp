// The character reader's text lines and words: joining characters into lines, the lines'
// statistics and queries, word gaps, look-alike fixes and word lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/text/text_reader.h"

namespace text_lines_words_test {

CTextChar Char(const char* text, int left, int top, int right, int bottom, int status = 1) {
    CTextChar c;
    c.text = text;
    c.second = text;
    c.left = left;
    c.top = top;
    c.right = right;
    c.bottom = bottom;
    c.status = status;
    return c;
}

// Letters 10 wide and 20 high on the baseline y = 20, one at each left edge.
std::vector<CTextChar> Letters(const std::string& text, const std::vector<int>& lefts) {
    std::vector<CTextChar> chars;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::string t(1, text[i]);
        chars.push_back(Char(t.c_str(), lefts[i], 0, lefts[i] + 10, 20));
    }
    return chars;
}

std::vector<std::string> WordTexts(const CTextReader& reader) {
    std::vector<std::string> texts;
    for (const CTextChar& w : reader.Words()) texts.push_back(w.text);
    return texts;
}

struct Reader {
    explicit Reader(std::vector<CTextChar> chars) : reader(TextReaderTables()) {
        reader.Chars() = std::move(chars);
        reader.BuildLines();
        reader.DropGroupsWithoutLetters();
    }
    // Words with the gap means of every line set to G0 and G1.
    void Words(double g0, double g1) {
        for (CTextLine& line : reader.Lines()) line.g0 = g0, line.g1 = g1;
        Words();
    }
    void Words() {
        reader.BuildWords();
        reader.GroupWordsByLine();
    }
    CTextReader reader;
};

TEST(TextLines, AnEmptyListBuildsNothing) {
    CTextReader reader{TextReaderTables()};
    reader.BuildLinesAndWords();
    EXPECT_TRUE(reader.Lines().empty());
    EXPECT_TRUE(reader.Words().empty());
    EXPECT_TRUE(reader.WordLines().empty());
    EXPECT_EQ(reader.LineHeight(1), 0);
    EXPECT_EQ(reader.LineStartY(1), -1);
}

TEST(TextLines, OnlyAcceptedCharactersStartLinesAndOthersAreDropped) {
    Reader r({Char(" ", 0, 0, 10, 20), Char("a", 12, 0, 22, 20, -1), Char("b", 30, 0, 40, 20)});
    ASSERT_EQ(r.reader.Lines().size(), 1u);
    ASSERT_EQ(r.reader.Chars().size(), 1u);
    EXPECT_EQ(r.reader.Chars()[0].text, "b");
    EXPECT_EQ(r.reader.Chars()[0].lineId, 1);
    EXPECT_EQ(r.reader.Chars()[0].lineRank, 101);
}

TEST(TextLines, FarCharactersStartANewLineAndLinesAreOrderedByBaseline) {
    // "a" low on the page, "b" higher but right of it, "c" 1005 pixels right of "a"
    Reader r({Char("a", 0, 100, 10, 120), Char("b", 20, 0, 30, 20), Char("c", 1015, 100, 1025, 120)});
    ASSERT_EQ(r.reader.Lines().size(), 3u);
    const auto& chars = r.reader.Chars();
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].text, "b");
    EXPECT_EQ(chars[0].lineRank, 101);
    EXPECT_EQ(chars[1].text, "a");  // "a" and "c" keep creation order on the same baseline
    EXPECT_EQ(chars[1].lineRank, 102);
    EXPECT_EQ(chars[2].text, "c");
    EXPECT_EQ(chars[2].lineRank, 103);
}

TEST(TextLines, OfTwoFittingLinesTheOneOverlappingAtLeastHalfAsMuchWins) {
    struct Case {
        int top, bottom, line;
    } cases[] = {{7, 27, 2}, {2, 22, 1}};
    for (const Case& c : cases) {
        // line 1 from "a" at rows 0..20; "b" at rows 14..34 fits it not and starts line 2
        Reader r({Char("a", 0, 0, 10, 20), Char("b", 12, 14, 22, 34), Char("c", 24, c.top, 34, c.bottom)});
        ASSERT_EQ(r.reader.Lines().size(), 2u);
        for (const CTextChar& ch : r.reader.Chars())
            if (ch.text == "c") EXPECT_EQ(ch.lineId, c.line) << c.top;
    }
}

TEST(TextLines, HeightAndGapClusters) {
    CTextLine line(Char("-", 0, 0, 10, 2));
    line.AddHeight(7);  // 7 and less are ignored
    EXPECT_EQ(line.hi, 0);
    line.AddHeight(20);
    line.AddHeight(10);
    EXPECT_EQ(line.lo, 10);
    EXPECT_EQ(line.nLo, 2);  // taken as the low mean, then added to it
    line.AddHeight(22);      // nearer the high mean
    EXPECT_EQ(line.hi, 21);
    EXPECT_EQ(line.nHi, 2);
    line.AddHeight(40);  // farther than the clusters lie apart: the two merge into the low one
    EXPECT_EQ(line.lo, 15);
    EXPECT_EQ(line.nLo, 4);
    EXPECT_EQ(line.hi, 40);
    EXPECT_EQ(line.nHi, 1);

    line.AddGap(5);
    line.AddGap(5);
    EXPECT_EQ(line.g1, 5);
    EXPECT_EQ(line.nLarge, 2);
    line.AddGap(2);
    EXPECT_EQ(line.g0, 2);
    EXPECT_EQ(line.nSmall, 2);

    // through AddChar: a gap of 30 is entered as 20; a character 7 high adds no height
    CTextLine words(Char("a", 0, 0, 10, 20));
    CTextChar b = Char("b", 40, 0, 50, 20), x = Char("x", 52, 13, 58, 20);
    words.AddChar(b);
    words.AddChar(x);
    EXPECT_EQ(words.g1, 20);
    EXPECT_EQ(words.g0, 2);
    EXPECT_EQ(words.hi, 20);
    EXPECT_EQ(words.nHi, 1);
    EXPECT_EQ(words.right, 58);
    EXPECT_EQ(words.meanHeight, 15);  // (20 x 2 + 7) / 3
}

TEST(TextLines, ALineOfDashesIsRejected) {
    Reader r({Char("a", 0, 100, 10, 120), Char("-", 2, 8, 12, 10), Char("-", 14, 8, 24, 10),
              Char("b", 14, 100, 24, 120), Char("-", 26, 8, 36, 10), Char("-", 38, 8, 48, 10)});
    ASSERT_EQ(r.reader.Lines().size(), 2u);
    const auto& chars = r.reader.Chars();
    ASSERT_EQ(chars.size(), 6u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chars[i].text, "-");
        EXPECT_EQ(chars[i].status, -1);
    }
    EXPECT_EQ(chars[4].status, 1);
    r.Words();
    EXPECT_EQ(WordTexts(r.reader), std::vector<std::string>{"ab"});
}

TEST(TextLines, SmallHighAndLowStrokesBecomeApostropheAndComma) {
    struct Case {
        CTextChar stroke;
        const char* text;
    } cases[] = {
        {Char("l", 28, 0, 30, 8), "'"},    // nearer the line's top than its middle
        {Char("l", 28, 26, 30, 34), ","},  // nearer the bottom
        {Char("i", 28, 0, 28, 8), "'"},    // one pixel wide: no division by zero
        {Char("l", 28, 0, 38, 8), "l"},    // not narrow enough
        {Char("l", 28, 11, 30, 19), "l"},  // in the middle
    };
    for (const Case& c : cases) {
        CTextLine line(Char("A", 0, 0, 12, 30));
        CTextChar b = Char("b", 14, 0, 26, 30), stroke = c.stroke;
        line.AddChar(b);
        line.AddChar(stroke);
        EXPECT_EQ(stroke.text, c.text) << c.stroke.top << " " << c.stroke.right;
    }
}

TEST(TextLines, HeightStartAndBaseline) {
    Reader r({Char("x", 0, 40, 12, 60), Char("A", 14, 30, 28, 60), Char("y", 30, 40, 42, 66),
              Char("n", 44, 40, 56, 61)});
    ASSERT_EQ(r.reader.Lines().size(), 1u);
    const CTextLine& line = r.reader.Lines()[0];
    EXPECT_EQ(r.reader.LineHeight(line.id), 30);  // the capital's height
    EXPECT_EQ(r.reader.LineStartY(line.id), 40);
    EXPECT_EQ(line.base1.x, 6);
    EXPECT_EQ(line.base2.x, 50);  // "y" descends and sets no point
    EXPECT_DOUBLE_EQ(line.BaselineAt(28), 60.5);
    EXPECT_DOUBLE_EQ(line.BaselineAt(-1), 60);
    CTextLine single(Char("a", 0, 0, 10, 20));
    EXPECT_FALSE(single.HasPoint2());
    EXPECT_DOUBLE_EQ(single.BaselineAt(500), 20);  // no second point: point 1's y
    EXPECT_EQ(single.EstimateHeight(), 21);        // 20 x 1.029 + 0.2 = 20.78
    single.Reset();
    EXPECT_EQ(single.GetStart().x, 0);  // the box's corner
    EXPECT_EQ(single.GetStart().y, 0);
}

TEST(TextWords, DigitsTurnOsIntoZerosAndUnreadableWordsAreDropped) {
    struct Case {
        std::string text;
        std::vector<int> lefts;
        std::vector<std::string> words;
    } cases[] = {
        {"1o5", {0, 12, 24}, {"105"}},
        {"aOo", {0, 12, 24}, {"aOo"}},  // no digit
        {"o", {0}, {"o"}},
        {"ab", {0, 12}, {"ab"}},
    };
    for (const Case& c : cases) {
        Reader r(Letters(c.text, c.lefts));
        r.Words(3, 12);
        EXPECT_EQ(WordTexts(r.reader), c.words) << c.text;
    }
    // full stops alone are dropped, a dash alone is kept
    std::vector<CTextChar> chars = Letters("ab", {0, 12});
    chars.push_back(Char(".", 40, 17, 43, 20));
    chars.push_back(Char(".", 45, 17, 48, 20));
    chars.push_back(Char("-", 70, 10, 76, 12));
    Reader r(chars);
    r.Words(3, 12);
    EXPECT_EQ(WordTexts(r.reader), (std::vector<std::string>{"ab", "-"}));
}

TEST(TextWords, TheGapRule) {
    struct Case {
        double g0, g1;
        int gap;
        int words;
    } cases[] = {
        {3, 12, 13, 2},  {3, 12, 5, 1}, {3, 12, 9, 1},
        {3, 12, 10, 2},  {2, 4, 30, 1},  // clusters closer than 3: one word whatever the gaps
        {10, 20, 19, 2},                 // |20 - 19| = 1 is below |19 - 10| - 3 = 6
        {10, 20, 14, 1},                 // 6 is not below 1
    };
    for (const Case& c : cases) {
        Reader r(Letters("ab", {0, 10 + c.gap}));
        r.Words(c.g0, c.g1);
        EXPECT_EQ(static_cast<int>(r.reader.Words().size()), c.words) << c.g0 << " " << c.g1 << " " << c.gap;
    }
}

TEST(TextWords, RejectedCharactersNeitherJoinNorSplit) {
    std::vector<CTextChar> chars = Letters("ab", {0, 15});
    chars.insert(chars.begin() + 1, Char("x", 11, 0, 13, 20, -1));
    Reader r(chars);
    // the rejected mark joined the line without changing it
    r.Words(3, 12);
    ASSERT_EQ(r.reader.Words().size(), 1u);
    EXPECT_EQ(r.reader.Words()[0].text, "ab");
    EXPECT_EQ(r.reader.Words()[0].left, 0);
    EXPECT_EQ(r.reader.Words()[0].right, 25);
}

TEST(TextWords, TheFirstWordStartsAtTheFirstAcceptedCharacter) {
    Reader r(Letters("xab", {0, 12, 24}));
    r.reader.Chars()[0].status = -1;
    r.Words(3, 12);
    ASSERT_EQ(r.reader.Words().size(), 1u);
    EXPECT_EQ(r.reader.Words()[0].text, "ab");
    EXPECT_EQ(r.reader.Words()[0].left, 12);
}

TEST(TextWords, ItalicWordsAndWordLines) {
    CTextChar five = Char("abcde", 0, 0, 50, 20), four = Char("abcd", 0, 0, 40, 20);
    five.italicCount = 3;
    four.italicCount = 2;
    EXPECT_TRUE(five.IsItalic());
    EXPECT_FALSE(four.IsItalic());

    std::vector<CTextChar> chars = Letters("abcd", {0, 30, 60, 90});
    chars[0].italicCount = 1;
    chars.push_back(Char("e", 0, 100, 10, 120));
    std::stable_sort(chars.begin(), chars.end(),
                     [](const CTextChar& a, const CTextChar& b) { return a.left < b.left; });
    Reader r(chars);
    r.Words(3, 12);
    ASSERT_EQ(r.reader.WordLines().size(), 2u);
    EXPECT_EQ(r.reader.WordLines()[0].GetText(), "a b c d ");
    EXPECT_EQ(r.reader.WordLines()[0].words[0].italicCount, 1);
    EXPECT_EQ(r.reader.WordLines()[0].right, 10);  // the first word's box
    EXPECT_EQ(r.reader.WordLines()[1].GetText(), "e ");
    CTextWordLine empty;
    EXPECT_EQ(empty.GetText(), "");
}

TEST(TextWords, MarksOnAndOffTheBaseline) {
    struct Case {
        CTextChar mark;
        const char* text;
    } cases[] = {
        {Char("-", 24, 17, 30, 19), "_"},  // within its height of the baseline y = 20
        {Char("-", 24, 9, 30, 11), "-"},
        {Char(".", 24, 17, 27, 20), "."},
        {Char(".", 24, 9, 27, 12), " "},  // floating at mid-height
    };
    for (const Case& c : cases) {
        std::vector<CTextChar> chars = Letters("ab", {0, 12});
        chars.push_back(c.mark);
        chars.push_back(Letters("c", {34})[0]);
        Reader r(chars);
        r.Words(2, 4);
        ASSERT_EQ(r.reader.Words().size(), 1u);
        EXPECT_EQ(r.reader.Words()[0].text, std::string("ab") + c.text + "c") << c.mark.top;
    }
}

TEST(TextWords, LowLettersAreCapitalsOnALineOfCapitals) {
    // "o" as high as the capitals beside it on a line with five capitals
    Reader r(Letters("ABEFoG", {0, 12, 24, 36, 48, 60}));
    r.Words(2, 4);
    ASSERT_EQ(r.reader.Words().size(), 1u);
    EXPECT_EQ(r.reader.Words()[0].text, "ABEFOG");
}

}  // namespace text_lines_words_test
