// Edits phrased in terms of laid-out lines and rows, the part's bars-per-line and appended bars:
// what they record, in which order, and that every one undoes to the same file bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "platform/interaction.h"
#include "score/grid_ops.h"
#include "score/measure_ops.h"
#include "score/objectfactory.h"
#include "symbols/clef.h"
#include "symbols/register.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "tests/layout/layout_fixture.h"

namespace line_edits_test {

using layouttest::LaidOut;
using layouttest::Undoable;
using Lines = std::vector<std::vector<int>>;

// PAGE and LINE count from 0 and have to exist; nothing is checked here. The tests mostly look a
// line up again for each edit, since a layout may build lines anew and leave an older reference
// behind.
ScoreLine& LineOf(LaidOut& part, int page, int line) {
    return *part.Page(page)->GetLines()[std::size_t(line)];
}

// The kinds of the operations of the open group, in order.
std::vector<std::string> Recorded(const CEditTransaction& transaction) {
    // Call it between Begin and End. With no open group the list comes back empty, which looks the
    // same as a group into which nothing was recorded.
    std::vector<std::string> kinds;
    if (const CMultiOperation* group = transaction.GetOpenGroup())
        for (const auto& op : group->GetMembers()) {
            // The name typeid gives depends on the compiler, for example "15COpSystemResize" or
            // "class COpSystemResize". Cutting at "COp" gives "COpSystemResize" for both. An
            // operation class without "COp" in its name would make substr throw, because find
            // returns npos.
            std::string name = typeid(*op).name();
            kinds.push_back(name.substr(name.find("COp")));
        }
    return kinds;
}

TEST(LineEdits, StretchingByNothingKeepsEveryWidth) {
    LaidOut part(1, 4);
    part.Layout();
    Undoable edit(part);
    edit.transaction.Begin(0);
    LineOf(part, 0, 0).StretchBars(edit.transaction, 0);
    // One operation for each of the line's three bars, even though no width changes. The group is
    // read here because it is still open.
    EXPECT_EQ(Recorded(edit.transaction).size(), 3u);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(part.Bar(b)->GetNominalWidth(), layouttest::kLetterUsable / 3);
    edit.transaction.End();
    // Stretching by 300 spreads it over the bars in proportion.
    part.Layout();
    edit.transaction.Begin(0);
    LineOf(part, 0, 0).StretchBars(edit.transaction, 300);
    edit.transaction.End();
    // The line's 68580 units become 68880, and each bar grows by the same factor: 22860 * 68880 /
    // 68580 = 22960, which is 100 more for each of the three equal bars.
    EXPECT_EQ(part.Bar(0)->GetNominalWidth(), std::int32_t(22860 * (68580.0 + 300) / 68580));
}

TEST(LineEdits, AligningTheLastLineUsesItsOwnFirstBar) {
    LaidOut part(1, 4);
    // Bar 3 begins the second line and bar 0 the first. Their two different gaps show which bar
    // was the source: 900 must reach bars 1 and 2, while bar 0 keeps its 400.
    part.Bar(3)->SetParam(ly::kBarTopGap, 900);
    part.Bar(0)->SetParam(ly::kBarTopGap, 400);
    part.Layout();
    Undoable edit(part);
    edit.transaction.Begin(0);
    LineOf(part, 0, 0).AlignWithNextLine(edit.transaction);  // from the next line's first bar
    LineOf(part, 0, 1).AlignWithNextLine(edit.transaction);  // a line of one bar: nothing to copy
    edit.transaction.End();
    EXPECT_EQ(part.Bar(0)->GetParamValue(ly::kBarTopGap), 400);
    EXPECT_EQ(part.Bar(1)->GetParamValue(ly::kBarTopGap), 900);
    EXPECT_EQ(part.Bar(2)->GetParamValue(ly::kBarTopGap), 900);
    // Three bars fill a single line, so there is no next line to copy from. The line's own first
    // bar is the source instead, and its -2000 reaches bar 2.
    LaidOut last(1, 3);
    last.Bar(0)->SetParam(ly::kBarNameOffset, -2000);
    last.Layout();
    Undoable again(last);
    again.transaction.Begin(0);
    LineOf(last, 0, 0).AlignWithNextLine(again.transaction);
    again.transaction.End();
    EXPECT_EQ(last.Bar(2)->GetParamValue(ly::kBarNameOffset), -2000);
}

// Copying a bar's parameters along a line: every bar of the line but the first takes the source
// bar's parameters 0 to 4 and, staff by staff, its measures' spacing.
TEST(LineEdits, CopyingAlongALineHandsOnEveryParameter) {
    // Five different values, so that a parameter stored under a neighbour's index shows up. The
    // spacings differ between the two staves for the same reason.
    const std::int32_t params[5] = {1500, 2600, -700, 800, 900};
    const std::int32_t spacing[2][3] = {{2000, 2100, 650}, {2200, 2300, 500}};
    LaidOut part(2, 4);
    part.Layout();
    // The checks below rely on this split: bars 1 and 2 are the ones written to, and the source,
    // bar 3, stands on another line.
    ASSERT_EQ(part.Lines(0), (Lines{{0, 1, 2}, {3}}));
    CSystem* source = part.Bar(3);
    Undoable edit(part);
    edit.transaction.Begin(0);
    for (int p = 0; p < 5; ++p) source->SetFavSysParam(edit.transaction, p, params[p]);
    for (int staff = 0; staff < 2; ++staff)
        source->GetMeasure(staff)->SetSpacing(edit.transaction, spacing[staff][0], spacing[staff][1],
                                              spacing[staff][2]);
    edit.transaction.End();
    // Taken after the source is set up and before the copy, so the comparison at the end sees what
    // the copy alone did to the first bar.
    std::int32_t firstBefore[5];
    for (int p = 0; p < 5; ++p) firstBefore[p] = part.Bar(0)->GetParamValue(p);
    // One measure parameter of the first bar is checked as well: the third spacing value of the
    // lower staff, for which the source holds 500.
    const std::int32_t firstLine = part.Bar(0)->GetMeasure(1)->GetParamValue(2);
    edit.transaction.Begin(0);
    LineOf(part, 0, 0).CopyBarParamsFrom(edit.transaction, *source);
    edit.transaction.End();
    for (int b = 1; b <= 2; ++b) {
        for (int p = 0; p < 5; ++p) EXPECT_EQ(part.Bar(b)->GetParamValue(p), params[p]) << b << ", " << p;
        for (int staff = 0; staff < 2; ++staff)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(part.Bar(b)->GetMeasure(staff)->GetParamValue(i), spacing[staff][i])
                    << b << ", staff " << staff << ", " << i;
    }
    // The line's first bar keeps its own.
    for (int p = 0; p < 5; ++p) EXPECT_EQ(part.Bar(0)->GetParamValue(p), firstBefore[p]) << p;
    EXPECT_EQ(part.Bar(0)->GetMeasure(1)->GetParamValue(2), firstLine);
}

TEST(LineEdits, VoiceUseLeavesOutStavesFrom100On) {
    // The table has four entries to a staff, so 400 of them serve staves 0 to 99. Staff 100 would
    // start at index 400, just past the end, and has to be skipped.
    LaidOut part(101, 1);
    part.Layout();
    // Filled with 7 so that the zeros expected below prove that the call clears the table itself.
    // The part has no notes or rests, so no voice is counted.
    std::vector<std::int32_t> table(400, 7);
    LineOf(part, 0, 0).CollectVoiceUse(table.data());
    EXPECT_EQ(table, std::vector<std::int32_t>(400, 0));
}

TEST(LineEdits, LinesOfDifferentBarCountsAreNotMerged) {
    LaidOut part(1, 7);  // lines of 3, 3 and 1 bars
    part.Layout();
    // Catches the message boxes, so that the test can count them and read their text.
    ly::ScriptedInteractions script;
    EXPECT_TRUE(LineOf(part, 0, 0).CanMergeWithNext());
    EXPECT_TRUE(script.Records("MessageBox").empty());
    // Three bars against one: refused with a message box. The next call asks about the same two
    // lines from the lower one and is refused with a box of its own, which makes two.
    EXPECT_FALSE(LineOf(part, 0, 1).CanMergeWithNext());
    EXPECT_FALSE(LineOf(part, 0, 2).CanMergeWithPrevious());
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("Numbers of barlines in systems aren't equal"), std::string::npos);
}

