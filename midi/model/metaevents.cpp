/*
 * Implements the meta events of a MIDI track: their bytes in a file, their values as table
 * columns, and their insertion, change and deletion. ReadData takes a payload from a buffer and
 * DataBytes gives it back, so the two must agree on layout. An edit runs from MakeParam through
 * ApplyParam to a Change method, which passes it to the score object behind the event or, without
 * one, adds an undoable operation to the transaction. Apart from the instrument name, the Insert
 * functions for kinds with values fork the same way: linked places get a score object whose peer
 * event is returned, others a bare event that then receives its values. Tempo and time signature
 * events settle in the first measure of their column, and a time signature reads its values from
 * that column.
 */
#include "midi/model/metaevents.h"

#include <algorithm>

#include "midi/model/channelevents.h"
#include "midi/model/midi.h"
#include "midi/model/midi_ops.h"
#include "midi/model/midifilebuffer.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/params.h"
#include "midi/model/sysexevents.h"
#include "operations/edit_transaction.h"
#include "platform/cstring.h"
#include "platform/encoding.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/midi_instrument.h"
#include "score/midichunks.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/tempochange.h"

// ================================================================ CMidiMetaEvent

CMidiMetaEvent::CMidiMetaEvent(std::int32_t id, std::int32_t type) : CMidiTrackEvent(id), type_(type) {
    // The status says only that this is a meta event; the kind is in type_, so searches such as
    // FindEventBefore pass both.
    SetStatusField(kStatusMeta);
}

// Writes 0xFF, the type, the payload's size as a variable-length number, then the payload. A tempo
// of 500000 microseconds gives FF 51 03 07 A1 20. The delta time in front is not written here, and
// the chain stops with false at the first write that fails.
bool CMidiMetaEvent::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const {
    const std::vector<std::uint8_t> data = DataBytes();
    return buffer.PutByte(0xFF) && buffer.PutByte(std::uint8_t(type_)) &&
           buffer.WriteVarLen(static_cast<std::int32_t>(data.size())) &&
           buffer.WriteBytes(static_cast<std::int32_t>(data.size()), data.data());
}

// The bare payload, without type and length. The chunks of the score store this form, and
// LoadFromBytes reads it back.
std::vector<std::uint8_t> CMidiMetaEvent::SaveToBytes() const { return DataBytes(); }

// Wraps the bytes in a buffer so that the ReadData of each kind serves files and stored payloads
// alike. The whole vector counts as the declared length, so a payload too short for its kind is
// refused there.
bool CMidiMetaEvent::LoadFromBytes(const std::vector<std::uint8_t>& bytes) {
    CMidiFileBuffer buffer(static_cast<std::int32_t>(bytes.size()), bytes.data());
    return ReadData(static_cast<std::int32_t>(bytes.size()), buffer);
}

namespace {

// Carries the performed and the written offset over to a fresh copy. It returns the derived type,
// so a Clone can go on to fill in the fields of its kind. The copy is not attached to a measure.
template <class T>
T* CopyBase(const CMidiTrackEvent& from, T* to) {
    to->SetTimes(from.GetOffset(), from.GetWrittenOffset());
    return to;
}

}  // namespace

// ================================================================ kinds

CMidiTrackEvent* CMidiMetaData::Clone() const {
    // The copy keeps the object id as well as the type, so it stands for the same event rather
    // than a new one.
    auto* copy = CopyBase(*this, new CMidiMetaData(GetObjectId(), GetMetaType()));
    copy->data_ = data_;
    return copy;
}

// Takes the payload uninterpreted, exactly LENGTH bytes, and leaves data_ as it was when the
// buffer holds fewer.
bool CMidiMetaData::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < 0 || buffer.Remaining() < length) return false;
    data_.assign(buffer.GetData() + buffer.GetPosition(), buffer.GetData() + buffer.GetPosition() + length);
    // Assigning from the raw data does not move the read position. Without this step the next read
    // would start inside the payload just taken.
    buffer.SetPosition(buffer.GetPosition() + length);
    return true;
}

CMidiTrackEvent* CMidiMetaEOT::Clone() const { return CopyBase(*this, new CMidiMetaEOT(GetObjectId())); }

// The first end-of-track event attached becomes the track's; a later one joins the measure without
// displacing it. The base attaches first, because the track is asked for only once the event has
// its measure.
bool CMidiMetaEOT::AttachToMeasure(CMidiMeasure* measure) {
    if (!CMidiMetaEvent::AttachToMeasure(measure)) return false;
    if (CMidiTrack* track = GetTrack(); track && !track->GetEndOfTrack()) track->SetEndOfTrack(this);
    return true;
}

// The track is fetched before the base detaches the event, while the event still belongs to the
// measure. It forgets the event only when the event is destroyed; a plain detach, as in a move,
// keeps the track's reference.
bool CMidiMetaEOT::DetachFromMeasure(CMidiMeasure* measure, bool destroy) {
    CMidiTrack* track = measure == GetMeasure() ? GetTrack() : nullptr;
    if (destroy && track) track->ForgetEndOfTrack(this);
    return CMidiMetaEvent::DetachFromMeasure(measure, destroy);
}

// An event outside a measure has no time to change, and an unchanged tick adds no operation to the
// undo list.
void CMidiMetaEOT::ChangeTime(CEditTransaction& transaction, std::int32_t tick) {
    if (!GetMeasure() || tick == GetTick()) return;
    transaction.Add(std::make_unique<COpMidiEventTimeChg>(this, tick, true));
}

// Adds the delete operation directly, without the score object lookup and the recording of values
// that CMidiMetaEvent::Delete does.
void CMidiMetaEOT::Delete(CEditTransaction& transaction) {
    transaction.Add(std::make_unique<COpMidiEventDel>(this));
}

CMidiTrackEvent* CMidiMetaKeySignature::Clone() const {
    auto* copy = CopyBase(*this, new CMidiMetaKeySignature(GetObjectId()));
    copy->key_ = key_;
    copy->mode_ = mode_;
    return copy;
}

// Negative keys count flats and positive ones sharps, so the range is seven flats to seven sharps.
// A key of 9 is stored as 7.
void CMidiMetaKeySignature::SetKey(std::int32_t key) { key_ = std::clamp(key, -7, 7); }

// As in the MIDI file format, 0 is major and 1 is minor; larger numbers become 1 and negative ones
// 0.
void CMidiMetaKeySignature::SetMode(std::int32_t mode) { mode_ = std::clamp(mode, 0, 1); }

bool CMidiMetaKeySignature::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < 2 || buffer.Remaining() < 2) return false;
    // The key is a signed byte in the file, so the cast matters: 0xFD means -3, three flats. Read
    // as unsigned it would be 253 and clamped to seven sharps.
    SetKey(static_cast<std::int8_t>(buffer.GetByte()));
    SetMode(buffer.GetByte());
    return true;
}

// The reverse of ReadData: a key of -3 goes out as 0xFD, followed by the mode byte.
std::vector<std::uint8_t> CMidiMetaKeySignature::DataBytes() const {
    return {static_cast<std::uint8_t>(static_cast<std::int8_t>(key_)), static_cast<std::uint8_t>(mode_)};
}

CMidiMetaNumber::CMidiMetaNumber(std::int32_t id, std::int32_t width, std::int32_t type)
    : CMidiMetaEvent(id, type) {
    // A width of 0 or less asks for the usual one of the type: two bytes for type 0, one for 0x20
    // and 0x21, four for other types. Four is also the upper limit, since the value is held in 32
    // bits.
    if (width <= 0) width = type == 0 ? 2 : (type == 0x20 || type == 0x21) ? 1 : 4;
    width_ = std::min(width, 4);
}

CMidiTrackEvent* CMidiMetaNumber::Clone() const {
    auto* copy = CopyBase(*this, new CMidiMetaNumber(GetObjectId(), width_, GetMetaType()));
    copy->value_ = value_;
    copy->hasValue_ = hasValue_;
    return copy;
}

// Reads width_ bytes, highest first, whatever larger length was declared: 01 02 with a width of 2
// gives 1 * 256 + 2 = 258.
bool CMidiMetaNumber::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < width_ || buffer.Remaining() < width_) return false;
    value_ = 0;
    // Marks the value as present even if it comes out as 0, so that DataBytes can tell a stored 0
    // from no value.
    hasValue_ = true;
    for (int i = 0; i < width_; ++i) value_ = (value_ << 8) | static_cast<std::uint32_t>(buffer.GetByte());
    return true;
}

