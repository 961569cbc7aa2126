// Systems, staves and ossia sections inserted and removed, empty pages and default voices; the
// editor's own commands on barlines, parts, guitar chords and the automatic drum track.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "operations/edit_transaction.h"
#include "platform/interaction.h"
#include "score/barline.h"
#include "score/drum_track_list.h"
#include "score/guitar_chord_data.h"
#include "score/objectfactory.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/guitar_chord.h"
#include "symbols/mark_ops.h"
#include "symbols/ossia.h"
#include "symbols/register.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_structure_test {

using layouttest::kLetterUsable;

// The dialogs of the structure commands answered by functions (none: Cancel); what they were
// opened with.
struct Host : editortest::RecordingHost {
    // The request is copied before the answer function can change it, so emptyPages holds the
    // values the editor preset. With no function set the && stops before the call and the method
    // returns false, which stands for Cancel.
    bool RunAddEmptyPagesDialog(AddEmptyPagesRequest& request) override {
        emptyPages.push_back(request);
        return addEmptyPages && addEmptyPages(request);
    }
    bool RunNewPartDialog(NewPartDescription& part) override { return newPart && newPart(part); }
    // Like the empty-pages dialog, it records the chord as it arrived and only then lets the
    // answer function edit it in place. A test can thus tell the preset (root 5, say) from the
    // result (root 3).
    bool RunGuitarChordDialog(CGuitarChunkData& chord) override {
        chords.push_back(chord);
        return guitarChord && guitarChord(chord);
    }
    // The part arrives as a reference to a pointer, so an answer function can hand back a
    // different part or nullptr. Nothing is recorded here, so a cancelled call shows only in the
    // score staying as it was.
    bool RunAutoDrumTrackDialog(CDrumTrackList& drums, CPart*& part) override {
        return drumTrack && drumTrack(drums, part);
    }

    // An empty std::function throws when called, so the methods above test each one first. A test
    // sets just the answers it needs; a dialog left without one behaves as cancelled.
    std::function<bool(AddEmptyPagesRequest&)> addEmptyPages;
    std::function<bool(NewPartDescription&)> newPart;
    std::function<bool(CGuitarChunkData&)> guitarChord;
    std::function<bool(CDrumTrackList&, CPart*&)> drumTrack;
    std::vector<AddEmptyPagesRequest> emptyPages;
    std::vector<CGuitarChunkData> chords;
};

// STAVES treble staves of BARS 4/4 bars, laid out at 100 % and drawn, with an editor that records
// into an undo list.
struct Score : layouttest::LaidOut {
    // The base is built first, then the members in their order of declaration, so the object
    // creator service, the undo list and the editor exist before the body runs. The body leaves a
    // score that has been laid out and drawn once, with no step recorded through the editor.
    Score(int staves, int bars) : LaidOut(staves, bars), undoable(*this) {
        ly::RegisterSymbolClasses();
        AddTrebleClefsAndCommonTime();
        Relayout();
    }
    // Call this after changing the score directly, before asking for lines, rows or pixels. It
    // paginates, sets the scale back to 1.0, which the pixel arithmetic in Pixel relies on, and
    // draws.
    void Relayout() {
        score.Paginate(nullptr);
        editor.SetScale(1.0);
        Draw();
    }
    // The picture is thrown away; what counts is what drawing leaves behind. Pixel uses the
    // editor's draw context afterwards and BarlineHit reads the row's hit list. If no memory DC
    // can be made, the drawing is silently skipped.
    void Draw() {
        CDC dc;
        if (ly::CreateMemoryDC(dc, 900, 1100)) editor.Draw(&dc, CRect(0, 0, 900, 1100));
    }
    // The index is not checked, so LINE must exist on the page. The pointer is borrowed from the
    // page's list; the tests ask for the line again after a new layout instead of keeping it.
    ScoreLine* Line(int line, int page = 0) const {
        return Page(page)->GetLines()[static_cast<std::size_t>(line)].get();
    }
    // The cursor on row ROW of line LINE of the first page.
    void At(int line, int row = 0) {
        // ROW counts the rows visible on the line, not the staves of the grid: with staff 0
        // hidden, row 0 is staff 1. A failing ASSERT ends this helper alone, and the calling test
        // runs on with the failure recorded.
        editor.SetIndexes(0, line, row);
        ASSERT_TRUE(editor.SyncCursor());
    }
    // The view pixel of the middle of bar BAR on the row of staff STAFF on line LINE.
    CPoint Pixel(int bar, int staff = 0, int line = 0) {
        // Drawing first brings the draw context up to date with edits made since the last call, so
        // a click can be aimed at a row that was inserted a moment ago.
        Draw();
        LineStaff* row = Line(line)->FindRowOfStaff(grid->GetStaff(staff));
        // ASSERT needs a function returning void, so the missing row is reported with EXPECT and
        // the function leaves by hand with a harmless point before the row is used.
        EXPECT_NE(row, nullptr);
        if (!row) return CPoint(0, 0);
        // x is summed in hundredths of a pixel: the row's left edge, the widths of the bars before
        // BAR, then half of BAR. With a left edge of 0 and bars 14000 wide, bar 2 gives 28000 +
        // 7000 = 35000, so pixel 350. A bar that is not on this line never ends the loop, and x
        // then lies beyond the line's last bar.
        std::int32_t x = row->GetLeftX();
        for (CMeasure* m : row->GetMeasures()) {
            if (CSystem::OfMeasure(m)->GetIndex() == bar) break;
            x += m->GetBarWidth();
        }
        x += Bar(bar)->GetActualWidth() / 2;
        CScoreDrawContext& context = *editor.GetDrawContext();
        // The staff has to be selected before the conversion, because the step code is turned into
        // a height on the selected row. Unlike x, the resulting y is used as it comes, without
        // dividing by 100.
        context.SelectStaff(row);
        const std::int32_t y = context.StepCodeToY(editortest::EditedStaff<>::kMiddleLine);
        return CPoint(x / 100, y);
    }
    // The bar's measure on staff STAFF.
    CMeasure* M(int bar, int staff = 0) const { return Bar(bar)->GetMeasure(staff); }
    int BarsOnLine(int line) const { return Line(line)->GetBarCount(); }
    // The undo steps since the last Forget.
    std::size_t Steps() const { return undoable.undo.UndoCount() - forgotten; }
    // Counts from the oldest step after the last Forget, so StepName(0) is the first one recorded
    // since then. The index must be below Steps().
    std::int32_t StepName(std::size_t i) const { return undoable.undo.GetGroup(forgotten + i)->GetNameId(); }
    void Forget() { forgotten = undoable.undo.UndoCount(); }
    // Changes made without an undo step.
    void Quietly(const std::function<void(CEditTransaction&)>& edit) {
        // A separate transaction with no undo list keeps set-up edits out of Steps() and out of
        // what undo takes back. It shares the document's id counter, so objects made here and by
        // the editor draw their ids from one sequence.
        CEditTransaction direct(&doc, nullptr, &doc.counter);
        direct.Begin(0);
        edit(direct);
        direct.End();
    }

