// Recording from the Playback menu of a score document, on the timer library's virtual clock
// with fake devices: arming through "Choose track to record", the key split of two tracks, a
// take played into the fake input and turned into quantised notes and notation, and the
// recording toggles.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/playback_settings.h"
#include "midi/performance/player.h"
#include "midi/performance/recorder.h"
#include "platform/controls.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system_manager.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/performance/linked_score.h"
#include "tests/performance/playback_rig.h"
#include "tests/shell/score_app.h"

namespace record_commands_test {

// The record-track dialog: its template, the two-hands box and the right-hand list.
constexpr UINT kTrackDialog = 347;
constexpr int kTwoHandsBox = 1158;
constexpr int kRightList = 20891;

void Command(CCmdTarget& target, UINT id) { target.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }

// The tracks the dialog lists, in its order: every track of the document but conductor tracks.
std::vector<CMidiTrack*> OfferedTracks(CMidi& midi) {
    std::vector<CMidiTrack*> tracks;
    for (CMidiTrack* t = midi.GetFirstTrack(); t; t = midi.GetNextTrack(t))
        if (!t->IsConductor()) tracks.push_back(t);
    return tracks;
}

std::vector<const CMidiNote*> NotesOf(const CMidiTrack& track) {
    std::vector<const CMidiNote*> notes;
    for (CMidiMeasure* m = track.GetFirstMeasure(); m; m = track.NextMeasure(m))
        for (const CMidiTrackEvent* e : m->GetEvents())
            if (const CMidiNote* n = NoteCast(e)) notes.push_back(n);
    return notes;
}

// The sounding keys of the chords in the first bar of the score's first staff.
std::vector<int> ScoreKeys(CLyrano4Doc& doc) {
    std::vector<int> keys;
    const CMeasure* measure = doc.GetScore()->GetPart(0)->GetGrid()->GetSystem(0)->GetMeasure(0);
    for (CMeasureChunk* chunk : measure->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
            for (int v = 0; v < CVerticalEventChunk::kSlots; ++v)
                if (auto* stem = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(v)))
                    keys.push_back(stem->GetNotes().front()->GetPitch(true));
    return keys;
}

CMidiRecorder* RecorderOf(CLyrano4Doc& doc) {
    auto* player = dynamic_cast<CMidiPlayer*>(doc.GetMidi()->PeekPlayer());
    return player ? player->GetRecorder() : nullptr;
}

struct RecordCommands : lytest::FramedApp {
    // The score's MIDI side is built as in the program.
    perftest::RendererScope renderer;
    // The library on its virtual clock with a fake output and a fake input device; it goes
    // after the documents have closed.
    playtest::PlaybackRig rig;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        ASSERT_TRUE(rig.Load(1, 1)) << rig.error;
    }
    // The made score of TWOSTAVES (a two-staff piano of chords) or one empty staff.
    CLyrano4Doc* OpenDoc(bool twoStaves) {
        if (!twoStaves) return OpenMadeScore("etude.enf", 1);
        const std::string path = (dir / "chords.enf").string();
        lytest::ChordDoc made;
        if (!made.Prepare() || !made.WriteScoreFile(path)) return nullptr;
        return OpenScore(path);
    }
    // A MIDI file of format 1 at 120 ticks per quarter: a conductor track in 4/4 and a piano
    // track with a C4 and an E4.
    CLyrano4Doc* OpenMidi() { return OpenMidiBytes(lytest::TwoNoteSong()); }
    // At 120 beats per minute (a quarter lasts 500 ms): a G4 played a little late on the third
    // beat and held a little less than a quarter, into the fake input.
    void PlayLateShortG4() {
        rig.Run(1020);
        rig.test->InjectInput(0, 0x90 | 67 << 8 | 100 << 16);
        rig.Run(450);
        rig.test->InjectInput(0, 0x80 | 67 << 8);
        rig.Run(100);
    }
};

