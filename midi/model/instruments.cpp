/*
 * Links the instruments of a MIDI document with the port manager, the playback window, the score's
 * staves and the undo transactions. Setters change the instrument first and then tell the port
 * manager, while loaders take values from a port slot or from the events in force at a tick. The
 * instrument operations at the end hold plain settings and an object id instead of a pointer, and
 * look the instrument up in the document's list when they run. The port manager and the playback
 * window may be absent, and the code then skips the part that needs them.
 */
#include "midi/model/instruments.h"

#include <algorithm>
#include <map>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/cstring.h"
#include "score/instrument_names.h"
#include "score/midi_instrument.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/voicetable.h"

void CountInstrumentUser(CMidiInstrument& instrument, bool note) { instrument.AddUse(note); }

void UncountInstrumentUser(CMidiInstrument& instrument, bool note) { instrument.RemoveUse(note); }

// A list with a score document answers with that document's edit MIDI, or null when it is not a
// CMidi; a free list answers with the MIDI document it was given itself.
CMidi* GetListMidi(const CMidiInstrumentList& list) {
    if (ly::IScoreDocument* document = list.GetDocument())
        return dynamic_cast<CMidi*>(document->GetEditMidi());
    return list.GetOwnMidi();
}

// Stricter than GetListMidi: a free list gives null here, so callers that must also serve free
// lists have to ask GetListMidi.
CMidi* GetInstrumentMidi(const CMidiInstrument& instrument) {
    // A free list has no score document and so no MIDI document of its own here.
    const CMidiInstrumentList* list = instrument.GetList();
    if (!list || !list->GetDocument()) return nullptr;
    return GetListMidi(*list);
}

// ---------------------------------------------------------------- settings

void SetInstrumentCurrentProgram(CMidiInstrument& instrument, int program) {
    instrument.SetCurrentProgram(program);
    // The effective program is read back after the change and sent, because it need not equal the
    // argument.
    if (ly::IMidiPortManager* ports = ly::GetMidiPortManager())
        ports->SetInstrumentProgram(instrument.GetEffectiveProgram(), &instrument);
}

void SetInstrumentTransposition(CMidiInstrument& instrument, std::int32_t semitones) {
    instrument.SetTransposition(semitones);
    // The stored form is sent, not the argument: the two can differ when the value matches the
    // staff template's.
    if (ly::IMidiPortManager* ports = ly::GetMidiPortManager())
        ports->SetInstrumentTransposition(instrument.GetStoredTransposition(), &instrument);
}

void SetInstrumentPan(CMidiInstrument& instrument, std::int32_t value) {
    instrument.SetPan(value);
    if (ly::IMidiPortManager* ports = ly::GetMidiPortManager()) ports->SetInstrumentPan(value, &instrument);
}

void SetInstrumentVolume(CMidiInstrument& instrument, std::int32_t value) {
    instrument.SetVolume(value);
    if (ly::IMidiPortManager* ports = ly::GetMidiPortManager())
        ports->SetInstrumentVolume(value, &instrument);
}

// Copies the state of the port slot at the instrument's port and channel into the instrument.
// Nothing is sent back, since the values come from the port manager; without one the instrument
// keeps what it has.
void LoadInstrumentFromPortSlot(CMidiInstrument& instrument) {
    ly::IMidiPortManager* ports = ly::GetMidiPortManager();
    if (!ports) return;
    const ly::MidiPortSlot slot = ports->GetSlot(instrument.GetPort(), instrument.GetChannel());
    instrument.SetCurrentProgram(slot.program);
    instrument.StoreVolume(slot.volume);
    instrument.StorePan(slot.pan);
    // A transposition equal to the staff template's is stored as "the template's".
    instrument.SetTransposition(slot.transposition);
}

