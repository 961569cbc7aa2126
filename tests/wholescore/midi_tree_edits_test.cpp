// The whole score linked to its MIDI document: after each structural edit, its undo and its redo,
// the MIDI tree is the one a fresh build of the score makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "layout/page_flow.h"
#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midinote.h"
#include "midi/model/score_link.h"
#include "midi/performance/score_renderer.h"
#include "tests/midi/midi_tree_shape.h"
#include "tests/wholescore/edited_score.h"
#include "tests/wholescore/quiet_editor_host.h"

namespace {

using edited::Edited;

struct LinkedWhole {
    // The pointers between score, document and MIDI are set before the tree is built, so the build
    // runs on a linked pair. BuildMidiTree fills midi from the score, and the tests then compare
    // this kept tree with a newly built one.
    LinkedWhole() {
        // The document's own undo history, as the program keeps it.
        e.undo.SetOwner(&e.grid.doc);
        e.grid.doc.midi = &midi;
        midi.SetScore(&e.Score());
        midi.SetDocument(&side);
        renderer.BuildMidiTree(e.Score(), midi);
    }
    // Runs before any member is destroyed, so the score is still there while its link is dropped
    // and the parts are removed.
    ~LinkedWhole() {
        midi.SetScore(nullptr);
        midi.RemoveAllParts();
    }
    // The fresh build takes the place of the tree in midi. Take the shape of the kept tree before
    // calling this, and make no further undo checks on the tree afterwards.
    std::string Rebuilt() { return miditest::RebuiltShape(e.Score(), midi); }

