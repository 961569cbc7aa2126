/*
 * Changes how the MIDI notes of one chord play so that its articulation marks are heard. Setting a
 * stem collects the MIDI notes of its heads as members and registers the group with the chord's
 * measure; Render, called with a measure, then alters those notes. Accents touch velocities only,
 * while the other kinds do their work between added_.Begin and added_.End. The ornaments keep a
 * fixed order: cut the note's forward link, shorten it, chain the added notes behind it, then give
 * the old partner to the last note of the chain.
 */
#include "midi/performance/articulation_groups.h"

#include <algorithm>
#include <cmath>

#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/miditrack.h"
#include "platform/numbers.h"
#include "symbols/note.h"
#include "symbols/stem.h"

namespace {

// A percentage byte of the block: its low seven bits; bit 7 switches the mark off for playback.
constexpr std::uint8_t kPercentOff = 0x80;
constexpr std::uint8_t kPercentMask = 0x7F;

std::uint8_t ArticulationByte(const CStemChunk& stem, int index) {
    return stem.GetArticulations().bytes[std::size_t(index)];
}

// The key of the auxiliary note one staff step above (DELTA 1) or below (-1) HEAD, spelt with
// the ornament's ACCIDENTAL (0: as the key signature and the bar's accidentals have it).
std::int32_t AuxiliaryKey(const CNoteChunk& head, int delta, int accidental) {
    // A step beyond the MIDI key range is held at the limit, so 128 becomes 127.
    return std::clamp(head.ComputePitch(head.GetStep() + delta, accidental), 0, 127);
}

// Accepts a null stem and a chord without heads; both give null.
CNoteChunk* LastHead(const CStemChunk* stem) {
    if (!stem || stem->GetNotes().empty()) return nullptr;
    return stem->GetNotes().back();
}

}  // namespace

// ---------------------------------------------------------------- articulation group

CMidiArticulationGroup::CMidiArticulationGroup(int kind, CStemChunk* stem)
    : CMidiPerformanceGroup(kind), stem_(stem) {}

// The stem is only pointed at, so it is not deleted here.
CMidiArticulationGroup::~CMidiArticulationGroup() { stem_ = nullptr; }

void CMidiArticulationGroup::SetStem(CStemChunk* stem) {
    if (stem != stem_) {
        // The old measure is found through the old stem, so this must happen before stem_ is
        // overwritten.
        if (CMidiMeasure* old = stem_ ? ly::MidiMeasureOfChord(*stem_) : nullptr) RemoveMeasure(old);
        stem_ = stem;
    }
    // Runs for an unchanged stem too, which is how CollectNotes gets a fresh member list after the
    // heads have changed.
    RemoveAllMembers();
    if (stem_)
        for (CNoteChunk* head : std::vector<CNoteChunk*>(stem_->GetNotes()))
            if (CMidiNote* note = head ? ly::MidiNoteOf(*head) : nullptr) AddMember(note);
    // AddMember has already updated the measures for each note that joined; this call matters when
    // none did, as the group then has no measure to stay registered with.
    UpdateMeasures();
}

// A chunk that is not a stem is ignored. SetStem is virtual, so a group with added notes also
// drops them here, but only when the stem differs.
void CMidiArticulationGroup::CollectNotes(ly::IDurationChunk& chord) {
    if (auto* stem = dynamic_cast<CStemChunk*>(&chord)) SetStem(stem);
}

// Takes the first head, in head order, whose MIDI note lies in a measure; without one the result
// is 0.
std::int32_t CMidiArticulationGroup::GetStartTick() const {
    if (stem_)
        for (CNoteChunk* head : stem_->GetNotes())
            if (CMidiNote* note = head ? ly::MidiNoteOf(*head) : nullptr; note && note->GetMeasure())
                return note->GetTick();
    return 0;
}

// Gives at most one measure. A group without members gives none, even when it has a stem.
void CMidiArticulationGroup::CollectMeasures(std::vector<CMidiMeasure*>& out) const {
    out.clear();
    if (GetMembers().empty()) return;
    CMidiMeasure* m = stem_ ? ly::MidiMeasureOfChord(*stem_) : nullptr;
    // When the chord leads to no measure, the first member's measure stands in for it.
    if (!m) m = GetMembers().front()->GetMeasure();
    if (m) out.push_back(m);
}

void CMidiArticulationGroup::UpdateMeasures() {
    std::vector<CMidiMeasure*> current;
    CollectMeasures(current);
    UnregisterOthers(current);
    for (CMidiMeasure* m : current) AddMeasure(m);
}

bool CMidiArticulationGroup::AddMember(CMidiNote* note) {
    if (!CMidiNoteGroup::AddMember(note)) return false;
    UpdateMeasures();
    return true;
}

bool CMidiArticulationGroup::RemoveMember(CMidiNote* note) {
    // The registration stays while a member or the stem remains.
    const std::vector<CMidiMeasure*> before = GetMeasures();
    if (!CMidiNoteGroup::RemoveMember(note)) return false;
    if (stem_ || !GetMembers().empty()) {
        // The list was copied before the base class removed the note, so the group is registered
        // again with the same measures whatever that removal did to them.
        for (CMidiMeasure* m : before) AddMeasure(m);
    } else {
        UnregisterOthers({});
    }
    return true;
}

