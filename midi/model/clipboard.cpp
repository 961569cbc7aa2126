/*
 * Holds copied MIDI events in a small CMidi of its own and edits tracks by copy, cut, delete and
 * paste. Copying clones the selected events into columns that mirror the source's, along with the
 * instruments in use. Pasting maps clip tracks and instruments to the destination, prepares the
 * range by the paste mode and inserts the events once per repetition. Both maps are shared: a copy
 * fills them with links between clip and source, a paste with links from clip to destination.
 * Deleting and pasting work through transaction_ and noteTransaction_, which are set just while
 * such a call runs.
 */
#include "midi/model/clipboard.h"

#include <algorithm>
#include <climits>

#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "operations/edit_transaction.h"
#include "score/midi_instrument.h"
#include "score/staff.h"

namespace {

bool HasSelectedEvent(const CMidiMeasure* measure) {
    if (!measure) return false;
    const MidiEventList& events = measure->GetEvents();
    return std::any_of(events.begin(), events.end(),
                       [](const CMidiTrackEvent* e) { return e->IsSelected(); });
}

bool IsNoteOff(const CMidiTrackEvent* e) { return dynamic_cast<const CMidiDurationEndEvent*>(e) != nullptr; }

// Only an event with note-on status counts as a note here; a CMidiNote with another status is
// handled like a plain event.
CMidiNote* AsNote(CMidiTrackEvent* e) {
    auto* note = dynamic_cast<CMidiNote*>(e);
    return note && note->GetStatusField() == kStatusNoteOn ? note : nullptr;
}

// Program changes and the end of track keep their place when events are deleted, cleared or
// shifted.
bool Stays(const CMidiTrackEvent* e) {
    return e->GetStatusField() == kStatusProgramChange || e->IsMeta(kMetaEndOfTrack);
}

// Callers add ticks in 64 bits and limit them here, so a sum past the 32-bit range stops at the
// limit instead of wrapping.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The written start and end of an event, a note counting as its whole tie chain.
void WrittenSpan(CMidiTrackEvent* e, std::int64_t& t0, std::int64_t& t1) {
    // Any piece of a tied chain gives the span of the whole chain, measured from its head; an
    // event without length has equal start and end.
    if (CMidiNote* note = AsNote(e)) {
        CMidiNote* head = note->GetTieHead();
        t0 = head->GetWrittenTick();
        t1 = t0 + head->GetTiedDuration(kModeWritten);
        return;
    }
    t0 = t1 = e->GetWrittenTick();
}

// Binds a detached COPY of SOURCE (a channel or instrument-name event) to the instrument that
// MAP gives for the source's (none when the map has none).
void BindLikeSource(CMidiTrackEvent* copy, CMidiTrackEvent* source,
                    const std::map<CMidiInstrument*, CMidiInstrument*>& map) {
    auto mapped = [&](CMidiInstrument* instrument) -> CMidiInstrument* {
        auto it = map.find(instrument);
        return it == map.end() ? nullptr : it->second;
    };
    if (auto* channel = dynamic_cast<CMidiEvent*>(copy))
        channel->SetInstrument(mapped(source->GetInstrument()));
    if (auto* name = dynamic_cast<CMidiInstrumentNameText*>(copy))
        name->SetInstrument(mapped(static_cast<CMidiInstrumentNameText*>(source)->GetBoundInstrument()));
}

}  // namespace

CMidiClipboard::CMidiClipboard() { Init(); }

CMidiClipboard::~CMidiClipboard() {
    // The events go before the instruments they play through.
    contents_.reset();
    instruments_.reset();
}

// Returns to the state of a new clipboard. The contents go first, because their events are bound
// to the instruments replaced next.
void CMidiClipboard::Init() {
    contents_.reset();
    instruments_ = std::make_unique<CMidiInstrumentList>();
    instrumentMap_.clear();
    trackMap_.clear();
    firstTrack_ = -1;
    start_ = 0;
    length_ = 0;
    transaction_ = noteTransaction_ = nullptr;
    changed_.clear();
}

bool CMidiClipboard::IsEmpty() const {
    return !contents_ || contents_->GetPartCount() == 0 || !contents_->GetPart(0)->GetFirstSystem();
}

// ================================================================ copying

