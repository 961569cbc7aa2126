/*
 * Reaches scanners through SANE functions looked up at run time and reads one whole image from an
 * opened device. GetScannerSystem hands out the installed system or a shared SANE one; after Load
 * and Init that system lists devices and opens them as ScannerDevice objects. All SANE systems
 * share one process-wide library record, whose function table the opened devices refer to.
 * ReadScannedImage works only through the ScannerDevice interface: it starts the image, checks the
 * reported format, collects the bytes in chunks, and cancels the device on every way out.
 */
#include "platform/scanner.h"

#include <sane/sane.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/dynlib.h"
#include "platform/services.h"

namespace ly {

namespace {

// The library's entry points, null until Load has found them. The code calls them without testing
// for null, so a table counts as usable only when complete.
struct SaneEntries {
    SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback) = nullptr;
    void (*exit)() = nullptr;
    SANE_Status (*getDevices)(const SANE_Device***, SANE_Bool) = nullptr;
    SANE_Status (*open)(SANE_String_Const, SANE_Handle*) = nullptr;
    void (*close)(SANE_Handle) = nullptr;
    const SANE_Option_Descriptor* (*descriptor)(SANE_Handle, SANE_Int) = nullptr;
    SANE_Status (*control)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*) = nullptr;
    SANE_Status (*parameters)(SANE_Handle, SANE_Parameters*) = nullptr;
    SANE_Status (*start)(SANE_Handle) = nullptr;
    SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*) = nullptr;
    void (*cancel)(SANE_Handle) = nullptr;
};

// Stores the address of NAME in ENTRY, cast to the entry's own function type. The false result for
// a missing symbol stops the chain of calls in Load.
template <class F>
bool Bind(HMODULE module, const char* name, F& entry) {
    entry = reinterpret_cast<F>(GetProcAddress(module, name));
    return entry != nullptr;
}

// A fixed-point word carries 16 fraction bits: 98304 is 98304 / 65536 = 1.5. An integer word is
// taken as it is.
double FromWord(const SANE_Option_Descriptor* d, SANE_Word w) {
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
}

// One open handle. Options are looked up by name at every call instead of keeping their numbers or
// descriptors, because setting one option may change the others. The function table is held by
// reference and must outlive the device.
class SaneDevice : public ScannerDevice {
public:
    SaneDevice(const SaneEntries& e, SANE_Handle handle) : e_(e), handle_(handle) {}
    ~SaneDevice() override {
        // Ends an image that may still be under way before the handle is given up; the handle must
        // not be used after the close.
        e_.cancel(handle_);
        e_.close(handle_);
    }

    bool HasOption(const std::string& name) override { return Find(name, nullptr) > 0; }

    bool GetNumber(const std::string& name, double* value) override {
        const SANE_Option_Descriptor* d = nullptr;
        const int n = Find(name, &d);
        // An inactive option exists but has no usable value at present, so it reads as a failure
        // although HasOption finds it.
        if (n <= 0 || !IsNumber(d) || !SANE_OPTION_IS_ACTIVE(d->cap)) return false;
        SANE_Word w = 0;
        if (e_.control(handle_, n, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return false;
        *value = FromWord(d, w);
        return true;
    }

    bool SetNumber(const std::string& name, double value) override {
        const SANE_Option_Descriptor* d = nullptr;
        const int n = Find(name, &d);
        if (n <= 0 || !IsNumber(d) || !SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap))
            return false;
        // Integer options take the nearest whole number, so 299.6 is sent as 300; fixed-point ones
        // keep the fraction.
        SANE_Word w =
            d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
        return e_.control(handle_, n, SANE_ACTION_SET_VALUE, &w, nullptr) == SANE_STATUS_GOOD;
    }

    bool GetConstraint(const std::string& name, ScanConstraint* c) override {
        const SANE_Option_Descriptor* d = nullptr;
        const int n = Find(name, &d);
        // An option without a constraint still succeeds, with kind kNone; false means that there
        // is no such numeric option.
        if (n <= 0 || !IsNumber(d)) return false;
        *c = ScanConstraint{};
        if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
            c->kind = ScanConstraint::kRange;
            c->minimum = FromWord(d, d->constraint.range->min);
            c->maximum = FromWord(d, d->constraint.range->max);
            c->quantum = FromWord(d, d->constraint.range->quant);
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
            c->kind = ScanConstraint::kList;
            // The first word is the number of values and the values follow it: {3, 75, 150, 300}
            // gives 75, 150 and 300. The clamp turns a negative count into an empty list and
            // bounds a huge one.
            const SANE_Word count = std::clamp<SANE_Word>(d->constraint.word_list[0], 0, 4096);
            for (SANE_Word i = 1; i <= count; ++i)
                c->values.push_back(FromWord(d, d->constraint.word_list[i]));
        }
        return true;
    }

