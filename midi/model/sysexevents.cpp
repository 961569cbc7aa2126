/*
 * Keeps system messages as plain byte blocks and reads, writes, shows and edits them. In files and
 * saved bytes a CMidiSysCommon block starts with its type byte, while in memory the type stands
 * apart from the data, so both of its load paths end in TakeTypeFromData. Edits take one of two
 * ways: an event whose peer is a CSysExEvChunk is changed through that chunk, and another records
 * operations on itself in the transaction. Insertion splits in the same way, on whether the
 * measure has a score measure.
 */
#include "midi/model/sysexevents.h"

#include "midi/model/channelevents.h"
#include "midi/model/midifilebuffer.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/params.h"
#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/midichunks.h"

CMidiSysExEvent::CMidiSysExEvent(std::int32_t id) : CMidiSysExEvent(id, kStatusSysEx, kStatusSysEx) {}

CMidiSysExEvent::CMidiSysExEvent(std::int32_t id, std::int32_t status, std::int32_t type)
    : CMidiTrackEvent(id), type_(type) {
    // Status and type are separate values: a tune request has status 0xF7 and type 0xF6, while for
    // system-exclusive events both are 0xF0.
    SetStatusField(status);
}

CMidiTrackEvent* CMidiSysExEvent::Clone() const {
    // The copy takes over the object id, both offsets and the data, but stands in no measure and
    // has no group.
    auto* copy = new CMidiSysExEvent(GetObjectId());
    copy->SetTimes(GetOffset(), GetWrittenOffset());
    copy->data_ = data_;
    return copy;
}

bool CMidiSysExEvent::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const {
    const auto n = static_cast<std::int32_t>(data_.size());
    // The length counts the data alone, without the leading F0: data 7E 7F F7 is written as F0 03
    // 7E 7F F7.
    return buffer.PutByte(0xF0) && buffer.WriteVarLen(n) && buffer.WriteBytes(n, data_.data());
}

bool CMidiSysExEvent::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    // Tested before anything changes, so a failed read leaves both the old data and the buffer
    // position as they were.
    if (length < 0 || buffer.Remaining() < length) return false;
    data_.assign(buffer.GetData() + buffer.GetPosition(), buffer.GetData() + buffer.GetPosition() + length);
    // The bytes were copied straight out of the buffer, which does not move its position; without
    // this step the next read would start on the same data.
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
    // The type byte counts as part of the length, hence n + 1: type F3 with the single data byte
    // 05 is written as F7 02 F3 05.
    return buffer.PutByte(0xF7) && buffer.WriteVarLen(n + 1) &&
           buffer.PutByte(std::uint8_t(GetMessageType())) && buffer.WriteBytes(n, GetData().data());
}

// Splits a freshly loaded block: F3 05 becomes type F3 with data 05. It must run just once for
// each load, since a second run would take a real data byte for the type. An empty block leaves
// the type as it was.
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

// Puts the type back in front of the data, so that LoadFromBytes restores both from the result.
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

std::string FormatSysMessageName(std::int32_t type) {
    struct Name {
        std::int32_t type;
        unsigned id;
    };
    static constexpr Name kNames[] = {{0xF0, 20491}, {0xF1, 20493}, {0xF2, 20494}, {0xF3, 20495},
                                      {0xF6, 20481}, {0xF7, 20482}, {0xF8, 20498}, {0xFA, 20500},
                                      {0xFB, 20501}, {0xFC, 20502}, {0xFE, 20504}, {0xFF, 20505}};
    for (const Name& n : kNames)
        if (n.type == type) return MidiString(n.id);
    // Types outside the table, such as 0 or 0xF4, share this one name.
    return MidiString(20496);
}

std::string CMidiSysExEvent::GetColumnTitle(int column) const {
    return column == 5 ? MidiString(25021) : CMidiTrackEvent::GetColumnTitle(column);
}

std::string CMidiSysExEvent::GetColumnText(int column, int mode) const {
    if (column == 0) return FormatSysMessageName(type_);
    if (column == 5) {
        // The temporary parameter is used just for its text, so it gets null where MakeParam
        // passes the event.
        CMidiHexDataParam dump(static_cast<std::int32_t>(data_.size()), data_.data(), nullptr, 5, "");
        return dump.Format();
    }
    return CMidiTrackEvent::GetColumnText(column, mode);
}