TEST(LineEdits, SplittingALineRecordsInItsOrder) {
    LaidOut part(2, 3);
    part.Layout();
    ScoreLine& line = LineOf(part, 0, 0);
    // Read before the split, because the header gap expected at the end is minus the height the
    // line has now.
    const std::int32_t height = line.GetHeight();
    Undoable edit(part);
    edit.transaction.Begin(0);
    // The first bar has nothing on its left to split off, so the call records nothing. The list
    // compared further down therefore holds the second split alone.
    line.SplitAtBarline(edit.transaction, *part.Bar(0)->GetStartBarline(), 0);  // no bar on its left
    EXPECT_TRUE(Recorded(edit.transaction).empty());
    // 22860 is where bar 1 starts: one bar of a third of the usable 68580.
    line.SplitAtBarline(edit.transaction, *part.Bar(1)->GetStartBarline(), 22860);
    const std::vector<std::string> expected = {
        "COpSystemFavSysParam", "COpSystemFavSysParam", "COpSystemResize", "COpSystemResize",
        "COpSystemFavSysParam", "COpMeasureParam",      "COpMeasureParam", "COpMeasureParam",
        "COpMeasureParam",      "COpMeasureParam",      "COpMeasureParam", "COpMeasureParam",
        "COpMeasureParam"};
    // The whole list is compared: five operations on bars, then eight on measures. One that is
    // added, dropped or moved fails the test, even if the bars end up with the same values.
    EXPECT_EQ(Recorded(edit.transaction), expected);
    edit.transaction.End();
    // Each side of the cut gives up 1800. The right part starts at 22860 + 1800 = 24660. The left
    // part has a right indent of 45720 + 1800 = 47520, which leaves it 68580 - 47520 = 21060, or
    // 22860 - 1800.
    EXPECT_EQ(part.Bar(1)->GetParamValue(ly::kBarLeftIndent), 22860 + 1800);
    EXPECT_EQ(part.Bar(0)->GetParamValue(ly::kBarRightIndent), 68580 - 22860 + 1800);
    EXPECT_EQ(part.Bar(1)->GetNominalWidth(), CSystem::kDefaultWidth - 1800);
    EXPECT_EQ(part.Bar(1)->GetParamValue(ly::kBarHeaderGap), -height);
}

