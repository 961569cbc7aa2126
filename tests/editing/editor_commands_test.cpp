// The commands on the selected notes and measures, the Graphical Controller commands, and the
// click modes that take a tool from a symbol, hide or show a symbol and move a chord to the
// current voice.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "layout/bar_spacing.h"
#include "operations/edit_transaction.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "score/measure.h"
#include "score/system.h"
#include "symbols/beam.h"
#include "symbols/clef.h"
#include "symbols/guitar_chord.h"
#include "symbols/marks.h"
#include "symbols/note.h"
#include "symbols/signature_ops.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_marks.h"
#include "tests/editing/editor_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_commands_test {

using editortest::PaletteScope;

// The view's window: it keeps the commands it receives, with what the palette held then.
class CommandView : public editortest::RecordingView {
public:
    // The palette's values are copied when the command arrives. By the time a test looks, the
    // palette may hold something else, so the copy is what proves that a value was set before its
    // tool was chosen.
    struct Command {
        int id;
        bool posted;    // arrived after the editor's call returned
        bool quiet;     // the palette's option dialogs were kept shut (mode bit 0x4000)
        int numerator;  // the palette's custom time signature then
        int denominator;
        int restCount;
    };
    // The low word of wParam is the command id. POSTED is not worked out from the message but
    // copied from the view's own switch, which the test sets. TRUE reports the command as handled.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        commands.push_back({static_cast<int>(LOWORD(wParam)), posted,
                            (g_paletteSet.GetModeFlags() & MODE_RESTORING) != 0, CPaletteSet::s_timeNumerator,
                            CPaletteSet::s_timeDenominator, CPaletteSet::s_restCount});
        return TRUE;
    }
    // Ids of the commands with the given POSTED value, in the order they arrived, so a comparison
    // also checks their sequence.
    std::vector<int> Ids(bool postedOnes) const {
        std::vector<int> ids;
        for (const Command& c : commands)
            if (c.posted == postedOnes) ids.push_back(c.id);
        return ids;
    }
    // Grows until a test clears it; a test that clicks more than once has to empty it in between.
    std::vector<Command> commands;
    // Off while the editor's call runs and switched on before the message queue is pumped, so that
    // sent and posted commands can be told apart.
    bool posted = false;
};

struct CommandHost : editortest::RecordingHost {
    // Gives the real window when a test has set one, and otherwise the fixture's own view.
    CScrollZoomView* GetScrollView() override {
        if (window) return window;
        return &view;
    }
    // Borrowed: the test that sets it must also clear it before the window is destroyed.
    CommandView* window = nullptr;
};

// One treble staff of four 4/4 bars.
struct Music : editortest::EditedStaff<CommandHost, editortest::Editor> {
    // A chord of TYPE (4 a quarter) and DOTS at POSITION of bar BAR with heads on STEPS.
    CStemChunk* Chord(int bar, std::int32_t position, int type, int dots, std::vector<std::int32_t> steps,
                      bool grace = false) {
        // Slice and chord are attached directly, so building music leaves no undo step. Position
        // and grace flag are set before the slice joins its measure. Callers still have to lay the
        // score out afterwards.
        auto* slice = new CVerticalEventChunk(++doc.counter);
        slice->SetPosition(position);
        slice->SetGrace(grace);
        slice->AttachToMeasure(Measure(bar));
        auto* chord = new CStemChunk(++doc.counter, type, dots);
        chord->AttachToSlice(slice);
        for (std::int32_t step : steps) chord->CreateNote(++doc.counter, step);
        return chord;
    }
    // A change made without an undo step.
    void Quietly(const std::function<void(CEditTransaction&)>& change) {
        // The null stands where an undo list would go, so changes made here do not count in
        // Steps() and a command under test is still step 0.
        CEditTransaction quiet(&doc, nullptr, &doc.counter);
        ly::EditScope scope(quiet, 0);
        change(quiet);
    }
    // The first hit rectangle of CHUNK on the first row.
    HitRect* AnyHitOf(const CChunk* chunk) {
        // Draws first, then looks the chunk's own indices up in the pool of the first row. The
        // check of r->chunk drops an index whose pool entry belongs to another chunk.
        Draw();
        for (std::int32_t index : chunk->GetHitRects())
            if (HitRect* r = Row()->GetHitPool()->Get(index); r && r->chunk == chunk) return r;
        return nullptr;
    }
    // Index 0 is the oldest step, so a test can name the first step as well as the last one.
    std::int32_t StepName(std::size_t index) const { return undoable.undo.GetGroup(index)->GetNameId(); }
};

