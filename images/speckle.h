#pragma once
// Speckle on a scanned bilevel page: lone ink pixels on the paper and pinholes and notches in the ink.
#include "images/raster_image.h"

namespace ly {

// The ink pixels of bilevel PAGE (ink set) with no ink among their eight neighbours.
long CountLoneInk(const RasterImage* page);

// Clears the speckle of a speckled bilevel PAGE (ink set): ink specks of one or two pixels
// (8-connected) and one-pixel bumps on the edges of the ink go; paper pixels with ink on three or
// four sides (pinholes and notches) are filled. A page with fewer lone ink pixels than one in LONEINKSHARE of its pixels counts as
// clean and is left as it is. The number of pixels changed.
long ClearSpeckle(RasterImage* page, long loneInkShare = 2000);

}  // namespace ly
