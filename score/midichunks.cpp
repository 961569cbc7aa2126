/*
 * Keeps raw MIDI events in the score as measure chunks whose state is one values record. An
 * undoable edit copies that record, changes a field and adds a COpMidiChunkChg; running it calls
 * SetValues, which stores the record and has the installed builder rebuild the MIDI event.
 * Insertion takes two operations, one that makes the chunk and one that fills it, and pasting goes
 * through the same insert functions. The stored form is a common head followed by the fields of
 * the kind, so each load method must read in the order its save method writes.
 */
#include "score/midichunks.h"

#include <algorithm>
#include <climits>

#include "operations/edit_transaction.h"
#include "platform/encoding.h"
#include "records/recordstream.h"
#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/system.h"

namespace {

// The document's transaction of the score a chunk lies in, or null.
CEditTransaction* DocumentTransaction(const CMeasureChunk& chunk) {
    // A missing bar, score or document ends the walk with null, which
    // CControlEvChunk::SetValue(int) takes as the sign to write at once.
    CMeasure* measure = chunk.GetMeasure();
    CSystem* bar = CSystem::OfMeasure(measure);
    CScore* score = bar ? bar->GetScore() : nullptr;
    ly::IScoreDocument* document = score ? score->GetDocument() : nullptr;
    return document ? document->GetEditTransaction() : nullptr;
}

void WriteData(RecordWriter& writer, const std::vector<std::uint8_t>& data) {
    // Payloads above the 16-bit count never enter a chunk.
    const std::size_t n = std::min(data.size(), kMaxMidiChunkData);
    writer.WriteDataBlock(data.data(), n);
}

}  // namespace

// ================================================================ CMidiChunk

CMidiChunk::CMidiChunk(TypeTag tag, std::uint32_t id) : CMeasureChunk(tag, id) {
    // The record carries the tag of its own chunk; SetValues sets it again, so a record taken from
    // elsewhere cannot change the kind.
    values_.kind = static_cast<std::int32_t>(tag);
}

CMidiChunk::~CMidiChunk() = default;

void CMidiChunk::LoadBody(RecordReader& reader) {
    CMeasureChunk::LoadBody(reader);
    values_.type = reader.ReadS32();
    values_.time = reader.ReadS32();
    // The signed cast turns a stored 0xFF back into -1, the mark for no voice; without it the
    // voice would load as 255.
    values_.voice = static_cast<std::int8_t>(reader.ReadU8());
    LoadExtra(reader);
}

// Order and widths mirror LoadBody: type and time in four bytes, voice in one, then the fields of
// the kind. The kind itself is not written here, since the constructor sets it from the tag.
void CMidiChunk::SaveBody(RecordWriter& writer, bool selection) {
    CMeasureChunk::SaveBody(writer, selection);
    writer.WriteBE(static_cast<std::uint32_t>(values_.type), 4);
    writer.WriteBE(static_cast<std::uint32_t>(values_.time), 4);
    writer.WriteBE(static_cast<std::uint32_t>(values_.voice), 1);
    SaveExtra(writer);
}

bool CMidiChunk::Delete(CEditTransaction& transaction) {
    transaction.Begin(0);
    // Old and new record are equal here, so the values stay as they are; the inverse carries the
    // record that refills the chunk once it is back. It is added before the base class deletes the
    // chunk, because the operation takes its path from the chunk's measure.
    RecordValuesChange(transaction, values_);
    CMeasureChunk::Delete(transaction);
    transaction.End();
    return true;
}

void CMidiChunk::SetValues(const MidiChunkValues& values) {
    values_ = values;
    values_.kind = static_cast<std::int32_t>(GetTypeTag());
    CMeasure* measure = GetMeasure();
    CMidiSyncObject* midiMeasure = measure ? measure->GetMidiMeasure() : nullptr;
    // The values are kept even without a MIDI measure or a builder; only the rebuilding is left
    // out.
    if (!midiMeasure) return;
    if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
        builder->BuildMidiFromChunk(this, midiMeasure);
}

