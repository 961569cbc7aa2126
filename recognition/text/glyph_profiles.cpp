#include "recognition/text/glyph_profiles.h"

#include <algorithm>

void CGlyphProfile::Size(const CPictureInterface& picture, int count) {
    width_ = picture.GetWidth();
    height_ = picture.GetHeight();
    count_ = std::max(0, count);
    values_.assign(count_, 0);
}

void CEdgeProfile::Build(const CPictureInterface& picture, int a, bool columns, bool fromEnd) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const int lines = columns ? w : h;
    Size(picture, lines / a);
    const int used = count_ * a;
    PicturePoint first, end;
    int length = 0;
    for (int i = 0; i < used; ++i) {
        const int band = i / a;
        PicturePoint start =
            columns ? PicturePoint{i, fromEnd ? h - 1 : 0} : PicturePoint{fromEnd ? w - 1 : 0, i};
        const int colour = columns ? picture.RunAlongColumn(start, &first, &end, &length)
                                   : picture.RunAlongRow(start, &first, &end, &length);
        if (colour != 0) {
            values_[band] = 0;
            i = (band + 1) * a - 1;  // on with the next band
            continue;
        }
        if (i % a == 0)
            values_[band] = length;
        else
            values_[band] = std::min(values_[band], length);
    }
}

void CEdgeProfile::BuildTop(const CPictureInterface& picture, int a) { Build(picture, a, true, false); }
void CEdgeProfile::BuildBottom(const CPictureInterface& picture, int a) { Build(picture, a, true, true); }
void CEdgeProfile::BuildLeft(const CPictureInterface& picture, int a) { Build(picture, a, false, false); }
void CEdgeProfile::BuildRight(const CPictureInterface& picture, int a) { Build(picture, a, false, true); }

void CInkProfile::BuildRows(const CPictureInterface& picture, int a) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    Size(picture, h / a);
    for (int y = 0; y < count_ * a; ++y)
        for (int x = 0; x < w; ++x) values_[y / a] += picture.GetPixel(x, y);
    for (int& v : values_) v /= a;
}

void CInkProfile::BuildColumns(const CPictureInterface& picture, int a) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    Size(picture, w / a);
    for (int x = 0; x < count_ * a; ++x)
        for (int y = 0; y < h; ++y) values_[x / a] += picture.GetPixel(x, y);
    for (int& v : values_) v /= a;
}

void CRunCountProfile::Clear() {
    width_ = height_ = count_ = 0;
    values_.clear();
    rowTotal_ = columnTotal_ = 0;
}

void CRunCountProfile::BuildRows(const CPictureInterface& picture) {
    Size(picture, picture.GetHeight());
    rowTotal_ = columnTotal_ = 0;
    PicturePoint first, end;
    int length = 0;
    for (int y = 0; y < count_; ++y) {
        PicturePoint at{0, y};
        for (;;) {
            const int colour = picture.RunAlongRow(at, &first, &end, &length);
            if (colour == -1) break;
            if (colour == 1) ++values_[y], ++rowTotal_;
            at = end;
        }
    }
}

void CRunCountProfile::BuildColumns(const CPictureInterface& picture) {
    Size(picture, picture.GetWidth());
    rowTotal_ = columnTotal_ = 0;
    PicturePoint first, end;
    int length = 0;
    for (int x = 0; x < count_; ++x) {
        PicturePoint at{x, 0};
        for (;;) {
            const int colour = picture.RunAlongColumn(at, &first, &end, &length);
            if (colour == -1) break;
            if (colour == 1) ++values_[x], ++columnTotal_;
            at = end;
        }
    }
}
