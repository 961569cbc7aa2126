#pragma once
// The laid-out lines of a part as a whole: what the bar-width snapshot reads of them, the edits
// over all of them, and a change of page format that keeps the bars' proportions.
#include <cstdint>
#include <vector>

#include "layout/bar_spacing.h"

class CEditTransaction;
class CPart;
class CProgressJob;
class PageTemplateList;
class ScoreLine;

class PartLines : public IPartLines {
public:
    explicit PartLines(CPart& part) : part_(part) {}

    // Through the score's pagination (the part's own flow without a score).
    void LayoutPages() override;
    int GetLineCount() const override;
    // The width the line's bars share.
    std::int32_t GetLineWidth(int line) const override;
    std::vector<CSystem*> GetLineBars(int line) const override;
    int FindLineOfBar(const CSystem* bar) const override;

    // Every line aligns its bars with the next line.
    void AlignAll(CEditTransaction& transaction);

private:
    std::vector<ScoreLine*> Lines() const;
    ScoreLine* Line(int line) const;

    CPart& part_;
};

namespace ly {

// Undoable: PART takes the page layout and templates of TEMPLATES; with KEEPPROPORTIONS every bar
// then keeps the share of its line it had. JOB (or null) gets a stage of three steps.
void SetPageTemplates(CPart& part, CEditTransaction& transaction, const PageTemplateList& templates,
                      bool keepProportions, CProgressJob* job);

}  // namespace ly
