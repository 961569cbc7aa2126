/*
 * Answers questions about a part's lines by collecting them from its page list anew on each call,
 * so nothing here goes stale when the part is laid out again. Line numbers are indexes into that
 * list and hold only until the next layout. The template change at the end hands this view to the
 * width snapshot, which reads the lines through it.
 */
#include "layout/part_lines.h"

#include <algorithm>
#include <memory>

#include "drawing/part_page_list.h"
#include "drawing/score_line.h"
#include "layout/page_flow.h"
#include "operations/edit_transaction.h"
#include "platform/progress.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"

void PartLines::LayoutPages() {
    if (part_.GetScore())
        part_.Reformat();
    else
        ly::LayoutPages(part_, false);
}

std::vector<ScoreLine*> PartLines::Lines() const {
    const PartPageList* pages = ly::PagesOf(part_);
    return pages ? pages->CollectLines() : std::vector<ScoreLine*>{};
}

// A number outside the list gives null, which the callers turn into width 0 or an empty list of
// bars.
ScoreLine* PartLines::Line(int line) const {
    const std::vector<ScoreLine*> lines = Lines();
    return line >= 0 && line < int(lines.size()) ? lines[std::size_t(line)] : nullptr;
}

int PartLines::GetLineCount() const { return int(Lines().size()); }

std::int32_t PartLines::GetLineWidth(int line) const {
    const ScoreLine* l = Line(line);
    return l ? l->GetBarAreaWidth() : 0;
}

std::vector<CSystem*> PartLines::GetLineBars(int line) const {
    std::vector<CSystem*> bars;
    if (const ScoreLine* l = Line(line))
        for (const LineBarEntry& e : l->GetBarEntries()) bars.push_back(dynamic_cast<CSystem*>(e.bar));
    return bars;
}

int PartLines::FindLineOfBar(const CSystem* bar) const {
    const ScoreLine* line = part_.FindLineOfObject(bar);
    const std::vector<ScoreLine*> lines = Lines();
    const auto at = std::find(lines.begin(), lines.end(), line);
    // The null test is needed besides the search: a bar on no line, or on a line outside the
    // collected list, gives -1.
    return line && at != lines.end() ? int(at - lines.begin()) : -1;
}

void PartLines::AlignAll(CEditTransaction& transaction) {
    for (ScoreLine* line : Lines()) line->AlignWithNextLine(transaction);
}

namespace ly {

void SetPageTemplates(CPart& part, CEditTransaction& transaction, const PageTemplateList& templates,
                      bool keepProportions, CProgressJob* job) {
    if (job) job->PushStage(3);
    PartLines lines(part);
    std::unique_ptr<BarWidthSnapshot> snapshot;
    if (keepProportions) {
        // Capture has to run before the templates are replaced, since it records the widths of the
        // old format that Apply shares out afterwards.
        snapshot = std::make_unique<BarWidthSnapshot>(job, &part, lines);
        snapshot->Capture();
    }
    if (job) job->Step();
    part.SetPageTemplatesValue(transaction, templates);
    if (job) job->Step();
    if (snapshot) snapshot->Apply(transaction);
    // Steps are counted with or without a snapshot, so the stage of three always fills before it
    // is popped.
    if (job) job->Step();
    if (job) job->PopStage();
}

}  // namespace ly
