/*
 * Holds the channel messages of a MIDI track (channel and key pressure, controllers, pitch bend,
 * program changes): their values, their bytes, their editing and their insertion. The shared base
 * binds an event to an instrument, which supplies the channel and port of its status, and keeps
 * the user counts of instrument and track in step. A value edit first looks for a score chunk or
 * control source behind the event and goes there; otherwise it adds an operation to the
 * transaction. Column edits run from MakeParam through ApplyParam to a Change method, and a column
 * that a class does not handle passes to its base.
 */
#include "midi/model/channelevents.h"

#include <algorithm>

#include "midi/model/instruments.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midi_ops.h"
#include "midi/model/midifilebuffer.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/params.h"
#include "operations/edit_transaction.h"
#include "platform/cstring.h"
#include "score/chunk.h"
#include "score/measure.h"
#include "score/midi_instrument.h"
#include "score/midichunks.h"
#include "score/symbol_seams.h"

std::int32_t Clamp7Bit(std::int32_t value) { return std::clamp(value, 0, 127); }

// The sum is formed in 64 bits so that an extreme transposition cannot overflow before it is
// limited. Key 120 raised by 12 gives 132 and ends at 127; key 5 lowered by 12 ends at 0.
std::int32_t TransposedKey(std::int32_t key, std::int32_t transposition) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(key) + transposition, 0, 127));
}

// The names are consecutive string resources, one per controller number: controller 7 reads string
// 20587. Limiting the number keeps the lookup inside that block of 128.
std::string FormatControllerName(int number) {
    return MidiString(static_cast<unsigned>(20580 + std::clamp(number, 0, 127)));
}

// ================================================================ CMidiEvent

CMidiEvent::~CMidiEvent() {
    // Owners detach events before destroying them; the instrument loses this user.
    if (CMidiInstrument* old = instrument_) {
        instrument_ = nullptr;
        UncountInstrumentUser(*old, dynamic_cast<CMidiNote*>(this) != nullptr);
    }
}

// Moves the event from one instrument to another and adjusts two sets of counts: the users of the
// instrument itself, and the uses the track keeps for it. Notes are counted apart from other
// events, so NOTE must have the same value when an instrument is bound and when it is released. A
// null INSTRUMENT only releases the old one.
void CMidiEvent::BindInstrument(CMidiInstrument* instrument, bool note) {
    if (instrument == instrument_) return;
    CMidiInstrument* old = instrument_;
    // An event outside a measure has no track to inform, so only the instrument's own count
    // changes then.
    CMidiTrack* track = GetMeasure() ? GetTrack() : nullptr;
    if (old) {
        UncountInstrumentUser(*old, note);
        if (track) {
            if (note)
                track->RemoveNoteInstrumentUse(old);
            else
                track->RemoveInstrumentUse(old);
        }
    }
    // The member changes after the old instrument has been released and before the new one is
    // counted.
    instrument_ = instrument;
    if (instrument) {
        CountInstrumentUser(*instrument, note);
        if (track) {
            if (note)
                track->AddNoteInstrumentUse(instrument);
            else
                track->AddInstrumentUse(instrument);
        }
    }
}

// For events other than notes, since it binds with the note flag off. The instrument list is
// validated after the counts have changed, and only when the event already belongs to a CMidi.
void CMidiEvent::SetInstrument(CMidiInstrument* instrument) {
    if (instrument == instrument_) return;
    BindInstrument(instrument, false);
    if (CMidi* midi = GetMidi()) midi->ValidateInstruments();
}

// A voice from 0 to 3 of the score chunk behind the event comes first. With no chunk, or a voice
// outside that range, the instrument's channel is used, and -1 means that there is no instrument
// either.
int CMidiEvent::GetVoiceOrChannel() const {
    if (auto* chunk = dynamic_cast<const CChunk*>(GetPeer())) {
        const int voice = chunk->GetVoice();
        if (voice >= 0 && voice <= 3) return voice;
    }
    return instrument_ ? instrument_->GetChannel() : -1;
}

// Adds the channel to the low four bits of the status and the port to bits 24 and up. A controller
// status 0xB0 on channel 3 and port 1 becomes 0x010000B3; writing it as a byte drops the port and
// leaves 0xB3. N makes no difference here.
std::int32_t CMidiEvent::GetStatus(int n) const {
    const std::int32_t status = GetStatusField();
    if (!instrument_) return status;
    return status | (instrument_->GetChannel() & 0x0F) | (instrument_->GetPort() << 24);
}

std::string CMidiEvent::GetColumnText(int column, int mode) const {
    if (column == 1) {
        CString text;
        // Voices and channels count from 0 inside and from 1 on display, so channel 9 shows as 10.
        // An event with neither has -1 and shows 0.
        text.Format("%d", GetVoiceOrChannel() + 1);
        return text;
    }
    return CMidiTrackEvent::GetColumnText(column, mode);
}

void CMidiEvent::ChangeChannel(CEditTransaction& transaction, int channel) {
    auto op = std::make_unique<COpMidiEventChanChg>(this, channel);
    transaction.Add(std::move(op));
}

// Without an undo list the instrument is set at once and no operation is made. Setting the
// instrument the event already has adds nothing to the transaction.
void CMidiEvent::ChangeInstrument(CEditTransaction& transaction, CMidiInstrument* instrument) {
    if (instrument == instrument_) return;
    if (!transaction.HasUndoList()) {
        SetMidiEventInstrumentDirect(this, instrument);
        return;
    }
    transaction.Add(std::make_unique<COpMidiEventInstrChg>(this, instrument));
}

