#pragma once
// The marks that set the playback tempo: the metronome mark (a dotted note value = a number of
// beats per minute) and the tempo word ("Lento" ... "a tempo") with its tempo in quarter notes
// per minute. The MIDI tempo event that mirrors a mark reads and writes it through
// ITempoChange.
#include <cstdint>
#include <string>

#include "score/symbol_seams.h"
#include "score/tempochange.h"
#include "symbols/marks.h"

class CMidiTempo;

// The chunk's MIDI peer when it is a tempo event, else null.
CMidiTempo* GetMidiTempo(const CMeasureChunk& chunk);

class CTempoMarkChunk : public CMeasureSimplePosChunk, public ITempoChange {
public:
    static constexpr int kTool = 16528;                 // "Metronome Mark"
    static constexpr std::int32_t kDeleteName = 44097;  // "Remove tempo mark"
    static constexpr std::int32_t kChangeName = 44116;  // "Tempo mark properties"
    // Records of version 521 and below have no shown flag.
    static constexpr std::uint16_t kFirstVersionWithShown = 522;

    explicit CTempoMarkChunk(std::uint32_t id);

    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Records the values and the shown state (so that undo restores them), then the deletion.
    bool Delete(CEditTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override { return kTool; }
    // None for a mark that is not shown; else one from half a unit left of the mark to eight
    // units right of it, from the placement six steps upward.
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;

    CMeasureChunk* PasteInto(CMeasure& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                             PasteOptions* options, std::int32_t offset) override;

    void GetTempo(std::int32_t& unit, std::int32_t& dots, std::int32_t& bpm) const;
    bool IsShown() const { return shown_; }
    // Stores the four values and refreshes the MIDI tempo peer.
    void SetTempo(std::int32_t unit, std::int32_t dots, std::int32_t bpm, bool shown);
    // One undo step of the three values (the shown state stays).
    void ChangeTempo(CEditTransaction& transaction, std::int32_t unit, std::int32_t dots, std::int32_t bpm);
    // The beat unit with its dots as a fraction of a whole note.
    void GetBeatFraction(std::int32_t& numerator, std::int32_t& denominator) const;

    // ITempoChange
    std::int32_t GetQuarterBpm() const override;
    void SetQuarterBpm(CEditTransaction& transaction, std::int32_t quarterBpm) override;
    std::int32_t GetTime() const override { return CMeasureChunk::GetTime(); }
    void MoveToMidiSystem(CEditTransaction& transaction, CMidiSyncObject* midiSystem,
                          std::int32_t time) override {
        ly::FollowMidiEvent(*this, transaction, midiSystem, time);
    }

private:
    std::int32_t unit_ = 4;
    std::int32_t dots_ = 0;
    std::int32_t bpm_ = 120;
    bool shown_ = true;
};

// A tempo word: kind 1 "Lento" to 8 "Prestissimo", 9 "a tempo"; a custom text replaces the
// word. Tempo 0 follows the score's own tempo.
class CTempoSymbolChunk : public CSimpleMeasureChunk, public ITempoChange, public ly::IKindValueMark {
public:
    static constexpr int kAtempoKind = 9;
    static constexpr int kAtempoTool = 16562;
    static constexpr int kFirstTool = 16518;  // kinds 1 to 8
    static constexpr int kOtherTool = 16522;  // answered for a kind outside the table
    // Program settings of the kinds' tempos: 1052 + kind for kinds 1 to 8, and "a tempo".
    static constexpr std::int32_t kTempoSettingBase = 1052;
    static constexpr std::int32_t kAtempoSetting = 1067;

    // KIND 0 or less becomes 1, above 9 becomes 9; the tempo comes from the program settings.
    CTempoSymbolChunk(std::uint32_t id, std::int32_t kind);

    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Records placement, tempo, text and the shown state (so that undo restores them), then the
    // deletion.
    bool Delete(CEditTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override;
    // The custom text; the width follows it.
    void SetText(const std::string& text) override;
    std::string GetText() const override { return text_; }
    CMeasureChunk* PasteInto(CMeasure& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                             PasteOptions* options, std::int32_t offset) override;
    void UpdateTextLength() override;
    std::int32_t GetValue() const override { return tempo_; }
    void SetValue(std::int32_t value) override { SetTempo(value); }

    std::int32_t GetTempo() const { return tempo_; }
    // Stores the tempo and refreshes the MIDI tempo peer.
    void SetTempo(std::int32_t tempo);
    bool HasCustomText() const { return !text_.empty(); }
    // Records the tempo change (no undo step of its own).
    void ChangeTempo(CEditTransaction& transaction, std::int32_t tempo);

    // ITempoChange
    std::int32_t GetQuarterBpm() const override;
    void SetQuarterBpm(CEditTransaction& transaction, std::int32_t quarterBpm) override {
        ChangeTempo(transaction, quarterBpm);
    }
    std::int32_t GetTime() const override { return CMeasureChunk::GetTime(); }
    void MoveToMidiSystem(CEditTransaction& transaction, CMidiSyncObject* midiSystem,
                          std::int32_t time) override {
        ly::FollowMidiEvent(*this, transaction, midiSystem, time);
    }

    // ly::IKindValueMark: the kind and the tempo.
    int GetMarkKind() const override { return GetKind(); }
    std::int32_t GetMarkValue() const override { return tempo_; }
    void ChangeMarkValue(CEditTransaction& transaction, std::int32_t value) override {
        ChangeTempo(transaction, value);
    }

private:
    std::string text_;
    std::int32_t tempo_ = 0;
};

// Records the insertion of a metronome mark with ID at POSITION of MEASURE; the new mark, or
// null.
CTempoMarkChunk* InsertTempoMarkChunk(CEditTransaction& transaction, CMeasure& measure, std::int32_t position,
                                      std::uint32_t id);
