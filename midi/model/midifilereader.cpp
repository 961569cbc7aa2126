#include "midi/model/midifilereader.h"

#include <algorithm>
#include <cstring>

#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/sysexevents.h"
#include "midi/model/trackevent.h"
#include "platform/cstring.h"
#include "score/midi_instrument.h"

namespace {

// Up to this many chunks the read order is kept by counting rather than by halving.
constexpr std::size_t kCountedChunks = 64;

bool LooksLikeTag(const std::uint8_t* p) {
    for (int i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
    return true;
}

void Destroy(CMidiTrackEvent* event) {
    if (!event) return;
    if (CMidiMeasure* measure = event->GetMeasure())
        event->DetachFromMeasure(measure, true);
    else
        delete event;
}

}  // namespace

CMidiFileReader::CMidiFileReader(std::string fileName)
    : CMidiFileBuffer(std::move(fileName)), fromFile_(true) {}

CMidiFileReader::CMidiFileReader(std::int32_t count, const std::uint8_t* bytes)
    : CMidiFileBuffer(count, bytes), fromFile_(false) {}

CMidiFileReader::~CMidiFileReader() = default;

std::string CMidiFileReader::FormatErrorMessage() const {
    std::string text = GetErrorText();
    if (text.empty()) text = MidiString(kMidiErrorOpening);
    CString at;
    at.Format(MidiString(kMidiErrorAtPosition).c_str(), static_cast<unsigned>(GetPosition()));
    return text + static_cast<const std::string&>(at);
}

// ================================================================ the whole read

bool CMidiFileReader::Read(CMidi* midi) {
    ClearError();
    dropped_ = false;
    events_ = 0;
    ResetStates();
    madeInstruments_.clear();
    if (!midi) return false;
    if ((FromFile() && !LoadFromFile()) || GetLength() < 8) {
        SetError(kMidiErrorNoFile);
        return false;
    }
    SetPosition(0);
    if (!SkipRiff()) return false;
    target_ = midi;
    if (!ReadHeader() || !ReadTrackHeaders() || !ReadTracks()) {
        Fail();
        return false;
    }
    return true;
}

void CMidiFileReader::ResetStates() {
    for (ChannelState& channel : channels_) {
        channel.instrument = nullptr;
        for (auto& stack : channel.pending) stack.clear();
        channel.controllers.fill(nullptr);
    }
    states_.clear();
}

void CMidiFileReader::Fail() {
    // No partial model stays: the parts go, and with them every event; then the instruments
    // the read made.
    ResetStates();
    if (!target_) return;
    target_->RemoveAllParts();
    for (CMidiInstrument* instrument : madeInstruments_)
        if (CMidiInstrumentList* list = instrument->GetList()) list->Remove(instrument);
    madeInstruments_.clear();
}

bool CMidiFileReader::SkipRiff() {
    if (ReadTag(4) != "RIFF") {
        SetPosition(0);
        return true;
    }
    ReadDWordLE();
    if (ReadTag(4) != "RMID") return false;
    // Sub-chunks up to "data". After an odd size the RIFF rules put a pad byte; files without
    // it are taken too.
    while (Remaining() >= 8) {
        const std::string tag = ReadTag(4);
        const std::uint32_t size = ReadDWordLE();
        if (tag == "data") return true;
        const std::int64_t next = std::int64_t(GetPosition()) + size;
        if (next > GetLength()) return false;
        std::int64_t padded = next + (size & 1);
        // A pad byte is 0: a tag right where it should stand means the writer left it out.
        if ((size & 1) && next + 4 <= GetLength() && GetData()[next] != 0 && LooksLikeTag(GetData() + next))
            padded = next;
        SetPosition(static_cast<std::int32_t>(std::min<std::int64_t>(padded, GetLength())));
    }
    return false;
}

bool CMidiFileReader::ReadHeader() {
    target_->RemoveAllParts();
    states_.clear();
    std::uint32_t length = 0;
    if (!ExpectChunk("MThd", length) || length < 6) {
        SetError(kMidiErrorNotMidi);
        return false;
    }
    const std::int64_t dataStart = GetPosition();
    std::uint8_t words[6];
    if (!ReadBytes(6, words)) {
        SetError(kMidiErrorUnexpectedEnd);
        return false;
    }
    const int format = words[0] << 8 | words[1];
    const int count = words[2] << 8 | words[3];
    const int division = words[4] << 8 | words[5];
    // Ticks per quarter of 0 would give bars without length.
    if (division == 0) {
        SetError(kMidiErrorNotMidi);
        return false;
    }
    target_->SetTicksPerQuarter(division);
    if (count < 1) return true;
    SetPosition(static_cast<std::int32_t>(std::min<std::int64_t>(dataStart + length, GetLength())));
    // Every chunk needs its eight header bytes: a count the file cannot hold, or more than the
    // most chunks read, is refused before anything is made for it.
    if (count > kMaxTrackChunks) {
        SetError(kMidiErrorTooManyTracks);
        return false;
    }
    if (count > Remaining() / 8) {
        SetError(kMidiErrorTrackHeader);
        return false;
    }
    return MapTracks(format, count);
}

bool CMidiFileReader::MapTracks(int format, int count) {
    CMidiPart* part = target_->CreatePart(0);
    states_.resize(static_cast<std::size_t>(count));
    states_[0].track = part->GetTrack(0);
    for (int k = 1; k < count; ++k) {
        if (format < 2) {
            auto* track = new CMidiTrack(target_->NextObjectId(), part, false);
            if (!part->AppendTrack(track)) {
                delete track;
                return false;
            }
            states_[static_cast<std::size_t>(k)].track = track;
        } else {
            states_[static_cast<std::size_t>(k)].track = target_->CreatePart(k)->GetTrack(0);
        }
    }
    if (format == 0) target_->SetFileFormat(0);
    return true;
}

bool CMidiFileReader::ReadTrackHeaders() {
    for (TrackState& state : states_) {
        std::uint32_t length = 0;
        if (!ExpectChunk("MTrk", length)) {
            SetError(kMidiErrorTrackHeader);
            return false;
        }
        // A chunk is read no further than the image reaches.
        state.end = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t(GetPosition()) + length, GetLength()));
        state.tick = length > 0 ? ReadVarLen() : 0;
        state.position = GetPosition();
        SetPosition(state.end);
    }
    return true;
}