// Asks the part the event is in now for its instrument with the same channel and port, and changes
// over if that is a different object. When the part offers none, the event keeps the instrument it
// has.
void CMidiEvent::RebindInstrument(CEditTransaction& transaction) {
    CMidiPart* part = GetPart();
    if (!part || !instrument_) return;
    CMidiInstrument* found =
        part->GetInstrumentForEvent(this, instrument_->GetChannel(), instrument_->GetPort());
    if (found && found != instrument_) ChangeInstrument(transaction, found);
}

void CMidiEvent::Delete(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, 44182);
    // The event of a MIDI chunk goes with its chunk.
    if (auto* chunk = dynamic_cast<CMidiChunk*>(GetPeer())) {
        chunk->Delete(transaction);
        return;
    }
    // The operations for the values and the instrument take this event as it stands, so they enter
    // the transaction before the base class removes it. The scope keeps all of them in one group.
    RecordValues(transaction);
    ChangeInstrument(transaction, nullptr);
    CMidiTrackEvent::Delete(transaction);
}

// Writes three-byte messages only; channel pressure and program change have a single data byte and
// write themselves. The time before the first message is not written here, but each further
// message needs its own delta time, which is 0 because it sounds together with the first. Every
// message carries its full status byte. A failed write stops at once and returns false.
bool CMidiEvent::WriteMessages(CMidiFileBuffer& buffer) const {
    for (int n = 1; n <= GetMessageCount(); ++n) {
        if (n > 1 && !buffer.WriteVarLen(0)) return false;
        const std::uint32_t message = GetMessage(n);
        if (!buffer.PutByte(std::uint8_t(message)) || !buffer.PutByte(std::uint8_t(message >> 8)) ||
            !buffer.PutByte(std::uint8_t(message >> 16)))
            return false;
    }
    return true;
}

namespace {

// Puts the status in the low byte, the data bytes in the next two, and leaves a port in bits 24
// and up untouched. Status 0x010000A3 with data 60 and 64 gives 0x01403CA3. Masking to 7 bits
// keeps a data value from spilling into its neighbour.
std::uint32_t Pack(std::int32_t status, std::int32_t data1, std::int32_t data2) {
    return static_cast<std::uint32_t>(status) | (static_cast<std::uint32_t>(data1 & 0x7F) << 8) |
           (static_cast<std::uint32_t>(data2 & 0x7F) << 16);
}

// Reads one data byte; -1 at the end of the buffer.
int DataByte(CMidiFileBuffer& buffer) { return buffer.GetByte(); }

}  // namespace

// ================================================================ channel pressure

CMidiChannelPressure::CMidiChannelPressure(std::int32_t id) : CMidiEvent(id) {
    SetStatusField(kStatusChannelPressure);
}

// The copy keeps the object id, both times, the instrument and the value, but not the link to a
// score chunk. SetInstrument also counts the copy as a user of the instrument.
CMidiTrackEvent* CMidiChannelPressure::Clone() const {
    auto* copy = new CMidiChannelPressure(GetObjectId());
    copy->SetTimes(GetOffset(), GetWrittenOffset());
    copy->SetInstrument(GetInstrument());
    copy->pressure_ = pressure_;
    return copy;
}

std::uint32_t CMidiChannelPressure::GetMessage(int n) const { return Pack(GetStatus(1), pressure_, 0); }

// This message has one data byte, so it writes two bytes itself; WriteMessages would add a third.
bool CMidiChannelPressure::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const {
    return buffer.PutByte(std::uint8_t(GetStatus(1))) && buffer.PutByte(std::uint8_t(pressure_));
}

// The status byte has been consumed before this is called; only the data byte is read. At the end
// of the buffer the old value stays and false is returned.
bool CMidiChannelPressure::ReadData(CMidiFileBuffer& buffer) {
    const int b = DataByte(buffer);
    if (b < 0) return false;
    pressure_ = b & 0x7F;
    return true;
}

// A chunk of the score owns the value when there is one, so the edit goes to the chunk and not to
// the event. An unchanged value adds no operation.
void CMidiChannelPressure::ChangePressure(CEditTransaction& transaction, std::int32_t pressure) {
    if (pressure == pressure_) return;
    if (auto* chunk = dynamic_cast<CChanPressureChunk*>(GetPeer()))
        return chunk->SetValue(transaction, pressure);
    transaction.Add(std::make_unique<COpMidiChannelPressureChg>(this, pressure));
}

// Adds an operation whose new value is the present one. ChangePressure cannot serve for this,
// because it returns early when the value does not change. Delete calls it before the event goes.
void CMidiChannelPressure::RecordValues(CEditTransaction& transaction) {
    transaction.Add(std::make_unique<COpMidiChannelPressureChg>(this, pressure_));
}

// ================================================================ key pressure

CMidiKeyPressure::CMidiKeyPressure(std::int32_t id) : CMidiChannelPressure(id) {
    SetStatusField(kStatusKeyPressure);
}

CMidiTrackEvent* CMidiKeyPressure::Clone() const {
    auto* copy = new CMidiKeyPressure(GetObjectId());
    copy->SetTimes(GetOffset(), GetWrittenOffset());
    copy->SetInstrument(GetInstrument());
    copy->pressure_ = pressure_;
    copy->SetData2(key_);
    return copy;
}

void CMidiKeyPressure::SetData2(std::int32_t value) { key_ = Clamp7Bit(value); }

