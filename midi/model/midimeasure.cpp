#include "midi/model/midimeasure.h"

#include <algorithm>
#include <set>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midi_ops.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/notegroup.h"
#include "operations/edit_transaction.h"
#include "platform/numbers.h"
#include "score/drum_track_list.h"
#include "score/measure.h"
#include "score/measure_ops.h"
#include "score/midi_instrument.h"

// ================================================================ event order

namespace {

// A bank select (controller 0 or 32): it chooses the bank of the next program change.
bool IsBankSelect(const CMidiTrackEvent* e) {
    return e->GetStatusField() == kStatusController && (e->GetSubType() == 0 || e->GetSubType() == 32);
}

// The note-off of a note of no length (at its note's own offset) takes its note's place in the
// order, right after it: it never sounds before the note it ends. Any other event stands for itself.
const CMidiTrackEvent* OrderKey(const CMidiTrackEvent* e, bool written) {
    if (e->GetStatusField() != kStatusNoteOff) return e;
    const CMidiTrackEvent* owner = e->GetEndOwner();
    if (!owner || owner->GetMeasure() != e->GetMeasure()) return e;
    const bool same =
        written ? owner->GetWrittenOffset() == e->GetWrittenOffset() : owner->GetOffset() == e->GetOffset();
    return same ? owner : e;
}

// The rules as they stand: not a strict order in every case.
bool RawLess(const CMidiTrackEvent* a, const CMidiTrackEvent* b, bool written) {
    const std::int32_t ao = written ? a->GetWrittenOffset() : a->GetOffset();
    const std::int32_t bo = written ? b->GetWrittenOffset() : b->GetOffset();
    if (ao != bo) return ao < bo;
    {
        const CMidiTrackEvent* ka = OrderKey(a, written);
        const CMidiTrackEvent* kb = OrderKey(b, written);
        // A note and its own note-off: the note first.
        if (ka == kb) return a == ka && b != ka;
        a = ka;
        b = kb;
    }
    if (b->IsMeta(kMetaEndOfTrack)) return true;
    const std::int32_t as = a->GetStatusField();
    if (as == kStatusNoteOff) {
        // A note-off never comes before the note it ends.
        if (b->GetStatusField() == kStatusNoteOff || a->GetEndOwner() == b) return false;
        return true;
    }
    // Bank selects go with the program changes, and before them: a device takes the bank first.
    const bool bankB = IsBankSelect(b);
    if (IsBankSelect(a)) return true;
    if (as == kStatusProgramChange) return !bankB;
    if (!written && as == kStatusController && b->GetStatusField() == kStatusController &&
        a->GetSubType() == 64 && !bankB)
        return a->GetControllerValue() < b->GetControllerValue();
    return false;
}

using Less = bool (*)(const CMidiTrackEvent*, const CMidiTrackEvent*);

// Sorts one run by insertion: an event before the run's first goes to the front, any other
// moves back past the events it is before.
void InsertionSortRun(MidiEventList& list, std::size_t lo, std::size_t hi, Less less) {
    for (std::size_t i = lo + 1; i < hi; ++i) {
        CMidiTrackEvent* x = list[i];
        std::size_t j = i;
        if (less(x, list[lo])) {
            j = lo;
        } else {
            while (j > lo && less(x, list[j - 1])) --j;
        }
        if (j == i) continue;
        std::move_backward(list.begin() + std::ptrdiff_t(j), list.begin() + std::ptrdiff_t(i),
                           list.begin() + std::ptrdiff_t(i + 1));
        list[j] = x;
    }
}

}  // namespace

// Two events that each come before the other count as equal: they keep their present order.
bool MidiEventLess(const CMidiTrackEvent* a, const CMidiTrackEvent* b) {
    return RawLess(a, b, false) && !RawLess(b, a, false);
}

bool MidiEventWrittenLess(const CMidiTrackEvent* a, const CMidiTrackEvent* b) {
    return RawLess(a, b, true) && !RawLess(b, a, true);
}

void SortMidiEvents(MidiEventList& list, Less less) {
    constexpr std::size_t kRun = 32;
    const std::size_t n = list.size();
    if (n < 2) return;
    for (std::size_t lo = 0; lo < n; lo += kRun) InsertionSortRun(list, lo, std::min(lo + kRun, n), less);
    if (n <= kRun) return;
    MidiEventList scratch(n);
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            // An event of the later run is taken only when it is before the earlier run's.
            while (i < mid && j < hi) scratch[k++] = less(list[j], list[i]) ? list[j++] : list[i++];
            while (i < mid) scratch[k++] = list[i++];
            while (j < hi) scratch[k++] = list[j++];
        }
        list.swap(scratch);
    }
}

