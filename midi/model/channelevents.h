#pragma once
// Channel events: the events that travel on a channel through an instrument (channel pressure,
// key pressure, controllers, pitch bend, program change; notes build on the same base).
#include <cstdint>
#include <string>

#include "midi/model/trackevent.h"
#include "score/controlchange.h"

class CMidiEvent : public CMidiTrackEvent {
public:
    explicit CMidiEvent(std::int32_t id) : CMidiTrackEvent(id) {}
    ~CMidiEvent() override;

    CMidiInstrument* GetInstrument() const override { return instrument_; }
    int GetVoiceOrChannel() const override;
    std::int32_t GetStatus(int n) const override;
    bool IsIncluded(bool written) const override { return CMidiTrackEvent::IsIncluded(written); }
    std::string GetColumnText(int column, int mode) const override;
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    void RebindInstrument(CEditTransaction& transaction) override;
    void Delete(CEditTransaction& transaction) override;

    // Binds the event to INSTRUMENT (null: none), keeping the use counts.
    virtual void SetInstrument(CMidiInstrument* instrument);
    // Reads the kind's data bytes after the status byte; true when done.
    virtual bool ReadData(class CMidiFileBuffer& buffer) = 0;
    // Through the score chunk: a stem or rest takes VOICE as its permanent voice, a MIDI chunk as
    // its voice; nothing without a chunk.
    virtual void ChangeVoice(CEditTransaction& transaction, int voice);
    virtual void ChangeChannel(CEditTransaction& transaction, int channel);
    virtual void ChangeInstrument(CEditTransaction& transaction, CMidiInstrument* instrument);
    // Records the data as a change to themselves, so that undoing a deletion brings them back.
    virtual void RecordValues(CEditTransaction& transaction) {}

    // The first data field, unchanged (pressure, controller number, bend or program).
    virtual void SetData1(std::int32_t value) = 0;
    // The key of a key-pressure event (clamped to 0..127); nothing for other kinds.
    virtual void SetData2(std::int32_t value) {}

protected:
    // Moves the instrument's use between the old and the new instrument and the track.
    void BindInstrument(CMidiInstrument* instrument, bool note);
    // The generic file form: every message as three bytes, a zero delta before each later one.
    bool WriteMessages(CMidiFileBuffer& buffer) const;

private:
    CMidiInstrument* instrument_ = nullptr;
};

class CMidiChannelPressure : public CMidiEvent {
public:
    explicit CMidiChannelPressure(std::int32_t id);
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiTrackEvent* Clone() const override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    std::uint32_t GetMessage(int n) const override;
    bool WriteToBuffer(CMidiFileBuffer& buffer, int mode) const override;
    bool ReadData(CMidiFileBuffer& buffer) override;
    void SetData1(std::int32_t value) override { pressure_ = value; }
    void RecordValues(CEditTransaction& transaction) override;
    std::int32_t GetPressure() const { return pressure_; }
    void ChangePressure(CEditTransaction& transaction, std::int32_t pressure);

protected:
    std::int32_t pressure_ = 0;
};

class CMidiKeyPressure : public CMidiChannelPressure {
public:
    explicit CMidiKeyPressure(std::int32_t id);
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiTrackEvent* Clone() const override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    std::uint32_t GetMessage(int n) const override;
    bool WriteToBuffer(CMidiFileBuffer& buffer, int mode) const override;
    bool ReadData(CMidiFileBuffer& buffer) override;
    void SetData2(std::int32_t value) override;
    void RecordValues(CEditTransaction& transaction) override;
    std::int32_t GetKey() const { return key_; }
    void ChangeKey(CEditTransaction& transaction, std::int32_t key);

private:
    std::int32_t key_ = 0;
};

class CMidiControlEvent : public CMidiEvent, public ly::IControlSourceEvent {
public:
    explicit CMidiControlEvent(std::int32_t id);
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    ~CMidiControlEvent() override;
    CMidiTrackEvent* Clone() const override;
    // A controller of a score source is moved and deleted through its source.
    void ChangeTime(CEditTransaction& transaction, std::int32_t tick) override;
    void Delete(CEditTransaction& transaction) override;
    // Through the source (a controller chunk takes the voice).
    void ChangeVoice(CEditTransaction& transaction, int voice) override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    std::int32_t GetSubType() const override { return controller_; }
    std::int32_t GetControllerValue() const override { return value_; }
    int GetMessageCount() const override;
    std::uint32_t GetMessage(int n) const override;
    bool WriteToBuffer(CMidiFileBuffer& buffer, int mode) const override;
    int GetColumnCount() const override { return Is14Bit() ? 7 : 6; }
    bool ReadData(CMidiFileBuffer& buffer) override;
    void SetData1(std::int32_t value) override { controller_ = value; }
    void RecordValues(CEditTransaction& transaction) override;

