/*
 * Keeps a document's position in step with the timer library and turns moves, starts and stops
 * into calls to the feeder, the recorder and the library. Reset derives the range and the start
 * position, Prepare or PrepareRecord sets up a run, and the library's reports then move the
 * position through OnPeriod and OnTakenEvent or end the run through OnEndOfData. Positions are
 * kept in performed time, which follows the play order, and in written time; ToWritten and
 * ToPerformed convert between them. A stop goes through the playback window, which in turn calls
 * the player's own Stop.
 */
#include "midi/performance/player.h"

#include <algorithm>
#include <climits>

#include "midi/model/instruments.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/playorder.h"
#include "midi/model/trackevent.h"
#include "midi/performance/command_words.h"
#include "midi/performance/feeder.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "midi/performance/ports.h"
#include "midi/performance/recorder.h"
#include "score/midi_instrument.h"

namespace {

// Notifications to the console and the views: the player's state and its tempo.
constexpr int kNotifyPlayerState = 13;
constexpr int kNotifyTempo = 14;

// Whether the measure holds a note that plays: included in the performance, on an instrument
// that is neither muted nor silenced by a solo. (A staff's automatic program change at the
// start does not make its first bar one that plays.)
bool HoldsPlayableNote(const CMidiMeasure* measure) {
    for (const CMidiTrackEvent* event : measure->GetEvents()) {
        if (event->GetStatusField() != kStatusNoteOn || !event->IsIncluded(false)) continue;
        // A note without an instrument counts as not playable, just like one on a silenced
        // instrument.
        const CMidiInstrument* instrument = event->GetInstrument();
        if (instrument && !instrument->IsSilenced()) return true;
    }
    return false;
}

}  // namespace

CMidiPlayer::CMidiPlayer(CMidi* midi) : m_pMidi(midi), m_pTempo(std::make_unique<CMidiTempo>(0)) {
    m_pTempo->SetMicroseconds(kDefaultTempoMicroseconds);
    // Reset copes with the feeder and recorder still being null; they are made later by
    // CreateFeeder and CreateRecorder.
    Reset();
    if (m_pMidi) m_pMidi->ValidateInstruments();
}

CMidiPlayer::~CMidiPlayer() {
    // After Close the document pointer is null, so the registrations are not undone a second time.
    if (m_pMidi)
        if (CMidiPortManager* ports = CMidiPortManager::Instance()) ports->UnregisterAll(m_pMidi);
}

ly::IMidiPlayer* CMidiPlayer::Create(CMidi& midi) { return new CMidiPlayer(&midi); }

void CMidiPlayer::CreateFeeder() {
    if (m_pFeeder) return;
    m_pFeeder = std::make_unique<CMidiFeeder>(this);
    m_pFeeder->Reset();
}

void CMidiPlayer::CreateRecorder() {
    if (!m_pRecorder) m_pRecorder = std::make_unique<CMidiRecorder>(this);
}

// ---------------------------------------------------------------- times

void CMidiPlayer::BuildPlayOrders() {
    m_playOrders.clear();
    const int parts = m_pMidi ? m_pMidi->GetPartCount() : 0;
    for (int i = 0; i < parts; ++i) {
        std::unique_ptr<PlayOrder> order = m_pMidi->GetPart(i)->BuildPlayOrder();
        // A null entry is stored too, so that a part's index is also its index in the list. A part
        // with a null order runs in written time.
        if (order && order->IsEmpty()) order.reset();
        m_playOrders.push_back(std::move(order));
    }
}

const PlayOrder* CMidiPlayer::GetPlayOrder(int part) const {
    if (part < 0 || part >= static_cast<int>(m_playOrders.size())) return nullptr;
    return m_playOrders[static_cast<std::size_t>(part)].get();
}

// Finds the play-order entry that holds the performed tick and adds the distance into it to the
// bar's written start. If a bar written at 1920 is played a second time from performed 5760,
// performed 6000 gives 1920 + 240 = 2160.
std::int32_t CMidiPlayer::ToWritten(int part, std::int32_t performed) const {
    const PlayOrder* order = IsOrdinaryPlayback() ? GetPlayOrder(part) : nullptr;
    if (!order) return performed;
    const int entry = order->FindEntryAtTime(performed);
    const CMidiSystem* column = entry >= 0 ? order->GetMidiSystem(entry) : nullptr;
    if (!column) return 0;
    return column->GetStartTick() + (performed - order->GetStartTime(entry));
}

