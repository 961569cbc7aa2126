#pragma once
// The font value of the settings store: the platform's 60-byte ANSI LOGFONT.
#include "platform/gdi.h"
namespace ly {
using PropertyFont = LOGFONT;
}  // namespace ly
