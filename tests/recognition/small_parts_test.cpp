// Fits of value sequences, fuzzy scoring, shape moments and the recognition exceptions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "recognition/driver/fuzzy_score.h"
#include "recognition/driver/shape_moments.h"
#include "recognition/driver/value_fits.h"
#include "recognition/symbols/loc_exc.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/run_list_check.h"

namespace small_parts_test {

// The samples are rounded to whole numbers and the first stands at x = 1, so the fits can only
// come near the coefficients: at i = 1 the line gives 29.5, stored as 30. Neither sequence reaches
// zero, which would end it early.
TEST(ValueFits, LineAndParabolaRecoverTheirCoefficients) {
    std::vector<std::int16_t> line, bow;
    for (int i = 1; i <= 40; ++i) {
        line.push_back(static_cast<std::int16_t>(std::lround(-0.5 * i + 30)));
        bow.push_back(static_cast<std::int16_t>(std::lround(0.04 * i * i - 1.1 * i + 25)));
    }
    double m = 0, q = 0, a = 0, b = 0, c = 0, residual = -1;
    EXPECT_EQ(FitLineToValues(line.data(), 40, 4, &m, &q, &residual), 40);
    EXPECT_NEAR(m, -0.5, 0.01);
    EXPECT_NEAR(q, 30, 0.3);
    EXPECT_LT(residual, 0.3);
    EXPECT_EQ(FitParabolaToValues(bow.data(), 40, 4, &a, &b, &c, &residual), 40);
    EXPECT_NEAR(a, 0.04, 0.002);
    EXPECT_NEAR(b, -1.1, 0.08);
    EXPECT_NEAR(c, 25, 0.6);
    EXPECT_LT(residual, 0.3);
}

// The values 5 to 12 stand at x = 1 to 8, which is exactly y = x + 4. The three 40s behind the
// zero would tilt the line if they were read, so the exact slope and intercept show that they are
// not.
TEST(ValueFits, TheSequenceEndsAtItsFirstZeroAndNeedsEnoughPoints) {
    std::vector<std::int16_t> values = {5, 6, 7, 8, 9, 10, 11, 12, 0, 40, 40, 40};
    double m = 0, q = 0, a = 0, b = 0, c = 0, residual = 0;
    EXPECT_EQ(FitLineToValues(values.data(), 12, 4, &m, &q, &residual), 8);
    EXPECT_NEAR(m, 1.0, 1e-9);
    EXPECT_NEAR(q, 4.0, 1e-9);
    EXPECT_NEAR(residual, 0.0, 1e-12);
    EXPECT_EQ(FitLineToValues(values.data(), 12, 5, &m, &q, &residual), 0);          // 8 < 2 x 5
    // The length passed raises the least number of points to 40 / 4 + 2 = 12, while the zero still
    // ends the sequence after 8. Keep that zero in the vector, as the length given is more than it
    // holds.
    EXPECT_EQ(FitParabolaToValues(values.data(), 40, 4, &a, &b, &c, &residual), 0);  // 8 < 40 / 4 + 2
    // With a minimum of 0 the count test lets one point through (1 is not less than 2 x 0), so the
    // refusal comes from the equations themselves.
    const std::int16_t flat[] = {3, 0};
    EXPECT_EQ(FitLineToValues(flat, 2, 0, &m, &q, &residual), 0);  // one point: singular
}

// The membership starts at -1, which no case expects, so a row the scorer passes over shows up in
// the comparison.
FuzzyRow Row(double weight, double a, double b, double p, double q, double value) {
    return FuzzyRow{weight, a, b, p, q, value, -1};
}

// The last row is no feature but the place of the result: its own weight and bounds do not count,
// as the 9s of the first case show, and the score is written to its value and membership as well
// as returned.
TEST(FuzzyScore, MembershipsAndWeightedMean) {
    // Support runs from a to b and the plateau from p to q. With 0, 10, 2, 8 a value of 1 gives (1
    // - 0) / (2 - 0) = 0.5 and a value of 9 gives (10 - 9) / (10 - 8) = 0.5. Weighted 1, 1 and 2
    // with the plateau's 1, the mean is 2.5 / 4 = 0.625.
    struct Case {
        const char* what;
        std::vector<FuzzyRow> rows;
        double score;
        std::vector<double> memberships;
    } cases[] = {
        {"no feature", {Row(9, 9, 9, 9, 9, 9)}, 0, {}},
        {"plateau and slopes",
         {Row(1, 0, 10, 2, 8, 5), Row(1, 0, 10, 2, 8, 1), Row(2, 0, 10, 2, 8, 9), Row(0, 0, 0, 0, 0, 0)},
         (1 + 0.5 + 2 * 0.5) / 4,
         {1, 0.5, 0.5}},
        {"outside the support",
         {Row(1, 0, 10, 2, 8, -0.1), Row(1, 0, 10, 2, 8, 10.5), Row(0, 0, 0, 0, 0, 0)},
         0,
         {0, 0}},
        {"rectangular: a bound counts as inside",
         {Row(1, 2, 6, 2, 6, 2), Row(1, 2, 6, 2, 6, 6), Row(1, 2, 6, 2, 6, 6.01), Row(0, 0, 0, 0, 0, 0)},
         2.0 / 3,
         {1, 1, 0}},
        {"degenerate slope gives a half",
         {Row(1, 1, 10, 1.000001, 8, 1.0000005), Row(1, 0, 9, 2, 8.999999, 8.9999995), Row(0, 0, 0, 0, 0, 0)},
         0.5,
         {0.5, 0.5}},
        {"all weights zero", {Row(0, 0, 10, 2, 8, 5), Row(0, 0, 0, 0, 0, 0)}, 0, {1}},
        {"negative weights enter both sums",
         {Row(-1, 0, 10, 2, 8, 5), Row(3, 0, 10, 2, 8, 1), Row(0, 0, 0, 0, 0, 0)},
         (-1 + 3 * 0.5) / 2.0,
         {1, 0.5}},
    };
    // The cases are not const because the call writes into their rows; the checks after it read
    // those results.
    for (auto& c : cases) {
        const int n = static_cast<int>(c.rows.size());
        EXPECT_DOUBLE_EQ(FuzzyScore(c.rows.data(), n), c.score) << c.what;
        EXPECT_DOUBLE_EQ(c.rows[n - 1].value, c.score) << c.what;
        EXPECT_DOUBLE_EQ(c.rows[n - 1].membership, c.score) << c.what;
        for (std::size_t i = 0; i < c.memberships.size(); ++i)
            EXPECT_DOUBLE_EQ(c.rows[i].membership, c.memberships[i]) << c.what << " row " << i;
    }
}

// The moments of an L-shaped mark with a tail, and of its mirror image, in a 40 x 30 box.
struct Moments {
    // The entries hu[0] to hu[4] hold the roots numbered 2 to 6.
    double sum, hu[5];
};

// Mirroring takes column 10 to x = 39 and column 49 to x = 0, so both shapes fill the same box and
// one call of Compute serves for either.
Moments Measure(bool mirrored) {
    imgtest::ImagePtr ink = imgtest::Make(ly::kImageBilevel, 60, 50, [mirrored](int r, int c) {
        if (c < 10 || c >= 50 || r < 10 || r >= 40) return 0;
        const int x = mirrored ? 49 - c : c - 10, y = r - 10;
        // The bar takes x 0 to 5, the foot y 25 to 29 and the stub x 21 to 24 down to y 11. The
        // shape has to stay lopsided, since the test below wants every root clearly above zero.
        return (x < 6 || y > 24 || (x > 20 && x < 25 && y < 12)) ? 1 : 0;
    });
    lytest::RunPage page(ink.get());
    CShapeMoments moments(&page.rle());
    moments.Compute(10, 10, 50, 40);
    return {moments.GetSum(),
            {moments.Hu2Root(), moments.Hu3Root(), moments.Hu4Root(), moments.Hu5Root(), moments.Hu6Root()}};
}

// A reflection turns the sign of the moments that are odd in x, such as M11 and M30. The sum and
// the roots must not show it.
TEST(ShapeMoments, AShapeAndItsMirrorHaveTheSameInvariantRoots) {
    const Moments a = Measure(false), b = Measure(true);
    EXPECT_GT(a.sum, 0.01);
    EXPECT_NEAR(a.sum, b.sum, 1e-9);
    for (int k = 0; k < 5; ++k) {
        EXPECT_GT(a.hu[k], 1e-6) << k;
        EXPECT_NEAR(a.hu[k], b.hu[k], 1e-9) << k;
    }
}

TEST(ShapeMoments, NoInkOrANarrowBoxGivesZeros) {
    imgtest::ImagePtr ink =
        imgtest::Make(ly::kImageBilevel, 30, 30, [](int r, int c) { return r >= 20 && c >= 10; });
    lytest::RunPage page(ink.get());
    CShapeMoments moments(&page.rle());
    // One object takes all three boxes in turn, so each call also has to clear what the one before
    // left behind.
    for (int box : {0, 1, 2}) {
        if (box == 0) moments.Compute(0, 0, 10, 10);    // paper only
        if (box == 1) moments.Compute(12, 12, 12, 25);  // empty
        if (box == 2) moments.Compute(15, 0, 16, 30);   // one pixel wide, with ink
        EXPECT_EQ(
            moments.M20 + moments.M02 + moments.M11 + moments.M30 + moments.M03 + moments.M12 + moments.M21,
            0)
            << box;
        EXPECT_EQ(moments.GetSum(), 0) << box;
        EXPECT_EQ(moments.Hu2Root() + moments.Hu2RootSqrt() + moments.Hu3Root() + moments.Hu4Root() +
                      moments.Hu5Root() + moments.Hu6Root(),
                  0)
            << box;
    }
    // This is the count of the last box: column 15 has ink in rows 20 to 29. The ink is counted
    // even though the box is too narrow for moments.
    EXPECT_EQ(moments.inkCount, 10);
}

TEST(ShapeMoments, ASquareIsCentredAndRoundAboutItsCentre) {
    imgtest::ImagePtr ink = imgtest::Make(ly::kImageBilevel, 20, 20,
                                          [](int r, int c) { return r >= 4 && r < 16 && c >= 4 && c < 16; });
    lytest::RunPage page(ink.get());
    CShapeMoments moments(&page.rle());
    moments.Compute(0, 0, 20, 20);
    EXPECT_EQ(moments.inkCount, 144);
    // Half the diagonal of the 20 x 20 box, sqrt(20^2 + 20^2) / 2 = 14.14, is the unit of length;
    // second moments are divided by its square, 200.
    const double scale = std::sqrt(800.0) / 2;
    EXPECT_NEAR(moments.centroidX, -0.5 / scale, 1e-12);  // pixel offsets -6..5 about 10
    EXPECT_NEAR(moments.Hu2Root(), 0, 1e-12);
    EXPECT_NEAR(moments.Hu2Root(), moments.Hu2RootSqrt(), 1e-15);
    // mu20 of 12 equal columns at offsets -6.. 5: variance (12^2 - 1) / 12, scaled
    EXPECT_NEAR(moments.mu20, (144 - 1) / 12.0 / (scale * scale), 1e-12);
    // A square spreads equally in both directions, so the sum is twice mu20, about 0.119.
    EXPECT_NEAR(moments.GetSum(), 2 * moments.mu20, 1e-12);
}

// The numbers stand in brackets, separated by commas without spaces. The cases keep std::string
// copies, so each text outlives the temporary exception it came from.
TEST(LocExc, TextsFormatTheirFields) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {CLocExc_NoEmptyStem().GetText(), "CLocExc_NoEmptyStem"},
        {CLocExc_BadStaveParams().GetText(), "CLocExc_BadStaveParams"},
        {CLocExc_BadStaveParamsTrBuf().GetText(), "CLocExc_BadStaveParamsTrBuf"},
        {CLocExc_BadStaveParamsCut().GetText(), "CLocExc_BadStaveParamsCut"},
        {CLocExc_NoStemsInBeam().GetText(), "CLocExc_NoStemsInBeam"},
        {CLocExc_NoMemory().GetText(), "CLocExc_NoMemory"},
        {CLocExc_BadRect(1, 2, 3, 4).GetText(), "CLocExc_BadRect(1,2,3,4)"},
        {CLocExc_BadRect(-5, 0, 7, -1).GetText(), "CLocExc_BadRect(-5,0,7,-1)"},
        {CLocExc_NotRecognizedBeam().GetText(), "CLocExc_NotRecognizedBeam"},
        {CLocExc_NoEmptyNoteTry().GetText(), "CLocExc_NoEmptyNoteTry"},
        {CLocExc_NoEmptyNote().GetText(), "CLocExc_NoEmptyNote"},
        {CLocExc_NoTakenNote().GetText(), "CLocExc_NoTakenNote"},
        {CLocExc_BadNum(-1).GetText(), "CLocExc_BadNum(-1)"},
        {CLocExc_BadNumStem(256).GetText(), "CLocExc_BadNumStem(256)"},
        {CLocExc_BadNumStave(64).GetText(), "CLocExc_BadNumStave(64)"},
        {CLocExc_BadNumNote(16).GetText(), "CLocExc_BadNumNote(16)"},
        {CLocExc_BadStaveParamsTrBufNum(11).GetText(), "CLocExc_BadStaveParamsTrBufNum(11)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// The exceptions are thrown as pointers and whoever catches one deletes it. CLocExc_BadNumStave
// descends from CLocExc_BadNum and not from CLocExc, so the inner handler lets it pass and the
// outer one takes it; CLocExc_BadRect below does match CLocExc.
TEST(LocExc, AnIndexErrorPassesACatcherOfTheEngineExceptions) {
    std::string caughtBy;
    try {
        try {
            throw new CLocExc_BadNumStave(64);
        } catch (CLocExc* e) {
            caughtBy = "stem loop";
            delete e;
        }
    } catch (CLocExc_BadNum* e) {
        caughtBy = "page: " + e->GetText();
        delete e;  // through the root: the subclass's own destructor runs
    }
    EXPECT_EQ(caughtBy, "page: CLocExc_BadNumStave(64)");
    try {
        throw new CLocExc_BadRect(1, 2, 3, 4);
    } catch (CLocExc* e) {
        caughtBy = e->GetText();
        delete e;
    }
    EXPECT_EQ(caughtBy, "CLocExc_BadRect(1,2,3,4)");
    // This one is thrown by value, unlike the others, so a handler for a pointer would not match
    // it.
    EXPECT_THROW(throw CLocLostLocalizerAllocateError(), CLocLostLocalizerAllocateError);
}

}  // namespace small_parts_test
