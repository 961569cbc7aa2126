// The letter verifiers, the italic and e/c classifiers and the reader's table file.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "recognition/text/glyph_classifiers.h"
#include "recognition/text/text_tables.h"

namespace text_glyph_classifiers_test {

// A feature vector of 183 zeros with the given features set.
struct Features {
    Features(std::initializer_list<std::pair<int, double>> set) : v(183) {
        for (auto [k, value] : set) v.Set(k, value);
    }
    // The braced pairs go in left to right, so a pair that repeats an index replaces the earlier
    // value.
    CVector v;
};

// Each row feeds a guess and a feature vector to the verifier, which returns either the guess
// unchanged or its correction. Rows come in groups per letter, so the values on both sides of a
// decision stand together, such as aspect 15 against 14.9 for "o".
TEST(LetterVerifier, RewritesTheLookAlikesItKnows) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> features;
        const char* guess;
        const char* result;
    } cases[] = {
        // an all-zero vector fails every discriminant with a positive bias
        {"o failing D_o, aspect 15", {{0, 15}}, "o", "0"},
        {"o failing D_o, aspect 14.9", {{0, 14.9}}, "o", "o"},
        {"o holding D_o", {{68, -10}}, "o", "Q"},
        {"r failing D_r, right edge 4 and 3", {{143, 4}, {150, 3}}, "r", "L"},
        {"r failing D_r, right edge 4 and 3.5", {{143, 4}, {150, 3.5}}, "r", "r"},
        {"r holding D_r", {{7, -10}}, "r", "T"},
        {"m failing D_m1", {{151, 200}}, "m", ""},
        {"m holding D_m1, D_m2 and D_m3a", {}, "m", "m"},
        {"b: both D_b1 and D_b2 fail", {{67, 10}}, "b", "h"},
        {"b: only D_b2 fails", {{65, 10}}, "b", "b"},
        {"h holding D_h", {}, "h", "b"},
        {"n failing D_n", {}, "n", "n"},
        {"n holding D_n", {{174, 20}}, "n", "H"},
        {"l holding D_l", {}, "l", "I"},
        {"a holding D_a", {}, "a", "J"},
        {"d failing D_d1, D_d2 and D_d3b", {}, "d", "d"},
        {"y holding D_y1 but not D_y2", {}, "y", "y"},
        {"w failing D_w1", {}, "w", "w"},
        {"c holding D_c", {}, "c", "L"},
        {"x is not verified", {{0, 15}}, "x", "x"},
        {"A is not verified", {}, "A", "A"},
    };
    for (const Case& c : cases) {
        // A fresh vector for each row keeps the features of one case out of the next.
        CVector f(183);
        for (auto [k, value] : c.features) f.Set(k, value);
        // No row guesses "e": that letter also depends on the e/c table, which the next test
        // passes in explicitly.
        EXPECT_EQ(VerifyLetter(f, c.guess), c.result) << c.what;
    }
}

TEST(LetterVerifier, TheEcClassifierTurnsAnEIntoACOnClassOne) {
    // The constant and threshold stay at their defaults; only the arrays are replaced, so the
    // score can be worked out by hand.
    LinearTwoClassTable table = DefaultTextTables().glyphEC;
    table.scale.assign(kGlyphECInputs, 1);
    table.offset.assign(kGlyphECInputs, 0);
    table.weight.assign(kGlyphECInputs, 0);
    // With every other weight at 0 the score follows feature 0 alone and crosses the threshold at
    // (0.664 + 0.6049) / 0.1, about 12.69, between the two vectors below.
    table.weight[0] = 0.1;  // input 0 is feature 0
    Features round({{0, 13}});
    Features flat({{0, 12}});
    // 0.1 x 13 - 0.6049 = 0.695 >= 0.664: e; 0.1 x 12 - 0.6049 = 0.595: c
    EXPECT_EQ(VerifyLetter(round.v, "e", table), "e");
    EXPECT_EQ(VerifyLetter(flat.v, "e", table), "c");
}

