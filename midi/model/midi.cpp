/*
 * Holds the playable MIDI document as a list of owned parts and answers questions on ticks, bars,
 * tracks and tempo by walking or asking them. A score can be its peer: SetScore links the two,
 * empties the document through PrepareRebuild and lets the MIDI renderer fill it again. Hints,
 * object ids and the edit transaction come from the document_ set there, so without one no hints
 * go out and new ids are 0. Bar and beat arithmetic is left to the first part, which stands for
 * the whole piece. Playback runs through a player made on demand and the shared playback service,
 * and edits to the part list stop it first.
 */
#include "midi/model/midi.h"

#include <algorithm>
#include <climits>

#include "midi/model/instruments.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi_ops.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/notegroup.h"
#include "operations/edit_transaction.h"
#include "score/midi_instrument.h"
#include "score/score.h"

CMidi::CMidi() : CMidiRangeSelectionObject(0) {
    portLevels_.fill(kDefaultPortLevel);
    portLevels2_.fill(kDefaultPortLevel);
}

// The player goes first, while the parts still exist. player_ is cleared before Close, so a call
// back into this object during the close finds no player.
CMidi::~CMidi() {
    if (ly::IMidiPlayer* player = player_) {
        player_ = nullptr;
        player->Close(this);
    }
    if (ly::IMidiPlayback* playback = ly::GetMidiPlayback()) playback->StopPreviewOf(this);
    // The document is closing: the parts go without hints to its views.
    while (!parts_.empty()) {
        CMidiPart* part = parts_.back();
        parts_.pop_back();
        delete part;
    }
    // Clearing tempo_ and the owner link first leaves the event's destructor nothing to forget
    // here. A tempo that sits in a measure is only unlinked, since the measure holds it; a
    // detached one is deleted.
    if (CMidiTempo* tempo = tempo_) {
        tempo_ = nullptr;
        tempo->SetOwnerMidi(nullptr);
        if (!tempo->GetMeasure()) delete tempo;
    }
    CMidiNoteGroup::Assign(style_, nullptr);
    UnlinkScorePeer();
}

// ---------------------------------------------------------------- selection

void CMidi::SelectRange(std::int32_t start, std::int32_t end, std::uint32_t mask) {
    SelectRangeBelow(start, end, mask, GetLastTick());
}

void CMidi::ForEachSelectionChild(const std::function<void(CMidiRangeSelectionObject&)>& fn) {
    for (CMidiPart* part : parts_) fn(*part);
}

// ---------------------------------------------------------------- document and services

CScore* CMidi::GetScore() const { return dynamic_cast<CScore*>(GetPeer()); }

CEditTransaction* CMidi::GetTransaction() const {
    return document_ ? document_->GetEditTransaction() : nullptr;
}

std::uint32_t* CMidi::GetIdCounter() const { return document_ ? document_->GetIdCounter() : nullptr; }

// The counter is raised before it is read: a counter at 7 yields 8 and stays at 8. Without a
// document the answer is 0 for each object, so ids do not tell objects apart then.
std::int32_t CMidi::NextObjectId() {
    std::uint32_t* counter = GetIdCounter();
    return counter ? static_cast<std::int32_t>(++*counter) : 0;
}

// madeInstruments_ owns the list and ownInstruments_ only points at it. A list that is already set
// is returned as it is, so repeated calls are harmless.
CMidiInstrumentList* CMidi::MakeOwnInstrumentList() {
    if (!ownInstruments_) {
        madeInstruments_ = std::make_unique<CMidiInstrumentList>();
        madeInstruments_->SetMidi(this);
        ownInstruments_ = madeInstruments_.get();
    }
    return ownInstruments_;
}

// The document's list wins whenever there is a document; the own list counts only without one.
CMidiInstrumentList* CMidi::GetInstrumentList() const {
    return document_ ? document_->GetInstrumentList() : ownInstruments_;
}

void CMidi::RelayoutScore() {
    if (CScore* score = GetScore()) score->Paginate(nullptr);
}

// The part hints passed in from this file live on the caller's stack, so they are valid only
// during this call.
void CMidi::SendHint(int code, CHint* hint) {
    if (document_) document_->UpdateMidiViews(code, hint);
}

// ---------------------------------------------------------------- values

