// Drawing of a laid-out page: the paper, margins, page number, title and credits, then every line.
#include <cstdint>
#include <string>

#include "drawing/draw_context.h"
#include "drawing/editor_seams.h"
#include "drawing/page_model_internal.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "operations/properties.h"
#include "score/part.h"
#include "score/score.h"

using ly::DocumentSetting;
using ly::Held;
using ly::PartOf;
using ly::ScoreOf;

namespace {

// Document settings of the page numbers, with their defaults.
constexpr std::int32_t kPageNumbersSetting = 8244;       // 0 all pages, 1 without first page, 2 none
constexpr std::int32_t kPageNumberAcrossSetting = 8245;  // left, right, middle, inside, outside
constexpr std::int32_t kPageNumberUpDownSetting = 8246;  // 0 top, 1 bottom
constexpr std::int32_t kShowMarginsSetting = 66;         // program setting "Show margins"

// The x origin of PAGE's content: the paper's left edge plus the left margin.
}  // namespace

std::int32_t ScorePage::ContentLeft(CScoreDrawContext& context) const {
    // For an unregistered page the index is -1 and the origin (0, 0), which leaves just the left
    // margin.
    const int index = context.FindPage(this);
    return Held(std::int64_t(context.GetPageOriginUnits(index).x) + GetTemplate().leftMargin);
}

void ScorePage::Draw(CScoreDrawContext& context, const ly::IScoreEditorState* editor, const RECT* clip) {
    // Without a page record there is no origin to draw from, so an unregistered page draws
    // nothing.
    if (context.FindPage(this) < 0) return;
    context.SelectPage(this);
    const PageTemplate& t = template_;
    if (editor) {
        context.DrawPageSheet(this, false);
        const IPropertiesOwner* program = ly::GetProgramSettings();
        const bool showMargins = program && program->GetPreferenceBool(kShowMarginsSetting);
        const CPart* part = PartOf(this);
        const bool centred = part && part->GetPageTemplates().GetLayoutMode() == ly::kLayoutCentredOnPaper;
        // The margin setting applies to the ordinary editing view only. In the centred layout the
        // margins appear in the print-like view instead, whatever the setting says; neither case
        // draws them while printing.
        if ((showMargins && !editor->IsPrinting() && !editor->IsPrintLike()) ||
            (centred && editor->IsPrintLike() && !editor->IsPrinting()))
            context.DrawMargins(this, t.topMargin, t.bottomMargin, t.leftMargin, t.rightMargin);
    }

    // Without a stored setting the value is 2 and no number is drawn. With 1 the page at index 0
    // is skipped.
    const std::int32_t numbers = DocumentSetting(this, kPageNumbersSetting, 2);
    if (numbers == 0 || (numbers == 1 && pageIndex_ != 0)) {
        const bool fromTop = DocumentSetting(this, kPageNumberUpDownSetting, 1) == 0;
        int align = 0;
        // ALIGN is -1 for left, 0 for middle and 1 for right. Inside and outside depend on the
        // side of the spread: inside on a left-hand page is its right edge, so case 3 gives 1
        // there and -1 on other pages.
        switch (DocumentSetting(this, kPageNumberAcrossSetting, 2)) {
            case 0:
                align = -1;
                break;
            case 1:
                align = 1;
                break;
            case 3:
                align = t.index == ly::kTemplateLeft ? 1 : -1;
                break;
            case 4:
                align = t.index == ly::kTemplateLeft ? -1 : 1;
                break;
            default:
                break;
        }
        // Page indexes start at 0 and printed numbers at 1, so index 0 shows as 1.
        context.DrawPageNumber(this, fromTop, fromTop ? t.topMargin : t.bottomMargin, t.leftMargin,
                               t.rightMargin, align, pageIndex_ + 1);
        // Selected again so that the following steps work on this page whatever the page number
        // drawing left selected.
        context.SelectPage(this);
    }

    const CPart* part = PartOf(this);
    const CScore* score = ScoreOf(this);
    // A height of zero means that this page reserves no title. The part name is added only when
    // the score has several parts, as in "Sonata - Violin".
    if (titleHeight_ != 0 && score) {
        std::string title = score->GetTitle();
        if (score->GetPartCount() > 1 && part && !part->GetName().empty()) title += " - " + part->GetName();
        context.DrawTitle(
            Held(std::int64_t(part ? part->GetParam(CPart::kParamTitleOffset) : 0) + titleHeight_), title);
    }
    // The credits lie below the title, so the title height is part of their position even when no
    // title is drawn.
    if (creditsHeight_ != 0 && score)
        context.DrawComposer(Held(std::int64_t(part ? part->GetParam(CPart::kParamCreditsOffset) : 0) +
                                  creditsHeight_ + titleHeight_),
                             score->GetComposer());

    // The lines draw from the content's left edge, so the origin is set after the title and
    // credits.
    context.SetOriginX(ContentLeft(context));
    // The tint and selection bars go down before the lines so that the music is drawn over them.
    // The current line must also name this page as its own.
    if (editor && editor->GetCurrentPage() == this) {
        if (ScoreLine* current = editor->GetCurrentLine(); current && current->GetPage() == this) {
            if (editor->IsActiveLineMode()) current->DrawActiveTint(context);
            if (editor->ShowsRowBars()) current->DrawSelectionBars(context);
        }
    }
    for (const auto& line : lines_) line->Draw(context, editor, clip);
}

void ScorePage::DrawBackground(CScoreDrawContext& context, CBitmap* image, const RECT& clip) {
    // The sheet comes first, as it would otherwise cover the image.
    context.DrawPageSheet(this, true);
    if (image) context.DrawPageImage(this, image, clip);
}

void ScorePage::DrawImage(CScoreDrawContext& context, const ScaledPageImage* image, const RECT& clip) {
    context.DrawPageSheet(this, true);
    if (image) context.DrawPageImage(this, image, clip);
}