std::vector<std::uint8_t> CMidiMetaNumber::DataBytes() const {
    std::vector<std::uint8_t> bytes;
    // An event that holds no value is written with an empty payload, not as zeros.
    if (!hasValue_) return bytes;
    // Highest byte first, as ReadData expects: 258 with a width of 2 becomes 01 02.
    for (int i = width_ - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(value_ >> (8 * i)));
    return bytes;
}

CMidiTrackEvent* CMidiMetaSMPTE::Clone() const {
    auto* copy = CopyBase(*this, new CMidiMetaSMPTE(GetObjectId()));
    std::copy(values_, values_ + 5, copy->values_);
    return copy;
}

// The five bytes are kept as read. The limits for the single fields are set in MakeParam, for
// edits.
bool CMidiMetaSMPTE::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < 5 || buffer.Remaining() < 5) return false;
    for (std::uint8_t& v : values_) v = static_cast<std::uint8_t>(buffer.GetByte());
    return true;
}

// Copies with AssignText, as the other text kinds do, because SetText of the two name kinds also
// renames the track or the instrument, which making a copy must not do.
CMidiTrackEvent* CMidiMetaText::Clone() const {
    auto* copy = CopyBase(*this, new CMidiMetaText(GetObjectId(), GetMetaType()));
    copy->AssignText(GetText());
    return copy;
}

// File text is Windows-1252 and is kept as UTF-8 in memory. A buffer that ends early still counts
// as success, unlike in the other kinds; a negative length is what fails.
bool CMidiMetaText::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < 0) return false;
    // Fewer bytes than declared give an empty text.
    SetText(buffer.Remaining() >= length ? ly::Cp1252ToUtf8(buffer.ReadTag(length)) : std::string());
    return true;
}

std::vector<std::uint8_t> CMidiMetaText::DataBytes() const { return EncodeMetaText(GetText()); }

CMidiTrackEvent* CMidiCopyrightText::Clone() const {
    auto* copy = CopyBase(*this, new CMidiCopyrightText(GetObjectId()));
    copy->AssignText(GetText());
    return copy;
}

// GetText answers with the track's name while the track is linked, so the copy stores the name in
// force now, even where the event's own text differs.
CMidiTrackEvent* CMidiTrackNameText::Clone() const {
    auto* copy = CopyBase(*this, new CMidiTrackNameText(GetObjectId()));
    copy->AssignText(GetText());
    return copy;
}

// The track works out its own name again once the event is in place, because a new name event may
// now decide it.
bool CMidiTrackNameText::AttachToMeasure(CMidiMeasure* measure) {
    if (!CMidiMetaText::AttachToMeasure(measure)) return false;
    if (CMidiTrack* track = GetTrack()) track->RefreshOwnName();
    return true;
}

// The track is taken before the base detaches the event, but refreshed afterwards, when the event
// no longer counts for the name. A detach without destroying leaves the name alone.
bool CMidiTrackNameText::DetachFromMeasure(CMidiMeasure* measure, bool destroy) {
    CMidiTrack* track = measure == GetMeasure() ? GetTrack() : nullptr;
    if (!CMidiMetaText::DetachFromMeasure(measure, destroy)) return false;
    if (destroy && track) track->RefreshOwnName();
    return true;
}

// A linked track is the owner of the name: the text stored in the event is passed over as long as
// the link lasts.
std::string CMidiTrackNameText::GetText() const {
    CMidiTrack* track = GetTrack();
    if (track && track->IsLinked()) return track->GetName();
    return CMidiMetaText::GetText();
}

// The text is stored in the event in every case. The track is renamed too if it is linked or if
// this is its first track name event; with an earlier one in the track, that one decides the name
// and this text stays local.
void CMidiTrackNameText::SetText(const std::string& text) {
    CMidiMetaText::SetText(text);
    CMidiTrack* track = GetTrack();
    if (!track) return;
    if (track->IsLinked() || !track->FindPrevOfKind(this, kStatusMeta, kMetaTrackName))
        track->SetOwnName(text);
}

// The copy is bound to the same instrument object, which is shared and not duplicated. Its text is
// the name in force at the time of copying.
CMidiTrackEvent* CMidiInstrumentNameText::Clone() const {
    auto* copy = CopyBase(*this, new CMidiInstrumentNameText(GetObjectId()));
    copy->AssignText(GetText());
    copy->instrument_ = instrument_;
    return copy;
}

CMidiTrackEvent* CMidiLyricText::Clone() const {
    auto* copy = CopyBase(*this, new CMidiLyricText(GetObjectId()));
    copy->AssignText(GetText());
    return copy;
}

// ---------------------------------------------------------------- tempo

CMidiTempo::~CMidiTempo() {
    // The document keeps a reference to this event while ownerMidi_ is set; it has to drop it
    // here, or it would point to a deleted event.
    if (ownerMidi_) ownerMidi_->ForgetTempoEvent(this);
}

// ownerMidi_ is not copied. The document refers to the original, and a copy that held the pointer
// would make the document forget its tempo event when the copy is deleted.
CMidiTrackEvent* CMidiTempo::Clone() const {
    auto* copy = CopyBase(*this, new CMidiTempo(GetObjectId()));
    copy->microseconds_ = microseconds_;
    return copy;
}

namespace {

// Tempo and time signatures live in the conductor track: its measure in the column of MEASURE.
CMidiMeasure* ConductorMeasure(CMidiMeasure* measure) {
    CMidiSystem* column = measure ? measure->GetSystem() : nullptr;
    CMidiMeasure* first = column ? column->GetFirstMeasure() : nullptr;
    // Without a column, or in a column without measures, the given measure itself is the target,
    // so a null measure comes back as null.
    return first ? first : measure;
}

}  // namespace

// Callers may name a measure of any track: the event goes to the first measure of that column
// instead. When it already sits there nothing is attached a second time, and the result is still
// true.
bool CMidiTempo::AttachToMeasure(CMidiMeasure* measure) {
    CMidiMeasure* target = ConductorMeasure(measure);
    if (target != measure) {
        if (target != GetMeasure()) CMidiMetaEvent::AttachToMeasure(target);
        return true;
    }
    return CMidiMetaEvent::AttachToMeasure(measure);
}

bool CMidiTempo::DetachFromMeasure(CMidiMeasure* measure, bool destroy) {
    // Maps the measure as AttachToMeasure does, so a caller can pass the one it attached with. The
    // measure that really holds the event is taken as it stands.
    if (measure != GetMeasure()) measure = ConductorMeasure(measure);
    // Clears the document's reference when the event is being destroyed in its own measure.
    // Setting ownerMidi_ to null keeps the destructor from doing the same again.
    if (destroy && ownerMidi_ && measure == GetMeasure()) {
        ownerMidi_->ForgetTempoEvent(this);
        ownerMidi_ = nullptr;
    }
    return CMidiMetaEvent::DetachFromMeasure(measure, destroy);
}

// Dividing 60000000 by the value converts both ways: 500000 microseconds a quarter give 120
// quarters a minute, and 120 gives 500000. The division drops fractions, so 700000 becomes 85.
// Values of 0 or less, and those above 60000000, give 0.
std::int32_t TempoMicrosecondsToBpm(std::int32_t value) { return value <= 0 ? 0 : 60000000 / value; }

std::int32_t CMidiTempo::GetBpm() const { return TempoMicrosecondsToBpm(microseconds_); }

// The same division in the other direction; a rate of 0 or less stores 0 microseconds.
void CMidiTempo::SetBpm(std::int32_t bpm) { microseconds_ = TempoMicrosecondsToBpm(bpm); }

// A negative N asks for the message in force before this event, such as when playback runs
// backward over it. The earlier event gets the positive -N and so answers for itself, which ends
// the recursion. With no earlier tempo the event's own message is returned.
std::uint32_t CMidiTempo::GetMessage(int n) const {
    if (n < 0) {
        if (CMidiTrack* track = GetTrack())
            if (CMidiTrackEvent* before = track->FindEventBefore(GetTick(), kStatusMeta, kMetaTempo))
                return before->GetMessage(-n);
    }
    // Packs 137 into the top byte and the microseconds into the lower 24 bits: 500000 gives
    // 0x8907A120. The mask keeps a larger value out of the top byte.
    return (137u << 24) | (static_cast<std::uint32_t>(microseconds_) & 0xFFFFFF);
}

bool CMidiTempo::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < 3 || buffer.Remaining() < 3) return false;
    std::int32_t value = 0;
    // Three bytes, highest first: 07 A1 20 gives 500000.
    for (int i = 0; i < 3; ++i) value = (value << 8) | buffer.GetByte();
    microseconds_ = value;
    return true;
}