void CMidi::SetSnap(std::int32_t command) {
    snapCommand_ = command;
    struct Entry {
        std::int32_t command;
        int code;
        std::int32_t a, b;
    };
    static constexpr Entry kTable[] = {
        {22402, 2, 1, 1}, {22403, 3, 1, 1}, {22404, 5, 1, 1}, {22405, 5, 2, 3}, {22406, 4, 1, 1},
        {22407, 6, 1, 1}, {22408, 6, 2, 3}, {22409, 7, 1, 1}, {22410, 7, 2, 3},
    };
    if (command == 22401) {
        snapGrid_ = 1;
        return;
    }
    // A command not in the table falls back to code 9, which is 15 ticks at 480 per quarter.
    Entry entry{0, 9, 1, 1};
    for (const Entry& e : kTable)
        if (e.command == command) entry = e;
    // The product is formed in 64 bits and divided last, so that 2/3 does not lose ticks to early
    // rounding.
    snapGrid_ = static_cast<std::int32_t>(std::int64_t(entry.a) * NoteValueTicks(entry.code) / entry.b);
}

std::uint32_t CMidi::GetPortVolume2(int port) const {
    if (port < 0 || port >= kPortCount) return 0;
    return portLevels2_[static_cast<std::size_t>(port)];
}

// Values beyond two octaves either way are cut, so 30 becomes 24.
void CMidi::SetGeneralTransposition(std::int32_t semitones) {
    transposition_ = std::clamp(semitones, -24, 24);
}

void CMidi::SetStyle(CMidiNoteGroup* group) {
    for (CMidiPart* part : parts_) part->SetStyle(group);
    CMidiNoteGroup::Assign(style_, group);
}

// ---------------------------------------------------------------- parts and tracks

int CMidi::GetPartIndex(const CMidiPart* part) const {
    auto it = std::find(parts_.begin(), parts_.end(), part);
    return it == parts_.end() ? -1 : static_cast<int>(it - parts_.begin());
}

CMidiPart* CMidi::FindPartById(std::int32_t id) const {
    for (CMidiPart* part : parts_)
        if (part->GetObjectId() == id) return part;
    return nullptr;
}

// Null starts the walk at the first part. A part that is last or not in this document ends it with
// null.
CMidiPart* CMidi::GetNextPart(const CMidiPart* part) const {
    if (!part) return parts_.empty() ? nullptr : parts_.front();
    const int i = GetPartIndex(part);
    if (i < 0 || i + 1 >= GetPartCount()) return nullptr;
    return parts_[static_cast<std::size_t>(i + 1)];
}

// Mirror of GetNextPart: null starts at the last part. An index of -1 (unknown part) and 0 (first
// part) both end the walk.
CMidiPart* CMidi::GetPrevPart(const CMidiPart* part) const {
    if (!part) return parts_.empty() ? nullptr : parts_.back();
    const int i = GetPartIndex(part);
    if (i <= 0) return nullptr;
    return parts_[static_cast<std::size_t>(i - 1)];
}

CMidiTrack* CMidi::GetFirstTrack() const {
    return parts_.empty() ? nullptr : parts_.front()->GetFirstTrack();
}

// Goes through the track's own part first, then enters the following part at its first track. Null
// starts the walk; a track without a part ends it.
CMidiTrack* CMidi::GetNextTrack(const CMidiTrack* track) const {
    if (!track) return GetFirstTrack();
    CMidiPart* part = track->GetPart();
    if (!part) return nullptr;
    const int i = part->GetTrackIndex(track);
    if (i < 0) return nullptr;
    if (i + 1 < part->GetTrackCount()) return part->GetTrack(i + 1);
    CMidiPart* next = GetNextPart(part);
    return next ? next->GetFirstTrack() : nullptr;
}

CMidiTrack* CMidi::GetPrevTrack(const CMidiTrack* track) const {
    if (!track) {
        CMidiPart* last = parts_.empty() ? nullptr : parts_.back();
        return last && last->GetTrackCount() > 0 ? last->GetTrack(last->GetTrackCount() - 1) : nullptr;
    }
    CMidiPart* part = track->GetPart();
    if (!part) return nullptr;
    const int i = part->GetTrackIndex(track);
    if (i < 0) return nullptr;
    if (i > 0) return part->GetTrack(i - 1);
    CMidiPart* prev = GetPrevPart(part);
    return prev && prev->GetTrackCount() > 0 ? prev->GetTrack(prev->GetTrackCount() - 1) : nullptr;
}

