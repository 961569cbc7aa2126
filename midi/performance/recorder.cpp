/*
 * Turns the MIDI messages from the input devices into notes, control events and program changes in
 * the target tracks, inside edit transactions so that a take or a single step can be undone. Begin
 * chooses the transaction, DrainInput empties the timer library's buffer into
 * InsertRecordedMessage, and End commits and resets the state. A note-on is merely kept in
 * m_pending; HandleNoteOff inserts the note, because its length is not known earlier. Targets, key
 * bounds and voices lie in three parallel vectors that must keep the same length. In step time the
 * player's position replaces the clock, and a step opens its own transaction at its first change.
 */
#include "midi/performance/recorder.h"

#include <algorithm>
#include <cstddef>

#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/trackevent.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "midi/performance/playback_settings.h"
#include "midi/performance/player.h"
#include "midi/performance/ports.h"
#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "score/midi_instrument.h"

namespace {
// MIDI Stop from an input device ends the recording.
constexpr DWORD kStatusMidiStop = 0xFC;
// Counted from 0, so this is the tenth MIDI channel, the percussion channel of General MIDI.
constexpr int kDrumChannel = 9;
// Undo names of a take and of one step.
constexpr std::int32_t kRecordMidiName = 44167;
constexpr std::int32_t kRecordDrumKitName = 44168;
constexpr std::int32_t kRecordStepName = 44169;
// Note-ons kept per channel and key while their note-offs are awaited.
constexpr std::size_t kMaxPendingPerKey = 256;

// Stays null until a factory is installed; step recording then runs without a keypad.
StepKeypadFactory g_keypadFactory = nullptr;

// A negative answer, or no port manager at all, becomes port 0, the mapper, so callers can use the
// result as a port number directly.
int FirstSelectedPort() {
    const ly::IMidiPortManager* ports = ly::GetMidiPortManager();
    return ports ? std::max(ports->GetFirstSelectedPort(), 0) : 0;
}
}  // namespace

void SetStepKeypadFactory(StepKeypadFactory factory) { g_keypadFactory = factory; }

CMidiRecorder::CMidiRecorder(CMidiPlayer* player)
    : m_pPlayer(player), m_buffer(timerlib::AllocCircularBuffer(kBufferSize)) {}

CMidiRecorder::~CMidiRecorder() {
    // The player goes, and its document may be gone already: only what the recorder switched on
    // itself is switched off.
    if (m_bRecording && m_nType == kRecordDrumKit)
        if (CMidiKeyboardMap* map = CMidiKeyboardMap::Instance()) map->Disable();
    if (m_pKeypad && m_bKeypadShown) m_pKeypad->CloseKeypad();
    if (m_buffer) timerlib::FreeCircularBuffer(m_buffer);
}

void CMidiRecorder::ClearBuffer() {
    if (m_buffer) timerlib::ClearCircularBuffer(m_buffer);
}

// ---------------------------------------------------------------- targets

void CMidiRecorder::SetSingleTarget(CMidiTrack* track) { SetTargets({track}, {kNoSplit}); }

// The longer of the two lists is cut to the length of the shorter, which keeps the three vectors
// parallel. A linked track records into a voice it does not use yet; any other target gets a free
// channel. That search reads just the instrument list, so several unlinked targets set together
// start with the same channel until SetTargetVoice changes it.
void CMidiRecorder::SetTargets(const std::vector<CMidiTrack*>& tracks, const std::vector<int>& bounds) {
    const std::size_t n = std::min(tracks.size(), bounds.size());
    m_targets.assign(tracks.begin(), tracks.begin() + static_cast<std::ptrdiff_t>(n));
    m_bounds.assign(bounds.begin(), bounds.begin() + static_cast<std::ptrdiff_t>(n));
    m_voices.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        CMidiTrack* track = m_targets[i];
        m_voices[i] = track && track->IsLinked() ? FirstFreeVoice(track) : FindFreeChannel();
    }
}

// A track that is the target of several key ranges takes the new voice in all of them.
void CMidiRecorder::SetTargetVoice(CMidiTrack* track, int voice) {
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        if (m_targets[i] == track) m_voices[i] = voice;
}

