// The conversion of a MIDI document into a new score: part by part, track by track, measure by
// measure.
#include "midi/conversion/midi_conversion.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midifilereader.h"
#include "midi/model/midifilewriter.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "operations/edit_transaction.h"
#include "platform/progress.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/midi_instrument.h"
#include "score/part.h"
#include "score/rhythm_table.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "score/voicetable.h"
#include "symbols/clef.h"
#include "symbols/pitch.h"
#include "symbols/tempo_marks.h"

namespace {

CMidiConversion* g_current = nullptr;

// Layout parameters of a converted bar.
constexpr int kFirstBarIndent = 6705;
constexpr int kBarIndent = 2133;
constexpr int kBarParam3 = -1524;
constexpr int kBarParam0 = 304;
// The end barline of the last bar.
constexpr int kFinalBarline = 3;
// The percussion channel (the tenth).
constexpr int kPercussionChannel = 9;
constexpr unsigned kProgressText = 259;

bool Cancelled(const CProgressJob* job) { return job && job->IsCancelled(); }

// The bar position (0..0x8000) of a tick offset in a column, on the grid of 1/512 of a whole note.
std::int32_t BarPosition(const CMidiMeasure& measure, std::int32_t offset) {
    MidiTimeSignature signature;
    measure.GetTimeSignature(signature);
    const std::int64_t whole = std::int64_t(measure.GetBeatTicks()) * std::max(signature.denominator, 1);
    if (whole <= 0) return 0;
    const std::int64_t length = std::int64_t(measure.GetLength()) * 512 / whole;
    const std::int64_t at = std::int64_t(offset) * 512 / whole;
    return length > 0 ? std::int32_t(std::min<std::int64_t>(at * 0x8000 / length, 0x8000)) : 0;
}

}  // namespace

CMidiConversion::CMidiConversion(CMidi* midi) : midi_(midi) {
    g_current = this;
    InitMidiConversionTables();
}

CMidiConversion::~CMidiConversion() {
    ForgetBuiltScoreNotes();
    if (g_current == this) g_current = nullptr;
}

CMidiConversion* CMidiConversion::Current() { return g_current; }

bool CMidiConversion::ConvertToScore(CScore& score, CProgressJob* job) {
    if (!midi_) return false;
    std::uint32_t own = 1u << 30;
    std::uint32_t* counter = score.GetIdCounter();
    CEditTransaction transaction(score.GetDocument(), nullptr, counter ? counter : &own);
    transaction.SetTargetScore(&score);
    const int parts = midi_->GetPartCount();
    if (job) job->PushStage(parts);
    transaction.Begin(0);
    bool ok = true;
    for (int p = 0; p < parts && ok; ++p) {
        CPart* part = score.InsertPart(transaction, p);
        ok = part && ConvertMidiPart(*midi_->GetPart(p), *part, transaction, job);
        if (ok && measuresPerLine_ > 0) part->SetBarsPerLine(transaction, 0, INT_MAX, measuresPerLine_);
        if (job) job->Step(1);
    }
    transaction.End();
    if (job) job->PopStage();
    score.RenumberAllParts();
    return ok;
}

