#pragma once
// Key and time signatures: each is one object shared by the run of measures (key) or bars (time)
// it governs, and shown in the first of them.
#include <array>
#include <cstdint>
#include <vector>

#include "score/chunk.h"
#include "score/symbol_seams.h"

class CSystem;

class CKeySignatureChunk : public CChunk, public ly::IKeySignatureChunk {
public:
    static constexpr int kSharps = 128;
    static constexpr int kFlats = 32;
    static constexpr int kMaxCount = 7;
    // Palette tools.
    static constexpr int kNoKeyTool = 16482;
    static constexpr int kFirstSharpTool = 16483;
    static constexpr int kFirstFlatTool = 16490;
    // Hit-rectangle part of a signature at the start of a staff row.
    static constexpr std::uint32_t kPartLineStart = ly::kSymbolPartLineStart;
    // Undo names.
    static constexpr std::int32_t kChangeName = 44069;  // "Change key signature"

    explicit CKeySignatureChunk(std::uint32_t id);
    // Unlinks it from its neighbours and releases its measures.
    ~CKeySignatureChunk() override;

    ly::IKeySignatureChunk* AsKeySignature() override { return this; }
    int GetKind() const { return kind_; }
    int GetCount() const { return count_; }
    bool IsSharps() const { return kind_ != kFlats; }
    // Stores the values and sets the first measure's MIDI key.
    void Set(int count, int kind, bool showCourtesy);
    // Undoable changes.
    void Change(CEditTransaction& transaction, int count, int kind, bool showCourtesy) override;
    void ChangeVisibility(CEditTransaction& transaction, bool hidden);
    bool Delete(CEditTransaction& transaction) override;
    // The key signature starting at TARGET (a new one when none starts there) takes this one's
    // values; it is entered in MAP.
    CKeySignatureChunk* PasteInto(CMeasure& target, CEditTransaction& transaction,
                                  CPasteAssociationsMap& map) override;
    // Staff positions (0 the bottom line) of the accidentals under a clef of CLEFKIND.
    static const std::array<std::int32_t, 7>& Positions(int clefKind, bool flats);
    // The naturals that cancel the previous key: their number and the index of the first of the
    // previous key's positions they take.
    void GetNaturals(int& count, int& first) const;
    const std::vector<CMeasure*>& GetMeasures() const { return measures_; }
    CMeasure* GetFirstMeasure() const { return measures_.empty() ? nullptr : measures_.front(); }
    CKeySignatureChunk* GetPreviousKey() const { return previousKey_; }
    CKeySignatureChunk* GetNextKey() const { return nextKey_; }
    // The MIDI key: +count for sharps, -count for flats.
    int GetMidiKey() const;

    // ---------------------------------------------------------------- seams of the score
    void AddMeasure(CMeasure* measure) override;
    void RemoveMeasure(CMeasure* measure, bool discard, std::vector<CScoreObject*>* removed) override;
    void AppendLoadedMeasure(CMeasure* measure) override;
    bool IsFirstMeasure(const CMeasure* measure) const override;
    std::int32_t GetWidth(std::int32_t unit, bool withNaturals) const override;
    int GetKeyCount() const override { return count_; }
    int GetKeyKind() const override { return kind_; }
    bool ShowsCourtesy() const override { return courtesy_ != 0; }
    void FillAlterations(ly::AccidentalState& state) const override;
    void SetPreviousKey(ly::IKeySignatureChunk* key) override;
    void SetNextKey(ly::IKeySignatureChunk* key) override;

    // ---------------------------------------------------------------- chunk
    int GetToolId() const override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    void AfterLoad() override;
    // The rectangle at X with the clef kind in force (which Draw reads).
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit, std::vector<std::int32_t>& list,
                       std::uint32_t part, int clefKind);
    void BuildPartHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                           std::vector<std::int32_t>& list, std::uint32_t part, int clefKind) override {
        BuildHitRects(pool, x, unit, list, part, clefKind);
    }
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;

    // ---------------------------------------------------------------- records
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;

private:
    void SortMeasures();

    std::vector<CMeasure*> measures_;
    std::uint8_t kind_ = 0;
    std::uint8_t count_ = 0;
    std::uint8_t courtesy_ = 0;
    CKeySignatureChunk* nextKey_ = nullptr;
    CKeySignatureChunk* previousKey_ = nullptr;
};

class CTimeSignatureChunk : public CChunk, public ly::ITimeSignatureChunk {
public:
    static constexpr std::int32_t kWholeNote = 0x2A000;
    static constexpr int kOtherTool = 16497;
    // Undo names.
    static constexpr std::int32_t kChangeName = 44068;  // "Change time signature"

    explicit CTimeSignatureChunk(std::uint32_t id);
    // Clears the time-signature link of every bar it governs.
    ~CTimeSignatureChunk() override;

    // Stores the values and updates the MIDI time signature of every bar it governs.
    void Set(int numerator, int denominator, bool showCourtesy);
    // Undoable changes.
    void Change(CEditTransaction& transaction, int numerator, int denominator, bool showCourtesy) override;
    void ChangeVisibility(CEditTransaction& transaction, bool hidden);
    bool Delete(CEditTransaction& transaction) override;
    // The time signature starting at BAR (a new one when none starts there) takes this one's
    // values; it is entered in MAP.
    CTimeSignatureChunk* PasteInto(CSystem& bar, CEditTransaction& transaction,
                                   CPasteAssociationsMap& map) override;
    // numerator x 0x2A000 / denominator; 0x2A000 for denominator 0.
    std::int32_t GetBarLength() const;
    // 0x2A000 / denominator; 0x2A000 / numerator for denominator 0.
    std::int32_t GetBeatLength() const;
    // The numerator and the denominator (the numerator again for denominator 0).
    void GetFraction(int& numerator, int& denominator) const;
    const std::vector<CSystem*>& GetBars() const { return bars_; }

    // ---------------------------------------------------------------- seams of the score
    std::int32_t GetMeasureLength() const override { return GetBarLength(); }
    int GetNumerator() const override { return numerator_; }
    int GetDenominator() const override { return denominator_; }
    bool ShowsCourtesy() const override { return courtesy_ != 0; }
    void AddMeasure(CSystem* bar, bool sort) override;
    void RemoveMeasure(CSystem* bar, bool discard, std::vector<CScoreObject*>* removed) override;
    CSystem* GetFirstBar() const override { return bars_.empty() ? nullptr : bars_.front(); }

    // ---------------------------------------------------------------- chunk
    int GetToolId() const override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    void AfterLoad() override;
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit, std::vector<std::int32_t>& list,
                       std::uint32_t part);
    void BuildPartHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                           std::vector<std::int32_t>& list, std::uint32_t part) override {
        BuildHitRects(pool, x, unit, list, part);
    }
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;

    // ---------------------------------------------------------------- records
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;

private:
    void SortBars();

    std::vector<CSystem*> bars_;
    std::uint8_t courtesy_ = 1;
    std::int32_t numerator_ = 4;
    std::int32_t denominator_ = 0;
};

// Records a new key signature governing MEASURE (and the measures after it that shared the key in
// force); the measure's key signature afterwards.
CKeySignatureChunk* InsertKeySignatureChunk(CEditTransaction& transaction, std::uint32_t id,
                                            CMeasure* measure);
// Records a new time signature from BAR on; the bar's time signature afterwards.
CTimeSignatureChunk* InsertTimeSignatureChunk(CEditTransaction& transaction, CSystem* bar, std::uint32_t id);
