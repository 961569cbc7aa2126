/*
 * Lets a real CMeasure run in tests with simple objects around it, which answer its calls from
 * public fields that a test sets directly. Cell ties them together: it attaches one measure to a
 * bar and a staff and puts new chunks into it through InsertChunk. Bar and Staff file measures
 * under an index as plain pointers and free none of them, while chunks handed to a measure belong
 * to it. Counters such as recomputes and alive let a test see calls and deletions that leave no
 * other trace.
 */
#pragma once
// Stand-ins for the chunk classes, the bar and the staff around a measure.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/recordstream.h"
#include "score/chunk.h"
#include "score/grid_seams.h"
#include "score/measure.h"
#include "symbol_fakes.h"

namespace mfakes {

// Any measure chunk: its record body is the base's (measure id, position).
class Chunk : public CMeasureChunk {
public:
    Chunk(TypeTag tag, std::uint32_t id) : CMeasureChunk(tag, id) { ++alive; }
    ~Chunk() override { --alive; }
    int GetToolId() const override { return 0; }
    void BuildHitRects(HitRectPool&, std::int32_t, std::int32_t, std::vector<std::int32_t>&) override {}
    // Positions from refuseFrom upwards are refused and the caller gets the suggestion; an
    // accepted position leaves suggested untouched. With the default limit, INT32_MAX is the one
    // position refused.
    bool ValidatePosition(std::int32_t p, std::int32_t& suggested) const override {
        if (p >= refuseFrom) {
            suggested = suggestion;
            return false;
        }
        return true;
    }
    void SetText(const std::string& t) override { text = t; }
    std::string GetText() const override { return text; }
    std::string text;
    std::int32_t refuseFrom = INT32_MAX;
    std::int32_t suggestion = 0;
    // Counts live objects of this class and those derived from it. Key derives from CChunk
    // directly, so keys are not in this number.
    static inline int alive = 0;
};

// A slice: a measure chunk with four voice slots and a start time.
class Slice : public Chunk, public ly::IVerticalEventChunk {
public:
    Slice(std::uint32_t id, std::int32_t position, std::int32_t start)
        : Chunk(tags::kVertical, id), start_(start) {
        SetPosition(position);
    }
    // The index goes straight into the array, so a caller must keep it within 0 to 3 before
    // asking.
    ly::IDurationChunk* GetSlotChunk(int s) const override { return slots[std::size_t(s)]; }
    bool IsGraceSlice() const override { return grace; }
    std::int32_t GetStartTime() const override { return start_; }
    void SetStartTime(std::int32_t t) override { start_ = t; }
    std::int32_t GetGraceTimeTaken() const override { return graceTaken; }
    void SetGraceTimeTaken(std::int32_t t) override { graceTaken = t; }
    std::int32_t graceTaken = 0;
    // Counts the filled slots and ignores the flag: slots {a, null, b, null} give 2 either way.
    int CountVoices(bool) const override {
        int n = 0;
        for (auto* d : slots) n += d ? 1 : 0;
        return n;
    }
    ly::IVerticalEventChunk* FindPrevOrdinarySlice() const override { return nullptr; }
    ly::IVerticalEventChunk* FindNextSliceInStaff() const override { return nullptr; }