// One unit is one staff step, so G4 lies two above E4, B4 four and D5 six.
constexpr std::int32_t kG4 = 0x88002, kB4 = 0x88004, kD5 = 0x88006, kE4 = 0x88000;

// ---- one undo step back to the file

struct StepCase {
    // Put into the trace of the loop, so a failure tells which command it belongs to.
    const char* what;
    // The name id expected on the one step that the command records.
    std::int32_t nameId;
    // Builds and selects what the command works on.
    std::function<void(Music&)> prepare;
    // Runs the command itself; the byte checks around it cover this call and not the preparation.
    std::function<void(Music&)> run;
};

TEST(EditorCommands, EachCommandIsOneNamedUndoStepBackToTheFile) {
    // Each row prepares something that its command really has to change: the byte check after the
    // run fails for a command that finds nothing to do.
    const StepCase cases[] = {
        {"beam notes", 44016,
         [](Music& s) {
             s.Chord(0, 0x400, 5, 0, {kG4})->Select();
             s.Chord(0, 0x1400, 5, 0, {kB4})->Select();
         },
         [](Music& s) { s.editor.BeamSelectedNotes(); }},
        {"flip stems", 44092, [](Music& s) { s.Chord(0, 0x400, 4, 0, {kG4})->Select(); },
         [](Music& s) { EXPECT_TRUE(s.editor.FlipSelectedStems()); }},
        {"split voices", 44099,
         [](Music& s) {
             s.Chord(0, 0x400, 4, 0, {kE4, kG4})->Select();
         },
         [](Music& s) { s.editor.SplitSelectedVoices(); }},
        {"vertical alignment", 44136,
         [](Music& s) {
             s.Chord(0, 0x400, 4, 0, {kG4})->Select();
             s.Chord(0, 0x1400, 4, 0, {kE4})->Select();
         },
         [](Music& s) { s.editor.AlignSelectedStems(); }},
        {"swap stems", 44155,
         [](Music& s) {
             // Two chords of different pitch in one slice, so that there is a pair of stems to
             // swap.
             CStemChunk* upper = s.Chord(0, 0x400, 4, 0, {kD5});
             auto* lower = new CStemChunk(++s.doc.counter, 4, 0);
             lower->AttachToSlice(upper->GetSlice());
             lower->CreateNote(++s.doc.counter, kE4);
             upper->Select();
             lower->Select();
         },
         [](Music& s) { s.editor.SwapSelectedStems(); }},
        {"half-beam direction", 44197, [](Music& s) { s.Chord(0, 0x400, 6, 0, {kG4})->Select(); },
         [](Music& s) { s.editor.FlipHalfBeams(); }},
        {"delete articulations", 44199,
         [](Music& s) {
             CStemChunk* chord = s.Chord(0, 0x400, 4, 0, {kG4});
             // The articulation is added without a step, so the only step counted later is its
             // deletion.
             s.Quietly([&](CEditTransaction& t) { chord->ChangeArticulation(t, 1, true); });
             chord->Select();
         },
         [](Music& s) { s.editor.DeleteSelectedArticulations(); }},
        {"auto beams", 44194,
         [](Music& s) {
             s.Chord(0, 0x400, 5, 0, {kG4});
             s.Chord(0, 0x1400, 5, 0, {kB4});
             // This command works on selected measures and not on selected notes, so the bar is
             // selected as a whole.
             s.Measure(0)->SetWholeSelected();
         },
         [](Music& s) { s.editor.ApplyAutoBeaming(); }},
        {"auto space", 44195,
         [](Music& s) {
             // The two quarters stand close together, 0x200 apart, which leaves the spacing
             // something to move.
             s.Chord(0, 0x300, 4, 0, {kG4});
             s.Chord(0, 0x500, 4, 0, {kB4});
             s.Measure(0)->SetWholeSelected();
         },
         [](Music& s) {
             // The spacing service is installed for the length of this call only and goes when the
             // lambda ends.
             ly::ScopedService<ly::BarSpacingService> spacing{&ly::SpaceBar};
             s.editor.ApplyAutoSpacing();
         }},
        {"shape and position", 44090, [](Music& s) { s.Chord(0, 0x400, 4, 0, {kG4})->Select(); },
         [](Music& s) { s.editor.EditSelectedShapes(1, 0); }},
        {"reset velocity", 44130,
         [](Music& s) {
             CStemChunk* chord = s.Chord(0, 0x400, 4, 0, {kG4});
             // A velocity set by hand before the command, so that the reset has a value to take
             // back.
             s.Quietly([&](CEditTransaction& t) { chord->GetSlice()->SetVelocity(t, 40); });
         },
         [](Music& s) { s.editor.ResetVelocity(); }},
        {"reset tempo", 63503,
         [](Music& s) {
             // The mark stands in bar 1 so that the tempo reset has a mark to work on.
             auto* mark = new CTempoMarkChunk(++s.doc.counter);
             mark->SetPosition(0x1000);
             mark->AttachToMeasure(s.Measure(1));
         },
         [](Music& s) { s.editor.ResetTempo(); }},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Set up before the command runs, so that a message box would be recorded here; the check
        // below expects none.
        ly::ScriptedInteractions script;
        Music s;
        c.prepare(s);
        // Laid out after the preparation and before the bytes are taken, so that changes of the
        // layout are not mistaken for the command's own.
        s.Relayout();
        lytest::UndoBytes bytes(s.score);
        c.run(s);
        ASSERT_TRUE(bytes.Edited());
        EXPECT_TRUE(script.Records("MessageBox").empty());
        // Asserted before StepName(0), which needs a first step to read.
        ASSERT_EQ(s.Steps(), 1u);
        EXPECT_EQ(s.StepName(0), c.nameId);
        ASSERT_TRUE(s.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        ASSERT_TRUE(s.undoable.undo.Redo());
        EXPECT_TRUE(bytes.Redone());
    }
}

TEST(EditorCommands, FlipStemWithoutSelectedStemsSaysSoAndChangesNothing) {
    Music s;
    s.Chord(0, 0x400, 4, 0, {kG4});
    s.Relayout();
    // The bytes are saved by hand here, and an empty difference afterwards means that the file is
    // unchanged.
    const lytest::FileBytes before = lytest::SaveScore(s.score);
    // The result tells the caller that no stem was selected; no step may be left either.
    EXPECT_FALSE(s.editor.FlipSelectedStems());
    EXPECT_EQ(lytest::Differences(before, lytest::SaveScore(s.score)), "");
    EXPECT_EQ(s.Steps(), 0u);
}

TEST(EditorCommands, AutoBeamingAndSpacingWithoutSelectedMeasuresAskForThemAndRecordNothing) {
    const std::function<void(CScoreEditor&)> commands[] = {[](CScoreEditor& e) { e.ApplyAutoBeaming(); },
                                                           [](CScoreEditor& e) { e.ApplyAutoSpacing(); }};
    for (const auto& command : commands) {
        ly::ScriptedInteractions script;
        // One answer is queued for the box that each command is expected to open.
        script.QueueMessageBox(IDOK);
        Music s;
        s.Chord(0, 0x400, 5, 0, {kG4});
        s.Relayout();
        command(s.editor);
        const auto boxes = script.Records("MessageBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Please select measures first.");
        // MB_TYPEMASK keeps the button bits alone, so an icon flag in the type does not matter
        // here.
        EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OK);
        EXPECT_EQ(s.Steps(), 0u);
    }
}

