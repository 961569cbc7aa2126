#include "midi/model/midifilewriter.h"

#include <algorithm>
#include <map>
#include <memory>

#include "midi/model/iterators.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/playorder.h"
#include "midi/model/trackevent.h"

CMidiFileWriter::CMidiFileWriter(CMidi* midi) : midi_(midi) {}

bool CMidiFileWriter::Write(bool writtenTimes, const std::string& fileName) {
    SetFileName(fileName);
    return Build(writtenTimes) && SaveToFile(true);
}

bool CMidiFileWriter::Build(bool writtenTimes) {
    written_ = writtenTimes;
    total_ = 0;
    records_.clear();
    return midi_ && WriteBody() && WriteHeader();
}

namespace {

// A conductor track with something to write (more than its end of track).
bool HoldsEvents(const CMidiTrack* track) {
    for (const CMidiTrackEvent* e = track->NextEvent(nullptr); e; e = track->NextEvent(e))
        if (!e->IsMeta(kMetaEndOfTrack)) return true;
    return false;
}

}  // namespace

std::vector<CMidiTrack*> CMidiFileWriter::TrackSet() const {
    std::vector<CMidiTrack*> tracks;
    CMidiTrack* first = midi_->GetFirstTrack();
    if (!first) return tracks;
    tracks.push_back(first);
    // The conductor tracks of further parts are the score's business in a linked part; in a
    // free part (a further chunk of a format-2 file, say) they hold events that must not be lost.
    for (CMidiTrack* t = midi_->GetNextTrack(first); t; t = midi_->GetNextTrack(t))
        if (!t->IsConductor() || (t->GetPart() && !t->GetPart()->GetPart() && HoldsEvents(t)))
            tracks.push_back(t);
    return tracks;
}

