#pragma once
// The laid-out pages of a part, and lookups over their lines.
#include <memory>
#include <utility>
#include <vector>

#include "drawing/score_page.h"
#include "drawing/score_pools.h"
#include "score/layout_seams.h"

class CEditTransaction;
class CPart;
class ScoreLine;

// The pages a part's page flow made, owned by the part. A part without a score keeps the pools
// of its rows here (after the pages in destruction).
class PartPageList : public ly::PartPages {
public:
    PartPageList() = default;
    explicit PartPageList(std::unique_ptr<ScorePools> ownPools) : ownPools_(std::move(ownPools)) {}
    ~PartPageList() override;

    int GetPageCount() const override { return int(pages_.size()); }
    ScorePage* GetPage(int index) const override;
    bool FindLineOfBar(int barIndex, ly::LineSpan& span) const override;
    void NumberPages(int first) override;
    void UnifyLineBarParams(CEditTransaction& transaction) override;
    void DeleteStaffRowsFrom(CEditTransaction& transaction, const ly::ILayoutStaff* staff,
                             int barIndex) override;
    ScoreLine* FindLineOfObject(const ly::ILayoutBar* bar) const override;

    ScorePage* Append(std::unique_ptr<ScorePage> page);
    ScorePools* GetOwnPools() const { return ownPools_.get(); }
    // Every line of every page, in page order.
    std::vector<ScoreLine*> CollectLines() const;

private:
    std::unique_ptr<ScorePools> ownPools_;
    std::vector<std::unique_ptr<ScorePage>> pages_;
};

namespace ly {
// The part's laid-out pages, null before the first layout.
PartPageList* PagesOf(const CPart& part);
}  // namespace ly

// Line lookups over a part's line list.
// The first line whose first and last bars' indexes enclose BARINDEX; null when none.
ScoreLine* FindLineOfBarNumber(const std::vector<ScoreLine*>& lines, int barIndex);
ScoreLine* FindLineOfBar(const std::vector<ScoreLine*>& lines, const ly::ILayoutBar* bar);
