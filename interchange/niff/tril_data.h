#pragma once
// The trills of one staff of a NIFF import: start and end line positions (-1: no end yet), the
// accidental above the sign, the NIFF id joining a trill's start and end (-1: none) and the
// hidden flag.
#include <cstdint>
#include <vector>

class CNiffScoreBuilder;

class CTrilData {
public:
    struct data {
        std::int32_t start = -1;
        std::int32_t end = -1;
        std::uint8_t accidental = 0;
        std::int32_t id = -1;
        bool hidden = false;
    };

    // A trill on one chord, one that reaches to END, one whose end comes with a later chunk of ID,
    // and that later chunk at X.
    void AddSingle(std::int32_t x, std::uint8_t accidental, bool hidden);
    void AddSpan(std::int32_t x, std::int32_t end, std::uint8_t accidental, bool hidden);
    void AddOpen(std::int32_t x, std::int32_t id, std::uint8_t accidental, bool hidden);
    void Close(std::int32_t x, std::int32_t id, std::uint8_t accidental);
    // Every trill with both ends is made; all are forgotten.
    void Resolve(CNiffScoreBuilder& builder);
    const std::vector<data>& GetEntries() const { return trills_; }

private:
    std::vector<data> trills_;
};
