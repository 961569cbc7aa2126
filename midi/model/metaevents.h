#pragma once
// Meta events (status 0xFF): end of track, tempo, time and key signatures, texts, numbers,
// SMPTE offset and raw data, with their Standard MIDI File forms.
#include <cstdint>
#include <string>
#include <vector>

#include "midi/model/midi_ops.h"
#include "midi/model/trackevent.h"

class CMidiFileBuffer;
class CMidiInstrument;
struct MidiTimeSignature;

class CMidiMetaEvent : public CMidiTrackEvent {
public:
    CMidiMetaEvent(std::int32_t id, std::int32_t type);

    std::int32_t GetSubType() const override { return type_; }
    std::int32_t GetMetaType() const { return type_; }
    int GetMessageCount() const override { return 0; }
    std::uint32_t GetMessage(int n) const override { return 0; }
    bool WriteToBuffer(CMidiFileBuffer& buffer, int mode) const override;
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiParam* MakeParam(int column) override;
    // Records a change back to the present values before the base deletion, so that an undo
    // brings the event back whole.
    void Delete(CEditTransaction& transaction) override;

    // Reads the data bytes that follow the declared LENGTH in a file; false when they cannot be.
    virtual bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) = 0;
    // The data bytes of the event's file form (those after the length field).
    virtual std::vector<std::uint8_t> SaveToBytes() const;
    bool LoadFromBytes(const std::vector<std::uint8_t>& bytes);

protected:
    // The bytes after FF type len.
    virtual std::vector<std::uint8_t> DataBytes() const = 0;
    // Records a value change to the present values (nothing for kinds without values).
    virtual void RecordValues(CEditTransaction& transaction) {}

private:
    std::int32_t type_;
};

class CMidiMetaData : public CMidiMetaEvent {
public:
    CMidiMetaData(std::int32_t id, std::int32_t type) : CMidiMetaEvent(id, type) {}
    CMidiTrackEvent* Clone() const override;
    bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) override;
    std::vector<std::uint8_t> SaveToBytes() const override { return data_; }
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    const std::vector<std::uint8_t>& GetData() const { return data_; }
    void SetData(std::vector<std::uint8_t> data) { data_ = std::move(data); }
    void ChangeData(CEditTransaction& transaction, const std::vector<std::uint8_t>& data);

protected:
    std::vector<std::uint8_t> DataBytes() const override { return data_; }
    void RecordValues(CEditTransaction& transaction) override;

private:
    std::vector<std::uint8_t> data_;
};

class CMidiMetaEOT : public CMidiMetaEvent {
public:
    explicit CMidiMetaEOT(std::int32_t id) : CMidiMetaEvent(id, kMetaEndOfTrack) {}
    CMidiTrackEvent* Clone() const override;
    // A track without an end of track takes this one.
    bool AttachToMeasure(CMidiMeasure* measure) override;
    bool DetachFromMeasure(CMidiMeasure* measure, bool destroy) override;
    void ChangeTime(CEditTransaction& transaction, std::int32_t tick) override;
    void Delete(CEditTransaction& transaction) override;
    bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) override { return true; }

protected:
    std::vector<std::uint8_t> DataBytes() const override { return {}; }
};

class CMidiMetaKeySignature : public CMidiMetaEvent {
public:
    explicit CMidiMetaKeySignature(std::int32_t id) : CMidiMetaEvent(id, kMetaKeySignature) {}
    CMidiTrackEvent* Clone() const override;
    bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) override;
    std::int32_t GetKey() const { return key_; }
    std::int32_t GetMode() const { return mode_; }
    void SetKey(std::int32_t key);
    void SetMode(std::int32_t mode);
    int GetColumnCount() const override { return 7; }
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    void ChangeKey(CEditTransaction& transaction, std::int32_t key);
    void ChangeMode(CEditTransaction& transaction, std::int32_t mode);
    void ChangeKeyAndMode(CEditTransaction& transaction, std::int32_t key, std::int32_t mode);

protected:
    std::vector<std::uint8_t> DataBytes() const override;
    void RecordValues(CEditTransaction& transaction) override;

private:
    std::int32_t key_ = 0;
    std::int32_t mode_ = 0;
};

