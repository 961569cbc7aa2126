#pragma once
// A first- or second-time bracket above a stave: a line with a hook down at one or both ends.
#include <cstdint>

#include "platform/geometry.h"

class CEnding {
public:
    virtual ~CEnding() = default;

    std::int32_t stave = 0;
    RECT box{};  // the line's ends, from its row down to the longer hook's end
    std::uint8_t leftHook = 0;
    std::uint8_t rightHook = 0;
};
