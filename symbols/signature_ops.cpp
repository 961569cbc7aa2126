/*
 * Carries out and reverses the single steps behind signature and clef edits. An operation notes
 * the path to its target and the old values when it is constructed, so it has to be built before
 * the change it describes. Execute resolves that path again and gives false if the target is not
 * found. CreateInverse copies the path to a counterpart: insertion and deletion produce each
 * other, while value and visibility changes swap old and new. The chunk id travels with the path,
 * so a re-created object answers to later operations on the same id.
 */
#include "symbols/signature_ops.h"

#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/staff.h"
#include "score/system.h"
#include "symbols/clef.h"
#include "symbols/signatures.h"

namespace {

// A null object or one of another type becomes null here, which the Execute methods turn into a
// refusal.
CSystem* BarOf(ly::IPathObject* object) { return dynamic_cast<CSystem*>(object); }
CMeasure* MeasureOf(ly::IPathObject* object) { return dynamic_cast<CMeasure*>(object); }

// Accepts a null bar, so callers can pass GetPrev() of the first bar or run off the end of the
// score without a check.
CTimeSignatureChunk* TimeOf(CSystem* bar) {
    return bar ? dynamic_cast<CTimeSignatureChunk*>(bar->GetTimeSignatureChunk()) : nullptr;
}

void RelinkKeys(CMeasure* measure) {
    if (auto* staff = measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr)
        staff->RelinkKeySignatures();
}

void RelinkClefs(CMeasure* measure) {
    if (measure && measure->GetStaff()) measure->GetStaff()->RelinkClefs();
}

}  // namespace

// An inverse of OP on the same path.
struct SignatureOpAccess {
    // Takes ownership of the blank operation. Callers create it with new because the default
    // constructors are private, out of reach of std::make_unique; this struct is a friend of the
    // operation classes.
    template <class Op>
    static std::unique_ptr<Op> SamePath(const CScoreAtomOperation& op, Op* blank) {
        std::unique_ptr<Op> inverse(blank);
        inverse->CopyPathFrom(op);
        return inverse;
    }
};

namespace {
template <class Op>
std::unique_ptr<Op> SamePath(const CScoreAtomOperation& op, Op* blank) {
    return SignatureOpAccess::SamePath(op, blank);
}
}  // namespace

// ---------------------------------------------------------------- time signatures

COpTimeSignatureIns::COpTimeSignatureIns(CSystem* bar, std::uint32_t id) : CScoreAtomOperation(0) {
    SetFromBar(bar, true);
    // The signature does not exist yet, so its future id is written into the path by hand. Execute
    // creates the object under it, and a deletion made by CreateInverse inherits it.
    m_ids[ly::kScoreLevelChunk] = id;
}

std::unique_ptr<COperation> COpTimeSignatureIns::CreateInverse() {
    return SamePath(*this, new COpTimeSignatureDel());
}

bool COpTimeSignatureIns::Execute() {
    if (!EnsureResolved()) return false;
    CSystem* bar = BarOf(Object(ly::kScoreLevelBar));
    // A bar that begins a signature keeps it: the old one would be left governing nothing.
    if (!bar || bar->OwnsTimeSignature()) return false;
    auto* time = new CTimeSignatureChunk(m_ids[ly::kScoreLevelChunk]);
    CTimeSignatureChunk* old = TimeOf(bar);
    // Moves the consecutive bars that share the old signature. With bars 1 to 8 under one
    // signature and an insertion at bar 5, bars 5 to 8 move and 1 to 4 stay. A bar with another
    // signature ends the run. If the bar had none, the new signature takes the following bars that
    // also have none.
    for (CSystem* b = bar; b && TimeOf(b) == old; b = b->GetNext()) {
        if (old) old->RemoveMeasure(b, false, nullptr);
        time->AddMeasure(b, true);
    }
    return true;
}

