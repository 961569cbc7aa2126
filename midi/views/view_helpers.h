#pragma once
// Small helpers the graphical MIDI views share.
#include <algorithm>
#include <cmath>

#include "midi/model/midi_services.h"
#include "midi/model/midinote.h"

namespace midiview {

// VALUE cut toward zero into an int, saturating; NaN gives 0.
inline int Trunc(double value) {
    if (!(value == value)) return 0;
    return static_cast<int>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// Whether KEY is a black key of the keyboard.
inline bool IsBlackKey(int key) {
    int octave = 0, step = 0;
    bool sharp = false;
    KeyToStepAndSharp(key, octave, step, sharp);
    return sharp;
}

// Every view of DOCUMENT updates with CODE.
inline void UpdateAll(ly::IMidiDocument* document, int code = 0) {
    if (document) document->UpdateAllDocumentViews(code, nullptr);
}

}  // namespace midiview
