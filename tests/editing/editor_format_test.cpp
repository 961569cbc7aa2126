// The score-wide dialogs of the editor: Format Score and Unify Score as progress jobs, the
// header, bracketing, the drum set, the Spacing dialog's tables and Page Setup.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/score_editor.h"
#include "layout/bar_spacing.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/interaction.h"
#include "score/drum_set.h"
#include "score/layout_seams.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/staff_groups.h"
#include "score/system.h"
#include "score/textstyle.h"
#include "symbols/clef.h"
#include "symbols/signatures.h"
#include "tests/editing/editor_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_format_test {

using Host = ly::IScoreEditorHost;

// The view answers the dialogs with scripted functions and records what it was asked, and when
// the document's busy flag changed (with the number of progress jobs run by then).
struct FormatHost : editortest::RecordingHost {
    // Each entry carries the number of Progress records at that moment, so "busy after 0 jobs"
    // followed by "free after 1 jobs" shows that the one job fell between the two flag changes.
    // Without a script the count is 0.
    void SetDocumentBusy(bool busy) override {
        const std::size_t jobs = script ? script->Records("Progress").size() : 0;
        calls.push_back(std::string(busy ? "busy" : "free") + " after " + std::to_string(jobs) + " jobs");
    }
    // Goes into the same list as the busy changes, so a test that compares the whole list also
    // checks that the command neither changed the busy flag nor asked for this more than once.
    void PrepareScoreLayout() override { calls.push_back("layout"); }
    bool RunFormatScoreDialog(FormatScoreRequest& request) override {
        // The request is copied before the scripted function edits it, so the list keeps what the
        // editor offered, not what the dialog answered. The unify and header dialogs below do the
        // same. An empty function counts as cancel.
        formatAsked.push_back(request);
        return format ? format(request) : false;
    }
    bool RunUnifyScoreDialog(UnifyScoreRequest& request) override {
        unifyAsked.push_back(request);
        return unify ? unify(request) : false;
    }
    bool RunHeaderDialog(HeaderRequest& request) override {
        headerAsked.push_back(request);
        return header ? header(request) : false;
    }
    bool RunBracketDialog(StaffBracketList& groups) override { return brackets ? brackets(groups) : false; }
    bool RunDrumSetDialog(ScoreDrumSet& drums) override { return drumSet ? drumSet(drums) : false; }
    // Answers with a number where the other dialogs answer with a bool. Without a scripted
    // function it gives 2, which the editor takes as cancel.
    int RunPageSetupDialog(PageSetupRequest& request) override { return pageSetup ? pageSetup(request) : 2; }

    // Not owned. Staff points it at its own script member, and until then SetDocumentBusy counts
    // no jobs.
    ly::ScriptedInteractions* script = nullptr;
    std::vector<std::string> calls;
    std::vector<FormatScoreRequest> formatAsked;
    std::vector<UnifyScoreRequest> unifyAsked;
    std::vector<HeaderRequest> headerAsked;
    std::function<bool(FormatScoreRequest&)> format;
    std::function<bool(UnifyScoreRequest&)> unify;
    std::function<bool(HeaderRequest&)> header;
    std::function<bool(StaffBracketList&)> brackets;
    std::function<bool(ScoreDrumSet&)> drumSet;
    std::function<int(PageSetupRequest&)> pageSetup;
};

// The program preferences these commands read and write, held in memory.
struct Preferences {
    // Item 48 picks the display unit of the lengths: 0 gives inches and 1 gives centimetres. Item
    // 530 is the launch preference, which the Unify Score dialog shows inverted. Both are added
    // right after the preference set is made, before the setting set.
    explicit Preferences(int pageUnits = 0, bool launchUnify = true) {
        owner.NewPreferenceSet();
        owner.AddIntItem(48, false, pageUnits);
        owner.AddBoolItem(530, false, launchUnify);
        owner.NewSettingSet();
    }
    IPropertiesOwner owner;
    // Declared after the owner, so it is destroyed first and the service is given up while the
    // owner still exists. Tests create Preferences before Staff for the same reason: the settings
    // then outlive the editor that reads them.
    ly::ScopedService<ly::ProgramSettingsService> scope{&owner};
};