std::uint32_t CMidiKeyPressure::GetMessage(int n) const { return Pack(GetStatus(1), key_, pressure_); }

// The file gets the key as it sounds, shifted by the instrument's transposition and limited to 0
// to 127, while key_ keeps the untransposed key. Key 60 with a transposition of -2 is written as
// 58.
bool CMidiKeyPressure::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const {
    const std::int32_t transposition = GetInstrument() ? GetInstrument()->GetTransposition() : 0;
    return buffer.PutByte(std::uint8_t(GetStatus(1))) &&
           buffer.PutByte(std::uint8_t(TransposedKey(key_, transposition))) &&
           buffer.PutByte(std::uint8_t(pressure_));
}

bool CMidiKeyPressure::ReadData(CMidiFileBuffer& buffer) {
    // The key comes before the pressure in the message. Both bytes are read before either is
    // stored, so a buffer that ends in between leaves the event unchanged.
    const int key = DataByte(buffer);
    const int pressure = DataByte(buffer);
    if (key < 0 || pressure < 0) return false;
    key_ = Clamp7Bit(key);
    pressure_ = pressure & 0x7F;
    return true;
}

void CMidiKeyPressure::ChangeKey(CEditTransaction& transaction, std::int32_t key) {
    if (key == key_) return;
    if (auto* chunk = dynamic_cast<CKeyPressureChunk*>(GetPeer())) return chunk->SetKey(transaction, key);
    // The operation sets pressure and key together, so the present pressure is passed along to
    // keep it.
    transaction.Add(std::make_unique<COpMidiKeyPressureChg>(this, pressure_, key));
}

void CMidiKeyPressure::RecordValues(CEditTransaction& transaction) {
    transaction.Add(std::make_unique<COpMidiKeyPressureChg>(this, pressure_, key_));
}

// ================================================================ controllers

CMidiControlEvent::CMidiControlEvent(std::int32_t id) : CMidiEvent(id) { SetStatusField(kStatusController); }

CMidiControlEvent::~CMidiControlEvent() {
    sourceItem_ = -1;
    // The source holds a reference to this event and has to drop it before the event is gone.
    if (IControlChange* source = source_) source->RemoveEvent(this);
}

CMidiTrackEvent* CMidiControlEvent::Clone() const {
    auto* copy = new CMidiControlEvent(GetObjectId());
    copy->SetTimes(GetOffset(), GetWrittenOffset());
    copy->SetInstrument(GetInstrument());
    // The controller number is copied before the value, since SetValue chooses its limit by
    // Is14Bit().
    copy->controller_ = controller_;
    copy->SetValue(value_);
    copy->sendsLsb_ = sendsLsb_;
    return copy;
}

// Keeps both sides of the link in step: the old source drops the event before the new one takes
// it. With the same source only the item number changes, so the event is not added twice. A null
// SOURCE just ends the link.
void CMidiControlEvent::SetSource(IControlChange* source, int item) {
    if (source_ == source) {
        sourceItem_ = item;
        return;
    }
    if (IControlChange* old = source_) old->RemoveEvent(this);
    source_ = source;
    sourceItem_ = item;
    if (source) source->AddEvent(this, item);
}

void CMidiControlEvent::SetValue(std::int32_t value) {
    // A value out of range is limited to it, never wrapped (200 stays loud: 127).
    value_ = std::clamp(value, 0, Is14Bit() ? 0x3FFF : 0x7F);
}

// Starts a new 14-bit value from its high part and clears the low 7 bits, so SetLsb has to come
// afterwards. SetMsb(64) gives 8192, and SetLsb(1) then makes it 8193.
void CMidiControlEvent::SetMsb(std::int32_t value) { value_ = (value & 0x7F) << 7; }

void CMidiControlEvent::SetLsb(std::int32_t value) {
    if (Is14Bit()) {
        value_ = (value_ & ~0x7F) | (value & 0x7F);
        // Remembers that the low part came as a message of its own, so that GetMessageCount sends
        // it again even when it is 0.
        sendsLsb_ = true;
    } else {
        value_ = value & 0x7F;
    }
}

// The part of the value that one data byte can hold. For a 14-bit controller that is the high
// part, so 8193 gives 64; controllers 32 to 63 give their low 7 bits.
std::int32_t CMidiControlEvent::GetValue7() const {
    if (Is14Bit()) return (value_ >> 7) & 0x7F;
    if (controller_ >= 32 && controller_ <= 63) return value_ & 0x7F;
    return value_;
}

int CMidiControlEvent::GetMessageCount() const {
    // The low 7 bits of a 14-bit value go out as the partner controller, when there are any or
    // when they came as a message of their own.
    return Is14Bit() && ((value_ & 0x7F) != 0 || sendsLsb_) ? 2 : 1;
}

// Message 2 of a 14-bit controller is the low part, sent under the controller number 32 higher,
// and any other N from 0 up gives the main message. Controller 7 with the value 8193 goes out as
// controller 7 with 64, then controller 39 with 1. Callers take N from 1 to GetMessageCount().
std::uint32_t CMidiControlEvent::GetMessage(int n) const {
    if (n < 0) return 0;
    if (n == 2 && Is14Bit()) return Pack(GetStatus(1), controller_ + 32, value_ & 0x7F);
    return Pack(GetStatus(1), controller_ & 0xFF, Is14Bit() ? (value_ >> 7) & 0x7F : value_ & 0x7F);
}

bool CMidiControlEvent::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const {
    return WriteMessages(buffer);
}