bool CMidiFileReader::ReadTracks() {
    // The chunks to read, each with its tick (that of the first one moves while it is read).
    struct Entry {
        std::int64_t tick;
        std::size_t index;
    };
    std::vector<Entry> list;
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].position < states_[i].end) list.push_back({states_[i].tick, i});
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.tick < b.tick; });
    // The list is kept in tick order; a chunk goes on being read while it stays first (before
    // any chunk at its tick), so it only moves when another one comes first.
    while (!list.empty()) {
        const std::size_t index = list.front().index;
        TrackState& state = states_[index];
        if (state.tick > INT32_MAX) {
            // The delta times add up past what a tick holds: the chunk goes, the others stay.
            SetError(kMidiErrorDeltaTooBig);
            dropped_ = true;
            list.erase(list.begin());
            continue;
        }
        tooFar_ = false;
        if (!ReadEvent(state)) return false;
        if (tooFar_) {
            // The chunk needs more columns than a part may have: it goes like an overflow.
            SetError(kMidiErrorDeltaTooBig);
            dropped_ = true;
            list.erase(list.begin());
            continue;
        }
        if (state.position >= state.end || state.ended) {
            list.erase(list.begin());
            continue;
        }
        if (list.size() < 2 || list[1].tick >= state.tick) continue;
        // The first chunk not before this one: the others are in tick order, so it follows those
        // before it. A few are counted (no branches), many are searched by halving.
        std::size_t at = 1;
        if (list.size() <= kCountedChunks) {
            for (std::size_t i = 1; i < list.size(); ++i) at += list[i].tick < state.tick ? 1 : 0;
        } else {
            at = static_cast<std::size_t>(
                std::partition_point(list.begin() + 1, list.end(),
                                     [&](const Entry& e) { return e.tick < state.tick; }) -
                list.begin());
        }
        // The chunks before AT move up one place and this one goes just before AT.
        std::move(list.begin() + 1, list.begin() + static_cast<std::ptrdiff_t>(at), list.begin());
        list[at - 1] = {state.tick, index};
    }
    return true;
}

// ================================================================ events