// One selected stem takes the default length of seven steps; several reach one tip per direction.
TEST(EditorCommands, VerticalAlignmentGivesOneStemItsLengthAndSeveralOneTip) {
    {
        Music s;
        CStemChunk* chord = s.Chord(0, 0x400, 4, 0, {kG4});
        // An odd length first, so that the command has to bring the stem back to seven steps of
        // 256 units, 1792.
        s.Quietly([&](CEditTransaction& t) { chord->ChangeStemHeight(t, 1000); });
        chord->Select();
        s.Relayout();
        s.editor.AlignSelectedStems();
        EXPECT_EQ(chord->GetOwnStemLength(), 1792);
    }
    Music s;
    CStemChunk* low = s.Chord(0, 0x400, 4, 0, {kE4});  // up, tip at E4 + 7 steps
    CStemChunk* high = s.Chord(0, 0x1400, 4, 0, {kG4});
    CStemChunk* down = s.Chord(0, 0x2400, 4, 0, {kD5});
    // A negative length points the stem down. This one is the only down stem, so it must not be
    // drawn to the tip that the two up stems share.
    s.Quietly([&](CEditTransaction& t) { down->ChangeStemHeight(t, -1792); });
    for (CStemChunk* chord : {low, high, down}) chord->Select();
    s.Relayout();
    s.editor.AlignSelectedStems();
    // Both up stems end two steps above G4 + 7: at the higher tip.
    EXPECT_EQ(low->GetOwnStemLength(), 1792 + 2 * 256);
    // The G4 stem already reaches the highest tip and keeps its seven steps; the E4 stem two steps
    // lower has to grow to meet it.
    EXPECT_EQ(high->GetOwnStemLength(), 1792);
    EXPECT_EQ(down->GetOwnStemLength(), -1792);
}

