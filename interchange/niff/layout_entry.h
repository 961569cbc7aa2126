#pragma once
// One object of a laid-out staff row as the NIFF builders see it: what it is, where it is
// anchored and its rectangle, in layout units (9144 per inch) with x from the row's left edge
// and y from the row's top staff line, downwards positive.
#include <array>
#include <cstdint>

#include "platform/gdi.h"
#include "records/typetags.h"

class CScoreObject;

namespace niff {

struct LayoutEntry {
    CScoreObject* object = nullptr;
    // The type the builders dispatch on ("brln", "vert", "stem", "slu[", "bea~" ...).
    TypeTag type = 0;
    std::int32_t x = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    // Control points of a slur's start or end entry; not set for other objects.
    std::array<POINT, 4> points{};
};

}  // namespace niff
