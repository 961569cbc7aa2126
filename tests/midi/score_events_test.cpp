/*
 * Checks that symbols of a score turn into the right MIDI events and that later edits of either
 * side keep the two in step. The fixture links each staff measure to a measure of a MIDI part and
 * installs one renderer behind the service interfaces, so adding or changing a symbol reaches the
 * renderer through the score's own calls. Tests then follow the peer pointer from a symbol to its
 * event and compare place, length and data. Linking comes before any symbol is added, and
 * unlinking comes before score and document are destroyed. The last test leaves out the fixture
 * and lets a MIDI document build its part from a finished score.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midinote.h"
#include "midi/model/score_link.h"
#include "midi/model/sysexevents.h"
#include "midi/performance/score_renderer.h"
#include "midi_fixture.h"
#include "operations/undo_list.h"
#include "score/midi_seams.h"
#include "score/midichunks.h"
#include "symbols/tempo_marks.h"
#include "tests/midi/midi_tree_shape.h"
#include "tests/symbols/symbol_fixture.h"

namespace scoreevents {

// One quarter in the score's time units. It corresponds to 120 MIDI ticks here, so a start of 2 *
// kQuarter must come out as offset 240.
constexpr std::int32_t kQuarter = 43008;

// The score side's builder calls as the structure passes them on: chunks go to the renderer.
struct Forwarder : ly::IScoreMidiBuilder {
    explicit Forwarder(ly::CScoreMidiRenderer& renderer) : renderer(renderer) {}
    // A null peer casts to null and therefore counts as no track event.
    bool IsTrackEvent(CMidiSyncObject* peer) const override { return dynamic_cast<CMidiTrackEvent*>(peer); }
    void MoveEventToMeasure(CMidiSyncObject* event, CMidiSyncObject* midiMeasure) override {
        auto* e = dynamic_cast<CMidiTrackEvent*>(event);
        auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure);
        if (!e || !m) return;
        // The event must leave its old measure before it joins the new one, or it would stand in
        // two lists. The flag false keeps it alive, since it is added again straight away.
        if (e->GetMeasure()) e->DetachFromMeasure(e->GetMeasure(), false);
        m->AddEvent(e);
    }
    void TakeEventOut(CMidiSyncObject* event, CMidiSyncObject*, bool destroy) override {
        auto* e = dynamic_cast<CMidiTrackEvent*>(event);
        // Here the caller decides whether the event is destroyed along with its removal.
        if (e && e->GetMeasure()) e->DetachFromMeasure(e->GetMeasure(), destroy);
    }
    void BuildMidiFromChunk(CMeasureChunk* chunk, CMidiSyncObject* midiMeasure) override {
        auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure);
        if (chunk && m) renderer.BuildMidiFromChunk(*chunk, *m, nullptr);
    }
    // The remaining calls do nothing, because the fixture makes the MIDI measures beforehand and
    // links them itself.
    void RemoveChunkControlEvents(CMeasureChunk*, bool) override {}
    void CreateMidiMeasureForScoreMeasure(CMeasure*, CMidiSyncObject*) override {}
    void RemoveMidiMeasure(CMeasure*) override {}
    ly::CScoreMidiRenderer& renderer;
};

// A score of one staff and two bars with symbols, its MIDI part (4/4, 120 ticks a quarter) linked
// cell by cell, and the renderer installed with sync on.
struct ScoreEvents : ::testing::Test {
    // Order matters for these members. The builder refers to the renderer, and the scopes at the
    // end point to both; as members are destroyed in reverse, the scopes go first and no service
    // is left pointing to a dead object.
    symtest::Score score{1, 2};
    miditest::Document doc;
    CMidiPart* part = nullptr;
    CUndoList undo;
    CEditTransaction transaction{&score.doc, &undo, &score.doc.counter};
    ly::CScoreMidiRenderer renderer;
    Forwarder builder{renderer};
    ly::ScopedService<ly::ScoreMidiBuilderService> builderScope{&builder};
    ly::ScopedService<ly::ScoreMidiPerformanceService> performanceScope{&renderer};
    ly::ScopedService<ly::MidiRendererService> rendererScope{&renderer};
    ly::ScopedService<ly::MidiSyncService> sync{true};

    void SetUp() override {
        score.doc.midi = &doc.midi;
        part = doc.MakePart(2, 2);
        miditest::LinkCells(score, part, 2);
    }
    // Runs before any member is destroyed, so score and part are both still alive when their links
    // are undone.
    void TearDown() override { miditest::UnlinkCells(score, part, 2); }
    CMeasure* Score(int bar) { return score.Measure(0, bar); }
    // Measure 1 of a column belongs to the staff. Measure 0 is the conductor track's, where the
    // tempo events go.
    CMidiMeasure* Midi(int bar) { return part->GetSystemAt(bar)->GetMeasureAtIndex(1); }

    // A chord of one head of TYPE in a new slice of BAR that starts at START (score units).
    CNoteChunk* Head(int bar, int type, std::int32_t start, std::int32_t step = symtest::Own(2)) {
        // The position grows with each call over the whole test and is not reset for a new bar, so
        // slices stand in the order in which they were made.
        CVerticalEventChunk* slice = score.AddSlice(Score(bar), 0x100 + 0x100 * ++slices);
        CStemChunk* chord = score.AddChord(slice, type, {step});
        // The time is set last because adding the chord may have timed the measure anew and would
        // overwrite it.
        slice->SetStartTime(start);
        return chord ? chord->GetNotes().front() : nullptr;
    }
    static CMidiNote* NoteOf(const CNoteChunk* head) {
        return NoteCast(dynamic_cast<CMidiTrackEvent*>(head->GetPeer()));
    }
    // Renders the head again from the score into its bar's MIDI measure.
    CMidiNote* Render(CNoteChunk* head, int bar) {
        // Passes the head's present note along, so the renderer refreshes that one instead of
        // searching for it or making another.
        return renderer.BuildMidiNote(head, Midi(bar), NoteOf(head));
    }
    int slices = 0;
};

// Every note-off stands after its note in the measure's list.
void ExpectNoteOffsAfterTheirNotes(const CMidiMeasure& measure) {
    const MidiEventList& events = measure.GetEvents();
    // Only note-offs have an end owner; other events give null and are passed over. If an owner is
    // missing from the list, find returns the end, its index is larger than i, and the check fails
    // as it should.
    for (std::size_t i = 0; i < events.size(); ++i)
        if (const CMidiTrackEvent* owner = events[i]->GetEndOwner()) {
            EXPECT_LT(std::find(events.begin(), events.end(), owner) - events.begin(), std::ptrdiff_t(i));
        }
}

TEST_F(ScoreEvents, NotesTakeTheSliceTimeAndEndAtTheBarAtTheLatest) {
    struct Case {
        int type;  // 2 whole, 3 half, 4 quarter
        std::int32_t start;
        std::int32_t offset, duration;
    };
    // The bar is 480 ticks long. A whole note from beat 2 starts at 120 and keeps 360 of its 480
    // ticks, and a half note from beat 4 keeps 120 of 240. A start beyond the bar, 600 in ticks,
    // is pulled back to 480 and leaves no room for any length.
    const Case cases[] = {
        {4, 0, 0, 120},
        {2, kQuarter, 120, 360},
        {3, 3 * kQuarter, 360, 120},  // a half note on beat 4 ends at the bar line
        {4, 4 * kQuarter, 480, 0},    // at the bar's end: no length
        {4, 5 * kQuarter, 480, 0},    // past it: at the end, no length
    };
    for (const Case& c : cases) {
        CNoteChunk* head = Head(0, c.type, c.start);
        ASSERT_NE(head, nullptr);
        CMidiNote* note = Render(head, 0);
        ASSERT_NE(note, nullptr);
        // The note was already there before this call, because adding the chord to a linked
        // measure renders it.
        EXPECT_EQ(note, NoteOf(head)) << "the head's note is refreshed, not replaced";
        EXPECT_EQ(note->GetMeasure(), Midi(0));
        EXPECT_EQ(note->GetOffset(), c.offset) << "start " << c.start;
        EXPECT_EQ(note->GetDuration(), c.duration) << "start " << c.start;
        EXPECT_EQ(note->GetWrittenOffset(), c.offset);
        EXPECT_EQ(note->GetWrittenDuration(), c.duration);
        EXPECT_EQ(note->GetKey(), head->GetPitch(false));
        EXPECT_EQ(note->GetOnVelocity(), CNoteChunk::kDefaultVelocity);
        EXPECT_EQ(note->GetPeer(), head);
        // Built again without its note at hand: still the one note.
        const int events = Midi(0)->GetEventCount();
        // Without the note as an argument the renderer has to find it through the head. An
        // unchanged event count shows that neither a second note nor a second note-off was added.
        EXPECT_EQ(renderer.BuildMidiNote(head, Midi(0), nullptr), note);
        EXPECT_EQ(Midi(0)->GetEventCount(), events);
    }
    ExpectNoteOffsAfterTheirNotes(*Midi(0));
}

TEST_F(ScoreEvents, GraceNotesSoundOnTheBeatStayOutOfWrittenFilesAndTheMainNoteKeepsItsBeat) {
    // Two grace eighths (a third of an eighth each: 20 ticks) before a quarter, played on the beat.
    CVerticalEventChunk* first = score.AddSlice(Score(0), 0x100, true);
    CVerticalEventChunk* second = score.AddSlice(Score(0), 0x200, true);
    CVerticalEventChunk* main = score.AddSlice(Score(0), 0x300);
    CNoteChunk* a = score.AddChord(first, 5, {symtest::Own(1)})->GetNotes().front();
    CNoteChunk* b = score.AddChord(second, 5, {symtest::Own(3)})->GetNotes().front();
    CNoteChunk* m = score.AddChord(main, 4, {symtest::Own(2)})->GetNotes().front();
    // Start times come from the slices here and are not set by hand. The two graces take 40 ticks
    // from the main note, which leaves it 80 of its 120.
    Score(0)->RecomputeTimes(false, false);
    struct Expected {
        CNoteChunk* head;
        std::int32_t offset, duration, writtenOffset, writtenDuration;
    };
    const Expected expected[] = {
        {a, 0, 20, 0, 20},
        {b, 20, 20, 20, 20},
        // Sounds after the graces; written on the beat for the whole quarter.
        {m, 40, 80, 0, 120},
    };
    for (const Expected& e : expected) {
        CMidiNote* note = Render(e.head, 0);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->GetOffset(), e.offset);
        EXPECT_EQ(note->GetDuration(), e.duration);
        EXPECT_EQ(note->GetWrittenOffset(), e.writtenOffset);
        EXPECT_EQ(note->GetWrittenDuration(), e.writtenDuration);
        // A file for notation programs leaves the graces out; a performed one plays them.
        const bool grace = e.head != m;
        EXPECT_EQ(note->IsGrace(), grace);
        // The main note is written at offset 0 for 120 ticks as if there were no graces. That is
        // only right when the graces are missing from the same output, since they would overlap
        // it.
        EXPECT_EQ(note->IsIncluded(true), !grace);
        EXPECT_TRUE(note->IsIncluded(false));
    }
}

TEST_F(ScoreEvents, TiesLinkOnlyNotesOfOneKeyThatFollowWithoutAGap) {
    struct Case {
        const char* name;
        int firstType;
        std::int32_t firstStart;
        int secondBar;
        std::int32_t secondStart;
        std::int32_t secondStep;
        bool linked;
    };
    // A link needs the first note to end exactly where the second begins. A half from beat 3 ends
    // at 480, the bar line, and meets offset 0 of the next bar; a quarter from beat 3 ends at 360
    // and does not. Within a bar, a quarter from 0 ends at 120 and meets the note at 120 but not
    // the one at 240.
    const Case cases[] = {
        {"half to the bar, next bar at 0", 3, 2 * kQuarter, 1, 0, symtest::Own(2), true},
        {"another key", 3, 2 * kQuarter, 1, 0, symtest::Own(4), false},
        {"ends before the bar line", 4, 2 * kQuarter, 1, 0, symtest::Own(2), false},
        {"next note later in its bar", 3, 2 * kQuarter, 1, kQuarter, symtest::Own(2), false},
        {"one after the other in a bar", 4, 0, 0, kQuarter, symtest::Own(2), true},
        {"a gap in a bar", 4, 0, 0, 2 * kQuarter, symtest::Own(2), false},
    };
    for (const Case& c : cases) {
        CNoteChunk* from = Head(0, c.firstType, c.firstStart);
        CNoteChunk* to = Head(c.secondBar, 4, c.secondStart, c.secondStep);
        // Both times again: adding a chord may have timed the measure anew.
        from->GetSlice()->SetStartTime(c.firstStart);
        to->GetSlice()->SetStartTime(c.secondStart);
        CMidiNote* first = Render(from, 0);
        CMidiNote* second = Render(to, c.secondBar);
        {
            // The tie lasts as long as this block. Making it has to link the notes at once, as no
            // render follows before the checks.
            symtest::FakeTie tie(from, to);
            EXPECT_EQ(first->GetTiedNext(), c.linked ? second : nullptr) << c.name;
            EXPECT_EQ(second->GetTiedPrev(), c.linked ? first : nullptr) << c.name;
            // Rendering either again keeps the link (a tied head sounds its chain's key, so
            // only heads of one key are rendered again here).
            if (c.secondStep == symtest::Own(2)) {
                Render(from, 0);
                Render(to, c.secondBar);
                EXPECT_EQ(first->GetTiedNext(), c.linked ? second : nullptr) << c.name << ", rendered again";
            }
        }
        // The tie went: so does the link.
        EXPECT_EQ(second->GetTiedPrev(), nullptr) << c.name;
    }
}

TEST_F(ScoreEvents, WithSyncOffNotesAreLeftAlone) {
    CNoteChunk* head = Head(0, 4, 0);
    CMidiNote* note = Render(head, 0);
    ASSERT_NE(note, nullptr);
    const int events = Midi(0)->GetEventCount();
    head->GetSlice()->SetStartTime(kQuarter);
    // Replaces the fixture's setting until the end of the test. The slice was moved to 120 ticks
    // before this, so any render that still did its work would show in the note's offset.
    ly::ScopedService<ly::MidiSyncService> off{false};
    EXPECT_EQ(Render(head, 0), note);
    EXPECT_EQ(note->GetOffset(), 0);
    // With sync off and no note passed in, the renderer answers null even though the head has one.
    // Passing the note, as Render does, gives the same note back unchanged.
    EXPECT_EQ(renderer.BuildMidiNote(head, Midi(0), nullptr), nullptr);
    EXPECT_EQ(renderer.RefreshMidiEventFromSource(note), nullptr);
    EXPECT_EQ(note->GetOffset(), 0);
    EXPECT_EQ(Midi(0)->GetEventCount(), events);
}

TEST_F(ScoreEvents, EditsOfAHeadReachItsNote) {
    CNoteChunk* head = Head(0, 4, 0);
    CMidiNote* note = Render(head, 0);
    ASSERT_NE(note, nullptr);
    // No render call follows the edit: the change of the head alone must reach both the on and the
    // off velocity.
    head->ChangeVelocity(score.direct, 100);
    EXPECT_EQ(note->GetOnVelocity(), 100);
    EXPECT_EQ(note->GetOffVelocity(), 100);
    renderer.SetMidiNoteKey(*head, 72);
    EXPECT_EQ(note->GetKey(), 72);
    // Keys are limited to the MIDI range, so 300 becomes 127.
    renderer.SetMidiNoteKey(*head, 300);
    EXPECT_EQ(note->GetKey(), 127);
    CNoteChunk* other = score.AddChord(head->GetSlice(), 4, {symtest::Own(6)}, 0, 1)->GetNotes().front();
    ASSERT_NE(NoteOf(other), nullptr);
    // The id is read now because the note is destroyed with its head and its pointer cannot be
    // used afterwards.
    const std::int32_t otherId = NoteOf(other)->GetObjectId();
    other->DestroyNote();
    EXPECT_EQ(Midi(0)->FindEventById(otherId), nullptr);
    // The other head of the same slice must keep its note.
    EXPECT_EQ(Midi(0)->FindEventById(note->GetObjectId()), note);
}

TEST_F(ScoreEvents, KeySignaturesReachTheMidiMeasure) {
    // Three flats: -3; two sharps: +2.
    score.AddKey(Score(0), 3, 32);
    // Adding the key to the score is enough to get the event, as nothing is rendered by hand here.
    // The number of accidentals comes with a kind that decides the sign: 3 of the first kind give
    // -3, 2 of the second give 2.
    CMidiMetaKeySignature* key = Midi(0)->GetKeySignatureEvent(false);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKey(), -3);
    EXPECT_EQ(key->GetMode(), 0);
    score.AddKey(Score(1), 2, 128);
    key = Midi(1)->GetKeySignatureEvent(false);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKey(), 2);
}

TEST_F(ScoreEvents, LyricEventsOfTheFirstLine) {
    struct Case {
        const char* text;
        char separator;
        const char* sung;
    };
    const Case cases[] = {
        {"la", ' ', "la "},                  // the end of a word keeps its space
        {"la", '-', "la"},                   // a hyphen adds nothing
        {"la", '_', "la"},  {"_", ' ', ""},  // an extender alone sings nothing
        {"la", '~', "la~"},
    };
    CNoteChunk* head = Head(0, 4, 2 * kQuarter);
    CVerticalEventChunk* slice = head->GetSlice();
    for (const Case& c : cases) {
        // Each case replaces the syllable of the same slice, so the event of the case before must
        // be reused or removed.
        ASSERT_TRUE(slice->SetLyric(LyricSyllable(c.text, c.separator, 0), 0));
        CMidiLyricText* lyric = slice->GetMidiLyricPeer();
        ASSERT_NE(lyric, nullptr) << c.text;
        EXPECT_EQ(lyric->GetText(), c.sung) << c.text << " " << c.separator;
        EXPECT_TRUE(lyric->IsMeta(kMetaLyric));
        EXPECT_EQ(lyric->GetMeasure(), Midi(0));
        EXPECT_EQ(lyric->GetOffset(), 240);
        // The search starts from null, the beginning of the measure, so it finds the first lyric
        // event there. A stale one standing before the present event would be returned instead of
        // it.
        EXPECT_EQ(Midi(0)->FindNextOfKind(nullptr, kStatusMeta, kMetaLyric), lyric) << "one event";
    }
    // An emptied syllable sings nothing.
    ASSERT_TRUE(slice->SetLyric(LyricSyllable("", ' ', 0), 0));
    EXPECT_EQ(slice->GetMidiLyricPeer(), nullptr);
    EXPECT_EQ(Midi(0)->FindNextOfKind(nullptr, kStatusMeta, kMetaLyric), nullptr);
}

TEST_F(ScoreEvents, SysExStatusFromTheChunkValue) {
    struct Case {
        std::int32_t value;
        std::int32_t status;
    };
    // The status byte can only be F0 or F7 here. A chunk value of F2 is sent as F7, while the
    // subtype keeps F2, so the original value is not lost.
    const Case cases[] = {{0xF0, 0xF0}, {0xF7, 0xF7}, {0xF2, 0xF7}};
    transaction.Begin(1);
    for (const Case& c : cases) {
        CSysExEvChunk* chunk = InsertSysExEvChunk(transaction, Score(0), transaction.NextObjectId(), c.value,
                                                  kQuarter, {0x43, 0x10});
        ASSERT_NE(chunk, nullptr);
        auto* event = dynamic_cast<CMidiSysExEvent*>(chunk->GetMidiEvent());
        ASSERT_NE(event, nullptr) << c.value;
        EXPECT_EQ(event->GetStatusField(), c.status) << c.value;
        EXPECT_EQ(event->GetSubType(), c.value);
        EXPECT_EQ(event->GetData(), (std::vector<std::uint8_t>{0x43, 0x10}));
        EXPECT_EQ(event->GetOffset(), 120);
        EXPECT_EQ(event->GetMeasure(), Midi(0));
    }
    transaction.End();
    // A chunk whose value asks for another kind of event has that event instead of its old one.
    transaction.Begin(1);
    CSysExEvChunk* chunk =
        InsertSysExEvChunk(transaction, Score(1), transaction.NextObjectId(), 0xF0, 0, {0x7E});
    transaction.End();
    ASSERT_NE(chunk, nullptr);
    // The values are a copy; one field is changed and the whole set is written back.
    MidiChunkValues values = chunk->GetValues();
    values.type = 0xF2;
    chunk->SetValues(values);
    // A count of 1 shows that the old event was taken out when the new one came in. The chunk must
    // point to the new one.
    ASSERT_EQ(Midi(1)->GetEventCount(), 1);
    EXPECT_EQ(Midi(1)->GetEvents().front(), chunk->GetMidiEvent());
    EXPECT_EQ(Midi(1)->GetEvents().front()->GetStatusField(), 0xF7);
}

TEST_F(ScoreEvents, MidiChunksRenderIntoTheirEventsAtTheirTime) {
    // Each at beat 3 in voice 1: the event plays through the staff's instrument of that voice.
    transaction.Begin(1);
    // Gives each chunk an id of its own from the transaction that is open at the time.
    auto id = [&] { return transaction.NextObjectId(); };
    const std::int32_t time = 2 * kQuarter;
    auto* chpr = InsertChanPressureChunk(transaction, Score(0), id(), time, 1, 33);
    auto* kepr = InsertKeyPressureChunk(transaction, Score(0), id(), time, 1, 44, 61);
    // The controller value is passed on at full width: 64 << 7 is 8192 and is read back as 8192,
    // not as 64.
    auto* ctrl = InsertControlEvChunk(transaction, Score(0), id(), time, 1, 10, 64 << 7);
    auto* pchg = InsertProgramChangeChunk(transaction, Score(0), id(), time, 1, 0x129);
    auto* meta = InsertMetaTextChunk(transaction, Score(0), id(), 6, time, "Coda");
    transaction.End();
    ASSERT_TRUE(chpr && kepr && ctrl && pchg && meta);
    CMidiInstrument* voice1 = score.Staff(0)->GetVoiceSlot(1);
    ASSERT_NE(voice1, nullptr);

    auto* pressure = dynamic_cast<CMidiChannelPressure*>(chpr->GetMidiEvent());
    ASSERT_NE(pressure, nullptr);
    EXPECT_EQ(pressure->GetStatusField(), kStatusChannelPressure);
    EXPECT_EQ(pressure->GetPressure(), 33);
    auto* key = dynamic_cast<CMidiKeyPressure*>(kepr->GetMidiEvent());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetPressure(), 44);
    EXPECT_EQ(key->GetKey(), 61);
    // A controller source may stand for several events, so it offers its first one where the other
    // chunks offer their only one.
    auto* controller = dynamic_cast<CMidiControlEvent*>(ctrl->GetFirstMidiEvent());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetController(), 10);
    EXPECT_EQ(controller->GetValue(), 64 << 7);
    EXPECT_EQ(controller->GetSource(), ctrl);
    auto* program = dynamic_cast<CMidiProgramChange*>(pchg->GetMidiEvent());
    ASSERT_NE(program, nullptr);
    // The chunk holds 0x129, which does not fit into a byte; only 0x29, or 41, reaches the event.
    EXPECT_EQ(program->GetValue(), 0x29);  // the program byte
    auto* marker = dynamic_cast<CMidiMetaText*>(meta->GetMidiEvent());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetMetaType(), 6);
    EXPECT_EQ(marker->GetText(), "Coda");
    for (CMidiTrackEvent* e : std::vector<CMidiTrackEvent*>{pressure, key, controller, program, marker}) {
        EXPECT_EQ(e->GetMeasure(), Midi(0));
        EXPECT_EQ(e->GetOffset(), 240);
        EXPECT_EQ(e->GetWrittenOffset(), 240);
        // The text was inserted without a voice, so no instrument is expected for it.
        if (e != marker) {
            EXPECT_EQ(e->GetInstrument(), voice1) << e->GetStatusField();
        }
    }
}

TEST_F(ScoreEvents, TempoMarksGiveTempoEventsInTheConductorTrack) {
    auto* mark = new CTempoMarkChunk(++score.doc.counter);
    mark->SetTempo(4, 0, 90, true);
    // The tempo is set before the mark is attached, so the event that appears on attaching already
    // has its 90. The mark hangs on the staff's bar, but its event goes into the conductor's
    // measure of the same column.
    mark->AttachToMeasure(Score(1));
    auto* tempo = dynamic_cast<CMidiTempo*>(mark->GetPeer());
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->GetMeasure(), part->GetSystemAt(1)->GetMeasureAtIndex(0));
    EXPECT_EQ(tempo->GetOffset(), 0);
    EXPECT_EQ(tempo->GetBpm(), 90);
    // A dotted quarter at 80 is 120 quarters a minute.
    mark->SetTempo(4, 1, 80, true);
    // The event counts quarters, so the dot has to be worked in: 80 * 1.5 = 120. The same event is
    // returned, not a new one.
    EXPECT_EQ(renderer.RefreshMidiEventFromSource(tempo), tempo);
    EXPECT_EQ(tempo->GetBpm(), 120);
}

// A controller source of any number of items at one time.
struct Items : IControlChange {
    std::vector<int> values;
    std::int32_t time = kQuarter;
    int GetEventCount() const override { return int(values.size()); }
    int GetEventVoice(int) const override { return -1; }
    int GetController() const override { return 7; }
    int GetEventValue(int index) const override { return values[std::size_t(index)]; }
    void SetValue(CEditTransaction&, int, int) override {}
    std::int32_t GetTime() const override { return time; }
    void MoveToMidiSystem(CEditTransaction&, CMidiSyncObject*, std::int32_t) override {}
};

std::vector<CMidiControlEvent*> ControllersOf(const Items& items) {
    std::vector<CMidiControlEvent*> out;
    // The source lists its events through an interface, so each is cast back to the concrete
    // event. The order is kept, and position i belongs to item i.
    for (ly::IControlSourceEvent* e : items.GetEvents()) out.push_back(dynamic_cast<CMidiControlEvent*>(e));
    return out;
}

TEST_F(ScoreEvents, EveryControllerItemGetsAnEvent) {
    Items items;
    items.values = {10, 20};
    renderer.BuildControlEvent(items, *Midi(0), nullptr);
    std::vector<CMidiControlEvent*> events = ControllersOf(items);
    ASSERT_EQ(events.size(), 2u);
    // A third item while the source lists two events: the two are refreshed, the third is new.
    items.values = {11, 21, 31};
    items.time = 2 * kQuarter;
    // The call returns the event of the last item, here the newly made one.
    CMidiTrackEvent* last = renderer.BuildControlEvent(items, *Midi(0), nullptr);
    std::vector<CMidiControlEvent*> now = ControllersOf(items);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0], events[0]);
    EXPECT_EQ(now[1], events[1]);
    EXPECT_EQ(last, now[2]);
    for (int i = 0; i < 3; ++i) {
        const CMidiControlEvent* e = now[std::size_t(i)];
        EXPECT_EQ(e->GetMeasure(), Midi(0));
        EXPECT_EQ(e->GetController(), 7);
        EXPECT_EQ(e->GetValue(), items.values[std::size_t(i)]);
        // Each event remembers which item it stands for. The single refresh below depends on this
        // index to pick the right value.
        EXPECT_EQ(e->GetSourceItem(), i);
        EXPECT_EQ(e->GetOffset(), 240);
        EXPECT_EQ(e->GetWrittenOffset(), 240);
    }
    // One event refreshed from its item alone.
    items.values = {12, 22, 32};
    EXPECT_EQ(renderer.RefreshMidiEventFromSource(now[1]), now[1]);
    EXPECT_EQ(now[1]->GetValue(), 22);
    // All three values changed, but only event 1 was refreshed. Event 0 still has 11 from the
    // render before, and that shows that a refresh does not run over the whole source.
    EXPECT_EQ(now[0]->GetValue(), 11);
}

TEST_F(ScoreEvents, ValueSettersAndTheMidiSideRenderTheChunkAgain) {
    transaction.Begin(1);
    CPitchBendChunk* chunk =
        InsertPitchBendChunk(transaction, Score(0), transaction.NextObjectId(), 0, -1, 100);
    transaction.End();
    ASSERT_NE(chunk, nullptr);
    auto* event = dynamic_cast<CMidiPitchBend*>(chunk->GetMidiEvent());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetBend(), 100);
    transaction.Begin(1);
    // The setter goes through the transaction and renders the chunk at once. The event object
    // stays the same, and only its bend changes.
    chunk->SetValue(transaction, 9000);
    transaction.End();
    EXPECT_EQ(chunk->GetMidiEvent(), event);
    EXPECT_EQ(event->GetBend(), 9000);
    chunk->SetTimeDirect(3 * kQuarter);
    EXPECT_EQ(event->GetOffset(), 360);
    // The MIDI part's processing of a changed measure brings the event back to its chunk.
    event->SetTimes(5, 5);
    event->SetData1(1);
    Midi(0)->RebuildScoreChunks(false);
    EXPECT_EQ(event->GetOffset(), 360);
    EXPECT_EQ(event->GetBend(), 9000);
    // The time was set directly and the rebuild recorded nothing to undo, so the last step is
    // still the change of the value, and undoing it renders the chunk with 100 again.
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(event->GetBend(), 100);
}

TEST_F(ScoreEvents, AProgramChangeThatBindsItsInstrumentIsLeftAlone) {
    transaction.Begin(1);
    CProgramChangeChunk* chunk =
        InsertProgramChangeChunk(transaction, Score(0), transaction.NextObjectId(), 0, -1, 41);
    transaction.End();
    ASSERT_NE(chunk, nullptr);
    auto* event = dynamic_cast<CMidiProgramChange*>(chunk->GetMidiEvent());
    ASSERT_NE(event, nullptr);
    // Gives the event a value that differs from the chunk's 41, so it shows whether a refresh
    // wrote to it.
    event->SetData1(7);
    event->SetInstrumentProgramFlag(true);
    // While the flag is set, the refresh returns the event but leaves its data as they are. Once
    // the flag is cleared, the same call takes the 41 from the chunk.
    EXPECT_EQ(renderer.RefreshMidiEventFromSource(event), event);
    event->SetInstrumentProgramFlag(false);
    EXPECT_EQ(event->GetValue(), 7);
    EXPECT_EQ(renderer.RefreshMidiEventFromSource(event), event);
    EXPECT_EQ(event->GetValue(), 41);
}

TEST(ScoreEventsLinked, AScoreLinkedToItsMidiDocumentSoundsItsNotesTempoAndLyric) {
    // Renderer and symbol factory are installed before document and score exist. They are declared
    // first and so destroyed last, which keeps them available for as long as either may call them.
    miditest::InstalledRenderer installed;
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    CMidi midi;
    symtest::Score score{1, 2};
    score.doc.midi = &midi;
    score.AddTime(0, 4, 4);
    // Bar 1: a half, a quarter, and a half from beat 4 tied over the bar line to a quarter.
    CVerticalEventChunk* first = score.AddSlice(score.Measure(0, 0), 0x100);
    CNoteChunk* a = score.AddChord(first, 3, {symtest::Own(0)})->GetNotes().front();
    CNoteChunk* b =
        score.AddChord(score.AddSlice(score.Measure(0, 0), 0x200), 4, {symtest::Own(1)})->GetNotes().front();
    CNoteChunk* c =
        score.AddChord(score.AddSlice(score.Measure(0, 0), 0x300), 3, {symtest::Own(2)})->GetNotes().front();
    CNoteChunk* d =
        score.AddChord(score.AddSlice(score.Measure(0, 1), 0x100), 4, {symtest::Own(2)})->GetNotes().front();
    // Chords, tie, tempo and lyric are all in place before the score is linked, so linking must
    // find and render them without any further edit.
    for (int bar = 0; bar < 2; ++bar) score.Measure(0, bar)->RecomputeTimes(false, false);
    symtest::FakeTie tie(c, d);
    auto* mark = new CTempoMarkChunk(++score.doc.counter);
    mark->SetTempo(4, 0, 90, true);
    mark->AttachToMeasure(score.Measure(0, 0));
    ASSERT_TRUE(first->SetLyric(LyricSyllable("la", '-', 0), 0));

    // From here on the document builds its own part from the score; no cells are linked by hand.
    midi.SetScore(&score.score);
    ASSERT_EQ(midi.GetPartCount(), 1);
    CMidiTrack* track = midi.GetPart(0)->GetTrack(1);
    ASSERT_NE(track, nullptr);
    CMidiMeasure* bar1 = track->GetFirstMeasure();
    ASSERT_NE(bar1, nullptr);
    CMidiMeasure* bar2 = bar1->GetNext();
    ASSERT_NE(bar2, nullptr);
    struct Expected {
        CNoteChunk* head;
        CMidiMeasure* measure;
        std::int32_t offset, duration;
    };
    const Expected expected[] = {
        {a, bar1, 0, 240}, {b, bar1, 240, 120}, {c, bar1, 360, 120}, {d, bar2, 0, 120}};
    for (const Expected& e : expected) {
        CMidiNote* note = ScoreEvents::NoteOf(e.head);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->GetMeasure(), e.measure);
        EXPECT_EQ(note->GetOffset(), e.offset);
        EXPECT_EQ(note->GetDuration(), e.duration);
        EXPECT_EQ(note->GetKey(), e.head->GetPitch(false));
    }
    // Only c and d are tied. The notes b and c also follow one another without a gap, yet without
    // a tie they are not linked.
    EXPECT_EQ(ScoreEvents::NoteOf(c)->GetTiedNext(), ScoreEvents::NoteOf(d));
    EXPECT_EQ(ScoreEvents::NoteOf(b)->GetTiedNext(), nullptr);
    auto* tempo = dynamic_cast<CMidiTempo*>(mark->GetPeer());
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->GetBpm(), 90);
    EXPECT_EQ(tempo->GetOffset(), 0);
    // Track 0 is the conductor track, and the tempo event belongs there although the mark is
    // attached to a staff measure.
    EXPECT_EQ(tempo->GetTrack(), midi.GetPart(0)->GetTrack(0));
    CMidiLyricText* lyric = first->GetMidiLyricPeer();
    ASSERT_NE(lyric, nullptr);
    EXPECT_EQ(lyric->GetText(), "la");
    EXPECT_EQ(lyric->GetMeasure(), bar1);
    ExpectNoteOffsAfterTheirNotes(*bar1);
    // A tempo edit in the score reaches its event.
    mark->SetTempo(4, 0, 60, true);
    EXPECT_EQ(tempo->GetBpm(), 60);
    // A grace eighth before the first half, played on the beat: the measure is timed anew and
    // its notes follow when the part processes its changed measures.
    CVerticalEventChunk* grace = score.AddSlice(score.Measure(0, 0), 0x80, true);
    CNoteChunk* g = score.AddChord(grace, 5, {symtest::Own(4)})->GetNotes().front();
    score.Measure(0, 0)->RecomputeTimes(false, false);
    // Recomputing the times only changes the score side. The flush then renders the measure, and
    // the half starts 20 ticks later and loses those 20 from its 240, while its written values
    // stay as they were.
    midi.GetPart(0)->FlushUpdates(true);
    CMidiNote* graceNote = ScoreEvents::NoteOf(g);
    ASSERT_NE(graceNote, nullptr);
    EXPECT_EQ(graceNote->GetOffset(), 0);
    EXPECT_EQ(graceNote->GetDuration(), 20);
    CMidiNote* half = ScoreEvents::NoteOf(a);
    EXPECT_EQ(half->GetOffset(), 20);
    EXPECT_EQ(half->GetDuration(), 220);
    EXPECT_EQ(half->GetWrittenOffset(), 0);
    EXPECT_EQ(half->GetWrittenDuration(), 240);
    // The score is declared after the document and so is destroyed first. The document must let go
    // of it and drop its parts before that, or it would keep pointers to dead symbols.
    midi.SetScore(nullptr);
    midi.RemoveAllParts();
}

}  // namespace scoreevents