// ---- Graphical Controller

// In a measure with slice velocities 40 and 120 (middle 80) each moves FACTOR of the way to the
// middle, rounded: v + trunc(factor x (80 - v) + 0.5).
TEST(EditorCommands, NormalizeVelocityMovesEachSliceTowardsTheMiddleByTheFactor) {
    struct Case {
        double factor;
        int soft, loud;
    };
    // For 0.6 the soft slice gets 40 + trunc(24.5) = 64 and the loud one 120 + trunc(-23.5) = 97.
    // For 0.2 it is 40 + trunc(8.5) = 48 and 120 + trunc(-7.5) = 113. Truncation goes towards
    // zero, so the two moves differ by one.
    const Case cases[] = {{0.6, 64, 97}, {0.2, 48, 113}};
    for (const Case& c : cases) {
        Music s;
        CStemChunk* soft = s.Chord(0, 0x400, 4, 0, {kG4});
        CStemChunk* loud = s.Chord(0, 0x2400, 4, 0, {kB4});
        s.Quietly([&](CEditTransaction& t) {
            soft->GetSlice()->SetVelocity(t, 40);
            loud->GetSlice()->SetVelocity(t, 120);
        });
        s.Relayout();
        // Emptied after the setup, so the sum below counts the updates of the command alone.
        s.host.hints.clear();
        s.host.damaged.clear();
        s.editor.NormalizeVelocity(c.factor);
        EXPECT_EQ(soft->GetSlice()->GetAverageVelocity(), c.soft) << c.factor;
        EXPECT_EQ(loud->GetSlice()->GetAverageVelocity(), c.loud) << c.factor;
        // One update in total, whether it comes as a hint or as a damaged area.
        EXPECT_EQ(s.host.hints.size() + s.host.damaged.size(), 1u);
        EXPECT_EQ(s.StepName(0), 44130);
    }
}

// Tempo marks of 60 and 160 (middle 110) at 20 %: 70 and 151; the cursor synchronises again at
// the next entry.
TEST(EditorCommands, NormalizeTempoScalesTheMarksAndForcesACursorResync) {
    Music s;
    // Two marks in one measure, since the middle is taken between the lowest and the highest
    // tempo.
    CTempoMarkChunk* marks[2] = {new CTempoMarkChunk(++s.doc.counter), new CTempoMarkChunk(++s.doc.counter)};
    marks[0]->SetTempo(4, 0, 60, true);
    marks[1]->SetTempo(4, 0, 160, true);
    marks[0]->SetPosition(0x400);
    marks[1]->SetPosition(0x4000);
    for (CTempoMarkChunk* mark : marks) mark->AttachToMeasure(s.Measure(0));
    s.Relayout();
    // The stamp is brought to a value other than 0 first; without that, the 0 at the end would
    // prove nothing.
    ASSERT_TRUE(s.editor.CheckLayoutStamp());
    ASSERT_NE(s.editor.GetLayoutStamp(), 0u);
    s.editor.NormalizeTempo(0.2);
    std::int32_t unit = 0, dots = 0, bpm = 0;
    marks[0]->GetTempo(unit, dots, bpm);
    // 60 + trunc(0.2 x 50 + 0.5) is 60 + 10 = 70. The upper mark gets 160 + trunc(-10 + 0.5) = 160
    // - 9 = 151.
    EXPECT_EQ(bpm, 70);
    marks[1]->GetTempo(unit, dots, bpm);
    EXPECT_EQ(bpm, 151);
    EXPECT_EQ(s.StepName(0), 63503);
    // A stamp of 0 stands for no valid layout, which is what makes the cursor synchronise again.
    EXPECT_EQ(s.editor.GetLayoutStamp(), 0u);
}