    // Plain pointers: the slice does not delete what its slots point to, so the durations need
    // another owner.
    std::array<ly::IDurationChunk*, 4> slots{};
    bool grace = false;
    std::int32_t start_;
};

// Keeps two lists of the measures that refer to it: SetStartClef enters a measure in list 0, and
// measures that have it as their end clef are in list 1.
class Clef : public Chunk, public ly::IClefChunk {
public:
    explicit Clef(std::uint32_t id, std::int32_t position = 0) : Chunk(tags::kClef, id) {
        SetPosition(position);
    }
    int GetClefKind() const override { return kind; }
    int kind = 1;
    void AddMeasure(CMeasure* m, int list) override { lists[list].push_back(m); }
    void RemoveMeasure(CMeasure* m, int list) override {
        auto& l = lists[list];
        l.erase(std::remove(l.begin(), l.end(), m), l.end());
    }
    std::vector<CMeasure*> lists[2];
};

// Lists the measures it is in force for, the owner at the front. It can delete itself in
// RemoveMeasure, so a key that may be discarded has to come from new.
class Key : public CChunk, public ly::IKeySignatureChunk {
public:
    explicit Key(std::uint32_t id) : CChunk(tags::kKeySignature, id) {}
    int GetToolId() const override { return 0; }
    ly::IKeySignatureChunk* AsKeySignature() override { return this; }
    // Sets both sides, the list here and the pointer in the measure. AppendLoadedMeasure touches
    // the list alone.
    void AddMeasure(CMeasure* m) override {
        measures.push_back(m);
        m->SetKeySignatureChunk(this);
    }
    void RemoveMeasure(CMeasure* m, bool discard, std::vector<CScoreObject*>* removed) override {
        measures.erase(std::remove(measures.begin(), measures.end(), m), measures.end());
        // With measures {a, b}, removing a keeps the key; removing b with discard set deletes it.
        // The pointer goes into removed just before the deletion, so callers may count or compare
        // it but not follow it. Without discard the key lives on with an empty list.
        if (discard && measures.empty()) {
            if (removed) removed->push_back(this);
            delete this;
        }
    }
    void AppendLoadedMeasure(CMeasure* m) override { measures.push_back(m); }
    bool IsFirstMeasure(const CMeasure* m) const override {
        return !measures.empty() && measures.front() == m;
    }
    void SetPreviousKey(ly::IKeySignatureChunk* k) override { previous = k; }
    void SetNextKey(ly::IKeySignatureChunk* k) override { next = k; }
    ly::IKeySignatureChunk* previous = nullptr;
    ly::IKeySignatureChunk* next = nullptr;
    std::vector<CMeasure*> measures;
};

// Files its measures by staff index in an ordered map, so the measures above and below are the map
// neighbours and gaps between indexes do not matter. Nothing here is owned.
class Bar : public CScoreObject, public ly::IMeasureBar {
public:
    explicit Bar(std::uint32_t id, int index = 0) : CScoreObject(tags::kSystem, id), index_(index) {}
    int GetBarIndex() const override { return index_; }
    std::int32_t GetTimeSignatureLength() const override { return length; }
    std::int32_t GetBarWidth() const override { return width; }
    std::int32_t GetLeftInset() const override { return left; }
    std::int32_t GetRightInset() const override { return right; }
    std::int32_t GetNominalWidth() const override { return nominal; }
    void RecomputeTimes() override { ++recomputes; }
    void SetMeasureAt(int staffIndex, CMeasure* m) override { measures[staffIndex] = m; }
    void RemoveMeasure(CMeasure* m) override {
        // erase returns the following iterator, so the loop steps forward by itself only when it
        // keeps an entry. A measure filed under several indexes loses all of them.
        for (auto it = measures.begin(); it != measures.end();)
            it = it->second == m ? measures.erase(it) : std::next(it);
    }
    int IndexOfMeasure(const CMeasure* m) const override {
        for (const auto& [i, held] : measures)
            if (held == m) return i;
        return -1;
    }
    // A direction above 0 looks in the next bar, anything else in the previous one. No such bar,
    // or no measure under the index, gives null.
    CMeasure* GetNeighbourBarMeasure(int direction, int staffIndex) const override {
        const Bar* other = direction > 0 ? next : prev;
        if (!other) return nullptr;
        auto it = other->measures.find(staffIndex);
        return it == other->measures.end() ? nullptr : it->second;
    }
    CMidiSyncObject* GetMidiSystem() const override { return nullptr; }
    CChunk* GetBarline(bool start) const override { return start ? startBarline : endBarline; }
    CChunk* GetTimeSignatureChunk() const override { return timeSignature; }
    CMeasure* GetMeasureBelow(const CMeasure* m, bool) const override {
        // With measures under 0 and 3, the one below 0 is the one under 3. The last entry and a
        // measure that is not in the map both give null.
        for (auto it = measures.begin(); it != measures.end(); ++it)
            if (it->second == m) return std::next(it) == measures.end() ? nullptr : std::next(it)->second;
        return nullptr;
    }
    CMeasure* GetMeasureAbove(const CMeasure* m, bool) const override {
        for (auto it = measures.begin(); it != measures.end(); ++it)
            if (it->second == m) return it == measures.begin() ? nullptr : std::prev(it)->second;
        return nullptr;
    }
    const IPropertiesOwner* GetSettings() const override { return settings; }
    bool IsLengthFromTimeSignature() const override { return lengthFromTimeSignature; }
    std::int32_t GetMultiRestCount() const override { return multiRest; }
    // Stores the longest length among the measures, 0 for an empty bar. GetContentLength keeps
    // returning the stored value until this runs again, even if a measure has changed.
    void UpdateContentLength() override {
        std::uint32_t longest = 0;
        for (const auto& [i, m] : measures) longest = std::max(longest, std::uint32_t(m->GetLength()));
        contentLength = longest;
    }
    std::uint32_t GetContentLength() const override { return contentLength; }
    // Looks at staff indexes below count only, so a flagged measure under index 2 does not show
    // with count 2.
    bool AnyFlaggedAmong(int count) const override {
        for (const auto& [i, m] : measures)
            if (i < count && m->HasRhythmError()) return true;
        return false;
    }
    void FlagAllMeasures() override {
        for (auto& [i, m] : measures) m->SetRhythmError(true);
    }
    const IPropertiesOwner* settings = nullptr;
    bool lengthFromTimeSignature = true;
    std::int32_t multiRest = 0;
    std::uint32_t contentLength = 0;
    CChunk* startBarline = nullptr;
    CChunk* endBarline = nullptr;
    Bar* next = nullptr;
    Bar* prev = nullptr;
    CChunk* timeSignature = nullptr;
    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override {
        if (level != ly::kScoreLevelMeasure) return nullptr;
        for (auto& [i, m] : measures)
            if (m->GetObjectId() == id) return m;
        return nullptr;
    }
    ly::IPathObject* GetPathOwner(int level) override {
        return level == ly::kScoreLevelPart ? part : nullptr;
    }