namespace {

constexpr std::size_t kReleasePrefetch = 8;

int ColumnIndexOf(const CMidiTrackEvent* e) {
    const CMidiSystem* c = e->GetSystem();
    return c ? c->GetIndex() : -1;
}

int MeasureColumnIndex(const CMidiMeasure* m) {
    return m && m->GetSystem() ? m->GetSystem()->GetIndex() : -1;
}

int GlobalTrackIndex(const CMidiMeasure* m) {
    return m && m->GetTrack() ? m->GetTrack()->GetGlobalIndex() : -1;
}

}  // namespace

bool MidiEventColumnLess(const CMidiTrackEvent* a, const CMidiTrackEvent* b) {
    if (!a) return false;
    if (!b) return true;
    const int ca = ColumnIndexOf(a), cb = ColumnIndexOf(b);
    if (ca != cb) return ca < cb;
    return MidiEventLess(a, b);
}

bool NoteKeyLess(const CMidiNote* a, const CMidiNote* b) {
    if (a->GetKey() != b->GetKey()) return a->GetKey() < b->GetKey();
    return MidiEventColumnLess(a, b);
}

bool NoteGroupLess(const CMidiNoteGroup* a, const CMidiNoteGroup* b) {
    if (a->GetRank() != b->GetRank()) return a->GetRank() < b->GetRank();
    return a->GetStartTick() < b->GetStartTick();
}

bool MidiMeasureLess(const CMidiMeasure* a, const CMidiMeasure* b) {
    const int ca = MeasureColumnIndex(a), cb = MeasureColumnIndex(b);
    if (ca != cb) return ca < cb;
    return GlobalTrackIndex(a) > GlobalTrackIndex(b);
}

// ================================================================ CMidiMeasure

CMidiMeasure::CMidiMeasure(std::int32_t id) : CMidiRangeSelectionObject(id) {}

CMidiMeasure::~CMidiMeasure() {
    if (CMidiPart* part = GetPart()) part->RemoveChangedMeasure(this);
    DetachAllGroups();
    // From the back: each event leaves the end of the list.
    while (!events_.empty()) {
        CMidiTrackEvent* e = events_.back();
        if (e->GetMeasure() == this)
            e->DetachFromMeasure(this, true);
        else
            events_.pop_back();
    }
    UnlinkScorePeer();
}

// ---------------------------------------------------------------- selection

void CMidiMeasure::HighlightAll(bool includeSelf) {
    for (CMidiTrackEvent* e : events_) e->Highlight();
    if (includeSelf) Highlight();
}

void CMidiMeasure::UnhighlightAll(bool includeSelf) {
    for (CMidiTrackEvent* e : events_) e->Unhighlight();
    if (includeSelf) Unhighlight();
}

bool CMidiMeasure::Takes(const CMidiTrackEvent* event, std::uint32_t mask) const {
    if (!dynamic_cast<const CMidiEvent*>(event)) return true;
    const int n = event->GetVoiceOrChannel();
    // An event without a channel is always taken.
    if (n < 0) return true;
    return (mask >> (n % 32)) & 1u;
}

void CMidiMeasure::SelectRange(std::int32_t start, std::int32_t end, std::uint32_t mask) {
    Select();
    if (start >= GetLength()) {
        SetRange(-1, -1);
        return;
    }
    SetRange(start, end);
    for (CMidiTrackEvent* e : events_) {
        if (start >= 0 && e->GetOffset() < start) continue;
        if (end >= 0 && e->GetOffset() > end) break;
        if (Takes(e, mask)) e->Select();
    }
}

void CMidiMeasure::SelectAll(bool includeSelf) {
    SetRange(-1, -1);
    for (CMidiTrackEvent* e : events_) e->Select();
    if (includeSelf) Select();
}

void CMidiMeasure::DeselectAll(bool includeSelf) {
    SetRange(-1, -1);
    for (CMidiTrackEvent* e : events_) e->Deselect();
    if (includeSelf) Deselect();
}

void CMidiMeasure::MarkAll(bool value, bool includeSelf) {
    for (CMidiTrackEvent* e : events_) e->SetMarked(value);
    if (includeSelf) SetMarked(value);
}

void CMidiMeasure::MarkSelection(bool includeSelf) {
    for (CMidiTrackEvent* e : events_) e->MarkIfSelected();
    if (includeSelf) MarkIfSelected();
}

bool CMidiMeasure::IsAnySelected() const {
    if (IsSelected()) return true;
    return std::any_of(events_.begin(), events_.end(),
                       [](const CMidiTrackEvent* e) { return e->IsSelected(); });
}

bool CMidiMeasure::HasMarkedEvent() const {
    return std::any_of(events_.begin(), events_.end(),
                       [](const CMidiTrackEvent* e) { return e->IsMarked(); });
}

// ---------------------------------------------------------------- links and column values

CMeasure* CMidiMeasure::GetMeasure() const { return dynamic_cast<CMeasure*>(GetPeer()); }

