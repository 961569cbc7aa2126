// The edits of the bracketing dialog on a staff-group list: groups set and cleared over selected
// entries, barline groups derived from the brackets or completed, and the check (and mending) of
// the brace and grand-staff groups.
#include "score/layout_seams.h"
#include "score/staff_groups.h"

namespace {

// What decides where a barline group runs.
constexpr std::uint32_t kMembership = ly::kGroupBraceMember | ly::kGroupGrandMember;

}  // namespace

void StaffBracketList::SetGroup(const std::vector<int>& rows, std::uint32_t m, std::uint32_t s,
                                std::uint32_t e) {
    // Pointers into entries_ are fine here because nothing is inserted while they are in use. Rows
    // outside the list are dropped first, so the first and last valid rows become the borders.
    std::vector<std::uint32_t*> flags;
    for (int row : rows)
        if (row >= 0 && row < int(entries_.size())) flags.push_back(&entries_[std::size_t(row)].flags);
    if (flags.empty()) return;
    if (flags.size() == 1) {
        *flags.front() |= m | s | e;
        return;
    }
    // Old start and end bits go before the new borders are set, or a former border would split the
    // group. Rows 1, 3 and 4 become start, plain member and end, while row 2 and the bits of other
    // groups stay as they were.
    for (std::uint32_t* f : flags) *f = (*f | m) & ~(s | e);
    *flags.front() |= s;
    *flags.back() |= e;
}

// Neighbours are not adjusted: if a group's first entry loses its bits, the next one has no start
// bit until NormaliseGroup or CheckBracketGroups supplies it.
void StaffBracketList::ClearBits(const std::vector<int>& rows, std::uint32_t mask) {
    for (int row : rows)
        if (row >= 0 && row < int(entries_.size())) entries_[std::size_t(row)].flags &= ~mask;
}

void StaffBracketList::ClearBarlineGroups() {
    for (Entry& entry : entries_) entry.flags &= ~ly::kGroupBarlineBits;
}

// Neighbours without brace or grand-staff membership also count as equal and share a barline
// group. The memberships none, none, brace, brace, none give the groups 0-1, 2-3 and 4.
void StaffBracketList::BarlinesFromBrackets() {
    // A key holds at most the two membership bits, so it never equals this value and the first
    // entry always starts a group.
    constexpr std::uint32_t kNoKey = ~0u;
    std::uint32_t previousKey = kNoKey;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::uint32_t& f = entries_[i].flags;
        const std::uint32_t key = f & kMembership;
        // The start bits separate two adjoining braces, whose membership keys are equal.
        const bool starts = key != previousKey || (f & (ly::kGroupBraceStart | ly::kGroupGrandStart));
        // The end bit can be set on the entry above because its old barline bits were already
        // replaced in the previous round.
        if (starts && i > 0) entries_[i - 1].flags |= ly::kGroupBarlineEnd;
        f = (f & ~ly::kGroupBarlineBits) |
            (starts ? ly::kGroupBarlineMember | ly::kGroupBarlineStart : ly::kGroupBarlineMember);
        previousKey = key;
    }
    if (!entries_.empty()) entries_.back().flags |= ly::kGroupBarlineEnd;
}

void StaffBracketList::CompleteBarlineGroups() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::uint32_t& f = entries_[i].flags;
        const std::uint32_t b = f & ly::kGroupBarlineBits;
        std::uint32_t* previous = i > 0 ? &entries_[i - 1].flags : nullptr;
        // An entry without barline bits, a plain member or one that only ends a group continues
        // the group above, or opens one if that is absent or closed. Start, none, start becomes
        // the groups 0-1 and 2: entry 1 joins, then entry 2 closes it.
        if (b == 0 || b == ly::kGroupBarlineMember || b == (ly::kGroupBarlineMember | ly::kGroupBarlineEnd)) {
            f |= ly::kGroupBarlineMember;
            if (!previous || !(*previous & ly::kGroupBarlineMember) || (*previous & ly::kGroupBarlineEnd))
                f |= ly::kGroupBarlineStart;
        } else if ((b & (ly::kGroupBarlineMember | ly::kGroupBarlineStart)) ==
                   (ly::kGroupBarlineMember | ly::kGroupBarlineStart)) {
            // An entry that opens its own group is left as it is; the group above is closed
            // instead.
            if (previous && (*previous & ly::kGroupBarlineMember)) *previous |= ly::kGroupBarlineEnd;
        }
    }
    if (!entries_.empty() && (entries_.back().flags & ly::kGroupBarlineMember))
        entries_.back().flags |= ly::kGroupBarlineEnd;
}

int StaffBracketList::CheckBracketGroups(bool correct) {
    // One group's rules at entry I; true on a fault.
    const auto step = [&](std::size_t i, std::uint32_t m, std::uint32_t s, std::uint32_t e, bool& inside) {
        std::uint32_t& f = entries_[i].flags;
        std::uint32_t* previous = i > 0 ? &entries_[i - 1].flags : nullptr;
        // A copy from before any mending, so the branches below judge the entry as it was found.
        // INSIDE tells whether the entries above left a group open, and each kind of group has its
        // own.
        const std::uint32_t b = f & (m | s | e);
        bool fault = false;
        if (b == m) {
            if (!inside) {
                fault = true;
                if (correct) {
                    f |= s;
                    inside = true;
                }
            }
        } else if (b == (m | s)) {
            // A group starts while another is open: the mend closes the earlier one on the entry
            // above.
            if (inside) {
                fault = true;
                if (correct && previous) *previous |= e;
            }
            inside = true;
        } else if (b == (m | e)) {
            if (inside) {
                inside = false;
            } else {
                fault = true;
                if (correct) {
                    f |= s;
                    inside = true;
                }
            }
        } else if (inside) {
            // Reached by a non-member or a one-entry group while a group is open. For start, none
            // the fault is reported at entry 1, but the mend puts the end bit on entry 0.
            fault = true;
            if (correct && previous) *previous |= e;
            inside = false;
        }
        return fault;
    };
    // A brace group that starts or ends inside a grand staff does so where the grand staff does.
    const auto nested = [&](std::uint32_t& f, std::uint32_t brace, std::uint32_t grand) {
        if (!(f & brace) || !(f & ly::kGroupGrandMember) || (f & grand)) return false;
        if (correct) f |= grand;
        return true;
    };
    bool inBrace = false;
    bool inGrand = false;
    int faulty = -1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // The order matters: a brace start added here is passed on by the nested checks, and the
        // grand-staff step then sees the grand start they added and closes the group above.
        bool fault = step(i, ly::kGroupBraceMember, ly::kGroupBraceStart, ly::kGroupBraceEnd, inBrace);
        std::uint32_t& f = entries_[i].flags;
        fault |= nested(f, ly::kGroupBraceStart, ly::kGroupGrandStart);
        fault |= nested(f, ly::kGroupBraceEnd, ly::kGroupGrandEnd);
        fault |= step(i, ly::kGroupGrandMember, ly::kGroupGrandStart, ly::kGroupGrandEnd, inGrand);
        if (!fault) continue;
        // Mending goes on to the end of the list, so this finally holds the last faulty entry.
        faulty = int(i);
        if (!correct) return faulty;
    }
    return faulty;
}
