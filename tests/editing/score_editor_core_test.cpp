// The score editor's state at construction, the copy of its selection and the properties click:
// the dialog of the symbol or staff row under the mouse, chosen by type tag, and the tempo
// refresh that follows the dialogs that let the click go on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/hit_rects.h"
#include "drawing/insertion_ghost.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "editing/scroll_views.h"
#include "records/typetags.h"
#include "score/tempochange.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"

namespace score_editor_core_test {

using Host = editortest::RecordingHost;

// Reaches the fields a test prepares or reads.
struct Editor : CScoreEditor {
    using CScoreEditor::CScoreEditor;
    void SetHover(HitRect* hit) { m_pHover = hit; }
    void SetTempoController(bool on) { m_bTempoController = on ? 1 : 0; }
    void SetFastestTempo(std::int32_t value) { m_nFastestTempo = value; }
    void DropSelection() { m_pSelection.reset(); }
    std::uint32_t* GetObjectIdCounter() const { return m_pObjectIdCounter; }
    int GetTextEditKind() const { return m_nTextEditKind; }
    bool HasBandSelection() const { return m_pBandSelection != nullptr; }
    const InsertionGhost& GetFeedback() const { return *m_pFeedback; }
    void SetFeedbackFlag() { m_pFeedback->moveFlag = true; }
};

// A symbol of any type tag that accepts the properties mode (or nothing).
class Symbol : public CChunk {
public:
    explicit Symbol(TypeTag tag, bool accepts = true) : CChunk(tag, 1), accepts_(accepts) {}
    int GetToolId() const override { return 0; }
    bool AcceptsTool(std::uint32_t, std::uint32_t mode, int) const override {
        return accepts_ && (mode & MODE_PROPERTIES) != 0;
    }

private:
    bool accepts_;
};

// A metronome mark of a fixed tempo.
class TempoMark : public CMeasureChunk, public ITempoChange {
public:
    TempoMark(std::uint32_t id, std::int32_t bpm) : CMeasureChunk(tags::kTempoMark, id), bpm_(bpm) {}
    int GetToolId() const override { return 0; }
    void BuildHitRects(HitRectPool&, std::int32_t, std::int32_t, std::vector<std::int32_t>&) override {}
    std::int32_t GetQuarterBpm() const override { return bpm_; }
    void SetQuarterBpm(CEditTransaction&, std::int32_t) override {}
    std::int32_t GetTime() const override { return 0; }
    void MoveToMidiSystem(CEditTransaction&, CMidiSyncObject*, std::int32_t) override {}

private:
    std::int32_t bpm_;
};

// The tags given a dialog here ("clef" has none in the editor's table).
constexpr TypeTag kHandled[] = {MakeTypeTag("note"), MakeTypeTag("expr"), MakeTypeTag("guch"),
                                MakeTypeTag("clef")};

// Properties mode for the test's length; the handlers record what they were asked and are
// removed at the end.
struct PropertiesMode {
    explicit PropertiesMode(bool handlersShow = true) {
        saved = g_paletteSet.GetModeFlags();
        g_paletteSet.SetModeFlags(0xFFFFFFFF, MODE_PROPERTIES);
        for (const TypeTag t : kHandled) {
            CScoreEditor::SetPropertiesHandler(t, [this, handlersShow, t](CScoreEditor&, HitRect& hit) {
                shown.push_back(TypeTagText(t));
                EXPECT_NE(hit.chunk, nullptr);
                return handlersShow;
            });
        }
        CScoreEditor::SetStaffPropertiesHandler([this](CScoreEditor&, LineStaff& row) {
            staffRows.push_back(&row);
            return true;
        });
    }
    ~PropertiesMode() {
        for (const TypeTag t : kHandled) CScoreEditor::SetPropertiesHandler(t, nullptr);
        CScoreEditor::SetStaffPropertiesHandler(nullptr);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, saved);
    }
    std::uint32_t saved = 0;
    std::vector<std::string> shown;
    std::vector<LineStaff*> staffRows;
};

