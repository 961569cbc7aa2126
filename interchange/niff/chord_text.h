#pragma once
// A chord symbol read from its text ("Bbmaj7/D", "C#m7b5"): root and bass as letter 1..7 (C to
// B) plus 0x40 for a sharp or 0x80 for a flat (0 none), quality, extension and alterations.
#include <cstdint>
#include <string>

struct ChordText {
    std::uint8_t root = 0;
    std::uint8_t bass = 0;
    std::string quality;
    std::string extension;
    std::string alterations;

    // The record of TEXT; "@" stands for "b".
    static ChordText Parse(const std::string& text);
    // The root at the start of TEXT, which loses what was read; 0 when it starts with no letter.
    static std::uint8_t ParseRoot(std::string& text);
};
