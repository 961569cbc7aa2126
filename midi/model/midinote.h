#pragma once
// Notes: a note event and its note-off, tie chains of notes across measures, the second chain of
// notes that performance groups generate after a principal note, and their velocities.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "midi/model/channelevents.h"

class CMidiDurationEndEvent;
class CMidiNoteGroup;

// A channel event with a duration; it owns the note-off that marks its end.
class CMidiDurationEvent : public CMidiEvent {
public:
    explicit CMidiDurationEvent(std::int32_t id) : CMidiEvent(id) {}
    ~CMidiDurationEvent() override;

    bool HasEndEvent() const override { return true; }
    CMidiTrackEvent* GetEndEvent() const override;
    bool SetOffset(std::int32_t offset) override;
    bool SetWrittenOffset(std::int32_t offset) override;
    bool AttachToMeasure(CMidiMeasure* measure) override;
    bool DetachFromMeasure(CMidiMeasure* measure, bool destroy) override;
    std::string GetColumnText(int column, int mode) const override;

    // Keeps the note-off at the end of the event (of its tie chain, for notes).
    virtual void UpdateEndEvent();
    virtual bool SetDuration(std::int32_t duration);
    virtual bool SetWrittenDuration(std::int32_t duration);
    // Appends the note-off bytes.
    virtual bool WriteEndToBuffer(CMidiFileBuffer& buffer, int mode) const = 0;

    CMidiDurationEndEvent* GetEnd() const { return end_; }
    std::int32_t GetDuration() const { return duration_; }
    std::int32_t GetWrittenDuration() const { return writtenDuration_; }
    std::int32_t GetDuration(int mode) const { return mode == kModeWritten ? writtenDuration_ : duration_; }
    std::int32_t GetEndStatus() const { return endStatus_; }
    // Takes NOTEOFF as the event's note-off (null: none) and places it at the event's end.
    void SetEndEvent(CMidiDurationEndEvent* noteOff);
    // Destroys the note-off.
    void DropEndEvent();
    // A new note-off with a fresh id (the event must be attached).
    CMidiDurationEndEvent* NewEndEvent();
    // Forgets the note-off without touching it (it is being destroyed).
    void ForgetEndEvent(const CMidiDurationEndEvent* noteOff) {
        if (end_ == noteOff) end_ = nullptr;
    }

protected:
    void StoreDuration(std::int32_t d) { duration_ = d; }
    void StoreWrittenDuration(std::int32_t d) { writtenDuration_ = d; }
    // Puts the note-off at the end and lets the measure place it after this event.
    void PlaceEndEvent();

private:
    CMidiDurationEndEvent* end_ = nullptr;
    std::int32_t endStatus_ = kStatusNoteOff;
    std::int32_t duration_ = 0;
    std::int32_t writtenDuration_ = 0;
};

class CMidiNote final : public CMidiDurationEvent {
public:
    CMidiNote(std::int32_t id, std::int32_t status);
    CMidiNote(std::int32_t id, std::int32_t key, std::int32_t velocity, std::int32_t tick,
              std::int32_t duration);
    // A copy for the notes that ornament groups add: no written duration, no links, no instrument.
    CMidiNote(std::int32_t id, const CMidiNote& other);
    ~CMidiNote() override;

    bool IsHighlighted() const override;
    bool IsSelected() const override;
    CMidiTrackEvent* Clone() const override;
    CMidiTrackEvent* Self() override;
    bool AttachToMeasure(CMidiMeasure* measure) override;
    bool DetachFromMeasure(CMidiMeasure* measure, bool destroy) override;
    std::int32_t GetStatus(int n) const override;
    std::uint32_t GetMessage(int n) const override;
    std::string GetCaption() const override;
    bool WriteToBuffer(CMidiFileBuffer& buffer, int mode) const override;
    bool IsIncluded(bool written) const override;
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    void Delete(CEditTransaction& transaction) override;
    // The score note moves to VOICE of its slice; the linked measure is refreshed.
    void ChangeVoice(CEditTransaction& transaction, int voice) override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    void SetInstrument(CMidiInstrument* instrument) override;
    bool ReadData(CMidiFileBuffer& buffer) override;
    void SetData1(std::int32_t value) override { SetPitch(value); }
    void UpdateEndEvent() override;
    bool WriteEndToBuffer(CMidiFileBuffer& buffer, int mode) const override;

