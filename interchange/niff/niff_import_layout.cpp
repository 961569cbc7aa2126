// The layout walk of the NIFF import: a page template per page, a line of bars per system and a
// shown staff measure per staff, spaced as the staves stand on the NIFF page.
#include <algorithm>

#include "interchange/niff/niff_import.h"
#include "interchange/niff/niff_score_builder.h"
#include "score/page_template.h"
#include "score/part.h"

namespace {

constexpr std::int32_t kUnitsPerInch = 9144;

}  // namespace

CNiffImport::PageScale CNiffImport::ComputeScale(int standardUnits, std::int32_t absoluteUnits) {
    // The file's units per inch; a file without standard units counts in inches.
    std::int64_t perInch = absoluteUnits;
    if (standardUnits == CNiffRead::kCentimetres) perInch = std::int64_t(absoluteUnits * 2.54);
    if (standardUnits == CNiffRead::kPoints) perInch = std::int64_t(absoluteUnits) * 72;
    PageScale scale;
    scale.numerator = perInch <= 0 || perInch > kUnitsPerInch
                          ? 1
                          : std::max<std::int32_t>(1, std::int32_t(kUnitsPerInch / perInch));
    return scale;
}

std::int32_t CNiffImport::PageScale::Apply(std::int64_t value) const {
    const std::int64_t v = (value * numerator + denominator / 2) / denominator;
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

CRect CNiffImport::PageScale::Apply(const CRect& rect) const {
    const std::int32_t left = Apply(rect.left), top = Apply(rect.top);
    return CRect(left, top, left + Apply(rect.Width()), top + Apply(rect.Height()));
}

CNiffImport::PageScale CNiffImport::SetupPage(int slot) {
    const PageScale scale = ComputeScale(reader_.GetStandardUnits(), reader_.GetAbsoluteUnits());
    const CSize size = reader_.GetPageSize(slot);
    const std::int32_t width = scale.Apply(size.cx), height = scale.Apply(size.cy);
    // The margins: the least room left and right of the page's systems.
    std::int32_t left = INT32_MAX, right = INT32_MAX;
    const int clone = reader_.CloneCursor(slot);
    if (clone >= 0) {
        reader_.SelectSystem(clone, CNiffRead::kReset);
        while (reader_.SelectSystem(clone, CNiffRead::kNext) >= 0) {
            const CRect r = scale.Apply(reader_.GetSystemRect(clone));
            left = std::min(left, r.left);
            right = std::min(right, width - r.right);
        }
        reader_.CloseCursor(clone);
    }
    if (left == INT32_MAX) left = right = 0;
    PageTemplate page;
    page.SetDefaults();
    page.paperWidth = width;
    page.paperHeight = height;
    page.topMargin = page.bottomMargin = 0;
    page.leftMargin = std::min(left, right);
    page.rightMargin = right;
    PageTemplateList templates = part_->GetPageTemplates();
    templates.AddRecognizedPage(page);
    part_->SetPageTemplatesValue(*transaction_, templates);
    return scale;
}

void CNiffImport::SetupSystem(int slot, const PageScale& scale) {
    if (!builder_->AddLine()) return;
    const CRect r = scale.Apply(reader_.GetSystemRect(slot));
    const std::int32_t width = scale.Apply(reader_.GetPageSize(slot).cx);
    const auto& pages = part_->GetPageTemplates().GetPages();
    const std::int32_t left = pages.empty() ? 0 : pages.back().leftMargin;
    const std::int32_t right = pages.empty() ? 0 : pages.back().rightMargin;
    builder_->SetLineMargins(r.left - left, width - right - r.right);
}

int CNiffImport::PartStaffOf(int slot) const {
    const int id = reader_.GetStaffId(slot);
    // Ids from 100 on are not staves of a part that the import can make.
    return id >= 0 && id < kMaxStaves ? id : reader_.GetStaffIndex(slot);
}

void CNiffImport::SetupStaff(int slot, const PageScale& scale) {
    const CRect r = scale.Apply(reader_.GetStaffRect(slot));
    const std::int32_t pageHeight = scale.Apply(reader_.GetPageSize(slot).cy);
    // Half the room to the staff (or system) below, and to the one above.
    std::int32_t below = pageHeight - r.bottom - 1;
    if (const int next = reader_.CloneCursor(slot); next >= 0) {
        if (reader_.SelectStaff(next, CNiffRead::kNext) >= 0)
            below = (scale.Apply(reader_.GetStaffRect(next)).top - r.bottom) / 2;
        else if (reader_.SelectSystem(next, CNiffRead::kNext) >= 0)
            below = (scale.Apply(reader_.GetSystemRect(next)).top - r.bottom) / 2;
        reader_.CloseCursor(next);
    }
    std::int32_t above = r.top;
    if (const int previous = reader_.CloneCursor(slot); previous >= 0) {
        if (reader_.GetStaffIndex(previous) > 0 && reader_.SelectStaff(previous, CNiffRead::kPrevious) >= 0)
            above = (r.top - scale.Apply(reader_.GetStaffRect(previous)).bottom) / 2;
        else if (reader_.GetSystemIndex(previous) > 0 &&
                 reader_.SelectSystem(previous, CNiffRead::kPrevious) >= 0)
            above = (r.top - scale.Apply(reader_.GetSystemRect(previous)).bottom) / 2;
        reader_.CloseCursor(previous);
    }
    builder_->AddStaffMeasure(PartStaffOf(slot), r, std::max(0, above), std::max(0, below));
}