bool CMidiFileWriter::WriteBody() {
    Resize(0);
    // Room for about five bytes an event at once, instead of doubling (and copying) on the way.
    std::int64_t events = 0;
    for (const CMidiTrack* track : TrackSet())
        for (const CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
            events += m->GetEventCount();
    if (!Reserve(static_cast<std::int32_t>(std::clamp<std::int64_t>(5 * events, 1024, 1 << 26))))
        return false;
    SetPosition(14);
    if (written_) midi_->SortEvents(kModeWritten);
    const bool ok = midi_->GetFileFormat() == 0 ? WriteFormat0() : WriteFormat1();
    if (written_) midi_->SortEvents(kModePerformed);
    if (!ok || total_ + 14 > INT32_MAX) return false;
    return Resize(static_cast<std::int32_t>(total_ + 14));
}

bool CMidiFileWriter::WriteHeader() {
    SetPosition(0);
    return WriteTag("MThd") && WriteDWord(6) &&
           WriteWord(static_cast<std::uint16_t>(midi_->GetFileFormat())) &&
           WriteWord(static_cast<std::uint16_t>(records_.size())) &&
           WriteWord(static_cast<std::uint16_t>(midi_->GetTicksPerQuarter() & 0xFFFF));
}

bool CMidiFileWriter::StartChunk(int index) {
    if (records_.size() < static_cast<std::size_t>(index) + 1)
        records_.resize(static_cast<std::size_t>(index) + 1);
    records_[static_cast<std::size_t>(index)].offset = GetPosition();
    if (!Reserve(1024)) return false;
    SetPosition(GetPosition() + 8);
    return true;
}

bool CMidiFileWriter::WriteEvent(int index, const CMidiTrackEvent* event, std::int32_t tick) {
    return !event->IsIncluded(written_) || WriteIncludedEvent(index, event, tick);
}

bool CMidiFileWriter::WriteIncludedEvent(int index, const CMidiTrackEvent* event, std::int32_t tick) {
    ChunkRecord& record = records_[static_cast<std::size_t>(index)];
    const std::int32_t before = GetPosition();
    if (!WriteDelta(record, tick)) return false;
    if (!event->WriteToBuffer(*this, written_ ? kModeWritten : kModePerformed)) return false;
    // An event written late (delta 0) does not move the base of the next delta back.
    record.lastTick = std::max(record.lastTick, tick);
    record.length += GetPosition() - before;
    return true;
}

bool CMidiFileWriter::FlushPending(int index, PendingList& pending, std::int32_t tick) {
    for (CMidiNote* head : pending.heads) {
        if (const CMidiTrackEvent* end = head->GetChainEndEvent()) {
            if (!WriteEvent(index, end, tick)) return false;
            pending.ended.push_back(end);
        }
    }
    pending.heads.clear();
    return true;
}

bool CMidiFileWriter::WriteDelta(ChunkRecord& record, std::int32_t tick) {
    constexpr std::int32_t kLongestDelta = 0x0FFFFFFF;
    constexpr std::uint8_t kSequencerSpecific = 0x7F;
    std::int64_t delta = std::int64_t(tick) - record.lastTick;
    while (delta > kLongestDelta) {
        if (!WriteVarLen(kLongestDelta) || !PutByte(0xFF) || !PutByte(kSequencerSpecific) || !PutByte(0))
            return false;
        record.lastTick += kLongestDelta;
        delta -= kLongestDelta;
    }
    return WriteVarLen(delta < 0 ? 0 : static_cast<std::int32_t>(delta));
}

bool CMidiFileWriter::WritePosition(int index, const CMidiTrackIterator& it, PendingList& pending,
                                    std::int32_t tick) {
    const MidiPosition& position = it.GetPosition();
    CMidiTrackEvent* event = position.event;
    // A jump of the play order: the chains sounding end here.
    if (!event) return FlushPending(index, pending, tick);
    if (!event->IsIncluded(written_)) return true;
    if (auto* note = event->GetStatusField() == kStatusNoteOn ? NoteCast(event) : nullptr) {
        if (CMidiNote* prev = note->GetTiedPrev()) {
            // A chain that is sounding already goes on.
            if (prev->GetMeasure() == event->GetMeasure() ||
                (prev->GetSystem() && prev->GetSystem() == it.GetSystem()))
                return true;
        }
        CMidiNote* head = note->GetTieHead();
        pending.heads.push_back(head);
        // The chain sounds again: its note-off is due again.
        if (!pending.ended.empty()) std::erase(pending.ended, head->GetChainEndEvent());
    } else if (auto* end = NoteEndCast(event)) {
        // The note-off of a chain a jump has ended was written at the jump.
        if (std::erase(pending.ended, end)) return true;
        if (auto* owner = NoteCast(end->GetOwner())) std::erase(pending.heads, owner->GetTieHead());
    }
    return WriteIncludedEvent(index, event, tick);
}

bool CMidiFileWriter::WriteTrack(int index, CMidiTrack* track) {
    if (!StartChunk(index)) return false;
    PendingList pending;
    const int which = written_ ? kModeWritten : kModePerformed;
    CMidiPart* part = track->GetPart();
    std::unique_ptr<PlayOrder> order = part ? part->BuildPlayOrder() : nullptr;
    CMidiTrackIterator it(true, track, order.get(), false);
    it.SetTimeKind(which);
    // The end of track is written last: tempo and time signatures that other tracks' events
    // put into a conductor track may lie after it, and a reader stops at it.
    const CMidiTrackEvent* endOfTrack = nullptr;
    std::int32_t endTime = 0;
    while (it.Step()) {
        const std::int32_t tick = it.GetTime(which);
        if (it.GetPosition().event && it.GetPosition().event->IsMeta(kMetaEndOfTrack)) {
            endOfTrack = it.GetPosition().event;
            endTime = tick;
            continue;
        }
        if (!WritePosition(index, it, pending, tick)) return false;
    }
    ChunkRecord& record = records_[static_cast<std::size_t>(index)];
    // Chains whose end the walk did not reach end with the chunk.
    if (!FlushPending(index, pending, record.lastTick)) return false;
    if (endOfTrack && !WriteEvent(index, endOfTrack, std::max(endTime, record.lastTick))) return false;
    total_ += 8 + record.length;
    return true;
}

bool CMidiFileWriter::WriteFormat1() {
    const std::vector<CMidiTrack*> tracks = TrackSet();
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (!WriteTrack(static_cast<int>(i), tracks[i])) return false;
    return PatchTrackHeaders();
}

bool CMidiFileWriter::WriteFormat0() {
    if (!StartChunk(0)) return false;
    const int which = written_ ? kModeWritten : kModePerformed;
    std::map<const CMidiPart*, PendingList> pending;
    const std::vector<CMidiTrack*> tracks = TrackSet();
    CMidiFlatIterator it(true, tracks, true);
    it.SetTimeKind(which);
    const CMidiTrackEvent* endOfTrack = nullptr;
    std::int32_t endTime = 0;
    while (it.Step()) {
        const std::int32_t tick = it.GetTime(which);
        const MidiPosition& position = it.GetPosition();
        if (position.event && position.event->IsMeta(kMetaEndOfTrack)) {
            endOfTrack = position.event;
            endTime = tick;
            continue;
        }
        if (!WritePosition(0, *it.GetCurrentIterator(), pending[GetPositionPart(position)], tick))
            return false;
    }
    for (auto& [part, list] : pending)
        if (!FlushPending(0, list, records_[0].lastTick)) return false;
    if (endOfTrack && !WriteEvent(0, endOfTrack, std::max(endTime, records_[0].lastTick))) return false;
    // The one chunk of a model without tracks still ends as a chunk must.
    if (tracks.empty()) {
        const CMidiMetaEOT end(0);
        if (!WriteIncludedEvent(0, &end, 0)) return false;
    }
    total_ += 8 + records_[0].length;
    return PatchTrackHeaders();
}

bool CMidiFileWriter::PatchTrackHeaders() {
    for (const ChunkRecord& record : records_) {
        SetPosition(record.offset);
        if (!WriteTag("MTrk") || !WriteDWord(static_cast<std::uint32_t>(record.length))) return false;
    }
    return true;
}
