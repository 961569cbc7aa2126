/*
 * Keeps the timer library's circular buffer supplied with the document's MIDI messages and reacts
 * once they are sent. Start sets a flat iterator to the player's position and Refill carries on
 * from there, with m_nResumeMessage remembering where a full buffer interrupted an event. Records
 * that need a reaction get a cookie and an entry in m_queue; ReleaseSentEvents turns a returned
 * cookie into OnSent calls, which update positions, highlights and instruments. m_held lists the
 * sounding notes of each part so that markers and loops can end them. Shuttle mode shares buffer
 * and iterator but bypasses the queue.
 */
#include "midi/performance/feeder.h"

#include <algorithm>
#include <climits>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/command_words.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "midi/performance/player.h"
#include "midi/performance/ports.h"
#include "score/midi_instrument.h"

namespace {

constexpr std::int32_t kControllerVolume = 7;
constexpr std::int32_t kControllerPan = 10;

bool IsChannelStatus(std::int32_t status) { return status >= kStatusNoteOff && status < kStatusSysEx; }

// The instrument a channel event plays through (a note-off: its note's).
CMidiInstrument* InstrumentOf(const CMidiTrackEvent* event) {
    if (CMidiInstrument* instrument = event->GetInstrument()) return instrument;
    const CMidiTrackEvent* owner = event->GetEndOwner();
    return owner ? owner->GetInstrument() : nullptr;
}

// Included in the performance, and for a channel event an instrument that is neither muted nor
// silenced by a solo (a note-off goes with its note).
bool IsPlayable(const CMidiTrackEvent* event) {
    if (!event->IsIncluded(false)) return false;
    if (!IsChannelStatus(event->GetStatusField())) return true;
    const CMidiInstrument* instrument = InstrumentOf(event);
    // A channel event without an instrument has nothing to play through and is left out.
    return instrument && !instrument->IsSilenced();
}

// Accepts null, so callers can pass a position's event unchecked.
CMidiNote* NoteOn(CMidiTrackEvent* event) {
    return event && event->GetStatusField() == kStatusNoteOn ? dynamic_cast<CMidiNote*>(event) : nullptr;
}

// The note whose tie chain a note-off ends (its head), or null for other events.
CMidiNote* HeadOfNoteOff(const CMidiTrackEvent* event) {
    const auto* end = dynamic_cast<const CMidiDurationEndEvent*>(event);
    auto* note = end ? dynamic_cast<CMidiNote*>(end->GetEndOwner()) : nullptr;
    return note ? note->GetTieHead() : nullptr;
}

CMidiTrack* TrackOf(const MidiPosition& position, bool marker) {
    if (marker) return position.marker ? position.marker->GetTrack() : nullptr;
    return position.event ? position.event->GetTrack() : nullptr;
}

// TRACK must not be null: a position lacking its marker or event yields a null track, which would
// then match.
bool InTrack(const MidiPosition& position, const CMidiTrack* track) {
    return TrackOf(position, true) == track || TrackOf(position, false) == track;
}

// A note-on continuing a tie sounds only after a jump: not when the note it continues lies in
// the same measure or in the column played just before.
bool ContinuesTie(CMidiNote* note, const CMidiFlatIterator& iterator) {
    const CMidiNote* before = note ? note->GetTiedPrev() : nullptr;
    if (!before) return false;
    if (before->GetMeasure() == note->GetMeasure()) return true;
    const CMidiTrackIterator* current = iterator.GetCurrentIterator();
    return current && before->GetMeasure() && current->GetSystem() == before->GetMeasure()->GetSystem();
}

}  // namespace

// The buffer is made by Reset, which therefore has to run before Start puts its first record.
CMidiFeeder::CMidiFeeder(CMidiPlayer* player) : m_pPlayer(player) {}

CMidiFeeder::~CMidiFeeder() {
    if (m_buffer) timerlib::FreeCircularBuffer(m_buffer);
}

// Returns to the state before playback. An existing buffer is emptied and kept, and the highlights
// are taken back in the views rather than just forgotten.
void CMidiFeeder::Reset() {
    if (m_buffer)
        timerlib::ClearCircularBuffer(m_buffer);
    else
        m_buffer = timerlib::AllocCircularBuffer(kBufferSize);
    m_queue.clear();
    m_held.clear();
    RemoveHighlights();
    m_pIterator.reset();
    m_nResumeMessage = 0;
}