// The bar holds one chord with its initial velocity and no tempo mark. There is nothing to reset,
// and a single slice already lies at its own middle, so neither a step nor an update may come out.
TEST(EditorCommands, ControllerCommandsThatChangeNothingUpdateNoView) {
    Music s;
    s.Chord(0, 0x400, 4, 0, {kG4});
    s.Relayout();
    s.host.hints.clear();
    s.host.damaged.clear();
    s.editor.ResetVelocity();
    s.editor.ResetTempo();
    s.editor.NormalizeVelocity(0.4);
    EXPECT_TRUE(s.host.hints.empty());
    EXPECT_TRUE(s.host.damaged.empty());
    EXPECT_EQ(s.Steps(), 0u);
}

// ---- Ctrl-click: the tool of a symbol

class PickTool : public ::testing::Test {
protected:
    // The commands travel as window messages, so this fixture needs real windows: a popup as the
    // parent and the recording view as its child. The palette's three values are saved in the
    // order rest count, numerator, denominator.
    void SetUp() override {
        ASSERT_TRUE(
            top.CreateEx(0, nullptr, "View", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr));
        view = new CommandView;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &top, 1));
        // From here on the host hands out this window instead of the fixture's plain view, so the
        // commands reach it.
        s.host.window = view;
        saved = {CPaletteSet::s_restCount, CPaletteSet::s_timeNumerator, CPaletteSet::s_timeDenominator};
    }
    void TearDown() override {
        // Cleared before the windows go, so that the host cannot hand out a destroyed view.
        s.host.window = nullptr;
        top.DestroyWindow();
        // The indices follow the order in which SetUp saved the values. They are static and would
        // otherwise carry over into later tests.
        CPaletteSet::s_restCount = saved[0];
        CPaletteSet::s_timeNumerator = saved[1];
        CPaletteSet::s_timeDenominator = saved[2];
    }
    // A Ctrl-click with HIT under the mouse at POINT; the posted commands arrive afterwards.
    void CtrlClick(HitRect* hit, const ScaledSize& point) {
        // The hover is set by hand, so a test can pass any rectangle, or null for a click on no
        // symbol.
        s.editor.SetHover(hit);
        s.editor.PickToolFromSymbol(point);
        // The restoring bit may be set only while the tool is being chosen; here, after the call,
        // it must be off again.
        EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_RESTORING, 0u);
        // Switched before pumping: what arrived up to now was sent during the call, and what the
        // pump delivers was posted.
        view->posted = true;
        ly::PumpMessages();
    }

    CWnd top;
    CommandView* view = nullptr;
    Music s;
    PaletteScope palette{MODE_INSERT};
    std::vector<std::uint16_t> saved;
};

// A dotted eighth that starts a beam: its duration tool, then the Right Beam and dot tools; a
// grace chord adds the grace-note tool between them.
TEST_F(PickTool, AChordGivesItsDurationToolThenItsBeamGraceAndDotTools) {
    struct Case {
        bool grace;
        std::vector<int> posted;
    };
    // 16410 is Right Beam and 16432 the dot tool. The grace chord puts 16413 between them, so the
    // order of the posted ids is checked too.
    const Case cases[] = {{false, {16410, 16432}}, {true, {16410, 16413, 16432}}};
    std::int32_t at = 0x400;
    for (const Case& c : cases) {
        CStemChunk* first = s.Chord(c.grace ? 1 : 0, at, 5, 1, {kG4}, c.grace);
        CStemChunk* second = s.Chord(c.grace ? 1 : 0, at + 0x1000, 6, 0, {kB4}, c.grace);
        // Beaming works on the selection, so both chords are selected for it and released again
        // before the click.
        first->Select();
        second->Select();
        s.Quietly([&](CEditTransaction& t) { s.part->BeamSelectedNotes(t); });
        first->Deselect();
        second->Deselect();
        // Makes sure that the beam exists; without it the missing Right Beam command would look
        // like a fault of the picking.
        ASSERT_EQ(second->GetBeam(), first->GetBeam());
        s.Relayout();
        // Checks another tool beforehand, so that the test can see it unchecked after the click.
        PaletteScope::Check(16403);
        // Both cases share the fixture's view, so the commands and the switch of the first have to
        // be reset.
        view->commands.clear();
        view->posted = false;
        CtrlClick(s.HitOf(first), s.At(0));
        // The duration tool arrives during the call and the companions afterwards, so they meet a
        // palette where the note tool is already chosen.
        EXPECT_EQ(view->Ids(false), std::vector<int>{16404}) << c.grace;
        EXPECT_EQ(view->Ids(true), c.posted) << c.grace;
        ASSERT_FALSE(view->commands.empty());
        // The tool was chosen while the restoring bit was on, which keeps the option dialogs shut.
        EXPECT_TRUE(view->commands[0].quiet);
        // Every tool was unchecked first.
        EXPECT_EQ(g_paletteSet.GetToolState(16403) & TOOL_CHECKED, 0);
        at += 0x2000;
    }
}

