/*
 * Provides hand-filled objects behind the symbol interfaces, so that layout and editing code can
 * be tested without the real symbol classes. A test sets plain fields, the overrides hand them
 * out, and values set by the tested code land in fields the test can read back. LongSymbol and its
 * LongEnd markers point at each other and log the calls made on them. Durations, notes and slices
 * come from a Pool, which owns them for the length of a test; links between slices, ties and beams
 * are set by the test itself.
 */
#pragma once
// Small stand-ins for the symbol classes, seen through the score model's symbol interfaces.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "operations/edit_transaction.h"
#include "score/chunk.h"
#include "score/measure.h"
#include "score/staff.h"
#include "score/symbol_seams.h"

namespace fakes {

// Carries a voice and nothing else; linking it to a staff or saving it has no effect. It serves as
// the beam or tremolo of a Duration.
struct LongData : ly::ILongChunkData {
    int voice = -1;
    int GetVoice() const override { return voice; }
    void SetStaffLink(CStaff*) override {}
    void SaveRecord(RecordWriter&, bool) override {}
};

// Declared ahead because a marker points to its symbol and the symbol to its markers.
struct LongSymbol;

// A start or finish marker of a long symbol ("xxx[", "xxx]").
class LongEnd : public CMeasureChunk, public ly::ILongChunkEnd {
public:
    LongEnd(TypeTag tag, std::uint32_t id) : CMeasureChunk(tag, id) {}
    int GetToolId() const override { return 0; }
    void BuildHitRects(HitRectPool&, std::int32_t, std::int32_t, std::vector<std::int32_t>&) override {}
    bool IsLongChunkEnd() const override { return true; }
    ly::ILongChunkData* GetLongData() const override;
    bool IsStartMarker() const override;
    bool IsEndMarker() const override;
    // Set by the test. While it is null the marker has no long data and is neither a start nor an
    // end.
    LongSymbol* data = nullptr;
};

// A long symbol. What is asked of it goes to LOG ("rebuild 40", "mark 40", "rehome 40", and
// "delete 40" in a transaction with undo, "destroy 40" without); its deletion takes its markers out
// of their measures (destroying them), leaves its staff and destroys the symbol.
struct LongSymbol : CScoreObject, ly::ILongChunkData {
    // Leaves the markers and the staff null; the test links them. The log may be null too, in
    // which case nothing is recorded.
    LongSymbol(std::uint32_t id, int v, std::vector<std::string>* l)
        : CScoreObject(tags::kSlurData, id), voice(v), log(l) {}
    int voice = -1;
    std::vector<std::string>* log = nullptr;
    LongEnd* start = nullptr;
    LongEnd* end = nullptr;
    CStaff* staff = nullptr;
    // Lets a test present a symbol as incomplete even when both of its markers are set.
    bool complete = true;

