/*
 * Copies the bracketing word of each staff into a list, edits the group bits there and writes back
 * the words that differ. Build has to run first; the staves keep their old words until Apply. A
 * new entry takes its groups from one neighbour, which may hand over its border bit, and
 * normalising then adds borders that are missing. The three kinds of group follow the same rules,
 * except where an ossia staff meets the border of a barline group.
 */
#include "score/staff_groups.h"

#include "operations/edit_transaction.h"
#include "score/layout_seams.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system_manager.h"

namespace {

constexpr std::uint32_t kGroups[3][3] = {
    {ly::kGroupBarlineMember, ly::kGroupBarlineStart, ly::kGroupBarlineEnd},
    {ly::kGroupBraceMember, ly::kGroupBraceStart, ly::kGroupBraceEnd},
    {ly::kGroupGrandMember, ly::kGroupGrandStart, ly::kGroupGrandEnd},
};

}  // namespace

// Null staves are left out, so an entry's index can differ from the staff's index in the grid.
void StaffBracketList::Build(const CPart& part) {
    entries_.clear();
    if (!part.GetGrid()) return;
    for (CStaff* staff : part.GetGrid()->GetStaves())
        if (staff) entries_.push_back({staff, staff->GetBracketing()});
}

std::string StaffBracketList::GetName(int i) const {
    return i >= 0 && i < int(entries_.size()) && entries_[std::size_t(i)].staff
               ? entries_[std::size_t(i)].staff->GetName()
               : std::string();
}

// Returns 0 outside the list, so the first and last entries see a neighbour that belongs to no
// group.
std::uint32_t StaffBracketList::FlagsAt(int i) const {
    return i >= 0 && i < int(entries_.size()) ? entries_[std::size_t(i)].flags : 0u;
}

bool StaffBracketList::IsOssia(int i) const {
    const CStaff* staff = entries_[std::size_t(i)].staff;
    return staff && staff->GetOssiaKind() != CStaff::kNormal;
}

void StaffBracketList::InsertStaff(int i, CStaff* staff, const CStaff* reference) {
    if (i < 0) i = 0;
    if (i > int(entries_.size())) i = int(entries_.size());
    entries_.insert(entries_.begin() + i, Entry{staff, staff ? staff->GetBracketing() : 0u});
    if (!reference || !staff) return;
    const bool fromAbove = reference->GetStaffNumber() < staff->GetStaffNumber();
    for (const auto& g : kGroups) {
        if (fromAbove)
            InheritFromAbove(i, g[0], g[1], g[2]);
        else
            InheritFromBelow(i, g[0], g[1], g[2]);
    }
}

void StaffBracketList::InheritFromBelow(int i, std::uint32_t m, std::uint32_t s, std::uint32_t e) {
    if (i < 0 || i >= int(entries_.size())) return;
    std::uint32_t& f = entries_[std::size_t(i)].flags;
    const std::uint32_t below = FlagsAt(i + 1);
    if (!(below & m)) {
        f &= ~(m | s | e);
        return;
    }
    f &= ~(s | e);
    // An ossia joins only a group that already runs on above the entry below. At the top border it
    // stays out, or forms a barline group of its own, so a brace never begins on it.
    if (IsOssia(i)) {
        if (!(below & s))
            f |= m;
        else if (m == ly::kGroupBarlineMember)
            f |= m | s | e;  // a barline group of its own
        else
            f &= ~m;
        return;
    }
    f |= m;
    // The start bit moves up: an entry below with member and start keeps member only, and the new
    // entry becomes the start.
    if (below & s) {
        entries_[std::size_t(i + 1)].flags &= ~s;
        f |= s;
    }
}

void StaffBracketList::InheritFromAbove(int i, std::uint32_t m, std::uint32_t s, std::uint32_t e) {
    if (i < 0 || i >= int(entries_.size())) return;
    std::uint32_t& f = entries_[std::size_t(i)].flags;
    const std::uint32_t above = FlagsAt(i - 1);
    if (!(above & m)) {
        f &= ~(m | s | e);
        return;
    }
    f &= ~(s | e);
    if (IsOssia(i)) {
        if (!(above & e))
            f |= m;
        else if (m == ly::kGroupBarlineMember)
            f |= m | s | e;
        else
            f &= ~m;
        return;
    }
    f |= m;
    // The mirror case: the new entry takes over the end bit, so the group grows downwards by one
    // staff.
    if (above & e) {
        entries_[std::size_t(i - 1)].flags &= ~e;
        f |= e;
    }
}

void StaffBracketList::NormaliseGroup(std::uint32_t m, std::uint32_t s, std::uint32_t e) {
    for (int i = 0; i < int(entries_.size()); ++i) {
        std::uint32_t& f = entries_[std::size_t(i)].flags;
        if (!(f & m)) continue;
        // Member, none, member, member becomes a group of one at entry 0 and a group over entries
        // 2 and 3.
        const std::uint32_t p = FlagsAt(i - 1);  // already updated
        const std::uint32_t n = FlagsAt(i + 1);
        if (!(p & m) || (p & e)) f |= s;
        if (!(n & m) || (n & s)) f |= e;
    }
}

void StaffBracketList::NormaliseAll() {
    for (const auto& g : kGroups) NormaliseGroup(g[0], g[1], g[2]);
}

void StaffBracketList::Apply(CEditTransaction& transaction) const {
    transaction.Begin(kChangeBracketingName);
    for (const Entry& entry : entries_)
        if (entry.staff && entry.staff->GetBracketing() != entry.flags)
            entry.staff->SetBracketing(transaction, std::int32_t(entry.flags));
    transaction.End();
}
