/*
 * Checks that MIDI data kept in the score as chunks and the events rendered from it stay in step.
 * ChunkBuilder stands between the sides: the score calls it to move, remove or render events. The
 * Linked fixture installs it and joins a score part to a MIDI part, so that an edit on either side
 * shows on the other. Undo and redo are then checked on both. The tests before the first Linked
 * one cover record bodies and rendering without such a link.
 */
#include <gtest/gtest.h>

#include "../score/grid_fixture.h"
#include "midi/model/channelevents.h"
#include "midi/model/chunk_render.h"
#include "midi/model/metaevents.h"
#include "midi/model/midinote.h"
#include "midi/model/sysexevents.h"
#include "midi_fixture.h"
#include "operations/undo_list.h"
#include "score/midi_seams.h"
#include "score/midichunks.h"

namespace {

using gridtest::Grid;

// The renderer's part for MIDI chunks, as the performance side installs it.
struct ChunkBuilder : ly::IScoreMidiBuilder {
    // A null peer gives false, since dynamic_cast of null is null.
    bool IsTrackEvent(CMidiSyncObject* peer) const override { return dynamic_cast<CMidiTrackEvent*>(peer); }
    void MoveEventToMeasure(CMidiSyncObject* event, CMidiSyncObject* midiMeasure) override {
        auto* e = dynamic_cast<CMidiTrackEvent*>(event);
        auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure);
        if (!e || !m) return;
        // The event leaves its old measure first, without being destroyed, so that it is not held
        // by two measures at once and the same object can be added again.
        if (e->GetMeasure()) e->DetachFromMeasure(e->GetMeasure(), false);
        m->AddEvent(e);
    }
    void TakeEventOut(CMidiSyncObject* event, CMidiSyncObject*, bool destroy) override {
        auto* e = dynamic_cast<CMidiTrackEvent*>(event);
        // The caller decides whether the event survives. An event that is in no measure is left
        // alone.
        if (e && e->GetMeasure()) e->DetachFromMeasure(e->GetMeasure(), destroy);
    }
    void BuildMidiFromChunk(CMeasureChunk* chunk, CMidiSyncObject* midiMeasure) override {
        auto* midi = dynamic_cast<CMidiChunk*>(chunk);
        auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure);
        if (midi && m) RenderMidiChunk(*midi, *m);
    }
    void RemoveChunkControlEvents(CMeasureChunk* chunk, bool destroy) override {
        auto* control = dynamic_cast<CControlEvChunk*>(chunk);
        // A controller chunk can hold several events, so the front one is taken until the list is
        // empty. The event leaves the chunk's list before its measure, because detaching may
        // destroy it and the list would then hold a dead pointer.
        while (control && !control->GetEvents().empty()) {
            auto* e = dynamic_cast<CMidiTrackEvent*>(control->GetEvents().front());
            control->RemoveEvent(control->GetEvents().front());
            if (e && e->GetMeasure()) e->DetachFromMeasure(e->GetMeasure(), destroy);
        }
    }
    // The fixture makes and links the measures itself, so nothing is created or removed here.
    void CreateMidiMeasureForScoreMeasure(CMeasure*, CMidiSyncObject*) override {}
    void RemoveMidiMeasure(CMeasure*) override {}
    void RemoveMeasureEvents(CEditTransaction& transaction, CMidiSyncObject* midiMeasure) override {
        // The transaction is handed on so that the removed events can come back on undo.
        if (auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure)) m->RemoveEvents(transaction);
    }
};

// A score part of one staff and two bars, and its MIDI part linked cell by cell.
struct Linked : ::testing::Test {
    // Members are built in this order and destroyed in reverse. The transaction keeps pointers to
    // the grid's document and the undo list, and the service scope to the builder, so these must
    // be declared first.
    Grid grid{1, 2};
    miditest::Document doc;
    CMidiPart* part = nullptr;
    CUndoList undo;
    CEditTransaction transaction{&grid.doc, &undo, &grid.doc.counter};
    ChunkBuilder builder;
    ly::ScopedService<ly::ScoreMidiBuilderService> scope{&builder};

    void SetUp() override {
        // The score document is given its MIDI document before the cells are linked.
        grid.doc.midi = &doc.midi;
        part = doc.MakePart(2, 2);
        miditest::LinkCells(grid, part, 2);
    }
    // The links are broken while both documents are still alive, before the members are destroyed.
    void TearDown() override { miditest::UnlinkCells(grid, part, 2); }
    CMeasure* Score(int bar) { return grid.Bar(bar)->GetMeasure(0); }
    // Index 0 is the conductor track, so the measure of the only staff is at index 1.
    CMidiMeasure* Midi(int bar) { return part->GetSystemAt(bar)->GetMeasureAtIndex(1); }
};

