#pragma once
// A part of a score: one independent piece of notation with its own staves and bars.
#include <cstdint>

#include "score/scoreobject.h"

class CDC;
class CScore;
class RecordWriter;

class CPart : public CScoreObject {
public:
    explicit CPart(std::uint32_t id);
    ~CPart() override;

    void CollectObjects(ObjectList& list) override;
    // Writes the part record and every record below it; with MARKEDONLY only marked objects.
    virtual void SaveRecord(RecordWriter& writer, bool markedOnly);

    // Lets the staves re-measure their texts with DC.
    virtual void UpdateTextMetrics(CDC* dc) {}

    // Attaches a loaded part to its score before its references are resolved.
    void AttachToScore(CScore* score);

    CScore* GetScore() const { return score_; }
    void SetScore(CScore* score) { score_ = score; }
    int GetPartIndex() const { return partIndex_; }
    void SetPartIndex(int index) { partIndex_ = index; }

private:
    CScore* score_ = nullptr;
    int partIndex_ = 0;
};
