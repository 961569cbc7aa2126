/*
 * Checks the settings and structure of a MIDI document: defaults, snap grid, tick arithmetic, play
 * range, selection, and the parts and tracks in it. Some tests use a bare CMidi, others a fixture
 * that adds a host with ids, hints, transactions and undo. Bar and tick results follow from 120
 * ticks per quarter and 4/4 columns of 480 ticks unless a test sets another resolution. The last
 * tests link the document to a score and check that neither side is left pointing at the other.
 */
#include <gtest/gtest.h>

#include "midi/model/metaevents.h"
#include "midi_fixture.h"
#include "score/score.h"

using miditest::Document;

namespace {

TEST(MidiDocument, NewDocumentDefaults) {
    CMidi midi;
    EXPECT_EQ(midi.GetTicksPerQuarter(), 120);
    EXPECT_EQ(midi.GetFileFormat(), 1);
    // A new document has grid 1, although its command 22404 gives 60 once it goes through SetSnap.
    EXPECT_EQ(midi.GetSnapGrid(), 1);
    EXPECT_EQ(midi.GetSnapCommand(), 22404);
    EXPECT_EQ(midi.GetPlayStartTick(), -1);
    EXPECT_EQ(midi.GetPlayRangeFirstBar(), 0);
    EXPECT_EQ(midi.GetPlayRangeLastBar(), 0);
    EXPECT_TRUE(midi.GetPlayAll());
    EXPECT_FALSE(midi.GetLoop());
    EXPECT_EQ(midi.GetGeneralTransposition(), 0);
    for (int port = 0; port < CMidi::kPortCount; ++port) {
        EXPECT_EQ(midi.GetPortVolume(port), 0xCCCCu);
        EXPECT_EQ(midi.GetPortVolume2(port), 0xCCCCu);
    }
    EXPECT_EQ(midi.GetPartCount(), 0);
    EXPECT_EQ(midi.GetTempoEvent(), nullptr);
    // Peeking reports that there is no player and does not make one.
    EXPECT_EQ(midi.PeekPlayer(), nullptr);
}

TEST(MidiDocument, TranspositionIsClampedToTwoOctaves) {
    CMidi midi;
    // Values beyond 24 semitones either way stop at the limit, so -30 becomes -24, while the
    // limits themselves pass unchanged.
    const std::pair<int, int> cases[] = {{-30, -24}, {25, 24}, {24, 24}, {-24, -24}, {3, 3}};
    for (auto [in, out] : cases) {
        midi.SetGeneralTransposition(in);
        EXPECT_EQ(midi.GetGeneralTransposition(), out) << in;
    }
}

TEST(MidiDocument, SnapGridFromTheCommandTable) {
    CMidi midi;
    // The grids are for 120 ticks per quarter: 480 is a whole note, 60 an eighth and 40 a triplet
    // eighth. The unlisted 12345 gives 120 / 32 = 3, rounded down.
    const std::pair<int, int> cases[] = {{22401, 1},  {22402, 480}, {22403, 240}, {22404, 60},
                                         {22405, 40}, {22406, 120}, {22407, 30},  {22408, 20},
                                         {22409, 15}, {22410, 10},  {12345, 3}};
    for (auto [command, grid] : cases) {
        midi.SetSnap(command);
        EXPECT_EQ(midi.GetSnapGrid(), grid) << command;
        EXPECT_EQ(midi.GetSnapCommand(), command);
    }
    // Any other command is a 128th: ticks per quarter / 32.
    midi.SetTicksPerQuarter(480);
    midi.SetSnap(1);
    EXPECT_EQ(midi.GetSnapGrid(), 15);
}

TEST(MidiDocument, NoteValueTicks) {
    CMidi midi;
    midi.SetTicksPerQuarter(480);
    // Each step of the argument halves the length, starting from eight quarters: 8 * 480 = 3840
    // for 1, and 3840 / 256 = 15 for 9.
    EXPECT_EQ(midi.NoteValueTicks(1), 3840);
    EXPECT_EQ(midi.NoteValueTicks(2), 1920);
    EXPECT_EQ(midi.NoteValueTicks(4), 480);
    EXPECT_EQ(midi.NoteValueTicks(9), 15);
}

TEST(MidiDocument, SecondPortTableOutsideItsRangeIsZero) {
    CMidi midi;
    // Valid ports run from 0 to 31. Outside them the result is 0 and not the default level.
    EXPECT_EQ(midi.GetPortVolume2(32), 0u);
    EXPECT_EQ(midi.GetPortVolume2(-1), 0u);
}

TEST(MidiDocument, TicksToMillisecondsTruncatesWithoutOverflow) {
    // 2^31 - 1 ticks at 500000 us per quarter: the product needs 64 bits.
    EXPECT_EQ(TicksToMilliseconds(120, 240, 500000), 1000);
    EXPECT_EQ(TicksToMilliseconds(480, 2000000000, 500000), 2083333333);
    EXPECT_EQ(TicksToMilliseconds(7, 1, 500000), 71);
}

TEST(MidiDocument, PlayRange) {
    Document doc;
    doc.MakePart(1, 4);
    CMidi& midi = doc.midi;
    EXPECT_EQ(midi.GetMeasureCount(), 4);
    EXPECT_EQ(midi.GetPlayRangeStartTick(), 0);
    // Playing everything ends one tick past the last column, 4 * 480 + 1. A chosen range ends
    // exactly on its column's end.
    EXPECT_EQ(midi.GetPlayRangeEndTick(), 1921);
    midi.SetPlayAll(false);
    // Bar 5 is limited to the last bar, 3, and the reversed bounds are put in order. Bars 2 to 3
    // run from 2 * 480 = 960 to 4 * 480 = 1920.
    midi.SetPlayRange(5, 2);
    EXPECT_EQ(midi.GetPlayRangeStartTick(), 960);
    EXPECT_EQ(midi.GetPlayRangeEndTick(), 1920);
    // Both bounds are below zero and become bar 0, which leaves the first column, 0 to 480.
    midi.SetPlayRange(-3, -1);
    EXPECT_EQ(midi.GetPlayRangeStartTick(), 0);
    EXPECT_EQ(midi.GetPlayRangeEndTick(), 480);
}

TEST(MidiDocument, RangeStartingAtTheEndSelectsNothing) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    CMidiMeasure* m = part->GetTrack(1)->GetFirstMeasure();
    auto* tempo = new CMidiTempo(doc.midi.NextObjectId());
    m->AddEvent(tempo);
    // A start at or past the end holds no range, and nothing below it is selected.
    doc.midi.SelectRange(960, -1, 0xFFFFFFFF);
    EXPECT_TRUE(doc.midi.IsSelected());
    EXPECT_EQ(doc.midi.GetRangeStart(), -1);
    EXPECT_EQ(doc.midi.GetRangeEnd(), -1);
    EXPECT_FALSE(tempo->IsSelected());
    EXPECT_FALSE(part->IsSelected());
    doc.midi.SelectRange(0, 10, 0xFFFFFFFF);
    EXPECT_TRUE(part->IsSelected());
    EXPECT_EQ(part->GetRangeStart(), 0);
}

