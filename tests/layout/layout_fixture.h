#pragma once
// A score of one part laid out by the page flow, with letter pages of half-inch margins and the
// page layout installed for the test.
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/barline_drawing.h"
#include "drawing/editor_seams.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "layout/bar_spacing.h"
#include "layout/page_flow.h"
#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "platform/services.h"
#include "score/score.h"
#include "symbols/clef.h"
#include "symbols/signatures.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/undo_bytes.h"

namespace layouttest {

// Layout units of the pages and staves made here.
inline constexpr std::int32_t kLetterUsable = 77724 - 2 * 4572;    // 68580
inline constexpr std::int32_t kRowHeight = 2286 + 4 * 609 + 2286;  // 7008

// Sets (registering it when needed) the document preference ID of GRID's document.
inline void SetPreference(gridtest::Grid& grid, std::int32_t id, std::int32_t value) {
    CPropertySet* set = grid.doc.settings.GetPreferenceSet();
    auto* item = dynamic_cast<CPropertyItem_int*>(set->Find(id));
    if (!item) {
        auto made = std::make_unique<CPropertyItem_int>();
        made->SetId(id);
        item = made.get();
        set->Insert(std::move(made));
    }
    item->SetValue(value);
}

struct LaidOut : gridtest::Grid {
    LaidOut(int staves, int bars) : gridtest::Grid(staves, bars) {
        PageTemplateList templates;
        PageTemplate letter;
        letter.SetDefaults();
        for (int i = 0; i < 4; ++i) templates.SetTemplate(i, letter);
        templates.SetLayoutMode(ly::kLayoutLooseLeaf);
        part->GetPageTemplates() = templates;
    }

    void Layout(bool longView = false) { ly::LayoutPages(*part, longView); }
    // Laid out, the bars spaced on their lines (recorded in DIRECT), laid out again with the new
    // positions.
    void LayOutSpaced(CEditTransaction& direct) {
        score.Paginate(nullptr);
        direct.Begin(0);
        for (int b = 0; b < grid->GetSystemCount(); ++b) BarSpacer(Bar(b), direct).Run();
        direct.End();
        score.Paginate(nullptr);
    }
    ScorePage* Page(int i) const { return part->GetPage(i); }
    // The bar indexes of the lines of page I.
    std::vector<std::vector<int>> Lines(int page) const {
        std::vector<std::vector<int>> lines;
        for (const auto& line : Page(page)->GetLines()) {
            std::vector<int> bars;
            for (const LineBarEntry& e : line->GetBarEntries()) bars.push_back(e.bar->GetBarIndex());
            lines.push_back(bars);
        }
        return lines;
    }
    void SetBreakMark(int afterBar, int mark) {
        Bar(afterBar)->GetEndBarline()->SetParam(CBarlineChunk::kParamBreakMark, mark);
    }
    // A treble clef at the start of every staff and 4/4 over every bar, the staves linked again.
    void AddTrebleClefsAndCommonTime() {
        for (int staff = 0; staff < grid->GetStaffCount(); ++staff) {
            auto* clef = new CClefChunk(++doc.counter);
            clef->SetKind(CClefChunk::kTreble);
            clef->AttachToMeasure(Bar(0)->GetMeasure(staff));
        }
        auto* time = new CTimeSignatureChunk(++doc.counter);
        time->Set(4, 4, true);
        for (int b = 0; b < grid->GetSystemCount(); ++b) time->AddMeasure(Bar(b), true);
        grid->RelinkAllStaves();
    }

    ly::BarlinePainter barlinePainter;
    ly::ScopedService<ly::PartLayoutService> flow{&ly::LayoutPages};
    ly::ScopedService<ly::ChunkPainterService> painter{&barlinePainter};
};

// An editor that only shows: no current page, every row active, the graphical controllers as
// set.
struct ShowingEditor : ly::IScoreEditorState {
    ScorePage* GetCurrentPage() const override { return nullptr; }
    ScoreLine* GetCurrentLine() const override { return nullptr; }
    LineStaff* GetCurrentRow() const override { return nullptr; }
    bool IsPrinting() const override { return false; }
    bool IsPrintLike() const override { return false; }
    bool IsActiveLineMode() const override { return false; }
    bool ShowsRowBars() const override { return false; }
    bool ShowsVelocity() const override { return (controllers & 0xF0) == 0x10 && (controllers & 0x0F) != 0; }
    bool ShowsTempo() const override { return (controllers & 0xF0) == 0x20 && (controllers & 0x0F) != 0; }
    std::uint8_t GetControllerDisplay() const override { return controllers; }
    std::uint32_t GetLayoutStamp() const override { return 0; }
    bool IsActiveRow(const LineStaff*) const override { return true; }
    CScoreDrawContext* GetDrawContext() override { return nullptr; }
    void UpdateAfterEdit() override {}

    std::uint8_t controllers = 0;
};

// An undo history and a transaction that records into it.
struct Undoable {
    explicit Undoable(gridtest::Grid& grid) : transaction(&grid.doc, &undo, &grid.doc.counter) {}
    CUndoList undo;
    CEditTransaction transaction;
};

}  // namespace layouttest