// The mark zone below a dotted beamed eighth with a staccato there gives the staccato's tool
// alone.
TEST_F(PickTool, AChordsMarkGivesTheMarksToolWithoutCompanions) {
    CStemChunk* first = s.Chord(0, 0x400, 5, 1, {kG4});
    CStemChunk* second = s.Chord(0, 0x1400, 6, 0, {kB4});
    first->Select();
    second->Select();
    s.Quietly([&](CEditTransaction& t) {
        s.part->BeamSelectedNotes(t);
        first->ChangeArticulation(t, 1, false);
    });
    first->Deselect();
    second->Deselect();
    s.Relayout();
    // Made by hand and not taken from a drawing: only the chunk and word1 are set, and the other
    // fields keep their initial values.
    HitRect zone;
    zone.chunk = first;
    zone.word1 = 0x400;
    CtrlClick(&zone, s.At(0));
    EXPECT_EQ(view->Ids(false), std::vector<int>{16434});
    // The chord is both beamed and dotted, so an empty list shows that its companions are left out
    // on purpose when a mark was hit.
    EXPECT_TRUE(view->Ids(true).empty());
}

// A guitar chord's record becomes the guitar-chord tool's chord once the tool is chosen.
TEST_F(PickTool, AGuitarChordGivesItsToolAndItsChord) {
    auto* guitar = new CGuitarChordChunk(++s.doc.counter);
    guitar->SetPosition(0x1000);
    guitar->AttachToMeasure(s.Measure(1));
    guitar->SetChord(3, 0, "min", "7", "");
    guitar->SetStringFret(2, 3, CGuitarChunkData::kMarkPlayed);
    s.Relayout();
    // Hides the fixture's member of the same name. TearDown does not cover the current chord, so
    // it is put back at the end of this test.
    const CGuitarChunkData saved = CPaletteSet::s_currentChord;
    // Cleared first, so that the match below can only come from the click.
    CPaletteSet::s_currentChord.Clear();
    CtrlClick(s.AnyHitOf(guitar), s.At(0));
    EXPECT_EQ(view->Ids(false), std::vector<int>{16531});
    EXPECT_TRUE(CPaletteSet::s_currentChord == guitar->GetRecord());
    CPaletteSet::s_currentChord = saved;
}

// A custom 7/8 becomes the palette's custom time signature before its tool is chosen.
TEST_F(PickTool, ACustomTimeSignatureGivesItsValuesBeforeItsTool) {
    auto* time = dynamic_cast<CTimeSignatureChunk*>(s.Bar(0)->GetTimeSignatureChunk());
    ASSERT_NE(time, nullptr);
    time->Set(7, 8, true);
    s.Relayout();
    // A value other than 7/8 beforehand, so that the numbers seen by the view must have come from
    // the picked signature.
    CPaletteSet::s_timeNumerator = 4;
    CPaletteSet::s_timeDenominator = 4;
    CtrlClick(s.AnyHitOf(time), s.At(0));
    ASSERT_EQ(view->commands.size(), 1u);
    EXPECT_EQ(view->commands[0].id, 16497);
    EXPECT_FALSE(view->commands[0].posted);
    EXPECT_TRUE(view->commands[0].quiet);
    // Taken from the copy made when the command arrived. It shows that the values were set before
    // the tool was chosen; a look at the palette now could not show that order.
    EXPECT_EQ(view->commands[0].numerator, 7);
    EXPECT_EQ(view->commands[0].denominator, 8);
}

