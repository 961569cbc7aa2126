// The MIDI tree built from a score: parts, columns, tracks and measures linked to their score
// objects, the columns' signatures, and the peers that structural edits make and take away.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midifilewriter.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/score_link.h"
#include "midi/performance/score_renderer.h"
#include "operations/undo_list.h"
#include "score/drum_track_list.h"
#include "score/midi_instrument.h"
#include "tests/midi/midi_fixture.h"
#include "tests/midi/midi_tree_shape.h"
#include "tests/symbols/symbol_fixture.h"

namespace scoretree {

using miditest::Shape;

// The renderer installed as it is in the program, with the MIDI model's link.
struct Installed : miditest::InstalledRenderer {
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
};

// A score of STAVES x BARS linked to its MIDI document.
struct Linked : Installed {
    // Nothing is built here. A test first puts signatures, rests, chords or drums into the score
    // and then calls Link(), so the build finds them already in place.
    Linked(int staves, int bars) : score(staves, bars) {
        score.doc.midi = &midi;
        undo.SetOwner(&score.doc);
    }
    // The body runs before the members are destroyed, so the MIDI document drops its score and its
    // parts while both sides of the links still exist.
    ~Linked() {
        midi.SetScore(nullptr);
        midi.RemoveAllParts();
    }
    // ASSERT_TRUE needs a void function, and when it fails it leaves Link() alone: the calling
    // test carries on with its next statement.
    void Link() {
        midi.SetScore(&score.score);
        midi.SetDocument(&side);
        ASSERT_TRUE(renderer.BuildMidiTree(score.score, midi));
    }
    // The tree that a fresh build of the score makes.
    std::string Rebuilt() { return miditest::RebuiltShape(score.score, midi); }
    CMidiPart* Part() const { return midi.GetPart(0); }

    // The order of declaration matters. The side and the transaction are built from score.doc, and
    // the transaction also takes the address of undo, so score comes first and txn last.
    // Destruction runs the other way, which lets the score outlive the MIDI document.
    symtest::Score score;
    miditest::MidiSideOf side{score.doc};
    CMidi midi;
    CUndoList undo;
    CEditTransaction txn{&score.doc, &undo, &score.doc.counter};
};

TEST(ScoreTree, FourBarsOfTwoStavesBuildOnePartOfFourColumnsAndTwoTracks) {
    Linked t(2, 4);
    t.Link();
    ASSERT_EQ(t.midi.GetPartCount(), 1);
    CMidiPart* part = t.Part();
    EXPECT_EQ(part->GetObjectId(), std::int32_t(t.score.part->GetObjectId()));
    EXPECT_EQ(part->GetPeer(), t.score.part);
    ASSERT_EQ(part->GetSystemCount(), 4);
    // A quarter is 120 ticks, so a 4/4 bar takes 4 * 120 = 480 and bar b starts at b * 480.
    const std::int32_t starts[] = {0, 480, 960, 1440};
    for (int b = 0; b < 4; ++b) {
        CMidiSystem* column = part->GetSystemAt(b);
        EXPECT_EQ(column->GetStartTick(), starts[b]) << b;
        EXPECT_EQ(column->GetPeer(), t.score.Bar(b)) << b;
        EXPECT_EQ(column->GetNumerator(), 4);
        EXPECT_EQ(column->GetDenominator(), 4);
    }
    // The conductor track first, then one track per staff.
    ASSERT_EQ(part->GetTrackCount(), 3);
    EXPECT_TRUE(part->GetTrack(0)->IsConductor());
    for (int s = 0; s < 2; ++s) {
        // Track 0 is the conductor, so staff s is found at track s + 1. The other tests here index
        // tracks the same way.
        CMidiTrack* track = part->GetTrack(s + 1);
        EXPECT_EQ(track->GetPeer(), t.score.Staff(s));
        EXPECT_EQ(track->GetObjectId(), std::int32_t(t.score.Staff(s)->GetObjectId()));
        ASSERT_EQ(track->GetMeasureCount(), 4);
        for (int b = 0; b < 4; ++b) {
            CMidiMeasure* m = track->GetMeasureByIndex(b);
            EXPECT_EQ(m->GetPeer(), t.score.Measure(s, b));
            EXPECT_EQ(m->GetSystem(), part->GetSystemAt(b));
        }
        // The end of the track is the end of the last column.
        ASSERT_NE(track->GetEndOfTrack(), nullptr);
        // The last column starts at 1440 and is 480 long, hence 1920.
        EXPECT_EQ(track->GetEndOfTrack()->GetTick(), 1920);
    }
    // An ossia staff added later gets no track.
    t.txn.Begin(1);
    // The new staff goes in at index 2, below the two normal ones. The grid then has three staves
    // while the part stays at three tracks, the conductor and the first two staves, and the ossia
    // has no peer.
    t.score.grid->InsertStaffAt(t.txn, CStaff::kOssiaBelow, 2);
    t.txn.End();
    EXPECT_EQ(t.score.grid->GetStaffCount(), 3);
    EXPECT_EQ(part->GetTrackCount(), 3);
    EXPECT_EQ(t.score.Staff(2)->GetPeer(), nullptr);
    // The shape is taken before Rebuilt(), which is handed the same MIDI document, so the
    // comparison is with the tree as the edit left it.
    const std::string kept = Shape(t.midi);
    EXPECT_EQ(t.Rebuilt(), kept);
}

TEST(ScoreTree, ColumnsTakeTheirBarsTimeSignatures) {
    // The own length is numerator * 480 / denominator, 480 being a whole note: 3/4 gives 360, 6/8
    // also 360, and 2/0 read as 2/2 gives 480.
    const struct {
        int numerator, denominator;
        std::int32_t wantNumerator, wantDenominator, ownLength;
    } table[] = {
        {3, 4, 3, 4, 360},
        {6, 8, 6, 8, 360},
        // A missing denominator takes the numerator's value.
        {2, 0, 2, 2, 480},
        // Neither is usable: 4/4.
        {0, 0, 4, 4, 480},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.numerator) + "/" + std::to_string(row.denominator));
        Linked t(1, 3);
        // The signature stands in the middle bar, so bar 0 must still read 4/4; the last check of
        // the loop would catch a signature that spread backwards.
        t.score.AddTime(1, row.numerator, row.denominator);
        t.Link();
        CMidiSystem* column = t.Part()->GetSystemAt(1);
        EXPECT_EQ(column->GetNumerator(), row.wantNumerator);
        EXPECT_EQ(column->GetDenominator(), row.wantDenominator);
        EXPECT_EQ(column->GetOwnBarLength(), row.ownLength);
        EXPECT_EQ(t.Part()->GetSystemAt(0)->GetNumerator(), 4);
    }
}

