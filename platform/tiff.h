#pragma once
// TIFF files, one directory (page) at a time: tags, scanlines and the coding library's messages.
// A file is read from a path or from bytes in memory; a new file is written into memory and its
// bytes are taken at the end (the caller saves them, e.g. with AtomicWriteFile).
//
// Each open file has its own message sink, so files on different threads do not share state.
// Memory the coding library takes for one file is bounded (kMaxTiffAllocation per block).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ly {

// Tag numbers used by the program.
namespace tifftag {
inline constexpr std::uint32_t kSubfileType = 254;
inline constexpr std::uint32_t kImageWidth = 256;
inline constexpr std::uint32_t kImageLength = 257;
inline constexpr std::uint32_t kBitsPerSample = 258;
inline constexpr std::uint32_t kCompression = 259;
inline constexpr std::uint32_t kPhotometric = 262;
inline constexpr std::uint32_t kFillOrder = 266;
inline constexpr std::uint32_t kOrientation = 274;
inline constexpr std::uint32_t kSamplesPerPixel = 277;
inline constexpr std::uint32_t kRowsPerStrip = 278;
inline constexpr std::uint32_t kXResolution = 282;
inline constexpr std::uint32_t kYResolution = 283;
inline constexpr std::uint32_t kPlanarConfig = 284;
inline constexpr std::uint32_t kGroup4Options = 293;
inline constexpr std::uint32_t kResolutionUnit = 296;
inline constexpr std::uint32_t kPageNumber = 297;
inline constexpr std::uint32_t kSoftware = 305;
inline constexpr std::uint32_t kDateTime = 306;
}  // namespace tifftag

inline constexpr std::size_t kMaxTiffAllocation = std::size_t(256) << 20;

enum class TiffMessageKind { Error, Warning };
// Receives the coding library's messages: kind, module (may be empty) and the formatted text.
using TiffMessageSink =
    std::function<void(TiffMessageKind kind, const std::string& module, const std::string& text)>;

class TiffStream {
public:
    ~TiffStream();
    TiffStream(const TiffStream&) = delete;
    TiffStream& operator=(const TiffStream&) = delete;

    // Opens PATH for reading at its first directory; null when it is not a readable TIFF file.
    static std::unique_ptr<TiffStream> OpenRead(std::string_view path, TiffMessageSink sink = {});
    // The same over BYTES, which must stay alive as long as the file.
    static std::unique_ptr<TiffStream> OpenReadMemory(std::span<const std::uint8_t> bytes,
                                                      TiffMessageSink sink = {});
    // A new empty file in memory, for writing.
    static std::unique_ptr<TiffStream> CreateInMemory(TiffMessageSink sink = {});

    bool IsWriting() const { return writing_; }

    // Tags of the current directory. Get* answer false when the tag is absent (the Defaulted
    // forms give the format's default instead) or is not of the asked type; Set* answer false
    // when the value was refused.
    bool GetUInt16(std::uint32_t tag, std::uint16_t& value) const;
    bool GetUInt16Defaulted(std::uint32_t tag, std::uint16_t& value) const;
    bool GetUInt32(std::uint32_t tag, std::uint32_t& value) const;
    bool GetFloat(std::uint32_t tag, float& value) const;
    bool GetString(std::uint32_t tag, std::string& value) const;
    bool SetUInt16(std::uint32_t tag, std::uint16_t value);
    bool SetUInt32(std::uint32_t tag, std::uint32_t value);
    bool SetFloat(std::uint32_t tag, float value);
    bool SetString(std::uint32_t tag, const std::string& value);

    // Bytes of one decoded row of the current directory (0 when unknown).
    std::int64_t ScanlineSize() const;
    // Reads row LINE (rows in order from the top) into ROW, which holds ScanlineSize() bytes.
    bool ReadScanline(void* row, std::uint32_t line, std::uint16_t sample = 0);
    // Writes row LINE of the current directory from ROW.
    bool WriteScanline(const void* row, std::uint32_t line, std::uint16_t sample = 0);

    // Reading: moves to the next directory; false at the end or when it cannot be read.
    bool ReadNextDirectory();
    // Writing: ends the current directory; the next Set* begin a new one.
    bool WriteDirectory();

    // Writing: finishes the file and answers its bytes; empty when writing failed. The file
    // cannot be used afterwards.
    std::vector<std::uint8_t> FinishBytes();

    struct Impl;

private:
    explicit TiffStream(std::unique_ptr<Impl> impl, bool writing);
    std::unique_ptr<Impl> impl_;
    bool writing_ = false;
};

}  // namespace ly
