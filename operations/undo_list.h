#pragma once
// The undo history of a document: committed operation groups with a cursor.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "operations/document_seams.h"
#include "operations/operation.h"

namespace ly {
// Finds the text of a string-table id; false when the table has no such entry.
using StringLookup = std::function<bool(std::int32_t id, std::string& text)>;
}  // namespace ly

class CUndoList {
public:
    static constexpr int kUndoCommand = 57643;
    static constexpr int kRedoCommand = 57644;
    static constexpr std::size_t kMaxDropDownRows = 1000;

    CUndoList();
    CUndoList(const CUndoList&) = delete;
    CUndoList& operator=(const CUndoList&) = delete;
    ~CUndoList();

    // The document whose autosave counts the actions.
    void SetOwner(ly::IEditDocument* owner) { m_owner = owner; }
    ly::IEditDocument* GetOwner() const { return m_owner; }

    bool CanUndo() const { return m_cursor > 0; }
    bool CanRedo() const { return m_cursor < m_groups.size(); }
    // Takes back the group at the cursor by running its inverse.
    bool Undo();
    // Runs the group after the cursor again.
    bool Redo();
    // Takes ownership of a committed group; drops the redo tail.
    void Push(std::unique_ptr<CMultiOperation> group);

    // Groups up to and including the cursor; groups after it.
    std::size_t UndoCount() const { return m_cursor; }
    std::size_t RedoCount() const { return m_groups.size() - m_cursor; }

    // The group at index I (oldest first).
    const CMultiOperation* GetGroup(std::size_t i) const { return m_groups[i].get(); }
    std::size_t GetGroupCount() const { return m_groups.size(); }

    // Fills BOX with the undo names of the groups that an undo (kUndoCommand) or a redo
    // (kRedoCommand) would take, nearest first, at most kMaxDropDownRows rows.
    void FillDropDown(ly::IDropDownList& box, int commandId, const ly::StringLookup& lookup) const;
    // The same with the names from the program's string table.
    void FillDropDown(ly::IDropDownList& box, int commandId) const;

private:
    void TickAutosave();
    // The score of the owning document, or null.
    ly::IPathObject* OwnerScore() const;

    std::vector<std::unique_ptr<CMultiOperation>> m_groups;  // oldest first
    std::size_t m_cursor = 0;  // number of groups in effect; 0 = every group undone
    ly::IEditDocument* m_owner = nullptr;
};