class CMidiMetaNumber : public CMidiMetaEvent {
public:
    // A WIDTH of 0 or less takes the type's own: 2 for type 0, 1 for 0x20 and 0x21, else 4.
    CMidiMetaNumber(std::int32_t id, std::int32_t width, std::int32_t type);
    CMidiTrackEvent* Clone() const override;
    bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) override;
    std::int32_t GetWidth() const { return width_; }
    std::uint32_t GetValue() const { return value_; }
    void SetValue(std::uint32_t value) {
        value_ = value;
        hasValue_ = true;
    }
    // A number event read without data bytes keeps none and writes none.
    bool HasValue() const { return hasValue_; }
    void ClearValue() {
        value_ = 0;
        hasValue_ = false;
    }
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    void ChangeValue(CEditTransaction& transaction, std::uint32_t value);

protected:
    std::vector<std::uint8_t> DataBytes() const override;
    void RecordValues(CEditTransaction& transaction) override;

private:
    std::int32_t width_;
    std::uint32_t value_ = 0;
    bool hasValue_ = true;
};

class CMidiMetaSMPTE : public CMidiMetaEvent {
public:
    explicit CMidiMetaSMPTE(std::int32_t id) : CMidiMetaEvent(id, 0x54) {}
    CMidiTrackEvent* Clone() const override;
    bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) override;
    // Hours, minutes, seconds, frames, fractional frames.
    std::uint8_t GetValue(int i) const { return values_[static_cast<std::size_t>(i)]; }
    void SetValue(int i, std::uint8_t v) { values_[static_cast<std::size_t>(i)] = v; }
    std::vector<std::uint8_t> GetValues() const { return {values_, values_ + 5}; }
    void SetValues(const std::vector<std::uint8_t>& values);
    int GetColumnCount() const override { return 10; }
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    void ChangeValues(CEditTransaction& transaction, const std::vector<std::uint8_t>& values);

protected:
    std::vector<std::uint8_t> DataBytes() const override { return {values_, values_ + 5}; }
    void RecordValues(CEditTransaction& transaction) override;

private:
    std::uint8_t values_[5] = {0, 0, 0, 0, 0};
};

class CMidiMetaText : public CMidiMetaEvent {
public:
    CMidiMetaText(std::int32_t id, std::int32_t type) : CMidiMetaEvent(id, type) {}
    CMidiTrackEvent* Clone() const override;
    bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) override;
    virtual std::string GetText() const { return text_; }
    virtual void SetText(const std::string& text) { text_ = text; }
    virtual void ChangeText(CEditTransaction& transaction, const std::string& text);
    // Plain assignment (no track or instrument upkeep).
    void AssignText(const std::string& text) { text_ = text; }
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;

protected:
    std::vector<std::uint8_t> DataBytes() const override;
    void RecordValues(CEditTransaction& transaction) override;

private:
    std::string text_;
};

class CMidiCopyrightText : public CMidiMetaText {
public:
    explicit CMidiCopyrightText(std::int32_t id) : CMidiMetaText(id, 0x02) {}
    CMidiTrackEvent* Clone() const override;
};

class CMidiTrackNameText : public CMidiMetaText {
public:
    explicit CMidiTrackNameText(std::int32_t id) : CMidiMetaText(id, kMetaTrackName) {}
    CMidiTrackEvent* Clone() const override;
    bool AttachToMeasure(CMidiMeasure* measure) override;
    bool DetachFromMeasure(CMidiMeasure* measure, bool destroy) override;
    std::string GetText() const override;
    void SetText(const std::string& text) override;
    // On a track of a staff, the staff takes the text as name and abbreviation first.
    void ChangeText(CEditTransaction& transaction, const std::string& text) override;
};

