/*
 * Averages the pixel values of each zone by summing row by row and dividing by the zone's area
 * once at the end.
 */
#include "recognition/text/zone_density_grid.h"

void CZoneDensityGrid::Compute(const GlyphPixels& pixels, int n) {
    side_ = n;
    width_ = pixels.w;
    height_ = pixels.h;
    values_.assign(n > 0 ? n * n : 0, 0.0);
    if (n <= 0 || width_ <= 1 || height_ <= 1) return;
    // Integer division drops the remainder: width 10 with n = 3 gives zones of 3, leaving column 9
    // out.
    const int zw = width_ / n, zh = height_ / n;
    if (zw == 0 || zh == 0) return;
    for (int y = 0; y < zh * n; ++y) {
        double* zoneRow = &values_[n * (y / zh)];
        const signed char* row = &pixels.v[y * width_];
        for (int zx = 0; zx < n; ++zx) {
            int sum = 0;
            for (int x = zx * zw; x < (zx + 1) * zw; ++x) sum += row[x];
            zoneRow[zx] += sum;
        }
    }
    for (double& v : values_) v /= zw * zh;
}
