/*
 * Collects the operations applied between the outermost Begin and its End into one group and hands
 * that group to the undo list as a single step. An operation runs at the moment it is added, so
 * End only decides whether the record is kept, while Abort runs the group's inverse. Both let the
 * MIDI data catch up once the group is closed.
 */
#include "operations/edit_transaction.h"

#include "operations/change_recorder.h"
#include "operations/undo_list.h"

CEditTransaction::CEditTransaction(ly::IEditDocument* document, CUndoList* undoList, std::uint32_t* idCounter)
    : m_document(document), m_undoList(undoList), m_idCounter(idCounter) {
    if (!m_idCounter) {
        m_idCounter = new std::uint32_t(0);
        m_ownsCounter = true;
    }
}

CEditTransaction::~CEditTransaction() {
    if (m_ownsCounter) delete m_idCounter;
}

void CEditTransaction::Begin(std::int32_t nameId) {
    ++m_nesting;
    // Inner levels join the open group and their NAMEID is ignored: Begin(5) followed by Begin(9)
    // gives one group named 5.
    if (m_nesting == 1) m_group = std::make_unique<CMultiOperation>(nameId);
}

bool CEditTransaction::Add(std::unique_ptr<COperation> operation) {
    if (!m_group || !operation) return false;
    if (auto* atom = OperationAs<CAtomOperation>(operation.get())) atom->SetContext(m_document);
    // Has to follow SetContext, which binds the operation to the document's own score.
    if (m_overrideScore) {
        if (auto* score = OperationAs<CScoreAtomOperation>(operation.get())) score->SetScore(m_overrideScore);
    }
    if (!ly::ApplyOperation(*operation, DocumentScore())) return false;
    // Stored only after it ran, because the group may merge it into an earlier member and destroy
    // it.
    m_group->Add(std::move(operation));
    return true;
}

void CEditTransaction::End() {
    // A stray End on an idle transaction leaves it idle, so the next Begin still opens a group.
    if (m_nesting > 0) --m_nesting;
    if (m_nesting != 0) return;
    std::unique_ptr<CMultiOperation> group = std::move(m_group);
    if (group && group->GetCount() > 0 && m_undoList) {
        if (m_document) m_document->MarkModified();
        m_undoList->Push(std::move(group));
    }
    // Otherwise the group is dropped; its operations stay applied.
    ly::FinishEditStep(m_document);
}

void CEditTransaction::Checkpoint() {
    if (m_undoList || !m_group || m_group->GetCount() == 0) return;
    m_group = std::make_unique<CMultiOperation>(m_group->GetNameId());
}

void CEditTransaction::Abort() {
    if (!m_group) return;
    std::unique_ptr<CMultiOperation> group = std::move(m_group);
    // An outer End still to come then finds no group and pushes nothing.
    m_nesting = 0;
    if (std::unique_ptr<COperation> inverse = group->CreateInverse())
        ly::ApplyOperation(*inverse, DocumentScore());
    ly::FinishEditStep(m_document);
}

std::uint32_t CEditTransaction::NextObjectId() { return ++*m_idCounter; }

ly::IPathObject* CEditTransaction::DocumentScore() const {
    if (m_overrideScore) return m_overrideScore;
    return m_document ? m_document->GetEditScore() : nullptr;
}