// The file format has three bytes for the tempo, so the low 24 bits are written, with 16777215 as
// the largest value.
std::vector<std::uint8_t> CMidiTempo::DataBytes() const {
    return {std::uint8_t(microseconds_ >> 16), std::uint8_t(microseconds_ >> 8), std::uint8_t(microseconds_)};
}

// ---------------------------------------------------------------- time signature

int DenominatorExponent(std::int32_t denominator) {
    int e = 0;
    // Counts the halvings down to 1, which is the exponent the file format stores: 8 gives 3. A
    // number that is no power of two is rounded down, so 6 gives 2; 1 or less gives 0.
    while (denominator > 1) {
        denominator /= 2;
        ++e;
    }
    return e;
}

// There is nothing to copy but the id: the values belong to the column and the offsets are held at
// 0.
CMidiTrackEvent* CMidiTimeSignature::Clone() const { return new CMidiTimeSignature(GetObjectId()); }

// A signature applies from the start of its column, so the requested offset is dropped and 0 set
// instead. The written offset below follows the same rule.
bool CMidiTimeSignature::SetOffset(std::int32_t) { return CMidiMetaEvent::SetOffset(0); }

bool CMidiTimeSignature::SetWrittenOffset(std::int32_t) { return CMidiMetaEvent::SetWrittenOffset(0); }

// Redirects to the first measure of the column as CMidiTempo does, so the signature is found in
// one place whichever track's measure was named.
bool CMidiTimeSignature::AttachToMeasure(CMidiMeasure* measure) {
    CMidiMeasure* target = ConductorMeasure(measure);
    if (target != measure) {
        if (target != GetMeasure()) CMidiMetaEvent::AttachToMeasure(target);
        return true;
    }
    return CMidiMetaEvent::AttachToMeasure(measure);
}

// Looks for the event where AttachToMeasure put it, unless the measure passed is already the one
// that holds it.
bool CMidiTimeSignature::DetachFromMeasure(CMidiMeasure* measure, bool destroy) {
    if (measure != GetMeasure()) measure = ConductorMeasure(measure);
    return CMidiMetaEvent::DetachFromMeasure(measure, destroy);
}

// The column is the one store of the values, so the event cannot disagree with it. An event
// without a column answers with the default signature.
MidiTimeSignature CMidiTimeSignature::GetValues() const {
    CMidiSystem* column = GetSystem();
    return column ? column->GetTimeSignature() : MidiTimeSignature{};
}

// As with the tempo, a negative N asks for the signature in force before this event and falls back
// to the event's own.
std::uint32_t CMidiTimeSignature::GetMessage(int n) const {
    if (n < 0) {
        if (CMidiTrack* track = GetTrack())
            if (CMidiTrackEvent* before = track->FindEventBefore(GetTick(), kStatusMeta, kMetaTimeSignature))
                return before->GetMessage(-n);
    }
    const MidiTimeSignature v = GetValues();
    // Puts 147 into the top byte, then the numerator, then the exponent of the denominator, and
    // leaves the lowest byte 0: 6/8 gives 0x93060300.
    return (147u << 24) | (static_cast<std::uint32_t>(v.numerator & 0xFF) << 16) |
           (static_cast<std::uint32_t>(DenominatorExponent(v.denominator)) << 8);
}

// The values go to the column, so the event must be attached before it is read. Without a column
// the four bytes are consumed and the result is true, but nothing is kept.
bool CMidiTimeSignature::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < 4 || buffer.Remaining() < 4) return false;
    MidiTimeSignature v;
    v.numerator = buffer.GetByte();
    const int exponent = buffer.GetByte();
    v.clocks = buffer.GetByte();
    v.thirtySeconds = buffer.GetByte();
    // A numerator of 0 or a denominator that no byte holds would give bars without length:
    // the column keeps its signature.
    if (v.numerator == 0 || exponent >= 8) return true;
    // The file stores the power of two: an exponent of 3 is a denominator of 8. The largest one
    // let through is 7, for 128.
    v.denominator = 1 << exponent;
    if (CMidiSystem* column = GetSystem()) column->SetTimeSignatureFromHere(v);
    return true;
}

// Turns the denominator back into its exponent, so 6/8 starts with the bytes 06 03.
std::vector<std::uint8_t> CMidiTimeSignature::DataBytes() const {
    const MidiTimeSignature v = GetValues();
    return {std::uint8_t(v.numerator), std::uint8_t(DenominatorExponent(v.denominator)),
            std::uint8_t(v.clocks), std::uint8_t(v.thirtySeconds)};
}

// ================================================================ creation

CMidiTrackEvent* CreateMidiEventByType(std::int32_t id, std::int32_t status, std::int32_t kind) {
    // Only the plain status bytes name a class; channel bits and note-offs make nothing.
    switch (status) {
        case kStatusNoteOn:
            return new CMidiNote(id, kStatusNoteOn);
        case kStatusKeyPressure:
            return new CMidiKeyPressure(id);
        case kStatusController:
            return new CMidiControlEvent(id);
        case kStatusProgramChange:
            return new CMidiProgramChange(id);
        case kStatusChannelPressure:
            return new CMidiChannelPressure(id);
        case kStatusPitchBend:
            return new CMidiPitchBend(id);
        default:
            break;
    }
    if (status == kStatusSysEx) return new CMidiSysExEvent(id);
    if (status == kStatusSysCommon) return new CMidiSysCommon(id, kind);
    // From here on KIND is the meta type; a status that is neither handled above nor meta gives
    // null, which callers have to expect.
    if (status != kStatusMeta) return nullptr;
    switch (kind) {
        case 0:
        case 0x20:
        case 0x21:
            // The width of 0 leaves the choice to the constructor, which derives it from the type.
            return new CMidiMetaNumber(id, 0, kind);
        case 1:
        case 6:
        case 7:
        case 8:
        case 9:
            // These text kinds need nothing beyond the text. The ones with a class of their own
            // also act on a track, an instrument or a lyric line, or fix their type.
            return new CMidiMetaText(id, kind);
        case 2:
            return new CMidiCopyrightText(id);
        case kMetaTrackName:
            return new CMidiTrackNameText(id);
        case kMetaInstrumentName:
            return new CMidiInstrumentNameText(id);
        case kMetaLyric:
            return new CMidiLyricText(id);
        case kMetaEndOfTrack:
            return new CMidiMetaEOT(id);
        case kMetaTempo:
            return new CMidiTempo(id);
        case 0x54:
            return new CMidiMetaSMPTE(id);
        case kMetaTimeSignature:
            return new CMidiTimeSignature(id);
        case kMetaKeySignature:
            return new CMidiMetaKeySignature(id);
        default:
            // A type with no class of its own keeps its payload as raw bytes, so its content
            // survives loading and saving unchanged.
            return new CMidiMetaData(id, kind);
    }
}

CMidiMetaEOT* InsertEndOfTrackEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                    std::int32_t offset) {
    if (!measure) return nullptr;
    // The id is drawn before the insertion, since neither way of inserting hands back the event;
    // it is found again by this id at the end.
    const auto id = static_cast<std::int32_t>(transaction.NextObjectId());
    // With an undo list the insertion has to be an operation so that it can be taken back; without
    // one the event goes straight into the measure.
    if (transaction.HasUndoList()) {
        auto op = std::make_unique<COpMidiEventIns>(measure, id, offset, kStatusMeta, kMetaEndOfTrack);
        if (CMidi* midi = measure->GetPart() ? measure->GetPart()->GetMidi() : nullptr) op->SetMidi(midi);
        transaction.Add(std::move(op));
    } else {
        InsertMidiEventDirect(measure, id, offset, kStatusMeta, kMetaEndOfTrack);
    }
    // The result is null when the event found under the id is not an end-of-track event.
    return dynamic_cast<CMidiMetaEOT*>(measure->FindEventById(id));
}

// ================================================================ names

std::string FormatMetaTypeName(std::int32_t type) {
    struct Name {
        std::int32_t type;
        unsigned id;
    };
    // Pairs a type with the id of its text. The ids do not follow the types (0x08, 0x09 and 0x21
    // break the run), so the table is searched rather than the id computed.
    static constexpr Name kNames[] = {
        {0x00, 20506}, {0x01, 20507}, {0x02, 20508}, {0x03, 20509}, {0x04, 20510}, {0x05, 20511},
        {0x06, 20512}, {0x07, 20513}, {0x08, 20542}, {0x09, 20541}, {0x20, 20514}, {0x21, 20540},
        {0x2F, 20515}, {0x51, 20516}, {0x54, 20517}, {0x58, 20518}, {0x59, 20519}, {0x7F, 20520},
    };
    for (const Name& n : kNames)
        if (n.type == type) return MidiString(n.id);
    // Types missing from the table share one general name.
    return MidiString(20521);
}

