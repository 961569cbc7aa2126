/*
 * Converts the text reader's trained tables to and from a checksummed little-endian byte image,
 * and applies the two-class linear classifiers they hold. WriteTextTables and ReadTextTables walk
 * the fields in the same order, so a change to one has to be matched in the other and in
 * ExpectedSize. The TextReaderTables constructor fixes the length of each vector, and Reader fills
 * a vector to the length it already has. DefaultTextTables parses the built-in resource on first
 * use and then shares that one constant instance.
 */
#include "recognition/text/text_tables.h"

#include <cmath>
#include <cstring>

#include "platform/resources.h"

namespace {

// There is no terminating zero, so sizeof kName is exactly the 8 bytes written and compared.
constexpr char kName[8] = {'L', 'Y', 'T', 'X', 'T', 'A', 'B', '1'};
// These constants and thresholds are not stored in the data file; they have to fit the weights
// that are.
constexpr double kItalicConstant = -0.6070705549545742;
constexpr double kItalicThreshold = 0.3213249044187104;
constexpr double kGlyphECConstant = 0.6049227569063962;
constexpr double kGlyphECThreshold = 0.6640543158714792;
constexpr std::uint32_t kCounts[5] = {kTextFeatures, kTextClasses, kTextMarks, kItalicInputs, kGlyphECInputs};

// The product wraps modulo 2^32, as the hash requires; the XOR must come before the
// multiplication.
std::uint32_t Fnv1a(const std::uint8_t* p, size_t n) {
    std::uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// With the present counts this is 11542 doubles and 23424 ints: 8 + 20 + 92336 + 93696 + 4 =
// 186064 bytes.
size_t ExpectedSize() {
    const size_t doubles = 2 * kTextFeatures + kTextClasses + kTextFeatures * kTextClasses +
                           4 * kItalicInputs + 4 * kGlyphECInputs;
    const size_t ints = (kTextClasses + kTextMarks) * kTextRangeRow;
    return sizeof kName + 5 * 4 + doubles * 8 + ints * 4 + 4;
}

class Writer {
public:
    void Bytes(const void* p, size_t n) {
        auto b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Reals(const std::vector<double>& v) {
        for (double d : v) {
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
    }
    void Ints(const std::vector<int>& v) {
        for (int d : v) U32(static_cast<std::uint32_t>(d));
    }
    std::vector<std::uint8_t> out;
};

// Does no bounds checks: ReadTextTables must have established the length before each read. Reals
// stops just after the first infinity or NaN.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : bytes(b) {}
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
        at += 4;
        return v;
    }
    bool Reals(std::vector<double>* v) {
        for (double& d : *v) {
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
            at += 8;
            std::memcpy(&d, &bits, 8);
            if (!std::isfinite(d)) return false;
        }
        return true;
    }
    void Ints(std::vector<int>* v) {
        for (int& d : *v) d = static_cast<int>(U32());
    }
    std::span<const std::uint8_t> bytes;
    size_t at = 0;
};

}  // namespace

void ClassifyLinearTwoClass(const LinearTwoClassTable& table, const double* inputs, double* result,
                            int mode) {
    const int n = table.Inputs();
    // Mode 2 needs room for n doubles in result, the other modes for one. Modes 2 and 3 do not
    // look at the inputs.
    if (mode == 2) {
        for (int i = 0; i < n; ++i) result[i] = table.weight[i];
        return;
    }
    if (mode == 3) {
        *result = 0;
        return;
    }
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        // The value -9999 marks a missing input. Its mean is used as it stands, without scale or
        // offset, so it must already be in normalised units.
        const double x = inputs[i] == -9999 ? table.mean[i] : table.scale[i] * inputs[i] - table.offset[i];
        sum += table.weight[i] * x;
    }
    // A score equal to the threshold gives class 2. With zeroed tables and finite inputs the sum
    // is 0, so the italic score is about 0.607 and gives 2, while the e/c score of about -0.605
    // gives 1.
    const double score = sum - table.constant;
    *result = mode == 1 ? score : (score >= table.threshold ? 2.0 : 1.0);
}

