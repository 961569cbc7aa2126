/*
 * Turns recognised staves into bars and measures of a score, and keeps cursors through which later
 * stages find the measure under a page position. A part comes first, then for each page BeginPage,
 * SetSystemsFromStaves, the seeking and splitting, and EndPage. A CSystem here is one bar across
 * the grid's staves, while a CPageSystem is a line of staves on the page. pageBars_ and layout_
 * run in parallel: entry S of the first is the opening bar of system S of the second. Pixels
 * become score units through ToScore, which depends on the resolution given to BeginPage.
 */
#include "recognition/builder/score_builder.h"

#include <algorithm>
#include <climits>

#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "recognition/driver/barline_list.h"
#include "recognition/driver/stave_list.h"
#include "score/barline.h"
#include "score/chunk.h"
#include "score/layout_seams.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/guitar_chord_library.h"

namespace {

using ly::kGroupBarlineEnd, ly::kGroupBarlineStart, ly::kGroupBraceEnd, ly::kGroupBraceMember,
    ly::kGroupBraceStart, ly::kGroupGrandEnd, ly::kGroupGrandMember, ly::kGroupGrandStart;

// Translates the two neighbour bits of a stave into group flags. In a group of three, the first
// stave gets member and start, the second member alone, the third member and end. A stave joined
// to neither neighbour gets 0.
std::int32_t GroupFlags(std::int32_t word, std::int32_t member, std::int32_t start, std::int32_t end) {
    const bool next = (word & kGroupNext) != 0, previous = (word & kGroupPrevious) != 0;
    std::int32_t flags = 0;
    if (next || previous) flags |= member;
    if (next && !previous) flags |= start;
    if (previous && !next) flags |= end;
    return flags;
}

// Here the bits are taken away rather than added. A stave joined below loses the end flag, one
// joined above loses the start flag, one joined both ways loses both, and a stave on its own gets
// both.
std::int32_t BarlineFlags(std::int32_t flags, std::int32_t word) {
    const bool next = (word & kGroupNext) != 0, previous = (word & kGroupPrevious) != 0;
    if (next && !previous) return flags & ~kGroupBarlineEnd;
    if (previous && !next) return flags & ~kGroupBarlineStart;
    if (next && previous) return flags & ~(kGroupBarlineStart | kGroupBarlineEnd);
    return flags | kGroupBarlineStart | kGroupBarlineEnd;
}

}  // namespace

CScoreBuilder::CScoreBuilder(std::unique_ptr<CScore> score) : score_(std::move(score)) {
    // Ids continue from the score's own counter so that new objects do not repeat numbers it has
    // given out. Without a score or a counter the builder counts for itself.
    idCounter_ = score_ ? score_->GetIdCounter() : nullptr;
    if (!idCounter_) idCounter_ = &ownIdCounter_;
    transaction_ =
        std::make_unique<CEditTransaction>(score_ ? score_->GetDocument() : nullptr, nullptr, idCounter_);
    transaction_->SetTargetScore(score_.get());
    // The transaction opened here stays open for the builder's whole life and is ended in the
    // destructor.
    transaction_->Begin(0);
}

CScoreBuilder::~CScoreBuilder() {
    transaction_->End();
    transaction_.reset();
    layout_.reset();
}

std::unique_ptr<CScore> CScoreBuilder::ReleaseScore() {
    // The part belongs to the score that is leaving, so the pointer is dropped with it. Afterwards
    // NewPart and AddText return null and SetSystemsFromStaves does nothing.
    part_ = nullptr;
    return std::move(score_);
}

void CScoreBuilder::Detach() {
    part_ = nullptr;
    pageState_ = kDetached;
}

// Raises the counter before handing out the number, so the counter holds the last id used.
std::uint32_t CScoreBuilder::NextId() { return ++*idCounter_; }

std::int32_t CScoreBuilder::ToScore(std::int32_t pixels) const {
    // The product is formed in 64 bits, since at 9144 units an inch about 235,000 pixels would
    // overflow 32. At 300 dots an inch 30 pixels give 914, the fraction being cut off. Before a
    // resolution is known the result is 0.
    return resolution_ > 0 ? std::int32_t(std::int64_t(pixels) * ly::kUnitsPerInch / resolution_) : 0;
}

