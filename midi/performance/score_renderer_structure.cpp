// The MIDI tree of a score: one MIDI part per part, one column per bar, one track per normal
// staff and one MIDI measure per measure, built whole when a score is linked and kept in step as
// parts, bars, staves and measures come and go.
#include <algorithm>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/trackevent.h"
#include "midi/performance/score_renderer.h"
#include "score/controlchange.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "score/tempochange.h"
#include "symbols/duration.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace ly {

namespace {

constexpr int kSharpsKind = 128;
constexpr int kFlatsKind = 32;
constexpr std::int32_t kPanController = 10;
constexpr std::int32_t kVolumeController = 7;

// The signed key of a key signature: sharps count up, flats down, anything else is C.
int SignedKey(const IKeySignatureChunk& key) {
    const int count = key.GetKeyCount();
    switch (key.GetKeyKind()) {
        case kSharpsKind:
            return count;
        case kFlatsKind:
            return -count;
        default:
            return 0;
    }
}

// The measures of TRACK in columns before COLUMN (where a measure for COLUMN goes in the chain).
int MeasuresBefore(const CMidiTrack& track, const CMidiSystem& column) {
    int index = 0;
    for (CMidiMeasure* m = track.GetFirstMeasure(); m; m = m->GetNext()) {
        if (!m->GetSystem() || m->GetSystem()->GetIndex() >= column.GetIndex()) break;
        ++index;
    }
    return index;
}

// The program changes a track keeps for its instruments stand in its first measure: when that
// measure goes or another comes before it, they move from FROM to TO.
void MoveAutomaticProgramChanges(CMidiMeasure& from, CMidiMeasure& to) {
    std::vector<CMidiTrackEvent*> moving;
    for (CMidiTrackEvent* e : from.GetEvents())
        if (auto* pc = dynamic_cast<CMidiProgramChange*>(e); pc && pc->HasInstrumentProgramFlag())
            moving.push_back(e);
    for (CMidiTrackEvent* e : moving) {
        e->DetachFromMeasure(&from, false);
        to.AddEvent(e);
    }
}

// A track's first measure that goes hands its instrument program changes to the next one.
void HandOverProgramChanges(CMidiMeasure& leaving) {
    CMidiTrack* track = leaving.GetTrack();
    if (track && track->GetFirstMeasure() == &leaving && leaving.GetNext())
        MoveAutomaticProgramChanges(leaving, *leaving.GetNext());
}

// The spanning symbols anchored in MEASURE collect their notes again (the notes of the measures
// built so far).
void CreateLongChunkGroups(CMeasure& measure) {
    auto* staff = dynamic_cast<CStaff*>(measure.GetStaff());
    if (!staff) return;
    for (CScoreObject* object : std::vector<CScoreObject*>(staff->GetLongChunks())) {
        auto* data = dynamic_cast<ILongChunkData*>(object);
        if (!data) continue;
        CMeasureChunk* start = data->GetStartAnchor();
        CMeasureChunk* end = data->GetEndAnchor();
        if ((start && start->GetMeasure() == &measure) || (end && end->GetMeasure() == &measure))
            data->RefreshMidi();
    }
}

// The MIDI time signature of a bar: its time signature's fraction (a missing denominator is the
// numerator), 4/4 without one or without a usable denominator.
MidiTimeSignature BarSignature(CSystem& bar) {
    TimeSignatureValue value;
    std::int32_t numerator = 4, denominator = 4;
    if (bar.GetTimeSignature(value)) {
        numerator = value.numerator;
        denominator = value.denominator;
    }
    if (denominator < 1) denominator = numerator;
    if (denominator < 1) numerator = denominator = 4;
    MidiTimeSignature signature;
    signature.numerator = numerator;
    signature.denominator = denominator;
    signature.clocks = 120;
    signature.thirtySeconds = 8;
    return signature;
}

// COLUMN plays its bar's signature, with an event where that differs from the previous column's.
bool PlaysItsBar(CMidiSystem& column, CSystem& bar) {
    const MidiTimeSignature signature = BarSignature(bar);
    const CMidiSystem* prev = column.GetPrev();
    const bool begins = !prev || !(prev->GetTimeSignature() == signature);
    return column.GetTimeSignature() == signature && (column.FindTimeSignatureEvent() != nullptr) == begins;
}

}  // namespace

// ---------------------------------------------------------------- the whole tree