std::int32_t CMidiPlayer::ToPerformed(int part, std::int32_t written) const {
    // Catches the -1 that stands for "no range start".
    if (written < 0) return 0;
    const PlayOrder* order = IsOrdinaryPlayback() ? GetPlayOrder(part) : nullptr;
    if (!order) return written;
    const CMidiPart* midiPart = m_pMidi->GetPart(part);
    // At or past the part's end (a range that ends with the last bar): the end of the order.
    if (written >= midiPart->GetEndTick()) return order->GetTotalLength();
    // The first play is chosen, so a place in a repeat does not survive the round trip. With the
    // bar at written 1920 played at performed 1920 and again at 5760, performed 6000 becomes
    // written 2160 and comes back as 2160. When the column itself is not played, the offset into
    // it is dropped and the start of the later bar is taken.
    CMidiSystem* column = midiPart->FindSystemAt(written, false);
    // The first play of the bar, else of the nearest later bar that is played.
    for (CMidiSystem* c = column; c; c = c->GetNext())
        for (int entry = 0; entry < order->GetCount(); ++entry)
            if (order->GetMidiSystem(entry) == c)
                return order->GetStartTime(entry) + (c == column ? written - c->GetStartTick() : 0);
    return 0;
}

std::int32_t CMidiPlayer::PartEnd(int part) const {
    const PlayOrder* order = IsOrdinaryPlayback() ? GetPlayOrder(part) : nullptr;
    if (order) return order->GetTotalLength();
    return m_pMidi && part >= 0 && part < m_pMidi->GetPartCount() ? m_pMidi->GetPart(part)->GetEndTick() : 0;
}

// ---------------------------------------------------------------- position

std::int32_t CMidiPlayer::GetPartPosition(int part) const {
    return part >= 0 && part < GetPartCount() ? m_partPositions[static_cast<std::size_t>(part)] : -1;
}

void CMidiPlayer::SetPartPosition(int part, std::int32_t written) {
    if (part >= 0 && part < GetPartCount()) m_partPositions[static_cast<std::size_t>(part)] = written;
}

std::int32_t CMidiPlayer::GetPartEndMark(int part) const {
    return part >= 0 && part < static_cast<int>(m_partEnds.size())
               ? m_partEnds[static_cast<std::size_t>(part)]
               : -1;
}

void CMidiPlayer::SetPositionInternal(std::int32_t performed, bool resetEnds) {
    const int parts = m_pMidi ? m_pMidi->GetPartCount() : 0;
    // Known parts keep their values and new ones get -1, which UpdatePosition does not take for an
    // end mark.
    m_partPositions.resize(static_cast<std::size_t>(parts), -1);
    m_partEnds.resize(static_cast<std::size_t>(parts), -1);
    for (int i = 0; i < parts; ++i) {
        // The mark lies one tick past the end and UpdatePosition compares with less-than, so a
        // part ending at 7680 gets mark 7681 and counts as ended from performed tick 7682.
        if (resetEnds) m_partEnds[static_cast<std::size_t>(i)] = PartEnd(i) + 1;
        m_partPositions[static_cast<std::size_t>(i)] = ToWritten(i, performed);
    }
    // Part 0 leads: its written position is the player's. Without parts the performed tick serves
    // for both.
    m_nPosition = parts > 0 ? m_partPositions.front() : performed;
    m_nPerformedPosition = performed;
}

void CMidiPlayer::SetPosition(std::int32_t written) {
    Seek(ToPerformed(0, std::max(written, m_nRangeStart)));
}

void CMidiPlayer::Seek(std::int32_t performed) {
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    // Step-time recording is not stopped and restarted by a move; only the positions change.
    const bool stepRecording = m_bRecording && m_pRecorder && m_pRecorder->GetType() == kRecordStepTime;
    const bool wasPlaying = playback && IsPlayingPlayer() && !stepRecording;
    // Read before the stop, which clears the flag; otherwise a recording would start again as
    // plain playback.
    const bool wasRecording = m_bRecording;
    const bool overridden = m_bTempoOverridden;
    const std::int32_t tempo = m_pTempo->GetMicroseconds();
    if (wasPlaying) {
        playback->Stop();
        Reset();
    }
    // Must follow Reset, which has just put the position back to the range start.
    SetPositionInternal(std::max(performed, 0), false);
    UpdatePosition(m_nPosition);
    if (!wasPlaying) return;
    // Restored before the restart, because SetupForPlayback takes the score's tempo at the
    // position unless the override flag is set.
    m_bTempoOverridden = overridden;
    if (overridden) m_pTempo->SetMicroseconds(tempo);
    if (wasRecording && m_pRecorder)
        playback->Record(m_pRecorder->GetType());
    else
        playback->Play();
}