TEST(LineEdits, ClearingAStaffTakesItsAdjacentOssiaStaves) {
    LaidOut part(1, 2);
    // Ossia above, the staff, ossia below, another staff, its ossia below.
    part.grid->AddStaff(0, CStaff::kOssiaAbove, 0);
    // Each index counts the staves already inserted. The ossia put in at 0 has moved the original
    // staff to 1, so 2 is the place directly below it.
    part.grid->AddStaff(0, CStaff::kOssiaBelow, 2);
    part.grid->AddStaff(0, CStaff::kNormal, 3);
    part.grid->AddStaff(0, CStaff::kOssiaBelow, 4);
    // The transaction has no undo list: creating the measures of the new staves is preparation and
    // stays out of the history tested below.
    CEditTransaction direct(&part.doc, nullptr, &part.doc.counter);
    direct.Begin(0);
    for (int s = 0; s < 5; ++s) part.grid->CreateMissingMeasuresForStaff(s, direct);
    direct.End();
    for (int b = 0; b < 2; ++b)
        for (int s = 0; s < 5; ++s) part.Bar(b)->GetMeasure(s)->SetShown(true);
    part.Layout();
    Undoable edit(part);
    edit.transaction.Begin(0);
    LineOf(part, 0, 0).ClearStaffWithOssias(edit.transaction, 1, false);
    edit.transaction.End();
    // Clearing staff 1 hides 0, 1 and 2. Staff 4 is an ossia too, but it follows staff 3 and not
    // the cleared one, so it stays shown.
    for (int s = 0; s < 5; ++s) EXPECT_EQ(part.Bar(0)->GetMeasure(s)->IsShown(), s >= 3) << s;
}