// A chord's articulation block and fermata make their performance groups again (through the
// chord, which asks the performance side for them); a fermata group that exists renders again.
void CScoreMidiRenderer::ApplyChordGroups(CDurationChunk& voice) {
    if (auto* stem = dynamic_cast<CStemChunk*>(&voice)) {
        const StemArticulations& marks = stem->GetArticulations();
        bool any = false;
        for (int field = StemArticulations::kStaccato; field <= StemArticulations::kSforzato; ++field)
            any = any || (field != StemArticulations::kBowing && marks.Placement(field) != 0);
        if (any) stem->SetArticulations(StemArticulations(marks));
    }
    if (voice.GetFermata() == 0) return;
    if (IMidiPerformanceGroup* fermata = voice.GetMidiFermata())
        fermata->Invalidate();
    else
        voice.SetParam(CDurationChunk::kParamFermata, voice.GetFermata());
}

bool CScoreMidiRenderer::BuildMidiTree(CScore& score, CMidi& midi) {
    midi.RemoveAllParts();
    if (CMidiTempo* tempo = midi.GetTempoEvent()) tempo->SetBpm(score.GetDefaultQuarterBpm());
    bool ok = score.GetPartCount() > 0;
    for (int i = 0; ok && i < score.GetPartCount(); ++i) {
        CPart* part = score.GetPart(i);
        if (!part) {
            ok = false;
            break;
        }
        auto* midiPart = new CMidiPart(std::int32_t(part->GetObjectId()), &midi);
        if (!midi.InsertPart(i, midiPart)) {
            delete midiPart;
            ok = false;
            break;
        }
        ok = BuildMidiPartFromScorePart(*part, *midiPart);
    }
    if (!ok) {
        midi.RemoveAllParts();
        return false;
    }
    // The score's drum-track part plays the automatic drum track when its styles load.
    CPart* drums = score.GetCurrentPart();
    if (drums && score.GetDrumTrack().LoadStyles())
        midi.SetDrumTrackPart(dynamic_cast<CMidiPart*>(drums->GetPeer()));
    midi.RebuildTempoEvent();
    return true;
}

void CScoreMidiRenderer::BuildMidiFromScore(CScore* score, CMidi* midi) {
    if (score && midi) BuildMidiTree(*score, *midi);
}

CMidiPart* CScoreMidiRenderer::CreateMidiPartForScorePart(CPart& part, CMidi& midi) {
    CScore* score = part.GetScore();
    const int index = score ? score->IndexOfPart(&part) : -1;
    if (index < 0 || index > midi.GetPartCount()) return nullptr;
    auto* midiPart = new CMidiPart(std::int32_t(part.GetObjectId()), &midi);
    if (!midi.InsertPart(index, midiPart)) {
        delete midiPart;
        return nullptr;
    }
    if (!BuildMidiPartFromScorePart(part, *midiPart)) {
        midi.RemovePart(midiPart, true);
        return nullptr;
    }
    // A part that comes back (undoing its removal) plays the drum track again when it did.
    if (score->GetCurrentPart() == &part && score->GetDrumTrack().LoadStyles())
        midi.SetDrumTrackPart(midiPart);
    midi.RebuildTempoEvent();
    return midiPart;
}

bool CScoreMidiRenderer::BuildMidiPartFromScorePart(CPart& part, CMidiPart& midiPart) {
    CSystemManager* grid = part.GetGrid();
    if (!grid) return false;
    midiPart.Reset();
    midiPart.SetPeer(&part);
    for (int b = 0; b < grid->GetSystemCount(); ++b) {
        CSystem* bar = grid->GetSystem(b);
        if (!bar) return false;
        CMidiSystem* column = midiPart.InsertSystem(std::int32_t(bar->GetObjectId()), b, false);
        column->SetPeer(bar);
    }
    for (CStaff* staff : grid->GetStaves()) {
        if (!staff || staff->GetOssiaKind() != CStaff::kNormal) continue;
        auto* track = new CMidiTrack(std::int32_t(staff->GetObjectId()), &midiPart, false);
        midiPart.AppendTrack(track);
        if (!BuildMidiTrackFromStaff(*staff, *track)) return false;
    }
    return true;
}