bool CMidiClipboard::CopyPart(CMidiPart* part) {
    if (!part) return false;
    // These four values form the box around the selection. Columns inside it without a selection
    // are copied too, empty, so that distances hold: a selection in columns 2 and 5 copies 2 to 5.
    int first = -1, last = -1, low = INT_MAX, high = -1;
    for (CMidiSystem* c = part->GetFirstSystem(); c; c = c->GetNext()) {
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            if (!HasSelectedEvent(c->GetMeasure(part->GetTrack(t)))) continue;
            if (first < 0) first = c->GetIndex();
            last = c->GetIndex();
            low = std::min(low, t);
            high = std::max(high, t);
        }
    }
    if (first < 0) return false;
    std::vector<CMidiTrack*> tracks;
    // Track 0 is left out because CopyColumns pairs it in every case; low still goes on as the
    // first track, even when it is 0.
    for (int t = std::max(low, 1); t <= high; ++t) tracks.push_back(part->GetTrack(t));
    return CopyColumns(part, tracks, first, last, low);
}

bool CMidiClipboard::CopyTrack(CMidiTrack* track) {
    CMidiPart* part = track ? track->GetPart() : nullptr;
    if (!part) return false;
    int first = -1, last = -1;
    for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext()) {
        if (!HasSelectedEvent(m) || !m->GetSystem()) continue;
        if (first < 0) first = m->GetSystem()->GetIndex();
        last = m->GetSystem()->GetIndex();
    }
    if (first < 0) return false;
    const int index = part->GetTrackIndex(track);
    std::vector<CMidiTrack*> tracks;
    if (index > 0) tracks.push_back(track);
    return CopyColumns(part, tracks, first, last, index);
}

// Builds the new clip complete before it replaces the old one. The steps depend on each other:
// instruments, tracks, columns with their start ticks, then the events.
bool CMidiClipboard::CopyColumns(CMidiPart* source, const std::vector<CMidiTrack*>& tracks, int firstColumn,
                                 int lastColumn, int firstTrack) {
    CMidi* midi = source->GetMidi();
    // The instruments in use, cloned with their ids.
    auto list = std::make_unique<CMidiInstrumentList>();
    std::map<CMidiInstrument*, CMidiInstrument*> copies;
    if (CMidiInstrumentList* own = midi ? midi->GetInstrumentList() : nullptr) {
        for (CMidiInstrument* instrument : own->GetInstruments()) {
            // An instrument without uses is not cloned and gets no map entry; BindLikeSource binds
            // to none where an entry is missing.
            if (instrument->GetUseCount() == 0) continue;
            CMidiInstrument* copy = CloneInstrument(*instrument);
            list->Add(copy);
            copies[instrument] = copy;
        }
    }
    auto clip = std::make_unique<CMidi>();
    clip->SetOwnInstrumentList(list.get());
    list->SetMidi(clip.get());
    clip->SetTicksPerQuarter(midi ? midi->GetTicksPerQuarter() : kDefaultTicksPerQuarter);
    auto* part = new CMidiPart(source->GetObjectId(), clip.get());
    clip->InsertPart(0, part);
    part->Reset();
    // Track 0 is used as it stands after Reset and just takes the source's id; further tracks are
    // created and appended, so clip track i pairs with the i-th entry.
    part->GetTrack(0)->SetObjectId(source->GetTrack(0)->GetObjectId());
    std::vector<std::pair<CMidiTrack*, CMidiTrack*>> pairs{{part->GetTrack(0), source->GetTrack(0)}};
    for (CMidiTrack* t : tracks) {
        auto* copy = new CMidiTrack(t->GetObjectId(), part, false);
        part->AppendTrack(copy);
        pairs.emplace_back(copy, t);
    }
    // A column per source column, with its signature; measures named after the source's.
    for (int c = firstColumn; c <= lastColumn; ++c) {
        CMidiSystem* from = source->GetSystemAt(c);
        CMidiSystem* column = part->AppendSystem(true);
        column->CopyTimeSignature(from->GetTimeSignature());
        for (auto& [copy, original] : pairs) {
            CMidiMeasure* m = column->GetMeasure(copy);
            CMidiMeasure* o = from->GetMeasure(original);
            if (m) m->SetObjectId(o ? o->GetObjectId() : 0);
        }
    }
    // The signatures decide the column lengths, so start ticks are worked out before notes go in
    // and are split over the columns.
    for (CMidiSystem* c = part->GetFirstSystem(); c; c = c->GetNext()) c->RecomputeStartTicks();
    for (auto& [copy, original] : pairs) {
        CMidiMeasure* target = copy->GetFirstMeasure();
        // Clip measures and source columns advance together, so an event lands in the column that
        // mirrors its own.
        for (int c = firstColumn; c <= lastColumn && target; ++c, target = target->GetNext()) {
            CMidiMeasure* from = source->GetSystemAt(c)->GetMeasure(original);
            if (!from) continue;
            for (CMidiTrackEvent* e : MidiEventList(from->GetEvents()))
                if (e->IsSelected()) CopyEvent(e, copy, target, copies);
        }
    }
    // The copy replaces the former contents.
    contents_ = std::move(clip);
    // Replaced after contents_, so that the old events are gone before the old instruments they
    // are bound to.
    instruments_ = std::move(list);
    // Until a paste refills it, this map leads from source instruments to their clones, while
    // trackMap_ below leads from clip tracks to source tracks.
    instrumentMap_ = std::move(copies);
    trackMap_.clear();
    for (auto& [copy, original] : pairs) trackMap_[copy] = original;
    firstTrack_ = firstTrack;
    // The earliest first event of the tracks becomes the origin. PasteOnce subtracts it, so that
    // this event lands exactly on the paste position.
    std::int64_t start = INT32_MAX;
    for (int t = 0; t < part->GetTrackCount(); ++t)
        if (CMidiTrackEvent* e = part->GetTrack(t)->NextEvent(nullptr))
            start = std::min<std::int64_t>(start, e->GetTick());
    start_ = start == INT32_MAX ? 0 : static_cast<std::int32_t>(start);
    // The period of repeated pastes is the span of the copied columns: it covers the material
    // with its notes' ends and keeps the bars in step.
    length_ = std::max<std::int32_t>(1, part->GetEndTick());
    return true;
}