TEST(LineEdits, DeletingAStaffFromALineCarriesItsClefAndKeyOn) {
    // Both services stay installed to the end of the test, through the edit that puts a clef and a
    // key into the next line, the undo and the saves.
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    LaidOut part(2, 6);  // lines of bars 0-2 and 3-5
    auto* clef = new CClefChunk(++part.doc.counter);
    clef->SetKind(CClefChunk::kBass);
    clef->AttachToMeasure(part.Bar(0)->GetMeasure(1));
    auto* key = new CKeySignatureChunk(++part.doc.counter);
    key->AddMeasure(part.Bar(0)->GetMeasure(1));
    key->Set(2, CKeySignatureChunk::kFlats, false);
    // The clef and the key were attached directly, without a transaction, so the links that carry
    // them on to the later bars are renewed here before the layout.
    part.Staff(1)->RelinkKeySignatures();
    part.grid->RelinkAllStaves();
    part.Layout();
    const auto before = lytest::SaveScore(part.score);
    Undoable edit(part);
    // There is no Begin or End here: DeleteStaff groups its own operations, and the single Undo
    // below takes all of them back. The table of edits further down also calls it inside a group
    // that is already open.
    LineOf(part, 0, 0).GetRows()[1]->DeleteStaff(edit.transaction);
    for (int b = 0; b < 3; ++b) EXPECT_FALSE(part.Bar(b)->GetMeasure(1)->IsShown()) << b;
    // The next line's measure starts with the bass clef and owns the key of two flats.
    CMeasure* next = part.Bar(3)->GetMeasure(1);
    auto* carried = dynamic_cast<CClefChunk*>(next->GetStartClef());
    ASSERT_NE(carried, nullptr);
    // The clef's own measure tells a clef placed in bar 3 from the one in bar 0 that merely still
    // applies there.
    EXPECT_EQ(carried->GetMeasure(), next);
    EXPECT_EQ(carried->GetKind(), CClefChunk::kBass);
    EXPECT_TRUE(next->OwnsKeySignature());
    // Besides showing the three measures again, undo has to remove the carried clef and key, or
    // the saved bytes would differ.
    ASSERT_TRUE(edit.undo.Undo());
    EXPECT_EQ(lytest::SaveScore(part.score), before);
}

TEST(LineEdits, BarsPerLine) {
    LaidOut part(1, 7);
    part.Layout();
    Undoable edit(part);
    edit.transaction.Begin(0);
    part.part->SetBarsPerLine(edit.transaction, 0, 6, 2);
    edit.transaction.End();
    // Nothing calls Layout after the edit, so the lines must have been laid out again by the time
    // End returns. Seven bars in twos leave the last one alone on its line.
    EXPECT_EQ(part.Lines(0), (Lines{{0, 1}, {2, 3}, {4, 5}, {6}}));
    EXPECT_EQ(part.Bar(0)->GetNominalWidth(), layouttest::kLetterUsable / 2);
    edit.transaction.Begin(0);
    // The range is cut to the bars there are, -5 to 99 becoming 0 to 6, and 0 bars per line counts
    // as 1.
    part.part->SetBarsPerLine(edit.transaction, -5, 99, 0);  // one bar per line
    edit.transaction.End();
    EXPECT_EQ(part.Lines(0), (Lines{{0}, {1}, {2}, {3}, {4}, {5}, {6}}));
}

TEST(LineEdits, AppendedBarsShareALine) {
    LaidOut part(2, 2);
    part.Layout();
    Undoable edit(part);
    edit.transaction.Begin(0);
    part.part->AppendBars(edit.transaction, 2, 4);
    edit.transaction.End();
    // Two repetitions of four pieces add eight bars to the two already there.
    ASSERT_EQ(part.grid->GetSystemCount(), 10);
    // Each new bar filled a line of its own and was cut into four; the first one of them then
    // finds room on the line before.
    for (int b = 2; b < 10; ++b)
        EXPECT_EQ(part.Bar(b)->GetNominalWidth(), layouttest::kLetterUsable / 4) << b;
    // A new bar is 68580 / 4 = 17145 wide. After two bars of 22860 there is room for one of them
    // (62865) but not for a second (80010). The next four fill a line exactly, and three are left.
    EXPECT_EQ(part.Lines(0), (Lines{{0, 1, 2}, {3, 4, 5, 6}, {7, 8, 9}}));
    // Pieces below 1: one bar per repetition, each on a line of its own.
    edit.transaction.Begin(0);
    // Pieces of 0 count as 1, so two bars are added, each as wide as the line.
    part.part->AppendBars(edit.transaction, 2, 0);
    edit.transaction.End();
    EXPECT_EQ(part.grid->GetSystemCount(), 12);
    EXPECT_EQ(part.Bar(11)->GetNominalWidth(), layouttest::kLetterUsable);
}