// Splits a lyric text into syllable and separator: "la " gives "la" and a blank, "la-" gives "la"
// and a hyphen, and "la" stays whole with a hyphen, since the word goes on. An empty text gives
// "_" and a blank.
std::string KaraokeSyllable(const std::string& text, char& separator) {
    if (text.empty()) {
        separator = ' ';
        return "_";
    }
    const char last = text.back();
    separator = last == ' ' ? ' ' : '-';
    // Only a closing blank or hyphen is the separator; a letter stays in the syllable.
    if (last == ' ' || last == '-') return text.substr(0, text.size() - 1);
    return text;
}

// ================================================================ columns, parameters, changes

namespace {

std::string Number(std::int64_t value) {
    CString text;
    text.Format("%d", static_cast<std::int32_t>(value));
    return text;
}

// The value of a numeric parameter of COLUMN, or false for anything else.
bool NumberOf(const CMidiParam* param, int column, std::int32_t& value) {
    // The cast of a null parameter is null, so the test below stops before the parameter is used.
    // On false VALUE keeps what the caller put in it.
    auto* numeric = dynamic_cast<const CMidiNumericParam*>(param);
    if (!numeric || param->GetColumn() != column) return false;
    value = numeric->GetValue();
    return true;
}

// Formats through a temporary parameter that belongs to no event, so the table shows the bytes
// just as the editor built in MakeParam does.
std::string HexDump(const std::vector<std::uint8_t>& data) {
    CMidiHexDataParam dump(static_cast<std::int32_t>(data.size()), data.data(), nullptr, 5, "");
    return dump.Format();
}

// The bare event of a kind, inserted in the open group; then the kind's values.
template <class Kind>
Kind* InsertBare(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                 std::int32_t type) {
    // The cast gives null when no event was inserted or it is of another class, so callers test
    // the result before they set values.
    return dynamic_cast<Kind*>(InsertMidiEventOfKind(transaction, measure, offset, kStatusMeta, type));
}

bool InScoreLinkedColumn(const CMidiTrackEvent& e) {
    CMidiSystem* column = e.GetSystem();
    return column && column->IsLinked();
}

}  // namespace

// In this file the values of a kind are in columns 5 and up, and 0 shows the type name. Other
// columns belong to the base, which is why each override ends by passing on what it does not know.
std::string CMidiMetaEvent::GetColumnTitle(int column) const {
    return column == 5 ? MidiString(25026) : CMidiTrackEvent::GetColumnTitle(column);
}

std::string CMidiMetaEvent::GetColumnText(int column, int mode) const {
    return column == 0 ? FormatMetaTypeName(type_) : CMidiTrackEvent::GetColumnText(column, mode);
}

CMidiParam* CMidiMetaEvent::MakeParam(int column) { return CMidiTrackEvent::MakeParam(column); }

namespace {

// The score object a meta event of the score stands for, which takes the event with it when it
// is deleted: a meta chunk or tempo mark; the own key signature of a linked measure; the own time
// signature of a linked bar. Null for an event of no score object; NONE tells a linked signature
// that has no object of its own apart (nothing is deleted then).
CChunk* ScoreObjectOf(CMidiMetaEvent& event, bool& none) {
    none = false;
    // The peer counts only if it is a MIDI chunk or a tempo mark. An event with some other peer,
    // such as a lyric's slice, is not a reason to delete that object.
    if (auto* chunk = dynamic_cast<CChunk*>(event.GetPeer());
        chunk && (dynamic_cast<CMidiChunk*>(chunk) || dynamic_cast<ITempoChange*>(chunk)))
        return chunk;
    if (event.GetMetaType() == kMetaKeySignature) {
        CMeasure* measure = event.GetMeasure() ? event.GetMeasure()->GetMeasure() : nullptr;
        if (!measure) return nullptr;
        // A measure that shows a key without owning a signature has nothing to delete. NONE tells
        // the caller so, where null alone would make it delete the event.
        none = !measure->OwnsKeySignature();
        return none ? nullptr : measure->GetKeySignatureChunk();
    }
    if (event.GetMetaType() == kMetaTimeSignature) {
        auto* bar =
            event.GetSystem() ? dynamic_cast<CSystem*>(event.GetSystem()->GetSystemObject()) : nullptr;
        if (!bar) return nullptr;
        // The same distinction for the bar: its own time signature can be deleted, one it does not
        // own sets NONE.
        none = !bar->OwnsTimeSignature();
        return none ? nullptr : bar->GetTimeSignatureChunk();
    }
    return nullptr;
}

}  // namespace

// Tries the score object first, because deleting it removes the event too; a second delete would
// hit an event already gone. If the signature shown is not owned at this place, nothing happens.
// Events without a score object are deleted by themselves.
void CMidiMetaEvent::Delete(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, 44182);
    bool none = false;
    if (CChunk* object = ScoreObjectOf(*this, none)) {
        object->Delete(transaction);
        return;
    }
    if (none) return;
    // Recorded before the deletion because undo runs backward: it first brings back the event and
    // then gives it these values.
    RecordValues(transaction);
    CMidiTrackEvent::Delete(transaction);
}

// ---------------------------------------------------------------- data

std::string CMidiMetaData::GetColumnTitle(int column) const { return CMidiMetaEvent::GetColumnTitle(column); }

std::string CMidiMetaData::GetColumnText(int column, int mode) const {
    return column == 5 ? HexDump(data_) : CMidiMetaEvent::GetColumnText(column, mode);
}

CMidiParam* CMidiMetaData::MakeParam(int column) {
    if (column == 5)
        return new CMidiHexDataParam(static_cast<std::int32_t>(data_.size()), data_.data(), this, 5, "");
    return CMidiMetaEvent::MakeParam(column);
}

// Takes a hex parameter of column 5 and leaves the rest to the base. The result is true even if
// the bytes are the same, in which case ChangeData adds nothing.
bool CMidiMetaData::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    auto* hex = dynamic_cast<CMidiHexDataParam*>(param);
    if (!hex || param->GetColumn() != 5) return CMidiMetaEvent::ApplyParam(transaction, param);
    ly::EditScope scope(transaction, 44149);
    ChangeData(transaction, hex->GetValue());
    return true;
}

namespace {

// TEXT of a lyric event as the syllable of the slice's first lyric line: a trailing blank ends a
// word, any other syllable goes on with a hyphen; an empty text is "_".
void SetScoreSyllable(CEditTransaction& transaction, ly::ISliceLyrics& slice, const std::string& text) {
    // The closing blank is cut off and passed on as the separator: "la " becomes "la" with a
    // blank, "la" becomes "la" with a hyphen. A single blank leaves an empty syllable, which is
    // set as "_" with a blank.
    const bool wordEnd = !text.empty() && text.back() == ' ';
    const std::string syllable = wordEnd ? text.substr(0, text.size() - 1) : text;
    slice.ChangeLyricText(transaction, 0, syllable.empty() ? "_" : syllable, wordEnd ? ' ' : '-');
}

// A meta event of a meta chunk: the value goes to the event and the event's bytes to the chunk.
template <class Apply>
bool ChangeThroughChunk(CMidiMetaEvent& event, CEditTransaction& transaction, Apply apply) {
    // False means that the event has no meta chunk and APPLY has not run, so the caller must make
    // the change by an operation of its own.
    auto* chunk = dynamic_cast<CMetaEvChunk*>(event.GetPeer());
    if (!chunk) return false;
    // The event has to change first, because the bytes for the chunk are read from it in the next
    // step. In the other order the chunk would get the old payload.
    apply();
    chunk->SetData(transaction, event.SaveToBytes());
    return true;
}

}  // namespace

// Equal bytes return early, so an edit that changes nothing leaves no operation behind.
void CMidiMetaData::ChangeData(CEditTransaction& transaction, const std::vector<std::uint8_t>& data) {
    if (data == data_) return;
    if (ChangeThroughChunk(*this, transaction, [&] { data_ = data; })) return;
    transaction.Add(std::make_unique<COpMidiMetaDataChg>(this, data));
}