namespace {

// The events of a kind bound to INSTRUMENT, backwards from the last one at or before TICK; the
// first one found, or null.
CMidiTrackEvent* LastBoundAt(const CMidiInstrument& instrument, const CMidiTrack& track, std::int32_t tick,
                             std::int32_t status, std::int32_t data1) {
    // The search looks strictly before its tick, so one is added to let events at the tick itself
    // count. The largest tick is left as it is because adding one would overflow.
    const std::int32_t after = tick == INT32_MAX ? tick : tick + 1;
    // One track can hold events of several instruments, so those bound to others are stepped over
    // until this instrument's own turns up.
    for (CMidiTrackEvent* e = track.FindEventBefore(after, status, data1); e;
         e = track.FindPrevOfKind(e, status, data1))
        if (e->GetInstrument() == &instrument) return e;
    return nullptr;
}

}  // namespace

void LoadInstrumentProgram(CMidiInstrument& instrument, const CMidiTrack* track, std::int32_t tick) {
    // Reset first, so that without a track or a matching program change no earlier program
    // lingers.
    instrument.SetCurrentProgram(CMidiInstrument::kNoProgram);
    if (!track) return;
    auto* pc =
        dynamic_cast<CMidiProgramChange*>(LastBoundAt(instrument, *track, tick, kStatusProgramChange, 0));
    // A change carrying the instrument program flag does not supply a number, and the instrument
    // stays at kNoProgram.
    if (pc && !pc->HasInstrumentProgramFlag()) instrument.SetCurrentProgram(pc->GetValue());
}

namespace {

// The 14-bit controller's value in force, as a 7-bit level; FALLBACK without one.
std::int32_t ControllerLevel(const CMidiInstrument& instrument, const CMidiTrack* track, std::int32_t tick,
                             int controller, std::int32_t fallback) {
    if (!track) return fallback;
    auto* e = dynamic_cast<CMidiControlEvent*>(
        LastBoundAt(instrument, *track, tick, kStatusController, controller));
    // The upper seven of the fourteen bits are the level: a value of 12800 gives 12800 >> 7 = 100.
    return e ? (e->GetValue() >> 7) & 0x7F : fallback;
}

}  // namespace

// Controller 10 is pan. Without a track, or without a pan event of this instrument up to the tick,
// the default is stored, and the port manager is told in either case.
void LoadInstrumentPan(CMidiInstrument& instrument, const CMidiTrack* track, std::int32_t tick) {
    instrument.StorePan(ControllerLevel(instrument, track, tick, 10, CMidiInstrument::kDefaultPan));
    if (ly::IMidiPortManager* ports = ly::GetMidiPortManager())
        ports->SetInstrumentPan(instrument.GetPan(), &instrument);
}

// Works as LoadInstrumentPan does, with controller 7, the channel volume, and the default volume
// as fallback.
void LoadInstrumentVolume(CMidiInstrument& instrument, const CMidiTrack* track, std::int32_t tick) {
    instrument.StoreVolume(ControllerLevel(instrument, track, tick, 7, CMidiInstrument::kDefaultVolume));
    if (ly::IMidiPortManager* ports = ly::GetMidiPortManager())
        ports->SetInstrumentVolume(instrument.GetVolume(), &instrument);
}

// ---------------------------------------------------------------- names and colours

int GetInstrumentNameList(const CMidiInstrumentList& list) {
    // The voice table's name list comes with the document's own score; without one the first list.
    auto* document = dynamic_cast<ly::IMidiDocument*>(list.GetDocument());
    if (!document || !document->HasOwnScore()) return 0;
    auto* score = dynamic_cast<CScore*>(document->GetEditScore());
    return score ? score->GetVoiceTable().instrumentList : 0;
}

// Empty for no instrument, for percussion and for an instrument outside a list. A program outside
// 0 to 127 is clamped, so 200 gets the name of 127 and -1 that of 0.
std::string InstrumentProgramName(const CMidiInstrument* instrument, int program) {
    if (!instrument || instrument->IsPercussion() || !instrument->GetList()) return {};
    return FormatInstrumentName(static_cast<unsigned>(std::clamp(program, 0, 127)),
                                GetInstrumentNameList(*instrument->GetList()));
}

