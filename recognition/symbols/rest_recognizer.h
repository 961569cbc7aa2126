#pragma once
// The rest recogniser: decides whether a candidate rectangle near a stave is a rest and of which
// kind, by run queries on the page's run-length image measured against the stave's line spacing.
// Whole and half rests by a block test, the flag rests (eighth to thirty-second) by their hooks
// and stem (rest_flag_tests.cpp), the quarter rest by its bends; each shape test scores its
// features by fuzzy terms and accepts above its threshold.
#include <array>
#include <cstdint>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rect16.h"

// Type codes of the rests (the duration types of the score's chunks).
inline constexpr int kRestWhole = 2;
inline constexpr int kRestHalf = 3;
inline constexpr int kRestQuarter = 4;
inline constexpr int kRestEighth = 5;
inline constexpr int kRestSixteenth = 6;
inline constexpr int kRestThirtySecond = 7;

class CRestRecognizer {
public:
    // The page's run-length image and recogniser (its staves), and a buffer of CAPACITY 16-bit
    // values that every profile fills (at least the page's larger side). Bound again for every page.
    void Bind(const CRleImage* rle, const CPageRecognizer* page, std::int16_t* profile, int capacity);

    // Classifies *BOX near stave STAVE: true with *CODE (kRestWhole..kRestThirtySecond) and *VALUE
    // (the accepting shape test's score x 100; 0 for the block test), and *BOX the refined
    // rectangle; false with both 0 when it is no rest.
    bool Classify(Rect16* box, int stave, int* code, int* value);
    // Copies stave STAVE's record and measures for BOX; false for a stave the page does not hold.
    bool SetStave(const Rect16& box, int stave);

    // The steps of Classify, for the tests.
    bool BlockTest(Rect16* box, bool* underSecondLine);
    void RefineBox(Rect16* box);
    // Drops the blank rows and the staff-line rows at the top and the bottom of BOX.
    void TrimRows(Rect16* box);
    void ExtendColumns(Rect16* box);
    bool TestQuarter(Rect16* box, int* value);
    bool TestEighth(Rect16* box, int* value);
    bool TestSixteenth(Rect16* box, int* value);
    bool TestThirtySecond(Rect16* box, int* value);
    bool HasStaircase(const Rect16& box);

    // The line spacing of the stave last selected.
    int Spacing() const { return s_; }

private:
    struct Run {
        bool ink;
        int start, end;
        int Length() const { return end - start; }
    };
    Run RowRun(int x, int row) const;
    Run ColumnRun(int column, int y) const;
    int RowInk(int row, int left, int right) const;
    // 0 blank, 1 full, 2 mixed: by the run through BOX's left edge on ROW.
    int RowKind(int row, const Rect16& box) const;
    int ColumnInk(int column, int top, int bottom) const;
    void LinesAt(int x);
    bool NearLine(int y, double distance) const;
    bool ColumnBlankInBand(int column, int top, int bottom) const;
    bool ColumnBlankBesideLines(int column, const Rect16& box) const;

    // Features shared by the shape tests.
    double WidthFold(const Rect16& box) const;
    double ColumnFullness(const Rect16& box);
    double OffLineRows(const Rect16& box) const;
    double QuarterScore(const Rect16& box);
    double AlignedStreak(const Rect16& box) const;

    // The flag-rest steps (rest_flag_tests.cpp).
    bool DropUnderline(Rect16* box) const;
    bool FlagTest(Rect16* box, int hooks, int* value);
    void TraceStem(const Rect16& box, int hookMiddle);
    void FindEighthHook(const Rect16& box);
    void FindFlagHook(const Rect16& box, int hook);
    void HookRightEdge(const Rect16& box, Rect16* hook) const;
    double HookFill(const Rect16& hook) const;

    const CRleImage* rle_ = nullptr;
    const CPageRecognizer* page_ = nullptr;
    std::int16_t* profile_ = nullptr;
    int capacity_ = 0;

    std::array<int, kMaxStaves> thresholds_{};  // the staves' column thresholds, -1 until taken
    StaveRecord stave_{};
    int s_ = 0;  // line spacing
    int t_ = 0;  // column-count threshold (about five line thicknesses)
    int tFifth_ = 0;
    int H_ = 0;  // stave height t + 4 s
    int height_ = 0;
    int width_ = 0;
    std::int32_t y_[5] = {};  // staff lines at the candidate's centre column

    Rect16 stem_;
    double stemLength_ = 0;  // over s
    double stemWidth_ = 0;   // over s
    Rect16 hooks_[3];
};