// The operation reads the old record from the chunk while it is being constructed, so callers
// change a copy and leave values_ alone; a change made beforehand would be lost to undo.
void CMidiChunk::RecordValuesChange(CEditTransaction& transaction, const MidiChunkValues& values) {
    transaction.Add(std::make_unique<COpMidiChunkChg>(this, values));
}

void CMidiChunk::SetVoice(CEditTransaction& transaction, int voice) {
    // An equal voice adds no operation, so the transaction gets no step that changes nothing.
    if (voice == values_.voice) return;
    MidiChunkValues changed = values_;
    changed.voice = voice;
    RecordValuesChange(transaction, changed);
}

void CMidiChunk::MoveToSystem(CEditTransaction& transaction, CMidiSyncObject* column, int voice) {
    CMeasure* measure = GetMeasure();
    auto* bar = column ? dynamic_cast<CSystem*>(column->GetPeer()) : nullptr;
    // The move is skipped when the column has no bar as its peer or the chunk already lies in that
    // bar; the voice is still taken then. The staff index picks the measure of the same staff in
    // the new bar.
    if (measure && bar && measure->GetBar() != bar) {
        CMeasure* target =
            measure->GetStaff() ? bar->GetMeasure(measure->GetStaff()->GetStaffIndex()) : nullptr;
        // Without a measure to go to, nothing changes, the voice included.
        if (!target) return;
        ChangeMeasure(transaction, target);
    }
    // The voice follows the move because its operation takes the path from the measure the chunk
    // is in at that moment.
    SetVoice(transaction, voice);
}

void CMidiChunk::SetTimeDirect(std::int32_t time) {
    values_.time = time;
    CMeasure* measure = GetMeasure();
    if (!measure) {
        SetPosition(0);
        return;
    }
    const std::int32_t length = measure->GetBarLength();
    // Scales the time to 0x8000 a bar: time 250 in a bar of length 1000 gives 250 * 32768 / 1000 =
    // 8192, a quarter of the bar. The product needs 64 bits, as it passes the 32-bit range from
    // time 65536 on. A bar without length gives position 0 instead of a division by zero.
    SetPosition(length > 0 ? static_cast<std::int32_t>(std::int64_t(time) * kBarEnd / length) : 0);
    if (CMidiSyncObject* midiMeasure = measure->GetMidiMeasure())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
            builder->BuildMidiFromChunk(this, midiMeasure);
}