TEST(ScoreTree, AThreeFourBarIsThreeQuartersLong) {
    Linked t(1, 3);
    t.score.AddTime(1, 3, 4);
    t.Link();
    CMidiPart* part = t.Part();
    // Three quarters of 120 ticks make 360, so bar 2 starts at 840 instead of 960. Bar 2 has no
    // signature of its own and takes over the 3 from the bar before it.
    EXPECT_EQ(part->GetSystemAt(1)->GetLength(), 360);
    EXPECT_EQ(part->GetSystemAt(2)->GetStartTick(), 480 + 360);
    EXPECT_EQ(part->GetSystemAt(2)->GetNumerator(), 3);
}

TEST(ScoreTree, KeySignaturesBecomeSignedKeysInMajor) {
    // The kind decides the sign of the key: with 32 a count of 3 becomes -3, with 128 a count of 2
    // stays 2, and with 0 the key is 0 although the count is 4.
    const struct { int count, kind, key; } table[] = {{3, 32, -3}, {2, 128, 2}, {4, 0, 0}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.kind);
        Linked t(1, 2);
        t.score.AddKey(t.score.Measure(0, 1), row.count, row.kind);
        t.Link();
        // The key signature is looked up in the staff's own track, not in the conductor's, and in
        // bar 1, where the score has it.
        CMidiMeasure* m = t.Part()->GetTrack(1)->GetMeasureByIndex(1);
        CMidiMetaKeySignature* key = m->GetKeySignatureEvent(false);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->GetKey(), row.key);
        EXPECT_EQ(key->GetMode(), 0);
    }
}

