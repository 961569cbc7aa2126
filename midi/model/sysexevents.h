#pragma once
// System events: system-exclusive messages (0xF0) and the system common and real-time messages
// that a file carries in their 0xF7 form; both keep their bytes as a plain block.
#include <cstdint>
#include <vector>

#include "midi/model/midi_ops.h"
#include "midi/model/trackevent.h"

class CMidiSysExEvent : public CMidiTrackEvent {
public:
    explicit CMidiSysExEvent(std::int32_t id);
    CMidiTrackEvent* Clone() const override;
    std::int32_t GetSubType() const override { return type_; }
    int GetMessageCount() const override { return 0; }
    std::int32_t GetStatus(int n) const override { return type_; }
    std::uint32_t GetMessage(int n) const override { return 0; }
    bool WriteToBuffer(CMidiFileBuffer& buffer, int mode) const override;
    std::string GetColumnTitle(int column) const override;
    std::string GetColumnText(int column, int mode) const override;
    CMidiParam* MakeParam(int column) override;
    bool ApplyParam(CEditTransaction& transaction, CMidiParam* param) override;
    // Records a data change to the present data before the base deletion (an undo brings it back).
    void Delete(CEditTransaction& transaction) override;
    CMidiTrackEvent* InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                std::int32_t offset) override;
    void ChangeData(CEditTransaction& transaction, const std::vector<std::uint8_t>& data);

    // Reads LENGTH data bytes; false for a negative length or when fewer remain.
    virtual bool ReadData(std::int32_t length, CMidiFileBuffer& buffer);
    virtual std::vector<std::uint8_t> SaveToBytes() const { return data_; }
    virtual bool LoadFromBytes(const std::vector<std::uint8_t>& bytes);

    std::int32_t GetMessageType() const { return type_; }
    const std::vector<std::uint8_t>& GetData() const { return data_; }
    void SetData(std::vector<std::uint8_t> data) { data_ = std::move(data); }

protected:
    CMidiSysExEvent(std::int32_t id, std::int32_t status, std::int32_t type);
    void SetMessageType(std::int32_t type) { type_ = type; }
    std::vector<std::uint8_t>& Data() { return data_; }

private:
    std::int32_t type_;
    std::vector<std::uint8_t> data_;
};

class CMidiSysCommon : public CMidiSysExEvent {
public:
    CMidiSysCommon(std::int32_t id, std::int32_t type) : CMidiSysExEvent(id, kStatusSysCommon, type) {}
    CMidiTrackEvent* Clone() const override;
    bool WriteToBuffer(CMidiFileBuffer& buffer, int mode) const override;
    bool ReadData(std::int32_t length, CMidiFileBuffer& buffer) override;
    std::vector<std::uint8_t> SaveToBytes() const override;
    bool LoadFromBytes(const std::vector<std::uint8_t>& bytes) override;

private:
    // The first data byte becomes the message type.
    void TakeTypeFromData();
};

// The name of a system message type for lists ("Tune Request", ...; "Simple" for others).
std::string FormatSysMessageName(std::int32_t type);
// Undoable insertion; the event or null.
CMidiSysExEvent* InsertSysExEvent(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                                  const std::vector<std::uint8_t>& bytes);
CMidiSysCommon* InsertSysCommonEvent(CEditTransaction& transaction, std::int32_t type, CMidiMeasure* measure,
                                     std::int32_t offset, const std::vector<std::uint8_t>& bytes);

namespace midivalues {
inline std::vector<std::uint8_t> SysData(const CMidiSysExEvent& e) { return e.GetData(); }
inline void SetSysData(CMidiSysExEvent& e, const std::vector<std::uint8_t>& v) { e.SetData(v); }
}  // namespace midivalues

using COpMidiSysExChg = COpMidiValueChg<CMidiSysExEvent, std::vector<std::uint8_t>, &midivalues::SysData,
                                        &midivalues::SetSysData>;