    // ---------------------------------------------------------------- values
    std::int32_t GetKey() const { return key_; }
    void SetPitch(std::int32_t key);
    std::int32_t GetOnVelocity() const { return onVelocity_; }
    std::int32_t GetWrittenOnVelocity() const { return writtenOnVelocity_; }
    std::int32_t GetOffVelocity() const { return offVelocity_; }
    std::int32_t GetWrittenOffVelocity() const { return writtenOffVelocity_; }
    void SetOnVelocity(std::int32_t value, bool wholeChain);
    void SetWrittenOnVelocity(std::int32_t value, bool wholeChain);
    void SetOffVelocity(std::int32_t value, bool wholeChain);
    void SetWrittenOffVelocity(std::int32_t value, bool wholeChain);
    void SetOnVelocities(std::int32_t performed, std::int32_t written, bool wholeChain);
    void SetOffVelocities(std::int32_t performed, std::int32_t written, bool wholeChain);
    void SetTimeAndDuration(std::int32_t offset, std::int32_t duration);
    bool SetDurations(std::int32_t performed, std::int32_t written);
    void CopyFrom(const CMidiNote& other);
    int GetVoice() const;
    void SetVoice(int voice) { voice_ = voice; }
    bool IsGrace() const;

    // ---------------------------------------------------------------- chains
    CMidiNote* GetTiedPrev() const { return tiedPrev_; }
    CMidiNote* GetTiedNext() const { return tiedNext_; }
    CMidiNote* GetChainPrev() const { return chainPrev_; }
    CMidiNote* GetChainNext() const { return chainNext_; }
    void SetTiedPrev(CMidiNote* note);
    void SetTiedNext(CMidiNote* note);
    void SetChainPrev(CMidiNote* note);
    void SetChainNext(CMidiNote* note);
    CMidiNote* GetTieHead() const;
    CMidiNote* GetTieTail() const;
    CMidiDurationEndEvent* GetChainEndEvent() const;
    std::int32_t GetTiedDuration(int mode) const;
    // Whether the note should own a note-off of its chain (the tail, unless a score note's
    // chain has no length).
    bool NeedsEndEvent() const;
    void SetInstrumentForChain(CMidiInstrument* instrument);
    void SetInstrumentOne(CMidiInstrument* instrument);

    // ---------------------------------------------------------------- groups
    // The note joins or leaves GROUP (through the group, which keeps both lists).
    bool AddGroup(CMidiNoteGroup* group);
    bool LeaveGroup(CMidiNoteGroup* group);
    // The note's own side of the membership, for the group only.
    void JoinGroupList(CMidiNoteGroup* group);
    void DropFromGroupList(CMidiNoteGroup* group);
    bool HasGroups() const { return groups_ && !groups_->empty(); }
    const std::vector<CMidiNoteGroup*>& GetGroups() const;
    void RemarkGroups();
    void FlushMeasureUpdates();

    // ---------------------------------------------------------------- undoable edits
    void ChangeKeyAndVelocity(CEditTransaction& transaction, std::int32_t key, std::int32_t velocity);
    void ChangeKey(CEditTransaction& transaction, std::int32_t key) {
        ChangeKeyAndVelocity(transaction, key, onVelocity_);
    }
    void ChangeVelocity(CEditTransaction& transaction, std::int32_t velocity) {
        ChangeKeyAndVelocity(transaction, key_, velocity);
    }
    void MarkTeardown() override { destroying_ = true; }
    void ChangeTiedTime(CEditTransaction& transaction, std::int32_t tick, std::int32_t duration);
    void ChangeTiedDuration(CEditTransaction& transaction, std::int32_t duration);
    CMidiNote* InsertCopyWithDuration(CEditTransaction& transaction, CMidiMeasure* measure,
                                      std::int32_t offset, std::int32_t duration);

private:
    // Calls FN on the note and every note of its chain (tie links, else chain links).
    template <class Fn>
    void ForChain(Fn fn) const;
    void UnlinkTies();

