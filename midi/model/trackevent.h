#pragma once
// Base of every event that lives in a MIDI measure: status, performed and written offsets from
// the column start, the measure that holds it, the performance group that made it, and the
// rectangles that views keep for it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "score/midiobject.h"

class CEditTransaction;
class CMidi;
class CMidiFileBuffer;
class CMidiInstrument;
class CMidiMeasure;
class CMidiNoteGroup;
class CMidiParam;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class CMidiViewBase;

// Status bytes without channel.
enum MidiStatus : std::int32_t {
    kStatusNoteOff = 0x80,
    kStatusNoteOn = 0x90,
    kStatusKeyPressure = 0xA0,
    kStatusController = 0xB0,
    kStatusProgramChange = 0xC0,
    kStatusChannelPressure = 0xD0,
    kStatusPitchBend = 0xE0,
    kStatusSysEx = 0xF0,
    kStatusSysCommon = 0xF7,
    kStatusMeta = 0xFF,
};

// Meta types the model itself looks for.
enum MidiMetaType : std::int32_t {
    kMetaTrackName = 0x03,
    kMetaInstrumentName = 0x04,
    kMetaLyric = 0x05,
    kMetaEndOfTrack = 0x2F,
    kMetaTempo = 0x51,
    kMetaSMPTEOffset = 0x54,
    kMetaTimeSignature = 0x58,
    kMetaKeySignature = 0x59,
};

// Mode arguments: 1 reads written values, anything else performed ones.
constexpr int kModeWritten = 1;
constexpr int kModePerformed = 0;

// What a view's drawn rectangle keeps of its event: the event clears it when it is destroyed, so
// a rectangle never points at a freed event.
struct MidiViewRect {
    CMidiTrackEvent* event = nullptr;
};

class CMidiTrackEvent : public CMidiObject {
public:
    explicit CMidiTrackEvent(std::int32_t id);
    ~CMidiTrackEvent() override;

