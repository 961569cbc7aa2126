#pragma once
// The trained tables of the text reader: the 53-class character classifier with its feature
// ranges, the ranges of the punctuation marks, and the italic and e/c two-class classifiers.
// They are made by tools/text-tables from rendered fonts and stored as one data file:
//
//   "LYTXTAB1", then little-endian u32 counts: features (183), classes (53), marks (11),
//   italic inputs (182), e/c inputs (174); then doubles: feature scales and offsets, class
//   biases, class weights (feature-major, [k * 53 + j]); i32 class ranges (53 x 366: smallest
//   then largest of each feature) and mark ranges (11 x 366); doubles: italic scales, offsets,
//   means, weights; e/c scales, offsets, means, weights; last a u32 FNV-1a sum of every byte
//   before it. The reader checks the name, the counts, the exact size, the sum and that every
//   real is finite.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr int kTextFeatures = 183;
inline constexpr int kTextClasses = 53;
inline constexpr int kTextMarks = 11;
inline constexpr int kTextRangeRow = 2 * kTextFeatures;
inline constexpr int kItalicInputs = 182;
inline constexpr int kGlyphECInputs = 174;

// A linear two-class classifier over normalised inputs: input i is scale × x − offset, or its
// mean when x is -9999; score = Σ weight × input − constant; class 2 when score ≥ threshold.
struct LinearTwoClassTable {
    std::vector<double> scale, offset, mean, weight;
    double constant = 0;
    double threshold = 0;

    int Inputs() const { return static_cast<int>(weight.size()); }
};

// Mode 0 writes the class (2.0 or 1.0), 1 the score, 2 the weights, 3 a zero.
void ClassifyLinearTwoClass(const LinearTwoClassTable& table, const double* inputs, double* result, int mode);

struct TextReaderTables {
    std::vector<double> featureScale, featureOffset, classBias, classWeight;
    std::vector<int> classRange, markRange;
    LinearTwoClassTable italic, glyphEC;
    bool loaded = false;  // false: the tables are all zero

    // Zeroed tables of the right sizes, with the fixed constants of the two-class classifiers.
    TextReaderTables();
};

// Reads BYTES; false with a message (and TABLES untouched) when the layout check fails.
bool ReadTextTables(std::span<const std::uint8_t> bytes, TextReaderTables* tables, std::string* error);
std::vector<std::uint8_t> WriteTextTables(const TextReaderTables& tables);

// The tables built into the program (resource "recognition/text-tables.bin"), read once; zeroed
// tables when the resource is missing or fails its check.
const TextReaderTables& DefaultTextTables();