// Missing head, other measure, not a member, not effective for the note: each gives null, so the
// ornaments need to test only one pointer.
CMidiNote* CMidiArticulationGroup::LastHeadNoteIn(const CMidiMeasure& measure) const {
    CNoteChunk* head = LastHead(stem_);
    CMidiNote* note = head ? ly::MidiNoteOf(*head) : nullptr;
    if (!note || note->GetMeasure() != &measure || !IsMember(note)) return nullptr;
    return IsGroupEffectiveForNote(*note, *this) ? note : nullptr;
}

// ---------------------------------------------------------------- adding articulation groups

void CMidiArticulationNoteAddingGroup::SetStem(CStemChunk* stem) {
    // The notes added for the old stem go with it.
    if (stem != GetStem()) added_.DropAll();
    // Comes after the drop above, which needs GetStem to give the old stem still. With an
    // unchanged stem the added notes stay and only the members are collected again.
    CMidiArticulationGroup::SetStem(stem);
}

// Returns null when SOURCE has no track or no note can be taken. PREVIOUS is then left unlinked,
// so callers move their last pointer on only after a success.
CMidiNote* CMidiArticulationNoteAddingGroup::AddNoteAfter(CMidiNote& previous, const CMidiNote& source,
                                                          std::int32_t key, std::int64_t tick,
                                                          std::int32_t d) {
    CMidiTrack* track = source.GetTrack();
    CMidiNote* note = track ? added_.TakeNote(source) : nullptr;
    if (!note) return nullptr;
    note->SetPitch(key);
    // Callers add up ticks in 64 bits; the sum is brought into 32-bit range only here.
    track->MoveNoteTo(note, ly::ClampToInt32(tick), d);
    previous.SetChainNext(note);
    return note;
}

std::vector<CMidiMeasure*> CMidiArticulationNoteAddingGroup::Covered() const {
    std::vector<CMidiMeasure*> covered;
    CollectMeasures(covered);
    return covered;
}

// ---------------------------------------------------------------- accents

void CMidiAccent::Render(CMidiMeasure& measure) {
    CStemChunk* stem = GetStem();
    if (!stem || stem->GetNotes().empty()) return;
    const std::uint8_t byte = ArticulationByte(*stem, StemArticulations::kAccentPercent);
    // These two kinds ignore the block's byte, its off bit included, and use a fixed 30 percent.
    const bool forced = GetKind() == kGroupSforzato || GetKind() == kGroupSforzando;
    if (!forced && (byte & kPercentOff)) return;
    const std::int32_t p = forced ? 30 : byte & kPercentMask;
    for (CNoteChunk* head : stem->GetNotes()) {
        CMidiNote* note = head ? ly::MidiNoteOf(*head) : nullptr;
        if (!note || note->GetMeasure() != &measure || !IsMember(note)) continue;
        // Raised from what the earlier groups of the measure left (a crescendo's value).
        const std::int32_t v = note->GetOnVelocity();
        // Integer arithmetic drops the fraction: velocity 80 with 30 percent gives 80 + 2400 / 100
        // = 104.
        ly::SetChainVelocity(*note, v + v * p / 100);
    }
}

// ---------------------------------------------------------------- staccato and tenuto

void CMidiStaccatoTenuto::Render(CMidiMeasure& measure) {
    // Begin and End frame every path, also the one where the mark is switched off and no note
    // changes.
    added_.Begin(measure);
    CStemChunk* stem = GetStem();
    const bool staccato = GetKind() == kGroupStaccato;
    // A missing stem counts as a mark that is switched off.
    const std::uint8_t byte = stem ? ArticulationByte(*stem, staccato ? StemArticulations::kStaccatoPercent
                                                                      : StemArticulations::kTenutoPercent)
                                   : kPercentOff;
    if (!(byte & kPercentOff)) {
        const std::int64_t p = byte & kPercentMask;
        const bool last = measure.GetNext() == nullptr;
        // Iterates over a copy, so the loop does not depend on the member list staying unchanged.
        for (CMidiNote* note : std::vector<CMidiNote*>(GetMembers())) {
            // A note tied onward keeps its length; only the end of a tie chain is shortened or
            // lengthened.
            if (note->GetMeasure() != &measure || note->GetTiedNext()) continue;
            const std::int64_t d = note->GetDuration();
            // For staccato the percentage is the part that remains, for tenuto the part that is
            // added: 480 ticks at 50 percent become 240 or 720. The product is formed in 64 bits.
            std::int64_t changed = staccato ? d * p / 100 : d + d * p / 100;
            // Zero percent staccato would leave no note at all, so one tick remains.
            changed = std::max<std::int64_t>(changed, 1);
            // No measure follows the last one, so a note may not run past its end: at offset 1440
            // of 1920, a length of 720 is cut to 480.
            if (last && note->GetOffset() + changed > measure.GetLength())
                changed = std::int64_t(measure.GetLength()) - note->GetOffset();
            // The cut above gives zero or less for a note starting at or after the measure's end;
            // such a note keeps its duration.
            if (changed > 0)
                ly::SetPerformedDuration(*note, std::int32_t(std::min<std::int64_t>(changed, INT32_MAX)));
        }
    }
    added_.End(Covered());
}