// Looks through the events of the whole track, not just those near the recording position. Voice 0
// is the answer both when it is unused and when all four are taken.
int CMidiRecorder::FirstFreeVoice(CMidiTrack* track) const {
    if (!track || !track->IsLinked()) return 0;
    bool used[4] = {};
    for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = track->NextMeasure(m))
        for (CMidiTrackEvent* e : m->GetEvents()) {
            const int voice = e->GetVoiceOrChannel();
            if (voice >= 0 && voice < 4) used[voice] = true;
        }
    for (int voice = 0; voice < 4; ++voice)
        if (!used[voice]) return voice;
    return 0;
}

// The lowest channel that no instrument of the list uses, with the drum channel passed over:
// instruments on 0, 1 and 3 give 2. The answer is 0 for a document with a score, without a player,
// or when the 15 melodic channels are all in use.
int CMidiRecorder::FindFreeChannel() const {
    CMidi* midi = m_pPlayer ? m_pPlayer->GetMidi() : nullptr;
    if (!midi || midi->GetScore()) return 0;
    const CMidiInstrumentList* list = midi->GetInstrumentList();
    bool used[kChannels] = {};
    if (list)
        for (const CMidiInstrument* instrument : list->GetInstruments())
            used[instrument->GetChannel() & 15] = true;
    for (int channel = 0; channel < kChannels; ++channel)
        if (channel != kDrumChannel && !used[channel]) return channel;
    return 0;
}

// A bound is the highest key of its target, so bounds must ascend. With bounds 59 and 127, key 59
// goes to target 0 and key 60 to target 1. A key above the last bound still goes to the last
// target; -1 means there are no targets.
int CMidiRecorder::TargetFor(int key) const {
    if (m_targets.empty()) return -1;
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        if (m_bounds[i] >= key) return static_cast<int>(i);
    return static_cast<int>(m_targets.size()) - 1;
}

// Zero or negative: the ticks by which the take starts early, measured in bars of the first
// system. Two lead-in measures of 1920 ticks give -3840.
std::int32_t CMidiRecorder::LeadInOffset(int type) const {
    CMidi* midi = m_pPlayer ? m_pPlayer->GetMidi() : nullptr;
    if (!midi || m_targets.empty() || !m_targets.front()) return 0;
    const CMidiPart* part = m_targets.front()->GetPart();
    const CMidiSystem* first = part ? part->GetFirstSystem() : nullptr;
    if (!first) return 0;
    return -GetLeadInMeasures(type) * first->GetBarLength();
}

// Input is passed on to an output port just for drum kit recording, and then on the first selected
// port; the other types answer kNoThru.
int CMidiRecorder::ThruPort() const {
    if (m_nType != kRecordDrumKit) return kNoThru;
    const CMidiPortManager* ports = CMidiPortManager::Instance();
    const int port = ports ? ports->GetFirstSelectedPort() : -1;
    return port >= 0 ? port : kNoThru;
}

int CMidiRecorder::ThruChannel() const {
    if (m_nType != kRecordDrumKit) return kNoThru;
    const CMidiPortManager* ports = CMidiPortManager::Instance();
    const int port = ports ? ports->GetFirstSelectedPort() : -1;
    // A missing port manager has already made port -1, so the first test also keeps the count from
    // being read through a null pointer.
    if (port < 0 || port >= ports->GetOutputPortCount()) return kDrumChannel;
    // The list starts with the mapper, followed by the devices in order, so a port number is also
    // its index here.
    const CMidiOutPort& record = ports->GetOutputPorts()[static_cast<std::size_t>(port)];
    for (int channel = 0; channel < kChannels; ++channel)
        if (record.IsPercussionChannel(channel)) return channel;
    return kDrumChannel;
}

// ---------------------------------------------------------------- begin and end

