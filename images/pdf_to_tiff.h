#pragma once
// PDF pages as page images: a PDF file becomes a multi-page CCITT Group 4 TIFF file at 350 dots
// per inch through the Ghostscript interpreter, run in process with an argument vector.
#include <string>

// Converts the PDF file PDFPATH into the TIFF file TIFFPATH. An existing TIFF file is replaced
// or used only as the user chooses. True when the TIFF file is ready (converted or kept); false
// on cancel or failure, after a message saying why, with no TIFF file left behind by the failed
// conversion.
bool ConvertPdfToTiff(const std::string& pdfPath, const std::string& tiffPath);

// A x B / gcd(A, B); 0 when either is 0.
long LeastCommonMultiple(long a, long b);
