#pragma once
// Least-squares fits of a sequence of 16-bit values: VALUES[0..COUNT-1] are the points i = 1 ..
// COUNT, and the sequence ends at its first 0. Both answer the number n of points fitted, or 0
// when n < max(COUNT / 4, 2 x UNIT) or the system is singular; RESIDUAL is the sum of squared
// residuals divided by n.
#include <cstdint>

// value = slope x i + intercept.
int FitLineToValues(const std::int16_t* values, int count, int unit, double* slope, double* intercept,
                    double* residual);
// value = a x i^2 + b x i + c, solved by Cramer's rule.
int FitParabolaToValues(const std::int16_t* values, int count, int unit, double* a, double* b, double* c,
                        double* residual);