void CMidiRecorder::ClearCaches() {
    // The instrument cache has one entry per input device for each channel, sized by the device
    // list of this moment. A device index beyond it is not cached and InstrumentFor searches again
    // for each message.
    const CMidiPortManager* ports = CMidiPortManager::Instance();
    const std::size_t devices = ports ? ports->GetInputDevices().size() : 0;
    for (auto& cache : m_instruments) cache.assign(devices, nullptr);
    // Keys still held lose their note-ons here, so a later note-off finds an empty stack and
    // inserts nothing.
    for (auto& channel : m_pending)
        for (auto& stack : channel) stack.clear();
    for (auto& channel : m_controls) channel.fill(ControlSlot{});
}

void CMidiRecorder::Begin(int type) {
    // A take still running ends first: its transaction is committed.
    if (m_bRecording) End();
    timerlib::SetPending_WM_INPUTEVENT(m_buffer, 0);
    m_nType = type;
    if (type == kRecordDrumKit) {
        if (CMidiKeyboardMap* map = GetKeyboardNoteMap()) map->Enable(true);
    } else if (type == kRecordStepTime) {
        // One quarter note is the step length until the keypad chooses another.
        m_nStepNumerator = m_nStepDenominator = 1;
        // Lets the first key released without a move take the step length; see HandleNoteOff.
        m_bNoteSinceMove = true;
        m_bStepOpen = false;
        if (m_pPlayer) m_pPlayer->ClearRangeEnd();
        // The keypad is made once and shown again by later step recordings.
        if (!m_pKeypad && g_keypadFactory) m_pKeypad.reset(g_keypadFactory(this));
        if (m_pKeypad) {
            m_pKeypad->ShowKeypad();
            m_bKeypadShown = true;
        }
    }
    m_nSteps = 0;
    ClearCaches();

    CMidi* midi = m_pPlayer ? m_pPlayer->GetMidi() : nullptr;
    ly::IMidiDocument* document = midi ? midi->GetDocument() : nullptr;
    m_pOwnTransaction.reset();
    m_pTransaction = nullptr;
    if (midi && midi->GetScore() && document) {
        // A document with a score gets a transaction of the recorder's own on the document's undo
        // list and id counter. Without a score, the transaction belongs to the MIDI model and must
        // not be deleted here, hence the separate owning pointer.
        m_pOwnTransaction =
            std::make_unique<CEditTransaction>(document, document->GetUndoList(), document->GetIdCounter());
        m_pTransaction = m_pOwnTransaction.get();
    } else if (midi) {
        m_pTransaction = midi->GetTransaction();
    }
    m_pStepUndo = m_pTransaction ? m_pTransaction->GetUndoList() : nullptr;
    // Marks how deep the undo list was before recording, so that the keypad's undo stops there and
    // leaves earlier edits alone.
    m_nUndoBase = m_pStepUndo ? m_pStepUndo->UndoCount() : 0;
    m_bRecording = m_pTransaction != nullptr;
    // In step time no undo group is opened here; OpenStepTransaction does it at the first change
    // of a step.
    if (m_pTransaction && !IsStepTime())
        m_pTransaction->Begin(type == kRecordDrumKit ? kRecordDrumKitName : kRecordMidiName);
}

void CMidiRecorder::End() {
    CMidi* midi = m_pPlayer ? m_pPlayer->GetMidi() : nullptr;
    if (m_bRecording && m_pTransaction) {
        // Step time has its own flag because its transaction may be closed between steps; for the
        // other types a nesting above 0 shows that the take's group is still open.
        const bool open = IsStepTime() ? m_bStepOpen : m_pTransaction->GetNesting() > 0;
        if (open) {
            // Done before the group is closed, so that the compacted list is undone together with
            // the recorded events.
            if (CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr)
                CompactInstrumentList(*m_pTransaction, *list);
            if (IsStepTime())
                CloseStepTransaction();
            else
                m_pTransaction->End();
        }
    }
    m_bStepOpen = false;
    if (m_nType == kRecordDrumKit) {
        if (CMidiKeyboardMap* map = CMidiKeyboardMap::Instance()) map->Disable();
    }
    if (m_pKeypad && m_bKeypadShown) {
        m_pKeypad->CloseKeypad();
        m_bKeypadShown = false;
    }
    ClearCaches();
    // m_pTransaction may point to this object, so it is destroyed after the last use and the plain
    // pointer is cleared with it.
    m_pOwnTransaction.reset();
    m_pTransaction = nullptr;
    m_pStepUndo = nullptr;
    // Kept because the flag is cleared before the views are refreshed; an End without a running
    // recording refreshes nothing.
    const bool wasRecording = m_bRecording;
    m_bRecording = false;
    ClearBuffer();
    if (wasRecording && midi) {
        if (midi->GetScore()) midi->RelayoutScore();
        UpdateViews();
    }
}

