#pragma once
// Marks placed freely in a measure: a position in the bar and a placement word for the height.
// The two bases (a placed mark, and a placed mark of a kind with a width) and the four simplest
// marks: breath marks, pedal marks, rehearsal marks and expressions.
//
// Placement word: bits 0-7 a fraction of a step upward, bits 8-23 the step (0x8000 the bottom
// line, one unit a half staff space upward), bits 24-29 the staff it is measured on (exactly
// 0x01000000 the staff below, exactly 0x20000000 the staff above, else the mark's own staff).
#include <cstdint>
#include <string>
#include <vector>

#include "score/chunk.h"
#include "score/controlchange.h"

class CMeasure;

namespace ly {

// Default placement words: four steps above the top line, seven steps below the bottom line,
// eight steps above the top line (texts).
inline constexpr std::uint32_t kPlacementAbove = 0x8800C00;
inline constexpr std::uint32_t kPlacementBelow = 0x87FF900;
inline constexpr std::uint32_t kPlacementText = 0x8801000;
// The staff bits; a word read without any of them is measured on the own staff.
inline constexpr std::uint32_t kPlacementStaffMask = 0x2F000000;
inline constexpr std::uint32_t kPlacementOwnStaff = 0x08000000;
// One step in placement units.
inline constexpr std::int32_t kPlacementStep = 256;

// The drag handles of placed marks: kind and side of their layout records; a drag moves a mark
// only with this side.
inline constexpr std::int32_t kMarkHandleKind = 3;
inline constexpr std::int32_t kMarkHandleSide = 7;

// How a mark answers a tool: OWN tells its own tools; INSERTOWN accepts them in insert mode;
// PROPERTIES accepts properties mode.
bool AcceptsMarkTool(std::uint32_t extra, std::uint32_t mode, int tool, bool own, bool insertOwn,
                     bool properties);

// The mark follows its MIDI event, moved to TIME in the MIDI bar MIDISYSTEM: into the measure of
// its staff in the score bar of that MIDI bar, at the position of TIME.
void FollowMidiEvent(CMeasureChunk& chunk, CEditTransaction& transaction, CMidiSyncObject* midiSystem,
                     std::int32_t time);

}  // namespace ly

// A measure chunk with a placement word.
class CMeasureSimplePosChunk : public CMeasureChunk {
public:
    CMeasureSimplePosChunk(std::uint32_t id, TypeTag tag, std::uint32_t placement);

    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    // Moves the mark to the placement word VALUE and to X across the bar, into a neighbouring
    // measure of the staff when X lies beyond the bar (a mark may hang before the first or after
    // the last measure of a row).
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    // Records the placement and the shown state, so that undo restores them, then the deletion.
    bool Delete(CEditTransaction& transaction) override;

    std::uint32_t GetPlacement() const { return placement_; }
    void SetPlacement(std::uint32_t placement) { placement_ = placement; }
    // Records the change of the placement word; the transaction's answer.
    bool SetPitch(CEditTransaction& transaction, std::uint32_t placement);

    // x of the mark in a measure drawn at XOFFSET.
    std::int32_t AnchorX(std::int32_t xOffset) const;

private:
    std::uint32_t placement_;
};

// A placed mark of a kind, with a width in units of the row's line distance for hit testing.
class CSimpleMeasureChunk : public CMeasureSimplePosChunk {
public:
    static constexpr std::int32_t kDeleteName = 44040;  // "Delete symbol"

    CSimpleMeasureChunk(std::uint32_t id, TypeTag tag, std::uint32_t placement);

    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    void AfterLoad() override { UpdateTextLength(); }
    bool Delete(CEditTransaction& transaction) override;
    bool IsSimpleSymbol() const override { return true; }
    // One rectangle from half a unit left of the mark to its width right of it, from the
    // extent below to the extent above the placement.
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    CMeasureChunk* PasteInto(CMeasure& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                             PasteOptions* options, std::int32_t offset) override;

