#pragma once
// Helpers shared by the raster image library's own files.
#include <cstddef>
#include <cstdint>

#include "images/raster_image.h"

namespace ly {

// Heap blocks of the library (subject to SetImageAllocFailureAfter).
void* ImageAlloc(std::size_t bytes, bool zero);
void* ImageRealloc(void* block, std::size_t bytes);
void ImageFree(void* block);

// DESTINATION gets SOURCE's resolution in whole dots per inch on each axis.
void CopyResolutionWholeDpi(RasterImage* destination, const RasterImage* source);
bool IsEmpty(const RasterImage* image);
void SetBit(std::uint8_t* row, int column);
bool GetBit(const std::uint8_t* row, int column);

// A new image from DIB parts with the sizes checked: PALETTEENTRIES entries at PALETTE (inverted
// when the first is darker than the second and there are at least two) and BITSSIZE bytes of
// pixels, which must hold every row. A negative height means rows stored top-down.
RasterImage* ImageFromDibData(const BITMAPINFOHEADER* header, const RGBQUAD* palette, int paletteEntries,
                              const std::uint8_t* bits, std::size_t bitsSize);

}  // namespace ly