    std::vector<std::string> GetChoices(const std::string& name) override {
        const SANE_Option_Descriptor* d = nullptr;
        std::vector<std::string> choices;
        if (Find(name, &d) <= 0 || d->type != SANE_TYPE_STRING ||
            d->constraint_type != SANE_CONSTRAINT_STRING_LIST || !d->constraint.string_list)
            return choices;
        // The list ends with a null pointer; at most 256 choices are taken.
        for (const SANE_String_Const* s = d->constraint.string_list; *s && choices.size() < 256; ++s)
            choices.emplace_back(*s);
        return choices;
    }

    bool SetText(const std::string& name, const std::string& value) override {
        const SANE_Option_Descriptor* d = nullptr;
        const int n = Find(name, &d);
        // The option's size includes the closing zero, so a size of 6 takes at most 5 characters.
        // Longer text is refused, not cut.
        if (n <= 0 || d->type != SANE_TYPE_STRING || d->size <= 0 || !SANE_OPTION_IS_SETTABLE(d->cap) ||
            value.size() >= static_cast<std::size_t>(d->size))
            return false;
        // The buffer has the option's full size, not just the text's length, because the backend
        // may write the value it kept back into it.
        std::vector<char> text(static_cast<std::size_t>(d->size), '\0');
        std::memcpy(text.data(), value.data(), value.size());
        return e_.control(handle_, n, SANE_ACTION_SET_VALUE, text.data(), nullptr) == SANE_STATUS_GOOD;
    }

    bool Start(ScanFormat* format) override {
        if (e_.start(handle_) != SANE_STATUS_GOOD) return false;
        // The parameters are asked for after the start, since before it SANE gives only an
        // estimate. If they cannot be had, the started image is cancelled.
        SANE_Parameters p{};
        if (e_.parameters(handle_, &p) != SANE_STATUS_GOOD) {
            e_.cancel(handle_);
            return false;
        }
        format->bytesPerLine = p.bytes_per_line;
        format->pixelsPerLine = p.pixels_per_line;
        format->lines = p.lines;
        format->depth = p.depth;
        // Any other frame type, such as one colour per pass, becomes 0 channels, which
        // FormatIsSound refuses.
        format->channels = p.format == SANE_FRAME_GRAY ? 1 : p.format == SANE_FRAME_RGB ? 3 : 0;
        return true;
    }

    ScanRead Read(std::uint8_t* buffer, int size, int* got) override {
        SANE_Int length = 0;
        // The length counts only with a good status and is held within 0 and SIZE, so a caller can
        // add *got to its position. A good read of 0 bytes is still kData, not the end.
        const SANE_Status status = e_.read(handle_, buffer, size, &length);
        *got = status == SANE_STATUS_GOOD ? std::clamp<SANE_Int>(length, 0, size) : 0;
        switch (status) {
            case SANE_STATUS_GOOD:
                return ScanRead::kData;
            case SANE_STATUS_EOF:
                return ScanRead::kEnd;
            case SANE_STATUS_CANCELLED:
                return ScanRead::kCancelled;
            default:
                return ScanRead::kFailed;
        }
    }