void CMidiFeeder::PrepareIterator(bool shuttle, std::int32_t tick) {
    RemoveHighlights();
    CMidi* midi = m_pPlayer->GetMidi();
    const bool usePlayOrders = m_pPlayer->IsOrdinaryPlayback();
    // The choice of play orders is fixed when an iterator is built, so a change of playback kind
    // needs a new one.
    if (m_pIterator && m_bIteratorUsesPlayOrders != usePlayOrders) m_pIterator.reset();
    m_nResumeMessage = 0;
    if (!midi) return;
    if (!m_pIterator) {
        m_pIterator = std::make_unique<CMidiFlatIterator>(true, midi, usePlayOrders);
        m_bIteratorUsesPlayOrders = usePlayOrders;
    }
    // Without play orders written and performed times are the same.
    (void)shuttle;
    // After shuttling backwards the kept iterator still runs backwards and has to be turned round
    // as well.
    if (m_pIterator->IsForward())
        m_pIterator->Seek(kModePerformed, tick);
    else
        m_pIterator->SetDirectionAndSeek(true, kModePerformed, tick);
    // Seeking alone does not yet put the iterator on an event to play; this step does.
    m_pIterator->Step();
    // The event the iterator stands on is still to be put, from its first message.
    m_nResumeMessage = 1;
}

void CMidiFeeder::Start() {
    PrepareIterator(m_pPlayer->IsShuttleMode(), m_pPlayer->GetPerformedPosition());
    CMidi* midi = m_pPlayer->GetMidi();
    // One empty list for each part, at the part's index.
    m_held.assign(static_cast<std::size_t>(midi ? midi->GetPartCount() : 0), {});
    if (m_pPlayer->IsShuttleMode()) {
        m_nShuttlePosition = m_pPlayer->GetPerformedPosition();
        // Until the first ShuttleTo sets a range, no event is excluded by its time.
        m_nShuttleLow = INT32_MIN;
        m_nShuttleHigh = INT32_MAX;
    } else {
        // This record has neither message nor cookie; it only gives the buffer the starting time,
        // and no entry in m_queue belongs to it.
        Put(static_cast<DWORD>(m_pPlayer->GetPerformedPosition()), 0, 0, 0, 0);
        // False means that no data is left to put, not that nothing was put: a short piece can fit
        // into the buffer whole.
        if (!FillBuffer()) m_pPlayer->OnEndOfData();
    }
    timerlib::SetPending_WM_TAKENEVENT(m_buffer, 0);
}

