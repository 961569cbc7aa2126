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
#include "midi/model/sysexevents.h"
#include "operations/edit_transaction.h"

// ================================================================ CMidiMetaEvent

CMidiMetaEvent::CMidiMetaEvent(std::int32_t id, std::int32_t type) : CMidiTrackEvent(id), type_(type) {
    SetStatusField(kStatusMeta);
}

bool CMidiMetaEvent::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const {
    const std::vector<std::uint8_t> data = DataBytes();
    return buffer.PutByte(0xFF) && buffer.PutByte(std::uint8_t(type_)) &&
           buffer.WriteVarLen(static_cast<std::int32_t>(data.size())) &&
           buffer.WriteBytes(static_cast<std::int32_t>(data.size()), data.data());
}

std::vector<std::uint8_t> CMidiMetaEvent::SaveToBytes() const { return DataBytes(); }

bool CMidiMetaEvent::LoadFromBytes(const std::vector<std::uint8_t>& bytes) {
    CMidiFileBuffer buffer(static_cast<std::int32_t>(bytes.size()), bytes.data());
    return ReadData(static_cast<std::int32_t>(bytes.size()), buffer);
}

namespace {

template <class T>
T* CopyBase(const CMidiTrackEvent& from, T* to) {
    to->SetTimes(from.GetOffset(), from.GetWrittenOffset());
    return to;
}

}  // namespace

// ================================================================ kinds

CMidiTrackEvent* CMidiMetaData::Clone() const {
    auto* copy = CopyBase(*this, new CMidiMetaData(GetObjectId(), GetMetaType()));
    copy->data_ = data_;
    return copy;
}

bool CMidiMetaData::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < 0 || buffer.Remaining() < length) return false;
    data_.assign(buffer.GetData() + buffer.GetPosition(), buffer.GetData() + buffer.GetPosition() + length);
    buffer.SetPosition(buffer.GetPosition() + length);
    return true;
}

CMidiTrackEvent* CMidiMetaEOT::Clone() const { return CopyBase(*this, new CMidiMetaEOT(GetObjectId())); }

bool CMidiMetaEOT::AttachToMeasure(CMidiMeasure* measure) {
    if (!CMidiMetaEvent::AttachToMeasure(measure)) return false;
    if (CMidiTrack* track = GetTrack(); track && !track->GetEndOfTrack()) track->SetEndOfTrack(this);
    return true;
}

bool CMidiMetaEOT::DetachFromMeasure(CMidiMeasure* measure, bool destroy) {
    CMidiTrack* track = measure == GetMeasure() ? GetTrack() : nullptr;
    if (destroy && track) track->ForgetEndOfTrack(this);
    return CMidiMetaEvent::DetachFromMeasure(measure, destroy);
}

void CMidiMetaEOT::ChangeTime(CEditTransaction& transaction, std::int32_t tick) {
    if (!GetMeasure() || tick == GetTick()) return;
    transaction.Add(std::make_unique<COpMidiEventTimeChg>(this, tick, true));
}

void CMidiMetaEOT::Delete(CEditTransaction& transaction) {
    transaction.Add(std::make_unique<COpMidiEventDel>(this));
}

CMidiTrackEvent* CMidiMetaKeySignature::Clone() const {
    auto* copy = CopyBase(*this, new CMidiMetaKeySignature(GetObjectId()));
    copy->key_ = key_;
    copy->mode_ = mode_;
    return copy;
}

void CMidiMetaKeySignature::SetKey(std::int32_t key) { key_ = std::clamp(key, -7, 7); }

void CMidiMetaKeySignature::SetMode(std::int32_t mode) { mode_ = std::clamp(mode, 0, 1); }

bool CMidiMetaKeySignature::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < 2 || buffer.Remaining() < 2) return false;
    SetKey(static_cast<std::int8_t>(buffer.GetByte()));
    SetMode(buffer.GetByte());
    return true;
}

std::vector<std::uint8_t> CMidiMetaKeySignature::DataBytes() const {
    return {static_cast<std::uint8_t>(static_cast<std::int8_t>(key_)), static_cast<std::uint8_t>(mode_)};
}

CMidiMetaNumber::CMidiMetaNumber(std::int32_t id, std::int32_t width, std::int32_t type)
    : CMidiMetaEvent(id, type) {
    if (width <= 0) width = type == 0 ? 2 : (type == 0x20 || type == 0x21) ? 1 : 4;
    width_ = std::min(width, 4);
}

CMidiTrackEvent* CMidiMetaNumber::Clone() const {
    auto* copy = CopyBase(*this, new CMidiMetaNumber(GetObjectId(), width_, GetMetaType()));
    copy->value_ = value_;
    return copy;
}