int CScoreBuilder::PartLinking() const {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings ? settings->GetSettingInt(kPartLinkingSetting) : 0;
}

// ---------------------------------------------------------------- part and page

CPart* CScoreBuilder::NewPart() {
    if (!score_) return nullptr;
    auto* part = new CPart(NextId());
    part->SetScoreAndCreateGrid(score_.get());
    score_->AddPart(part);
    part_ = part;
    // Lets the first system of the part take over a bar the new grid may already hold, instead of
    // adding one before it.
    initialBarFree_ = true;
    pageState_ = kPageEnded;
    // BeginPage raises the index before using it, so the part's first page becomes 0.
    // pageImageIndex_ is not reset here and runs on over the parts.
    pageIndex_ = -1;
    return part;
}

void CScoreBuilder::BeginPage(const std::string& imagePath, std::int32_t pageNumber, const PageTemplate& page,
                              std::int32_t resolution) {
    pageState_ = kPageBegun;
    // The bars and the layout are emptied together, because they are read by the same system
    // index.
    pageBars_.clear();
    ++pageImageIndex_;
    ++pageIndex_;
    layout_ = std::make_unique<CPageLayout>();
    if (!imagePath.empty() && part_)
        part_->GetPageImages().AddPageImage(pageIndex_, imagePath, pageNumber, "");
    template_ = page;
    resolution_ = resolution;
}

CMeasure* CScoreBuilder::NewMeasure(CSystem* bar, int staffIndex) {
    CSystemManager* grid = part_->GetGrid();
    auto* measure = new CMeasure(NextId());
    measure->AttachToSystem(bar, grid->GetStaff(staffIndex));
    return measure;
}

// Adds a staff at the bottom of the grid when part linking is on and at the top when it is off.
// This matches MarkMeasures, which shows the first or the last measures of a bar. Bars that
// already exist get a measure on the new staff, so that every bar spans the whole grid.
void CScoreBuilder::AddGridStaff() {
    CSystemManager* grid = part_->GetGrid();
    const int at = PartLinking() != 0 ? grid->GetStaffCount() : 0;
    CStaff* staff = grid->AddStaff(NextId(), CStaff::kNormal, at);
    const int index = grid->IndexOfStaff(staff);
    for (CSystem* bar : grid->GetSystems())
        if (bar) NewMeasure(bar, index);
}

std::vector<CMeasure*> CScoreBuilder::MarkedMeasures(const CSystem* bar) {
    std::vector<CMeasure*> marked;
    for (CMeasure* measure : bar->GetMeasures())
        if (measure && measure->IsShown() && !measure->IsOnOssiaStaff()) marked.push_back(measure);
    return marked;
}

// Shows COUNT measures of the bar and hides the rest, ossia measures included. In a grid of 4
// staves a system of 2 shows measures 0 and 1 with part linking, 2 and 3 without. A count above
// the number of normal measures shows them all.
void CScoreBuilder::MarkMeasures(CSystem* bar, int count) const {
    std::vector<CMeasure*> normal;
    for (CMeasure* measure : bar->GetMeasures()) {
        if (!measure) continue;
        measure->SetShown(false);
        if (!measure->IsOnOssiaStaff()) normal.push_back(measure);
    }
    const int n = std::min(count, int(normal.size()));
    if (PartLinking() != 0)
        for (int i = 0; i < n; ++i) normal[std::size_t(i)]->SetShown(true);
    else
        for (int i = int(normal.size()) - n; i < int(normal.size()); ++i)
            normal[std::size_t(i)]->SetShown(true);
}

// Keeps the smallest and largest stave count of a system, how often each was met and the page
// where it first appeared. A new extreme starts its tally again at 1, and a tie leaves the page
// alone.
void CScoreBuilder::NoteStaveCount(int k) {
    std::int32_t* c = statistics_.counters;
    ++c[kSystems];
    if (k < statistics_.minimum) {
        statistics_.minimum = k;
        statistics_.more[0] = 1;
        // kPages is raised in EndPage, so during a page it counts those already ended; adding 1
        // gives the current page counted from 1.
        statistics_.more[1] = c[kPages] + 1;
    } else if (k == statistics_.minimum) {
        ++statistics_.more[0];
    }
    if (k > c[kMostStaves]) {
        c[kMostStaves] = k;
        c[kMostCount] = 1;
        c[kMostPage] = c[kPages] + 1;
    } else if (k == c[kMostStaves]) {
        ++c[kMostCount];
    }
}