COpTimeSignatureDel::COpTimeSignatureDel(CTimeSignatureChunk* time) : CScoreAtomOperation(0) {
    SetFromBar(time ? time->GetFirstBar() : nullptr, true);
    // The id is kept for the inverse, which needs it to create the signature again; Execute itself
    // goes through the bar.
    if (time) m_ids[ly::kScoreLevelChunk] = time->GetObjectId();
}

std::unique_ptr<COperation> COpTimeSignatureDel::CreateInverse() {
    return SamePath(*this, new COpTimeSignatureIns());
}

bool COpTimeSignatureDel::Execute() {
    if (!EnsureResolved()) return false;
    CSystem* bar = BarOf(Object(ly::kScoreLevelBar));
    CTimeSignatureChunk* time = TimeOf(bar);
    if (!time) return false;
    CSystem* first = time->GetFirstBar();
    // Read before the bars are touched. It is null when the run starts at the first bar, and the
    // bars then end up without a signature.
    CTimeSignatureChunk* previous = first ? TimeOf(first->GetPrev()) : nullptr;
    // The run is collected first because the second loop changes what TimeOf returns and finally
    // destroys the signature it would be compared with.
    std::vector<CSystem*> run;
    for (CSystem* b = first; b && TimeOf(b) == time; b = b->GetNext()) run.push_back(b);
    for (CSystem* b : run) {
        // The last bar takes the signature with it.
        time->RemoveMeasure(b, true, nullptr);
        if (previous) previous->AddMeasure(b, true);
    }
    return true;
}

COpTimeSignatureChg::COpTimeSignatureChg(CTimeSignatureChunk* time, int numerator, int denominator,
                                         bool showCourtesy)
    : CScoreAtomOperation(0),
      newNumerator_(numerator),
      newDenominator_(denominator),
      newCourtesy_(showCourtesy) {
    SetFromBar(time ? time->GetFirstBar() : nullptr, true);
    if (!time) return;
    // Old values are read now, as Execute overwrites them.
    oldNumerator_ = time->GetNumerator();
    oldDenominator_ = time->GetDenominator();
    oldCourtesy_ = time->ShowsCourtesy() ? 1 : 0;
}

// A change from 3/4 to 6/8 yields one from 6/8 to 3/4. Both halves are swapped, so inverting the
// inverse gives the first change again for redo.
std::unique_ptr<COperation> COpTimeSignatureChg::CreateInverse() {
    auto inverse = SamePath(*this, new COpTimeSignatureChg());
    inverse->newNumerator_ = oldNumerator_;
    inverse->newDenominator_ = oldDenominator_;
    inverse->newCourtesy_ = oldCourtesy_;
    inverse->oldNumerator_ = newNumerator_;
    inverse->oldDenominator_ = newDenominator_;
    inverse->oldCourtesy_ = std::uint8_t(newCourtesy_);
    return inverse;
}

bool COpTimeSignatureChg::Execute() {
    if (!EnsureResolved()) return false;
    // Reached through the first bar and not by chunk id: the change applies to whichever signature
    // governs that bar at this moment.
    CTimeSignatureChunk* time = TimeOf(BarOf(Object(ly::kScoreLevelBar)));
    if (!time) return false;
    time->Set(newNumerator_, newDenominator_, newCourtesy_ != 0);
    return true;
}

COpHideTimeSignature::COpHideTimeSignature(CTimeSignatureChunk* time, bool hidden)
    : CScoreAtomOperation(0), newHidden_(hidden) {
    SetFromBar(time ? time->GetFirstBar() : nullptr, true);
    oldHidden_ = time && time->IsFlagged();
}

std::unique_ptr<COperation> COpHideTimeSignature::CreateInverse() {
    auto inverse = SamePath(*this, new COpHideTimeSignature());
    inverse->newHidden_ = oldHidden_;
    inverse->oldHidden_ = newHidden_;
    return inverse;
}

bool COpHideTimeSignature::Execute() {
    if (!EnsureResolved()) return false;
    CTimeSignatureChunk* time = TimeOf(BarOf(Object(ly::kScoreLevelBar)));
    if (!time) return false;
    // Sets nothing but the flag; length, bars and MIDI are unaffected, so no update follows.
    time->SetFlagged(newHidden_ ? 1 : 0);
    return true;
}