// One treble staff of BARS 4/4 bars with the editor on its first row.
struct Staff : editortest::EditedStaff<FormatHost, editortest::Editor> {
    // The base constructor has already laid out the staff once, before the script was connected.
    // The second layout in Sync is the one that puts the cursor on the first row.
    explicit Staff(int bars = 6) : EditedStaff(bars) {
        host.script = &script;
        Sync();
    }
    // Call this after changing music or bar measures directly and before running a command.
    // Relayout paginates again, and SetIndexes also sets the layout stamp to 0, so SyncCursor has
    // to find the page, line and row anew. The command then reads its current line from the fresh
    // layout.
    void Sync() {
        Relayout();
        editor.SetIndexes(0, 0, 0);
        EXPECT_TRUE(editor.SyncCursor());
    }
    CStaff* Staff0() const { return grid->GetStaff(0); }
    // Attaches the clef directly, without an undo step, so the step counts in the tests hold
    // nothing but the command's own work. The staves are relinked because the chunk was added
    // behind the grid's back.
    CClefChunk* AddClef(int bar, int kind) {
        auto* clef = new CClefChunk(++doc.counter);
        clef->SetKind(kind);
        clef->AttachToMeasure(Measure(bar));
        grid->RelinkAllStaves();
        return clef;
    }
    // Like AddClef it leaves no undo step. The staff's key signatures are relinked first and then
    // all staves, so that KeyOf finds the new key in the later bars too.
    void AddKey(int bar, int count, int kind) {
        auto* key = new CKeySignatureChunk(++doc.counter);
        key->AddMeasure(Measure(bar));
        key->Set(count, kind, false);
        Staff0()->RelinkKeySignatures();
        grid->RelinkAllStaves();
    }
    // The key signature in force in bar BAR as (count, kind), (-1, -1) without one.
    std::pair<int, int> KeyOf(int bar) const {
        auto* key = dynamic_cast<CKeySignatureChunk*>(Measure(bar)->GetKeySignatureChunk());
        if (!key) return {-1, -1};
        return {key->GetKeyCount(), key->GetKeyKind()};
    }
    // Counts the clefs placed in the bar itself. A clef carried over from an earlier bar is not
    // among the bar's chunks, so a bar whose repeated clef was removed gives 0 although a clef is
    // still in force there.
    int ClefCount(int bar) const {
        int n = 0;
        for (CMeasureChunk* chunk : Measure(bar)->GetChunks())
            if (chunk->GetTypeTag() == tags::kClef) ++n;
        return n;
    }
    // The time signature of the fixture covers bars 0 to FROM - 1; bars FROM on get a new one.
    CTimeSignatureChunk* SplitTime(int from, int numerator, int denominator) {
        // Taken before the loop, because bar FROM gets the new signature on the first pass. It may
        // itself come from an earlier split: with six bars, a split at 2 and then one at 4 leave
        // bars 0 and 1 on the fixture's signature, 2 and 3 on the second and 4 and 5 on the third.
        auto* old = dynamic_cast<CTimeSignatureChunk*>(Bar(from)->GetTimeSignatureChunk());
        auto* time = new CTimeSignatureChunk(++doc.counter);
        time->Set(numerator, denominator, true);
        for (int b = from; b < grid->GetSystemCount(); ++b) {
            // The bar leaves its old signature before it joins the new one, so that it is not
            // listed under both.
            if (old && Bar(b)->GetTimeSignatureChunk() == old) old->RemoveMeasure(Bar(b), true, nullptr);
            time->AddMeasure(Bar(b), true);
        }
        return time;
    }
    // Gives the steps of the last progress job as "name number", for instance "Step 1", and an
    // empty list when no job ran. SetText entries are left out, so the tests compare the stages
    // and steps and not the messages.
    std::vector<std::string> ProgressOps() const {
        std::vector<std::string> ops;
        const auto runs = script.Records("Progress");
        if (runs.empty()) return ops;
        for (const auto& event : runs.back().progress)
            if (event.op != "SetText") ops.push_back(event.op + " " + std::to_string(event.n));
        return ops;
    }

