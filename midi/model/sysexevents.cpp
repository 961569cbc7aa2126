#include "midi/model/sysexevents.h"

#include "midi/model/midifilebuffer.h"

CMidiSysExEvent::CMidiSysExEvent(std::int32_t id) : CMidiSysExEvent(id, kStatusSysEx, kStatusSysEx) {}

CMidiSysExEvent::CMidiSysExEvent(std::int32_t id, std::int32_t status, std::int32_t type)
    : CMidiTrackEvent(id), type_(type) {
    SetStatusField(status);
}

CMidiTrackEvent* CMidiSysExEvent::Clone() const {
    auto* copy = new CMidiSysExEvent(GetObjectId());
    copy->SetTimes(GetOffset(), GetWrittenOffset());
    copy->data_ = data_;
    return copy;
}

bool CMidiSysExEvent::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const {
    const auto n = static_cast<std::int32_t>(data_.size());
    return buffer.PutByte(0xF0) && buffer.WriteVarLen(n) && buffer.WriteBytes(n, data_.data());
}

bool CMidiSysExEvent::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < 0 || buffer.Remaining() < length) return false;
    data_.assign(buffer.GetData() + buffer.GetPosition(), buffer.GetData() + buffer.GetPosition() + length);
    buffer.SetPosition(buffer.GetPosition() + length);
    return true;
}

bool CMidiSysExEvent::LoadFromBytes(const std::vector<std::uint8_t>& bytes) {
    data_ = bytes;
    return true;
}

CMidiTrackEvent* CMidiSysCommon::Clone() const {
    auto* copy = new CMidiSysCommon(GetObjectId(), GetMessageType());
    copy->SetTimes(GetOffset(), GetWrittenOffset());
    copy->SetData(GetData());
    return copy;
}

bool CMidiSysCommon::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const {
    const auto n = static_cast<std::int32_t>(GetData().size());
    // A type-0 message without data was read from F7 00 and is written back the same way.
    if (GetMessageType() == 0 && n == 0) return buffer.PutByte(0xF7) && buffer.PutByte(0);
    return buffer.PutByte(0xF7) && buffer.WriteVarLen(n + 1) &&
           buffer.PutByte(std::uint8_t(GetMessageType())) && buffer.WriteBytes(n, GetData().data());
}

void CMidiSysCommon::TakeTypeFromData() {
    std::vector<std::uint8_t>& data = Data();
    if (data.empty()) return;
    SetMessageType(data.front());
    data.erase(data.begin());
}

bool CMidiSysCommon::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (!CMidiSysExEvent::ReadData(length, buffer)) return false;
    TakeTypeFromData();
    return true;
}

std::vector<std::uint8_t> CMidiSysCommon::SaveToBytes() const {
    std::vector<std::uint8_t> bytes{std::uint8_t(GetMessageType())};
    bytes.insert(bytes.end(), GetData().begin(), GetData().end());
    return bytes;
}

bool CMidiSysCommon::LoadFromBytes(const std::vector<std::uint8_t>& bytes) {
    CMidiSysExEvent::LoadFromBytes(bytes);
    TakeTypeFromData();
    return true;
}
