#include "midi/conversion/notation_from_midi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "midi/conversion/midi_conversion.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi_services.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/score_renderer.h"
#include "operations/edit_transaction.h"
#include "records/typetags.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_clipboard.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/duration.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// MIDI sync is off for the scope's life and on again however the scope is left.
class SyncOffScope {
public:
    SyncOffScope() { ly::SetMidiSyncEnabled(false); }
    ~SyncOffScope() { ly::SetMidiSyncEnabled(true); }
    SyncOffScope(const SyncOffScope&) = delete;
    SyncOffScope& operator=(const SyncOffScope&) = delete;
};

// The measure builder's record of the notes it wrote lasts for the scope's life.
class BuilderRecordScope {
public:
    BuilderRecordScope() { ForgetBuiltScoreNotes(); }
    ~BuilderRecordScope() { ForgetBuiltScoreNotes(); }
    BuilderRecordScope(const BuilderRecordScope&) = delete;
    BuilderRecordScope& operator=(const BuilderRecordScope&) = delete;
};

CMeasure* ScoreMeasureOf(const CMidiMeasure& measure) { return dynamic_cast<CMeasure*>(measure.GetPeer()); }

CStaff* StaffOf(const CMeasure& measure) { return dynamic_cast<CStaff*>(measure.GetStaff()); }

CNoteChunk* HeadOf(const CMidiNote& note) { return dynamic_cast<CNoteChunk*>(note.GetPeer()); }

// The notes of a measure that stand for notation: note-ons not added by a performance group.
std::vector<CMidiNote*> WrittenNotes(const CMidiMeasure& measure) {
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : measure.GetEvents())
        if (CMidiNote* note = NoteCast(event); note && !note->GetGroup()) notes.push_back(note);
    return notes;
}

// Playing order of MIDI measures: by start tick, then by track.
bool PlaysBefore(const CMidiMeasure* a, const CMidiMeasure* b) {
    if (a->GetStartTick() != b->GetStartTick()) return a->GetStartTick() < b->GetStartTick();
    const int ta = a->GetTrack() ? a->GetTrack()->GetGlobalIndex() : -1;
    const int tb = b->GetTrack() ? b->GetTrack()->GetGlobalIndex() : -1;
    return ta < tb;
}

// The head of KEY in the chord of VOICE that starts at TIME in MEASURE; the slice nearest TIME
// that has such a head when none starts there exactly.
CNoteChunk* FindHeadAt(const CMeasure& measure, std::int32_t time, int voice, int key) {
    auto headIn = [&](const CMeasureChunk* chunk) -> CNoteChunk* {
        auto* slice = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (!slice || voice < 0 || voice >= CVerticalEventChunk::kSlots) return nullptr;
        auto* stem = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(voice));
        return stem ? stem->FindNoteByPitch(key) : nullptr;
    };
    if (CNoteChunk* head = headIn(measure.FindSliceAtTime(time, false))) return head;
    CNoteChunk* best = nullptr;
    std::int64_t bestDistance = 0;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        CNoteChunk* head = headIn(chunk);
        if (!head) continue;
        const auto* slice = static_cast<const CVerticalEventChunk*>(chunk);
        const std::int64_t distance = std::llabs(std::int64_t(slice->GetStartTime()) - time);
        if (!best || distance < bestDistance) {
            best = head;
            bestDistance = distance;
        }
    }
    return best;
}

// Score time of the written start of NOTE in a bar of MEASURE's length (rounded up).
std::int32_t WrittenTime(const CMidiNote& note, const CMidiMeasure& midiMeasure, const CMeasure& measure) {
    const std::int32_t length = midiMeasure.GetLength();
    if (length <= 0) return 0;
    return std::int32_t(std::ceil(double(measure.GetBarLength()) * note.GetWrittenOffset() / length));
}

// The copied fragment of one staff's measures, and which copied head stands for which head.
struct Scratch {
    CScoreClipboard clipboard;
    std::unordered_map<const CNoteChunk*, CNoteChunk*> heads;

    CMeasure* MeasureAt(int barIndex) const {
        CPart* part = clipboard.GetPart();
        CSystemManager* grid = part ? part->GetGrid() : nullptr;
        CStaff* copied = grid ? grid->GetStaff(0) : nullptr;
        return copied ? copied->GetMeasureAt(barIndex) : nullptr;
    }
};

