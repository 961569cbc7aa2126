#pragma once
// MIDI event chunks: invisible measure chunks that keep one raw MIDI event of the performance in
// the score (channel and key pressure, controller, pitch bend, program change, meta and system
// exclusive events). Their MIDI peer is the event they stand for; the renderer builds it from
// the chunk's values record.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "operations/operation.h"
#include "score/chunk.h"
#include "score/controlchange.h"

class CMeasure;

// The values a MIDI chunk keeps.
struct MidiChunkValues {
    std::int32_t kind = 0;           // the chunk's type tag
    std::int32_t time = 0;           // place in the bar, in score units
    std::int32_t voice = -1;         // staff voice 0..3 whose instrument plays the event; -1 none
    std::int32_t type = 0;           // meta type, or the system-exclusive status
    std::int32_t parameter = 0;      // controller, key, bend or program
    std::int32_t value = 0;          // pressure or controller value
    std::vector<std::uint8_t> data;  // payload of meta and system-exclusive events
    bool operator==(const MidiChunkValues&) const = default;
};

// The largest payload the record's 16-bit byte count holds.
constexpr std::size_t kMaxMidiChunkData = 0xFFFF;

class CMidiChunk : public CMeasureChunk {
public:
    CMidiChunk(TypeTag tag, std::uint32_t id);
    ~CMidiChunk() override;

    int GetToolId() const override { return 0; }
    void BuildHitRects(HitRectPool&, std::int32_t, std::int32_t, std::vector<std::int32_t>&) override {}
    std::uint32_t GetMidiValue() const override { return static_cast<std::uint32_t>(values_.type); }
    int GetVoice() const override { return values_.voice; }
    // The place in the bar is the chunk's time (chunks made by operations stay at position 0).
    std::int32_t GetTime() const override { return values_.time; }
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    // Records the present values first, so that undoing the deletion restores them.
    bool Delete(CEditTransaction& transaction) override;

    MidiChunkValues GetValues() const { return values_; }
    // Takes a values record and lets the renderer bring the MIDI event up to date.
    virtual void SetValues(const MidiChunkValues& values);
    // Records COpMidiChunkChg with VALUES.
    void RecordValuesChange(CEditTransaction& transaction, const MidiChunkValues& values);
    void SetVoice(CEditTransaction& transaction, int voice);
    // Moves the chunk to the measure of its staff in the bar that is COLUMN's score peer, and
    // takes VOICE.
    void MoveToSystem(CEditTransaction& transaction, CMidiSyncObject* column, int voice);
    // Sets the time (and position) without an operation and re-places the MIDI event.
    void SetTimeDirect(std::int32_t time);
    // Pastes a copy into TARGET (or a later measure of its staff) at the own place moved by
    // OFFSET (0x8000 a bar); the copy's id goes into MAP against the source id. The copy, or null.
    CMidiChunk* PasteInto(CMeasure* target, CEditTransaction& transaction, IdMap* map, std::int32_t offset);
    // The same as a measure's paste hands it on.
    CMeasureChunk* PasteInto(CMeasure& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                             PasteOptions* options, std::int32_t offset) override;
    // Values of a chunk made by the measure-chunk factory (meta type or status).
    void SetCreationValue(std::int32_t value) { values_.type = value; }

protected:
    virtual void LoadExtra(RecordReader& reader) {}
    virtual void SaveExtra(RecordWriter& writer) const {}
    MidiChunkValues& Values() { return values_; }

private:
    MidiChunkValues values_;
};

class CChanPressureChunk : public CMidiChunk {
public:
    explicit CChanPressureChunk(std::uint32_t id, TypeTag tag = tags::kChanPressure) : CMidiChunk(tag, id) {}
    void SetValue(CEditTransaction& transaction, std::int32_t pressure);
    CMidiSyncObject* GetMidiEvent() const { return GetPeer(); }

protected:
    void LoadExtra(RecordReader& reader) override;
    void SaveExtra(RecordWriter& writer) const override;
};

class CKeyPressureChunk : public CChanPressureChunk {
public:
    explicit CKeyPressureChunk(std::uint32_t id) : CChanPressureChunk(id, tags::kKeyPressure) {}
    void SetKey(CEditTransaction& transaction, std::int32_t key);

protected:
    void LoadExtra(RecordReader& reader) override;
    void SaveExtra(RecordWriter& writer) const override;
};

class CControlEvChunk : public CMidiChunk, public IControlChange {
public:
    explicit CControlEvChunk(std::uint32_t id) : CMidiChunk(tags::kControlEvent, id) {}
    ~CControlEvChunk() override;
    void SetValues(const MidiChunkValues& values) override;