TEST(ScoreTree, AMultiBarRestColumnStandsForItsBars) {
    Linked t(1, 3);
    t.score.Bar(1)->SetMultiRestCount(4);
    t.Link();
    CMidiPart* part = t.Part();
    EXPECT_EQ(part->GetSystemAt(0)->GetBarCount(), 1);
    EXPECT_EQ(part->GetSystemAt(1)->GetBarCount(), 4);
    // The rest's single column covers 4 * 480 = 1920 ticks, so the column after it starts at 2400
    // although its index is just 2.
    EXPECT_EQ(part->GetSystemAt(2)->GetStartTick(), 480 + 4 * 480);
}

TEST(ScoreTree, AScoreWithoutPartsBuildsNothing) {
    Installed installed;
    CScore empty;
    CMidi midi;
    EXPECT_FALSE(installed.renderer.BuildMidiTree(empty, midi));
    EXPECT_EQ(midi.GetPartCount(), 0);
    // A score whose parts went leaves a MIDI document that had parts without any.
    Linked t(1, 2);
    t.Link();
    ASSERT_EQ(t.midi.GetPartCount(), 1);
    // Returning false is not enough here. The part count has to fall from 1 to 0, so a build from
    // an empty score must also clear what an earlier build left behind.
    EXPECT_FALSE(installed.renderer.BuildMidiTree(empty, t.midi));
    EXPECT_EQ(t.midi.GetPartCount(), 0);
}

TEST(ScoreTree, TheTempoEventTakesTheScoresDefaultTempo) {
    Linked t(1, 1);
    // A dotted quarter at 60 is a quarter at 90: 60000000 / 90 microseconds.
    t.score.score.StoreDefaultTempo(4, 1, 60);
    t.Link();
    ASSERT_NE(t.midi.GetTempoEvent(), nullptr);
    // The division gives 666666.67 and the fraction is cut off; rounding to the nearest would give
    // 666667.
    EXPECT_EQ(t.midi.GetTempoEvent()->GetMicroseconds(), 666666);
    // The tempo belongs to the conductor track, so its event sits in the first measure of track 0
    // and not in a staff's track.
    EXPECT_EQ(t.midi.GetTempoEvent()->GetMeasure(), t.Part()->GetTrack(0)->GetFirstMeasure());
}

TEST(ScoreTree, TheScoreReadsPortAndDrumLevelsFromItsMidiSide) {
    Linked t(1, 1);
    t.Link();
    t.midi.SetPortVolume(0x1234, 3);
    t.midi.SetPortVolume2(0x5678, 31);
    // Row 0 receives the values set with SetPortVolume and row 1 those set with SetPortVolume2.
    // Port 31 is the last index of a row, so the second check covers the upper bound.
    std::uint16_t levels[2][32] = {};
    ASSERT_TRUE(t.renderer.GetPortLevels(&t.midi, levels));
    EXPECT_EQ(levels[0][3], 0x1234);
    EXPECT_EQ(levels[1][31], 0x5678);
    // The port levels belong to the MIDI document; a part passed in its place is refused with
    // false.
    EXPECT_FALSE(t.renderer.GetPortLevels(t.Part(), levels));
    // Pan and volume are the high seven bits of the controllers of the drum track's first measure.
    std::int32_t pan = -1, volume = -1;
    // The part has no drum track yet, so there is nothing to read and the call reports false. The
    // GetOrCreateDrumTrack() call below is what makes the second attempt succeed.
    EXPECT_FALSE(t.renderer.GetDrumLevels(t.score.part, pan, volume));
    CMidiMeasure* drums = t.Part()->GetOrCreateDrumTrack()->GetFirstMeasure();
    // The measure is emptied first, so that the two controllers added below are the ones the
    // levels are read from.
    drums->DetachAllEvents(true);
    drums->AddEvent(miditest::Controller(t.midi.NextObjectId(), 10, 30 << 7, 0));
    // Controller 10 is pan and controller 7 is volume. The value is (90 << 7) | 0x55 = 11605, and
    // 11605 >> 7 is 90 again: the low seven bits must not leak into the result.
    drums->AddEvent(miditest::Controller(t.midi.NextObjectId(), 7, (90 << 7) | 0x55, 0));
    ASSERT_TRUE(t.renderer.GetDrumLevels(t.score.part, pan, volume));
    EXPECT_EQ(pan, 30);
    EXPECT_EQ(volume, 90);
}