// Returns true while more may follow, either because the buffer is full or because a loop went
// back, and false once the data has ended. m_nResumeMessage is the next message to put of the
// event under the iterator; 0 means that this event is finished.
bool CMidiFeeder::FillBuffer() {
    CMidi* midi = m_pPlayer->GetMidi();
    if (!midi || !m_pIterator) return false;
    // A loop that comes round without putting anything would put loop records for ever.
    bool putSinceLoop = true;
    for (;;) {
        if (IsFull()) return true;
        // Steps on only when the current event is finished. After an interrupted fill the iterator
        // stays where it was.
        if (!(m_pIterator->IsValid() && m_nResumeMessage >= 1)) {
            m_nResumeMessage = 0;
            if (!m_pIterator->Step()) {
                // Past the last event: the end of the longest part is where a loop goes back.
                std::int32_t end = 0;
                for (int p = 0; p < midi->GetPartCount(); ++p) end = std::max(end, m_pPlayer->PartEnd(p));
                if (!putSinceLoop || !LoopOrStop(end)) return false;
                // Going back has set the iterator to the range start, so the loop carries on from
                // there. If the next round reaches the end without putting a message, the test
                // above ends the fill.
                putSinceLoop = false;
                continue;
            }
            m_nResumeMessage = 1;
        }
        const MidiPosition position = m_pIterator->GetPosition();
        const std::int32_t t = m_pIterator->GetPerformedTime();
        const std::int32_t rangeEnd = m_pPlayer->GetPerformedRangeEnd();
        // A negative range end means no limit. Going back leaves this fill at once, and the next
        // Refill goes on from the range start.
        if (rangeEnd >= 0 && rangeEnd < t) return LoopOrStop(rangeEnd);
        const DWORD time = static_cast<DWORD>(t - m_pPlayer->GetOffset());
        if (CMidiTrackEvent* event = position.event) {
            CMidiNote* on = NoteOn(event);
            // Events exactly at the range end still count, except note-ons: with an end at 1920, a
            // note-off at 1920 is put but a note starting there is not. Tempo changes are taken
            // from the first track only.
            const bool skip = (on && t == rangeEnd) ||
                              (event->IsMeta(kMetaTempo) && event->GetTrack() != midi->GetFirstTrack()) ||
                              !IsPlayable(event) || (on && ContinuesTie(on, *m_pIterator));
            if (!skip) {
                // The held list must change once per event. Since the buffer had room at the top
                // of the loop, an interruption can only come from message 2 on, and resuming there
                // skips this step.
                if (m_nResumeMessage == 1) {
                    if (on) {
                        // The head of the tie chain is stored, because that is what HeadOfNoteOff
                        // finds again when the chain ends.
                        if (auto* held = HeldListOf(position)) held->push_back(on->GetTieHead());
                    } else if (CMidiNote* head = HeadOfNoteOff(event)) {
                        if (auto* held = HeldListOf(position)) std::erase(*held, head);
                    }
                }
                for (int i = m_nResumeMessage; i <= event->GetMessageCount(); ++i) {
                    if (IsFull()) {
                        // The next fill goes on with this message; those before it are already in
                        // the buffer.
                        m_nResumeMessage = i;
                        return true;
                    }
                    // Each message gets its own queue entry with its number, as OnSent reacts
                    // fully to number 1 only.
                    MidiPosition queued = position;
                    queued.count = i;
                    Put(time, event->GetMessage(i), 0, Queue(queued), 0);
                    putSinceLoop = true;
                }
            }
        } else if (position.marker && GetPositionPart(position)) {
            // The part's sounding notes end before the marker is put. When the buffer fills up,
            // m_nResumeMessage is still set, so the next fill comes back to this marker for the
            // rest.
            if (!FlushHeldNotes(time, position)) return true;
            if (IsFull()) return true;
            MidiPosition queued = position;
            queued.count = 1;
            // Carries no message; its cookie lets OnSent move the part's position when the marker
            // is reached.
            Put(time, 0, 0, Queue(queued), 0);
        }
        m_nResumeMessage = 0;
    }
}

// In ordinary playback this stays true after the last event is put, until the queued records have
// been released too.
bool CMidiFeeder::Refill() {
    if (m_pPlayer->IsShuttleMode()) return ShuttleFill();
    return FillBuffer() || !m_queue.empty();
}

// True when nothing remains to be ended, also for a marker whose part has no list.
bool CMidiFeeder::FlushHeldNotes(DWORD time, const MidiPosition& marker) {
    std::vector<CMidiNote*>* held = HeldListOf(marker);
    return !held || PutHeldNoteOffs(*held, time, marker.marker);
}

// Each note leaves the list before its note-off is put, so after a false return the list holds
// exactly those still to be ended. MARKER goes into the queued position and is null at a loop.
bool CMidiFeeder::PutHeldNoteOffs(std::vector<CMidiNote*>& held, DWORD time, CMidiMeasure* marker) {
    while (!held.empty()) {
        if (IsFull()) return false;
        CMidiNote* head = held.front();
        held.erase(held.begin());
        CMidiTrackEvent* noteOff = head->GetChainEndEvent();
        // A note whose chain has no end event is dropped from the list without a note-off.
        if (!noteOff) continue;
        const DWORD cookie = Queue(MidiPosition{marker, noteOff, 1});
        Put(time, noteOff->GetMessage(1), noteOff->GetMessage(-1), cookie, cookie);
    }
    return true;
}

bool CMidiFeeder::LoopOrStop(std::int32_t loopTime) {
    // False tells FillBuffer that playback stops at this point.
    if (!m_pPlayer->IsLooping()) return false;
    // The notes still sounding end where the loop goes back; when the buffer fills first, the
    // next fill comes here again for the rest and the loop record.
    const DWORD time = static_cast<DWORD>(loopTime - m_pPlayer->GetOffset());
    for (auto& held : m_held)
        if (!PutHeldNoteOffs(held, time, nullptr)) return true;
    if (IsFull()) return true;
    // The order matters: the player moves first, the jump word then takes its tick from the new
    // position, and the iterator is set to that same tick, so the next event put is the first of
    // the range.
    m_pPlayer->MoveToRangeStart();
    const DWORD jump = JumpCommand(static_cast<DWORD>(m_pPlayer->GetPerformedPosition()));
    Put(time, jump, jump, 0, 0);
    PrepareIterator(false, m_pPlayer->GetPerformedPosition());
    return true;
}