// Bytes of the chunk's body after the measure-chunk part (measure id and position).
std::size_t ExtraSize(CMidiChunk& chunk) {
    RecordWriter writer;
    chunk.SaveBody(writer, false);
    // The 8 bytes taken off are the measure id and the position that come first in the body.
    return static_cast<std::size_t>(writer.GetLength()) - 8;
}

TEST(MidiChunks, RecordBodySizes) {
    CChanPressureChunk chpr(1);
    CKeyPressureChunk kepr(2);
    CControlEvChunk ctrl(3);
    CPitchBendChunk bend(4);
    CProgramChangeChunk pchg(5);
    CMetaEvChunk meta(6, 1);
    meta.SetTextDirect("abc");
    CSysExEvChunk sysx(7, 0xF0);
    EXPECT_EQ(ExtraSize(chpr), 13u);
    EXPECT_EQ(ExtraSize(kepr), 17u);
    EXPECT_EQ(ExtraSize(ctrl), 17u);
    EXPECT_EQ(ExtraSize(bend), 13u);
    EXPECT_EQ(ExtraSize(pchg), 10u);
    // Text and data chunks have 9 fixed bytes, a two-byte length and then the payload: for "abc",
    // 9 + 2 + 3 = 14.
    EXPECT_EQ(ExtraSize(meta), 9u + 2u + 3u);
    EXPECT_EQ(ExtraSize(sysx), 9u + 2u);
}

TEST(MidiChunks, RecordRoundTripWithoutAVoice) {
    CKeyPressureChunk source(1);
    MidiChunkValues v = source.GetValues();
    v.time = 0x1234;
    v.value = 90;
    v.parameter = 61;
    source.SetValues(v);
    RecordWriter writer;
    source.SaveBody(writer, false);
    // The voice byte of no voice is 0xFF.
    EXPECT_EQ(writer.GetBuffer()[16], 0xFF);
    RecordReader reader(writer, nullptr);
    // The body was saved without a file header, so the reader is told the magic and version
    // directly.
    reader.SetHeader(kFileMagic, kFileVersion);
    CKeyPressureChunk copy(2);
    copy.LoadBody(reader);
    EXPECT_EQ(copy.GetValues(), source.GetValues());
    // The byte 0xFF must come back as -1 and not as voice 255.
    EXPECT_EQ(copy.GetVoice(), -1);
}

TEST(MidiChunks, SystemCommonStatusRendersAsSystemCommon) {
    miditest::Document doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    // The status picks the event class: 247 (F7) gives a system common event and 240 (F0) an
    // exclusive one.
    CSysExEvChunk common(1, 247);
    MidiChunkValues v = common.GetValues();
    v.data = {0x10, 0x20};
    common.SetValues(v);
    auto* event = dynamic_cast<CMidiSysCommon*>(RenderMidiChunk(common, *m));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetMessageType(), 247);
    // The message type comes from the chunk's status, so no data byte is used up for it.
    EXPECT_EQ(event->GetData(), (std::vector<std::uint8_t>{0x10, 0x20}));
    CSysExEvChunk exclusive(2, 240);
    auto* sysex = RenderMidiChunk(exclusive, *m);
    ASSERT_NE(sysex, nullptr);
    EXPECT_EQ(sysex->GetStatusField(), kStatusSysEx);
    // The chunks are local objects, while the events stay in the document's measure. The links are
    // cut before the chunks go out of scope.
    event->UnlinkScorePeer();
    sysex->UnlinkScorePeer();
}

TEST_F(Linked, EventsInsertedOnTheMidiSideBecomeChunks) {
    ly::EditScope group(transaction, 1);
    CMidiKeyPressure* e = InsertKeyPressureEvent(transaction, Midi(0), nullptr, 240, 80, 64);
    ASSERT_NE(e, nullptr);
    auto* chunk = dynamic_cast<CKeyPressureChunk*>(e->GetPeer());
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetMeasure(), Score(0));
    // 240 ticks are two quarters at 120 ticks each, and a quarter is 43008 in score time.
    EXPECT_EQ(chunk->GetValues().time, 2 * 43008);
    EXPECT_EQ(chunk->GetValues().value, 80);
    EXPECT_EQ(e->GetOffset(), 240);
    EXPECT_EQ(e->GetKey(), 64);
    // A change through the event goes to the chunk, which renders the event again.
    e->ChangeKey(transaction, 70);
    EXPECT_EQ(chunk->GetValues().parameter, 70);
    EXPECT_EQ(e->GetKey(), 70);
}

