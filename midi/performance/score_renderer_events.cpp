/*
 * Renders one score chunk at a time into the MIDI event that plays it, and refreshes that event in
 * place when the chunk changes. BuildMidiFromChunk picks a builder by the chunk's tag and
 * BuildMidiNote serves note heads, while RefreshMidiEventFromSource starts from an event, finds
 * the chunk behind it and calls the same builders. The link between the two sides is the event's
 * peer, or for controllers the source and item number; without it a second rendering would add an
 * event instead of updating the first. The builders turn score times into ticks of the measure and
 * place the event by a performed and a written offset. The overrides at the end cast the interface
 * types to the concrete classes and pass the call on.
 */
#include <algorithm>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/sysexevents.h"
#include "midi/performance/groups.h"
#include "midi/performance/playback.h"
#include "midi/performance/player.h"
#include "midi/performance/score_renderer.h"
#include "score/controlchange.h"
#include "score/lyric_syllable.h"
#include "score/measure.h"
#include "score/midi_instrument.h"
#include "score/midichunks.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/tempochange.h"
#include "symbols/arpeggio.h"
#include "symbols/duration.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace ly {

namespace {

// An id from the document the measure belongs to; 0 when the measure has no part or the part has
// no document.
std::int32_t NewEventId(const CMidiMeasure& measure) {
    CMidiPart* part = measure.GetPart();
    CMidi* midi = part ? part->GetMidi() : nullptr;
    return midi ? midi->NextObjectId() : 0;
}

// The instrument of VOICE on the staff behind the measure's track; null for a voice outside 0 to
// 3 or a track without a staff.
CMidiInstrument* VoiceInstrument(const CMidiMeasure& measure, int voice) {
    if (voice < 0 || voice > 3) return nullptr;
    CMidiTrack* track = measure.GetTrack();
    auto* staff = track ? dynamic_cast<CStaff*>(track->GetPeer()) : nullptr;
    return staff ? staff->GetVoiceInstrument(voice) : nullptr;
}

// Gives the event its two offsets in MEASURE: re-sorted where it is, else added. A tempo event
// lives in the conductor measure of the column.
void PlaceEvent(CMidiTrackEvent& event, CMidiMeasure& measure, std::int32_t performed, std::int32_t written) {
    CMidiMeasure* at = event.GetMeasure();
    // A tempo event found in another measure of the same column counts as in place. Without this
    // test a refresh from the chunk's own measure would pull it out of the conductor measure.
    const bool conductor = at && dynamic_cast<CMidiTempo*>(&event) && at->GetSystem() == measure.GetSystem();
    if (at == &measure || conductor) {
        // The new offsets are set before the sorted insert, so that the event is sorted by its new
        // time and not its old one.
        event.SetTimes(performed, written);
        at->InsertEventSorted(&event, nullptr);
        return;
    }
    // Detached with false because the event is used again in the next two lines; DiscardEvent
    // passes true, where the event is to be destroyed.
    if (at) event.DetachFromMeasure(at, false);
    event.SetTimes(performed, written);
    measure.AddEvent(&event);
}

// Destroys an event, taking it out of its measure first.
void DiscardEvent(CMidiTrackEvent* event) {
    // Null is accepted, so callers can pass the result of a lookup untested. The pointer must not
    // be used after this call, whether the event was in a measure or not.
    if (!event) return;
    if (CMidiMeasure* at = event->GetMeasure())
        event->DetachFromMeasure(at, true);
    else
        delete event;
}

// Clips a note of offset O and duration D to a measure of length L: it ends at L at the latest
// and starts at L at the latest.
void ClipToMeasure(std::int32_t& o, std::int32_t& d, std::int32_t length) {
    // A damaged file can give a chord a negative start or length; the note stays in its measure.
    o = std::max(o, 0);
    d = std::max(d, 0);
    // The sum is taken in 64 bits, so a large offset and duration can't overflow. With a length of
    // 1920, offset 1800 and duration 480 end at 2280, so the duration is cut to 120.
    if (std::int64_t(o) + d <= length) return;
    if (length - o > 0) {
        d = length - o;
    } else {
        // The start is at or past the end of the measure: with a length of 1920, offset 2000
        // becomes 1920 with duration 0. The note is kept with no length rather than dropped.
        d = 0;
        o = length;
    }
}

// An event's producing chunk of type KIND, or null.
template <class Kind>
Kind* SourceOf(const CMidiTrackEvent& event) {
    return dynamic_cast<Kind*>(event.GetPeer());
}

}  // namespace

