// A musician's hands on a page view: mouse and keys sent to the window as the window system
// would send them, a note put in with the tool and taken back with Ctrl+Z, a lyric line typed
// under the notes syllable by syllable.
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
#include "score/lyric_syllable.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/lyrano_view.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/text_chunk.h"
#include "tests/shell/score_app.h"
#include "tests/support/undo_bytes.h"

namespace hands_on_test {

constexpr UINT kQuarterNote = 16403;
constexpr UINT kLyricTool = 16530;
constexpr UINT kTextTool = 16529;
constexpr UINT kPaste = 57637;
constexpr std::int32_t kSecondLine = 0x8002;

// A score of one treble staff (two bars of 4/4 on one line) open in its page view.
struct HandsOn : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = nullptr;
    CScoreEditor* editor = nullptr;
    std::uint32_t savedMode = 0;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        if (HasFatalFailure()) return;
        savedMode = g_paletteSet.GetModeFlags();
        doc = OpenMadeScore("etude.enf", 1);
        ASSERT_NE(doc, nullptr);
        view = FirstView(doc);
        ASSERT_NE(view, nullptr);
        editor = view->GetEditor();
        ASSERT_NE(editor, nullptr);
        ly::PumpMessages();
    }
    void TearDown() override {
        g_paletteSet.ResetToolChecks(true);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, savedMode);
        lytest::FramedApp::TearDown();
    }

    CScore* Score() const { return doc->GetScore(); }
    CMeasure* Measure(int bar) const { return Score()->GetPart(0)->GetGrid()->GetSystem(bar)->GetMeasure(0); }
    LineStaff* Row() const { return Score()->GetPages()[0]->GetLines()[0]->GetFirstStaff(); }
    std::vector<CVerticalEventChunk*> Slices(int bar) const {
        std::vector<CVerticalEventChunk*> slices;
        for (CScoreObject* object : Measure(bar)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(object)) slices.push_back(slice);
        return slices;
    }
    // The client point of page-unit X along the row (from its left edge) on staff step STEP.
    CPoint ClientPoint(std::int32_t x, std::int32_t step) {
        CScoreDrawContext& context = *editor->GetDrawContext();
        context.SelectStaff(Row());
        const double scale = editor->GetScale();
        const CPoint scroll = view->GetScrollPosition();
        const int px = static_cast<int>((Row()->GetLeftX() + x) * scale * 0.01);
        const int py = context.StepCodeToY(step);
        return CPoint(px - scroll.x + view->GetLeftBand(), py - scroll.y + view->GetTopBand());
    }
    // Page-unit x of the middle of quarter Q (0-3) of bar BAR, from the row's left edge.
    std::int32_t QuarterX(int bar, int q) const {
        std::int32_t x = 0;
        for (int b = 0; b < bar; ++b) x += Measure(b)->GetBarWidth();
        const CMeasure* m = Measure(bar);
        return x + m->GetContentLeft() + m->GetContentWidth() * (2 * q + 1) / 8;
    }
    void Tool(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    // The mouse moves there, the left button goes down and up.
    void Click(CPoint p) {
        const LPARAM at = MAKELPARAM(p.x, p.y);
        view->SendMessage(WM_MOUSEMOVE, 0, at);
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        view->SendMessage(WM_LBUTTONUP, 0, at);
        ly::PumpMessages();
    }
    void Type(const std::string& text) {
        for (char c : text) view->SendMessage(WM_CHAR, static_cast<unsigned char>(c), 1);
        ly::PumpMessages();
    }
    void ShiftKey(UINT key) {
        ly::SetKeyStateForTest(VK_SHIFT, true);
        view->SendMessage(WM_KEYDOWN, key, 1);
        ly::SetKeyStateForTest(VK_SHIFT, false);
    }
    void CtrlKey(char key) {
        ly::SetKeyStateForTest(VK_CONTROL, true);
        MSG msg{view->m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(key), 1, 0};
        if (!AfxGetApp()->PreTranslateMessage(&msg)) view->SendMessage(WM_KEYDOWN, key, 1);
        ly::SetKeyStateForTest(VK_CONTROL, false);
        ly::PumpMessages();
    }
};