void CMidiRecorder::UpdateViews() {
    CMidi* midi = m_pPlayer ? m_pPlayer->GetMidi() : nullptr;
    if (ly::IMidiDocument* document = midi ? midi->GetDocument() : nullptr)
        document->UpdateAllDocumentViews(0, nullptr);
}

// ---------------------------------------------------------------- input

void CMidiRecorder::DrainInput() {
    bool stop = false;
    if (m_pPlayer->IsRecordingPlayer()) {
        bool any = false;
        ly5TimerEvent record{};
        // A zero low word from GetEvent ends the loop: the buffer is empty.
        while ((timerlib::GetEvent(m_buffer, &record) & 0xFFFF) != 0) {
            any = true;
            if ((record.message & 0xFF) == kStatusMidiStop) {
                stop = true;
                // Records behind the stop message are still taken; the stop itself waits until the
                // loop is over.
                continue;
            }
            // Added in 64 bits so that the offset cannot overflow the sum. A tick that comes out
            // negative or beyond 32 bits is dropped.
            const std::int64_t tick =
                std::int64_t(static_cast<std::int32_t>(record.time)) + m_pPlayer->GetOffset();
            if (tick >= 0 && tick <= INT32_MAX)
                InsertRecordedMessage(static_cast<std::int32_t>(tick), record.message);
        }
        if (any) UpdateViews();
    }
    // Stopping ends the recording, which clears the buffer: only once every record is taken.
    if (stop && m_pPlayer->IsPlayingPlayer())
        if (ly::IMidiPlayback* playback = ly::GetMidiPlayback()) playback->Stop();
    timerlib::SetPending_WM_INPUTEVENT(m_buffer, 0);
}

std::int32_t CMidiRecorder::StepTicks() const {
    CMidi* midi = m_pPlayer ? m_pPlayer->GetMidi() : nullptr;
    const std::int32_t tpq = midi ? midi->GetTicksPerQuarter() : kDefaultTicksPerQuarter;
    // The step is a fraction of a quarter note. With 480 ticks per quarter, 2/3 gives 320 and 1/4
    // gives 120; the division drops any remainder.
    return m_nStepDenominator > 0 ? m_nStepNumerator * tpq / m_nStepDenominator : tpq;
}

// Must come before any change to the document made in step time. It does nothing when a step is
// already open, and nothing for the other types, whose group Begin has opened, so callers need not
// check.
void CMidiRecorder::OpenStepTransaction() {
    if (!IsStepTime() || m_bStepOpen || !m_pTransaction) return;
    m_pTransaction->Begin(kRecordStepName);
    m_bStepOpen = true;
}

void CMidiRecorder::CloseStepTransaction() {
    if (!m_bStepOpen || !m_pTransaction) return;
    const std::size_t before = m_pStepUndo ? m_pStepUndo->UndoCount() : 0;
    m_pTransaction->End();
    m_bStepOpen = false;
    // A step that changed nothing leaves no undo group: it is no step to take back.
    if (m_pStepUndo && m_pStepUndo->UndoCount() > before) ++m_nSteps;
}

int CMidiRecorder::PendingNoteCount() const {
    std::size_t count = 0;
    for (const auto& channel : m_pending)
        for (const auto& stack : channel) count += stack.size();
    return static_cast<int>(std::min<std::size_t>(count, INT32_MAX));
}

