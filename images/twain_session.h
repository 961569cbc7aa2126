#pragma once
// The scanner session: one at a time for the process, walked through the states of the usual
// scanner protocol and carried by the platform's scanner system:
//   1 nothing loaded, 2 scanner library loaded, 3 library started, 4 source (device) open,
//   5 source enabled, 6 image ready, 7 image transferred.
// Capabilities are set only in state 4, as one value or through the source's own list or range
// of allowed values; the native transfer hands over a packed device-independent bitmap in a
// global memory block. Failures keep a return code and a condition code, and the first failing
// step of an acquisition is kept for the error box.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/globalmem.h"
#include "platform/messages.h"
#include "platform/scanner.h"
#include "platform/wintypes.h"

// Return codes.
enum : int {
    TWRC_SUCCESS = 0,
    TWRC_FAILURE = 1,
    TWRC_CHECKSTATUS = 2,
    TWRC_CANCEL = 3,
    TWRC_DSEVENT = 4,
    TWRC_NOTDSEVENT = 5,
    TWRC_XFERDONE = 6,
    TWRC_ENDOFLIST = 7,
};
// Condition codes.
enum : int {
    TWCC_SUCCESS = 0,
    TWCC_BUMMER = 1,
    TWCC_LOWMEMORY = 2,
    TWCC_NODS = 3,
    TWCC_OPERATIONERROR = 5,
    TWCC_BADCAP = 6,
    TWCC_BADVALUE = 10,
    TWCC_SEQERROR = 11,
};
// Capabilities.
enum : unsigned {
    ICAP_PIXELTYPE = 0x0101,
    ICAP_UNITS = 0x0102,
    ICAP_AUTOBRIGHT = 0x1100,
    ICAP_BRIGHTNESS = 0x1101,
    ICAP_CONTRAST = 0x1103,
    ICAP_XRESOLUTION = 0x1118,
    ICAP_YRESOLUTION = 0x1119,
    ICAP_BITDEPTH = 0x112B,
};
// Item types.
enum : int {
    TWTY_INT8 = 0,
    TWTY_INT16 = 1,
    TWTY_INT32 = 2,
    TWTY_UINT8 = 3,
    TWTY_UINT16 = 4,
    TWTY_UINT32 = 5,
    TWTY_BOOL = 6,
    TWTY_FIX32 = 7,
};
// Container types.
enum : int { TWON_ARRAY = 3, TWON_ENUMERATION = 4, TWON_ONEVALUE = 5, TWON_RANGE = 6 };
// Pixel types.
enum : int { TWPT_BW = 0, TWPT_GRAY = 1, TWPT_RGB = 2 };

// A capability's allowed values as the source tells them (whole parts of fixed-point values).
struct TwainContainer {
    int type = TWON_ONEVALUE;
    int itemType = TWTY_UINT16;
    std::vector<int> values;  // the one value, or the items of an array or enumeration
    int currentIndex = 0;
    int defaultIndex = 0;
    int minimum = 0;
    int maximum = 0;
    int step = 0;
    int current = 0;
};

// A rectangle in inches.
struct TwainFrame {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The first failure since the record was cleared.
struct TwainFailure {
    int step = 0;
    int returnCode = 0;
    int conditionCode = 0;
};

int TwainGetState();
int TwainReturnCode();

bool TwainLoadManager();
bool TwainUnloadManager();
// The condition code of the last failure (TWCC_SEQERROR before the library is started).
int TwainConditionCode();
bool TwainOpenManager(HWND parent);
// Opens the chosen source, or the first one the library lists.
bool TwainOpenDefaultSource();
bool TwainEnableSource(HWND parent);
bool TwainDisableSource();
bool TwainCloseSource();
bool TwainCloseManager(HWND parent);
void TwainSetHideUI(bool hide);
bool TwainGetHideUI();

// Capabilities (state 4 only; outside it a box says so and nothing changes).
bool TwainSetCapOneValue(unsigned capability, int itemType, std::uint32_t value);
bool TwainSetPixelType(int type);
bool TwainSetUnits(int units);
bool TwainSetAutoBrightness(bool on);
bool TwainSetBrightness(int value);
bool TwainSetXResolution(double dpi);
bool TwainSetYResolution(double dpi);
bool TwainSetBitDepth(int bits);
// 0 and the source's container, or 1 when it has none for CAPABILITY.
int TwainGetCapability(unsigned capability, TwainContainer* container);
// Sets CAPABILITY to VALUE: into a range's bounds, or the listed item nearest to it. 0 or 1.
int TwainSetCapability(unsigned capability, int value);
// How many VALUES (COUNT of them) the MASK requests (bit v for value v; values outside 0..31 are
// never requested); those are written back in increasing order.
int TwainPickSupported(std::uint32_t mask, int count, int* values);
// Non-zero when the source offers a pixel type of MASK; nothing is sent to the source.
int TwainNegotiatePixelType(std::uint32_t mask);

// The rows of a scanned image as a packed bottom-up DIB at DPI: 1 bit (set bits black), 8-bit grey
// or 24-bit colour; 16-bit samples keep their high byte. Null for a format it cannot hold.
HGLOBAL MakeScannedDib(const ly::ScannedImage& scan, double dpi);

// Fixed point: the whole part in the low 16 bits, the fraction (1/65536) in the high 16 bits,
// rounded away from zero.
std::uint32_t ToFix32(double x);
double FromFix32(std::uint32_t value);
// The scan area in inches, sent to the source and read back as the source keeps it.
bool TwainSetFrame(const TwainFrame& frame);
bool TwainGetFrame(TwainFrame* frame);

TwainFailure TwainGetFailure();
void TwainClearFailure();
// The box for a failure: TEXT, the failing step's text and, for the steps of the library and
// the source, the names of the return and condition codes. Caption "TWAIN Error".
int TwainErrorBox(const char* text);
// The box's text without showing it.
std::string TwainErrorText(const char* text);

// Enables the source, takes one image and disables it again: a global block with a packed
// DIB (the caller frees it), or null when the image failed or was cancelled.
HGLOBAL TwainAcquireNative(HWND parent);
// Asked between the blocks of an image while it is read (after the window messages that arrived
// were handled); false cancels the image as a user's cancel in the source would.
void TwainSetTransferObserver(std::function<bool()> observer);
// Hears every change of state.
void TwainSetStateObserver(std::function<void(int state)> observer);

// The source chosen by the user ("" until one is chosen: the first listed one is used).
std::string TwainGetDefaultSource();
void TwainSetDefaultSource(const std::string& name);
// The choice of a source among those the library lists; true when the user picked one.
bool TWAIN_SelectImageSource(HWND parent);
// The Select Scanner command.
bool SelectScanner();
