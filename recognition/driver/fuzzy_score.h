#pragma once
// Fuzzy scoring: measured features judged by trapezoidal memberships and combined as a weighted
// mean into one confidence between 0 and 1.

// One feature of a table: membership 0 outside [supportLow, supportHigh], 1 on [plateauLow,
// plateauHigh], linear on the slopes. The caller writes the value; FuzzyScore the membership.
struct FuzzyRow {
    double weight;
    double supportLow;
    double supportHigh;
    double plateauLow;
    double plateauHigh;
    double value;
    double membership;
};
static_assert(sizeof(FuzzyRow) == 56);

// The score of a table of N rows (N - 1 features, then the result row, whose value and
// membership receive the score). N must be at least 1. Stateless; any thread may call it.
double FuzzyScore(FuzzyRow* rows, int n);