// Names the effective program rather than one passed in, and tests the percussion flag itself
// where InstrumentProgramName asks IsPercussion.
std::string GetInstrumentListName(const CMidiInstrument& instrument) {
    if (!instrument.GetList() || instrument.GetPercussionFlag()) return {};
    return FormatInstrumentName(static_cast<unsigned>(std::clamp(instrument.GetEffectiveProgram(), 0, 127)),
                                GetInstrumentNameList(*instrument.GetList()));
}

// An instrument whose staff belongs to a part and a score is coloured by the program settings; any
// other takes its channel's colour from the port manager, or 0 without one.
std::uint32_t GetInstrumentStaffColor(const CMidiInstrument& instrument) {
    const CStaff* staff = instrument.GetStaff();
    if (staff && staff->GetPart() && staff->GetScore()) {
        const IPropertiesOwner* settings = ly::GetProgramSettings();
        // The low two bits of the setting choose the mode: 1 is a colour per voice, 2 the staff
        // template's colour, the rest 0. Missing settings give mode 0, which is why mode 1 can use
        // the pointer unchecked.
        const std::uint32_t mode = settings ? settings->GetSettingDword(160) & 3 : 0;
        // The voice colours sit in consecutive preferences, so voice 2 reads 1556.
        if (mode == 1) return settings->GetPreferenceDword(1554 + instrument.GetVoice());
        if (mode == 2) {
            const VoiceTemplate* entry = staff->GetTemplate();
            return entry ? entry->colour : 0;
        }
        return 0;
    }
    if (ly::IMidiPortManager* ports = ly::GetMidiPortManager())
        return ports->GetChannelColor(instrument.GetChannel());
    return 0;
}

// ---------------------------------------------------------------- sending

std::uint32_t PackChannelCommand(int command, int port, int channel, int value) {
    // From the top: eight bits of command, eight for the port (its top bit clear), four of channel
    // and twelve of value. Command 0x82, port 1, channel 9 and value 5 give 0x82019005. A negative
    // value keeps its low twelve bits, so -2 travels as 0xFFE.
    return (static_cast<std::uint32_t>(command & 0xFF) << 24) |
           (static_cast<std::uint32_t>(port & 0x7F) << 16) |
           (static_cast<std::uint32_t>(channel & 0x0F) << 12) | (static_cast<std::uint32_t>(value) & 0xFFF);
}

namespace {

// Sends a controller through the playback window, bound to the instrument while it goes.
void SendController(CMidiInstrument& instrument, int controller, std::int32_t value, bool msb) {
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    if (!playback) return;
    CMidiControlEvent event(-1);
    event.SetData1(controller);
    if (msb)
        event.SetMsb(value);
    else
        event.SetValue(value);
    event.SetInstrument(&instrument);
    playback->SendEventNow(&event, 1, 0, -1);
    // The event is a local that dies on return, so it is unbound from the instrument first.
    event.SetInstrument(nullptr);
}

}  // namespace

// Controller 123 is the standard MIDI All Notes Off message.
void SendInstrumentAllNotesOff(CMidiInstrument& instrument) { SendController(instrument, 123, 0, false); }

// Sends the instrument's whole state to its channel. The order matters: controller 121, Reset All
// Controllers, goes first so that it cannot undo the settings that follow. Without a playback
// window nothing goes out, not even the state flags.
void SendInstrumentSetup(CMidiInstrument& instrument) {
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    if (!playback) return;
    SendController(instrument, 121, 0, false);
    {
        CMidiProgramChange pc(-1);
        pc.SetData1(instrument.GetEffectiveProgram());
        pc.SetInstrument(&instrument);
        playback->SendEventNow(&pc, 1, 0, -1);
        pc.SetInstrument(nullptr);
    }
    // Transposition has no channel message of its own here and travels as a packed command, its
    // value cut to twelve bits.
    playback->SendToSelectedPorts(PackChannelCommand(0x82, instrument.GetPort(), instrument.GetChannel(),
                                                     instrument.GetTransposition()));
    SendController(instrument, 10, instrument.GetPan(), true);
    SendController(instrument, 7, instrument.GetVolume(), true);
    SendInstrumentState(instrument);
}

