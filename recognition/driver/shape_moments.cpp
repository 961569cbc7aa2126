/*
 * Turns the ink of a page rectangle into centred, size-scaled moments and derives Hu's
 * rotation-invariant figures from them. Compute has to run first: it walks the column runs twice,
 * once to count the ink and once to sum coordinate powers, then stores the raw moments and the
 * central moments mu. The getters only combine the stored mu values, so they describe the last
 * rectangle computed and give 0 before that. The work buffer is separate and takes no part in the
 * moments.
 */
#include "recognition/driver/shape_moments.h"

#include <cmath>

#include "recognition/driver/rle_image.h"

namespace {

double Power(double v, int p) {
    double r = 1;
    for (int k = 0; k < p; ++k) r *= v;
    return r;
}

}  // namespace

CShapeMoments::CShapeMoments(const CRleImage* rle) : image(rle) {}

CShapeMoments::~CShapeMoments() { FreeBuffer(); }

// The object keeps ownership: an earlier pointer dies here, and the new one lives until the next
// attach, FreeBuffer or destruction. The words start at zero, and a count of 0 or less still
// yields one word.
std::int16_t* CShapeMoments::AttachBuffer(int words) {
    FreeBuffer();
    buffer = new std::int16_t[words > 0 ? words : 1]();
    return buffer;
}

void CShapeMoments::FreeBuffer() {
    delete[] buffer;
    buffer = nullptr;
}

namespace {

// Calls VISIT(x, y0, y1) for every stretch of ink of the rectangle's columns, on the page.
template <class Visit>
void ForEachInk(const CRleImage& image, int left, int top, int right, int bottom, Visit visit) {
    const PageImageDesc& page = image.Page();
    const int x0 = left < 0 ? 0 : left, x1 = right < page.width ? right : page.width;
    const int y0 = top < 0 ? 0 : top, y1 = bottom < page.height ? bottom : page.height;
    for (int x = x0; x < x1; ++x)
        image.ForEachColumnRun(
            x, y0, y1, [&](int start, int end) { visit(x, start > y0 ? start : y0, end < y1 ? end : y1); });
}

}  // namespace

void CShapeMoments::Compute(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
    area = 1;
    inkCount = 0;
    ForEachInk(*image, l, t, r, b, [this](int, int y0, int y1) { inkCount += y1 - y0; });
    const int width = right - left, height = bottom - top;
    // For a rectangle 6 wide and 8 high the scale is 10 / 2 = 5, so its first column gets x' = (0
    // - 3) / 5 = -0.6.
    scale = std::sqrt(double(width) * width + double(height) * height) / 2;
    // the means of x'^p y'^q over the ink, all in one walk
    constexpr int kMoments = 9;
    // Entry k of both tables gives the powers summed in sums[k]; the reads of raw[] below depend
    // on this order.
    constexpr int kP[kMoments] = {1, 0, 1, 2, 0, 0, 3, 1, 2}, kQ[kMoments] = {0, 1, 1, 0, 2, 3, 0, 2, 1};
    double sums[kMoments] = {};
    if (inkCount > 0 && width >= 2 && height >= 2)
        ForEachInk(*image, l, t, r, b, [&](int x, int y0, int y1) {
            double xs[4];
            for (int p = 0; p < 4; ++p) xs[p] = Power((x - left - width / 2) / scale, p);
            for (int y = y0; y < y1; ++y) {
                double ys[4];
                for (int q = 0; q < 4; ++q) ys[q] = Power((y - top - height / 2) / scale, q);
                for (int k = 0; k < kMoments; ++k) sums[k] += xs[kP[k]] * ys[kQ[k]];
            }
        });
    double raw[kMoments] = {};
    if (inkCount > 0)
        for (int k = 0; k < kMoments; ++k) raw[k] = sums[k] / inkCount;
    // Dividing by the ink count has made the zeroth moment 1, which is the value area holds in the
    // central formulas.
    const double mx = raw[0], my = raw[1];
    centroidX = area >= 1e-10 ? mx / area : 0;
    centroidY = area >= 1e-10 ? my / area : 0;
    M11 = raw[2];
    M20 = raw[3];
    M02 = raw[4];
    M03 = raw[5];
    M30 = raw[6];
    M12 = raw[7];
    M21 = raw[8];
    const double x = centroidX, y = centroidY;
    mu20 = M20 - x * x * area;
    mu02 = M02 - y * y * area;
    mu11 = M11 - area * y * x;
    mu30 = M30 - 3 * M20 * x + 2 * x * x * x * area;
    mu03 = M03 - 3 * M02 * y + 2 * y * y * y * area;
    mu21 = M21 - y * M20 - 2 * M11 * x + 2 * area * y * x * x;
    mu12 = M12 - x * M02 - 2 * M11 * y + 2 * x * area * y * y;
}

double CShapeMoments::GetSum() const { return mu20 + mu02; }

double CShapeMoments::Hu2Root() const {
    return std::pow((mu20 - mu02) * (mu20 - mu02) + 4 * mu11 * mu11, 0.5);
}

double CShapeMoments::Hu2RootSqrt() const {
    return std::sqrt((mu20 - mu02) * (mu20 - mu02) + 4 * mu11 * mu11);
}

double CShapeMoments::Hu3Root() const {
    const double a = mu30 - 3 * mu12, b = 3 * mu21 - mu03;
    return std::sqrt(a * a + b * b);
}

double CShapeMoments::Hu4Root() const {
    const double a = mu30 + mu12, b = mu21 + mu03;
    return std::sqrt(a * a + b * b);
}

double CShapeMoments::Hu5Root() const {
    const double a = mu30 + mu12, b = mu21 + mu03;
    const double v =
        (mu30 - 3 * mu12) * a * (a * a - 3 * b * b) + (3 * mu21 - mu03) * b * (3 * a * a - b * b);
    // The invariant can be negative, so its magnitude goes under the root and the sign is lost.
    return std::sqrt(std::fabs(v));
}

double CShapeMoments::Hu6Root() const {
    const double a = mu30 + mu12, b = mu21 + mu03;
    const double v = (mu20 - mu02) * (a * a - b * b) + 4 * mu11 * a * b;
    return std::sqrt(std::fabs(v));
}
