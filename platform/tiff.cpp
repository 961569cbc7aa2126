/*
 * Wraps libtiff behind TiffStream. Each factory builds an Impl, gives the library its address as
 * the user pointer of the message handlers and, for streams in memory, as the file handle, and
 * drops it again when the open fails. The getters and setters check a tag's value type before the
 * variadic call, and the row and directory calls check the stream's direction. A writer sets tags,
 * writes rows, ends each directory and takes the bytes once; after that the null handle makes
 * further calls answer false, 0 or empty.
 */
#include "platform/tiff.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace ly {

namespace {

enum class TagType { UInt16, UInt32, Float, String };

// The value types of the tags this wrapper reads and writes (the coding library's calls take
// them through variable arguments, so a wrong type must never reach it).
bool TypeOfTag(std::uint32_t tag, TagType& type) {
    // A tag missing from this list is refused by the getters and setters. kPageNumber is such a
    // tag: libtiff passes it as two 16-bit values, which fits none of them.
    switch (tag) {
        case tifftag::kBitsPerSample:
        case tifftag::kCompression:
        case tifftag::kPhotometric:
        case tifftag::kFillOrder:
        case tifftag::kOrientation:
        case tifftag::kSamplesPerPixel:
        case tifftag::kPlanarConfig:
        case tifftag::kResolutionUnit:
            type = TagType::UInt16;
            return true;
        case tifftag::kSubfileType:
        case tifftag::kImageWidth:
        case tifftag::kImageLength:
        case tifftag::kRowsPerStrip:
        case tifftag::kGroup4Options:
            type = TagType::UInt32;
            return true;
        case tifftag::kXResolution:
        case tifftag::kYResolution:
            type = TagType::Float;
            return true;
        case tifftag::kSoftware:
        case tifftag::kDateTime:
            type = TagType::String;
            return true;
        default:
            return false;
    }
}

bool IsTagOfType(std::uint32_t tag, TagType wanted) {
    TagType type;
    // The order matters: type is uninitialized unless TypeOfTag answers true.
    return TypeOfTag(tag, type) && type == wanted;
}

}  // namespace

// The library's callbacks reach this state through a raw pointer, so an Impl must keep its address
// while tif is open. Moving the owning unique_ptr moves the pointer alone.
struct TiffStream::Impl {
    TIFF* tif = nullptr;
    TiffMessageSink sink;
    // reading from memory
    std::span<const std::uint8_t> input;
    // writing into memory
    std::vector<std::uint8_t> output;
    // Set when a write into memory fails and not cleared again, so a later call that succeeds
    // cannot hide the gap in the output.
    bool outputFailed = false;
    // May lie beyond the end after a Seek: Read then gives 0 bytes, and Write grows the vector,
    // which fills the gap with zeros.
    std::uint64_t position = 0;

    // TIFFClose can still flush through Write and report to the sink. Both work here because
    // members are destroyed after the destructor's body.
    ~Impl() {
        if (tif) TIFFClose(tif);
    }

    static int OnMessage(TIFF*, void* user, const char* module, const char* format, va_list args,
                         TiffMessageKind kind) {
        auto* self = static_cast<Impl*>(user);
        if (!self || !self->sink) return 1;  // handled: nothing reaches the console
        char text[1024];
        // Formatting uses up the list it walks, so a copy is spent and the caller's list stays
        // usable. Text beyond 1023 characters is cut.
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(text, sizeof text, format ? format : "", copy);
        va_end(copy);
        self->sink(kind, module ? module : "", text);
        return 1;
    }
    static int OnError(TIFF* tif, void* user, const char* module, const char* format, va_list args) {
        return OnMessage(tif, user, module, format, args, TiffMessageKind::Error);
    }
    static int OnWarning(TIFF* tif, void* user, const char* module, const char* format, va_list args) {
        return OnMessage(tif, user, module, format, args, TiffMessageKind::Warning);
    }