    ly::ScriptedInteractions script;
};

// ---------------------------------------------------------------- Format Score

TEST(EditorFormatScore, LengthsAreShownInTheDisplayUnitWithTheUnitName) {
    struct Case {
        int pageUnits;
        std::int32_t indent;
        double shown;
        const char* unit;
    };
    // Stored lengths count 9144 to the inch, which is 3600 to the centimetre. So 9000 is shown as
    // 9000 / 3600 = 2.5 cm, 9144 as 1 inch, and 2034 as 2034 / 3600 = 0.565 cm.
    const Case cases[] = {{1, 9000, 2.5, "cm"}, {0, 9144, 1.0, "inches"}, {1, 2034, 0.565, "cm"}};
    for (const Case& c : cases) {
        Preferences preferences(c.pageUnits);
        Staff s;
        // The dialog's first indent and its distance between systems are both read from bar 0, so
        // giving the two parameters the same length lets one expected number check both fields.
        s.Bar(0)->SetParam(ly::kBarLeftIndent, c.indent);
        s.Bar(0)->SetParam(ly::kBarTopGap, c.indent);
        s.Sync();
        // The bytes are taken after the setup, so Undone compares with the prepared score and not
        // with the one the fixture built.
        lytest::UndoBytes bytes(s.score);
        s.editor.FormatScore();
        ASSERT_EQ(s.host.formatAsked.size(), 1u);
        const Host::FormatScoreRequest& asked = s.host.formatAsked[0];
        EXPECT_DOUBLE_EQ(asked.firstIndent, c.shown) << c.indent;
        EXPECT_DOUBLE_EQ(asked.betweenSystems, c.shown) << c.indent;
        EXPECT_EQ(asked.unitName, c.unit);
        // The number of measures offered is the bar count of the line the cursor is on, which is
        // why the cursor must be in step with the layout.
        EXPECT_EQ(asked.measures, s.editor.GetCurrentLine()->GetBarCount());
        // Cancel: nothing happens.
        EXPECT_TRUE(s.host.calls.empty());
        EXPECT_EQ(s.Steps(), 0u);
        EXPECT_TRUE(bytes.Undone());
    }
}

TEST(EditorFormatScore, AnUnchangedLengthComesBackAsItWas) {
    Preferences preferences(1);
    Staff s;
    s.Bar(0)->SetParam(ly::kBarLeftIndent, 2034);
    // Each bar gets the value, not just the first, because the command writes the spacing to all
    // bars. A bar that started with another value would be changed and the byte comparison at the
    // end would fail.
    for (int b = 0; b < s.grid->GetSystemCount(); ++b) s.Bar(b)->SetParam(ly::kBarTopGap, 2034);
    s.Staff0()->SetSpacingValueAll(CStaff::kSpacingTop, 2034);
    s.Staff0()->SetSpacingValueAll(CStaff::kSpacingBottom, 2034);
    s.Sync();
    // The dialog's edits give back the text they showed.
    s.host.format = [](Host::FormatScoreRequest& r) {
        r.setIndents = true;
        r.setSpacing = true;
        // 0.565 has no exact binary form, so 0.565 * 3600 may come out a hair below 2034. If that
        // were cut off instead of rounded, 2033 would be stored, and each trip through the dialog
        // could shrink the length.
        r.firstIndent = r.betweenSystems = r.overStaff = r.belowStaff = 0.565;
        return true;
    };
    lytest::UndoBytes bytes(s.score);
    s.editor.FormatScore();
    ASSERT_EQ(s.host.formatAsked.size(), 1u);
    EXPECT_DOUBLE_EQ(s.host.formatAsked[0].overStaff, 0.565);
    EXPECT_EQ(s.Bar(0)->GetParamValue(ly::kBarLeftIndent), 2034);
    for (int b = 0; b < s.grid->GetSystemCount(); ++b) {
        EXPECT_EQ(s.Bar(b)->GetParamValue(ly::kBarTopGap), 2034) << b;
        EXPECT_EQ(s.Measure(b)->GetParam(0), 2034) << b;
        EXPECT_EQ(s.Measure(b)->GetParam(1), 2034) << b;
    }
    // The file is as it was.
    EXPECT_TRUE(bytes.Undone());
}