bool CMidiFileReader::ReadEvent(TrackState& state) {
    if (state.position >= state.end) return false;
    SetPosition(state.position);
    const int first = GetByte();
    std::uint8_t status;
    if (first < 0x80) {
        if (state.runningStatus == 0) {
            SetPosition(GetPosition() - 1);
            SetError(kMidiErrorStatusByte);
            return false;
        }
        SetPosition(GetPosition() - 1);  // the byte is data
        status = state.runningStatus;
    } else {
        status = static_cast<std::uint8_t>(first);
        // Meta, system-exclusive and real-time events neither set nor clear the running status;
        // a system common message ends it.
        if ((status & 0xF0) != 0xF0)
            state.runningStatus = status;
        else if (status > 0xF0 && status < 0xF7)
            state.runningStatus = 0;
    }
    CMidiMetaNumber* prefix = state.prefix;
    state.prefix = nullptr;
    bool ok;
    if (status < 0xF0) {
        ok = ReadChannelEvent(state, status);
        state.channel = status & 0x0F;
    } else if (status == 0xFF) {
        state.prefix = prefix;
        ok = ReadMetaEvent(state);
    } else if (status == 0xF0 || status == 0xF7) {
        ok = ReadSysExEvent(state, status);
    } else {
        ok = SkipSystemMessage(status);
    }
    if (!ok) return false;
    if (GetPosition() < state.end && !state.ended) state.tick += ReadVarLen();
    state.position = GetPosition();
    return true;
}

bool CMidiFileReader::SkipSystemMessage(std::uint8_t status) {
    // Data bytes of the system common messages; every real-time message is the status alone.
    int length = 0;
    switch (status) {
        case 0xF1:
        case 0xF3:
            length = 1;
            break;
        case 0xF2:
            length = 2;
            break;
        case 0xF4:
        case 0xF5:
            // Undefined system common bytes: how many data bytes follow cannot be known.
            SetPosition(GetPosition() - 1);
            SetError(kMidiErrorStatusByte);
            return false;
        default:
            break;
    }
    for (int i = 0; i < length; ++i) {
        const int data = GetByte();
        if (data < 0) {
            SetError(kMidiErrorUnexpectedEnd);
            return false;
        }
        if (data >= 0x80) {
            SetPosition(GetPosition() - 1);
            SetError(kMidiErrorStatusByte);
            return false;
        }
    }
    return true;
}

CMidiInstrument* CMidiFileReader::NewInstrument(int channel) {
    CMidiInstrument* instrument = nullptr;
    if (target_->GetDocument()) {
        CMidiInstrumentList* list = target_->GetInstrumentList();
        instrument = list ? list->CreateInstrument() : nullptr;
    } else {
        // Without a document the instruments go into the document's own list, with id 0.
        CMidiInstrumentList* list = target_->MakeOwnInstrumentList();
        instrument = new CMidiInstrument(0, list);
        list->Add(instrument);
    }
    if (!instrument) return nullptr;
    instrument->SetPort(0);
    instrument->SetChannel(channel);
    instrument->SetTransposition(0);
    instrument->SetLocked(true);
    instrument->SetPercussion(channel == 9);
    madeInstruments_.push_back(instrument);
    return instrument;
}

CMidiInstrument* CMidiFileReader::GetChannelInstrument(int channel) {
    if (channel < 0 || channel > 15) return nullptr;
    ChannelState& state = channels_[static_cast<std::size_t>(channel)];
    if (!state.instrument) state.instrument = NewInstrument(channel);
    return state.instrument;
}

