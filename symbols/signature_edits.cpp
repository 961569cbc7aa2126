// The undoable edits of clefs, key signatures and time signatures.
#include "operations/edit_transaction.h"
#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/paste_map.h"
#include "score/system.h"
#include "symbols/clef.h"
#include "symbols/paste_target.h"
#include "symbols/signature_ops.h"
#include "symbols/signatures.h"

namespace {
constexpr std::int32_t kVisibilityName = 44115;  // "Change chunk visibility"
}  // namespace

// Finds the new clef by its id, since the operation creates the object and hands nothing back.
// Gives null for a null measure, before a scope is opened, and when the measure holds no clef with
// that id afterwards.
CClefChunk* InsertClefChunk(CEditTransaction& transaction, CMeasure* measure, std::int32_t position,
                            std::uint32_t id) {
    if (!measure) return nullptr;
    ly::EditScope scope(transaction, CClefChunk::kInsertName);
    transaction.Add(std::make_unique<COpClefIns>(measure, position, id));
    return dynamic_cast<CClefChunk*>(measure->FindChunkById(id));
}

void CClefChunk::ChangeKind(CEditTransaction& transaction, int kind) {
    ly::EditScope scope(transaction, kInsertName);
    transaction.Add(std::make_unique<COpClefChg>(this, kind));
}

bool CClefChunk::Delete(CEditTransaction& transaction) {
    CMeasure* measure = GetMeasure();
    if (!measure) return false;
    ly::EditScope scope(transaction, kDeleteName);
    // The deletion's inverse gives back id, position and place, but neither kind nor hidden flag.
    // Resetting both first records their old values in operations of their own. Undo runs
    // backwards, so the clef is inserted again before its flag and kind are restored. Without an
    // undo list these steps have no use.
    if (transaction.HasUndoList()) {
        ChangeKind(transaction, kTreble);
        SetHidden(transaction, false);
    }
    transaction.Add(std::make_unique<COpClefDel>(this));
    return true;
}

CMeasureChunk* CClefChunk::PasteInto(CMeasure& target, CEditTransaction& transaction,
                                     CPasteAssociationsMap& map, PasteOptions* options, std::int32_t offset) {
    // Given options must either ask for a bar paste or set both pasteFlag and beforeBarline; null
    // options set no limit.
    if (options && !options->barPaste && !(options->pasteFlag && options->beforeBarline)) return nullptr;
    // Summed in 64 bits, so a large offset cannot overflow before the target measure is chosen.
    std::int64_t where = std::int64_t(GetPosition()) + offset;
    CMeasure* measure = PasteTarget(target, where);
    if (!measure) return nullptr;
    ly::EditScope scope(transaction, kInsertName);
    CClefChunk* copy = InsertClefChunk(transaction, measure, std::int32_t(where), transaction.NextObjectId());
    if (!copy) return nullptr;
    map.MapToPastedObject(GetObjectId(), copy);
    copy->ChangeKind(transaction, kind_);
    if (IsFlagged() != copy->IsFlagged()) copy->SetHidden(transaction, IsFlagged());
    return copy;
}

// Returns the key that governs the measure once the operation has run. The operation refuses a
// measure that already begins a key, so PasteInto asks OwnsKeySignature first and comes here just
// for the other case.
CKeySignatureChunk* InsertKeySignatureChunk(CEditTransaction& transaction, std::uint32_t id,
                                            CMeasure* measure) {
    if (!measure) return nullptr;
    ly::EditScope scope(transaction, CKeySignatureChunk::kChangeName);
    transaction.Add(std::make_unique<COpKeySignatureIns>(measure, id));
    return dynamic_cast<CKeySignatureChunk*>(measure->GetKeySignatureChunk());
}

void CKeySignatureChunk::Change(CEditTransaction& transaction, int count, int kind, bool showCourtesy) {
    ly::EditScope scope(transaction, kChangeName);
    transaction.Add(std::make_unique<COpKeySignatureChg>(this, count, kind, showCourtesy));
}

