// Key changes made on the MIDI side of measures linked to the whole score: the score measure takes
// the key as one undo step that undoes to the file's bytes; unlinked measures change or insert
// their key-signature event.
#include <gtest/gtest.h>

#include "midi/model/metaevents.h"
#include "tests/midi/midi_fixture.h"
#include "tests/wholescore/edited_score.h"

namespace {

using namespace edited;

// The whole score with a MIDI part whose track 1 is linked to the piano's right hand (staff 1).
struct LinkedScore {
    // Members are destroyed in reverse order, so doc goes before e. The links between the two are
    // therefore cut in the destructor body, while both sides still exist.
    Edited e;
    miditest::Document doc;
    CMidiPart* part = nullptr;

    // Links the two trees level by level: part, then staff with track, then bar with column and
    // measure with measure for the four bars. The score's document must know the MIDI document as
    // well, so its midi pointer is set first.
    LinkedScore() {
        e.grid.doc.midi = &doc.midi;
        part = doc.MakePart(2, 4);
        part->SetPeer(e.Piano());
        e.Staff(e.Piano(), 1)->SetPeer(part->GetTrack(1));
        for (int b = 0; b < 4; ++b) {
            e.Bar(e.Piano(), b)->SetPeer(part->GetSystemAt(b));
            Right(b)->SetPeer(Midi(b));
        }
    }
    // Unlinks from the measures outwards to the part, the reverse of the constructor, and clears
    // the document's midi pointer last, before doc itself is destroyed.
    ~LinkedScore() {
        for (int b = 0; b < 4; ++b) {
            Right(b)->UnlinkMidiPeer();
            e.Bar(e.Piano(), b)->UnlinkMidiPeer();
        }
        e.Staff(e.Piano(), 1)->UnlinkMidiPeer();
        part->UnlinkScorePeer();
        e.grid.doc.midi = nullptr;
    }
    CMeasure* Right(int bar) { return e.M(e.Piano(), 1, bar); }
    CMidiMeasure* Midi(int bar) { return part->GetSystemAt(bar)->GetMeasureAtIndex(1); }
    // The score measure's key as (count, kind).
    std::pair<int, int> ScoreKey(int bar) {
        // A measure without a key gives {-1, -1}, which no row expects, so a lost key can't pass
        // for a changed one.
        CKeySignatureChunk* key = e.Key(Right(bar));
        return key ? std::pair{key->GetKeyCount(), key->GetKeyKind()} : std::pair{-1, -1};
    }
};

TEST(MidiKeyOnTheScore, AKeyChangedOnTheMidiSideSetsTheScoreMeasuresKey) {
    const int sharps = CKeySignatureChunk::kSharps, flats = CKeySignatureChunk::kFlats;
    struct Row {
        const char* name;
        std::function<void(LinkedScore&)> edit;
        std::pair<int, int> key;  // the score measure's key afterwards
        int mode;                 // the MIDI event's mode afterwards
    };
    // The MIDI side counts flats as negative numbers while the score keeps a count and a kind: -5
    // must arrive as {5, flats}, 3 as {3, sharps}. The rows enter through the event, the measure
    // and the column.
    const Row rows[] = {
        {"event key to 3 sharps",
         [](LinkedScore& s) { s.Midi(0)->GetKeySignatureEvent(false)->ChangeKey(s.e.txn, 3); },
         {3, sharps},
         0},
        {"event key to 5 flats",
         [](LinkedScore& s) { s.Midi(0)->GetKeySignatureEvent(false)->ChangeKey(s.e.txn, -5); },
         {5, flats},
         0},
        {"event key and mode",
         [](LinkedScore& s) { s.Midi(0)->GetKeySignatureEvent(false)->ChangeKeyAndMode(s.e.txn, 1, 1); },
         {1, sharps},
         1},
        {"measure key and mode",
         [](LinkedScore& s) { s.Midi(0)->ChangeKeySignature(s.e.txn, 6, 1); },
         {6, sharps},
         1},
        {"column key",
         [](LinkedScore& s) { s.part->GetSystemAt(0)->ChangeKeySignature(s.e.txn, -1, 0); },
         {1, flats},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkedScore s;
        // Set without a transaction, so it is no undo step. The event rows dereference the event
        // it leaves, and its mode 0 is what the last undo must bring back.
        s.Midi(0)->SetKeySignature(-2, 0);
        ASSERT_NE(s.Midi(0)->GetKeySignatureEvent(false), nullptr);
        const std::pair<int, int> before = s.ScoreKey(0);
        ASSERT_NE(before, row.key);
        // The helper ends with the edit undone, as the next check shows, so the new key is only
        // read after another Redo.
        ExpectUndoRedoBytes(s.e, [&](Edited&) { row.edit(s); });
        EXPECT_EQ(s.ScoreKey(0), before);
        ASSERT_TRUE(s.e.undo.Redo());
        EXPECT_EQ(s.ScoreKey(0), row.key);
        EXPECT_EQ(s.Midi(0)->GetKeySignatureEvent(false)->GetMode(), row.mode);
        ASSERT_TRUE(s.e.undo.Undo());
        EXPECT_EQ(s.Midi(0)->GetKeySignatureEvent(false)->GetMode(), 0);
    }
}

TEST(MidiKeyOnTheScore, AnUnlinkedMeasureChangesOrInsertsItsKeyEvent) {
    miditest::Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    CMidiMeasure* m = part->GetSystemAt(1)->GetMeasureAtIndex(1);
    doc.transaction.Begin(1);
    // With no event there yet the call inserts one and returns null; the second call below finds
    // that event, changes it in place and returns it.
    EXPECT_EQ(m->ChangeKeySignature(doc.transaction, -4, 1), nullptr);
    doc.transaction.End();
    CMidiMetaKeySignature* e = m->GetKeySignatureEvent(false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetMeasure(), m);
    EXPECT_EQ(e->GetKey(), -4);
    EXPECT_EQ(e->GetMode(), 1);
    // A second group makes this a separate undo step: the first Undo goes back to -4 in mode 1,
    // the second takes the inserted event away.
    doc.transaction.Begin(1);
    EXPECT_EQ(m->ChangeKeySignature(doc.transaction, 2, 0), e);
    doc.transaction.End();
    EXPECT_EQ(e->GetKey(), 2);
    EXPECT_EQ(e->GetMode(), 0);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(e->GetKey(), -4);
    EXPECT_EQ(e->GetMode(), 1);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(m->GetKeySignatureEvent(false), nullptr);
}

}  // namespace