// Staves FIRST to LAST, both included, become one bar in the grid and one system in the layout.
// The grid is widened first, so that the bar can have a measure for each stave. Requires a part
// and a layout, which SetSystemsFromStaves has checked.
void CScoreBuilder::AddSystem(const StaveList& staves, int first, int last) {
    CSystemManager* grid = part_->GetGrid();
    const int k = last - first + 1;
    const StaveRecord& lastStave = staves.staves[last];
    const std::int32_t width = ToScore(lastStave.Last().x - lastStave.columns[0].x);

    while (grid->GetStaffCount() < k) AddGridStaff();

    CSystem* bar = nullptr;
    // The grid's initial bar is used just once, for the first system after NewPart, and only if it
    // is still the sole bar. Otherwise a bar is appended and given a measure on each staff.
    if (layout_->GetSystemCount() == 0 && initialBarFree_ && grid->GetSystemCount() == 1) {
        bar = grid->GetSystem(0);
    } else {
        bar = grid->AddSystem(NextId(), NextId(), grid->GetSystemCount(), false);
        for (int s = 0; s < grid->GetStaffCount(); ++s) NewMeasure(bar, s);
    }
    initialBarFree_ = false;
    pageBars_.push_back(bar);
    MarkMeasures(bar, k);
    bar->SetWidth(width);

    CPageSystem* system = layout_->AppendSystem();
    std::int32_t smallestLeft = INT32_MAX;
    for (int i = 0; i < k; ++i) {
        const StaveRecord& record = staves.staves[first + i];
        CPositionedItem item;
        item.left = std::int16_t(record.columns[0].x);
        item.top = std::int16_t(record.columns[0].y[0]);
        item.right = std::int16_t(record.Last().x);
        item.bottom = std::int16_t(record.columns[0].y[4]);
        // Numbers run on over the page, because FIRST is an index into the page's stave list.
        // SeekNumber relies on them.
        item.number = first + i;
        system->Append(item);
        smallestLeft = std::min(smallestLeft, std::int32_t(item.left));
    }
    NoteStaveCount(k);

    const std::int32_t leftInset = ToScore(smallestLeft);
    bar->SetParam(1, leftInset);
    // What remains of the paper to the right of the system. On paper 73152 wide, an inset of 3000
    // and a width of 66000 leave 4151. EndPage later turns both insets into page margins.
    bar->SetParam(2, template_.paperWidth - leftInset - width - 1);

    // Each stave of the system gives its staff's grouping and its measure's place on the page.
    const std::vector<CMeasure*> marked = MarkedMeasures(bar);
    // Pairs the shown measures with the staves in order, so MarkMeasures must already have run.
    // The shorter of the two lists ends the loop.
    for (int i = 0; i < int(marked.size()) && i < k; ++i) {
        const StaveRecord& record = staves.staves[first + i];
        CMeasure* measure = marked[std::size_t(i)];
        if (auto* staff = dynamic_cast<CStaff*>(measure->GetStaff())) {
            // The staff is shared by the bars of the part, so its present flags are the starting
            // point. The barline bits are then adjusted and the brace and grand bits added to
            // them.
            std::int32_t flags = BarlineFlags(std::int32_t(staff->GetBracketing()), record.barlineGroup);
            flags |= GroupFlags(record.braceFlags[0], kGroupBraceMember, kGroupBraceStart, kGroupBraceEnd);
            flags |= GroupFlags(record.braceFlags[2], kGroupGrandMember, kGroupGrandStart, kGroupGrandEnd);
            staff->SetBracketingValue(flags);
        }
        ImageRegion region;
        region.Set(pageImageIndex_, record.columns[0].x, record.columns[0].y[0], record.Last().x,
                   record.columns[0].y[4]);
        measure->SetImageRegion(region);
        // A stave of five lines has four gaps, so this is the distance between lines. The division
        // is done in whole pixels: a stave 42 high gives 10 pixels, or 304 units at 300 dots an
        // inch.
        measure->SetParamValue(2, ToScore((record.columns[0].y[4] - record.columns[0].y[0]) / 4));
    }
}

