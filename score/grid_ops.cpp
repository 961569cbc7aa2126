#include "score/grid_ops.h"

#include "score/barline.h"
#include "score/measure.h"
#include "score/midi_instrument.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

template <typename T>
T* As(ly::IPathObject* object) {
    return dynamic_cast<T*>(object);
}

CPart* PartOfBarline(CBarlineChunk* barline) {
    if (!barline) return nullptr;
    if (barline->GetPart()) return barline->GetPart();
    if (barline->GetBarBefore()) return barline->GetBarBefore()->GetPart();
    return barline->GetBarAfter() ? barline->GetBarAfter()->GetPart() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- staff values

COpStaffNameAbbr::COpStaffNameAbbr(CStaff* staff, std::string name, std::string abbreviation)
    : newName_(std::move(name)), newAbbreviation_(std::move(abbreviation)) {
    SetFromStaff(staff);
    if (staff) {
        oldName_ = staff->GetOwnName();
        oldAbbreviation_ = staff->GetOwnAbbreviation();
    }
}

std::unique_ptr<COperation> COpStaffNameAbbr::CreateInverse() {
    std::unique_ptr<COpStaffNameAbbr> inverse(new COpStaffNameAbbr());
    inverse->CopyPathFrom(*this);
    inverse->oldName_ = newName_;
    inverse->oldAbbreviation_ = newAbbreviation_;
    inverse->newName_ = oldName_;
    inverse->newAbbreviation_ = oldAbbreviation_;
    return inverse;
}

bool COpStaffNameAbbr::Execute() {
    if (!EnsureResolved()) return false;
    auto* staff = As<CStaff>(Object(ly::kScoreLevelStaff));
    if (!staff) return false;
    staff->StoreName(newName_);
    staff->StoreAbbreviation(newAbbreviation_);
    return true;
}

COpStaffTemplate::COpStaffTemplate(CStaff* staff, std::int32_t index) : newValue_(index) {
    SetFromStaff(staff);
    oldValue_ = staff ? staff->GetTemplateIndex() : 0;
}

std::unique_ptr<COperation> COpStaffTemplate::CreateInverse() {
    std::unique_ptr<COpStaffTemplate> inverse(new COpStaffTemplate());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    return inverse;
}

bool COpStaffTemplate::Execute() {
    if (!EnsureResolved()) return false;
    auto* staff = As<CStaff>(Object(ly::kScoreLevelStaff));
    if (!staff) return false;
    staff->SetTemplateIndex(newValue_);
    return true;
}

COpStaffBracketing::COpStaffBracketing(CStaff* staff, std::int32_t flags) : newValue_(flags) {
    SetFromStaff(staff);
    oldValue_ = staff ? staff->GetBracketing() : 0;
}

std::unique_ptr<COperation> COpStaffBracketing::CreateInverse() {
    std::unique_ptr<COpStaffBracketing> inverse(new COpStaffBracketing());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    return inverse;
}

bool COpStaffBracketing::Execute() {
    if (!EnsureResolved()) return false;
    auto* staff = As<CStaff>(Object(ly::kScoreLevelStaff));
    if (!staff) return false;
    staff->SetBracketingValue(newValue_);
    return true;
}

COpStaffVoiceInstr::COpStaffVoiceInstr(CStaff* staff, int voice, int program)
    : voice_(voice), newValue_(std::uint8_t(program)) {
    SetFromStaff(staff);
    CMidiInstrument* own = staff ? staff->GetVoiceSlot(voice) : nullptr;
    oldValue_ = own ? std::uint8_t(own->GetProgramOverride()) : std::uint8_t(255);
}

std::unique_ptr<COperation> COpStaffVoiceInstr::CreateInverse() {
    std::unique_ptr<COpStaffVoiceInstr> inverse(new COpStaffVoiceInstr());
    inverse->CopyPathFrom(*this);
    inverse->voice_ = voice_;
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    return inverse;
}

bool COpStaffVoiceInstr::Execute() {
    if (!EnsureResolved()) return false;
    auto* staff = As<CStaff>(Object(ly::kScoreLevelStaff));
    if (!staff || voice_ < 0 || voice_ >= CStaff::kVoices) return false;
    staff->SetVoiceProgramOverride(voice_, newValue_);
    return true;
}

// ---------------------------------------------------------------- staves

COpStaffIns::COpStaffIns(CPart* part, int index, std::uint32_t id, int ossiaKind)
    : id_(id), index_(index), ossiaKind_(ossiaKind) {
    SetFromPart(part);
}

std::unique_ptr<COperation> COpStaffIns::CreateInverse() {
    std::unique_ptr<COpStaffDel> inverse(new COpStaffDel());
    inverse->CopyPathFrom(*this);
    inverse->m_ids[ly::kScoreLevelStaff] = id_;
    inverse->index_ = index_;
    inverse->ossiaKind_ = ossiaKind_;
    return inverse;
}

bool COpStaffIns::Execute() {
    if (!EnsureResolved()) return false;
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    if (!part || !part->GetGrid() || part->GetGrid()->FindStaffById(id_)) return false;
    return part->AddStaff(index_, ossiaKind_, id_) != nullptr;
}

COpStaffDel::COpStaffDel(CStaff* staff) {
    SetFromStaff(staff);
    index_ = staff ? staff->GetIndex() : 0;
    ossiaKind_ = staff ? staff->GetOssiaKind() : 0;
}

std::unique_ptr<COperation> COpStaffDel::CreateInverse() {
    std::unique_ptr<COpStaffIns> inverse(new COpStaffIns());
    inverse->CopyPathFrom(*this);
    inverse->id_ = m_ids[ly::kScoreLevelStaff];
    inverse->m_ids[ly::kScoreLevelStaff] = 0;
    inverse->index_ = index_;
    inverse->ossiaKind_ = ossiaKind_;
    return inverse;
}

bool COpStaffDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    auto* staff = As<CStaff>(Object(ly::kScoreLevelStaff));
    if (!part || !staff || !part->GetGrid()) return false;
    part->GetGrid()->RemoveStaff(staff);
    return true;
}

