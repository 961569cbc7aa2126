#include "recognition/text/glyph_features.h"

#include <algorithm>
#include <cstdint>
#include <vector>

void CGlyphFeatures::Bind() {
    if (!picture_) return;
    // the picture's pixels read once for every profile
    const GlyphPixels p = GlyphPixels::Of(*picture_);
    columnInk_.BuildColumns(p, 4);
    rowInk_.BuildRows(p, 4);
    top_.Build(p, 8, true, false);
    bottom_.Build(p, 8, true, true);
    left_.Build(p, 8, false, false);
    right_.Build(p, 8, false, true);
    directions_.Bind(p);
    rowRuns_.BuildRows(p);
    columnRuns_.BuildColumns(p);
    zones_.Compute(p, gridSize_);
}

void CGlyphFeatures::Extract(int count, CVector* features, int* width, int* height) {
    double f[kFeatureCount] = {};
    int rawWidth = 0, rawHeight = 0;
    if (picture_) {
        const bool wasNormalized = picture_->IsNormalized();
        picture_->SetNormalized(false);
        rawWidth = picture_->GetWidth();
        rawHeight = picture_->GetHeight();
        picture_->SetNormalized(wasNormalized);
    }
    // 0: the aspect on the raw window
    {
        const int aspect = rawWidth != 0 ? 10 * rawHeight / rawWidth : 10 * rawHeight;
        f[0] = aspect >= 100 ? 99 : aspect;
    }
    const CStrokeDirectionMap& m = directions_;
    const int w = m.GetWidth(), h = m.GetHeight();
    // 1-4: the longest run of each direction
    for (int d = 0; d < 4; ++d) f[1 + d] = RoundByDigits(m.Longest(d));
    // 5-68: the mean run length of each direction per zone (x zone outer)
    const int zw = w / 4, zh = h / 4;
    if (zw > 0 && zh > 0) {
        // one pass over the pixels: run sums per zone, label counts per band of rows and of columns
        long zoneSums[4][4][4] = {};  // [x zone][y zone][direction]
        int rowBands[4][5] = {}, columnBands[4][5] = {};
        std::vector<int> zoneOf(w);
        for (int x = 0; x < w; ++x) zoneOf[x] = x / zw;
        const std::uint8_t* labels = m.Labels();
        const std::uint16_t* runs[4] = {m.Runs(0), m.Runs(1), m.Runs(2), m.Runs(3)};
        for (int y = 0; y < h; ++y) {
            const int zy = y / zh;
            for (int x = 0, i = y * w; x < w; ++x, ++i) {
                const int zx = zoneOf[x], label = labels[i];
                if (zy < 4) ++rowBands[zy][label];
                if (zx < 4) ++columnBands[zx][label];
                if (zx < 4 && zy < 4 && label) {
                    long* sums = zoneSums[zx][zy];
                    sums[0] += runs[0][i];
                    sums[1] += runs[1][i];
                    sums[2] += runs[2][i];
                    sums[3] += runs[3][i];
                }
            }
        }
        // 5-68: the mean run length of each direction per zone (x zone outer)
        for (int zx = 0; zx < 4; ++zx)
            for (int zy = 0; zy < 4; ++zy)
                for (int d = 0; d < 4; ++d)
                    f[5 + 16 * zx + 4 * zy + d] =
                        RoundByDigits(static_cast<double>(zoneSums[zx][zy][d]) / (zw * zh));
        // 69-84 rows, 85-100 columns: the share of each direction's label per band, in percent
        for (int vertical = 0; vertical < 2; ++vertical)
            for (int band = 0; band < 4; ++band) {
                const int* counts = vertical ? columnBands[band] : rowBands[band];
                const int labelled = counts[1] + counts[2] + counts[3] + counts[4];
                for (int d = 0; d < 4; ++d)
                    f[(vertical ? 85 : 69) + 4 * band + d] =
                        labelled ? RoundByDigits(static_cast<double>(counts[d + 1]) / labelled * 100.0) : 0;
            }
    }
    // 101-116: zone densities in percent
    for (int i = 0; i < 16; ++i) f[101 + i] = RoundByDigits(zones_.At(i) * 100.0);
    // 117, 118: ink runs of the rows and of the columns
    f[117] = rowRuns_.GetRowTotal();
    f[118] = columnRuns_.GetColumnTotal();
    // 119-150: edge profiles; 151-182: ink profiles
    const CGlyphProfile* eight[4] = {&top_, &bottom_, &left_, &right_};
    for (int e = 0; e < 4; ++e)
        for (int i = 0; i < std::min(8, eight[e]->GetCount()); ++i) f[119 + 8 * e + i] = eight[e]->GetAt(i);
    for (int i = 0; i < std::min(16, columnInk_.GetCount()); ++i) f[151 + i] = columnInk_.GetAt(i);
    for (int i = 0; i < std::min(16, rowInk_.GetCount()); ++i) f[167 + i] = rowInk_.GetAt(i);

    const int n = std::min({count, featureCount_, features->GetSize()});
    for (int i = 0; i < n; ++i) features->Set(i, f[i]);
    if (width) *width = rawWidth;
    if (height) *height = rawHeight;
}