    void Log(const std::string& what) const {
        if (log) log->push_back(what + " " + std::to_string(GetObjectId()));
    }
    int GetVoice() const override { return voice; }
    CMeasureChunk* GetStartAnchor() const override { return start; }
    CMeasureChunk* GetEndAnchor() const override { return end; }
    void SetStaffLink(CStaff* s) override { staff = s; }
    void SaveRecord(RecordWriter&, bool) override {}
    void RebuildPieces() override { Log("rebuild"); }
    bool IsComplete() const override { return complete; }
    // Logs first, while the id can still be read. The object is gone when this returns, so neither
    // the caller nor a marker may use it afterwards.
    bool Delete(CEditTransaction& transaction) override {
        Log(transaction.HasUndoList() ? "delete" : "destroy");
        for (LongEnd* marker : {start, end})
            if (marker && marker->GetMeasure()) marker->GetMeasure()->RemoveChunk(marker, true, nullptr);
        // The staff has to drop its pointer before the symbol is destroyed, or its list would keep
        // a dead entry.
        if (staff) staff->RemoveLongChunk(this);
        delete this;
        return true;
    }
    // Logs the call even when the voice does not match. A symbol of voice -1 is marked for any
    // list of voices, even an empty one.
    void SelectByVoices(const int* voices, int count) override {
        Log("mark");
        if (voice == -1 || std::find(voices, voices + count, voice) != voices + count) SetMarked(true);
    }
    void MoveToAnchorStaff(CEditTransaction&) override { Log("rehome"); }
};

// Defined down here because turning a LongSymbol pointer into its interface, or reading its
// fields, needs the complete type.
inline ly::ILongChunkData* LongEnd::GetLongData() const { return data; }
// The role is not stored in the marker but follows from which pointer of the symbol leads to it.
inline bool LongEnd::IsStartMarker() const { return data && data->start == this; }
inline bool LongEnd::IsEndMarker() const { return data && data->end == this; }

struct Note;

// A chord or rest whose answers are independent fields. Nothing is derived: changing the notes,
// for example, leaves the positions as they were, so a test has to keep them consistent.
struct Duration : ly::IDurationChunk {
    bool stem = true;
    int voice = 0;
    int type = 4;
    bool grace = false;
    std::int32_t upper = 0, lower = 0, upperOwn = 0, lowerOwn = 0;
    std::int32_t lastHead = 0, firstHead = 0;
    std::int32_t start = 0, full = 0, reduced = 0;
    int fixedSlot = -1;
    const LongData* beam = nullptr;
    bool beamStart = false;
    const LongData* tremolo = nullptr;
    bool tremoloStart = false;
    const Duration* tiedFrom = nullptr;
    const Duration* tiedOn = nullptr;
    std::int32_t column = 0;
    std::int32_t stemLength = 0;
    std::vector<Note*> notes;
    // Not worked out from the side bytes of the notes; a test that relies on it sets it.
    bool sideValues = false;

    bool IsStem() const override { return stem; }
    int GetVoice() const override { return voice; }
    int GetDurationType() const override { return type; }
    bool IsGrace() const override { return grace; }
    // Argument 0 picks the first pair of positions and any other value the own pair. The pool sets
    // both pairs alike, so a test changes one of them to tell the two apart.
    std::int32_t GetUpperPos(int a) const override { return a == 0 ? upper : upperOwn; }
    std::int32_t GetLowerPos(int a) const override { return a == 0 ? lower : lowerOwn; }
    std::int32_t GetLastHeadPos() const override { return lastHead; }
    std::int32_t GetFirstHeadPos() const override { return firstHead; }
    std::int32_t GetStartTime() const override { return start; }
    std::int32_t GetDuration(bool f) const override { return f ? full : reduced; }
    int GetFixedSlot() const override { return fixedSlot; }
    std::int32_t GetGraceReduction() const override { return graceReduction; }
    void SetGraceReduction(std::int32_t r) override { graceReduction = r; }
    std::int32_t graceReduction = 0;
    const ly::ILongChunkData* GetBeamData() const override { return beam; }
    bool IsBeamStart() const override { return beamStart; }
    const ly::ILongChunkData* GetTremoloData() const override { return tremolo; }
    bool IsTremoloStart() const override { return tremoloStart; }
    // Direction 0 gives the chord this one is tied from, any other value the one it is tied on to.
    const ly::IDurationChunk* GetTiedChord(int d) const override { return d == 0 ? tiedFrom : tiedOn; }
    std::int32_t GetColumn() const override { return column; }
    void SetColumn(std::int32_t c) override { column = c; }
    std::int32_t GetStemLength() const override { return stemLength; }
    int GetNoteCount() const override { return int(notes.size()); }
    ly::INoteChunk* GetNote(int i) const override;
    bool HasSideValues() const override { return sideValues; }
};

struct Note : ly::INoteChunk {
    Duration* stem = nullptr;
    std::int32_t step = 0;
    std::uint8_t side = 0;
    std::uint8_t accidental = 0;
    // Stays at this start value until SetAccidentalColumn is called, which tells a note that was
    // given no column from one placed in column 0.
    std::int32_t accidentalColumn = -999;
    bool equalHeads = true;

