#pragma once
// A line of text being gathered from the characters of a page: its box, two clusters of the
// gaps between characters and two of the character heights, the mean size of its reference
// characters, capital and x-height sums, a baseline through two points and its start.
#include <string>

#include "recognition/text/text_char.h"

struct TextPoint {
    int x = 0;
    int y = 0;
};

class CTextLine {
public:
    explicit CTextLine(const CTextChar& first);

    // Adds C to the line: sets its line id and may relabel a small high or low stroke.
    void AddChar(CTextChar& c);
    void Reset();
    void AddGap(int v);
    void AddHeight(int v);
    // The line's capital height.
    int EstimateHeight() const;
    // The baseline's y at X (X = -1: point 1's y); point 1's y while the line has no two points
    // with different x.
    double BaselineAt(int x) const;
    TextPoint GetStart() const;
    bool HasPoint2() const { return base2.x != 0 || base2.y != 0; }
    bool HasTwoPointBaseline() const { return HasPoint2() && base2.x != base1.x; }

    // Look-alike fixes of word building, from the character's place on the line.
    void FixUnderscore(CTextChar& c) const;
    void FixFullStop(CTextChar& c) const;
    void FixCapitalP(CTextChar& c) const;

    TextBox Box() const { return {left, top, right, bottom}; }

    int id = 0;
    double g0 = 0;  // small-gap mean
    int nSmall = 0;
    double g1 = 0;  // large-gap mean
    int nLarge = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::string lastText;
    int meanWidth = 0;
    int lo = 0;  // low height mean
    int hi = 0;  // high height mean
    int nLo = 0;
    int nHi = 0;
    int referenceCount = 0;
    int meanHeight = 0;
    int capitalSum = 0;
    int capitalCount = 0;
    int xHeightSum = 0;
    int xHeightCount = 0;
    TextPoint base1;
    TextPoint base2;
    TextPoint start{-1, -1};

private:
    void FixApostropheComma(CTextChar& c) const;
    void CountCase(const CTextChar& c);
    // Whether the mark C sits on the baseline (its bottom within its own height of it): 1 yes,
    // 0 no, -1 undecided (only the box to go by, and the mark is not nearer its bottom).
    int OnBaseline(const CTextChar& c) const;
};
