#pragma once
// Walking MIDI events in time order: a track iterator walks one track, column by column, along
// its part's play order (repeats and jumps unfolded) or the columns as they stand; a flat
// iterator merges the track iterators of a whole document, of one part or of given tracks into
// one stream. Both run forward or backward and give written or performed times.
#include <cstdint>
#include <memory>
#include <vector>

class CMidi;
class CMidiMeasure;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class PlayOrder;

// Where an iterator stands. A marker is a measure without an event: the play order jumps there.
struct MidiPosition {
    CMidiMeasure* marker = nullptr;  // set for a marker, or when it differs from the event's measure
    CMidiTrackEvent* event = nullptr;
    std::int32_t count = 0;  // the direction (+1 / -1); the player keeps a message index here
    bool IsEmpty() const { return !marker && !event; }
    bool IsMarker() const { return marker && !event; }
};

// The part of a position (the marker measure's, else the event's); null when neither.
CMidiPart* GetPositionPart(const MidiPosition& position);
// The measure of a position: the marker measure, else the event's.
CMidiMeasure* GetPositionMeasure(const MidiPosition& position);
// The performed tick of a position: a marker's column start; an event with a marker measure:
// that column's start plus its performed offset; else the event's own tick.
std::int32_t GetPositionTick(const MidiPosition& position);

// Times of positions that sort first and last.
constexpr std::int32_t kIteratorTimeMin = INT32_MIN;
constexpr std::int32_t kIteratorTimeMax = INT32_MAX;

class IMidiIterator {
public:
    virtual ~IMidiIterator() = default;
    // Positions at TICK (performed or written times by WHICH, as kModeWritten / kModePerformed);
    // the next Step yields the first event at or after it (forward) or the last before it.
    virtual void Seek(int which, std::int32_t tick) = 0;
    virtual void SetDirectionAndSeek(bool forward, int which, std::int32_t tick) = 0;
    // Moves to the next position; false once exhausted.
    virtual bool Step() = 0;
    // The column of the current position, or null.
    virtual CMidiSystem* GetColumn() const = 0;
    virtual std::int32_t GetTime(int which) const = 0;
    std::int32_t GetPerformedTime() const { return GetTime(0); }
    virtual bool IsBeforeFirst() const = 0;
    virtual bool IsExhausted() const = 0;
    bool IsValid() const { return !IsBeforeFirst() && !IsExhausted(); }
    virtual bool IsForward() const = 0;
    virtual const MidiPosition& GetPosition() const = 0;
};

// A track iterator yields its events in time order, also those that lie past their column's end
// (the note-off of a note that outlasts its measure stays in the note's measure): they are held
// back and come out among the later columns' events; at one time before them.
class CMidiTrackIterator : public IMidiIterator {
public:
    // ORDER may be null (the columns in their order); with OWNSORDER the iterator deletes it.
    CMidiTrackIterator(bool forward, CMidiTrack* track, const PlayOrder* order, bool ownsOrder);
    ~CMidiTrackIterator() override;
    CMidiTrackIterator(const CMidiTrackIterator&) = delete;
    CMidiTrackIterator& operator=(const CMidiTrackIterator&) = delete;

    void Seek(int which, std::int32_t tick) override;
    void SetDirectionAndSeek(bool forward, int which, std::int32_t tick) override;
    // Seeks by written tick: the bar holding it, at its nearest play in the running direction.
    void SeekWritten(int which, std::int32_t tick);
    void SetDirectionAndSeekWritten(bool forward, int which, std::int32_t tick);
    bool Step() override;
    // The column of the current position (of the event's own column for an event held back).
    CMidiSystem* GetColumn() const override { return fromHeld_ ? held_.column : column_; }
    std::int32_t GetTime(int which) const override;
    bool IsBeforeFirst() const override { return beforeFirst_; }
    bool IsExhausted() const override { return !beforeFirst_ && position_.IsEmpty(); }
    bool IsForward() const override { return forward_; }
    const MidiPosition& GetPosition() const override { return position_; }
    // The time kind (kModeWritten / kModePerformed) that orders the events held back; a seek
    // sets it too. Set before the first step.
    void SetTimeKind(int which) { which_ = which; }

    CMidiTrack* GetTrack() const { return track_; }
    const PlayOrder* GetPlayOrder() const { return order_; }
    int GetOrderIndex() const { return fromHeld_ ? held_.index : index_; }
    // The column played just before the current one in the running direction; null at the first.
    CMidiSystem* GetSystem() const;
    // Sets the direction without seeking (the flat iterator seeks afterwards); the events held
    // back are dropped.
    void SetForward(bool forward);
    // Steps past EVENT when it stands on it; an event held back is dropped.
    void StepPast(const CMidiTrackEvent* event);

private:
    // An event past its column's end, with where it was met.
    struct Held {
        std::int64_t start = 0;   // its column's start in the iterator's time base
        std::uint64_t order = 0;  // walk order, among equal times
        MidiPosition position;
        CMidiSystem* column = nullptr;
        int index = -1;
    };