    // Declared before the editor and therefore destroyed after it, so the creator stays registered
    // for as long as the editor and the undo list live.
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    layouttest::Undoable undoable;
    Host host;
    // The editor is given the addresses of the transaction and the host, so both have to be
    // declared above it. Reordering these members would change which of them outlives the other.
    editortest::Editor editor{&score, &undoable.transaction, &host};
    std::size_t forgotten = 0;
};

// The edit recorded one step named NAMEID, which undo takes back to the file's bytes and redo
// brings again.
void ExpectOneStepBackToTheBytes(Score& s, lytest::UndoBytes& bytes, std::int32_t nameId) {
    // BYTES must have been made before the edit and after the set-up, and Edited() has to run
    // before the undo, while the edit is still in place. The helper ends with a redo, so the
    // caller goes on with the edited score and an unchanged step count.
    ASSERT_TRUE(bytes.Edited());
    ASSERT_EQ(s.Steps(), 1u);
    EXPECT_EQ(s.StepName(0), nameId);
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// Bars of 14000 units: four share a line.
constexpr std::int32_t kFourPerLine = 14000;

void FourBarsPerLine(Score& s) {
    for (int b = 0; b < s.grid->GetSystemCount(); ++b) s.Bar(b)->SetWidth(kFourPerLine);
    s.Relayout();
}

// ---------------------------------------------------------------- systems

TEST(EditorStructure, InsertBelowOnTheLastLineAddsABarAsWideAsThePageWithTheLastBarsParameters) {
    Score s(1, 8);
    CSystem* last = s.Bar(7);
    // Two unusual values, so that parameters copied from the last bar can be told from those of a
    // freshly made one.
    last->SetParam(0, 321);
    last->SetParam(3, 45);
    s.Relayout();
    // How many lines eight bars take depends on the layout, so the last line is worked out after
    // Relayout and then checked to end with bar 7.
    const int lastLine = int(s.Page(0)->GetLines().size()) - 1;
    s.At(lastLine);
    ASSERT_EQ(s.Line(lastLine)->GetLastBar(), last);
    // Taken after the parameters were set directly: the set-up belongs to the state that undo must
    // restore.
    lytest::UndoBytes bytes(s.score);

    s.editor.InsertSystemBelow();

    ASSERT_EQ(s.grid->GetSystemCount(), 9);
    CSystem* added = s.Bar(8);
    EXPECT_EQ(last->GetNext(), added);
    // The full usable width lets the new bar fill a line of its own.
    EXPECT_EQ(added->GetNominalWidth(), kLetterUsable);
    for (int p = 0; p < 5; ++p) EXPECT_EQ(added->GetParamValue(p), last->GetParamValue(p)) << p;
    // The loop compares the two bars with each other and would also pass if both had lost their
    // values; this pins the copy to the number set above.
    EXPECT_EQ(added->GetParamValue(0), 321);
    ExpectOneStepBackToTheBytes(s, bytes, 44001);
}

TEST(EditorStructure, InsertAboveOnTheFirstLineMovesTheFirstBarsSignaturesToTheNewBar) {
    Score s(1, 6);
    // The first bar gets two sharps besides the common time it already has, so a time signature
    // and a key signature are both there to be moved.
    s.Quietly([&](CEditTransaction& t) {
        CKeySignatureChunk* key = InsertKeySignatureChunk(t, ++s.doc.counter, s.M(0));
        key->Set(2, CKeySignatureChunk::kSharps, false);
    });
    s.Relayout();
    CSystem* oldFirst = s.Bar(0);
    ASSERT_TRUE(oldFirst->OwnsTimeSignature());
    ASSERT_TRUE(s.M(0)->OwnsKeySignature());
    s.At(0);
    lytest::UndoBytes bytes(s.score);

    s.editor.InsertSystemAbove();

    // Indexes shift by one here: bar 0 is the inserted bar and the former first bar is bar 1. The
    // pointer oldFirst still names the same bar, which the next checks rely on.
    ASSERT_EQ(s.grid->GetSystemCount(), 7);
    CSystem* added = s.Bar(0);
    EXPECT_EQ(s.Bar(1), oldFirst);
    EXPECT_EQ(added->GetNominalWidth(), kLetterUsable);
    // Both signatures must change owner, not be copied. If the old first bar kept its own, the
    // same signature would be set twice in a row.
    EXPECT_TRUE(added->OwnsTimeSignature());
    EXPECT_FALSE(oldFirst->OwnsTimeSignature());
    EXPECT_TRUE(s.M(0)->OwnsKeySignature());
    EXPECT_FALSE(s.M(1)->OwnsKeySignature());
    auto* key = dynamic_cast<CKeySignatureChunk*>(s.M(0)->GetKeySignatureChunk());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetCount(), 2);
    EXPECT_NE(s.M(0)->GetStartClef(), nullptr);
    ExpectOneStepBackToTheBytes(s, bytes, 44002);
}