CMidiPart* CMidiMeasure::GetPart() const { return track_ ? track_->GetPart() : nullptr; }

std::int32_t CMidiMeasure::GetLength() const { return column_ ? column_->GetLength() : 0; }

std::int32_t CMidiMeasure::GetBeatTicks() const { return column_ ? column_->GetBeatTicks() : 0; }

std::int32_t CMidiMeasure::ScoreTimeToTicks(std::int32_t units) const {
    return column_ ? column_->ScoreTimeToTicks(units) : 0;
}

void CMidiMeasure::GetTimeSignature(MidiTimeSignature& out) const {
    out = column_ ? column_->GetTimeSignature() : MidiTimeSignature{};
}

std::int32_t CMidiMeasure::GetStartTick() const { return column_ ? column_->GetStartTick() : 0; }

void CMidiMeasure::FlushUpdates(bool reapplyGroups) {
    if (CMidiPart* part = GetPart()) part->FlushUpdates(reapplyGroups);
}

// ---------------------------------------------------------------- score side

void CMidiMeasure::SetRepeatLast(CEditTransaction& transaction, bool flag) {
    CMeasure* measure = GetMeasure();
    if (!measure || measure->IsRepeatLast() == flag) return;
    transaction.Add(std::make_unique<COpMeasureMakeRepeatLast>(measure, flag));
}

void CMidiMeasure::UnlinkEventPeers() {
    for (CMidiTrackEvent* e : events_) e->UnlinkScorePeer();
}

void CMidiMeasure::RebuildScoreChunks(bool reapplyGroups) {
    ly::IMidiRenderer* renderer = ly::GetMidiRenderer();
    if (ly::IsMidiSyncEnabled() && renderer) {
        MidiEventList copy;
        for (CMidiTrackEvent* e : events_)
            if (!e->GetGroup() && !e->GetEndOwner()) copy.push_back(e);
        for (CMidiTrackEvent* e : copy) renderer->BuildChunkFromMidiEvent(e);
    }
    if (reapplyGroups)
        RenderPerformance();
    else
        SortEvents(kModePerformed);
}

// ---------------------------------------------------------------- key signature

CMidiMetaKeySignature* CMidiMeasure::GetKeySignatureEvent(bool fallback) const {
    if (!track_ || !column_) return nullptr;
    CMidiMetaKeySignature* e = column_->GetKeySignatureEvent(track_->GetTrackNumber());
    if (!e && fallback) e = column_->GetKeySignatureEvent(0);
    return e;
}

void CMidiMeasure::SetKeySignature(int key, int mode) {
    if (track_ && column_) column_->SetKeySignature(track_->GetTrackNumber(), key, mode);
}

void CMidiMeasure::RemoveKeySignature() {
    if (track_ && column_) column_->RemoveKeySignature(track_->GetTrackNumber());
}

CMidiMetaKeySignature* CMidiMeasure::ChangeKeySignature(CEditTransaction& transaction, int key, int mode) {
    if (CMeasure* measure = GetMeasure()) {
        const int kind = key < 0 ? 32 : key > 0 ? 128 : 0;
        measure->SetKeySignature(transaction, key < 0 ? -key : key, kind, false);
        CMidiMetaKeySignature* e = GetKeySignatureEvent(false);
        if (e) e->ChangeMode(transaction, mode);
        return e;
    }
    if (CMidiMetaKeySignature* e = GetKeySignatureEvent(false)) {
        e->ChangeKeyAndMode(transaction, key, mode);
        return e;
    }
    InsertKeySignatureEvent(transaction, this, 0, key, mode);
    return nullptr;
}

// ---------------------------------------------------------------- events

bool CMidiMeasure::Contains(const CMidiTrackEvent* event) const {
    return std::find(events_.begin(), events_.end(), event) != events_.end();
}

void CMidiMeasure::CountInstrumentUse(CMidiTrackEvent* event, bool add) {
    CMidiInstrument* instrument = event->GetInstrument();
    if (!track_ || !instrument) return;
    const bool note = NoteCast(event) != nullptr;
    if (add) {
        if (note)
            track_->AddNoteInstrumentUse(instrument);
        else
            track_->AddInstrumentUse(instrument);
    } else {
        if (note)
            track_->RemoveNoteInstrumentUse(instrument);
        else
            track_->RemoveInstrumentUse(instrument);
    }
}

bool CMidiMeasure::AddEvent(CMidiTrackEvent* event) {
    if (!event) return false;
    if (event->AttachToMeasure(this)) return true;
    if (Contains(event)) {
        // Never listed twice: an event already here is only put back in order.
        SortEvents(kModePerformed);
        return true;
    }
    InsertAttachedEvent(event);
    return true;
}