    int GetEventCount() const override { return 1; }
    int GetEventVoice(int index) const override { return GetValues().voice; }
    int GetController() const override { return GetValues().parameter; }
    int GetEventValue(int index) const override { return GetValues().value; }
    // Through the document's transaction when there is one, else at once.
    void SetValue(int value);
    void SetValue(CEditTransaction& transaction, std::int32_t value);
    void SetValue(CEditTransaction& transaction, int index, int value) override {
        SetValue(transaction, value);
    }
    std::int32_t GetTime() const override { return CMidiChunk::GetTime(); }
    void MoveToMidiSystem(CEditTransaction& transaction, CMidiSyncObject* midiSystem,
                          std::int32_t time) override;
    ly::IControlSourceEvent* GetFirstMidiEvent() const {
        return GetEvents().empty() ? nullptr : GetEvents().front();
    }

protected:
    void LoadExtra(RecordReader& reader) override;
    void SaveExtra(RecordWriter& writer) const override;
};

class CPitchBendChunk : public CMidiChunk {
public:
    explicit CPitchBendChunk(std::uint32_t id) : CMidiChunk(tags::kPitchBend, id) {}
    void SetValue(CEditTransaction& transaction, std::int32_t bend);
    CMidiSyncObject* GetMidiEvent() const { return GetPeer(); }

protected:
    void LoadExtra(RecordReader& reader) override;
    void SaveExtra(RecordWriter& writer) const override;
};

class CProgramChangeChunk : public CMidiChunk {
public:
    explicit CProgramChangeChunk(std::uint32_t id) : CMidiChunk(tags::kProgramChange, id) {}
    void SetProgram(CEditTransaction& transaction, std::int32_t program);
    CMidiSyncObject* GetMidiEvent() const { return GetPeer(); }

protected:
    void LoadExtra(RecordReader& reader) override;
    void SaveExtra(RecordWriter& writer) const override;
};

class CMetaEvChunk : public CMidiChunk {
public:
    CMetaEvChunk(std::uint32_t id, std::int32_t metaType);
    // False when the payload is larger than the record can hold.
    bool SetData(CEditTransaction& transaction, const std::vector<std::uint8_t>& bytes);
    bool ChangeText(CEditTransaction& transaction, const std::string& text);
    void SetTextDirect(const std::string& text);
    // The data read as the text of a meta text event.
    std::string GetText() const override;
    CMidiSyncObject* GetMidiEvent() const { return GetPeer(); }

protected:
    void LoadExtra(RecordReader& reader) override;
    void SaveExtra(RecordWriter& writer) const override;
};

class CSysExEvChunk : public CMidiChunk {
public:
    CSysExEvChunk(std::uint32_t id, std::int32_t status);
    bool SetData(CEditTransaction& transaction, const std::vector<std::uint8_t>& bytes);
    CMidiSyncObject* GetMidiEvent() const { return GetPeer(); }

protected:
    void LoadExtra(RecordReader& reader) override;
    void SaveExtra(RecordWriter& writer) const override;
};

// Applies a values record to a chunk; the inverse applies the record it kept.
class COpMidiChunkChg : public CScoreAtomOperation {
public:
    COpMidiChunkChg(CMidiChunk* chunk, MidiChunkValues values);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiChunkChg() : CScoreAtomOperation(1) {}
    MidiChunkValues old_;
    MidiChunkValues new_;
};

// The bytes of a meta text event (Windows-1252) and back.
std::vector<std::uint8_t> EncodeMetaText(const std::string& text);
std::string DecodeMetaText(const std::vector<std::uint8_t>& data);

// Undoable insertion of MIDI chunks at a time of a measure (position 0); the chunk or null.
CChanPressureChunk* InsertChanPressureChunk(CEditTransaction& transaction, CMeasure* measure,
                                            std::uint32_t id, std::int32_t time, int voice,
                                            std::int32_t pressure);
CKeyPressureChunk* InsertKeyPressureChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                          std::int32_t time, int voice, std::int32_t pressure,
                                          std::int32_t key);
CControlEvChunk* InsertControlEvChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                      std::int32_t time, int voice, std::int32_t controller,
                                      std::int32_t value);
CPitchBendChunk* InsertPitchBendChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                      std::int32_t time, int voice, std::int32_t bend);
CProgramChangeChunk* InsertProgramChangeChunk(CEditTransaction& transaction, CMeasure* measure,
                                              std::uint32_t id, std::int32_t time, int voice,
                                              std::int32_t program);
CMetaEvChunk* InsertMetaEvChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                std::int32_t metaType, std::int32_t time,
                                const std::vector<std::uint8_t>& bytes);
CSysExEvChunk* InsertSysExEvChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                  std::int32_t status, std::int32_t time,
                                  const std::vector<std::uint8_t>& bytes);
CMetaEvChunk* InsertMetaTextChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                  std::int32_t metaType, std::int32_t time, const std::string& text);
