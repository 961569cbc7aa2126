#pragma once
// Meta events (status 0xFF): end of track, tempo, time and key signatures, texts, numbers,
// SMPTE offset and raw data, with their Standard MIDI File forms.
#include <cstdint>
#include <string>
#include <vector>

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

    // Reads the data bytes that follow the declared LENGTH in a file; false when they cannot be.
    virtual bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) = 0;
    // The data bytes of the event's file form (those after the length field).
    virtual std::vector<std::uint8_t> SaveToBytes() const;
    bool LoadFromBytes(const std::vector<std::uint8_t>& bytes);

protected:
    // The bytes after FF type len.
    virtual std::vector<std::uint8_t> DataBytes() const = 0;

private:
    std::int32_t type_;
};

class CMidiMetaData : public CMidiMetaEvent {
public:
    CMidiMetaData(std::int32_t id, std::int32_t type) : CMidiMetaEvent(id, type) {}
    CMidiTrackEvent* Clone() const override;
    bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) override;
    std::vector<std::uint8_t> SaveToBytes() const override { return data_; }
    const std::vector<std::uint8_t>& GetData() const { return data_; }
    void SetData(std::vector<std::uint8_t> data) { data_ = std::move(data); }

protected:
    std::vector<std::uint8_t> DataBytes() const override { return data_; }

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

protected:
    std::vector<std::uint8_t> DataBytes() const override;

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
    void SetValue(std::uint32_t value) { value_ = value; }

protected:
    std::vector<std::uint8_t> DataBytes() const override;

private:
    std::int32_t width_;
    std::uint32_t value_ = 0;
};

class CMidiMetaSMPTE : public CMidiMetaEvent {
public:
    explicit CMidiMetaSMPTE(std::int32_t id) : CMidiMetaEvent(id, 0x54) {}
    CMidiTrackEvent* Clone() const override;
    bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) override;
    // Hours, minutes, seconds, frames, fractional frames.
    std::uint8_t GetValue(int i) const { return values_[static_cast<std::size_t>(i)]; }
    void SetValue(int i, std::uint8_t v) { values_[static_cast<std::size_t>(i)] = v; }

protected:
    std::vector<std::uint8_t> DataBytes() const override { return {values_, values_ + 5}; }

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
    // Plain assignment (no track or instrument upkeep).
    void AssignText(const std::string& text) { text_ = text; }

protected:
    std::vector<std::uint8_t> DataBytes() const override;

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
};

class CMidiInstrumentNameText : public CMidiMetaText {
public:
    explicit CMidiInstrumentNameText(std::int32_t id) : CMidiMetaText(id, kMetaInstrumentName) {}
    CMidiTrackEvent* Clone() const override;
    CMidiInstrument* GetInstrument() const { return instrument_; }
    void SetInstrument(CMidiInstrument* instrument) { instrument_ = instrument; }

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
    // The document whose starting tempo this is (it is forgotten there on destruction).
    void SetOwnerMidi(CMidi* midi) { ownerMidi_ = midi; }

protected:
    std::vector<std::uint8_t> DataBytes() const override;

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