void CMidiPlayer::MoveByMeasures(int n) {
    if (n == 0 || !m_pMidi) return;
    const PlayOrder* order = IsOrdinaryPlayback() ? GetPlayOrder(0) : nullptr;
    if (order) {
        const int from = order->FindEntryAtTime(std::max(m_nPerformedPosition, 0));
        // Steps beyond either end stop at the first or last entry: from entry 8 of 10, a move by 5
        // goes to entry 9. The target is the entry's start, wherever in the bar the position was.
        const int to = std::clamp(from + n, 0, order->GetCount() - 1);
        if (from < 0 || to == from) return;
        Seek(order->GetStartTime(to));
        return;
    }
    CMidiSystem* column = m_pCurrentColumn;
    if (!column) return;
    // Without a play order the place is a column plus a number of bars beyond the last one. Moving
    // forward adds such bars after the last column; moving back uses them up before it steps to
    // earlier columns.
    std::int32_t overflow = m_nOverflowBars;
    bool moved = false;
    for (int k = 0; k < n; ++k) {
        // Bars beyond the last column exist only while recording.
        if (overflow == 0 && column->GetNext())
            column = column->GetNext();
        else if (m_bRecording)
            ++overflow;
        else
            break;
        moved = true;
    }
    for (int k = 0; k > n; --k) {
        if (overflow > 0)
            --overflow;
        else if (column->GetPrev())
            column = column->GetPrev();
        else
            break;
        moved = true;
    }
    if (!moved) return;
    // Written and performed ticks agree for part 0 here, since no play order applies. With a last
    // column at 7680, bars of 1920 and two bars beyond it, the target is 7680 + 3840 = 11520,
    // which UpdatePosition counts as two bars again.
    Seek(column->GetStartTick() + overflow * column->GetBarLength());
}

void CMidiPlayer::ShuttleTo(std::int32_t tick) {
    if (!m_bShuttle || !IsPlayingPlayer() || !m_pFeeder) return;
    tick = std::max(tick, 0);
    m_pFeeder->ShuttleTo(tick);
    if (CMidiPlayback* window = CMidiPlayback::Instance()) window->GoToTime(tick);
}

void CMidiPlayer::UpdatePosition(std::int32_t written) {
    m_nPosition = written;
    CMidiPart* first = m_pMidi && m_pMidi->GetPartCount() > 0 ? m_pMidi->GetPart(0) : nullptr;
    if (first && first->GetFirstSystem()) {
        CMidiSystem* column = first->FindSystemAtFrom(m_pCurrentColumn, written, false);
        m_nOverflowBars = 0;
        if (column && !column->GetNext()) {
            const std::int32_t bar = column->GetBarLength();
            // The distance past the end of the last column. At its exact end the distance is 0 and
            // the result is one bar beyond, hence the + 1. The test for a positive bar length also
            // keeps the division from dividing by zero.
            const std::int64_t past = std::int64_t(written) - column->GetStartTick() - bar;
            if (bar > 0 && past >= 0) m_nOverflowBars = static_cast<std::int32_t>(past / bar + 1);
        }
        m_pCurrentColumn = column;
    }
    // End marks count only in ordinary playback. A part marked as ended keeps that value, and
    // OnPeriod passes it over, until the positions are set anew.
    if (!m_bShuttle && !m_bRecording)
        for (std::size_t i = 0; i < m_partPositions.size() && i < m_partEnds.size(); ++i)
            if (m_partEnds[i] >= 0 && m_partEnds[i] < m_nPerformedPosition) m_partPositions[i] = kPartEnded;
    if (m_pMidi) {
        const bool forward = !m_pFeeder || !m_pFeeder->GetIterator() || m_pFeeder->GetIterator()->IsForward();
        CPlayTimeHint hint(m_pMidi, m_partPositions, m_nPerformedPosition, true, m_bShuttle, forward);
        m_pMidi->SendHint(kHintPlayTime, &hint);
    }
    // The range end itself still belongs to the range; only a later tick stops playback. This
    // comes last because StopAndReset moves the position, so callers must not expect it to be the
    // one they passed in.
    if (m_nRangeEnd >= 0 && m_nRangeEnd < written) {
        m_bFinished = true;
        StopAndReset();
    }
}

