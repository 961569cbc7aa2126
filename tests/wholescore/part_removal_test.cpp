// Deleting a filled part from the whole score: undo brings the part back as it was, byte for byte,
// and redo deletes it again.
#include <gtest/gtest.h>

#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/score_link.h"
#include "score/midi_seams.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system_manager.h"
#include "tests/wholescore/edited_score.h"

namespace {

using edited::Edited;

TEST(PartRemoval, UndoGivesBackAFilledPartWhole) {
    const struct {
        const char* name;
        int index;
    } table[] = {{"the first of two parts", 0}, {"the last part, which is current", 1}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Edited e;
        CPart* part = e.Score().GetPart(row.index);
        ASSERT_TRUE(part);
        // What only the part's own objects keep: the header values, the staff's settings, the
        // first bar's values and its barlines.
        part->SetParamValue(CPart::kParamCreditsShown, 1);
        part->SetParamValue(CPart::kParamCreditsOffset, 450);
        CStaff* staff = e.Staff(part, 0);
        staff->StoreName("Named");
        staff->StoreAbbreviation("Nm.");
        staff->SetTemplateIndex(2);
        staff->SetVoiceProgramOverride(0, 19);
        CSystem* bar = e.Bar(part, 0);
        bar->SetParam(2, 321);
        bar->GetEndBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kRepeatEnd);
        bar->GetEndBarline()->SetParam(CBarlineChunk::kParamRepeatCount, 4);
        edited::ExpectUndoRedoBytes(e, [&](Edited& x) { x.Score().RemovePart(part, x.txn); });
        EXPECT_EQ(e.Score().GetPartCount(), 2);
        EXPECT_EQ(e.Score().GetPart(row.index), part);
        EXPECT_EQ(e.Score().GetPart(row.index)->GetPartIndex(), row.index);
    }
}

TEST(PartRemoval, RedoDeletesThePartAgainAndClearsTheCurrentPart) {
    Edited e;
    CPart* flute = e.Flute();
    ASSERT_EQ(e.Score().GetCurrentPart(), flute);
    ASSERT_TRUE(edited::Record(e, [&](Edited& x) { x.Score().RemovePart(flute, x.txn); }));
    EXPECT_EQ(e.Score().GetPartCount(), 1);
    EXPECT_EQ(e.Score().GetCurrentPart(), nullptr);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(e.undo.Undo());
        EXPECT_EQ(e.Score().GetPart(1), flute);
        EXPECT_EQ(e.Score().GetCurrentPart(), flute);
        ASSERT_TRUE(e.undo.Redo());
        EXPECT_EQ(e.Score().GetPartCount(), 1);
        EXPECT_EQ(e.Score().GetCurrentPart(), nullptr);
    }
}

// An inserted part that is undone and redone comes back as the same part.
TEST(PartRemoval, AnUndoneInsertionComesBackOnRedo) {
    Edited e;
    CPart* added = nullptr;
    edited::ExpectUndoRedoBytes(e, [&](Edited& x) { added = x.Score().InsertPart(x.txn, 1); });
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(e.Score().GetPart(1), added);
    EXPECT_EQ(e.Score().GetPartCount(), 3);
}

// The MIDI part of a deleted part leaves the score's MIDI peer; the other parts keep theirs.
TEST(PartRemoval, TheMidiPartGoesWithThePart) {
    const struct {
        const char* name;
        bool history;
    } table[] = {{"directly", false}, {"as an undoable step", true}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Edited e;
        ly::ScopedService<ly::ScoreMidiLinkService> link{ly::GetMidiScoreLink()};
        CMidi midi;
        e.Score().LinkMidi(&midi, true);
        CPart* parts[2] = {e.Piano(), e.Flute()};
        for (int i = 0; i < 2; ++i) parts[i]->SetPeer(midi.CreatePart(i));
        CMidiSyncObject* pianoMidi = e.Piano()->GetPeer();
        if (row.history)
            ASSERT_TRUE(edited::Record(e, [&](Edited& x) { x.Score().RemovePart(x.Flute(), x.txn); }));
        else
            e.Score().RemovePartAt(1);
        ASSERT_EQ(midi.GetPartCount(), 1);
        EXPECT_EQ(midi.GetPart(0), pianoMidi);
        EXPECT_EQ(e.Piano()->GetPeer(), pianoMidi);
        e.Piano()->UnlinkMidiPeer();
        e.Score().LinkMidi(nullptr, true);
        midi.UnlinkScorePeer();
    }
}

}  // namespace

namespace {

// A staff removed from its grid takes its MIDI track out of its MIDI part; the other staves
// keep theirs.
TEST(StaffRemoval, TheMidiTrackGoesWithTheStaff) {
    Edited e;
    ly::ScopedService<ly::ScoreMidiLinkService> link{ly::GetMidiScoreLink()};
    CMidi midi;
    e.Score().LinkMidi(&midi, true);
    CMidiPart* piano = midi.CreatePart(0);
    e.Piano()->SetPeer(piano);
    CSystemManager* grid = e.Piano()->GetGrid();
    std::vector<CMidiTrack*> tracks;
    for (int s = 0; s < grid->GetStaffCount(); ++s) {
        tracks.push_back(new CMidiTrack(midi.NextObjectId(), piano, false));
        piano->AppendTrack(tracks.back());
        e.Staff(e.Piano(), s)->SetPeer(tracks.back());
    }
    const int before = piano->GetTrackCount();
    grid->RemoveStaff(e.Staff(e.Piano(), 1));
    ASSERT_EQ(piano->GetTrackCount(), before - 1);
    EXPECT_EQ(piano->GetTrack(before - 2), tracks.back());
    for (int s = 0; s < grid->GetStaffCount(); ++s) {
        CMidiTrack* kept = tracks[std::size_t(s == 0 ? 0 : s + 1)];
        EXPECT_NE(piano->GetTrackIndex(kept), -1) << s;
        EXPECT_EQ(e.Staff(e.Piano(), s)->GetPeer(), kept) << s;
    }
    for (int s = 0; s < grid->GetStaffCount(); ++s) e.Staff(e.Piano(), s)->UnlinkMidiPeer();
    e.Piano()->UnlinkMidiPeer();
    e.Score().LinkMidi(nullptr, true);
    midi.UnlinkScorePeer();
}

}  // namespace
