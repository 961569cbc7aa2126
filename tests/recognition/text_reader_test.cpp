// The character reader: small-box tests, classification with its range checks and punctuation
// fall-backs, splitting of touching characters and the marks along a region's border.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/text/text_reader.h"
#include "tests/recognition/text_glyph_image.h"

namespace text_reader_test {

using lytest::BlockImage;

std::string Texts(const CTextReader& reader) {
    std::string s;
    for (const CTextChar& c : reader.Chars()) s += c.text + "|";
    return s;
}

// Tables in which only class C scores (1), its feature 0 lying in MIN0..MAX0 and every other
// feature anywhere; no mark fits anything.
TextReaderTables OnlyClass(char c, int min0, int max0) {
    TextReaderTables t;
    const int j = CTextReader::CharToClass(c);
    t.classBias[j] = -1;
    for (int k = 1; k < kTextFeatures; ++k) {
        t.classRange[j * kTextRangeRow + k] = -1000;
        t.classRange[j * kTextRangeRow + kTextFeatures + k] = 1000;
    }
    t.classRange[j * kTextRangeRow] = min0;
    t.classRange[j * kTextRangeRow + kTextFeatures] = max0;
    return t;
}

void OpenMark(TextReaderTables* t, char mark) {
    const int m = static_cast<int>(std::string(CTextReader::kMarks).find(mark));
    for (int k = 0; k < kTextFeatures; ++k) {
        t->markRange[m * kTextRangeRow + k] = -1000;
        t->markRange[m * kTextRangeRow + kTextFeatures + k] = 1000;
    }
}

TEST(TextReader, ClassesAndCharacters) {
    EXPECT_EQ(CTextReader::ClassToChar(-1), '_');
    EXPECT_EQ(CTextReader::ClassToChar(0), '0');
    EXPECT_EQ(CTextReader::ClassToChar(10), 'a');
    EXPECT_EQ(CTextReader::ClassToChar(36), 'A');
    EXPECT_EQ(CTextReader::ClassToChar(52), 'Y');
    EXPECT_EQ(CTextReader::ClassToChar(53), '(');
    EXPECT_EQ(CTextReader::ClassToChar(63), '&');
    EXPECT_EQ(CTextReader::CharToClass('Y'), 52);
    EXPECT_EQ(CTextReader::CharToClass('C'), -1);  // not a class
    EXPECT_EQ(CTextReader::CharToClass('('), -1);  // marks are not searched
    EXPECT_EQ(CTextReader::CharToClass('_'), -1);
}

TEST(TextReader, SmallBoxes) {
    CTextReader reader{TextReaderTables()};
    CTextChar scratch;
    auto flat = BlockImage(10, 2, 0, 0, 10, 2);
    EXPECT_EQ(reader.ReadComponent(flat.get(), 100, 50, 109, 51, &scratch), -1);  // bottom - top = 1
    EXPECT_TRUE(reader.Chars().empty());

    auto dot = BlockImage(6, 6, 0, 0, 6, 6);
    EXPECT_EQ(reader.ReadComponent(dot.get(), 200, 50, 205, 55, &scratch), 1);
    ASSERT_EQ(reader.Chars().size(), 1u);
    EXPECT_EQ(reader.Chars()[0].text, ".");
    EXPECT_EQ(reader.Chars()[0].second, ".");
    EXPECT_EQ(reader.Chars()[0].status, 1);
    EXPECT_EQ(reader.Chars()[0].right, 205);

    auto bar = BlockImage(30, 4, 0, 0, 30, 4);
    EXPECT_EQ(reader.ReadComponent(bar.get(), 120, 60, 149, 63, &scratch), 1);
    ASSERT_EQ(reader.Chars().size(), 2u);
    EXPECT_EQ(reader.Chars()[0].text, "-");  // ordered by left edge
    EXPECT_EQ(reader.Chars()[0].left, 120);

    // a small "=": two bars with a gap fill only half the inside of their box
    auto equals = BlockImage(30, 9, 0, 0, 30, 3);
    for (int x = 0; x < 30; ++x)
        for (int y = 6; y < 9; ++y) equals->SetPixel(x, y, 1);
    reader.ReadComponent(equals.get(), 300, 60, 329, 68, &scratch);
    for (const CTextChar& c : reader.Chars())
        if (c.left >= 300) EXPECT_NE(c.text, "-") << Texts(reader);

    // a flat box up to 6 high that is neither dot nor dash is ignored
    auto ring = BlockImage(20, 6, 0, 0, 20, 6);
    for (int x = 2; x < 18; ++x) ring->SetPixel(x, 2, 0), ring->SetPixel(x, 3, 0);
    const size_t before = reader.Chars().size();
    EXPECT_EQ(reader.ReadComponent(ring.get(), 400, 60, 419, 65, &scratch), -1);
    EXPECT_EQ(reader.Chars().size(), before);
}

TEST(TextReader, TallBarsAreDashesOnlyWhenFlatAndFull) {
    CTextReader reader{TextReaderTables()};
    CTextChar scratch;
    auto wide = BlockImage(40, 13, 0, 0, 40, 13);  // 39 x 12
    EXPECT_EQ(reader.ReadComponent(wide.get(), 0, 0, 39, 12, &scratch), 45);
    ASSERT_EQ(reader.Chars().size(), 1u);
    EXPECT_EQ(reader.Chars()[0].text, "-");
    CTextReader narrowReader{TextReaderTables()};
    auto narrow = BlockImage(16, 13, 0, 0, 16, 13);  // 15 / 12 < 1.5
    EXPECT_EQ(narrowReader.ReadComponent(narrow.get(), 0, 0, 15, 12, &scratch), -1);
    ASSERT_EQ(narrowReader.Chars().size(), 1u);
    EXPECT_EQ(narrowReader.Chars()[0].text, " ");
}

TEST(TextReader, NoClassScoringGivesABlankRecordWithTheGuess) {
    CTextReader reader{TextReaderTables()};
    CTextChar scratch;
    auto glyph = BlockImage(11, 21, 0, 0, 11, 21);
    EXPECT_EQ(reader.ReadComponent(glyph.get(), 10, 10, 20, 30, &scratch), -1);
    ASSERT_EQ(reader.Chars().size(), 1u);
    EXPECT_EQ(reader.Chars()[0].text, " ");
    EXPECT_EQ(reader.Chars()[0].second, "_");
    EXPECT_EQ(reader.Chars()[0].status, 1);
}

TEST(TextReader, TallClassesHaveNoUpperAspect) {
    CTextChar scratch;
    auto glyph = BlockImage(11, 21, 0, 0, 11, 21);  // feature 0 = 20
    struct Case {
        char cls;
        std::vector<char> openMarks;
        std::string text;
        int result;
    } cases[] = {
        {'1', {}, "1", 1},           // above its range, accepted
        {'t', {}, " ", -1},          // above its range, refused
        {'t', {'(', '#'}, "(", 53},  // "(" is tried before "#"
        {'t', {'#'}, "#", 61},      {'b', {'$'}, "$", 62},
    };
    for (const Case& c : cases) {
        TextReaderTables t = OnlyClass(c.cls, 0, 10);
        for (char m : c.openMarks) OpenMark(&t, m);
        CTextReader reader(t);
        const int result = reader.ReadComponent(glyph.get(), 0, 0, 10, 20, &scratch);
        ASSERT_EQ(reader.Chars().size(), 1u) << c.cls;
        EXPECT_EQ(reader.Chars()[0].text, c.text) << c.cls;
        EXPECT_EQ(result, c.result) << c.cls;
    }
}

TEST(TextReader, AcceptedCharactersCarryTheRunnerUpAndTheItalicVerdict) {
    TextReaderTables t = OnlyClass('7', 0, 30);
    t.classBias[CTextReader::CharToClass('k')] = -0.5;  // the runner-up
    t.italic.constant = -1;                             // every input 0: score 1, italic
    CTextReader reader(t);
    CTextChar scratch;
    auto glyph = BlockImage(11, 21, 0, 0, 11, 21);
    EXPECT_EQ(reader.ReadComponent(glyph.get(), 0, 0, 10, 20, &scratch), 7);
    ASSERT_EQ(reader.Chars().size(), 1u);
    EXPECT_EQ(reader.Chars()[0].text, "7");
    EXPECT_EQ(reader.Chars()[0].second, "k");
    EXPECT_EQ(reader.Chars()[0].italicCount, 1);
    EXPECT_EQ(reader.RawFeatures().Get(0), 20);
}

TEST(TextReader, TouchingCharactersAreSplitAndAWideRightPartSplitAgain) {
    // three blocks 20 high: 0..25, 35..51 and 60..85; the whole (aspect 2) and the part right of
    // the first cut (35..85, aspect 4) are too flat for the only class, "1" with aspect above 4
    auto image = BlockImage(86, 21, 0, 0, 26, 21);
    for (int y = 0; y < 21; ++y) {
        for (int x = 35; x <= 51; ++x) image->SetPixel(x, y, 1);
        for (int x = 60; x <= 85; ++x) image->SetPixel(x, y, 1);
    }
    CTextReader reader(OnlyClass('1', 5, 30));
    CTextChar scratch;
    EXPECT_EQ(reader.ReadComponent(image.get(), 1000, 500, 1085, 520, &scratch), 1);
    std::string boxes;
    for (const CTextChar& c : reader.Chars())
        boxes += c.text + " " + std::to_string(c.left) + ".." + std::to_string(c.right) + " " +
                 std::to_string(c.top) + ".." + std::to_string(c.bottom) + "|";
    ASSERT_EQ(reader.Chars().size(), 3u) << boxes;
    const int lefts[] = {1000, 1035, 1060}, rights[] = {1034, 1059, 1085};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.Chars()[i].text, "1");
        EXPECT_EQ(reader.Chars()[i].left, lefts[i]);
        EXPECT_EQ(reader.Chars()[i].right, rights[i]);  // the second cut is at the gap, not the middle
        EXPECT_EQ(reader.Chars()[i].top, 500);
        EXPECT_EQ(reader.Chars()[i].bottom, 520);
    }
}

