// The grid of the score structure and its editing.
#include <algorithm>

#include "platform/desktop.h"
#include "score/score_structure.h"

// Returns the item to an unattached state: with id and parent at -1 it matches neither as a child
// nor as a parent in IsStrucChildOf. The colour is read from the system at the time of the call.
void CScrStrucItem::Reset() {
    id = -1;
    sources.clear();
    parent = -1;
    row = 0;
    flags = 0;
    colour = GetSysColor(COLOR_WINDOWTEXT);
    names.clear();
}

// Joins the names in segment order, so "Flute" and "Oboe" give "Flute / Oboe". Without names the
// result is empty; an empty name still gets its separator.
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

// Returns null for a position outside the grid, which lets callers pass unchecked positions. The
// pointer goes into the column's vector, so an insertion, removal or sort in that column makes it
// stale.
CScrStrucItem* CScrStrucGrid::Item(ScrStrucPos pos) {
    if (pos.column < 0 || pos.column >= kColumns || pos.index < 0) return nullptr;
    auto& items = Items(pos.column);
    return std::size_t(pos.index) < items.size() ? &items[std::size_t(pos.index)] : nullptr;
}

const CScrStrucItem* CScrStrucGrid::Item(ScrStrucPos pos) const {
    // Casting const away is harmless here because the other overload only looks the item up, and
    // the result turns const again on return.
    return const_cast<CScrStrucGrid*>(this)->Item(pos);
}

// Overwrites whatever id the item carries but keeps its row and parent. Unlike InsertItem it opens
// no row, so the item may share a row with another one.
int CScrStrucGrid::AppendWithNewId(int column, CScrStrucItem item) {
    if (column < 0 || column >= kColumns) return -1;
    ScrStrucColumn& c = GetColumn(column);
    item.id = std::int16_t(c.nextId++);
    c.items.push_back(std::move(item));
    return int(c.items.size()) - 1;
}

// Takes over the columns alone; rowCount_, visibleColumns_ and nameOccurrences_ keep their own
// values.
void CScrStrucGrid::TakeColumns(const CScrStrucGrid& other) { columns_ = other.columns_; }

namespace {

bool StrucColumnOk(int column) { return column >= 0 && column < CScrStrucGrid::kColumns; }
bool StrucRowOk(int row) { return row >= 0 && row < CScrStrucGrid::kRowLimit; }
// Items without an id own nothing: a parent of -1 means none.
bool IsStrucChildOf(const CScrStrucItem& child, const CScrStrucItem& parent) {
    return parent.id >= 0 && child.parent == parent.id;
}
void AppendSegments(CScrStrucItem& to, const CScrStrucItem& from) {
    // Both lists are copied first because to and from may be the same item, and inserting a
    // vector's own range into itself is undefined.
    const std::vector<std::int16_t> sources = from.sources;
    const std::vector<std::string> names = from.names;
    to.sources.insert(to.sources.end(), sources.begin(), sources.end());
    to.names.insert(to.names.end(), names.begin(), names.end());
}

}  // namespace

// Counts up to the highest starting row in the visible columns: items at rows 0 and 4 give 5, an
// empty grid gives 0. Row spans are not added. OpenRow and MoveSelectedRows read the cached
// rowCount_ without refreshing it.
int CScrStrucGrid::UpdateRowCount() {
    int largest = -1;
    for (int c = 0; c < visibleColumns_ && c < kColumns; ++c)
        for (const CScrStrucItem& item : Items(c)) largest = std::max(largest, int(item.row));
    rowCount_ = largest + 1;
    return rowCount_;
}

int CScrStrucGrid::IndexOfId(int column, int id) const {
    if (!StrucColumnOk(column)) return -1;
    const auto& items = Items(column);
    // Shortcut for a column in which ids still equal indexes. Once a removal or a sort has broken
    // that match, the linear search below finds the item.
    if (id >= 0 && std::size_t(id) < items.size() && items[std::size_t(id)].id == id) return id;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].id == id) return int(i);
    return -1;
}