bool CMidiFileReader::ReadChannelEvent(TrackState& state, std::uint8_t status) {
    const int channel = status & 0x0F;
    const std::int32_t id = target_->NextObjectId();
    if ((status & 0xF0) == kStatusNoteOff || (status & 0xF0) == kStatusNoteOn) {
        // A note-off (or a note-on of velocity 0) only ends a note: no event is made for it.
        const std::int32_t start = GetPosition();
        const int key = GetByte();
        const int velocity = GetByte();
        if (key >= 0 && velocity >= 0 && ((status & 0xF0) == kStatusNoteOff || velocity == 0)) {
            ReadNoteOff(state, channel, std::min(key, 127), velocity == 0 ? 64 : std::min(velocity, 127));
            return true;
        }
        SetPosition(start);
    }
    CMidiEvent* event = nullptr;
    CMidiNote* note = nullptr;
    CMidiControlEvent* control = nullptr;
    CMidiProgramChange* program = nullptr;
    switch (status & 0xF0) {
        case kStatusNoteOff:
        case kStatusNoteOn:
            event = note = new CMidiNote(id, status & 0xF0);
            break;
        case kStatusKeyPressure:
            event = new CMidiKeyPressure(id);
            break;
        case kStatusController:
            event = control = new CMidiControlEvent(id);
            break;
        case kStatusProgramChange:
            event = program = new CMidiProgramChange(id);
            break;
        case kStatusChannelPressure:
            event = new CMidiChannelPressure(id);
            break;
        default:
            event = new CMidiPitchBend(id);
            break;
    }
    CMidiInstrument* instrument = GetChannelInstrument(channel);
    if (instrument && !instrument->HasProgramOverride()) instrument->SetProgramOverride(0);
    event->SetInstrument(instrument);
    if (!event->ReadData(*this)) {
        delete event;
        SetError(kMidiErrorUnexpectedEnd);
        return false;
    }
    ChannelState& ch = channels_[static_cast<std::size_t>(channel)];
    const std::int64_t tick = state.tick;
    if (program) {
        const int value = program->GetValue();
        if (instrument && value != instrument->GetProgramOverride()) {
            ch.instrument = nullptr;
            instrument = GetChannelInstrument(channel);
            program->SetInstrument(instrument);
        }
        if (instrument) instrument->SetProgramOverride(value);
        program->SetInstrumentProgramFlag(true);
    } else if (control) {
        const int number = control->GetController();
        if (number >= 32 && number < 64) {
            CMidiControlEvent*& partner = ch.controllers[static_cast<std::size_t>(number - 32)];
            if (partner && partner->GetMeasure() && partner->GetTick() == tick) {
                partner->SetLsb(control->GetControllerValue());
                partner = nullptr;
                delete control;
                return true;
            }
        }
    }
    const Place placed = PlaceEvent(state, event);
    if (placed != Place::kDone) {
        delete event;
        return true;
    }
    if (control && control->GetController() < 32)
        ch.controllers[static_cast<std::size_t>(control->GetController())] = control;
    if (note) ch.pending[static_cast<std::size_t>(note->GetKey() & 0x7F)].push_back(note);
    return true;
}

void CMidiFileReader::ReadNoteOff(const TrackState& state, int channel, int key, int velocity) {
    CMidiInstrument* instrument = GetChannelInstrument(channel);
    if (instrument) {
        if (!instrument->HasProgramOverride()) instrument->SetProgramOverride(0);
        // Its instrument counts it as a passing note user (which marks an unused one changed).
        CountInstrumentUser(*instrument, true);
        UncountInstrumentUser(*instrument, true);
    }
    // The latest open note of the key takes the velocity and ends.
    auto& stack = channels_[static_cast<std::size_t>(channel)].pending[static_cast<std::size_t>(key)];
    if (stack.empty()) return;
    CMidiNote* open = stack.back();
    stack.pop_back();
    open->SetOffVelocities(velocity, velocity, false);
    CloseNote(open, state.tick);
}

bool CMidiFileReader::FinishLength(std::int32_t dataStart, std::int64_t length) {
    const std::int64_t rest = length - (std::int64_t(GetPosition()) - dataStart);
    if (rest <= 0) return true;
    if (rest > Remaining()) {
        SetError(kMidiErrorUnexpectedEnd);
        return false;
    }
    SetPosition(GetPosition() + static_cast<std::int32_t>(rest));
    return true;
}