// Pairs the heads of SOURCE's marked slices with those of COPY, which holds the copies of those
// slices in the same order; a measure whose copy does not match is left out.
void MapCopiedHeads(const CMeasure& source, const CMeasure& copy,
                    std::unordered_map<const CNoteChunk*, CNoteChunk*>& heads) {
    std::vector<const CVerticalEventChunk*> from, to;
    for (const CMeasureChunk* chunk : source.GetChunks())
        if (auto* slice = dynamic_cast<const CVerticalEventChunk*>(chunk); slice && chunk->IsMarked())
            from.push_back(slice);
    for (const CMeasureChunk* chunk : copy.GetChunks())
        if (auto* slice = dynamic_cast<const CVerticalEventChunk*>(chunk)) to.push_back(slice);
    if (from.size() != to.size()) return;
    for (std::size_t i = 0; i < from.size(); ++i)
        if (from[i]->GetPosition() != to[i]->GetPosition()) return;
    for (std::size_t i = 0; i < from.size(); ++i)
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            auto* a = dynamic_cast<CStemChunk*>(from[i]->GetVoiceChunk(slot));
            auto* b = dynamic_cast<CStemChunk*>(to[i]->GetVoiceChunk(slot));
            if (!a || !b || a->GetNotes().size() != b->GetNotes().size()) continue;
            for (std::size_t h = 0; h < a->GetNotes().size(); ++h) heads[a->GetNotes()[h]] = b->GetNotes()[h];
        }
}

// One re-derived measure.
struct Pair {
    CMidiMeasure* midi = nullptr;
    CMeasure* score = nullptr;
    Scratch* scratch = nullptr;
    CMeasure* copy = nullptr;
};

// Takes the properties of OLD (a head of the scratch copy, or null) into the new notes
// FIRST..LAST (one MIDI note's pieces, tied in order): head shape and permanent voice on every
// piece, the stem height on the first piece, the marks and the fermata on the last. The velocity
// is the MIDI note's written one: the old head's unless it was changed on the MIDI side.
void CopyNotePropertiesFromChunk(CEditTransaction& transaction, const CNoteChunk* old, const CMidiNote& note,
                                 const BuiltScoreNotes& made) {
    const int velocity = note.GetWrittenOnVelocity();
    std::vector<CNoteChunk*> pieces;
    for (CNoteChunk* piece = made.first; piece; piece = piece->GetTiedToNote()) {
        if (std::find(pieces.begin(), pieces.end(), piece) != pieces.end()) break;
        pieces.push_back(piece);
        if (piece == made.last) break;
    }
    for (CNoteChunk* piece : pieces) {
        if (piece->GetVelocity() != velocity) piece->ChangeVelocity(transaction, velocity);
        if (!old) continue;
        if (piece->GetHeadShape() != old->GetHeadShape())
            piece->ChangeHeadShape(transaction, old->GetHeadShape());
        CStemChunk* stem = piece->GetStem();
        const CStemChunk* oldStem = old->GetStem();
        if (stem && oldStem && oldStem->GetPermanentVoice() != stem->GetPermanentVoice())
            stem->ChangePermanentVoice(transaction, oldStem->GetPermanentVoice());
    }
    const CStemChunk* oldStem = old ? old->GetStem() : nullptr;
    if (!oldStem || pieces.empty()) return;
    if (CStemChunk* stem = pieces.front()->GetStem();
        stem && stem->GetOwnStemLength() != oldStem->GetOwnStemLength())
        stem->ChangeStemHeight(transaction, oldStem->GetOwnStemLength());
    if (CStemChunk* stem = pieces.back()->GetStem()) {
        if (!(stem->GetArticulations() == oldStem->GetArticulations()))
            stem->ChangeArticulations(transaction, oldStem->GetArticulations());
        if (stem->GetFermata() != oldStem->GetFermata())
            stem->ChangeFermata(transaction, oldStem->GetFermata());
        if (stem->GetFermataTempo() != oldStem->GetFermataTempo())
            stem->ChangeParam(transaction, CDurationChunk::kParamFermataTempo, oldStem->GetFermataTempo());
    }
}

// Takes out of MEASURE what its notation renders again: the performance groups, the notes and
// the lyrics. The events that no chunk makes (end of track, program changes of the track, key
// and time signatures) and those of the chunks that stay are kept.
void DetachRenderedEvents(CMidiMeasure& measure) {
    measure.DetachAllGroups();
    std::vector<CMidiTrackEvent*> gone;
    for (CMidiTrackEvent* event : measure.GetEvents())
        if (NoteCast(event) || dynamic_cast<CMidiLyricText*>(event)) gone.push_back(event);
    for (CMidiTrackEvent* event : gone)
        if (event->GetMeasure() == &measure) event->DetachFromMeasure(&measure, true);
}

}  // namespace