bool CMidiControlEvent::ReadData(CMidiFileBuffer& buffer) {
    const int controller = DataByte(buffer);
    const int value = DataByte(buffer);
    if (controller < 0 || value < 0) return false;
    controller_ = controller & 0x7F;
    // The controller number must be stored first, because Is14Bit() decides what the byte means.
    // For a 14-bit controller it is the high part: 64 is stored as 8192, with the low part at 0.
    value_ = Is14Bit() ? (value << 7) & 0x3FFF : value & 0x7F;
    return true;
}

void CMidiControlEvent::ChangeValue(CEditTransaction& transaction, std::int32_t controller,
                                    std::int32_t value) {
    if (controller == controller_ && value == value_) return;
    if (source_) {
        // The source changes the value of the event's item; it renders the event again.
        source_->SetValue(transaction, sourceItem_, value);
        return;
    }
    transaction.Add(std::make_unique<COpMidiControlChg>(this, controller, value));
}

void CMidiControlEvent::RecordValues(CEditTransaction& transaction) {
    transaction.Add(std::make_unique<COpMidiControlChg>(this, controller_, value_));
}

// ================================================================ pitch bend

CMidiPitchBend::CMidiPitchBend(std::int32_t id) : CMidiEvent(id) { SetStatusField(kStatusPitchBend); }

CMidiTrackEvent* CMidiPitchBend::Clone() const {
    auto* copy = new CMidiPitchBend(GetObjectId());
    copy->SetTimes(GetOffset(), GetWrittenOffset());
    copy->SetInstrument(GetInstrument());
    copy->bend_ = bend_;
    return copy;
}

// The bend is stored around 0 but sent around 8192. Since 8192 is a multiple of 128, the low 7
// bits are the same with or without it. A bend of 0 gives the data bytes 0 and 64, and a bend of
// -1 gives 127 and 63.
std::uint32_t CMidiPitchBend::GetMessage(int n) const {
    return Pack(GetStatus(1), bend_ & 0x7F, ((bend_ + 8192) >> 7) & 0x7F);
}

bool CMidiPitchBend::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const { return WriteMessages(buffer); }

bool CMidiPitchBend::ReadData(CMidiFileBuffer& buffer) {
    const int lsb = DataByte(buffer);
    const int msb = DataByte(buffer);
    if (lsb < 0 || msb < 0) return false;
    // Reverses GetMessage, with the low part first in the message: the bytes 127 and 63 give 63 *
    // 128 + 127 - 8192 = -1. The result lies between -8192 and 8191.
    bend_ = (msb & 0x7F) * 128 + (lsb & 0x7F) - 8192;
    return true;
}

void CMidiPitchBend::ChangeBend(CEditTransaction& transaction, std::int32_t bend) {
    if (bend == bend_) return;
    if (auto* chunk = dynamic_cast<CPitchBendChunk*>(GetPeer())) return chunk->SetValue(transaction, bend);
    transaction.Add(std::make_unique<COpMidiPitchBendChg>(this, bend));
}

void CMidiPitchBend::RecordValues(CEditTransaction& transaction) {
    transaction.Add(std::make_unique<COpMidiPitchBendChg>(this, bend_));
}

// ================================================================ program change

CMidiProgramChange::CMidiProgramChange(std::int32_t id) : CMidiEvent(id) {
    SetStatusField(kStatusProgramChange);
}

CMidiTrackEvent* CMidiProgramChange::Clone() const {
    auto* copy = new CMidiProgramChange(GetObjectId());
    copy->SetTimes(GetOffset(), GetWrittenOffset());
    copy->SetInstrument(GetInstrument());
    // The copy stores the program in effect now as its own number, so it holds a plain value even
    // when this event takes its program from the instrument.
    copy->program_ = static_cast<std::uint8_t>(GetValue());
    return copy;
}

// The event either has its own number or, with instrumentProgram_ set, shows the effective program
// of its instrument. In the second case program_ is ignored, and an event without an instrument
// gives 0.
int CMidiProgramChange::GetValue() const {
    if (!instrumentProgram_) return program_;
    return GetInstrument() ? GetInstrument()->GetEffectiveProgram() : 0;
}

// Differs from GetValue in giving the instrument's override as it is stored, not the program that
// results from it. Operations that must put the same setting back need this form.
int CMidiProgramChange::GetStoredValue() const {
    if (instrumentProgram_ && GetInstrument()) return GetInstrument()->GetProgramOverride();
    return program_;
}

// With instrumentProgram_ set this also writes the override of the instrument, which changes the
// program for everything else that uses that instrument.
void CMidiProgramChange::SetValue(int program) {
    program_ = static_cast<std::uint8_t>(program);
    if (instrumentProgram_ && GetInstrument()) GetInstrument()->SetProgramOverride(program);
}

// The instrument alone decides here, not a chunk: its voice when it is tied to a staff, otherwise
// its channel.
int CMidiProgramChange::GetVoiceOrChannel() const {
    CMidiInstrument* instrument = GetInstrument();
    if (!instrument) return -1;
    return instrument->GetStaff() ? instrument->GetVoice() : instrument->GetChannel();
}

std::uint32_t CMidiProgramChange::GetMessage(int n) const { return Pack(GetStatus(1), GetValue(), 0); }

std::string CMidiProgramChange::GetCaption() const {
    return InstrumentProgramName(GetInstrument(), GetValue());
}

bool CMidiProgramChange::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const {
    return buffer.PutByte(std::uint8_t(GetStatus(1))) && buffer.PutByte(std::uint8_t(GetValue()));
}