class CMidiInstrumentNameText : public CMidiMetaText {
public:
    explicit CMidiInstrumentNameText(std::int32_t id) : CMidiMetaText(id, kMetaInstrumentName) {}
    CMidiTrackEvent* Clone() const override;
    // While bound: the instrument's name, and setting the text renames the instrument.
    std::string GetText() const override;
    void SetText(const std::string& text) override;
    // Bound: the channel prefix of the instrument's channel, then the name.
    bool WriteToBuffer(CMidiFileBuffer& buffer, int mode) const override;
    std::vector<std::uint8_t> SaveToBytes() const override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    void Delete(CEditTransaction& transaction) override;
    CMidiInstrument* GetBoundInstrument() const { return instrument_; }
    void SetInstrument(CMidiInstrument* instrument) { instrument_ = instrument; }
    void ChangeInstrument(CEditTransaction& transaction, CMidiInstrument* instrument);

private:
    CMidiInstrument* instrument_ = nullptr;
};

class CMidiLyricText : public CMidiMetaText {
public:
    explicit CMidiLyricText(std::int32_t id) : CMidiMetaText(id, kMetaLyric) {}
    CMidiTrackEvent* Clone() const override;
};

class CMidiTempo : public CMidiMetaEvent {
public:
    explicit CMidiTempo(std::int32_t id) : CMidiMetaEvent(id, kMetaTempo) {}
    ~CMidiTempo() override;
    CMidiTrackEvent* Clone() const override;
    bool AttachToMeasure(CMidiMeasure* measure) override;
    bool DetachFromMeasure(CMidiMeasure* measure, bool destroy) override;
    int GetMessageCount() const override { return 1; }
    std::uint32_t GetMessage(int n) const override;
    bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) override;
    std::int32_t GetMicroseconds() const { return microseconds_; }
    void SetMicroseconds(std::int32_t value) { microseconds_ = value; }
    std::int32_t GetBpm() const;
    void SetBpm(std::int32_t bpm);
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    void ChangeTempo(CEditTransaction& transaction, std::int32_t microseconds);
    // A tempo of the score moves its mark into the last column starting at or before TICK.
    void ChangeTime(CEditTransaction& transaction, std::int32_t tick) override;
    // The document whose starting tempo this is (it is forgotten there on destruction).
    void SetOwnerMidi(CMidi* midi) { ownerMidi_ = midi; }
    CMidi* GetOwnerMidi() const { return ownerMidi_; }

protected:
    std::vector<std::uint8_t> DataBytes() const override;
    void RecordValues(CEditTransaction& transaction) override;

private:
    std::int32_t microseconds_ = 500000;
    CMidi* ownerMidi_ = nullptr;
};

class CMidiTimeSignature : public CMidiMetaEvent {
public:
    explicit CMidiTimeSignature(std::int32_t id) : CMidiMetaEvent(id, kMetaTimeSignature) {}
    CMidiTrackEvent* Clone() const override;
    bool SetOffset(std::int32_t offset) override;
    bool SetWrittenOffset(std::int32_t offset) override;
    bool AttachToMeasure(CMidiMeasure* measure) override;
    bool DetachFromMeasure(CMidiMeasure* measure, bool destroy) override;
    int GetMessageCount() const override { return 1; }
    std::uint32_t GetMessage(int n) const override;
    bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) override;
    // The column's values, or 4/4, 120, 8 while detached.
    MidiTimeSignature GetValues() const;
    int GetColumnCount() const override { return 9; }
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    void ChangeValues(CEditTransaction& transaction, const MidiTimeSignature& values);

protected:
    std::vector<std::uint8_t> DataBytes() const override;
};

// Beats per minute of a tempo in microseconds per quarter (and back): 60000000 / value, 0 for
// values of 0 or less.
std::int32_t TempoMicrosecondsToBpm(std::int32_t value);
// The exponent of a denominator: how often it can be halved while above 1.
int DenominatorExponent(std::int32_t denominator);
// Inserts an end-of-track event undoably (no refresh, no re-placing); the event or null.
CMidiMetaEOT* InsertEndOfTrackEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                    std::int32_t offset);
// A new detached event of the class that STATUS (and for 0xFF / 0xF7 the KIND) selects.
CMidiTrackEvent* CreateMidiEventByType(std::int32_t id, std::int32_t status, std::int32_t kind);

// The name of a meta type for lists ("# Tempo", ...; "# Undefined" for types without one).
std::string FormatMetaTypeName(std::int32_t type);
// The syllable of a lyric text for the karaoke view and its separator (' ' or '-').
std::string KaraokeSyllable(const std::string& text, char& separator);