// ---------------------------------------------------------------- key signatures

COpKeySignatureIns::COpKeySignatureIns(CMeasure* measure, std::uint32_t id) : CScoreAtomOperation(0) {
    SetFromMeasure(measure);
    m_ids[ly::kScoreLevelChunk] = id;
}

std::unique_ptr<COperation> COpKeySignatureIns::CreateInverse() {
    return SamePath(*this, new COpKeySignatureDel());
}

bool COpKeySignatureIns::Execute() {
    if (!EnsureResolved()) return false;
    CMeasure* measure = MeasureOf(Object(ly::kScoreLevelMeasure));
    // A measure that begins a key signature keeps it: the old one would be left governing nothing.
    if (!measure || measure->OwnsKeySignature()) return false;
    auto* key = new CKeySignatureChunk(m_ids[ly::kScoreLevelChunk]);
    // Adds just this measure, unlike the time signature's loop over a run; the staff then sorts
    // out its keys in RelinkKeys.
    key->AddMeasure(measure);
    RelinkKeys(measure);
    return true;
}

COpKeySignatureDel::COpKeySignatureDel(CKeySignatureChunk* key) : CScoreAtomOperation(1) {
    SetFromMeasure(key ? key->GetFirstMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, key);
}

std::unique_ptr<COperation> COpKeySignatureDel::CreateInverse() {
    return SamePath(*this, new COpKeySignatureIns());
}

bool COpKeySignatureDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* key = dynamic_cast<CKeySignatureChunk*>(Object(ly::kScoreLevelChunk));
    // Fetched before the key is destroyed, since relinking starts from this measure's staff.
    CMeasure* measure = MeasureOf(Object(ly::kScoreLevelMeasure));
    if (!key) return false;
    // The destructor clears the key from its measures and neighbours, which leaves them without a
    // key until the staff relinks.
    delete key;
    RelinkKeys(measure);
    return true;
}

COpKeySignatureChg::COpKeySignatureChg(CKeySignatureChunk* key, int count, int kind, bool showCourtesy)
    : CScoreAtomOperation(1), newCount_(count), newKind_(kind), newCourtesy_(showCourtesy ? 1 : 0) {
    SetFromMeasure(key ? key->GetFirstMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, key);
    if (!key) return;
    // A null key leaves the old values at zero, and Execute then finds no target.
    oldCount_ = key->GetCount();
    oldKind_ = std::uint8_t(key->GetKind());
    oldCourtesy_ = key->ShowsCourtesy() ? 1 : 0;
}

std::unique_ptr<COperation> COpKeySignatureChg::CreateInverse() {
    // The requested count is stored as given and limited in CKeySignatureChunk::Set, so redo
    // passes through the same limit.
    auto inverse = SamePath(*this, new COpKeySignatureChg());
    inverse->newCount_ = oldCount_;
    inverse->newKind_ = oldKind_;
    inverse->newCourtesy_ = oldCourtesy_;
    inverse->oldCount_ = newCount_;
    inverse->oldKind_ = std::uint8_t(newKind_);
    inverse->oldCourtesy_ = newCourtesy_;
    return inverse;
}

bool COpKeySignatureChg::Execute() {
    if (!EnsureResolved()) return false;
    auto* key = dynamic_cast<CKeySignatureChunk*>(Object(ly::kScoreLevelChunk));
    if (!key) return false;
    key->Set(newCount_, newKind_, newCourtesy_ != 0);
    // A change of value relinks the staff too, as insertion and deletion do.
    RelinkKeys(MeasureOf(Object(ly::kScoreLevelMeasure)));
    return true;
}

COpHideKeySignature::COpHideKeySignature(CKeySignatureChunk* key, bool hidden)
    : CScoreAtomOperation(1), newHidden_(hidden) {
    SetFromMeasure(key ? key->GetFirstMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, key);
    oldHidden_ = key && key->IsFlagged();
}