bool CMidiConversion::ConvertMidiPart(CMidiPart& midiPart, CPart& part, CEditTransaction& transaction,
                                      CProgressJob* job) {
    CSystemManager* grid = part.GetGrid();
    CScore* score = part.GetScore();
    if (!grid || !score) return false;
    if (job) job->PushStage(midiPart.GetTrackCount());

    // 1. Bars with the columns' time signatures; the first column's tempo is the score's.
    int index = 0;
    for (CMidiSystem* column = midiPart.GetFirstSystem(); column; column = column->GetNext(), ++index) {
        CSystem* bar = index == 0 ? grid->GetSystem(0) : grid->InsertSystem(transaction, index, false);
        if (!bar) {
            if (job) job->PopStage();
            return false;
        }
        bar->SetFavSysParam(transaction, 1, index == 0 ? kFirstBarIndent : kBarIndent);
        bar->SetFavSysParam(transaction, 3, kBarParam3);
        bar->SetFavSysParam(transaction, 0, kBarParam0);
        bar->Resize(transaction, bar->GetNominalWidth());
        bar->SetTimeSignature(transaction, column->GetNumerator(), column->GetDenominator());
        if (index == 0)
            if (auto* tempo = dynamic_cast<CMidiTempo*>(midi_->FindTempoAt(column->GetStartTick() + 1));
                tempo && tempo->GetBpm() > 0)
                // The file's rate counts quarters whatever the time signature: so does the score's.
                score->SetDefaultTempo(transaction, 4, 0, tempo->GetBpm());
    }

    // 2. The final barline.
    if (CSystem* last = grid->GetSystem(grid->GetSystemCount() - 1))
        if (CBarlineChunk* end = last->GetEndBarline()) end->ChangeParam(transaction, 0, kFinalBarline);

    // 3. A staff per track after the conductor track. The staves' ties and beams are refreshed
    // once, when every track is in, not at every note.
    struct Holds {
        CSystemManager* grid;
        bool* deferring;
        std::vector<CStaff*> staves;
        ~Holds() { Release(); }
        void Release() {
            for (CStaff* s : staves) s->HoldLongChunkRefresh(false);
            staves.clear();
            if (!*deferring) return;
            *deferring = false;
            for (int b = 0; b < grid->GetSystemCount(); ++b)
                if (CSystem* bar = grid->GetSystem(b)) bar->FocusRetiming(nullptr);
        }
        void Add(CStaff* s) {
            s->HoldLongChunkRefresh(true);
            staves.push_back(s);
        }
    } holds{grid, &deferRetiming_};
    // The bars are retimed whole once every track is in (each track's build touches only its
    // own staff).
    deferRetiming_ = true;
    int staffIndex = 0;
    for (int t = 0; t < midiPart.GetTrackCount(); ++t) {
        CMidiTrack* track = midiPart.GetTrack(t);
        if (!track || track->IsConductor()) continue;
        CStaff* staff = staffIndex == 0
                            ? grid->GetStaff(0)
                            : grid->InsertStaffAt(transaction, CStaff::kNormal, grid->GetStaffCount());
        ++staffIndex;
        if (staff) holds.Add(staff);
        if (!staff || !ConvertMidiTrack(*track, *staff, transaction, job)) {
            if (job) job->PopStage();
            return false;
        }
        if (job) job->Step(1);
    }

    holds.Release();

    // 4. Tempo marks from the conductor track, on the first staff (or the first shown one below).
    CMidiTrack* conductor = midiPart.GetTrackCount() > 0 ? midiPart.GetTrack(0) : nullptr;
    if (conductor && conductor->IsConductor() && grid->GetStaffCount() > 0) {
        int bar = 0;
        for (CMidiMeasure* m = conductor->GetFirstMeasure(); m; m = m->GetNext(), ++bar) {
            CSystem* system = grid->GetSystem(bar);
            CMeasure* measure = system ? system->GetMeasure(0) : nullptr;
            if (measure && !measure->IsShown()) measure = measure->GetMeasureBelow(true);
            if (!measure) continue;
            for (CMidiTrackEvent* e : m->GetEvents()) {
                auto* tempo = dynamic_cast<CMidiTempo*>(e);
                if (!tempo || !e->IsMeta(kMetaTempo)) continue;
                CTempoMarkChunk* mark =
                    InsertTempoMarkChunk(transaction, *measure, BarPosition(*m, e->GetWrittenOffset()),
                                         transaction.NextObjectId());
                if (mark) mark->SetTempo(4, 0, tempo->GetBpm(), true);
            }
        }
    }

    // 5. Laid out again.
    part.Reformat();
    if (job) job->PopStage();
    return true;
}

bool CMidiConversion::ConvertMidiTrack(CMidiTrack& track, CStaff& staff, CEditTransaction& transaction,
                                       CProgressJob* job) {
    CScore* score = staff.GetScore();
    ly::IScoreDocument* document = staff.GetDocument();
    if (job) job->PushStage(track.GetMeasureCount());
    ForgetBuiltScoreNotes();

    // 1. Instrument: a template of the voice table, the percussion set, or the track's own.
    int transposition = 0;
    if (CMidiInstrument* instrument = track.GetDefaultInstrument()) {
        const std::string name = track.GetName();
        const int program = instrument->GetEffectiveProgram();
        int entry = -1;
        if (score) {
            entry = score->GetVoiceTable().FindByKeyAndName(program, name);
            if (entry < 0) entry = score->GetVoiceTable().FindByKey(program);
        }
        if (instrument->GetChannel() == kPercussionChannel) {
            staff.SetNameAndAbbreviation(transaction, name, name);
            for (int v = 0; v < 4; ++v)
                if (CMidiInstrument* voice = staff.GetVoiceInstrument(v, document)) {
                    voice->SetChannel(kPercussionChannel);
                    voice->SetLocked(true);
                }
        } else if (entry < 0) {
            staff.SetNameAndAbbreviation(transaction, name, name);
            for (int v = 0; v < 4; ++v) {
                staff.SetVoiceInstrument(transaction, v, program);
                if (CMidiInstrument* voice = staff.GetVoiceInstrument(v, document))
                    voice->SetChannel(instrument->GetChannel());
            }
        } else {
            staff.SetTemplate(transaction, entry);
            transposition = score->GetVoiceTable().entries[entry].transpose;
        }
    }

    // 2. Clef by the mean key of the notes: treble from middle C up, else (or without notes) bass.
    std::int64_t sum = 0;
    std::int32_t count = 0;
    for (CMidiMeasure* m = track.GetFirstMeasure(); m; m = m->GetNext()) m->SumNoteKeys(sum, count);
    const bool treble = count > 0 && sum >= std::int64_t(60) * count;
    CSystemManager* grid = staff.GetPart() ? staff.GetPart()->GetGrid() : nullptr;
    const int row = grid ? grid->IndexOfStaff(&staff) : -1;
    auto scoreMeasure = [&](int bar) -> CMeasure* {
        CSystem* system = grid && row >= 0 ? grid->GetSystem(bar) : nullptr;
        return system ? system->GetMeasure(row) : nullptr;
    };
    if (CMeasure* first = scoreMeasure(0))
        first->SetStartClefKind(transaction, treble ? CClefChunk::kTreble : CClefChunk::kBass);

    // 3. Voices for every measure.
    const int maxVoice = std::clamp(maxVoice_, 0, 3);
    for (CMidiMeasure* m = track.GetFirstMeasure(); m; m = m->GetNext())
        AssignMidiVoices(*m, maxVoice, &leftOutNotes_);

    // 4. The measures. The key signatures are looked up through an index while the MIDI is not
    // the new score's own (the build then leaves the MIDI measures as they are, bar sorting).
    MidiKeySignatureIndex keyIndex;
    CMidi* midi = track.GetMidi();
    MidiKeySignatureIndex* keys = midi && score && midi->GetScore() == score ? nullptr : &keyIndex;
    MidiTiePairs pairs;
    int bar = 0;
    for (CMidiMeasure* m = track.GetFirstMeasure(); m; m = m->GetNext(), ++bar) {
        if (Cancelled(job)) {
            if (job) job->PopStage();
            return false;
        }
        if (CMeasure* measure = scoreMeasure(bar)) {
            // The build touches this measure only: the bar's other staves keep their times.
            struct Focus {
                CSystem* bar;
                bool deferred;
                ~Focus() {
                    if (bar && !deferred) bar->FocusRetiming(nullptr);
                }
            } focus{grid ? grid->GetSystem(bar) : nullptr, deferRetiming_};
            if (focus.bar) focus.bar->FocusRetiming(measure);
            BuildScoreMeasureFromMidi(*m, *measure, transaction, kBuildAll, transposition, pairs, keys);
            keyIndex.Forget(*m);
        }
        // Nothing takes the new score's build back: a long file must not pile up operations.
        transaction.Checkpoint();
        if (job) job->Step(1);
    }

    // 5. Ties across bar lines.
    CreateScoreTiesFromPairs(transaction, pairs);
    ForgetBuiltScoreNotes();
    if (job) job->PopStage();
    return true;
}

