// A new text typed on a page view with the Text tool: clicked at an empty place, typed, the
// clipboard pasted in with Ctrl+V, closed with Esc and taken back with Ctrl+Z.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "platform/app_utils.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/lyrano_view.h"
#include "symbols/text_chunk.h"
#include "tests/shell/score_app.h"

namespace text_entry_test {

// Drives a page view through window messages, from choosing the Text tool to undoing the finished
// text. The tool comes first, then a click at a point computed from the score's layout opens the
// text editor, and typed and pasted characters go into it. Esc closes the editor and leaves a text
// object in the measure, which is read back from the score. The palette set is global, so its mode
// flags are saved before each test and restored after it.
constexpr UINT kTextTool = 16529;
constexpr UINT kPaste = 57637;
// Three steps above the top line of the staff.
constexpr std::int32_t kAboveStaff = 0x800B;

struct StateUI : CCmdUI {
    // Neither TRUE nor FALSE at first, so a command whose handler never calls Enable fails both
    // comparisons.
    BOOL enabled = -1;
    void Enable(BOOL on) override { enabled = on; }
};

BOOL Enabled(CLyrano4View& view, UINT id) {
    StateUI ui;
    ui.m_nID = id;
    view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui.enabled;
}

struct TextEntry : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = nullptr;
    CScoreEditor* editor = nullptr;
    std::uint32_t savedMode = 0;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        // A fatal failure in the base SetUp returns only from that call, so it has to be checked
        // here before going on.
        if (HasFatalFailure()) return;
        savedMode = g_paletteSet.GetModeFlags();
        doc = OpenMadeScore("words.enf", 1);
        ASSERT_NE(doc, nullptr);
        view = FirstView(doc);
        ASSERT_NE(view, nullptr);
        editor = view->GetEditor();
        ASSERT_NE(editor, nullptr);
        ly::PumpMessages();
    }
    void TearDown() override {
        // The saved flags are written last, under a full mask, so that resetting the tools cannot
        // alter them afterwards.
        g_paletteSet.ResetToolChecks(true);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, savedMode);
        lytest::FramedApp::TearDown();
    }

    CMeasure* Measure(int bar) const {
        return doc->GetScore()->GetPart(0)->GetGrid()->GetSystem(bar)->GetMeasure(0);
    }
    LineStaff* Row() const { return doc->GetScore()->GetPages()[0]->GetLines()[0]->GetFirstStaff(); }
    // The pointers belong to the score. After an undo the list has to be fetched again, as the
    // test does.
    std::vector<CTextChunk*> Texts(int bar) const {
        std::vector<CTextChunk*> texts;
        for (CScoreObject* object : Measure(bar)->GetChunks())
            if (auto* text = dynamic_cast<CTextChunk*>(object)) texts.push_back(text);
        return texts;
    }
    // The client point of the middle of bar 0's content on staff step STEP.
    CPoint ClientPoint(std::int32_t step) {
        CScoreDrawContext& context = *editor->GetDrawContext();
        // StepCodeToY takes no staff, so the staff must be selected in the context before it is
        // asked.
        context.SelectStaff(Row());
        const CMeasure* m = Measure(0);
        const std::int32_t x = Row()->GetLeftX() + m->GetContentLeft() + m->GetContentWidth() / 2;
        const CPoint scroll = view->GetScrollPosition();
        // The scale is a percentage: x 1000 at scale 50 gives pixel 500. Scroll is then taken off
        // and the band added, so scroll 120 and band 20 give 400.
        const int px = static_cast<int>(x * editor->GetScale() * 0.01);
        return CPoint(px - scroll.x + view->GetLeftBand(),
                      context.StepCodeToY(step) - scroll.y + view->GetTopBand());
    }
    void Click(CPoint p) {
        const LPARAM at = MAKELPARAM(p.x, p.y);
        view->SendMessage(WM_MOUSEMOVE, 0, at);
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        view->SendMessage(WM_LBUTTONUP, 0, at);
        ly::PumpMessages();
    }
    void Type(const std::string& text) {
        // The cast keeps a character above 127 from turning into a huge WPARAM through sign
        // extension.
        for (char c : text) view->SendMessage(WM_CHAR, static_cast<unsigned char>(c), 1);
        ly::PumpMessages();
    }
    void CtrlKey(char key) {
        ly::SetKeyStateForTest(VK_CONTROL, true);
        MSG msg{view->m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(key), 1, 0};
        // An accelerator is taken by PreTranslateMessage; a key that it leaves alone goes to the
        // view as an ordinary key press. KEY is a virtual key code, so letters are given in upper
        // case.
        if (!AfxGetApp()->PreTranslateMessage(&msg)) view->SendMessage(WM_KEYDOWN, key, 1);
        ly::SetKeyStateForTest(VK_CONTROL, false);
        ly::PumpMessages();
    }
};

TEST_F(TextEntry, ATextTypedAndPastedAtAnEmptyPlaceBecomesATextObject) {
    view->SendMessage(WM_COMMAND, kTextTool, 0);
    ASSERT_NE(g_paletteSet.GetModeFlags() & MODE_INSERT, 0u);
    // Paste has nothing to go into before a text is opened.
    EXPECT_EQ(Enabled(*view, kPaste), FALSE);
    Click(ClientPoint(kAboveStaff));
    ASSERT_TRUE(editor->HasTextEditor());
    EXPECT_EQ(Enabled(*view, kPaste), TRUE);

    Type("Dolce");
    // The leading space joins on to "Dolce" as "Dolce e", and the CR LF pair makes one line break,
    // not two.
    ASSERT_TRUE(SetClipboardText(" e\r\ncantabile"));
    CtrlKey('V');
    ASSERT_TRUE(editor->HasTextEditor());
    EXPECT_EQ(editor->GetTextEditor()->GetText().lines, (std::vector<std::string>{"Dolce e", "cantabile"}));
    view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_FALSE(editor->HasTextEditor());

    const std::vector<CTextChunk*> texts = Texts(0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetTextBlock().lines, (std::vector<std::string>{"Dolce e", "cantabile"}));
    EXPECT_TRUE(doc->IsModified());
    // One undo removes the whole text, typed and pasted parts together.
    CtrlKey('Z');
    EXPECT_TRUE(Texts(0).empty());
}

}  // namespace text_entry_test