// ---------------------------------------------------------------- playing

void CMidiPlayer::Reset() {
    // The orders come first because ToPerformed uses them below for the range end and the start
    // position.
    BuildPlayOrders();
    const std::int32_t start = m_pMidi ? m_pMidi->GetPlayRangeStartTick() : -1;
    // A start of 0 or less is kept as -1, meaning no explicit start.
    m_nRangeStart = start <= 0 ? -1 : start;
    if (!m_pMidi || m_pMidi->GetPlayAll()) {
        m_nRangeEnd = -1;
        m_nPerformedRangeEnd = -1;
    } else {
        m_nRangeEnd = m_pMidi->GetPlayRangeEndTick();
        m_nPerformedRangeEnd = m_nRangeEnd >= 0 ? ToPerformed(0, m_nRangeEnd) : -1;
    }
    // Playback starts no earlier than the first bar that plays a note.
    std::int32_t earliest = INT32_MAX;
    // Takes the earliest playable bar over the tracks of all parts, leaving out conductor tracks;
    // the first hit ends the search of a track.
    for (int p = 0; m_pMidi && p < m_pMidi->GetPartCount(); ++p) {
        CMidiPart* part = m_pMidi->GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            if (track->IsConductor()) continue;
            for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
                if (HoldsPlayableNote(m)) {
                    earliest = std::min(earliest, m->GetStartTick());
                    break;
                }
        }
    }
    // The start only ever moves later: a range from 1920 whose first playable bar is at 5760
    // starts at 5760, while a playable bar at 0 leaves 1920. Without any playable note the range
    // start stays as it was.
    if (earliest != INT32_MAX && earliest > m_nRangeStart) m_nRangeStart = earliest;
    SetPositionInternal(ToPerformed(0, m_nRangeStart), true);
    if (m_pFeeder) m_pFeeder->Reset();
    if (m_pRecorder) m_pRecorder->ClearBuffer();
    // Gives UpdatePosition a column to search from: the first column of the first part that has
    // one.
    m_pCurrentColumn = nullptr;
    for (int p = 0; m_pMidi && p < m_pMidi->GetPartCount() && !m_pCurrentColumn; ++p)
        m_pCurrentColumn = m_pMidi->GetPart(p)->GetFirstSystem();
    m_nOverflowBars = 0;
    m_bFinished = true;
    NotifyStateChanged();
}

void CMidiPlayer::Prepare() {
    SetupForPlayback();
    m_bFinished = false;
    m_bLoop = m_pMidi && m_pMidi->GetLoop();
    // A recording keeps the offset that PrepareRecord has just set; in playback the library's
    // ticks are taken unshifted.
    if (!m_bRecording) m_nOffset = 0;
    BuildPlayOrders();
    // Derives the written positions again from the performed one with the new orders and renews
    // the end marks. The feeder starts only after this.
    SetPositionInternal(m_nPerformedPosition, true);
    if (m_pFeeder) m_pFeeder->Start();
    if (m_pMidi) m_pMidi->SendHint(0, nullptr);
    NotifyStateChanged();
}

void CMidiPlayer::PrepareRecord(int type) {
    Reset();
    m_nOffset = m_pRecorder ? m_pRecorder->LeadInOffset(type) : 0;
    SetPositionInternal(m_nOffset, false);
    m_nPerformedPosition = 0;
    std::fill(m_partEnds.begin(), m_partEnds.end(), -1);
    // Must be set before Prepare, which would otherwise clear the offset and apply play orders.
    // Step time skips Prepare, so neither the setup words nor the feeder's start come from here.
    m_bRecording = true;
    if (type != kRecordStepTime) Prepare();
    // Comes after Prepare, which takes the loop switch from the document; a recording does not
    // loop.
    m_bLoop = false;
    if (m_pRecorder) m_pRecorder->Begin(type);
}

// Needs a document; both callers check for one first.
void CMidiPlayer::SendSetupWords(bool takeTempo) {
    const CMidiPortManager* ports = CMidiPortManager::Instance();
    timerlib::MidiMessage(ResetCommand(), 0);
    timerlib::MidiMessage(TimeBaseCommand(m_pMidi->GetTicksPerQuarter()), ports ? ports->GetOutputMask() : 0);
    if (takeTempo) TakeTempoAtPosition();
    // TakeTempoAtPosition sends the tempo only while playing, so this call is what gets it to the
    // library at a start.
    SendTempo();
    timerlib::MidiMessage(GeneralTranspositionCommand(m_pMidi->GetGeneralTransposition()), 0);
}

