/*
 * Checks the fields through which MIDI events are edited: how each turns text or a list row into a
 * value and back into text, and, in some tests, how the value reaches the event through a
 * transaction. The ticks expected here follow from 4/4 bars of 480 ticks with 120 to the beat.
 * ProgramSettings decides how one value reads, its first argument choosing bars, beats and ticks
 * (0) or plain ticks (1), its second a velocity in percent (0) or as a number (1). A field holds
 * its own value: it is given a mode, refreshed or parsed, and the event changes once the field is
 * applied.
 */
#include <gtest/gtest.h>

#include <memory>

#include "midi/model/metaevents.h"
#include "midi/model/midinote.h"
#include "midi/model/params.h"
#include "midi_fixture.h"
#include "score/score.h"

using miditest::Document;
using miditest::ProgramSettings;

namespace {

struct Params : ::testing::Test {
    Document doc;
    CMidiPart* part = nullptr;
    CMidiTrack* track = nullptr;
    void SetUp() override {
        part = doc.MakePart(2, 4);
        track = part->GetTrack(1);
    }
    // The offset counts from the start of the measure, so measure 1 with offset 0 is tick 480. The
    // measure takes the new note; the pointer returned is for looking at and editing it, not for
    // deleting.
    CMidiNote* AddNote(int measure, int offset, int duration, int key = 60, int velocity = 64) {
        auto* note = new CMidiNote(doc.midi.NextObjectId(), key, velocity, offset, duration);
        track->GetMeasureByIndex(measure)->AddEvent(note);
        return note;
    }
};

TEST_F(Params, TimeFieldInBarBeatTick) {
    ProgramSettings settings(0);
    CMidiNote* note = AddNote(0, 0, 10);
    CMidiTimeParam time(note, 2, "");
    EXPECT_EQ(time.GetAllowedChars(), "0123456789:");
    EXPECT_TRUE(time.Validate("3"));
    ASSERT_TRUE(time.Parse("3"));
    // Bars and beats of a position count from 1 and missing parts mean the start of the bar: (3 -
    // 1) * 480 = 960.
    EXPECT_EQ(time.GetValue(), 960);  // bar 3, beat 1, tick 0
    EXPECT_EQ(time.Format(), "3:1:0000");
    // Beat 0 does not exist in a position, so both the check and the parse refuse it; the same
    // text is a valid duration.
    EXPECT_FALSE(time.Validate("2:0:0"));
    EXPECT_FALSE(time.Parse("2:0:0"));
    ASSERT_TRUE(time.Parse("2:2:5"));
    // One full bar, one full beat and 5 ticks: 480 + 120 + 5.
    EXPECT_EQ(time.GetValue(), 605);
    // This note is in no measure, so there are no bars to count along and even well-formed text
    // fails to parse.
    CMidiNote detached(1, 60, 64, 0, 10);
    CMidiTimeParam lost(&detached, 2, "");
    EXPECT_FALSE(lost.Parse("1:1:0"));
}

TEST_F(Params, DurationFieldCountsFromZero) {
    ProgramSettings settings(0);
    CMidiNote* note = AddNote(0, 0, 10);
    CMidiDurationParam duration(note, 3, "");
    EXPECT_TRUE(duration.Validate("2:0:0"));
    ASSERT_TRUE(duration.Parse("2:0:0"));
    EXPECT_EQ(duration.GetValue(), 960);
    // Missing parts of a duration are 0: a bar count alone is that many bars.
    ASSERT_TRUE(duration.Parse("1"));
    EXPECT_EQ(duration.GetValue(), 480);
    ASSERT_TRUE(duration.Parse(""));
    EXPECT_EQ(duration.GetValue(), 0);
    duration.SetBoth(605);
    // 605 splits into 1 bar (480), 1 beat (120) and 5 ticks, with nothing added to the bar or beat
    // as a position would have.
    EXPECT_EQ(duration.Format(), "1:1:0005");
}

TEST_F(Params, PlainTicks) {
    ProgramSettings settings(1);
    CMidiNote* note = AddNote(0, 0, 10);
    CMidiTimeParam time(note, 2, "");
    EXPECT_EQ(time.GetAllowedChars(), "0123456789");
    ASSERT_TRUE(time.Parse("1234"));
    EXPECT_EQ(time.GetValue(), 1234);
    EXPECT_EQ(time.Format(), "1234");
}

// The event list's duration column is the duration field's text: plain ticks or bars, beats
// and ticks after the time display.
TEST_F(Params, TheDurationColumnFollowsTheTimeDisplay) {
    CMidiNote* note = AddNote(0, 0, 605);
    // The written length differs from the performed one so that a mix-up of the modes shows: 250
    // is 2 beats (240) and 10 ticks, with no full bar.
    note->SetWrittenDuration(250);
    struct Case {
        int display;
        const char* performed;
        const char* written;
    };
    for (const Case& c : {Case{0, "1:1:0005", "0:2:0010"}, Case{1, "605", "250"}}) {
        SCOPED_TRACE(c.display);
        ProgramSettings settings(c.display);
        EXPECT_EQ(note->GetColumnText(3, kModePerformed), c.performed);
        EXPECT_EQ(note->GetColumnText(3, kModeWritten), c.written);
        CMidiDurationParam duration(note, 3, "");
        duration.SetMode(kModeWritten);
        // The field is made before its mode is set, so it must be refreshed to take up the written
        // length.
        duration.Refresh();
        EXPECT_EQ(note->GetColumnText(3, kModeWritten), duration.Format());
    }
}

TEST_F(Params, VelocityInPercent) {
    ProgramSettings settings(0, 0);
    CMidiNote* note = AddNote(0, 0, 10, 60, 64);
    std::unique_ptr<CMidiParam> param(note->MakeParam(5));
    auto* velocity = dynamic_cast<CMidiNumericBoundParam*>(param.get());
    ASSERT_NE(velocity, nullptr);
    EXPECT_EQ(velocity->Format(), "50 %");
    ASSERT_TRUE(velocity->Parse("50"));
    // Percent is cut down, not rounded: 50 * 127 / 100 = 63.5 gives 63. A velocity of 64 shows as
    // 50 %, so typing the shown text back does not return the same value.
    EXPECT_EQ(velocity->GetValue(), 63);
    ASSERT_TRUE(velocity->Parse("150"));
    // More than 100 percent is held at 127, the highest velocity MIDI allows.
    EXPECT_EQ(velocity->GetValue(), 127);
    // The display changes after the field was made, and the existing field must follow it.
    ProgramSettings numbers(0, 1);
    velocity->SetValue(64);
    EXPECT_EQ(velocity->Format(), "64");
}

TEST_F(Params, NumericText) {
    CMidiNumericParam number(5, nullptr, 5, "");
    // Leading digits are enough and the rest is ignored. Text with no digits fails and leaves the
    // value at 12, while empty text counts as 0.
    ASSERT_TRUE(number.Parse("12abc"));
    EXPECT_EQ(number.GetValue(), 12);
    EXPECT_FALSE(number.Parse("abc"));
    EXPECT_EQ(number.GetValue(), 12);
    ASSERT_TRUE(number.Parse(""));
    EXPECT_EQ(number.GetValue(), 0);
    EXPECT_TRUE(number.Validate("0"));
    EXPECT_FALSE(number.Validate("x"));
    EXPECT_EQ(number.GetAllowedChars(), "+-0123456789");
    CMidiNumericParam hex(0, nullptr, 5, "", 16);
    EXPECT_EQ(hex.GetAllowedChars(), "+-0123456789aAbBcCdDeEfF");
    ASSERT_TRUE(hex.Parse("1F"));
    EXPECT_EQ(hex.GetValue(), 31);
}

TEST_F(Params, KeySignatureItems) {
    CMidiMetaKeySignature key(1);
    // Each case pairs a key with its text and list row. The rows run from 7 flats to 7 sharps, so
    // the row is the key plus 7: -3 gives 4 and 2 gives 9.
    const std::pair<int, std::pair<const char*, int>> cases[] = {
        {-3, {"3 b", 4}}, {0, {"C", 7}}, {2, {"2 #", 9}}};
    for (auto [value, expected] : cases) {
        key.SetKey(value);
        CMidiKeySignatureParam param(&key, 5, "");
        EXPECT_EQ(param.Format(), expected.first);
        EXPECT_EQ(param.GetSelectedItem(), expected.second);
    }
    CMidiKeySignatureParam param(&key, 5, "");
    const std::vector<MidiParamItem> items = param.GetItems();
    ASSERT_EQ(items.size(), 15u);
    EXPECT_EQ(items.front().text, "7 b");
    EXPECT_EQ(items.back().text, "7 #");
    ASSERT_TRUE(param.ReadFromList(0));
    EXPECT_EQ(param.GetValue(), -7);
    // The key is chosen from the list; typed text is refused even when it equals an item's text.
    EXPECT_FALSE(param.ReadFromEdit("C"));
    CMidiTonalityParam mode(&key, 6, "");
    EXPECT_EQ(mode.Format(), "major");
    key.SetMode(1);
    // The field keeps the mode it read when it was made, so a change to the event shows only after
    // a refresh.
    mode.Refresh();
    EXPECT_EQ(mode.Format(), "minor");
}

TEST_F(Params, DenominatorItems) {
    CMidiTimeSignature ts(1);
    CMidiMetrumDenominator denominator(&ts, 6, "");
    ASSERT_EQ(denominator.GetItems().size(), 7u);
    denominator.SetValue(8);
    // The row is the power of two: 8 is 2 to the 3rd, and row 5 gives 32.
    EXPECT_EQ(denominator.GetSelectedItem(), 3);
    ASSERT_TRUE(denominator.ReadFromList(5));
    EXPECT_EQ(denominator.GetValue(), 32);
    CMidiMetrumNumerator numerator(&ts, 5, "");
    EXPECT_EQ(numerator.GetItems().size(), 32u);
    EXPECT_EQ(numerator.GetSelectedItem(), 3);
}

TEST_F(Params, ChannelFieldOfAStaffTrackOffersFourVoices) {
    CScoreObject staff(0, 1);
    // The link from the track to a staff is what turns the channel field into a voice field, with
    // four items instead of sixteen.
    staff.SetPeer(track);
    auto* pressure = new CMidiChannelPressure(doc.midi.NextObjectId());
    track->GetFirstMeasure()->AddEvent(pressure);
    CMidiChannelParam voices(0, pressure, 1, "");
    EXPECT_TRUE(voices.IsVoiceMode());
    const std::vector<MidiParamItem> items = voices.GetItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, " 1");
    EXPECT_EQ(items[3].text, " 4");
    // The second field is made after the link is dropped, so it offers channels again.
    staff.UnlinkMidiPeer();
    CMidiChannelParam channels(0, pressure, 1, "");
    EXPECT_EQ(channels.GetItems().size(), 16u);
}

