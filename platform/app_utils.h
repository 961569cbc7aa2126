#pragma once
// Small helpers the program's windows share: the font families for font lists.
#include <vector>

#include "platform/cstring.h"

// Clears LIST and appends the face name of every font family the program can draw with for
// the ANSI character set, in the order they are enumerated.
void ListFontFamilies(std::vector<CString>& list);
