#pragma once
// Conversions between pixel kinds: the automatic threshold of a grey page, grey to bilevel,
// colour to grey, the share of set bits, and reductions of a bilevel page.
#include "images/raster_image.h"

namespace ly {

// The level used for a page that is not 8-bit grey (callers convert such pages first).
inline constexpr int kDefaultThresholdLevel = 128;

// The black/white level of an 8-bit grey image: the split that best correlates the page with its
// two-level version, plus 20, at most 254.
int AutoThresholdLevel(const RasterImage* grey);
// RESULT becomes a bilevel image with a set (black) bit for every grey value below LEVEL.
int ConvertGreyToBilevel(RasterImage* result, const RasterImage* grey, int level);
// A new bilevel record of GREY at LEVEL (ConvertGreyToBilevel), or null on failure.
RasterImage* NewBilevelFromGrey(const RasterImage* grey, int level);
// Bilevel: unchanged; grey: converted at LEVEL in place; otherwise (or null) -1.
int MakeBilevel(RasterImage* image, int level);
// RESULT becomes the grey image of a 24-bit image ((blue + green + red) / 3); -4 for another depth.
int ColourToGrey(RasterImage* result, const RasterImage* colour);
// A new grey record from a 24-bit one, or null; COLOUR is freed in every case.
RasterImage* ConvertToGreyImage(RasterImage* colour);
// Set bits among the first max(width, 8) / 8 whole bytes of every row, as a share of those bits.
double SetBitRatio(const RasterImage* bilevel);
// RESULT becomes a WIDTH x HEIGHT grey image whose pixels say how much of their source block is
// white (255 all white). -4 for a size below 1 or a source that is not bilevel.
int ScaleBilevelToGrey(RasterImage* result, const RasterImage* bilevel, int width, int height);
// The same for half the width and half the height, through a table of byte pairs.
int HalveBilevelToGrey(RasterImage* result, const RasterImage* bilevel);
// A new bilevel record: the grey reduction thresholded at LEVEL; null on failure.
RasterImage* ScaleToBilevel(const RasterImage* bilevel, int width, int height, int level);
// A new WIDTH x HEIGHT bilevel record stretched from BILEVEL so that black wins: a result pixel
// is black when any pixel of its source block is black. Null on failure.
RasterImage* StretchBilevelBlackOnWhite(const RasterImage* bilevel, int width, int height);

}  // namespace ly