bool CScoreMidiRenderer::AreContiguous(const CMidiNote& a, const CMidiNote& b) {
    CMidiMeasure* ma = a.GetMeasure();
    CMidiMeasure* mb = b.GetMeasure();
    if (!ma || !mb) return false;
    // Added in 64 bits, since offset and duration are both 32-bit values.
    const std::int64_t end = std::int64_t(a.GetOffset()) + a.GetDuration();
    if (ma == mb) return end == b.GetOffset();
    // Across a bar line the end may lie on or past the measure's length, but the next note must
    // start at exactly 0. With a length of 1920, a note at 1440 lasting 480 joins one at 0 of the
    // next measure; lasting 479 it does not.
    return mb == ma->GetNext() && end >= ma->GetLength() && b.GetOffset() == 0;
}

// ---------------------------------------------------------------- dispatch

CMidiTrackEvent* CScoreMidiRenderer::BuildMidiFromChunk(CMeasureChunk& chunk, CMidiMeasure& midiMeasure,
                                                        CMidiTrackEvent* existing) {
    // A chunk that already has its event refreshes that one.
    if (!existing) existing = dynamic_cast<CMidiTrackEvent*>(chunk.GetPeer());
    const TypeTag tag = chunk.GetTypeTag();
    // Controllers are tested first and get null instead of EXISTING, because one chunk can stand
    // for several events. BuildControlEvent then goes through the whole list of the source instead
    // of refreshing a single item.
    if (IsControllerTag(tag)) {
        auto* source = dynamic_cast<IControlChange*>(&chunk);
        return source ? BuildControlEvent(*source, midiMeasure, nullptr) : nullptr;
    }
    if (tag == tags::kTempoMark || tag == tags::kTempoSymbol) {
        auto* source = dynamic_cast<ITempoChange*>(&chunk);
        return source ? BuildTempoEvent(*source, midiMeasure, existing) : nullptr;
    }
    if (tag == tags::kVertical) {
        auto* slice = dynamic_cast<CVerticalEventChunk*>(&chunk);
        if (!slice) return nullptr;
        if (CArpeggioChunk* arpeggio = slice->GetArpeggio()) arpeggio->UpdateMidi();
        return BuildLyricEvent(*slice, 0, midiMeasure, existing);
    }
    if (tag == tags::kStem || tag == tags::kRest) {
        // A stem or rest has no event of its own; its notes are built from their heads. Only the
        // groups of the chord are applied, so null is the normal result here and not a failure.
        if (auto* voice = dynamic_cast<CDurationChunk*>(&chunk)) ApplyChordGroups(*voice);
        return nullptr;
    }
    // What remains are the chunks that hold raw MIDI values. A chunk of another class, or a tag
    // not listed below, renders to nothing.
    auto* midiChunk = dynamic_cast<CMidiChunk*>(&chunk);
    if (!midiChunk) return nullptr;
    if (tag == tags::kChanPressure) return BuildChannelPressureEvent(*midiChunk, midiMeasure, existing);
    if (tag == tags::kKeyPressure) return BuildKeyPressureEvent(*midiChunk, midiMeasure, existing);
    if (tag == tags::kPitchBend) return BuildPitchBendEvent(*midiChunk, midiMeasure, existing);
    if (tag == tags::kProgramChange) return BuildProgramChangeEvent(*midiChunk, midiMeasure, existing);
    if (tag == tags::kMetaEvent) return BuildMetaEvent(*midiChunk, midiMeasure, existing);
    if (tag == tags::kSysExEvent) return BuildSysExEvent(*midiChunk, midiMeasure, existing);
    return nullptr;
}

// ---------------------------------------------------------------- notes

