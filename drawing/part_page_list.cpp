/*
 * Keeps the pages that layout made for one part and answers lookups over their lines. The lookups
 * by bar or bar index flatten the pages into a temporary list in page order and scan it from the
 * front, so the earliest matching line wins. Operations that concern the whole part are passed on
 * to each page in turn.
 */
#include "drawing/part_page_list.h"

#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "score/part.h"

// ---------------------------------------------------------------- line lookups

ScoreLine* FindLineOfBarNumber(const std::vector<ScoreLine*>& lines, int barIndex) {
    // Bar indexes (places in the part), not displayed numbers.
    for (ScoreLine* l : lines) {
        // Null entries and lines without a first or last bar are passed over. With lines covering
        // bars 0..3 and 4..7, index 5 fails the first test (5 > 3) and finds the second line.
        const ly::ILayoutBar* first = l ? l->GetFirstBar() : nullptr;
        const ly::ILayoutBar* last = l ? l->GetLastBar() : nullptr;
        if (first && last && first->GetBarIndex() <= barIndex && barIndex <= last->GetBarIndex()) return l;
    }
    return nullptr;
}

ScoreLine* FindLineOfBar(const std::vector<ScoreLine*>& lines, const ly::ILayoutBar* bar) {
    for (ScoreLine* l : lines) {
        if (!l) continue;
        for (const LineBarEntry& e : l->GetBarEntries())
            if (e.bar == bar) return l;
    }
    return nullptr;
}

// ---------------------------------------------------------------- a part's pages

PartPageList::~PartPageList() {
    // Pages first: their rows hand their records back to the pools.
    pages_.clear();
}

ScorePage* PartPageList::GetPage(int index) const {
    return index >= 0 && index < int(pages_.size()) ? pages_[std::size_t(index)].get() : nullptr;
}

ScorePage* PartPageList::Append(std::unique_ptr<ScorePage> page) {
    pages_.push_back(std::move(page));
    return pages_.back().get();
}

std::vector<ScoreLine*> PartPageList::CollectLines() const {
    std::vector<ScoreLine*> lines;
    for (const auto& page : pages_)
        for (const auto& line : page->GetLines()) lines.push_back(line.get());
    return lines;
}

bool PartPageList::FindLineOfBar(int barIndex, ly::LineSpan& span) const {
    const ScoreLine* line = FindLineOfBarNumber(CollectLines(), barIndex);
    if (!line) return false;
    // The first bar needs no null check: the lookup returns only lines that have one. On failure
    // SPAN keeps its old contents.
    span.firstBar = line->GetFirstBar()->GetBarIndex();
    span.barCount = line->GetBarCount();
    span.width = line->GetBarAreaWidth();
    return true;
}

// Numbers run on from FIRST: three pages starting at 4 get 4, 5 and 6.
void PartPageList::NumberPages(int first) {
    for (const auto& page : pages_) page->SetListIndex(first++);
}

void PartPageList::UnifyLineBarParams(CEditTransaction& transaction) {
    for (const auto& page : pages_) page->UnifyLineBarParams(transaction);
}

void PartPageList::DeleteStaffRowsFrom(CEditTransaction& transaction, const ly::ILayoutStaff* staff,
                                       int barIndex) {
    for (const auto& page : pages_) page->DeleteStaffRowsFrom(transaction, staff, barIndex);
}

ScoreLine* PartPageList::FindLineOfObject(const ly::ILayoutBar* bar) const {
    // The leading :: is needed, since the member FindLineOfBar hides the free function.
    return ::FindLineOfBar(CollectLines(), bar);
}

namespace ly {

PartPageList* PagesOf(const CPart& part) { return dynamic_cast<PartPageList*>(part.GetPages()); }

}  // namespace ly