// ---------------------------------------------------------------- measures

COpMeasureCreate::COpMeasureCreate(CStaff* staff, CSystem* bar, std::uint32_t id) : id_(id) {
    SetFromStaff(staff);
    SetFromBar(bar, false);
}

std::unique_ptr<COperation> COpMeasureCreate::CreateInverse() {
    std::unique_ptr<COpMeasureDel> inverse(new COpMeasureDel());
    inverse->CopyPathFrom(*this);
    inverse->m_ids[ly::kScoreLevelMeasure] = id_;
    return inverse;
}

bool COpMeasureCreate::Execute() {
    if (!EnsureResolved()) return false;
    auto* staff = As<CStaff>(Object(ly::kScoreLevelStaff));
    auto* bar = As<CSystem>(Object(ly::kScoreLevelBar));
    if (!staff || !bar || id_ == 0 || bar->FindMeasureById(id_)) return false;
    const int staffIndex = staff->GetIndex();
    const int barIndex = bar->GetIndex();
    if (staffIndex == CSystemManager::kNotFound || barIndex == CSystemManager::kNotFound) return false;
    staff->SetIndex(staffIndex);
    bar->SetIndex(barIndex);
    if (bar->GetMeasureCount() <= staffIndex) bar->ResizeMeasures(staffIndex + 1);
    if (bar->GetMeasure(staffIndex)) return false;
    auto* measure = new CMeasure(id_);
    measure->AttachToSystem(bar, staff);
    return true;
}

COpMeasureDel::COpMeasureDel(CMeasure* measure) { SetFromMeasure(measure); }

