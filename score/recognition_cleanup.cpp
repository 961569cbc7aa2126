// The clean-up of a score built by recognition: slices tidied in each measure, the grid's passes
// after recognition, the finish of the recognised parts, and the joining of recognised pages.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// The normal slices of a measure, in order.
std::vector<std::pair<CMeasureChunk*, ly::IVerticalEventChunk*>> NormalSlices(const ChunkList& chunks) {
    std::vector<std::pair<CMeasureChunk*, ly::IVerticalEventChunk*>> slices;
    for (CMeasureChunk* chunk : chunks)
        if (ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent(); slice && !slice->IsGraceSlice())
            slices.emplace_back(chunk, slice);
    return slices;
}

// Whether every voice of the slice is a whole-note chord.
bool HoldsWholeNotesOnly(const ly::IVerticalEventChunk& slice) {
    bool any = false;
    for (int slot = 0; slot < 4; ++slot) {
        const ly::IDurationChunk* c = slice.GetSlotChunk(slot);
        if (!c) continue;
        if (!c->IsStem() || c->GetDurationType() != 2) return false;
        any = true;
    }
    return any;
}

// The stem direction shared by the slice's chords (+1 up, -1 down) and the steps their heads
// span; false when the slice holds anything else or its chords point both ways.
bool OneWayChords(const ly::IVerticalEventChunk& slice, int& direction, std::int32_t& low,
                  std::int32_t& high) {
    direction = 0;
    for (int slot = 0; slot < 4; ++slot) {
        const ly::IDurationChunk* c = slice.GetSlotChunk(slot);
        if (!c) continue;
        if (!c->IsStem() || c->GetStemLength() == 0) return false;
        const int d = c->GetStemLength() > 0 ? 1 : -1;
        const std::int32_t bottom = c->GetFirstHeadPos() >> 8, top = c->GetLastHeadPos() >> 8;
        if (direction == 0) {
            low = bottom;
            high = top;
        } else if (d != direction) {
            return false;
        }
        direction = d;
        low = std::min(low, bottom);
        high = std::max(high, top);
    }
    return direction != 0;
}

// Whether the chords of two slices point opposite ways, the stem-up heads reaching down to the
// stem-down heads or a step above them: two voices whose heads were set side by side to keep
// clear. (Stem-up chords wholly below stem-down chords are two chords of one line.)
bool VoicesSideBySide(const ly::IVerticalEventChunk& a, const ly::IVerticalEventChunk& b) {
    int da = 0, db = 0;
    std::int32_t lowA = 0, highA = 0, lowB = 0, highB = 0;
    if (!OneWayChords(a, da, lowA, highA) || !OneWayChords(b, db, lowB, highB) || da == db) return false;
    const bool aUp = da > 0;
    const std::int32_t upLow = aUp ? lowA : lowB, upHigh = aUp ? highA : highB;
    const std::int32_t downLow = aUp ? lowB : lowA, downHigh = aUp ? highB : highA;
    return downLow <= upHigh && upLow <= downHigh + 1;
}

}  // namespace

// ---------------------------------------------------------------- measures

std::int32_t CMeasure::GetAverageNoteWidth() const {
    std::int64_t total = 0;
    int count = 0;
    for (const auto& [chunk, slice] : NormalSlices(chunks_)) slice->SumHeadImageWidths(total, count);
    return count > 0 ? std::int32_t(total / count) : lineDistance_;
}

void CMeasure::MergeCloseSlices(std::int32_t gap, CEditTransaction& transaction) {
    const auto slices = NormalSlices(chunks_);
    // Heads of two voices that would collide stand side by side; a whole note so pushed aside
    // sounds with its neighbour, as the next note of its own voice lies far beyond it, and so do
    // chords of opposite stems whose heads meet.
    const std::int32_t beside = GetAverageNoteWidth() / 2;
    ly::IVerticalEventChunk* previous = nullptr;
    for (const auto& [chunk, slice] : slices) {
        std::int32_t left = 0, right = 0, previousLeft = 0, previousRight = 0;
        if (previous && slice->GetRecognisedSpan(left, right) &&
            previous->GetRecognisedSpan(previousLeft, previousRight) && slice->CanMergeInto(*previous) &&
            (std::int64_t(left) - previousRight <= gap ||
             (std::int64_t(left) - previousRight <= beside &&
              (HoldsWholeNotesOnly(*slice) || HoldsWholeNotesOnly(*previous) ||
               VoicesSideBySide(*slice, *previous))))) {
            slice->MergeInto(transaction, *previous);
            continue;
        }
        previous = slice;
    }
    for (const auto& [chunk, slice] : slices)
        if (std::find(chunks_.begin(), chunks_.end(), chunk) != chunks_.end() &&
            slice->CountVoices(false) == 0)
            chunk->Delete(transaction);
}