// Packs the state into flag bits: 2 for a changed volume, 4 for a changed pan, 0x80 for silenced.
// A silenced instrument with a changed volume thus sends 0x82. It goes through the message sink
// service, not the playback window.
void SendInstrumentState(const CMidiInstrument& instrument) {
    int flags = 0;
    if (instrument.IsPanChanged()) flags |= 4;
    if (instrument.IsVolumeChanged()) flags |= 2;
    if (instrument.IsSilenced()) flags |= 0x80;
    if (ly::MidiMessageSink sink = ly::GetService<ly::MidiMessageSinkService>())
        sink(PackChannelCommand(0x81, instrument.GetPort(), instrument.GetChannel(), flags), 0);
}

void SendAllInstrumentSetups(CMidiInstrumentList& list) {
    // The loop runs over a copy of the list, so a change to the list while sending cannot
    // invalidate the iteration. Instruments with no users are passed over.
    for (CMidiInstrument* instrument : std::vector<CMidiInstrument*>(list.GetInstruments()))
        if (instrument->GetUseCount() > 0) SendInstrumentSetup(*instrument);
}

// ---------------------------------------------------------------- copies

CMidiInstrument* CloneInstrument(const CMidiInstrument& instrument) {
    // The copy keeps the object id but belongs to no list, and the caller takes charge of the
    // pointer. It takes the values as the getters resolve them, whereas COpMidiInstrumentDel keeps
    // the stored ones. Current program, volume and pan are not carried over.
    auto* copy = new CMidiInstrument(instrument.GetObjectId(), nullptr);
    copy->SetProgramOverride(instrument.GetAssignedProgram());
    copy->SetPort(instrument.GetPort());
    copy->SetChannel(instrument.GetChannel());
    copy->SetLocked(instrument.IsLocked());
    copy->SetPercussion(instrument.IsPercussion());
    copy->SetName(instrument.GetName());
    copy->SetTransposition(instrument.GetTransposition());
    copy->SetVoiceIndex(instrument.GetVoice());
    return copy;
}

// ---------------------------------------------------------------- undoable edits

CMidiInstrument* InsertInstrument(CEditTransaction& transaction, CMidi* midi, int program, int port,
                                  int channel, bool percussion, bool lock) {
    ly::EditScope scope(transaction, 44179);
    const auto id = static_cast<std::int32_t>(transaction.NextObjectId());
    transaction.Add(std::make_unique<COpMidiInstrumentIns>(
        midi, InstrumentSettings{id, program, port, channel, percussion, lock}));
    CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    // The id was drawn before the operation was built, so the new instrument can be found by it
    // once Add has run the operation. Null means there is no list or the insertion failed.
    return list ? list->FindById(id) : nullptr;
}

void DeleteInstrumentUndoable(CEditTransaction& transaction, CMidiInstrument& instrument) {
    ly::EditScope scope(transaction, 44180);
    CMidi* midi = GetInstrumentMidi(instrument);
    // GetInstrumentMidi gives null for a free list; its own MIDI document is used then, so that
    // the operation has one to work on.
    if (!midi && instrument.GetList()) midi = GetListMidi(*instrument.GetList());
    transaction.Add(std::make_unique<COpMidiInstrumentDel>(midi, instrument));
}