// The operation sets the value the event already has. It changes nothing when carried out and
// serves to keep the value for the undo of a deletion. The other kinds record theirs in the same
// way.
void CMidiMetaData::RecordValues(CEditTransaction& transaction) {
    transaction.Add(std::make_unique<COpMidiMetaDataChg>(this, data_));
}

// Goes through the insert function rather than Clone, so the copy gets an id of its own and, in a
// linked measure, a chunk in the score.
CMidiTrackEvent* CMidiMetaData::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                           std::int32_t offset) {
    return InsertMetaDataEvent(transaction, measure, offset, GetMetaType(), data_);
}

// ---------------------------------------------------------------- numbers

std::string CMidiMetaNumber::GetColumnTitle(int column) const {
    return CMidiMetaEvent::GetColumnTitle(column);
}

std::string CMidiMetaNumber::GetColumnText(int column, int mode) const {
    return column == 5 ? Number(static_cast<std::int32_t>(value_))
                       : CMidiMetaEvent::GetColumnText(column, mode);
}

CMidiParam* CMidiMetaNumber::MakeParam(int column) {
    if (column == 5) return new CMidiNumericParam(static_cast<std::int32_t>(value_), this, 5, "");
    return CMidiMetaEvent::MakeParam(column);
}

bool CMidiMetaNumber::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    std::int32_t value = 0;
    if (!NumberOf(param, 5, value)) return CMidiMetaEvent::ApplyParam(transaction, param);
    ly::EditScope scope(transaction, 44149);
    ChangeValue(transaction, static_cast<std::uint32_t>(value));
    return true;
}

// Follows the same two routes as CMidiMetaData::ChangeData; in the chunk route the value is set on
// the event directly, since the chunk's change is the one recorded.
void CMidiMetaNumber::ChangeValue(CEditTransaction& transaction, std::uint32_t value) {
    if (value == value_) return;
    if (ChangeThroughChunk(*this, transaction, [&] { SetMetaEventDataDirect(this, value); })) return;
    transaction.Add(std::make_unique<COpMidiMetaNumberChg>(this, value));
}

void CMidiMetaNumber::RecordValues(CEditTransaction& transaction) {
    transaction.Add(std::make_unique<COpMidiMetaNumberChg>(this, value_));
}

CMidiTrackEvent* CMidiMetaNumber::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                             std::int32_t offset) {
    return InsertMetaNumberEvent(transaction, measure, offset, GetMetaType(), value_);
}

// ---------------------------------------------------------------- SMPTE offset

void CMidiMetaSMPTE::SetValues(const std::vector<std::uint8_t>& values) {
    // Fills all five values whatever the length passed: missing ones become 0 and surplus ones are
    // ignored, so {1, 2} gives 1, 2, 0, 0, 0.
    for (std::size_t i = 0; i < 5; ++i) values_[i] = i < values.size() ? values[i] : 0;
}

std::string CMidiMetaSMPTE::GetColumnTitle(int column) const {
    if (column >= 5 && column <= 9) return MidiString(static_cast<unsigned>(25015 + column - 5));
    return CMidiMetaEvent::GetColumnTitle(column);
}

std::string CMidiMetaSMPTE::GetColumnText(int column, int mode) const {
    if (column >= 5 && column <= 9) return Number(values_[column - 5]);
    return CMidiMetaEvent::GetColumnText(column, mode);
}

CMidiParam* CMidiMetaSMPTE::MakeParam(int column) {
    // One upper limit for each value in stored order: hours, minutes, seconds, frames and
    // hundredths of a frame.
    static constexpr std::int32_t kMaximum[] = {127, 59, 59, 29, 99};
    if (column >= 5 && column <= 9)
        return new CMidiNumericBoundParam(values_[column - 5], 0, kMaximum[column - 5], this, column, "");
    return CMidiMetaEvent::MakeParam(column);
}

bool CMidiMetaSMPTE::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    const int column = param ? param->GetColumn() : -1;
    std::int32_t value = 0;
    if (column < 5 || column > 9 || !NumberOf(param, column, value))
        return CMidiMetaEvent::ApplyParam(transaction, param);
    // The operation and the chunk take the five values together, so the current ones are copied
    // and one is replaced: column 6 changes index 1, the minutes.
    std::vector<std::uint8_t> values = GetValues();
    values[static_cast<std::size_t>(column - 5)] = static_cast<std::uint8_t>(value);
    ly::EditScope scope(transaction, 44150);
    ChangeValues(transaction, values);
    return true;
}

void CMidiMetaSMPTE::ChangeValues(CEditTransaction& transaction, const std::vector<std::uint8_t>& values) {
    if (values == GetValues()) return;
    if (ChangeThroughChunk(*this, transaction, [&] { SetValues(values); })) return;
    transaction.Add(std::make_unique<COpMidiSMPTEChg>(this, values));
}

void CMidiMetaSMPTE::RecordValues(CEditTransaction& transaction) {
    transaction.Add(std::make_unique<COpMidiSMPTEChg>(this, GetValues()));
}

CMidiTrackEvent* CMidiMetaSMPTE::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                            std::int32_t offset) {
    return InsertSMPTEOffsetEvent(transaction, measure, offset, GetValues());
}

// ---------------------------------------------------------------- texts

std::string CMidiMetaText::GetColumnTitle(int column) const { return CMidiMetaEvent::GetColumnTitle(column); }

std::string CMidiMetaText::GetColumnText(int column, int mode) const {
    return column == 5 ? GetText() : CMidiMetaEvent::GetColumnText(column, mode);
}

CMidiParam* CMidiMetaText::MakeParam(int column) {
    if (column == 5) return new CMidiStringParam(GetText(), this, 5, "");
    return CMidiMetaEvent::MakeParam(column);
}

bool CMidiMetaText::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    auto* text = dynamic_cast<CMidiStringParam*>(param);
    if (!text || param->GetColumn() != 5) return CMidiMetaEvent::ApplyParam(transaction, param);
    // An unchanged text is reported as false, whereas the numeric and hex kinds answer true for an
    // unchanged value. No edit scope is opened for it.
    if (text->GetValue() == GetText()) return false;
    ly::EditScope scope(transaction, 44126);
    ChangeText(transaction, text->GetValue());
    return true;
}

// Three routes, tried in order: a meta chunk takes the new bytes, a lyric on a score slice becomes
// its syllable, and an event with neither changes by an operation.
void CMidiMetaText::ChangeText(CEditTransaction& transaction, const std::string& text) {
    if (ChangeThroughChunk(*this, transaction, [&] { SetText(text); })) return;
    // A lyric of the score becomes the slice's syllable, which renders the event again.
    if (auto* lyrics = dynamic_cast<ly::ISliceLyrics*>(GetPeer()); lyrics && GetMetaType() == kMetaLyric) {
        SetScoreSyllable(transaction, *lyrics, text);
        return;
    }
    transaction.Add(std::make_unique<COpMidiTextChg>(this, text));
}

void CMidiMetaText::RecordValues(CEditTransaction& transaction) {
    transaction.Add(std::make_unique<COpMidiTextChg>(this, GetText()));
}

CMidiTrackEvent* CMidiMetaText::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                           std::int32_t offset) {
    // A lyric has its own insert function because in a linked measure it belongs to a slice of the
    // score, not to a meta chunk.
    if (GetMetaType() == kMetaLyric) return InsertLyricEvent(transaction, measure, offset, GetText());
    return InsertMetaTextEvent(transaction, measure, offset, GetMetaType(), GetText());
}

// If the track stands for a staff, the staff is renamed in the same transaction, with the text
// passed for both of the operation's strings. The event's own text changes in either case, so the
// two stay equal.
void CMidiTrackNameText::ChangeText(CEditTransaction& transaction, const std::string& text) {
    CMidiTrack* track = GetTrack();
    if (auto* staff = track ? dynamic_cast<CStaff*>(track->GetPeer()) : nullptr)
        transaction.Add(std::make_unique<COpStaffNameAbbr>(staff, text, text));
    CMidiMetaText::ChangeText(transaction, text);
}

// A bound instrument supplies the name; the text stored in the event shows only when no instrument
// is bound.
std::string CMidiInstrumentNameText::GetText() const {
    return instrument_ ? instrument_->GetName() : CMidiMetaText::GetText();
}

// Renames the bound instrument as well. Without that GetText would go on returning the old name.
void CMidiInstrumentNameText::SetText(const std::string& text) {
    CMidiMetaText::SetText(text);
    if (instrument_) instrument_->SetName(text);
}

