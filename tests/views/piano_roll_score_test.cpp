// The piano roll of a score document: a note dragged to another key, a velocity dragged, a note
// drawn and the selected notes scaled each change the notation in one undo step that gives
// back both the notation and the MIDI notes; Select All and Cut on the first track keep the
// score's tempo.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/score_renderer.h"
#include "midi/views/midi_velocity_duration_dialog.h"
#include "midi/views/piano_roll.h"
#include "operations/undo_list.h"
#include "platform/messages.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/note.h"
#include "tests/shell/score_app.h"

namespace piano_roll_score_test {

struct ScorePianoRoll : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CMidi* midi = nullptr;
    CMidiPart* part = nullptr;
    CMidiPianoRoll* roll = nullptr;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        ly::InstallScoreMidiRenderer();
        app.InstallMidiViewHooks();
        lytest::ChordDoc made;
        ASSERT_TRUE(made.Prepare());
        const std::string path = (dir / "chords.enf").string();
        ASSERT_TRUE(made.WriteScoreFile(path));
        doc = OpenScore(path);
        ASSERT_NE(doc, nullptr);
        midi = doc->GetMidi();
        ASSERT_GT(midi->GetPartCount(), 0);
        part = midi->GetPart(0);
        ASSERT_GE(part->GetTrackCount(), 2);
        roll = dynamic_cast<CMidiPianoRoll*>(
            doc->OpenMidiView(CLyrano4Doc::kPianoRollKind, part, part->GetTrack(1)));
        ASSERT_NE(roll, nullptr);
        roll->GetParentFrame()->MoveWindow(0, 0, 900, 640);
        ly::PumpMessages();
        roll->SetScales(0.5, 0.2);
    }
    std::size_t Steps() const { return doc->GetUndoList()->UndoCount(); }
    std::int32_t LastStepName() const {
        const CUndoList* list = doc->GetUndoList();
        return list->UndoCount() ? list->GetGroup(list->UndoCount() - 1)->GetNameId() : 0;
    }
    void Undo() { roll->OnCmdMsg(CMidiViewBase::kUndo, CN_COMMAND, nullptr, nullptr); }
    // The first note of bar BAR of the piano roll's track (notes are made again from the score
    // after an edit: looked up afresh).
    CMidiNote* FirstNote(int bar) {
        for (CMidiTrackEvent* e : roll->GetTrack()->GetMeasureByIndex(bar)->GetEvents())
            if (CMidiNote* n = NoteCast(e); n && n->GetStatusField() == kStatusNoteOn) return n;
        return nullptr;
    }
    static const CNoteChunk* Head(const CMidiNote* note) {
        return note ? dynamic_cast<const CNoteChunk*>(note->GetPeer()) : nullptr;
    }
    // NOTE in sight, ABOVE keys under the top: its bar's client pixels.
    CRect Show(const CMidiNote* note, int above = 4) {
        roll->ScrollToPosition(0, roll->PointToPixel(0, (127 - note->GetKey() - above) * 256).y +
                                      roll->GetScrollPosition().y - roll->GetTopBand());
        roll->UpdateWindow();
        CMidiRect* rect = FindEventRectForView(note, roll);
        return rect ? roll->RectToPixels(rect->ModelBounds()) : CRect(-100, -100, -100, -100);
    }
    void Send(UINT message, CPoint p, UINT keys) { roll->SendMessage(message, keys, MAKELPARAM(p.x, p.y)); }
};

// A note dragged two keys up changes its score note in one step "Move note pitch/time"; undo
// gives back the notation and the MIDI note.
TEST_F(ScorePianoRoll, ADraggedNoteChangesItsScoreNote) {
    CMidiNote* note = FirstNote(1);
    ASSERT_NE(note, nullptr);
    const int key = note->GetKey();
    ASSERT_NE(Head(note), nullptr);
    const std::int32_t pitch = Head(note)->GetPitch();
    const CRect r = Show(note);
    const CPoint from(r.left + 4, r.CenterPoint().y);
    roll->HoverAt(from);
    ASSERT_EQ(roll->GetHoverEdge(), CMidiViewBase::kEdgeInside);
    const std::size_t before = Steps();
    Send(WM_LBUTTONDOWN, from, MK_LBUTTON);
    Send(WM_MOUSEMOVE, CPoint(from.x, from.y - 2 * int(256 * roll->GetScaleY())), MK_LBUTTON);
    Send(WM_LBUTTONUP, CPoint(from.x, from.y - 2 * int(256 * roll->GetScaleY())), 0);
    ASSERT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStepName(), CMidiViewBase::kUndoMoveNote);
    CMidiNote* moved = FirstNote(1);
    ASSERT_NE(Head(moved), nullptr);
    EXPECT_EQ(moved->GetKey(), key + 2);
    EXPECT_NE(Head(moved)->GetPitch(), pitch);
    Undo();
    EXPECT_EQ(FirstNote(1)->GetKey(), key);
    EXPECT_EQ(Head(FirstNote(1))->GetPitch(), pitch);
}