CMidiSystem* CScoreMidiRenderer::CreateMidiSystemForScoreSystem(CSystem& system, CMidiPart& midiPart) {
    CSystemManager* grid = system.GetGrid();
    const int index = grid ? grid->IndexOfSystem(&system) : CSystemManager::kNotFound;
    if (index == CSystemManager::kNotFound || index > midiPart.GetSystemCount()) return nullptr;
    CMidiSystem* column = midiPart.InsertSystem(std::int32_t(system.GetObjectId()), index, false);
    column->SetPeer(&system);
    UpdateMidiSystemTimeSignature(system, *column);
    // A bar made with its measures has them rendered here; one with empty slots gets them as its
    // measures attach.
    for (CMeasure* measure : system.GetMeasures())
        if (measure && !measure->GetPeer()) CreateMidiMeasure(*measure, *column);
    return column;
}

CMidiTrack* CScoreMidiRenderer::CreateMidiTrackForStaff(CStaff& staff, CMidiPart& midiPart) {
    // Ossia staves are not played.
    if (staff.GetOssiaKind() != CStaff::kNormal) return nullptr;
    CSystemManager* grid = staff.GetGrid();
    const int normal = grid ? grid->IndexAmongNormalStaves(&staff) : CSystemManager::kNotFound;
    if (normal == CSystemManager::kNotFound) return nullptr;
    auto* track = new CMidiTrack(std::int32_t(staff.GetObjectId()), &midiPart, false);
    midiPart.InsertTrack(normal + 1, track);
    if (!BuildMidiTrackFromStaff(staff, *track)) {
        midiPart.RemoveTrack(track, true);
        return nullptr;
    }
    return track;
}

bool CScoreMidiRenderer::BuildMidiTrackFromStaff(CStaff& staff, CMidiTrack& track) {
    CMidiPart* midiPart = track.GetPart();
    if (!midiPart) return false;
    CMidi* midi = midiPart->GetMidi();
    track.SetPeer(&staff);
    std::vector<std::pair<CMeasure*, CMidiMeasure*>> built;
    const std::vector<CMeasure*>& measures = staff.GetMeasures();
    for (std::size_t i = 0; i < measures.size(); ++i) {
        CMeasure* measure = measures[i];
        if (!measure) continue;
        CMidiSystem* column = midiPart->GetSystemAt(int(i));
        auto* bar = dynamic_cast<CSystem*>(measure->GetBar());
        if (!column || !bar) return false;
        auto* midiMeasure = new CMidiMeasure(std::int32_t(measure->GetObjectId()));
        if (!track.AppendMeasure(midiMeasure, column)) {
            delete midiMeasure;
            return false;
        }
        column->SetPeer(bar);
        midiMeasure->SetPeer(measure);
        UpdateMidiSystemTimeSignature(*bar, *column);
        built.emplace_back(measure, midiMeasure);
    }
    for (CMidiSystem* column = midiPart->GetSystemAt(int(measures.size())); column;
         column = column->GetNext())
        if (!column->GetMeasure(&track))
            track.AppendMeasure(new CMidiMeasure(midi ? midi->NextObjectId() : 0), column);
    for (auto& [measure, midiMeasure] : built) BuildMidiMeasureContents(*measure, *midiMeasure);
    staff.NotifyLongChunks();
    midiPart->FlushUpdates(true);
    if (CMidiSystem* last = midiPart->GetLastSystem()) track.PlaceEndOfTrack(last->GetEndTick());
    return true;
}

CMidiMeasure* CScoreMidiRenderer::CreateMidiMeasure(CMeasure& measure, CMidiSystem& column) {
    auto* staff = dynamic_cast<CStaff*>(measure.GetStaff());
    auto* track = staff ? dynamic_cast<CMidiTrack*>(staff->GetMidiTrack()) : nullptr;
    CMidiPart* midiPart = column.GetMidiPart();
    if (!track || !midiPart || track->GetPart() != midiPart || midiPart->GetColumnIndex(&column) < 0)
        return nullptr;
    // The cell holds one measure: a stand-in made for a bar without this staff's measure goes.
    if (CMidiMeasure* old = column.GetMeasure(track)) {
        if (old->GetPeer() == &measure) return old;
        track->RemoveMeasure(old, false, true);
    }
    auto* midiMeasure = new CMidiMeasure(std::int32_t(measure.GetObjectId()));
    if (!track->InsertMeasure(MeasuresBefore(*track, column), midiMeasure, &column)) {
        delete midiMeasure;
        return nullptr;
    }
    midiMeasure->SetPeer(&measure);
    if (track->GetFirstMeasure() == midiMeasure && midiMeasure->GetNext())
        MoveAutomaticProgramChanges(*midiMeasure->GetNext(), *midiMeasure);
    BuildMidiMeasureContents(measure, *midiMeasure);
    return midiMeasure;
}