// The link to a parent is an id, not an index, so it survives sorting and removal in the column to
// the left. An invalid position comes back for column 0, for a parent of -1 and for an id that no
// item there has.
ScrStrucPos CScrStrucGrid::FindParent(int column, int index) const {
    const CScrStrucItem* item = Item({column, index});
    if (!item || column == 0 || item->parent == -1) return {};
    const int parent = IndexOfId(column - 1, item->parent);
    if (parent < 0) return {};
    return {column - 1, parent};
}

// Gives indexes into the next column, in storage order rather than row order. They stay right
// while items are appended, as the duplicating and merging methods rely on, but not after an erase
// or a sort. The last column yields an empty list.
std::vector<int> CScrStrucGrid::ChildIndexes(int column, int index) const {
    std::vector<int> out;
    const CScrStrucItem* item = Item({column, index});
    if (!item || column >= kColumns - 1) return out;
    const auto& children = Items(column + 1);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (IsStrucChildOf(children[i], *item)) out.push_back(int(i));
    return out;
}

// With spanning set, an item covers its starting row and the rows below it: row 2 with a span of 3
// answers for rows 2, 3 and 4. Otherwise just the starting row counts. If several items fit, the
// first in storage order wins.
ScrStrucPos CScrStrucGrid::ItemAtRow(int column, int row, bool spanning) const {
    if (!StrucColumnOk(column) || !StrucRowOk(row)) return {};
    const auto& items = Items(column);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int first = items[i].row;
        if (spanning ? (row >= first && row < first + items[i].RowSpan()) : row == first)
            return {column, int(i)};
    }
    return {};
}

// The second member of the result holds a row here, not an index, so it must not be passed on to
// Item.
ScrStrucPos CScrStrucGrid::GetItemRow(int column, int index) const {
    const CScrStrucItem* item = Item({column, index});
    if (!item) return {};
    return {column, item->row};
}

// ---------------------------------------------------------------- selection

ScrStrucPos CScrStrucGrid::FirstSelected() const {
    for (int c = 0; c < kColumns; ++c) {
        // Leftmost column first, then lowest index, which need not be the topmost row. Hidden
        // columns are searched as well, unlike in CountSelected.
        const ScrStrucPos pos = NextSelectedInColumn({c, 0});
        if (pos.IsValid()) return pos;
    }
    return {};
}

// The search includes pos itself. To move on, a caller passes index + 1, or the same index after
// it has erased or deselected the item there.
ScrStrucPos CScrStrucGrid::NextSelectedInColumn(ScrStrucPos pos) const {
    if (!StrucColumnOk(pos.column) || pos.index < 0) return {};
    const auto& items = Items(pos.column);
    for (std::size_t i = std::size_t(pos.index); i < items.size(); ++i)
        if (items[i].IsSelected()) return {pos.column, int(i)};
    return {};
}

int CScrStrucGrid::CountSelected() const {
    int count = 0;
    for (int c = 0; c < visibleColumns_ && c < kColumns; ++c)
        for (const CScrStrucItem& item : Items(c)) count += item.IsSelected() ? 1 : 0;
    return count;
}

// A column of -1 matches no column and therefore clears the selection of the whole grid; several
// methods use it that way.
void CScrStrucGrid::DeselectOtherColumns(int column) {
    if (column < -1 || column >= kColumns) return;
    for (int c = 0; c < kColumns; ++c)
        if (c != column)
            for (CScrStrucItem& item : Items(c)) item.SetSelected(false);
}

void CScrStrucGrid::SelectRange(ScrStrucPos a, ScrStrucPos b) {
    CScrStrucItem* first = Item(a);
    const CScrStrucItem* last = Item(b);
    if (!first || !last || a.column != b.column || !IsVisible(a.column)) return;
    // Handled apart because the row comparison below would also select another item that starts on
    // the same row.
    if (a == b) {
        first->SetSelected(true);
        return;
    }
    // The range goes by rows, not indexes, and the ends may come in either order: rows 5 and 2
    // select 2 to 5. Items already selected stay selected.
    const int low = std::min(first->row, last->row);
    const int high = std::max(first->row, last->row);
    for (CScrStrucItem& item : Items(a.column))
        if (item.row >= low && item.row <= high) item.SetSelected(true);
}

// ---------------------------------------------------------------- editing