TEST(TextReader, ALeftPartWithoutRowsIsNotRead) {
    // a hairline at the top left and a block at the right: the left part trims to nothing
    auto image = BlockImage(41, 21, 22, 0, 19, 21);
    image->SetPixel(3, 0, 1);
    CTextReader reader(OnlyClass('1', 40, 50));
    CTextChar scratch;
    reader.ReadComponent(image.get(), 0, 0, 40, 20, &scratch);
    for (const CTextChar& c : reader.Chars()) {
        EXPECT_LE(c.top, c.bottom);
        EXPECT_GE(c.left, 21) << Texts(reader);
    }
}

TEST(TextReader, MarksAlongTheRegionBorderAreDropped) {
    CTextReader reader{TextReaderTables()};
    auto add = [&](const char* text, int left, int top, int bottom) {
        CTextChar c;
        c.text = text;
        c.status = 1;
        c.left = left;
        c.right = left + 3;
        c.top = top;
        c.bottom = bottom;
        reader.Chars().push_back(c);
    };
    add("l", 10, 70, 98);    // ends 2 above the bottom edge
    add("t", 20, 70, 98);    // not a border mark
    add("l", 30, 60, 80);    // well inside
    add("-", 40, 102, 103);  // starts 2 below the top edge
    add("I", 50, 150, 160);  // below the region
    reader.SetRegion(0, 100 - 100, 500, 100);
    const std::vector<std::string> texts = {" ", "t", "l", "-", "I"};
    ASSERT_EQ(reader.Chars().size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(reader.Chars()[i].text, texts[i]) << i;
    EXPECT_EQ(reader.Chars()[0].status, -1);
    EXPECT_EQ(reader.Chars()[1].status, 1);
    CTextReader other{TextReaderTables()};
    other.Chars() = reader.Chars();
    other.SetRegion(0, 101, 500, 200);
    EXPECT_EQ(other.Chars()[3].text, " ");  // top 102 <= 101 + 3
    EXPECT_EQ(other.Chars()[4].text, "I");  // neither edge within 3
}

}  // namespace text_reader_test