void CScoreBuilder::SetSystemsFromStaves(const StaveList& staves) {
    if (!part_ || !layout_) return;
    const int count = std::clamp(staves.count, 0, kMaxStaves);
    for (int first = 0; first < count;) {
        // Extends the system while each stave says it joins the next. With four staves and the
        // link set on 0 and 2, the systems are 0 to 1 and 2 to 3.
        int last = first;
        while (last + 1 < count && (staves.staves[last].systemLinks & kStaveJoinsNext)) ++last;
        AddSystem(staves, first, last);
        first = last + 1;
    }
    // Runs after the last system is in, because gaps are also shared between the bottom stave of
    // one system and the top stave of the next.
    SetVerticalSpacing();
    pageState_ = kSystemsSet;
}

// Spreads the white space of the page over the measures: parameter 0 is the space above a measure,
// parameter 1 the space below. A gap between two staves is halved, so 900 units give 450 to each
// side. The walk crosses system borders without a break.
void CScoreBuilder::SetVerticalSpacing() {
    if (!layout_) return;
    CMeasure* previous = nullptr;
    std::int32_t previousBottom = 0;
    const CPositionedItem* lastStave = nullptr;
    CMeasure* lastMeasure = nullptr;
    for (int s = 0; s < layout_->GetSystemCount() && s < int(pageBars_.size()); ++s) {
        CPageSystem* system = layout_->GetSystem(s);
        system->overlap = 0;
        for (int i = 0; i < system->GetCount(); ++i) {
            const CPositionedItem& stave = *system->GetStave(i);
            CMeasure* measure = StaveMeasure(pageBars_[std::size_t(s)], *system, i);
            std::int32_t gap = ToScore(stave.top - previousBottom);
            // Staves that overlap get no space between them. The negative gap is noted on the
            // system of the lower stave, and a later one in the same system replaces it.
            if (gap < 0) {
                system->overlap = gap;
                gap = 0;
            }
            if (lastStave) {
                if (previous) previous->SetParamValue(1, gap / 2);
                if (measure) measure->SetParamValue(0, gap / 2);
            } else if (measure) {
                // The first stave of the page has no neighbour above, so it takes the whole
                // distance from the page's top edge.
                measure->SetParamValue(0, gap);
            }
            previous = measure;
            previousBottom = stave.bottom;
            lastStave = &stave;
            lastMeasure = measure;
        }
    }
    // In the same way the last measure takes everything down to the bottom of the paper.
    if (lastMeasure) lastMeasure->SetParamValue(1, template_.paperHeight - ToScore(lastStave->bottom));
}

void CScoreBuilder::EndPage() {
    pageState_ = kPageEnded;
    // Cursor lookups give null from here on, as they go through the layout. pageBars_ stays filled
    // until the next BeginPage.
    layout_.reset();
    if (!pageBars_.empty()) {
        std::int32_t left = INT32_MAX, right = INT32_MAX;
        for (const CSystem* bar : pageBars_) {
            // The smallest insets on the page become its margins, and each bar keeps what it has
            // beyond them. Left insets of 3000 and 3500 give a margin of 3000 and leave 0 and 500.
            left = std::min(left, bar->GetParamValue(1));
            right = std::min(right, bar->GetParamValue(2));
        }
        template_.leftMargin = left;
        template_.rightMargin = right;
        for (CSystem* bar : pageBars_) {
            bar->SetParam(1, bar->GetParamValue(1) - left);
            bar->SetParam(3, kKeptStaffGap - left);
            bar->SetParam(2, bar->GetParamValue(2) - right);
        }
        if (CMeasure* top = pageBars_.front()->FindFirstVisibleMeasure()) {
            // Space above the top measure moves into the page margin, up to the limit. What is
            // added to the margin is taken from the measure, so the music keeps its place on the
            // paper. The bottom is treated alike.
            const std::int32_t moved = std::min(top->GetParamValue(0), kMaxMarginShift);
            template_.topMargin = moved;
            top->SetParamValue(0, top->GetParamValue(0) - moved);
        }
        if (CMeasure* bottom = pageBars_.back()->FindLastVisibleMeasure()) {
            const std::int32_t moved = std::min(bottom->GetParamValue(1), kMaxMarginShift);
            template_.bottomMargin = moved;
            bottom->SetParamValue(1, bottom->GetParamValue(1) - moved);
        }
    }
    if (part_) part_->GetPageTemplates().AddRecognizedPage(template_);
    // Pages are counted even when no system was found on them.
    ++statistics_.counters[kPages];
}