CMidiChunk* CMidiChunk::PasteInto(CMeasure* target, CEditTransaction& transaction, IdMap* map,
                                  std::int32_t offset) {
    // The source place comes from the time: the chunk's own position is 0 when operations made it.
    // The place is kept as a fraction of a bar (time * 0x8000 + offset * length over
    // length * 0x8000), so that the time comes back whole where the bars are alike.
    CMeasure* own = GetMeasure();
    // A chunk outside a measure is treated as if its bar were a whole note long.
    const std::int64_t length = own ? own->GetBarLength() : CMeasure::kWholeNote;
    const std::int64_t bar = length > 0 ? length * kBarEnd : kBarEnd;
    // Example with length 1000, time 250 and offset 0x8000: place is 8192000 + 32768000 = 40960000
    // and bar is 32768000. The loop steps one measure on and leaves 8192000, a quarter of a bar.
    // In a target bar of length 1000 that gives time 250 again, in one of length 750 it gives 187,
    // the fraction being cut off.
    std::int64_t place = length > 0 ? std::int64_t(values_.time) * kBarEnd + std::int64_t(offset) * length
                                    : std::int64_t(offset);
    CMeasure* measure = target;
    // A place exactly on the bar's end stays in this measure, with its full length as the time;
    // only a place beyond it moves on.
    while (measure && place > bar) {
        measure = measure->GetNextInStaff();
        place -= bar;
    }
    // Running past the last measure of the staff, or a negative offset that reaches before the
    // target, pastes nothing; there is no step back to an earlier measure.
    if (!measure || place < 0) return nullptr;
    // The track name follows the staff's name; it is never pasted.
    if (GetTypeTag() == tags::kMetaEvent && values_.type == 3) return nullptr;
    // Place can be as large as length * 0x8000, and multiplied by another bar length it may not
    // fit in 64 bits, hence the 128-bit product. The clamp keeps the cast to 32 bits in range.
    const __int128 exact = __int128(place) * measure->GetBarLength() / bar;
    const auto time = static_cast<std::int32_t>(std::clamp<__int128>(exact, INT32_MIN, INT32_MAX));
    // The id is drawn only after the checks above, so a refused paste uses none.
    const auto id = transaction.NextObjectId();
    CMidiChunk* copy = nullptr;
    // Each kind passes on just the fields it uses. Meta and system-exclusive copies take no voice
    // from the source, as their insert functions leave it at -1.
    switch (GetTypeTag()) {
        case tags::kChanPressure:
            copy = InsertChanPressureChunk(transaction, measure, id, time, values_.voice, values_.value);
            break;
        case tags::kKeyPressure:
            copy = InsertKeyPressureChunk(transaction, measure, id, time, values_.voice, values_.value,
                                          values_.parameter);
            break;
        case tags::kControlEvent:
            copy = InsertControlEvChunk(transaction, measure, id, time, values_.voice, values_.parameter,
                                        values_.value);
            break;
        case tags::kPitchBend:
            copy = InsertPitchBendChunk(transaction, measure, id, time, values_.voice, values_.parameter);
            break;
        case tags::kProgramChange:
            copy = InsertProgramChangeChunk(transaction, measure, id, time, values_.voice,
                                            values_.parameter & 0xFF);
            break;
        case tags::kMetaEvent:
            copy = InsertMetaEvChunk(transaction, measure, id, values_.type, time, values_.data);
            break;
        case tags::kSysExEvent:
            copy = InsertSysExEvChunk(transaction, measure, id, values_.type, time, values_.data);
            break;
        default:
            break;
    }
    if (copy && map) (*map)[GetObjectId()] = copy;
    return copy;
}

CMeasureChunk* CMidiChunk::PasteInto(CMeasure& target, CEditTransaction& transaction,
                                     CPasteAssociationsMap& map, PasteOptions*, std::int32_t offset) {
    // No IdMap is handed on, because this path notes the copy in the associations map itself, and
    // only when one was made.
    CMidiChunk* copy = PasteInto(&target, transaction, nullptr, offset);
    if (copy) map.MapToPastedObject(GetObjectId(), copy);
    return copy;
}

// ================================================================ kinds

void CChanPressureChunk::SetValue(CEditTransaction& transaction, std::int32_t pressure) {
    if (pressure == GetValues().value) return;
    MidiChunkValues changed = GetValues();
    changed.value = pressure;
    RecordValuesChange(transaction, changed);
}

void CChanPressureChunk::LoadExtra(RecordReader& reader) { Values().value = reader.ReadS32(); }

void CChanPressureChunk::SaveExtra(RecordWriter& writer) const {
    writer.WriteBE(static_cast<std::uint32_t>(GetValues().value), 4);
}

void CKeyPressureChunk::SetKey(CEditTransaction& transaction, std::int32_t key) {
    // The key sits in parameter, because value already holds the pressure that the base class
    // edits.
    if (key == GetValues().parameter) return;
    MidiChunkValues changed = GetValues();
    changed.parameter = key;
    RecordValuesChange(transaction, changed);
}

void CKeyPressureChunk::LoadExtra(RecordReader& reader) {
    // The base class reads the pressure first and the key follows; SaveExtra keeps the same order.
    CChanPressureChunk::LoadExtra(reader);
    Values().parameter = reader.ReadS32();
}

void CKeyPressureChunk::SaveExtra(RecordWriter& writer) const {
    CChanPressureChunk::SaveExtra(writer);
    writer.WriteBE(static_cast<std::uint32_t>(GetValues().parameter), 4);
}