TEST(ScoreTree, TheBuildSoundsTheNotesOfEveryMeasureUpToTheBarLine) {
    Linked t(1, 2);
    // Quarter, quarter, quarter and a half note from beat 4 of a 4/4 bar; a whole note in bar 2.
    const int types[] = {CDurationChunk::kQuarter, CDurationChunk::kQuarter, CDurationChunk::kQuarter,
                         CDurationChunk::kHalf};
    // The slices get rising positions 0x100 to 0x400, which keeps the four chords in the order of
    // the types table.
    for (int i = 0; i < 4; ++i)
        t.score.AddChord(t.score.AddSlice(t.score.Measure(0, 0), 0x100 * (i + 1)), types[i],
                         {symtest::Own(2)});
    t.score.AddChord(t.score.AddSlice(t.score.Measure(0, 1), 0x100), CDurationChunk::kWhole,
                     {symtest::Own(4)});
    // The times are recomputed once all chords are in and before Link() builds the tree from them.
    for (int b = 0; b < 2; ++b) t.score.Measure(0, b)->RecomputeTimes();
    // The service has to be in place before Link(), because it is the build itself that this test
    // expects to fill the measures with notes.
    ly::ScopedService<ly::MidiSyncService> sync{true};
    t.Link();
    // Offsets count from the start of the note's own bar, which is why the whole note of bar 1 has
    // offset 0. The half note would last 240 ticks from 360 and end at 600; it is cut at the bar
    // line, 480, which leaves 120.
    const struct {
        int bar;
        std::int32_t offset, duration;
    } want[] = {{0, 0, 120}, {0, 120, 120}, {0, 240, 120}, {0, 360, 120}, {1, 0, 480}};
    std::vector<std::pair<int, CMidiNote*>> notes;
    // Bars are walked in order and events that are not notes are passed over, so entry i of the
    // list can be compared with row i of want.
    for (int b = 0; b < 2; ++b)
        for (CMidiTrackEvent* e : t.Part()->GetTrack(1)->GetMeasureByIndex(b)->GetEvents())
            if (CMidiNote* note = NoteCast(e)) notes.emplace_back(b, note);
    // This is fatal because the loop below indexes want by the size of notes; a surplus note would
    // read past the table.
    ASSERT_EQ(notes.size(), std::size(want));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes[i].first, want[i].bar);
        EXPECT_EQ(notes[i].second->GetOffset(), want[i].offset);
        EXPECT_EQ(notes[i].second->GetDuration(), want[i].duration);
        EXPECT_NE(notes[i].second->GetPeer(), nullptr);
    }
    const std::string kept = Shape(t.midi);
    EXPECT_EQ(t.Rebuilt(), kept);
}

