#pragma once
// Horizontal spacing of a bar: the slices of all its staves are placed so that simultaneous
// events line up, each gets the room it needs before and after it, and what is left is shared out
// in proportion to time. And the snapshot that keeps bar widths in proportion through a change of
// page format.
#include <climits>
#include <cstdint>
#include <vector>

class CEditTransaction;
class CMeasure;
class CPart;
class CProgressJob;
class CSystem;

class BarSpacer {
public:
    // No slice of a staff at an entry's time.
    static constexpr std::int32_t kNoPosition = INT32_MIN;

    struct Entry {
        std::int32_t time = 0;
        std::int32_t left = 0;
        std::int32_t right = 0;
        std::int32_t x = 0;
        // The position the staff's slice had, per staff index of the bar.
        std::vector<std::int32_t> oldPositions;
    };

    BarSpacer(CSystem* bar, CEditTransaction& transaction);

    // Collects, computes and, when the slices fit, moves them.
    bool Run();
    void CollectSlices();
    void CollectMeasure(CMeasure* measure);
    void AddEntry(std::int32_t time, std::int32_t left, std::int32_t right, int staff,
                  std::int32_t oldPosition);
    // False when nothing can be placed (no room, or a bar without length).
    bool ComputePositions();
    void Apply();
    // The new position of a chunk of STAFF at POSITION, between the moves of the staff's slices.
    std::int32_t MapPosition(int staff, std::int32_t position) const;
    void MoveSlices(CMeasure* measure);
    void MoveOtherChunks(CMeasure* measure);

    const std::vector<Entry>& GetEntries() const { return entries_; }
    std::vector<Entry>& Entries() { return entries_; }

private:
    int StaffOf(const CMeasure* measure) const;

    std::vector<Entry> entries_;
    CSystem* bar_;
    CEditTransaction& transaction_;
};

// What the snapshot reads of a part's laid-out lines; the page flow provides it.
class IPartLines {
public:
    virtual ~IPartLines() = default;
    // Lays the part out into pages and lines with the bar widths as they are.
    virtual void LayoutPages() = 0;
    // Lines in page order.
    virtual int GetLineCount() const = 0;
    virtual std::int32_t GetLineWidth(int line) const = 0;
    virtual std::vector<CSystem*> GetLineBars(int line) const = 0;
    // The line holding BAR, -1 when none does.
    virtual int FindLineOfBar(const CSystem* bar) const = 0;
};

class BarWidthSnapshot {
public:
    struct Line {
        std::int32_t width = 0;
        std::vector<std::int32_t> barWidths;
    };

    BarWidthSnapshot(CProgressJob* job, CPart* part, IPartLines& lines);

    // The widths of every line and of the bars on it.
    void Capture();
    // Lays the part out line by line again, giving every bar its old share of its new line.
    void Apply(CEditTransaction& transaction);

    const std::vector<Line>& GetCapture() const { return captured_; }

private:
    CProgressJob* job_;
    CPart* part_;
    IPartLines& lines_;
    std::vector<Line> captured_;
};

namespace ly {
// Spaces BAR's slices (the bar's spacing service); true when they were placed.
bool SpaceBar(CSystem& bar, CEditTransaction& transaction);
}  // namespace ly
