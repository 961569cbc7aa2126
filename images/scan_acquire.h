#pragma once
// Scan acquisition between the scan dialogs and the scanner session: the process's scan
// settings, the scanner settings waiting for the next scan (capabilities and a scan frame),
// opening and closing a session, one page into an image handle (with the scan frame negotiated
// and the scan cropped to it), one feeder scan into a TIFF file, and whether a scanner library
// is installed at all.
#include <cstdint>
#include <vector>

#include "images/image_handles.h"
#include "images/twain_session.h"

// A setting waiting for the next scan: a capability and its value, or (capability 0) the scan
// frame, which carries its own edges in inches.
struct CGearScanCap {
    std::uint16_t capability = 0;
    std::int32_t value = 0;
    TwainFrame frame;
};

// Kinds of AddScanCapability.
enum : int {
    kScanContrast = 3,
    kScanBrightness = 4,
    kScanXResolution = 5,
    kScanYResolution = 6,
    kScanBitDepth = 7,
};

// Appends a setting of KIND (3 contrast, 4 brightness, 5 and 6 x and y resolution, 7 bit depth;
// other kinds are ignored). 0.
int AddScanCapability(int kind, int value);
// Appends the scan frame in inches. 0.
int AddScanFrame(double left, double top, double right, double bottom);
const std::vector<CGearScanCap>& GetPendingScanSettings();
void SetScanShowUI(bool show);
void SetScanAutoBrightness(bool on);

// Opens the default source with the process's settings, grey at 8 bits or black and white at
// 1: 0; -1 without a scanner library, -2 when it cannot be started, -3 without a source.
int ScanOpenSession(HWND window, bool grey);
void ScanCloseSession();
// One image from the open session, or null.
ly::RasterImage* ScanAcquireImage();
// One page into a new handle at *OUT (null after a failure), the pending settings applied and
// the scan cropped to the frame asked for when the source kept another one. 0 or -1.
int ScanPage(HWND window, bool showInterface, ly::ImageHandle* out, bool grey);
// One page from the document feeder written to the TIFF file PATH as a CCITT Group 4 page
// (a grey page made black and white first). 0 or -1.
int ScanAdfPages(HWND window, const char* path, bool showInterface, bool grey);
// Whether the scanner library is there.
bool IsTwainInstalled();

// The part of a WIDTH x HEIGHT scan of the frame ACTUAL that shows the frame REQUESTED. False
// (no crop) when ACTUAL has no width or height.
struct ScanCrop {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
bool ComputeScanCrop(int width, int height, const TwainFrame& requested, const TwainFrame& actual,
                     ScanCrop* crop);