// With an instrument bound, two events are written: a channel prefix, then the name after a delta
// time of 0. Channel 9 and the name "Bass" give FF 20 01 09, 00, FF 04 04 and the four letters.
// The delta is needed here because the second event follows within this one call.
bool CMidiInstrumentNameText::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const {
    if (!instrument_) return CMidiMetaText::WriteToBuffer(buffer, mode);
    const std::string name = ly::Utf8ToCp1252(GetText());
    return buffer.PutByte(0xFF) && buffer.PutByte(0x20) && buffer.PutByte(1) &&
           buffer.PutByte(static_cast<std::uint8_t>(instrument_->GetChannel())) && buffer.WriteVarLen(0) &&
           buffer.PutByte(0xFF) && buffer.PutByte(kMetaInstrumentName) &&
           buffer.WriteVarLen(static_cast<std::int32_t>(name.size())) &&
           buffer.WriteBytes(static_cast<std::int32_t>(name.size()),
                             reinterpret_cast<const std::uint8_t*>(name.data()));
}

std::vector<std::uint8_t> CMidiInstrumentNameText::SaveToBytes() const {
    // The name itself, not the channel prefix in front of it.
    return EncodeMetaText(GetText());
}

// Without an undo list the binding changes at once; otherwise an operation does it, so that it can
// be taken back.
void CMidiInstrumentNameText::ChangeInstrument(CEditTransaction& transaction, CMidiInstrument* instrument) {
    if (instrument == instrument_) return;
    if (!transaction.HasUndoList()) {
        instrument_ = instrument;
        return;
    }
    transaction.Add(std::make_unique<COpMidiTextInstrChg>(this, instrument));
}

void CMidiInstrumentNameText::Delete(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, 44182);
    // The text is recorded while the instrument is still bound, because GetText then gives the
    // instrument's name; after the next step it would give the text stored in the event. Undo goes
    // the other way: event, binding, text.
    RecordValues(transaction);
    ChangeInstrument(transaction, nullptr);
    CMidiTrackEvent::Delete(transaction);
}

// The copy is bound to the same instrument and takes its name from there, so no text is passed.
CMidiTrackEvent* CMidiInstrumentNameText::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                                     std::int32_t offset) {
    return InsertInstrumentNameEvent(transaction, measure, offset, instrument_);
}

COpMidiTextInstrChg::COpMidiTextInstrChg(CMidiInstrumentNameText* event, CMidiInstrument* instrument)
    : CMidiEventOperation(event) {
    // Both instruments are remembered by id and not by pointer, and Execute looks the new one up
    // again. The operation thus holds no pointer to an instrument that may be deleted in the
    // meantime. The None flags tell a missing instrument apart from an id.
    if (CMidiInstrument* old = event ? event->GetBoundInstrument() : nullptr) {
        oldId_ = old->GetObjectId();
        oldNone_ = false;
    }
    if (instrument) {
        newId_ = instrument->GetObjectId();
        newNone_ = false;
    }
}

// Swaps old and new and copies the path to the event, so the inverse finds the same event and
// restores the earlier binding.
std::unique_ptr<COperation> COpMidiTextInstrChg::CreateInverse() {
    std::unique_ptr<COpMidiTextInstrChg> inverse(new COpMidiTextInstrChg());
    inverse->CopyPathFrom(*this);
    inverse->oldId_ = newId_;
    inverse->oldNone_ = newNone_;
    inverse->newId_ = oldId_;
    inverse->newNone_ = oldNone_;
    return inverse;
}

bool COpMidiTextInstrChg::Execute() {
    auto* event = Event<CMidiInstrumentNameText>();
    if (!event) return false;
    CMidi* midi = ResolvedMidi();
    CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    // The event is unbound if the operation says so, and also if the document offers no list to
    // look the id up in.
    event->SetInstrument(newNone_ || !list ? nullptr : list->FindById(newId_));
    return true;
}

// ---------------------------------------------------------------- key signature

std::string CMidiMetaKeySignature::GetColumnTitle(int column) const {
    if (column == 5) return MidiString(25013);
    if (column == 6) return MidiString(25014);
    return CMidiMetaEvent::GetColumnTitle(column);
}

std::string CMidiMetaKeySignature::GetColumnText(int column, int mode) const {
    // The parameter wants an event it could change, hence the cast; here it is a temporary used
    // for its text alone, and the event is left as it is.
    if (column == 5) return CMidiKeySignatureParam(const_cast<CMidiMetaKeySignature*>(this), 5, "").Format();
    if (column == 6) return CMidiTonalityParam(const_cast<CMidiMetaKeySignature*>(this), 6, "").Format();
    return CMidiMetaEvent::GetColumnText(column, mode);
}

CMidiParam* CMidiMetaKeySignature::MakeParam(int column) {
    if (column == 5) return new CMidiKeySignatureParam(this, 5, "");
    if (column == 6) return new CMidiTonalityParam(this, 6, "");
    // No editor is offered for this column while the score is linked; CMidiTimeSignature does the
    // same.
    if (column == 2 && InScoreLinkedColumn(*this)) return nullptr;
    return CMidiMetaEvent::MakeParam(column);
}

// Column 5 changes the key and column 6 the mode. Each keeps the other value, since its Change
// method passes the present one along.
bool CMidiMetaKeySignature::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    std::int32_t value = 0;
    if (NumberOf(param, 5, value)) {
        ly::EditScope scope(transaction, 44069);
        ChangeKey(transaction, value);
        return true;
    }
    if (NumberOf(param, 6, value)) {
        ly::EditScope scope(transaction, 44069);
        ChangeMode(transaction, value);
        return true;
    }
    return CMidiMetaEvent::ApplyParam(transaction, param);
}

namespace {

// A linked measure's key goes to its score measure, whose key signature brings the event along.
bool SetScoreKey(CEditTransaction& transaction, const CMidiMeasure& measure, std::int32_t key) {
    CMeasure* score = measure.GetMeasure();
    if (!score) return false;
    // The score takes the number of accidentals and their kind apart: a key of -3 becomes 3 with
    // 32, a key of 2 becomes 2 with 128, and 0 goes with 32.
    score->SetKeySignature(transaction, key < 0 ? -key : key, key > 0 ? 128 : 32, false);
    return true;
}

}  // namespace

void CMidiMetaKeySignature::ChangeKey(CEditTransaction& transaction, std::int32_t key) {
    if (key == key_ || !GetMeasure()) return;
    // In a linked measure the score side makes the whole change, so no operation is added for the
    // event itself.
    if (SetScoreKey(transaction, *GetMeasure(), key)) return;
    transaction.Add(std::make_unique<COpMidiKeySignatureChg>(this, MidiKeyValue{key, mode_}));
}

// The mode is not handed to the score, so it changes by an operation on the event even in a linked
// measure.
void CMidiMetaKeySignature::ChangeMode(CEditTransaction& transaction, std::int32_t mode) {
    if (mode == mode_ || !GetMeasure()) return;
    transaction.Add(std::make_unique<COpMidiKeySignatureChg>(this, MidiKeyValue{key_, mode}));
}

void CMidiMetaKeySignature::ChangeKeyAndMode(CEditTransaction& transaction, std::int32_t key,
                                             std::int32_t mode) {
    if ((key == key_ && mode == mode_) || !GetMeasure()) return;
    // The result is not needed: the score is given the key but not the mode, so the operation
    // below is added in both cases and sets the two together.
    SetScoreKey(transaction, *GetMeasure(), key);
    transaction.Add(std::make_unique<COpMidiKeySignatureChg>(this, MidiKeyValue{key, mode}));
}

void CMidiMetaKeySignature::RecordValues(CEditTransaction& transaction) {
    transaction.Add(std::make_unique<COpMidiKeySignatureChg>(this, MidiKeyValue{key_, mode_}));
}

CMidiTrackEvent* CMidiMetaKeySignature::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                                   std::int32_t offset) {
    return InsertKeySignatureEvent(transaction, measure, offset, key_, mode_);
}

// ---------------------------------------------------------------- tempo

std::string CMidiTempo::GetColumnTitle(int column) const {
    return column == 5 ? MidiString(25020) : CMidiMetaEvent::GetColumnTitle(column);
}

std::string CMidiTempo::GetColumnText(int column, int mode) const {
    return column == 5 ? Number(GetBpm()) : CMidiMetaEvent::GetColumnText(column, mode);
}

CMidiParam* CMidiTempo::MakeParam(int column) {
    if (column == 5) return new CMidiNumericBoundParam(GetBpm(), 1, 16777215, this, 5, "");
    return CMidiMetaEvent::MakeParam(column);
}

