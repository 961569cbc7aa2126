#pragma once
// Undoable edits of MIDI objects without a score peer. Each finds its objects again through the
// object ids of part, column, track, measure and event; when they cannot be found it does nothing
// and reports failure.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/model/midipart.h"
#include "operations/operation.h"

class CMidi;
class CMidiEvent;
class CMidiInstrument;
class CMidiMeasure;
class CMidiMetaNumber;
class CMidiNote;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;

// Base of the MIDI operations: typed access to the resolved path.
class CMidiOperation : public CMidiAtomOperation {
protected:
    explicit CMidiOperation(int depth) : CMidiAtomOperation(depth) {}
    template <class T>
    T* Resolved(int level) const {
        return dynamic_cast<T*>(Object(level));
    }
    CMidi* ResolvedMidi() const;
};

// Changes the ticks per quarter note, re-placing every event at its tick.
class COpMidiDivisionChg : public CMidiOperation {
public:
    COpMidiDivisionChg(CMidi* midi, std::int32_t value);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiDivisionChg() : CMidiOperation(-1) {}
    std::int32_t old_ = 0;
    std::int32_t new_ = 0;
};

// Inserts a column with a given id at an index of a part (no measures for the staff tracks).
class COpMidiSystemIns : public CMidiOperation {
public:
    COpMidiSystemIns(CMidiPart* part, std::int32_t id, int index);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMidiSystemDel;
    COpMidiSystemIns() : CMidiOperation(0) {}
    std::int32_t id_ = 0;
    int index_ = 0;
};

// Removes a column (without the measures of the staff tracks) and destroys it.
class COpMidiSystemDel : public CMidiOperation {
public:
    explicit COpMidiSystemDel(CMidiSystem* column);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMidiSystemIns;
    COpMidiSystemDel() : CMidiOperation(1) {}
    int index_ = 0;
};

// Sets a column's time signature.
class COpMidiTimeSignatureChg : public CMidiOperation {
public:
    COpMidiTimeSignatureChg(CMidiSystem* column, const MidiTimeSignature& signature);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiTimeSignatureChg() : CMidiOperation(1) {}
    MidiTimeSignature old_;
    MidiTimeSignature new_;
};

// Attaches a new measure with a given id to a track in a column.
class COpMidiMeasureIns : public CMidiOperation {
public:
    COpMidiMeasureIns(CMidiTrack* track, CMidiSystem* column, std::int32_t id);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMidiMeasureDel;
    COpMidiMeasureIns() : CMidiOperation(2) {}
    std::int32_t id_ = 0;
};

// Removes a measure from its track and destroys it.
class COpMidiMeasureDel : public CMidiOperation {
public:
    explicit COpMidiMeasureDel(CMidiMeasure* measure);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMidiMeasureIns;
    COpMidiMeasureDel() : CMidiOperation(3) {}
};

// Inserts a new track with a given id and name at an index of a part.
class COpMidiTrackIns : public CMidiOperation {
public:
    COpMidiTrackIns(CMidiPart* part, std::int32_t id, int index, std::string name);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMidiTrackDel;
    COpMidiTrackIns() : CMidiOperation(0) {}
    std::int32_t id_ = 0;
    int index_ = 0;
    std::string name_;
};

// Removes a track from its part and destroys it.
class COpMidiTrackDel : public CMidiOperation {
public:
    explicit COpMidiTrackDel(CMidiTrack* track);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMidiTrackIns;
    COpMidiTrackDel() : CMidiOperation(2) {}
    int index_ = 0;
    std::string name_;
};

// Creates a bare event of a status and kind with a given id at an offset of a measure.
class COpMidiEventIns : public CMidiOperation {
public:
    COpMidiEventIns(CMidiMeasure* measure, std::int32_t id, std::int32_t offset, std::int32_t status,
                    std::int32_t kind);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMidiEventDel;
    COpMidiEventIns() : CMidiOperation(3) {}
    std::int32_t id_ = 0;
    std::int32_t offset_ = 0;
    std::int32_t writtenOffset_ = 0;
    std::int32_t status_ = 0;
    std::int32_t kind_ = 0;
};

// Detaches an event from its measure and destroys it.
class COpMidiEventDel : public CMidiOperation {
public:
    explicit COpMidiEventDel(CMidiTrackEvent* event);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMidiEventIns;
    COpMidiEventDel() : CMidiOperation(4) {}
    std::int32_t offset_ = 0;
    std::int32_t writtenOffset_ = 0;
    std::int32_t status_ = 0;
    std::int32_t kind_ = 0;
};

// Moves an event to an absolute tick (FLAG: the column's end tick is admitted).
class COpMidiEventTimeChg : public CMidiOperation {
public:
    COpMidiEventTimeChg(CMidiTrackEvent* event, std::int32_t tick, bool flag);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiEventTimeChg() : CMidiOperation(4) {}
    // The event is found again in its track, wherever it has moved.
    CMidiTrackEvent* FindEvent() const;
    std::int32_t eventId_ = 0;
    std::int32_t oldTick_ = 0;
    std::int32_t newTick_ = 0;
    bool flag_ = false;
};

// The same insertion as COpMidiEventIns without an operation; returns the event.
CMidiTrackEvent* InsertMidiEventDirect(CMidiMeasure* measure, std::int32_t id, std::int32_t offset,
                                       std::int32_t status, std::int32_t kind);
// The changes the instrument and number operations make, for transactions without an undo list;
// false without an event.
bool SetMidiEventInstrumentDirect(CMidiEvent* event, CMidiInstrument* instrument);
bool SetMetaEventDataDirect(CMidiMetaNumber* event, std::uint32_t value);