void CMidiClipboard::CopyEvent(CMidiTrackEvent* event, CMidiTrack* track, CMidiMeasure* measure,
                               const std::map<CMidiInstrument*, CMidiInstrument*>& copies) {
    CMidiNote* note = AsNote(event);
    // A tied chain is copied once, through its head, so a later piece is passed over even if it
    // alone is selected. Note ends, grouped events and ends of track are not copied.
    if (event->GetGroup() || (note && note->GetTiedPrev()) || IsNoteOff(event) ||
        event->IsMeta(kMetaEndOfTrack))
        return;
    CMidiTrackEvent* clone = event->Clone();
    if (!clone) return;
    // Both times take the written offset, so a performed time that differs in the source is not
    // carried into the clip.
    clone->SetTimes(event->GetWrittenOffset(), event->GetWrittenOffset());
    BindLikeSource(clone, event, copies);
    if (auto* copy = dynamic_cast<CMidiNote*>(clone); copy && note) {
        // One note of the chain's written length, which the track splits over the columns.
        copy->SetDurations(0, 0);
        // The note enters without length and gets it only once it has a place, from which the
        // track can carry it into later columns.
        measure->AddEvent(copy);
        track->SetNoteDuration(copy, note->GetTiedDuration(kModeWritten));
        return;
    }
    measure->AddEvent(clone);
}

// ================================================================ deleting

bool CMidiClipboard::DeleteRange(CMidiPart* part) {
    if (!part) return false;
    std::vector<CMidiTrack*> tracks;
    for (int t = 0; t < part->GetTrackCount(); ++t) tracks.push_back(part->GetTrack(t));
    const bool ok = DeleteInTracks(tracks, part->GetPart() != nullptr);
    // Tracks were handled one after the other, so the changed measures are put in MidiMeasureLess
    // order here; a single track needs no sorting.
    std::stable_sort(changed_.begin(), changed_.end(), MidiMeasureLess);
    return ok;
}

bool CMidiClipboard::DeleteTrackRange(CMidiTrack* track) {
    if (!track) return false;
    return DeleteInTracks({track}, track->IsLinked());
}

bool CMidiClipboard::CutPart(CMidiPart* part) {
    // The copy's result is not used. Where nothing is selected it returns early and the clipboard
    // keeps its former contents.
    CopyPart(part);
    return DeleteRange(part);
}

bool CMidiClipboard::CutTrack(CMidiTrack* track) {
    CopyTrack(track);
    return DeleteTrackRange(track);
}

