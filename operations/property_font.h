#pragma once
// The font value of the settings store: the platform's 60-byte ANSI LOGFONT.
#if __has_include("platform/gdi.h")
#include "platform/gdi.h"
namespace ly {
using PropertyFont = LOGFONT;
}  // namespace ly
#else
#include <cstdint>
namespace ly {
// Until the platform's GDI header is there: the same fields in the same order.
struct PropertyFont {
  std::int32_t lfHeight;
  std::int32_t lfWidth;
  std::int32_t lfEscapement;
  std::int32_t lfOrientation;
  std::int32_t lfWeight;
  std::uint8_t lfItalic;
  std::uint8_t lfUnderline;
  std::uint8_t lfStrikeOut;
  std::uint8_t lfCharSet;
  std::uint8_t lfOutPrecision;
  std::uint8_t lfClipPrecision;
  std::uint8_t lfQuality;
  std::uint8_t lfPitchAndFamily;
  char lfFaceName[32];
};
static_assert(sizeof(PropertyFont) == 60);
}  // namespace ly
#endif
