#include "recognition/driver/component_record.h"

#include <algorithm>

#include "recognition/driver/image.h"

namespace {

// Clears in TARGET every pixel that is clear in SOURCE placed at (X, Y): the component's pixels.
void AddComponentPixels(CImage& target, const CImage& source, int x, int y) {
    for (int j = 0; j < source.GetHeight(); ++j)
        for (int i = 0; i < source.GetWidth(); ++i)
            if (!source.GetPixel(i, j)) target.SetPixel(x + i, y + j, 0);
}

}  // namespace

CComponentRecord& CComponentRecord::Merge(const CComponentRecord& other) {
    const int l = std::min(left, other.left), t = std::min(top, other.top);
    const int r = std::max(Right(), other.Right()), b = std::max(Bottom(), other.Bottom());
    auto merged = std::make_shared<CImage>(r - l, b - t);
    merged->Fill(1);
    // Where the boxes overlap, a pixel of either component stays the component's: a stroke
    // standing inside another's box keeps its ink.
    if (image) AddComponentPixels(*merged, *image, left - l, top - t);
    if (other.image) AddComponentPixels(*merged, *other.image, other.left - l, other.top - t);
    left = l;
    top = t;
    width = r - l;
    height = b - t;
    image = std::move(merged);
    area += other.area;
    return *this;
}

void CComponentRecord::SetImage(CImage* fresh) {
    image.reset(fresh);
    width = fresh ? fresh->GetWidth() : 0;
    height = fresh ? fresh->GetHeight() : 0;
    area = -1;
}
