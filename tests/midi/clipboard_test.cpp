/*
 * Exercises the MIDI clipboard: copying, cutting and deleting selected events, and pasting them in
 * the add, replace and make-room modes. The fixture places notes and controllers at absolute
 * ticks, the tests select some of them, and the clipboard copies the selection into a small part
 * of its own. Paste then places that part at a given tick and track, with a number of repetitions.
 * The results are compared as one string per track, which shows heads of tied chains with their
 * full length. Columns are 480 ticks long, and most of the expected numbers follow from that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/clipboard.h"
#include "midi/model/metaevents.h"
#include "midi/model/midinote.h"
#include "midi_fixture.h"

using miditest::Document;

namespace {

struct Clipboard : ::testing::Test {
    Document doc;
    CMidiClipboard clipboard;
    CMidiInstrument* piano = nullptr;
    void SetUp() override { piano = doc.midi.CreateInstrumentForChannel(0); }

    // TICK counts from the start of the track and must lie in an existing column, because the
    // measure is used without a check. The note is added with length 0 and gets its real length
    // last, through the track, which splits it into tied notes where it crosses a column.
    CMidiNote* Note(CMidiTrack* track, std::int32_t tick, std::int32_t duration, int key = 60) {
        CMidiMeasure* m = track->GetMeasureAt(tick, false);
        auto* note = new CMidiNote(doc.midi.NextObjectId(), key, 100, tick - m->GetStartTick(), 0);
        m->AddEvent(note);
        note->SetInstrument(piano);
        track->SetNoteDuration(note, duration);
        return note;
    }
    // Places a controller 64 event, with the same condition on TICK as Note.
    CMidiControlEvent* Control(CMidiTrack* track, std::int32_t tick, int value) {
        CMidiMeasure* m = track->GetMeasureAt(tick, false);
        auto* e = miditest::Controller(doc.midi.NextObjectId(), 64, value, tick - m->GetStartTick());
        m->AddEvent(e);
        e->SetInstrument(piano);
        return e;
    }
    // "tick:key:duration" of the note chains (heads) and "tick:c" of controllers, by tick.
    static std::string Contents(CMidiTrack* track) {
        std::vector<std::pair<std::int32_t, std::string>> items;
        for (CMidiTrackEvent* e = track->NextEvent(nullptr); e; e = track->NextEvent(e)) {
            // Note-offs and tied continuations are skipped, so a chain appears once, at the tick
            // of its head. Other kinds of event, such as program changes, leave no trace in the
            // text.
            if (auto* n = dynamic_cast<CMidiNote*>(e);
                n && n->GetStatusField() == kStatusNoteOn && !n->GetTiedPrev())
                items.emplace_back(n->GetTick(), std::to_string(n->GetTick()) + ":" +
                                                     std::to_string(n->GetKey()) + ":" +
                                                     std::to_string(n->GetTiedDuration(kModePerformed)));
            else if (dynamic_cast<CMidiControlEvent*>(e))
                items.emplace_back(e->GetTick(), std::to_string(e->GetTick()) + ":c");
        }
        // Pairs sort by tick and then by text, so events at the same tick have a fixed order:
        // "1440:62:360" comes before "1440:c".
        std::sort(items.begin(), items.end());
        std::string out;
        for (const auto& [tick, text] : items) out += text + " ";
        return out;
    }
    // This selects program changes and the end of track too, which the deletion test relies on.
    static void SelectAll(CMidiTrack* track) {
        for (CMidiTrackEvent* e = track->NextEvent(nullptr); e; e = track->NextEvent(e)) e->Select();
    }
};

TEST_F(Clipboard, StartsEmpty) {
    EXPECT_TRUE(clipboard.IsEmpty());
    EXPECT_EQ(clipboard.GetFirstTrack(), -1);
    CMidiPart* part = doc.MakePart(2, 2);
    EXPECT_FALSE(clipboard.Paste(part, 1, 0, 1, kPasteAdd, false, false));
    // Nothing selected: the copy fails.
    Note(part->GetTrack(1), 0, 120);
    EXPECT_FALSE(clipboard.CopyPart(part));
    EXPECT_TRUE(clipboard.IsEmpty());
}

TEST_F(Clipboard, CopyingTracksTwoAndFourCopiesTwoToFour) {
    CMidiPart* part = doc.MakePart(6, 4);
    Note(part->GetTrack(2), 500, 100)->Select();
    Control(part->GetTrack(4), 1000, 127)->Select();
    Note(part->GetTrack(3), 600, 100);  // not selected
    ASSERT_TRUE(clipboard.CopyPart(part));
    EXPECT_EQ(clipboard.GetFirstTrack(), 2);
    CMidiPart* clip = clipboard.GetContents()->GetPart(0);
    // Track 0 comes first, followed by the range from the first to the last track with a
    // selection. Source track 3 lies between them and keeps its place as clip track 2, but stays
    // empty because its note is not selected.
    ASSERT_EQ(clip->GetTrackCount(), 4);
    EXPECT_EQ(clip->GetTrack(1)->GetObjectId(), part->GetTrack(2)->GetObjectId());
    EXPECT_EQ(clip->GetTrack(3)->GetObjectId(), part->GetTrack(4)->GetObjectId());
    // Columns 1 and 2 (ticks 480 to 1440) are copied.
    EXPECT_EQ(clip->GetSystemCount(), 2);
    // Clip ticks count from the first copied column, which starts at 480: 500 becomes 20 and 1000
    // becomes 520.
    EXPECT_EQ(Contents(clip->GetTrack(1)), "20:60:100 ");
    EXPECT_EQ(Contents(clip->GetTrack(2)), "");
    EXPECT_EQ(Contents(clip->GetTrack(3)), "520:c ");
    // The start is the tick of the first copied event, while the length covers whole columns: 2 *
    // 480 = 960.
    EXPECT_EQ(clipboard.GetStart(), 20);
    EXPECT_EQ(clipboard.GetLength(), 960);
    // The instrument in use is cloned into the clipboard's own list.
    auto* note = dynamic_cast<CMidiNote*>(clip->GetTrack(1)->NextEvent(nullptr));
    ASSERT_NE(note, nullptr);
    ASSERT_NE(note->GetInstrument(), nullptr);
    EXPECT_NE(note->GetInstrument(), piano);
    EXPECT_EQ(note->GetInstrument()->GetObjectId(), piano->GetObjectId());
}

TEST_F(Clipboard, ATiedNoteIsCopiedWhole) {
    CMidiPart* part = doc.MakePart(2, 4);
    CMidiTrack* track = part->GetTrack(1);
    CMidiNote* note = Note(track, 400, 1000);  // 400 to 1400 over three columns
    ASSERT_NE(note->GetTiedNext(), nullptr);
    note->Select();
    // The note ends at 1400, inside the third column. The selected end of track at 1900 stretches
    // the range to a fourth column, though it is not copied itself.
    track->PlaceEndOfTrack(1900);
    track->GetEndOfTrack()->Select();
    ASSERT_TRUE(clipboard.CopyTrack(track));
    CMidiPart* clip = clipboard.GetContents()->GetPart(0);
    EXPECT_EQ(clip->GetSystemCount(), 4);
    EXPECT_EQ(Contents(clip->GetTrack(1)), "400:60:1000 ");
    EXPECT_EQ(clip->GetTrack(1)->GetEndOfTrack(), nullptr);
    EXPECT_EQ(clipboard.GetFirstTrack(), 1);
}

TEST_F(Clipboard, DeletingKeepsProgramChangesAndTheEndOfTrack) {
    CMidiPart* part = doc.MakePart(2, 2);
    CMidiTrack* track = part->GetTrack(1);
    Note(track, 0, 100);
    Control(track, 200, 127);
    auto* program = new CMidiProgramChange(doc.midi.NextObjectId());
    track->GetFirstMeasure()->AddEvent(program);
    program->SetInstrument(piano);
    track->PlaceEndOfTrack(900);
    SelectAll(track);
    // Everything is selected, but just the note and the controller are removed. Both lie in the
    // first column, so one measure is reported as changed.
    ASSERT_TRUE(clipboard.DeleteTrackRange(track));
    EXPECT_EQ(Contents(track), "");
    EXPECT_EQ(program->GetMeasure(), track->GetFirstMeasure());
    EXPECT_NE(track->GetEndOfTrack(), nullptr);
    ASSERT_EQ(clipboard.GetChangedMeasures().size(), 1u);
    // One undo step brings them back.
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(Contents(track), "0:60:100 200:c ");
}

TEST_F(Clipboard, RepetitionsFollowOneAnother) {
    CMidiPart* part = doc.MakePart(2, 2);
    Note(part->GetTrack(1), 0, 100)->Select();
    Control(part->GetTrack(1), 600, 127)->Select();
    ASSERT_TRUE(clipboard.CopyPart(part));
    EXPECT_EQ(clipboard.GetLength(), 960);
    // Each repetition starts one clip length after the last: 1920, 2880 and 3840. The part had two
    // columns, so it has to grow to at least 1920 + 3 * 960 = 4800.
    ASSERT_TRUE(clipboard.Paste(part, 3, 1920, 1, kPasteAdd, false, false));
    EXPECT_EQ(Contents(part->GetTrack(1)),
              "0:60:100 600:c 1920:60:100 2520:c 2880:60:100 3480:c 3840:60:100 4440:c ");
    EXPECT_GE(part->GetEndTick(), 4800);
    // All repetitions form a single undo step.
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(Contents(part->GetTrack(1)), "0:60:100 600:c ");
}

TEST_F(Clipboard, ReplaceShortensAndSplitsNotes) {
    CMidiPart* part = doc.MakePart(3, 6);
    CMidiTrack* source = part->GetTrack(2);
    Note(source, 0, 10, 72)->Select();
    ASSERT_TRUE(clipboard.CopyTrack(source));  // one column: length 480
    CMidiTrack* track = part->GetTrack(1);
    Note(track, 900, 200, 60);   // starts before 960, ends inside
    Note(track, 800, 1000, 62);  // spans the whole range 960..1440
    Note(track, 1440, 100, 64);  // starts exactly at the range end: stays
    Control(track, 1000, 127);   // inside: deleted
    Control(track, 1440, 0);     // at the range end where a column starts: stays
    // The replaced range is 960 to 1440. The note at 900 is cut to 60 ticks. The one at 800 loses
    // its middle and leaves 160 ticks before the range and 360 after it, since it ended at 1800.
    ASSERT_TRUE(clipboard.Paste(part, 1, 960, 1, kPasteReplace, false, false));
    EXPECT_EQ(Contents(track), "800:62:160 900:60:60 960:72:10 1440:62:360 1440:64:100 1440:c ");
}

TEST_F(Clipboard, ReplaceDeletesAnEventAtTheRangeEndInsideAColumn) {
    CMidiPart* part = doc.MakePart(3, 4);
    Control(part->GetTrack(2), 100, 1)->Select();
    ASSERT_TRUE(clipboard.CopyTrack(part->GetTrack(2)));
    CMidiTrack* track = part->GetTrack(1);
    Control(track, 1200, 127);  // 720 + 480 lies inside the column 960..1440
    // The range ends at 1200, in the middle of a column, and there an event exactly at the end is
    // deleted. At an end where a column starts, as at 1440 in the test above, it stays.
    ASSERT_TRUE(clipboard.Paste(part, 1, 720, 1, kPasteReplace, false, false));
    EXPECT_EQ(Contents(track), "720:c ");
}

TEST_F(Clipboard, MakingRoomMovesWhatComesAfter) {
    CMidiPart* part = doc.MakePart(3, 4);
    Control(part->GetTrack(2), 0, 1)->Select();
    ASSERT_TRUE(clipboard.CopyTrack(part->GetTrack(2)));
    CMidiTrack* track = part->GetTrack(1);
    Note(track, 400, 200, 60);  // starts before 480 and ends after: split
    Note(track, 500, 100, 62);  // moves by 480
    Control(track, 1700, 127);  // later: moves too
    Note(track, 100, 50, 64);   // before: stays
    // The clip is one column long, so everything from 480 on moves by 480. The note at 400 keeps
    // 80 ticks and its remaining 120 start at 960. The controller goes to 2180, past the four
    // columns the part had.
    ASSERT_TRUE(clipboard.Paste(part, 1, 480, 1, kPasteMakeRoom, false, false));
    EXPECT_EQ(Contents(track), "100:64:50 400:60:80 480:c 960:60:120 980:62:100 2180:c ");
}

TEST_F(Clipboard, AllToOneTrack) {
    CMidiPart* part = doc.MakePart(4, 2);
    Note(part->GetTrack(1), 0, 100, 60)->Select();
    Note(part->GetTrack(2), 10, 100, 62)->Select();
    ASSERT_TRUE(clipboard.CopyPart(part));
    // Both clipboard tracks land on track 3 and keep their distance of 10 ticks.
    ASSERT_TRUE(clipboard.Paste(part, 1, 480, 3, kPasteAdd, true, false));
    EXPECT_EQ(Contents(part->GetTrack(3)), "480:60:100 490:62:100 ");
    // Onto new tracks.
    ASSERT_TRUE(clipboard.Paste(part, 1, 0, 0, kPasteAdd, false, true));
    ASSERT_EQ(part->GetTrackCount(), 6);
    EXPECT_EQ(Contents(part->GetTrack(4)), "0:60:100 ");
    EXPECT_EQ(Contents(part->GetTrack(5)), "10:62:100 ");
    // Without new tracks, the clipboard tracks past the last track are left out.
    ASSERT_TRUE(clipboard.Paste(part, 1, 960, 5, kPasteAdd, false, false));
    EXPECT_EQ(Contents(part->GetTrack(5)), "10:62:100 960:60:100 ");
}

TEST_F(Clipboard, AFailedPasteLeavesTheDocumentAsItWas) {
    CMidiPart* part = doc.MakePart(2, 2);
    Note(part->GetTrack(1), 0, 100)->Select();
    ASSERT_TRUE(clipboard.CopyPart(part));
    // Noted before the attempt, so the last check shows that a failed paste leaves no undo step
    // behind.
    const bool couldUndo = doc.undo.CanUndo();
    // A new track is added, then the range far beyond the columns cannot be prepared.
    EXPECT_FALSE(clipboard.Paste(part, 1, INT32_MAX - 100, 0, kPasteAdd, false, true));
    EXPECT_EQ(part->GetTrackCount(), 2);
    EXPECT_EQ(part->GetSystemCount(), 2);
    EXPECT_EQ(doc.undo.CanUndo(), couldUndo);
}

TEST_F(Clipboard, CopyAndCutKeepTheMaterialAfterTheSourceGoes) {
    auto other = std::make_unique<Document>();
    CMidiPart* part = other->MakePart(2, 2);
    CMidiInstrument* strings = other->midi.CreateInstrumentForChannel(5);
    // The note is built by hand because the fixture's Note takes its id and instrument from the
    // other document.
    auto* note = new CMidiNote(other->midi.NextObjectId(), 67, 90, 30, 0);
    part->GetTrack(1)->GetFirstMeasure()->AddEvent(note);
    note->SetInstrument(strings);
    part->GetTrack(1)->SetNoteDuration(note, 60);
    note->Select();
    ASSERT_TRUE(clipboard.CutPart(part));
    EXPECT_EQ(Contents(part->GetTrack(1)), "");
    // The source document goes away before the paste, so anything the clipboard still shared with
    // it, such as the instrument, would be a dangling pointer here.
    other.reset();
    CMidiPart* target = doc.MakePart(2, 1);
    ASSERT_TRUE(clipboard.Paste(target, 1, 0, 1, kPasteAdd, false, false));
    EXPECT_EQ(Contents(target->GetTrack(1)), "0:67:60 ");  // the material starts at the paste tick
    // The destination had no instrument on channel 6: one is made for it.
    auto* pasted = dynamic_cast<CMidiNote*>(target->GetTrack(1)->NextEvent(nullptr));
    ASSERT_NE(pasted, nullptr);
    ASSERT_NE(pasted->GetInstrument(), nullptr);
    EXPECT_EQ(pasted->GetInstrument()->GetChannel(), 5);
    EXPECT_NE(pasted->GetInstrument(), piano);
}

}  // namespace