void CMidiPlayer::SetupForPlayback() {
    if (!m_pMidi) return;
    SendSetupWords(!m_bTempoOverridden);
    // Stop, Close and the destructor undo this registration.
    if (CMidiPortManager* ports = CMidiPortManager::Instance()) ports->RegisterAll(m_pMidi);
}

void CMidiPlayer::SendDefaultSetup() {
    if (!m_pMidi) return;
    // Drops a tempo set at the console. As the tempo is then already taken, SendSetupWords is told
    // not to take it again.
    TakeTempoAtPosition();
    CMidiInstrumentList* instruments = m_pMidi->GetInstrumentList();
    // The instruments are brought to their state at the position before their setups are sent; a
    // position of -1 counts as 0.
    if (instruments) ReloadInstrumentsFromEvents(*instruments, std::max(m_nPosition, 0));
    SendSetupWords(false);
    if (instruments) SendAllInstrumentSetups(*instruments);
    if (CMidiPortManager* ports = CMidiPortManager::Instance()) ports->ResendPortLevels();
}

void CMidiPlayer::TakeTempoAtPosition() {
    const CMidiTrackEvent* found = m_pMidi ? m_pMidi->FindTempoAt(std::max(m_nPosition, 0)) : nullptr;
    const auto* tempo = dynamic_cast<const CMidiTempo*>(found);
    // Falls back in steps: the tempo event at the position, the document's own tempo event, then
    // the fixed default.
    if (!tempo && m_pMidi) tempo = m_pMidi->GetTempoEvent();
    m_pTempo->SetMicroseconds(tempo ? tempo->GetMicroseconds() : kDefaultTempoMicroseconds);
    m_bTempoOverridden = false;
    if (IsPlayingPlayer()) SendTempo();
}

void CMidiPlayer::SetTempo(std::int32_t bpm) {
    m_pTempo->SetBpm(bpm);
    // The flag keeps this tempo through later starts. While stopped nothing is sent; the next
    // SetupForPlayback sends it.
    m_bTempoOverridden = true;
    if (IsPlayingPlayer()) SendTempo();
}

void CMidiPlayer::SendTempo() {
    // A console tempo goes out with the largest DWORD in place of a tick, a score tempo with the
    // performed position, where -1 is sent as 0.
    const DWORD at =
        m_bTempoOverridden ? static_cast<DWORD>(-1) : static_cast<DWORD>(std::max(m_nPerformedPosition, 0));
    timerlib::MidiMessage(TempoCommand(static_cast<DWORD>(m_pTempo->GetMicroseconds())), at);
    if (m_pMidi) m_pMidi->SendHint(kNotifyTempo, nullptr);
}

void CMidiPlayer::Stop() {
    if (m_pFeeder) m_pFeeder->Reset();
    // The recorder is ended while the recording flag is still set. The positions stay where they
    // are; returning to the range start is left to StopAndReset.
    if (m_bRecording && m_pRecorder) m_pRecorder->End();
    m_bRecording = false;
    if (m_pMidi) {
        if (CMidiPortManager* ports = CMidiPortManager::Instance()) ports->UnregisterAll(m_pMidi);
        const bool forward = true;
        CPlayTimeHint hint(m_pMidi, m_partPositions, m_nPerformedPosition, false, m_bShuttle, forward);
        m_pMidi->SendHint(kHintPlayTime, &hint);
    }
    NotifyStateChanged();
}

void CMidiPlayer::Close(CMidi* midi) {
    if (m_pFeeder) m_pFeeder->Detach(midi);
    // Every registration with the port manager is undone while the document still holds its
    // instruments; from then on nothing reaches the document or its views.
    if (m_pMidi)
        if (CMidiPortManager* ports = CMidiPortManager::Instance()) ports->UnregisterAll(m_pMidi);
    // Clearing the pointer silences later notifications and marks the document as gone, the case
    // in which the window's SetPlayer deletes the old player. On either branch below the player
    // may no longer be used after this call.
    m_pMidi = nullptr;
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    if (playback && playback->GetCurrentPlayer() == this)
        playback->SetPlayer(nullptr);
    else
        delete this;
}

void CMidiPlayer::StopAndReset() {
    // The stop comes before Reset so that the recording flag is clear and play orders apply again
    // when the start position is worked out. A player that is not playing is only reset.
    if (IsPlayingPlayer())
        if (ly::IMidiPlayback* playback = ly::GetMidiPlayback()) playback->Stop();
    Reset();
}