void CMidiMeasure::InsertAttachedEvent(CMidiTrackEvent* event) {
    // The list is in event order, whose first key is the offset: the event goes after every
    // event of its offset that it is not before (where a stable sort puts it).
    const std::int32_t offset = event->GetOffset();
    auto from = events_.end(), to = events_.end();
    // Mostly the event comes after all the others (a file brings them in time order).
    if (!events_.empty() && events_.back()->GetOffset() >= offset) {
        from = std::partition_point(events_.begin(), events_.end(),
                                    [&](const CMidiTrackEvent* x) { return x->GetOffset() < offset; });
        to = std::partition_point(from, events_.end(),
                                  [&](const CMidiTrackEvent* x) { return x->GetOffset() <= offset; });
    }
    // Those it is before come last among them: the search starts from their end.
    auto at = to;
    while (at != from && MidiEventLess(event, *(at - 1))) --at;
    // A measure mostly holds a few events: room for them at once instead of growing one by one.
    if (events_.capacity() == 0) {
        const auto index = at - events_.begin();
        events_.reserve(8);
        at = events_.begin() + index;
    }
    events_.insert(at, event);
    CountInstrumentUse(event, true);
}

void CMidiMeasure::InsertEventSorted(CMidiTrackEvent* event, CMidiTrackEvent* hint) {
    // An event is listed once. The event and its hint mostly stand near the end (a note and
    // its note-off as a file brings them): both are searched from there.
    if (auto listed = std::find(events_.rbegin(), events_.rend(), event); listed != events_.rend())
        events_.erase(std::next(listed).base());
    ListAfter(event, hint);
}

void CMidiMeasure::ListAfter(CMidiTrackEvent* event, CMidiTrackEvent* hint) {
    auto from = events_.begin();
    if (hint) {
        auto at = std::find(events_.rbegin(), events_.rend(), hint);
        if (at == events_.rend()) {
            events_.push_back(event);
            return;
        }
        from = at.base();
    }
    auto pos =
        std::find_if(from, events_.end(), [&](CMidiTrackEvent* x) { return !MidiEventLess(x, event); });
    events_.insert(pos, event);
    if (CMidiTrackEvent* end = event->GetEndEvent(); end && end->GetMeasure() == this)
        InsertEventSorted(end, event);
}

void CMidiMeasure::AttachEventAfter(CMidiTrackEvent* event, CMidiTrackEvent* hint) {
    event->StoreMeasure(this);
    // It came from no measure or another one: it is not listed here yet.
    ListAfter(event, hint);
    CountInstrumentUse(event, true);
}

bool CMidiMeasure::RemoveEvent(CMidiTrackEvent* event, bool destroy) {
    if (!event) return false;
    if (event->GetMeasure() == this) return event->DetachFromMeasure(this, destroy);
    // An event is listed once: the search starts at the end, where removals mostly are.
    if (auto it = std::find(events_.rbegin(), events_.rend(), event); it != events_.rend()) {
        if (CMidi* midi = GetPart() ? GetPart()->GetMidi() : nullptr)
            if (ly::IMidiPlayer* player = midi->PeekPlayer()) player->OnEventChanged(event);
        events_.erase(std::next(it).base());
        CountInstrumentUse(event, false);
    }
    if (destroy) delete event;
    return true;
}

void CMidiMeasure::DetachAllEvents(bool destroy) {
    DetachAllGroups();
    while (!events_.empty()) {
        CMidiTrackEvent* e = events_.front();
        if (e->GetMeasure() == this)
            e->DetachFromMeasure(this, destroy);
        else
            RemoveEvent(e, destroy);
    }
}

bool CMidiMeasure::ReleaseEvents(std::vector<CMidiTrackEvent*>& out, ly::IMidiPlayer* player) {
    DetachAllGroups();
    bool named = false;
    const std::size_t count = events_.size();
    for (std::size_t i = 0; i < count; ++i) {
        CMidiTrackEvent* e = events_[i];
        // Events lie apart in memory: one a few places on is fetched while this one goes.
        if (i + kReleasePrefetch < count) __builtin_prefetch(events_[i + kReleasePrefetch]);
        if (e->GetMeasure() != this) continue;
        if (player) player->OnEventChanged(e);
        e->MarkTeardown();
        e->StoreMeasure(nullptr);
        if (e->IsMeta(kMetaTrackName)) named = true;
        // A note-off of a note of the track goes with its note (released already or to come).
        if (CMidiDurationEndEvent* end = NoteEndCast(e))
            if (CMidiDurationEvent* owner = end->GetOwner())
                if (!owner->GetMeasure() || owner->GetMeasure()->GetTrack() == track_) continue;
        out.push_back(e);
    }
    events_.clear();
    return named;
}