// Each structural edit makes its peer where a fresh build puts it; undo takes it away again.
TEST(ScoreTree, StructuralEditsKeepTheTreeInStep) {
    // The lambdas capture nothing, so they convert to plain function pointers. Each check runs
    // twice, after the edit and again after redo, and must therefore only read the tree.
    const struct {
        const char* name;
        void (*edit)(Linked&);
        void (*check)(Linked&);
    } table[] = {
        {"a part", [](Linked& t) { t.score.score.InsertPart(t.txn, 1); },
         [](Linked& t) {
             // The inserted part starts with one staff and one bar: two tracks, counting the
             // conductor, and one column.
             ASSERT_EQ(t.midi.GetPartCount(), 2);
             EXPECT_EQ(t.midi.GetPart(1)->GetPeer(), t.score.score.GetPart(1));
             EXPECT_EQ(t.midi.GetPart(1)->GetTrackCount(), 2);
             EXPECT_EQ(t.midi.GetPart(1)->GetSystemCount(), 1);
         }},
        {"a staff", [](Linked& t) { t.score.grid->InsertStaffAt(t.txn, CStaff::kNormal, 1); },
         [](Linked& t) {
             // Three staves and the conductor make four tracks. The new staff is number 1, so its
             // track goes in at index 2 and the old second staff moves to index 3.
             ASSERT_EQ(t.Part()->GetTrackCount(), 4);
             CMidiTrack* track = t.Part()->GetTrack(2);
             EXPECT_EQ(track->GetPeer(), t.score.Staff(1));
             ASSERT_EQ(track->GetMeasureCount(), 3);
             for (int b = 0; b < 3; ++b)
                 EXPECT_EQ(track->GetMeasureByIndex(b)->GetPeer(), t.score.Measure(1, b)) << b;
         }},
        {"a bar", [](Linked& t) { t.score.grid->InsertSystem(t.txn, 1, false); },
         [](Linked& t) {
             // The bar goes in at index 1, which pushes the old last bar from tick 960 to 1440.
             ASSERT_EQ(t.Part()->GetSystemCount(), 4);
             EXPECT_EQ(t.Part()->GetSystemAt(1)->GetPeer(), t.score.Bar(1));
             EXPECT_EQ(t.Part()->GetSystemAt(3)->GetStartTick(), 3 * 480);
             for (int s = 0; s < 2; ++s)
                 EXPECT_EQ(t.Part()->GetTrack(s + 1)->GetMeasureByIndex(1)->GetPeer(), t.score.Measure(s, 1));
         }},
        {"a measure", [](Linked& t) { t.score.grid->CreateMeasure(1, 1, t.txn); },
         [](Linked& t) {
             // Staff 1 is track 2. The new measure has to fill the gap in the middle, between its
             // neighbours and under column 1, and not land at the end of the track.
             CMidiTrack* track = t.Part()->GetTrack(2);
             ASSERT_EQ(track->GetMeasureCount(), 3);
             EXPECT_EQ(track->GetMeasureByIndex(1)->GetPeer(), t.score.Measure(1, 1));
             EXPECT_EQ(track->GetMeasureByIndex(1)->GetSystem(), t.Part()->GetSystemAt(1));
         }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Linked t(2, 3);
        // The row is recognised by its name, so renaming it in the table means changing this
        // string too; otherwise the place for the measure is still taken.
        if (std::string(row.name) == "a measure") {
            // The second staff's middle measure goes first (without undo), so there is room.
            CMeasure* m = t.score.Measure(1, 1);
            m->Detach(nullptr);
        }
        t.Link();
        // Taken after any measure has been detached, so the shape that undo must restore already
        // has the gap.
        const std::string before = Shape(t.midi);
        // One Begin/End pair makes the edit a single undo step, which is why one Undo() and one
        // Redo() are enough below.
        t.txn.Begin(1);
        row.edit(t);
        t.txn.End();
        row.check(t);
        const std::string after = Shape(t.midi);
        EXPECT_EQ(t.Rebuilt(), after) << "after the edit";
        ASSERT_TRUE(t.undo.Undo());
        EXPECT_EQ(Shape(t.midi), before) << "after undo";
        ASSERT_TRUE(t.undo.Redo());
        row.check(t);
        EXPECT_EQ(Shape(t.midi), after) << "after redo";
    }
}

TEST(ScoreTree, APartAppendedToALinkedPartBringsItsBarsAndStavesIntoTheTree) {
    Linked t(1, 2);
    t.Link();
    // Two staves of two bars come after the linked part's one staff.
    lytest::ScoreGrid<gridtest::Document> other(2, 2);
    t.score.part->AppendPart(*other.part, false);
    // The bars add up, 2 + 2 = 4, but the staves are matched from the top: the linked part's staff
    // is shared and just one is added, which gives 2 and not 3.
    ASSERT_EQ(t.score.grid->GetSystemCount(), 4);
    ASSERT_EQ(t.score.grid->GetStaffCount(), 2);
    CMidiPart* part = t.Part();
    ASSERT_EQ(part->GetSystemCount(), 4);
    EXPECT_EQ(part->GetSystemAt(3)->GetStartTick(), 3 * 480);
    ASSERT_EQ(part->GetTrackCount(), 3);
    // The loop also covers the added staff in bars 0 and 1, which existed before that staff did;
    // its track needs linked measures there as well.
    for (int s = 0; s < 2; ++s)
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(part->GetTrack(s + 1)->GetMeasureByIndex(b)->GetPeer(), t.score.Measure(s, b))
                << s << b;
    const std::string kept = Shape(t.midi);
    EXPECT_EQ(t.Rebuilt(), kept);
}

// The MIDI side of the score records which of its measures are queued for rendering.
struct QueueWatch : ly::IScoreMidiBuilder {
    // Bound when the watch is constructed. The test below does that before installing the watch as
    // the builder, and calls are then passed on to this renderer.
    ly::IScoreMidiBuilder& real = ly::GetScoreMidiRenderer();
    std::set<CMidiSyncObject*> rendered;

    // The whole list of the part's changed measures is copied, not just the measure passed in, so
    // that neighbours queued along with it are seen too. The set drops repeats, and a null or an
    // object of another type is ignored by the cast.
    void Queue(CMidiSyncObject* midiMeasure) {
        if (auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure))
            for (CMidiMeasure* queued : m->GetPart()->GetChangedMeasures()) rendered.insert(queued);
    }
    bool IsTrackEvent(CMidiSyncObject* peer) const override { return real.IsTrackEvent(peer); }
    void MoveEventToMeasure(CMidiSyncObject* e, CMidiSyncObject* m) override {
        real.MoveEventToMeasure(e, m);
    }
    void TakeEventOut(CMidiSyncObject* e, CMidiSyncObject* m, bool d) override { real.TakeEventOut(e, m, d); }
    // Here the measure is named directly, so it is recorded without looking at the queue.
    void BuildMidiFromChunk(CMeasureChunk* c, CMidiSyncObject* m) override {
        rendered.insert(m);
        real.BuildMidiFromChunk(c, m);
    }
    void RemoveChunkControlEvents(CMeasureChunk* c, bool f) override { real.RemoveChunkControlEvents(c, f); }
    void CreateMidiMeasureForScoreMeasure(CMeasure* m, CMidiSyncObject* s) override {
        real.CreateMidiMeasureForScoreMeasure(m, s);
    }
    void RemoveMidiMeasure(CMeasure* m) override { real.RemoveMidiMeasure(m); }
    // The real call comes first because it puts the measure on the changed list that Queue() then
    // reads.
    void MarkMeasureChanged(CMidiSyncObject* m) override {
        real.MarkMeasureChanged(m);
        Queue(m);
    }
    // The order is reversed here: flushing works the list off, so it has to be copied beforehand
    // or its measures would go unrecorded.
    void FlushMeasureUpdates(CMidiSyncObject* m) override {
        Queue(m);
        real.FlushMeasureUpdates(m);
    }
};