// A rest in SLOT of a new slice of MEASURE.
CRestChunk* AddRest(LaidOut& part, CMeasure* measure, std::int32_t position, int slot) {
    // Placed directly in the measure and not through a transaction, so undo knows nothing of it.
    // SLOT is the voice that HasVoice asks about later: slot 1 makes voice 1.
    auto* slice = new CVerticalEventChunk(++part.doc.counter);
    slice->SetPosition(position);
    slice->AttachToMeasure(measure);
    auto* rest = new CRestChunk(++part.doc.counter, 4, 0);
    rest->SetSlotIndex(slot);
    rest->AttachToSlice(slice);
    return rest;
}

using Edit = std::function<void(LaidOut&, CEditTransaction&)>;

// EDIT, recorded in a group of its own, changes the file; undo gives back the bytes from before
// it and redo those from after it.
void ExpectUndoRedo(LaidOut& part, const Edit& edit, const std::string& name) {
    const auto before = lytest::SaveScore(part.score);
    // A history of its own, so that the one Undo below can only take back this edit.
    Undoable undoable(part);
    undoable.transaction.Begin(0);
    edit(part, undoable.transaction);
    undoable.transaction.End();
    const auto after = lytest::SaveScore(part.score);
    // Without this check an edit that does nothing would pass the comparisons after it.
    EXPECT_NE(after, before) << name;
    ASSERT_TRUE(undoable.undo.Undo()) << name;
    EXPECT_EQ(lytest::SaveScore(part.score), before) << name;
    ASSERT_TRUE(undoable.undo.Redo()) << name;
    // The part is left with the edit done again, and callers may go on to examine that state, as
    // the merge test does.
    EXPECT_EQ(lytest::SaveScore(part.score), after) << name;
}

// Every edit is taken back to the same file bytes and done again to the bytes after it.
TEST(LineEdits, EveryEditUndoesToTheSameBytes) {
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"resize", [](LaidOut& p, CEditTransaction& t) { LineOf(p, 0, 0).ResizeBars(t); }},
        {"stretch", [](LaidOut& p, CEditTransaction& t) { LineOf(p, 0, 0).StretchBars(t, -500); }},
        {"show", [](LaidOut& p, CEditTransaction& t) { LineOf(p, 0, 0).ShowStaffMeasures(t, 1, true); }},
        {"clear", [](LaidOut& p, CEditTransaction& t) { LineOf(p, 0, 0).ClearStaffWithOssias(t, 0, true); }},
        {"spacing", [](LaidOut& p,
                       CEditTransaction& t) { LineOf(p, 0, 0).SetStaffSpacing(t, 1, 1000, 900, 500, true); }},
        {"top gap", [](LaidOut& p, CEditTransaction& t) { LineOf(p, 0, 0).SetBarParam(t, 0, 333, true); }},
        {"header", [](LaidOut& p, CEditTransaction& t) { LineOf(p, 0, 1).SetFirstBarHeaderGap(t, 444); }},
        {"align",
         [](LaidOut& p, CEditTransaction& t) { LineOf(p, 0, 0).AlignWithNextLineLeftIndent(t, 99); }},
        {"split",
         [](LaidOut& p, CEditTransaction& t) {
             LineOf(p, 0, 0).SplitAtBarline(t, *p.Bar(1)->GetStartBarline(), 20000);
         }},
        {"row spacing",
         [](LaidOut& p, CEditTransaction& t) {
             LineOf(p, 0, 0).GetRows()[0]->SetMeasureSpacingLast(t, 700);
         }},
        {"delete staff",
         [](LaidOut& p, CEditTransaction& t) { LineOf(p, 0, 0).GetRows()[1]->DeleteStaff(t); }},
        {"insert staff",
         [](LaidOut& p, CEditTransaction& t) {
             LineOf(p, 0, 0).InsertStaffNear(t, *LineOf(p, 0, 0).GetRows()[0], false, CStaff::kOssiaAbove, 0);
         }},
        {"bars per line", [](LaidOut& p, CEditTransaction& t) { p.part->SetBarsPerLine(t, 0, 5, 2); }},
        {"append", [](LaidOut& p, CEditTransaction& t) { p.part->AppendBars(t, 1, 2); }},
        {"unused voices",
         [](LaidOut& p, CEditTransaction& t) {
             // CollectVoiceUse has to fill the table before ApplyUnusedVoices reads it, and on the
             // same line. The table needs its full 400 entries even though this part has two
             // staves.
             std::vector<std::int32_t> table(400);
             LineOf(p, 0, 0).CollectVoiceUse(table.data());
             LineOf(p, 0, 0).ApplyUnusedVoices(t, table.data(), true);
         }},
        {"convert voices",
         [](LaidOut& p, CEditTransaction& t) {
             // The order names, for each place, the staff that goes there, so {1, 0} exchanges the
             // two. The 2 is the length of the array.
             const int order[] = {1, 0};
             LineOf(p, 0, 0).ConvertVoices(t, order, 2, 0);
         }},
        {"row shift",
         [](LaidOut& p, CEditTransaction& t) { LineOf(p, 0, 0).GetRows()[0]->ShiftVerticals(t, 2, 1); }},
        {"unify line bars", [](LaidOut& p, CEditTransaction& t) { p.part->UnifyLineBarParams(t); }},
        {"delete staff rows",
         [](LaidOut& p, CEditTransaction& t) { p.part->DeleteStaffRowsFrom(t, p.Staff(1), 3); }},
    };
    for (const auto& [name, edit] : edits) {
        // Each edit starts from a fresh part, so none depends on what an earlier one left behind.
        LaidOut part(2, 6);
        // Something for the "show" edit to change: with this measure already shown, the bytes
        // after it could equal those before.
        part.Bar(1)->GetMeasure(1)->SetShown(false);
        AddRest(part, part.Bar(0)->GetMeasure(0), 0x2000, 0)->Select();
        AddRest(part, part.Bar(3)->GetMeasure(0), 0x2000, 1);
        // Bar 4 stands in the middle of the second line. Its gap makes the bars of that line
        // differ, which gives the edit that unifies them work to do.
        part.Bar(4)->SetParam(ly::kBarTopGap, 500);
        part.Layout();
        ExpectUndoRedo(part, edit, name);
    }
}