TEST(MidiDocument, TracksAcrossParts) {
    Document doc;
    CMidiPart* a = doc.MakePart(2, 1);
    CMidiPart* b = doc.MakePart(3, 1);
    CMidi& midi = doc.midi;
    // Null starts the walk at the first track, or at the last one when going backwards. The walk
    // crosses from part to part and gives null once it runs out.
    EXPECT_EQ(midi.GetNextTrack(nullptr), a->GetTrack(0));
    EXPECT_EQ(midi.GetNextTrack(a->GetTrack(1)), b->GetTrack(0));
    EXPECT_EQ(midi.GetNextTrack(b->GetTrack(2)), nullptr);
    EXPECT_EQ(midi.GetPrevTrack(nullptr), b->GetTrack(2));
    EXPECT_EQ(midi.GetPrevTrack(b->GetTrack(0)), a->GetTrack(1));
    EXPECT_EQ(midi.GetPrevTrack(a->GetTrack(0)), nullptr);
    EXPECT_EQ(midi.GetNextPart(nullptr), a);
    EXPECT_EQ(midi.GetNextPart(b), nullptr);
    EXPECT_EQ(midi.GetPrevPart(nullptr), b);
}

TEST(MidiDocument, RemovingAPartSendsHintsBeforeAndAfter) {
    Document doc;
    doc.MakePart(1, 1);
    CMidiPart* second = doc.MakePart(1, 1);
    // The id is read before the removal, because the part must not be used afterwards.
    const std::int32_t id = second->GetObjectId();
    // Hints from making the parts are dropped, so that the count below covers the removal alone.
    doc.hints.clear();
    doc.midi.RemovePart(second, true);
    ASSERT_EQ(doc.hints.size(), 2u);
    EXPECT_EQ(doc.hints[0], std::make_pair(7, id));
    EXPECT_EQ(doc.hints[1], std::make_pair(8, id));
    EXPECT_EQ(doc.midi.GetPartCount(), 1);
    EXPECT_EQ(doc.midi.GetPart(0)->GetPartNumber(), 0);
}