// Parts before the given index keep their numbers, so callers pass the lowest index that changed.
void CMidi::RenumberParts(int from) {
    for (int i = std::max(from, 0); i < GetPartCount(); ++i)
        parts_[static_cast<std::size_t>(i)]->SetPartNumber(i);
}

// Each part starts counting where the one before it ended: parts with 2, 3 and 1 tracks get 0, 2
// and 5. It must run again whenever the list of parts changes.
void CMidi::RenumberGlobalTracks() {
    int first = 0;
    for (CMidiPart* part : parts_) {
        part->SetFirstGlobalTrack(first);
        first += part->GetTrackCount();
    }
}

// Takes ownership of the part; an index out of range is pulled to the nearest end. Both numberings
// are brought up to date before the hint, so views that react to it read final numbers.
bool CMidi::InsertPart(int index, CMidiPart* part) {
    StopForEdit();
    index = std::clamp(index, 0, GetPartCount());
    parts_.insert(parts_.begin() + index, part);
    RenumberParts(index);
    RenumberGlobalTracks();
    CMidiPartInsertHint hint(part);
    SendHint(kHintPartInserted, &hint);
    return true;
}

// The part joins the list before Reset, so the insertion hint reaches the views while the part is
// not yet reset.
CMidiPart* CMidi::CreatePart(int index) {
    auto* part = new CMidiPart(NextObjectId(), this);
    InsertPart(index, part);
    part->Reset();
    return part;
}

// Views hear twice: once while the part is still in the list, and once after it has left and the
// others are renumbered. The part is alive for both hints, so deletion has to stay last. With
// destroy false the caller takes over the part.
void CMidi::RemovePart(CMidiPart* part, bool destroy) {
    const int i = GetPartIndex(part);
    if (i < 0) return;
    const std::int32_t id = part->GetObjectId();
    {
        CMidiPartRemoveHint hint(part, id, false);
        SendHint(kHintPartRemoving, &hint);
    }
    parts_.erase(parts_.begin() + i);
    RenumberParts(i);
    RenumberGlobalTracks();
    {
        CMidiPartRemoveHint hint(part, id, true);
        SendHint(kHintPartRemoved, &hint);
    }
    if (destroy) delete part;
}

void CMidi::RemoveAllParts() {
    while (!parts_.empty()) RemovePart(parts_.front(), true);
    // A tempo event held by a measure can go with its part, so one is made again here. With no
    // parts left it stays detached at tick 0.
    RebuildTempoEvent();
}

// Keeps the drum track in one part at most by removing it from the others first. A null part
// removes it everywhere and returns null.
CMidiTrack* CMidi::SetDrumTrackPart(CMidiPart* part) {
    // The loop runs over a copy, so it stays valid even if a removal changes parts_.
    for (CMidiPart* other : std::vector<CMidiPart*>(parts_)) {
        if (other == part) continue;
        if (CMidiTrack* drums = other->GetDrumTrack()) other->RemoveTrack(drums, true);
    }
    return part ? part->GetOrCreateDrumTrack() : nullptr;
}

void CMidi::FlushAllUpdates(bool reapplyGroups) {
    for (CMidiPart* part : std::vector<CMidiPart*>(parts_)) part->FlushUpdates(reapplyGroups);
}

void CMidi::SortEvents(int mode) {
    for (CMidiPart* part : parts_) part->SortEvents(mode);
}

ly::IPathObject* CMidi::FindPathChild(int level, ly::ObjectId id) {
    return level == ly::kMidiLevelPart ? FindPartById(static_cast<std::int32_t>(id)) : nullptr;
}

// ---------------------------------------------------------------- time

std::int32_t CMidi::NoteValueTicks(int code) const {
    if (code == 1) return ticksPerQuarter_ * 8;
    const int shift = std::clamp(code - 2, 0, 30);
    return (ticksPerQuarter_ * 4) / (1 << shift);
}