std::unique_ptr<COperation> COpHideKeySignature::CreateInverse() {
    auto inverse = SamePath(*this, new COpHideKeySignature());
    inverse->newHidden_ = oldHidden_;
    inverse->oldHidden_ = newHidden_;
    return inverse;
}

bool COpHideKeySignature::Execute() {
    if (!EnsureResolved()) return false;
    auto* key = dynamic_cast<CKeySignatureChunk*>(Object(ly::kScoreLevelChunk));
    if (!key) return false;
    key->SetFlagged(newHidden_ ? 1 : 0);
    return true;
}

// ---------------------------------------------------------------- clefs

COpClefIns::COpClefIns(CMeasure* measure, std::int32_t position, std::uint32_t id)
    : CScoreAtomOperation(0), position_(position) {
    SetFromMeasure(measure);
    m_ids[ly::kScoreLevelChunk] = id;
}

std::unique_ptr<COperation> COpClefIns::CreateInverse() {
    auto inverse = SamePath(*this, new COpClefDel());
    // Position and place are not part of the path and have to be carried over separately, or undo
    // and redo would lose them.
    inverse->position_ = position_;
    inverse->index_ = index_;
    return inverse;
}

bool COpClefIns::Execute() {
    if (!EnsureResolved()) return false;
    CMeasure* measure = MeasureOf(Object(ly::kScoreLevelMeasure));
    if (!measure) return false;
    auto* clef = new CClefChunk(m_ids[ly::kScoreLevelChunk]);
    // Set before attaching, so the measure receives the clef at its final position.
    clef->SetPosition(position_);
    clef->AttachToMeasure(measure);
    // A fresh insertion passes -1; an undone deletion passes the place the clef had among the
    // measure's chunks.
    RestoreChunkPlace(measure, clef->GetObjectId(), index_);
    RelinkClefs(measure);
    return true;
}

COpClefDel::COpClefDel(CClefChunk* clef) : CScoreAtomOperation(1) {
    SetFromMeasure(clef ? clef->GetMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, clef);
    position_ = clef ? clef->GetPosition() : 0;
    // Has to be read while the clef still stands in its measure; a clef without one gets -1.
    index_ = clef && clef->GetMeasure() ? clef->GetMeasure()->PlaceOf(clef) : -1;
}

std::unique_ptr<COperation> COpClefDel::CreateInverse() {
    auto inverse = SamePath(*this, new COpClefIns());
    inverse->position_ = position_;
    inverse->index_ = index_;
    return inverse;
}

bool COpClefDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* clef = dynamic_cast<CClefChunk*>(Object(ly::kScoreLevelChunk));
    CMeasure* measure = MeasureOf(Object(ly::kScoreLevelMeasure));
    if (!clef || !measure) return false;
    // The clef is given up here and must not be used afterwards; the relink works from the measure
    // alone.
    clef->DetachFromMeasure(measure, true, nullptr);
    RelinkClefs(measure);
    return true;
}

COpClefChg::COpClefChg(CClefChunk* clef, int kind) : CScoreAtomOperation(1), newKind_(kind) {
    SetFromMeasure(clef ? clef->GetMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, clef);
    oldKind_ = clef ? clef->GetKind() : 0;
}

std::unique_ptr<COperation> COpClefChg::CreateInverse() {
    auto inverse = SamePath(*this, new COpClefChg());
    inverse->oldKind_ = newKind_;
    inverse->newKind_ = oldKind_;
    return inverse;
}

bool COpClefChg::Execute() {
    if (!EnsureResolved()) return false;
    auto* clef = dynamic_cast<CClefChunk*>(Object(ly::kScoreLevelChunk));
    if (!clef) return false;
    clef->SetKind(newKind_);
    // Clefs are passed on along the staff, so a new kind matters beyond this measure.
    RelinkClefs(MeasureOf(Object(ly::kScoreLevelMeasure)));
    return true;
}
