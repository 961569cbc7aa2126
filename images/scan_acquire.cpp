/*
 * Runs one scan from settings to finished page. Capabilities and frames queue up in one
 * process-wide settings object until ScanPage or ScanAdfPages opens a session, sends the queue to
 * the source, fetches one image and closes the session again. Both empty the queue on success and
 * on failure, so a setting lasts for one scan only. ScanPage can also crop the image to the frame
 * asked for, while ScanAdfPages thresholds it and saves it as a file.
 */
#include "images/scan_acquire.h"

#include <cmath>
#include <string>

#include "images/grey_levels.h"
#include "images/image_files.h"
#include "platform/scanner.h"
#include "platform/wnd.h"

namespace {

struct ScanSettings {
    bool showInterface = true;
    bool autoBrightness = true;
    int resolution = 300;
    int brightness = 0;
    HWND window = nullptr;
    std::vector<CGearScanCap> pending;
};

ScanSettings& Settings() {
    // The object is created on first use and not deleted, so it stays usable while other statics
    // are being destroyed at exit.
    static ScanSettings* settings = new ScanSettings;
    return *settings;
}

void BringToFront(HWND window) {
    if (!window || !::IsWindow(window) || ::GetFocus() == window) return;
    ::SetFocus(window);
    ::BringWindowToTop(window);
    ::SetForegroundWindow(window);
}

unsigned CapabilityOfKind(int kind) {
    // Zero for an unknown kind makes AddScanCapability drop the setting. It must not be queued,
    // because an entry with capability 0 is read as a frame.
    switch (kind) {
        case kScanContrast:
            return ICAP_CONTRAST;
        case kScanBrightness:
            return ICAP_BRIGHTNESS;
        case kScanXResolution:
            return ICAP_XRESOLUTION;
        case kScanYResolution:
            return ICAP_YRESOLUTION;
        case kScanBitDepth:
            return ICAP_BITDEPTH;
        default:
            return 0;
    }
}

// Keeps the upper 16 bits of the converted edge, the half that ApplyPending compares and tests for
// zero.
std::uint32_t Fraction(double edge) { return ToFix32(edge) >> 16; }

// Sends the pending settings. With READBACK, a frame the source did not keep to the fraction is
// widened to whole inches beyond the frame asked for, so that the scan can be cropped to it:
// true then, with the frames asked for and kept.
bool ApplyPending(bool readBack, TwainFrame* requested, TwainFrame* actual) {
    bool crop = false;
    for (const CGearScanCap& entry : Settings().pending) {
        if (entry.capability != 0) {
            TwainSetCapability(entry.capability, entry.value);
            continue;
        }
        const TwainFrame& r = entry.frame;
        TwainFrame got;
        // Without read-back, or when the source refuses the frame or cannot report it, the entry
        // asks for no crop.
        if (!TwainSetFrame(r) || !readBack || !TwainGetFrame(&got)) continue;
        if (Fraction(r.left) == Fraction(got.left) && Fraction(r.top) == Fraction(got.top) &&
            Fraction(r.right) == Fraction(got.right) && Fraction(r.bottom) == Fraction(got.bottom))
            continue;
        TwainFrame widened = got;
        // The widening starts from the edge the source kept: 8.5 asked and 8.25 kept sends 9.25.
        // An edge asked for with a zero fraction is left as kept.
        if (Fraction(r.right) != 0) widened.right = got.right + 1;
        if (Fraction(r.bottom) != 0) widened.bottom = got.bottom + 1;
        TwainFrame kept;
        if (!TwainSetFrame(widened) || !TwainGetFrame(&kept)) continue;
        *requested = r;
        *actual = kept;
        // A later frame in the queue overwrites both results, so the crop follows the last frame
        // that needed one.
        crop = true;
    }
    return crop;
}

// A match at position 0 only, so the text must be a prefix. ScanPage reads no frame back from such
// a source and therefore never crops its scans.
bool IsWiaSource() { return TwainGetDefaultSource().rfind("WIA-", 0) == 0; }

}  // namespace

int AddScanCapability(int kind, int value) {
    if (const unsigned capability = CapabilityOfKind(kind))
        Settings().pending.push_back({static_cast<std::uint16_t>(capability), value, {}});
    return 0;
}

int AddScanFrame(double left, double top, double right, double bottom) {
    Settings().pending.push_back({0, 0, {left, top, right, bottom}});
    return 0;
}

const std::vector<CGearScanCap>& GetPendingScanSettings() { return Settings().pending; }
void SetScanShowUI(bool show) { Settings().showInterface = show; }
void SetScanAutoBrightness(bool on) { Settings().autoBrightness = on; }

int ScanOpenSession(HWND window, bool grey) {
    ScanSettings& s = Settings();
    // Stored before anything can fail, because ScanAcquireImage and ScanCloseSession take the
    // window from here and not from their callers.
    s.window = window;
    if (!TwainLoadManager()) return -1;
    if (!TwainOpenManager(window)) {
        TwainUnloadManager();
        return -2;
    }
    // Each failure undoes the steps before it in reverse order, so after a negative result there
    // is no session to close.
    if (!TwainOpenDefaultSource()) {
        TwainCloseManager(window);
        TwainUnloadManager();
        return -3;
    }
    TwainSetHideUI(!s.showInterface);
    if (grey) {
        TwainNegotiatePixelType(1u << TWPT_GRAY);
        TwainSetPixelType(TWPT_GRAY);
        TwainSetBitDepth(8);
    } else {
        TwainSetPixelType(TWPT_BW);
        TwainSetBitDepth(1);
    }
    // Inches are chosen before the resolutions are sent and before ApplyPending sends frames, as
    // both are expressed in this unit.
    TwainSetUnits(0);
    TwainSetXResolution(s.resolution);
    TwainSetYResolution(s.resolution);
    TwainSetAutoBrightness(s.autoBrightness);
    if (!s.autoBrightness) TwainSetBrightness(s.brightness);
    BringToFront(window);
    return 0;
}