// ---------------------------------------------------------------- cursor slots

void CScoreBuilder::ResetCursor(int slot) {
    if (ValidSlot(slot)) cursors_[slot] = Cursor{};
}

// Leaves the slot on its system and takes it off the stave, so that kNext starts again at the
// first stave.
void CScoreBuilder::ResetMeasureCursor(int slot) {
    if (ValidSlot(slot)) cursors_[slot].stave = -1;
}

void CScoreBuilder::CopyCursor(int from, int to) {
    if (ValidSlot(from) && ValidSlot(to)) cursors_[to] = cursors_[from];
}

// Saves all the slots at once, so a stage can move any cursor and restore the lot with PopCursor.
// Popping an empty stack changes nothing.
void CScoreBuilder::PushCursor() {
    std::array<Cursor, kSlots> copy;
    std::copy(std::begin(cursors_), std::end(cursors_), copy.begin());
    cursorStack_.push_back(copy);
}

void CScoreBuilder::PopCursor() {
    if (cursorStack_.empty()) return;
    std::copy(cursorStack_.back().begin(), cursorStack_.back().end(), std::begin(cursors_));
    cursorStack_.pop_back();
}

// Moves to a given system or, with kNext, to the following one. The stave is set to -1, before the
// first, so a NextMeasure with kNext must follow before a stave can be read. Running past the end
// resets the whole slot.
bool CScoreBuilder::NextSystem(int slot, int index) {
    if (!ValidSlot(slot)) return false;
    Cursor& cursor = cursors_[slot];
    if (index == kNext) index = cursor.system + 1;
    if (index >= 0 && index < GetSystemCount()) {
        cursor.system = index;
        cursor.stave = -1;
        return true;
    }
    cursor = Cursor{};
    return false;
}

bool CScoreBuilder::NextMeasure(int slot, int index) {
    if (!ValidSlot(slot)) return false;
    Cursor& cursor = cursors_[slot];
    if (index == kNext)
        index = cursor.stave + 1;
    else if (index == kPrevious)
        index = cursor.stave - 1;
    // The count is that of the cursor's system, so without a valid system every index fails.
    // Stepping off either end sets the stave to -1 but keeps the system, which ends a loop over
    // the staves cleanly.
    if (index >= 0 && index < GetMeasureCount(slot)) {
        cursor.stave = index;
        return true;
    }
    cursor.stave = -1;
    return false;
}

CPageSystem* CScoreBuilder::GetCursorSystem(int slot) const {
    return ValidSlot(slot) && layout_ ? layout_->GetSystem(cursors_[slot].system) : nullptr;
}

CPositionedItem* CScoreBuilder::GetCursorMeasure(int slot) const {
    CPageSystem* system = GetCursorSystem(slot);
    return system ? system->GetStave(cursors_[slot].stave) : nullptr;
}

int CScoreBuilder::GetCursorSystemIndex(int slot) const {
    return ValidSlot(slot) ? cursors_[slot].system : -1;
}

int CScoreBuilder::GetCursorMeasureIndex(int slot) const {
    return ValidSlot(slot) ? cursors_[slot].stave : -1;
}

int CScoreBuilder::GetCursorMeasureNumber(int slot) const {
    const CPositionedItem* stave = GetCursorMeasure(slot);
    return stave ? stave->number : -1;
}

int CScoreBuilder::GetMeasureCount(int slot) const {
    const CPageSystem* system = GetCursorSystem(slot);
    return system ? system->GetCount() : 0;
}

int CScoreBuilder::GetSystemCount() const { return layout_ ? layout_->GetSystemCount() : 0; }

