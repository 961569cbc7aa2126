// Every undoable operation on a score, applied to the whole score of the round-trip test: undo
// gives back the bytes of the native file from before the edit (object ids included), redo the
// bytes from after it.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <typeindex>
#include <vector>

#include "symbols/arpeggio.h"
#include "symbols/arpeggio_ops.h"
#include "symbols/long_chunk.h"
#include "symbols/long_ops.h"
#include "symbols/ossia.h"
#include "tests/wholescore/edited_score.h"

namespace {

using namespace edited;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- the catalogue

struct Case {
    // Shown by SCOPED_TRACE with every failed expectation inside the case, so it has to single out
    // one edit among the whole catalogue.
    const char* name;
    // Makes its changes through e.txn, since only what the transaction records ends up in the undo
    // step. Both tests run it, each time on a newly built Edited, so it must look up its objects
    // through the argument and keep no pointer from one run to the next.
    std::function<void(Edited&)> edit;
    // What the score needs before the edit, made without undo.
    std::function<void(Edited&)> prepare = nullptr;
};

template <class T>
std::unique_ptr<T> Op(T* op) {
    return std::unique_ptr<T>(op);
}

// Builds a full articulation block in which the staccato entry alone can be nonzero: Marked(2) is
// all zeros except for a 2 at kStaccato. As ChangeArticulations is handed a whole block, the zeros
// count as values too, not as "leave this one as it is".
StemArticulations Marked(std::uint8_t staccato) {
    StemArticulations block;
    block.bytes.fill(0);
    block.bytes[StemArticulations::kStaccato] = staccato;
    return block;
}

// An ossia that keeps a voice, a base pitch and property 0 and writes them after its own body:
// the value operations of spanning symbols change the file through it.
struct ValuedOssia : COssiaChunkData {
    using COssiaChunkData::COssiaChunkData;
    int GetVoice() const override { return voice; }
    // Stores into the same field that SaveBody writes. That link is what lets a voice operation
    // show up in the compared bytes; a setter that dropped the value would leave the file the same
    // before and after the edit.
    void SetVoice(int v) override { voice = v; }
    std::int32_t GetBasePitch() const override { return pitch; }
    void SetBasePitch(std::int32_t v) override { pitch = v; }
    // Naming the class in the call switches off virtual dispatch, so the general CLongChunkData
    // version runs whatever COssiaChunkData itself does with a base pitch. A plain
    // ChangeBasePitch(t, v) here would call this override again without end.
    void ChangeBasePitch(CEditTransaction& t, std::int32_t v) override {
        CLongChunkData::ChangeBasePitch(t, v);
    }
    // Index 0 is the only property with storage. Any other index reads as 0 and a write to it is
    // dropped, so a case that changed property 1 would leave the saved bytes alike and prove
    // nothing.
    std::int32_t GetProperty(int index) const override { return index == 0 ? property : 0; }
    void SetProperty(int index, std::int32_t v) override {
        if (index == 0) property = v;
    }
    // The ossia's own body comes first and the three values follow in a fixed order, each with
    // width 4. The casts keep the bit pattern of negative numbers: the initial voice of -1 goes
    // out as 0xFFFFFFFF. A value added to this struct must be written here as well, or its undo is
    // not checked by the byte comparison.
    void SaveBody(RecordWriter& writer) override {
        COssiaChunkData::SaveBody(writer);
        writer.WriteBE(std::uint32_t(voice), 4);
        writer.WriteBE(std::uint32_t(pitch), 4);
        writer.WriteBE(std::uint32_t(property), 4);
    }
    // Starts at a number the voice case does not set (it sets 2), so that the edit is bound to
    // alter the saved body.
    int voice = -1;
    std::int32_t pitch = COssiaChunkData::kBasePitch;
    std::int32_t property = 0;
};

// A symbol of the tie type that keeps the note heads associated with it and writes their ids.
struct AnchoredTie : CLongChunkData {
    // Only the id is left to the caller; the type tag is fixed to that of tie data.
    explicit AnchoredTie(std::uint32_t id) : CLongChunkData(tags::kTieData, id) {}
    // The symbol has no pieces at all: rebuilding and laying out do nothing, collecting adds
    // nothing, and the first and last piece are null. Code that asks for a piece of this symbol
    // must therefore cope with null.
    void RebuildPieces() override {}
    void LayOutPieces() override {}
    bool IsComplete() const override { return true; }
    // Refuses and changes nothing, so a case cannot use this method to take the tie out of the
    // score.
    bool Delete(CEditTransaction&) override { return false; }
    void CollectPieces(ObjectList&) const override {}
    CLongChunk* GetFirstPiece() const override { return nullptr; }
    CLongChunk* GetLastPiece() const override { return nullptr; }
    // Keeps the head's object id, not its pointer, because the id is what the file holds. There is
    // no test for duplicates: associating the same head twice stores and writes its id twice. The
    // list stays in order of association, and that order reaches the bytes.
    bool AssociateAnchor(CScoreObject* anchor) override {
        heads.push_back(anchor->GetObjectId());
        return true;
    }
    // Removes every entry equal to the head's id, so a head that was associated twice is gone
    // after one call. A head that is not in the list leaves it unchanged, and the result is still
    // true.
    bool DeassociateAnchor(CScoreObject* anchor) override {
        std::erase(heads, anchor->GetObjectId());
        return true;
    }
    // The ids follow the base body without a count in front. With no heads the body is just that
    // of the base class; one associated head adds a single id of width 4, and this difference is
    // what the two association cases compare.
    void SaveBody(RecordWriter& writer) override {
        CLongChunkData::SaveBody(writer);
        for (std::uint32_t id : heads) writer.WriteBE(id, 4);
    }
    std::vector<std::uint32_t> heads;
};

// Looks only at the first spanning symbol of the piano's first staff and gives null if there is
// none or if it is of another class. The ossia cases use the result without a check, so they
// depend on the test score having its ossia at the front of that list.
COssiaChunkData* TheOssia(Edited& e) {
    const auto& symbols = e.Staff(e.Piano(), 0)->GetLongChunks();
    return symbols.empty() ? nullptr : dynamic_cast<COssiaChunkData*>(symbols.front());
}
// Searches the whole list, unlike TheOssia, because AddValued puts its symbol on the same staff as
// the score's own ossia and it need not be at the front. Gives null unless AddValued has run,
// which is why each case that uses it names AddValued as its preparation.
ValuedOssia* Valued(Edited& e) {
    for (CScoreObject* object : e.Staff(e.Piano(), 0)->GetLongChunks())
        if (auto* valued = dynamic_cast<ValuedOssia*>(object)) return valued;
    return nullptr;
}
// Takes the id by stepping the document's counter, the same one the transactions below are given,
// so that later objects do not get this id again. SetStaff is what enters the symbol in the
// staff's list, where Valued finds it. Nothing goes through e.txn, so the symbol belongs to the
// state before the edit.
void AddValued(Edited& e) { (new ValuedOssia(++e.grid.doc.counter))->SetStaff(e.Staff(e.Piano(), 0)); }
// Takes the front of the second staff's list, so the tie is found only while no other spanning
// symbol stands before it. Gives null when the staff has none or the first one is of another
// class.
AnchoredTie* Tie(Edited& e) {
    const auto& symbols = e.Staff(e.Piano(), 1)->GetLongChunks();
    return symbols.empty() ? nullptr : dynamic_cast<AnchoredTie*>(symbols.front());
}
// The first head of the chord in slot 0 of the first slice. The deassociation case calls this once
// in its preparation and once in its edit and relies on getting the same head both times, which
// holds because the preparation leaves the chord alone.
CNoteChunk* Head(Edited& e) { return e.Voice<CStemChunk>(e.Slice(0), 0)->GetNotes().front(); }
void AddTie(Edited& e) { (new AnchoredTie(++e.grid.doc.counter))->SetStaff(e.Staff(e.Piano(), 1)); }
// A slice in the piano's first staff and one in its second, in the first bar.
std::pair<CVerticalEventChunk*, CVerticalEventChunk*> TwoSlices(Edited& e) {
    // The upper slice comes first in the pair and is null as long as that measure has no slice.
    // Cases that need it must have run AddUpperSlice before.
    return {e.Nth<CVerticalEventChunk>(e.M(e.Piano(), 0, 0)), e.Slice(0)};
}
// The first staff's slice, made without undo.
void AddUpperSlice(Edited& e) {
    // The null argument stands where a history would be, so this step cannot be undone and does
    // not appear among the recorded operations. The document's own counter is passed in so that
    // new object ids carry on from those already in the score.
    CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
    plain.Begin(0);
    // Inserts only when the measure has no slice yet, so calling this a second time does not add
    // another one.
    if (!TwoSlices(e).first) InsertVerticalEventChunk(plain, e.M(e.Piano(), 0, 0), 0x2000);
    plain.End();
}
// Linked arpeggios on both, made without undo.
void AddArpeggios(Edited& e) {
    // Must come first, and ends its own transaction before the next one begins: without the upper
    // slice, TwoSlices would return null for it and the first Insert below would have no slice to
    // work on.
    AddUpperSlice(e);
    CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
    plain.Begin(0);
    auto [a, b] = TwoSlices(e);
    CArpeggioChunk* upper = CArpeggioChunk::Insert(plain, a, 1);
    CArpeggioChunk* lower = CArpeggioChunk::Insert(plain, b, 0);
    // Insert can return null, so the two are linked only if both exist. The linking is left out
    // without an error here; the case that inserts arpeggios as its edit is the one that expects
    // it to succeed.
    if (upper && lower) upper->Connect(plain, lower);
    plain.End();
}

// One or more edits per operation class; each edit runs as one undo step.
const std::vector<Case>& Catalogue() {
    // Built on the first call and then shared by both tests. This works because the functions
    // capture nothing: all state lives in the Edited passed to them, so one test leaves nothing
    // behind for the other.
    static const std::vector<Case> cases = {
        // ------------------------------------------------ durations, chords and note heads
        {"chord to another slice",
         [](Edited& e) { e.Voice<CStemChunk>(e.Slice(3), 0)->MoveToSlice(e.txn, e.Slice(2)); }},
        {"rest to another slice",
         [](Edited& e) { e.Voice<CRestChunk>(e.Slice(0), 1)->MoveToSlice(e.txn, e.Slice(3)); }},
        {"permanent voice", [](Edited& e) { e.Slice(2)->SetPermanentVoice(e.txn, 0); }},
        {"chord to another slot",
         [](Edited& e) {
             e.txn.Add(std::make_unique<COpDurationChunkVoice>(e.Voice<CStemChunk>(e.Slice(0), 0), 2));
         }},
        {"chord and rest exchange slots",
         [](Edited& e) {
             // Slot 1 of this slice is already taken by the rest that the cases "rest shown" and
             // "rest deleted" fetch, so the chord cannot just move in and the two have to trade
             // places. Undo must put both back.
             e.txn.Add(std::make_unique<COpDurationChunkVoice>(e.Voice<CStemChunk>(e.Slice(2), 0), 1));
         }},
        {"rest hidden", [](Edited& e) { e.Voice<CRestChunk>(e.Slice(0), 1)->ChangeVisibility(e.txn, true); }},
        {"rest shown", [](Edited& e) { e.Voice<CRestChunk>(e.Slice(2), 1)->ChangeVisibility(e.txn, false); }},
        {"rest moved up",
         [](Edited& e) { e.Voice<CRestChunk>(e.Slice(0), 1)->ChangeBasePitch(e.txn, 0x88005); }},
        {"articulations",
         [](Edited& e) { e.Voice<CStemChunk>(e.Slice(0), 0)->ChangeArticulations(e.txn, Marked(2)); }},
        {"chord deleted", [](Edited& e) { e.Voice<CStemChunk>(e.Slice(0), 0)->Delete(e.txn); }},
        {"chord with a set stem deleted",
         [](Edited& e) { e.Voice<CStemChunk>(e.Slice(2), 0)->Delete(e.txn); }},
        {"rest deleted", [](Edited& e) { e.Voice<CRestChunk>(e.Slice(2), 1)->Delete(e.txn); }},
        {"stem height",
         [](Edited& e) { e.Voice<CStemChunk>(e.Slice(3), 0)->ChangeStemHeight(e.txn, -2048); }},
        {"chord inserted", [](Edited& e) { InsertStemChunk(e.txn, e.Slice(2), 3, 5); }},
        {"rest inserted", [](Edited& e) { InsertRestChunk(e.txn, e.Slice(3), -1, 6); }},
        {"dots", [](Edited& e) { e.Voice<CStemChunk>(e.Slice(3), 0)->ChangeDots(e.txn, 2, false); }},
        {"fermata", [](Edited& e) { e.Voice<CRestChunk>(e.Slice(0), 1)->ChangeFermata(e.txn, 1); }},
        {"head to another chord",
         [](Edited& e) {
             // This chord has at least three heads, as the next case deletes the one at index 2,
             // so it still has heads left after this one moves to the chord in the fourth slice.
             CNoteChunk* head = e.Voice<CStemChunk>(e.Slice(0), 0)->GetNotes()[1];
             e.txn.Add(std::make_unique<COpNoteHeadChgStem>(head, e.Voice<CStemChunk>(e.Slice(3), 0)));
         }},
        {"head deleted", [](Edited& e) { e.Voice<CStemChunk>(e.Slice(0), 0)->GetNotes()[2]->Delete(e.txn); }},
        {"head inserted",
         [](Edited& e) { InsertNoteChunk(e.txn, e.Voice<CStemChunk>(e.Slice(3), 0), 0x88008); }},
        {"accidental",
         [](Edited& e) { e.Voice<CStemChunk>(e.Slice(3), 0)->GetNotes()[0]->ChangeAccidental(e.txn, 32); }},
        {"velocity",
         [](Edited& e) { e.Voice<CStemChunk>(e.Slice(0), 0)->GetNotes()[0]->ChangeVelocity(e.txn, 20); }},
        // ------------------------------------------------ staves, measures, bars, barlines, jumps
        {"bracketing", [](Edited& e) { e.Staff(e.Piano(), 1)->SetBracketing(e.txn, 1); }},
        {"ossia staff deleted", [](Edited& e) { DeleteStaff(e.txn, e.Staff(e.Piano(), 0)); }},
        {"staff inserted", [](Edited& e) { e.Piano()->GetGrid()->InsertStaffAt(e.txn, 0, 2); }},
        {"staff name", [](Edited& e) { e.Staff(e.Piano(), 1)->SetNameAndAbbreviation(e.txn, "", "rh"); }},
        {"staff template", [](Edited& e) { e.Staff(e.Piano(), 2)->SetTemplate(e.txn, 3); }},
        {"voice program", [](Edited& e) { e.Staff(e.Piano(), 1)->SetVoiceInstrument(e.txn, 0, 255); }},
        {"measure hidden", [](Edited& e) { e.M(e.Piano(), 1, 2)->SetVisible(e.txn, false); }},
        {"measure shown", [](Edited& e) { e.M(e.Piano(), 0, 2)->SetVisible(e.txn, true); }},
        {"bar inserted", [](Edited& e) { e.Piano()->GetGrid()->InsertSystem(e.txn, 2, true); }},
        {"bar inserted after its neighbour",
         [](Edited& e) { e.Flute()->GetGrid()->InsertSystem(e.txn, 1, false); }},
        {"bar deleted", [](Edited& e) { DeleteBar(e.txn, e.Bar(e.Piano(), 1)); }},
        {"repeat last",
         [](Edited& e) {
             e.txn.Add(std::make_unique<COpMeasureMakeRepeatLast>(e.M(e.Piano(), 1, 1), false));
         }},
        {"measure spacing", [](Edited& e) { e.M(e.Piano(), 2, 3)->SetSpacing(e.txn, 100, 200, 300); }},
        {"measure image region",
         [](Edited& e) {
             ImageRegion region;
             region.Set(1, 10, 20, 300, 400);
             e.M(e.Piano(), 1, 3)->SetImageRegion(e.txn, region);
         }},
        {"measures swapped in a bar",
         [](Edited& e) {
             // Each measure is given as a staff and a bar. The bar is the same in both pairs, so
             // the exchange takes place between the first and the third staff inside a single bar.
             e.txn.Add(std::make_unique<COpSwapMeasures>(e.Staff(e.Piano(), 0), e.Bar(e.Piano(), 3),
                                                         e.Staff(e.Piano(), 2), e.Bar(e.Piano(), 3)));
         }},
        {"bar parameter", [](Edited& e) { e.Bar(e.Piano(), 2)->SetFavSysParam(e.txn, 1, 777); }},
        {"bar MIDI flag", [](Edited& e) { e.Bar(e.Piano(), 0)->SetFavSysParam(e.txn, 5, 0); }},
        {"bar width", [](Edited& e) { e.Bar(e.Flute(), 0)->Resize(e.txn, 30000); }},
        {"multi-measure rest", [](Edited& e) { e.Bar(e.Piano(), 1)->SetMultiRest(e.txn, 4); }},
        {"ending end", [](Edited& e) { e.EndBarline(e.Piano(), 2)->SetEndingEnd(e.txn, true); }},
        {"ending numbers", [](Edited& e) { e.EndBarline(e.Piano(), 2)->SetEndingNumbers(e.txn, 6); }},
        {"barline kind",
         [](Edited& e) { e.EndBarline(e.Piano(), 0)->ChangeParam(e.txn, 0, CBarlineChunk::kDouble); }},
        {"jump hidden", [](Edited& e) { e.EndBarline(e.Piano(), 3)->GetJumps()[1]->SetHidden(e.txn, true); }},
        {"first jump of two deleted",
         [](Edited& e) { e.EndBarline(e.Piano(), 3)->GetJumps()[0]->Delete(e.txn); }},
        {"jump copied",
         [](Edited& e) {
             // The target barline belongs to the other part, so the edit reaches beyond the
             // piano's grid. Note the argument order: the target comes before the transaction
             // here, while the other edits pass the transaction first.
             e.EndBarline(e.Piano(), 3)->GetJumps()[0]->CopyTo(e.EndBarline(e.Flute(), 0), e.txn);
         }},
        {"jump moved",
         [](Edited& e) {
             // Two moves of one jump in a single undo step. Undo has to go back to the position
             // before the first move, not to 0x8801200, and redo has to end at 0x8801400 with 80.
             CJumpChunk* jump = e.EndBarline(e.Piano(), 3)->GetJumps()[0];
             jump->SetPosition(e.txn, 0x8801200, 40);
             jump->SetPosition(e.txn, 0x8801400, 80);
         }},
        {"clef hidden", [](Edited& e) { e.Nth<CClefChunk>(e.M(e.Piano(), 1, 0))->SetHidden(e.txn, true); }},
        // ------------------------------------------------ measure chunks, marks, slices
        {"midi chunk to another measure",
         [](Edited& e) {
             e.Nth<CMidiChunk>(e.M(e.Piano(), 1, 1))->ChangeMeasure(e.txn, e.M(e.Piano(), 1, 2));
         }},
        {"first of three midi chunks deleted",
         [](Edited& e) { e.Nth<CMidiChunk>(e.M(e.Piano(), 1, 1))->Delete(e.txn); }},
        {"meta event deleted", [](Edited& e) { e.First<CMetaEvChunk>()->Delete(e.txn); }},
        {"midi chunk changed",
         [](Edited& e) { e.Nth<CMidiChunk>(e.M(e.Piano(), 1, 1), 1)->SetVoice(e.txn, 3); }},
        {"slice inserted", [](Edited& e) { InsertVerticalEventChunk(e.txn, e.M(e.Piano(), 2, 1), 0x2000); }},
        {"slice deleted", [](Edited& e) { e.Slice(0)->Delete(e.txn); }},
        {"slice moved in three steps",
         [](Edited& e) {
             // The slice is fetched once and the pointer kept, so all three moves act on the same
             // object however its position changes. It goes to 0x6800, on to 0x7000 and back to
             // 0x6C00, all in one undo step: redo must end at 0x6C00, not at the furthest point,
             // and undo at the position before 0x6800.
             CVerticalEventChunk* s = e.Slice(3);
             for (std::int32_t p : {0x6800, 0x7000, 0x6C00})
                 e.txn.Add(std::make_unique<COpMeasureChunkMove>(s, p));
         }},
        {"grace", [](Edited& e) { e.Slice(1)->ChangeGrace(e.txn, false); }},
        {"lyric", [](Edited& e) { e.Slice(0)->ChangeLyric(e.txn, 1, LyricSyllable("e", '-', 1)); }},
        {"voices reordered",
         [](Edited& e) {
             // Each slot number from 0 to 3 must occur exactly once. This order turns the first
             // three slots round and leaves the last in place, and it is not its own inverse:
             // applied twice it gives {1, 2, 0, 3}. An undo that merely repeated the operation
             // would thus fail here, whereas a plain swap of two slots would not reveal it.
             e.txn.Add(std::make_unique<COpVeReorderVoices>(e.Slice(0), std::array<int, 4>{2, 0, 1, 3}));
         }},
        {"text deleted", [](Edited& e) { e.First<CTextChunk>()->Delete(e.txn); }},
        {"text changed",
         [](Edited& e) {
             // Starts from a default block and not from the text's present one, so the new text
             // replaces the old as a whole, with one line and style index 1.
             TextBlock block;
             block.lines = {"Presto"};
             block.styleIndex = 1;
             e.First<CTextChunk>()->SetText(&e.txn, block);
         }},
        {"text inserted", [](Edited& e) { InsertTextChunk(e.txn, *e.M(e.Piano(), 2, 3), 0x1000); }},
        {"text to another measure",
         [](Edited& e) {
             CTextChunk* text = e.First<CTextChunk>();
             text->ChangeMeasure(e.txn, e.M(e.Piano(), 1, 3));
         }},
        {"metronome mark deleted", [](Edited& e) { e.First<CTempoMarkChunk>()->Delete(e.txn); }},
        {"metronome mark changed",
         [](Edited& e) { e.First<CTempoMarkChunk>()->ChangeTempo(e.txn, 2, 0, 60); }},
        {"tempo word deleted", [](Edited& e) { e.First<CTempoSymbolChunk>()->Delete(e.txn); }},
        {"tempo word changed", [](Edited& e) { e.First<CTempoSymbolChunk>()->ChangeTempo(e.txn, 90); }},
        {"dynamic deleted", [](Edited& e) { e.First<CDynaSymbolChunk>()->Delete(e.txn); }},
        {"dynamic volume", [](Edited& e) { e.First<CDynaSymbolChunk>()->SetVolume(e.txn, 33); }},
        {"dynamic text", [](Edited& e) { e.First<CDynaSymbolChunk>()->SetUncommonName(e.txn, "sempre f"); }},
        {"expression deleted", [](Edited& e) { e.First<CExpressionChunk>()->Delete(e.txn); }},
        {"breath deleted", [](Edited& e) { e.First<CBreathChunk>()->Delete(e.txn); }},
        {"rehearsal mark deleted", [](Edited& e) { e.First<CRehearsalChunk>()->Delete(e.txn); }},
        {"pedal mark deleted", [](Edited& e) { e.First<CPedalChunk>()->Delete(e.txn); }},
        {"breath placement", [](Edited& e) { e.First<CBreathChunk>()->SetPitch(e.txn, 0x8801000); }},
        {"mark inserted",
         [](Edited& e) {
             // The id is drawn once, while the operation is being built. Ids are part of the
             // compared bytes, so redo has to bring the mark back under this same id.
             e.txn.Add(std::make_unique<COpSimpleMeasureChunkIns>(e.M(e.Piano(), 2, 2), tags::kDynamics, 3,
                                                                  e.txn.NextObjectId(), 0x5000));
         }},
        {"guitar chord deleted", [](Edited& e) { e.First<CGuitarChordChunk>()->Delete(e.txn); }},
        {"guitar chord inserted",
         [](Edited& e) {
             // Kept in a variable because the new chord is looked up by it below.
             const std::uint32_t id = e.txn.NextObjectId();
             CMeasure* m = e.M(e.Flute(), 0, 0);
             e.txn.Add(std::make_unique<COpGuitarChordChunkIns>(m, id, 0x6000));
             // Relies on Add carrying out the insertion at once: the chord must already be in the
             // measure, before the step has ended, for the second operation to be aimed at it.
             auto* chord = dynamic_cast<CGuitarChordChunk*>(m->FindChunkById(id));
             // A copy of the record of a chord in the score, so the new chord gets real contents
             // without a record being built by hand. The two operations share one undo step, and
             // undo has to deal with the change while the inserted chord is still there.
             CGuitarChunkData record = e.First<CGuitarChordChunk>()->GetRecord();
             e.txn.Add(std::make_unique<COpGuitarChordChunkChange>(chord, GuitarChordValues{record, 1}));
         }},
        // ------------------------------------------------ clefs, keys and time signatures
        {"time signature hidden", [](Edited& e) { e.Time(e.Piano(), 0)->ChangeVisibility(e.txn, true); }},
        {"time signature changed", [](Edited& e) { e.Time(e.Piano(), 2)->Change(e.txn, 6, 8, true); }},
        {"time signature deleted", [](Edited& e) { e.Time(e.Piano(), 3)->Delete(e.txn); }},
        {"first time signature deleted", [](Edited& e) { e.Time(e.Piano(), 0)->Delete(e.txn); }},
        {"time signature inside a run",
         [](Edited& e) { InsertTimeSignatureChunk(e.txn, e.Bar(e.Piano(), 1), e.txn.NextObjectId()); }},
        {"key hidden", [](Edited& e) { e.Key(e.M(e.Piano(), 2, 2))->ChangeVisibility(e.txn, true); }},
        {"key changed", [](Edited& e) { e.Key(e.M(e.Piano(), 1, 0))->Change(e.txn, 4, 128, true); }},
        {"key deleted", [](Edited& e) { e.Key(e.M(e.Piano(), 1, 2))->Delete(e.txn); }},
        {"key inserted",
         [](Edited& e) { InsertKeySignatureChunk(e.txn, e.txn.NextObjectId(), e.M(e.Piano(), 2, 1)); }},
        {"clef changed", [](Edited& e) { e.Nth<CClefChunk>(e.M(e.Piano(), 2, 0))->ChangeKind(e.txn, 5); }},
        {"alto clef deleted", [](Edited& e) { e.Nth<CClefChunk>(e.M(e.Piano(), 2, 2))->Delete(e.txn); }},
        {"clef inserted",
         [](Edited& e) { InsertClefChunk(e.txn, e.M(e.Piano(), 1, 1), 0x2000, e.txn.NextObjectId()); }},
        // ------------------------------------------------ spanning symbols
        {"ossia inserted",
         [](Edited& e) { CreateOssia(e.txn, e.M(e.Piano(), 0, 2), 0, e.M(e.Piano(), 0, 3), 0x8000); }},
        {"ossia deleted", [](Edited& e) { TheOssia(e)->Delete(e.txn); }},
        {"ossia deleted through its end marker",
         [](Edited& e) { static_cast<CLongChunkEnd*>(TheOssia(e)->GetEndAnchor())->Delete(e.txn); }},
        {"ossia hidden", [](Edited& e) { TheOssia(e)->Hide(e.txn, true); }},
        {"ossia moved to another staff",
         [](Edited& e) {
             // The ossia is looked up while the operation is being built, when it is still on the
             // first staff. After the move TheOssia would no longer find it, as it searches that
             // staff alone.
             e.txn.Add(std::make_unique<COpLongChunkChangeStaff>(TheOssia(e), e.Staff(e.Piano(), 2)));
         }},
        {"ossia end marker normalised",
         [](Edited& e) {
             // First puts the end marker at 32000, so that NormaliseEnds starts from a known end
             // and not from the one the score came with. The second lookup still works because
             // moving the marker leaves the symbol on its staff. Both changes belong to one undo
             // step.
             e.txn.Add(std::make_unique<COpMeasureChunkMove>(TheOssia(e)->GetEndAnchor(), 32000));
             TheOssia(e)->NormaliseEnds(e.txn);
         }},
        {"spanning symbol voice", [](Edited& e) { Valued(e)->ChangeVoice(e.txn, 2); }, AddValued},
        {"spanning symbol base pitch",
         [](Edited& e) {
             // Two changes to the same value in one step: undo must return to the initial
             // kBasePitch, not to 0x8800600, and redo must arrive at 0x8800700.
             Valued(e)->ChangeBasePitch(e.txn, 0x8800600);
             Valued(e)->ChangeBasePitch(e.txn, 0x8800700);
         },
         AddValued},
        {"spanning symbol property",
         [](Edited& e) {
             // Goes through both ways of changing a property, using index 0 because ValuedOssia
             // stores no other. The value runs from 0 to 4 to 5, so undo must give 0 and not the 4
             // in between.
             Valued(e)->ChangeProperty(e.txn, 0, 4);
             Valued(e)->ChangeProperty0(e.txn, 5);
         },
         AddValued},
        {"note head associated",
         [](Edited& e) { e.txn.Add(std::make_unique<COpLongChunkAssociate>(Tie(e), Head(e))); }, AddTie},
        {"note head deassociated",
         [](Edited& e) { e.txn.Add(std::make_unique<COpLongChunkDeassociate>(Tie(e), Head(e))); },
         [](Edited& e) {
             // The head is associated directly, outside any transaction, so the tie already holds
             // its id in the bytes from before the edit. Without this the deassociation would find
             // nothing to remove and the file would not change.
             AddTie(e);
             Tie(e)->AssociateAnchor(Head(e));
         }},
        // ------------------------------------------------ arpeggios
        {"arpeggios inserted and linked",
         [](Edited& e) {
             auto [a, b] = TwoSlices(e);
             CArpeggioChunk* upper = CArpeggioChunk::Insert(e.txn, a, 1);
             CArpeggioChunk* lower = CArpeggioChunk::Insert(e.txn, b, 0);
             // If the upper insertion failed, the expression is false before Connect is reached,
             // so the failure is reported and no null pointer is used.
             EXPECT_TRUE(upper && upper->Connect(e.txn, lower));
         },
         AddUpperSlice},
        {"arpeggio chain deleted", [](Edited& e) { TwoSlices(e).second->GetArpeggio()->Delete(e.txn); },
         AddArpeggios},
    };
    return cases;
}

// The operation classes of the catalogue.
std::vector<std::pair<std::type_index, const char*>> CatalogueClasses() {
// Pairs the type with its spelling in the source, since the text typeid gives for a class differs
// between compilers. The list is kept by hand: a new operation class is checked only once it has a
// line here, and then needs a case that records it. The macro is undefined after the list so that
// it stays local.
#define LY_CLASS(c) \
    { std::type_index(typeid(c)), #c }
    return {
        LY_CLASS(COpDurationChunkChangeVe),
        LY_CLASS(COpDurationChunkPermanentVoice),
        LY_CLASS(COpDurationChunkVoice),
        LY_CLASS(COpHideDurationChunk),
        LY_CLASS(COpRestBasePitch),
        LY_CLASS(COpStemArticulationChg),
        LY_CLASS(COpStemDel),
        LY_CLASS(COpStemHeight),
        LY_CLASS(COpStemIns),
        LY_CLASS(COpStemParamChg),
        LY_CLASS(COpNoteHeadChgStem),
        LY_CLASS(COpNoteHeadDel),
        LY_CLASS(COpNoteHeadIns),
        LY_CLASS(COpNoteHeadParam),
        //
        LY_CLASS(COpStaffBracketing),
        LY_CLASS(COpStaffDel),
        LY_CLASS(COpStaffIns),
        LY_CLASS(COpStaffNameAbbr),
        LY_CLASS(COpStaffTemplate),
        LY_CLASS(COpStaffVoiceInstr),
        LY_CLASS(COpHideMeasure),
        LY_CLASS(COpMeasureCreate),
        LY_CLASS(COpMeasureDel),
        LY_CLASS(COpMeasureMakeRepeatLast),
        LY_CLASS(COpMeasureParam),
        LY_CLASS(COpMeasureRecogRect),
        LY_CLASS(COpSwapMeasures),
        LY_CLASS(COpSystemDel),
        LY_CLASS(COpSystemFavSysParam),
        LY_CLASS(COpSystemIns),
        LY_CLASS(COpSystemResize),
        LY_CLASS(COpSystemSetMultiRest),
        LY_CLASS(COpBarlineAltRepeatEnd),
        LY_CLASS(COpBarlineAltRepeatNum),
        LY_CLASS(COpBarlineParam),
        LY_CLASS(COpHideJumpSymbol),
        LY_CLASS(COpJumpSymbolDel),
        LY_CLASS(COpJumpSymbolIns),
        LY_CLASS(COpJumpSymbolPos),
        LY_CLASS(COpHideChunk),
        //
        LY_CLASS(COpMeasureChunkChangeMeasure),
        LY_CLASS(COpMeasureChunkDel),
        LY_CLASS(COpMeasureChunkIns),
        LY_CLASS(COpMeasureChunkMove),
        LY_CLASS(COpMeasureChunkSetUncommonName),
        LY_CLASS(COpMeasureChunkSimplePosPitch),
        LY_CLASS(COpTempoMarkData),
        LY_CLASS(COpTextChangeData),
        LY_CLASS(COpVeGrace),
        LY_CLASS(COpVeLyric),
        LY_CLASS(COpVeReorderVoices),
        LY_CLASS(COpMidiChunkChg),
        LY_CLASS(COpChangeTempo),
        LY_CLASS(COpDynamicsSymbolVolume),
        LY_CLASS(COpSimpleMeasureChunkDel),
        LY_CLASS(COpSimpleMeasureChunkIns),
        LY_CLASS(COpGuitarChordChunkChange),
        LY_CLASS(COpGuitarChordChunkDel),
        LY_CLASS(COpGuitarChordChunkIns),
        //
        LY_CLASS(COpHideTimeSignature),
        LY_CLASS(COpTimeSignatureChg),
        LY_CLASS(COpTimeSignatureDel),
        LY_CLASS(COpTimeSignatureIns),
        LY_CLASS(COpHideKeySignature),
        LY_CLASS(COpKeySignatureChg),
        LY_CLASS(COpKeySignatureDel),
        LY_CLASS(COpKeySignatureIns),
        LY_CLASS(COpClefChg),
        LY_CLASS(COpClefDel),
        LY_CLASS(COpClefIns),
        //
        LY_CLASS(COpHideLongChunk),
        LY_CLASS(COpLongChunkAssociate),
        LY_CLASS(COpLongChunkBasePitchEx),
        LY_CLASS(COpLongChunkChangeStaff),
        LY_CLASS(COpLongChunkCreate),
        LY_CLASS(COpLongChunkDeassociate),
        LY_CLASS(COpLongChunkDel),
        LY_CLASS(COpLongChunkEndCreate),
        LY_CLASS(COpLongChunkEndDel),
        LY_CLASS(COpLongChunkProperty),
        LY_CLASS(COpLongChunkVoice),
        //
        LY_CLASS(COpArpeggioChangePitches),
        LY_CLASS(COpArpeggioConnect),
        LY_CLASS(COpArpeggioDel),
        LY_CLASS(COpArpeggioIns),
        LY_CLASS(COpArpeggioProperty),
    };
#undef LY_CLASS
}

// Each case gets a score of its own, so edits do not build on one another and a failure points at
// a single edit.
TEST(OperationCatalogue, EveryEditUndoesAndRedoesToTheSameBytes) {
    for (const Case& c : Catalogue()) {
        SCOPED_TRACE(c.name);
        Edited e;
        // A case without a preparation holds an empty function, and calling one would throw. The
        // preparation runs before the comparison starts, so its changes count as part of the state
        // that undo must return to.
        if (c.prepare) c.prepare(e);
        ExpectUndoRedoBytes(e, c.edit);
    }
}

// Runs the whole catalogue again, this time to note which operation classes the edits really
// record. A case thus counts for what ends up in its undo step and not for what its name says.
TEST(OperationCatalogue, CoversEveryOperationClass) {
    std::set<std::type_index> seen;
    for (const Case& c : Catalogue()) {
        Edited e;
        if (c.prepare) c.prepare(e);
        // When the edit leaves no undo step there is no group to read, so the case adds nothing.
        // That is not lost: a class which no other case records is reported by the final loop.
        if (!Record(e, c.edit)) continue;
        // The score is new and the edit is its only step, so group 0 is that step. Dereferencing
        // the member makes typeid give the class of the actual operation; applied to the pointer
        // it would give the same type for all of them.
        for (const auto& member : e.undo.GetGroup(0)->GetMembers())
            seen.insert(std::type_index(typeid(*member)));
    }
    // EXPECT and not ASSERT, so that one run names every class still without a case. The check
    // goes one way: a recorded class that is absent from the list passes without notice.
    for (const auto& [type, name] : CatalogueClasses()) EXPECT_TRUE(seen.count(type)) << name;
}

}  // namespace