TEST(EditorStructure, RemoveSystemDeletesTheLinesBarsAndAPartKeepsItsLastBarCleared) {
    struct Case {
        int bars;
        int line;
        int barsLeft;
        int firstLeft;  // the old index of the bar that comes first afterwards
    };
    const Case cases[] = {{4, 0, 1, 3}, {8, 0, 4, 4}, {8, 1, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bars * 10 + c.line);
        Score s(1, c.bars);
        FourBarsPerLine(s);
        ASSERT_EQ(s.BarsOnLine(c.line), 4);
        auto* slice = new CVerticalEventChunk(++s.doc.counter);
        slice->SetPosition(0x1000);
        // The chord goes into the last bar of the line, index 4 * line + 3. In the four-bar case
        // that is the bar that survives, so the test can see that its contents were cleared.
        slice->AttachToMeasure(s.M(4 * c.line + 3));
        // The id is kept so that the slice can be looked for after the removal without touching
        // the pointer, whose object may be gone by then.
        const std::uint32_t sliceId = slice->GetObjectId();
        auto* chord = new CStemChunk(++s.doc.counter, 4, 0);
        chord->AttachToSlice(slice);
        chord->CreateNote(++s.doc.counter, editortest::EditedStaff<>::kSecondLine);
        s.Relayout();
        const CSystem* expectedFirst = s.Bar(c.firstLeft);
        s.At(c.line);
        lytest::UndoBytes bytes(s.score);

        s.editor.RemoveSystem();

        ASSERT_EQ(s.grid->GetSystemCount(), c.barsLeft);
        if (c.barsLeft == 1) {
            // The line's last bar stays, emptied, without its own time signature.
            EXPECT_EQ(s.Bar(0), expectedFirst);
            EXPECT_EQ(s.M(0)->FindChunkById(sliceId), nullptr);
            EXPECT_FALSE(s.Bar(0)->OwnsTimeSignature());
        } else {
            EXPECT_EQ(s.Bar(0), expectedFirst);
        }
        ExpectOneStepBackToTheBytes(s, bytes, 44003);
    }
}

// ---------------------------------------------------------------- staves

// Staff STAFF's measures hidden on the bars of line LINE (without undo), then laid out again.
void HideOnLine(Score& s, int staff, int line) {
    // Hides the staff on the bars that are on the line now; bars on other lines keep showing it.
    // The new layout waits until the loop is over, because the loop walks the line's own list of
    // bars.
    for (const LineBarEntry& e : s.Line(line)->GetBarEntries())
        static_cast<CSystem*>(e.bar)->GetMeasure(staff)->SetShown(false);
    s.Relayout();
}