bool CMidiClipboard::DeleteInTracks(const std::vector<CMidiTrack*>& tracks, bool linked) {
    CMidi* midi = tracks.empty() ? nullptr : tracks.front()->GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!transaction) return false;
    // Notes of a linked part are rebuilt by the score: they are edited without being recorded.
    CEditTransaction local(midi->GetDocument(), nullptr, midi->GetIdCounter());
    transaction_ = transaction;
    noteTransaction_ = linked ? &local : transaction;
    transaction->Begin(kUndoCut);
    // In an unlinked part both members point to the same transaction, which must begin and end
    // once; only a linked part has a second one to open and close.
    if (linked) local.Begin(kUndoCut);
    changed_.clear();
    for (CMidiTrack* track : tracks)
        for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext()) DeleteInMeasure(m);
    if (linked) local.End();
    transaction->End();
    // noteTransaction_ may point to the local object, which does not outlive this call.
    transaction_ = noteTransaction_ = nullptr;
    return true;
}

void CMidiClipboard::DeleteInMeasure(CMidiMeasure* measure) {
    // The candidates are gathered first, because deleting changes the measure's own list. A tied
    // chain is represented by its head, so only the head's selection counts.
    MidiEventList list;
    for (CMidiTrackEvent* e : measure->GetEvents()) {
        CMidiNote* note = AsNote(e);
        if (IsNoteOff(e) || (note && note->GetTiedPrev())) continue;
        list.push_back(e);
    }
    bool deleted = false;
    for (CMidiTrackEvent* e : list) {
        if (!e->IsSelected() || Stays(e)) continue;
        deleted = true;
        // Grouped events are detached directly, with neither transaction taking part.
        if (e->GetGroup()) {
            e->DetachFromMeasure(measure, true);
        } else if (CMidiNote* note = AsNote(e)) {
            note->Delete(*noteTransaction_);
        } else {
            e->Delete(*transaction_);
        }
    }
    if (deleted) changed_.push_back(measure);
}

// ================================================================ pasting

bool CMidiClipboard::MapTracks(CMidiPart* part, int trackIndex, bool allToOneTrack, bool newTracks) {
    // Pairs clip tracks from 1 up with part tracks from the given index. With clip tracks 1 to 3,
    // index 2 and a part of four tracks, 1 goes to 2, 2 goes to 3, and 3 has no target and is not
    // pasted. With newTracks the index starts at the track count, so tracks are added as needed;
    // allToOneTrack keeps the index where it is.
    trackMap_.clear();
    CMidiPart* clip = contents_->GetPart(0);
    int index = newTracks ? part->GetTrackCount() : trackIndex;
    if (index < 0) return false;
    for (int i = 1; i < clip->GetTrackCount(); ++i) {
        if (index >= part->GetTrackCount()) {
            if (!newTracks) break;
            if (!AddMidiTrack(*transaction_, part, index, "")) return false;
        }
        trackMap_[clip->GetTrack(i)] = part->GetTrack(index);
        if (!allToOneTrack) ++index;
    }
    // Track 0 goes to track 0 whatever index was asked for.
    trackMap_[clip->GetTrack(0)] = part->GetTrack(0);
    return true;
}

// Needs the trackMap_ that MapTracks has filled, since the staff is found through the destination
// track. The keys are the clip's instruments, as PasteEvent looks them up by the clip event's
// instrument.
void CMidiClipboard::MapInstruments(CMidiPart* part) {
    instrumentMap_.clear();
    CMidi* midi = part->GetMidi();
    ly::IMidiDocument* document = midi->GetDocument();
    CMidiInstrumentList* list = midi->GetInstrumentList();
    CMidiPart* clip = contents_->GetPart(0);
    for (CMidiInstrument* instrument : instruments_->GetInstruments()) {
        if (instrument->GetUseCount() == 0) continue;
        CMidiInstrument* target = nullptr;
        if (document && document->HasOwnScore()) {
            // The voice instrument of the staff that receives the first track playing it.
            for (int t = 0; t < clip->GetTrackCount() && !target; ++t) {
                CMidiTrack* track = clip->GetTrack(t);
                // The search ends at the first clip track that plays the instrument, whether or
                // not its destination has a staff.
                if (track->GetInstrumentUseCount(instrument) == 0) continue;
                auto it = trackMap_.find(track);
                auto* staff =
                    it == trackMap_.end() ? nullptr : dynamic_cast<CStaff*>(it->second->GetStaffObject());
                if (staff) target = staff->GetVoiceInstrument(instrument->GetVoice(), document);
                break;
            }
        }
        // Otherwise (also where no staff receives it) the document's instrument on the channel.
        if (!target && list) target = list->FindByChannel(instrument->GetChannel());
        // As a last resort an instrument like the clip's is created within the transaction, so
        // undoing the paste covers it as well.
        if (!target)
            target = InsertInstrument(*transaction_, midi, instrument->GetAssignedProgram(),
                                      instrument->GetPort(), instrument->GetChannel(),
                                      instrument->GetPercussionFlag(), instrument->IsLocked());
        instrumentMap_[instrument] = target;
    }
}