    // Height above and depth below the placement of the hit area, in steps.
    virtual std::int32_t GetExtentAbove() const { return 1; }
    virtual std::int32_t GetExtentBelow() const { return 1; }
    // Recomputes the width.
    virtual void UpdateTextLength() = 0;
    // The value a mark keeps beside its kind (a tempo word's tempo, a dynamic's volume).
    virtual std::int32_t GetValue() const { return 0; }
    virtual void SetValue(std::int32_t value) {}

    std::int32_t GetKind() const { return kind_; }
    std::int32_t GetWidth() const { return width_; }

protected:
    void SetKindValue(std::int32_t kind) { kind_ = kind; }
    void SetWidth(std::int32_t width) { width_ = width; }
    // Opens the chunk on CONTEXT as the marks draw: the flags with the selected state, the voice.
    void BeginMarkDrawing(CScoreDrawContext& context, std::uint32_t flags) const;

private:
    std::int32_t width_ = 2;
    std::int32_t kind_ = 0;
};

class CBreathChunk : public CSimpleMeasureChunk {
public:
    static constexpr int kTool = 16551;  // "Breath"
    explicit CBreathChunk(std::uint32_t id);
    void SaveBody(RecordWriter& writer, bool selection) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override { return kTool; }
    void UpdateTextLength() override {}
};

// A pedal mark: kind 0 pedal up, 1 pedal down. It drives the sustain pedal of the staff's four
// voices.
class CPedalChunk : public CSimpleMeasureChunk, public IControlChange {
public:
    static constexpr int kToolDown = 16532;  // "Pedal"
    static constexpr int kToolUp = 16533;    // "Pedal"
    static constexpr int kController = 64;
    CPedalChunk(std::uint32_t id, std::int32_t kind);
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override { return GetKind() == 1 ? kToolDown : kToolUp; }
    void UpdateTextLength() override;

    // IControlChange: a release on each voice for pedal up; a release and a press on each voice
    // for pedal down.
    int GetEventCount() const override { return GetKind() == 1 ? 8 : 4; }
    int GetEventVoice(int index) const override { return GetKind() == 1 ? (index / 2) % 4 : index % 4; }
    int GetController() const override { return kController; }
    int GetEventValue(int index) const override { return GetKind() == 1 && (index & 1) ? 127 : 0; }
    using CSimpleMeasureChunk::SetValue;
    void SetValue(CEditTransaction& transaction, int index, int value) override {}
    std::int32_t GetTime() const override { return CMeasureChunk::GetTime(); }
    void MoveToMidiSystem(CEditTransaction& transaction, CMidiSyncObject* midiSystem,
                          std::int32_t time) override {
        ly::FollowMidiEvent(*this, transaction, midiSystem, time);
    }
};

// One of ten rehearsal marks (kind 0 to 9); its record keeps the chunk flag.
class CRehearsalChunk : public CSimpleMeasureChunk {
public:
    static constexpr int kFirstTool = 16536;  // "Rehearsal mark", one per kind
    CRehearsalChunk(std::uint32_t id, std::int32_t kind);
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override { return kFirstTool + GetKind(); }
    std::int32_t GetExtentAbove() const override { return 3; }
    void UpdateTextLength() override {}
};

// An expression text; its width is the text's length in characters.
class CExpressionChunk : public CSimpleMeasureChunk {
public:
    static constexpr int kTool = 16563;                 // "Expression"
    static constexpr std::int32_t kDeleteName = 44191;  // "Delete expression"
    explicit CExpressionChunk(std::uint32_t id);
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Records the text's removal (so that undo restores it), then the symbol's deletion.
    bool Delete(CEditTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override { return kTool; }
    // The width follows the text.
    void SetText(const std::string& text) override {
        text_ = text;
        UpdateTextLength();
    }
    std::string GetText() const override { return text_; }
    CMeasureChunk* PasteInto(CMeasure& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                             PasteOptions* options, std::int32_t offset) override;
    void UpdateTextLength() override;

private:
    std::string text_;
};

// Records the insertion of an expression at POSITION of MEASURE with a fresh id; the new chunk.
CExpressionChunk* InsertExpressionChunk(CEditTransaction& transaction, CMeasure& measure,
                                        std::int32_t position);