    // Memory file procedures.
    static tmsize_t Read(thandle_t h, void* buffer, tmsize_t size) {
        auto* self = static_cast<Impl*>(h);
        // An empty input marks a stream being written, whose own output the library can read back.
        // OpenReadMemory refuses empty bytes, so the two cases cannot be confused.
        const std::uint64_t total = self->input.empty() ? self->output.size() : self->input.size();
        const std::uint8_t* data = self->input.empty() ? self->output.data() : self->input.data();
        if (size <= 0 || self->position >= total) return 0;
        // A read across the end is shortened: with 100 bytes in total, position 90 and size 20, n
        // is 10 and the position becomes 100.
        const std::uint64_t n =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(size), total - self->position);
        std::memcpy(buffer, data + self->position, n);
        self->position += n;
        return static_cast<tmsize_t>(n);
    }
    static tmsize_t Write(thandle_t h, void* buffer, tmsize_t size) {
        auto* self = static_cast<Impl*>(h);
        if (!self->input.empty() || size < 0) return -1;
        const std::uint64_t end = self->position + static_cast<std::uint64_t>(size);
        // Classic TIFF offsets have 32 bits, so output is limited to 4 GiB; a write that ends
        // exactly there is still accepted.
        if (end > (std::uint64_t{1} << 32)) {
            self->outputFailed = true;
            return -1;
        }
        // The vector grows but does not shrink here, so going back to patch earlier bytes keeps
        // what follows them. An allocation failure becomes -1 because an exception must not unwind
        // through the C library.
        try {
            if (end > self->output.size()) self->output.resize(end);
        } catch (const std::bad_alloc&) {
            self->outputFailed = true;
            return -1;
        }
        if (size > 0)
            std::memcpy(self->output.data() + self->position, buffer, static_cast<std::size_t>(size));
        self->position = end;
        return size;
    }
    static toff_t Seek(thandle_t h, toff_t offset, int whence) {
        auto* self = static_cast<Impl*>(h);
        const std::uint64_t total = self->input.empty() ? self->output.size() : self->input.size();
        std::uint64_t base = 0;
        if (whence == SEEK_CUR) base = self->position;
        if (whence == SEEK_END) base = total;
        // The offset is unsigned, so a negative one arrives as a huge number. From base 100, an
        // offset of -10 wraps to 90, which is below the base and is refused.
        const std::uint64_t to = base + offset;
        if (to < base) return static_cast<toff_t>(-1);
        self->position = to;
        return to;
    }
    // Nothing to release: the input belongs to the caller and the output to Impl.
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t h) {
        auto* self = static_cast<Impl*>(h);
        return self->input.empty() ? self->output.size() : self->input.size();
    }
    // Lends the caller's bytes to the library without a copy. Output is not mapped, since its
    // storage can move whenever Write grows it; the library then uses Read.
    static int Map(thandle_t h, void** base, toff_t* size) {
        auto* self = static_cast<Impl*>(h);
        if (self->input.empty()) return 0;
        *base = const_cast<std::uint8_t*>(self->input.data());
        *size = self->input.size();
        return 1;
    }
    static void Unmap(thandle_t, void*, toff_t) {}
};

namespace {

// The caller frees the result. The handlers belong to the one file opened with these options and
// get IMPL as their user pointer, which is how OnMessage finds the right sink.
TIFFOpenOptions* MakeOptions(TiffStream::Impl* impl) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxTiffAllocation));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, &TiffStream::Impl::OnError, impl);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, &TiffStream::Impl::OnWarning, impl);
    return opts;
}

}  // namespace

TiffStream::TiffStream(std::unique_ptr<Impl> impl, bool writing)
    : impl_(std::move(impl)), writing_(writing) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
TiffStream::~TiffStream() = default;

std::unique_ptr<TiffStream> TiffStream::OpenRead(std::string_view path, TiffMessageSink sink) {
    auto impl = std::make_unique<Impl>();
    impl->sink = std::move(sink);
    TIFFOpenOptions* opts = MakeOptions(impl.get());
    if (!opts) return nullptr;
    // A string_view need not end in a null character, which the C call requires.
    const std::string p(path);
    // Read, not mapped: a file cut short by another program while it is read must not fault.
    impl->tif = TIFFOpenExt(p.c_str(), "rm", opts);
    // The options are needed during the open call alone, so they are freed whether it worked or
    // not.
    TIFFOpenOptionsFree(opts);
    if (!impl->tif) return nullptr;
    // make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<TiffStream>(new TiffStream(std::move(impl), false));
}

std::unique_ptr<TiffStream> TiffStream::OpenReadMemory(std::span<const std::uint8_t> bytes,
                                                       TiffMessageSink sink) {
    // Empty bytes would make the callbacks treat the stream as one being written.
    if (bytes.empty()) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->sink = std::move(sink);
    impl->input = bytes;
    TIFFOpenOptions* opts = MakeOptions(impl.get());
    if (!opts) return nullptr;
    impl->tif = TIFFClientOpenExt("memory", "r", impl.get(), &Impl::Read, &Impl::Write, &Impl::Seek,
                                  &Impl::Close, &Impl::Size, &Impl::Map, &Impl::Unmap, opts);
    TIFFOpenOptionsFree(opts);
    if (!impl->tif) return nullptr;
    return std::unique_ptr<TiffStream>(new TiffStream(std::move(impl), false));
}

std::unique_ptr<TiffStream> TiffStream::CreateInMemory(TiffMessageSink sink) {
    auto impl = std::make_unique<Impl>();
    impl->sink = std::move(sink);
    TIFFOpenOptions* opts = MakeOptions(impl.get());
    if (!opts) return nullptr;
    // Takes the same callbacks as reading; with input left empty they work on output.
    impl->tif = TIFFClientOpenExt("memory", "w", impl.get(), &Impl::Read, &Impl::Write, &Impl::Seek,
                                  &Impl::Close, &Impl::Size, &Impl::Map, &Impl::Unmap, opts);
    TIFFOpenOptionsFree(opts);
    if (!impl->tif) return nullptr;
    return std::unique_ptr<TiffStream>(new TiffStream(std::move(impl), true));
}

