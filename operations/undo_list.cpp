/*
 * Keeps committed groups in one vector split by a cursor: groups below it are in effect, groups
 * from it on can be redone. Undo applies the inverse of the group just below the cursor, Redo
 * applies the next group again, and Push cuts the redo tail before it appends.
 */
#include "operations/undo_list.h"

#include "operations/change_recorder.h"
#include "platform/stringtable.h"

CUndoList::CUndoList() = default;

// Pops from the back so that groups die newest first, an order the vector's own destructor does
// not promise.
CUndoList::~CUndoList() {
    while (!m_groups.empty()) m_groups.pop_back();
}

void CUndoList::TickAutosave() {
    if (m_owner && m_owner->GetEditScore()) m_owner->OnUndoableAction();
}

bool CUndoList::Undo() {
    if (m_cursor == 0) return false;
    TickAutosave();
    // The cursor is a count, so at 3 the group to take back has index 2.
    CMultiOperation* group = m_groups[m_cursor - 1].get();
    if (!group) return false;
    std::unique_ptr<COperation> inverse = group->CreateInverse();
    if (!inverse) return false;
    ly::ApplyOperation(*inverse, OwnerScore());
    inverse.reset();
    // Moves only after the inverse has run; a group that yields no inverse leaves the cursor
    // unchanged.
    --m_cursor;
    ly::FinishEditStep(m_owner);
    return true;
}

bool CUndoList::Redo() {
    if (m_cursor >= m_groups.size()) return false;
    TickAutosave();
    ++m_cursor;
    CMultiOperation* group = m_groups[m_cursor - 1].get();
    if (!group) return false;
    ly::ApplyOperation(*group, OwnerScore());
    ly::FinishEditStep(m_owner);
    return true;
}

void CUndoList::Push(std::unique_ptr<CMultiOperation> group) {
    TickAutosave();
    while (m_groups.size() > m_cursor) m_groups.pop_back();  // newest first
    m_groups.push_back(std::move(group));
    m_cursor = m_groups.size();
}

void CUndoList::FillDropDown(ly::IDropDownList& box, int commandId, const ly::StringLookup& lookup) const {
    box.ResetContent();
    auto add = [&](const CMultiOperation* group) {
        std::string text;
        // A step without a name in the string table shows an empty row.
        if (!group || !lookup || !lookup(group->GetNameId(), text)) text.clear();
        box.AddString(text);
    };
    std::size_t rows = 0;
    if (commandId == kUndoCommand) {
        // With five groups and the cursor at 3, undo lists indexes 2, 1, 0 and redo lists 3, 4.
        for (std::size_t i = m_cursor; i > 0 && rows < kMaxDropDownRows; --i, ++rows)
            add(m_groups[i - 1].get());
    } else if (commandId == kRedoCommand) {
        for (std::size_t i = m_cursor; i < m_groups.size() && rows < kMaxDropDownRows; ++i, ++rows)
            add(m_groups[i].get());
    }
}

void CUndoList::FillDropDown(ly::IDropDownList& box, int commandId) const {
    FillDropDown(box, commandId, [](std::int32_t id, std::string& text) {
        // The cast below would turn a negative id into a large unsigned one.
        if (id <= 0) return false;
        std::optional<std::string> found = ly::LoadStringById(static_cast<UINT>(id));
        if (!found) return false;
        text = std::move(*found);
        return true;
    });
}

ly::IPathObject* CUndoList::OwnerScore() const { return m_owner ? m_owner->GetEditScore() : nullptr; }