// A velocity dragged on a score note reaches its note head, in one step "Change note velocity".
TEST_F(ScorePianoRoll, ADraggedVelocityReachesTheNotation) {
    CMidiNote* note = FirstNote(2);
    ASSERT_NE(note, nullptr);
    const int velocity = note->GetWrittenOnVelocity();
    const CRect r = Show(note);
    const CPoint top(r.left + 4, r.top + 1);
    roll->HoverAt(top);
    ASSERT_EQ(roll->GetHoverEdge(), CMidiViewBase::kEdgeTop);
    const std::size_t before = Steps();
    Send(WM_LBUTTONDOWN, top, MK_LBUTTON);
    Send(WM_MOUSEMOVE, CPoint(top.x, top.y + 2), MK_LBUTTON);
    Send(WM_LBUTTONUP, CPoint(top.x, top.y + 2), 0);
    ASSERT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStepName(), CMidiPianoRoll::kUndoVelocity);
    const int lowered = velocity - 10;
    EXPECT_EQ(FirstNote(2)->GetWrittenOnVelocity(), lowered);
    ASSERT_NE(Head(FirstNote(2)), nullptr);
    EXPECT_EQ(Head(FirstNote(2))->GetVelocity(), lowered);
    Undo();
    EXPECT_EQ(FirstNote(2)->GetWrittenOnVelocity(), velocity);
    EXPECT_EQ(Head(FirstNote(2))->GetVelocity(), velocity);
}

// A note drawn with the right button is a score note of its bar, one step that undo takes back.
TEST_F(ScorePianoRoll, ADrawnNoteIsAScoreNote) {
    CMidiNote* note = FirstNote(3);
    ASSERT_NE(note, nullptr);
    Show(note, 16);
    const CMeasure* bar = doc->GetScore()->GetPart(0)->GetGrid()->GetSystem(3)->GetMeasure(0);
    const std::size_t chunks = bar->GetChunks().size();
    const std::int32_t start = note->GetWrittenTick();
    const int key = note->GetKey() + 12;
    const int y = roll->PointToPixel(0, (127 - key) * 256 + 128).y;
    const int x0 = roll->PointToPixel(start + 2, 0).x;
    const int x1 = roll->PointToPixel(start + 118, 0).x;
    roll->HoverAt(CPoint(x0, y));
    ASSERT_EQ(roll->GetHoveredRect(), nullptr);
    const std::size_t before = Steps();
    Send(WM_RBUTTONDOWN, CPoint(x0, y), MK_RBUTTON);
    Send(WM_MOUSEMOVE, CPoint(x1, y), MK_RBUTTON);
    Send(WM_RBUTTONUP, CPoint(x1, y), 0);
    ASSERT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStepName(), CMidiPianoRoll::kUndoAddNote);
    bool found = false;
    for (CMidiTrackEvent* e : roll->GetTrack()->GetMeasureByIndex(3)->GetEvents())
        if (CMidiNote* n = NoteCast(e); n && n->GetStatusField() == kStatusNoteOn && n->GetKey() == key)
            found = Head(n) != nullptr && n->GetWrittenTick() == start;
    EXPECT_TRUE(found);
    Undo();
    for (CMidiTrackEvent* e : roll->GetTrack()->GetMeasureByIndex(3)->GetEvents())
        if (CMidiNote* n = NoteCast(e); n && n->GetStatusField() == kStatusNoteOn)
            EXPECT_NE(n->GetKey(), key);
    EXPECT_EQ(bar->GetChunks().size(), chunks);
}

// Velocity/Duration on a score's selected notes is one step; undo gives the velocities back.
TEST_F(ScorePianoRoll, VelocityDurationChangesTheNoteHeads) {
    CMidiNote* note = FirstNote(4);
    ASSERT_NE(note, nullptr);
    const int velocity = note->GetWrittenOnVelocity();
    note->Select();
    script.QueueDialog(
        ly::DialogAnswer(CMidiVelocityDurationDialog::kTemplate).SetText(21017, "50").Press(IDOK));
    const std::size_t before = Steps();
    roll->OnCmdMsg(CMidiPianoRoll::kVelocityDuration, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(Steps(), before + 1);
    EXPECT_EQ(Head(FirstNote(4))->GetVelocity(), (velocity + 1) / 2);
    Undo();
    EXPECT_EQ(Head(FirstNote(4))->GetVelocity(), velocity);
    EXPECT_EQ(FirstNote(4)->GetWrittenOnVelocity(), velocity);
}

// Select All and Cut on the first track keep the tempo the score holds there.
TEST_F(ScorePianoRoll, CuttingEverythingKeepsTheScoresTempo) {
    ASSERT_NE(midi->GetTempoEvent(), nullptr);
    ASSERT_NE(midi->GetTempoEvent()->GetMeasure(), nullptr);
    roll->SetTrack(part->GetTrack(0));
    roll->OnCmdMsg(CMidiPianoRoll::kSelectAll, CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(midi->GetTempoEvent()->IsSelected());
    roll->OnCmdMsg(CMidiPianoRoll::kCut, CN_COMMAND, nullptr, nullptr);
    ASSERT_NE(midi->GetTempoEvent(), nullptr);
    EXPECT_NE(midi->GetTempoEvent()->GetMeasure(), nullptr);
}

}  // namespace piano_roll_score_test