bool CMidiProgramChange::ReadData(CMidiFileBuffer& buffer) {
    const int b = DataByte(buffer);
    if (b < 0) return false;
    program_ = static_cast<std::uint8_t>(b & 0x7F);
    return true;
}

// Leaves the work to the part, which updates the channels of its events together, instead of
// looking up an instrument for this event alone.
void CMidiProgramChange::RebindInstrument(CEditTransaction& transaction) {
    if (CMidiPart* part = GetPart()) part->UpdateEventChannels(transaction);
}

// Takes one of three ways: the program of the instrument, the program of the score chunk, or the
// event's own number. An event set to follow its instrument but without one stays as it is.
void CMidiProgramChange::ChangeProgram(CEditTransaction& transaction, int program) {
    if (program == GetValue()) return;
    if (instrumentProgram_) {
        if (CMidiInstrument* instrument = GetInstrument())
            ChangeInstrumentProgram(transaction, *instrument, program);
        return;
    }
    if (auto* chunk = dynamic_cast<CProgramChangeChunk*>(GetPeer()))
        return chunk->SetProgram(transaction, program);
    transaction.Add(std::make_unique<COpMidiPChChg>(this, program, instrumentProgram_));
}

void CMidiProgramChange::Delete(CEditTransaction& transaction) {
    if (dynamic_cast<CProgramChangeChunk*>(GetPeer())) return CMidiEvent::Delete(transaction);
    CMidiTrack* track = GetTrack();
    // In a linked track the program change that stands for the instrument's program cannot be
    // deleted. The test comes before the scope opens, so a refused deletion leaves no empty group
    // behind.
    if (track && track->IsLinked() && instrumentProgram_) return;
    ly::EditScope scope(transaction, 44182);
    // Takes the stored program, not the effective one, together with the flag, while the event
    // still has its instrument; the base Delete unbinds it.
    transaction.Add(std::make_unique<COpMidiPChChg>(this, GetStoredValue(), instrumentProgram_));
    CMidiEvent::Delete(transaction);
}

// ================================================================ insertion

CMidiTrackEvent* InsertMidiEventOfKind(CEditTransaction& transaction, CMidiMeasure* measure,
                                       std::int32_t offset, std::int32_t status, std::int32_t kind) {
    if (!measure) return nullptr;
    measure->SetRepeatLast(transaction, false);
    // Tempo and time signatures live in the conductor track's measure of the column.
    if (status == kStatusMeta && (kind == kMetaTempo || kind == kMetaTimeSignature) && measure->GetSystem() &&
        measure->GetSystem()->GetFirstMeasure())
        measure = measure->GetSystem()->GetFirstMeasure();
    // The id is chosen here so that the event can be found again by it after the insertion,
    // whether an operation or the direct call made it.
    const auto id = static_cast<std::int32_t>(transaction.NextObjectId());
    if (transaction.HasUndoList()) {
        auto op = std::make_unique<COpMidiEventIns>(measure, id, offset, status, kind);
        if (CMidi* midi = measure->GetPart() ? measure->GetPart()->GetMidi() : nullptr) op->SetMidi(midi);
        transaction.Add(std::move(op));
    } else {
        InsertMidiEventDirect(measure, id, offset, status, kind);
    }
    // The new event may lie beyond the present end of the track, so the end is updated before the
    // event is handed back. After a tempo or time signature this is the conductor track.
    if (CMidiTrack* track = measure->GetTrack()) track->UpdateEndOfTrack(transaction, false);
    CMidiTrackEvent* event = measure->FindEventById(id);
    // A request for a note-off is answered with a note-on event, so that is the status to expect.
    // Any other mismatch, or no event with the id, gives null; for meta events the kind has to
    // match as well.
    if (!event || event->GetStatusField() != (status == kStatusNoteOff ? kStatusNoteOn : status))
        return nullptr;
    if (status == kStatusMeta && event->GetSubType() != kind) return nullptr;
    return event;
}

namespace {

// The event a chunk inserted into a linked measure made (a controller chunk drives its first).
template <class Kind>
Kind* EventOfChunk(CMidiChunk* chunk) {
    // A refused chunk arrives as null and gives null. A controller chunk can drive several events
    // and is asked for its first; other chunks have their event as peer. An event of another kind
    // than asked for gives null too.
    if (!chunk) return nullptr;
    if (auto* control = dynamic_cast<CControlEvChunk*>(chunk))
        return dynamic_cast<Kind*>(control->GetFirstMidiEvent());
    return dynamic_cast<Kind*>(chunk->GetPeer());
}

template <class Kind, class Apply>
Kind* InsertChannelEvent(CEditTransaction& transaction, CMidiMeasure* measure, CMidiInstrument* instrument,
                         std::int32_t offset, std::int32_t status, Apply apply) {
    ly::EditScope scope(transaction, 44181);
    // The event is inserted bare and then filled in, all within one scope. A null measure or a
    // failed insertion ends here with null, before APPLY runs.
    auto* event = dynamic_cast<Kind*>(InsertMidiEventOfKind(transaction, measure, offset, status, 0));
    if (!event) return nullptr;
    // The instrument is set before APPLY, which can then work on an event that is already bound.
    event->ChangeInstrument(transaction, instrument);
    apply(*event);
    return event;
}

}  // namespace

