#pragma once
// The bracket-style sustain-pedal line: a logical object ("ped-") that owns two or more pedal
// steps ("ped^", chunks of their measures), drawn as one piece ("ped~") in every measure from
// the first step to the last. Each step drives controller 64 on the staff's four voices.
#include <cstdint>
#include <vector>

#include "score/controlchange.h"
#include "symbols/long_chunk.h"

class CLongPedalChunkData;

// One step of a pedal line: the first presses the pedal, a middle one releases and presses it
// again, the last releases it.
class CLongPedalStepChunk : public CLongChunkEnd, public IControlChange {
public:
    static constexpr int kController = 64;

    explicit CLongPedalStepChunk(std::uint32_t id);
    ~CLongPedalStepChunk() override;

    CLongPedalChunkData* GetPedal() const;
    // Takes LINE as the step's line (null: none); the controller events follow.
    void SetPedal(CLongPedalChunkData* line);
    // Removes and builds the step's controller events again (its role may have changed).
    void RebuildControlEvents();
    bool IsFirstStep() const;
    bool IsLastStep() const;

    // ---- chunk
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    // RECT is the rectangle of the piece that lists the step.
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    bool Delete(CEditTransaction& transaction) override;

    // ---- IControlChange
    int GetEventCount() const override;
    int GetEventVoice(int index) const override;
    int GetController() const override { return kController; }
    int GetEventValue(int index) const override;
    void SetValue(CEditTransaction& transaction, int index, int value) override {}
    std::int32_t GetTime() const override { return CMeasureChunk::GetTime(); }
    void MoveToMidiSystem(CEditTransaction& transaction, CMidiSyncObject* midiSystem,
                          std::int32_t time) override;

private:
    // The role among the line's steps: 0 none (no line, or fewer than two steps), 1 first,
    // 2 middle, 3 last.
    int Role() const;
};

// The drawn part of a pedal line in one measure.
class CLongPedalChunk : public CSelectingPiece {
public:
    static constexpr int kToolLine = 16535;   // kind 7
    static constexpr int kToolSteps = 16534;  // every other kind

    CLongPedalChunk(std::uint32_t id, CLongPedalChunkData* data);
    ~CLongPedalChunk() override;

    CLongPedalChunkData* GetPedal() const;
    const std::vector<CLongPedalStepChunk*>& GetSteps() const { return steps_; }
    void ClearSteps() { steps_.clear(); }
    void AddStep(CLongPedalStepChunk* step) { steps_.push_back(step); }
    // The x of every step of this piece that is neither the line's first nor its last, from
    // LEFT, for a piece whose hit rectangle has VALUE (the measure's x + the piece's start).
    std::vector<std::int32_t> NotchOffsets(std::int32_t left, std::int32_t value) const;

    std::int32_t GetBasePitch() const override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override;
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;

private:
    std::vector<CLongPedalStepChunk*> steps_;
};

class CLongPedalChunkData : public CLongChunkData {
public:
    static constexpr int kPlainKind = 7;
    static constexpr int kStepKind = 8;
    static constexpr std::int32_t kDefaultBasePitch = 0x87FF000;
    static constexpr std::int32_t kDefaultHookHeight = 2304;
    static constexpr std::int32_t kDeleteName = 44132;  // "Delete pedal"

    explicit CLongPedalChunkData(std::uint32_t id, int kind = 0);
    ~CLongPedalChunkData() override;

    // ---- score object
    void SetMarked(bool marked) override;
    void RememberSelection() override;
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;
    void LinkObject(CScoreObject* object) override;
    // A loaded line that no staff holds lets its steps go before it goes: the reader still
    // lists them.
    bool DiscardIfEmpty(ObjectList* removed) override;
    // A loaded step in a measure of another staff (or in none) is let go.
    void AfterLoad() override;

    // ---- spanning symbol
    void RebuildPieces() override;
    void LayOutPieces() override;
    bool IsComplete() const override { return steps_.size() > 1; }
    void DetachEnd(CLongChunkEnd* marker) override;
    int GetKind() const override { return kind_; }
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;
    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return basePitch_; }
    void SetBasePitch(std::int32_t value) override { basePitch_ = value; }
    bool HasProperty0() const override { return true; }
    std::int32_t GetProperty0() const override { return hookHeight_; }
    void SetProperty0(std::int32_t value) override { hookHeight_ = value; }
    void PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                   std::int32_t offset) override;
    void CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) override;
    bool AssociateAnchor(CScoreObject* anchor) override;
    bool DeassociateAnchor(CScoreObject* anchor) override;

    // ---- not virtual
    // Takes STEP (from the line it had), keeps the steps sorted and rebuilds every step's
    // controller events.
    void AddStep(CLongPedalStepChunk* step);
    // Lets go of STEP and rebuilds the controller events of every step.
    void RemoveStep(CLongPedalStepChunk* step);
    // Stable sort by bar index, then position; true when the order changed.
    bool SortSteps();
    // Hands every step to the piece of its measure.
    void DistributeSteps();

    const std::vector<CLongPedalStepChunk*>& GetSteps() const { return steps_; }
    const std::vector<CLongPedalChunk*>& GetPieces() const { return pieces_; }
    std::int32_t GetHookHeight() const { return hookHeight_; }
    std::int32_t GetTotalLength() const { return totalLength_; }
    // A piece leaves the list (its destructor).
    void RemovePiece(CLongPedalChunk* piece);

private:
    void RebuildAllControlEvents();

    std::vector<CLongPedalStepChunk*> steps_;
    std::vector<CLongPedalChunk*> pieces_;
    int kind_ = 0;
    std::int32_t basePitch_ = kDefaultBasePitch;
    std::int32_t hookHeight_ = kDefaultHookHeight;
    std::int32_t totalLength_ = 1;
};

// Records a new pedal line of KIND in START's staff with a step at STARTPOSITION of START and one
// at ENDPOSITION of END; null when it could not be made.
CLongPedalChunkData* CreatePedal(CEditTransaction& transaction, int kind, CMeasure* start,
                                 std::int32_t startPosition, CMeasure* end, std::int32_t endPosition);
// Records a new step at POSITION of MEASURE and its joining LINE; the step, null when none was made.
CLongPedalStepChunk* InsertPedalStep(CEditTransaction& transaction, CMeasure* measure, std::int32_t position,
                                     CLongPedalChunkData* line);
