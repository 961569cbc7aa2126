#pragma once
// Undoable edits of a measure's own values.
#include <cstdint>
#include <memory>

#include "operations/operation.h"
#include "records/recordstream.h"

class CMeasure;

// Sets measure parameter 0 to 3 (top distance, bottom distance, line distance, placement flags).
class COpMeasureParam : public CScoreAtomOperation {
public:
    COpMeasureParam(CMeasure* measure, int index, std::int32_t value);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMeasureParam() : CScoreAtomOperation(0) {}
    std::int32_t newValue_ = 0;
    std::int32_t oldValue_ = 0;
    std::int32_t index_ = 0;
};

// Shows or hides a measure.
class COpHideMeasure : public CScoreAtomOperation {
public:
    COpHideMeasure(CMeasure* measure, bool hide);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpHideMeasure() : CScoreAtomOperation(0) {}
    bool hide_ = false;
    bool oldShown_ = true;
};

// Turns the repeat-last-measure sign of a measure on or off.
class COpMeasureMakeRepeatLast : public CScoreAtomOperation {
public:
    COpMeasureMakeRepeatLast(CMeasure* measure, bool on);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMeasureMakeRepeatLast() : CScoreAtomOperation(0) {}
    bool on_ = false;
    bool old_ = false;
};

// The region of a page image where a measure was recognised (page index -1: none).
class COpMeasureRecogRect : public CScoreAtomOperation {
public:
    COpMeasureRecogRect(CMeasure* measure, const ImageRegion& region);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMeasureRecogRect() : CScoreAtomOperation(0) {}
    ImageRegion old_;
    ImageRegion new_;
};
