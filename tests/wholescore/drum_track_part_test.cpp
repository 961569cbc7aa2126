// The score's automatic drum track and the part it plays in: the MIDI peer plays it in the part's
// MIDI part only when one of its styles loads; the change is one undoable step.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/score_link.h"
#include "score/drum_track_list.h"
#include "score/midi_seams.h"
#include "score/part.h"
#include "score/score.h"
#include "tests/score/grid_fixture.h"
#include "tests/wholescore/edited_score.h"

namespace {

using edited::Edited;

// FIRST over the first two measures, SECOND from the fourth on.
CDrumTrackList Styles(const char* first, const char* second) {
    CDrumTrackList list;
    list.Reset();
    list.InsertRange(first, 0, 1);
    list.InsertRange(second, 3, CDrumTrackList::kOpenEnd);
    return list;
}

// A style file of one stroke among the user's styles, removed again at the end.
struct SavedStyle {
    explicit SavedStyle(const char* name) : style(name) {
        style.AddEvent({0, 0, 0, 38, 500, 90});
        EXPECT_TRUE(style.Save());
    }
    ~SavedStyle() { std::remove(style.GetFilePath(true).c_str()); }
    CDrumData style;
};

TEST(DrumTrackPart, TheMidiPeerPlaysTheDrumTrackInThePartWhenAStyleLoads) {
    const struct {
        const char* name;
        bool drums;   // drum settings given
        int part;     // index of the part made current, -1 none
        bool saved;   // the second style has a file
        int playing;  // index of the MIDI part with the drum track, -1 none
    } table[] = {
        {"a style loads", true, 1, true, 1},   {"the first part", true, 0, true, 0},
        {"no style file", true, 1, false, -1}, {"no drum settings: the list is emptied", false, 1, true, -1},
        {"no part", true, -1, true, -1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        gridtest::Grid g(1, 2);
        const std::uint32_t n = g.doc.counter;
        g.doc.counter += 6;
        CPart* second = g.score.CreatePart(1, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6);
        ASSERT_TRUE(second);
        ly::ScopedService<ly::ScoreMidiLinkService> link{ly::GetMidiScoreLink()};
        std::unique_ptr<SavedStyle> waltz;
        if (row.saved) waltz = std::make_unique<SavedStyle>("TestWaltz");
        CMidi midi;
        g.score.LinkMidi(&midi, true);
        CMidiPart* midiParts[2] = {midi.CreatePart(0), midi.CreatePart(1)};
        CPart* parts[2] = {g.part, second};
        for (int i = 0; i < 2; ++i) parts[i]->SetPeer(midiParts[i]);
        // The track plays in the other part before: it leaves it in every case.
        midi.SetDrumTrackPart(midiParts[row.playing == 0 ? 1 : 0]);
        g.score.GetDrumTrack().Append("Rock", 0);

        const CDrumTrackList given = Styles("Rock", "TestWaltz");
        CPart* part = row.part < 0 ? nullptr : parts[row.part];
        g.score.SetDrumTrack(row.drums ? &given : nullptr, part);

        EXPECT_EQ(g.score.GetCurrentPart(), part);
        CDrumTrackList silent;
        silent.Reset();
        EXPECT_EQ(g.score.GetDrumTrack(), row.drums ? given : silent);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(midiParts[i]->GetDrumTrack() != nullptr, row.playing == i) << i;

        for (CPart* p : parts) p->UnlinkMidiPeer();
        g.score.LinkMidi(nullptr, true);
        midi.UnlinkScorePeer();
    }
}

TEST(DrumTrackPart, WithoutAMidiPeerOnlyTheScoreChanges) {
    gridtest::Grid g(1, 1);
    const CDrumTrackList given = Styles("Rock", "Waltz");
    g.score.SetDrumTrack(&given, g.part);
    EXPECT_EQ(g.score.GetDrumTrack(), given);
    EXPECT_EQ(g.score.GetCurrentPart(), g.part);
    g.score.SetDrumTrack(nullptr, nullptr);
    EXPECT_EQ(g.score.GetDrumTrack().CountStyles(), 0);
    EXPECT_EQ(g.score.GetDrumTrack().GetCount(), 1);
    EXPECT_EQ(g.score.GetCurrentPart(), nullptr);
}

TEST(DrumTrackPart, ChangingTheDrumTrackIsOneNamedUndoableStep) {
    const struct {
        const char* name;
        bool piano;  // the piano becomes current, else none
    } table[] = {{"another part", true}, {"no part", false}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Edited e;
        const CDrumTrackList swing = Styles("Swing", "Bossa");
        edited::ExpectUndoRedoBytes(
            e, [&](Edited& x) { x.Score().ChangeDrumTrack(x.txn, swing, row.piano ? x.Piano() : nullptr); });
        ASSERT_EQ(e.undo.GetGroupCount(), 1u);
        // Inside the caller's step the change opens its own named level.
        EXPECT_EQ(edited::Members(e.undo.GetGroup(0)), "COpScoreDrumTrack ");
        ASSERT_TRUE(e.undo.Redo());
        EXPECT_EQ(e.Score().GetDrumTrack(), swing);
        EXPECT_EQ(e.Score().GetCurrentPart(), row.piano ? e.Piano() : nullptr);
        ASSERT_TRUE(e.undo.Undo());
        EXPECT_EQ(e.Score().GetCurrentPart(), e.Flute());
    }
}

TEST(DrumTrackPart, TheChangeAloneIsAStepNamedForIt) {
    gridtest::Grid g(1, 1);
    CUndoList undo;
    CEditTransaction txn(&g.doc, &undo, &g.doc.counter);
    g.score.ChangeDrumTrack(txn, Styles("Rock", "Waltz"), g.part);
    ASSERT_EQ(undo.GetGroupCount(), 1u);
    EXPECT_EQ(undo.GetGroup(0)->GetNameId(), CScore::kChangeDrumTrackName);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(g.score.GetDrumTrack().CountStyles(), 0);
    EXPECT_EQ(g.score.GetCurrentPart(), nullptr);
}

}  // namespace