TEST(EditorStructure, StaffInsertionIsOfferedBelowThreeNormalStavesAndThenOnlyToShowAHiddenNeighbour) {
    struct Case {
        const char* what;
        int staves;
        int hidden;  // a staff the first line hides, -1 none
        int staff;   // the staff of the current row
        bool above, below;
    };
    // Three normal staves shut out a fourth, but a hidden neighbour can be brought back from its
    // own side. With the first of three hidden and the cursor on the second, "above" would show
    // staff 0 and is offered, while staff 2 below is already visible.
    const Case cases[] = {
        {"two staves, upper", 2, -1, 0, true, true},
        {"two staves, lower", 2, -1, 1, true, true},
        {"three shown, first", 3, -1, 0, false, false},
        {"three shown, second", 3, -1, 1, false, false},
        {"three shown, third", 3, -1, 2, false, false},
        {"first hidden, second", 3, 0, 1, true, false},
        {"third hidden, second", 3, 2, 1, false, true},
        {"second hidden, first", 3, 1, 0, false, true},
        {"second hidden, third", 3, 1, 2, true, false},
        // Four staves: a hidden fourth can be shown again from the third.
        {"four, fourth hidden, third", 4, 3, 2, false, true},
        {"four shown, fourth", 4, -1, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Score s(c.staves, 3);
        if (c.hidden >= 0) HideOnLine(s, c.hidden, 0);
        // Checks the set-up from both sides: a staff that was to be hidden must be missing from
        // the line, and with -1 staff 0 must be there.
        ASSERT_EQ(s.Line(0)->HasStaff(s.grid->GetStaff(c.hidden >= 0 ? c.hidden : 0)), c.hidden < 0);
        // The staff index has to be turned into a row index, since hidden staves have no row: with
        // staff 0 hidden, staff 1 is row 0.
        s.At(0, s.Line(0)->IndexOfStaffRow(s.Line(0)->FindRowOfStaff(s.grid->GetStaff(c.staff))));
        EXPECT_EQ(s.editor.CanInsertStaffAbove(), c.above);
        EXPECT_EQ(s.editor.CanInsertStaffBelow(), c.below);
        EXPECT_EQ(s.Steps(), 0u);
    }
}

TEST(EditorStructure, NoNormalStaffIsOfferedBesideAnOssiaRowOnceThreeNormalStavesExist) {
    Score s(3, 3);
    HideOnLine(s, 0, 0);
    s.At(0, 0);  // the second staff
    // The ossia staff goes in directly above the clicked staff 1 and takes index 1 itself, which
    // leaves the normal staves at 0, 2 and 3.
    s.editor.InsertOssia(s.Pixel(1, 1), true);
    s.Forget();
    s.Relayout();
    CStaff* ossia = s.grid->GetStaff(1);
    ASSERT_EQ(ossia->GetOssiaKind(), CStaff::kOssiaAbove);
    LineStaff* row = s.Line(0)->FindRowOfStaff(ossia);
    ASSERT_NE(row, nullptr);
    s.At(0, s.Line(0)->IndexOfStaffRow(row));
    EXPECT_TRUE(s.editor.CanRemoveOssia());
    // The staff just above the ossia is staff 0, hidden on this line. From a normal row that would
    // be enough for the offer to show it; from an ossia row it is not.
    EXPECT_FALSE(s.editor.CanInsertStaffAbove());
    EXPECT_FALSE(s.editor.CanInsertStaffBelow());
}

TEST(EditorStructure, StaffRemovalNeedsTwoVisibleStavesOnTheLine) {
    struct Case {
        int staves;
        int hidden;
        bool enabled;
    };
    // What counts is the staves visible on the line, not those in the score: two with one hidden
    // leaves one, so removal is off; three with one hidden leaves two, so it is on.
    const Case cases[] = {{1, -1, false}, {2, -1, true}, {2, 1, false}, {3, 0, true}};
    for (const Case& c : cases) {
        Score s(c.staves, 3);
        if (c.hidden >= 0) HideOnLine(s, c.hidden, 0);
        s.At(0);
        EXPECT_EQ(s.editor.CanRemoveStaff(), c.enabled) << c.staves << " " << c.hidden;
        EXPECT_FALSE(s.editor.CanRemoveOssia());
    }
}

TEST(EditorStructure, InsertStaffAboveAndBelowAddANormalStaffShownOnTheLine) {
    for (const bool below : {false, true}) {
        SCOPED_TRACE(below);
        Score s(1, 6);
        s.At(0);
        CStaff* old = s.grid->GetStaff(0);
        lytest::UndoBytes bytes(s.score);
        if (below)
            s.editor.InsertStaffBelow();
        else
            s.editor.InsertStaffAbove();
        ASSERT_EQ(s.grid->GetStaffCount(), 2);
        // Inserting above gives the new staff index 0 and pushes the old one to 1; inserting below
        // gives it index 1 and the old one stays at 0.
        CStaff* added = s.grid->GetStaff(below ? 1 : 0);
        EXPECT_EQ(s.grid->GetStaff(below ? 0 : 1), old);
        EXPECT_EQ(added->GetOssiaKind(), CStaff::kNormal);
        EXPECT_TRUE(s.Line(0)->HasStaff(added));
        EXPECT_EQ(s.Line(0)->GetRows().size(), 2u);
        ExpectOneStepBackToTheBytes(s, bytes, below ? 44006 : 44005);
    }
}

TEST(EditorStructure, RemoveStaffHidesTheRowsStaffOnTheLineAndMovesTheCursorToTheOtherStaff) {
    Score s(2, 6);
    s.At(0, 0);
    CStaff* lower = s.grid->GetStaff(1);
    lytest::UndoBytes bytes(s.score);
    s.editor.RemoveStaff();
    EXPECT_EQ(s.Line(0)->GetRows().size(), 1u);
    EXPECT_FALSE(s.Line(0)->HasStaff(s.grid->GetStaff(0)));
    // The cursor stood on the row that has just gone from the line, so it must have been moved to
    // the one that is left. The pointer to the lower staff was taken beforehand to compare with.
    ASSERT_NE(s.editor.GetCurrentRow(), nullptr);
    EXPECT_EQ(s.editor.GetCurrentRow()->GetStaff(), lower);
    ExpectOneStepBackToTheBytes(s, bytes, 44004);
}

// ---------------------------------------------------------------- ossia sections

// The staff's ossia sections.
std::vector<COssiaChunkData*> Sections(const CStaff* staff) {
    // The staff's long chunks can be of several classes; the cast picks out the ossia sections and
    // keeps their order. The pointers are borrowed from the staff.
    std::vector<COssiaChunkData*> sections;
    for (CScoreObject* o : staff->GetLongChunks())
        if (auto* ossia = dynamic_cast<COssiaChunkData*>(o)) sections.push_back(ossia);
    return sections;
}

TEST(EditorStructure, OssiaInsertAboveMakesATopOssiaStaffWithOneSectionOverExactlyTheBar) {
    Score s(1, 6);
    s.At(0);
    lytest::UndoBytes bytes(s.score);

    s.editor.InsertOssia(s.Pixel(1), true);

    ASSERT_EQ(s.grid->GetStaffCount(), 2);
    CStaff* ossia = s.grid->GetStaff(0);
    EXPECT_EQ(ossia->GetOssiaKind(), CStaff::kOssiaAbove);
    EXPECT_EQ(ossia->GetName(), "Ossia (top)");
    const std::vector<COssiaChunkData*> sections = Sections(ossia);
    ASSERT_EQ(sections.size(), 1u);
    // Staff 0 is the new ossia staff by now, so this is its measure in bar 1 and not the one that
    // was clicked.
    CMeasure* measure = s.M(1, 0);
    ASSERT_NE(sections[0]->GetStartAnchor(), nullptr);
    ASSERT_NE(sections[0]->GetEndAnchor(), nullptr);
    EXPECT_EQ(sections[0]->GetStartAnchor()->GetMeasure(), measure);
    EXPECT_EQ(sections[0]->GetStartAnchor()->GetPosition(), 0);
    EXPECT_EQ(sections[0]->GetEndAnchor()->GetMeasure(), measure);
    EXPECT_EQ(sections[0]->GetEndAnchor()->GetPosition(), 0x8000);
    // The ossia staff runs through the whole grid but is shown in bar 1 alone; its measures in the
    // other five bars have to be hidden.
    for (int b = 0; b < 6; ++b) EXPECT_EQ(s.M(b, 0)->IsShown(), b == 1) << b;
    ExpectOneStepBackToTheBytes(s, bytes, 44137);
}

TEST(EditorStructure, AClickOnAnOssiaRowKeepsThatRowsKindWhateverItemWasChosen) {
    Score s(1, 6);
    s.At(0);
    s.editor.InsertOssia(s.Pixel(1), false);
    ASSERT_EQ(s.grid->GetStaffCount(), 2);
    ASSERT_EQ(s.grid->GetStaff(1)->GetOssiaKind(), CStaff::kOssiaBelow);
    // "Insert Above" on the bottom ossia row.
    s.editor.InsertOssia(s.Pixel(2, 1), true);
    // The second step is named after the item chosen, 44137 for "above", although the staff it
    // touched stays of the kind below. Name and kind are therefore checked separately.
    ASSERT_EQ(s.Steps(), 2u);
    EXPECT_EQ(s.StepName(0), 44138);
    EXPECT_EQ(s.StepName(1), 44137);
    EXPECT_EQ(s.grid->GetStaff(0)->GetOssiaKind(), CStaff::kNormal);
    // Sections are added up over the staves below the normal one, so the test does not depend on
    // whether the second section joined the first one's staff or got its own.
    int sections = 0;
    for (int i = 1; i < s.grid->GetStaffCount(); ++i) {
        EXPECT_EQ(s.grid->GetStaff(i)->GetOssiaKind(), CStaff::kOssiaBelow) << i;
        sections += int(Sections(s.grid->GetStaff(i)).size());
    }
    EXPECT_EQ(sections, 2);
}

TEST(EditorStructure, OssiaRemovalTakesOneSectionAndTheStaffWithTheLastOne) {
    Score s(1, 6);
    s.At(0);
    s.editor.InsertOssia(s.Pixel(1), true);
    // This click lands on the normal row, in bar 2. The section joins the top ossia staff already
    // there, which is why the count stays at two staves.
    s.editor.InsertOssia(s.Pixel(2, 1), true);  // the normal staff is now staff 1
    ASSERT_EQ(s.grid->GetStaffCount(), 2);
    CStaff* ossia = s.grid->GetStaff(0);
    ASSERT_EQ(Sections(ossia).size(), 2u);
    s.Forget();

    lytest::UndoBytes bytes(s.score);
    s.editor.InsertOssia(CPoint(0, 0), true);  // nowhere: nothing
    EXPECT_EQ(s.Steps(), 0u);
    // Bar 1 loses its section and is hidden on the ossia staff again, while bar 2 still has one,
    // so the staff itself must stay.
    s.editor.RemoveOssia(s.Pixel(1, 0));
    ASSERT_EQ(s.grid->GetStaffCount(), 2);
    ASSERT_EQ(Sections(ossia).size(), 1u);
    EXPECT_FALSE(s.M(1, 0)->IsShown());
    EXPECT_TRUE(s.M(2, 0)->IsShown());
    ExpectOneStepBackToTheBytes(s, bytes, 44139);

    // The helper above ended with a redo, so one section is left at this point. Taking it removes
    // the ossia staff too, and staff 0 is the normal one again.
    s.editor.RemoveOssia(s.Pixel(2, 0));
    EXPECT_EQ(s.grid->GetStaffCount(), 1);
    EXPECT_EQ(s.grid->GetStaff(0)->GetOssiaKind(), CStaff::kNormal);
    ASSERT_EQ(s.Steps(), 2u);
    EXPECT_EQ(s.StepName(1), 44139);
    // Beside every section, and on a normal row, nothing goes.
    s.editor.RemoveOssia(s.Pixel(3, 0));
    EXPECT_EQ(s.Steps(), 2u);
}

// ---------------------------------------------------------------- empty pages

TEST(EditorStructure, AddEmptyPagesIsPresetFromThePageAndLineAndAppendsLinesOfEqualBars) {
    Score s(1, 20);
    FourBarsPerLine(s);
    ASSERT_EQ(s.Page(0)->GetLines().size(), 5u);
    s.At(2);
    // Accepts the request untouched, so the pages are built from exactly the values the editor
    // preset.
    s.host.addEmptyPages = [](ly::IScoreEditorHost::AddEmptyPagesRequest&) { return true; };
    lytest::UndoBytes bytes(s.score);

    s.editor.AddEmptyPages();

    ASSERT_EQ(s.host.emptyPages.size(), 1u);
    // Five is the number of lines on the page and four the number of bars on the cursor's line.
    // Together they add 5 * 4 = 20 bars to the 20 there were.
    EXPECT_EQ(s.host.emptyPages[0].systems, 5);
    EXPECT_EQ(s.host.emptyPages[0].measures, 4);
    ASSERT_EQ(s.grid->GetSystemCount(), 40);
    for (int line = 0; line < 5; ++line)
        for (int b = 1; b < 4; ++b)
            EXPECT_EQ(s.Bar(20 + 4 * line + b)->GetNominalWidth(), s.Bar(20 + 4 * line)->GetNominalWidth());
    // The new bars make five lines of four.
    int newLines = 0;
    // The new lines may fall on more than one page, so the search covers each page and knows a new
    // line by its first bar having index 20 or more. Five such lines of four bars account for the
    // 20 added.
    for (int p = 0; p < s.part->GetPageCount(); ++p)
        for (const auto& line : s.Page(p)->GetLines())
            if (static_cast<CSystem*>(line->GetFirstBar())->GetIndex() >= 20) {
                ++newLines;
                EXPECT_EQ(line->GetBarCount(), 4);
            }
    EXPECT_EQ(newLines, 5);
    ExpectOneStepBackToTheBytes(s, bytes, 44165);
}

TEST(EditorStructure, CancelledEmptyPagesRecordNothing) {
    Score s(1, 6);
    s.At(0);
    lytest::UndoBytes bytes(s.score);
    s.editor.AddEmptyPages();
    // No answer function is set, so the dialog counts as cancelled. It was still opened once,
    // which shows that the command got that far before it stopped.
    EXPECT_EQ(s.host.emptyPages.size(), 1u);
    EXPECT_EQ(s.grid->GetSystemCount(), 6);
    EXPECT_EQ(s.Steps(), 0u);
    EXPECT_TRUE(bytes.Undone());
}

// ---------------------------------------------------------------- barlines

// The barline's hit rectangle on the row of line LINE with all of FLAGS set; null when none.
HitRect* BarlineHit(Score& s, const CBarlineChunk* barline, int line, std::uint32_t flags) {
    // Draws first so that the hit list matches the present layout. FLAGS of 0 accepts a rectangle
    // whatever its flags, while the rectangles marked as the repeat after signatures are passed
    // over. The result points into the row's pool, and the tests use it before drawing again.
    s.Draw();
    LineStaff* row = s.Line(line)->GetFirstStaff();
    for (std::int32_t index : row->GetSecondaryHits())
        if (HitRect* r = row->GetHitPool()->Get(index); r && r->chunk == barline &&
                                                        (r->flags & flags) == flags &&
                                                        !(r->flags & ly::kHitRepeatAfterSignatures))
            return r;
    return nullptr;
}

TEST(EditorStructure, ABarlineDrawnAtALineEdgeAsksFirstAndCancelKeepsIt) {
    struct Case {
        int bar;  // the bar the barline ends
        int line;
        std::uint32_t flags;
        bool asks;
    };
    const Case cases[] = {
        {3, 0, ly::kHitLineClosing, true},
        {3, 1, ly::kHitLineOpening, true},
        {1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar * 10 + c.line);
        ly::ScriptedInteractions script;
        // Cancel is queued for each case, including the one that must not ask. There the answer
        // stays unused, and the empty record of message boxes proves it.
        script.QueueMessageBox(IDCANCEL);
        Score s(1, 8);
        FourBarsPerLine(s);
        s.At(c.line);
        CBarlineChunk* barline = s.Bar(c.bar)->GetEndBarline();
        HitRect* hit = BarlineHit(s, barline, c.line, c.flags);
        ASSERT_NE(hit, nullptr);
        lytest::UndoBytes bytes(s.score);

        s.editor.DeleteBarline(hit);

        const std::vector<ly::Interaction> boxes = script.Records("MessageBox");
        if (!c.asks) {
            // A barline inside the line goes at once.
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(s.grid->GetSystemCount(), 7);
            ExpectOneStepBackToTheBytes(s, bytes, 44049);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "Removing a barline at the end of a system will cause notes to scroll to next system.");
        EXPECT_EQ(boxes[0].type, UINT(MB_OKCANCEL | MB_ICONINFORMATION));
        EXPECT_EQ(s.grid->GetSystemCount(), 8);
        EXPECT_EQ(s.Bar(c.bar)->GetEndBarline(), barline);
        EXPECT_EQ(s.Steps(), 0u);
        EXPECT_TRUE(bytes.Undone());
    }
}

TEST(EditorStructure, DeletingALineEndBarlineBeforeAKeyChangeAloneAppliesTheKeyAgain) {
    ly::ScriptedInteractions script;
    script.QueueMessageBox(IDOK);
    Score s(1, 8);
    FourBarsPerLine(s);
    CKeySignatureChunk* key = nullptr;
    // Bar 4 opens the second line, so the key change stands right behind the barline that will be
    // deleted.
    s.Quietly([&](CEditTransaction& t) {
        key = InsertKeySignatureChunk(t, ++s.doc.counter, s.M(4));
        key->Set(2, CKeySignatureChunk::kSharps, false);
    });
    s.Relayout();
    // No courtesy signature may be showing before the edit; otherwise finding one at the end would
    // prove nothing.
    ASSERT_FALSE(key->ShowsCourtesy());
    s.At(0);
    HitRect* hit = BarlineHit(s, s.Bar(3)->GetEndBarline(), 0, ly::kHitLineClosing);
    ASSERT_NE(hit, nullptr);
    lytest::UndoBytes bytes(s.score);

    s.editor.DeleteBarline(hit);

    EXPECT_EQ(script.Records("MessageBox").size(), 1u);
    ASSERT_EQ(s.grid->GetSystemCount(), 7);
    // The merged bar keeps the key it had; the music after it keeps the new key, set again and
    // shown as a courtesy at the line's end.
    EXPECT_EQ(s.M(3)->GetKeySignatureChunk(), nullptr);
    // Old bars 3 and 4 have become bar 3, so index 4 is now old bar 5. It had no key signature of
    // its own and must own one after the merge.
    ASSERT_TRUE(s.M(4)->OwnsKeySignature());
    auto* after = dynamic_cast<CKeySignatureChunk*>(s.M(4)->GetKeySignatureChunk());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetCount(), 2);
    EXPECT_TRUE(after->IsSharps());
    EXPECT_TRUE(after->ShowsCourtesy());
    ExpectOneStepBackToTheBytes(s, bytes, 44049);
}

