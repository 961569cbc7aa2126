#pragma once
// The barlines of one stave (and the strokes crossing the gap above it): a block of 150 records
// of five 16-bit words. Record 0 is the header; the barlines are records 1, 2, ... left to right.
// After the barline stage the i-th record of every stave of a system stands for one bar line.
#include <cstdint>

// Kind bits of a barline record.
inline constexpr std::uint16_t kBarStartMark = 0x01;  // a stroke at the stave start, only a mark
inline constexpr std::uint16_t kBarThin = 0x02;
inline constexpr std::uint16_t kBarThick = 0x04;
inline constexpr std::uint16_t kBarOpening = 0x08;     // found at the stave's start x
inline constexpr std::uint16_t kBarRepeatDots = 0x10;  // repeat dots beside it
inline constexpr std::uint16_t kBarKept = 0xC0;        // bits the width classes keep
// Kind of a gap stroke that ends left of the stave start (a brace or bracket stroke).
inline constexpr std::uint16_t kGapBraceStroke = 0x20;
// Kind of a gap stroke merged across a whole system.
inline constexpr std::uint16_t kGapSystemStroke = 4;

// Barline-pass bits of a stave record (barlinePass).
inline constexpr std::int32_t kPassSystemDone = 2;      // barlines already set by the system pass
inline constexpr std::int32_t kPassContinuesBelow = 4;  // gap strokes go on into the stave below
inline constexpr std::int32_t kPassContinuesAbove = 8;
// Grouping bits of a stave record (barlineGroup).
inline constexpr std::int32_t kGroupConnector = 2;
inline constexpr std::int32_t kGroupNext = 4;
inline constexpr std::int32_t kGroupPrevious = 8;
inline constexpr std::int32_t kGroupMember = 0x10;

struct BarlineRecord {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;  // left + stroke width
    std::int16_t bottom;
    std::uint16_t kind;
};
static_assert(sizeof(BarlineRecord) == 10);

struct BarlineList {
    static constexpr int kRecords = 150;

    BarlineRecord records[kRecords];

    // The header: the used records + 1, the system barlines ending at the stave's top and bottom
    // line, and two scratch words of the system pass.
    int Count() const { return records[0].left; }
    void SetCount(int count) { records[0].left = static_cast<std::int16_t>(count); }
    std::int16_t& TopEnds() { return records[0].top; }
    std::int16_t& BottomEnds() { return records[0].right; }
    int TopEnds() const { return records[0].top; }
    int BottomEnds() const { return records[0].right; }
    // Barlines 1 .. Count() - 1.
    BarlineRecord& operator[](int i) { return records[i]; }
    const BarlineRecord& operator[](int i) const { return records[i]; }
    // Empties the list: count 1, the other header words 0.
    void Reset() { records[0] = BarlineRecord{1, 0, 0, 0, 0}; }
    // Record I (1 .. Count() - 1) taken out, the later ones moving down.
    void Remove(int i) {
        for (int k = i; k + 1 < Count(); ++k) records[k] = records[k + 1];
        records[Count() - 1] = BarlineRecord{};
        SetCount(Count() - 1);
    }
    // R put in as record I (1 .. Count()), the later ones moving up; false, with nothing
    // changed, when the list is full.
    bool Insert(int i, const BarlineRecord& r) {
        if (Count() >= kRecords) return false;
        for (int k = Count(); k > i; --k) records[k] = records[k - 1];
        records[i] = r;
        SetCount(Count() + 1);
        return true;
    }
};
static_assert(sizeof(BarlineList) == 1500);