void ChangeInstrumentProgram(CEditTransaction& transaction, CMidiInstrument& instrument, int program) {
    // An unchanged program returns before the scope opens, so no edit is recorded.
    if (program == instrument.GetAssignedProgram()) return;
    ly::EditScope scope(transaction, 44144);
    // A staff instrument's program belongs to the staff's voice, so the staff makes the edit; only
    // instruments without a staff need the MIDI operation.
    if (CStaff* staff = instrument.GetStaff()) {
        staff->SetVoiceInstrument(transaction, instrument.GetVoice(), program);
        return;
    }
    CMidi* midi = instrument.GetList() ? GetListMidi(*instrument.GetList()) : nullptr;
    transaction.Add(std::make_unique<COpMidiInstrumentChg>(midi, instrument, program));
}

// Writes a controller value into each track that uses the instrument, changing this instrument's
// event where the search finds one and inserting a new event otherwise. A free list has no effect
// here, because a score document is required.
void ChangeInstrumentFromConsole(CEditTransaction& transaction, CMidiInstrument& instrument,
                                 std::int32_t tick, int controller, std::int32_t value) {
    CMidiInstrumentList* list = instrument.GetList();
    CMidi* midi = list && list->GetDocument() ? GetListMidi(*list) : nullptr;
    if (!midi) return;
    ly::EditScope scope(transaction, 44147);
    for (CMidiTrack* track = midi->GetNextTrack(nullptr); track; track = midi->GetNextTrack(track)) {
        if (track->GetInstrumentUseCount(&instrument) <= 0) continue;
        CMidiControlEvent* target = nullptr;
        for (CMidiTrackEvent* e = track->FindControlEventAt(tick, kStatusController, controller); e;
             e = track->FindNextOfKind(e, kStatusController, controller)) {
            // Other instruments in the track may have the same controller, so the binding is
            // compared before an event is taken.
            if (e->GetInstrument() == &instrument) {
                target = dynamic_cast<CMidiControlEvent*>(e);
                break;
            }
        }
        if (target) {
            target->ChangeValue(transaction, controller, value);
            continue;
        }
        CMidiMeasure* m = track->GetMeasureAt(tick, false);
        if (!m || !m->GetSystem()) continue;
        // The insertion wants a position within the measure: tick 2000 in a column that starts at
        // 1920 becomes 80.
        if (CMidiControlEvent* e = InsertControlEvent(
                transaction, m, &instrument, tick - m->GetSystem()->GetStartTick(), controller, value))
            e->ChangeValue(transaction, controller, value);
    }
}

// ---------------------------------------------------------------- the list

namespace {

// Two staff instruments: by the parts' index in the score, the staves' index in the part's
// grid, then by voice.
bool StaffInstrumentLess(const CMidiInstrument& a, const CMidiInstrument& b) {
    // Both instruments must have a staff, since the staves are used unchecked. A staff without a
    // part counts as part index -1 and so sorts before those with one.
    const CStaff* sa = a.GetStaff();
    const CStaff* sb = b.GetStaff();
    if (sa != sb) {
        const CPart* pa = sa->GetPart();
        const CPart* pb = sb->GetPart();
        if (pa != pb) return (pa ? pa->GetPartIndex() : -1) < (pb ? pb->GetPartIndex() : -1);
        return sa->GetIndex() < sb->GetIndex();
    }
    return a.GetVoice() < b.GetVoice();
}

// Null when the track's peer is not a staff.
CMidiInstrument* StaffVoiceInstrument(CMidiTrack& track, int voice) {
    auto* staff = dynamic_cast<CStaff*>(track.GetPeer());
    return staff ? staff->GetVoiceInstrument(voice) : nullptr;
}

}  // namespace

// Orders the list for SortMembers: staff instruments come before free ones, and free ones go by
// port and then channel, so port 0 channel 9 precedes port 1 channel 0. Both pointers must be
// non-null.
bool InstrumentLess(const CMidiInstrument* a, const CMidiInstrument* b) {
    const bool sa = a->GetStaff() != nullptr, sb = b->GetStaff() != nullptr;
    if (sa != sb) return sa;
    if (sa) return StaffInstrumentLess(*a, *b);
    if (a->GetPort() != b->GetPort()) return a->GetPort() < b->GetPort();
    return a->GetChannel() < b->GetChannel();
}