TEST(EditorStructure, DeletingALineEndBarlineBeforeATimeChangeAloneKeepsTheChangeForTheMusicAfter) {
    ly::ScriptedInteractions script;
    script.QueueMessageBox(IDOK);
    Score s(1, 8);
    FourBarsPerLine(s);
    s.Quietly([&](CEditTransaction& t) {
        CTimeSignatureChunk* time = InsertTimeSignatureChunk(t, s.Bar(4), ++s.doc.counter);
        time->Set(3, 4, false);
    });
    // Only bar 4 was given the 3/4 directly. The carry runs before the layout, so that the bars
    // behind it are laid out with the change in force.
    s.grid->CarryTimeSignatures();
    s.Relayout();
    s.At(0);
    HitRect* hit = BarlineHit(s, s.Bar(3)->GetEndBarline(), 0, ly::kHitLineClosing);
    ASSERT_NE(hit, nullptr);
    lytest::UndoBytes bytes(s.score);

    s.editor.DeleteBarline(hit);

    ASSERT_EQ(s.grid->GetSystemCount(), 7);
    auto* merged = dynamic_cast<CTimeSignatureChunk*>(s.Bar(3)->GetTimeSignatureChunk());
    auto* next = dynamic_cast<CTimeSignatureChunk*>(s.Bar(4)->GetTimeSignatureChunk());
    ASSERT_NE(merged, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(merged->GetNumerator(), 4);
    EXPECT_TRUE(s.Bar(4)->OwnsTimeSignature());
    EXPECT_EQ(next->GetNumerator(), 3);
    EXPECT_EQ(next->GetDenominator(), 4);
    // The last of the seven bars must refer to the very same chunk as bar 4, so the 3/4 reaches
    // the end of the music without being set again on the way.
    EXPECT_EQ(s.Bar(6)->GetTimeSignatureChunk(), next);
    ExpectOneStepBackToTheBytes(s, bytes, 44049);
}

// ---------------------------------------------------------------- default voices

TEST(EditorStructure, DefaultVoicesClearTheSelectedChordsPermanentVoiceInOneStep) {
    Score s(1, 4);
    auto* slice = new CVerticalEventChunk(++s.doc.counter);
    slice->SetPosition(0x1000);
    slice->AttachToMeasure(s.M(1));
    auto* chord = new CStemChunk(++s.doc.counter, 4, 0);
    chord->AttachToSlice(slice);
    chord->CreateNote(++s.doc.counter, editortest::EditedStaff<>::kSecondLine);
    // The chord needs both a permanent voice to lose and the selection, since the command works on
    // selected chords. A value of -1 afterwards means that no voice is fixed.
    chord->SetPermanentVoice(1);
    chord->Select();
    s.Relayout();
    s.At(0);
    lytest::UndoBytes bytes(s.score);
    s.editor.SetDefaultVoices();
    EXPECT_EQ(chord->GetPermanentVoice(), -1);
    ExpectOneStepBackToTheBytes(s, bytes, 44100);
}

// ---------------------------------------------------------------- parts

TEST(EditorStructure, InsertPartBeforeAndAfterAddThePartOfTheDialogAndGoToItsFirstPage) {
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after);
        Score s(1, 4);
        s.At(0);
        CPart* old = s.part;
        s.host.newPart = [](NewPartDescription& part) {
            part.partName = "Flute";
            return true;
        };
        lytest::UndoBytes bytes(s.score);
        if (after)
            s.editor.InsertPartAfter();
        else
            s.editor.InsertPartBefore();
        ASSERT_EQ(s.score.GetPartCount(), 2);
        CPart* added = s.score.GetPart(after ? 1 : 0);
        // The old part is found by its pointer, at index 1 after an insertion before it and at
        // index 0 after one behind it.
        EXPECT_EQ(s.score.GetPart(after ? 0 : 1), old);
        EXPECT_EQ(s.editor.GetCurrentPart(), added);
        EXPECT_EQ(s.editor.GetCurrentPage(), added->GetFirstPage());
        EXPECT_EQ(s.editor.GetLineIndex(), 0);
        ExpectOneStepBackToTheBytes(s, bytes, CScore::kInsertPartName);
    }
}