// The voices the table leaves out go from the line's rows; the rows
// of staves from 100 on keep theirs.
TEST(LineEdits, UnusedVoicesGoButNotFromStavesFrom100On) {
    LaidOut part(101, 2);
    part.Layout();
    ScoreLine& line = LineOf(part, 0, 0);
    // Voice 0 sits in bar 0 and voice 1 in bar 1, so both bars have to be on the one line the edit
    // works on.
    ASSERT_EQ(line.GetBarCount(), 2);
    AddRest(part, part.Bar(0)->GetMeasure(0), 0x2000, 0);
    AddRest(part, part.Bar(1)->GetMeasure(0), 0x2000, 1);
    AddRest(part, part.Bar(0)->GetMeasure(100), 0x2000, 2);
    // In the table 1 keeps a voice and 0 removes it. The index is four times the staff plus the
    // voice.
    std::vector<std::int32_t> table(400, 1);
    table[1] = 0;  // staff 0, voice 1
    Undoable edit(part);
    edit.transaction.Begin(0);
    line.ApplyUnusedVoices(edit.transaction, table.data(), false);
    edit.transaction.End();
    EXPECT_TRUE(part.Bar(0)->GetMeasure(0)->HasVoice(0));
    EXPECT_FALSE(part.Bar(1)->GetMeasure(0)->HasVoice(1));
    // A zeroed table: staff 0 loses its last voice, staff 100 keeps voice 2.
    std::fill(table.begin(), table.end(), 0);
    edit.transaction.Begin(0);
    line.ApplyUnusedVoices(edit.transaction, table.data(), false);
    edit.transaction.End();
    EXPECT_FALSE(part.Bar(0)->GetMeasure(0)->HasVoice(0));
    // Voice 2 of staff 100 would be entry 4 * 100 + 2 = 402, beyond the table. The staff is passed
    // over, so its voice stays although the table holds nothing but zeros.
    EXPECT_TRUE(part.Bar(0)->GetMeasure(100)->HasVoice(2));
}