CMidiNote* CScoreMidiRenderer::BuildMidiNote(CNoteChunk* chunk, CMidiMeasure* midiMeasure,
                                             CMidiNote* existing) {
    // With sync off the caller gets back the note it passed, untouched, so a stored pointer stays
    // valid.
    if (!IsMidiSyncEnabled()) return existing;
    if (!chunk || !midiMeasure) return nullptr;
    // A head that has its note already refreshes it rather than leaving it behind.
    if (!existing) existing = NoteCast(dynamic_cast<CMidiTrackEvent*>(chunk->GetPeer()));
    CMidiMeasure& measure = *midiMeasure;
    // Key and velocity are held to 0-127, the range of a MIDI data byte.
    const std::int32_t key = std::clamp(chunk->GetPitch(false), 0, 127);
    const std::int32_t velocity = std::clamp(chunk->GetVelocity(), 0, 127);
    CStemChunk* stem = chunk->GetStem();
    CVerticalEventChunk* slice = chunk->GetSlice();
    const std::int32_t length = measure.GetLength();

    // Performed: from the slice's start (after grace notes on the beat) for the chord's length.
    std::int32_t o = measure.ScoreTimeToTicks(slice ? slice->GetStartTime() : 0);
    // A head without a stem has no chord to take a length from and gets duration 0.
    std::int32_t d = stem ? measure.ScoreTimeToTicks(stem->GetDuration(false)) : 0;
    ClipToMeasure(o, d, length);
    // Written: on the beat, with the time the grace notes took before and after it.
    const std::int32_t lead = slice ? measure.ScoreTimeToTicks(slice->GetTimeShift()) : 0;
    // The written pair undoes the shift of the grace notes. Say the beat is at 480 and grace notes
    // push the start by 40: o is 520, d is 440 and lead is 40, so w is 480 and e is 480, and both
    // pairs end at 960. A grace reduction at the end of the chord is added to e only.
    const std::int32_t extra = stem ? measure.ScoreTimeToTicks(stem->GetGraceReduction()) : 0;
    std::int32_t w = o - lead;
    std::int32_t e = d + lead + extra;
    // Clipped again, because giving back the grace time can carry the written note over the end of
    // the measure even though the performed one fits.
    ClipToMeasure(w, e, length);

    CMidiNote* note = existing;
    if (note) {
        note->SetPitch(key);
        note->SetOnVelocities(velocity, velocity, false);
        note->SetOffVelocities(velocity, velocity, false);
        // A note of another measure moves here.
        if (CMidiMeasure* at = note->GetMeasure(); at && at != &measure) note->DetachFromMeasure(at, false);
        note->SetTimeAndDuration(o, d);
    } else {
        note = new CMidiNote(NewEventId(measure), key, velocity, o, d);
    }
    // Both branches above passed only the performed start and length. The written pair joins them
    // here, before the note is sorted into its measure.
    note->SetTimes(o, w);
    note->SetDurations(d, e);
    // A refreshed note that stayed in this measure is sorted again; a new note, or one detached
    // from another measure above, is added.
    if (note->GetMeasure() == &measure)
        measure.InsertEventSorted(note, nullptr);
    else
        measure.AddEvent(note);

    const int voice = chunk->GetVoice();
    // When the voice has no instrument the note is left with the one it has.
    if (CMidiInstrument* instrument = VoiceInstrument(measure, voice))
        note->SetInstrumentForChain(instrument);
    if (note->GetPeer() != chunk) note->SetPeer(chunk);
    note->SetVoice(voice);

    // Ties hold only between notes of one key that follow one another without a gap.
    auto partner = [&](CNoteChunk* other, bool forwards) -> CMidiNote* {
        // The result is null when the other head has no note yet, when it is this very note, or
        // when keys differ. FORWARDS gives the order of the test: true asks whether the other note
        // follows this one, false whether it comes before.
        CMidiNote* n = other ? NoteCast(dynamic_cast<CMidiTrackEvent*>(other->GetPeer())) : nullptr;
        if (!n || n == note || n->GetKey() != note->GetKey()) return nullptr;
        return (forwards ? AreContiguous(*note, *n) : AreContiguous(*n, *note)) ? n : nullptr;
    };
    // Looked up now but linked only after the two walks below, which still need the note's former
    // tie chain to find the notes a group added. Setting the link earlier would hide them.
    CMidiNote* next = partner(chunk->GetTiedToNote(), true);
    // The notes a performance group added after this one go; the group makes them again.
    // So do the pieces the track made when a group lengthened the note past its bar line.
    DropTrackPieces(*note);
    // The notes are collected before the first is detached, so that the walks don't follow the
    // links of a note already taken out.
    std::vector<CMidiNote*> added;
    // Both walks stop at the first note without a group. A following note that comes from a head
    // of its own therefore stays in its measure.
    for (CMidiNote* n = note->GetChainNext(); n && n->GetGroup(); n = n->GetChainNext()) added.push_back(n);
    for (CMidiNote* n = note->GetTiedNext(); n && n->GetGroup(); n = n->GetTiedNext()) added.push_back(n);
    for (CMidiNote* n : added)
        if (n->GetMeasure()) n->DetachFromMeasure(n->GetMeasure(), false);
    // The tie links are set afresh from the score's ties, and to null where the partner no longer
    // fits. The chain links are cleared, since the notes they led to have just been taken out.
    note->SetTiedNext(next);
    note->SetChainNext(nullptr);
    CMidiNote* previous = partner(chunk->GetTiedFromNote(), false);
    note->SetTiedPrev(previous);
    note->SetChainPrev(nullptr);
    // A note tied into this one that its groups rendered before this note existed: its measure
    // renders again, now with the tie.
    if (CNoteChunk* from = chunk->GetTiedFromNote(); from && !previous)
        if (CMidiNote* n = NoteCast(dynamic_cast<CMidiTrackEvent*>(from->GetPeer()));
            n && n != note && n->GetMeasure() && n->HasGroups() && n->GetKey() == note->GetKey())
            n->GetMeasure()->MarkChanged(true);
    return note;
}

