// The grid of the score structure and its editing.
#include <algorithm>

#include "platform/desktop.h"
#include "score/score_structure.h"

void CScrStrucItem::Reset() {
    id = -1;
    sources.clear();
    parent = -1;
    row = 0;
    flags = 0;
    colour = GetSysColor(COLOR_WINDOWTEXT);
    names.clear();
}

std::string CScrStrucItem::DisplayName() const {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += " / ";
        out += names[i];
    }
    return out;
}

void CScrStrucItem::SetSelected(bool selected) {
    if (selected)
        flags |= kSelected;
    else
        flags &= std::uint16_t(~kSelected);
}

CScrStrucItem* CScrStrucGrid::Item(ScrStrucPos pos) {
    if (pos.column < 0 || pos.column >= kColumns || pos.index < 0) return nullptr;
    auto& items = Items(pos.column);
    return std::size_t(pos.index) < items.size() ? &items[std::size_t(pos.index)] : nullptr;
}

const CScrStrucItem* CScrStrucGrid::Item(ScrStrucPos pos) const {
    return const_cast<CScrStrucGrid*>(this)->Item(pos);
}

int CScrStrucGrid::AppendWithNewId(int column, CScrStrucItem item) {
    if (column < 0 || column >= kColumns) return -1;
    ScrStrucColumn& c = GetColumn(column);
    item.id = std::int16_t(c.nextId++);
    c.items.push_back(std::move(item));
    return int(c.items.size()) - 1;
}

void CScrStrucGrid::TakeColumns(const CScrStrucGrid& other) { columns_ = other.columns_; }

// ---- stubs: filled in with the editing
int CScrStrucGrid::UpdateRowCount() { return rowCount_; }
int CScrStrucGrid::IndexOfId(int, int) const { return -1; }
ScrStrucPos CScrStrucGrid::FindParent(int, int) const { return {}; }
std::vector<int> CScrStrucGrid::ChildIndexes(int, int) const { return {}; }
ScrStrucPos CScrStrucGrid::ItemAtRow(int, int, bool) const { return {}; }
ScrStrucPos CScrStrucGrid::GetItemRow(int, int) const { return {}; }
ScrStrucPos CScrStrucGrid::FirstSelected() const { return {}; }
ScrStrucPos CScrStrucGrid::NextSelectedInColumn(ScrStrucPos) const { return {}; }
int CScrStrucGrid::CountSelected() const { return 0; }
void CScrStrucGrid::DeselectOtherColumns(int) {}
void CScrStrucGrid::SelectRange(ScrStrucPos, ScrStrucPos) {}
int CScrStrucGrid::InsertItem(int, int) { return -1; }
int CScrStrucGrid::OpenRow(int, int) { return 0; }
int CScrStrucGrid::InsertAtUserRow(int, int) { return -1; }
int CScrStrucGrid::DuplicateItem(ScrStrucPos, int) { return -1; }
int CScrStrucGrid::DuplicatePadded(ScrStrucPos, int, int) { return -1; }
int CScrStrucGrid::RemoveItem(ScrStrucPos) { return 0; }
void CScrStrucGrid::PadItem(CScrStrucItem&, int) {}
void CScrStrucGrid::PadDescendants(ScrStrucPos, int) {}
int CScrStrucGrid::MoveSelectedRows(int, int) { return 0; }
bool CScrStrucGrid::StepItemRow(int, int, int) { return false; }
void CScrStrucGrid::SortColumn(int) {}
void CScrStrucGrid::SortAll() {}
void CScrStrucGrid::PackChildren(int) {}
void CScrStrucGrid::Arrange() {}
int CScrStrucGrid::NameOccurrence(const std::string&) { return 0; }
int CScrStrucGrid::FindChildByName(ScrStrucPos, const std::string&, int) const { return -1; }
int CScrStrucGrid::FindChildByColour(ScrStrucPos, COLORREF) const { return -1; }
int CScrStrucGrid::MergeItemInto(ScrStrucPos, int, ScrStrucPos, int, int) { return -1; }
void CScrStrucGrid::MergeSelected() {}
void CScrStrucGrid::JoinSelected() {}
int CScrStrucGrid::Validate() { return kOk; }
int CScrStrucGrid::CheckVoiceSources(const CScrStrucGrid&) { return kOk; }