TEST(LineEdits, UnusedVoicesGoFromTheLineOnly) {
    LaidOut part(1, 6);  // lines of bars 0-2 and 3-5
    part.Layout();
    AddRest(part, part.Bar(1)->GetMeasure(0), 0x2000, 1);
    // The same staff and voice as in bar 1, but on the second line. If it went too, the edit would
    // have reached past its own line.
    AddRest(part, part.Bar(4)->GetMeasure(0), 0x2000, 1);
    std::vector<std::int32_t> table(400, 1);
    table[1] = 0;
    Undoable edit(part);
    edit.transaction.Begin(0);
    LineOf(part, 0, 0).ApplyUnusedVoices(edit.transaction, table.data(), false);
    edit.transaction.End();
    EXPECT_FALSE(part.Bar(1)->GetMeasure(0)->HasVoice(1));
    EXPECT_TRUE(part.Bar(4)->GetMeasure(0)->HasVoice(1));
}

// With the following bars asked for, every bar of the part exchanges its staves exactly once.
TEST(LineEdits, ConvertingVoicesToTheEndExchangesEveryBarOnce) {
    // Mode 0 exchanges the staves on this line alone; the other mode goes on to the end of the
    // part.
    for (int mode : {0, CSystem::kRelinkFollowing}) {
        LaidOut part(2, 6);  // lines of bars 0-2 and 3-5
        part.Layout();
        std::vector<CMeasure*> lower;
        // The measure objects themselves change places, so comparing pointers is enough. A bar
        // exchanged twice would have its old upper measure back and fail, just like one that was
        // left out.
        for (int b = 0; b < 6; ++b) lower.push_back(part.Bar(b)->GetMeasure(1));
        const int order[] = {1, 0};
        Undoable edit(part);
        edit.transaction.Begin(0);
        LineOf(part, 0, 0).ConvertVoices(edit.transaction, order, 2, mode);
        edit.transaction.End();
        for (int b = 0; b < 6; ++b)
            EXPECT_EQ(part.Bar(b)->GetMeasure(0) == lower[std::size_t(b)], b < 3 || mode != 0)
                << mode << " " << b;
    }
}

// Two lines of one staff merge into one line of two staves, from either line, with the upper
// line's music on the upper staff.
TEST(LineEdits, MergedLinesKeepTheUpperLineOnTop) {
    for (bool fromUpper : {true, false}) {
        LaidOut part(1, 6);  // lines of bars 0-2 and 3-5
        part.Layout();
        ASSERT_EQ(part.Lines(0), (Lines{{0, 1, 2}, {3, 4, 5}}));
        // Pointers are compared after an undo and a redo, so the merge and both steps have to move
        // the same measure objects and not replace them with copies.
        std::vector<CMeasure*> measures;
        for (int b = 0; b < 6; ++b) measures.push_back(part.Bar(b)->GetMeasure(0));
        ExpectUndoRedo(
            part,
            [&](LaidOut& p, CEditTransaction& t) {
                // The lambda runs once, since redo replays the recorded operations.
                // MergeWithPrevious is called on the lower line, so both cases join the same two
                // lines.
                EXPECT_TRUE(fromUpper ? LineOf(p, 0, 0).MergeWithNext(t)
                                      : LineOf(p, 0, 1).MergeWithPrevious(t));
            },
            fromUpper ? "with next" : "with previous");
        // Bars 3 to 5 have joined bars 0 to 2: six bars of one staff become three of two, with bar
        // 3's music now under bar 0's.
        ASSERT_EQ(part.grid->GetSystemCount(), 3);
        ASSERT_EQ(part.grid->GetStaffCount(), 2);
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(part.Bar(b)->GetMeasure(0), measures[std::size_t(b)]) << b;
            EXPECT_EQ(part.Bar(b)->GetMeasure(1), measures[std::size_t(b + 3)]) << b;
        }
    }
}

// A line whose staves find no free staff in the other line merges nothing.
TEST(LineEdits, LinesWithoutFreeStavesDoNotMerge) {
    LaidOut part(3, 6);
    part.Layout();
    ASSERT_GE(part.Page(0)->GetLines().size(), 2u);
    Undoable edit(part);
    edit.transaction.Begin(0);
    EXPECT_FALSE(LineOf(part, 0, 0).MergeWithNext(edit.transaction));
    EXPECT_FALSE(LineOf(part, 0, 1).MergeWithPrevious(edit.transaction));
    // A refused merge has to leave the group empty, with no half-done operations in it. This is
    // read before End, while the group is still open.
    EXPECT_TRUE(Recorded(edit.transaction).empty());
    edit.transaction.End();
    EXPECT_EQ(part.grid->GetSystemCount(), 6);
}

}  // namespace line_edits_test