void ScanCloseSession() {
    // Source, manager and library are released in the reverse order of opening.
    TwainCloseSource();
    TwainCloseManager(Settings().window);
    BringToFront(Settings().window);
    TwainUnloadManager();
}

ly::RasterImage* ScanAcquireImage() {
    HGLOBAL dib = TwainAcquireNative(Settings().window);
    if (!dib) return nullptr;
    ly::RasterImage* image = ly::NewImageFromDibHandle(dib);
    // The handle belongs to this function and is freed whether or not an image could be made from
    // it. The caller owns the image.
    GlobalFree(dib);
    return image;
}

bool ComputeScanCrop(int width, int height, const TwainFrame& r, const TwainFrame& a, ScanCrop* crop) {
    const double actualWidth = std::fabs(a.right - a.left);
    const double actualHeight = std::fabs(a.bottom - a.top);
    if (actualWidth == 0 || actualHeight == 0) return false;
    // Scales inches to pixels by the frame kept. For a scan 1700 pixels wide of a frame from 0 to
    // 8.5, a request from 1 to 5 gives x = 1700 * 1 / 8.5 = 200 and width = 1700 * 4 / 8.5 = 800.
    // A request starting left of the frame kept gets x = 0.
    crop->x = static_cast<int>(width * std::max(0.0, r.left - a.left) / actualWidth);
    crop->y = static_cast<int>(std::max(0.0, r.top - a.top) / actualHeight * height);
    crop->width = static_cast<int>(width * std::fabs(r.right - r.left) / actualWidth);
    crop->height = static_cast<int>(height * std::fabs(r.bottom - r.top) / actualHeight);
    return true;
}

int ScanPage(HWND window, bool showInterface, ly::ImageHandle* out, bool grey) {
    ScanSettings& s = Settings();
    *out = nullptr;
    s.showInterface = showInterface;
    s.autoBrightness = false;
    if (ScanOpenSession(window, grey) != 0) {
        s.pending.clear();
        return -1;
    }
    BringToFront(window);
    // The handle is made before scanning, so a failure here does not cost the user a scanned page.
    if (ly::LoadPageHandle(nullptr, 0, out) != 0 || !*out) {
        ScanCloseSession();
        s.pending.clear();
        return -1;
    }
    TwainFrame requested, actual;
    const bool crop = ApplyPending(!IsWiaSource(), &requested, &actual);
    ly::RasterImage* image = ScanAcquireImage();
    BringToFront(window);
    ScanCloseSession();
    BringToFront(window);
    s.pending.clear();
    if (!image) {
        ly::FreeImageHandle(out);
        return -1;
    }
    ScanCrop c;
    if (crop && ComputeScanCrop(ly::GetImageWidth(image), ly::GetImageHeight(image), requested, actual, &c)) {
        // If cropping fails, the whole scan is kept and the page still counts as a success.
        if (ly::RasterImage* cropped = ly::CropImage(image, c.x, c.y, c.width, c.height)) {
            ly::FreeImage(image);
            image = cropped;
        }
    }
    **out = image;
    ly::NormalizeBilevelHandle(*out, nullptr);
    return 0;
}

int ScanAdfPages(HWND window, const char* path, bool showInterface, bool grey) {
    ScanSettings& s = Settings();
    s.showInterface = showInterface;
    s.autoBrightness = false;
    if (ScanOpenSession(window, grey) != 0) {
        s.pending.clear();
        return -1;
    }
    TwainFrame requested, actual;
    // Frames are sent but not read back, so the two frame variables stay unused and the page is
    // not cropped.
    ApplyPending(false, &requested, &actual);
    ly::RasterImage* image = ScanAcquireImage();
    ScanCloseSession();
    s.pending.clear();
    if (!image) return -1;
    // Group 4 holds black and white only: a grey page is thresholded as the page-by-page scans are.
    if (ly::GetImageBitCount(image) != 1) ly::MakeBilevel(image, ly::AutoThresholdLevel(image));
    ly::ImageHandle handle = nullptr;
    int rc = -1;
    if (ly::GetImageBitCount(image) == 1 && ly::LoadPageHandle(nullptr, 0, &handle) == 0 && handle) {
        *handle = image;
        // The handle owns the image from here on. Clearing the pointer keeps the cleanup below
        // from freeing it a second time.
        image = nullptr;
        ly::NormalizeBilevelHandle(handle, nullptr);
        // In the normal form clear bits are ink, so this makes ink the set bits for the file.
        ly::InvertImageHandle(handle);
        const ly::RasterImage* page = *handle;
        rc = ly::SaveImages(path, &page, 1, ly::kFormatTiffGroup4Alt) == 0 ? 0 : -1;
    }
    ly::FreeImageHandle(&handle);
    if (image) ly::FreeImage(image);
    return rc;
}

bool IsTwainInstalled() {
    const auto system = ly::GetScannerSystem();
    // The answer comes from actually trying to load the library, not from looking for it.
    return system && system->Load();
}
