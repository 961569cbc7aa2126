/*
 * Converts the two classifiers' coefficients to and from one checked byte sequence and supplies
 * the program's shared copy. Writer and reader go through header, grace table, jump table and sum
 * in the same order, so a change to one needs the same change in the other.
 * DefaultGlyphClassifierTables loads the resource on first use and otherwise keeps what the
 * constructor set.
 */
#include "recognition/symbols/glyph_classifier_tables.h"

#include <cmath>
#include <cstring>

#include "platform/resources.h"

namespace {

constexpr char kName[8] = {'L', 'Y', 'G', 'L', 'Y', 'C', 'L', '1'};
constexpr std::uint32_t kCounts[6] = {2,
                                      kGlyphClassifierFeatures,
                                      kGlyphClassifierFeatures,
                                      kGlyphClassifierFeatures,
                                      kGlyphClassifierWeights,
                                      kGlyphClassifierClasses};
constexpr size_t kTableReals =
    2 * kGlyphClassifierFeatures + kGlyphClassifierWeights + kGlyphClassifierClasses;
constexpr size_t kHeader = sizeof kName + sizeof kCounts;
// 32 header bytes, two tables of 918 doubles and the 4-byte sum make 14724 bytes.
constexpr size_t kFileSize = kHeader + 2 * kTableReals * 8 + 4;

std::uint32_t Fnv1a(const std::uint8_t* p, size_t n) {
    std::uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t GetU32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    // Widened before the shift, because a byte promoted to int and shifted by 24 could reach the
    // sign bit.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

template <size_t N>
void PutReals(std::vector<std::uint8_t>* out, const std::array<double, N>& values) {
    for (double d : values) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i) out->push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

// False when a value is not finite.
template <size_t N>
bool GetReals(const std::uint8_t** p, std::array<double, N>* values) {
    // Moves the caller's pointer past each value, so the next call goes on from there; on failure
    // VALUES is left partly filled.
    for (double& d : *values) {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>((*p)[i]) << (8 * i);
        *p += 8;
        std::memcpy(&d, &bits, 8);
        if (!std::isfinite(d)) return false;
    }
    return true;
}

}  // namespace

GlyphClassifierTables::GlyphClassifierTables() {
    // With zero weights a score is just the negated bias: the grace table gives about 3.15, -0.51
    // and -1.65, so class 0 wins; in the jump table only class 2 is positive, with 2.321.
    grace.bias = kGraceNoteBias;
    jump.bias = kJumpSignBias;
}

std::vector<std::uint8_t> WriteGlyphClassifierTables(const GlyphClassifierTables& tables) {
    std::vector<std::uint8_t> out(kName, kName + sizeof kName);
    for (std::uint32_t c : kCounts) PutU32(&out, c);
    for (const GlyphClassifierTable* t : {&tables.grace, &tables.jump}) {
        PutReals(&out, t->scale);
        PutReals(&out, t->offset);
        PutReals(&out, t->weights);
        PutReals(&out, t->bias);
    }
    PutU32(&out, Fnv1a(out.data(), out.size()));
    return out;
}

bool ReadGlyphClassifierTables(std::span<const std::uint8_t> bytes, GlyphClassifierTables* tables,
                               std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kName, sizeof kName) != 0)
        return fail("not a glyph-classifier table file");
    for (size_t i = 0; i < std::size(kCounts); ++i)
        if (GetU32(bytes.data() + sizeof kName + 4 * i) != kCounts[i])
            return fail("the table sizes do not match this program");
    if (bytes.size() != kFileSize) return fail("the table file has the wrong length");
    // The sum leaves out its own four bytes, as the writer computes it before appending them.
    if (GetU32(bytes.data() + kFileSize - 4) != Fnv1a(bytes.data(), kFileSize - 4))
        return fail("the table file is damaged");
    // Filled separately and copied at the end, so a bad value halfway through leaves the caller's
    // tables as they were.
    GlyphClassifierTables read;
    const std::uint8_t* p = bytes.data() + kHeader;
    for (GlyphClassifierTable* t : {&read.grace, &read.jump})
        if (!GetReals(&p, &t->scale) || !GetReals(&p, &t->offset) || !GetReals(&p, &t->weights) ||
            !GetReals(&p, &t->bias))
            return fail("the table file holds a value that is not a number");
    read.loaded = true;
    *tables = read;
    return true;
}

const GlyphClassifierTables& DefaultGlyphClassifierTables() {
    static const GlyphClassifierTables tables = [] {
        GlyphClassifierTables t;
        // The result can be ignored, since a failed read leaves T as constructed.
        if (auto bytes = ly::FindResource("recognition/glyph-classifiers.bin"))
            ReadGlyphClassifierTables(*bytes, &t, nullptr);
        return t;
    }();
    return tables;
}