// ---------------------------------------------------------------- event data

// Base of the operations on one event, found by its measure path and id.
class CMidiEventOperation : public CMidiOperation {
protected:
    explicit CMidiEventOperation(CMidiTrackEvent* event);
    CMidiEventOperation() : CMidiOperation(4) {}
    template <class T>
    T* Event() {
        return Resolve() ? dynamic_cast<T*>(Object(ly::kMidiLevelEvent)) : nullptr;
    }
};

// Sets a note's key and its performed and written on-velocities over its tie chain; its inverse
// gives every note of the chain back its own four velocities.
class COpMidiNoteChg : public CMidiEventOperation {
public:
    COpMidiNoteChg(CMidiNote* note, std::int32_t key, std::int32_t velocity);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

    // A note's on- and off-velocities, performed and written.
    struct Velocities {
        std::int32_t on = 0, writtenOn = 0, off = 0, writtenOff = 0;
    };

private:
    COpMidiNoteChg() = default;
    std::int32_t oldKey_ = 0, key_ = 0, velocity_ = 0;
    // The chain's velocities from its head on, before the change; and those to restore.
    std::vector<Velocities> old_, restore_;
};

// Spreads a note's performed duration over its tie chain.
class COpMidiEventDurationChg : public CMidiEventOperation {
public:
    COpMidiEventDurationChg(CMidiNote* note, std::int32_t duration);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiEventDurationChg() = default;
    std::int32_t old_ = 0, new_ = 0;
};

// Moves a note to an absolute tick with a duration; it is found again in its track.
class COpMidiEventTimeDurationChg : public CMidiOperation {
public:
    COpMidiEventTimeDurationChg(CMidiNote* note, std::int32_t tick, std::int32_t duration);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiEventTimeDurationChg() : CMidiOperation(2) {}
    std::int32_t eventId_ = 0;
    std::int32_t oldTick_ = 0, oldDuration_ = 0, tick_ = 0, duration_ = 0;
};

// Binds an event to the instrument with an object id (none when it is not found).
class COpMidiEventInstrChg : public CMidiEventOperation {
public:
    COpMidiEventInstrChg(CMidiTrackEvent* event, CMidiInstrument* instrument);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMidiEventChanChg;
    COpMidiEventInstrChg() = default;
    std::int32_t oldId_ = 0, newId_ = 0;
    bool oldNone_ = true, newNone_ = true;
};

// Binds an event to the instrument of a channel, made for the channel when there is none.
class COpMidiEventChanChg : public CMidiEventOperation {
public:
    COpMidiEventChanChg(CMidiTrackEvent* event, int channel);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiEventChanChg() = default;
    int channel_ = 0;
    // The instrument the event had before (restored exactly by the inverse, also when several
    // instruments share its channel) and the one the last execution bound.
    std::int32_t oldId_ = 0;
    bool oldNone_ = true;
    std::int32_t boundId_ = 0;
    bool boundNone_ = true;
};

class COpMidiChannelPressureChg : public CMidiEventOperation {
public:
    COpMidiChannelPressureChg(CMidiTrackEvent* event, std::int32_t pressure);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiChannelPressureChg() = default;
    std::int32_t old_ = 0, new_ = 0;
};

class COpMidiKeyPressureChg : public CMidiEventOperation {
public:
    COpMidiKeyPressureChg(CMidiTrackEvent* event, std::int32_t pressure, std::int32_t key);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiKeyPressureChg() = default;
    std::int32_t oldPressure_ = 0, oldKey_ = 0, pressure_ = 0, key_ = 0;
};

class COpMidiControlChg : public CMidiEventOperation {
public:
    COpMidiControlChg(CMidiTrackEvent* event, std::int32_t controller, std::int32_t value);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiControlChg() = default;
    std::int32_t oldController_ = 0, oldValue_ = 0, controller_ = 0, value_ = 0;
};

class COpMidiPitchBendChg : public CMidiEventOperation {
public:
    COpMidiPitchBendChg(CMidiTrackEvent* event, std::int32_t bend);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiPitchBendChg() = default;
    std::int32_t old_ = 0, new_ = 0;
};

// Stores a program change's instrument-program flag, then its program.
class COpMidiPChChg : public CMidiEventOperation {
public:
    COpMidiPChChg(CMidiTrackEvent* event, int program, bool instrumentProgram);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiPChChg() = default;
    int oldProgram_ = 0, program_ = 0;
    bool oldFlag_ = false, flag_ = false;
};

// ---------------------------------------------------------------- meta and system data

// Swaps one value of an event (meta or system event data) between two states; GET and SET read
// and store it.
template <class E, class Value, Value (*Get)(const E&), void (*Set)(E&, const Value&)>
class COpMidiValueChg : public CMidiEventOperation {
public:
    COpMidiValueChg(E* event, Value value) : CMidiEventOperation(event), new_(std::move(value)) {
        if (event) old_ = Get(*event);
    }
    std::unique_ptr<COperation> CreateInverse() override {
        std::unique_ptr<COpMidiValueChg> inverse(new COpMidiValueChg());
        inverse->CopyPathFrom(*this);
        inverse->old_ = new_;
        inverse->new_ = old_;
        return inverse;
    }
    bool Execute() override {
        E* event = Event<E>();
        if (!event) return false;
        Set(*event, new_);
        return true;
    }

private:
    COpMidiValueChg() = default;
    Value old_{};
    Value new_{};
};