// A linked measure takes the event as a chunk of its score measure: the voice of the
// instrument's staff link, the time in score units and a new id.
template <class Kind, class Insert>
Kind* InsertThroughScore(CEditTransaction& transaction, CMidiMeasure* measure, CMidiInstrument* instrument,
                         std::int32_t offset, Insert insert) {
    CMeasure* scoreMeasure = measure ? measure->GetMeasure() : nullptr;
    CMidiSystem* column = measure ? measure->GetSystem() : nullptr;
    if (!scoreMeasure || !column) return nullptr;
    // Without an instrument tied to a staff the voice is -1, which names no voice.
    const int voice = instrument && instrument->GetStaff() ? instrument->GetVoice() : -1;
    const std::uint32_t id = transaction.NextObjectId();
    ly::EditScope scope(transaction, 44181);
    // INSERT makes the chunk, and its MIDI event is what the caller gets back. The offset arrives
    // in ticks from the start of the column, and the column converts it to score time.
    return EventOfChunk<Kind>(insert(scoreMeasure, id, column->TicksToScoreTime(offset), voice));
}

// The link to a score measure decides the way. In a linked measure the score gets a chunk that
// brings its event along; otherwise the event is inserted directly and its value set by an
// operation. The result is null if no such event came about.
CMidiChannelPressure* InsertChannelPressureEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                                 CMidiInstrument* instrument, std::int32_t offset,
                                                 std::int32_t pressure) {
    if (measure && measure->GetMeasure())
        return InsertThroughScore<CMidiChannelPressure>(
            transaction, measure, instrument, offset,
            [&](CMeasure* m, std::uint32_t id, std::int32_t time, int voice) {
                return InsertChanPressureChunk(transaction, m, id, time, voice, pressure);
            });
    return InsertChannelEvent<CMidiChannelPressure>(
        transaction, measure, instrument, offset, kStatusChannelPressure,
        [&](CMidiChannelPressure& e) { e.ChangePressure(transaction, pressure); });
}

CMidiKeyPressure* InsertKeyPressureEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                         CMidiInstrument* instrument, std::int32_t offset,
                                         std::int32_t pressure, std::int32_t key) {
    if (measure && measure->GetMeasure())
        return InsertThroughScore<CMidiKeyPressure>(
            transaction, measure, instrument, offset,
            [&](CMeasure* m, std::uint32_t id, std::int32_t time, int voice) {
                return InsertKeyPressureChunk(transaction, m, id, time, voice, pressure, key);
            });
    return InsertChannelEvent<CMidiKeyPressure>(transaction, measure, instrument, offset, kStatusKeyPressure,
                                                [&](CMidiKeyPressure& e) {
                                                    // Pressure and key are set one after the other;
                                                    // ChangeKey passes the pressure along, so the second
                                                    // step does not undo the first.
                                                    e.ChangePressure(transaction, pressure);
                                                    e.ChangeKey(transaction, key);
                                                });
}

CMidiControlEvent* InsertControlEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                      CMidiInstrument* instrument, std::int32_t offset,
                                      std::int32_t controller, std::int32_t value) {
    if (measure && measure->GetMeasure())
        return InsertThroughScore<CMidiControlEvent>(
            transaction, measure, instrument, offset,
            [&](CMeasure* m, std::uint32_t id, std::int32_t time, int voice) {
                return InsertControlEvChunk(transaction, m, id, time, voice, controller, value);
            });
    return InsertChannelEvent<CMidiControlEvent>(
        transaction, measure, instrument, offset, kStatusController,
        [&](CMidiControlEvent& e) { e.ChangeValue(transaction, controller, value); });
}

CMidiPitchBend* InsertPitchBendEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                     CMidiInstrument* instrument, std::int32_t offset, std::int32_t bend) {
    if (measure && measure->GetMeasure())
        return InsertThroughScore<CMidiPitchBend>(
            transaction, measure, instrument, offset,
            [&](CMeasure* m, std::uint32_t id, std::int32_t time, int voice) {
                return InsertPitchBendChunk(transaction, m, id, time, voice, bend);
            });
    return InsertChannelEvent<CMidiPitchBend>(transaction, measure, instrument, offset, kStatusPitchBend,
                                              [&](CMidiPitchBend& e) { e.ChangeBend(transaction, bend); });
}

CMidiProgramChange* InsertProgramChangeEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                             CMidiInstrument* instrument, std::int32_t offset,
                                             bool instrumentProgram) {
    // With instrumentProgram set, even a linked measure takes the event directly: the program
    // belongs to the instrument, not to a chunk of the score.
    if (measure && measure->GetMeasure() && !instrumentProgram)
        return InsertThroughScore<CMidiProgramChange>(
            transaction, measure, instrument, offset,
            [&](CMeasure* m, std::uint32_t id, std::int32_t time, int voice) {
                return InsertProgramChangeChunk(transaction, m, id, time, voice, 0);
            });
    return InsertChannelEvent<CMidiProgramChange>(
        transaction, measure, instrument, offset, kStatusProgramChange, [&](CMidiProgramChange& e) {
            // An instrument's own program stays as it is stored (255 follows the staff).
            const int program = !instrument         ? 0
                                : instrumentProgram ? instrument->GetProgramOverride()
                                                    : instrument->GetEffectiveProgram();
            // The operation is added directly because it sets the flag along with the program.
            // ChangeProgram would only carry on the flag the event already has.
            transaction.Add(std::make_unique<COpMidiPChChg>(&e, program, instrumentProgram));
        });
}

// ================================================================ copies

CMidiTrackEvent* CMidiChannelPressure::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                                  std::int32_t offset) {
    return InsertChannelPressureEvent(transaction, measure, GetInstrument(), offset, pressure_);
}