TEST_F(Params, HexData) {
    const std::uint8_t bytes[] = {0x43, 0x10};
    CMidiHexDataParam data(2, bytes, nullptr, 5, "");
    EXPECT_EQ(data.Format(), "43 10 ");
    EXPECT_FALSE(data.IsChanged());
    // Digits must be upper case, and an odd number of them fails too, as a byte needs two. Empty
    // text is valid and leaves no data.
    EXPECT_FALSE(data.Parse("0a 1F"));
    ASSERT_TRUE(data.Parse("0A 1F"));
    EXPECT_EQ(data.GetValue(), (std::vector<std::uint8_t>{0x0A, 0x1F}));
    EXPECT_TRUE(data.IsChanged());
    EXPECT_FALSE(data.Parse("ABC"));
    ASSERT_TRUE(data.Parse(""));
    EXPECT_TRUE(data.GetValue().empty());
    EXPECT_EQ(data.Format(), "");
}

TEST_F(Params, PitchList) {
    CMidiNote* note = AddNote(0, 0, 10, 64);
    CMidiPitchParam pitch(64, note, 4, "");
    // The list runs from the highest pitch down, so the row is 127 minus the pitch: 64 is at row
    // 63, and row 67 gives 60.
    EXPECT_EQ(pitch.GetSelectedItem(), 63);
    EXPECT_EQ(pitch.GetItems().front().text, "G-10");
    ASSERT_TRUE(pitch.ReadFromList(67));
    EXPECT_EQ(pitch.GetValue(), 60);
}