    int index_;
    std::int32_t length = 0x2A000;
    // The insets come off the width to give the content: 401 - 100 - 0 = 301.
    std::int32_t width = 401, left = 100, right = 0, nominal = 401;
    int recomputes = 0;
    std::map<int, CMeasure*> measures;
    ly::IPathObject* part = nullptr;
};

// The counterpart of Bar: measures are filed by bar index, again without owning them.
class Staff : public CScoreObject, public ly::IMeasureStaff {
public:
    explicit Staff(std::uint32_t id, int index = 0) : CScoreObject(tags::kStaff, id), index_(index) {}
    int GetStaffIndex() const override { return index_; }
    void SetMeasureAt(int barIndex, CMeasure* m) override { measures[barIndex] = m; }
    CMeasure* GetMeasureAt(int barIndex) const override {
        auto it = measures.find(barIndex);
        return it == measures.end() ? nullptr : it->second;
    }
    void RemoveMeasure(CMeasure* m) override {
        for (auto it = measures.begin(); it != measures.end();)
            it = it->second == m ? measures.erase(it) : std::next(it);
    }
    int GetOssiaKind() const override { return ossia; }
    // The two counts differ, so a test can tell which of the calls a measure passed on.
    int CountOssiaAbove() const override { return 1; }
    int CountOssiaBelow() const override { return 2; }
    int ossia = 0;
    CMidiSyncObject* GetMidiTrack() const override { return nullptr; }
    void RelinkClefs() override { ++relinks; }
    ly::IPathObject* GetPathOwner(int level) override {
        return level == ly::kScoreLevelPart ? part : nullptr;
    }

    int index_;
    std::map<int, CMeasure*> measures;
    int relinks = 0;
    ly::IPathObject* part = nullptr;
};

// Score root and part of an id path: part 1 holds the bars and the staff.
struct PathNode : ly::IPathObject {
    explicit PathNode(ly::ObjectId i) : id(i) {}
    ly::ObjectId id;
    std::map<int, std::vector<ly::IPathObject*>> children;
    ly::ObjectId GetPathId() const override { return id; }
    ly::IPathObject* FindPathChild(int level, ly::ObjectId childId) override {
        // Indexing the map adds an empty list for an unknown level, so the search ends in null
        // there. This is also why the method cannot be const.
        for (auto* c : children[level])
            if (c->GetPathId() == childId) return c;
        return nullptr;
    }
    ly::IPathObject* GetPathOwner(int) override { return nullptr; }
};

// Byte sink for hand-written records: a writer holding exactly the given bytes.
inline void Pour(RecordWriter& w, const std::vector<std::uint8_t>& bytes) {
    // One byte per call keeps the bytes in the given order, whatever they mean.
    for (std::uint8_t b : bytes) w.WriteBE(b, 1);
}

// A measure in a bar (id 50) and a staff (id 60); the bar's content starts at 100 and is 301 wide.
struct Cell {
    Bar bar{50, 0};
    Staff staff{60, 0};
    CMeasure* measure = new CMeasure(7);
    Cell() {
        // A measure is not shown right after it is attached, so SetShown has to come second.
        measure->AttachToSystem(&bar, &staff);
        measure->SetShown(true);
    }
    // The body runs before the bar and the staff members are destroyed, so the measure can still
    // reach them while it goes.
    ~Cell() { delete measure; }
    // A copy would delete the same measure twice.
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;
    template <typename T = Chunk>
    T* Add(TypeTag tag, std::uint32_t id, std::int32_t position) {
        auto* c = new T(tag, id);
        // The position is set before the insertion because the measure files the chunk by it. From
        // InsertChunk on, the measure owns the chunk.
        c->SetPosition(position);
        measure->InsertChunk(c);
        return c;
    }
    Slice* AddSlice(std::uint32_t id, std::int32_t position, std::int32_t start) {
        auto* s = new Slice(id, position, start);
        measure->InsertChunk(s);
        return s;
    }
    Clef* AddClef(std::uint32_t id, std::int32_t position) {
        auto* c = new Clef(id, position);
        measure->InsertChunk(c);
        return c;
    }
};

}  // namespace mfakes