void CMidiClipboard::PasteEvent(CMidiTrackEvent* event, CMidiMeasure* measure, std::int32_t offset) {
    CMidiNote* note = AsNote(event);
    // Tied pieces and note ends are covered by pasting the chain's head with its full length. End
    // of track and time signature events stay out, as do program changes where the target
    // measure's GetMeasure() is set.
    if ((note && note->GetTiedPrev()) || IsNoteOff(event) || event->IsMeta(kMetaEndOfTrack) ||
        event->IsMeta(kMetaTimeSignature) ||
        (event->GetStatusField() == kStatusProgramChange && measure->GetMeasure()))
        return;
    // A detached copy bound to the destination's instrument inserts the event.
    CMidiTrackEvent* copy = event->Clone();
    if (!copy) return;
    BindLikeSource(copy, event, instrumentMap_);
    if (auto* n = dynamic_cast<CMidiNote*>(copy); n && note)
        n->InsertCopyWithDuration(*noteTransaction_, measure, offset, note->GetTiedDuration(kModePerformed));
    else
        copy->InsertCopy(*transaction_, measure, offset);
    // The detached copy only serves as a pattern: InsertCopy and InsertCopyWithDuration put the
    // event in, so the pattern is released here.
    delete copy;
}

void CMidiClipboard::PasteOnce(CMidiPart* part, std::int32_t at) {
    CMidiPart* clip = contents_->GetPart(0);
    for (int i = 0; i < clip->GetTrackCount(); ++i) {
        CMidiTrack* from = clip->GetTrack(i);
        auto it = trackMap_.find(from);
        // Clip tracks without a destination are skipped, and so is one that would go to the part's
        // drum track.
        if (it == trackMap_.end() || it->second == part->GetDrumTrack()) continue;
        CMidiTrack* to = it->second;
        // The target is kept across the clip's measures and only moves forward, which relies on
        // events coming in tick order.
        CMidiMeasure* target = nullptr;
        std::vector<CMidiMeasure*> refreshed;
        bool stop = false;
        for (CMidiMeasure* m = from->GetFirstMeasure(); m && !stop; m = m->GetNext()) {
            for (CMidiTrackEvent* e : MidiEventList(m->GetEvents())) {
                // The event's distance from the clip's origin is added to the paste position: with
                // start_ 480 and a position of 1920, an event at 960 goes to 2400.
                const std::int64_t tick = std::int64_t(e->GetTick()) + at - start_;
                if (tick < 0) continue;
                if (tick > INT32_MAX) {
                    stop = true;
                    break;
                }
                if (!target) target = to->GetMeasureAt(static_cast<std::int32_t>(tick), false);
                // A measure's end belongs to the next one: tick 3840 leaves a measure that starts
                // at 1920 with length 1920, while 2400 stays in it at offset 480.
                while (target && std::int64_t(target->GetStartTick()) + target->GetLength() <= tick)
                    target = target->GetNext();
                // No measure holds this tick, so the rest of the track is given up.
                if (!target || target->GetStartTick() > tick) {
                    stop = true;
                    break;
                }
                if (std::find(refreshed.begin(), refreshed.end(), target) == refreshed.end()) {
                    refreshed.push_back(target);
                    e->RefreshLinkedMeasure(*transaction_);
                }
                PasteEvent(e, target, static_cast<std::int32_t>(tick - target->GetStartTick()));
            }
        }
    }
}

