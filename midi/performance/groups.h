#pragma once
// The common ground of the performance groups: the kinds, the symbols' calls in terms of member
// notes, the events a group adds (reused measure by measure), and the shared note helpers. The
// concrete groups live in articulation_groups.h, line_groups.h and swing.h.
#include <cstdint>
#include <memory>
#include <vector>

#include "midi/model/notegroup.h"
#include "score/performance_seams.h"

class CMidi;
class CMidiMeasure;
class CMidiNote;
class CMidiTempo;
class CMidiTrack;
class CMidiTrackEvent;
class CNoteChunk;
class CScoreObject;
class CStemChunk;

// Group kinds: the order of rendering within a measure, and the classes of the exclusion rule
// (0-1 tempo, 2-6 velocity, 7-9 length, 10 arpeggio, 11-17 note-replacing ornaments, 18 and up
// styles).
enum MidiGroupKind : int {
    kGroupAccelerando = 0,
    kGroupFermata = 1,
    kGroupCrescendo = 2,
    kGroupSforzato = 3,
    kGroupSforzando = 4,
    kGroupSoftAccent = 5,
    kGroupAccent = 6,
    kGroupStaccato = 7,
    kGroupTenuto = 8,
    kGroupSlur = 9,
    kGroupArpeggio = 10,
    kGroupGlissando = 11,
    kGroupTrill = 12,
    kGroupMordent = 13,
    kGroupInvertedMordent = 14,
    kGroupTremolo = 15,
    kGroupAltTremolo = 16,
    kGroupTurn = 17,
    kGroupSwing = 18,
};

// Whether GROUP may change NOTE: a note-replacing ornament (kinds 11 to 17) only when it joined
// the note before every other such ornament (a glissando is not stopped by the others) and
// before any style; every other kind always.
bool IsGroupEffectiveForNote(const CMidiNote& note, const CMidiNoteGroup& group);

namespace ly {

// X taken to the nearest integer, halves upward.
std::int32_t Near(double x);
// The MIDI note of a head (null without one).
CMidiNote* MidiNoteOf(const CNoteChunk& head);
// The MIDI measure of a chord's score measure (null without one).
CMidiMeasure* MidiMeasureOfChord(const CStemChunk& chord);
// Ticks per quarter of the note's document (the default without one).
std::int32_t TicksPerQuarterOf(const CMidiNote& note);

// The performed duration of NOTE becomes D (the note-off moves with it); its written duration
// stays. NOTE must not be tied forward (cut the tie first).
void SetPerformedDuration(CMidiNote& note, std::int32_t d);
// NOTE starts at absolute performed TICK and lasts D; its written offset and duration stay when
// it stays in its measure.
void MovePerformed(CMidiNote& note, std::int64_t tick, std::int32_t d);
// Cuts NOTE's tie and chain links forward and answers the former partner (null: none).
CMidiNote* CutForward(CMidiNote& note);
// LAST, the end of a chain, takes over PARTNER: as a tie when LAST ends where PARTNER starts and
// sounds its key (a tie between two keys would silence the partner), else as a chain link.
// Nothing without a partner.
void TakeOverPartner(CMidiNote& last, CMidiNote* partner);
// The note's whole tie chain plays at VELOCITY (clamped to 0..127) as its note-on velocity.
void SetChainVelocity(CMidiNote& note, std::int32_t velocity);
// Destroys the pieces the track tied after NOTE when NOTE ran past its bar line (notes in a
// measure with neither a score note nor an adder).
void DropTrackPieces(CMidiNote& note);

// The events a group added (copies of notes, or tempo events), in rendering order. Each render
// of a measure reuses the ones that lie in it (or have been detached), in order, creates the
// missing ones and drops those left over.
class AddedEvents {
public:
    explicit AddedEvents(CMidiNoteGroup& adder) : adder_(adder) {}
    ~AddedEvents() { DropAll(); }
    AddedEvents(const AddedEvents&) = delete;
    AddedEvents& operator=(const AddedEvents&) = delete;

