// The grace-note and jump-sign classifiers: the decision rule over the class scores, the labels
// of the two instances, and the layout check of their table file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "recognition/symbols/glyph_classifier.h"
#include "recognition/symbols/glyph_classifier_tables.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/staff_page.h"

namespace glyph_classifier_test {

// A table that reads features 0, 1 and 2 unscaled; class j scores -bias[j] + W[j] . (f0, f1, f2).
GlyphClassifierTable Table(const double (&w)[3][3], std::array<double, 3> bias) {
    GlyphClassifierTable t;
    for (int k = 0; k < 3; ++k) {
        t.scale[k] = 1.0;
        for (int j = 0; j < 3; ++j) t.weights[k * 3 + j] = w[j][k];
    }
    t.bias = bias;
    return t;
}

// A vector of 183 zeros but for its first three values.
struct Features {
    Features(double a, double b, double c) : v(183) {
        v.Set(0, a);
        v.Set(1, b);
        v.Set(2, c);
    }
    CVector v;
};

TEST(GlyphClassifier, DiscriminateTakesTheBestPositiveScoreAndTheLowerIndexOnTies) {
    // identity weights: class j scores f_j - bias_j
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    struct Case {
        const char* what;
        double f[3];
        std::array<double, 3> bias;
        int winner;
        double best;
        int runnerUp;
        char grace;
        char jump;
    } cases[] = {
        {"all below zero", {-1, -2, -0.5}, {0, 0, 0}, -1, 0.0, -1, ' ', '0'},
        {"all exactly zero", {1, 2, 3}, {1, 2, 3}, -1, 0.0, -1, ' ', '0'},
        {"one positive", {0, 0.75, 0}, {0, 0, 0}, 1, 0.75, -1, '1', 'S'},
        {"best last, first second", {0.5, 0.25, 2}, {0, 0, 0}, 2, 2.0, 0, '2', '0'},
        {"best first, then second place taken by the last", {3, 0.5, 1}, {0, 0, 0}, 0, 3.0, 2, '0', 'C'},
        // an equal score does not displace the best; it takes second place above 0
        {"tie between 0 and 1", {1, 1, 0}, {0, 0, 0}, 0, 1.0, 1, '0', 'C'},
        {"tie between 1 and 2, class 0 below", {0, 2, 2}, {0, 0, 0}, 1, 2.0, 2, '1', 'S'},
        {"the bias is subtracted", {1, 1, 1}, {0.5, -1, 2}, 1, 2.0, 0, '1', 'S'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GlyphClassifierTable table = Table(identity, c.bias);
        CGraceNoteClassifier grace(table);
        Features f(c.f[0], c.f[1], c.f[2]);
        double best = -7;
        int runnerUp = -7;
        EXPECT_EQ(grace.Discriminate(f.v, &best, &runnerUp), c.winner);
        EXPECT_DOUBLE_EQ(best, c.best);
        EXPECT_EQ(runnerUp, c.runnerUp);
        EXPECT_DOUBLE_EQ(grace.BestScore(), c.best);
        EXPECT_EQ(grace.RunnerUp(), c.runnerUp);
        const int w = c.winner;
        EXPECT_EQ(w >= 0 ? grace.Label(w) : grace.NoWinnerLabel(), c.grace);
        CJumpSignClassifier jump(table);
        EXPECT_EQ(jump.Discriminate(f.v, &best, &runnerUp), c.winner);
        EXPECT_EQ(w >= 0 ? jump.Label(w) : jump.NoWinnerLabel(), c.jump);
    }
}

TEST(GlyphClassifier, NormalisesWithScaleAndOffsetWithoutClamping) {
    GlyphClassifierTable t;
    t.scale[0] = 0.5;
    t.offset[0] = -0.25;
    t.scale[182] = 0.015625;
    t.weights[0 * 3 + 1] = 1.0;    // class 1 reads feature 0
    t.weights[182 * 3 + 2] = 2.0;  // class 2 reads feature 182
    t.bias = {0, 1, 0};
    CJumpSignClassifier jump(t);
    CVector f(183);
    f.Set(0, 3.0);    // 3 x 0.5 - 0.25 = 1.25, above the training range
    f.Set(182, -64);  // -1, below it
    double best = 0;
    int runnerUp = 0;
    EXPECT_EQ(jump.Discriminate(f, &best, &runnerUp), 1);
    EXPECT_DOUBLE_EQ(jump.Normalised().Get(0), 1.25);
    EXPECT_DOUBLE_EQ(jump.Normalised().Get(182), -1.0);
    EXPECT_DOUBLE_EQ(best, 0.25);
    EXPECT_EQ(runnerUp, -1);  // class 2 scored -2
}

TEST(GlyphClassifier, ClassifyAnswersWithTheInstancesLabels) {
    // Zero weights leave the negated biases: the grace classifier's class 0 scores 3.15 and
    // wins ("0", no grace note); the jump classifier's class 2 scores 2.321 ("0", no sign).
    const GlyphClassifierTables zero;
    CImage ring(20, 22);
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 20; ++x) ring.SetPixel(x, y, x < 3 || x > 16 || y < 3 || y > 18);
    CGraceNoteClassifier grace(zero.grace);
    EXPECT_EQ(grace.Classify(ring), '0');
    EXPECT_NEAR(grace.BestScore(), 3.152806887, 1e-12);
    EXPECT_EQ(grace.RunnerUp(), -1);  // class 1 scored -0.51, class 2 -1.65
    CJumpSignClassifier jump(zero.jump);
    EXPECT_EQ(jump.Classify(ring), '0');
    EXPECT_NEAR(jump.BestScore(), 2.321, 1e-12);
    // a bias that no weight outweighs leaves no winner
    GlyphClassifierTable none = zero.grace;
    none.bias = {1, 1, 1};
    CGraceNoteClassifier silent(none);
    EXPECT_EQ(silent.Classify(ring), ' ');
    // the ring's features were read: its aspect (10 x height / width) is 11
    EXPECT_EQ(silent.Features().Get(0), 11);
}

std::vector<std::uint8_t> SampleFile() {
    GlyphClassifierTables t;
    for (int k = 0; k < 183; ++k) {
        t.grace.scale[k] = 1.0 / (k + 1);
        t.jump.offset[k] = -0.5 * k;
    }
    for (int i = 0; i < 549; ++i) {
        t.grace.weights[i] = 0.001 * i;
        t.jump.weights[i] = -0.002 * i;
    }
    return WriteGlyphClassifierTables(t);
}

TEST(GlyphClassifierTables, RoundTripsAndRefusesAnyOtherLayout) {
    const std::vector<std::uint8_t> good = SampleFile();
    ASSERT_EQ(good.size(), 8u + 6 * 4 + 2 * (183 + 183 + 549 + 3) * 8 + 4);
    GlyphClassifierTables read;
    std::string error;
    ASSERT_TRUE(ReadGlyphClassifierTables(good, &read, &error)) << error;
    EXPECT_TRUE(read.loaded);
    EXPECT_DOUBLE_EQ(read.grace.scale[182], 1.0 / 183);
    EXPECT_DOUBLE_EQ(read.jump.offset[2], -1.0);
    EXPECT_DOUBLE_EQ(read.grace.weights[548], 0.548);
    EXPECT_DOUBLE_EQ(read.jump.weights[1], -0.002);
    EXPECT_DOUBLE_EQ(read.grace.bias[2], 1.64544026);
    EXPECT_DOUBLE_EQ(read.jump.bias[1], 0.76774);
    EXPECT_EQ(WriteGlyphClassifierTables(read), good);

    // the sum is fixed up after a change so that only the tested check can refuse the file
    auto resum = [](std::vector<std::uint8_t>* b) {
        std::uint32_t h = 2166136261u;
        for (size_t i = 0; i + 4 < b->size(); ++i) h = (h ^ (*b)[i]) * 16777619u;
        for (int i = 0; i < 4; ++i) (*b)[b->size() - 4 + i] = static_cast<std::uint8_t>(h >> (8 * i));
    };
    auto setU32 = [](std::vector<std::uint8_t>* b, size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>*)> damage;
        const char* message;
    } cases[] = {
        {"another name", [](auto* b) { (*b)[7] = '2'; }, "not a glyph-classifier table file"},
        {"too short for a header", [](auto* b) { b->resize(20); }, "not a glyph-classifier table file"},
        {"182 features", [&](auto* b) { setU32(b, 12, 182); }, "the table sizes do not match this program"},
        {"548 weights", [&](auto* b) { setU32(b, 24, 548); }, "the table sizes do not match this program"},
        {"4 biases", [&](auto* b) { setU32(b, 28, 4); }, "the table sizes do not match this program"},
        {"one byte more", [&](auto* b) { b->push_back(0), resum(b); }, "the table file has the wrong length"},
        {"one weight byte changed", [](auto* b) { (*b)[500] ^= 1; }, "the table file is damaged"},
        {"a weight that is not a number",
         [&](auto* b) {
             std::memcpy(b->data() + 32 + 8 * 400, &nan, 8);
             resum(b);
         },
         "the table file holds a value that is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bad = good;
        c.damage(&bad);
        GlyphClassifierTables kept;
        kept.grace.scale[5] = 42;
        std::string message;
        EXPECT_FALSE(ReadGlyphClassifierTables(bad, &kept, &message));
        EXPECT_EQ(message, c.message);
        EXPECT_FALSE(kept.loaded);
        EXPECT_EQ(kept.grace.scale[5], 42);
    }
}

TEST(GlyphClassifierTables, TheProgramsOwnTablesPassTheCheck) {
    const GlyphClassifierTables& t = DefaultGlyphClassifierTables();
    EXPECT_TRUE(t.loaded);
    EXPECT_EQ(t.grace.bias, kGraceNoteBias);
    EXPECT_EQ(t.jump.bias, kJumpSignBias);
}

// The shapes above the first stave of an engraved page (a staff size the tables were not trained
// on), cut out by their boxes as the jump-sign search cuts them, answer "S" for the segno, "C" for
// the coda, and "0" for the rehearsal letter, the words and the fermata.
TEST(GlyphClassifier, TellsTheEngravedSegnoAndCodaFromOtherSigns) {
    int code = 0;
    imgtest::ListPtr pages(ly::OpenImageFileBilevel(
        (std::filesystem::path(LYRANO_SOURCE_DIR) / "tests/recognition/data/lily/jump-signs.tif").string(),
        false, &code));
    ASSERT_TRUE(pages);
    const ly::RasterImage* ink = ly::GetImageAt(pages.get(), 0);
    lytest::StaffPage staff(ink);
    ASSERT_TRUE(staff.result());
    ASSERT_GE(staff.count(), 1);
    const StaveRecord& stave = staff.stave(0);
    const int s = stave.spacing, limit = stave.columns[0].y[0] - s / 2;
    const int width = ly::GetImageWidth(ink);
    auto at = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= limit) return 0;
        const std::uint8_t* row = ink->top - static_cast<std::ptrdiff_t>(y) * ink->stride;
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    };
    // the eight-connected shapes above the stave, at least 1.5 spaces high and a space wide
    std::vector<std::pair<int, char>> answers;
    std::vector<char> seen(static_cast<size_t>(width) * limit, 0);
    for (int y0 = 0; y0 < limit; ++y0)
        for (int x0 = 0; x0 < width; ++x0) {
            if (!at(x0, y0) || seen[y0 * width + x0]) continue;
            RECT box{x0, y0, x0, y0};
            std::vector<std::pair<int, int>> stack{{x0, y0}};
            seen[y0 * width + x0] = 1;
            while (!stack.empty()) {
                auto [x, y] = stack.back();
                stack.pop_back();
                box.left = std::min<LONG>(box.left, x), box.right = std::max<LONG>(box.right, x);
                box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (at(x + dx, y + dy) && !seen[(y + dy) * width + x + dx]) {
                            seen[(y + dy) * width + x + dx] = 1;
                            stack.push_back({x + dx, y + dy});
                        }
            }
            const int w = box.right - box.left + 1, h = box.bottom - box.top + 1;
            if (h < 3 * s / 2 || w < s) continue;
            CImage crop(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) crop.SetPixel(x, y, at(box.left + x, box.top + y));
            CJumpSignClassifier jump;
            answers.push_back({box.left, jump.Classify(crop)});
        }
    std::sort(answers.begin(), answers.end());
    std::string read;
    for (auto [x, answer] : answers) read += answer;
    // the segno, the frame and the letter of the rehearsal mark, the coda, and the F of "Fine" (its
    // lower-case letters and the fermata are less than 1.5 spaces high)
    EXPECT_EQ(read, "S00C0");
}

}  // namespace glyph_classifier_test