TEST(ScoreTree, ANoteEditRendersOnlyItsMeasureAndTheNeighboursItsAccidentalsReach) {
    Linked t(1, 16);
    t.Link();
    QueueWatch watch;
    // Installed after Link(), so the measures of the first build are not counted. The scope is
    // declared after the watch and so ends before it.
    ly::ScopedService<ly::ScoreMidiBuilderService> scope{&watch};
    // Bar 8 of 16 has plenty of bars on both sides, so an edit that rendered too much would show
    // up outside bars 7 to 9.
    CMeasure* edited = t.score.Measure(0, 8);
    t.txn.Begin(1);
    CScoreObject* note = edited->InsertNoteAtTime(t.txn, 60, 0.0, 128, 0);
    t.txn.End();
    ASSERT_NE(note, nullptr);
    CMidiTrack* track = t.Part()->GetTrack(1);
    EXPECT_TRUE(watch.rendered.count(track->GetMeasureByIndex(8)));
    for (CMidiSyncObject* object : watch.rendered) {
        auto* m = dynamic_cast<CMidiMeasure*>(object);
        ASSERT_NE(m, nullptr);
        const int bar = m->GetSystem()->GetIndex();
        EXPECT_TRUE(bar >= 7 && bar <= 9) << bar;
    }
    // Three bars in two tracks, the conductor and the staff, make at most six different measures.
    EXPECT_LE(watch.rendered.size(), 6u);
    // Nothing may stay queued once the transaction has ended.
    EXPECT_TRUE(t.Part()->GetChangedMeasures().empty());
}