void CMidiClipboard::ClearRange(CMidiMeasure* measure, std::int32_t s, std::int32_t total) {
    MidiEventList list;
    for (CMidiTrackEvent* e : measure->GetEvents()) {
        CMidiNote* note = AsNote(e);
        // A chain that enters from an earlier measure is kept through its first piece here;
        // further pieces in the same measure are dropped, so it is listed once per measure.
        if (IsNoteOff(e) || (note && note->GetTiedPrev() && note->GetTiedPrev()->GetMeasure() == measure))
            continue;
        list.push_back(e);
    }
    const std::int64_t end = std::int64_t(s) + total;
    CMidiTrack* track = measure->GetTrack();
    for (CMidiTrackEvent* e : list) {
        if (Stays(e)) continue;
        std::int64_t t0, t1;
        WrittenSpan(e, t0, t1);
        // Both bounds are inclusive. A note that ends exactly at the start passes, but is then
        // given the length s - t0, which it already has.
        if (t1 < s || t0 > end) continue;
        if (e->GetGroup()) {
            e->DetachFromMeasure(measure, true);
            continue;
        }
        CMidiNote* note = AsNote(e);
        if (!note) {
            e->Delete(*transaction_);
            continue;
        }
        CMidiNote* head = note->GetTieHead();
        // With the range 1920 to 3840, a note from 1440 to 4320 keeps its first 480 ticks and
        // returns at 3840 for another 480. One from 2880 to 4320 is moved to 3840 with length 480,
        // and one from 2400 to 2880 is deleted.
        if (t0 < s) {
            if (t1 > end) {
                // The part after the range comes back as a note of its own.
                if (CMidiMeasure* m = track->EnsureMeasureAt(*transaction_, Clamp32(end), false))
                    head->InsertCopyWithDuration(*noteTransaction_, m, Clamp32(end - m->GetStartTick()),
                                                 Clamp32(t1 - end));
            }
            head->ChangeTiedDuration(*noteTransaction_, Clamp32(s - t0));
        } else if (t1 > end) {
            head->ChangeTiedTime(*noteTransaction_, Clamp32(end), Clamp32(t1 - end));
        } else {
            head->Delete(*noteTransaction_);
        }
    }
}

void CMidiClipboard::ShiftRange(CMidiMeasure* measure, std::int32_t s, std::int32_t total) {
    // True for a measure that begins at or before the start. There a note tied onward is passed
    // over, because its chain is reached through its last piece.
    const bool first = measure->GetStartTick() <= s;
    MidiEventList list;
    for (CMidiTrackEvent* e : measure->GetEvents()) {
        CMidiNote* note = AsNote(e);
        if (IsNoteOff(e) || (first && note && note->GetTiedNext())) continue;
        list.push_back(e);
    }
    CMidiTrack* track = measure->GetTrack();
    for (CMidiTrackEvent* e : list) {
        if (Stays(e)) continue;
        std::int64_t t0, t1;
        WrittenSpan(e, t0, t1);
        CMidiNote* note = AsNote(e);
        // A note is judged by its end, so one that sounds across the start is still handled; other
        // events are judged by their position and move when exactly at the start.
        if (note ? t1 <= s : t0 < s) continue;
        if (e->GetGroup()) {
            e->DetachFromMeasure(measure, true);
            continue;
        }
        if (!note) {
            e->ChangeTime(*transaction_, Clamp32(t0 + total));
            continue;
        }
        CMidiNote* head = note->GetTieHead();
        // A chain that begins at or after the start moves whole and keeps its length.
        if (t0 >= s) {
            head->ChangeTiedTime(*noteTransaction_, Clamp32(t0 + total), Clamp32(t1 - t0));
        } else {
            // A note across the start is split. With start 1920 and total 3840, a note from 1440
            // to 2400 keeps 480 ticks before the gap, and its other 480 begin at 5760.
            const std::int64_t at = std::int64_t(s) + total;
            if (CMidiMeasure* m = track->EnsureMeasureAt(*transaction_, Clamp32(at), false))
                head->InsertCopyWithDuration(*noteTransaction_, m, Clamp32(at - m->GetStartTick()),
                                             Clamp32(t1 - s));
            head->ChangeTiedDuration(*noteTransaction_, Clamp32(s - t0));
        }
    }
}