// The last argument of the classifier selects what it writes: 0 the class, 1 the score, 2 the
// weights, 3 a plain zero.
TEST(LinearTwoClass, MissingInputsTakeTheirMeanAndTheThresholdIsClassTwo) {
    LinearTwoClassTable t;
    t.scale = {0.5, 0.1};
    t.offset = {1, 0};
    t.mean = {0.25, 0.75};
    t.weight = {2, -1};
    // The constant is subtracted from the weighted sum, so -0.5 raises each score by 0.5.
    t.constant = -0.5;
    t.threshold = 1;
    // -9999 marks a missing input. Its mean enters the sum as it stands, without scale and offset:
    // the first input counts as 0.25, not as 0.5 x 0.25 - 1 = -0.875.
    const double missing[] = {-9999, -9999};
    double score = 0;
    ClassifyLinearTwoClass(t, missing, &score, 1);
    EXPECT_DOUBLE_EQ(score, 2 * 0.25 - 0.75 + 0.5);
    const double given[] = {4, 5};  // inputs 0.5 x 4 - 1 = 1 and 0.5
    ClassifyLinearTwoClass(t, given, &score, 1);
    EXPECT_DOUBLE_EQ(score, 2 - 0.5 + 0.5);
    double cls = 0;
    const double atThreshold[] = {2.5, 0};  // 2 x 0.25 + 0.5 = 1
    ClassifyLinearTwoClass(t, atThreshold, &cls, 0);
    EXPECT_EQ(cls, 2.0);
    // 0.5 x 2.4 - 1 = 0.2, so the score is 2 x 0.2 + 0.5 = 0.9, just under the threshold.
    const double below[] = {2.4, 0};
    ClassifyLinearTwoClass(t, below, &cls, 0);
    EXPECT_EQ(cls, 1.0);
    // This mode writes one value per input, so the output needs room for both weights.
    double weights[2] = {};
    ClassifyLinearTwoClass(t, given, weights, 2);
    EXPECT_EQ(weights[0], 2);
    EXPECT_EQ(weights[1], -1);
    // cls still holds 1 from the class call, so the check shows that 0 is really written.
    ClassifyLinearTwoClass(t, given, &cls, 3);
    EXPECT_EQ(cls, 0);
}

TEST(ItalicClassifier, EveryInputMissingGivesTheMeansPlusTheConstant) {
    LinearTwoClassTable table = DefaultTextTables().italic;
    // The zero scales must not touch the means: if they did, the first score would shrink to the
    // constant alone.
    table.scale.assign(kItalicInputs, 0);
    table.offset.assign(kItalicInputs, 0);
    // This is the table's constant with its sign turned, because the score subtracts it.
    double expected = 0.6070705549545742;
    for (int j = 0; j < kItalicInputs; ++j) {
        table.mean[j] = 0.001 * j;
        // The weights cycle through -1, 0 and 1, and each mean differs, so a mean paired with the
        // wrong weight would generally shift the sum.
        table.weight[j] = (j % 3) - 1;
        expected += table.weight[j] * table.mean[j];
    }
    std::vector<double> missing(kItalicInputs, -9999);
    double score = 0;
    ClassifyItalicLinear(missing.data(), &score, 1, table);
    EXPECT_NEAR(score, expected, 1e-12);
    // zero scales make every input 0: the score is the constant 0.607, above the threshold 0.321
    EXPECT_EQ(FeedCharClassifier(CVector(183), table), 1);
    table.constant = -0.3;  // 0.3 < 0.321: upright
    // The result is an italic flag, 1 or 0, not the class number 2 or 1.
    EXPECT_EQ(FeedCharClassifier(CVector(183), table), 0);
}

// Each selection maps a classifier input to its feature index. The e/c classifier takes 174 of the
// 183 features, the italic one 182, leaving out only feature 146.
TEST(TextTables, InputSelections) {
    const int* ec = GlyphECInputFeatures();
    EXPECT_EQ(ec[0], 0);
    EXPECT_EQ(ec[3], 3);
    EXPECT_EQ(ec[4], 5);  // 4 left out
    EXPECT_EQ(ec[173], 182);
    const int* italic = ItalicInputFeatures();
    EXPECT_EQ(italic[145], 145);
    EXPECT_EQ(italic[146], 147);
    EXPECT_EQ(italic[181], 182);
}