CMidiTrackEvent* CMidiKeyPressure::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                              std::int32_t offset) {
    return InsertKeyPressureEvent(transaction, measure, GetInstrument(), offset, GetPressure(), key_);
}

CMidiTrackEvent* CMidiControlEvent::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                               std::int32_t offset) {
    // Passes the full stored value, so both halves of a 14-bit controller reach the copy.
    return InsertControlEvent(transaction, measure, GetInstrument(), offset, controller_, value_);
}

CMidiTrackEvent* CMidiPitchBend::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                            std::int32_t offset) {
    return InsertPitchBendEvent(transaction, measure, GetInstrument(), offset, bend_);
}

CMidiTrackEvent* CMidiProgramChange::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                                std::int32_t offset) {
    // A copy into a stand-alone MIDI measure takes its program from the instrument.
    return InsertProgramChangeEvent(transaction, measure, GetInstrument(), offset,
                                    measure && !measure->GetMeasure());
}

// ================================================================ columns

namespace {

std::string Number(std::int32_t value) {
    CString text;
    text.Format("%d", value);
    return text;
}

}  // namespace

std::string CMidiChannelPressure::GetColumnTitle(int column) const {
    return column == 5 ? MidiString(25006) : CMidiEvent::GetColumnTitle(column);
}

std::string CMidiChannelPressure::GetColumnText(int column, int mode) const {
    return column == 5 ? Number(pressure_) : CMidiEvent::GetColumnText(column, mode);
}

// Adds only the key in column 4. Column 5 comes from channel pressure, and the other columns from
// the classes below it.
std::string CMidiKeyPressure::GetColumnTitle(int column) const {
    return column == 4 ? MidiString(20718) : CMidiChannelPressure::GetColumnTitle(column);
}

std::string CMidiKeyPressure::GetColumnText(int column, int mode) const {
    return column == 4 ? FormatNoteName(key_) : CMidiChannelPressure::GetColumnText(column, mode);
}

// A 14-bit controller splits its value over columns 5 and 6, high part first, with titles of its
// own. Other controllers have just column 5.
std::string CMidiControlEvent::GetColumnTitle(int column) const {
    if (column == 5) return MidiString(Is14Bit() ? 25007 : 25009);
    if (column == 6 && Is14Bit()) return MidiString(25008);
    return CMidiEvent::GetColumnTitle(column);
}

std::string CMidiControlEvent::GetColumnText(int column, int mode) const {
    if (column == 0) return FormatControllerName(controller_);
    if (column == 5) return Number(GetValue7());
    if (column == 6 && Is14Bit()) return Number(value_ & 0x7F);
    return CMidiEvent::GetColumnText(column, mode);
}

std::string CMidiPitchBend::GetColumnTitle(int column) const {
    return column == 5 ? MidiString(25012) : CMidiEvent::GetColumnTitle(column);
}

std::string CMidiPitchBend::GetColumnText(int column, int mode) const {
    return column == 5 ? Number(bend_) : CMidiEvent::GetColumnText(column, mode);
}

std::string CMidiProgramChange::GetColumnTitle(int column) const {
    return column == 5 ? MidiString(25011) : CMidiEvent::GetColumnTitle(column);
}

std::string CMidiProgramChange::GetColumnText(int column, int mode) const {
    return column == 5 ? GetCaption() : CMidiEvent::GetColumnText(column, mode);
}

// ================================================================ parameters

namespace {

// The value of a numeric parameter of COLUMN, or false for anything else.
bool NumberOf(const CMidiParam* param, int column, std::int32_t& value) {
    // A null PARAM also ends here, because the cast gives null before its column is read. VALUE is
    // set only when true is returned.
    auto* numeric = dynamic_cast<const CMidiNumericParam*>(param);
    if (!numeric || param->GetColumn() != column) return false;
    value = numeric->GetValue();
    return true;
}

}  // namespace

// A duration chunk is tried first, since it changes its voice by a call of its own. An event
// without a suitable chunk is left alone.
void CMidiEvent::ChangeVoice(CEditTransaction& transaction, int voice) {
    if (auto* duration = dynamic_cast<ly::IDurationChunk*>(GetPeer()))
        duration->ChangePermanentVoice(transaction, voice);
    else if (auto* chunk = dynamic_cast<CMidiChunk*>(GetPeer()))
        chunk->SetVoice(transaction, voice);
}

void CMidiControlEvent::ChangeVoice(CEditTransaction& transaction, int voice) {
    // Only a controller chunk has a voice to change; dynamics and pedals drive every voice.
    if (auto* chunk = dynamic_cast<CMidiChunk*>(source_)) chunk->SetVoice(transaction, voice);
}

// The parameter holds the number counted from 0, while GetColumnText shows it counted from 1.
CMidiParam* CMidiEvent::MakeParam(int column) {
    if (column == 1) return new CMidiChannelParam(GetVoiceOrChannel(), this, 1, "");
    return CMidiTrackEvent::MakeParam(column);
}

bool CMidiEvent::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    std::int32_t value = 0;
    if (!NumberOf(param, 1, value)) return CMidiTrackEvent::ApplyParam(transaction, param);
    auto* controller = dynamic_cast<CMidiControlEvent*>(this);
    // A controller is tied to the score through its source, not only through a peer, so both are
    // checked. Column 1 then means a voice, and for events without such a tie a channel.
    const bool fromScore = GetPeer() || (controller && controller->GetSource());
    if (fromScore) {
        // The refresh joins the voice change's undo step.
        ly::EditScope scope(transaction, 44095);
        // The remainder keeps the number within the four voices: 5 becomes voice 1. The channel
        // below is treated the same way with 16.
        ChangeVoice(transaction, value % 4);
        RefreshLinkedMeasure(transaction);
    } else {
        ly::EditScope scope(transaction, 44140);
        ChangeChannel(transaction, value % 16);
    }
    return true;
}