void CScoreMidiRenderer::LinkTiedNotes(CNoteChunk& note, CNoteChunk& next) {
    if (!IsMidiSyncEnabled()) return;
    // Finds the head's note or builds it now, which needs a stem in a measure that already has its
    // MIDI measure. Otherwise the result is null and no tie is made.
    auto midiNoteOf = [this](CNoteChunk& head) -> CMidiNote* {
        if (CMidiNote* n = NoteCast(dynamic_cast<CMidiTrackEvent*>(head.GetPeer()))) return n;
        CStemChunk* stem = head.GetStem();
        CMeasure* measure = stem ? stem->GetMeasure() : nullptr;
        auto* midiMeasure = measure ? dynamic_cast<CMidiMeasure*>(measure->GetMidiMeasure()) : nullptr;
        return midiMeasure ? BuildMidiNote(&head, midiMeasure, nullptr) : nullptr;
    };
    CMidiNote* a = midiNoteOf(note);
    CMidiNote* b = midiNoteOf(next);
    // The same conditions as in BuildMidiNote: one key and no gap. When they fail, the links of
    // both notes are left as they are.
    if (a && b && a != b && a->GetKey() == b->GetKey() && AreContiguous(*a, *b)) a->SetTiedNext(b);
}

void CScoreMidiRenderer::ClearNoteTie(CNoteChunk& note) {
    if (!IsMidiSyncEnabled()) return;
    // The head is the one the tie leads into, so its link backwards is the one to clear.
    if (CMidiNote* n = NoteCast(dynamic_cast<CMidiTrackEvent*>(note.GetPeer()))) n->SetTiedPrev(nullptr);
}

// ---------------------------------------------------------------- controllers

namespace {

// Item ITEM of SOURCE into EVENT, placed in MEASURE (re-sorted when it is there already).
void RefreshControlEvent(IControlChange& source, CMidiControlEvent& event, int item, CMidiMeasure& measure) {
    // All items of one source share this tick; they differ in voice, value and item number.
    const std::int32_t tick = measure.ScoreTimeToTicks(source.GetTime());
    if (CMidiInstrument* instrument = VoiceInstrument(measure, source.GetEventVoice(item)))
        event.SetInstrument(instrument);
    event.SetData1(source.GetController());
    event.SetValue(source.GetEventValue(item));
    // The item number is stored with the source, so that a later refresh from the event alone
    // knows which value to read.
    event.SetSource(&source, item);
    CMidiMeasure* at = event.GetMeasure();
    // An event that already has a measure keeps it, and MEASURE serves for a new one. Performed
    // and written offsets are equal, since grace notes don't shift a controller.
    PlaceEvent(event, at ? *at : measure, tick, tick);
}

}  // namespace

