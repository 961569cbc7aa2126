#pragma once
// A part of a score: one independent piece of notation with its own grid of staves and bars.
#include <cstdint>
#include <memory>
#include <string>

#include "score/scoreobject.h"

class CBarlineChunk;
class CDC;
class CEditTransaction;
class CScore;
class CStaff;
class CSystem;
class CSystemManager;
class RecordWriter;

class CPart : public CScoreObject {
public:
    // Reference rows of a loaded part.
    enum : std::size_t { kRowStaves = 0, kRowBars = 1, kRowCount = 2 };

    explicit CPart(std::uint32_t id);
    // Destroys the grid with everything in it.
    ~CPart() override;

    // ---------------------------------------------------------------- score object
    void SetMarked(bool marked) override;
    void RememberSelection() override;
    void LinkObject(CScoreObject* object) override;
    // Renumbers the bars and carries the time signatures.
    void AfterLoad() override;
    // The grid's objects, then the part.
    void CollectObjects(ObjectList& list) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    bool OwnsReferenceRow(std::size_t row) const override { return row == kRowStaves || row == kRowBars; }
    // The staves and bars the rows name make a whole grid: every cell has its measure (the same in
    // the bar and in the staff), neighbouring bars share their barline and every barline names the
    // bars on its sides.
    bool CheckLinks(const IdMap& map) const override;
    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override;

    // Writes the part record and every record below it; with MARKEDONLY only marked objects.
    virtual void SaveRecord(RecordWriter& writer, bool markedOnly);
    // Lets the staves re-measure their texts with DC.
    virtual void UpdateTextMetrics(CDC* dc) {}

    // ---------------------------------------------------------------- attachment
    // After loading, before the references are resolved: the score, and a grid sized from the
    // reference rows (when the part has none yet).
    void AttachToScore(CScore* score);
    // A new part: an empty grid.
    void InitEmpty(CScore* score);
    // A new part: one staff and one bar with fresh ids.
    void SetScoreAndCreateGrid(CScore* score);
    // A new part: one staff and one bar with the given ids.
    void InitFromTemplate(CScore* score, std::uint32_t staffId, std::uint32_t barId, std::uint32_t measureId,
                          std::uint32_t startBarlineId, std::uint32_t endBarlineId);

    CScore* GetScore() const { return score_; }
    void SetScore(CScore* score) { score_ = score; }
    int GetPartIndex() const { return partIndex_; }
    void SetPartIndex(int index) { partIndex_ = index; }
    CSystemManager* GetGrid() const { return grid_.get(); }

    // ---------------------------------------------------------------- grid
    int GetSystemCount() const;
    CSystem* FindSystemById(std::uint32_t id, int* index = nullptr) const;
    CStaff* FindStaff(std::uint32_t id, int* index = nullptr) const;
    CBarlineChunk* FindBarline(std::uint32_t id) const;
    CStaff* AddStaff(int index, int ossiaKind, std::uint32_t id);
    std::int32_t RenumberBars();
    // Reference rows for the old-version reader.
    void AddStaffReference(std::uint32_t id);
    void AddSystemReference(std::uint32_t id);

private:
    void EnsureReferenceRows();
    void CreateGrid();

    CScore* score_ = nullptr;
    std::unique_ptr<CSystemManager> grid_;
    int partIndex_ = 0;
};