// Sorts a changed list and has the port manager assign its instruments. A free list needs neither
// and passes at once.
bool ValidateInstrumentList(CMidiInstrumentList& list) {
    if (!list.GetDocument()) return true;
    ly::IMidiPortManager* ports = ly::GetMidiPortManager();
    if (ports && ports->HasAnyInstrument())
        for (CMidiInstrument* instrument : list.GetInstruments())
            if (ports->HasInstrument(instrument)) return false;
    if (!list.TakeChangedMarks()) return true;
    list.SortMembers(InstrumentLess);
    CMidi* midi = GetListMidi(list);
    // Without a port manager or a MIDI document the sorted list counts as valid, with nothing
    // assigned.
    if (!midi || !ports) return true;
    return ports->AssignInstruments(midi);
}

void CompactInstrumentList(CEditTransaction& transaction, CMidiInstrumentList& list) {
    ly::EditScope scope(transaction, 0);
    // Deleting takes members out of the list, so the loop needs its own copy. The percussion
    // instrument stays even when unused.
    for (CMidiInstrument* instrument : std::vector<CMidiInstrument*>(list.GetInstruments())) {
        if (instrument->GetUseCount() == 0 && instrument != list.GetPercussionInstrumentIfAny())
            DeleteInstrumentUndoable(transaction, *instrument);
    }
}

// Brings pan, volume and program of the instruments in use to what the events say at the tick. The
// map keeps one track per instrument, the last that uses it: with users in the first and third
// tracks, the third is read.
void ReloadInstrumentsFromEvents(CMidiInstrumentList& list, std::int32_t tick) {
    std::map<const CMidiInstrument*, CMidiTrack*> tracks;
    if (CMidi* midi = GetListMidi(list)) {
        for (CMidiTrack* track = midi->GetNextTrack(nullptr); track; track = midi->GetNextTrack(track))
            for (const auto& [instrument, count] : track->GetInstrumentUses())
                if (count > 0) tracks[instrument] = track;
    }
    for (CMidiInstrument* instrument : std::vector<CMidiInstrument*>(list.GetInstruments())) {
        if (instrument->GetUseCount() == 0) continue;
        auto it = tracks.find(instrument);
        // An instrument counted as used but found in no track gets a null track, so the loaders
        // give it default pan and volume and no program.
        CMidiTrack* track = it == tracks.end() ? nullptr : it->second;
        LoadInstrumentPan(*instrument, track, tick);
        LoadInstrumentVolume(*instrument, track, tick);
        LoadInstrumentProgram(*instrument, track, tick);
    }
}

// The meaning of n depends on the track. On a linked one it is a voice, clamped to 0 to 3, and the
// staff's instrument is returned, possibly null. Otherwise it is a channel, clamped to 0 to 15, so
// 20 becomes 15, and an instrument is inserted when the list has none there.
CMidiInstrument* FindInstrumentForTrackVoice(CEditTransaction& transaction, CMidiInstrumentList& list,
                                             CMidiTrack* track, int n, int program, bool percussion) {
    if (track && track->IsLinked()) return StaffVoiceInstrument(*track, std::clamp(n, 0, 3));
    const int channel = std::clamp(n, 0, 15);
    // Pending changes are settled first, so that the channel search sees the list after any new
    // assignment.
    ValidateInstrumentList(list);
    if (CMidiInstrument* found = list.FindByChannel(channel)) return found;
    ly::IMidiPortManager* ports = ly::GetMidiPortManager();
    CMidiInstrument* instrument =
        InsertInstrument(transaction, GetListMidi(list), program, ports ? ports->GetFirstSelectedPort() : 0,
                         channel, percussion, true);
    if (instrument) SetInstrumentTransposition(*instrument, 0);
    return instrument;
}

