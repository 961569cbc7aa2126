#pragma once
// A clef: a measure chunk that fixes how staff steps map to pitches for the measures and slices
// it governs, which it keeps in three lists.
#include <cstdint>
#include <vector>

#include "score/chunk.h"
#include "score/symbol_seams.h"

class CVeBaseChunk;

class CClefChunk : public CMeasureChunk, public ly::IClefChunk {
public:
    // Kinds: 1 treble, 2 bass, 3 mezzo-soprano, 4 alto, 5 tenor, 6 treble octave up, 7 treble
    // octave down, 8 bass octave up, 9 bass octave down, 10 percussion.
    static constexpr int kTreble = 1;
    static constexpr int kBass = 2;
    static constexpr int kAlto = 4;
    static constexpr int kTenor = 5;
    // Palette tools.
    static constexpr int kFirstTool = 16447;
    static constexpr int kPercussionTool = 16553;
    // Hit-rectangle parts: drawn at the start of a staff row; skip a clef at position 0.
    static constexpr std::uint32_t kPartLineStart = ly::kSymbolPartLineStart;
    static constexpr std::uint32_t kPartSkipAtStart = 0x2;
    // Undo names.
    static constexpr std::int32_t kInsertName = 44070;  // "Insert clef"
    static constexpr std::int32_t kDeleteName = 44071;  // "Delete clef"

    explicit CClefChunk(std::uint32_t id);
    // Releases the measures and slices it governs.
    ~CClefChunk() override;

    // A kind outside 1 to 10 counts as kind 1.
    static int NormaliseKind(int kind) { return kind >= 1 && kind <= 10 ? kind : kTreble; }
    // Base value b: a step s has the degree index s - b + 35.
    static std::int32_t BaseOf(int kind);
    // Glyph and glyph step the clef primitive takes.
    static int GlyphOf(int kind);
    static std::int32_t GlyphStepOf(int kind);
    static int ToolOf(int kind);

    int GetKind() const { return kind_; }
    void SetKind(int kind) override { kind_ = kind; }
    std::int32_t GetBase() const { return BaseOf(kind_); }
    // STEP (without staff bits) - base + 35.
    std::int32_t GetDegreeIndex(std::int32_t step) const;
    // base + 7 x (octave - 5) + degree mod 7.
    std::int32_t GetStep(int degree, std::int32_t octave) const;
    static std::int32_t GetClefWidth(std::int32_t staffSpace, bool small) {
        return small ? staffSpace * 7 / 4 : staffSpace * 7 / 2;
    }

    // ---------------------------------------------------------------- governed lists
    const std::vector<CMeasure*>& GetStartMeasures() const { return startMeasures_; }
    const std::vector<CMeasure*>& GetEndMeasures() const { return endMeasures_; }
    const std::vector<CVeBaseChunk*>& GetSlices() const { return slices_; }
    void AddSlice(CVeBaseChunk* slice);
    void RemoveSlice(CVeBaseChunk* slice);

    // ---------------------------------------------------------------- seams of the score
    int GetClefKind() const override { return NormaliseKind(kind_); }
    void AddMeasure(CMeasure* measure, int list) override;
    void RemoveMeasure(CMeasure* measure, int list) override;

    // ---------------------------------------------------------------- chunk
    void RememberSelection() override { SetMarked(true); }
    int GetToolId() const override { return ToolOf(kind_); }
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    bool AttachToMeasure(CMeasure* measure) override;
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    // The rectangle with a part (kPartLineStart at the start of a staff row).
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit, std::vector<std::int32_t>& list,
                       std::uint32_t part);
    void BuildPartHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                           std::vector<std::int32_t>& list, std::uint32_t part) override {
        BuildHitRects(pool, x, unit, list, part);
    }
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // A clef not at position 0 never moves to 0 or before (it goes to 1).
    void MoveTo(CEditTransaction& transaction, std::int32_t position) override;
    // Undoable: the kind changes; the clef is deleted (its kind and visibility come back on undo).
    void ChangeKind(CEditTransaction& transaction, int kind) override;
    bool Delete(CEditTransaction& transaction) override;
    // A new clef of this kind; a paste at a position takes clefs only before the barline.
    CMeasureChunk* PasteInto(CMeasure& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                             PasteOptions* options, std::int32_t offset) override;

    // ---------------------------------------------------------------- records
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;

private:
    std::vector<CMeasure*> startMeasures_;
    std::vector<CMeasure*> endMeasures_;
    std::vector<CVeBaseChunk*> slices_;
    std::int32_t kind_ = kTreble;
};

// Records a new clef of kind 1 at POSITION of MEASURE; the clef, or null.
CClefChunk* InsertClefChunk(CEditTransaction& transaction, CMeasure* measure, std::int32_t position,
                            std::uint32_t id);