// Tries in turn the cached instrument, the one the track already uses, a free one in the document
// and at last a new one; a drum kit take uses the percussion instrument straight away. CHANNEL and
// DEVICE merely select the cache entry, while an unlinked track's instrument is sought on the
// channel held in the target's voice. TARGET must be a valid index with a track.
CMidiInstrument* CMidiRecorder::InstrumentFor(int target, int channel, int device, std::int32_t position) {
    CMidi* midi = m_pPlayer->GetMidi();
    CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    if (!list) return nullptr;
    if (m_nType == kRecordDrumKit) return list->GetPercussionInstrument();

    std::vector<CMidiInstrument*>& cache = m_instruments[static_cast<std::size_t>(channel & 15)];
    CMidiInstrument** slot = device >= 0 && static_cast<std::size_t>(device) < cache.size()
                                 ? &cache[static_cast<std::size_t>(device)]
                                 : nullptr;
    // A cached instrument that an undone step took away is chosen again.
    if (slot && *slot && list->Contains(*slot)) return *slot;

    CMidiTrack* track = m_targets[static_cast<std::size_t>(target)];
    const int voice = m_voices[static_cast<std::size_t>(target)];
    const int port = FirstSelectedPort();
    CMidiInstrument* instrument = nullptr;
    // For a linked track the voice number is a staff voice; for the others it is a MIDI channel,
    // hence the mask with 15.
    if (track->IsLinked()) {
        // The staff's instrument for the voice.
        instrument = FindInstrumentForTrackVoice(*m_pTransaction, *list, track, voice, 0, false);
    } else {
        instrument = track->GetInstrumentOfProgramAt(position, voice & 15, port);
        // Else a free instrument of the document on that channel and port.
        for (CMidiInstrument* candidate : list->GetInstruments())
            if (!instrument && !candidate->GetStaff() && !candidate->IsPercussion() &&
                candidate->GetChannel() == (voice & 15) && candidate->GetPort() == port)
                instrument = candidate;
    }
    if (!instrument) {
        // The insertion changes the document, so the step's undo group has to be open first.
        OpenStepTransaction();
        instrument = InsertInstrument(*m_pTransaction, midi, CMidiInstrument::kNoProgram, port, voice & 15,
                                      false, true);
        if (instrument) SetInstrumentTransposition(*instrument, 0);
    }
    if (slot) *slot = instrument;
    return instrument;
}