CMidiTrackEvent* CScoreMidiRenderer::BuildControlEvent(IControlChange& source, CMidiMeasure& midiMeasure,
                                                       CMidiTrackEvent* existing) {
    auto* one = dynamic_cast<CMidiControlEvent*>(existing);
    // With an event of this source only that one item is refreshed. If the source now has fewer
    // items than the event's number, the full pass below runs instead and takes out what is left
    // over.
    if (one && one->GetSource() == &source && one->GetSourceItem() >= 0 &&
        one->GetSourceItem() < source.GetEventCount()) {
        CMidiMeasure* at = one->GetMeasure();
        RefreshControlEvent(source, *one, one->GetSourceItem(), at ? *at : midiMeasure);
        return one;
    }
    const int count = source.GetEventCount();
    CMidiTrackEvent* last = nullptr;
    int item = 0;
    // The list is copied, so that linking and detaching events in the loop can't disturb the
    // iteration.
    const std::vector<IControlSourceEvent*> listed = source.GetEvents();
    for (IControlSourceEvent* listedEvent : listed) {
        auto* event = dynamic_cast<CMidiControlEvent*>(listedEvent);
        if (!event) continue;
        // Events are matched to items in list order and numbered again. With three events listed
        // and a count of 2, the first two become items 0 and 1 and the third is detached; with one
        // listed, it becomes item 0 and the loop below makes item 1.
        if (item < count) {
            RefreshControlEvent(source, *event, item++,
                                event->GetMeasure() ? *event->GetMeasure() : midiMeasure);
            last = event;
        } else if (CMidiMeasure* at = event->GetMeasure()) {
            event->DetachFromMeasure(at, false);
        }
    }
    // Items without an event yet get new ones, however many events the chunk listed.
    for (; item < count; ++item) {
        auto* event = new CMidiControlEvent(NewEventId(midiMeasure));
        event->SetSource(&source, item);
        RefreshControlEvent(source, *event, item, midiMeasure);
        last = event;
    }
    // The event of the last item handled, or null when the source has no items.
    return last;
}

// ---------------------------------------------------------------- other channel events

namespace {

// The chunk's event of class KIND: EXISTING when it is one, else a new one.
template <class Kind>
Kind* EventOfClass(CMidiTrackEvent* existing, const CMidiMeasure& measure) {
    // The cast also accepts a class derived from KIND, so a kind with derived event classes needs
    // its own exact test, as channel pressure has.
    if (auto* event = dynamic_cast<Kind*>(existing)) return event;
    return new Kind(NewEventId(measure));
}

// Links EVENT to CHUNK in place of the chunk's former event, which goes, and places it at the
// chunk's time.
CMidiTrackEvent* PlaceInPlaceOf(CMidiTrackEvent& event, CMidiTrackEvent* existing, CMidiChunk& chunk,
                                CMidiMeasure& measure) {
    // The former event goes only if it is another one and still linked to this chunk. An event
    // that has since been linked elsewhere is not destroyed.
    if (existing && existing != &event && existing->GetPeer() == &chunk) DiscardEvent(existing);
    if (event.GetPeer() != &chunk) event.SetPeer(&chunk);
    const std::int32_t tick = measure.ScoreTimeToTicks(chunk.GetValues().time);
    PlaceEvent(event, measure, tick, tick);
    return &event;
}

// Times, instrument, link and place of a channel event made from CHUNK.
CMidiTrackEvent* FinishChannelEvent(CMidiEvent& event, CMidiChunk& chunk, CMidiMeasure& measure) {
    if (CMidiInstrument* instrument = VoiceInstrument(measure, chunk.GetValues().voice))
        event.SetInstrument(instrument);
    return PlaceInPlaceOf(event, nullptr, chunk, measure);
}

}  // namespace

CMidiTrackEvent* CScoreMidiRenderer::BuildChannelPressureEvent(CMidiChunk& chunk, CMidiMeasure& midiMeasure,
                                                               CMidiTrackEvent* existing) {
    // A key-pressure event is a channel-pressure event too: only the exact class is taken.
    auto* event = existing && typeid(*existing) == typeid(CMidiChannelPressure)
                      ? static_cast<CMidiChannelPressure*>(existing)
                      : new CMidiChannelPressure(NewEventId(midiMeasure));
    event->SetData1(chunk.GetValues().value);
    return FinishChannelEvent(*event, chunk, midiMeasure);
}

CMidiTrackEvent* CScoreMidiRenderer::BuildKeyPressureEvent(CMidiChunk& chunk, CMidiMeasure& midiMeasure,
                                                           CMidiTrackEvent* existing) {
    auto* event = EventOfClass<CMidiKeyPressure>(existing, midiMeasure);
    event->SetData1(chunk.GetValues().value);
    event->SetData2(chunk.GetValues().parameter);
    return FinishChannelEvent(*event, chunk, midiMeasure);
}

CMidiTrackEvent* CScoreMidiRenderer::BuildPitchBendEvent(CMidiChunk& chunk, CMidiMeasure& midiMeasure,
                                                         CMidiTrackEvent* existing) {
    auto* event = EventOfClass<CMidiPitchBend>(existing, midiMeasure);
    event->SetData1(chunk.GetValues().parameter);
    return FinishChannelEvent(*event, chunk, midiMeasure);
}