TEST_F(RecordCommands, RecordArmsThroughTheDialogAndDisarmsTheSecondTime) {
    CLyrano4Doc* doc = OpenDoc(false);
    ASSERT_NE(doc, nullptr);
    struct Step {
        int button;  // the dialog's answer, 0: no dialog expected
        bool armed;
    };
    // OK arms, Record again disarms without asking, Cancel leaves nothing armed.
    for (const Step& step : {Step{IDOK, true}, Step{0, false}, Step{IDCANCEL, false}}) {
        if (step.button) script.QueueDialog(ly::DialogAnswer(kTrackDialog).Press(step.button));
        const int before = script.PendingDialogs();
        Command(*doc, CLyrano4Doc::kPlaybackRecord);
        EXPECT_EQ(script.PendingDialogs(), step.button ? before - 1 : before);
        EXPECT_EQ(doc->HasRecordView(), step.armed);
        EXPECT_EQ(lytest::CommandEnabled(*doc, CLyrano4Doc::kPlaybackRecord), TRUE);
        EXPECT_EQ(lytest::CommandMarked(*doc, CLyrano4Doc::kPlaybackRecord), step.armed);
    }
    EXPECT_EQ(doc->m_pRecordTrack, nullptr);
}

TEST_F(RecordCommands, TwoTracksRecordWithTheSplitKeyAndPlayStartsIt) {
    CLyrano4Doc* doc = OpenDoc(true);
    ASSERT_NE(doc, nullptr);
    const std::vector<CMidiTrack*> offered = OfferedTracks(*doc->GetMidi());
    ASSERT_GE(offered.size(), 2u);
    CMidiTrack* left = offered[0];
    CMidiTrack* right = offered[1];
    // Two hands on, the second track on the right; the split key stays at its 60.
    script.QueueDialog(ly::DialogAnswer(kTrackDialog)
                           .Check(kTwoHandsBox, 1)
                           .Select(kRightList, 1)
                           .Run([right](HWND dialog) {
                               HWND list = ::GetDlgItem(dialog, kRightList);
                               EXPECT_EQ(::SendMessage(list, LB_GETITEMDATA, 1, 0),
                                         reinterpret_cast<LRESULT>(right));
                           })
                           .Press(IDOK));
    Command(*doc, CLyrano4Doc::kPlaybackRecord);
    ASSERT_TRUE(doc->HasRecordView());

    Command(*doc, CLyrano4Doc::kPlaybackPlay);
    EXPECT_TRUE(rig.window->IsRecording());
    EXPECT_TRUE(doc->GetMidi()->IsRecording());
    CMidiRecorder* recorder = RecorderOf(*doc);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->GetTargets(), (std::vector<CMidiTrack*>{left, right}));
    EXPECT_EQ(recorder->GetBounds(), (std::vector<int>{60, 128}));

    rig.Run(100);
    Command(*doc, CLyrano4Doc::kPlaybackStop);
    EXPECT_FALSE(rig.window->IsRecording());
    EXPECT_FALSE(doc->HasRecordView());
    EXPECT_EQ(doc->m_nSplitKey, 0);
}