// The status is in the low byte of MESSAGE, then two data bytes, then the device in the top byte:
// 0x00403C90 is a note-on from device 0 on channel 0, key 60, velocity 64. TICK is not used in
// step time.
void CMidiRecorder::InsertRecordedMessage(std::int32_t tick, DWORD message) {
    if (!m_bRecording || !m_pTransaction || m_targets.empty()) return;
    const int status = static_cast<int>(message & 0xF0);
    // Bytes below 0x80 are no status, and system messages (0xF0 and up) belong to no channel.
    if (status < 0x80 || status == 0xF0) return;
    const int channel = static_cast<int>(message & 0x0F);
    const int data1 = std::min(static_cast<int>((message >> 8) & 0xFF), 127);
    const int data2 = std::min(static_cast<int>((message >> 16) & 0xFF), 127);
    const int device = static_cast<int>(message >> 24);
    const bool noteMessage = status == kStatusNoteOff || status == kStatusNoteOn;
    // Controllers, bends, pressure and program changes are recorded in real time takes alone.
    if (m_nType != kRecordRealTime && !noteMessage) return;

    const int target = TargetFor(data1);
    CMidiTrack* track = m_targets[static_cast<std::size_t>(target)];
    CMidi* midi = m_pPlayer->GetMidi();
    CMidiPart* part = track ? track->GetPart() : nullptr;
    if (!part || !midi) return;
    const int partIndex = midi->GetPartIndex(part);
    if (partIndex < 0) return;
    const std::int32_t position =
        IsStepTime() ? m_pPlayer->GetPosition() : m_pPlayer->ToWritten(partIndex, tick);
    if (position < 0) return;

    // Looks first without creating, so that a step's undo group is opened here just when a measure
    // has to be added.
    CMidiMeasure* measure = track->GetMeasureAt(position, false);
    if (!measure) {
        OpenStepTransaction();
        measure = track->EnsureMeasureAt(*m_pTransaction, position, false);
    }
    if (!measure || !measure->GetSystem()) return;
    CMidiInstrument* instrument = InstrumentFor(target, channel, device, position);
    if (!instrument) return;
    // Events are placed relative to their measure: position 2000 in a measure that starts at 1920
    // gives 80.
    const std::int32_t offset = position - measure->GetSystem()->GetStartTick();
    CEditTransaction& transaction = *m_pTransaction;

    switch (status) {
        case kStatusNoteOn:
            if (data2 > 0) {
                auto& stack = m_pending[static_cast<std::size_t>(channel)][static_cast<std::size_t>(data1)];
                // Note-ons beyond the limit are dropped, which bounds the memory when note-offs
                // never arrive.
                if (stack.size() < kMaxPendingPerKey) stack.push_back({position, data2});
                m_bNoteSinceMove = true;
                break;
            }
            // A note-on with velocity 0 is a note-off in MIDI.
            [[fallthrough]];
        case kStatusNoteOff:
            HandleNoteOff(target, channel, data1, position, instrument);
            break;
        case kStatusKeyPressure:
            InsertKeyPressureEvent(transaction, measure, instrument, offset, data2, data1);
            break;
        case kStatusController: {
            const int controller = data1;
            // Controllers 0-31 share a slot with their low halves 32-63, so 7 and 39 both use slot
            // 7. Those from 64 up have a slot each.
            ControlSlot& slot =
                m_controls[static_cast<std::size_t>(channel)]
                          [static_cast<std::size_t>(controller < 64 ? controller % 32 : controller)];
            // The low half joins the high half just when both fall on the same track and tick;
            // otherwise it is inserted below as an event of its own.
            if (controller >= 32 && controller < 64 && slot.track == track && slot.tick == position) {
                // The low half of the 14-bit controller inserted at this tick.
                auto* event = dynamic_cast<CMidiControlEvent*>(
                    track->FindControlEventAt(position, kStatusController, controller - 32));
                if (event && event->Is14Bit()) {
                    event->SetLsb(data2);
                    // The pair is complete, so the next low half no longer matches this slot.
                    slot = ControlSlot{};
                    break;
                }
            }
            // 14-bit controllers keep the value as their high half; the others store it as it is.
            const std::int32_t value = controller < 32 ? data2 << 7 : data2;
            // The slot is set after a successful insertion, so a low half does not look for an
            // event that was not made.
            if (InsertControlEvent(transaction, measure, instrument, offset, controller, value))
                slot = ControlSlot{track, position};
            break;
        }
        case kStatusProgramChange:
            ChangeInstrumentProgram(transaction, *instrument, data1);
            // A linked track gets no event: there the change applies to the instrument alone.
            if (!track->IsLinked()) InsertProgramChangeEvent(transaction, measure, instrument, offset, true);
            break;
        case kStatusChannelPressure:
            InsertChannelPressureEvent(transaction, measure, instrument, offset, data1);
            break;
        case kStatusPitchBend:
            // The first data byte holds the low seven bits: 0 and 64 give 8192, the centre of the
            // 14-bit range.
            InsertPitchBendEvent(transaction, measure, instrument, offset, data1 + data2 * 128);
            break;
        default:
            break;
    }
    midi->ValidateInstruments();
}

