// Spacing values set directly over a staff, a bar, a grid and a score; a duration parameter set on
// every chord or rest of a grid and a score; the bars' MIDI flags handed to their MIDI columns.
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// Both ends count as spacing values, and so does anything numbered between them; this is the only
// filter before a measure is written.
bool IsSpacingValue(int which) { return which >= CStaff::kSpacingTop && which <= CStaff::kSpacingLine; }

// A value outside the range leaves every measure as it was. The rest is written straight into the
// measures with no transaction, so no edit operation is added here. Empty slots are skipped.
void SetAll(const std::vector<CMeasure*>& measures, int which, std::int32_t value) {
    if (!IsSpacingValue(which)) return;
    for (CMeasure* measure : measures)
        if (measure) measure->SetParamValue(which, value);
}

}  // namespace

void CStaff::SetSpacingValueAll(int which, std::int32_t value) { SetAll(measures_, which, value); }

// The bar walks its own measures_, one bar across the staves, where CStaff walks one staff across
// the bars.
void CSystem::SetSpacingValueAll(int which, std::int32_t value) { SetAll(measures_, which, value); }

void CSystemManager::ApplySpacingValue(std::int32_t value) {
    // Going through the bars still reaches each measure listed in them, since every bar passes the
    // value on to its own measures.
    for (CSystem* bar : bars_)
        if (bar) bar->SetSpacingValueAll(CStaff::kSpacingTop, value);
}

void CSystemManager::ApplySecondSpacingValue(std::int32_t value) {
    for (CSystem* bar : bars_)
        if (bar) bar->SetSpacingValueAll(CStaff::kSpacingBottom, value);
}

void CSystemManager::UpdateMidiSystems() {
    for (CSystem* bar : bars_)
        if (bar) bar->UpdateMidiFlag();
}

void CScore::ApplySpacingValue(std::int32_t value) {
    // A part without a grid has no bars to change and is passed over; the other score passes do
    // the same.
    for (CPart* part : parts_)
        if (part && part->GetGrid()) part->GetGrid()->ApplySpacingValue(value);
}

void CScore::ApplySecondSpacingValue(std::int32_t value) {
    for (CPart* part : parts_)
        if (part && part->GetGrid()) part->GetGrid()->ApplySecondSpacingValue(value);
}

void CScore::UpdateMidiSystems() {
    for (CPart* part : parts_)
        if (part && part->GetGrid()) part->GetGrid()->UpdateMidiSystems();
}

// Unlike the spacing passes, this one goes by staff and carries the transaction down, so that the
// staves can record their changes in it.
void CSystemManager::ApplyStaffOperationFourValues(CEditTransaction& transaction, int index,
                                                   std::int32_t value, bool stems, bool rests) {
    for (CStaff* staff : staves_)
        if (staff) staff->SetDurationParamAll(transaction, index, value, stems, rests);
}

void CSystemManager::ApplyToStaves(CEditTransaction& transaction, std::int32_t value) {
    for (CStaff* staff : staves_)
        if (staff) staff->SetArpeggioStyleAll(transaction, value);
}

void CScore::ApplyToPartStaves(CEditTransaction& transaction, std::int32_t value) {
    for (CPart* part : parts_)
        if (part && part->GetGrid()) part->GetGrid()->ApplyToStaves(transaction, value);
}

void CScore::ApplyStaffOperationFourValues(CEditTransaction& transaction, int index, std::int32_t value,
                                           bool stems, bool rests) {
    for (CPart* part : parts_)
        if (part && part->GetGrid())
            part->GetGrid()->ApplyStaffOperationFourValues(transaction, index, value, stems, rests);
}
