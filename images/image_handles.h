#pragma once
// Image handles: a cell holding a pointer to a heap image, so that a function can replace the
// image behind it. Bilevel images behind handles are kept in one normal form: the set bits are
// the majority of the page (the paper), with palette entry 0 white and entry 1 black.
#include "images/raster_image.h"

namespace ly {

using ImageHandle = RasterImage**;

// With OTHER holding an image: copies its palette entries 0 and 1 into HANDLE's image. Without:
// a bilevel image whose set-bit ratio is below 0.5 is inverted, then its palette becomes entry 0
// white, entry 1 black; grey and colour images are left alone. -1 for a handle without an image.
int NormalizeBilevelHandle(ImageHandle handle, ImageHandle other);
// Makes the image bilevel at LEVEL (MakeBilevel); an image that was not bilevel before is then
// normalised. -1 on failure.
int ThresholdImageHandle(ImageHandle handle, int level);

}  // namespace ly