TEST_F(Linked, SameKeyRecordsNothing) {
    transaction.Begin(1);
    CKeyPressureChunk* chunk =
        InsertKeyPressureChunk(transaction, Score(0), transaction.NextObjectId(), 0, -1, 10, 60);
    ASSERT_NE(chunk, nullptr);
    // The group is still open, so the number of its operations shows whether setting the same key
    // recorded anything.
    const std::size_t count = transaction.GetOpenGroup()->GetCount();
    chunk->SetKey(transaction, 60);
    EXPECT_EQ(transaction.GetOpenGroup()->GetCount(), count);
    transaction.End();
}

TEST_F(Linked, PastingMovesIntoTheNextMeasure) {
    transaction.Begin(1);
    // The source sits at fraction 0x6000 of a scale on which this bar ends at 0x8000.
    CPitchBendChunk* source = InsertPitchBendChunk(transaction, Score(0), transaction.NextObjectId(),
                                                   Score(0)->FractionToTime(0x6000), 0, 100);
    ASSERT_NE(source, nullptr);
    IdMap map;
    // 0x6000 + 0x4000 = 0xA000 lies past the bar end, so the copy goes to the next measure at
    // 0xA000 - 0x8000 = 0x2000.
    CMidiChunk* copy = source->PasteInto(Score(0), transaction, &map, 0x4000);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMeasure(), Score(1));
    EXPECT_EQ(copy->GetValues().time, Score(1)->FractionToTime(0x2000));
    // The map links the source's id to its copy. Passing null, as below, skips this.
    EXPECT_EQ(map[source->GetObjectId()], copy);
    CMidiChunk* same = source->PasteInto(Score(0), transaction, nullptr, 0x2000);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetMeasure(), Score(0));
    // 0x6000 + 0x2000 lands exactly on 0x8000, and a position on the bar end still belongs to the
    // measure.
    EXPECT_EQ(same->GetValues().time, Score(0)->FractionToTime(0x8000));
    // Past the end of the last measure there is nowhere to go, so nothing is pasted and null is
    // returned.
    EXPECT_EQ(source->PasteInto(Score(1), transaction, nullptr, 0x4000), nullptr);
    transaction.End();
}

TEST_F(Linked, DeletingAChunkEventAndUndoing) {
    transaction.Begin(1);
    // The value is in 14 bits: 64 << 7 = 8192, with the low seven bits zero.
    CMidiControlEvent* e = InsertControlEvent(transaction, Midi(1), nullptr, 60, 10, 64 << 7);
    transaction.End();
    ASSERT_NE(e, nullptr);
    // A controller event gets to its chunk through GetSource, where the key pressure event above
    // uses GetPeer.
    auto* chunk = dynamic_cast<CControlEvChunk*>(e->GetSource());
    ASSERT_NE(chunk, nullptr);
    const std::uint32_t chunkId = chunk->GetObjectId();
    transaction.Begin(1);
    // Deleting the event also takes its chunk out of the score, or the chunk could render it
    // again.
    e->Delete(transaction);
    transaction.End();
    EXPECT_EQ(Score(1)->FindChunkById(chunkId), nullptr);
    EXPECT_EQ(Midi(1)->FindNextOfKind(nullptr, kStatusController, 10), nullptr);
    ASSERT_TRUE(undo.Undo());
    auto* back = dynamic_cast<CControlEvChunk*>(Score(1)->FindChunkById(chunkId));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetValues().value, 64 << 7);
    // The search starts from the beginning of the measure because no previous event is given.
    auto* event = dynamic_cast<CMidiControlEvent*>(Midi(1)->FindNextOfKind(nullptr, kStatusController, 10));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetValue(), 64 << 7);
    EXPECT_EQ(event->GetOffset(), 60);
}

TEST_F(Linked, MetaTextThroughTheScore) {
    transaction.Begin(1);
    CMidiMetaText* marker = InsertMetaTextEvent(transaction, Midi(0), 0, 6, "Coda");
    transaction.End();
    ASSERT_NE(marker, nullptr);
    auto* chunk = dynamic_cast<CMetaEvChunk*>(marker->GetPeer());
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetText(), "Coda");
    transaction.Begin(1);
    // The change is made on the event but must reach the chunk as well, since the chunk is what
    // the event is rendered from.
    marker->ChangeText(transaction, "Fine");
    transaction.End();
    EXPECT_EQ(chunk->GetText(), "Fine");
    EXPECT_EQ(marker->GetText(), "Fine");
}

