// Staff groups: the list that edits them, the rules a new staff joins them by, and the per-line
// correction for staves a line does not show.
#include <gtest/gtest.h>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "score/grid_ops.h"
#include "score/staff_groups.h"
#include "tests/layout/layout_fixture.h"

namespace {

using layouttest::LaidOut;

// The tests compare whole flag words, and an edge staff is also a member of its group, so each
// edge constant carries the member bit together with its start or end bit.
constexpr std::uint32_t kBarStart = ly::kGroupBarlineMember | ly::kGroupBarlineStart;
constexpr std::uint32_t kBarEnd = ly::kGroupBarlineMember | ly::kGroupBarlineEnd;
constexpr std::uint32_t kBraceStart = ly::kGroupBraceMember | ly::kGroupBraceStart;
constexpr std::uint32_t kBraceEnd = ly::kGroupBraceMember | ly::kGroupBraceEnd;
constexpr std::uint32_t kGrandStart = ly::kGroupGrandMember | ly::kGroupGrandStart;
constexpr std::uint32_t kGrandEnd = ly::kGroupGrandMember | ly::kGroupGrandEnd;

// Two staves joined by all three groups.
struct Pair : gridtest::Grid {
    // The bracketing values are set before Build, because the list takes its entries from the
    // staves and then keeps flags of its own. A later edit of an entry does not reach the staff
    // until Apply.
    Pair() : gridtest::Grid(2, 2) {
        Staff(0)->SetBracketingValue(kBarStart | kBraceStart | kGrandStart);
        Staff(1)->SetBracketingValue(kBarEnd | kBraceEnd | kGrandEnd);
        groups.Build(*part);
    }
    // A new staff at INDEX in the grid and in the list, joining REFERENCE's groups.
    void Insert(int index, int ossiaKind, int reference) {
        // The reference is looked up before AddStaff, since adding at INDEX shifts the staves from
        // there on. With Insert(0, kNormal, 0), a lookup afterwards would return the new staff as
        // its own reference.
        CStaff* ref = Staff(reference);
        CStaff* added = grid->AddStaff(0, ossiaKind, index);
        groups.InsertStaff(index, added, ref);
    }
    std::uint32_t Flags(int i) const { return groups.GetEntries()[std::size_t(i)].flags; }
    StaffBracketList groups;
};

TEST(StaffGroups, ANormalStaffBelowAGroupExtendsIt) {
    Pair p;
    // The end bits move down by one: staff 1 was the last of all three groups and becomes a plain
    // member, while the new staff 2 takes over the three ends.
    p.Insert(2, CStaff::kNormal, 1);
    EXPECT_EQ(p.Flags(1), ly::kGroupBarlineMember | ly::kGroupBraceMember | ly::kGroupGrandMember);
    EXPECT_EQ(p.Flags(2), kBarEnd | kBraceEnd | kGrandEnd);
}

TEST(StaffGroups, AnOssiaBelowAGroupGetsABarlineGroupOfItsOwn) {
    Pair p;
    p.Insert(2, CStaff::kOssiaBelow, 1);
    // The reference keeps its ends, so the old groups stop where they did. The ossia gets start
    // and end on the same staff, a barline group of one, and no brace or grand bits.
    EXPECT_EQ(p.Flags(1), kBarEnd | kBraceEnd | kGrandEnd);
    EXPECT_EQ(p.Flags(2), kBarStart | ly::kGroupBarlineEnd);
}

TEST(StaffGroups, ANormalStaffAboveAGroupTakesItsStart) {
    Pair p;
    p.Insert(0, CStaff::kNormal, 0);  // the former first staff lies below the new one
    EXPECT_EQ(p.Flags(0), kBarStart | kBraceStart | kGrandStart);
    EXPECT_EQ(p.Flags(1), ly::kGroupBarlineMember | ly::kGroupBraceMember | ly::kGroupGrandMember);
    // An ossia staff inside a group (not at its start) simply joins it.
    Pair q;
    // Index 1 lies between the two staves of the pair. The reference is the last staff of its
    // groups, but the ossia goes above it, so it takes membership without an edge.
    q.Insert(1, CStaff::kOssiaAbove, 1);
    EXPECT_EQ(q.Flags(1), ly::kGroupBarlineMember | ly::kGroupBraceMember | ly::kGroupGrandMember);
}

TEST(StaffGroups, NormaliseAllGivesEveryRunItsStartAndEnd) {
    gridtest::Grid g(6, 1);
    StaffBracketList list;
    list.Build(*g.part);
    const std::uint32_t m = ly::kGroupBarlineMember;
    // The end bit on entry 2 closes a run even though entry 3 is a member as well. The runs are
    // therefore 0 to 2, then 3 alone (the zero at 4 stops it), then 5 alone, stopped by the end of
    // the list. A run of one gets both start and end.
    const std::uint32_t flags[6] = {m, m, kBarEnd, m, 0, m};
    for (int i = 0; i < 6; ++i) list.GetEntries()[std::size_t(i)].flags = flags[i];
    list.NormaliseAll();
    const std::uint32_t expected[6] = {kBarStart, m, kBarEnd, kBarStart | kBarEnd, 0, kBarStart | kBarEnd};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list.GetEntries()[std::size_t(i)].flags, expected[i]) << i;
}