TEST(EditorStructure, CancelledDialogsOfTheEditorsCommandsChangeNothing) {
    Score s(1, 4);
    s.At(0);
    CGuitarChordChunk* chord = nullptr;
    s.Quietly([&](CEditTransaction& t) {
        t.Add(std::make_unique<COpGuitarChordChunkIns>(s.M(1), ++s.doc.counter, 0x1000));
        // The id was drawn from the counter just before the insertion, so the counter still holds
        // it and the new chord can be looked up by it. Drawing another id in between would break
        // this.
        chord = dynamic_cast<CGuitarChordChunk*>(s.M(1)->FindChunkById(s.doc.counter));
    });
    ASSERT_NE(chord, nullptr);
    s.Relayout();
    s.At(0);
    lytest::UndoBytes bytes(s.score);
    s.editor.InsertPartAfter();
    // The command takes x in hundredths of a pixel, so the pixel from Pixel is multiplied by 100
    // again.
    s.editor.InsertGuitarChord(s.Pixel(2).x * 100, 0, false);
    s.editor.EditGuitarChord(chord, 0, true, true);
    s.editor.ChangeDrumTrack();
    // Inserting and editing a chord each opened the chord dialog once. The host keeps no record
    // for the part and drum dialogs, so for these two only the missing steps and the unchanged
    // bytes speak.
    EXPECT_EQ(s.host.chords.size(), 2u);
    EXPECT_EQ(s.Steps(), 0u);
    EXPECT_TRUE(bytes.Undone());
}