bool CMidiMetaNumber::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < width_ || buffer.Remaining() < width_) return false;
    value_ = 0;
    for (int i = 0; i < width_; ++i) value_ = (value_ << 8) | static_cast<std::uint32_t>(buffer.GetByte());
    return true;
}

std::vector<std::uint8_t> CMidiMetaNumber::DataBytes() const {
    std::vector<std::uint8_t> bytes;
    for (int i = width_ - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(value_ >> (8 * i)));
    return bytes;
}

CMidiTrackEvent* CMidiMetaSMPTE::Clone() const {
    auto* copy = CopyBase(*this, new CMidiMetaSMPTE(GetObjectId()));
    std::copy(values_, values_ + 5, copy->values_);
    return copy;
}

bool CMidiMetaSMPTE::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < 5 || buffer.Remaining() < 5) return false;
    for (std::uint8_t& v : values_) v = static_cast<std::uint8_t>(buffer.GetByte());
    return true;
}

CMidiTrackEvent* CMidiMetaText::Clone() const {
    auto* copy = CopyBase(*this, new CMidiMetaText(GetObjectId(), GetMetaType()));
    copy->AssignText(GetText());
    return copy;
}

bool CMidiMetaText::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < 0) return false;
    // Fewer bytes than declared give an empty text.
    SetText(buffer.Remaining() >= length ? buffer.ReadTag(length) : std::string());
    return true;
}

std::vector<std::uint8_t> CMidiMetaText::DataBytes() const {
    const std::string text = GetText();
    return {text.begin(), text.end()};
}

CMidiTrackEvent* CMidiCopyrightText::Clone() const {
    auto* copy = CopyBase(*this, new CMidiCopyrightText(GetObjectId()));
    copy->AssignText(GetText());
    return copy;
}

CMidiTrackEvent* CMidiTrackNameText::Clone() const {
    auto* copy = CopyBase(*this, new CMidiTrackNameText(GetObjectId()));
    copy->AssignText(GetText());
    return copy;
}

bool CMidiTrackNameText::AttachToMeasure(CMidiMeasure* measure) {
    if (!CMidiMetaText::AttachToMeasure(measure)) return false;
    if (CMidiTrack* track = GetTrack()) track->RefreshOwnName();
    return true;
}

bool CMidiTrackNameText::DetachFromMeasure(CMidiMeasure* measure, bool destroy) {
    CMidiTrack* track = measure == GetMeasure() ? GetTrack() : nullptr;
    if (!CMidiMetaText::DetachFromMeasure(measure, destroy)) return false;
    if (destroy && track) track->RefreshOwnName();
    return true;
}

std::string CMidiTrackNameText::GetText() const {
    CMidiTrack* track = GetTrack();
    if (track && track->IsLinked()) return track->GetName();
    return CMidiMetaText::GetText();
}

void CMidiTrackNameText::SetText(const std::string& text) {
    CMidiMetaText::SetText(text);
    CMidiTrack* track = GetTrack();
    if (!track) return;
    if (track->IsLinked() || !track->FindPrevOfKind(this, kStatusMeta, kMetaTrackName))
        track->SetOwnName(text);
}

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
    if (ownerMidi_) ownerMidi_->ForgetTempoEvent(this);
}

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
    return first ? first : measure;
}

}  // namespace

bool CMidiTempo::AttachToMeasure(CMidiMeasure* measure) {
    CMidiMeasure* target = ConductorMeasure(measure);
    if (target != measure) {
        if (target != GetMeasure()) CMidiMetaEvent::AttachToMeasure(target);
        return true;
    }
    return CMidiMetaEvent::AttachToMeasure(measure);
}

bool CMidiTempo::DetachFromMeasure(CMidiMeasure* measure, bool destroy) {
    if (measure != GetMeasure()) measure = ConductorMeasure(measure);
    if (destroy && ownerMidi_ && measure == GetMeasure()) {
        ownerMidi_->ForgetTempoEvent(this);
        ownerMidi_ = nullptr;
    }
    return CMidiMetaEvent::DetachFromMeasure(measure, destroy);
}

std::int32_t TempoMicrosecondsToBpm(std::int32_t value) { return value <= 0 ? 0 : 60000000 / value; }

std::int32_t CMidiTempo::GetBpm() const { return TempoMicrosecondsToBpm(microseconds_); }

void CMidiTempo::SetBpm(std::int32_t bpm) { microseconds_ = TempoMicrosecondsToBpm(bpm); }

