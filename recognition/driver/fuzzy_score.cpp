/*
 * Turns a table of measured features into one confidence: each feature row gets its trapezoidal
 * membership, and their weighted mean is stored in the last row and returned.
 */
#include "recognition/driver/fuzzy_score.h"

namespace {

// The one tolerance of the slopes and of the weight sum.
constexpr double kTolerance = 0.00001;

double Membership(const FuzzyRow& row) {
    const double x = row.value;
    if (x < row.supportLow || x > row.supportHigh) return 0;
    if (x >= row.plateauLow && x <= row.plateauHigh) return 1;
    if (x < row.plateauLow) {
        // A slope of almost no width answers 0.5 instead of dividing by nearly zero. With the
        // support from 2 and the plateau from 4, a value of 2.5 gives 0.5 / 2 = 0.25.
        const long double span = static_cast<long double>(row.plateauLow) - row.supportLow;
        return span < kTolerance ? 0.5
                                 : static_cast<double>((x - static_cast<long double>(row.supportLow)) / span);
    }
    const long double span = static_cast<long double>(row.supportHigh) - row.plateauHigh;
    return span < kTolerance ? 0.5
                             : static_cast<double>((row.supportHigh - static_cast<long double>(x)) / span);
}

}  // namespace

double FuzzyScore(FuzzyRow* rows, int n) {
    long double weighted = 0, weights = 0;
    for (int i = 0; i + 1 < n; ++i) {
        rows[i].membership = Membership(rows[i]);
        weighted += static_cast<long double>(rows[i].weight) * rows[i].membership;
        weights += rows[i].weight;
    }
    double score = 0;
    // Weights 2 and 1 with memberships 1 and 0.25 give 2.25 / 3 = 0.75; without features or weight
    // the score stays 0.
    if (n > 1 && weights > kTolerance) score = static_cast<double>(weighted / weights);
    rows[n - 1].value = score;
    rows[n - 1].membership = score;
    return score;
}
