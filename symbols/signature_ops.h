#pragma once
// Undoable changes of clefs, key signatures and time signatures: inserting, deleting, changing
// their values and their visibility flag. A time signature is addressed through its first bar, a
// key signature through its first measure, a clef as a chunk of its measure.
#include <cstdint>
#include <memory>

#include "operations/operation.h"

class CClefChunk;
class CKeySignatureChunk;
class CMeasure;
class CSystem;
class CTimeSignatureChunk;
struct SignatureOpAccess;

// A new time signature (4 over 0) takes over the run of the bar's signature from the bar on.
class COpTimeSignatureIns : public CScoreAtomOperation {
public:
    COpTimeSignatureIns(CSystem* bar, std::uint32_t id);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpTimeSignatureDel;
    friend struct SignatureOpAccess;
    COpTimeSignatureIns() : CScoreAtomOperation(0) {}
};

// The bars of a time signature fall back to the previous bar's signature (or to none).
class COpTimeSignatureDel : public CScoreAtomOperation {
public:
    explicit COpTimeSignatureDel(CTimeSignatureChunk* time);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpTimeSignatureIns;
    friend struct SignatureOpAccess;
    COpTimeSignatureDel() : CScoreAtomOperation(0) {}
};

class COpTimeSignatureChg : public CScoreAtomOperation {
public:
    COpTimeSignatureChg(CTimeSignatureChunk* time, int numerator, int denominator, bool showCourtesy);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend struct SignatureOpAccess;
    COpTimeSignatureChg() : CScoreAtomOperation(0) {}
    std::int32_t newNumerator_ = 0, newDenominator_ = 0, newCourtesy_ = 0;
    std::int32_t oldNumerator_ = 0, oldDenominator_ = 0;
    std::uint8_t oldCourtesy_ = 0;
};

class COpHideTimeSignature : public CScoreAtomOperation {
public:
    COpHideTimeSignature(CTimeSignatureChunk* time, bool hidden);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend struct SignatureOpAccess;
    COpHideTimeSignature() : CScoreAtomOperation(0) {}
    bool oldHidden_ = false, newHidden_ = false;
};

// A new key signature (key bytes zero) governs the measure; the staff relinks its keys.
class COpKeySignatureIns : public CScoreAtomOperation {
public:
    COpKeySignatureIns(CMeasure* measure, std::uint32_t id);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpKeySignatureDel;
    friend struct SignatureOpAccess;
    COpKeySignatureIns() : CScoreAtomOperation(0) {}
};

class COpKeySignatureDel : public CScoreAtomOperation {
public:
    explicit COpKeySignatureDel(CKeySignatureChunk* key);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpKeySignatureIns;
    friend struct SignatureOpAccess;
    COpKeySignatureDel() : CScoreAtomOperation(1) {}
};

class COpKeySignatureChg : public CScoreAtomOperation {
public:
    COpKeySignatureChg(CKeySignatureChunk* key, int count, int kind, bool showCourtesy);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend struct SignatureOpAccess;
    COpKeySignatureChg() : CScoreAtomOperation(1) {}
    std::int32_t newCount_ = 0, newKind_ = 0, oldCount_ = 0;
    std::uint8_t oldKind_ = 0, newCourtesy_ = 0, oldCourtesy_ = 0;
};

class COpHideKeySignature : public CScoreAtomOperation {
public:
    COpHideKeySignature(CKeySignatureChunk* key, bool hidden);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend struct SignatureOpAccess;
    COpHideKeySignature() : CScoreAtomOperation(1) {}
    bool newHidden_ = false, oldHidden_ = false;
};

// A clef of kind 1 at a position of the measure; the staff passes its clefs on again.
class COpClefIns : public CScoreAtomOperation {
public:
    COpClefIns(CMeasure* measure, std::int32_t position, std::uint32_t id);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpClefDel;
    friend struct SignatureOpAccess;
    COpClefIns() : CScoreAtomOperation(0) {}
    std::int32_t position_ = 0;
    std::int32_t index_ = -1;  // the place an undone deletion gives back
};

class COpClefDel : public CScoreAtomOperation {
public:
    explicit COpClefDel(CClefChunk* clef);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpClefIns;
    friend struct SignatureOpAccess;
    COpClefDel() : CScoreAtomOperation(1) {}
    std::int32_t position_ = 0;
    std::int32_t index_ = -1;  // the place among the measure's saved chunks
};

class COpClefChg : public CScoreAtomOperation {
public:
    COpClefChg(CClefChunk* clef, int kind);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend struct SignatureOpAccess;
    COpClefChg() : CScoreAtomOperation(1) {}
    std::int32_t oldKind_ = 0, newKind_ = 0;
};