    // ---------------------------------------------------------------- virtual protocol
    virtual CMidiTrackEvent* Clone() const { return nullptr; }
    // Controllers: the controller number; meta events: the meta type; others 0.
    virtual std::int32_t GetSubType() const { return 0; }
    virtual bool HasEndEvent() const { return false; }
    // The event goes with its whole track: a note then keeps no chain up while its pieces go.
    virtual void MarkTeardown() {}
    virtual CMidiTrackEvent* Self() { return this; }
    virtual bool SetOffset(std::int32_t offset);
    virtual bool SetWrittenOffset(std::int32_t offset);
    // True when the event was not yet in MEASURE: it stores it and lets it add the event.
    virtual bool AttachToMeasure(CMidiMeasure* measure);
    // False unless MEASURE is the event's measure; else leaves it (destroyed with DESTROY).
    virtual bool DetachFromMeasure(CMidiMeasure* measure, bool destroy);
    virtual int GetMessageCount() const { return 1; }
    virtual std::int32_t GetStatus(int n) const { return status_; }
    virtual std::uint32_t GetMessage(int n) const = 0;
    virtual std::string GetCaption() const { return {}; }
    // Appends the event's file bytes; false when the buffer cannot grow.
    virtual bool WriteToBuffer(CMidiFileBuffer& buffer, int mode) const = 0;
    virtual bool IsIncluded(bool written) const;
    virtual int GetColumnCount() const { return 6; }
    // A new parameter for a column (owned by the caller), or null when it is not editable.
    virtual CMidiParam* MakeParam(int column);
    virtual bool ApplyParam(CEditTransaction& transaction, CMidiParam* param);
    virtual std::string GetColumnTitle(int column) const;
    virtual std::string GetColumnText(int column, int mode) const;
    virtual void RebindInstrument(CEditTransaction& transaction) {}
    virtual void ChangeTime(CEditTransaction& transaction, std::int32_t tick);
    virtual void Delete(CEditTransaction& transaction);
    virtual CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                        std::int32_t offset) {
        return nullptr;
    }
    // Channel events: the instrument that gives the channel and port; others none.
    virtual CMidiInstrument* GetInstrument() const { return nullptr; }
    // Channel events: the voice of the score chunk, else the instrument's channel; others -1.
    virtual int GetVoiceOrChannel() const { return -1; }
    // Duration events: their note-off; a note-off: the event it ends.
    virtual CMidiTrackEvent* GetEndEvent() const { return nullptr; }
    virtual CMidiTrackEvent* GetEndOwner() const { return nullptr; }
    // Controllers: the full stored value.
    virtual std::int32_t GetControllerValue() const { return 0; }

    // ---------------------------------------------------------------- values
    std::int32_t GetStatusField() const { return status_; }
    void SetStatusField(std::int32_t status) { status_ = status; }
    std::int32_t GetOffset() const { return offset_; }
    std::int32_t GetWrittenOffset() const { return writtenOffset_; }
    std::int32_t GetOffset(int mode) const { return mode == kModeWritten ? writtenOffset_ : offset_; }
    bool SetTimes(std::int32_t performed, std::int32_t written);
    CMidiNoteGroup* GetGroup() const { return group_; }
    void SetGroup(CMidiNoteGroup* group) { group_ = group; }
    // Clears the generating group without telling it (the group is going away).
    void ForgetGroup() { group_ = nullptr; }
    bool IsMeta(std::int32_t type) const { return status_ == kStatusMeta && GetSubType() == type; }
    bool IsKind(std::int32_t status, std::int32_t data1) const {
        return status_ == status && GetSubType() == data1;
    }

    // ---------------------------------------------------------------- place
    CMidiMeasure* GetMeasure() const { return measure_; }
    CMidiSystem* GetSystem() const;
    CMidiTrack* GetTrack() const;
    CMidiPart* GetPart() const;
    CMidi* GetMidi() const;
    // Absolute performed tick (the event must be attached); written tick, 0 when detached.
    std::int32_t GetTick() const;
    std::int32_t GetWrittenTick() const;
    std::int32_t GetTickOf(int mode) const { return mode == kModeWritten ? GetWrittenTick() : GetTick(); }
    void RefreshLinkedMeasure(CEditTransaction& transaction);

    // ---------------------------------------------------------------- views
    MidiViewRect* FindViewRect(const CMidiViewBase* view) const;
    void SetViewRect(const CMidiViewBase* view, MidiViewRect* rect);
    void RemoveViewRect(const CMidiViewBase* view);

    ly::IPathObject* GetPathOwner(int level) override;

protected:
    // Direct stores of the fields (no end-event upkeep).
    void StoreOffset(std::int32_t offset) { offset_ = offset; }
    void StoreWrittenOffset(std::int32_t offset) { writtenOffset_ = offset; }
    // Only the measure's list management sets the field.
    friend class CMidiMeasure;
    void StoreMeasure(CMidiMeasure* measure) { measure_ = measure; }

private:
    std::int32_t status_ = 0;
    std::int32_t offset_ = 0;
    std::int32_t writtenOffset_ = 0;
    CMidiNoteGroup* group_ = nullptr;
    // Made when a view first keeps a rectangle (most events never get one).
    using ViewRects = std::map<const CMidiViewBase*, MidiViewRect*>;
    std::unique_ptr<ViewRects> viewRects_;
    CMidiMeasure* measure_ = nullptr;
};

class CMidiChunk;
// Takes EVENT out of its measure and destroys it (an event in no measure is just deleted).
void DestroyEvent(CMidiTrackEvent* event);

// Moves a MIDI chunk to the column holding TICK with its time there (undoable); false when no
// column starts at or before the tick.
bool MoveChunkToTick(CMidiChunk& chunk, CMidiPart& part, CEditTransaction& transaction, std::int32_t tick);

// The string-table text of ID, empty when the table has none.
std::string MidiString(unsigned id);
// The type name of a status for lists ("Note On", ...); empty for other statuses.
std::string FormatEventTypeName(std::int32_t status);