int CScrStrucGrid::InsertItem(int column, int row) {
    // The checks, including the one for ids, come before OpenRow so that a refused insertion
    // leaves the rows untouched. The new item goes to the end of the vector whatever its row,
    // which keeps existing indexes valid.
    if (!StrucColumnOk(column) || !StrucRowOk(row)) return -1;
    ScrStrucColumn& c = GetColumn(column);
    if (c.nextId > INT16_MAX) return -1;  // ids are 16-bit and never reused
    if (!OpenRow(column, row)) return -1;
    CScrStrucItem item;
    item.id = std::int16_t(c.nextId++);
    // Sources and names are parallel lists with one entry per segment, so a new item starts with
    // one blank entry in each.
    item.sources = {CScrStrucItem::kNoSource};
    item.names = {std::string()};
    item.row = std::int16_t(row);
    c.items.push_back(std::move(item));
    return int(c.items.size()) - 1;
}

// Frees a row by pushing down the unbroken block of occupied rows that starts there, and no
// further. With one-row items at 2, 3 and 5, opening row 2 moves them to 3, 4 and 5: the gap at
// row 4 absorbs the shift. A row that is already free leaves end equal to row, so nothing moves.
int CScrStrucGrid::OpenRow(int column, int row) {
    if (!StrucColumnOk(column) || !StrucRowOk(row)) return 0;
    int end = row;  // the block of occupied rows is row .. end - 1
    while (end < rowCount_ && ItemAtRow(column, end, true).IsValid()) ++end;
    for (CScrStrucItem& item : Items(column))
        if (item.row >= row && item.row < end) ++item.row;
    return 1;
}

int CScrStrucGrid::InsertAtUserRow(int column, int row) {
    if (!StrucColumnOk(column) || !StrucRowOk(row)) return -1;
    // Clears the selection in every column so that the new item ends up as the one selected item.
    DeselectOtherColumns(-1);
    const int index = InsertItem(column, row);
    if (index < 0) return -1;
    if (column > 0) {
        const auto& items = Items(column);
        int parent = -1;
        // Takes the parent of the nearest earlier item in storage order that has one, else the
        // first item of the column to the left. If that column is empty, the parent stays -1.
        for (int i = index - 1; i >= 0 && parent == -1; --i) parent = items[std::size_t(i)].parent;
        if (parent == -1 && !Items(column - 1).empty()) parent = Items(column - 1).front().id;
        Items(column)[std::size_t(index)].parent = std::int16_t(parent);
    } else {
        // A new item in column 0 gets a child on the same row at once, so that it does not start
        // out childless. Should this second insertion fail, the first item still stands.
        const int scorePart = InsertItem(kScoreParts, row);
        if (scorePart >= 0)
            Items(kScoreParts)[std::size_t(scorePart)].parent = Items(column)[std::size_t(index)].id;
    }
    Items(column)[std::size_t(index)].SetSelected(true);
    return index;
}

// Copies an item together with its whole subtree and returns the index of the copy, or -1. The
// copy gets a new id, and its parent is left for the caller to set, as the loop below does for the
// copied children.
int CScrStrucGrid::DuplicateItem(ScrStrucPos pos, int targetRow) {
    if (!Item(pos) || !StrucRowOk(targetRow)) return -1;
    const int column = pos.column;
    // Collected before anything is inserted. Copies are appended to their columns, so these
    // indexes hold throughout the loop.
    const std::vector<int> children = ChildIndexes(column, pos.index);
    const int copy = InsertItem(column, targetRow);
    if (copy < 0) return -1;
    auto& items = Items(column);
    const CScrStrucItem& from = items[std::size_t(pos.index)];
    CScrStrucItem& to = items[std::size_t(copy)];
    to.sources = from.sources;
    to.names = from.names;
    to.colour = from.colour;
    const std::int16_t copyId = to.id;
    for (int child : children) {
        // Read afresh for each child, because earlier copies may have pushed this child down. The
        // copy goes directly beneath its original.
        const int row = Items(column + 1)[std::size_t(child)].row + 1;
        const int childCopy = DuplicateItem({column + 1, child}, row);
        if (childCopy >= 0) Items(column + 1)[std::size_t(childCopy)].parent = copyId;
    }
    return copy;
}

