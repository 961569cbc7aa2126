// The score view's rulers: the scale's labels and ticks, picking and dragging a marker, and a
// marker dragged through a real view ending in one undo step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "operations/undo_list.h"
#include "shell/score_ruler.h"
#include "tests/shell/insertion_session.h"
#include "tests/shell/score_app.h"
#include "tests/support/test_support.h"

namespace rulers_test {

// ---- the scale

struct ScaleCase {
    const char* name;
    double unit, origin;
    std::vector<std::pair<double, std::string>> labels;  // the first four
    bool ticks;
};

TEST(RulerScale, LabelsFromThePageOriginAndTicksOnlyWithoutAMultiplier) {
    const std::vector<ScaleCase> cases = {
        // 36 pixels a centimetre: every centimetre, the one left of the origin unsigned.
        {"36 px/cm", 36.0, 40.0, {{4, "1"}, {40, "0"}, {76, "1"}, {112, "2"}}, true},
        // 12 pixels a centimetre: every third centimetre, from the origin.
        {"12 px/cm", 12.0, 40.0, {{4, "3"}, {40, "0"}, {76, "3"}, {112, "6"}}, false},
        {"12 px/cm, origin at 100", 12.0, 100.0, {{28, "6"}, {64, "3"}, {100, "0"}, {136, "3"}}, false},
        // A unit of a fraction of a pixel: the marks right of the origin read whole units.
        {"37.8 px", 37.8, 100.0, {{24.4, "2"}, {62.2, "1"}, {100, "0"}, {137.8, "1"}}, true},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CScoreRuler::Scale scale = CScoreRuler::ComputeScale(0.0, c.origin, 400.0, c.unit);
        ASSERT_GE(scale.labels.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(scale.labels[i].position, c.labels[i].first, 1e-6) << i;
            EXPECT_EQ(scale.labels[i].text, c.labels[i].second) << i;
        }
        // The labels run to the end of the strip and half a step beyond.
        EXPECT_LT(scale.labels.back().position, 400.0 + scale.step / 2);
        EXPECT_GE(scale.labels.back().position + scale.step, 400.0 + scale.step / 2);
        EXPECT_EQ(!scale.ticks.empty(), c.ticks);
    }
    // At 36 pixels: a half tick (8 to 12) halfway between the origin and the next centimetre,
    // quarter ticks (9 to 11) at a quarter and three quarters.
    const CScoreRuler::Scale scale = CScoreRuler::ComputeScale(0.0, 40.0, 400.0, 36.0);
    auto has = [&](double at, int from, int to) {
        for (const auto& t : scale.ticks)
            if (std::abs(t.position - at) < 1e-6 && t.from == from && t.to == to) return true;
        return false;
    };
    EXPECT_TRUE(has(58, 8, 12));
    EXPECT_TRUE(has(49, 9, 11));
    EXPECT_TRUE(has(67, 9, 11));
    EXPECT_FALSE(has(76, 8, 12));
}

// ---- picking and dragging

// A view without a window: its page starts 30 pixels right and 50 down, one pixel a hundred
// units.
struct PageView : CScrollZoomView {
    PageView() { m_zoom = 1.0; }
    void OnDraw(CDC*) override {}
    CPoint GetPageOrigin(bool inPixels) const override { return inPixels ? CPoint(30, 50) : CPoint(0, 0); }
};

TEST(RulerMarkers, APressPicksTheLastMarkerOfItsRowWithinFivePixels) {
    PageView view;
    CScoreRuler ruler(CScoreRuler::kHorizontal, &view);
    // Client x 50 is the page's origin.
    ruler.AddMarker(1000, 256, 1, 0);
    ruler.AddMarker(1200, 512, 1, 0);
    ruler.AddMarker(1100, 768, 0, 0);
    struct Case {
        int x, y, picked;
    };
    for (const Case c :
         {Case{61, 5, 512}, Case{57, 5, 256}, Case{61, 15, 768}, Case{80, 5, 0}, Case{60, 9, 512}}) {
        ruler.OnButtonDown(c.x, c.y);
        EXPECT_EQ(ruler.GetDragged(), c.picked) << c.x << "," << c.y;
    }
    // The lower row does not pick the upper row's marker at the same place.
    CScoreRuler lower(CScoreRuler::kHorizontal, &view);
    lower.AddMarker(1000, 256, 1, 0);
    lower.OnButtonDown(60, 10);
    EXPECT_EQ(lower.GetDragged(), 0);
    // On the vertical ruler the left half is the upper row; its origin is at client y 70.
    CScoreRuler vertical(CScoreRuler::kVertical, &view);
    vertical.AddMarker(500, 1024, 1, 1);
    vertical.AddMarker(500, 1536, 0, 0);
    vertical.OnButtonDown(3, 75);
    EXPECT_EQ(vertical.GetDragged(), 1024);
    vertical.OnButtonDown(12, 75);
    EXPECT_EQ(vertical.GetDragged(), 1536);
}

TEST(RulerMarkers, ADraggedMarkerFollowsTheMouseButNeverBeforeTheOrigin) {
    PageView view;
    CScoreRuler ruler(CScoreRuler::kHorizontal, &view);
    ruler.AddMarker(1000, 256, 1, 0);
    ruler.OnButtonDown(60, 5);
    ASSERT_EQ(ruler.GetDragged(), 256);
    ruler.DragTo(75);
    EXPECT_EQ(ruler.GetMarkers().Find(256)->position, 2500);
    ruler.DragTo(10);
    EXPECT_EQ(ruler.GetMarkers().Find(256)->position, 0);
    // Released: the drag ends.
    EXPECT_TRUE(ruler.OnButtonUp());
    EXPECT_EQ(ruler.GetDragged(), 0);
    EXPECT_FALSE(ruler.OnButtonUp());
}

// ---- through a real view

struct ViewRulers : lytest::FramedApp {
    CLyrano4Doc* Open() {
        NewPartDescription part =
            insertion_session::Part({{0, 2 | 16 | 32, 1, 0}, {0, 2 | 16 | 32, 1, 0}}, 4, 3);
        return OpenScore(insertion_session::WriteNewScore((dir / "rulers.enf").string(), part, "Rulers"));
    }
};

TEST_F(ViewRulers, ALeftEdgeDraggedOnTheRulerIsOneChangePositionStep) {
    CLyrano4Doc* doc = Open();
    ASSERT_NE(doc, nullptr);
    insertion_session::ScoreView s(doc);
    ASSERT_TRUE(s.Ready());
    CScoreRuler& ruler = s.view->GetHorizontalRuler();
    const RulerMarker* edge = ruler.GetMarkers().Find(256);
    ASSERT_NE(edge, nullptr);
    ASSERT_NE(s.view->GetVerticalRuler().GetMarkers().Find(1281), nullptr);
    const ScoreLine* line = s.Score()->GetPages()[0]->GetLines()[0].get();
    const std::int32_t indent = line->GetLeftIndent();
    const int x = ruler.PositionToPixel(edge->position);
    const int target = x + 30;
    const std::int32_t released = static_cast<std::int32_t>(ruler.PixelToPosition(target));
    const std::size_t steps = doc->GetUndoList()->UndoCount();

    s.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
    EXPECT_EQ(ruler.GetDragged(), 256);
    s.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 15, 5));
    s.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(target, 5));
    s.view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(target, 5));
    ly::PumpMessages();

    EXPECT_EQ(ruler.GetDragged(), 0);
    CUndoList& undo = *doc->GetUndoList();
    ASSERT_EQ(undo.UndoCount(), steps + 1);
    EXPECT_EQ(undo.GetGroup(undo.UndoCount() - 1)->GetNameId(), 44134);
    line = s.Score()->GetPages()[0]->GetLines()[0].get();
    const std::int32_t left = s.Score()->GetPages()[0]->GetTemplate().leftMargin;
    EXPECT_EQ(line->GetLeftIndent(), released - left);
    EXPECT_GT(line->GetLeftIndent(), indent);
    // The rulers show the marker where it was let go.
    ASSERT_NE(ruler.GetMarkers().Find(256), nullptr);
    EXPECT_EQ(ruler.GetMarkers().Find(256)->position, released);
}

TEST_F(ViewRulers, PicturesOfBothRulersAtTwoZooms) {
    CLyrano4Doc* doc = Open();
    ASSERT_NE(doc, nullptr);
    insertion_session::ScoreView s(doc);
    ASSERT_TRUE(s.Ready());
    for (int percent : {100, 50}) {
        const double factor = CScrollZoomView::GetPercentFactor();
        ASSERT_GT(factor, 0.0);
        s.view->SetZoom(percent / factor);
        s.Paint();
        CRect client;
        s.view->GetClientRect(&client);
        const std::string path =
            (lytest::OutputDir() / ("score_rulers_" + std::to_string(percent) + ".png")).string();
        EXPECT_TRUE(lytest::SaveViewPicture(*s.view, client.Size(), path)) << path;
    }
}

}  // namespace rulers_test
