#pragma once
// The 60-byte file form of a LOGFONT: five little-endian 32-bit fields, eight bytes and the
// 32-byte face name in Windows-1252 (UTF-8 in memory).
#include <cstddef>
#include <cstdint>

#include "platform/gdi.h"

namespace ly {

inline constexpr std::size_t kLogFontBytes = 60;

void LogFontToBytes(const LOGFONT& font, std::uint8_t (&bytes)[kLogFontBytes]);

// Fills FONT from the start with N (at most 60) bytes of that form; the rest keeps its value.
// The face name always ends with a terminator.
void LogFontFromBytes(const std::uint8_t* bytes, std::size_t n, LOGFONT& font);

}  // namespace ly
