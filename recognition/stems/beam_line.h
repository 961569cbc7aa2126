#pragma once
// A beam line traced at a stem end: the upper edge of the beam as a line from its left to its
// right end, with the thickness of one beam line and the number of stacked lines. Also the head
// of every beam record of the beam manager.
#include <cstdint>

#include "platform/geometry.h"

class CStaveParams;
class ILocOwner;

// V rounded to the nearest integer (halves upwards).
int RoundHalfUp(double v);
// The distance of POINT from the line through LINEPOINT with SLOPE, measured along y.
int LineDistance(POINT point, POINT linePoint, double slope);

class TLocBeamLine {
public:
    explicit TLocBeamLine(const ILocOwner* owner = nullptr) : owner(owner) {}

    void Clear();
    int YAt(int x) const;
    void SetExtent(int x1, int x2);
    void SlopeFromEnds();
    bool SameSlope(const TLocBeamLine& other) const;
    void BlendSlope(const TLocBeamLine& other);
    bool IsRectInked(const RECT& rect, const CStaveParams& params) const;
    // The line of one stem end from the stubs traced left and right of the stem.
    void Combine(const TLocBeamLine& left, const TLocBeamLine& right);
    int TryMerge(const TLocBeamLine& other, int tolerance, const CStaveParams& params);
    void CorrectLineCount(const CStaveParams& params);
    // Traces the stub leaving a stem side at (X, Y) towards XLIMIT (its direction) and YLIMIT
    // (below for a top end, above for a bottom end); 1 when a stub was found.
    int TraceStub(int x, int y, int xLimit, int yLimit, CStaveParams& params);
    // Swaps reversed ends and turns a negative thickness into the upper edge and a positive one.
    void Normalize();
    int Length() const { return rightX > leftX ? rightX - leftX : leftX - rightX; }

    std::int32_t present = 0;
    std::int32_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
    std::int32_t thickness = 0;
    std::int32_t lineCount = 0;
    double slope = 0;
    double intercept = 0;
    void* beamData = nullptr;
    const ILocOwner* owner = nullptr;
};