std::unique_ptr<COperation> COpMeasureDel::CreateInverse() {
    std::unique_ptr<COpMeasureCreate> inverse(new COpMeasureCreate());
    inverse->CopyPathFrom(*this);
    inverse->id_ = m_ids[ly::kScoreLevelMeasure];
    inverse->m_ids[ly::kScoreLevelMeasure] = 0;
    return inverse;
}

bool COpMeasureDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* measure = As<CMeasure>(Object(ly::kScoreLevelMeasure));
    if (!measure) return false;
    measure->Detach(nullptr);
    return true;
}

// ---------------------------------------------------------------- bars

COpSystemIns::COpSystemIns(CPart* part, std::uint32_t barId, std::uint32_t barlineId, int index,
                           bool newBarlineBefore)
    : barId_(barId), barlineId_(barlineId), index_(index), flag_(newBarlineBefore) {
    SetFromPart(part);
}

std::unique_ptr<COperation> COpSystemIns::CreateInverse() {
    std::unique_ptr<COpSystemDel> inverse(new COpSystemDel());
    inverse->CopyPathFrom(*this);
    inverse->m_ids[ly::kScoreLevelBar] = barId_;
    inverse->barlineId_ = barlineId_;
    inverse->index_ = index_;
    // The new barline is the bar's end barline only when it followed its previous bar's.
    inverse->flag_ = !(index_ > 0 && !flag_);
    return inverse;
}

bool COpSystemIns::Execute() {
    if (!EnsureResolved()) return false;
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    CSystemManager* grid = part ? part->GetGrid() : nullptr;
    if (!grid || grid->GetSystemCount() == 0 || grid->FindSystemById(barId_) || grid->FindBarline(barlineId_))
        return false;
    return grid->AddSystem(barId_, barlineId_, index_, flag_) != nullptr;
}

COpSystemDel::COpSystemDel(CSystem* bar, bool flag) : flag_(flag) {
    SetFromBar(bar, true);
    if (!bar) return;
    index_ = bar->GetIndex();
    CBarlineChunk* barline = flag ? bar->GetStartBarline() : bar->GetEndBarline();
    barlineId_ = barline ? barline->GetObjectId() : 0;
}

std::unique_ptr<COperation> COpSystemDel::CreateInverse() {
    std::unique_ptr<COpSystemIns> inverse(new COpSystemIns());
    inverse->CopyPathFrom(*this);
    inverse->barId_ = m_ids[ly::kScoreLevelBar];
    inverse->m_ids[ly::kScoreLevelBar] = 0;
    inverse->barlineId_ = barlineId_;
    inverse->index_ = index_;
    inverse->flag_ = flag_;
    return inverse;
}

bool COpSystemDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* bar = As<CSystem>(Object(ly::kScoreLevelBar));
    // A grid keeps at least one bar.
    if (!bar || !bar->GetGrid() || bar->GetGrid()->GetSystemCount() < 2) return false;
    bar->Detach(flag_, nullptr);
    return true;
}

COpSystemResize::COpSystemResize(CSystem* bar, std::int32_t width) : newWidth_(width) {
    m_mergeKey = kMergeKey;
    SetFromBar(bar, true);
    oldWidth_ = bar ? bar->GetNominalWidth() : 0;
}

std::unique_ptr<COperation> COpSystemResize::CreateInverse() {
    std::unique_ptr<COpSystemResize> inverse(new COpSystemResize());
    inverse->m_mergeKey = kMergeKey;
    inverse->CopyPathFrom(*this);
    inverse->oldWidth_ = newWidth_;
    inverse->newWidth_ = oldWidth_;
    return inverse;
}

bool COpSystemResize::Execute() {
    if (!EnsureResolved()) return false;
    auto* bar = As<CSystem>(Object(ly::kScoreLevelBar));
    if (!bar) return false;
    bar->SetWidth(newWidth_);
    return true;
}