    std::int32_t GetController() const { return controller_; }
    std::int32_t GetValue() const { return value_; }
    bool Is14Bit() const { return controller_ >= 0 && controller_ <= 31; }
    bool IsPairedController() const { return controller_ >= 0 && controller_ <= 63; }
    bool IsNotMsbController() const { return controller_ < 0 || controller_ >= 32; }
    // Keeps 14 bits for 14-bit controllers, else 7: a value outside is limited to the range.
    void SetValue(std::int32_t value);
    // A 14-bit controller's value from a 7-bit level (the low part cleared).
    void SetMsb(std::int32_t value);
    // The low 7 bits of a 14-bit controller (sent as the partner controller from then on, even
    // when 0); the whole 7-bit value of another.
    void SetLsb(std::int32_t value);
    // The 7-bit value shown for the controller.
    std::int32_t GetValue7() const;
    void ChangeValue(CEditTransaction& transaction, std::int32_t controller, std::int32_t value);

    IControlChange* GetSource() const { return source_; }
    int GetSourceItem() const { return sourceItem_; }
    // Moves the event from its former source's list to the new one's.
    void SetSource(IControlChange* source, int item) override;

private:
    std::int32_t controller_ = -1;
    std::int32_t value_ = 0;
    // The low 7 bits of a 14-bit value came as their own message: it is sent even when 0.
    bool sendsLsb_ = false;
    IControlChange* source_ = nullptr;
    int sourceItem_ = -1;
};

class CMidiPitchBend : public CMidiEvent {
public:
    explicit CMidiPitchBend(std::int32_t id);
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiTrackEvent* Clone() const override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    std::uint32_t GetMessage(int n) const override;
    bool WriteToBuffer(CMidiFileBuffer& buffer, int mode) const override;
    bool ReadData(CMidiFileBuffer& buffer) override;
    void SetData1(std::int32_t value) override { bend_ = value; }
    void RecordValues(CEditTransaction& transaction) override;
    std::int32_t GetBend() const { return bend_; }
    void ChangeBend(CEditTransaction& transaction, std::int32_t bend);

private:
    std::int32_t bend_ = 0;
};

class CMidiProgramChange : public CMidiEvent {
public:
    explicit CMidiProgramChange(std::int32_t id);
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiTrackEvent* Clone() const override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    std::uint32_t GetMessage(int n) const override;
    std::string GetCaption() const override;
    bool WriteToBuffer(CMidiFileBuffer& buffer, int mode) const override;
    bool ReadData(CMidiFileBuffer& buffer) override;
    int GetVoiceOrChannel() const override;
    void SetData1(std::int32_t value) override { program_ = static_cast<std::uint8_t>(value); }
    void RebindInstrument(CEditTransaction& transaction) override;
    void Delete(CEditTransaction& transaction) override;

    // The program: the instrument's effective program while the flag is set.
    int GetValue() const;
    // Stores the program; while the flag is set also the instrument's program override.
    void SetValue(int program);
    // The value SetValue takes back: while the flag is set the instrument's program override as
    // stored (255: it follows the staff), else the program.
    int GetStoredValue() const;
    bool HasInstrumentProgramFlag() const { return instrumentProgram_; }
    void SetInstrumentProgramFlag(bool flag) { instrumentProgram_ = flag; }
    void ChangeProgram(CEditTransaction& transaction, int program);

private:
    std::uint8_t program_ = 0;
    bool instrumentProgram_ = false;
};

// The display name of a controller (the number clamped to 0..127).
std::string FormatControllerName(int number);
// The value clamped to 0..127.
std::int32_t Clamp7Bit(std::int32_t value);
// KEY moved by TRANSPOSITION semitones, clamped to 0..127 (any transposition a file holds).
std::int32_t TransposedKey(std::int32_t key, std::int32_t transposition);

// Undoable insertion of channel events at an offset of a measure; each returns the event or null.
CMidiChannelPressure* InsertChannelPressureEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                                 CMidiInstrument* instrument, std::int32_t offset,
                                                 std::int32_t pressure);
CMidiKeyPressure* InsertKeyPressureEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                         CMidiInstrument* instrument, std::int32_t offset,
                                         std::int32_t pressure, std::int32_t key);
CMidiControlEvent* InsertControlEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                      CMidiInstrument* instrument, std::int32_t offset,
                                      std::int32_t controller, std::int32_t value);
CMidiPitchBend* InsertPitchBendEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                     CMidiInstrument* instrument, std::int32_t offset, std::int32_t bend);
CMidiProgramChange* InsertProgramChangeEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                             CMidiInstrument* instrument, std::int32_t offset,
                                             bool instrumentProgram);
// Inserts a bare event of a status (and meta kind) undoably; the event with the new id, or null.
CMidiTrackEvent* InsertMidiEventOfKind(CEditTransaction& transaction, CMidiMeasure* measure,
                                       std::int32_t offset, std::int32_t status, std::int32_t kind);