// Pairs the note-off with the latest note-on of the same channel and key, and inserts the note at
// the tick of that note-on. A note-off without one is ignored. In step time the release of the
// last held key also ends the step.
void CMidiRecorder::HandleNoteOff(int target, int channel, int key, std::int32_t position,
                                  CMidiInstrument* instrument) {
    auto& stack = m_pending[static_cast<std::size_t>(channel)][static_cast<std::size_t>(key)];
    if (stack.empty()) return;
    // Copied, because the entry is popped before its tick is used for the move below.
    const PendingNote on = stack.back();
    std::int64_t duration = std::int64_t(position) - on.tick;
    // Counted over all channels and keys before the pop, so 1 means this is the last key held. The
    // keys of a chord thus form one step and the position moves once.
    const bool last = IsStepTime() && PendingNoteCount() == 1;
    // Without a move while the key was down, the length is 0 and becomes the step length. If the
    // keypad moved the position from 960 to 1920 meanwhile, the note gets 960 ticks instead.
    if (IsStepTime() && m_bNoteSinceMove && duration <= 0) duration = StepTicks();
    CMidiTrack* track = m_targets[static_cast<std::size_t>(target)];
    if (duration > 0 && duration <= INT32_MAX) {
        OpenStepTransaction();
        // The measure where the note began, which need not be the one where the key was released.
        CMidiMeasure* measure = track->EnsureMeasureAt(*m_pTransaction, on.tick, false);
        if (measure && measure->GetSystem() && instrument) {
            CMidiNote* note = InsertNoteEvent(*m_pTransaction, measure, instrument,
                                              on.tick - measure->GetSystem()->GetStartTick(),
                                              static_cast<std::int32_t>(duration), key, on.velocity);
            const int voice = m_voices[static_cast<std::size_t>(target)];
            // A note can be inserted as a chain of tied notes, and each of them needs the voice.
            for (CMidiNote* n = note; n; n = n->GetTiedNext()) n->SetVoice(voice);
        }
    }
    // Popped even when no note was made; a leftover entry would keep PendingNoteCount from
    // reaching 1 and the step from ending.
    stack.pop_back();
    if (last) {
        if (duration > 0 && duration <= INT32_MAX)
            MoveStepPosition(static_cast<std::int32_t>(on.tick + duration));
        CloseStepTransaction();
    }
}

// ---------------------------------------------------------------- step time

void CMidiRecorder::MoveStepPosition(std::int32_t position) {
    // Unlike a move by the keypad, this leaves m_bNoteSinceMove alone, so the next note can take
    // the step length again.
    if (position < 0) position = 0;
    if (position == m_pPlayer->GetPosition()) return;
    m_pPlayer->SetPosition(position);
}

// True also guarantees a player and a current column, which StepAdvance uses without further
// checks.
bool CMidiRecorder::IsStepRecording() const {
    return IsStepTime() && m_bRecording && m_pPlayer && m_pPlayer->IsRecordingFlag() &&
           m_pPlayer->GetCurrentColumn();
}

