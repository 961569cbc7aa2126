// The reader's tables as shipped, and lines of text drawn in fonts they were not trained on read
// back character for character.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/recognition/text_sample.h"

namespace text_sample_test {

// Checks that the text tables load and that sample lines are read back from their pictures. Each
// line gets a fresh reader, and the edit distance between what it read and the expected text feeds
// a roman or an italic total. The accuracy limits apply to those totals after the loop, so a poor
// line can be offset by others, while the italic-word check holds line by line.
TEST(TextTables, TheShippedTablesPassTheirCheck) {
    EXPECT_TRUE(DefaultTextTables().loaded);
    EXPECT_NE(DefaultTextTables().classWeight[0], 0.0);
}

TEST(TextSample, LinesInFontsNotTrainedOnAreReadBack) {
    const std::vector<lytest::TextSampleLine> lines = lytest::TextSampleLines();
    ASSERT_EQ(lines.size(), 20u);
    int right[2] = {}, all[2] = {};
    for (const lytest::TextSampleLine& line : lines) {
        const auto page = lytest::ReadPbm(lytest::TextSampleFolder() + line.file);
        ASSERT_TRUE(page) << line.file;
        CTextReader reader;
        lytest::ReadTextPicture(*page, &reader);
        const std::string read = lytest::ReadText(reader);
        // Capped at the text's length so that a line never adds a negative count: 13 edits against
        // 10 characters give 0 right, not -3.
        const int wrong = std::min<int>(lytest::EditDistance(read, line.text), line.text.size());
        right[line.italic] += static_cast<int>(line.text.size()) - wrong;
        all[line.italic] += static_cast<int>(line.text.size());
        std::printf("%s %s: \"%s\"\n", line.file.c_str(), line.italic ? "italic" : "roman", read.c_str());
        int italicWords = 0;
        for (const CTextChar& w : reader.Words()) italicWords += w.IsItalic();
        if (line.italic)
            EXPECT_GE(2 * italicWords, static_cast<int>(reader.Words().size())) << line.file;
        else
            EXPECT_EQ(italicWords, 0) << line.file;
    }
    const double roman = 100.0 * right[0] / all[0], italic = 100.0 * right[1] / all[1];
    std::printf("character accuracy: %.1f %% roman, %.1f %% italic\n", roman, italic);
    EXPECT_GE(roman, 97.0);
    EXPECT_GE(italic, 93.0);
}

}  // namespace text_sample_test