    ly::IDurationChunk* GetStemChunk() const override { return stem; }
    std::int32_t GetStep() const override { return step; }
    std::uint8_t GetSideByte() const override { return side; }
    std::uint8_t GetAccidentalByte() const override { return accidental; }
    std::int32_t GetAccidentalColumn() const override { return accidentalColumn; }
    void SetAccidentalColumn(std::int32_t c) override { accidentalColumn = c; }
    // Ignores the other note and returns the flag, so two notes can give different answers about
    // each other.
    bool IsEqualHead(const ly::INoteChunk&) const override { return equalHeads; }
};

// Needs Note to be complete. The index is not checked and must lie below GetNoteCount.
inline ly::INoteChunk* Duration::GetNote(int i) const { return notes[std::size_t(i)]; }

struct Slice : ly::IVerticalEventChunk {
    // Four slots, all null at first. The slot number must be 0 to 3, as the lookup does no range
    // check.
    std::array<Duration*, 4> slots{};
    bool grace = false;
    std::int32_t start = 0;
    Slice* prevOrdinary = nullptr;
    Slice* nextInStaff = nullptr;

    ly::IDurationChunk* GetSlotChunk(int s) const override { return slots[std::size_t(s)]; }
    bool IsGraceSlice() const override { return grace; }
    std::int32_t GetStartTime() const override { return start; }
    void SetStartTime(std::int32_t t) override { start = t; }
    std::int32_t GetGraceTimeTaken() const override { return graceTaken; }
    void SetGraceTimeTaken(std::int32_t t) override { graceTaken = t; }
    std::int32_t graceTaken = 0;
    // Counts filled slots. With a stem in slot 0, a rest in slot 1 and two empty slots it gives 2,
    // or 1 when only stems are asked for.
    int CountVoices(bool stemsOnly) const override {
        int n = 0;
        for (const Duration* d : slots)
            if (d && (!stemsOnly || d->stem)) ++n;
        return n;
    }
    ly::IVerticalEventChunk* FindPrevOrdinarySlice() const override { return prevOrdinary; }
    ly::IVerticalEventChunk* FindNextSliceInStaff() const override { return nextInStaff; }
};

// Owns the fakes of one test.
struct Pool {
    // The objects are held by pointer, so the raw pointers handed out stay valid when a vector
    // grows. They end with the pool.
    std::vector<std::unique_ptr<Duration>> durations;
    std::vector<std::unique_ptr<Note>> notes;
    std::vector<std::unique_ptr<Slice>> slices;

    // Positions are steps times 256: top step 4 and bottom step 0 give an upper position of 1024
    // and a lower one of 0. The last head takes the top and the first head the bottom.
    Duration* Stem(int voice, std::int32_t topStep, std::int32_t bottomStep) {
        auto d = std::make_unique<Duration>();
        d->voice = voice;
        d->upper = d->upperOwn = d->lastHead = topStep * 256;
        d->lower = d->lowerOwn = d->firstHead = bottomStep * 256;
        durations.push_back(std::move(d));
        return durations.back().get();
    }
    // Built as a stem of zero extent and then turned into a rest, so its upper and lower positions
    // are equal.
    Duration* Rest(int voice, int type, std::int32_t step) {
        Duration* d = Stem(voice, step, step);
        d->stem = false;
        d->type = type;
        return d;
    }
    // Links both ways, note to stem and stem to note. It does not widen the chord, so the steps
    // passed to Stem must already cover the new note.
    Note* AddNote(Duration* stem, std::int32_t step, std::uint8_t side = 1, std::uint8_t accidental = 0) {
        auto n = std::make_unique<Note>();
        n->stem = stem;
        n->step = step;
        n->side = side;
        n->accidental = accidental;
        notes.push_back(std::move(n));
        stem->notes.push_back(notes.back().get());
        return notes.back().get();
    }
    Slice* NewSlice(std::int32_t start = 0) {
        slices.push_back(std::make_unique<Slice>());
        slices.back()->start = start;
        return slices.back().get();
    }
};

}  // namespace fakes