std::deque<CMidiFeeder::Queued>::const_iterator CMidiFeeder::FindQueued(DWORD cookie) const {
    // Cookie 0 marks records that were never queued.
    if (cookie == 0) return m_queue.end();
    return std::find_if(m_queue.begin(), m_queue.end(),
                        [cookie](const Queued& q) { return q.cookie == cookie && !q.position.IsEmpty(); });
}

// A cookie also confirms the records queued before it: with 5, 6, 7 and 8 waiting, cookie 7
// releases 5, 6 and 7 in that order. An unknown cookie releases nothing.
void CMidiFeeder::ReleaseSentEvents(DWORD cookie) {
    const auto found = FindQueued(cookie);
    if (found != m_queue.end()) {
        const auto count = std::distance(m_queue.cbegin(), found) + 1;
        for (std::ptrdiff_t n = 0; n < count; ++n) {
            // Copied, because the entry is gone from the queue before OnSent uses it.
            const Queued record = m_queue.front();
            m_queue.pop_front();
            OnSent(record);
        }
    }
    timerlib::SetPending_WM_TAKENEVENT(m_buffer, 0);
}

bool CMidiFeeder::IsQueued(DWORD cookie) const { return FindQueued(cookie) != m_queue.end(); }

void CMidiFeeder::OnSent(const Queued& record) {
    CMidi* midi = m_pPlayer->GetMidi();
    if (!midi) return;
    const MidiPosition& position = record.position;
    if (CMidiPart* part = GetPositionPart(position)) {
        const int index = midi->GetPartIndex(part);
        const std::int32_t tick = GetPositionTick(position);
        m_pPlayer->SetPartPosition(index, tick);
        // The player's own position follows the first part; another part sets it only while the
        // first has a negative position.
        if (index == 0 || m_pPlayer->GetPartPosition(0) < 0) m_pPlayer->SetPositionValue(tick);
    }
    CMidiTrackEvent* event = position.event;
    // Further messages of the same event move the position but must not repeat its other effects.
    if (!event || position.count != 1) return;
    if (NoteOn(event) || HeadOfNoteOff(event)) {
        const bool on = NoteOn(event) != nullptr;
        CPlayHighlight hint(position, on);
        if (ly::IMidiDocument* document = midi->GetDocument())
            document->UpdateAllDocumentViews(kHintPlayHighlight, &hint);
        // Lit positions are remembered so that a note-off or RemoveHighlights can put them out
        // again.
        if (on) {
            m_highlighted.push_back(position);
        } else {
            CMidiNote* head = HeadOfNoteOff(event);
            // Compared by tie head, since the note-off belongs to the end of the chain while the
            // lit note may be its beginning.
            std::erase_if(m_highlighted, [head](const MidiPosition& lit) {
                const CMidiNote* note = NoteOn(lit.event);
                return note && note->GetTieHead() == head;
            });
        }
        return;
    }
    CMidiPortManager* ports = CMidiPortManager::Instance();
    const std::int32_t status = event->GetStatusField();
    if (status == kStatusProgramChange) {
        auto* change = dynamic_cast<CMidiProgramChange*>(event);
        if (change && ports && change->GetInstrument())
            ports->SetInstrumentProgram(change->GetValue(), change->GetInstrument());
    } else if (event->IsMeta(kMetaTempo)) {
        auto* tempo = dynamic_cast<CMidiTempo*>(event);
        // A tempo event of the document does not replace an overridden tempo.
        if (tempo && !m_pPlayer->IsTempoOverridden()) {
            m_pPlayer->GetTempo()->SetMicroseconds(tempo->GetMicroseconds());
            midi->SendHint(14, nullptr);
        }
    } else if (status == kStatusController) {
        auto* control = dynamic_cast<CMidiControlEvent*>(event);
        CMidiInstrument* instrument = control ? control->GetInstrument() : nullptr;
        if (!instrument || !ports) return;
        const std::int32_t value = control->GetValue7();
        // Pan and volume events reach the instrument only while its own setting does not count as
        // changed.
        if (control->GetController() == kControllerPan && !instrument->IsPanChanged())
            ports->SetInstrumentPan(value, instrument);
        else if (control->GetController() == kControllerVolume && !instrument->IsVolumeChanged())
            ports->SetInstrumentVolume(value, instrument);
    }
}