// ---------------------------------------------------------------- guitar chords

// The guitar chords of MEASURE.
std::vector<CGuitarChordChunk*> ChordsIn(const CMeasure* measure) {
    std::vector<CGuitarChordChunk*> chords;
    for (CMeasureChunk* chunk : measure->GetChunks())
        if (auto* chord = dynamic_cast<CGuitarChordChunk*>(chunk)) chords.push_back(chord);
    return chords;
}

// The palette's current chord for a test, given back afterwards.
struct CurrentChordScope {
    // The current chord is static and thus shared by the tests in the process. It is copied here
    // and put back by the destructor, also when an ASSERT leaves the test early. Copying is
    // deleted because a second object would write the saved chord back once more.
    CurrentChordScope() : saved(CPaletteSet::s_currentChord) {}
    ~CurrentChordScope() { CPaletteSet::s_currentChord = saved; }
    CurrentChordScope(const CurrentChordScope&) = delete;
    CurrentChordScope& operator=(const CurrentChordScope&) = delete;
    CGuitarChunkData saved;
};

TEST(EditorStructure, AGuitarChordIsInsertedFromTheCurrentChordAsTheDialogLeftIt) {
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        CurrentChordScope current;
        CPaletteSet::s_currentChord.Clear();
        CPaletteSet::s_currentChord.root = 5;
        Score s(1, 4);
        s.At(0);
        // The dialog turns root 5 into 3, so the checks can tell the two apart: 5 must have been
        // offered from the current chord and 3 must end up in the bar.
        s.host.guitarChord = [](CGuitarChunkData& chord) {
            chord.root = 3;
            chord.ResetDiagram();
            return true;
        };
        lytest::UndoBytes bytes(s.score);

        s.editor.InsertGuitarChord(s.Pixel(2).x * 100, 0, hidden);

        ASSERT_EQ(s.host.chords.size(), 1u);
        EXPECT_EQ(s.host.chords[0].root, 5);
        const std::vector<CGuitarChordChunk*> chords = ChordsIn(s.M(2));
        ASSERT_EQ(chords.size(), 1u);
        EXPECT_EQ(chords[0]->GetRecord().root, 3);
        EXPECT_EQ(chords[0]->GetRecord().baseFret, 1);
        EXPECT_EQ(chords[0]->IsFlagged(), hidden);
        ExpectOneStepBackToTheBytes(s, bytes, 44066);
    }
}

