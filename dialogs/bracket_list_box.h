#pragma once
// The rows of the bracketing dialog: one owner-drawn row per staff of a staff-group list, with
// the staff's number and name over three marks that show its brace group (yellow), grand-staff
// group (green) and barline group (a white stripe at the right): a group going on through the
// row, opening or closing in it, or a group of this staff alone. Each row's item data is its
// index in the list.
#include <cstdint>

#include "platform/controls.h"

class StaffBracketList;

class CBracketListBox : public CListBox {
    DECLARE_DYNAMIC(CBracketListBox)
public:
    static constexpr int kRowHeight = 24;

    // The list whose entries the rows show (not owned).
    void SetGroups(const StaffBracketList* groups) { m_pGroups = groups; }

    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // One group's mark in the row ROW: the mark's own rectangle MARK, drawn by the group's bits
    // (MEMBER, START, END set in FLAGS) in FILL with edges in EDGE.
    static void DrawMark(CDC& dc, const CRect& row, const CRect& mark, std::uint32_t flags,
                         std::uint32_t member, std::uint32_t start, std::uint32_t end, COLORREF fill,
                         COLORREF edge);

private:
    const StaffBracketList* m_pGroups = nullptr;
};