    // The track's measure in COLUMN, resolved through measure repeats.
    CMidiMeasure* MeasureIn(CMidiSystem* column) const;
    // Takes the column of play-order entry INDEX (or COLUMN without an order) at START.
    void Enter(CMidiSystem* column, int index, std::int64_t start);
    void SetExhausted();
    // Moves to the adjacent column in the running direction; false when there is none.
    bool NextColumn();
    void PositionAtNode();
    std::int32_t ColumnLength() const;
    // The walk through the columns in list order, without the events held back.
    void Walk();
    // The position the walk stands on (an event, a marker, or none).
    void ShowWalk();
    std::int64_t WalkTime() const;
    std::int64_t HeldTime(const Held& held) const;
    // Whether held A comes out after held B (the heap's order).
    bool HeldAfter(const Held& a, const Held& b) const;
    // HeldAfter as a heap's comparison.
    auto HeldOrder() const;
    void Hold(Held held);
    // Whether the first held event comes before the walk's position.
    bool HeldDue() const;
    // The first index of the run at the end of MEASURE's list that lies past LENGTH.
    int TailOf(const CMidiMeasure* measure, std::int64_t length) const;
    // Holds the events past their column's end of the entries before INDEX (columns before
    // COLUMN without an order) whose time is at least FROM (forward) or below it (backward).
    void Gather(CMidiSystem* column, int index, std::int64_t from);
    void ClearHeld();
    CMidiSystem* ColumnBefore(CMidiSystem* column, int index) const;

    MidiPosition position_;
    CMidiTrack* track_;
    const PlayOrder* order_;
    bool ownsOrder_;
    int index_ = -1;
    CMidiSystem* column_ = nullptr;
    CMidiMeasure* measure_ = nullptr;
    // MEASURE_ is the column's own measure (not one that a repeat measure plays).
    bool ownIsPlayed_ = false;
    int node_ = -1;
    std::int64_t start_ = 0;
    bool forward_;
    bool beforeFirst_ = true;
    bool jumped_ = false;
    // A seek found its position: the next step yields it.
    bool pending_ = false;
    int which_ = 0;
    // Nodes from TAIL_ on lie past the column's end.
    int tail_ = 0;
    // Events held back (a heap, the next to come out first) and the one shown now.
    std::vector<Held> heap_;
    std::uint64_t heldCount_ = 0;
    Held held_;
    // The position is a held event; the walk's own position waits.
    bool fromHeld_ = false;
    // Running backward, the events past their columns' ends are held before the walk begins.
    bool gathered_ = false;
};

class CMidiFlatIterator : public IMidiIterator {
public:
    // Every track of every part; with USEPLAYORDERS each part's play order is built once.
    CMidiFlatIterator(bool forward, CMidi* midi, bool usePlayOrders);
    // The tracks of one part on ORDER (owned with OWNSORDER).
    CMidiFlatIterator(bool forward, CMidiPart* part, const PlayOrder* order, bool ownsOrder);
    // Given tracks, each on its part's play order when USEPLAYORDERS.
    CMidiFlatIterator(bool forward, std::vector<CMidiTrack*> tracks, bool usePlayOrders);
    ~CMidiFlatIterator() override;
    CMidiFlatIterator(const CMidiFlatIterator&) = delete;
    CMidiFlatIterator& operator=(const CMidiFlatIterator&) = delete;

    void Seek(int which, std::int32_t tick) override;
    void SetDirectionAndSeek(bool forward, int which, std::int32_t tick) override;
    bool Step() override;
    CMidiSystem* GetColumn() const override;
    std::int32_t GetTime(int which) const override;
    bool IsBeforeFirst() const override;
    bool IsExhausted() const override;
    bool IsForward() const override { return forward_; }
    const MidiPosition& GetPosition() const override { return position_; }

    CMidiTrackIterator* GetCurrentIterator() const;
    int GetIteratorCount() const { return static_cast<int>(iterators_.size()); }
    // The time kind that orders the tracks (a seek sets it too). Set before the first step.
    void SetTimeKind(int which);
    // During playback: a new track joins at the current time; a removed track leaves; an event
    // about to change is stepped past by every iterator standing on it.
    void AddTrack(CMidiTrack* track);
    void RemoveTrack(const CMidiTrack* track);
    void OnEventChanged(const CMidiTrackEvent* event);

private:
    const PlayOrder* OrderOf(const CMidiPart* part);
    void AddIterator(CMidiTrack* track);
    bool Before(const CMidiTrackIterator& a, const CMidiTrackIterator& b) const;
    // Whether A comes after B in the running direction.
    bool Later(const CMidiTrackIterator& a, const CMidiTrackIterator& b) const;
    // Later as the comparison of the heap of iterators.
    auto MergeOrder() const;
    void SortAll();
    // Puts the current iterator, just stepped, back in order.
    void ReplaceCurrent();
    void CopyCurrent();

    // A heap in merge order: the current iterator first.
    std::vector<std::unique_ptr<CMidiTrackIterator>> iterators_;
    std::vector<std::pair<const CMidiPart*, std::unique_ptr<PlayOrder>>> ownedOrders_;
    std::vector<std::pair<const CMidiPart*, const PlayOrder*>> orders_;
    MidiPosition position_;
    int which_ = 0;
    bool forward_;
    bool usePlayOrders_;
};