TEST(StaffGroups, ApplyChangesOnlyTheStavesThatDifferInOneStep) {
    Pair p;
    layouttest::Undoable edit(p);
    const auto before = lytest::SaveScore(p.score);
    // This edits the list entry and not the staff. Staff 0 still matches its entry, so Apply has
    // one staff to change and the undo group holds one item.
    p.groups.GetEntries()[1].flags |= ly::kGroupBarlineStart;
    p.groups.Apply(edit.transaction);
    ASSERT_EQ(edit.undo.GetGroupCount(), 1u);
    EXPECT_EQ(edit.undo.GetGroup(0)->GetNameId(), StaffBracketList::kChangeBracketingName);
    EXPECT_EQ(edit.undo.GetGroup(0)->GetCount(), 1u);
    EXPECT_EQ(p.Staff(1)->GetBracketing(), kBarStart | kBarEnd | kBraceEnd | kGrandEnd);
    const auto after = lytest::SaveScore(p.score);
    ASSERT_TRUE(edit.undo.Undo());
    // Comparing the whole saved score, and not just the bracketing, also catches any side effect
    // that an undo leaves behind.
    EXPECT_EQ(lytest::SaveScore(p.score), before);
    ASSERT_TRUE(edit.undo.Redo());
    EXPECT_EQ(lytest::SaveScore(p.score), after);
}

TEST(StaffGroups, AGroupStartingOnAHiddenStaffStartsOnTheFirstShownRow) {
    LaidOut part(3, 2);
    part.Staff(0)->SetBracketingValue(kBarStart | kGrandStart);
    part.Staff(1)->SetBracketingValue(kBarEnd | kGrandEnd);
    // Staff 0 is hidden in both bars, so nothing of it shows on the line and it gets no row. Row 0
    // is then staff 1 and row 1 is staff 2.
    for (int b = 0; b < 2; ++b) part.Bar(b)->GetMeasure(0)->SetShown(false);
    part.Layout();
    const ScoreLine& line = *part.Page(0)->GetLines().front();
    ASSERT_EQ(line.GetRows().size(), 2u);
    const std::uint32_t flags = line.GetRows()[0]->GetFlags();
    // Staff 1 has no start bits of its own, so both starts come from the hidden staff 0. Its own
    // end stays, which makes the row a group of one.
    EXPECT_TRUE(flags & ly::kGroupGrandStart);
    EXPECT_TRUE(flags & ly::kGroupBarlineStart);
    EXPECT_TRUE(flags & ly::kGroupGrandEnd) << "";
    // The third staff keeps its own groups: the row above's bits are not its business.
    EXPECT_EQ(line.GetRows()[1]->GetFlags(), CStaff::kDefaultBracketing);
    // A group end on a hidden staff ends on the last shown row.
    LaidOut end(3, 2);
    end.Staff(0)->SetBracketingValue(kBarStart | kGrandStart);
    end.Staff(1)->SetBracketingValue(ly::kGroupBarlineMember | ly::kGroupGrandMember);
    end.Staff(2)->SetBracketingValue(kBarEnd | kGrandEnd);
    for (int b = 0; b < 2; ++b) end.Bar(b)->GetMeasure(2)->SetShown(false);
    end.Layout();
    // Row 1 is staff 1, a plain member in the score. The end bit it shows comes from staff 2,
    // hidden below it.
    EXPECT_TRUE(end.Page(0)->GetLines().front()->GetRows()[1]->GetFlags() & ly::kGroupGrandEnd);
}

