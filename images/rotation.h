#pragma once
// Rotation of page images: exact quarter and half turns, turns by any angle into a new image
// large enough for the turned page, and a three-shear turn in place for deskewing.
#include <cstdint>

#include "images/raster_image.h"

namespace ly {

// RESULT becomes SOURCE turned by ANGLE degrees (counter-clockwise for a positive angle, except
// the resampled path for grey pages and black fill, which turns clockwise). The angle is folded
// into (-180, 180] first.
int Rotate(RasterImage* result, const RasterImage* source, double angle, bool whiteFill);
// Turns IMAGE in place with white fill; a quarter turn exchanges the x and y resolutions.
// 0 or -1.
int RotateImage(RasterImage* image, double angle);

// The turns behind Rotate (bilevel and grey sources; -4 for other types).
int RotateQuarterLeft(RasterImage* result, const RasterImage* source);
int RotateQuarterRight(RasterImage* result, const RasterImage* source);
int RotateHalfTurn(RasterImage* result, const RasterImage* source);
// Bilevel, white background, counter-clockwise for a positive angle (degrees).
int RotateBilevelForward(RasterImage* result, const RasterImage* source, double angle);
// Bilevel or grey, each result pixel looked up in the source; clockwise for a positive angle.
int RotateResample(RasterImage* result, const RasterImage* source, double angle, bool whiteFill);

// Turns IMAGE clockwise by ANGLE degrees inside its own bitmap (corners that leave it are lost),
// with set bits shifted in below 8 bits per pixel and 0 at 8 bits and more. 1 after turning;
// 0 when ENABLE is 0 or the image has no pixels.
int ShearRotateInPlace(RasterImage* image, double angle, int enable);

// Shifts a row by SHIFT pixels (positive: to the right) within its pixels. PADDINGMASK marks
// the padding bits of the row's last 32-bit word: its four bytes as stored, read most
// significant first, a set bit being padding. Below 8 bits per pixel the pixels shifted in and
// the padding are set; at 8, 16 and 24 bits they are 0. A shift of 0 changes nothing.
void ShiftDibRow(std::uint8_t* row, int shift, int bitsPerPixel, int rowBytes, std::uint32_t paddingMask);
// Shifts column COLUMN of the rows at BITS (stored bottom-up, ROWBYTES apart) by SHIFT rows
// (positive: towards higher stored rows). Vacated pixels are set below 8 bits, 0 otherwise.
void ShiftDibColumn(std::uint8_t* bits, int column, int shift, int bitsPerPixel, int rows, int rowBytes);
// The padding mask of a row of WIDTH pixels at BITSPERPIXEL (see ShiftDibRow).
std::uint32_t DibRowPaddingMask(int width, int bitsPerPixel);

}  // namespace ly
