// Drawing of a laid-out line: the brackets and braces of its staff groups and the staff names,
// then the rows with their symbols.
#include <cstdint>
#include <string>

#include "drawing/draw_context.h"
#include "drawing/editor_seams.h"
#include "drawing/line_staff.h"
#include "drawing/page_model_internal.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "platform/cstring.h"
#include "score/layout_seams.h"
#include "score/staff.h"

using ly::DocumentSetting;
using ly::Held;

namespace {

// Paints one laid-out line in layers: group signs and staff names at the page's own origin, then
// the rows, their symbols and the controller graphs with the origin moved right by the left
// indent. Draw runs the whole sequence and calls DrawControllers for each row, while the tint and
// the selection bars are separate calls that pass the first and last row as the range. Nothing
// here computes layout, so rows, offsets and indents must already be set. A null editor leaves out
// the graphs, handles and anchors.
constexpr int kControllerBackground = 1;
constexpr std::int32_t kPartNamesSetting = 8240;  // 0 names and abbreviations, 1 names only,
                                                  // 2 part numbers, 3 none

}  // namespace

void ScoreLine::DrawActiveTint(CScoreDrawContext& context) {
    if (!rows_.empty()) context.DrawActiveRowsTint(rows_.front().get(), rows_.back().get());
}

void ScoreLine::DrawSelectionBars(CScoreDrawContext& context) {
    if (!rows_.empty()) context.DrawSelectedRows(rows_.front().get(), rows_.back().get());
}

void ScoreLine::DrawControllers(CScoreDrawContext& context, const ly::IScoreEditorState* editor,
                                LineStaff& row) {
    if (!editor) return;
    if (editor->ShowsVelocity()) row.DrawVelocity(context);
    // Comparing addresses with the tempo row lets Draw call this for each row and still get one
    // tempo graph per line.
    if (editor->ShowsTempo() && GetTempoRow() == &row)
        row.DrawTempo(context, bars_, bars_.empty() ? nullptr : bars_.front().bar);
}

void ScoreLine::Draw(CScoreDrawContext& context, const ly::IScoreEditorState* editor, const RECT* clip) {
    // Leaving before BeginChunk keeps it paired with EndChunk, and front() and back() below need
    // at least one row.
    if (rows_.empty()) return;
    context.BeginChunk(ly::kColourFullStrength, -1, 0);

    // Brackets and braces; an end without a start in the line draws from the first row.
    std::size_t bracketFrom = 0, braceFrom = 0;
    // A start is stored before the end is tested, so a row carrying both flags gets a sign of its
    // own. With a start on row 1 and an end on row 3, the sign spans rows 1 to 3.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const std::uint32_t f = rows_[i]->GetFlags();
        if (f & ly::kGroupBraceStart) bracketFrom = i;
        if (f & ly::kGroupBraceEnd) context.DrawBracket(rows_[bracketFrom].get(), rows_[i].get());
        if (f & ly::kGroupGrandStart) braceFrom = i;
        if (f & ly::kGroupGrandEnd) {
            bool bracketToo = false;
            for (std::size_t k = braceFrom; k <= i; ++k)
                if (rows_[k]->GetFlags() & ly::kGroupBraceBits) bracketToo = true;
            context.DrawBrace(rows_[braceFrom].get(), rows_[i].get(), bracketToo);
        }
    }

    // Staff names.
    const ScorePage* page = page_;
    const std::int32_t names = DocumentSetting(page, kPartNamesSetting, 1);
    const std::int32_t nameX = Held(std::int64_t(page ? page->GetTemplate().leftMargin : 0) + nameOffset_);
    // When full is false, setting 0 gives abbreviations, 2 gives numbers and 1 gives nothing;
    // setting 3 draws no names on any line.
    const bool full = ShowsStaffNames() && names <= 2;
    for (const auto& row : rows_) {
        if (row->IsHidden()) continue;
        const auto* staff = dynamic_cast<const CStaff*>(row->GetStaff());
        if (!staff) continue;
        if (full) {
            context.DrawStaffName(row.get(), staff->GetName(), nameX, false);
        } else if (names == 0) {
            context.DrawStaffName(row.get(), staff->GetAbbreviation(), nameX, true);
        } else if (names == 2) {
            CString number;
            number.Format("%i.", row->GetShownIndex() + 1);
            context.DrawStaffName(row.get(), number.str(), nameX, true);
        }
    }

    // The names are already drawn, so the indent moves the music without moving them.
    context.PushOrigin();
    context.SetOriginX(Held(std::int64_t(context.GetOriginX()) + leftIndent_));
    for (const auto& row : rows_) row->Draw(context, editor, clip, 0);
    const bool lyrics = rows_.front()->AreLyricsShown();
    // The graphs of the graphical controllers; in the background view under the notation.
    const bool behind = editor && (editor->GetControllerDisplay() & 0x0F) == kControllerBackground;
    // Each row draws its graphs once, either before its symbols or after them.
    for (const auto& row : rows_) {
        if (behind) DrawControllers(context, editor, *row);
        row->DrawHitRects(context, editor, clip);
        if (lyrics) row->DrawLyricLinks(context);
        if (!behind) DrawControllers(context, editor, *row);
    }
    rows_.back()->DrawSecondaryRects(context, clip);
    if (editor && editor->GetCurrentLine() == this) {
        const std::uint32_t mode = editor->GetEditMode();
        LineStaff* current = editor->GetCurrentRow();
        // The index test keeps a current row that belongs to another line from drawing handles
        // here.
        if ((mode & ly::kEditModeNudge) && current && IndexOfStaffRow(current) >= 0)
            current->DrawHandles(context);
        if (mode & ly::kEditModeProperties) UpdateStaffAnchorRects(context);
    }
    context.PopOrigin();
    context.EndChunk(1);
}