// N is a place in page order, whereas SeekNumber looks for a stored number. The result goes
// through locals, so a failed search leaves the cursor where it was.
bool CScoreBuilder::SeekMeasure(int slot, int n) {
    int system = -1, stave = -1;
    if (!ValidSlot(slot) || !layout_ || !layout_->GetStaveAt(n, &system, &stave)) return false;
    cursors_[slot] = Cursor{system, stave};
    return true;
}

bool CScoreBuilder::SeekNumber(int slot, int number) {
    if (!ValidSlot(slot) || !layout_ || number < 0) return false;
    for (int s = 0; s < layout_->GetSystemCount(); ++s) {
        const CPageSystem& system = *layout_->GetSystem(s);
        for (int i = 0; i < system.GetCount(); ++i)
            if (system.GetStave(i)->number == number) {
                cursors_[slot] = Cursor{s, i};
                return true;
            }
    }
    return false;
}

// The argument is a y: the cursor goes to the stave whose centre is nearest. On a page without
// staves the search yields 0, which SeekNumber then fails to find.
bool CScoreBuilder::SeekMeasureByX(int slot, int y) {
    return layout_ && SeekNumber(slot, layout_->FindNearestCentre(y));
}

// Goes to the first unflagged stave whose bottom is below Y, or to the last stave when none is, so
// it fails only if there is no stave at all.
bool CScoreBuilder::SeekMeasureByRect(int slot, int y) {
    return layout_ && SeekNumber(slot, layout_->FindFirstBottomBelow(y));
}

// This search and the next can come back with -1, which SeekNumber refuses, leaving the cursor
// unmoved.
bool CScoreBuilder::TrySeekMeasureByX(int slot, int y) {
    return layout_ && SeekNumber(slot, layout_->FindLastBottomAbove(y));
}

bool CScoreBuilder::TrySeekMeasureByRect(int slot, int y) {
    return layout_ && SeekNumber(slot, layout_->FindSystemTopBelow(y));
}

// ---------------------------------------------------------------- bars

CSystem* CScoreBuilder::MeasureAt(int slot, std::int32_t x, std::int32_t* remainder) const {
    const int system = ValidSlot(slot) ? cursors_[slot].system : -1;
    if (system < 0 || system >= int(pageBars_.size())) return nullptr;
    const CSystem* end = system + 1 < int(pageBars_.size()) ? pageBars_[std::size_t(system) + 1] : nullptr;
    CSystem* bar = pageBars_[std::size_t(system)];
    for (;;) {
        CSystem* next = bar->GetNext();
        // An X exactly on a border stays in the bar to its left. The system's last bar takes
        // whatever is left, so the remainder can exceed its width.
        if (x <= bar->GetNominalWidth() || !next || next == end) break;
        x -= bar->GetNominalWidth();
        bar = next;
    }
    if (remainder) *remainder = x;
    return bar;
}

CMeasure* CScoreBuilder::MeasureAtPageX(int slot, std::int32_t x, std::int32_t* remainder) const {
    CSystem* bar = BarAtPageX(slot, x, remainder);
    return bar ? MeasureOfStave(bar, slot) : nullptr;
}

std::int32_t CScoreBuilder::SystemX(int slot, std::int32_t x) const {
    const CPageSystem* system = GetCursorSystem(slot);
    // Both values are converted before subtracting, as in SplitMeasureAt, so rounding gives the
    // same position in both.
    return system ? ToScore(x) - ToScore(system->left) : 0;
}

CSystem* CScoreBuilder::BarAtPageX(int slot, std::int32_t x, std::int32_t* remainder) const {
    // SystemX returns 0 for a missing system, which would look like its left end, so the system is
    // tested first.
    if (!GetCursorSystem(slot)) return nullptr;
    return MeasureAt(slot, SystemX(slot, x), remainder);
}

CMeasure* CScoreBuilder::MeasureOfStave(CSystem* bar, int slot) const {
    const CPageSystem* system = GetCursorSystem(slot);
    return bar && system ? StaveMeasure(bar, *system, cursors_[slot].stave) : nullptr;
}