TEST(StaffGroups, AStaffInsertedIntoThePartJoinsItsNeighboursGroupsUndoably) {
    Pair p;
    layouttest::Undoable edit(p);
    const auto before = lytest::SaveScore(p.score);
    // Here the part does the whole job: it adds the staff to the grid and rewrites the bracketing
    // of the new staff and of its neighbour inside one transaction, so one undo must take back
    // both.
    CStaff* added = p.part->InsertStaff(edit.transaction, 2, CStaff::kNormal, p.Staff(1));
    ASSERT_TRUE(added);
    EXPECT_EQ(p.grid->GetStaffCount(), 3);
    EXPECT_EQ(added->GetBracketing(), kBarEnd | kBraceEnd | kGrandEnd);
    EXPECT_EQ(p.Staff(1)->GetBracketing(),
              ly::kGroupBarlineMember | ly::kGroupBraceMember | ly::kGroupGrandMember);
    // The new staff starts hidden in every measure.
    for (CMeasure* m : added->GetMeasures()) EXPECT_FALSE(m->IsShown());
    ASSERT_EQ(edit.undo.GetGroupCount(), 1u);
    EXPECT_EQ(edit.undo.GetGroup(0)->GetNameId(), CPart::kCreateStaffName);
    const auto after = lytest::SaveScore(p.score);
    ASSERT_TRUE(edit.undo.Undo());
    EXPECT_EQ(lytest::SaveScore(p.score), before);
    ASSERT_TRUE(edit.undo.Redo());
    EXPECT_EQ(lytest::SaveScore(p.score), after);
}

// A new staff's measures take the distances of its neighbour's, a quarter of them (the lines three
// quarters) on an ossia staff.
TEST(StaffGroups, AStaffInsertedBesideAnotherTakesItsDistancesScaledForAnOssia) {
    struct Row {
        int kind;
        std::int32_t top, bottom, line;
    };
    // The ossia numbers are rounded down: 2286 / 4 is 571.5 and gives 571, and 609 * 3 / 4 is
    // 456.75 and gives 456.
    const Row rows[] = {{CStaff::kNormal, 2286, 2286, 609}, {CStaff::kOssiaAbove, 571, 571, 456}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        Pair p;
        layouttest::Undoable edit(p);
        // Parameters 0 and 1 are the top and bottom distances and 2 is the line distance. They are
        // set on the reference staff alone, before the insertion reads them.
        for (CMeasure* m : p.Staff(1)->GetMeasures())
            for (int i = 0; i < 3; ++i) m->SetParamValue(i, i < 2 ? 2286 : 609);
        CStaff* added = p.part->InsertStaff(edit.transaction, 1, row.kind, p.Staff(1));
        ASSERT_TRUE(added);
        for (CMeasure* m : added->GetMeasures()) {
            EXPECT_EQ(m->GetParamValue(0), row.top);
            EXPECT_EQ(m->GetParamValue(1), row.bottom);
            EXPECT_EQ(m->GetParamValue(2), row.line);
        }
    }
}

}  // namespace
