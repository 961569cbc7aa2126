#pragma once
// The accidental search in front of the heads of one chord: what it keeps per head while it
// decides between the findings of the sharp, natural, flat and double-sharp finders.
#include <cstdint>

#include "recognition/driver/rect16.h"

// The accidental codes of the score's note heads.
inline constexpr int kNaturalCode = 8;
inline constexpr int kFlatCode = 32;
inline constexpr int kDoubleFlatCode = 48;
inline constexpr int kSharpCode = 128;
inline constexpr int kDoubleSharpCode = 192;

// One finder's answer: the accidental's box and code, the head's centre row, the score (0: none).
struct AccidentalFinding {
    Rect16 box{};
    int code = 0;
    int centre = 0;
    int score = 0;
};

struct AccidentalHead {
    int retest = 1;
    int heldBy = -1;                   // the head whose sign held this head's finding (-1: none)
    AccidentalFinding result;          // the one chosen
    AccidentalFinding sharpOrNatural;  // code 8 or 128
    AccidentalFinding flat;            // code 32, or 48 for a double flat
    AccidentalFinding doubleSharp;     // code 192
    AccidentalFinding second;          // what stood left of the flat (a second flat or a natural)
};
