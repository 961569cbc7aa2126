/*
 * Sums powers of the positions over the points before the first 0 and solves the normal equations
 * for a line or a parabola. Both fits take the same path: count the points, refuse too few, sum,
 * solve, then pass over the points again for the residual. The output arguments are written only
 * on success, so a caller has to check the returned count before reading them.
 */
#include "recognition/driver/value_fits.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long double kSingular = 1e-10L;

// The number of points before the first 0.
int Points(const std::int16_t* values, int count) {
    int n = 0;
    while (n < count && values[n] != 0) ++n;
    return n;
}

long double Det3(long double a, long double b, long double c, long double d, long double e, long double f,
                 long double g, long double h, long double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

}  // namespace

int FitLineToValues(const std::int16_t* values, int count, int unit, double* slope, double* intercept,
                    double* residual) {
    const int n = Points(values, count);
    // With count 100 and unit 10 at least 25 points are needed; with count 40 the 2 x unit bound
    // of 20 decides.
    if (n == 0 || n < std::max(count / 4, 2 * unit)) return 0;
    long double s1 = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (int k = 0; k < n; ++k) {
        const long double x = k + 1, y = values[k];
        s1 += 1;
        sx += x;
        sxx += x * x;
        sy += y;
        sxy += x * y;
    }
    const long double det = s1 * sxx - sx * sx;
    if (std::fabs(det) < kSingular) return 0;
    // Values 3, 5, 7 have sx 6, sxx 14, sy 15, sxy 34 and det 6, so m = (102 - 90) / 6 = 2 and q =
    // (210 - 204) / 6 = 1.
    const long double m = (s1 * sxy - sx * sy) / det;
    const long double q = (sxx * sy - sx * sxy) / det;
    long double squares = 0;
    for (int k = 0; k < n; ++k) {
        const long double r = values[k] - (m * (k + 1) + q);
        squares += r * r;
    }
    *slope = static_cast<double>(m);
    *intercept = static_cast<double>(q);
    *residual = static_cast<double>(squares / n);
    return n;
}

int FitParabolaToValues(const std::int16_t* values, int count, int unit, double* a, double* b, double* c,
                        double* residual) {
    const int n = Points(values, count);
    if (n == 0 || n < std::max(count / 4, 2 * unit)) return 0;
    long double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, t0 = 0, t1 = 0, t2 = 0;
    for (int k = 0; k < n; ++k) {
        const long double x = k + 1, y = values[k], xx = x * x;
        s0 += 1;
        s1 += x;
        s2 += xx;
        s3 += xx * x;
        s4 += xx * xx;
        t0 += y;
        t1 += x * y;
        t2 += xx * y;
    }
    // normal equations: [s4 s3 s2; s3 s2 s1; s2 s1 s0] (a, b, c) = (t2, t1, t0)
    const long double det = Det3(s4, s3, s2, s3, s2, s1, s2, s1, s0);
    // One or two points do not determine a parabola: their determinant is 0, which a small unit
    // can let through to here.
    if (std::fabs(det) < kSingular) return 0;
    const long double pa = Det3(t2, s3, s2, t1, s2, s1, t0, s1, s0) / det;
    const long double pb = Det3(s4, t2, s2, s3, t1, s1, s2, t0, s0) / det;
    const long double pc = Det3(s4, s3, t2, s3, s2, t1, s2, s1, t0) / det;
    long double squares = 0;
    for (int k = 0; k < n; ++k) {
        const long double x = k + 1;
        const long double r = values[k] - (pa * x * x + pb * x + pc);
        squares += r * r;
    }
    *a = static_cast<double>(pa);
    *b = static_cast<double>(pb);
    *c = static_cast<double>(pc);
    *residual = static_cast<double>(squares / n);
    return n;
}