bool CScoreMidiRenderer::BuildMidiMeasureContents(CMeasure& measure, CMidiMeasure& midiMeasure) {
    auto* bar = dynamic_cast<CSystem*>(measure.GetBar());
    CMidiSystem* column = midiMeasure.GetSystem();
    // The column's time signature, bar count and own-length switch come from the bar.
    if (bar && column) UpdateMidiSystemTimeSignature(*bar, *column);
    UpdateMidiKeySignature(measure, midiMeasure);
    midiMeasure.StoreRepeatLast(measure.IsRepeatLast());
    const ChunkList chunks = measure.GetChunks();
    for (CMeasureChunk* chunk : chunks) {
        if (measure.IndexOf(chunk) < 0) continue;
        auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
        if (!slice) {
            BuildMidiFromChunk(*chunk, midiMeasure, nullptr);
            continue;
        }
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            CDurationChunk* voice = slice->GetVoiceChunk(slot);
            if (!voice) continue;
            if (auto* stem = dynamic_cast<CStemChunk*>(voice))
                for (CNoteChunk* head : std::vector<CNoteChunk*>(stem->GetNotes()))
                    BuildMidiNote(head, &midiMeasure, nullptr);
            // A chord or rest renders to no event of its own, only to its groups.
            ApplyChordGroups(*voice);
        }
        BuildMidiFromChunk(*slice, midiMeasure, nullptr);
    }
    CreateLongChunkGroups(measure);
    if (CMidiPart* midiPart = midiMeasure.GetPart()) midiPart->FlushUpdates(true);
    return true;
}

void CScoreMidiRenderer::UpdateMidiSystemTimeSignature(CSystem& system, CMidiSystem& column) {
    const MidiTimeSignature signature = BarSignature(system);
    // A column that holds the signature already (with its event, or after one of the same) keeps
    // it: setting it again would walk every following column.
    CMidiSystem* prev = column.GetPrev();
    const bool held = column.GetTimeSignature() == signature &&
                      (column.FindTimeSignatureEvent() || (prev && prev->GetTimeSignature() == signature));
    if (!held) column.SetTimeSignatureFromHere(signature);
    // A signature event that repeats the previous column's goes, as a fresh build makes none.
    if (CMidiTimeSignature* event = column.FindTimeSignatureEvent();
        event && prev && prev->GetTimeSignature() == signature && event->GetMeasure())
        event->DetachFromMeasure(event->GetMeasure(), true);
    const std::int32_t count = std::max(system.GetMultiRestCount(), 1);
    if (column.GetBarCount() != count) column.SetBarCount(count);
    column.SetOwnTimeSignature(system.GetMidiFlag() != 0);
}

void CScoreMidiRenderer::UpdateBarTimeSignature(CSystem& system, CMidiSystem& column) {
    const MidiTimeSignature was = column.GetTimeSignature();
    const bool hadEvent = column.FindTimeSignatureEvent() != nullptr;
    UpdateMidiSystemTimeSignature(system, column);
    // A column that kept its signature and event touched no other.
    if (column.GetTimeSignature() == was && (column.FindTimeSignatureEvent() != nullptr) == hadEvent) return;
    // A signature runs on to the next column with an event, and a bar that begins one equal to the
    // signature before it has none: the columns after this one play their own bars' signatures
    // again, up to one that does so with its own event.
    for (CMidiSystem* next = column.GetNext(); next; next = next->GetNext()) {
        auto* bar = dynamic_cast<CSystem*>(next->GetSystemObject());
        if (!bar) break;
        if (PlaysItsBar(*next, *bar)) {
            if (next->FindTimeSignatureEvent()) break;
            continue;
        }
        UpdateMidiSystemTimeSignature(*bar, *next);
    }
}

void CScoreMidiRenderer::UpdateMidiKeySignature(CMeasure& measure, CMidiMeasure& midiMeasure) {
    if (auto* key = measure.GetKeySignature()) midiMeasure.SetKeySignature(SignedKey(*key), 0);
    // The next measure's own event may now repeat this key (a fresh build makes none there).
    CMidiMeasure* next = midiMeasure.GetNext();
    auto* nextMeasure = next ? dynamic_cast<CMeasure*>(next->GetPeer()) : nullptr;
    if (auto* key = nextMeasure ? nextMeasure->GetKeySignature() : nullptr)
        next->SetKeySignature(SignedKey(*key), 0);
}