bool CMidiClipboard::Paste(CMidiPart* part, int repetitions, std::int32_t start, int trackIndex, int mode,
                           bool allToOneTrack, bool newTracks) {
    // Nothing is touched when the clip is empty, there is no part, the count is below 1 or the
    // start is negative.
    if (IsEmpty() || !part || repetitions < 1 || start < 0) return false;
    CMidi* midi = part->GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!transaction) return false;
    const bool linked = part->GetPart() != nullptr;
    CEditTransaction local(midi->GetDocument(), nullptr, midi->GetIdCounter());
    transaction_ = transaction;
    noteTransaction_ = linked ? &local : transaction;
    transaction->Begin(kUndoPaste);
    if (linked) local.Begin(kUndoPaste);
    // The lambda lets each failing step return at once, with the closing of both transactions
    // decided in one place below.
    const bool ok = [&] {
        if (!MapTracks(part, trackIndex, allToOneTrack, newTracks)) return false;
        const std::int64_t total = std::int64_t(length_) * repetitions;
        std::int64_t end = start;
        if (mode == kPasteAdd || mode == kPasteReplace) end = start + total;
        // Making room needs columns for the old end plus the pasted length: an end at 7680 and a
        // total of 3840 ask for a column at 11520.
        if (mode == kPasteMakeRoom) end = std::int64_t(part->GetEndTick()) + total;
        // The range end is checked on its own, because in other modes end is just the start; the
        // casts to 32 bits below depend on both tests.
        if (end > INT32_MAX || start + total > INT32_MAX) return false;
        if (!part->EnsureColumnAt(*transaction_, static_cast<std::int32_t>(end), true)) return false;
        if (!part->SplitColumnsForRange(*transaction_, start, static_cast<std::int32_t>(total))) return false;
        const auto rangeEnd = static_cast<std::int32_t>(start + total);
        std::vector<CMidiTrack*> targets;
        // Several clip tracks may share one destination, which must be cleared and reported only
        // once.
        for (const auto& [from, to] : trackMap_)
            if (std::find(targets.begin(), targets.end(), to) == targets.end()) targets.push_back(to);
        // Part order makes changed_ run by column and, within a column, by track.
        std::sort(targets.begin(), targets.end(), [&](CMidiTrack* a, CMidiTrack* b) {
            return part->GetTrackIndex(a) < part->GetTrackIndex(b);
        });
        changed_.clear();
        CMidiSystem* firstColumn = part->FindSystemAt(start, false);
        CMidiSystem* lastColumn = part->FindSystemAt(rangeEnd, true);
        for (CMidiSystem* c = firstColumn; c; c = c->GetNext()) {
            for (CMidiTrack* t : targets)
                if (CMidiMeasure* m = c->GetMeasure(t)) changed_.push_back(m);
            if (c == lastColumn) break;
        }
        if (mode == kPasteReplace) {
            for (CMidiTrack* t : targets)
                for (CMidiMeasure* m = t->GetMeasureAt(start, false); m && m->GetStartTick() < rangeEnd;
                     m = m->GetNext())
                    ClearRange(m, start, static_cast<std::int32_t>(total));
        } else if (mode == kPasteMakeRoom) {
            // Everything from the start on moves back by the pasted length (later measures first).
            for (int t = 0; t < part->GetTrackCount(); ++t) {
                // All tracks of the part shift, not just the paste targets, so that they stay in
                // step with each other.
                CMidiTrack* track = part->GetTrack(t);
                // Going from the last measure back means that an event moved into a later measure
                // is not met and moved again.
                for (CMidiMeasure* m = track->GetLastMeasure();
                     m && std::int64_t(m->GetStartTick()) + m->GetLength() > start; m = m->GetPrev())
                    ShiftRange(m, start, static_cast<std::int32_t>(total));
            }
        }
        MapInstruments(part);
        // Copies follow each other at the clip's length: a start of 3840 and a length of 1920 give
        // 3840, 5760 and 7680.
        for (int k = 0; k < repetitions; ++k)
            PasteOnce(part, static_cast<std::int32_t>(start + std::int64_t(k) * length_));
        return true;
    }();
    // Both transactions end or both are aborted, the local one first, so a failed paste does not
    // keep half of its steps.
    if (ok) {
        if (linked) local.End();
        transaction->End();
    } else {
        if (linked) local.Abort();
        transaction->Abort();
    }
    transaction_ = noteTransaction_ = nullptr;
    return ok;
}
