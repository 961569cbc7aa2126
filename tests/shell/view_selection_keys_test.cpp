// The page view hands the Delete key to Edit > Delete (unless a text is being typed), and the
// release of the right button to the editor: after a zoom drag the view zooms out by 1 / sqrt 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "shell/lyrano_view.h"
#include "tests/shell/score_app.h"

namespace view_selection_keys_test {

// A page view that keeps the commands sent to it and can pretend a text is being typed.
class KeyedView : public CLyrano4View {
    DECLARE_DYNCREATE(KeyedView)
public:
    std::vector<UINT> commands;
    bool typing = false;

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        if (code == CN_COMMAND && !extra && !info) {
            commands.push_back(id);
            return TRUE;
        }
        return CLyrano4View::OnCmdMsg(id, code, extra, info);
    }

protected:
    bool IsTypingText() const override { return typing; }
};
IMPLEMENT_DYNCREATE(KeyedView, CLyrano4View)

struct ViewSelectionKeys : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    KeyedView* view = nullptr;
    std::uint32_t mode = 0;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        if (HasFatalFailure()) return;
        mode = g_paletteSet.GetModeFlags();
        const std::string path = WriteMadeScore("keys.enf", 4, "Keys");
        ASSERT_FALSE(path.empty());
        doc = OpenScoreInViews(path, RUNTIME_CLASS(KeyedView));
        ASSERT_NE(doc, nullptr);
        view = dynamic_cast<KeyedView*>(FirstView(doc));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        ::ReleaseCapture();
        g_paletteSet.ResetToolChecks(true);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
        lytest::FramedApp::TearDown();
    }
};

TEST_F(ViewSelectionKeys, TheDeleteKeyDeletesTheSelectionUnlessATextIsTyped) {
    for (const bool typing : {false, true}) {
        SCOPED_TRACE(typing);
        view->typing = typing;
        view->commands.clear();
        view->SendMessage(WM_KEYDOWN, VK_DELETE, 1);
        EXPECT_EQ(view->commands,
                  typing ? std::vector<UINT>{} : std::vector<UINT>{CLyrano4View::kEditDelete});
    }
}

TEST_F(ViewSelectionKeys, TheRightReleaseOfAZoomDragZoomsOut) {
    g_paletteSet.ResetToolChecks(true);
    g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, MODE_ZOOM);
    const double before = view->GetZoom();
    view->SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(200, 200));
    ASSERT_EQ(view->GetEditor()->GetDragKind(), CScoreEditor::kDragZoomRight);
    view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(200, 200));
    ly::PumpMessages();
    EXPECT_DOUBLE_EQ(view->GetZoom(), std::max(before * 0.7071067811865475, CScrollZoomView::kMinZoom));
    EXPECT_EQ(view->GetEditor()->GetDragKind(), 0);
}

}  // namespace view_selection_keys_test