bool CScoreMidiRenderer::IsControllerTag(std::uint32_t tag) {
    return tag == tags::kControlEvent || tag == tags::kDynamics || tag == tags::kPedal ||
           tag == tags::kPedalStep;
}

// ---------------------------------------------------------------- the score model's builder

bool CScoreMidiRenderer::IsTrackEvent(CMidiSyncObject* peer) const {
    return dynamic_cast<CMidiTrackEvent*>(peer) != nullptr;
}

void CScoreMidiRenderer::MoveEventToMeasure(CMidiSyncObject* event, CMidiSyncObject* midiMeasure) {
    auto* e = dynamic_cast<CMidiTrackEvent*>(event);
    auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure);
    if (!e || !m) return;
    if (CMidiMeasure* from = e->GetMeasure()) {
        if (from == m) return;
        e->DetachFromMeasure(from, false);
    }
    m->AddEvent(e);
}

void CScoreMidiRenderer::TakeEventOut(CMidiSyncObject* event, CMidiSyncObject*, bool destroy) {
    auto* e = dynamic_cast<CMidiTrackEvent*>(event);
    if (e && e->GetMeasure()) e->DetachFromMeasure(e->GetMeasure(), destroy);
}

void CScoreMidiRenderer::BuildMidiFromChunk(CMeasureChunk* chunk, CMidiSyncObject* midiMeasure) {
    auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure);
    if (chunk && m) BuildMidiFromChunk(*chunk, *m, nullptr);
}

void CScoreMidiRenderer::RemoveChunkControlEvents(CMeasureChunk* chunk, bool flag) {
    if (!chunk || !IsControllerTag(chunk->GetTypeTag())) return;
    auto* source = dynamic_cast<IControlChange*>(chunk);
    if (!source) return;
    // The events stay listed by the chunk, so that attaching it again brings them back.
    const std::vector<IControlSourceEvent*> events = source->GetEvents();
    for (IControlSourceEvent* listed : events) {
        auto* e = dynamic_cast<CMidiTrackEvent*>(listed);
        if (e && e->GetMeasure()) e->DetachFromMeasure(e->GetMeasure(), flag);
    }
}

void CScoreMidiRenderer::CreateMidiMeasureForScoreMeasure(CMeasure* measure, CMidiSyncObject* midiSystem) {
    auto* column = dynamic_cast<CMidiSystem*>(midiSystem);
    if (measure && column) CreateMidiMeasure(*measure, *column);
}

void CScoreMidiRenderer::RemoveMidiMeasure(CMeasure* measure) {
    auto* midiMeasure = measure ? dynamic_cast<CMidiMeasure*>(measure->GetPeer()) : nullptr;
    if (!midiMeasure) return;
    if (CMidiTrack* track = midiMeasure->GetTrack()) {
        HandOverProgramChanges(*midiMeasure);
        track->RemoveMeasure(midiMeasure, false, true);
    } else
        delete midiMeasure;
}

void CScoreMidiRenderer::UpdateTempoEventFromSource(CMidiSyncObject* event) {
    auto* tempo = dynamic_cast<CMidiTempo*>(event);
    auto* source = tempo ? dynamic_cast<ITempoChange*>(tempo->GetPeer()) : nullptr;
    if (source && tempo->GetMeasure()) BuildTempoEvent(*source, *tempo->GetMeasure(), tempo);
}

void CScoreMidiRenderer::MarkMeasureChanged(CMidiSyncObject* midiMeasure) {
    if (auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure)) m->MarkChanged(false);
}

void CScoreMidiRenderer::SetMeasureRepeat(CMidiSyncObject* midiMeasure, bool on) {
    if (auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure)) m->StoreRepeatLast(on);
}

void CScoreMidiRenderer::RemoveMeasureEvents(CEditTransaction& transaction, CMidiSyncObject* midiMeasure) {
    if (auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure)) m->RemoveEvents(transaction);
}

void CScoreMidiRenderer::FlushMeasureUpdates(CMidiSyncObject* midiMeasure) {
    if (auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure)) m->FlushUpdates(true);
}

void CScoreMidiRenderer::SetOwnTimeSignature(CMidiSyncObject* midiSystem, bool on) {
    if (auto* column = dynamic_cast<CMidiSystem*>(midiSystem)) column->SetOwnTimeSignature(on);
}