// A quarter G4 played a little late and a little short on the third beat: after Stop (here by
// Play) it lies on the beat for a quarter and shows in the first bar; the conversion is one undo
// step after the take's own.
TEST_F(RecordCommands, StopQuantisesTheTakeIntoNotationInOneUndoStep) {
    SetLeadInMeasures(0);
    CLyrano4Doc* doc = OpenDoc(false);
    ASSERT_NE(doc, nullptr);
    CMidiTrack* track = OfferedTracks(*doc->GetMidi()).at(0);
    script.QueueDialog(ly::DialogAnswer(kTrackDialog).Press(IDOK));
    Command(*doc, CLyrano4Doc::kPlaybackRecord);
    ASSERT_TRUE(doc->HasRecordView());
    EXPECT_TRUE(ScoreKeys(*doc).empty());
    const std::size_t undoBefore = doc->GetUndoList()->UndoCount();

    Command(*doc, CLyrano4Doc::kPlaybackPlay);
    ASSERT_TRUE(rig.window->IsRecording());
    PlayLateShortG4();
    EXPECT_TRUE(ScoreKeys(*doc).empty()) << "notation before the take ends";
    Command(*doc, CLyrano4Doc::kPlaybackPlay);
    EXPECT_FALSE(rig.window->IsRecording());
    EXPECT_FALSE(doc->HasRecordView());

    const std::int32_t quarter = doc->GetMidi()->GetTicksPerQuarter();
    std::vector<const CMidiNote*> notes = NotesOf(*track);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->GetKey(), 67);
    EXPECT_EQ(notes[0]->GetOffset(), 2 * quarter);
    EXPECT_EQ(notes[0]->GetDuration(), quarter);
    EXPECT_EQ(ScoreKeys(*doc), (std::vector<int>{67}));
    // The take and its conversion.
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), undoBefore + 2);

    // The MIDI side of a score follows its notation; the second undo takes back the take.
    for (int undo = 0; undo < 2; ++undo) {
        ASSERT_TRUE(doc->GetUndoList()->Undo());
        EXPECT_TRUE(ScoreKeys(*doc).empty());
        EXPECT_TRUE(NotesOf(*track).empty());
    }
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), undoBefore);
}

// Step Time Record arms through the dialog when nothing is armed and keeps an armed recording
// armed; a cancelled dialog leaves it off. Play then records in step time.
TEST_F(RecordCommands, StepTimeIsAModeOfTheArmedRecording) {
    CLyrano4Doc* doc = OpenDoc(false);
    ASSERT_NE(doc, nullptr);
    struct Step {
        UINT command;
        int button;  // the dialog's answer, 0: no dialog expected
        bool armed;
        int stepCheck;
    };
    const Step steps[] = {
        {CLyrano4Doc::kPlaybackRecord, IDOK, true, 0},      {CLyrano4Doc::kStepTimeRecord, 0, true, 1},
        {CLyrano4Doc::kStepTimeRecord, 0, true, 0},         {CLyrano4Doc::kPlaybackRecord, 0, false, 0},
        {CLyrano4Doc::kStepTimeRecord, IDCANCEL, false, 0}, {CLyrano4Doc::kStepTimeRecord, IDOK, true, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.command << " " << step.button);
        if (step.button) script.QueueDialog(ly::DialogAnswer(kTrackDialog).Press(step.button));
        Command(*doc, step.command);
        EXPECT_EQ(script.PendingDialogs(), 0);
        EXPECT_EQ(doc->HasRecordView(), step.armed);
        EXPECT_EQ(lytest::CommandMarked(*doc, CLyrano4Doc::kStepTimeRecord), step.stepCheck == 1);
    }
    Command(*doc, CLyrano4Doc::kPlaybackPlay);
    ASSERT_TRUE(rig.window->IsRecording());
    ASSERT_NE(RecorderOf(*doc), nullptr);
    EXPECT_EQ(RecorderOf(*doc)->GetType(), kRecordStepTime);
    Command(*doc, CLyrano4Doc::kPlaybackStop);
    EXPECT_FALSE(rig.window->IsRecording());
}