void CMidiFeeder::RemoveHighlights() {
    std::vector<MidiPosition> lit;
    // Swapping empties the member list first, so it is cleared even when there is no document to
    // inform.
    lit.swap(m_highlighted);
    CMidi* midi = m_pPlayer->GetMidi();
    ly::IMidiDocument* document = midi ? midi->GetDocument() : nullptr;
    if (!document) return;
    for (const MidiPosition& position : lit) {
        CPlayHighlight hint(position, false);
        document->UpdateAllDocumentViews(kHintPlayHighlight, &hint);
    }
}

// ---------------------------------------------------------------- shuttle

void CMidiFeeder::ShuttleTo(std::int32_t tick) {
    tick = std::max(tick, 0);
    if (!m_pPlayer->GetMidi() || !m_pIterator) {
        m_nShuttlePosition = tick;
        return;
    }
    // An unchanged tick counts as forward.
    const bool forward = tick >= m_nShuttlePosition;
    if (forward != m_pIterator->IsForward()) {
        // What is buffered belongs to the old direction and is thrown away. Window, buffer and
        // iterator are then all set to the last shuttle position, where the movement turns round.
        timerlib::ClearCircularBuffer(m_buffer);
        if (CMidiPlayback* window = CMidiPlayback::Instance()) window->GoToTime(m_nShuttlePosition);
        timerlib::CBufSetDir(m_buffer, forward ? 1 : -1);
        m_pIterator->SetDirectionAndSeek(forward, kModePerformed, m_nShuttlePosition);
        m_pIterator->Step();
    }
    // The range runs from the old position to the new one, so it must be set before
    // m_nShuttlePosition changes: going from 960 back to 480 gives 480 to 960, both included.
    m_nShuttleLow = std::min(m_nShuttlePosition, tick);
    m_nShuttleHigh = std::max(m_nShuttlePosition, tick);
    m_nShuttlePosition = tick;
    ShuttleFill();
}

// Puts the events of the current range in the iterator's direction. True means that something was
// put or the buffer is full.
bool CMidiFeeder::ShuttleFill() {
    if (!m_pIterator) return false;
    bool put = false;
    while (m_pIterator->IsValid() && !IsFull()) {
        const std::int32_t t = m_pIterator->GetPerformedTime();
        // The iterator stays on the first event beyond the range, where the next movement in the
        // same direction continues.
        if (m_pIterator->IsForward() ? t > m_nShuttleHigh : t < m_nShuttleLow) break;
        CMidiTrackEvent* event = m_pIterator->GetPosition().event;
        if (event && t >= m_nShuttleLow && t <= m_nShuttleHigh && event->GetStatusField() != kStatusMeta &&
            IsPlayable(event) && !ContinuesTie(NoteOn(event), *m_pIterator)) {
            // Each record carries the message for both directions and cookie 0, so no queue entry
            // or highlight results from it.
            const DWORD time = static_cast<DWORD>(t - m_pPlayer->GetOffset());
            for (int i = 1; i <= event->GetMessageCount(); ++i)
                put = Put(time, event->GetMessage(i), event->GetMessage(-i), 0, 0) || put;
        }
        m_pIterator->Step();
    }
    return put || IsFull();
}

// ---------------------------------------------------------------- changes during playback

void CMidiFeeder::Detach(CMidi* midi) {
    // Another document's end leaves this playback alone.
    if (midi != m_pPlayer->GetMidi()) return;
    // Lit notes, queued records and held notes point into the document: none outlives it. The
    // views go with the document and are not told.
    m_highlighted.clear();
    m_queue.clear();
    m_held.clear();
    m_pIterator.reset();
    m_nResumeMessage = 0;
}