TEST(EditorFormatScore, WithNoBoxCheckedOnlyTheFlagParameterIsCleared) {
    Preferences preferences;
    Staff s;
    // Set beforehand so that the command has something to clear. With no box checked this is the
    // whole edit, hence the single entry in the undo group below.
    s.score.SetParamFlag(0, true);
    s.host.format = [](Host::FormatScoreRequest&) { return true; };
    lytest::UndoBytes bytes(s.score);
    s.editor.FormatScore();
    EXPECT_FALSE(s.score.GetParamFlag(0));
    ASSERT_EQ(s.Steps(), 1u);
    EXPECT_EQ(s.LastStepName(), 44166);
    EXPECT_EQ(s.undoable.undo.GetGroup(0)->GetCount(), 1u);
    EXPECT_EQ(s.host.calls, (std::vector<std::string>{"busy after 0 jobs", "free after 1 jobs"}));
    // Four stages are announced and four steps taken although no section was chosen, so the
    // progress does not depend on the boxes.
    EXPECT_EQ(s.ProgressOps(), (std::vector<std::string>{"PushStage 4", "Step 1", "Step 1", "Step 1",
                                                         "Step 1", "PopStage 0"}));
    EXPECT_EQ(s.script.Records("Progress").back().text, "Format score");
    // The calls follow the state of the score: Edited while the change stands, Undone after Undo
    // and Redone after Redo.
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_TRUE(s.score.GetParamFlag(0));
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(EditorFormatScore, EachCheckedSectionMakesItsChange) {
    struct Case {
        const char* name;
        std::function<void(Host::FormatScoreRequest&)> answer;
        std::function<void(Staff&)> check;
    };
    // Each case checks one box, so a section that also did another's work would go against what
    // the case expects. The checks run before Undo, while the change is in place.
    const Case cases[] = {
        {"indents",
         [](Host::FormatScoreRequest& r) {
             r.setIndents = true;
             r.firstIndent = 1.0;
         },
         [](Staff& s) {
             for (int b = 0; b < s.grid->GetSystemCount(); ++b) {
                 // One inch is stored as 9144 on bar 0 alone. The other left indents and all right
                 // indents become 0, which removes the 500 and 300 that the setup puts on bar 2.
                 EXPECT_EQ(s.Bar(b)->GetParamValue(ly::kBarLeftIndent), b == 0 ? 9144 : 0) << b;
                 EXPECT_EQ(s.Bar(b)->GetParamValue(ly::kBarRightIndent), 0) << b;
             }
         }},
        {"measures per system",
         [](Host::FormatScoreRequest& r) {
             r.setMeasures = true;
             r.measures = 2;
         },
         [](Staff& s) {
             const auto lines = s.Lines(0);
             // Six bars at two to a system give three lines.
             ASSERT_EQ(lines.size(), 3u);
             for (const auto& line : lines) EXPECT_EQ(line.size(), 2u);
         }},
        {"spacing",
         [](Host::FormatScoreRequest& r) {
             r.setSpacing = true;
             // In inches: 0.5 * 9144 = 4572 for the gap above each bar, 0.25 * 9144 = 2286 for
             // measure parameter 0 over the staff and 0.125 * 9144 = 1143 for parameter 1 below
             // it.
             r.betweenSystems = 0.5;
             r.overStaff = 0.25;
             r.belowStaff = 0.125;
         },
         [](Staff& s) {
             for (int b = 0; b < s.grid->GetSystemCount(); ++b) {
                 EXPECT_EQ(s.Bar(b)->GetParamValue(ly::kBarTopGap), 4572) << b;
                 EXPECT_EQ(s.Measure(b)->GetParam(0), 2286) << b;
                 EXPECT_EQ(s.Measure(b)->GetParam(1), 1143) << b;
             }
         }},
        {"punctuation", [](Host::FormatScoreRequest& r) { r.punctuation = true; }, [](Staff&) {}},
    };
    for (const Case& c : cases) {
        Preferences preferences(0);
        Staff s;
        // Indents on other bars than the first, to be cleared; chords not yet spaced.
        s.Bar(2)->SetParam(ly::kBarLeftIndent, 500);
        s.Bar(2)->SetParam(ly::kBarRightIndent, 300);
        // The punctuation case has no check of its own, so its proof is the undo step and the
        // changed bytes further down. These two chords give the spacing something to move.
        s.AddChord(1, 0x300);
        s.AddChord(1, 0x500);
        // Registered for this pass of the loop and removed at its end, so each case starts without
        // a spacing service until this line.
        ly::ScopedService<ly::BarSpacingService> spacing{&ly::SpaceBar};
        s.Sync();
        s.host.format = [&](Host::FormatScoreRequest& r) {
            c.answer(r);
            return true;
        };
        lytest::UndoBytes bytes(s.score);
        s.editor.FormatScore();
        c.check(s);
        ASSERT_EQ(s.Steps(), 1u) << c.name;
        EXPECT_EQ(s.LastStepName(), 44166) << c.name;
        ASSERT_TRUE(bytes.Edited()) << c.name;
        ASSERT_TRUE(s.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone()) << c.name;
    }
}

// ---------------------------------------------------------------- Unify Score

TEST(EditorUnifyScore, WithNoBoxCheckedRepeatedKeysAndClefsStillGo) {
    Preferences preferences;
    Staff s;
    s.AddClef(2, CClefChunk::kTreble);
    s.AddKey(0, 2, CKeySignatureChunk::kSharps);
    s.AddKey(3, 2, CKeySignatureChunk::kSharps);
    s.Sync();
    // Makes sure that the repeats exist before the command runs. Otherwise the checks for their
    // absence would pass without anything having been removed.
    ASSERT_EQ(s.ClefCount(2), 1);
    ASSERT_TRUE(s.Measure(3)->OwnsKeySignature());
    s.host.unify = [](Host::UnifyScoreRequest& r) {
        r.keys = r.times = r.clefs = false;
        return true;
    };
    lytest::UndoBytes bytes(s.score);
    s.editor.UnifySignatures();
    EXPECT_EQ(s.ClefCount(2), 0);
    EXPECT_FALSE(s.Measure(3)->OwnsKeySignature());
    // Bar 3 loses its own signature but still reads two sharps, now carried over from bar 0.
    EXPECT_EQ(s.KeyOf(3), std::make_pair(2, int(CKeySignatureChunk::kSharps)));
    ASSERT_EQ(s.Steps(), 1u);
    EXPECT_EQ(s.LastStepName(), 44157);
    EXPECT_EQ(s.host.calls, (std::vector<std::string>{"busy after 0 jobs", "free after 1 jobs"}));
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

TEST(EditorUnifyScore, BasedOnTheFirstMeasureEveryBarKeepsTheFirstKey) {
    Preferences preferences;
    Staff s;
    s.AddKey(0, 2, CKeySignatureChunk::kSharps);
    s.AddKey(3, 3, CKeySignatureChunk::kFlats);
    s.Sync();
    s.host.unify = [](Host::UnifyScoreRequest& r) {
        r.keys = true;
        // Basis 1 takes the key of the first measure. The three flats at bar 3 are a real change
        // of key and not a repeat, and they go as well.
        r.keyBasis = 1;
        return true;
    };
    lytest::UndoBytes bytes(s.score);
    s.editor.UnifySignatures();
    for (int b = 0; b < s.grid->GetSystemCount(); ++b) {
        EXPECT_EQ(s.KeyOf(b), std::make_pair(2, int(CKeySignatureChunk::kSharps))) << b;
        // Equal keys alone would also allow a copy in each bar. Ownership shows that one
        // signature, placed in bar 0, covers them all.
        EXPECT_EQ(s.Measure(b)->OwnsKeySignature(), b == 0) << b;
    }
    ASSERT_EQ(s.Steps(), 1u);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

TEST(EditorUnifyScore, UnifyingTimeSignaturesDropsARepeatAndKeepsAChange) {
    Preferences preferences;
    Staff s;
    s.SplitTime(2, 4, 4);
    // Bars 2 and 3 now repeat the 4/4 of bars 0 and 1, while bars 4 and 5 change to 3/4. The first
    // split should go and the second should stay.
    CTimeSignatureChunk* threeFour = s.SplitTime(4, 3, 4);
    s.Sync();
    ASSERT_TRUE(s.Bar(2)->OwnsTimeSignature());
    s.host.unify = [](Host::UnifyScoreRequest& r) {
        r.keys = false;
        r.times = true;
        return true;
    };
    lytest::UndoBytes bytes(s.score);
    s.editor.UnifySignatures();
    EXPECT_FALSE(s.Bar(2)->OwnsTimeSignature());
    // Compares the objects and not just the numbers: bar 2 must have rejoined the signature of bar
    // 0, and bar 4 must still hold the very one made here.
    EXPECT_EQ(s.Bar(2)->GetTimeSignatureChunk(), s.Bar(0)->GetTimeSignatureChunk());
    EXPECT_EQ(s.Bar(4)->GetTimeSignatureChunk(), threeFour);
    EXPECT_TRUE(s.Bar(4)->OwnsTimeSignature());
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

TEST(EditorUnifyScore, TheLaunchPreferenceIsTheInverseOfTheBoxAndIsWrittenOnCancel) {
    for (bool launch : {true, false}) {
        Preferences preferences(0, launch);
        Staff s;
        s.host.unify = [](Host::UnifyScoreRequest& r) {
            // With the preference on, the box is offered clear. The script checks it and cancels,
            // and item 530 must then be false although no job ran and no undo step was made. The
            // recorded request keeps the offered value, as it was copied before this flip.
            r.noLaunch = !r.noLaunch;
            return false;
        };
        lytest::UndoBytes bytes(s.score);
        s.editor.UnifySignatures();
        ASSERT_EQ(s.host.unifyAsked.size(), 1u);
        EXPECT_EQ(s.host.unifyAsked[0].noLaunch, !launch);
        EXPECT_EQ(preferences.owner.GetPreferenceBool(530), !launch);
        EXPECT_TRUE(s.host.calls.empty());
        EXPECT_EQ(s.Steps(), 0u);
        EXPECT_TRUE(bytes.Undone());
    }
}

// ---------------------------------------------------------------- header, bracketing, drum set

TEST(EditorScoreHeader, TheDialogWritesTextsFlagsAndStylesInOneStep) {
    struct Case {
        bool title;
        bool composer;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        Staff s;
        s.score.SetTitle("Old title");
        s.score.SetComposer("Old composer");
        // The flags start as the opposite of what the dialog will answer, so both change in each
        // case. With the title to be shown, parameter 0 starts at 0, is offered as false and ends
        // at 1.
        s.part->SetParamValue(0, c.title ? 0 : 1);
        s.part->SetParamValue(1, c.composer ? 0 : 1);
        s.host.header = [&](Host::HeaderRequest& r) {
            r.title = "Sonata";
            r.composer = "Anon";
            r.partName = "Flute";
            r.showTitle = c.title;
            r.showComposer = c.composer;
            r.titleFont.lfHeight = -77;
            r.titleColour = RGB(10, 20, 30);
            r.composerFont.lfHeight = -33;
            r.composerColour = RGB(40, 50, 60);
            return true;
        };
        lytest::UndoBytes bytes(s.score);
        s.editor.EditScoreHeader();
        ASSERT_EQ(s.host.headerAsked.size(), 1u);
        EXPECT_EQ(s.host.headerAsked[0].title, "Old title");
        EXPECT_EQ(s.host.headerAsked[0].composer, "Old composer");
        EXPECT_EQ(s.host.headerAsked[0].showTitle, !c.title);
        EXPECT_EQ(s.host.headerAsked[0].showComposer, !c.composer);
        EXPECT_EQ(s.score.GetTitle(), "Sonata");
        EXPECT_EQ(s.score.GetComposer(), "Anon");
        EXPECT_EQ(s.part->GetName(), "Flute");
        EXPECT_EQ(s.part->GetParam(0), c.title ? 1 : 0);
        EXPECT_EQ(s.part->GetParam(1), c.composer ? 1 : 0);
        const CETextStyleMgr& styles = s.score.GetTextStyles();
        // Entry 2 of the text styles belongs to the title and entry 3 to the composer.
        EXPECT_EQ(styles[2].font.lfHeight, -77);
        EXPECT_EQ(styles[2].color, RGB(10, 20, 30));
        EXPECT_EQ(styles[3].font.lfHeight, -33);
        EXPECT_EQ(styles[3].color, RGB(40, 50, 60));
        // The header command asks for a new layout but never sets the busy flag, unlike Format
        // Score and Unify Score.
        EXPECT_EQ(s.host.calls, std::vector<std::string>{"layout"});
        ASSERT_EQ(s.Steps(), 1u);
        EXPECT_EQ(s.LastStepName(), 44103);
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(s.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        ASSERT_TRUE(s.undoable.undo.Redo());
        EXPECT_TRUE(bytes.Redone());
    }
}

TEST(EditorScoreHeader, CancelChangesNothing) {
    Staff s;
    lytest::UndoBytes bytes(s.score);
    s.editor.EditScoreHeader();
    EXPECT_EQ(s.host.headerAsked.size(), 1u);
    EXPECT_TRUE(s.host.calls.empty());
    EXPECT_EQ(s.Steps(), 0u);
    EXPECT_TRUE(bytes.Undone());
}

TEST(EditorBracketing, OkAppliesTheGroupsAndCancelLeavesThem) {
    for (bool ok : {true, false}) {
        Staff s;
        const std::uint32_t before = s.Staff0()->GetBracketing();
        const std::uint32_t brace = ly::kGroupBraceMember | ly::kGroupBraceStart | ly::kGroupBraceEnd;
        s.host.brackets = [&](StaffBracketList& groups) {
            EXPECT_EQ(groups.GetEntries().size(), 1u);
            // The groups are edited before the answer is known, so the cancel case shows that the
            // staff is not touched until OK. The emptiness test is an if because ASSERT macros
            // cannot be used in a lambda that returns a value.
            if (!groups.GetEntries().empty()) groups.GetEntries()[0].flags |= brace;
            return ok;
        };
        lytest::UndoBytes bytes(s.score);
        s.editor.EditBracketing();
        if (!ok) {
            EXPECT_EQ(s.Staff0()->GetBracketing(), before);
            EXPECT_EQ(s.Steps(), 0u);
            EXPECT_TRUE(bytes.Undone());
            continue;
        }
        // The brace bits are added to those the staff already had, so none of the earlier
        // bracketing may be lost.
        EXPECT_EQ(s.Staff0()->GetBracketing(), before | brace);
        ASSERT_EQ(s.Steps(), 1u);
        EXPECT_EQ(s.LastStepName(), 44106);
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(s.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
    }
}

TEST(EditorDrumSet, OkTakesTheEditedSetAndCancelLeavesIt) {
    for (bool ok : {true, false}) {
        Staff s;
        const ScoreDrumSet before = s.score.GetDrumSet();
        s.host.drumSet = [&](ScoreDrumSet& drums) {
            // Picks a key that differs from the present one whatever that is: 42 becomes 43, and
            // any other value becomes 42. Without a real change there would be no undo step to
            // check.
            drums.keys[0] = std::uint8_t(drums.keys[0] == 42 ? 43 : 42);
            return ok;
        };
        lytest::UndoBytes bytes(s.score);
        s.editor.EditDrumSet();
        if (!ok) {
            EXPECT_TRUE(s.score.GetDrumSet() == before);
            EXPECT_EQ(s.Steps(), 0u);
            EXPECT_TRUE(bytes.Undone());
            continue;
        }
        EXPECT_EQ(s.score.GetDrumSet().keys[0], before.keys[0] == 42 ? 43 : 42);
        ASSERT_EQ(s.Steps(), 1u);
        EXPECT_EQ(s.LastStepName(), 44160);
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(s.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
    }
}

// ---------------------------------------------------------------- the Spacing dialog's tables

TEST(EditorSpacingTables, StavesFromIndex100OnAreLeftOut) {
    editortest::Parts p(1, 121, 1);
    p.editor.SetIndexes(0, 0, 0);
    ASSERT_TRUE(p.editor.SyncCursor());
    // All 121 staves must be on the one line, otherwise rows 100 to 120 would stay untouched
    // simply for lack of staves.
    ASSERT_EQ(p.editor.GetCurrentLine()->GetRows().size(), 121u);
    using Getter = void (CScoreEditor::*)(std::int32_t(*)[4]);
    for (Getter get : {Getter(&CScoreEditor::GetStaffHeights), Getter(&CScoreEditor::GetLineStaffHeights)}) {
        // Rows past the dialog's 100 stay as they were.
        std::int32_t table[121][4];
        // The table has a row for each staff, more than the getters should fill, so a write beyond
        // row 99 lands in marked memory of the array and is seen as a lost -7.
        for (auto& row : table)
            for (std::int32_t& value : row) value = -7;
        (p.editor.*get)(table);
        for (int staff = 0; staff < 121; ++staff)
            for (int v = 0; v < 4; ++v)
                if (staff < 100)
                    EXPECT_NE(table[staff][v], -7) << staff;
                else
                    EXPECT_EQ(table[staff][v], -7) << staff;
    }
}

// ---------------------------------------------------------------- Page Setup

TEST(EditorPageSetup, TheSetupIsAppliedInAJobAndApplyAnswersFalse) {
    struct Case {
        int result;
        bool answer;
    };
    // Both results apply the setup and leave one undo step. They differ in the answer alone: 1
    // gives true and 20900 gives false.
    for (const Case& c : {Case{1, true}, Case{20900, false}}) {
        Staff s;
        s.score.SetParamFlag(0, true);
        s.host.pageSetup = [&](Host::PageSetupRequest& r) {
            // The template is edited as a local copy, so it has to be put back into the request
            // with SetTemplate for the editor to see the new margin.
            PageTemplate page = r.pageSetup.GetTemplate(0);
            page.leftMargin = 9144;
            r.pageSetup.SetTemplate(0, page);
            return c.result;
        };
        lytest::UndoBytes bytes(s.score);
        EXPECT_EQ(s.editor.PageSetup(), c.answer) << c.result;
        EXPECT_EQ(s.part->GetPageTemplates().GetTemplate(0).leftMargin, 9144);
        EXPECT_FALSE(s.score.GetParamFlag(0));
        EXPECT_EQ(s.host.calls, (std::vector<std::string>{"busy after 0 jobs", "free after 1 jobs"}));
        // The whole setup is one stage with one step, where Format Score has four.
        EXPECT_EQ(s.ProgressOps(), (std::vector<std::string>{"PushStage 1", "Step 1", "PopStage 0"}));
        ASSERT_EQ(s.Steps(), 1u);
        EXPECT_EQ(s.LastStepName(), 44135);
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(s.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
    }
}

TEST(EditorPageSetup, CancelChangesNothing) {
    Staff s;
    lytest::UndoBytes bytes(s.score);
    // Cancel answers true, just as result 1 does, so the return value does not tell whether
    // anything was changed.
    EXPECT_TRUE(s.editor.PageSetup());
    EXPECT_TRUE(s.host.calls.empty());
    EXPECT_EQ(s.Steps(), 0u);
    EXPECT_TRUE(bytes.Undone());
}

// ---------------------------------------------------------------- the page image

TEST(EditorPageImage, TheCurrentPageTellsItsScanImage) {
    Staff s;
    EXPECT_FALSE(s.editor.HasPageImage());
    std::string path;
    // Starts at -1 so that the 3 expected at the end can have come from nowhere but the successful
    // call.
    int page = -1;
    EXPECT_FALSE(s.editor.GetPageImage(path, page));
    // Entry 0 stands for the first page, which is where Staff has put the cursor.
    s.part->GetPageImages().SetEntry(0, "/nowhere/scan.tif", 3, "");
    EXPECT_TRUE(s.editor.HasPageImage());
    ASSERT_TRUE(s.editor.GetPageImage(path, page));
    EXPECT_EQ(path, "/nowhere/scan.tif");
    EXPECT_EQ(page, 3);
}

}  // namespace editor_format_test
