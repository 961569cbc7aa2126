#pragma once
// Laid-out scores for the staff-list dialogs: parts of several staves whose bars stand a given
// number to a line, an editor on one of the lines with an undo history, the program preferences
// the dialogs read, and the reading of a dialog's list cells for the scripts that click them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "operations/properties.h"
#include "platform/checked_message_box.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/interaction.h"
#include "tests/editing/editor_fixture.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"
#include "tests/support/undo_bytes.h"

namespace stafflisttest {

// The program preferences of the dialogs, in memory: what leaving a system does with pending
// changes (769), the question before losing notes (770) and the page unit (48, 1 centimetres).
struct Preferences {
    explicit Preferences(int pending = 0, int pageUnits = 1) {
        owner.NewPreferenceSet();
        owner.AddIntItem(769, false, pending);
        owner.AddBoolItem(770, false, true);
        owner.AddIntItem(48, false, pageUnits);
        owner.NewSettingSet();
    }
    IPropertiesOwner owner;
    ly::ScopedService<ly::ProgramSettingsService> scope{&owner};
};

// PARTS parts of STAVES staves and BARS bars each, PERLINE bars to a line, laid out; the editor
// stands on the first line of the first part.
struct Score : editortest::EditedStaff<editortest::RecordingHost, editortest::Editor> {
    Score(int staves, int bars, int perLine, int parts = 1) : EditedStaff(bars, staves) {
        for (int p = 1; p < parts; ++p) {
            auto* extra = new CPart(++doc.counter);
            score.AddPart(extra);
            extra->InitEmpty(&score);
            CSystemManager* extraGrid = extra->GetGrid();
            for (int s = 0; s < staves; ++s) extraGrid->AddStaff(0, CStaff::kNormal, s);
            for (int b = 0; b < bars; ++b)
                extraGrid->InsertSystemAt(b, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
            extra->GetPageTemplates() = part->GetPageTemplates();
        }
        score.Paginate(nullptr);
        CEditTransaction direct(&doc, nullptr, &doc.counter);
        for (int p = 0; p < score.GetPartCount(); ++p) {
            direct.Begin(0);
            score.GetPart(p)->SetBarsPerLine(direct, 0, bars - 1, perLine);
            direct.End();
        }
        Relayout();
        Go(0, 0);
    }
    // The editor onto line LINE of the score's page PAGE.
    void Go(int page, int line) {
        editor.SetIndexes(page, line, 0);
        EXPECT_TRUE(editor.SyncCursor());
    }
    ScoreLine* Current() { return editor.CheckLayoutStamp() ? editor.GetCurrentLine() : nullptr; }
    CPart* PartAt(int i) const { return score.GetPart(i); }
    CStaff* StaffOf(int part, int index) const { return score.GetPart(part)->GetGrid()->GetStaff(index); }
    // The names of PART's staves in order.
    std::vector<std::string> Names(int part = 0) const {
        std::vector<std::string> names;
        for (CStaff* staff : score.GetPart(part)->GetGrid()->GetStaves()) names.push_back(staff->GetName());
        return names;
    }
    lytest::FileBytes Bytes() { return lytest::SaveScore(score); }
    // Names the staves of PART in order (each its own abbreviation), without an undo step.
    void Name(int part, const std::vector<std::string>& names) {
        CEditTransaction direct(&doc, nullptr, &doc.counter);
        direct.Begin(0);
        for (std::size_t i = 0; i < names.size(); ++i)
            StaffOf(part, static_cast<int>(i))
                ->SetNameAndAbbreviation(direct, names[i], names[i].substr(0, 3) + ".");
        direct.End();
    }
    // Staff STAFF of the first part hidden on every line (emptied), without an undo step.
    void HideEverywhere(int staff) {
        CEditTransaction direct(&doc, nullptr, &doc.counter);
        direct.Begin(0);
        Current()->ClearStaffWithOssias(direct, staff, true);
        direct.End();
        Relayout();
        Go(0, 0);
    }
    // Whether bar BAR shows the measure of staff STAFF of the first part.
    bool ShowsStaff(int bar, int staff) const { return Bar(bar)->GetMeasure(staff)->IsShown(); }
};

// Where the middle of cell COLUMN of row ROW of the list CONTROL lies (its client area), the
// column edges TABSTOPS in dialog units.
inline POINT CellPoint(HWND control, const std::vector<int>& tabStops, int column, int row) {
    RECT item{};
    ::SendMessage(control, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    auto pixels = [control](int units) {
        RECT r{0, 0, units, 0};
        ::MapDialogRect(::GetParent(control), &r);
        return static_cast<int>(r.right);
    };
    const int left = column == 0 ? 0 : pixels(tabStops[std::size_t(column - 1)]);
    const int right = column < static_cast<int>(tabStops.size()) ? pixels(tabStops[std::size_t(column)])
                                                                 : static_cast<int>(item.right);
    return POINT{(left + right) / 2, (item.top + item.bottom) / 2};
}

// The steps that click cell COLUMN of row ROW of the list LIST.
inline ly::DialogAnswer& ClickCell(ly::DialogAnswer& answer, int list, const std::vector<int>& tabStops,
                                   int column, int row) {
    return answer.ClickAt(
        list, [tabStops, column, row](HWND control) { return CellPoint(control, tabStops, column, row); });
}

// A picture of the dialog for people to look at.
inline ly::DialogAnswer& Picture(ly::DialogAnswer& answer, const std::string& name) {
    return answer.Run([name](HWND h) {
        EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / (name + ".png")).string()));
    });
}

}  // namespace stafflisttest