TEST(EditorStructure, AGuitarChordInsertedBesideEveryBarRecordsNothing) {
    CurrentChordScope current;
    Score s(1, 4);
    s.At(0);
    // The dialog accepts, so the missing step cannot come from a Cancel. It comes from the place:
    // x is -100000, far to the left of the first bar.
    s.host.guitarChord = [](CGuitarChunkData&) { return true; };
    s.editor.InsertGuitarChord(-100000, 0, false);
    EXPECT_EQ(s.host.chords.size(), 1u);
    EXPECT_EQ(s.Steps(), 0u);
}

TEST(EditorStructure, AGuitarChordIsEditedFromItsOwnRecordOnAClickElseFromTheCurrentChord) {
    for (const bool fromClick : {true, false}) {
        SCOPED_TRACE(fromClick);
        CurrentChordScope current;
        CPaletteSet::s_currentChord.Clear();
        CPaletteSet::s_currentChord.root = 6;
        Score s(1, 4);
        CGuitarChordChunk* chord = nullptr;
        s.Quietly([&](CEditTransaction& t) {
            t.Add(std::make_unique<COpGuitarChordChunkIns>(s.M(1), ++s.doc.counter, 0x1000));
            chord = dynamic_cast<CGuitarChordChunk*>(s.M(1)->FindChunkById(s.doc.counter));
        });
        ASSERT_NE(chord, nullptr);
        // Three different roots show where a value came from: 2 is the chord's own, 6 the current
        // chord's and 4 the dialog's answer. The dialog must open with 2 on a click and with 6
        // otherwise, and the chord ends with 4 both times.
        chord->GetRecord().root = 2;
        s.Relayout();
        s.At(0);
        s.host.guitarChord = [](CGuitarChunkData& record) {
            record.root = 4;
            return true;
        };
        lytest::UndoBytes bytes(s.score);

        s.editor.EditGuitarChord(chord, 0, true, fromClick);

        ASSERT_EQ(s.host.chords.size(), 1u);
        EXPECT_EQ(s.host.chords[0].root, fromClick ? 2 : 6);
        EXPECT_EQ(chord->GetRecord().root, 4);
        EXPECT_TRUE(chord->IsFlagged());
        ExpectOneStepBackToTheBytes(s, bytes, 44066);
    }
}

// ---------------------------------------------------------------- drum track

TEST(EditorStructure, TheAutomaticDrumTrackTakesTheDialogsPatternsInOneStep) {
    Score s(1, 4);
    s.At(0);
    // The answer function adds one pattern for 0 to 3 and hands back no part, which must reach the
    // score as a null current part.
    s.host.drumTrack = [](CDrumTrackList& drums, CPart*& part) {
        drums.InsertRange("Rock", 0, 3);
        part = nullptr;
        return true;
    };
    lytest::UndoBytes bytes(s.score);
    s.editor.ChangeDrumTrack();
    const CDrumTrackList& drums = s.score.GetDrumTrack();
    // One range was inserted, but two entries are expected: "Rock" over 0 to 3 and a silent entry
    // after it.
    ASSERT_EQ(drums.GetCount(), 2);
    EXPECT_EQ(drums.GetEntry(0).GetName(), "Rock");
    EXPECT_EQ(drums.GetEntry(0).GetFirst(), 0);
    EXPECT_EQ(drums.GetEntry(0).GetLast(), 3);
    EXPECT_TRUE(drums.GetEntry(1).IsSilent());
    EXPECT_EQ(s.score.GetCurrentPart(), nullptr);
    ExpectOneStepBackToTheBytes(s, bytes, 44156);
}

}  // namespace editor_structure_test