TEST_F(Params, ApplyingAVelocityIsOneUndoStep) {
    CMidiNote* note = AddNote(0, 0, 10, 60, 64);
    std::unique_ptr<CMidiParam> param(note->MakeParam(5));
    param->SetMode(kModeWritten);
    param->Refresh();
    // Nothing has been edited since the refresh, so applying reports no change; the undo count of
    // 1 further down shows that it also left no step behind.
    EXPECT_FALSE(param->Apply(doc.transaction));
    ASSERT_TRUE(param->ReadFromEdit("90"));
    ASSERT_TRUE(param->Apply(doc.transaction));
    EXPECT_EQ(note->GetOnVelocity(), 90);
    ASSERT_EQ(doc.undo.UndoCount(), 1u);
    EXPECT_EQ(doc.undo.GetGroup(0)->GetNameId(), 44143);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(note->GetOnVelocity(), 64);
}

TEST_F(Params, EditingANoteOffsTimeSetsTheDuration) {
    ProgramSettings settings(1);
    CMidiNote* note = AddNote(0, 100, 50);
    CMidiDurationEndEvent* off = note->GetEnd();
    ASSERT_NE(off, nullptr);
    CMidiTimeParam time(off, 2, "");
    time.SetMode(kModePerformed);
    ASSERT_TRUE(time.Parse("300"));
    ASSERT_TRUE(off->ApplyParam(doc.transaction, &time));
    // Moving the end keeps the start: 300 - 100 = 200.
    EXPECT_EQ(note->GetTiedDuration(kModePerformed), 200);
    // A time before the note's start gives duration 0.
    CMidiTimeParam early(note->GetEnd(), 2, "");
    // The end is asked for again after the edit, so the test does not depend on the earlier object
    // still being the note's end.
    early.SetMode(kModePerformed);
    ASSERT_TRUE(early.Parse("50"));
    ASSERT_TRUE(note->GetEnd()->ApplyParam(doc.transaction, &early));
    EXPECT_EQ(note->GetTiedDuration(kModePerformed), 0);
}