void CMeasure::TidySlices(CEditTransaction& transaction) {
    // Fractions of the average note width by the setting 0 to 4 (1 by default); any other
    // value: the whole width.
    static constexpr double kGapFactors[] = {0.0, 0.125, 0.25, 0.5, 0.75};
    const IPropertiesOwner* settings = bar_ ? bar_->GetSettings() : nullptr;
    const std::int32_t option = ly::PreferenceIntOr(settings, kSliceMergeSetting, 1);
    const double factor = option >= 0 && option <= 4 ? kGapFactors[option] : 1.0;
    const auto gap = std::int32_t(std::lround(GetAverageNoteWidth() * factor));
    MergeCloseSlices(gap, transaction);
    CompactLyricLines();
    RecomputeTimes();
}

ly::INoteChunk* CMeasure::FindNearestInNextBar(std::int32_t x, std::int32_t y) const {
    ly::INoteChunk* nearest = nullptr;
    std::int64_t best = INT64_MAX;
    for (const CMeasure* measure = this; measure; measure = measure->GetNextInStaff()) {
        // A measure that starts farther right than the nearest head so far holds no nearer one.
        if (measure != this && nearest && measure->region_.pageIndex >= 0) {
            const std::int64_t dx = std::int64_t(measure->region_.left) - x;
            if (dx > 0 && dx * dx >= best) break;
        }
        for (std::size_t i = 0; i < measure->chunks_.size(); ++i)
            if (const ly::IVerticalEventChunk* slice = measure->SliceAt(i, false))
                if (ly::INoteChunk* head = slice->FindNearestRecognisedHead(x, y, best)) nearest = head;
    }
    return nearest;
}

// ---------------------------------------------------------------- the grid

void CSystemManager::RenumberEndings(CEditTransaction& transaction) {
    CSystem* first = GetFirstSystem();
    if (!first) return;
    std::uint32_t mask = first->GetStartBarline() ? first->GetStartBarline()->GetEndingNumbers() : 0;
    for (CSystem* bar : bars_) {
        CBarlineChunk* end = bar ? bar->GetEndBarline() : nullptr;
        if (!end) continue;
        const std::uint32_t numbers = end->GetEndingNumbers();
        if (end->HasEndingEnd()) {
            if (numbers == 0) {
                mask = 0;
                continue;
            }
            mask = mask == 0 ? 1 : mask << 1;
        } else if (numbers != 0) {
            mask = 1;
        } else {
            continue;
        }
        if (numbers != mask) end->SetEndingNumbers(transaction, mask);
    }
}

void CSystemManager::MergeAdjacentOssiaStaves() {
    for (std::size_t i = 0; i + 1 < staves_.size(); ++i) {
        CStaff* staff = staves_[i];
        CStaff* next = staves_[i + 1];
        if (staff && next && staff->GetOssiaKind() != CStaff::kNormal &&
            next->GetOssiaKind() != CStaff::kNormal)
            staff->MoveContentTo(*next);
    }
}

void CSystemManager::ApplyStaffTemplates(CEditTransaction& transaction,
                                         const std::vector<std::int32_t>& templates) {
    for (CStaff* staff : staves_) {
        if (!staff) continue;
        const std::int32_t own = staff->GetTemplateIndex();
        if (own < 0 || std::size_t(own) >= templates.size()) continue;
        if (templates[std::size_t(own)] != own) staff->SetTemplate(transaction, templates[std::size_t(own)]);
    }
}

void CSystemManager::FinishRecognition(CEditTransaction& transaction) {
    for (CStaff* staff : staves_) {
        if (!staff) continue;
        staff->AfterLoad();
        staff->RefreshLongChunks();
    }
    for (CSystem* bar : std::vector<CSystem*>(bars_))
        for (CMeasure* measure : bar ? std::vector<CMeasure*>(bar->GetMeasures()) : std::vector<CMeasure*>())
            if (measure) measure->TidySlices(transaction);
    MergeCourtesyBars(transaction);
    RenumberEndings(transaction);
    for (CStaff* staff : staves_)
        if (staff) staff->RefreshLongChunks();
    RemoveRedundantKeySignatures(transaction);
    CarryTimeSignatures();
    RelinkMeasureChains();
    RefreshVerticalsDown(transaction);
    for (CStaff* staff : staves_)
        if (staff) staff->RebeamMeasures(transaction);
    for (CStaff* staff : staves_)
        if (staff) staff->RefreshLongChunks();
    RefreshVerticalsDown(transaction);
}

// ---------------------------------------------------------------- parts

void CPart::FinishRecognition() {
    ly::IScoreDocument* document = score_ ? score_->GetDocument() : nullptr;
    CEditTransaction transaction(document, nullptr, score_ ? score_->GetIdCounter() : nullptr);
    transaction.Begin(0);
    FinishRecognition(transaction);
    transaction.End();
}

void CPart::AppendPart(CPart& other, bool matchFromEnd) {
    if (!grid_ || !other.grid_ || &other == this) return;
    other.grid_->ShiftImagePages(pageImages_.GetSlotCount());
    pageImages_.AppendFrom(other.pageImages_);
    templates_.AppendAll(other.templates_.GetPages());
    grid_->AppendGrid(*other.grid_, matchFromEnd);
}

// ---------------------------------------------------------------- the score

void CScore::FinishRecognizedParts(CEditTransaction& transaction) {
    for (CPart* part : parts_) part->FinishRecognition(transaction);
}