CMidiTrackEvent* CScoreMidiRenderer::BuildProgramChangeEvent(CMidiChunk& chunk, CMidiMeasure& midiMeasure,
                                                             CMidiTrackEvent* existing) {
    auto* event = EventOfClass<CMidiProgramChange>(existing, midiMeasure);
    // Only the low byte is taken as the program: a parameter of 0x0105 gives 5.
    event->SetData1(chunk.GetValues().parameter & 0xFF);
    return FinishChannelEvent(*event, chunk, midiMeasure);
}

CMidiTrackEvent* CScoreMidiRenderer::BuildMetaEvent(CMidiChunk& chunk, CMidiMeasure& midiMeasure,
                                                    CMidiTrackEvent* existing) {
    const MidiChunkValues v = chunk.GetValues();
    auto* event = dynamic_cast<CMidiMetaEvent*>(existing);
    // The class alone doesn't settle it: when the chunk's type has changed, the old event can't be
    // refreshed and one of the new type is made.
    if (!event || event->GetMetaType() != v.type)
        event = dynamic_cast<CMidiMetaEvent*>(
            CreateMidiEventByType(NewEventId(midiMeasure), kStatusMeta, v.type));
    // No event could be made for this type. The former one is still in place, because it is
    // discarded only by PlaceInPlaceOf.
    if (!event) return nullptr;
    event->LoadFromBytes(v.data);
    return PlaceInPlaceOf(*event, existing, chunk, midiMeasure);
}

CMidiTrackEvent* CScoreMidiRenderer::BuildSysExEvent(CMidiChunk& chunk, CMidiMeasure& midiMeasure,
                                                     CMidiTrackEvent* existing) {
    const MidiChunkValues v = chunk.GetValues();
    // Status 0xF0 for a system-exclusive value, else the 0xF7 form with the value as its type.
    const std::int32_t status = v.type == kStatusSysEx ? kStatusSysEx : kStatusSysCommon;
    auto* event = dynamic_cast<CMidiSysExEvent*>(existing);
    // For the 0xF0 form the status alone decides whether the event can be kept. The 0xF7 form
    // covers several types, so there the message type has to match as well.
    if (!event || event->GetStatusField() != status ||
        (status == kStatusSysCommon && event->GetMessageType() != v.type))
        event =
            dynamic_cast<CMidiSysExEvent*>(CreateMidiEventByType(NewEventId(midiMeasure), status, v.type));
    if (!event) return nullptr;
    event->SetData(v.data);
    return PlaceInPlaceOf(*event, existing, chunk, midiMeasure);
}

// ---------------------------------------------------------------- tempo and lyrics

CMidiTrackEvent* CScoreMidiRenderer::BuildTempoEvent(ITempoChange& source, CMidiMeasure& midiMeasure,
                                                     CMidiTrackEvent* existing) {
    auto* event = EventOfClass<CMidiTempo>(existing, midiMeasure);
    event->SetBpm(source.GetQuarterBpm());
    // The link goes to the score object behind the interface; RefreshMidiEventFromSource later
    // casts that peer back to ITempoChange.
    if (auto* chunk = dynamic_cast<CScoreSyncObject*>(&source); chunk && event->GetPeer() != chunk)
        event->SetPeer(chunk);
    const std::int32_t tick = midiMeasure.ScoreTimeToTicks(source.GetTime());
    PlaceEvent(*event, midiMeasure, tick, tick);
    return event;
}

CMidiTrackEvent* CScoreMidiRenderer::BuildLyricEvent(CVerticalEventChunk& slice, int line,
                                                     CMidiMeasure& midiMeasure, CMidiTrackEvent* existing) {
    const LyricSyllable syllable = slice.GetLyric(line);
    if (syllable.empty) {
        // The emptied syllable's event goes; a new syllable makes a new one.
        DiscardEvent(existing);
        // Null tells the caller that the event it passed no longer exists.
        return nullptr;
    }
    // A lone "_" becomes an empty text, so the event stays but carries no word. The separators '-'
    // and '_' are left off and others are appended: "day" with a space gives "day ", while "to"
    // with '-' stays "to".
    std::string text = syllable.text;
    if (text == "_")
        text.clear();
    else if (syllable.separator != '-' && syllable.separator != '_')
        text += syllable.separator;
    auto* event = dynamic_cast<CMidiLyricText*>(existing);
    if (!event) event = new CMidiLyricText(NewEventId(midiMeasure));
    if (event->GetPeer() != &slice) event->SetPeer(&slice);
    event->SetText(text);
    const std::int32_t tick = midiMeasure.ScoreTimeToTicks(slice.GetStartTime());
    PlaceEvent(*event, midiMeasure, tick, tick);
    return event;
}

