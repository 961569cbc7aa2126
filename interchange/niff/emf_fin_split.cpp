// Export type 7: staves of the score part that a line does not show are written as empty staves
// (their header, barlines and time slices), so that every system lists every staff with a
// voice; the page, system and staff positions move down to make room for them.
#include <algorithm>

#include "interchange/niff/emf_fin.h"
#include "interchange/niff/finscore.h"
#include "interchange/niff/niff_types.h"
#include "symbols/signatures.h"

using namespace niff;

namespace {

// Adds the staves a line leaves out, borrowing the geometry and barlines of a row that is shown.
// SplitPrePass measures the page first, so that page and system heights are known before their
// headers are written. During the real walk WriteMissingStaves fills gaps above a row and
// WriteMissingStavesAfter those below the last one, both through WriteEmptyStaff, moving
// verticalOffset_ as they go. Their steps have to match those of the pre-pass, or the page height
// no longer fits its contents.
constexpr std::int32_t kLeastGap = 10;

}  // namespace

// Leaves the line selection past the last line, so the caller must select lines again. pageOffset_
// gathers just the added height for the whole page, while stored also includes the visible rows of
// one line.
void CEMF_FIN::SplitPrePass() {
    lineHeights_.clear();
    pageOffset_ = 0;
    const int staffCount = int(staffVoices_.size());
    int voice = 0;
    for (int l = 0; cursor_.SelectLine(l); ++l) {
        std::int32_t stored = 0;
        int d = 0;
        const int rows = cursor_.GetRowCount();
        for (int r = 0; r < rows; ++r) {
            const CRect rect = cursor_.RowRect(kFileUnits, r);
            std::int32_t gap = cursor_.RowGapBelow(kFileUnits, r);
            if (gap <= 0) gap = kLeastGap;
            const std::int32_t step = rect.bottom - rect.top + gap;
            const int f = cursor_.RowStaffNumber(r);
            for (; d < f; ++d)
                if (VoiceOfStaff(d, voice)) {
                    // With height 40 and gap 20, a row for staff 3 after one for staff 0 adds 60
                    // each for staves 1 and 2: pageOffset_ grows by 120, and stored by 180 once
                    // the row itself is counted.
                    pageOffset_ += step;
                    stored += step;
                }
            d = std::max(d, f + 1);
            stored += step;
        }
        if (rows > 0 && d < staffCount) {
            int previous = rows - 1;
            pageOffset_ += 2 * cursor_.RowRect(kFileUnits, previous).Height();
            for (; d < staffCount; ++d) {
                if (!VoiceOfStaff(d, voice)) continue;
                const std::int32_t h = cursor_.RowRect(kFileUnits, previous).Height();
                const std::int32_t step = h + (h > 0 ? h : kLeastGap);
                pageOffset_ += step;
                stored += step;
                previous = std::max(previous - 1, 0);
            }
        }
        lineHeights_.push_back(stored);
    }
    verticalOffset_ = pageOffset_;
}

// A staff without a voice is skipped as a success. Selects rowIndex, rebuilds the entries and
// redirects state_, so the caller has to restore its own row afterwards.
int CEMF_FIN::WriteEmptyStaff(int staffNumber, int rowIndex) {
    int voice = 0;
    if (!VoiceOfStaff(staffNumber, voice)) return 1;
    const CRect rect = cursor_.RowRect(kFileUnits, rowIndex);
    if (!form_->NewStaff()) return 0;
    chunk* header = form_->New<chk_StaffHdr>();
    if (!header) return 0;
    if (!AddAnchor(header, MakeTypeTag("pghd")) ||
        !AddAbsPlace(header, rect.left, rect.top + verticalOffset_) ||
        !AddWord(header, 48, rect.right - rect.left) || !AddWord(header, 17, rect.bottom - rect.top) ||
        !AddWord(header, 32, MapPartId(voice)) || !AddWord(header, 18, staffNumber))
        return 0;
    // Only the barlines and their time slices, on the clock of this staff.
    if (!cursor_.SelectRow(rowIndex)) return 1;
    cursor_.BuildEntries();
    state_ = &StateOf(staffNumber);
    rowHeight_ = rect.bottom - rect.top;
    measureX_ = sliceX_ = 0;
    bool first = true;
    for (int i = 0; i < cursor_.GetEntryCount(); ++i) {
        if (cursor_.TypeOf(i) == tags::kTimeSignature) {
            // The meter still counts for the times of the barlines.
            if (const auto* time = dynamic_cast<const CTimeSignatureChunk*>(cursor_.GetEntry(i)->object))
                if (time->GetNumerator() > 0)
                    state_->timeSignature =
                        Rational(time->GetNumerator(),
                                 time->GetDenominator() == 0 ? time->GetNumerator() : time->GetDenominator());
            continue;
        }
        if (cursor_.TypeOf(i) != tags::kBarline) continue;
        if (!BuildBarline(i, first && i == 0)) return 0;
        first = false;
    }
    return 1;
}

int CEMF_FIN::WriteMissingStaves(int fromStaff, int toStaff, int rowIndex) {
    int voice = 0;
    for (int d = fromStaff; d < toStaff; ++d) {
        // Checked here as well as in WriteEmptyStaff, since a staff that is not written must not
        // move the offset.
        if (!VoiceOfStaff(d, voice)) continue;
        if (!WriteEmptyStaff(d, rowIndex)) return 0;
        const CRect rect = cursor_.RowRect(kFileUnits, rowIndex);
        std::int32_t gap = cursor_.RowGapBelow(kFileUnits, rowIndex);
        if (gap <= 0) gap = kLeastGap;
        // Moved after writing, so the first added staff takes the row's place. With top 200,
        // height 40 and gap 20, two staves land at 200 and 260 and the row itself at 320.
        verticalOffset_ += rect.bottom - rect.top + gap;
    }
    return 1;
}

int CEMF_FIN::WriteMissingStavesAfter(int fromStaff) {
    const int staffCount = int(staffVoices_.size());
    const int rows = cursor_.GetRowCount();
    if (rows == 0 || fromStaff >= staffCount) return 1;
    int previous = rows - 1;
    verticalOffset_ += 2 * cursor_.RowRect(kFileUnits, previous).Height();
    int voice = 0;
    for (int d = fromStaff; d < staffCount; ++d) {
        if (!VoiceOfStaff(d, voice)) continue;
        std::int32_t h = cursor_.RowRect(kFileUnits, previous).Height();
        if (h <= 0) h = kLeastGap;
        // One height is added before the staff and one after, on top of the two added ahead of the
        // loop. Each further staff borrows the next row up, stopping at row 0, as in the pre-pass.
        verticalOffset_ += h;
        if (!WriteEmptyStaff(d, previous)) return 0;
        verticalOffset_ += h;
        previous = std::max(previous - 1, 0);
    }
    return 1;
}
