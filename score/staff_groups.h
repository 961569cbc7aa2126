#pragma once
// The staff groups of a part as a list of (staff, group flags) pairs: barline groups (barlines run
// through their staves), brace groups (a square bracket) and grand-staff groups (a curly brace).
// Each staff keeps its memberships as bits of its bracketing word; the list edits them together
// and applies the changes in one undoable step.
#include <cstdint>
#include <string>
#include <vector>

class CEditTransaction;
class CPart;
class CStaff;

class StaffBracketList {
public:
    static constexpr std::int32_t kChangeBracketingName = 44106;  // "Change bracketing"

    struct Entry {
        CStaff* staff = nullptr;
        std::uint32_t flags = 0;
    };

    // One entry per staff of PART in staff order, with the staff's flags.
    void Build(const CPart& part);
    const std::vector<Entry>& GetEntries() const { return entries_; }
    std::vector<Entry>& GetEntries() { return entries_; }
    // The full name of entry I's staff.
    std::string GetName(int i) const;

    // An entry for STAFF at I; with REFERENCE, it joins the groups of the entry above (REFERENCE
    // numbered before STAFF) or of the entry below.
    void InsertStaff(int i, CStaff* staff, const CStaff* reference);
    // Entry I takes the group (MEMBER, START, END) of entry I + 1 / I - 1.
    void InheritFromBelow(int i, std::uint32_t member, std::uint32_t start, std::uint32_t end);
    void InheritFromAbove(int i, std::uint32_t member, std::uint32_t start, std::uint32_t end);
    // Every run of members gets its start and end bits (bits are only added).
    void NormaliseGroup(std::uint32_t member, std::uint32_t start, std::uint32_t end);
    void NormaliseAll();

    // The group (MEMBER, START, END) over the entries ROWS (ascending): one row is a group of
    // its own; of several, the first opens it, the last closes it and the others (only those
    // given) are members.
    void SetGroup(const std::vector<int>& rows, std::uint32_t member, std::uint32_t start, std::uint32_t end);
    // The entries ROWS lose the bits MASK.
    void ClearBits(const std::vector<int>& rows, std::uint32_t mask);
    // Every entry leaves its barline group.
    void ClearBarlineGroups();
    // The barline groups follow the runs of equal brace and grand-staff membership and break
    // where a brace or grand staff begins.
    void BarlinesFromBrackets();
    // Every entry joins a barline group: the one of the entry above while that goes on, else a
    // new one.
    void CompleteBarlineGroups();
    // Walks the brace and grand-staff groups. Checking: the first entry whose groups are not well
    // formed, -1 when all are. CORRECT: the groups are mended and the last faulty entry is given.
    int CheckBracketGroups(bool correct);

    // Every staff whose flags differ from its entry's takes them, in one step.
    void Apply(CEditTransaction& transaction) const;

private:
    std::uint32_t FlagsAt(int i) const;
    bool IsOssia(int i) const;

    std::vector<Entry> entries_;
};