// No symbol under the mouse: a bar of a 12-bar rest sets the count and chooses the rest tool; a
// bar repeating the one before posts Repeat Last Measure; an ordinary bar sends nothing.
TEST_F(PickTool, AnEmptyClickInAMultiRestOrRepeatBarTakesItsTool) {
    s.Bar(1)->SetMultiRestCount(12);
    s.Measure(2)->SetRepeatLast(true);
    s.Relayout();
    // Differs from the 12 of the bar, so the count in the command must have come from the click.
    CPaletteSet::s_restCount = 2;
    // Without a rectangle under the mouse the point decides: the bar it lies in gives the tool.
    CtrlClick(nullptr, s.At(s.BarMiddle(1)));
    ASSERT_EQ(view->commands.size(), 1u);
    EXPECT_EQ(view->commands[0].id, 16431);
    EXPECT_FALSE(view->commands[0].posted);
    EXPECT_EQ(view->commands[0].restCount, 12);

    view->commands.clear();
    view->posted = false;
    CtrlClick(nullptr, s.At(s.BarMiddle(2)));
    // This tool is posted and not sent during the call, unlike the multi-bar rest before it.
    EXPECT_EQ(view->Ids(true), std::vector<int>{16473});
    EXPECT_TRUE(view->Ids(false).empty());

    view->commands.clear();
    view->posted = false;
    CtrlClick(nullptr, s.At(s.BarMiddle(3)));
    // Bar 3 has neither a rest count nor the repeat flag, so nothing may arrive by either way.
    EXPECT_TRUE(view->commands.empty());
}

// ---- hidden symbols

// Insert and hidden-symbols mode without a tool: a click on a chord's head hides the whole chord
// and a second shows it; each is one "Change chunk visibility" step.
TEST(EditorHiddenSymbols, AClickOnANoteHeadHidesAndShowsItsChord) {
    PaletteScope palette(MODE_INSERT | MODE_HIDDEN_SYMBOLS);
    Music s;
    // Two heads, of which only the first is clicked, so the check on each note shows that the
    // whole chord follows.
    CStemChunk* chord = s.Chord(1, 0x400, 4, 0, {kG4, kD5});
    s.Relayout();
    HitRect* head = nullptr;
    // Runs through to the end and so keeps the last matching rectangle, where AnyHitOf returns the
    // first.
    for (std::int32_t index : chord->GetNotes()[0]->GetHitRects())
        if (HitRect* r = s.Row()->GetHitPool()->Get(index); r && r->chunk == chord->GetNotes()[0]) head = r;
    ASSERT_NE(head, nullptr);
    const ScaledSize point = s.At((head->left + head->right) / 2, kG4);
    for (const bool hidden : {true, false}) {
        // Drawn again on each pass, since the first toggle changes the chord and the second must
        // find its rectangle in the new drawing.
        s.Draw();
        s.editor.TrackPoint(point, false, 0);
        ASSERT_NE(s.editor.GetHover(), nullptr);
        s.editor.ToggleSymbolHidden(s.editor.GetHover());
        EXPECT_EQ(chord->IsFlagged(), hidden);
        for (CNoteChunk* note : chord->GetNotes()) EXPECT_EQ(note->IsFlagged(), hidden);
    }
    // Hiding and showing are recorded apart, so each can be undone by itself.
    ASSERT_EQ(s.Steps(), 2u);
    EXPECT_EQ(s.StepName(0), 44115);
    EXPECT_EQ(s.StepName(1), 44115);
}