int CScrStrucGrid::DuplicatePadded(ScrStrucPos pos, int targetRow, int rowTotal) {
    const int copy = DuplicateItem(pos, targetRow);
    if (copy < 0) return -1;
    CScrStrucItem& item = Items(pos.column)[std::size_t(copy)];
    // Blank segments go in front so that the copied ones come last. If a target of span 2 is
    // joined by a part of span 1, rowTotal is 3 and the copy becomes blank, blank, own segment.
    while (item.RowSpan() < rowTotal) {
        item.sources.insert(item.sources.begin(), CScrStrucItem::kNoSource);
        item.names.insert(item.names.begin(), CScrStrucItem::kNoSourceName);
    }
    return copy;
}

// Removes the item and its descendants and returns how many items went, 0 for an invalid position.
// Indexes behind a removed item drop by one in each column concerned.
int CScrStrucGrid::RemoveItem(ScrStrucPos pos) {
    const CScrStrucItem* item = Item(pos);
    if (!item) return 0;
    int removed = 0;
    if (pos.column < kColumns - 1) {
        const CScrStrucItem owner = *item;
        const auto& children = Items(pos.column + 1);
        // Runs backwards because each removal shifts the children behind it, while those still to
        // be examined keep their indexes.
        for (int i = int(children.size()) - 1; i >= 0; --i)
            if (std::size_t(i) < children.size() && IsStrucChildOf(children[std::size_t(i)], owner))
                removed += RemoveItem({pos.column + 1, i});
    }
    auto& items = Items(pos.column);
    items.erase(items.begin() + pos.index);
    return removed + 1;
}

// Appends blanks at the end, the counterpart to DuplicatePadded, which puts them in front. An item
// that already spans n rows or more is unchanged.
void CScrStrucGrid::PadItem(CScrStrucItem& item, int n) {
    while (item.RowSpan() < n) {
        item.sources.push_back(CScrStrucItem::kNoSource);
        item.names.emplace_back(CScrStrucItem::kNoSourceName);
    }
}

// Pads the levels below pos but not the item at pos itself, whose segments the caller has to
// extend.
void CScrStrucGrid::PadDescendants(ScrStrucPos pos, int n) {
    for (int child : ChildIndexes(pos.column, pos.index)) {
        PadItem(Items(pos.column + 1)[std::size_t(child)], n);
        PadDescendants({pos.column + 1, child}, n);
    }
}

int CScrStrucGrid::MoveSelectedRows(int column, int count) {
    // The bounds limit the number of passes and also keep the negation of count further down from
    // overflowing.
    if (!IsVisible(column) || count == 0 || count <= -kRowLimit || count >= kRowLimit) return 0;
    const auto& items = Items(column);
    auto smallestSelected = [&] {
        int m = rowCount_;
        for (const CScrStrucItem& item : items)
            if (item.IsSelected()) m = std::min(m, int(item.row));
        return m;
    };
    bool moved = false;
    if (count > 0) {
        for (int pass = 0; pass < count; ++pass) {
            int m = -1;
            for (const CScrStrucItem& item : items)
                if (item.IsSelected()) m = std::max(m, int(item.row));
            // Going from the highest selected row to the lowest keeps a block together and moves
            // no item twice in a pass. With 2 and 3 selected and another item at 4, 3 swaps with 4
            // and then 2 with 3, so the other item ends at row 2. The step stands before the || so
            // that it runs even when moved is already true.
            for (int k = m; k >= 0; --k) moved = StepItemRow(column, k, 1) || moved;
        }
    } else {
        // Stops when the topmost selected item reaches row 0, which keeps the distances within the
        // selection. Rows 2 and 5 moved by -4 take two steps and end at 0 and 3. Without a
        // selection, smallestSelected gives rowCount_ and the inner loop does not run.
        const int steps = std::min(-count, smallestSelected());
        for (int pass = 0; pass < steps; ++pass)
            for (int k = smallestSelected(); k < rowCount_; ++k) moved = StepItemRow(column, k, -1) || moved;
    }
    return moved ? 1 : 0;
}