// One staff of four bars on a letter page, with a metronome mark of 132 in the first bar, at
// zoom 1 (a pixel is 100 page units).
struct Score : layouttest::LaidOut {
    Score() : LaidOut(1, 4) {
        (new TempoMark(++doc.counter, 132))->AttachToMeasure(Bar(0)->GetMeasure(0));
        Layout();
        editor.SetScale(1.0);
        EXPECT_TRUE(editor.SyncCursor());
        editor.SetFastestTempo(-1);
    }
    LineStaff* Row() const { return editor.GetCurrentRow(); }
    // A point on the middle line of the current row, X page units right of its left edge.
    ScaledSize OnStaff(std::int32_t x) {
        CScoreDrawContext& context = *editor.GetDrawContext();
        context.SelectStaff(Row());
        const ly::StaffRecord* record = context.GetCurrentStaffRecord();
        EXPECT_NE(record, nullptr);
        ScaledSize point = ScaledSize::FromPixels(0, record ? record->top + 2 * record->spacing : 0, 1.0);
        point.pageX = Row()->GetLeftX() + x;
        point.x = point.pageX / 100;
        return point;
    }
    Host host;
    Editor editor{&score, nullptr, &host};
};

TEST(ScoreEditorCore, ConstructionStartsWithVoiceOneNoDragAndTheButtonUp) {
    layouttest::LaidOut g(1, 2);
    layouttest::Undoable u(g);
    Host host;
    Editor editor(&g.score, &u.transaction, &host);
    EXPECT_EQ(editor.GetObjectIdCounter(), &g.doc.counter);
    EXPECT_EQ(editor.GetCurrentVoice(), 1);
    EXPECT_EQ(editor.GetDragKind(), CScoreEditor::kDragNone);
    EXPECT_EQ(editor.GetTextEditKind(), 0);
    EXPECT_FALSE(editor.IsControllerEditing());
    EXPECT_FALSE(editor.HasBandSelection());
    EXPECT_EQ(editor.GetBand(), nullptr);
    ASSERT_NE(editor.GetSelection(), nullptr);
    EXPECT_TRUE(editor.GetSelection()->IsEmpty());
    // The feedback record is bound to the editor's drawing context, its state "pressed".
    EXPECT_EQ(editor.GetFeedback().context, editor.GetDrawContext());
    EXPECT_EQ(editor.GetFeedback().buttonState, 1);
    EXPECT_FALSE(editor.GetFeedback().enabled);
    editor.SetFeedbackButtonState(3);
    EXPECT_EQ(editor.GetFeedback().buttonState, 3);
    editor.SetFeedbackFlag();
    editor.ClearFeedbackFlag();
    EXPECT_FALSE(editor.GetFeedback().moveFlag);
    // Without a transaction there is no counter.
    Editor bare(&g.score, nullptr, &host);
    EXPECT_EQ(bare.GetObjectIdCounter(), nullptr);
}

TEST(ScoreEditorCore, CopySelectionCopiesWhatIsSelectedOrGivesNullWithoutASelection) {
    Score s;
    HitRect hit;
    Symbol symbol(MakeTypeTag("note"));
    s.editor.GetSelection()->AddHitRect(&hit);
    s.editor.GetSelection()->AddObject(&symbol);
    auto copy = s.editor.CopySelection();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), s.editor.GetSelection());
    EXPECT_EQ(copy->GetHits(), std::vector<HitRect*>{&hit});
    EXPECT_EQ(copy->GetObjects(), std::vector<CScoreObject*>{&symbol});
    // The copy stays as it was when the selection changes.
    s.editor.GetSelection()->ClearObjects();
    EXPECT_EQ(copy->GetHits().size(), 1u);
    s.editor.DropSelection();
    EXPECT_EQ(s.editor.CopySelection(), nullptr);
}