// Step time ends with its recording: disarming with Record, or a finished step-time take, leaves
// 22459 unchecked, and the next plain Record records in real time.
TEST_F(RecordCommands, StepTimeEndsWithItsRecording) {
    CLyrano4Doc* doc = OpenDoc(false);
    ASSERT_NE(doc, nullptr);
    auto arm = [&](UINT command) {
        script.QueueDialog(ly::DialogAnswer(kTrackDialog).Press(IDOK));
        Command(*doc, command);
        ASSERT_TRUE(doc->HasRecordView());
    };
    auto take = [&]() {
        Command(*doc, CLyrano4Doc::kPlaybackPlay);
        EXPECT_TRUE(rig.window->IsRecording());
        const int type = RecorderOf(*doc) ? RecorderOf(*doc)->GetType() : -1;
        Command(*doc, CLyrano4Doc::kPlaybackStop);
        EXPECT_FALSE(rig.window->IsRecording());
        return type;
    };
    // Armed for step time, then disarmed with Record.
    arm(CLyrano4Doc::kStepTimeRecord);
    EXPECT_TRUE(lytest::CommandMarked(*doc, CLyrano4Doc::kStepTimeRecord));
    Command(*doc, CLyrano4Doc::kPlaybackRecord);
    EXPECT_FALSE(doc->HasRecordView());
    EXPECT_FALSE(lytest::CommandMarked(*doc, CLyrano4Doc::kStepTimeRecord));
    arm(CLyrano4Doc::kPlaybackRecord);
    EXPECT_EQ(take(), kRecordRealTime);
    // A step-time take recorded to its end.
    arm(CLyrano4Doc::kStepTimeRecord);
    EXPECT_EQ(take(), kRecordStepTime);
    EXPECT_FALSE(lytest::CommandMarked(*doc, CLyrano4Doc::kStepTimeRecord));
    arm(CLyrano4Doc::kPlaybackRecord);
    EXPECT_FALSE(lytest::CommandMarked(*doc, CLyrano4Doc::kStepTimeRecord));
    EXPECT_EQ(take(), kRecordRealTime);
}

