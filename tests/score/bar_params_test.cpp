// The layout parameters a bar hands on to a bar made from it.
#include <gtest/gtest.h>

#include "tests/score/grid_fixture.h"

namespace {

// Parameters 0 to 4 of the bar that is split, and the spacing (top, bottom, line distance) of
// its two measures: none of them a default.
constexpr std::int32_t kBarParams[5] = {1500, 2600, -700, 800, 900};
constexpr std::int32_t kSpacing[2][3] = {{2000, 2100, 650}, {2200, 2300, 500}};

TEST(BarParams, ASplitHandsOnEveryParameterButTheHeaderGap) {
    gridtest::Grid g(2, 2);
    CEditTransaction direct(&g.doc, nullptr, &g.doc.counter);
    CSystem* bar = g.Bar(0);
    bar->SetWidth(21336);
    for (int p = 0; p < 5; ++p) bar->SetParam(p, kBarParams[p]);
    direct.Begin(0);
    for (int staff = 0; staff < 2; ++staff)
        bar->GetMeasure(staff)->SetSpacing(direct, kSpacing[staff][0], kSpacing[staff][1],
                                           kSpacing[staff][2]);
    ASSERT_EQ(bar->GetMeasure(1)->GetParamValue(2), kSpacing[1][2]);
    CSystem* made = bar->Split(8000, direct);
    direct.End();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made, g.Bar(1));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(made->GetParamValue(p), kBarParams[p]) << p;
    EXPECT_EQ(made->GetParamValue(4), 0);  // a new bar's own header gap
    for (int staff = 0; staff < 2; ++staff) {
        CMeasure* m = made->GetMeasure(staff);
        ASSERT_NE(m, nullptr);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m->GetParamValue(i), kSpacing[staff][i]) << staff << ", " << i;
    }
    // The split bar keeps its own.
    for (int p = 0; p < 5; ++p) EXPECT_EQ(bar->GetParamValue(p), kBarParams[p]) << p;
}

}  // namespace
