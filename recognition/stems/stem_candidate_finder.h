#pragma once
// The stem candidates of a stave: thin vertical strokes taller than a line spacing, found bar by
// bar in the three search bands, kept when they belong to this stave and lie outside fret
// diagrams, clefs and symbols already claimed; one list of rectangles per stave.
#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "recognition/driver/rect16.h"
#include "recognition/driver/symbol_bands.h"

class CPageRecognizer;
class CRleImage;

// Where strokes must not be taken from: the items of the guitar manager (fret diagrams) and of
// the clef manager, and the areas of symbols already located.
class IStemObstacles {
public:
    static constexpr int kGuitar = 0;
    static constexpr int kClef = 1;
    virtual int ItemCount(int manager) const = 0;
    virtual RECT Item(int manager, int index) const = 0;
    // True when a located symbol meets RECT, with its rectangle written back.
    virtual bool IsClaimed(RECT* rect) const = 0;

protected:
    ~IStemObstacles() = default;
};

class CStemCandidateFinder {
public:
    static constexpr int kCapacity = 1000;

    void Init(const CRleImage* image, const CPageRecognizer* page, const IStemObstacles* obstacles);
    void SetObstacles(const IStemObstacles* obstacles) { obstacles_ = obstacles; }
    void SetStave(int stave);
    void Clear() { count_ = 0; }
    int Search(const StaveContext& context, const SymbolSearchWindow& window);
    void DropContained();

    int Count() const { return count_; }
    const Rect16* Candidates() const { return list_.data(); }
    const Rect16& Candidate(int i) const { return list_[i]; }
    int StaveIndex() const { return stave_; }
    int MaximumWidth() const { return maxWidth_; }

    // The steps, in the order a stroke meets them.
    void ScanBand(const Rect16& band);
    bool FindEdge(int f, int bandWidth) const;
    // The next ink run of column X at or below Y longer than the minimum run: [*top, *bottom).
    bool ColumnSegment(int x, int y, int limit, int* top, int* bottom) const;
    void StrokeExtent(int x, int top, int bottom, Rect16* stroke) const;
    bool StrokeWidth(Rect16* stroke) const;
    bool BelongsToStave(const Rect16& stroke) const;
    bool ClipByGuitar(Rect16* stroke) const;
    bool ClipByClef(Rect16* stroke) const;
    void AddCandidate(const Rect16& stroke);
    bool MergeInto(int existing, const Rect16& stroke);

private:
    // Rejects (false) or cuts STROKE against R; false when nothing taller than a space is left.
    bool ClipBy(const RECT& r, Rect16* stroke) const;
    bool ClipByManager(int manager, Rect16* stroke) const;
    // Puts list entry I where the order (left, then top) wants it.
    void Reorder(int i);
    void Insert(const Rect16& stroke);

    const CRleImage* image_ = nullptr;
    const CPageRecognizer* page_ = nullptr;
    const IStemObstacles* obstacles_ = nullptr;
    int stave_ = 0;
    int edgeWidth_ = 1;
    int edgeRise_ = 0;
    int minimumRun_ = 0;
    int probeColumns_ = 2;
    int maxWidth_ = 6;
    int space_ = 0;
    std::vector<std::int16_t> profile_;
    mutable std::vector<std::int16_t> widthProfile_;
    const StaveRecord* staves_[3] = {};
    Rect16 bands_[3] = {};
    int count_ = 0;
    std::vector<Rect16> list_ = std::vector<Rect16>(kCapacity);
};