    // Rendering of MEASURE starts: its reuse range is taken.
    void Begin(CMidiMeasure& measure);
    // The next added note, a copy of SOURCE (its key, velocities, voice, instrument, times and
    // duration, no links), marked with the adder; detached: the caller places it (MovePerformed
    // or CMidiTrack::MoveNoteTo). Null when SOURCE has no track.
    CMidiNote* TakeNote(const CMidiNote& source);
    // The next added tempo event, marked with the adder; where it lies is the caller's (it may
    // still be attached where it was).
    CMidiTempo* TakeTempo(CMidi& midi);
    // Rendering ends: the range's events not taken are dropped, then every added event that
    // lies in none of COVERED.
    void End(const std::vector<CMidiMeasure*>& covered);
    // Detaches and drops every added event (the removing switch on).
    void DropAll();
    // Drops the added events that PREDICATE picks.
    template <class Pred>
    void DropIf(Pred predicate) {
        std::vector<CMidiTrackEvent*> going;
        for (CMidiTrackEvent* e : list_)
            if (predicate(e)) going.push_back(e);
        for (CMidiTrackEvent* e : going) Drop(e);
    }
    // An added event is being destroyed from outside: forgotten (unless the group drops it).
    void OnEventRemoved(CMidiTrackEvent* event);
    const std::vector<CMidiTrackEvent*>& Get() const { return list_; }
    bool IsRemoving() const { return removing_; }

private:
    void Drop(CMidiTrackEvent* event);
    CMidiTrackEvent* TakeReusable();
    void Insert(CMidiTrackEvent* event);

    CMidiNoteGroup& adder_;
    std::vector<CMidiTrackEvent*> list_;
    std::vector<CMidiTrackEvent*> range_;
    std::size_t next_ = 0;
    std::size_t insertAt_ = 0;
    bool removing_ = false;
};

}  // namespace ly

// Every group the renderer makes: the symbols' calls in terms of member notes.
class CMidiPerformanceGroup : public CMidiNoteGroup, public ly::IMidiPerformanceGroup {
public:
    explicit CMidiPerformanceGroup(int kind) : CMidiNoteGroup(kind, -1) {}

    using CMidiNoteGroup::ReapplyToMeasure;
    // The MIDI notes of the chord's heads join; leave.
    void CollectNotes(ly::IDurationChunk& chord) override;
    void ReleaseNotes(ly::IDurationChunk& chord) override;
    void ReleaseAll() override { RemoveAllMembers(); }
    void Invalidate() override { MarkMeasuresChanged(); }
    void AddNote(ly::INoteChunk& head) override;
    void RemoveNote(ly::INoteChunk& head) override;
    void ReapplyToMeasure(CMidiSyncObject* midiMeasure) override;
    void Rebuild() override;
};

// A group that adds tempo events.
class CMidiNormalEventAddingGroup : public CMidiPerformanceGroup {
public:
    explicit CMidiNormalEventAddingGroup(int kind) : CMidiPerformanceGroup(kind), added_(*this) {}
    void OnEventRemoved(CMidiTrackEvent* event) override { added_.OnEventRemoved(event); }
    ly::AddedEvents& Added() { return added_; }

protected:
    ly::AddedEvents added_;
};

// A group that adds notes.
class CMidiNormalNoteAddingGroup : public CMidiPerformanceGroup {
public:
    explicit CMidiNormalNoteAddingGroup(int kind) : CMidiPerformanceGroup(kind), added_(*this) {}
    void OnEventRemoved(CMidiTrackEvent* event) override { added_.OnEventRemoved(event); }
    ly::AddedEvents& Added() { return added_; }

protected:
    ly::AddedEvents added_;
};

// Makes the group of KIND and ARGUMENT for CHORD (see the renderer's CreateGroup), or for the
// spanning symbol SOURCE; null for a kind it does not make.
std::unique_ptr<ly::IMidiPerformanceGroup> MakeChordGroup(ly::PerformanceGroupKind kind, int argument,
                                                          ly::IDurationChunk& chord);
std::unique_ptr<ly::IMidiPerformanceGroup> MakeSpanGroup(ly::PerformanceGroupKind kind, int argument,
                                                         CScoreObject& source);