void UpdateScoreFromMidiMeasures(const std::vector<CMidiMeasure*>& measures, CEditTransaction& transaction) {
    if (measures.empty()) return;
    ly::EditScope group(transaction, 0);
    SyncOffScope syncOff;

    // The pairs, and the marks of what the scratch copy takes.
    std::vector<Pair> pairs;
    std::vector<CStaff*> staves;
    for (CMidiMeasure* midi : measures) {
        CMeasure* score = midi ? ScoreMeasureOf(*midi) : nullptr;
        CStaff* staff = score ? StaffOf(*score) : nullptr;
        if (!staff || !staff->GetGrid() || !staff->GetPart()) continue;
        if (std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.midi == midi; })) continue;
        pairs.push_back({midi, score, nullptr, nullptr});
        if (std::find(staves.begin(), staves.end(), staff) == staves.end()) staves.push_back(staff);
    }
    if (pairs.empty()) return;

    // A scratch copy of the paired measures of each staff.
    std::vector<std::unique_ptr<Scratch>> scratches;
    static const int kVoices[] = {0, 1, 2, 3};
    for (CStaff* staff : staves) {
        CSystemManager& grid = *staff->GetGrid();
        grid.SetMarkedAll(false);
        for (Pair& pair : pairs)
            if (StaffOf(*pair.score) == staff) pair.score->MarkVoices(kVoices, 4, true, true);
        auto scratch = std::make_unique<Scratch>();
        if (scratch->clipboard.CopyMarkedObjects(*staff->GetPart(), grid.IndexOfStaff(staff))) {
            for (Pair& pair : pairs) {
                if (StaffOf(*pair.score) != staff) continue;
                pair.scratch = scratch.get();
                pair.copy = scratch->MeasureAt(pair.score->GetIndexInStaff());
                if (pair.copy) MapCopiedHeads(*pair.score, *pair.copy, scratch->heads);
            }
        }
        grid.SetMarkedAll(false);
        scratches.push_back(std::move(scratch));
    }

    // The MIDI notes take the copied heads as peers, and the MIDI measures let go of the score.
    for (Pair& pair : pairs) {
        if (pair.copy) {
            if (auto* bar = CSystem::OfMeasure(pair.copy)) {
                MidiTimeSignature time;
                pair.midi->GetTimeSignature(time);
                CScore* scratchScore = pair.scratch->clipboard.GetScore();
                ly::IScoreDocument* document = scratchScore ? scratchScore->GetDocument() : nullptr;
                CEditTransaction scratchTransaction(document, nullptr,
                                                    scratchScore ? scratchScore->GetIdCounter() : nullptr);
                scratchTransaction.Begin(0);
                bar->SetTimeSignature(scratchTransaction, time.numerator, time.denominator);
                scratchTransaction.End();
            }
        }
        for (CMidiNote* note : WrittenNotes(*pair.midi)) {
            CNoteChunk* old = HeadOf(*note);
            CNoteChunk* copy = nullptr;
            if (old && pair.scratch) {
                auto it = pair.scratch->heads.find(old);
                if (it != pair.scratch->heads.end()) copy = it->second;
            } else if (!old && pair.copy) {
                copy = FindHeadAt(*pair.copy, WrittenTime(*note, *pair.midi, *pair.copy), note->GetVoice(),
                                  note->GetKey());
            }
            if (old) old->UnlinkMidiPeer();
            if (copy) {
                note->SetPeer(copy);
                note->SetVoice(copy->GetVoice());
            }
            // The builder writes voices 0 to 3 only: a note of no voice would be lost.
            if (note->GetVoice() < 0 || note->GetVoice() > 3) note->SetVoice(0);
        }
        pair.score->UnlinkMidiPeer();
    }

    // The notation again from the MIDI notes, with what the old notes had. The builder links a
    // measure to its MIDI measure when done; the link waits until the notation is complete.
    for (Pair& pair : pairs) pair.score->DeleteChunksOfTag(transaction, tags::kVertical, false);
    BuilderRecordScope builderRecord;
    MidiTiePairs ties;
    for (Pair& pair : pairs) {
        BuildScoreMeasureFromMidi(*pair.midi, *pair.score, transaction, kBuildNotes, 0, ties);
        pair.score->UnlinkMidiPeer();
        for (CMidiNote* note : WrittenNotes(*pair.midi))
            if (const BuiltScoreNotes made = FindBuiltScoreNotes(note); made.first)
                CopyNotePropertiesFromChunk(transaction, HeadOf(*note), *note, made);
    }

    // Ties from the MIDI tie links: made now when both ends are written, else kept for later.
    auto record = [&](CMidiNote* a, CMidiNote* b) {
        if (std::find(ties.begin(), ties.end(), std::make_pair(a, b)) == ties.end()) ties.emplace_back(a, b);
    };
    for (Pair& pair : pairs)
        for (CMidiNote* note : WrittenNotes(*pair.midi)) {
            const BuiltScoreNotes made = FindBuiltScoreNotes(note);
            CMidiNote* next = note->GetTiedNext();
            if (next && next->GetTiedPrev() == note && made.last) {
                const BuiltScoreNotes after = FindBuiltScoreNotes(next);
                if (!after.first)
                    record(note, next);
                else if (!made.last->GetTiedToNote() && !after.first->GetTiedFromNote())
                    made.last->CreateTie(transaction, after.first, false);
            }
            CMidiNote* previous = note->GetTiedPrev();
            if (previous && previous->GetTiedNext() == note && made.first &&
                !FindBuiltScoreNotes(previous).last)
                record(previous, note);
        }

    // The slices where the old ones stood, and their beams.
    for (Pair& pair : pairs)
        if (pair.copy) {
            pair.score->MapSliceTimes(transaction, pair.copy);
            pair.score->CopyVoicesFrom(transaction, pair.copy);
        }
    for (Pair& pair : pairs) pair.midi->SetPeer(pair.score);
    CreateScoreTiesFromPairs(transaction, ties);
    // A tie to or from a note of a measure left as it was goes to that note's own head.
    auto rewritten = [&](const CMidiNote* note) {
        return std::any_of(pairs.begin(), pairs.end(),
                           [&](const Pair& p) { return p.midi == note->GetMeasure(); });
    };
    for (const auto& [a, b] : ties) {
        CNoteChunk* from = FindBuiltScoreNotes(a).last;
        CNoteChunk* to = FindBuiltScoreNotes(b).first;
        if (!from && !rewritten(a)) from = HeadOf(*a);
        if (!to && !rewritten(b)) to = HeadOf(*b);
        if (!from || !to || from == to || (FindBuiltScoreNotes(a).last && FindBuiltScoreNotes(b).first))
            continue;
        if (!from->GetTiedToNote() && !to->GetTiedFromNote()) from->CreateTie(transaction, to, false);
    }

    // The MIDI again from the new notation.
    for (Pair& pair : pairs) DetachRenderedEvents(*pair.midi);
    ly::SetMidiSyncEnabled(true);
    for (Pair& pair : pairs) ly::GetScoreMidiRenderer().BuildMidiMeasureContents(*pair.score, *pair.midi);
    for (CStaff* staff : staves) staff->RefreshLongChunks();
}