TEST(ScoreEditorCore, APropertiesClickOpensTheDialogOfTheSymbolsTypeTag) {
    // The tempo refresh (the fastest tempo, 132, read again) runs when the click goes on.
    const struct Case {
        TypeTag tag;
        bool accepts;
        bool handlersShow;
        bool result;
        std::vector<std::string> shown;
        bool refreshed;
    } cases[] = {
        {MakeTypeTag("note"), true, true, true, {"note"}, false},
        {MakeTypeTag("expr"), true, true, false, {"expr"}, true},
        {MakeTypeTag("guch"), true, true, false, {"guch"}, true},
        // A dialog that was not shown lets the click go on.
        {MakeTypeTag("note"), true, false, false, {"note"}, true},
        // A tag of the table without a handler, a tag outside the table, a symbol that refuses
        // the mode: no dialog.
        {MakeTypeTag("rest"), true, true, false, {}, true},
        {MakeTypeTag("clef"), true, true, false, {}, true},
        {MakeTypeTag("note"), false, true, false, {}, true},
    };
    for (const Case& c : cases) {
        Score s;
        PropertiesMode mode(c.handlersShow);
        Symbol symbol(c.tag, c.accepts);
        HitRect hit;
        hit.chunk = &symbol;
        hit.row = s.Row();
        s.editor.SetHover(&hit);
        const std::string name =
            TypeTagText(c.tag) + (c.accepts ? "" : " refusing") + (c.handlersShow ? "" : " not shown");
        EXPECT_EQ(s.editor.OnPropertiesClick(s.OnStaff(100)), c.result) << name;
        EXPECT_EQ(mode.shown, c.shown) << name;
        EXPECT_TRUE(mode.staffRows.empty()) << name;
        EXPECT_EQ(s.editor.GetFastestTempo(), c.refreshed ? 132 : -1) << name;
    }
}

TEST(ScoreEditorCore, APropertiesClickBesideAStaffOpensTheStaffPropertiesAndOnEmptyPaperNothing) {
    Score s;
    PropertiesMode mode;
    // On the staff lines, where no symbol is: the row's staff properties.
    EXPECT_TRUE(s.editor.OnPropertiesClick(s.OnStaff(30000)));
    EXPECT_EQ(mode.staffRows, std::vector<LineStaff*>{s.Row()});
    EXPECT_EQ(s.editor.GetFastestTempo(), -1);

    // On the paper's corner: nothing opens, nothing changes but the tempo refresh.
    const int serial = s.score.GetLayoutSerial();
    EXPECT_FALSE(s.editor.OnPropertiesClick(ScaledSize::FromPixels(40, 40, 1.0)));
    EXPECT_EQ(mode.staffRows.size(), 1u);
    EXPECT_TRUE(mode.shown.empty());
    EXPECT_EQ(s.score.GetLayoutSerial(), serial);
    EXPECT_EQ(s.editor.GetFastestTempo(), 132);

    // Without a staff dialog the click beside the staff goes on.
    CScoreEditor::SetStaffPropertiesHandler(nullptr);
    s.editor.SetFastestTempo(-1);
    EXPECT_FALSE(s.editor.OnPropertiesClick(s.OnStaff(30000)));
    EXPECT_EQ(s.editor.GetFastestTempo(), 132);
}

TEST(ScoreEditorCore, TheFullPageViewAnswersTrueWithoutADialog) {
    Score s;
    PropertiesMode mode;
    Symbol symbol(MakeTypeTag("note"));
    HitRect hit;
    hit.chunk = &symbol;
    s.editor.SetHover(&hit);
    s.host.fullPage = true;
    EXPECT_TRUE(s.editor.OnPropertiesClick(s.OnStaff(100)));
    EXPECT_TRUE(mode.shown.empty());
    EXPECT_EQ(s.editor.GetFastestTempo(), -1);
}

TEST(ScoreEditorCore, WithTheTempoControllerShownTheRefreshRebuildsTheLinesRows) {
    Score s;
    PropertiesMode mode;
    Symbol symbol(MakeTypeTag("expr"));
    HitRect hit;
    hit.chunk = &symbol;
    for (bool controller : {false, true}) {
        s.editor.SetHover(&hit);
        s.editor.SetTempoController(controller);
        s.Row()->FreeLayoutRecords();
        ASSERT_FALSE(s.Row()->AreLayoutRecordsBuilt());
        EXPECT_FALSE(s.editor.OnPropertiesClick(s.OnStaff(100)));
        EXPECT_EQ(s.Row()->AreLayoutRecordsBuilt(), controller);
        // Rebuilt rectangles leave no symbol under the mouse.
        EXPECT_EQ(s.editor.GetHover(), controller ? nullptr : &hit);
    }
}

}  // namespace score_editor_core_test