// The list is asked anew in each round, since removing an event changes what is at its front; the
// loop ends only because RemoveEvent shortens the list.
CControlEvChunk::~CControlEvChunk() {
    // The controller event lets go of its source before the chunk goes.
    while (!GetEvents().empty()) RemoveEvent(GetEvents().front());
}

void CControlEvChunk::SetValues(const MidiChunkValues& values) { CMidiChunk::SetValues(values); }

void CControlEvChunk::SetValue(int value) {
    if (CEditTransaction* transaction = DocumentTransaction(*this)) {
        // The scope brackets the recorded change on the document's transaction and closes on
        // return.
        ly::EditScope scope(*transaction, 0);
        SetValue(*transaction, value);
        return;
    }
    // Nothing is recorded for undo on this path, but going through SetValues still has the MIDI
    // event rebuilt. Unlike the recorded path, it does so for an equal value too.
    MidiChunkValues changed = GetValues();
    changed.value = value;
    SetValues(changed);
}

void CControlEvChunk::SetValue(CEditTransaction& transaction, std::int32_t value) {
    if (value == GetValues().value) return;
    MidiChunkValues changed = GetValues();
    changed.value = value;
    RecordValuesChange(transaction, changed);
}

void CControlEvChunk::MoveToMidiSystem(CEditTransaction& transaction, CMidiSyncObject* midiSystem,
                                       std::int32_t) {
    // The time argument is ignored: the chunk keeps its time within the new bar. Passing the
    // present voice makes the voice step in MoveToSystem a no-op.
    MoveToSystem(transaction, midiSystem, GetValues().voice);
}

void CControlEvChunk::LoadExtra(RecordReader& reader) {
    // Controller comes before value here, whereas key pressure stores value before parameter; the
    // two layouts cannot be swapped.
    Values().parameter = reader.ReadS32();
    Values().value = reader.ReadS32();
}

void CControlEvChunk::SaveExtra(RecordWriter& writer) const {
    writer.WriteBE(static_cast<std::uint32_t>(GetValues().parameter), 4);
    writer.WriteBE(static_cast<std::uint32_t>(GetValues().value), 4);
}

void CPitchBendChunk::SetValue(CEditTransaction& transaction, std::int32_t bend) {
    // The bend lives in parameter, not in value; insertion, pasting and the stored form use the
    // same field.
    if (bend == GetValues().parameter) return;
    MidiChunkValues changed = GetValues();
    changed.parameter = bend;
    RecordValuesChange(transaction, changed);
}

void CPitchBendChunk::LoadExtra(RecordReader& reader) { Values().parameter = reader.ReadS32(); }

void CPitchBendChunk::SaveExtra(RecordWriter& writer) const {
    writer.WriteBE(static_cast<std::uint32_t>(GetValues().parameter), 4);
}

void CProgramChangeChunk::SetProgram(CEditTransaction& transaction, std::int32_t program) {
    // Only the low byte counts: 261 (0x105) equals program 5 and adds no operation.
    if ((program & 0xFF) == (GetValues().parameter & 0xFF)) return;
    MidiChunkValues changed = GetValues();
    changed.parameter = program & 0xFF;
    RecordValuesChange(transaction, changed);
}

// The program takes a single byte in the record, unlike the four-byte fields of the other kinds.
void CProgramChangeChunk::LoadExtra(RecordReader& reader) { Values().parameter = reader.ReadU8(); }

void CProgramChangeChunk::SaveExtra(RecordWriter& writer) const {
    writer.WriteBE(static_cast<std::uint32_t>(GetValues().parameter & 0xFF), 1);
}

CMetaEvChunk::CMetaEvChunk(std::uint32_t id, std::int32_t metaType) : CMidiChunk(tags::kMetaEvent, id) {
    Values().type = metaType;
}

bool CMetaEvChunk::SetData(CEditTransaction& transaction, const std::vector<std::uint8_t>& bytes) {
    // The size is checked before anything is recorded, so a refused payload leaves chunk and
    // transaction untouched: 65535 bytes pass, 65536 do not.
    if (bytes.size() > kMaxMidiChunkData) return false;
    MidiChunkValues changed = GetValues();
    changed.data = bytes;
    RecordValuesChange(transaction, changed);
    return true;
}

