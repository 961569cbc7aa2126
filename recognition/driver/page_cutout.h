#pragma once
// A box of the recognition page cut out as a small bilevel picture for the trained classifiers:
// the page's rows are wrapped as a bitmap, the box is cropped from it and turned over, so that the
// picture holds the box's ink as set bits.
#include <cstdint>
#include <memory>

#include "recognition/driver/image.h"
#include "recognition/driver/rect16.h"
#include "recognition/driver/rle_image.h"

// BOX (clipped to the page) of the page DESC whose bits (first stored row, ink clear, rows
// bottom-up) are BITS; null when the box holds no page pixel or memory fails.
std::unique_ptr<CImage> CutPageBox(const PageImageDesc& desc, const std::uint8_t* bits, const Rect16& box);