// Handles a keypad code: those below kStepUndo choose the step length, kStepUndo takes a step
// back, and 324 to 327 move a beat back, a beat on, a bar back and a bar on.
void CMidiRecorder::StepAdvance(int code) {
    if (!IsStepRecording() || code < kFirstStepCode || code > kLastStepCode) return;
    const CMidiSystem* column = m_pPlayer->GetCurrentColumn();
    struct Step {
        int numerator, denominator;
    };
    // Fractions of a quarter note, indexed by the code's distance from kFirstStepCode, so the
    // order must follow the codes.
    static constexpr Step kSteps[] = {{2, 3}, {2, 6}, {2, 12}, {3, 1}, {3, 2}, {3, 4}, {4, 1},
                                      {2, 1}, {1, 1}, {1, 2},  {1, 4}, {1, 8}, {1, 16}};
    if (code < kStepUndo) {
        const Step& step = kSteps[code - kFirstStepCode];
        m_nStepNumerator = step.numerator;
        m_nStepDenominator = step.denominator;
        return;
    }
    const std::int32_t position = m_pPlayer->GetPosition();
    if (code == kStepUndo) {
        // An open step has not reached the undo list yet, so it is aborted and neither m_nSteps
        // nor the position changes.
        if (m_bStepOpen) {
            m_pTransaction->Abort();
            m_bStepOpen = false;
        } else if (m_nSteps > 0 && m_pStepUndo && m_pStepUndo->UndoCount() > m_nUndoBase) {
            m_pStepUndo->Undo();
            --m_nSteps;
            // Goes back by the step length chosen now; MoveStepPosition stops at 0.
            MoveStepPosition(position - StepTicks());
        }
        // Instruments an undone step inserted are gone.
        for (auto& cache : m_instruments) std::fill(cache.begin(), cache.end(), nullptr);
        UpdateViews();
        return;
    }

    // At least 1, since the beat length is a divisor below.
    const std::int64_t bar = std::max(column->GetBarLength(), 1);
    const std::int64_t beat = std::max(column->GetBeatTicks(), 1);
    const std::int64_t start = column->GetStartTick();
    const std::int64_t overflow = m_pPlayer->GetOverflowBars();
    // The position may lie in bars beyond the column. A column at 7680 with bars of 1920 and an
    // overflow of 2 gives 11520; position 12000 is then in beat 1 if beats have 480 ticks.
    const std::int64_t barStart = start + overflow * bar;
    const std::int64_t beatIndex = (position - barStart) / beat;
    const std::int64_t beats = std::max(column->GetNumerator(), 1);
    // The end of the column, where the first bar beyond it starts.
    const std::int64_t columnEnd = start + std::max<std::int64_t>(column->GetLength(), bar);
    const CMidiSystem* prev = column->GetPrev();
    const CMidiSystem* next = column->GetNext();
    // Past the end, or in the last column, the next bar is computed: a last column at 0 with
    // length 2880 and bars of 1920 gives 2880, not 1920, which would still be inside the column.
    const std::int64_t nextBar =
        overflow > 0 || !next ? std::max(barStart + bar, columnEnd) : std::int64_t(next->GetStartTick());
    std::int64_t target = position;
    switch (code) {
        case 324:
            // Moves on the beat grid: with beats of 480 and the bar at 0, position 700 is in beat
            // 1 and goes to 0. From the first beat it goes to the last beat of the bar before,
            // measured with the previous column's own beat length; at the very start it stays.
            if (beatIndex - 1 >= 0)
                target = barStart + (beatIndex - 1) * beat;
            else if (overflow > 0)
                target = barStart - beat;
            else if (prev)
                target = std::int64_t(prev->GetEndTick()) - std::max(prev->GetBeatTicks(), 1);
            break;
        case 325:
            if (beatIndex + 1 < beats)
                target = barStart + (beatIndex + 1) * beat;
            else
                target = nextBar;
            break;
        case 326:
            // Goes to the start of the previous bar or column, even from the middle of the present
            // one.
            if (overflow > 0)
                target = barStart - bar;
            else
                target = prev ? prev->GetStartTick() : 0;
            break;
        case 327:
            target = nextBar;
            break;
        default:
            break;
    }
    target = std::clamp<std::int64_t>(target, 0, INT32_MAX);
    if (target != position) {
        // A key held across this move gets its length from the distance moved, not from the step
        // length.
        m_bNoteSinceMove = false;
        m_pPlayer->SetPosition(static_cast<std::int32_t>(target));
    }
}

void CMidiRecorder::OnTrackRemoved(CMidiTrack* track) {
    bool removed = false;
    // Runs backwards, so that erasing an entry does not shift those still to be checked.
    for (std::size_t i = m_targets.size(); i-- > 0;)
        if (m_targets[i] == track) {
            removed = true;
            // The keys of an erased target fall to the next one with a higher bound, or to the
            // last one left.
            m_targets.erase(m_targets.begin() + static_cast<std::ptrdiff_t>(i));
            m_bounds.erase(m_bounds.begin() + static_cast<std::ptrdiff_t>(i));
            m_voices.erase(m_voices.begin() + static_cast<std::ptrdiff_t>(i));
        }
    // The slots hold plain track pointers, and a later track could be given the same address.
    for (auto& channel : m_controls)
        for (ControlSlot& slot : channel)
            if (slot.track == track) slot = ControlSlot{};
    // Only the loss of the last target stops: a recording without targets was never aimed.
    if (removed && m_targets.empty() && m_pPlayer->IsRecordingPlayer())
        if (ly::IMidiPlayback* playback = ly::GetMidiPlayback()) playback->Stop();
}