TEST(TextTables, TheFileRoundTripsAndRefusesDamage) {
    TextReaderTables t;
    for (int i = 0; i < kTextFeatures; ++i) t.featureScale[i] = 1.0 / (i + 1);
    t.classBias[52] = -3.25;
    // Weights lie in rows of 53 classes per feature, so this is the last of the 183 x 53 = 9699
    // entries. Values at the ends of the arrays expose a block read at a shifted position.
    t.classWeight[182 * 53 + 52] = 1.30999;
    t.classRange[52 * kTextRangeRow + 365] = 64;
    t.markRange[10 * kTextRangeRow] = -7;
    t.italic.weight[181] = 0.5;
    t.glyphEC.mean[173] = 0.48111874761359286;
    const std::vector<std::uint8_t> bytes = WriteTextTables(t);
    // 8 + 5 x 4 + (2 x 183 + 53 + 9699 + 4 x 182 + 4 x 174) x 8 + 64 x 366 x 4 + 4
    EXPECT_EQ(bytes.size(), 28u + 11542u * 8 + 23424u * 4 + 4);
    TextReaderTables back;
    std::string error;
    // The comparisons below mean nothing after a failed read, so the test stops here.
    ASSERT_TRUE(ReadTextTables(bytes, &back, &error)) << error;
    EXPECT_TRUE(back.loaded);
    EXPECT_EQ(back.featureScale[2], 1.0 / 3);
    EXPECT_EQ(back.classBias[52], -3.25);
    EXPECT_EQ(back.classWeight[182 * 53 + 52], 1.30999);
    EXPECT_EQ(back.classRange[52 * kTextRangeRow + 365], 64);
    EXPECT_EQ(back.markRange[10 * kTextRangeRow], -7);
    EXPECT_EQ(back.italic.weight[181], 0.5);
    EXPECT_EQ(back.glyphEC.mean[173], 0.48111874761359286);
    // The byte count covers four arrays per classifier but no constant or threshold, so these two
    // must keep the values the tables start with.
    EXPECT_EQ(back.italic.constant, -0.6070705549545742);
    EXPECT_EQ(back.glyphEC.threshold, 0.6640543158714792);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> bad;
    bad.push_back({"empty", {}});
    auto damaged = bytes;
    // Byte 5000 lies among the stored doubles, past the name and counts, so the length and header
    // still look right.
    damaged[5000] ^= 1;
    bad.push_back({"a changed byte", damaged});
    auto shorter = bytes;
    shorter.pop_back();
    bad.push_back({"one byte short", shorter});
    auto renamed = bytes;
    renamed[0] = 'X';
    bad.push_back({"another name", renamed});
    auto recounted = bytes;
    // Byte 8 is the first after the eight-byte name and belongs to the feature count, 183 in a
    // good file.
    recounted[8] = 184;
    bad.push_back({"another feature count", recounted});
    for (const Case& c : bad) {
        TextReaderTables untouched;
        // Clearing the message keeps one case's error from satisfying the check for the next.
        error.clear();
        EXPECT_FALSE(ReadTextTables(c.bytes, &untouched, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(untouched.loaded);
    }
}

// The writer stores the NaN and a sum that matches it, so the refusal has to come from checking
// the values themselves; the message text confirms that reason.
TEST(TextTables, ANonNumberIsRefusedEvenWithARightSum) {
    TextReaderTables t;
    t.classBias[0] = std::numeric_limits<double>::quiet_NaN();
    TextReaderTables back;
    std::string error;
    EXPECT_FALSE(ReadTextTables(WriteTextTables(t), &back, &error));
    EXPECT_NE(error.find("not a number"), std::string::npos);
}

}  // namespace text_glyph_classifiers_test