bool CMidiTempo::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    std::int32_t bpm = 0;
    if (!NumberOf(param, 5, bpm)) return CMidiMetaEvent::ApplyParam(transaction, param);
    // A rate whose microseconds come out as 0 is refused.
    if (bpm < 1 || 60000000 / bpm < 1) return false;
    ly::EditScope scope(transaction, 44111);
    // The edited rate turns into microseconds here: 120 gives 500000.
    ChangeTempo(transaction, 60000000 / bpm);
    return true;
}

void CMidiTempo::ChangeTempo(CEditTransaction& transaction, std::int32_t microseconds) {
    if (microseconds == microseconds_) return;
    // A tempo of the score changes on the score side, which renders the event again; a rate of
    // none is refused there.
    const std::int32_t quarterBpm = TempoMicrosecondsToBpm(microseconds);
    // The score works with whole quarters a minute, so a value passing this way is rounded down:
    // 700000 microseconds become 85.
    if (auto* source = dynamic_cast<ITempoChange*>(GetPeer())) {
        if (quarterBpm > 0) source->SetQuarterBpm(transaction, quarterBpm);
        return;
    }
    CMidi* midi = GetMidi();
    // The document's own tempo event has no mark in the score; it stands for the score's default
    // tempo, so that is what changes.
    if (CScore* score = midi && midi->GetTempoEvent() == this ? midi->GetScore() : nullptr) {
        if (quarterBpm <= 0) return;
        std::int32_t unit = 0, dots = 0, bpm = 0;
        // Reads the note value and dots of the default tempo so that they stay as they are and
        // just the rate changes.
        score->GetDefaultTempo(unit, dots, bpm);
        // The default tempo counts its own note value and not quarters: 120 quarters a minute are
        // 60 half notes. The lower limit of 1 keeps a slow rate from being rounded to 0.
        score->SetDefaultTempo(transaction, unit, dots,
                               std::max(ly::QuarterRateToNoteValueRate(quarterBpm, unit, dots), 1));
        return;
    }
    transaction.Add(std::make_unique<COpMidiTempoChg>(this, microseconds));
}

// A tempo with a mark in the score is moved by moving that mark, so the two stay at the same
// place; one without is moved by the base.
void CMidiTempo::ChangeTime(CEditTransaction& transaction, std::int32_t tick) {
    auto* source = dynamic_cast<ITempoChange*>(GetPeer());
    CMidiPart* part = GetPart();
    if (!source || !part) {
        CMidiMetaEvent::ChangeTime(transaction, tick);
        return;
    }
    if (!GetMeasure() || tick == GetTick()) return;
    // No column before the tick: the mark stays.
    CMidiSystem* column = part->FindSystemAt(tick, false);
    // Refuses a column that starts after the tick, as the offset passed below would be negative.
    if (!column || column->GetStartTick() > tick) return;
    // The score wants a time within the bar: for tick 2000 in a column that starts at 1920, the 80
    // ticks past its start are converted.
    source->MoveToMidiSystem(transaction, column, column->TicksToScoreTime(tick - column->GetStartTick()));
}

void CMidiTempo::RecordValues(CEditTransaction& transaction) {
    transaction.Add(std::make_unique<COpMidiTempoChg>(this, microseconds_));
}

CMidiTrackEvent* CMidiTempo::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                        std::int32_t offset) {
    return InsertTempoEvent(transaction, measure, offset, microseconds_);
}

// ---------------------------------------------------------------- time signature

std::string CMidiTimeSignature::GetColumnTitle(int column) const {
    if (column >= 5 && column <= 8) return MidiString(static_cast<unsigned>(25022 + column - 5));
    return CMidiMetaEvent::GetColumnTitle(column);
}

std::string CMidiTimeSignature::GetColumnText(int column, int mode) const {
    const MidiTimeSignature v = GetValues();
    switch (column) {
        case 5:
            return Number(v.numerator);
        case 6:
            return Number(v.denominator);
        case 7:
            return Number(v.clocks);
        case 8:
            return Number(v.thirtySeconds);
        default:
            return CMidiMetaEvent::GetColumnText(column, mode);
    }
}

// Numerator and denominator have parameter classes of their own that take the event; the other two
// fields are single bytes in the file, hence the limits of 0 and 255.
CMidiParam* CMidiTimeSignature::MakeParam(int column) {
    const MidiTimeSignature v = GetValues();
    switch (column) {
        case 5:
            return new CMidiMetrumNumerator(this, 5, "");
        case 6:
            return new CMidiMetrumDenominator(this, 6, "");
        case 7:
            return new CMidiNumericBoundParam(v.clocks, 0, 255, this, 7, "");
        case 8:
            return new CMidiNumericBoundParam(v.thirtySeconds, 0, 255, this, 8, "");
        case 2:
            if (InScoreLinkedColumn(*this)) return nullptr;
            // An unlinked column goes on to the base, which makes the usual parameter for it.
            [[fallthrough]];
        default:
            return CMidiMetaEvent::MakeParam(column);
    }
}

bool CMidiTimeSignature::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    const int column = param ? param->GetColumn() : -1;
    std::int32_t value = 0;
    if (column < 5 || column > 8 || !NumberOf(param, column, value))
        return CMidiMetaEvent::ApplyParam(transaction, param);
    MidiTimeSignature v = GetValues();
    // The order must match columns 5 to 8, since the column number picks the field: column 6 is
    // index 1, the denominator. The other three keep the values read from the column.
    std::int32_t* fields[] = {&v.numerator, &v.denominator, &v.clocks, &v.thirtySeconds};
    *fields[column - 5] = value;
    ly::EditScope scope(transaction, 44068);
    ChangeValues(transaction, v);
    return true;
}

void CMidiTimeSignature::ChangeValues(CEditTransaction& transaction, const MidiTimeSignature& values) {
    CMidiSystem* column = GetSystem();
    if (!column || values == column->GetTimeSignature()) return;
    // A column of a score bar takes its time signature from the bar, which updates the column.
    if (auto* bar = dynamic_cast<CSystem*>(column->GetSystemObject())) {
        bar->SetTimeSignature(transaction, values.numerator, values.denominator);
        return;
    }
    // The operation is aimed at the column and not at this event, because the column holds the
    // values.
    transaction.Add(std::make_unique<COpMidiTimeSignatureChg>(column, values));
}

CMidiTrackEvent* CMidiTimeSignature::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                                std::int32_t offset) {
    return InsertTimeSignatureEvent(transaction, measure, offset, GetValues());
}

// ================================================================ insertion