TEST(MidiDocument, FreeDocumentSendsNothingAndGivesIdZero) {
    CMidi midi;
    CMidiPart* part = midi.CreatePart(0);
    // Without a host there is no source of ids, so parts and tracks get 0. Such a document cannot
    // tell its objects apart by id.
    EXPECT_EQ(part->GetObjectId(), 0);
    EXPECT_EQ(part->GetTrack(0)->GetObjectId(), 0);
    EXPECT_EQ(midi.NextObjectId(), 0);
    midi.RemovePart(part, true);
    EXPECT_EQ(midi.GetPartCount(), 0);
}

TEST(MidiDocument, InsertedPartsKeepFirstGlobalTracksInStep) {
    Document doc;
    CMidiPart* a = doc.MakePart(3, 1);
    CMidiPart* b = doc.MakePart(2, 1);
    EXPECT_EQ(a->GetFirstGlobalTrack(), 0);
    EXPECT_EQ(b->GetFirstGlobalTrack(), 3);
    // A part created at index 1 takes the tracks of the parts before it into account.
    CMidiPart* middle = doc.midi.CreatePart(1);
    EXPECT_EQ(middle->GetFirstGlobalTrack(), 3);
    EXPECT_EQ(b->GetFirstGlobalTrack(), 4);
    // Removing three tracks moves both later parts down by three, which leaves no gap in the
    // numbering.
    doc.midi.RemovePart(a, true);
    EXPECT_EQ(middle->GetFirstGlobalTrack(), 0);
    EXPECT_EQ(b->GetFirstGlobalTrack(), 1);
    // A track's global index is its part's first global track plus its own index: 1 + 1 = 2.
    EXPECT_EQ(b->GetTrack(1)->GetGlobalIndex(), 2);
}

TEST(MidiDocument, SameTicksPerQuarterAddsNoOperation) {
    Document doc;
    doc.MakePart(1, 1);
    doc.transaction.Begin(1);
    doc.midi.SetTicksPerQuarterUndoable(doc.transaction, 120);
    EXPECT_EQ(doc.transaction.GetOpenGroup()->GetCount(), 0u);
    doc.transaction.End();
    // Ending a group with no operations leaves nothing to undo.
    EXPECT_FALSE(doc.undo.CanUndo());
}

TEST(MidiDocument, TicksPerQuarterChangeKeepsTicksAndUndoes) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    doc.transaction.Begin(1);
    doc.midi.SetTicksPerQuarterUndoable(doc.transaction, 240);
    doc.transaction.End();
    EXPECT_EQ(doc.midi.GetTicksPerQuarter(), 240);
    // Events keep their ticks; the two columns grow to 960 ticks each.
    EXPECT_EQ(part->GetEndTick(), 1920);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(doc.midi.GetTicksPerQuarter(), 120);
}

TEST(MidiDocument, SplitOfAFormatOneDocumentDoesNothing) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 1);
    // The split applies to format 0, and a new document has format 1.
    doc.midi.SplitFormat0ByChannel(true);
    EXPECT_EQ(part->GetTrackCount(), 1);
    EXPECT_EQ(doc.midi.GetFileFormat(), 1);
}

TEST(MidiDocument, UnlinkingFromTheScoreClearsBothSides) {
    CScore score;
    auto midi = std::make_unique<CMidi>();
    midi->SetScore(&score);
    EXPECT_EQ(midi->GetScore(), &score);
    EXPECT_EQ(score.GetPeer(), midi.get());
    // Passing null is how the link is cut, and it must clear the score's pointer as well as the
    // document's.
    midi->SetScore(nullptr);
    EXPECT_EQ(score.GetPeer(), nullptr);
    EXPECT_EQ(midi->GetScore(), nullptr);
}

TEST(MidiDocument, LinkingTakesTheScoresPortLevels) {
    CScore score;
    // The first argument picks the table, 0 for GetPortVolume and 1 for GetPortVolume2, and the
    // second the port. Each table is filled on its own, so port 0 keeps its default in the second
    // one.
    score.SetPortLevel(0, 0, 0x1234);
    score.SetPortLevel(1, 31, 0x0042);
    CMidi midi;
    midi.SetScore(&score);
    EXPECT_EQ(midi.GetPortVolume(0), 0x1234u);
    EXPECT_EQ(midi.GetPortVolume2(31), 0x0042u);
    // Ports the score leaves alone keep the default level.
    EXPECT_EQ(midi.GetPortVolume(5), 0xCCCCu);
    EXPECT_EQ(midi.GetPortVolume2(0), 0xCCCCu);
    midi.SetScore(nullptr);
}

TEST(MidiDocument, DestroyedDocumentLeavesNoLinkInTheScore) {
    CScore score;
    {
        // The inner block destroys the document while the score lives on. Its destructor must
        // clear the score's pointer, or the score would keep a dangling one.
        CMidi midi;
        midi.SetScore(&score);
    }
    EXPECT_EQ(score.GetPeer(), nullptr);
}

}  // namespace