// Note-ons on the drum channel (10) of a Standard MIDI File, counted per bar of BARTICKS ticks.
std::map<int, int> DrumNotesPerBar(const std::vector<std::uint8_t>& file, int barTicks) {
    // A bar without drum notes gets no entry at all, so comparing whole maps also proves that the
    // other bars are silent.
    std::map<int, int> perBar;
    // The header chunk is 14 bytes long: a four-byte name, a four-byte length and six bytes of
    // data. The first track chunk follows it.
    std::size_t at = 14;
    while (at + 8 <= file.size()) {
        const std::size_t length = std::size_t(file[at + 4]) << 24 | std::size_t(file[at + 5]) << 16 |
                                   file[at + 6] << 8 | file[at + 7];
        std::size_t p = at + 8;
        const std::size_t end = std::min(file.size(), p + length);
        // Reads a variable-length number, seven bits to a byte with the high bit set on all but
        // the last. The bytes 0x83 0x60 give 3 << 7 | 0x60 = 480. It moves p past what it has
        // read.
        auto number = [&] {
            std::uint32_t v = 0;
            while (p < end) {
                const std::uint8_t b = file[p++];
                v = v << 7 | (b & 0x7F);
                if (!(b & 0x80)) break;
            }
            return v;
        };
        // Times in the file are distances from the previous event, so they are summed up; tick and
        // running status both start afresh with each track.
        std::uint32_t tick = 0;
        std::uint8_t status = 0;
        while (p < end) {
            tick += number();
            // A byte without the high bit is already data: the previous status still applies, and
            // p must stay where it is.
            if (file[p] & 0x80) status = file[p++];
            if (status == 0xFF) {
                ++p;
                // In C++17 the right side of += is evaluated first, so p has already passed the
                // length bytes when the length is added to it.
                p += number();
            } else if (status == 0xF0 || status == 0xF7) {
                p += number();
            } else {
                // Program change (0xC0) and channel pressure (0xD0) carry one data byte. Masking
                // with 0xE0 turns both into 0xC0, and other channel messages have two.
                const bool two = (status & 0xE0) != 0xC0;
                // 0x99 is a note-on for channel 10, stored as 9. Velocity 0 means note-off and is
                // not counted. Bars count from 0: tick 960 with 480 to a bar is bar 2.
                if (status == 0x99 && p + 1 < end && file[p + 1] > 0) ++perBar[int(tick) / barTicks];
                p += two ? 2 : 1;
            }
        }
        // The next chunk is found from the stated length, wherever the event loop stopped.
        at = end;
    }
    return perBar;
}

// A score whose drum track lays a two-bar style over its first three bars plays those drums in
// the MIDI it renders: bar by bar the strokes of the style's measure, nothing in the silent bar.
TEST(ScoreTree, AScoreWithAnAutomaticDrumTrackPlaysItsDrums) {
    CDrumData style("Test Two Bars");
    for (std::uint8_t beat = 0; beat < 4; ++beat) {
        style.AddEvent({0, beat, 0, 42, 500, 80});    // hi-hat on every beat
        style.AddEvent({1, beat, 500, 42, 250, 70});  // off-beats in the second bar
    }
    style.AddEvent({0, 0, 0, 36, 1000, 110});  // bass drum on one
    style.AddEvent({0, 2, 0, 38, 1000, 100});  // snare on three
    style.AddEvent({1, 3, 0, 49, 1000, 100});  // a crash at the end
    // The drum track list refers to the style by name, so the style is saved before the list is
    // filled; the last line of the test deletes the file.
    ASSERT_TRUE(style.Save());

    Linked t(1, 4);
    CDrumTrackList drums;
    drums.Reset();
    // Both bar numbers are included: 0 to 2 is three bars, and bar 3 stays without drums.
    drums.InsertRange("Test Two Bars", 0, 2);
    t.score.score.SetDrumTrack(&drums, t.score.part);
    t.Link();
    ASSERT_NE(t.Part()->GetDrumTrack(), nullptr);
    // The drums sound on the drum channel, where the port manager puts them.
    CMidiInstrument* drumKit = t.midi.GetInstrumentList()->GetPercussionInstrument();
    ASSERT_NE(drumKit, nullptr);
    // Channels count from 0 here, so 9 is the drum channel and yields the status 0x99 that
    // DrumNotesPerBar looks for. It has to be set before the writer builds the file.
    drumKit->SetChannel(9);
    CMidiFileWriter writer(&t.midi);
    ASSERT_TRUE(writer.Build(false));

    // 120 ticks a quarter: 480 a 4/4 bar; bar 3 (the third) starts the style again.
    const std::map<int, int> expected{{0, 6}, {1, 5}, {2, 6}};
    // The style's first bar has four hi-hats, a bass drum and a snare, 6 strokes; its second has
    // four off-beats and the crash, 5. Bar 2 repeats the first bar, and bar 3 must be missing from
    // the map.
    EXPECT_EQ(DrumNotesPerBar(writer.GetBytes(), 480), expected);
    std::remove(style.GetFilePath(true).c_str());
}

}  // namespace scoretree