    // Key and velocities are 7-bit values (every store clamps them): a byte each keeps notes,
    // of which a file brings many, small.
    std::uint8_t key_ = 0;
    std::uint8_t onVelocity_ = 0;
    std::uint8_t writtenOnVelocity_ = 0;
    std::uint8_t offVelocity_ = 0;
    std::uint8_t writtenOffVelocity_ = 0;
    bool destroying_ = false;
    int voice_ = -1;
    // Made when the note first joins a group (most notes never do).
    std::unique_ptr<std::vector<CMidiNoteGroup*>> groups_;
    CMidiNote* tiedPrev_ = nullptr;
    CMidiNote* tiedNext_ = nullptr;
    CMidiNote* chainPrev_ = nullptr;
    CMidiNote* chainNext_ = nullptr;
};

// The note-off of a duration event.
class CMidiDurationEndEvent final : public CMidiTrackEvent {
public:
    CMidiDurationEndEvent(std::int32_t id, CMidiDurationEvent* owner, std::int32_t status);
    ~CMidiDurationEndEvent() override;

    CMidiTrackEvent* GetEndOwner() const override { return owner_; }
    int GetMessageCount() const override;
    std::int32_t GetStatus(int n) const override;
    std::uint32_t GetMessage(int n) const override;
    bool WriteToBuffer(CMidiFileBuffer& buffer, int mode) const override;
    bool IsIncluded(bool written) const override;
    // Edits of a note-off go to the head of its note's tie chain; its time becomes a duration.
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;

    CMidiDurationEvent* GetOwner() const { return owner_; }
    void SetOwner(CMidiDurationEvent* owner) { owner_ = owner; }
    CMidiNote* GetSecondNote() const { return second_; }
    void SetSecondNote(CMidiNote* note) { second_ = note; }

private:
    CMidiDurationEvent* owner_;
    CMidiNote* second_ = nullptr;
};

// The event as a note or as a note-off, or null: exact type tests, cheaper than a cast that
// searches the hierarchy (both classes are final). Notes and note-offs only ever have a note-on
// or note-off status: other events are told apart by it without a type test.
inline bool HasNoteStatus(const CMidiTrackEvent* e) {
    return e->GetStatusField() == kStatusNoteOn || e->GetStatusField() == kStatusNoteOff;
}
inline CMidiNote* NoteCast(CMidiTrackEvent* e) {
    return e && HasNoteStatus(e) && typeid(*e) == typeid(CMidiNote) ? static_cast<CMidiNote*>(e) : nullptr;
}
inline const CMidiNote* NoteCast(const CMidiTrackEvent* e) {
    return e && HasNoteStatus(e) && typeid(*e) == typeid(CMidiNote) ? static_cast<const CMidiNote*>(e)
                                                                    : nullptr;
}
inline CMidiDurationEndEvent* NoteEndCast(CMidiTrackEvent* e) {
    return e && e->GetStatusField() == kStatusNoteOff && typeid(*e) == typeid(CMidiDurationEndEvent)
               ? static_cast<CMidiDurationEndEvent*>(e)
               : nullptr;
}

// "C-5" for key 60: the letter, "#" or nothing, and the octave key / 12.
std::string FormatNoteName(std::int32_t key);
// Octave, letter step (0 C ... 6 B) and sharp flag of a key.
void KeyToStepAndSharp(std::int32_t key, int& octave, int& step, bool& sharp);
// Undoable insertion of a note; the note or null.
CMidiNote* InsertNoteEvent(CEditTransaction& transaction, CMidiMeasure* measure, CMidiInstrument* instrument,
                           std::int32_t offset, std::int32_t duration, std::int32_t key,
                           std::int32_t velocity);