void CMidiMeasure::RemoveEvents(CEditTransaction& transaction) {
    DetachAllGroups();
    const bool linkedStaff = track_ && track_->IsLinked();
    auto stays = [&](const CMidiTrackEvent* e) {
        if (!linkedStaff) return false;
        // The key signature follows the score measure's, which the clearing leaves.
        if (e->IsMeta(kMetaEndOfTrack) || e->IsMeta(kMetaKeySignature)) return true;
        auto* pc = dynamic_cast<const CMidiProgramChange*>(e);
        return pc && pc->HasInstrumentProgramFlag();
    };
    std::set<const CMidiTrackEvent*> tried;
    for (;;) {
        // Note-offs go with their notes.
        auto it = std::find_if(events_.begin(), events_.end(), [&](const CMidiTrackEvent* e) {
            return !stays(e) && !e->GetEndOwner() && !tried.count(e);
        });
        if (it == events_.end()) break;
        CMidiTrackEvent* e = *it;
        tried.insert(e);
        if (e->GetGroup())
            e->DetachFromMeasure(this, true);
        else
            e->Delete(transaction);
    }
}

CMidiTrackEvent* CMidiMeasure::FindEventById(std::int32_t id) const {
    for (CMidiTrackEvent* e : events_)
        if (e->GetObjectId() == id) return e;
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::NextEvent(const CMidiTrackEvent* event) const {
    if (!event) return events_.empty() ? nullptr : events_.front();
    auto it = std::find(events_.begin(), events_.end(), event);
    if (it == events_.end() || it + 1 == events_.end()) return nullptr;
    return *(it + 1);
}

CMidiTrackEvent* CMidiMeasure::PrevEvent(const CMidiTrackEvent* event) const {
    if (!event) return events_.empty() ? nullptr : events_.back();
    auto it = std::find(events_.begin(), events_.end(), event);
    if (it == events_.end() || it == events_.begin()) return nullptr;
    return *(it - 1);
}

CMidiTrackEvent* CMidiMeasure::FindNextOfKind(const CMidiTrackEvent* event, std::int32_t status,
                                              std::int32_t data1) const {
    auto it = events_.begin();
    if (event) {
        it = std::find(events_.begin(), events_.end(), event);
        if (it == events_.end()) return nullptr;
        ++it;
    }
    for (; it != events_.end(); ++it)
        if ((*it)->IsKind(status, data1)) return *it;
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindPrevOfKind(const CMidiTrackEvent* event, std::int32_t status,
                                              std::int32_t data1) const {
    auto end = events_.end();
    if (event) {
        end = std::find(events_.begin(), events_.end(), event);
        if (end == events_.end()) return nullptr;
    }
    for (auto it = end; it != events_.begin();) {
        --it;
        if ((*it)->IsKind(status, data1)) return *it;
    }
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindFirstEvent(std::int32_t offset, std::int32_t status,
                                              std::int32_t data1) const {
    for (CMidiTrackEvent* e : events_)
        if (e->GetOffset() >= offset && e->IsKind(status, data1)) return e;
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindLastEvent(std::int32_t offset, std::int32_t status,
                                             std::int32_t data1) const {
    CMidiTrackEvent* found = nullptr;
    for (CMidiTrackEvent* e : events_) {
        if (e->GetOffset() >= offset) break;
        if (e->IsKind(status, data1)) found = e;
    }
    return found;
}

CMidiTrackEvent* CMidiMeasure::FindLastEventBefore(std::int32_t offset, int mode) const {
    CMidiTrackEvent* found = nullptr;
    for (CMidiTrackEvent* e : events_) {
        if (e->GetOffset(mode) >= offset) break;
        found = e;
    }
    return found;
}

CMidiTrackEvent* CMidiMeasure::FindFirstEventAtOrAfter(std::int32_t offset, int mode) const {
    for (CMidiTrackEvent* e : events_)
        if (e->GetOffset(mode) >= offset) return e;
    return nullptr;
}

CMidiNote* CMidiMeasure::FindNoteAt(std::int32_t offset, std::int32_t key) const {
    for (CMidiTrackEvent* e : events_) {
        if (e->GetStatusField() != kStatusNoteOn || e->GetOffset() != offset) continue;
        auto* note = dynamic_cast<CMidiNote*>(e);
        if (note && note->GetKey() == key) return note;
    }
    return nullptr;
}

void CMidiMeasure::SortEvents(int mode) {
    SortMidiEvents(events_, mode == kModeWritten ? MidiEventWrittenLess : MidiEventLess);
}

void CMidiMeasure::Transpose(CEditTransaction& transaction, int semitones, bool selectedOnly) {
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* e : events_) {
        auto* note = dynamic_cast<CMidiNote*>(e);
        if (!note || e->GetStatusField() != kStatusNoteOn || note->GetGroup() || note->GetTiedPrev())
            continue;
        if (selectedOnly && !note->IsSelected()) continue;
        notes.push_back(note);
    }
    for (CMidiNote* note : notes) note->ChangeKey(transaction, Clamp7Bit(note->GetKey() + semitones));
}

// ---------------------------------------------------------------- summaries

void CMidiMeasure::SumNoteKeys(std::int64_t& sum, std::int32_t& count) const {
    for (CMidiTrackEvent* e : events_) {
        if (e->GetStatusField() != kStatusNoteOn) continue;
        if (auto* note = dynamic_cast<CMidiNote*>(e)) {
            sum += note->GetKey();
            ++count;
        }
    }
}

void CMidiMeasure::CountNotesPerVoice() {
    voices_.fill(false);
    for (CMidiTrackEvent* e : events_) {
        auto* note = dynamic_cast<CMidiNote*>(e);
        if (!note || e->GetStatusField() != kStatusNoteOn) continue;
        const int v = note->GetVoice();
        if (v >= 0 && v < 4) voices_[static_cast<std::size_t>(v)] = true;
    }
}

void CMidiMeasure::UpdateKeyRange() {
    lowestKey_ = highestKey_ = -1;
    bool first = true;
    for (CMidiTrackEvent* e : events_) {
        auto* note = dynamic_cast<CMidiNote*>(e);
        if (!note || e->GetStatusField() != kStatusNoteOn) continue;
        if (first) {
            lowestKey_ = highestKey_ = note->GetKey();
            first = false;
            continue;
        }
        if (note->GetDuration() <= 0) break;
        lowestKey_ = std::min(lowestKey_, note->GetKey());
        highestKey_ = std::max(highestKey_, note->GetKey());
    }
}

void CMidiMeasure::CollectLyrics(std::vector<MidiLyricEntry>& out) const {
    // The lyrics of a linked measure are the score's; this is the lyric text of free measures.
    if (GetMeasure()) return;
    const std::int32_t length = GetLength();
    for (CMidiTrackEvent* e : events_) {
        if (!e->IsMeta(kMetaLyric) || e->GetOffset() >= length) continue;
        auto* lyric = dynamic_cast<CMidiMetaText*>(e);
        if (!lyric) continue;
        MidiLyricRecord record;
        record.offset = e->GetOffset();
        record.text = lyric->GetText();
        out.push_back(MidiLyricEntry{record});
    }
}

// ---------------------------------------------------------------- instruments

void CMidiMeasure::RegisterInstrumentUses() {
    for (CMidiTrackEvent* e : events_) CountInstrumentUse(e, true);
}

void CMidiMeasure::UnregisterInstrumentUses() {
    for (CMidiTrackEvent* e : MidiEventList(events_)) CountInstrumentUse(e, false);
}

// ---------------------------------------------------------------- groups and rendering

bool CMidiMeasure::AddGroup(CMidiNoteGroup* group) {
    if (!group) return false;
    if (group->AddMeasure(this)) return true;
    if (std::find(groups_.begin(), groups_.end(), group) != groups_.end()) return false;
    groups_.insert(groups_.begin(), group);
    std::stable_sort(groups_.begin(), groups_.end(), NoteGroupLess);
    return true;
}

bool CMidiMeasure::DetachGroup(CMidiNoteGroup* group) {
    if (!group) return false;
    if (!group->RemoveMeasure(this)) std::erase(groups_, group);
    return true;
}

void CMidiMeasure::DetachAllGroups() {
    while (!groups_.empty()) {
        CMidiNoteGroup* g = groups_.front();
        DetachGroup(g);
        std::erase(groups_, g);
    }
}

void CMidiMeasure::MarkChanged(bool reapplyGroups) {
    if (CMidiPart* part = GetPart()) part->AddChangedMeasure(this);
    if (!reapplyGroups) return;
    if (track_ && track_->GetStyle()) track_->GetStyle()->ReapplyToMeasure(*this);
    for (CMidiNoteGroup* g : std::vector<CMidiNoteGroup*>(groups_)) g->ReapplyToMeasure(*this);
}

void CMidiMeasure::RenderPerformance() {
    CMidiNoteGroup* style = track_ ? track_->GetStyle() : nullptr;
    if (style) style->ApplyBefore(*this);
    std::stable_sort(groups_.begin(), groups_.end(), NoteGroupLess);
    for (CMidiNoteGroup* g : std::vector<CMidiNoteGroup*>(groups_)) g->Render(*this);
    if (style) style->ApplyAfter(*this);
    if (!groups_.empty()) {
        ResolveNoteOverlaps();
        RemoveDuplicateTempoEvents();
    }
    SortEvents(kModePerformed);
}

void CMidiMeasure::ResolveNoteOverlaps() {
    CMidiNote* table[4][128] = {};
    for (CMidiTrackEvent* e : MidiEventList(events_)) {
        if (!Contains(e)) continue;
        auto* b = dynamic_cast<CMidiNote*>(e);
        if (!b || e->GetStatusField() != kStatusNoteOn) continue;
        if (b->GetTiedPrev() && b->GetTiedPrev()->GetMeasure() == this) continue;
        CMidiInstrument* instrument = b->GetInstrument();
        if (!instrument || !instrument->GetStaff()) continue;
        const int voice = b->GetVoice(), key = b->GetKey();
        if (voice < 0 || voice > 3 || key < 0 || key > 127) continue;
        CMidiNote*& slot = table[voice][key];
        CMidiNote* c = slot;
        if (c && b->GetOffset() < std::int64_t(c->GetOffset()) + c->GetDuration()) {
            const std::int64_t ec = std::int64_t(c->GetOffset()) + c->GetDuration();
            const std::int64_t eb = std::int64_t(b->GetOffset()) + b->GetDuration();
            CMidiNote* target = nullptr;
            std::int64_t d = 0;
            if (b->GetGroup()) {
                if (!b->GetTiedPrev()) {
                    d = eb - ec;
                    b->SetOffset(static_cast<std::int32_t>(ec));
                }
                target = b;
            } else if (!c->GetGroup() && (!c->HasGroups() || c->GetTiedNext())) {
                if (b->HasGroups() && !b->GetTiedPrev() && eb - ec > 0) {
                    d = eb - ec;
                    b->SetTimeAndDuration(static_cast<std::int32_t>(ec), static_cast<std::int32_t>(d));
                    target = b;
                }
            } else {
                d = std::int64_t(b->GetOffset()) - c->GetOffset();
                if (d > 0 || c->GetGroup()) target = c;
                if (c->GetGroup() && c->GetTiedNext()) d = 0;
            }
            if (target) {
                if (d < 1) {
                    if (target->GetGroup()) {
                        CMidiNote* prev = target->GetChainPrev();
                        CMidiNote* next = target->GetChainNext();
                        target->SetChainPrev(nullptr);
                        target->SetChainNext(nullptr);
                        if (prev) prev->SetChainNext(next);
                        if (target == c) slot = nullptr;
                        const bool wasB = target == b;
                        target->DetachFromMeasure(this, true);
                        if (wasB) continue;
                    }
                } else {
                    target->SetDuration(static_cast<std::int32_t>(d));
                }
            }
        }
        slot = b;
    }
}

void CMidiMeasure::RemoveDuplicateTempoEvents() {
    std::vector<CMidiTrackEvent*> run;
    auto flush = [&]() {
        for (std::size_t i = 0; i + 1 < run.size(); ++i)
            if (run[i]->GetGroup() && run[i]->GetMeasure() == this) run[i]->DetachFromMeasure(this, true);
        run.clear();
    };
    for (CMidiTrackEvent* e : MidiEventList(events_)) {
        if (!e->IsMeta(kMetaTempo)) continue;
        if (!run.empty() && run.front()->GetOffset() != e->GetOffset()) flush();
        run.push_back(e);
    }
    flush();
}

// ================================================================ automatic drum track

void CMidiMeasure::FillFromDrumPattern(CDrumTrackList* drums) {
    constexpr std::int32_t kPanController = 10;
    constexpr std::int32_t kVolumeController = 7;
    CMidiPart* part = GetPart();
    CMidi* midi = part ? part->GetMidi() : nullptr;
    CMidiInstrumentList* instruments = midi ? midi->GetInstrumentList() : nullptr;
    auto newId = [midi] { return midi ? midi->NextObjectId() : 0; };
    // The first measure keeps the drum track's pan and volume.
    std::vector<CMidiTrackEvent*> kept;
    if (drums && track_ && track_->GetFirstMeasure() == this) {
        CMidiInstrument* percussion = instruments ? instruments->GetPercussionInstrument() : nullptr;
        const std::int32_t controllers[2][2] = {
            {kPanController, percussion ? percussion->GetPan() : CMidiInstrument::kDefaultPan},
            {kVolumeController, percussion ? percussion->GetVolume() : CMidiInstrument::kDefaultVolume}};
        for (const auto& [number, value] : controllers) {
            CMidiTrackEvent* e = FindNextOfKind(nullptr, kStatusController, number);
            if (e) {
                RemoveEvent(e, false);
            } else {
                auto* made = new CMidiControlEvent(newId());
                made->SetData1(number);
                made->SetValue((value & 0x7F) << 7);
                e = made;
            }
            kept.push_back(e);
        }
    }
    // The track's end stays where it is.
    CMidiTrackEvent* end = track_ ? track_->GetEndOfTrack() : nullptr;
    if (end && end->GetMeasure() == this)
        RemoveEvent(end, false);
    else
        end = nullptr;
    DetachAllEvents(true);
    if (end) AddEvent(end);
    if (!drums) return;
    CMidiInstrument* percussion = instruments ? instruments->GetPercussionInstrument() : nullptr;
    for (CMidiTrackEvent* e : kept) {
        AddEvent(e);
        // A controller made here plays on the percussion instrument.
        if (auto* made = dynamic_cast<CMidiControlEvent*>(e); made && !made->GetInstrument())
            made->SetInstrument(percussion);
    }
    if (!column_) return;
    const std::int32_t c = column_->GetBarLength();
    const std::int32_t n = column_->GetNumerator();
    const std::int32_t b = part->GetSystemIndex(column_);
    std::int64_t sum = 0;
    // A damaged file can give a column a huge number of bars: one measure takes so many strokes
    // at the most.
    constexpr std::size_t kMaxStrokes = 4096;
    std::size_t strokes = 0;
    for (std::int32_t i = 0; i < column_->GetBarCount() && strokes < kMaxStrokes; ++i, sum += c) {
        // Each bar plays the style laid over its own measure.
        const std::int32_t measure = ly::ClampToInt32(std::int64_t(b) + i);
        drums->SeekMeasure(measure);
        CDrumData* entry = drums->NextEntry();
        if (!entry || entry->IsSilent()) continue;
        entry->Seek(measure);
        while (const DrumEvent* event = entry->Next()) {
            const std::int32_t t = event->ScaleTime(c, n);
            if (t >= c) break;
            const auto g =
                std::int32_t(std::min<std::int64_t>(event->ScaledLength(c, n), std::int64_t(c) - t));
            if (g < 1 || t < 0) continue;
            if (strokes++ == kMaxStrokes) break;
            auto* note = new CMidiNote(newId(), event->key, event->velocity, ly::ClampToInt32(sum + t), g);
            AddEvent(note);
            note->SetInstrument(percussion);
        }
    }
}

// ---------------------------------------------------------------- bulk moves

void CMidiMeasure::DistributeEvents(CMidiTrack* const table[16], CMidiTrack* defaultTrack) {
    if (!track_ || !column_) return;
    CMidiPart* part = track_->GetPart();
    MidiEventList copy;
    for (CMidiTrackEvent* e : events_)
        if (!e->GetEndOwner()) copy.push_back(e);
    for (CMidiTrackEvent* e : copy) {
        CMidiTrack* target = defaultTrack;
        if (dynamic_cast<CMidiEvent*>(e)) {
            if (CMidiInstrument* instrument = e->GetInstrument()) {
                const int channel = instrument->GetChannel();
                if (channel >= 0 && channel < 16 && table[channel]) target = table[channel];
            }
        } else if (e->GetStatusField() == kStatusMeta) {
            const std::int32_t type = e->GetSubType();
            if (type == kMetaEndOfTrack) continue;
            if (type == kMetaTempo || type == kMetaTimeSignature) {
                target = part ? part->GetFirstTrack() : nullptr;
            } else if (auto* name = dynamic_cast<CMidiInstrumentNameText*>(e);
                       name && name->GetBoundInstrument()) {
                const int channel = name->GetBoundInstrument()->GetChannel();
                if (channel >= 0 && channel < 16 && table[channel]) target = table[channel];
            }
        }
        if (!target || target == track_) continue;
        CMidiMeasure* there = column_->GetMeasure(target);
        if (!there) continue;
        RemoveEvent(e, false);
        there->AddEvent(e);
    }
}

ly::IPathObject* CMidiMeasure::FindPathChild(int level, ly::ObjectId id) {
    return level == ly::kMidiLevelEvent ? FindEventById(static_cast<std::int32_t>(id)) : nullptr;
}

ly::IPathObject* CMidiMeasure::GetPathOwner(int level) {
    if (level == ly::kMidiLevelColumn) return column_;
    if (level == ly::kMidiLevelTrack) return track_;
    return nullptr;
}

// ================================================================ undoable measures

CMidiMeasure* AddMidiMeasure(CEditTransaction& transaction, CMidiTrack* track, CMidiSystem* column) {
    if (!track || !column) return nullptr;
    ly::EditScope scope(transaction, 44176);
    auto op = std::make_unique<COpMidiMeasureIns>(track, column,
                                                  static_cast<std::int32_t>(transaction.NextObjectId()));
    if (CMidi* midi = track->GetMidi()) op->SetMidi(midi);
    transaction.Add(std::move(op));
    track->UpdateEndOfTrack(transaction, false);
    return column->GetMeasure(track);
}

void RemoveMidiMeasure(CEditTransaction& transaction, CMidiMeasure* measure) {
    if (!measure) return;
    CMidiTrack* track = measure->GetTrack();
    ly::EditScope scope(transaction, 44177);
    measure->RemoveEvents(transaction);
    auto op = std::make_unique<COpMidiMeasureDel>(measure);
    if (track && track->GetMidi()) op->SetMidi(track->GetMidi());
    transaction.Add(std::move(op));
    if (track) track->UpdateEndOfTrack(transaction, false);
}