TEST_F(Linked, AChunkMovedToAnotherMeasureTakesItsEventAlongAndBack) {
    transaction.Begin(1);
    CProgramChangeChunk* chunk =
        InsertProgramChangeChunk(transaction, Score(0), transaction.NextObjectId(), 0x100, 0, 41);
    transaction.End();
    ASSERT_NE(chunk, nullptr);
    auto* event = dynamic_cast<CMidiTrackEvent*>(chunk->GetMidiEvent());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetMeasure(), Midi(0));
    transaction.Begin(1);
    chunk->ChangeMeasure(transaction, Score(1));
    transaction.End();
    // The same event object moves along; it is not destroyed and rendered anew. The pointer
    // therefore stays usable through the undo and redo below.
    EXPECT_EQ(chunk->GetMidiEvent(), event);
    EXPECT_EQ(event->GetMeasure(), Midi(1));
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(chunk->GetMeasure(), Score(0));
    // Undo must restore the chunk's place within its old measure as well as the measure.
    EXPECT_EQ(chunk->GetPosition(), 0);
    EXPECT_EQ(chunk->GetMidiEvent(), event);
    EXPECT_EQ(event->GetMeasure(), Midi(0));
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(event->GetMeasure(), Midi(1));
}

TEST_F(Linked, ADeletedMetaChunkComesBackWithItsTypeAndData) {
    transaction.Begin(1);
    CMetaEvChunk* chunk =
        InsertMetaTextChunk(transaction, Score(0), transaction.NextObjectId(), 6, 0x200, "Coda");
    transaction.End();
    ASSERT_NE(chunk, nullptr);
    const std::uint32_t id = chunk->GetObjectId();
    transaction.Begin(1);
    chunk->Delete(transaction);
    transaction.End();
    EXPECT_EQ(Score(0)->FindChunkById(id), nullptr);
    EXPECT_EQ(Midi(0)->FindNextOfKind(nullptr, kStatusMeta, 6), nullptr);
    ASSERT_TRUE(undo.Undo());
    auto* back = dynamic_cast<CMetaEvChunk*>(Score(0)->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetValues().type, 6);
    EXPECT_EQ(back->GetText(), "Coda");
    // The marker is found through the restored chunk, which shows that the link is back and not
    // just the text.
    auto* marker = dynamic_cast<CMidiMetaText*>(back->GetMidiEvent());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetMetaType(), 6);
    EXPECT_EQ(marker->GetText(), "Coda");
    EXPECT_EQ(marker->GetMeasure(), Midi(0));
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(Score(0)->FindChunkById(id), nullptr);
}

TEST_F(Linked, PayloadsBeyondTheRecordAreRefused) {
    transaction.Begin(1);
    // A two-byte length holds at most 0xFFFF, so 0x10000 bytes is the smallest payload that does
    // not fit.
    std::vector<std::uint8_t> big(0x10000, 0x41);
    EXPECT_EQ(InsertSysExEvChunk(transaction, Score(0), transaction.NextObjectId(), 0xF0, 0, big), nullptr);
    CSysExEvChunk* chunk =
        InsertSysExEvChunk(transaction, Score(0), transaction.NextObjectId(), 0xF0, 0, {0x01, 0xF7});
    ASSERT_NE(chunk, nullptr);
    EXPECT_FALSE(chunk->SetData(transaction, big));
    // A refused change leaves the old data whole and does not cut the new data to size.
    EXPECT_EQ(chunk->GetValues().data.size(), 2u);
    transaction.End();
}

TEST_F(Linked, AClearedMeasureEmptiesItsMidiMeasureUndoably) {
    // A chunk's event and an event of the MIDI side alone.
    transaction.Begin(1);
    ASSERT_NE(InsertControlEvent(transaction, Midi(0), nullptr, 60, 10, 64 << 7), nullptr);
    transaction.End();
    // The note is added directly, with no chunk and no transaction, so score data alone could not
    // bring it back.
    auto* note = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 120, 10);
    Midi(0)->AddEvent(note);
    const std::int32_t noteId = note->GetObjectId();
    const int before = Midi(0)->GetEventCount();
    // The exact count is left open, but both events above must be in it.
    ASSERT_GE(before, 2);
    transaction.Begin(1);
    // Clearing also hides the measure, so undo has to restore its visibility together with its
    // events.
    Score(0)->Clear(transaction, true);
    transaction.End();
    EXPECT_EQ(Midi(0)->GetEventCount(), 0);
    EXPECT_FALSE(Score(0)->IsShown());
    ASSERT_TRUE(undo.Undo());
    EXPECT_TRUE(Score(0)->IsShown());
    EXPECT_EQ(Midi(0)->GetEventCount(), before);
    // The note is looked up by id, so undo must bring it back under its old number.
    EXPECT_NE(Midi(0)->FindEventById(noteId), nullptr);
    EXPECT_NE(Midi(0)->FindNextOfKind(nullptr, kStatusController, 10), nullptr);
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(Midi(0)->GetEventCount(), 0);
}

}  // namespace