bool CMidiFileReader::ReadMetaEvent(TrackState& state) {
    const int type = GetByte();
    CMidiMetaNumber* prefix = state.prefix;
    state.prefix = nullptr;
    if (type < 0) {
        SetError(kMidiErrorUnexpectedEnd);
        return false;
    }
    const std::int64_t length = ReadVarLen();
    const std::int32_t dataStart = GetPosition();
    // A declared length past the end of the image ends the read, whoever notices it.
    if (length > Remaining()) {
        SetError(kMidiErrorUnexpectedEnd);
        return false;
    }
    if (type == kMetaEndOfTrack) {
        CloseTrackNotes(state.track, state.tick);
        // In the column that holds the tick, or at the end of the last column when none starts
        // there: never before an event of the track at the same tick.
        CMidiSystem* column = FindColumn(state.track->GetPart(), state.column, state.tick, true);
        CMidiMeasure* measure = column ? column->GetMeasure(state.track) : nullptr;
        if (measure) {
            CMidiMetaEOT* end = state.track->GetEndOfTrack();
            if (!end) end = new CMidiMetaEOT(target_->NextObjectId());
            if (end->GetMeasure()) end->DetachFromMeasure(end->GetMeasure(), false);
            const auto offset = static_cast<std::int32_t>(state.tick - column->GetStartTick());
            end->SetTimes(offset, offset);
            measure->AddEvent(end);
            state.track->SetEndOfTrack(end);
        } else {
            tooFar_ = true;
        }
        state.ended = true;
        return FinishLength(dataStart, length);
    }
    CMidiTrackEvent* event = CreateMidiEventByType(target_->NextObjectId(), kStatusMeta, type);
    auto* meta = dynamic_cast<CMidiMetaEvent*>(event);
    if (!meta) {
        delete event;
        return FinishLength(dataStart, length);
    }
    const Place placed = PlaceEvent(state, meta);
    if (placed != Place::kDone) {
        delete meta;
        return FinishLength(dataStart, length);
    }
    if (type == kMetaInstrumentName && state.channel >= 0 && state.channel < 16) {
        CMidiInstrument* instrument = GetChannelInstrument(state.channel);
        static_cast<CMidiInstrumentNameText*>(meta)->SetInstrument(instrument);
        // The name writes its own channel prefix: the one read just before it for its channel
        // would come back twice.
        if (instrument && prefix && prefix->GetMeasure() && prefix->GetTick() == state.tick &&
            static_cast<int>(prefix->GetValue()) == instrument->GetChannel())
            Destroy(prefix);
    }
    auto* number = dynamic_cast<CMidiMetaNumber*>(meta);
    if (type == 0 && length == 0 && number) {
        // A sequence number without a value.
        number->ClearValue();
    } else if (!meta->ReadData(static_cast<std::int32_t>(length), *this)) {
        // The image holds the declared bytes (checked above): they are too few for the type.
        Destroy(meta);
        return false;
    }
    if (type == 0x20 && number) {
        state.channel = static_cast<std::int32_t>(number->GetValue());
        state.prefix = number;
    }
    return FinishLength(dataStart, length);
}

bool CMidiFileReader::ReadSysExEvent(TrackState& state, std::uint8_t status) {
    const std::int64_t length = ReadVarLen();
    const std::int32_t dataStart = GetPosition();
    if (length > Remaining()) {
        SetError(kMidiErrorUnexpectedEnd);
        return false;
    }
    CMidiSysExEvent* event = status == kStatusSysEx ? new CMidiSysExEvent(target_->NextObjectId())
                                                    : new CMidiSysCommon(target_->NextObjectId(), 0);
    if (PlaceEvent(state, event) != Place::kDone) {
        delete event;
        return FinishLength(dataStart, length);
    }
    if (!event->ReadData(static_cast<std::int32_t>(length), *this)) {
        Destroy(event);
        return false;
    }
    return FinishLength(dataStart, length);
}

// ================================================================ placing

