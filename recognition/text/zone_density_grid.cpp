#include "recognition/text/zone_density_grid.h"

void CZoneDensityGrid::Compute(const CPictureInterface& picture, int n) {
    side_ = n;
    width_ = picture.GetWidth();
    height_ = picture.GetHeight();
    values_.assign(n > 0 ? n * n : 0, 0.0);
    if (n <= 0 || width_ <= 1 || height_ <= 1) return;
    const int zw = width_ / n, zh = height_ / n;
    if (zw == 0 || zh == 0) return;
    for (int y = 0; y < zh * n; ++y)
        for (int x = 0; x < zw * n; ++x) values_[x / zw + n * (y / zh)] += picture.GetPixel(x, y);
    for (double& v : values_) v /= zw * zh;
}