// The measure is read before the removal. Added events of that measure are dropped only when the
// note really was removed.
bool CMidiStaccatoTenuto::RemoveMember(CMidiNote* note) {
    CMidiMeasure* m = note ? note->GetMeasure() : nullptr;
    const bool removed = CMidiArticulationGroup::RemoveMember(note);
    if (removed && m) added_.DropIf([m](CMidiTrackEvent* e) { return e->GetMeasure() == m; });
    return removed;
}

// ---------------------------------------------------------------- mordents

void CMidiMordent::Render(CMidiMeasure& measure) {
    added_.Begin(measure);
    CMidiNote* note = LastHeadNoteIn(measure);
    const std::int32_t d = note ? note->GetDuration() : 0;
    // With 480 ticks c is 60: main note at 0 for 60, auxiliary at 60 for 60, main note again at
    // 120 for the remaining 360. Below 8 ticks c is 0 and the note stays as it is.
    const std::int32_t c = d / 8;
    if (note && c > 0) {
        // Safe to dereference, because LastHeadNoteIn found its note through this same head.
        const CNoteChunk& head = *LastHead(GetStem());
        const bool upper = GetKind() == kGroupMordent;
        const int accidental = ArticulationByte(*GetStem(), upper ? StemArticulations::kOrnamentAccidental1
                                                                  : StemArticulations::kOrnamentAccidental2);
        const std::int32_t auxiliary = AuxiliaryKey(head, upper ? 1 : -1, accidental);
        const std::int64_t tick = note->GetTick();
        CMidiNote* partner = ly::CutForward(*note);
        ly::SetPerformedDuration(*note, c);
        CMidiNote* last = note;
        if (CMidiNote* n = AddNoteAfter(*last, *note, auxiliary, tick + c, c)) last = n;
        if (CMidiNote* n = AddNoteAfter(*last, *note, note->GetKey(), tick + 2 * c, d - 2 * c)) last = n;
        // If no note could be added, last is still the original note and gets its own partner
        // back.
        ly::TakeOverPartner(*last, partner);
    }
    added_.End(Covered());
}

// ---------------------------------------------------------------- tremolo

void CMidiTremolo::Render(CMidiMeasure& measure) {
    added_.Begin(measure);
    CMidiNote* note = LastHeadNoteIn(measure);
    if (note && strokes_ >= 0) {
        // Each stroke halves the distance: at 480 ticks per quarter, two strokes give s = 120 and
        // a gate g of 80, two thirds of it.
        const double s = double(ly::TicksPerQuarterOf(*note)) / std::ldexp(1.0, strokes_);
        const std::int32_t g = ly::Near(s - s / 3);
        const std::int32_t d = note->GetDuration();
        // A gate under one tick would repeat the note without end.
        if (s > 0 && d > s && g > 0) {
            const std::int64_t tick = note->GetTick();
            CMidiNote* partner = ly::CutForward(*note);
            ly::SetPerformedDuration(*note, g);
            CMidiNote* last = note;
            // Only whole strokes are added: with d = 480 and s = 120 they start at 120, 240 and
            // 360. Multiplying by k keeps rounding errors from adding up.
            for (int k = 1; double(k) * s <= d - s; ++k)
                if (CMidiNote* n = AddNoteAfter(*last, *note, note->GetKey(), ly::Near(tick + k * s), g))
                    last = n;
            ly::TakeOverPartner(*last, partner);
        }
    }
    added_.End(Covered());
}

// ---------------------------------------------------------------- turn

void CMidiTurn::Render(CMidiMeasure& measure) {
    added_.Begin(measure);
    CMidiNote* note = LastHeadNoteIn(measure);
    const std::int32_t d = note ? note->GetDuration() : 0;
    // Five notes share the duration, so a note under 5 ticks is left unchanged.
    const std::int32_t a = d / 5;
    if (note && a > 0) {
        const CNoteChunk& head = *LastHead(GetStem());
        const std::int32_t upper =
            AuxiliaryKey(head, 1, ArticulationByte(*GetStem(), StemArticulations::kOrnamentAccidental1));
        const std::int32_t lower =
            AuxiliaryKey(head, -1, ArticulationByte(*GetStem(), StemArticulations::kOrnamentAccidental2));
        const std::int32_t main = note->GetKey();
        const std::int64_t tick = note->GetTick();
        CMidiNote* partner = ly::CutForward(*note);
        ly::SetPerformedDuration(*note, a);
        CMidiNote* last = note;
        const std::int32_t keys[] = {lower, main, upper, main};
        for (int k = 1; k <= 4; ++k) {
            // The last main note runs to the note's old end.
            const std::int32_t length = k == 4 ? d - 4 * a : a;
            if (CMidiNote* n = AddNoteAfter(*last, *note, keys[k - 1], tick + k * a, length)) last = n;
        }
        ly::TakeOverPartner(*last, partner);
    }
    added_.End(Covered());
}