CMidiSystem* CMidiFileReader::FindColumn(CMidiPart* part, CMidiSystem* from, std::int64_t tick,
                                         bool inclusiveEnd) {
    if (!part || tick < 0 || tick > INT32_MAX) return nullptr;
    CMidiSystem* c = from ? from : part->GetFirstSystem();
    while (c && c->GetStartTick() > tick) c = c->GetPrev();
    if (!c) c = part->GetFirstSystem();
    auto contains = [&](CMidiSystem* column) {
        const std::int64_t end = std::int64_t(column->GetStartTick()) + column->GetLength();
        return tick < end || (inclusiveEnd && !column->GetNext() && tick == end);
    };
    for (; c; c = c->GetNext()) {
        if (contains(c)) return c;
        if (!c->GetNext()) break;
    }
    // Columns are appended, each continuing the signature of the one before, within the limits;
    // when they cannot reach the tick none is appended.
    const std::int64_t tracks = std::max(1, part->GetTrackCount());
    const std::int64_t maxColumns = std::min<std::int64_t>(1 << 16, measureLimit_ / tracks);
    if (CMidiSystem* last = part->GetLastSystem()) {
        const std::int64_t length = last->GetLength();
        const std::int64_t end = std::int64_t(last->GetStartTick()) + length;
        if (length <= 0) return nullptr;
        const std::int64_t needed = (tick - end) / length + 1;
        if (part->GetSystemCount() + needed > maxColumns || end + (needed + 1) * length > INT32_MAX)
            return nullptr;
    }
    for (;;) {
        if (part->GetSystemCount() >= maxColumns) return nullptr;
        CMidiSystem* last = part->GetLastSystem();
        if (last && (last->GetLength() <= 0 ||
                     std::int64_t(last->GetStartTick()) + 2 * std::int64_t(last->GetLength()) > INT32_MAX))
            return nullptr;
        c = part->AppendSystem(true);
        if (!c || c->GetLength() <= 0) return nullptr;
        if (contains(c)) return c;
    }
}

CMidiFileReader::Place CMidiFileReader::PlaceEvent(TrackState& state, CMidiTrackEvent* event) {
    CMidiPart* part = state.track->GetPart();
    CMidiSystem* column = FindColumn(part, state.column, state.tick, false);
    if (!column) {
        tooFar_ = true;
        return Place::kTooFar;
    }
    state.column = column;
    std::int64_t offset = state.tick - column->GetStartTick();
    if (event->IsMeta(kMetaTimeSignature)) {
        // A time signature goes to the nearest column start.
        if (offset > column->GetLength() / 2) {
            CMidiSystem* next =
                FindColumn(part, column, std::int64_t(column->GetStartTick()) + column->GetLength(), false);
            if (!next) {
                tooFar_ = true;
                return Place::kTooFar;
            }
            column = next;
        }
        offset = 0;
    }
    CMidiMeasure* measure = column->GetMeasure(state.track);
    if (!measure) return Place::kFailed;
    // Past the limit of events the chunk goes, as one whose ticks run too far.
    if (++events_ > eventLimit_) {
        tooFar_ = true;
        return Place::kTooFar;
    }
    event->SetTimes(static_cast<std::int32_t>(offset), static_cast<std::int32_t>(offset));
    measure->AddEvent(event);
    return event->GetMeasure() ? Place::kDone : Place::kFailed;
}

void CMidiFileReader::CloseNote(CMidiNote* note, std::int64_t tick) {
    CMidiTrack* track = note->GetTrack();
    if (!track) return;
    std::int64_t duration = tick - note->GetTick();
    if (duration < 0) duration = 0;
    // The column of the note's end; when the limits allow none, the note ends with the part.
    CMidiPart* part = track->GetPart();
    CMidiSystem* from = note->GetSystem();
    CMidiSystem* to = FindColumn(part, from, std::int64_t(note->GetTick()) + duration, true);
    if (!to) {
        duration = std::max<std::int64_t>(0, std::int64_t(part->GetEndTick()) - note->GetTick());
        to = part->GetLastSystem();
    }
    // A piece per column: past the limit of events the note ends with its own column.
    const std::int64_t pieces = from && to ? std::max(0, to->GetIndex() - from->GetIndex()) : 0;
    if (events_ + pieces > eventLimit_ && from)
        duration = std::min<std::int64_t>(
            duration, std::int64_t(from->GetStartTick()) + from->GetLength() - note->GetTick());
    else
        events_ += pieces;
    track->SetNoteDuration(note, static_cast<std::int32_t>(std::max<std::int64_t>(duration, 0)));
}

void CMidiFileReader::CloseTrackNotes(CMidiTrack* track, std::int64_t tick) {
    for (ChannelState& channel : channels_) {
        for (auto& stack : channel.pending) {
            auto kept = stack.begin();
            for (CMidiNote* note : stack) {
                if (note->GetTrack() != track) {
                    *kept++ = note;
                    continue;
                }
                note->SetOffVelocities(note->GetOnVelocity(), note->GetWrittenOnVelocity(), false);
                CloseNote(note, tick);
            }
            stack.erase(kept, stack.end());
        }
    }
}