void CKeySignatureChunk::ChangeVisibility(CEditTransaction& transaction, bool hidden) {
    ly::EditScope scope(transaction, kVisibilityName);
    transaction.Add(std::make_unique<COpHideKeySignature>(this, hidden));
}

bool CKeySignatureChunk::Delete(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, kChangeName);
    if (transaction.HasUndoList()) {
        // Writes the present values back unchanged. The point is the record: the key re-created by
        // undo starts without them, and the inverse of this change sets count, kind and courtesy
        // again.
        Change(transaction, count_, kind_, courtesy_ != 0);
        ChangeVisibility(transaction, false);
    }
    transaction.Add(std::make_unique<COpKeySignatureDel>(this));
    return true;
}

CKeySignatureChunk* CKeySignatureChunk::PasteInto(CMeasure& target, CEditTransaction& transaction,
                                                  CPasteAssociationsMap& map) {
    ly::EditScope scope(transaction, kChangeName);
    // A key that begins in the target is overwritten in place. One that merely reaches it from an
    // earlier measure must not be, or the paste would change those earlier measures too; a new key
    // is inserted instead.
    auto* key = target.OwnsKeySignature() ? dynamic_cast<CKeySignatureChunk*>(target.GetKeySignatureChunk())
                                          : nullptr;
    if (!key) key = InsertKeySignatureChunk(transaction, transaction.NextObjectId(), &target);
    if (!key) return nullptr;
    map.MapToPastedObject(GetObjectId(), key);
    key->Change(transaction, count_, kind_, courtesy_ != 0);
    if (IsFlagged() != key->IsFlagged()) key->ChangeVisibility(transaction, IsFlagged());
    return key;
}

CTimeSignatureChunk* InsertTimeSignatureChunk(CEditTransaction& transaction, CSystem* bar, std::uint32_t id) {
    if (!bar) return nullptr;
    ly::EditScope scope(transaction, CTimeSignatureChunk::kChangeName);
    transaction.Add(std::make_unique<COpTimeSignatureIns>(bar, id));
    return dynamic_cast<CTimeSignatureChunk*>(bar->GetTimeSignatureChunk());
}

// Opens no scope of its own, unlike the key signature's Change; Delete and PasteInto open theirs
// before they call it.
void CTimeSignatureChunk::Change(CEditTransaction& transaction, int numerator, int denominator,
                                 bool showCourtesy) {
    transaction.Add(std::make_unique<COpTimeSignatureChg>(this, numerator, denominator, showCourtesy));
}

CTimeSignatureChunk* CTimeSignatureChunk::PasteInto(CSystem& bar, CEditTransaction& transaction,
                                                    CPasteAssociationsMap& map) {
    ly::EditScope scope(transaction, kChangeName);
    // Same choice as for keys: reuse the signature that begins at this bar, otherwise insert one,
    // so that bars before the target keep their meter.
    auto* time =
        bar.OwnsTimeSignature() ? dynamic_cast<CTimeSignatureChunk*>(bar.GetTimeSignatureChunk()) : nullptr;
    if (!time) time = InsertTimeSignatureChunk(transaction, &bar, transaction.NextObjectId());
    if (!time) return nullptr;
    map.MapToPastedObject(GetObjectId(), time);
    time->Change(transaction, numerator_, denominator_, courtesy_ != 0);
    if (IsFlagged() != time->IsFlagged()) time->ChangeVisibility(transaction, IsFlagged());
    return time;
}

void CTimeSignatureChunk::ChangeVisibility(CEditTransaction& transaction, bool hidden) {
    ly::EditScope scope(transaction, kVisibilityName);
    transaction.Add(std::make_unique<COpHideTimeSignature>(this, hidden));
}

bool CTimeSignatureChunk::Delete(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, kChangeName);
    // Deleting 3/4 records a change from 3/4 to 3/4, then the visibility, then the removal. Undo
    // inserts a default signature, restores the flag and finally sets 3/4. The removal must come
    // last, because the first two operations find the signature through its bar and the removal
    // destroys this object.
    Change(transaction, numerator_, denominator_, courtesy_ != 0);
    ChangeVisibility(transaction, false);
    transaction.Add(std::make_unique<COpTimeSignatureDel>(this));
    return true;
}