TEST_F(HandsOn, AQuarterNoteClickedOnTheSecondLineIsAGAndCtrlZTakesItBack) {
    // The score as saved before the click.
    const std::string opened = (dir / "opened.enf").string();
    ASSERT_TRUE(doc->WriteScoreFile(opened));
    const lytest::FileBytes before = lytest::SaveScore(*Score());
    Tool(kQuarterNote);
    ASSERT_NE(g_paletteSet.GetModeFlags() & MODE_INSERT, 0u);
    Click(ClientPoint(QuarterX(0, 1), kSecondLine));

    const std::vector<CVerticalEventChunk*> slices = Slices(0);
    ASSERT_EQ(slices.size(), 1u);
    auto* chord = dynamic_cast<CStemChunk*>(slices[0]->GetVoiceChunk(0));
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->GetNotes().size(), 1u);
    EXPECT_EQ(chord->GetNotes()[0]->GetStep() & 0xFFFF, kSecondLine);
    EXPECT_EQ(chord->GetNotes()[0]->GetPitch(), 67);  // G4
    // The slice stands at the clicked quarter: a little before the bar's second quarter begins.
    EXPECT_GT(slices[0]->GetPosition(), 0x1000);
    EXPECT_LT(slices[0]->GetPosition(), 0x4000);

    CtrlKey('Z');
    EXPECT_TRUE(Slices(0).empty());
    const lytest::FileBytes after = lytest::SaveScore(*Score());
    EXPECT_EQ(lytest::Differences(before, after), "");
    // Saved again, the file is the one saved before.
    const std::string again = (dir / "again.enf").string();
    ASSERT_TRUE(doc->WriteScoreFile(again));
    EXPECT_TRUE(lytest::ReadFileBytes(again) == lytest::ReadFileBytes(opened));
}

TEST_F(HandsOn, ALyricLineIsTypedSyllableBySyllableUnderTheNotes) {
    Tool(kQuarterNote);
    for (int i = 0; i < 7; ++i) Click(ClientPoint(QuarterX(i / 4, i % 4), kSecondLine));
    ASSERT_EQ(Slices(0).size() + Slices(1).size(), 7u);

    Tool(kLyricTool);
    Click(ClientPoint(QuarterX(0, 0), kSecondLine));
    ASSERT_TRUE(editor->HasTextEditor());
    Type("Ky-ri-e e-le-i-son");
    // The last syllable selected and copied with the keys, as typed.
    ShiftKey(VK_HOME);
    ASSERT_TRUE(SetClipboardText("before"));
    CtrlKey('C');
    EXPECT_EQ(GetClipboardText(), "son");
    view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_FALSE(editor->HasTextEditor());

    const std::vector<std::string> texts = {"Ky", "ri", "e", "e", "le", "i", "son"};
    const std::string separators = "-- ---";
    std::vector<CVerticalEventChunk*> slices = Slices(0);
    for (CVerticalEventChunk* slice : Slices(1)) slices.push_back(slice);
    for (std::size_t i = 0; i < slices.size(); ++i) {
        SCOPED_TRACE(i);
        const LyricSyllable syllable = slices[i]->GetLyric(0);
        EXPECT_EQ(syllable.text, texts[i]);
        if (i < separators.size()) EXPECT_EQ(syllable.separator, separators[i]);
    }
}

// A new text typed at an empty place with the Text tool, the clipboard pasted in with Ctrl+V,
// closed with Esc and taken back with Ctrl+Z.
TEST_F(HandsOn, ATextTypedAndPastedAtAnEmptyPlaceBecomesATextObject) {
    auto texts = [this] {
        std::vector<CTextChunk*> found;
        for (CScoreObject* object : Measure(0)->GetChunks())
            if (auto* text = dynamic_cast<CTextChunk*>(object)) found.push_back(text);
        return found;
    };
    Tool(kTextTool);
    ASSERT_NE(g_paletteSet.GetModeFlags() & MODE_INSERT, 0u);
    // Paste has nothing to go into before a text is opened.
    EXPECT_EQ(lytest::CommandEnabled(*view, kPaste), FALSE);
    // Three steps above the top line of the staff.
    Click(ClientPoint(QuarterX(0, 2), 0x800B));
    ASSERT_TRUE(editor->HasTextEditor());
    EXPECT_EQ(lytest::CommandEnabled(*view, kPaste), TRUE);

    Type("Dolce");
    ASSERT_TRUE(SetClipboardText(" e\r\ncantabile"));
    CtrlKey('V');
    ASSERT_TRUE(editor->HasTextEditor());
    EXPECT_EQ(editor->GetTextEditor()->GetText().lines, (std::vector<std::string>{"Dolce e", "cantabile"}));
    view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_FALSE(editor->HasTextEditor());

    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0]->GetTextBlock().lines, (std::vector<std::string>{"Dolce e", "cantabile"}));
    EXPECT_TRUE(doc->IsModified());
    CtrlKey('Z');
    EXPECT_TRUE(texts().empty());
}

}  // namespace hands_on_test