// Moves the selected item that starts on the given row by direction and puts an item starting on
// the target row in its place. Only row values change, so the vector keeps its order and indexes
// stay valid.
bool CScrStrucGrid::StepItemRow(int column, int row, int direction) {
    const int target = row + direction;
    if (!StrucColumnOk(column) || !StrucRowOk(row) || direction == 0 || !StrucRowOk(target)) return false;
    auto& items = Items(column);
    auto moving = std::find_if(items.begin(), items.end(), [&](const CScrStrucItem& item) {
        return item.row == row && item.IsSelected();
    });
    if (moving == items.end()) return false;
    const ScrStrucPos other = ItemAtRow(column, target, false);
    if (other.IsValid()) items[std::size_t(other.index)].row = std::int16_t(row);
    moving->row = std::int16_t(target);
    return true;
}

// The stable sort keeps items on the same row in their previous order. It changes indexes, so
// positions obtained earlier must be looked up again.
void CScrStrucGrid::SortColumn(int column) {
    if (!StrucColumnOk(column)) return;
    auto& items = Items(column);
    std::stable_sort(items.begin(), items.end(),
                     [](const CScrStrucItem& a, const CScrStrucItem& b) { return a.row < b.row; });
}

void CScrStrucGrid::SortAll() {
    for (int c = 0; c < kColumns; ++c) SortColumn(c);
}

// Lays out a column without gaps, grouped by parent in row order, with children lacking a parent
// last. Each child starts where the previous one ends: spans of 2, 1 and 3 give rows 0, 2 and 3.
void CScrStrucGrid::PackChildren(int parentColumn) {
    if (parentColumn < 0 || parentColumn >= kColumns - 1) return;
    SortColumn(parentColumn);
    SortColumn(parentColumn + 1);
    auto& children = Items(parentColumn + 1);
    int counter = 0;
    auto place = [&](CScrStrucItem& child) {
        child.row = std::int16_t(counter);
        // The mark shows that a child has its place, so the second loop can pick out the rest. It
        // shares flags with the selection and is therefore cleared on its own at the end.
        child.flags |= CScrStrucItem::kWorkMark;
        counter += child.RowSpan();
    };
    for (const CScrStrucItem& parent : Items(parentColumn))
        for (CScrStrucItem& child : children)
            if (IsStrucChildOf(child, parent) && !(child.flags & CScrStrucItem::kWorkMark)) place(child);
    for (CScrStrucItem& child : children)
        if (!(child.flags & CScrStrucItem::kWorkMark)) place(child);
    for (CScrStrucItem& child : children) child.flags &= std::uint16_t(~CScrStrucItem::kWorkMark);
}

// First packs from left to right, since the grouping of a column depends on the order of its
// parents. Then goes from right to left and centres parents on their children, whose rows must be
// settled by then. The sorting makes earlier indexes stale.
void CScrStrucGrid::Arrange() {
    for (int c = 0; c < kColumns - 1; ++c) PackChildren(c);
    for (int c = visibleColumns_ - 2; c >= 0; --c) {
        SortColumn(c);
        auto& items = Items(c);
        const auto& children = Items(c + 1);
        int largest = 0;
        for (CScrStrucItem& item : items) {
            int sum = 0;
            int count = 0;
            for (const CScrStrucItem& child : children)
                if (IsStrucChildOf(child, item)) {
                    sum += child.row;
                    ++count;
                }
            if (count == 0) continue;
            // The integer mean of the children's starting rows: 2, 3 and 5 give 10 / 3 = 3.
            item.row = std::int16_t(sum / count);
            item.flags |= CScrStrucItem::kWorkMark;
            largest = std::max(largest, int(item.row));
        }
        // Items without children follow below the lowest centred one, in their sorted order: after
        // a largest row of 3 they get 4, 5 and so on.
        int next = largest;
        for (CScrStrucItem& item : items) {
            if (!(item.flags & CScrStrucItem::kWorkMark)) item.row = std::int16_t(++next);
            item.flags &= std::uint16_t(~CScrStrucItem::kWorkMark);
        }
    }
}