namespace {

// A linked measure takes a meta event as a meta chunk of its score measure holding BYTES.
template <class Kind>
Kind* InsertMetaThroughScore(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                             std::int32_t type, const std::vector<std::uint8_t>& bytes) {
    // Needs the score measure to hold the chunk and the column to convert the offset from ticks to
    // score time; without either of them nothing is inserted.
    CMeasure* scoreMeasure = measure ? measure->GetMeasure() : nullptr;
    CMidiSystem* column = measure ? measure->GetSystem() : nullptr;
    if (!scoreMeasure || !column) return nullptr;
    const std::uint32_t id = transaction.NextObjectId();
    ly::EditScope scope(transaction, 44181);
    CMetaEvChunk* chunk =
        InsertMetaEvChunk(transaction, scoreMeasure, id, type, column->TicksToScoreTime(offset), bytes);
    // The chunk brings its own event, and that peer is the result. It is null if it is not of the
    // class asked for.
    return chunk ? dynamic_cast<Kind*>(chunk->GetPeer()) : nullptr;
}

// Looks at the measure's own link. Tempo, time and key signatures ask the column instead, since
// they hang on the bar and not on one staff alone.
bool Linked(const CMidiMeasure* measure) { return measure && measure->GetMeasure(); }

// The syllable TEXT on the first lyric line of the score measure's slice at OFFSET (made when there
// is none): a trailing blank ends a word, any other syllable goes on with a hyphen. The slice's
// lyric event, or null.
CMidiLyricText* InsertLyricThroughScore(CEditTransaction& transaction, CMidiMeasure& measure,
                                        std::int32_t offset, const std::string& text) {
    CMeasure* scoreMeasure = measure.GetMeasure();
    CMidiSystem* column = measure.GetSystem();
    if (!scoreMeasure || !column) return nullptr;
    const std::int32_t time = column->TicksToScoreTime(offset);
    CMeasureChunk* slice = nullptr;
    // Uses the slice that already starts at this time, so the syllable joins the notes there.
    // Grace slices are passed over, as they can share the time with the main one.
    for (CMeasureChunk* chunk : scoreMeasure->GetChunks())
        if (const ly::IVerticalEventChunk* v = chunk->AsVerticalEvent();
            v && !v->IsGraceSlice() && v->GetStartTime() == time) {
            slice = chunk;
            break;
        }
    // A slice is made only if none was found. Without the factory service it stays null, the cast
    // below gives null too, and no lyric is inserted.
    if (!slice)
        if (ly::INewSymbolFactory* factory = ly::GetService<ly::NewSymbolFactoryService>())
            slice = factory->InsertSlice(transaction, scoreMeasure, scoreMeasure->TimeToPosition(time), time);
    auto* lyrics = dynamic_cast<ly::ISliceLyrics*>(slice);
    if (!lyrics) return nullptr;
    SetScoreSyllable(transaction, *lyrics, text);
    // The event is fetched after the syllable is set, because setting it is what renders the
    // event.
    return dynamic_cast<CMidiLyricText*>(slice->GetPeer());
}

// A hidden metronome mark at OFFSET of the column's bar, in its first measure that is not on an
// ossia staff; the mark's tempo event, or null.
CMidiTempo* InsertTempoThroughScore(CEditTransaction& transaction, CMidiSystem& column, std::int32_t offset,
                                    std::int32_t microseconds) {
    auto* bar = dynamic_cast<CSystem*>(column.GetSystemObject());
    ly::INewSymbolFactory* factory = ly::GetService<ly::NewSymbolFactoryService>();
    const std::int32_t quarterBpm = TempoMicrosecondsToBpm(microseconds);
    // A rate of 0, which comes from microseconds of 0 or less or above 60000000, is turned away
    // before anything is inserted.
    if (!bar || !factory || quarterBpm <= 0) return nullptr;
    CMeasure* measure = nullptr;
    for (CMeasure* m : bar->GetMeasures())
        if (m && m->GetStaff() && m->GetStaff()->GetOssiaKind() == CStaff::kNormal) {
            measure = m;
            break;
        }
    if (!measure) return nullptr;
    ly::EditScope scope(transaction, 44181);
    // Converts twice: the tick offset to a time in the bar, then that time to a horizontal
    // position in the chosen measure.
    const std::int32_t position = measure->TimeToPosition(column.TicksToScoreTime(offset));
    CMeasureChunk* mark = factory->InsertHiddenTempoMark(transaction, measure, position,
                                                         transaction.NextObjectId(), quarterBpm);
    return mark ? dynamic_cast<CMidiTempo*>(mark->GetPeer()) : nullptr;
}

}  // namespace

CMidiMetaData* InsertMetaDataEvent(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                                   std::int32_t type, const std::vector<std::uint8_t>& bytes) {
    if (Linked(measure))
        return InsertMetaThroughScore<CMidiMetaData>(transaction, measure, offset, type, bytes);
    ly::EditScope scope(transaction, 44181);
    // The bare event goes in first and then gets its bytes through ChangeData, so both steps are
    // recorded and undo covers the two together.
    auto* e = InsertBare<CMidiMetaData>(transaction, measure, offset, type);
    if (e) e->ChangeData(transaction, bytes);
    return e;
}

CMidiMetaNumber* InsertMetaNumberEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                       std::int32_t offset, std::int32_t type, std::uint32_t value) {
    if (Linked(measure)) {
        // A throwaway event with id 0 that enters no measure; it serves to encode the value with
        // the width that belongs to the type.
        CMidiMetaNumber scratch(0, 0, type);
        scratch.SetValue(value);
        return InsertMetaThroughScore<CMidiMetaNumber>(transaction, measure, offset, type,
                                                       scratch.SaveToBytes());
    }
    ly::EditScope scope(transaction, 44181);
    auto* e = InsertBare<CMidiMetaNumber>(transaction, measure, offset, type);
    if (e) e->ChangeValue(transaction, value);
    return e;
}

CMidiMetaSMPTE* InsertSMPTEOffsetEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                       std::int32_t offset, const std::vector<std::uint8_t>& values) {
    if (Linked(measure)) {
        // Encodes through a throwaway event as well, whose SetValues brings the payload to exactly
        // five bytes.
        CMidiMetaSMPTE scratch(0);
        scratch.SetValues(values);
        return InsertMetaThroughScore<CMidiMetaSMPTE>(transaction, measure, offset, kMetaSMPTEOffset,
                                                      scratch.SaveToBytes());
    }
    ly::EditScope scope(transaction, 44181);
    auto* e = InsertBare<CMidiMetaSMPTE>(transaction, measure, offset, kMetaSMPTEOffset);
    if (e) e->ChangeValues(transaction, values);
    return e;
}

CMidiMetaText* InsertMetaTextEvent(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                                   std::int32_t type, const std::string& text) {
    if (Linked(measure))
        return InsertMetaThroughScore<CMidiMetaText>(transaction, measure, offset, type,
                                                     EncodeMetaText(text));
    ly::EditScope scope(transaction, 44181);
    auto* e = InsertBare<CMidiMetaText>(transaction, measure, offset, type);
    // Skips the change if the event already shows this text, as a bare event does for an empty
    // one, so no needless operation is added.
    if (e && e->GetText() != text) e->ChangeText(transaction, text);
    return e;
}

// Has no branch for linked measures: the event is inserted bare and then bound, because the
// instrument and not a chunk carries its name.
CMidiInstrumentNameText* InsertInstrumentNameEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                                   std::int32_t offset, CMidiInstrument* instrument) {
    ly::EditScope scope(transaction, 44181);
    auto* e = InsertBare<CMidiInstrumentNameText>(transaction, measure, offset, kMetaInstrumentName);
    if (e) e->ChangeInstrument(transaction, instrument);
    return e;
}

CMidiLyricText* InsertLyricEvent(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                                 const std::string& text) {
    // The syllable goes to the first lyric line of the slice at this offset, and the event
    // returned is the one the slice brings along.
    if (Linked(measure)) {
        ly::EditScope scope(transaction, 44181);
        return InsertLyricThroughScore(transaction, *measure, offset, text);
    }
    ly::EditScope scope(transaction, 44181);
    auto* e = InsertBare<CMidiLyricText>(transaction, measure, offset, kMetaLyric);
    if (e && e->GetText() != text) e->ChangeText(transaction, text);
    return e;
}

CMidiTempo* InsertTempoEvent(CEditTransaction& transaction, CMidiMeasure* measure, std::int32_t offset,
                             std::int32_t microseconds) {
    // Asks whether the column is linked, not the measure passed, because a tempo holds for all
    // tracks. The mark is then placed in a measure of the column's bar.
    if (measure && measure->GetSystem() && measure->GetSystem()->IsLinked())
        return InsertTempoThroughScore(transaction, *measure->GetSystem(), offset, microseconds);
    ly::EditScope scope(transaction, 44181);
    auto* e = InsertBare<CMidiTempo>(transaction, measure, offset, kMetaTempo);
    if (e) e->ChangeTempo(transaction, microseconds);
    return e;
}

CMidiTimeSignature* InsertTimeSignatureEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                             std::int32_t offset, const MidiTimeSignature& values) {
    // A column of a score bar changes its time signature through the bar.
    if (measure && measure->GetSystem() && measure->GetSystem()->IsLinked())
        return measure->GetSystem()->SetTimeSignatureUndoable(transaction, values);
    ly::EditScope scope(transaction, 44181);
    auto* e = InsertBare<CMidiTimeSignature>(transaction, measure, offset, kMetaTimeSignature);
    // The event has its column by now, so the values go there. If the column already has this
    // signature, no further operation is added.
    if (e) e->ChangeValues(transaction, values);
    return e;
}

CMidiMetaKeySignature* InsertKeySignatureEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                               std::int32_t offset, std::int32_t key, std::int32_t mode) {
    // In a linked column the key belongs to the score measure. A measure without one gets no
    // event, and the result is null.
    if (measure && measure->GetSystem() && measure->GetSystem()->IsLinked())
        return measure->GetMeasure() ? measure->ChangeKeySignature(transaction, key, mode) : nullptr;
    ly::EditScope scope(transaction, 44181);
    auto* e = InsertBare<CMidiMetaKeySignature>(transaction, measure, offset, kMetaKeySignature);
    // Key and mode are set in one call, so a single operation holds both.
    if (e) e->ChangeKeyAndMode(transaction, key, mode);
    return e;
}