    void Cancel() override { e_.cancel(handle_); }

private:
    // The size test leaves out options that hold several words: GetNumber and SetNumber pass the
    // address of a single word, and an array would run past it.
    static bool IsNumber(const SANE_Option_Descriptor* d) {
        return (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && d->size == sizeof(SANE_Word);
    }

    // The option's number (0 when there is none) and descriptor.
    int Find(const std::string& name, const SANE_Option_Descriptor** found) {
        // Option 0 holds the number of options, itself included. A count of 5 therefore means that
        // options 1 to 4 can be searched, and 0 is free to stand for "not found".
        SANE_Int count = 0;
        const SANE_Option_Descriptor* first = e_.descriptor(handle_, 0);
        if (!first || e_.control(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
            return 0;
        for (SANE_Int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* d = e_.descriptor(handle_, i);
            if (d && d->name && name == d->name) {
                if (found) *found = d;
                return i;
            }
        }
        return 0;
    }

    const SaneEntries& e_;
    SANE_Handle handle_;
};

// The library is loaded and started once for the process and stays so: its backends keep
// memory across a restart, and devices are listed afresh on every request anyway.
struct SaneLibrary {
    // Held through the whole of Load and Start, so two threads cannot load or start the library
    // twice.
    std::mutex mutex;
    HMODULE module = nullptr;
    bool started = false;
    SaneEntries e;

    bool Load() {
        std::lock_guard<std::mutex> lock(mutex);
        if (module) return true;
        HMODULE m = LoadSystemLibrary(kSaneLibrary);
        if (!m) return false;
        // Filled on the side and copied to e only when every symbol was found; module is set at
        // the same time, so a non-null module means a complete table. After a failure the next
        // Load begins anew.
        SaneEntries entries;
        if (Bind(m, "sane_init", entries.init) && Bind(m, "sane_exit", entries.exit) &&
            Bind(m, "sane_get_devices", entries.getDevices) && Bind(m, "sane_open", entries.open) &&
            Bind(m, "sane_close", entries.close) &&
            Bind(m, "sane_get_option_descriptor", entries.descriptor) &&
            Bind(m, "sane_control_option", entries.control) &&
            Bind(m, "sane_get_parameters", entries.parameters) && Bind(m, "sane_start", entries.start) &&
            Bind(m, "sane_read", entries.read) && Bind(m, "sane_cancel", entries.cancel)) {
            module = m;
            e = entries;
            return true;
        }
        FreeLibrary(m);
        return false;
    }

    bool Start() {
        std::lock_guard<std::mutex> lock(mutex);
        if (!module) return false;
        if (!started) {
            SANE_Int version = 0;
            // No authorisation callback is given. A failed start leaves the flag false, so the
            // next Start tries again.
            started = e.init(&version, nullptr) == SANE_STATUS_GOOD;
        }
        return started;
    }
};

SaneLibrary& Sane() {
    // Never deleted, so the function table stays valid for devices that are closed during process
    // exit.
    static SaneLibrary* library = new SaneLibrary;
    return *library;
}

// A user's view of the shared library. Load must come before Init, and Init before Devices or
// Open. Unload and Exit clear only this object's flags; the library stays loaded and started for
// other users.
class SaneSystem : public ScannerSystem {
public:
    bool Load() override {
        loaded_ = Sane().Load();
        return loaded_;
    }
    void Unload() override { loaded_ = started_ = false; }
    bool Init() override {
        started_ = loaded_ && Sane().Start();
        return started_;
    }
    void Exit() override { started_ = false; }

    std::vector<ScannerInfo> Devices() override {
        std::vector<ScannerInfo> list;
        const SANE_Device** devices = nullptr;
        // SANE_TRUE limits the list to devices attached to this machine.
        if (!started_ || Sane().e.getDevices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices)
            return list;
        // The array ends with a null pointer and belongs to SANE, which may replace it at the next
        // listing; the strings are copied for that reason.
        for (const SANE_Device** d = devices; *d && list.size() < 256; ++d) {
            auto text = [](const char* s) { return std::string(s ? s : ""); };
            list.push_back({text((*d)->name), text((*d)->vendor), text((*d)->model)});
        }
        return list;
    }

    std::unique_ptr<ScannerDevice> Open(const std::string& name) override {
        SANE_Handle handle = nullptr;
        if (!started_ || Sane().e.open(name.c_str(), &handle) != SANE_STATUS_GOOD || !handle) return nullptr;
        return std::make_unique<SaneDevice>(Sane().e, handle);
    }

private:
    bool loaded_ = false;
    bool started_ = false;
};

// Checks a format before its numbers are used for sizes. The caller has already refused zero or
// negative widths, row sizes and a line count of 0.
bool FormatIsSound(const ScanFormat& f) {
    if (f.depth != 1 && f.depth != 8 && f.depth != 16) return false;
    if (f.channels != 1 && f.channels != 3) return false;
    if (f.pixelsPerLine > kMaxScanSide || f.lines > kMaxScanSide || f.lines < -1) return false;
    // Bits are rounded up to whole bytes: 10 pixels of depth 1 in one channel need (10 + 7) / 8 =
    // 2 bytes. The 64-bit arithmetic keeps the product from overflowing. Longer rows are allowed,
    // as a device may pad them.
    const std::int64_t needed = (std::int64_t(f.pixelsPerLine) * f.depth * f.channels + 7) / 8;
    if (f.bytesPerLine < needed) return false;
    // An unknown length (-1) is checked as one row here; the read loop bounds the rest.
    const std::int64_t rows = f.lines > 0 ? f.lines : 1;
    return std::int64_t(f.bytesPerLine) * rows <= static_cast<std::int64_t>(kMaxScanBytes);
}

}  // namespace

std::shared_ptr<ScannerSystem> NewSaneScannerSystem() { return std::make_shared<SaneSystem>(); }

std::shared_ptr<ScannerSystem> GetScannerSystem() {
    // Asked anew at each call, so a service installed later takes over; the SANE system is made
    // once, when first needed.
    if (auto installed = GetService<ScannerSystemService>()) return installed;
    static std::once_flag once;
    static std::shared_ptr<ScannerSystem> sane;
    std::call_once(once, [] { sane = NewSaneScannerSystem(); });
    return sane;
}

// A null or empty KEEPGOING reads to the end without asking. The bytes are kept only for kOk,
// while the format stays in IMAGE for the other outcomes too.
ScanOutcome ReadScannedImage(ScannerDevice& device, ScannedImage* image,
                             const std::function<bool()>& keepGoing) {
    image->bytes.clear();
    image->format = ScanFormat{};
    ScanFormat& f = image->format;
    auto end = [&](ScanOutcome outcome) {
        device.Cancel();
        if (outcome != ScanOutcome::kOk) image->bytes.clear();
        return outcome;
    };
    // A device that could not start is reset too, ready for the next try.
    if (!device.Start(&f)) return end(ScanOutcome::kFailed);
    if (f.pixelsPerLine <= 0 || f.bytesPerLine <= 0 || f.lines == 0) return end(ScanOutcome::kEmpty);
    if (!FormatIsSound(f)) return end(ScanOutcome::kTooLarge);
    const bool known = f.lines > 0;
    // The most bytes to take: exactly the promised image, or, for an unknown length, kMaxScanSide
    // rows or kMaxScanBytes, whichever is less.
    const std::size_t limit =
        known ? std::size_t(f.bytesPerLine) * std::size_t(f.lines)
              : std::min(kMaxScanBytes, std::size_t(f.bytesPerLine) * std::size_t(kMaxScanSide));
    constexpr std::size_t kChunk = 64 * 1024;
    constexpr int kMostEmptyReads = 100000;
    std::size_t got = 0;
    int emptyReads = 0;
    while (got < limit) {
        if (keepGoing && !keepGoing()) {
            // A device cancelled in the middle says so at its next read and then lets go of the
            // image.
            device.Cancel();
            std::uint8_t rest[4096];
            int n = 0;
            // The data is thrown away. The bound ends the wait for a device that goes on sending
            // after the cancel.
            for (int i = 0; i < kMostEmptyReads && device.Read(rest, sizeof rest, &n) == ScanRead::kData;
                 ++i) {
            }
            return end(ScanOutcome::kCancelled);
        }
        const std::size_t want = std::min(kChunk, limit - got);
        // The buffer grows with the data instead of being sized for the whole limit at once. After
        // a short read the tail is still there and is filled again from got.
        if (image->bytes.size() < got + want) image->bytes.resize(got + want);
        int n = 0;
        const ScanRead r = device.Read(image->bytes.data() + got, static_cast<int>(want), &n);
        if (r == ScanRead::kEnd) break;
        if (r == ScanRead::kCancelled) return end(ScanOutcome::kCancelled);
        if (r == ScanRead::kFailed) return end(ScanOutcome::kFailed);
        got += static_cast<std::size_t>(n);
        // Only empty reads in a row count; any data sets the count back, so a slow device is not
        // given up while it delivers.
        emptyReads = n == 0 ? emptyReads + 1 : 0;
        if (emptyReads > kMostEmptyReads) return end(ScanOutcome::kFailed);
    }
    image->bytes.resize(got);
    if (known) return end(got < limit ? ScanOutcome::kShort : ScanOutcome::kOk);
    if (got == 0) return end(ScanOutcome::kEmpty);
    // With no promised length, the data must end on a full row. At 100 bytes per line, 2500 bytes
    // give 25 lines and 2550 are kShort.
    if (got % std::size_t(f.bytesPerLine) != 0) return end(ScanOutcome::kShort);
    f.lines = static_cast<int>(got / std::size_t(f.bytesPerLine));
    return end(ScanOutcome::kOk);
}

}  // namespace ly