// Closing a score while it records finishes the take as Stop does: "Save changes?" is asked, and
// Yes saves the recorded note into the score.
TEST_F(RecordCommands, ClosingWhileRecordingKeepsTheTake) {
    SetLeadInMeasures(0);
    CLyrano4Doc* doc = OpenDoc(false);
    ASSERT_NE(doc, nullptr);
    const std::string path = doc->GetPathName();
    script.QueueDialog(ly::DialogAnswer(kTrackDialog).Press(IDOK));
    Command(*doc, CLyrano4Doc::kPlaybackRecord);
    Command(*doc, CLyrano4Doc::kPlaybackPlay);
    ASSERT_TRUE(rig.window->IsRecording());
    PlayLateShortG4();
    CFrameWnd* child = FirstView(doc)->GetParentFrame();
    ASSERT_NE(child, nullptr);
    script.QueueMessageBox(IDYES);
    child->SendMessage(WM_CLOSE);
    ly::PumpMessages();
    EXPECT_FALSE(rig.window->IsRecording());
    EXPECT_EQ(script.Pending("MessageBox"), 0) << "Save changes? was not asked";

    CLyrano4Doc* reopened = OpenScore(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(ScoreKeys(*reopened), (std::vector<int>{67}));
}

// Record New Track adds "new track" at the end of the first part of a MIDI document and arms it;
// once its addition is undone, Play no longer records into it.
TEST_F(RecordCommands, RecordNewTrackArmsANewLastTrack) {
    CLyrano4Doc* doc = OpenMidi();
    ASSERT_NE(doc, nullptr);
    CMidiPart* part = doc->GetMidi()->GetPart(0);
    const int tracks = part->GetTrackCount();
    Command(*doc, CLyrano4Doc::kRecordNewTrack);
    ASSERT_EQ(part->GetTrackCount(), tracks + 1);
    CMidiTrack* added = part->GetTrack(tracks);
    EXPECT_EQ(added->GetName(), "new track");
    EXPECT_EQ(doc->m_pRecordTrack, added);
    EXPECT_TRUE(lytest::CommandMarked(*doc, CLyrano4Doc::kRecordNewTrack));
    EXPECT_TRUE(lytest::CommandMarked(*doc, CLyrano4Doc::kPlaybackRecord));

    ASSERT_TRUE(doc->GetUndoList()->Undo());
    ASSERT_EQ(part->GetTrackCount(), tracks);
    Command(*doc, CLyrano4Doc::kPlaybackPlay);
    EXPECT_FALSE(rig.window->IsRecording());
    EXPECT_FALSE(doc->HasRecordView());
    Command(*doc, CLyrano4Doc::kPlaybackStop);
}

// On a score, Record New Track adds a staff "new track" below the others, whose track it arms;
// one undo takes the staff away.
TEST_F(RecordCommands, RecordNewTrackOnAScoreAddsANamedStaff) {
    CLyrano4Doc* doc = OpenDoc(false);
    ASSERT_NE(doc, nullptr);
    CSystemManager* grid = doc->GetScore()->GetPart(0)->GetGrid();
    const int staves = grid->GetStaffCount();
    const std::size_t undoBefore = doc->GetUndoList()->UndoCount();
    Command(*doc, CLyrano4Doc::kRecordNewTrack);
    ASSERT_EQ(grid->GetStaffCount(), staves + 1);
    CStaff* added = grid->GetStaff(staves);
    EXPECT_EQ(added->GetName(), "new track");
    ASSERT_NE(doc->m_pRecordTrack, nullptr);
    EXPECT_EQ(doc->m_pRecordTrack->GetStaffObject(), added);
    EXPECT_TRUE(lytest::CommandMarked(*doc, CLyrano4Doc::kPlaybackRecord));
    ASSERT_EQ(doc->GetUndoList()->UndoCount(), undoBefore + 1);

    ASSERT_TRUE(doc->GetUndoList()->Undo());
    EXPECT_EQ(grid->GetStaffCount(), staves);
    Command(*doc, CLyrano4Doc::kPlaybackPlay);
    EXPECT_FALSE(rig.window->IsRecording());
    Command(*doc, CLyrano4Doc::kPlaybackStop);
}

// The drum kit is offered only without a score; on a MIDI document it arms the chosen track and
// Play records it alone, as a drum-kit take.
TEST_F(RecordCommands, TheVirtualDrumKitRecordsOneTrackOfAMidiDocument) {
    CLyrano4Doc* score = OpenDoc(false);
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(lytest::CommandEnabled(*score, CLyrano4Doc::kVirtualDrumKit), FALSE);

    CLyrano4Doc* doc = OpenMidi();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(lytest::CommandEnabled(*doc, CLyrano4Doc::kVirtualDrumKit), TRUE);
    CMidiTrack* track = OfferedTracks(*doc->GetMidi()).at(0);
    script.QueueDialog(ly::DialogAnswer(kTrackDialog).Press(IDOK));
    Command(*doc, CLyrano4Doc::kVirtualDrumKit);
    EXPECT_TRUE(lytest::CommandMarked(*doc, CLyrano4Doc::kVirtualDrumKit));
    Command(*doc, CLyrano4Doc::kPlaybackPlay);
    ASSERT_TRUE(rig.window->IsRecording());
    CMidiRecorder* recorder = RecorderOf(*doc);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->GetType(), kRecordDrumKit);
    EXPECT_EQ(recorder->GetTargets(), std::vector<CMidiTrack*>{track});
    EXPECT_EQ(recorder->GetBounds(), std::vector<int>{128});
    Command(*doc, CLyrano4Doc::kPlaybackStop);
    EXPECT_FALSE(rig.window->IsRecording());
    EXPECT_FALSE(lytest::CommandMarked(*doc, CLyrano4Doc::kVirtualDrumKit));
}

TEST_F(RecordCommands, TheTogglesFlipTheirSettings) {
    CLyrano4Doc* doc = OpenDoc(false);
    ASSERT_NE(doc, nullptr);
    struct Toggle {
        UINT id;
        std::function<bool()> get;
        bool initially;
    };
    const Toggle toggles[] = {
        {CLyrano4Doc::kExternalTimer, GetExternalTimer, false},
        {CLyrano4Doc::kSynchroStart, GetSynchroStart, false},
        {CLyrano4Doc::kRecordMetronome, GetRecordMetronome, true},
    };
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.id);
        EXPECT_EQ(t.get(), t.initially);
        EXPECT_EQ(lytest::CommandMarked(*doc, t.id), t.initially);
        Command(*doc, t.id);
        EXPECT_EQ(t.get(), !t.initially);
        EXPECT_EQ(lytest::CommandMarked(*doc, t.id), !t.initially);
    }
}

}  // namespace record_commands_test
