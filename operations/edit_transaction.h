#pragma once
// The edit transaction: groups the operations of one user action into one undo step.
#include <cstdint>
#include <exception>
#include <memory>

#include "operations/document_seams.h"
#include "operations/operation.h"

class CUndoList;

class CEditTransaction {
public:
    // Without an undo list operations are applied and not recorded; without a counter the
    // transaction keeps one of its own, starting at 0.
    CEditTransaction(ly::IEditDocument* document, CUndoList* undoList, std::uint32_t* idCounter);
    CEditTransaction(const CEditTransaction&) = delete;
    CEditTransaction& operator=(const CEditTransaction&) = delete;
    ~CEditTransaction();

    // Opens a level; the outermost level opens the group named by NAMEID.
    void Begin(std::int32_t nameId);
    // Applies OPERATION and keeps it in the open group; false (and the operation destroyed)
    // when no group is open or the operation fails.
    bool Add(std::unique_ptr<COperation> operation);
    // Closes a level; the outermost End commits the group to the undo list.
    void End();
    // Takes back everything of the open group and closes all levels.
    void Abort();
    // Without an undo list: lets go of what the open group has recorded (it stays applied) and
    // keeps the group open, so a long build does not pile up operations nothing will take back.
    // A later Abort takes back only what came after. Does nothing with an undo list.
    void Checkpoint();
    // The next object id of the document's counter (the first id of a fresh counter is 1).
    std::uint32_t NextObjectId();

    bool HasUndoList() const { return m_undoList != nullptr; }
    CUndoList* GetUndoList() const { return m_undoList; }
    ly::IEditDocument* GetDocument() const { return m_document; }
    std::uint32_t* GetIdCounter() const { return m_idCounter; }
    int GetNesting() const { return m_nesting; }
    bool IsOpen() const { return m_group != nullptr; }
    const CMultiOperation* GetOpenGroup() const { return m_group.get(); }

    // Binds every score operation added to SCORE instead of the document's score (null: none).
    void SetTargetScore(ly::IPathObject* score) { m_overrideScore = score; }
    ly::IPathObject* GetTargetScore() const { return m_overrideScore; }

private:
    // The score an operation without a score of its own works on.
    ly::IPathObject* DocumentScore() const;

    int m_nesting = 0;
    ly::IEditDocument* m_document = nullptr;
    ly::IPathObject* m_overrideScore = nullptr;
    std::unique_ptr<CMultiOperation> m_group;
    CUndoList* m_undoList = nullptr;
    std::uint32_t* m_idCounter = nullptr;
    bool m_ownsCounter = false;
};

namespace ly {

// Begin on construction; End when the scope is left normally, Abort when an exception leaves it.
class EditScope {
public:
    EditScope(CEditTransaction& transaction, std::int32_t nameId)
        : m_transaction(transaction), m_exceptions(std::uncaught_exceptions()) {
        m_transaction.Begin(nameId);
    }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;
    ~EditScope() {
        if (std::uncaught_exceptions() > m_exceptions)
            m_transaction.Abort();
        else
            m_transaction.End();
    }

private:
    CEditTransaction& m_transaction;
    int m_exceptions;
};

}  // namespace ly
