#pragma once
// Scanners, through the system's SANE library (libsane.so.1, loaded at run time): the library
// as a whole (load, start, list, open, end, unload), one opened device with its named options,
// and the reading of one whole image with every size the device reports bounded. A test
// installs its own scanner system through ScannerSystemService.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ly {

inline constexpr const char* kSaneLibrary = "libsane.so.1";

// The largest image ReadScannedImage takes, and its longest side.
inline constexpr std::size_t kMaxScanBytes = std::size_t(512) << 20;
inline constexpr int kMaxScanSide = 65535;

// The values a numeric option allows: a range (QUANTUM 0 for any value inside) or a list.
struct ScanConstraint {
    enum Kind { kNone, kRange, kList };
    Kind kind = kNone;
    double minimum = 0;
    double maximum = 0;
    double quantum = 0;
    std::vector<double> values;
};

// What the device says the next image will be. LINES is -1 when it does not know in advance.
struct ScanFormat {
    int bytesPerLine = 0;
    int pixelsPerLine = 0;
    int lines = 0;
    int depth = 0;
    int channels = 1;  // 1 grey (or black and white), 3 red, green, blue interleaved
};

enum class ScanRead { kData, kEnd, kCancelled, kFailed };

struct ScannerInfo {
    std::string name;
    std::string vendor;
    std::string model;
};

// One opened device. Option names are SANE's well-known ones ("resolution", "mode", "depth",
// "brightness", "contrast", "tl-x", "tl-y", "br-x", "br-y"; lengths in millimetres).
class ScannerDevice {
public:
    virtual ~ScannerDevice() = default;
    virtual bool HasOption(const std::string& name) = 0;
    virtual bool GetNumber(const std::string& name, double* value) = 0;
    // Sets the option; the device may round the value (GetNumber reads what it kept).
    virtual bool SetNumber(const std::string& name, double value) = 0;
    virtual bool GetConstraint(const std::string& name, ScanConstraint* constraint) = 0;
    // The choices of a text option (empty when it has none or no such option).
    virtual std::vector<std::string> GetChoices(const std::string& name) = 0;
    virtual bool SetText(const std::string& name, const std::string& value) = 0;
    // Starts an image and reports its format.
    virtual bool Start(ScanFormat* format) = 0;
    // Up to SIZE bytes of the image into BUFFER (*GOT of them).
    virtual ScanRead Read(std::uint8_t* buffer, int size, int* got) = 0;
    // Ends the image under way (or after its end), leaving the device ready for the next one.
    virtual void Cancel() = 0;
};

class ScannerSystem {
public:
    virtual ~ScannerSystem() = default;
    // Whether the library is there (loading it when needed).
    virtual bool Load() = 0;
    virtual void Unload() = 0;
    // Starts and ends the library's use; devices are listed and opened between the two.
    virtual bool Init() = 0;
    virtual void Exit() = 0;
    virtual std::vector<ScannerInfo> Devices() = 0;
    virtual std::unique_ptr<ScannerDevice> Open(const std::string& name) = 0;
};

struct ScannerSystemService {
    using Value = std::shared_ptr<ScannerSystem>;
};

// The installed scanner system, else the process's SANE one.
std::shared_ptr<ScannerSystem> GetScannerSystem();
// A scanner system over SANE (for the program and for tests of the real library).
std::shared_ptr<ScannerSystem> NewSaneScannerSystem();

enum class ScanOutcome { kOk, kCancelled, kFailed, kShort, kEmpty, kTooLarge };

struct ScannedImage {
    ScanFormat format;
    std::vector<std::uint8_t> bytes;  // LINES rows of BYTESPERLINE bytes, top row first
};

// Starts an image on DEVICE and reads all of it. KEEPGOING (when set) is asked between reads;
// false cancels the image. A format with a zero or negative size, an unknown depth or channel
// count, rows shorter than their pixels need, or a size beyond kMaxScanBytes / kMaxScanSide is
// refused before anything is allocated; fewer bytes than promised is kShort. The device is
// cancelled (ready for the next image) whatever the outcome.
ScanOutcome ReadScannedImage(ScannerDevice& device, ScannedImage* image,
                             const std::function<bool()>& keepGoing = {});

}  // namespace ly