bool COpSystemResize::CanMerge(const COperation& other) const {
    auto* resize = dynamic_cast<const COpSystemResize*>(&other);
    return resize && IsSameTarget(other) && newWidth_ == resize->oldWidth_;
}

bool COpSystemResize::Merge(std::unique_ptr<COperation> other) {
    auto* resize = dynamic_cast<COpSystemResize*>(other.get());
    if (!resize) return false;
    newWidth_ = resize->newWidth_;
    return true;
}

COpSystemFavSysParam::COpSystemFavSysParam(CSystem* bar, int index, std::int32_t value)
    : newValue_(value), index_(index) {
    SetFromBar(bar, true);
    oldValue_ = bar ? bar->GetParamValue(index) : 0;
}

std::unique_ptr<COperation> COpSystemFavSysParam::CreateInverse() {
    std::unique_ptr<COpSystemFavSysParam> inverse(new COpSystemFavSysParam());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    inverse->index_ = index_;
    return inverse;
}

bool COpSystemFavSysParam::Execute() {
    if (!EnsureResolved()) return false;
    auto* bar = As<CSystem>(Object(ly::kScoreLevelBar));
    if (!bar) return false;
    bar->SetParam(index_, newValue_);
    return true;
}

// ---------------------------------------------------------------- barlines

CBarlineOperation::CBarlineOperation(CBarlineChunk* barline) {
    SetFromPart(PartOfBarline(barline));
    SetLevel(ly::kScoreLevelChunk, barline);
}

CBarlineChunk* CBarlineOperation::ResolveBarline() {
    if (!EnsureResolved()) return nullptr;
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    return part ? part->FindBarline(m_ids[ly::kScoreLevelChunk]) : nullptr;
}

void CBarlineOperation::RenumberPart() {
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    if (part && part->GetGrid()) part->GetGrid()->RenumberBars();
}

COpBarlineParam::COpBarlineParam(CBarlineChunk* barline, int index, std::int32_t value)
    : CBarlineOperation(barline), newValue_(value), index_(index) {
    oldValue_ = barline ? barline->GetParam(index) : 0;
}

std::unique_ptr<COperation> COpBarlineParam::CreateInverse() {
    std::unique_ptr<COpBarlineParam> inverse(new COpBarlineParam());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    inverse->index_ = index_;
    return inverse;
}

bool COpBarlineParam::Execute() {
    CBarlineChunk* barline = ResolveBarline();
    if (!barline) return false;
    barline->SetParam(index_, newValue_);
    return true;
}

COpBarlineAltRepeatNum::COpBarlineAltRepeatNum(CBarlineChunk* barline, std::uint32_t mask)
    : CBarlineOperation(barline), newValue_(mask) {
    oldValue_ = barline ? barline->GetEndingNumbers() : 0;
}

std::unique_ptr<COperation> COpBarlineAltRepeatNum::CreateInverse() {
    std::unique_ptr<COpBarlineAltRepeatNum> inverse(new COpBarlineAltRepeatNum());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    return inverse;
}

bool COpBarlineAltRepeatNum::Execute() {
    CBarlineChunk* barline = ResolveBarline();
    if (!barline) return false;
    barline->SetEndingNumbersValue(newValue_);
    RenumberPart();
    return true;
}

COpBarlineAltRepeatEnd::COpBarlineAltRepeatEnd(CBarlineChunk* barline, bool on)
    : CBarlineOperation(barline), newValue_(on) {
    oldValue_ = barline && barline->HasEndingEnd();
}

std::unique_ptr<COperation> COpBarlineAltRepeatEnd::CreateInverse() {
    std::unique_ptr<COpBarlineAltRepeatEnd> inverse(new COpBarlineAltRepeatEnd());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    return inverse;
}

bool COpBarlineAltRepeatEnd::Execute() {
    CBarlineChunk* barline = ResolveBarline();
    if (!barline) return false;
    barline->SetEndingEndValue(newValue_);
    RenumberPart();
    return true;
}