std::int32_t TicksToMilliseconds(std::int32_t ticksPerQuarter, std::int32_t ticks,
                                 std::int32_t microseconds) {
    if (ticksPerQuarter == 0) return 0;
    // The 64-bit product avoids overflow: 960 ticks at 500000 microseconds and 480 per quarter are
    // 1000 ms. Fractions of a millisecond are dropped.
    const std::int64_t value = std::int64_t(ticks) * microseconds / ticksPerQuarter / 1000;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// One tempo covers the whole span: that of tempo_, or the default when there is none. Tempo events
// at later ticks do not enter the result.
std::int32_t CMidi::TicksToMilliseconds(std::int32_t ticks) const {
    const std::int32_t us = tempo_ ? tempo_->GetMicroseconds() : kDefaultTempoMicroseconds;
    return ::TicksToMilliseconds(ticksPerQuarter_, ticks, us);
}

std::int32_t CMidi::GetLastTick() const {
    std::int32_t last = 0;
    for (CMidiPart* part : parts_) last = std::max(last, part->GetEndTick());
    return last;
}

// Bars count from 0, so an end exactly on the start of bar 4 means 4 measures, while an end one
// beat into bar 4 means 5.
std::int32_t CMidi::GetMeasureCount() const {
    if (parts_.empty()) return 0;
    std::int32_t bar = 0, beat = 0, tick = 0;
    parts_.front()->TickToBarBeat(GetLastTick(), bar, beat, tick);
    return bar + ((beat != 0 || tick != 0) ? 1 : 0);
}

void CMidi::TickToBarBeat(std::int32_t tick, std::int32_t& bar, std::int32_t& beat,
                          std::int32_t& tickInBeat) const {
    // The outputs are zeroed first, so callers get defined values even without parts.
    bar = beat = tickInBeat = 0;
    if (!parts_.empty()) parts_.front()->TickToBarBeat(tick, bar, beat, tickInBeat);
}

std::int32_t CMidi::BarBeatTickToTick(std::int32_t bar, std::int32_t beat, std::int32_t tick) const {
    return parts_.empty() ? 0 : parts_.front()->BarBeatTickToTick(bar, beat, tick);
}

std::int32_t CMidi::ParseTick(const std::string& text) const {
    return parts_.empty() ? 0 : parts_.front()->ParseTick(text);
}

std::string CMidi::FormatTick(std::int32_t tick) const {
    return parts_.empty() ? std::string() : parts_.front()->FormatTick(tick);
}

// Only the first track is searched, which is also where RebuildTempoEvent puts the document's
// tempo.
CMidiTrackEvent* CMidi::FindTempoAt(std::int32_t tick) const {
    CMidiTrack* track = GetFirstTrack();
    return track ? track->FindEventBefore(tick, kStatusMeta, kMetaTempo) : nullptr;
}

// The comparison matters: a tempo event other than the document's starting one must not clear the
// pointer.
void CMidi::ForgetTempoEvent(const CMidiTempo* event) {
    if (tempo_ == event) tempo_ = nullptr;
}

// Ensures a starting tempo and, once there is a score, places it at tick 0 of the first track's
// first measure. An existing event keeps its value; the default applies only to a new one. Without
// a score the event stays where it is.
void CMidi::RebuildTempoEvent() {
    if (!tempo_) {
        tempo_ = new CMidiTempo(NextObjectId());
        tempo_->SetOwnerMidi(this);
        // The score's default tempo, once there is a score; until then a quarter at 120.
        tempo_->SetBpm(GetScore() ? GetScore()->GetDefaultQuarterBpm() : 120);
    }
    if (!GetScore()) return;
    CMidiTrack* track = GetFirstTrack();
    CMidiMeasure* first = track ? track->GetFirstMeasure() : nullptr;
    CMidiMeasure* home = tempo_->GetMeasure();
    // Passing false keeps the event alive, as it is about to move to the first measure.
    if (home && home != first) home->RemoveEvent(tempo_, false);
    // The times are set before the insertion, so the event is sorted in by its new position.
    tempo_->SetTimes(0, 0);
    if (!first) return;
    if (tempo_->GetMeasure() == first)
        first->InsertEventSorted(tempo_, nullptr);
    else
        first->AddEvent(tempo_);
}

// The two range bars may be in either order; the smaller one starts the range. It is cut to the
// existing bars, and -1 means there are none.
std::int32_t CMidi::GetPlayRangeStartTick() const {
    if (playAll_ || parts_.empty()) return 0;
    std::int32_t b = std::min(rangeFirstBar_, rangeLastBar_);
    const std::int32_t c = GetMeasureCount();
    if (c <= 0) return -1;
    b = std::clamp(b, 0, c - 1);
    return parts_.front()->BarBeatTickToTick(b, 0, 0);
}

// Gives the tick just past the range: the start of the bar after the larger one. With bars 5 and 2
// chosen out of 10, the range runs from the start of bar 2 to the start of bar 6. For the whole
// piece, one is added so that the last tick is included.
std::int32_t CMidi::GetPlayRangeEndTick() const {
    if (playAll_) return GetLastTick() + 1;
    if (parts_.empty()) return -1;
    std::int32_t b = std::max(rangeFirstBar_, rangeLastBar_);
    const std::int32_t c = GetMeasureCount();
    if (c <= 0) return -1;
    b = std::clamp(b, 0, c - 1);
    return parts_.front()->BarBeatTickToTick(b + 1, 0, 0);
}

// Padding and division change share one edit scope. Only a MIDI document without a score is
// padded.
void CMidi::SetTicksPerQuarterUndoable(CEditTransaction& transaction, std::int32_t value) {
    if (value == ticksPerQuarter_) return;
    ly::EditScope scope(transaction, 44201);
    if (!GetScore()) {
        // Columns of a free MIDI part keep their ticks: add bars at the end for the ticks that
        // the shorter columns no longer cover.
        for (CMidiPart* part : parts_) {
            // c becomes the ticks left uncovered at the new division. Four 4/4 bars at 480 end at
            // 7680; at 240 they cover 4 * 960 = 3840, so 3840 remain and four bars are added.
            std::int64_t c = part->GetEndTick();
            std::int32_t last = 0;
            for (CMidiSystem* col = part->GetFirstSystem(); col; col = col->GetNext()) {
                last = col->GetLengthAt(value);
                c -= last;
            }
            // A part without columns gives no length to count down by, and the loop below would
            // not end.
            if (last <= 0) continue;
            while (c > 0) {
                CMidiSystem* tail = part->GetLastSystem();
                // A column that cannot be added ends the padding for this part, though the
                // division still changes.
                if (!part->EnsureColumnAt(transaction, tail->GetEndTick() + 1, false)) break;
                c -= last;
            }
        }
    }
    auto op = std::make_unique<COpMidiDivisionChg>(this, value);
    transaction.Add(std::move(op));
}

// The new division is in force before the parts convert, so the old one is handed to them as an
// argument.
void CMidi::RescaleTicksPerQuarter(std::int32_t value) {
    const std::int32_t old = ticksPerQuarter_;
    ticksPerQuarter_ = value;
    for (CMidiPart* part : parts_) part->Rescale(old, value);
}

// ---------------------------------------------------------------- playback

ly::IMidiPlayer* CMidi::GetPlayer(bool withRecorder) {
    if (!player_) {
        ly::MidiPlayerFactory factory = ly::GetService<ly::MidiPlayerFactoryService>();
        if (!factory) return nullptr;
        player_ = factory(*this);
        if (!player_) return nullptr;
    }
    player_->CreateFeeder();
    if (withRecorder) player_->CreateRecorder();
    return player_;
}

// The pointer is cleared before Close, so a nested call during the close finds no player and does
// not close it twice.
void CMidi::DetachPlayer() {
    ly::IMidiPlayer* former = player_;
    player_ = nullptr;
    if (former) former->Close(this);
}

// True implies that both the player and the playback service exist, which is why Pause, Stop and
// StopForEdit use the service without a null check.
bool CMidi::IsPlaying() const {
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    return player_ && playback && playback->IsPlayingPlayer(player_);
}

bool CMidi::IsRecording() const {
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    return player_ && playback && playback->IsRecordingPlayer(player_);
}

// Paused means stopped before the end: there is a player that neither plays nor reports having
// finished.
bool CMidi::IsPaused() const { return player_ && !IsPlaying() && !player_->HasFinished(); }

bool CMidi::IsShuttlePlaying() const { return IsPlaying() && player_->IsShuttleMode(); }

bool CMidi::HasRecordView() const { return document_ && document_->HasRecordView(); }

void CMidi::MakePlayerCurrent(ly::IMidiPlayer* player) {
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    if (playback && playback->GetCurrentPlayer() != player) playback->SetPlayer(player);
}

void CMidi::StartPlaying(bool shuttle) {
    ly::IMidiPlayer* player = GetPlayer(false);
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    if (!player || !playback) return;
    // Play takes no player and acts on the service's current one, so this player must be made
    // current, and its mode set, before the start.
    MakePlayerCurrent(player);
    player->SetShuttleMode(shuttle);
    playback->Play();
}

void CMidi::Play() { StartPlaying(false); }

void CMidi::PlayShuttle() { StartPlaying(true); }

void CMidi::Record(int mode) {
    ly::IMidiPlayer* player = GetPlayer(true);
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    if (!player || !playback) return;
    MakePlayerCurrent(player);
    playback->Record(mode);
}

// Stops without resetting the player, which is the difference from Stop.
void CMidi::Pause() {
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    if (IsPlaying() && playback->GetCurrentPlayer() == player_) playback->Stop();
}

// The reset also happens when nothing is playing, so a paused player is reset as well.
void CMidi::Stop() {
    if (!player_) return;
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    if (IsPlaying() && playback->GetCurrentPlayer() == player_) playback->Stop();
    player_->Reset();
}

// Called before structural edits. A running recording is left alone, and a player that is not
// playing is not reset.
void CMidi::StopForEdit() {
    if (!player_ || !IsPlaying() || IsRecording()) return;
    ly::IMidiPlayback* playback = ly::GetMidiPlayback();
    if (playback->GetCurrentPlayer() == player_) playback->Stop();
    player_->Reset();
}

// ---------------------------------------------------------------- lifecycle

void CMidi::PrepareRebuild(ly::IMidiDocument* document) {
    StopForEdit();
    document_ = document;
    RemoveAllParts();
    ticksPerQuarter_ = kDefaultTicksPerQuarter;
}

void CMidi::SetScore(CScore* score) {
    StopForEdit();
    // Setting the same score again stops playback but does not rebuild.
    if (score && GetPeer() == score) return;
    if (!score) {
        // Both sides forget the link, so the score never points at a destroyed MIDI document.
        UnlinkScorePeer();
        return;
    }
    // The peer is set before the rebuild, because RebuildTempoEvent asks the score for the default
    // tempo.
    SetPeer(score);
    PrepareRebuild(dynamic_cast<ly::IMidiDocument*>(score->GetDocument()));
    // The port levels the score keeps (from its file) are the levels in force.
    for (int port = 0; port < kPortCount; ++port) {
        SetPortVolume(score->GetPortLevel(0, port), port);
        SetPortVolume2(score->GetPortLevel(1, port), port);
    }
    ly::EnableMidiSync();
    if (ly::IMidiRenderer* renderer = ly::GetMidiRenderer()) renderer->BuildMidiFromScore(score, this);
}

// ---------------------------------------------------------------- instruments

CMidiInstrument* CMidi::CreateInstrument() {
    CMidiInstrumentList* list = document_ ? document_->GetInstrumentList() : nullptr;
    return list ? list->CreateInstrument() : nullptr;
}

CMidiInstrument* CMidi::CreateInstrumentForChannel(int channel) {
    CMidiInstrument* instrument = CreateInstrument();
    if (!instrument) return nullptr;
    ly::IMidiPortManager* ports = ly::GetMidiPortManager();
    // Without a port manager the instrument lands on port 0 and is not percussion.
    const int port = ports ? ports->GetFirstSelectedPort() : 0;
    instrument->SetProgramOverride(0);
    instrument->SetTransposition(0);
    instrument->SetPort(port);
    instrument->SetChannel(channel);
    instrument->SetPercussion(ports && ports->IsChannelEnabled(port, channel));
    instrument->SetLocked(true);
    return instrument;
}

bool CMidi::ValidateInstruments() {
    CMidiInstrumentList* list = GetInstrumentList();
    return list && ValidateInstrumentList(*list);
}

// Works on format 0 only and then marks the document as format 1, so a second call does nothing.
// The loop runs over a copy in case a split changes the list of parts.
void CMidi::SplitFormat0ByChannel(bool byChannel) {
    if (fileFormat_ != 0) return;
    for (CMidiPart* part : std::vector<CMidiPart*>(parts_)) part->SplitTrackByChannel(byChannel);
    fileFormat_ = 1;
}