CMeasure* CScoreBuilder::StaveMeasure(const CSystem* bar, const CPageSystem& system, int index) {
    const CPositionedItem* stave = system.GetStave(index);
    if (!bar || !stave) return nullptr;
    const bool ossia = stave->flag != 0;
    int rank = 0;
    // Ranks the stave among those of its own kind, since ossia and normal measures may be ordered
    // differently in the bar. With staves normal, ossia, normal, index 2 has rank 1 and takes the
    // second shown normal measure. The rank drops only on a measure that passes the other tests.
    for (int i = 0; i < index; ++i) rank += (system.GetStave(i)->flag != 0) == ossia ? 1 : 0;
    for (CMeasure* measure : bar->GetMeasures())
        if (measure && measure->IsShown() && measure->IsOnOssiaStaff() == ossia && rank-- == 0)
            return measure;
    return nullptr;
}

// Gives the barline at page position X, cutting the bar in two when needed. The old bar keeps the
// left part and its place in pageBars_; the new one follows it in the grid, where MeasureAt
// reaches it through GetNext.
CBarlineChunk* CScoreBuilder::SplitMeasureAt(int slot, std::int32_t x) {
    const CPageSystem* system = GetCursorSystem(slot);
    if (!system || !part_) return nullptr;
    std::int32_t r = 0;
    CSystem* bar = MeasureAt(slot, ToScore(x) - ToScore(system->left), &r);
    if (!bar) return nullptr;
    const CPositionedItem* first = system->GetStave(0);
    // Half the height of the first stave is the tolerance. An X closer than that to either end of
    // the bar returns the existing barline, so reading one barline twice does not leave a sliver
    // of a bar.
    const std::int32_t d = ToScore((first->bottom - first->top) / 2);
    const std::int32_t width = bar->GetNominalWidth();
    if (r < d) return bar->GetStartBarline();
    if (width - r < d) return bar->GetEndBarline();

    CSystemManager* grid = part_->GetGrid();
    CSystem* added = grid->AddSystem(NextId(), NextId(), bar->GetIndex() + 1, true);
    for (int s = 0; s < grid->GetStaffCount(); ++s) {
        CMeasure* measure = NewMeasure(added, s);
        const CMeasure* old = bar->GetMeasure(s);
        if (!old) continue;
        for (int p = 0; p < 3; ++p) measure->SetParamValue(p, old->GetParamValue(p));
        ImageRegion left = old->GetImageRegion();
        ImageRegion right = left;
        // Cuts the image region in the same proportion as the bar. A region from 100 to 500 in a
        // bar 1000 wide, cut at 250, is divided at 200. The lower bound of 1 keeps a zero width
        // from being a divisor.
        const std::int32_t at =
            left.left + std::int32_t(std::int64_t(left.right - left.left) * r / std::max(width, 1));
        left.right = at;
        right.left = at;
        bar->GetMeasure(s)->SetImageRegion(left);
        measure->SetImageRegion(right);
    }
    added->SetWidth(width - r);
    bar->SetWidth(r);
    // The new measures get the same choice of shown staves as the system, which StaveMeasure needs
    // to find them.
    MarkMeasures(added, system->GetCount());
    return added->GetStartBarline();
}

// Accepts a bar, a measure or a chunk and traces it to its bar. The comparison is with pageBars_,
// the opening bars of the page's systems.
bool CScoreBuilder::IsPageSystem(const CScoreObject* object) const {
    const CSystem* bar = dynamic_cast<const CSystem*>(object);
    const CMeasure* measure = dynamic_cast<const CMeasure*>(object);
    if (const auto* chunk = dynamic_cast<const CMeasureChunk*>(object)) measure = chunk->GetMeasure();
    if (!bar) bar = CSystem::OfMeasure(measure);
    return bar && std::find(pageBars_.begin(), pageBars_.end(), bar) != pageBars_.end();
}

// Converts a pixel y into a position counted upwards from the bottom line, with 2048 steps to the
// stave height. For a stave 32 pixels high each pixel is worth 64, so a y 8 pixels above the
// bottom line adds 512. A y below the line gives a smaller value, and a stave without height gives
// the bottom line itself.
std::int32_t CScoreBuilder::StavePosition(const CPositionedItem& stave, std::int32_t y) {
    const int height = stave.bottom - stave.top;
    if (height <= 0) return kBottomLinePosition;
    const std::int32_t factor = 2048 / height;
    return kBottomLinePosition + factor * (stave.bottom - y);
}