CMidiParam* CMidiChannelPressure::MakeParam(int column) {
    if (column == 5) return new CMidiNumericBoundParam(pressure_, 0, 127, this, 5, "");
    return CMidiEvent::MakeParam(column);
}

bool CMidiChannelPressure::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    std::int32_t value = 0;
    if (!NumberOf(param, 5, value)) return CMidiEvent::ApplyParam(transaction, param);
    ly::EditScope scope(transaction, 44145);
    ChangePressure(transaction, value);
    return true;
}

CMidiParam* CMidiKeyPressure::MakeParam(int column) {
    if (column == 4) return new CMidiPitchParam(key_, this, 4, "");
    return CMidiChannelPressure::MakeParam(column);
}

// Takes the key in column 4 and hands everything else on, so that the pressure in column 5 is
// applied by the channel pressure class.
bool CMidiKeyPressure::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    std::int32_t value = 0;
    if (!NumberOf(param, 4, value)) return CMidiChannelPressure::ApplyParam(transaction, param);
    ly::EditScope scope(transaction, 44146);
    ChangeKey(transaction, value);
    return true;
}

void CMidiControlEvent::Delete(CEditTransaction& transaction) {
    // A controller of a MIDI chunk goes with its chunk.
    if (auto* chunk = dynamic_cast<CMidiChunk*>(source_)) {
        chunk->Delete(transaction);
        return;
    }
    CMidiEvent::Delete(transaction);
}

// An event with a source cannot be moved on its own, as its place comes from the source. Events
// without a source, or outside a part, move like any other track event.
void CMidiControlEvent::ChangeTime(CEditTransaction& transaction, std::int32_t tick) {
    CMidiPart* part = GetPart();
    if (!source_ || !part) return CMidiTrackEvent::ChangeTime(transaction, tick);
    if (tick == GetTick()) return;
    // The source moves the event: to the last column at or before the tick, when there is one.
    if (auto* chunk = dynamic_cast<CMidiChunk*>(source_)) {
        MoveChunkToTick(*chunk, *part, transaction, tick);
        return;
    }
    CMidiSystem* column = part->FindSystemAt(tick, false);
    if (column && column->GetStartTick() <= tick)
        source_->MoveToMidiSystem(transaction, column,
                                  column->TicksToScoreTime(tick - column->GetStartTick()));
}

CMidiParam* CMidiControlEvent::MakeParam(int column) {
    if (column == 5) return new CMidiNumericBoundParam(GetValue7(), 0, 127, this, 5, "");
    // Column 6 can be edited only for a 14-bit controller, the same rule as for its title and
    // text.
    if (column == 6 && Is14Bit()) return new CMidiNumericBoundParam(value_ & 0x7F, 0, 127, this, 6, "");
    // The name of the controller is shown but has no parameter, so it cannot be edited in place.
    if (column == 0) return nullptr;
    return CMidiEvent::MakeParam(column);
}

bool CMidiControlEvent::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    std::int32_t value = 0;
    if (NumberOf(param, 5, value)) {
        ly::EditScope scope(transaction, 44147);
        // Replaces the high part and keeps the low one: with 8193 stored, entering 100 gives 12800
        // + 1 = 12801.
        ChangeValue(transaction, controller_, Is14Bit() ? ((value << 7) & 0x3FFF) | (value_ & 0x7F) : value);
        return true;
    }
    if (Is14Bit() && NumberOf(param, 6, value)) {
        ly::EditScope scope(transaction, 44147);
        // Replaces the low part and keeps the high one: with 8193 stored, entering 5 gives 8192 +
        // 5 = 8197.
        ChangeValue(transaction, controller_, (value_ & 0x3F80) | (value & 0x7F));
        return true;
    }
    return CMidiEvent::ApplyParam(transaction, param);
}

CMidiParam* CMidiPitchBend::MakeParam(int column) {
    // The limits are the full range that two 7-bit data bytes can carry around the centre.
    if (column == 5) return new CMidiNumericBoundParam(bend_, -8192, 8191, this, 5, "");
    return CMidiEvent::MakeParam(column);
}

bool CMidiPitchBend::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    std::int32_t value = 0;
    if (!NumberOf(param, 5, value)) return CMidiEvent::ApplyParam(transaction, param);
    ly::EditScope scope(transaction, 44148);
    ChangeBend(transaction, value);
    return true;
}

CMidiParam* CMidiProgramChange::MakeParam(int column) {
    if (column == 5) return new CMidiInstrumentParam(GetValue(), this, 5, "");
    // The program of the instrument stays where the score puts it.
    CMidi* midi = GetMidi();
    if ((column == 1 || column == 2) && instrumentProgram_ && midi && midi->GetScore()) return nullptr;
    return CMidiEvent::MakeParam(column);
}

// ChangeProgram decides whether the number goes to the instrument, the chunk or the event, so this
// one edit can change the program of the whole instrument.
bool CMidiProgramChange::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    std::int32_t value = 0;
    if (!NumberOf(param, 5, value)) return CMidiEvent::ApplyParam(transaction, param);
    ly::EditScope scope(transaction, 44144);
    ChangeProgram(transaction, value);
    return true;
}
