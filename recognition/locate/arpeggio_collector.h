#pragma once
// The arpeggio signs of a page: the wavy-line boxes the sign stage finds, one per stave band,
// joined into entries where they continue one another vertically; each entry is attached to the
// first chord it stands before on every stave it spans, as one arpeggio continued across them.
#include <cstdint>

#include "recognition/driver/rect16.h"

class CArpeggioChunk;
class CLocContainer;
class CScoreBuilder;

// A 16-bit rectangle narrowed from LEFT, TOP, RIGHT, BOTTOM.
Rect16 MakeShortRect(int left, int top, int right, int bottom);

class CArpeggioCollector {
public:
    static constexpr int kMaxEntries = 100;

    explicit CArpeggioCollector(CLocContainer* container) : container_(container) {}
    CArpeggioCollector(const CArpeggioCollector&) = delete;
    CArpeggioCollector& operator=(const CArpeggioCollector&) = delete;

    // Forgets every entry and the width means; 1.
    int Clear();
    // Joins the box found on STAVE to the entry it continues upwards or downwards, or makes it a
    // new entry: 1, or 0 when the collector is full.
    int AddBox(int left, int top, int right, int bottom, int stave);
    // The staves entry I spans from the box found on STAVE: one above and one below at most; 1.
    int SetEntryStaves(int stave, int i);
    // The first entry not yet taken that spans STAVE and stands just before the chord box:
    // its box and index, 1; 0 when none.
    int FindEntry(int stave, int left, int top, int right, int bottom, Rect16* entry, int* index) const;
    // Attaches every entry to the first chord after it on each of its staves; 1 when every system
    // was walked, 0 when a system had no stave.
    int EmitAll(CScoreBuilder& builder, int slot);

    int GetCount() const { return count_; }
    const Rect16& GetEntry(int i) const { return entries_[i]; }
    int GetFirstStave(int i) const { return firstStave_[i]; }
    int GetLastStave(int i) const { return lastStave_[i]; }
    double GetWidthMean() const { return meanA_; }
    CArpeggioChunk* GetEmittedChunk(int i) const { return chunks_[i]; }

private:
    CLocContainer* container_;
    std::int16_t count_ = 0;
    // Boxes added since the last Clear: the weight of the running means.
    int boxes_ = 0;
    // The running mean of twice the box widths: the horizontal (A) and vertical (B) tolerance.
    double meanA_ = 0.0;
    double meanB_ = 0.0;
    Rect16 entries_[kMaxEntries] = {};
    std::int16_t firstStave_[kMaxEntries] = {};
    std::int16_t lastStave_[kMaxEntries] = {};
    std::int16_t used_[kMaxEntries] = {};
    CArpeggioChunk* chunks_[kMaxEntries] = {};
};
