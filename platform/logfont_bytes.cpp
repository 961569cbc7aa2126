/*
 * Converts a LOGFONT to and from a fixed 60-byte block, field by field, so the result does not
 * depend on struct layout or byte order. Reading starts by writing the current font into the
 * block, which lets short input replace only its leading fields.
 */
#include "platform/logfont_bytes.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/encoding.h"

namespace ly {

namespace {
// Five 4-byte fields and eight single bytes come first: 5 * 4 + 8 = 28.
constexpr std::size_t kFaceAt = 28;
constexpr std::size_t kFaceBytes = sizeof(LOGFONT::lfFaceName);
}  // namespace

void LogFontToBytes(const LOGFONT& font, std::uint8_t (&b)[kLogFontBytes]) {
    StoreU32LE(b + 0, static_cast<std::uint32_t>(font.lfHeight));
    StoreU32LE(b + 4, static_cast<std::uint32_t>(font.lfWidth));
    StoreU32LE(b + 8, static_cast<std::uint32_t>(font.lfEscapement));
    StoreU32LE(b + 12, static_cast<std::uint32_t>(font.lfOrientation));
    StoreU32LE(b + 16, static_cast<std::uint32_t>(font.lfWeight));
    b[20] = font.lfItalic;
    b[21] = font.lfUnderline;
    b[22] = font.lfStrikeOut;
    b[23] = font.lfCharSet;
    b[24] = font.lfOutPrecision;
    b[25] = font.lfClipPrecision;
    b[26] = font.lfQuality;
    b[27] = font.lfPitchAndFamily;
    std::string face = Utf8ToCp1252(std::string_view(font.lfFaceName, strnlen(font.lfFaceName, kFaceBytes)));
    // Cut after conversion, when each character is one byte, so none is split; the last byte stays
    // zero as terminator.
    if (face.size() > kFaceBytes - 1) face.resize(kFaceBytes - 1);
    std::memset(b + kFaceAt, 0, kFaceBytes);
    std::memcpy(b + kFaceAt, face.data(), face.size());
}

void LogFontFromBytes(const std::uint8_t* bytes, std::size_t n, LOGFONT& font) {
    std::uint8_t b[kLogFontBytes];
    LogFontToBytes(font, b);
    // With n = 20 the five numbers are replaced and the style bytes and face stay as encoded from
    // font.
    if (bytes && n > 0) std::memcpy(b, bytes, n < kLogFontBytes ? n : kLogFontBytes);  // empty: no change
    font.lfHeight = static_cast<std::int32_t>(LoadU32LE(b + 0));
    font.lfWidth = static_cast<std::int32_t>(LoadU32LE(b + 4));
    font.lfEscapement = static_cast<std::int32_t>(LoadU32LE(b + 8));
    font.lfOrientation = static_cast<std::int32_t>(LoadU32LE(b + 12));
    font.lfWeight = static_cast<std::int32_t>(LoadU32LE(b + 16));
    font.lfItalic = b[20];
    font.lfUnderline = b[21];
    font.lfStrikeOut = b[22];
    font.lfCharSet = b[23];
    font.lfOutPrecision = b[24];
    font.lfClipPrecision = b[25];
    font.lfQuality = b[26];
    font.lfPitchAndFamily = b[27];
    const char* raw = reinterpret_cast<const char*>(b + kFaceAt);
    std::string face = Cp1252ToUtf8(std::string_view(raw, strnlen(raw, kFaceBytes - 1)));
    // Conversion can lengthen the name: 31 bytes of é become 62 in UTF-8, more than the field
    // holds.
    std::string_view fit = Utf8Prefix(face, kFaceBytes - 1);
    std::memset(font.lfFaceName, 0, kFaceBytes);
    std::memcpy(font.lfFaceName, fit.data(), fit.size());
}

}  // namespace ly
