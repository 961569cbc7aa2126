/*
 * Makes the score's symbols and installs the makers as application services. There are two ways to
 * a symbol: CreateSymbolObject builds a bare object from a type tag and an id, while
 * NewSymbolFactory inserts symbols into a bar, measure or slice through the caller's transaction.
 * The factory holds no data, so one shared instance serves every caller. Its notes and rests need
 * an existing slice, which InsertSlice can supply.
 */
#include "symbols/register.h"

#include "operations/edit_transaction.h"
#include "score/midichunks.h"
#include "score/objectfactory.h"
#include "score/symbol_seams.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/beam.h"
#include "symbols/clef.h"
#include "symbols/duration.h"
#include "symbols/dynamics.h"
#include "symbols/dynamics_lines.h"
#include "symbols/glissando.h"
#include "symbols/guitar_chord.h"
#include "symbols/long_chunk.h"
#include "symbols/mark_ops.h"
#include "symbols/marks.h"
#include "symbols/note.h"
#include "symbols/octave_line.h"
#include "symbols/old_score_reader.h"
#include "symbols/ossia.h"
#include "symbols/pedal_line.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"
#include "symbols/tremolo.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"

namespace ly {

// The caller receives a raw pointer to a new object that knows only its id and starting values. A
// class that is to be created by tag needs a case here, or its tag ends in the default and yields
// null.
CScoreObject* CreateSymbolObject(TypeTag tag, std::uint32_t id) {
    switch (tag) {
        case tags::kVertical:
            return new CVerticalEventChunk(id);
        case tags::kStem:
            return new CStemChunk(id, CDurationChunk::kQuarter, 0);
        case tags::kRest:
            // The tag says nothing about duration, but the constructor needs one, so the rest
            // starts as a quarter without dots.
            return new CRestChunk(id, CDurationChunk::kQuarter, 0);
        case tags::kNote:
            return new CNoteChunk(id, 0x88004, 0);
        case tags::kClef:
            return new CClefChunk(id);
        case tags::kKeySignature:
            return new CKeySignatureChunk(id);
        case tags::kTimeSignature:
            return new CTimeSignatureChunk(id);
        // Placed marks; those of a kind start with kind 0 (the record sets it).
        case tags::kBreath:
            return new CBreathChunk(id);
        case tags::kPedal:
            return new CPedalChunk(id, 0);
        case tags::kRehearsal:
            return new CRehearsalChunk(id, 0);
        case tags::kExpression:
            return new CExpressionChunk(id);
        case tags::kTempoMark:
            return new CTempoMarkChunk(id);
        case tags::kTempoSymbol:
            return new CTempoSymbolChunk(id, 0);
        case tags::kDynamics:
            return new CDynaSymbolChunk(id, 0);
        case tags::kText:
            return new CTextChunk(id);
        case tags::kGuitarChord:
            return new CGuitarChordChunk(id);
        case tags::kArpeggio:
            return new CArpeggioChunk(id, 0);
        // Spanning symbols: the logical object and its markers (pieces are never read).
        case tags::kOssiaData:
            return new COssiaChunkData(id);
        case tags::kBeamData:
            return new CBeamChunkData(id);
        case tags::kSlurData:
            return new CSlurChunkData(id);
        case tags::kTieData:
            return new CTieChunkData(id);
        case tags::kOctaveData:
            return new CAll8ChunkData(id, CAll8ChunkData::kAlta);
        case tags::kPedalLineData:
            return new CLongPedalChunkData(id);
        case tags::kPedalStep:
            // A step has its own class, derived from CLongChunkEnd, because it also supplies
            // controller events; a plain end marker here would leave the pedal line without them.
            // One tag serves first, middle and last steps, since the role comes from the step's
            // place in the line.
            return new CLongPedalStepChunk(id);
        case tags::kTupletData:
            return new CTupletChunkData(id);
        case tags::kAccelerandoData:
            return new CAccelerandoChunkData(id, CAccelerandoChunkData::kAccelerando);
        case tags::kCrescendoData:
            return new CCrescendoChunkData(id, CDynamicsChunkData::kCrescendo);
        case tags::kHairpinData:
            return new CHairpinChunkData(id, CDynamicsChunkData::kCrescendo);
        case tags::kTrillData:
            return new CTrillChunkData(id);
        case tags::kGlissData:
            return new CGlissChunkData(id);
        case tags::kTremoloData:
            return new CLongTremoloChunkData(id);
        case tags::kOssiaStart:
        case tags::kOssiaEnd:
        case tags::kSlurStart:
        case tags::kSlurEnd:
        case tags::kOctaveStart:
        case tags::kOctaveEnd:
        case tags::kTupletStart:
        case tags::kTupletEnd:
        case tags::kAccelerandoStart:
        case tags::kAccelerandoEnd:
        case tags::kCrescendoStart:
        case tags::kCrescendoEnd:
        case tags::kHairpinStart:
        case tags::kHairpinEnd:
        case tags::kTrillStart:
        case tags::kTrillEnd:
            // Start and end markers of these symbols share one class, so the tag is passed on: it
            // is what tells the two ends apart.
            return new CLongChunkEnd(tag, id);
        default:
            return nullptr;
    }
}

namespace {

// The symbols a new part starts with, recorded in the caller's group.
class NewSymbolFactory : public INewSymbolFactory {
public:
    void InsertTimeSignature(CEditTransaction& transaction, CSystem* bar, std::uint32_t id, int numerator,
                             int denominator) override {
        // The signature is inserted first and then given its numbers, both in the caller's
        // transaction. When the insertion yields null, nothing more is recorded.
        if (CTimeSignatureChunk* time = InsertTimeSignatureChunk(transaction, bar, id))
            time->Change(transaction, numerator, denominator, true);
    }
    void InsertClef(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id, int kind) override {
        // The clef goes in at position 0. No kind change is recorded for a treble clef, which
        // relies on a newly inserted clef already being treble.
        if (CClefChunk* clef = InsertClefChunk(transaction, measure, 0, id))
            if (kind != CClefChunk::kTreble) clef->ChangeKind(transaction, kind);
    }
    void InsertKeySignature(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id, int count,
                            int kind) override {
        if (CKeySignatureChunk* key = InsertKeySignatureChunk(transaction, id, measure))
            key->Change(transaction, count, kind, true);
    }
    // Unlike InsertClef, this lets the caller choose the position, leaves the kind as inserted and
    // hands the clef back, or null.
    CMeasureChunk* NewClef(CEditTransaction& transaction, CMeasure* measure, std::int32_t position,
                           std::uint32_t id) override {
        return InsertClefChunk(transaction, measure, position, id);
    }
    CChunk* NewKeySignature(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id) override {
        return InsertKeySignatureChunk(transaction, id, measure);
    }
    void InsertControlChange(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id, int voice,
                             int controller, int value) override {
        InsertControlEvChunk(transaction, measure, id, 0, voice, controller, value);
    }
    CMeasureChunk* InsertSlice(CEditTransaction& transaction, CMeasure* measure, std::int32_t position,
                               std::int32_t time) override {
        CVerticalEventChunk* slice = InsertVerticalEventChunk(transaction, measure, position);
        // The time is set directly on the slice, not through the transaction, so it is not a
        // recorded step of its own.
        if (slice) slice->SetStartTime(time);
        return slice;
    }
    CScoreObject* InsertRest(CEditTransaction& transaction, CMeasureChunk* chunk, int voice, int type,
                             int dots) override {
        auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
        // A rest needs the voice to itself: a chunk that is not a slice, or a voice that already
        // holds a chord or rest, gives null before anything is recorded.
        if (!slice || slice->GetVoiceChunk(voice)) return nullptr;
        CRestChunk* rest = InsertRestChunk(transaction, slice, voice, type);
        // InsertRestChunk takes only a duration type, so dots follow as a separate change, and
        // only when there are some.
        if (rest && dots > 0) rest->ChangeDots(transaction, dots, false);
        return rest;
    }
    CScoreObject* InsertNote(CEditTransaction& transaction, CMeasureChunk* chunk, int voice, int type,
                             int dots, int pitch) override {
        auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
        if (!slice) return nullptr;
        // Repeated calls build a chord: the first call on a free voice makes the stem, and later
        // calls with the same type and dots find it and add a head. The cast gives null both for
        // an empty voice and for one that holds a rest.
        auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(voice));
        if (!chord || chord->GetDurationType() != type || chord->GetDots() != dots) {
            // Reaching this point with the voice occupied means a rest, or a chord of another
            // duration. For example, a half note asked for where a quarter chord stands gives null
            // and leaves the chord alone.
            if (slice->GetVoiceChunk(voice)) return nullptr;
            chord = InsertStemChunk(transaction, slice, voice, type);
            if (!chord) return nullptr;
            if (dots > 0) chord->ChangeDots(transaction, dots, false);
        }
        // Every head is inserted with the same starting value; the requested pitch is applied only
        // by the ChangeAlteration call that follows.
        CNoteChunk* head = InsertNoteChunk(transaction, chord, 0x88000);
        if (head) head->ChangeAlteration(pitch, transaction);
        return head;
    }
    CMeasureChunk* InsertHiddenTempoMark(CEditTransaction& transaction, CMeasure* measure,
                                         std::int32_t position, std::uint32_t id,
                                         std::int32_t quarterBpm) override {
        // The null test has to come before the call, because the measure is passed by reference.
        CTempoMarkChunk* mark = measure ? InsertTempoMarkChunk(transaction, *measure, position, id) : nullptr;
        if (!mark) return nullptr;
        // One operation sets the whole tempo: a quarter as the beat, with QUARTERBPM as its rate.
        // Hiding the mark is a further step in the same transaction.
        transaction.Add(std::make_unique<COpTempoMarkData>(
            mark, TempoMarkValues{CDurationChunk::kQuarter, 0, quarterBpm, true}));
        mark->SetHidden(transaction, true);
        return mark;
    }
};

}  // namespace

INewSymbolFactory* GetNewSymbolFactory() {
    // Built on the first call and kept until the program ends, so the pointer stored as a service
    // stays valid.
    static NewSymbolFactory factory;
    return &factory;
}

void RegisterSymbolClasses() {
    // The service holds a plain function pointer, so no creator object has to be kept alive. This
    // must be installed before a reader asks for symbols by tag.
    SetService<ScoreObjectCreatorService>(&CreateSymbolObject);
    SetService<NewSymbolFactoryService>(GetNewSymbolFactory());
    SetService<BeamEditorService>(GetBeamEditor());
    RegisterOldScoreReader();
}

}  // namespace ly