CMidiParam* CMidiSysExEvent::MakeParam(int column) {
    if (column == 5)
        return new CMidiHexDataParam(static_cast<std::int32_t>(data_.size()), data_.data(), this, 5, "");
    return CMidiTrackEvent::MakeParam(column);
}

bool CMidiSysExEvent::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    auto* hex = dynamic_cast<CMidiHexDataParam*>(param);
    // Anything but a hex parameter for column 5 goes to the base class, which handles the time
    // column.
    if (!hex || param->GetColumn() != 5) return CMidiTrackEvent::ApplyParam(transaction, param);
    ly::EditScope scope(transaction, 44149);
    ChangeData(transaction, hex->GetValue());
    return true;
}

void CMidiSysExEvent::ChangeData(CEditTransaction& transaction, const std::vector<std::uint8_t>& data) {
    // Equal data records nothing; this also covers filling a new, still empty event with an empty
    // block.
    if (data == data_) return;
    // The chunk of a system event keeps the data without the type byte.
    if (auto* chunk = dynamic_cast<CSysExEvChunk*>(GetPeer())) {
        // With a chunk the transaction is handed to the chunk's SetData, and no COpMidiSysExChg is
        // added here.
        data_ = data;
        chunk->SetData(transaction, data_);
        return;
    }
    transaction.Add(std::make_unique<COpMidiSysExChg>(this, data));
}

void CMidiSysExEvent::Delete(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, 44182);
    // A linked event is deleted by way of its chunk; neither the data change nor the base deletion
    // below is recorded then.
    if (auto* chunk = dynamic_cast<CSysExEvChunk*>(GetPeer())) {
        chunk->Delete(transaction);
        return;
    }
    transaction.Add(std::make_unique<COpMidiSysExChg>(this, data_));
    CMidiTrackEvent::Delete(transaction);
}

CMidiTrackEvent* CMidiSysExEvent::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                             std::int32_t offset) {
    // The status decides, not type_, because type_ of a system common event is its message type
    // and not 0xF7.
    if (GetStatusField() == kStatusSysCommon)
        return InsertSysCommonEvent(transaction, type_, measure, offset, data_);
    return InsertSysExEvent(transaction, measure, offset, data_);
}

namespace {

// Inserts a chunk into the score measure and returns the event that is the chunk's peer. The
// caller must have checked that MEASURE and its score measure exist. The result is null when the
// measure has no column, when no chunk was made, or when the peer is not a Kind.
template <class Kind>
Kind* InsertSysThroughScore(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                            std::int32_t status, const std::vector<std::uint8_t>& bytes) {
    CMeasure* scoreMeasure = measure->GetMeasure();
    CMidiSystem* column = measure->GetSystem();
    if (!column) return nullptr;
    const std::uint32_t id = transaction.NextObjectId();
    ly::EditScope scope(transaction, 44181);
    CSysExEvChunk* chunk =
        InsertSysExEvChunk(transaction, scoreMeasure, id, status, column->TicksToScoreTime(offset), bytes);
    return chunk ? dynamic_cast<Kind*>(chunk->GetPeer()) : nullptr;
}

}  // namespace

CMidiSysExEvent* InsertSysExEvent(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                                  const std::vector<std::uint8_t>& bytes) {
    if (measure && measure->GetMeasure())
        return InsertSysThroughScore<CMidiSysExEvent>(transaction, measure, offset, kStatusSysEx, bytes);
    // Without a score measure, or with a null MEASURE, an empty event is inserted first and then
    // filled by ChangeData; the scope spans both steps.
    ly::EditScope scope(transaction, 44181);
    auto* e =
        dynamic_cast<CMidiSysExEvent*>(InsertMidiEventOfKind(transaction, measure, offset, kStatusSysEx, 0));
    if (e) e->ChangeData(transaction, bytes);
    return e;
}

CMidiSysCommon* InsertSysCommonEvent(CEditTransaction& transaction, std::int32_t type, CMidiMeasure* measure,
                                     std::int32_t offset, const std::vector<std::uint8_t>& bytes) {
    // The message type goes in as the chunk's status, so the chunk is told F6 or F3 rather than
    // F7, and BYTES must not repeat it.
    if (measure && measure->GetMeasure())
        return InsertSysThroughScore<CMidiSysCommon>(transaction, measure, offset, type, bytes);
    ly::EditScope scope(transaction, 44181);
    auto* e = dynamic_cast<CMidiSysCommon*>(
        InsertMidiEventOfKind(transaction, measure, offset, kStatusSysCommon, type));
    if (e) e->ChangeData(transaction, bytes);
    return e;
}
