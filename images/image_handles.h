#pragma once
// Image handles: a cell holding a pointer to a heap image, so that a function can replace the
// image behind it. Bilevel images behind handles are kept in one normal form: the set bits are
// the majority of the page (the paper), with palette entry 0 white and entry 1 black. Saving and
// the library's grey and threshold functions work in the library's own sense (set bit black),
// so callers invert around them.
#include <string>

#include "images/raster_image.h"

namespace ly {

using ImageHandle = RasterImage**;

// Results of loading pages through handles and page objects, besides 0 and -1.
inline constexpr int kImageNotReadable = -2010;  // the file could not be read as images
inline constexpr int kImageNoSuchPage = -2006;

// A new cell in *OUT holding a copy of the packed DIB that starts at HEADER (header, palette of
// GetDibPaletteSize entries, rows), or without a header a blank bilevel image of HEIGHT x WIDTH;
// the image is normalised. -1 (and an empty cell) when the image cannot be made.
int CreateImageHandle(int height, int width, const BITMAPINFOHEADER* header, ImageHandle* out);
// A new cell in *OUT with page PAGE (from 1) of the TIFF file PATH, made bilevel without a level
// question and normalised. A null PATH answers 0 with an empty cell; -1 when the file cannot be
// opened for reading, kImageNotReadable when it is no TIFF file, kImageNoSuchPage past its end.
int LoadPageHandle(const char* path, int page, ImageHandle* out);
// With OTHER holding an image: copies its palette entries 0 and 1 into HANDLE's image. Without:
// a bilevel image whose set-bit ratio is below 0.5 is inverted, then its palette becomes entry 0
// white, entry 1 black; grey and colour images are left alone. -1 for a handle without an image.
int NormalizeBilevelHandle(ImageHandle handle, ImageHandle other);
// Makes the image bilevel at LEVEL (MakeBilevel); an image that was not bilevel before is then
// normalised. -1 on failure.
int ThresholdImageHandle(ImageHandle handle, int level);
int InvertImageHandle(ImageHandle handle);
// Turns the page clockwise by ANGLE degrees: METHOD 0 exactly, in place, with the three-shear
// turn (corners that leave the bitmap are lost); another METHOD by whole degrees into a bitmap
// that holds the turned page. -1 for a handle without an image or a failed turn.
int RotateImageHandle(ImageHandle handle, double angle, int method);
const BITMAPINFOHEADER* GetHandleHeader(ImageHandle handle);
std::uint8_t* GetHandleBits(ImageHandle handle);
bool IsImageHandleValid(ImageHandle handle);
// Frees the image and the cell behind *HANDLE and sets the variable to null.
void FreeImageHandle(ImageHandle* handle);

// ---- resolution

// The resolution as a ratio and a unit code: pixels per metre over 1, unit 2 (per metre).
int GetHandleResolutionInfo(ImageHandle handle, long* xNumerator, long* xDenominator, long* yNumerator,
                            long* yDenominator, int* unit);
// Unit 3 (per inch): stores trunc(numerator / denominator x 39.37...) pixels per metre; unit 2
// (per metre): numerator / denominator; other units (and a zero denominator) change nothing.
int SetHandleResolution(ImageHandle handle, long xNumerator, long xDenominator, long yNumerator,
                        long yDenominator, int unit);
struct HandleDpi {
    int x = 0;
    int y = 0;
};
// The resolution in whole dots per inch ({0, 0} for an invalid handle). A value that does not
// already stand for whole dots per inch is stored back as them, in the raster library's form,
// which reads back as the same values and is what the files are written with.
HandleDpi GetHandleResolution(ImageHandle handle);
long DpiToPelsPerMetre(double dpi);
// The dots per inch that a header's pixels-per-metre value stands for. The raster library keeps
// whole dots per inch as dpi x 39 (a positive multiple of 39); any other value is a true
// pixels-per-metre value (a DIB from outside).
double PelsPerMetreToDpi(long pelsPerMetre);
// The same rounded to whole dots per inch.
int WholeDotsPerInch(long pelsPerMetre);
// The true pixels per metre of a header value, read as PelsPerMetreToDpi reads it.
double TruePelsPerMetre(long pelsPerMetre);

// biClrUsed when non-zero, else 2 for 1 bit, 16 for 4 bits, 256 for 8 bits, 0 otherwise.
int GetDibPaletteSize(const BITMAPINFOHEADER* header);

}  // namespace ly