// A key signature goes through its own visibility operation, in one step back to the file.
TEST(EditorHiddenSymbols, AKeySignatureUsesItsOwnVisibilityOperation) {
    PaletteScope palette(MODE_INSERT | MODE_HIDDEN_SYMBOLS);
    Music s;
    // The signature is added by hand, so the links between the signatures of the staff and of the
    // other staves are rebuilt before the score is laid out.
    auto* key = new CKeySignatureChunk(++s.doc.counter);
    key->AddMeasure(s.Measure(0));
    key->Set(2, CKeySignatureChunk::kSharps, false);
    s.Staff(0)->RelinkKeySignatures();
    s.grid->RelinkAllStaves();
    s.Relayout();
    lytest::UndoBytes bytes(s.score);
    s.editor.ToggleSymbolHidden(s.AnyHitOf(key));
    EXPECT_TRUE(key->IsFlagged());
    ASSERT_TRUE(bytes.Edited());
    ASSERT_EQ(s.Steps(), 1u);
    const CMultiOperation* step = s.undoable.undo.GetGroup(0);
    EXPECT_EQ(step->GetNameId(), 44115);
    // The step may hold one member only, and it must be the key signature's own operation rather
    // than a general change of the flag.
    ASSERT_EQ(step->GetCount(), 1u);
    EXPECT_NE(dynamic_cast<const COpHideKeySignature*>(step->GetMembers().front().get()), nullptr);
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

// Marks that hidden-symbols mode inserts hidden can be shown again, and hidden again.
TEST(EditorHiddenSymbols, BreathRehearsalAndTempoMarksToggleToo) {
    // The marks are built by functions, because each needs the counter of the score made for its
    // own case.
    const std::function<CMeasureChunk*(Music&)> makers[] = {
        [](Music& s) -> CMeasureChunk* { return new CBreathChunk(++s.doc.counter); },
        [](Music& s) -> CMeasureChunk* { return new CRehearsalChunk(++s.doc.counter, 0); },
        [](Music& s) -> CMeasureChunk* { return new CTempoMarkChunk(++s.doc.counter); },
    };
    for (const auto& make : makers) {
        PaletteScope palette(MODE_INSERT | MODE_HIDDEN_SYMBOLS);
        Music s;
        CMeasureChunk* mark = make(s);
        mark->SetPosition(0x1000);
        mark->AttachToMeasure(s.Measure(1));
        s.Relayout();
        SCOPED_TRACE(mark->GetTypeTag());
        HitRect* hit = s.AnyHitOf(mark);
        ASSERT_NE(hit, nullptr);
        s.editor.ToggleSymbolHidden(hit);
        EXPECT_TRUE(mark->IsFlagged());
        // The rectangle is looked up anew for the second toggle, because AnyHitOf draws again and
        // the first one may no longer be valid.
        s.editor.ToggleSymbolHidden(s.AnyHitOf(mark));
        EXPECT_FALSE(mark->IsFlagged());
        ASSERT_EQ(s.Steps(), 2u);
        EXPECT_EQ(s.StepName(1), 44115);
    }
}

TEST(EditorHiddenSymbols, NothingWhenTheHitRefusesTheModeOrInTheFullPageView) {
    Music s;
    CStemChunk* chord = s.Chord(1, 0x400, 4, 0, {kG4});
    s.Relayout();
    {
        // Each block sets up one ground for refusal by itself: here the mode bit is off, in the
        // next it is on but the host reports the full-page view.
        PaletteScope palette(MODE_INSERT);  // the hidden-symbols bit off
        s.editor.ToggleSymbolHidden(s.HitOf(chord));
    }
    {
        PaletteScope palette(MODE_INSERT | MODE_HIDDEN_SYMBOLS);
        s.host.fullPage = true;
        s.editor.ToggleSymbolHidden(s.HitOf(chord));
        s.host.fullPage = false;
    }
    // Checked after both attempts; two toggles that cancelled each other out would still show in
    // the step count below.
    EXPECT_FALSE(chord->IsFlagged());
    EXPECT_EQ(s.Steps(), 0u);
}

// ---- voice mode

TEST(EditorVoiceMode, AChordGoesToTheSlotOfTheCurrentVoiceInOneStep) {
    PaletteScope palette(MODE_VOICE);
    Music s;
    CStemChunk* chord = s.Chord(0, 0x400, 4, 0, {kG4});
    s.Relayout();
    ASSERT_EQ(chord->GetSlotIndex(), 0);
    lytest::UndoBytes bytes(s.score);
    // Voices count from 1 and slots from 0, so voice 3 is expected in slot 2.
    s.editor.SetCurrentVoice(3);
    s.editor.SetHover(s.HitOf(chord));
    // The chord comes from the hover set before, so the point need not lie on it.
    s.editor.ChangeSymbolVoice(s.At(0));
    EXPECT_EQ(chord->GetSlotIndex(), 2);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_EQ(s.Steps(), 1u);
    EXPECT_EQ(s.StepName(0), 44095);
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    // The chord object survives the undo and is back in its first slot.
    EXPECT_EQ(chord->GetSlotIndex(), 0);
}

TEST(EditorVoiceMode, AClefLeavesNoStep) {
    PaletteScope palette(MODE_VOICE);
    Music s;
    // The clef at the start of the bar belongs to no voice, so the command that moves a chord has
    // nothing to move here.
    CChunk* clef = s.Measure(0)->GetStartClef();
    ASSERT_NE(clef, nullptr);
    const lytest::FileBytes before = lytest::SaveScore(s.score);
    s.editor.SetCurrentVoice(3);
    s.editor.SetHover(s.AnyHitOf(clef));
    s.editor.ChangeSymbolVoice(s.At(0));
    EXPECT_EQ(s.Steps(), 0u);
    // The step count alone would miss a change made without a step, so the saved files are
    // compared as well.
    EXPECT_EQ(lytest::Differences(before, lytest::SaveScore(s.score)), "");
}

}  // namespace editor_commands_test