TextReaderTables::TextReaderTables()
    : featureScale(kTextFeatures),
      featureOffset(kTextFeatures),
      classBias(kTextClasses),
      classWeight(kTextFeatures * kTextClasses),
      classRange(kTextClasses * kTextRangeRow),
      markRange(kTextMarks * kTextRangeRow) {
    auto size = [](LinearTwoClassTable& t, int n, double constant, double threshold) {
        t.scale.assign(n, 0);
        t.offset.assign(n, 0);
        t.mean.assign(n, 0);
        t.weight.assign(n, 0);
        t.constant = constant;
        t.threshold = threshold;
    };
    size(italic, kItalicInputs, kItalicConstant, kItalicThreshold);
    size(glyphEC, kGlyphECInputs, kGlyphECConstant, kGlyphECThreshold);
}

std::vector<std::uint8_t> WriteTextTables(const TextReaderTables& t) {
    Writer w;
    w.Bytes(kName, sizeof kName);
    for (std::uint32_t c : kCounts) w.U32(c);
    w.Reals(t.featureScale);
    w.Reals(t.featureOffset);
    w.Reals(t.classBias);
    w.Reals(t.classWeight);
    w.Ints(t.classRange);
    w.Ints(t.markRange);
    for (const LinearTwoClassTable* c : {&t.italic, &t.glyphEC}) {
        w.Reals(c->scale);
        w.Reals(c->offset);
        w.Reals(c->mean);
        w.Reals(c->weight);
    }
    // The sum is computed before U32 appends it, so it covers everything except itself.
    w.U32(Fnv1a(w.out.data(), w.out.size()));
    return w.out;
}

bool ReadTextTables(std::span<const std::uint8_t> bytes, TextReaderTables* tables, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // Guarantees the 28 bytes of name and counts that the unchecked reads below take.
    if (bytes.size() < sizeof kName + 5 * 4 || std::memcmp(bytes.data(), kName, sizeof kName) != 0)
        return fail("not a text-reader table file");
    Reader r(bytes);
    r.at = sizeof kName;
    for (std::uint32_t c : kCounts)
        if (r.U32() != c) return fail("the table sizes do not match this program");
    // The exact length keeps the remaining reads in bounds and makes the last four bytes the sum.
    if (bytes.size() != ExpectedSize()) return fail("the table file has the wrong length");
    std::uint32_t sum = 0;
    for (int i = 0; i < 4; ++i) sum |= static_cast<std::uint32_t>(bytes[bytes.size() - 4 + i]) << (8 * i);
    if (sum != Fnv1a(bytes.data(), bytes.size() - 4)) return fail("the table file is damaged");
    // Filled locally, so a failure below leaves the caller's tables as they were.
    TextReaderTables t;
    // A bad value ends the && chain and leaves the position behind; the Ints calls still stay
    // within the data, and what they read is discarded.
    bool finite = r.Reals(&t.featureScale) && r.Reals(&t.featureOffset) && r.Reals(&t.classBias) &&
                  r.Reals(&t.classWeight);
    r.Ints(&t.classRange);
    r.Ints(&t.markRange);
    for (LinearTwoClassTable* c : {&t.italic, &t.glyphEC})
        finite =
            finite && r.Reals(&c->scale) && r.Reals(&c->offset) && r.Reals(&c->mean) && r.Reals(&c->weight);
    if (!finite) return fail("the table file holds a value that is not a number");
    t.loaded = true;
    *tables = std::move(t);
    return true;
}

const TextReaderTables& DefaultTextTables() {
    // The initialiser runs once, even with concurrent first calls. A failed read leaves t zeroed
    // with loaded false.
    static const TextReaderTables tables = [] {
        TextReaderTables t;
        if (auto bytes = ly::FindResource("recognition/text-tables.bin")) ReadTextTables(*bytes, &t, nullptr);
        return t;
    }();
    return tables;
}
