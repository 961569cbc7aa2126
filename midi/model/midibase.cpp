#include "midi/model/midibase.h"

void CMidiRangeSelectionObject::HighlightAll(bool includeSelf) {
    if (includeSelf) Highlight();
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.HighlightAll(includeSelf); });
}

void CMidiRangeSelectionObject::UnhighlightAll(bool includeSelf) {
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.UnhighlightAll(includeSelf); });
    if (includeSelf) Unhighlight();
}

void CMidiRangeSelectionObject::SelectAll(bool includeSelf) {
    SetRange(-1, -1);
    if (includeSelf) Select();
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.SelectAll(includeSelf); });
}

void CMidiRangeSelectionObject::DeselectAll(bool includeSelf) {
    SetRange(-1, -1);
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.DeselectAll(includeSelf); });
    if (includeSelf) Deselect();
}

void CMidiRangeSelectionObject::MarkAll(bool value, bool includeSelf) {
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.MarkAll(value, includeSelf); });
    if (includeSelf) SetMarked(value);
}

void CMidiRangeSelectionObject::MarkSelection(bool includeSelf) {
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.MarkSelection(includeSelf); });
    if (includeSelf) MarkIfSelected();
}

void CMidiRangeSelectionObject::SelectRangeBelow(std::int32_t start, std::int32_t end, std::uint32_t mask,
                                                 std::int32_t endTick) {
    Select();
    if (start >= endTick) {
        // A range that starts at or past the end holds nothing (not "everything", as -1 would).
        SetRange(-1, -1);
        return;
    }
    SetRange(start, end);
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.SelectRange(start, end, mask); });
}