std::uint32_t CMidiTempo::GetMessage(int n) const {
    if (n < 0) {
        if (CMidiTrack* track = GetTrack())
            if (CMidiTrackEvent* before = track->FindEventBefore(GetTick(), kStatusMeta, kMetaTempo))
                return before->GetMessage(-n);
    }
    return (137u << 24) | (static_cast<std::uint32_t>(microseconds_) & 0xFFFFFF);
}

bool CMidiTempo::ReadData(std::int32_t length, CMidiFileBuffer& buffer) {
    if (length < 3 || buffer.Remaining() < 3) return false;
    std::int32_t value = 0;
    for (int i = 0; i < 3; ++i) value = (value << 8) | buffer.GetByte();
    microseconds_ = value;
    return true;
}

std::vector<std::uint8_t> CMidiTempo::DataBytes() const {
    return {std::uint8_t(microseconds_ >> 16), std::uint8_t(microseconds_ >> 8), std::uint8_t(microseconds_)};
}

// ---------------------------------------------------------------- time signature

int DenominatorExponent(std::int32_t denominator) {
    int e = 0;
    while (denominator > 1) {
        denominator /= 2;
        ++e;
    }
    return e;
}

CMidiTrackEvent* CMidiTimeSignature::Clone() const { return new CMidiTimeSignature(GetObjectId()); }

bool CMidiTimeSignature::SetOffset(std::int32_t) { return CMidiMetaEvent::SetOffset(0); }

bool CMidiTimeSignature::SetWrittenOffset(std::int32_t) { return CMidiMetaEvent::SetWrittenOffset(0); }

bool CMidiTimeSignature::AttachToMeasure(CMidiMeasure* measure) {
    CMidiMeasure* target = ConductorMeasure(measure);
    if (target != measure) {
        if (target != GetMeasure()) CMidiMetaEvent::AttachToMeasure(target);
        return true;
    }
    return CMidiMetaEvent::AttachToMeasure(measure);
}

bool CMidiTimeSignature::DetachFromMeasure(CMidiMeasure* measure, bool destroy) {
    if (measure != GetMeasure()) measure = ConductorMeasure(measure);
    return CMidiMetaEvent::DetachFromMeasure(measure, destroy);
}

MidiTimeSignature CMidiTimeSignature::GetValues() const {
    CMidiSystem* column = GetSystem();
    return column ? column->GetTimeSignature() : MidiTimeSignature{};
}

std::uint32_t CMidiTimeSignature::GetMessage(int n) const {
    if (n < 0) {
        if (CMidiTrack* track = GetTrack())
            if (CMidiTrackEvent* before = track->FindEventBefore(GetTick(), kStatusMeta, kMetaTimeSignature))
                return before->GetMessage(-n);
    }
    const MidiTimeSignature v = GetValues();
    return (147u << 24) | (static_cast<std::uint32_t>(v.numerator & 0xFF) << 16) |
           (static_cast<std::uint32_t>(DenominatorExponent(v.denominator)) << 8);
}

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
    v.denominator = 1 << exponent;
    if (CMidiSystem* column = GetSystem()) column->SetTimeSignatureFromHere(v);
    return true;
}

std::vector<std::uint8_t> CMidiTimeSignature::DataBytes() const {
    const MidiTimeSignature v = GetValues();
    return {std::uint8_t(v.numerator), std::uint8_t(DenominatorExponent(v.denominator)),
            std::uint8_t(v.clocks), std::uint8_t(v.thirtySeconds)};
}

// ================================================================ creation

CMidiTrackEvent* CreateMidiEventByType(std::int32_t id, std::int32_t status, std::int32_t kind) {
    switch (status & 0xF0) {
        case kStatusNoteOff:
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
    if (status != kStatusMeta) return nullptr;
    switch (kind) {
        case 0:
        case 0x20:
        case 0x21:
            return new CMidiMetaNumber(id, 0, kind);
        case 1:
        case 6:
        case 7:
        case 8:
        case 9:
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
            return new CMidiMetaData(id, kind);
    }
}

CMidiMetaEOT* InsertEndOfTrackEvent(CEditTransaction& transaction, CMidiMeasure* measure,
                                    std::int32_t offset) {
    if (!measure) return nullptr;
    const auto id = static_cast<std::int32_t>(transaction.NextObjectId());
    if (transaction.HasUndoList()) {
        auto op = std::make_unique<COpMidiEventIns>(measure, id, offset, kStatusMeta, kMetaEndOfTrack);
        if (CMidi* midi = measure->GetPart() ? measure->GetPart()->GetMidi() : nullptr) op->SetMidi(midi);
        transaction.Add(std::move(op));
    } else {
        InsertMidiEventDirect(measure, id, offset, kStatusMeta, kMetaEndOfTrack);
    }
    return dynamic_cast<CMidiMetaEOT*>(measure->FindEventById(id));
}