void CMidiPlayer::NotifyStateChanged() {
    if (m_pMidi) m_pMidi->SendHint(kNotifyPlayerState, nullptr);
}

void CMidiPlayer::MoveToRangeStart() {
    // Writing each part's position also lifts kPartEnded from parts that had run out, so they move
    // again in the next round.
    SetPositionInternal(ToPerformed(0, std::max(m_nRangeStart, 0)), false);
}

// ---------------------------------------------------------------- the library's reports

void CMidiPlayer::OnPeriod(std::int32_t tick) {
    if (IsPlayingPlayer()) {
        // The library counts from its own start; the offset set for a recording shifts its ticks
        // to the player's.
        tick += m_nOffset;
        if (m_bShuttle) {
            for (std::int32_t& p : m_partPositions)
                if (p != kPartEnded) p = tick;
            m_nPosition = tick;
        } else {
            // Parts move by the difference, not to the tick, because their written positions can
            // differ from performed time. At written 2160 and performed 6000, a report of 6010
            // moves both by 10. A part that has ended stays put unless recording.
            const std::int32_t delta = tick - m_nPerformedPosition;
            for (std::int32_t& p : m_partPositions)
                if (p != kPartEnded || m_bRecording) p += delta;
            m_nPosition += delta;
        }
        // Set after the difference is taken and before UpdatePosition, which compares the end
        // marks with it.
        m_nPerformedPosition = tick;
        UpdatePosition(m_nPosition);
        if (MidiPositionListener listener = ly::GetService<MidiPositionListenerService>())
            if (m_pMidi) listener(m_pMidi);
    }
    // Cleared even when this player is not playing, so a report that arrives after a stop is dealt
    // with too.
    if (m_pFeeder) timerlib::SetPending_WM_PERIOD(m_pFeeder->GetBuffer(), 0);
}

void CMidiPlayer::OnTakenEvent(std::int32_t tick, DWORD cookie) {
    // A report counts only while playing and for a cookie the feeder still has queued; any other
    // leaves the position alone and just clears the pending mark.
    if (m_pFeeder && IsPlayingPlayer() && tick >= 0 && m_pFeeder->IsQueued(cookie)) {
        m_nPerformedPosition = tick + m_nOffset;
        m_pFeeder->ReleaseSentEvents(cookie);
        return;
    }
    if (m_pFeeder) timerlib::SetPending_WM_TAKENEVENT(m_pFeeder->GetBuffer(), 0);
}

void CMidiPlayer::OnEndOfData() {
    if (!m_pFeeder) return;
    const bool more = m_pFeeder->Refill();
    // Running out of data ends ordinary playback only. Recording goes on without events to play,
    // and shuttle waits for the next move.
    if (!more && !m_bRecording && !m_bShuttle) {
        m_bFinished = true;
        StopAndReset();
        return;
    }
    // After a refill in shuttle mode the library is sent to the place the feeder has reached.
    if (m_bShuttle && more)
        if (CMidiPlayback* window = CMidiPlayback::Instance())
            window->GoToTime(m_pFeeder->GetShuttlePosition());
}

void CMidiPlayer::OnInputEvent() {
    if (m_pRecorder) m_pRecorder->DrainInput();
}

bool CMidiPlayer::IsPlayingPlayer() const {
    // The window's answer decides, not the player's own flags, so a player that is not current is
    // never playing.
    const ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    return playback && playback->IsPlayingPlayer(this);
}

bool CMidiPlayer::IsRecordingPlayer() const {
    const ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    return playback && playback->IsRecordingPlayer(this);
}

// ---------------------------------------------------------------- track and event changes

void CMidiPlayer::OnEventChanged(CMidiTrackEvent* event) {
    if (m_pFeeder) m_pFeeder->OnEventChanged(event);
}

void CMidiPlayer::OnTrackInserted(CMidiTrack* track) {
    // The feeder and the recorder are made on demand, so either can be missing when the document's
    // tracks change.
    if (m_pFeeder) m_pFeeder->AddTrack(track);
    if (m_pRecorder) m_pRecorder->OnTrackInserted(track);
}

void CMidiPlayer::OnTrackRemoved(CMidiTrack* track) {
    if (m_pFeeder) m_pFeeder->OnTrackRemoved(track);
    if (m_pRecorder) m_pRecorder->OnTrackRemoved(track);
}