bool CMetaEvChunk::ChangeText(CEditTransaction& transaction, const std::string& text) {
    // The limit applies to the encoded bytes: an accented letter such as é takes two bytes in
    // UTF-8 but one in Windows-1252.
    return SetData(transaction, EncodeMetaText(text));
}

void CMetaEvChunk::SetTextDirect(const std::string& text) {
    std::vector<std::uint8_t> data = EncodeMetaText(text);
    // Writes the record in place, with no operation and no call to the builder. Text that is too
    // long is dropped and the former data stays.
    if (data.size() <= kMaxMidiChunkData) Values().data = std::move(data);
}

std::string CMetaEvChunk::GetText() const { return DecodeMetaText(GetValues().data); }

void CMetaEvChunk::LoadExtra(RecordReader& reader) { reader.ReadDataBlock(Values().data); }

void CMetaEvChunk::SaveExtra(RecordWriter& writer) const { WriteData(writer, GetValues().data); }

CSysExEvChunk::CSysExEvChunk(std::uint32_t id, std::int32_t status) : CMidiChunk(tags::kSysExEvent, id) {
    Values().type = status;
}

bool CSysExEvChunk::SetData(CEditTransaction& transaction, const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > kMaxMidiChunkData) return false;
    MidiChunkValues changed = GetValues();
    changed.data = bytes;
    RecordValuesChange(transaction, changed);
    return true;
}

void CSysExEvChunk::LoadExtra(RecordReader& reader) { reader.ReadDataBlock(Values().data); }

void CSysExEvChunk::SaveExtra(RecordWriter& writer) const { WriteData(writer, GetValues().data); }

// ================================================================ operation

COpMidiChunkChg::COpMidiChunkChg(CMidiChunk* chunk, MidiChunkValues values) : CScoreAtomOperation(1) {
    // The chunk is addressed by its measure and the chunk level, which Execute resolves again. Its
    // present values become the old record here, not at execution; for a null chunk the old record
    // stays at its defaults.
    SetFromMeasure(chunk ? chunk->GetMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, chunk);
    if (chunk) old_ = chunk->GetValues();
    new_ = std::move(values);
}

std::unique_ptr<COperation> COpMidiChunkChg::CreateInverse() {
    // The default constructor is private, which std::make_unique cannot reach, so the object is
    // made with new. Path and records are copied with old and new swapped: a change from voice 0
    // to 2 becomes one from 2 to 0, and inverting that gives the first again.
    std::unique_ptr<COpMidiChunkChg> inverse(new COpMidiChunkChg());
    inverse->CopyPathFrom(*this);
    inverse->old_ = new_;
    inverse->new_ = old_;
    return inverse;
}

bool COpMidiChunkChg::Execute() {
    if (!EnsureResolved()) return false;
    // Whatever lies at the path must be a MIDI chunk; otherwise the operation fails without
    // changing anything. SetValues is virtual, so the kind's own override runs.
    auto* chunk = dynamic_cast<CMidiChunk*>(Object(ly::kScoreLevelChunk));
    if (!chunk) return false;
    chunk->SetValues(new_);
    return true;
}

// ================================================================ insertion

namespace {

template <class Kind>
Kind* InsertChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id, TypeTag tag,
                  std::int32_t extra, MidiChunkValues values) {
    // Refusing here keeps a missing measure or an oversized payload from leaving a half-made
    // insertion in the transaction.
    if (!measure || values.data.size() > kMaxMidiChunkData) return nullptr;
    transaction.Add(std::make_unique<COpMeasureChunkIns>(measure, tag, 0, id, extra));
    // The lookup relies on the insertion having been carried out by the time Add returns, and on
    // the id being unique in the measure. The chunk is made at position 0; its place in the bar
    // comes with the time in the values.
    auto* chunk = dynamic_cast<Kind*>(measure->FindChunkById(id));
    if (!chunk) return nullptr;
    values.kind = static_cast<std::int32_t>(tag);
    // The second operation fills the new chunk with the whole record, so fields the caller left
    // unset take their defaults.
    chunk->RecordValuesChange(transaction, values);
    return chunk;
}

}  // namespace