void CScore::AfterRecognition() {
    for (CPart* part : parts_) part->FinishRecognition();
    // Each recognised tuplet takes the voice on its bracket's side.
    for (CPart* part : parts_)
        if (CSystemManager* grid = part ? part->GetGrid() : nullptr)
            for (CStaff* staff : grid->GetStaves())
                if (staff) staff->ChooseTupletVoices();
    RecomputeAllTimes();
    Paginate(nullptr);
    CEditTransaction transaction(document_, nullptr, GetIdCounter());
    transaction.SetTargetScore(this);
    transaction.Begin(0);
    for (CPart* part : parts_) part->UnifyLineBarParams(transaction);
    RemoveUselessClefs(transaction, nullptr);
    for (CPart* part : parts_)
        if (part->GetGrid()) part->GetGrid()->ApplySpacingToShownMeasures(transaction);
    auto playAsWritten = [&transaction](CSystem* bar) {
        bar->SetFavSysParam(transaction, CSystem::kParamMidiFlag, 0);
        bar->RecomputeTimes();  // its measures are checked against what it holds now
    };
    // What a bar playing by its time signature holds; 0 for a bar that plays as written.
    auto written = [](CSystem* bar) -> std::uint32_t {
        if (bar->GetParamValue(CSystem::kParamMidiFlag) == 0) return 0;
        bar->UpdateContentLength();
        return bar->GetContentLength();
    };
    for (CPart* part : parts_) {
        CSystemManager* grid = part->GetGrid();
        const int count = grid ? grid->GetSystemCount() : 0;
        if (count == 0) continue;
        // A part whose first bar is shorter than its time signature starts with a pickup: that
        // bar plays as long as it is written.
        CSystem* first = grid->GetFirstSystem();
        const std::uint32_t pickup = first ? written(first) : 0;
        if (pickup > 0 && first->GetTimeSignatureLength() > 0 &&
            pickup < std::uint32_t(first->GetTimeSignatureLength()))
            playAsWritten(first);
        // A bar split in two by a line break or a double or repeat barline: two neighbouring short
        // bars that hold one bar of their time signature between them each play as written.
        for (int i = 1; i + 1 < count; ++i) {
            CSystem* a = grid->GetSystem(i);
            CSystem* b = grid->GetSystem(i + 1);
            if (!a || !b) continue;
            const std::uint32_t left = written(a), right = left > 0 ? written(b) : 0;
            const std::int32_t full = a->GetTimeSignatureLength();
            if (left == 0 || right == 0 || full <= 0 || b->GetTimeSignatureLength() != full ||
                std::uint64_t(left) + right != std::uint64_t(full))
                continue;
            // (split where a line ends or at a barline other than a plain one)
            const CBarlineChunk* between = a->GetEndBarline();
            const CBarlineChunk* opening = b->GetStartBarline();
            ScoreLine* line = nullptr;
            if (!b->HasLineBreakMark() && !(opening && opening->GetStartedLine(line)) &&
                !(between && between->GetKind() != CBarlineChunk::kSingle))
                continue;
            playAsWritten(a);
            playAsWritten(b);
            ++i;
        }
    }
    // Skipped, without failing, for a score without a part or a bar.
    SetMetronomeDefault(transaction);
    transaction.End();
}

void CScore::AppendPageScore(CScore& page, bool asNewPart, bool matchFromEnd) {
    if (&page == this || page.parts_.empty()) return;
    CPart* part = page.parts_.front();
    // The page's own styles (after the five fixed ones) join this score's table; the page's
    // texts take their new numbers once they are in this score.
    const CETextStyleMgr& pageStyles = page.GetTextStyles();
    std::vector<int> styleMap(std::size_t(std::max(pageStyles.GetSize(), 0)), -1);
    for (int i = 5; i < pageStyles.GetSize(); ++i) {
        int found = styles_.Find(pageStyles.GetAt(i));
        if (found < 0) found = styles_.Add(pageStyles.GetAt(i));
        styleMap[std::size_t(i)] = found;
    }
    page.parts_.erase(page.parts_.begin());
    if (page.currentPart_ == part) page.currentPart_ = nullptr;
    CPart* into = nullptr;
    int firstBar = 0;
    if (asNewPart || parts_.empty()) {
        // The grid makes its new objects from this document's counter from now on.
        if (part->GetGrid()) part->GetGrid()->SetIdCounter(GetIdCounter());
        AddPart(part);
        into = part;
    } else {
        into = parts_.back();
        firstBar = into->GetSystemCount();
        into->AppendPart(*part, matchFromEnd);
        delete part;
    }
    if (CSystemManager* grid = into->GetGrid()) {
        CEditTransaction transaction(document_, nullptr, GetIdCounter());
        transaction.Begin(0);
        for (int b = firstBar; b < grid->GetSystemCount(); ++b)
            for (CMeasure* measure : grid->GetSystem(b)->GetMeasures())
                if (measure) measure->RemapTextStyles(transaction, styleMap);
        transaction.End();
    }
    // The page score no longer owns any part.
    for (CPart* rest : page.parts_) delete rest;
    page.parts_.clear();
    page.currentPart_ = nullptr;
}
