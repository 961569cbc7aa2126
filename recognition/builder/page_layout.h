#pragma once
// The recognised systems of one page and their staves, top to bottom, as the score builder keeps
// them while the stages walk the page.
#include <cstdint>
#include <memory>
#include <vector>

class CPageSystem;

// One stave of a page system: its left end, top line, right end and bottom line in pixels.
class CPositionedItem {
public:
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    std::int32_t number = -1;  // counted over the page from 0
    std::int32_t value = 0;
    std::uint8_t flag = 0;  // set on staves the walks pass over
    // The lyric lines read under the stave so far, and the y of the latest.
    std::int32_t lyricLines = 0;
    std::int32_t lastLyricY = 0;
    CPageSystem* system = nullptr;

    // The last stave of its system.
    bool IsLast() const;
    int Centre() const { return (top + bottom) / 2; }
};

class CPageSystem {
public:
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    // A negative gap between two staves met by the vertical spacing, 0 otherwise.
    std::int32_t overlap = 0;

    int GetCount() const { return int(staves_.size()); }
    CPositionedItem* GetStave(int index) const;
    CPositionedItem* Append(const CPositionedItem& item) { return Insert(GetCount(), item); }
    // The system's rectangle takes in the new stave.
    CPositionedItem* Insert(int index, const CPositionedItem& item);

private:
    void UpdateBounds();
    std::vector<std::unique_ptr<CPositionedItem>> staves_;
};

class CPageLayout {
public:
    int GetSystemCount() const { return int(systems_.size()); }
    CPageSystem* GetSystem(int index) const;
    CPageSystem* AppendSystem();
    int IndexOfSystem(const CPageSystem* system) const;
    // Staves counted over the page.
    int GetStaveCount() const;
    CPositionedItem* GetStaveAt(int n, int* systemIndex = nullptr, int* staveIndex = nullptr) const;
    // Every stave numbered again from 0 in page order.
    void NumberStaves();
    // The number of the stave whose centre lies nearest to Y (the first on a tie); 0 when none.
    int FindNearestCentre(int y) const;
    // The first unflagged stave whose bottom lies below Y; the last one visited when none.
    int FindFirstBottomBelow(int y) const;
    // Backwards: the first unflagged stave whose bottom lies above Y; -1 when none.
    int FindLastBottomAbove(int y) const;
    // The first unflagged stave whose top lies below Y when it opens its system; -1 otherwise.
    int FindSystemTopBelow(int y) const;

private:
    std::vector<std::unique_ptr<CPageSystem>> systems_;
};