CChanPressureChunk* InsertChanPressureChunk(CEditTransaction& transaction, CMeasure* measure,
                                            std::uint32_t id, std::int32_t time, int voice,
                                            std::int32_t pressure) {
    MidiChunkValues v;
    v.time = time;
    v.voice = voice;
    v.value = pressure;
    return InsertChunk<CChanPressureChunk>(transaction, measure, id, tags::kChanPressure, 0, v);
}

CKeyPressureChunk* InsertKeyPressureChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                          std::int32_t time, int voice, std::int32_t pressure,
                                          std::int32_t key) {
    MidiChunkValues v;
    v.time = time;
    v.voice = voice;
    // The fields match what SetValue and SetKey edit: pressure in value, key in parameter.
    v.value = pressure;
    v.parameter = key;
    return InsertChunk<CKeyPressureChunk>(transaction, measure, id, tags::kKeyPressure, 0, v);
}

CControlEvChunk* InsertControlEvChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                      std::int32_t time, int voice, std::int32_t controller,
                                      std::int32_t value) {
    MidiChunkValues v;
    v.time = time;
    v.voice = voice;
    v.parameter = controller;
    v.value = value;
    return InsertChunk<CControlEvChunk>(transaction, measure, id, tags::kControlEvent, 0, v);
}

CPitchBendChunk* InsertPitchBendChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                      std::int32_t time, int voice, std::int32_t bend) {
    MidiChunkValues v;
    v.time = time;
    v.voice = voice;
    v.parameter = bend;
    return InsertChunk<CPitchBendChunk>(transaction, measure, id, tags::kPitchBend, 0, v);
}

CProgramChangeChunk* InsertProgramChangeChunk(CEditTransaction& transaction, CMeasure* measure,
                                              std::uint32_t id, std::int32_t time, int voice,
                                              std::int32_t program) {
    MidiChunkValues v;
    v.time = time;
    v.voice = voice;
    // Keeps the low byte, as SetProgram does: 300 becomes 44.
    v.parameter = program & 0xFF;
    return InsertChunk<CProgramChangeChunk>(transaction, measure, id, tags::kProgramChange, 0, v);
}

CMetaEvChunk* InsertMetaEvChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                std::int32_t metaType, std::int32_t time,
                                const std::vector<std::uint8_t>& bytes) {
    MidiChunkValues v;
    v.time = time;
    v.type = metaType;
    v.data = bytes;
    // The meta type goes in twice: as the creation value of the new chunk and in the record. The
    // record replaces all values, so leaving it out there would set the type back to 0.
    return InsertChunk<CMetaEvChunk>(transaction, measure, id, tags::kMetaEvent, metaType, v);
}

CSysExEvChunk* InsertSysExEvChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                  std::int32_t status, std::int32_t time,
                                  const std::vector<std::uint8_t>& bytes) {
    MidiChunkValues v;
    v.time = time;
    v.type = status;
    v.data = bytes;
    return InsertChunk<CSysExEvChunk>(transaction, measure, id, tags::kSysExEvent, status, v);
}

CMetaEvChunk* InsertMetaTextChunk(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                  std::int32_t metaType, std::int32_t time, const std::string& text) {
    // Text whose encoded form exceeds the payload limit gives null, by the check in InsertChunk.
    return InsertMetaEvChunk(transaction, measure, id, metaType, time, EncodeMetaText(text));
}

std::vector<std::uint8_t> EncodeMetaText(const std::string& text) {
    const std::string bytes = ly::Utf8ToCp1252(text);
    return {bytes.begin(), bytes.end()};
}

std::string DecodeMetaText(const std::vector<std::uint8_t>& data) {
    // The view is built from pointer and size, so the data needs no terminator and zero bytes
    // inside it do not end the text.
    return ly::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}