bool ConvertMidiToScore(CMidiConversion& context, CScore& score) {
    // The score keeps no subtitle of its own: the title is the one string to clear.
    score.SetTitle(std::string());
    CProgressJob job(
        [&context, &score](CProgressJob* self, void*) {
            self->SetTextById(kProgressText);
            return context.ConvertToScore(score, self) ? 1 : 0;
        },
        nullptr);
    return job.Run() != 0;
}

void InitMidiConversionTables() {
    // Both tables are built in; a look at each keeps their users honest.
    (void)ly::SpellMidiKey(60, 0, 0);
    (void)ly::FindRhythmTableEntry(4, 4);
}

void SplitFormat0ForConversion(CMidi& midi, bool byChannel) { midi.SplitFormat0ByChannel(byChannel); }

void PrepareMidiForConversion(CMidi& midi, const MidiQuantizeOptions& options) {
    CMidiQuantizer quantizer;
    quantizer.m_bTuplets = options.tuplets;
    quantizer.m_nTolerance =
        std::max<std::int32_t>(1, std::min(options.noteOnGrid, options.durationGrid) / 3);
    quantizer.m_nMode = options.lengthMode;
    if (options.lengths)
        quantizer.QuantizeAllParts(midi, options.noteOnGrid, options.durationGrid);
    else
        quantizer.QuantizeStartsAndEndsAllParts(midi, options.noteOnGrid, options.durationGrid);
    if (options.oneVoice) quantizer.PrepareParts(midi, true);
    SplitFormat0ForConversion(midi, options.byChannel);
}

// ---------------------------------------------------------------- working copy

CMidiWorkingCopy::CMidiWorkingCopy()
    : instruments_(std::make_unique<CMidiInstrumentList>(this)), midi_(std::make_unique<CMidi>()) {
    midi_->SetDocument(this);
}

CMidiWorkingCopy::~CMidiWorkingCopy() {
    midi_->RemoveAllParts();
    instruments_->Clear();
}

ly::IPathObject* CMidiWorkingCopy::GetEditMidi() { return midi_.get(); }

std::unique_ptr<CMidiWorkingCopy> CMidiWorkingCopy::Make(CMidi& source) {
    CMidiFileWriter writer(&source);
    if (!writer.Build(true)) return nullptr;
    const std::vector<std::uint8_t> bytes = writer.GetBytes();
    auto copy = std::make_unique<CMidiWorkingCopy>();
    CMidiFileReader reader(static_cast<std::int32_t>(bytes.size()), bytes.data());
    // The source was read within the reader's limits; its copy may be as large.
    reader.SetLimits(std::int64_t(1) << 40, std::int64_t(1) << 40);
    if (!reader.Read(copy->midi_.get())) return nullptr;
    copy->midi_->SetFileFormat(source.GetFileFormat());
    return copy;
}