// ---------------------------------------------------------------- refresh from the score

CMidiTrackEvent* CScoreMidiRenderer::RefreshMidiEventFromSource(CMidiTrackEvent* event) {
    // Callers must go on with the returned pointer and not the one they passed, since a builder
    // can replace the event or, for an emptied syllable, destroy it.
    if (!IsMidiSyncEnabled() || !event) return nullptr;
    CMidiMeasure* measure = event->GetMeasure();
    const std::int32_t status = event->GetStatusField();
    // Channel messages carry the channel in the low four bits, which are masked off: 0x93 becomes
    // 0x90. From 0xF0 up the low bits are part of the status and are kept.
    const std::int32_t kind = status < kStatusSysEx ? (status & 0xF0) : status;
    auto refresh = [&](auto* chunk, auto build) -> CMidiTrackEvent* {
        // An event without a source chunk or a measure is returned as it is. The calls below
        // dereference the measure without testing it and depend on this check.
        if (!chunk || !measure) return event;
        return build(*chunk);
    };
    switch (kind) {
        case kStatusNoteOn: {
            CMidiNote* note = NoteCast(event);
            if (!note) return event;
            return refresh(SourceOf<CNoteChunk>(*event), [&](CNoteChunk& c) -> CMidiTrackEvent* {
                return BuildMidiNote(&c, measure, note);
            });
        }
        case kStatusKeyPressure:
            return refresh(SourceOf<CMidiChunk>(*event),
                           [&](CMidiChunk& c) { return BuildKeyPressureEvent(c, *measure, event); });
        case kStatusController: {
            // The source comes from the event's own record and not from its peer. Passing the
            // event along makes BuildControlEvent refresh just this item.
            auto* controller = dynamic_cast<CMidiControlEvent*>(event);
            return refresh(controller ? controller->GetSource() : nullptr,
                           [&](IControlChange& c) { return BuildControlEvent(c, *measure, event); });
        }
        case kStatusProgramChange: {
            // A program change that binds its instrument to a channel is the instrument's own.
            auto* program = dynamic_cast<CMidiProgramChange*>(event);
            if (program && program->HasInstrumentProgramFlag()) return event;
            return refresh(SourceOf<CMidiChunk>(*event),
                           [&](CMidiChunk& c) { return BuildProgramChangeEvent(c, *measure, event); });
        }
        case kStatusChannelPressure:
            return refresh(SourceOf<CMidiChunk>(*event),
                           [&](CMidiChunk& c) { return BuildChannelPressureEvent(c, *measure, event); });
        case kStatusPitchBend:
            return refresh(SourceOf<CMidiChunk>(*event),
                           [&](CMidiChunk& c) { return BuildPitchBendEvent(c, *measure, event); });
        case kStatusSysEx:
        case kStatusSysCommon:
            return refresh(SourceOf<CMidiChunk>(*event),
                           [&](CMidiChunk& c) { return BuildSysExEvent(c, *measure, event); });
        case kStatusMeta: {
            // Meta events come from three kinds of source: a lyric from its slice, a tempo from a
            // tempo change, and the others from a MIDI chunk.
            const std::int32_t type = event->GetSubType();
            if (type == kMetaLyric)
                return refresh(SourceOf<CVerticalEventChunk>(*event), [&](CVerticalEventChunk& c) {
                    return BuildLyricEvent(c, 0, *measure, event);
                });
            if (type == kMetaTempo)
                return refresh(SourceOf<ITempoChange>(*event),
                               [&](ITempoChange& c) { return BuildTempoEvent(c, *measure, event); });
            return refresh(SourceOf<CMidiChunk>(*event),
                           [&](CMidiChunk& c) { return BuildMetaEvent(c, *measure, event); });
        }
        default:
            return nullptr;
    }
}

// No chunk is made here: the event is rendered again from the chunk it is already linked to, with
// the same results as RefreshMidiEventFromSource.
CMidiTrackEvent* CScoreMidiRenderer::BuildChunkFromMidiEvent(CMidiTrackEvent* event) {
    return RefreshMidiEventFromSource(event);
}

// ---------------------------------------------------------------- what the symbols ask

namespace {

// Null when the head is another implementation of the interface; the callers then do nothing.
CNoteChunk* AsNote(INoteChunk& head) { return dynamic_cast<CNoteChunk*>(&head); }

CMidiNote* MidiNoteOf(INoteChunk& head) {
    CNoteChunk* note = AsNote(head);
    return note ? NoteCast(dynamic_cast<CMidiTrackEvent*>(note->GetPeer())) : nullptr;
}

}  // namespace

