#pragma once
// The trained tables of the two glyph classifiers (grace notes before a stem; coda and segno
// signs), made by tools/glyph-classifiers from engraved crops and stored as one data file:
//
//   "LYGLYCL1", then little-endian u32: table count (2), features (183), scales (183),
//   offsets (183), weights (549), biases (3); then for the grace-note and then the jump-sign
//   table the doubles scale, offset, weights (feature-major, [k * 3 + j]), bias; last a u32 FNV-1a
//   sum of every byte before it. The reader checks the name, the counts, the exact size, the sum
//   and that every real is finite.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr int kGlyphClassifierFeatures = 183;
inline constexpr int kGlyphClassifierClasses = 3;
inline constexpr int kGlyphClassifierWeights = kGlyphClassifierFeatures * kGlyphClassifierClasses;

// One classifier's coefficients, in the order they are laid out in memory.
struct GlyphClassifierTable {
    std::array<double, kGlyphClassifierFeatures> scale{};
    std::array<double, kGlyphClassifierFeatures> offset{};
    std::array<double, kGlyphClassifierWeights> weights{};  // [k * 3 + j]: feature k, class j
    std::array<double, kGlyphClassifierClasses> bias{};
};

struct GlyphClassifierTables {
    GlyphClassifierTable grace;
    GlyphClassifierTable jump;
    bool loaded = false;  // false: zero scales, offsets and weights with the fixed biases

    GlyphClassifierTables();
};

// The fixed biases of the two classifiers (class 0, 1, 2).
inline constexpr std::array<double, 3> kGraceNoteBias = {-3.152806887, 0.507366622, 1.64544026};
inline constexpr std::array<double, 3> kJumpSignBias = {0.55335, 0.76774, -2.321};

// Reads BYTES; false with a message (and TABLES untouched) when the layout check fails.
bool ReadGlyphClassifierTables(std::span<const std::uint8_t> bytes, GlyphClassifierTables* tables,
                               std::string* error);
std::vector<std::uint8_t> WriteGlyphClassifierTables(const GlyphClassifierTables& tables);

// The tables built into the program (resource "recognition/glyph-classifiers.bin"), read once;
// the zero tables when the resource is missing or fails its check.
const GlyphClassifierTables& DefaultGlyphClassifierTables();