// The type check comes before the call because libtiff writes through an untyped pointer: asked
// for kXResolution it would store a four-byte float into the two bytes of v. On failure the
// caller's value stays unchanged.
bool TiffStream::GetUInt16(std::uint32_t tag, std::uint16_t& value) const {
    if (!impl_->tif || !IsTagOfType(tag, TagType::UInt16)) return false;
    std::uint16_t v = 0;
    if (TIFFGetField(impl_->tif, tag, &v) != 1) return false;
    value = v;
    return true;
}

// Differs from GetUInt16 when the tag is absent: kBitsPerSample, for instance, then gives 1.
bool TiffStream::GetUInt16Defaulted(std::uint32_t tag, std::uint16_t& value) const {
    if (!impl_->tif || !IsTagOfType(tag, TagType::UInt16)) return false;
    std::uint16_t v = 0;
    if (TIFFGetFieldDefaulted(impl_->tif, tag, &v) != 1) return false;
    value = v;
    return true;
}

bool TiffStream::GetUInt32(std::uint32_t tag, std::uint32_t& value) const {
    if (!impl_->tif || !IsTagOfType(tag, TagType::UInt32)) return false;
    std::uint32_t v = 0;
    if (TIFFGetField(impl_->tif, tag, &v) != 1) return false;
    value = v;
    return true;
}

bool TiffStream::GetFloat(std::uint32_t tag, float& value) const {
    if (!impl_->tif || !IsTagOfType(tag, TagType::Float)) return false;
    float v = 0;
    if (TIFFGetField(impl_->tif, tag, &v) != 1) return false;
    value = v;
    return true;
}

bool TiffStream::GetString(std::uint32_t tag, std::string& value) const {
    if (!impl_->tif || !IsTagOfType(tag, TagType::String)) return false;
    // The library owns the text behind this pointer, so it is copied into value before the
    // directory can change.
    char* v = nullptr;
    if (TIFFGetField(impl_->tif, tag, &v) != 1 || !v) return false;
    value = v;
    return true;
}

bool TiffStream::SetUInt16(std::uint32_t tag, std::uint16_t value) {
    if (!impl_->tif || !writing_ || !IsTagOfType(tag, TagType::UInt16)) return false;
    // Variadic arguments of 16 bits travel as int; the cast spells out that promotion.
    return TIFFSetField(impl_->tif, tag, static_cast<int>(value)) == 1;
}

bool TiffStream::SetUInt32(std::uint32_t tag, std::uint32_t value) {
    if (!impl_->tif || !writing_ || !IsTagOfType(tag, TagType::UInt32)) return false;
    return TIFFSetField(impl_->tif, tag, value) == 1;
}

bool TiffStream::SetFloat(std::uint32_t tag, float value) {
    if (!impl_->tif || !writing_ || !IsTagOfType(tag, TagType::Float)) return false;
    // A float travels through variable arguments as a double, and libtiff takes it out as one.
    return TIFFSetField(impl_->tif, tag, static_cast<double>(value)) == 1;
}

bool TiffStream::SetString(std::uint32_t tag, const std::string& value) {
    if (!impl_->tif || !writing_ || !IsTagOfType(tag, TagType::String)) return false;
    return TIFFSetField(impl_->tif, tag, value.c_str()) == 1;
}

std::int64_t TiffStream::ScanlineSize() const {
    if (!impl_->tif) return 0;
    // A size that is zero or negative is reported as 0, so callers must check for it before
    // allocating a row.
    tmsize_t n = TIFFScanlineSize(impl_->tif);
    return n > 0 ? static_cast<std::int64_t>(n) : 0;
}

bool TiffStream::ReadScanline(void* row, std::uint32_t line, std::uint16_t sample) {
    if (!impl_->tif || writing_) return false;
    return TIFFReadScanline(impl_->tif, row, line, sample) == 1;
}

bool TiffStream::WriteScanline(const void* row, std::uint32_t line, std::uint16_t sample) {
    if (!impl_->tif || !writing_) return false;
    // The library collects rows into strips, so a row can be accepted although the memory write
    // behind it failed; the flag catches that case.
    return TIFFWriteScanline(impl_->tif, const_cast<void*>(row), line, sample) == 1 && !impl_->outputFailed;
}

bool TiffStream::ReadNextDirectory() {
    if (!impl_->tif || writing_) return false;
    return TIFFReadDirectory(impl_->tif) == 1;
}

bool TiffStream::WriteDirectory() {
    if (!impl_->tif || !writing_) return false;
    return TIFFWriteDirectory(impl_->tif) == 1 && !impl_->outputFailed;
}

std::vector<std::uint8_t> TiffStream::FinishBytes() {
    if (!impl_->tif || !writing_) return {};
    // Flushed separately because TIFFClose returns no result that could tell of a failed write.
    const bool flushed = TIFFFlush(impl_->tif) == 1;
    TIFFClose(impl_->tif);
    // Keeps the destructor from closing the same handle again.
    impl_->tif = nullptr;
    // Tested after the close, which may itself write and set the flag.
    if (!flushed || impl_->outputFailed) return {};
    return std::move(impl_->output);
}

}  // namespace ly