// Returns how often the name was counted before this call and then counts it: 0 the first time, 1
// the second. MergeItemInto uses this to pair equal names one by one.
int CScrStrucGrid::NameOccurrence(const std::string& name) {
    for (auto& [counted, count] : nameOccurrences_)
        if (counted == name) return count++;
    nameOccurrences_.emplace_back(name, 1);
    return 0;
}

int CScrStrucGrid::FindChildByName(ScrStrucPos parent, const std::string& name, int occurrence) const {
    if (occurrence < 0) return -1;
    for (int child : ChildIndexes(parent.column, parent.index)) {
        const CScrStrucItem& item = Items(parent.column + 1)[std::size_t(child)];
        // Compares the first name alone. The occurrence is decremented on a name match only, so 1
        // passes over the first match and returns the second.
        if (!item.names.empty() && item.names.front() == name && occurrence-- == 0) return child;
    }
    return -1;
}

int CScrStrucGrid::FindChildByColour(ScrStrucPos parent, COLORREF colour) const {
    for (int child : ChildIndexes(parent.column, parent.index))
        if (Items(parent.column + 1)[std::size_t(child)].colour == colour) return child;
    return -1;
}

// Merges source, with its children, into a matching child of target, or adds a padded copy if none
// matches. Returns the index of the receiving item or -1. The source itself stays in place;
// JoinSelected removes it afterwards.
int CScrStrucGrid::MergeItemInto(ScrStrucPos source, int sourceRow, ScrStrucPos target, int rowTotal,
                                 int match) {
    const CScrStrucItem* from = Item(source);
    const CScrStrucItem* owner = Item(target);
    if (!from || !owner || source.column != target.column + 1 || !StrucRowOk(sourceRow) ||
        (match != kMatchByName && match != kMatchByColour))
        return -1;
    const int column = source.column;
    // The id is saved because inserting items can move the vectors' storage and leave the pointers
    // above dangling.
    const std::int16_t ownerId = owner->id;
    int into = -1;
    if (match == kMatchByName) {
        const std::string name = from->names.empty() ? std::string() : from->names.front();
        into = FindChildByName(target, name, NameOccurrence(name));
    } else {
        into = FindChildByColour(target, from->colour);
    }
    if (into < 0) {
        const int copy = DuplicatePadded(source, sourceRow, rowTotal);
        if (copy >= 0) Items(column)[std::size_t(copy)].parent = ownerId;
        return copy;
    }
    AppendSegments(Items(column)[std::size_t(into)], Items(column)[std::size_t(source.index)]);
    // The children are merged one level down in the same way, but matched by colour, with the item
    // just extended as their target.
    for (int voice : ChildIndexes(column, source.index))
        MergeItemInto({column + 1, voice}, Items(column + 1)[std::size_t(voice)].row, {column, into},
                      rowTotal, kMatchByColour);
    Items(column)[std::size_t(into)].parent = ownerId;
    return into;
}

// Moves the children of the other selected items to the first selected one. They are copied under
// the new parent, and removing the old parent then deletes the originals.
void CScrStrucGrid::MergeSelected() {
    const ScrStrucPos target = FirstSelected();
    if (!target.IsValid()) return;
    const int column = target.column;
    if (!NextSelectedInColumn({column, target.index + 1}).IsValid()) return;  // at least two
    CScrStrucItem& owner = Items(column)[std::size_t(target.index)];
    // Deselected first so that the loop meets just the others. Each round removes or deselects its
    // item, which is why the search can resume at the same index and comes to an end.
    owner.SetSelected(false);
    const std::int16_t ownerId = owner.id;
    for (ScrStrucPos from = NextSelectedInColumn({column, 0}); from.IsValid();
         from = NextSelectedInColumn({column, from.index})) {
        const std::vector<int> children = ChildIndexes(column, from.index);
        for (int child : children) {
            const int copy = DuplicateItem({column + 1, child}, Items(column + 1)[std::size_t(child)].row);
            if (copy >= 0) Items(column + 1)[std::size_t(copy)].parent = ownerId;
        }
        if (children.empty())
            Items(column)[std::size_t(from.index)].SetSelected(false);
        else
            RemoveItem(from);
    }
    Arrange();
}