// ---------------------------------------------------------------- operations

COpMidiInstrumentIns::COpMidiInstrumentIns(CMidi* midi, const InstrumentSettings& settings)
    : CMidiOperation(-1), settings_(settings) {
    SetMidi(midi);
}

// The deletion gets the full settings although it needs only the id to run, because its own
// inverse must rebuild the instrument from them.
std::unique_ptr<COperation> COpMidiInstrumentIns::CreateInverse() {
    std::unique_ptr<COpMidiInstrumentDel> inverse(new COpMidiInstrumentDel());
    inverse->CopyPathFrom(*this);
    inverse->settings_ = settings_;
    return inverse;
}

bool COpMidiInstrumentIns::Execute() {
    CMidi* midi = ResolvedMidi();
    CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    // An id already in the list is refused, since lookups and the inverse deletion rely on it
    // naming one instrument.
    if (!list || list->FindById(settings_.id)) return false;
    auto* instrument = new CMidiInstrument(settings_.id, list);
    instrument->SetProgramOverride(settings_.program);
    instrument->SetPort(settings_.port);
    instrument->SetChannel(settings_.channel);
    instrument->SetPercussion(settings_.percussion);
    instrument->SetLocked(settings_.lock);
    instrument->SetTransposition(settings_.transposition);
    instrument->SetName(settings_.name);
    // Added only when its settings are complete, so the list never receives a half-filled
    // instrument.
    list->Add(instrument);
    return true;
}

// Records the stored transposition, the flag and the instrument's own name, not resolved values,
// so that undoing the deletion brings back the same stored state. Volume, pan and current program
// are not recorded.
COpMidiInstrumentDel::COpMidiInstrumentDel(CMidi* midi, const CMidiInstrument& instrument)
    : CMidiOperation(-1),
      settings_{instrument.GetObjectId(),
                instrument.GetAssignedProgram(),
                instrument.GetPort(),
                instrument.GetChannel(),
                instrument.GetPercussionFlag(),
                instrument.IsLocked(),
                instrument.GetStoredTransposition(),
                instrument.GetOwnName()} {
    SetMidi(midi);
}

std::unique_ptr<COperation> COpMidiInstrumentDel::CreateInverse() {
    return std::make_unique<COpMidiInstrumentIns>(ResolvedMidi(), settings_);
}

// The instrument is found by id because undo and redo create a new object each time, which would
// leave a kept pointer stale. False when it is not there.
bool COpMidiInstrumentDel::Execute() {
    CMidi* midi = ResolvedMidi();
    CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    CMidiInstrument* instrument = list ? list->FindById(settings_.id) : nullptr;
    if (!instrument) return false;
    list->Remove(instrument);
    return true;
}

// The old value is the override as stored, so undo puts back exactly that setting.
COpMidiInstrumentChg::COpMidiInstrumentChg(CMidi* midi, const CMidiInstrument& instrument, int program)
    : CMidiOperation(-1),
      id_(instrument.GetObjectId()),
      old_(instrument.GetProgramOverride()),
      new_(program) {
    SetMidi(midi);
}

// Same instrument and path with the programs swapped: a change from 5 to 12 is undone by one from
// 12 to 5.
std::unique_ptr<COperation> COpMidiInstrumentChg::CreateInverse() {
    std::unique_ptr<COpMidiInstrumentChg> inverse(new COpMidiInstrumentChg());
    inverse->CopyPathFrom(*this);
    inverse->id_ = id_;
    inverse->old_ = new_;
    inverse->new_ = old_;
    return inverse;
}

bool COpMidiInstrumentChg::Execute() {
    CMidi* midi = ResolvedMidi();
    CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    CMidiInstrument* instrument = list ? list->FindById(id_) : nullptr;
    if (!instrument) return false;
    // Sets only the override; the current program is left to the setters and loaders above.
    instrument->SetProgramOverride(new_);
    return true;
}
