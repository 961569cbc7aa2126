// An image as a scanner sends it: the device's promised format and the chunks it reads come from
// the input. Whatever the device claims, the reader must end without a fault, refuse a format it
// cannot hold before allocating, and a whole image must become a bitmap of that size.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "images/twain_session.h"
#include "platform/gdi.h"
#include "platform/globalmem.h"
#include "platform/scanner.h"

namespace {

// A cursor over the input, which it does not own. Past the end it keeps giving zeros, so an input
// of any length can answer every question put to the device.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t Left() const { return size_ - at_; }
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    // Builds the value high byte first: FF FF FF FE gives -2. The shifts run on an unsigned value,
    // so a set top bit does not overflow; bytes missing at the end count as zero.
    std::int32_t Next32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Next();
        return static_cast<std::int32_t>(v);
    }
    // Lends a pointer into the input instead of copying. Near the end *got is smaller than n, and
    // only that many bytes may be read.
    const std::uint8_t* Take(std::size_t n, std::size_t* got) {
        *got = std::min(n, Left());
        const std::uint8_t* p = data_ + at_;
        at_ += *got;
        return p;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A device whose format and data are the input's.
class Device : public ly::ScannerDevice {
public:
    explicit Device(Bytes& in) : in_(in) {}
    bool HasOption(const std::string&) override { return false; }
    bool GetNumber(const std::string&, double*) override { return false; }
    bool SetNumber(const std::string&, double) override { return false; }
    bool GetConstraint(const std::string&, ly::ScanConstraint*) override { return false; }
    std::vector<std::string> GetChoices(const std::string&) override { return {}; }
    bool SetText(const std::string&, const std::string&) override { return false; }
    // The first byte steers the rest: 0x80 takes sizes as full 32-bit values, negative ones
    // included, 0x40 leaves the number of lines unknown (-1), and 0x20 and 0x10 let depth and
    // channels be any byte. With all four low bits set the start is refused, though the format is
    // already filled in.
    bool Start(ly::ScanFormat* format) override {
        // Small sizes mostly, any value now and then.
        const std::uint8_t mode = in_.Next();
        auto pick = [&](int small) { return mode & 0x80 ? in_.Next32() : in_.Next() % small; };
        format->bytesPerLine = pick(200);
        format->pixelsPerLine = pick(600);
        format->lines = (mode & 0x40) ? -1 : pick(120);
        format->depth = (mode & 0x20) ? in_.Next() : (const int[]){1, 8, 16}[in_.Next() % 3];
        format->channels = (mode & 0x10) ? in_.Next() : (in_.Next() % 2 ? 3 : 1);
        return (mode & 0x0F) != 0x0F;
    }
    // One byte decides each answer: FF, FE and FD end, fail or cancel, and any other allows up to
    // 16 times its value plus 1 bytes, so 0 gives one byte and FC gives 4033. An exhausted input
    // is tested before failure and cancelling, so it reads as the end.
    ly::ScanRead Read(std::uint8_t* buffer, int size, int* got) override {
        *got = 0;
        const std::uint8_t what = in_.Next();
        if (in_.Left() == 0 || what == 0xFF) return ly::ScanRead::kEnd;
        if (what == 0xFE) return ly::ScanRead::kFailed;
        if (what == 0xFD) return ly::ScanRead::kCancelled;
        std::size_t taken = 0;
        // A negative size is raised to 0 first; converted directly to size_t it would become a
        // huge limit and the copy would overrun the buffer.
        const std::uint8_t* bytes =
            in_.Take(std::min<std::size_t>(std::size_t(std::max(size, 0)), what * 16u + 1u), &taken);
        std::memcpy(buffer, bytes, taken);
        *got = static_cast<int>(taken);
        return ly::ScanRead::kData;
    }
    void Cancel() override { ++cancels; }
    int cancels = 0;

private:
    Bytes& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    Device device(in);
    ly::ScannedImage image;
    int asks = 0;
    // The callback answers yes 4095 times and no from then on.
    const ly::ScanOutcome outcome = ly::ReadScannedImage(device, &image, [&] { return ++asks < 4096; });
    // Stands before the outcome is looked at, so it also holds for refused, failed and cancelled
    // scans.
    lyfuzz::Check(device.cancels >= 1, "the device is left ready for the next image");
    if (outcome != ly::ScanOutcome::kOk) return 0;
    const ly::ScanFormat& f = image.format;
    // A device may promise -1 lines, so an accepted image must carry the count found by reading.
    lyfuzz::Check(f.lines > 0 && f.pixelsPerLine > 0 && f.bytesPerLine > 0, "a whole image has a size");
    lyfuzz::Check(image.bytes.size() >= std::size_t(f.bytesPerLine) * std::size_t(f.lines),
                  "a whole image holds its rows");
    lyfuzz::Check(image.bytes.size() <= ly::kMaxScanBytes, "no image beyond the bound");
    // No handle is accepted here; only a bitmap that was made is checked.
    if (HGLOBAL dib = MakeScannedDib(image, 300.0)) {
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        lyfuzz::Check(header->biWidth == f.pixelsPerLine && header->biHeight == f.lines,
                      "the bitmap has its size");
        GlobalUnlock(dib);
        GlobalFree(dib);
    }
    return 0;
}