// Appends the other selected score parts to the first one as further segments, merging their parts
// by name. Since target is the first selected item, each removed one lies behind it and
// target.index stays valid.
void CScrStrucGrid::JoinSelected() {
    const ScrStrucPos target = FirstSelected();
    if (target.column != kScoreParts) return;
    if (!NextSelectedInColumn({kScoreParts, target.index + 1}).IsValid()) return;  // at least two
    Items(kScoreParts)[std::size_t(target.index)].SetSelected(false);
    int total = Items(kScoreParts)[std::size_t(target.index)].RowSpan();
    for (ScrStrucPos from = NextSelectedInColumn({kScoreParts, 0}); from.IsValid();
         from = NextSelectedInColumn({kScoreParts, from.index})) {
        const int span = Items(kScoreParts)[std::size_t(from.index)].RowSpan();
        // The length the target will have after this round. A target of span 2 joined by spans 1
        // and 3 goes from 2 to 3 to 6.
        total += span;
        bool joined = false;
        for (int part : ChildIndexes(kScoreParts, from.index))
            joined = MergeItemInto({kParts, part}, Items(kParts)[std::size_t(part)].row, target, total,
                                   kMatchByName) >= 0 ||
                     joined;
        if (joined) {
            AppendSegments(Items(kScoreParts)[std::size_t(target.index)],
                           Items(kScoreParts)[std::size_t(from.index)]);
            RemoveItem(from);
        } else {
            // Nothing was added to the target: its parts keep their length.
            total -= span;
            Items(kScoreParts)[std::size_t(from.index)].SetSelected(false);
        }
        // Brings parts and voices that received nothing this round up to the common length, so the
        // next round's segments are appended at the same offset.
        PadDescendants(target, total);
    }
    Arrange();
}

// Stops at the first violation, selects the item concerned and returns its code. The previous
// selection is lost even when the result is kOk. Parents are checked in all columns before
// children are counted.
int CScrStrucGrid::Validate() {
    DeselectOtherColumns(-1);
    for (int c = kScoreParts; c < kColumns; ++c)
        for (std::size_t i = 0; i < Items(c).size(); ++i)
            if (!FindParent(c, int(i)).IsValid()) {
                Items(c)[i].SetSelected(true);
                return kNoParent;
            }
    for (int c = kDocuments; c < kVoices; ++c)
        for (std::size_t i = 0; i < Items(c).size(); ++i) {
            const std::size_t n = ChildIndexes(c, int(i)).size();
            int error = kOk;
            // An item in kParts may be without children; in the other columns checked here that is
            // an error.
            if (n == 0 && c != kParts)
                error = kNoChild;
            else if (c == kDocuments && n > std::size_t(kMaxScoreParts))
                error = kTooManyScoreParts;
            else if (c == kParts && n > std::size_t(kMaxVoices))
                error = kTooManyVoices;
            if (error != kOk) {
                Items(c)[i].SetSelected(true);
                return error;
            }
        }
    return kOk;
}

// Checks that the voices of each part come from a single part of the reference grid. The first
// source of a voice is taken as a voice id there: reference parents 1 and 1 pass, 1 and 2 select
// the part and return kMixedVoices. Voices with no source, or one unknown to the reference, are
// passed over.
int CScrStrucGrid::CheckVoiceSources(const CScrStrucGrid& reference) {
    for (std::size_t p = 0; p < Items(kParts).size(); ++p) {
        bool found = false;
        int referencePart = -1;
        for (int voice : ChildIndexes(kParts, int(p))) {
            const CScrStrucItem& item = Items(kVoices)[std::size_t(voice)];
            if (item.sources.empty() || item.sources.front() == CScrStrucItem::kNoSource) continue;
            const int inReference = reference.IndexOfId(kVoices, item.sources.front());
            if (inReference < 0) continue;
            const int parent = reference.Items(kVoices)[std::size_t(inReference)].parent;
            // A separate flag is needed because -1 can also be the parent found in the reference.
            if (!found) {
                found = true;
                referencePart = parent;
            } else if (parent != referencePart) {
                Items(kParts)[p].SetSelected(true);
                return kMixedVoices;
            }
        }
    }
    return kOk;
}
