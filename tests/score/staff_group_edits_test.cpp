// The bracketing dialog's edits of a staff-group list: groups set over selected rows, the check
// and mending of brace and grand-staff groups, and the barline groups derived or completed.
#include <gtest/gtest.h>

#include <vector>

#include "score/layout_seams.h"
#include "score/staff_groups.h"

namespace staff_group_edits_test {

using Flags = std::vector<std::uint32_t>;

// Groups are kept as bits on each row: its rows have the member bit, the top one also the start
// bit and the bottom one the end bit. A group of a single row therefore has all three.
constexpr std::uint32_t kBrace = ly::kGroupBraceMember;
constexpr std::uint32_t kBraceFirst = ly::kGroupBraceMember | ly::kGroupBraceStart;
constexpr std::uint32_t kBraceLast = ly::kGroupBraceMember | ly::kGroupBraceEnd;
constexpr std::uint32_t kBraceOne = kBraceFirst | ly::kGroupBraceEnd;
constexpr std::uint32_t kGrand = ly::kGroupGrandMember;
constexpr std::uint32_t kGrandFirst = ly::kGroupGrandMember | ly::kGroupGrandStart;
constexpr std::uint32_t kGrandLast = ly::kGroupGrandMember | ly::kGroupGrandEnd;
constexpr std::uint32_t kGrandOne = kGrandFirst | ly::kGroupGrandEnd;

// The entries get a null pointer beside their flags, so the edits tested here have to work from
// the flags alone.
StaffBracketList ListOf(const Flags& flags) {
    StaffBracketList list;
    for (std::uint32_t f : flags) list.GetEntries().push_back({nullptr, f});
    return list;
}

Flags FlagsOf(const StaffBracketList& list) {
    Flags flags;
    for (const StaffBracketList::Entry& entry : list.GetEntries()) flags.push_back(entry.flags);
    return flags;
}

TEST(StaffGroupEdits, SettingAGroupOverSelectedRows) {
    const struct {
        const char* what;
        std::vector<int> rows;
        // The caller names the three bits to set, so one edit serves braces, grand staves and
        // barlines. For barlines they are 1, 2 and 4: a first row reads 3, a middle row 1, a last
        // row 5 and a group of one row 7.
        std::uint32_t member, start, end;
        Flags before, after;
    } cases[] = {
        {"one row: a group of its own",
         {2},
         kGrand,
         ly::kGroupGrandStart,
         ly::kGroupGrandEnd,
         Flags(5, 0),
         {0, 0, kGrandOne, 0, 0}},
        {"rows 2 and 4 of five: the row between is left alone",
         {1, 3},
         kBrace,
         ly::kGroupBraceStart,
         ly::kGroupBraceEnd,
         Flags(5, 0),
         {0, kBraceFirst, 0, kBraceLast, 0}},
        {"three rows: old first and last bits go",
         {0, 1, 2},
         kBrace,
         ly::kGroupBraceStart,
         ly::kGroupBraceEnd,
         {kBraceLast, kBraceOne, kBraceFirst},
         {kBraceFirst, kBrace, kBraceLast}},
        {"barlines: other groups are kept",
         {0, 1},
         1,
         2,
         4,
         {kGrandFirst, kGrandLast},
         {kGrandFirst | 3, kGrandLast | 5}},
    };
    for (const auto& c : cases) {
        StaffBracketList list = ListOf(c.before);
        // On the given rows the old start and end bits of this kind are replaced and other kinds
        // stay. In the three-row case the middle row goes from a group of its own to a plain
        // member.
        list.SetGroup(c.rows, c.member, c.start, c.end);
        EXPECT_EQ(FlagsOf(list), c.after) << c.what;
    }
}

TEST(StaffGroupEdits, CheckingFindsTheFirstFaultAndCorrectingMendsTheGroups) {
    const struct {
        const char* what;
        Flags before;
        // Row where a check without correction stops, counted from 0, or -1 if the groups are in
        // order.
        int firstFault;
        Flags corrected;
        // Correction carries on past each fault and returns the last row at which it noticed one.
        // That need not be a row it changed: with rows 1 and 3 set as first and last, only those
        // two change, yet the result is 4.
        int lastFault;
    } cases[] = {
        {"well formed",
         {kBraceFirst | kGrandOne, kBraceLast, 0, kBraceOne},
         -1,
         {kBraceFirst | kGrandOne, kBraceLast, 0, kBraceOne},
         -1},
        {"an open group at the end is no fault", {0, kBraceFirst, kBrace}, -1, {0, kBraceFirst, kBrace}, -1},
        {"rows 2 and 4 of five set without correction",
         {0, kBraceFirst, 0, kBraceLast, 0},
         2,
         {0, kBraceOne, 0, kBraceOne, 0},
         4},
        {"a member with no first staff above it",
         {0, kBrace, kBraceLast},
         1,
         {0, kBraceFirst, kBraceLast},
         1},
        {"a first staff inside a group closes the group above",
         {kBraceFirst, kBraceFirst, kBraceLast},
         1,
         {kBraceOne, kBraceFirst, kBraceLast},
         1},
        {"a grand staff without its first staff", {kGrandLast}, 0, {kGrandOne}, 0},
        {"a brace starts inside a grand staff only where it starts",
         {kGrandFirst, kGrand | kBraceFirst, kGrandLast | kBraceLast},
         1,
         {kGrandOne, kGrandFirst | kBraceFirst, kGrandLast | kBraceLast},
         1},
    };
    for (const auto& c : cases) {
        StaffBracketList checked = ListOf(c.before);
        EXPECT_EQ(checked.CheckBracketGroups(false), c.firstFault) << c.what;
        EXPECT_EQ(FlagsOf(checked), c.before) << c.what << ": checking changes nothing";
        StaffBracketList corrected = ListOf(c.before);
        EXPECT_EQ(corrected.CheckBracketGroups(true), c.lastFault) << c.what;
        EXPECT_EQ(FlagsOf(corrected), c.corrected) << c.what;
        // A second check has to find nothing, so one correcting pass is enough even where several
        // groups were mended.
        EXPECT_EQ(corrected.CheckBracketGroups(false), -1) << c.what << ": mended";
    }
}

TEST(StaffGroupEdits, BarlineGroupsFollowTheBracketsOrAreCompleted) {
    // Four staves, the second and third a brace group: barline groups 1, 2-3 and 4.
    StaffBracketList derived = ListOf({0, kBraceFirst, kBraceLast, 0});
    // Neighbouring rows with the same brackets share a barline group. The outer staves have no
    // bracket and no neighbour like themselves, so each becomes a group of one, 7.
    derived.BarlinesFromBrackets();
    EXPECT_EQ(FlagsOf(derived), (Flags{7, kBraceFirst | 3, kBraceLast | 5, 7}));
    // A grand staff that starts right after another breaks the group, though the membership is equal.
    StaffBracketList grand = ListOf({kGrandOne, kGrandOne, 5, 0});
    // Barline bits are rebuilt, not added to: the 5 on the third row becomes 3, because it and the
    // fourth row, both without a bracket, now form one group.
    grand.BarlinesFromBrackets();
    EXPECT_EQ(FlagsOf(grand), (Flags{kGrandOne | 7, kGrandOne | 7, 3, 5}));

    // Clear All leaves no barline group; completing makes one of the staves left outside.
    StaffBracketList cleared = ListOf({7, kBraceFirst | 3, kBraceLast | 5, 7});
    cleared.ClearBarlineGroups();
    EXPECT_EQ(FlagsOf(cleared), (Flags{0, kBraceFirst, kBraceLast, 0}));
    // Completing looks at the barline bits and ignores the brackets, so the four staves become one
    // group, 3, 1, 1, 5, that runs through the brace.
    cleared.CompleteBarlineGroups();
    EXPECT_EQ(FlagsOf(cleared), (Flags{3, kBraceFirst | 1, kBraceLast | 1, 5}));

    // A staff that starts a group ends the one above; one that continues after an end starts anew.
    StaffBracketList mixed = ListOf({3, 1, 3, 5, 0, 2});
    // The second row gains an end bit because the third starts a group, and the fifth, coming
    // after an end, becomes a start. The last row has a start bit without the member bit; it stays
    // as it is and does not end the group above.
    mixed.CompleteBarlineGroups();
    EXPECT_EQ(FlagsOf(mixed), (Flags{3, 5, 3, 5, 3, 2}));
}

TEST(StaffGroupEdits, ClearingBitsTouchesOnlyTheGivenRows) {
    StaffBracketList list = ListOf({kBraceFirst | kGrandFirst | 3, kBraceLast | kGrandLast | 5});
    // Rows 7 and -1 do not exist in this list and are ignored. The mask covers the brace and
    // grand-staff bits but not the lowest three, so row 1 keeps its barline value 5.
    list.ClearBits({1, 7, -1}, 0x770);
    EXPECT_EQ(FlagsOf(list), (Flags{kBraceFirst | kGrandFirst | 3, 5}));
}

}  // namespace staff_group_edits_test