TEST_F(Params, ANoteAtAProgramChangesTickTakesThatProgramBeforeAndAfterAnEdit) {
    ProgramSettings settings(1);
    CMidiInstrument* first = doc.midi.CreateInstrumentForChannel(0);
    CMidiInstrument* second = doc.midi.CreateInstrumentForChannel(0);
    const int port = first->GetPort();
    // Program changes at 0 and 480 on one channel; a note at 480 still bound to the first.
    auto program = [&](int measure, CMidiInstrument* instrument) {
        auto* pc = new CMidiProgramChange(doc.midi.NextObjectId());
        track->GetMeasureByIndex(measure)->AddEvent(pc);
        pc->SetInstrument(instrument);
        return pc;
    };
    program(0, first);
    CMidiProgramChange* at480 = program(1, second);
    CMidiNote* note = AddNote(1, 0, 100);
    // The note's stored instrument is deliberately out of step with its tick. GetInstrument
    // returns this binding, while GetInstrumentForEvent looks up the program change in force.
    note->SetInstrument(first);
    // The search includes the tick it is given, so a change at 480 counts for a note at 480.
    EXPECT_EQ(track->FindProgramChangeBefore(480, 0, port), at480);
    EXPECT_EQ(part->GetInstrumentForEvent(note, 0, port), second);
    // A new duration binds the note to the program in force at its tick.
    CMidiDurationParam duration(note, 3, "");
    duration.SetMode(kModePerformed);
    ASSERT_TRUE(duration.Parse("240"));
    ASSERT_TRUE(note->ApplyParam(doc.transaction, &duration));
    EXPECT_EQ(note->GetInstrument(), second);
    EXPECT_EQ(part->GetInstrumentForEvent(note, 0, port), second);
    // Moved before the change it takes the first program, moved back onto it the second.
    for (const auto& [tick, expected] : {std::pair{"300", first}, std::pair{"480", second}}) {
        CMidiTimeParam time(note, 2, "");
        time.SetMode(kModePerformed);
        ASSERT_TRUE(time.Parse(tick));
        ASSERT_TRUE(note->ApplyParam(doc.transaction, &time));
        EXPECT_EQ(note->GetInstrument(), expected) << "at " << tick;
        EXPECT_EQ(part->GetInstrumentForEvent(note, 0, port), expected) << "at " << tick;
    }
    // The moves went through tick 300, which lies in the first bar, and back to the start of the
    // second.
    EXPECT_EQ(note->GetTick(), 480);
}

TEST_F(Params, ProgramChangeOfTheInstrumentHasNoChannelFieldInAScore) {
    CScore score;
    doc.midi.SetPeer(&score);
    auto* pc = new CMidiProgramChange(doc.midi.NextObjectId());
    track->GetFirstMeasure()->AddEvent(pc);
    std::unique_ptr<CMidiParam> channel(pc->MakeParam(1));
    EXPECT_NE(channel, nullptr);
    pc->SetInstrumentProgramFlag(true);
    // MakeParam gives null for a field that an event does not offer, so callers must check before
    // using it.
    EXPECT_EQ(pc->MakeParam(1), nullptr);
    EXPECT_EQ(pc->MakeParam(2), nullptr);
    // The document belongs to the fixture and outlives the local score, so the link has to be cut
    // before the score is destroyed.
    doc.midi.UnlinkScorePeer();
}

}  // namespace