void UpdateScoreFromMidiTrack(CMidiTrack& track, CEditTransaction& transaction) {
    if (!dynamic_cast<CStaff*>(track.GetStaffObject())) return;
    std::vector<CMidiMeasure*> measures;
    for (CMidiMeasure* m = track.GetFirstMeasure(); m; m = m->GetNext()) measures.push_back(m);
    UpdateScoreFromMidiMeasures(measures, transaction);
}

void UpdateScoreFromMidiPart(CMidiPart& part, CEditTransaction& transaction) {
    if (!part.GetPart()) return;
    for (int i = 0; i < part.GetTrackCount(); ++i)
        if (CMidiTrack* track = part.GetTrack(i)) UpdateScoreFromMidiTrack(*track, transaction);
}

void CollectTiedMeasures(const CMidiNote* note, std::vector<CMidiMeasure*>& measures) {
    std::sort(measures.begin(), measures.end(), PlaysBefore);
    if (!note) return;
    // Back to the head of the chain, then forwards through it; a damaged chain that loops ends
    // where it meets itself.
    std::unordered_set<const CMidiNote*> seen{note};
    const CMidiNote* head = note;
    while (const CMidiNote* previous = head->GetTiedPrev() ? head->GetTiedPrev() : head->GetChainPrev()) {
        if (!seen.insert(previous).second) break;
        head = previous;
    }
    seen.clear();
    for (const CMidiNote* n = head; n && seen.insert(n).second;
         n = n->GetTiedNext() ? n->GetTiedNext() : n->GetChainNext()) {
        CMidiMeasure* measure = n->GetMeasure();
        if (!measure || std::find(measures.begin(), measures.end(), measure) != measures.end()) continue;
        measures.insert(std::upper_bound(measures.begin(), measures.end(), measure, PlaysBefore), measure);
    }
}
