#pragma once
// What a measure asks of the bar (CSystem) and the staff (CStaff) that hold it. The bar and
// staff classes implement these interfaces beside their score-object base.
#include <cstdint>

class CChunk;
class CMeasure;
class CMidiSyncObject;
class IPropertiesOwner;

namespace ly {

class IMeasureBar {
public:
    virtual ~IMeasureBar() = default;

    virtual int GetBarIndex() const = 0;
    // Length of the bar from its time signature; 0x2A000 (a whole note) without one.
    virtual std::int32_t GetTimeSignatureLength() const = 0;
    // Geometry in units of 1/9144 inch.
    virtual std::int32_t GetBarWidth() const = 0;
    virtual std::int32_t GetLeftInset() const = 0;
    virtual std::int32_t GetRightInset() const = 0;
    virtual std::int32_t GetNominalWidth() const = 0;
    // Recomputes the slice times of all the bar's measures.
    virtual void RecomputeTimes() = 0;
    // Records MEASURE at the staff index.
    virtual void SetMeasureAt(int staffIndex, CMeasure* measure) = 0;
    // Takes the measure out of the bar's measure array.
    virtual void RemoveMeasure(CMeasure* measure) = 0;
    // Index of MEASURE in the bar's measure array, -1 when it is not there.
    virtual int IndexOfMeasure(const CMeasure* measure) const = 0;
    // The measure at STAFFINDEX in the next (DIRECTION 1) or previous (-1) bar, or null.
    virtual CMeasure* GetNeighbourBarMeasure(int direction, int staffIndex) const = 0;
    // The bar's MIDI column, or null.
    virtual CMidiSyncObject* GetMidiSystem() const = 0;
    // The bar's start or end barline, and its time signature (null when none).
    virtual CChunk* GetBarline(bool start) const = 0;
    virtual CChunk* GetTimeSignatureChunk() const = 0;
    // The measure of the next / previous staff in the bar (only shown ones when asked), or null.
    virtual CMeasure* GetMeasureBelow(const CMeasure* measure, bool onlyShown) const = 0;
    virtual CMeasure* GetMeasureAbove(const CMeasure* measure, bool onlyShown) const = 0;

    // Timing and the rhythm check.
    // The document settings, or null when they cannot be reached.
    virtual const IPropertiesOwner* GetSettings() const { return nullptr; }
    // The expected length of the bar is its time signature's (false while the document plays
    // all measures as written).
    virtual bool IsLengthFromTimeSignature() const { return true; }
    // Number of bars the bar's multi-measure rest stands for (0: none).
    virtual std::int32_t GetMultiRestCount() const { return 0; }
    // The bar's length becomes the largest length of its measures.
    virtual void UpdateContentLength() {}
    virtual std::uint32_t GetContentLength() const { return 0; }
    // True when one of the first COUNT measures has its rhythm-error flag set.
    virtual bool AnyFlaggedAmong(int count) const { return false; }
    // Sets the rhythm-error flag of every measure.
    virtual void FlagAllMeasures() {}
};

class IMeasureStaff {
public:
    virtual ~IMeasureStaff() = default;

    virtual int GetStaffIndex() const = 0;
    // Records MEASURE at the bar index.
    virtual void SetMeasureAt(int barIndex, CMeasure* measure) = 0;
    // The staff's measure in the bar at INDEX, or null outside the staff.
    virtual CMeasure* GetMeasureAt(int barIndex) const = 0;
    // Takes the measure out of the staff's measure list.
    virtual void RemoveMeasure(CMeasure* measure) = 0;
    virtual int GetOssiaKind() const = 0;
    // Numbers of ossia staves above and below the staff.
    virtual int CountOssiaAbove() const = 0;
    virtual int CountOssiaBelow() const = 0;
    // The staff's MIDI track, or null.
    virtual CMidiSyncObject* GetMidiTrack() const = 0;
    // Relinks the chain of start and end clefs of the staff's measures.
    virtual void RelinkClefs() = 0;
};

}  // namespace ly