    // The order of these members matters. The renderer is installed before the score is made and
    // outlives it, side needs e's document, and midi comes last so that it is destroyed first.
    miditest::InstalledRenderer installed;
    ly::CScoreMidiRenderer& renderer = installed.renderer;
    Edited e;
    miditest::MidiSideOf side{e.grid.doc};
    CMidi midi;
};

// Checks the starting point the other tests rely on: parts in the same order on both sides, one
// column per bar, and a tree that a second build repeats exactly.
TEST(MidiTreeEdits, TheWholeScoreBuildsOnePartPerPartAndOneTrackPerNormalStaff) {
    LinkedWhole w;
    CScore& score = w.e.Score();
    ASSERT_EQ(w.midi.GetPartCount(), score.GetPartCount());
    for (int p = 0; p < score.GetPartCount(); ++p) {
        CSystemManager* grid = score.GetPart(p)->GetGrid();
        CMidiPart* part = w.midi.GetPart(p);
        EXPECT_EQ(part->GetPeer(), score.GetPart(p));
        EXPECT_EQ(part->GetSystemCount(), grid->GetSystemCount());
        // The part that plays the score's drum track (a shipped style) has its drum track too.
        const bool drums = score.GetPart(p) == score.GetCurrentPart();
        EXPECT_EQ(part->GetDrumTrack() != nullptr, drums);
        // Track 0 belongs to no staff, hence the 1. The piano has an ossia staff and two normal
        // ones, so it gets 1 + 2 = 3 tracks, and a fourth if it is the current part with the drum
        // track.
        EXPECT_EQ(part->GetTrackCount(), 1 + grid->CountNormalStaves() + (drums ? 1 : 0));
    }
    // Stored in a variable first because Rebuilt() replaces the tree; as a second argument of the
    // call below it could be evaluated after the rebuild and compare the new tree with itself.
    const std::string kept = miditest::Shape(w.midi);
    EXPECT_EQ(miditest::ShapeDifferences(w.Rebuilt(), kept), "");
}

// The first chord's fermata stands where the metronome mark (a dotted quarter at 88: 132) and
// "Allegro vivace" at 152 after it begin, on the score's default of 108: it holds at half of the
// word's tempo and returns to it, whatever order the events came in.
TEST(MidiTreeEdits, AFermataOnTempoMarksHoldsAgainstTheLastOfThem) {
    LinkedWhole w;
    // 50 is a percentage of the tempo in force: half of 152 is the 76 expected below.
    ASSERT_EQ(w.e.Voice<CStemChunk>(w.e.Slice(0), 0)->GetFermataTempo(), 50);
    // By tick: the hold at 76 a minute, then 152 again.
    std::vector<std::pair<std::int32_t, std::int32_t>> held;
    // Only tempo events that have a group are collected. That leaves out the events of the
    // metronome mark and the tempo word, which also stand in this first measure of track 0.
    for (CMidiTrackEvent* e : w.midi.GetPart(0)->GetTrack(0)->GetFirstMeasure()->GetEvents())
        if (auto* tempo = dynamic_cast<CMidiTempo*>(e); tempo && tempo->GetGroup())
            held.emplace_back(tempo->GetTick(), tempo->GetMicroseconds());
    // The pairs sort by tick first, so the hold comes before the return to tempo even if the
    // measure lists its events in another order.
    std::sort(held.begin(), held.end());
    ASSERT_EQ(held.size(), 2u);
    // Microseconds per quarter, cut to a whole number: 60,000,000 / 76 = 789473.68 gives 789473,
    // and 60,000,000 / 152 = 394736.84 gives 394736.
    EXPECT_EQ(held[0].second, 789473);
    EXPECT_EQ(held[1].second, 394736);
}

// These edits call the score model directly, without an editor. Each row compares shapes at three
// points: after the edit, after undo against the starting shape, and after redo against the edited
// one. The rebuild then shows whether the incremental update and a full build agree.
TEST(MidiTreeEdits, StructuralEditsUndoAndRedoKeepTheTreeAsAFreshBuildMakesIt) {
    const struct {
        const char* name;
        void (*edit)(Edited&);
        bool changesTree = true;  // an ossia staff has no track
    } table[] = {
        {"bar inserted", [](Edited& e) { e.Piano()->GetGrid()->InsertSystem(e.txn, 2, true); }},
        {"bar inserted after its neighbour",
         [](Edited& e) { e.Flute()->GetGrid()->InsertSystem(e.txn, 1, false); }},
        {"bar deleted", [](Edited& e) { edited::DeleteBar(e.txn, e.Bar(e.Piano(), 1)); }},
        {"staff inserted", [](Edited& e) { e.Piano()->GetGrid()->InsertStaffAt(e.txn, CStaff::kNormal, 2); }},
        {"ossia staff inserted",
         [](Edited& e) { e.Piano()->GetGrid()->InsertStaffAt(e.txn, CStaff::kOssiaAbove, 1); }, false},
        {"ossia staff deleted", [](Edited& e) { edited::DeleteStaff(e.txn, e.Staff(e.Piano(), 0)); }, false},
        {"staff deleted", [](Edited& e) { e.Staff(e.Piano(), 2)->Delete(e.txn); }},
        {"measures swapped in a bar",
         [](Edited& e) {
             // The operation is added to the transaction by hand. It exchanges the right hand's
             // and the left hand's measure of the last bar, so both tracks change within one
             // column.
             e.txn.Add(std::make_unique<COpSwapMeasures>(e.Staff(e.Piano(), 1), e.Bar(e.Piano(), 3),
                                                         e.Staff(e.Piano(), 2), e.Bar(e.Piano(), 3)));
         }},
        {"bar MIDI flag", [](Edited& e) { e.Bar(e.Piano(), 0)->SetFavSysParam(e.txn, 5, 0); }},
        {"controller deleted",
         [](Edited& e) { e.Nth<CControlEvChunk>(e.M(e.Piano(), 1, 1))->Delete(e.txn); }},
        {"chord deleted", [](Edited& e) { e.Voice<CStemChunk>(e.Slice(0), 0)->Delete(e.txn); }},
        {"measure cleared", [](Edited& e) { e.M(e.Piano(), 1, 1)->Clear(e.txn, false); }},
        {"part inserted", [](Edited& e) { e.Score().InsertPart(e.txn, 1); }},
        {"part removed", [](Edited& e) { e.Score().RemovePart(e.Flute(), e.txn); }},
        {"time signature", [](Edited& e) { e.Bar(e.Piano(), 2)->SetTimeSignature(e.txn, 3, 4); }},
        {"multi-measure rest", [](Edited& e) { e.Bar(e.Piano(), 1)->SetMultiRest(e.txn, 4); }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // A new score and tree for each row, because the edits delete bars, staves and parts that
        // later rows address by index.
        LinkedWhole w;
        const std::string before = miditest::Shape(w.midi);
        ASSERT_TRUE(edited::Record(w.e, row.edit));
        const std::string after = miditest::Shape(w.midi);
        // Without this check a row whose edit did nothing would pass, since an unchanged tree also
        // survives undo and redo. The ossia rows expect the opposite: the tree must stay as it
        // was.
        EXPECT_EQ(after != before, row.changesTree);
        ASSERT_TRUE(w.e.undo.Undo());
        EXPECT_EQ(miditest::ShapeDifferences(before, miditest::Shape(w.midi)), "") << "after undo";
        ASSERT_TRUE(w.e.undo.Redo());
        EXPECT_EQ(miditest::ShapeDifferences(after, miditest::Shape(w.midi)), "") << "after redo";
        // Last, as a fresh build replaces the kept tree.
        EXPECT_EQ(miditest::ShapeDifferences(w.Rebuilt(), after), "") << "the tree a fresh build makes";
    }
}

// The linked whole score under a score editor that edits through the transaction of its history.
struct EditorOnWhole : LinkedWhole {
    // Staff 0 of the piano is the ossia, so the right hand is staff 1 and the left hand staff 2.
    CMeasure* Right(int bar) { return e.M(e.Piano(), 1, bar); }
    CMeasure* Left(int bar) { return e.M(e.Piano(), 2, bar); }
    // The first chunk of voice class T in the right hand's bar BAR.
    template <class T>
    T* InRight(int bar, int n = 0) {
        // Walks the bar's slices in order and the voices within each. N counts down on matches
        // only, since the test of t comes first: with n = 1 the first match lowers it to 0 and the
        // second is returned. Null if the bar has too few.
        for (CMeasureChunk* chunk : Right(bar)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
                for (int v = 0; v < CStaff::kVoices; ++v)
                    if (auto* t = dynamic_cast<T*>(slice->GetVoiceChunk(v)); t && n-- == 0) return t;
        return nullptr;
    }
    // The editor's cursor on the right hand's row that shows bar BAR, laid out; the page x of
    // the middle of that bar.
    std::int32_t PointAtRight(int bar) {
        // Paginates first, because earlier steps may have changed the bars and the search below
        // reads the resulting pages, lines and rows.
        e.Score().Paginate(nullptr);
        editor.SetScale(1.0);
        const std::vector<ScorePage*>& pages = e.Score().GetPages();
        for (std::size_t p = 0; p < pages.size(); ++p)
            for (std::size_t l = 0; l < pages[p]->GetLines().size(); ++l) {
                const auto& rows = pages[p]->GetLines()[l]->GetRows();
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    const std::vector<CMeasure*>& shown = rows[r]->GetMeasures();
                    if (std::find(shown.begin(), shown.end(), Right(bar)) == shown.end()) continue;
                    // The row found in the page is only used for its indices; the position is then
                    // measured on the row the editor itself reports, so cursor and x belong
                    // together.
                    editor.Put(int(p), int(l), int(r));
                    LineStaff* row = editor.GetCurrentRow();
                    // Leaves only the loop over this line's rows. The search goes on with the next
                    // line, and ends in the failure below if nothing else shows the bar.
                    if (!row) break;
                    // Adds up the widths of the bars to the left. With a row starting at 100 and
                    // bars 300 and 200 wide, the middle of the second bar is 100 + 300 + 100 =
                    // 500.
                    std::int32_t x = row->GetLeftX();
                    for (CMeasure* m : row->GetMeasures()) {
                        if (m == Right(bar)) return x + m->GetBarWidth() / 2;
                        x += m->GetBarWidth();
                    }
                }
            }
        // A non-fatal failure: the test is marked failed, but the caller goes on with x = 0 and a
        // cursor that may not be on the wanted row.
        ADD_FAILURE() << "no row shows bar " << bar;
        return 0;
    }

    // A score editor whose cursor a test puts on a row.
    struct Editor : CScoreEditor {
        using CScoreEditor::CScoreEditor;
        // The indices are set before the stamp is cleared and checked, so that CheckLayoutStamp
        // works on the new position and not with a stamp left from an earlier layout. It must run
        // after pagination, which makes the rows these indices refer to.
        void Put(int page, int line, int row) {
            m_nPageIndex = page;
            m_nLineIndex = line;
            m_nRowIndex = row;
            m_nLayoutStamp = 0;
            CheckLayoutStamp();
        }
    };

    // The page layout is installed as a service for the life of the fixture. It and the host are
    // declared before the editor, which is given the host's address, so both outlive it.
    ly::ScopedService<ly::PartLayoutService> flow{&ly::LayoutPages};
    edited::QuietHost host;
    Editor editor{&e.Score(), &e.txn, &host};
};

// Every kind of edit the editor makes on notes, rests, voices, bars and signatures: after it, its
// undo and its redo the kept tree plays what a fresh build of the score plays.
TEST(MidiTreeEdits, EditorEditsUndoAndRedoKeepTheTreeAsAFreshBuildMakesIt) {
    constexpr int kQuarter = CDurationChunk::kQuarter, kHalf = CDurationChunk::kHalf;
    // The palette's signature tools.
    constexpr int kTwoFourTool = 16477, kCustomTimeTool = 16497, kTwoSharpsTool = 16484,
                  kThreeFlatsTool = 16492;
    const struct {
        const char* name;
        std::function<void(EditorOnWhole&)> edit;
    } table[] = {
        {"note inserted at a new time",
         [](EditorOnWhole& w) {
             // NewSlice makes an empty slice at a time in the bar and the chord is then put into
             // it. Both happen inside the one recorded edit, so a single undo has to remove the
             // slice along with the chord.
             w.editor.InsertChordInSlice(w.editor.NewSlice(*w.Right(2), 0x2000), kQuarter, 0x88004, 0, false,
                                         false);
         }},
        {"note inserted before the notes of a bar",
         [](EditorOnWhole& w) {
             // Time 0 puts the new slice at the start of the bar, ahead of the notes already
             // there.
             w.editor.InsertChordInSlice(w.editor.NewSlice(*w.Right(0), 0), kQuarter, 0x88002, 0, false,
                                         false);
         }},
        {"chord of a new voice beside a chord",
         [](EditorOnWhole& w) {
             // Uses an existing slice and voice 1, while voice 0 of that slice holds a chord
             // already, so the two must sound together in the tree.
             w.editor.InsertChordInSlice(w.e.Slice(3), kQuarter, 0x88008, 1, false, false);
         }},
        {"head added to a chord",
         [](EditorOnWhole& w) { w.editor.AddNoteHead(w.e.Voice<CStemChunk>(w.e.Slice(2), 0), 0x88009); }},
        {"head deleted from a chord",
         [](EditorOnWhole& w) {
             // This chord has three heads, so it stays with the other two. The next row deletes
             // the sole head of a chord, where the chord has to go as well.
             w.editor.DeleteNoteHead(w.e.Voice<CStemChunk>(w.e.Slice(0), 0)->GetNotes()[1]);
         }},
        {"only head deleted, its chord with it",
         [](EditorOnWhole& w) {
             w.editor.DeleteNoteHead(w.e.Voice<CStemChunk>(w.e.Slice(3), 0)->GetNotes()[0]);
         }},
        {"chord deleted",
         [](EditorOnWhole& w) { w.editor.DeleteChord(w.e.Voice<CStemChunk>(w.e.Slice(0), 0)); }},
        {"grace chord deleted",
         [](EditorOnWhole& w) { w.editor.DeleteChord(w.e.Voice<CStemChunk>(w.e.Slice(1), 0)); }},
        {"chord of the left hand deleted",
         [](EditorOnWhole& w) {
             w.editor.DeleteChord(w.e.Voice<CStemChunk>(w.e.Nth<CVerticalEventChunk>(w.Left(2)), 0));
         }},
        {"chord made longer",
         [](EditorOnWhole& w) {
             // The tool is applied to a chord that exists already, and gives it a half note's
             // length in place of its own.
             w.editor.ApplyNoteToolToChord(w.e.Voice<CStemChunk>(w.e.Slice(2), 0), kHalf, 0x88005, 0, false,
                                           false);
         }},
        {"dot added", [](EditorOnWhole& w) { w.editor.AddDots(w.e.Voice<CStemChunk>(w.e.Slice(2), 0), 1); }},
        {"accidental",
         [](EditorOnWhole& w) {
             w.editor.SetAccidental(w.e.Voice<CStemChunk>(w.e.Slice(3), 0)->GetNotes()[0], 128);
         }},
        {"rest inserted",
         [](EditorOnWhole& w) {
             w.editor.InsertRestInSlice(w.editor.NewSlice(*w.Right(0), 0), kQuarter, 0x88004, 0, false);
         }},
        {"rest deleted", [](EditorOnWhole& w) { w.editor.DeleteRest(w.InRight<CRestChunk>(1)); }},
        {"rest changed",
         [](EditorOnWhole& w) { w.editor.ChangeRest(w.InRight<CRestChunk>(1), kQuarter, 1, false); }},
        {"chord to another voice",
         [](EditorOnWhole& w) {
             // MoveToVoice is called on the chord itself and not through the editor, so the test
             // refreshes the verticals and recomputes the times afterwards. Both belong to the
             // edit, and the tree is compared only after them.
             CStemChunk* chord = w.e.Voice<CStemChunk>(w.e.Slice(3), 0);
             chord->MoveToVoice(w.e.txn, 2);
             chord->GetMeasure()->RefreshVerticals(w.e.txn, false, false);
             w.e.Piano()->GetGrid()->RecomputeAllTimes();
         }},
        {"chord with a rest beside it to another voice",
         [](EditorOnWhole& w) {
             // The same three steps on a slice where another voice has a rest beside the chord, so
             // the slice isn't empty apart from the chord that moves.
             CStemChunk* chord = w.e.Voice<CStemChunk>(w.e.Slice(2), 0);
             chord->MoveToVoice(w.e.txn, 3);
             chord->GetMeasure()->RefreshVerticals(w.e.txn, false, false);
             w.e.Piano()->GetGrid()->RecomputeAllTimes();
         }},
        {"bar inserted", [](EditorOnWhole& w) { w.e.Piano()->GetGrid()->InsertSystem(w.e.txn, 1, false); }},
        {"bar deleted", [](EditorOnWhole& w) { w.e.Bar(w.e.Piano(), 1)->Delete(w.e.txn); }},
        {"line inserted below",
         [](EditorOnWhole& w) {
             // Called for its effect only: it puts the cursor on the row that the editor's line
             // commands work on. The x it returns isn't needed here.
             w.PointAtRight(0);
             w.editor.InsertSystemBelow();
         }},
        {"line inserted above",
         [](EditorOnWhole& w) {
             w.PointAtRight(0);
             w.editor.InsertSystemAbove();
         }},
        {"line removed",
         [](EditorOnWhole& w) {
             // The line removed is the one the cursor stands on, so the cursor has to be placed
             // first, here on the line with the first bar.
             w.PointAtRight(0);
             w.editor.RemoveSystem();
         }},
        {"staff deleted", [](EditorOnWhole& w) { w.e.Staff(w.e.Piano(), 2)->Delete(w.e.txn); }},
        {"time signature changed",
         [](EditorOnWhole& w) { w.editor.SetTimeSignature(w.PointAtRight(0), kTwoFourTool, 0, 0, false); }},
        {"time signature begun",
         [](EditorOnWhole& w) {
             // PointAtRight is evaluated before the call is made, so the cursor is already on the
             // row when the tool acts at that x. The custom tool takes its values from the next
             // two arguments, here 5/8.
             w.editor.SetTimeSignature(w.PointAtRight(1), kCustomTimeTool, 5, 8, false);
         }},
        {"key signature changed",
         [](EditorOnWhole& w) { w.editor.SetKeySignature(w.PointAtRight(0), kTwoSharpsTool, false); }},
        {"key signature begun",
         [](EditorOnWhole& w) { w.editor.SetKeySignature(w.PointAtRight(1), kThreeFlatsTool, false); }},
    };
    // A failed ASSERT returns from the function it stands in. The lambda makes that the row alone,
    // and the remaining rows still run with a fixture of their own.
    for (const auto& row : table)
        [&] {
            SCOPED_TRACE(row.name);
            EditorOnWhole w;
            const std::string before = miditest::Shape(w.midi);
            // Record hands over only the Edited part, while these edits need the editor too, so
            // the wrapper ignores its argument and uses the captured fixture.
            ASSERT_TRUE(edited::Record(w.e, [&](Edited&) { row.edit(w); }));
            const std::string after = miditest::Shape(w.midi);
            // Unlike the first table this one has no rows that leave the tree alone, so a row that
            // changes nothing is a failure.
            EXPECT_NE(after, before);
            ASSERT_TRUE(w.e.undo.Undo());
            EXPECT_EQ(miditest::ShapeDifferences(before, miditest::Shape(w.midi)), "") << "after undo";
            ASSERT_TRUE(w.e.undo.Redo());
            EXPECT_EQ(miditest::ShapeDifferences(after, miditest::Shape(w.midi)), "") << "after redo";
            // Last, as a fresh build replaces the kept tree.
            EXPECT_EQ(miditest::ShapeDifferences(w.Rebuilt(), after), "") << "the tree a fresh build makes";
        }();
}

}  // namespace

namespace midi_side {

using edited::Bytes;

// The helpers below rest on the order checked in the first test: part 0 is the piano, and its
// track 1 the right hand, after track 0, which has no staff.
CMidiPart* PianoPart(LinkedWhole& w) { return w.midi.GetPart(0); }
CMidiTrack* RightTrack(LinkedWhole& w) { return PianoPart(w)->GetTrack(1); }
CMidiMeasure* RightMeasure(LinkedWhole& w, int bar) { return RightTrack(w)->GetMeasureByIndex(bar); }

// The first event of a class in TRACK that SATISFIES asks.
template <class T>
T* FirstEvent(CMidiTrack* track, const std::function<bool(T&)>& satisfies = {}) {
    // Goes measure by measure and within a measure in the order of its event list, which need not
    // be the order of ticks. An empty SATISFIES accepts the first event of the class.
    for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
        for (CMidiTrackEvent* e : m->GetEvents())
            if (auto* t = dynamic_cast<T*>(e); t && (!satisfies || satisfies(*t))) return t;
    return nullptr;
}

// The metronome mark of the right hand's first bar (a dotted quarter at 88).
CTempoMarkChunk* Metronome(LinkedWhole& w) { return w.e.Nth<CTempoMarkChunk>(w.e.M(w.e.Piano(), 1, 0)); }

// Reads the signature in force at the bar, which may have been set in an earlier one: after bar 0
// becomes 2/4, bar 1 gives 2. The 0 for no signature can't be mistaken for an expected value.
int Numerator(LinkedWhole& w, int bar) {
    auto* time = w.e.Time(w.e.Piano(), bar);
    return time ? time->GetNumerator() : 0;
}

// An edit made on the MIDI side of the linked whole score: its own undo step (STEPNAME; 0: run in
// a group of the test's), what it leaves in the score, and the MIDI tree a fresh build makes.
struct MidiSideEdit {
    const char* name;
    std::int32_t stepName;
    std::function<void(LinkedWhole&)> edit;
    // Runs while the edit is in place, before the undo, and may look at both the score and the
    // MIDI tree.
    std::function<void(LinkedWhole&)> check;
    bool rebuilt = true;  // false: the edit leaves MIDI data that only the MIDI side holds
};

// The reverse direction of the tests above: the edit mostly starts at a MIDI object and must
// change the linked score. Undo and redo are compared on the saved bytes of the score as well as
// on the shape of the tree. Some rows edit the score's time signatures instead, to see when the
// tree gets an event.
TEST(MidiTreeEdits, MidiSideEditsReachTheScoreAsOneUndoStepBackToTheBytes) {
    const MidiSideEdit table[] = {
        {"a column past the end appends a bar to the score", 44012,
         [](LinkedWhole& w) {
             // The score has four bars, 0 to 3, so a tick just past the end needs one more. The
             // column returned must already be linked to the new bar 4.
             CMidiSystem* column =
                 PianoPart(w)->EnsureColumnAt(w.e.txn, PianoPart(w)->GetEndTick() + 10, false);
             ASSERT_NE(column, nullptr);
             EXPECT_EQ(column->GetSystemObject(), w.e.Bar(w.e.Piano(), 4));
         },
         [](LinkedWhole& w) { EXPECT_EQ(w.e.Piano()->GetGrid()->GetSystemCount(), 5); }},
        {"a note recorded past the end stays, in a bar of its own", 0,
         [](LinkedWhole& w) {
             // Read before the edit, because appending the bar moves the end of the part.
             const std::int32_t end = PianoPart(w)->GetEndTick();
             CMidiMeasure* m = RightTrack(w)->EnsureMeasureAt(w.e.txn, end + 20, false);
             ASSERT_NE(m, nullptr);
             // The event is placed relative to the start of its column, while GetTick counts from
             // the start of the part. If the new column begins at the old end, the offset passed
             // is 20 and the tick is end + 20.
             CMidiNote* note =
                 InsertNoteEvent(w.e.txn, m, nullptr, end + 20 - m->GetSystem()->GetStartTick(), 30, 61, 90);
             ASSERT_NE(note, nullptr);
             EXPECT_EQ(note->GetTick(), end + 20);
         },
         [](LinkedWhole& w) { EXPECT_EQ(w.e.Piano()->GetGrid()->GetSystemCount(), 5); }, false},
        {"a column inserted is a bar inserted", 44012,
         [](LinkedWhole& w) { ASSERT_NE(InsertMidiSystem(w.e.txn, PianoPart(w), 1), nullptr); },
         [](LinkedWhole& w) {
             EXPECT_EQ(w.e.Piano()->GetGrid()->GetSystemCount(), 5);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(1)->GetSystemObject(), w.e.Bar(w.e.Piano(), 1));
         }},
        {"a track added is a named staff", CPart::kCreateStaffName,
         [](LinkedWhole& w) {
             // Track indices leave out the ossia, while staff indices include it. Here both are 2:
             // the new track goes between the hands, and the left hand moves from staff 2 to staff
             // 3.
             CMidiTrack* track = AddMidiTrack(w.e.txn, PianoPart(w), 2, "Horn");
             ASSERT_NE(track, nullptr);
             EXPECT_EQ(track->GetName(), "Horn");
             EXPECT_EQ(PianoPart(w)->GetTrack(2), track);
         },
         [](LinkedWhole& w) {
             ASSERT_EQ(w.e.Piano()->GetGrid()->GetStaffCount(), 4);
             EXPECT_EQ(w.e.Staff(w.e.Piano(), 2)->GetName(), "Horn");
             // Finding the template index on staff 3 shows that the old left hand was moved down,
             // and that the new staff wasn't put after it.
             EXPECT_EQ(w.e.Staff(w.e.Piano(), 3)->GetTemplateIndex(), 1);  // the left hand
         }},
        {"a track added after the last staff", CPart::kCreateStaffName,
         [](LinkedWhole& w) { ASSERT_NE(AddMidiTrack(w.e.txn, PianoPart(w), 3, "Horn"), nullptr); },
         [](LinkedWhole& w) { EXPECT_EQ(w.e.Staff(w.e.Piano(), 3)->GetName(), "Horn"); }},
        {"a track added before the first staff goes above the staff's ossia", CPart::kCreateStaffName,
         [](LinkedWhole& w) { ASSERT_NE(AddMidiTrack(w.e.txn, PianoPart(w), 1, "Horn"), nullptr); },
         [](LinkedWhole& w) {
             // Track 1 would be the right hand's place, but its ossia stands above it and belongs
             // to it. The new staff therefore goes to index 0, and the ossia follows at 1, still
             // next to its own staff.
             EXPECT_EQ(w.e.Staff(w.e.Piano(), 0)->GetName(), "Horn");
             EXPECT_EQ(w.e.Staff(w.e.Piano(), 1)->GetOssiaKind(), CStaff::kOssiaAbove);
         }},
        {"a track deleted is its staff deleted", 44004,
         [](LinkedWhole& w) { PianoPart(w)->GetTrack(2)->DeleteUndoable(w.e.txn); },
         [](LinkedWhole& w) { EXPECT_EQ(w.e.Piano()->GetGrid()->GetStaffCount(), 2); }},
        {"a column becomes a multi-measure rest", 0,
         [](LinkedWhole& w) { PianoPart(w)->GetSystemAt(2)->SetMultiRest(w.e.txn, 2); },
         [](LinkedWhole& w) { EXPECT_EQ(w.e.Bar(w.e.Piano(), 2)->GetMultiRestCount(), 2); }},
        {"a multi-measure rest ends", 0,
         [](LinkedWhole& w) { PianoPart(w)->GetSystemAt(3)->ClearMultiRest(w.e.txn); },
         [](LinkedWhole& w) { EXPECT_EQ(w.e.Bar(w.e.Piano(), 3)->GetMultiRestCount(), 0); }},
        {"a column's time signature", 0,
         [](LinkedWhole& w) {
             PianoPart(w)->GetSystemAt(1)->SetTimeSignatureUndoable(w.e.txn, {5, 4, 24, 8});
         },
         [](LinkedWhole& w) {
             // Both sides are read: the numerator the score gives for the bar, and the one the
             // column plays.
             EXPECT_EQ(Numerator(w, 1), 5);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(1)->GetTimeSignature().numerator, 5);
         }},
        {"a time-signature event's values", 0,
         [](LinkedWhole& w) {
             // The event is in column 0, but the check reads bar 1, which has no signature of its
             // own and must follow the change.
             CMidiTimeSignature* time = PianoPart(w)->GetSystemAt(0)->FindTimeSignatureEvent();
             ASSERT_NE(time, nullptr);
             time->ChangeValues(w.e.txn, {6, 4, 24, 8});
         },
         [](LinkedWhole& w) { EXPECT_EQ(Numerator(w, 1), 6); }},
        {"a time-signature event inserted", 0,
         [](LinkedWhole& w) {
             EXPECT_NE(InsertTimeSignatureEvent(w.e.txn, RightMeasure(w, 1), 0, {6, 8, 36, 8}), nullptr);
         },
         [](LinkedWhole& w) { EXPECT_EQ(Numerator(w, 1), 6); }},
        {"a time-signature event deleted: the bar's own signature goes", 44182,
         [](LinkedWhole& w) {
             CMidiTimeSignature* time = PianoPart(w)->GetSystemAt(2)->FindTimeSignatureEvent();
             ASSERT_NE(time, nullptr);
             time->Delete(w.e.txn);
         },
         [](LinkedWhole& w) {
             // Bar 2 held the common time itself. With that gone it falls back to the 3/4 in force
             // before it, so its numerator goes from 4 to 3.
             EXPECT_FALSE(w.e.Bar(w.e.Piano(), 2)->OwnsTimeSignature());
             EXPECT_EQ(Numerator(w, 2), 3);
         }},
        {"the score's first bar from 3/4 to 2/4: its notes end with the shorter bar", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Piano(), 0)->SetTimeSignature(w.e.txn, 2, 4); },
         [](LinkedWhole& w) {
             EXPECT_EQ(Numerator(w, 1), 2);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(1)->GetTimeSignature().numerator, 2);
         }},
        {"the score's first bar from 3/4 to 3/8", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Piano(), 0)->SetTimeSignature(w.e.txn, 3, 8); },
         [](LinkedWhole& w) { EXPECT_EQ(PianoPart(w)->GetSystemAt(1)->GetTimeSignature().denominator, 8); }},
        {"a bar from 3/4 to 4/4 just before common time: common time is no change", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Piano(), 1)->SetTimeSignature(w.e.txn, 4, 4); },
         [](LinkedWhole& w) {
             // Bar 1 now starts the 4/4, so column 1 gets the event. Bar 2 still has its common
             // time on the score, but it changes nothing any more and its column must lose the
             // event.
             EXPECT_EQ(Numerator(w, 1), 4);
             EXPECT_NE(PianoPart(w)->GetSystemAt(1)->FindTimeSignatureEvent(), nullptr);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(2)->FindTimeSignatureEvent(), nullptr);
         }},
        {"a bar from 3/4 to 6/8", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Piano(), 1)->SetTimeSignature(w.e.txn, 6, 8); },
         [](LinkedWhole& w) {
             // The new 6/8 ends where bar 2's own common time begins, so column 2 must still play
             // 4.
             EXPECT_EQ(Numerator(w, 1), 6);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(2)->GetTimeSignature().numerator, 4);
         }},
        {"common time's first bar to 3/4 continues the 3/4 before it", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Piano(), 2)->SetTimeSignature(w.e.txn, 3, 4); },
         [](LinkedWhole& w) {
             // A signature equal to the one before it makes no event, even though it was set on
             // the bar. Bar 3 has none of its own and follows with 3/4.
             EXPECT_EQ(PianoPart(w)->GetSystemAt(2)->FindTimeSignatureEvent(), nullptr);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(3)->GetTimeSignature().numerator, 3);
         }},
        {"common time's second bar to 3/4", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Piano(), 3)->SetTimeSignature(w.e.txn, 3, 4); },
         [](LinkedWhole& w) {
             // Only the bar from the edit onwards changes: bar 2 keeps its 4/4.
             EXPECT_EQ(Numerator(w, 2), 4);
             EXPECT_EQ(Numerator(w, 3), 3);
         }},
        {"a bar to 4/4 and back to 3/4", 0,
         [](LinkedWhole& w) {
             // Both changes run in the one group the test opens, so a single undo has to go back
             // over the two of them.
             w.e.Bar(w.e.Piano(), 1)->SetTimeSignature(w.e.txn, 4, 4);
             w.e.Bar(w.e.Piano(), 1)->SetTimeSignature(w.e.txn, 3, 4);
         },
         [](LinkedWhole& w) {
             // The score bar now has a signature of its own, but as it repeats the 3/4 before it,
             // column 1 has no event. Column 2's event, not needed while bar 1 was in 4/4, must be
             // there again.
             EXPECT_TRUE(w.e.Bar(w.e.Piano(), 1)->OwnsTimeSignature());
             EXPECT_EQ(PianoPart(w)->GetSystemAt(1)->FindTimeSignatureEvent(), nullptr);
             EXPECT_NE(PianoPart(w)->GetSystemAt(2)->FindTimeSignatureEvent(), nullptr);
         }},
        {"common time deleted on the score: its bars continue the 3/4", 0,
         [](LinkedWhole& w) { w.e.Time(w.e.Piano(), 2)->Delete(w.e.txn); },
         [](LinkedWhole& w) {
             EXPECT_EQ(Numerator(w, 3), 3);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(2)->FindTimeSignatureEvent(), nullptr);
         }},
        {"a part without a time signature gets one", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Flute(), 1)->SetTimeSignature(w.e.txn, 2, 4); },
         [](LinkedWhole& w) {
             // Part 1 is the flute. Its columns have to take a signature even though none came
             // from its own part before.
             EXPECT_EQ(w.midi.GetPart(1)->GetSystemAt(1)->GetTimeSignature().numerator, 2);
         }},
        {"a metronome mark's tempo event", 0,
         [](LinkedWhole& w) {
             // The mark's linked MIDI event is reached from the score side. The cast gives null if
             // the peer is missing or of another class, and the assertion then ends this edit.
             auto* tempo = dynamic_cast<CMidiTempo*>(Metronome(w)->GetPeer());
             ASSERT_NE(tempo, nullptr);
             // 500000 microseconds a quarter are 120 quarters a minute. The mark counts dotted
             // quarters, each one and a half quarters long: 120 / 1.5 = 80.
             tempo->ChangeTempo(w.e.txn, 500000);
         },
         [](LinkedWhole& w) {
             std::int32_t unit = 0, dots = 0, bpm = 0;
             Metronome(w)->GetTempo(unit, dots, bpm);
             EXPECT_EQ(bpm, 80);  // a dotted quarter at 80 is a quarter at 120
         }},
        {"a metronome mark's tempo event moved into the next bar", 0,
         [](LinkedWhole& w) {
             auto* tempo = dynamic_cast<CMidiTempo*>(Metronome(w)->GetPeer());
             ASSERT_NE(tempo, nullptr);
             tempo->ChangeTime(w.e.txn, PianoPart(w)->GetSystemAt(1)->GetStartTick() + 120);
         },
         [](LinkedWhole& w) {
             // The mark must have left bar 0, not been copied: the first check wants none there,
             // the next one finds it in bar 1.
             EXPECT_EQ(Metronome(w), nullptr);
             auto* moved = w.e.Nth<CTempoMarkChunk>(w.e.M(w.e.Piano(), 1, 1));
             ASSERT_NE(moved, nullptr);
             EXPECT_NEAR(moved->GetTime(), 43008, 8);  // a quarter into the bar, to a position
         }},
        {"a metronome mark's tempo event deleted", 0,
         [](LinkedWhole& w) { dynamic_cast<CMidiTempo*>(Metronome(w)->GetPeer())->Delete(w.e.txn); },
         [](LinkedWhole& w) { EXPECT_EQ(Metronome(w), nullptr); }},
        {"the document's tempo event", 0,
         [](LinkedWhole& w) {
             ASSERT_NE(w.midi.GetTempoEvent(), nullptr);
             // 600000 microseconds make 100 quarters a minute, or 66.67 dotted quarters. The score
             // keeps whole numbers, so 66 is stored.
             w.midi.GetTempoEvent()->ChangeTempo(w.e.txn, 600000);
         },
         [](LinkedWhole& w) {
             std::int32_t unit = 0, dots = 0, bpm = 0;
             w.e.Score().GetDefaultTempo(unit, dots, bpm);
             EXPECT_EQ(unit, 4);
             EXPECT_EQ(dots, 1);
             EXPECT_EQ(bpm, 66);  // 100 quarters a minute: 66 dotted quarters
             // The event agrees with what the score could store, not with what was asked for: 66
             // dotted quarters are 66 * 1.5 = 99 quarters a minute, not 100.
             EXPECT_EQ(w.midi.GetTempoEvent()->GetBpm(), 99);
         }},
        {"a tempo event inserted is a hidden metronome mark", 44181,
         [](LinkedWhole& w) {
             // The new mark counts in quarters, so 60,000,000 / 400000 = 150 is stored without
             // rounding, and the event still reads exactly 400000.
             CMidiTempo* tempo = InsertTempoEvent(w.e.txn, RightMeasure(w, 1), 60, 400000);
             ASSERT_NE(tempo, nullptr);
             EXPECT_EQ(tempo->GetMicroseconds(), 400000);
         },
         [](LinkedWhole& w) {
             // The first measure of the bar that is no ossia staff's is the right hand's.
             auto* mark = w.e.Nth<CTempoMarkChunk>(w.e.M(w.e.Piano(), 1, 1));
             ASSERT_NE(mark, nullptr);
             EXPECT_TRUE(mark->IsFlagged());
             std::int32_t unit = 0, dots = 0, bpm = 0;
             mark->GetTempo(unit, dots, bpm);
             EXPECT_EQ(unit, 4);
             EXPECT_EQ(bpm, 150);
         }},
        {"a lyric event inserted is a syllable", 44181,
         [](LinkedWhole& w) {
             // The score keeps a syllable and its separator apart: the trailing space of "la "
             // becomes the separator and "la" the text. The event itself gives the two joined
             // again.
             CMidiLyricText* lyric = InsertLyricEvent(w.e.txn, RightMeasure(w, 2), 0, "la ");
             ASSERT_NE(lyric, nullptr);
             EXPECT_EQ(lyric->GetText(), "la ");
         },
         [](LinkedWhole& w) {
             CVerticalEventChunk* slice = w.e.Nth<CVerticalEventChunk>(w.e.M(w.e.Piano(), 1, 2));
             ASSERT_NE(slice, nullptr);
             EXPECT_EQ(slice->GetLyric(0).text, "la");
             EXPECT_EQ(slice->GetLyric(0).separator, ' ');
         }},
        {"a lyric event's text", 0,
         [](LinkedWhole& w) {
             auto* lyric = FirstEvent<CMidiLyricText>(RightTrack(w));
             ASSERT_NE(lyric, nullptr);
             // The new text brings no separator of its own. The syllable must still have its
             // hyphen afterwards, so only the text part may be replaced.
             lyric->ChangeText(w.e.txn, "Kee");
         },
         [](LinkedWhole& w) {
             EXPECT_EQ(w.e.Slice(0)->GetLyric(0).text, "Kee");
             EXPECT_EQ(w.e.Slice(0)->GetLyric(0).separator, '-');
         }},
        {"a number event inserted is a meta chunk", 44181,
         [](LinkedWhole& w) {
             EXPECT_NE(InsertMetaNumberEvent(w.e.txn, RightMeasure(w, 2), 30, 0x00, 7), nullptr);
         },
         [](LinkedWhole& w) {
             auto* chunk = w.e.Nth<CMetaEvChunk>(w.e.M(w.e.Piano(), 1, 2));
             ASSERT_NE(chunk, nullptr);
             // The number is stored in two bytes with the high one first, so 7 becomes 0, 7.
             EXPECT_EQ(chunk->GetValues().data, (std::vector<std::uint8_t>{0, 7}));
         }},
        {"an SMPTE offset inserted is a meta chunk", 44181,
         [](LinkedWhole& w) {
             EXPECT_NE(InsertSMPTEOffsetEvent(w.e.txn, RightMeasure(w, 2), 0, {1, 2, 3, 4, 5}), nullptr);
         },
         [](LinkedWhole& w) {
             auto* chunk = w.e.Nth<CMetaEvChunk>(w.e.M(w.e.Piano(), 1, 2));
             ASSERT_NE(chunk, nullptr);
             EXPECT_EQ(chunk->GetValues().data, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
         }},
        {"a note's voice: one head of a chord leaves for a chord of its own there", 0,
         [](LinkedWhole& w) {
             // The third head of a three-head chord. Its MIDI note is the head's peer, and the
             // change of voice has to split the chord, as the other two heads stay in voice 0.
             auto* note =
                 dynamic_cast<CMidiNote*>(w.e.Voice<CStemChunk>(w.e.Slice(0), 0)->GetNotes()[2]->GetPeer());
             ASSERT_NE(note, nullptr);
             note->ChangeVoice(w.e.txn, 3);
         },
         [](LinkedWhole& w) {
             EXPECT_EQ(w.e.Voice<CStemChunk>(w.e.Slice(0), 0)->GetNotes().size(), 2u);
             CStemChunk* own = w.e.Voice<CStemChunk>(w.e.Slice(0), 3);
             ASSERT_NE(own, nullptr);
             EXPECT_EQ(own->GetNotes().size(), 1u);
             // The new chord takes over the length of the one it left, a dotted value, so the note
             // that moved still lasts as long as before.
             EXPECT_EQ(own->GetDurationType(), 4);
             EXPECT_EQ(own->GetDots(), 1);
         }},
        {"a note's voice: the only head moves with its chord", 0,
         [](LinkedWhole& w) {
             // The chord in the bar's fourth slice has a single head, so nothing is left to split:
             // the chord itself goes from voice 0 to voice 2.
             CVerticalEventChunk* slice = w.e.Nth<CVerticalEventChunk>(w.e.M(w.e.Piano(), 1, 0), 3);
             auto* note = dynamic_cast<CMidiNote*>(w.e.Voice<CStemChunk>(slice, 0)->GetNotes()[0]->GetPeer());
             ASSERT_NE(note, nullptr);
             note->ChangeVoice(w.e.txn, 2);
         },
         [](LinkedWhole& w) {
             CVerticalEventChunk* slice = w.e.Nth<CVerticalEventChunk>(w.e.M(w.e.Piano(), 1, 0), 3);
             EXPECT_EQ(w.e.Voice<CStemChunk>(slice, 0), nullptr);
             CStemChunk* moved = w.e.Voice<CStemChunk>(slice, 2);
             ASSERT_NE(moved, nullptr);
             // The permanent voice is checked too, since finding the chord in slot 2 of the slice
             // doesn't show that the chord itself records the new voice.
             EXPECT_EQ(moved->GetPermanentVoice(), 2);
         }},
        {"a controller's voice", 0,
         [](LinkedWhole& w) {
             // A controller chunk can stand for several MIDI events; the first one is taken, and
             // changing its voice must change the chunk's.
             auto* control = dynamic_cast<CMidiControlEvent*>(
                 w.e.Nth<CControlEvChunk>(w.e.M(w.e.Piano(), 1, 1))->GetFirstMidiEvent());
             ASSERT_NE(control, nullptr);
             control->ChangeVoice(w.e.txn, 3);
         },
         [](LinkedWhole& w) {
             EXPECT_EQ(w.e.Nth<CControlEvChunk>(w.e.M(w.e.Piano(), 1, 1))->GetVoice(), 3);
         }},
    };
    // Each row on its own: a failed assertion ends its row only.
    for (const MidiSideEdit& row : table)
        [&] {
            SCOPED_TRACE(row.name);
            LinkedWhole w;
            const Bytes before = lytest::SaveScore(w.e.Score());
            const std::string treeBefore = miditest::Shape(w.midi);
            const std::size_t groups = w.e.undo.GetGroupCount();
            // Rows with a name must make their undo step themselves, and its name is checked
            // below. The others need a group around them, which is opened here.
            if (row.stepName == 0) {
                w.e.txn.Begin(1);
                row.edit(w);
                w.e.txn.End();
            } else {
                row.edit(w);
            }
            // Exactly one group more: an edit that made none, or split its MIDI and score changes
            // over two, would leave the undo below with a different state.
            ASSERT_EQ(w.e.undo.GetGroupCount(), groups + 1) << "one undo step";
            if (row.stepName != 0) EXPECT_EQ(w.e.undo.GetGroup(0)->GetNameId(), row.stepName);
            // Must come before the undo, and before the rebuild, which replaces the MIDI objects
            // the checks read.
            row.check(w);
            const Bytes after = lytest::SaveScore(w.e.Score());
            // Guards the row against an edit that changes the MIDI side alone: the saved score has
            // to differ too.
            EXPECT_NE(after, before);
            const std::string tree = miditest::Shape(w.midi);
            ASSERT_TRUE(w.e.undo.Undo());
            EXPECT_EQ(edited::Differences(before, lytest::SaveScore(w.e.Score())), "") << "undo";
            EXPECT_EQ(miditest::ShapeDifferences(treeBefore, miditest::Shape(w.midi)), "") << "after undo";
            ASSERT_TRUE(w.e.undo.Redo());
            EXPECT_EQ(edited::Differences(after, lytest::SaveScore(w.e.Score())), "") << "redo";
            EXPECT_EQ(miditest::ShapeDifferences(tree, miditest::Shape(w.midi)), "") << "after redo";
            // Last, as a fresh build replaces the kept tree.
            if (row.rebuilt)
                EXPECT_EQ(miditest::ShapeDifferences(w.Rebuilt(), tree), "")
                    << "the tree a fresh build makes";
        }();
}

// The score part is renamed without a transaction and without a rebuild, and the MIDI part must
// give the new name at once.
TEST(MidiTreeEdits, AScorePartsMidiPartTakesItsName) {
    LinkedWhole w;
    EXPECT_EQ(PianoPart(w)->GetName(), "Piano");
    w.e.Piano()->StoreName("Organ");
    EXPECT_EQ(PianoPart(w)->GetName(), "Organ");
}

}  // namespace midi_side