void CMidiFeeder::AddTrack(CMidiTrack* track) {
    // A new track may bring a new part, which needs its own held list.
    if (CMidi* midi = m_pPlayer->GetMidi())
        if (m_held.size() < static_cast<std::size_t>(midi->GetPartCount()))
            m_held.resize(static_cast<std::size_t>(midi->GetPartCount()));
    if (!m_pIterator) return;
    // The new track may take the lead: the event already put is passed first, so that it is
    // neither put again nor the new track's first event stepped over unput.
    if (m_nResumeMessage == 0 && m_pIterator->IsValid()) {
        m_pIterator->Step();
        m_nResumeMessage = 1;
    }
    m_pIterator->AddTrack(track);
}

void CMidiFeeder::OnTrackRemoved(CMidiTrack* track) {
    std::erase_if(m_highlighted, [track](const MidiPosition& p) { return InTrack(p, track); });
    std::erase_if(m_queue, [track](const Queued& q) { return InTrack(q.position, track); });
    for (auto& held : m_held)
        std::erase_if(held, [track](const CMidiNote* n) { return n->GetTrack() == track; });
    if (m_pIterator) {
        // Must be asked before the removal, which can change the iterator's position.
        const bool wasOn = InTrack(m_pIterator->GetPosition(), track);
        m_pIterator->RemoveTrack(track);
        // The iterator may now stand on another event, which has to be put from its first message
        // and not from where the old one was interrupted.
        if (wasOn) m_nResumeMessage = 1;
    }
}

void CMidiFeeder::OnEventChanged(CMidiTrackEvent* event) {
    CMidi* midi = m_pPlayer->GetMidi();
    CMidiPart* part = event->GetPart();
    // A negative index means that the part is no longer in the document.
    if (midi && part && midi->GetPartIndex(part) < 0) {
        // The event goes with a whole part that has left the document: the iterator walks its
        // tracks, so it goes too, and so does everything queued or lit of the part.
        if (m_pIterator || !m_queue.empty() || !m_highlighted.empty()) {
            m_pIterator.reset();
            m_nResumeMessage = 0;
            std::erase_if(m_highlighted,
                          [part](const MidiPosition& p) { return GetPositionPart(p) == part; });
            std::erase_if(m_queue, [part](const Queued& q) { return GetPositionPart(q.position) == part; });
            // The lists are found by part index, which the departed part no longer has, so all of
            // them go.
            m_held.clear();
        }
        return;
    }
    std::erase_if(m_highlighted, [event](const MidiPosition& p) { return p.event == event; });
    std::erase_if(m_queue, [event](const Queued& q) { return q.position.event == event; });
    // Compares addresses only, so a changed event that is no note simply matches nothing.
    for (auto& held : m_held) std::erase(held, event);
    if (m_pIterator) {
        const bool wasOn = m_pIterator->GetPosition().event == event;
        m_pIterator->OnEventChanged(event);
        // As after a removed track, the event now under the iterator starts with its first
        // message.
        if (wasOn) m_nResumeMessage = 1;
    }
}

// ---------------------------------------------------------------- records

DWORD CMidiFeeder::Queue(const MidiPosition& position) {
    const DWORD cookie = m_nextCookie;
    // When the counter wraps round it passes over 0, which stands for no cookie.
    if (++m_nextCookie == 0) m_nextCookie = 1;
    m_queue.push_back(Queued{position, cookie});
    return cookie;
}

// Returns whether the buffer took the record.
bool CMidiFeeder::Put(DWORD time, DWORD message, DWORD backMessage, DWORD cookie, DWORD cookie2) {
    const ly5TimerEvent record{time, message, backMessage, cookie, cookie2};
    return timerlib::PutEvent(m_buffer, &record) != 0;
}

bool CMidiFeeder::IsFull() const { return timerlib::IsBufFull(m_buffer) != 0; }

std::vector<CMidiNote*>* CMidiFeeder::HeldListOf(const MidiPosition& position) {
    CMidi* midi = m_pPlayer->GetMidi();
    CMidiPart* part = GetPositionPart(position);
    const int index = midi && part ? midi->GetPartIndex(part) : -1;
    if (index < 0) return nullptr;
    // Grows the lists on demand. This may move them, so a pointer returned earlier must not be
    // kept across another call.
    if (m_held.size() <= static_cast<std::size_t>(index)) m_held.resize(static_cast<std::size_t>(index) + 1);
    return &m_held[static_cast<std::size_t>(index)];
}