void CScoreMidiRenderer::BuildMidiNote(INoteChunk& head, CMidiSyncObject* midiMeasure) {
    CNoteChunk* note = AsNote(head);
    auto* measure = dynamic_cast<CMidiMeasure*>(midiMeasure);
    // The head's present note, if there is one, is passed along to be refreshed.
    if (note && measure) BuildMidiNote(note, measure, MidiNoteOf(head));
}

void CScoreMidiRenderer::RemoveMidiNote(INoteChunk& head) {
    // The head's note goes with it; attaching the head again builds a new one.
    DiscardEvent(MidiNoteOf(head));
}

void CScoreMidiRenderer::LinkTiedMidiNotes(INoteChunk& start, INoteChunk& end) {
    CNoteChunk* a = AsNote(start);
    CNoteChunk* b = AsNote(end);
    if (a && b) LinkTiedNotes(*a, *b);
}

void CScoreMidiRenderer::ClearMidiNoteTie(INoteChunk& head) {
    if (CNoteChunk* note = AsNote(head)) ClearNoteTie(*note);
}

void CScoreMidiRenderer::SetMidiNoteKey(INoteChunk& head, int key) {
    // A head without a note needs nothing here, because BuildMidiNote reads the pitch from the
    // head when it makes the note.
    if (CMidiNote* note = MidiNoteOf(head)) note->SetPitch(std::clamp(key, 0, 127));
}

void CScoreMidiRenderer::SetMidiNoteVelocity(INoteChunk& head, int velocity) {
    // One value serves for note-on and note-off alike, as in BuildMidiNote.
    const int value = std::clamp(velocity, 0, 127);
    if (CMidiNote* note = MidiNoteOf(head)) {
        note->SetOnVelocities(value, value, false);
        note->SetOffVelocities(value, value, false);
    }
}

void CScoreMidiRenderer::FlushUpdates(CMidiSyncObject* midiMeasure) { FlushMeasureUpdates(midiMeasure); }

void CScoreMidiRenderer::PreviewNote(int key, std::int32_t duration, int instrument) {
    CMidiPlayback* playback = CMidiPlayback::Instance();
    if (!playback) return;
    // The symbols pass score units; the document of the current player, when there is one,
    // gives the ticks per quarter and the instrument.
    const CMidiPlayer* player = playback->GetPlayer();
    CMidi* midi = player ? player->GetMidi() : nullptr;
    const std::int64_t perQuarter =
        midi ? midi->GetTicksPerQuarter() : CMidiPlayback::kPreviewTicksPerQuarter;
    // Multiplied in 64 bits before dividing, to keep precision without overflow. At 480 ticks per
    // quarter, a duration of half kScoreUnitsPerQuarter gives 240.
    const std::int64_t ticks = std::int64_t(duration) * perQuarter / kScoreUnitsPerQuarter;
    const CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    // The clamp makes the narrowing cast safe from overflow and turns a negative duration into 0.
    // Without a document there is no list, and the instrument is null.
    playback->PreviewNote(key, static_cast<std::int32_t>(std::clamp<std::int64_t>(ticks, 0, INT32_MAX)),
                          list ? list->GetAt(instrument) : nullptr, false);
}

void CScoreMidiRenderer::BuildLyricEvent(IVerticalEventChunk& slice, CMidiSyncObject* midiMeasure) {
    auto* own = dynamic_cast<CVerticalEventChunk*>(&slice);
    auto* measure = dynamic_cast<CMidiMeasure*>(midiMeasure);
    if (own && measure) BuildLyricEvent(*own, 0, *measure, own->GetMidiLyricPeer());
}

void CScoreMidiRenderer::UpdateMidiKeySignature(CMeasure& measure, CMidiSyncObject* midiMeasure) {
    // Passing the reference selects the overload that does the work; passing the pointer would
    // call this method again.
    if (auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure)) UpdateMidiKeySignature(measure, *m);
}

void CScoreMidiRenderer::UpdateMidiSystemTimeSignature(IMeasureBar& bar, CMidiSyncObject* midiSystem) {
    auto* system = dynamic_cast<CSystem*>(&bar);
    auto* column = dynamic_cast<CMidiSystem*>(midiSystem);
    // Calls the bar's update and not the single-column one of the same name, so that following
    // columns are brought into step too.
    if (system && column) UpdateBarTimeSignature(*system, *column);
}

}  // namespace ly