// Undoable insertion of meta events at an offset of a measure; each answers the event or null.
CMidiMetaData* InsertMetaDataEvent(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                                   std::int32_t type, const std::vector<std::uint8_t>& bytes);
CMidiMetaNumber* InsertMetaNumberEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                       std::int32_t offset, std::int32_t type, std::uint32_t value);
CMidiMetaSMPTE* InsertSMPTEOffsetEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                       std::int32_t offset, const std::vector<std::uint8_t>& values);
CMidiMetaText* InsertMetaTextEvent(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                                   std::int32_t type, const std::string& text);
CMidiInstrumentNameText* InsertInstrumentNameEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                                   std::int32_t offset, CMidiInstrument* instrument);
CMidiLyricText* InsertLyricEvent(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                                 const std::string& text);
CMidiTempo* InsertTempoEvent(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                             std::int32_t microseconds);
CMidiTimeSignature* InsertTimeSignatureEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                             std::int32_t offset, const MidiTimeSignature& values);
CMidiMetaKeySignature* InsertKeySignatureEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                               std::int32_t offset, std::int32_t key, std::int32_t mode);

// ---------------------------------------------------------------- value changes

struct MidiKeyValue {
    std::int32_t key = 0;
    std::int32_t mode = 0;
    bool operator==(const MidiKeyValue&) const = default;
};

namespace midivalues {
inline std::vector<std::uint8_t> Data(const CMidiMetaData& e) { return e.GetData(); }
inline void SetData(CMidiMetaData& e, const std::vector<std::uint8_t>& v) { e.SetData(v); }
inline std::uint32_t Number(const CMidiMetaNumber& e) { return e.GetValue(); }
inline void SetNumber(CMidiMetaNumber& e, const std::uint32_t& v) { e.SetValue(v); }
inline std::vector<std::uint8_t> Smpte(const CMidiMetaSMPTE& e) { return e.GetValues(); }
inline void SetSmpte(CMidiMetaSMPTE& e, const std::vector<std::uint8_t>& v) { e.SetValues(v); }
inline std::string Text(const CMidiMetaText& e) { return e.GetText(); }
inline void SetText(CMidiMetaText& e, const std::string& v) { e.SetText(v); }
inline MidiKeyValue Key(const CMidiMetaKeySignature& e) { return {e.GetKey(), e.GetMode()}; }
inline void SetKey(CMidiMetaKeySignature& e, const MidiKeyValue& v) {
    e.SetKey(v.key);
    e.SetMode(v.mode);
}
inline std::int32_t Tempo(const CMidiTempo& e) { return e.GetMicroseconds(); }
inline void SetTempo(CMidiTempo& e, const std::int32_t& v) { e.SetMicroseconds(v); }
}  // namespace midivalues

using COpMidiMetaDataChg =
    COpMidiValueChg<CMidiMetaData, std::vector<std::uint8_t>, &midivalues::Data, &midivalues::SetData>;
using COpMidiMetaNumberChg =
    COpMidiValueChg<CMidiMetaNumber, std::uint32_t, &midivalues::Number, &midivalues::SetNumber>;
using COpMidiSMPTEChg =
    COpMidiValueChg<CMidiMetaSMPTE, std::vector<std::uint8_t>, &midivalues::Smpte, &midivalues::SetSmpte>;
using COpMidiTextChg = COpMidiValueChg<CMidiMetaText, std::string, &midivalues::Text, &midivalues::SetText>;
using COpMidiKeySignatureChg =
    COpMidiValueChg<CMidiMetaKeySignature, MidiKeyValue, &midivalues::Key, &midivalues::SetKey>;
using COpMidiTempoChg = COpMidiValueChg<CMidiTempo, std::int32_t, &midivalues::Tempo, &midivalues::SetTempo>;

// Binds an instrument-name event to the instrument with an object id (none when not found).
class COpMidiTextInstrChg : public CMidiEventOperation {
public:
    COpMidiTextInstrChg(CMidiInstrumentNameText* event, CMidiInstrument* instrument);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiTextInstrChg() = default;
    std::int32_t oldId_ = 0, newId_ = 0;
    bool oldNone_ = true, newNone_ = true;
};
