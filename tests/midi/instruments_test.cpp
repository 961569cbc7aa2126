/*
 * Checks how MIDI instruments are created, ordered, silenced, named, cloned and sent to the
 * output. A recording output takes the place of both the playback and the port manager, so a test
 * can read back the words sent and the number of assignments made. WithOutput installs it for the
 * length of one test and also catches the words that go to the timer. Tests that edit a document
 * either open a transaction group themselves or call a function that opens its own, and several
 * then undo the group to see the old state return. Each expected value follows from the fixture's
 * fixed answers: first selected port 2, and only channel 9 enabled.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/params.h"
#include "midi_fixture.h"
#include "score/instrument_names.h"
#include "score/score.h"

using miditest::Document;

namespace {

// A MIDI output that records what the instruments send.
struct Output : ly::IMidiPlayback, ly::IMidiPortManager {
    std::vector<std::uint32_t> messages;  // short messages and command words, in order
    // Instruments the port manager claims to know already. It stays empty unless a test fills it,
    // which is how the refusal of ValidateInstrumentList is provoked.
    std::set<const CMidiInstrument*> registered;
    // Counts the calls of AssignInstruments, so a test can tell a validation that did its work
    // from one that returned early.
    int assigned = 0;

    bool IsPlayingPlayer(const ly::IMidiPlayer*) const override { return false; }
    bool IsRecordingPlayer(const ly::IMidiPlayer*) const override { return false; }
    ly::IMidiPlayer* GetCurrentPlayer() const override { return nullptr; }
    void SetPlayer(ly::IMidiPlayer*) override {}
    void Play() override {}
    void Record(int) override {}
    void Stop() override {}
    void SendEventNow(CMidiTrackEvent* event, int, int, int) override {
        // Message numbers start at 1, so the loop runs up to and including the count. An event of
        // several messages leaves one word for each, in sending order.
        for (int n = 1; n <= event->GetMessageCount(); ++n) messages.push_back(event->GetMessage(n));
    }
    // Command words share the list with the short messages, which lets a test check the order of
    // the two kinds against each other.
    void SendToSelectedPorts(std::uint32_t command) override { messages.push_back(command); }

    bool HasInstrument(const CMidiInstrument* i) const override { return registered.count(i) != 0; }
    bool AssignInstruments(CMidi*) override {
        ++assigned;
        return true;
    }
    int GetFirstSelectedPort() const override { return 2; }
    // Channel 9 is the only one enabled, on whatever port. An instrument made for channel 9
    // therefore gets the percussion flag, and one made for channel 3 does not.
    bool IsChannelEnabled(int, int channel) const override { return channel == 9; }
    void SetInstrumentPan(int, CMidiInstrument*) override {}
    void SetInstrumentVolume(int, CMidiInstrument*) override {}
    void SetInstrumentTransposition(int, CMidiInstrument*) override {}
    void SetInstrumentProgram(int, CMidiInstrument*) override {}
    ly::MidiPortSlot GetSlot(int, int) const override { return {}; }
    std::uint32_t GetChannelColor(int channel) const override { return 1284u + std::uint32_t(channel); }
};

// Global because the sink is a plain function with no object to write to. It outlives a test, so a
// test that reads it clears it first.
std::vector<std::uint32_t> g_timer;
void TimerSink(std::uint32_t message, std::uint32_t ports) { g_timer.push_back(message); }

struct WithOutput {
    // Must stay the first member: the services below are given its address, and members are
    // destroyed in reverse order, so the output outlives them.
    Output output;
    ly::ScopedService<ly::MidiPlaybackService> playback{&output};
    ly::ScopedService<ly::MidiPortManagerService> ports{&output};
    ly::ScopedService<ly::MidiMessageSinkService> timer{TimerSink};
};

TEST(Instruments, EffectiveProgram) {
    CMidiInstrument free;
    // The current program wins over the override, and the override over the default of 0. Setting
    // the current program to 7 leaves the override of 12 in place, so GetAssignedProgram still
    // gives 12.
    EXPECT_EQ(free.GetEffectiveProgram(), 0);
    free.SetProgramOverride(12);
    EXPECT_EQ(free.GetEffectiveProgram(), 12);
    free.SetCurrentProgram(7);
    EXPECT_EQ(free.GetEffectiveProgram(), 7);
    EXPECT_EQ(free.GetAssignedProgram(), 12);
}

TEST(Instruments, ForChannelUsesTheFirstSelectedPortAndItsDrumSetting) {
    WithOutput out;
    Document doc;
    CMidiInstrument* drums = doc.midi.CreateInstrumentForChannel(9);
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->GetPort(), 2);
    EXPECT_TRUE(drums->GetPercussionFlag());
    EXPECT_TRUE(drums->IsLocked());
    EXPECT_EQ(drums->GetProgramOverride(), 0);
    EXPECT_EQ(drums->GetTransposition(), 0);
    EXPECT_FALSE(doc.midi.CreateInstrumentForChannel(3)->GetPercussionFlag());
    // A MIDI file made without the document fixture gets no instrument here, even with the output
    // installed, so callers have to expect null.
    CMidi free;
    EXPECT_EQ(free.CreateInstrumentForChannel(1), nullptr);
}

TEST(Instruments, FindForAFreeTrackClampsTheChannel) {
    WithOutput out;
    Document doc;
    CMidiTrack* track = doc.MakePart(2, 1)->GetTrack(1);
    doc.transaction.Begin(1);
    // Channels are clamped to 0 to 15: 16 becomes 15 here, 40 becomes 15 below and -3 becomes 0.
    // With no instrument on the channel yet, one is created with the given program, locked, on the
    // first selected port.
    CMidiInstrument* top = FindInstrumentForTrackVoice(doc.transaction, doc.instruments, track, 16, 5, false);
    doc.transaction.End();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetChannel(), 15);
    EXPECT_EQ(top->GetPort(), 2);
    EXPECT_EQ(top->GetProgramOverride(), 5);
    EXPECT_TRUE(top->IsLocked());
    EXPECT_EQ(top->GetStoredTransposition(), 0);
    doc.transaction.Begin(1);
    // Clamped to 15, the channel matches the instrument made above, so that one is returned
    // although the program asked for is 0 and not 5.
    EXPECT_EQ(FindInstrumentForTrackVoice(doc.transaction, doc.instruments, track, 40, 0, false), top);
    CMidiInstrument* low = FindInstrumentForTrackVoice(doc.transaction, doc.instruments, track, -3, 0, true);
    doc.transaction.End();
    EXPECT_EQ(low->GetChannel(), 0);
    // The flag comes from the last argument, not from the port's setting, since the output has
    // only channel 9 enabled.
    EXPECT_TRUE(low->GetPercussionFlag());
    // The insertion is undoable.
    ASSERT_TRUE(doc.undo.Undo());
    // One undo takes back the second group only. The sole insertion in that group was the
    // instrument on channel 0, because the call with 40 found an existing one.
    EXPECT_EQ(doc.instruments.FindByChannel(0), nullptr);
}

TEST(Instruments, ValidationOrdersFreeInstrumentsByPortThenChannel) {
    WithOutput out;
    Document doc;
    CMidiInstrument* a = doc.instruments.CreateInstrument();
    a->SetPort(1);
    a->SetChannel(0);
    CMidiInstrument* b = doc.instruments.CreateInstrument();
    b->SetPort(0);
    b->SetChannel(9);
    // The port decides before the channel: b on port 0, channel 9 comes before a on port 1,
    // channel 0.
    EXPECT_TRUE(InstrumentLess(b, a));
    EXPECT_FALSE(InstrumentLess(a, b));
    // Nothing marked: true, unsorted.
    EXPECT_TRUE(ValidateInstrumentList(doc.instruments));
    EXPECT_EQ(doc.instruments.GetAt(0), a);
    doc.instruments.MarkAll();
    EXPECT_TRUE(ValidateInstrumentList(doc.instruments));
    EXPECT_EQ(doc.instruments.GetAt(0), b);
    // Still one after two validations: the first found nothing marked and returned true without
    // assigning. The second sorted, assigned and cleared the marks.
    EXPECT_EQ(out.output.assigned, 1);
    EXPECT_FALSE(a->IsChangedMarked());
    // A member already registered with the port manager: false, nothing changes.
    doc.instruments.MarkAll();
    out.output.registered.insert(a);
    EXPECT_FALSE(ValidateInstrumentList(doc.instruments));
    EXPECT_TRUE(a->IsChangedMarked());
    EXPECT_EQ(out.output.assigned, 1);
}

TEST(Instruments, ValidationSeesEveryWayAnInstrumentIsMarked) {
    WithOutput out;
    Document doc;
    CMidiInstrument* a = doc.instruments.CreateInstrument();
    CMidiInstrument* b = doc.instruments.CreateInstrument();
    a->SetPort(1);
    b->SetPort(0);
    auto unsorted = [&] {
        // Sorts by descending port, the reverse of the order validation wants, so a on port 1
        // comes first. Sorting sets no mark, which the first validation in the loop below relies
        // on.
        doc.instruments.SortMembers(
            [](const CMidiInstrument* x, const CMidiInstrument* y) { return x->GetPort() > y->GetPort(); });
    };
    // Marked by its first use, by its last use going, by hand and by joining the list marked.
    const std::vector<std::function<void()>> marks = {
        [&] { b->AddUse(true); },
        [&] { b->RemoveUse(true); },
        [&] { b->SetChangedMark(true); },
        [&] {
            // Takes b out of the list so that the mark is set while it belongs to none. Adding it
            // again must then carry the mark into the list.
            ASSERT_TRUE(doc.instruments.Release(b));
            b->SetChangedMark(true);
            doc.instruments.Add(b);
        },
    };
    // The cases run in sequence and depend on each other: the second removes the very use that the
    // first added, bringing the count back to zero.
    for (std::size_t i = 0; i < marks.size(); ++i) {
        unsorted();
        ASSERT_EQ(doc.instruments.GetAt(0), a) << i;
        EXPECT_TRUE(ValidateInstrumentList(doc.instruments)) << i;
        EXPECT_EQ(doc.instruments.GetAt(0), a) << i;  // nothing marked: left as it is
        marks[i]();
        // Read after the marking and before the validation, so the difference of one belongs to
        // that validation alone.
        const int assigned = out.output.assigned;
        EXPECT_TRUE(ValidateInstrumentList(doc.instruments)) << i;
        EXPECT_EQ(doc.instruments.GetAt(0), b) << i;
        EXPECT_EQ(out.output.assigned, assigned + 1) << i;
        EXPECT_FALSE(b->IsChangedMarked()) << i;
    }
    // A second use marks nothing.
    b->AddUse(true);
    // Clears the mark left by the first use just added. Without this the next validation would
    // sort the list, and the effect of a second use could not be seen.
    EXPECT_TRUE(ValidateInstrumentList(doc.instruments));
    unsorted();
    b->AddUse(true);
    EXPECT_TRUE(ValidateInstrumentList(doc.instruments));
    EXPECT_EQ(doc.instruments.GetAt(0), a);
}

TEST(Instruments, CompactKeepsThePercussionInstrument) {
    Document doc;
    CMidiInstrument* drums = doc.instruments.GetPercussionInstrument();
    CMidiInstrument* unused = doc.instruments.CreateInstrument();
    CMidiInstrument* used = doc.instruments.CreateInstrument();
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    auto* e = new CMidiChannelPressure(doc.midi.NextObjectId());
    m->AddEvent(e);
    // The reference from an event is what keeps this instrument. Of the three in the list, the
    // percussion instrument stays without any use, the unused one goes, and the count drops from 3
    // to 2 until the undo.
    e->SetInstrument(used);
    doc.transaction.Begin(1);
    CompactInstrumentList(doc.transaction, doc.instruments);
    doc.transaction.End();
    EXPECT_TRUE(doc.instruments.Contains(drums));
    EXPECT_TRUE(doc.instruments.Contains(used));
    EXPECT_EQ(doc.instruments.GetCount(), 2);
    (void)unused;
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(doc.instruments.GetCount(), 3);
}

TEST(Instruments, ChangingToTheAssignedProgramOpensNoGroup) {
    Document doc;
    CMidiInstrument* instrument = doc.instruments.CreateInstrument();
    instrument->SetProgramOverride(20);
    // Program 20 is already assigned, so the call returns without opening a group and leaves
    // nothing to undo. The call with 21 opens and closes a group of its own, and a single undo
    // brings 20 back.
    ChangeInstrumentProgram(doc.transaction, *instrument, 20);
    EXPECT_FALSE(doc.transaction.IsOpen());
    EXPECT_FALSE(doc.undo.CanUndo());
    ChangeInstrumentProgram(doc.transaction, *instrument, 21);
    EXPECT_EQ(instrument->GetProgramOverride(), 21);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(instrument->GetProgramOverride(), 20);
}

TEST(Instruments, MuteAndSolo) {
    Document doc;
    CMidiInstrument* a = doc.instruments.CreateInstrument();
    CMidiInstrument* twin = doc.instruments.CreateInstrument();
    CMidiInstrument* other = doc.instruments.CreateInstrument();
    other->SetChannel(4);
    a->SetMute(true);
    // Muting works by channel and port: twin was never muted itself but shares both with a, while
    // other sits on channel 4 and stays audible.
    EXPECT_TRUE(twin->IsSilenced());
    EXPECT_FALSE(other->IsSilenced());
    a->SetMute(false);
    other->SetSolo(true);
    // A solo silences the instruments on other channels without setting their mute.
    EXPECT_TRUE(a->IsSilenced());
    EXPECT_FALSE(other->IsSilenced());
    EXPECT_TRUE(other->IsSolo());
    // Ending the solo of an instrument that has none must not end the solo of another.
    a->SetSolo(false);
    EXPECT_TRUE(other->IsSolo());
    other->SetSolo(false);
    EXPECT_FALSE(a->IsSilenced());
    // Null counts as a match.
    EXPECT_TRUE(a->SameChannelAndPort(nullptr));
}

TEST(Instruments, SetupAndStateWords) {
    WithOutput out;
    g_timer.clear();
    CMidiInstrument instrument(7, nullptr);
    instrument.SetPort(1);
    instrument.SetChannel(5);
    instrument.SetProgramOverride(33);
    instrument.SetTransposition(-2);
    instrument.SetPan(30);
    SendInstrumentSetup(instrument);
    // In a short message the status with the channel is in the lowest byte, the data bytes follow
    // at bits 8 and 16, and the port is at bit 24: channel 5 turns 0xB0 into 0xB5. A command word
    // has the command at bit 24, the port at 16, the channel at 12 and a 12-bit value, so -2
    // becomes 0xFFE. The volume of 100 was not set above, so it is the default.
    const std::vector<std::uint32_t> expected = {
        0xB5u | 121u << 8 | (1u << 24),              // reset all controllers
        0xC5u | 33u << 8 | (1u << 24),               // program
        0x82u << 24 | 1u << 16 | 5u << 12 | 0xFFEu,  // transposition -2 in 12 bits
        0xB5u | 10u << 8 | 30u << 16 | (1u << 24),   // pan
        0xB5u | 7u << 8 | 100u << 16 | (1u << 24),   // volume
    };
    EXPECT_EQ(out.output.messages, expected);
    // The state word: pan changed (4), to the timer library.
    ASSERT_EQ(g_timer.size(), 1u);
    EXPECT_EQ(g_timer[0], 0x81u << 24 | 1u << 16 | 5u << 12 | 4u);
    g_timer.clear();
    out.output.messages.clear();
    SendInstrumentAllNotesOff(instrument);
    EXPECT_EQ(out.output.messages, (std::vector<std::uint32_t>{0xB5u | 123u << 8 | (1u << 24)}));
}

TEST(Instruments, SilencedStateWord) {
    WithOutput out;
    g_timer.clear();
    Document doc;
    CMidiInstrument* a = doc.instruments.CreateInstrument();
    a->SetMute(true);
    SendInstrumentState(*a);
    ASSERT_EQ(g_timer.size(), 1u);
    // The mask drops the command, port and channel, leaving the state bits. Mute alone sets 0x80
    // and no other bit.
    EXPECT_EQ(g_timer[0] & 0xFFF, 0x80u);
}

TEST(Instruments, LoadProgramStopsAtTheLatestOfTheInstrument) {
    Document doc;
    CMidiInstrument* instrument = doc.instruments.CreateInstrument();
    CMidiTrack* track = doc.MakePart(2, 2)->GetTrack(1);
    auto* early = new CMidiProgramChange(doc.midi.NextObjectId());
    early->SetTimes(0, 0);
    early->SetData1(40);
    track->GetFirstMeasure()->AddEvent(early);
    early->SetInstrument(instrument);
    LoadInstrumentProgram(*instrument, track, 700);
    EXPECT_EQ(instrument->GetCurrentProgram(), 40);
    auto* flagged = new CMidiProgramChange(doc.midi.NextObjectId());
    // Offset 10 in the second measure is tick 490, as each measure of this part takes 480 ticks.
    flagged->SetTimes(10, 10);
    flagged->SetInstrumentProgramFlag(true);
    track->GetMeasureByIndex(1)->AddEvent(flagged);
    flagged->SetInstrument(instrument);
    LoadInstrumentProgram(*instrument, track, 700);
    // The search takes the latest program change up to tick 700, here the flagged one. It yields
    // no program of its own, and the search does not go on to the earlier 40.
    EXPECT_EQ(instrument->GetCurrentProgram(), CMidiInstrument::kNoProgram);
    // Tick 489 lies just before the flagged event at 490, so the change to 40 at tick 0 is the
    // latest again.
    LoadInstrumentProgram(*instrument, track, 489);
    EXPECT_EQ(instrument->GetCurrentProgram(), 40);
}

TEST(Instruments, ConsoleChangeFindsTheInstrumentsNextController) {
    Document doc;
    CMidiInstrument* mine = doc.instruments.CreateInstrument();
    CMidiInstrument* theirs = doc.instruments.CreateInstrument();
    CMidiTrack* track = doc.MakePart(2, 2)->GetTrack(1);
    auto add = [&](int offset, CMidiInstrument* instrument, int measure) {
        auto* e = new CMidiControlEvent(doc.midi.NextObjectId());
        e->SetData1(7);
        e->SetTimes(offset, offset);
        track->GetMeasureByIndex(measure)->AddEvent(e);
        e->SetInstrument(instrument);
        return e;
    };
    CMidiControlEvent* atTick = add(0, theirs, 0);
    CMidiControlEvent* later = add(100, mine, 1);
    // The value has 14 bits with the console's 7-bit position in the upper half, so 90 becomes 90
    // << 7 = 11520. The search starts at tick 0 and passes over the event there, which belongs to
    // the other instrument. It changes the one at 480 + 100 = 580 and inserts nothing.
    ChangeInstrumentFromConsole(doc.transaction, *mine, 0, 7, 90 << 7);
    EXPECT_EQ(later->GetValue(), 90 << 7);
    EXPECT_EQ(atTick->GetValue(), 0);
    EXPECT_EQ(track->GetFirstMeasure()->GetEventCount(), 1);
    // Without one of this instrument from the tick on, one is inserted at the tick.
    ChangeInstrumentFromConsole(doc.transaction, *mine, 580, 7, 10 << 7);
    CMidiTrackEvent* inserted = track->FindControlEventAt(580, kStatusController, 7);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetInstrument(), mine);
    EXPECT_EQ(dynamic_cast<CMidiControlEvent*>(inserted)->GetValue(), 10 << 7);
}

TEST(Instruments, CloneKeepsWhatTheClipboardNeeds) {
    CMidiInstrument instrument(9, nullptr);
    instrument.SetChannel(3);
    instrument.SetPort(1);
    instrument.SetLocked(true);
    instrument.SetTransposition(4);
    instrument.SetName("Oboe");
    instrument.SetPan(10);
    // The caller owns the clone. It keeps the object id but belongs to no list, and the pan of 10
    // is not carried over: the copy has the default.
    std::unique_ptr<CMidiInstrument> copy(CloneInstrument(instrument));
    EXPECT_EQ(copy->GetObjectId(), 9);
    EXPECT_EQ(copy->GetList(), nullptr);
    EXPECT_EQ(copy->GetProgramOverride(), 0);
    EXPECT_EQ(copy->GetChannel(), 3);
    EXPECT_EQ(copy->GetPort(), 1);
    EXPECT_TRUE(copy->IsLocked());
    EXPECT_EQ(copy->GetTransposition(), 4);
    EXPECT_EQ(copy->GetName(), "Oboe");
    EXPECT_EQ(copy->GetPan(), CMidiInstrument::kDefaultPan);
}

// A document that holds a score of its own (or, with OWN off, only a MIDI file).
struct ScoreDocument : Document {
    CScore score;
    bool own = true;
    bool HasOwnScore() override { return own; }
    ly::IPathObject* GetEditScore() override { return &score; }
};

// Instrument names come from the name list of the score's voice table; a document without a
// score of its own and a free list use the first list, General MIDI.
TEST(Instruments, NamesComeFromTheScoresNameList) {
    ScoreDocument doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(2);
    instrument->SetProgramOverride(40);
    doc.transaction.Begin(1);
    // Inserted so that the same program can be read through an event too: its caption, its column
    // text and its parameter must agree with the instrument's list name.
    CMidiProgramChange* pc = InsertProgramChangeEvent(doc.transaction, m, instrument, 0, true);
    doc.transaction.End();
    ASSERT_NE(pc, nullptr);
    struct Case {
        int list;
        bool own;
        int expected;
        // Null skips the name checks, leaving only those of the list number and the parameter's
        // items.
        const char* name;   // of program 40
        const char* first;  // of program 0
    };
    // The custom list names program 40 as the user named it.
    SetCustomInstrumentName(40, "Solo Fiddle");
    // List 4 numbers the programs from 1, so program 40 reads 41. The last case keeps list 4 in
    // the score but turns off its ownership, which makes list 0 apply.
    for (const Case& c :
         {Case{4, true, 4, " - 41 - ", " - 1 - "}, Case{1, true, 1, nullptr, "Acou Piano 1"},
          Case{5, true, 5, "Solo Fiddle", "Grand Piano"}, Case{4, false, 0, "Violin", "Grand Piano"}}) {
        SCOPED_TRACE(c.list);
        doc.score.GetVoiceTable().instrumentList = static_cast<std::int16_t>(c.list);
        doc.own = c.own;
        EXPECT_EQ(GetInstrumentNameList(doc.instruments), c.expected);
        if (c.name) {
            EXPECT_EQ(GetInstrumentListName(*instrument), c.name);
            EXPECT_EQ(pc->GetCaption(), c.name);
            EXPECT_EQ(pc->GetColumnText(5, kModePerformed), c.name);
        }
        std::unique_ptr<CMidiParam> param(pc->MakeParam(5));
        auto* names = dynamic_cast<CMidiInstrumentParam*>(param.get());
        ASSERT_NE(names, nullptr);
        // One item for each program from 0 to 127, so an item's index is its program number.
        ASSERT_EQ(names->GetItems().size(), 128u);
        EXPECT_EQ(names->GetItems()[0].text, c.first);
    }
    // Custom names are set without naming a document, so they would carry over into later tests if
    // left in place.
    ResetCustomNames();
    CMidiInstrumentList free(nullptr);
    EXPECT_EQ(GetInstrumentNameList(free), 0);
}

TEST(Instruments, PackedChannelCommands) {
    // A value of -1 is cut to its low 12 bits, 0xFFF. Uncut, its sign bits would overwrite the
    // channel, port and command above it.
    EXPECT_EQ(PackChannelCommand(0x82, 3, 15, -1), 0x82u << 24 | 3u << 16 | 15u << 12 | 0xFFFu);
    EXPECT_EQ(PackChannelCommand(0x81, 0, 0, 0x80), 0x81u << 24 | 0x80u);
}

}  // namespace