void CScoreMidiRenderer::SetBarCount(CMidiSyncObject* midiSystem, std::int32_t count) {
    if (auto* column = dynamic_cast<CMidiSystem*>(midiSystem)) column->SetBarCount(count);
}

void CScoreMidiRenderer::MoveFirstTrackEvents(CMidiSyncObject* fromColumn, CMidiSyncObject* toColumn) {
    auto* from = dynamic_cast<CMidiSystem*>(fromColumn);
    auto* to = dynamic_cast<CMidiSystem*>(toColumn);
    if (from && to && from != to) from->MoveFirstTrackEventsTo(to);
}

bool CScoreMidiRenderer::GetPortLevels(CMidiSyncObject* midi, std::uint16_t levels[2][32]) {
    auto* m = dynamic_cast<CMidi*>(midi);
    if (!m) return false;
    for (int port = 0; port < CMidi::kPortCount; ++port) {
        levels[0][port] = std::uint16_t(m->GetPortVolume(port));
        levels[1][port] = std::uint16_t(m->GetPortVolume2(port));
    }
    return true;
}

bool CScoreMidiRenderer::GetDrumLevels(CPart* part, std::int32_t& pan, std::int32_t& volume) {
    auto* midiPart = part ? dynamic_cast<CMidiPart*>(part->GetPeer()) : nullptr;
    CMidiTrack* drums = midiPart ? midiPart->GetDrumTrack() : nullptr;
    CMidiMeasure* first = drums ? drums->GetFirstMeasure() : nullptr;
    if (!first) return false;
    // The drum track's first measure holds its pan and volume controllers, 14-bit values of which
    // the file keeps the high seven bits.
    auto value = [first](std::int32_t number, std::int32_t& out) {
        if (auto* e =
                dynamic_cast<CMidiControlEvent*>(first->FindNextOfKind(nullptr, kStatusController, number)))
            out = (e->GetValue() >> 7) & 0x7F;
    };
    value(kPanController, pan);
    value(kVolumeController, volume);
    return true;
}

// ---------------------------------------------------------------- peers made by the score

void CScoreMidiRenderer::CreateMidiPartForScorePart(CPart* part, CMidiSyncObject* midi) {
    auto* m = dynamic_cast<CMidi*>(midi);
    if (part && m && !part->GetPeer()) CreateMidiPartForScorePart(*part, *m);
}

void CScoreMidiRenderer::CreateMidiSystemForScoreSystem(CSystem* bar, CMidiSyncObject* midiPart) {
    auto* p = dynamic_cast<CMidiPart*>(midiPart);
    if (bar && p && !bar->GetPeer()) CreateMidiSystemForScoreSystem(*bar, *p);
}

void CScoreMidiRenderer::CreateMidiTrackForStaff(CStaff* staff, CMidiSyncObject* midiPart) {
    auto* p = dynamic_cast<CMidiPart*>(midiPart);
    if (staff && p && !staff->GetPeer()) CreateMidiTrackForStaff(*staff, *p);
}

void CScoreMidiRenderer::RemoveMidiSystem(CSystem* bar) {
    auto* column = bar ? dynamic_cast<CMidiSystem*>(bar->GetPeer()) : nullptr;
    CMidiPart* midiPart = column ? column->GetMidiPart() : nullptr;
    if (!midiPart) return;
    for (int t = 0; t < midiPart->GetTrackCount(); ++t)
        if (CMidiMeasure* m = column->GetMeasure(midiPart->GetTrack(t))) HandOverProgramChanges(*m);
    CMidiSystem* next = column->GetNext();
    midiPart->RemoveSystem(column, true);
    delete column;
    // The document's tempo event went with a first column: the new first one takes it.
    if (CMidi* midi = midiPart->GetMidi()) midi->RebuildTempoEvent();
    // The column after it may now begin its bar's signature (the first column always does).
    if (auto* nextBar = next ? dynamic_cast<CSystem*>(next->GetSystemObject()) : nullptr)
        UpdateBarTimeSignature(*nextBar, *next);
}

// ---------------------------------------------------------------- installation

CScoreMidiRenderer& GetScoreMidiRenderer() {
    static CScoreMidiRenderer renderer;
    return renderer;
}

void InstallScoreMidiRenderer() {
    CScoreMidiRenderer& renderer = GetScoreMidiRenderer();
    SetService<ScoreMidiBuilderService>(&renderer);
    SetService<ScoreMidiPerformanceService>(&renderer);
    SetService<MidiRendererService>(&renderer);
}

}  // namespace ly
