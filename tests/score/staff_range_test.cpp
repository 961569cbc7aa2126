// Passes of a staff over a range of its bars.
#include <gtest/gtest.h>

#include <string>

#include "tests/score/grid_fixture.h"

namespace {

// Bars FROM..TO of five hidden bars are shown, the last bar of the range included.
TEST(StaffRange, HiddenMeasuresOfARangeAreShown) {
    struct Case {
        int from, to;
        const char* shown;  // per bar: '+' shown, '-' hidden
    };
    const Case cases[] = {
        {1, 3, "-+++-"}, {0, 4, "+++++"}, {2, 2, "--+--"}, {4, 4, "----+"}, {3, 9, "---++"}, {-2, 0, "+----"},
    };
    for (const Case& c : cases) {
        gridtest::Grid g(1, 5);
        for (int b = 0; b < 5; ++b) g.Bar(b)->GetMeasure(0)->SetShown(false);
        CEditTransaction direct(&g.doc, nullptr, &g.doc.counter);
        g.Staff(0)->ShowMeasureRange(direct, c.from, c.to, false);
        std::string shown;
        for (int b = 0; b < 5; ++b) shown += g.Bar(b)->GetMeasure(0)->IsShown() ? '+' : '-';
        EXPECT_EQ(shown, c.shown) << c.from << ".." << c.to;
    }
}

}  // namespace
